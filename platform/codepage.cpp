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
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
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

    Tables() : oem(BuildTable("CP866")), ansi(BuildTable("CP1251"))
    {
        for (int b = 0; b < 256; ++b) {
            oemToAnsi[b] = Find(ansi, oem[b], static_cast<unsigned char>(b));
            ansiToOem[b] = Find(oem, ansi[b], static_cast<unsigned char>(b));
            if (b >= 0x80 && oem[b]) fromUnicodeOem.emplace(oem[b], static_cast<unsigned char>(b));
            if (b >= 0x80 && ansi[b]) fromUnicodeAnsi.emplace(ansi[b], static_cast<unsigned char>(b));
        }
    }
    static unsigned char Find(const ByteTable& t, char32_t cp, unsigned char self)
    {
        if (self < 0x80) return self;
        if (cp != 0) {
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
    std::string out(in.size(), '\0');
    for (size_t i = 0; i < in.size(); ++i) out[i] = static_cast<char>(map[static_cast<unsigned char>(in[i])]);
    return out;
}

QString Decode(std::string_view in, const ByteTable& t)
{
    QString out;
    out.reserve(static_cast<qsizetype>(in.size()));
    for (char c : in) {
        char32_t cp = t[static_cast<unsigned char>(c)];
        out.append(cp ? QChar(static_cast<char16_t>(cp)) : QChar(u'?'));
    }
    return out;
}

// Unicode -> bytes of a code page; '?' for a character it lacks (a character
// outside the basic plane gives one '?' per UTF-16 half).
std::string Encode(const QString& text, const std::unordered_map<char32_t, unsigned char>& map)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text) {
        char32_t cp = ch.unicode();
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        auto it = map.find(cp);
        out.push_back(it == map.end() ? '?' : static_cast<char>(it->second));
    }
    return out;
}

} // namespace

const ByteMap& OemToAnsiMap() { return T().oemToAnsi; }
const ByteMap& AnsiToOemMap() { return T().ansiToOem; }

std::string OemToAnsi(std::string_view s) { return MapBytes(s, T().oemToAnsi); }
std::string AnsiToOem(std::string_view s) { return MapBytes(s, T().ansiToOem); }

QString FromAnsi(std::string_view s) { return Decode(s, T().ansi); }
QString FromOem(std::string_view s) { return Decode(s, T().oem); }
std::string ToAnsi(const QString& s) { return Encode(s, T().fromUnicodeAnsi); }
std::string ToOem(const QString& s) { return Encode(s, T().fromUnicodeOem); }

std::string AnsiToUtf8(std::string_view s) { return FromAnsi(s).toStdString(); }
std::string OemToUtf8(std::string_view s) { return FromOem(s).toStdString(); }
std::string Utf8ToAnsi(std::string_view s)
{
    return ToAnsi(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}
std::string Utf8ToOem(std::string_view s)
{
    return ToOem(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
}

bool IsValidUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace platform
