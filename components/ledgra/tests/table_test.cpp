// dBASE tables written by Ledgra, read back through shapelib's reader.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <shapefil.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "components/ledgra/DefaultFields.h"
#include "components/ledgra/ODBCTable.h"
#include "components/ledgra/OutField.h"
#include "platform/codepage.h"
#include "temp_dir.h"

namespace {

// The first of "%.15g", "%.16g", "%.17g" that reads back as v.
std::string ExactText(double v)
{
    char text[64];
    for (int precision = 15; precision < 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, v);
        if (std::strtod(text, nullptr) == v) return text;
    }
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

namespace {

using zent_test::TempDir;
struct DbfCloser {
    void operator()(DBFInfo* h) const { if (h) DBFClose(h); }
};
using Dbf = std::unique_ptr<DBFInfo, DbfCloser>;
Dbf OpenDbf(const std::string& path) { return Dbf(DBFOpen(path.c_str(), "rb")); }

COutFieldArray DefaultSet()
{
    COutFieldArray set;
    ledgra::AppendDefaultFields(set);
    return set;
}

// Writes one table `name` with the given fields and rows filled by `fill`.
template <class Fill>
void WriteTable(const TempDir& dir, COutFieldArray& fields, const std::string& name, unsigned flags, Fill fill)
{
    CODBCTable table;
    ASSERT_EQ(table.OpenDBFfromPath(dir.folder()), 1);
    ASSERT_EQ(fields.CreateTable(table, name, flags), 1) << table.GetLastError();
    fill(table);
    ASSERT_EQ(table.SaveChanges(), 1) << table.GetLastError();
    table.Close();
}

TEST(DefaultFields, NineFieldsInOrder)
{
    struct Row { const char* name; const char* caption; int type; int content; };
    const Row expected[] = {
        {"N", "Кол-во точек", 3, 1}, {"Z", "Значение", 2, 2}, {"Code", "Код", 1, 3},
        {"Text", "Текст", 1, 4}, {"SemanticT", "Семантический тип", 3, 7},
        {"ScaleT", "Масштабный тип", 3, 6}, {"GraphicT", "Графический тип", 3, 5},
        {"Color", "Номер цвета", 3, 8}, {"COLORREF", "Цвет", 3, 9},
    };
    COutFieldArray set = DefaultSet();
    ASSERT_EQ(set.GetSize(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(set[i].name, expected[i].name);
        EXPECT_EQ(set[i].caption, expected[i].caption);
        EXPECT_EQ(set[i].type, expected[i].type);
        EXPECT_EQ(set[i].content, expected[i].content);
        EXPECT_EQ(set[i].constant, 0);
    }
    EXPECT_EQ(ledgra::FindDefaultField("colorref")->content, 9);
    EXPECT_EQ(ledgra::FindDefaultField("ID"), nullptr);
}

struct EncodingCase { unsigned flags; int ldid; const char* cpg; };
class TableEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TableEncoding, ValuesRoundTripWithCodePage)
{
    const EncodingCase param = GetParam();
    TempDir dir;
    COutFieldArray fields = DefaultSet();
    const std::string code98(98, 'K');
    const std::string text = "Река Ёжик №5, юг";  // Cyrillic incl. Ё and №
    WriteTable(dir, fields, "lines", param.flags, [&](CODBCTable& t) {
        int r0 = t.AddRecord(0);
        t.SetFieldValue(r0, "N", static_cast<short>(-32768));
        t.SetFieldValue(r0, "Z", 123456789.012345);
        t.SetFieldValue(r0, "Code", code98);
        t.SetFieldValue(r0, "Text", text);
        t.SetFieldValue(r0, "SemanticT", 2147483647);
        t.SetFieldValue(r0, "ScaleT", -2147483647 - 1);
        t.SetFieldValue(r0, "COLORREF", 16777215L);
        int r1 = t.AddRecord(0);
        t.SetFieldValue(r1, "Z", -1.23456789012345e-7);
        t.SetFieldValue(r1, "Text", std::string(40, 'x'));  // longer than the field: cut
        EXPECT_EQ(r1, 1);
    });

    EXPECT_EQ(dir.read("lines.cpg"), param.cpg);
    const std::string raw = dir.read("lines.dbf");
    ASSERT_GT(raw.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(raw[29]), param.ldid);
    EXPECT_EQ(raw.back(), '\x1A');

    Dbf dbf = OpenDbf(dir.file("lines.dbf"));
    ASSERT_TRUE(dbf);
    EXPECT_EQ(DBFGetRecordCount(dbf.get()), 2);
    EXPECT_EQ(DBFGetFieldCount(dbf.get()), 9);
    auto field = [&](const char* n) { return DBFGetFieldIndex(dbf.get(), n); };
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, field("N")), -32768);
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(dbf.get(), 0, field("Z")), 123456789.012345);
    EXPECT_EQ(std::string(DBFReadStringAttribute(dbf.get(), 0, field("Code"))), code98);
    std::string stored = DBFReadStringAttribute(dbf.get(), 0, field("Text"));
    // The reader learns the encoding from the ".cpg", as other GIS programs do.
    const std::string cpg = DBFGetCodePage(dbf.get());
    EXPECT_EQ(cpg, param.cpg);
    EXPECT_EQ(cpg == "866" ? platform::OemToUtf8(stored) : platform::AnsiToUtf8(stored), "Река Ёжик №5, юг");
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, field("SemanticT")), 2147483647);
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, field("ScaleT")), -2147483647 - 1);
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, field("COLORREF")), 16777215);
    EXPECT_TRUE(DBFIsAttributeNULL(dbf.get(), 0, field("Color")));
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(dbf.get(), 1, field("Z")), -1.23456789012345e-7);
    EXPECT_EQ(std::string(DBFReadStringAttribute(dbf.get(), 1, field("Text"))), std::string(32, 'x'));
    EXPECT_TRUE(DBFIsAttributeNULL(dbf.get(), 1, field("N")));
}

INSTANTIATE_TEST_SUITE_P(Encodings, TableEncoding,
                         ::testing::Values(EncodingCase{kTableDos, 0x26, "866"}, EncodingCase{0, 0xC9, "1251"}),
                         [](const auto& info) { return std::string(info.param.flags ? "Dos" : "Windows"); });

TEST(Table, UnknownNamesAndRowsChangeNothing)
{
    TempDir dir;
    COutFieldArray fields = DefaultSet();
    WriteTable(dir, fields, "t", 0, [](CODBCTable& t) {
        int r = t.AddRecord(0);
        t.SetFieldValue(r, "NoSuch", 5);
        t.SetFieldValue(r + 1, "N", 5);
        t.SetFieldValue(-1, "N", 5);
        t.SetFieldValueN(r, 99, 5);
        EXPECT_EQ(t.GetFieldN("code"), 2);
        EXPECT_EQ(t.GetFieldN("NoSuch"), -1);
    });
    Dbf dbf = OpenDbf(dir.file("t.dbf"));
    ASSERT_EQ(DBFGetRecordCount(dbf.get()), 1);
    for (int f = 0; f < 9; ++f) EXPECT_TRUE(DBFIsAttributeNULL(dbf.get(), 0, f)) << f;
}

// Numbers reach the cells as printf writes them: the first of "%.15g",
// "%.16g" and "%.17g" that reads back exactly in double columns and text
// columns, "%.*f" (or that exact form when it is too wide) with fewer
// decimals, "%lld" of the rounded value without decimals; a number that does
// not fit leaves the cell blank. The same through CDBField and the direct
// setters, for chosen and for random values.
TEST(Table, NumbersAreFormattedAsPrintfWouldInEveryKindOfColumn)
{
    TempDir dir;
    CODBCTable t;
    ASSERT_EQ(t.OpenDBFfromPath(dir.folder()), 1);
    const std::vector<DbfColumn> columns = {
        {"G", 'N', 24, 15, 0}, {"F2", 'N', 10, 2, 0}, {"I", 'N', 11, 0, 0}, {"T", 'C', 30, 0, 0}, {"F5", 'F', 30, 5, 0},
    };
    ASSERT_EQ(t.Create("n", columns, 0), 1);
    auto printf = [](const char* format, auto... v) {
        char text[512];
        std::snprintf(text, sizeof text, format, v...);
        return std::string(text);
    };
    auto cell = [](const std::string& text, int width, bool right) {
        if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), ' ');
        const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
        return right ? pad + text : text + pad;
    };
    auto fixed = [&](double v, int decimals, int width) {
        std::string text = printf("%.*f", decimals, v);
        if (static_cast<int>(text.size()) > width) text = ExactText(v);
        return cell(text, width, true);
    };
    std::vector<double> values = {0.0, -0.0, 0.1, 0.5, -2.5, 1.0 / 3.0, 123.456, 1e15, 1e16, 123456789012345678.0,
                                  1e-5, 1e-4, 9.999999999999999e22, 1e300, -1e-300, 4.9e-324, 2.5e9, -99999.995};
    std::uint64_t state = 42;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double v;
        if (i % 3 == 0) std::memcpy(&v, &state, sizeof v);                        // any bit pattern
        else if (i % 3 == 1) v = static_cast<double>(state >> 20) / 1000.0;        // metres with millimetres
        else v = static_cast<double>(static_cast<std::int64_t>(state)) / 1e9;     // wide range, both signs
        if (std::isfinite(v)) values.push_back(v);
    }
    for (double v : values) {
        for (int way = 0; way < 2; ++way) {
            const int r = t.AddRecord(0);
            for (int f = 0; f < 5; ++f) {
                if (way == 0) t.SetDoubleN(r, f, v);
                else t.SetFieldValueN(r, f, v);
            }
            SCOPED_TRACE(printf("%.17g", v));
            EXPECT_EQ(t.GetRaw(r, 0), cell(ExactText(v), 24, true));
            EXPECT_EQ(t.GetRaw(r, 1), fixed(v, 2, 10));
            EXPECT_EQ(t.GetRaw(r, 2), std::fabs(v) >= 9.2e18 ? std::string(11, ' ')
                                                              : cell(printf("%lld", std::llround(v)), 11, true));
            EXPECT_EQ(t.GetRaw(r, 3), cell(ExactText(v), 30, false));
            EXPECT_EQ(t.GetRaw(r, 4), fixed(v, 5, 30));
        }
    }
    for (long long v : {0LL, -1LL, 2147483647LL, -2147483648LL, 12345678901LL, -9223372036854775807LL - 1}) {
        const int r = t.AddRecord(0);
        for (int f = 0; f < 5; ++f) t.SetIntegerN(r, f, v);
        SCOPED_TRACE(v);
        EXPECT_EQ(t.GetRaw(r, 0), cell(ExactText(static_cast<double>(v)), 24, true));
        EXPECT_EQ(t.GetRaw(r, 2), cell(printf("%lld", v), 11, true));
        EXPECT_EQ(t.GetRaw(r, 3), cell(printf("%lld", v), 30, false));
    }
}

// cp866 text handed over as it is stored goes into a DOS table byte for
// byte (box-drawing characters included) and into a Windows table as
// cp1251, where a character cp1251 lacks becomes '?'.
TEST(Table, Cp866TextGoesStraightIntoBothKindsOfTable)
{
    TempDir dir;
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (unsigned flags : {kTableDos, 0u}) {
        CODBCTable t;
        ASSERT_EQ(t.OpenDBFfromPath(dir.folder()), 1);
        ASSERT_EQ(t.Create("t", {{"T", 'C', 254, 0, 0}, {"SHORT", 'C', 5, 0, 0}}, flags), 1);
        const int r = t.AddRecord(0);
        t.SetTextN(r, 0, all, true);
        t.SetTextN(r, 1, all.substr(0x80), true);
        const std::string ansi = platform::OemToAnsi(all);
        const std::string expected = flags ? all : ansi;
        EXPECT_EQ(t.GetRaw(r, 0), expected.substr(0, 254));  // cut to the width
        EXPECT_EQ(t.GetRaw(r, 1), expected.substr(0x80, 5));
    }
}

TEST(Table, NothingAppearsUntilSavedAndCloseDiscards)
{
    TempDir dir;
    dir.write("t.dbf", "old table");
    COutFieldArray fields = DefaultSet();
    {
        CODBCTable table;
        table.OpenDBFfromPath(dir.folder());
        ASSERT_EQ(fields.CreateTable(table, "t", 0), 1);
        table.SetFieldValue(table.AddRecord(0), "N", 1);
        EXPECT_EQ(dir.read("t.dbf"), "old table");
        table.Close();  // without SaveChanges
    }
    EXPECT_EQ(dir.read("t.dbf"), "old table");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) ++files, (void)e;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST(Table, ReplaceTableBringsItsCodePageAlong)
{
    TempDir dir;
    COutFieldArray fields = DefaultSet();
    WriteTable(dir, fields, "t", 0, [](CODBCTable& t) { t.AddRecord(0); });
    WriteTable(dir, fields, "t_TEMP", kTableDos, [](CODBCTable& t) {
        t.SetFieldValue(t.AddRecord(0), "Text", "Поле");
    });
    std::string error;
    ASSERT_EQ(CODBCTable::ReplaceTable(dir.folder(), "t_TEMP", "t", error), 1) << error;
    EXPECT_EQ(dir.read("t.cpg"), "866");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t_TEMP.dbf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("t_TEMP.cpg")));
    Dbf dbf = OpenDbf(dir.file("t.dbf"));
    EXPECT_EQ(platform::OemToUtf8(DBFReadStringAttribute(dbf.get(), 0, 3)), "Поле");
    EXPECT_EQ(CODBCTable::ReplaceTable(dir.folder(), "absent", "t", error), 0);
    EXPECT_NE(error.find(dir.file("t.dbf")), std::string::npos);
    EXPECT_EQ(dir.read("t.cpg"), "866");
}

TEST(Table, FailuresNameTheFile)
{
    TempDir dir;
    COutFieldArray fields = DefaultSet();
    CODBCTable table;
    EXPECT_EQ(table.OpenDBFfromPath(dir.folder() + "missing/"), 0);
    EXPECT_EQ(fields.CreateTable(table, "t", 0), 0);
    EXPECT_NE(table.GetLastError().find(dir.folder() + "missing/t.dbf"), std::string::npos);
    EXPECT_EQ(table.AddRecord(0), -1);

    dir.write("bad.dbf", "not a table at all, just text");
    table.OpenDBFfromPath(dir.folder());
    EXPECT_EQ(table.OpenTable("bad", 0x2180000), 0);
    EXPECT_NE(table.GetLastError().find("bad.dbf"), std::string::npos);
    EXPECT_NE(table.GetLastError().find("повреждён"), std::string::npos);
    COutFieldArray read;
    EXPECT_EQ(read.SetFromTable(table, 0), 0);
}

// An existing table as another program may have left it (cp866, with a date
// and a deleted record).
void WriteForeignTable(const TempDir& dir)
{
    DBFHandle h = DBFCreateEx(dir.file("old.dbf").c_str(), "866");
    DBFAddField(h, "CODE", FTString, 20, 0);
    DBFAddField(h, "Z", FTDouble, 12, 3);
    DBFAddField(h, "KIND", FTInteger, 5, 0);
    DBFAddNativeFieldType(h, "WHEN", 'D', 8, 0);
    DBFAddField(h, "NOTE", FTString, 10, 0);
    for (int r = 0; r < 3; ++r) {
        DBFWriteStringAttribute(h, r, 0, platform::Utf8ToOem("Дом " + std::to_string(r)).c_str());
        DBFWriteDoubleAttribute(h, r, 1, 1.5 + r);
        DBFWriteIntegerAttribute(h, r, 2, 100 + r);
        DBFWriteAttributeDirectly(h, r, 3, const_cast<char*>("20240131"));
        DBFWriteStringAttribute(h, r, 4, "n");
    }
    DBFMarkRecordDeleted(h, 1, 1);
    DBFClose(h);
}

TEST(FieldSet, SetFromTableGivesKnownNamesTheirContent)
{
    TempDir dir;
    WriteForeignTable(dir);
    CODBCTable table;
    table.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(table.OpenTable("old", 0x2180000), 1);
    COutFieldArray set;
    ASSERT_EQ(set.SetFromTable(table, 0), 5);
    struct Row { const char* name; int type; int content; const char* caption; };
    const Row expected[] = {{"CODE", 1, 3, "Код"}, {"Z", 2, 2, "Значение"}, {"KIND", 3, 0, "KIND"},
                            {"WHEN", 5, 0, "WHEN"}, {"NOTE", 1, 0, "NOTE"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(set[i].name, expected[i].name);
        EXPECT_EQ(set[i].type, expected[i].type);
        EXPECT_EQ(set[i].content, expected[i].content);
        EXPECT_EQ(set[i].caption, expected[i].caption);
    }
    table.Close();
    EXPECT_EQ(table.OpenTable("absent", 0x2180000), 0);
    EXPECT_EQ(set.SetFromTable(table, 0), 0);
    EXPECT_EQ(set.GetSize(), 0);
}

TEST(FieldSet, LoadtableCopiesRowsAcrossCodePages)
{
    TempDir dir;
    WriteForeignTable(dir);
    CODBCTable reader;
    reader.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(reader.OpenTable("old"), 1);
    COutFieldArray set;
    set.SetFromTable(reader, 0);
    reader.Close();
    set.RemoveAt(4);                                  // NOTE dropped
    COutField extra = ledgra::MakeDefaultField(ledgra::DefaultFieldSet()[8]);  // COLORREF added
    set.Add(extra);
    set.folder = dir.folder();
    set.name = "old";

    WriteTable(dir, set, "old_TEMP", 0, [&](CODBCTable& t) {
        ASSERT_EQ(set.Loadtable(t), 1) << t.GetLastError();
        EXPECT_EQ(t.GetRecordCount(), 3);
        int r = t.AddRecord(0);
        EXPECT_EQ(r, 3);
        t.SetFieldValue(r, "CODE", "Мост");
        t.SetFieldValue(r, "COLORREF", 255L);
    });
    Dbf dbf = OpenDbf(dir.file("old_TEMP.dbf"));
    ASSERT_EQ(DBFGetRecordCount(dbf.get()), 4);
    EXPECT_EQ(std::string(DBFGetCodePage(dbf.get())), "1251");
    EXPECT_EQ(platform::AnsiToUtf8(DBFReadStringAttribute(dbf.get(), 2, 0)), "Дом 2");
    EXPECT_EQ(platform::AnsiToUtf8(DBFReadStringAttribute(dbf.get(), 3, 0)), "Мост");
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(dbf.get(), 2, 1), 3.5);
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, 2), 100);
    EXPECT_EQ(std::string(DBFReadStringAttribute(dbf.get(), 0, 3)), "20240131");
    EXPECT_EQ(DBFGetNativeFieldType(dbf.get(), 3), 'D');
    EXPECT_TRUE(DBFIsRecordDeleted(dbf.get(), 1));
    EXPECT_FALSE(DBFIsRecordDeleted(dbf.get(), 2));
    EXPECT_TRUE(DBFIsAttributeNULL(dbf.get(), 0, 4));
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 3, 4), 255);
}

// A dBASE file written byte by byte: columns (name, type, width, decimals)
// and rows as their exact record bytes (deletion flag first); cp1251.
std::string RawDbf(const std::vector<DbfColumn>& columns, const std::vector<std::string>& rows)
{
    int recordLength = 1;
    for (const DbfColumn& c : columns) recordLength += c.width;
    const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1;
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 124, h[2] = 1, h[3] = 31;
    h[4] = static_cast<char>(rows.size());
    h[8] = static_cast<char>(headerLength & 0xFF), h[9] = static_cast<char>(headerLength >> 8);
    h[10] = static_cast<char>(recordLength & 0xFF), h[11] = static_cast<char>(recordLength >> 8);
    h[29] = static_cast<char>(0xC9);  // cp1251
    for (const DbfColumn& c : columns) {
        std::string d(32, '\0');
        d.replace(0, c.name.size(), c.name);
        d[11] = c.type;
        d[16] = static_cast<char>(c.width);
        d[17] = static_cast<char>(c.decimals);
        h += d;
    }
    h += '\x0D';
    for (const std::string& r : rows) h += r;
    return h + '\x1A';
}

// Old rows come over byte for byte where the columns allow it and through
// their values otherwise: numbers in any notation end right-aligned in the
// new column, what is not a number ends blank, texts and dates as they were.
TEST(FieldSet, LoadtableCarriesEveryCellAsItStood)
{
    TempDir dir;
    const std::vector<DbfColumn> columns = {
        {"NAME", 'C', 10, 0, 0}, {"Z", 'N', 12, 3, 0}, {"VAL", 'C', 8, 0, 0},
        {"KIND", 'N', 4, 0, 0},  {"WHEN", 'D', 8, 0, 0},
    };
    // The cells as stored: deletion flag, NAME, Z, VAL, KIND, WHEN.
    struct Row {
        std::vector<std::string> cells;
        const char* z;     // the Z cell expected, trimmed ("" blank)
        const char* val;   // VAL (a number column in the new table)
        const char* kind;  // KIND (a text column in the new table)
    };
    const Row rows[] = {
        {{" ", "Дом 1     ", "      12.500", "    12.5", "  12", "20240131"}, "12.500", "12.5", "12"},
        {{"*", "Мост      ", "12.5        ", "  -.5   ", "  +3", "20240229"}, "12.5", "-.5", "+3"},
        {{" ", "x         ", "   1.5e3    ", "1 2     ", "abc ", "19991231"}, "1.5e3", "", "abc"},
        {{" ", "          ", "  abc       ", "+7.     ", "    ", "        "}, "", "+7.", ""},
        {{" ", "Ёжик      ", "   -0.000001", "0x1A    ", "-0  ", "20000101"}, "-0.000001", "0x1A", "-0"},
    };
    std::vector<std::string> bytes;
    for (const Row& r : rows) {
        std::string b;
        for (const std::string& c : r.cells) b += platform::Utf8ToAnsi(c);
        bytes.push_back(b);
    }
    for (const std::string& b : bytes) ASSERT_EQ(b.size(), 1u + 10 + 12 + 8 + 4 + 8) << b;
    dir.write("old.dbf", RawDbf(columns, bytes));
    dir.write("old.cpg", "1251");

    CODBCTable reader;
    reader.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(reader.OpenTable("old"), 1) << reader.GetLastError();
    COutFieldArray set;
    ASSERT_EQ(set.SetFromTable(reader, 0), 5);
    reader.Close();
    set[2].type = kFieldDouble;  // VAL: text into a number column
    set[3].type = kFieldText;    // KIND: number into a text column
    set[3].width = 6;
    set.folder = dir.folder();
    set.name = "old";
    WriteTable(dir, set, "new", 0, [&](CODBCTable& t) { ASSERT_EQ(set.Loadtable(t), 1) << t.GetLastError(); });

    CODBCTable out;
    out.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(out.OpenTable("new"), 1);
    ASSERT_EQ(out.GetRecordCount(), 5);
    auto right = [](const char* v, int width) {
        const std::string s(v);
        return s.empty() ? std::string(static_cast<size_t>(width), ' ') : std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
    };
    auto left = [](const std::string& v, int width) { return v + std::string(static_cast<size_t>(width) - v.size(), ' '); };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const int zWidth = out.GetColumn(1).width, valWidth = out.GetColumn(2).width;
        EXPECT_EQ(out.GetRaw(r, 0), bytes[static_cast<size_t>(r)].substr(1, 10));  // as stored (cp1251)
        EXPECT_EQ(out.GetRaw(r, 1), right(rows[r].z, zWidth));
        EXPECT_EQ(out.GetRaw(r, 2), right(rows[r].val, valWidth));
        EXPECT_EQ(out.GetRaw(r, 3), left(rows[r].kind, 6));
        EXPECT_EQ(out.GetRaw(r, 4), bytes[static_cast<size_t>(r)].substr(35, 8));
        EXPECT_EQ(out.IsDeleted(r), r == 1);
    }
    EXPECT_EQ(out.GetColumn(1).width, 24);
}

// Every double is written as printf's "%.15g" would write it, or with 16 or
// 17 digits where fifteen would not read back as the same double, in a number
// column and in a text column: short decimals, numbers needing 16 or 17
// digits, powers of ten and their neighbours, the edges of the plain and the
// exponent form, zeros, the smallest and largest doubles, and random bit
// patterns. Every cell reads back as the double written, and fits the
// number column's 24 characters.
TEST(Table, DoublesAreWrittenInTheShortestPrintfFormThatReadsBackExactly)
{
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1, 100, 123.5, 499.5, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3,
                                  1e15, 1e15 - 1, 999999999999999.9, 1e15 + 2, 1e14, 99999999999999.99, 1e-4,
                                  0.00009999999999999999, 1e-5, 0.000123456789012345, 123456789012345.6,
                                  1e22, 1e23, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  9007199254740993.0, 0.1 + 0.2};
    for (int e = -320; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        values.push_back(p);
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(-std::nextafter(p, INFINITY));
    }
    std::uint64_t state = 0x2545F4914F6CDD1Dull;  // xorshift: random bit patterns, and short decimals
    auto next = [&]() {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = next();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
        const int digits = 1 + static_cast<int>(next() % 17), exponent = static_cast<int>(next() % 40) - 20;
        values.push_back(static_cast<double>(next() % static_cast<std::uint64_t>(std::pow(10.0, digits))) *
                         std::pow(10.0, exponent));
    }

    TempDir dir;
    COutFieldArray set;
    COutField number, text;
    number.name = "Z";
    number.type = kFieldDouble;
    text.name = "T";
    text.type = kFieldText;
    text.width = 30;
    set.Add(number);
    set.Add(text);
    WriteTable(dir, set, "g", 0, [&](CODBCTable& t) {
        ASSERT_GE(t.GetColumn(0).decimals, ledgra::kDoubleDecimals);
        for (double v : values) {
            const int r = t.AddRecord(0);
            t.SetDoubleN(r, 0, v);
            t.SetFieldValueN(r, 1, v);
        }
    });
    CODBCTable back;
    back.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(back.OpenTable("g"), 1);
    ASSERT_EQ(back.GetRecordCount(), static_cast<int>(values.size()));
    int wrong = 0;
    for (size_t i = 0; i < values.size() && wrong < 10; ++i) {
        const std::string expected = ExactText(values[i]);
        const int r = static_cast<int>(i);
        if (back.GetText(r, 0) != expected || back.GetText(r, 1) != expected ||
            std::strtod(back.GetText(r, 0).c_str(), nullptr) != values[i]) {
            ++wrong;
            ADD_FAILURE() << std::hexfloat << values[i] << ": \"" << back.GetText(r, 0) << "\", \""
                          << back.GetText(r, 1) << "\", not \"" << expected << "\"";
        }
    }
}

// Adding to a table this program wrote: the old rows come over in blocks
// of whole records, yet the few that the column rules would change (a
// number not right-aligned or not a plain decimal, a deletion flag that is
// neither blank nor "*") come out exactly as cell by cell, on either side of
// block boundaries.
TEST(FieldSet, LoadtableCopiesWholeRowsOfTheSameLayout)
{
    TempDir dir;
    COutFieldArray set = DefaultSet();
    set.folder = dir.folder();
    set.name = "old";
    const int rows = 60000;  // more than one block of a MiB
    WriteTable(dir, set, "old", 0, [&](CODBCTable& t) {
        for (int r = 0; r < rows; ++r) {
            const int row = t.AddRecord(0);
            t.SetIntegerN(row, 0, r % 97);
            t.SetDoubleN(row, 1, r * 0.25 - 100);
            t.SetTextN(row, 3, "Река " + std::to_string(r), false);
            t.SetIntegerN(row, 6, 0xFF00FF - r);
        }
    });
    std::string old = dir.read("old.dbf");
    const size_t header = static_cast<unsigned char>(old[8]) | static_cast<unsigned char>(old[9]) << 8;
    const size_t length = static_cast<unsigned char>(old[10]) | static_cast<unsigned char>(old[11]) << 8;
    ASSERT_EQ(old.size(), header + rows * length + 1);
    CODBCTable probe;
    probe.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(probe.OpenTable("old"), 1);
    const DbfColumn n = probe.GetColumn(0), z = probe.GetColumn(1);
    probe.Close();
    auto cell = [&](std::string& bytes, int row, const DbfColumn& c) {
        return bytes.begin() + static_cast<long>(header + row * length + 1 + c.offset);
    };
    // row, column, stored bytes (the whole cell) or a deletion flag, and
    // what the new table must hold there.
    struct Odd {
        int row;
        const DbfColumn* column;  // null: the deletion flag
        std::string stored, expected;
    };
    auto pad = [](std::string v, int width, bool right) {
        const std::string blanks(static_cast<size_t>(width) - v.size(), ' ');
        return right ? blanks + v : v + blanks;
    };
    const Odd odds[] = {
        {3, &z, pad("12.5", z.width, false), pad("12.5", z.width, true)},
        {4, &n, pad("1 2", n.width, true), pad("", n.width, true)},
        {5, nullptr, "X", " "},
        {6, nullptr, "*", "*"},
        {38000, &z, pad("1.5e3", z.width, true), pad("1.5e3", z.width, true)},
        {38001, &n, pad("+7", n.width, false), pad("+7", n.width, true)},
        {38002, &n, pad("", n.width, false), pad("", n.width, false)},
        {rows - 1, &z, pad("abc", z.width, true), pad("", z.width, true)},
    };
    for (const Odd& o : odds) {
        if (o.column) std::copy(o.stored.begin(), o.stored.end(), cell(old, o.row, *o.column));
        else old[header + o.row * length] = o.stored[0];
    }
    dir.write("old.dbf", old);

    WriteTable(dir, set, "new", 0, [&](CODBCTable& t) { ASSERT_EQ(set.Loadtable(t), 1) << t.GetLastError(); });
    std::string expected = old;
    for (const Odd& o : odds) {
        if (o.column) std::copy(o.expected.begin(), o.expected.end(), cell(expected, o.row, *o.column));
        else expected[header + o.row * length] = o.expected[0];
    }
    const std::string made = dir.read("new.dbf");
    ASSERT_EQ(made.size(), expected.size());
    EXPECT_EQ(made.substr(4, 4), expected.substr(4, 4));  // the record count
    for (int r = 0; r < rows; ++r)
        ASSERT_EQ(made.substr(header + r * length, length), expected.substr(header + r * length, length)) << "row " << r;

    // A table cut short inside a block gives the whole records it holds.
    const int kept = 50000;
    dir.write("old.dbf", old.substr(0, header + kept * length + 10));
    WriteTable(dir, set, "cut", 0, [&](CODBCTable& t) { ASSERT_EQ(set.Loadtable(t), 1) << t.GetLastError(); });
    const std::string cut = dir.read("cut.dbf");
    ASSERT_EQ(cut.size(), header + kept * length + 1);
    EXPECT_EQ(cut.substr(header, kept * length), expected.substr(header, kept * length));
}

// The window runs in the user's locale, where the decimal point may be a
// comma: numbers in cells still read and write with the point.
TEST(FieldSet, NumbersKeepTheirPointInACommaLocale)
{
    TempDir dir;
    // Old rows with numbers in two notations, carried over; then a number
    // given as text. Returns the rows of the new table as stored.
    auto convert = [&](const std::string& sub) {
        std::filesystem::create_directories(dir.file(sub));
        const std::vector<DbfColumn> columns = {{"Z", 'N', 12, 3, 0}, {"T", 'C', 8, 0, 0}};
        dir.write(sub + "/old.dbf", RawDbf(columns, {"    1500.250  1.5e3  ", "       2.500 -0.25   "}));
        CODBCTable reader;
        reader.OpenDBFfromPath(dir.folder() + sub);
        EXPECT_EQ(reader.OpenTable("old"), 1);
        COutFieldArray set;
        set.SetFromTable(reader, 0);
        reader.Close();
        set[1].type = kFieldDouble;  // T: text into a number column
        set.folder = dir.folder() + sub + "/";
        set.name = "old";
        CODBCTable t;
        t.OpenDBFfromPath(dir.folder() + sub);
        EXPECT_EQ(set.CreateTable(t, "new", 0), 1);
        EXPECT_EQ(set.Loadtable(t), 1) << t.GetLastError();
        const int r = t.AddRecord(0);
        t.SetFieldValue(r, "Z", std::string("3.25"));
        t.SetFieldValue(r, "T", std::string("-7.5e-1"));
        EXPECT_EQ(t.SaveChanges(), 1);
        const std::string bytes = dir.read(sub + "/new.dbf");
        const size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
        return bytes.substr(header);
    };
    const std::string inC = convert("c");
    for (const char* v : {"1500.250", "1.5e3", "-0.25", "3.250", "-0.75"}) EXPECT_NE(inC.find(v), std::string::npos) << v;

    // A locale with a decimal comma; built into the test's folder when the
    // system has none installed.
    struct Restore {
        ~Restore()
        {
            std::setlocale(LC_NUMERIC, "C");
            ::unsetenv("LOCPATH");
        }
    } restore;
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) {
        const std::string locales = dir.file("locales");
        std::filesystem::create_directories(locales);
        const std::string make = "localedef -i ru_RU -f UTF-8 " + locales + "/ru_RU.UTF-8 >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0) ::setenv("LOCPATH", locales.c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma";
    }
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(convert("ru"), inC);
}

TEST(FieldSet, ConstantFieldsGetTheirFixedValue)
{
    TempDir dir;
    COutFieldArray set = DefaultSet();
    set[3].constant = 1;
    set[3].constValue = "Лес";
    set[7].constant = 1;
    set[7].constValue = "42";
    WriteTable(dir, set, "c", kTableDos, [&](CODBCTable& t) {
        int r = t.AddRecord(0);
        set.SetConstFields(t, r, 7);
    });
    Dbf dbf = OpenDbf(dir.file("c.dbf"));
    EXPECT_EQ(platform::OemToUtf8(DBFReadStringAttribute(dbf.get(), 0, 3)), "Лес");
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, 7), 42);
    EXPECT_TRUE(DBFIsAttributeNULL(dbf.get(), 0, 0));
}

}  // namespace
