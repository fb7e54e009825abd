#pragma once
// The smart list's own item store (custom mode): the display order of item
// keys and one record per item, free of any widget. The list view shows
// row i as the record whose key is order[i]; a sort permutes only the
// order, never the records.
//
// Texts are kept as UTF-8, all texts of a record packed into one string, so
// that a million rows of four columns fit in well under 200 MB.
#include "tessel/lists/ListCompare.h"
#include "tessel/support/Locks.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// What an item description carries (the mask of GUICListItem).
enum : unsigned {
    LVIF_TEXT = 0x1,
    LVIF_IMAGE = 0x2,
    LVIF_PARAM = 0x4,
    LVIF_STATE = 0x8,
    LVIF_INDENT = 0x10,
};

// Item state bits.
enum : unsigned {
    LVIS_FOCUSED = 0x1,
    LVIS_SELECTED = 0x2,
    LVIS_CUT = 0x4,
    LVIS_DROPHILITED = 0x8,
    LVIS_OVERLAYMASK = 0xF00,
    LVIS_STATEIMAGEMASK = 0xF000,
    LVIS_UNCHECKED = 0x1000,  // check-box state image 1
    LVIS_CHECKED = 0x2000,    // check-box state image 2
};

// How FindItem searches.
enum : unsigned {
    LVFI_PARAM = 0x1,
    LVFI_STRING = 0x2,
    LVFI_SUBSTRING = 0x4,
    LVFI_PARTIAL = 0x8,
    LVFI_WRAP = 0x20,
    LVFI_NEARESTXY = 0x40,
};

} // namespace tessel

// An item description: which fields count is said by the mask.
struct GUICListItem {
    unsigned mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    unsigned state = 0;
    unsigned stateMask = 0;
    QString text;
    int cchTextMax = 1024;  // characters of text a read may deliver, the end included
    int iImage = 0;
    int iIndent = 0;
    quintptr lParam = 0;
};

// A find request.
struct GUICFindInfo {
    unsigned flags = tessel::LVFI_STRING;
    QString psz;
    quintptr lParam = 0;
};

class GUICItemStore {
public:
    GUICItemStore();
    ~GUICItemStore();
    GUICItemStore(const GUICItemStore&) = delete;
    GUICItemStore& operator=(const GUICItemStore&) = delete;

    int GetCount() const { return static_cast<int>(order_.size()); }
    int GetColumnCount() const { return columns_; }

    // Makes a record from the description (mask, index, text, state and
    // state mask, image, indent, data) and puts it at the index, or at the
    // end for an index past the end; returns its row.
    int Insert(const GUICListItem& item);
    // Same, with the texts of further sub-items (UTF-8): for filling
    // quickly.
    int InsertRow(int index, std::string_view text0, quintptr data = 0);
    bool Delete(int row);
    void DeleteAll();  // the key counter stays: keys are never used twice

    // Reads the fields the mask names (text for iSubItem); false for a row
    // that does not exist.
    bool Get(GUICListItem& item) const;
    // Writes them; false for a row that does not exist or a negative
    // sub-item. A sub-item beyond the end grows the record.
    bool Set(const GUICListItem& item);

    void InsertColumn(int position);
    void DeleteColumn(int position);  // sub-item 0 is never removed

    // Sorts the display order by a column; 0 for a column outside the
    // store, else 1.
    int Sort(int column, int descending, int type);
    int GetLastSortColumn() const { return lastColumn_; }
    int GetLastSortDirection() const { return lastDirection_; }

    // The find request from row `start` on (see GUICSmartList::FindItem).
    int Find(const GUICFindInfo& info, int start) const;

    // The state change a list view reports: for every bit that differs
    // between oldState and newState the record takes the new value. Row -1
    // means every record.
    void ApplyStateChange(int row, unsigned newState, unsigned oldState);
    // The same for rows first..last.
    void ApplyStateChange(int first, int last, unsigned newState, unsigned oldState);

    // Direct access for the view and for quick filling.
    std::string_view Text(int row, int subItem) const;
    bool SetText(int row, int subItem, std::string_view utf8);
    unsigned State(int row) const;
    bool SetState(int row, unsigned state, unsigned mask);
    quintptr Data(int row) const;
    bool SetData(int row, quintptr data);
    std::uint64_t Data64(int row) const;
    bool SetData64(int row, std::uint64_t data);
    int Weight(int row) const;
    bool SetWeight(int row, int weight);
    int Image(int row, int subItem) const;   // -1 when none
    int Indent(int row, int subItem) const;
    int SubItemCount(int row) const;
    // The row that has the focus, or -1.
    int FocusedRow() const;

    // The key of a row (0 for none) and the last key given out.
    int KeyOf(int row) const;
    int GetKeyCounter() const { return counter_; }
    // The row of the record with this key, or -1.
    int RowOfKey(int key) const;

private:
    struct SubExtra {
        std::int32_t image = -1;
        std::int32_t indent = 0;
    };
    struct Record {
        std::uint32_t key = 0;
        std::uint32_t state = tessel::LVIS_UNCHECKED;
        std::int32_t weight = 0;
        std::uint32_t subCount = 1;
        std::int32_t image0 = -1;
        std::int32_t indent0 = 0;
        quintptr data = 0;
        std::uint64_t data64 = 0;
        std::string texts;                          // length-prefixed UTF-8 texts, one per sub-item
        std::unique_ptr<std::vector<SubExtra>> extras;  // images/indents of sub-items >= 1, when set
    };

    bool ValidRow(int row) const { return row >= 0 && row < GetCount(); }
    Record& Rec(int row) { return records_[order_[static_cast<std::size_t>(row)]]; }
    const Record& Rec(int row) const { return records_[order_[static_cast<std::size_t>(row)]]; }
    std::uint32_t NewRecord();
    void WriteState(std::uint32_t slot, unsigned state);
    static std::string_view SubText(const Record& r, int sub);
    static void SetSubText(Record& r, int sub, std::string_view text);
    static void GrowTo(Record& r, int count);
    static SubExtra& Extra(Record& r, int sub);

    // Ranks of the texts of one column, by slot, kept while no text
    // changes: sorting the same column the other way needs no new ranks.
    std::uint64_t version_ = 0;
    std::uint64_t rankVersion_ = ~std::uint64_t(0);
    int rankColumn_ = -1;
    int rankType_ = -1;
    std::vector<std::uint32_t> rankBySlot_;

    mutable GUICSmartLocker lock_{1000};
    int columns_ = 0;
    int lastColumn_ = -1;
    int lastDirection_ = -1;
    std::vector<std::uint32_t> order_;  // slots in display order
    std::deque<Record> records_;        // slots (a deque: growing never copies them); a free slot has key 0
    std::vector<std::uint32_t> free_;
    int counter_ = 0;
    std::int64_t focused_ = -1;  // slot of the focused record
};
