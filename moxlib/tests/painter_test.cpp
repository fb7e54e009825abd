// The sample painter's pixels: patterns, dots, fills, markers, the sample
// frame, and the safe end of patterns and fills that never move on.
#include "painter_fake.h"

#include "moxlib/GlyDC.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace painter_test;
using moxlib::GlyDC;

namespace {

// Pixels are compared with these colours exactly. kGrey is Sample's default starting colour, so
// pixels the sample never touches stay grey.
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 160, 0), kBlack(0, 0, 0), kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);

// A patterned line (STYLE 1), one pixel wide, in colour c. Tests set any other fields themselves.
tagLINEDATA Pattern(const char* templ, int dash, int gap, int delay = 0, QColor c = kRed)
{
    tagLINEDATA d;
    d.STYLE = 1;
    d.WIDTH = 1;
    d.SetTemplate(templ);
    d.DASH = dash;
    d.GAP = gap;
    d.DELAY = delay;
    d.red = c.red(), d.green = c.green(), d.blue = c.blue();
    return d;
}

tagAREADATA Area(int type, int px, int py, int ox = 0, int oy = 0, QColor c = kBlue)
{
    tagAREADATA a;
    a.type = type;
    a.periodX = px, a.periodY = py, a.offsetX = ox, a.offsetY = oy;
    a.WIDTH = 1;
    a.red = c.red(), a.green = c.green(), a.blue = c.blue();
    return a;
}

// A line record drawn on a white strip, base line y.
QImage DrawLine(FakeBuild& b, const tagLINEDATA& d, int cx, int h, int y, int x0 = 0)
{
    QImage image = Canvas(cx, h);
    QPainter p(&image);
    GlyDC dc(p);
    b.DrawLineRecord(dc, d, 0, cx, h, y, x0);
    return image;
}

QImage DrawArea(FakeBuild& b, const tagAREADATA& a, int cx, int cy)
{
    QImage image = Canvas(cx, cy);
    QPainter p(&image);
    GlyDC dc(p);
    b.DrawAreaRecord(dc, a, cx, cy);
    return image;
}

// The canvas starts in a colour of the caller's choice, so the tests can tell the frame, the fill
// and untouched pixels apart.
QImage Sample(FakeBuild& b, int index, int cx, int cy, QColor start = kGrey)
{
    QImage image = Canvas(cx, cy, start);
    QPainter p(&image);
    b.DrawSample(p, index, cx, cy);
    return image;
}

// Half-open range, to match the segment and rectangle rules tested below.
std::set<int> Range(int from, int to)  // from … to − 1
{
    std::set<int> s;
    for (int i = from; i < to; ++i) s.insert(i);
    return s;
}

} // namespace

// The chain traced: units → hundredths truncated (1.0 → 35); line pixels are hundredths / 10
// truncated (353 → 35, −39 → −3); marker pixels are hundredths × 0.05 truncated (353 → 17).
TEST(GlyLengths, EngineUnitsToHundredthsAndPixels)
{
    EXPECT_EQ(moxlib::LengthToHundredths(0.1), 3);   // 3.53 truncated
    EXPECT_EQ(moxlib::LengthToHundredths(-0.1), -3);
    EXPECT_EQ(moxlib::LengthToHundredths(1.0), 35);
    EXPECT_EQ(moxlib::LengthToHundredths(10.0), 353);
    EXPECT_EQ(moxlib::HundredthsToLinePixels(353), 35);
    EXPECT_EQ(moxlib::HundredthsToLinePixels(-39), -3);
    EXPECT_EQ(moxlib::HundredthsToMarkerPixels(353), 17);  // 17.65
    EXPECT_EQ(moxlib::HundredthsToMarkerPixels(-39), -1);
    EXPECT_EQ(moxlib::LineLength(2.0), 7);   // 70.6 hundredths → 7 px
    EXPECT_EQ(moxlib::MarkerLength(2.0), 3); // 70 × 0.05 = 3.5
    // Under one pixel after conversion.
    EXPECT_EQ(moxlib::LineLength(0.28), 0);  // 9.88 → 9 hundredths → 0.9 px
    // Damaged values stay finite.
    EXPECT_EQ(moxlib::LengthToHundredths(std::numeric_limits<double>::quiet_NaN()), 0);
    // A huge length goes to INT_MAX hundredths, but the pixel result is held at ±1000000.
    EXPECT_EQ(moxlib::LineLength(1e300), 1000000);
    EXPECT_EQ(moxlib::MarkerLength(-std::numeric_limits<double>::infinity()), -1000000);
}

// After each restart the same sequence must come out. The jittered fill below depends on this to
// look the same in every sample.
TEST(GlyRandom, StartsLikeTheRuntimeGeneratorEverySample)
{
    FakeBuild b;
    b.RestartRandom();
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(b.Random(), e);
}

// Segments include their start pixel and leave out the end. Left to right lights 2…5, right to
// left lights 6 down to 3, the vertical lights rows 5…7, and the diagonal lights (3,5), (4,6),
// (5,7).
TEST(GlyDCRules, SegmentsLeaveOutTheirEndPoint)
{
    QImage image = Canvas(10, 10);
    {
        QPainter p(&image);
        GlyDC dc(p);
        dc.SelectPen({moxlib::GlyRgb(255, 0, 0), 1});
        dc.Segment(2, 1, 6, 1);  // →
        dc.Segment(6, 3, 2, 3);  // ←
        dc.Segment(1, 5, 1, 8);  // ↓
        dc.Segment(3, 5, 6, 8);  // ↘ 45°
    }
    EXPECT_EQ(LitInRow(image, 1, kRed), Range(2, 6));
    EXPECT_EQ(LitInRow(image, 3, kRed), Range(3, 7));
    EXPECT_EQ(image.pixelColor(1, 7), kRed);
    EXPECT_EQ(image.pixelColor(1, 8), kWhite);
    EXPECT_EQ(image.pixelColor(5, 7), kRed);
    EXPECT_EQ(image.pixelColor(6, 8), kWhite);
    EXPECT_EQ(CountColour(image, kRed), 4 + 4 + 3 + 3);
}

// Rectangle(1, 1, 6, 5) paints x 1…5 and y 1…4: a black border from pen colour 0, the blue brush
// inside on x 2…4, and column 6 and row 5 left grey. A 2 × 2 rectangle with a red pen is all
// border: 4 red pixels.
TEST(GlyDCRules, RectangleCoversUpToButNotIncludingItsFarCorner)
{
    QImage image = Canvas(8, 8, kGrey);
    {
        QPainter p(&image);
        GlyDC dc(p);
        dc.SelectPen({0, 1});
        dc.SelectBrush(moxlib::GlyRgb(0, 0, 255));
        dc.Rectangle(1, 1, 6, 5);  // pixels 1…5 × 1…4
        dc.SelectPen({moxlib::GlyRgb(255, 0, 0), 1});
        dc.Rectangle(6, 6, 8, 8);  // a 2 × 2 dot
    }
    EXPECT_EQ(LitInRow(image, 1, kBlack), Range(1, 6));
    EXPECT_EQ(LitInRow(image, 4, kBlack), Range(1, 6));
    EXPECT_EQ(LitInRow(image, 2, kBlue), Range(2, 5));
    EXPECT_EQ(image.pixelColor(6, 2), kGrey);
    EXPECT_EQ(image.pixelColor(2, 5), kGrey);
    EXPECT_EQ(CountColour(image, kRed), 4);
}

TEST(GlyLinePattern, DashGapTemplateStartsDashesEverySixPixels)
{
    FakeBuild b;
    // Template "10", DASH 3, GAP 2, DELAY 0, start 0, width 20: dashes start
    // at 1, 7, 13 and 19; the last one runs past the edge.
    const QImage image = DrawLine(b, Pattern("10", 3, 2), 20, 5, 2);
    // With x0 and DELAY at 0 the first pass starts at 1, and each pass moves on DASH + GAP + 1 =
    // 6. Each 3-pixel dash leaves out its end point.
    std::set<int> expected = {1, 2, 3, 7, 8, 9, 13, 14, 15, 19};
    EXPECT_EQ(LitInRow(image, 2, kRed), expected);
    EXPECT_EQ(CountColour(image, kRed), int(expected.size()));
}

TEST(GlyLinePattern, DotTemplateDotsEveryPixel)
{
    FakeBuild b;
    // Template "2" dots every pixel. Like the 2 × 2 dots, each dot covers the base row and the row
    // above it, so rows 2 and 3 are lit across all 30 columns.
    const QImage image = DrawLine(b, Pattern("2", 0, 0), 30, 6, 3);
    EXPECT_EQ(LitInRow(image, 2, kRed), Range(0, 30));
    EXPECT_EQ(LitInRow(image, 3, kRed), Range(0, 30));
    EXPECT_EQ(CountColour(image, kRed), 60);
}

TEST(GlyLinePattern, DelayStartAndOffsetMoveThePattern)
{
    FakeBuild b;
    tagLINEDATA d = Pattern("10", 2, 3, /*delay*/ 4);
    d.OFFSET = 2;
    // The first pass starts at x0 + DELAY + 1. The period here is again DASH + GAP + 1 = 6, and
    // OFFSET lowers the base line by 2 pixels.
    const QImage image = DrawLine(b, d, 20, 8, 3, /*x0*/ 1);
    // pos = 1 + 4 + 1 = 6; dash 2 then 3 + 3 → every 6 pixels; on y 3 + 2.
    EXPECT_EQ(LitInRow(image, 5, kRed), (std::set<int>{6, 7, 12, 13, 18, 19}));
    EXPECT_EQ(CountColour(image, kRed), 6);
}

TEST(GlyLinePattern, TicksAndSlantsDrawWithoutMovingThePen)
{
    FakeBuild b;
    // "3" ticks down DASH pixels, "5"/"6" slant across; "10" moves on.
    const QImage image = DrawLine(b, Pattern("3510", 4, 5), 24, 16, 6);
    // Pass starts: 1, 11, 21. Tick at x = pos from y 6 to 9.
    for (int x : {1, 11, 21}) {
        for (int y = 6; y < 10; ++y) EXPECT_EQ(image.pixelColor(x, y), kRed) << x << "," << y;
        // The '1' dash starts at pos and runs DASH pixels along the base line, so x + 2 lies
        // inside it.
        EXPECT_EQ(image.pixelColor(x + 2, 6), kRed) << "dash at " << x;  // the '1' from pos
    }
    // '5': (pos − 2, Y + 2) → (pos + 2, Y − 2): (−1, 8) … passes (1, 6).
    EXPECT_EQ(image.pixelColor(10, 7), kRed);  // pass 2: (9, 8) → (13, 4): (10, 7)
    EXPECT_EQ(image.pixelColor(12, 5), kRed);
}

TEST(GlyLinePattern, SolidLineIgnoresDelayAndStart)
{
    FakeBuild b;
    tagLINEDATA d = Pattern("", 0, 0, 9);
    d.STYLE = 0;
    // STYLE 0 is a plain solid line across the full width on the base line. The DELAY of 9 and x0
    // of 7 are set only to show they change nothing.
    const QImage image = DrawLine(b, d, 25, 4, 1, 7);
    EXPECT_EQ(LitInRow(image, 1, kRed), Range(0, 25));
}

TEST(GlyLinePattern, BeginAndEndMarkersSitBeforeAndBeyondTheLine)
{
    FakeBuild b;
    // A symbol with no layers is drawn as a 2 × 2 dot, in black here.
    const GlyHandle dotless = b.AddSymbol({});  // no layer: a dot
    tagLINEDATA d = Pattern("", 0, 0);
    d.STYLE = 0;
    d.red = d.green = d.blue = 0;
    d.hasBeginMarker = d.hasEndMarker = true;
    d.beginMarker = d.endMarker = dotless;
    d.beginOffset = -5;  // begin marker at x0 − (−5) = 5
    d.endOffset = -10;   // end marker at −10 + 40 + 0 − 2 = 28
    QImage image = Canvas(40, 10);
    {
        QPainter p(&image);
        GlyDC dc(p);
        b.DrawLineRecord(dc, d, 0, 40, 10, 5, 0);
    }
    // Dots are drawn in colour 0 (black) at (x − 1 … x, y − 1 … y).
    EXPECT_EQ(LitInRow(image, 4, kBlack), (std::set<int>{4, 5, 27, 28}));
}

// Each template either never advances or advances with no net gain, so the drawing must end after
// one pass. A lit value of −1 means any amount above zero, and every case must stay under 30
// pixels on a 50-pixel line. Black is counted too because a layerless pen marker draws a black
// dot.
TEST(GlyLinePattern, PatternsThatNeverMoveOnEndAfterOnePass)
{
    FakeBuild b;
    struct Case { const char* templ; int dash, gap; int lit; };
    const Case cases[] = {
        {"", 3, 2, 0},          // empty template
        {"3", 4, 0, 4},         // a tick, once
        {"56", 4, 0, -1},       // slants, once
        {"XYZ", 3, 2, 0},       // no element it knows
        {"0", 0, 0, 0},         // GAP 0
        {"0", 0, -4, 0},        // a gap that goes back
        {"1", -1, 0, -1},       // DASH −1: the dash advances by 0
        {"10", 2, -3, -1},      // advances 3, goes back 3
        {"4", 0, 0, 2 * 2},     // a layerless pen marker with DASH 0: one dot
    };
    for (const Case& c : cases) {
        const QImage image = DrawLine(b, Pattern(c.templ, c.dash, c.gap), 50, 12, 6);
        const int lit = CountColour(image, kRed) + CountColour(image, kBlack);
        if (c.lit >= 0) EXPECT_EQ(lit, c.lit) << c.templ;
        else EXPECT_GT(lit, 0) << c.templ;
        EXPECT_LT(lit, 30) << c.templ << ": drawn once, not along the line";
    }
}

TEST(GlyLinePattern, FarLeftStartIsReachedWithoutWalkingThere)
{
    FakeBuild b;
    // A start a million pixels to the left: the picture is the same as the
    // pattern's phase gives.
    const QImage far = DrawLine(b, Pattern("10", 3, 2, -1000000 * 6), 30, 4, 1);
    const QImage near = DrawLine(b, Pattern("10", 3, 2, 0), 30, 4, 1);
    EXPECT_EQ(far, near);
}

TEST(GlyLinePattern, TemplateKeepsNineteenCharacters)
{
    tagLINEDATA d;
    // SetTemplate keeps only the first 19 characters.
    d.SetTemplate("1111111111111111111100000");  // 25 characters
    EXPECT_EQ(d.TEMPLT, std::string(19, '1'));
}

TEST(GlyOutline, DashedOutlineIsABandAlongTopAndBottom)
{
    FakeBuild b;
    tagLINEDATA d = Pattern("10", 3, 2);
    QImage image = Canvas(40, 30);
    {
        QPainter p(&image);
        GlyDC dc(p);
        // A dashed outline draws the pattern along two rows, 10 and cy − 10 = 20. Both rows get
        // the same dash positions as a 40-pixel line.
        b.DrawOutlineRecord(dc, d, 40, 30, 0, 0);
    }
    const std::set<int> dashes = {1, 2, 3, 7, 8, 9, 13, 14, 15, 19, 20, 21, 25, 26, 27, 31, 32, 33, 37, 38, 39};
    EXPECT_EQ(LitInRow(image, 10, kRed), dashes);
    EXPECT_EQ(LitInRow(image, 20, kRed), dashes);  // cy − 10 + OFFSET
    EXPECT_EQ(CountColour(image, kRed), 2 * int(dashes.size()));

    d.STYLE = 0;  // solid: a frame 7 pixels inside
    QImage framed = Canvas(40, 30);
    {
        QPainter p(&framed);
        GlyDC dc(p);
        b.DrawOutlineRecord(dc, d, 40, 30, 0, 0);
    }
    EXPECT_EQ(LitInRow(framed, 7, kRed), Range(7, 34));
    // A solid outline is a rectangle frame set 7 pixels in: row 7 is lit from 7 to 33, and a
    // middle row such as 15 is lit only on the side columns 7 and 33.
    EXPECT_EQ(LitInRow(framed, 15, kRed), (std::set<int>{7, 33}));
}

TEST(GlyArea, HatchingLiesOnItsPeriods)
{
    FakeBuild b;
    const int cx = 40, cy = 30;
    {
        // Type 2: vertical lines at x = offsetX + k × periodX (3, 13, 23, 33), running from row
        // offsetY down to the bottom; nothing is drawn above row 5.
        SCOPED_TRACE("vertical");
        const QImage image = DrawArea(b, Area(2, 10, 0, 3, 5), cx, cy);
        EXPECT_EQ(LitInRow(image, 5, kBlue), (std::set<int>{3, 13, 23, 33}));
        EXPECT_EQ(LitInRow(image, cy - 1, kBlue), (std::set<int>{3, 13, 23, 33}));
        EXPECT_TRUE(LitInRow(image, 4, kBlue).empty());
    }
    {
        // Type 3: horizontal lines every periodY rows from row offsetY, each running from x =
        // offsetX to the right edge.
        SCOPED_TRACE("horizontal");
        const QImage image = DrawArea(b, Area(3, 0, 8, 6, 2), cx, cy);
        for (int y = 0; y < cy; ++y)
            EXPECT_EQ(LitInRow(image, y, kBlue), (y - 2) % 8 == 0 && y >= 2 ? Range(6, cx) : std::set<int>{})
                << y;
    }
    {
        // Type 4: lines every periodX along the top edge, going down to the left at 45 degrees.
        SCOPED_TRACE("45 degrees");
        const QImage image = DrawArea(b, Area(4, 10, 0), cx, cy);
        // Segments (s, 0) → (s − cy, cy): pixel (s − y, y).
        for (int y = 0; y < cy; ++y) {
            std::set<int> expected;
            for (int s = 0; s < cx + cy; s += 10)
                if (s - y >= 0 && s - y < cx) expected.insert(s - y);
            EXPECT_EQ(LitInRow(image, y, kBlue), expected) << y;
        }
    }
    {
        SCOPED_TRACE("135 degrees");
        const QImage image = DrawArea(b, Area(5, 7, 0), cx, cy);
        for (int y = 0; y < cy; ++y) {
            std::set<int> expected;
            for (int x = -cy; x < cx; x += 7)
                if (x + y >= 0 && x + y < cx) expected.insert(x + y);
            EXPECT_EQ(LitInRow(image, y, kBlue), expected) << y;
        }
    }
}

TEST(GlyArea, GridsPutMarkersOnTheirPeriods)
{
    FakeBuild b;
    const GlyHandle dot = b.AddSymbol({});
    {
        SCOPED_TRACE("rectangular");
        // Type 0: a rectangular grid of markers at offset + k × period in both directions. The
        // layerless marker is drawn as a dot in the area's colour: 16 dots of 4 pixels.
        tagAREADATA a = Area(0, 10, 8, 5, 4);
        a.fillMarker = dot;
        const QImage image = DrawArea(b, a, 40, 30);
        // 2 × 2 dots at (x − 1 … x, y − 1 … y) for x = 5, 15, 25, 35; y = 4, 12, 20, 28.
        for (int y : {3, 4, 11, 12, 19, 20, 27, 28})
            EXPECT_EQ(LitInRow(image, y, kBlue), (std::set<int>{4, 5, 14, 15, 24, 25, 34, 35})) << y;
        EXPECT_EQ(CountColour(image, kBlue), 16 * 4);
    }
    {
        SCOPED_TRACE("chessboard");
        // Type 1: the row step is half of periodY (8), and every second row is shifted by half of
        // periodX (5). With wallpaper the rows are a full periodY apart, so row 17 holds the
        // shifted row and row 9 is empty.
        tagAREADATA a = Area(1, 10, 16, 2, 1);
        a.fillMarker = dot;
        const QImage image = DrawArea(b, a, 30, 30);
        // Rows every 8 (half of 16) from 1; odd rows shifted by 5.
        EXPECT_EQ(LitInRow(image, 1, kBlue), (std::set<int>{1, 2, 11, 12, 21, 22}));
        EXPECT_EQ(LitInRow(image, 9, kBlue), (std::set<int>{6, 7, 16, 17, 26, 27}));
        EXPECT_EQ(LitInRow(image, 17, kBlue), (std::set<int>{1, 2, 11, 12, 21, 22}));
        a.wallpaper = true;  // rows a full period apart
        const QImage paper = DrawArea(b, a, 30, 30);
        EXPECT_EQ(LitInRow(paper, 17, kBlue), (std::set<int>{6, 7, 16, 17, 26, 27}));
        EXPECT_TRUE(LitInRow(paper, 9, kBlue).empty());
    }
}

TEST(GlyArea, JitterIsTheSameEverySample)
{
    FakeBuild b;
    const GlyHandle dot = b.AddSymbol({});
    tagAREADATA a = Area(0, 10, 10, 5, 5);
    a.fillMarker = dot;
    a.jitter = true;
    const GlyHandle fill = b.AddSymbol({a});
    // The type text is given in varying case ("fill", "FILL", "Pen", "marker"); the tests expect
    // it to be recognised either way.
    b.AddSign(3, 300, "fill", fill);
    const QImage first = Sample(b, 3, 60, 40);
    const QImage again = Sample(b, 3, 60, 40);
    // Two samples of the jittered sign must match, which needs the random sequence started again
    // for each sample. The same fill without jitter must look different.
    EXPECT_EQ(first, again);
    a.jitter = false;
    b.AddSign(4, 400, "FILL", b.AddSymbol({a}));
    EXPECT_NE(Sample(b, 4, 60, 40), first);
    EXPECT_GT(CountColour(first, kBlue), 0);
}

TEST(GlyArea, SolidFillAndTheFillsThatShowNothing)
{
    FakeBuild b;
    const QImage solid = DrawArea(b, Area(6, 0, 0, 0, 0, kGreen), 20, 10);
    // Type 6 fills solid green everywhere except the outer ring of pixels, which is black: 18 × 8
    // green in a 20 × 10 area.
    EXPECT_EQ(CountColour(solid, kGreen), 18 * 8);
    EXPECT_EQ(CountColour(solid, kBlack), 20 * 10 - 18 * 8);
    for (int type : {7, 8, 9, 10, -1}) {
        tagAREADATA a = Area(type, 5, 5);
        // Sign index 10 + type + 1 keeps each case apart: types 7 to 10 get 18 to 21, and −1 gets
        // 10.
        b.AddSign(10 + type + 1, 1000 + type, "FILL", b.AddSymbol({a}));
        const QImage image = Sample(b, 10 + type + 1, 30, 20, kWhite);
        // White apart from the sample's border (column 28, row 18).
        EXPECT_EQ(CountColour(image, kWhite, QRect(0, 0, 28, 18)), 28 * 18) << type;
        EXPECT_EQ(CountColour(image, kBlue), 0) << type;
    }
}

TEST(GlyArea, PeriodsUnderOnePixelLeaveTheFillOut)
{
    FakeBuild b;
    const GlyHandle dot = b.AddSymbol({});
    struct Case { int type, px, py; };
    // A zero or negative period in any direction the type uses leaves the canvas untouched. For
    // the chessboard, periodY 1 halves to less than one pixel.
    const Case cases[] = {{0, 0, 5}, {0, 5, 0}, {0, -3, 5}, {1, 5, 1}, {1, 0, 8}, {1, 5, -2},
                          {2, 0, 0}, {2, -1, 0}, {3, 0, 0}, {3, 0, -7}, {4, 0, 0}, {5, -2, 0}};
    for (const Case& c : cases) {
        tagAREADATA a = Area(c.type, c.px, c.py);
        a.fillMarker = dot;
        const QImage image = DrawArea(b, a, 40, 30);
        EXPECT_EQ(CountColour(image, kWhite), 40 * 30) << c.type << " " << c.px << " " << c.py;
    }
    // Far negative offsets are skipped, not walked.
    tagAREADATA far = Area(0, 1, 1, -900000, -900000);
    far.fillMarker = dot;
    const QImage image = DrawArea(b, far, 20, 10);
    // With period 1, dots at every position cover all 200 pixels. This needs the far negative
    // offsets brought into range before drawing.
    EXPECT_EQ(CountColour(image, kBlue), 20 * 10);
}

TEST(GlySample, FrameAndPenSampleAlongTheMiddle)
{
    FakeBuild b;
    tagLINEDATA d = Pattern("", 0, 0);
    d.STYLE = 0;
    b.AddSign(1, 101, "Pen", b.AddSymbol({d}));
    // The pen sample is drawn along row cy / 2 = 50 across the full width.
    const QImage image = Sample(b, 1, 160, 100);
    // The line: row 50, the whole width.
    EXPECT_EQ(LitInRow(image, 50, kRed), Range(0, 160));
    EXPECT_EQ(CountColour(image, kRed), 160);
    // The frame: white inside, black on column 158 and row 98; the last
    // column and row are not painted.
    EXPECT_EQ(CountColour(image, kWhite, QRect(0, 0, 158, 98)), 158 * 98 - 158);
    EXPECT_EQ(CountColour(image, kBlack, QRect(158, 0, 1, 99)), 99 - 1);
    EXPECT_EQ(CountColour(image, kBlack, QRect(0, 98, 159, 1)), 159);
    EXPECT_EQ(CountColour(image, kGrey, QRect(159, 0, 1, 100)), 100 - 1);
    EXPECT_EQ(CountColour(image, kGrey, QRect(0, 99, 160, 1)), 160);
}

TEST(GlySample, UnknownTypeDrawsOnlyTheFrame)
{
    FakeBuild b;
    b.AddSign(1, 5, "RASTER", b.AddSymbol({Area(6, 0, 0)}));
    const QImage image = Sample(b, 1, 30, 20, kWhite);
    // Only the frame is drawn: column 28 (19 pixels) and row 18 (29 pixels), which share one
    // corner pixel.
    EXPECT_EQ(CountColour(image, kBlack), 29 + 19 - 1);
}

TEST(GlySample, LayerlessMarkerIsADotAtTheTopLeftCorner)
{
    FakeBuild b;
    b.AddSign(2, 77, "MARKER", b.AddSymbol({}));
    // Looked at through a canvas shifted by (4, 4): the dot covers
    // (−2, −2) … (−1, −1), just outside the picture's corner.
    QImage image = Canvas(40, 30);
    {
        QPainter p(&image);
        p.translate(4, 4);
        b.DrawSample(p, 2, 30, 20);
    }
    EXPECT_EQ(image.pixelColor(2, 2), kBlack);
    EXPECT_EQ(image.pixelColor(3, 2), kBlack);
    EXPECT_EQ(image.pixelColor(2, 3), kBlack);
    EXPECT_EQ(image.pixelColor(1, 1), kWhite);
    EXPECT_EQ(image.pixelColor(4, 4), kWhite);  // the picture's own (0, 0)
    EXPECT_EQ(CountColour(image, kBlack, QRect(0, 0, 3, 3)), 1);
}

TEST(GlySample, MarkerCharacterIsCentredInItsOwnColour)
{
    FakeBuild b;
    tagMARKERDATA m;
    m.face = "DejaVu Sans";
    m.character = 0x25A0;  // ■
    m.b1 = 0, m.b2 = 0, m.b3 = 40, m.b4 = 30;
    m.red = 0, m.green = 160, m.blue = 0;
    b.AddSign(1, 9, "marker", b.AddSymbol({m}));
    // The bounding box is 40 × 30. The character is expected centred on the sample centre, within
    // 12 pixels, in the marker's green.
    const QImage image = Sample(b, 1, 160, 100, kWhite);
    // Inked pixels in the marker's colour, around the centre (80, 50).
    QRect ink;
    for (int y = 0; y < 98; ++y)
        for (int x = 0; x < 158; ++x)
            if (image.pixelColor(x, y) == kGreen) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 80, 12);
    EXPECT_NEAR(ink.center().y(), 50, 12);
}

TEST(GlySample, ColourZeroMeansEachMarkerKeepsItsOwn)
{
    FakeBuild b;
    tagMARKERDATA m;
    m.face = "DejaVu Sans";
    m.character = 0x25A0;
    m.b3 = 16, m.b4 = 12;
    m.red = 255;  // the marker's own colour: red
    const GlyHandle marker = b.AddSymbol({m});
    // An area colour of 0 leaves each marker in its own colour (red). A non-zero area colour
    // (blue) recolours the markers.
    tagAREADATA black = Area(0, 20, 20, 10, 10, kBlack);  // the area's colour: black (0)
    black.fillMarker = marker;
    tagAREADATA blue = black;
    blue.red = 0, blue.green = 0, blue.blue = 255;
    b.AddSign(1, 1, "FILL", b.AddSymbol({black}));
    b.AddSign(2, 2, "FILL", b.AddSymbol({blue}));
    const QImage own = Sample(b, 1, 80, 60, kWhite);
    const QImage dyed = Sample(b, 2, 80, 60, kWhite);
    const QRect inside(0, 0, 78, 58);
    EXPECT_GT(CountColour(own, kRed, inside), 20);
    EXPECT_EQ(CountColour(own, kBlack, inside), 0);
    EXPECT_GT(CountColour(dyed, kBlue, inside), 20);
    EXPECT_EQ(CountColour(dyed, kRed, inside), 0);
}

TEST(GlySample, CompositeOutlineUnderItsFill)
{
    FakeBuild b;
    tagLINEDATA frame = Pattern("", 0, 0);
    frame.STYLE = 0;
    const GlyHandle outline = b.AddSymbol({frame});
    const GlyHandle fill = b.AddSymbol({Area(3, 0, 10, 0, 5)});
    b.AddSign(1, 50, "COMPOSITE", outline, {outline, 1, fill, 1});
    // The outline is drawn first as a solid frame set 7 pixels in, and the fill of horizontal
    // lines every 10 rows from row 5 goes over it. Where they cross, at (7, 15), the fill's blue
    // wins.
    const QImage image = Sample(b, 1, 60, 40, kWhite);
    EXPECT_EQ(LitInRow(image, 7, kRed), Range(7, 54));
    EXPECT_EQ(LitInRow(image, 5, kBlue), Range(0, 60));
    EXPECT_EQ(image.pixelColor(7, 15), kBlue);  // the fill over the outline
    // Without outline layers only the fill is drawn.
    b.AddSign(2, 51, "COMPOSITE", outline, {0, 0, fill, 1});
    EXPECT_EQ(CountColour(Sample(b, 2, 60, 40, kWhite), kRed), 0);
}

TEST(GlySample, CopiesThePictureToTheClipboard)
{
    FakeBuild b;
    b.AddSign(1, 7, "FILL", b.AddSymbol({Area(6, 0, 0, 0, 0, kGreen)}));
    QImage image = Canvas(50, 30, kGrey);
    {
        QPainter p(&image);
        p.translate(5, 3);
        // DrawSample is expected to put the sample on the clipboard as a cx × cy image. That image
        // must match the region painted at the painter's (5, 3) translation.
        b.DrawSample(p, 1, 40, 20);
    }
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(40, 20));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), image.copy(5, 3, 40, 20));
}

TEST(GlyFonts, FaceNamesKeepThirtyOneCharacters)
{
    QImage image = Canvas(4, 4);
    QPainter p(&image);
    GlyDC dc(p);
    platform::LogFont spec;
    spec.lfHeight = 12;
    spec.SetFaceName(QString(40, QChar('W')));
    // A 40-character face name is cut to its first 31 characters.
    EXPECT_EQ(dc.MakeFont(spec).family(), QString(31, QChar('W')));
    // A huge cell is held at a size a sample can draw.
    spec.lfHeight = 50000000;
    // A cell height of 50,000,000 must give a pixel size no greater than 4096.
    EXPECT_LE(dc.MakeFont(spec).pixelSize(), 4096);
}
