#pragma once
// Code pages of the old DOS/Windows world. Texts of the old database are in
// cp866 ("OEM"); the suite's own 8-bit texts are cp1251 ("ANSI"); the screen
// speaks Unicode. Every conversion works byte by byte through tables built
// once from iconv, so it never fails: a byte without a counterpart becomes '?'.
#include <QString>
#include <array>
#include <string>
#include <string_view>

namespace platform {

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

QString FromAnsi(std::string_view cp1251);
std::string ToAnsi(const QString& text);
QString FromOem(std::string_view cp866);
std::string ToOem(const QString& text);

} // namespace platform
