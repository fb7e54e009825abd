/*
 * Builds a 256-entry byte-to-UTF-16 table for each Windows code page through iconv, keeps it for
 * the rest of the process, and answers both directions of conversion from it. CodePageTable builds
 * a code page's table on its first request under a mutex and stores it in a map of owned arrays,
 * so references it has returned stay valid while other code pages are added. The reverse lookup
 * scans that table.
 */
#include "charsets.h"

#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::array<char16_t, 256> BuildTable(int codePage)
{
    std::array<char16_t, 256> table{};
    const std::string name = "CP" + std::to_string(codePage);
    // The iconv name is "CP" plus the number, e.g. 1251 gives "CP1251"; an unknown name leaves the
    // table all zero.
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the shift state, so a letter held back from the previous byte cannot leak into
        // this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Only a byte that is one character of the basic plane by itself.
        // Code pages with combining marks (cp1255, cp1258) hold a letter back
        // until the state is flushed.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) continue;
        // Flushes any character the converter held back after the byte.
        if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) continue;
        // Six of eight bytes left means exactly two were written, one UTF-16 unit, read
        // little-endian; a pair, a letter with a mark, or no output leaves 0.
        if (outLeft == 6) table[b] = static_cast<char16_t>(out[0] | (out[1] << 8));
    }
    iconv_close(cd);
    return table;
}

} // namespace

int CodePageOfCharSet(int charSet)
{
    switch (charSet) {
    case 0: return 1252;
    case 238: return 1250;
    case 204: return 1251;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 163: return 1258;
    case 222: return 874;
    default: return 0;
    }
}

const std::array<char16_t, 256>& CodePageTable(int codePage)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<std::array<char16_t, 256>>> tables;
    std::lock_guard<std::mutex> guard(lock);
    // operator[] adds an empty slot for an unseen code page, which is filled once.
    auto& slot = tables[codePage];
    if (!slot) slot = std::make_unique<std::array<char16_t, 256>>(BuildTable(codePage));
    return *slot;
}

bool UnicodeToCodePageByte(int codePage, char16_t ch, std::uint8_t& byte)
{
    // Handled first because 0 marks an unmapped byte in the table, and a search for 0 would return
    // such a byte.
    if (ch == 0) {
        byte = 0;
        return true;
    }
    const auto& table = CodePageTable(codePage);
    // The scan returns the lowest byte whose character is ch.
    for (int b = 0; b < 256; ++b)
        if (table[b] == ch) {
            byte = static_cast<std::uint8_t>(b);
            return true;
        }
    return false;
}

} // namespace platform
