#pragma once
// The four comparisons of the smart list's typed columns, free of any
// widget. Texts are UTF-8. Every comparison returns -1, 0 or 1.
//
//   text   - case-insensitive under the Russian collation;
//   number - the locale's thousands separator removed, then the leading
//            number (0 when there is none);
//   date   - "day?month?year" with any one-character separators, by year,
//            month, day; equal dates fall back to the text comparison;
//   month  - "month/year" by year, then month; equal months fall back to
//            the text comparison.
//
// SortRanks gives every text of a column a rank so that comparing ranks is
// the same as comparing the texts with CompareProc; the item store sorts
// large lists through it.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

enum ColumnType : int { COLUMN_TEXT = 0, COLUMN_NUMBER = 1, COLUMN_DATE = 2, COLUMN_MONTH = 3 };

int CompareStrings(std::string_view a, std::string_view b);
int CompareNumbers(std::string_view a, std::string_view b);
int CompareDates(std::string_view a, std::string_view b);
int CompareMonths(std::string_view a, std::string_view b);
// Picks the comparison by column type; any other type compares equal.
int CompareProc(std::string_view a, std::string_view b, int type);

// The pieces, for tests and for the store.
// The number a text stands for: the thousands separators of the current
// locale removed, then the leading number ("12,5" and "12.5" both read
// 12.5 where the locale's decimal separator is a comma).
double NumberValue(std::string_view text);
// "%d%c%d%c%d": year << 16 | month << 8 | day from the low 16/8/8 bits.
std::uint32_t DateKey(std::string_view text);
// "%d/%d": year << 16 | month from the low 16 bits of each.
std::uint32_t MonthKey(std::string_view text);

// The thousands separator the number comparison removes: the group
// separator of the current (default) QLocale. Where it is a kind of blank
// (a Russian locale writes 1 234 567 with a no-break space), the ordinary
// blank, the no-break space and the narrow no-break space all count.
std::vector<std::string> ThousandsSeparators();

// Ranks for `texts` under `type`: rank[i] < rank[j] exactly when
// CompareProc(texts[i], texts[j], type) < 0, equal ranks for texts that
// compare equal. Types outside 0..3 give every text rank 0.
std::vector<std::uint32_t> SortRanks(const std::vector<std::string_view>& texts, int type);

// Whether the quick collation key (see ListCompare.cpp) is in use; false
// when the collator of this system does not behave as the key assumes, in
// which case ranks come from the collator alone.
bool QuickCollationAvailable();

} // namespace tessel
