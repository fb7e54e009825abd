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

// Stdout is discarded. `err` is replaced, not appended to, with the run's standard error, and the
// exit code is returned.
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
    // The 64-bit FNV offset basis. Each byte is XORed in before the multiply, the order that makes
    // this FNV-1a.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The product wraps modulo 2^64 because the type is unsigned, so overflow here is defined and
    // intended.
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// "<folder>/<file> <size> <checksum>" for every file under `root`, sorted.
// A table's date of last update (header bytes 1-3) is today's date, so it is
// left out of the checksum.
std::string Listing(const std::filesystem::path& root)
{
    // Keying by relative path sorts the listing, so it does not depend on the order the directory
    // iterator yields, which is unspecified.
    std::map<std::string, std::string> lines;
    // Recursive, so every output folder (dos, windows, add-dos, add-windows, one) is walked in one
    // pass.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // Folders themselves produce no line.
        if (!e.is_regular_file()) continue;
        // The metadata holds the date and the database's own path: its
        // entries are checked where they are written.
        if (e.path().extension() == ".qmd") continue;
        // The file is read whole, in binary, so line endings are hashed as they are.
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the three date bytes are zeroed, so the size stays true. A .dbf shorter than four
        // bytes is hashed unchanged.
        if (e.path().extension() == ".dbf" && bytes.size() >= 4) bytes[1] = bytes[2] = bytes[3] = 0;
        char hash[17];
        // Sixteen hex digits plus the terminator fill the 17 bytes. %016llx zero-pads, so every
        // checksum has the same width.
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
        // generic_string uses '/' on every platform, matching the paths in kExpected.
        const std::string name = std::filesystem::relative(e.path(), root).generic_string();
        lines[name] = name + " " + std::to_string(bytes.size()) + " " + hash;
    }
    std::string all;
    // Every line, the last included, ends in a newline, as kExpected does before its closing
    // delimiter.
    for (const auto& [name, line] : lines) all += line + "\n";
    return all;
}

// The sorted listing of all five output folders. Within a folder pair, .shp and .shx are identical
// between dos and windows, and .qml is identical everywhere, while .dbf and .cpg differ. Add mode
// doubles the records after the 100-byte shapefile header. For example, 12_lines.shp grows from
// 221004 to (221004 − 100) × 2 + 100 = 441908 bytes.
const char* const kExpected = R"(add-dos/12_lines.cpg 3 949028184548d40f
add-dos/12_lines.dbf 95766 d1a41bce77e89973
add-dos/12_lines.qml 1981 ca4e54c1b73f3e27
add-dos/12_lines.shp 441908 f7e96ce5f739ef55
add-dos/12_lines.shx 3524 c8a2a849120072bc
add-dos/12_points.cpg 3 949028184548d40f
add-dos/12_points.dbf 65438 f69332e76bbda467
add-dos/12_points.qml 2104 ad13c93105b1e437
add-dos/12_points.shp 8276 f17c00cf864bc172
add-dos/12_points.shx 2436 bcb2ba208bf88cad
add-dos/1_lines.cpg 3 949028184548d40f
add-dos/1_lines.dbf 94874 a3de54f1a3e8a43b
add-dos/1_lines.qml 1981 ca4e54c1b73f3e27
add-dos/1_lines.shp 441556 1ae93f643633837a
add-dos/1_lines.shx 3492 c0cf304e85f5e9e4
add-dos/1_points.cpg 3 949028184548d40f
add-dos/1_points.dbf 66330 2f46969749f3f3b3
add-dos/1_points.qml 2104 ad13c93105b1e437
add-dos/1_points.shp 8388 dcbda829e0d00982
add-dos/1_points.shx 2468 85f481935a8947fd
add-dos/2_lines.cpg 3 949028184548d40f
add-dos/2_lines.dbf 83724 77e58ff2f3e7fee1
add-dos/2_lines.qml 1981 ca4e54c1b73f3e27
add-dos/2_lines.shp 431100 8d8d91f82e8ba57e
add-dos/2_lines.shx 3092 b4a1dd81eb30db78
add-dos/2_points.cpg 3 949028184548d40f
add-dos/2_points.dbf 50720 3a0808ae42857cc6
add-dos/2_points.qml 2104 ad13c93105b1e437
add-dos/2_points.shp 6428 59f6a1ebab4081da
add-dos/2_points.shx 1908 cb60a2e4ece793cc
add-dos/305_lines.cpg 3 949028184548d40f
add-dos/305_lines.dbf 52504 2d52564e28ef6cda
add-dos/305_lines.qml 1981 ca4e54c1b73f3e27
add-dos/305_lines.shp 357836 5af796e4fc50cc74
add-dos/305_lines.shx 1972 8151d49c9ac7b70b
add-dos/305_points.cpg 3 949028184548d40f
add-dos/305_points.dbf 28420 5a840cae4561cf62
add-dos/305_points.qml 2104 ad13c93105b1e437
add-dos/305_points.shp 3628 d058c84d1aaea43d
add-dos/305_points.shx 1108 c62767725cf074fb
add-dos/40000_lines.cpg 3 949028184548d40f
add-dos/40000_lines.dbf 95766 ce121394890bf69b
add-dos/40000_lines.qml 1981 ca4e54c1b73f3e27
add-dos/40000_lines.shp 446644 1641d38ec80c0185
add-dos/40000_lines.shx 3524 1bc71f68a44deedd
add-dos/40000_points.cpg 3 949028184548d40f
add-dos/40000_points.dbf 65438 42684d679e67ba77
add-dos/40000_points.qml 2104 ad13c93105b1e437
add-dos/40000_points.shp 8276 7e6bbafe0a7dcfdc
add-dos/40000_points.shx 2436 4dab670cbd74c213
add-windows/12_lines.cpg 4 1fc03cf1032622f4
add-windows/12_lines.dbf 95766 2a6aba620e34a692
add-windows/12_lines.qml 1981 ca4e54c1b73f3e27
add-windows/12_lines.shp 441908 f7e96ce5f739ef55
add-windows/12_lines.shx 3524 c8a2a849120072bc
add-windows/12_points.cpg 4 1fc03cf1032622f4
add-windows/12_points.dbf 65438 583744b95b1c1bc6
add-windows/12_points.qml 2104 ad13c93105b1e437
add-windows/12_points.shp 8276 f17c00cf864bc172
add-windows/12_points.shx 2436 bcb2ba208bf88cad
add-windows/1_lines.cpg 4 1fc03cf1032622f4
add-windows/1_lines.dbf 94874 d1afe5ac0e6679ba
add-windows/1_lines.qml 1981 ca4e54c1b73f3e27
add-windows/1_lines.shp 441556 1ae93f643633837a
add-windows/1_lines.shx 3492 c0cf304e85f5e9e4
add-windows/1_points.cpg 4 1fc03cf1032622f4
add-windows/1_points.dbf 66330 c789947beffeca8a
add-windows/1_points.qml 2104 ad13c93105b1e437
add-windows/1_points.shp 8388 dcbda829e0d00982
add-windows/1_points.shx 2468 85f481935a8947fd
add-windows/2_lines.cpg 4 1fc03cf1032622f4
add-windows/2_lines.dbf 83724 197afc63c5839efc
add-windows/2_lines.qml 1981 ca4e54c1b73f3e27
add-windows/2_lines.shp 431100 8d8d91f82e8ba57e
add-windows/2_lines.shx 3092 b4a1dd81eb30db78
add-windows/2_points.cpg 4 1fc03cf1032622f4
add-windows/2_points.dbf 50720 635ac090e555accf
add-windows/2_points.qml 2104 ad13c93105b1e437
add-windows/2_points.shp 6428 59f6a1ebab4081da
add-windows/2_points.shx 1908 cb60a2e4ece793cc
add-windows/305_lines.cpg 4 1fc03cf1032622f4
add-windows/305_lines.dbf 52504 37430ae1486b433f
add-windows/305_lines.qml 1981 ca4e54c1b73f3e27
add-windows/305_lines.shp 357836 5af796e4fc50cc74
add-windows/305_lines.shx 1972 8151d49c9ac7b70b
add-windows/305_points.cpg 4 1fc03cf1032622f4
add-windows/305_points.dbf 28420 3ff6b74d9e4acd2f
add-windows/305_points.qml 2104 ad13c93105b1e437
add-windows/305_points.shp 3628 d058c84d1aaea43d
add-windows/305_points.shx 1108 c62767725cf074fb
add-windows/40000_lines.cpg 4 1fc03cf1032622f4
add-windows/40000_lines.dbf 95766 a73e4849496b9bba
add-windows/40000_lines.qml 1981 ca4e54c1b73f3e27
add-windows/40000_lines.shp 446644 1641d38ec80c0185
add-windows/40000_lines.shx 3524 1bc71f68a44deedd
add-windows/40000_points.cpg 4 1fc03cf1032622f4
add-windows/40000_points.dbf 65438 81d8fa7e0f15d46e
add-windows/40000_points.qml 2104 ad13c93105b1e437
add-windows/40000_points.shp 8276 7e6bbafe0a7dcfdc
add-windows/40000_points.shx 2436 4dab670cbd74c213
dos/12_lines.cpg 3 949028184548d40f
dos/12_lines.dbf 48044 465982b09661343f
dos/12_lines.qml 1981 ca4e54c1b73f3e27
dos/12_lines.shp 221004 b148af61b8b1a071
dos/12_lines.shx 1812 a44c8d4b1d9f7ad4
dos/12_points.cpg 3 949028184548d40f
dos/12_points.dbf 32880 b0a48d7b6f5cb16f
dos/12_points.qml 2104 ad13c93105b1e437
dos/12_points.shp 4188 e3d35a29f6b8bb97
dos/12_points.shx 1268 ff373ba7fb01c074
dos/1_lines.cpg 3 949028184548d40f
dos/1_lines.dbf 47598 248db7def61f5394
dos/1_lines.qml 1981 ca4e54c1b73f3e27
dos/1_lines.shp 220828 c72a0b623eb170ab
dos/1_lines.shx 1796 c062a64fe6b2aa51
dos/1_points.cpg 3 949028184548d40f
dos/1_points.dbf 33326 bd13858d5658ed8a
dos/1_points.qml 2104 ad13c93105b1e437
dos/1_points.shp 4244 24813c12ccfb1504
dos/1_points.shx 1284 b27d8671101121aa
dos/2_lines.cpg 3 949028184548d40f
dos/2_lines.dbf 42023 6b77a9abe314e8c1
dos/2_lines.qml 1981 ca4e54c1b73f3e27
dos/2_lines.shp 215600 1bbceb710d2333d8
dos/2_lines.shx 1596 ed0ec59eff7c6975
dos/2_points.cpg 3 949028184548d40f
dos/2_points.dbf 25521 31b5be1e2d9c828b
dos/2_points.qml 2104 ad13c93105b1e437
dos/2_points.shp 3264 5e3d06e834a7278b
dos/2_points.shx 1004 d4d6f30c5bb27b29
dos/305_lines.cpg 3 949028184548d40f
dos/305_lines.dbf 26413 e81d94e94f426189
dos/305_lines.qml 1981 ca4e54c1b73f3e27
dos/305_lines.shp 178968 a756a3eb95e9d76a
dos/305_lines.shx 1036 66ffbd592d8f45f2
dos/305_points.cpg 3 949028184548d40f
dos/305_points.dbf 14371 db52a849d3a7a765
dos/305_points.qml 2104 ad13c93105b1e437
dos/305_points.shp 1864 5fc3acf1ecc7ff91
dos/305_points.shx 604 30604d56a5253569
dos/40000_lines.cpg 3 949028184548d40f
dos/40000_lines.dbf 48044 1f513998ee581cc7
dos/40000_lines.qml 1981 ca4e54c1b73f3e27
dos/40000_lines.shp 223372 610f617c3cdf05a4
dos/40000_lines.shx 1812 44cd761bb78a89d2
dos/40000_points.cpg 3 949028184548d40f
dos/40000_points.dbf 32880 baa3aedbd3363645
dos/40000_points.qml 2104 ad13c93105b1e437
dos/40000_points.shp 4188 7dfe1ecfd864f0ea
dos/40000_points.shx 1268 7281c34c6c4d29ee
one/l.cpg 4 1fc03cf1032622f4
one/l.dbf 9242 558bcb52b387ea58
one/l.qml 1981 ca4e54c1b73f3e27
one/l.shp 148536 4b86679351387003
one/l.shx 420 e24171880a1d0108
one/p.cpg 4 1fc03cf1032622f4
one/p.dbf 4782 406ad790e21a03cb
one/p.qml 2104 ad13c93105b1e437
one/p.shp 660 e7ce4a5c5ab6c29c
one/p.shx 260 96281955a70cea12
windows/12_lines.cpg 4 1fc03cf1032622f4
windows/12_lines.dbf 48044 68dd50d3840150ca
windows/12_lines.qml 1981 ca4e54c1b73f3e27
windows/12_lines.shp 221004 b148af61b8b1a071
windows/12_lines.shx 1812 a44c8d4b1d9f7ad4
windows/12_points.cpg 4 1fc03cf1032622f4
windows/12_points.dbf 32880 4cbdae7a5c7de4a6
windows/12_points.qml 2104 ad13c93105b1e437
windows/12_points.shp 4188 e3d35a29f6b8bb97
windows/12_points.shx 1268 ff373ba7fb01c074
windows/1_lines.cpg 4 1fc03cf1032622f4
windows/1_lines.dbf 47598 7e5c65739a581cb5
windows/1_lines.qml 1981 ca4e54c1b73f3e27
windows/1_lines.shp 220828 c72a0b623eb170ab
windows/1_lines.shx 1796 c062a64fe6b2aa51
windows/1_points.cpg 4 1fc03cf1032622f4
windows/1_points.dbf 33326 ce3f3a3a4562efdb
windows/1_points.qml 2104 ad13c93105b1e437
windows/1_points.shp 4244 24813c12ccfb1504
windows/1_points.shx 1284 b27d8671101121aa
windows/2_lines.cpg 4 1fc03cf1032622f4
windows/2_lines.dbf 42023 760df4d4ace6de0e
windows/2_lines.qml 1981 ca4e54c1b73f3e27
windows/2_lines.shp 215600 1bbceb710d2333d8
windows/2_lines.shx 1596 ed0ec59eff7c6975
windows/2_points.cpg 4 1fc03cf1032622f4
windows/2_points.dbf 25521 d62253edc9aa80b4
windows/2_points.qml 2104 ad13c93105b1e437
windows/2_points.shp 3264 5e3d06e834a7278b
windows/2_points.shx 1004 d4d6f30c5bb27b29
windows/305_lines.cpg 4 1fc03cf1032622f4
windows/305_lines.dbf 26413 d7a865c8e0b246ae
windows/305_lines.qml 1981 ca4e54c1b73f3e27
windows/305_lines.shp 178968 a756a3eb95e9d76a
windows/305_lines.shx 1036 66ffbd592d8f45f2
windows/305_points.cpg 4 1fc03cf1032622f4
windows/305_points.dbf 14371 48a16a3ba1bad27a
windows/305_points.qml 2104 ad13c93105b1e437
windows/305_points.shp 1864 5fc3acf1ecc7ff91
windows/305_points.shx 604 30604d56a5253569
windows/40000_lines.cpg 4 1fc03cf1032622f4
windows/40000_lines.dbf 48044 ffc64cc90f4fad02
windows/40000_lines.qml 1981 ca4e54c1b73f3e27
windows/40000_lines.shp 223372 610f617c3cdf05a4
windows/40000_lines.shx 1812 44cd761bb78a89d2
windows/40000_points.cpg 4 1fc03cf1032622f4
windows/40000_points.dbf 32880 2c578704f3a51a14
windows/40000_points.qml 2104 ad13c93105b1e437
windows/40000_points.shp 4188 7dfe1ecfd864f0ea
windows/40000_points.shx 1268 7281c34c6c4d29ee
)";

} // namespace

// Builds the sample database with default options and a default palette. It then runs four --all
// passes and one single-sheet run into separate folders under out, and compares one listing of
// everything.
TEST(ConverterOutput, TheSampleDatabaseConvertsToTheKnownBytes)
{
    zent_test::TempDir dir;
    std::string error;
    ASSERT_TRUE(zent6::WriteSampleDatabase(dir.folder() + "db", zent6::SampleOptions{}, nullptr, &error)) << error;
    dir.write("Zent6.pal", zent6::DefaultPaletteBytes());
    const std::string db = dir.folder() + "db", palette = dir.folder() + "Zent6.pal";
    const std::filesystem::path out = dir.path() / "out";

    // Each --all run goes into its own subfolder of out. SCOPED_TRACE labels any failure with that
    // folder.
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
    // Same entries and sheets as the DOS pass; only the encoding differs.
    all("windows", "overwrite", "windows");
    // Adding the same objects again: onto tables of the same code page (rows
    // carried over as they are) and of the other one (text recoded).
    std::filesystem::copy(out / "dos", out / "add-dos");
    // Both add folders start as copies of the DOS output. add-dos therefore appends onto tables of
    // its own code page, and add-windows appends Windows text onto DOS tables.
    std::filesystem::copy(out / "dos", out / "add-windows");
    // The add passes must run after the copies above, or there would be no existing tables to add
    // to.
    all("add-dos", "add", "dos");
    all("add-windows", "add", "windows");
    // One sheet of one entry.
    std::filesystem::create_directories(out / "one");
    std::string err;
    // Sheet 0 of entry 12 in Windows encoding, overwrite mode. Its files are named p and l, unlike
    // the per-entry names --all produces.
    EXPECT_EQ(Tool({"--db", db, "--kvs", "12", "--sheet", "0", "--points", (out / "one/p.shp").string(), "--lines",
                    (out / "one/l.shp").string(), "--mode", "overwrite", "--encoding", "windows", "--palette",
                    palette, "--quiet"},
                   err),
              0)
        << err;

    // Taken only after every run, so a stray or missing file in any folder changes the listing.
    const std::string listing = Listing(out);
    // On a mismatch, the whole new listing is printed in the form kExpected uses.
    EXPECT_EQ(listing, kExpected) << "the output changed; if on purpose, the new list is:\n" << listing;
}
