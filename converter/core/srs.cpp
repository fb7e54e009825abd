#include "converter/core/srs.h"

#include <ogr_spatialref.h>

#include <cpl_conv.h>
#include <cpl_error.h>

#include <memory>

namespace zent6 {

namespace {

// A coordinate system read from what a GIS user types (GDAL's own rules:
// "EPSG:n", WKT1/WKT2, ESRI WKT, PROJJSON, PROJ strings with or without
// +type=crs, urn:ogc:def:crs:…, the path of an existing ".prj"). False with
// `error` (Russian) otherwise.
bool ParseSystem(const std::string& definition, OGRSpatialReference& srs, std::string& error)
{
    if (definition.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = "Не задана система координат";
        return false;
    }
    // GDAL's own messages are English and go nowhere; ours say what failed.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr err = srs.SetFromUserInput(definition.c_str());
    CPLPopErrorHandler();
    if (err != OGRERR_NONE) {
        error = "Неизвестная система координат: " + definition;
        return false;
    }
    if (!srs.IsGeographic() && !srs.IsProjected() && !srs.IsGeocentric() && !srs.IsCompound() &&
        !srs.IsLocal()) {
        error = "Это не система координат: " + definition;
        return false;
    }
    return true;
}

}  // namespace

bool EsriWktFor(const std::string& definition, std::string& wkt, std::string& error)
{
    wkt.clear();
    OGRSpatialReference srs;
    if (!ParseSystem(definition, srs, error)) return false;
    char* text = nullptr;
    const char* options[] = {"FORMAT=WKT1_ESRI", "MULTILINE=NO", nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr err = srs.exportToWkt(&text, options);
    CPLPopErrorHandler();
    if (err != OGRERR_NONE || !text || !*text) {
        CPLFree(text);
        error = "Систему координат " + definition + " нельзя записать в файл .prj";
        return false;
    }
    wkt = text;
    CPLFree(text);
    return true;
}

bool SameSystem(const std::string& a, const std::string& b)
{
    OGRSpatialReference sa, sb;
    std::string error;
    if (!ParseSystem(a, sa, error) || !ParseSystem(b, sb, error)) return a == b;
    // By meaning: the same datum, projection and parameters, whatever the
    // names and the axis order the text gives.
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                             nullptr};
    return sa.IsSame(&sb, options) != 0;
}

std::string SystemName(const std::string& definition)
{
    OGRSpatialReference srs;
    std::string error;
    if (!ParseSystem(definition, srs, error)) return definition;
    // A ".prj" in ESRI WKT carries no code: the EPSG system it matches
    // gives the name and the code users know.
    if (!srs.GetAuthorityCode(nullptr)) {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        OGRSpatialReference* match = srs.FindBestMatch(90, "EPSG");
        CPLPopErrorHandler();
        if (match) {
            srs = *match;
            match->Release();
        }
    }
    const char* name = srs.GetName();
    std::string text = name && *name ? name : "без названия";
    const char* authority = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (authority && code) {
        // A system of the window's list goes by the name the list gives it,
        // so that the files and the messages say what the window says.
        const std::string key = std::string(authority) + ":" + code;
        for (const KnownSrs& known : KnownSystems())
            if (known.definition == key) text = known.name;
        text += " (" + key + ")";
    }
    return text;
}

const std::vector<KnownSrs>& KnownSystems()
{
    static const std::vector<KnownSrs> list = [] {
        std::vector<KnownSrs> l;
        // Zones 4..32 cover Russia from Kaliningrad to Chukotka.
        for (int zone = 4; zone <= 32; ++zone)
            l.push_back({"СК-42 / Гаусс–Крюгер, зона " + std::to_string(zone),
                         "EPSG:" + std::to_string(28400 + zone)});
        for (int zone = 4; zone <= 32; ++zone)
            l.push_back({"СК-95 / Гаусс–Крюгер, зона " + std::to_string(zone),
                         "EPSG:" + std::to_string(20000 + zone)});
        l.push_back({"Пулково 1942 (географическая)", "EPSG:4284"});
        l.push_back({"ГСК-2011 (географическая)", "EPSG:7683"});
        l.push_back({"WGS 84 (географическая)", "EPSG:4326"});
        for (int zone = 1; zone <= 60; ++zone)
            l.push_back({"WGS 84 / UTM, зона " + std::to_string(zone) + "N",
                         "EPSG:" + std::to_string(32600 + zone)});
        return l;
    }();
    return list;
}

}  // namespace zent6
