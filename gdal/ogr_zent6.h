// A read-only GDAL vector driver for old "ЗЕНТ 6" map databases.
//
// A database folder (or its marker file "ZENTBASE") opens as a dataset with two
// layers per КВС entry that has object files: "<number>_points" and
// "<number>_lines", named as zent6-convert --all names its shapefiles, with the
// fields of the converter's default field set plus the sheet's name. Open
// options: PALETTE, SRS (or AUTO), SWAP_XY (the converter's --swap-xy) and
// FRAMES (a last layer "sheet_frames" with the sheets' frames). Text is
// decoded from cp866 at this edge; everything GDAL sees is UTF-8.
#pragma once

#include "converter/core/objectfile.h"
#include "converter/core/palette.h"
#include "gdal/summarycache.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <string>
#include <vector>

namespace zent6gdal {

// One object file of a layer: the sheet it belongs to and its path.
struct LayerFile {
    std::int32_t sheetIndex = 0;
    std::string sheetName;  // UTF-8
    std::string path;
};

// Where a feature lives, for random reads: the file and the offset of its
// object record.
struct FeatureLocation {
    std::uint32_t file = 0;
    std::uint64_t offset = 0;
    std::int32_t vertices = 0;  // as the record said when the index was built
};

// What identifies the contents of an object file: a file that changed under
// an open dataset is noticed before a random read trusts an old offset.
struct FileStamp {
    bool known = false;
    ContentStamp content;
    bool operator==(const FileStamp&) const = default;
};

// What one walk over a КВС entry's object files learns for both of its
// layers: the number of features of each kind and their extent.
struct EntrySummary {
    struct Kind {
        GIntBig count = 0;
        OGREnvelope extent;
    };
    bool known = false;
    Kind points, lines;
    // Where the summaries of its files are remembered between opens.
    std::string databaseFolder, kvsNumber;
};

class OGRZent6Layer final : public OGRLayer, public OGRGetNextFeatureThroughRaw<OGRZent6Layer> {
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRZent6Layer)

public:
    OGRZent6Layer(const std::string& name, bool points, std::vector<LayerFile> files,
                  std::shared_ptr<const zent6::Palette> palette, const OGRSpatialReference* srs, bool swapXY,
                  std::shared_ptr<EntrySummary> summary);
    ~OGRZent6Layer() override;

    void ResetReading() override;
    OGRFeatureDefn* GetLayerDefn() override { return defn_; }
    int TestCapability(const char* capability) override;
    GIntBig GetFeatureCount(int force = TRUE) override;
    OGRErr GetExtent(OGREnvelope* extent, int force = TRUE) override;
    OGRErr GetExtent(int geomField, OGREnvelope* extent, int force) override
    {
        return geomField == 0 ? GetExtent(extent, force) : OGRERR_FAILURE;
    }
    OGRFeature* GetFeature(GIntBig fid) override;

    // The domain "QGIS" (the item STYLE: the converter's style) is made when
    // it is first asked for, so that a listed layer does not carry it.
    const char* GetMetadataItem(const char* name, const char* domain = "") override;
    char** GetMetadata(const char* domain = "") override;
    char** GetMetadataDomainList() override;

    OGRFeature* GetNextRawFeature();

private:
    // The next object of this layer's kind with finite coordinates, across
    // the files; false at the end of the last file.
    bool NextObject(zent6::ObjectFileReader& reader, std::size_t& fileIndex, bool& opened,
                    zent6::ObjectRecord& record, std::uint64_t* offset);
    OGRFeature* MakeFeature(GIntBig fid, std::size_t fileIndex, const zent6::ObjectRecord& record,
                            std::span<const double> xs, std::span<const double> ys) const;
    bool BuildIndex();
    // This layer's count and extent, from the walk of the entry's files
    // from record header to record header (see the definition), made once
    // for both layers of the entry.
    const EntrySummary::Kind& Summary();
    // The style string of a feature in this colour ("PEN(c:#RRGGBB)" for a
    // line, "SYMBOL(...)" for a point).
    std::string StyleString(const zent6::PaletteColour& colour) const;
    bool KindMatches(const zent6::ObjectRecord& record) const;
    void ReportWarnings(zent6::ObjectFileReader& reader, std::size_t fileIndex);
    void MakeStyle(const char* domain);

    OGRFeatureDefn* defn_ = nullptr;
    bool points_;
    bool swapXY_;  // the first stored coordinate is north: it becomes Y
    std::vector<LayerFile> files_;
    std::shared_ptr<const zent6::Palette> palette_;

    // Sequential reading; the reader and its buffers are made by the first
    // read, so that a layer that is only listed costs little.
    std::unique_ptr<zent6::ObjectFileReader> reader_;
    std::size_t fileIndex_ = 0;
    bool opened_ = false;
    GIntBig nextFid_ = 0;

    // Counted once for both layers of the entry, and the offsets of every
    // feature for GetFeature.
    std::shared_ptr<EntrySummary> summary_;
    std::vector<FeatureLocation> index_;
    std::vector<FileStamp> stamps_;  // of each file, when the index was built
    bool indexBuilt_ = false;
    std::vector<bool> warned_;  // a damaged file is reported once
    bool styleMade_ = false;
};

// The sheet index grid: one polygon per sheet whose name is nomenclature,
// in the dataset's coordinate system (present only when it has one).
class OGRZent6FramesLayer final : public OGRLayer, public OGRGetNextFeatureThroughRaw<OGRZent6FramesLayer> {
    DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(OGRZent6FramesLayer)

public:
    OGRZent6FramesLayer(const std::vector<std::string>& sheetNames, const OGRSpatialReference& srs);
    ~OGRZent6FramesLayer() override;

    void ResetReading() override { next_ = 0; }
    OGRFeatureDefn* GetLayerDefn() override { return defn_; }
    int TestCapability(const char* capability) override;
    GIntBig GetFeatureCount(int) override { return static_cast<GIntBig>(features_.size()); }
    OGRFeature* GetFeature(GIntBig fid) override;
    OGRFeature* GetNextRawFeature();

private:
    OGRFeatureDefn* defn_ = nullptr;
    std::vector<std::unique_ptr<OGRFeature>> features_;
    std::size_t next_ = 0;
};

class OGRZent6DataSource final : public GDALDataset {
public:
    // Opens the folder; false with a CPLError when it is not a readable
    // database or an open option is wrong.
    bool Open(const char* path, CSLConstList openOptions);

    ~OGRZent6DataSource() override;

    int GetLayerCount() override { return static_cast<int>(layers_.size()) + (frames_ ? 1 : 0); }
    // A layer object is made when it is first asked for: a catalogue of tens
    // of thousands of entries lists without making them all.
    OGRLayer* GetLayer(int i) override;
    OGRLayer* GetLayerByName(const char* name) override;
    int TestCapability(const char*) override { return FALSE; }

private:
    // What a layer is made from, kept from the catalogue's read.
    struct Entry {
        std::string number, name;
        std::vector<LayerFile> files;
        std::shared_ptr<EntrySummary> summary;
    };
    std::string LayerName(std::size_t i) const;

    std::vector<Entry> entries_;  // two layers each: points, lines
    std::vector<std::unique_ptr<OGRZent6Layer>> layers_;
    std::shared_ptr<const zent6::Palette> palette_;
    OGRSpatialReference* srs_ = nullptr;  // referenced; null for none
    bool swapXY_ = false;
    std::string evidence_;
    std::unique_ptr<OGRZent6FramesLayer> frames_;  // FRAMES=YES: after the entries' layers
};

// True when the path is a folder holding the marker file (any case), or the
// marker file itself.
bool IsZent6Path(const char* path, bool isDirectory);
// The database folder of such a path.
std::string DatabaseFolderOf(const char* path, bool isDirectory);

}  // namespace zent6gdal

// The plugin's entry points, the only symbols it exports.
extern "C" {
__attribute__((visibility("default"))) void RegisterOGRZENT6();
__attribute__((visibility("default"))) void GDALRegisterMe();
}
