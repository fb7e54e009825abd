// libFuzzer target for the symbol library reader and the engine over it: any
// bytes are read as a library document; a library that is accepted must hold
// together (every index and reference in range), and the engine, opened on
// the same bytes as a file, must answer every query of every item, table
// cell, symbol and layer without fault. A refusal must leave an empty
// catalogue and say why.
#include "GlyLibrary.h"
#include "glyeng.h"
#include "tests/support/fuzz_workfolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Stops the run with a message, so a broken rule shows up as a crash that the fuzzer records
// together with the input that caused it.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "gly_fuzz: %s\n", what);
        std::abort();
    }
}

const std::string& WorkFile()
{
    // Built once per process; every input is written to this same path, so the engine is opened on
    // the same file name each time.
    static const std::string file = std::string(fuzzsupport::WorkFolder("gly_fuzz")) + "/input.gly";
    return file;
}

void CheckModel(const gly::Library& lib)
{
    // An accepted library holds at least one item, and it is at level 0.
    Check(!lib.items.empty() && lib.items[0].level == 0, "item 0 is not the root");
    for (std::size_t i = 1; i < lib.items.size(); ++i) {
        Check(lib.items[i].level >= 1, "second root");
        // Depth may rise by at most one per item: levels 0, 1, 2, 1 pass, while 0, 2 must have
        // been refused.
        Check(lib.items[i].level <= lib.items[i - 1].level + 1, "level jump accepted");
    }
    for (const gly::Item& item : lib.items) {
        // An item has a table exactly when its type is 1.
        Check((item.type == 1) == (item.table >= 0), "table without type 1");
        if (item.table >= 0)
            Check(std::size_t(item.table) < lib.tables.size(), "table index");
        // Item types other than 0, 1 and 4 must name a symbol that exists, by code.
        if (item.type != 0 && item.type != 1 && item.type != 4)
            Check(lib.symbolOfCode(item.code) != nullptr, "sign without symbol");
    }
    for (const gly::Table& t : lib.tables) {
        Check(t.dimensions >= 1 && t.dimensions <= 3, "dimensions");
        // Dimensions a table does not have hold size 1, so the product is the cell count: a
        // 1-dimensional table of 5 gives 5 * 1 * 1.
        std::size_t cells = std::size_t(t.size[0]) * std::size_t(t.size[1]) * std::size_t(t.size[2]);
        // One offset more than cells: cell c owns the entries from cellStart[c] up to cellStart[c
        // + 1].
        Check(t.cellStart.size() == cells + 1, "cell table size");
        for (std::size_t c = 0; c < cells; ++c)
            Check(t.cellStart[c] <= t.cellStart[c + 1], "cells out of order");
        // With the offsets checked as ascending, bounding the last one bounds every cell.
        Check(t.cellStart[cells] <= lib.entries.size(), "entry index");
    }
    // A reference is either 0 or a 1-based index to a symbol of the kind the field expects.
    auto ref = [&](gly::SymbolRef r, gly::SymbolType kind) {
        Check(r == 0 || (r <= lib.symbols.size() && lib.symbols[r - 1].type == kind), "bad reference");
    };
    for (const gly::Symbol& s : lib.symbols) {
        Check(s.code != 0, "symbol code 0");
        // Summed in size_t, so a large firstLayer plus count cannot wrap around in 32 bits.
        Check(std::size_t(s.firstLayer) + s.layerCount <= lib.layers.size(), "layer range");
        ref(s.outline, gly::SymbolType::Pen);
        ref(s.fill, gly::SymbolType::Fill);
        for (std::uint32_t n = 0; n < s.layerCount; ++n) {
            const gly::Layer& l = lib.layers[s.firstLayer + n];
            ref(l.penMarker, gly::SymbolType::Marker);
            ref(l.beginMarker, gly::SymbolType::Marker);
            ref(l.endMarker, gly::SymbolType::Marker);
            ref(l.fillLine, gly::SymbolType::Pen);
            ref(l.fillMarker, gly::SymbolType::Marker);
        }
    }
}

void WalkSymbol(GLVHANDLE sym)
{
    int layers = glvGetLayers(sym);
    // Starts at 0 and ends at layers + 1, both outside the 1-based layer range, so the engine must
    // also cope with the handle 0 it gives for them.
    for (int n = 0; n <= layers + 1; ++n) {
        GLVHANDLE l = glvGetSymbolLayer(sym, n);
        float b[4];
        glvGetMarkerBBox(l, &b[0], &b[1], &b[2], &b[3]);
        // volatile keeps the calls from being dropped; the queries mix layer kinds, so on any
        // layer most of them answer their fallback 0. The two 10s go to parameters the engine
        // ignores.
        volatile double sum = glvGetPenWidth(l) + glvGetPenDash(l) + glvGetFillPeriodX(l) + glvGetMarkerSize(l) +
                              glvGetBOffset(l) + glvGetColorR(l, 10, 10) + glvGetMarkerSmb(l) + glvGetFillType(l);
        (void)sum;
        // Text queries answer "" for a handle of the wrong kind or 0, not null.
        Check(glvGetPenTemplate(l) && glvGetFillFlags(l) && glvGetMarkerFont(l), "null text");
        // Follows every reference a layer can hold; on the wrong kind each answers 0, and
        // glvGetLayers(0) must then answer 0.
        glvGetLayers(glvGetPenMarker(l));
        glvGetLayers(glvGetBMarker(l));
        glvGetLayers(glvGetFillLine(l));
        glvGetLayers(glvGetFillMarker(l));
    }
}

void WalkEngine(std::size_t expectedItems)
{
    GLVHANDLE cat = glvLoadCatalog();
    int size = glvGetCatalogSize(cat);
    // The reader and the engine read the same bytes, so they must count the same items.
    Check(size == int(expectedItems), "engine and reader disagree on the catalogue");
    // Indexes -1 and size are out of range, so item is 0 there and every query below is also
    // exercised on a null handle.
    for (int i = -1; i <= size; ++i) {
        GLVHANDLE item = glvGetCatalogItem(cat, i);
        const char* name = glvGetItemShortDsc(item);
        Check(name != nullptr, "null name");
        // Short names are copies kept by the engine until they are handed back here.
        glvDisposeString(name);
        int code = glvGetItemId(item);
        Check(glvGetSymbolType(code) != nullptr, "null type");
        WalkSymbol(glvGetSymbol(code));
        WalkSymbol(glvGetOutlineSymbol(code));
        WalkSymbol(glvGetFillSymbol(code));
        int dims = glvGetTableDimension(item);
        if (dims <= 0)
            continue;
        // Dimensions the table does not have answer size 1, so the loops below run once over them.
        int s0 = glvGetDimensionSize(item, 0), s1 = glvGetDimensionSize(item, 1), s2 = glvGetDimensionSize(item, 2);
        // Large tables: the corners and a diagonal are enough.
        for (int j = 0; j < s2 && j < 4; ++j)
            for (int k = 0; k < s1 && k < 4; ++k)
                for (int c = 0; c < s0 && c < 8; ++c) {
                    int n = glvGetCellSize(item, c, k, j);
                    // Runs one past the cell's count: indexes inside must give a nonzero handle,
                    // the one past must give 0.
                    for (int e = 0; e <= n; ++e) {
                        GLVHANDLE entry = glvGetTableItem(item, c, k, j, e);
                        Check((e < n) == (entry != 0), "entry handle");
                        glvGetItemId(entry);
                        Check(glvGetItemShortDsc(entry) != nullptr, "null entry name");
                    }
                }
        // Indexes equal to the sizes lie just past the table; the engine must answer 0 without
        // reading beyond it.
        glvGetCellSize(item, s0, s1, s2);
        glvGetRowColName(item, 0, 0);
        glvGetDimensionName(item, dims - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fuzzer's bytes are read as the document without copying; an empty input is an empty
    // document.
    std::string_view doc(reinterpret_cast<const char*>(data), size);
    gly::Library lib;
    std::string error;
    bool ok = gly::ReadLibrary(doc, lib, error);
    // Acceptance leaves error empty; refusal must fill it.
    Check(ok == error.empty(), "error text and result disagree");
    if (ok)
        CheckModel(lib);

    // The engine opens libraries only by path, so the same bytes go through a file.
    std::FILE* f = std::fopen(WorkFile().c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    int opened = glvOpenLibrary(WorkFile().c_str());
    // The work file ends in ".gly", so glvOpenLibrary answers 1 or 0 here, never the -1 it gives
    // for a name that is not a library file.
    Check(opened == (ok ? 1 : 0), "engine and reader disagree on acceptance");
    if (opened) {
        WalkEngine(lib.items.size());
    } else {
        // A refused file leaves nothing open: glvLoadCatalog gives 0, and the size asked for that
        // 0 handle is 0.
        Check(glvLoadCatalog() == 0 && glvGetCatalogSize(glvLoadCatalog()) == 0, "refused library not empty");
        Check(*glvGetLastError() != '\0', "refusal without a reason");
    }
    return 0;
}
