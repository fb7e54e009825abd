// The built engine as its users load it: by file name at run time, every
// entry point looked up by name, 16-bit results sign-extended.
#include "fixture.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>

namespace {

// The catalogue and table entry points. glvOpenLibrary appears here and again in kSymbolTable, so
// the two lists overlap.
const char* const kCatalogueTable[] = {
    "glvOpenLibrary", "glvLoadCatalog", "glvGetCatalogSize", "glvGetCatalogItem", "glvGetItemLevel",
    "glvGetItemId", "glvGetItemShortDsc", "glvGetItemFullDsc", "glvDisposeString", "glvGetItemType",
    "glvGetTableDimension", "glvGetDimensionName", "glvGetDimensionSize", "glvGetRowColName",
    "glvGetCellSize", "glvGetTableItem",
};

const char* const kSymbolTable[] = {
    "glvOpenLibrary", "glvCloseLibrary", "glvLoadCatalog", "glvGetSymbol", "glvGetLayers", "glvGetSymbolLayer",
    "glvGetSymbolType", "glvGetFillSymbol", "glvGetOutlineSymbol", "glvGetColorR", "glvGetColorG",
    "glvGetColorB", "glvGetMarkerFont", "glvGetMarkerSmb", "glvGetMarkerSize", "glvGetMarkerOffsetX",
    "glvGetMarkerOffsetY", "glvGetIsMarkerRotated", "glvGetMarkerBBox", "glvGetFillType", "glvGetFillFlags",
    "glvGetFillMarker", "glvGetFillLine", "glvGetFillPeriodX", "glvGetFillPeriodY", "glvGetFillOffsetX",
    "glvGetFillOffsetY", "glvGetFillWidth", "glvGetPenWidth", "glvGetPenOffset", "glvGetPenDash",
    "glvGetPenGap", "glvGetPenDelay", "glvGetPenTemplate", "glvGetPenStyle", "glvGetPenStyleEx",
    "glvGetPenMarker", "glvGetBMarker", "glvGetEMarker", "glvGetBOffset", "glvGetEOffset",
};

TEST(GlyEngineModule, EveryEntryPointResolvesByName)
{
    // Pins each list's length at compile time, so adding or dropping a name without changing its
    // count fails the build rather than silently testing fewer names.
    static_assert(std::size(kCatalogueTable) == 16 && std::size(kSymbolTable) == 41);
    // RTLD_NOW binds every undefined symbol while loading, so a missing dependency of the engine
    // fails here instead of at the first call; RTLD_LOCAL keeps the engine's names out of the
    // global namespace.
    void* h = ::dlopen(GLY_ENGINE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << ::dlerror();
    for (const char* name : kCatalogueTable)
        EXPECT_NE(::dlsym(h, name), nullptr) << name;
    for (const char* name : kSymbolTable)
        EXPECT_NE(::dlsym(h, name), nullptr) << name;
    // The engine's inside stays inside.
    EXPECT_EQ(::dlsym(h, "_ZN3gly11ReadLibraryESt17basic_string_viewIcSt11char_traitsIcEERNS_7LibraryERNSt7__cxx1112basic_stringIcS2_SaIcEEE"), nullptr);
}

TEST(GlyEngineModule, SixteenBitResultsAreSignExtended)
{
    void* h = ::dlopen(GLY_ENGINE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    // Each pointer type mirrors the header prototype with plain uint32_t for GLVHANDLE, as a
    // caller without the header would declare it.
    auto open = reinterpret_cast<int32_t (*)(const char*)>(::dlsym(h, "glvOpenLibrary"));
    auto load = reinterpret_cast<uint32_t (*)()>(::dlsym(h, "glvLoadCatalog"));
    auto item = reinterpret_cast<uint32_t (*)(uint32_t, int32_t)>(::dlsym(h, "glvGetCatalogItem"));
    auto type = reinterpret_cast<int16_t (*)(uint32_t)>(::dlsym(h, "glvGetItemType"));
    auto symbol = reinterpret_cast<uint32_t (*)(int32_t)>(::dlsym(h, "glvGetSymbol"));
    auto layer = reinterpret_cast<uint32_t (*)(uint32_t, int32_t)>(::dlsym(h, "glvGetSymbolLayer"));
    auto smb = reinterpret_cast<int16_t (*)(uint32_t)>(::dlsym(h, "glvGetMarkerSmb"));
    zent_test::TempDir dir;
    dir.write("f.gly", kFixtureLibrary);
    ASSERT_EQ(open(dir.file("f.gly").c_str()), 1);
    // Catalogue item 7 is the entry of type -3; assigning the int16_t to int sign-extends it, so
    // the test sees -3 and not 65533.
    int t = type(item(load(), 7));
    EXPECT_EQ(t, -3);
    // Symbol 250's only layer has char 61440 (0xF000); as int16_t that is 61440 - 65536 = -4096,
    // and masking with 0xFFFF recovers the code unit as the header instructs.
    int c = smb(layer(symbol(250), 1));
    EXPECT_EQ(c, -4096);  // U+F000 as a signed 16-bit value
    EXPECT_EQ(c & 0xFFFF, 0xF000);
    // Closes so that no library stays open for later tests in the process, since the engine's
    // state is process-wide.
    reinterpret_cast<int32_t (*)()>(::dlsym(h, "glvCloseLibrary"))();
}

} // namespace
