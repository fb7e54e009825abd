#pragma once
// Coordinate systems for the ".prj" file beside a shapefile. Nothing is
// reprojected: the file only says what the stored coordinates are.
//
// Texts of this module (names, errors) are UTF-8.
#include <string>
#include <vector>

namespace zent6 {

// The ESRI WKT of a coordinate system given as "EPSG:n" or any definition
// PROJ accepts (a WKT, a PROJ string, "urn:ogc:def:crs:EPSG::n").
// False with `error` (Russian) when the definition is unknown or not a
// coordinate system.
bool EsriWktFor(const std::string& definition, std::string& wkt, std::string& error);

// The systems Russian map data is usually in, for the window's list.
struct KnownSrs {
    std::string name;        // "СК-42 / Гаусс–Крюгер, зона 7"
    std::string definition;  // "EPSG:28407"
};
const std::vector<KnownSrs>& KnownSystems();

}  // namespace zent6
