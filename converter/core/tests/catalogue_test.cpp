/*
 * Tests the reader of a database folder. Each test builds a folder, either through the writer
 * functions or byte by byte, opens it with Catalogue::Open and checks the results: the labels and
 * numbers of the present КВС entries, each entry's sheets, the list shown for the selected entry,
 * and the error texts. An entry's sheets are found by which object files exist, named from the
 * entry's number and the sheet's index, and only sheet indices inside the sheet list count.
 * Further tests cover truncated files, oversized counts, the case of file names and duplicate
 * entries.
 */
#include "converter/core/catalogue.h"
#include "converter/core/dbwriter.h"
#include "converter/core/objectfile.h"
#include "platform/codepage.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <filesystem>

using namespace zent6;

namespace {

// A database folder with the given КВС entries and sheet names; object files
// (empty) for the listed (КВС number, sheet) pairs.
void MakeDatabase(const zent_test::TempDir& dir, const std::vector<KvsEntryData>& kvs,
                  const std::vector<std::string>& sheets, const std::vector<std::pair<int, int>>& objectFiles)
{
    // An ASSERT inside a void helper returns only from the helper; the failure is still recorded,
    // and the calling test carries on.
    ASSERT_TRUE(WriteMarker(dir.folder()));
    ASSERT_TRUE(WriteKvsCatalogue(dir.folder(), kvs));
    std::vector<SheetData> data;
    for (const auto& s : sheets) data.push_back({s, {}});
    ASSERT_TRUE(WriteSheetList(dir.folder(), data));
    // The object files stay empty: only their existence decides which sheets an entry lists.
    for (auto [number, sheet] : objectFiles) dir.write(ObjectFileName(number, sheet), "");
}

KvsEntryData Entry(std::uint16_t number, const char* utf8Name, bool present = true)
{
    // Names are stored in the OEM code page, so the UTF-8 text is converted, as the reader expects
    // to find it.
    return {number, platform::Utf8ToOem(utf8Name), present, 0};
}

} // namespace

// The layout written byte by byte, not through the writer: number 40000 is
// labelled with its signed 16-bit reading, its files keep the unsigned number.
TEST(Catalogue, EntryAbove32767KeepsUnsignedNumberForFiles)
{
    zent_test::TempDir dir;
    dir.write("ZENTBASE", "");
    dir.write("r42ind.ind", std::string("\x01\x00", 2));
    dir.write("r42ind.dat", std::string("\x40\x9C\x00\x01", 4));  // 40000, flags 0, present
    std::string name = platform::Utf8ToOem("Населённые пункты");
    // Each name record is 65 bytes and is padded with zeros to that length.
    name.resize(65, '\0');
    dir.write("r42dat.dat", name);
    dir.write("r1list.ind", "2\n");
    // Each sheet record is 81 bytes; the names sit at offsets 0 and 81.
    std::string sheets(2 * 81, '\0');
    sheets.replace(0, 6, "N-37-1");
    sheets.replace(81, 6, "N-37-2");
    dir.write("r1list.dat", sheets);
    dir.write("r42l40000.1", "");

    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    EXPECT_EQ(c.kvsLabels(), std::vector<std::string>{"40000 - Населённые пункты"});
    EXPECT_EQ(c.kvsNumbers(), std::vector<std::int32_t>{40000});
    ASSERT_EQ(c.sheetsByKvs().size(), 1u);
    // Only r42l40000.1 exists, so the one entry lists just sheet index 1, "N-37-2"; sheet 0 has no
    // object file.
    EXPECT_EQ(c.sheetsByKvs()[0], (std::vector<SheetEntry>{{1, "N-37-2"}}));
    // The shown list puts "Все листы" first, then the selected entry's sheets.
    EXPECT_EQ(c.sheetList(), (std::vector<std::string>{"Все листы", "N-37-2"}));
    EXPECT_EQ(c.ObjectFilePath(0, 1), dir.folder() + "r42l40000.1");
}

TEST(Catalogue, AbsentEntryKeepsItsNameRecord)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(3, "Первая"), Entry(5, "Пропущенная", false), Entry(9, "Третья")}, {"A"}, {});
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    // Entry 5 is not present, so it has no label. Its name record still takes its slot, so entry 9
    // reads "Третья" and not "Пропущенная".
    EXPECT_EQ(c.kvsLabels(), (std::vector<std::string>{"3 - Первая", "9 - Третья"}));
    EXPECT_EQ(c.kvsNumbers(), (std::vector<std::int32_t>{3, 9}));
    // One sheet list per present entry. After Open the first present entry is selected.
    EXPECT_EQ(c.sheetsByKvs().size(), 2u);
    EXPECT_EQ(c.selectedKvs(), 0);
}

TEST(Catalogue, ListsOnlySheetsWithObjectFiles)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки"), Entry(2, "Дороги")}, {"N-37-1", "N-37-2", "N-37-3"},
                 {{1, 0}, {1, 2}, {2, 1}});
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    // Files (1,0) and (1,2) give entry 0 the sheets 0 and 2. File (2,1) gives entry 1 the sheet 1.
    EXPECT_EQ(c.sheetsByKvs()[0], (std::vector<SheetEntry>{{0, "N-37-1"}, {2, "N-37-3"}}));
    EXPECT_EQ(c.sheetsByKvs()[1], (std::vector<SheetEntry>{{1, "N-37-2"}}));
    EXPECT_EQ(c.sheetList(), (std::vector<std::string>{"Все листы", "N-37-1", "N-37-3"}));
    // List position 2 is sheet index 2; position 0 is every sheet of the entry.
    EXPECT_EQ(c.SheetsForRun(0, 2), (std::vector<SheetEntry>{{2, "N-37-3"}}));
    EXPECT_EQ(c.SheetsForRun(0, 0).size(), 2u);
    // Position 3 is past the three shown items (all, plus two sheets), so the run gets no sheet.
    EXPECT_TRUE(c.SheetsForRun(0, 3).empty());

    c.SelectKvs(1);
    EXPECT_EQ(c.sheetList(), (std::vector<std::string>{"Все листы", "N-37-2"}));
    // Reading the sheets again starts over with the first entry.
    EXPECT_TRUE(c.LoadSheets(dir.folder()));
    EXPECT_EQ(c.selectedKvs(), 0);
    // Three items: "Все листы" and entry 0's two sheets.
    EXPECT_EQ(c.sheetList().size(), 3u);
}

TEST(Catalogue, EntryWithoutObjectFilesShowsNoSheets)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки"), Entry(2, "Пусто")}, {"N-37-1"}, {{1, 0}});
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    c.SelectKvs(1);
    // An entry with no sheets shows only the placeholder, without "Все листы".
    EXPECT_EQ(c.sheetList(), std::vector<std::string>{"Нет листов"});
    EXPECT_TRUE(c.SheetsForRun(1, 0).empty());
}

TEST(Catalogue, SheetCountFileWithoutNumberListsNoSheet)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки")}, {"N-37-1"}, {{1, 0}});
    // An empty count file parses as 0. Open still reports Loaded, but LoadSheets reports failure.
    dir.write("r1list.ind", "");
    Catalogue c;
    EXPECT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    EXPECT_EQ(c.sheetList(), std::vector<std::string>{"Нет листов"});
    EXPECT_FALSE(c.LoadSheets(dir.folder()));
}

TEST(Catalogue, NoPresentEntryLeavesEmptyListAndNoSheets)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки", false)}, {"N-37-1"}, {{1, 0}});
    Catalogue c;
    EXPECT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    EXPECT_TRUE(c.kvsLabels().empty());
    // With no present entry, nothing is selected, and the selection reads -1.
    EXPECT_EQ(c.selectedKvs(), -1);
    EXPECT_EQ(c.sheetList(), std::vector<std::string>{"Нет листов"});
}

TEST(Catalogue, FolderWithoutMarkerIsNoDatabase)
{
    zent_test::TempDir dir;
    Catalogue c;
    EXPECT_EQ(c.Open(dir.path().string()), Catalogue::Status::NotDatabase);
    EXPECT_EQ(c.errorText(), "Выбранная БД не является БД ЗЕНТ 6");
    EXPECT_EQ(CatalogueErrorCaption(), "Ошибка!");
    EXPECT_TRUE(c.kvsLabels().empty());
    EXPECT_TRUE(c.sheetList().empty());
}

TEST(Catalogue, MissingCatalogueFileNamesAllThreePaths)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки")}, {"N-37-1"}, {{1, 0}});
    // Removing any one of the three КВС files gives a message that names all three paths.
    std::filesystem::remove(dir.file("r42dat.dat"));
    Catalogue c;
    // The folder as chosen, without its separator: one is added.
    EXPECT_EQ(c.Open(dir.path().string()), Catalogue::Status::KvsFilesMissing);
    const std::string f = dir.folder();
    // The heading ends with \r\n, and each path line ends with \n, including the last.
    EXPECT_EQ(c.errorText(), "Отсутствуют КВС!\r\nОдин или несколько следующих файлов не существуют:\n\n" + f +
                                    "r42ind.ind\n" + f + "r42ind.dat\n" + f + "r42dat.dat\n");
    EXPECT_TRUE(c.kvsLabels().empty());
    EXPECT_TRUE(c.sheetList().empty());
}

TEST(Catalogue, MissingSheetFileKeepsKvsListAndNamesBothPaths)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки")}, {"N-37-1"}, {{1, 0}});
    std::filesystem::remove(dir.file("r1list.ind"));
    Catalogue c;
    EXPECT_EQ(c.Open(dir.folder()), Catalogue::Status::SheetFilesMissing);
    const std::string f = dir.folder();
    EXPECT_EQ(c.errorText(), "Отсутствуют листы!\r\nОдин или несколько следующих файлов не существуют:\n\n" + f +
                                    "r1list.ind\n" + f + "r1list.dat");
    EXPECT_EQ(c.kvsLabels().size(), 1u);
    EXPECT_TRUE(c.sheetList().empty());
}

// Counts larger than the files: the lists end at the last complete record,
// and a huge count costs nothing.
TEST(Catalogue, CountsBeyondTheFilesEndAtLastCompleteRecord)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(1, "Реки"), Entry(2, "Дороги"), Entry(3, "Рельеф")}, {"N-37-1", "N-37-2"},
                 {{1, 0}, {1, 1}});
    dir.write("r42ind.ind", std::string("\xFF\xFF", 2));                        // 65535 entries
    dir.write("r42dat.dat", dir.read("r42dat.dat").substr(0, 2 * 65 + 30));    // third name cut short
    dir.write("r1list.ind", "2000000000");
    dir.write("r1list.dat", dir.read("r1list.dat") + std::string(40, 'x'));     // half a record more
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    // The count claims 65535 entries, but the third name record is cut off after 30 bytes, so only
    // two complete entries load.
    EXPECT_EQ(c.kvsNumbers(), (std::vector<std::int32_t>{1, 2}));
    // The count of 2000000000 is capped by the two complete 81-byte records; the 40 extra bytes
    // make no record.
    EXPECT_EQ(c.sheetsByKvs()[0].size(), 2u);
}

TEST(Catalogue, FullFieldsWithoutZeroTakeAllTheirBytes)
{
    zent_test::TempDir dir;
    const std::string longName(65, 'N');
    const std::string longSheet(17, 'S');
    // A 65-byte name fills its record with no terminating zero and is still read in full. The
    // 17-byte sheet name does the same for its field.
    MakeDatabase(dir, {{4, longName, true, 0}}, {longSheet}, {{4, 0}});
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    EXPECT_EQ(c.kvsLabels()[0], "4 - " + longName);
    EXPECT_EQ(c.sheetList()[1], longSheet);
}

TEST(Catalogue, SheetCountReadsLikeScanfInteger)
{
    // Leading white space is skipped, reading stops at the first non-digit, no digits gives 0, and
    // overflow clamps to INT_MAX or INT_MIN.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"3", 3}, {"  \n\t12 7", 12}, {"-4", -4}, {"+7x", 7}, {"abc", 0}, {"", 0}, {"-", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (auto [text, count] : cases) EXPECT_EQ(ParseSheetCount(text), count) << '"' << text << '"';
}

TEST(Catalogue, PathHelpers)
{
    EXPECT_EQ(WithSeparator("/db"), "/db/");
    EXPECT_EQ(WithSeparator("/db/"), "/db/");
    EXPECT_EQ(WithSeparator("C:\\db\\"), "C:\\db\\");
    // An object file name is "r42l", the number, a dot and the sheet index: number 12 and sheet 3
    // give "r42l12.3".
    EXPECT_EQ(ObjectFileName(12, 3), "r42l12.3");
    EXPECT_EQ(KvsLabel(32767, platform::Utf8ToOem("Лес")), "32767 - Лес");
    EXPECT_EQ(KvsLabel(32768, ""), "32768 - ");  // as the object files spell it
    EXPECT_EQ(KvsLabel(65535, ""), "65535 - ");
}

// A database copied from a FAT disk: every name in capitals, or mixed.
TEST(Catalogue, FindsEveryFileWhateverTheCaseOfItsName)
{
    zent_test::TempDir dir;
    MakeDatabase(dir, {Entry(12, "Реки"), Entry(40000, "Высоты")}, {"N-37-1", "N-37-2", "N-37-3"}, {});
    for (const char* name : {"ZENTBASE", "r42ind.ind", "r42ind.dat", "r42dat.dat", "r1list.ind", "r1list.dat"}) {
        std::string upper = name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Every file becomes upper case, except the sheet list, which gets a mixed spelling.
        std::filesystem::rename(dir.file(name), dir.file(name == std::string("r1list.dat") ? "R1List.Dat" : upper));
    }
    dir.write("R42L12.2", "");
    dir.write("r42L12.0", "");
    dir.write("R42L40000.1", "");
    // Not the names the old system writes: a leading zero, a folder.
    dir.write("R42L012.1", "");
    std::filesystem::create_directory(dir.file("r42l40000.2"));

    EXPECT_TRUE(IsDatabaseFolder(dir.folder()));
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded) << c.errorText();
    EXPECT_EQ(c.kvsLabels(), (std::vector<std::string>{"12 - Реки", "40000 - Высоты"}));
    // R42L012.1 does not match number 12, so entry 12 lists sheets 0 and 2 only. The folder
    // r42l40000.2 is not a file, so entry 40000 keeps just sheet 1.
    EXPECT_EQ(c.sheetsByKvs()[0], (std::vector<SheetEntry>{{0, "N-37-1"}, {2, "N-37-3"}}));
    EXPECT_EQ(c.sheetsByKvs()[1], (std::vector<SheetEntry>{{1, "N-37-2"}}));
    // The returned path keeps the spelling found on disk, not the lower-case one.
    EXPECT_EQ(c.ObjectFilePath(0, 2), dir.folder() + "R42L12.2");
    EXPECT_EQ(c.ObjectFilePath(0, 0), dir.folder() + "r42L12.0");
    // Found without a Catalogue, from the folder, the number and the sheet index alone.
    EXPECT_EQ(ExistingObjectFilePath(dir.folder(), 40000, 1), dir.folder() + "R42L40000.1");
}

// Two entries of one number share its files; a sheet beyond the records the
// list holds is not listed even when its object file exists.
TEST(Catalogue, SheetsComeFromTheFilesOfTheFolderInSheetOrder)
{
    zent_test::TempDir dir;
    // The list holds four sheets (0–3), so file (5,4) is past it, and number 7 has no entry.
    MakeDatabase(dir, {Entry(5, "A"), Entry(6, "B"), Entry(5, "C")}, {"s0", "s1", "s2", "s3"},
                 {{5, 3}, {5, 1}, {6, 0}, {5, 4}, {7, 0}});
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    // Number 5's files give sheets 1 and 3, in sheet order, not in the order the files were
    // written.
    EXPECT_EQ(c.sheetsByKvs()[0], (std::vector<SheetEntry>{{1, "s1"}, {3, "s3"}}));
    EXPECT_EQ(c.sheetsByKvs()[1], (std::vector<SheetEntry>{{0, "s0"}}));
    // The second entry of number 5 names the same object files: it is left
    // out, with a warning naming both entries, so no object comes twice.
    EXPECT_EQ(c.kvsNumbers(), (std::vector<std::int32_t>{5, 6}));
    ASSERT_EQ(c.sheetsByKvs().size(), 2u);
    ASSERT_EQ(c.warnings().size(), 1u);
    EXPECT_NE(c.warnings()[0].find("КВС 5 указан в каталоге дважды: «5 - A» и «5 - C»"), std::string::npos)
        << c.warnings()[0];
}
