/*
 * Checks the two measures of a node tree: GetNodeBoundingBox, which fills a box, and GetBounds,
 * which widens two corners and returns whether the extent is positive on all three axes. The first
 * tests build small trees with Link and compare against corners worked out by hand, including
 * which nodes and frames are left out. The later ones put face sets in a live scene, where a kept
 * box can replace the walk over the vertices, and compare bit for bit with a walk written out
 * here. Those trees must be made live with SetLive(1) before measuring, and are measured more than
 * once so that a kept box is actually read.
 */
#include "model/Bounds.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "model/SceneTree.h"
#include "tests/support/SceneBuilders.h"

using namespace vireon::test;

namespace {

// EXPECT_DOUBLE_EQ allows a few units in the last place and treats 0 and -0 as equal, which suits
// corners worked out by hand. The tests of kept boxes need ExpectSameBox instead.
void ExpectBox(const CBox3& box, const CVector3& min, const CVector3& max)
{
    EXPECT_DOUBLE_EQ(box.minX, min.x);
    EXPECT_DOUBLE_EQ(box.minY, min.y);
    EXPECT_DOUBLE_EQ(box.minZ, min.z);
    EXPECT_DOUBLE_EQ(box.maxX, max.x);
    EXPECT_DOUBLE_EQ(box.maxY, max.y);
    EXPECT_DOUBLE_EQ(box.maxZ, max.z);
}

// Nothing measured means the box equals kEmptyBox in all six coordinates, not a box of zeros at
// the origin.
void ExpectEmptyBox(const CBox3& box)
{
    ExpectBox(box, {kEmptyBox.minX, kEmptyBox.minY, kEmptyBox.minZ}, {kEmptyBox.maxX, kEmptyBox.maxY, kEmptyBox.maxZ});
}

CFrame Translation(const CVector3& o)
{
    CFrame f = kIdentityFrame;
    f.O = o;
    return f;
}

TEST(NodeBoundingBox, AFacesetAwayFromTheOriginBoxesToItsOwnExtent)
{
    // Every vertex lies above 1 on x and below -1 on z: the box must not reach back to ±1.
    auto group = std::make_unique<CGroupNode>();
    // Link takes the child as a unique_ptr and returns a plain pointer to it, which other tests
    // use to reach the child afterwards.
    Link(group.get(), MakeBoxFaceset({5, 0.25, -9}, {7, 0.5, -3}));
    CBox3 box;
    GetNodeBoundingBox(group.get(), box, kIdentityFrame);
    ExpectBox(box, {5, 0.25, -9}, {7, 0.5, -3});

    // The same through a posit's frame, and through the frame given.
    auto object = MakePosit(Translation({5, 0, 0}));
    Link(object.get(), MakeBoxFaceset({0, 2, 2}, {2, 3, 4}));
    // The posit is wrapped in a group because the frame of the node a measure starts from is not
    // applied; only as a child does its shift count. x in [0, 2] moves by 5 to [5, 7].
    auto outer = std::make_unique<CGroupNode>();
    Link(outer.get(), std::move(object));
    GetNodeBoundingBox(outer.get(), box, kIdentityFrame);
    ExpectBox(box, {5, 2, 2}, {7, 3, 4});
    // The given frame is applied on top of the posit's: y in [2, 3] moves by 10 to [12, 13], while
    // x keeps its shift of 5.
    GetNodeBoundingBox(outer.get(), box, Translation({0, 10, 0}));
    ExpectBox(box, {5, 12, 2}, {7, 13, 4});
}

TEST(NodeBoundingBox, TheNodesOwnFrameAndAFacesetGivenAloneAreNotMeasured)
{
    // The shift of 100 belongs to the starting node, so the result stays at x in [0, 1]. A caller
    // wanting it included must pass that frame in.
    auto object = MakePosit(Translation({100, 0, 0}));
    Link(object.get(), MakeBoxFaceset({0, 0, 0}, {1, 2, 3}));
    CBox3 box;
    GetNodeBoundingBox(object.get(), box, kIdentityFrame);
    ExpectBox(box, {0, 0, 0}, {1, 2, 3});

    auto faces = MakeBoxFaceset({0, 0, 0}, {1, 1, 1});
    // The measure looks at the children of the node given, so a face set on its own contributes
    // nothing. The box still holds the previous result here, so the call must also reset it.
    GetNodeBoundingBox(faces.get(), box, kIdentityFrame);
    ExpectEmptyBox(box);
}

TEST(NodeBoundingBox, PicturesCamerasAndCallNodesAddNothing)
{
    auto group = std::make_unique<CGroupNode>();
    // The picture holds a real face set, which would widen the box if the walk went into pictures.
    // The camera stands away from the origin for the same reason.
    CPictureNode* picture = Link(group.get(), MakePicture());
    Link(picture, MakeSquareFaceset());
    Link(group.get(), MakeCamera("Eye", Translation({3, 3, 3})));
    Link(group.get(), std::make_unique<CCallNode>());
    CBox3 box;
    GetNodeBoundingBox(group.get(), box, kIdentityFrame);
    ExpectEmptyBox(box);

    // GetBounds of the same group measures the picture's face set.
    CVector3 min, max;
    // The square has no depth in z, so the result is false, yet the corners are filled in all the
    // same.
    EXPECT_FALSE(GetBounds(group.get(), min, max, nullptr));  // a flat square
    EXPECT_EQ(min, CVector3(0, 0, 0));
    EXPECT_EQ(max, CVector3(1, 1, 0));
}

TEST(NodeBoundingBox, RotatedContentBoxesItsTransformedVertices)
{
    auto group = std::make_unique<CGroupNode>();
    CPositNode* object = Link(group.get(), MakePosit(MakeFrame({0, 0, 0}, kUnitY, M_PI / 2, {2, 1, 1})));
    Link(object, MakeBoxFaceset({1, 0, 0}, {2, 1, 1}));
    CBox3 box;
    GetNodeBoundingBox(group.get(), box, kIdentityFrame);
    // x in [1, 2] scaled by 2 and turned a quarter about y lands on z in [-4, -2].
    EXPECT_NEAR(box.minZ, -4, 1e-12);
    // The corners on the other axis come from z in [0, 1], which turns onto x unscaled. A
    // tolerance is needed because the cosine of M_PI / 2 is not exactly zero in floating point.
    EXPECT_NEAR(box.maxZ, -2, 1e-12);
    EXPECT_NEAR(box.minX, 0, 1e-12);
    EXPECT_NEAR(box.maxX, 1, 1e-12);
}

struct BoundsCase {
    const char* label;
    // The test compares a with min and b with max directly, so a must be the lower corner on every
    // axis.
    CVector3 a, b;  // the corners of a box face set; equal coordinates make it flat
    bool expected;
};

class BoundsExtent : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsExtent, TrueOnlyForStrictlyPositiveExtents)
{
    const BoundsCase& c = GetParam();
    auto group = std::make_unique<CGroupNode>();
    Link(group.get(), MakeBoxFaceset(c.a, c.b));
    CVector3 min, max;
    // The return value and the corners are separate results: a flat or pointlike face set returns
    // false but still reports where it lies.
    EXPECT_EQ(GetBounds(group.get(), min, max, nullptr), c.expected);
    EXPECT_EQ(min, c.a);
    EXPECT_EQ(max, c.b);
    // HasBounds asks only whether anything was measured, so it holds even for the single point (4,
    // 4, 4), for which GetBounds returns false.
    EXPECT_TRUE(HasBounds(min, max));
}

// The label becomes the end of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BoundsExtent,
                         ::testing::Values(BoundsCase{"Solid", {0, 0, 0}, {1, 2, 3}, true},
                                           BoundsCase{"FlatInY", {0, 1, 0}, {1, 1, 3}, false},
                                           BoundsCase{"FlatInX", {2, 0, 0}, {2, 1, 1}, false},
                                           BoundsCase{"Line", {0, 0, 0}, {0, 0, 5}, false},
                                           BoundsCase{"Point", {4, 4, 4}, {4, 4, 4}, false}),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.label); });

TEST(Bounds, WithoutFacesTheCornersStayAtTheirStart)
{
    auto group = std::make_unique<CGroupNode>();
    Link(group.get(), MakeCamera());
    CVector3 min, max;
    EXPECT_FALSE(GetBounds(group.get(), min, max, nullptr));
    // With a null frame GetBounds sets the corners to this inverted start itself. A min above max
    // is how HasBounds can tell that no vertex was found.
    EXPECT_EQ(min, CVector3(1e30, 1e30, 1e30));
    EXPECT_EQ(max, CVector3(-1e30, -1e30, -1e30));
    EXPECT_FALSE(HasBounds(min, max));
}

TEST(Bounds, ANullFrameMeasuresInTheNodesOwnCoordinatesAFrameIncludesItsFrame)
{
    auto object = MakePosit(MakeFrame({10, 0, 0}, kUnitZ, 0, {2, 2, 2}));
    CPositNode* part = Link(object.get(), MakePosit(Translation({1, 0, 0})));
    Link(part, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    CVector3 min, max;
    // A null frame leaves out the object's own shift and scale but keeps the part's shift of 1, so
    // x in [0, 1] becomes [1, 2].
    EXPECT_TRUE(GetBounds(object.get(), min, max, nullptr));
    EXPECT_EQ(min, CVector3(1, 0, 0));
    EXPECT_EQ(max, CVector3(2, 1, 1));

    // With a frame, GetBounds does not reset the corners, so the caller has to set the inverted
    // start. The object's frame now counts: x in [1, 2] doubles to [2, 4] and moves by 10 to [12,
    // 14].
    min = {1e30, 1e30, 1e30};
    max = {-1e30, -1e30, -1e30};
    EXPECT_TRUE(GetBounds(object.get(), min, max, &kIdentityFrame));
    EXPECT_EQ(min, CVector3(12, 0, 0));
    EXPECT_EQ(max, CVector3(14, 2, 2));

    // With a frame the corners are extended as they stand.
    min = {-5, 0, 0};
    max = {0, 0, 0};
    EXPECT_TRUE(GetBounds(object.get(), min, max, &kIdentityFrame));
    EXPECT_EQ(min, CVector3(-5, 0, 0));
    EXPECT_EQ(max, CVector3(14, 2, 2));
}

TEST(Bounds, TheFacesetPartOnItsOwn)
{
    auto faces = MakeBoxFaceset({1, 2, 3}, {4, 5, 6});
    CVector3 min, max;
    EXPECT_TRUE(GetFacesetBounds(faces.get(), min, max, nullptr));
    EXPECT_EQ(min, CVector3(1, 2, 3));
    EXPECT_EQ(max, CVector3(4, 5, 6));
    const CFrame shift = Translation({1, 1, 1});
    // The corners still hold the first result and are widened, not replaced. The shifted box runs
    // from (2, 3, 4) to (5, 6, 7), so min stays at (1, 2, 3) and only max moves.
    EXPECT_TRUE(GetFacesetBounds(faces.get(), min, max, &shift));
    EXPECT_EQ(min, CVector3(1, 2, 3));
    EXPECT_EQ(max, CVector3(5, 6, 7));
}

// ---- kept face-set boxes --------------------------------------------------------------------
// A live face set's kept walk box stands in for its vertices under frames without rotation;
// the boxes must be those of the vertex walk, bit for bit, whatever the frame.

bool SameBits(double a, double b)
{
    // Comparing the bits tells 0 from -0, which == does not, and lets a NaN match an identical
    // NaN, which == never does.
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

void ExpectSameBox(const CBox3& got, const CBox3& want)
{
    EXPECT_TRUE(SameBits(got.minX, want.minX)) << got.minX << " " << want.minX;
    EXPECT_TRUE(SameBits(got.minY, want.minY)) << got.minY << " " << want.minY;
    EXPECT_TRUE(SameBits(got.minZ, want.minZ)) << got.minZ << " " << want.minZ;
    EXPECT_TRUE(SameBits(got.maxX, want.maxX)) << got.maxX << " " << want.maxX;
    EXPECT_TRUE(SameBits(got.maxY, want.maxY)) << got.maxY << " " << want.maxY;
    EXPECT_TRUE(SameBits(got.maxZ, want.maxZ)) << got.maxZ << " " << want.maxZ;
}

void ExpectSameVector(const CVector3& got, const CVector3& want)
{
    EXPECT_TRUE(SameBits(got.x, want.x)) << got.x << " " << want.x;
    EXPECT_TRUE(SameBits(got.y, want.y)) << got.y << " " << want.y;
    EXPECT_TRUE(SameBits(got.z, want.z)) << got.z << " " << want.z;
}

// Triangles with coordinates from [-5, 5], exact zeros of both signs among them.
std::unique_ptr<CFacesetNode> MakeScatteredFaceset(unsigned seed, int faces)
{
    // A fixed seed gives the same face set on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-5, 5);
    auto pick = [&] {
        // Two of the eight kinds are zeros, one of each sign, so about a quarter of the
        // coordinates are exact zeros. Ties between 0 and -0 are where a shortcut through a kept
        // box could differ from the walk.
        const unsigned kind = random() % 8;
        return kind == 0 ? 0.0 : kind == 1 ? -0.0 : coordinate(random);
    };
    auto faceset = std::make_unique<CFacesetNode>();
    for (int i = 0; i < faces; ++i) {
        const CVector3 v[3] = {{pick(), pick(), pick()}, {pick(), pick(), pick()}, {pick(), pick(), pick()}};
        auto* face = new CFace;
        face->m_outer.SetVertices(3, v, false);
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}

// The vertex walks the two measures make, written out.
CBox3 WalkedBox(const CFacesetNode& faceset, const CFrame& frame, CBox3 box)
{
    // The box is taken by value and returned, so calls can be nested to run over several face
    // sets. Faces go in list order, since a tie between 0 and -0 can depend on which comes first.
    for (const CFace* face : faceset.GetFaces())
        for (const CVector3& v : face->m_outer.m_vertices)
            WidenBox(box, TransformPoint(v, frame));
    return box;
}

void WalkedBounds(const CFacesetNode& faceset, const CFrame& frame, CVector3& min, CVector3& max)
{
    for (const CFace* face : faceset.GetFaces())
        for (const CVector3& v : face->m_outer.m_vertices) {
            const CVector3 p = TransformPoint(v, frame);
            // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves
            // the corner as it was.
            min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
            max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        }
}

struct KeptBoxCase {
    const char* label;
    CFrame frame;
};

// A frame with its axes along x, y and z, each stretched by its own factor. A negative factor
// mirrors the axis and a zero flattens it; there is no rotation, so a kept box can be used.
CFrame Scaled(const CVector3& o, const CVector3& s)
{
    CFrame f = kIdentityFrame;
    f.O = o;
    f.X = {s.x, 0, 0};
    f.Y = {0, s.y, 0};
    f.Z = {0, 0, s.z};
    return f;
}

class KeptFacesetBox : public ::testing::TestWithParam<KeptBoxCase> {};

TEST_P(KeptFacesetBox, MeasuresAsTheVertexWalk)
{
    const CFrame& frame = GetParam().frame;
    auto root = MakeLiveRoot();
    CPositNode* object = Link(root.get(), MakePosit(frame));
    CFacesetNode* first = Link(object, MakeScatteredFaceset(7, 200));
    CFacesetNode* second = Link(object, MakeScatteredFaceset(11, 3));
    root->SetLive(1);
    // Composing with the identity is not always a no-op in bits: adding 0 to an origin of -0 gives
    // 0. The expected walk therefore uses the composed frame, as a measure from the root does.
    const CFrame composed = ComposeFrames(frame, kIdentityFrame);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the kept boxes
        CBox3 box;
        GetNodeBoundingBox(root.get(), box, kIdentityFrame);
        // The inner call walks the first face set from the empty box and the outer one continues
        // with the second, in the order they were linked.
        ExpectSameBox(box, WalkedBox(*second, composed, WalkedBox(*first, composed, kEmptyBox)));
        // The frame given as it stands (a -0 origin coordinate survives only so).
        GetNodeBoundingBox(object, box, frame);
        ExpectSameBox(box, WalkedBox(*second, frame, WalkedBox(*first, frame, kEmptyBox)));

        CVector3 min, max;
        GetBounds(root.get(), min, max, nullptr);
        // GetBounds was given a null frame and starts its corners by itself; the written-out walk
        // must begin from the same values.
        CVector3 wantMin{kBoundsStart, kBoundsStart, kBoundsStart};
        CVector3 wantMax{-kBoundsStart, -kBoundsStart, -kBoundsStart};
        WalkedBounds(*first, composed, wantMin, wantMax);
        WalkedBounds(*second, composed, wantMin, wantMax);
        ExpectSameVector(min, wantMin);
        ExpectSameVector(max, wantMax);

        // A frame given: the posit's own frame composed into it.
        const CFrame outer = Scaled({0.5, 0, -3}, {1, 1, 1});
        // Starting at zero instead of the inverted start checks that given corners are widened
        // from a kept box just as from the vertices, including ties with zero.
        min = {0, 0, 0};
        max = {0, 0, 0};
        GetBounds(object, min, max, &outer);
        wantMin = {0, 0, 0};
        wantMax = {0, 0, 0};
        const CFrame through = ComposeFrames(object->GetTransform(), outer);
        WalkedBounds(*first, through, wantMin, wantMax);
        WalkedBounds(*second, through, wantMin, wantMax);
        ExpectSameVector(min, wantMin);
        ExpectSameVector(max, wantMax);
    }
}

// Negative factors swap which end of a kept box gives the minimum. The huge scale overflows to
// infinity for coordinates beyond about 1.8 and, with 1e-308, drops into subnormal numbers. The
// rotated frame is the case a kept box cannot serve, because the box of a turned box can be larger
// than that of its turned vertices.
INSTANTIATE_TEST_SUITE_P(
    Frames, KeptFacesetBox,
    ::testing::Values(KeptBoxCase{"Identity", kIdentityFrame},
                      KeptBoxCase{"Translation", Scaled({300, -2.5, 0.1}, {1, 1, 1})},
                      KeptBoxCase{"Scale", Scaled({-7, 1e-3, 12}, {2, 0.5, 3})},
                      KeptBoxCase{"Mirrored", Scaled({0.3, 0, -0.7}, {-1, 2, -0.3})},
                      KeptBoxCase{"FlattenedAxis", Scaled({1, 2, 3}, {0, 1, -0.0})},
                      KeptBoxCase{"NegativeZeroOrigin", Scaled({-0.0, -0.0, -0.0}, {1, -1, 1})},
                      KeptBoxCase{"HugeScale", Scaled({1e300, 0, 0}, {1e308, 1e-308, 1})},
                      KeptBoxCase{"Rotated", MakeFrame({4, 0, 4}, kUnitY, 0.3, {1, 2, 1})}),
    [](const ::testing::TestParamInfo<KeptBoxCase>& info) { return std::string(info.param.label); });

TEST(KeptFacesetBox, FollowsFacesAddedAndFacesEditedOutOfTheScene)
{
    auto root = MakeLiveRoot();
    CPositNode* object = Link(root.get(), MakePosit(Translation({10, 0, 0})));
    CFacesetNode* faces = Link(object, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    root->SetLive(1);
    CBox3 box;
    GetNodeBoundingBox(root.get(), box, kIdentityFrame);
    ExpectBox(box, {10, 0, 0}, {11, 1, 1});

    // A face added to the live face set.
    faces->GetFaces().AddTail(BuildFace({{0, 0, 0}, {5, 0, 0}, {0, 0, -4}}).release());
    GetNodeBoundingBox(root.get(), box, kIdentityFrame);
    ExpectBox(box, {10, 0, -4}, {15, 1, 1});

    // Out of the scene, a vertex moved in place; measured then, and again once back.
    root->SetLive(0);
    // Writing straight into the vertex array tells the face set nothing, so this is done while it
    // is out of the scene. The vertex lands at x = -3 + 10 = 7 and y = 7; a box kept from before
    // would still say 10 and 1.
    faces->GetFaces().GetHead()->m_outer.m_vertices[0] = {-3, 7, 0};
    GetNodeBoundingBox(root.get(), box, kIdentityFrame);
    ExpectBox(box, {7, 0, -4}, {15, 7, 1});
    // Going live again must not bring back the box from the earlier live period.
    root->SetLive(1);
    GetNodeBoundingBox(root.get(), box, kIdentityFrame);
    ExpectBox(box, {7, 0, -4}, {15, 7, 1});

    // A face with a non-finite vertex: measured by the walk as before.
    faces->GetFaces().AddTail(BuildFace({{NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}}).release());
    CBox3 want = kEmptyBox;
    const CFrame composed = ComposeFrames(object->GetTransform(), kIdentityFrame);
    // The expected box comes from the walk because the result with a NaN depends on how WidenBox
    // compares it, and the measure has to agree with that exactly.
    want = WalkedBox(*faces, composed, want);
    GetNodeBoundingBox(root.get(), box, kIdentityFrame);
    ExpectSameBox(box, want);
}

} // namespace
