// Render meshes and frames: the plug-in calls they make, proved with a recording kit.
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "tests/view3d/RecordingKit.h"
#include "tests/view3d/SceneTestKit.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderMesh.h"
#include "renderhost/RenderTextureSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Appends a face with the given outer contour and holes. The node's list takes over the face, so
// the returned pointer is good only while the face stays in that list.
CFace* AddFace(CFacesetNode& node, const std::vector<CVector3>& outer, const std::vector<std::vector<CVector3>>& holes = {})
{
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = outer;
    for (const auto& h : holes) {
        auto hole = std::make_unique<CHole>();
        hole->m_contour.m_vertices = h;
        face->m_holes.AddTail(hole.release());
    }
    CFace* raw = face.get();
    node.GetFaces().AddTail(face.release());
    return raw;
}

void AddCube(CFacesetNode& node)
{
    // The bits of a corner number choose the signs: 4 for x, 2 for y, 1 for z. Corner 5 is 4 + 1
    // and gives (1, -1, 1).
    auto v = [](int i) { return CVector3(i & 4 ? 1 : -1, i & 2 ? 1 : -1, i & 1 ? 1 : -1); };
    // Each row is one side, counter-clockwise seen from outside. The corners 4, 6, 7 and 5 all
    // have bit 4 set, so the first row is the side at x = 1. Every corner serves three sides,
    // which lets the tests see vertices being shared.
    const int faces[6][4] = {{4, 6, 7, 5}, {0, 1, 3, 2}, {2, 3, 7, 6}, {0, 4, 5, 1}, {1, 5, 7, 3}, {0, 2, 6, 4}};
    for (const auto& f : faces)
        AddFace(node, {v(f[0]), v(f[1]), v(f[2]), v(f[3])});
}

size_t Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    // rfind with start position 0 can match only at the front of the line, which makes it a prefix
    // test.
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Gives each test a kit whose plug-in calls are written to recorder.log. A line such as
// "7.1(6,0,24)" names the object's id, the operation and its arguments; "create 7" records the
// making of an object.
class RenderMeshTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The recording kit starts with two references, and both are given back here. After that
        // no plug-in object may be left alive, so a mesh or texture source that a test leaks fails
        // the check below.
        kit->Release();
        kit->Release();
        EXPECT_EQ(recorder.liveObjects, 0);
    }
    // The recorder must stay declared before the kit, whose initializer uses it.
    CRecordingKit recorder;
    CRenderKit* kit = MakeRecordingRenderKit(recorder);
};

} // namespace

TEST_F(RenderMeshTest, ACubeYieldsEightVerticesAndSixContours)
{
    CFacesetNode node;
    AddCube(node);
    {
        // The inner scope destroys the mesh before the last check, which expects its reference on
        // the kit to be gone.
        CRenderMesh mesh(*kit, node);
        EXPECT_EQ(mesh.GetVertices().size(), 8u);
        const auto& list = mesh.GetIndexList();
        // Six faces of four indexes and one marker each: 6 * (4 + 1) = 30.
        EXPECT_EQ(list.size(), 30u);
        EXPECT_EQ(std::count(list.begin(), list.end(), CRenderMesh::kFaceMarker), 6);
        // The counts are contours, holes and points over all contours: 6 sides, no holes, 6 * 4 =
        // 24 points.
        EXPECT_EQ(recorder.Lines("7.1("), std::vector<std::string>{"7.1(6,0,24)"});
        EXPECT_EQ(recorder.Lines("7.2(").size(), 6u);
        EXPECT_EQ(kit->GetRefCount(), 3);
        // Build order: list, materials, vertex set, face set settings.
        const std::vector<std::string> head(recorder.log.begin(), recorder.log.begin() + 5);
        EXPECT_EQ(head, (std::vector<std::string>{"create 4", "4.1(6)", "create 3", "3.1(2)", "3.16(0)"}));
        // Each face: mapping (none), colour, second colour off, texture none, mask off, normal look.
        EXPECT_EQ(Count(recorder.log, "3.10(0)"), 6u);
        EXPECT_EQ(Count(recorder.log, "3.2(null)"), 6u);
        EXPECT_EQ(Count(recorder.log, "3.12(0)"), 6u);
        EXPECT_EQ(Count(recorder.log, "3.7(1)"), 6u);
        EXPECT_EQ(Count(recorder.log, "7.4("), 0u); // no mapping
    }
    EXPECT_EQ(kit->GetRefCount(), 2);
}

TEST_F(RenderMeshTest, AFaceWithTwoHolesSendsOneContourAndTwoHoles)
{
    CFacesetNode node;
    AddFace(node, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
            {{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}});
    CRenderMesh mesh(*kit, node);
    // The point total includes the holes: 4 + 3 + 3 = 10.
    EXPECT_EQ(recorder.Lines("7.1("), std::vector<std::string>{"7.1(1,2,10)"});
    EXPECT_EQ(recorder.Lines("7.2(").size(), 1u);
    EXPECT_EQ(recorder.Lines("7.3(").size(), 2u);
    const auto& list = mesh.GetIndexList();
    EXPECT_EQ(std::count(list.begin(), list.end(), CRenderMesh::kHoleMarker), 2);
}

TEST_F(RenderMeshTest, VerticesDifferingInTheSignOfZeroAreTwo)
{
    CFacesetNode node;
    AddFace(node, {{0.0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    AddFace(node, {{-0.0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CRenderMesh mesh(*kit, node);
    // The six corners given hold five distinct vertices: (1, 1, 0) is shared, while 0.0 and -0.0
    // stay apart although they compare equal.
    EXPECT_EQ(mesh.GetVertices().size(), 5u);
    const auto& list = mesh.GetIndexList();
    // A face's marker follows its indexes, so the first face fills entries 0 to 3 and the second
    // begins at 4.
    EXPECT_NE(list[0], list[4]); // each face finds its own zero
    EXPECT_EQ(std::signbit(mesh.GetVertices()[list[4]].x), true);
}

TEST_F(RenderMeshTest, MappingThroughOwnVerticesAndThroughPointsElsewhere)
{
    CFacesetNode node;
    CFace* own = AddFace(node, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    // These mapping points are the face's own first three vertices, so their indexes and texture
    // coordinates are expected to go out unchanged.
    own->m_pMapping = std::make_unique<TextureMapping>(
        TextureMapping{{{0, 0, 0, 0.f, 0.f}, {2, 0, 0, 1.f, 0.f}, {2, 2, 0, 1.f, 1.f}}});
    CFace* far = AddFace(node, {{0, 0, 5}, {4, 0, 5}, {4, 1, 5}, {0, 1, 5}});
    // Points of the plane elsewhere: u = x / 10, v = y / 10.
    far->m_pMapping = std::make_unique<TextureMapping>(
        TextureMapping{{{100, 100, 5, 10.f, 10.f}, {110, 100, 5, 11.f, 10.f}, {100, 110, 5, 10.f, 11.f}}});
    CRenderMesh mesh(*kit, node);
    const auto maps = recorder.Lines("7.4(");
    ASSERT_EQ(maps.size(), 2u);
    const auto& list = mesh.GetIndexList();
    EXPECT_EQ(maps[0], "7.4(0;" + std::to_string(list[0]) + "," + std::to_string(list[1]) + "," +
                           std::to_string(list[2]) + ";0,0,1,0,1,1)");
    // First vertex (0,0,5), farthest (4,1,5), farthest from their line (4,0,5).
    const auto& v = mesh.GetVertices();
    // Looks a vertex up by position, so the test does not depend on the order in which the mesh
    // stores its vertices. The "?" for a missing one makes the comparison below fail with a
    // readable text.
    auto index = [&](float x, float y) {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].x == x && v[i].y == y && v[i].z == 5.0f)
                return std::to_string(i);
        return std::string("?");
    };
    // With u = x / 10 and v = y / 10, (4, 1) gives 0.4, 0.1 and (4, 0) gives 0.4, 0. The corners
    // (4, 0) and (0, 1) lie equally far from the line between the first two choices, and the
    // earlier one is expected.
    EXPECT_EQ(maps[1], "7.4(1;" + index(0, 0) + "," + index(4, 1) + "," + index(4, 0) + ";0,0,0.4,0.1,0.4,0)");
}

TEST_F(RenderMeshTest, HighlightValuesAndOutOfRangeFacesAreIgnored)
{
    CFacesetNode node;
    AddCube(node);
    CRenderMesh mesh(*kit, node);
    // Drops the calls made while building, so the log holds only what the setters send.
    recorder.Clear();
    mesh.SetFaceHighlight(2, true);
    mesh.SetFaceHighlight(2, false);
    // The first three calls switch the highlight on, the last three put the normal look back.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"3.7(0)", "3.5(16)", "3.6(0)", "3.7(1)", "3.5(-4)", "3.6(12)"}));
    recorder.Clear();
    const uint8_t mask[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A cube has faces 0 to 5, so these are one below, one past the end and far beyond.
    for (int face : {-1, 6, 1000}) {
        mesh.SetFaceHighlight(face, true);
        mesh.SetFaceColor(face, 1, 2, 3);
        mesh.SetFaceMask(face, mask);
        mesh.SetFaceSecondColor(face, true, 1, 2, 3);
        mesh.SetFaceTexture(face, nullptr);
        TextureMapping mapping{};
        mesh.SetFaceMapping(face, &mapping);
    }
    EXPECT_TRUE(recorder.log.empty());
    mesh.SetFaceMask(3, mask);
    // The mask is switched on before its pattern is sent.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"3.12(1)", "3.11(1,2,3,4,5,6,7,8)"}));
}

TEST_F(RenderMeshTest, AKitMakingOnlyRenderersStillGivesCompleteMeshesAndFrames)
{
    recorder.makes = {1};
    CFacesetNode node;
    AddCube(node);
    CRenderContext context(*kit);
    {
        CRenderMesh mesh(*kit, node);
        mesh.UpdateMaterials();
        context.BeginFrame();
        mesh.Draw(context);
        context.EndFrame(32);
    }
    CPictureNode picture;
    picture.AppendFrameHandle(nullptr);
    CRenderFrames frames(*kit, picture);
    // A frame with a null handle still counts as a frame but has no material.
    EXPECT_EQ(frames.GetFrameCount(), 1);
    EXPECT_EQ(frames.GetMaterial(0), nullptr);
}

TEST_F(RenderMeshTest, DrawingPreparesVerticesThenDrawsTheFaceSetUnderTheRenderLock)
{
    CFacesetNode node;
    AddCube(node);
    CRenderContext context(*kit);
    CRenderMesh mesh(*kit, node);
    recorder.Clear();
    mesh.Draw(context);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"5.2(renderer)", "7.14(renderer)"}));
    // A context of another kit is never handed this kit's objects.
    CRecordingKit other;
    CRenderKit* otherKit = MakeRecordingRenderKit(other);
    {
        // The foreign context must be gone before its kit's two references are given back below.
        CRenderContext foreign(*otherKit);
        recorder.Clear();
        mesh.Draw(foreign);
        EXPECT_TRUE(recorder.log.empty());
    }
    otherKit->Release();
    otherKit->Release();
}

TEST_F(RenderMeshTest, FramesBindEveryFramePictureAndReleaseThemAll)
{
    CStandInLoader loader;
    CPictureNode picture;
    const TextureHandle a = loader.NewHandle();
    const TextureHandle b = loader.NewHandle();
    picture.AppendFrameHandle(a);
    picture.AppendFrameHandle(nullptr);
    picture.AppendFrameHandle(b);
    recorder.Clear();
    {
        CRenderFrames frames(*kit, picture);
        EXPECT_EQ(frames.GetFrameCount(), 3);
        EXPECT_NE(frames.GetMaterial(0), nullptr);
        EXPECT_EQ(frames.GetMaterial(1), nullptr);
        EXPECT_NE(frames.GetMaterial(2), nullptr);
        // Three frames have indexes 0 to 2; an index past the end answers null, just like a frame
        // without a picture.
        EXPECT_EQ(frames.GetMaterial(3), nullptr);
        const std::vector<std::string> perFrame = {"create 3", "3.1(2)", "3.16(0)", "3.10(0)", "3.7(1)", "3.2(source)", "3.23()"};
        std::vector<std::string> materialCalls = recorder.Lines("3.");
        std::vector<std::string> creates = recorder.Lines("create 3");
        EXPECT_EQ(creates.size(), 2u);
        // Two frames have pictures, and each makes six material calls after its "create 3": 2 * 6
        // = 12.
        EXPECT_EQ(materialCalls.size(), 12u);
        auto first = std::find(recorder.log.begin(), recorder.log.end(), "create 3");
        ASSERT_NE(first, recorder.log.end());
        // The seven lines must follow one another without a gap, so making the picture's image
        // source may not fall between them.
        EXPECT_EQ(std::vector<std::string>(first, first + 7), perFrame);
        EXPECT_EQ(kit->GetRefCount(), 3);
        // Every frame's picture was asked for in advance: the stand-in's sources were bound.
        EXPECT_EQ(recorder.Lines("2.1(callback)").size(), 2u);
        // Cleared just before the frames are destroyed, so that the material releases checked next
        // come from their destructor.
        recorder.Clear();
    }
    EXPECT_EQ(recorder.Lines("3.0()").size(), 2u);
    EXPECT_EQ(kit->GetRefCount(), 2);
    // The loader's texture sources must go while the kit is alive, and before TearDown expects no
    // live objects.
    loader.ReleaseAll(*kit);
}

TEST_F(RenderMeshTest, FaceTexturesBindTheDeviceTexturesImageSourceOrNone)
{
    CStandInLoader loader;
    CFacesetNode node;
    AddCube(node);
    CRenderMesh mesh(*kit, node);
    recorder.Clear();
    const TextureHandle handle = loader.NewHandle();
    mesh.SetFaceTexture(1, handle);
    mesh.SetFaceTexture(1, nullptr);
    // Binding a new handle first makes its image source and sets the callback; the null handle
    // only unbinds and creates nothing.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"create 2", "2.1(callback)", "3.2(source)", "3.2(null)"}));
    loader.ReleaseAll(*kit);
}

TEST_F(RenderMeshTest, TextureSourcesHandImagesToTheirImageSource)
{
    auto* entry = reinterpret_cast<CTextureEntry*>(&recorder); // only passed through as context
    CTextureSource* source = kit->CreateTextureSource(entry);
    CTextureSource* other = kit->CreateTextureSource(entry);
    ASSERT_NE(source, nullptr);
    // Each texture source holds its own reference on the kit: 2 + 2 = 4.
    EXPECT_EQ(kit->GetRefCount(), 4);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"create 2", "2.1(callback)", "create 2", "2.1(callback)"}));
    recorder.Clear();
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 3;
    // A negative height marks a top-down bitmap. The sign must reach the plug-in unchanged.
    header.biHeight = -2;
    header.biBitCount = 8;
    header.biClrUsed = 7;
    // Bitmap rows are padded to four bytes: three 8-bit pixels take 4, and two rows take 8.
    const uint8_t bits[8] = {};
    {
        std::lock_guard lock(kit->GetRenderLock());
        source->SetImage(&header, bits);
        other->ShareImage(*source);
        other->SetLoadCallback(nullptr);
        other->Release();
    }
    // Of the two "2.1(null)" lines the first comes from SetLoadCallback and the second from
    // Release, which clears the callback again before it lets the image source go.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"2.2(3,-2,8,7)", "2.3()", "2.1(null)", "2.1(null)", "2.0()"}));
    {
        std::lock_guard lock(kit->GetRenderLock());
        source->Release();
    }
    EXPECT_EQ(kit->GetRefCount(), 2);
}
