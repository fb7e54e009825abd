// The converter's output, byte for byte: the sample database (the one
// `make demo` converts) through zent6-convert in both encodings, one sheet
// and all sheets, overwrite and add mode, every file compared with the
// checksums kept below. Any change of these bytes must be deliberate: the
// failure prints the whole new list to paste here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "converter/cli/tool.h"
#include "converter/core/palette.h"
#include "converter/core/sampledb.h"
#include "platform/event.h"
#include "temp_dir.h"

namespace {

int Tool(const std::vector<std::string>& args, std::string& err)
{
    std::ostringstream out, errs;
    platform::ManualResetEvent cancel;
    std::atomic<bool> interrupted{false};
    zent6cli::ToolIo io{out, errs, cancel, &interrupted, false, {}};
    const int code = zent6cli::RunTool(args, io);
    err = errs.str();
    return code;
}

// FNV-1a, 64 bits: enough to tell two outputs apart.
std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// "<folder>/<file> <size> <checksum>" for every file under `root`, sorted.
// A table's date of last update (header bytes 1-3) is today's date, so it is
// left out of the checksum.
std::string Listing(const std::filesystem::path& root)
{
    std::map<std::string, std::string> lines;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // The metadata holds the date and the database's own path: its
        // entries are checked where they are written.
        if (e.path().extension() == ".qmd") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (e.path().extension() == ".dbf" && bytes.size() >= 4) bytes[1] = bytes[2] = bytes[3] = 0;
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
        const std::string name = std::filesystem::relative(e.path(), root).generic_string();
        lines[name] = name + " " + std::to_string(bytes.size()) + " " + hash;
    }
    std::string all;
    for (const auto& [name, line] : lines) all += line + "\n";
    return all;
}

const char* const kExpected = R"(add-dos/12_lines.cpg 3 949028184548d40f
add-dos/12_lines.dbf 95766 d1a41bce77e89973
add-dos/12_lines.qml 1931 79b26d24f9476912
add-dos/12_lines.shp 441908 c9167c93c9fdd5f2
add-dos/12_lines.shx 3524 e52c326a4068cc93
add-dos/12_points.cpg 3 949028184548d40f
add-dos/12_points.dbf 65438 f69332e76bbda467
add-dos/12_points.qml 2054 809386d8ed2a2167
add-dos/12_points.shp 8276 fd1e78229d0dfd22
add-dos/12_points.shx 2436 f8e66421d7e58ed9
add-dos/1_lines.cpg 3 949028184548d40f
add-dos/1_lines.dbf 94874 a3de54f1a3e8a43b
add-dos/1_lines.qml 1931 79b26d24f9476912
add-dos/1_lines.shp 441556 8deeb33e3f336880
add-dos/1_lines.shx 3492 3bd88468e3e66d72
add-dos/1_points.cpg 3 949028184548d40f
add-dos/1_points.dbf 66330 2f46969749f3f3b3
add-dos/1_points.qml 2054 809386d8ed2a2167
add-dos/1_points.shp 8388 9eaaff243f0e8574
add-dos/1_points.shx 2468 bb48edbdbbfae643
add-dos/2_lines.cpg 3 949028184548d40f
add-dos/2_lines.dbf 83724 77e58ff2f3e7fee1
add-dos/2_lines.qml 1931 79b26d24f9476912
add-dos/2_lines.shp 431100 43712aed72a8fcb5
add-dos/2_lines.shx 3092 dcfe7ce0019f30d3
add-dos/2_points.cpg 3 949028184548d40f
add-dos/2_points.dbf 50720 3a0808ae42857cc6
add-dos/2_points.qml 2054 809386d8ed2a2167
add-dos/2_points.shp 6428 1c5a9d30b6c28c11
add-dos/2_points.shx 1908 c9e4a1f5bb88e313
add-dos/305_lines.cpg 3 949028184548d40f
add-dos/305_lines.dbf 52504 2d52564e28ef6cda
add-dos/305_lines.qml 1931 79b26d24f9476912
add-dos/305_lines.shp 357836 06f47c0a81f88c6e
add-dos/305_lines.shx 1972 0b14191a22d14d65
add-dos/305_points.cpg 3 949028184548d40f
add-dos/305_points.dbf 28420 5a840cae4561cf62
add-dos/305_points.qml 2054 809386d8ed2a2167
add-dos/305_points.shp 3628 b07b0abfb6afd608
add-dos/305_points.shx 1108 5c8c416cb004442a
add-dos/40000_lines.cpg 3 949028184548d40f
add-dos/40000_lines.dbf 95766 ce121394890bf69b
add-dos/40000_lines.qml 1931 79b26d24f9476912
add-dos/40000_lines.shp 446644 1b9670308f4e60a8
add-dos/40000_lines.shx 3524 2721e6b4735979b4
add-dos/40000_points.cpg 3 949028184548d40f
add-dos/40000_points.dbf 65438 42684d679e67ba77
add-dos/40000_points.qml 2054 809386d8ed2a2167
add-dos/40000_points.shp 8276 eaa67e5f13b1451f
add-dos/40000_points.shx 2436 8661742549371c9c
add-windows/12_lines.cpg 4 1fc03cf1032622f4
add-windows/12_lines.dbf 95766 2a6aba620e34a692
add-windows/12_lines.qml 1931 79b26d24f9476912
add-windows/12_lines.shp 441908 c9167c93c9fdd5f2
add-windows/12_lines.shx 3524 e52c326a4068cc93
add-windows/12_points.cpg 4 1fc03cf1032622f4
add-windows/12_points.dbf 65438 583744b95b1c1bc6
add-windows/12_points.qml 2054 809386d8ed2a2167
add-windows/12_points.shp 8276 fd1e78229d0dfd22
add-windows/12_points.shx 2436 f8e66421d7e58ed9
add-windows/1_lines.cpg 4 1fc03cf1032622f4
add-windows/1_lines.dbf 94874 d1afe5ac0e6679ba
add-windows/1_lines.qml 1931 79b26d24f9476912
add-windows/1_lines.shp 441556 8deeb33e3f336880
add-windows/1_lines.shx 3492 3bd88468e3e66d72
add-windows/1_points.cpg 4 1fc03cf1032622f4
add-windows/1_points.dbf 66330 c789947beffeca8a
add-windows/1_points.qml 2054 809386d8ed2a2167
add-windows/1_points.shp 8388 9eaaff243f0e8574
add-windows/1_points.shx 2468 bb48edbdbbfae643
add-windows/2_lines.cpg 4 1fc03cf1032622f4
add-windows/2_lines.dbf 83724 197afc63c5839efc
add-windows/2_lines.qml 1931 79b26d24f9476912
add-windows/2_lines.shp 431100 43712aed72a8fcb5
add-windows/2_lines.shx 3092 dcfe7ce0019f30d3
add-windows/2_points.cpg 4 1fc03cf1032622f4
add-windows/2_points.dbf 50720 635ac090e555accf
add-windows/2_points.qml 2054 809386d8ed2a2167
add-windows/2_points.shp 6428 1c5a9d30b6c28c11
add-windows/2_points.shx 1908 c9e4a1f5bb88e313
add-windows/305_lines.cpg 4 1fc03cf1032622f4
add-windows/305_lines.dbf 52504 37430ae1486b433f
add-windows/305_lines.qml 1931 79b26d24f9476912
add-windows/305_lines.shp 357836 06f47c0a81f88c6e
add-windows/305_lines.shx 1972 0b14191a22d14d65
add-windows/305_points.cpg 4 1fc03cf1032622f4
add-windows/305_points.dbf 28420 3ff6b74d9e4acd2f
add-windows/305_points.qml 2054 809386d8ed2a2167
add-windows/305_points.shp 3628 b07b0abfb6afd608
add-windows/305_points.shx 1108 5c8c416cb004442a
add-windows/40000_lines.cpg 4 1fc03cf1032622f4
add-windows/40000_lines.dbf 95766 a73e4849496b9bba
add-windows/40000_lines.qml 1931 79b26d24f9476912
add-windows/40000_lines.shp 446644 1b9670308f4e60a8
add-windows/40000_lines.shx 3524 2721e6b4735979b4
add-windows/40000_points.cpg 4 1fc03cf1032622f4
add-windows/40000_points.dbf 65438 81d8fa7e0f15d46e
add-windows/40000_points.qml 2054 809386d8ed2a2167
add-windows/40000_points.shp 8276 eaa67e5f13b1451f
add-windows/40000_points.shx 2436 8661742549371c9c
dos/12_lines.cpg 3 949028184548d40f
dos/12_lines.dbf 48044 465982b09661343f
dos/12_lines.qml 1931 79b26d24f9476912
dos/12_lines.shp 221004 08dc9afc525ea202
dos/12_lines.shx 1812 2c2eed84e1a89bd3
dos/12_points.cpg 3 949028184548d40f
dos/12_points.dbf 32880 b0a48d7b6f5cb16f
dos/12_points.qml 2054 809386d8ed2a2167
dos/12_points.shp 4188 cb964ca4ba04c270
dos/12_points.shx 1268 b31754e8d534b94c
dos/1_lines.cpg 3 949028184548d40f
dos/1_lines.dbf 47598 248db7def61f5394
dos/1_lines.qml 1931 79b26d24f9476912
dos/1_lines.shp 220828 14f3acd96f48a191
dos/1_lines.shx 1796 45743ca9a1da952b
dos/1_points.cpg 3 949028184548d40f
dos/1_points.dbf 33326 bd13858d5658ed8a
dos/1_points.qml 2054 809386d8ed2a2167
dos/1_points.shp 4244 a3e74481a2178c10
dos/1_points.shx 1284 517787dfa6704394
dos/2_lines.cpg 3 949028184548d40f
dos/2_lines.dbf 42023 6b77a9abe314e8c1
dos/2_lines.qml 1931 79b26d24f9476912
dos/2_lines.shp 215600 09c2416d542b3c2b
dos/2_lines.shx 1596 7e95367e8ba6d686
dos/2_points.cpg 3 949028184548d40f
dos/2_points.dbf 25521 31b5be1e2d9c828b
dos/2_points.qml 2054 809386d8ed2a2167
dos/2_points.shp 3264 a9c5b19658d79d98
dos/2_points.shx 1004 6676e0d1daa0bcd2
dos/305_lines.cpg 3 949028184548d40f
dos/305_lines.dbf 26413 e81d94e94f426189
dos/305_lines.qml 1931 79b26d24f9476912
dos/305_lines.shp 178968 313b83f1928262ae
dos/305_lines.shx 1036 a5fc83ad878d27b4
dos/305_points.cpg 3 949028184548d40f
dos/305_points.dbf 14371 db52a849d3a7a765
dos/305_points.qml 2054 809386d8ed2a2167
dos/305_points.shp 1864 aad0b3920df3b5f5
dos/305_points.shx 604 3fd307b02cbe5a98
dos/40000_lines.cpg 3 949028184548d40f
dos/40000_lines.dbf 48044 1f513998ee581cc7
dos/40000_lines.qml 1931 79b26d24f9476912
dos/40000_lines.shp 223372 8a986191350a81a6
dos/40000_lines.shx 1812 63d32298fe129333
dos/40000_points.cpg 3 949028184548d40f
dos/40000_points.dbf 32880 baa3aedbd3363645
dos/40000_points.qml 2054 809386d8ed2a2167
dos/40000_points.shp 4188 7f2b4749f1a70222
dos/40000_points.shx 1268 4c06fed34745b849
one/l.cpg 4 1fc03cf1032622f4
one/l.dbf 9242 558bcb52b387ea58
one/l.qml 1931 79b26d24f9476912
one/l.shp 148536 8e31d3f72314b69f
one/l.shx 420 75cc015ae8e03422
one/p.cpg 4 1fc03cf1032622f4
one/p.dbf 4782 406ad790e21a03cb
one/p.qml 2054 809386d8ed2a2167
one/p.shp 660 df0307bd1a5b73b3
one/p.shx 260 b9e9eef61494654e
windows/12_lines.cpg 4 1fc03cf1032622f4
windows/12_lines.dbf 48044 68dd50d3840150ca
windows/12_lines.qml 1931 79b26d24f9476912
windows/12_lines.shp 221004 08dc9afc525ea202
windows/12_lines.shx 1812 2c2eed84e1a89bd3
windows/12_points.cpg 4 1fc03cf1032622f4
windows/12_points.dbf 32880 4cbdae7a5c7de4a6
windows/12_points.qml 2054 809386d8ed2a2167
windows/12_points.shp 4188 cb964ca4ba04c270
windows/12_points.shx 1268 b31754e8d534b94c
windows/1_lines.cpg 4 1fc03cf1032622f4
windows/1_lines.dbf 47598 7e5c65739a581cb5
windows/1_lines.qml 1931 79b26d24f9476912
windows/1_lines.shp 220828 14f3acd96f48a191
windows/1_lines.shx 1796 45743ca9a1da952b
windows/1_points.cpg 4 1fc03cf1032622f4
windows/1_points.dbf 33326 ce3f3a3a4562efdb
windows/1_points.qml 2054 809386d8ed2a2167
windows/1_points.shp 4244 a3e74481a2178c10
windows/1_points.shx 1284 517787dfa6704394
windows/2_lines.cpg 4 1fc03cf1032622f4
windows/2_lines.dbf 42023 760df4d4ace6de0e
windows/2_lines.qml 1931 79b26d24f9476912
windows/2_lines.shp 215600 09c2416d542b3c2b
windows/2_lines.shx 1596 7e95367e8ba6d686
windows/2_points.cpg 4 1fc03cf1032622f4
windows/2_points.dbf 25521 d62253edc9aa80b4
windows/2_points.qml 2054 809386d8ed2a2167
windows/2_points.shp 3264 a9c5b19658d79d98
windows/2_points.shx 1004 6676e0d1daa0bcd2
windows/305_lines.cpg 4 1fc03cf1032622f4
windows/305_lines.dbf 26413 d7a865c8e0b246ae
windows/305_lines.qml 1931 79b26d24f9476912
windows/305_lines.shp 178968 313b83f1928262ae
windows/305_lines.shx 1036 a5fc83ad878d27b4
windows/305_points.cpg 4 1fc03cf1032622f4
windows/305_points.dbf 14371 48a16a3ba1bad27a
windows/305_points.qml 2054 809386d8ed2a2167
windows/305_points.shp 1864 aad0b3920df3b5f5
windows/305_points.shx 604 3fd307b02cbe5a98
windows/40000_lines.cpg 4 1fc03cf1032622f4
windows/40000_lines.dbf 48044 ffc64cc90f4fad02
windows/40000_lines.qml 1931 79b26d24f9476912
windows/40000_lines.shp 223372 8a986191350a81a6
windows/40000_lines.shx 1812 63d32298fe129333
windows/40000_points.cpg 4 1fc03cf1032622f4
windows/40000_points.dbf 32880 2c578704f3a51a14
windows/40000_points.qml 2054 809386d8ed2a2167
windows/40000_points.shp 4188 7f2b4749f1a70222
windows/40000_points.shx 1268 4c06fed34745b849
)";

} // namespace

TEST(ConverterOutput, TheSampleDatabaseConvertsToTheKnownBytes)
{
    zent_test::TempDir dir;
    std::string error;
    ASSERT_TRUE(zent6::WriteSampleDatabase(dir.folder() + "db", zent6::SampleOptions{}, nullptr, &error)) << error;
    dir.write("Zent6.pal", zent6::DefaultPaletteBytes());
    const std::string db = dir.folder() + "db", palette = dir.folder() + "Zent6.pal";
    const std::filesystem::path out = dir.path() / "out";

    auto all = [&](const std::string& folder, const char* mode, const char* encoding) {
        SCOPED_TRACE(folder);
        std::string err;
        // Adding the same sheets again is what this checks: --yes says so.
        EXPECT_EQ(Tool({"--db", db, "--all", "--out-dir", (out / folder).string(), "--mode", mode, "--encoding",
                        encoding, "--palette", palette, "--quiet", "--yes"},
                       err),
                  0)
            << err;
    };
    // Every entry, all sheets, new files in both encodings.
    all("dos", "overwrite", "dos");
    all("windows", "overwrite", "windows");
    // Adding the same objects again: onto tables of the same code page (rows
    // carried over as they are) and of the other one (text recoded).
    std::filesystem::copy(out / "dos", out / "add-dos");
    std::filesystem::copy(out / "dos", out / "add-windows");
    all("add-dos", "add", "dos");
    all("add-windows", "add", "windows");
    // One sheet of one entry.
    std::filesystem::create_directories(out / "one");
    std::string err;
    EXPECT_EQ(Tool({"--db", db, "--kvs", "12", "--sheet", "0", "--points", (out / "one/p.shp").string(), "--lines",
                    (out / "one/l.shp").string(), "--mode", "overwrite", "--encoding", "windows", "--palette",
                    palette, "--quiet"},
                   err),
              0)
        << err;

    const std::string listing = Listing(out);
    EXPECT_EQ(listing, kExpected) << "the output changed; if on purpose, the new list is:\n" << listing;
}
