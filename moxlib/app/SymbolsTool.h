#pragma once
// The command line of zent-symbols.
//
//   zent-symbols [LIBRARY]                                   the window
//   zent-symbols --render CODE [--size WxH] --out FILE LIBRARY
//   zent-symbols --sheet FILE [--columns N] LIBRARY
//   zent-symbols --help
#include <QSize>
#include <QString>
#include <QStringList>

class QTextStream;

namespace moxlib {

struct SymbolsOptions {
    enum class Mode { Window, Render, Sheet, Help } mode = Mode::Window;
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

// Runs --render or --sheet (a QGuiApplication must exist). Exit codes: 0 done,
// 2 the library cannot be opened or the sign is not in it, 3 the picture
// cannot be written.
int RunSymbolsTool(const SymbolsOptions& options, QTextStream& out, QTextStream& err);

} // namespace moxlib
