/*
 * Builds solid letters from flat outlines and checks the resulting face sets. An outline holds
 * figures in device units with y down, plus a cell height; the factor from device units to the
 * model is s = height / cell height. An edge of a figure becomes a wall, and an outer figure
 * together with its direct holes becomes a front and a back cap. Many tests read faces by index,
 * relying on the order of walls, front cap, back cap for one outer figure before the next begins.
 */
#include "model/TextMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidMeasures.h"

namespace {

using vireon::test::CScopedModelGlobals;
using vireon::test::DumpNode;
using vireon::test::EnclosedVolume;
using vireon::test::FacesNotFacingOut;

constexpr CColorRGB kGreen{0, 128, 0};

// A square in device units (y down), drawn the way outer figures are built: positive fan area,
// which on the screen is clockwise.
OutlineFigure Square(double x0, double y0, double size)
{
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// Works on a copy. The start vertex changes too, since the last point comes first afterwards.
OutlineFigure Reversed(OutlineFigure figure)
{
    std::reverse(figure.begin(), figure.end());
    return figure;
}

// The default cell height of 20 matches kHeight, giving s = 0.1 in most tests.
TextOutline Outline(std::vector<OutlineFigure> figures, double cellHeight = 20)
{
    return {std::move(figures), cellHeight};
}

// Outer 0..10 with a hole 3..7: the letter "O" made square.
TextOutline SquareWithHole()
{
    return Outline({Square(0, 0, 10), Reversed(Square(3, 3, 4))});
}

// The registered mark's nesting: a ring (outer edge, hole), and inside it a letter with a
// counter. The ring's outer edge comes first in path order.
TextOutline FourNestedSquares()
{
    return Outline({Square(0, 0, 20), Reversed(Square(2, 2, 16)), Square(5, 5, 10), Reversed(Square(8, 8, 4))}, 20);
}

bool IsCap(const CFace& face)
{
    CVector3 n;
    FaceNormal(face, n);
    // Cap normals are exactly along z and wall normals have no z part, so no tolerance is needed.
    return n.x == 0 && n.y == 0 && std::abs(n.z) == 1;
}

double Area(double size)
{
    return size * size;
}

class TextMeshTest : public ::testing::Test {
protected:
    CScopedModelGlobals globals;
    static constexpr double kHeight = 2.0;  // with the cell height 20, s = 0.1
    static constexpr double kDepth = 0.5;

    static std::unique_ptr<CFacesetNode> Build(const TextOutline& outline)
    {
        return BuildTextFaceset(outline, kHeight, kDepth, kGreen);
    }
};

// Fixes the face order that other tests index by: walls at 0 to 3, front at 4, back at 5.
TEST_F(TextMeshTest, SquareGivesFourWallsThenFrontThenBack)
{
    auto faceset = Build(Outline({Square(0, 0, 10)}));
    ASSERT_NE(faceset, nullptr);
    const auto& faces = faceset->GetFaces();
    ASSERT_EQ(faces.GetCount(), 6);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(IsCap(*faces.GetAt(i))) << i;
        EXPECT_EQ(faces.GetAt(i)->m_outer.GetVertexCount(), 4);
    }
    CVector3 n;
    FaceNormal(*faces.GetAt(4), n);
    EXPECT_EQ(n.z, 1.0);
    FaceNormal(*faces.GetAt(5), n);
    EXPECT_EQ(n.z, -1.0);
    EXPECT_TRUE(faces.GetAt(4)->m_holes.IsEmpty());
    EXPECT_TRUE(faces.GetAt(5)->m_holes.IsEmpty());
}

TEST_F(TextMeshTest, SquareWithHoleGivesCapsWithOneHoleEach)
{
    auto faceset = Build(SquareWithHole());
    ASSERT_NE(faceset, nullptr);
    const auto& faces = faceset->GetFaces();
    ASSERT_EQ(faces.GetCount(), 4 + 4 + 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(IsCap(*faces.GetAt(i))) << i;
    // After four outer walls and four hole walls, the caps are at 8 and 9.
    for (int i : {8, 9}) {
        const CFace& cap = *faces.GetAt(i);
        EXPECT_TRUE(IsCap(cap));
        ASSERT_EQ(cap.m_holes.GetCount(), 1);
        // A hole keeps the winding of its face's outer contour.
        const CHole& hole = *cap.m_holes.GetHead();
        // Summed cross products give a vector whose z sign tells the winding. On the front and on
        // the back cap alike, outline and hole must agree, so the product of the two z values is
        // positive.
        CVector3 outerArea(0, 0, 0), holeArea(0, 0, 0);
        for (int k = 0; k < 4; ++k) {
            outerArea += Cross(cap.m_outer.m_vertices[k], cap.m_outer.m_vertices[(k + 1) % 4]);
            holeArea += Cross(hole.m_contour.m_vertices[k], hole.m_contour.m_vertices[(k + 1) % 4]);
        }
        EXPECT_GT(outerArea.z * holeArea.z, 0) << i;
    }
}

TEST_F(TextMeshTest, CapsLieAtHalfTheDepthAndWallsSpanIt)
{
    auto faceset = Build(SquareWithHole());
    ASSERT_NE(faceset, nullptr);
    // The solid is centred on z = 0. With depth 0.5 the caps lie at 0.25 and -0.25, both exact in
    // binary, so EXPECT_EQ is fine.
    const double half = kDepth / 2;
    int index = 0;
    for (const CFace* face : faceset->GetFaces()) {
        if (IsCap(*face)) {
            CVector3 n;
            FaceNormal(*face, n);
            // The side follows from the normal, so a front cap placed at the back fails here.
            const double z = n.z > 0 ? half : -half;
            for (const CVector3& v : face->m_outer.m_vertices)
                EXPECT_EQ(v.z, z) << index;
            for (const CHole* hole : face->m_holes) {
                for (const CVector3& v : hole->m_contour.m_vertices)
                    EXPECT_EQ(v.z, z) << index;
            }
        } else {
            const auto& v = face->m_outer.m_vertices;
            ASSERT_EQ(v.size(), 4u);
            // A wall goes front, back, back, front. With this order its winding, and so its
            // normal, depends just on the direction of the figure.
            EXPECT_EQ(v[0].z, half);
            EXPECT_EQ(v[1].z, -half);
            EXPECT_EQ(v[2].z, -half);
            EXPECT_EQ(v[3].z, half);
        }
        ++index;
    }
}

struct SolidCase {
    const char* name;
    TextOutline outline;
    double area;  // outer area minus hole area, in square device units
    // Number of figures that are not holes, which is also the number of front caps.
    int outers;
};

// Lets the test framework print the case by name instead of as raw bytes. It is found through the
// argument type, so it has to stay in the same namespace as SolidCase.
void PrintTo(const SolidCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextMeshSolidTest : public TextMeshTest, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(TextMeshSolidTest, NormalsPointOutAndVolumeIsTheSectionTimesTheDepth)
{
    const SolidCase& c = GetParam();
    auto faceset = Build(c.outline);
    ASSERT_NE(faceset, nullptr);
    // The helper returns the faces that point inward, so comparing with an empty list prints the
    // culprits on failure.
    EXPECT_EQ(FacesNotFacingOut(*faceset, kDepth), std::vector<int>{});
    const double s = kHeight / c.outline.cellHeight;
    // "Square" gives 100 * 0.1 * 0.1 * 0.5 = 0.5; "FourNestedSquares" has a section of 400 - 256 +
    // 100 - 16 = 228 and gives 1.14.
    EXPECT_NEAR(EnclosedVolume(*faceset), c.area * s * s * kDepth, 1e-12);
    int fronts = 0;
    for (const CFace* face : faceset->GetFaces()) {
        CVector3 n;
        FaceNormal(*face, n);
        fronts += IsCap(*face) && n.z > 0;
    }
    EXPECT_EQ(fronts, c.outers);
}

// The cases vary drawing direction and path order as well as shape, because nesting alone decides
// what is a hole. In "HoleDrawnLikeItsOuter" both squares run the same way, and in
// "TwoLettersHolesLast" the holes follow both letters. The final function turns the case names
// into test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Figures, TextMeshSolidTest,
    ::testing::Values(
        SolidCase{"Square", Outline({Square(0, 0, 10)}), Area(10), 1},
        SolidCase{"SquareDrawnTheOtherWay", Outline({Reversed(Square(0, 0, 10))}), Area(10), 1},
        SolidCase{"SquareWithHole", SquareWithHole(), Area(10) - Area(4), 1},
        SolidCase{"HoleDrawnLikeItsOuter", Outline({Square(0, 0, 10), Square(3, 3, 4)}), Area(10) - Area(4), 1},
        SolidCase{"FourNestedSquares", FourNestedSquares(), Area(20) - Area(16) + Area(10) - Area(4), 2},
        SolidCase{"TwoLettersHolesLast",
                  Outline({Square(0, 0, 10), Square(20, 0, 10), Reversed(Square(2, 2, 2)), Reversed(Square(22, 2, 6))}),
                  2 * Area(10) - Area(2) - Area(6), 2},
        SolidCase{"Triangle", Outline({{{0, 0}, {10, 0}, {0, 10}}}), 50, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextMeshTest, OppositeOrientationGivesTheSameFaceset)
{
    const TextOutline nested = FourNestedSquares();
    TextOutline reversed = nested;
    for (OutlineFigure& figure : reversed.figures)
        figure = Reversed(figure);
    auto expected = Build(nested);
    auto actual = Build(reversed);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(actual, nullptr);
    // The dumps are compared as a whole, so the direction in which a figure was drawn must leave
    // no trace in the faces.
    EXPECT_EQ(DumpNode(*actual), DumpNode(*expected));
}

// Whether the first vertex of the contour lies inside the polygon of the other (x and y).
bool FirstVertexInside(const CContour& inner, const CContour& outer)
{
    // One vertex is enough, as the figures in these tests do not cross each other.
    const CVector3& p = inner.m_vertices.front();
    const auto& v = outer.m_vertices;
    bool inside = false;
    // Counts the edges that a ray towards larger x crosses; an odd number means inside. The index
    // j trails i and starts at the last vertex, which covers the closing edge.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // Comparing with > on both ends counts a vertex at ray height once and skips horizontal
        // edges, which also keeps the division from having a zero divisor. For (3, 3) in the
        // square 0..10, the sides x = 0 and x = 10 pass this test but just x = 10 lies to the
        // right: one crossing, so inside.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < v[j].x + (p.y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y))
            inside = !inside;
    }
    return inside;
}

TEST_F(TextMeshTest, IslandInsideAHoleKeepsItsOwnHole)
{
    auto faceset = Build(FourNestedSquares());
    ASSERT_NE(faceset, nullptr);
    const auto& faces = faceset->GetFaces();
    // Ring: 4 + 4 walls and its caps; island: 4 + 4 walls and its caps.
    ASSERT_EQ(faces.GetCount(), 20);
    // The ring takes faces 0 to 9 and the island 10 to 19, with the caps last in each group.
    for (int i : {8, 9, 18, 19}) {
        const CFace& cap = *faces.GetAt(i);
        ASSERT_TRUE(IsCap(cap)) << i;
        ASSERT_EQ(cap.m_holes.GetCount(), 1) << i;
        EXPECT_TRUE(FirstVertexInside(cap.m_holes.GetHead()->m_contour, cap.m_outer)) << i;
    }
    // The ring's caps hold the ring's hole (16 units wide, s = 0.1), the island's the
    // island's counter (4 units), not the other way round.
    const auto width = [](const CContour& c) {
        const auto [lo, hi] = std::minmax_element(c.m_vertices.begin(), c.m_vertices.end(),
                                                  [](const CVector3& a, const CVector3& b) { return a.x < b.x; });
        return hi->x - lo->x;
    };
    // The widths are needed besides the inside test above, because the island's counter also lies
    // inside the ring's outline and would pass there.
    for (int i : {8, 9})
        EXPECT_DOUBLE_EQ(width(faces.GetAt(i)->m_holes.GetHead()->m_contour), 1.6) << i;
    for (int i : {18, 19})
        EXPECT_DOUBLE_EQ(width(faces.GetAt(i)->m_holes.GetHead()->m_contour), 0.4) << i;
}

struct RepeatCase {
    const char* name;
    OutlineFigure figure;
    // Points left once repeated neighbours and the closing point are merged. Each starts one wall.
    int distinctPoints;
};

void PrintTo(const RepeatCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextMeshRepeatTest : public TextMeshTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(TextMeshRepeatTest, RepeatedPointsGiveNoZeroLengthWall)
{
    const RepeatCase& c = GetParam();
    auto faceset = Build(Outline({c.figure}));
    ASSERT_NE(faceset, nullptr);
    // The walls plus two caps: six faces for each case, however many points went in.
    EXPECT_EQ(faceset->GetFaces().GetCount(), c.distinctPoints + 2);
    for (const CFace* face : faceset->GetFaces()) {
        CVector3 n;
        FaceNormal(*face, n);
        // A wall between two equal points has no direction and so no unit normal.
        EXPECT_NEAR(Length(n), 1.0, 1e-12);
    }
    EXPECT_EQ(FacesNotFacingOut(*faceset, kDepth), std::vector<int>{});
}

// Repeats are placed at the end, in the middle and in longer runs. The last case reduces seven
// points to four.
INSTANTIATE_TEST_SUITE_P(
    Figures, TextMeshRepeatTest,
    ::testing::Values(RepeatCase{"ClosingPoint", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 4},
                      RepeatCase{"PointInside", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 4},
                      RepeatCase{"ClosingPointTwice", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 0}}, 4},
                      RepeatCase{"RunOfThreeAndClosing",
                                 {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {10, 10}, {0, 10}, {0, 0}},
                                 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextMeshTest, NothingToBuildGivesNoFaceset)
{
    // The S in the last entry is the fan sum, twice the area: a triangle with legs 1 and 0.9 has
    // area 0.45 and S = 0.9.
    const TextOutline cases[] = {
        Outline({}),
        Outline({{}}),
        Outline({{{0, 0}, {10, 0}}}),                     // two points
        Outline({{{0, 0}, {10, 0}, {10, 0}, {0, 0}}}),    // two points once cleaned up
        Outline({{{0, 0}, {10, 0}, {20, 0}}}),            // no area
        Outline({{{0, 0}, {1, 0}, {0, 0.9}}}),            // S = 0.9, below one square unit
    };
    for (const TextOutline& outline : cases)
        EXPECT_EQ(Build(outline), nullptr);
}

TEST_F(TextMeshTest, DegenerateFigureBesideALetterIsIgnored)
{
    // The useless figures stand before and after the square, so skipping one must not end the work
    // or disturb the figure that follows. The six faces are those of the square.
    auto faceset = Build(Outline({{{30, 0}, {31, 0}, {30, 0.5}}, Square(0, 0, 10), {{40, 0}, {41, 1}}}));
    ASSERT_NE(faceset, nullptr);
    EXPECT_EQ(faceset->GetFaces().GetCount(), 6);
}

TEST_F(TextMeshTest, InvalidSizesGiveNoFaceset)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Sizes {
        double cellHeight, height, depth;
    };
    // Each row has one bad value among good ones, so the refusal must come from that value. NaN
    // compares false with everything and slips past a check such as "height <= 0", while infinity
    // passes "height > 0".
    for (const Sizes& c : {Sizes{0, 1, 1}, Sizes{-20, 1, 1}, Sizes{nan, 1, 1}, Sizes{20, 0, 1}, Sizes{20, -1, 1},
                           Sizes{20, inf, 1}, Sizes{20, 1, 0}, Sizes{20, 1, nan}})
        EXPECT_EQ(BuildTextFaceset(Outline({Square(0, 0, 10)}, c.cellHeight), c.height, c.depth, kGreen), nullptr)
            << c.cellHeight << " " << c.height << " " << c.depth;
}

struct WorldBox {
    // Starts inverted, so the first vertex sets all four limits.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
};

// Reads outer contours only; holes lie inside them and cannot widen the box.
WorldBox BoxOf(const CFacesetNode& faceset)
{
    WorldBox box;
    for (const CFace* face : faceset.GetFaces()) {
        for (const CVector3& v : face->m_outer.m_vertices) {
            box.minX = std::min(box.minX, v.x);
            box.maxX = std::max(box.maxX, v.x);
            box.minY = std::min(box.minY, v.y);
            box.maxY = std::max(box.maxY, v.y);
        }
    }
    return box;
}

TEST_F(TextMeshTest, FigureSpanningTheCellIsHeightTallAndCentred)
{
    struct ScaleCase {
        double cellHeight, height;
    };
    // Includes cell heights for which the scale is not exact in binary, such as 3 / 37.25, along
    // with a very small and a very large result.
    for (const ScaleCase& c : {ScaleCase{32, 3}, ScaleCase{37.25, 3}, ScaleCase{93.140625, 3}, ScaleCase{49, 1},
                              ScaleCase{894.0625, 0.01}, ScaleCase{20, 1000}}) {
        // A bar from x = 5 to 12, over the whole cell; the baseline sits below the origin.
        const OutlineFigure bar = {{5, -0.75 * c.cellHeight}, {12, -0.75 * c.cellHeight}, {12, 0.25 * c.cellHeight},
                                   {5, 0.25 * c.cellHeight}};
        auto faceset = BuildTextFaceset(Outline({bar}, c.cellHeight), c.height, 1, kGreen);
        ASSERT_NE(faceset, nullptr);
        const WorldBox box = BoxOf(*faceset);
        // Compared exactly: the height asked for has to come out without even a rounding error,
        // and the box must be symmetric about 0 in x and y.
        EXPECT_EQ(box.maxY - box.minY, c.height) << c.cellHeight;
        EXPECT_EQ(box.minX, -box.maxX) << c.cellHeight;
        EXPECT_EQ(box.minY, -box.maxY) << c.cellHeight;
        // The bar is 7 units wide: for cell height 32 and height 3 that is 7 * 3 / 32 = 0.65625.
        // This check allows a few units in the last place.
        EXPECT_DOUBLE_EQ(box.maxX - box.minX, 7 * c.height / c.cellHeight);
    }
}

TEST_F(TextMeshTest, DeviceYTurnsUpward)
{
    // The upper square on the screen (smaller y) ends up higher in the world.
    auto faceset = Build(Outline({Square(0, 0, 4), Square(0, 10, 4)}));
    ASSERT_NE(faceset, nullptr);
    // Each square makes six faces, so the fronts are at 4 and 6 + 4 = 10. Comparing first vertices
    // is enough, as the squares cover y 0..4 and 10..14 and do not overlap.
    const CFace& upperFront = *faceset->GetFaces().GetAt(4);
    const CFace& lowerFront = *faceset->GetFaces().GetAt(10);
    EXPECT_GT(upperFront.m_outer.m_vertices[0].y, lowerFront.m_outer.m_vertices[0].y);
    EXPECT_DOUBLE_EQ(BoxOf(*faceset).maxY, 0.7);  // (14 / 2) * 0.1
}

TEST_F(TextMeshTest, CountsMatchTheFaceset)
{
    auto faceset = Build(SquareWithHole());
    ASSERT_NE(faceset, nullptr);
    // 8 walls of 4 vertices, two caps of 4 outer and 4 hole vertices.
    const TextMeshCounts counts = CountTextMesh(*faceset);
    // Corners shared by neighbouring faces are counted once per face, and hole vertices count as
    // well: 32 + 16 = 48.
    EXPECT_EQ(counts, (TextMeshCounts{10, 8 * 4 + 2 * (4 + 4)}));
    EXPECT_EQ(FormatTextMeshCounts(counts), "10 faces\n48 vertexes");
}

TEST_F(TextMeshTest, EveryFaceHasTheColourAndNoTextureAndNothingIsRecorded)
{
    auto faceset = Build(FourNestedSquares());
    ASSERT_NE(faceset, nullptr);
    // The new face set is not part of a document: neither it nor its faces are live, and the
    // checks at the end confirm that building it left the undo log untouched.
    EXPECT_EQ(faceset->GetLive(), 0);
    for (const CFace* face : faceset->GetFaces()) {
        EXPECT_EQ(face->m_appearance.color, kGreen);
        EXPECT_EQ(face->m_appearance.GetTexture(), nullptr);
        EXPECT_EQ(face->m_pMapping, nullptr);
        EXPECT_EQ(face->m_live, 0);
    }
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    EXPECT_EQ(globals.Undo().GetState(), 0u);
}

} // namespace
