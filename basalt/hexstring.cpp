/*
 * Writes a derived record's bytes as two lower-case hex digits each, and reads them back, through
 * the block and size the derived class supplies.
 */
#include "basalt/hexstring.h"

#include <cctype>

namespace {
const char kDigits[] = "0123456789abcdef";

// Upper-case letters match too, because the character is lowered first; any other character gives
// -1.
int DigitOf(char c)
{
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 16; ++i)
        if (kDigits[i] == lower) return i;
    return -1;
}
} // namespace

CHexStringBase::~CHexStringBase() = default;

void CHexStringBase::ToString(std::string& out) const
{
    const std::size_t n = GetDataSize();
    const unsigned char* data = DataBlock();
    out.clear();
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0F]);
    }
}

bool CHexStringBase::FromString(const std::string& text)
{
    const std::size_t n = GetDataSize();
    // A wrong length resets the record; a bad digit found later does not, and the bytes before it
    // stay written.
    if (text.size() != 2 * n) {
        ResetData();
        return false;
    }
    unsigned char* data = MutableDataBlock();
    for (std::size_t i = 0; i < n; ++i) {
        const int hi = DigitOf(text[2 * i]);
        const int lo = DigitOf(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        data[i] = static_cast<unsigned char>(16 * hi + lo);
    }
    return true;
}
