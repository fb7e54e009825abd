// The desktop toolbar against the in-process model shell, on monitors laid
// out by the test.
#include "tessel/controls/AppBar.h"

#include "platform/appbarshell.h"
#include "platform/monitors.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using tessel::Rect;
using tessel::Size;

namespace {

// The bar's dialog holds a single button. Most of the bar is therefore free space, which the
// mouse-drag test at the end grabs.
const tessel::ControlTemplate kBarControls[] = {
    {1001, tessel::CtlKind::PushButton, "Слои", 4, 4, 40, 14},
};
// The caption given here is also the caption the auto-hide refusal box is expected to carry.
const tessel::DialogTemplate kBarTemplate{7101, "Панель инструментов", 120, 22, "MS Shell Dlg", 8,
                                          tessel::DLG_RESIZABLE, kBarControls};

// Makes the protected move, size, timer and mouse handlers public, so tests can call them directly
// with chosen rectangles and cursor points. Also records every state-change notification the bar
// receives.
class ProbeBar : public CAppBar {
public:
    // The flags and the size increments are set after the base constructor runs. The default
    // increment of {0, 0} leaves sizing unsnapped and makes a docked bar unsizable across its
    // thickness.
    explicit ProbeBar(unsigned f, Size inc = {0, 0}) : CAppBar(kBarTemplate)
    {
        flags = f;
        sizeInc = inc;
    }
    using CAppBar::GetRect;
    using CAppBar::OnEnterSizeMove;
    using CAppBar::OnExitSizeMove;
    using CAppBar::OnMoving;
    using CAppBar::OnNcMouseMove;
    using CAppBar::OnSizing;
    using CAppBar::OnTimer;
    using CAppBar::ShowHiddenAppBar;

    // Works as a read-modify-write of the whole state record, so every other field keeps its
    // value. The four entries are indexed by edge: left and right hold widths, top and bottom hold
    // heights. The drag test at the end indexes them with APPBAR_TOP directly.
    void Dims(int left, int top, int right, int bottom)
    {
        APPBARSTATE s;
        GetState(&s);
        s.dockedDims[0] = left;
        s.dockedDims[1] = top;
        s.dockedDims[2] = right;
        s.dockedDims[3] = bottom;
        SetState(s);
    }
    // While reentryGuard is non-zero, guarded handlers such as OnTimer do nothing. Each +1 needs a
    // matching -1, or the bar stays inert.
    void Guard(int delta) { reentryGuard += delta; }

    // Holds (proposed, state) pairs in the order the notifications arrived.
    std::vector<std::pair<bool, unsigned>> changes;

protected:
    // Records the notification first, then forwards it, so the base class still reacts as it
    // normally would.
    void OnAppBarStateChange(bool proposed, unsigned state) override
    {
        changes.emplace_back(proposed, state);
        CAppBar::OnAppBarStateChange(proposed, state);
    }
};

// Two monitors side by side, each with a work area equal to its full area. The right one is 1024
// tall, so bars docked on it span 1024 rather than 1000.
const platform::MonitorInfo kLeftMonitor{{0, 0, 1600, 1000}, {0, 0, 1600, 1000}};
const platform::MonitorInfo kRightMonitor{{1600, 0, 2880, 1024}, {1600, 0, 2880, 1024}};

// SetUp redirects the profile file, installs the model shell and the two monitors, and turns the
// slide animation off so that SetState moves a bar at once. TearDown undoes these steps in
// reverse, putting back the shell that was installed before.
class AppBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetProfilePathForTesting(QString::fromStdString(dir.folder() + "profile.ini"));
        previous = platform::SetAppBarShell(&shell);
        platform::SetMonitorsForTesting({kLeftMonitor, kRightMonitor});
        CAppBar::SetSlideAnimation(false);
    }
    void TearDown() override
    {
        CAppBar::SetSlideAnimation(true);
        platform::SetMonitorsForTesting({});
        platform::SetAppBarShell(previous);
        platform::SetProfilePathForTesting(QString());
    }
    // Runs queued events once. Tests call it after changing the model shell and before checking
    // the bar's reaction.
    static void Pump() { QCoreApplication::processEvents(); }

    zent_test::TempDir dir;
    platform::ModelAppBarShell shell;
    platform::AppBarShell* previous = nullptr;
    // Captures message boxes instead of showing them, so the count, text, caption and icon can be
    // checked.
    platform::ScriptedMessageBoxes boxes;
};

// Every docking edge is allowed but floating is not.
constexpr unsigned kAllEdges = tessel::ABF_ALLOWLEFTRIGHT | tessel::ABF_ALLOWTOPBOTTOM;

TEST_F(AppBarTest, StateRecordCopiesAsManyBytesAsItsSizeSays)
{
    // With 4-byte fields the full record is 48 bytes: size, state and the two flags (16), four
    // docked dimensions (16) and the float rectangle (16). That is also why 20 bytes reach exactly
    // dockedDims[0].
    ProbeBar bar(kAllEdges);
    CAppBar::APPBARSTATE full;
    bar.GetState(&full);
    EXPECT_EQ(full.size, 48u);
    EXPECT_EQ(full.state, tessel::APPBAR_BOTTOM);

    CAppBar::APPBARSTATE in;
    in.state = tessel::APPBAR_LEFT;
    in.autohide = 1;
    in.alwaysOnTop = 1;
    in.dockedDims[0] = 70;
    in.dockedDims[3] = 33;
    in.floatRect = Rect{10, 20, 210, 80};
    in.size = 20;  // size, state, the two flags and dockedDims[0]
    bar.SetState(in);
    CAppBar::APPBARSTATE out;
    bar.GetState(&out);
    EXPECT_EQ(out.size, 48u);
    EXPECT_EQ(out.state, tessel::APPBAR_LEFT);
    EXPECT_TRUE(bar.IsBarAutohide());
    EXPECT_TRUE(bar.IsBarAlwaysOnTop());
    EXPECT_EQ(bar.GetDockedDim(0), 70);
    EXPECT_EQ(bar.GetDockedDim(3), 0);  // beyond the 20 bytes
    Rect f;
    bar.GetFloatRect(&f);
    EXPECT_EQ(f, Rect{});

    // A long record copies 48 bytes at most; the size read back stays 48.
    in.size = 64;
    // A size of 64 is capped at 48, so dockedDims[3] and floatRect now arrive as well.
    bar.SetState(in);
    bar.GetState(&out);
    EXPECT_EQ(out.dockedDims[3], 33);
    EXPECT_EQ(out.floatRect, (Rect{10, 20, 210, 80}));

    // Reading into a short record fills only its first bytes and keeps its size.
    CAppBar::APPBARSTATE shortOut;
    // The sentinel values -5 and {1, 2, 3, 4} lie beyond the 20 bytes and show that GetState
    // writes nothing past them.
    shortOut.size = 20;
    shortOut.dockedDims[1] = -5;
    shortOut.floatRect = Rect{1, 2, 3, 4};
    bar.GetState(&shortOut);
    EXPECT_EQ(shortOut.size, 20u);
    EXPECT_EQ(shortOut.dockedDims[0], 70);
    EXPECT_EQ(shortOut.dockedDims[1], -5);
    EXPECT_EQ(shortOut.floatRect, (Rect{1, 2, 3, 4}));
}

TEST_F(AppBarTest, DocksOnEachEdgeOfTheMonitorItIsOn)
{
    struct Case {
        QPoint at;  // where the bar is before docking
        unsigned edge;
        Rect expected;
    } cases[] = {
        {{100, 100}, tessel::APPBAR_LEFT, {0, 0, 60, 1000}},
        {{100, 100}, tessel::APPBAR_TOP, {0, 0, 1600, 40}},
        {{100, 100}, tessel::APPBAR_RIGHT, {1540, 0, 1600, 1000}},
        {{100, 100}, tessel::APPBAR_BOTTOM, {0, 960, 1600, 1000}},
        {{2000, 300}, tessel::APPBAR_LEFT, {1600, 0, 1660, 1024}},
        {{2000, 300}, tessel::APPBAR_TOP, {1600, 0, 2880, 40}},
        {{2000, 300}, tessel::APPBAR_RIGHT, {2820, 0, 2880, 1024}},
        {{2000, 300}, tessel::APPBAR_BOTTOM, {1600, 984, 2880, 1024}},
    };
    for (const Case& c : cases) {
        ProbeBar bar(kAllEdges);
        // Gives 60-wide bars on the left and right and 40-tall bars on the top and bottom.
        bar.Dims(60, 40, 60, 40);
        bar.Create();
        // The position set before docking decides which monitor's edges are used: x 100 gives the
        // left monitor, x 2000 the right one.
        bar.setGeometry(QRect(c.at, QSize(200, 40)));
        bar.SetState(c.edge);
        EXPECT_EQ(bar.WindowRect(), c.expected) << "edge " << c.edge << " from " << c.at.x();
        EXPECT_TRUE(bar.HasToolWindowStyle());  // no taskbar button while docked
        // The bar takes no space from the work area: maximised windows
        // keep the whole monitor.
        const int monitor = c.at.x() < 1600 ? 0 : 1;
        const platform::ScreenRect full = monitor == 0 ? kLeftMonitor.full : kRightMonitor.full;
        EXPECT_EQ(shell.WorkArea(monitor), full) << "edge " << c.edge;
        // After destruction the shell no longer knows the bar, and the work area is still the
        // whole monitor.
        bar.DestroyWindow();
        EXPECT_EQ(shell.FindBar(&bar), nullptr);
        EXPECT_EQ(shell.WorkArea(monitor), full);
    }
}

TEST_F(AppBarTest, BarsOnTheSameEdgeTakeNoSpaceFromTheWorkAreaOrFromEachOther)
{
    ProbeBar first(kAllEdges), second(kAllEdges);
    first.Dims(0, 40, 0, 0);
    second.Dims(0, 30, 0, 0);
    first.Create();
    second.Create();
    // Both bars start at y 0, because the second is not stacked below the first.
    first.SetState(tessel::APPBAR_TOP);
    second.SetState(tessel::APPBAR_TOP);
    // Neither registers a rectangle, so each docks on the edge itself.
    EXPECT_EQ(first.WindowRect(), (Rect{0, 0, 1600, 40}));
    EXPECT_EQ(second.WindowRect(), (Rect{0, 0, 1600, 30}));
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);
    // After the first bar is gone and its events are processed, the second bar stays where it is.
    first.DestroyWindow();
    Pump();
    EXPECT_EQ(second.WindowRect(), (Rect{0, 0, 1600, 30}));
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);
}

TEST_F(AppBarTest, DraggingSnapsTheOutlineAndFloatingLosesTheTaskbarButtonAtTheFirstEdge)
{
    ProbeBar bar(kAllEdges | tessel::ABF_ALLOWFLOAT);
    CAppBar::APPBARSTATE s;
    bar.GetState(&s);
    s.state = tessel::APPBAR_FLOAT;
    s.dockedDims[1] = 40;
    s.dockedDims[0] = 60;
    s.floatRect = Rect{500, 400, 700, 440};
    // The record is applied before Create, so SetState() with no argument then places the window
    // at the stored float rectangle.
    bar.SetState(s);
    bar.Create();
    bar.SetState();
    EXPECT_EQ(bar.WindowRect(), (Rect{500, 400, 700, 440}));
    // A floating bar has no tool-window style and so keeps its taskbar button.
    EXPECT_FALSE(bar.HasToolWindowStyle());

    // Starts the drag. The proposed state begins as the current state.
    bar.OnEnterSizeMove();
    EXPECT_EQ(bar.GetProposedState(), tessel::APPBAR_FLOAT);
    // Still inside: the outline moves freely.
    Rect r{520, 400, 720, 440};
    // The cursor at (620, 420) is more than one scroll-bar size from every edge, so the outline
    // stays where the caller put it.
    bar.OnMoving(&r, {620, 420});
    EXPECT_EQ(r, (Rect{520, 400, 720, 440}));
    EXPECT_FALSE(bar.HasToolWindowStyle());
    // Near the top: the outline takes the docked rectangle at once.
    r = Rect{520, 0, 720, 40};
    // Within 3 pixels of the top edge, the outline is replaced by the top docked rectangle of
    // height 40. Proposing the edge notifies the bar with proposed set to true.
    bar.OnMoving(&r, {800, 3});
    EXPECT_EQ(bar.GetProposedState(), tessel::APPBAR_TOP);
    EXPECT_EQ(r, (Rect{0, 0, 1600, 40}));
    EXPECT_TRUE(bar.HasToolWindowStyle());
    ASSERT_FALSE(bar.changes.empty());
    EXPECT_EQ(bar.changes.back(), std::make_pair(true, unsigned(tessel::APPBAR_TOP)));
    // Back to the middle: the floating rectangle under the cursor.
    bar.OnMoving(&r, {1000, 500});
    const int top = 500 - (CAppBar::Metrics().cyBorder + CAppBar::Metrics().cyCaption / 2);
    EXPECT_EQ(r, (Rect{900, top, 1100, top + 40}));
    // And to the left edge, where the bar is let go.
    r = Rect{0, 300, 200, 340};
    bar.OnMoving(&r, {4, 500});
    EXPECT_EQ(r, (Rect{0, 0, 60, 1000}));
    // Stands in for the window manager applying the final outline. OnExitSizeMove then commits the
    // proposed state and resets the proposal to UNKNOWN.
    bar.setGeometry(0, 0, 60, 1000);
    bar.OnExitSizeMove();
    EXPECT_EQ(bar.GetState(), tessel::APPBAR_LEFT);
    EXPECT_EQ(bar.GetProposedState(), tessel::APPBAR_UNKNOWN);
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 60, 1000}));
    // Dragging to another edge keeps the thickness of both.
    EXPECT_EQ(bar.GetDockedDim(0), 60);
    EXPECT_EQ(bar.GetDockedDim(1), 40);
}

TEST_F(AppBarTest, SizingADockedBarStoresTheNewThicknessSnappedToTheIncrement)
{
    ProbeBar bar(kAllEdges, Size{10, 10});
    bar.Dims(60, 40, 60, 40);
    bar.Create();
    bar.SetState(tessel::APPBAR_LEFT);
    bar.OnEnterSizeMove();
    Rect r{0, 0, 104, 1000};
    // With an increment of 10, a width of 104 rounds down to 100 and 105 rounds up to 110, moving
    // the dragged right side.
    bar.OnSizing(tessel::WMSZ_RIGHT, &r);
    EXPECT_EQ(r, (Rect{0, 0, 100, 1000}));
    r = Rect{0, 0, 105, 1000};
    bar.OnSizing(tessel::WMSZ_RIGHT, &r);
    EXPECT_EQ(r, (Rect{0, 0, 110, 1000}));
    bar.setGeometry(0, 0, 110, 1000);
    // Committing the move stores the snapped 110 as the left edge's docked width.
    bar.OnExitSizeMove();
    EXPECT_EQ(bar.GetDockedDim(0), 110);
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 110, 1000}));
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);
}

TEST_F(AppBarTest, OnlyOneBarAutohidesOnAnEdge)
{
    ProbeBar first(kAllEdges), second(kAllEdges);
    // Auto-hide and a 40-pixel bottom height are set before Create, so both bars ask for auto-hide
    // when they dock.
    for (ProbeBar* b : {&first, &second}) {
        CAppBar::APPBARSTATE s;
        b->GetState(&s);
        s.autohide = 1;
        s.dockedDims[3] = 40;
        b->SetState(s);
        b->Create();
    }
    // The first bar registers as the bottom edge's auto-hide bar and starts its hide timer,
    // without any message box.
    first.SetState(tessel::APPBAR_BOTTOM);
    EXPECT_EQ(shell.AutohideBar(platform::ABE_BOTTOM), &first);
    EXPECT_EQ(first.GetAutohideEdge(), tessel::APPBAR_BOTTOM);
    EXPECT_TRUE(first.IsAutohideTimerActive());
    EXPECT_EQ(boxes.count(), 0u);
    // An auto-hiding bar reserves nothing.
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);

    // The edge is already taken, so the second bar gets one error box with the exact text, caption
    // and icon checked below. It then drops auto-hide and docks as an ordinary 40-pixel bar.
    second.SetState(tessel::APPBAR_BOTTOM);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QString::fromUtf8("С этой стороны экрана уже имеется скрываемая панель.\n"
                                                   "Только одна панель может автоматически скрываться."));
    EXPECT_EQ(boxes.last().caption, QString::fromUtf8("Панель инструментов"));
    EXPECT_EQ(boxes.last().icon(), platform::MB_ICONERROR);
    EXPECT_FALSE(second.IsBarAutohide());
    EXPECT_EQ(second.GetState(), tessel::APPBAR_BOTTOM);
    EXPECT_EQ(second.WindowRect(), (Rect{0, 960, 1600, 1000}));
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);
    EXPECT_EQ(shell.AutohideBar(platform::ABE_BOTTOM), &first);
}

TEST_F(AppBarTest, AnAutohideBarHidesToATwoBorderStripAndComesBackOnTheMouse)
{
    ProbeBar bar(kAllEdges);
    CAppBar::APPBARSTATE s;
    bar.GetState(&s);
    s.autohide = 1;
    s.dockedDims[0] = 60;
    bar.SetState(s);
    bar.Create();
    bar.SetState(tessel::APPBAR_LEFT);
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 60, 1000}));
    EXPECT_TRUE(bar.IsAutohideVisible());

    // The cursor near the bar keeps it out; further than twice the
    // double-click size sends it back.
    const int away = 60 + 2 * CAppBar::Metrics().cxDoubleClk;
    bar.OnTimer({away - 1, 500});
    EXPECT_TRUE(bar.IsAutohideVisible());
    bar.OnTimer({away, 500});
    EXPECT_FALSE(bar.IsAutohideVisible());
    // Hidden, the 60-wide bar shifts left by 58 and leaves a 2-pixel strip on the monitor.
    EXPECT_EQ(bar.WindowRect(), (Rect{-58, 0, 2, 1000}));

    // Mouse movement over the strip brings the bar fully back.
    bar.OnNcMouseMove();
    EXPECT_TRUE(bar.IsAutohideVisible());
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 60, 1000}));

    // While another guarded handler runs further up, nothing happens.
    bar.Guard(+1);
    bar.OnTimer({900, 500});
    EXPECT_TRUE(bar.IsAutohideVisible());
    bar.Guard(-1);
}

TEST_F(AppBarTest, FollowsTheTaskbarsSettingsWhenTold)
{
    ProbeBar follower(kAllEdges | tessel::ABF_MIMICTASKBARAUTOHIDE | tessel::ABF_MIMICTASKBARALWAYSONTOP);
    ProbeBar loner(kAllEdges);
    follower.Dims(0, 0, 0, 40);
    loner.Dims(40, 0, 0, 0);
    follower.Create();
    loner.Create();
    follower.SetState(tessel::APPBAR_BOTTOM);
    loner.SetState(tessel::APPBAR_LEFT);

    // Only the bar with the mimic flags takes over the taskbar's auto-hide and always-on-top
    // state. It registers for the bottom auto-hide slot and gains the stay-on-top window hint. The
    // loner stays unchanged.
    shell.SetTaskbarState(platform::ABS_AUTOHIDE | platform::ABS_ALWAYSONTOP);
    Pump();
    EXPECT_EQ(follower.GetTaskbarState(), platform::ABS_AUTOHIDE | platform::ABS_ALWAYSONTOP);
    EXPECT_TRUE(follower.IsBarAutohide());
    EXPECT_TRUE(follower.IsBarAlwaysOnTop());
    EXPECT_TRUE(follower.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(shell.AutohideBar(platform::ABE_BOTTOM), &follower);
    EXPECT_FALSE(loner.IsBarAutohide());
    EXPECT_FALSE(loner.IsBarAlwaysOnTop());

    // Clearing the taskbar state reverses both settings and frees the auto-hide slot.
    shell.SetTaskbarState(0);
    Pump();
    EXPECT_FALSE(follower.IsBarAutohide());
    EXPECT_FALSE(follower.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(shell.AutohideBar(platform::ABE_BOTTOM), nullptr);
}

TEST_F(AppBarTest, AnAlwaysOnTopBarStepsBackForAFullScreenApplication)
{
    ProbeBar bar(kAllEdges);
    CAppBar::APPBARSTATE s;
    bar.GetState(&s);
    s.alwaysOnTop = 1;
    s.dockedDims[1] = 40;
    bar.SetState(s);
    bar.Create();
    bar.SetState(tessel::APPBAR_TOP);
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // While a full-screen application is reported, the bar drops its stay-on-top hint. Afterwards
    // it regains the hint and keeps its docked rectangle.
    shell.SetFullScreenApp(true);
    Pump();
    EXPECT_TRUE(bar.IsFullScreenAppOpen());
    EXPECT_FALSE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    shell.SetFullScreenApp(false);
    Pump();
    EXPECT_FALSE(bar.IsFullScreenAppOpen());
    EXPECT_TRUE(bar.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 1600, 40}));
}

TEST_F(AppBarTest, AChangeOfEdgeSlidesAndAKeyStopsTheSlideWhereItIs)
{
    // Animation is on while the window is created but off for the first docking, so the bar jumps
    // to the top. It is then turned on again for the edge change that follows.
    CAppBar::SetSlideAnimation(true);
    ProbeBar bar(kAllEdges);
    bar.Dims(60, 40, 60, 40);
    bar.Create();
    CAppBar::SetSlideAnimation(false);
    bar.SetState(tessel::APPBAR_TOP);
    CAppBar::SetSlideAnimation(true);

    // A full slide ends exactly at the target, after about 800 ms.
    bar.SetState(tessel::APPBAR_BOTTOM);
    EXPECT_TRUE(bar.IsSliding());
    // After 200 ms of a slide lasting about 800 ms, the top lies strictly between 0 and 960.
    QTest::qWait(200);
    const Rect midway = bar.WindowRect();
    EXPECT_GT(midway.top, 0);
    EXPECT_LT(midway.top, 960);
    QElapsedTimer t;
    t.start();
    while (bar.IsSliding() && t.elapsed() < 5000) QTest::qWait(20);
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 960, 1600, 1000}));

    // A key press during the slide leaves the bar where the slide stopped.
    bar.SetState(tessel::APPBAR_TOP);
    QTest::qWait(200);
    // A key press mid-slide stops the animation. The unchanged rectangle 900 ms later shows that
    // no timer keeps moving the bar.
    QTest::keyClick(&bar, Qt::Key_Shift);
    QTest::qWait(50);
    EXPECT_FALSE(bar.IsSliding());
    const Rect stopped = bar.WindowRect();
    QTest::qWait(900);
    EXPECT_EQ(bar.WindowRect(), stopped);
    EXPECT_GT(stopped.top, 0);
    EXPECT_LT(stopped.top, 960);
}

TEST_F(AppBarTest, MonitorAndVirtualScreen)
{
    QWidget w;
    w.setGeometry(2000, 100, 300, 200);
    CMonitor m;
    // A monitor object not bound to any window overwrites the {1, 1, 1, 1} sentinel with an empty
    // rectangle.
    EXPECT_TRUE(m.IsNull());
    Rect r{1, 1, 1, 1};
    m.GetMonitorRect(&r);
    EXPECT_EQ(r, Rect{});
    m.FromWindow(&w);
    m.GetMonitorRect(&r);
    EXPECT_EQ(r, (Rect{1600, 0, 2880, 1024}));
    // The virtual screen is the union of both monitors: x 0 to 2880, y 0 to 1024.
    GetVirtualScreenRect(&r);
    EXPECT_EQ(r, (Rect{0, 0, 2880, 1024}));
    // A window off every monitor takes the nearest.
    w.setGeometry(-500, 300, 100, 100);
    m.FromWindow(&w);
    m.GetMonitorRect(&r);
    EXPECT_EQ(r, (Rect{0, 0, 1600, 1000}));
}

TEST_F(AppBarTest, WithoutEdgeReservationTheBarFloats)
{
    // With the shell refusing edge reservation, a request to dock on the top edge falls back to
    // floating at the current geometry. x 300, y 300, 200 by 40 becomes the rectangle {300, 300,
    // 500, 340}.
    shell.SetCanReserveEdges(false);
    ProbeBar bar(kAllEdges | tessel::ABF_ALLOWFLOAT);
    bar.Dims(60, 40, 60, 40);
    bar.Create();
    bar.setGeometry(300, 300, 200, 40);
    bar.SetState(tessel::APPBAR_TOP);
    EXPECT_EQ(bar.GetState(), tessel::APPBAR_FLOAT);
    EXPECT_EQ(bar.WindowRect(), (Rect{300, 300, 500, 340}));
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);
}

} // namespace

namespace {

// Drives a whole drag through real mouse events rather than through the move handlers.
TEST_F(AppBarTest, AMouseDragByTheFreeSpaceDocksTheBarAtTheEdgeItIsLetGoAt)
{
    ProbeBar bar(kAllEdges | tessel::ABF_ALLOWFLOAT);
    CAppBar::APPBARSTATE s;
    bar.GetState(&s);
    s.state = tessel::APPBAR_FLOAT;
    s.dockedDims[tessel::APPBAR_TOP] = 40;
    s.floatRect = Rect{600, 400, 900, 440};
    bar.SetState(s);
    bar.Create();
    bar.SetState();
    ASSERT_EQ(bar.WindowRect(), (Rect{600, 400, 900, 440}));
    // Free space of the bar: right of its one button, inside the border.
    const QPoint grab(280, 20);
    QTest::mousePress(&bar, Qt::LeftButton, {}, grab);
    // To the middle of the top edge of the left monitor, a few steps.
    const QPoint target(800, 3);
    const QPoint start = bar.mapToGlobal(grab);
    // Each step moves a quarter further in global coordinates, so the fourth step lands exactly on
    // the target.
    for (int i = 1; i <= 4; ++i) {
        const QPoint global = start + (target - start) * i / 4;
        // The event carries no triggering button but reports the left button as held, as the move
        // event of a drag in progress does.
        QMouseEvent move(QEvent::MouseMove, bar.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
    }
    // The top edge is proposed and the window already shows the docked outline before the button
    // is released.
    EXPECT_EQ(bar.GetProposedState(), tessel::APPBAR_TOP);
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 1600, 40}));  // the outline snapped
    QMouseEvent release(QEvent::MouseButtonRelease, bar.mapFromGlobal(target), target, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Releasing the button commits the proposed edge. The docked bar still takes no space from the
    // work area.
    QApplication::sendEvent(&bar, &release);
    EXPECT_EQ(bar.GetState(), tessel::APPBAR_TOP);
    EXPECT_EQ(bar.WindowRect(), (Rect{0, 0, 1600, 40}));
    EXPECT_EQ(shell.WorkArea(0), kLeftMonitor.full);
}

} // namespace
