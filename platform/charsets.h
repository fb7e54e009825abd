#pragma once
// The single-byte Windows code pages behind the character sets of a font
// description, as tables built once from iconv.
#include <array>
#include <cstdint>

namespace platform {

// The suite's system ANSI code page.
constexpr int kSystemAnsiCodePage = 1251;

// The Windows code page of a font character set (0 -> 1252, 204 -> 1251,
// 238 -> 1250, 161 -> 1253, 162 -> 1254, 177 -> 1255, 178 -> 1256,
// 186 -> 1257, 163 -> 1258, 222 -> 874); 0 for a set without a single-byte
// code page of its own (symbol, default, the East Asian sets).
int CodePageOfCharSet(int charSet);

// Byte -> UTF-16 of one code page; 0 for a byte without a character (and
// for every byte of a code page that iconv does not know).
const std::array<char16_t, 256>& CodePageTable(int codePage);

// UTF-16 -> byte of one code page; false when the code page has no byte for
// the character.
bool UnicodeToCodePageByte(int codePage, char16_t ch, std::uint8_t& byte);

} // namespace platform
