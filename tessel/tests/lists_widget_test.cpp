// The smart list on screen (offscreen platform): sort requests from the
// header, the profile state, Ctrl+F, check boxes, column keys, totals,
// selection operations, and the view asking only for the rows it shows.
#include "tessel/lists/ListCtrl.h"
#include "tessel/lists/ListHooks.h"
#include "tessel/lists/SearchParamsDlg.h"

#include "platform/profile.h"
#include "temp_dir.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessel;

namespace {

// Settlements: name, population, founded, census month.
const char* const kRows[][4] = {
    {"Омск", "1 125 695", "07.08.1716", "10/2021"},
    {"Абакан", "186 797", "01.01.1675", "10/2021"},
    {"Яр-Сале", "6 780", "15.06.1928", "10/2010"},
    {"Березово", "7 200", "12.03.1593", "10/2002"},
};

// Builds four typed columns with the keys 10, 20, 30 and 40 and appends the rows of kRows in table
// order, so before any sort row 0 is Омск and row 3 is Березово. The sort tests depend on these
// column types, and ColumnKeysFollowTheirColumns depends on these keys.
void FillSettlements(GUICSmartList& list)
{
    list.InsertColumn(0, QStringLiteral("Название"), LVCFMT_LEFT, 120, 10, COLUMN_TEXT);
    list.InsertColumn(1, QStringLiteral("Население"), LVCFMT_RIGHT, 90, 20, COLUMN_NUMBER);
    list.InsertColumn(2, QStringLiteral("Основан"), LVCFMT_LEFT, 90, 30, COLUMN_DATE);
    list.InsertColumn(3, QStringLiteral("Перепись"), LVCFMT_LEFT, 80, 40, COLUMN_MONTH);
    for (const auto& r : kRows) {
        // Each row is appended at the current end, GetItemCount(). The name goes in through
        // InsertItem, and columns 1 to 3 are then filled on the row index it returns.
        const int row = list.InsertItem(list.GetItemCount(), QString::fromUtf8(r[0]));
        for (int c = 1; c < 4; ++c) list.SetItemText(row, c, QString::fromUtf8(r[c]));
    }
}

// Reads column c from top to bottom in the current row order, so comparing the result with a
// literal list checks the order a sort left behind.
QStringList Column(const GUICSmartList& list, int c)
{
    QStringList out;
    for (int r = 0; r < list.GetItemCount(); ++r) out << list.GetItemText(r, c);
    return out;
}

// Clicks 10 pixels inside the left edge of the section, at half the header's height.
// sectionViewportPosition takes the logical column, so the click still hits the wanted column
// after columns are moved or the header is scrolled.
void ClickHeader(GUICSmartList& list, int column)
{
    QHeaderView* h = list.horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
}

// Makes Russian the process-wide default QLocale while the object lives and restores the previous
// default in the destructor. This keeps the Russian reading of blanks and decimal commas inside
// the test that asked for it.
class RussianLocale {
public:
    RussianLocale() : saved_(QLocale()) { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// Points the profile at a fresh profile.ini in this test's own temporary directory, so saved
// column state never carries over between tests. TearDown resets the path to an empty string
// before tmp is destroyed.
class ListsWidget : public ::testing::Test {
protected:
    void SetUp() override { platform::SetProfilePathForTesting(QString::fromStdString(tmp.file("profile.ini"))); }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }
    zent_test::TempDir tmp;
    RussianLocale ru;
};

// A list whose sort can be vetoed, and which records the type its post-sort hook receives.
class VetoList : public GUICListCtrl {
public:
    // Returned by PreSortItems. With 0, OnSort returns -1 and leaves the rows as they were.
    int allow = 1;
    // Stays 0 until PostSortItems runs and then holds 10 plus the column type. A check against 10
    // + COLUMN_MONTH therefore shows both that the hook ran and which type it got.
    int post = 0;

protected:
    int PreSortItems(int c, int d, int t) override
    {
        // The base PreSortItems runs before allow is returned, so its work is done even when the
        // sort is vetoed.
        GUICListCtrl::PreSortItems(c, d, t);
        return allow;
    }
    void PostSortItems(int, int, int type) override { post = 10 + type; }
};

} // namespace

TEST_F(ListsWidget, HeaderClicksRequestSorts)
{
    GUICListCtrl list;
    list.resize(500, 300);
    list.show();
    FillSettlements(list);
    // Ascending by population gives 6 780, 7 200, 186 797, 1 125 695. That order only holds if the
    // Russian locale reads the blanks as thousands separators.
    ClickHeader(list, 1);  // population, ascending
    EXPECT_EQ(Column(list, 0), (QStringList{"Яр-Сале", "Березово", "Абакан", "Омск"}));
    // A second click on the same column turns the direction to 1 (descending), and GetSortOptions
    // reports column 1 with direction 1.
    ClickHeader(list, 1);  // same column: the other way
    int c = -1, d = -1;
    list.GetSortOptions(c, d);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(Column(list, 0), (QStringList{"Омск", "Абакан", "Березово", "Яр-Сале"}));
    // Moving to column 2 keeps direction 1, so the founding dates come newest first: 1928, 1716,
    // 1675, 1593.
    ClickHeader(list, 2);  // another column keeps the direction
    list.GetSortOptions(c, d);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(Column(list, 2), (QStringList{"15.06.1928", "07.08.1716", "01.01.1675", "12.03.1593"}));
    // Sorting off: clicks change nothing.
    list.EnableSorting(0);
    // With sorting switched off the click leaves the sort column at 2, and SortItems returns 0.
    ClickHeader(list, 0);
    list.GetSortOptions(c, d);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(list.SortItems(), 0);
}

// The sort arrow of a right-aligned column stays on the left of it, but
// beside its caption, not against the divider where it would read as the
// left neighbour's; a left-aligned column has it at its right edge.
TEST_F(ListsWidget, TheSortArrowReadsAsItsOwnColumns)
{
    GUICListCtrl list;
    // Captions are painted pure blue through ButtonText, so caption pixels can be told apart from
    // the arrow's neutral grey ones. The palette goes on the header as well as on the list.
    QPalette pal = list.palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 255));
    list.setPalette(pal);
    list.horizontalHeader()->setPalette(pal);
    list.resize(600, 200);
    FillSettlements(list);
    // The wider section leaves empty space between the divider and the right-aligned caption. That
    // space is what lets the test tell "beside the caption" from "against the divider".
    list.SetColumnWidth(1, 200);  // much wider than «Население»
    list.show();
    QHeaderView* h = list.horizontalHeader();
    // The columns of arrow pixels (neutral greys) and of caption pixels (blue)
    // within one section of the header.
    auto spans = [&](int column) {
        // Scans one section of a fresh header grab, skipping 2 pixels at each side to stay clear
        // of the dividers. A pixel whose blue exceeds its red by more than 60 joins the caption
        // box; an equal-channel grey darker than 150 joins the arrow box. QRect |= grows each box
        // to the bounding rectangle.
        const QImage img = h->grab().toImage();
        const int left = h->sectionViewportPosition(column), width = h->sectionSize(column);
        QRect arrow, text;
        for (int y = 0; y < img.height(); ++y)
            for (int x = left + 2; x < left + width - 2; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.blue() > c.red() + 60) text |= QRect(x, y, 1, 1);
                else if (c.red() < 150 && c.red() == c.green() && c.green() == c.blue()) arrow |= QRect(x, y, 1, 1);
            }
        return std::make_pair(arrow, text);
    };
    list.SetSortOptions(1, 0);
    // Lets the header repaint with the new sort arrow before the grab.
    QApplication::processEvents();
    const auto [arrow, text] = spans(1);
    ASSERT_FALSE(arrow.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    // The width of a blank in the header font is the unit of tolerance. The gap between arrow and
    // caption may be at most one blank plus 4 pixels, while the arrow must begin more than three
    // blanks from the section's left edge.
    const int blank = QFontMetrics(h->font()).horizontalAdvance(QLatin1Char(' '));
    EXPECT_LT(arrow.right(), text.left());                // still on the left of the caption
    EXPECT_LE(text.left() - arrow.right(), blank + 4);    // beside it
    EXPECT_GT(arrow.left() - h->sectionViewportPosition(1), 3 * blank);  // away from the divider

    list.SetSortOptions(0, 0);  // a left-aligned column: at its right edge
    QApplication::processEvents();
    const auto [arrow0, text0] = spans(0);
    ASSERT_FALSE(arrow0.isEmpty());
    EXPECT_GT(arrow0.left(), text0.right());
    // For a left-aligned column, the arrow's right end lies within one blank plus 4 pixels of the
    // section's last pixel.
    EXPECT_LE(h->sectionViewportPosition(0) + h->sectionSize(0) - 1 - arrow0.right(), blank + 4);
}

TEST_F(ListsWidget, StandardListOnlyTurnsTheArrow)
{
    // Without the custom style IsCustom is false. Header clicks still update the sort column and
    // direction (1 and 1 after two clicks), but the rows keep their inserted order.
    GUICListCtrl list(nullptr, LVS_REPORT | LVS_SHOWSELALWAYS);
    ASSERT_FALSE(list.IsCustom());
    list.resize(500, 300);
    list.show();
    FillSettlements(list);
    const QStringList before = Column(list, 0);
    ClickHeader(list, 1);
    ClickHeader(list, 1);
    int c = -1, d = -1;
    list.GetSortOptions(c, d);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(Column(list, 0), before);
    // Standard-mode search ignores case; weights and 64-bit data do nothing.
    EXPECT_EQ(list.FindString(QStringLiteral("омск")), 0);
    EXPECT_FALSE(list.SetItemWeight(0, 5));
    EXPECT_EQ(list.GetItemWeight(0), 0);
}

TEST_F(ListsWidget, PreSortItemsCanStopTheSort)
{
    VetoList list;
    FillSettlements(list);
    list.allow = 0;
    const QStringList before = Column(list, 0);
    // A veto makes OnSort return -1, leaves the rows unsorted and keeps PostSortItems from
    // running.
    EXPECT_EQ(list.OnSort(1, 0), -1);
    EXPECT_EQ(Column(list, 0), before);
    EXPECT_EQ(list.post, 0);
    list.allow = 1;
    // Sorting column 3 ascending puts 10/2002 first and sets post to 10 + COLUMN_MONTH.
    EXPECT_EQ(list.OnSort(3, 0), 1);
    EXPECT_EQ(list.post, 10 + COLUMN_MONTH);
    EXPECT_EQ(Column(list, 3).first(), QStringLiteral("10/2002"));
}

TEST_F(ListsWidget, ProfileStateIsSavedAndRestored)
{
    {
        GUICListCtrl list;
        FillSettlements(list);
        // The section name joins the two parts with an underscore, as the check of "Список_Пункты"
        // below shows. The width, order and sort changes made after this call are in the profile
        // once the list is destroyed at the closing brace.
        list.SaveColumnState(QStringLiteral("Список"), QStringLiteral("Пункты"));
        list.SetColumnWidth(0, 150);
        list.SetColumnWidth(3, 60);
        list.SetColumnOrderArray({2, 0, 1, 3});
        list.SetSortOptions(1, 1);
    }  // destroying the list saves its state
    const QString section = QStringLiteral("Список_Пункты");
    // w<n> holds the width of column n and o<n> the nth entry of the column order. SC and SD match
    // the column and direction given to SetSortOptions, and SE is expected to read 1.
    EXPECT_EQ(platform::ProfileGetInt(section, QStringLiteral("w0")), 150);
    EXPECT_EQ(platform::ProfileGetInt(section, QStringLiteral("o0")), 2);
    EXPECT_EQ(platform::ProfileGetInt(section, QStringLiteral("SC")), 1);
    EXPECT_EQ(platform::ProfileGetInt(section, QStringLiteral("SD")), 1);
    EXPECT_EQ(platform::ProfileGetInt(section, QStringLiteral("SE")), 1);

    GUICListCtrl again;
    FillSettlements(again);
    again.SetRegistrySection(section);
    // A second list on the same section gets back the widths, the order 2,0,1,3 and the descending
    // population sort. Омск, the largest place, therefore comes first.
    ASSERT_EQ(again.LoadColumnWidths(), 1);
    EXPECT_EQ(again.GetColumnWidth(0), 150);
    EXPECT_EQ(again.GetColumnWidth(3), 60);
    EXPECT_EQ(again.GetColumnOrderArray(), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(Column(again, 0).first(), QStringLiteral("Омск"));  // sorted by population, descending

    // Nothing stored: widths stay, the sort is column 0 ascending.
    GUICListCtrl fresh;
    FillSettlements(fresh);
    fresh.SetRegistrySection(QStringLiteral("Пусто"));
    const int width = fresh.GetColumnWidth(1);
    // An empty section still gives 1. The widths stay as created, and the rows come out sorted by
    // name ascending.
    EXPECT_EQ(fresh.LoadState(), 1);
    EXPECT_EQ(fresh.GetColumnWidth(1), width);
    EXPECT_EQ(Column(fresh, 0), (QStringList{"Абакан", "Березово", "Омск", "Яр-Сале"}));
    // A damaged order in the profile is left alone.
    platform::ProfileWriteInt(QStringLiteral("Пусто"), QStringLiteral("o1"), 0);
    EXPECT_EQ(fresh.LoadState(), 1);
    EXPECT_EQ(fresh.GetColumnOrderArray(), (std::vector<int>{0, 1, 2, 3}));
    // No section, no columns: nothing to do.
    GUICListCtrl bare;
    bare.SetRegistrySection(QStringLiteral("x"));
    // A list with a section but no columns returns 0 from LoadState.
    EXPECT_EQ(bare.LoadState(), 0);
}

TEST_F(ListsWidget, CtrlFFindsNextAndMarksAll)
{
    GUICListCtrl list;
    list.resize(500, 300);
    list.show();
    FillSettlements(list);
    // The scripted dialog answer: search text, the full-match and mark-all check boxes, and
    // whether button 1 (OK) or button 2 is clicked.
    struct Answer {
        QString text;
        bool full;
        bool mark;
        bool ok;
    };
    Answer answer{QStringLiteral("ОВО"), false, false, true};
    QString shownText;
    bool okEnabledForEmpty = true;
    // Called in place of the modal loop for each search dialog. It records the text the dialog
    // opened with, empties the field to see whether OK is disabled, then fills in the answer,
    // clicks a button and returns the dialog's result.
    ScopedModalResponder responder([&](CProResize& dlg) {
        auto* edit = dlg.Control<QLineEdit>(GUICSearchParamsDlg::IDC_TEXT);
        shownText = edit->text();
        edit->setText(QString());
        okEnabledForEmpty = dlg.Control(1)->isEnabled();
        edit->setText(answer.text);
        dlg.Control<QCheckBox>(GUICSearchParamsDlg::IDC_FULLMATCH)->setChecked(answer.full);
        dlg.Control<QCheckBox>(GUICSearchParamsDlg::IDC_MARKALL)->setChecked(answer.mark);
        dlg.Control<QPushButton>(answer.ok ? 1 : 2)->click();
        return dlg.result();
    });
    list.setFocus();
    // The first search for "ОВО" matches part of a name and ignores case, so it selects and
    // focuses row 3, Березово.
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(okEnabledForEmpty);
    EXPECT_TRUE(list.IsSelected(3));  // "Березово" contains "ово", case ignored
    EXPECT_EQ(list.GetFocusedItem(), 3);

    // Find next from there wraps to the top: "Омск" has no "ово", so the
    // search comes round to Березово again.
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shownText, QStringLiteral("ОВО"));  // the last search is remembered
    EXPECT_TRUE(list.IsSelected(3));

    QSignalSpy searched(&list, &GUICSmartList::searched);
    // A full match on "10/2021" with mark all selects rows 0 and 1, the two whose census month is
    // exactly that. searched is emitted once, with the text and the count 2.
    answer = {QStringLiteral("10/2021"), true, true, true};
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    // The search says how many rows it found.
    ASSERT_EQ(searched.count(), 1);
    EXPECT_EQ(searched.last().at(0).toString(), QStringLiteral("10/2021"));
    EXPECT_EQ(searched.last().at(1).toInt(), 2);
    EXPECT_TRUE(list.IsSelected(0));
    EXPECT_TRUE(list.IsSelected(1));

    // Cancel keeps the remembered search.
    answer = {QStringLiteral("другое"), false, false, false};
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    // The remembered search lives in static members of GUICSearchParamsDlg, and a cancelled dialog
    // leaves them at the last accepted search.
    EXPECT_EQ(GUICSearchParamsDlg::m_strOldText, QStringLiteral("10/2021"));
    EXPECT_EQ(GUICSearchParamsDlg::m_bOldMarkAll, 1);

    // Mark all without a match clears every selection.
    answer = {QStringLiteral("нет такого"), false, true, true};
    // Mark all with no matching row clears the selection, and searched reports 0.
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(searched.last().at(1).toInt(), 0);

    // Alt+S switches sorting off and on.
    QTest::keyClick(&list, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(list.IsSortingEnabled(), 0);
    QTest::keyClick(&list, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(list.IsSortingEnabled(), 1);
}

TEST_F(ListsWidget, SpaceAndClickToggleCheckBoxes)
{
    GUICListCtrl list;
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    list.resize(500, 300);
    list.show();
    FillSettlements(list);
    QSignalSpy changed(&list, &GUICSmartList::itemStateChanged);
    list.SetSelIndex(2);
    list.setFocus();
    EXPECT_FALSE(list.GetCheck(2));
    // Space toggles the check box of the focused row 2. itemStateChanged is expected to report row
    // 2 with the checked state image in its second argument and the unchecked one in its third.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_EQ(list.GetItemState(2, LVIS_STATEIMAGEMASK), unsigned(LVIS_CHECKED));
    bool reported = false;
    for (const auto& args : changed)
        if (args[0].toInt() == 2 && (args[1].toUInt() & LVIS_STATEIMAGEMASK) == LVIS_CHECKED &&
            (args[2].toUInt() & LVIS_STATEIMAGEMASK) == LVIS_UNCHECKED)
            reported = true;
    EXPECT_TRUE(reported);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.GetCheck(2));
    // Typed letters mean nothing in custom mode.
    QTest::keyClick(&list, Qt::Key_A);
    EXPECT_EQ(list.GetFocusedItem(), 2);
    // Down moves the focus and the selection.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.GetFocusedItem(), 3);
    EXPECT_TRUE(list.IsSelected(3));
    EXPECT_FALSE(list.IsSelected(2));
    // A click on the check box of row 0.
    const QRect cell = list.visualRect(list.model()->index(0, 0));
    // Clicks 8 pixels inside the left edge of row 0's first cell, where the check box is drawn.
    // The row becomes selected and checked.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_TRUE(list.IsSelected(0));
    EXPECT_TRUE(list.GetCheck(0));
}

TEST_F(ListsWidget, ColumnKeysFollowTheirColumns)
{
    GUICListCtrl list;
    FillSettlements(list);
    EXPECT_EQ(list.Indx2SubItem(1), 20);
    // Inserting a column with key 5 at position 0 moves key 20 to index 2. An unknown index or key
    // yields -1.
    list.InsertColumn(0, QStringLiteral("№"), LVCFMT_RIGHT, 40, 5, COLUMN_NUMBER);
    EXPECT_EQ(list.SubItem2Indx(20), 2);
    EXPECT_EQ(list.Indx2SubItem(0), 5);
    EXPECT_EQ(list.Indx2SubItem(9), -1);
    EXPECT_EQ(list.SubItem2Indx(99), -1);
    // The Ex accessors address a column by key, not by position. An unknown key gives an empty
    // text on read and false on write.
    EXPECT_EQ(list.GetItemTextEx(0, 20), QStringLiteral("1 125 695"));
    EXPECT_EQ(list.GetItemTextEx(0, 99), QString());
    EXPECT_TRUE(list.SetItemTextEx(0, 5, QStringLiteral("1")));
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_FALSE(list.SetItemTextEx(0, 99, QStringLiteral("x")));
    EXPECT_EQ(list.GetColumnFormat(0), LVCFMT_RIGHT);
    EXPECT_EQ(list.GetColumnFormat(42), -1);
    char buffer[8];
    EXPECT_EQ(list.GetColumnText(42, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // In UTF-8 each of these Cyrillic letters takes 2 bytes. A 5-byte buffer therefore holds "На"
    // (4 bytes) plus the terminator, and the call returns 4.
    EXPECT_EQ(list.GetColumnText(1, buffer, 5), 4);  // two Cyrillic letters, never half of one
    EXPECT_EQ(std::string(buffer), "На");
    GUICListColumn col;
    col.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_WIDTH;
    col.text = QStringLiteral("Код");
    col.iSubItem = 77;
    col.cx = 50;
    // Position 99 lies past the five existing columns, so the column is appended at index 5 and
    // keeps key 77 from iSubItem.
    EXPECT_EQ(list.InsertColumn(99, col, COLUMN_NUMBER), 5);
    EXPECT_EQ(list.Indx2SubItem(5), 77);
    EXPECT_EQ(list.GetColumnType(5), COLUMN_NUMBER);
    // Deleting column 0 moves key 20 back to index 1.
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.SubItem2Indx(20), 1);
}

TEST_F(ListsWidget, TotalsStayAtTheBottom)
{
    GUICListCtrl list;
    FillSettlements(list);
    // Appends a blank row at 4 and an "Итого" row at 5 and returns 5. The blank row gets data ~0
    // and weight 1, and the total row gets weight 2.
    EXPECT_EQ(list.SetTotal(-1, 1), 5);
    EXPECT_EQ(list.GetItemText(5, 0), QStringLiteral("Итого"));
    EXPECT_EQ(list.GetItemData(4), ~quintptr(0));
    EXPECT_EQ(list.GetItemWeight(4), 1);
    EXPECT_EQ(list.GetItemWeight(5), 2);
    // In both directions, weights place the blank row and the total row after all ordinary rows.
    for (int d : {0, 1}) {
        list.SetSortOptions(0, d);
        EXPECT_EQ(list.GetItemText(5, 0), QStringLiteral("Итого"));
        EXPECT_EQ(list.GetItemText(4, 0), QString());
    }
    // Totals added as plain rows get their weights before the sort.
    GUICListCtrl plain;
    FillSettlements(plain);
    // An empty row and "ИТОГО" added as plain rows receive weights 1 and 2 when the list is
    // sorted, so they stay at the bottom too.
    plain.AddString(QString());
    plain.AddString(QStringLiteral("ИТОГО"));
    for (int d : {0, 1}) {
        plain.SetSortOptions(1, d);
        EXPECT_EQ(plain.GetItemText(5, 0), QStringLiteral("ИТОГО"));
        EXPECT_EQ(plain.GetItemText(4, 0), QString());
    }
    EXPECT_EQ(plain.GetItemWeight(5), 2);
    EXPECT_EQ(plain.GetItemWeight(4), 1);
}

TEST_F(ListsWidget, SelectionOperations)
{
    GUICListCtrl list;
    FillSettlements(list);
    list.SetItemData(2, 300);
    EXPECT_EQ(list.GetSelIndex(), -1);
    const int rows[] = {3, 1};
    // Selects rows 3 and 1. GetSelIndexes returns them in row order, {1, 3}, and a buffer of one
    // slot receives only the first, 1.
    list.SetSelIndexes(rows, 2, 1);
    std::vector<int> sel;
    EXPECT_EQ(list.GetSelIndexes(sel), 2);
    EXPECT_EQ(sel, (std::vector<int>{1, 3}));
    int buffer[1];
    EXPECT_EQ(list.GetSelIndexes(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 1);
    // GetSelIndex and GetSelString both report row 1, Абакан.
    EXPECT_EQ(list.GetSelIndex(), 1);  // the last one set
    QString text;
    EXPECT_EQ(list.GetSelString(text), 1);
    EXPECT_EQ(text, QStringLiteral("Абакан"));
    // With the flag 0 the listed rows are deselected, leaving no row selected.
    list.SetSelIndexes(rows, 5, 0);  // the count is cut to the rows there are
    EXPECT_EQ(list.GetSelectedCount(), 0);
    // Finds the row whose item data is 300, selects it and returns 2. An unknown ID returns -1 and
    // leaves nothing selected.
    EXPECT_EQ(list.SelectByID(300), 2);
    EXPECT_TRUE(list.IsSelected(2));
    EXPECT_EQ(list.SelectByID(999), -1);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    std::vector<quintptr> freed;
    // The callback is called with 300 alone, the only data set on any row, and row 2's data is
    // then 0.
    list.ClearItemData([&](quintptr d) { freed.push_back(d); });
    EXPECT_EQ(freed, (std::vector<quintptr>{300}));
    EXPECT_EQ(list.GetItemData(2), quintptr(0));
    GUICListCtrl single(nullptr, LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL);
    // On a single-selection owner-data list, the buffer form of GetSelIndexes returns -1.
    EXPECT_EQ(single.GetSelIndexes(buffer, 1), -1);
    // List-box style.
    EXPECT_EQ(list.FindString(QStringLiteral("омск")), -1);  // custom mode: case counts
    EXPECT_EQ(list.FindString(QStringLiteral("Омск")), 0);
    EXPECT_EQ(list.InsertString(1, QStringLiteral("Тара")), 1);
    EXPECT_EQ(list.GetString(1), QStringLiteral("Тара"));
    EXPECT_TRUE(list.DeleteString(1));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddString(QStringLiteral("x")), 0);
}

TEST_F(ListsWidget, PopupMenuGoesToTheOwner)
{
    // Registers a menu factory under id 4711 that parents the menu to the list. The data on each
    // action is the command id that menuCommand carries.
    GUICListCtrl::RegisterPopupMenu(4711, [](QWidget* owner) {
        auto* menu = new QMenu(owner);
        menu->addAction(QStringLiteral("Первая"))->setData(101);
        menu->addAction(QStringLiteral("Вторая"))->setData(102);
        return menu;
    });
    GUICListCtrl list;
    FillSettlements(list);
    list.resize(400, 200);
    list.show();
    QStringList seen;
    // Replaces showing the menu: it records the captions and picks the second action.
    ScopedPopupResponder responder([&](QMenu& menu) {
        for (QAction* a : menu.actions()) seen << a->text();
        return menu.actions().at(1);
    });
    QSignalSpy commands(&list, &GUICListCtrl::menuCommand);
    QSignalSpy right(&list, &GUICSmartList::rightClicked);
    // With no menu set, only rightClicked is emitted and no menu is built.
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_TRUE(seen.isEmpty());  // no menu set: the parent is told instead
    EXPECT_EQ(right.count(), 1);
    list.SetPopupMenu(4711);
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, 5));
    EXPECT_EQ(seen, (QStringList{"Первая", "Вторая"}));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 102);
    // The registry is reached through static calls, so the id is unregistered before the test
    // ends.
    GUICListCtrl::UnregisterPopupMenu(4711);
}

TEST_F(ListsWidget, TheViewAsksOnlyForRowsOnScreen)
{
    GUICListCtrl list;
    list.InsertColumn(0, QStringLiteral("Название"), LVCFMT_LEFT, 120);
    list.InsertColumn(1, QStringLiteral("Население"), LVCFMT_RIGHT, 90, -1, COLUMN_NUMBER);
    // Fills the store directly without going through the widget. Since 7919 is prime and shares no
    // factor with 100000, (i * 7919) % 100000 takes each value from 0 to 99999 exactly once, so
    // the largest population is 99999.
    GUICItemStore& store = list.Store();
    for (int i = 0; i < 100000; ++i) {
        const int row = store.InsertRow(i, "Пункт " + std::to_string(i));
        store.SetText(row, 1, std::to_string((i * 7919) % 100000));
    }
    // Tells the list that its store was changed behind its back, before it is shown.
    list.StoreChanged();
    list.resize(400, 300);
    list.show();
    QCoreApplication::processEvents();
    list.grab();  // paints
    const long long shown = list.DataRequests();
    EXPECT_GT(shown, 0);
    // Fewer than 5000 data requests for 100000 rows show that painting asks only for the rows on
    // screen.
    EXPECT_LT(shown, 5000);
    list.scrollToBottom();
    list.SetSortOptions(1, 1);
    list.grab();
    EXPECT_LT(list.DataRequests(), 15000);
    // After the descending sort, row 0 holds the maximum, 99999.
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("99999"));
}
