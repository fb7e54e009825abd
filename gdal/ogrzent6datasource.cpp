// The dataset: the catalogue of the folder, read once, and two layers per КВС
// entry that has object files.
#include "gdal/ogr_zent6.h"

#include "converter/core/catalogue.h"
#include "converter/core/nomenclature.h"
#include "converter/core/qmlstyle.h"
#include "platform/safereplace.h"

#include <algorithm>

#include <cpl_string.h>
#include <ogr_spatialref.h>

#include <sys/stat.h>

namespace zent6gdal {

bool OGRZent6DataSource::Open(const char* path, CSLConstList openOptions)
{
    auto palette = std::make_shared<zent6::Palette>();
    const char* paletteOption = CSLFetchNameValue(openOptions, "PALETTE");
    if (paletteOption && *paletteOption) {
        if (!palette->Load(paletteOption)) {
            CPLError(CE_Failure, CPLE_OpenFailed, "ZENT6: файл палитры %s не читается", paletteOption);
            return false;
        }
    } else {
        palette->SetBytes(zent6::DefaultPaletteBytes());
    }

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

    // Reference counted: each layer's geometry field holds a reference.
    struct SrsRelease {
        void operator()(OGRSpatialReference* s) const { s->Release(); }
    };
    std::unique_ptr<OGRSpatialReference, SrsRelease> srs;
    const char* srsOption = CSLFetchNameValue(openOptions, "SRS");
    // SRS=AUTO: the system the sheet names and coordinates suggest (with
    // SWAP_XY, unless given, the axis order they suggest); without one the
    // layers have no system, and a warning says why.
    std::string suggested, evidence;
    int suggestedSwap = 0;
    if (srsOption && EQUAL(srsOption, "AUTO")) {
        const zent6::PlacementSuggestion s = zent6::SuggestPlacementForCatalogue(catalogue);
        evidence = s.text;
        suggested = s.definition;
        suggestedSwap = s.eastingIs;
        if (suggested.empty())
            CPLError(CE_Warning, CPLE_AppDefined, "ZENT6: %s: система координат не определена по данным: %s", path,
                     s.text.c_str());
        srsOption = suggested.c_str();
    }
    if (srsOption && *srsOption) {
        srs.reset(new OGRSpatialReference());
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        // The option may name a file holding the definition (a ".prj"): it
        // is read only when it is a regular file, never a pipe or a device.
        // The definition itself is read without opening any file or
        // address: its text is never taken for a name.
        std::string definition = srsOption;
        struct stat st {};
        if (::stat(srsOption, &st) == 0) {
            std::string error;
            if (!platform::ReadRegularFile(srsOption, definition, error, nullptr, std::size_t(1) << 20)) {
                CPLError(CE_Failure, CPLE_IllegalArg, "ZENT6: SRS=%s: %s", srsOption, error.c_str());
                return false;
            }
        }
        if (srs->SetFromUserInput(definition.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
            OGRERR_NONE) {
            CPLError(CE_Failure, CPLE_IllegalArg, "ZENT6: система координат %s не известна GDAL", srsOption);
            return false;
        }
    }

    const char* swapOption = CSLFetchNameValue(openOptions, "SWAP_XY");
    const bool swapXY = swapOption ? CPLTestBool(swapOption) : suggestedSwap == 2;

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
        entries_.push_back({number, name, std::move(files), std::move(summary)});
    }
    layers_.resize(2 * entries_.size());
    palette_ = palette;
    swapXY_ = swapXY;
    evidence_ = evidence;
    if (srs) {
        srs_ = srs.get();
        srs_->Reference();
    }
    // FRAMES=YES: the sheet index grid, when the layers have a coordinate
    // system: every sheet that holds objects of some entry, in the sheet
    // list's order.
    if (CPLTestBool(CSLFetchNameValueDef(openOptions, "FRAMES", "NO"))) {
        if (!srs) {
            CPLError(CE_Failure, CPLE_IllegalArg,
                     "ZENT6: FRAMES=YES: рамкам листов нужна система координат (SRS=EPSG:N или SRS=AUTO)");
            return false;
        }
        std::vector<std::pair<std::int32_t, std::string>> all;
        for (const auto& sheets : catalogue.sheetsByKvs())
            for (const auto& e : sheets) all.emplace_back(e.index, e.label);
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        std::vector<std::string> names;
        for (const auto& [index, name] : all) names.push_back(name);
        frames_ = std::make_unique<OGRZent6FramesLayer>(names, *srs);
        frames_->SetMetadataItem("DESCRIPTION", "Рамки листов");
        if (!evidence.empty()) frames_->SetMetadataItem("SRS_EVIDENCE", evidence.c_str());
    }
    return true;
}

OGRZent6DataSource::~OGRZent6DataSource()
{
    layers_.clear();
    if (srs_) srs_->Release();
}

std::string OGRZent6DataSource::LayerName(std::size_t i) const
{
    return entries_[i / 2].number + (i % 2 == 0 ? "_points" : "_lines");
}

OGRLayer* OGRZent6DataSource::GetLayer(int i)
{
    if (i >= 0 && i < static_cast<int>(layers_.size())) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (!layers_[at]) {
            const Entry& entry = entries_[at / 2];
            const bool points = at % 2 == 0;
            auto layer = std::make_unique<OGRZent6Layer>(LayerName(at), points, entry.files, palette_, srs_, swapXY_,
                                                         entry.summary);
            layer->SetMetadataItem("DESCRIPTION", entry.name.c_str());
            layer->SetMetadataItem("KVS_NUMBER", entry.number.c_str());
            if (!evidence_.empty()) layer->SetMetadataItem("SRS_EVIDENCE", evidence_.c_str());
            layers_[at] = std::move(layer);
        }
        return layers_[at].get();
    }
    if (frames_ && i == static_cast<int>(layers_.size())) return frames_.get();
    return nullptr;
}

OGRLayer* OGRZent6DataSource::GetLayerByName(const char* name)
{
    if (!name) return nullptr;
    // Without making every layer, as GDAL's own lookup would: the exact
    // name first, then the name in any case.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            const std::string candidate = LayerName(i);
            if (pass == 0 ? candidate == name : EQUAL(candidate.c_str(), name))
                return GetLayer(static_cast<int>(i));
        }
    }
    if (frames_ && EQUAL(frames_->GetName(), name)) return frames_.get();
    return nullptr;
}

}  // namespace zent6gdal
