#pragma once
// World coordinates of the suite: points (XY), axis-aligned boxes (Box), the
// small drawing record the shape records carry (EasyDraw), and three polygon
// and matrix algorithms. Every tolerance here is the absolute kGeomEpsilon; it
// is not scaled by the size of the coordinates.
#include <cstdint>
#include <stdexcept>
#include <vector>

inline constexpr double kGeomEpsilon = 1e-15;

// Thrown by XY::operator/ for a zero divisor (either sign). what() is the
// suite's fixed text "---[ XY::operator/ ] - деление на нуль.\n" (UTF-8).
class XYDivisionByZero : public std::runtime_error {
public:
    XYDivisionByZero();
};

struct XY {
    double x;
    double y;

    constexpr XY() : x(0.0), y(0.0) {}
    constexpr XY(double x_, double y_) : x(x_), y(y_) {}
    constexpr XY(const XY&) = default;
    constexpr XY& operator=(const XY&) = default;

    XY operator+(const XY& o) const;
    XY operator-(const XY& o) const;
    XY operator-() const;
    XY operator*(double k) const;
    // Throws XYDivisionByZero when k == 0.0; any other k (NaN too) divides.
    XY operator/(double k) const;

    // Equal within the tolerance in both coordinates.
    bool operator==(const XY& o) const;
    // Apart by more than the tolerance in one coordinate. Not the negation of
    // ==: a difference of exactly the tolerance makes both false.
    bool operator!=(const XY& o) const;
    // By x, then by y; an x difference below the tolerance counts as equal.
    bool operator<(const XY& o) const;
    // Neither < nor ==.
    bool operator>(const XY& o) const;
};

struct Box {
    double xmin;
    double ymin;
    double xmax;
    double ymax;

    // empty == true: the empty box, ready to be grown with <<; it contains
    // nothing. empty == false: the zero box (all fields 0).
    constexpr explicit Box(bool empty = false)
        : xmin(empty ? 1.7976931348623157e308 : 0.0), ymin(empty ? 1.7976931348623157e308 : 0.0),
          xmax(empty ? -1.7976931348623157e308 : 0.0), ymax(empty ? -1.7976931348623157e308 : 0.0)
    {
    }
    // a is the lower-left and b the upper-right corner, taken as given.
    constexpr Box(const XY& a, const XY& b) : xmin(a.x), ymin(a.y), xmax(b.x), ymax(b.y) {}
    constexpr Box(const Box&) = default;
    constexpr Box& operator=(const Box&) = default;

    // Union with another box; each field is replaced only by a strictly
    // smaller (min) or larger (max) value, so NaN never replaces anything.
    Box& operator<<(const Box& o);
    // Grows to include the point, with the same rule.
    Box& operator<<(const XY& p);

    // Boundary included, no tolerance.
    bool Has(const XY& p) const;
    // o lies inside this box, boundary included.
    bool Has(const Box& o) const;
    // The boxes share at least one point (touching counts), no tolerance.
    bool In(const Box& o) const;
    // Overlap with the tolerance: boxes that touch or miss each other by
    // less than the tolerance cross.
    bool Cross(const Box& o) const;
};

// Five bytes whose meaning the components that fill them define.
struct EasyDraw {
    std::uint8_t v[5];

    constexpr EasyDraw() : v{0, 0, 0, 0, 0} {}
    constexpr EasyDraw(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e)
        : v{a, b, c, d, e}
    {
    }
    constexpr EasyDraw(const EasyDraw&) = default;
    constexpr EasyDraw& operator=(const EasyDraw&) = default;

    bool operator==(const EasyDraw& o) const;
    bool operator!=(const EasyDraw& o) const;
};

// Even-odd test of p against all rings together (holes are further rings),
// counting crossings of the ray from p towards increasing y. A ring is an
// open polyline (point k to k+1; no implied closing edge), so callers pass
// closed rings. Returns 1 inside, 0 outside.
int PointInPoly(const XY& p, const std::vector<std::vector<XY>>& rings);

// The x values where the horizontal line at height y crosses the rings'
// edges: at most maxCount values of the first crossings in ring and edge
// order, written to xs[0..] and sorted ascending. Returns how many were
// written; nothing is ever written at or beyond xs[maxCount].
int GetQPoints(const std::vector<std::vector<XY>>& rings, double y, double* xs, int maxCount);

// Determinant of the n x n matrix formed by the first n values of each of the
// n rows, by Gaussian elimination with row exchanges on a private copy. A
// pivot magnitude below the tolerance means singular: 0.0. No rows: 1.0.
// A row shorter than n is read as if padded with zeros (never past its end).
double GetDetByGauss(const std::vector<std::vector<double>>& matrix);
