#pragma once
// World-to-screen mapping of the map drawing code.
//
// World coordinates are map units with y growing upwards; screen coordinates
// are integer pixels with y growing downwards. The mapping has a world point
// (x0, y0) shown at the screen pixel (sx0, sy0), a scale per axis (world units
// per pixel) and an optional rotation, and keeps the world box that the
// current screen rectangle shows.
#include "basalt/geometry.h"

#include <QPoint>
#include <QRect>

class QPaintDevice;
class QPainter;

// A screen rectangle as the window system gives it: right and bottom are
// exclusive (a QRect(x, y, w, h) is {x, y, x + w, y + h}).
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr ScreenRect() = default;
    constexpr ScreenRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static ScreenRect FromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

class CoorForPaint {
public:
    // The device is not used: the display's pixel size is measured with
    // GetDisplayKoeff, whatever the device.
    explicit CoorForPaint(const QPaintDevice* dc = nullptr);
    explicit CoorForPaint(const QPainter* dc);
    CoorForPaint(const CoorForPaint&) = default;
    CoorForPaint& operator=(const CoorForPaint&) = default;

    // Takes the screen rectangle; the current box becomes the world images
    // of its four corners (left top, left bottom, right top, right bottom).
    void Set(const ScreenRect& rect);
    void Set(const QRect& rect) { Set(ScreenRect::FromQRect(rect)); }
    // Origin pair, world units per pixel on each axis, rotation in radians.
    void Set(double x0, double y0, int sx0, int sy0, double kx, double ky, double angle);
    // The scale in world units per millimetre of screen.
    void Set(double x0, double y0, int sx0, int sy0, double scale, double angle);

    // Halves round upwards. Results beyond the int range are clamped to it
    // (a NaN gives 0), so a far zoom never wraps around.
    int ToScreen(double x, double y, int& sx, int& sy) const;
    int ToScreen(const XY& p, int& sx, int& sy) const { return ToScreen(p.x, p.y, sx, sy); }
    int ToScreen(const XY& p, QPoint& pt) const;

    int FromScreen(int sx, int sy, double& x, double& y) const;
    int FromScreen(int sx, int sy, XY& p) const { return FromScreen(sx, sy, p.x, p.y); }
    int FromScreen(const QPoint& pt, XY& p) const { return FromScreen(pt.x(), pt.y(), p.x, p.y); }

    double GetKx() const { return kx; }
    double GetKy() const { return ky; }
    // World units per millimetre of screen.
    double GetMashtab() const { return kx / displayKx; }
    ScreenRect& GetCurrentRect() { return currentRect; }
    const ScreenRect& GetCurrentRect() const { return currentRect; }
    const Box& GetCurrentBox() const { return currentBox; }

    double GetDisplayKx() const { return displayKx; }
    double GetDisplayKy() const { return displayKy; }
    double GetAngle() const { return angle; }
    double GetX0() const { return x0; }
    double GetY0() const { return y0; }
    int GetSx0() const { return sx0; }
    int GetSy0() const { return sy0; }

private:
    double x0 = 0.0, y0 = 0.0;
    int sx0 = 0, sy0 = 0;
    double kx = 1.0, ky = 1.0;
    double angle = 0.0;
    double sinAngle = 0.0, cosAngle = 1.0;
    double displayKx = 0.0, displayKy = 0.0;
    ScreenRect currentRect;
    Box currentBox;
};
