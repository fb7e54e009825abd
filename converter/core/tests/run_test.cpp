/*
 * Runs ConversionRun::Execute end to end. Each test builds a small КВС database and palette in a
 * temporary folder through Fixture, chooses the point and line field sets as the window would,
 * runs with a scripted TestUi, and reads the written shapefiles and tables back with shapelib.
 * WatchedRun subclasses the run to record every vertex list handed to the shape component, the ids
 * of the written objects and the shape count on disk after each write, and it can hook each write
 * to change the output folder. The line pass runs before the point pass. The tests cover overwrite
 * (mode 1) and add (mode 0), progress, stops, warnings, and failures that must leave the user's
 * files byte for byte as they were.
 */
#include "converter/core/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <limits>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/event.h"
#include "platform/writefault.h"
#include "run_fixture.h"
#include "temp_dir.h"

using namespace zent6;
using run_fixture::MakeObject;
using run_fixture::MakePoint;

namespace {

// The КВС number used for every database the fixture writes and for every object file path the
// tests look up.
constexpr std::uint16_t kKvs = 12;

// Records everything the run asks or tells; answers questions from a script.
class TestUi : public RunUi {
public:
    // One box as the run asked for it; question marks the AskYesNo boxes, so both kinds can be
    // counted in one list.
    struct Box {
        std::string text, caption;  // UTF-8
        bool stopIcon = false;
        bool question = false;
    };
    std::vector<Box> boxes;
    // Scripted replies for AskYesNo, taken from the front; once they run out, every further
    // question gets No.
    std::deque<bool> answers;
    std::vector<bool> enables;
    std::vector<std::string> warnings;
    // shows and hides count ProgressShow calls; maxPos keeps only the highest position, so a test
    // can check that the bar reached 1000 without storing every step.
    int shows = 0, hides = 0, maxPos = 0;
    bool visible = false;
    std::function<bool()> stopWhen;  // sets the cancel event when it returns true
    // The run polls this event through CanContinue and gets it from CancelEvent; once set it stays
    // set, so the rest of the run sees the stop.
    platform::ManualResetEvent cancel;

    void Message(const std::string& text, const std::string& caption, bool stopIcon) override
    {
        boxes.push_back({text, caption, stopIcon, false});
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        boxes.push_back({text, caption, false, true});
        // Reads the front answer before popping it; with nothing scripted the answer is No rather
        // than an error.
        bool a = !answers.empty() && answers.front();
        if (!answers.empty()) answers.pop_front();
        return a;
    }
    // The question before sheets are added again that the target's metadata
    // says were added before: most tests here add the same objects twice on
    // purpose, so Yes unless a test says otherwise; counted, not a box.
    bool addAgain = true;
    // The texts of the repeat questions, in order, so a test can see how often the run asked.
    std::vector<std::string> repeatQuestions;
    bool AskYesNoDefaultNo(const std::string& text, const std::string&) override
    {
        repeatQuestions.push_back(text);
        return addAgain;
    }
    // The range is ignored here; the progress test overrides this to record it.
    void ProgressRange(int, int) override {}
    void ProgressPos(int pos) override { maxPos = std::max(maxPos, pos); }
    void ProgressShow(bool v) override
    {
        (v ? shows : hides)++;
        visible = v;
    }
    // The test's stop condition is checked at every poll, so a stop can be set off at an exact
    // point of the run, such as after the third line, rather than by timing.
    bool CanContinue() override
    {
        if (stopWhen && stopWhen()) cancel.Set();
        return !cancel.IsSet();
    }
    platform::ManualResetEvent& CancelEvent() override { return cancel; }
    // Each call is recorded; the tests expect exactly {false, true}: the controls are disabled
    // once at the start and enabled once at the end, whatever the outcome.
    void EnableControls(bool enable) override { enables.push_back(enable); }
    void Warning(const std::string& text) override { warnings.push_back(text); }
};

// Watches the calls to the shape component.
class WatchedRun : public ConversionRun {
public:
    // A copy is needed because the tests expect lineRecord.points to be empty after the run.
    std::vector<std::vector<XY>> linesAdded;  // vertex lists as AddLine received them
    // The id of each written object in write order, read from the line or point record after the
    // base call.
    std::vector<int> ids;
    // The shape count read from the hidden files right after each write, so it grows by each
    // sheet's shapes.
    std::vector<int> shapesOnDiskAfterWrite;
    std::string watchTarget;               // a file whose presence is noted at every write
    std::vector<bool> targetOnDiskAtWrite;
    // Called at every write with the folder and the hidden name the pass
    // writes under.
    std::function<void(const std::string& folder, const std::string& name)> onWrite;

protected:
    // Any object whose vertex count is not one is treated as a line here, including one with no
    // vertices; a count of one is a point.
    void OnWriteShape(KVStoSHP& shapes) override
    {
        if (currentObject().pointCount != 1) {
            // The line record must hold exactly pointCount vertices before the shape is added; an
            // object of three vertices arrives with three.
            EXPECT_EQ(lineRecord.points.size(), static_cast<std::size_t>(currentObject().pointCount));
            linesAdded.push_back(lineRecord.points);
        }
        ConversionRun::OnWriteShape(shapes);
        // Read after the base call; in overwrite mode each pass numbers from 0, and in add mode
        // the numbers continue after the existing shapes.
        ids.push_back(currentObject().pointCount != 1 ? lineRecord.id : pointRecord.id);
    }
    bool WriteShapes(KVStoSHP& shapes, const std::string& folder, const std::string& name, kvsObjType type,
                     std::string& error) override
    {
        // The base call comes first, so the count and the existence check below see what this
        // write left on disk.
        const bool ok = ConversionRun::WriteShapes(shapes, folder, name, type, error);
        // The pass writes under a hidden name until its end ("name" has dots
        // of its own, so the extension is given).
        shapesOnDiskAfterWrite.push_back(static_cast<int>(run_fixture::ReadShapes(folder + name + ".shp").size()));
        // Notes whether the final target exists at this moment; the tests expect it never does
        // while a pass is running.
        if (!watchTarget.empty()) targetOnDiskAtWrite.push_back(std::filesystem::exists(watchTarget));
        // The hook runs after the write, so anything it puts beside the hidden files is met by the
        // run's next step.
        if (onWrite) onWrite(folder, name);
        return ok;
    }
};

// Lays out db/ for the database, out/ for the targets and Zent6.pal beside them. in points at all
// three in overwrite mode, and the field sets stay unchosen until ChooseFields.
struct Fixture {
    zent_test::TempDir dir;
    std::string db, out;
    FieldSet points{ShapeKind::Points}, lines{ShapeKind::Lines};
    RunInputs in;

    Fixture()
    {
        db = dir.folder() + "db/";
        out = dir.folder() + "out/";
        std::filesystem::create_directories(db);
        std::filesystem::create_directories(out);
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
        in.palettePath = dir.file("Zent6.pal");
        in.dbFolder = db;
        in.kvsNumber = kKvs;
        // Mode 1 overwrites the targets; the tests that append set 0 after a first run.
        in.mode = 1;
    }

    // Objects per sheet; all sheets listed are converted.
    void Database(const std::map<int, std::vector<run_fixture::Object>>& objects, int sheetCount = 1)
    {
        // Rewrites the whole database, so a second call replaces the objects of the first; the
        // field sets are left alone.
        run_fixture::WriteDatabase(db, kKvs, sheetCount, objects);
        in.sheets.clear();
        // The names follow WriteDatabase's N-37-<s+1> pattern, so sheet index 0 is N-37-1.
        for (const auto& [s, list] : objects) in.sheets.push_back({s, "N-37-" + std::to_string(s + 1)});
        // More than one listed sheet makes an all-sheets run, which writes the shapefile after
        // every sheet.
        in.allSheets = in.sheets.size() != 1;
    }

    // Chooses both field sets as the window would: the defaults (overwrite)
    // or the existing table's fields (add), plus an "ID" field, confirmed.
    void ChooseFields(bool withId = true)
    {
        CODBCTable t;
        // Pairs each field set with its target path; a set with no target is skipped, so its
        // chosen list stays as it was.
        for (auto [set, path] : {std::pair{&points, in.pointPath}, std::pair{&lines, in.linePath}}) {
            if (path.empty()) continue;
            // In add mode Prepare reads the existing table, which is how an add run takes over the
            // table's columns, ID included.
            set->Prepare(ShapeFolder(path), ShapeName(path), in.mode, t);
            // When nothing is chosen yet, the defaults are copied in.
            if (set->chosen().IsEmpty()) set->chosen().Copy(set->defaults());
            // ID is inserted first only when absent, so add mode keeps the table's own ID at its
            // place; the add-mode test expects it at index 0.
            if (withId && set->chosen().Find("ID") < 0) {
                COutField id;
                id.name = "ID";
                id.type = kFieldInteger;
                set->chosen().InsertAt(0, id);
            }
            // Confirms the edit as the window would; a finished run marks both sets stale, so
            // every later run chooses again.
            set->EndEdit(1);
        }
    }

    RunSummary Run(ConversionRun& run, TestUi& ui) { return run.Execute(in, points, lines, ui); }
};

// One sheet's objects in file order: two lines (one of three vertices, one of none) among three
// points. The codes and texts exercise the table columns.
std::vector<run_fixture::Object> ThreePointsTwoLines()
{
    return {
        MakePoint(10, 20, "A:1;B:2", "Москва"),
        MakeObject({{0, 0}, {1, 1}, {2, 0}}, "K:5;;M:7", "Река", 0x47, 12, 0x0107, 3.5),
        MakePoint(11, 21, "", "Тверь"),
        MakeObject({}, "", "пусто"),
        MakePoint(12, 22),
    };
}

// An absent file reads as an empty string, because the failed stream yields no characters.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ConversionRun, OnlyPointsChosen)
{
    Fixture f;
    f.Database({{0, ThreePointsTwoLines()}});
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);

    EXPECT_EQ(s.end, RunSummary::End::Done);
    // No box at all on a run without errors.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(s.lines.ran);
    EXPECT_TRUE(run.linesAdded.empty());
    int type = 0;
    auto shapes = run_fixture::ReadShapes(f.out + "p", &type);
    // Type 1 is the shapefile point type; the line target reads as 3, arc.
    EXPECT_EQ(type, 1);
    ASSERT_EQ(shapes.size(), 3u);
    // Points keep their file order: the second point of the sheet is (11, 21).
    EXPECT_EQ(shapes[1].vertices, (std::vector<std::pair<double, double>>{{11, 21}}));
    EXPECT_EQ(run_fixture::ReadTable(f.out + "p", 866).size(), 3u);
    // Nothing but the target's own files is left in the folder after the run.
    for (const auto& e : std::filesystem::directory_iterator(f.out))
        EXPECT_EQ(e.path().stem(), "p") << e.path();
    EXPECT_EQ(ui.enables, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ui.visible);
    EXPECT_EQ(ui.maxPos, 1000);
    // A finished run marks both field sets stale, even the one that had no target.
    EXPECT_TRUE(f.points.stale);
    EXPECT_TRUE(f.lines.stale);
}

TEST(ConversionRun, ThreePointsAndTwoLinesGoToBothShapefilesWithTheirRows)
{
    // Runs once per table code page: encoding 0 writes cp866 and 1 writes 1251, as the .cpg file
    // then says.
    for (int encoding : {0, 1}) {
        SCOPED_TRACE(encoding);
        Fixture f;
        f.Database({{0, ThreePointsTwoLines()}});
        f.in.encoding = encoding;
        f.in.pointPath = f.out + "p.shp";
        f.in.linePath = f.out + "l.shp";
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        ASSERT_EQ(s.end, RunSummary::End::Done);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(s.filesRead, run_fixture::ReadsPerObjectFile(f.out));  // one file: the line pass keeps its points
        EXPECT_EQ(s.lines.shapesAdded, 2);
        EXPECT_EQ(s.points.rowsAdded, 3);

        int type = 0;
        auto lines = run_fixture::ReadShapes(f.out + "l", &type);
        EXPECT_EQ(type, 3);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].vertices, (std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {2, 0}}));
        // An object with no vertices still becomes a line shape, with no vertices, and keeps its
        // row.
        EXPECT_TRUE(lines[1].vertices.empty());
        auto points = run_fixture::ReadShapes(f.out + "p", &type);
        EXPECT_EQ(type, 1);
        ASSERT_EQ(points.size(), 3u);

        const int cp = encoding == 0 ? 866 : 1251;
        EXPECT_EQ(Bytes(f.out + "p.cpg").substr(0, encoding == 0 ? 3 : 4), encoding == 0 ? "866" : "1251");
        auto lineRows = run_fixture::ReadTable(f.out + "l", cp);
        ASSERT_EQ(lineRows.size(), 2u);
        EXPECT_EQ(lineRows[0].at("ID"), "0");
        EXPECT_EQ(lineRows[1].at("ID"), "1");
        // N is the object's vertex count.
        EXPECT_EQ(lineRows[0].at("N"), "3");
        // The code "K:5;;M:7" becomes "5  7": each item's value is kept, and the empty item
        // between the semicolons adds a blank of its own, as "A:1;B:2" gives "1 2".
        EXPECT_EQ(lineRows[0].at("Code"), "5  7");
        EXPECT_EQ(lineRows[0].at("Text"), "Река");
        // ScaleT and SemanticT are the values expected for typeBits 0x47; GraphicT is graphicType
        // 12.
        EXPECT_EQ(lineRows[0].at("ScaleT"), "1");
        EXPECT_EQ(lineRows[0].at("SemanticT"), "7");
        EXPECT_EQ(lineRows[0].at("GraphicT"), "12");
        // Color is the raw colour 0x0107 = 263, while COLORREF uses only its low byte, entry 7.
        EXPECT_EQ(lineRows[0].at("Color"), "263");
        // Palette entry 7 of the fixture is (7, 3, 56).
        EXPECT_EQ(lineRows[0].at("COLORREF"), std::to_string(28 + 256 * 12 + 65536 * 226));
        EXPECT_EQ(lineRows[1].at("N"), "0");
        auto pointRows = run_fixture::ReadTable(f.out + "p", cp);
        ASSERT_EQ(pointRows.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pointRows[i].at("ID"), std::to_string(i));
        EXPECT_EQ(pointRows[0].at("Text"), "Москва");
        EXPECT_EQ(pointRows[0].at("Code"), "1 2");
        EXPECT_EQ(pointRows[1].at("Text"), "Тверь");
        // Each pass numbers from 0: the two lines get 0 and 1, then the three points 0, 1 and 2.
        EXPECT_EQ(run.ids, (std::vector<int>{0, 1, 0, 1, 2}));
    }
}

// Every line vertex, repeats included, reaches AddLine in file order, and the line pass leaves the
// point out.
TEST(ConversionRun, EveryVertexReachesAddLineInItsOrder)
{
    Fixture f;
    f.Database({{0, {MakeObject({{1, 2}, {3, 4}, {5, 6}}), MakePoint(9, 9), MakeObject({}),
                     MakeObject({{7, 8}, {7, 8}})}}});
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    f.Run(run, ui);
    ASSERT_EQ(run.linesAdded.size(), 3u);
    const std::vector<XY> first = {XY(1, 2), XY(3, 4), XY(5, 6)};
    ASSERT_EQ(run.linesAdded[0].size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(run.linesAdded[0][i].x, first[i].x);
        EXPECT_EQ(run.linesAdded[0][i].y, first[i].y);
    }
    // The object with no vertices reaches AddLine with an empty list.
    EXPECT_TRUE(run.linesAdded[1].empty());
    // Two equal vertices are passed as they are, not merged.
    EXPECT_EQ(run.linesAdded[2].size(), 2u);
    // The line record is left empty after the run.
    EXPECT_TRUE(run.lineRecord.points.empty());
}

TEST(ConversionRun, AddModeGoesThroughTheTemporaryTable)
{
    Fixture f;
    f.Database({{0, {MakePoint(1, 1, "", "старый"), MakePoint(2, 2, "", "старый")}}});
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    {
        TestUi ui;
        WatchedRun run;
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    }
    // The second database replaces the first, so the add run reads three new points.
    f.Database({{0, {MakePoint(3, 3, "", "новый"), MakePoint(4, 4, "", "новый"), MakePoint(5, 5, "", "новый")}}});
    f.in.mode = 0;
    f.in.encoding = 1;  // the new table is written in the other code page
    f.ChooseFields();
    EXPECT_EQ(f.points.chosen().Find("ID"), 0);  // taken from the existing table
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    ASSERT_EQ(s.end, RunSummary::End::Done);
    EXPECT_TRUE(ui.boxes.empty());
    // shapesBefore counts the shapes already in the target.
    EXPECT_EQ(s.points.shapesBefore, 2);
    // The ids continue after the existing shapes: 2, 3 and 4 follow the old rows 0 and 1.
    EXPECT_EQ(run.ids, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 5u);
    // The whole table, old rows included, is now in 1251, as its .cpg says.
    auto rows = run_fixture::ReadTable(f.out + "p", 1251);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].at("Text"), "старый");
    EXPECT_EQ(rows[1].at("ID"), "1");
    EXPECT_EQ(rows[4].at("Text"), "новый");
    EXPECT_EQ(rows[4].at("ID"), "4");
    EXPECT_EQ(Bytes(f.out + "p.cpg").substr(0, 4), "1251");
    // The add's temporary table is gone at the end.
    EXPECT_FALSE(std::filesystem::exists(f.out + "p_TEMP.dbf"));
    EXPECT_FALSE(std::filesystem::exists(f.out + "p_TEMP.cpg"));
}

namespace {

// A one-shape polygon shapefile with a matching one-row table, to stand as an existing target of
// the wrong shape type.
void WritePolygonShapefile(const std::string& pathNoExt)
{
    SHPHandle h = SHPCreate(pathNoExt.c_str(), SHPT_POLYGON);
    // Four vertices that close on the first: a triangle.
    double xs[] = {0, 0, 1, 0}, ys[] = {0, 1, 1, 0};
    SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, 4, xs, ys, nullptr);
    SHPWriteObject(h, -1, o);
    SHPDestroyObject(o);
    SHPClose(h);
    DBFHandle d = DBFCreate((pathNoExt + ".dbf").c_str());
    DBFAddField(d, "NAME", FTString, 10, 0);
    DBFWriteStringAttribute(d, 0, 0, "poly");
    DBFClose(d);
}

} // namespace

// Adding lines to a polygon target asks once. No ends the run as Refused, with both files
// unchanged and no point target made; Yes overwrites it as a line shapefile.
TEST(ConversionRun, AddingLinesToAPolygonShapefileAsksFirst)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Fixture f;
        f.Database({{0, ThreePointsTwoLines()}});
        WritePolygonShapefile(f.out + "l");
        const std::string shp = Bytes(f.out + "l.shp"), dbf = Bytes(f.out + "l.dbf");
        f.in.mode = 0;
        f.in.linePath = f.out + "l.shp";
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        TestUi ui;
        ui.answers = {yes};
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].question);
        EXPECT_EQ(ui.boxes[0].text, "Для добавления линий выбран не линейный Shape\r\nПродолжить с перезаписыванием данных?");
        EXPECT_EQ(ui.boxes[0].caption, "Внимание!");
        EXPECT_EQ(ui.enables, (std::vector<bool>{false, true}));
        if (!yes) {
            EXPECT_EQ(s.end, RunSummary::End::Refused);
            EXPECT_EQ(Bytes(f.out + "l.shp"), shp);
            EXPECT_EQ(Bytes(f.out + "l.dbf"), dbf);
            // The question comes before either pass, so a refusal leaves no point shapefile.
            EXPECT_FALSE(std::filesystem::exists(f.out + "p.shp"));
        } else {
            EXPECT_EQ(s.end, RunSummary::End::Done);
            int type = 0;
            EXPECT_EQ(run_fixture::ReadShapes(f.out + "l", &type).size(), 2u);
            EXPECT_EQ(type, 3);
            EXPECT_EQ(run_fixture::ReadTable(f.out + "l", 866).size(), 2u);
            EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 3u);
        }
    }
}

TEST(ConversionRun, AllSheetsWritesTheShapefileAfterEverySheet)
{
    Fixture f;
    // Sheet 2 has no objects and is not listed, so three files are read and three writes follow:
    // 1, then 1 + 2 = 3, then 4 shapes.
    f.Database({{0, {MakePoint(0, 0)}}, {1, {MakePoint(1, 1), MakePoint(1, 2)}}, {3, {MakePoint(3, 3)}}}, 4);
    ASSERT_TRUE(f.in.allSheets);
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    run.watchTarget = f.out + "p.shp";
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::Done);
    EXPECT_EQ(run.shapesOnDiskAfterWrite, (std::vector<int>{1, 3, 4}));
    // The target itself appears only when the pass is complete.
    EXPECT_EQ(run.targetOnDiskAtWrite, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 4u);
    // Only the three listed object files are read; there is only a point target, so there is one
    // pass.
    EXPECT_EQ(s.filesRead, 3);
    EXPECT_EQ(run_fixture::ReadTable(f.out + "p", 866).size(), 4u);
}

TEST(ConversionRun, OneBarMeasuresTheWholeRunNotTheSheet)
{
    Fixture f;
    std::vector<run_fixture::Object> big;
    // Every third object is a line, so the big sheet holds 67 lines and 133 points.
    for (int i = 0; i < 200; ++i) big.push_back(i % 3 ? MakePoint(i, i) : MakeObject({{0, 0}, {1, 1}, {2, 0}}, "", ""));
    f.Database({{0, ThreePointsTwoLines()}, {1, big}, {2, {MakePoint(2, 2)}}}, 3);
    f.in.pointPath = f.out + "p.shp";
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    // Records every progress call; each text is stored with the last position reported before it.
    struct Recording : TestUi {
        std::vector<std::pair<int, int>> ranges;
        std::vector<int> positions;
        std::vector<bool> shown;
        std::vector<std::pair<std::string, int>> texts;  // with the position when each came
        void ProgressRange(int lower, int upper) override { ranges.push_back({lower, upper}); }
        void ProgressPos(int pos) override
        {
            TestUi::ProgressPos(pos);
            positions.push_back(pos);
        }
        void ProgressShow(bool v) override
        {
            TestUi::ProgressShow(v);
            shown.push_back(v);
        }
        void ProgressText(const std::string& text) override
        {
            texts.push_back({text, positions.empty() ? -1 : positions.back()});
        }
    } ui;
    WatchedRun run;
    ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    // One range, one bar shown from the start to the end, never running
    // backwards, full at the end.
    EXPECT_EQ(ui.ranges, (std::vector<std::pair<int, int>>{{0, 1000}}));
    EXPECT_EQ(ui.shown, (std::vector<bool>{true, false}));
    ASSERT_FALSE(ui.positions.empty());
    for (std::size_t i = 1; i < ui.positions.size(); ++i)
        EXPECT_LE(ui.positions[i - 1], ui.positions[i]) << i;
    EXPECT_EQ(ui.positions.back(), 1000);
    // Both passes read the same files: the point pass starts half way, and
    // the big second sheet moves the bar more than the others.
    ASSERT_EQ(ui.texts.size(), 6u);
    // Texts 0–2 belong to the line pass, one per sheet, and text 3 opens the point pass at the
    // half mark, 500 of 1000.
    EXPECT_EQ(ui.texts[3].first, "Точки: лист 1 из 3 — N-37-1");
    EXPECT_EQ(ui.texts[3].second, 500);
    // The big sheet's share of the line pass is the distance between its text and the next one. It
    // must exceed the first sheet's share (texts[1].second) and the third's (500 -
    // texts[2].second).
    const int second = ui.texts[2].second - ui.texts[1].second;
    EXPECT_GT(second, ui.texts[1].second);
    EXPECT_GT(second, 500 - ui.texts[2].second);
}

TEST(ConversionRun, OneSheetOfSeveral)
{
    Fixture f;
    f.Database({{0, {MakePoint(0, 0)}}, {2, {MakePoint(2, 2), MakePoint(2, 3)}}}, 3);
    // Three sheets exist but only N-37-3 is listed, so only its file is read: one write of its two
    // shapes.
    f.in.allSheets = false;
    f.in.sheets = {{2, "N-37-3"}};
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    f.Run(run, ui);
    EXPECT_EQ(run.shapesOnDiskAfterWrite, (std::vector<int>{2}));
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p")[0].vertices, (std::vector<std::pair<double, double>>{{2, 2}}));
}

TEST(ConversionRun, AStopDuringTheLinePassEndsTheRunAfterThatPass)
{
    Fixture f;
    std::vector<run_fixture::Object> objects;
    // Even indices are two-vertex lines and odd ones points, ten of each per sheet.
    for (int i = 0; i < 20; ++i) objects.push_back(i % 2 ? MakePoint(i, i) : MakeObject({{0, 0}, {i, i}}));
    f.Database({{0, objects}, {1, objects}}, 2);
    f.in.linePath = f.out + "l.shp";
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    // The stop is set at the first poll after the third line has reached the shape component.
    ui.stopWhen = [&run]() { return run.linesAdded.size() >= 3; };
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::Stopped);
    EXPECT_TRUE(ui.boxes.empty());  // a stop shows no error
    EXPECT_EQ(run.shapesOnDiskAfterWrite, (std::vector<int>{3}));  // one more write, no second sheet
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "l").size(), 3u);
    EXPECT_EQ(run_fixture::ReadTable(f.out + "l", 866).size(), 3u);
    // A stop in the line pass skips the point pass entirely, so no point file appears.
    EXPECT_FALSE(s.points.ran);
    EXPECT_FALSE(std::filesystem::exists(f.out + "p.shp"));
    EXPECT_FALSE(std::filesystem::exists(f.out + "p.dbf"));
    EXPECT_EQ(ui.enables, (std::vector<bool>{false, true}));
}

TEST(ConversionRun, AMissingPaletteEndsTheRunBeforeAnyFileIsTouched)
{
    Fixture f;
    f.Database({{0, ThreePointsTwoLines()}});
    f.in.pointPath = f.out + "p.shp";
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    f.dir.write("out/l.shp", "old");
    f.dir.write("out/l.dbf", "old");
    // The palette is removed after the fields were chosen, so the run itself has to notice it.
    std::filesystem::remove(f.in.palettePath);
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::PaletteMissing);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Ошибка при открытии файла палитры");
    EXPECT_EQ(ui.boxes[0].caption, "Ошибка");
    // The palette error is shown with the stop icon.
    EXPECT_TRUE(ui.boxes[0].stopIcon);
    EXPECT_EQ(ui.enables, (std::vector<bool>{false, true}));
    // The progress is hidden once, even though the run ended before any pass.
    EXPECT_EQ(ui.hides, 1);
    // The old line files keep their bytes, because the palette is checked before any target is
    // opened for writing.
    EXPECT_EQ(Bytes(f.out + "l.shp"), "old");
    EXPECT_EQ(Bytes(f.out + "l.dbf"), "old");
    EXPECT_FALSE(std::filesystem::exists(f.out + "p.shp"));
    EXPECT_FALSE(std::filesystem::exists(f.out + "p.dbf"));
}

// Failures of the table work are reported, and the user's files stay as
// they were.
TEST(ConversionRun, TableFailuresAreReportedAndLeaveTheExistingFilesIntact)
{
    {   // a damaged existing table cannot be carried over in add mode
        Fixture f;
        f.Database({{0, {MakePoint(1, 1)}}});
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        TestUi ui0;
        WatchedRun run0;
        ASSERT_EQ(f.Run(run0, ui0).end, RunSummary::End::Done);
        // Forty bytes of 0x03 take the place of the table, so the add run finds the existing table
        // unreadable.
        f.dir.write("out/p.dbf", std::string(40, '\x03'));
        const std::string shp = Bytes(f.out + "p.shp");
        f.in.mode = 0;
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("Shape файл " + f.out + "p.shp нельзя дополнить: таблица атрибутов " + f.out +
                                        "p.dbf повреждена"),
                  std::string::npos)
            << ui.boxes[0].text;
        // The message also says outright that nothing was changed.
        EXPECT_NE(ui.boxes[0].text.find("Ничего не изменено."), std::string::npos);
        EXPECT_TRUE(ui.boxes[0].stopIcon);
        EXPECT_EQ(ui.enables, (std::vector<bool>{false, true}));
        // The damaged table and the shapefile both stay as they were, and no temporary table
        // remains.
        EXPECT_EQ(Bytes(f.out + "p.dbf"), std::string(40, '\x03'));
        EXPECT_EQ(Bytes(f.out + "p.shp"), shp);
        EXPECT_FALSE(std::filesystem::exists(f.out + "p_TEMP.dbf"));
    }
    {   // the folder of the shapefile is gone: nothing can be written there
        Fixture f;
        f.Database({{0, {MakePoint(1, 1)}}});
        // The target folder out/gone/ was never created.
        f.in.pointPath = f.out + "gone/p.shp";
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("Shape файла " + f.out + "gone/p.shp: папка " + f.out +
                                        "gone/ недоступна: папка или файл не найдены"),
                  std::string::npos)
            << ui.boxes[0].text;
        EXPECT_EQ(ui.boxes[0].caption, "Ошибка");
    }
    {   // the old table cannot be replaced (it is a folder with content)
        Fixture f;
        f.Database({{0, {MakePoint(1, 1)}}});
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        // A folder with content at the table's name means the table cannot be replaced at the end
        // of the pass.
        std::filesystem::create_directories(f.out + "p.dbf/x");
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("Файл " + f.out + "p.dbf нельзя заменить: на месте файла стоит папка"),
                  std::string::npos)
            << ui.boxes[0].text;
        // No point shapefile appears either when the table cannot be replaced.
        EXPECT_FALSE(std::filesystem::exists(f.out + "p.shp"));
    }
}

TEST(ConversionRun, ReaderWarningsReachTheInterface)
{
    Fixture f;
    f.Database({{0, {MakePoint(1, 1), MakePoint(2, 2)}}});
    {   // cut the file inside its second record
        std::filesystem::resize_file(ObjectFilePath(f.db, kKvs, 0), 143 + 16 + 100);
    }
    f.in.sheets.push_back({1, "N-37-2"});  // listed, but its file is gone
    f.in.allSheets = true;
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::Done);
    // Two warnings, the cut file and the missing one, each naming its object file; the run still
    // completes.
    EXPECT_EQ(s.warnings, 2);
    ASSERT_EQ(ui.warnings.size(), 2u);
    EXPECT_NE(ui.warnings[0].find(ObjectFilePath(f.db, kKvs, 0)), std::string::npos);
    EXPECT_NE(ui.warnings[1].find(ObjectFilePath(f.db, kKvs, 1)), std::string::npos);
    // Only the first record of the cut file is converted.
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 1u);
}

// The point shapefiles `a` and `b` (folder/name under `dir`) hold the same
// bytes, the table's date of the last update aside.
::testing::AssertionResult SamePointFiles(const zent_test::TempDir& dir, const std::string& a, const std::string& b)
{
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::string x = dir.read(a + ext), y = dir.read(b + ext);
        // Bytes 1–3 of the first table are overwritten with the second's before the comparison, so
        // only those bytes may differ.
        if (std::string(ext) == ".dbf" && x.size() > 4 && y.size() > 4) x.replace(1, 3, y, 1, 3);
        // Stops at the first file that differs and names it in the failure.
        if (x != y) return ::testing::AssertionFailure() << a << ext << " differs from " << b << ext;
    }
    return ::testing::AssertionSuccess();
}

// With both targets the object files are read once: the point pass takes
// the points the line pass met. The point shapefile is the one a run for the
// points alone writes, byte for byte, and every warning is given once, also
// for a damaged file, a vanished one and a point without coordinates.
TEST(ConversionRun, ThePointPassTakesThePointsTheLinePassMet)
{
    Fixture f;
    f.Database({{0, ThreePointsTwoLines()},
                {1, {MakePoint(5, 5, "", "Клин"), MakeObject({{1, 1}, {2, 2}}), MakePoint(std::nan(""), 1),
                     MakePoint(6, 7)}},
                {2, {MakePoint(8, 8), MakeObject({{3, 3}, {4, 4}}), MakePoint(9, 9)}}},
               4);
    // Sheet 3 cut inside the coordinates of its last point; sheet 4 listed,
    // its file gone.
    std::filesystem::resize_file(ObjectFilePath(f.db, kKvs, 2), std::filesystem::file_size(ObjectFilePath(f.db, kKvs, 2)) - 4);
    f.in.sheets.push_back({3, "N-37-4"});
    f.in.allSheets = true;
    f.in.pointPath = f.out + "p.shp";
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    ASSERT_EQ(s.end, RunSummary::End::Done);
    // Three object files exist; each is opened once or twice, as ReadsPerObjectFile says for this
    // folder.
    EXPECT_EQ(s.filesRead, 3 * run_fixture::ReadsPerObjectFile(f.out));
    // Sheet 2 loses its point without coordinates, and sheet 3 loses the last point its cut file
    // held.
    EXPECT_EQ(s.points.shapesAdded, 3 + 2 + 1);
    EXPECT_EQ(s.lines.shapesAdded, 2 + 1 + 1);
    // The cut file, the vanished one, the point without coordinates.
    EXPECT_EQ(s.warnings, 3);
    EXPECT_EQ(ui.warnings.size(), 3u);

    const std::string alone = f.dir.folder() + "alone/";
    std::filesystem::create_directories(alone);
    // A second run over the same database with the point target alone, in another folder, so its
    // files can be compared with the first run's.
    f.in.linePath.clear();
    f.in.pointPath = alone + "p.shp";
    TestUi ui2;
    WatchedRun run2;
    RunSummary s2 = f.Run(run2, ui2);
    ASSERT_EQ(s2.end, RunSummary::End::Done);
    // The point run alone reports the same three warnings, so the combined run gave each of them
    // only once.
    EXPECT_EQ(s2.warnings, 3);
    EXPECT_TRUE(SamePointFiles(f.dir, "out/p", "alone/p"));
}

TEST(ConversionRun, AnUnreadableExistingShapefileInAddModeEndsTheRunWithItsError)
{
    Fixture f;
    f.Database({{0, ThreePointsTwoLines()}});
    f.in.pointPath = f.out + "p.shp";
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    {
        TestUi ui;
        WatchedRun run;
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    }
    // The line shapefile is damaged behind a valid header.
    std::string shp = Bytes(f.out + "l.shp");
    // Ten bytes off the end leave the header's length larger than the file.
    shp.resize(shp.size() - 10);
    f.dir.write("out/l.shp", shp);
    const std::string dbf = Bytes(f.out + "l.dbf"), points = Bytes(f.out + "p.shp");
    f.in.mode = 0;
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::Failed);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].stopIcon);  // refused by the check before anything is written
    EXPECT_EQ(ui.boxes[0].caption, "Ошибка");
    EXPECT_NE(ui.boxes[0].text.find("длина в заголовке " + f.out + "l.shp"), std::string::npos) << ui.boxes[0].text;
    EXPECT_EQ(Bytes(f.out + "l.dbf"), dbf);
    EXPECT_EQ(Bytes(f.out + "p.shp"), points);  // the point pass did not run
    // No temporary table from the refused add remains.
    EXPECT_FALSE(std::filesystem::exists(f.out + "l_TEMP.dbf"));
    EXPECT_EQ(ui.enables, (std::vector<bool>{false, true}));
}

// A table that cannot be saved replaces nothing, and the run keeps no name
// a user may own: an unrelated "p_TEMP" table beside the target survives
// add mode untouched.
TEST(ConversionRun, TheRunsOwnFilesNeverTouchTheUsersOthers)
{
    Fixture f;
    f.Database({{0, {MakePoint(1, 1)}}});
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    {
        TestUi ui;
        WatchedRun run;
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    }
    // Files with the names an add's temporary table could have, owned by the user, put in place
    // before the add run.
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) f.dir.write(std::string("out/p_TEMP") + ext, "user's own");
    f.in.mode = 0;
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 2u);
    EXPECT_EQ(run_fixture::ReadTable(f.out + "p", 866).size(), 2u);
    // They keep their content after a successful add.
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) EXPECT_EQ(Bytes(f.out + "p_TEMP" + ext), "user's own");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.out)) names.insert(e.path().filename().string());
    // Beside the user's p_TEMP files, only the target's files and p.qmd are left; nothing hidden
    // remains.
    EXPECT_EQ(names, (std::set<std::string>{"p.cpg", "p.dbf", "p.qmd", "p.shp", "p.shx", "p_TEMP.cpg", "p_TEMP.dbf",
                                            "p_TEMP.shp", "p_TEMP.shx"}));
}

// The shapes are written once, beside the target: a temporary folder that
// cannot be used (it may be memory, or too small) changes nothing, in
// either mode.
TEST(ConversionRun, NothingPassesThroughTheTemporaryFolder)
{
    Fixture f;
    // A plain file, set as TMPDIR below, so any use of the temporary folder would fail.
    f.dir.write("not-a-folder", "x");
    const char* tmp = std::getenv("TMPDIR");
    // Restores or unsets TMPDIR when the test ends, also when an assertion returns early.
    struct Restore {
        std::string saved;
        bool had;
        ~Restore() { had ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR"); }
    } restore{tmp ? tmp : "", tmp != nullptr};
    ::setenv("TMPDIR", f.dir.file("not-a-folder").c_str(), 1);

    f.Database({{0, ThreePointsTwoLines()}});
    f.in.pointPath = f.out + "p.shp";
    f.in.linePath = f.out + "l.shp";
    // Overwrite, then add, on the same targets, so the point shapefile ends with 3 + 3 = 6 shapes
    // and the line one with 2 + 2 = 4.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        f.in.mode = mode;
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        // On failure the first box's text shows why.
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
    }
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 6u);
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "l").size(), 4u);
    EXPECT_EQ(run_fixture::ReadTable(f.out + "l", 866).size(), 4u);
}

namespace {

// The content of each of the four files of a shapefile base that exist. A missing file has no key,
// so comparing two maps also checks which files exist.
std::map<std::string, std::string> TripleBytes(const std::string& base)
{
    std::map<std::string, std::string> bytes;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"})
        if (std::filesystem::exists(base + ext)) bytes[ext] = Bytes(base + ext);
    return bytes;
}

// Names starting with a dot, the hidden names a pass writes under; an empty set means nothing
// hidden was left behind.
std::set<std::string> Hidden(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') names.insert(e.path().filename().string());
    return names;
}

// Counts the writes of the table and shape writers; fails the Nth with ENOSPC.
struct DiskFullAt {
    int failAt;  // 0: never
    // Every write is counted while the hook is installed, so a run with failAt 0 measures how many
    // writes a pass makes.
    int writes = 0;
    explicit DiskFullAt(int n) : failAt(n)
    {
        // The lambda yields ENOSPC on the Nth call and 0 on every other; with failAt 0 no call
        // matches, since the first count is already 1.
        platform::SetWriteFault([this]() { return ++writes == failAt ? ENOSPC : 0; });
    }
    // Removes the hook so that later tests write normally.
    ~DiskFullAt() { platform::SetWriteFault(nullptr); }
};

} // namespace

// A full disk at any write of a pass (the table's or the shapefile's) keeps
// the target as it was, in both modes, and leaves no file behind.
TEST(ConversionRun, ADiskFullAtAnyWriteKeepsTheOldFiles)
{
    // Each mode runs against a target written by a first run, while the failing write moves across
    // every write of the pass.
    for (int mode : {1, 0}) {
        Fixture f;
        std::vector<run_fixture::Object> objects;
        for (int i = 0; i < 40; ++i) objects.push_back(i % 2 ? MakePoint(i, i, "", "точка") : MakeObject({{0, 0}, {i, i}}));
        f.Database({{0, objects}, {1, objects}}, 2);
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        {
            TestUi ui;
            WatchedRun run;
            ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
        }
        f.in.mode = mode;
        const auto old = TripleBytes(f.out + "p");
        int total = 0;
        {   // how many writes a whole pass makes
            std::filesystem::path copy = f.dir.folder() + "copy";
            DiskFullAt counter(0);
            // A separate fixture with the same database and a copy of the old target counts the
            // writes, so f's target is untouched before the loop.
            Fixture g;
            g.Database({{0, objects}, {1, objects}}, 2);
            for (const auto& [ext, bytes] : old) g.dir.write("out/p" + ext, bytes);
            g.in.mode = mode;
            g.in.pointPath = g.out + "p.shp";
            g.ChooseFields();
            TestUi ui;
            WatchedRun run;
            ASSERT_EQ(g.Run(run, ui).end, RunSummary::End::Done);
            total = counter.writes;
        }
        // Makes sure there are writes to fail before looping over them.
        ASSERT_GT(total, 3);
        for (int n = 1; n <= total; ++n) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", write " + std::to_string(n) + " of " + std::to_string(total));
            // Fields are chosen again each round, since every run marks the sets stale.
            f.ChooseFields();
            DiskFullAt full(n);
            TestUi ui;
            WatchedRun run;
            RunSummary s = f.Run(run, ui);
            EXPECT_EQ(s.end, RunSummary::End::Failed);
            ASSERT_EQ(ui.boxes.size(), 1u);
            // The message names the full disk and says that the old files stayed.
            EXPECT_NE(ui.boxes[0].text.find("диск переполнен"), std::string::npos) << ui.boxes[0].text;
            EXPECT_NE(ui.boxes[0].text.find("остались прежними"), std::string::npos) << ui.boxes[0].text;
            EXPECT_FALSE(s.points.completed);
            // Whichever write failed, every file of the target keeps its bytes and no hidden file
            // is left.
            EXPECT_TRUE(TripleBytes(f.out + "p") == old);
            EXPECT_TRUE(Hidden(f.out).empty());
        }
    }
}

// A full disk in the line pass: the point pass still writes every point,
// from what the line pass kept for the sheets it read whole and from the
// object files for the others, the same files as a run for the points alone.
TEST(ConversionRun, APointPassAfterAFailedLinePassMissesNoPoint)
{
    Fixture f;
    std::vector<run_fixture::Object> objects;
    // Every third object is a line; the points have y = -i and a text.
    for (int i = 0; i < 30; ++i) objects.push_back(i % 3 ? MakePoint(i, -i, "", "т") : MakeObject({{0, 0}, {i, i}}));
    f.Database({{0, objects}, {1, objects}, {2, objects}}, 3);
    // The reference: a points-only run in a folder of its own.
    f.in.pointPath = f.dir.folder() + "alone/p.shp";
    std::filesystem::create_directories(f.dir.folder() + "alone");
    f.ChooseFields();
    {
        TestUi ui;
        WatchedRun run;
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    }
    // A lines-only run with the counter installed measures how many writes the line pass makes.
    f.in.pointPath.clear();
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    int lineWrites = 0;
    {
        DiskFullAt counter(0);
        TestUi ui;
        WatchedRun run;
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
        lineWrites = counter.writes;
    }
    ASSERT_GT(lineWrites, 3);
    // Now with both targets: the Nth write of the line pass fails, and the point pass must still
    // complete.
    f.in.pointPath = f.out + "p.shp";
    for (int n = 1; n <= lineWrites; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(lineWrites));
        // Removes the point shapefile a previous round wrote.
        std::filesystem::remove(f.out + "p.shp");
        f.ChooseFields();
        DiskFullAt full(n);
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        // The line pass fails, the point pass completes, and its files equal the reference apart
        // from the table's date bytes.
        EXPECT_FALSE(s.lines.completed);
        EXPECT_TRUE(s.points.completed);
        EXPECT_TRUE(SamePointFiles(f.dir, "out/p", "alone/p"));
    }
}

// An existing shapefile whose files are out of step is not appended to: the
// run says what is wrong and changes nothing.
TEST(ConversionRun, AddModeRefusesATripleOutOfStep)
{
    // One way to damage the triple, and the text the refusal must contain.
    struct Case {
        const char* what;
        std::function<void(const std::string& base)> damage;
        const char* expected;
    };
    auto resize = [](const std::string& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); };
    const Case cases[] = {
        {".dbf missing", [](const std::string& b) { std::filesystem::remove(b + ".dbf"); }, "нет таблицы атрибутов"},
        {".dbf record count wrong",
         [](const std::string& b) {
             std::string d = Bytes(b + ".dbf");
             // Byte 4 starts the dBASE header's record count; it now says 7 while three rows
             // remain.
             d[4] = 7;
             std::ofstream(b + ".dbf", std::ios::binary) << d;
         },
         "в заголовке 7 записей"},
        {".dbf cut inside a row", [&](const std::string& b) { resize(b + ".dbf", std::filesystem::file_size(b + ".dbf") - 5); },
         "повреждена"},
        {"counts already different",
         [](const std::string& b) {
             // One row more, as a table of a run that lost its last shape.
             DBFHandle h = DBFOpen((b + ".dbf").c_str(), "r+b");
             // Writes a row at index DBFGetRecordCount(h), one past the last, so the table gets a
             // fourth row.
             DBFWriteIntegerAttribute(h, DBFGetRecordCount(h), 0, 99);
             DBFClose(h);
         },
         "4 записей, а в Shape файле 3 объектов"},
        {".shx one entry short",
         [&](const std::string& b) {
             std::string x = Bytes(b + ".shx");
             // Drops one 8-byte index entry and rewrites the header's file length at bytes 24–27,
             // big-endian in 16-bit words, so the header agrees with the shorter file.
             x.resize(x.size() - 8);
             const std::uint32_t words = static_cast<std::uint32_t>(x.size() / 2);
             x[24] = static_cast<char>(words >> 24), x[25] = static_cast<char>(words >> 16);
             x[26] = static_cast<char>(words >> 8), x[27] = static_cast<char>(words);
             std::ofstream(b + ".shx", std::ios::binary) << x;
         },
         "не соответствует файлу"},
        {".shp header shorter than the file",
         [](const std::string& b) { std::ofstream(b + ".shp", std::ios::binary | std::ios::app) << std::string(28, 'x'); },
         "длина в заголовке"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // Three points, so each damaged file is measured against three shapes.
        f.Database({{0, {MakePoint(1, 1), MakePoint(2, 2), MakePoint(3, 3)}}});
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        {
            TestUi ui;
            WatchedRun run;
            ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
        }
        c.damage(f.out + "p");
        const auto before = TripleBytes(f.out + "p");
        f.in.mode = 0;
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("Shape файл " + f.out + "p.shp нельзя дополнить"), std::string::npos);
        EXPECT_NE(ui.boxes[0].text.find(c.expected), std::string::npos) << ui.boxes[0].text;
        EXPECT_NE(ui.boxes[0].text.find("Ничего не изменено."), std::string::npos);
        // The triple keeps its bytes and no object reached the shape component.
        EXPECT_TRUE(TripleBytes(f.out + "p") == before);
        EXPECT_TRUE(run.ids.empty());
    }
}

TEST(ConversionRun, ObjectsWithCoordinatesThatAreNotNumbersAreSkippedWithAWarning)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    Fixture f;
    f.Database({{0, {MakePoint(1, 1), MakePoint(nan, 2), MakeObject({{0, 0}, {inf, 1}}), MakeObject({{0, 0}, {5, 5}}),
                     MakePoint(3, -inf)}}});
    f.in.pointPath = f.out + "p.shp";
    f.in.linePath = f.out + "l.shp";
    f.ChooseFields();
    TestUi ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::Done);
    // Three objects are skipped: the NaN point, the line with an infinite vertex and the point at
    // -infinity, each with one warning.
    EXPECT_EQ(s.warnings, 3);
    ASSERT_EQ(ui.warnings.size(), 3u);
    const std::string file = ObjectFilePath(f.db, kKvs, 0);
    // The first warning is about the third object, the line the line pass meets first; the two
    // one-vertex records before it give its offset 2 * (143 + 16).
    EXPECT_NE(ui.warnings[0].find(file + ": объект со смещением " + std::to_string(2 * (143 + 16))), std::string::npos)
        << ui.warnings[0];
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "p").size(), 1u);
    EXPECT_EQ(run_fixture::ReadShapes(f.out + "l").size(), 1u);
    EXPECT_EQ(run_fixture::ReadTable(f.out + "l", 866).size(), 1u);
    SHPHandle h = SHPOpen((f.out + "l").c_str(), "rb");
    double lo[4], hi[4];
    SHPGetInfo(h, nullptr, nullptr, lo, hi);
    SHPClose(h);
    // The line file's bounds come from the one valid line, (0, 0) to (5, 5); the skipped vertices
    // do not widen them.
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(hi[0], 5.0);
}

// A stop request while the existing shapefile is read is a stop, not a
// failure: nothing is written and no error is shown.
TEST(ConversionRun, AStopWhileTheExistingShapesAreReadIsAStop)
{
    Fixture f;
    std::vector<run_fixture::Object> many;
    // 3000 points make the reading of the existing shapefile long enough to report progress during
    // it.
    for (int i = 0; i < 3000; ++i) many.push_back(MakePoint(i, i));
    f.Database({{0, many}});
    f.in.pointPath = f.out + "p.shp";
    f.ChooseFields();
    {
        TestUi ui;
        WatchedRun run;
        ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
    }
    const auto before = TripleBytes(f.out + "p");
    f.in.mode = 0;
    f.ChooseFields();
    // Sets the cancel event at the first positive position reported while the text says the
    // existing p.shp is being read.
    struct StopWhileReading : TestUi {
        bool reading = false;
        void ProgressText(const std::string& text) override { reading = text == "Точки: чтение p.shp"; }
        void ProgressPos(int pos) override
        {
            TestUi::ProgressPos(pos);
            if (reading && pos > 0) cancel.Set();
        }
    } ui;
    WatchedRun run;
    RunSummary s = f.Run(run, ui);
    EXPECT_EQ(s.end, RunSummary::End::Stopped);
    EXPECT_TRUE(ui.boxes.empty());
    // No object was written, and the triple is unchanged.
    EXPECT_TRUE(run.ids.empty());
    EXPECT_TRUE(TripleBytes(f.out + "p") == before);
    EXPECT_TRUE(Hidden(f.out).empty());
}

namespace {

// Replaces the table of a shapefile of three shapes by one written by
// another program: columns "name" and "NAME" (same name, other case), a
// 255-character column, a memo pointer, text in `codePage` (raw bytes), and
// the ".cpg" text given ("" for none).
void ForeignTable(const std::string& base, const std::string& text, const std::string& cpg)
{
    std::filesystem::remove(base + ".dbf");
    std::filesystem::remove(base + ".cpg");
    DBFHandle h = DBFCreateEx((base + ".dbf").c_str(), "");
    DBFAddNativeFieldType(h, "name", 'C', 20, 0);
    DBFAddNativeFieldType(h, "NAME", 'C', 20, 0);
    DBFAddNativeFieldType(h, "WIDE", 'C', 255, 0);  // wider than the 254 of many writers
    DBFAddNativeFieldType(h, "NOTE", 'M', 10, 0);
    for (int r = 0; r < 3; ++r) {
        DBFWriteStringAttribute(h, r, 0, text.c_str());
        DBFWriteStringAttribute(h, r, 1, ("other " + std::to_string(r)).c_str());
        // 254 'w' characters plus the row digit fill all 255 characters of the column.
        DBFWriteStringAttribute(h, r, 2, (std::string(254, 'w') + std::to_string(r)).c_str());
        // Only the pointer digits are stored; no memo file is written here.
        DBFWriteStringAttribute(h, r, 3, std::to_string(17 + r).c_str());
    }
    DBFClose(h);
    std::string bytes = Bytes(base + ".dbf");
    bytes[0] = static_cast<char>(0x83);  // dBASE III with a memo file
    bytes[29] = 0;                       // no language driver: the ".cpg" says it
    std::ofstream(base + ".dbf", std::ios::binary) << bytes;
    // An empty cpg argument leaves the table with no .cpg at all.
    if (!cpg.empty()) std::ofstream(base + ".cpg", std::ios::binary) << cpg;
}

} // namespace

// Add mode keeps every column and value of an existing table: its text read
// in its own code page and written in the chosen one, names differing only
// in case as two columns, wide columns and memo pointers as they were.
TEST(ConversionRun, AddModeKeepsEveryColumnAndValue)
{
    struct Case {
        const char* cpg;
        std::string text;  // bytes as stored
        int encoding;      // of the run
        const char* expected;  // UTF-8 read back
    };
    // Each case stores the text in the code page its .cpg names, and runs in encoding 0 (cp866) or
    // 1 (1251).
    const Case cases[] = {
        {"UTF-8", "Москва", 0, "Москва"},
        {"KOI8-R", "\xED\xCF\xD3\xCB\xD7\xC1", 0, "Москва"},
        {"1251", "\xCC\xEE\xF1\xEA\xE2\xE0", 0, "Москва"},
        {"CP866", "\x8C\xAE\xE1\xAA\xA2\xA0", 1, "Москва"},
        {"1252", "Zurich", 1, "Zurich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpg);
        Fixture f;
        f.Database({{0, {MakePoint(1, 1), MakePoint(2, 2), MakePoint(3, 3)}}});
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        {
            TestUi ui;
            WatchedRun run;
            ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
        }
        ForeignTable(f.out + "p", c.text, c.cpg);
        f.in.mode = 0;
        f.in.encoding = c.encoding;
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        ASSERT_EQ(s.end, RunSummary::End::Done);
        EXPECT_TRUE(ui.boxes.empty());
        const int cp = c.encoding == 0 ? 866 : 1251;
        std::vector<std::string> names;
        auto rows = run_fixture::ReadTable(f.out + "p", cp, &names);
        ASSERT_EQ(rows.size(), 6u);
        // Column names and order are kept, with the run's ID first; "name" and "NAME" stay two
        // columns.
        EXPECT_EQ(names, (std::vector<std::string>{"ID", "name", "NAME", "WIDE", "NOTE"}));
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(rows[r].at("name"), c.expected);
            EXPECT_EQ(rows[r].at("NAME"), "other " + std::to_string(r));
            EXPECT_EQ(rows[r].at("WIDE"), std::string(254, 'w') + std::to_string(r));
            EXPECT_EQ(rows[r].at("NOTE"), std::to_string(17 + r));
        }
        // The new rows continue the ids, so the fifth row has 4.
        EXPECT_EQ(rows[4].at("ID"), "4");
        // The foreign table's first header byte, 0x83, is kept.
        EXPECT_EQ(Bytes(f.out + "p.dbf")[0], '\x83');
        // The .cpg afterwards names the run's code page; only its first three characters are
        // compared.
        EXPECT_EQ(Bytes(f.out + "p.cpg").substr(0, 3), cp == 866 ? "866" : "125");
    }
}

// A table whose text cannot be carried over exactly is refused, never
// relabelled: an unknown code page, or characters the chosen one lacks.
TEST(ConversionRun, AddModeRefusesTextItCannotConvert)
{
    struct Case {
        const char* cpg;
        std::string text;
        const char* expected;
    };
    // An unknown .cpg name, and a 1252 text the cp866 target cannot hold, as the expected message
    // says; these runs are in encoding 0.
    const Case cases[] = {
        {"garbage-42", "abc", "кодировка таблицы атрибутов"},
        {"1252", "Caf\xE9", "нельзя записать в кодировке CP866"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpg);
        Fixture f;
        f.Database({{0, {MakePoint(1, 1), MakePoint(2, 2), MakePoint(3, 3)}}});
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        {
            TestUi ui;
            WatchedRun run;
            ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
        }
        ForeignTable(f.out + "p", c.text, c.cpg);
        const auto before = TripleBytes(f.out + "p");
        f.in.mode = 0;
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find(c.expected), std::string::npos) << ui.boxes[0].text;
        // A refusal leaves the foreign table as it was, with no hidden file.
        EXPECT_TRUE(TripleBytes(f.out + "p") == before);
        EXPECT_TRUE(Hidden(f.out).empty());
    }
}

// Columns of the existing table that the chosen set leaves out are dropped
// only after the user agreed, and the question lists them.
TEST(ConversionRun, DroppingColumnsInAddModeAsksFirst)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Fixture f;
        f.Database({{0, {MakePoint(1, 1), MakePoint(2, 2), MakePoint(3, 3)}}});
        f.in.pointPath = f.out + "p.shp";
        f.ChooseFields();
        {
            TestUi ui;
            WatchedRun run;
            ASSERT_EQ(f.Run(run, ui).end, RunSummary::End::Done);
        }
        ForeignTable(f.out + "p", "x", "1251");
        const auto before = TripleBytes(f.out + "p");
        f.in.mode = 0;
        f.ChooseFields();
        // WIDE and NOTE are removed from the chosen fields, so the add would drop them.
        f.points.chosen().RemoveAt(f.points.chosen().Find("WIDE"));
        f.points.chosen().RemoveAt(f.points.chosen().Find("NOTE"));
        TestUi ui;
        ui.answers = {yes};
        WatchedRun run;
        RunSummary s = f.Run(run, ui);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].question);
        EXPECT_EQ(ui.boxes[0].caption, "Внимание!");
        // The question names the table and lists the dropped columns in table order.
        EXPECT_NE(ui.boxes[0].text.find(f.out + "p.dbf:\r\nWIDE, NOTE\r\n"), std::string::npos) << ui.boxes[0].text;
        if (!yes) {
            EXPECT_EQ(s.end, RunSummary::End::Refused);
            EXPECT_TRUE(TripleBytes(f.out + "p") == before);
        } else {
            EXPECT_EQ(s.end, RunSummary::End::Done);
            std::vector<std::string> names;
            EXPECT_EQ(run_fixture::ReadTable(f.out + "p", 866, &names).size(), 6u);
            // After Yes, the columns left are ID, name and NAME.
            EXPECT_EQ(names, (std::vector<std::string>{"ID", "name", "NAME"}));
        }
    }
}

// The hidden files of a run stand in the target's folder, which others may
// write: a link someone puts under one of their names the moment the run's
// first file appears is never written through — the run fails, and the
// file the link leads to stays as it was.
TEST(ConversionRun, ALinkPutUnderAHiddenNameIsNotWrittenThrough)
{
    // Each extension names a file the run writes beside its hidden files. For .qml the link points
    // at a file that does not exist yet, which must not be created through it.
    for (const std::string ext : {".cpg.tmp", ".prj", ".qml", ".qmd"}) {
        SCOPED_TRACE(ext);
        Fixture f;
        zent_test::TempDir victim;
        victim.write("notes.txt", "NOTES");
        f.Database({{0, {MakePoint(1, 1)}}});
        f.in.pointPath = f.out + "p.shp";
        // A projection and a style are asked for, so the run also writes .prj and .qml files.
        f.in.prjWkt = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
        f.in.writeStyle = true;
        f.ChooseFields();
        TestUi ui;
        WatchedRun run;
        // At every write a link is put under the hidden name plus the extension; the error code is
        // ignored, so a name already taken is left as it is.
        run.onWrite = [&](const std::string& folder, const std::string& name) {
            std::error_code ec;
            std::filesystem::create_symlink(victim.file(ext == ".qml" ? "new.txt" : "notes.txt"), folder + name + ext, ec);
        };
        const RunSummary s = f.Run(run, ui);
        EXPECT_EQ(s.end, RunSummary::End::Failed);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("остались прежними"), std::string::npos) << ui.boxes[0].text;
        // The linked file keeps its content and the link's missing target stays absent; the run
        // fails and creates no p.shp.
        EXPECT_EQ(victim.read("notes.txt"), "NOTES");
        EXPECT_FALSE(std::filesystem::exists(victim.file("new.txt")));
        EXPECT_FALSE(std::filesystem::exists(f.out + "p.shp"));
    }
}
