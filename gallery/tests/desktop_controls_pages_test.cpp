// The pages of the desktop controls, driven as a person would.
#include "gallery/GalleryPage.h"
#include "gallery/GalleryWindow.h"
#include "platform/profile.h"
#include "tessel/controls/AppBar.h"
#include "tessel/controls/BoolUGCtrl.h"
#include "tessel/controls/EllepticalButton.h"
#include "tests/support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QWheelEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DesktopControlPages, TheToolbarDocksWhereItIsToldWithTheModelShell)
{
    // Each test uses a profile in a temporary folder, so a saved bar state cannot leak between
    // runs; the path is reset to empty at the end.
    zent_test::TempDir dir;
    platform::SetProfilePathForTesting(QString::fromStdString(dir.folder() + "profile.ini"));
    // Slide animation is off for the test, so each dock takes effect at once; it is turned back on
    // at the end.
    CAppBar::SetSlideAnimation(false);
    {
        GalleryWindow w;
        QWidget* page = w.showPage(QStringLiteral("CAppBar"));
        ASSERT_NE(page, nullptr);
        auto* status = page->findChild<QLabel*>(QStringLiteral("status"));
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
        // The lambda takes the first CAppBar among the top-level windows; the null is cast so that
        // both returns have the same type.
        auto* bar = [] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* b = dynamic_cast<CAppBar*>(t)) return b;
            return static_cast<CAppBar*>(nullptr);
        }();
        ASSERT_NE(bar, nullptr);
        // With a fresh profile the bar starts docked at the top.
        EXPECT_EQ(bar->GetState(), tessel::APPBAR_TOP);
        page->findChild<QPushButton*>(QStringLiteral("left"))->click();
        EXPECT_EQ(bar->GetState(), tessel::APPBAR_LEFT);
        EXPECT_EQ(bar->WindowRect().left, 0);
        EXPECT_TRUE(status->text().contains(QString::fromUtf8("у левого края"))) << status->text().toStdString();
        page->findChild<QPushButton*>(QStringLiteral("float"))->click();
        EXPECT_EQ(bar->GetState(), tessel::APPBAR_FLOAT);
        // The bar is docked left again before it closes, and that saved state is what the second
        // block expects.
        page->findChild<QPushButton*>(QStringLiteral("left"))->click();
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();  // closes the bar
    }
    {
        // The next run puts the bar back where it was.
        GalleryWindow w;
        QWidget* page = w.showPage(QStringLiteral("CAppBar"));
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
        CAppBar* bar = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<CAppBar*>(t); b && b->IsCreated()) bar = b;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetState(), tessel::APPBAR_LEFT);
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
    }
    CAppBar::SetSlideAnimation(true);
    platform::SetProfilePathForTesting(QString());
}

// Docked on a side edge the toolbar is higher than wide: its buttons stand
// in a column, each whole inside the bar with its caption in full; on the
// top or bottom edge they stand in a row.
TEST(DesktopControlPages, TheToolbarsButtonsFollowItsEdge)
{
    zent_test::TempDir dir;
    platform::SetProfilePathForTesting(QString::fromStdString(dir.folder() + "profile.ini"));
    CAppBar::SetSlideAnimation(false);
    {
        GalleryWindow w;
        QWidget* page = w.showPage(QStringLiteral("CAppBar"));
        ASSERT_NE(page, nullptr);
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
        CAppBar* bar = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<CAppBar*>(t); b && b->IsCreated()) bar = b;
        ASSERT_NE(bar, nullptr);
        std::vector<QPushButton*> buttons;
        // The buttons are gathered in caption order, not in findChildren order, so index i − 1 is
        // always the caption before; the ASSERT needs exactly one match for each caption.
        for (const char* caption : {"Открыть", "Сохранить", "Слои", "В шейп-файлы"})
            for (QPushButton* b : bar->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(caption)) buttons.push_back(b);
        ASSERT_EQ(buttons.size(), 4u);

        for (const char* edge : {"left", "top", "right", "bottom"}) {
            page->findChild<QPushButton*>(QString::fromLatin1(edge))->click();
            // Pending events are processed so the bar's new geometry is in place before it is
            // measured.
            QApplication::processEvents();
            const bool column = std::string(edge) == "left" || std::string(edge) == "right";
            EXPECT_EQ(column, bar->height() > bar->width()) << edge;
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const QRect g = buttons[i]->geometry();
                EXPECT_TRUE(bar->rect().contains(g)) << edge << " " << buttons[i]->text().toStdString();
                // Each button must be at least as wide as its caption's advance, so no caption is
                // cut off.
                EXPECT_GE(g.width(), buttons[i]->fontMetrics().horizontalAdvance(buttons[i]->text()))
                    << edge << " " << buttons[i]->text().toStdString();
                if (i == 0) continue;
                const QRect prev = buttons[i - 1]->geometry();
                if (column) {
                    EXPECT_EQ(g.left(), prev.left()) << edge;
                    // QRect::bottom() is the last pixel row, so "greater than" means the buttons
                    // touch nothing and overlap nothing; the same holds for right() in a row.
                    EXPECT_GT(g.top(), prev.bottom()) << edge;
                } else {
                    EXPECT_EQ(g.top(), prev.top()) << edge;
                    EXPECT_GT(g.left(), prev.right()) << edge;
                }
            }
        }
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
    }
    {
        // A bar remembered much narrower on the left edge: its column of
        // buttons still shows every caption.
        CAppBar::APPBARSTATE narrow;
        narrow.state = tessel::APPBAR_LEFT;
        for (int& d : narrow.dockedDims) d = 40;
        narrow.floatRect = tessel::Rect{200, 200, 600, 240};
        // The state's raw bytes are written as hex into the profile; the LEFT state asserted below
        // shows the bar read them when it was created.
        platform::ProfileWriteString(QString::fromUtf8("Панель рабочего стола"), QString::fromUtf8("Галерея"),
                                     QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(&narrow),
                                                                    sizeof narrow).toHex()));
        GalleryWindow w;
        QWidget* page = w.showPage(QStringLiteral("CAppBar"));
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
        CAppBar* bar = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<CAppBar*>(t); b && b->IsCreated()) bar = b;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetState(), tessel::APPBAR_LEFT);
        for (QPushButton* b : bar->findChildren<QPushButton*>()) {
            // Buttons without a caption are skipped, since there is no text to fit.
            if (b->text().isEmpty()) continue;
            EXPECT_TRUE(bar->rect().contains(b->geometry())) << b->text().toStdString();
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
        page->findChild<QPushButton*>(QStringLiteral("create"))->click();
    }
    CAppBar::SetSlideAnimation(true);
    platform::SetProfilePathForTesting(QString());
}

TEST(DesktopControlPages, TheGridPageRefusesTheProtectedLayer)
{
    GalleryWindow w;
    w.show();
    QWidget* page = w.showPage(QStringLiteral("CBoolUGCtrl"));
    ASSERT_NE(page, nullptr);
    auto* grid = page->findChild<CBoolUGCtrl*>(QStringLiteral("grid"));
    ASSERT_NE(grid, nullptr);
    // The value is taken first, so the check holds whatever the page starts with for the protected
    // row 5.
    const bool before = grid->QuickGetBool(0, 5);
    grid->setFocus();
    grid->GotoCell(0, 5);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->QuickGetBool(0, 5), before);
    grid->GotoCell(1, 2);
    QTest::keyClick(grid, Qt::Key_Return);
    // This expects true, so the page must start cell (1, 2) unchecked.
    EXPECT_TRUE(grid->QuickGetBool(1, 2));
    CUGCell cell;
    grid->GetCell(1, 2, &cell);
    EXPECT_TRUE(cell.GetBorderColor().has_value());
}

TEST(DesktopControlPages, AClickCannotChangeTheProtectedLayerAndBordersMarkOnlyChangedCells)
{
    GalleryWindow w;
    w.show();
    QWidget* page = w.showPage(QStringLiteral("CBoolUGCtrl"));
    ASSERT_NE(page, nullptr);
    auto* grid = page->findChild<CBoolUGCtrl*>(QStringLiteral("grid"));
    auto* status = page->findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(status, nullptr);
    // The helper clicks the centre of the check box in viewport coordinates; a failed ASSERT
    // inside the lambda leaves only the lambda, and the test goes on with a failure recorded.
    auto click = [grid](int col, long row) {
        const QRect box = grid->CheckRect(col, row);
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    };
    auto bordered = [grid](int col, long row) {
        CUGCell cell;
        grid->GetCell(col, row, &cell);
        return cell.GetBorderColor().has_value();
    };
    // The protected layer «Границы» (row 5): a click on its box is refused.
    for (int col = 0; col < 3; ++col) {
        const bool before = grid->QuickGetBool(col, 5);
        click(col, 5);
        EXPECT_EQ(grid->QuickGetBool(col, 5), before) << col;
        EXPECT_FALSE(bordered(col, 5)) << col;
        // Each refused click must also set the status text.
        EXPECT_EQ(status->text(), QString::fromUtf8("Слой «Границы» защищён от изменений.")) << col;
    }
    // Another layer changes with a click and wears the border while it
    // differs from where it started; set back, it loses the border.
    const bool start = grid->QuickGetBool(1, 2);
    click(1, 2);
    EXPECT_NE(grid->QuickGetBool(1, 2), start);
    EXPECT_TRUE(bordered(1, 2));
    click(1, 2);
    EXPECT_EQ(grid->QuickGetBool(1, 2), start);
    EXPECT_FALSE(bordered(1, 2));
    // «Отметить всё в столбце» borders only the cells it changed.
    QAction markAll(QString::fromUtf8("Отметить всё в столбце"));
    std::vector<bool> was;
    // Every row is recorded first, so afterward the test can tell which cells changed.
    for (long r = 0; r < grid->GetNumberRows(); ++r) was.push_back(grid->QuickGetBool(2, r));
    grid->OnMenuCommand(2, 0, UG_GRID, &markAll);
    for (long r = 0; r < grid->GetNumberRows(); ++r) {
        // Row 5 is the protected layer, so its value must stay as it was.
        if (r == 5) {
            EXPECT_EQ(grid->QuickGetBool(2, r), was[static_cast<std::size_t>(r)]);
            continue;
        }
        EXPECT_TRUE(grid->QuickGetBool(2, r)) << r;
        // A border must appear exactly on the rows that went from unchecked to checked.
        EXPECT_EQ(bordered(2, r), !was[static_cast<std::size_t>(r)]) << r;
    }
}

TEST(DesktopControlPages, TheButtonPageHasOnlyEllipticalButtons)
{
    GalleryWindow w;
    QWidget* page = w.showPage(QStringLiteral("CEllepticalButton"));
    ASSERT_NE(page, nullptr);
    const auto buttons = page->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    // qobject_cast succeeds only on an actual CEllepticalButton, so no plain button may sit on the
    // page.
    for (QPushButton* b : buttons) EXPECT_NE(qobject_cast<CEllepticalButton*>(b), nullptr);
}

} // namespace

namespace {

// The mapping page: its readouts follow the map however the scale changed,
// and the rotation slider says its angle.
TEST(DesktopControlPages, TheMappingReadoutsFollowTheWheelAndTheSlider)
{
    GalleryWindow w;
    w.show();
    QWidget* page = w.showPage(QStringLiteral("CoorForPaint"));
    ASSERT_NE(page, nullptr);
    QWidget* map = page->findChild<QWidget*>(QStringLiteral("map"));
    auto* scale = page->findChild<QDoubleSpinBox*>(QStringLiteral("scale"));
    auto* ratio = page->findChild<QLabel*>(QStringLiteral("ratio"));
    auto* angle = page->findChild<QSlider*>(QStringLiteral("angle"));
    auto* degrees = page->findChild<QLabel*>(QStringLiteral("degrees"));
    ASSERT_TRUE(map && scale && ratio && angle && degrees);
    // 25 m in 1 mm is 25 000 mm to 1 mm, hence 1:25 000; the digit groups are split by a no-break
    // space.
    EXPECT_EQ(ratio->text(), QString::fromUtf8("1:25\u00A0000"));
    // The spin box shows a comma as its decimal sign.
    EXPECT_EQ(scale->text(), QString::fromUtf8("25,00 м в 1 мм"));

    // The wheel towards the reader brings the map closer: 25 → 20 m in a mm.
    const QPoint at = map->rect().center();
    // The angle delta (0, 120) is one wheel step, with no pixel delta.
    QWheelEvent wheel(at, map->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    EXPECT_DOUBLE_EQ(scale->value(), 20.0);
    EXPECT_EQ(ratio->text(), QString::fromUtf8("1:20\u00A0000"));
    // The spin box still steers the map (and the readout) itself.
    scale->setValue(50);
    EXPECT_EQ(ratio->text(), QString::fromUtf8("1:50\u00A0000"));

    EXPECT_EQ(degrees->text(), QString::fromUtf8("0°"));
    angle->setValue(30);
    EXPECT_EQ(degrees->text(), QString::fromUtf8("30°"));
    angle->setValue(-45);
    // The minus is U+2212, not an ASCII hyphen.
    EXPECT_EQ(degrees->text(), QString::fromUtf8("−45°"));
}

} // namespace
