// The sample library that ships with the programs: the engine answers for
// its catalogue and tables exactly what the file says, and the library uses
// every kind of drawing the sample painter knows.
#include "GlyLibrary.h"
#include "glyeng.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

using json = nlohmann::json;

// Converts a CP1251 string from the engine to UTF-8 so it compares with the UTF-8 text of the JSON
// file; a null pointer becomes the empty string, so a missing name from the engine matches an
// entry whose "name" is absent or empty.
std::string U(const char* cp1251) { return gly::Cp1251ToUtf8(cp1251 ? cp1251 : ""); }

// Each test reads the sample file twice, once as plain JSON into doc, which serves as the expected
// answer, and once through the engine, whose catalogue handle goes into cat; every check compares
// the two.
class SampleLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(GLY_SAMPLE_LIBRARY);
        // ASSERT inside SetUp ends the test before the parse when the file cannot be read, and
        // prints the path that was tried.
        ASSERT_TRUE(in) << GLY_SAMPLE_LIBRARY;
        doc = json::parse(in);
        // The open counts as done only when it returns 1; on any other result the engine's last
        // error, converted to UTF-8, is printed.
        ASSERT_EQ(glvOpenLibrary(GLY_SAMPLE_LIBRARY), 1) << U(glvGetLastError());
        cat = glvLoadCatalog();
    }
    // The glv calls take no library handle, so the open library is engine-wide state; closing it
    // after each test leaves the next SetUp to open it again.
    void TearDown() override { glvCloseLibrary(); }

    json doc;
    GLVHANDLE cat = 0;
};

TEST_F(SampleLibrary, CatalogueAndTablesReadBackAsWritten)
{
    const json& items = doc["catalogue"];
    // ASSERT rather than EXPECT: a size mismatch would make the loop below ask the engine for
    // indices it does not have.
    ASSERT_EQ(glvGetCatalogSize(cat), int(items.size()));
    int tables = 0;
    for (int i = 0; i < int(items.size()); ++i) {
        SCOPED_TRACE(i);
        const json& it = items[i];
        GLVHANDLE h = glvGetCatalogItem(cat, i);
        EXPECT_EQ(glvGetItemLevel(h), it["level"].get<int>());
        // Items without "code" or "type" in the file, such as groups, are expected to report 0 for
        // both.
        EXPECT_EQ(glvGetItemId(h), it.value("code", 0));
        EXPECT_EQ(glvGetItemType(h), it.value("type", 0));
        const char* name = glvGetItemShortDsc(h);
        EXPECT_EQ(U(name), it.value("name", std::string()));
        // The name is copied into a std::string by U before the engine's string is disposed, so
        // the comparison never reads freed memory.
        glvDisposeString(name);
        // Only items of type 1 are tables; everything else has been fully checked by now.
        if (it.value("type", 0) != 1)
            continue;
        ++tables;
        const json& t = it["table"];
        const json& dims = t["dimensions"];
        ASSERT_EQ(glvGetTableDimension(h), int(dims.size()));
        // Sizes default to 1 so that dimensions the file does not list still give one pass of
        // their loop; the engine must report 1 for them. For example, dimensions [{size 2}, {size
        // 2}] give {2, 2, 1}.
        int size[3] = {1, 1, 1};
        for (int d = 0; d < 3; ++d) {
            if (d < int(dims.size()))
                size[d] = dims[d]["size"].get<int>();
            EXPECT_EQ(glvGetDimensionSize(h, d), size[d]);
        }
        // Every cell: the entries the file lists for it, in order, or none.
        for (int j = 0; j < size[2]; ++j)
            for (int k = 0; k < size[1]; ++k)
                for (int i2 = 0; i2 < size[0]; ++i2) {
                    // Linear search for the cell whose "at" names this position; coordinates
                    // missing from a shorter "at" count as 0, and if two cells name the same
                    // position the last one wins.
                    const json* listed = nullptr;
                    for (const json& cell : t["cells"]) {
                        const json& at = cell["at"];
                        int a[3] = {0, 0, 0};
                        for (std::size_t d = 0; d < at.size(); ++d)
                            a[d] = at[d].get<int>();
                        if (a[0] == i2 && a[1] == k && a[2] == j)
                            listed = &cell["entries"];
                    }
                    // A position that no cell lists must be empty in the engine.
                    int n = listed ? int(listed->size()) : 0;
                    // ASSERT keeps the entry loop from asking for more entries than the engine
                    // holds; the three indices are printed without separators.
                    ASSERT_EQ(glvGetCellSize(h, i2, k, j), n) << i2 << k << j;
                    for (int e = 0; e < n; ++e) {
                        GLVHANDLE entry = glvGetTableItem(h, i2, k, j, e);
                        // Entries must come back in the order the file lists them, compared by
                        // index e.
                        EXPECT_EQ(glvGetItemId(entry), (*listed)[e]["code"].get<int>());
                        EXPECT_EQ(U(glvGetItemShortDsc(entry)), (*listed)[e]["name"].get<std::string>());
                    }
                }
    }
    // The sample holds exactly three tables.
    EXPECT_EQ(tables, 3);
}

TEST_F(SampleLibrary, ExercisesEveryKindThePainterKnows)
{
    std::set<char> templateElements;
    std::set<int> fillTypes, tableDimensions, itemTypes;
    std::set<std::string> symbolTypes;
    bool jitter = false, spin = false, wallpaper = false, beginMarker = false, endMarker = false;
    bool offset = false, delay = false, rotated = false, layerless = false, compositeWithoutOutline = false;
    int signs = 0;
    // Catalogue pass: records item types and table dimensions, and counts as signs every item that
    // is neither a group (0) nor a table (1).
    for (int i = 0; i < glvGetCatalogSize(cat); ++i) {
        GLVHANDLE h = glvGetCatalogItem(cat, i);
        int type = glvGetItemType(h);
        itemTypes.insert(type);
        if (type == 1)
            tableDimensions.insert(glvGetTableDimension(h));
        if (type != 0 && type != 1)
            ++signs;
    }
    // Symbol pass over the codes in the file's "symbols" section; the type string comes from the
    // engine, not from the file.
    for (const json& s : doc["symbols"]) {
        int code = s["code"].get<int>();
        std::string type = glvGetSymbolType(code);
        symbolTypes.insert(type);
        GLVHANDLE sym = glvGetSymbol(code);
        // A composite whose outline lookup returns zero or null counts as one without an outline.
        if (type == "COMPOSITE" && !glvGetOutlineSymbol(code))
            compositeWithoutOutline = true;
        if (type == "MARKER" && glvGetLayers(sym) == 0)
            layerless = true;
        // Layers are numbered from 1 to glvGetLayers inclusive; a marker with no layers skips this
        // loop and was counted above.
        for (int n = 1; n <= glvGetLayers(sym); ++n) {
            GLVHANDLE l = glvGetSymbolLayer(sym, n);
            if (type == "PEN") {
                for (char c : std::string(glvGetPenTemplate(l)))
                    templateElements.insert(c);
                // A begin or end marker counts only when it has at least one layer.
                beginMarker |= glvGetLayers(glvGetBMarker(l)) > 0;
                endMarker |= glvGetLayers(glvGetEMarker(l)) > 0;
                offset |= glvGetPenOffset(l) != 0;
                delay |= glvGetPenDelay(l) != 0;
            } else if (type == "FILL") {
                fillTypes.insert(glvGetFillType(l));
                std::string flags = glvGetFillFlags(l);
                // The fill flags are read by position: index 2 for jitter, 3 for spin, 4 for
                // wallpaper, each set by '1'; a shorter string sets none of them.
                jitter |= flags.size() > 2 && flags[2] == '1';
                spin |= flags.size() > 3 && flags[3] == '1';
                wallpaper |= flags.size() > 4 && flags[4] == '1';
            } else if (type == "MARKER") {
                // Every layer of every marker must report the one font name expected here; the
                // failure message gives the symbol code.
                EXPECT_EQ(U(glvGetMarkerFont(l)), "Zent Topo") << code;
                rotated |= glvGetIsMarkerRotated(l) == 1;
            }
        }
    }
    EXPECT_EQ(templateElements, (std::set<char>{'0', '1', '2', '3', '4', '5', '6'}));
    // Raster and metafile fills (8, 9) the painter shows as nothing: the library
    // leaves them out; the transparent fill (7) comes with an outline.
    EXPECT_EQ(fillTypes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(tableDimensions, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(symbolTypes, (std::set<std::string>{"PEN", "FILL", "MARKER", "COMPOSITE"}));
    // The item types must include at least 0, 1, 4 and 9; other types may also appear.
    EXPECT_TRUE(itemTypes.count(4) && itemTypes.count(9) && itemTypes.count(0) && itemTypes.count(1));
    EXPECT_TRUE(jitter && spin && wallpaper);
    EXPECT_TRUE(beginMarker && endMarker && offset && delay && rotated && layerless && compositeWithoutOutline);
    // The number of signs must fall between 60 and 150 inclusive.
    EXPECT_GE(signs, 60);
    EXPECT_LE(signs, 150);
}

// The example of the format's documentation is a library the engine opens.
TEST(FormatDocument, ExampleOpens)
{
    std::ifstream in(GLY_FORMAT_DOC);
    ASSERT_TRUE(in) << GLY_FORMAT_DOC;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first block fenced as json in the document is taken.
    auto begin = text.find("```json\n");
    ASSERT_NE(begin, std::string::npos);
    // Skips the 8 characters of the opening fence and its newline.
    begin += 8;
    // If no closing fence is found, end is npos and substr clamps the length to the end of the
    // text.
    auto end = text.find("```", begin);
    gly::Library lib;
    std::string error;
    // The text is parsed directly by the library reader, not opened through the engine; on failure
    // error holds the reason, which is printed.
    ASSERT_TRUE(gly::ReadLibrary(std::string_view(text).substr(begin, end - begin), lib, error)) << error;
    // Items, tables and symbols are counted separately: the example holds 6 catalogue items, 1
    // table and 5 symbols.
    EXPECT_EQ(lib.items.size(), 6u);
    EXPECT_EQ(lib.tables.size(), 1u);
    EXPECT_EQ(lib.symbols.size(), 5u);
}

} // namespace
