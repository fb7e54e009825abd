// Shapefiles written by KVStoSHP, read back through shapelib's reader.
#include <gtest/gtest.h>
#include <shapefil.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "components/ledgra/DefaultFields.h"
#include "components/ledgra/ODBCTable.h"
#include "components/vexor/KVStoSHP.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "temp_dir.h"

namespace {

using zent_test::TempDir;
struct ShpCloser {
    void operator()(SHPInfo* h) const { if (h) SHPClose(h); }
};
using Shp = std::unique_ptr<SHPInfo, ShpCloser>;
struct ObjDeleter {
    void operator()(SHPObject* o) const { if (o) SHPDestroyObject(o); }
};
using Obj = std::unique_ptr<SHPObject, ObjDeleter>;

// Opens the .shp read-only through shapelib, which also looks for the .shx beside it. A failed
// open yields an empty handle, which each test checks before use.
Shp OpenShp(const TempDir& dir, const char* name) { return Shp(SHPOpen(dir.file(std::string(name) + ".shp").c_str(), "rb")); }

// The converter hands every vertex twice in a row.
KVStoSHP::Line Doubled(std::vector<XY> vertices)
{
    // Only `points` is filled; id, parts, box and draw keep their defaults. {(1,2),(3,4)} becomes
    // four points: (1,2),(1,2),(3,4),(3,4).
    KVStoSHP::Line line;
    for (const XY& v : vertices) line.points.insert(line.points.end(), {v, v});
    return line;
}

// Passes a zeroed count, an empty id list and no progress, all of which WriteToSHP ignores.
// `cancel` is forwarded so a test can show that a set event does not cut the write short.
bool Write(KVStoSHP& shapes, const TempDir& dir, const char* name, kvsObjType type, std::string& error,
           platform::ManualResetEvent* cancel = nullptr)
{
    int count = 0;
    std::vector<int> ids;
    return shapes.WriteToSHP(dir.folder(), name, type, count, ids, error, nullptr, true, cancel);
}

// Lists the folder's file names sorted, so a comparison does not depend on the directory order and
// shows any leftover temporary or stale file.
std::vector<std::string> FilesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One line to add: the distinct vertices given to Doubled, the shapelib type expected back, and
// the vertices expected in the file once repeats are collapsed.
struct LineCase {
    std::vector<XY> vertices;  // distinct ones, each handed twice
    int shapeType;
    std::vector<XY> written;
};

// The four cases cover no vertex (a Null shape), one vertex (written as two equal ones), two
// vertices, and a closed path whose first and last vertices match. The repeats from Doubled must
// vanish in each case.
TEST(KVStoSHP, LinesOfZeroToThreeVerticesRoundTrip)
{
    const std::vector<LineCase> cases = {
        {{}, SHPT_NULL, {}},
        {{{5, 6}}, SHPT_ARC, {{5, 6}, {5, 6}}},
        {{{0, 0}, {10, -2}}, SHPT_ARC, {{0, 0}, {10, -2}}},
        {{{1.5, 2.5}, {3.25, 4.125}, {1.5, 2.5}}, SHPT_ARC, {{1.5, 2.5}, {3.25, 4.125}, {1.5, 2.5}}},
    };
    TempDir dir;
    KVStoSHP shapes;
    std::string error;
    for (size_t i = 0; i < cases.size(); ++i) {
        KVStoSHP::Line line = Doubled(cases[i].vertices);
        ASSERT_TRUE(shapes.AddLine(line, error)) << error;
        // Ids are consecutive 0-based record numbers, and the empty line still takes id 0.
        EXPECT_EQ(line.id, static_cast<int>(i));
    }
    ASSERT_TRUE(Write(shapes, dir, "roads", kvsLine, error)) << error;

    Shp shp = OpenShp(dir, "roads");
    ASSERT_TRUE(shp);
    int n = 0, type = 0;
    double lo[4], hi[4];
    // The file extent comes from the non-null shapes only. x runs from 0 (at (0,0)) to 10, and y
    // from -2 (at (10,-2)) to 6 (at (5,6)).
    SHPGetInfo(shp.get(), &n, &type, lo, hi);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(type, SHPT_ARC);
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(lo[1], -2);
    EXPECT_EQ(hi[0], 10);
    EXPECT_EQ(hi[1], 6);
    for (size_t i = 0; i < cases.size(); ++i) {
        Obj o(SHPReadObject(shp.get(), static_cast<int>(i)));
        ASSERT_TRUE(o) << i;
        EXPECT_EQ(o->nSHPType, cases[i].shapeType) << i;
        ASSERT_EQ(o->nVertices, static_cast<int>(cases[i].written.size())) << i;
        for (int v = 0; v < o->nVertices; ++v) {
            EXPECT_EQ(o->padfX[v], cases[i].written[static_cast<size_t>(v)].x);
            EXPECT_EQ(o->padfY[v], cases[i].written[static_cast<size_t>(v)].y);
        }
        // A Null shape has no parts, so the part count is checked only for shapes that have
        // vertices.
        if (o->nVertices) {
            EXPECT_EQ(o->nParts, 1);
        }
    }
    // Only roads.shp and roads.shx may remain. No spool or renamed temporary files stay, and no
    // .dbf is written.
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"roads.shp", "roads.shx"}));
}

// The first write leaves a complete file of two points. Two more points are then added and written
// twice; ids keep counting across writes.
TEST(KVStoSHP, PointsAndRepeatedWritesBetweenAdditions)
{
    TempDir dir;
    KVStoSHP shapes;
    std::string error;
    auto add = [&](double x, double y) {
        KVStoSHP::Point p;
        p.xy = XY(x, y);
        EXPECT_TRUE(shapes.AddPoint(p, error));
        return p.id;
    };
    // The lambda returns the id AddPoint set, which must equal the running record number.
    EXPECT_EQ(add(1, 1), 0);
    EXPECT_EQ(add(-3, 7), 1);
    ASSERT_TRUE(Write(shapes, dir, "pts", kvsPoint, error)) << error;
    {
        Shp shp = OpenShp(dir, "pts");
        ASSERT_TRUE(shp);
        EXPECT_EQ(shp->nRecords, 2);
        EXPECT_EQ(shp->adBoundsMax[1], 7);
    }
    EXPECT_EQ(add(100, -50), 2);
    EXPECT_EQ(add(2, 2), 3);
    ASSERT_TRUE(Write(shapes, dir, "pts", kvsPoint, error)) << error;
    // A write with nothing new must still succeed and leave the file as it was.
    ASSERT_TRUE(Write(shapes, dir, "pts", kvsPoint, error)) << error;  // nothing new: same file
    Shp shp = OpenShp(dir, "pts");
    ASSERT_TRUE(shp);
    EXPECT_EQ(shp->nRecords, 4);
    EXPECT_EQ(shp->nShapeType, SHPT_POINT);
    EXPECT_EQ(shp->adBoundsMin[0], -3);
    EXPECT_EQ(shp->adBoundsMin[1], -50);
    EXPECT_EQ(shp->adBoundsMax[0], 100);
    Obj o(SHPReadObject(shp.get(), 2));
    EXPECT_EQ(o->padfX[0], 100);
    EXPECT_EQ(o->padfY[0], -50);
    // Each point record is 8 bytes of record header, 4 of shape type and 16 of coordinates, 28 in
    // all. Four records follow the 100-byte header. Each .shx entry is 8 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.file("pts.shp")), 100u + 4 * 28);
    EXPECT_EQ(std::filesystem::file_size(dir.file("pts.shx")), 100u + 4 * 8);
    EXPECT_EQ(KVStoSHP::GetTypeSHP(dir.folder(), "pts"), kvsPoint);
}

// Whether a rewrite would replace shapes is told by the header's file length
// alone; a pipe of the name is not waited on.
TEST(KVStoSHP, HoldsShapesReadsTheHeaderLength)
{
    zent_test::TempDir dir;
    // Writes a bare 100-byte header with only the file length set. The length sits at bytes 24 to
    // 27, big-endian, counted in 16-bit words as the shapefile standard defines.
    auto header = [&](const char* name, unsigned words) {
        std::string h(100, '\0');
        h[24] = static_cast<char>(words >> 24);
        h[25] = static_cast<char>(words >> 16);
        h[26] = static_cast<char>(words >> 8);
        h[27] = static_cast<char>(words);
        dir.write(std::string(name) + ".shp", h);
    };
    header("empty", 50);   // 100 bytes: the header only
    // 64 words are 128 bytes: the header plus one 28-byte point record.
    header("full", 64);    // one point record after it
    header("UPPER", 64);
    // Opening a FIFO for reading blocks until a writer appears. The expected false result
    // therefore also shows that HoldsShapes returns without opening it that way.
    ASSERT_EQ(::mkfifo(dir.file("pipe.shp").c_str(), 0644), 0);
    EXPECT_FALSE(KVStoSHP::HoldsShapes(dir.folder(), "absent"));
    EXPECT_FALSE(KVStoSHP::HoldsShapes(dir.folder(), "empty"));
    EXPECT_FALSE(KVStoSHP::HoldsShapes(dir.folder(), "pipe"));
    EXPECT_TRUE(KVStoSHP::HoldsShapes(dir.folder(), "full"));
    // The file is spelt UPPER on disk but asked for as "upper". The test expects the name to be
    // matched as spelt on disk, regardless of case.
    EXPECT_TRUE(KVStoSHP::HoldsShapes(dir.folder(), "upper"));  // as spelt on disk
}

TEST(KVStoSHP, EmptyPassWritesAnEmptyShapefile)
{
    TempDir dir;
    KVStoSHP shapes;
    std::string error;
    // No shape was added, so the file's type comes only from the `type` argument.
    ASSERT_TRUE(Write(shapes, dir, "none", kvsLine, error)) << error;
    Shp shp = OpenShp(dir, "none");
    ASSERT_TRUE(shp);
    EXPECT_EQ(shp->nRecords, 0);
    EXPECT_EQ(shp->nShapeType, SHPT_ARC);
}

// An existing line shapefile of two lines, written by shapelib.
void WriteExisting(const TempDir& dir, const char* name, int type)
{
    // SHPCreate makes both the .shp and its .shx. Each record runs from (0,0) to (1,1), or is the
    // single point (0,0) when `type` is SHPT_POINT.
    SHPHandle h = SHPCreate(dir.file(std::string(name) + ".shp").c_str(), type);
    const double xs[] = {0, 1}, ys[] = {0, 1};
    for (int i = 0; i < 2; ++i) {
        SHPObject* o = SHPCreateSimpleObject(type, type == SHPT_POINT ? 1 : 2, xs, ys, nullptr);
        // Record number -1 tells shapelib to append the object as a new record.
        SHPWriteObject(h, -1, o);
        SHPDestroyObject(o);
    }
    SHPClose(h);
}

// The fields start at -1 so the test can tell whether SetRange and SetPos were called at all.
struct RecordedProgress : KVSProgress {
    int lower = -1, upper = -1, pos = -1;
    void SetRange(int l, int u) override { lower = l, upper = u; }
    void SetPos(int p) override { pos = p; }
};

TEST(KVStoSHP, AppendContinuesAfterExistingShapes)
{
    TempDir dir;
    WriteExisting(dir, "old", SHPT_ARC);
    // A spatial index of the same name is left beside the shapefile; the test expects the write to
    // remove it.
    dir.write("old.qix", "stale spatial index");
    KVStoSHP shapes;
    kvsObjType type = kvsLine;
    int count = -1;
    // `ranges` starts non-empty to show that ReadFromSHP empties it.
    std::vector<std::pair<int, int>> ranges{{1, 2}};
    std::string error;
    RecordedProgress progress;
    // After a full read the progress must have been given the range 0 to 1000 and left at 1000.
    ASSERT_TRUE(shapes.ReadFromSHP(dir.folder(), "old", type, count, ranges, error, true, &progress, true, nullptr, true)) << error;
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(progress.lower, 0);
    EXPECT_EQ(progress.upper, 1000);
    EXPECT_EQ(progress.pos, 1000);
    KVStoSHP::Line line = Doubled({{5, 5}, {6, 9}});
    ASSERT_TRUE(shapes.AddLine(line, error));
    // New ids continue after the two existing records, and a second write appends a fourth record
    // after them.
    EXPECT_EQ(line.id, 2);
    ASSERT_TRUE(Write(shapes, dir, "old", kvsLine, error)) << error;
    KVStoSHP::Line more = Doubled({{-1, 0}, {0, 0}});
    ASSERT_TRUE(shapes.AddLine(more, error));
    EXPECT_EQ(more.id, 3);
    ASSERT_TRUE(Write(shapes, dir, "old", kvsLine, error)) << error;

    Shp shp = OpenShp(dir, "old");
    ASSERT_TRUE(shp);
    ASSERT_EQ(shp->nRecords, 4);
    // The extent covers old and new shapes: min x -1 comes from the last line and max y 9 from the
    // first added one.
    EXPECT_EQ(shp->adBoundsMin[0], -1);
    EXPECT_EQ(shp->adBoundsMax[1], 9);
    Obj first(SHPReadObject(shp.get(), 1));
    EXPECT_EQ(first->padfX[1], 1);
    Obj added(SHPReadObject(shp.get(), 2));
    EXPECT_EQ(added->padfY[1], 9);
    EXPECT_FALSE(std::filesystem::exists(dir.file("old.qix")));
}

TEST(KVStoSHP, ReadFromShpRefusesBadFilesNamingThem)
{
    TempDir dir;
    WriteExisting(dir, "points", SHPT_POINT);
    dir.write("junk.shp", std::string(300, 'x'));
    dir.write("junk.shx", std::string(300, 'x'));
    WriteExisting(dir, "cut", SHPT_ARC);
    // The first record is 8 + 80 bytes long, so cutting the file to 150 bytes leaves the header
    // whole and the first record incomplete.
    std::filesystem::resize_file(dir.file("cut.shp"), 150);
    WriteExisting(dir, "noindex", SHPT_ARC);
    std::filesystem::remove(dir.file("noindex.shx"));
    // `file` is the path the error must name: the .shx itself when the index is missing. `words`
    // is a phrase the error text must contain.
    struct Case { const char* name; const char* file; const char* words; };
    const Case cases[] = {
        {"absent", "absent.shp", "не найден"},
        {"points", "points.shp", "типа 1"},
        {"junk", "junk.shp", "повреждён"},
        {"cut", "cut.shp", "повреждён"},
        {"noindex", "noindex.shx", "индексный"},
    };
    for (const Case& c : cases) {
        KVStoSHP shapes;
        kvsObjType type = kvsLine;
        int count = 0;
        std::vector<std::pair<int, int>> ranges;
        std::string error;
        EXPECT_FALSE(shapes.ReadFromSHP(dir.folder(), c.name, type, count, ranges, error, true, nullptr, true, nullptr, true)) << c.name;
        EXPECT_NE(error.find(dir.file(c.file)), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(KVStoSHP::GetTypeSHP(dir.folder(), "absent"), kvsNone);
    EXPECT_EQ(KVStoSHP::GetTypeSHP(dir.folder(), "junk"), kvsNone);
    // GetTypeSHP reads only the header, so the cut file still reports lines, while the junk bytes
    // give no type.
    EXPECT_EQ(KVStoSHP::GetTypeSHP(dir.folder(), "cut"), kvsLine);
}

// Damaged records inside an otherwise sound shapefile: the record named.
TEST(KVStoSHP, ReadFromShpNamesTheFirstDamagedRecord)
{
    TempDir dir;
    WriteExisting(dir, "good", SHPT_ARC);
    const std::string shp = dir.read("good.shp"), shx = dir.read("good.shx");
    // Two lines of two vertices: records of 8 + 80 bytes at 100 and 188.
    ASSERT_EQ(shp.size(), 276u);
    auto patched = [](std::string bytes, size_t at, std::string_view with) {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string shp, shx;
        int record;
    };
    // Offsets follow the standard layout. 188 + 8 is the second record's shape type, and 100 + 8 +
    // 40 is the first record's vertex count, which comes after the type, box and part count. In
    // the .shx, 108 is the second entry's offset and 104 is the first entry's length in words.
    const Case cases[] = {
        {"second record a polygon", patched(shp, 188 + 8, std::string("\x05\0\0\0", 4)), shx, 2},
        {"first record claims 1000 vertices", patched(shp, 100 + 8 + 40, std::string("\xE8\x03\0\0", 4)), shx, 1},
        {"second index entry beyond the file", shp, patched(shx, 100 + 8, std::string("\0\0\x10\0", 4)), 2},
        {"first index entry shorter than a type", shp, patched(shx, 100 + 4, std::string("\0\0\0\1", 4)), 1},
    };
    for (const Case& c : cases) {
        dir.write("bad.shp", c.shp);
        dir.write("bad.shx", c.shx);
        KVStoSHP shapes;
        kvsObjType type = kvsLine;
        int count = 0;
        std::vector<std::pair<int, int>> ranges;
        std::string error;
        EXPECT_FALSE(shapes.ReadFromSHP(dir.folder(), "bad", type, count, ranges, error, true, nullptr, true, nullptr, true))
            << c.what;
        // The message counts records from 1, while the ids given by AddLine count from 0.
        EXPECT_NE(error.find("запись " + std::to_string(c.record) + " не читается"), std::string::npos)
            << c.what << ": " << error;
    }
    // A Null shape among the lines is carried over.
    dir.write("null.shp", patched(shp, 188 + 8, std::string("\0\0\0\0", 4)));
    dir.write("null.shx", shx);
    KVStoSHP shapes;
    kvsObjType type = kvsLine;
    int count = 0;
    std::vector<std::pair<int, int>> ranges;
    std::string error;
    EXPECT_TRUE(shapes.ReadFromSHP(dir.folder(), "null", type, count, ranges, error, true, nullptr, true, nullptr, true))
        << error;
    EXPECT_EQ(count, 2);
}

// With StartWriting the shapes never pass through the temporary folder: a
// temporary folder that cannot be used changes nothing. The target stays as
// it was until the first write, which puts old and new shapes in place.
TEST(KVStoSHP, StartWritingPutsTheShapesBesideTheTarget)
{
    TempDir dir;
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    ::setenv("TMPDIR", dir.file("no-such-folder").c_str(), 1);
    struct Restore {
        std::string saved;
        bool had;
        // Puts TMPDIR back, or removes it if it was unset, even when an ASSERT leaves the test
        // early.
        ~Restore() { had ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR"); }
    } restore{savedTmp, tmp != nullptr};

    WriteExisting(dir, "old", SHPT_ARC);
    const std::string oldShp = dir.read("old.shp");
    std::string error;
    {
        // Without StartWriting the first shape needs the temporary folder.
        KVStoSHP spooled;
        KVStoSHP::Line line = Doubled({{5, 5}, {6, 9}});
        EXPECT_FALSE(spooled.AddLine(line, error));
        EXPECT_NE(error.find("временный файл"), std::string::npos) << error;
    }
    {
        KVStoSHP shapes;
        kvsObjType type = kvsLine;
        int count = 0;
        std::vector<std::pair<int, int>> ranges;
        ASSERT_TRUE(shapes.ReadFromSHP(dir.folder(), "old", type, count, ranges, error, true, nullptr, true, nullptr, true));
        ASSERT_TRUE(shapes.StartWriting(dir.folder(), "old", error)) << error;
        for (int i = 0; i < 3; ++i) {
            KVStoSHP::Line line = Doubled({{double(i), 5}, {6, 9}});
            ASSERT_TRUE(shapes.AddLine(line, error)) << error;
            // Ids follow the two records read by ReadFromSHP: 2, 3 and 4.
            EXPECT_EQ(line.id, 2 + i);
        }
        // Shapes already added go only to the new files beside the target until the first write
        // renames them into place.
        EXPECT_EQ(dir.read("old.shp"), oldShp);  // untouched before the write
        ASSERT_TRUE(Write(shapes, dir, "old", kvsLine, error)) << error;
        KVStoSHP::Line last = Doubled({{-1, -1}, {0, 0}});
        ASSERT_TRUE(shapes.AddLine(last, error));
        ASSERT_TRUE(Write(shapes, dir, "old", kvsLine, error)) << error;
    }
    Shp shp = OpenShp(dir, "old");
    ASSERT_TRUE(shp);
    ASSERT_EQ(shp->nRecords, 6);
    EXPECT_EQ(shp->adBoundsMin[0], -1);
    EXPECT_EQ(shp->adBoundsMax[1], 9);
    // After the header, the new file must begin with the old records byte for byte, so they are
    // copied unchanged.
    EXPECT_EQ(dir.read("old.shp").substr(100, oldShp.size() - 100), oldShp.substr(100));
    Obj added(SHPReadObject(shp.get(), 4));
    // Record 4 is the third added line (i = 2), whose first vertex x is 2.
    EXPECT_EQ(added->padfX[0], 2);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"old.shp", "old.shx"}));

    // Started but never written: the target as it was, nothing left beside it.
    const std::string before = dir.read("old.shp");
    {
        // Without ReadFromSHP the target's old shapes are not carried over. The object is
        // destroyed before any write, so the new files beside the target must be removed and the
        // target left as it was.
        KVStoSHP shapes;
        ASSERT_TRUE(shapes.StartWriting(dir.folder(), "old", error)) << error;
        KVStoSHP::Line line = Doubled({{0, 0}, {1, 1}});
        ASSERT_TRUE(shapes.AddLine(line, error));
    }
    EXPECT_EQ(dir.read("old.shp"), before);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"old.shp", "old.shx"}));
}

TEST(KVStoSHP, StopDuringReadGivesUp)
{
    TempDir dir;
    WriteExisting(dir, "old", SHPT_ARC);
    // The event is constructed with true and passed as `cancel`; the read must give up with the
    // stop text in `error`.
    platform::ManualResetEvent cancel(true);
    KVStoSHP shapes;
    kvsObjType type = kvsLine;
    int count = 0;
    std::vector<std::pair<int, int>> ranges;
    std::string error;
    EXPECT_FALSE(shapes.ReadFromSHP(dir.folder(), "old", type, count, ranges, error, true, nullptr, true, &cancel, true));
    EXPECT_NE(error.find("прервано"), std::string::npos);
}

TEST(KVStoSHP, FailedWriteKeepsTheShapesForTheNextCall)
{
    TempDir dir;
    KVStoSHP shapes;
    std::string error;
    KVStoSHP::Line line = Doubled({{0, 0}, {1, 1}});
    ASSERT_TRUE(shapes.AddLine(line, error));
    int count = 0;
    std::vector<int> ids;
    // The folder does not exist, so the write fails. The error names the .shp it could not write,
    // and GetLastError returns the same text.
    EXPECT_FALSE(shapes.WriteToSHP(dir.folder() + "missing/", "x", kvsLine, count, ids, error, nullptr, true, nullptr));
    EXPECT_NE(error.find(dir.folder() + "missing/x.shp"), std::string::npos) << error;
    EXPECT_EQ(shapes.GetLastError(), error);

    KVStoSHP::Point point;
    // The component already holds lines, so the point is refused and its id set to -1.
    EXPECT_FALSE(shapes.AddPoint(point, error));  // a line shapefile takes no points
    EXPECT_EQ(point.id, -1);
    // The line added before the failed write is still held, so this write puts it in place.
    ASSERT_TRUE(Write(shapes, dir, "x", kvsLine, error)) << error;
    Shp shp = OpenShp(dir, "x");
    ASSERT_TRUE(shp);
    EXPECT_EQ(shp->nRecords, 1);
    // The held shapes are lines, so a point shapefile cannot be written from them.
    EXPECT_FALSE(Write(shapes, dir, "x", kvsPoint, error));
}

TEST(KVStoSHP, UnwrittenShapesAreDroppedAtTheEnd)
{
    TempDir dir;
    {
        KVStoSHP shapes;
        std::string error;
        KVStoSHP::Line line = Doubled({{0, 0}, {1, 1}});
        ASSERT_TRUE(shapes.AddLine(line, error));
        ASSERT_TRUE(Write(shapes, dir, "x", kvsLine, error));
        ASSERT_TRUE(shapes.AddLine(line, error));  // never written
    }
    Shp shp = OpenShp(dir, "x");
    ASSERT_TRUE(shp);
    EXPECT_EQ(shp->nRecords, 1);
    // One two-vertex line takes 8 (record header) + 4 (type) + 32 (box) + 12 (part and point
    // counts and one part start) + 32 (two points). Only the written record is present; the line
    // added later is dropped.
    EXPECT_EQ(std::filesystem::file_size(dir.file("x.shp")), 100u + 8 + 4 + 32 + 12 + 32);
}

// A stopped pass as the run makes it: every added shape has its row, the
// shapefile is still written and matches the table.
TEST(KVStoSHP, StoppedPassKeepsShapesAndRowsInStep)
{
    TempDir dir;
    platform::ManualResetEvent cancel;
    KVStoSHP shapes;
    CODBCTable table;
    COutFieldArray fields;
    ledgra::AppendDefaultFields(fields);
    table.OpenDBFfromPath(dir.folder());
    ASSERT_EQ(fields.CreateTable(table, "lines", 0), 1);
    std::string error;
    // The stop is set at the seventh shape but adding goes on. Each line's id must equal the table
    // row made for it.
    for (int i = 0; i < 10; ++i) {
        if (i == 6) cancel.Set();
        KVStoSHP::Line line = Doubled({{double(i), 0}, {double(i), 1}});
        shapes.AddLine(line, error);
        int r = table.AddRecord(0);
        EXPECT_EQ(r, line.id);
        table.SetFieldValue(r, "N", static_cast<short>(2));
    }
    // The set event is passed to the write, yet all ten shapes must reach the file, matching the
    // table's ten rows.
    EXPECT_TRUE(Write(shapes, dir, "lines", kvsLine, error, &cancel)) << error;
    ASSERT_EQ(table.SaveChanges(), 1);
    Shp shp = OpenShp(dir, "lines");
    DBFHandle dbf = DBFOpen(dir.file("lines.dbf").c_str(), "rb");
    ASSERT_TRUE(shp && dbf);
    EXPECT_EQ(shp->nRecords, 10);
    EXPECT_EQ(DBFGetRecordCount(dbf), 10);
    DBFClose(dbf);
}

}  // namespace
