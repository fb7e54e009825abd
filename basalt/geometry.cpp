/*
 * Implements the point, box and five-byte record operations, plus three algorithms over rings of
 * points and a square matrix. XY comparisons and Box::Cross use the absolute kGeomEpsilon, while
 * Box::Has, In and the growth operators compare exactly. PointInPoly and GetQPoints walk each ring
 * as an open polyline, from edge k to k+1, using half-open rules so that an edge end on the test
 * line is counted once. GetDetByGauss works on its own flat copy and leaves the input unchanged.
 */
#include "basalt/geometry.h"

#include <cmath>
#include <cstddef>

XYDivisionByZero::XYDivisionByZero() : std::runtime_error("---[ XY::operator/ ] - деление на нуль.\n") {}

// ---- XY ----

XY XY::operator+(const XY& o) const { return XY(x + o.x, y + o.y); }
XY XY::operator-(const XY& o) const { return XY(x - o.x, y - o.y); }
XY XY::operator-() const { return XY(-x, -y); }
XY XY::operator*(double k) const { return XY(x * k, y * k); }

XY XY::operator/(double k) const
{
    // Only an exact zero throws; a tiny non-zero k divides and may give infinities.
    if (k == 0.0) throw XYDivisionByZero();
    return XY(x / k, y / k);
}

bool XY::operator==(const XY& o) const
{
    return std::fabs(x - o.x) < kGeomEpsilon && std::fabs(y - o.y) < kGeomEpsilon;
}

bool XY::operator!=(const XY& o) const
{
    return std::fabs(x - o.x) > kGeomEpsilon || std::fabs(y - o.y) > kGeomEpsilon;
}

bool XY::operator<(const XY& o) const
{
    // Within the x tolerance the order falls to y, and y values within the tolerance are not less.
    // E.g. (1, 2) < (1 + 1e-16, 3), because the x values count as equal and 2 < 3.
    if (std::fabs(x - o.x) < kGeomEpsilon) return std::fabs(y - o.y) >= kGeomEpsilon && y < o.y;
    return x < o.x;
}

// Inherits the tolerance of < and ==, so two points within the tolerance are neither < nor >.
bool XY::operator>(const XY& o) const { return !(*this < o) && !(*this == o); }

// ---- Box ----

Box& Box::operator<<(const Box& o)
{
    // An empty Box(true) grown by o becomes o, since every finite value of o passes the strict
    // tests against the sentinels.
    if (o.xmin < xmin) xmin = o.xmin;
    if (o.ymin < ymin) ymin = o.ymin;
    if (o.xmax > xmax) xmax = o.xmax;
    if (o.ymax > ymax) ymax = o.ymax;
    return *this;
}

Box& Box::operator<<(const XY& p)
{
    if (p.x < xmin) xmin = p.x;
    if (p.y < ymin) ymin = p.y;
    if (p.x > xmax) xmax = p.x;
    if (p.y > ymax) ymax = p.y;
    return *this;
}

bool Box::Has(const XY& p) const
{
    return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax;
}

bool Box::Has(const Box& o) const
{
    return o.xmax <= xmax && o.xmin >= xmin && o.ymax <= ymax && o.ymin >= ymin;
}

bool Box::In(const Box& o) const
{
    // The boxes are apart on an axis only when one starts strictly beyond the other's end; sharing
    // an edge, e.g. xmax 1 and o.xmin 1, still counts as meeting.
    return !(o.xmin > xmax || o.xmax < xmin || o.ymin > ymax || o.ymax < ymin);
}

namespace {
// Extents [a1, a2] and [b1, b2] on one axis cross within the tolerance: an
// end of either lies strictly inside the other widened by the tolerance.
bool ExtentsCross(double a1, double a2, double b1, double b2)
{
    // Each test checks one end against the other extent widened by the tolerance on both sides.
    // E.g. [0, 1] and [1, 2] cross, because b1 = 1 lies strictly inside (0 - eps, 1 + eps).
    return (b1 - kGeomEpsilon < a1 && a1 < b2 + kGeomEpsilon)
        || (b1 - kGeomEpsilon < a2 && a2 < b2 + kGeomEpsilon)
        || (a1 - kGeomEpsilon < b1 && b1 < a2 + kGeomEpsilon)
        || (a1 - kGeomEpsilon < b2 && b2 < a2 + kGeomEpsilon);
}
} // namespace

bool Box::Cross(const Box& o) const
{
    return ExtentsCross(xmin, xmax, o.xmin, o.xmax) && ExtentsCross(ymin, ymax, o.ymin, o.ymax);
}

// ---- EasyDraw ----

bool EasyDraw::operator==(const EasyDraw& o) const
{
    return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && v[3] == o.v[3] && v[4] == o.v[4];
}

bool EasyDraw::operator!=(const EasyDraw& o) const { return !(*this == o); }

// ---- algorithms ----

int PointInPoly(const XY& p, const std::vector<std::vector<XY>>& rings)
{
    int count = 0;
    for (const std::vector<XY>& ring : rings) {
        for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
            const XY& a = ring[k];
            const XY& b = ring[k + 1];
            // Half-open in x: an end at p.x counts as lying on the greater
            // side, so a vertex is never counted twice. Exactly one side
            // holds only when a.x != b.x, so the division below is safe.
            if ((p.x > a.x) == (p.x > b.x)) continue;
            // n counts the edge ends at or above p. Two means the upward ray surely crosses the
            // edge; one means the edge's height at p.x decides.
            int n = (p.y <= a.y ? 1 : 0) + (p.y <= b.y ? 1 : 0);
            if (n == 2) {
                ++count;
            } else if (n == 1) {
                // Edge height at p.x by linear interpolation; a point exactly on the edge (p.y ==
                // yc) counts as a crossing.
                double yc = (b.y - a.y) * (p.x - a.x) / (b.x - a.x) + a.y;
                if (p.y <= yc) ++count;
            }
        }
    }
    // An odd count means inside; each hole ring adds its own crossings and so flips the result.
    return count % 2;
}

int GetQPoints(const std::vector<std::vector<XY>>& rings, double y, double* xs, int maxCount)
{
    int i = 0;
    // Nothing is written when there is no buffer or no room.
    if (maxCount <= 0 || !xs) return 0;
    for (const std::vector<XY>& ring : rings) {
        for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
            // Stops at the cap before reading the edge; the check after the inner loop ends the
            // ring loop too.
            if (i >= maxCount) break;
            const XY& a = ring[k];
            const XY& b = ring[k + 1];
            // Half-open in y: an end at height y counts as lying below.
            if ((y < a.y) == (y < b.y)) continue;
            // Interpolated x at height y. The half-open test above skips horizontal edges, so b.y
            // - a.y is never zero here.
            xs[i++] = (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
        }
        if (i >= maxCount) break;
    }
    // Exchange sort in place: after pass p, xs[p] holds the smallest of the remaining values.
    for (int p = 0; p + 1 < i; ++p)
        for (int q = p + 1; q < i; ++q)
            if (xs[q] < xs[p]) {
                double t = xs[p];
                xs[p] = xs[q];
                xs[q] = t;
            }
    return i;
}

double GetDetByGauss(const std::vector<std::vector<double>>& matrix)
{
    const std::size_t n = matrix.size();
    // The empty matrix gets 1, the empty product.
    if (n == 0) return 1.0;

    // One allocation: an n x n row-major copy; a short row reads as zeros.
    std::vector<double> m(n * n, 0.0);
    for (std::size_t r = 0; r < n; ++r) {
        const std::vector<double>& row = matrix[r];
        for (std::size_t c = 0; c < n && c < row.size(); ++c) m[r * n + c] = row[c];
    }
    auto at = [&m, n](std::size_t r, std::size_t c) -> double& { return m[r * n + c]; };

    // Each row exchange flips the sign of the determinant.
    bool negate = false;
    for (std::size_t k = 0; k < n; ++k) {
        // Largest magnitude in column k; among equal ones the last row wins.
        double best = 0.0;
        std::size_t p = k;
        for (std::size_t i = k; i < n; ++i) {
            double mag = std::fabs(at(i, k));
            if (mag >= best) {
                best = mag;
                p = i;
            }
        }
        // best is the largest magnitude on or below the diagonal in column k, so falling below the
        // tolerance means treating the matrix as singular; e.g. {{1e-16}} gives 0.0.
        if (best < kGeomEpsilon) return 0.0;
        if (p != k) {
            // Columns before k are already zero in both rows, so the swap starts at k.
            for (std::size_t q = k; q < n; ++q) {
                double t = at(k, q);
                at(k, q) = at(p, q);
                at(p, q) = t;
            }
            negate = !negate;
        }
        for (std::size_t j = k + 1; j < n; ++j) {
            // The pivot magnitude is at least kGeomEpsilon here, so the division is defined; entry
            // (j, k) is set to 0 rather than computed.
            double f = at(j, k) / at(k, k);
            at(j, k) = 0.0;
            for (std::size_t q = k + 1; q < n; ++q) at(j, q) = at(j, q) - at(k, q) * f;
        }
    }
    double product = 1.0;
    // The copy is now upper triangular, so the determinant is the diagonal product. E.g. {{0, 2},
    // {3, 0}} swaps its rows once, the diagonal gives 3*2 = 6, and the result is -6.
    for (std::size_t k = 0; k < n; ++k) product *= at(k, k);
    return negate ? -product : product;
}
