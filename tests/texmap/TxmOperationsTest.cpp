// The mapping arithmetic of the pins, drags and transforms, over tables of mappings.

#include "texmap/TxmOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A 4 x 2 face in the xy plane whose texture coordinates are given.
TextureMapping Mapping(CUv a, CUv b, CUv c)
{
    // The three points are corners of the rectangle with the right angle at point 1, which the
    // orthogonalize test relies on.
    TextureMapping m;
    m.points[0] = {0, 0, 0, float(a.u), float(a.v)};
    m.points[1] = {4, 0, 0, float(b.u), float(b.v)};
    m.points[2] = {4, 2, 0, float(c.u), float(c.v)};
    return m;
}

// Evenly scaled: 4 units across give 1 in u and 2 units up give 0.5 in v, a quarter repeat per
// unit both ways.
const TextureMapping kPlain = Mapping({0, 0}, {1, 0}, {1, 0.5});
// No edge of this triangle runs along an axis, so swapped components or a lost sign change the
// result.
const TextureMapping kTurned = Mapping({0.2, 0.1}, {0.9, 0.6}, {0.6, 1.0});

// The affine map from old to new texture coordinates that a step applied, at q.
CUv Carry(const TextureMapping& before, const TextureMapping& after, CUv q)
{
    const auto& p = before.points;
    const double e1u = p[1].u - p[0].u, e1v = p[1].v - p[0].v, e2u = p[2].u - p[0].u, e2v = p[2].v - p[0].v;
    const double det = e1u * e2v - e1v * e2u;
    const double du = q.u - p[0].u, dv = q.v - p[0].v;
    // Cramer's rule writes q as p0 + s * e1 + t * e2, and the same s and t are then applied to the
    // new triangle. With kPlain and q = (0.5, 0.25), det is 0.5, s is 0 and t is 0.5, the middle
    // of the edge from point 0 to point 2. The old triangle must have an area, or det is 0.
    const double s = (du * e2v - dv * e2u) / det, t = (e1u * dv - e1v * du) / det;
    const auto& n = after.points;
    return {n[0].u + s * (n[1].u - n[0].u) + t * (n[2].u - n[0].u), n[0].v + s * (n[1].v - n[0].v) + t * (n[2].v - n[0].v)};
}

double Distance(CUv a, CUv b) { return std::hypot(a.u - b.u, a.v - b.v); }

// Compares texture coordinates only, not positions; the tolerance absorbs the rounding of
// coordinates stored as float.
void ExpectNear(const TextureMapping& a, const TextureMapping& b, double tolerance = 1e-5)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.points[i].u, b.points[i].u, tolerance) << i;
        EXPECT_NEAR(a.points[i].v, b.points[i].v, tolerance) << i;
    }
}

bool AllFinite(const TextureMapping& m)
{
    for (const TextureMapPoint& p : m.points)
        if (!std::isfinite(p.u) || !std::isfinite(p.v))
            return false;
    return true;
}

TEST(TxmDragTest, TranslationKeepsTheGrabbedPointUnderThePointerAlongTheAllowedAxes)
{
    // The full drag shifts coordinates by s - m = (-0.2, -0.25), so the point under the pointer
    // then shows what the start showed. An axis that is not allowed keeps m's own coordinate.
    const CUv s{0.3, 0.2}, m{0.5, 0.45};
    struct Row {
        BOOL u, v;
        CUv wanted;  // what the pointer's old texture point m shows afterwards
    } rows[] = {{TRUE, TRUE, s}, {TRUE, FALSE, {s.u, m.v}}, {FALSE, TRUE, {m.u, s.v}}};
    for (const Row& row : rows) {
        TextureMapping mapping = kTurned;
        ASSERT_TRUE(DragTranslate(mapping, s, m, row.u, row.v));
        const CUv shown = Carry(kTurned, mapping, m);
        EXPECT_NEAR(shown.u, row.wanted.u, 1e-6);
        EXPECT_NEAR(shown.v, row.wanted.v, 1e-6);
    }
}

TEST(TxmDragTest, AroundAPinTurningKeepsDistancesScalingKeepsDirections)
{
    const CUv pin{0.5, 0.5}, s{0.8, 0.6}, m{0.6, 0.9};
    // The drags change their mapping in place, so each gets its own copy and kTurned stays
    // available for comparison.
    TextureMapping turned = kTurned, scaled = kTurned, both = kTurned;
    ASSERT_TRUE(DragAroundPin(turned, s, m, pin, TRUE, FALSE));
    ASSERT_TRUE(DragAroundPin(scaled, s, m, pin, FALSE, TRUE));
    ASSERT_TRUE(DragAroundPin(both, s, m, pin, TRUE, TRUE));
    for (int i = 0; i < 3; ++i) {
        const CUv before{kTurned.points[i].u, kTurned.points[i].v};
        EXPECT_NEAR(Distance({turned.points[i].u, turned.points[i].v}, pin), Distance(before, pin), 1e-5);
        const CUv d0{before.u - pin.u, before.v - pin.v}, d1{scaled.points[i].u - pin.u, scaled.points[i].v - pin.v};
        // A cross product of zero puts the old and new offsets on one line through the pin, and
        // the positive dot product below puts them on the same side: only the length has changed.
        EXPECT_NEAR(d0.u * d1.v - d0.v * d1.u, 0.0, 1e-5);
        EXPECT_GT(d0.u * d1.u + d0.v * d1.v, 0.0);
    }
    // With both, the start's texture point comes to lie under the pointer.
    const CUv shown = Carry(kTurned, both, m);
    EXPECT_NEAR(shown.u, s.u, 1e-5);
    EXPECT_NEAR(shown.v, s.v, 1e-5);
}

TEST(TxmDragTest, ThePointerInTheOppositeQuadrantScalesNegatively)
{
    // Seen from the pin, the start is at (0.2, 0.1) and the pointer at (-0.2, -0.3), so both
    // components change sign.
    const CUv pin{0.5, 0.5}, s{0.7, 0.6}, m{0.3, 0.2};
    TextureMapping scaled = kTurned;
    ASSERT_TRUE(DragAroundPin(scaled, s, m, pin, FALSE, TRUE));
    const CUv d0{kTurned.points[0].u - pin.u, kTurned.points[0].v - pin.v};
    const CUv d1{scaled.points[0].u - pin.u, scaled.points[0].v - pin.v};
    // The negative dot product shows that point 0 has crossed to the other side of the pin.
    EXPECT_LT(d0.u * d1.u + d0.v * d1.v, 0.0);
}

TEST(TxmDragTest, TwoPinsKeepTheirTexturePointsThroughEveryDragAndMirror)
{
    const CUv p0{0.2, 0.3}, p1{0.8, 0.4}, s{0.5, 0.7}, m{0.6, 0.9};
    // Kinds 0 to 2 pass the last two flags as (false, true), (true, false) and (true, true); kind
    // 3 mirrors instead.
    for (int kind = 0; kind < 4; ++kind) {
        TextureMapping mapping = kTurned;
        const BOOL ok = kind == 3 ? MirrorMapping(mapping, p0, p1)
                                  : DragAcrossPinLine(mapping, s, m, p0, p1, kind != 0, kind != 1);
        ASSERT_TRUE(ok) << kind;
        // An affine map that keeps two points keeps the whole line through them, so checking the
        // two pins is enough.
        for (CUv pin : {p0, p1}) {
            const CUv shown = Carry(kTurned, mapping, pin);
            EXPECT_NEAR(shown.u, pin.u, 1e-5) << kind;
            EXPECT_NEAR(shown.v, pin.v, 1e-5) << kind;
        }
    }
}

TEST(TxmDragTest, AStepThatWouldCollapseTheTriangleIsDropped)
{
    // A turn of almost a quarter lays every offset from the pin line along it.
    const CUv p0{0.0, 0.0}, p1{1.0, 0.0};
    TextureMapping mapping = kPlain;
    EXPECT_FALSE(DragAcrossPinLine(mapping, {0.5, 0.5}, {1.0, 0.0}, p0, p1, TRUE, FALSE));
    // Compared exactly, because a dropped step must leave the mapping untouched and not merely
    // close to what it was.
    EXPECT_TRUE(mapping == kPlain);
    // These points are almost in line: the cross product of the edges from the first point is 1 *
    // 0.001 - 0 * 2 = 0.001, against 0.5 for kPlain.
    EXPECT_FALSE(IsUvTriangleUsable(Mapping({0, 0}, {1, 0}, {2, 0.001})));
    EXPECT_TRUE(IsUvTriangleUsable(kPlain));
}

// Each round trip starts from a fresh kTurned, so a failure points at one pair. Scaling is undone
// by the opposite flag, with a pin and without; mirroring and inverting undo themselves, and the
// rotation must come back after four applications.
TEST(TxmTransformTest, PairsOfTransformsGiveTheMappingBack)
{
    const CUv pin{0.4, 0.3}, p1{0.9, 0.7};
    TextureMapping m = kTurned;
    ASSERT_TRUE(ScaleMapping(m, TRUE, &pin));
    ASSERT_TRUE(ScaleMapping(m, FALSE, &pin));
    ExpectNear(m, kTurned);
    m = kTurned;
    ASSERT_TRUE(ScaleMapping(m, TRUE, nullptr));
    ASSERT_TRUE(ScaleMapping(m, FALSE, nullptr));
    ExpectNear(m, kTurned);
    m = kTurned;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(RotateMapping(m, pin));
    ExpectNear(m, kTurned);
    m = kTurned;
    ASSERT_TRUE(MirrorMapping(m, pin, p1));
    ASSERT_TRUE(MirrorMapping(m, pin, p1));
    ExpectNear(m, kTurned);
    m = kTurned;
    ASSERT_TRUE(InvertMapping(m, pin));
    ASSERT_TRUE(InvertMapping(m, pin));
    ExpectNear(m, kTurned);
}

TEST(TxmTransformTest, GrowMakesTheTextureLarger)
{
    TextureMapping m = kPlain;
    ASSERT_TRUE(ScaleMapping(m, TRUE, nullptr));
    // A larger texture repeats less often over the same face, so the coordinates get smaller: u
    // falls from 1 to 1 / kTxmSqrt2.
    EXPECT_NEAR(m.points[1].u, 1.0 / kTxmSqrt2, 1e-6);
}

TEST(TxmTransformTest, AlignPutsThePinLineAlongTheAxisAndLeavesLevelPinsAlone)
{
    // The pins lie on a diagonal, so aligning to either axis needs a real turn. AlignMapping moves
    // them along with the mapping, which is why each call gets its own array.
    CUv pins[2] = {{0.6, 0.5}, {0.2, 0.1}};
    TextureMapping m = kTurned;
    ASSERT_TRUE(AlignMapping(m, pins, FALSE));
    EXPECT_NEAR(pins[0].v, pins[1].v, 1e-9);
    EXPECT_GT(pins[0].u, pins[1].u);  // from the lower pin (1) to the other along +u
    CUv vertical[2] = {{0.6, 0.5}, {0.2, 0.1}};
    m = kTurned;
    ASSERT_TRUE(AlignMapping(m, vertical, TRUE));
    EXPECT_NEAR(vertical[0].u, vertical[1].u, 1e-9);
    // These pins already share a v of 0.3, so the call succeeds and the mapping stays as it was.
    CUv level[2] = {{0.1, 0.3}, {0.7, 0.3}};
    m = kTurned;
    ASSERT_TRUE(AlignMapping(m, level, FALSE));
    ExpectNear(m, kTurned);
}

TEST(TxmTransformTest, OrthogonalizeMatchesTheFaceAndKeepsHandedness)
{
    for (float flip : {1.0f, -1.0f}) {
        // A sheared mapping of the 4 x 2 face; flip mirrors it.
        TextureMapping m = Mapping({0.3, flip * 0.8}, {1.0, 0.0}, {1.2, flip * 0.5});
        // Twice the signed area of the texture triangle, taken now because the next call changes
        // the mapping in place. It is 0.51 for flip 1 and -0.51 for flip -1.
        const double before = (m.points[2].u - m.points[1].u) * (m.points[0].v - m.points[1].v)
                              - (m.points[2].v - m.points[1].v) * (m.points[0].u - m.points[1].u);
        ASSERT_TRUE(OrthogonalizeMapping(m));
        const CUv e0{m.points[0].u - m.points[1].u, m.points[0].v - m.points[1].v};
        const CUv e2{m.points[2].u - m.points[1].u, m.points[2].v - m.points[1].v};
        // The face's edges at point 1 are at right angles, lengths 4 and 2.
        EXPECT_NEAR(e0.u * e2.u + e0.v * e2.v, 0.0, 1e-5);
        EXPECT_NEAR(std::hypot(e0.u, e0.v) / std::hypot(e2.u, e2.v), 2.0, 1e-5);
        const double after = e2.u * e0.v - e2.v * e0.u;
        // Only the signs have to agree: a positive product rules out a mirrored result as well as
        // one without area.
        EXPECT_GT(before * after, 0.0) << flip;
    }
}

TEST(TxmTransformTest, DegenerateInputsNeverStoreAnInfiniteCoordinate)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // Two reference points in one place.
    TextureMapping same = kTurned;
    // Point 2 moves onto point 1 but keeps its own u and v, so the face's edge has no length while
    // the texture triangle is still usable.
    same.points[2] = {same.points[1].x, same.points[1].y, same.points[1].z, same.points[2].u, same.points[2].v};
    EXPECT_FALSE(OrthogonalizeMapping(same));
    EXPECT_TRUE(AllFinite(same));
    // Two pins on one texture point.
    CUv pins[2] = {{0.5, 0.5}, {0.5, 0.5}};
    TextureMapping m = kTurned;
    EXPECT_FALSE(AlignMapping(m, pins, FALSE));
    EXPECT_FALSE(MirrorMapping(m, pins[0], pins[1]));
    EXPECT_FALSE(DragAcrossPinLine(m, {0.1, 0.2}, {0.3, 0.4}, pins[0], pins[1], TRUE, TRUE));
    // The same mapping went through the three refused calls, so exact equality shows that none of
    // them wrote to it.
    EXPECT_TRUE(m == kTurned);
    // Parallel offsets whose normalised product rounds above 1, and pointers far out.
    struct Row {
        CUv s, m;
    } rows[] = {{{0.7, 0.7}, {0.7000000001, 0.7000000001}}, {{1e30, 1e30}, {-1e30, 1e-30}}, {{nan, 0}, {0, 0}},
                {{inf, 0}, {0, inf}}, {{0.5, 0.5}, {0.5, 0.5}}};
    for (const Row& row : rows) {
        TextureMapping a = kTurned, b = kTurned, c = kTurned;
        // The pin is at the origin, so in the row with the NaN start the pointer lies right on it
        // and its offset has no length. Results are ignored here: a step may be refused or carried
        // out, as long as the stored coordinates are finite.
        DragAroundPin(a, row.s, row.m, {0.0, 0.0}, TRUE, TRUE);
        DragAcrossPinLine(b, row.s, row.m, {0.0, 0.0}, {1.0, 0.1}, TRUE, TRUE);
        DragTranslate(c, row.s, row.m, TRUE, TRUE);
        EXPECT_TRUE(AllFinite(a) && AllFinite(b) && AllFinite(c));
    }
}

TEST(TxmTransformTest, ClampMovesSmallComponentsAwayFromZero)
{
    // Zero goes to the positive side, while -0.0005 keeps its sign and becomes -0.001. The limit
    // 0.001 itself and larger magnitudes pass unchanged.
    EXPECT_EQ(ClampComponent(0.0), 0.001);
    EXPECT_EQ(ClampComponent(-0.0005), -0.001);
    EXPECT_EQ(ClampComponent(0.001), 0.001);
    EXPECT_EQ(ClampComponent(-0.5), -0.5);
}

} // namespace
