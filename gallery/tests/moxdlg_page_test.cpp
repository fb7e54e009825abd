// The CMoxDlg page opens the browser over itself and lists what it picks.
#include "gallery/GalleryPage.h"
#include "gallery/GalleryWindow.h"

#include "moxlib/CMoxDlg.h"
#include "moxlib/CTreeGLY.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(MoxDlgPage, OpensTheBrowserAndListsPicks)
{
    // The scripted boxes stay in scope for the whole test, so every message box raised in it goes
    // through them.
    platform::ScriptedMessageBoxes boxes;
    GalleryWindow w;
    w.show();
    QWidget* page = w.showPage(QStringLiteral("CMoxDlg"));
    ASSERT_NE(page, nullptr);
    auto* open = page->findChild<QPushButton*>(QStringLiteral("openMox"));
    ASSERT_NE(open, nullptr);
    open->click();
    // The browser is found as a child of the page, which shows that it was opened over the page.
    auto* browser = page->findChild<CMoxDlg*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->IsOpen());
    EXPECT_TRUE(browser->isVisible());
    CTreeGLY* tree = browser->Tree();
    ASSERT_NE(tree, nullptr);
    // "Знак по B_CODE" from empty space reaches the page.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(3, tree->viewport()->height() - 3));
    ASSERT_NE(tree->LastMenu(), nullptr);
    tree->LastMenu()->actions().first()->trigger();
    QApplication::processEvents();
    // Only direct children are searched, so this finds the page's own list of picks and not a tree
    // nested deeper inside the browser.
    auto* picks = page->findChild<QTreeWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(picks, nullptr);
    ASSERT_EQ(picks->topLevelItemCount(), 1);
    // The single pick's first column reads "3" and its second "0".
    EXPECT_EQ(picks->topLevelItem(0)->text(0), QString("3"));
    EXPECT_EQ(picks->topLevelItem(0)->text(1), QString("0"));
    browser->close();
}
