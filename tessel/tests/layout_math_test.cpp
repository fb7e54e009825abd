// Arithmetic of the resizable-dialog layout, with plain rectangles.
#include "tessel/layout/ResizeMath.h"

#include <gtest/gtest.h>

using tessel::Coefficients;
using tessel::Rect;
using tessel::Size;

namespace {

// Checks the layout arithmetic against hand-computed rectangles, with no widgets involved. It
// covers coefficients built from flags and explicit pairs, the rectangles they produce,
// minimum-size clamping after a move or a border drag, remembered placements, profile entry names,
// caption translation, dialog-unit conversion and the centre-inside test. Every proportional
// coefficient divides by this design window's width or height.
const Rect kWindow{100, 100, 500, 400};  // 400 x 300

// Coefficients are fixed once from the design rectangle and kWindow, then applied to a window
// changed by dx, dy. The move and size pairs default to value-initialised, so the flags alone
// choose each coefficient.
Rect Lay(const Rect& control, int flags, int dx, int dy, CR_Coff move = {}, CR_Coff size = {})
{
    const Coefficients c = tessel::ComputeCoefficients(flags, move, size, control, kWindow);
    return tessel::LayoutRect(control, flags, c, dx, dy);
}

// One table row: the design rectangle, flags, window change, expected rectangle, and the text
// printed when the row fails.
struct LayoutCase {
    const char* what;
    Rect design;
    int flags;
    int dx, dy;
    Rect expected;
};

class LayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, FromDesignRectangle)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(Lay(c.design, c.flags, c.dx, c.dy), c.expected) << c.what;
}

// Proportional stretch: width 100 of 400 gives 0.25, so dx 100 adds 25. Centred halves truncate to
// 12, giving 150 − 12 = 138 and 250 + 12 = 262; dx 3 and −3 likewise give ±1 per side. A
// proportional move uses the design centre over the window width, not its offset from the window
// origin: 200 / 400 = 0.5, so dx 100 shifts by 50.
INSTANTIATE_TEST_SUITE_P(
    LayoutFlags, LayoutCases,
    ::testing::Values(
        LayoutCase{"0x30 follows the lower right corner", {300, 270, 380, 290}, 0x30, 100, 0,
                   {400, 270, 480, 290}},
        LayoutCase{"0x20021 keeps its left edge and grows", {10, 200, 210, 220}, 0x20021, 100, 0,
                   {10, 200, 310, 220}},
        LayoutCase{"CR_SIZE_X alone grows by half on each side", {100, 10, 200, 30}, CR_SIZE_X, 100,
                   0, {50, 10, 250, 30}},
        LayoutCase{"a quarter of the window, proportional", {150, 10, 250, 30},
                   CR_SIZE_X | CR_SIZE_X_PROP, 100, 0, {138, 10, 262, 30}},
        LayoutCase{"odd change, centred stretch: each half truncated", {100, 10, 200, 30},
                   CR_SIZE_X, 3, 0, {99, 10, 201, 30}},
        LayoutCase{"CR_GROW_LEFT moves the left edge only", {100, 10, 200, 30},
                   CR_SIZE_X | CR_GROW_LEFT, 40, 0, {60, 10, 200, 30}},
        LayoutCase{"0xA0003 stretches down and right", {10, 10, 110, 60}, 0xA0003, 30, 20,
                   {10, 10, 140, 80}},
        LayoutCase{"CR_GROW_UP moves the top edge only", {10, 100, 50, 150},
                   CR_SIZE_Y | CR_GROW_UP, 0, 25, {10, 75, 50, 150}},
        LayoutCase{"0x20 keeps the distance to the bottom", {10, 270, 90, 290}, 0x20, 60, -30,
                   {10, 240, 90, 260}},
        LayoutCase{"no flags: stays put", {10, 10, 50, 30}, 0, 100, 100, {10, 10, 50, 30}},
        LayoutCase{"shrinking, centred stretch", {100, 10, 200, 30}, CR_SIZE_X, -3, 0,
                   {101, 10, 199, 30}},
        LayoutCase{"proportional move by the design centre", {190, 10, 210, 30},
                   CR_MOVE_X | CR_MOVE_X_PROP, 100, 0, {240, 10, 260, 30}}));

// Each of the four coefficients is chosen on its own. An explicit value wins unless it is
// rejected, and a rejected value falls back to the flag.
TEST(LayoutCoefficients, EachComponentIsDecidedByItself)
{
    const Rect control{150, 50, 250, 125};  // 100 x 75: a quarter of 400 x 300
    // A size pair (0, 1) with CR_SIZE_X: x from the flag, y as given.
    Coefficients c = tessel::ComputeCoefficients(CR_SIZE_X, {}, {0, 1}, control, kWindow);
    EXPECT_DOUBLE_EQ(c.sizeX, 1.0);
    EXPECT_DOUBLE_EQ(c.sizeY, 1.0);
    EXPECT_DOUBLE_EQ(c.moveX, 0.0);
    EXPECT_DOUBLE_EQ(c.moveY, 0.0);

    // Negative sizes are used as given; negative moves fall back to the flags.
    c = tessel::ComputeCoefficients(CR_MOVE_X | CR_SIZE_Y, {-0.5, 0.25}, {-2, 0}, control, kWindow);
    // A negative move is rejected, so CR_MOVE_X gives 1.0; 0.25 is kept even though CR_MOVE_Y is
    // not set.
    EXPECT_DOUBLE_EQ(c.moveX, 1.0);
    EXPECT_DOUBLE_EQ(c.moveY, 0.25);
    // Sizes follow another rule: −2 is kept, while 0 yields to CR_SIZE_Y and gives 1.0.
    EXPECT_DOUBLE_EQ(c.sizeX, -2.0);
    EXPECT_DOUBLE_EQ(c.sizeY, 1.0);

    // Proportional defaults need both bits.
    c = tessel::ComputeCoefficients(CR_SIZE_X | CR_SIZE_X_PROP | CR_SIZE_Y | CR_SIZE_Y_PROP |
                                        CR_MOVE_Y | CR_MOVE_Y_PROP | CR_MOVE_X_PROP,
                                    {}, {}, control, kWindow);
    // 100 / 400 and 75 / 300 both give 0.25.
    EXPECT_DOUBLE_EQ(c.sizeX, 0.25);
    EXPECT_DOUBLE_EQ(c.sizeY, 0.25);
    EXPECT_DOUBLE_EQ(c.moveY, 87.0 / 300.0);  // centre (50 + 125) / 2 = 87
    EXPECT_DOUBLE_EQ(c.moveX, 0.0);           // CR_MOVE_X_PROP without CR_MOVE_X
}

TEST(LayoutCoefficients, EmptyDesignWindowGivesNoProportion)
{
    const Coefficients c = tessel::ComputeCoefficients(CR_SIZE_X | CR_SIZE_X_PROP, {}, {},
                                                       Rect{0, 0, 10, 10}, Rect{5, 5, 5, 5});
    // A zero-width design window gives 0 rather than dividing by zero.
    EXPECT_DOUBLE_EQ(c.sizeX, 0.0);
}

// FixToMinimum compares the new rectangle with the last one to find the edge that stayed, then
// restores the minimum from that edge. moved reports whether the top-left corner shifted.
TEST(LayoutMinimum, LayoutPassKeepsTheEdgeThatStayed)
{
    const Rect last{100, 100, 500, 400};
    const Size minimum{400, 300};
    // The left edge was dragged right: the right edge stays.
    tessel::MinimumFix fix = tessel::FixToMinimum(Rect{150, 100, 500, 400}, last, minimum);
    EXPECT_TRUE(fix.corrected);
    EXPECT_TRUE(fix.moved);
    EXPECT_EQ(fix.rect, (Rect{100, 100, 500, 400}));
    // The right edge was dragged left: the left edge stays.
    fix = tessel::FixToMinimum(Rect{100, 100, 450, 400}, last, minimum);
    EXPECT_TRUE(fix.corrected);
    EXPECT_FALSE(fix.moved);
    EXPECT_EQ(fix.rect, (Rect{100, 100, 500, 400}));
    // The top edge was dragged down.
    fix = tessel::FixToMinimum(Rect{100, 160, 500, 400}, last, minimum);
    // Height 240 < 300, so top returns to 400 − 300 = 100.
    EXPECT_TRUE(fix.moved);
    EXPECT_EQ(fix.rect, (Rect{100, 100, 500, 400}));
    // Large enough: untouched.
    fix = tessel::FixToMinimum(Rect{0, 0, 600, 500}, last, minimum);
    EXPECT_FALSE(fix.corrected);
    EXPECT_EQ(fix.rect, (Rect{0, 0, 600, 500}));
}

TEST(LayoutMinimum, BorderDragStopsAtTheMinimum)
{
    const Size minimum{400, 300};
    struct Case {
        unsigned edge;
        Rect dragged;
        Rect expected;
    };
    // The edge code tells which border was dragged, and only that border is pushed back. For
    // WMSZ_LEFT, left becomes 500 − 400 = 100; corner codes adjust both of their edges.
    const Case cases[] = {
        {tessel::WMSZ_LEFT, {200, 100, 500, 400}, {100, 100, 500, 400}},
        {tessel::WMSZ_RIGHT, {100, 100, 300, 400}, {100, 100, 500, 400}},
        {tessel::WMSZ_TOP, {100, 250, 500, 400}, {100, 100, 500, 400}},
        {tessel::WMSZ_BOTTOM, {100, 100, 500, 200}, {100, 100, 500, 400}},
        {tessel::WMSZ_BOTTOMRIGHT, {100, 100, 200, 200}, {100, 100, 500, 400}},
        {tessel::WMSZ_TOPLEFT, {300, 300, 500, 400}, {100, 100, 500, 400}},
        {tessel::WMSZ_BOTTOMLEFT, {300, 100, 500, 200}, {100, 100, 500, 400}},
        {tessel::WMSZ_TOPRIGHT, {100, 300, 200, 400}, {100, 100, 500, 400}},
    };
    for (const Case& c : cases) {
        Rect r = c.dragged;
        EXPECT_TRUE(tessel::FixSizingRect(c.edge, r, minimum)) << c.edge;
        EXPECT_EQ(r, c.expected) << c.edge;
    }
    Rect big{0, 0, 800, 600};
    // When the rectangle is large enough, FixSizingRect returns false and leaves it untouched.
    EXPECT_FALSE(tessel::FixSizingRect(tessel::WMSZ_LEFT, big, minimum));
    EXPECT_EQ(big, (Rect{0, 0, 800, 600}));
}

// Only four numbers (a rect) or six (a rect and a minimum) are accepted. A wrong count, a
// non-positive width or height, the minimised position, or an out-of-range number falls back to
// design.
TEST(LayoutPlacement, RememberedValues)
{
    const Rect design{50, 60, 450, 360};
    const Size designMin{400, 300};
    struct Case {
        const char* text;
        Rect rect;
        Size minimum;
    };
    // The rect and the minimum are judged separately. A rejected rect still lets a good minimum
    // through, and a bad minimum keeps designMin beside a good rect.
    const Case cases[] = {
        {"10 20 30", design, designMin},                           // three numbers
        {"10 20 5 40", design, designMin},                         // left not less than right
        {"10 20 400 300", {10, 20, 400, 300}, designMin},          // four: keeps the minimum
        {"10 20 400 300 200 100", {10, 20, 400, 300}, {200, 100}}, // six
        {"10 20 400 300 200", design, designMin},                  // five
        {"-32000 -32000 -31800 -31800 200 100", design, {200, 100}},  // minimised
        {"10 50 400 50 200 100", design, {200, 100}},              // empty height
        {"", design, designMin},
        {"abc", design, designMin},
        {"  7\t8  900   700 1 2 trailing", {7, 8, 900, 700}, {1, 2}},
        {"10 20 400 300 -5 100", {10, 20, 400, 300}, designMin},   // negative minimum
        {"10 20 400 300 99999 100", {10, 20, 400, 300}, designMin}, // absurd minimum
        {"10 20 99999999999 300", design, designMin},              // beyond any window
        {"-31999 -31999 10 10", {-31999, -31999, 10, 10}, designMin},
    };
    for (const Case& c : cases) {
        const tessel::Placement p = tessel::ParsePlacement(QString::fromUtf8(c.text), design, designMin);
        EXPECT_EQ(p.rect, c.rect) << c.text;
        EXPECT_EQ(p.minimum, c.minimum) << c.text;
    }
    // The formatted text is the six numbers separated by spaces, which ParsePlacement reads back.
    EXPECT_EQ(tessel::FormatPlacement(Rect{-4, 5, 600, 700}, Size{320, 240}),
              QStringLiteral("-4 5 600 700 320 240"));
    const tessel::Placement back =
        tessel::ParsePlacement(tessel::FormatPlacement(Rect{-4, 5, 600, 700}, Size{320, 240}),
                               design, designMin);
    EXPECT_EQ(back.rect, (Rect{-4, 5, 600, 700}));
}

TEST(LayoutPlacement, EntryName)
{
    // The key is written as 0x plus eight upper-case hex digits (102 becomes 0x00000066), followed
    // by " - " and the caption.
    EXPECT_EQ(tessel::ProfileEntryName(102, QStringLiteral("ЗЕНТ10 - Конвертация из ЗЕНТ 6 в Shape")),
              QStringLiteral("0x00000066 - ЗЕНТ10 - Конвертация из ЗЕНТ 6 в Shape"));
    EXPECT_EQ(tessel::ProfileEntryName(0xF0F0, QString()),
              QStringLiteral("0x0000F0F0 - Диалог с изменяемым размером окна"));
    EXPECT_EQ(tessel::ProfileEntryName(0x4F0F0ABCu, QStringLiteral("x")),
              QStringLiteral("0x4F0F0ABC - x"));
    // −32000 is taken as the minimised position; −31999 is still accepted.
    EXPECT_FALSE(tessel::IsPlausiblePosition(Rect{-32000, -32000, -31840, -31970}));
    EXPECT_TRUE(tessel::IsPlausiblePosition(Rect{-31999, -10, 0, 0}));
}

// A caption is replaced when, with & removed and case ignored, it equals one of the tab-separated
// keywords. Otherwise, or when translation is off, it comes back unchanged.
TEST(LayoutCaptions, KeywordTable)
{
    struct Case {
        const char* caption;
        const char* keywords;
        const char* replacement;
        bool translate;
        const char* expected;
    };
    const Case cases[] = {
        {"OK", "ok\tок", "&Ввод", true, "&Ввод"},
        {"&OK", "ok\tок", "&Ввод", true, "&Ввод"},
        {"ОК", "ok\tок", "&Ввод", true, "&Ввод"},  // Cyrillic
        {"Cancel", "cancel", "&Отмена", true, "&Отмена"},
        {"&Help", "help", "&Справка", true, "&Справка"},
        {"Закрыть", "cancel", "&Отмена", true, "Закрыть"},  // not a keyword
        {"OK", "ok\tок", "&Ввод", false, "OK"},             // without translation: as it is
        {"", "ok\tок", "&Ввод", true, ""},                  // no caption stays without
    };
    for (const Case& c : cases)
        EXPECT_EQ(tessel::TranslateCaption(QString::fromUtf8(c.caption), QString::fromUtf8(c.keywords),
                                           QString::fromUtf8(c.replacement), c.translate),
                  QString::fromUtf8(c.expected))
            << c.caption;
}

TEST(LayoutDialogUnits, MulDivAndRectangles)
{
    EXPECT_EQ(tessel::MulDiv(7, 6, 4), 11);    // 10.5 rounds away from zero
    EXPECT_EQ(tessel::MulDiv(-7, 6, 4), -11);
    EXPECT_EQ(tessel::MulDiv(5, 13, 8), 8);    // 8.125
    // A zero divisor gives −1.
    EXPECT_EQ(tessel::MulDiv(1, 1, 0), -1);
    const tessel::DialogBaseUnits units{6, 13};
    // 504 x 294 dialog units with base units 6 x 13.
    EXPECT_EQ(units.ToPixels(0, 0, 504, 294), (Rect{0, 0, 756, 478}));
    // The corners are converted, not the size. Bottom is (273 + 14) × 13 / 8 = 466.375, giving
    // 466, whereas scaling the height alone would give 444 + 23 = 467.
    EXPECT_EQ(units.ToPixels(7, 273, 78, 14), (Rect{11, 444, 128, 466}));
}

TEST(LayoutGeometry, CentreInside)
{
    const Rect box{10, 10, 110, 60};
    EXPECT_TRUE(tessel::CentreInside(Rect{20, 20, 40, 30}, box));
    // The centre is the truncated midpoint, and the box's right and bottom edges are exclusive.
    EXPECT_TRUE(tessel::CentreInside(Rect{100, 50, 118, 68}, box));  // centre (109, 59)
    EXPECT_FALSE(tessel::CentreInside(Rect{100, 50, 120, 70}, box));  // centre (110, 60): outside
    EXPECT_FALSE(tessel::CentreInside(Rect{0, 0, 10, 10}, box));
}

} // namespace
