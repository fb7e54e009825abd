// The layout engine on real widgets (offscreen): layout from the design,
// minimum size, remembered placement, contained controls, size grip,
// Ctrl + keypad minus and the common font.
#include "layout_probe.h"
#include "temp_dir.h"

#include "platform/profile.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

using layout_test::AddChild;
using layout_test::ProbeDialog;
using layout_test::Settle;
using tessel::Rect;

namespace {

// Section of the profile under which dialog placements are stored.
const QString kSection = QString::fromUtf8("Окна диалогов");

class LayoutEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetProfilePathForTesting(QString::fromStdString(tmp.file("profile.ini")));
    }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }

    // A template-less resizable dialog of 400 x 300 at (100, 100).
    std::unique_ptr<ProbeDialog> MakeDialog(const QString& caption = QStringLiteral("Проба"))
    {
        // The two true arguments build the dialog without a template, so its key begins with
        // 0x0000F0F0 as Stored() expects.
        auto d = std::make_unique<ProbeDialog>(true, true);
        d->setWindowTitle(caption);
        d->setGeometry(100, 100, 400, 300);
        return d;
    }

    QString Stored(const QString& caption = QStringLiteral("Проба"))
    {
        // Entries read left, top, right and bottom, optionally followed by minimum width and
        // height, e.g. "120 130 640 480 400 300".
        return platform::ProfileGetString(kSection, QStringLiteral("0x0000F0F0 - ") + caption);
    }

    zent_test::TempDir tmp;
};

TEST_F(LayoutEngine, ControlsFollowTheWindowFromTheirDesign)
{
    auto d = MakeDialog();
    QWidget* corner = AddChild(d.get(), 10, QRect(300, 270, 80, 20));
    QWidget* stretch = AddChild(d.get(), 11, QRect(10, 200, 200, 20));
    QWidget* centred = AddChild(d.get(), 12, QRect(100, 10, 100, 20));
    QWidget* quarter = AddChild(d.get(), 13, QRect(150, 40, 100, 20));
    QWidget* still = AddChild(d.get(), 14, QRect(5, 5, 20, 20));
    // Areas are registered in onInit, which runs when the dialog is first shown.
    d->onInit = [](ProbeDialog& p) {
        p.AddArea(10, 0x30);
        p.AddArea(11, 0x20021);
        p.AddArea(12, CR_SIZE_X);
        p.AddArea(13, CR_SIZE_X | CR_SIZE_X_PROP);
        p.Recalculate();
    };
    d->show();
    Settle();
    ASSERT_TRUE(d->IsInitialized());
    EXPECT_EQ(d->geometry(), QRect(100, 100, 400, 300));

    d->resize(500, 300);
    Settle();
    // Growing from 400 to 500 wide, control 10 moves right by the full 100, control 11 keeps its
    // left edge and grows by 100, and control 12 grows by 100 while its left edge moves back 50,
    // keeping its centre at 150.
    EXPECT_EQ(corner->geometry(), QRect(400, 270, 80, 20));
    EXPECT_EQ(stretch->geometry(), QRect(10, 200, 300, 20));
    EXPECT_EQ(centred->geometry(), QRect(50, 10, 200, 20));
    // With CR_SIZE_X_PROP the width grows only by 24 instead of 100, again split so that the
    // centre stays at 200.
    EXPECT_EQ(quarter->geometry(), QRect(138, 40, 124, 20));
    // Control 14 was never registered and stays in place.
    EXPECT_EQ(still->geometry(), QRect(5, 5, 20, 20));

    // Odd steps there and back: nothing accumulates.
    for (int w : {403, 517, 401, 433, 400}) {
        d->resize(w, 300 + (w % 7));
        Settle();
    }
    d->resize(403, 300);
    Settle();
    // A growth of 3 widens control 12 from 100 to 102 and moves its left edge to 99, centre still
    // at 150.
    EXPECT_EQ(centred->geometry(), QRect(99, 10, 102, 20));
    d->resize(400, 300);
    Settle();
    EXPECT_EQ(corner->geometry(), QRect(300, 270, 80, 20));
    EXPECT_EQ(stretch->geometry(), QRect(10, 200, 200, 20));
    EXPECT_EQ(centred->geometry(), QRect(100, 10, 100, 20));
    EXPECT_EQ(quarter->geometry(), QRect(150, 40, 100, 20));
}

TEST_F(LayoutEngine, PlacementIsRememberedAndRestored)
{
    {
        auto d = MakeDialog();
        d->show();
        Settle();
        // SpendFirstMove uses up the first-move correction, so the setGeometry below is not taken
        // back.
        d->SpendFirstMove();
        d->setGeometry(120, 130, 520, 350);
        Settle();
        // FlushPlacement writes at once: left 120, top 130, right 120 + 520 = 640, bottom 130 +
        // 350 = 480, then the 400 by 300 minimum.
        d->FlushPlacement();
        EXPECT_EQ(Stored(), QStringLiteral("120 130 640 480 400 300"));
    }
    auto again = MakeDialog();
    QWidget* corner = AddChild(again.get(), 10, QRect(300, 270, 80, 20));
    again->onInit = [](ProbeDialog& p) {
        p.AddArea(10, 0x30);
        p.Recalculate();
    };
    again->show();
    Settle();
    // The second dialog opens at the remembered rectangle.
    EXPECT_EQ(again->geometry(), QRect(120, 130, 520, 350));
    // Laid out against the design size, not the restored one.
    EXPECT_EQ(corner->geometry(), QRect(420, 320, 80, 20));
    // GetBeg holds the design rectangle as left, top, right, bottom.
    EXPECT_EQ(again->GetBeg(), (Rect{100, 100, 500, 400}));
    EXPECT_EQ(again->GetProfileName(), QStringLiteral("0x0000F0F0 - Проба"));
}

TEST_F(LayoutEngine, DamagedEntriesFallBackToTheDesign)
{
    struct Case {
        const char* stored;
        QRect expected;
        tessel::Size minimum;
    };
    const Case cases[] = {
        {"10 20 30", QRect(100, 100, 400, 300), {400, 300}},
        {"10 20 5 40", QRect(100, 100, 400, 300), {400, 300}},
        {"10 20 400 300", QRect(10, 20, 390, 280), {400, 300}},
        {"10 20 610 470 200 150", QRect(10, 20, 600, 450), {200, 150}},
    };
    for (const Case& c : cases) {
        platform::ProfileWriteString(kSection, QStringLiteral("0x0000F0F0 - Проба"),
                                     QString::fromUtf8(c.stored));
        auto d = MakeDialog();
        d->show();
        Settle();
        EXPECT_EQ(d->GetMin(), c.minimum) << c.stored;
        // A remembered rectangle smaller than the minimum grows to it.
        const QSize size(std::max(c.expected.width(), c.minimum.cx),
                         std::max(c.expected.height(), c.minimum.cy));
        EXPECT_EQ(d->geometry(), QRect(c.expected.topLeft(), size)) << c.stored;
    }
}

TEST_F(LayoutEngine, MinimumSizeFromAPlaceholder)
{
    auto d = MakeDialog();
    AddChild(d.get(), 50, QRect(0, 0, 300, 200))->hide();
    QWidget* corner = AddChild(d.get(), 10, QRect(300, 270, 80, 20));
    d->onInit = [](ProbeDialog& p) {
        p.AddArea(10, 0x30);
        p.AddArea(50, 0x30);  // the placeholder is taken out of the layout
        // AddMinimum takes the 300 by 200 size of control 50 as the dialog's minimum.
        p.AddMinimum(50);
        p.Recalculate();
    };
    d->show();
    Settle();
    EXPECT_EQ(d->GetMin(), (tessel::Size{300, 200}));
    // After AddMinimum no area is left for control 50.
    EXPECT_EQ(d->FindArea(50), nullptr);
    d->resize(250, 100);
    Settle();
    // The 250 by 100 request is held at the 300 by 200 minimum, and control 10 moves by -100 and
    // -100 from its design place.
    EXPECT_EQ(d->size(), QSize(300, 200));
    EXPECT_EQ(corner->geometry(), QRect(200, 170, 80, 20));
    d->FlushPlacement();
    EXPECT_EQ(Stored(), QStringLiteral("100 100 400 300 300 200"));

    // A border drag below the minimum is stopped there.
    Rect dragged{150, 100, 400, 300};
    // Dragging the left edge to 150 would leave a width of 250; the edge is pushed back to 100 so
    // the width stays at the 300 minimum.
    d->DoSizing(tessel::WMSZ_LEFT, &dragged);
    EXPECT_EQ(dragged, (Rect{100, 100, 400, 300}));
}

TEST_F(LayoutEngine, MinimisedWindowNeitherLaysOutNorRemembers)
{
    auto d = MakeDialog();
    QWidget* corner = AddChild(d.get(), 10, QRect(300, 270, 80, 20));
    d->onInit = [](ProbeDialog& p) {
        p.AddArea(10, 0x30);
        p.Recalculate();
    };
    d->show();
    Settle();
    d->SpendFirstMove();
    // A marker entry shows whether anything is written while minimised.
    platform::ProfileWriteString(kSection, QStringLiteral("0x0000F0F0 - Проба"), QStringLiteral("marker"));
    corner->setGeometry(1, 1, 5, 5);
    d->DoMove(-32000, -32000);
    // Neither the move nor the minimised size writes the profile or lays out controls.
    d->DoSize(tessel::SIZE_MINIMIZED, 160, 24);
    EXPECT_EQ(Stored(), QStringLiteral("marker"));
    EXPECT_EQ(corner->geometry(), QRect(1, 1, 5, 5));
    // The next ordinary move lays controls out from the design again.
    d->DoMove(100, 100);
    EXPECT_EQ(corner->geometry(), QRect(300, 270, 80, 20));
    d->resize(410, 300);
    Settle();
    d->FlushPlacement();
    // Only the width changed: right is 100 + 410 = 510, bottom stays 400.
    EXPECT_EQ(Stored(), QStringLiteral("100 100 510 400 400 300"));
    d->resize(400, 300);
    Settle();
    // A maximised window is laid out (no move message follows here).
    corner->setGeometry(1, 1, 5, 5);
    // SIZE_MAXIMIZED lays out at once, without waiting for a move.
    d->DoSize(tessel::SIZE_MAXIMIZED, 400, 300);
    EXPECT_EQ(corner->geometry(), QRect(300, 270, 80, 20));
}

TEST_F(LayoutEngine, QuickChangesEndWithTheLastPlacement)
{
    {
        auto d = MakeDialog();
        d->show();
        Settle();
        // After forty quick resizes and a flush the entry holds only the last one, 440 wide, right
        // edge 540.
        for (int w = 401; w <= 440; ++w) {
            d->resize(w, 300);
            Settle();
        }
        d->FlushPlacement();
        EXPECT_EQ(Stored(), QStringLiteral("100 100 540 400 400 300"));
        // These height changes are never flushed explicitly.
        for (int h = 301; h <= 330; ++h) {
            d->resize(440, h);
            Settle();
        }
    }  // closing the window writes the last one
    // Destroying the dialog writes the final 440 by 330, bottom edge 430.
    EXPECT_EQ(Stored(), QStringLiteral("100 100 540 430 400 300"));
}

TEST_F(LayoutEngine, FirstMoveAfterActivationIsUndone)
{
    auto d = MakeDialog();
    d->show();
    Settle();
    // Right after show() the first-move correction is still pending.
    EXPECT_TRUE(d->IsFirstMovePending());
    d->move(300, 300);  // a placement by someone else right after opening
    Settle();
    EXPECT_FALSE(d->IsFirstMovePending());
    // The move to (300, 300) is taken back to the placed rectangle.
    EXPECT_EQ(d->geometry(), QRect(100, 100, 400, 300));
    d->setGeometry(300, 310, 400, 300);
    Settle();
    // Once spent, later moves are kept.
    EXPECT_EQ(d->geometry(), QRect(300, 310, 400, 300));
}

TEST_F(LayoutEngine, ReRegistrationKeepsTheDesignRectangle)
{
    auto d = MakeDialog();
    QWidget* c = AddChild(d.get(), 10, QRect(300, 270, 80, 20));
    d->onInit = [](ProbeDialog& p) { p.AddArea(10, 0x30); };
    d->show();
    Settle();
    // The control has moved away before it is registered a second time.
    c->setGeometry(0, 0, 10, 10);
    // Registering an id again replaces flags and factors but keeps the design rectangle from the
    // first registration.
    d->AddArea(10, CR_SIZE_X | CR_GROW_RIGHT, {}, {0.5, 0});
    const CR_Area* area = d->FindArea(10);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->design, (Rect{300, 270, 380, 290}));
    EXPECT_EQ(area->flags, CR_SIZE_X | CR_GROW_RIGHT);
    EXPECT_DOUBLE_EQ(area->sizeX, 0.5);
    EXPECT_DOUBLE_EQ(area->moveX, 0.0);
    // Two areas: control 10 and the size grip.
    EXPECT_EQ(d->GetAreas().size(), 2u);  // with the size grip
    d->resize(420, 300);
    Settle();
    // With sizeX 0.5 a growth of 20 widens the control by 10, from 80 to 90, starting from the
    // design rectangle and not from the moved one.
    EXPECT_EQ(c->geometry(), QRect(300, 270, 90, 20));
}

TEST_F(LayoutEngine, NothingIsRegisteredBeforeActivation)
{
    auto d = MakeDialog();
    AddChild(d.get(), 10, QRect(300, 270, 80, 20));
    // Calls before show() register nothing.
    d->AddArea(10, 0x30);
    d->AddMinimum(10);
    d->Recalculate();
    EXPECT_TRUE(d->GetAreas().empty());
    // Before activation the getters give these defaults.
    EXPECT_EQ(d->GetBeg(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(d->GetMin(), (tessel::Size{100, 100}));
    EXPECT_EQ(d->GetRect(10), (Rect{0, 0, 10, 10}));
    EXPECT_TRUE(d->GetProfileName().isEmpty());
    // An identifier the window does not have: an area without control.
    d->show();
    Settle();
    // After activation an id without a widget still gets an area, whose control pointer stays
    // null.
    d->AddArea(999, 0x30);
    d->resize(450, 320);
    Settle();
    ASSERT_NE(d->FindArea(999), nullptr);
    EXPECT_TRUE(d->FindArea(999)->control.isNull());
}

TEST_F(LayoutEngine, ContainedControlsFollowTheirGroupBox)
{
    auto d = MakeDialog();
    auto* box = new QGroupBox(QStringLiteral("Рамка"), d.get());
    tessel::SetControlId(box, 100);
    box->setGeometry(10, 200, 200, 80);
    QWidget* inside1 = AddChild(d.get(), 101, QRect(20, 220, 60, 20));
    QWidget* inside2 = AddChild(d.get(), 102, QRect(100, 250, 100, 40));  // centre (150, 270)
    QWidget* outside = AddChild(d.get(), 103, QRect(200, 270, 40, 40));  // centre (220, 290)
    d->onInit = [](ProbeDialog& p) {
        // The box spans x 10 to 210 and y 200 to 280; with CR_CONTAINED controls whose centre lies
        // inside join it, so (150, 270) joins and (220, 290) does not.
        p.AddArea(100, CR_CONTAINED | CR_MOVE_Y);
        p.Recalculate();
    };
    d->show();
    Settle();
    EXPECT_EQ(d->FindArea(100)->flags, CR_CONTAINED | CR_MOVE_Y);
    ASSERT_NE(d->FindArea(101), nullptr);
    // Joined controls take the box's flags without CR_CONTAINED.
    EXPECT_EQ(d->FindArea(101)->flags, CR_MOVE_Y);
    ASSERT_NE(d->FindArea(102), nullptr);
    EXPECT_EQ(d->FindArea(103), nullptr);

    d->resize(400, 340);
    Settle();
    // 40 more height moves the box and both joined controls down 40; the outside control was never
    // registered and stays.
    EXPECT_EQ(box->geometry(), QRect(10, 240, 200, 80));
    EXPECT_EQ(inside1->geometry(), QRect(20, 260, 60, 20));
    EXPECT_EQ(inside2->geometry(), QRect(100, 290, 100, 40));
    EXPECT_EQ(outside->geometry(), QRect(200, 270, 40, 40));

    // DelArea with true removes the joined controls too, while the size grip remains.
    d->DelArea(100, true);
    EXPECT_EQ(d->FindArea(100), nullptr);
    EXPECT_EQ(d->FindArea(101), nullptr);
    EXPECT_EQ(d->FindArea(102), nullptr);
    ASSERT_NE(d->FindArea(tessel::kSizeGripId), nullptr);
}

TEST_F(LayoutEngine, ResizableWindowHasAGripInItsCorner)
{
    auto d = MakeDialog();
    d->show();
    Settle();
    QWidget* grip = d->Control(tessel::kSizeGripId);
    ASSERT_NE(grip, nullptr);
    // The grip's bottom-right pixel sits at the client corner and follows it on resize.
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(399, 299));
    EXPECT_EQ(d->FindArea(tessel::kSizeGripId)->flags, 0x30);
    d->resize(480, 360);
    Settle();
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(479, 359));
    EXPECT_TRUE(grip->isVisible());
}

TEST_F(LayoutEngine, FixedSizeWindowKeepsItsSizeAndHasNoGrip)
{
    platform::ProfileWriteString(kSection, QStringLiteral("0x0000F0F0 - Проба"),
                                 QStringLiteral("30 40 900 700 800 600"));
    auto d = MakeDialog();
    d->setFixedSize(400, 300);
    d->show();
    Settle();
    // The stored position is applied, but the fixed 400 by 300 size wins over the stored
    // rectangle.
    EXPECT_EQ(d->geometry(), QRect(30, 40, 400, 300));
    EXPECT_EQ(d->Control(tessel::kSizeGripId), nullptr);
}

TEST_F(LayoutEngine, CtrlKeypadMinusGoesBackToTheDesignSize)
{
    platform::ProfileWriteString(kSection, QStringLiteral("0x0000F0F0 - Проба"),
                                 QStringLiteral("50 60 750 560 600 450"));
    auto d = MakeDialog();
    QWidget* corner = AddChild(d.get(), 10, QRect(300, 270, 80, 20));
    d->onInit = [](ProbeDialog& p) {
        p.AddArea(10, 0x30);
        p.Recalculate();
    };
    d->show();
    Settle();
    // The stored 700 by 500 rectangle and the 600 by 450 minimum are in use.
    EXPECT_EQ(d->geometry(), QRect(50, 60, 700, 500));
    EXPECT_EQ(d->GetMin(), (tessel::Size{600, 450}));

    // Keypad minus without Ctrl is an ordinary key.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(corner, &plain);
    EXPECT_EQ(d->geometry(), QRect(50, 60, 700, 500));

    // Ctrl with keypad minus, sent to a child, returns the dialog to the 400 by 300 design size
    // and minimum and lays controls out again.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    QCoreApplication::sendEvent(corner, &press);
    Settle();
    EXPECT_EQ(d->geometry(), QRect(50, 60, 400, 300));
    EXPECT_EQ(d->GetMin(), (tessel::Size{400, 300}));
    EXPECT_EQ(corner->geometry(), QRect(300, 270, 80, 20));
}

TEST_F(LayoutEngine, CommonFontReachesEveryControl)
{
    QFont font(QStringLiteral("Serif"), 17);
    // The holder is set before show(), which applies its font to the dialog and every descendant;
    // it is reset afterwards so later tests keep their own fonts.
    CProResizeBase::SetFontHolder(GUICFontHolder(font));
    auto d = MakeDialog();
    QWidget* child = AddChild(d.get(), 10, QRect(1, 1, 10, 10));
    QWidget* grandChild = AddChild(child, 11, QRect(1, 1, 5, 5));
    d->show();
    Settle();
    CProResizeBase::SetFontHolder(GUICFontHolder());
    EXPECT_EQ(d->font().pointSize(), 17);
    EXPECT_EQ(child->font().pointSize(), 17);
    EXPECT_EQ(grandChild->font().pointSize(), 17);
    EXPECT_FALSE(CProResizeBase::GetFontHolder().HasFont());

    // Assignment copies the font, or leaves none.
    GUICFontHolder a(font), b;
    // Assignment copies the font from a holder that has one.
    b = a;
    ASSERT_TRUE(b.HasFont());
    EXPECT_EQ(b.GetFont()->pointSize(), 17);
    b = GUICFontHolder();
    EXPECT_FALSE(b.HasFont());
}

// A stand-in splitter bar: follows the right edge and keeps a dragged offset.
class FakeSplitter : public QWidget, public CR_SplitterBar {
public:
    using QWidget::QWidget;
    int SplitterFlags() const override { return 0x20080012; }
    // The shift is the distance from the rectangle recorded by SetInitial.
    QPoint GetShift() const override { return geometry().topLeft() - initial.topLeft(); }
    void SetInitial() override { initial = geometry(); }
    void MoveByShift(const QPoint& shift, bool) override { move(pos() + shift); }
    QRect initial;
};

TEST_F(LayoutEngine, SplitterBarsKeepTheirDraggedOffset)
{
    auto d = MakeDialog();
    auto* bar = new FakeSplitter(d.get());
    tessel::SetControlId(bar, 60);
    bar->setGeometry(200, 0, 6, 300);
    // SetInitial records the starting rectangle so GetShift measures the later drag.
    bar->SetInitial();
    d->show();
    Settle();
    ASSERT_NE(d->FindArea(60), nullptr);
    // On show the bar is registered with the flags it reports itself.
    EXPECT_EQ(d->FindArea(60)->flags, 0x20080012);
    bar->move(220, 0);  // dragged 20 to the right
    d->resize(450, 320);
    Settle();
    // Width grows by 50 and height by 20: the bar follows the right edge from 200 to 250, keeps
    // its dragged 20 to reach 270, and stretches to 320 high.
    EXPECT_EQ(bar->geometry(), QRect(270, 0, 6, 320));
}

} // namespace
