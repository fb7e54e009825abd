#pragma once
// Code pages of the old DOS/Windows world. Every text inside the programs is
// UTF-8 (QString in widgets, see qtcodepage.h); these conversions are used only at the edges
// whose format fixes a code page: the old database's texts (cp866, "OEM"),
// dBASE tables (cp866 or cp1251, "ANSI"), settings files written by the old
// system (cp1251). Every conversion works through tables built once from
// iconv, so it never fails: a character without a counterpart becomes '?'.
#include <array>
#include <string>
#include <string_view>

namespace platform {

// Between the two code pages (a table copied into a table of the other one).
std::string OemToAnsi(std::string_view cp866);   // cp866  -> cp1251
std::string AnsiToOem(std::string_view cp1251);  // cp1251 -> cp866
// The byte tables behind OemToAnsi and AnsiToOem, for code that converts
// text on its way into a buffer of its own.
using ByteMap = std::array<unsigned char, 256>;
const ByteMap& OemToAnsiMap();
const ByteMap& AnsiToOemMap();
std::string AnsiToUtf8(std::string_view cp1251);
std::string Utf8ToAnsi(std::string_view utf8);
std::string OemToUtf8(std::string_view cp866);
std::string Utf8ToOem(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). Plain ASCII is valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// One character at a time, for code that converts text of its own kind:
// the character of a byte ('?' for a byte without one) and the byte of a
// character ('?' when the code page lacks it).
char32_t AnsiCharOf(unsigned char byte);
char32_t OemCharOf(unsigned char byte);
char AnsiByteOf(char32_t ch);
char OemByteOf(char32_t ch);

// The code point of the UTF-8 sequence at s[i] (i < s.size()), moving i past
// it; for a byte that does not start a well-formed sequence kBadUtf8, i past
// that one byte (so a widget's text holds as many replacement characters).
inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
char32_t NextUtf8(std::string_view s, std::size_t& i);
// Appends one code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

} // namespace platform
