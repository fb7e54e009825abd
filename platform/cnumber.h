#pragma once
// Numbers in files and in the old system's texts always use "." as the
// decimal point, whatever the locale of the process (a GUI process runs in
// the user's, where it may be ","): strtod in the "C" locale.
#include <cstdlib>
#include <locale.h>

namespace platform {

inline double StrtodC(const char* text, char** end)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? ::strtod_l(text, end, c) : std::strtod(text, end);
}

} // namespace platform
