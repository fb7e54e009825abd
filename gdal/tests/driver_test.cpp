// The GDAL driver against the converter: GDAL reading a database through the
// driver must see exactly what it sees in the shapefiles zent6-convert --all
// writes from the same database.
#include "converter/core/palette.h"
#include "converter/core/sampledb.h"
#include "temp_dir.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

void RegisterOnce()
{
    static const bool done = [] {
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

        // Same fields, types and widths, plus the sheet.
        OGRFeatureDefn* md = mine->GetLayerDefn();
        OGRFeatureDefn* td = theirs->GetLayerDefn();
        ASSERT_EQ(md->GetFieldCount(), td->GetFieldCount() + 1) << name;
        for (int i = 0; i < td->GetFieldCount(); ++i) {
            EXPECT_STREQ(md->GetFieldDefn(i)->GetNameRef(), td->GetFieldDefn(i)->GetNameRef());
            EXPECT_EQ(md->GetFieldDefn(i)->GetType(), td->GetFieldDefn(i)->GetType()) << name << i;
            EXPECT_EQ(md->GetFieldDefn(i)->GetWidth(), td->GetFieldDefn(i)->GetWidth()) << name << i;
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

TEST_F(Zent6Driver, IdentifiesTheFolderOrItsMarkerAndNothingElse)
{
    zent_test::TempDir copy;
    fs::copy(db(), copy.path() / "db", fs::copy_options::recursive);
    EXPECT_TRUE(OpenWith((copy.path() / "db").string(), "ZENT6"));
    EXPECT_TRUE(OpenWith((copy.path() / "db" / "ZENTBASE").string(), "ZENT6"));
    EXPECT_FALSE(OpenWith(out(), "ZENT6"));
    EXPECT_FALSE(OpenWith((copy.path() / "db" / "r42ind.dat").string(), "ZENT6"));
    // Update access is refused: the driver only reads.
    RegisterOnce();
    const char* drivers[] = {"ZENT6", nullptr};
    EXPECT_EQ(GDALDataset::Open((copy.path() / "db").string().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers),
              nullptr);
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

}  // namespace
