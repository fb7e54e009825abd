/*
 * Tests how millimetres per pixel are found. It covers reading image size and native mode from
 * EDID, the order of preference among EDID, the screen's physical size and its logical DPI, and
 * searching a sysfs-like DRM folder for the EDID of a connected, enabled connector. Cases build
 * screen facts with Screen and load EDID blobs from the fixture folder, and DrmFolder writes
 * throwaway connector trees. The last test drives GetDisplayKoeff through two process-wide hooks
 * and clears both at the end, so later tests see the real screen and DRM root.
 */
#include "basalt/display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Uses EXPECT rather than ASSERT, so a missing fixture still returns an empty array and the test
// goes on; the 128-byte size check then reports it.
QByteArray Fixture(const char* name)
{
    QFile f(QStringLiteral(BASALT_EDID_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// A physical size of 0 mm stands for "not known", and the logical DPI defaults to 96.
DisplayScreenFacts Screen(int w, int h, double mmW = 0, double mmH = 0, double dpi = 96)
{
    DisplayScreenFacts s;
    s.widthPx = w;
    s.heightPx = h;
    s.physicalWidthMm = mmW;
    s.physicalHeightMm = mmH;
    s.logicalDpiX = s.logicalDpiY = dpi;
    return s;
}

TEST(EdidTest, ImageSizeFromTheFirstTimingOrTheCentimetres)
{
    struct Case {
        const char* file;
        int w, h;
        int nativeW, nativeH;
    };
    const Case cases[] = {
        {"monitor-24in-1920x1080.bin", 531, 299, 1920, 1080},
        {"laptop-13in-2560x1600.bin", 286, 179, 2560, 1600},
        {"no-timings-60x34cm.bin", 600, 340, 0, 0},
    };
    for (const Case& c : cases) {
        const QByteArray edid = Fixture(c.file);
        // A base EDID block is 128 bytes.
        ASSERT_EQ(edid.size(), 128);
        int w = -1, h = -1;
        EXPECT_TRUE(EdidImageSizeMm(edid, w, h));
        EXPECT_EQ(w, c.w) << c.file;
        EXPECT_EQ(h, c.h) << c.file;
        int pw = -1, ph = -1;
        // A native mode exists only when there is a timing. For the no-timings fixture the call
        // returns false and must set both outputs to 0, not leave the -1 they started with.
        EXPECT_EQ(EdidNativeResolution(edid, pw, ph), c.nativeW > 0) << c.file;
        EXPECT_EQ(pw, c.nativeW);
        EXPECT_EQ(ph, c.nativeH);
    }

    // A timing whose size fields are zero falls back to the centimetres.
    QByteArray zeroSize = Fixture("monitor-24in-1920x1080.bin");
    // Byte 54 begins the first 18-byte detailed timing descriptor, and its bytes 12 to 14 hold the
    // image size in millimetres. Zeroing them leaves only the 53 by 30 cm size, read as 530 by 300
    // mm.
    zeroSize[54 + 12] = zeroSize[54 + 13] = zeroSize[54 + 14] = 0;
    int w = 0, h = 0;
    EdidImageSizeMm(zeroSize, w, h);
    EXPECT_EQ(w, 530);
    EXPECT_EQ(h, 300);

    // A timing later than the first descriptor still counts.
    QByteArray late = Fixture("no-timings-60x34cm.bin");
    const QByteArray monitor = Fixture("monitor-24in-1920x1080.bin");
    // Copies the monitor's first descriptor into the third slot (54 + 2 * 18) of an EDID without
    // timings, so the size must come from a descriptor other than the first.
    late.replace(54 + 2 * 18, 18, monitor.mid(54, 18));
    EdidImageSizeMm(late, w, h);
    EXPECT_EQ(w, 531);
    EXPECT_EQ(h, 299);

    // One byte short of a block, or no data at all, is rejected.
    EXPECT_FALSE(EdidImageSizeMm(monitor.left(127), w, h));
    EXPECT_FALSE(EdidImageSizeMm(QByteArray(), w, h));
}

struct KoeffCase {
    const char* label;
    const char* edid;          // null: no monitor data
    DisplayScreenFacts screen;
    double mmX, mmY;
};

TEST(DisplayKoeffTest, InTheOrderOfPreference)
{
    // Expected values are millimetres per drawing pixel. The EDID width is divided by the screen's
    // pixel width, or by the native width when the screen reports 0 by 0. For the 24in monitor,
    // 299/1080 (0.2769) is within 1% of 531/1920 (0.2766), so both axes take the x value. Without
    // EDID the physical size is used, then 25.4 / DPI, with 96 standing in for a DPI of 0.
    const KoeffCase cases[] = {
        // EDID first, whatever the window system says.
        {"24in", "monitor-24in-1920x1080.bin", Screen(1920, 1080, 400, 300), 531.0 / 1920, 531.0 / 1920},
        {"13in", "laptop-13in-2560x1600.bin", Screen(2560, 1600), 286.0 / 2560, 286.0 / 2560},
        // The same panel scaled by 2: the drawing pixels are twice as large.
        {"13in x2", "laptop-13in-2560x1600.bin", Screen(1280, 800), 286.0 / 1280, 286.0 / 1280},
        {"no timings", "no-timings-60x34cm.bin", Screen(1920, 1080), 600.0 / 1920, 600.0 / 1920},
        // No screen to ask: the monitor's native mode is the desktop.
        {"24in headless", "monitor-24in-1920x1080.bin", Screen(0, 0), 531.0 / 1920, 531.0 / 1920},
        // Physical size only.
        {"physical", nullptr, Screen(1920, 1200, 518, 324), 518.0 / 1920, 518.0 / 1920},
        {"physical, not square", nullptr, Screen(1000, 1000, 250, 300), 0.25, 0.30},
        // Logical pixels per inch only.
        {"dpi 96", nullptr, Screen(1920, 1080), 25.4 / 96, 25.4 / 96},
        {"dpi 120", nullptr, Screen(1920, 1080, 0, 0, 120), 25.4 / 120, 25.4 / 120},
        {"nothing", nullptr, Screen(0, 0, 0, 0, 0), 25.4 / 96, 25.4 / 96},
    };
    for (const KoeffCase& c : cases) {
        double x = -1, y = -1;
        ComputeDisplayKoeff(c.edid ? Fixture(c.edid) : QByteArray(), c.screen, x, y);
        EXPECT_DOUBLE_EQ(x, c.mmX) << c.label;
        EXPECT_DOUBLE_EQ(y, c.mmY) << c.label;
    }
}

TEST(DisplayKoeffTest, SquarePixelsWithinOnePercent)
{
    double x = 0, y = 0;
    // 266/265 is about 1.0038, under 1%, so y takes x's 0.265.
    ComputeDisplayKoeff({}, Screen(1000, 1000, 265.0, 266.0), x, y);
    EXPECT_DOUBLE_EQ(x, 0.2650);
    EXPECT_DOUBLE_EQ(y, 0.2650);
    ComputeDisplayKoeff({}, Screen(1000, 1000, 250.0, 300.0), x, y);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(y, 0.30);
    // Just outside the 1 %.
    ComputeDisplayKoeff({}, Screen(1000, 1000, 265.0, 268.0), x, y);
    EXPECT_DOUBLE_EQ(x, 0.265);
    EXPECT_DOUBLE_EQ(y, 0.268);
}

// A /sys/class/drm look-alike.
class DrmFolder {
public:
    // QTemporaryDir deletes the folder and its contents when the DrmFolder goes out of scope.
    DrmFolder() { EXPECT_TRUE(dir_.isValid()); }
    // Each connector gets status, enabled and edid files whose text ends in a newline. A negative
    // connectorId leaves the connector_id file out.
    void Add(const QString& name, const char* status, const char* enabled, const QByteArray& edid,
             int connectorId = -1)
    {
        QDir(dir_.path()).mkpath(name);
        Write(name + "/status", QByteArray(status) + "\n");
        Write(name + "/enabled", QByteArray(enabled) + "\n");
        Write(name + "/edid", edid);
        if (connectorId >= 0) Write(name + "/connector_id", QByteArray::number(connectorId) + "\n");
    }
    void Write(const QString& rel, const QByteArray& data)
    {
        QFile f(dir_.filePath(rel));
        // An ASSERT in a void helper returns only from Write, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

TEST(DisplayKoeffTest, TakesTheFirstConnectedEnabledConnector)
{
    const QByteArray monitor = Fixture("monitor-24in-1920x1080.bin");
    const QByteArray laptop = Fixture("laptop-13in-2560x1600.bin");
    DrmFolder drm;
    // card0, renderD128 and version are entries without a connector name, and the search must pass
    // over them.
    QDir(drm.Path()).mkpath("card0");
    QDir(drm.Path()).mkpath("renderD128");
    drm.Write("version", "drm 1.1.0 20060810\n");
    drm.Add("card0-DP-1", "disconnected", "disabled", QByteArray());
    drm.Add("card0-HDMI-A-1", "connected", "disabled", monitor);   // switched off
    drm.Add("card1-HDMI-A-2", "connected", "enabled", monitor);
    drm.Add("card0-eDP-1", "connected", "enabled", laptop);
    // The disconnected DP-1 and the switched-off HDMI-A-1 are skipped. card0's eDP-1 is taken over
    // the enabled connector on card1.
    EXPECT_EQ(FindMonitorEdid(drm.Path()), laptop);

    // Within a card, the connector id orders before the name.
    DrmFolder ids;
    ids.Add("card0-HDMI-A-1", "connected", "enabled", monitor, 95);
    ids.Add("card0-eDP-1", "connected", "enabled", laptop, 77);
    // HDMI-A-1 sorts before eDP-1 by name, since uppercase precedes lowercase. Its id 95 is higher
    // than 77, so eDP-1 and its laptop EDID are found.
    EXPECT_EQ(FindMonitorEdid(ids.Path()), laptop);

    DrmFolder none;
    none.Add("card0-DP-1", "disconnected", "disabled", QByteArray());
    EXPECT_TRUE(FindMonitorEdid(none.Path()).isEmpty());
    // A root that does not exist gives an empty result.
    EXPECT_TRUE(FindMonitorEdid(drm.Path() + "/missing").isEmpty());

    // Through the hooks: the monitor, then a connector without data falls
    // back to the screen's physical size.
    DisplayScreenFacts screen = Screen(2560, 1600, 480, 270);
    // From here GetDisplayKoeff reads this screen and this DRM root. screen must stay alive until
    // the hook is cleared at the end.
    SetDisplayScreenForTesting(&screen);
    SetDisplayDrmRootForTesting(ids.Path());
    double x = 0, y = 0;
    GetDisplayKoeff(x, y);
    // The laptop EDID's 286 mm over the screen's 2560 px, for both axes.
    EXPECT_DOUBLE_EQ(x, 286.0 / 2560);
    EXPECT_DOUBLE_EQ(y, 286.0 / 2560);

    DrmFolder empty;
    empty.Add("card0-Virtual-1", "connected", "enabled", QByteArray());
    SetDisplayDrmRootForTesting(empty.Path());
    // The only connector has no EDID, so the screen's 480 by 270 mm over 2560 by 1600 px is used.
    // 0.1875 and 0.16875 differ by more than 1%, so the axes stay separate.
    GetDisplayKoeff(x, y);
    EXPECT_DOUBLE_EQ(x, 480.0 / 2560);
    EXPECT_DOUBLE_EQ(y, 270.0 / 1600);

    // Clearing both hooks keeps this test's fakes from reaching later tests in the same process.
    SetDisplayDrmRootForTesting(QString());
    SetDisplayScreenForTesting(nullptr);
}

} // namespace
