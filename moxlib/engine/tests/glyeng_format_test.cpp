// The engine over a library file: what was written is what the queries
// answer, every refusal names its place and leaves an empty catalogue.
#include "GlyLibrary.h"
#include "fixture.h"
#include "glyeng.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A turns a UTF-8 literal into cp1251 for the engine. U turns engine output back into UTF-8 so it
// compares with this file's literals, reading a null as empty.
std::string A(const char* utf8) { return gly::Utf8ToCp1251(utf8); }
std::string U(const char* cp1251) { return gly::Cp1251ToUtf8(cp1251 ? cp1251 : ""); }

// Copies the text before releasing it, because glvDisposeString may end the pointer's lifetime;
// only the copy is converted.
std::string ShortDsc(GLVHANDLE h)
{
    const char* t = glvGetItemShortDsc(h);
    std::string s = t;
    glvDisposeString(t);
    return U(s.c_str());
}

class GlyEngine : public ::testing::Test {
protected:
    // Every test starts from the fixture freshly written and opened, so tests that rewrite or
    // break the file cannot affect one another; a failed open prints the engine's reason.
    void SetUp() override
    {
        dir.write("fixture.gly", kFixtureLibrary);
        ASSERT_EQ(glvOpenLibrary(dir.file("fixture.gly").c_str()), 1) << U(glvGetLastError());
        cat = glvLoadCatalog();
        ASSERT_NE(cat, 0u);
    }
    // Closing after every test returns the process-wide engine to its empty state for the next
    // test.
    void TearDown() override { glvCloseLibrary(); }
    // Indexes straight into the catalogue handle obtained in SetUp.
    GLVHANDLE item(int i) { return glvGetCatalogItem(cat, i); }

    zent_test::TempDir dir;
    GLVHANDLE cat = 0;
};

TEST_F(GlyEngine, CatalogueReadsBackAsWritten)
{
    struct Row { int level, code, type; const char* name; };
    // Mirrors the fixture's catalogue in file order. Group headings carry no code or type and read
    // back 0 for both, and the -3 row shows a negative type survives.
    const Row rows[] = {
        {0, 0, 0, "Проба"}, {1, 0, 0, "Линии"}, {2, 100, 2, "Дорога"}, {2, 0, 1, "Мосты"},
        {1, 0, 0, "Площади"}, {2, 300, 9, "Болото"}, {2, 400, 4, "Лес с опушкой"},
        {2, 400, -3, "Лес (знак)"}, {1, 200, 2, "Церковь"},
    };
    ASSERT_EQ(glvGetCatalogSize(cat), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(glvGetItemLevel(item(i)), rows[i].level);
        EXPECT_EQ(glvGetItemId(item(i)), rows[i].code);
        EXPECT_EQ(glvGetItemType(item(i)), rows[i].type);
        EXPECT_EQ(ShortDsc(item(i)), rows[i].name);
    }
    // Item 2 has a description, while item 1 has none and falls back to its name. Each full text
    // is released after use, which the header allows but does not require.
    const char* full = glvGetItemFullDsc(item(2));
    EXPECT_EQ(U(full), "Дорога грунтовая");
    glvDisposeString(full);
    full = glvGetItemFullDsc(item(1));
    EXPECT_EQ(U(full), "Линии");  // no description: the name
    glvDisposeString(full);
    // Out of range.
    EXPECT_EQ(glvGetCatalogItem(cat, -1), 0u);
    // The catalogue holds 9 items, so 9 is the first index past the end; cat + 1 is a value the
    // test expects not to be a catalogue handle.
    EXPECT_EQ(glvGetCatalogItem(cat, 9), 0u);
    EXPECT_EQ(glvGetCatalogItem(cat + 1, 0), 0u);
}

TEST_F(GlyEngine, TableCellsAndEntries)
{
    // Item 3 is the two-dimensional table. Dimension 0 has size 2 and labels, and dimension 1 has
    // size 3 with neither a name nor labels.
    GLVHANDLE t = item(3);
    EXPECT_EQ(glvGetTableDimension(t), 2);
    EXPECT_EQ(glvGetDimensionSize(t, 0), 2);
    EXPECT_EQ(glvGetDimensionSize(t, 1), 3);
    EXPECT_EQ(glvGetDimensionSize(t, 2), 1);  // absent dimension counts as size 1
    // Index 3 lies beyond the three addressable dimensions and answers 0, unlike the absent
    // dimension 2, which answers 1.
    EXPECT_EQ(glvGetDimensionSize(t, 3), 0);
    EXPECT_EQ(U(glvGetDimensionName(t, 0)), "Материал");
    EXPECT_EQ(U(glvGetDimensionName(t, 1)), "");
    EXPECT_EQ(U(glvGetRowColName(t, 0, 1)), "камень");
    EXPECT_EQ(U(glvGetRowColName(t, 1, 0)), "");
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) {
            // Only cells (1,2) with two entries and (0,0) with one are described; the other four
            // cells of the 2×3 grid count 0. The file lists (1,2) first, so cells are placed by
            // their "at" and not by order.
            int expected = (i == 1 && k == 2) ? 2 : (i == 0 && k == 0) ? 1 : 0;
            EXPECT_EQ(glvGetCellSize(t, i, k, 0), expected) << i << "," << k;
        }
    // Row 2 is past dimension 0's size, and j = 1 is past the absent dimension's single index 0,
    // so both count 0.
    EXPECT_EQ(glvGetCellSize(t, 2, 0, 0), 0);
    EXPECT_EQ(glvGetCellSize(t, 0, 0, 1), 0);
    // Entry 1 of cell (1,2) is the second one listed, code 301. Entry 2 is past that cell's two
    // entries, and cell (0,1) is empty, so both give no handle.
    GLVHANDLE e = glvGetTableItem(t, 1, 2, 0, 1);
    EXPECT_EQ(glvGetItemId(e), 301);
    EXPECT_EQ(ShortDsc(e), "Мост большой");
    EXPECT_EQ(glvGetItemId(glvGetTableItem(t, 0, 0, 0, 0)), 100);
    EXPECT_EQ(glvGetTableItem(t, 1, 2, 0, 2), 0u);
    EXPECT_EQ(glvGetTableItem(t, 0, 1, 0, 0), 0u);
    // Not a table.
    EXPECT_EQ(glvGetTableDimension(item(2)), 0);
    EXPECT_EQ(glvGetCellSize(item(2), 0, 0, 0), 0);
}

TEST_F(GlyEngine, LineLayerParameters)
{
    EXPECT_STREQ(glvGetSymbolType(100), "PEN");
    GLVHANDLE s = glvGetSymbol(100);
    ASSERT_EQ(glvGetLayers(s), 2);
    // Layers are numbered from 1, so both 0 and one past the count give no handle.
    EXPECT_EQ(glvGetSymbolLayer(s, 0), 0u);
    EXPECT_EQ(glvGetSymbolLayer(s, 3), 0u);
    GLVHANDLE l = glvGetSymbolLayer(s, 1);
    // Passes the reserved arguments as 10, 10, the values callers use.
    EXPECT_EQ(glvGetColorR(l, 10, 10), 200);
    EXPECT_EQ(glvGetColorG(l, 10, 10), 100);
    EXPECT_EQ(glvGetColorB(l, 10, 10), 0);
    EXPECT_EQ(glvGetPenStyle(l), 1);
    EXPECT_EQ(glvGetPenStyleEx(l), 1);
    EXPECT_DOUBLE_EQ(glvGetPenWidth(l), 0.5);
    EXPECT_DOUBLE_EQ(glvGetPenOffset(l), -0.1);
    EXPECT_DOUBLE_EQ(glvGetPenDash(l), 3.5);
    EXPECT_DOUBLE_EQ(glvGetPenGap(l), 1.25);
    EXPECT_DOUBLE_EQ(glvGetPenDelay(l), 0.75);
    EXPECT_STREQ(glvGetPenTemplate(l), "1042");
    EXPECT_DOUBLE_EQ(glvGetBOffset(l), 2);
    EXPECT_DOUBLE_EQ(glvGetEOffset(l), 1.5);
    // All three marker references name code 200, so each must equal the handle that
    // glvGetSymbol(200) returns, a one-layer marker.
    for (GLVHANDLE m : {glvGetPenMarker(l), glvGetBMarker(l), glvGetEMarker(l)}) {
        EXPECT_EQ(m, glvGetSymbol(200));
        EXPECT_EQ(glvGetLayers(m), 1);
    }
    // The second layer sets only style and width. Unset fields read back as 0, an empty template
    // and no marker handle.
    GLVHANDLE l2 = glvGetSymbolLayer(s, 2);
    EXPECT_EQ(glvGetPenStyle(l2), 0);
    EXPECT_DOUBLE_EQ(glvGetPenWidth(l2), 2);
    EXPECT_STREQ(glvGetPenTemplate(l2), "");
    EXPECT_EQ(glvGetPenMarker(l2), 0u);
    // Queries of another kind answer 0.
    EXPECT_EQ(glvGetFillType(l), 0);
    EXPECT_STREQ(glvGetMarkerFont(l), "");
}

TEST_F(GlyEngine, MarkerLayerParameters)
{
    EXPECT_STREQ(glvGetSymbolType(200), "MARKER");
    GLVHANDLE l = glvGetSymbolLayer(glvGetSymbol(200), 1);
    EXPECT_STREQ(glvGetMarkerFont(l), "DejaVu Sans");
    EXPECT_EQ(glvGetMarkerSmb(l), 10013);
    EXPECT_EQ(glvGetIsMarkerRotated(l), 1);
    EXPECT_DOUBLE_EQ(glvGetMarkerSize(l), 6);
    EXPECT_DOUBLE_EQ(glvGetMarkerOffsetX(l), 0.5);
    EXPECT_DOUBLE_EQ(glvGetMarkerOffsetY(l), -0.5);
    // Prefilled with 9s so that a call that wrote nothing would show.
    float b[4] = {9, 9, 9, 9};
    EXPECT_EQ(glvGetMarkerBBox(l, &b[0], &b[1], &b[2], &b[3]), 1);
    EXPECT_FLOAT_EQ(b[0], -2.5f);
    EXPECT_FLOAT_EQ(b[1], -3.f);
    EXPECT_FLOAT_EQ(b[2], 2.5f);
    EXPECT_FLOAT_EQ(b[3], 3.f);
    EXPECT_EQ(glvGetColorB(l, 10, 10), 255);
    // A character above U+7FFF comes back as its 16-bit pattern.
    GLVHANDLE high = glvGetSymbolLayer(glvGetSymbol(250), 1);
    // The fixture's char 61440 comes back as the 16-bit pattern 0xF000, which is -4096 once
    // widened.
    EXPECT_EQ(glvGetMarkerSmb(high), int16_t(0xF000));
    // Symbol 250 gives no "rotated" field, so the flag reads 0.
    EXPECT_EQ(glvGetIsMarkerRotated(high), 0);
    // Handle 0 is not a marker layer, so the result is 0 and the one non-null pointer is zeroed,
    // overwriting the -2.5 left by the earlier call.
    EXPECT_EQ(glvGetMarkerBBox(0, &b[0], nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(b[0], 0.f);
}

TEST_F(GlyEngine, AreaAndCompositeParameters)
{
    EXPECT_STREQ(glvGetSymbolType(300), "FILL");
    GLVHANDLE s = glvGetSymbol(300);
    ASSERT_EQ(glvGetLayers(s), 2);
    GLVHANDLE l = glvGetSymbolLayer(s, 1);
    EXPECT_EQ(glvGetFillType(l), 0);
    EXPECT_STREQ(glvGetFillFlags(l), "00110");
    EXPECT_DOUBLE_EQ(glvGetFillPeriodX(l), 4);
    EXPECT_DOUBLE_EQ(glvGetFillPeriodY(l), 5);
    EXPECT_DOUBLE_EQ(glvGetFillOffsetX(l), 1);
    EXPECT_DOUBLE_EQ(glvGetFillOffsetY(l), 2);
    EXPECT_DOUBLE_EQ(glvGetFillWidth(l), 0.3);
    EXPECT_EQ(glvGetFillMarker(l), glvGetSymbol(200));
    // The first area layer names a fill marker but no fill line, so this answers 0; the second
    // layer is the reverse.
    EXPECT_EQ(glvGetFillLine(l), 0u);
    EXPECT_EQ(glvGetColorG(l, 10, 10), 128);
    GLVHANDLE l2 = glvGetSymbolLayer(s, 2);
    EXPECT_EQ(glvGetFillType(l2), 3);
    EXPECT_EQ(glvGetFillLine(l2), glvGetSymbol(100));

    EXPECT_STREQ(glvGetSymbolType(400), "COMPOSITE");
    EXPECT_EQ(glvGetOutlineSymbol(400), glvGetSymbol(100));
    EXPECT_EQ(glvGetFillSymbol(400), glvGetSymbol(300));
    // A composite shows its outline's layers as its own.
    GLVHANDLE c = glvGetSymbol(400);
    ASSERT_EQ(glvGetLayers(c), 2);
    EXPECT_EQ(glvGetSymbolLayer(c, 1), glvGetSymbolLayer(glvGetSymbol(100), 1));
    // Not composite / unknown.
    EXPECT_EQ(glvGetOutlineSymbol(300), 0u);
    EXPECT_EQ(glvGetFillSymbol(100), 0u);
    EXPECT_STREQ(glvGetSymbolType(999), "");
    EXPECT_EQ(glvGetSymbol(999), 0u);
    // Code 0 is what group headings read back as, and it names no symbol.
    EXPECT_EQ(glvGetSymbol(0), 0u);
}

TEST_F(GlyEngine, OpenRequestWithoutLibraryFileKeepsTheLibrary)
{
    // None of these paths ends in ".gly", so each is ignored with -1 and the fixture's nine items
    // stay available.
    for (const char* path : {"glyeng.dll", "libglyeng.so", "", "/no/such/folder/x.txt"}) {
        EXPECT_EQ(glvOpenLibrary(path), -1) << path;
        EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 9) << path;
    }
    // A null path is ignored the same way. None of these calls sets the error text, which the
    // successful open in SetUp left empty.
    EXPECT_EQ(glvOpenLibrary(nullptr), -1);
    EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 9);
    EXPECT_STREQ(glvGetLastError(), "");
}

TEST_F(GlyEngine, ReopeningAChangedFileReadsItAgain)
{
    // Unchanged: the open library stays as it is.
    EXPECT_EQ(glvOpenLibrary(dir.file("fixture.gly").c_str()), 1);
    EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 9);
    // Same size, new content and time.
    std::string doc = kFixtureLibrary;
    // Both names have the same UTF-8 length, so the file size does not change. Reading the new
    // name shows the engine picks up a change even when the size is equal.
    doc.replace(doc.find("\"Проба\""), std::string("\"Проба\"").size(), "\"Пробы\"");
    ASSERT_EQ(doc.size(), std::string(kFixtureLibrary).size());
    dir.write("fixture.gly", doc);
    auto when = std::filesystem::last_write_time(dir.path() / "fixture.gly");
    // Moves the write time two seconds ahead, so the rewrite cannot carry the old time even on a
    // file system with coarse timestamps.
    std::filesystem::last_write_time(dir.path() / "fixture.gly", when + std::chrono::seconds(2));
    EXPECT_EQ(glvOpenLibrary(dir.file("fixture.gly").c_str()), 1);
    EXPECT_EQ(ShortDsc(glvGetCatalogItem(glvLoadCatalog(), 0)), "Пробы");
    // Broken now: refused, even though the same path was open.
    dir.write("fixture.gly", "{");
    EXPECT_EQ(glvOpenLibrary(dir.file("fixture.gly").c_str()), 0);
    EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 0);
}

TEST_F(GlyEngine, PathsInCp1251AndUtf8)
{
    // The folder and file names use Cyrillic, which cp1251 can carry. The upper-case ".GLY" ending
    // still counts as a library file.
    std::filesystem::create_directory(dir.path() / "Знаки");
    dir.write("Знаки/карта.GLY", kFixtureLibrary);
    std::string utf8 = dir.file("Знаки/карта.GLY");
    // First opens by the cp1251 form of the path; after a close empties the catalogue, the same
    // file opens by its UTF-8 form.
    EXPECT_EQ(glvOpenLibrary(A(utf8.c_str()).c_str()), 1) << U(glvGetLastError());
    glvCloseLibrary();
    EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 0);
    EXPECT_EQ(glvOpenLibrary(utf8.c_str()), 1);
    // A name with characters the code page lacks reaches the engine as UTF-8.
    dir.write("標識.gly", kFixtureLibrary);
    EXPECT_EQ(glvOpenLibrary(dir.file("標識.gly").c_str()), 1);
}

TEST_F(GlyEngine, DisposeStringIgnoresForeignTexts)
{
    // A stack buffer, null and a string literal were never handed out by the engine, so releasing
    // each is ignored.
    char own[] = "x";
    glvDisposeString(nullptr);
    glvDisposeString(own);
    glvDisposeString("static");
    const char* t = glvGetItemShortDsc(item(0));
    glvDisposeString(t);
    glvDisposeString(t);  // a second release is ignored
    // Texts that are never released go with the library.
    for (int i = 0; i < 100; ++i)
        glvGetItemShortDsc(item(1));
    // Handle 0 gives an empty text, not null, so comparing it with a string is well-defined.
    EXPECT_STREQ(glvGetItemShortDsc(0), "");
}

TEST_F(GlyEngine, StaleAndForeignHandlesAnswerNothing)
{
    // The test expects none of these values to name an item or line layer; cat is a catalogue
    // handle. For the symbol-100 handle, glvGetLayers would answer 2, so 0 is passed in its place.
    for (GLVHANDLE h : {0u, 1u, 0xFFFFFFFFu, cat, glvGetSymbol(100)}) {
        EXPECT_EQ(glvGetItemLevel(h), 0);
        EXPECT_EQ(glvGetItemType(h), 0);
        EXPECT_EQ(glvGetLayers(h == glvGetSymbol(100) ? 0 : h), 0);
        EXPECT_DOUBLE_EQ(glvGetPenWidth(h), 0);
        EXPECT_STREQ(glvGetPenTemplate(h), "");
    }
    // A layer handle taken while the library was open, and the old catalogue handle, must both
    // answer nothing after the close.
    GLVHANDLE layer = glvGetSymbolLayer(glvGetSymbol(100), 1);
    glvCloseLibrary();
    EXPECT_EQ(glvLoadCatalog(), 0u);
    EXPECT_EQ(glvGetCatalogSize(cat), 0);
    EXPECT_DOUBLE_EQ(glvGetPenWidth(layer), 0);
    EXPECT_STREQ(glvGetSymbolType(100), "");
}

// ------------------------------------------------------------- refusals

std::string Patched(const std::string& from, const std::string& to)
{
    std::string doc = kFixtureLibrary;
    auto at = doc.find(from);
    // A pattern that is not found fails the current test. The unpatched document is still
    // returned, so the case runs anyway.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        doc.replace(at, from.size(), to);
    return doc;
}

// One refused document: a label for the trace, the file contents, and a piece of text the error
// message must contain.
struct Refusal {
    const char* what;
    std::string document;
    const char* place;  // expected in the message
};

TEST(GlyEngineRefusal, EveryFaultNamesItsPlaceAndLeavesAnEmptyCatalogue)
{
    // Places are written either as a path into the JSON document in «» quotes or as a line and
    // column for parse faults. For example, "level jump" makes entry 2 level 3 right after level
    // 1, and "same cell twice" moves cell (0,0) onto (1,2).
    const Refusal cases[] = {
        {"bad JSON", Patched("\"Линии\"}", "\"Линии\"]"), "строка 6, столбец"},
        {"cut short", std::string(kFixtureLibrary).substr(0, 200), "строка "},
        {"empty file", "", "строка 1, столбец 1"},
        {"not an object", "[1, 2]", "«/»"},
        {"wrong format", Patched("\"format\": \"gly\"", "\"format\": \"xml\""), "«/format»"},
        {"newer version", Patched("\"version\": 1", "\"version\": 2"), "«/version»"},
        {"no catalogue", R"({"format": "gly", "version": 1})", "«catalogue»"},
        {"empty catalogue", R"({"format": "gly", "version": 1, "catalogue": []})", "«/catalogue»"},
        {"level jump", Patched("{\"level\": 2, \"code\": 100,", "{\"level\": 3, \"code\": 100,"),
         "«/catalogue/2/level»: уровень 3 после уровня 1"},
        {"root not at level 0", Patched("{\"level\": 0, \"name\": \"Проба\"}", "{\"level\": 1}"),
         "«/catalogue/0/level»"},
        {"second level 0", Patched("{\"level\": 1, \"name\": \"Площади\"}", "{\"level\": 0}"),
         "«/catalogue/4/level»"},
        {"sign without symbol", Patched("\"code\": 300, \"type\": 9", "\"code\": 301, \"type\": 9"),
         "«/catalogue/5/code»: нет знака с кодом 301"},
        {"table cell out of range", Patched("\"at\": [1, 2]", "\"at\": [1, 3]"),
         "«/catalogue/3/table/cells/0/at/1»"},
        {"table cell with too few indexes", Patched("\"at\": [1, 2]", "\"at\": [1]"),
         "«/catalogue/3/table/cells/0/at»"},
        {"same cell twice", Patched("\"at\": [0, 0]", "\"at\": [1, 2]"), "уже описана"},
        {"four dimensions", Patched("{\"size\": 3}]", "{\"size\": 3}, {\"size\": 1}, {\"size\": 1}]"),
         "«/catalogue/3/table/dimensions»"},
        {"table without table", Patched("\"type\": 1, \"name\": \"Мосты\", \"table\"", "\"type\": 1, \"name\": \"Мосты\", \"tab\""),
         "«/catalogue/3/tab»"},
        {"missing marker", Patched("\"pen_marker\": 200", "\"pen_marker\": 201"),
         "«/symbols/0/layers/0/pen_marker»: нет знака с кодом 201"},
        {"marker of the wrong kind", Patched("\"fill_marker\": 200", "\"fill_marker\": 100"),
         "«/symbols/3/layers/0/fill_marker»: знак 100 типа PEN, а нужен MARKER"},
        {"composite without fill", Patched("\"outline\": 100, \"fill\": 300", "\"outline\": 100"),
         "«/symbols/4»: нет обязательного поля «fill»"},
        {"duplicate code", Patched("{\"code\": 250,", "{\"code\": 200,"), "«/symbols/2/code»"},
        {"unknown type", Patched("\"type\": \"FILL\"", "\"type\": \"AREA\""), "«/symbols/3/type»"},
        {"fill type 10", Patched("\"fill\": 3,", "\"fill\": 10,"), "«/symbols/3/layers/1/fill»"},
        {"typo in a key", Patched("\"dash\": 3.5", "\"dahs\": 3.5"), "«/symbols/0/layers/0/dahs»: неизвестное поле"},
        {"colour above 255", Patched("[200, 100, 0]", "[256, 100, 0]"), "«/symbols/0/layers/0/colour/0»"},
        {"colour of two parts", Patched("[200, 100, 0]", "[200, 100]"), "«/symbols/0/layers/0/colour»"},
        {"huge length", Patched("\"width\": 0.5", "\"width\": 1e300"), "«/symbols/0/layers/0/width»"},
        {"length as text", Patched("\"width\": 0.5", "\"width\": \"0.5\""), "«/symbols/0/layers/0/width»"},
        {"char beyond 16 bits", Patched("\"char\": 10013", "\"char\": 70000"), "«/symbols/1/layers/0/char»"},
        {"level as float", Patched("{\"level\": 1, \"name\": \"Линии\"}", "{\"level\": 1.5}"), "«/catalogue/1/level»"},
        {"nested too deep", std::string(5000, '[') + std::string(5000, ']'), "вложенность"},
        {"invalid UTF-8", Patched("Проба", "\xff\xfe"), "строка 5"},
    };
    zent_test::TempDir dir;
    dir.write("good.gly", kFixtureLibrary);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a good open, so the refusal is shown to drop a library that was
        // open instead of only leaving nothing open.
        ASSERT_EQ(glvOpenLibrary(dir.file("good.gly").c_str()), 1);
        dir.write("bad.gly", c.document);
        EXPECT_EQ(glvOpenLibrary(dir.file("bad.gly").c_str()), 0);
        std::string error = U(glvGetLastError());
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
        // After a refusal every query answers as for an empty catalogue, symbol queries included.
        EXPECT_EQ(glvLoadCatalog(), 0u);
        EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 0);
        EXPECT_EQ(glvGetCatalogItem(glvLoadCatalog(), 0), 0u);
        EXPECT_STREQ(glvGetSymbolType(100), "");
    }
    // A missing file with a ".gly" ending is refused with 0, not ignored with -1 like paths that
    // name no library.
    EXPECT_EQ(glvOpenLibrary(dir.file("missing.gly").c_str()), 0);
    EXPECT_EQ(U(glvGetLastError()), "файл не найден");
    // A folder whose name ends in ".gly" is refused as well and leaves the catalogue empty.
    std::filesystem::create_directory(dir.path() / "folder.gly");
    EXPECT_EQ(glvOpenLibrary(dir.file("folder.gly").c_str()), 0);
    EXPECT_EQ(glvGetCatalogSize(glvLoadCatalog()), 0);
    // A good open clears the message.
    EXPECT_EQ(glvOpenLibrary(dir.file("good.gly").c_str()), 1);
    EXPECT_STREQ(glvGetLastError(), "");
    glvCloseLibrary();
}

TEST(GlyCodePage, RoundTripsEveryCp1251Letter)
{
    // Round-trips letters and signs that all exist in cp1251: Ё, №, the dash and the guillemets.
    EXPECT_EQ(gly::Cp1251ToUtf8(gly::Utf8ToCp1251("Ёлка №5 — «ель»")), "Ёлка №5 — «ель»");
    EXPECT_EQ(gly::Utf8ToCp1251("Ж"), "\xC6");
    // A character the code page lacks becomes '?'.
    EXPECT_EQ(gly::Utf8ToCp1251("標"), "?");
    // A lead byte with no continuation byte becomes '?' instead of being dropped.
    EXPECT_EQ(gly::Utf8ToCp1251("a\xD0"), "a?");  // cut sequence
    EXPECT_EQ(gly::Cp1251ToUtf8("\x98"), "?");    // the one unassigned byte
}

} // namespace
