#include "converter/core/srs.h"

#include "platform/safereplace.h"

#include <proj.h>

#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <vector>

namespace zent6 {

namespace {

// One PROJ context per thread (a context opens PROJ's database once), never
// allowed onto the network: a definition is read from what is typed, the
// database and at most one file the user named.
PJ_CONTEXT* Context()
{
    struct Holder {
        PJ_CONTEXT* ctx = proj_context_create();
        Holder()
        {
            if (!ctx) return;
            proj_context_set_enable_network(ctx, 0);
            // PROJ's own messages are English and go nowhere; ours say what
            // failed.
            proj_log_level(ctx, PJ_LOG_NONE);
        }
        ~Holder()
        {
            if (ctx) proj_context_destroy(ctx);
        }
    };
    thread_local Holder holder;
    return holder.ctx;
}

struct PjFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjFree>;

std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The names GIS users type for the common geographic systems.
const char* WellKnownName(const std::string& text)
{
    static const std::pair<const char*, const char*> names[] = {
        {"WGS84", "EPSG:4326"}, {"WGS72", "EPSG:4322"}, {"NAD27", "EPSG:4267"}, {"NAD83", "EPSG:4269"},
        // WGS 84 in longitude, latitude order: the same .prj as EPSG:4326.
        {"OGC:CRS84", "EPSG:4326"},
    };
    for (const auto& [name, code] : names)
        if (text == name) return code;
    return nullptr;
}

// A PROJ string names resource files only by name: a path in "init=" would
// have PROJ open a file the text chose.
bool ProjStringNamesAFile(const std::string& text)
{
    for (std::size_t at = text.find("init="); at != std::string::npos; at = text.find("init=", at + 1)) {
        const std::size_t end = text.find_first_of(" \t\r\n", at);
        const std::string value = text.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
        if (value.find_first_of("/\\") != std::string::npos) return true;
    }
    return false;
}

bool IsCoordinateSystem(PJ* crs)
{
    switch (proj_get_type(crs)) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_GEODETIC_CRS:
    case PJ_TYPE_GEOCENTRIC_CRS:
    case PJ_TYPE_PROJECTED_CRS:
    case PJ_TYPE_COMPOUND_CRS:
    case PJ_TYPE_ENGINEERING_CRS:
        return true;
    case PJ_TYPE_BOUND_CRS: {
        Pj base(proj_get_source_crs(Context(), crs));
        return base && IsCoordinateSystem(base.get());
    }
    default:
        return false;
    }
}

// A coordinate system from its text: "EPSG:n" and the other authorities'
// codes, "urn:ogc:def:crs:…", WKT1/WKT2/ESRI WKT, PROJJSON, a PROJ string
// (with "+type=crs" added when it lacks one, as GIS programs read them) or a
// well-known name. The text is never taken as a file name or an address.
Pj ParseText(const std::string& definition, std::string& error)
{
    const std::string text = Trimmed(definition);
    if (text.empty()) {
        error = "Не задана система координат";
        return nullptr;
    }
    std::string input = text;
    if (const char* code = WellKnownName(text)) input = code;
    const bool projString = text[0] == '+' || StartsWithNoCase(text, "proj=") || StartsWithNoCase(text, "init=");
    if (projString) {
        if (ProjStringNamesAFile(text)) {
            error = "Неизвестная система координат: " + definition;
            return nullptr;
        }
        if (text.find("type=crs") == std::string::npos) input += " +type=crs";
    }
    PJ_CONTEXT* ctx = Context();
    Pj crs(ctx ? proj_create(ctx, input.c_str()) : nullptr);
    if (!crs || !proj_is_crs(crs.get())) {
        error = "Неизвестная система координат: " + definition;
        return nullptr;
    }
    if (!IsCoordinateSystem(crs.get())) {
        error = "Это не система координат: " + definition;
        return nullptr;
    }
    return crs;
}

// What a user typed: a definition, or the path of a file holding one (a
// ".prj"), read only when it is a regular file — never a pipe or a device,
// never anything on the network.
Pj ParseUserInput(const std::string& definition, std::string& error)
{
    const std::string text = Trimmed(definition);
    struct stat st {};
    if (!text.empty() && text.find('\n') == std::string::npos && ::stat(text.c_str(), &st) == 0) {
        std::string contents, why;
        if (!platform::ReadRegularFile(text, contents, why, nullptr, std::size_t(1) << 20)) {
            error = "Неизвестная система координат: " + why;
            return nullptr;
        }
        Pj crs = ParseText(contents, error);
        if (!crs) error = "Неизвестная система координат: " + definition;
        return crs;
    }
    return ParseText(definition, error);
}

// A bound system (a datum shift attached) compares and is named by the
// system it is bound to.
Pj WithoutBinding(Pj crs)
{
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_BOUND_CRS) {
        Pj base(proj_get_source_crs(Context(), crs.get()));
        if (base) return base;
    }
    return crs;
}

std::string AuthorityLabel(PJ* crs)
{
    const char* name = proj_get_name(crs);
    std::string text = name && *name ? name : "без названия";
    const char* authority = proj_get_id_auth_name(crs, 0);
    const char* code = proj_get_id_code(crs, 0);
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

}  // namespace

bool EsriWktFor(const std::string& definition, std::string& wkt, std::string& error)
{
    wkt.clear();
    Pj crs = ParseUserInput(definition, error);
    if (!crs) return false;
    const char* options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj_as_wkt(Context(), crs.get(), PJ_WKT1_ESRI, options);
    if (!text || !*text) {
        error = "Систему координат " + definition + " нельзя записать в файл .prj";
        return false;
    }
    wkt = text;
    return true;
}

bool SameSystem(const std::string& a, const std::string& b)
{
    std::string error;
    Pj sa = WithoutBinding(ParseText(a, error)), sb = WithoutBinding(ParseText(b, error));
    if (!sa || !sb) return a == b;
    // By meaning: the same datum, projection and parameters, whatever the
    // names and the axis order the text gives.
    return proj_is_equivalent_to_with_ctx(Context(), sa.get(), sb.get(),
                                          PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

std::string SystemName(const std::string& definition)
{
    std::string error;
    Pj crs = ParseText(definition, error);
    if (!crs) return definition;
    // A ".prj" in ESRI WKT carries no code: the system of a catalogue it
    // matches at 90 % or more gives the name and the code users know — the
    // only such match, or among several the only one of EPSG's.
    if (!proj_get_id_code(crs.get(), 0)) {
        int* confidence = nullptr;
        PJ_OBJ_LIST* matches = proj_identify(Context(), crs.get(), nullptr, nullptr, &confidence);
        const int count = matches ? proj_list_get_count(matches) : 0;
        std::vector<int> good, epsg;
        for (int i = 0; i < count; ++i) {
            if (confidence[i] < 90) continue;
            good.push_back(i);
            Pj m(proj_list_get(Context(), matches, i));
            const char* authority = m ? proj_get_id_auth_name(m.get(), 0) : nullptr;
            if (authority && std::string(authority) == "EPSG") epsg.push_back(i);
        }
        const int pick = good.size() == 1 ? good[0] : epsg.size() == 1 ? epsg[0] : -1;
        if (pick >= 0) {
            Pj match(proj_list_get(Context(), matches, pick));
            if (match) crs = std::move(match);
        }
        proj_int_list_destroy(confidence);
        proj_list_destroy(matches);
    }
    return AuthorityLabel(crs.get());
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
