// The suite folder and the default palette in it, from the suite settings
// (apart from palette.cpp, which the GDAL driver uses without them).
#include "converter/core/palette.h"

#include "keyva/ZentKeyva.h"

namespace zent6 {

// The one place that asks the suite settings for the suite folder.
std::string SuiteFolder()
{
    return std::string(__GetKeyvaObj()->GetValue("Directories", "Zent"));
}

std::string DefaultPalettePath() { return SuiteFolder() + kDefaultPaletteName; }

} // namespace zent6
