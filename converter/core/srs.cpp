#include "converter/core/srs.h"

#include <proj.h>

#include <memory>

namespace zent6 {

namespace {

struct ContextDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct ObjectDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};

}  // namespace

bool EsriWktFor(const std::string& definition, std::string& wkt, std::string& error)
{
    wkt.clear();
    std::unique_ptr<PJ_CONTEXT, ContextDeleter> ctx(proj_context_create());
    if (!ctx) {
        error = "Не удалось открыть базу систем координат (PROJ)";
        return false;
    }
    // PROJ's own messages are English and go nowhere; ours say what failed.
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    std::unique_ptr<PJ, ObjectDeleter> crs(proj_create(ctx.get(), definition.c_str()));
    if (!crs) {
        error = "Неизвестная система координат: " + definition;
        return false;
    }
    switch (proj_get_type(crs.get())) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_GEOCENTRIC_CRS:
    case PJ_TYPE_PROJECTED_CRS:
    case PJ_TYPE_COMPOUND_CRS:
    case PJ_TYPE_BOUND_CRS:
    case PJ_TYPE_GEOGRAPHIC_CRS:
    case PJ_TYPE_OTHER_CRS:
        break;
    default:
        error = "Это не система координат: " + definition;
        return false;
    }
    const char* options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj_as_wkt(ctx.get(), crs.get(), PJ_WKT1_ESRI, options);
    if (!text || !*text) {
        error = "Систему координат " + definition + " нельзя записать в файл .prj";
        return false;
    }
    wkt = text;
    return true;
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
