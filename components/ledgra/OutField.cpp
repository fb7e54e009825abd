#include "components/ledgra/OutField.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "components/ledgra/DefaultFields.h"
#include "components/ledgra/ODBCTable.h"
#include "platform/codepage.h"
#include "platform/event.h"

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
    double v = std::strtod(t.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v);
}

bool IsNumericType(char t) { return t == 'N' || t == 'F'; }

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
            f.caption = platform::Utf8ToAnsi(d->captionUtf8);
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

int COutFieldArray::Loadtable(CODBCTable& table, const platform::ManualResetEvent* cancel)
{
    if (!table.IsWriting()) return 0;
    std::error_code ec;
    if (!std::filesystem::exists(folder + name + ".dbf", ec)) return 1;  // nothing to bring over
    CODBCTable source;
    source.OpenDBFfromPath(folder);
    if (!source.OpenTable(name)) {
        table.error_ = source.GetLastError();
        return 0;
    }
    // Column of the source for every column of the new table, -1 for none.
    std::vector<int> from(static_cast<size_t>(table.GetFieldCount()), -1);
    for (int t = 0; t < table.GetFieldCount(); ++t) from[static_cast<size_t>(t)] = source.GetFieldN(table.GetColumn(t).name);
    const int targetCp = table.CodePage();
    const int sourceCp = source.CodePage() ? source.CodePage() : targetCp;  // unmarked: as the new one

    for (int r = 0; r < source.GetRecordCount(); ++r) {
        if (cancel && (r & 4095) == 0 && cancel->IsSet()) {
            table.error_ = platform::Utf8ToAnsi("Перенос записей прерван");
            return 0;
        }
        const int row = table.AddRecord(0);
        if (row < 0) return 0;
        if (source.IsDeleted(r)) table.SetDeleted(row, true);
        for (int t = 0; t < table.GetFieldCount(); ++t) {
            const int s = from[static_cast<size_t>(t)];
            if (s < 0) continue;
            const DbfColumn& tc = table.GetColumn(t);
            const DbfColumn& sc = source.GetColumn(s);
            std::string raw = source.GetRaw(r, s);
            if (tc.type == 'C') {
                if (sc.type == 'C') {
                    if (sourceCp == 866 && targetCp == 1251) raw = platform::OemToAnsi(raw);
                    else if (sourceCp == 1251 && targetCp == 866) raw = platform::AnsiToOem(raw);
                    table.SetRaw(row, t, raw);
                } else if (sc.type != 'M') {
                    table.SetRaw(row, t, Trim(raw));
                }
            } else if (IsNumericType(tc.type)) {
                std::string v = Trim(raw);
                if (!IsNumber(v)) continue;
                if (static_cast<int>(v.size()) <= tc.width) table.SetRaw(row, t, std::string(static_cast<size_t>(tc.width) - v.size(), ' ') + v);
                else table.SetFieldValueN(row, t, std::strtod(v.c_str(), nullptr));
            } else if (tc.type == sc.type && tc.type != 'M') {
                table.SetRaw(row, t, raw);
            }
        }
    }
    if (table.failed_) return 0;
    return 1;
}

void COutFieldArray::SetConstFields(CODBCTable& table, int record, int)
{
    for (const COutField& f : fields_)
        if (f.constant) table.SetFieldValue(record, f.name, f.constValue);
}
