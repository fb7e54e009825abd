#pragma once
// Sheet names of the state nomenclature of topographic maps and the frames
// they fix, and what the stored coordinates say about their own system.
//
// A sheet name such as "N-37-1-А" names one cell of a fixed grid in latitude
// and longitude (on the Pulkovo 1942 datum): the 1:1 000 000 sheet "N-37" is
// the row N (52°–56° N) and the column 37 (36°–42° E); each smaller scale
// cuts its parent into equal cells numbered row by row from the north-west:
//
//   1:1 000 000  N-37              4° × 6°
//   1:500 000    N-37-А … Г        2 × 2
//   1:300 000    IX-N-37           3 × 3 (the Roman number comes first)
//   1:200 000    N-37-I … XXXVI    6 × 6
//   1:100 000    N-37-1 … 144      12 × 12
//   1:50 000     N-37-1-А … Г      2 × 2 of a 1:100 000 sheet
//   1:25 000     N-37-1-А-а … г    2 × 2 of a 1:50 000 sheet
//   1:10 000     N-37-1-А-а-1 … 4  2 × 2 of a 1:25 000 sheet
//   1:5 000      N-37-1-(1) … (256) 16 × 16 of a 1:100 000 sheet
//
// Names are read as they are found in old data: Cyrillic or Latin letters in
// either case (the row letter may be a Cyrillic look-alike, "Н"-free rows
// aside; the quarter letters may be transliterated: A Б→B В→V Г→G),
// numbers with leading zeros ("N-37-001-A"), Roman numbers with a Cyrillic
// "Х", dashes of any kind and spaces around them. Sheets joined at high
// latitudes ("P-37,38", "R-40-1,2") give the joined frame. Sheets of the
// southern hemisphere ("(Ю.П.)") are refused, with the reason.
//
// Texts are UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zent6 {

struct SheetFrame {
    std::string name;    // the name in its usual spelling: "N-37-1-А"
    int scale = 0;       // the scale's denominator: 100000
    // The frame in degrees of the Pulkovo 1942 datum (east and north positive).
    double west = 0, south = 0, east = 0, north = 0;
    // The 6° Gauss–Krüger zone of the frame's centre (1…60).
    int Zone() const;
};

// The frame a sheet name fixes. False with `why` (Russian, for a person)
// when the name is not a sheet of the nomenclature.
bool ParseSheetName(std::string_view name, SheetFrame& frame, std::string* why = nullptr);

// The 6° Gauss–Krüger zone (1…60) of a longitude in degrees.
int GaussKrugerZone(double longitude);

// Gauss–Krüger coordinates on the Krassowsky ellipsoid (the Pulkovo 1942
// datum): the easting with the zone number in front (zone · 1 000 000 +
// 500 000 at the central meridian), the northing from the equator.
struct GkPoint {
    double easting = 0, northing = 0;
};
GkPoint GaussKrugerForward(double latitude, double longitude, int zone);

// The coordinate system a database's data suggest, and why.
struct PlacementEvidence {
    // One sheet of the database: its name and what its objects hold (the
    // first and the second stored coordinate of a sample of vertices; the
    // sample may be empty).
    struct Sheet {
        std::string name;
        std::vector<double> first, second;
    };
    std::vector<Sheet> sheets;
};

struct PlacementSuggestion {
    // The coordinate system, "EPSG:28407"; empty when none is supported.
    std::string definition;
    int zone = 0;
    // Which stored coordinate is the easting: 0 unknown, 1 the first (the
    // order of the database), 2 the second (X north, Y east: swap).
    int eastingIs = 0;
    bool swapXY() const { return eastingIs == 2; }
    // One line for a person: the proposal and the evidence, or why nothing
    // is proposed: «СК-42, зона 7 (EPSG:28407), оси как в БД: по номенклатуре
    // листов N-37-1 … N-37-6 и по префиксу зоны 7 в координатах».
    std::string text;
    // Sheets whose names are no nomenclature ("Лист 5"), for the text.
    std::vector<std::string> notNomenclature;
    // Systems that differ from the proposal by metres only (СК-95, ГСК-2011).
    std::string alternatives;
};

PlacementSuggestion SuggestPlacement(const PlacementEvidence& evidence);

// The same for a database folder: the sheets of every КВС entry (or of the
// entry numbered kvsNumber when it is not negative), and up to
// `objectsPerFile` objects of a few object files each of at most 256 sheets
// spread over the sheet list. `text` says when the folder cannot be read.
PlacementSuggestion SuggestPlacementForDatabase(const std::string& folder, std::int32_t kvsNumber = -1,
                                                int objectsPerFile = 64);
// The same for a catalogue already read (Catalogue::Open), which a caller
// that has one need not read a second time.
class Catalogue;
PlacementSuggestion SuggestPlacementForCatalogue(const Catalogue& catalogue, std::int32_t kvsNumber = -1,
                                                 int objectsPerFile = 64);

}  // namespace zent6
