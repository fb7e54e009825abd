#pragma once
// A symbol library in memory, as the engine answers for it, and its reader
// from the ".gly" document (UTF-8 JSON, docs/symbol-library-format.md).
// Texts are kept in cp1251, the code page of the engine's interface, so that
// queries hand them out without converting.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gly {

inline constexpr int kFormatVersion = 1;

enum class SymbolType : std::uint8_t { Pen, Fill, Marker, Composite };
const char* SymbolTypeName(SymbolType t);  // "PEN", "FILL", "MARKER", "COMPOSITE"

// Symbol references are 1-based indexes into Library::symbols; 0 is none.
using SymbolRef = std::uint32_t;

struct Layer {
    SymbolType kind = SymbolType::Pen;  // Pen, Fill or Marker
    std::uint16_t red = 0, green = 0, blue = 0;
    // line
    std::int16_t style = 0;
    double width = 0, offset = 0, dash = 0, gap = 0, delay = 0;
    std::string templ;
    SymbolRef penMarker = 0, beginMarker = 0, endMarker = 0;
    double beginOffset = 0, endOffset = 0;
    // area (width above is the hatching pen)
    std::int16_t fillType = 0;
    std::string flags;
    double periodX = 0, periodY = 0, offsetX = 0, offsetY = 0;
    SymbolRef fillLine = 0, fillMarker = 0;
    // marker (offsetX / offsetY above are the marker's offsets)
    std::string font;  // cp1251
    std::int16_t character = 0;
    bool rotated = false;
    float bbox[4] = {0, 0, 0, 0};
    double size = 0;
};

struct Symbol {
    std::int32_t code = 0;
    SymbolType type = SymbolType::Pen;
    std::uint32_t firstLayer = 0;  // into Library::layers
    std::uint32_t layerCount = 0;
    SymbolRef outline = 0, fill = 0;  // composite only
};

struct Entry {
    std::int32_t code = 0;
    std::string name;  // cp1251
};

struct Table {
    int dimensions = 0;           // 1..3
    std::int32_t size[3] = {1, 1, 1};
    std::string dimensionName[3];  // cp1251
    std::vector<std::string> labels[3];
    std::vector<std::uint32_t> cellStart;  // size0*size1*size2 + 1 offsets into Library::entries
    std::size_t cellIndex(std::int32_t i, std::int32_t k, std::int32_t j) const
    {
        return std::size_t(i) + std::size_t(size[0]) * (std::size_t(k) + std::size_t(size[1]) * std::size_t(j));
    }
};

struct Item {
    std::int16_t level = 0;
    std::int16_t type = 0;
    std::int32_t code = 0;
    std::int32_t table = -1;  // into Library::tables for a type-1 item
    std::string name;         // cp1251
    std::string description;  // cp1251, empty when the file gives none
};

struct Library {
    std::vector<Item> items;
    std::vector<Table> tables;
    std::vector<Entry> entries;
    std::vector<Symbol> symbols;
    std::vector<Layer> layers;
    std::unordered_map<std::int32_t, SymbolRef> symbolByCode;

    const Symbol* symbol(SymbolRef ref) const { return ref && ref <= symbols.size() ? &symbols[ref - 1] : nullptr; }
    const Symbol* symbolOfCode(std::int32_t code) const
    {
        auto it = symbolByCode.find(code);
        return it == symbolByCode.end() ? nullptr : &symbols[it->second - 1];
    }
};

// Limits that keep a hostile file from exhausting memory or the painter's
// arithmetic; a real library stays far below each of them.
inline constexpr std::size_t kMaxFileBytes = 256u << 20;
inline constexpr int kMaxNesting = 64;
inline constexpr std::size_t kMaxItems = 1000000;
inline constexpr std::size_t kMaxTableCells = 1000000;
inline constexpr std::int32_t kMaxDimensionSize = 10000;
inline constexpr std::size_t kMaxLayersPerSymbol = 255;
inline constexpr double kMaxLength = 10000;  // units of 0.353 mm, about 3.5 m
inline constexpr std::size_t kMaxText = 4096;

// Reads a library document. On failure returns false and sets error to the
// place in the document and the fault, in Russian (UTF-8). Never throws.
bool ReadLibrary(std::string_view document, Library& out, std::string& error);

// Reads a file (path in UTF-8): too large, unreadable and missing files are
// refused like malformed ones.
bool ReadLibraryFile(const std::string& path, Library& out, std::string& error);

// Code page at the engine's edge.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);

} // namespace gly
