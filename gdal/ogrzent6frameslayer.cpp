// The layer "sheet_frames": one polygon per sheet of the database whose name
// is a sheet of the map nomenclature, in the dataset's coordinate system —
// the sheet index grid a cartographer keeps beside the data. Made in memory
// when the dataset opens (a database has at most a few thousand sheets).
#include "gdal/ogr_zent6.h"

#include "converter/core/frameprojector.h"
#include "converter/core/nomenclature.h"

namespace zent6gdal {

OGRZent6FramesLayer::OGRZent6FramesLayer(const std::vector<std::string>& sheetNames, const OGRSpatialReference& srs)
{
    defn_ = new OGRFeatureDefn("sheet_frames");
    defn_->Reference();
    SetDescription(defn_->GetName());
    defn_->SetGeomType(wkbPolygon);
    OGRSpatialReference* own = srs.Clone();
    defn_->GetGeomFieldDefn(0)->SetSpatialRef(own);
    own->Release();
    for (const char* name : {"SHEET", "NOMEN"}) {
        OGRFieldDefn field(name, OFTString);
        defn_->AddFieldDefn(&field);
    }
    OGRFieldDefn scale("SCALE", OFTInteger);
    defn_->AddFieldDefn(&scale);

    char* wkt = nullptr;
    const char* options[] = {"FORMAT=WKT2_2019", nullptr};
    srs.exportToWkt(&wkt, options);
    const zent6::FrameProjector projector(wkt ? wkt : "");
    CPLFree(wkt);
    if (!projector.ok()) {
        CPLError(CE_Warning, CPLE_AppDefined, "ZENT6: рамки листов: %s", projector.error().c_str());
        return;
    }
    for (const std::string& name : sheetNames) {
        zent6::SheetFrame frame;
        if (!zent6::ParseSheetName(name, frame)) continue;
        const auto points = projector.Ring(frame);
        if (points.empty()) continue;
        auto ring = std::make_unique<OGRLinearRing>();
        for (const auto& p : points) ring->addPoint(p.x, p.y);
        auto polygon = std::make_unique<OGRPolygon>();
        polygon->addRingDirectly(ring.release());
        polygon->assignSpatialReference(defn_->GetGeomFieldDefn(0)->GetSpatialRef());
        auto feature = std::make_unique<OGRFeature>(defn_);
        feature->SetFID(static_cast<GIntBig>(features_.size()));
        feature->SetField(0, name.c_str());
        feature->SetField(1, frame.name.c_str());
        feature->SetField(2, frame.scale);
        feature->SetGeometryDirectly(polygon.release());
        features_.push_back(std::move(feature));
    }
}

OGRZent6FramesLayer::~OGRZent6FramesLayer() { defn_->Release(); }

OGRFeature* OGRZent6FramesLayer::GetNextRawFeature()
{
    if (next_ >= features_.size()) return nullptr;
    return features_[next_++]->Clone();
}

OGRFeature* OGRZent6FramesLayer::GetFeature(GIntBig fid)
{
    if (fid < 0 || static_cast<std::size_t>(fid) >= features_.size()) return nullptr;
    return features_[static_cast<std::size_t>(fid)]->Clone();
}

int OGRZent6FramesLayer::TestCapability(const char* capability)
{
    return EQUAL(capability, OLCFastFeatureCount) || EQUAL(capability, OLCRandomRead) ||
           EQUAL(capability, OLCStringsAsUTF8);
}

}  // namespace zent6gdal
