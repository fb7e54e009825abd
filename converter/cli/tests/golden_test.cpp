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
add-dos/12_lines.qml 1810 312b2a067959642f
add-dos/12_lines.shp 441908 8dd53ec25e7b0d8b
add-dos/12_lines.shx 3524 263284161f9ac4ba
add-dos/12_points.cpg 3 949028184548d40f
add-dos/12_points.dbf 65438 f69332e76bbda467
add-dos/12_points.qml 1933 4f186e5adca83ebe
add-dos/12_points.shp 8276 8c6069b6e713f626
add-dos/12_points.shx 2436 8826a2967a1764d1
add-dos/1_lines.cpg 3 949028184548d40f
add-dos/1_lines.dbf 94874 a3de54f1a3e8a43b
add-dos/1_lines.qml 1810 312b2a067959642f
add-dos/1_lines.shp 441556 9432bd4500776c9a
add-dos/1_lines.shx 3492 c010a98f26f375d0
add-dos/1_points.cpg 3 949028184548d40f
add-dos/1_points.dbf 66330 2f46969749f3f3b3
add-dos/1_points.qml 1933 4f186e5adca83ebe
add-dos/1_points.shp 8388 346f20d9134a855c
add-dos/1_points.shx 2468 cadc2f3ab8cc701b
add-dos/2_lines.cpg 3 949028184548d40f
add-dos/2_lines.dbf 83724 77e58ff2f3e7fee1
add-dos/2_lines.qml 1810 312b2a067959642f
add-dos/2_lines.shp 431100 ab43cf416245782d
add-dos/2_lines.shx 3092 2c1614b86123c9cf
add-dos/2_points.cpg 3 949028184548d40f
add-dos/2_points.dbf 50720 3a0808ae42857cc6
add-dos/2_points.qml 1933 4f186e5adca83ebe
add-dos/2_points.shp 6428 27f73a207d4b95c9
add-dos/2_points.shx 1908 a780a9425f24d9c3
add-dos/305_lines.cpg 3 949028184548d40f
add-dos/305_lines.dbf 52504 2d52564e28ef6cda
add-dos/305_lines.qml 1810 312b2a067959642f
add-dos/305_lines.shp 357836 38956f9169ae5bbf
add-dos/305_lines.shx 1972 53426a13f0a7cecc
add-dos/305_points.cpg 3 949028184548d40f
add-dos/305_points.dbf 28420 5a840cae4561cf62
add-dos/305_points.qml 1933 4f186e5adca83ebe
add-dos/305_points.shp 3628 29758d2718642050
add-dos/305_points.shx 1108 a029343782d30a3a
add-dos/40000_lines.cpg 3 949028184548d40f
add-dos/40000_lines.dbf 95766 ce121394890bf69b
add-dos/40000_lines.qml 1810 312b2a067959642f
add-dos/40000_lines.shp 446644 7a0ebdc2c48d151b
add-dos/40000_lines.shx 3524 34481245af22465b
add-dos/40000_points.cpg 3 949028184548d40f
add-dos/40000_points.dbf 65438 42684d679e67ba77
add-dos/40000_points.qml 1933 4f186e5adca83ebe
add-dos/40000_points.shp 8276 6996f8b1d401677b
add-dos/40000_points.shx 2436 351a37b7631e2670
add-windows/12_lines.cpg 4 1fc03cf1032622f4
add-windows/12_lines.dbf 95766 2a6aba620e34a692
add-windows/12_lines.qml 1810 312b2a067959642f
add-windows/12_lines.shp 441908 8dd53ec25e7b0d8b
add-windows/12_lines.shx 3524 263284161f9ac4ba
add-windows/12_points.cpg 4 1fc03cf1032622f4
add-windows/12_points.dbf 65438 583744b95b1c1bc6
add-windows/12_points.qml 1933 4f186e5adca83ebe
add-windows/12_points.shp 8276 8c6069b6e713f626
add-windows/12_points.shx 2436 8826a2967a1764d1
add-windows/1_lines.cpg 4 1fc03cf1032622f4
add-windows/1_lines.dbf 94874 d1afe5ac0e6679ba
add-windows/1_lines.qml 1810 312b2a067959642f
add-windows/1_lines.shp 441556 9432bd4500776c9a
add-windows/1_lines.shx 3492 c010a98f26f375d0
add-windows/1_points.cpg 4 1fc03cf1032622f4
add-windows/1_points.dbf 66330 c789947beffeca8a
add-windows/1_points.qml 1933 4f186e5adca83ebe
add-windows/1_points.shp 8388 346f20d9134a855c
add-windows/1_points.shx 2468 cadc2f3ab8cc701b
add-windows/2_lines.cpg 4 1fc03cf1032622f4
add-windows/2_lines.dbf 83724 197afc63c5839efc
add-windows/2_lines.qml 1810 312b2a067959642f
add-windows/2_lines.shp 431100 ab43cf416245782d
add-windows/2_lines.shx 3092 2c1614b86123c9cf
add-windows/2_points.cpg 4 1fc03cf1032622f4
add-windows/2_points.dbf 50720 635ac090e555accf
add-windows/2_points.qml 1933 4f186e5adca83ebe
add-windows/2_points.shp 6428 27f73a207d4b95c9
add-windows/2_points.shx 1908 a780a9425f24d9c3
add-windows/305_lines.cpg 4 1fc03cf1032622f4
add-windows/305_lines.dbf 52504 37430ae1486b433f
add-windows/305_lines.qml 1810 312b2a067959642f
add-windows/305_lines.shp 357836 38956f9169ae5bbf
add-windows/305_lines.shx 1972 53426a13f0a7cecc
add-windows/305_points.cpg 4 1fc03cf1032622f4
add-windows/305_points.dbf 28420 3ff6b74d9e4acd2f
add-windows/305_points.qml 1933 4f186e5adca83ebe
add-windows/305_points.shp 3628 29758d2718642050
add-windows/305_points.shx 1108 a029343782d30a3a
add-windows/40000_lines.cpg 4 1fc03cf1032622f4
add-windows/40000_lines.dbf 95766 a73e4849496b9bba
add-windows/40000_lines.qml 1810 312b2a067959642f
add-windows/40000_lines.shp 446644 7a0ebdc2c48d151b
add-windows/40000_lines.shx 3524 34481245af22465b
add-windows/40000_points.cpg 4 1fc03cf1032622f4
add-windows/40000_points.dbf 65438 81d8fa7e0f15d46e
add-windows/40000_points.qml 1933 4f186e5adca83ebe
add-windows/40000_points.shp 8276 6996f8b1d401677b
add-windows/40000_points.shx 2436 351a37b7631e2670
dos/12_lines.cpg 3 949028184548d40f
dos/12_lines.dbf 48044 465982b09661343f
dos/12_lines.qml 1810 312b2a067959642f
dos/12_lines.shp 221004 ecfd9ffd5f250433
dos/12_lines.shx 1812 bec848c0d0f50f4e
dos/12_points.cpg 3 949028184548d40f
dos/12_points.dbf 32880 b0a48d7b6f5cb16f
dos/12_points.qml 1933 4f186e5adca83ebe
dos/12_points.shp 4188 6c7c072c1c7463b0
dos/12_points.shx 1268 8de3f83d3109322c
dos/1_lines.cpg 3 949028184548d40f
dos/1_lines.dbf 47598 248db7def61f5394
dos/1_lines.qml 1810 312b2a067959642f
dos/1_lines.shp 220828 bd368ec1606fb160
dos/1_lines.shx 1796 b1e95f4e0678c271
dos/1_points.cpg 3 949028184548d40f
dos/1_points.dbf 33326 bd13858d5658ed8a
dos/1_points.qml 1933 4f186e5adca83ebe
dos/1_points.shp 4244 0fcfa7121ff4599c
dos/1_points.shx 1284 5450e1b126a8f53c
dos/2_lines.cpg 3 949028184548d40f
dos/2_lines.dbf 42023 6b77a9abe314e8c1
dos/2_lines.qml 1810 312b2a067959642f
dos/2_lines.shp 215600 41474813735a3f3b
dos/2_lines.shx 1596 f2609f3f80878112
dos/2_points.cpg 3 949028184548d40f
dos/2_points.dbf 25521 31b5be1e2d9c828b
dos/2_points.qml 1933 4f186e5adca83ebe
dos/2_points.shp 3264 c0469810f9340cc4
dos/2_points.shx 1004 3d463a7dfa01a432
dos/305_lines.cpg 3 949028184548d40f
dos/305_lines.dbf 26413 e81d94e94f426189
dos/305_lines.qml 1810 312b2a067959642f
dos/305_lines.shp 178968 72906ef4d7b3d21c
dos/305_lines.shx 1036 54fe89b6c4357b91
dos/305_points.cpg 3 949028184548d40f
dos/305_points.dbf 14371 db52a849d3a7a765
dos/305_points.qml 1933 4f186e5adca83ebe
dos/305_points.shp 1864 ad7d2339df20147b
dos/305_points.shx 604 608fcae73c38f9a0
dos/40000_lines.cpg 3 949028184548d40f
dos/40000_lines.dbf 48044 1f513998ee581cc7
dos/40000_lines.qml 1810 312b2a067959642f
dos/40000_lines.shp 223372 800057cb6efa66f2
dos/40000_lines.shx 1812 92fad428849bb3a4
dos/40000_points.cpg 3 949028184548d40f
dos/40000_points.dbf 32880 baa3aedbd3363645
dos/40000_points.qml 1933 4f186e5adca83ebe
dos/40000_points.shp 4188 6d7b1a82a92d3a87
dos/40000_points.shx 1268 c3d58d5482848575
one/l.cpg 4 1fc03cf1032622f4
one/l.dbf 9242 558bcb52b387ea58
one/l.qml 1810 312b2a067959642f
one/l.shp 148536 b5ef2d69e35a284d
one/l.shx 420 72c4423dd90a0266
one/p.cpg 4 1fc03cf1032622f4
one/p.dbf 4782 406ad790e21a03cb
one/p.qml 1933 4f186e5adca83ebe
one/p.shp 660 ba30a3f926941b47
one/p.shx 260 ccda07d07c4869f9
windows/12_lines.cpg 4 1fc03cf1032622f4
windows/12_lines.dbf 48044 68dd50d3840150ca
windows/12_lines.qml 1810 312b2a067959642f
windows/12_lines.shp 221004 ecfd9ffd5f250433
windows/12_lines.shx 1812 bec848c0d0f50f4e
windows/12_points.cpg 4 1fc03cf1032622f4
windows/12_points.dbf 32880 4cbdae7a5c7de4a6
windows/12_points.qml 1933 4f186e5adca83ebe
windows/12_points.shp 4188 6c7c072c1c7463b0
windows/12_points.shx 1268 8de3f83d3109322c
windows/1_lines.cpg 4 1fc03cf1032622f4
windows/1_lines.dbf 47598 7e5c65739a581cb5
windows/1_lines.qml 1810 312b2a067959642f
windows/1_lines.shp 220828 bd368ec1606fb160
windows/1_lines.shx 1796 b1e95f4e0678c271
windows/1_points.cpg 4 1fc03cf1032622f4
windows/1_points.dbf 33326 ce3f3a3a4562efdb
windows/1_points.qml 1933 4f186e5adca83ebe
windows/1_points.shp 4244 0fcfa7121ff4599c
windows/1_points.shx 1284 5450e1b126a8f53c
windows/2_lines.cpg 4 1fc03cf1032622f4
windows/2_lines.dbf 42023 760df4d4ace6de0e
windows/2_lines.qml 1810 312b2a067959642f
windows/2_lines.shp 215600 41474813735a3f3b
windows/2_lines.shx 1596 f2609f3f80878112
windows/2_points.cpg 4 1fc03cf1032622f4
windows/2_points.dbf 25521 d62253edc9aa80b4
windows/2_points.qml 1933 4f186e5adca83ebe
windows/2_points.shp 3264 c0469810f9340cc4
windows/2_points.shx 1004 3d463a7dfa01a432
windows/305_lines.cpg 4 1fc03cf1032622f4
windows/305_lines.dbf 26413 d7a865c8e0b246ae
windows/305_lines.qml 1810 312b2a067959642f
windows/305_lines.shp 178968 72906ef4d7b3d21c
windows/305_lines.shx 1036 54fe89b6c4357b91
windows/305_points.cpg 4 1fc03cf1032622f4
windows/305_points.dbf 14371 48a16a3ba1bad27a
windows/305_points.qml 1933 4f186e5adca83ebe
windows/305_points.shp 1864 ad7d2339df20147b
windows/305_points.shx 604 608fcae73c38f9a0
windows/40000_lines.cpg 4 1fc03cf1032622f4
windows/40000_lines.dbf 48044 ffc64cc90f4fad02
windows/40000_lines.qml 1810 312b2a067959642f
windows/40000_lines.shp 223372 800057cb6efa66f2
windows/40000_lines.shx 1812 92fad428849bb3a4
windows/40000_points.cpg 4 1fc03cf1032622f4
windows/40000_points.dbf 32880 2c578704f3a51a14
windows/40000_points.qml 1933 4f186e5adca83ebe
windows/40000_points.shp 4188 6d7b1a82a92d3a87
windows/40000_points.shx 1268 c3d58d5482848575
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
        EXPECT_EQ(Tool({"--db", db, "--all", "--out-dir", (out / folder).string(), "--mode", mode, "--encoding",
                        encoding, "--palette", palette, "--quiet"},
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
