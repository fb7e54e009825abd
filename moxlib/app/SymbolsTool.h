#pragma once
// The command line of zent-symbols.
//
//   zent-symbols [LIBRARY]                                   the window
//   zent-symbols --render CODE [--size WxH] --out FILE LIBRARY
//   zent-symbols --sheet FILE [--columns N] LIBRARY
//   zent-symbols --export-qgis FILE.xml LIBRARY
//   zent-symbols --export-svg FOLDER LIBRARY
//   zent-symbols --help
#include <QSize>
#include <QString>
#include <QStringList>

class QTextStream;

namespace moxlib {

struct SymbolsOptions {
    enum class Mode { Window, Render, Sheet, ExportQgis, ExportSvg, Help } mode = Mode::Window;
    QString library;
    int code = 0;
    QSize size{160, 100};
    QString out;
    int columns = 6;
};

// Reads the arguments (without the program name). On a mistake returns false
// with a Russian explanation in `error`.
bool ParseSymbolsOptions(const QStringList& args, SymbolsOptions& options, QString& error);

// True when the arguments ask for work without a window (so the program can
// choose the offscreen platform before Qt starts).
bool IsHeadless(int argc, char** argv);

QString SymbolsUsage();

// Runs --render, --sheet, --export-qgis or --export-svg (a QGuiApplication
// must exist). Exit codes, as the converter's batch tool gives them: 0 done,
// 1 failed (the library cannot be opened, the sign is not in it, the picture
// or export cannot be written); wrong usage is 2 (the caller's part).
int RunSymbolsTool(const SymbolsOptions& options, QTextStream& out, QTextStream& err);

// Writes the QGIS style library of `library` to `xml` and the sign fonts its
// point signs use beside it; `report` says what was written (Russian).
bool ExportQgis(const QString& library, const QString& xml, QString& report, QString& error);

} // namespace moxlib
