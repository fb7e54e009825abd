// zent6-gen: writes the project's sample "ЗЕНТ 6" database (deterministic:
// the same options give the same bytes), the default palette, or reads a
// database back through the converter's reader and reports its speed.
#include "converter/core/catalogue.h"
#include "converter/core/objectfile.h"
#include "converter/core/palette.h"
#include "converter/core/sampledb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Usage(std::FILE* to)
{
    std::fputs("usage: zent6-gen [--out DIR] [--objects N] [--sheets N] [--vertices N]\n"
               "       zent6-gen --palette FILE\n"
               "       zent6-gen --read DIR\n"
               "  --out DIR      database folder to write (default: sample-db)\n"
               "  --objects N    objects per object file (default 60)\n"
               "  --sheets N     sheets of the sheet list (default 6)\n"
               "  --vertices N   mean vertex count of an ordinary line, 2..8192 (default 24)\n"
               "  --palette FILE write the default 256-colour palette to FILE\n"
               "  --read DIR     read every object file of DIR and report objects and speed\n",
               to);
}

// Accepts only a whole decimal number within [min, max], leaving out unchanged on failure: an
// empty text, trailing characters ("12x" stops at 'x') or a value outside the range such as "-5"
// with min 0 returns false.
bool ParseCount(const char* text, int min, int max, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    out = static_cast<int>(v);
    return true;
}

int WritePalette(const std::string& path)
{
    const std::string bytes = zent6::DefaultPaletteBytes();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ok needs the file opened and every byte handed to fwrite; a failing fclose also counts,
    // since buffered bytes may be lost only when the file is flushed there.
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "zent6-gen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int ReadDatabase(const std::string& folder)
{
    zent6::Catalogue c;
    // Any status other than Loaded ends the command with the catalogue's error text and exit code
    // 1.
    if (c.Open(folder) != zent6::Catalogue::Status::Loaded) {
        std::fprintf(stderr, "zent6-gen: %s\n", c.errorText().c_str());
        return 1;
    }
    // The clock starts after the catalogue is open, so only the reading of object files is timed.
    const auto start = std::chrono::steady_clock::now();
    zent6::ObjectFileReader reader;
    zent6::ObjectRecord r;
    std::uint64_t files = 0, objects = 0, vertices = 0, bytes = 0;
    double checksum = 0;  // keeps the reads from being optimised away
    for (std::size_t k = 0; k < c.kvsNumbers().size(); ++k) {
        for (const zent6::SheetEntry& s : c.sheetsByKvs()[k]) {
            // An object file that cannot be opened is skipped silently and does not count among
            // the files.
            if (!reader.open(c.ObjectFilePath(static_cast<int>(k), s.index))) continue;
            ++files;
            while (reader.next(r)) {
                ++objects;
                vertices += reader.xs().size();
                if (!reader.xs().empty()) checksum += reader.xs()[0];
            }
            // The reader's position after its last record is taken as the number of bytes read
            // from that file.
            bytes += reader.position();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Warnings are printed after the clock stops, so printing them never counts towards the speed.
    for (const zent6::ReadWarning& w : reader.warnings())
        std::fprintf(stderr, "%s\n", w.Text().c_str());
    std::printf("%llu files, %llu objects, %llu vertices, %.1f MB in %.3f s: %.0f MB/s (checksum %g)\n",
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(objects),
                static_cast<unsigned long long>(vertices), bytes / 1e6, seconds,
                seconds > 0 ? bytes / 1e6 / seconds : 0.0, checksum);
    // Exit code 2 tells that the reader reported warnings even though the reading finished.
    return reader.warnings().empty() ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    zent6::SampleOptions options;
    std::string out = "sample-db";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option except help takes the next argument as its value; an option in last place
        // has none and gets the usage text with exit code 2.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        }
        if (!value) {
            Usage(stderr);
            return 2;
        }
        // Consumes the value so the loop resumes at the next option.
        ++i;
        bool ok = true;
        // --palette and --read run at once and return, so any options after them are never looked
        // at.
        if (arg == "--out") out = value;
        else if (arg == "--objects") ok = ParseCount(value, 0, 100000000, options.objectsPerFile);
        else if (arg == "--sheets") ok = ParseCount(value, 0, 1000000, options.sheets);
        else if (arg == "--vertices") ok = ParseCount(value, 2, zent6::kMaxVertices, options.verticesPerLine);
        else if (arg == "--palette") return WritePalette(value);
        else if (arg == "--read") return ReadDatabase(value);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "zent6-gen: bad option %s %s\n", arg.c_str(), value);
            Usage(stderr);
            return 2;
        }
    }

    zent6::SampleSummary summary;
    std::string error;
    // Reached only when no option returned early: writes the database into out, "sample-db" unless
    // --out gave another folder, with the counts parsed above.
    if (!zent6::WriteSampleDatabase(out, options, &summary, &error)) {
        std::fprintf(stderr, "zent6-gen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d object files, %llu objects (%llu points, %llu lines), %llu vertices, %.1f MB\n",
                out.c_str(), summary.objectFiles, static_cast<unsigned long long>(summary.objects),
                static_cast<unsigned long long>(summary.points), static_cast<unsigned long long>(summary.lines),
                static_cast<unsigned long long>(summary.vertices), summary.bytes / 1e6);
    return 0;
}
