/*
 * Tests the geometry primitives. XY compares with an absolute 1e-15 tolerance, Box bounds grow
 * point by point and test containment and overlap, and EasyDraw is a five-value record. Also
 * covered are point-in-polygon over rings, scan-line crossings, and a Gaussian-elimination
 * determinant. Polygons are vectors of rings, each an open polyline that must repeat its first
 * point to close, and further rings act as holes. The table-driven cases pin exact edge rules,
 * tolerances and limits, so a change to any of these shows up as a named failing case.
 */
#include "basalt/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Rings = std::vector<std::vector<XY>>;

// Closed by repeating (0,0), since a ring is not closed implicitly.
const std::vector<XY> kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

TEST(XYTest, ArithmeticIsMemberWise)
{
    XY a(1, 2), b(0.5, -3);
    XY s = a + b, d = a - b, n = -a, m = a * 3.0, q = a / 2.0;
    EXPECT_EQ(s.x, 1.5); EXPECT_EQ(s.y, -1.0);
    EXPECT_EQ(d.x, 0.5); EXPECT_EQ(d.y, 5.0);
    EXPECT_EQ(n.x, -1.0); EXPECT_EQ(n.y, -2.0);
    EXPECT_EQ(m.x, 3.0); EXPECT_EQ(m.y, 6.0);
    EXPECT_EQ(q.x, 0.5); EXPECT_EQ(q.y, 1.0);
    // A default XY is the origin.
    XY z;
    EXPECT_EQ(z.x, 0.0); EXPECT_EQ(z.y, 0.0);
}

TEST(XYTest, DivisionByZeroThrowsTheFixedText)
{
    const XY a(1, 2);
    // Both signed zeros must throw; -0.0 compares equal to 0.0.
    for (double zero : {0.0, -0.0}) {
        try {
            (void)(a / zero);
            FAIL() << "no exception for " << zero;
        } catch (const std::exception& e) {
            // The message, including its trailing newline, is compared byte for byte, so its text
            // and encoding are part of what callers see.
            EXPECT_STREQ(e.what(), "---[ XY::operator/ ] - деление на нуль.\n");
        }
    }
    EXPECT_EQ(a.x, 1.0);
    EXPECT_EQ(a.y, 2.0);
    // The thrown type is XYDivisionByZero, which the catch above shows is a std::exception.
    EXPECT_THROW((void)(a / 0.0), XYDivisionByZero);
    // NaN is not zero: it divides.
    XY n = a / std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(n.x));
}

struct CompareCase {
    XY a, b;
    bool eq, ne, lt, gt;
};

TEST(XYTest, ComparisonsUseTheAbsoluteTolerance)
{
    // == needs both coordinates less than 1e-15 apart. < and > compare x first with that tolerance
    // and look at y only when x is equal within it. At exactly 1e-15 apart neither == nor !=
    // holds, only <. The last case shows the tolerance does not grow with magnitude.
    const CompareCase cases[] = {
        {{0, 0}, {1e-16, 0}, true, false, false, false},
        {{0, 0}, {1e-15, 0}, false, false, true, false},   // exactly the tolerance apart in x
        {{0, 0}, {0, 1e-15}, false, false, true, false},   // exactly the tolerance apart in y
        {{0, 5}, {1e-16, 3}, false, true, false, true},
        {{0, 3}, {1e-16, 5}, false, true, true, false},
        {{0, 9}, {1, 0}, false, true, true, false},
        {{2, 0}, {1, 9}, false, true, false, true},
        {{1e20, 1}, {1e20 + 1e5, 1}, false, true, true, false},  // not scaled by magnitude
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << ") vs (" << c.b.x << "," << c.b.y << ")");
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, c.ne);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a > c.b, c.gt);
    }
}

TEST(BoxTest, ZeroAndEmptyStates)
{
    // The default box is the single point at the origin, not an empty box, so it contains (0,0).
    Box zero;
    EXPECT_EQ(zero.xmin, 0.0); EXPECT_EQ(zero.ymin, 0.0);
    EXPECT_EQ(zero.xmax, 0.0); EXPECT_EQ(zero.ymax, 0.0);
    EXPECT_TRUE(zero.Has(XY(0, 0)));

    // Box(true) starts with min at the largest double and max at the lowest, so it contains
    // nothing and the first point added sets all four fields.
    Box empty(true);
    EXPECT_EQ(empty.xmin, 1.7976931348623157e308);
    EXPECT_EQ(empty.ymax, -1.7976931348623157e308);
    EXPECT_FALSE(empty.Has(XY(0, 0)));

    empty << XY(3, 4);
    EXPECT_EQ(empty.xmin, 3.0); EXPECT_EQ(empty.xmax, 3.0);
    EXPECT_EQ(empty.ymin, 4.0); EXPECT_EQ(empty.ymax, 4.0);
    EXPECT_TRUE(empty.Has(XY(3, 4)));
}

TEST(BoxTest, GrowingIsPerFieldAndIgnoresNaN)
{
    Box b(true);
    b << XY(1, 5) << XY(3, 2);
    EXPECT_EQ(b.xmin, 1.0); EXPECT_EQ(b.ymin, 2.0);
    EXPECT_EQ(b.xmax, 3.0); EXPECT_EQ(b.ymax, 5.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A comparison with NaN is false, so a NaN coordinate never replaces a bound. The box's y
    // values 0 and 9 still lower ymin from 2 and raise ymax from 5.
    b << XY(nan, nan) << Box(XY(nan, 0), XY(nan, 9));
    EXPECT_EQ(b.xmin, 1.0); EXPECT_EQ(b.ymin, 0.0);
    EXPECT_EQ(b.xmax, 3.0); EXPECT_EQ(b.ymax, 9.0);

    // Union takes each field on its own, even from an unnormalised box.
    Box c(XY(0, 0), XY(1, 1));
    // Each field is merged alone: xmin min(0,5)=0, ymin min(0,-2)=-2, xmax max(1,-3)=1, ymax
    // max(1,0.5)=1.
    c << Box(XY(5, -2), XY(-3, 0.5));
    EXPECT_EQ(c.xmin, 0.0); EXPECT_EQ(c.ymin, -2.0);
    EXPECT_EQ(c.xmax, 1.0); EXPECT_EQ(c.ymax, 1.0);
}

TEST(BoxTest, ContainmentIncludesTheBoundary)
{
    Box b(XY(0, 0), XY(2, 1));
    EXPECT_TRUE(b.Has(XY(0, 0)));
    EXPECT_TRUE(b.Has(XY(2, 1)));
    // 4e-15 past the edge is outside, so any boundary allowance is smaller than that.
    EXPECT_FALSE(b.Has(XY(2 + 1e-15 * 4, 1)));
    EXPECT_TRUE(b.Has(Box(XY(0, 0), XY(2, 1))));
    EXPECT_TRUE(b.Has(Box(XY(0.5, 0.2), XY(1, 0.3))));
    EXPECT_FALSE(b.Has(Box(XY(-0.1, 0.2), XY(1, 0.3))));
    // Nothing normalises: an inverted box contains no point.
    Box inverted(XY(2, 1), XY(0, 0));
    EXPECT_FALSE(inverted.Has(XY(1, 0.5)));
}

struct PairCase {
    Box a, b;
    bool in, cross;
};

TEST(BoxTest, InAndCross)
{
    // In and Cross are checked both ways round and give the same answer each time. Boxes touching
    // at a corner are both In and Cross. A 5e-16 gap, below the tolerance, still Crosses but is
    // not In. A 2e-15 gap is neither.
    const PairCase cases[] = {
        {Box(XY(0, 0), XY(1, 1)), Box(XY(1, 1), XY(2, 2)), true, true},
        {Box(XY(-1, -1), XY(0, 0)), Box(XY(5e-16, -1), XY(1, 0)), false, true},
        {Box(XY(-1, -1), XY(0, 0)), Box(XY(2e-15, -1), XY(1, 0)), false, false},
        {Box(XY(0, 0), XY(1, 1)), Box(XY(1.001, 0), XY(2, 1)), false, false},
        {Box(XY(0, 0), XY(10, 10)), Box(XY(2, 2), XY(3, 3)), true, true},   // one inside the other
        {Box(XY(0, 0), XY(1, 1)), Box(XY(0.5, 2), XY(0.7, 3)), false, false}, // apart in y only
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.xmin << " " << c.b.ymin << " " << c.b.xmax << " " << c.b.ymax);
        EXPECT_EQ(c.a.In(c.b), c.in);
        EXPECT_EQ(c.b.In(c.a), c.in);
        EXPECT_EQ(c.a.Cross(c.b), c.cross);
        EXPECT_EQ(c.b.Cross(c.a), c.cross);
    }
}

TEST(EasyDrawTest, EqualityIsOverAllFiveValues)
{
    EasyDraw zero;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(zero.v[k], 0);
    const EasyDraw a(1, 2, 3, 4, 5);
    EasyDraw b(1, 2, 3, 4, 5);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    for (int k = 0; k < 5; ++k) {
        EasyDraw c = a;
        c.v[k] = 9;
        EXPECT_TRUE(a != c) << k;
        EXPECT_FALSE(a == c) << k;
    }
    // Five values in five bytes: one byte each, no padding.
    EXPECT_EQ(sizeof(EasyDraw), 5u);
}

struct InsideCase {
    XY p;
    int inside;
};

TEST(PointInPolyTest, UnitSquareEdgeRules)
{
    const Rings rings = {kUnitSquare};
    // Points on the left and bottom edges are outside and those on the right and top inside. So of
    // two squares sharing an edge, only one claims a point on it.
    const InsideCase cases[] = {
        {{0.5, 0.5}, 1}, {{2, 0.5}, 0},
        {{0, 0.5}, 0}, {{0.5, 0}, 0},   // left and bottom edges are outside
        {{1, 0.5}, 1}, {{0.5, 1}, 1},   // right and top edges are inside
        {{0.5, -1}, 0}, {{0.5, 2}, 0},
    };
    for (const InsideCase& c : cases)
        EXPECT_EQ(PointInPoly(c.p, rings), c.inside) << c.p.x << "," << c.p.y;
}

TEST(PointInPolyTest, RingsAreOpenPolylines)
{
    std::vector<XY> triangle = {{0, 0}, {2, 0}, {1, 2}};
    // Without repeating (0,0) there is no closing edge from (1,2) back to the start, so the point
    // is outside.
    EXPECT_EQ(PointInPoly(XY(0.5, 0.5), {triangle}), 0);
    triangle.push_back(XY(0, 0));
    EXPECT_EQ(PointInPoly(XY(0.5, 0.5), {triangle}), 1);
    // Rings of zero or one point contribute nothing.
    EXPECT_EQ(PointInPoly(XY(0.5, 0.5), {{}, {XY(0, 9)}, triangle}), 1);
}

TEST(PointInPolyTest, HolesAreFurtherRings)
{
    const Rings rings = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
        {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}},
    };
    // The inner ring turns the crossing parity back to even, so (5,5) inside both rings is outside
    // and (2,2) inside only the outer one is inside.
    EXPECT_EQ(PointInPoly(XY(5, 5), rings), 0);
    EXPECT_EQ(PointInPoly(XY(2, 2), rings), 1);
}

TEST(PointInPolyTest, VertexStraightAboveIsCountedOnce)
{
    // A diamond whose lower vertex lies exactly above/below the test x.
    const Rings rings = {{{1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 0}}};
    // The line through x = 1 hits vertex (1,0), where two edges meet. Counting that vertex twice
    // would flip the parity.
    EXPECT_EQ(PointInPoly(XY(1, 0.5), rings), 1);
    EXPECT_EQ(PointInPoly(XY(1, -1), rings), 0);
    EXPECT_EQ(PointInPoly(XY(1, 3), rings), 0);
}

struct ScanCase {
    double y;
    int maxCount;
    std::vector<double> expected;
};

TEST(GetQPointsTest, CrossingsOfTheUnitSquare)
{
    const Rings rings = {kUnitSquare};
    // An edge yields a crossing when y is in [its lower y, its upper y). So the vertical edges
    // count at y = 0 but not at y = 1, and horizontal edges never count. Results are sorted
    // ascending, but when maxCount cuts the scan short, the kept crossings are the first ones met
    // in edge order: at maxCount 1 that is the right edge, x = 1.
    const ScanCase cases[] = {
        {0.5, 10, {0, 1}},
        {0.0, 10, {0, 1}},
        {1.0, 10, {}},
        {0.5, 1, {1}},   // the first crossing in edge order
        {0.5, 0, {}},
        {2.0, 10, {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "y=" << c.y << " max=" << c.maxCount);
        // Guard cells after maxCount must stay untouched.
        std::vector<double> xs(static_cast<std::size_t>(c.maxCount) + 4, -777.0);
        int got = GetQPoints(rings, c.y, xs.data(), c.maxCount);
        ASSERT_EQ(got, static_cast<int>(c.expected.size()));
        for (int i = 0; i < got; ++i) EXPECT_EQ(xs[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)]);
        for (std::size_t i = static_cast<std::size_t>(c.maxCount); i < xs.size(); ++i) EXPECT_EQ(xs[i], -777.0);
    }
}

TEST(GetQPointsTest, SortsAndStopsAtTheLimitAcrossRings)
{
    const Rings rings = {
        {{10, 0}, {12, 0}, {12, 4}, {10, 4}, {10, 0}},
        {{0, 0}, {4, 0}, {2, 4}, {0, 0}},
    };
    double xs[8];
    // At y = 1 the second ring's edges (4,0)-(2,4) and (2,4)-(0,0) cross at 3.5 and 0.5, and the
    // first ring's sides at 12 and 10. All four come out sorted.
    ASSERT_EQ(GetQPoints(rings, 1.0, xs, 8), 4);
    EXPECT_DOUBLE_EQ(xs[0], 0.5);
    EXPECT_DOUBLE_EQ(xs[1], 3.5);
    EXPECT_DOUBLE_EQ(xs[2], 10.0);
    EXPECT_DOUBLE_EQ(xs[3], 12.0);

    double three[3 + 1] = {0, 0, 0, -5};
    // Room for 3: the scan keeps 12 and 10, then 3.5 from the second ring's first edge, and sorts
    // them. The fourth cell keeps its -5.
    ASSERT_EQ(GetQPoints(rings, 1.0, three, 3), 3);
    // First ring's two crossings, then the first crossing of the second ring.
    EXPECT_DOUBLE_EQ(three[0], 3.5);
    EXPECT_DOUBLE_EQ(three[1], 10.0);
    EXPECT_DOUBLE_EQ(three[2], 12.0);
    EXPECT_EQ(three[3], -5.0);
}

struct DetCase {
    const char* name;
    std::vector<std::vector<double>> m;
    double det;
};

TEST(GetDetByGaussTest, Determinants)
{
    // A pivot whose absolute value is below 1e-15 makes the result exactly 0, while exactly 1e-15
    // is kept. No rows gives 1, the empty product. Each row exchange flips the sign, as swap and
    // the one-exchange 3x3 show.
    const DetCase cases[] = {
        {"swap", {{0, 1}, {1, 0}}, -1.0},
        {"2x2", {{1, 2}, {3, 4}}, -2.0},
        {"singular", {{1, 2}, {2, 4}}, 0.0},
        {"3x3 one exchange", {{1, 3, 0}, {0, 0, 1}, {0, 1, 0}}, -1.0},
        {"no rows", {}, 1.0},
        {"tiny pivot", {{1e-16}}, 0.0},
        {"tiny remaining pivot", {{1, 0}, {0, 1e-16}}, 0.0},
        {"pivot at tolerance", {{1e-15}}, 1e-15},
        {"3x3", {{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 6.0},
    };
    for (const DetCase& c : cases) {
        SCOPED_TRACE(c.name);
        double got = GetDetByGauss(c.m);
        EXPECT_NEAR(got, c.det, 1e-12);
        // Zero cases must be exactly 0, not just within 1e-12.
        if (c.det == 0.0) {
            EXPECT_EQ(got, 0.0);
        }
    }
}

TEST(GetDetByGaussTest, EqualPivotsTakeTheLastRow)
{
    // Rows 0 and 1 tie in column 0. Exact arithmetic gives -12.58 either way;
    // only the rounding shows which row was taken: with the last row as the
    // pivot the result is -12.579999999999998, with the first it would be
    // exactly -12.58.
    const std::vector<std::vector<double>> m = {{0.7, 1, 7}, {0.7, 7, 2}, {0.5, 3, 0.1}};
    EXPECT_EQ(GetDetByGauss(m), -12.579999999999998);
}

TEST(GetDetByGaussTest, InputIsUnchangedAndShortRowsAreSafe)
{
    const std::vector<std::vector<double>> m = {{0, 1, 2}, {1, 0, 3}, {4, -3, 8}};
    const auto copy = m;
    EXPECT_NEAR(GetDetByGauss(m), -2.0, 1e-12);
    // The caller's matrix reads the same after the call.
    EXPECT_EQ(m, copy);
    // A row shorter than n reads as zeros: {{1, 2}, {3}} is {{1, 2}, {3, 0}}.
    EXPECT_NEAR(GetDetByGauss({{1, 2}, {3}}), -6.0, 1e-12);
    // Longer rows: only the first n values count.
    EXPECT_NEAR(GetDetByGauss({{1, 2, 99}, {3, 4, 99}}), -2.0, 1e-12);
}

} // namespace
