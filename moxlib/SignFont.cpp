#include "moxlib/SignFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMap>

#include <mutex>

namespace moxlib {

QString SignFontFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts"));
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
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    std::call_once(once, [] {
        const QDir dir(SignFontFolder());
        const QStringList files =
            dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(f));
            if (id < 0) continue;
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                families << family;
                FilesByFamily().insert(family, dir.filePath(f));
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
