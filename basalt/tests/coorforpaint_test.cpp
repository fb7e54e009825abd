/*
 * Checks CoorForPaint's mapping between world and screen coordinates, and CHexStringBase's hex
 * conversion. The fixture points the DRM root at an empty temporary folder, so FindMonitorEdid
 * finds no connector, and installs a 1000 x 1000 pixel screen of 265 x 266 mm. GetDisplayKoeff
 * then gives 0.265 mm per pixel on both axes. TearDown restores both hooks, which are process-wide
 * and would otherwise reach later tests. The hex cases use ThreeBytes, whose reset fills 0x77 and
 * counts calls, so a reset can be told from untouched bytes.
 */
#include "basalt/coorforpaint.h"
#include "basalt/display.h"
#include "basalt/hexstring.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace {

// Every mapping here starts from a known display: no monitor data, a
// 1000 x 1000 pixel screen reported as 265 x 266 mm.
class CoorForPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No connector matches in an empty folder, so no EDID is read and the screen's reported
        // millimetres apply.
        ASSERT_TRUE(noDrm_.isValid());
        SetDisplayDrmRootForTesting(noDrm_.path());
        DisplayScreenFacts facts;
        facts.widthPx = facts.heightPx = 1000;
        facts.physicalWidthMm = 265;
        facts.physicalHeightMm = 266;
        SetDisplayScreenForTesting(&facts);
    }
    void TearDown() override
    {
        // An empty root and a null screen bring back /sys/class/drm and the primary screen.
        SetDisplayDrmRootForTesting(QString());
        SetDisplayScreenForTesting(nullptr);
    }

    QTemporaryDir noDrm_;
};

TEST_F(CoorForPaintTest, StartsAtIdentityWithTheMeasuredDisplay)
{
    CoorForPaint c;
    int sx = -1, sy = -1;
    EXPECT_EQ(c.ToScreen(3.0, 4.0, sx, sy), 1);
    EXPECT_EQ(sx, 3);
    EXPECT_EQ(sy, -4);  // y grows downwards on the screen
    EXPECT_DOUBLE_EQ(c.GetKx(), 1.0);
    EXPECT_DOUBLE_EQ(c.GetKy(), 1.0);
    EXPECT_DOUBLE_EQ(c.GetDisplayKx(), 0.265);
    EXPECT_DOUBLE_EQ(c.GetDisplayKy(), 0.265);  // within 1 %: square pixels
    EXPECT_EQ(c.GetCurrentRect(), ScreenRect());
    EXPECT_EQ(c.GetCurrentBox().xmin, 0.0);
    EXPECT_EQ(c.GetCurrentBox().ymax, 0.0);
}

// The arguments of the seven-argument Set in order, then a world point and its expected pixel.
struct ToScreenCase {
    double x0, y0;
    int sx0, sy0;
    double kx, ky, angle;
    double x, y;
    int sx, sy;
};

TEST_F(CoorForPaintTest, ToScreenRoundsHalvesUpwards)
{
    const double halfPi = std::numbers::pi / 2;
    // E.g. the first case: (104 - 100) / 2 = 2, so sx = 10 + 2 = 12, and with y downwards sy = 300
    // - (196 - 200) / 2 = 302. The halves 12.5, 7.5, 300.5 and -2.5 all go towards larger values.
    const ToScreenCase cases[] = {
        {100, 200, 10, 300, 2, 2, 0, 104, 196, 12, 302},
        {100, 200, 10, 300, 2, 2, 0, 105, 200, 13, 300},   // 12.5 -> 13
        {100, 200, 10, 300, 2, 2, 0, 95, 200, 8, 300},     // 7.5 -> 8
        {100, 200, 10, 300, 2, 2, 0, 100, 201, 10, 300},   // 299.5 -> 300
        {100, 200, 10, 300, 2, 2, 0, 100, 199, 10, 301},   // 300.5 -> 301
        {0, 0, 0, 0, 1, 1, halfPi, 1, 0, 0, -1},
        {0, 0, 0, 0, 1, 1, halfPi, 0, 1, -1, 0},
        {0, 0, 0, 0, 0.5, 4, 0, 10, 10, 20, -2},           // -2.5 -> -2
    };
    for (const ToScreenCase& t : cases) {
        CoorForPaint c;
        c.Set(t.x0, t.y0, t.sx0, t.sy0, t.kx, t.ky, t.angle);
        int sx = 0, sy = 0;
        c.ToScreen(t.x, t.y, sx, sy);
        SCOPED_TRACE(testing::Message() << "(" << t.x << ", " << t.y << ") angle " << t.angle);
        EXPECT_EQ(sx, t.sx);
        EXPECT_EQ(sy, t.sy);
        QPoint pt;
        // The XY and QPoint overload must agree with the int overload.
        c.ToScreen(XY(t.x, t.y), pt);
        EXPECT_EQ(pt, QPoint(sx, sy));
    }
}

TEST_F(CoorForPaintTest, FromScreenUndoesToScreen)
{
    CoorForPaint c;
    c.Set(100, 200, 10, 300, 2.0, 2.0, 0.0);
    XY p;
    // 12, 302 is the pixel of (104, 196) from the first ToScreen case, so the inverse must give
    // back that point.
    EXPECT_EQ(c.FromScreen(12, 302, p), 1);
    EXPECT_DOUBLE_EQ(p.x, 104);
    EXPECT_DOUBLE_EQ(p.y, 196);

    CoorForPaint r;
    r.Set(0, 0, 0, 0, 1.0, 1.0, std::numbers::pi / 2);
    r.FromScreen(QPoint(0, -1), p);
    // The quarter-turn cosine is not exactly zero in floating point, hence the tolerance.
    EXPECT_NEAR(p.x, 1.0, 1e-15);
    EXPECT_NEAR(p.y, 0.0, 1e-15);
}

TEST_F(CoorForPaintTest, SetRectGrowsTheBoxFromTheFourCorners)
{
    CoorForPaint c;
    c.Set(ScreenRect(0, 0, 100, 50));
    c.Set(100, 200, 10, 300, 2.0, 2.0, 0.0);  // takes the rectangle again
    EXPECT_EQ(c.GetCurrentRect(), ScreenRect(0, 0, 100, 50));
    const Box& b = c.GetCurrentBox();
    // Traced: x = 100 + (px - 10) * 2 gives 80 and 280 for pixels 0 and 100; y = 200 - (py - 300)
    // * 2 gives 800 and 700 for pixels 0 and 50.
    EXPECT_DOUBLE_EQ(b.xmin, 80);
    EXPECT_DOUBLE_EQ(b.xmax, 280);
    EXPECT_DOUBLE_EQ(b.ymin, 700);
    EXPECT_DOUBLE_EQ(b.ymax, 800);

    // Rotated by a quarter turn the box holds the turned rectangle.
    c.Set(0, 0, 0, 0, 1.0, 1.0, std::numbers::pi / 2);
    // A QRect is taken as well and is expected to give the same corners.
    c.Set(QRect(0, 0, 100, 50));
    EXPECT_NEAR(c.GetCurrentBox().xmin, -50, 1e-9);
    EXPECT_NEAR(c.GetCurrentBox().xmax, 0, 1e-9);
    EXPECT_NEAR(c.GetCurrentBox().ymin, -100, 1e-9);
    EXPECT_NEAR(c.GetCurrentBox().ymax, 0, 1e-9);
}

TEST_F(CoorForPaintTest, ScaleIsWorldUnitsPerMillimetre)
{
    CoorForPaint c;
    // The six-argument Set takes a scale: 1000 times 0.265 mm per pixel gives the expected 265
    // world units per pixel.
    c.Set(5000, 7000, 400, 300, 1000.0, 0.0);
    EXPECT_DOUBLE_EQ(c.GetMashtab(), 1000.0);
    EXPECT_DOUBLE_EQ(c.GetKx(), 265.0);
    EXPECT_DOUBLE_EQ(c.GetKy(), 265.0);

    // Copying and assignment must carry the mapping, so all three objects map the same point to
    // the same pixel.
    CoorForPaint copy(c);
    CoorForPaint assigned;
    assigned = c;
    int a1, a2, b1, b2, c1, c2;
    c.ToScreen(6000.0, 6000.0, a1, a2);
    copy.ToScreen(6000.0, 6000.0, b1, b2);
    assigned.ToScreen(6000.0, 6000.0, c1, c2);
    EXPECT_EQ(a1, b1); EXPECT_EQ(a2, b2);
    EXPECT_EQ(a1, c1); EXPECT_EQ(a2, c2);
}

TEST_F(CoorForPaintTest, RoundTripsStayWithinAPixel)
{
    // A fixed seed lets a failing index be reproduced.
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> world(-5e6, 5e6), angle(0, 2 * std::numbers::pi),
        logScale(-3, 3);
    std::uniform_int_distribution<int> pixel(-5000, 5000);
    CoorForPaint c;
    for (int i = 0; i < 20000; ++i) {
        const double kx = std::pow(10.0, logScale(rng));
        // Every third case has equal scales and every fifth has no rotation, so these occur among
        // the random ones.
        const double ky = (i % 3 == 0) ? kx : std::pow(10.0, logScale(rng));
        const double a = (i % 5 == 0) ? 0.0 : angle(rng);
        c.Set(world(rng), world(rng), pixel(rng), pixel(rng), kx, ky, a);

        // Screen -> world -> screen comes back to the same pixel (within one).
        const int sx = pixel(rng), sy = pixel(rng);
        XY p;
        c.FromScreen(sx, sy, p);
        int bx = 0, by = 0;
        c.ToScreen(p, bx, by);
        // One pixel of slack allows for rounding of the world point on the way back.
        ASSERT_LE(std::abs(bx - sx), 1) << i;
        ASSERT_LE(std::abs(by - sy), 1) << i;

        // World -> screen -> world misses by at most half a pixel per axis.
        // (a point a few pixels from the one above, so that it is on screen)
        std::uniform_real_distribution<double> few(-3, 3);
        XY q(p.x + few(rng) * kx, p.y + few(rng) * ky);
        int qx = 0, qy = 0;
        c.ToScreen(q, qx, qy);
        XY back;
        c.FromScreen(qx, qy, back);
        const double miss = std::hypot(back.x - q.x, back.y - q.y);
        // Half a pixel per axis is 0.5*kx by 0.5*ky in world units, so the bound is their
        // hypotenuse, with a relative and an absolute margin for floating-point error.
        ASSERT_LE(miss, 0.5 * std::hypot(kx, ky) * (1 + 1e-9) + 1e-6) << i;
    }
}

TEST_F(CoorForPaintTest, FarPointsClampInsteadOfWrapping)
{
    CoorForPaint c;
    // At 1e-6 world units per pixel, 1e12 maps to about 1e18 pixels, far beyond int; the expected
    // result is the int limit, not a wrapped value.
    c.Set(0, 0, 0, 0, 1e-6, 1e-6, 0.0);
    int sx = 0, sy = 0;
    c.ToScreen(1e12, -1e12, sx, sy);
    EXPECT_EQ(sx, std::numeric_limits<int>::max());
    EXPECT_EQ(sy, std::numeric_limits<int>::max());
    c.ToScreen(-1e12, 1e12, sx, sy);
    EXPECT_EQ(sx, std::numeric_limits<int>::min());
    EXPECT_EQ(sy, std::numeric_limits<int>::min());
    // NaN is expected to give pixel 0.
    c.ToScreen(std::nan(""), 0.0, sx, sy);
    EXPECT_EQ(sx, 0);
}

// ------------------------------------------------------------ hex strings

struct ThreeBytes : CHexStringBase {
    // These starting bytes give the known ToString text 0aff00.
    unsigned char bytes[3] = {0x0A, 0xFF, 0x00};
    int resets = 0;
    std::size_t GetDataSize() const override { return sizeof bytes; }
    void ResetData() override
    {
        ++resets;
        // 0x77 marks a reset, distinct from the 0x99 each case fills in first.
        std::memset(bytes, 0x77, sizeof bytes);
    }

protected:
    const unsigned char* DataBlock() const override { return bytes; }
};

TEST(HexStringTest, TheRecordAsHexAndBack)
{
    struct Case {
        const char* text;
        bool result;
        unsigned char expect[3];
        int resets;
    };
    const Case cases[] = {
        {"0AFF00", true, {0x0A, 0xFF, 0x00}, 0},
        {"0aff00", true, {0x0A, 0xFF, 0x00}, 0},
        {"12aB3c", true, {0x12, 0xAB, 0x3C}, 0},
        {"0aff0", false, {0x77, 0x77, 0x77}, 1},     // wrong length: reset
        {"0aff000", false, {0x77, 0x77, 0x77}, 1},
        {"", false, {0x77, 0x77, 0x77}, 1},
        {"0agg00", false, {0x0A, 0x99, 0x99}, 0},    // byte 0 written, stops at byte 1
        {"x0ff00", false, {0x99, 0x99, 0x99}, 0},
    };
    for (const Case& t : cases) {
        ThreeBytes r;
        // The 0x99 fill shows which bytes FromString wrote.
        std::memset(r.bytes, 0x99, 3);
        EXPECT_EQ(r.FromString(t.text), t.result) << t.text;
        EXPECT_EQ(std::memcmp(r.bytes, t.expect, 3), 0) << t.text;
        EXPECT_EQ(r.resets, t.resets) << t.text;
    }

    ThreeBytes r;
    // The old content must be replaced, not added to.
    std::string out = "old";
    r.ToString(out);
    EXPECT_EQ(out, "0aff00");
}

} // namespace
