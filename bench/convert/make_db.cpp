// zent6-bench-db: a large "ЗЕНТ 6" database for the conversion benchmark.
// One КВС entry (number 1) with the given number of objects spread evenly
// over the given number of sheets: about one object in five is a point, the
// lines have 20 vertices on average (2 to 38). The same arguments always give
// the same bytes, so the 50-sheet and the 1-sheet database hold the same
// objects in the same order.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/core/dbwriter.h"
#include "platform/codepage.h"

namespace {

// This is a 64-bit linear congruential generator that returns bits 33 to 63 of its state. Seeded
// with a fixed value, it always gives the same sequence.
struct Rng {
    std::uint64_t s;
    std::uint32_t next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(s >> 33);
    }
};

// Parses a whole decimal number and accepts it only if the text exists, is consumed to its end and
// is positive. For example, "12x", "0" and "" are rejected. A null text sets v to -1, so a flag
// given with no value fails.
bool Count(const char* text, long& v)
{
    char* end = nullptr;
    v = text ? std::strtol(text, &end, 10) : -1;
    return text && end && *end == '\0' && v > 0;
}

const char kHelp[] =
    "zent6-bench-db --out DIR [--objects N] [--sheets N]\n"
    "Writes a large ZENT 6 database for the conversion benchmark into DIR: one\n"
    "KVS entry (number 1), about one object in five a point, lines of 2 to 38\n"
    "vertices. The same arguments always give the same bytes.\n"
    "  --out DIR      the database folder (created when missing)\n"
    "  --objects N    objects in all (default 1000000)\n"
    "  --sheets N     sheets they are spread over, fewer than 100000 (default 50)\n"
    "  -h, --help     this text\n"
    "Exit status: 0 written, 1 failed, 2 wrong arguments.\n";

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    long objects = 1000000, sheets = 50;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // Every flag except help takes the next argument as its value and skips past it, so "--out
        // -h" sets the folder to "-h". A flag in last place gets null and is rejected.
        const char* v = i + 1 < argc ? argv[++i] : nullptr;
        bool ok = v != nullptr;
        if (a == "--out" && v) out = v;
        else if (a == "--objects") ok = Count(v, objects);
        else if (a == "--sheets") ok = Count(v, sheets) && sheets < 100000;
        else ok = false;
        if (!ok) {
            std::fputs("usage: zent6-bench-db --out DIR [--objects N] [--sheets N]\n", stderr);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs("usage: zent6-bench-db --out DIR [--objects N] [--sheets N]\n", stderr);
        return 2;
    }
    const std::string folder = out + "/";
    std::error_code ec;
    // Errors from create_directories go to ec and are not checked here; a folder that cannot be
    // made shows up when the writes below fail.
    std::filesystem::create_directories(out, ec);
    std::string error;
    std::vector<zent6::SheetData> sheetList;
    // Sheet names run M-36-1 to M-36-N, in the same order as the object files written below.
    for (long s = 0; s < sheets; ++s) sheetList.push_back({"M-36-" + std::to_string(s + 1), {}});
    // The marker, the catalogue and the sheet list are written first. The chain stops at the first
    // failure, whose message is left in error.
    if (!zent6::WriteMarker(folder, &error) ||
        !zent6::WriteKvsCatalogue(folder, {{1, platform::Utf8ToOem("Рельеф"), true, 0}}, &error) ||
        !zent6::WriteSheetList(folder, sheetList, &error)) {
        std::fprintf(stderr, "zent6-bench-db: %s\n", error.c_str());
        return 1;
    }

    // One generator is drawn in the same order for every object, whatever the sheet boundaries, so
    // object k gets the same values for any sheet count.
    Rng rng{12345};
    std::vector<double> xs, ys;
    zent6::ObjectRecord r;
    // Code and text are set once and shared by every record; only the fields set inside the loop
    // change from object to object.
    zent6::SetField(r.code, sizeof r.code, "K:12;H:150");
    zent6::SetField(r.text, sizeof r.text, platform::Utf8ToOem("горизонталь"));
    std::uint64_t bytes = 0;
    long done = 0;
    for (long s = 0; s < sheets; ++s) {
        // The remainder goes to the first sheets. For example, 10 objects over 3 sheets gives 4, 3
        // and 3.
        const long n = objects / sheets + (s < objects % sheets ? 1 : 0);
        zent6::ObjectFileWriter w;
        if (!w.open(zent6::ObjectFilePath(folder, 1, static_cast<std::int32_t>(s)))) {
            std::fprintf(stderr, "zent6-bench-db: cannot write into %s\n", out.c_str());
            return 1;
        }
        for (long i = 0; i < n; ++i, ++done) {
            const bool point = rng.next() % 5 == 0;
            // A point uses one draw and a line uses two, before the start coordinates are drawn.
            const int count = point ? 1 : 2 + static_cast<int>(rng.next() % 37);
            xs.resize(count);
            ys.resize(count);
            // X the easting with its zone number, Y the northing, as the
            // sample database stores them.
            double x = 7400000.0 + rng.next() % 100000, y = 6000000.0 + rng.next() % 100000;
            for (int v = 0; v < count; ++v) {
                xs[v] = x;
                ys[v] = y;
                // Each step moves by draw % 2000 / 100 - 10, which is -10.00 to +9.99 in steps of
                // 0.01.
                x += static_cast<double>(rng.next() % 2000) / 100.0 - 10.0;
                y += static_cast<double>(rng.next() % 2000) / 100.0 - 10.0;
            }
            r.pointCount = static_cast<std::int16_t>(count);
            // The value follows the running object number done, which is not reset per sheet, and
            // cycles 0, 0.5, … 499.5.
            r.value = static_cast<double>(done % 1000) * 0.5;
            // The casts keep only the low bits of each draw.
            r.typeBits = static_cast<std::uint8_t>(rng.next());
            r.graphicType = static_cast<std::uint8_t>(rng.next());
            r.colour = static_cast<std::uint16_t>(rng.next() % 256);
            w.add(r, xs, ys);
        }
        // Write failures are reported by close; bytes are counted only for files that closed
        // without error.
        if (!w.close()) {
            std::fprintf(stderr, "zent6-bench-db: writing into %s failed\n", out.c_str());
            return 1;
        }
        bytes += w.bytesWritten();
    }
    std::printf("%ld objects on %ld sheets, %llu bytes\n", objects, sheets, static_cast<unsigned long long>(bytes));
    return 0;
}
