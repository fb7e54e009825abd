#pragma once
// Command line of zent6-convert: what the user asked for, parsed and checked
// for form only (files and folders are checked when the tool runs).
#include <optional>
#include <string>
#include <vector>

namespace zent6cli {

enum class Action { Help, List, Convert, ConvertAll, Frames };

struct Options {
    Action action = Action::Convert;
    std::string db;                 // database folder
    std::optional<int> kvs;         // КВС number as the object files spell it (0..65535)
    std::optional<int> sheet;       // sheet index; empty = all sheets
    std::string points, lines;      // target shapefiles ("" = not produced)
    std::string outDir;             // --all
    int mode = 0;                   // 0 add, 1 overwrite (the window starts with add)
    int encoding = 0;               // 0 DOS, 1 Windows
    std::string palette;            // "" = the suite default
    std::vector<std::string> fields; // empty = the default choice
    std::string srs;                // coordinate system for the .prj files, "" = none
    bool srsAuto = false;           // --srs auto: the system the sheet names and coordinates suggest
    bool style = true;              // write the QGIS style (.qml) beside each shapefile
    bool swapXY = false;            // the first stored coordinate is north (becomes Y)
    bool swapAuto = false;          // --swap-xy auto: the axis order the coordinates suggest
    std::string frames;             // --frames: the sheet index grid as a polygon shapefile
    bool yes = false;
    bool quiet = false;
};

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error; // UTF-8, for standard error, when !ok
};

ParseResult ParseArguments(const std::vector<std::string>& args);

// "--kvs" accepts the unsigned number (0..65535) or the signed 16-bit form
// the КВС label shows (-32768..-1).
std::optional<int> ParseKvsNumber(const std::string& text);

// Names of the default field set, in their order.
const std::vector<std::string>& DefaultFieldNames();

// Short usage (after a usage error) and the full help text (--help).
const char* ShortUsage();
const char* FullHelp();

} // namespace zent6cli
