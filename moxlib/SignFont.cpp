/*
 * Finds and registers the suite's sign fonts. SignFontFolders lists the folders to search.
 * LoadSignFonts adds their font files to the application's font database once and records which
 * file each new family came from. SignFontFile makes sure that loading has happened and then
 * answers from the record.
 */
#include "moxlib/SignFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMap>

#include <dlfcn.h>

#include <mutex>

namespace moxlib {

QString SignFontFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"));
}

QStringList SignFontFolders()
{
    QStringList folders{SignFontFolder()};
    // A host program elsewhere loads this module from the suite's folder.
    Dl_info info{};
    // dladdr on one of this module's own functions gives the file the module was loaded from. That
    // folder is added only when its absolute path differs from the program's folder.
    if (::dladdr(reinterpret_cast<void*>(&SignFontFolder), &info) != 0 && info.dli_fname) {
        const QString beside =
            QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir().filePath(QStringLiteral("fonts"));
        if (QFileInfo(beside).absoluteFilePath() != QFileInfo(folders.first()).absoluteFilePath()) folders << beside;
    }
    return folders;
}

namespace {
QMap<QString, QString>& FilesByFamily()
{
    static QMap<QString, QString> files;
    return files;
}
} // namespace

QStringList LoadSignFonts()
{
    static std::once_flag once;
    static QStringList families;
    // Returning before call_once leaves the flag unused, so a later call made once a
    // QGuiApplication exists still loads the fonts.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    std::call_once(once, [] {
        for (const QString& folder : SignFontFolders()) {
            const QDir dir(folder);
            const QStringList files =
                dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
            for (const QString& f : files) {
                const int id = QFontDatabase::addApplicationFont(dir.filePath(f));
                if (id < 0) continue;
                for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                    // The file is still added to the database, but a family found earlier keeps
                    // its first file and is listed only once.
                    if (FilesByFamily().contains(family)) continue;  // the program's own folder first
                    families << family;
                    FilesByFamily().insert(family, dir.filePath(f));
                }
            }
        }
    });
    return families;
}

QString SignFontFile(const QString& family)
{
    LoadSignFonts();
    return FilesByFamily().value(family);
}

} // namespace moxlib
