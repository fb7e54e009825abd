/*
 * Turns the tool's command-line arguments into an Options value with one chosen action, and
 * supplies the short usage and full help texts. ParseArguments walks the arguments once. It splits
 * "--name=VALUE", rejects repeated and unknown options, and fills Options with the help of
 * ParseInt, SplitComma, ParseKvsNumber and IsShapefileName. After the loop it picks the action
 * from --list, --all, --kvs or --frames and checks which other options that action allows. The
 * first error ends parsing: a ParseResult with ok false and a message comes back, together with
 * whatever Options had been filled so far.
 */
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace zent6cli {

namespace {

// Parses the text as a base-10 long. It succeeds only when the whole text is consumed and nothing
// overflowed. Leading whitespace passes through strtol; trailing characters do not.
bool ParseInt(const std::string& text, long& value)
{
    // Without this check, strtol on "" would leave end on the terminator and report 0 as a valid
    // number.
    if (text.empty()) return false;
    // strtol reports overflow only by setting errno to ERANGE, so a stale errno from an earlier
    // call must not decide the result.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // "12x" leaves end on 'x' and fails; "99999999999999999999" sets ERANGE and fails.
    return errno == 0 && end && *end == '\0';
}

// Splits at every comma, with no trimming. Empty pieces are kept: "N,,Z" gives "N", "", "Z", and
// "N," ends with an empty piece. --fields then rejects such empty pieces as unknown names.
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == ',') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The piece after the last comma, or the whole text when there is no comma, is always added,
    // so even "" yields one empty piece.
    parts.push_back(current);
    return parts;
}

} // namespace

// The nine field names --fields may choose from. The function-local static is built once, on the
// first call.
const std::vector<std::string>& DefaultFieldNames()
{
    static const std::vector<std::string> names = {"N",         "Z",      "Code",
                                                   "Text",      "SemanticT", "ScaleT",
                                                   "GraphicT",  "Color",  "COLORREF"};
    return names;
}

// Accepts -32768 to 65535 and returns the unsigned 16-bit value. For example, -25536 + 65536 gives
// 40000, and -1 gives 65535. Values 0 to 65535 come back unchanged; anything else, or text that is
// not a number, gives nullopt.
std::optional<int> ParseKvsNumber(const std::string& text)
{
    long v = 0;
    if (!ParseInt(text, v) || v < -32768 || v > 65535) return std::nullopt;
    if (v < 0) v += 65536; // the label's signed reading of the same 16 bits
    return static_cast<int>(v);
}

const char* ShortUsage()
{
    return "usage: zent6-convert --db DIR --list\n"
           "       zent6-convert --db DIR --kvs NUMBER [--sheet INDEX|all] [--points FILE.shp]\n"
           "                     [--lines FILE.shp] [--mode add|overwrite] [--encoding dos|windows]\n"
           "                     [--palette FILE.pal] [--fields NAME,NAME,...] [--srs EPSG:N|auto]\n"
           "                     [--swap-xy [auto]] [--frames FILE.shp] [--no-style] [--yes] [--quiet]\n"
           "       zent6-convert --db DIR --all --out-dir DIR [same options]\n"
           "       zent6-convert --db DIR --frames FILE.shp --srs EPSG:N|auto\n"
           "       zent6-convert --help\n";
}

const char* FullHelp()
{
    return "zent6-convert - converts the objects of a ZENT 6 map database into ESRI shapefiles.\n"
           "\n"
           "usage: zent6-convert --db DIR --list\n"
           "       zent6-convert --db DIR --kvs NUMBER [--sheet INDEX|all] [--points FILE.shp]\n"
           "                     [--lines FILE.shp] [options]\n"
           "       zent6-convert --db DIR --all --out-dir DIR [options]\n"
           "       zent6-convert --db DIR --frames FILE.shp --srs DEFINITION|auto\n"
           "\n"
           "  --db DIR              database folder (it holds the marker file ZENTBASE)\n"
           "  --list                print every КВС entry as its label, then its sheets\n"
           "                        (one per line, indented: INDEX<TAB>NAME), then the\n"
           "                        coordinate system the data suggest (see --srs auto)\n"
           "  --kvs NUMBER          the КВС entry: its number as the object files spell it\n"
           "                        (0-65535; the old signed form, -25536 for 40000, too)\n"
           "  --sheet INDEX|all     one sheet (its index in the sheet list file) or all\n"
           "                        sheets of the entry (default: all)\n"
           "  --points FILE.shp     point shapefile (objects with one vertex)\n"
           "  --lines FILE.shp      line shapefile (all other objects); at least one of\n"
           "                        --points/--lines is needed, and its folder must exist\n"
           "  --all                 convert every КВС entry, all sheets\n"
           "  --out-dir DIR         with --all: writes DIR/<number>_points.shp and\n"
           "                        DIR/<number>_lines.shp\n"
           "  --mode add|overwrite  append to existing shapefiles or replace them (default: add)\n"
           "  --encoding dos|windows  text encoding of the tables: cp866 or cp1251 (default: dos)\n"
           "  --palette FILE.pal    colour palette (default: the suite folder + Zent6.pal)\n"
           "  --fields N,Z,...      fields of both tables, from the default set:\n"
           "                        N Z Code Text SemanticT ScaleT GraphicT Color COLORREF\n"
           "                        (default: all nine for a new or overwritten table, the\n"
           "                        existing table's fields when adding to one)\n"
           "  --srs DEFINITION      coordinate system of the coordinates, written as a .prj\n"
           "                        beside each shapefile: EPSG:N, WKT, ESRI WKT, PROJJSON,\n"
           "                        a PROJ string or the path of a .prj (what GDAL accepts);\n"
           "                        nothing is reprojected. Overwriting, the .prj is this\n"
           "                        one or none (default: none); adding, an existing .prj\n"
           "                        stays and a different system is refused\n"
           "  --srs auto            the system the data suggest: sheet names of the map\n"
           "                        nomenclature (N-37-1, N-37-1-А, ...) fix the Gauss-Krüger\n"
           "                        zone, the zone number in front of the eastings confirms\n"
           "                        it and tells which coordinate is the easting; the\n"
           "                        evidence is printed, and the tool refuses when the data\n"
           "                        support no system\n"
           "  --swap-xy             the database stores X north and Y east (surveyors'\n"
           "                        order): the second coordinate becomes the shapes' X\n"
           "                        (default: coordinates as stored)\n"
           "  --swap-xy auto        the axis order the coordinates suggest (the value with\n"
           "                        the zone number in front is the easting); refused when\n"
           "                        they do not tell\n"
           "  --frames FILE.shp     also write the sheet index grid: one polygon per sheet\n"
           "                        whose name is nomenclature, in the --srs system, with\n"
           "                        the fields SHEET, NOMEN and SCALE; an existing file is\n"
           "                        replaced only with --mode overwrite or --yes. Objects\n"
           "                        lying outside their own sheet's frame (by more than\n"
           "                        1 km at 1:100 000) are counted after every run with a\n"
           "                        coordinate system, as a warning\n"
           "  --no-style            no QGIS style (.qml) beside the shapefiles (an earlier\n"
           "                        one of ours goes); by default one draws each object in\n"
           "                        its palette colour. A style that is not ours (saved by\n"
           "                        QGIS or edited) is never overwritten or removed\n"
           "  --yes                 answer Yes to the questions the window asks; without it\n"
           "                        the tool stops and changes nothing. They are asked\n"
           "                        when adding to a shapefile of another type (it is then\n"
           "                        overwritten), when the chosen fields leave out columns\n"
           "                        of the existing table (they are dropped), and when the\n"
           "                        shapefile's metadata (.qmd) says the same sheets of the\n"
           "                        same database and КВС entry were added before (every\n"
           "                        object would be there twice)\n"
           "  --quiet               no progress bar and no summary\n"
           "  --help                this text\n"
           "\n"
           "An option that takes a value may also be written --name=VALUE; each may be\n"
           "given once.\n"
           "\n"
           "Each run adds an entry to the shapefile's QGIS metadata file (.qmd): database,\n"
           "КВС entry, sheets, encoding, mode, axis order, coordinate system, objects,\n"
           "date and time; whatever else the file holds is kept.\n"
           "\n"
           "Exit codes: 0 done, 1 the conversion failed or was refused, 2 wrong usage,\n"
           "130 stopped by Ctrl-C (the files written so far stay valid).\n";
}

namespace {

// "NAME.shp" (the extension in any case) with a name before it.
bool IsShapefileName(const std::string& shp)
{
    // A name shorter than four characters gets an empty extension and fails. The extension is
    // lowercased, so "MAP.SHP" passes.
    std::string ext = shp.size() >= 4 ? shp.substr(shp.size() - 4) : "";
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Both separators count, so Windows and POSIX paths are both handled.
    const std::size_t slash = shp.find_last_of("/\\");
    const std::size_t nameLength = slash == std::string::npos ? shp.size() : shp.size() - slash - 1;
    // A length over four requires at least one character before ".shp": "a.shp" passes, while
    // ".shp" and "dir/.shp" fail.
    return ext == ".shp" && nameLength > 4;
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args)
{
    ParseResult r;
    Options& o = r.options;
    bool list = false, all = false, sawKvs = false;

    // Marks the result as failed and returns a copy of it, which is why every caller writes
    // "return fail(...)".
    auto fail = [&r](std::string message) {
        r.ok = false;
        r.error = std::move(message);
        return r;
    };

    // Holds option names after any "=VALUE" is cut off, so "--db X" followed by "--db=Y" counts as
    // a repeat. "-h" does not start with "--" and "--help" is excluded, so neither is tracked.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--db=DIR" is "--db DIR".
        std::string a = args[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with "--" are split. An argument such as "a=b" that no option
        // consumes stays whole and ends as an unknown argument.
        if (a.rfind("--", 0) == 0) {
            // The first '=' splits the argument, so "--srs=+proj=tmerc" keeps "+proj=tmerc" as its
            // value.
            const std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a.erase(eq);
            }
        }
        // An inline value wins. Otherwise the next argument is consumed whatever it looks like:
        // "--db --list" sets db to "--list" and never sees --list as an option.
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // An option given twice would leave the user guessing which counts.
        if (a.rfind("--", 0) == 0 && a != "--help" && !seen.insert(a).second)
            return fail("option " + a + " is given more than once");
        std::string v;
        // Help returns at once, so arguments after it are not checked. Errors in arguments before
        // it have already returned.
        if (a == "--help" || a == "-h") {
            o.action = Action::Help;
            r.ok = true;
            return r;
        } else if (a == "--swap-xy") {
            // "--swap-xy" alone, or "--swap-xy auto" / "--swap-xy=auto".
            if (inlineValue) {
                if (*inlineValue != "auto") return fail("--swap-xy takes no value but \"auto\"");
                o.swapAuto = true;
            } else if (i + 1 < args.size() && args[i + 1] == "auto") {
                o.swapAuto = true;
                ++i;
            } else {
                o.swapXY = true;
            }
        } else if (inlineValue && (a == "--list" || a == "--all" || a == "--yes" || a == "--quiet" || a == "--no-style")) {
            return fail("option " + a + " takes no value");
        } else if (a == "--list") {
            list = true;
        } else if (a == "--all") {
            all = true;
        } else if (a == "--yes") {
            o.yes = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--no-style") {
            o.style = false;
        } else if (a == "--db" || a == "--points" || a == "--lines" || a == "--out-dir" ||
                   a == "--palette" || a == "--kvs" || a == "--sheet" || a == "--mode" ||
                   a == "--encoding" || a == "--fields" || a == "--srs" || a == "--frames") {
            // An inline value may be empty: "--db=" sets db to "", which the check after the loop
            // then rejects.
            if (!value(v)) return fail("option " + a + " needs a value");
            if (a == "--db") o.db = v;
            else if (a == "--points") o.points = v;
            else if (a == "--lines") o.lines = v;
            else if (a == "--out-dir") o.outDir = v;
            else if (a == "--palette") o.palette = v;
            else if (a == "--srs") {
                o.srs = v;
                // Only the exact spellings "auto" and "AUTO" mean auto; "Auto" stays a definition.
                // On auto, srs is cleared so that an empty srs together with srsAuto marks the
                // choice.
                o.srsAuto = v == "auto" || v == "AUTO";
                if (o.srsAuto) o.srs.clear();
            } else if (a == "--frames") {
                o.frames = v;
            }
            else if (a == "--kvs") {
                o.kvs = ParseKvsNumber(v);
                if (!o.kvs) return fail("--kvs needs a number from -32768 to 65535, not \"" + v + "\"");
                // Tracked apart from o.kvs, because the action is chosen from these three flags
                // after the loop.
                sawKvs = true;
            } else if (a == "--sheet") {
                long s = 0;
                // "all" leaves sheet empty. An index must lie in 0..2147483647 so that the cast to
                // int keeps it.
                if (v == "all") o.sheet.reset();
                else if (ParseInt(v, s) && s >= 0 && s <= 0x7FFFFFFF) o.sheet = static_cast<int>(s);
                else return fail("--sheet needs a sheet index or \"all\", not \"" + v + "\"");
            } else if (a == "--mode") {
                // Stored as numbers: mode 0 is add and 1 is overwrite; below, encoding 0 is dos
                // and 1 is windows.
                if (v == "add") o.mode = 0;
                else if (v == "overwrite") o.mode = 1;
                else return fail("--mode is add or overwrite, not \"" + v + "\"");
            } else if (a == "--encoding") {
                if (v == "dos") o.encoding = 0;
                else if (v == "windows") o.encoding = 1;
                else return fail("--encoding is dos or windows, not \"" + v + "\"");
            } else { // --fields
                // Names keep the order given. "--fields=" yields one empty name and fails as an
                // unknown field.
                o.fields.clear();
                for (const std::string& name : SplitComma(v)) {
                    bool known = false;
                    for (const std::string& d : DefaultFieldNames()) known = known || d == name;
                    if (!known) return fail("unknown field \"" + name + "\" in --fields");
                    for (const std::string& f : o.fields)
                        if (f == name) return fail("field \"" + name + "\" is named twice in --fields");
                    o.fields.push_back(name);
                }
            }
        } else {
            return fail("unknown argument \"" + a + "\"");
        }
    }

    if (o.db.empty()) return fail("--db DIR is needed");
    // The three bools add up as 0 or 1 each, so a sum over 1 means two of the actions were asked
    // for.
    if (list + all + sawKvs > 1) return fail("--list, --all and --kvs exclude each other");
    if (list) {
        o.action = Action::List;
    } else if (all) {
        o.action = Action::ConvertAll;
        // The output names come from --out-dir, so single-file options would conflict with it.
        if (o.outDir.empty()) return fail("--all needs --out-dir DIR");
        if (!o.points.empty() || !o.lines.empty())
            return fail("--all names its shapefiles itself; leave out --points and --lines");
        if (o.sheet) return fail("--all converts all sheets; leave out --sheet");
    } else if (sawKvs) {
        o.action = Action::Convert;
        if (o.points.empty() && o.lines.empty()) return fail("at least one of --points and --lines is needed");
        if (!o.outDir.empty()) return fail("--out-dir goes with --all");
        // A shapefile that was not given stays empty and is skipped; only given names must end in
        // .shp.
        for (const std::string& shp : {o.points, o.lines})
            if (!shp.empty() && !IsShapefileName(shp)) return fail("a shapefile is named NAME.shp, not \"" + shp + "\"");
    } else if (!o.frames.empty()) {
        o.action = Action::Frames;
    } else {
        return fail("one of --list, --kvs NUMBER, --all and --frames is needed");
    }
    // These checks come after the action is set, so they apply to --frames alongside a conversion
    // as well as to --frames alone; --list with --frames is refused.
    if (!o.frames.empty()) {
        if (o.action == Action::List) return fail("--frames goes with --kvs, --all or alone");
        // The grid's polygons are written in a coordinate system, so either a definition or auto
        // is required.
        if (o.srs.empty() && !o.srsAuto) return fail("--frames needs a coordinate system: --srs DEFINITION or --srs auto");
        if (!IsShapefileName(o.frames)) return fail("a shapefile is named NAME.shp, not \"" + o.frames + "\"");
    }
    r.ok = true;
    return r;
}

} // namespace zent6cli
