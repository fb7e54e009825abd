// The layout pages of the gallery, driven through the window as a person
// would: the mouse goes to whatever lies under it.
#include "gallery/GalleryPage.h"
#include "gallery/GalleryWindow.h"
#include "platform/profile.h"
#include "tessel/layout/Splitter.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Presses the left button on whatever the dialog has under `at`, moves the
// mouse by `by` and lets go; returns the widget that was hit.
QWidget* DragAt(QWidget* dialog, QPoint at, QPoint by)
{
    QWidget* target = dialog->childAt(at);
    if (!target) return nullptr;
    const QPoint local = target->mapFrom(dialog, at);
    const QPoint global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    const QPoint end = target->mapFromGlobal(global + by);
    QMouseEvent release(QEvent::MouseButtonRelease, end, global + by, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return target;
}

TEST(LayoutPages, BothBarsOfTheSheetsAndObjectsDialogMoveBothWaysByMouseAndKeys)
{
    zent_test::TempDir dir;
    platform::SetProfilePathForTesting(QString::fromStdString(dir.folder() + "profile.ini"));
    {
        GalleryWindow w;
        w.show();
        Settle();
        QWidget* page = w.showPage(QStringLiteral("GUICSplitter"));
        ASSERT_NE(page, nullptr);
        page->findChild<QPushButton*>()->click();
        Settle();
        QWidget* dialog = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->windowTitle() == QString::fromUtf8("Листы и объекты")) dialog = t;
        ASSERT_NE(dialog, nullptr);
        GUICSplitter* bars[2] = {nullptr, nullptr};
        for (GUICSplitter* b : dialog->findChildren<GUICSplitter*>())
            bars[b->GetType() == GUICSplitter::Vertical ? 0 : 1] = b;
        ASSERT_TRUE(bars[0] && bars[1]);

        auto* sheets = [&] {
            for (QListWidget* l : dialog->findChildren<QListWidget*>())
                if (l->count() == 24) return l;
            return static_cast<QListWidget*>(nullptr);
        }();
        ASSERT_NE(sheets, nullptr);

        for (GUICSplitter* bar : bars) {
            const bool vertical = bar->GetType() == GUICSplitter::Vertical;
            auto along = [vertical](QPoint p) { return vertical ? p.x() : p.y(); };
            const QPoint unit = vertical ? QPoint(1, 0) : QPoint(0, 1);
            struct Step {
                int by;
            };
            for (const Step s : {Step{30}, Step{-50}, Step{20}}) {
                const int before = along(bar->pos());
                EXPECT_EQ(DragAt(dialog, bar->geometry().center(), unit * s.by), bar)
                    << (vertical ? "vertical" : "horizontal") << " bar is covered";
                EXPECT_EQ(along(bar->pos()), before + s.by) << (vertical ? "vertical" : "horizontal");
            }
            // The panes follow the bar.
            if (vertical) {
                EXPECT_EQ(sheets->geometry().right() + 1, bar->x());
            } else {
                EXPECT_EQ(sheets->geometry().bottom() + 1, bar->y());
            }
            // Arrow keys along the bar's direction, one pixel each.
            bar->setFocus();
            const int before = along(bar->pos());
            QTest::keyClick(bar, vertical ? Qt::Key_Right : Qt::Key_Down);
            EXPECT_EQ(along(bar->pos()), before + 1);
            QTest::keyClick(bar, vertical ? Qt::Key_Left : Qt::Key_Up);
            QTest::keyClick(bar, vertical ? Qt::Key_Left : Qt::Key_Up);
            EXPECT_EQ(along(bar->pos()), before - 1);
        }
        dialog->close();
        Settle();
    }
    platform::SetProfilePathForTesting(QString());
}

// Showing a page with a wide text neither widens the window nor squeezes
// the page list; a page shown before does not hold the width either.
TEST(LayoutPages, NoPageWidensTheWindowOrSqueezesThePageList)
{
    GalleryWindow w;
    w.resize(1000, 700);
    w.show();
    Settle();
    auto* list = w.findChild<QListWidget*>(QStringLiteral("pageList"));
    ASSERT_NE(list, nullptr);
    int needed = 0;  // the class names at least
    for (const auto& p : GalleryPages()) needed = std::max(needed, list->fontMetrics().horizontalAdvance(p.className));
    for (const auto& p : GalleryPages()) {
        w.showPage(p.className);
        Settle();
        EXPECT_EQ(w.width(), 1000) << p.className.toStdString();
        EXPECT_GE(list->width(), needed) << p.className.toStdString();
    }
}

} // namespace
