// The two engine bindings over the engine the build produced, and without it.
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "moxlib/GLYEngine.h"
#include "moxlib/engine/tests/fixture.h"

#include "platform/msgbox.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using platform::ScriptedMessageBoxes;

namespace {

// Each test gets a fresh temporary directory with the fixture library saved under a Cyrillic file
// name, so every test also opens a path with non-ASCII characters.
class GlyBinding : public ::testing::Test {
protected:
    void SetUp() override { dir.write("проба.gly", kFixtureLibrary); }
    // Clearing the engine file name after every test stops an override, such as the absent engine
    // below, from carrying over into later tests in the same process.
    void TearDown() override { moxlib::SetEngineFileNameForTesting(""); }
    zent_test::TempDir dir;
};

TEST_F(GlyBinding, MissingEngineShowsTheMessageOncePerBinding)
{
    // The bindings are pointed at an engine file that does not exist, so loading it fails in both.
    moxlib::SetEngineFileNameForTesting("libglyeng-absent.so");
    ScriptedMessageBoxes boxes;
    auto catalog = std::make_unique<CGLYCatalog>(dir.file("проба.gly"));
    auto core = std::make_unique<CGLYCore>(dir.file("проба.gly"));
    // One box for each binding object constructed. Each box must carry the not-found text with the
    // file name, an empty caption, an OK button and no icon.
    ASSERT_EQ(boxes.count(), 2u);
    for (const auto& box : boxes.calls()) {
        EXPECT_EQ(box.text, QString("Не удалось найти libglyeng-absent.so"));
        EXPECT_EQ(box.caption, QString());
        EXPECT_EQ(box.buttons(), platform::MB_OK);
        EXPECT_EQ(box.icon(), 0u);
    }
    EXPECT_FALSE(catalog->IsOk());
    EXPECT_FALSE(core->IsOk());
    // No entry point is called; the queries answer nothing.
    EXPECT_EQ(catalog->GetSize(), 0);
    EXPECT_EQ(catalog->GetShortDescription(0), "");
    EXPECT_EQ(catalog->GetTableItemName(3, 0, 0, 0, 0), "");
    EXPECT_EQ(core->GetSymbolType(100), "");
    // A symbol handle from the failed core goes straight back into GetLayers; the expected answer
    // is 0 layers.
    EXPECT_EQ(core->GetLayers(core->GetSymbol(100)), 0);
    // x1 starts at 1 so the check below can show that the call wrote 0. The other three
    // out-pointers are null, and the call must accept them.
    float x1 = 1;
    core->GetMarkerBBox(0, &x1, nullptr, nullptr, nullptr);
    EXPECT_EQ(x1, 0.f);
    // The queries above must show no more boxes; the count is still the two from construction.
    EXPECT_EQ(boxes.count(), 2u);
}

TEST_F(GlyBinding, CatalogueThroughTheEngine)
{
    ScriptedMessageBoxes boxes;
    CGLYCatalog catalog(dir.file("проба.gly"));
    ASSERT_TRUE(catalog.IsOk());
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(catalog.GetOpenError(), "");
    // The fixture library has 9 catalogue items, and the lookups below address them by index 0 to
    // 8.
    ASSERT_EQ(catalog.GetSize(), 9);
    EXPECT_EQ(catalog.GetShortDescription(0), "Проба");
    EXPECT_EQ(catalog.GetItemLevel(2), 2);
    EXPECT_EQ(catalog.GetItemId(2), 100);
    EXPECT_EQ(catalog.GetItemType(7), -3);
    // Item 3 is a table. Its sizes are 2 and 3, and the cell at (1, 2, 0) holds two items, the
    // second with id 301. Item index 5 in that cell is past its size and gives an empty name.
    EXPECT_EQ(catalog.GetTableDimension(3), 2);
    EXPECT_EQ(catalog.GetDimensionSize(3, 0), 2);
    EXPECT_EQ(catalog.GetDimensionSize(3, 1), 3);
    EXPECT_EQ(catalog.GetDimensionSize(3, 2), 1);
    EXPECT_EQ(catalog.GetCellSize(3, 1, 2, 0), 2);
    EXPECT_EQ(catalog.GetTableItemId(3, 1, 2, 0, 1), 301);
    EXPECT_EQ(catalog.GetTableItemName(3, 1, 2, 0, 1), "Мост большой");
    EXPECT_EQ(catalog.GetTableItemName(3, 1, 2, 0, 5), "");
    // An out-of-range catalogue index gives an empty description rather than an error.
    EXPECT_EQ(catalog.GetShortDescription(99), "");
    EXPECT_EQ(catalog.GetPath(), dir.file("проба.gly"));
}

TEST_F(GlyBinding, SymbolsThroughTheEngine)
{
    CGLYCatalog catalog(dir.file("проба.gly"));
    CGLYCore core(dir.file("проба.gly"));
    ASSERT_TRUE(core.IsOk());
    EXPECT_EQ(core.GetSymbolType(100), "PEN");
    // Layer numbers start at 1, so layer 1 is the first layer of symbol 100.
    GLVHANDLE line = core.GetSymbolLayer(core.GetSymbol(100), 1);
    EXPECT_EQ(core.GetColorR(line), 200);
    EXPECT_EQ(core.GetPenStyle(line), 1);
    EXPECT_EQ(core.GetPenTemplate(line), "1042");
    EXPECT_DOUBLE_EQ(core.GetPenDash(line), 3.5);
    EXPECT_EQ(core.GetLayers(core.GetPenMarker(line)), 1);
    // Both markers compare equal to GetSymbol(200), so asking twice for the same symbol returns
    // the same handle.
    EXPECT_EQ(core.GetBMarker(line), core.GetSymbol(200));
    EXPECT_EQ(core.GetEMarker(line), core.GetSymbol(200));
    EXPECT_DOUBLE_EQ(core.GetBOffset(line), 2);
    EXPECT_DOUBLE_EQ(core.GetEOffset(line), 1.5);
    GLVHANDLE marker = core.GetSymbolLayer(core.GetSymbol(200), 1);
    EXPECT_EQ(core.GetMarkerFont(marker), "DejaVu Sans");
    EXPECT_EQ(core.GetMarkerSmb(marker), 10013);
    EXPECT_EQ(core.GetIsMarkerRotated(marker), 1);
    float b[4];
    core.GetMarkerBBox(marker, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_FLOAT_EQ(b[3], 3.f);
    GLVHANDLE area = core.GetSymbolLayer(core.GetSymbol(300), 1);
    EXPECT_EQ(core.GetFillType(area), 0);
    EXPECT_EQ(core.GetFillFlags(area), "00110");
    EXPECT_EQ(core.GetFillMarker(area), core.GetSymbol(200));
    EXPECT_DOUBLE_EQ(core.GetFillPeriodY(area), 5);
    // Sign 400 is made of symbol 100 as outline and 300 as fill. Sign 300 has no outline, so its
    // outline handle is 0.
    EXPECT_EQ(core.GetOutlineSymbol(400), core.GetSymbol(100));
    EXPECT_EQ(core.GetFillSymbol(400), core.GetSymbol(300));
    EXPECT_EQ(core.GetOutlineSymbol(300), 0u);
}

TEST_F(GlyBinding, OpenNamingTheEngineKeepsTheOpenLibrary)
{
    CGLYCatalog tree(dir.file("проба.gly"));
    ASSERT_EQ(tree.GetSize(), 9);
    // The sample painter's pair names the engine, not a library.
    CGLYCatalog painterCatalog(moxlib::EngineFileName());
    CGLYCore painterCore("glyeng.dll");
    EXPECT_EQ(painterCatalog.GetSize(), 9);
    EXPECT_EQ(painterCatalog.GetShortDescription(8), "Церковь");
    EXPECT_EQ(painterCore.GetSymbolType(200), "MARKER");
    EXPECT_EQ(painterCatalog.GetOpenError(), "");
}

TEST_F(GlyBinding, RefusedLibraryTellsWhyAndLooksEmpty)
{
    // The second catalogue entry jumps from level 0 to level 2, and the engine refuses this.
    dir.write("плохая.gly", R"({"format": "gly", "version": 1, "catalogue": [{"level": 0}, {"level": 2}]})");
    ScriptedMessageBoxes boxes;
    CGLYCatalog catalog(dir.file("плохая.gly"));
    // The engine itself loaded, so IsOk is true and no box appears. The refused library looks
    // empty, and the reason is returned through GetOpenError with the location of the bad value.
    EXPECT_TRUE(catalog.IsOk());
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(catalog.GetSize(), 0);
    EXPECT_EQ(catalog.GetOpenError(), "«/catalogue/1/level»: уровень 2 после уровня 0: пропущен уровень");
    // The painter's pair that follows names no library: no refusal of its own.
    CGLYCatalog painter(moxlib::EngineFileName());
    EXPECT_EQ(painter.GetOpenError(), "");
    // The open library is the refused one, so this object also reports size 0.
    EXPECT_EQ(painter.GetSize(), 0);
}

TEST_F(GlyBinding, PathOutsideTheCodePageStillOpens)
{
    // A file name in Han characters must open just as the Cyrillic one does.
    dir.write("標識.gly", kFixtureLibrary);
    CGLYCatalog catalog(dir.file("標識.gly"));
    EXPECT_EQ(catalog.GetSize(), 9);
}

TEST(GlyLength, HundredthsOfAMillimetreTruncatedTowardZero)
{
    struct Case { double units; int hundredths; };
    // One engine unit is 35.3 hundredths, truncated toward zero with the sign kept: 0.1 → 3.53 →
    // 3, and 10 → 353. Magnitudes too large for int are held at INT_MAX or INT_MIN.
    const Case cases[] = {
        {0.1, 3}, {-0.1, -3}, {0, 0}, {1, 35}, {-1, -35}, {2, 70}, {3, 105}, {0.5, 17}, {10, 353},
        {1e300, INT_MAX}, {-1e300, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGLYCore::LengthToHundredths(c.units), c.hundredths) << c.units;
        // CGLYCore's static and the moxlib free function must give the same value for every case.
        EXPECT_EQ(CGLYCore::LengthToHundredths(c.units), moxlib::LengthToHundredths(c.units));
    }
}

} // namespace
