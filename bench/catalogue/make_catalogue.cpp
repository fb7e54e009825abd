// zent6-bench-catalogue: a database with a large catalogue for the catalogue
// benchmark: the given number of КВС entries (numbers 1, 2, ...), the given
// number of sheets, and object files (empty) for a few of the pairs, spread
// over entries and sheets.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/core/dbwriter.h"
#include "converter/core/objectfile.h"
#include "platform/codepage.h"

namespace {

// Accepts only a whole decimal string in 1..max. Null, empty, trailing characters, 0, negatives
// and overflow are refused; strtol clamps overflow to LONG_MAX, which is above every max here.
bool Count(const char* text, long max, long& v)
{
    char* end = nullptr;
    v = text ? std::strtol(text, &end, 10) : -1;
    return text && end && *end == '\0' && v > 0 && v <= max;
}

} // namespace

// Exits with 2 on bad arguments, 1 when a catalogue file cannot be written, 0 otherwise.
int main(int argc, char** argv)
{
    const char* usage = "usage: zent6-bench-catalogue --out DIR [--entries N] [--sheets N] [--files N]\n";
    std::string out;
    // The entry limit of 65535 keeps entry numbers within the uint16_t they are cast to below.
    long entries = 65535, sheets = 8000, files = 4000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option consumes the next argument as its value, even an unknown one, and an option
        // with no value left fails.
        const char* v = i + 1 < argc ? argv[++i] : nullptr;
        bool ok = v != nullptr;
        if (a == "--out" && v) out = v;
        else if (a == "--entries") ok = Count(v, 65535, entries);
        else if (a == "--sheets") ok = Count(v, 1000000, sheets);
        else if (a == "--files") ok = Count(v, 10000000, files);
        else ok = false;
        if (!ok) {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string folder = out + "/";
    std::error_code ec;
    // ec is not examined. A folder that cannot be made shows up when the writes below run.
    std::filesystem::create_directories(out, ec);

    std::vector<zent6::KvsEntryData> kvs;
    kvs.reserve(static_cast<std::size_t>(entries));
    for (long k = 0; k < entries; ++k)
        kvs.push_back({static_cast<std::uint16_t>(k + 1), platform::Utf8ToOem("Слой " + std::to_string(k + 1)), true, 0});
    std::vector<zent6::SheetData> list;
    list.reserve(static_cast<std::size_t>(sheets));
    for (long s = 0; s < sheets; ++s) list.push_back({"N-" + std::to_string(s), {}});
    std::string error;
    if (!zent6::WriteMarker(folder, &error) || !zent6::WriteKvsCatalogue(folder, kvs, &error) ||
        !zent6::WriteSheetList(folder, list, &error)) {
        std::fprintf(stderr, "zent6-bench-catalogue: %s\n", error.c_str());
        return 1;
    }
    for (long i = 0; i < files; ++i) {
        // With the default counts, i = 1 gives entry 7920 (k + 1) and sheet 729. Pairs can repeat,
        // which recreates the same empty file.
        const long k = (i * 7919) % entries, s = (i * 104729) % sheets;
        // The temporary ofstream creates or truncates the file and closes it at once. A failed
        // open is not reported.
        std::ofstream(zent6::ObjectFilePath(folder, static_cast<std::int32_t>(k + 1), static_cast<std::int32_t>(s)));
    }
    return 0;
}
