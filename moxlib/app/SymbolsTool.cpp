/*
 * Runs the symbols program from the command line. IsHeadless decides whether the arguments ask for
 * work without the window. ParseSymbolsOptions turns them into a SymbolsOptions and rejects
 * options that do not belong to the chosen mode. RunSymbolsTool opens the catalogue and core from
 * the library's absolute path and carries out that one mode: a QGIS style library with font
 * copies, one SVG per marker, one sample picture, or a paged contact sheet. Pictures go through a
 * temporary file that replaces the target at the end; XML, fonts and SVG go through
 * platform::ReplaceFileContents.
 */
#include "moxlib/app/SymbolsTool.h"

#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "moxlib/SignFont.h"
#include "moxlib/app/QgisExport.h"
#include "moxlib/app/SymbolSheet.h"
#include "platform/safereplace.h"
#include "platform/safereplace.h"

#include <QFile>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTextStream>

#include <cstring>
#include <set>
#include <string_view>

namespace moxlib {

namespace {
// As the converter's batch tool: 1 the work failed, 2 wrong usage.
constexpr int kFailed = 1;
} // namespace
namespace {

// Upper bound for each side of --size; the size error message quotes it too.
constexpr int kMaxSide = 4096;

bool ParseInt(const QString& text, int& value)
{
    bool ok = false;
    // On failure, value still receives the 0 that toInt returns; callers stop on false.
    value = text.toInt(&ok);
    return ok;
}

// "160x100" (also with "X", "×" or the Cyrillic "х").
bool ParseSize(const QString& text, QSize& size)
{
    // Five digits let a value like 99999x10 match, and the range check below then refuses it.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX×хХ]\\s*(\\d{1,5})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    // size is overwritten before the range check, so a refused value still changes it.
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

// Writes a picture whole or not at all: a temporary file beside the target,
// renamed over it at the end. Only a regular file (or a new one) is
// replaced: a device, a pipe or a folder in its place is refused.
bool SavePicture(const QImage& image, const QString& path, QString& error)
{
    // RenderSheetPage returns a null picture when the sheet could not be allocated; this reports
    // that case.
    if (image.isNull()) {
        error = QStringLiteral("рисунок такого размера не помещается в памяти");
        return false;
    }
    platform::FileReplacement file;
    std::string why;
    if (!file.Begin(QFile::encodeName(path).toStdString(), why)) {
        error = QString::fromStdString(why);
        return false;
    }
    // The format follows the lower-cased suffix, or PNG without one. A suffix the writer cannot
    // handle fails canWrite, and Commit is never reached.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(file.TempPath())),
                        format.isEmpty() ? QByteArray("png") : format);
    if (!writer.canWrite() || !writer.write(image)) {
        error = writer.errorString();
        return false;
    }
    if (!file.Commit(why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

// The file of page `n` of `count`: the name given for a single page,
// "NAME-n.png" beside it for several.
QString PagePath(const QString& path, int n, int count)
{
    // A single page keeps the given name. Otherwise the number goes before the suffix: "sheet.png"
    // over 3 pages gives "sheet-1.png" to "sheet-3.png", and "sheet" gives "sheet-1".
    if (count == 1) return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - suffix.size());
    return QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
}

// The style XML and, beside it, the files of the sign fonts its point signs
// use (QGIS draws font markers only with fonts it can find: the user installs
// the copy, see the report).
bool WriteQgis(const CGLYCatalog& catalogue, const CGLYCore& core, const QString& library, const QString& xmlPath,
               QString& report, QString& error)
{
    QString title = QString::fromStdString(catalogue.GetShortDescription(0));
    // Without a description for item 0, the library file's base name becomes the title.
    if (title.isEmpty()) title = QFileInfo(library).completeBaseName();
    QgisExportCount count;
    const QByteArray xml = QgisStyleXml(catalogue, core, title, &count);
    std::string why;
    // The XML is written first, so a later failed font copy returns an error with the XML already
    // in place.
    if (!platform::ReplaceFileContents(QFile::encodeName(xmlPath).toStdString(),
                                       std::string_view(xml.constData(), std::size_t(xml.size())), why)) {
        error = QString::fromStdString(why);
        return false;
    }
    report = QStringLiteral("%1: %2 (точечных %3, линейных %4, площадных %5)")
                 .arg(xmlPath, CountOfSigns(count.markers + count.lines + count.fills))
                 .arg(count.markers)
                 .arg(count.lines)
                 .arg(count.fills);
    // Faces without a known file, and font files that cannot be opened, are skipped silently; only
    // a failed write stops the export.
    for (const QString& face : count.fonts) {
        const QString font = SignFontFile(face);
        if (font.isEmpty()) continue;
        // Each copy keeps its file name and goes into the XML's folder, replacing any file of that
        // name there.
        const QString copy = QFileInfo(xmlPath).dir().filePath(QFileInfo(font).fileName());
        QFile in(font);
        if (!in.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = in.readAll();
        if (!platform::ReplaceFileContents(QFile::encodeName(copy).toStdString(),
                                           std::string_view(bytes.constData(), std::size_t(bytes.size())), why)) {
            error = QString::fromStdString(why);
            return false;
        }
        report += QStringLiteral("\n%1: шрифт «%2» — установите его (например, в ~/.local/share/fonts), "
                                 "чтобы QGIS рисовал точечные знаки")
                      .arg(copy, face);
    }
    return true;
}

} // namespace

bool ExportQgis(const QString& library, const QString& xml, QString& report, QString& error)
{
    const std::string path = QFileInfo(library).absoluteFilePath().toStdString();
    CGLYCatalog catalogue(path);
    CGLYCore core(path);
    // Unlike RunSymbolsTool, this entry does not check first that the file exists and does not
    // pass on the open error's text.
    if (!catalogue.IsOk() || !core.IsOk() || !catalogue.GetOpenError().empty()) {
        error = QStringLiteral("библиотека знаков не открыта: %1").arg(library);
        return false;
    }
    return WriteQgis(catalogue, core, library, xml, report, error);
}

QString SymbolsUsage()
{
    return QStringLiteral(
        "МОКС — просмотр библиотек условных знаков (*.gly)\n"
        "\n"
        "  zent-symbols [БИБЛИОТЕКА]\n"
        "      окно программы с браузером знаков\n"
        "  zent-symbols --render КОД [--size ШxВ] --out ФАЙЛ.png БИБЛИОТЕКА\n"
        "      образец одного знака (по умолчанию 160x100 точек)\n"
        "  zent-symbols --sheet ФАЙЛ.png [--columns N] БИБЛИОТЕКА\n"
        "      лист всех знаков библиотеки с кодами и названиями\n"
        "  zent-symbols --export-qgis ФАЙЛ.xml БИБЛИОТЕКА\n"
        "      библиотека стилей QGIS (Диспетчер стилей → Импорт) и шрифт знаков рядом\n"
        "  zent-symbols --export-svg ПАПКА БИБЛИОТЕКА\n"
        "      точечные знаки рисунками SVG, по файлу КОД.svg на знак\n"
        "  zent-symbols --help\n");
}

bool IsHeadless(int argc, char** argv)
{
    // Each argument is compared on its own, so an option word counts even where the parser would
    // read it as another option's value.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--render") || !std::strcmp(argv[i], "--sheet") || !std::strcmp(argv[i], "--help") ||
            !std::strcmp(argv[i], "--export-qgis") || !std::strcmp(argv[i], "--export-svg") ||
            !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

bool ParseSymbolsOptions(const QStringList& args, SymbolsOptions& o, QString& error)
{
    QStringList positional;
    bool sizeGiven = false, columnsGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as this option's value and advances i past it; a missing value
        // sets an error naming the option.
        auto value = [&](QString& v) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("После %1 нужно значение.").arg(a);
                return false;
            }
            v = args[++i];
            return true;
        };
        QString v;
        // Help returns at once: later arguments are neither read nor checked.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.mode = SymbolsOptions::Mode::Help;
            return true;
        } else if (a == QLatin1String("--render")) {
            if (!value(v)) return false;
            // The value is read first, so a missing value is reported before a second mode.
            if (o.mode != SymbolsOptions::Mode::Window) {
                error = QStringLiteral("Укажите что-то одно: --render, --sheet, --export-qgis или --export-svg.");
                return false;
            }
            o.mode = SymbolsOptions::Mode::Render;
            // A non-number returns false with mode already set to Render, so o must not be used
            // after a failure.
            if (!ParseInt(v, o.code)) {
                error = QStringLiteral("Код знака «%1» — не целое число.").arg(v);
                return false;
            }
        } else if (a == QLatin1String("--sheet") || a == QLatin1String("--export-qgis") ||
                   a == QLatin1String("--export-svg")) {
            if (!value(v)) return false;
            if (o.mode != SymbolsOptions::Mode::Window) {
                error = QStringLiteral("Укажите что-то одно: --render, --sheet, --export-qgis или --export-svg.");
                return false;
            }
            o.mode = a == QLatin1String("--sheet")         ? SymbolsOptions::Mode::Sheet
                     : a == QLatin1String("--export-qgis") ? SymbolsOptions::Mode::ExportQgis
                                                           : SymbolsOptions::Mode::ExportSvg;
            // The mode's file or folder shares o.out with --out, so whichever comes last is kept.
            o.out = v;
        } else if (a == QLatin1String("--size")) {
            if (!value(v)) return false;
            sizeGiven = true;
            if (!ParseSize(v, o.size)) {
                error = QStringLiteral("Размер «%1» не понят: нужно ШИРИНАxВЫСОТА, от 1 до %2 точек, например 160x100.")
                            .arg(v)
                            .arg(kMaxSide);
                return false;
            }
        } else if (a == QLatin1String("--out")) {
            if (!value(v)) return false;
            o.out = v;
        } else if (a == QLatin1String("--columns")) {
            if (!value(v)) return false;
            columnsGiven = true;
            // Limiting columns to 1..50 keeps SheetWidth at most 32 + 50 × 176 = 8832 pixels.
            if (!ParseInt(v, o.columns) || o.columns < 1 || o.columns > 50) {
                error = QStringLiteral("Число столбцов «%1» должно быть от 1 до 50.").arg(v);
                return false;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("Неизвестный параметр %1.").arg(a);
            return false;
        } else {
            // Every word not starting with "--", other than -h, counts as the library, in any
            // position.
            positional << a;
        }
    }
    if (positional.size() > 1) {
        error = QStringLiteral("Укажите одну библиотеку, а не %1.").arg(positional.size());
        return false;
    }
    if (!positional.isEmpty()) o.library = positional.first();
    // Each headless mode rejects the options of the others. The sheet and export modes already set
    // o.out from their own option, so --out is not checked for them.
    switch (o.mode) {
    case SymbolsOptions::Mode::Render:
        if (o.out.isEmpty()) {
            error = QStringLiteral("Для --render укажите файл рисунка: --out ФАЙЛ.png.");
            return false;
        }
        if (columnsGiven) {
            error = QStringLiteral("--columns относится только к --sheet.");
            return false;
        }
        break;
    case SymbolsOptions::Mode::Sheet:
        if (sizeGiven) {
            error = QStringLiteral("--size относится только к --render.");
            return false;
        }
        break;
    case SymbolsOptions::Mode::ExportQgis:
    case SymbolsOptions::Mode::ExportSvg:
        if (sizeGiven || columnsGiven) {
            error = QStringLiteral("--size и --columns не относятся к выгрузке знаков.");
            return false;
        }
        break;
    // Window mode allows no output options and makes the library optional, so it returns before
    // the library check.
    default:
        if (sizeGiven || columnsGiven || !o.out.isEmpty()) {
            error = QStringLiteral("--size, --columns и --out нужны только вместе с --render или --sheet.");
            return false;
        }
        return true;
    }
    if (o.library.isEmpty()) {
        error = QStringLiteral("Укажите файл библиотеки знаков (*.gly).");
        return false;
    }
    return true;
}

int RunSymbolsTool(const SymbolsOptions& o, QTextStream& out, QTextStream& err)
{
    // A missing or non-regular path gets this message before anything tries to open it.
    if (!QFileInfo(o.library).isFile()) {
        err << QStringLiteral("Библиотека знаков не найдена: %1").arg(o.library) << Qt::endl;
        return kFailed;
    }
    const std::string path = QFileInfo(o.library).absoluteFilePath().toStdString();
    CGLYCatalog catalogue(path);
    CGLYCore core(path);
    if (!catalogue.IsOk() || !core.IsOk()) return kFailed;  // the binding said why
    if (!catalogue.GetOpenError().empty()) {
        err << QStringLiteral("Библиотека знаков не открыта: %1\n%2")
                   .arg(o.library, QString::fromStdString(catalogue.GetOpenError()))
            << Qt::endl;
        return kFailed;
    }
    QString error;
    // Modes are checked in order: ExportQgis, ExportSvg, Render. Anything that reaches the end is
    // the sheet.
    if (o.mode == SymbolsOptions::Mode::ExportQgis) {
        QString report;
        if (!WriteQgis(catalogue, core, o.library, o.out, report, error)) {
            err << QStringLiteral("Библиотека стилей QGIS не записана: %1: %2").arg(o.out, error) << Qt::endl;
            return kFailed;
        }
        out << report << Qt::endl;
        return 0;
    }
    if (o.mode == SymbolsOptions::Mode::ExportSvg) {
        const QDir dir(o.out);
        // Creates the folder together with any missing parents.
        if (!dir.exists() && !QDir().mkpath(o.out)) {
            err << QStringLiteral("Папка не создана: %1").arg(o.out) << Qt::endl;
            return kFailed;
        }
        int written = 0;
        std::set<int> done;  // a sign listed under several names is drawn once
        for (const SheetSign& s : ListSigns(catalogue, core)) {
            // The code is recorded before MarkerSvg, so a non-marker is also skipped on its later
            // entries.
            if (!done.insert(s.code).second) continue;
            const QByteArray svg = MarkerSvg(core, s.code);
            const QString file = dir.filePath(QStringLiteral("%1.svg").arg(s.code));
            // Non-markers and markers without characters give empty SVG and are neither written
            // nor counted.
            if (svg.isEmpty()) continue;
            std::string why;
            if (!platform::ReplaceFileContents(QFile::encodeName(file).toStdString(),
                                               std::string_view(svg.constData(), std::size_t(svg.size())), why)) {
                err << QStringLiteral("Рисунок не записан: %1: %2").arg(file, QString::fromStdString(why)) << Qt::endl;
                // The first failed write stops the export; files already written stay.
                return kFailed;
            }
            ++written;
        }
        out << QStringLiteral("%1: %2 в SVG").arg(o.out, CountOfSigns(written)) << Qt::endl;
        return 0;
    }
    if (o.mode == SymbolsOptions::Mode::Render) {
        // An empty type means the core has no symbol with this code.
        if (core.GetSymbolType(o.code).empty()) {
            err << QStringLiteral("В библиотеке %1 нет знака с B_CODE %2.").arg(o.library).arg(o.code) << Qt::endl;
            return kFailed;
        }
        const QImage image = RenderSign(o.code, o.size);
        if (!SavePicture(image, o.out, error)) {
            err << QStringLiteral("Рисунок не записан: %1: %2").arg(o.out, error) << Qt::endl;
            return kFailed;
        }
        out << QStringLiteral("%1: знак %2 (%3), %4x%5")
                   .arg(o.out)
                   .arg(o.code)
                   .arg(QString::fromStdString(core.GetSymbolType(o.code)))
                   .arg(o.size.width())
                   .arg(o.size.height())
            << Qt::endl;
        return 0;
    }
    const std::vector<SheetSign> signs = ListSigns(catalogue, core);
    // The title is chosen as in WriteQgis: item 0's description, else the file's base name.
    QString title = QString::fromStdString(catalogue.GetShortDescription(0));
    if (title.isEmpty()) title = QFileInfo(o.library).completeBaseName();
    // A large library is drawn page by page, each page written before the
    // next is drawn.
    const std::vector<SheetPage> pages = LayoutSheet(signs, o.columns);
    const int count = int(pages.size());
    // Pages are numbered from 1 for PagePath and the page counter. Each QImage goes out of scope
    // at the end of its iteration, so only one page is held at a time.
    for (int n = 1; n <= count; ++n) {
        const QString path = PagePath(o.out, n, count);
        const QImage sheet = RenderSheetPage(title, signs, o.columns, pages[n - 1], n, count);
        // A failed page stops the run; pages already written stay on disk.
        if (!SavePicture(sheet, path, error)) {
            err << QStringLiteral("Рисунок не записан: %1: %2").arg(path, error) << Qt::endl;
            return kFailed;
        }
        // Each line pairs the whole library's sign count with this page's pixel size.
        QString line = QStringLiteral("%1: %2, %3x%4").arg(path, CountOfSigns(int(signs.size()))).arg(sheet.width()).arg(sheet.height());
        if (count > 1) line += QStringLiteral(", лист %1 из %2").arg(n).arg(count);
        out << line << Qt::endl;
    }
    return 0;
}

} // namespace moxlib
