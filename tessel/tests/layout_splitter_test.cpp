// Splitter bars between the panes of a resizable dialog.
#include "layout_probe.h"
#include "temp_dir.h"

#include "platform/profile.h"
#include "tessel/layout/Splitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using layout_test::AddChild;
using layout_test::ProbeDialog;
using layout_test::Settle;
using tessel::Rect;

namespace {

// The bars send their parent events of this type; the listener test below filters the dialog's
// events on it, and after SetMessage(0) no such event arrives.
constexpr unsigned kMoved = 1024 + 77;  // the dialog's own message number

// A vertical bar uses only the x of the shift and takes the bounds' top and bottom. A horizontal
// bar uses only the y. Clamping keeps the bar's width: past the right, the right edge sits on 310
// and the left on 310 - 6 = 304.
TEST(SplitterMath, MovesClampToTheBounds)
{
    // tessel::Rect is left, top, right, bottom, unlike QRect's x, y, width, height. So the bar
    // {100, 20, 106, 220} is 6 wide.
    const Rect bounds{10, 20, 310, 220};
    struct Case {
        const char* label;
        bool vertical;
        Rect bar;
        QPoint shift;
        Rect expect;
    };
    // For example, "vertical inside" moves 100..106 by x 15 to 115..121. Its y of 99 is dropped,
    // because a vertical bar moves only sideways.
    const Case cases[] = {
        {"vertical inside", true, {100, 20, 106, 220}, {15, 99}, {115, 20, 121, 220}},
        {"vertical past the left", true, {100, 20, 106, 220}, {-500, 0}, {10, 20, 16, 220}},
        {"vertical past the right", true, {100, 20, 106, 220}, {500, 0}, {304, 20, 310, 220}},
        {"vertical takes the bounds' height", true, {100, 0, 106, 50}, {0, 0}, {100, 20, 106, 220}},
        {"horizontal inside", false, {10, 100, 310, 106}, {40, -30}, {10, 70, 310, 76}},
        {"horizontal past the top", false, {10, 100, 310, 106}, {0, -300}, {10, 20, 310, 26}},
        {"horizontal past the bottom", false, {10, 100, 310, 106}, {0, 300}, {10, 214, 310, 220}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tessel::SplitterMoveRect(c.vertical, c.bar, bounds, c.shift), c.expect) << c.label;
    }
}

// A 400 x 300 dialog: a frame (id 100) holds a left (101) and a right (102)
// pane with a vertical bar (103) between them; a horizontal bar (104) lies
// over a bottom pane (105).
class SplitterDialog : public ::testing::Test {
protected:
    // Each test gets its own profile file in a temporary directory, so remembered bar positions
    // and dialog sizes do not carry over between tests. TearDown resets the path.
    void SetUp() override
    {
        platform::SetProfilePathForTesting(QString::fromStdString(tmp.file("profile.ini")));
    }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }

    // notified counts the moved signals of both bars, while lastPrevious is set only by the
    // vertical bar's handler.
    struct Host {
        std::unique_ptr<ProbeDialog> dlg;
        GUICSplitter* vbar = nullptr;
        GUICSplitter* hbar = nullptr;
        int notified = 0;
        QRect lastPrevious;
    };

    // notifyAlways goes to both bars, autoMoved only to the horizontal one, and load=false skips
    // LoadPosition so the bars are never marked as loaded.
    std::unique_ptr<Host> Make(bool notifyAlways = false, bool autoMoved = true, bool load = true)
    {
        auto h = std::make_unique<Host>();
        h->dlg = std::make_unique<ProbeDialog>(true, true, nullptr);
        ProbeDialog& d = *h->dlg;
        d.setWindowTitle(QStringLiteral("Панели"));
        d.resize(400, 300);
        AddChild(&d, 100, QRect(10, 10, 380, 200));
        AddChild(&d, 101, QRect(10, 10, 150, 200));
        AddChild(&d, 102, QRect(170, 10, 220, 200));
        // The bar takes this placeholder's far edge: right = 155 + 20 = 175, so a 6-wide bar
        // starts at 169.
        AddChild(&d, 103, QRect(155, 10, 20, 200));  // the template's placeholder
        AddChild(&d, 105, QRect(10, 230, 380, 60));
        // The vertical bar takes over the existing child 103, while the horizontal bar is created
        // as a new child 104 at y 212, height 12, so its bottom is 224.
        h->vbar = new GUICSplitter(GUICSplitter::Vertical, false, kMoved, notifyAlways);
        EXPECT_TRUE(h->vbar->SubclassDlgItem(103, &d));
        h->hbar = new GUICSplitter(GUICSplitter::Horizontal, autoMoved, kMoved, notifyAlways);
        h->hbar->Create(&d, 104, QRect(10, 212, 380, 12));
        // The frame grows in both directions, and the bottom pane moves down and widens with the
        // dialog. These areas drive the resize tests below.
        d.onInit = [](ProbeDialog& p) {
            p.AddArea(100, CR_SIZE_X | CR_SIZE_Y | CR_GROW_RIGHT | CR_GROW_DOWN);
            p.AddArea(105, CR_MOVE_Y | CR_SIZE_X | CR_GROW_RIGHT);
            p.Recalculate();
        };
        QObject::connect(h->vbar, &GUICSplitter::moved, h->vbar, [hp = h.get()](GUICSplitter*, const QRect& prev) {
            ++hp->notified;
            hp->lastPrevious = prev;
        });
        QObject::connect(h->hbar, &GUICSplitter::moved, h->hbar, [hp = h.get()](GUICSplitter*, const QRect&) {
            ++hp->notified;
        });
        // The order matters: shown and settled first, then the first move spent, then the bounds
        // set to the frame (id 100), then positions loaded. notified is reset last so that only
        // moves made by the test are counted.
        d.show();
        Settle();
        d.SpendFirstMove();
        h->vbar->SetBounds(100);
        if (load) {
            h->vbar->LoadPosition(false);
            h->hbar->LoadPosition(false);
        }
        h->notified = 0;
        return h;
    }

    // The drag runs press, four moves, release, all at local coordinates from (3, 3). Each move is
    // placed relative to the bar's current spot, so a bar that has already moved sees only the
    // remaining distance.
    static void Drag(GUICSplitter* bar, QPoint by)
    {
        const QPoint start(3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, start, bar->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        // In steps, as a mouse goes; each event is relative to where the bar is now.
        const int steps = 4;
        QPoint done(0, 0);
        for (int i = 1; i <= steps; ++i) {
            // For by (-40, 30) the targets are (-10, 7), (-20, 15), (-30, 22), (-40, 30). If the
            // bar clamped on the way, done lags behind, and the next step asks for the full
            // remainder.
            const QPoint target = by * i / steps;
            const QPoint pos = start + (target - done);
            QMouseEvent move(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            const QPoint before = bar->pos();
            QCoreApplication::sendEvent(bar, &move);
            // done adds up how far the bar really went, not what was asked, because the next
            // event's position is relative to where the bar now is.
            done += bar->pos() - before;
        }
        QMouseEvent release(QEvent::MouseButtonRelease, start, bar->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &release);
    }

    zent_test::TempDir tmp;
};

// The vertical bar spans the frame (y 10, height 200), and the horizontal bar spans the whole
// 400-wide dialog with its bottom kept at 224, giving y 218.
TEST_F(SplitterDialog, AttachedBarsAreSixPixelsAtTheTemplatesFarEdge)
{
    auto h = Make();
    EXPECT_EQ(h->vbar->geometry(), QRect(169, 10, 6, 200));  // right edge 175 kept, spans the frame
    EXPECT_EQ(h->hbar->geometry(), QRect(0, 218, 400, 6));   // bottom 224 kept, spans the dialog
    EXPECT_EQ(tessel::ControlId(h->vbar), 103);
    EXPECT_EQ(tessel::FindControl(h->dlg.get(), 103), h->vbar);
    EXPECT_TRUE(h->vbar->text().isEmpty());
    EXPECT_EQ(h->vbar->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(h->hbar->cursor().shape(), Qt::SizeVerCursor);
    // Registered by the engine with the flags of their kind.
    ASSERT_NE(h->dlg->FindArea(103), nullptr);
    EXPECT_EQ(h->dlg->FindArea(103)->flags, 0x20080002);
    EXPECT_EQ(h->dlg->FindArea(104)->flags, 0x20020021);
    // Bars built without a dialog still report their flags and an initial rectangle of 0, 0, 100,
    // 100.
    GUICSplitter fixed(GUICSplitter::Horizontal, false);
    EXPECT_EQ(fixed.SplitterFlags(), 0x20020001);
    GUICSplitter moving(GUICSplitter::Vertical, true);
    EXPECT_EQ(moving.SplitterFlags(), 0x20080012);
    EXPECT_EQ(moving.GetInitial(), (Rect{0, 0, 100, 100}));
}

// The first drag goes 169 - 40 = 129, and the y part is ignored. The second clamps at the frame's
// left edge, 10. A third drag left cannot move the bar, so no signal is sent. The last clamps at
// 10 + 380 - 6 = 384.
TEST_F(SplitterDialog, DragStopsAtTheBounds)
{
    auto h = Make();
    Drag(h->vbar, QPoint(-40, 30));
    EXPECT_EQ(h->vbar->geometry(), QRect(129, 10, 6, 200));
    EXPECT_GT(h->notified, 0);
    h->notified = 0;
    Drag(h->vbar, QPoint(-500, 0));
    EXPECT_EQ(h->vbar->geometry(), QRect(10, 10, 6, 200));  // left edge on the frame's
    EXPECT_GT(h->notified, 0);
    // Further left: nothing moves, nobody is told.
    h->notified = 0;
    Drag(h->vbar, QPoint(-20, 0));
    EXPECT_EQ(h->vbar->geometry(), QRect(10, 10, 6, 200));
    EXPECT_EQ(h->notified, 0);
    Drag(h->vbar, QPoint(1000, 0));
    EXPECT_EQ(h->vbar->geometry(), QRect(384, 10, 6, 200));
}

// A bar goes behind the other controls when it moves, but its bounds
// control (a frame around both panes, made before the bar) must not cover
// it: the mouse would reach the frame instead of the bar.
TEST_F(SplitterDialog, TheMouseStillFindsTheBarOverItsBoundsFrameAfterAMove)
{
    auto h = Make();
    QWidget* frame = tessel::FindControl(h->dlg.get(), 100);
    QWidget* left = tessel::FindControl(h->dlg.get(), 101);
    QWidget* right = tessel::FindControl(h->dlg.get(), 102);
    ASSERT_TRUE(frame && left && right);
    // The panes follow the bar, as a host lays them out.
    auto follow = [&] {
        // The left pane ends where the bar starts, and the right pane runs from the bar's right
        // edge to 390, the frame's right edge.
        left->setGeometry(10, 10, h->vbar->x() - 10, 200);
        right->setGeometry(h->vbar->x() + 6, 10, 384 - h->vbar->x(), 200);
    };
    // The bar goes 169 + 30 = 199, then 199 - 50 = 149, then stays at 149. Each time the bar's
    // centre must hit the bar itself, not the frame.
    for (int by : {30, -50, 0}) {
        Drag(h->vbar, QPoint(by, 0));
        follow();
        const QPoint middle = h->vbar->geometry().center();
        EXPECT_EQ(h->dlg->childAt(middle), h->vbar) << by;
    }
    EXPECT_EQ(h->vbar->geometry(), QRect(149, 10, 6, 200));
}

// Each arrow moves one pixel along the bar's axis. Up on the vertical bar is sent as a raw event,
// neither moves nor notifies the bar, and leaves notified at 3.
TEST_F(SplitterDialog, ArrowKeysAlongTheBarsDirectionOnly)
{
    auto h = Make();
    const QRect v = h->vbar->geometry();
    QTest::keyClick(h->vbar, Qt::Key_Left);
    EXPECT_EQ(h->vbar->geometry(), v.translated(-1, 0));
    QTest::keyClick(h->vbar, Qt::Key_Right);
    QTest::keyClick(h->vbar, Qt::Key_Right);
    EXPECT_EQ(h->vbar->geometry(), v.translated(1, 0));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(h->vbar, &up);
    EXPECT_EQ(h->vbar->geometry(), v.translated(1, 0));
    EXPECT_EQ(h->notified, 3);

    const QRect hr = h->hbar->geometry();
    QTest::keyClick(h->hbar, Qt::Key_Up);
    EXPECT_EQ(h->hbar->geometry(), hr.translated(0, -1));
    QTest::keyClick(h->hbar, Qt::Key_Down);
    QTest::keyClick(h->hbar, Qt::Key_Down);
    EXPECT_EQ(h->hbar->geometry(), hr.translated(0, 1));
    // Left on a horizontal bar does not move it.
    QTest::keyClick(h->hbar, Qt::Key_Left);  // passed on
    EXPECT_EQ(h->hbar->geometry(), hr.translated(0, 1));
}

TEST_F(SplitterDialog, TheParentHearsOfMovesWithThePreviousRectangle)
{
    auto h = Make();
    struct Listener : QObject {
        int count = 0;
        QRect previous;
        GUICSplitter* bar = nullptr;
        // The filter swallows only the bar's move events, by returning true, and records the bar
        // and its rectangle before the move.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != static_cast<QEvent::Type>(kMoved)) return false;
            auto* m = static_cast<GUICSplitterMoveEvent*>(e);
            ++count;
            previous = m->Previous();
            bar = m->Bar();
            return true;
        }
    } listener;
    h->dlg->installEventFilter(&listener);
    const QRect before = h->vbar->geometry();
    QTest::keyClick(h->vbar, Qt::Key_Right);
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(listener.previous, before);
    EXPECT_EQ(listener.bar, h->vbar);
    // A zero shift leaves the position unchanged, so no event is posted.
    h->vbar->MoveByShift(QPoint(0, 0), true);  // ends where it started
    EXPECT_EQ(listener.count, 1);
    // With message number 0, the bar still moves but the parent hears nothing.
    h->vbar->SetMessage(0);
    QTest::keyClick(h->vbar, Qt::Key_Right);
    EXPECT_EQ(listener.count, 1);
    h->dlg->removeEventFilter(&listener);
}

TEST_F(SplitterDialog, LayoutMovesNotifyOnlyWhenAskedTo)
{
    // The first case expects no notification from the layout's own moves, and the second expects
    // at least one.
    for (bool always : {false, true}) {
        // (each with a profile of its own: the dialog's size is remembered)
        platform::SetProfilePathForTesting(QString::fromStdString(tmp.file(always ? "a.ini" : "b.ini")));
        auto h = Make(always);
        // The drag comes before the counter is reset, so only the resize's moves are counted.
        Drag(h->hbar, QPoint(0, -20));
        h->notified = 0;
        h->dlg->resize(460, 340);
        Settle();
        if (always)
            EXPECT_GT(h->notified, 0);
        else
            EXPECT_EQ(h->notified, 0);
    }
}

// Going from 400 x 300 to 500 x 360 adds 100 to the width and 60 to the height.
TEST_F(SplitterDialog, DraggedOffsetSurvivesResizes)
{
    auto h = Make();
    const QRect start = h->hbar->geometry();
    Drag(h->hbar, QPoint(0, -20));
    EXPECT_EQ(h->hbar->geometry(), start.translated(0, -20));
    h->dlg->resize(500, 360);
    Settle();
    // The layout puts an auto-moved bar 60 lower and 100 wider; the drag stays.
    EXPECT_EQ(h->hbar->geometry(), QRect(0, start.y() + 60 - 20, 500, 6));
    // The vertical bar follows its frame's new height and keeps its place.
    Drag(h->vbar, QPoint(30, 0));
    const int x = h->vbar->x();
    // The frame grows with the dialog's height: 320 - 300 = 20 gives height 220, and later 360 -
    // 300 = 60 gives 260. The dragged x is kept both times.
    h->dlg->resize(450, 320);
    Settle();
    EXPECT_EQ(h->vbar->geometry(), QRect(x, 10, 6, 200 + 20));
    h->dlg->resize(500, 360);
    Settle();
    EXPECT_EQ(h->vbar->geometry(), QRect(x, 10, 6, 260));
}

TEST_F(SplitterDialog, PositionIsRememberedUnderTheDialogsKey)
{
    const QString section = QString::fromUtf8("Разделители элементов диалогов");
    // The key ends with the title set in Make.
    const QString key = QStringLiteral("0x0000F0F0:0x00000067 - Панели");
    {
        auto h = Make();
        EXPECT_EQ(h->vbar->GetRegKey(), key);
        EXPECT_FALSE(platform::ProfileHasKey(section, key));  // loading writes nothing
        Drag(h->vbar, QPoint(-50, 0));
        h->vbar->FlushPosition();
        // The profile keeps x, y, width and height: 169 - 50 = 119.
        EXPECT_EQ(platform::ProfileGetString(section, key), QStringLiteral("119 10 6 200"));
    }
    auto again = Make();
    EXPECT_EQ(again->vbar->geometry(), QRect(119, 10, 6, 200));
    EXPECT_EQ(again->notified, 0);  // loaded without notification

    // A value that does not hold four numbers leaves the bar alone.
    platform::ProfileWriteString(section, key, QStringLiteral("119 10 six"));
    auto third = Make();
    // A bad value leaves the bar on its template place, 169.
    EXPECT_EQ(third->vbar->geometry(), QRect(169, 10, 6, 200));

    // A remembered place outside the bounds ends on the bound.
    platform::ProfileWriteString(section, key, QStringLiteral("-300 10 6 200"));
    auto fourth = Make();
    // A left edge of -300 is clamped to the frame's left edge, 10.
    EXPECT_EQ(fourth->vbar->geometry(), QRect(10, 10, 6, 200));
}

TEST_F(SplitterDialog, NothingIsSavedBeforeLoadingOrWithoutAResizableOwner)
{
    const QString section = QString::fromUtf8("Разделители элементов диалогов");
    // Nothing has been loaded, so the flush after the drag writes no key.
    auto h = Make(false, true, false);
    Drag(h->vbar, QPoint(-30, 0));
    h->vbar->FlushPosition();
    EXPECT_FALSE(platform::ProfileHasKey(section, h->vbar->GetRegKey()));

    // A plain widget is not a resizable dialog, so the bar gets no profile key, and loading does
    // not mark it loaded.
    QWidget plain;
    plain.resize(200, 100);
    AddChild(&plain, 7, QRect(50, 0, 10, 100));
    auto* bar = new GUICSplitter(GUICSplitter::Vertical);
    ASSERT_TRUE(bar->SubclassDlgItem(7, &plain));
    EXPECT_TRUE(bar->GetRegKey().isEmpty());
    bar->LoadPosition(false);
    EXPECT_FALSE(bar->IsPositionLoaded());
    bar->MoveByShift(QPoint(10, 0), true);
    // The placeholder's right edge is 50 + 10 = 60, so the 6-wide bar starts at 54, and the shift
    // of 10 puts it at 64.
    EXPECT_EQ(bar->geometry(), QRect(64, 0, 6, 100));
    // There is no child with id 999, so attaching fails.
    EXPECT_FALSE(bar->SubclassDlgItem(999, &plain));
}

} // namespace
