/*
 * Checks where each object lies against the map-sheet frame its file belongs to, and writes the
 * sheet frames as a polygon shapefile. SheetPlacementCheck is built once from a projection
 * definition and the list of object files: each sheet name is parsed into a frame, the frame is
 * projected through FrameProjector into a ring, and the ring is cached with quick inner and outer
 * boxes. Object is then called for each object with its file's path, and it updates that sheet's
 * counts. Outside and WarningTexts report the sheets with misplaced objects. WriteSheetFrames
 * projects the frames the same way, writes the polygons, the DBF rows and the .prj under temporary
 * names, and lets TargetCommit switch them in together.
 */
#include "converter/core/sheetframes.h"

#include "components/ledgra/ODBCTable.h"
#include "components/vexor/KVStoSHP.h"
#include "converter/core/fieldsets.h"
#include "converter/core/run.h"
#include "converter/core/targetcommit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace zent6 {

// ---------------------------------------------------------------------------
// SheetPlacementCheck

namespace {

// Even-odd ray casting: each edge (ring[j], ring[i]), with j trailing i so that the last point
// pairs with the first, that crosses the horizontal line through y to the right of x flips the
// result. The first test makes a.y differ from b.y, so the division never sees zero. The ring must
// not be empty.
bool InsideRing(const std::vector<FramePoint>& ring, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const FramePoint& a = ring[i];
        const FramePoint& b = ring[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Distance to the nearest segment joining consecutive ring points. The point is projected onto
// each segment and clamped to its ends. A zero-length segment gives t = 0, which is the distance
// to that point.
double DistanceToRing(const std::vector<FramePoint>& ring, double x, double y)
{
    double best = HUGE_VAL;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const double ax = ring[i - 1].x, ay = ring[i - 1].y, bx = ring[i].x, by = ring[i].y;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

}  // namespace

struct SheetPlacementCheck::Sheet {
    SheetCount count;
    std::vector<FramePoint> ring;
    double tolerance = 0;  // in the system's units
    // A box inside the frame (every point in it is inside) and one around it
    // widened by the tolerance (every point out of it is outside).
    double inX0 = 0, inX1 = 0, inY0 = 0, inY1 = 0;
    double outX0 = 0, outX1 = 0, outY0 = 0, outY1 = 0;

    // Tests run from cheapest to dearest. Only a point that falls between the two boxes pays for
    // the ring tests.
    bool Outside(double x, double y) const
    {
        if (x >= inX0 && x <= inX1 && y >= inY0 && y <= inY1) return false;
        if (x < outX0 || x > outX1 || y < outY0 || y > outY1) return true;
        // A point just outside the curved frame, but within tolerance of it, still counts as
        // inside.
        return !InsideRing(ring, x, y) && DistanceToRing(ring, x, y) > tolerance;
    }
};

SheetPlacementCheck::SheetPlacementCheck(const std::string& definition, const std::vector<File>& files)
{
    FrameProjector projector(definition);
    if (!projector.ok()) return;
    // Several files of one sheet share one Sheet. If a name fails to parse, its entry stays null,
    // so its files get no byPath_ entry and Object ignores their objects.
    std::map<std::string, Sheet*> bySheet;
    constexpr int kPerEdge = 16;
    for (const File& file : files) {
        Sheet*& sheet = bySheet[file.sheet];
        if (!sheet) {
            SheetFrame frame;
            if (!ParseSheetName(file.sheet, frame)) continue;
            auto made = std::make_unique<Sheet>();
            made->ring = projector.Ring(frame, kPerEdge);
            if (made->ring.empty()) continue;
            made->count.sheet = file.sheet;
            // Example: at 1:100 000 the tolerance is 100000 / 100 = 1000 m. In a geographic system
            // it becomes 1000 / 111320 ≈ 0.009 degrees, taking one degree as 111 320 m.
            made->count.toleranceMetres = frame.scale / 100.0;  // 1 km at 1:100 000
            made->tolerance = projector.geographic() ? made->count.toleranceMetres / 111320.0
                                                     : made->count.toleranceMetres;
            // Edges in ring order: west 0..n, north n..2n, east 2n..3n, south 3n..4n.
            const auto& r = made->ring;
            // Each edge spans kPerEdge + 1 points and shares its end points with its neighbours.
            // For edge(3) to stay in range, the ring needs at least 4 × 16 + 1 = 65 points.
            auto edge = [&](int e) { return std::span<const FramePoint>(r.data() + e * kPerEdge, kPerEdge + 1); };
            // The inner box takes the innermost x of the west and east edges and the innermost y
            // of the south and north edges. It stays inside the frame even when the projected
            // edges bow.
            made->inX0 = -HUGE_VAL, made->inX1 = HUGE_VAL, made->inY0 = -HUGE_VAL, made->inY1 = HUGE_VAL;
            for (const FramePoint& p : edge(0)) made->inX0 = std::max(made->inX0, p.x);
            for (const FramePoint& p : edge(2)) made->inX1 = std::min(made->inX1, p.x);
            for (const FramePoint& p : edge(3)) made->inY0 = std::max(made->inY0, p.y);
            for (const FramePoint& p : edge(1)) made->inY1 = std::min(made->inY1, p.y);
            made->outX0 = made->outY0 = HUGE_VAL;
            made->outX1 = made->outY1 = -HUGE_VAL;
            for (const FramePoint& p : r) {
                made->outX0 = std::min(made->outX0, p.x - made->tolerance);
                made->outX1 = std::max(made->outX1, p.x + made->tolerance);
                made->outY0 = std::min(made->outY0, p.y - made->tolerance);
                made->outY1 = std::max(made->outY1, p.y + made->tolerance);
            }
            sheet = made.get();
            sheets_.push_back(std::move(made));
        }
        // Pairs are kept in file order. Object scans them linearly and takes the last match for a
        // path.
        byPath_.emplace_back(file.path, sheet);
    }
}

SheetPlacementCheck::~SheetPlacementCheck() = default;

// An object is reduced to its bounding box, and it counts as outside when any of the box's four
// corners is outside.
void SheetPlacementCheck::Object(const std::string& path, std::span<const double> xs, std::span<const double> ys)
{
    if (sheets_.empty() || xs.empty()) return;
    // The objects of one file come one after another: the file's sheet is
    // looked up when the file changes.
    if (!lastKnown_ || lastPath_ != path) {
        last_ = nullptr;
        for (const auto& [p, sheet] : byPath_)
            if (p == path) last_ = sheet;
        lastPath_ = path;
        lastKnown_ = true;
    }
    if (!last_) return;
    double x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
    for (std::size_t i = 1; i < xs.size(); ++i) {
        x0 = std::min(x0, xs[i]), x1 = std::max(x1, xs[i]);
        y0 = std::min(y0, ys[i]), y1 = std::max(y1, ys[i]);
    }
    ++last_->count.objects;
    // Objects with non-finite coordinates are counted in objects but never as outside.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
    if (last_->Outside(x0, y0) || last_->Outside(x0, y1) || last_->Outside(x1, y0) || last_->Outside(x1, y1))
        ++last_->count.outside;
}

// Sheets are reported in the order their first file appeared, and only if at least one object fell
// outside.
std::vector<SheetPlacementCheck::SheetCount> SheetPlacementCheck::Outside() const
{
    std::vector<SheetCount> out;
    for (const auto& s : sheets_)
        if (s->count.outside > 0) out.push_back(s->count);
    return out;
}

std::vector<std::string> SheetPlacementCheck::WarningTexts() const
{
    std::vector<std::string> texts;
    for (const SheetCount& c : Outside())
        texts.push_back("Лист " + c.sheet + ": " + RussianCount(c.outside, "объект", "объекта", "объектов") + " из " +
                        GroupDigits(c.objects) + " вне рамки листа (дальше " +
                        GroupDigits(static_cast<std::int64_t>(c.toleranceMetres)) +
                        " м) — проверьте систему координат и порядок осей");
    return texts;
}

// ---------------------------------------------------------------------------
// The frames shapefile

bool WriteSheetFrames(const std::string& shpPath, const std::vector<std::string>& sheetNames,
                      const std::string& definition, const std::string& esriWkt, int encoding, std::string& error,
                      std::vector<std::string>* skipped, int* written)
{
    const std::string folder = ShapeFolder(shpPath), name = ShapeName(shpPath);
    if (name.empty()) {
        error = "Shape файл рамок называется ИМЯ.shp, а не " + shpPath;
        return false;
    }
    FrameProjector projector(definition);
    if (!projector.ok()) {
        error = projector.error();
        return false;
    }
    struct Row {
        std::string stored, nomen;
        int scale;
        std::vector<FramePoint> ring;
    };
    std::vector<Row> rows;
    std::vector<std::string> seen;
    // Repeated names are written once, keeping first order. An unparsable name is only skipped and
    // reported, but a frame that cannot be projected stops the whole write.
    for (const std::string& stored : sheetNames) {
        if (std::find(seen.begin(), seen.end(), stored) != seen.end()) continue;
        seen.push_back(stored);
        SheetFrame f;
        if (!ParseSheetName(stored, f)) {
            if (skipped) skipped->push_back(stored);
            continue;
        }
        Row r{stored, f.name, f.scale, projector.Ring(f)};
        if (r.ring.empty()) {
            error = "рамку листа " + stored + " нельзя перевести в систему координат " + definition.substr(0, 200);
            return false;
        }
        rows.push_back(std::move(r));
    }

    // The order Lock, CleanUp, CheckReplaceable is kept before anything is written. Everything
    // below goes to temporary names, so a failure leaves the existing frames file as it was.
    TargetCommit target(folder, name);
    if (!target.Lock(error)) return false;
    const std::string notice = target.CleanUp();
    (void)notice;
    if (!target.CheckReplaceable(error)) return false;
    // Only what this writer makes is switched in: any style or metadata of
    // the user's beside the frames stays as it is.
    target.LeaveAlone(".qml");
    target.LeaveAlone(".qmd");
    const std::string temp = target.TempName();

    KVStoSHP shapes;
    KVStoSHP::Line ring;
    for (Row& r : rows) {
        ring.points.clear();
        for (const FramePoint& p : r.ring) ring.points.push_back(XY(p.x, p.y));
        if (!shapes.AddPolygon(ring, error)) return false;
    }
    std::vector<int> ids;
    // Polygons are written in row order. The DBF records below follow the same order, so record i
    // describes shape i.
    if (!shapes.WriteToSHP(folder, temp, kvsPolygon, static_cast<int>(rows.size()), ids, error, nullptr, true,
                           nullptr))
        return false;

    CODBCTable table;
    table.OpenDBFfromPath(folder);
    const std::vector<DbfColumn> columns = {{"SHEET", 'C', 32, 0, 0}, {"NOMEN", 'C', 32, 0, 0},
                                            {"SCALE", 'N', 9, 0, 0}};
    // Encoding 0 selects the DOS table flag. Any other value creates the table with no flags.
    if (!table.Create(temp, columns, encoding == 0 ? kTableDos : 0u)) {
        error = table.GetLastError();
        return false;
    }
    for (const Row& r : rows) {
        const int record = table.AddRecord();
        if (record < 0) {
            error = table.GetLastError();
            return false;
        }
        table.SetTextN(record, 0, r.stored, false);
        table.SetTextN(record, 1, r.nomen, false);
        table.SetIntegerN(record, 2, r.scale);
    }
    if (!table.SaveChanges()) {
        error = table.GetLastError();
        return false;
    }
    table.Close();

    if (esriWkt.empty()) {
        // Without a WKT text, a .prj left from an earlier write is removed at commit, so it cannot
        // describe the new frames wrongly.
        target.RemoveOnCommit(".prj");
    } else {
        std::FILE* f = std::fopen(target.TempPath(".prj").c_str(), "wb");
        const bool ok = f && std::fwrite(esriWkt.data(), 1, esriWkt.size(), f) == esriWkt.size();
        // The result of fclose is checked as well, because buffered data is only flushed on
        // closing.
        if ((f && std::fclose(f) != 0) || !ok) {
            error = "Не удалось записать файл " + target.TargetPath(".prj");
            return false;
        }
    }
    if (!target.Commit(error)) return false;
    // The count is set only after a successful commit.
    if (written) *written = static_cast<int>(rows.size());
    return true;
}

}  // namespace zent6
