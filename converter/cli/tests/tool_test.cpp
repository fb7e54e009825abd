/*
 * Tests the zent6-convert batch tool, mostly run inside this process through tool_fixture::Tool,
 * which returns the exit code with the captured standard output and standard error. A few tests
 * start the built program through std::system instead. Each test builds a fresh Db in a temporary
 * folder, runs the tool with command-line options, and reads the results back through
 * run_fixture::ReadShapes and ReadTable or directly through shapelib. The exit codes checked are 0
 * for success, 1 for a refusal, 2 for a usage error and 130 for a stopped run. Tests that add to a
 * target rely on an earlier run in the same test having created it.
 */
#include "converter/cli/tool.h"
#include "converter/core/srs.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/event.h"
#include "listener.h"
#include "run_fixture.h"
#include "tool_fixture.h"
#include "temp_dir.h"

using run_fixture::MakeObject;
using run_fixture::MakePoint;

namespace {

// Two КВС entries: 12 "Дороги" on sheets 0 and 2, 40000 "Высоты" on sheet 1.
struct Db {
    // The temporary folder owns every path below. db and out are folders without a trailing slash,
    // so callers append "/" themselves. palette is a file in the temporary folder's root.
    zent_test::TempDir dir;
    std::string db, out, palette;

    Db()
    {
        // The database lives in "db" and the outputs in "out", both inside the same temporary
        // folder, so each Db is independent of every other test.
        db = dir.folder() + "db";
        out = dir.folder() + "out";
        std::filesystem::create_directories(db);
        std::filesystem::create_directories(out);
        const std::string f = db + "/";
        // The marker is what the tool checks to accept a folder as a database;
        // RefusalsAndUsageErrors points --db at the temporary root, which has no marker, and
        // expects a refusal.
        zent6::WriteMarker(f);
        // Names are stored as OEM code page bytes, as the database keeps them. Entry 7 has false
        // in its third field and gets no object file, so it never shows up in --list or as an
        // --all output.
        zent6::WriteKvsCatalogue(f, {{12, platform::Utf8ToOem("Дороги"), true, 0},
                                     {7, platform::Utf8ToOem("Пусто"), false, 0},
                                     {40000, platform::Utf8ToOem("Высоты"), true, 0}});
        // A sheet's index is its position in this list: 0 is N-37-1, 1 is N-37-2 and 2 is N-37-3.
        // --list prints these indexes beside the names, and --sheet takes them.
        zent6::WriteSheetList(f, {{"N-37-1", {}}, {"N-37-2", {}}, {"N-37-3", {}}});
        // Entry 12 gets one point and one two-vertex line on sheet 0, then two points and one
        // three-vertex line on sheet 2. That makes 3 points and 2 lines in all, the counts most
        // tests expect.
        Objects(12, 0, {MakePoint(1, 1, "A:1", "Мост"), MakeObject({{0, 0}, {1, 1}}, "", "Шоссе")});
        Objects(12, 2, {MakePoint(2, 2), MakePoint(3, 3), MakeObject({{5, 5}, {6, 6}, {7, 7}})});
        std::vector<run_fixture::Object> many;
        // Each line runs from (0,0) to (i,i). For i = 0 both vertices coincide, yet all 50 are
        // still expected as shapes and rows.
        for (int i = 0; i < 50; ++i) many.push_back(MakeObject({{0, 0}, {i, i}}, "", "горизонталь"));
        Objects(40000, 1, many);
        palette = dir.folder() + "Zent6.pal";
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
    }

    // Writes the object file for one entry and sheet at the path ObjectFilePath builds from the
    // database folder, so the tool finds the objects under that entry and sheet.
    void Objects(std::uint16_t kvs, int sheet, const std::vector<run_fixture::Object>& list)
    {
        zent6::ObjectFileWriter w;
        w.open(zent6::ObjectFilePath(db + "/", kvs, sheet));
        for (const auto& o : list) w.add(o.record, o.xs, o.ys);
        w.close();
    }
};

using tool_fixture::Result;
using tool_fixture::Tool;

} // namespace

TEST(Zent6Convert, ListShowsTheLabelsAndTheSheets)
{
    Db d;
    Result r = Tool({"--db", d.db, "--list"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Each present entry is printed as "number - name", followed by an indented line for each
    // sheet that holds its objects, giving the index, a tab and the sheet name. Entry 7 is absent.
    // The last line says the sheet nomenclature points to zone 7, but the fixture's small
    // coordinates do not look like Gauss–Krüger values, so no system is proposed.
    EXPECT_EQ(r.out, "12 - Дороги\n    0\tN-37-1\n    2\tN-37-3\n40000 - Высоты\n    1\tN-37-2\n"
                     "# система координат по данным: по номенклатуре листов N-37-1, N-37-2, N-37-3 — зона 7, "
                     "но координаты не похожи на координаты Гаусса–Крюгера: система не предложена\n");
}

TEST(Zent6Convert, ConvertsOneEntryIntoBothShapefiles)
{
    Db d;
    // Points and lines of entry 12 go to separate shapefiles; with --encoding windows the table is
    // written in cp1251, so it is read back with code page 1251.
    Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/p.shp", "--lines", d.out + "/l.shp",
                     "--palette", d.palette, "--encoding", "windows"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 3 points (one from sheet 0, two from sheet 2) and 2 lines, one from each of those sheets.
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 3u);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/l").size(), 2u);
    auto rows = run_fixture::ReadTable(d.out + "/p", 1251);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("Text"), "Мост");
    EXPECT_EQ(rows[0].at("Code"), "1");
    // With no --fields, a new table gets the nine default fields listed in
    // AShapefileOfTheOtherKindReplacedByYesGetsTheDefaultFields.
    EXPECT_EQ(rows[0].size(), 9u);  // the nine default fields for a new table
    EXPECT_NE(r.out.find("points " + d.out + "/p.shp: 3 shapes, 3 rows written"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lines  " + d.out + "/l.shp: 2 shapes, 2 rows written"), std::string::npos) << r.out;
    // Entry 12 has two object files, on sheets 0 and 2, so the count reported is twice the reads
    // run_fixture counts for one file.
    EXPECT_NE(r.out.find("object files read: " + std::to_string(2 * run_fixture::ReadsPerObjectFile(d.out))),
              std::string::npos)
        << r.out;
}

TEST(Zent6Convert, SignedKvsNumberOneSheetAndChosenFields)
{
    Db d;
    // -25536 is 40000 written as a signed 16-bit number (40000 − 65536 = −25536), so the signed
    // spelling selects the same entry. --quiet leaves standard output empty, and --fields keeps
    // only Text and N, in that order.
    Result r = Tool({"--db", d.db, "--kvs", "-25536", "--sheet", "1", "--lines", d.out + "/h.shp", "--palette",
                     d.palette, "--fields", "Text,N", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::vector<std::string> names;
    auto rows = run_fixture::ReadTable(d.out + "/h", 866, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"Text", "N"}));
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows[49].at("Text"), "горизонталь");

    // A sheet without objects of the entry is refused.
    r = Tool({"--db", d.db, "--kvs", "12", "--sheet", "1", "--lines", d.out + "/x.shp", "--palette", d.palette});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(std::filesystem::exists(d.out + "/x.shp"));
}

TEST(Zent6Convert, TheAppendQuestionIsAnsweredByYes)
{
    Db d;
    // Creates x.shp as a point shapefile. Later runs that add lines to it meet a file of the other
    // kind.
    const std::vector<std::string> points = {"--db", d.db, "--kvs", "12", "--points", d.out + "/x.shp", "--palette",
                                             d.palette, "--mode", "overwrite", "--quiet"};
    ASSERT_EQ(Tool(points).code, 0);
    // Adding lines to the point shapefile: refused unless --yes.
    std::vector<std::string> lines = {"--db", d.db, "--kvs", "12", "--lines", d.out + "/x.shp", "--palette", d.palette};
    // Without --mode the run adds to the existing file. Because the file holds points, the tool
    // asks whether to overwrite; without --yes the answer is no, the exit code is 1, and the three
    // points stay.
    Result r = Tool(lines);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Внимание! Для добавления линий выбран не линейный Shape\nПродолжить с перезаписыванием данных?"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/x").size(), 3u);
    lines.push_back("--yes");
    // With --yes the point shapefile is replaced by the two lines of entry 12; type 3 is
    // shapelib's SHPT_ARC.
    r = Tool(lines);
    EXPECT_EQ(r.code, 0) << r.err;
    int type = 0;
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/x", &type).size(), 2u);
    EXPECT_EQ(type, 3);
}

TEST(Zent6Convert, AShapefileOfTheOtherKindReplacedByYesGetsTheDefaultFields)
{
    Db d;
    // A polygon shapefile whose table has a field of its own.
    const std::string area = d.out + "/area";
    // A hand-made polygon shapefile whose table has one record with a single AREA field that the
    // tool does not know.
    SHPHandle shp = SHPCreate(area.c_str(), SHPT_POLYGON);
    ASSERT_NE(shp, nullptr);
    double xs[] = {0, 10, 10, 0}, ys[] = {0, 0, 10, 0};
    SHPObject* obj = SHPCreateSimpleObject(SHPT_POLYGON, 4, xs, ys, nullptr);
    SHPWriteObject(shp, -1, obj);
    SHPDestroyObject(obj);
    SHPClose(shp);
    DBFHandle dbf = DBFCreate(area.c_str());
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "AREA", FTDouble, 12, 2);
    DBFWriteDoubleAttribute(dbf, 0, 0, 100.0);
    DBFClose(dbf);

    // Default add mode meets a shapefile of the other kind; --yes answers the overwrite question.
    Result r = Tool({"--db", d.db, "--kvs", "12", "--lines", area + ".shp", "--palette", d.palette, "--yes", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    int type = 0;
    EXPECT_EQ(run_fixture::ReadShapes(area, &type).size(), 2u);
    EXPECT_EQ(type, SHPT_ARC);
    dbf = DBFOpen(area.c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
        char name[12] = {};
        DBFGetFieldInfo(dbf, i, name, nullptr, nullptr);
        names.push_back(name);
    }
    EXPECT_EQ(DBFGetRecordCount(dbf), 2);
    DBFClose(dbf);
    const std::vector<std::string> expected = {"N",      "Z",        "Code",  "Text",    "SemanticT",
                                               "ScaleT", "GraphicT", "Color", "COLORREF"};
    // The replaced table carries the nine default fields in this order and no longer has AREA; its
    // row count follows the two new lines.
    EXPECT_EQ(names, expected);
}

TEST(Zent6Convert, AllEntriesIntoAnOutputFolder)
{
    Db d;
    // --all writes <number>_points and <number>_lines into --out-dir for each present entry.
    Result r = Tool({"--db", d.db, "--all", "--out-dir", d.out + "/all", "--palette", d.palette, "--mode", "overwrite"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/all/12_points").size(), 3u);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/all/12_lines").size(), 2u);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/all/40000_lines").size(), 50u);
    // Entry 40000 has only lines, so its point shapefile holds 0 shapes, but its table is still
    // written. Absent entry 7 gets no files.
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/all/40000_points").size(), 0u);
    EXPECT_TRUE(std::filesystem::exists(d.out + "/all/40000_points.dbf"));
    EXPECT_FALSE(std::filesystem::exists(d.out + "/all/7_lines.shp"));
}

TEST(Zent6Convert, RefusalsAndUsageErrors)
{
    Db d;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // part of standard error
    };
    const std::string p = d.out + "/p.shp";
    // A symlink named "loop" that points to itself, relative to its own folder, so any path that
    // passes through it fails with too many levels of links.
    std::filesystem::create_symlink("loop", d.out + "/loop");
    // Each case gives arguments, the expected exit code and a part of standard error. Code 1 is a
    // refusal of valid options, code 2 a usage error. Cases that reach the palette or the target
    // use valid --db and --kvs, so the reason checked is the one the case is built around.
    const Case cases[] = {
        {{"--db", d.dir.folder(), "--list"}, 1, "Выбранная БД не является БД ЗЕНТ 6"},
        {{"--db", d.db, "--kvs", "5", "--points", p, "--palette", d.palette}, 1, "КВС 5 отсутствует в БД"},
        {{"--db", d.db, "--kvs", "12", "--points", p, "--palette", d.dir.folder() + "none.pal"},
         1,
         "Ошибка Ошибка при открытии файла палитры"},
        {{"--db", d.db, "--kvs", "12", "--points", p, "--palette", d.dir.folder() + "x.txt"},
         1,
         "Выбранный вами в качестве палитры файл не является файлом палитры"},
        {{"--db", d.db, "--kvs", "12", "--points", p, "--lines", p, "--palette", d.palette},
         1,
         "Выбран один и тот же Shape в качестве точечного и линейного"},
        {{"--db", d.db, "--kvs", "12", "--points", d.out + "/no/p.shp", "--palette", d.palette},
         1,
         "Папка для Shape файла недоступна: " + d.out + "/no/: папка или файл не найдены"},
        // Folders that cannot be examined are refused with the system's
        // reason, never with a crash.
        {{"--db", d.db, "--kvs", "12", "--lines", d.out + "/loop/p.shp", "--palette", d.palette},
         1,
         "циклическая ссылка"},
        {{"--db", d.db, "--kvs", "12", "--points", d.out + "/" + std::string(300, 'a') + "/p.shp", "--palette",
          d.palette},
         1,
         "слишком длинное имя"},
        {{"--db", d.db, "--all", "--out-dir", d.out + "/loop/x", "--palette", d.palette}, 1, "циклическая ссылка"},
        {{"--db", d.db, "--kvs", "12"}, 2, "usage: zent6-convert"},
        {{"--db", d.db, "--kvs", "12", "--points", d.out + "/p.txt"}, 2, "NAME.shp"},
    };
    // On failure the last argument is printed, which identifies the case.
    for (const Case& c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // No case, even one that got past parsing, may have created p.shp.
    EXPECT_FALSE(std::filesystem::exists(p));
    Result help = Tool({"--help"});
    // --help succeeds and prints text that includes the exit codes on standard output.
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
}

TEST(Zent6Convert, OneShapefileSpeltTwoWaysIsNotBothTargets)
{
    // The lines would be written first and then overwritten by the points.
    Db d;
    std::filesystem::create_directory_symlink(d.out, d.dir.folder() + "link");
    // Two other spellings of out/x.shp: the same name with an upper-case extension, and the same
    // folder reached through a directory symlink. Both must be seen as the target already chosen
    // for points.
    const std::vector<std::string> lineSpellings = {d.out + "/x.SHP", d.dir.folder() + "link/x.shp"};
    for (const std::string& lines : lineSpellings) {
        Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/x.shp", "--lines", lines, "--palette",
                         d.palette});
        EXPECT_EQ(r.code, 1) << lines;
        EXPECT_NE(r.err.find("Выбран один и тот же Shape в качестве точечного и линейного"), std::string::npos)
            << r.err;
        // The refusal comes before anything is written, so not even the point shapefile exists.
        EXPECT_FALSE(std::filesystem::exists(d.out + "/x.shp")) << lines;
    }
    // Two names in one folder are two shapefiles.
    Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/x.shp", "--lines", d.out + "/y.SHP",
                     "--palette", d.palette, "--mode", "overwrite"});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST(Zent6Convert, CtrlCStopsTheRunAndLeavesValidFiles)
{
    Db d;
    int polls = 0;
    // The tool consults the callback each time it checks whether it may go on. On the 20th check
    // the callback sets the interrupted flag and the cancel event, which stops the run partway
    // through the 50 lines of entry 40000.
    Result r = Tool({"--db", d.db, "--kvs", "40000", "--lines", d.out + "/h.shp", "--palette", d.palette},
                    [&polls](platform::ManualResetEvent& cancel, std::atomic<bool>& interrupted) {
                        if (++polls == 20) {
                            interrupted = true;
                            cancel.Set();
                        }
                    });
    // 130 is the exit code of a stopped run. The shapefile must hold some but not all 50 lines,
    // and the table must have as many rows as there are shapes.
    EXPECT_EQ(r.code, 130) << r.err;
    const auto shapes = run_fixture::ReadShapes(d.out + "/h");
    EXPECT_GT(shapes.size(), 0u);
    EXPECT_LT(shapes.size(), 50u);
    EXPECT_EQ(run_fixture::ReadTable(d.out + "/h", 866).size(), shapes.size());
    EXPECT_NE(r.out.find("stopped"), std::string::npos);
}

// The program itself: exit codes of the process.
TEST(Zent6Convert, TheProgramRunsAsAProcess)
{
    Db d;
    const std::string exe = ZENT6_CONVERT_EXE;
    // std::system runs through the shell with output discarded. The status is decoded with
    // WIFEXITED/WEXITSTATUS, and -1 stands for a run that ended without exiting normally.
    auto run = [&](const std::string& args) {
        const int status = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--help"), 0);
    // An unknown option is a usage error, code 2.
    EXPECT_EQ(run("--frobnicate"), 2);
    // Paths are wrapped in single quotes for the shell. Entry 12's three points land in out/p.
    EXPECT_EQ(run("--db '" + d.db + "' --kvs 12 --points '" + d.out + "/p.shp' --palette '" + d.palette + "'"), 0);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 3u);
}

#include "converter/core/palette.h"
#include "converter/core/sampledb.h"

// What `make demo` does: the sample database, every entry, both encodings.
TEST(Zent6Convert, TheSampleDatabaseReadsBackThroughShapelibInBothEncodings)
{
    // Writes the sample database with default options. Its own generator later recomputes, object
    // by object, what each entry holds, to compare with the shapefiles.
    zent_test::TempDir dir;
    const zent6::SampleOptions options;
    std::string error;
    ASSERT_TRUE(zent6::WriteSampleDatabase(dir.folder() + "db", options, nullptr, &error)) << error;
    dir.write("Zent6.pal", run_fixture::PaletteBytes());
    // Both encodings; the tables are read back with code page 866 for "dos" and 1251 for
    // "windows".
    for (const char* enc : {"dos", "windows"}) {
        SCOPED_TRACE(enc);
        const std::string out = dir.folder() + enc;
        Result r = Tool({"--db", dir.folder() + "db", "--all", "--out-dir", out, "--encoding", enc, "--palette",
                         dir.folder() + "Zent6.pal", "--quiet"});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto& entries = zent6::SampleKvsEntries();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            // Entries that are not present have no outputs and are skipped.
            if (!entries[k].present) continue;
            std::vector<zent6::SampleObject> points, lines;
            for (int s = 0; s < options.sheets; ++s) {
                // Sheets without an object file for this entry add nothing. The rest are replayed
                // in order and split into points (one vertex) and lines, the order the tool writes
                // them.
                if (!zent6::SampleHasObjectFile(static_cast<int>(k), s)) continue;
                zent6::SampleObjects objects(options, static_cast<int>(k), s);
                zent6::SampleObject o;
                while (objects.next(o)) (o.record.pointCount == 1 ? points : lines).push_back(o);
            }
            const std::string base = out + "/" + std::to_string(entries[k].number);
            const auto shpPoints = run_fixture::ReadShapes(base + "_points");
            const auto shpLines = run_fixture::ReadShapes(base + "_lines");
            // Shapes are compared index by index, so the tool must keep the database order within
            // each shapefile.
            ASSERT_EQ(shpPoints.size(), points.size()) << base;
            ASSERT_EQ(shpLines.size(), lines.size()) << base;
            const auto rows = run_fixture::ReadTable(base + "_points", std::string(enc) == "dos" ? 866 : 1251);
            ASSERT_EQ(rows.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                ASSERT_EQ(shpPoints[i].vertices.size(), 1u);
                EXPECT_EQ(shpPoints[i].vertices[0], std::make_pair(points[i].xs[0], points[i].ys[0]));
                EXPECT_EQ(rows[i].at("Text"), zent6::ObjectText(points[i].record).empty()
                                                  ? ""
                                                  : zent6::ObjectText(points[i].record));
            }
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // Consecutive equal vertices are written once.
                std::vector<std::pair<double, double>> expected;
                // Expected vertices drop consecutive repeats. For example, (1,1),(1,1),(2,2)
                // becomes (1,1),(2,2).
                for (std::size_t v = 0; v < lines[i].xs.size(); ++v) {
                    std::pair<double, double> p{lines[i].xs[v], lines[i].ys[v]};
                    if (expected.empty() || expected.back() != p) expected.push_back(p);
                }
                // A line whose vertices are all equal collapses to one vertex and is expected with
                // that vertex twice. (3,3),(3,3),(3,3) is written as (3,3),(3,3), so each line
                // keeps at least two vertices.
                if (expected.size() == 1) expected.push_back(expected[0]);
                EXPECT_EQ(shpLines[i].vertices, expected) << base << " line " << i;
            }
        }
    }
}

// A pipe, a folder or a read-only file where a target file should be is
// refused before anything is opened or written (a pipe would hang the tool).
TEST(Zent6Convert, TargetsThatAreNotReplaceableRegularFilesAreRefused)
{
    // Each of the four files, in each mode, gets a FIFO under its name. A fresh Db each time keeps
    // the output folders separate.
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
        for (const char* mode : {"overwrite", "add"}) {
            SCOPED_TRACE(std::string(ext) + " " + mode);
            Db d;
            const std::string base = d.out + "/p";
            // The FIFO is made before any run, so the tool meets it where it would have to replace
            // a regular file.
            ASSERT_EQ(::mkfifo((base + ext).c_str(), 0644), 0);
            Result r = Tool({"--db", d.db, "--kvs", "12", "--points", base + ".shp", "--mode", mode, "--yes",
                             "--palette", d.palette});
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("Файл " + base + ext + " нельзя заменить: на его месте стоит не обычный файл"),
                      std::string::npos)
                << r.err;
            // The output folder still holds only the FIFO, which shows nothing was created beside
            // it.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.out), {}), 1);
        }
    }
    Db d;
    // A normal first run makes p.*; its table is then made read-only, and an overwrite must refuse
    // it by name.
    ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/p.shp", "--palette", d.palette}).code, 0);
    ::chmod((d.out + "/p.dbf").c_str(), 0444);
    Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/p.shp", "--mode", "overwrite", "--palette",
                     d.palette});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Файл " + d.out + "/p.dbf доступен только для чтения"), std::string::npos) << r.err;
}

// --fields in add mode would drop the other columns of the existing table:
// only with --yes.
TEST(Zent6Convert, FieldsThatDropColumnsNeedYes)
{
    Db d;
    const std::string p = d.out + "/p.shp";
    // Sheet 0 alone gives one point and a table with the default fields.
    ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--sheet", "0", "--points", p, "--palette", d.palette}).code, 0);
    // Adding with --fields N,Z would drop the seven other columns. The refusal lists them, says
    // the answer is "no" without --yes, and leaves the single row in place.
    Result no = Tool({"--db", d.db, "--kvs", "12", "--sheet", "2", "--points", p, "--fields", "N,Z", "--palette",
                      d.palette});
    EXPECT_EQ(no.code, 1);
    EXPECT_NE(no.err.find("Code, Text, SemanticT, ScaleT, GraphicT, Color, COLORREF"), std::string::npos) << no.err;
    EXPECT_NE(no.err.find("Нет (без --yes)"), std::string::npos) << no.err;
    EXPECT_EQ(run_fixture::ReadTable(d.out + "/p", 866).size(), 1u);
    Result yes = Tool({"--db", d.db, "--kvs", "12", "--sheet", "2", "--points", p, "--fields", "N,Z", "--yes",
                       "--palette", d.palette});
    EXPECT_EQ(yes.code, 0) << yes.err;
    std::vector<std::string> names;
    // With --yes, sheet 2 adds two points, 1 + 2 = 3 rows, and the table keeps only N and Z.
    EXPECT_EQ(run_fixture::ReadTable(d.out + "/p", 866, &names).size(), 3u);
    EXPECT_EQ(names, (std::vector<std::string>{"N", "Z"}));
}

// A relative path means the folder the tool was started in, for every
// option; the settings file in the program folder changes nothing of that.
TEST(Zent6Convert, RelativePathsMeanTheFolderTheToolWasStartedIn)
{
    Db d;
    std::filesystem::create_directories(d.dir.folder() + "work/sub");
    std::filesystem::copy_file(d.palette, d.dir.folder() + "work/my.pal");
    const std::string exe = ZENT6_CONVERT_EXE;
    auto run = [&](const std::string& args) {
        // Every run starts in work/. Relative paths for the database, the outputs and the palette
        // must resolve from there, not from the executable's folder.
        const std::string cmd = "cd '" + d.dir.folder() + "work' && " + exe + " " + args + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Also checks that a subfolder in a relative target path is honoured.
    EXPECT_EQ(run("--db ../db --kvs 12 --points out.shp --lines sub/x.shp --palette my.pal"), 0);
    EXPECT_EQ(run_fixture::ReadShapes(d.dir.folder() + "work/out").size(), 3u);
    EXPECT_EQ(run_fixture::ReadShapes(d.dir.folder() + "work/sub/x").size(), 2u);
    // The same options in --name=value form.
    EXPECT_EQ(run("--db=../db --all --out-dir=allout --palette=my.pal --mode=overwrite"), 0);
    EXPECT_TRUE(std::filesystem::exists(d.dir.folder() + "work/allout/12_points.shp"));
    // Nothing may be written beside the executable.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(exe).parent_path() / "out.shp"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(exe).parent_path() / "allout"));
}

// A database copied from a FAT disk spells its names in capitals; an
// existing "ROADS.SHP" is the target as it stands.
TEST(Zent6Convert, UpperCaseDatabaseNamesAndAnUpperCaseTarget)
{
    Db d;
    // Renames every file in the database folder to upper case. --list must then print exactly what
    // it printed for the original names.
    for (const auto& e : std::filesystem::directory_iterator(d.db)) {
        std::string name = e.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::filesystem::rename(e.path(), d.db + "/" + name);
    }
    Result r = Tool({"--db", d.db, "--list"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "12 - Дороги\n    0\tN-37-1\n    2\tN-37-3\n40000 - Высоты\n    1\tN-37-2\n"
                     "# система координат по данным: по номенклатуре листов N-37-1, N-37-2, N-37-3 — зона 7, "
                     "но координаты не похожи на координаты Гаусса–Крюгера: система не предложена\n");

    r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/r.shp", "--palette", d.palette});
    ASSERT_EQ(r.code, 0) << r.err;
    // Gives the outputs upper-case names. The code page file keeps a lower-case extension, so one
    // target mixes both cases.
    const std::pair<const char*, const char*> renames[] = {
        {"r.shp", "ROADS.SHP"}, {"r.shx", "ROADS.SHX"}, {"r.dbf", "ROADS.DBF"}, {"r.cpg", "ROADS.cpg"},
        {"r.qml", "ROADS.QML"}, {"r.qmd", "ROADS.QMD"}};
    for (const auto& [from, to] : renames) std::filesystem::rename(d.out + "/" + from, d.out + "/" + to);

    // Adding to "roads.shp" adds to ROADS.SHP and its table (the same sheets
    // again, as its metadata says: --yes).
    r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/roads.shp", "--palette", d.palette, "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(d.out + "/roads.shp"));
    EXPECT_FALSE(std::filesystem::exists(d.out + "/roads.dbf"));
    // 3 points from the first run plus 3 added gives 6. The folder then still holds only the six
    // upper-case names, with no lower-case copies.
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/ROADS").size(), 6u);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(d.out)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"ROADS.DBF", "ROADS.QMD", "ROADS.QML", "ROADS.SHP", "ROADS.SHX", "ROADS.cpg"}));
}

TEST(Zent6Convert, UpperCaseDosNamesOfTheOtherKindAreAskedAbout)
{
    // A point shapefile as a FAT disk gives it: every name upper case. Adding
    // lines to it, however the target is spelt, asks first (and without
    // --yes refuses), and then replaces it under its own names.
    for (const char* target : {"ROADS.SHP", "roads.shp", "Roads.Shp"}) {
        Db d;
        ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/r.shp", "--palette", d.palette, "--quiet"})
                      .code,
                  0);
        // The extension is upper-cased too, so the code page file becomes ROADS.CPG here. The
        // style and metadata files are removed, leaving only the four shapefile parts.
        for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
            std::string upper = std::string("ROADS") + ext;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::filesystem::rename(d.out + "/r" + ext, d.out + "/" + upper);
        }
        for (const char* ext : {".qml", ".qmd"}) std::filesystem::remove(d.out + "/r" + ext);

        // Each spelling of the target must resolve to the ROADS.* files. It is refused without
        // --yes, leaving the three points, and replaced with --yes.
        std::vector<std::string> lines = {"--db", d.db, "--kvs", "12", "--lines", d.out + "/" + target,
                                          "--palette", d.palette};
        Result r = Tool(lines);
        EXPECT_EQ(r.code, 1) << target << "\n" << r.err;
        EXPECT_NE(r.err.find("Для добавления линий выбран не линейный Shape"), std::string::npos) << target << r.err;
        int type = 0;
        EXPECT_EQ(run_fixture::ReadShapes(d.out + "/ROADS", &type).size(), 3u) << target;
        EXPECT_EQ(type, SHPT_POINT) << target;

        lines.push_back("--yes");
        r = Tool(lines);
        EXPECT_EQ(r.code, 0) << target << "\n" << r.err;
        EXPECT_EQ(run_fixture::ReadShapes(d.out + "/ROADS", &type).size(), 2u) << target;
        EXPECT_EQ(type, SHPT_ARC) << target;
        std::vector<std::string> shp;
        // After the replacement, exactly one shapefile remains, still named ROADS.SHP: the tool
        // kept the existing name rather than making a file under the spelling it was given.
        for (const auto& e : std::filesystem::directory_iterator(d.out))
            if (e.path().extension() == ".SHP" || e.path().extension() == ".shp" || e.path().extension() == ".Shp")
                shp.push_back(e.path().filename().string());
        EXPECT_EQ(shp, std::vector<std::string>{"ROADS.SHP"}) << target;
    }
}

TEST(Zent6Convert, NamesThatAreNotUtf8MatchOnlyThemselves)
{
    // Two shapefiles named in cp1251 bytes, as old data copied to Linux
    // keeps them: converting into one never touches the other, although
    // both names read as UTF-8 give nothing but replacement characters.
    Db d;
    // Both names are cp1251 bytes, not valid UTF-8. Since converting them to UTF-8 would give the
    // same replacement characters, telling them apart depends on comparing the raw bytes.
    const std::string way = d.out + "/" + platform::Utf8ToAnsi("Путь"), homes = d.out + "/" + platform::Utf8ToAnsi("Дома");
    ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--points", way + ".shp", "--palette", d.palette, "--quiet"}).code, 0);
    std::string before;
    {
        std::ifstream in(way + ".shp", std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Writes lines into the second name; the first shapefile must stay byte for byte as it was,
    // and both must have all four files.
    Result r = Tool({"--db", d.db, "--kvs", "12", "--lines", homes + ".shp", "--palette", d.palette, "--mode",
                     "overwrite", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    int type = 0;
    EXPECT_EQ(run_fixture::ReadShapes(way, &type).size(), 3u);
    EXPECT_EQ(type, SHPT_POINT);
    EXPECT_EQ(run_fixture::ReadShapes(homes, &type).size(), 2u);
    EXPECT_EQ(type, SHPT_ARC);
    std::string after;
    {
        std::ifstream in(way + ".shp", std::ios::binary);
        after.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(after, before);
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
        EXPECT_TRUE(std::filesystem::exists(way + ext)) << ext;
        EXPECT_TRUE(std::filesystem::exists(homes + ext)) << ext;
    }
}

TEST(Zent6Convert, ListReplacesControlCharactersOfNames)
{
    Db d;
    // An escape sequence and a tab in a КВС name (cp866 keeps both bytes).
    zent6::WriteKvsCatalogue(d.db + "/", {{12, "Red\x1b[31m\tX", true, 0}});
    Result r = Tool({"--db", d.db, "--list"});
    EXPECT_EQ(r.code, 0) << r.err;
    // rfind with position 0 checks that the output begins with this line: each control byte is
    // printed as "?", and no escape byte reaches the output.
    EXPECT_EQ(r.out.rfind("12 - Red?[31m?X\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// Each object file is read by both passes; a warning about it is one
// warning, printed and counted once.
TEST(Zent6Convert, AWarningIsPrintedAndCountedOnce)
{
    Db d;
    const std::string file = zent6::ObjectFilePath(d.db + "/", 12, 2);
    // Cutting 5 bytes from the end of entry 12's sheet 2 file produces a warning, but the run
    // still succeeds.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 5);
    Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/p.shp", "--lines", d.out + "/l.shp",
                     "--palette", d.palette});
    EXPECT_EQ(r.code, 0) << r.err;
    // Both the points pass and the lines pass read that file, yet "warning:" must appear once on
    // standard error and the summary must count 1.
    const std::size_t first = r.err.find("warning:");
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning:", first + 1), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("warnings: 1\n"), std::string::npos) << r.out;
}

// A target name as long as the file system allows (up to 255 bytes with its
// extension) converts, in both modes: the hidden names of the run are cut to
// fit, and nothing of them is left behind.
TEST(Zent6Convert, TargetNamesUpToTheFileSystemsLimitConvert)
{
    // Name lengths in bytes before ".shp". Two-byte "д" letters are added while they fit, then an
    // "x" if one byte is left. For example, 225 is 112 letters (224 bytes) plus "x", and 251 +
    // ".shp" is 255 bytes.
    for (std::size_t bytes : {225u, 240u, 251u}) {
        SCOPED_TRACE(bytes);
        Db d;
        std::string name;
        while (name.size() + 2 <= bytes) name += "д";  // two bytes each in UTF-8
        if (name.size() < bytes) name += "x";
        ASSERT_EQ(name.size(), bytes);
        const std::string shp = d.out + "/" + name + ".shp";
        // An overwrite and then an add. --yes lets the add repeat the same sheets.
        for (const char* mode : {"overwrite", "add"}) {
            Result r = Tool({"--db", d.db, "--kvs", "12", "--points", shp, "--mode", mode, "--yes", "--palette",
                             d.palette});
            ASSERT_EQ(r.code, 0) << mode << ": " << r.err;
        }
        std::size_t entries = 0;
        // Exactly six files must remain, all starting with the target name; none of the run's
        // hidden working names may be left.
        for (const auto& e : std::filesystem::directory_iterator(d.out)) {
            ++entries;
            EXPECT_EQ(e.path().filename().string().rfind(name, 0), 0u) << e.path();
        }
        EXPECT_EQ(entries, 6u);  // .shp .shx .dbf .cpg .qml .qmd
    }
}

namespace {

// symlink_status counts a link as present even when its target is missing.
bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Truncates the file, so the new bytes fully replace the old ones.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// Overwriting makes the companions what the run chose: the chosen ".prj" or
// none, our style or none; nothing of an earlier run says something false.
TEST(Zent6Convert, CompanionsFollowTheChoicesOfAnOverwrite)
{
    Db d;
    const std::string base = d.out + "/p";
    // Every run is an overwrite of p.shp, with the extra options given.
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"--db", d.db, "--kvs", "12", "--points", base + ".shp", "--palette", d.palette,
                                      "--mode", "overwrite", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Tool(args);
    };
    // EPSG:3857 gives a .prj that mentions Mercator, together with a style and a metadata file.
    ASSERT_EQ(run({"--srs", "EPSG:3857"}).code, 0);
    EXPECT_NE(ReadFile(base + ".prj").find("Mercator"), std::string::npos);
    EXPECT_TRUE(Exists(base + ".qml"));
    EXPECT_TRUE(Exists(base + ".qmd"));

    // This overwrite chooses no coordinate system and no style, so the earlier .prj and .qml must
    // be removed rather than kept.
    Result r = run({"--no-style"});  // and no coordinate system
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Exists(base + ".prj"));
    EXPECT_FALSE(Exists(base + ".qml"));

    // A table without COLORREF cannot be coloured: our style goes with it.
    ASSERT_EQ(run({}).code, 0);
    ASSERT_TRUE(Exists(base + ".qml"));
    // Without the COLORREF column the style cannot colour the layer, so the overwrite removes the
    // .qml a plain run had just written.
    r = run({"--fields", "Text,Z"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Exists(base + ".qml"));
}

// A style that is not exactly one of ours — QGIS's «Save as Default» writes
// the same name, a person may edit ours — is never overwritten or removed,
// and the run says so once.
TEST(Zent6Convert, AUsersStyleIsNeverTouched)
{
    Db d;
    const std::string base = d.out + "/p";
    const std::vector<std::string> args{"--db", d.db, "--kvs", "12", "--points", base + ".shp", "--palette", d.palette,
                                        "--mode", "overwrite", "--quiet"};
    ASSERT_EQ(Tool(args).code, 0);
    std::string style = ReadFile(base + ".qml");
    // An editor changed one attribute (the marker line stays as it was).
    const size_t at = style.find("labelsEnabled=\"1\"");
    ASSERT_NE(at, std::string::npos);
    style.replace(at, 17, "labelsEnabled=\"0\"");
    WriteFile(base + ".qml", style);
    // Three reruns: plain, --no-style and --yes. In each the edited style must stay byte for byte.
    // The notice appears exactly once, except with --no-style, where no style was wanted and
    // nothing is said.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--no-style"}, std::vector<std::string>{"--yes"}}) {
        std::vector<std::string> again = args;
        again.insert(again.end(), extra.begin(), extra.end());
        Result r = Tool(again);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(ReadFile(base + ".qml"), style);
        const std::string said = "Стиль " + base + ".qml не записан: рядом лежит стиль пользователя.";
        const size_t first = r.err.find(said);
        if (extra.empty() || extra[0] != "--no-style") {
            EXPECT_NE(first, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << "said twice: " << r.err;
        } else {
            EXPECT_EQ(first, std::string::npos) << r.err;
        }
    }
}

// Adding keeps the file's coordinate system: the same system (whatever its
// text) is accepted, another is refused before anything is written.
TEST(Zent6Convert, AddingInAnotherCoordinateSystemIsRefused)
{
    Db d;
    const std::string base = d.out + "/l";
    // Without --mode this is an add that creates the file, recording zone 7 in the .prj.
    ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--sheet", "0", "--lines", base + ".shp", "--palette", d.palette,
                    "--srs", "EPSG:28407", "--quiet"})
                  .code,
              0);
    const std::string prj = ReadFile(base + ".prj");
    const std::string shp = ReadFile(base + ".shp");
    // Adding sheet 2 in WGS 84 is refused. Both systems are named, and the .shp and .prj keep
    // their bytes.
    Result r = Tool({"--db", d.db, "--kvs", "12", "--sheet", "2", "--lines", base + ".shp", "--palette", d.palette,
                     "--srs", "EPSG:4326", "--quiet"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("СК-42 / Гаусс–Крюгер, зона 7 (EPSG:28407)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WGS 84"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(base + ".shp"), shp);
    EXPECT_EQ(ReadFile(base + ".prj"), prj);

    // The same system as a URN and as the .prj itself: accepted, the
    // file's own text kept.
    WriteFile(d.out + "/copy.prj", prj);
    // Zone 7 spelt as a URN and as a copy of the file's own .prj. Both are accepted, and the
    // .prj's text is left as it was. --yes is needed because the second pass adds sheet 2 again.
    for (const std::string& same :
         {std::string("urn:ogc:def:crs:EPSG::28407"), d.out + "/copy.prj"}) {
        SCOPED_TRACE(same);
        r = Tool({"--db", d.db, "--kvs", "12", "--sheet", "2", "--lines", base + ".shp", "--palette", d.palette, "--srs",
                  same, "--yes", "--quiet"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(ReadFile(base + ".prj"), prj);
    }
}

// A refusal that quotes a ".prj" shows what the file holds on one line, with
// its control characters as "?" (nothing reaches the terminal as an escape
// sequence) and a long text (here half a megabyte) cut.
TEST(Zent6Convert, AQuotedPrjIsPrintableAndShort)
{
    Db d;
    const std::string base = d.out + "/l";
    ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--sheet", "0", "--lines", base + ".shp", "--palette", d.palette,
                    "--srs", "EPSG:28407", "--quiet"})
                  .code,
              0);
    // The .prj starts with escape, bell and other non-printable bytes and holds half a megabyte of
    // 'A'.
    WriteFile(base + ".prj", "\x1b]0;owned\x07\x1b[31mPROJCS[\"\x9b" + std::string(500000, 'A') + "\xff\"]");
    Result r = Tool({"--db", d.db, "--kvs", "12", "--sheet", "2", "--lines", base + ".shp", "--palette", d.palette,
                     "--srs", "EPSG:4326", "--quiet"});
    EXPECT_EQ(r.code, 1);
    // The refusal quotes the text with each non-printable byte as "?" and cuts it, ending in "…"
    // and the file's name. Standard error stays under 2000 bytes and has no escape or bell byte.
    EXPECT_NE(r.err.find("его система координат — ?]0;owned??[31mPROJCS[\"?AAAA"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_NE(r.err.find("A… (файл " + base + ".prj)"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
    EXPECT_LT(r.err.size(), 2000u);
}

// An existing ".prj" is a text, never a name: one that holds the path of a
// pipe or an address neither waits for the pipe nor goes to the network. A
// path the user types (--srs) is read only when it is a regular file.
TEST(Zent6Convert, APrjsTextIsNeverOpenedAndSrsReadsOnlyARegularFile)
{
    Db d;
    // A local listener that records whether anything connected to it; no test here may contact it.
    zent_test::Listener server;
    ASSERT_TRUE(server.ok());
    const std::string fifo = d.dir.file("srs.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string base = d.out + "/l";
    const std::vector<std::string> add = {"--db", d.db, "--kvs", "12", "--sheet", "0", "--lines", base + ".shp",
                                          "--palette", d.palette, "--yes", "--quiet"};
    // Creates l.shp with no coordinate system, so each .prj written below is the only one.
    ASSERT_EQ(Tool(add).code, 0);
    const std::string shp = ReadFile(base + ".shp");
    // Each .prj text names a pipe or a network address. With --srs EPSG:28407 the run must refuse,
    // because the text is not that system. It must not block on the pipe, contact the listener, or
    // change either file.
    for (const std::string& text : {fifo, "/vsicurl/" + server.url("/x.prj"), server.url("/x.prj"), fifo + "\n"}) {
        SCOPED_TRACE(text);
        WriteFile(base + ".prj", text);
        std::vector<std::string> args = add;
        args.insert(args.end(), {"--srs", "EPSG:28407"});
        Result r = Tool(args);
        EXPECT_EQ(r.code, 1) << r.err;  // the file's system is not the chosen one
        EXPECT_EQ(ReadFile(base + ".shp"), shp);
        EXPECT_EQ(ReadFile(base + ".prj"), text);
        EXPECT_FALSE(server.contacted());
    }
    // --srs: a regular file is read; a pipe, a device, an address are not.
    std::string wkt, error;
    // A .prj holding real zone 7 WKT is read when --srs names it, and gives back the same text.
    ASSERT_TRUE(zent6::EsriWktFor("EPSG:28407", wkt, error)) << error;
    WriteFile(d.dir.file("zone7.prj"), wkt);
    std::string read;
    EXPECT_TRUE(zent6::EsriWktFor(d.dir.file("zone7.prj"), read, error)) << error;
    EXPECT_EQ(read, wkt);
    // A pipe, a device and network addresses are not regular files. --srs rejects each as an
    // unknown system, and the tool refuses before creating n.shp.
    for (const std::string& named : {fifo, std::string("/dev/zero"), "/vsicurl/" + server.url("/x.prj"),
                                     server.url("/x.prj")}) {
        SCOPED_TRACE(named);
        EXPECT_FALSE(zent6::EsriWktFor(named, read, error));
        EXPECT_NE(error.find("Неизвестная система координат"), std::string::npos) << error;
        Result r = Tool({"--db", d.db, "--kvs", "12", "--lines", d.out + "/n.shp", "--palette", d.palette, "--srs",
                         named, "--quiet"});
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(std::filesystem::exists(d.out + "/n.shp"));
        EXPECT_FALSE(server.contacted());
    }
}

// Adding the same sheets of the same database and КВС entry again would
// repeat every object: refused (the tool says how to go on) unless --yes.
TEST(Zent6Convert, RepeatedAppendsAreCaught)
{
    Db d;
    const std::vector<std::string> add{"--db", d.db, "--kvs", "12", "--points", d.out + "/p.shp", "--palette", d.palette,
                                       "--quiet"};
    // First add: 3 points. The second identical add is refused, naming the sheets already added
    // and suggesting --mode overwrite, and the count stays 3.
    ASSERT_EQ(Tool(add).code, 0);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 3u);
    Result r = Tool(add);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("N-37-1 — добавлен"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("N-37-3 — добавлен"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--mode overwrite"), std::string::npos) << r.err;
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 3u);

    std::vector<std::string> yes = add;
    yes.push_back("--yes");
    // With --yes the repeat goes through and doubles the count to 6.
    ASSERT_EQ(Tool(yes).code, 0);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 6u);

    // --all: the same per target; overwriting starts the record afresh.
    const std::vector<std::string> all{"--db", d.db, "--all", "--out-dir", d.out + "/all", "--palette", d.palette,
                                       "--quiet"};
    // With --all the guard applies to each target: the second plain run is refused and 40000_lines
    // keeps its 50 lines.
    ASSERT_EQ(Tool(all).code, 0);
    r = Tool(all);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/all/40000_lines").size(), 50u);
    std::vector<std::string> over = all;
    over.insert(over.end(), {"--mode", "overwrite"});
    // Two overwrites in a row are both accepted. Each starts the record afresh, so the metadata
    // holds a single history entry and the count stays 50.
    ASSERT_EQ(Tool(over).code, 0);
    ASSERT_EQ(Tool(over).code, 0);
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/all/40000_lines").size(), 50u);
    const std::string qmd = ReadFile(d.out + "/all/40000_lines.qmd");
    size_t entries = 0;
    for (size_t at = qmd.find("<history"); at != std::string::npos; at = qmd.find("<history", at + 1)) ++entries;
    EXPECT_EQ(entries, 1u) << qmd;
}

// The guard holds whatever the names: a database folder named in cp1251
// bytes, a metadata file made read-only, a DOS shapefile named in another
// case; and sheet names with brackets neither hide a sheet nor block another.
TEST(Zent6Convert, RepeatedAppendsAreCaughtWhateverTheNames)
{
    struct Case {
        const char* what;
        std::string dbName;                   // the database folder's name
        std::vector<std::string> sheetNames;  // the database's sheets
        std::function<void(const std::string& out)> between;  // after the first run
        std::string target;                   // of the second run
        std::string secondSheet;              // the sheet the second run adds
        bool refused;
    };
    // none changes nothing between the runs; dosNames renames every output to upper case,
    // extension included.
    const auto none = [](const std::string&) {};
    // The files as a FAT disk keeps them: "P.SHP", "P.SHX", ...
    const auto dosNames = [](const std::string& out) {
        for (const char* ext : {"shp", "shx", "dbf", "cpg", "qml", "qmd"}) {
            std::string upper = ext;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::filesystem::rename(out + "/p." + ext, out + "/P." + upper);
        }
    };
    // Each case gives the database folder's name, its sheets, a change made after the first run,
    // the second run's target and sheet, and whether that run must be refused. The folder name is
    // raw bytes, not UTF-8.
    const std::vector<Case> cases{
        {"a database folder named in cp1251", "\xC1\xC4", {"N-37-1"}, none, "p.shp", "0", true},
        {"a read-only metadata file", "db", {"N-37-1"},
         [](const std::string& out) { ::chmod((out + "/p.qmd").c_str(), 0444); }, "p.shp", "0", true},
        {"a DOS shapefile named in lower case", "db", {"N-37-1"},
         dosNames,
         "p.shp", "0", true},
        {"the same, named in upper case", "db", {"N-37-1"},
         dosNames,
         "P.SHP", "0", true},
        {"a sheet name ending in a bracket", "db", {"N-37-1]"}, none, "p.shp", "0", true},
        {"a sheet name that looks like another sheet's index", "db", {"N [1]", "N-37-2"}, none, "p.shp", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir dir;
        const std::string db = dir.folder() + c.dbName, out = dir.folder() + "out";
        std::filesystem::create_directories(db);
        std::filesystem::create_directories(out);
        std::map<int, std::vector<run_fixture::Object>> objects;
        for (int sheet = 0; sheet < static_cast<int>(c.sheetNames.size()); ++sheet)
            objects[sheet] = {MakePoint(sheet, sheet)};
        // Each sheet gets one point at (sheet, sheet), so an accepted second run adds exactly one
        // shape.
        run_fixture::WriteDatabase(db + "/", 12, c.sheetNames, objects, "Дороги");
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
        auto add = [&](const std::string& target, const std::string& sheet) {
            return Tool({"--db", db, "--kvs", "12", "--sheet", sheet, "--points", out + "/" + target, "--palette",
                         dir.folder() + "Zent6.pal", "--quiet"});
        };
        Result r = add("p.shp", "0");
        ASSERT_EQ(r.code, 0) << r.err;
        c.between(out);
        // After dosNames only P.SHP exists, so the shapes are counted through that name.
        const std::string stem = out + (std::filesystem::exists(out + "/P.SHP") ? "/P" : "/p");
        const size_t before = run_fixture::ReadShapes(stem).size();
        // In the last case the second run adds sheet 1. The first sheet's name, "N [1]", recorded
        // with its index as "N [1] [0]", contains "[1]", yet sheet 1 is a new sheet and must not
        // be refused.
        r = add(c.target, c.secondSheet);
        if (c.refused) {
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_NE(r.err.find(" — добавлен "), std::string::npos) << r.err;
            EXPECT_EQ(run_fixture::ReadShapes(stem).size(), before);
        } else {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(run_fixture::ReadShapes(stem).size(), before + 1);
        }
    }
}

// A metadata file is extended as XML whatever its spelling; one that is not
// QGIS metadata in UTF-8 is left as it is with a warning given before any
// file is written, and the shapes are added all the same.
TEST(Zent6Convert, AMetadataFileIsExtendedOrLeftAloneBeforeAnythingIsWritten)
{
    // UTF-16LE with its byte order mark: each ASCII byte is followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<qgis/>\n")) utf16 += std::string(1, c) + '\0';
    // A document is extended only when it is QGIS metadata in UTF-8 without a namespace prefix. A
    // space before '>' still counts, while a prefixed root or UTF-16 does not.
    const std::vector<std::pair<std::string, bool>> documents{
        {"<qgis/>", true},
        {"<qgis><title>Дороги</title></qgis >\n", true},
        {"<m:qgis xmlns:m=\"urn:x\"/>\n", false},
        {utf16, false},
    };
    for (const auto& [document, extended] : documents) {
        SCOPED_TRACE(document);
        Db d;
        const std::vector<std::string> add{"--db", d.db, "--kvs", "12", "--sheet", "0", "--points", d.out + "/p.shp",
                                           "--palette", d.palette, "--quiet"};
        ASSERT_EQ(Tool(add).code, 0);
        WriteFile(d.out + "/p.qmd", document);
        std::vector<std::string> next = add;
        // Index 5 of the arguments is the value after --sheet, so the second run adds sheet 2: 1 +
        // 2 = 3 points, whether or not the metadata was extended.
        next[5] = "2";
        const Result r = Tool(next);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 3u);
        EXPECT_EQ(r.err.find("внутренняя ошибка"), std::string::npos) << r.err;
        const std::string after = ReadFile(d.out + "/p.qmd");
        if (extended) {
            EXPECT_NE(after.find("листы: N-37-3 [2]"), std::string::npos) << after;
            EXPECT_EQ(r.err.find("оставлен как есть"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(after, document);
            // A document that was left alone must keep its bytes, and the warning names the file.
            EXPECT_NE(r.err.find("warning: Файл метаданных " + d.out + "/p.qmd оставлен как есть"), std::string::npos)
                << r.err;
        }
    }
}

// Each run adds its entry to the layer's metadata; what a person wrote in
// the file stays.
TEST(Zent6Convert, TheMetadataRecordsEachRunAndKeepsWhatAPersonWrote)
{
    Db d;
    const std::string base = d.out + "/l";
    // The first run is an add that creates the file. Its metadata records the entry, the sheets,
    // the encoding, the mode, the axis order, the system and the count written.
    ASSERT_EQ(Tool({"--db", d.db, "--kvs", "12", "--sheet", "0", "--lines", base + ".shp", "--palette", d.palette,
                    "--srs", "EPSG:28407", "--encoding", "windows", "--quiet"})
                  .code,
              0);
    std::string qmd = ReadFile(base + ".qmd");
    EXPECT_NE(qmd.find("КВС 12 «Дороги»; листы: N-37-1 [0]; кодировка Windows (cp1251); режим: добавление; "
                       "порядок осей: как в БД; система координат: СК-42 / Гаусс–Крюгер, зона 7 (EPSG:28407); "
                       "записано 1 линия."),
              std::string::npos)
        << qmd;
    // A person's abstract, as QGIS writes it.
    const size_t abstract = qmd.find("<abstract>");
    ASSERT_NE(abstract, std::string::npos);
    // 10 is the length of "<abstract>", so the text goes right after the opening tag, with an
    // escaped ampersand as QGIS writes one.
    qmd.insert(abstract + 10, "Дороги района, проверено 2026 &amp; ");
    WriteFile(base + ".qmd", qmd);
    for (const char* sheet : {"2", "1"}) {
        // Sheet 2 is added from entry 12 and sheet 1 from entry 40000, the only entry with objects
        // there.
        Result r = Tool({"--db", d.db, "--kvs", sheet == std::string("1") ? "40000" : "12", "--sheet", sheet, "--lines",
                         base + ".shp", "--palette", d.palette, "--srs", "EPSG:28407", "--quiet"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string after = ReadFile(base + ".qmd");
    // The person's text survives both rewrites, and each of the three runs leaves one history
    // entry.
    EXPECT_NE(after.find("<abstract>Дороги района, проверено 2026 &amp; "), std::string::npos) << after;
    size_t entries = 0;
    for (size_t at = after.find("<history"); at != std::string::npos; at = after.find("<history", at + 1)) ++entries;
    EXPECT_EQ(entries, 3u) << after;
    EXPECT_NE(after.find("КВС 40000 «Высоты»; листы: N-37-2 [1]"), std::string::npos) << after;
}

// The axis order is a choice: swapped, the second stored coordinate is X.
TEST(Zent6Convert, SwapXYTakesTheSecondCoordinateAsX)
{
    zent_test::TempDir dir;
    std::string error;
    // The sample database with default options, read with its default palette. Entry 1, sheet 0,
    // is converted twice: once as stored and once with --swap-xy.
    ASSERT_TRUE(zent6::WriteSampleDatabase(dir.folder() + "db", zent6::SampleOptions{}, nullptr, &error)) << error;
    dir.write("Zent6.pal", zent6::DefaultPaletteBytes());
    for (const char* name : {"a", "b"}) {
        std::vector<std::string> args{"--db", dir.folder() + "db", "--kvs", "1", "--sheet", "0", "--points",
                                      dir.folder() + name + ".shp", "--palette", dir.folder() + "Zent6.pal", "--quiet"};
        if (name == std::string("b")) args.push_back("--swap-xy");
        ASSERT_EQ(Tool(args).code, 0);
    }
    const auto a = run_fixture::ReadShapes(dir.folder() + "a");
    const auto b = run_fixture::ReadShapes(dir.folder() + "b");
    ASSERT_GT(a.size(), 10u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].vertices.size(), 1u);
        // As stored, X is the easting with its zone number (7 400 000 and up).
        EXPECT_GT(a[i].vertices[0].first, 7000000.0);
        // Each swapped point is the stored point with its two coordinates exchanged, and the
        // metadata records the swapped order.
        EXPECT_EQ(b[i].vertices[0], std::make_pair(a[i].vertices[0].second, a[i].vertices[0].first));
    }
    EXPECT_NE(dir.read("b.qmd").find("порядок осей: X↔Y"), std::string::npos);
}

// Coordinate systems as GIS users type them: what GDAL's tools accept.
TEST(Zent6Convert, AnyDefinitionGdalAcceptsIsACoordinateSystem)
{
    Db d;
    // An EPSG code, PROJ strings with and without +type=crs, an OGC URN, ESRI-style WKT and
    // PROJJSON. Each overwrite must write a .prj that starts as ESRI WKT does.
    for (const std::string& definition :
         {std::string("EPSG:28407"), std::string("+proj=longlat +datum=WGS84 +no_defs"),
          std::string("+proj=longlat +datum=WGS84 +no_defs +type=crs"), std::string("urn:ogc:def:crs:EPSG::4326"),
          std::string("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]"),
          std::string(R"({"type": "GeographicCRS", "name": "WGS 84", "datum": {"type": "GeodeticReferenceFrame",)"
                      R"( "name": "World Geodetic System 1984", "ellipsoid": {"name": "WGS 84",)"
                      R"( "semi_major_axis": 6378137, "inverse_flattening": 298.257223563}},)"
                      R"( "coordinate_system": {"subtype": "ellipsoidal", "axis": [)"
                      R"({"name": "Latitude", "abbreviation": "lat", "direction": "north", "unit": "degree"},)"
                      R"( {"name": "Longitude", "abbreviation": "lon", "direction": "east", "unit": "degree"}]}})")}) {
        SCOPED_TRACE(definition);
        Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/s.shp", "--palette", d.palette, "--srs",
                         definition, "--mode", "overwrite", "--quiet"});
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string prj = ReadFile(d.out + "/s.prj");
        EXPECT_TRUE(prj.rfind("PROJCS[", 0) == 0 || prj.rfind("GEOGCS[", 0) == 0) << prj;  // ESRI WKT
    }
    // A PROJ string that no tool accepts is refused with code 1.
    Result r = Tool({"--db", d.db, "--kvs", "12", "--points", d.out + "/s.shp", "--palette", d.palette, "--srs",
                     "+proj=nonsense", "--quiet"});
    EXPECT_EQ(r.code, 1);
}
