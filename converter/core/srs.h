#pragma once
// Coordinate systems for the ".prj" file beside a shapefile. Nothing is
// reprojected: the file only says what the stored coordinates are.
//
// Texts of this module (names, errors) are UTF-8.
#include <string>
#include <vector>

namespace zent6 {

// The ESRI WKT of a coordinate system given as GIS users type it — what
// GDAL's tools accept: "EPSG:n", WKT1 or WKT2, ESRI WKT, PROJJSON, a PROJ
// string with or without "+type=crs", "urn:ogc:def:crs:EPSG::n", or the path
// of an existing ".prj". False with `error` (Russian) when the definition is
// unknown or not a coordinate system.
bool EsriWktFor(const std::string& definition, std::string& wkt, std::string& error);

// Whether two definitions (any of the forms above, a ".prj"'s text among
// them) mean the same coordinate system: compared by meaning, not by bytes.
bool SameSystem(const std::string& a, const std::string& b);

// A coordinate system's name for messages ("Pulkovo 1942 / Gauss-Kruger zone
// 7 (EPSG:28407)"); the definition itself when it cannot be read.
std::string SystemName(const std::string& definition);

// The systems Russian map data is usually in, for the window's list.
struct KnownSrs {
    std::string name;        // "СК-42 / Гаусс–Крюгер, зона 7"
    std::string definition;  // "EPSG:28407"
};
const std::vector<KnownSrs>& KnownSystems();

}  // namespace zent6
