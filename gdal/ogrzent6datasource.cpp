// The dataset: the catalogue of the folder, read once, and two layers per КВС
// entry that has object files.
#include "gdal/ogr_zent6.h"

#include "converter/core/catalogue.h"
#include "converter/core/qmlstyle.h"

#include <cpl_string.h>
#include <ogr_spatialref.h>

namespace zent6gdal {

bool OGRZent6DataSource::Open(const char* path, CSLConstList openOptions)
{
    auto palette = std::make_shared<zent6::Palette>();
    const char* paletteOption = CSLFetchNameValue(openOptions, "PALETTE");
    if (paletteOption && *paletteOption) {
        if (!palette->Load(paletteOption)) {
            CPLError(CE_Failure, CPLE_OpenFailed, "ZENT6: cannot read the palette %s", paletteOption);
            return false;
        }
    } else {
        palette->SetBytes(zent6::DefaultPaletteBytes());
    }

    // Reference counted: each layer's geometry field holds a reference.
    struct SrsRelease {
        void operator()(OGRSpatialReference* s) const { s->Release(); }
    };
    std::unique_ptr<OGRSpatialReference, SrsRelease> srs;
    const char* srsOption = CSLFetchNameValue(openOptions, "SRS");
    if (srsOption && *srsOption) {
        srs.reset(new OGRSpatialReference());
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (srs->SetFromUserInput(srsOption) != OGRERR_NONE) {
            CPLError(CE_Failure, CPLE_IllegalArg, "ZENT6: unknown coordinate system %s", srsOption);
            return false;
        }
    }

    const bool swapXY = CPLTestBool(CSLFetchNameValueDef(openOptions, "SWAP_XY", "NO"));

    // The converter's rules: the same catalogue, refused where the converter
    // refuses it, with the same warnings.
    zent6::Catalogue catalogue;
    if (catalogue.Open(path) != zent6::Catalogue::Status::Loaded) {
        CPLError(CE_Failure, CPLE_OpenFailed, "ZENT6: %s: %s", path,
                 catalogue.errorText().c_str());
        return false;
    }
    if (catalogue.kvsNumbers().empty()) {
        CPLError(CE_Failure, CPLE_OpenFailed, "ZENT6: %s: Отсутствуют КВС", path);
        return false;
    }
    for (const std::string& warning : catalogue.warnings())
        CPLError(CE_Warning, CPLE_AppDefined, "ZENT6: %s", warning.c_str());

    const auto& numbers = catalogue.kvsNumbers();
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const auto& sheets = catalogue.sheetsByKvs()[k];
        if (sheets.empty()) continue;
        std::vector<LayerFile> files;
        files.reserve(sheets.size());
        for (const auto& sheet : sheets) {
            files.push_back({sheet.index, sheet.label,
                             catalogue.ObjectFilePath(static_cast<int>(k), sheet.index)});
        }
        const std::string number = std::to_string(numbers[k]);
        const std::string& name = catalogue.kvsNames()[k];
        auto summary = std::make_shared<EntrySummary>();
        summary->databaseFolder = path;
        summary->kvsNumber = number;
        for (const bool points : {true, false}) {
            auto layer = std::make_unique<OGRZent6Layer>(number + (points ? "_points" : "_lines"), points,
                                                         files, palette, srs.get(), swapXY, summary);
            layer->SetMetadataItem("DESCRIPTION", name.c_str());
            layer->SetMetadataItem("KVS_NUMBER", number.c_str());
            // The style the converter writes beside its shapefiles, for the
            // QGIS plugin to apply: one style for both routes into QGIS.
            layer->SetMetadataItem("STYLE",
                                   zent6::QgisStyle(points ? zent6::StyleGeometry::Points : zent6::StyleGeometry::Lines,
                                                    "COLORREF", "Text")
                                       .c_str(),
                                   "QGIS");
            layers_.push_back(std::move(layer));
        }
    }
    return true;
}

OGRLayer* OGRZent6DataSource::GetLayer(int i)
{
    if (i < 0 || i >= static_cast<int>(layers_.size())) return nullptr;
    return layers_[static_cast<std::size_t>(i)].get();
}

}  // namespace zent6gdal
