// Reader of the ".gly" symbol library document. Every fault is reported with
// its place: a line and column for a document that is not JSON, a JSON
// pointer ("/catalogue/5/level") for a value that breaks the library's rules.
#include "GlyLibrary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iconv.h>
#include <sys/stat.h>

namespace gly {

using json = nlohmann::json;

// Maps each symbol type to the same upper-case word that readSymbols accepts in the "type" field.
// The final return gives an empty string for a value outside the four enumerators.
const char* SymbolTypeName(SymbolType t)
{
    switch (t) {
    case SymbolType::Pen: return "PEN";
    case SymbolType::Fill: return "FILL";
    case SymbolType::Marker: return "MARKER";
    case SymbolType::Composite: return "COMPOSITE";
    }
    return "";
}

// ------------------------------------------------------------- code page

namespace {

// Every character of cp1251 lies below U+2200 (the highest is ™, U+2122).
constexpr char32_t kCp1251Span = 0x2200;

// Two-way lookup for the upper half of the code page only. toUnicode is indexed by byte minus
// 0x80, and 0 marks a byte with no character. fromUnicode is indexed by code point and gives the
// byte. ASCII is never stored, because both converters pass bytes below 0x80 through unchanged.
struct Cp1251Tables {
    char32_t toUnicode[128];
    unsigned char fromUnicode[kCp1251Span];  // 0: not in the code page
};

// Built once from iconv, so the tables are the C library's own cp1251.
const Cp1251Tables& Tables()
{
    // A function-local static, so the tables are built on first use and, under C++11 rules, only
    // once even with several threads. If iconv_open fails, every high byte is left at 0, and both
    // converters then emit '?' for all non-ASCII text.
    static const Cp1251Tables tables = [] {
        Cp1251Tables t{};
        iconv_t cd = iconv_open("UTF-32LE", "CP1251");
        for (int b = 0x80; b < 0x100; ++b) {
            char in = char(b);
            char32_t out = 0;
            char* ip = &in;
            size_t il = 1;
            char* op = reinterpret_cast<char*>(&out);
            size_t ol = sizeof out;
            // A byte counts as converted only when iconv succeeds and fills all four output bytes
            // (ol drops to 0). Anything else is recorded as unmapped.
            if (cd == iconv_t(-1) || iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || ol != 0)
                out = 0;
            t.toUnicode[b - 0x80] = out;
            // The reverse entry is filled only for characters the forward pass produced. Code
            // points that no byte yields stay 0 and become '?' on the way back.
            if (out && out < kCp1251Span)
                t.fromUnicode[out] = static_cast<unsigned char>(b);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        return t;
    }();
    return tables;
}

// Standard UTF-8 encoding of one code point. For example, U+0416 is below 0x800, so it takes the
// two-byte branch: 0xC0|(0x416>>6) = 0xD0, then 0x80|(0x416&0x3F) = 0x96.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Decodes UTF-8 one sequence at a time and looks each code point up in fromUnicode. A character
// outside the code page, and each byte that does not start a valid sequence, becomes a single '?'.
// The output is never longer than the input, which is why reserve(s.size()) is enough.
std::string Utf8ToCp1251(std::string_view s)
{
    const auto& t = Tables();
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        // n is the number of continuation bytes the lead byte announces. A lone continuation byte
        // (0x80–0xBF) gives n = 0 and is rejected below. For example, the lead byte 0xD0 gives n =
        // 1 and starts c at 0xD0 & 0x1F = 0x10.
        int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = n == 3 ? b & 0x07 : n == 2 ? b & 0x0F : b & 0x1F;
        // i + n must be a valid index, so the whole sequence has to fit in the string. A lead byte
        // cut off at the end fails here rather than reading past the end.
        bool good = n > 0 && i + n < s.size();
        for (int k = 1; good && k <= n; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                good = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // Only the lead byte is consumed. Its orphaned continuation bytes are then met one by one,
        // and each of them yields its own '?'.
        if (!good) {  // a stray byte: one replacement, resynchronise on the next byte
            out += '?';
            ++i;
            continue;
        }
        unsigned char b1251 = c < kCp1251Span ? t.fromUnicode[c] : 0;
        out += b1251 ? char(b1251) : '?';
        i += n + 1;
    }
    return out;
}

// Each byte maps to one character, so the result is at most three bytes per input byte.
// reserve(2×) is only a first guess for mostly Cyrillic text. A byte with no character in the
// table is written as '?'.
std::string Cp1251ToUtf8(std::string_view s)
{
    const auto& t = Tables();
    std::string out;
    out.reserve(s.size() * 2);
    for (char ch : s) {
        unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            AppendUtf8(out, t.toUnicode[b - 0x80] ? t.toUnicode[b - 0x80] : U'?');
    }
    return out;
}

// ------------------------------------------------------------- the reader

namespace {

// A distinct exception type, so ReadLibrary can tell the reader's own messages from library or
// allocation errors. Its text is shown to the user as it stands.
struct Fault {
    std::string text;
};

// The message takes the form «place»: what, where place is a JSON pointer or a line and column.
[[noreturn]] void Fail(const std::string& place, const std::string& what)
{
    throw Fault{"«" + place + "»: " + what};
}

std::string Quoted(const std::string& s) { return "«" + s + "»"; }

// Line and column (both from 1) of a byte offset.
std::pair<std::size_t, std::size_t> LineColumn(std::string_view doc, std::size_t offset)
{
    // The offset is clamped, so an offset past the end gives the position just after the last
    // character.
    offset = std::min(offset, doc.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (doc[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(doc[i]) & 0xC0) != 0x80) {
            ++column;  // count characters, not bytes
        }
    }
    return {line, column};
}

std::string AtLine(std::string_view doc, std::size_t offset)
{
    auto [line, column] = LineColumn(doc, offset);
    return "строка " + std::to_string(line) + ", столбец " + std::to_string(column);
}

// The parser keeps a stack of its own, but a document nested thousands deep
// is no library: refuse it before parsing.
void CheckNesting(std::string_view doc)
{
    // Brackets are counted only outside strings. The escaped flag keeps \" from ending a string,
    // so "[" inside a name does not change the depth.
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        char c = doc[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The fault is raised at the first bracket that goes past the limit, and its position
            // is given as a line and column. Closing brackets only decrement, and a malformed
            // document is left for the parser to report.
            if (++depth > kMaxNesting)
                throw Fault{AtLine(doc, i) + ": вложенность глубже " + std::to_string(kMaxNesting) + " уровней"};
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// Where a value sits in the document, as a chain of stack objects; turned
// into text ("/catalogue/5/level") only when a fault is reported.
struct Path {
    // Each Path points at its parent, which is usually a temporary or a local in the caller. A
    // Path must therefore never be stored beyond the expression or scope of its parent.
    const Path* parent = nullptr;
    const char* key = nullptr;  // member name, or null for an array element
    std::size_t index = 0;

    // The key pointer is kept, not copied. In keys() it points into the json object's own member
    // name, which outlives the Fail call that uses it.
    Path operator/(const char* k) const { return Path{this, k, 0}; }
    Path operator[](std::size_t i) const { return Path{this, nullptr, i}; }
    // The root is "/", and its direct children drop the root's slash, so top / "catalogue" / 5
    // prints as "/catalogue/5" and not "//catalogue/5".
    std::string str() const
    {
        if (!parent)
            return "/";
        std::string head = parent->parent ? parent->str() : std::string();
        return head + "/" + (key ? std::string(key) : std::to_string(index));
    }
};

// Builds the pointer text only here, so correct documents never pay for string building.
[[noreturn]] void Fail(const Path& place, const std::string& what) { Fail(place.str(), what); }

// Fills the caller's Library in place while validating. A fault leaves lib_ half-filled, and
// ReadLibrary clears it afterwards.
class Reader {
public:
    explicit Reader(Library& lib) : lib_(lib) {}

    void read(const json& root)
    {
        const Path top;
        if (!root.is_object())
            Fail(top, "документ должен быть объектом JSON");
        // Unknown fields are rejected before required ones are sought, so a misspelt key is
        // reported as unknown rather than as a missing field.
        keys(root, top, {"format", "version", "catalogue", "symbols"});
        const json& format = need(root, top, "format");
        if (!format.is_string() || format.get_ref<const std::string&>() != "gly")
            Fail(top / "format", "ожидается \"gly\" — это не библиотека знаков");
        // The version must lie between 1 and 1000000 before it is compared with kFormatVersion, so
        // a huge or negative number gets the range message instead.
        long long version = integer(need(root, top, "version"), top / "version", 1, 1000000);
        if (version > kFormatVersion)
            Fail(top / "version", "версия " + std::to_string(version) + " новее той, что понимает эта программа (" +
                                      std::to_string(kFormatVersion) + ")");

        // Symbols first: catalogue items are checked against them.
        if (auto it = root.find("symbols"); it != root.end())
            readSymbols(*it, top / "symbols");
        // "symbols" may be absent, which leaves an empty symbol set. "catalogue" is required, and
        // any catalogue item that needs a symbol will then fail.
        readCatalogue(need(root, top, "catalogue"), top / "catalogue");
    }

private:
    Library& lib_;

    // Returns a reference into obj, which stays valid as long as the parsed document does.
    static const json& need(const json& obj, const Path& place, const char* key)
    {
        auto it = obj.find(key);
        if (it == obj.end())
            Fail(place, "нет обязательного поля " + Quoted(key));
        return *it;
    }

    // Only membership is checked: a key's order and whether it is required are handled by the
    // callers.
    static void keys(const json& obj, const Path& place, std::initializer_list<const char*> allowed)
    {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string& k = it.key();
            bool known = false;
            for (const char* a : allowed)
                if (k == a) {
                    known = true;
                    break;
                }
            if (!known)
                Fail(place / k.c_str(), "неизвестное поле " + Quoted(k));
        }
    }

    // Floating-point numbers are rejected even when whole (3.0). Unsigned values are checked
    // against hi before the cast, because a value above LLONG_MAX would otherwise wrap to a
    // negative number and could slip past the range test.
    static long long integer(const json& v, const Path& place, long long lo, long long hi)
    {
        if (!v.is_number_integer())
            Fail(place, "ожидается целое число");
        long long x;
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(hi))
                Fail(place, "число вне пределов " + std::to_string(lo) + " … " + std::to_string(hi));
            x = static_cast<long long>(u);
        } else {
            x = v.get<long long>();
        }
        if (x < lo || x > hi)
            Fail(place, "число вне пределов " + std::to_string(lo) + " … " + std::to_string(hi));
        return x;
    }

    // The fallback applies only when the key is absent. A key that is present but has the wrong
    // type or range is still a fault.
    static long long integerOr(const json& obj, const Path& place, const char* key, long long lo, long long hi,
                               long long fallback)
    {
        auto it = obj.find(key);
        return it == obj.end() ? fallback : integer(*it, place / key, lo, hi);
    }

    // Accepts any JSON number, integer or fractional. NaN and infinity cannot come from the
    // parser, but the isfinite test also covers them.
    static double length(const json& v, const Path& place)
    {
        if (!v.is_number())
            Fail(place, "ожидается число (длина в единицах 0,353 мм)");
        double x = v.get<double>();
        if (!std::isfinite(x) || std::fabs(x) > kMaxLength)
            Fail(place, "длина вне пределов ±" + std::to_string(int(kMaxLength)));
        return x;
    }

    static double lengthOr(const json& obj, const Path& place, const char* key)
    {
        auto it = obj.find(key);
        return it == obj.end() ? 0.0 : length(*it, place / key);
    }

    // The limit is counted in UTF-8 bytes, before conversion to the code page. The returned
    // reference points into the json value.
    static const std::string& text(const json& v, const Path& place)
    {
        if (!v.is_string())
            Fail(place, "ожидается строка");
        const auto& s = v.get_ref<const std::string&>();
        if (s.size() > kMaxText)
            Fail(place, "строка длиннее " + std::to_string(kMaxText) + " байт");
        return s;
    }

    // A text in the engine's code page; "" when the key is absent.
    static std::string ansiOr(const json& obj, const Path& place, const char* key)
    {
        auto it = obj.find(key);
        return it == obj.end() ? std::string() : Utf8ToCp1251(text(*it, place / key));
    }

    static const json& array(const json& v, const Path& place)
    {
        if (!v.is_array())
            Fail(place, "ожидается массив");
        return v;
    }

    static const json& object(const json& v, const Path& place)
    {
        if (!v.is_object())
            Fail(place, "ожидается объект");
        return v;
    }

    // ---- symbols

    void readSymbols(const json& arr, const Path& here)
    {
        array(arr, here);
        // Reserving here also keeps lib_.symbols from reallocating during pass 2, where sym is a
        // reference into it.
        lib_.symbols.reserve(arr.size());
        lib_.symbolByCode.reserve(arr.size());
        // Pass 1: codes and types, so references may point forward.
        for (std::size_t n = 0; n < arr.size(); ++n) {
            const Path place = here[n];
            const json& s = object(arr[n], place);
            keys(s, place, {"code", "type", "name", "layers", "outline", "fill"});
            Symbol sym;
            // Every symbol gets its code and type before any layer is read. A reference in pass 2
            // can therefore name a symbol that appears later in the array.
            sym.code = static_cast<std::int32_t>(integer(need(s, place, "code"), place / "code", INT32_MIN, INT32_MAX));
            if (sym.code == 0)
                Fail(place / "code", "код знака 0 зарезервирован за «нет знака»");
            const std::string& type = text(need(s, place, "type"), place / "type");
            if (type == "PEN")
                sym.type = SymbolType::Pen;
            else if (type == "FILL")
                sym.type = SymbolType::Fill;
            else if (type == "MARKER")
                sym.type = SymbolType::Marker;
            else if (type == "COMPOSITE")
                sym.type = SymbolType::Composite;
            else
                Fail(place / "type", "тип " + Quoted(type) + " не из PEN, FILL, MARKER, COMPOSITE");
            // SymbolRef is position + 1, and 0 is kept for "no symbol". A duplicate code is caught
            // here, and it->second − 1 names the first holder. For example, code 7 at positions 0
            // and 3 reports /symbols/0 at /symbols/3/code.
            auto [it, inserted] = lib_.symbolByCode.emplace(sym.code, SymbolRef(lib_.symbols.size() + 1));
            if (!inserted)
                Fail(place / "code", "код " + std::to_string(sym.code) + " уже есть у знака /symbols/" +
                                         std::to_string(it->second - 1));
            lib_.symbols.push_back(sym);
        }
        // Pass 2: layers and references.
        for (std::size_t n = 0; n < arr.size(); ++n) {
            const Path place = here[n];
            const json& s = arr[n];
            // lib_.symbols[n] is the symbol of arr[n], because pass 1 pushed exactly one symbol
            // per array element, in order.
            Symbol& sym = lib_.symbols[n];
            auto outline = s.find("outline"), fill = s.find("fill"), layers = s.find("layers");
            if (sym.type == SymbolType::Composite) {
                if (layers != s.end())
                    Fail(place / "layers", "у составного знака нет своих слоёв: это слои его контура");
                // An outline is optional and must be a PEN symbol. A code of 0 means none. The
                // fill is required and must be a nonzero reference to a FILL symbol.
                sym.outline = outline == s.end() ? 0 : reference(*outline, place / "outline", SymbolType::Pen);
                sym.fill = reference(need(s, place, "fill"), place / "fill", SymbolType::Fill);
                if (!sym.fill)
                    Fail(place / "fill", "у составного знака должна быть заливка");
                continue;
            }
            if (outline != s.end() || fill != s.end())
                Fail(place / (outline != s.end() ? "outline" : "fill"),
                     "контур и заливка бывают только у составного знака (COMPOSITE)");
            // Each non-composite symbol owns a contiguous run of lib_.layers, starting at
            // firstLayer with layerCount elements. A symbol without "layers" gets an empty run.
            sym.firstLayer = static_cast<std::uint32_t>(lib_.layers.size());
            if (layers != s.end()) {
                const Path lp = place / "layers";
                array(*layers, lp);
                if (layers->size() > kMaxLayersPerSymbol)
                    Fail(lp, "больше " + std::to_string(kMaxLayersPerSymbol) + " слоёв");
                for (std::size_t l = 0; l < layers->size(); ++l)
                    lib_.layers.push_back(readLayer((*layers)[l], lp[l], sym.type));
            }
            sym.layerCount = static_cast<std::uint32_t>(lib_.layers.size() - sym.firstLayer);
        }
        // A composite sign shows the layers of its outline as its own.
        for (Symbol& sym : lib_.symbols) {
            if (sym.type == SymbolType::Composite && sym.outline) {
                const Symbol& outline = lib_.symbols[sym.outline - 1];
                sym.firstLayer = outline.firstLayer;
                sym.layerCount = outline.layerCount;
            }
        }
    }

    // The code is resolved through symbolByCode, and the target's type must equal wanted. A code
    // of 0 is not looked up: it returns 0, and callers decide whether "none" is allowed.
    SymbolRef reference(const json& v, const Path& place, SymbolType wanted)
    {
        auto code = static_cast<std::int32_t>(integer(v, place, INT32_MIN, INT32_MAX));
        if (code == 0)
            return 0;
        auto it = lib_.symbolByCode.find(code);
        if (it == lib_.symbolByCode.end())
            Fail(place, "нет знака с кодом " + std::to_string(code));
        const Symbol& target = lib_.symbols[it->second - 1];
        if (target.type != wanted)
            Fail(place, "знак " + std::to_string(code) + " типа " + SymbolTypeName(target.type) + ", а нужен " +
                            SymbolTypeName(wanted));
        return it->second;
    }

    SymbolRef referenceOr(const json& obj, const Path& place, const char* key, SymbolType wanted)
    {
        auto it = obj.find(key);
        return it == obj.end() ? 0 : reference(*it, place / key, wanted);
    }

    // Colour is optional. When present it must be exactly three integers from 0 to 255, stored in
    // red, green and blue in that order.
    static void colour(const json& obj, const Path& place, Layer& layer)
    {
        auto it = obj.find("colour");
        if (it == obj.end())
            return;
        const Path cp = place / "colour";
        const json& c = array(*it, cp);
        if (c.size() != 3)
            Fail(cp, "ожидаются три составляющие [красный, зелёный, синий]");
        std::uint16_t* parts[3] = {&layer.red, &layer.green, &layer.blue};
        for (int k = 0; k < 3; ++k)
            *parts[k] = static_cast<std::uint16_t>(integer(c[k], cp[k], 0, 255));
    }

    Layer readLayer(const json& v, const Path& place, SymbolType kind)
    {
        const json& o = object(v, place);
        Layer l;
        l.kind = kind;
        // The colour is read before the key check, so a bad colour is reported even if the layer
        // also has an unknown field.
        colour(o, place, l);
        switch (kind) {
        case SymbolType::Pen:
            keys(o, place, {"colour", "style", "width", "offset", "dash", "gap", "delay", "template", "pen_marker",
                            "begin_marker", "begin_offset", "end_marker", "end_offset"});
            l.style = static_cast<std::int16_t>(integerOr(o, place, "style", INT16_MIN, INT16_MAX, 0));
            l.width = lengthOr(o, place, "width");
            l.offset = lengthOr(o, place, "offset");
            l.dash = lengthOr(o, place, "dash");
            l.gap = lengthOr(o, place, "gap");
            l.delay = lengthOr(o, place, "delay");
            // "template" is converted to the code page. The pen_marker, begin_marker and
            // end_marker references must point to MARKER symbols.
            l.templ = ansiOr(o, place, "template");
            l.penMarker = referenceOr(o, place, "pen_marker", SymbolType::Marker);
            l.beginMarker = referenceOr(o, place, "begin_marker", SymbolType::Marker);
            l.endMarker = referenceOr(o, place, "end_marker", SymbolType::Marker);
            l.beginOffset = lengthOr(o, place, "begin_offset");
            l.endOffset = lengthOr(o, place, "end_offset");
            break;
        case SymbolType::Fill:
            keys(o, place, {"colour", "fill", "flags", "width", "period_x", "period_y", "offset_x", "offset_y",
                            "fill_line", "fill_marker"});
            // "fill" is the only required field of a fill layer, and its value must be an integer
            // from 0 to 9. A hatch line must be a PEN symbol and a pattern marker a MARKER symbol.
            l.fillType = static_cast<std::int16_t>(integer(need(o, place, "fill"), place / "fill", 0, 9));
            l.flags = ansiOr(o, place, "flags");
            l.width = lengthOr(o, place, "width");
            l.periodX = lengthOr(o, place, "period_x");
            l.periodY = lengthOr(o, place, "period_y");
            l.offsetX = lengthOr(o, place, "offset_x");
            l.offsetY = lengthOr(o, place, "offset_y");
            l.fillLine = referenceOr(o, place, "fill_line", SymbolType::Pen);
            l.fillMarker = referenceOr(o, place, "fill_marker", SymbolType::Marker);
            break;
        case SymbolType::Marker: {
            keys(o, place, {"colour", "font", "char", "rotated", "bbox", "size", "offset_x", "offset_y"});
            l.font = Utf8ToCp1251(text(need(o, place, "font"), place / "font"));
            // Any value from 0 to 0xFFFF is accepted and stored in the signed 16-bit field as its
            // bit pattern, so 0xFFFF becomes −1.
            l.character = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(integer(need(o, place, "char"), place / "char", 0, 0xFFFF)));
            if (auto it = o.find("rotated"); it != o.end()) {
                if (!it->is_boolean())
                    Fail(place / "rotated", "ожидается true или false");
                l.rotated = it->get<bool>();
            }
            if (auto it = o.find("bbox"); it != o.end()) {
                const Path bp = place / "bbox";
                const json& b = array(*it, bp);
                if (b.size() != 4)
                    Fail(bp, "ожидаются четыре числа [x1, y1, x2, y2]");
                // Each corner is checked as a length and then narrowed to float.
                for (int k = 0; k < 4; ++k)
                    l.bbox[k] = static_cast<float>(length(b[k], bp[k]));
            }
            l.size = lengthOr(o, place, "size");
            l.offsetX = lengthOr(o, place, "offset_x");
            l.offsetY = lengthOr(o, place, "offset_y");
            break;
        }
        // readSymbols never passes a composite here, because composites continue before any layer
        // is read.
        case SymbolType::Composite:
            break;
        }
        return l;
    }

    // ---- catalogue

    void readCatalogue(const json& arr, const Path& here)
    {
        array(arr, here);
        if (arr.empty())
            Fail(here, "каталог пуст: нужен хотя бы элемент 0 — сама библиотека");
        if (arr.size() > kMaxItems)
            Fail(here, "больше " + std::to_string(kMaxItems) + " элементов");
        lib_.items.reserve(arr.size());
        // previous is the level of the item before, so each level may rise by at most one. For
        // example, the sequence 0, 1, 2, 2, 1, 3 fails at the 3, which follows a 1.
        int previous = 0;
        for (std::size_t n = 0; n < arr.size(); ++n) {
            const Path place = here[n];
            const json& o = object(arr[n], place);
            keys(o, place, {"level", "code", "type", "name", "description", "table"});
            Item item;
            item.level = static_cast<std::int16_t>(integer(need(o, place, "level"), place / "level", 0, INT16_MAX));
            if (n == 0 && item.level != 0)
                Fail(place / "level", "элемент 0 — сама библиотека, его уровень 0");
            if (n > 0 && item.level == 0)
                Fail(place / "level", "уровень 0 только у элемента 0");
            if (item.level > previous + 1)
                Fail(place / "level", "уровень " + std::to_string(item.level) + " после уровня " +
                                          std::to_string(previous) + ": пропущен уровень");
            previous = item.level;
            item.code = static_cast<std::int32_t>(integerOr(o, place, "code", INT32_MIN, INT32_MAX, 0));
            item.type = static_cast<std::int16_t>(integerOr(o, place, "type", INT16_MIN, INT16_MAX, 0));
            item.name = ansiOr(o, place, "name");
            item.description = ansiOr(o, place, "description");
            auto table = o.find("table");
            // Type 1 items carry a table, stored in lib_.tables and referenced by index. Types 0
            // and 4 need no symbol. Every other type must name a code that lib_.symbolOfCode
            // resolves, which depends on "symbols" having been read first.
            if (item.type == 1) {
                if (table == o.end())
                    Fail(place, "у таблицы знаков (тип 1) нет поля «table»");
                item.table = static_cast<std::int32_t>(lib_.tables.size());
                lib_.tables.push_back(readTable(*table, place / "table"));
            } else if (table != o.end()) {
                Fail(place / "table", "таблица бывает только у элемента типа 1");
            } else if (item.type != 0 && item.type != 4 && !lib_.symbolOfCode(item.code)) {
                Fail(place / "code", "нет знака с кодом " + std::to_string(item.code) + " в «symbols»");
            }
            lib_.items.push_back(std::move(item));
        }
    }

    Table readTable(const json& v, const Path& place)
    {
        const json& o = object(v, place);
        keys(o, place, {"dimensions", "cells"});
        Table t;
        const Path dp0 = place / "dimensions";
        const json& dims = array(need(o, place, "dimensions"), dp0);
        // Offsets and labels are kept per dimension in arrays of three, so a table has between one
        // and three dimensions.
        if (dims.empty() || dims.size() > 3)
            Fail(dp0, "у таблицы от одного до трёх измерений");
        t.dimensions = static_cast<int>(dims.size());
        std::size_t cells = 1;
        for (int d = 0; d < t.dimensions; ++d) {
            const Path dp = dp0[std::size_t(d)];
            const json& dim = object(dims[d], dp);
            keys(dim, dp, {"name", "size", "labels"});
            // Each size is at least 1, so the cell count below is never 0.
            t.size[d] = static_cast<std::int32_t>(integer(need(dim, dp, "size"), dp / "size", 1, kMaxDimensionSize));
            t.dimensionName[d] = ansiOr(dim, dp, "name");
            if (auto it = dim.find("labels"); it != dim.end()) {
                const Path lp = dp / "labels";
                const json& labels = array(*it, lp);
                // Fewer labels than the size are allowed, and labels are converted to the code
                // page one by one.
                if (labels.size() > std::size_t(t.size[d]))
                    Fail(lp, "подписей больше, чем размер измерения (" + std::to_string(t.size[d]) + ")");
                for (std::size_t k = 0; k < labels.size(); ++k)
                    t.labels[d].push_back(Utf8ToCp1251(text(labels[k], lp[k])));
            }
            cells *= std::size_t(t.size[d]);
        }
        // The check runs after all dimensions are multiplied, so the message names the dimensions
        // array as a whole.
        if (cells > kMaxTableCells)
            Fail(dp0, "больше " + std::to_string(kMaxTableCells) + " клеток");

        // Cells may come in any order; entries are laid out cell by cell.
        const Path cp0 = place / "cells";
        struct Filled {
            std::size_t cell;
            std::size_t n;  // position in "cells"
        };
        // The first sweep only validates positions and records (cell, position in "cells").
        // Entries are appended in the second sweep, after sorting, so each cell's entries end up
        // contiguous in cell order.
        std::vector<Filled> filled;
        const json* arr = nullptr;
        if (auto it = o.find("cells"); it != o.end()) {
            arr = &array(*it, cp0);
            for (std::size_t n = 0; n < arr->size(); ++n) {
                const Path cp = cp0[n];
                const json& cell = object((*arr)[n], cp);
                keys(cell, cp, {"at", "entries"});
                const Path ap = cp / "at";
                const json& at = array(need(cell, cp, "at"), ap);
                if (at.size() != std::size_t(t.dimensions))
                    Fail(ap, "ожидается " + std::to_string(t.dimensions) + " индекс(а) — по числу измерений");
                std::int32_t idx[3] = {0, 0, 0};
                for (int d = 0; d < t.dimensions; ++d)
                    idx[d] = static_cast<std::int32_t>(integer(at[d], ap[std::size_t(d)], 0, t.size[d] - 1));
                array(need(cell, cp, "entries"), cp / "entries");
                filled.push_back({t.cellIndex(idx[0], idx[1], idx[2]), n});
            }
        }
        // stable_sort keeps document order among equal cells, so a duplicate is reported at the
        // later element and names the earlier one.
        std::stable_sort(filled.begin(), filled.end(), [](const Filled& a, const Filled& b) { return a.cell < b.cell; });
        // cellStart holds cells + 1 offsets into lib_.entries, so cell c owns the range
        // [cellStart[c], cellStart[c+1]). Entries from earlier tables come first, which makes the
        // offsets absolute, not relative to this table.
        t.cellStart.assign(cells + 1, 0);
        std::size_t next = 0;  // next cell whose start is not yet set
        for (std::size_t f = 0; f < filled.size(); ++f) {
            const Path cp = cp0[filled[f].n];
            if (f > 0 && filled[f - 1].cell == filled[f].cell)
                Fail(cp / "at", "эта клетка уже описана в " + cp0[filled[f - 1].n].str());
            // This also sets the start of every skipped cell, leaving it empty. For example, with
            // 3 cells and E entries already stored, cell 0 holding 1 entry and cell 2 holding 2,
            // the offsets are E, E+1, E+1, E+3, and cell 1 is empty.
            while (next <= filled[f].cell)
                t.cellStart[next++] = static_cast<std::uint32_t>(lib_.entries.size());
            // The cell was checked in the first sweep to have an "entries" array, so this lookup
            // finds it.
            const json& entries = (*arr)[filled[f].n]["entries"];
            const Path ep0 = cp / "entries";
            for (std::size_t e = 0; e < entries.size(); ++e) {
                const Path ep = ep0[e];
                const json& entry = object(entries[e], ep);
                keys(entry, ep, {"code", "name"});
                Entry out;
                out.code = static_cast<std::int32_t>(integerOr(entry, ep, "code", INT32_MIN, INT32_MAX, 0));
                out.name = ansiOr(entry, ep, "name");
                lib_.entries.push_back(std::move(out));
                // lib_.entries is shared by all tables, so this limit applies to the whole
                // library, not to each table.
                if (lib_.entries.size() > kMaxItems)
                    Fail(ep, "в таблицах больше " + std::to_string(kMaxItems) + " записей");
            }
        }
        // This closes the last filled cell and any empty cells after it. A table with no "cells"
        // gets all offsets equal.
        while (next <= cells)
            t.cellStart[next++] = static_cast<std::uint32_t>(lib_.entries.size());
        return t;
    }
};

} // namespace

// Returns true with out filled, or false with a message in error and out reset to an empty
// Library. A caller therefore never sees a half-read library.
bool ReadLibrary(std::string_view document, Library& out, std::string& error)
{
    out = Library{};
    error.clear();
    try {
        if (document.size() > kMaxFileBytes)
            throw Fault{"файл больше " + std::to_string(kMaxFileBytes >> 20) + " МБ"};
        // Nesting is checked before parsing, so an over-deep document is refused by depth without
        // the parser ever seeing it.
        CheckNesting(document);
        json root;
        try {
            root = json::parse(document.begin(), document.end());
        } catch (const json::parse_error& e) {
            // e.byte counts from 1, so at is the 0-based offset of the byte the parser stopped on.
            // An offset at or past the end means the document ended too soon.
            std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
            std::string what = "нарушен синтаксис JSON";
            if (at < document.size()) {
                unsigned char c = static_cast<unsigned char>(document[at]);
                // Only printable ASCII is quoted, since a lone byte of a multi-byte character or a
                // control byte would show as garbage.
                if (c >= 0x20 && c < 0x7F)
                    what += std::string(" (символ «") + char(c) + "»)";
            } else {
                what += " (документ оборван)";
            }
            throw Fault{AtLine(document, at) + ": " + what};
        }
        Reader(out).read(root);
        return true;
    } catch (const Fault& f) {
        error = f.text;
    } catch (const std::bad_alloc&) {
        error = "не хватает памяти";
    } catch (const std::exception&) {
        error = "документ не читается как библиотека знаков";
    }
    out = Library{};
    return false;
}

// Checks that the path exists, is a regular file, and is within the size limit before opening it,
// so a huge file is refused without being read. The whole file is then read into memory and handed
// to ReadLibrary.
bool ReadLibraryFile(const std::string& path, Library& out, std::string& error)
{
    out = Library{};
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        error = "файл не найден";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "это не файл";
        return false;
    }
    if (std::uint64_t(st.st_size) > kMaxFileBytes) {
        error = "файл больше " + std::to_string(kMaxFileBytes >> 20) + " МБ";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "файл не открывается для чтения";
        return false;
    }
    std::string doc;
    doc.resize(std::size_t(st.st_size));
    // fread is skipped for an empty file, so doc.data() is never passed with a zero length. The
    // empty text is still handed to ReadLibrary.
    std::size_t got = doc.empty() ? 0 : std::fread(doc.data(), 1, doc.size(), f);
    bool readError = std::ferror(f);
    std::fclose(f);
    // A short read also counts as an error, for example when the file shrinks between stat and
    // fread.
    if (readError || got != doc.size()) {
        error = "ошибка чтения файла";
        return false;
    }
    return ReadLibrary(doc, out, error);
}

} // namespace gly
