// The desktop toolbar's arithmetic, with numbers and no window.
#include "tessel/controls/AppBarMath.h"

#include "platform/appbarshell.h"

#include <gtest/gtest.h>

using namespace tessel;

namespace {

const AppBarMetrics kM{};  // scroll bars 17, borders 1, caption 23, double click 4
const Rect kScreen{0, 0, 1600, 1000};
constexpr unsigned LR = ABF_ALLOWLEFTRIGHT, TB = ABF_ALLOWTOPBOTTOM, FL = ABF_ALLOWFLOAT;

struct EdgeCase {
    unsigned flags;
    Point pt;
    unsigned expected;
};

TEST(AppBarMath, EdgeFromPointNearEachEdgeAndInTheMiddle)
{
    const EdgeCase cases[] = {
        // Every edge allowed, with floating: within one scroll-bar size of
        // the border an edge, further inside floating.
        {LR | TB | FL, {5, 500}, APPBAR_LEFT},
        {LR | TB | FL, {16, 500}, APPBAR_LEFT},
        {LR | TB | FL, {17, 500}, APPBAR_FLOAT},
        {LR | TB | FL, {800, 3}, APPBAR_TOP},
        {LR | TB | FL, {1590, 500}, APPBAR_RIGHT},
        {LR | TB | FL, {1583, 500}, APPBAR_RIGHT},  // right of 1600 - 17
        {LR | TB | FL, {1582, 500}, APPBAR_FLOAT},
        {LR | TB | FL, {800, 995}, APPBAR_BOTTOM},
        {LR | TB | FL, {800, 500}, APPBAR_FLOAT},
        // Without floating the middle proposes the dominant edge.
        {LR | TB, {700, 500}, APPBAR_LEFT},
        {LR | TB, {800, 480}, APPBAR_TOP},
        {LR | TB, {900, 500}, APPBAR_RIGHT},
        {LR | TB, {800, 520}, APPBAR_BOTTOM},
        // Only top and bottom: toward the left floats, floating allowed or not.
        {TB, {5, 500}, APPBAR_FLOAT},
        {TB | FL, {5, 500}, APPBAR_FLOAT},
        {TB, {800, 5}, APPBAR_TOP},
        // Only left and right: toward the bottom floats.
        {LR, {800, 995}, APPBAR_FLOAT},
        {LR, {1595, 995}, APPBAR_RIGHT},
        // Floating only: everywhere.
        {FL, {0, 0}, APPBAR_FLOAT},
        {FL, {800, 999}, APPBAR_FLOAT},
        // Exactly on the diagonal (|dy| * W == |dx| * H): left or right.
        {LR | TB, {0, 0}, APPBAR_LEFT},
        {LR | TB, {1600, 1000}, APPBAR_RIGHT},
        {LR | TB, {0, 1000}, APPBAR_LEFT},
        // Diagonal with only top/bottom allowed: floating.
        {TB, {0, 0}, APPBAR_FLOAT},
    };
    for (const EdgeCase& c : cases)
        EXPECT_EQ(AppBarEdgeFromPoint(c.flags, c.pt, kScreen, kM), c.expected)
            << "flags " << c.flags << " at " << c.pt.x << "," << c.pt.y;
}

TEST(AppBarMath, EdgeFromPointOnAVirtualScreenLeftOfTheOrigin)
{
    // Two monitors, the second left of the primary one.
    const Rect v{-1280, 0, 1600, 1000};
    EXPECT_EQ(AppBarEdgeFromPoint(LR | TB | FL, {-1275, 500}, v, kM), APPBAR_LEFT);
    EXPECT_EQ(AppBarEdgeFromPoint(LR | TB | FL, {-1000, 500}, v, kM), APPBAR_FLOAT);
    EXPECT_EQ(AppBarEdgeFromPoint(LR | TB, {-1000, 500}, v, kM), APPBAR_LEFT);
    EXPECT_EQ(AppBarEdgeFromPoint(LR | TB, {200, 998}, v, kM), APPBAR_BOTTOM);
}

TEST(AppBarMath, DockedRectOnEachEdge)
{
    const Rect m{0, 0, 1600, 1000};
    EXPECT_EQ(AppBarDockedRect(APPBAR_LEFT, m, 60), (Rect{0, 0, 60, 1000}));
    EXPECT_EQ(AppBarDockedRect(APPBAR_TOP, m, 40), (Rect{0, 0, 1600, 40}));
    EXPECT_EQ(AppBarDockedRect(APPBAR_RIGHT, m, 60), (Rect{1540, 0, 1600, 1000}));
    EXPECT_EQ(AppBarDockedRect(APPBAR_BOTTOM, m, 40), (Rect{0, 960, 1600, 1000}));
    // A second monitor right of the first.
    const Rect m2{1600, 100, 2880, 1124};
    EXPECT_EQ(AppBarDockedRect(APPBAR_LEFT, m2, 60), (Rect{1600, 100, 1660, 1124}));
    EXPECT_EQ(AppBarDockedRect(APPBAR_BOTTOM, m2, 40), (Rect{1600, 1084, 2880, 1124}));
}

TEST(AppBarMath, AutohideShownAndHiddenPlaces)
{
    const Rect M{0, 0, 1600, 1000};
    struct Case {
        unsigned edge;
        Rect docked, shown, hidden;
    } cases[] = {
        {APPBAR_LEFT, {0, 0, 60, 1000}, {0, 0, 60, 1000}, {-58, 0, 2, 1000}},
        {APPBAR_TOP, {0, 0, 1600, 40}, {0, 0, 1600, 40}, {0, -38, 1600, 2}},
        {APPBAR_RIGHT, {1540, 0, 1600, 1000}, {1540, 0, 1600, 1000}, {1598, 0, 1658, 1000}},
        {APPBAR_BOTTOM, {0, 960, 1600, 1000}, {0, 960, 1600, 1000}, {0, 998, 1600, 1038}},
    };
    for (const Case& c : cases) {
        Rect r = c.docked;
        ASSERT_TRUE(AppBarAutohideRect(c.edge, true, false, M, kM, r));
        EXPECT_EQ(r, c.hidden) << "edge " << c.edge;
        // Exactly two border widths stay on the monitor.
        const int visible = c.edge == APPBAR_LEFT ? r.right - M.left
                            : c.edge == APPBAR_TOP ? r.bottom - M.top
                            : c.edge == APPBAR_RIGHT ? M.right - r.left : M.bottom - r.top;
        EXPECT_EQ(visible, 2);
        ASSERT_TRUE(AppBarAutohideRect(c.edge, true, true, M, kM, r));
        EXPECT_EQ(r, c.shown) << "edge " << c.edge;
    }
    Rect r{0, 0, 60, 1000};
    EXPECT_FALSE(AppBarAutohideRect(APPBAR_LEFT, false, false, M, kM, r));
    EXPECT_FALSE(AppBarAutohideRect(APPBAR_FLOAT, true, false, M, kM, r));
    EXPECT_FALSE(AppBarAutohideRect(APPBAR_UNKNOWN, true, false, M, kM, r));
    EXPECT_EQ(r, (Rect{0, 0, 60, 1000}));
}

TEST(AppBarMath, SizingSnapsToTheIncrements)
{
    const Size inc{10, 10};
    // Client width 104 snaps to 100, 105 to 110; the dragged side moves.
    EXPECT_EQ(AppBarSizingRect(WMSZ_RIGHT, Rect{0, 0, 104, 50}, {0, 0}, inc), (Rect{0, 0, 100, 50}));
    EXPECT_EQ(AppBarSizingRect(WMSZ_RIGHT, Rect{0, 0, 105, 50}, {0, 0}, inc), (Rect{0, 0, 110, 50}));
    EXPECT_EQ(AppBarSizingRect(WMSZ_LEFT, Rect{100, 0, 204, 50}, {0, 0}, inc), (Rect{104, 0, 204, 50}));
    EXPECT_EQ(AppBarSizingRect(WMSZ_TOPLEFT, Rect{100, 100, 205, 156}, {0, 0}, inc),
              (Rect{95, 96, 205, 156}));
    EXPECT_EQ(AppBarSizingRect(WMSZ_BOTTOMRIGHT, Rect{0, 0, 104, 56}, {0, 0}, inc), (Rect{0, 0, 100, 60}));
    // The frame is kept out of the rounding.
    EXPECT_EQ(AppBarSizingRect(WMSZ_RIGHT, Rect{0, 0, 112, 50}, {8, 0}, inc), (Rect{0, 0, 108, 50}));
    // An increment of 0 leaves the dimension alone.
    EXPECT_EQ(AppBarSizingRect(WMSZ_BOTTOM, Rect{0, 0, 104, 57}, {0, 0}, Size{10, 0}), (Rect{0, 0, 104, 57}));
}

TEST(AppBarMath, SlideStepsTruncateTowardZero)
{
    const Rect from{0, 0, 100, 40}, to{-99, 10, 1, 50};
    EXPECT_EQ(AppBarSlideStep(from, to, 0.0), from);
    EXPECT_EQ(AppBarSlideStep(from, to, 0.5), (Rect{-49, 5, 50, 45}));
    EXPECT_EQ(AppBarSlideStep(from, to, 1.0), to);
}

TEST(AppBarMath, FloatOutlineFollowsTheCursor)
{
    const Rect f{300, 300, 501, 380};  // 201 wide
    EXPECT_EQ(AppBarFloatDragRect(f, {1000, 500}, kM), (Rect{900, 488, 1101, 568}));
}

TEST(AppBarMath, MimicFollowsOnlyWhatTheFlagsSay)
{
    using platform::ABS_ALWAYSONTOP;
    using platform::ABS_AUTOHIDE;
    const unsigned both = ABS_AUTOHIDE | ABS_ALWAYSONTOP;
    // Follows auto-hide: taken over, re-applied.
    AppBarMimic m = AppBarMimicState(ABF_MIMICTASKBARAUTOHIDE, both, ABS_AUTOHIDE, false, false);
    EXPECT_TRUE(m.autohide);
    EXPECT_FALSE(m.alwaysOnTop);
    EXPECT_TRUE(m.reapply);
    // Same auto-hide as before: nothing to re-apply.
    m = AppBarMimicState(ABF_MIMICTASKBARAUTOHIDE, both, ABS_AUTOHIDE, true, false);
    EXPECT_FALSE(m.reapply);
    // Not in the mask: not taken.
    m = AppBarMimicState(ABF_MIMICTASKBARAUTOHIDE, ABS_ALWAYSONTOP, ABS_AUTOHIDE, false, false);
    EXPECT_FALSE(m.autohide);
    EXPECT_FALSE(m.reapply);
    // Follows always-on-top: taken and re-applied even when unchanged.
    m = AppBarMimicState(ABF_MIMICTASKBARALWAYSONTOP, both, ABS_ALWAYSONTOP, false, true);
    EXPECT_TRUE(m.alwaysOnTop);
    EXPECT_TRUE(m.reapply);
    m = AppBarMimicState(ABF_MIMICTASKBARALWAYSONTOP, both, 0, false, true);
    EXPECT_FALSE(m.alwaysOnTop);
    // Follows nothing.
    m = AppBarMimicState(0, both, both, false, false);
    EXPECT_FALSE(m.autohide);
    EXPECT_FALSE(m.alwaysOnTop);
    EXPECT_FALSE(m.reapply);
    EXPECT_EQ(AppBarStateChangeMask(0, both), both);
    EXPECT_EQ(AppBarStateChangeMask(ABS_AUTOHIDE, ABS_AUTOHIDE | 8), 0u);
}

TEST(AppBarMath, HitTestOfADockedBar)
{
    const Rect client{4, 4, 56, 996};  // a bar docked left, 60 wide
    // The client area drags while the button is down.
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTCLIENT, true, {30, 30}, client, {10, 10}), HTCAPTION);
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTCLIENT, false, {30, 30}, client, {10, 10}), HTCLIENT);
    // Only the inner edge sizes.
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTRIGHT, false, {58, 300}, client, {10, 10}), HTRIGHT);
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTLEFT, false, {1, 300}, client, {10, 10}), HTBORDER);
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTBOTTOMRIGHT, false, {58, 998}, client, {10, 10}), HTRIGHT);
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTBOTTOM, false, {30, 998}, client, {10, 10}), HTBORDER);
    // A zero increment across the bar: not sizable.
    EXPECT_EQ(AppBarHitTest(APPBAR_LEFT, HTRIGHT, false, {58, 300}, client, {0, 10}), HTBORDER);
    EXPECT_EQ(AppBarHitTest(APPBAR_TOP, HTBOTTOM, false, {300, 58}, Rect{4, 4, 1596, 56}, {10, 0}), HTBORDER);
    EXPECT_EQ(AppBarHitTest(APPBAR_TOP, HTBOTTOM, false, {300, 58}, Rect{4, 4, 1596, 56}, {0, 10}), HTBOTTOM);
    EXPECT_EQ(AppBarHitTest(APPBAR_RIGHT, HTLEFT, false, {1541, 300}, Rect{1544, 4, 1596, 996}, {5, 0}), HTLEFT);
    EXPECT_EQ(AppBarHitTest(APPBAR_BOTTOM, HTTOP, false, {300, 961}, Rect{4, 964, 1596, 996}, {0, 5}), HTTOP);
    // A floating bar keeps every border.
    EXPECT_EQ(AppBarHitTest(APPBAR_FLOAT, HTLEFT, false, {1, 300}, client, {0, 0}), HTLEFT);
}

} // namespace
