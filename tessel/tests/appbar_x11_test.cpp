// The desktop toolbar on a real X server: the test starts its own Xvfb on a
// free display, runs the probe program under the xcb platform and reads
// what the bar's window carries. Skipped where Xvfb is not installed.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <map>

#ifndef APPBAR_X11_PROBE
#error "APPBAR_X11_PROBE names the probe program"
#endif

namespace {

// An X server of our own for the length of one test; always stopped.
class Xvfb {
public:
    bool Start(QString* why)
    {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (exe.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed");
            return false;
        }
        // The server picks a free display and writes its number to stdout.
        server_.start(exe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        if (!server_.waitForStarted(5000)) {
            *why = QStringLiteral("Xvfb did not start");
            return false;
        }
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
            if (server_.state() == QProcess::NotRunning) break;
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            *why = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(server_.readAllStandardError());
            return false;
        }
        display_ = QStringLiteral(":%1").arg(number);
        return true;
    }
    ~Xvfb()
    {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(3000)) {
            server_.kill();
            server_.waitForFinished(3000);
        }
    }
    const QString& Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

std::map<std::string, std::string> RunProbe(const QString& display, QString* log)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(APPBAR_X11_PROBE), {});
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished(3000);
        *log = QStringLiteral("the probe did not finish in 30 s");
        return {};
    }
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    *log = out + QString::fromLocal8Bit(probe.readAllStandardError());
    std::map<std::string, std::string> facts;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) facts[line.left(eq).toStdString()] = line.mid(eq + 1).trimmed().toStdString();
    }
    if (probe.exitCode() != 0) facts["exit"] = std::to_string(probe.exitCode());
    return facts;
}

TEST(AppBarX11, ADockedBarIsADockWindowOnItsEdgeThatReservesNoStrut)
{
    Xvfb x;
    QString why;
    if (!x.Start(&why)) GTEST_SKIP() << why.toStdString();
    QString log;
    auto facts = RunProbe(x.Display(), &log);
    ASSERT_FALSE(facts.empty()) << log.toStdString();
    ASSERT_EQ(facts.count("exit"), 0u) << log.toStdString();
    EXPECT_EQ(facts["platform"], "xcb") << log.toStdString();
    EXPECT_EQ(facts["shell"], "x11");
    // Docked on the top edge of a 1280 x 1024 screen, 37 pixels high.
    EXPECT_EQ(facts["docked.rect"], "0,0,1280,37");
    EXPECT_EQ(facts["docked.dock"], "1");
    // It lies over other windows and takes no space from the work area.
    EXPECT_EQ(facts["docked.strut"], "none");
    EXPECT_EQ(facts["docked.partial"], "none");
    // A full-screen window becoming active, and going.
    EXPECT_EQ(facts["fullscreen.open"], "1");
    EXPECT_EQ(facts["fullscreen.closed"], "1");
    // Floating: no strut either.
    EXPECT_EQ(facts["float.strut"], "none");
    EXPECT_EQ(facts["float.partial"], "none");
}

} // namespace
