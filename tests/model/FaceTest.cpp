/*
 * Checks the value side of a face: its contours, plane normal, texture mapping, appearance, undo
 * recording and byte form in a scene stream. Tests build loose faces by hand and mark one live
 * when setters should record undo actions. Texture reference counts run through the clone,
 * assignment, undo and stream tests, because a texture can be held by the test, a face, an undo or
 * redo entry and a stream at once, and a wrong count shows an owner that took or dropped one
 * reference too many. The stream tests pin the record down to byte offsets, then feed it
 * identifiers and counts it must refuse.
 */
#include "model/Face.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/SceneStream.h"
#include "platform/base/UserException.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"

namespace {

using vireon::test::CScopedModelGlobals;
using vireon::test::TakeStreamBytes;

class FaceTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so counts and undo entries start
    // afresh. The tests rely on this when they compare against absolute numbers such as a count of
    // 1 or an undo count of 0.
    CScopedModelGlobals globals;

    // Counter-clockwise seen from +z, so its normal is (0, 0, 1); reversed stores the same points
    // backwards and flips the normal. The face has no mapping and is not live until a test makes
    // it so.
    static std::unique_ptr<CFace> Triangle(bool reversed = false)
    {
        const CVector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        auto face = std::make_unique<CFace>();
        face->m_outer.SetVertices(3, v, reversed);
        return face;
    }
    // Taking the arrays by reference with a fixed size makes the compiler refuse anything but
    // three points and three texture coordinate pairs.
    static std::unique_ptr<TextureMapping> Mapping(const CVector3 (&p)[3], const float (&uv)[3][2])
    {
        auto m = std::make_unique<TextureMapping>();
        for (int i = 0; i < 3; ++i)
            m->points[i] = {p[i].x, p[i].y, p[i].z, uv[i][0], uv[i][1]};
        return m;
    }
    // The handle comes with one reference, which the test must hand to a face or release itself. A
    // second reference to the same texture has to be counted separately.
    TextureHandle Texture(const char* name) { return globals.Cache().Acquire(name, std::nullopt); }
    int Count(TextureHandle h) { return globals.Cache().GetCount(h); }
};

TEST_F(FaceTest, NormalFollowsTheWinding)
{
    // FaceNormal returns the plane constant, the dot product of the normal with a point of the
    // plane, and gives the normal through n. The triangle lies in z = 0, so the constant is 0 for
    // both windings.
    CVector3 n;
    EXPECT_EQ(FaceNormal(*Triangle(), n), 0.0);
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.y, 0.0);
    EXPECT_EQ(n.z, 1.0);
    FaceNormal(*Triangle(true), n);
    EXPECT_EQ(n.z, -1.0);

    // Points that span no plane give a zero normal and a constant of 0 instead of a division by a
    // zero length. The return value alone cannot tell this from a plane through the origin, so
    // callers have to look at the length of n.
    CFace line;
    const CVector3 collinear[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    line.m_outer.SetVertices(4, collinear, false);
    EXPECT_EQ(FaceNormal(line, n), 0.0);
    EXPECT_EQ(LengthSquared(n), 0.0);

    CFace two;
    two.m_outer.SetVertices(2, collinear, false);
    EXPECT_EQ(FaceNormal(two, n), 0.0);
    EXPECT_EQ(LengthSquared(n), 0.0);

    // Moved up by 2 along z: the plane constant follows the frame.
    const CFrame up{{0, 0, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The frame's axes are the identity, so the normal stays (0, 0, 1), and its dot product with
    // any moved vertex, whose z is 2, is 2.
    EXPECT_DOUBLE_EQ(FaceNormalTransformed(*Triangle(), n, up), 2.0);
    EXPECT_EQ(n.z, 1.0);
}

TEST_F(FaceTest, SetVerticesReversedAndContourCursor)
{
    const CVector3 v[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    CContour c;
    c.SetVertices(3, v, true);
    ASSERT_EQ(c.GetVertexCount(), 3);
    EXPECT_EQ(c.GetVertices()[0].x, 3.0);
    EXPECT_EQ(c.GetVertices()[2].x, 1.0);
    CContourIter it(c);
    std::vector<double> seen;
    // Next hands out the current vertex before it steps on, so the loop sees the first one too.
    // Once it has returned null the cursor stays past the end and Get gives null.
    while (const CVector3* p = it.Next())
        seen.push_back(p->x);
    EXPECT_EQ(seen, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(it.Get(), nullptr);
    // A count of zero is allowed with a null source. The emptied contour reports a null vertex
    // pointer, so code comparing or copying vertices must check the count first.
    c.SetVertices(0, nullptr, false);
    EXPECT_EQ(c.GetVertices(), nullptr);
    EXPECT_EQ(CContourIter(c).Get(), nullptr);
}

TEST_F(FaceTest, TextureCoordinatesOfAPoint)
{
    auto face = Triangle();
    float u = -1, v = -1;
    CVector3 p;
    EXPECT_FALSE(FaceUvFromPoint(*face, {0, 0, 0}, u, v)) << "no mapping";
    EXPECT_FALSE(FacePointFromUv(*face, 0, 0, p));
    face->m_pMapping = Mapping({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}});
    // The point lies 3 above the mapping's plane. Its height does not affect the result: u and v
    // are those of (0.25, 0.5, 0), and the way back therefore gives z = 0, not 3.
    ASSERT_TRUE(FaceUvFromPoint(*face, {0.25, 0.5, 3}, u, v));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    ASSERT_TRUE(FacePointFromUv(*face, 0.25f, 0.5f, p));
    EXPECT_DOUBLE_EQ(p.x, 0.25);
    EXPECT_DOUBLE_EQ(p.y, 0.5);
    EXPECT_DOUBLE_EQ(p.z, 0.0);

    // Collinear points, then collinear texture coordinates.
    face->m_pMapping = Mapping({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0}, {1, 0}, {0, 1}});
    // Each direction needs its own three points to span an area. Collinear positions leave no
    // unique u and v for a point, and collinear texture coordinates, as in the next case, leave no
    // unique point for a u and v.
    EXPECT_FALSE(FaceUvFromPoint(*face, {0, 0, 0}, u, v));
    face->m_pMapping = Mapping({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_FALSE(FacePointFromUv(*face, 0, 0, p));
}

TEST_F(FaceTest, UvRoundTripOnATiltedMapping)
{
    auto face = Triangle();
    // A plane tilted about two axes, texture rotated and scaled.
    face->m_pMapping = Mapping({{1, 2, 3}, {3, 2.5, 4}, {0.5, 4, 3.5}}, {{0.1f, 0.2f}, {1.3f, 0.4f}, {-0.2f, 1.7f}});
    // The vectors a and b are the mapping's second and third points minus its first, so s and t
    // weigh the texture coordinates in the same way. For s = 0.3 and t = 0.7 the point is (1.25,
    // 3.55, 3.65), with u = 0.1 + 0.36 - 0.21 = 0.25 and v = 0.2 + 0.06 + 1.05 = 1.31. Values such
    // as 1.2 and -0.4 reach outside the triangle, where the mapping must still hold.
    const CVector3 m0{1, 2, 3}, a{2, 0.5, 1}, b{-0.5, 2, 0.5};
    for (double s : {0.0, 0.3, 1.2})
        for (double t : {0.0, 0.7, -0.4}) {
            const CVector3 inPlane = m0 + a * s + b * t;
            float u, v;
            ASSERT_TRUE(FaceUvFromPoint(*face, inPlane, u, v));
            CVector3 back;
            ASSERT_TRUE(FacePointFromUv(*face, u, v, back));
            // The tolerance is far wider than double rounding because u and v pass through floats
            // on the way.
            EXPECT_NEAR(back.x, inPlane.x, 1e-5);
            EXPECT_NEAR(back.y, inPlane.y, 1e-5);
            EXPECT_NEAR(back.z, inPlane.z, 1e-5);
        }
}

TEST_F(FaceTest, CloneIsDeep)
{
    auto face = Triangle();
    for (double z : {1.0, 2.0}) {
        auto* hole = new CHole;
        const CVector3 hv[] = {{0.1, 0.1, z}, {0.2, 0.1, z}, {0.1, 0.2, z}};
        hole->m_contour.SetVertices(3, hv, false);
        face->m_holes.AddTail(hole);
    }
    TextureHandle tex = Texture("stone");
    // The exchange works on a second variable, so tex still names the texture for the count checks
    // below.
    TextureHandle held = tex;
    face->m_appearance.ExchangeTexture(held);  // the face takes the reference
    face->m_pMapping = Mapping({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}});
    face->m_motion[0] = 3;
    face->m_motion[1] = 4;
    face->m_motion2 = 1;
    // Set last, so the direct writes above need no undo entries and the clone has a live source to
    // copy from. The copy must still come out not live, in its hole list and hole contours as
    // well.
    SetFaceLiveFlag(*face, 1);

    auto copy = CloneFace(*face);
    EXPECT_EQ(copy->m_live, 0);
    EXPECT_EQ(copy->m_holes.GetLive(), 0);
    ASSERT_EQ(copy->m_holes.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CHole* a = face->m_holes.GetAt(i);
        const CHole* b = copy->m_holes.GetAt(i);
        EXPECT_NE(a, b);
        EXPECT_NE(a->m_contour.GetVertices(), b->m_contour.GetVertices());
        EXPECT_EQ(b->m_contour.m_live, 0);
        EXPECT_EQ(std::memcmp(a->m_contour.GetVertices(), b->m_contour.GetVertices(), 3 * sizeof(CVector3)), 0);
    }
    EXPECT_NE(copy->m_outer.GetVertices(), face->m_outer.GetVertices());
    EXPECT_NE(copy->m_pMapping.get(), face->m_pMapping.get());
    EXPECT_EQ(*copy->m_pMapping, *face->m_pMapping);
    EXPECT_EQ(copy->m_motion[1], 4);
    EXPECT_EQ(copy->m_motion2, 1);
    EXPECT_EQ(copy->m_appearance.GetTexture(), tex);
    // One reference belongs to the original and one to the copy; destroying the copy must give
    // back exactly its own.
    EXPECT_EQ(Count(tex), 2);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0) << "cloning records nothing";
    copy.reset();
    EXPECT_EQ(Count(tex), 1);
}

// Face sets of random faces, from empty to several hundred faces, cloned and compared with the
// original member by member: contours of 0 to 40 vertices (past the pool's block sizes), 0 to 3
// holes, with or without a mapping, random appearance bytes, textures and motion words. The
// original must be left as it was and the copy must share no storage with it.
TEST_F(FaceTest, CloneOfARandomFacesetEqualsTheOriginal)
{
    // The fixed seed makes a failing run repeatable with the same standard library; the
    // distributions may produce other values under a different one.
    std::mt19937 random(51);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto real = [&] { return std::uniform_real_distribution<double>(-1e3, 1e3)(random); };
    const TextureHandle textures[] = {nullptr, Texture("brick"), Texture("grass")};
    auto contour = [&](CContour& c) {
        // One contour in four gets any size from 0 to 40, which brings in empty and one-point
        // contours; the others have 3 to 5 vertices.
        std::vector<CVector3> v(uniform(0, 3) == 0 ? uniform(0, 40) : uniform(3, 5));
        for (CVector3& p : v)
            p = {real(), real(), real()};
        c.SetVertices(static_cast<int32_t>(v.size()), v.data(), false);
    };
    // An ASSERT in here leaves only the lambda, not the test, so the comparison of the remaining
    // faces goes on. Empty contours return early because both vertex pointers are null, and the
    // check for separate storage would then fail wrongly.
    auto sameContour = [](const CContour& a, const CContour& b) {
        ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
        if (a.GetVertexCount() == 0)
            return;
        EXPECT_NE(a.GetVertices(), b.GetVertices());
        EXPECT_EQ(std::memcmp(a.GetVertices(), b.GetVertices(), a.m_vertices.size() * sizeof(CVector3)), 0);
    };
    for (int faces : {0, 1, 2, 3, 4, 5, 8, 9, 17, 300, 1000}) {
        SCOPED_TRACE(faces);
        CFacesetNode source;
        for (int i = 0; i < faces; ++i) {
            auto* face = new CFace;
            contour(face->m_outer);
            for (int h = uniform(0, 3) == 0 ? uniform(1, 3) : 0; h > 0; --h) {
                auto* hole = new CHole;
                contour(hole->m_contour);
                face->m_holes.AddTail(hole);
            }
            CFaceAppearance& a = face->m_appearance;
            a.color = {uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255))};
            a.color2 = {uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255)), uint8_t(uniform(0, 255))};
            for (uint8_t& row : a.mask)
                row = uint8_t(uniform(0, 255));
            a.extra1 = uint32_t(random());
            a.extra2 = uint32_t(random());
            a.color2On = uint8_t(uniform(0, 1));
            a.maskOn = uint8_t(uniform(0, 1));
            // Each face needs a reference of its own, since the exchange gives the face the one it
            // is passed. Without the added reference all faces would share the single one the test
            // holds.
            TextureHandle texture = AddTextureRef(textures[uniform(0, 2)]);
            a.ExchangeTexture(texture);
            if (uniform(0, 1)) {
                face->m_pMapping = std::make_unique<TextureMapping>();
                for (TextureMapPoint& p : face->m_pMapping->points)
                    p = {real(), real(), real(), float(real()), float(real())};
            }
            face->m_motion[0] = int32_t(random());
            face->m_motion[1] = int32_t(random());
            face->m_motion2 = uniform(0, 1);
            source.GetFaces().AddTail(face);
        }
        const vireon::test::CSceneSnapshot before = vireon::test::TakeSnapshot(source);
        // Taken after the source is built, so these counts already include the test's own
        // reference and one for each source face using the texture. Only the clone's share is
        // added to them later.
        const int brick = Count(textures[1]), grass = Count(textures[2]);

        std::unique_ptr<CSceneNode> clone = source.Clone();
        auto& copy = static_cast<CFacesetNode&>(*clone);
        EXPECT_EQ(vireon::test::TakeSnapshot(source), before) << "the original is unchanged";
        ASSERT_EQ(copy.GetFaces().GetCount(), faces);
        int withBrick = 0, withGrass = 0;
        const CFace* b = copy.GetFaces().GetHead();
        for (const CFace* a : source.GetFaces()) {
            ASSERT_NE(b, nullptr);
            EXPECT_NE(a, b);
            EXPECT_EQ(b->m_live, 0);
            sameContour(a->m_outer, b->m_outer);
            ASSERT_EQ(a->m_holes.GetCount(), b->m_holes.GetCount());
            const CHole* hb = b->m_holes.GetHead();
            for (const CHole* ha : a->m_holes) {
                EXPECT_NE(ha, hb);
                sameContour(ha->m_contour, hb->m_contour);
                hb = CSList<CHole>::GetNext(hb);
            }
            const CFaceAppearance &pa = a->m_appearance, &pb = b->m_appearance;
            EXPECT_EQ(pa.color, pb.color);
            EXPECT_EQ(pa.color2, pb.color2);
            EXPECT_EQ(pa.mask, pb.mask);
            EXPECT_EQ(pa.extra1, pb.extra1);
            EXPECT_EQ(pa.extra2, pb.extra2);
            EXPECT_EQ(pa.color2On, pb.color2On);
            EXPECT_EQ(pa.maskOn, pb.maskOn);
            EXPECT_EQ(pa.GetTexture(), pb.GetTexture());
            // Counts the clone's faces by texture, giving the exact number of references that
            // cloning must have added.
            withBrick += pb.GetTexture() == textures[1];
            withGrass += pb.GetTexture() == textures[2];
            ASSERT_EQ(a->m_pMapping == nullptr, b->m_pMapping == nullptr);
            if (a->m_pMapping) {
                EXPECT_NE(a->m_pMapping.get(), b->m_pMapping.get());
                EXPECT_EQ(*a->m_pMapping, *b->m_pMapping);
            }
            EXPECT_EQ(a->m_motion[0], b->m_motion[0]);
            EXPECT_EQ(a->m_motion[1], b->m_motion[1]);
            EXPECT_EQ(a->m_motion2, b->m_motion2);
            b = CSList<CFace>::GetNext(b);
        }
        // The walk through the copy must end together with the walk through the source.
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(vireon::test::TakeSnapshot(copy), before) << "the copy reads as the original";
        EXPECT_EQ(Count(textures[1]), brick + withBrick);
        EXPECT_EQ(Count(textures[2]), grass + withGrass);
        clone.reset();
        EXPECT_EQ(Count(textures[1]), brick);
        EXPECT_EQ(Count(textures[2]), grass);
    }
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0) << "cloning records nothing";
    // The last source face set went out of scope with the loop body, so these are the references
    // taken when the textures array was filled.
    ReleaseTexture(textures[1]);
    ReleaseTexture(textures[2]);
}

// Assigning takes the new reference before it releases the old one.
TEST_F(FaceTest, AppearanceAssignmentKeepsSharedEntriesAlive)
{
    TextureHandle tex = Texture("only-one-ref");
    {
        CFaceAppearance a;
        TextureHandle h = tex;
        a.ExchangeTexture(h);
        CFaceAppearance& alias = a;
        // At a count of 1, releasing before adding would drop the texture to zero and then revive
        // a dead handle.
        a = alias;  // self-assignment at count 1
        EXPECT_EQ(Count(tex), 1);
        EXPECT_EQ(a.GetTexture(), tex);

        CFaceAppearance b(a);
        EXPECT_EQ(Count(tex), 2);
        b = a;  // the target already holds the same handle
        EXPECT_EQ(Count(tex), 2);
        EXPECT_FALSE(globals.Cache().IsReleased(tex));

        TextureHandle other = Texture("other");
        CFaceAppearance c;
        TextureHandle h2 = other;
        c.ExchangeTexture(h2);
        b = c;  // replaces: tex drops to 1, other rises to 2
        EXPECT_EQ(Count(tex), 1);
        EXPECT_EQ(Count(other), 2);
        b = CFaceAppearance();  // to none
        EXPECT_EQ(Count(other), 1);
    }
    // The scope has destroyed a, the last holder of tex; b had already moved on to the other
    // texture and then to none.
    EXPECT_TRUE(globals.Cache().IsReleased(tex));
}

// Used only by the graveyard test below, which must set both from its own fixture before the first
// check, as the cache belongs to that test's globals.
vireon::test::CCountingTextureCache* g_cache = nullptr;
TextureHandle g_released = nullptr;

TEST_F(FaceTest, GraveyardFailsTheUseOfAReleasedHandle)
{
    g_cache = &globals.Cache();
    g_released = Texture("gone");
    g_cache->Release(g_released);
    // The macro passes only if its statement causes exactly one non-fatal failure whose message
    // contains the given text. The cache therefore has to recognise a handle after its last
    // release and still know its name.
    EXPECT_NONFATAL_FAILURE(g_cache->AddRef(g_released), "released texture \"gone\"");
    EXPECT_NONFATAL_FAILURE(g_cache->Release(g_released), "released texture");
    EXPECT_NONFATAL_FAILURE(g_cache->GetName(g_released), "released texture");
    // The order the mend replaced: release first, then AddRef of the same dead handle.
    EXPECT_NONFATAL_FAILURE(
        {
            TextureHandle h = g_cache->Acquire("once", std::nullopt);
            g_cache->Release(h);
            g_cache->AddRef(h);
        },
        "released texture \"once\"");
}

TEST_F(FaceTest, SecondColourClearAndSetUndoBackToTheFirst)
{
    auto face = Triangle();
    SetFaceLiveFlag(*face, 1);
    // Written straight into the appearance, so no undo action exists for these values and the two
    // Undo calls below match the two setters exactly.
    face->m_appearance.color2 = {10, 20, 30};
    face->m_appearance.color2On = 1;
    CUndoManager& undo = globals.Undo();
    ClearFaceColor2(*face);
    EXPECT_EQ(face->m_appearance.color2On, 0);
    // Clearing only switches the flag off and keeps the colour bytes. The first Undo takes back
    // the new colour and leaves the flag off; the second switches it on again, so the bytes must
    // have survived both steps.
    EXPECT_EQ(face->m_appearance.color2, (CColorRGB{10, 20, 30}));
    SetFaceColor2(*face, {1, 2, 3});
    EXPECT_EQ(face->m_appearance.color2On, 1);
    EXPECT_EQ(face->m_appearance.color2, (CColorRGB{1, 2, 3}));
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(face->m_appearance.color2, (CColorRGB{10, 20, 30}));
    EXPECT_EQ(face->m_appearance.color2On, 1);
}

TEST_F(FaceTest, UndoneTextureIsReleasedWhenItsRedoEntryDrops)
{
    auto face = Triangle();
    SetFaceLiveFlag(*face, 1);
    TextureHandle oldTex = Texture("old");
    TextureHandle newTex = Texture("new");
    // The setter takes over the caller's reference. After the second call the face holds the new
    // texture and the action holds the old one, each at count 1; Undo swaps the two holders
    // without changing either count.
    SetFaceTexture(*face, oldTex);
    SetFaceTexture(*face, newTex);
    EXPECT_EQ(Count(oldTex), 1) << "held by the second action";
    CUndoManager& undo = globals.Undo();
    undo.Undo();
    EXPECT_EQ(face->m_appearance.GetTexture(), oldTex);
    EXPECT_EQ(Count(newTex), 1) << "held by the redo entry";
    // Emptying the redo list destroys the entry holding the only reference to the new texture,
    // which must then be released. The old one stays at 1, held by the face.
    SetFaceColor(*face, {9, 9, 9});  // a kept action empties the redo list
    EXPECT_TRUE(globals.Cache().IsReleased(newTex));
    EXPECT_EQ(Count(oldTex), 1);
}

TEST_F(FaceTest, SettersOnAFaceThatIsNotLiveRecordNothing)
{
    // The live flag decides only whether an action is recorded; the values are written either way.
    auto face = Triangle();
    SetFaceColor(*face, {1, 2, 3});
    SetFaceMask(*face, {1, 2, 3, 4, 5, 6, 7, 8});
    SetFaceExtra(*face, 5, 6);
    SetFaceMotion(*face, 7, 8);
    SetFaceMotion2(*face, 1);
    SetFaceMapping(*face, Mapping({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    EXPECT_EQ(face->m_appearance.color, (CColorRGB{1, 2, 3}));
    EXPECT_EQ(face->m_appearance.maskOn, 1);
    EXPECT_EQ(face->m_appearance.mask[7], 8);
    EXPECT_EQ(face->m_appearance.extra2, 6u);
    EXPECT_EQ(face->m_motion[1], 8);
    EXPECT_EQ(face->m_motion2, 1);
    EXPECT_NE(face->m_pMapping, nullptr);
    ClearFaceMask(*face);
    EXPECT_EQ(face->m_appearance.maskOn, 0);
    // Clearing the mask turns off its flag and leaves the pattern bytes in place, as with the
    // second colour.
    EXPECT_EQ(face->m_appearance.mask[7], 8);
}

// ---- stream form ----

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    // Least significant byte first, whatever the host's order. The casts come before the shifts
    // because a byte would otherwise be promoted to signed int, and a shift by 24 could reach its
    // sign bit. The caller must make sure four bytes follow the offset.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

double DoubleAt(const std::vector<uint8_t>& b, size_t at)
{
    double d;
    // Copied instead of read through a pointer because record offsets need not be multiples of 8:
    // vertex 1 starts at 4 + 24 = 28. The bytes are taken in the host's order.
    std::memcpy(&d, b.data() + at, 8);
    return d;
}

TEST_F(FaceTest, PlainFaceRecordSize)
{
    CSceneStream stream;
    WriteFace(stream, *Triangle());
    // Vertex count, three vertices of three doubles, hole count, appearance block and the byte
    // telling whether a mapping follows: 4 + 72 + 4 + 32 + 1 = 113.
    EXPECT_EQ(stream.GetWrittenSize(), 4u + 24 * 3 + 4 + 32 + 1);
}

TEST_F(FaceTest, FaceRecordBytes)
{
    auto face = Triangle();  // n = 3
    auto* hole = new CHole;
    const CVector3 hv[] = {{0.1, 0.1, 0}, {0.3, 0.1, 0}, {0.1, 0.3, 0}, {0.2, 0.2, 0}};  // m = 4
    hole->m_contour.SetVertices(4, hv, false);
    face->m_holes.AddTail(hole);
    CFaceAppearance& a = face->m_appearance;
    a.color = {0x11, 0x22, 0x33};
    a.color2 = {0x44, 0x55, 0x66};
    a.mask = {1, 2, 3, 4, 5, 6, 7, 8};
    a.extra1 = 0xA1A2A3A4;
    a.extra2 = 0xB1B2B3B4;
    a.color2On = 1;
    a.maskOn = 1;
    TextureHandle tex = Texture("t");
    TextureHandle h = tex;
    a.ExchangeTexture(h);
    face->m_pMapping = Mapping({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0.5f, 0.25f}, {1, 0}, {0, 1}});

    CSceneStream stream;
    WriteFace(stream, *face);
    const std::vector<uint8_t> b = TakeStreamBytes(stream);
    const size_t n = 3, m = 4;
    // The last 96 bytes are the mapping, three points of 32 bytes each: three doubles and two
    // floats. With n = 3 and m = 4 the whole record is 309 bytes, with the holes at 76, the
    // appearance at 180 and the mapping at 213.
    ASSERT_EQ(b.size(), 4 + 24 * n + 4 + 4 + 24 * m + 32 + 1 + 96);
    EXPECT_EQ(U32At(b, 0), n);
    EXPECT_EQ(DoubleAt(b, 4 + 24), 1.0);  // vertex 1, x
    const size_t holes = 4 + 24 * n;
    EXPECT_EQ(U32At(b, holes), 1u);
    EXPECT_EQ(U32At(b, holes + 4), m);
    EXPECT_EQ(DoubleAt(b, holes + 8 + 24), 0.3);  // hole vertex 1, x
    const size_t ap = holes + 8 + 24 * m;
    const std::vector<uint8_t> expected = {0x11, 0x22, 0x33, 0,    1,    0,    0,    0,    0x44, 0x55, 0x66,
                                           0,    1,    2,    3,    4,    5,    6,    7,    8,    0xA4, 0xA3,
                                           0xA2, 0xA1, 0xB4, 0xB3, 0xB2, 0xB1, 1,    1,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + ap, b.begin() + ap + 32), expected)
        << "colour, reserved 0, texture id 1, second colour, reserved 0, mask, extras, flags, reserved 0";
    EXPECT_EQ(b[ap + 32], 1);
    const size_t mp = ap + 33;
    EXPECT_EQ(DoubleAt(b, mp), 1.0);
    EXPECT_EQ(DoubleAt(b, mp + 16), 3.0);
    float u;
    std::memcpy(&u, b.data() + mp + 24, 4);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(DoubleAt(b, mp + 32), 4.0);  // second point
    // The record holds only a number for the texture, and the handle itself sits in the stream's
    // table. The first entry has identifier 1, not 0.
    EXPECT_EQ(stream.GetTextureTable(), std::vector<TextureHandle>{tex});
}

TEST_F(FaceTest, ReadFaceTakesAReferenceOfItsOwn)
{
    TextureHandle tex = Texture("wall");
    auto face = Triangle();
    TextureHandle h = tex;
    face->m_appearance.ExchangeTexture(h);
    face->m_motion2 = 1;
    SetFaceLiveFlag(*face, 1);
    auto stream = std::make_unique<CSceneStream>();
    WriteFace(*stream, *face);
    // The stream keeps its own reference, so the texture outlives the face for as long as the
    // stream may still be read.
    EXPECT_EQ(Count(tex), 2) << "the face and the stream";
    std::unique_ptr<CFace> read = ReadFace(*stream);
    EXPECT_EQ(read->m_appearance.GetTexture(), tex);
    EXPECT_EQ(Count(tex), 3);
    EXPECT_EQ(read->m_live, 0);
    EXPECT_EQ(read->m_motion2, 0) << "motion values are not streamed";
    stream.reset();
    face.reset();
    // With the stream and the written face gone, the face that was read must keep the texture
    // alive alone.
    EXPECT_EQ(Count(tex), 1);
    read.reset();
    EXPECT_TRUE(globals.Cache().IsReleased(tex));
}

TEST_F(FaceTest, UnknownTextureIdentifierThrows)
{
    CSceneStream written;
    auto face = Triangle();
    TextureHandle h = Texture("x");
    face->m_appearance.ExchangeTexture(h);
    WriteFace(written, *face);
    std::vector<uint8_t> bytes = TakeStreamBytes(written);
    CSceneStream other;  // its table is empty: identifier 1 maps to nothing
    // Only the bytes are carried over, not the texture table they refer to, so an identifier is of
    // use only with the stream that wrote it.
    other.Write(bytes.data(), bytes.size());
    EXPECT_THROW(ReadFace(other), CUserException);
}

TEST_F(FaceTest, CountsLargerThanTheBytesLeftThrowBeforeAllocating)
{
    for (uint32_t count : {0xFFFFFFFFu, 2u}) {
        CSceneStream stream;
        stream.WriteValue(count);
        // Two vertices need 48 bytes and 47 are supplied, so the smaller count misses by a single
        // byte, while the larger one is far beyond any data present.
        for (int i = 0; i < 24 + 23; ++i)
            stream.PutByte(0);
        EXPECT_THROW(ReadFace(stream), CUserException) << count;
    }
    CSceneStream holes;
    // No outer vertices, then a hole count with nothing behind it. Each hole takes at least the 4
    // bytes of its own vertex count, and 0x40000000 times 4 is 2^32, which wraps to 0 in 32 bits;
    // a size check done in that width would let the count through.
    holes.WriteValue(uint32_t(0)).WriteValue(uint32_t(0x40000000));
    EXPECT_THROW(ReadFace(holes), CUserException);
}

} // namespace
