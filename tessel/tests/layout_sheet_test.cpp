// Resizable property sheets and their pages.
#include "layout_probe.h"
#include "temp_dir.h"

#include "platform/profile.h"
#include "tessel/layout/PropertySheet.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

using layout_test::Settle;
using tessel::CtlKind;
using tessel::Rect;

namespace {

// Tests resizable property sheets in two ways: the pure arithmetic of the button row and the
// profile key, and real sheets built from dialog templates. The real sheets are shown, resized and
// closed, with Settle running pending events after each step. LayerPage stretches two controls in
// OnInitDialog and records the special keys that reach it. Its handlers return 1 to consume a key
// or 0 to let the focused control handle it. The fixture points the profile at a temporary file
// for each test, so remembered placements persist only within that test.
TEST(SheetMath, ButtonRowEndsUnderTheTabControlsRightEdge)
{
    struct Case {
        const char* label;
        Rect tab;
        int widest, count;
        int step;
        std::vector<int> lefts;
    };
    // The first button ends on the tab's inclusive right edge (300 − 75 + 1 = 226), and the rest
    // follow leftwards by step. The step is widest + 5 when the row fits; otherwise it shrinks to
    // what remains: (240 − 7 − 75) / 2 = 79, (300 − 75) / 3 = 75, and (200 − 75) / 2 = 62, which
    // overlaps the buttons.
    const Case cases[] = {
        {"three of 75 under 300", {0, 0, 300, 200}, 75, 3, 80, {226, 146, 66}},
        {"gap below 5", {7, 7, 240, 200}, 75, 3, 79, {166, 87, 8}},
        {"exactly full: overlap rule", {0, 0, 300, 200}, 75, 4, 75, {226, 151, 76, 1}},
        {"too narrow: even overlap", {0, 0, 200, 200}, 75, 3, 62, {126, 64, 2}},
        {"one button", {0, 0, 300, 200}, 75, 1, 0, {226}},
        {"none", {0, 0, 300, 200}, 0, 3, 0, {}},
    };
    for (const Case& c : cases) {
        const tessel::SheetButtonRow row = tessel::LayOutSheetButtons(c.tab, c.widest, c.count);
        EXPECT_EQ(row.step, c.step) << c.label;
        EXPECT_EQ(row.lefts, c.lefts) << c.label;
    }
}

TEST(SheetMath, ProfileKeyFromThePages)
{
    // An empty list, or one whose fold cancels to zero, gives 0xF0F0. Other results carry
    // 0x40000000.
    EXPECT_EQ(tessel::SheetProfileKey({}), 0xF0F0u);
    EXPECT_EQ(tessel::SheetProfileKey({0x0F0F03E9u}), 0x4F0F03E9u);
    // key = page ^ (key * 2), in page order
    const std::uint32_t two = 0x0F0F03EAu ^ (0x0F0F03E9u * 2u);
    EXPECT_EQ(tessel::SheetProfileKey({0x0F0F03E9u, 0x0F0F03EAu}), two | 0x40000000u);
    // Order matters because the running key is doubled before each page is mixed in.
    EXPECT_NE(tessel::SheetProfileKey({0x0F0F03EAu, 0x0F0F03E9u}), two | 0x40000000u);
    EXPECT_EQ(tessel::SheetProfileKey({5u, 10u}), 0xF0F0u);  // 10 ^ (5 * 2) == 0
}

const tessel::ControlTemplate kLayerControls[] = {
    {1001, CtlKind::Static, "Имя слоя:", 5, 5, 60, 10},
    {1002, CtlKind::Edit, "Гидрография", 70, 4, 120, 14},
    {1003, CtlKind::ListBox, "", 5, 24, 185, 90},
};
const tessel::DialogTemplate kLayerPage{3001, "Слой", 200, 120, "MS Shell Dlg", 8,
                                        tessel::DLG_CHILD | tessel::DLG_RESIZABLE, kLayerControls};
// LayerPage names only 3001, yet its tab is expected to show this template's title.
const tessel::DialogTemplateRegistrar kLayerRegistered(kLayerPage);

const tessel::ControlTemplate kSymbolControls[] = {
    {1101, CtlKind::ListBox, "", 5, 5, 150, 80},
};
// This template is not registered; SymbolPage passes it directly.
const tessel::DialogTemplate kSymbolPage{3002, "Знаки", 160, 90, "MS Shell Dlg", 8,
                                         tessel::DLG_CHILD | tessel::DLG_RESIZABLE, kSymbolControls};

class LayerPage : public GUICPropertyPage {
public:
    LayerPage() : GUICPropertyPage(3001) {}
    std::vector<int> pressed;
    int PressKeyInsert() override { return note(Qt::Key_Insert, 1); }
    int PressKeyDelete() override { return note(Qt::Key_Delete, 0); }
    int PressKeyF2() override { return note(Qt::Key_F2, 1); }
    int PressKeyF5() override { return note(Qt::Key_F5, 1); }
    int PressKeyF10() override { return note(Qt::Key_F10, 1); }

protected:
    bool OnInitDialog() override
    {
        GUICPropertyPage::OnInitDialog();
        // The edit widens with the page, and the list widens and grows downwards. Recalculate runs
        // once after both are added.
        AddArea(1002, CR_SIZE_X | CR_GROW_RIGHT);
        AddArea(1003, CR_SIZE_X | CR_SIZE_Y | CR_GROW_RIGHT | CR_GROW_DOWN);
        Recalculate();
        return true;
    }

private:
    // Records the key and returns the handler's verdict.
    int note(int key, int result)
    {
        pressed.push_back(key);
        return result;
    }
};

class SymbolPage : public GUICPropertyPage {
public:
    SymbolPage() : GUICPropertyPage(kSymbolPage) {}
};

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered placements go to this test's own file, not the real profile.
        platform::SetProfilePathForTesting(QString::fromStdString(tmp.file("profile.ini")));
    }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }
    zent_test::TempDir tmp;
};

QRect Geo(GUICPropertySheet& s, int id)
{
    return tessel::FindControl(&s, id)->geometry();
}

TEST_F(PropertySheetTest, ButtonsKeepToTheLowerRightAndTheTabsStretch)
{
    GUICPropertySheet sheet(QStringLiteral("Свойства слоя"));
    auto* layer = new LayerPage;
    sheet.AddPage(layer);
    sheet.AddPage(new SymbolPage);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetTabControl()->tabText(0), QStringLiteral("Слой"));
    sheet.show();
    Settle();

    // Expected ids: 12320 is the tab control, 1 is OK, 2 is Cancel and 12321 is Apply.
    const QRect tab = Geo(sheet, 12320);
    const QRect cancel = Geo(sheet, 2), ok = Geo(sheet, 1), apply = Geo(sheet, 12321);
    EXPECT_EQ(sheet.GetButton(1)->text(), QStringLiteral("&Ввод"));
    EXPECT_EQ(sheet.GetButton(2)->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(sheet.GetButton(12321)->text(), QStringLiteral("&Применить"));
    EXPECT_EQ(sheet.GetButton(9), nullptr);
    // Apply stays disabled until a page reports a change.
    EXPECT_FALSE(sheet.GetButton(12321)->isEnabled());
    // Cancel rightmost, ending with the tab control, then OK, then Apply, 5 apart.
    EXPECT_EQ(cancel.right(), tab.right());
    // QRect::right is inclusive, so right + 1 is the first free column and the gap is 5 pixels.
    EXPECT_EQ(ok.right() + 1 + 5 + 1, cancel.left());
    EXPECT_EQ(apply.right() + 1 + 5 + 1, ok.left());
    EXPECT_EQ(ok.width(), cancel.width());
    EXPECT_GT(cancel.top(), tab.bottom());
    // No caption is cut: every button holds its caption, its picture and
    // the style's margins.
    for (int id : {1, 2, 12321}) {
        QPushButton* b = sheet.GetButton(id);
        // A button with an icon also needs the icon's width plus 4.
        const int picture = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        const QSize contents(b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + picture,
                             b->fontMetrics().height());
        QStyleOptionButton frame;  // margins and frame alone, no minimum width for a caption
        frame.initFrom(b);
        const int needed = b->style()->sizeFromContents(QStyle::CT_PushButton, &frame, contents, b).width();
        EXPECT_GE(b->width(), needed) << id;
    }

    const QRect pageBefore = layer->geometry();
    const QRect listBefore = layer->Control(1003)->geometry();
    // A 120 x 60 growth stretches the tab control by exactly that and shifts every button by it.
    sheet.resize(sheet.width() + 120, sheet.height() + 60);
    Settle();
    EXPECT_EQ(Geo(sheet, 12320), tab.adjusted(0, 0, 120, 60));
    EXPECT_EQ(Geo(sheet, 2), cancel.translated(120, 60));
    EXPECT_EQ(Geo(sheet, 1), ok.translated(120, 60));
    EXPECT_EQ(Geo(sheet, 12321), apply.translated(120, 60));
    // The active page fills the display area and has laid out its controls.
    EXPECT_EQ(layer->size(), pageBefore.size() + QSize(120, 60));
    // The list, flagged to grow right and down, gains the same 120 x 60.
    EXPECT_EQ(layer->Control(1003)->geometry(), listBefore.adjusted(0, 0, 120, 60));

    // The other page is fitted when it becomes active.
    sheet.SetActivePage(1);
    Settle();
    EXPECT_EQ(sheet.GetActivePage()->size(), layer->size());
    // Smaller than the design: refused.
    sheet.resize(50, 50);
    Settle();
    EXPECT_GE(Geo(sheet, 12320).width(), tab.width());
}

TEST_F(PropertySheetTest, PlacementIsRememberedUnderThePagesKey)
{
    const QString section = QString::fromUtf8("Окна диалогов");
    QSize grown;
    {
        GUICPropertySheet sheet(QStringLiteral("Свойства слоя"));
        sheet.AddPage(new LayerPage);
        sheet.show();
        Settle();
        EXPECT_EQ(sheet.GetRKey(), 0x4F0F0BB9u);  // 3001 | 0x0F0F0000, marked
        EXPECT_EQ(sheet.GetProfileName(), QStringLiteral("0x4F0F0BB9 - Свойства слоя"));
        sheet.resize(sheet.width() + 80, sheet.height() + 40);
        Settle();
        grown = sheet.size();
        // Closing with reject still stores the placement under the profile name.
        sheet.reject();
        EXPECT_TRUE(platform::ProfileHasKey(section, sheet.GetProfileName()));
    }
    GUICPropertySheet again(QStringLiteral("Свойства слоя"));
    again.AddPage(new LayerPage);
    again.show();
    Settle();
    // The same page gives the same key, so the grown size is restored.
    EXPECT_EQ(again.size(), grown);

    GUICPropertySheet plain(QStringLiteral("Просто вкладки"));
    plain.AddPage(new QWidget, QStringLiteral("Первая"));
    plain.show();
    Settle();
    // A plain QWidget page contributes no identifier, and the name falls back to 0xF0F0.
    EXPECT_EQ(plain.GetProfileName(), QStringLiteral("0x0000F0F0 - Просто вкладки"));
}

TEST_F(PropertySheetTest, PagesHearTheirKeysFirst)
{
    GUICPropertySheet sheet(QStringLiteral("Клавиши"));
    auto* layer = new LayerPage;
    sheet.AddPage(layer);
    sheet.show();
    Settle();
    auto* edit = layer->Control<QLineEdit>(1002);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->setCursorPosition(0);
    // F2, F5, F10 and Insert go to the page first and are consumed.
    QTest::keyClick(edit, Qt::Key_F2);
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyClick(edit, Qt::Key_F10);
    QTest::keyClick(edit, Qt::Key_Insert);
    QTest::keyClick(edit, Qt::Key_F3);      // no handler: the base says 0
    QTest::keyClick(edit, Qt::Key_Delete);  // handled with 0: the edit deletes
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(layer->pressed, (std::vector<int>{Qt::Key_F2, Qt::Key_F5, Qt::Key_F10, Qt::Key_Insert, Qt::Key_Delete}));
    // With the cursor at 0, Delete removes the first letter and A types "a" in its place.
    EXPECT_EQ(edit->text(), QStringLiteral("aидрография"));

    // Apply becomes available when a page says it changed.
    layer->SetModified();
    EXPECT_TRUE(sheet.GetButton(12321)->isEnabled());
    int applied = 0;
    QObject::connect(&sheet, &GUICPropertySheet::applied, [&] { ++applied; });
    // Apply emits applied once and then disables itself again.
    sheet.GetButton(12321)->click();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(sheet.GetButton(12321)->isEnabled());
    sheet.GetButton(1)->click();
    EXPECT_EQ(sheet.result(), GUICPropertySheet::IDOK);
}

} // namespace
