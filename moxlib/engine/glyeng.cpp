// The engine's entry points over the process-wide open library.
//
// Handles carry a kind in their top four bits and an index below, so every
// query checks both the kind and the index against the open library before
// it looks anything up: a stale or foreign handle is answered with 0 or "".
#include "glyeng.h"

#include "GlyLibrary.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unordered_set>

namespace {

using gly::Library;
using gly::SymbolType;

// Kinds start at 1, so a handle whose top four bits are 0, including 0 itself, matches no kind and
// is refused by every lookup.
enum Tag : std::uint32_t { kCatalogue = 1, kItem = 2, kEntry = 3, kSymbol = 4, kLayer = 5 };
constexpr std::uint32_t kIndexMask = 0x0FFFFFFFu;
// The only catalogue handle, 0x10000001; glvGetCatalogSize and glvGetCatalogItem accept this exact
// value and no other.
constexpr GLVHANDLE kCatalogueHandle = (kCatalogue << 28) | 1u;

// The index is masked to 28 bits; Make(kItem, 5) gives 0x20000005.
GLVHANDLE Make(Tag tag, std::size_t index) { return (std::uint32_t(tag) << 28) | (std::uint32_t(index) & kIndexMask); }

// What identifies one version of a library file: opening the file that is
// open already, unchanged, reuses it (a browser binds the catalogue and the
// symbols one after the other, each opening the same path).
struct FileStamp {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    // st_mtim as stat returns it, seconds and nanoseconds, so a rewrite within the same second
    // still changes the stamp.
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        // Path is compared as well, so the same file reached under another spelling is read again.
        return path == o.path && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

bool Stamp(const std::string& path, FileStamp& out)
{
    struct stat st{};
    // Missing paths and anything that is not a regular file give no stamp, and out is left as it
    // was.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.path = path;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.modified = st.st_mtim;
    return true;
}

struct State {
    std::mutex mutex;
    // Queries reach it only through the raw pointer taken under mutex, so glvOpenLibrary can
    // replace it between two queries but not during one.
    std::shared_ptr<const Library> library;  // null: nothing open (or refused)
    FileStamp opened;                        // of `library`
    // Kept after glvCloseLibrary; only the next open changes it.
    std::string lastError;                   // cp1251
    std::unordered_set<char*> texts;         // copies handed out, released by glvDisposeString

    // Frees every copy handed out, so callers must not use one after the library is opened again
    // or closed.
    void releaseTexts()
    {
        for (char* t : texts)
            delete[] t;
        texts.clear();
    }
    ~State() { releaseTexts(); }
};

State& S()
{
    // The first call creates the state; local static initialisation makes that call safe from
    // several threads.
    static State* state = new State;  // outlives every static destructor that might still query
    return *state;
}

// Index of a handle of the given kind within `count`, or -1.
long long Index(GLVHANDLE h, Tag tag, std::size_t count)
{
    // A handle of another kind, or 0, is refused before its index is looked at.
    if ((h >> 28) != tag)
        return -1;
    std::size_t i = h & kIndexMask;
    // The index is checked only against the count of the library open now.
    return i < count ? static_cast<long long>(i) : -1;
}

const gly::Item* ItemOf(const Library* lib, GLVHANDLE h)
{
    if (!lib)
        return nullptr;
    long long i = Index(h, kItem, lib->items.size());
    return i < 0 ? nullptr : &lib->items[std::size_t(i)];
}

const gly::Table* TableOf(const Library* lib, GLVHANDLE h)
{
    const gly::Item* item = ItemOf(lib, h);
    // Trusts the reader to keep item->table inside tables; only a type-1 item has one.
    return item && item->table >= 0 ? &lib->tables[std::size_t(item->table)] : nullptr;
}

const gly::Entry* EntryOf(const Library* lib, GLVHANDLE h)
{
    if (!lib)
        return nullptr;
    long long i = Index(h, kEntry, lib->entries.size());
    return i < 0 ? nullptr : &lib->entries[std::size_t(i)];
}

const gly::Symbol* SymbolOf(const Library* lib, GLVHANDLE h)
{
    // Symbol handles carry the 1-based SymbolRef itself: Make(kSymbol, 3) reaches symbols[2], and
    // index 0 or one past the end gives null.
    if (!lib || (h >> 28) != kSymbol)
        return nullptr;
    return lib->symbol(h & kIndexMask);
}

const gly::Layer* LayerOf(const Library* lib, GLVHANDLE h)
{
    if (!lib)
        return nullptr;
    // Layer handles, unlike symbol handles, carry a 0-based index into layers.
    long long i = Index(h, kLayer, lib->layers.size());
    return i < 0 ? nullptr : &lib->layers[std::size_t(i)];
}

// Runs f(library) under the engine's lock.
template <class F>
auto Locked(F f)
{
    // The lambda gets null when nothing is open, so each query must answer its fallback in that
    // case.
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return f(s.library.get());
}

// A query on one layer of the given kind; other kinds get the fallback.
template <class R, class F>
R LayerQuery(GLVHANDLE h, SymbolType kind, R fallback, F f)
{
    return Locked([&](const Library* lib) -> R {
        const gly::Layer* l = LayerOf(lib, h);
        // A layer of another kind gets the fallback, so glvGetPenWidth on a Marker layer answers
        // 0.0.
        return l && l->kind == kind ? f(*l) : fallback;
    });
}

// Reference 0 maps to handle 0, not to a symbol-tagged handle with index 0, so callers can test
// the handle alone.
GLVHANDLE SymbolHandle(gly::SymbolRef ref) { return ref ? Make(kSymbol, ref) : 0; }

bool EndsWithGly(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".gly";
}

bool Exists(const std::string& path)
{
    struct stat st{};
    // Any kind of directory entry counts as existing; Stamp alone checks for a regular file.
    return ::stat(path.c_str(), &st) == 0;
}

const char* Copy(State& s, const std::string& text)
{
    try {
        // A copy lives in texts until glvDisposeString or releaseTexts frees it.
        char* t = new char[text.size() + 1];
        std::memcpy(t, text.c_str(), text.size() + 1);
        s.texts.insert(t);
        return t;
    } catch (...) {
        // On allocation failure a literal "" is returned; it is not in texts, so disposing it does
        // nothing.
        return "";
    }
}

const char* DisposableText(GLVHANDLE h, bool full)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Library* lib = s.library.get();
    // Item and entry tags differ, so at most one of the two lookups matches; any other handle gets
    // "".
    if (const gly::Item* item = ItemOf(lib, h))
        return Copy(s, full && !item->description.empty() ? item->description : item->name);
    if (const gly::Entry* entry = EntryOf(lib, h))
        return Copy(s, entry->name);
    return "";
}

std::int16_t Colour(GLVHANDLE layer, int which)
{
    return Locked([&](const Library* lib) -> std::int16_t {
        const gly::Layer* l = LayerOf(lib, layer);
        // Colour works on layers of every kind, unlike the kind-specific queries; `which` picks 0
        // red, 1 green, anything else blue.
        if (!l)
            return 0;
        return static_cast<std::int16_t>(which == 0 ? l->red : which == 1 ? l->green : l->blue);
    });
}

} // namespace

extern "C" {

// ---------------------------------------------------------------- library

int32_t glvOpenLibrary(const char* path)
{
    // A null or empty path changes nothing and answers -1.
    if (!path || !*path)
        return -1;
    std::string raw(path);
    if (!EndsWithGly(raw))
        return -1;  // names no library file: the open library stays
    try {
        // The interface speaks cp1251; a UTF-8 path is taken as well.
        std::string file = gly::Cp1251ToUtf8(raw);
        if (!Exists(file) && Exists(raw))
            file = raw;
        FileStamp stamp;
        bool stamped = Stamp(file, stamp);
        State& s = S();
        // The same, unchanged file already open is kept: handles stay valid and no copy is freed.
        if (stamped) {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.library && s.opened == stamp) {
                s.lastError.clear();
                return 1;
            }
        }
        // Read outside the lock, so queries keep answering from the old library meanwhile.
        auto lib = std::make_shared<Library>();
        std::string error;
        bool ok = gly::ReadLibraryFile(file, *lib, error);
        // The file may have changed while it was read: then it is read again next time.
        FileStamp after;
        if (!stamped || !Stamp(file, after) || !(after == stamp))
            stamp = FileStamp{};
        std::lock_guard<std::mutex> lock(s.mutex);
        // Copies are freed before the swap, so no handed-out text outlives the library it came
        // from.
        s.releaseTexts();
        // A refusal closes the old library too instead of keeping it.
        s.library = ok ? std::move(lib) : nullptr;
        s.opened = ok ? stamp : FileStamp{};
        // Kept in cp1251 like every other text the interface hands out.
        s.lastError = ok ? std::string() : gly::Utf8ToCp1251(error);
        return ok ? 1 : 0;
    } catch (...) {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.releaseTexts();
        s.library = nullptr;
        s.opened = FileStamp{};
        s.lastError = gly::Utf8ToCp1251("не хватает памяти");
        return 0;
    }
}

int32_t glvCloseLibrary(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.releaseTexts();
    s.library = nullptr;
    s.opened = FileStamp{};
    // lastError is left as it was.
    return 1;
}

GLVHANDLE glvLoadCatalog(void)
{
    // Answers the fixed catalogue handle whenever a library is open, 0 otherwise.
    return Locked([](const Library* lib) -> GLVHANDLE { return lib ? kCatalogueHandle : 0; });
}

int32_t glvGetCatalogSize(GLVHANDLE catalogue)
{
    return Locked([&](const Library* lib) -> int32_t {
        return lib && catalogue == kCatalogueHandle ? static_cast<int32_t>(lib->items.size()) : 0;
    });
}

GLVHANDLE glvGetCatalogItem(GLVHANDLE catalogue, int32_t index)
{
    return Locked([&](const Library* lib) -> GLVHANDLE {
        if (!lib || catalogue != kCatalogueHandle || index < 0 || std::size_t(index) >= lib->items.size())
            return 0;
        // Catalogue indexes are 0-based and map straight onto items.
        return Make(kItem, std::size_t(index));
    });
}

int16_t glvGetItemLevel(GLVHANDLE item)
{
    return Locked([&](const Library* lib) -> int16_t {
        const gly::Item* it = ItemOf(lib, item);
        return it ? it->level : 0;
    });
}

int32_t glvGetItemId(GLVHANDLE item)
{
    return Locked([&](const Library* lib) -> int32_t {
        // Accepts both item handles and table-entry handles; anything else answers 0.
        if (const gly::Item* it = ItemOf(lib, item))
            return it->code;
        if (const gly::Entry* e = EntryOf(lib, item))
            return e->code;
        return 0;
    });
}

// The copy must be handed back through glvDisposeString.
const char* glvGetItemShortDsc(GLVHANDLE item) { return DisposableText(item, false); }
const char* glvGetItemFullDsc(GLVHANDLE item) { return DisposableText(item, true); }

void glvDisposeString(const char* text)
{
    if (!text)
        return;
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only pointers this engine handed out are freed; fallback literals, texts that are not copies
    // and a second dispose of the same pointer are ignored.
    auto it = s.texts.find(const_cast<char*>(text));
    if (it != s.texts.end()) {
        delete[] *it;
        s.texts.erase(it);
    }
}

int16_t glvGetItemType(GLVHANDLE item)
{
    return Locked([&](const Library* lib) -> int16_t {
        const gly::Item* it = ItemOf(lib, item);
        return it ? it->type : 0;
    });
}

// ---------------------------------------------------------------- tables

int32_t glvGetTableDimension(GLVHANDLE item)
{
    return Locked([&](const Library* lib) -> int32_t {
        const gly::Table* t = TableOf(lib, item);
        // 0 for an item without a table, which callers use to skip table queries.
        return t ? t->dimensions : 0;
    });
}

const char* glvGetDimensionName(GLVHANDLE item, int32_t dimension)
{
    return Locked([&](const Library* lib) -> const char* {
        const gly::Table* t = TableOf(lib, item);
        if (!t || dimension < 0 || dimension >= t->dimensions)
            return "";
        // Points into the open library, not a copy; it lasts until the library is replaced or
        // closed.
        return t->dimensionName[dimension].c_str();
    });
}

int32_t glvGetDimensionSize(GLVHANDLE item, int32_t dimension)
{
    return Locked([&](const Library* lib) -> int32_t {
        const gly::Table* t = TableOf(lib, item);
        // Checks against 0..2 rather than the table's dimensions, so a dimension the table lacks
        // still answers a size.
        if (!t || dimension < 0 || dimension > 2)
            return 0;
        return t->size[dimension];  // 1 for a dimension the table does not have
    });
}

const char* glvGetRowColName(GLVHANDLE item, int32_t dimension, int32_t index)
{
    return Locked([&](const Library* lib) -> const char* {
        const gly::Table* t = TableOf(lib, item);
        if (!t || dimension < 0 || dimension >= t->dimensions || index < 0 ||
            std::size_t(index) >= t->labels[dimension].size())
            return "";
        return t->labels[dimension][std::size_t(index)].c_str();
    });
}

namespace {
// Cell (i, k, j) of a table, or -1 when an index is out of range.
long long Cell(const gly::Table& t, int32_t i, int32_t k, int32_t j)
{
    // Each index is checked against its own dimension's size, so an index past the end of one
    // dimension cannot spill into the next.
    if (i < 0 || k < 0 || j < 0 || i >= t.size[0] || k >= t.size[1] || j >= t.size[2])
        return -1;
    // i varies fastest: with sizes {3, 4, 2}, cell (1, 2, 1) is 1 + 3 * (2 + 4 * 1) = 19.
    return static_cast<long long>(t.cellIndex(i, k, j));
}
} // namespace

int32_t glvGetCellSize(GLVHANDLE item, int32_t i, int32_t k, int32_t j)
{
    return Locked([&](const Library* lib) -> int32_t {
        const gly::Table* t = TableOf(lib, item);
        long long c = t ? Cell(*t, i, k, j) : -1;
        // A cell's entry count is the gap between its offset and the next one.
        return c < 0 ? 0 : static_cast<int32_t>(t->cellStart[c + 1] - t->cellStart[c]);
    });
}

GLVHANDLE glvGetTableItem(GLVHANDLE item, int32_t i, int32_t k, int32_t j, int32_t entry)
{
    return Locked([&](const Library* lib) -> GLVHANDLE {
        const gly::Table* t = TableOf(lib, item);
        long long c = t ? Cell(*t, i, k, j) : -1;
        if (c < 0 || entry < 0 || std::uint32_t(entry) >= t->cellStart[c + 1] - t->cellStart[c])
            return 0;
        // Entry handles carry the index into the library-wide entries: cellStart[c] = 10 and entry
        // 2 give Make(kEntry, 12).
        return Make(kEntry, t->cellStart[c] + std::uint32_t(entry));
    });
}

// ---------------------------------------------------------------- symbols

GLVHANDLE glvGetSymbol(int32_t code)
{
    return Locked([&](const Library* lib) -> GLVHANDLE {
        if (!lib)
            return 0;
        auto it = lib->symbolByCode.find(code);
        // An unknown code answers 0, not an error.
        return it == lib->symbolByCode.end() ? 0 : SymbolHandle(it->second);
    });
}

int32_t glvGetLayers(GLVHANDLE symbol)
{
    return Locked([&](const Library* lib) -> int32_t {
        const gly::Symbol* s = SymbolOf(lib, symbol);
        // 0 for a handle that is not an open symbol, which lets callers follow a reference of 0
        // without testing it.
        return s ? static_cast<int32_t>(s->layerCount) : 0;
    });
}

GLVHANDLE glvGetSymbolLayer(GLVHANDLE symbol, int32_t layer)
{
    return Locked([&](const Library* lib) -> GLVHANDLE {
        const gly::Symbol* s = SymbolOf(lib, symbol);
        // Layers are numbered from 1; 0 and anything past layerCount answer 0.
        if (!s || layer < 1 || std::uint32_t(layer) > s->layerCount)
            return 0;
        // firstLayer 7 and layer 1 give the layer handle for layers[7].
        return Make(kLayer, s->firstLayer + std::uint32_t(layer) - 1);
    });
}

const char* glvGetSymbolType(int32_t code)
{
    return Locked([&](const Library* lib) -> const char* {
        const gly::Symbol* s = lib ? lib->symbolOfCode(code) : nullptr;
        // An unknown code answers "" rather than null.
        return s ? gly::SymbolTypeName(s->type) : "";
    });
}

GLVHANDLE glvGetFillSymbol(int32_t code)
{
    return Locked([&](const Library* lib) -> GLVHANDLE {
        const gly::Symbol* s = lib ? lib->symbolOfCode(code) : nullptr;
        // Reference 0, which only a composite symbol fills in, gives handle 0.
        return s ? SymbolHandle(s->fill) : 0;
    });
}

GLVHANDLE glvGetOutlineSymbol(int32_t code)
{
    return Locked([&](const Library* lib) -> GLVHANDLE {
        const gly::Symbol* s = lib ? lib->symbolOfCode(code) : nullptr;
        return s ? SymbolHandle(s->outline) : 0;
    });
}

// The two extra arguments are ignored; the colour depends on the layer alone.
int16_t glvGetColorR(GLVHANDLE layer, int32_t, int32_t) { return Colour(layer, 0); }
int16_t glvGetColorG(GLVHANDLE layer, int32_t, int32_t) { return Colour(layer, 1); }
int16_t glvGetColorB(GLVHANDLE layer, int32_t, int32_t) { return Colour(layer, 2); }

// ---------------------------------------------------------------- markers

const char* glvGetMarkerFont(GLVHANDLE layer)
{
    // The font points into the open library and is not disposed.
    return LayerQuery<const char*>(layer, SymbolType::Marker, "", [](const gly::Layer& l) { return l.font.c_str(); });
}

int16_t glvGetMarkerSmb(GLVHANDLE layer)
{
    return LayerQuery<int16_t>(layer, SymbolType::Marker, 0, [](const gly::Layer& l) { return l.character; });
}

double glvGetMarkerSize(GLVHANDLE layer)
{
    return LayerQuery<double>(layer, SymbolType::Marker, 0.0, [](const gly::Layer& l) { return l.size; });
}

double glvGetMarkerOffsetX(GLVHANDLE layer)
{
    return LayerQuery<double>(layer, SymbolType::Marker, 0.0, [](const gly::Layer& l) { return l.offsetX; });
}

double glvGetMarkerOffsetY(GLVHANDLE layer)
{
    return LayerQuery<double>(layer, SymbolType::Marker, 0.0, [](const gly::Layer& l) { return l.offsetY; });
}

int16_t glvGetIsMarkerRotated(GLVHANDLE layer)
{
    return LayerQuery<int16_t>(layer, SymbolType::Marker, 0,
                               [](const gly::Layer& l) { return static_cast<int16_t>(l.rotated ? 1 : 0); });
}

int32_t glvGetMarkerBBox(GLVHANDLE layer, float* x1, float* y1, float* x2, float* y2)
{
    float box[4] = {0, 0, 0, 0};
    // Only a Marker layer copies its box and answers 1; any other handle leaves the zeros and
    // answers 0.
    int32_t ok = LayerQuery<int32_t>(layer, SymbolType::Marker, 0, [&](const gly::Layer& l) {
        std::memcpy(box, l.bbox, sizeof box);
        return 1;
    });
    // Each output pointer may be null and is then skipped.
    if (x1) *x1 = box[0];
    if (y1) *y1 = box[1];
    if (x2) *x2 = box[2];
    if (y2) *y2 = box[3];
    return ok;
}

// ---------------------------------------------------------------- areas

int16_t glvGetFillType(GLVHANDLE layer)
{
    return LayerQuery<int16_t>(layer, SymbolType::Fill, 0, [](const gly::Layer& l) { return l.fillType; });
}

const char* glvGetFillFlags(GLVHANDLE layer)
{
    return LayerQuery<const char*>(layer, SymbolType::Fill, "", [](const gly::Layer& l) { return l.flags.c_str(); });
}

GLVHANDLE glvGetFillMarker(GLVHANDLE layer)
{
    return LayerQuery<GLVHANDLE>(layer, SymbolType::Fill, 0, [](const gly::Layer& l) { return SymbolHandle(l.fillMarker); });
}

GLVHANDLE glvGetFillLine(GLVHANDLE layer)
{
    return LayerQuery<GLVHANDLE>(layer, SymbolType::Fill, 0, [](const gly::Layer& l) { return SymbolHandle(l.fillLine); });
}

// Each expansion defines one getter that reads a field of a layer of the given kind and answers
// 0.0 otherwise.
#define GLV_LENGTH(name, kind, field)                                                                  \
    double name(GLVHANDLE layer)                                                                      \
    {                                                                                                 \
        return LayerQuery<double>(layer, SymbolType::kind, 0.0, [](const gly::Layer& l) { return l.field; }); \
    }

GLV_LENGTH(glvGetFillPeriodX, Fill, periodX)
GLV_LENGTH(glvGetFillPeriodY, Fill, periodY)
GLV_LENGTH(glvGetFillOffsetX, Fill, offsetX)
GLV_LENGTH(glvGetFillOffsetY, Fill, offsetY)
GLV_LENGTH(glvGetFillWidth, Fill, width)

// ---------------------------------------------------------------- lines

GLV_LENGTH(glvGetPenWidth, Pen, width)
GLV_LENGTH(glvGetPenOffset, Pen, offset)
GLV_LENGTH(glvGetPenDash, Pen, dash)
GLV_LENGTH(glvGetPenGap, Pen, gap)
GLV_LENGTH(glvGetPenDelay, Pen, delay)
GLV_LENGTH(glvGetBOffset, Pen, beginOffset)
GLV_LENGTH(glvGetEOffset, Pen, endOffset)
#undef GLV_LENGTH

const char* glvGetPenTemplate(GLVHANDLE layer)
{
    return LayerQuery<const char*>(layer, SymbolType::Pen, "", [](const gly::Layer& l) { return l.templ.c_str(); });
}

int16_t glvGetPenStyle(GLVHANDLE layer)
{
    return LayerQuery<int16_t>(layer, SymbolType::Pen, 0, [](const gly::Layer& l) { return l.style; });
}

// Answers exactly what glvGetPenStyle does.
int16_t glvGetPenStyleEx(GLVHANDLE layer) { return glvGetPenStyle(layer); }

GLVHANDLE glvGetPenMarker(GLVHANDLE layer)
{
    return LayerQuery<GLVHANDLE>(layer, SymbolType::Pen, 0, [](const gly::Layer& l) { return SymbolHandle(l.penMarker); });
}

GLVHANDLE glvGetBMarker(GLVHANDLE layer)
{
    return LayerQuery<GLVHANDLE>(layer, SymbolType::Pen, 0, [](const gly::Layer& l) { return SymbolHandle(l.beginMarker); });
}

GLVHANDLE glvGetEMarker(GLVHANDLE layer)
{
    return LayerQuery<GLVHANDLE>(layer, SymbolType::Pen, 0, [](const gly::Layer& l) { return SymbolHandle(l.endMarker); });
}

// ---------------------------------------------------------------- diagnostics

const char* glvGetLastError(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The pointer stays valid until the next open changes the text; after a successful open it is
    // empty.
    return s.lastError.c_str();
}

// The constant from GlyLibrary.h, the same whether or not a library is open.
int32_t glvGetFormatVersion(void) { return gly::kFormatVersion; }

} // extern "C"
