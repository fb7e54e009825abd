/*
 * Tests the field sets that decide which attribute columns a shapefile's DBF table gets: the nine
 * default fields, path splitting, the code-text rule and the FieldSet life cycle. Prepare fills a
 * FieldSet from a folder, a name and a mode: 1 builds it from the defaults, and 0 builds it from
 * an existing table's fields. The set is then edited between BeginEdit and EndEdit, where 1
 * accepts and marks it confirmed and 2 restores the copy taken at BeginEdit. CheckFieldSets
 * refuses a run whose chosen targets lack a confirmed, non-empty set. FillRow writes one object's
 * record into a table row according to each field's content code.
 */
#include "converter/core/fieldsets.h"

#include <gtest/gtest.h>

#include "components/ledgra/DefaultFields.h"
#include "run_fixture.h"
#include "temp_dir.h"

using namespace zent6;

namespace {

// Collects the field names in array order, so a whole set can be compared against a vector with
// one EXPECT_EQ.
std::vector<std::string> Names(const COutFieldArray& a)
{
    std::vector<std::string> names;
    for (const COutField& f : a.Fields()) names.push_back(f.name);
    return names;
}

// The names OnNewFields produces, in its order; Prepare is expected to give exactly these whenever
// it falls back to the defaults.
const std::vector<std::string> kDefaultNames = {"N",         "Z",      "Code",  "Text",    "SemanticT",
                                                "ScaleT",    "GraphicT", "Color", "COLORREF"};

// Writes table folder + name + ".dbf" with the given field names (all text).
void WriteTable(const std::string& folder, const std::string& name, const std::vector<std::string>& fields)
{
    COutFieldArray set;
    for (const std::string& n : fields) {
        COutField f;
        f.name = n;
        f.type = kFieldText;
        f.width = 10;
        set.Add(f);
    }
    CODBCTable t;
    // An ASSERT in this void helper returns only from the helper, so the calling test goes on and
    // a failed write also shows up as later mismatches.
    ASSERT_EQ(t.OpenDBFfromPath(folder), 1);
    ASSERT_EQ(set.CreateTable(t, name, 0), 1) << t.GetLastError();
    ASSERT_EQ(t.SaveChanges(), 1) << t.GetLastError();
    t.Close();
}

} // namespace

TEST(FieldSets, DefaultSetHasTheNineFieldsInOrder)
{
    struct Row {
        const char* name;
        const char* caption;
        int type;
        int content;
    };
    // The expected caption, type code and content code of each default field. The content codes
    // run 1 to 4 and then 7, 6, 5, 8, 9, so the order is not simply by content.
    const Row rows[] = {
        {"N", "Кол-во точек", 3, 1},        {"Z", "Значение", 2, 2},
        {"Code", "Код", 1, 3},              {"Text", "Текст", 1, 4},
        {"SemanticT", "Семантический тип", 3, 7}, {"ScaleT", "Масштабный тип", 3, 6},
        {"GraphicT", "Графический тип", 3, 5},    {"Color", "Номер цвета", 3, 8},
        {"COLORREF", "Цвет", 3, 9},
    };
    COutFieldArray set;
    OnNewFields(set);
    ASSERT_EQ(set.GetSize(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(set[i].name, rows[i].name);
        EXPECT_EQ(set[i].caption, rows[i].caption) << rows[i].name;
        EXPECT_EQ(set[i].type, rows[i].type) << rows[i].name;
        EXPECT_EQ(set[i].content, rows[i].content) << rows[i].name;
        // These are compared with a fresh COutField rather than with literals, so the test follows
        // the struct's own initialisers.
        EXPECT_EQ(set[i].constant, COutField().constant);
        EXPECT_EQ(set[i].width, COutField().width);
    }
}

TEST(FieldSets, ShapeFolderAndName)
{
    // Both '/' and '\\' end the folder, which keeps its trailing separator; the name drops the
    // folder and the extension; an empty path gives two empty strings.
    EXPECT_EQ(ShapeFolder("/data/out/roads.shp"), "/data/out/");
    EXPECT_EQ(ShapeName("/data/out/roads.shp"), "roads");
    EXPECT_EQ(ShapeFolder("C:\\maps\\a.shp"), "C:\\maps\\");
    EXPECT_EQ(ShapeName("C:\\maps\\a.shp"), "a");
    EXPECT_EQ(ShapeFolder(""), "");
    EXPECT_EQ(ShapeName(""), "");
}

TEST(FieldSets, RealCodeKeepsTheValuesOfTheSegments)
{
    // Each ';'-separated segment keeps what follows its first ':' (or the whole segment if it has
    // none) and gains a trailing space. So "K:5;;M:7" gives "5 ", " " for the empty segment and "7
    // ", making "5  7 ", and "a:b:c" keeps "b:c". The empty string is one empty segment, hence "
    // ".
    const std::pair<const char*, const char*> cases[] = {
        {"A:1;B:2", "1 2 "}, {"12", "12 "}, {"", " "}, {"K:5;;M:7", "5  7 "}, {"a:b:c", "b:c "}, {";", "  "},
    };
    for (auto [code, text] : cases) EXPECT_EQ(RealCode(code), text) << code;
}

TEST(FieldSets, NewPointShapefileInOverwriteModeOffersTheDefaultsAndAcceptingConfirms)
{
    zent_test::TempDir dir;
    CODBCTable table;
    FieldSet points(ShapeKind::Points);
    // Mode 1 on a folder with no table: chosen and defaults both hold the nine defaults, nothing
    // is read into existing, and the set starts neither stale nor confirmed.
    points.Prepare(dir.folder(), "new", 1, table);
    EXPECT_EQ(Names(points.chosen()), kDefaultNames);
    EXPECT_EQ(Names(points.defaults()), kDefaultNames);
    EXPECT_TRUE(points.existing().IsEmpty());
    EXPECT_FALSE(points.stale);
    EXPECT_FALSE(points.confirmed);
    // Sources() points at an array whose element 1 is defaults(); the pointer arithmetic checks
    // that placement.
    EXPECT_EQ(points.Sources() + 1, &points.defaults());

    // Accepting with 1 keeps the edit made between BeginEdit and EndEdit, so one removed field
    // leaves eight.
    points.BeginEdit();
    points.chosen().RemoveAt(0);
    points.EndEdit(1);
    EXPECT_TRUE(points.confirmed);
    EXPECT_EQ(points.chosen().GetSize(), 8);
    // The title depends only on the kind given to the constructor; the Lines set here is never
    // prepared.
    EXPECT_EQ(points.DialogTitle(), "Набор полей для точек");
    EXPECT_EQ(FieldSet(ShapeKind::Lines).DialogTitle(), "Набор полей для линий");
}

TEST(FieldSets, CancellingTheDialogRestoresTheChosenSetAndKeepsTheConfirmation)
{
    zent_test::TempDir dir;
    CODBCTable table;
    FieldSet lines(ShapeKind::Lines);
    lines.Prepare(dir.folder(), "l", 1, table);
    lines.BeginEdit();
    lines.chosen().RemoveAll();
    // Cancelling with 2 puts back the nine fields copied at BeginEdit and leaves confirmed as it
    // was, false here.
    lines.EndEdit(2);
    EXPECT_EQ(Names(lines.chosen()), kDefaultNames);
    EXPECT_FALSE(lines.confirmed);

    // An accepted edit followed by a cancelled one returns the set to nine fields and keeps it
    // confirmed, so cancelling never withdraws an earlier acceptance.
    lines.BeginEdit();
    lines.EndEdit(1);
    lines.BeginEdit();
    lines.chosen().RemoveAll();
    lines.EndEdit(2);
    EXPECT_TRUE(lines.confirmed);
    EXPECT_EQ(lines.chosen().GetSize(), 9);
}

TEST(FieldSets, AddModeTakesTheFieldsOfTheExistingTable)
{
    zent_test::TempDir dir;
    WriteTable(dir.folder(), "old", {"ID", "Code", "Owner"});
    CODBCTable table;
    FieldSet points(ShapeKind::Points);
    // Mode 0 reads the table's columns in order. "Code" matches a default field and gets its
    // content code, while "Owner" matches none and gets 0. The table object is closed again before
    // Prepare returns.
    points.Prepare(dir.folder(), "old", 0, table);
    EXPECT_EQ(Names(points.existing()), (std::vector<std::string>{"ID", "Code", "Owner"}));
    EXPECT_EQ(Names(points.chosen()), (std::vector<std::string>{"ID", "Code", "Owner"}));
    EXPECT_EQ(points.chosen()[1].content, ledgra::ContentCodeText);
    EXPECT_EQ(points.chosen()[2].content, 0);
    EXPECT_FALSE(table.IsOpen());

    // A new table in add mode: nothing to take, so the default fields, as
    // in overwrite mode (an empty choice could only be refused later).
    FieldSet lines(ShapeKind::Lines);
    lines.Prepare(dir.folder(), "missing", 0, table);
    EXPECT_TRUE(lines.existing().IsEmpty());
    EXPECT_EQ(Names(lines.chosen()), kDefaultNames);
    EXPECT_EQ(Names(lines.defaults()), kDefaultNames);
}

TEST(FieldSets, SwitchingTheModeRebuildsAndDropsTheConfirmation)
{
    zent_test::TempDir dir;
    WriteTable(dir.folder(), "t", {"Code"});
    CODBCTable table;
    FieldSet points(ShapeKind::Points);
    // Mode 1 ignores the table already in the folder, so the set is the nine defaults even though
    // "t" holds only "Code".
    points.Prepare(dir.folder(), "t", 1, table);
    points.BeginEdit();
    points.EndEdit(1);
    ASSERT_TRUE(points.confirmed);

    points.Prepare(dir.folder(), "t", 1, table);  // same target: nothing changes
    EXPECT_TRUE(points.confirmed);
    EXPECT_EQ(points.chosen().GetSize(), 9);

    // Changing the mode on the same target rebuilds the set from the table, clears confirmed and
    // records the mode in lastMode.
    points.Prepare(dir.folder(), "t", 0, table);
    EXPECT_FALSE(points.confirmed);
    EXPECT_EQ(Names(points.chosen()), (std::vector<std::string>{"Code"}));
    EXPECT_EQ(points.lastMode, 0);
}

TEST(FieldSets, AStaleSetOfTheSameTargetRereadsTheTableAndKeepsTheConfirmation)
{
    zent_test::TempDir dir;
    WriteTable(dir.folder(), "t", {"Code"});
    CODBCTable table;
    FieldSet points(ShapeKind::Points);
    points.Prepare(dir.folder(), "t", 0, table);
    // EndEdit(1) confirms the set even without a preceding BeginEdit.
    points.EndEdit(1);
    // A run added to the table with more fields, and marked the sets stale.
    WriteTable(dir.folder(), "t", {"Code", "Text"});
    points.stale = true;
    // The folder, name and mode are the same, but stale forces a fresh read: existing and chosen
    // pick up the new "Text" column, stale is cleared and confirmed is kept.
    points.Prepare(dir.folder(), "t", 0, table);
    EXPECT_TRUE(points.confirmed);
    EXPECT_FALSE(points.stale);
    EXPECT_EQ(Names(points.existing()), (std::vector<std::string>{"Code", "Text"}));
    EXPECT_EQ(Names(points.chosen()), (std::vector<std::string>{"Code", "Text"}));
}

TEST(FieldSets, TheCheckBeforeARunWantsConfirmedSetsForTheChosenTargets)
{
    zent_test::TempDir dir;
    CODBCTable table;
    FieldSet points(ShapeKind::Points), lines(ShapeKind::Lines);
    const std::string p = dir.folder() + "p.shp", l = dir.folder() + "l.shp";
    const std::string pointMsg = "Не были выбраны поля точечного Shape\r\nНажмите «Изменить атрибуты», чтобы выбрать их.";
    const std::string lineMsg = "Не были выбраны поля линейного Shape\r\nНажмите «Изменить атрибуты», чтобы выбрать их.";

    // An unprepared, unconfirmed point set fails. The line set is passed with an empty path, which
    // means there is no line target, so it is not checked.
    EXPECT_EQ(CheckFieldSets(points, p, lines, ""), pointMsg);
    points.Prepare(dir.folder(), "p", 1, table);
    points.EndEdit(1);
    EXPECT_EQ(CheckFieldSets(points, p, lines, ""), "");
    // Naming a line target makes the still unprepared line set count.
    EXPECT_EQ(CheckFieldSets(points, p, lines, l), lineMsg);
    lines.Prepare(dir.folder(), "l", 1, table);
    lines.EndEdit(1);
    EXPECT_EQ(CheckFieldSets(points, p, lines, l), "");

    // Another point shapefile after confirming: refused until confirmed again.
    EXPECT_EQ(CheckFieldSets(points, dir.folder() + "q.shp", lines, l), pointMsg);
    // The failed check itself clears confirmed on the point set, so going back to the first path
    // is refused as well.
    EXPECT_FALSE(points.confirmed);
    EXPECT_EQ(CheckFieldSets(points, p, lines, l), pointMsg);

    // A confirmed but empty set is refused as well.
    points.confirmed = true;
    points.chosen().RemoveAll();
    EXPECT_EQ(CheckFieldSets(points, p, lines, l), pointMsg);
    EXPECT_EQ(FieldCheckCaption(), "Ошибка!");
}

TEST(FieldSets, RowFillingByContentCode)
{
    zent_test::TempDir dir;
    COutFieldArray chosen;
    // The set starts from the nine defaults, so the four fields added below sit at indices 9 to
    // 12, with ID at 9.
    OnNewFields(chosen);
    auto add = [&chosen](const char* name, int type, int content, int constant = 0, const char* value = "") {
        COutField f;
        f.name = name;
        f.type = type;
        f.content = content;
        f.constant = constant;
        f.constValue = value;
        chosen.Add(f);
    };
    add("ID", kFieldInteger, 0);
    add("ID2", kFieldInteger, 0);
    add("Fixed", kFieldText, ledgra::ContentText, 1, "const");
    add("Other", kFieldOther, ledgra::ContentText);

    CODBCTable table;
    ASSERT_EQ(table.OpenDBFfromPath(dir.folder()), 1);
    // The table is created with kTableDos and read back below in code page 866, so the Cyrillic
    // text must round-trip through the DOS code page.
    ASSERT_EQ(chosen.CreateTable(table, "rows", kTableDos), 1) << table.GetLastError();

    // The object has three vertices, a code whose real code is "1 Дом ", a text, type bits 0x47,
    // graphic type 12, colour 0x0107 and value 12.5. The expected columns below follow from these
    // as the object-file tests decode them; for example 0x0107 is 263.
    auto o = run_fixture::MakeObject({{1, 2}, {3, 4}, {5, 6}}, "A:1;B:Дом", "Река Ока", 0x47, 12, 0x0107, 12.5);
    // FillRow gets the identifier 41 and the colour 0x81FF, which lands unchanged in COLORREF.
    EXPECT_EQ(FillRow(table, chosen, 41, o.record, 0x81FF), 0);
    // The only "ID" with a content code receives the identifier first and
    // then what its content code says.
    chosen[9].content = ledgra::ContentPointCount;
    // The second row gets the identifier 42. ID receives it and then loses it to the point count,
    // so rows[1] holds "3" while rows[0] keeps "41".
    EXPECT_EQ(FillRow(table, chosen, 42, o.record, 0x81FF), 1);
    ASSERT_EQ(table.SaveChanges(), 1) << table.GetLastError();
    table.Close();

    // dir.file("rows") names the DBF written above, and 866 is the code page the reader decodes
    // text with.
    auto rows = run_fixture::ReadTable(dir.file("rows"), 866);
    ASSERT_EQ(rows.size(), 2u);
    const auto& r = rows[0];
    EXPECT_EQ(r.at("N"), "3");
    EXPECT_DOUBLE_EQ(std::stod(r.at("Z")), 12.5);
    EXPECT_EQ(r.at("Code"), "1 Дом");  // the table pads; the reader trims
    EXPECT_EQ(r.at("Text"), "Река Ока");
    EXPECT_EQ(r.at("SemanticT"), "7");
    EXPECT_EQ(r.at("ScaleT"), "1");
    EXPECT_EQ(r.at("GraphicT"), "12");
    EXPECT_EQ(r.at("Color"), "263");
    EXPECT_EQ(r.at("COLORREF"), std::to_string(0x81FF));
    EXPECT_EQ(r.at("ID"), "41");
    EXPECT_EQ(r.at("ID2"), "");        // content code 0 and not "ID": left empty
    EXPECT_EQ(r.at("Fixed"), "const");  // constant: only SetConstFields writes it
    EXPECT_EQ(r.at("Other"), "");       // type 5: never filled
    EXPECT_EQ(rows[1].at("ID"), "3");
}
