/*
 * Checks how directed pieces of a cut are chained into closed loops, how loops are nested by
 * containment, and how a loop becomes a contour. The work goes through a CSolidOpState: tracing
 * reorders its intervals and appends to its loops, and the later steps refer to loops by index.
 * Containment also needs the projection axes stored in the state, so those tests choose the axes
 * first, then trace the loops, then ask about nesting.
 */
#include "model/CutLoops.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/Face.h"

namespace {

CutInterval Piece(const CVector3& a, const CVector3& b, CFacesetNode* owner = nullptr)
{
    CutInterval piece;
    piece.start = a;
    piece.end = b;
    piece.pOwner = owner;
    return piece;
}

// Appends the closed polygon's pieces and traces them into one loop about +z; returns its
// index.
int AddLoop(CSolidOpState& state, const std::vector<CVector3>& polygon)
{
    // Loops traced earlier occupy the front of the array, so tracing must start at the first piece
    // appended here. The modulo joins the last corner back to the first.
    const int first = static_cast<int>(state.intervals.size());
    for (size_t i = 0; i < polygon.size(); ++i)
        state.intervals.push_back(Piece(polygon[i], polygon[(i + 1) % polygon.size()]));
    // The count equals the corner count only if the trace used up the whole polygon. The index
    // returned below relies on the trace having appended a loop.
    EXPECT_EQ(TraceCutLoop(state, first, CVector3(0, 0, 1)), static_cast<int>(polygon.size()));
    return static_cast<int>(state.loops.size()) - 1;
}

// The corners run counter-clockwise seen from +z, so the loop is not clockwise about the normal
// that AddLoop passes.
std::vector<CVector3> Square(double lo, double hi)
{
    return {{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}};
}

// Far tighter than the 6e-6 within which the tracer joins ends, so a merely nearby point does not
// pass as the same one.
bool Same(const CVector3& a, const CVector3& b)
{
    return Length(a - b) < 1e-12;
}

} // namespace

TEST(CutLoopsTest, ProjectionDropsTheLargestComponentAndKeepsTheCyclicOrder)
{
    // Dropping x leaves (y, z), dropping y leaves (z, x) and dropping z leaves (x, y). The sign of
    // the normal does not swap the axes: (0, 0, -1) gives 0, 1 just as (0, 0, 1) does. On a tie
    // the earlier axis is dropped, so (0, 0.5, 0.5) drops y.
    struct Case {
        CVector3 normal;
        int u, v;
    } cases[] = {
        {{1, 0, 0}, 1, 2},    {{0, 1, 0}, 2, 0},       {{0, 0, 1}, 0, 1},    {{0, 0, -1}, 0, 1},
        {{0.6, 0.8, 0}, 2, 0}, {{-0.9, 0.1, 0.3}, 1, 2}, {{0, 0.5, 0.5}, 2, 0}, {{0.5, 0, 0.5}, 1, 2},
        {{0.3, 0.3, 0.9}, 0, 1},
    };
    for (const Case& c : cases) {
        CSolidOpState state;
        ChooseProjectionAxes(state, c.normal);
        EXPECT_EQ(state.axisU, c.u) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        EXPECT_EQ(state.axisV, c.v) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

TEST(CutLoopsTest, TracerTakesTheLeftmostTurnAndGathersTheLoopAtTheFront)
{
    CSolidOpState state;
    // At (2, 0) the tracer can go on straight, turn right or turn left: it turns left.
    state.intervals = {
        Piece({0, 0, 0}, {2, 0, 0}),   Piece({2, 0, 0}, {4, 0, 0}),  Piece({2, 0, 0}, {2, -2, 0}),
        Piece({0, 2, 0}, {0, 0, 0}),   Piece({2, 0, 0}, {2, 2, 0}),  Piece({2, 2, 0}, {0, 2, 0}),
    };
    // The pieces start out in slots 0, 4, 5 and 3 and must end up in slots 0 to 3 in walking
    // order, because a loop is described only by its first index and count.
    EXPECT_EQ(TraceCutLoop(state, 0, CVector3(0, 0, 1)), 4);
    ASSERT_EQ(state.loops.size(), 1u);
    const CutLoop& loop = state.loops[0];
    EXPECT_EQ(loop.first, 0);
    EXPECT_EQ(loop.count, 4);
    EXPECT_EQ(loop.flat, 0);
    EXPECT_EQ(loop.clockwise, 0);
    EXPECT_EQ(loop.parent, -1);
    const CVector3 expected[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Same(state.intervals[static_cast<size_t>(i)].start, expected[i])) << i;

    // About -z the same pieces turn the other way: the right turn is now the leftmost.
    CSolidOpState mirrored;
    // The piece to (2, 2) now counts as a right turn, and the one to (2, -2) is taken. The loop is
    // not clockwise either, since winding is judged about the same normal.
    mirrored.intervals = {Piece({0, 0, 0}, {2, 0, 0}), Piece({2, 0, 0}, {4, 0, 0}), Piece({2, 0, 0}, {2, 2, 0}),
                          Piece({2, 0, 0}, {2, -2, 0}), Piece({2, -2, 0}, {0, -2, 0}), Piece({0, -2, 0}, {0, 0, 0})};
    EXPECT_EQ(TraceCutLoop(mirrored, 0, CVector3(0, 0, -1)), 4);
    EXPECT_TRUE(Same(mirrored.intervals[1].end, CVector3(2, -2, 0)));
    EXPECT_EQ(mirrored.loops[0].clockwise, 0);
}

TEST(CutLoopsTest, StraightOnBeatsARightTurn)
{
    CSolidOpState state;
    // The right turn comes earlier in the array than the straight piece, so taking the first match
    // would fail here.
    state.intervals = {Piece({0, 0, 0}, {1, 0, 0}), Piece({1, 0, 0}, {1, -1, 0}), Piece({1, 0, 0}, {2, 0, 0}),
                       Piece({2, 0, 0}, {0, 0, 0})};
    EXPECT_EQ(TraceCutLoop(state, 0, CVector3(0, 0, 1)), 3);
    EXPECT_TRUE(Same(state.intervals[1].end, CVector3(2, 0, 0)));
    // Three collinear points: no area, so the loop is flat.
    EXPECT_EQ(state.loops[0].flat, 1);
}

TEST(CutLoopsTest, APieceLeadingStraightBackClosesATwoPieceLoop)
{
    CSolidOpState state;
    // At (1, 0) the walk could turn left to (1, 1), which leads nowhere, or reverse to its start.
    // The reversing piece is taken and moves from slot 2 to slot 1; out and back encloses no area,
    // hence flat.
    state.intervals = {Piece({0, 0, 0}, {1, 0, 0}), Piece({1, 0, 0}, {1, 1, 0}), Piece({1, 0, 0}, {0, 0, 0})};
    EXPECT_EQ(TraceCutLoop(state, 0, CVector3(0, 0, 1)), 2);
    EXPECT_EQ(state.loops[0].flat, 1);
    EXPECT_TRUE(Same(state.intervals[1].start, CVector3(1, 0, 0)));
    EXPECT_TRUE(Same(state.intervals[1].end, CVector3(0, 0, 0)));
}

TEST(CutLoopsTest, ToTheSamePointACutPieceBeatsABoundaryPieceAndTheSameOwnerBeatsAnother)
{
    // There is no object behind these addresses. They serve as distinct identities to compare, and
    // tracing code that dereferenced an owner would access invalid memory here.
    CFacesetNode* const a = reinterpret_cast<CFacesetNode*>(0x10);
    CFacesetNode* const b = reinterpret_cast<CFacesetNode*>(0x20);
    // Both candidates end at (2, 1); the owned one is taken, though the other turns further
    // left.
    {
        CSolidOpState state;
        state.intervals = {Piece({0, 0, 0}, {1, 0, 0}), Piece({1, 0, 0}, {2, 1, 0}),
                           Piece({1, 0, 0}, {2, 1, 0}, a), Piece({2, 1, 0}, {0, 0, 0})};
        EXPECT_EQ(TraceCutLoop(state, 0, CVector3(0, 0, 1)), 3);
        EXPECT_EQ(state.intervals[1].pOwner, a);
    }
    {
        CSolidOpState state;
        // The walk arrives on a piece owned by b, so b's candidate wins although a's stands before
        // it in the array.
        state.intervals = {Piece({0, 0, 0}, {1, 0, 0}, b), Piece({1, 0, 0}, {2, 1, 0}, a),
                           Piece({1, 0, 0}, {2, 1, 0}, b), Piece({2, 1, 0}, {0, 0, 0})};
        EXPECT_EQ(TraceCutLoop(state, 0, CVector3(0, 0, 1)), 3);
        EXPECT_EQ(state.intervals[1].pOwner, b);
    }
}

TEST(CutLoopsTest, ADanglingPieceBelongsToNoLoopAndALeadInGoesBehindTheLoop)
{
    CSolidOpState state;
    state.intervals = {Piece({5, 5, 0}, {6, 5, 0})};
    // A return of 1 does not mean that a loop was made: a caller has to look at state.loops as
    // well.
    EXPECT_EQ(TraceCutLoop(state, 0, CVector3(0, 0, 1)), 1);
    EXPECT_TRUE(state.loops.empty());

    CSolidOpState tail;
    // The walk begins at (-1, 0) but closes at (0, 0), so the first piece is not part of the loop.
    // The four loop pieces move forward to slots 0 to 3, and the lead-in goes to slot 4, where a
    // later trace could still reach it.
    tail.intervals = {Piece({-1, 0, 0}, {0, 0, 0}), Piece({0, 0, 0}, {1, 0, 0}), Piece({1, 0, 0}, {1, 1, 0}),
                      Piece({1, 1, 0}, {0, 1, 0}), Piece({0, 1, 0}, {0, 0, 0})};
    EXPECT_EQ(TraceCutLoop(tail, 0, CVector3(0, 0, 1)), 4);
    EXPECT_EQ(tail.loops[0].first, 0);
    EXPECT_EQ(tail.loops[0].count, 4);
    EXPECT_TRUE(Same(tail.intervals[0].start, CVector3(0, 0, 0)));
    EXPECT_TRUE(Same(tail.intervals[4].start, CVector3(-1, 0, 0)));
    // Points within 6e-6 on every axis join; farther ones do not.
    CSolidOpState near;
    // The first joint is off by 5e-6 on both x and y, about 7.1e-6 in a straight line, yet it
    // joins because each axis is compared separately. The last end misses the start by 7e-6 on y,
    // so the walk does not close.
    near.intervals = {Piece({0, 0, 0}, {1, 0, 0}), Piece({1 + 5e-6, -5e-6, 0}, {0, 1, 0}),
                      Piece({0, 1, 0}, {0, 7e-6, 0})};
    EXPECT_EQ(TraceCutLoop(near, 0, CVector3(0, 0, 1)), 1);
    // Moving the end to within 4e-6 on both axes closes the loop. Editing slot 2 relies on the
    // failed trace having left the pieces in their order.
    near.intervals[2].end = CVector3(4e-6, 4e-6, 0);
    EXPECT_EQ(TraceCutLoop(near, 0, CVector3(0, 0, 1)), 3);
}

TEST(CutLoopsTest, WindingAboutTheReferenceNormal)
{
    CSolidOpState state;
    std::vector<CVector3> cw = Square(0, 1);
    // Exchanging the second and fourth corners reverses the direction and keeps the start: (0, 0),
    // (0, 1), (1, 1), (1, 0).
    std::swap(cw[1], cw[3]);
    const int loop = AddLoop(state, cw);
    EXPECT_EQ(state.loops[static_cast<size_t>(loop)].clockwise, 1);
    EXPECT_EQ(state.loops[static_cast<size_t>(loop)].flat, 0);
    // A loop that runs out and back along a line (its mean width, twice its area over its
    // perimeter, is 1e-9 or less) is flat; a small loop of real width is not, however small
    // its area.
    CSolidOpState sliver;
    // Twice the area is 1e-13 and the perimeter about 0.2, a mean width of 5e-13.
    AddLoop(sliver, {{0, 0, 0}, {0.05, 0, 0}, {0.1, 1e-12, 0}});
    EXPECT_EQ(sliver.loops[0].flat, 1);
    CSolidOpState narrow;
    // Mean width is 3e-6 / 0.10006, about 3e-5, well above the limit.
    AddLoop(narrow, {{0, 0, 0}, {0.05, 0, 0}, {0.05, 3e-5, 0}, {0, 3e-5, 0}});
    EXPECT_EQ(narrow.loops[0].flat, 0);
    CSolidOpState tiny;
    // Twice the area is only 1e-8, but over a perimeter of about 3.4e-4 that is a width near
    // 2.9e-5. A limit on area alone could wrongly call this loop flat.
    AddLoop(tiny, {{7, 7, 7}, {7 + 1e-4, 7, 7}, {7, 7 + 1e-4, 7}});
    EXPECT_EQ(tiny.loops[0].flat, 0);
}

TEST(CutLoopsTest, ContainmentCountsTheBoundaryAsInside)
{
    CSolidOpState state;
    // LoopInsideLoop is given no normal, so the axes must be in the state before it is called.
    ChooseProjectionAxes(state, CVector3(0, 0, 1));
    const int outer = AddLoop(state, Square(0, 4));
    const int inner = AddLoop(state, Square(1, 3));
    const int touching = AddLoop(state, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    const int apart = AddLoop(state, Square(5, 6));
    // This square has its corner (3, 3) inside the outer one and the other three outside, so one
    // contained corner is not enough.
    const int across = AddLoop(state, Square(3, 5));
    const int flat = AddLoop(state, {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}});
    EXPECT_TRUE(LoopInsideLoop(state, outer, inner));
    EXPECT_FALSE(LoopInsideLoop(state, inner, outer));
    EXPECT_TRUE(LoopInsideLoop(state, outer, touching));
    // A loop counts as inside itself, so a search for parents has to skip the loop it is asking
    // about.
    EXPECT_TRUE(LoopInsideLoop(state, outer, outer));
    EXPECT_FALSE(LoopInsideLoop(state, outer, apart));
    EXPECT_FALSE(LoopInsideLoop(state, outer, across));
    EXPECT_FALSE(LoopInsideLoop(state, flat, inner));

    // A concave outline: the notch is outside.
    CSolidOpState u;
    ChooseProjectionAxes(u, CVector3(0, 0, 1));
    const int shape = AddLoop(u, {{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {4, 6, 0}, {4, 2, 0}, {2, 2, 0}, {2, 6, 0}, {0, 6, 0}});
    const int inArm = AddLoop(u, {{0.5, 3, 0}, {1.5, 3, 0}, {1.5, 5, 0}, {0.5, 5, 0}});
    // The notch spans x from 2 to 4 above y = 2. This loop lies within the outline's bounding box,
    // so a box test would wrongly accept it.
    const int inNotch = AddLoop(u, {{2.5, 3, 0}, {3.5, 3, 0}, {3.5, 5, 0}, {2.5, 5, 0}});
    EXPECT_TRUE(LoopInsideLoop(u, shape, inArm));
    EXPECT_FALSE(LoopInsideLoop(u, shape, inNotch));
}

TEST(CutLoopsTest, TreeGivesEachLoopTheSmallestLoopAroundIt)
{
    CSolidOpState state;
    ChooseProjectionAxes(state, CVector3(0, 0, 1));
    // Built middle first, then the outer one, the inner one, and one beside them all.
    const int middle = AddLoop(state, Square(1, 5));
    const int outer = AddLoop(state, Square(0, 6));
    const int inner = AddLoop(state, Square(2, 3));
    const int beside = AddLoop(state, Square(8, 9));
    const int innerTwo = AddLoop(state, Square(3.5, 4.5));
    // Runs once all loops are present, because a parent may have a higher index than its child, as
    // outer has here. The inner squares lie in both middle (area 16) and outer (area 36) and must
    // get the smaller.
    BuildLoopTree(state);
    EXPECT_EQ(state.loops[static_cast<size_t>(outer)].parent, -1);
    EXPECT_EQ(state.loops[static_cast<size_t>(middle)].parent, outer);
    EXPECT_EQ(state.loops[static_cast<size_t>(inner)].parent, middle);
    EXPECT_EQ(state.loops[static_cast<size_t>(innerTwo)].parent, middle);
    EXPECT_EQ(state.loops[static_cast<size_t>(beside)].parent, -1);
}

TEST(CutLoopsTest, ContourTakesTheStartPointsInLoopOrderOrReversed)
{
    CSolidOpState state;
    const int loop = AddLoop(state, Square(0, 1));
    CContour forward, backward;
    LoopToContour(state, loop, forward, false);
    LoopToContour(state, loop, backward, true);
    const std::vector<CVector3> square = Square(0, 1);
    ASSERT_EQ(forward.GetVertexCount(), 4);
    ASSERT_EQ(backward.GetVertexCount(), 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(Same(forward.m_vertices[i], square[i]));
        // Reversal starts from the last point, (0, 1), and does not keep (0, 0) first.
        EXPECT_TRUE(Same(backward.m_vertices[i], square[3 - i]));
    }
}
