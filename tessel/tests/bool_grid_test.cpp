// The check-cell grid: booleans in one call, the parent's say on set and
// activated cells, the host's menu.
#include "tessel/controls/BoolUGCtrl.h"

#include "platform/uiresources.h"
#include "platform/winmsg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr unsigned kSetMsg = platform::WM_USER + 21;
constexpr unsigned kActMsg = platform::WM_USER + 22;

// The grid's parent: records every message and answers as told; on an
// activation it turns the copy's value over.
class Parent : public QWidget {
public:
    struct Got {
        unsigned message;
        int col;
        long row;
        bool value;
    };
    std::vector<Got> got;
    qintptr answer = 1;

protected:
    bool event(QEvent* e) override
    {
        auto* m = platform::MessageEvent::From(e);
        if (m && (m->message() == kSetMsg || m->message() == kActMsg)) {
            CUGCell* cell = CBoolUGCtrl::CellOf(*m);
            got.push_back({m->message(), CBoolUGCtrl::ColOf(*m), CBoolUGCtrl::RowOf(*m), cell->GetBool()});
            if (m->message() == kActMsg) cell->SetBool(!cell->GetBool());
            m->setResult(answer);
            return true;
        }
        return QWidget::event(e);
    }
};

class Grid : public CBoolUGCtrl {
public:
    using CBoolUGCtrl::CBoolUGCtrl;
    void SetRedraw(bool on) override
    {
        redraws.push_back(on);
        CBoolUGCtrl::SetRedraw(on);
    }
    std::vector<bool> redraws;
};

class BoolGridTest : public ::testing::Test {
protected:
    BoolGridTest() : grid(new Grid(&parent))
    {
        grid->SetNumberCols(3);
        grid->SetNumberRows(4);
        parent.resize(400, 300);
        grid->setGeometry(0, 0, 400, 300);
        for (long r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) grid->QuickSetBool(c, r, false);
        parent.show();
    }
    void DoubleClick(int col, long row)
    {
        const QRect r = grid->visualRect(grid->model()->index(static_cast<int>(row), col));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center() + QPoint(r.width() / 4, 0));
    }

    Parent parent;
    Grid* grid;
};

TEST_F(BoolGridTest, BooleanRoundTrip)
{
    grid->QuickSetBool(1, 2, true);
    EXPECT_TRUE(grid->QuickGetBool(1, 2));
    EXPECT_FALSE(grid->QuickGetBool(2, 1));
    EXPECT_EQ(grid->model()->index(2, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    grid->QuickSetBool(1, 2, false);
    EXPECT_FALSE(grid->QuickGetBool(1, 2));
    // Outside the grid: nothing stored, false read.
    grid->QuickSetBool(7, 9, true);
    EXPECT_FALSE(grid->QuickGetBool(7, 9));
    // The user ticking the check box sets the cell through the grid.
    grid->model()->setData(grid->model()->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(grid->QuickGetBool(0, 3));
}

TEST_F(BoolGridTest, SetCellAsksTheParentAndAConfirmedCellTakesThePen)
{
    grid->QuickSetBool(0, 0, true);
    EXPECT_TRUE(parent.got.empty());  // no message set: nothing sent

    const QPen pen(QColor(200, 0, 0), 2);
    grid->SetMessageForSetCell(kSetMsg);
    grid->ChangeColorOnSet(&pen);
    grid->QuickSetBool(2, 3, true);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].message, kSetMsg);
    EXPECT_EQ(parent.got[0].col, 2);
    EXPECT_EQ(parent.got[0].row, 3);
    EXPECT_TRUE(parent.got[0].value);
    CUGCell cell;
    ASSERT_EQ(grid->GetCell(2, 3, &cell), UG_SUCCESS);
    ASSERT_TRUE(cell.GetBorderColor().has_value());
    EXPECT_EQ(*cell.GetBorderColor(), pen);

    parent.answer = 0;
    grid->QuickSetBool(1, 1, true);
    grid->GetCell(1, 1, &cell);
    EXPECT_FALSE(cell.GetBorderColor().has_value());
    EXPECT_TRUE(cell.GetBool());  // the value is set either way

    // Confirmed, but no pen: no border.
    parent.answer = 1;
    grid->ChangeColorOnSet(nullptr);
    grid->QuickSetBool(0, 2, true);
    grid->GetCell(0, 2, &cell);
    EXPECT_FALSE(cell.GetBorderColor().has_value());
}

TEST_F(BoolGridTest, ActivationIsDecidedByTheParentsAnswer)
{
    // Without an activate message double clicks and Enter do nothing.
    DoubleClick(1, 1);
    grid->GotoCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(parent.got.empty());
    EXPECT_FALSE(grid->QuickGetBool(1, 1));

    grid->SetMessageForActCell(kActMsg);
    DoubleClick(1, 2);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].message, kActMsg);
    EXPECT_EQ(parent.got[0].col, 1);
    EXPECT_EQ(parent.got[0].row, 2);
    EXPECT_TRUE(grid->QuickGetBool(1, 2));

    // A refusal leaves the cell as it was, whatever the parent did to the copy.
    parent.answer = 0;
    DoubleClick(1, 2);
    ASSERT_EQ(parent.got.size(), 2u);
    EXPECT_TRUE(grid->QuickGetBool(1, 2));
}

TEST_F(BoolGridTest, AClickOnACheckBoxIsAnActivationTheParentDecides)
{
    auto click = [this](int col, long row) {
        const QRect box = grid->CheckRect(col, row);
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    };
    // Without an activate message the click turns the value over itself.
    click(0, 1);
    EXPECT_TRUE(grid->QuickGetBool(0, 1));
    EXPECT_TRUE(parent.got.empty());

    grid->SetMessageForActCell(kActMsg);
    click(2, 3);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].message, kActMsg);
    EXPECT_EQ(parent.got[0].col, 2);
    EXPECT_EQ(parent.got[0].row, 3);
    EXPECT_TRUE(grid->QuickGetBool(2, 3));
    // Refused: the click changes nothing.
    parent.answer = 0;
    click(2, 3);
    EXPECT_EQ(parent.got.size(), 2u);
    EXPECT_TRUE(grid->QuickGetBool(2, 3));
    // A click beside the box in the cell only makes it current.
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(cell.width() / 4, 0));
    EXPECT_EQ(parent.got.size(), 2u);
    EXPECT_EQ(grid->GetCurrentRow(), 1);
    // A double click on the box is two clicks on it, each asked for; the
    // release that ends it is not a third.
    parent.answer = 1;
    parent.got.clear();
    // The window system sends a double click as press, release, press,
    // double click, release.
    const QPoint box = grid->CheckRect(0, 2).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, box);
    QMouseEvent twice(QEvent::MouseButtonDblClick, box, grid->viewport()->mapToGlobal(box), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &twice);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(parent.got.size(), 2u);
    EXPECT_FALSE(grid->QuickGetBool(0, 2));
}

TEST_F(BoolGridTest, EnterBehavesExactlyLikeADoubleClick)
{
    grid->SetMessageForActCell(kActMsg);
    grid->setFocus();
    grid->GotoCell(2, 0);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].col, 2);
    EXPECT_EQ(parent.got[0].row, 0);
    EXPECT_TRUE(grid->QuickGetBool(2, 0));
    QTest::keyClick(grid, Qt::Key_Enter);  // the keypad's Enter too
    EXPECT_FALSE(grid->QuickGetBool(2, 0));
    // Other keys are no activation.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(parent.got.size(), 2u);
}

TEST_F(BoolGridTest, DeleteAllRowsOnAnEmptyGridOnlyTogglesRedrawing)
{
    grid->DeleteAllRows();
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_EQ(grid->redraws, (std::vector<bool>{false, true}));
    grid->redraws.clear();
    grid->DeleteAllRows();
    EXPECT_EQ(grid->redraws, (std::vector<bool>{false, true}));
    EXPECT_EQ(grid->GetNumberRows(), 0);
}

TEST_F(BoolGridTest, TheHostsMenuOpensOnTheGrid)
{
    const char* module = "grid-test";
    int built = 0;
    platform::RegisterMenu(module, platform::ResName(501u), [&built] {
        ++built;
        auto* bar = new QMenu;
        QMenu* popup = bar->addMenu(QStringLiteral("Сетка"));
        popup->addAction(QString::fromUtf8("Отметить все"));
        popup->addAction(QString::fromUtf8("Снять все"));
        return bar;
    });
    // A menu that does not exist: no menu.
    grid->EnablePopupMenu(module, 502);
    EXPECT_FALSE(grid->IsMenuEnabled());
    grid->EnablePopupMenu(module, 501);
    EXPECT_TRUE(grid->IsMenuEnabled());
    EXPECT_EQ(built, 1);
    ASSERT_NE(grid->GetPopupMenu(), nullptr);

    platform::ScriptedPopupMenus popups({QString::fromUtf8("Снять все")});
    QSignalSpy commands(grid, &CUGCtrl::menuCommand);
    const QRect cell = grid->visualRect(grid->model()->index(1, 2));
    const QPoint at = grid->viewport()->mapToGlobal(cell.center());
    QContextMenuEvent e(QContextMenuEvent::Mouse, grid->viewport()->mapFromGlobal(at), at);
    QApplication::sendEvent(grid->viewport(), &e);
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].actions,
              (QStringList{QString::fromUtf8("Отметить все"), QString::fromUtf8("Снять все")}));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands[0][0].toInt(), 2);
    EXPECT_EQ(commands[0][1].toLongLong(), 1);
    platform::RegisterMenu(module, platform::ResName(501u), nullptr);
}

} // namespace
