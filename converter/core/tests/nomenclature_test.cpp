/*
 * Tests the reading of national-grid map sheet names into frames (a canonical name, a scale and
 * bounds in degrees), the Gauss–Krüger zone numbering, and the built-in Gauss–Krüger projection
 * checked against PROJ. It also tests SuggestPlacement, which weighs sheet names, zone prefixes in
 * the eastings and whether vertices fall inside their frames to propose a coordinate system and an
 * axis order. ParseSheetName feeds both the frame checks and the helper SheetAt, which builds
 * synthetic evidence by projecting points of a frame with GaussKrugerForward. The last test closes
 * the loop on a generated sample database, reading its objects back through PROJ in the suggested
 * system.
 */
#include "converter/core/nomenclature.h"
#include "converter/core/catalogue.h"
#include "converter/core/objectfile.h"
#include "converter/core/sampledb.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>

using namespace zent6;

namespace {

// Degrees from degrees, minutes and seconds.
constexpr double D(double d, double m = 0, double s = 0) { return d + m / 60 + s / 3600; }

// One sheet name, the canonical form ParseSheetName must return for it, its scale denominator and
// its expected frame in degrees.
struct FrameCase {
    const char* name;
    const char* canonical;
    int scale;
    double south, north, west, east;
};

}  // namespace

// Frames written down from the grid's definition (rows of 4° from the
// equator, columns of 6° from 180° W, each scale cutting its parent row by
// row from the north-west), not computed by the code under test.
TEST(Nomenclature, SheetsOfEveryScaleFixTheirFrames)
{
    // Worked example: row N is the 14th letter, so it spans 13·4 = 52° to 56°; column 37 starts at
    // -180 + 36·6 = 36° and ends at 42°. A 1:100 000 sheet is one of 12×12 parts of 20′ by 30′
    // numbered row by row, so sheet 4 spans 37°30′–38° and sheet 13 opens the second row. A 1:5
    // 000 sheet cuts a 1:100 000 sheet into 16×16 parts of 1′15″ by 1′52.5″. Joined sheets widen
    // the frame, P-37,38 to 12°.
    const FrameCase cases[] = {
        {"N-37", "N-37", 1000000, 52, 56, 36, 42},
        {"N-37-А", "N-37-А", 500000, 54, 56, 36, 39},
        {"N-37-Г", "N-37-Г", 500000, 52, 54, 39, 42},
        {"IX-N-37", "IX-N-37", 300000, 52, D(53, 20), 40, 42},
        {"N-37-XIX", "N-37-XIX", 200000, D(53, 20), 54, 36, 37},
        {"N-37-ХIХ", "N-37-XIX", 200000, D(53, 20), 54, 36, 37},  // Cyrillic Х
        {"N-37-1", "N-37-1", 100000, D(55, 40), 56, 36, D(36, 30)},
        {"N-37-4", "N-37-4", 100000, D(55, 40), 56, D(37, 30), 38},  // Moscow's sheet
        {"N-37-13", "N-37-13", 100000, D(55, 20), D(55, 40), 36, D(36, 30)},
        {"N-37-144", "N-37-144", 100000, 52, D(52, 20), D(41, 30), 42},
        {"N-37-1-А", "N-37-1-А", 50000, D(55, 50), 56, 36, D(36, 15)},
        {"N-37-1-Г", "N-37-1-Г", 50000, D(55, 40), D(55, 50), D(36, 15), D(36, 30)},
        {"N-37-001-A", "N-37-1-А", 50000, D(55, 50), 56, 36, D(36, 15)},  // Latin, zeros
        {"n-37-1-g", "N-37-1-Г", 50000, D(55, 40), D(55, 50), D(36, 15), D(36, 30)},
        {"N-37-1-А-а", "N-37-1-А-а", 25000, D(55, 55), 56, 36, D(36, 7, 30)},
        {"N-37-1-А-г", "N-37-1-А-г", 25000, D(55, 50), D(55, 55), D(36, 7, 30), D(36, 15)},
        {"N-37-1-А-Б", "N-37-1-А-б", 25000, D(55, 55), 56, D(36, 7, 30), D(36, 15)},
        {"N-37-1-А-а-1", "N-37-1-А-а-1", 10000, D(55, 57, 30), 56, 36, D(36, 3, 45)},
        {"N-37-1-А-а-4", "N-37-1-А-а-4", 10000, D(55, 55), D(55, 57, 30), D(36, 3, 45), D(36, 7, 30)},
        {"N-37-1-(1)", "N-37-1-(1)", 5000, D(55, 58, 45), 56, 36, D(36, 1, 52.5)},
        {"N-37-1-(256)", "N-37-1-(256)", 5000, D(55, 40), D(55, 41, 15), D(36, 28, 7.5), D(36, 30)},
        {"М-37-1", "M-37-1", 100000, D(51, 40), 52, 36, D(36, 30)},   // Cyrillic М for the row
        {" N – 37 – 1 ", "N-37-1", 100000, D(55, 40), 56, 36, D(36, 30)},  // dashes and spaces
        {"N-1", "N-1", 1000000, 52, 56, -180, -174},
        {"A-31", "A-31", 1000000, 0, 4, 0, 6},
        {"P-37,38", "P-37,38", 1000000, 60, 64, 36, 48},  // joined at high latitude
        {"R-40-1,2", "R-40-1,2", 100000, D(71, 40), 72, 54, 55},
    };
    // SCOPED_TRACE tags each failure with its name, since one loop covers every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFrame f;
        std::string why;
        // why holds the refusal reason and is printed only if a valid name is refused.
        ASSERT_TRUE(ParseSheetName(c.name, f, &why)) << why;
        EXPECT_EQ(f.name, c.canonical);
        EXPECT_EQ(f.scale, c.scale);
        // A tolerance of 1e-9 degrees allows nothing beyond rounding in the frame arithmetic.
        EXPECT_NEAR(f.south, c.south, 1e-9);
        EXPECT_NEAR(f.north, c.north, 1e-9);
        EXPECT_NEAR(f.west, c.west, 1e-9);
        EXPECT_NEAR(f.east, c.east, 1e-9);
    }
}

TEST(Nomenclature, NamesThatAreNoSheetAreRefusedWithAReason)
{
    // The names cover rows, columns and sheet numbers out of range, a letter past a level's four,
    // one level too many, an empty part, a wrong prefix, numbering mixed across scales, joins of
    // sheets that are not neighbours, and a reversed order. Each one must fail with a non-empty
    // reason.
    for (const char* name : {"", "Лист 5", "N-61", "N-0", "W-37", "N-37-145", "N-37-0", "N-37-XXXVII", "N-37-1-Д",
                             "N-37-1-А-д", "N-37-1-А-а-5", "N-37-1-А-а-1-1", "N-37-1-(257)", "N-37--1", "X-N-37",
                             "N-37-XIX-1", "N-37,39", "N-37-1,3", "A-37 (Ю.П.)", "37-N"}) {
        SCOPED_TRACE(name);
        SheetFrame f;
        std::string why;
        EXPECT_FALSE(ParseSheetName(name, f, &why));
        EXPECT_FALSE(why.empty());
    }
    SheetFrame f;
    std::string why;
    // The name marked as southern gets its own reason, which is checked by a phrase it contains
    // rather than just by being non-empty.
    ParseSheetName("A-37 (Ю.П.)", f, &why);
    EXPECT_NE(why.find("южного полушария"), std::string::npos) << why;
}

// Zones of 6° counted eastwards from Greenwich; column 37 is zone 7.
TEST(Nomenclature, ZonesAtTheirEdges)
{
    // A zone is floor(lon/6)+1 once the longitude is brought into 0..360. So -180 becomes 180 and
    // zone 31, -0.001 becomes 359.999 and zone 60, and both 186 and -174 land in zone 32.
    const std::pair<double, int> cases[] = {{0.0, 1},    {5.999, 1},   {6.0, 2},    {35.999, 6}, {36.0, 7},
                                            {41.999, 7}, {42.0, 8},    {179.9, 30}, {-180.0, 31}, {-0.001, 60},
                                            {186.0, 32}, {-174.0, 32}};
    for (const auto& [lon, zone] : cases) EXPECT_EQ(GaussKrugerZone(lon), zone) << lon;
    // A sheet's zone follows its column: column 37 begins at 36° and is zone 7, column 1 begins at
    // -180° and is zone 31, and the joined R-40-1,2 at 54°–55° is zone 10.
    const std::pair<const char*, int> sheets[] = {{"N-36", 6}, {"N-37", 7}, {"N-38", 8}, {"N-37-12", 7},
                                                  {"N-1", 31}, {"N-60", 30}, {"R-40-1,2", 10}};
    for (const auto& [name, zone] : sheets) {
        SheetFrame f;
        ASSERT_TRUE(ParseSheetName(name, f));
        EXPECT_EQ(f.Zone(), zone) << name;
    }
}

namespace {

// PROJ's own transformation from Pulkovo 1942 latitude and longitude into
// a projected system, in the order a GIS takes them (easting first).
class ProjTransform {
public:
    // Builds the transform from source to target, then replaces it with PROJ's normalised copy so
    // that coordinates go easting or longitude first. The raw object is destroyed because
    // normalising yields a separate object. If either step fails, pj_ stays null and ok() reports
    // it.
    explicit ProjTransform(const char* target, const char* source = "EPSG:4284")
    {
        ctx_ = proj_context_create();
        PJ* raw = proj_create_crs_to_crs(ctx_, source, target, nullptr);
        pj_ = raw ? proj_normalize_for_visualization(ctx_, raw) : nullptr;
        proj_destroy(raw);
    }
    ~ProjTransform()
    {
        proj_destroy(pj_);
        proj_context_destroy(ctx_);
    }
    bool ok() const { return pj_ != nullptr; }
    // Coordinates are passed in the normalised order (longitude or easting first), with the third
    // and fourth components set to zero.
    PJ_COORD Forward(double a, double b) const { return proj_trans(pj_, PJ_FWD, proj_coord(a, b, 0, 0)); }

private:
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};

}  // namespace

// Our own Gauss–Krüger projection (used to place the sample and to weigh the
// evidence) against PROJ's, across a zone.
TEST(Nomenclature, GaussKrugerAgreesWithProj)
{
    // EPSG:28407 is zone 7 of the Pulkovo 1942 Gauss–Krüger system, the same system the
    // suggestions below name.
    ProjTransform zone7("EPSG:28407");
    ASSERT_TRUE(zone7.ok());
    // Latitudes from 41° to 68.5° and longitudes across the whole zone, up to just short of its
    // eastern edge, must agree within a millimetre.
    for (double lat : {41.0, 52.0, 55.75, 68.5}) {
        for (double lon : {36.0, 37.62, 39.0, 41.99}) {
            const GkPoint ours = GaussKrugerForward(lat, lon, 7);
            // After normalisation PROJ takes longitude first, hence the reversed arguments.
            const PJ_COORD theirs = zone7.Forward(lon, lat);
            EXPECT_NEAR(ours.easting, theirs.xy.x, 0.001) << lat << " " << lon;
            EXPECT_NEAR(ours.northing, theirs.xy.y, 0.001) << lat << " " << lon;
        }
    }
}

namespace {

// A sheet's sample: vertices spread over its frame's middle, projected into
// `zone`; `offset` moves the eastings (-zone·10⁶ takes the zone number off),
// `swap` stores the northing first.
PlacementEvidence::Sheet SheetAt(const std::string& name, int zone, double offset = 0, bool swap = false,
                                 double shiftNorth = 0, const std::string& coordinatesOf = "")
{
    PlacementEvidence::Sheet s;
    s.name = name;
    SheetFrame f;
    // The frame comes from coordinatesOf when that is given, so a sample can carry one sheet's
    // name but another sheet's coordinates. A name that is no sheet falls back to the frame of
    // N-37-1.
    if (!ParseSheetName(coordinatesOf.empty() ? name : coordinatesOf, f)) {
        ParseSheetName("N-37-1", f);
    }
    // Nine points lie on a diagonal from near the south-east corner (i=1: 10% up, 90% across) to
    // near the north-west corner (i=9). All of them are strictly inside the frame unless
    // shiftNorth moves them.
    for (int i = 1; i < 10; ++i) {
        const double lat = f.south + (f.north - f.south) * i / 10.0 + shiftNorth;
        const double lon = f.west + (f.east - f.west) * (10 - i) / 10.0;
        const GkPoint p = GaussKrugerForward(lat, lon, zone);
        // The offset applies to the easting in either order, so when swap is set it shifts the
        // second coordinate.
        s.first.push_back(swap ? p.northing : p.easting + offset);
        s.second.push_back(swap ? p.easting + offset : p.northing);
    }
    return s;
}

}  // namespace

TEST(Nomenclature, SuggestionFromNamesAndCoordinates)
{
    // eastingIs names which stored coordinate holds the easting, 1 or 2 as the swapped case shows,
    // and is 0 when none is fixed. says lists fragments that must each appear in the explanation
    // text.
    struct Case {
        const char* what;
        std::vector<PlacementEvidence::Sheet> sheets;
        std::string definition;  // "" when nothing may be proposed
        int eastingIs;
        std::vector<std::string> says;
    };
    // The -7 000 000 offset strips the zone-7 prefix from the eastings. A shiftNorth of -3.0 moves
    // the points three degrees south, far outside their frames, while -0.5 puts them below a 1:100
    // 000 sheet that is only 20′ high. The last case projects sheet N-20 (-66° to -60°) into zone
    // 50, the zone its column gives, yet no definition is proposed.
    const std::vector<Case> cases = {
        {"names and prefix agree, easting first",
         {SheetAt("N-37-1", 7), SheetAt("N-37-2", 7), SheetAt("N-37-3", 7), SheetAt("N-37-4", 7)},
         "EPSG:28407", 1,
         {"СК-42, зона 7 (EPSG:28407)", "оси как в БД", "по номенклатуре листов N-37-1 … N-37-4",
          "префиксу зоны 7"}},
        {"stored in the surveyors' order",
         {SheetAt("N-37-1", 7, 0, true), SheetAt("N-37-2", 7, 0, true)},
         "EPSG:28407", 2, {"оси X↔Y", "N-37-1, N-37-2"}},
        {"names say zone 7, the prefix zone 8",
         {SheetAt("N-37-1", 8, 0, false, 0, "N-38-1"), SheetAt("N-37-2", 8, 0, false, 0, "N-38-2")}, "", 0,
         {"зона 7", "зона 8", "не предложена"}},
        {"no zone number in the coordinates, but inside the frames",
         {SheetAt("N-37-1", 7, -7000000.0), SheetAt("N-37-2", 7, -7000000.0)}, "EPSG:2497", 1,
         {"без префикса зоны", "осевой меридиан 39°"}},
        {"no zone number and elsewhere: a local system",
         {SheetAt("N-37-1", 7, -7000000.0, false, -3.0)}, "", 0, {"местная система", "не предложена"}},
        {"prefix and names agree, but the objects lie outside their sheets",
         {SheetAt("N-37-1", 7, 0, false, -0.5), SheetAt("N-37-2", 7, 0, false, -0.5)}, "", 0,
         {"вне рамок", "не предложена"}},
        {"no nomenclature: the prefix alone",
         {SheetAt("Лист 1", 7), SheetAt("Лист 2", 7)}, "EPSG:28407", 1,
         {"по префиксу зоны 7", "не по номенклатуре: «Лист 1», «Лист 2»"}},
        {"neither nomenclature nor a zone",
         {{"Лист 1", {37.5, 37.6}, {55.1, 55.2}}}, "", 0, {"не предложена"}},
        {"names but no coordinates", {{"N-37-1", {}, {}}}, "", 0, {"зона 7", "координат для проверки нет"}},
        {"a zone without a Pulkovo 1942 system", {SheetAt("N-20", 50)}, "", 1, {"вне зон СК-42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PlacementSuggestion s = SuggestPlacement({c.sheets});
        EXPECT_EQ(s.definition, c.definition) << s.text;
        // eastingIs is compared only when a definition is expected or a non-zero order is; without
        // a proposal the order may stay undetermined.
        if (!c.definition.empty() || c.eastingIs) {
            EXPECT_EQ(s.eastingIs, c.eastingIs) << s.text;
        }
        // swapXY() must be true exactly when the easting is the second coordinate.
        EXPECT_EQ(s.swapXY(), c.eastingIs == 2);
        for (const auto& piece : c.says) EXPECT_NE(s.text.find(piece), std::string::npos) << s.text;
    }
}

// The sample database proposes its own system, and read in that system with
// PROJ every object of every sheet lies inside the frame its sheet's name
// fixes.
TEST(Nomenclature, TheSampleLiesInsideItsSheetsInTheSuggestedSystem)
{
    zent_test::TempDir dir;
    SampleOptions options;
    options.objectsPerFile = 60;
    options.sheets = 14;  // two rows of the 1:100 000 grid
    // The database gets 60 objects in each of its 14 sheet files.
    ASSERT_TRUE(WriteSampleDatabase(dir.folder(), options, nullptr, nullptr));

    const PlacementSuggestion s = SuggestPlacementForDatabase(dir.folder());
    ASSERT_EQ(s.definition, "EPSG:28407") << s.text;
    EXPECT_EQ(s.eastingIs, 1);
    EXPECT_NE(s.text.find("N-37-1 … N-37-14, всего 14"), std::string::npos) << s.text;
    // A second argument of 12 leaves the proposal unchanged.
    EXPECT_EQ(SuggestPlacementForDatabase(dir.folder(), 12).definition, "EPSG:28407");

    // This runs in the inverse direction, from the suggested projected system back to geographic
    // Pulkovo 1942, easting first. The stored first coordinate is therefore fed in as x, which
    // matches eastingIs being 1.
    ProjTransform toGeographic("EPSG:4284", s.definition.c_str());
    ASSERT_TRUE(toGeographic.ok());
    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    ObjectFileReader reader;
    ObjectRecord r;
    std::size_t vertices = 0;
    // Walks every sheet under each entry of kvsNumbers, opening its object file by index and
    // transforming every vertex.
    for (std::size_t k = 0; k < c.kvsNumbers().size(); ++k) {
        for (const SheetEntry& e : c.sheetsByKvs()[k]) {
            SheetFrame f;
            ASSERT_TRUE(ParseSheetName(e.label, f)) << e.label;
            ASSERT_TRUE(reader.open(c.ObjectFilePath(static_cast<int>(k), e.index)));
            while (reader.next(r)) {
                for (std::size_t v = 0; v < reader.xs().size(); ++v, ++vertices) {
                    const PJ_COORD ll = toGeographic.Forward(reader.xs()[v], reader.ys()[v]);
                    // The inequalities are strict, so a vertex lying exactly on a frame edge would
                    // fail too.
                    ASSERT_TRUE(ll.lp.lam > f.west && ll.lp.lam < f.east && ll.lp.phi > f.south && ll.lp.phi < f.north)
                        << e.label << ": " << ll.lp.lam << " " << ll.lp.phi;
                }
            }
            reader.close();
        }
    }
    // Guards against the loops passing because they found no objects at all.
    EXPECT_GT(vertices, 1000u);
}
