/*
 * Exercises shape descriptions in memory: the built-in Cube, reference counting, scaling into the
 * unit box, copying parts and the checks on a part's geometry. A face selects a run of the part's
 * index pool, and the entries of that run select vertices, so a change to any of the three can
 * break a part. The Cube is one shared object: the test that lowers its count raises it again, and
 * tests that damage its geometry do so on copies.
 */
#include "model/ShapeDescription.h"

#include "tests/model/ShapeSamples.h"

#include <gtest/gtest.h>

#include <thread>

using vireon::test::MakeShape;
using vireon::test::MakeTwoPartShape;
using vireon::test::ShapePtr;

namespace {

// Takes the cross product of the two edges leaving the face's first corner. The result is not
// scaled to length 1, and its sign follows the winding, so reversing the run turns it round. The
// face needs at least three indices.
CVector3 FaceNormal(const CShapePart& part, int face)
{
    const auto run = part.GetFaceIndices(face);
    const CVector3& v0 = part.m_vertices[run[0]];
    return Cross(part.m_vertices[run[1]] - v0, part.m_vertices[run[2]] - v0);
}

void ExpectVector(const CVector3& v, double x, double y, double z)
{
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which computed values such as 1.0 /
    // 3.0 need.
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

} // namespace

TEST(ShapeDescriptionTest, CubeMatchesItsTable)
{
    const CShapeDescription* cube = CShapeDescription::GetCube();
    EXPECT_EQ(cube->m_name, "Cube");
    ASSERT_EQ(cube->GetPartCount(), 1);
    ExpectVector(cube->m_defaultScale, 4, 4, 4);
    EXPECT_EQ(cube->m_keep, 0);

    const CShapePart& part = cube->m_parts[0];
    ASSERT_EQ(part.GetVertexCount(), 8);
    ExpectVector(part.m_vertices[2], 1, 1, 0);
    ExpectVector(part.m_vertices[7], 0, 1, 1);
    ASSERT_EQ(part.GetFaceCount(), 6);
    const uint32_t colors[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x00FFFF, 0xFFFF00};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(part.m_faces[f].m_indexCount, 4);
        EXPECT_EQ(part.m_faces[f].m_color, colors[f]);
    }
    const auto face2 = part.GetFaceIndices(2);
    EXPECT_EQ(std::vector<uint16_t>(face2.begin(), face2.end()), (std::vector<uint16_t>{3, 0, 4, 7}));
    // This is the part's own counter, not the one in each face: it stays 0 although the faces hold
    // 24 indices.
    EXPECT_EQ(part.m_indexCount, 0);
    EXPECT_EQ(part.m_inverted, 0);
    EXPECT_FALSE(part.HasTexCoords());
    EXPECT_TRUE(part.m_texture.empty());

    // Both normals point out of the cube, down the y axis and up the z axis, which pins the
    // winding direction as well as the corners.
    ExpectVector(FaceNormal(part, 0), 0, -1, 0);
    ExpectVector(FaceNormal(part, 4), 0, 0, 1);
    EXPECT_TRUE(part.HasValidIndices());
    EXPECT_TRUE(part.IsClosedAndOriented());
    EXPECT_TRUE(part.IsConvex());
}

TEST(ShapeDescriptionTest, DefaultConstructionIsEmptyWithScaleFour)
{
    ShapePtr shape = MakeShape();
    EXPECT_TRUE(shape->m_name.empty());
    EXPECT_EQ(shape->GetPartCount(), 0);
    ExpectVector(shape->m_defaultScale, 4, 4, 4);
    EXPECT_EQ(shape->m_keep, 0);
    EXPECT_EQ(shape->GetRefCount(), 1);
}

TEST(ShapeDescriptionTest, ReleasingTheCubeLeavesItUsable)
{
    CShapeDescription* cube = CShapeDescription::GetCube();
    for (int i = 0; i < 5; ++i)
        cube->Release();
    // The count may reach zero or less without destroying the Cube, unlike a description made at
    // run time.
    EXPECT_LE(cube->GetRefCount(), 0);
    EXPECT_EQ(CShapeDescription::GetCube(), cube);
    EXPECT_EQ(cube->m_name, "Cube");
    ASSERT_EQ(cube->GetPartCount(), 1);
    EXPECT_EQ(cube->m_parts[0].GetFaceCount(), 6);
    // Gives back the five references taken away above, because later tests in the same process
    // share this object.
    for (int i = 0; i < 5; ++i)
        cube->AddRef();
}

TEST(ShapeDescriptionTest, ReleasingTheLastReferenceDestroysTheDescription)
{
    // LeakSanitizer fails the run if the last Release does not free the description.
    CShapeDescription* shape = MakeTwoPartShape().release();
    shape->AddRef();
    EXPECT_EQ(shape->GetRefCount(), 2);
    shape->Release();
    EXPECT_EQ(shape->GetRefCount(), 1);
    shape->Release();
}

TEST(ShapeDescriptionTest, ReferencesFromTwoThreadsStayExact)
{
    ShapePtr shape = MakeShape();
    constexpr int kRounds = 100000;
    auto churn = [&] {
        // Each round adds two references and drops one, a net gain of 1. Two threads of 100000
        // rounds on top of the first reference make 200001, and a single lost update would change
        // that.
        for (int i = 0; i < kRounds; ++i) {
            shape->AddRef();
            shape->AddRef();
            shape->Release();
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    EXPECT_EQ(shape->GetRefCount(), 1 + 2 * kRounds);
    // Brings the count back to the one reference that the smart pointer stands for.
    for (int i = 0; i < 2 * kRounds; ++i)
        shape->Release();
    EXPECT_EQ(shape->GetRefCount(), 1);
}

TEST(ShapeDescriptionTest, NormalizeFillsTheUnitBoxAndKeepsTheSize)
{
    ShapePtr shape = MakeShape();
    shape->m_parts.resize(2);
    // A 2 x 3 x 4 box at (10, 0, 5), given as two parts that split it along x.
    shape->m_parts[0].m_vertices = {{10, 0, 5}, {11, 3, 9}};
    shape->m_parts[1].m_vertices = {{11, 1, 6}, {12, 0, 9}};
    // The box is taken over all parts together: x runs from 10 to 12, y from 0 to 3 and z from 5
    // to 9. Its size 2, 3, 4 replaces the default scale of 4 rather than multiplying it.
    ASSERT_TRUE(shape->Normalize());
    ExpectVector(shape->m_defaultScale, 2, 3, 4);
    ExpectVector(shape->m_parts[0].m_vertices[0], 0, 0, 0);
    ExpectVector(shape->m_parts[0].m_vertices[1], 0.5, 1, 1);
    // Traced for (11, 1, 6): (11 - 10) / 2 = 0.5, (1 - 0) / 3 = 1/3 and (6 - 5) / 4 = 0.25.
    ExpectVector(shape->m_parts[1].m_vertices[0], 0.5, 1.0 / 3.0, 0.25);
    ExpectVector(shape->m_parts[1].m_vertices[1], 1, 0, 1);
}

TEST(ShapeDescriptionTest, NormalizeRefusesFlatOrEmptyParts)
{
    ShapePtr flat = MakeShape();
    flat->m_parts.resize(1);
    flat->m_parts[0].m_vertices = {{0, 0, 0}, {1, 0, 1}, {2, 0, 3}};
    // Every y is 0, so the box has no height to divide by. The refusal must come before any
    // change: vertices and scale keep their old values.
    EXPECT_FALSE(flat->Normalize());
    ExpectVector(flat->m_parts[0].m_vertices[2], 2, 0, 3);
    ExpectVector(flat->m_defaultScale, 4, 4, 4);

    ShapePtr empty = MakeShape();
    empty->m_parts.resize(1);
    EXPECT_FALSE(empty->Normalize());
}

TEST(ShapeDescriptionTest, CopyRebuildsThePoolWithAndWithoutTextureCoordinates)
{
    ShapePtr shape = MakeTwoPartShape();
    for (const CShapePart& source : shape->m_parts) {
        CShapePart copy;
        // Copy must overwrite this with 0, not keep it or take the source's value.
        copy.m_indexCount = 99;
        copy.Copy(source);
        EXPECT_EQ(copy.m_indexCount, 0);
        EXPECT_EQ(copy.HasTexCoords(), source.HasTexCoords());
        EXPECT_EQ(copy.m_texCoords, source.m_texCoords);
        EXPECT_EQ(copy.m_texture, source.m_texture);
        EXPECT_EQ(copy.m_inverted, source.m_inverted);
        ASSERT_EQ(copy.GetFaceCount(), source.GetFaceCount());
        for (int f = 0; f < copy.GetFaceCount(); ++f) {
            const auto a = copy.GetFaceIndices(f);
            const auto b = source.GetFaceIndices(f);
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
            EXPECT_EQ(copy.m_faces[f].m_color, source.m_faces[f].m_color);
            // The run lies in the copy's own pool.
            EXPECT_NE(a.data(), b.data());
        }
        EXPECT_TRUE(copy.IsClosedAndOriented());
    }
    EXPECT_FALSE(shape->m_parts[0].HasTexCoords());
    EXPECT_EQ(shape->m_parts[1].m_texCoords.size(), 6u);
}

TEST(ShapeDescriptionTest, CopyPacksAPoolWithUnusedEntries)
{
    CShapePart source;
    source.m_vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    source.m_indexPool = {9, 9, 0, 1, 2, 7};
    // A count of 3 from position 2 selects 0, 1, 2. The two 9s in front and the 7 behind belong to
    // no face, so the copy drops them and its run starts at 0.
    source.m_faces.push_back(CShapeFace{3, 2, 5});
    CShapePart copy;
    copy.Copy(source);
    EXPECT_EQ(copy.m_indexPool, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(copy.m_faces[0].m_firstIndex, 0u);
}

TEST(ShapeDescriptionTest, PartChecksFindOpenInconsistentAndConcaveParts)
{
    const CShapePart& cube = CShapeDescription::GetCube()->m_parts[0];

    CShapePart open;
    open.Copy(cube);
    open.m_faces.pop_back();
    // Removing the face leaves its four entries unused at the end of the pool; compacting drops
    // them. The indices that remain are valid, so only the hole is left to find.
    open.CompactIndexPool();
    EXPECT_TRUE(open.HasValidIndices());
    EXPECT_FALSE(open.IsClosedAndOriented());

    // One face wound the wrong way round: its edges run the same way as their neighbours'.
    CShapePart flipped;
    flipped.Copy(cube);
    // Copy packs the runs from the start, so the first four entries are face 0. In a closed part
    // each edge is walked once in each direction by its two faces.
    std::reverse(flipped.m_indexPool.begin(), flipped.m_indexPool.begin() + 4);
    EXPECT_FALSE(flipped.IsClosedAndOriented());

    EXPECT_FALSE(CShapePart().IsClosedAndOriented());

    CShapePart outOfRange;
    outOfRange.Copy(cube);
    outOfRange.m_indexPool[5] = 8;
    EXPECT_FALSE(outOfRange.HasValidIndices());

    CShapePart twoIndices;
    twoIndices.Copy(cube);
    twoIndices.m_faces[0].m_indexCount = 2;
    EXPECT_FALSE(twoIndices.HasValidIndices());

    CShapePart badCoords;
    badCoords.Copy(cube);
    badCoords.m_texCoords.resize(7);
    EXPECT_FALSE(badCoords.HasValidIndices());
    // Coordinates are optional, but when present there must be one pair more than faces + 1: 8 for
    // the Cube's 6 faces.
    badCoords.m_texCoords.resize(8);
    EXPECT_TRUE(badCoords.HasValidIndices());

    // A dent: vertex 6 pushed inside the cube breaks convexity but not closure.
    CShapePart dented;
    dented.Copy(cube);
    // Closure depends on the indices alone and convexity on the positions, so moving one vertex
    // separates the two checks.
    dented.m_vertices[6] = CVector3(0.6, 0.6, 0.6);
    EXPECT_TRUE(dented.IsClosedAndOriented());
    EXPECT_FALSE(dented.IsConvex());
}
