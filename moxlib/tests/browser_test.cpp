// The browser «МОКС» over the engine the build produced: the tree of a
// library, lazy groups, every pick and what the host receives, the hover
// preview, clicks with Ctrl and Shift, and the dialog's own behaviour.
#include "moxlib/CGLYBuild.h"
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CMoxDlg.h"
#include "moxlib/CTreeGLY.h"
#include "moxlib/GLYEngine.h"

#include "platform/chooser.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tessel/layout/DialogTemplate.h"

#include "temp_dir.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using platform::ScriptedMessageBoxes;

namespace {

// Groups, a sign of every symbol type, a type-9 sign, a type-4 item, a
// table of two dimensions (with entries of code 0 and empty names among
// them) and a table whose entries are all of that kind.
const char* const kLibrary = R"json({
  "format": "gly", "version": 1,
  "catalogue": [
    {"level": 0, "name": "Проба"},
    {"level": 1, "name": "Линии"},
    {"level": 2, "code": 100, "type": 2, "name": "Дорога"},
    {"level": 2, "code": 0, "type": 1, "name": "Мосты", "table": {
      "dimensions": [{"size": 2}, {"size": 2}],
      "cells": [
        {"at": [0, 0], "entries": [{"code": 0, "name": "Без кода"}, {"code": 110, "name": "Мост деревянный"}]},
        {"at": [1, 0], "entries": [{"code": 111, "name": ""}]},
        {"at": [1, 1], "entries": [{"code": 112, "name": "Мост каменный"}, {"code": 113, "name": "Мост на сваях"}]}
      ]}},
    {"level": 2, "code": 0, "type": 1, "name": "Пустая таблица", "table": {
      "dimensions": [{"size": 3}],
      "cells": [
        {"at": [0], "entries": [{"code": 0, "name": "Ноль"}]},
        {"at": [2], "entries": [{"code": 120, "name": ""}]}
      ]}},
    {"level": 1, "name": "Площади"},
    {"level": 2, "code": 300, "type": 9, "name": "Болото"},
    {"level": 2, "code": 400, "type": 4, "name": "Лес с опушкой"},
    {"level": 2, "name": "Вложенная"},
    {"level": 3, "code": 200, "type": 2, "name": "Церковь"},
    {"level": 1, "code": 400, "type": 2, "name": "Лес"},
    {"level": 1, "code": 200, "type": -3, "name": "Церковь (знак)"}
  ],
  "symbols": [
    {"code": 100, "type": "PEN", "layers": [
      {"colour": [255, 0, 0], "style": 1, "width": 0, "dash": 1.0, "gap": 0.6, "delay": 0, "template": "10"}]},
    {"code": 110, "type": "PEN", "layers": [{"colour": [0, 0, 0], "style": 0, "width": 0}]},
    {"code": 112, "type": "PEN", "layers": [{"colour": [0, 0, 0], "style": 0, "width": 0}]},
    {"code": 113, "type": "PEN", "layers": [{"colour": [0, 0, 0], "style": 0, "width": 0}]},
    {"code": 200, "type": "MARKER", "layers": [
      {"font": "DejaVu Sans", "char": 9632, "bbox": [-10, -10, 10, 10], "colour": [0, 0, 255]}]},
    {"code": 300, "type": "FILL", "layers": [
      {"fill": 2, "period_x": 1.0, "offset_x": 0, "offset_y": 0, "width": 0, "colour": [0, 128, 0]}]},
    {"code": 400, "type": "COMPOSITE", "outline": 100, "fill": 300}
  ]
})json";

// A catalogue holding only the level-0 root and no symbols, used to check that the root then shows
// no children.
const char* const kRootOnly = R"json({"format": "gly", "version": 1,
  "catalogue": [{"level": 0, "name": "Одна библиотека"}], "symbols": []})json";

// A host window that records what the browser posts to it.
class Host : public QWidget {
public:
    // One message as the host saw it: the wParam, the address the browser sent, and a copy of the
    // record made at delivery.
    struct Received {
        std::uintptr_t wParam;
        // Kept so that tests can check that the browser sends the address of its own pick record
        // (tree->PickRecord()).
        const MOX_MESSAGE_DATA* address;
        // Copied when the event is delivered during processEvents, so it holds the value at that
        // moment even if the browser's record changes later.
        MOX_MESSAGE_DATA record;
    };
    std::vector<Received> received;

protected:
    bool event(QEvent* e) override
    {
        // Returning true consumes the message; every other event goes on to QWidget so the host
        // still behaves as a normal widget.
        if (e->type() == WM_MOX_DATA) {
            auto* m = static_cast<MoxDataEvent*>(e);
            received.push_back({m->WParam(), m->Record(), *m->Record()});
            return true;
        }
        return QWidget::event(e);
    }
};

class Browser : public ::testing::Test {
protected:
    // Each test starts with the profile redirected into the temporary directory, both sample
    // libraries written, and the dialog already created over a 200×200 host.
    void SetUp() override
    {
        platform::SetProfilePathForTesting(QString::fromStdString(dir.file("profile.ini")));
        dir.write("проба.gly", kLibrary);
        dir.write("одна.gly", kRootOnly);
        host.resize(200, 200);
        // The tree is fetched only after Create, because Tree() is null while the dialog is
        // closed.
        ASSERT_TRUE(dlg.Create(&host));
        tree = dlg.Tree();
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        // Also undoes the engine file name override, so a test that points it at a missing library
        // does not affect the next test.
        dlg.close();
        platform::SetProfilePathForTesting(QString());
        moxlib::SetEngineFileNameForTesting("");
    }

    // Opens a library and, as the user then does, its root.
    void Open(const char* name = "проба.gly", bool openRoot = true)
    {
        dlg.OpenLibrary(QString::fromStdString(dir.file(name)));
        // Lets events queued by the open run before the tree is inspected or expanded.
        QApplication::processEvents();
        // Guarded because a failed open leaves no top-level item.
        if (openRoot && tree->topLevelItemCount() > 0) tree->expandItem(tree->topLevelItem(0));
    }
    // The item whose label starts with `label`, anywhere in the tree.
    QTreeWidgetItem* Find(const QString& label)
    {
        // Matches on the start of the label, so a search for "Лес" also matches "Лес с опушкой";
        // the first match findItems returns is used. Only rows already built can be found, so a
        // group must be expanded first.
        const auto found = tree->findItems(label, Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QTreeWidgetItem* Expand(const QString& label)
    {
        QTreeWidgetItem* item = Find(label);
        if (item) tree->expandItem(item);
        return item;
    }
    // In viewport coordinates, which is what visualItemRect returns and what the mouse helpers
    // expect.
    QPoint Centre(QTreeWidgetItem* item) { return tree->visualItemRect(item).center(); }
    void Click(QTreeWidgetItem* item, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(tree->viewport(), button, mods, Centre(item));
    }
    void RightClickEmptySpace()
    {
        // A point 5 px from the left and 3 px above the bottom of the viewport, which the tests
        // treat as lying below the last row.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(5, tree->viewport()->height() - 3));
    }
    QAction* Command(QMenu* menu, int id)
    {
        if (!menu) return nullptr;
        // Commands are found by the id stored in the action's data, not by their text.
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id) return a;
        return nullptr;
    }
    // Runs a command and returns what the host received for it.
    MOX_MESSAGE_DATA Pick(QMenu* menu, int id)
    {
        QAction* action = Command(menu, id);
        EXPECT_NE(action, nullptr) << id;
        // Returns a default record on failure, so the caller's comparison fails instead of reading
        // a missing message.
        if (!action) return {};
        const std::size_t before = host.received.size();
        action->trigger();
        // The browser posts its message, so it reaches the host only when the event loop runs.
        QApplication::processEvents();  // the host gets the posted message
        EXPECT_EQ(host.received.size(), before + 1);
        if (host.received.size() != before + 1) return {};
        // Every pick message carries wParam 0 and the address of the tree's own pick record.
        EXPECT_EQ(host.received.back().wParam, 0u);
        EXPECT_EQ(host.received.back().address, &tree->PickRecord());
        return host.received.back().record;
    }
    void MoveTo(QTreeWidgetItem* item)
    {
        // A synthetic move sent straight to the viewport with no button held, so hover logic runs
        // without moving the real cursor.
        QMouseEvent move(QEvent::MouseMove, QPointF(Centre(item)), tree->viewport()->mapToGlobal(QPointF(Centre(item))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    }

    // Declared first, so it exists before the dialog and every box shown during a test is answered
    // without blocking.
    platform::ScriptedMessageBoxes boxes;  // no test may wait on a box
    zent_test::TempDir dir;
    Host host;
    CMoxDlg dlg;
    // Refreshed after every Create, because closing the dialog deletes the tree.
    CTreeGLY* tree = nullptr;
};

// Kinds as the tests use them: 0 code only, 1 text, 2 all data, 3 sign by code.
MOX_MESSAGE_DATA Record(int kind, int code, const QString& text) { return {kind, code, text}; }

} // namespace

TEST_F(Browser, DialogFromTemplate4000)
{
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QString("МОКС"));
    EXPECT_EQ(dlg.parentWidget(), &host);
    EXPECT_TRUE(dlg.isWindow());
    EXPECT_FALSE(dlg.isModal());
    // Wide enough for names of some sixty characters three levels down.
    EXPECT_GE(dlg.width(), dlg.fontMetrics().horizontalAdvance(QString(60, QLatin1Char('x'))));
    EXPECT_NE(tessel::FindDialogTemplate(4000), nullptr);
    EXPECT_EQ(tessel::FindControl(&dlg, CMoxDlg::IDC_TREE), tree);
    auto* browse = tessel::FindControl<QPushButton>(&dlg, CMoxDlg::IDC_BROWSE);
    auto* path = tessel::FindControl<QLineEdit>(&dlg, CMoxDlg::IDC_PATH);
    ASSERT_TRUE(browse && path);
    EXPECT_EQ(browse->text(), QString("..."));
    EXPECT_TRUE(path->text().isEmpty());
    // Layout: tree below the path field, button at the right.
    const int w = dlg.width(), h = dlg.height();
    // The tree sits 4 px from the left and right, 40 from the top and 5 from the bottom; after the
    // resize to 400×500 this gives 392×455, as the last check shows.
    EXPECT_EQ(tree->geometry(), QRect(4, 40, w - 8, h - 45));
    // The button ends 2 px from the right edge; the path field stops at w - 50, 5 px short of the
    // button.
    EXPECT_EQ(browse->geometry(), QRect(w - 50, 10, 48, 22));
    EXPECT_EQ(path->geometry(), QRect(5, 10, w - 55, 22));
    dlg.resize(400, 500);
    EXPECT_EQ(tree->geometry(), QRect(4, 40, 392, 455));
}

TEST(BrowserPlacement, CentredOnTheHostFirstThenRememberedAlwaysOnTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize size(500, 600);
    const int title = 30;
    struct Case {
        QRect host, remembered, available;
        QRect expected;
    };
    // Traced with the 500×600 size and a 30 px title: the first host has its centre at (800, 550),
    // giving (550, 250). A host at (1400, 900) would give (1350, 750), which is pulled back to
    // (1600 - 500, 1000 - 600) = (1100, 400). A top clamped to 30 keeps the title bar on the
    // screen. On an 800×500 area this also cuts the height to 470. A remembered rectangle keeps
    // its own size, here 520×700, and an off-screen one moves to (1600 - 520, 30). With no host
    // the window is centred on the free area: ((1600 - 500) / 2, (1000 - 600) / 2) = (550, 200).
    const Case cases[] = {
        // First time: centred on the host.
        {QRect(300, 200, 1000, 700), QRect(), screen, QRect(550, 250, 500, 600)},
        // A host at the top of the screen: the title bar stays on it.
        {QRect(0, 0, 800, 300), QRect(), screen, QRect(150, 30, 500, 600)},
        // A host in the lower right corner: pulled onto the screen.
        {QRect(1400, 900, 400, 300), QRect(), screen, QRect(1100, 400, 500, 600)},
        // Remembered: where the user left it, whatever the host.
        {QRect(300, 200, 1000, 700), QRect(40, 120, 520, 700), screen, QRect(40, 120, 520, 700)},
        // Remembered on a screen that is gone: back on this one.
        {QRect(300, 200, 1000, 700), QRect(2000, -300, 520, 700), screen, QRect(1080, 30, 520, 700)},
        // A small screen: the window shrinks to its free area.
        {QRect(0, 0, 1024, 740), QRect(), QRect(0, 28, 1024, 740), QRect(262, 70, 500, 600)},
        {QRect(0, 0, 800, 500), QRect(), QRect(0, 0, 800, 500), QRect(150, 30, 500, 470)},
        // Without a host: centred on the free area.
        {QRect(), QRect(), screen, QRect(550, 200, 500, 600)},
    };
    // The failure message names the host position and the remembered x, so the failing case can be
    // told apart.
    for (const Case& c : cases)
        EXPECT_EQ(MoxPlacement(c.host, c.remembered, size, c.available, title), c.expected)
            << c.host.x() << "," << c.host.y() << " remembered " << c.remembered.x();
}

TEST_F(Browser, EnterAndEscapeLeaveTheDialogOpen)
{
    Open();
    dlg.activateWindow();
    // Escape and Return are sent to the dialog and Enter to the path field; none of them may close
    // the dialog or drop its tree.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(dlg.PathField(), Qt::Key_Enter);
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_NE(dlg.Tree(), nullptr);
}

TEST_F(Browser, ClosingDeletesTheTreeAndCreateWorksAgain)
{
    Open();
    dlg.close();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(dlg.Tree(), nullptr);
    EXPECT_FALSE(dlg.isVisible());
    // Create after close builds a new tree, so the fixture's pointer is taken again before it is
    // used.
    ASSERT_TRUE(dlg.Create(&host));
    EXPECT_TRUE(dlg.IsOpen());
    ASSERT_NE(dlg.Tree(), nullptr);
    tree = dlg.Tree();
    Open();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
}

// Where the user leaves the window is where it opens next time.
TEST_F(Browser, ThePlacementIsRememberedFromOneOpeningToTheNext)
{
    // The rectangle is kept inside the available area, so the placement rules have nothing to
    // clamp and it must come back unchanged; the min calls allow for small screens.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect moved(screen.left() + 20, screen.top() + 60, std::min(420, screen.width() - 40),
                      std::min(380, screen.height() - 80));
    dlg.setGeometry(moved);
    dlg.close();
    ASSERT_TRUE(dlg.Create(&host));
    EXPECT_EQ(dlg.geometry(), moved);
    // Refreshes the fixture's pointer, which would otherwise point at the tree deleted by close.
    tree = dlg.Tree();
}

TEST_F(Browser, CatalogueWithOnlyTheLibraryShowsTheRootAlone)
{
    Open("одна.gly");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QString("Одна библиотека"));
    EXPECT_EQ(root->childCount(), 0);  // and so no expand button
    // The leave timer runs as soon as a library is shown, even when it has only its root.
    EXPECT_TRUE(tree->LeaveTimerActive());
}

// The root comes closed, with the first level built under it once; the
// user's first opening of it builds that level again, as for any group.
TEST_F(Browser, TheRootIsLeftClosedForTheUser)
{
    Open("проба.gly", false);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_FALSE(root->isExpanded());
    // ExpansionMap is keyed by catalogue index; the root, index 0, has no entry until it is
    // expanded.
    EXPECT_FALSE(tree->ExpansionMap().contains(0));  // never expanded, never entered
    // The four level-1 items are catalogue indices 1, 5, 10 and 11: two groups and two signs.
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->text(0), QString("Линии"));
    tree->expandItem(root);
    // The count stays at 4 after the rebuild, so the new level replaces the earlier children
    // rather than being added to them.
    EXPECT_TRUE(tree->ExpansionMap().value(0).populated);
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(3)->text(0), QString("Церковь (знак) [200]"));
}

TEST_F(Browser, RootLevelWithLabelsAndPlaceholders)
{
    Open();
    EXPECT_EQ(dlg.PathField()->text(), QString::fromStdString(dir.file("проба.gly")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QString("Проба"));
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->text(0), QString("Линии"));
    EXPECT_EQ(root->child(1)->text(0), QString("Площади"));
    EXPECT_EQ(root->child(2)->text(0), QString("Лес [400]"));  // a sign: its code after the name
    // ItemIndex gives the catalogue index: "Лес" is item 10 of kLibrary.
    EXPECT_EQ(CTreeGLY::ItemIndex(root->child(2)), 10);
    // A group waits with one placeholder until it is opened.
    ASSERT_EQ(root->child(0)->childCount(), 1);
    // The placeholder's text is "L".
    EXPECT_EQ(root->child(0)->child(0)->text(0), QString("L"));
    EXPECT_FALSE(tree->ExpansionMap().value(1).populated);
    // Unexpanded groups already have map entries holding their level; index 5 is "Площади".
    EXPECT_EQ(tree->ExpansionMap().value(1).level, 1);
    EXPECT_EQ(tree->ExpansionMap().value(5).level, 1);
}

TEST_F(Browser, GroupsAreBuiltOnTheirFirstExpansionOnly)
{
    Open();
    QTreeWidgetItem* lines = Expand("Линии");
    ASSERT_NE(lines, nullptr);
    // Only the level-2 items at indices 2 to 4 belong to "Линии"; the level-1 item at index 5 ends
    // the group.
    ASSERT_EQ(lines->childCount(), 3);
    EXPECT_EQ(lines->child(0)->text(0), QString("Дорога [100]"));
    // Tables show their catalogue code, 0 here, like any sign.
    EXPECT_EQ(lines->child(1)->text(0), QString("Мосты [0]"));
    EXPECT_EQ(lines->child(2)->text(0), QString("Пустая таблица [0]"));
    EXPECT_TRUE(tree->ExpansionMap().value(1).populated);
    QTreeWidgetItem* first = lines->child(0);
    tree->collapseItem(lines);
    tree->expandItem(lines);
    ASSERT_EQ(lines->childCount(), 3);
    // The same child pointer after collapsing and expanding again shows that the group was not
    // rebuilt.
    EXPECT_EQ(lines->child(0), first);  // not built again

    // The comma operator expands "Площади" first so that "Вложенная" is built and can be found,
    // then keeps the result of expanding "Вложенная".
    QTreeWidgetItem* nested = (Expand("Площади"), Expand("Вложенная"));
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->childCount(), 1);
    EXPECT_EQ(nested->child(0)->text(0), QString("Церковь [200]"));
    // Index 8 is "Вложенная", a group at level 2.
    EXPECT_EQ(tree->ExpansionMap().value(8).level, 2);
}

TEST_F(Browser, IconsFollowTheItemKind)
{
    Open();
    Expand("Линии");
    Expand("Площади");
    EXPECT_FALSE(Find("Линии")->icon(0).isNull());
    EXPECT_FALSE(Find("Дорога")->icon(0).isNull());        // PEN
    EXPECT_FALSE(Find("Мосты")->icon(0).isNull());         // a table of two dimensions
    EXPECT_FALSE(Find("Лес с опушкой")->icon(0).isNull()); // type 4
    EXPECT_FALSE(Find("Болото")->icon(0).isNull());        // FILL
    // Icons are compared as 16×16 images.
    const auto picture = [](QTreeWidgetItem* i) { return i->icon(0).pixmap(16, 16).toImage(); };
    EXPECT_NE(picture(Find("Дорога")), picture(Find("Болото")));
    // A group and a two-dimensional table must have different icons, as must a pen and a fill.
    EXPECT_NE(picture(Find("Линии")), picture(Find("Мосты")));
}

TEST_F(Browser, SignOfType9PicksThroughTheFixedMenu)
{
    Open();
    Expand("Площади");
    QTreeWidgetItem* swamp = Find("Болото");
    Click(swamp, Qt::RightButton);
    // A right click records the clicked item and marks it as the drop highlight.
    EXPECT_EQ(tree->ClickedItem(), swamp);
    EXPECT_EQ(tree->DropHighlight(), swamp);
    ASSERT_EQ(tree->LastMenu(), tree->FixedMenu());
    QStringList texts;
    for (QAction* a : tree->FixedMenu()->actions()) texts << a->text();
    EXPECT_EQ(texts, QStringList({"B_CODE", "Текст", "Все данные"}));

    // The code pick carries no text, while the text and all-data picks carry the label with its
    // code.
    EXPECT_EQ(Pick(tree->FixedMenu(), CTreeGLY::ID_PICK_CODE), Record(0, 300, ""));
    EXPECT_EQ(Pick(tree->FixedMenu(), CTreeGLY::ID_PICK_TEXT), Record(1, 300, "Болото [300]"));
    EXPECT_EQ(Pick(tree->FixedMenu(), CTreeGLY::ID_PICK_ALL), Record(2, 300, "Болото [300]"));
}

// A right click on any row makes it the one selected and opens its menu:
// a sign of any kind offers its code, text and data, a group the tree's menu.
TEST_F(Browser, ARightClickSelectsItsRowAndOpensItsMenu)
{
    Open();
    Expand("Площади");
    Expand("Линии");
    QTreeWidgetItem* swamp = Find("Болото");
    QTreeWidgetItem* road = Find("Дорога");
    // The swamp is selected first, so the right click below has to move the selection.
    Click(swamp, Qt::LeftButton);
    ASSERT_EQ(tree->currentItem(), swamp);

    Click(road, Qt::RightButton);
    EXPECT_EQ(tree->currentItem(), road);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{road});
    EXPECT_EQ(tree->DropHighlight(), road);
    ASSERT_NE(tree->FixedMenu(), nullptr);
    ASSERT_EQ(tree->LastMenu(), tree->FixedMenu());
    EXPECT_TRUE(tree->LastMenu()->isVisible());
    // The popup is hidden before its action is triggered directly.
    tree->LastMenu()->hide();
    EXPECT_EQ(Pick(tree->FixedMenu(), CTreeGLY::ID_PICK_TEXT), Record(1, 100, "Дорога [100]"));

    QTreeWidgetItem* group = Find("Линии");
    Click(group, Qt::RightButton);
    EXPECT_EQ(tree->currentItem(), group);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{group});
    // A group gets the tree's menu instead of the fixed one.
    ASSERT_NE(tree->TreeMenu(), nullptr);
    EXPECT_EQ(tree->LastMenu(), tree->TreeMenu());
    EXPECT_TRUE(tree->LastMenu()->isVisible());
    tree->LastMenu()->hide();
}

TEST_F(Browser, TablePicksFirstAndLaterEntries)
{
    Open();
    Expand("Линии");
    Click(Find("Мосты"), Qt::RightButton);
    QMenu* menu = tree->TableMenu();
    ASSERT_EQ(tree->LastMenu(), menu);
    // Entries in the order j, k, i; code 0 and empty names left out.
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    // The entry with code 0 and the one with an empty name (code 111) are missing. Menu labels put
    // spaces inside the brackets, unlike the tree's labels.
    EXPECT_EQ(texts, QStringList({"Мост деревянный [ 110 ]", "Мост каменный [ 112 ]", "Мост на сваях [ 113 ]"}));

    // The first entry's submenu uses the ID_FIRST_* commands, and even its code pick carries the
    // name; a later entry's code pick carries none (see below).
    QMenu* first = menu->actions()[0]->menu();
    EXPECT_EQ(Pick(first, CTreeGLY::ID_FIRST_CODE), Record(0, 110, "Мост деревянный"));
    EXPECT_EQ(Pick(first, CTreeGLY::ID_FIRST_TEXT), Record(1, 110, "Мост деревянный"));
    EXPECT_EQ(Pick(first, CTreeGLY::ID_FIRST_ALL), Record(2, 110, "Мост деревянный"));

    // A later entry: its submenu is highlighted first.
    QAction* third = menu->actions()[2];
    third->hover();
    // Hovering records the entry's code and its position among the usable entries: 2 for the
    // third.
    EXPECT_EQ(tree->HoveredEntryCode(), 113);
    EXPECT_EQ(tree->HoveredEntryIndex(), 2);
    EXPECT_EQ(Pick(third->menu(), CTreeGLY::ID_ENTRY_CODE), Record(0, 113, ""));
    EXPECT_EQ(Pick(third->menu(), CTreeGLY::ID_ENTRY_TEXT), Record(1, 113, "Мост на сваях"));
    menu->actions()[1]->hover();
    // Hovering the second entry moves the recorded index to 1.
    EXPECT_EQ(Pick(menu->actions()[1]->menu(), CTreeGLY::ID_ENTRY_ALL), Record(2, 112, "Мост каменный"));
    // Highlighting the first entry or a command changes nothing.
    tree->OnMenuSelect(0);
    tree->OnMenuSelect(CTreeGLY::ID_ENTRY_TEXT);
    EXPECT_EQ(tree->HoveredEntryIndex(), 1);
}

// A table of 2,500 signs: every entry is offered, a thousand to a page,
// each page after the first behind «Ещё…» at the end of the one before.
TEST_F(Browser, ALargeTableIsPagedNotCut)
{
    const int n = 2500;
    std::string entries;
    for (int i = 0; i < n; ++i) {
        if (i) entries += ", ";
        // Codes 5000 + i and names "Знак i", so any entry's label can be computed from its
        // position.
        entries += "{\"code\": " + std::to_string(5000 + i) + ", \"name\": \"Знак " + std::to_string(i) + "\"}";
    }
    const std::string library = R"({"format": "gly", "version": 1, "catalogue": [
        {"level": 0, "name": "Большая"},
        {"level": 1, "code": 0, "type": 1, "name": "Таблица", "table": {
          "dimensions": [{"size": 1}], "cells": [{"at": [0], "entries": [)" + entries + R"(]}]}}],
      "symbols": []})";
    dir.write("большая.gly", library.c_str());
    Open("большая.gly");
    QTreeWidgetItem* table = Find("Таблица");
    ASSERT_NE(table, nullptr);
    Click(table, Qt::RightButton);
    QMenu* menu = tree->TableMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tree->LastMenu(), menu);

    // Walk the pages: every entry once, in order.
    std::vector<QAction*> all;
    std::vector<int> pageSizes;
    // Each «Ещё…» action leads to the next page through its submenu and is not counted as an
    // entry; the walk ends on a page without one.
    for (QMenu* page = menu; page;) {
        QMenu* next = nullptr;
        int onPage = 0;
        for (QAction* a : page->actions()) {
            if (a->text() == QString("Ещё…")) {
                next = a->menu();
                continue;
            }
            all.push_back(a);
            ++onPage;
        }
        pageSizes.push_back(onPage);
        page = next;
    }
    // 2,500 entries make two full pages of 1,000 and a last page of 500.
    EXPECT_EQ(pageSizes, (std::vector<int>{1000, 1000, 500}));
    ASSERT_EQ(all.size(), std::size_t(n));
    for (int i : {0, 999, 1000, 1035, 2499})
        EXPECT_EQ(all[i]->text(), QString("Знак %1 [ %2 ]").arg(i).arg(5000 + i)) << i;

    // Entries on later pages pick as those on the first, even one whose
    // index equals a command number.
    for (int i : {1035, 2100, 2499}) {
        all[i]->hover();
        // The index is the entry's position in the whole table, for example 1035, not its position
        // on its own page.
        EXPECT_EQ(tree->HoveredEntryIndex(), i);
        EXPECT_EQ(tree->HoveredEntryCode(), 5000 + i);
        EXPECT_EQ(Pick(all[i]->menu(), CTreeGLY::ID_ENTRY_TEXT), Record(1, 5000 + i, QString("Знак %1").arg(i)));
    }
    // The first entry still picks through the ID_FIRST_* commands.
    EXPECT_EQ(Pick(all[0]->menu(), CTreeGLY::ID_FIRST_ALL), Record(2, 5000, "Знак 0"));
}

TEST_F(Browser, TableWithoutUsableEntriesGivesAnEmptyMenu)
{
    Open();
    Expand("Линии");
    Click(Find("Пустая таблица"), Qt::RightButton);
    ASSERT_NE(tree->TableMenu(), nullptr);
    EXPECT_EQ(tree->LastMenu(), tree->TableMenu());
    // Every entry here has code 0 or an empty name, so the menu exists but has no actions.
    EXPECT_TRUE(tree->TableMenu()->actions().isEmpty());
}

TEST_F(Browser, EmptySpaceOffersSignByCode)
{
    Open();
    // The pick must come out both as the dialog's moxData signal and as a message posted to the
    // host.
    QSignalSpy spy(&dlg, &CMoxDlg::moxData);
    RightClickEmptySpace();
    EXPECT_EQ(tree->ClickedItem(), nullptr);
    QMenu* menu = tree->LastMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QString("Знак по B_CODE"));
    // The by-code command sends kind 3 with code 0 and no text.
    EXPECT_EQ(Pick(menu, CTreeGLY::ID_BY_CODE), Record(3, 0, ""));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<MOX_MESSAGE_DATA>(), Record(3, 0, ""));
}

TEST_F(Browser, PickReachesTheHostAfterThePickReturns)
{
    Open();
    RightClickEmptySpace();
    Command(tree->LastMenu(), CTreeGLY::ID_BY_CODE)->trigger();
    // Nothing has arrived yet because the message is posted and not sent.
    EXPECT_TRUE(host.received.empty());  // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(host.received.size(), 1u);
    // Another host takes over.
    Host other;
    // Later picks go to the new host; the old one receives nothing more.
    dlg.SetWindowMessage(&other);
    // LastMenu is still the empty-space menu opened above.
    Command(tree->LastMenu(), CTreeGLY::ID_BY_CODE)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(host.received.size(), 1u);
    EXPECT_EQ(other.received.size(), 1u);
}

TEST_F(Browser, HoverShowsTheSampleOfASignAfterTwoSeconds)
{
    Open();
    Expand("Линии");
    QTreeWidgetItem* road = Find("Дорога");
    MoveTo(road);
    // The move starts the hover wait and remembers the item under the cursor.
    EXPECT_TRUE(tree->HoverTimerActive());
    EXPECT_EQ(tree->LastItem(), road);
    QSignalSpy hovered(&dlg, &CMoxDlg::signHovered);
    // The hover timer's handler is called directly instead of waiting the two seconds.
    tree->OnTimer(CTreeGLY::kHoverTimer);
    EXPECT_FALSE(tree->HoverTimerActive());
    ASSERT_TRUE(tree->Preview()->isVisible());
    EXPECT_EQ(tree->Preview()->size(), QSize(160, 100));
    const QImage picture = tree->Preview()->Picture();
    ASSERT_EQ(picture.size(), QSize(160, 100));
    // The road: dashes from x = 1 every 6 pixels along y = 50.
    EXPECT_EQ(picture.pixelColor(1, 50), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(4, 50), QColor(255, 255, 255));
    EXPECT_EQ(picture.pixelColor(7, 50), QColor(255, 0, 0));
    // The sample is also put on the clipboard at the preview's size.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(160, 100));
    ASSERT_EQ(hovered.count(), 1);
    // The signHovered signal carries the sign's code, 100.
    EXPECT_EQ(hovered.at(0).at(0).toInt(), 100);

    // Resting on the same item with the preview shown keeps it, no new wait.
    MoveTo(road);
    EXPECT_FALSE(tree->HoverTimerActive());
    EXPECT_TRUE(tree->Preview()->isVisible());
    // Moving to another item hides it and starts the wait again.
    MoveTo(Find("Мосты"));
    EXPECT_FALSE(tree->Preview()->isVisible());
    EXPECT_TRUE(tree->HoverTimerActive());
}

TEST_F(Browser, HoverOnAGroupTableOrType4HidesThePreview)
{
    Open();
    Expand("Линии");
    Expand("Площади");
    for (const char* label : {"Линии", "Мосты", "Лес с опушкой"}) {
        // The preview is shown again after the move because moving to another item hides it (see
        // the test above); this checks that the timer itself hides it for these kinds.
        tree->Preview()->show();
        MoveTo(Find(label));
        tree->Preview()->show();  // shown by an earlier hover
        ASSERT_TRUE(tree->HoverTimerActive()) << label;
        tree->OnTimer(CTreeGLY::kHoverTimer);
        EXPECT_FALSE(tree->Preview()->isVisible()) << label;
        EXPECT_FALSE(tree->HoverTimerActive()) << label;
    }
}

TEST_F(Browser, NegativeTypesAreSignsWithASample)
{
    Open();
    // A level-1 item, so it is built as soon as the root opens.
    QTreeWidgetItem* church = Find("Церковь (знак)");
    ASSERT_NE(church, nullptr);
    EXPECT_EQ(church->text(0), QString("Церковь (знак) [200]"));
    EXPECT_FALSE(church->icon(0).isNull());  // MARKER
    MoveTo(church);
    tree->OnTimer(CTreeGLY::kHoverTimer);
    ASSERT_TRUE(tree->Preview()->isVisible());
    // The marker ■ in blue, centred.
    EXPECT_EQ(tree->Preview()->Picture().pixelColor(80, 50), QColor(0, 0, 255));
    struct Case { int type; bool sample; };
    // Types -3, -1, 2, 3 and 9 have a sample; 0, 1 and 4 do not.
    for (Case c : {Case{-3, true}, {-1, true}, {0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {9, true}})
        EXPECT_EQ(CTreeGLY::HasSample(c.type), c.sample) << c.type;
}

TEST(TreeRules, LeaveTimerCountsTheEdgesAsInside)
{
    // Both edges count as inside: x = 300, which is left plus width, is still inside, and only 301
    // is outside; the same holds for y = 130 and 131.
    const QRect client(100, 50, 200, 80);  // (100, 50) … (300, 130)
    struct Case { QPoint cursor; bool outside; };
    const Case cases[] = {{{100, 50}, false}, {{300, 130}, false}, {{200, 90}, false}, {{99, 90}, true},
                          {{301, 90}, true},  {{200, 49}, true},   {{200, 131}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CTreeGLY::CursorOutside(client, c.cursor), c.outside) << c.cursor.x() << "," << c.cursor.y();
}

TEST_F(Browser, LeaveTimerHidesThePreviewWhenTheMouseIsGone)
{
    Open();
    Expand("Линии");
    MoveTo(Find("Дорога"));
    tree->OnTimer(CTreeGLY::kHoverTimer);
    ASSERT_TRUE(tree->Preview()->isVisible());
    // Moves the real cursor well outside the viewport; the test is skipped on platforms that
    // refuse to do this.
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(-50, -50)));
    if (QCursor::pos() != tree->viewport()->mapToGlobal(QPoint(-50, -50)))
        GTEST_SKIP() << "the platform does not move the cursor";
    // The synthetic move lands on a row, yet the leave timer is expected to go by the real cursor,
    // which is outside, so it hides the preview and stops the hover wait.
    MoveTo(Find("Мосты"));
    tree->OnTimer(CTreeGLY::kLeaveTimer);
    EXPECT_FALSE(tree->Preview()->isVisible());
    EXPECT_FALSE(tree->HoverTimerActive());
}

TEST_F(Browser, ClicksWithCtrlAndShift)
{
    Open();
    Expand("Линии");
    QTreeWidgetItem* road = Find("Дорога");
    QTreeWidgetItem* bridges = Find("Мосты");
    QTreeWidgetItem* empty = Find("Пустая таблица");
    // Gives the first word of each selected label among the three rows, always in the order road,
    // bridges, empty.
    auto selected = [&] {
        QStringList s;
        for (QTreeWidgetItem* i : {road, bridges, empty})
            if (i->isSelected()) s << i->text(0).section(' ', 0, 0);
        return s;
    };
    Click(road, Qt::LeftButton);
    EXPECT_EQ(selected(), QStringList({"Дорога"}));
    EXPECT_EQ(tree->DropHighlight(), road);
    Click(bridges, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selected(), QStringList({"Дорога", "Мосты"}));
    Click(empty, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selected(), QStringList({"Дорога", "Мосты", "Пустая"}));
    Click(bridges, Qt::LeftButton, Qt::ControlModifier);  // toggles off, others stay
    EXPECT_EQ(selected(), QStringList({"Дорога", "Пустая"}));
    // A Ctrl click that deselects a row still makes it the current one.
    EXPECT_EQ(tree->currentItem(), bridges);
    Click(road, Qt::LeftButton, Qt::ShiftModifier);  // the focused one gives way, others stay
    EXPECT_EQ(selected(), QStringList({"Дорога", "Пустая"}));
    EXPECT_EQ(tree->currentItem(), road);
    Click(bridges, Qt::LeftButton);  // a plain click: this one alone
    EXPECT_EQ(selected(), QStringList({"Мосты"}));
}

TEST_F(Browser, ResetLetsGoOfEverything)
{
    Open();
    Expand("Линии");
    MoveTo(Find("Дорога"));
    tree->Preview()->show();
    // After Reset the tree holds no timers, preview, menus, catalogue, core or expansion state.
    tree->Reset();
    EXPECT_FALSE(tree->HoverTimerActive());
    EXPECT_FALSE(tree->LeaveTimerActive());
    EXPECT_FALSE(tree->Preview()->isVisible());
    EXPECT_EQ(tree->FixedMenu(), nullptr);
    EXPECT_EQ(tree->TableMenu(), nullptr);
    EXPECT_EQ(tree->Catalog(), nullptr);
    EXPECT_EQ(tree->Core(), nullptr);
    EXPECT_TRUE(tree->ExpansionMap().isEmpty());
}

TEST_F(Browser, BrowseButtonOpensTheChosenLibrary)
{
    // The first browse is answered with the library's path and the second with an empty string,
    // which counts as a cancel.
    platform::ScriptedChoosers choosers({QString::fromStdString(dir.file("проба.gly")), QString()});
    QSignalSpy opened(&dlg, &CMoxDlg::libraryOpened);
    dlg.BrowseButton()->click();
    ASSERT_EQ(choosers.calls().size(), 1u);
    EXPECT_EQ(choosers.calls()[0].kind, platform::ChooserKind::OpenFile);
    EXPECT_EQ(choosers.calls()[0].filter, QString("Glylib Files (*.gly)"));
    EXPECT_EQ(dlg.PathField()->text(), QString::fromStdString(dir.file("проба.gly")));
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(opened.count(), 1);
    // Cancelled: nothing changes; the chooser starts in the folder used last.
    dlg.BrowseButton()->click();
    ASSERT_EQ(choosers.calls().size(), 2u);
    // The second chooser starts in the folder of the file chosen before.
    EXPECT_EQ(choosers.calls()[1].start, QString::fromStdString(dir.path().string()));
    EXPECT_EQ(dlg.PathField()->text(), QString::fromStdString(dir.file("проба.gly")));
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(Browser, MissingEngineLeavesTheTreeEmpty)
{
    // Points the engine loader at a library that does not exist.
    moxlib::SetEngineFileNameForTesting("libglyeng-absent.so");
    ScriptedMessageBoxes boxes;
    Open();
    EXPECT_EQ(boxes.count(), 2u);  // once per binding
    EXPECT_EQ(boxes.last().text, QString("Не удалось найти libglyeng-absent.so"));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The path field still shows the file even though nothing could be read from it.
    EXPECT_EQ(dlg.PathField()->text(), QString::fromStdString(dir.file("проба.gly")));
    // With nothing shown, the leave timer is not started.
    EXPECT_FALSE(tree->LeaveTimerActive());
}

TEST_F(Browser, RefusedLibraryIsExplainedAndShowsNothing)
{
    // A catalogue that the engine refuses to open.
    dir.write("плохая.gly", R"({"format": "gly", "version": 1, "catalogue": [{"level": 0, "name": "X"}, {"level": 2}]})");
    ScriptedMessageBoxes boxes;
    Open("плохая.gly");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith("Библиотека знаков не открыта:")) << boxes.last().text.toStdString();
    // The box uses the stop icon.
    EXPECT_EQ(boxes.last().icon(), platform::MB_ICONSTOP);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The library opened before it stays usable in a new open.
    Open();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
}

TEST_F(Browser, PainterDrawsTheOpenLibraryByIndexAndByCode)
{
    Open();
    // The painter draws from the library that is open in the engine, by catalogue index or by
    // symbol code.
    CGLYBuild painter;
    QImage image(20, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // Catalogue index 2 is "Дорога".
        painter.DrawSample(p, 2, 20, 6);  // "Дорога": template "10", DASH 3 px, GAP 2 px
    }
    std::set<int> red;
    // Reads the middle row, y = 3, of the 6-pixel-high image.
    for (int x = 0; x < 20; ++x)
        if (image.pixelColor(x, 3) == QColor(255, 0, 0)) red.insert(x);
    // Runs of three red pixels start at x = 1 and repeat every 6 pixels; the last run is cut off
    // at the image edge, x = 19.
    EXPECT_EQ(red, (std::set<int>{1, 2, 3, 7, 8, 9, 13, 14, 15, 19}));

    QImage fill(30, 20, QImage::Format_RGB32);
    fill.fill(Qt::white);
    {
        QPainter p(&fill);
        // Drawn by symbol code 300, the fill, rather than by catalogue index.
        painter.DrawSymbolSample(p, 300, 30, 20);  // vertical hatching every 3 px (period 1.0 → 35 → 3)
    }
    int green = 0;
    // Row 5 over x = 0 to 27; hatching every 3 pixels from x = 0 gives 10 green pixels.
    for (int x = 0; x < 28; ++x) green += fill.pixelColor(x, 5) == QColor(0, 128, 0);
    EXPECT_EQ(green, 10);  // x = 0, 3, …, 27
}
