#pragma once
// Sheet frames carried into a chosen coordinate system. A frame is fixed in
// latitude and longitude of the Pulkovo 1942 datum; PROJ carries it over,
// with points along its edges (meridians and parallels are curves in a
// projection). Needs PROJ only: the GDAL driver uses it too. Texts are UTF-8.
#include "converter/core/nomenclature.h"

#include <memory>
#include <string>
#include <vector>

namespace zent6 {

struct FramePoint {
    double x = 0, y = 0;  // easting (or longitude) first, as the shapes hold them
};

// Carries frames into one coordinate system.
class FrameProjector {
public:
    // `definition`: what PROJ reads (EPSG:n, WKT of any dialect, PROJ string).
    explicit FrameProjector(const std::string& definition);
    ~FrameProjector();
    FrameProjector(const FrameProjector&) = delete;
    FrameProjector& operator=(const FrameProjector&) = delete;

    bool ok() const;
    const std::string& error() const { return error_; }
    // Whether the system counts in degrees (a geographic one) rather than metres.
    bool geographic() const { return geographic_; }
    // The frame as a closed ring, clockwise (the outer ring of a shapefile
    // polygon), with `perEdge` steps along each edge. Empty when a point
    // cannot be carried over.
    std::vector<FramePoint> Ring(const SheetFrame& frame, int perEdge = 16) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string error_;
    bool geographic_ = false;
};

}  // namespace zent6
