/*
 * Checks what ApplyToNode does to a scene when a shape is added to a node (last argument 0) or cut
 * out of it (1). A typical test builds a small tree, takes a snapshot, applies the shape, judges
 * the result by child count, face count, closedness and volume, then undoes and compares with the
 * snapshot. A return of 1 means the call went through, even if nothing was cut; after a 0 the
 * scene and the undo log must be as before. Later tests add injected failures, texture counts,
 * locks and threads.
 */
#include "model/ShapeApply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ModelStrings.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/ShapeMesh.h"
#include "model/SolidOperation.h"
#include "tests/model/ShapeSamples.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

const std::vector<CPoint2D> kRectangle4x2 = {{0, 0}, {0, 2}, {4, 2}, {4, 0}};
const std::vector<CPoint2D> kSquare4 = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
const CFaceMask kPreviewMask = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

// The plan's Add Shape and Extract Shape options.
ShapeApplyOptions PlanOptions()
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    options.light = CVector3(0, -1, 0.5);
    // Equal low and high make shading constant: the light term is multiplied by high - low = 0, so
    // a face comes out 128 grey whatever its normal.
    options.low = 128;
    options.high = 128;
    return options;
}

CFrame FrameAt(double x, double y, double z)
{
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(x, y, z);
    return frame;
}

int32_t CurrentUndoCount()
{
    return GetCurrentUndoManager()->GetUndoCount();
}

// Returns the one shared Cube, not a copy, so a test must not alter it. It spans 0 to 1 on each
// axis: scale 4 at x = 50 fills 50 to 54.
CShapeDescription* Cube()
{
    return CShapeDescription::GetCube();
}

const CVector3 kScale4(4, 4, 4);

// The grey ShadeFaces gives a face with normal n under the light.
int ExpectedGrey(const CVector3& n, const CVector3& light, int low, int high)
{
    // The dot product runs from -1 to 1 and is mapped onto low to high with rounding. With 40 and
    // 200, a dot of 0 gives 80 + 40 = 120, and normal (0, 1, 0) under light (0, -1, 0.5) has dot
    // -0.894, which gives 8 + 40 = 48.
    int g = static_cast<int>((Dot(n, Normalize(light)) + 1.0) * (high - low) * 0.5 + 0.5);
    g = std::max(g, 0) + low;
    return std::min(g, high);
}

std::vector<CFace*> FacesOf(CFacesetNode* faceset)
{
    std::vector<CFace*> faces;
    for (CFace* face : faceset->GetFaces())
        faces.push_back(face);
    return faces;
}

CFacesetNode* LastFaceset(CGroupNode* group)
{
    // A new face set is appended as the last child. A tail of another type, such as the camera of
    // an otherwise empty root, gives null, and so does a group without children.
    CSceneNode* last = group->GetChildren().GetTail();
    return last && last->GetType() == kNodeFaceset ? static_cast<CFacesetNode*>(last) : nullptr;
}

// A shape with a good first part (the Cube) and a second part that Build refuses.
ShapePtr ShapeWithRefusedSecondPart(bool open)
{
    ShapePtr shape = MakeShape();
    shape->m_parts.resize(2);
    shape->m_parts[0].Copy(Cube()->m_parts[0]);
    CShapePart& bad = shape->m_parts[1];
    bad.Copy(Cube()->m_parts[0]);
    if (open) {
        // Without this face, four edges have a face on one side only, so the part is no longer
        // closed.
        bad.m_faces.pop_back();
        bad.CompactIndexPool();
    } else {
        // A dent: the top replaced by four triangles meeting inside.
        bad = CShapePart();
        bad.m_vertices = Cube()->m_parts[0].m_vertices;
        // Vertex 8 is the cube's centre. The four triangles that meet there replace the top 4, 5,
        // 6, 7, so each edge still has two faces and the part is refused for not being convex, not
        // for being open.
        bad.m_vertices.push_back(CVector3(0.5, 0.5, 0.5));
        const std::vector<std::vector<uint16_t>> faces = {
            {0, 1, 5, 4}, {1, 2, 6, 5}, {3, 0, 4, 7}, {2, 3, 7, 6}, {4, 5, 8}, {5, 6, 8}, {6, 7, 8}, {7, 4, 8}, {3, 2, 1, 0}};
        for (const std::vector<uint16_t>& indices : faces) {
            CShapeFace face;
            face.m_indexCount = static_cast<int32_t>(indices.size());
            face.m_firstIndex = static_cast<uint32_t>(bad.m_indexPool.size());
            bad.m_indexPool.insert(bad.m_indexPool.end(), indices.begin(), indices.end());
            bad.m_faces.push_back(face);
        }
    }
    return shape;
}

class ShapeApplyTest : public ::testing::Test {
protected:
    // The installed hooks refer to local variables of a test. Clearing here also covers a test
    // that an ASSERT ends early, so a later test does not call a hook with dead references.
    ~ShapeApplyTest() override { SetSolidOpEditHook(nullptr); }
    CScopedModelGlobals globals;
};

} // namespace

TEST_F(ShapeApplyTest, PlanPrismEndToEnd)
{
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->BuildSolidPrism(kRectangle4x2.data(), 4, 3), 1);
    auto root = MakeLiveRoot();
    const CSceneSnapshot before = TakeSnapshot(*root);
    const int32_t undoCount = globals.Undo().GetUndoCount();
    const uint32_t state = globals.Undo().GetState();

    // Parts are stored scaled to a unit box, and m_defaultScale brings back the built size: 4 by 3
    // by 2, hence the volume of 24 below.
    ASSERT_EQ(shape->ApplyToNode(root.get(), shape->m_defaultScale, FrameAt(100, 0, 100), PlanOptions(), 0), 1);
    ASSERT_EQ(root->GetChildren().GetCount(), 2);  // the free camera and the new face set
    CFacesetNode* added = LastFaceset(root.get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetLive(), 1);
    EXPECT_EQ(added->GetFaces().GetCount(), 6);
    EXPECT_TRUE(IsClosedSolid(*added));
    EXPECT_NEAR(EnclosedVolume(*added), 24, 1e-9);
    for (CFace* face : added->GetFaces()) {
        EXPECT_EQ(face->m_appearance.color, (CColorRGB{128, 128, 128}));
        EXPECT_EQ(face->m_appearance.GetTexture(), nullptr);
        EXPECT_EQ(face->m_live, 1);
    }
    EXPECT_EQ(globals.Undo().GetUndoCount(), undoCount + 1);
    EXPECT_EQ(globals.Undo().GetUndoNameId(0), kStringAddingShape);
    EXPECT_NE(globals.Undo().GetState(), state);
    EXPECT_FALSE(globals.Undo().IsGroupOpen());
    const CSceneSnapshot after = TakeSnapshot(*root);

    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
    EXPECT_EQ(globals.Undo().GetUndoCount(), undoCount);
    EXPECT_EQ(globals.Undo().GetState(), state);
    globals.Undo().Redo();
    EXPECT_EQ(TakeSnapshot(*root), after);
    EXPECT_EQ(globals.Undo().GetUndoCount(), undoCount + 1);
}

TEST_F(ShapeApplyTest, EdgeCasesThatCutNothing)
{
    // Every root holds its free camera as the first child.
    struct Scene {
        std::unique_ptr<CRootNode> root;
        CSceneNode* target = nullptr;
        // These pointers own nothing. A face set that the tool swallowed may be gone when a check
        // runs, so the checks read only survivors and look up new face sets in the tree.
        std::vector<CFacesetNode*> facesets;  // the face sets built, in order
        CPositNode* room = nullptr;
    };
    using Build = std::function<Scene()>;
    using Check = std::function<void(Scene&, const CSceneSnapshot& before, int32_t undoBefore)>;
    // Returns a builder, not a scene. The arguments are captured by value because the tree is
    // built later, in the case loop, after the scene of the previous case is gone.
    auto boxes = [](std::vector<std::pair<CVector3, CVector3>> list, bool inRoom, bool live) {
        return [=]() {
            Scene s;
            s.root = MakeRoot();
            CGroupNode* holder = s.root.get();
            if (inRoom) {
                s.room = Link(holder, MakeNamedPosit("Room1"));
                holder = s.room;
            }
            for (const auto& [lo, hi] : list)
                s.facesets.push_back(Link(holder, MakeBoxFaceset(lo, hi)));
            s.root->SetLive(live ? 1 : 0);
            s.target = s.root.get();
            return s;
        };
    };
    const struct {
        const char* name;
        Build build;
        bool toRoom;
        CVector3 scale;
        CVector3 at;
        int extract;
        Check check;
    } cases[] = {
        {"the Cube away from every solid", boxes({{{0, 0, 0}, {1, 1, 1}}}, false, true), false, kScale4, {50, 0, 50}, 0,
         [](Scene& s, const CSceneSnapshot&, int32_t undoBefore) {
             ASSERT_EQ(s.root->GetChildren().GetCount(), 3);
             CFacesetNode* added = LastFaceset(s.root.get());
             ASSERT_NE(added, s.facesets[0]);
             EXPECT_EQ(added->GetFaces().GetCount(), 6);
             EXPECT_TRUE(IsClosedSolid(*added));
             EXPECT_NEAR(EnclosedVolume(*added), 64, 1e-9);
             EXPECT_EQ(s.facesets[0]->GetFaces().GetCount(), 6);
             EXPECT_EQ(CurrentUndoCount(), undoBefore + 1);
         }},
        {"extracting it there", boxes({{{0, 0, 0}, {1, 1, 1}}}, false, true), false, kScale4, {50, 0, 50}, 1,
         [](Scene& s, const CSceneSnapshot& before, int32_t undoBefore) {
             EXPECT_EQ(TakeSnapshot(*s.root), before);
             EXPECT_EQ(CurrentUndoCount(), undoBefore);  // no entry: the plan shows its "nothing resulted"
         }},
        {"a small box extracted inside a large one", boxes({{{0, 0, 0}, {10, 10, 10}}}, false, true), false, {2, 2, 2},
         {4, 4, 4}, 1,
         [](Scene& s, const CSceneSnapshot&, int32_t) {
             ASSERT_EQ(s.root->GetChildren().GetCount(), 2);
             CFacesetNode* large = s.facesets[0];
             // The cut leaves the 6 outer faces and adds 6 for a cavity from 4 to 6 on each axis,
             // all in the same face set.
             EXPECT_EQ(large->GetFaces().GetCount(), 12);
             EXPECT_TRUE(IsClosedSolid(*large));
             EXPECT_NEAR(EnclosedVolume(*large), 1000 - 8, 1e-9);
         }},
        {"a box containing a face set, add", boxes({{{1, 1, 1}, {2, 2, 2}}}, false, true), false, kScale4, {0, 0, 0}, 0,
         [](Scene& s, const CSceneSnapshot&, int32_t) {
             // The tool reaches from 0 to 4 and the box from 1 to 2, so the box disappears inside
             // it; only the camera and the new face set remain.
             ASSERT_EQ(s.root->GetChildren().GetCount(), 2);
             CFacesetNode* added = LastFaceset(s.root.get());
             ASSERT_NE(added, nullptr);
             EXPECT_EQ(added->GetFaces().GetCount(), 6);
             EXPECT_NEAR(EnclosedVolume(*added), 64, 1e-9);
         }},
        {"a box containing a face set, extract", boxes({{{1, 1, 1}, {2, 2, 2}}}, false, true), false, kScale4, {0, 0, 0}, 1,
         [](Scene& s, const CSceneSnapshot&, int32_t) { EXPECT_EQ(s.root->GetChildren().GetCount(), 1); }},
        {"applied to the root, a room's face set stays", boxes({{{1, 1, 1}, {2, 2, 2}}}, true, true), false, kScale4,
         {0, 0, 0}, 0,
         [](Scene& s, const CSceneSnapshot&, int32_t) {
             // Only face sets that are direct children of the target take part. The room's box
             // lies inside the tool, yet it survives because the tool was applied to the root.
             EXPECT_EQ(s.room->GetChildren().GetCount(), 1);
             EXPECT_EQ(s.facesets[0]->GetFaces().GetCount(), 6);
             ASSERT_EQ(s.root->GetChildren().GetCount(), 3);
             EXPECT_EQ(LastFaceset(s.root.get())->GetFaces().GetCount(), 6);
         }},
        {"applied to the room, its face set goes", boxes({{{1, 1, 1}, {2, 2, 2}}}, true, true), true, kScale4, {0, 0, 0},
         0,
         [](Scene& s, const CSceneSnapshot&, int32_t) {
             ASSERT_EQ(s.root->GetChildren().GetCount(), 2);
             ASSERT_EQ(s.room->GetChildren().GetCount(), 1);
             EXPECT_NE(LastFaceset(s.room), nullptr);
             EXPECT_NEAR(EnclosedVolume(*LastFaceset(s.room)), 64, 1e-9);
         }},
        {"face sets removed during the walk, live",
         boxes({{{1, 1, 1}, {2, 2, 2}}, {{2.5, 1, 1}, {3, 2, 2}}, {{10, 0, 0}, {11, 1, 1}}, {{1, 3, 1}, {2, 3.5, 2}}}, false,
               true),
         false, kScale4, {0, 0, 0}, 1,
         [](Scene& s, const CSceneSnapshot&, int32_t) {
             // Boxes 0, 1 and 3 lie inside the tool and box 2 does not, so the walk removes two in
             // a row, passes one and removes the last. It must not depend on a node it has just
             // taken out.
             ASSERT_EQ(s.root->GetChildren().GetCount(), 2);
             EXPECT_EQ(s.root->GetChildren().GetTail(), s.facesets[2]);
         }},
        {"face sets removed during the walk, not live",
         boxes({{{1, 1, 1}, {2, 2, 2}}, {{2.5, 1, 1}, {3, 2, 2}}, {{10, 0, 0}, {11, 1, 1}}, {{1, 3, 1}, {2, 3.5, 2}}}, false,
               false),
         false, kScale4, {0, 0, 0}, 1,
         [](Scene& s, const CSceneSnapshot&, int32_t) {
             ASSERT_EQ(s.root->GetChildren().GetCount(), 2);
             EXPECT_EQ(s.root->GetChildren().GetTail(), s.facesets[2]);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = c.build();
        CSceneNode* target = c.toRoom ? static_cast<CSceneNode*>(s.room) : s.target;
        const CSceneSnapshot before = TakeSnapshot(*s.root);
        const int32_t undoBefore = globals.Undo().GetUndoCount();
        CFrame frame = kIdentityFrame;
        frame.O = c.at;
        ASSERT_EQ(Cube()->ApplyToNode(target, c.scale, frame, PlanOptions(), c.extract), 1);
        c.check(s, before, undoBefore);
        EXPECT_FALSE(globals.Undo().IsGroupOpen());
        // A tree that is not live records nothing, and an extraction that met nothing leaves no
        // entry; an Undo in those cases would have no group of this case to take back.
        if (s.root->GetLive() && globals.Undo().GetUndoCount() > undoBefore) {
            globals.Undo().Undo();
            EXPECT_EQ(TakeSnapshot(*s.root), before);
        }
        globals.Undo().Clear();
    }
}

TEST_F(ShapeApplyTest, RoomGivesTheOuterSolidAndItsCavityInOneGroup)
{
    ShapePtr room = MakeShape();
    ASSERT_EQ(room->BuildRoom(kSquare4.data(), 4, 3, 0.5, 0.2, 0.3), 1);
    ASSERT_EQ(room->GetPartCount(), 2);
    auto root = MakeLiveRoot();
    const CSceneSnapshot before = TakeSnapshot(*root);
    ASSERT_EQ(room->ApplyToNode(root.get(), room->m_defaultScale, FrameAt(20, 0, 20), PlanOptions(), 0), 1);
    ASSERT_EQ(root->GetChildren().GetCount(), 2);
    CFacesetNode* solid = LastFaceset(root.get());
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->GetFaces().GetCount(), 12);
    EXPECT_TRUE(IsClosedSolid(*solid));
    // The outer solid is 4 x 3 x 4 = 48. The cavity loses 0.5 at each side, 0.2 below and 0.3
    // above, so it is 3 x 2.5 x 3 = 22.5, which leaves 25.5.
    EXPECT_NEAR(EnclosedVolume(*solid), 4 * 3 * 4 - 3 * 2.5 * 3, 1e-9);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 1);
    EXPECT_EQ(globals.Undo().GetUndoNameId(0), kStringAddingShape);
    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
}

TEST_F(ShapeApplyTest, RefusedPartLeavesNoTraceOfTheFirst)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "not convex");
        ShapePtr shape = ShapeWithRefusedSecondPart(open);
        auto root = MakeLiveRoot();
        Link(root.get(), MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1)));
        root->SetLive(1);
        const CSceneSnapshot before = TakeSnapshot(*root);
        // The first part alone would have added a face set at x = 50, away from the box, so an
        // unchanged snapshot shows that it was not kept.
        EXPECT_EQ(shape->ApplyToNode(root.get(), kScale4, FrameAt(50, 0, 0), PlanOptions(), 0), 0);
        EXPECT_EQ(TakeSnapshot(*root), before);
        EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
        EXPECT_FALSE(globals.Undo().IsGroupOpen());
    }
}

TEST_F(ShapeApplyTest, CrossedTargetFacesAreSplit)
{
    // The tool crosses the big box's x = 10 side and swallows the small box: one closed solid.
    auto root = MakeLiveRoot();
    Link(root.get(), MakeBoxFaceset(CVector3(0, 0, 0), CVector3(10, 10, 10)));
    Link(root.get(), MakeBoxFaceset(CVector3(20, 3, 3), CVector3(21, 4, 4)));
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);
    // The tool spans 5 to 22 in x and 2 to 6 in y and z. Its piece from 5 to 10 is already inside
    // the big box, so 12 x 4 x 4 = 192 is added to 1000.
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), CVector3(17, 4, 4), FrameAt(5, 2, 2), PlanOptions(), 0), 1);
    const std::vector<CFacesetNode*> facesets = CollectFacesets(root.get());
    ASSERT_EQ(facesets.size(), 1u);
    EXPECT_TRUE(IsClosedSolid(*facesets[0]));
    EXPECT_NEAR(EnclosedVolume(*facesets[0]), 1000 + 12 * 4 * 4, 1e-6);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 1);
    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
}

TEST_F(ShapeApplyTest, NodeThatIsNotLiveIsChangedWithoutAGroup)
{
    auto root = MakeRoot();
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), kScale4, kIdentityFrame, PlanOptions(), 0), 1);
    EXPECT_EQ(root->GetChildren().GetCount(), 2);
    EXPECT_EQ(LastFaceset(root.get())->GetLive(), 0);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    EXPECT_EQ(globals.Undo().GetRedoCount(), 0);
    EXPECT_FALSE(globals.Undo().IsGroupOpen());
}

TEST_F(ShapeApplyTest, PreviewOptionsGiveMaskedShadedFaces)
{
    CGroupNode preview;
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kMask;
    options.light = CVector3(0, -1, 0.5);
    options.low = 40;
    options.high = 200;
    options.mask = kPreviewMask;
    ASSERT_EQ(Cube()->ApplyToNode(&preview, kScale4, kIdentityFrame, options, 0), 1);
    CFacesetNode* faces = LastFaceset(&preview);
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->GetFaces().GetCount(), 6);
    for (CFace* face : faces->GetFaces()) {
        CVector3 n;
        FaceNormal(*face, n);
        const CColorRGB c = face->m_appearance.color;
        EXPECT_EQ(c.r, ExpectedGrey(n, options.light, 40, 200));
        EXPECT_TRUE(c.r == c.g && c.g == c.b);
        EXPECT_GE(c.r, 40);
        EXPECT_LE(c.r, 200);
        EXPECT_EQ(face->m_appearance.maskOn, 1);
        EXPECT_EQ(face->m_appearance.mask, kPreviewMask);
    }
}

TEST_F(ShapeApplyTest, ExtractShadesForTheOppositeLight)
{
    auto root = MakeLiveRoot();
    CFacesetNode* large = Link(root.get(), MakeBoxFaceset(CVector3(0, 0, 0), CVector3(10, 10, 10)));
    root->SetLive(1);
    ShapeApplyOptions options = PlanOptions();
    // The range is widened because at the plan's 128 to 128 a wrong light direction would not
    // show.
    options.low = 40;
    options.high = 200;
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), CVector3(2, 2, 2), FrameAt(4, 4, 4), options, 1), 1);
    // Entries 0 to 5 are the large box's own faces and 6 to 11 the cavity's, since the cut appends
    // to the list.
    const std::vector<CFace*> faces = FacesOf(large);
    ASSERT_EQ(faces.size(), 12u);
    // The cavity's faces point into it; each is lit as its own normal meets the light.
    for (size_t i = 6; i < faces.size(); ++i) {
        CVector3 n;
        FaceNormal(*faces[i], n);
        EXPECT_EQ(faces[i]->m_appearance.color.r, ExpectedGrey(n, options.light, 40, 200));
    }
}

TEST_F(ShapeApplyTest, NoPartsReturnsZeroWithoutTheLock)
{
    ShapePtr empty = MakeShape();
    auto root = MakeLiveRoot();
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        // The other thread owns the lock for the whole call. The first promise makes sure it has
        // it before ApplyToNode starts; the second tells it to let go.
        std::lock_guard lock(ShapeOpLock());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    auto result = std::async(std::launch::async, [&] {
        return empty->ApplyToNode(root.get(), kScale4, kIdentityFrame, PlanOptions(), 0);
    });
    const bool finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Released before the checks and result.get(): if the call did wait for the lock, it can now
    // finish, and the test fails after 5 seconds instead of hanging.
    release.set_value();
    holder.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
}

TEST_F(ShapeApplyTest, AbortAtEveryEditLeavesTheSceneAsBefore)
{
    ShapePtr room = MakeShape();
    ASSERT_EQ(room->BuildRoom(kSquare4.data(), 4, 3, 0.5, 0.2, 0.3), 1);
    auto root = MakeLiveRoot();
    Link(root.get(), MakeBoxFaceset(CVector3(21, 0.5, 21), CVector3(22, 1, 22)));  // swallowed by the room
    Link(root.get(), MakeBoxFaceset(CVector3(-5, 0, 0), CVector3(-4, 1, 1)));
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);

    int edits = 0;
    // A counting run comes first: the hook fires once per edit, 20 times for this scene, and the
    // loop below then fails at each of those points in turn. The undo and the clear put scene and
    // log back for it.
    SetSolidOpEditHook([&] { ++edits; });
    ASSERT_EQ(room->ApplyToNode(root.get(), room->m_defaultScale, FrameAt(20, 0, 20), PlanOptions(), 0), 1);
    globals.Undo().Undo();
    ASSERT_EQ(TakeSnapshot(*root), before);
    globals.Undo().Clear();
    // Faces of the swallowed box, its face set, the new face set, 12 tool faces.
    EXPECT_EQ(edits, 6 + 1 + 1 + 12);

    for (int k = 1; k <= edits; ++k) {
        SCOPED_TRACE(k);
        int seen = 0;
        SetSolidOpEditHook([&] {
            if (++seen == k)
                throw std::runtime_error("injected");
        });
        // The hook's exception does not leave ApplyToNode; it becomes a return of 0. The same root
        // serves all 20 rounds, so anything an abort left behind would also upset the next one.
        EXPECT_EQ(room->ApplyToNode(root.get(), room->m_defaultScale, FrameAt(20, 0, 20), PlanOptions(), 0), 0);
        EXPECT_EQ(TakeSnapshot(*root), before);
        EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
        EXPECT_FALSE(globals.Undo().IsGroupOpen());
    }
}

TEST_F(ShapeApplyTest, BrokenToolFailsWithTheSceneUnchanged)
{
    // A section walk that cannot close, on a mesh corrupted after building, inside a group
    // that the caller aborts on 0.
    auto root = MakeLiveRoot();
    // The open sheet at y = 2 passes through the tool, which spans 0 to 4, so a section has to be
    // walked; the box below lies inside the tool and would be removed.
    Link(root.get(), BuildFaceset({{-10, 2, -10}, {-10, 2, 10}, {10, 2, 10}, {10, 2, -10}}));
    Link(root.get(), MakeBoxFaceset(CVector3(1, 0.5, 1), CVector3(2, 1, 2)));
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);
    CShapeMesh mesh;
    ASSERT_TRUE(mesh.Build(Cube()->m_parts[0], kScale4, kIdentityFrame));
    // Every edge names faces of its own, so the walk finds no edge after its first one.
    int32_t unknown = mesh.GetFaceCount();
    // The numbers begin at the face count, one past the last valid index, so no two edges share a
    // face.
    for (MeshEdge& edge : mesh.GetEdges())
        edge.face0 = edge.face1 = unknown++;
    // ClipSceneBySolid leaves the group to its caller: on 0 the caller must abort it, which takes
    // back edits already made.
    globals.Undo().BeginGroup(kStringAddingShape);
    EXPECT_EQ(mesh.ClipSceneBySolid(root.get(), 0), 0);
    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*root), before);
}

TEST_F(ShapeApplyTest, TextureReferencesBalance)
{
    auto root = MakeLiveRoot();
    ShapeApplyOptions options = PlanOptions();
    options.flags |= ShapeApplyOptions::kTexture;
    options.textureName = "brick.bmp";
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), kScale4, FrameAt(30, 0, 0), options, 0), 1);
    CFacesetNode* added = LastFaceset(root.get());
    ASSERT_NE(added, nullptr);
    TextureHandle brick = added->GetFaces().GetHead()->m_appearance.GetTexture();
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(globals.Cache().GetName(brick), "brick.bmp");
    for (CFace* face : added->GetFaces()) {
        EXPECT_EQ(face->m_appearance.GetTexture(), brick);
        EXPECT_NE(face->m_pMapping, nullptr);
    }
    // One reference per face: the mesh gave its own back.
    EXPECT_EQ(globals.Cache().GetCount(brick), 6);
    // The default tiling: 5 world units per repeat along the first edge.
    float u = 0, v = 0;
    // The first edge starts at x = 30, so x = 35 lies one repeat of 5 units along it. The point is
    // beyond the face's end at 34, but the mapping carries on.
    ASSERT_TRUE(FaceUvFromPoint(*added->GetFaces().GetHead(), CVector3(35, 0, 0), u, v));
    EXPECT_NEAR(u, 1, 1e-5);
    // After the undo the log holds the removed face set with its references, so the count stays at
    // 6 until the face set itself is destroyed.
    globals.Undo().Undo();
    EXPECT_EQ(globals.Cache().GetCount(brick), 6);
    globals.Undo().Redo();
    EXPECT_EQ(globals.Cache().GetCount(brick), 6);
    globals.Undo().Clear();
    EXPECT_EQ(globals.Cache().GetCount(brick), 6);
    root.reset();
    EXPECT_EQ(globals.Cache().GetLiveEntryCount(), 0u);
    // Coordinates made for the spread are not left in the shared Cube.
    EXPECT_FALSE(Cube()->m_parts[0].HasTexCoords());
}

TEST_F(ShapeApplyTest, TwoThreadsOnPrivateNodesMatchOneAfterTheOther)
{
    ShapePtr room = MakeShape();
    ASSERT_EQ(room->BuildRoom(kSquare4.data(), 4, 3, 0.5, 0.2, 0.3), 1);
    // Both threads use the same room and Cube but a node of their own. The cubes cut separate
    // cavities into the 30-unit box, and the rooms sit 10 units apart at y = 40, above its top at
    // 30, so no step overlaps an earlier one.
    auto work = [&](CGroupNode& node, int seed) {
        Link(&node, MakeBoxFaceset(CVector3(seed, 0, 0), CVector3(seed + 30, 30, 30)));
        for (int i = 0; i < 20; ++i) {
            const double x = seed + 1 + i;
            EXPECT_EQ(Cube()->ApplyToNode(&node, CVector3(0.5, 0.5, 0.5), FrameAt(x, 5, 5), PlanOptions(), 1), 1);
            EXPECT_EQ(room->ApplyToNode(&node, room->m_defaultScale, FrameAt(x * 10, 40, 0), PlanOptions(), 0), 1);
        }
    };
    CGroupNode a1, b1, a2, b2;
    work(a1, 0);
    work(b1, 100);
    std::thread ta([&] { work(a2, 0); });
    std::thread tb([&] { work(b2, 100); });
    ta.join();
    tb.join();
    EXPECT_EQ(TakeSnapshot(a1), TakeSnapshot(a2));
    EXPECT_EQ(TakeSnapshot(b1), TakeSnapshot(b2));
}

TEST_F(ShapeApplyTest, CallerHoldingTheNodeLockDoesNotDeadlock)
{
    auto root = MakeLiveRoot();
    CGroupNode other;
    std::thread worker([&] {
        // Each thread holds its own node's lock while both ask for the shared operation lock, 20
        // times over, to give a wrong lock order the chance to hang.
        std::lock_guard nodeLock(other.GetLock());
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Cube()->ApplyToNode(&other, CVector3(1, 1, 1), FrameAt(i * 3, 0, 0), PlanOptions(), 0), 1);
    });
    {
        std::lock_guard nodeLock(root->GetLock());
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Cube()->ApplyToNode(root.get(), CVector3(1, 1, 1), FrameAt(i * 3, 0, 0), PlanOptions(), 0), 1);
    }
    worker.join();
    EXPECT_EQ(root->GetChildren().GetCount(), 21);
    EXPECT_EQ(other.GetChildren().GetCount(), 20);
}

TEST_F(ShapeApplyTest, ThumbnailAndRandomColourOptions)
{
    // The Shapes gallery's thumbnail with a chosen texture: one repeat per 20 units.
    CGroupNode thumbnail;
    ShapeApplyOptions options = PlanOptions();
    options.flags |= ShapeApplyOptions::kTexture | ShapeApplyOptions::kFirstPoint | ShapeApplyOptions::kSecondPoint;
    options.textureName = "marble.bmp";
    // The two points set the size of a repeat to 20 units, so a point 4 units along the edge has u
    // = 4 / 20 = 0.2.
    options.firstPoint = {20, 0};
    options.secondPoint = {0, 20};
    ASSERT_EQ(Cube()->ApplyToNode(&thumbnail, kScale4, kIdentityFrame, options, 0), 1);
    CFacesetNode* faces = LastFaceset(&thumbnail);
    ASSERT_NE(faces, nullptr);
    float u = 0, v = 0;
    ASSERT_TRUE(FaceUvFromPoint(*faces->GetFaces().GetHead(), CVector3(4, 0, 0), u, v));
    EXPECT_NEAR(u, 0.2, 1e-6);
    EXPECT_NEAR(v, 0, 1e-6);

    // Random colours without shading: the rules hold on the scene's faces.
    CGroupNode coloured;
    ShapeApplyOptions random;
    random.flags = ShapeApplyOptions::kRandomColors;
    ASSERT_EQ(Cube()->ApplyToNode(&coloured, kScale4, kIdentityFrame, random, 0), 1);
    const std::vector<CFace*> list = FacesOf(LastFaceset(&coloured));
    ASSERT_EQ(list.size(), 6u);
    for (CFace* face : list) {
        const CColorRGB c = face->m_appearance.color;
        // 4096 is 64 squared: each colour must lie more than 64 away from black here, and from
        // white in the next check. Grey 37 passes with 4107, grey 36 fails with 3888.
        EXPECT_GT(c.r * c.r + c.g * c.g + c.b * c.b, 4096);
        EXPECT_GT((255 - c.r) * (255 - c.r) + (255 - c.g) * (255 - c.g) + (255 - c.b) * (255 - c.b), 4096);
    }
}
