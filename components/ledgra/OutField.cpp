#include "components/ledgra/OutField.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "components/ledgra/DefaultFields.h"
#include "platform/cnumber.h"
#include "components/ledgra/ODBCTable.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "platform/recode.h"
#include "platform/folders.h"

namespace {

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

bool IsNumber(const std::string& t)
{
    if (t.empty()) return false;
    char* end = nullptr;
    double v = platform::StrtodC(t.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

bool IsNumericType(char t) { return t == 'N' || t == 'F'; }

// A number written the plain way ("-12", "+3.25", ".5", "7."): an optional
// sign, digits with at most one decimal point, at least one digit. Such a
// text always reads back whole as a finite number.
bool PlainDecimal(const char* p, size_t n)
{
    size_t i = 0;
    if (i < n && (p[i] == '-' || p[i] == '+')) ++i;
    bool digit = false, point = false;
    for (; i < n; ++i) {
        if (p[i] >= '0' && p[i] <= '9') digit = true;
        else if (p[i] == '.' && !point) point = true;
        else return false;
    }
    return digit;
}

}  // namespace

int COutFieldArray::Find(const std::string& fieldName) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (EqualNoCase(fields_[i].name, fieldName)) return static_cast<int>(i);
    return -1;
}

int COutFieldArray::SetFromTable(CODBCTable& table, int)
{
    RemoveAll();
    if (!table.IsOpen()) return 0;
    for (int i = 0; i < table.GetFieldCount(); ++i) {
        const DbfColumn& c = table.GetColumn(i);
        COutField f;
        f.name = c.name;
        f.dbfType = c.type;
        f.width = c.width;
        f.decimals = c.decimals;
        if (c.type == 'C') f.type = kFieldText;
        else if (IsNumericType(c.type)) f.type = c.decimals > 0 ? kFieldDouble : kFieldInteger;
        else f.type = kFieldOther;
        if (const ledgra::DefaultField* d = ledgra::FindDefaultField(c.name)) {
            f.content = d->content;
            f.caption = d->captionUtf8;
        } else {
            f.content = ledgra::ContentNone;
            f.caption = c.name;
        }
        fields_.push_back(f);
    }
    return GetSize();
}

int COutFieldArray::CreateTable(CODBCTable& table, const std::string& tableName, unsigned flags)
{
    std::vector<DbfColumn> columns;
    for (const COutField& f : fields_) {
        DbfColumn c;
        c.name = f.name;
        switch (f.type) {
        case kFieldText: {
            c.type = 'C';
            const int need = ledgra::TextWidthFor(f.content);
            c.width = f.width > 0 ? std::max(f.width, f.content ? need : 0) : need;
            break;
        }
        case kFieldDouble:
            c.type = 'N';
            c.width = std::max(f.width, ledgra::kDoubleWidth);
            c.decimals = f.dbfType && f.decimals > 0 ? f.decimals : ledgra::kDoubleDecimals;
            break;
        case kFieldInteger:
            c.type = 'N';
            c.width = std::max(f.width, ledgra::kIntegerWidth);
            break;
        default:  // carried along as it was in its table
            c.type = f.dbfType ? f.dbfType : 'C';
            c.width = f.width > 0 ? f.width : 254;
            c.decimals = f.decimals;
            break;
        }
        columns.push_back(c);
    }
    return table.Create(tableName, columns, flags);
}

std::vector<int> COutFieldArray::MatchColumns(const std::vector<std::string>& sourceNames,
                                               const std::vector<std::string>& targetNames)
{
    // Exact names first, so that "name" and "NAME" each find their own;
    // then names that differ only in case (dBASE readers treat those as one).
    std::vector<int> from(targetNames.size(), -1);
    std::vector<bool> used(sourceNames.size(), false);
    for (size_t t = 0; t < targetNames.size(); ++t)
        for (size_t s = 0; s < sourceNames.size(); ++s)
            if (!used[s] && sourceNames[s] == targetNames[t]) {
                from[t] = static_cast<int>(s);
                used[s] = true;
                break;
            }
    for (size_t t = 0; t < targetNames.size(); ++t) {
        if (from[t] >= 0) continue;
        for (size_t s = 0; s < sourceNames.size(); ++s)
            if (!used[s] && EqualNoCase(sourceNames[s], targetNames[t])) {
                from[t] = static_cast<int>(s);
                used[s] = true;
                break;
            }
    }
    return from;
}

std::vector<std::string> COutFieldArray::ColumnsLeftOut(const CODBCTable& source) const
{
    std::vector<std::string> sourceNames, targetNames;
    for (int i = 0; i < source.GetFieldCount(); ++i) sourceNames.push_back(source.GetColumn(i).name);
    for (const COutField& f : fields_) targetNames.push_back(f.name.substr(0, 10));
    const std::vector<int> from = MatchColumns(sourceNames, targetNames);
    std::vector<bool> kept(sourceNames.size(), false);
    for (int s : from)
        if (s >= 0) kept[static_cast<size_t>(s)] = true;
    std::vector<std::string> left;
    for (size_t s = 0; s < sourceNames.size(); ++s)
        if (!kept[s]) left.push_back(sourceNames[s]);
    return left;
}

int COutFieldArray::Loadtable(CODBCTable& table, const platform::ManualResetEvent* cancel)
{
    if (!table.IsWriting()) return 0;
    std::error_code ec;
    if (!std::filesystem::exists(platform::ExistingSpelling(folder + name + ".dbf"), ec)) return 1;  // nothing to bring over
    CODBCTable source;
    source.OpenDBFfromPath(folder);
    if (!source.OpenTable(name)) {
        table.error_ = source.GetLastError();
        return 0;
    }
    const std::string sourcePath = folder + name + ".dbf";
    // Column of the source for every column of the new table, -1 for none.
    std::vector<std::string> sourceNames, targetNames;
    for (int i = 0; i < source.GetFieldCount(); ++i) sourceNames.push_back(source.GetColumn(i).name);
    for (int i = 0; i < table.GetFieldCount(); ++i) targetNames.push_back(table.GetColumn(i).name);
    const std::vector<int> from = MatchColumns(sourceNames, targetNames);

    // The old text is read in its own code page and written in the new
    // table's; a code page that cannot be read is refused, never relabelled.
    const int targetCp = table.CodePage();
    const int sourceCp = source.CodePage() ? source.CodePage() : targetCp;  // unmarked: as the new one
    const char* sourceName = CODBCTable::IconvName(sourceCp);
    const char* targetName = CODBCTable::IconvName(targetCp);
    if (!sourceName || !targetName) {
        const std::string& named = source.CodePageText();
        table.error_ = "Кодировка таблицы " + sourcePath + " не распознана (" +
                       (named.empty() ? std::string("байт языкового драйвера в заголовке")
                                      : "\"" + (platform::IsValidUtf8(named) ? named : platform::AnsiToUtf8(named)) + "\"") +
                       "); её текст нельзя перенести без искажений";
        table.failed_ = true;
        return 0;
    }
    bool memo = false;
    for (int i = 0; i < table.GetFieldCount(); ++i) memo = memo || table.GetColumn(i).type == 'M';
    if (memo && (source.version_ & 0x80 || source.version_ == 0xF5 || source.version_ == 0x30))
        table.version_ = source.version_;  // the memo file beside the table stays valid for the pointers

    // How each column of the new table is filled, worked out once: most
    // cells are copied byte for byte straight between the two records, a
    // numeric cell holding a plain decimal number is moved to the right as
    // it is; what is left (text to recode, other kinds into text, numbers
    // in other notations) goes cell by cell through its value.
    enum class Fill { Bytes, Number, ByValue };
    struct ColumnPlan {
        int t = 0, s = 0;
        Fill how = Fill::ByValue;
    };
    std::vector<ColumnPlan> plans;
    for (int t = 0; t < table.GetFieldCount(); ++t) {
        const int s = from[static_cast<size_t>(t)];
        if (s < 0) continue;
        const char tt = table.GetColumn(t).type, st = source.GetColumn(s).type;
        ColumnPlan p{t, s, Fill::ByValue};
        if (IsNumericType(tt)) p.how = Fill::Number;
        else if (tt == 'C' && st == 'C' && sourceCp == targetCp) p.how = Fill::Bytes;
        else if (tt != 'C' && tt == st) p.how = Fill::Bytes;
        else if (tt != 'C' || st == 'M') continue;  // nothing to bring over
        plans.push_back(p);
    }

    // One record of the source (its bytes at `src`) as a new row.
    std::string text;
    auto copyRow = [&](const char* src, int r) {
        const int row = table.AddRecord(0);
        if (row < 0) return false;
        char* dst = table.buf_.data();  // blanks, as AddRecord left it
        if (src[0] == '*') dst[0] = '*';
        for (const ColumnPlan& p : plans) {
            const DbfColumn& tc = table.columns_[static_cast<size_t>(p.t)];
            const DbfColumn& sc = source.columns_[static_cast<size_t>(p.s)];
            const char* cell = src + 1 + sc.offset;
            char* out = dst + 1 + tc.offset;
            const size_t sw = static_cast<size_t>(sc.width), tw = static_cast<size_t>(tc.width);
            if (p.how == Fill::Bytes) {
                std::memcpy(out, cell, std::min(sw, tw));
                continue;
            }
            if (p.how == Fill::Number) {
                size_t b = 0, e = sw;
                while (b < e && cell[b] == ' ') ++b;
                while (e > b && cell[e - 1] == ' ') --e;
                if (b == e) continue;  // blank stays blank
                if (e - b <= tw && PlainDecimal(cell + b, e - b)) {
                    std::memcpy(out + (tw - (e - b)), cell + b, e - b);
                    continue;
                }
            }
            // Cell by cell, through the value.
            std::string raw(cell, sw);
            if (tc.type == 'C') {
                if (sc.type == 'C') {
                    while (!raw.empty() && raw.back() == ' ') raw.pop_back();
                    if (!platform::RecodeStrict(raw, sourceName, targetName, text) ||
                        static_cast<int>(text.size()) > tc.width) {
                        table.error_ = "Значение поля " + sc.name + " в записи " + std::to_string(r + 1) + " таблицы " +
                                       sourcePath + " нельзя записать в кодировке " + targetName + " без искажений";
                        table.failed_ = true;
                        return false;
                    }
                    table.SetRaw(row, p.t, text);
                } else if (sc.type != 'M') {
                    table.SetRaw(row, p.t, Trim(raw));
                }
            } else {  // numeric
                std::string v = Trim(raw);
                if (!IsNumber(v)) continue;
                if (static_cast<int>(v.size()) <= tc.width) table.SetRaw(row, p.t, std::string(static_cast<size_t>(tc.width) - v.size(), ' ') + v);
                else table.SetFieldValueN(row, p.t, platform::StrtodC(v.c_str(), nullptr));
            }
        }
        return true;
    };
    auto cancelled = [&]() {
        if (!cancel || !cancel->IsSet()) return false;
        table.error_ = std::string("Перенос записей прерван");
        return true;
    };

    // When the new table has the old one's layout (every column at the same
    // place with the same width, each copied as it stands), a row that the
    // plan would leave byte for byte as it is (a plain deletion flag,
    // numbers blank or already right-aligned plain decimals) is copied
    // whole, in blocks; only the others go through the plan. Adding to a
    // table this program wrote is then a block copy.
    bool sameLayout = source.recordLength_ == table.recordLength_ &&
                      plans.size() == static_cast<size_t>(table.GetFieldCount());
    std::vector<std::pair<size_t, size_t>> numbers;  // offset in the record, width
    for (const ColumnPlan& p : plans) {
        if (!sameLayout) break;
        const DbfColumn& tc = table.columns_[static_cast<size_t>(p.t)];
        const DbfColumn& sc = source.columns_[static_cast<size_t>(p.s)];
        sameLayout = tc.offset == sc.offset && tc.width == sc.width && tc.type == sc.type && tc.width > 0 &&
                     (p.how == Fill::Bytes || p.how == Fill::Number);
        if (p.how == Fill::Number) numbers.emplace_back(1 + static_cast<size_t>(tc.offset), static_cast<size_t>(tc.width));
    }
    auto asItStands = [&](const char* rec) {
        if (rec[0] != ' ' && rec[0] != '*') return false;
        for (const auto& [offset, width] : numbers) {
            const char* cell = rec + offset;
            size_t b = 0;
            while (b < width && cell[b] == ' ') ++b;
            if (b < width && (cell[width - 1] == ' ' || !PlainDecimal(cell + b, width - b))) return false;
        }
        return true;
    };

    const int count = source.GetRecordCount();
    int r = 0;
    if (sameLayout && count > 0) {
        const size_t length = static_cast<size_t>(table.recordLength_);
        const int perBlock = static_cast<int>(std::max<size_t>(1, (1u << 20) / length));
        std::vector<char> block(static_cast<size_t>(perBlock) * length);
        while (r < count) {
            if (cancelled()) return 0;
            const int n = std::min(perBlock, count - r);
            if (!source.ReadRecords(r, n, block.data())) break;  // the record by record way names the one
            int whole = 0;  // first record of the block not yet written
            for (int i = 0; i < n; ++i) {
                const char* rec = block.data() + static_cast<size_t>(i) * length;
                if (asItStands(rec)) continue;
                if (!table.AppendRecords(block.data() + static_cast<size_t>(whole) * length, i - whole)) return 0;
                if (!copyRow(rec, r + i)) return 0;
                whole = i + 1;
            }
            if (!table.AppendRecords(block.data() + static_cast<size_t>(whole) * length, n - whole)) return 0;
            r += n;
        }
    }
    for (; r < count; ++r) {
        if ((r & 4095) == 0 && cancelled()) return 0;
        if (!source.LoadRecord(r)) {
            table.error_ = "Не удалось прочитать запись " + std::to_string(r + 1) + " таблицы " + sourcePath;
            table.failed_ = true;
            return 0;
        }
        if (!copyRow(source.buf_.data(), r)) return 0;
    }
    if (table.failed_) return 0;
    return 1;
}

void COutFieldArray::SetConstFields(CODBCTable& table, int record, int)
{
    for (const COutField& f : fields_)
        if (f.constant) table.SetFieldValue(record, f.name, f.constValue);
}
