#include "converter/core/nomenclature.h"

#include "converter/core/catalogue.h"
#include "converter/core/objectfile.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace zent6 {

namespace {

// ---------------------------------------------------------------------------
// Reading a name: UTF-8 into code points, tokens between dashes.

std::u32string DecodeUtf8(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = platform::NextUtf8(s, i);
        out.push_back(cp == platform::kBadUtf8 ? 0xFFFD : cp);
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s) platform::AppendUtf8(out, c);
    return out;
}

bool IsDash(char32_t c) { return c == U'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212; }
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; }

// The row letter of a 1:1 000 000 sheet (A…V), Latin in either case or a
// Cyrillic look-alike; 0 when the character is none of them.
char RowLetter(char32_t c)
{
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    if (c >= U'A' && c <= U'V') return static_cast<char>(c);
    switch (c) {
    case U'А': case U'а': return 'A';
    case U'В': case U'в': return 'B';
    case U'С': case U'с': return 'C';
    case U'Е': case U'е': return 'E';
    case U'Н': case U'н': return 'H';
    case U'К': case U'к': return 'K';
    case U'М': case U'м': return 'M';
    case U'О': case U'о': return 'O';
    case U'Р': case U'р': return 'P';
    case U'Т': case U'т': return 'T';
    default: return 0;
    }
}

// A quarter letter (А Б В Г, either case, or transliterated A B V G): 0…3,
// -1 when it is none.
int QuarterLetter(char32_t c)
{
    switch (c) {
    case U'А': case U'а': case U'A': case U'a': return 0;
    case U'Б': case U'б': case U'B': case U'b': return 1;
    case U'В': case U'в': case U'V': case U'v': return 2;
    case U'Г': case U'г': case U'G': case U'g': return 3;
    default: return -1;
    }
}

// A decimal number of digits only (leading zeros allowed), or -1.
int Number(std::u32string_view t)
{
    if (t.empty() || t.size() > 6) return -1;
    int n = 0;
    for (char32_t c : t) {
        if (c < U'0' || c > U'9') return -1;
        n = n * 10 + static_cast<int>(c - U'0');
    }
    return n;
}

std::string Roman(int n)
{
    static const std::pair<int, const char*> digits[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    std::string s;
    for (const auto& [value, text] : digits)
        while (n >= value) {
            s += text;
            n -= value;
        }
    return s;
}

// A Roman number in its usual form (I, V, X in either case; Cyrillic Х and
// І for X and I), or -1.
int RomanNumber(std::u32string_view t)
{
    if (t.empty() || t.size() > 8) return -1;
    std::string latin;
    for (char32_t c : t) {
        switch (c) {
        case U'I': case U'i': case U'І': case U'і': latin += 'I'; break;
        case U'V': case U'v': latin += 'V'; break;
        case U'X': case U'x': case U'Х': case U'х': latin += 'X'; break;
        default: return -1;
        }
    }
    for (int n = 1; n <= 40; ++n)
        if (Roman(n) == latin) return n;
    return -1;
}

// Cell `index` (0-based, row by row from the north-west) of a frame cut into
// cols × rows equal cells.
SheetFrame Cell(const SheetFrame& f, int cols, int rows, int index)
{
    SheetFrame c = f;
    const double w = (f.east - f.west) / cols, h = (f.north - f.south) / rows;
    const int row = index / cols, col = index % cols;
    c.west = f.west + col * w;
    c.east = c.west + w;
    c.north = f.north - row * h;
    c.south = c.north - h;
    return c;
}

const char32_t kUpperQuarters[] = {U'А', U'Б', U'В', U'Г'};
const char32_t kLowerQuarters[] = {U'а', U'б', U'в', U'г'};

bool Fail(std::string* why, const std::string& text)
{
    if (why) *why = text;
    return false;
}

// One sheet without joined numbers: tokens already split at the dashes.
bool ParseTokens(const std::vector<std::u32string>& tokensIn, SheetFrame& f, std::string* why)
{
    std::vector<std::u32string> t = tokensIn;
    // 1:300 000 puts its Roman number first: "IX-N-37".
    int prefix300 = -1;
    if (t.size() == 3 && RomanNumber(t[0]) > 0 && t[1].size() == 1 && RowLetter(t[1][0]) && Number(t[2]) > 0) {
        prefix300 = RomanNumber(t[0]);
        if (prefix300 > 9) return Fail(why, "номер листа 1:300 000 — от I до IX");
        t.erase(t.begin());
    }
    if (t.size() < 2) return Fail(why, "не номенклатура листа (ожидается вид N-37-…)");
    if (t[0].size() != 1 || !RowLetter(t[0][0]))
        return Fail(why, "не номенклатура листа: ряд обозначается латинской буквой A…V");
    const char row = RowLetter(t[0][0]);
    const int column = Number(t[1]);
    if (column < 1 || column > 60) return Fail(why, "не номенклатура листа: колонна — число от 1 до 60");

    f.west = -180.0 + (column - 1) * 6.0;
    f.east = f.west + 6.0;
    f.south = (row - 'A') * 4.0;
    f.north = f.south + 4.0;
    f.scale = 1000000;
    f.name = std::string(1, row) + "-" + std::to_string(column);
    if (prefix300 > 0) {
        f = Cell(f, 3, 3, prefix300 - 1);
        f.scale = 300000;
        f.name = Roman(prefix300) + "-" + f.name;
        if (t.size() > 2) return Fail(why, "у листа 1:300 000 нет дальнейшего деления");
        return true;
    }
    if (t.size() == 2) return true;

    const std::u32string& third = t[2];
    if (const int roman = RomanNumber(third); roman > 0 && Number(third) < 0) {
        if (roman > 36) return Fail(why, "номер листа 1:200 000 — от I до XXXVI");
        if (t.size() > 3) return Fail(why, "у листа 1:200 000 нет дальнейшего деления");
        f = Cell(f, 6, 6, roman - 1);
        f.scale = 200000;
        f.name += "-" + Roman(roman);
        return true;
    }
    if (third.size() == 1 && QuarterLetter(third[0]) >= 0) {
        if (t.size() > 3) return Fail(why, "у листа 1:500 000 нет дальнейшего деления");
        const int q = QuarterLetter(third[0]);
        f = Cell(f, 2, 2, q);
        f.scale = 500000;
        f.name += "-" + EncodeUtf8(std::u32string(1, kUpperQuarters[q]));
        return true;
    }
    const int n100 = Number(third);
    if (n100 < 1 || n100 > 144)
        return Fail(why, "не номенклатура листа: номер листа 1:100 000 — от 1 до 144");
    f = Cell(f, 12, 12, n100 - 1);
    f.scale = 100000;
    f.name += "-" + std::to_string(n100);
    if (t.size() == 3) return true;

    const std::u32string& fourth = t[3];
    if (fourth.size() >= 3 && fourth.front() == U'(' && fourth.back() == U')') {
        const int n5 = Number(fourth.substr(1, fourth.size() - 2));
        if (n5 < 1 || n5 > 256) return Fail(why, "номер листа 1:5 000 — от (1) до (256)");
        if (t.size() > 4) return Fail(why, "деление листа 1:5 000 не поддерживается");
        f = Cell(f, 16, 16, n5 - 1);
        f.scale = 5000;
        f.name += "-(" + std::to_string(n5) + ")";
        return true;
    }
    if (fourth.size() != 1 || QuarterLetter(fourth[0]) < 0)
        return Fail(why, "не номенклатура листа: лист 1:50 000 обозначается буквой А, Б, В или Г");
    const int q50 = QuarterLetter(fourth[0]);
    f = Cell(f, 2, 2, q50);
    f.scale = 50000;
    f.name += "-" + EncodeUtf8(std::u32string(1, kUpperQuarters[q50]));
    if (t.size() == 4) return true;

    const std::u32string& fifth = t[4];
    if (fifth.size() != 1 || QuarterLetter(fifth[0]) < 0)
        return Fail(why, "не номенклатура листа: лист 1:25 000 обозначается буквой а, б, в или г");
    const int q25 = QuarterLetter(fifth[0]);
    f = Cell(f, 2, 2, q25);
    f.scale = 25000;
    f.name += "-" + EncodeUtf8(std::u32string(1, kLowerQuarters[q25]));
    if (t.size() == 5) return true;

    const int n10 = Number(t[5]);
    if (n10 < 1 || n10 > 4) return Fail(why, "не номенклатура листа: лист 1:10 000 обозначается цифрой 1…4");
    if (t.size() > 6) return Fail(why, "деление листа 1:10 000 не поддерживается");
    f = Cell(f, 2, 2, n10 - 1);
    f.scale = 10000;
    f.name += "-" + std::to_string(n10);
    return true;
}

std::u32string Lower(std::u32string s)
{
    for (char32_t& c : s) {
        if (c >= U'A' && c <= U'Z') c += 32;
        else if (c >= U'А' && c <= U'Я') c += 32;
        else if (c == U'Ё') c = U'ё';
    }
    return s;
}

}  // namespace

int GaussKrugerZone(double longitude)
{
    double l = std::fmod(longitude, 360.0);
    if (l < 0) l += 360.0;
    return std::min(60, static_cast<int>(l / 6.0) + 1);
}

int SheetFrame::Zone() const { return GaussKrugerZone((west + east) / 2); }

bool ParseSheetName(std::string_view name, SheetFrame& frame, std::string* why)
{
    std::u32string s = DecodeUtf8(name);
    // Spaces around the parts go; dashes of every kind become one.
    std::u32string compact;
    for (char32_t c : s) {
        if (IsSpace(c)) continue;
        compact.push_back(IsDash(c) ? U'-' : c);
    }
    if (compact.empty()) return Fail(why, "имя листа пусто");
    {
        const std::u32string low = Lower(compact);
        if (low.find(U"ю.п") != std::u32string::npos || low.find(U"(юп)") != std::u32string::npos)
            return Fail(why, "листы южного полушария не поддерживаются");
    }
    std::vector<std::u32string> tokens(1);
    for (char32_t c : compact) {
        if (c == U'-') tokens.emplace_back();
        else tokens.back().push_back(c);
    }
    for (const auto& t : tokens)
        if (t.empty()) return Fail(why, "не номенклатура листа (пустая часть между дефисами)");

    // Sheets joined at high latitudes: "P-37,38", "R-40-1,2": the last part
    // lists neighbours of one row.
    std::vector<std::u32string> alternatives(1);
    for (char32_t c : tokens.back()) {
        if (c == U',') alternatives.emplace_back();
        else alternatives.back().push_back(c);
    }
    SheetFrame joined;
    std::string names;
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        if (alternatives[i].empty()) return Fail(why, "не номенклатура листа (пустой номер после запятой)");
        std::vector<std::u32string> one = tokens;
        one.back() = alternatives[i];
        SheetFrame f;
        if (!ParseTokens(one, f, why)) return false;
        if (i == 0) {
            joined = f;
            names = f.name;
            continue;
        }
        const double eps = 1e-9;
        if (std::fabs(f.south - joined.south) > eps || std::fabs(f.north - joined.north) > eps ||
            std::fabs(f.west - joined.east) > eps || f.scale != joined.scale)
            return Fail(why, "сдвоенный лист: соединяются только соседние листы одного ряда");
        joined.east = f.east;
        names += "," + f.name.substr(f.name.rfind('-') + 1);
    }
    joined.name = names;
    frame = joined;
    return true;
}

GkPoint GaussKrugerForward(double latitude, double longitude, int zone)
{
    // Transverse Mercator by Krüger's series in n (to n⁴: well under a
    // millimetre across a 6° zone), scale 1 on the central meridian.
    constexpr double a = 6378245.0, f = 1 / 298.3;
    constexpr double pi = 3.14159265358979323846;
    const double n = f / (2 - f), n2 = n * n, n3 = n2 * n, n4 = n3 * n;
    const double A = a / (1 + n) * (1 + n2 / 4 + n4 / 64);
    const double alpha[4] = {n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180,
                             13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440, 61 * n3 / 240 - 103 * n4 / 140,
                             49561 * n4 / 161280};
    const double phi = latitude * pi / 180;
    double dl = longitude - (6.0 * zone - 3.0);
    dl = std::remainder(dl, 360.0);
    const double lambda = dl * pi / 180;
    const double e2n = 2 * std::sqrt(n) / (1 + n);
    const double t = std::sinh(std::atanh(std::sin(phi)) - e2n * std::atanh(e2n * std::sin(phi)));
    const double xi = std::atan2(t, std::cos(lambda));
    const double eta = std::atanh(std::sin(lambda) / std::sqrt(1 + t * t));
    double x = xi, y = eta;
    for (int j = 1; j <= 4; ++j) {
        x += alpha[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
        y += alpha[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
    }
    return {zone * 1000000.0 + 500000.0 + A * y, A * x};
}

// ---------------------------------------------------------------------------
// The suggestion.

namespace {

constexpr double kMillion = 1000000.0;

// The zone number a value carries when it is an easting with its zone in
// front (zone · 1 000 000 + 500 000 ± the zone's half width), else 0.
int PrefixZone(double v)
{
    if (!std::isfinite(v) || v < kMillion) return 0;
    const double z = std::floor(v / kMillion);
    if (z > 60) return 0;
    const double offset = v - z * kMillion;
    return offset >= 150000 && offset <= 850000 ? static_cast<int>(z) : 0;
}
bool UnprefixedEasting(double v) { return std::isfinite(v) && v >= 150000 && v <= 850000; }
bool NorthingLike(double v) { return std::isfinite(v) && v >= 0 && v <= 9400000; }

// What the values of one stored coordinate say: whether each is a plausible
// northing or an easting without its zone.
struct RoleFacts {
    std::size_t count = 0;
    bool allNorthing = true, allUnprefixed = true;
};

RoleFacts Facts(const std::vector<const std::vector<double>*>& lists)
{
    RoleFacts r;
    for (const auto* list : lists)
        for (double v : *list) {
            ++r.count;
            if (!NorthingLike(v)) r.allNorthing = false;
            if (!UnprefixedEasting(v)) r.allUnprefixed = false;
        }
    if (!r.count) r.allNorthing = r.allUnprefixed = false;
    return r;
}

// The one zone that every easting carries in front when the other values are
// the northings, or 0. An easting must lie within its zone's half width of
// the central meridian at the latitude its northing gives (with a margin for
// sheets drawn beyond the zone's edge): 6 190 000 is no easting of zone 6
// when the northing beside it, 7 330 000, puts it at 66° N, where 310 km from
// the meridian is far outside the zone.
int HypothesisZone(const std::vector<PlacementEvidence::Sheet>& sheets, bool firstIsEasting)
{
    constexpr double pi = 3.14159265358979323846;
    int zone = -1;
    for (const auto& sheet : sheets) {
        const auto& es = firstIsEasting ? sheet.first : sheet.second;
        const auto& ns = firstIsEasting ? sheet.second : sheet.first;
        for (std::size_t i = 0; i < es.size() && i < ns.size(); ++i) {
            const int z = PrefixZone(es[i]);
            if (z == 0 || !NorthingLike(ns[i]) || (zone != -1 && z != zone)) return 0;
            zone = z;
            const double latitude = std::min(89.0, ns[i] / 111200.0);
            const double halfWidth = 3.0 * 111320.0 * std::cos(latitude * pi / 180) * 1.05 + 20000.0;
            if (std::fabs(es[i] - z * kMillion - 500000.0) > halfWidth) return 0;
        }
    }
    return zone > 0 ? zone : 0;
}

// The share of sampled vertices of nomenclature sheets that lie in their own
// frame, projected in `zone` (eastings with the zone in front, or without
// when `prefixed` is false), with a margin of a tenth of the frame; -1 when
// there is nothing to check.
double InsideShare(const std::vector<PlacementEvidence::Sheet>& sheets, const std::vector<SheetFrame>& frames,
                   const std::vector<bool>& parsed, bool firstIsEasting, int zone, bool prefixed)
{
    std::size_t inside = 0, total = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!parsed[i]) continue;
        const SheetFrame& f = frames[i];
        double emin = HUGE_VAL, emax = -HUGE_VAL, nmin = HUGE_VAL, nmax = -HUGE_VAL;
        for (int k = 0; k <= 8; ++k) {
            const double lat = f.south + (f.north - f.south) * (k % 3) / 2.0;
            const double lon = f.west + (f.east - f.west) * (k / 3) / 2.0;
            const GkPoint p = GaussKrugerForward(lat, lon, zone);
            emin = std::min(emin, p.easting), emax = std::max(emax, p.easting);
            nmin = std::min(nmin, p.northing), nmax = std::max(nmax, p.northing);
        }
        if (!prefixed) emin -= zone * kMillion, emax -= zone * kMillion;
        const double me = (emax - emin) / 10, mn = (nmax - nmin) / 10;
        const auto& es = firstIsEasting ? sheets[i].first : sheets[i].second;
        const auto& ns = firstIsEasting ? sheets[i].second : sheets[i].first;
        for (std::size_t k = 0; k < es.size() && k < ns.size(); ++k) {
            ++total;
            if (es[k] >= emin - me && es[k] <= emax + me && ns[k] >= nmin - mn && ns[k] <= nmax + mn) ++inside;
        }
    }
    return total ? static_cast<double>(inside) / static_cast<double>(total) : -1;
}

// The share of sampled values that could be the northing of their sheet
// (its band of latitude widened by a degree), the other value being the
// easting; -1 when there is nothing to check. It tells a northing from an
// easting whose leading digits only look like a zone number.
double NorthingShare(const std::vector<PlacementEvidence::Sheet>& sheets, const std::vector<SheetFrame>& frames,
                     const std::vector<bool>& parsed, bool firstIsEasting)
{
    std::size_t fit = 0, total = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!parsed[i]) continue;
        const SheetFrame& f = frames[i];
        const int zone = f.Zone();
        const double low = GaussKrugerForward(std::max(0.0, f.south - 1), 6.0 * zone - 3, zone).northing;
        const double high = GaussKrugerForward(std::min(89.0, f.north + 1), 6.0 * zone, zone).northing;
        for (double v : firstIsEasting ? sheets[i].second : sheets[i].first) {
            ++total;
            if (v >= low && v <= high) ++fit;
        }
    }
    return total ? static_cast<double>(fit) / static_cast<double>(total) : -1;
}

std::string SheetList(const std::vector<std::string>& names)
{
    if (names.empty()) return "";
    if (names.size() <= 3) {
        std::string s;
        for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
        return s;
    }
    return names.front() + " … " + names.back() + ", всего " + std::to_string(names.size());
}

std::string AxisText(int eastingIs)
{
    return eastingIs == 2 ? "оси X↔Y (первая координата — север)" : "оси как в БД (первая координата — восток)";
}

std::string ZoneList(const std::set<int>& zones)
{
    std::string s;
    for (int z : zones) s += (s.empty() ? "" : " и ") + std::to_string(z);
    return s;
}

}  // namespace

PlacementSuggestion SuggestPlacement(const PlacementEvidence& evidence)
{
    PlacementSuggestion s;
    const auto& sheets = evidence.sheets;
    std::vector<SheetFrame> frames(sheets.size());
    std::vector<bool> parsed(sheets.size(), false);
    std::vector<std::string> nomenNames;
    std::set<int> nameZones;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        parsed[i] = ParseSheetName(sheets[i].name, frames[i]);
        if (parsed[i]) {
            nomenNames.push_back(frames[i].name);
            nameZones.insert(frames[i].Zone());
        } else {
            s.notNomenclature.push_back(sheets[i].name);
        }
    }
    std::vector<const std::vector<double>*> firsts, seconds;
    for (const auto& sh : sheets) {
        firsts.push_back(&sh.first);
        seconds.push_back(&sh.second);
    }
    const RoleFacts first = Facts(firsts), second = Facts(seconds);
    // Hypotheses: the easting is the first value (1) or the second (2), each
    // with the zone its values carry and a plausible northing beside it.
    int zoneIf1 = HypothesisZone(sheets, true);
    int zoneIf2 = HypothesisZone(sheets, false);
    if (!nomenNames.empty()) {
        // With the sheets' latitudes known, a hypothesis whose northing lies
        // far from them is none (a northing of 5 8xx xxx looks like an
        // easting of zone 5).
        if (NorthingShare(sheets, frames, parsed, true) < 0.9) zoneIf1 = 0;
        if (NorthingShare(sheets, frames, parsed, false) < 0.9) zoneIf2 = 0;
    }
    const std::string names = SheetList(nomenNames);
    std::string notNomen;
    if (!s.notNomenclature.empty()) {
        std::vector<std::string> quoted;
        for (const auto& n : s.notNomenclature) quoted.push_back("«" + n + "»");
        notNomen = "названия листов не по номенклатуре: " + SheetList(quoted);
    }

    auto propose = [&](int zone, int eastingIs, const std::string& why) {
        if (zone < 2 || zone > 32) {
            s.text = "зона " + std::to_string(zone) + " вне зон СК-42 Гаусса–Крюгера (2–32): " + why +
                     "; система не предложена";
            s.eastingIs = eastingIs;
            return;
        }
        s.zone = zone;
        s.eastingIs = eastingIs;
        s.definition = "EPSG:" + std::to_string(28400 + zone);
        s.text = "СК-42, зона " + std::to_string(zone) + " (" + s.definition + "), " + AxisText(eastingIs) + ": " + why;
        if (zone >= 4) {
            s.alternatives = "СК-95 (EPSG:" + std::to_string(20000 + zone) + ") и ГСК-2011 (EPSG:" +
                             std::to_string(20900 + zone) + ") отличаются от СК-42 на метры";
        }
    };

    if (first.count == 0) {
        s.text = nomenNames.empty() ? "нет ни номенклатуры листов, ни координат: система не предложена"
                                    : "по номенклатуре листов " + names + " — зона " + ZoneList(nameZones) +
                                          ", но координат для проверки нет: система не предложена";
        return s;
    }

    if (!nomenNames.empty()) {
        // The zone(s) of the names against the zone in the coordinates.
        std::vector<int> fits;
        if (zoneIf1 && nameZones.count(zoneIf1)) fits.push_back(1);
        if (zoneIf2 && nameZones.count(zoneIf2)) fits.push_back(2);
        if (fits.size() == 2) {
            const double a = InsideShare(sheets, frames, parsed, true, zoneIf1, true);
            const double b = InsideShare(sheets, frames, parsed, false, zoneIf2, true);
            if (a > b) fits = {1};
            else if (b > a) fits = {2};
        }
        if (fits.size() == 1) {
            const int h = fits[0], zone = h == 1 ? zoneIf1 : zoneIf2;
            const double share = InsideShare(sheets, frames, parsed, h == 1, zone, true);
            if (share >= 0 && share < 0.9) {
                s.text = "по номенклатуре листов " + names + " и по префиксу координат — зона " +
                         std::to_string(zone) + ", но объекты лежат вне рамок своих листов: система не предложена";
                return s;
            }
            std::string why = "по номенклатуре листов " + names + " и по префиксу зоны " + std::to_string(zone) +
                              " в координатах";
            if (nameZones.size() > 1) why += " (листы в зонах " + ZoneList(nameZones) + ")";
            if (!notNomen.empty()) why += "; " + notNomen;
            propose(zone, h, why);
            return s;
        }
        if (fits.size() == 2) {
            s.text = "по номенклатуре листов " + names +
                     " — зона " + ZoneList(nameZones) + ", но по координатам не понять, какая из них восток: система не предложена";
            return s;
        }
        const int other = zoneIf1 ? zoneIf1 : zoneIf2;
        if (other) {
            s.text = "по номенклатуре листов " + names + " — зона " + ZoneList(nameZones) +
                     ", а по префиксу координат — зона " + std::to_string(other) + ": система не предложена";
            return s;
        }
        // No zone in front of the eastings: a zone system without its number,
        // or a local one. Only objects inside their frames tell them apart.
        const bool could1 = first.allUnprefixed && second.allNorthing;
        const bool could2 = second.allUnprefixed && first.allNorthing;
        if ((could1 || could2) && nameZones.size() == 1) {
            const int zone = *nameZones.begin();
            const int h = could1 && could2 ? (InsideShare(sheets, frames, parsed, true, zone, false) >=
                                                      InsideShare(sheets, frames, parsed, false, zone, false)
                                                  ? 1
                                                  : 2)
                                           : could1 ? 1 : 2;
            const double share = InsideShare(sheets, frames, parsed, h == 1, zone, false);
            if (share >= 0.9 && zone >= 2 && zone <= 32) {
                s.zone = zone;
                s.eastingIs = h;
                s.definition = "EPSG:" + std::to_string(2490 + zone);
                s.text = "СК-42, зона " + std::to_string(zone) + " без номера зоны в координатах (" + s.definition +
                         ", осевой меридиан " + std::to_string(6 * zone - 3) + "°), " + AxisText(h) +
                         ": по номенклатуре листов " + names +
                         "; координаты без префикса зоны, объекты в рамках своих листов";
                return s;
            }
            s.text = "координаты без префикса зоны и вне рамок листов " + names +
                     " в зоне " + std::to_string(zone) + ": вероятно, местная система координат; система не предложена";
            return s;
        }
        s.text = "по номенклатуре листов " + names + " — зона " + ZoneList(nameZones) +
                 ", но координаты не похожи на координаты Гаусса–Крюгера: система не предложена";
        return s;
    }

    // No nomenclature: the zone in front of the eastings alone.
    if (zoneIf1 && zoneIf2) {
        s.text = notNomen + "; обе координаты похожи на восток с номером зоны: система не предложена";
        return s;
    }
    if (zoneIf1 || zoneIf2) {
        const int zone = zoneIf1 ? zoneIf1 : zoneIf2;
        propose(zone, zoneIf1 ? 1 : 2,
                "по префиксу зоны " + std::to_string(zone) + " в координатах" + (notNomen.empty() ? "" : "; " + notNomen));
        return s;
    }
    s.text = (notNomen.empty() ? std::string("нет номенклатуры листов") : notNomen) +
             ", координаты без префикса зоны: система не предложена";
    return s;
}

PlacementSuggestion SuggestPlacementForDatabase(const std::string& folder, std::int32_t kvsNumber, int objectsPerFile)
{
    Catalogue c;
    if (c.Open(folder) != Catalogue::Status::Loaded) {
        PlacementSuggestion s;
        s.text = c.errorText().empty() ? "БД не прочитана" : c.errorText();
        return s;
    }
    return SuggestPlacementForCatalogue(c, kvsNumber, objectsPerFile);
}

PlacementSuggestion SuggestPlacementForCatalogue(const Catalogue& c, std::int32_t kvsNumber, int objectsPerFile)
{
    // Sheets by index, in the order of the sheet list, with the entries
    // that have an object file on each.
    struct Candidate {
        PlacementEvidence::Sheet sheet;
        std::vector<int> entries;
    };
    std::map<std::int32_t, Candidate> byIndex;
    for (std::size_t k = 0; k < c.kvsNumbers().size(); ++k) {
        if (kvsNumber >= 0 && c.kvsNumbers()[k] != kvsNumber) continue;
        for (const SheetEntry& e : c.sheetsByKvs()[k]) {
            Candidate& candidate = byIndex[e.index];
            candidate.sheet.name = e.label;
            candidate.entries.push_back(static_cast<int>(k));
        }
    }
    // Every name counts, but a sample of the coordinates is enough: at most
    // kSampledSheets sheets spread over the list, a few files each (a
    // catalogue of 65,535 entries on 8,000 sheets is listed in a second).
    constexpr std::size_t kSampledSheets = 256, kFilesPerSheet = 4, kMaxValuesPerSheet = 4096;
    const std::size_t step = std::max<std::size_t>(1, (byIndex.size() + kSampledSheets - 1) / kSampledSheets);
    ObjectFileReader reader(64 * 1024);
    ObjectRecord r;
    std::size_t i = 0;
    for (auto& [index, candidate] : byIndex) {
        if (i++ % step != 0) continue;
        PlacementEvidence::Sheet& sheet = candidate.sheet;
        for (std::size_t f = 0; f < candidate.entries.size() && f < kFilesPerSheet; ++f) {
            if (sheet.first.size() >= kMaxValuesPerSheet || !reader.open(c.ObjectFilePath(candidate.entries[f], index)))
                continue;
            for (int n = 0; n < objectsPerFile && sheet.first.size() < kMaxValuesPerSheet && reader.next(r); ++n) {
                if (!AllFinite(reader.xs(), reader.ys())) continue;
                // Every vertex of a short object; a few of a long one.
                const std::size_t count = reader.xs().size();
                const std::size_t every = count > 16 ? count / 16 : 1;
                for (std::size_t v = 0; v < count; v += every) {
                    sheet.first.push_back(reader.xs()[v]);
                    sheet.second.push_back(reader.ys()[v]);
                }
            }
            reader.close();
        }
    }
    PlacementEvidence evidence;
    for (auto& [index, candidate] : byIndex) evidence.sheets.push_back(std::move(candidate.sheet));
    return SuggestPlacement(evidence);
}

}  // namespace zent6
