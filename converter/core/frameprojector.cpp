/*
 * Builds, once per definition, a PROJ transform from Pulkovo 1942 latitude and longitude
 * (EPSG:4284) into the chosen system, then samples sheet frames through it. The constructor fills
 * the shared Impl, or leaves its transform null and sets error_; ok() reports which, and Ring
 * returns nothing until a transform exists.
 */
#include "converter/core/frameprojector.h"

#include <proj.h>

#include <cmath>

namespace zent6 {

struct FrameProjector::Impl {
    PJ_CONTEXT* ctx = nullptr;
    PJ* transform = nullptr;
    ~Impl()
    {
        // The transform is destroyed before the context it was created in.
        proj_destroy(transform);
        proj_context_destroy(ctx);
    }
};

FrameProjector::FrameProjector(const std::string& definition) : d_(std::make_unique<Impl>())
{
    d_->ctx = proj_context_create();
    // Only the local database: a definition never reaches the network.
    proj_context_set_enable_network(d_->ctx, 0);
    PJ* target = proj_create(d_->ctx, definition.c_str());
    if (!target) {
        error_ = "система координат не прочитана: " + definition.substr(0, 200);
        return;
    }
    const PJ_TYPE type = proj_get_type(target);
    geographic_ = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    // The nomenclature's own datum: Pulkovo 1942, latitude and longitude.
    PJ* source = proj_create(d_->ctx, "EPSG:4284");
    PJ* raw = source ? proj_create_crs_to_crs_from_pj(d_->ctx, source, target, nullptr, nullptr) : nullptr;
    if (raw) {
        // Normalising puts longitude (or easting) first, the order the corners are given in and
        // FramePoint stores, whatever axis order the definitions declare.
        d_->transform = proj_normalize_for_visualization(d_->ctx, raw);
        proj_destroy(raw);
    }
    proj_destroy(source);
    proj_destroy(target);
    if (!d_->transform) error_ = "рамки листов нельзя перевести в систему координат " + definition.substr(0, 200);
}

FrameProjector::~FrameProjector() = default;

bool FrameProjector::ok() const { return d_->transform != nullptr; }

std::vector<FramePoint> FrameProjector::Ring(const SheetFrame& f, int perEdge) const
{
    std::vector<FramePoint> ring;
    if (!ok() || perEdge < 1) return ring;
    // Clockwise from the south-west corner: up the west edge, along the
    // north edge to the east, down the east edge, back along the south.
    const double corners[5][2] = {{f.west, f.south}, {f.west, f.north}, {f.east, f.north}, {f.east, f.south},
                                  {f.west, f.south}};
    for (int e = 0; e < 4; ++e) {
        for (int i = 0; i < perEdge; ++i) {
            // t runs from 0 up to (perEdge-1)/perEdge, so each corner appears once, as the start
            // of its edge: perEdge 16 gives 64 points, 65 with the closing one.
            const double t = static_cast<double>(i) / perEdge;
            const double lon = corners[e][0] + (corners[e + 1][0] - corners[e][0]) * t;
            const double lat = corners[e][1] + (corners[e + 1][1] - corners[e][1]) * t;
            const PJ_COORD c = proj_trans(d_->transform, PJ_FWD, proj_coord(lon, lat, 0, 0));
            // One point that cannot be carried over empties the whole ring rather than leaving a
            // gap.
            if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL) return {};
            ring.push_back({c.xy.x, c.xy.y});
        }
    }
    // The repeated first point closes the ring, as a shapefile polygon ring requires.
    ring.push_back(ring.front());
    return ring;
}

}  // namespace zent6
