// The GDAL driver against the converter: GDAL reading a database through the
// driver must see exactly what it sees in the shapefiles zent6-convert --all
// writes from the same database.
#include "converter/core/objectfile.h"
#include "converter/core/palette.h"
#include "converter/core/qmlstyle.h"
#include "converter/core/sampledb.h"
#include "listener.h"
#include "temp_dir.h"

#include <gdal_priv.h>
#include <ogr_featurestyle.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// The driver remembers counts and extents in the user's cache folder: here
// a folder of the test's own.
const std::string& CacheHome()
{
    static zent_test::TempDir home;
    static const std::string path = home.path().string();
    return path;
}

void RegisterOnce()
{
    static const bool done = [] {
        ::setenv("XDG_CACHE_HOME", CacheHome().c_str(), 1);
        ::setenv("GDAL_DRIVER_PATH", ZENT6_PLUGIN_DIR, 1);
        GDALAllRegister();
        return true;
    }();
    (void)done;
}

Dataset OpenWith(const std::string& path, const char* driver, std::vector<std::string> options = {})
{
    RegisterOnce();
    const char* drivers[] = {driver, nullptr};
    std::vector<const char*> opts;
    for (const auto& o : options) opts.push_back(o.c_str());
    opts.push_back(nullptr);
    return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, opts.data()));
}

// Collects GDAL's warnings while alive.
struct WarningCatcher {
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    WarningCatcher()
    {
        messages().clear();
        CPLPushErrorHandler([](CPLErr level, CPLErrorNum, const char* text) {
            if (level == CE_Warning) messages().push_back(text);
        });
    }
    ~WarningCatcher() { CPLPopErrorHandler(); }
};

class Zent6Driver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new zent_test::TempDir();
        zent6::SampleOptions options;
        std::string error;
        ASSERT_TRUE(zent6::WriteSampleDatabase(db(), options, nullptr, &error)) << error;
        std::ofstream(dir_->file("default.pal"), std::ios::binary) << zent6::DefaultPaletteBytes();
        const std::string command = std::string("'") + ZENT6_CONVERT + "' --db '" + db() + "' --all --out-dir '" +
                                    out() + "' --mode overwrite --encoding windows --quiet --palette '" +
                                    dir_->file("default.pal") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string db() { return dir_->file("db"); }
    static std::string out() { return dir_->file("out"); }

    static zent_test::TempDir* dir_;
};
zent_test::TempDir* Zent6Driver::dir_ = nullptr;

void ExpectSameFeature(OGRFeature* mine, OGRFeature* theirs, const std::string& where)
{
    ASSERT_NE(mine, nullptr) << where;
    ASSERT_NE(theirs, nullptr) << where;
    EXPECT_EQ(mine->GetFID(), theirs->GetFID()) << where;
    OGRFeatureDefn* theirDefn = theirs->GetDefnRef();
    for (int i = 0; i < theirDefn->GetFieldCount(); ++i) {
        const char* name = theirDefn->GetFieldDefn(i)->GetNameRef();
        const int j = mine->GetFieldIndex(name);
        ASSERT_GE(j, 0) << where << " field " << name;
        if (theirDefn->GetFieldDefn(i)->GetType() == OFTReal) {
            EXPECT_NEAR(mine->GetFieldAsDouble(j), theirs->GetFieldAsDouble(i),
                        1e-9 * (1 + std::abs(theirs->GetFieldAsDouble(i))))
                << where << " field " << name;
        } else {
            EXPECT_STREQ(mine->GetFieldAsString(j), theirs->GetFieldAsString(i)) << where << " field " << name;
        }
    }
    OGRGeometry* a = mine->GetGeometryRef();
    OGRGeometry* b = theirs->GetGeometryRef();
    if (b == nullptr || b->IsEmpty()) {
        EXPECT_TRUE(a == nullptr || a->IsEmpty()) << where;
        return;
    }
    ASSERT_NE(a, nullptr) << where;
    char* wa = nullptr;
    char* wb = nullptr;
    a->exportToWkt(&wa);
    b->exportToWkt(&wb);
    EXPECT_STREQ(wa, wb) << where;
    CPLFree(wa);
    CPLFree(wb);
}

TEST_F(Zent6Driver, EveryLayerFeatureAttributeAndVertexMatchesTheConverter)
{
    Dataset ds = OpenWith(db(), "ZENT6");
    ASSERT_TRUE(ds) << CPLGetLastErrorMsg();
    EXPECT_STREQ(ds->GetDriver()->GetDescription(), "ZENT6");

    // Every shapefile the converter wrote is a layer of the same name.
    std::vector<std::string> shapefiles;
    for (const auto& entry : fs::directory_iterator(out()))
        if (entry.path().extension() == ".shp") shapefiles.push_back(entry.path().stem().string());
    ASSERT_FALSE(shapefiles.empty());
    EXPECT_EQ(static_cast<std::size_t>(ds->GetLayerCount()), shapefiles.size());

    for (const std::string& name : shapefiles) {
        OGRLayer* mine = ds->GetLayerByName(name.c_str());
        ASSERT_NE(mine, nullptr) << name;
        Dataset shp = OpenWith(out() + "/" + name + ".shp", "ESRI Shapefile");
        ASSERT_TRUE(shp) << name;
        OGRLayer* theirs = shp->GetLayer(0);
        EXPECT_EQ(mine->GetGeomType(), wkbFlatten(theirs->GetGeomType())) << name;
        EXPECT_EQ(mine->GetFeatureCount(), theirs->GetFeatureCount()) << name;

        // Same fields, types and widths, plus the sheet; Z alone has no fixed
        // width and decimals, so that readers show the stored value itself.
        OGRFeatureDefn* md = mine->GetLayerDefn();
        OGRFeatureDefn* td = theirs->GetLayerDefn();
        ASSERT_EQ(md->GetFieldCount(), td->GetFieldCount() + 1) << name;
        for (int i = 0; i < td->GetFieldCount(); ++i) {
            EXPECT_STREQ(md->GetFieldDefn(i)->GetNameRef(), td->GetFieldDefn(i)->GetNameRef());
            EXPECT_EQ(md->GetFieldDefn(i)->GetType(), td->GetFieldDefn(i)->GetType()) << name << i;
            if (std::string_view(md->GetFieldDefn(i)->GetNameRef()) == "Z") {
                EXPECT_EQ(md->GetFieldDefn(i)->GetWidth(), 0) << name;
                EXPECT_EQ(md->GetFieldDefn(i)->GetPrecision(), 0) << name;
            } else {
                EXPECT_EQ(md->GetFieldDefn(i)->GetWidth(), td->GetFieldDefn(i)->GetWidth()) << name << i;
            }
        }
        EXPECT_STREQ(md->GetFieldDefn(td->GetFieldCount())->GetNameRef(), "Sheet");

        mine->ResetReading();
        theirs->ResetReading();
        for (;;) {
            std::unique_ptr<OGRFeature> t(theirs->GetNextFeature());
            std::unique_ptr<OGRFeature> m(mine->GetNextFeature());
            if (!t) {
                EXPECT_EQ(m, nullptr) << name << ": more features than the shapefile";
                break;
            }
            ExpectSameFeature(m.get(), t.get(), name + " #" + std::to_string(t->GetFID()));
            if (::testing::Test::HasFailure()) return;
        }

        OGREnvelope a, b;
        if (theirs->GetFeatureCount() > 0) {
            ASSERT_EQ(mine->GetExtent(&a), OGRERR_NONE);
            ASSERT_EQ(theirs->GetExtent(&b), OGRERR_NONE);
            EXPECT_DOUBLE_EQ(a.MinX, b.MinX);
            EXPECT_DOUBLE_EQ(a.MaxY, b.MaxY);
        }
    }
}

TEST_F(Zent6Driver, LayersCarryTheEntryNameAndSheetNamesInUtf8)
{
    Dataset ds = OpenWith(db(), "ZENT6");
    ASSERT_TRUE(ds);
    const auto& entries = zent6::SampleKvsEntries();
    const std::string first = std::to_string(entries[0].number) + "_lines";
    OGRLayer* layer = ds->GetLayerByName(first.c_str());
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetMetadataItem("DESCRIPTION"), entries[0].name.c_str());
    // The converter's QGIS style, for the plugin to apply.
    EXPECT_EQ(std::string(layer->GetMetadataItem("STYLE", "QGIS")),
              zent6::QgisStyle(zent6::StyleGeometry::Lines, "COLORREF", "Text"));
    EXPECT_TRUE(layer->TestCapability(OLCStringsAsUTF8));
    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
    ASSERT_TRUE(f);
    EXPECT_EQ(std::string(f->GetFieldAsString("Sheet")), zent6::SampleSheetName(0));
}

TEST_F(Zent6Driver, RandomReadsAndFiltersAgreeWithSequentialReading)
{
    Dataset ds = OpenWith(db(), "ZENT6");
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(1);
    ASSERT_NE(layer, nullptr);
    std::vector<std::unique_ptr<OGRFeature>> all;
    layer->ResetReading();
    while (OGRFeature* f = layer->GetNextFeature()) all.emplace_back(f);
    ASSERT_GT(all.size(), 10u);
    EXPECT_TRUE(layer->TestCapability(OLCRandomRead));
    for (std::size_t fid : {all.size() - 1, std::size_t{0}, all.size() / 2, std::size_t{3}}) {
        std::unique_ptr<OGRFeature> f(layer->GetFeature(static_cast<GIntBig>(fid)));
        ASSERT_TRUE(f) << fid;
        EXPECT_TRUE(f->Equal(all[fid].get())) << fid;
    }
    EXPECT_EQ(layer->GetFeature(static_cast<GIntBig>(all.size())), nullptr);
    EXPECT_EQ(layer->GetFeature(-1), nullptr);

    // An attribute filter goes through GDAL's own machinery.
    const GIntBig colour = all[0]->GetFieldAsInteger64("Color");
    std::size_t expected = 0;
    for (const auto& f : all) expected += f->GetFieldAsInteger64("Color") == colour;
    ASSERT_EQ(layer->SetAttributeFilter(("Color = " + std::to_string(colour)).c_str()), OGRERR_NONE);
    EXPECT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(expected));
    layer->SetAttributeFilter(nullptr);

    // A spatial filter around a feature finds it.
    std::size_t probe = 0;
    while (all[probe]->GetGeometryRef() == nullptr || all[probe]->GetGeometryRef()->IsEmpty()) ++probe;
    OGREnvelope env;
    all[probe]->GetGeometryRef()->getEnvelope(&env);
    layer->SetSpatialFilterRect(env.MinX - 1, env.MinY - 1, env.MaxX + 1, env.MaxY + 1);
    layer->ResetReading();
    bool found = false;
    while (OGRFeature* f = layer->GetNextFeature()) {
        found = found || f->GetFID() == all[probe]->GetFID();
        delete f;
    }
    EXPECT_TRUE(found);
    layer->SetSpatialFilter(nullptr);
}

TEST_F(Zent6Driver, OpenOptionsGiveTheCoordinateSystemAndThePalette)
{
    {
        Dataset ds = OpenWith(db(), "ZENT6", {"SRS=EPSG:28407"});
        ASSERT_TRUE(ds);
        const OGRSpatialReference* srs = ds->GetLayer(0)->GetSpatialRef();
        ASSERT_NE(srs, nullptr);
        EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "28407");
    }
    EXPECT_FALSE(OpenWith(db(), "ZENT6", {"SRS=EPSG:999999999"}));
    EXPECT_FALSE(OpenWith(db(), "ZENT6", {"PALETTE=" + dir_->file("missing.pal")}));

    // An all-white palette makes every COLORREF white.
    std::ofstream(dir_->file("white.pal"), std::ios::binary) << std::string(768, '\x3f');
    Dataset ds = OpenWith(db(), "ZENT6", {"PALETTE=" + dir_->file("white.pal")});
    ASSERT_TRUE(ds);
    std::unique_ptr<OGRFeature> f(ds->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetFieldAsInteger64("COLORREF"), 0xFFFFFF);
}

TEST_F(Zent6Driver, TheCoordinateSystemOptionReadsOnlyARegularFileAndNeverTheNetwork)
{
    // A ".prj" the user names is read.
    {
        OGRSpatialReference zone7;
        zone7.importFromEPSG(28407);
        char* wkt = nullptr;
        const char* options[] = {"FORMAT=WKT1_ESRI", nullptr};
        ASSERT_EQ(zone7.exportToWkt(&wkt, options), OGRERR_NONE);
        std::ofstream(dir_->file("zone7.prj"), std::ios::binary) << wkt;
        OGRSpatialReference ref;
        ASSERT_EQ(ref.importFromWkt(wkt), OGRERR_NONE);
        CPLFree(wkt);
        Dataset ds = OpenWith(db(), "ZENT6", {"SRS=" + dir_->file("zone7.prj")});
        ASSERT_TRUE(ds);
        const OGRSpatialReference* srs = ds->GetLayer(0)->GetSpatialRef();
        ASSERT_NE(srs, nullptr);
        const char* byMeaning[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                   "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
        EXPECT_TRUE(srs->IsSame(&ref, byMeaning));
    }
    // A pipe of that name is refused at once (reading it would wait for a
    // writer forever), and so is a device.
    const std::string fifo = dir_->file("zone7.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(OpenWith(db(), "ZENT6", {"SRS=" + fifo}));
    EXPECT_FALSE(OpenWith(db(), "ZENT6", {"SRS=/dev/zero"}));
    // An address is not followed.
    zent_test::Listener server;
    ASSERT_TRUE(server.ok());
    for (const std::string& remote : {"/vsicurl/" + server.url("/zone7.prj"), server.url("/zone7.prj")}) {
        EXPECT_FALSE(OpenWith(db(), "ZENT6", {"SRS=" + remote})) << remote;
        EXPECT_FALSE(server.contacted()) << remote;
    }
}

TEST_F(Zent6Driver, IdentifiesTheFolderOrItsMarkerAndNothingElse)
{
    zent_test::TempDir copy;
    fs::copy(db(), copy.path() / "db", fs::copy_options::recursive);
    EXPECT_TRUE(OpenWith((copy.path() / "db").string(), "ZENT6"));
    EXPECT_TRUE(OpenWith((copy.path() / "db" / "ZENTBASE").string(), "ZENT6"));
    EXPECT_FALSE(OpenWith(out(), "ZENT6"));
    EXPECT_FALSE(OpenWith((copy.path() / "db" / "r42ind.dat").string(), "ZENT6"));
    // Update access is refused: the driver only reads. The refusal raises no
    // error, as with GDAL's own read-only drivers, so that a program trying
    // update first (QGIS) opens it read-only next without an error message.
    RegisterOnce();
    const char* drivers[] = {"ZENT6", nullptr};
    CPLErrorReset();
    EXPECT_EQ(GDALDataset::Open((copy.path() / "db").string().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers),
              nullptr);
    EXPECT_EQ(CPLGetLastErrorType(), CE_None) << CPLGetLastErrorMsg();
    EXPECT_TRUE(OpenWith((copy.path() / "db").string(), "ZENT6"));
}

TEST_F(Zent6Driver, ADamagedObjectFileGivesAWarningAndTheObjectsBeforeTheDamage)
{
    zent_test::TempDir copy;
    fs::copy(db(), copy.path() / "db", fs::copy_options::recursive);
    // Cut the first object file of the first entry in the middle of an object.
    const auto& entries = zent6::SampleKvsEntries();
    const fs::path victim = copy.path() / "db" / ("r42l" + std::to_string(entries[0].number) + ".0");
    ASSERT_TRUE(fs::exists(victim));
    const auto size = fs::file_size(victim);
    fs::resize_file(victim, size / 2 + 7);

    Dataset ds = OpenWith((copy.path() / "db").string(), "ZENT6");
    ASSERT_TRUE(ds);
    WarningCatcher warnings;
    GIntBig total = 0;
    for (int i = 0; i < ds->GetLayerCount(); ++i) {
        OGRLayer* layer = ds->GetLayer(i);
        while (OGRFeature* f = layer->GetNextFeature()) {
            ++total;
            delete f;
        }
    }
    EXPECT_GT(total, 0);
    ASSERT_FALSE(WarningCatcher::messages().empty());
    EXPECT_NE(WarningCatcher::messages()[0].find(victim.filename().string()), std::string::npos)
        << WarningCatcher::messages()[0];
}


// ---------------------------------------------------------------------------
// The converter and the driver read one database the same way at its edges.

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Appends a present КВС entry to the catalogue of `db`.
void AddKvsEntry(const fs::path& db, std::uint16_t number, const std::string& cp866Name)
{
    std::string count = ReadAll(db / "r42ind.ind");
    const unsigned n = static_cast<unsigned char>(count[0]) | static_cast<unsigned char>(count[1]) << 8;
    count[0] = static_cast<char>((n + 1) & 0xFF);
    count[1] = static_cast<char>((n + 1) >> 8);
    WriteAll(db / "r42ind.ind", count);
    std::string entries = ReadAll(db / "r42ind.dat");
    entries.resize(4 * n);
    entries += std::string{static_cast<char>(number & 0xFF), static_cast<char>(number >> 8), 0, 1};
    WriteAll(db / "r42ind.dat", entries);
    std::string names = ReadAll(db / "r42dat.dat");
    names.resize(65 * n);
    std::string name = cp866Name;
    name.resize(65, '\0');
    WriteAll(db / "r42dat.dat", names + name);
}

// What zent6-convert does with a database: exit code, and what it printed.
struct ConverterResult {
    int exit = -1;
    std::string out, err;
};

ConverterResult RunConverter(const std::string& arguments, const zent_test::TempDir& dir, const std::string& palette)
{
    const std::string command = std::string("'") + ZENT6_CONVERT + "' " + arguments + " --palette '" + palette +
                                "' >'" + dir.file("out.txt") +
                                "' 2>'" + dir.file("err.txt") + "'";
    const int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadAll(dir.file("out.txt")), ReadAll(dir.file("err.txt"))};
}

// Features per layer name as the driver gives them (a name twice is an error).
std::map<std::string, GIntBig> DriverLayers(GDALDataset& ds)
{
    std::map<std::string, GIntBig> layers;
    for (int i = 0; i < ds.GetLayerCount(); ++i) {
        OGRLayer* layer = ds.GetLayer(i);
        EXPECT_TRUE(layers.emplace(layer->GetName(), layer->GetFeatureCount()).second)
            << "two layers named " << layer->GetName();
    }
    return layers;
}

// Shapes per shapefile name as zent6-convert --all wrote them.
std::map<std::string, GIntBig> ConverterLayers(const std::string& folder)
{
    std::map<std::string, GIntBig> layers;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".shp") continue;
        Dataset shp = OpenWith(entry.path().string(), "ESRI Shapefile");
        EXPECT_TRUE(shp) << entry.path();
        if (shp) layers[entry.path().stem().string()] = shp->GetLayer(0)->GetFeatureCount();
    }
    return layers;
}

}  // namespace

// Two catalogue entries with one КВС number share their object files (named
// by the number): both programs keep the first entry, give its objects once
// and say what they left out.
TEST_F(Zent6Driver, ADuplicateKvsNumberGivesItsObjectsOnceInBothPrograms)
{
    zent_test::TempDir copy;
    const fs::path db = copy.path() / "db";
    fs::copy(Zent6Driver::db(), db, fs::copy_options::recursive);
    const auto& entries = zent6::SampleKvsEntries();
    AddKvsEntry(db, entries[0].number, "\x84\xe3\xa1\xab\xa8\xaa\xa0\xe2");  // "Дубликат" in cp866

    WarningCatcher warnings;
    Dataset ds = OpenWith(db.string(), "ZENT6");
    ASSERT_TRUE(ds);
    bool said = false;
    for (const auto& w : WarningCatcher::messages()) said = said || w.find("дважды") != std::string::npos;
    EXPECT_TRUE(said);
    const auto viaDriver = DriverLayers(*ds);

    const ConverterResult r = RunConverter("--db '" + db.string() + "' --all --out-dir '" + copy.file("out") +
                                               "' --mode overwrite --quiet",
                                           copy, dir_->file("default.pal"));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("дважды"), std::string::npos) << r.err;
    EXPECT_EQ(ConverterLayers(copy.file("out")), viaDriver);
    // The same objects as before the entry was added.
    Dataset original = OpenWith(Zent6Driver::db(), "ZENT6");
    EXPECT_EQ(DriverLayers(*original), viaDriver);
}

// The marker, the catalogue and the object files decide alike in both
// programs: a marker that is not a regular file marks nothing, an empty
// catalogue is refused, and an object file that cannot be read drops its
// sheet with a warning that names the file.
TEST_F(Zent6Driver, TheConverterAndTheDriverAgreeAtTheEdges)
{
    const auto& entries = zent6::SampleKvsEntries();
    const std::string victim = "r42l" + std::to_string(entries[0].number) + ".0";
    struct Case {
        const char* what;
        std::function<void(const fs::path& db)> damage;
        bool opens;
        const char* warning;  // a text both must say, or null
    };
    const std::vector<Case> cases{
        {"a marker that is a folder", [](const fs::path& db) { fs::remove(db / "ZENTBASE"); fs::create_directory(db / "ZENTBASE"); }, false, nullptr},
        {"a marker that is a pipe", [](const fs::path& db) { fs::remove(db / "ZENTBASE"); ::mkfifo((db / "ZENTBASE").c_str(), 0644); }, false, nullptr},
        {"a marker that is a broken link", [](const fs::path& db) { fs::remove(db / "ZENTBASE"); fs::create_symlink(db / "nowhere", db / "ZENTBASE"); }, false, nullptr},
        {"a marker spelt in lower case", [](const fs::path& db) { fs::rename(db / "ZENTBASE", db / "zentbase"); }, true, nullptr},
        {"an empty catalogue", [](const fs::path& db) { WriteAll(db / "r42ind.ind", std::string(2, '\0')); }, false, nullptr},
        {"an object file that is a pipe", [&](const fs::path& db) { fs::remove(db / victim); ::mkfifo((db / victim).c_str(), 0644); }, true, "канал"},
        {"an object file that is a folder", [&](const fs::path& db) { fs::remove(db / victim); fs::create_directory(db / victim); }, true, "это папка"},
        {"an object file that is a link loop", [&](const fs::path& db) { fs::remove(db / victim); fs::create_symlink(db / victim, db / victim); }, true, "циклическая ссылка"},
    };
    Dataset original = OpenWith(Zent6Driver::db(), "ZENT6");
    const auto full = DriverLayers(*original);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir copy;
        const fs::path db = copy.path() / "db";
        fs::copy(Zent6Driver::db(), db, fs::copy_options::recursive);
        c.damage(db);

        WarningCatcher warnings;
        Dataset ds = OpenWith(db.string(), "ZENT6");
        const ConverterResult list = RunConverter("--db '" + db.string() + "' --list", copy, dir_->file("default.pal"));
        const ConverterResult all = RunConverter("--db '" + db.string() + "' --all --out-dir '" + copy.file("out") +
                                                     "' --mode overwrite --quiet",
                                                 copy, dir_->file("default.pal"));
        EXPECT_EQ(static_cast<bool>(ds), c.opens);
        EXPECT_EQ(all.exit == 0, c.opens) << all.err;
        if (!c.opens) continue;
        const auto viaDriver = DriverLayers(*ds);
        EXPECT_EQ(ConverterLayers(copy.file("out")), viaDriver);
        if (!c.warning) {
            EXPECT_EQ(viaDriver, full);
            continue;
        }
        // The sheet is gone from both, and both say which file and why.
        EXPECT_LT(viaDriver.at(std::to_string(entries[0].number) + "_lines"),
                  full.at(std::to_string(entries[0].number) + "_lines"));
        bool said = false;
        for (const auto& w : WarningCatcher::messages())
            said = said || (w.find(victim) != std::string::npos && w.find(c.warning) != std::string::npos);
        EXPECT_TRUE(said);
        EXPECT_NE(all.err.find(victim), std::string::npos) << all.err;
        EXPECT_NE(all.err.find(c.warning), std::string::npos) << all.err;
        EXPECT_NE(list.err.find(victim), std::string::npos) << list.err;
    }
}

// An object file that changes under an open dataset: a random read gives the
// object at that id or an error, never a wait, another object or a crash.
TEST_F(Zent6Driver, ARandomReadAfterTheFilesChangedIsTheObjectOrAnError)
{
    const auto& entries = zent6::SampleKvsEntries();
    const std::string victim = "r42l" + std::to_string(entries[0].number) + ".0";
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> change;
    };
    const std::vector<Case> cases{
        {"a pipe in its place", [](const fs::path& f) { fs::remove(f); ::mkfifo(f.c_str(), 0644); }},
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 3); }},
        {"rewritten with other objects of the same size",
         [](const fs::path& f) {
             std::string bytes = ReadAll(f);
             // Every vertex count byte of the first record moved: other objects.
             std::reverse(bytes.begin() + 143, bytes.end());
             fs::remove(f);
             WriteAll(f, bytes);
         }},
        {"a folder in its place", [](const fs::path& f) { fs::remove(f); fs::create_directory(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir copy;
        const fs::path db = copy.path() / "db";
        fs::copy(Zent6Driver::db(), db, fs::copy_options::recursive);
        Dataset ds = OpenWith(db.string(), "ZENT6");
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayerByName((std::to_string(entries[0].number) + "_lines").c_str());
        ASSERT_NE(layer, nullptr);
        std::unique_ptr<OGRFeature> before(layer->GetFeature(1));  // builds the index
        ASSERT_TRUE(before);
        c.change(db / victim);
        CPLPushErrorHandler(CPLQuietErrorHandler);
        std::unique_ptr<OGRFeature> after(layer->GetFeature(1));
        CPLPopErrorHandler();
        if (after) EXPECT_TRUE(after->Equal(before.get()));
        else EXPECT_NE(std::string(CPLGetLastErrorMsg()).find(victim), std::string::npos) << CPLGetLastErrorMsg();
    }
}

// Extreme values of the number field Z reach the table exactly (the field
// holds any finite double in its shortest exact form) and GDAL reads them
// back; a value no table can hold is an empty cell with a warning in the
// converter and null in the driver, never bytes spilled into the next field.
TEST_F(Zent6Driver, ExtremeZValuesReachTheTableAndGdalReadsThemBack)
{
    const std::vector<double> values{1e308,  -1e308, 1.7976931348623157e308, 1e20, -1e20, 4.9406564584124654e-324,
                                     2.2250738585072014e-308, -0.0, 123456789.123456789, std::nan(""),
                                     HUGE_VAL, -HUGE_VAL};
    zent_test::TempDir copy;
    const fs::path db = copy.path() / "db";
    fs::copy(Zent6Driver::db(), db, fs::copy_options::recursive);
    const auto& entries = zent6::SampleKvsEntries();
    const std::string number = std::to_string(entries[0].number);
    // Sheet 0 of the first entry holds one point per value.
    std::string bytes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        zent6::ObjectRecord r;
        r.pointCount = 1;
        r.value = values[i];
        std::snprintf(r.text, sizeof r.text, "z%zu", i);
        unsigned char rec[zent6::kObjectRecordSize];
        zent6::EncodeObjectRecord(r, rec);
        bytes.append(reinterpret_cast<const char*>(rec), sizeof rec);
        const double xy[2] = {7400000.0 + double(i), 6000000.0};
        bytes.append(reinterpret_cast<const char*>(xy), sizeof xy);
    }
    WriteAll(db / ("r42l" + number + ".0"), bytes);

    const ConverterResult r = RunConverter("--db '" + db.string() + "' --kvs " + number + " --sheet 0 --points '" +
                                               copy.file("z.shp") + "' --mode overwrite --quiet",
                                           copy, dir_->file("default.pal"));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("3 значения не поместились"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("поле Z"), std::string::npos) << r.err;

    Dataset shp = OpenWith(copy.file("z.shp"), "ESRI Shapefile");
    Dataset drv = OpenWith(db.string(), "ZENT6");
    ASSERT_TRUE(shp);
    ASSERT_TRUE(drv);
    OGRLayer* table = shp->GetLayer(0);
    OGRLayer* layer = drv->GetLayerByName((number + "_points").c_str());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(table->GetFeatureCount(), static_cast<GIntBig>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        std::unique_ptr<OGRFeature> row(table->GetNextFeature());
        std::unique_ptr<OGRFeature> feature(layer->GetNextFeature());
        ASSERT_TRUE(row && feature);
        // The neighbouring text field is untouched whatever Z holds.
        EXPECT_EQ(std::string(row->GetFieldAsString("Text")), "z" + std::to_string(i));
        if (!std::isfinite(values[i])) {
            EXPECT_FALSE(row->IsFieldSetAndNotNull(row->GetFieldIndex("Z")));
            EXPECT_FALSE(feature->IsFieldSetAndNotNull(feature->GetFieldIndex("Z")));
            continue;
        }
        EXPECT_EQ(row->GetFieldAsDouble("Z"), values[i]);
        EXPECT_EQ(feature->GetFieldAsDouble("Z"), values[i]);
    }
}

// The sample database stores X as the easting of Gauss-Krüger zone 7 (with
// the zone number) and Y as the northing: read as EPSG:28407 it lies in sheet
// N-37 (36°–42° E, 52°–56° N), as its sheet names say. SWAP_XY reads a
// database stored the other way round.
TEST_F(Zent6Driver, TheSampleLiesInSheetN37AndSwapXYSwapsTheAxes)
{
    Dataset ds = OpenWith(db(), "ZENT6", {"SRS=EPSG:28407"});
    ASSERT_TRUE(ds);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    for (int i = 0; i < ds->GetLayerCount(); ++i) {
        OGRLayer* layer = ds->GetLayer(i);
        OGREnvelope extent;
        if (layer->GetExtent(&extent) != OGRERR_NONE) continue;
        std::unique_ptr<OGRCoordinateTransformation> toWgs(
            OGRCreateCoordinateTransformation(layer->GetSpatialRef(), &wgs84));
        ASSERT_TRUE(toWgs);
        for (double x : {extent.MinX, extent.MaxX}) {
            for (double y : {extent.MinY, extent.MaxY}) {
                double lon = x, lat = y;
                ASSERT_TRUE(toWgs->Transform(1, &lon, &lat));
                EXPECT_GT(lon, 36.0) << layer->GetName();
                EXPECT_LT(lon, 42.0) << layer->GetName();
                EXPECT_GT(lat, 52.0) << layer->GetName();
                EXPECT_LT(lat, 56.0) << layer->GetName();
            }
        }
    }

    Dataset swapped = OpenWith(db(), "ZENT6", {"SWAP_XY=YES"});
    Dataset plain = OpenWith(db(), "ZENT6");
    ASSERT_TRUE(swapped && plain);
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<OGRFeature> a(plain->GetLayer(i)->GetNextFeature());
        std::unique_ptr<OGRFeature> b(swapped->GetLayer(i)->GetNextFeature());
        ASSERT_TRUE(a && b);
        OGREnvelope ea, eb;
        a->GetGeometryRef()->getEnvelope(&ea);
        b->GetGeometryRef()->getEnvelope(&eb);
        EXPECT_EQ(ea.MinX, eb.MinY);
        EXPECT_EQ(ea.MaxY, eb.MaxX);
        std::unique_ptr<OGRFeature> random(swapped->GetLayer(i)->GetFeature(0));
        ASSERT_TRUE(random);
        EXPECT_TRUE(random->Equal(b.get()));
    }
}

// SRS=AUTO: the sample's sheet names (N-37-…) and the zone number in front
// of its eastings give Pulkovo 1942 / Gauss-Krüger zone 7 in the stored
// axis order; each layer says why. Swapped objects are read swapped back.
TEST_F(Zent6Driver, SrsAutoTakesTheSystemTheDataSuggest)
{
    Dataset ds = OpenWith(db(), "ZENT6", {"SRS=AUTO"});
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    ASSERT_TRUE(srs);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "28407");
    const char* evidence = layer->GetMetadataItem("SRS_EVIDENCE");
    ASSERT_TRUE(evidence);
    EXPECT_NE(std::string(evidence).find("по номенклатуре листов N-37-1"), std::string::npos) << evidence;

    Dataset plain = OpenWith(db(), "ZENT6");
    ASSERT_TRUE(plain);
    std::unique_ptr<OGRFeature> a(plain->GetLayer(0)->GetNextFeature());
    std::unique_ptr<OGRFeature> b(layer->GetNextFeature());
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->GetGeometryRef()->Equals(b->GetGeometryRef()));  // the stored order: no swap
}

// FRAMES=YES adds the sheet index grid as a last layer: one polygon per sheet
// in the dataset's system, holding that sheet's objects; refused without one.
TEST_F(Zent6Driver, FramesLayerHoldsEachSheetsObjects)
{
    EXPECT_FALSE(OpenWith(db(), "ZENT6", {"FRAMES=YES"}));
    Dataset ds = OpenWith(db(), "ZENT6", {"SRS=AUTO", "FRAMES=YES"});
    ASSERT_TRUE(ds);
    Dataset plain = OpenWith(db(), "ZENT6");
    ASSERT_EQ(ds->GetLayerCount(), plain->GetLayerCount() + 1);
    OGRLayer* frames = ds->GetLayerByName("sheet_frames");
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames, ds->GetLayer(ds->GetLayerCount() - 1));
    EXPECT_STREQ(frames->GetMetadataItem("DESCRIPTION"), "Рамки листов");
    ASSERT_EQ(frames->GetFeatureCount(), 6);
    std::map<std::string, std::unique_ptr<OGRGeometry>> bySheet;
    for (auto& f : *frames) {
        EXPECT_EQ(f->GetFieldAsInteger("SCALE"), 100000);
        bySheet[f->GetFieldAsString("SHEET")].reset(f->GetGeometryRef()->clone());
    }
    OGRLayer* lines = ds->GetLayerByName("1_lines");
    ASSERT_TRUE(lines);
    int checked = 0;
    for (auto& f : *lines) {
        const auto& frame = bySheet.at(f->GetFieldAsString("Sheet"));
        if (f->GetGeometryRef()->IsEmpty()) continue;
        EXPECT_TRUE(frame->Contains(f->GetGeometryRef())) << f->GetFieldAsString("Sheet");
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// ---------------------------------------------------------------------------
// The fast count and the feature styles.

namespace {

// Offsets and vertex counts of the object records of an object file.
std::vector<std::pair<std::uint64_t, int>> RecordsOf(const fs::path& file)
{
    std::vector<std::pair<std::uint64_t, int>> records;
    zent6::ObjectFileReader reader;
    EXPECT_TRUE(reader.open(file.string()));
    zent6::ObjectRecord record;
    std::uint64_t before = 0;
    while (reader.next(record)) {
        records.emplace_back(before, record.pointCount);
        before = reader.position();
    }
    return records;
}

void Patch(const fs::path& file, std::uint64_t offset, const void* bytes, std::size_t n)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

// Every layer's count and extent as the walk over record headers gives them,
// asked first on a fresh dataset, and as reading every feature gives them.
void ExpectFastCountIsTheFullCount(const std::string& path)
{
    Dataset fast = OpenWith(path, "ZENT6");
    Dataset full = OpenWith(path, "ZENT6");
    ASSERT_TRUE(fast && full);
    CPLPushErrorHandler(CPLQuietErrorHandler);
    for (int i = 0; i < fast->GetLayerCount(); ++i) {
        OGRLayer* layer = fast->GetLayer(i);
        EXPECT_TRUE(layer->TestCapability(OLCFastFeatureCount)) << layer->GetName();
        GIntBig read = 0;
        OGREnvelope bounds;
        OGRLayer* reading = full->GetLayer(i);
        while (OGRFeature* f = reading->GetNextFeature()) {
            ++read;
            OGREnvelope e;
            if (f->GetGeometryRef() && !f->GetGeometryRef()->IsEmpty()) {
                f->GetGeometryRef()->getEnvelope(&e);
                bounds.Merge(e);
            }
            delete f;
        }
        EXPECT_EQ(layer->GetFeatureCount(FALSE), read) << layer->GetName();
        OGREnvelope extent;
        const bool hasExtent = layer->GetExtent(&extent, FALSE) == OGRERR_NONE;
        EXPECT_EQ(hasExtent, bounds.IsInit()) << layer->GetName();
        if (hasExtent && bounds.IsInit()) {
            EXPECT_EQ(extent.MinX, bounds.MinX) << layer->GetName();
            EXPECT_EQ(extent.MinY, bounds.MinY) << layer->GetName();
            EXPECT_EQ(extent.MaxX, bounds.MaxX) << layer->GetName();
            EXPECT_EQ(extent.MaxY, bounds.MaxY) << layer->GetName();
        }
    }
    CPLPopErrorHandler();
}

}  // namespace

TEST_F(Zent6Driver, TheFastCountIsTheCountOfWhatIsReadAlsoInDamagedFiles)
{
    ExpectFastCountIsTheFullCount(db());
    // The walk reads the stored order; SWAP_XY swaps the extent too.
    {
        Dataset plain = OpenWith(db(), "ZENT6");
        Dataset swapped = OpenWith(db(), "ZENT6", {"SWAP_XY=YES"});
        OGREnvelope a, b;
        ASSERT_EQ(plain->GetLayer(1)->GetExtent(&a), OGRERR_NONE);
        ASSERT_EQ(swapped->GetLayer(1)->GetExtent(&b), OGRERR_NONE);
        EXPECT_EQ(a.MinX, b.MinY);
        EXPECT_EQ(a.MaxX, b.MaxY);
        EXPECT_EQ(a.MinY, b.MinX);
    }

    const auto& entries = zent6::SampleKvsEntries();
    const std::string victim = "r42l" + std::to_string(entries[0].number) + ".0";
    const auto records = RecordsOf(fs::path(db()) / victim);
    ASSERT_GT(records.size(), 4u);
    const auto middle = records[records.size() / 2];
    const auto point = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.second == 1; });
    const auto line = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.second > 1; });
    ASSERT_TRUE(point != records.end() && line != records.end());
    const double nan = std::nan("");
    const double infinity = HUGE_VAL;
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> damage;
    };
    const std::vector<Case> cases{
        {"cut inside a record", [&](const fs::path& f) { fs::resize_file(f, middle.first + 50); }},
        {"cut inside the coordinates", [&](const fs::path& f) { fs::resize_file(f, middle.first + zent6::kObjectRecordSize + 8); }},
        {"cut just after a record", [&](const fs::path& f) { fs::resize_file(f, middle.first + zent6::kObjectRecordSize); }},
        {"a negative vertex count", [&](const fs::path& f) { const std::int16_t n = -3; Patch(f, middle.first, &n, 2); }},
        {"a vertex count above 8192", [&](const fs::path& f) { const std::int16_t n = 8193; Patch(f, middle.first, &n, 2); }},
        {"a vertex count that runs past the end", [&](const fs::path& f) { const std::int16_t n = 8192; Patch(f, records.back().first, &n, 2); }},
        {"a point whose X is not a number", [&](const fs::path& f) { Patch(f, point->first + zent6::kObjectRecordSize, &nan, 8); }},
        {"a line whose last Y is infinite", [&](const fs::path& f) {
             Patch(f, line->first + zent6::kObjectRecordSize + 16 * line->second - 8, &infinity, 8); }},
        {"an empty file", [&](const fs::path& f) { fs::resize_file(f, 0); }},
        {"a folder in the file's place", [&](const fs::path& f) { fs::remove(f); fs::create_directory(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir copy;
        fs::copy(db(), copy.path() / "db", fs::copy_options::recursive);
        c.damage(copy.path() / "db" / victim);
        ExpectFastCountIsTheFullCount((copy.path() / "db").string());
    }
}

// A database large enough to be walked by several threads at once (where
// the machine has more than one core) is counted and bounded as reading
// every feature finds it, remembered or not.
TEST_F(Zent6Driver, ALargeDatabaseWalkedInParallelGivesTheFullCount)
{
    zent_test::TempDir dir;
    const fs::path db = dir.path() / "db";
    zent6::SampleOptions options;
    options.objectsPerFile = 4000;  // about 1.5 MB per object file, 9 MB per entry
    std::string error;
    ASSERT_TRUE(zent6::WriteSampleDatabase(db.string(), options, nullptr, &error)) << error;
    ExpectFastCountIsTheFullCount(db.string());
    // One file left out of a walk: it cannot be opened (a folder in its place).
    const std::string victim = "r42l" + std::to_string(zent6::SampleKvsEntries()[0].number) + ".3";
    fs::remove(db / victim);
    fs::create_directory(db / victim);
    ExpectFastCountIsTheFullCount(db.string());
}

// The cache files of a database folder and the object files they remember.
std::vector<std::pair<fs::path, int>> CacheFilesOf(const fs::path& db)
{
    std::vector<std::pair<fs::path, int>> out;
    const fs::path folder = fs::path(CacheHome()) / "zent6" / "gdal";
    if (!fs::exists(folder)) return out;
    const std::string real = fs::canonical(db).string();
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::string line;
        if (!std::getline(in, line) || line.find("\t" + real + "\t") == std::string::npos) continue;
        int files = 0;
        while (std::getline(in, line)) ++files;
        out.emplace_back(entry.path(), files);
    }
    return out;
}

int RememberedFiles(const fs::path& db)
{
    int n = 0;
    for (const auto& [file, files] : CacheFilesOf(db)) n += files;
    return n;
}

// What one open learns (count and extent of each layer) is remembered for
// the next, in the cache folder and never beside the data; a file changed
// since, even in place with its size kept, is walked again, and a damaged
// cache file is not believed.
TEST_F(Zent6Driver, RememberedCountsAreUsedOnlyForUnchangedFiles)
{
    zent_test::TempDir copy;
    const fs::path db = copy.path() / "db";
    fs::copy(Zent6Driver::db(), db, fs::copy_options::recursive);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(db)) names.insert(entry.path().filename().string());

    // Files written a moment ago may change again within the same clock tick
    // without their times showing it: not remembered yet.
    ExpectFastCountIsTheFullCount(db.string());
    EXPECT_EQ(RememberedFiles(db), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ExpectFastCountIsTheFullCount(db.string());
    const int objectFiles = RememberedFiles(db);
    EXPECT_GE(objectFiles, 2);
    ExpectFastCountIsTheFullCount(db.string());

    // A point's X made not a number in place: same size, one point fewer.
    const std::string victim = "r42l" + std::to_string(zent6::SampleKvsEntries()[0].number) + ".0";
    const auto records = RecordsOf(db / victim);
    const auto point = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.second == 1; });
    ASSERT_TRUE(point != records.end());
    const double nan = std::nan("");
    Patch(db / victim, point->first + zent6::kObjectRecordSize, &nan, 8);
    ExpectFastCountIsTheFullCount(db.string());

    // A sheet's file gone: counted without it, and forgotten.
    const std::string gone = "r42l" + std::to_string(zent6::SampleKvsEntries()[0].number) + ".1";
    ASSERT_TRUE(fs::remove(db / gone));
    names.erase(gone);
    ExpectFastCountIsTheFullCount(db.string());
    EXPECT_EQ(RememberedFiles(db), objectFiles - 2) << "the changed file is not remembered yet either";

    const auto cacheFiles = CacheFilesOf(db);
    ASSERT_FALSE(cacheFiles.empty());
    std::string header;
    std::getline(std::ifstream(cacheFiles[0].first), header);
    const std::vector<std::pair<const char*, std::string>> damaged{
        {"bytes that are not a cache", std::string("\x01\x02garbage\n\xff", 12)},
        {"a header of another folder", "zent6-gdal-summaries 1\t/elsewhere\t1\n" + victim + "\t1\t2\t3\t4\t5\n"},
        {"entries cut short or with words for numbers",
         header + "\n" + victim + "\t1\t2\n" + victim + "\tone\ttwo\t3\t4\t5\t6\t0\t0\t0\t0\t7\t0\t0\t0\t0\n"},
        {"an empty file", ""},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        for (const auto& [file, files] : cacheFiles) std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        ExpectFastCountIsTheFullCount(db.string());
    }

    // Turned off, nothing is remembered.
    for (const auto& [file, files] : CacheFilesOf(db)) fs::remove(file);
    CPLSetConfigOption("ZENT6_SUMMARY_CACHE", "NO");
    ExpectFastCountIsTheFullCount(db.string());
    CPLSetConfigOption("ZENT6_SUMMARY_CACHE", nullptr);
    EXPECT_EQ(RememberedFiles(db), 0);

    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(db)) after.insert(entry.path().filename().string());
    EXPECT_EQ(after, names) << "nothing is written beside the data";
}

// Each feature carries its palette colour as a style string GDAL parses:
// a pen for lines, a symbol for points, the colour of its colour number's
// palette entry.
TEST_F(Zent6Driver, FeatureStylesCarryThePaletteColour)
{
    zent6::Palette palette;
    palette.SetBytes(zent6::DefaultPaletteBytes());
    Dataset ds = OpenWith(db(), "ZENT6", {"PALETTE=" + dir_->file("default.pal")});
    ASSERT_TRUE(ds);
    int styled = 0;
    std::set<std::string> colours;
    for (int i = 0; i < ds->GetLayerCount(); ++i) {
        OGRLayer* layer = ds->GetLayer(i);
        const bool points = layer->GetGeomType() == wkbPoint;
        while (OGRFeature* raw = layer->GetNextFeature()) {
            std::unique_ptr<OGRFeature> f(raw);
            const auto& colour = palette.Colour(static_cast<std::uint16_t>(f->GetFieldAsInteger64("Color")));
            char expected[8];
            std::snprintf(expected, sizeof expected, "#%02X%02X%02X", colour.red & 0xFF, colour.green & 0xFF,
                          colour.blue & 0xFF);
            ASSERT_NE(f->GetStyleString(), nullptr) << layer->GetName();
            OGRStyleMgr manager;
            ASSERT_TRUE(manager.InitFromFeature(f.get()));
            ASSERT_EQ(manager.GetPartCount(), 1) << f->GetStyleString();
            std::unique_ptr<OGRStyleTool> tool(manager.GetPart(0));
            ASSERT_TRUE(tool);
            EXPECT_EQ(tool->GetType(), points ? OGRSTCSymbol : OGRSTCPen) << f->GetStyleString();
            GBool isNull = TRUE;
            const char* got = points ? static_cast<OGRStyleSymbol*>(tool.get())->Color(isNull)
                                     : static_cast<OGRStylePen*>(tool.get())->Color(isNull);
            EXPECT_FALSE(isNull);
            EXPECT_STREQ(got, expected) << layer->GetName() << " " << f->GetStyleString();
            // Random reads give the same style.
            std::unique_ptr<OGRFeature> again(layer->GetFeature(f->GetFID()));
            ASSERT_TRUE(again);
            EXPECT_STREQ(again->GetStyleString(), f->GetStyleString());
            colours.insert(expected);
            ++styled;
        }
    }
    EXPECT_GT(styled, 0);
    EXPECT_GT(colours.size(), 3u) << "the sample should use several colours";
}
}  // namespace
