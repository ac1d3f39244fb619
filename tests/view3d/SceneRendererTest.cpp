// Scene rendering: traversal, mesh cache, selection box and shape preview.
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "tests/view3d/KitFolder.h"
#include "tests/view3d/RecordingKit.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderMesh.h"
#include "view3d/SceneRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>

namespace {

// Appends a rectangle parallel to the xy plane at height z. The node's list takes over the face,
// and the returned pointer lets a caller change it afterwards.
CFace* AddQuad(CFacesetNode& node, double x0, double y0, double x1, double y1, double z, CColorRGB color = {})
{
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    face->m_appearance.color = color;
    CFace* raw = face.get();
    node.GetFaces().AddTail(face.release());
    return raw;
}

// Root -> posit -> face set, and a second posit -> face set after it.
struct CTwoObjects {
    // The root's tree holds the other four nodes; the pointers below only look into it and are
    // good while the root lives.
    CRootNode root;
    CPositNode* first = nullptr;
    CPositNode* second = nullptr;
    CFacesetNode* firstFaces = nullptr;
    CFacesetNode* secondFaces = nullptr;

    CTwoObjects()
    {
        for (int i = 0; i < 2; ++i) {
            auto posit = std::make_unique<CPositNode>();
            // The first object stands at the origin and the second at x = 3, so their model frames
            // can be told apart in the log.
            posit->SetFrame(CFrame{{i * 3.0, 0, 0}, kUnitX, kUnitY, kUnitZ});
            auto faces = std::make_unique<CFacesetNode>();
            AddQuad(*faces, 0, 0, 1, 1, 0);
            (i == 0 ? firstFaces : secondFaces) = faces.get();
            // release() empties the unique_ptr, so the plain pointer has to be stored before this
            // line.
            posit->GetChildren().AddTail(faces.release());
            (i == 0 ? first : second) = posit.get();
            root.GetChildren().AddTail(posit.release());
        }
    }
    std::vector<CSceneNode*> Nodes() { return {&root, first, second, firstFaces, secondFaces}; }
};

// Answers whether no other thread holds the lock of any given node. It stops at the first lock it
// cannot take, and waits for the helper thread's answer, so the captured list stays valid.
bool AllUnlocked(const std::vector<CSceneNode*>& nodes)
{
    // Tried from another thread: the locks are recursive, so this thread's own would succeed.
    return std::async(std::launch::async, [&] {
               for (CSceneNode* node : nodes) {
                   if (!node->GetLock().try_lock())
                       return false;
                   // Each lock is given back at once, so the test leaves the nodes as it found
                   // them.
                   node->GetLock().unlock();
               }
               return true;
           })
        .get();
}

class SceneRendererTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The selection box and the preview may hold meshes of this kit, so they are freed first,
        // then the context, and the kit's two references go last.
        renderer.GetSelectionBox().Free();
        renderer.GetShapePreview().Free();
        context.reset();
        kit->Release();
        kit->Release();
    }
    // The order of these members matters: the kit uses the recorder, the context uses the kit, and
    // the renderer gets the context's pointer.
    CRecordingKit recorder;
    CRenderKit* kit = MakeRecordingRenderKit(recorder);
    std::unique_ptr<CRenderContext> context = std::make_unique<CRenderContext>(*kit);
    CSceneRenderer renderer{context.get()};
};

} // namespace

TEST_F(SceneRendererTest, ModelFramesAreComposedAndRestoredAroundEachObject)
{
    CTwoObjects scene;
    renderer.UpdateRenderMeshes(&scene.root, *kit);
    recorder.Clear();
    EXPECT_TRUE(renderer.RenderNode(scene.root));
    // A frame is logged as its origin followed by its three axes. Each object's frame is set
    // before it is drawn and the root's identity frame is set again after it, which makes four
    // lines for two objects.
    EXPECT_EQ(recorder.Lines("1.17"), (std::vector<std::string>{"1.17(0,0,0,1,0,0,0,1,0,0,0,1)",
                                                                 "1.17(0,0,0,1,0,0,0,1,0,0,0,1)",
                                                                 "1.17(3,0,0,1,0,0,0,1,0,0,0,1)",
                                                                 "1.17(0,0,0,1,0,0,0,1,0,0,0,1)"}));
    EXPECT_EQ(recorder.Lines("7.14").size(), 2u);
    EXPECT_TRUE(AllUnlocked(scene.Nodes()));
}

TEST_F(SceneRendererTest, NestedObjectsHandTheSameModelViewsAsSettingEachFrameUnderEveryCamera)
{
    // Root -> turned outer posit -> (posit -> face set, posit -> face set, face set), then a
    // second top-level posit -> face set: the walk returns to the outer frame twice and to the
    // root's frame twice.
    CRootNode root;
    auto addPosit = [](CGroupNode& parent, const CFrame& frame) {
        auto posit = std::make_unique<CPositNode>();
        posit->SetFrame(frame);
        CPositNode* raw = posit.get();
        parent.GetChildren().AddTail(posit.release());
        return raw;
    };
    auto addFaces = [](CGroupNode& parent) {
        auto faces = std::make_unique<CFacesetNode>();
        AddQuad(*faces, 0, 0, 1, 1, 0);
        parent.GetChildren().AddTail(faces.release());
    };
    // A turned and shifted outer frame makes the order of composition matter; with plain unit axes
    // a swapped order could go unnoticed.
    CFrame turned = RotateAboutAxis(Normalize(CVector3{1, 2, 3}), 0.7);
    turned.O = {1.25, -2.5, 3.75};
    CPositNode* outer = addPosit(root, turned);
    CPositNode* a = addPosit(*outer, CFrame{{0, 0, -5}, kUnitX, kUnitY, kUnitZ});
    addFaces(*a);
    CPositNode* b = addPosit(*outer, ComposeFrames(CFrame{{2, 0.5, 0}, kUnitX, kUnitY, kUnitZ}, turned));
    addFaces(*b);
    // This face set comes after both inner posits, so it needs the outer frame to be in force
    // again.
    addFaces(*outer);
    CPositNode* second = addPosit(root, CFrame{{-3, 1, -7}, kUnitX, kUnitY, kUnitZ});
    addFaces(*second);
    renderer.UpdateRenderMeshes(&root, *kit);

    const CFrame o = outer->GetTransform();
    // The frames in walking order: outer, a within outer, back to outer, b within outer, back to
    // outer, back to the root, second, back to the root.
    const std::vector<CFrame> frames = {o, ComposeFrames(a->GetTransform(), o), o, ComposeFrames(b->GetTransform(), o),
                                        o, kIdentityFrame, second->GetTransform(), kIdentityFrame};
    CFrame moved = RotateAboutAxis(Normalize(CVector3{-1, 0.5, 2}), 1.1);
    moved.O = {10.5, 3.25, -0.75};
    for (const CFrame& camera : {kIdentityFrame, moved, turned}) {
        SCOPED_TRACE(camera.O.x);
        // The camera is set before the log is cleared, so both recordings below hold only what
        // follows from the model frames.
        context->SetCamera(ToFrameF(camera));
        recorder.Clear();
        EXPECT_TRUE(renderer.RenderNode(root));
        const std::vector<std::string> walked = recorder.Lines("1.17");
        recorder.Clear();
        for (const CFrame& frame : frames)
            context->SetModelFrame(ToFrameF(frame));
        // The expected lines come from the same context under the same camera, one SetModelFrame
        // at a time, so the comparison can be exact text without any tolerance for rounding.
        EXPECT_EQ(walked, recorder.Lines("1.17"));
    }
}

TEST_F(SceneRendererTest, AnAbandonedWalkStopsAtOnceAndHoldsNoLock)
{
    CTwoObjects scene;
    renderer.UpdateRenderMeshes(&scene.root, *kit);
    int visits = 0;
    bool heldWhileWalking = false;
    // The walk asks at the root, the first posit, its face set and then the second posit, so the
    // fourth question comes after one mesh has been drawn.
    renderer.SetAbandonTest([&] {
        // Abandon on reaching the second object, as the user-interface thread withdrawing the
        // redraw bits would.
        if (++visits == 4)
            heldWhileWalking = !AllUnlocked({&scene.root});
        return visits >= 4;
    });
    recorder.Clear();
    // The walk still answers true although it was cut short, because it had already got past the
    // root.
    EXPECT_TRUE(renderer.RenderNode(scene.root));
    EXPECT_TRUE(heldWhileWalking); // the root's lock is held while its children are visited
    EXPECT_EQ(recorder.Lines("7.14").size(), 1u);
    EXPECT_TRUE(AllUnlocked(scene.Nodes()));
    renderer.SetAbandonTest([] { return true; });
    recorder.Clear();
    // Abandoned at the very first question, the walk answers false and makes no plug-in call, not
    // even for a frame.
    EXPECT_FALSE(renderer.RenderNode(scene.root));
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(SceneRendererTest, MeshesAreBuiltOnFirstMeetingAndAfterAChangedMarkOnly)
{
    CTwoObjects scene;
    renderer.UpdateRenderMeshes(&scene.root, *kit);
    EXPECT_EQ(recorder.Lines("create 7").size(), 2u);
    EXPECT_EQ(recorder.Lines("3.23").size(), 2u); // materials updated after building
    // The address is kept to prove later that the unmarked face set still has the very same mesh,
    // not an equal new one.
    void* kept = scene.secondFaces->GetRenderData();
    MarkChanged(scene.firstFaces);
    recorder.Clear();
    renderer.UpdateRenderMeshes(&scene.root, *kit);
    // Only the marked face set gets a new mesh; its neighbour's is reused.
    EXPECT_EQ(recorder.Lines("create 7").size(), 1u);
    EXPECT_EQ(scene.secondFaces->GetRenderData(), kept);
    EXPECT_TRUE(scene.firstFaces->IsChanged()); // the callers clear the mark
    // A null root is accepted and needs no check by the caller.
    renderer.UpdateRenderMeshes(nullptr, *kit);
}

TEST_F(SceneRendererTest, AMeshOfAnotherKitIsSkippedByTheTraversal)
{
    CRecordingKit otherRecorder;
    CRenderKit* other = MakeRecordingRenderKit(otherRecorder);
    CTwoObjects scene;
    // The meshes are built with the other kit, while the renderer's context belongs to the
    // fixture's kit.
    renderer.UpdateRenderMeshes(&scene.root, *other);
    otherRecorder.Clear();
    renderer.RenderNode(scene.root);
    EXPECT_TRUE(otherRecorder.Lines("7.14").empty());
    // The face sets outlive the releases below, so the other kit's meshes are taken off them while
    // that kit still has its own references.
    scene.firstFaces->SetRenderData(nullptr, nullptr);
    scene.secondFaces->SetRenderData(nullptr, nullptr);
    other->Release();
    other->Release();
}

TEST_F(SceneRendererTest, TheSelectionBoxGrowsTheObjectBoxAndFramesEverySide)
{
    // A long box makes the growth differ by axis and leaves the smaller sizes to decide the
    // border.
    renderer.RebuildSelectionBox({0, 0, 0}, {10, 1, 1});
    CRenderMesh* box = renderer.GetSelectionBox().pMesh;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(&box->GetKit(), kit);
    EXPECT_EQ(box->GetFaceCount(), 12);
    EXPECT_EQ(recorder.Lines("3.11(55,aa,55,aa,55,aa,55,aa)").size(), 12u);
    // Each of the 12 faces has a four-point contour and a four-point hole: 12 * (4 + 4) = 96
    // points.
    EXPECT_EQ(recorder.Lines("7.1("), std::vector<std::string>{"7.1(12,12,96)"});
    // Starting with low and high swapped lets the first vertex set both bounds.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const CVector3F& v : box->GetVertices()) {
        const float c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    // Each end moves out by a thousandth of the size on that axis: 10 / 1000 = 0.01 along x and 1
    // / 1000 = 0.001 along y.
    EXPECT_FLOAT_EQ(lo[0], -0.01f);
    EXPECT_FLOAT_EQ(hi[0], 10.01f);
    EXPECT_FLOAT_EQ(lo[1], -0.001f);
    EXPECT_FLOAT_EQ(hi[1], 1.001f);
    // The border is the smallest grown size / 30: a hole corner at (min + t, min + t) of the
    // z = min side.
    const float t = static_cast<float>(1.002 / 30.0);
    // The grown sizes are 10.02, 1.002 and 1.002, so the border is 1.002 / 30 = 0.0334 and the
    // corner lies near (0.0234, 0.0324, -0.001).
    const CVector3F corner(-0.01 + 1.002 / 30.0, -0.001 + 1.002 / 30.0, -0.001);
    const auto& v = box->GetVertices();
    EXPECT_TRUE(std::any_of(v.begin(), v.end(), [&](const CVector3F& p) {
        // x and y are sums and get a small tolerance; z is the plain lower bound and must match
        // exactly.
        return std::fabs(p.x - corner.x) < 1e-6f && std::fabs(p.y - corner.y) < 1e-6f && p.z == corner.z;
    })) << t;
    // The box is drawn in the selected object's frame.
    CTwoObjects scene;
    renderer.SetSelected(scene.second);
    recorder.Clear();
    renderer.RenderNode(scene.root);
    const auto log = recorder.log;
    auto at = std::find(log.begin(), log.end(), "1.17(3,0,0,1,0,0,0,1,0,0,0,1)");
    ASSERT_NE(at, log.end());
    // The scene's face sets were never given meshes through UpdateRenderMeshes, so the vertices
    // prepared right after the second object's frame can only be those of the box.
    EXPECT_EQ(*(at + 1), "5.2(renderer)");
}

TEST_F(SceneRendererTest, FlatAndEmptyObjectsGetNoBox)
{
    // The size along y is zero, and one flat axis is enough to leave the box out.
    renderer.RebuildSelectionBox({0, 0, 0}, {10, 0, 1});
    EXPECT_EQ(renderer.GetSelectionBox().pMesh, nullptr);
    // The lower corner lies above the upper one, as bounds do when no point was ever added to
    // them.
    renderer.RebuildSelectionBox({1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30});
    EXPECT_EQ(renderer.GetSelectionBox().pMesh, nullptr);
}

TEST_F(SceneRendererTest, ThePreviewIsDrawnAtTheToolFrameAndMovesWithoutARebuild)
{
    auto group = std::make_unique<CGroupNode>();
    auto faces = std::make_unique<CFacesetNode>();
    AddQuad(*faces, 0, 0, 1, 1, 0);
    group->GetChildren().AddTail(faces.release());
    // A node that is not a face set sits beside it; the single "create 7" below shows that it gets
    // no mesh.
    group->GetChildren().AddTail(new CCallNode);
    renderer.GetShapePreview().Adopt(std::move(group));
    renderer.SetToolFrame(CFrame{{1, 2, 3}, kUnitX, kUnitY, kUnitZ});
    recorder.Clear();
    // The first draw builds the missing mesh, so no separate update call is needed before it.
    renderer.DrawShapePreview();
    EXPECT_EQ(recorder.Lines("create 7").size(), 1u);
    EXPECT_EQ(recorder.Lines("1.17"), std::vector<std::string>{"1.17(1,2,3,1,0,0,0,1,0,0,0,1)"});
    EXPECT_EQ(recorder.Lines("7.14").size(), 1u);
    renderer.SetToolFrame(CFrame{{4, 5, 6}, kUnitX, kUnitY, kUnitZ});
    recorder.Clear();
    renderer.DrawShapePreview();
    // Moving the tool frame changes only the model frame sent; no plug-in object of any kind is
    // made again.
    EXPECT_TRUE(recorder.Lines("create").empty());
    EXPECT_EQ(recorder.Lines("1.17"), std::vector<std::string>{"1.17(4,5,6,1,0,0,0,1,0,0,0,1)"});
    // No shape was set in this test, so the rebuild leaves no preview and the adopted group is
    // gone.
    renderer.RebuildShapePreview();
    EXPECT_EQ(renderer.GetShapePreview().pNode, nullptr);
}

TEST(NormalizeViewFrameTest, KeepsTheViewAxisAndAZeroAxisForADegenerateFrame)
{
    CFrame out;
    // The axes are two or three units long, and Y leans 0.1 towards Z. Z keeps its direction and
    // shrinks to length 1, while Y comes out with unit length and at right angles to X.
    NormalizeViewFrame(out, CFrame{{1, 2, 3}, {2, 0, 0}, {0, 3, 0.1}, {0, 0, 2}});
    EXPECT_EQ(out.O.x, 1);
    EXPECT_DOUBLE_EQ(out.Z.z, 1.0);
    EXPECT_NEAR(Dot(out.X, out.Y), 0.0, 1e-12);
    EXPECT_NEAR(Length(out.Y), 1.0, 1e-12);
    // Dividing by a zero length would give NaN; the axes have to stay zero instead.
    NormalizeViewFrame(out, CFrame{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(Length(out.X), 0.0);
    EXPECT_EQ(Length(out.Z), 0.0);
    EXPECT_FALSE(std::isnan(out.Y.x));
    // Y and Z are parallel and span no plane, so no X can be found and it stays zero, while Z is
    // still kept.
    NormalizeViewFrame(out, CFrame{{0, 0, 0}, kUnitX, kUnitZ, kUnitZ}); // Y along the view axis
    EXPECT_EQ(Length(out.X), 0.0);
    EXPECT_DOUBLE_EQ(out.Z.z, 1.0);
}

TEST_F(SceneRendererTest, ThePreviewAppliesTheShapeShadedAndCheckered)
{
    renderer.SetShape(CShapeDescription::GetCube());
    renderer.RebuildShapePreview();
    CGroupNode* preview = renderer.GetShapePreview().pNode;
    ASSERT_NE(preview, nullptr);
    int faces = 0;
    for (CSceneNode* child : preview->GetChildren()) {
        // The cast below relies on this check, so a child of another type has to end the test
        // here.
        ASSERT_EQ(child->GetType(), kNodeFaceset);
        for (const CFace* face : static_cast<CFacesetNode*>(child)->GetFaces()) {
            ++faces;
            EXPECT_EQ(face->m_appearance.maskOn, 1);
            // 0x55 is 01010101 and 0xAA is 10101010 in binary, so rows shifted by one bit
            // alternate and form a checkerboard.
            EXPECT_EQ(face->m_appearance.mask, (CFaceMask{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}));
            const CColorRGB c = face->m_appearance.color;
            // Equal components make a grey, held between 40 and 200 so that no side turns quite
            // black or white. The cast makes a failure print a number instead of a character.
            EXPECT_TRUE(c.r == c.g && c.g == c.b && c.r >= 40 && c.r <= 200) << int(c.r);
            EXPECT_EQ(face->m_appearance.GetTexture(), nullptr);
        }
    }
    EXPECT_EQ(faces, 6);
    recorder.Clear();
    renderer.DrawShapePreview();
    // The mask stored in each face must also reach the plug-in when the first draw builds the
    // mesh, once for each of the six sides.
    EXPECT_EQ(recorder.Lines("3.11(55,aa,55,aa,55,aa,55,aa)").size(), 6u);
    renderer.SetShape(nullptr);
    // Setting a null shape and rebuilding is the way to take the preview away again.
    renderer.RebuildShapePreview();
    EXPECT_EQ(renderer.GetShapePreview().pNode, nullptr);
}
