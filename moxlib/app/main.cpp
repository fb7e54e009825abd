// «МОКС» (zent-symbols): the window with the symbol browser, or headless
// renderings of signs and contact sheets (see SymbolsTool.h).
#include "keyva/CCTester.h"
#include "moxlib/app/SymbolsTool.h"
#include "moxlib/app/SymbolsWindow.h"
#include "platform/translations.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {
// A namespace-scope object, so it is constructed before main runs.
CC_Tester g_loading(".\\zent-symbols");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Zent10"));
    QCoreApplication::setApplicationName(QStringLiteral("zent-symbols"));
    // Decided from the raw argv because the platform must be chosen before any Qt application
    // exists; setenv's 0 keeps a platform already set in the environment.
    if (moxlib::IsHeadless(argc, argv)) {
        // Pictures only: no display needed.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QGuiApplication app(argc, argv);
        QTextStream out(stdout), err(stderr);
        moxlib::SymbolsOptions options;
        QString error;
        // mid(1) drops the program name; usage errors exit with 2.
        if (!moxlib::ParseSymbolsOptions(app.arguments().mid(1), options, error)) {
            err << error << "\n\n" << moxlib::SymbolsUsage();
            return 2;
        }
        // Help is answered here, never by RunSymbolsTool.
        if (options.mode == moxlib::SymbolsOptions::Mode::Help) {
            out << moxlib::SymbolsUsage();
            return 0;
        }
        return moxlib::RunSymbolsTool(options, out, err);
    }

    QApplication app(argc, argv);
    platform::InstallQtTranslations();
    moxlib::SymbolsOptions options;
    QString error;
    if (!moxlib::ParseSymbolsOptions(app.arguments().mid(1), options, error)) {
        QTextStream(stderr) << error << "\n\n" << moxlib::SymbolsUsage();
        return 2;
    }
    moxlib::SymbolsWindow window;
    // In window mode only the library option is used.
    window.Start(options.library);
    return app.exec();
}
