/*
 * Stores list rows apart from any widget: records live in a deque addressed by slot, and order_
 * lists the slots in display order, so sorting moves only slot numbers. Deleted slots are blanked
 * (key 0) and reused through free_. Each record packs all its sub-item texts into one string of
 * length-prefixed UTF-8 entries. Locate walks those prefixes to reach entry k, and SetSubText
 * rewrites one entry in place. Every state write goes through WriteState, which keeps at most one
 * record focused. version_ rises on text and structure changes and decides when Sort must rebuild
 * its cached per-slot ranks.
 */
#include "tessel/lists/ItemStore.h"

#include <algorithm>
#include <cstring>

using namespace tessel;

namespace {

// The packed texts: each text is its length (7 bits a byte, low bits first,
// high bit = more follows), then its bytes.
std::size_t GetLength(std::string_view s, std::size_t& p)
{
    // Decodes a little-endian base-128 length and leaves p just past it. Example: bytes 0x96 0x01
    // give 0x16 | (1 << 7) = 150. A prefix cut off by the string's end yields what was read so
    // far.
    std::size_t len = 0;
    int shift = 0;
    while (p < s.size()) {
        const auto b = static_cast<unsigned char>(s[p++]);
        len |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
    }
    return len;
}

// The byte range [begin, end) of entry `sub`, its text starting at `text`.
struct Entry {
    std::size_t begin = 0, text = 0, end = 0;
};

// Skips `sub` entries, each a prefix plus that many bytes. When the string runs out first, every
// position is the string's end. end is clamped so a damaged length never reaches past the string.
Entry Locate(std::string_view s, int sub)
{
    std::size_t p = 0;
    for (int k = 0; k < sub && p < s.size(); ++k) {
        const std::size_t len = GetLength(s, p);
        p += len;
    }
    Entry e;
    e.begin = p;
    const std::size_t len = GetLength(s, p);
    e.text = p;
    e.end = std::min(s.size(), p + len);
    return e;
}

// Holds lock_ for one scope: Lock(false) on entry and Unlock on exit, including early returns.
struct Guard {
    explicit Guard(GUICSmartLocker& l) : lock(l) { lock.Lock(false); }
    ~Guard() { lock.Unlock(); }
    GUICSmartLocker& lock;
};

} // namespace

GUICItemStore::GUICItemStore() = default;
GUICItemStore::~GUICItemStore() = default;

std::string_view GUICItemStore::SubText(const Record& r, int sub)
{
    // Sub-items outside the record read as an empty text.
    if (sub < 0 || static_cast<std::uint32_t>(sub) >= r.subCount) return {};
    const Entry e = Locate(r.texts, sub);
    return std::string_view(r.texts).substr(e.text, e.end - e.text);
}

void GUICItemStore::GrowTo(Record& r, int count)
{
    // Each added sub-item is a single zero byte, a zero-length prefix, i.e. an empty text. extras,
    // once allocated, is kept at least subCount long.
    while (r.subCount < static_cast<std::uint32_t>(count)) {
        r.texts.push_back('\0');
        ++r.subCount;
    }
    if (r.extras && r.extras->size() < r.subCount) r.extras->resize(r.subCount);
}

void GUICItemStore::SetSubText(Record& r, int sub, std::string_view text)
{
    // Growing first guarantees entry `sub` exists, so Locate finds its real range.
    GrowTo(r, sub + 1);
    const Entry e = Locate(r.texts, sub);
    char prefix[10];
    std::size_t plen = 0;
    // The length is encoded 7 bits per byte, low bits first; 10 bytes cover any 64-bit size.
    // Example: 300 becomes 0xAC 0x02.
    for (std::size_t len = text.size();;) {
        unsigned char b = len & 0x7F;
        len >>= 7;
        if (len) b |= 0x80;
        prefix[plen++] = static_cast<char>(b);
        if (!len) break;
    }
    // One replacement in place, without a temporary string.
    r.texts.replace(e.begin, e.end - e.begin, plen + text.size(), '\0');
    std::memcpy(r.texts.data() + e.begin, prefix, plen);
    if (!text.empty()) std::memcpy(r.texts.data() + e.begin + plen, text.data(), text.size());
}

GUICItemStore::SubExtra& GUICItemStore::Extra(Record& r, int sub)
{
    // extras is allocated on first use, sized to the current sub-items, and grown to reach `sub`.
    if (!r.extras) r.extras = std::make_unique<std::vector<SubExtra>>(r.subCount);
    if (r.extras->size() <= static_cast<std::size_t>(sub)) r.extras->resize(static_cast<std::size_t>(sub) + 1);
    return (*r.extras)[static_cast<std::size_t>(sub)];
}

std::uint32_t GUICItemStore::NewRecord()
{
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        // A reused slot is reset to a default record before use.
        records_[slot] = Record{};
    } else {
        slot = static_cast<std::uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[slot];
    // Keys come from ++counter_, so they start at 1 and only rise; 0 marks a free slot.
    r.key = static_cast<std::uint32_t>(++counter_);
    // A new record has one empty text per current column, and at least one.
    r.subCount = static_cast<std::uint32_t>(std::max(columns_, 1));
    r.texts.assign(r.subCount, '\0');
    return slot;
}

void GUICItemStore::WriteState(std::uint32_t slot, unsigned state)
{
    Record& r = records_[slot];
    // Only one record has the focus.
    if ((state & LVIS_FOCUSED) && focused_ >= 0 && static_cast<std::uint32_t>(focused_) != slot &&
        static_cast<std::size_t>(focused_) < records_.size())
        records_[static_cast<std::size_t>(focused_)].state &= ~LVIS_FOCUSED;
    r.state = state;
    // Clearing focus on the focused slot leaves no focus at all.
    if (state & LVIS_FOCUSED)
        focused_ = slot;
    else if (focused_ == static_cast<std::int64_t>(slot))
        focused_ = -1;
}

int GUICItemStore::Insert(const GUICListItem& item)
{
    Guard g(lock_);
    ++version_;
    const std::uint32_t slot = NewRecord();
    Record& r = records_[slot];
    // Without LVIF_STATE the row starts unchecked; with it, only the bits in stateMask are taken.
    unsigned state = LVIS_UNCHECKED;
    if (item.mask & LVIF_STATE) state = item.state & item.stateMask;
    if (item.mask & LVIF_PARAM) r.data = item.lParam;
    if (!item.text.isEmpty()) SetSubText(r, 0, item.text.toStdString());
    // Without the flags, image and indent are 0 here, not the record's default image of -1.
    r.image0 = (item.mask & LVIF_IMAGE) ? item.iImage : 0;
    r.indent0 = (item.mask & LVIF_INDENT) ? item.iIndent : 0;
    int row;
    // A negative index or one past the end appends.
    if (item.iItem >= 0 && item.iItem < GetCount()) {
        order_.insert(order_.begin() + item.iItem, slot);
        row = item.iItem;
    } else {
        order_.push_back(slot);
        row = GetCount() - 1;
    }
    // The state is written last, so the focus bookkeeping sees the record's final slot.
    WriteState(slot, state);
    return row;
}

int GUICItemStore::InsertRow(int index, std::string_view text0, quintptr data)
{
    Guard g(lock_);
    ++version_;
    const std::uint32_t slot = NewRecord();
    Record& r = records_[slot];
    // Unlike Insert, no state is written: the record keeps its default unchecked state and cannot
    // take the focus here.
    r.data = data;
    r.image0 = 0;
    if (!text0.empty()) SetSubText(r, 0, text0);
    if (index >= 0 && index < GetCount()) {
        order_.insert(order_.begin() + index, slot);
        return index;
    }
    order_.push_back(slot);
    return GetCount() - 1;
}

bool GUICItemStore::Delete(int row)
{
    if (!ValidRow(row)) return false;
    Guard g(lock_);
    ++version_;
    const std::uint32_t slot = order_[static_cast<std::size_t>(row)];
    order_.erase(order_.begin() + row);
    // The freed slot can no longer be the focused one.
    if (focused_ == static_cast<std::int64_t>(slot)) focused_ = -1;
    // The stale entry in rankBySlot_ is harmless: version_ changed, so the next Sort rebuilds the
    // ranks.
    records_[slot] = Record{};
    records_[slot].key = 0;
    free_.push_back(slot);
    return true;
}

void GUICItemStore::DeleteAll()
{
    Guard g(lock_);
    // counter_ is left alone, so keys keep rising after a clear.
    ++version_;
    order_.clear();
    order_.shrink_to_fit();
    rankBySlot_ = {};
    records_.clear();
    records_.shrink_to_fit();
    free_.clear();
    focused_ = -1;
}

bool GUICItemStore::Get(GUICListItem& item) const
{
    if (!ValidRow(item.iItem)) return false;
    const Record& r = Rec(item.iItem);
    if (item.mask & LVIF_STATE) {
        item.state = item.stateMask & r.state;
        // Sub-items other than 0 report no state image bits.
        if (item.iSubItem != 0) item.state &= ~LVIS_STATEIMAGEMASK;
    }
    if (item.mask & LVIF_PARAM) item.lParam = r.data;
    const int sub = item.iSubItem;
    // For a sub-item outside the record, image, indent and text are left as the caller set them,
    // and the call still returns true.
    if (sub >= 0 && static_cast<std::uint32_t>(sub) < r.subCount) {
        if (item.mask & LVIF_IMAGE) item.iImage = Image(item.iItem, sub);
        if (item.mask & LVIF_INDENT) item.iIndent = Indent(item.iItem, sub);
        if (item.mask & LVIF_TEXT) {
            const std::string_view t = SubText(r, sub);
            QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
            // cchTextMax counts the end too, so at most cchTextMax - 1 characters come back.
            // Example: 4 turns "Hello" into "Hel"; 0 or less gives an empty text.
            if (item.cchTextMax <= 0)
                s.clear();
            else if (s.size() > item.cchTextMax - 1)
                s.truncate(item.cchTextMax - 1);
            item.text = s;
        }
    }
    return true;
}

bool GUICItemStore::Set(const GUICListItem& item)
{
    if (!ValidRow(item.iItem)) return false;
    Record& r = Rec(item.iItem);
    if (item.mask & LVIF_STATE)
        WriteState(order_[static_cast<std::size_t>(item.iItem)],
                   (r.state & ~item.stateMask) | (item.state & item.stateMask));
    if (item.mask & LVIF_PARAM) r.data = item.lParam;
    const int sub = item.iSubItem;
    if (sub < 0) return false;
    if (static_cast<std::uint32_t>(sub) >= r.subCount) GrowTo(r, sub + 1);
    if (item.mask & LVIF_IMAGE) {
        if (sub == 0) r.image0 = item.iImage;
        else Extra(r, sub).image = item.iImage;
    }
    if (item.mask & LVIF_INDENT) {
        if (sub == 0) r.indent0 = item.iIndent;
        else Extra(r, sub).indent = item.iIndent;
    }
    if (item.mask & LVIF_TEXT) {
        // Only text writes bump version_, since only texts feed the sort ranks.
        ++version_;
        SetSubText(r, sub, item.text.toStdString());
    }
    return true;
}

void GUICItemStore::InsertColumn(int position)
{
    if (position < 0) return;
    Guard g(lock_);
    ++version_;
    for (Record& r : records_) {
        // Free slots are skipped. A record shorter than `position` is first grown, so the new
        // empty entry lands exactly at that index.
        if (r.key == 0) continue;
        GrowTo(r, position);
        const Entry e = Locate(r.texts, position);
        r.texts.insert(e.begin, 1, '\0');
        ++r.subCount;
        if (r.extras) {
            if (r.extras->size() < static_cast<std::size_t>(position)) r.extras->resize(static_cast<std::size_t>(position));
            r.extras->insert(r.extras->begin() + position, SubExtra{});
            // Inserting at 0 moves the old sub-item 0's image and indent into extras[1]; image0
            // and indent0 then go back to their defaults.
            if (position == 0) {
                // The new sub-item 0 takes the defaults; the old one moves on.
                (*r.extras)[1] = SubExtra{r.image0, r.indent0};
            }
        } else if (position == 0 && (r.image0 != -1 || r.indent0 != 0)) {
            Extra(r, 1) = SubExtra{r.image0, r.indent0};
        }
        if (position == 0) {
            r.image0 = -1;
            r.indent0 = 0;
        }
    }
    // Records created later get the new column count through NewRecord.
    ++columns_;
}

void GUICItemStore::DeleteColumn(int position)
{
    Guard g(lock_);
    ++version_;
    // Position 0 or below removes no texts, yet the column count still drops, floored at 0.
    // Records too short for `position` are left unchanged.
    if (position >= 1) {
        for (Record& r : records_) {
            if (r.key == 0 || static_cast<std::uint32_t>(position) >= r.subCount) continue;
            const Entry e = Locate(r.texts, position);
            r.texts.erase(e.begin, e.end - e.begin);
            --r.subCount;
            if (r.extras && static_cast<std::size_t>(position) < r.extras->size())
                r.extras->erase(r.extras->begin() + position);
        }
    }
    columns_ = std::max(0, columns_ - 1);
}

int GUICItemStore::Sort(int column, int descending, int type)
{
    // Only columns below the column count can be sorted, and columns_ is what bounds them.
    if (column < 0 || column >= columns_) return 0;
    Guard g(lock_);
    const int d = descending ? 1 : 0;
    // The same column the other way round: reversed first, so the sort
    // below has little left to move.
    if (column == lastColumn_ && d != lastDirection_) std::reverse(order_.begin(), order_.end());

    const std::size_t n = order_.size();
    // Ranks are rebuilt when texts or structure changed, or the column, compare type or slot count
    // differs. Otherwise a direction change reuses them.
    if (rankVersion_ != version_ || rankColumn_ != column || rankType_ != type ||
        rankBySlot_.size() != records_.size()) {
        std::vector<std::string_view> texts(n);
        for (std::size_t i = 0; i < n; ++i) texts[i] = SubText(records_[order_[i]], column);
        const std::vector<std::uint32_t> byRow = SortRanks(texts, type);
        rankBySlot_.assign(records_.size(), 0);
        // Ranks are stored by slot, so they stay valid after order_ is permuted. Free slots keep
        // rank 0 but are never in order_.
        for (std::size_t i = 0; i < n; ++i) rankBySlot_[order_[i]] = byRow[i];
        rankVersion_ = version_;
        rankColumn_ = column;
        rankType_ = type;
    }
    const std::vector<std::uint32_t>& rankOf = rankBySlot_;

    struct Row {
        std::int32_t weight;
        std::uint32_t rank;
        std::uint32_t slot;
    };
    // Weight, rank and slot are copied together so comparisons do not look up records.
    std::vector<Row> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows[i] = Row{records_[order_[i]].weight, rankOf[order_[i]], order_[i]};

    // Shell sort. The weight decides first and always ascending, so rows of
    // higher weight (totals) stay last whichever the direction.
    auto before = [d](const Row& v, const Row& k) {
        if (v.weight != k.weight) return v.weight < k.weight;
        return d ? k.rank < v.rank : v.rank < k.rank;
    };
    // Gaps not below the row count are skipped; the last gap, 1, is a plain insertion sort.
    // Example: weights 0, 0, 1 leave the weight-1 row last in both directions.
    static const std::size_t kGaps[] = {64769, 36289, 16001, 8929, 3905, 2161, 929, 505, 209, 109, 41, 19, 5, 1};
    for (std::size_t gap : kGaps) {
        if (gap >= n) continue;
        for (std::size_t i = gap; i < n; ++i) {
            const Row v = rows[i];
            std::size_t j = i;
            while (j >= gap && before(v, rows[j - gap])) {
                rows[j] = rows[j - gap];
                j -= gap;
            }
            rows[j] = v;
        }
    }
    for (std::size_t i = 0; i < n; ++i) order_[i] = rows[i].slot;
    lastColumn_ = column;
    lastDirection_ = d;
    return 1;
}

int GUICItemStore::Find(const GUICFindInfo& info, int start) const
{
    // Nearest-position searches are not supported and always fail.
    if (info.flags & LVFI_NEARESTXY) return -1;
    const int n = GetCount();
    // A negative start searches from row 0; otherwise the search begins after start.
    const int from = start < 0 ? 0 : start + 1;
    if (info.flags & LVFI_PARAM) {
        for (int row = from; row < n; ++row)
            if (Rec(row).data == info.lParam) return row;
        return -1;
    }
    if (!(info.flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING))) return -1;
    const std::string wanted = info.psz.toStdString();
    // Partial and substring searches both match a byte prefix of sub-item 0; otherwise the whole
    // text must be equal. Bytes are compared as they are, case included.
    const bool partial = info.flags & (LVFI_PARTIAL | LVFI_SUBSTRING);
    auto matches = [&](int row) {
        const std::string_view t = SubText(Rec(row), 0);
        return partial ? t.substr(0, wanted.size()) == wanted : t == wanted;
    };
    for (int row = from; row < n; ++row)
        if (matches(row)) return row;
    // Wrapping resumes at row 0 and stops before `from`. Example: start 5 in 10 rows searches
    // 6..9, then 0..5.
    if (info.flags & LVFI_WRAP)
        for (int row = 0; row < std::min(from, n); ++row)
            if (matches(row)) return row;
    return -1;
}

void GUICItemStore::ApplyStateChange(int row, unsigned newState, unsigned oldState)
{
    // Only bits that differ are copied from newState. Example: old 0x3 and new 0x1 give changed
    // 0x2, so a record loses SELECTED and keeps its focus bit.
    const unsigned changed = newState ^ oldState;
    if (row == -1) {
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const std::uint32_t slot = order_[i];
            WriteState(slot, (records_[slot].state & ~changed) | (newState & changed));
        }
        return;
    }
    if (!ValidRow(row)) return;
    const std::uint32_t slot = order_[static_cast<std::size_t>(row)];
    WriteState(slot, (records_[slot].state & ~changed) | (newState & changed));
}

void GUICItemStore::ApplyStateChange(int first, int last, unsigned newState, unsigned oldState)
{
    // first is raised to 0 and the loop stops at the last existing row.
    for (int row = std::max(0, first); row <= last && row < GetCount(); ++row)
        ApplyStateChange(row, newState, oldState);
}

std::string_view GUICItemStore::Text(int row, int subItem) const
{
    return ValidRow(row) ? SubText(Rec(row), subItem) : std::string_view();
}

bool GUICItemStore::SetText(int row, int subItem, std::string_view utf8)
{
    if (!ValidRow(row) || subItem < 0) return false;
    ++version_;
    // A sub-item past the record's end grows the record; version_ rises so ranks are rebuilt.
    SetSubText(Rec(row), subItem, utf8);
    return true;
}

unsigned GUICItemStore::State(int row) const
{
    return ValidRow(row) ? Rec(row).state : 0u;
}

bool GUICItemStore::SetState(int row, unsigned state, unsigned mask)
{
    if (!ValidRow(row)) return false;
    const std::uint32_t slot = order_[static_cast<std::size_t>(row)];
    WriteState(slot, (records_[slot].state & ~mask) | (state & mask));
    return true;
}

quintptr GUICItemStore::Data(int row) const
{
    return ValidRow(row) ? Rec(row).data : 0;
}

bool GUICItemStore::SetData(int row, quintptr data)
{
    if (!ValidRow(row)) return false;
    Rec(row).data = data;
    return true;
}

std::uint64_t GUICItemStore::Data64(int row) const
{
    return ValidRow(row) ? Rec(row).data64 : 0;
}

bool GUICItemStore::SetData64(int row, std::uint64_t data)
{
    if (!ValidRow(row)) return false;
    Rec(row).data64 = data;
    return true;
}

int GUICItemStore::Weight(int row) const
{
    return ValidRow(row) ? Rec(row).weight : 0;
}

bool GUICItemStore::SetWeight(int row, int weight)
{
    if (!ValidRow(row)) return false;
    Rec(row).weight = weight;
    return true;
}

int GUICItemStore::Image(int row, int subItem) const
{
    if (!ValidRow(row) || subItem < 0) return -1;
    const Record& r = Rec(row);
    // Sub-item 0 keeps its image in the record; other sub-items use extras, or -1 when it holds
    // none.
    if (subItem == 0) return r.image0;
    if (r.extras && static_cast<std::size_t>(subItem) < r.extras->size())
        return (*r.extras)[static_cast<std::size_t>(subItem)].image;
    return -1;
}

int GUICItemStore::Indent(int row, int subItem) const
{
    if (!ValidRow(row) || subItem < 0) return 0;
    const Record& r = Rec(row);
    if (subItem == 0) return r.indent0;
    if (r.extras && static_cast<std::size_t>(subItem) < r.extras->size())
        return (*r.extras)[static_cast<std::size_t>(subItem)].indent;
    return 0;
}

int GUICItemStore::SubItemCount(int row) const
{
    return ValidRow(row) ? static_cast<int>(Rec(row).subCount) : 0;
}

int GUICItemStore::FocusedRow() const
{
    // focused_ is a slot, so its row is found by scanning the display order.
    if (focused_ < 0) return -1;
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (order_[i] == static_cast<std::uint32_t>(focused_)) return static_cast<int>(i);
    return -1;
}

int GUICItemStore::KeyOf(int row) const
{
    return ValidRow(row) ? static_cast<int>(Rec(row).key) : 0;
}

int GUICItemStore::RowOfKey(int key) const
{
    // A key is looked up by a linear scan of the display order; deleted keys are found nowhere.
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (records_[order_[i]].key == static_cast<std::uint32_t>(key)) return static_cast<int>(i);
    return -1;
}
