#pragma once
// Text between code pages, all or nothing: for the few places that must not
// change a single character (carrying an existing table's text into another
// code page). Code page names are iconv's ("CP866", "UTF-8", "KOI8-R", ...).
#include <string>
#include <string_view>

namespace platform {

// Converts `in` from code page `from` to `to`. False when a character has no
// counterpart in `to` or `in` is not valid in `from`; `out` is then
// unspecified. A multi-byte character cut at the very end of `in` (a fixed
// width field that cut it) is dropped.
bool RecodeStrict(std::string_view in, const char* from, const char* to, std::string& out);

} // namespace platform
