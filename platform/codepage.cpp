/*
 * Converts text between cp866 ("OEM"), cp1251 ("ANSI") and UTF-8 through tables built once. T()
 * builds a single Tables object on first use, as a function-local static. For each code page it
 * holds a byte-to-code-point table, the two byte-to-byte maps between the pages, and a map from
 * code point to byte for encoding. Each public conversion only reads those tables and puts '?'
 * where a character has no counterpart. NextUtf8 and AppendUtf8 are the UTF-8 reader and writer
 * that the decoding and encoding loops use.
 */
#include "codepage.h"

#include <iconv.h>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace platform {
namespace {

// Unicode code point of every byte of a single-byte code page, built once
// from iconv. 0 marks a byte that has no character.
using ByteTable = std::array<char32_t, 256>;

ByteTable BuildTable(const char* codepage)
{
    ByteTable table{};
    // If this fails, only the ASCII half gets filled; every upper byte stays 0, meaning no
    // character.
    iconv_t cd = iconv_open("UTF-32LE", codepage);
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80) {  // both code pages are ASCII below 0x80
            table[b] = static_cast<char32_t>(b);
            continue;
        }
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the converter's state before each byte.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Four of eight bytes left means exactly one UTF-32 code point was written; it is
        // assembled little-endian.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 4) {
            table[b] = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
}

struct Tables {
    ByteTable oem, ansi;                       // byte -> Unicode
    std::array<unsigned char, 256> oemToAnsi{}, ansiToOem{};
    std::unordered_map<char32_t, unsigned char> fromUnicodeOem, fromUnicodeAnsi;

    // Both byte tables are built in the member initialisers, so the loop below can rely on them.
    Tables() : oem(BuildTable("CP866")), ansi(BuildTable("CP1251"))
    {
        for (int b = 0; b < 256; ++b) {
            // A byte below 0x80 maps to itself. An upper byte maps to the upper byte of the other
            // page that holds the same character, or to '?' when there is none or the byte has no
            // character.
            oemToAnsi[b] = Find(ansi, oem[b], static_cast<unsigned char>(b));
            ansiToOem[b] = Find(oem, ansi[b], static_cast<unsigned char>(b));
            // Only the upper half is stored, since EncodeOne passes ASCII through itself; emplace
            // keeps the first byte if two bytes share a code point.
            if (b >= 0x80 && oem[b]) fromUnicodeOem.emplace(oem[b], static_cast<unsigned char>(b));
            if (b >= 0x80 && ansi[b]) fromUnicodeAnsi.emplace(ansi[b], static_cast<unsigned char>(b));
        }
    }
    static unsigned char Find(const ByteTable& t, char32_t cp, unsigned char self)
    {
        if (self < 0x80) return self;
        if (cp != 0) {
            // The scan returns the lowest upper byte that holds the character.
            for (int b = 0x80; b < 256; ++b)
                if (t[b] == cp) return static_cast<unsigned char>(b);
        }
        return '?';
    }
};

const Tables& T()
{
    static const Tables tables;
    return tables;
}

std::string MapBytes(std::string_view in, const std::array<unsigned char, 256>& map)
{
    // The output has exactly one byte per input byte.
    std::string out(in.size(), '\0');
    for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<char>(map[static_cast<unsigned char>(in[i])]);
    return out;
}

std::string Decode(std::string_view in, const ByteTable& t)
{
    std::string out;
    // Twice the size, since each upper-half letter these pages hold takes two UTF-8 bytes.
    out.reserve(in.size() * 2);
    for (char c : in) {
        const char32_t cp = t[static_cast<unsigned char>(c)];
        // A byte without a character decodes to '?'.
        AppendUtf8(out, cp ? cp : U'?');
    }
    return out;
}

char EncodeOne(char32_t cp, const std::unordered_map<char32_t, unsigned char>& map)
{
    // ASCII passes unchanged, without a lookup.
    if (cp < 0x80) return static_cast<char>(cp);
    auto it = map.find(cp);
    return it == map.end() ? '?' : static_cast<char>(it->second);
}

// UTF-8 -> bytes of a code page; '?' for a character it lacks. A character
// outside the basic plane gives two '?' (one per UTF-16 half, as the text
// of a widget holds it); every malformed piece of UTF-8 one '?'.
std::string Encode(std::string_view in, const std::unordered_map<char32_t, unsigned char>& map)
{
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const char32_t cp = NextUtf8(in, i);
        if (cp >= 0x10000 && cp != kBadUtf8) out.push_back('?');
        out.push_back(cp == kBadUtf8 ? '?' : EncodeOne(cp, map));
    }
    return out;
}

} // namespace

const ByteMap& OemToAnsiMap() { return T().oemToAnsi; }
const ByteMap& AnsiToOemMap() { return T().ansiToOem; }

std::string OemToAnsi(std::string_view s) { return MapBytes(s, T().oemToAnsi); }
std::string AnsiToOem(std::string_view s) { return MapBytes(s, T().ansiToOem); }

std::string AnsiToUtf8(std::string_view s) { return Decode(s, T().ansi); }
std::string OemToUtf8(std::string_view s) { return Decode(s, T().oem); }
std::string Utf8ToAnsi(std::string_view s) { return Encode(s, T().fromUnicodeAnsi); }
std::string Utf8ToOem(std::string_view s) { return Encode(s, T().fromUnicodeOem); }

char32_t AnsiCharOf(unsigned char byte)
{
    // Index 0 gives 0, which reads as no character and so returns '?'.
    const char32_t cp = T().ansi[byte];
    return cp ? cp : U'?';
}
char32_t OemCharOf(unsigned char byte)
{
    const char32_t cp = T().oem[byte];
    return cp ? cp : U'?';
}
char AnsiByteOf(char32_t ch) { return EncodeOne(ch, T().fromUnicodeAnsi); }
char OemByteOf(char32_t ch) { return EncodeOne(ch, T().fromUnicodeOem); }

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Worked example: U+0416 gives 0xC0|0x10 = 0xD0, then 0x80|0x16 = 0x96, that is D0 96.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t NextUtf8(std::string_view s, std::size_t& i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    // The caller must keep i below s.size(); nothing here checks it.
    const unsigned char c = p[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t len;
    char32_t cp;
    // C0 and C1 are excluded because they could only start overlong forms. 80–BF are continuation
    // bytes and F5–FF lie beyond U+10FFFF; all of these fall to the else branch.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else {
        ++i;
        return kBadUtf8;
    }
    // The second byte's range rules out overlong forms, surrogates and code
    // points above U+10FFFF. A malformed sequence spends only its first byte
    // (the text of a widget decodes it so: one '?' per byte that cannot start
    // a well-formed sequence there).
    const unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    // For example, E0 80 80 (an overlong form) fails at lo = 0xA0, and ED A0 80 (a surrogate)
    // fails at hi = 0x9F.
    const unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    // A sequence cut short at the end spends only its lead byte; each byte after it is then read
    // on its own.
    if (n - i < len) {
        ++i;
        return kBadUtf8;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char b = p[i + k];
        // Only the first continuation byte is checked against lo..hi; the later ones only need the
        // 10xxxxxx pattern.
        if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) {
            ++i;
            return kBadUtf8;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    // Stops at the first malformed piece.
    while (i < s.size())
        if (NextUtf8(s, i) == kBadUtf8) return false;
    return true;
}

} // namespace platform
