#pragma once
// The project's sample database: a deterministic "ЗЕНТ 6" database that shows
// what real data holds (Cyrillic КВС names in cp866, an entry that is not in
// use, an entry numbered above 32767, map-sheet names, a sheet without the
// object file of an entry, points, lines with no vertex and with 8192, keyed
// codes, Cyrillic texts, colour numbers with a high byte). The same options
// always give the same bytes, so the objects can be generated again to check
// what a reader returns.
#include "converter/core/objectfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zent6 {

struct SampleOptions {
    int objectsPerFile = 60;   // objects in each object file
    int sheets = 6;            // sheets of the sheet list
    int verticesPerLine = 24;  // mean vertex count of an ordinary line (max 8192)
};

struct SampleKvs {
    std::uint16_t number = 0;
    std::string name;  // UTF-8; stored in cp866
    bool present = true;
};

// The КВС entries, in catalogue order.
const std::vector<SampleKvs>& SampleKvsEntries();
// The name of sheet s ("N-37-1", "N-37-2", ...).
std::string SampleSheetName(int s);
// The south-west corner of the objects' box on sheet s (4 km by 5 km, in the
// middle of the frame the sheet's name fixes), in Gauss-Krüger metres of the
// sheet's zone (7 for N-37-…): X the easting with the zone number, Y the
// northing. Objects store X first.
double SampleSheetX(int s);
double SampleSheetY(int s);
// Whether entry k (index in SampleKvsEntries) has an object file on sheet s.
bool SampleHasObjectFile(int k, int s);

struct SampleObject {
    ObjectRecord record;
    std::vector<double> xs, ys;
};

// The objects of entry k on sheet s, in file order.
class SampleObjects {
public:
    SampleObjects(const SampleOptions& options, int k, int s);
    bool next(SampleObject& object);

private:
    SampleOptions options_;
    int k_, s_;
    int index_ = 0;
    std::uint64_t state_;
    double x0_, y0_;  // the corner of the objects' box on the sheet
};

struct SampleSummary {
    int objectFiles = 0;
    std::uint64_t objects = 0, points = 0, lines = 0, vertices = 0, bytes = 0;
};

// Writes the database into folder (created when missing; object files of an
// earlier generation are removed first). False with errorText on failure.
bool WriteSampleDatabase(const std::string& folder, const SampleOptions& options, SampleSummary* summary,
                         std::string* errorText);

} // namespace zent6
