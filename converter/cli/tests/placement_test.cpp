// Where the data lie: the coordinate system and axis order the sheet names
// and coordinates suggest (--srs auto, --swap-xy auto, --list), the sheet
// index grid (--frames) and the objects outside their own sheet.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "converter/cli/options.h"
#include "converter/cli/tool.h"
#include "converter/core/dbwriter.h"
#include "converter/core/nomenclature.h"
#include "converter/core/objectfile.h"
#include "converter/core/sampledb.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "run_fixture.h"
#include "tool_fixture.h"
#include "temp_dir.h"

namespace {

using tool_fixture::Result;
using tool_fixture::Tool;

// The generated sample database (the one `make demo` converts) and a
// palette, in a folder of their own.
struct Sample {
    zent_test::TempDir dir;
    std::string db, out, palette;
    Sample()
    {
        db = dir.folder() + "db";
        out = dir.folder() + "out";
        std::filesystem::create_directories(out);
        zent6::SampleOptions options;
        options.objectsPerFile = 30;
        zent6::WriteSampleDatabase(db, options, nullptr, nullptr);
        palette = dir.folder() + "Zent6.pal";
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
    }
};

// A database of points placed in the middle of the named sheets' frames
// (zone 7, with the zone number), stored in the surveyors' order when
// `northFirst`; `storedOn` names the sheet each lies in, one per sheet.
struct PlacedDb {
    zent_test::TempDir dir;
    std::string db, out, palette;
    PlacedDb(const std::vector<std::string>& sheets, bool northFirst, const std::vector<std::string>& lieIn = {})
    {
        db = dir.folder() + "db";
        out = dir.folder() + "out";
        std::filesystem::create_directories(db);
        std::filesystem::create_directories(out);
        const std::string f = db + "/";
        zent6::WriteMarker(f);
        zent6::WriteKvsCatalogue(f, {{5, platform::Utf8ToOem("Пункты"), true, 0}});
        std::vector<zent6::SheetData> list;
        for (const auto& s : sheets) list.push_back({s, {}});
        zent6::WriteSheetList(f, list);
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            zent6::SheetFrame frame;
            zent6::ParseSheetName(lieIn.empty() ? sheets[i] : lieIn[i], frame);
            zent6::ObjectFileWriter w;
            w.open(zent6::ObjectFilePath(f, 5, static_cast<int>(i)));
            for (int k = 1; k <= 5; ++k) {
                const auto p = zent6::GaussKrugerForward(frame.south + (frame.north - frame.south) * k / 6,
                                                         frame.west + (frame.east - frame.west) * k / 6, 7);
                const auto o = northFirst ? run_fixture::MakePoint(p.northing, p.easting)
                                          : run_fixture::MakePoint(p.easting, p.northing);
                w.add(o.record, o.xs, o.ys);
            }
            w.close();
        }
        palette = dir.folder() + "Zent6.pal";
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
    }
};

}  // namespace

TEST(Placement, OptionsTakeAutoAndTheFramesNeedASystem)
{
    using zent6cli::ParseArguments;
    auto r = ParseArguments({"--db", "d", "--kvs", "1", "--points", "p.shp", "--srs", "auto", "--swap-xy", "auto"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.srsAuto);
    EXPECT_TRUE(r.options.srs.empty());
    EXPECT_TRUE(r.options.swapAuto);
    EXPECT_FALSE(r.options.swapXY);
    r = ParseArguments({"--db", "d", "--kvs", "1", "--points", "p.shp", "--swap-xy=auto"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.swapAuto);
    r = ParseArguments({"--db", "d", "--kvs", "1", "--points", "p.shp", "--swap-xy"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.swapXY);
    EXPECT_FALSE(r.options.swapAuto);
    r = ParseArguments({"--db", "d", "--frames", "f.shp", "--srs", "EPSG:28407"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.action, zent6cli::Action::Frames);

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--db", "d", "--kvs", "1", "--points", "p.shp", "--swap-xy=yes"},
             {"--db", "d", "--frames", "f.shp"},
             {"--db", "d", "--frames", "f.txt", "--srs", "auto"},
             {"--db", "d", "--list", "--frames", "f.shp", "--srs", "auto"}}) {
        EXPECT_FALSE(ParseArguments(bad).ok) << bad[2] << " " << bad.back();
    }
}

TEST(Placement, SrsAutoUsesWhatTheSampleSaysAndPrintsTheEvidence)
{
    Sample s;
    Result r = Tool({"--db", s.db, "--kvs", "1", "--points", s.out + "/p.shp", "--palette", s.palette, "--srs", "auto",
                     "--swap-xy", "auto", "--mode", "overwrite"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("по данным: СК-42, зона 7 (EPSG:28407), оси как в БД"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("по номенклатуре листов N-37-1 … N-37-6"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("СК-95"), std::string::npos) << r.err;
    EXPECT_EQ(s.dir.read("out/p.prj").rfind("PROJCS[\"Pulkovo_1942_GK_Zone_7\"", 0), 0u) << s.dir.read("out/p.prj");
    // Inside their own sheets: no warning about objects outside them.
    EXPECT_EQ(r.err.find("вне рамки"), std::string::npos) << r.err;
    const auto shapes = run_fixture::ReadShapes(s.out + "/p");
    ASSERT_FALSE(shapes.empty());
    EXPECT_GT(shapes[0].vertices[0].first, 7000000.0);  // the easting, as stored
}

TEST(Placement, SwapXYAutoFindsTheSurveyorsOrder)
{
    PlacedDb d({"N-37-1", "N-37-2"}, true);
    Result r = Tool({"--db", d.db, "--kvs", "5", "--points", d.out + "/p.shp", "--palette", d.palette, "--srs", "auto",
                     "--swap-xy=auto"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("оси X↔Y"), std::string::npos) << r.err;
    const auto shapes = run_fixture::ReadShapes(d.out + "/p");
    ASSERT_EQ(shapes.size(), 10u);
    for (const auto& shape : shapes) EXPECT_GT(shape.vertices[0].first, 7000000.0);  // now the easting
}

TEST(Placement, AutoIsRefusedWhenTheDataSupportNothing)
{
    // Sheet names of the nomenclature, but coordinates of no Gauss–Krüger zone.
    PlacedDb d({"N-37-1"}, false);
    {
        zent6::ObjectFileWriter w;
        w.open(zent6::ObjectFilePath(d.db + "/", 5, 0));
        const auto o = run_fixture::MakePoint(12.5, 40.0);
        w.add(o.record, o.xs, o.ys);
        w.close();
    }
    for (const char* option : {"--srs", "--swap-xy"}) {
        Result r = Tool({"--db", d.db, "--kvs", "5", "--points", d.out + "/p.shp", "--palette", d.palette, option,
                         "auto"});
        EXPECT_EQ(r.code, 1) << option;
        EXPECT_NE(r.err.find("не определ"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("не похожи на координаты Гаусса–Крюгера"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.out + "/p.shp"));
    }
}

TEST(Placement, ListEndsWithTheSuggestion)
{
    Sample s;
    Result r = Tool({"--db", s.db, "--list"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string last = "# система координат по данным: СК-42, зона 7 (EPSG:28407)";
    const std::size_t at = r.out.rfind('#');
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.compare(at, last.size(), last), 0) << r.out;
}

// The frames, read back with shapelib: one polygon per sheet, each holding
// the objects of its sheet, with the names and the scale; replaced only
// when the user says so.
TEST(Placement, FramesAreTheSheetGridInTheChosenSystem)
{
    Sample s;
    const std::string frames = s.out + "/frames.shp";
    Result r = Tool({"--db", s.db, "--frames", frames, "--srs", "auto", "--encoding", "windows"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames " + frames + ": 6 sheets"), std::string::npos) << r.out;
    int type = 0;
    const auto polygons = run_fixture::ReadShapes(s.out + "/frames", &type);
    EXPECT_EQ(type, 5);
    ASSERT_EQ(polygons.size(), 6u);
    const auto rows = run_fixture::ReadTable(s.out + "/frames", 1251);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].at("SHEET"), "N-37-1");
    EXPECT_EQ(rows[0].at("NOMEN"), "N-37-1");
    EXPECT_EQ(rows[0].at("SCALE"), "100000");
    EXPECT_EQ(s.dir.read("out/frames.prj").rfind("PROJCS[\"Pulkovo_1942_GK_Zone_7\"", 0), 0u);
    EXPECT_EQ(s.dir.read("out/frames.cpg"), "1251");
    for (int i = 0; i < 6; ++i) {
        const auto& ring = polygons[i].vertices;
        ASSERT_GT(ring.size(), 4u);
        EXPECT_EQ(ring.front(), ring.back());
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const auto& [x, y] : ring) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        // A 1:100 000 sheet at 56° N: 31 km by 37 km, a little more around
        // (its meridians converge, its parallels bow), about the objects of
        // its sheet.
        EXPECT_NEAR(x1 - x0, 32500, 1500) << i;
        EXPECT_NEAR(y1 - y0, 38000, 1000) << i;
        const double ox = zent6::SampleSheetX(i) + 2000, oy = zent6::SampleSheetY(i) + 2500;
        EXPECT_TRUE(ox > x0 && ox < x1 && oy > y0 && oy < y1) << i;
    }

    r = Tool({"--db", s.db, "--frames", frames, "--srs", "EPSG:28407"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("уже существует"), std::string::npos) << r.err;
    r = Tool({"--db", s.db, "--frames", frames, "--srs", "EPSG:28407", "--yes"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run_fixture::ReadShapes(s.out + "/frames").size(), 6u);
}

// With --all the frames may go into the output folder the run makes.
TEST(Placement, FramesGoIntoTheFolderOfAllTheShapefiles)
{
    Sample s;
    const std::string dir = s.dir.folder() + "all";
    Result r = Tool({"--db", s.db, "--all", "--out-dir", dir, "--palette", s.palette, "--srs", "auto", "--frames",
                     dir + "/sheets.shp", "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run_fixture::ReadShapes(dir + "/sheets").size(), 6u);
    EXPECT_TRUE(std::filesystem::exists(dir + "/1_lines.prj"));
}

// Objects stored on one sheet but lying in another: counted after the run
// as a warning that names the sheet; the conversion itself goes on.
TEST(Placement, ObjectsOutsideTheirSheetAreCountedNotRefused)
{
    PlacedDb d({"N-37-1", "N-37-2"}, false, {"N-37-1", "N-37-14"});
    Result r = Tool({"--db", d.db, "--kvs", "5", "--points", d.out + "/p.shp", "--palette", d.palette, "--srs",
                     "EPSG:28407"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run_fixture::ReadShapes(d.out + "/p").size(), 10u);
    EXPECT_EQ(r.err.find("Лист N-37-1:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warning: Лист N-37-2: 5 объектов из 5 вне рамки листа (дальше 1"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("проверьте систему координат и порядок осей"), std::string::npos) << r.err;
}
