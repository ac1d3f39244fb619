// The polygon's rules without a window: where a point goes into an outline, the Beta-spline
// weights and the smoothed outline, and what a rectangle drawn in Build mode makes.

#include "model/ShapeDescription.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace vireon::test {
namespace {

// The outline the clicks build, each placed by the facing-run rule as a release places it.
std::vector<CPoint2D> Click(std::vector<CPoint2D> outline, CPoint2D p)
{
    // Two vertices make the first edge, so the first two points are simply appended; only from the
    // third on is there an edge for a point to face.
    if (outline.size() < 2) {
        outline.push_back(p);
        return outline;
    }
    int first = -1;
    int last = -1;
    // The call writes the run's two vertex indices and returns false when no edge faces p. The
    // outline then comes back unchanged, which is how a click inside is ignored.
    if (FindFacingEdgeRun(outline.data(), static_cast<int>(outline.size()), p, first, last))
        InsertPointInRun(outline, first, last, p);
    return outline;
}

// The comparison is exact and depends on the start vertex: the same polygon listed from another
// vertex counts as different. Exact equality works here because vertices are moved about, never
// calculated.
bool Same(const std::vector<CPoint2D>& a, const std::vector<CPoint2D>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

TEST(PolygonOutlineTest, ClicksFollowTheFacingRun)
{
    // The third click (4, 4) lands between the first two vertices, because it faces the edge from
    // (0, 0) to (4, 0). That gives the outline its clockwise turn in (x, y), which the later
    // clicks keep. (6, 2) then faces only the edge from (4, 4) to (4, 0) and goes between its
    // ends.
    std::vector<CPoint2D> outline;
    for (CPoint2D p : {CPoint2D{0, 0}, CPoint2D{4, 0}, CPoint2D{4, 4}})
        outline = Click(outline, p);
    EXPECT_TRUE(Same(outline, {{0, 0}, {4, 4}, {4, 0}}));
    outline = Click(outline, {6, 2});
    EXPECT_TRUE(Same(outline, {{0, 0}, {4, 4}, {6, 2}, {4, 0}}));
    // (10, 2) hides (6, 2).
    outline = Click(outline, {10, 2});
    // (10, 2) faces both edges that meet at (6, 2), so the run goes from vertex 1 to vertex 3.
    // Vertex 2 lies strictly between them and is replaced, leaving the count at four.
    EXPECT_TRUE(Same(outline, {{0, 0}, {4, 4}, {10, 2}, {4, 0}}));
    // A click inside adds nothing.
    outline = Click(outline, {2, 1});
    EXPECT_TRUE(Same(outline, {{0, 0}, {4, 4}, {10, 2}, {4, 0}}));
}

TEST(PolygonOutlineTest, InsertionTable)
{
    // The indices first and last name the vertices at the ends of the run, and index is the
    // position at which p must stand afterwards, which is also the return value.
    struct Case {
        std::vector<CPoint2D> outline;
        int first, last;
        std::vector<CPoint2D> expected;
        int index;
    };
    const CPoint2D p{9, 9};
    const Case cases[] = {
        {{}, 0, 0, {p}, 0},
        {{{1, 1}}, 0, 0, {{1, 1}, p}, 1},
        // A plain run: the vertices strictly between first and last go.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, 3, {{0, 0}, p, {3, 0}}, 1},
        {{{0, 0}, {1, 0}, {2, 0}}, 1, 2, {{0, 0}, {1, 0}, p, {2, 0}}, 2},
        // A run wrapping past the end: everything after first, then the vertices before last.
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 3, 1, {{1, 0}, {2, 0}, {3, 0}, p}, 3},
        {{{0, 0}, {1, 0}, {2, 0}}, 2, 0, {{0, 0}, {1, 0}, {2, 0}, p}, 3},
    };
    for (const Case& c : cases) {
        // The insertion edits its vector in place, so each row works on a copy of the constant
        // table entry.
        std::vector<CPoint2D> outline = c.outline;
        // Vertices erased from the front shift the answer. With five vertices and a run from 3 to
        // 1, vertex 4 goes first, then vertex 0; three are left, p is appended, and its index is
        // 3, not 4. With last = 0 nothing is erased in front.
        EXPECT_EQ(InsertPointInRun(outline, c.first, c.last, p), c.index);
        EXPECT_TRUE(Same(outline, c.expected)) << c.first << " " << c.last;
    }
}

TEST(PolygonOutlineTest, RunWrappingPastTheEnd)
{
    // A square turning clockwise in (x, y): a point to the left of the last and the first
    // edges faces a run that wraps past the end.
    std::vector<CPoint2D> square = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    int first = -1;
    int last = -1;
    // The closing edge leads from vertex 3 at (4, 0) back to vertex 0, and (2, -3) lies below it,
    // so last comes out smaller than first. The assertion stops the test before the -1 start
    // values could be used as indices.
    ASSERT_TRUE(FindFacingEdgeRun(square.data(), 4, {2, -3}, first, last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 0);
    // No vertex follows 3 and none comes before 0, so nothing is erased and the point is appended,
    // which puts it between (4, 0) and (0, 0) on the closed outline.
    InsertPointInRun(square, first, last, {2, -3});
    EXPECT_TRUE(Same(square, {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {2, -3}}));
}

TEST(BetaSplineTest, WeightsSumToOneAndMatchTheKnownValues)
{
    for (double tension : {0.0, 5.0, 40.0, 100.0})
        for (int n : {1, 3, 10, 16}) {
            // The table holds four blocks of n values, one block for each of the four vertices
            // that shape a point. The weight of vertex k at step i is b[k * n + i], so the size
            // has to be checked before the sums index it.
            const std::vector<double> b = BetaSplineBasis(n, 1.0, tension);
            ASSERT_EQ(b.size(), static_cast<size_t>(4 * n));
            // Weights that sum to one make the curve follow its vertices: moving the whole outline
            // by some offset moves each smoothed point by the same offset.
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(b[i] + b[n + i] + b[2 * n + i] + b[3 * n + i], 1.0, 1e-12) << tension << " " << n;
        }
    // Tension 0 gives the uniform cubic B-spline, whose weights at the start of a span are 1/6,
    // 4/6, 1/6 and 0. Indices 0, 10, 20 and 30 are step 0 of the four blocks.
    const std::vector<double> uniform = BetaSplineBasis(10, 1.0, 0.0);
    EXPECT_NEAR(uniform[0], 1.0 / 6, 1e-12);
    EXPECT_NEAR(uniform[10], 2.0 / 3, 1e-12);
    EXPECT_NEAR(uniform[20], 1.0 / 6, 1e-12);
    EXPECT_NEAR(uniform[30], 0.0, 1e-12);
    // Tension 100: δ = 112.
    const std::vector<double> tight = BetaSplineBasis(4, 1.0, 100.0);
    EXPECT_NEAR(tight[0], 2.0 / 112, 1e-12);
    EXPECT_NEAR(tight[4], 108.0 / 112, 1e-12);
    EXPECT_NEAR(tight[8], 2.0 / 112, 1e-12);
    EXPECT_NEAR(tight[12], 0.0, 1e-12);
    // A step count of zero or less gives an empty table and is never turned into a vector size,
    // where -3 would become a huge number.
    EXPECT_TRUE(BetaSplineBasis(0, 1.0, 0.0).empty());
    EXPECT_TRUE(BetaSplineBasis(-3, 1.0, 0.0).empty());
}

class PolygonSmoothingTest : public ::testing::Test {
protected:
    // Step count and tension are static and so shared by all polygons in the process. Each test
    // may change them freely, because TearDown puts the old values back even after a failed
    // assertion.
    void SetUp() override
    {
        m_subdivisions = CPlanObjPolygon::s_nSubdivisions;
        m_tension = CPlanObjPolygon::s_dTension;
    }
    void TearDown() override
    {
        CPlanObjPolygon::s_nSubdivisions = m_subdivisions;
        CPlanObjPolygon::s_dTension = m_tension;
    }
    int m_subdivisions = 10;
    double m_tension = 0;
};

TEST_F(PolygonSmoothingTest, SquareGivesFortyOnePointsStartingAtFiveOne)
{
    CPlanObjPolygon polygon({0, 0}, 0);
    // The weights depend on the static settings, so the basis is rebuilt after a change of the
    // step count and before smoothing. The test relies on the starting values of 10 steps and
    // tension 0.
    polygon.RebuildBasis();
    const std::vector<CPoint2D> square = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
    std::vector<CPoint2D> smoothed;
    polygon.SmoothPolygon(smoothed, square);
    // Four spans of 10 steps make 40 points, and one more closes the curve. The first is (0, 0)/6
    // + 4(6, 0)/6 + (6, 6)/6 = (5, 1).
    ASSERT_EQ(smoothed.size(), 41u);
    EXPECT_NEAR(smoothed[0].x, 5, 1e-12);
    EXPECT_NEAR(smoothed[0].y, 1, 1e-12);
    // The closing point must equal the first one exactly, not nearly, so that the curve has no
    // gap.
    EXPECT_EQ(smoothed.back().x, smoothed.front().x);
    EXPECT_EQ(smoothed.back().y, smoothed.front().y);
    // Each point is the weighted sum that EvalSplinePoint gives.
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 10; ++i) {
            // Spans follow one another in the result, so step i of span s is at s * 10 + i. The
            // last span has to wrap round to the outline's first vertices.
            const CPoint2D e = polygon.EvalSplinePoint(square, s, i);
            EXPECT_EQ(smoothed[static_cast<size_t>(s * 10 + i)].x, e.x);
            EXPECT_EQ(smoothed[static_cast<size_t>(s * 10 + i)].y, e.y);
        }

    CPlanObjPolygon::s_nSubdivisions = 1;
    polygon.RebuildBasis();
    // The vector still holds the 41 earlier points. A size of 4 * 1 + 1 = 5 shows that smoothing
    // replaces the contents instead of appending.
    polygon.SmoothPolygon(smoothed, square);
    EXPECT_EQ(smoothed.size(), 5u);
}

TEST_F(PolygonSmoothingTest, StepsStopAtTheEndsOfTheirRanges)
{
    // Each limit is tested by standing on it and stepping outwards: 1 to 16 for the step count, 0
    // to 100 for the tension. The commands get a null argument and still act on the static values.
    CPlanObjPolygon::s_nSubdivisions = 16;
    CPlanObjPolygon::IncreaseSmoothing(nullptr);
    EXPECT_EQ(CPlanObjPolygon::s_nSubdivisions, 16);
    CPlanObjPolygon::s_nSubdivisions = 1;
    CPlanObjPolygon::DecreaseSmoothing(nullptr);
    EXPECT_EQ(CPlanObjPolygon::s_nSubdivisions, 1);
    CPlanObjPolygon::s_dTension = 100;
    CPlanObjPolygon::IncreaseTension(nullptr);
    EXPECT_EQ(CPlanObjPolygon::s_dTension, 100);
    CPlanObjPolygon::s_dTension = 0;
    CPlanObjPolygon::DecreaseTension(nullptr);
    EXPECT_EQ(CPlanObjPolygon::s_dTension, 0);
    // One step up from 0 gives 5, the size of a tension step.
    CPlanObjPolygon::IncreaseTension(nullptr);
    EXPECT_EQ(CPlanObjPolygon::s_dTension, 5);
}

// ---- what a Build rectangle makes ----------------------------------------------------------

class NewShapeTest : public ::testing::Test {
protected:
    // ComputeNewShape reads guides and grid from the global settings, so each test starts with
    // default settings and the previous ones return afterwards.
    void SetUp() override
    {
        m_kept = g_PlanSettings;
        g_PlanSettings = PlanSettings();
    }
    void TearDown() override { g_PlanSettings = m_kept; }
    // The rectangle is stored as left, top, right, bottom with the larger v as top. Rect(1, 2, 2,
    // 1) becomes {1, 3, 3, 2}, that is u from 1 to 3 and v from 2 to 3.
    static CPlanRect Rect(double u0, double v0, double du, double dv) { return {u0, v0 + dv, u0 + du, v0}; }
    static void ExpectVector(const CVector3& v, double x, double y, double z)
    {
        EXPECT_NEAR(v.x, x, 1e-12);
        EXPECT_NEAR(v.y, y, 1e-12);
        EXPECT_NEAR(v.z, z, 1e-12);
    }
    PlanSettings m_kept;
    CBox3 m_default{-3, 3, 3, 3, -3, -3};
};

TEST_F(NewShapeTest, CubeWithTheGuidesHiddenAndShown)
{
    const CVector3 cube{4, 4, 4};
    // Width and depth come from the rectangle: u from 1 to 3 gives size 2 and centre 2, v from 2
    // to 3 gives size 1 and centre 2.5. The centre height 0 is the middle of the default box's -3
    // to 3, while the shape's height is 1, not the box's 6.
    NewShapePlacement p = ComputeNewShape(kTopPane, Rect(1, 2, 2, 1), cube, false, m_default);
    ASSERT_EQ(p.nOutcome, NewShapePlacement::kMade);
    ExpectVector(p.size, 2, 1, 1);
    ExpectVector(p.frame.O, 2, 0, 2.5);
    ExpectVector(p.frame.X, 1, 0, 0);
    // The default box takes the rectangle along x and z and keeps its height.
    EXPECT_EQ(m_default.minX, 1);
    EXPECT_EQ(m_default.maxX, 3);
    EXPECT_EQ(m_default.minZ, 2);
    EXPECT_EQ(m_default.maxZ, 3);
    EXPECT_EQ(m_default.minY, -3);
    EXPECT_EQ(m_default.maxY, 3);

    // With both guides on, the shape fills the space between them, 0 to 3 by default: height 3 and
    // centre 1.5. The default box takes over these heights too.
    g_PlanSettings.bTopGuide = TRUE;
    g_PlanSettings.bBottomGuide = TRUE;
    p = ComputeNewShape(kTopPane, Rect(1, 2, 2, 1), cube, false, m_default);
    ExpectVector(p.size, 2, 3, 1);
    ExpectVector(p.frame.O, 2, 1.5, 2.5);
    EXPECT_EQ(m_default.minY, 0);
    EXPECT_EQ(m_default.maxY, 3);

    // Guides closer than 0.01 give no height: the default box's again.
    g_PlanSettings.dTopGuideZ = 0.005;
    // The last call wrote heights 0 to 3 into the box, so it is reset; otherwise the check of minY
    // would see the old 0.
    m_default = CBox3{-3, 3, 3, 3, -3, -3};
    p = ComputeNewShape(kTopPane, Rect(1, 2, 2, 1), cube, false, m_default);
    ExpectVector(p.size, 2, 1, 1);
    EXPECT_EQ(m_default.minY, -3);
}

TEST_F(NewShapeTest, KeptProportionsFitTheRectangle)
{
    const CVector3 scale{2, 1, 1};  // sx = 2, sz = 1
    const CBox3 before = m_default;
    // The scale is enlarged by the smaller of 4/2 and 1/1, so the factor is 1. The shape keeps its
    // 2 by 1 footprint and sits in the middle of the rectangle, at (2, 0.5).
    NewShapePlacement p = ComputeNewShape(kTopPane, Rect(0, 0, 4, 1), scale, true, m_default);
    ExpectVector(p.size, 2, 1, 1);
    ExpectVector(p.frame.O, 2, 0, 0.5);
    ExpectVector(p.frame.X, 1, 0, 0);
    // 1 × 4: turned a quarter turn, x along the plan's −z.
    p = ComputeNewShape(kTopPane, Rect(0, 0, 1, 4), scale, true, m_default);
    ExpectVector(p.frame.X, 0, 0, -1);
    ExpectVector(p.frame.Z, 1, 0, 0);
    // The size is measured along the shape's own axes, so it stays 2, 1, 1 while the frame carries
    // the turn.
    ExpectVector(p.size, 2, 1, 1);
    ExpectVector(p.frame.O, 0.5, 0, 2);
    // A square is always turned.
    p = ComputeNewShape(kTopPane, Rect(0, 0, 2, 2), scale, true, m_default);
    ExpectVector(p.frame.X, 0, 0, -1);
    // The kept-proportion road reads the default box but never changes it.
    EXPECT_EQ(std::memcmp(&before, &m_default, sizeof(CBox3)), 0);
}

TEST_F(NewShapeTest, SizesBelowTheMinimum)
{
    const CVector3 cube{4, 4, 4};
    // One thin side is enough to make nothing, even when the other side is 1.
    EXPECT_EQ(ComputeNewShape(kTopPane, Rect(0, 0, 0.015, 1.0), cube, false, m_default).nOutcome,
              NewShapePlacement::kNothing);
    EXPECT_EQ(ComputeNewShape(kTopPane, Rect(0, 0, 0, 0), cube, false, m_default).nOutcome,
              NewShapePlacement::kNothing);
    g_PlanSettings.bGridActive = TRUE;
    g_PlanSettings.dGridSize = 0.05;
    g_PlanSettings.nGridSnap = 20;
    // With the grid active, a width of 0.005 gives a different outcome from the plain kNothing, so
    // a caller can tell the two cases apart.
    EXPECT_EQ(ComputeNewShape(kTopPane, Rect(0, 0, 0.005, 1.0), cube, false, m_default).nOutcome,
              NewShapePlacement::kTooSmall);
}

TEST_F(NewShapeTest, HostileDefaultScalesGiveFiniteTools)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative, infinite and NaN scales each occur once and run with both keep values in
    // both panes. Used as they are, they could bring infinity or NaN into a fit that divides by a
    // proportion.
    for (CVector3 bad : {CVector3{0, 4, 4}, CVector3{4, -1, 4}, CVector3{4, 4, inf}, CVector3{nan, 1, 1}})
        for (bool keep : {false, true})
            for (int pane : {kTopPane, kElevationPane}) {
                auto* shape = new CShapeDescription();
                shape->m_defaultScale = bad;
                shape->m_keep = keep ? 1 : 0;
                // A new box for each combination is needed because the road without kept
                // proportions writes the rectangle into it.
                CBox3 box{-3, 3, 3, 3, -3, -3};
                const NewShapePlacement p = ComputeNewShape(pane, Rect(0, 0, 3, 1), GetShapeProportions(shape),
                                                            keep, box);
                // The reference from new is given up before the assertion, since a failing ASSERT
                // leaves the test at once and would leak the shape.
                shape->Release();
                ASSERT_EQ(p.nOutcome, NewShapePlacement::kMade);
                for (double c : {p.size.x, p.size.y, p.size.z, p.frame.O.x, p.frame.O.y, p.frame.O.z})
                    EXPECT_TRUE(std::isfinite(c) && c == c);
                EXPECT_GT(p.size.x * p.size.y * p.size.z, 0);
            }
}

} // namespace
} // namespace vireon::test
