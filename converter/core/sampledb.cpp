#include "converter/core/sampledb.h"

#include "converter/core/catalogue.h"
#include "converter/core/dbwriter.h"
#include "converter/core/nomenclature.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zent6 {

namespace {

// The south-west corner of the sample's 4 km by 5 km box in the middle of
// sheet s's own frame, in whole metres of the frame's Gauss-Krüger zone.
GkPoint SampleCorner(int s)
{
    SheetFrame f;
    ParseSheetName(SampleSheetName(s), f);
    const GkPoint c = GaussKrugerForward((f.south + f.north) / 2, (f.west + f.east) / 2, f.Zone());
    return {std::round(c.easting - 2000.0), std::round(c.northing - 2500.0)};
}

}  // namespace

double SampleSheetX(int s) { return SampleCorner(s).easting; }
double SampleSheetY(int s) { return SampleCorner(s).northing; }


namespace {

// splitmix64: small, fast, and the same on every platform and compiler.
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const char* const kCodes[] = {
    "A:1;B:2", "K:5;;M:7", "12", "", "ГР:101;ВЫС:25", "1010;2020;3030", "Дорога:3", "Z:", ";;",
};

const char* const kTexts[] = {
    "Река Москва", "оз. Круглое", "", "Дорога М-8", "выс. 123,4", "Лес смешанный", "пос. Ёлкино",
    "Мост ж/б 12 т", "Школа", "Граница района",
    // exactly 32 characters: the field holds no zero byte
    "Автомобильная дорога областная 1",
};

} // namespace

const std::vector<SampleKvs>& SampleKvsEntries()
{
    static const std::vector<SampleKvs> entries = {
        {1, "Гидрография", true},
        {2, "Рельеф", true},
        {7, "Растительность", false},
        {12, "Дороги и мосты", true},
        {40000, "Населённые пункты", true},
        {305, "Границы и ограждения", true},
    };
    return entries;
}

std::string SampleSheetName(int s)
{
    // Sheets of the 1:100 000 series: 144 per 1:1 000 000 sheet, then the
    // next column of the zone.
    const int number = s % 144 + 1;
    const int column = 37 + (s / 144) % 24;
    const char row = static_cast<char>('N' - (s / (144 * 24)) % 14);
    return std::string(1, row) + "-" + std::to_string(column) + "-" + std::to_string(number);
}

bool SampleHasObjectFile(int k, int s)
{
    const auto& entries = SampleKvsEntries();
    if (k < 0 || static_cast<std::size_t>(k) >= entries.size() || !entries[k].present) return false;
    switch (entries[k].number) {
    case 2: return s != 1;        // the relief is missing on the second sheet
    case 305: return s % 2 == 0;  // borders only on every other sheet
    default: return true;
    }
}

SampleObjects::SampleObjects(const SampleOptions& options, int k, int s)
    : options_(options), k_(k), s_(s),
      state_(0x5A3E6ull * 1000003u + static_cast<std::uint64_t>(SampleKvsEntries().at(k).number) * 65537u +
             static_cast<std::uint64_t>(s)),
      x0_(SampleSheetX(s)), y0_(SampleSheetY(s))
{
}

bool SampleObjects::next(SampleObject& o)
{
    if (index_ >= options_.objectsPerFile) return false;
    const int i = index_++;
    auto rnd = [this] { return NextRandom(state_); };

    // The first objects of every file are the cases readers must get right.
    int n;
    if (i == 0) n = 1;
    else if (i == 1) n = 0;
    else if (i == 2) n = 3;
    else if (i == 3 && s_ == 0) n = kMaxVertices;
    else if (rnd() % 10 < 4) n = 1;
    else {
        const int v = std::clamp(options_.verticesPerLine, 2, kMaxVertices);
        n = v == 2 ? 2 : 2 + static_cast<int>(rnd() % static_cast<std::uint64_t>(2 * v - 3));
        n = std::min(n, kMaxVertices);
    }

    ObjectRecord& r = o.record;
    r = ObjectRecord{};
    r.pointCount = static_cast<std::int16_t>(n);
    // Heights in centimetres, each the double nearest its decimal (as a value
    // typed into the old system was stored), from -100.00 to 2899.99.
    r.value = n == 1 ? static_cast<double>(static_cast<std::int64_t>(rnd() % 300000) - 10000) / 100.0
                     : static_cast<double>(rnd() % 1000) * 0.5;
    const char* code = i == 0 ? kCodes[0] : i == 1 ? kCodes[1] : kCodes[rnd() % std::size(kCodes)];
    SetField(r.code, kCodeSize, platform::Utf8ToOem(code));
    SetField(r.text, kTextSize, platform::Utf8ToOem(kTexts[(i + k_ + s_) % std::size(kTexts)]));
    r.typeBits = static_cast<std::uint8_t>(i == 0 ? 0xC5 : rnd());
    r.graphicType = static_cast<std::uint8_t>(rnd());
    if (i == 0) {
        r.colour = 0x0107;
    } else {
        r.colour = static_cast<std::uint16_t>(rnd() % 256);
        if (rnd() % 3 == 0) r.colour |= static_cast<std::uint16_t>((rnd() % 256) << 8);
    }

    // Gauss-Krüger metres in the middle of the sheet's own frame, with
    // millimetre fractions, in the order a GIS takes them: X the easting with
    // its zone number (zone 7 for the sheets N-37-…), Y the northing, so that
    // read as EPSG:28407 every object lies in the sheet its name fixes.
    const double x0 = x0_, y0 = y0_;
    o.xs.resize(n);
    o.ys.resize(n);
    double x = x0 + static_cast<double>(rnd() % 4000000) / 1000.0;
    double y = y0 + static_cast<double>(rnd() % 5000000) / 1000.0;
    for (int v = 0; v < n; ++v) {
        o.xs[v] = x;
        o.ys[v] = y;
        x += static_cast<double>(static_cast<std::int64_t>(rnd() % 40001) - 20000) / 1000.0;
        y += static_cast<double>(static_cast<std::int64_t>(rnd() % 40001) - 20000) / 1000.0;
    }
    return true;
}

bool WriteSampleDatabase(const std::string& folder, const SampleOptions& options, SampleSummary* summary,
                         std::string* errorText)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (errorText) *errorText = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    // Object files of an earlier, larger generation would still be listed.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("r42l", 0) == 0) std::filesystem::remove(it->path(), ec);
    }

    std::vector<KvsEntryData> kvs;
    for (const SampleKvs& e : SampleKvsEntries()) kvs.push_back({e.number, platform::Utf8ToOem(e.name), e.present, 0});
    std::vector<SheetData> sheets;
    for (int s = 0; s < options.sheets; ++s) {
        SheetData d;
        d.name = SampleSheetName(s);
        const double x0 = SampleSheetX(s), y0 = SampleSheetY(s);
        d.values = {x0, y0, x0 + 4000.0, y0, x0 + 4000.0, y0 + 5000.0, x0, y0 + 5000.0};
        sheets.push_back(d);
    }
    if (!WriteMarker(folder, errorText) || !WriteKvsCatalogue(folder, kvs, errorText) ||
        !WriteSheetList(folder, sheets, errorText))
        return false;

    SampleSummary sum;
    SampleObject o;
    for (std::size_t k = 0; k < SampleKvsEntries().size(); ++k) {
        for (int s = 0; s < options.sheets; ++s) {
            if (!SampleHasObjectFile(static_cast<int>(k), s)) continue;
            const std::string path = ObjectFilePath(folder, SampleKvsEntries()[k].number, s);
            ObjectFileWriter w;
            bool ok = w.open(path);
            for (SampleObjects gen(options, static_cast<int>(k), s); ok && gen.next(o);) {
                ok = w.add(o.record, o.xs, o.ys);
                ++sum.objects;
                (IsPoint(o.record) ? sum.points : sum.lines)++;
                sum.vertices += o.xs.size();
            }
            ok = w.close() && ok;
            if (!ok) {
                if (errorText) *errorText = "cannot write " + path;
                return false;
            }
            sum.bytes += w.bytesWritten();
            ++sum.objectFiles;
        }
    }
    if (summary) *summary = sum;
    return true;
}

} // namespace zent6
