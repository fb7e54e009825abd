/*
 * Converts between world coordinates and screen pixels for map drawing. The seven-argument Set
 * stores the origin pair, the per-axis scale and the rotation, caches the sine and cosine, and
 * then reapplies the current rectangle so the world box follows the new mapping. ToScreen rotates
 * the world point, subtracts the world origin, divides by the scale and flips y; FromScreen
 * reverses each step in the opposite order.
 */
#include "basalt/coorforpaint.h"

#include "basalt/display.h"

#include <cmath>
#include <limits>

namespace {

// floor(v + 0.5) as an int, clamped to the int range.
inline int RoundHalfUp(double v)
{
    // Halves go up: 2.5 gives 3 and −2.5 gives −2.
    const double r = std::floor(v + 0.5);
    if (r >= 2147483647.0) return std::numeric_limits<int>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int>::min();
    // A NaN fails both comparisons above, so it is caught here and becomes 0.
    if (r != r) return 0;
    return static_cast<int>(r);
}

} // namespace

CoorForPaint::CoorForPaint(const QPaintDevice*)
{
    // The device is ignored; only the display coefficients are read, and they are read just once.
    GetDisplayKoeff(displayKx, displayKy);
}

CoorForPaint::CoorForPaint(const QPainter*) : CoorForPaint(static_cast<const QPaintDevice*>(nullptr)) {}

void CoorForPaint::Set(const ScreenRect& rect)
{
    currentRect = rect;
    Box box(true);
    XY p;
    FromScreen(rect.left, rect.top, p);
    box << p;
    FromScreen(rect.left, rect.bottom, p);
    box << p;
    FromScreen(rect.right, rect.top, p);
    box << p;
    FromScreen(rect.right, rect.bottom, p);
    box << p;
    currentBox = box;
}

void CoorForPaint::Set(double x0_, double y0_, int sx0_, int sy0_, double kx_, double ky_, double angle_)
{
    x0 = x0_;
    y0 = y0_;
    sx0 = sx0_;
    sy0 = sy0_;
    kx = kx_;
    ky = ky_;
    angle = angle_;
    sinAngle = std::sin(angle);
    cosAngle = std::cos(angle);
    // A copy of the stored rectangle is reapplied so the box is rebuilt with the new origin, scale
    // and angle.
    Set(ScreenRect(currentRect));
}

void CoorForPaint::Set(double x0_, double y0_, int sx0_, int sy0_, double scale, double angle_)
{
    // The per-axis scale is scale times the display coefficient; GetMashtab divides by it again.
    Set(x0_, y0_, sx0_, sy0_, displayKx * scale, scale * displayKy, angle_);
}

int CoorForPaint::ToScreen(double x, double y, int& sx, int& sy) const
{
    double xr = x, yr = y;
    if (angle != 0.0) {
        xr = x * cosAngle - y * sinAngle;
        yr = x * sinAngle + y * cosAngle;
    }
    // The origin is subtracted after rotating, so (x0, y0) is a rotated point. With sx0 = 100, sy0
    // = 200, kx = ky = 2 and no angle, (10, 10) maps to (105, 195).
    sx = RoundHalfUp((xr - x0) / kx + sx0);
    sy = RoundHalfUp(sy0 - (yr - y0) / ky);
    return 1;
}

int CoorForPaint::ToScreen(const XY& p, QPoint& pt) const
{
    int sx = 0, sy = 0;
    ToScreen(p.x, p.y, sx, sy);
    pt = QPoint(sx, sy);
    return 1;
}

int CoorForPaint::FromScreen(int sx, int sy, double& x, double& y) const
{
    const double X = (double(sx) - sx0) * kx + x0;
    const double Y = y0 - (double(sy) - sy0) * ky;
    if (angle != 0.0) {
        // The inverse rotation is applied after scaling, so (105, 195) maps back to (10, 10).
        x = X * cosAngle + Y * sinAngle;
        y = Y * cosAngle - X * sinAngle;
    } else {
        x = X;
        y = Y;
    }
    return 1;
}
