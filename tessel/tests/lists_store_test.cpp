// The smart list's comparisons and item store, without any widget.
#include "tessel/lists/ItemStore.h"
#include "tessel/lists/ListCompare.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tessel;

namespace {

// Russian number formatting for the tests that need it, restored after.
class RussianLocale {
public:
    RussianLocale() : saved_(QLocale()) { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// A store with columns of the given types filled with rows of texts.
void Fill(GUICItemStore& s, int columns, const std::vector<std::vector<std::string>>& rows)
{
    for (int c = 0; c < columns; ++c) s.InsertColumn(c);
    for (const auto& r : rows) {
        const int row = s.InsertRow(s.GetCount(), r[0]);
        for (std::size_t c = 1; c < r.size(); ++c) s.SetText(row, static_cast<int>(c), r[c]);
    }
}

std::vector<std::string> Column(const GUICItemStore& s, int c)
{
    std::vector<std::string> out;
    for (int r = 0; r < s.GetCount(); ++r) out.emplace_back(s.Text(r, c));
    return out;
}

using V = std::vector<std::string>;

} // namespace

TEST(ListCompare, TypedComparisons)
{
    RussianLocale ru;
    struct Case {
        const char* a;
        const char* b;
        int type;
        int expected;
    };
    const Case cases[] = {
        {"9", "10", COLUMN_NUMBER, -1},
        {"1\u00A0234", "999", COLUMN_NUMBER, 1},       // no-break space as thousands separator
        {"1 234 567", "1234567", COLUMN_NUMBER, 0},    // plain blanks too in a Russian locale
        {"12,5", "12.4", COLUMN_NUMBER, 1},            // decimal comma
        {"-3", "abc", COLUMN_NUMBER, -1},              // no number reads as 0
        {"7 км", "7", COLUMN_NUMBER, 0},               // leading number only
        {"31.01.2009", "01.02.2009", COLUMN_DATE, -1}, // year, then month, then day
        {"01.02.2010", "31.12.2009", COLUMN_DATE, 1},
        {"1.2.2009", "01.02.2009", COLUMN_DATE, 1},    // same date: text order ("1" after "0")
        {"12/1999", "1/2000", COLUMN_MONTH, -1},
        {"3/2001", "03/2001", COLUMN_MONTH, 1},        // same month: text order
        {"абв", "АБВ", COLUMN_TEXT, 0},                // case ignored
        {"ель", "ёлка", COLUMN_TEXT, 1},               // е and ё are one letter here
        {"Яблоня", "арка", COLUMN_TEXT, 1},
        {"zebra", "ящик", COLUMN_TEXT, 1},             // Cyrillic before Latin
        {"x", "y", 7, 0},                              // an unknown type compares equal
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareProc(c.a, c.b, c.type), c.expected) << c.a << " / " << c.b << " type " << c.type;
    EXPECT_EQ(DateKey("05.03.1897"), (1897u << 16) | (3u << 8) | 5u);
    EXPECT_EQ(DateKey("12"), 12u);                      // missing parts count as 0
    EXPECT_EQ(MonthKey("11/2024"), (2024u << 16) | 11u);
    EXPECT_EQ(MonthKey("11-2024"), 11u);                // the separator must be '/'
}

TEST(ListCompare, RanksAgreeWithThePlainComparison)
{
    RussianLocale ru;
    // Texts that put every kind through its paces: letters of both cases,
    // ё, blanks, digits, punctuation, and characters the quick key does not
    // know (which sends the whole column to the collator).
    const std::vector<std::string> pieces = {"Ново", "ново", "Ёлк", "елк", "ино", "Усть-", " ", "1", "10", "2",
                                             ",5", ".", "01.", "/", "й", "и", "Z", "a", "\u00A0", "-"};
    for (const bool exotic : {false, true}) {
        std::mt19937 rng(exotic ? 7 : 3);
        std::vector<std::string> texts;
        for (int i = 0; i < 400; ++i) {
            std::string t;
            const int n = static_cast<int>(rng() % 5);
            for (int k = 0; k < n; ++k) t += pieces[rng() % pieces.size()];
            texts.push_back(t);
        }
        if (exotic) texts.push_back("Ω ☺");
        std::vector<std::string_view> views(texts.begin(), texts.end());
        for (int type = 0; type < 4; ++type) {
            const std::vector<std::uint32_t> rank = SortRanks(views, type);
            for (std::size_t i = 0; i < texts.size(); ++i)
                for (std::size_t j = i + 1; j < texts.size(); j += 7) {
                    const int byRank = (rank[i] > rank[j]) - (rank[i] < rank[j]);
                    ASSERT_EQ(byRank, CompareProc(texts[i], texts[j], type))
                        << "type " << type << ": '" << texts[i] << "' vs '" << texts[j] << "'";
                }
        }
    }
    EXPECT_TRUE(QuickCollationAvailable());
}

TEST(ItemStore, SortsByTypeWithWeightsInBothDirections)
{
    struct Case {
        int type;
        V texts;          // column 1 in insertion order
        V ascending;      // column 1 after an ascending sort
    };
    const Case cases[] = {
        {COLUMN_NUMBER, {"10", "9", "100", "9,5"}, {"9", "9,5", "10", "100"}},
        {COLUMN_DATE, {"01.02.2009", "31.01.2009", "1.2.2009", "15.06.1990"},
         {"15.06.1990", "31.01.2009", "01.02.2009", "1.2.2009"}},
        {COLUMN_MONTH, {"2/2001", "12/2000", "02/2001"}, {"12/2000", "02/2001", "2/2001"}},
        {COLUMN_TEXT, {"Березовка", "анино", "Ёлкино", "Елино"}, {"анино", "Березовка", "Елино", "Ёлкино"}},
    };
    RussianLocale ru;
    for (const Case& c : cases) {
        GUICItemStore s;
        std::vector<std::vector<std::string>> rows;
        for (const auto& t : c.texts) rows.push_back({"n", t});
        rows.push_back({"", "0"});
        rows.push_back({"Итого", "1"});
        Fill(s, 2, rows);
        const int last = s.GetCount() - 1;
        s.SetWeight(last - 1, 1);
        s.SetWeight(last, 2);

        ASSERT_EQ(s.Sort(1, 0, c.type), 1);
        V expected = c.ascending;
        expected.push_back("0");
        expected.push_back("1");
        EXPECT_EQ(Column(s, 1), expected) << "type " << c.type;

        ASSERT_EQ(s.Sort(1, 1, c.type), 1);
        V descending(c.ascending.rbegin(), c.ascending.rend());
        descending.push_back("0");
        descending.push_back("1");
        EXPECT_EQ(Column(s, 1), descending) << "type " << c.type << " descending";
        EXPECT_EQ(Column(s, 0).back(), "Итого");
    }
}

TEST(ItemStore, ShellSortKeepsItsOrderOfEqualKeysAndReversesFirst)
{
    // Equal texts are not ordered by the comparison; the sort's gap sequence
    // and the reversal before a change of direction decide where they go.
    GUICItemStore s;
    Fill(s, 2, {{"a", "1"}, {"b", "2"}, {"c", "1"}, {"d", "2"}, {"e", "1"}, {"f", "1"}, {"g", "2"}});
    s.Sort(1, 0, COLUMN_NUMBER);
    EXPECT_EQ(Column(s, 0), (V{"a", "c", "e", "f", "b", "d", "g"}));
    // Same column, other direction: reversed first, then nothing moves.
    s.Sort(1, 1, COLUMN_NUMBER);
    EXPECT_EQ(Column(s, 0), (V{"g", "d", "b", "f", "e", "c", "a"}));
    EXPECT_EQ(s.GetLastSortColumn(), 1);
    EXPECT_EQ(s.GetLastSortDirection(), 1);
    // Another column does not reverse.
    s.Sort(0, 0, COLUMN_TEXT);
    EXPECT_EQ(Column(s, 0), (V{"a", "b", "c", "d", "e", "f", "g"}));
    EXPECT_EQ(s.Sort(2, 0, COLUMN_TEXT), 0);  // no such column
    EXPECT_EQ(s.Sort(-1, 0, COLUMN_TEXT), 0);
}

TEST(ItemStore, LargeSortMatchesAShellSortWithThePlainComparison)
{
    // 3000 rows (past the gap 2161) of dates with many equal keys: the
    // store's order must be the one the plain comparison gives.
    std::mt19937 rng(11);
    GUICItemStore s;
    s.InsertColumn(0);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string t = std::to_string(1 + rng() % 28) + (rng() % 2 ? "." : "/") + std::to_string(1 + rng() % 12) +
                        "." + std::to_string(1990 + rng() % 5);
        texts.push_back(t);
        s.InsertRow(i, t);
        if (rng() % 50 == 0) s.SetWeight(i, 1);
    }
    std::vector<int> weights;
    for (int i = 0; i < 3000; ++i) weights.push_back(s.Weight(i));
    s.Sort(0, 1, COLUMN_DATE);

    std::vector<int> order(3000);
    for (int i = 0; i < 3000; ++i) order[i] = i;
    for (int gap : {64769, 36289, 16001, 8929, 3905, 2161, 929, 505, 209, 109, 41, 19, 5, 1}) {
        if (gap >= 3000) continue;
        for (int i = gap; i < 3000; ++i) {
            const int v = order[i];
            int j = i;
            auto cmp = [&](int a, int b) {
                if (weights[a] != weights[b]) return weights[a] - weights[b];
                return -CompareProc(texts[a], texts[b], COLUMN_DATE);
            };
            while (j >= gap && cmp(v, order[j - gap]) < 0) {
                order[j] = order[j - gap];
                j -= gap;
            }
            order[j] = v;
        }
    }
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(s.KeyOf(i), order[i] + 1) << "row " << i;
}

TEST(ItemStore, InsertDeleteAndKeys)
{
    GUICItemStore s;
    s.InsertColumn(0);
    s.InsertColumn(1);
    GUICListItem it;
    it.mask = LVIF_TEXT | LVIF_STATE | LVIF_PARAM;
    it.iItem = 50;  // beyond the end: appended
    it.text = QStringLiteral("Первая");
    it.state = LVIS_SELECTED | LVIS_CHECKED;
    it.stateMask = LVIS_SELECTED;
    it.lParam = 77;
    EXPECT_EQ(s.Insert(it), 0);
    EXPECT_EQ(s.State(0), unsigned(LVIS_SELECTED));  // state = state & mask
    EXPECT_EQ(s.Data(0), quintptr(77));
    EXPECT_EQ(s.Image(0, 0), 0);   // no image flag: image 0
    EXPECT_EQ(s.Image(0, 1), -1);
    it.mask = LVIF_TEXT;
    it.iItem = 0;
    it.text = QStringLiteral("Нулевая");
    EXPECT_EQ(s.Insert(it), 0);
    EXPECT_EQ(s.State(0), unsigned(LVIS_UNCHECKED));
    EXPECT_EQ(s.Text(1, 0), "Первая");
    EXPECT_EQ(s.KeyOf(0), 2);
    EXPECT_EQ(s.KeyOf(1), 1);

    s.DeleteAll();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.InsertRow(0, "после очистки"), 0);
    EXPECT_EQ(s.KeyOf(0), 3);  // keys are never used again
    EXPECT_TRUE(s.Delete(0));
    EXPECT_FALSE(s.Delete(0));
    EXPECT_EQ(s.InsertRow(5, "x"), 0);
    EXPECT_EQ(s.KeyOf(0), 4);
    EXPECT_EQ(s.RowOfKey(4), 0);
    EXPECT_EQ(s.RowOfKey(3), -1);
}

TEST(ItemStore, ColumnsNeverDropSubItemZero)
{
    GUICItemStore s;
    Fill(s, 3, {{"a0", "a1", "a2"}});
    s.DeleteColumn(0);  // sub-item 0 stays: only the count changes
    EXPECT_EQ(s.GetColumnCount(), 2);
    EXPECT_EQ(s.SubItemCount(0), 3);
    EXPECT_EQ(s.Text(0, 0), "a0");
    s.DeleteColumn(1);
    EXPECT_EQ(s.SubItemCount(0), 2);
    EXPECT_EQ(s.Text(0, 1), "a2");
    s.InsertColumn(1);
    EXPECT_EQ(s.Text(0, 1), "");
    EXPECT_EQ(s.Text(0, 2), "a2");
    s.DeleteColumn(5);
    s.DeleteColumn(5);
    s.DeleteColumn(5);
    EXPECT_EQ(s.GetColumnCount(), 0);  // never below 0
}

TEST(ItemStore, GetSetStatesAndSubItems)
{
    GUICItemStore s;
    Fill(s, 2, {{"a", "b"}, {"c", "d"}});
    GUICListItem it;
    it.iItem = 1;
    it.iSubItem = 4;  // beyond the end: grows
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.text = QStringLiteral("далеко");
    it.iImage = 3;
    EXPECT_TRUE(s.Set(it));
    EXPECT_EQ(s.SubItemCount(1), 5);
    EXPECT_EQ(s.Text(1, 4), "далеко");
    EXPECT_EQ(s.Image(1, 4), 3);
    it.iSubItem = -1;
    EXPECT_FALSE(s.Set(it));

    // Only one focused row.
    s.SetState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    s.SetState(1, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(s.State(0) & LVIS_FOCUSED, 0u);
    EXPECT_EQ(s.FocusedRow(), 1);

    // Sub-items other than 0 have no state image.
    GUICListItem get;
    get.iItem = 0;
    get.iSubItem = 1;
    get.mask = LVIF_STATE | LVIF_TEXT;
    get.stateMask = ~0u;
    EXPECT_TRUE(s.Get(get));
    EXPECT_EQ(get.state, unsigned(LVIS_SELECTED));
    EXPECT_EQ(get.text, QStringLiteral("b"));
    get.iSubItem = 0;
    get.cchTextMax = 1;
    s.Get(get);
    EXPECT_EQ(get.state, unsigned(LVIS_SELECTED | LVIS_UNCHECKED));
    EXPECT_EQ(get.text, QString());

    // Reported state changes: the bits that differ take the new values.
    s.ApplyStateChange(-1, LVIS_CHECKED, LVIS_UNCHECKED);
    EXPECT_EQ(s.State(0) & LVIS_STATEIMAGEMASK, unsigned(LVIS_CHECKED));
    EXPECT_EQ(s.State(1) & LVIS_STATEIMAGEMASK, unsigned(LVIS_CHECKED));
    s.ApplyStateChange(0, 0, 0, LVIS_SELECTED);
    EXPECT_EQ(s.State(0) & LVIS_SELECTED, 0u);
}

TEST(ItemStore, FindByTextAndData)
{
    GUICItemStore s;
    Fill(s, 1, {{"Омск"}, {"омск"}, {"Омский район"}, {"Томск"}});
    s.SetData(3, 42);
    GUICFindInfo f;
    f.flags = LVFI_STRING;
    f.psz = QStringLiteral("омск");
    EXPECT_EQ(s.Find(f, -1), 1);  // case counts
    EXPECT_EQ(s.Find(f, 1), -1);  // from the row after the start
    f.flags |= LVFI_WRAP;
    EXPECT_EQ(s.Find(f, 1), 1);
    f.flags = LVFI_PARTIAL;
    f.psz = QStringLiteral("Омск");
    EXPECT_EQ(s.Find(f, 0), 2);
    f.flags = LVFI_PARAM;
    f.lParam = 42;
    EXPECT_EQ(s.Find(f, -1), 3);
    f.flags = LVFI_NEARESTXY;
    EXPECT_EQ(s.Find(f, -1), -1);
}
