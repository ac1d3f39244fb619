/*
 * Covers the nodes of the scene tree: creation by type code, cloning, watchers, render data,
 * transforms, owners, change marks, and removal with undo. Most cases build the sample scene, act
 * on one node, and then look for the effect elsewhere, such as a texture count in the cache, a
 * watched pointer that has become null, or an entry in the undo log. Watchers are registered by
 * the address of the caller's pointer, so the lifetime of that pointer matters as much as that of
 * the node. Detaching and destroying clear those pointers through the whole subtree, while cloning
 * leaves the source's watchers as they are.
 */
#include "model/SceneNode.h"

#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/NodeActions.h"
#include "tests/support/SampleScene.h"
#include "tests/support/ScopedModelGlobals.h"

namespace {

using namespace vireon::test;

class SceneNodeTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so a scene local to a test can still
    // release its textures into the cache.
    CScopedModelGlobals globals;
    int Count(TextureHandle h) { return globals.Cache().GetCount(h); }
};

// Compares the four vectors of each frame component by component with an absolute tolerance of
// 1e-12, because frames composed in a different order of operations may differ by rounding.
bool NearFrames(const CFrame& a, const CFrame& b)
{
    for (auto [p, q] : {std::pair{&a.O, &b.O}, {&a.X, &b.X}, {&a.Y, &b.Y}, {&a.Z, &b.Z}})
        if (std::abs(p->x - q->x) > 1e-12 || std::abs(p->y - q->y) > 1e-12 || std::abs(p->z - q->z) > 1e-12)
            return false;
    return true;
}

TEST_F(SceneNodeTest, CreateNodeAndTypeNames)
{
    // Codes just outside 1 to 7 give null instead of a node. Code 1 is accepted but comes back as
    // a group, so the table below starts at 2.
    EXPECT_EQ(CreateNode(0), nullptr);
    EXPECT_EQ(CreateNode(8), nullptr);
    EXPECT_EQ(CreateNode(-1), nullptr);
    EXPECT_EQ(CreateNode(1)->GetType(), kNodeGroup) << "roots are built directly";
    const struct {
        int32_t code;
        const char* name;
        bool group;
    } table[] = {{2, "Group", true},    {3, "Call", false},     {4, "Posit", true},
                 {5, "Picture", true},  {6, "Faceset", false},  {7, "Camera", false}};
    for (const auto& row : table) {
        auto node = CreateNode(row.code);
        ASSERT_NE(node, nullptr) << row.code;
        EXPECT_EQ(node->GetType(), row.code);
        EXPECT_STREQ(node->GetTypeName(), row.name);
        EXPECT_EQ(node->IsGroup(), row.group) << row.name;
        EXPECT_EQ(node->GetLive(), 0);
        EXPECT_EQ(node->GetParent(), nullptr);
        EXPECT_EQ(node->GetFlags(), 0u);
        EXPECT_EQ(node->GetRenderData(), nullptr);
    }
    CRootNode root;
    EXPECT_STREQ(root.GetTypeName(), "Root");
    // A type value outside the known ones still yields a printable name rather than a null
    // pointer.
    CSceneNode odd(static_cast<NodeType>(9));
    EXPECT_STREQ(odd.GetTypeName(), "???");
    auto picture = CreateNode(5);
    EXPECT_EQ(static_cast<CPictureNode&>(*picture).GetFrameCount(), 0);
    EXPECT_EQ(static_cast<CPictureNode&>(*picture).GetPlayOrder(), CPictureNode::kForward);
    auto camera = CreateNode(7);
    EXPECT_EQ(static_cast<CCameraNode&>(*camera).GetFrame(), kIdentityFrame);
    EXPECT_EQ(static_cast<CCameraNode&>(*camera).GetViewAngle(), 0.75);
}

TEST_F(SceneNodeTest, CloneOfALiveSubtreeIsDeepAndUnrecorded)
{
    CSampleScene s = BuildSampleScene();
    // The source is given what a copy must not take over: a live value, render data, the changed
    // mark and a watcher. The checks below find each of them absent from the copies.
    s.root->SetLive(1);
    // The deleter is handed over with the pointer, so the node can free data whose type it does
    // not know.
    s.picture->SetRenderData(new int(1), [](void* p) { delete static_cast<int*>(p); });
    MarkChanged(s.root.get());
    CSceneNode* watched = s.room;
    s.room->AddWatcher(&watched);

    EXPECT_EQ(s.root->Clone(), nullptr) << "a root has no clone";

    std::unique_ptr<CSceneNode> roomCopy = s.room->Clone();
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0) << "cloning records nothing";
    auto& room = static_cast<CPositNode&>(*roomCopy);
    EXPECT_EQ(room.GetLive(), 0);
    EXPECT_EQ(room.GetParent(), nullptr);
    EXPECT_FALSE(room.IsChanged());
    EXPECT_EQ(room.GetWatcherCount(), 0u);
    EXPECT_EQ(room.GetName(), "Room1") << "the name unchanged, not made unique";
    EXPECT_EQ(room.GetUrl(), "http://example.org/room");
    EXPECT_EQ(room.GetUrlDescription(), "The room");
    EXPECT_EQ(room.GetSound(), "door.wav");
    EXPECT_EQ(room.GetTransform(), s.room->GetTransform());
    ASSERT_EQ(room.GetChildren().GetCount(), 2);
    EXPECT_EQ(room.GetChildren().GetLive(), 0);

    auto* faces = static_cast<CFacesetNode*>(room.GetChildren().GetHead());
    EXPECT_EQ(faces->GetParent(), &room);
    EXPECT_EQ(faces->GetLive(), 0);
    ASSERT_EQ(faces->GetFaces().GetCount(), 2);
    EXPECT_EQ(faces->GetFaces().GetLive(), 0);
    const CFace* f0 = faces->GetFaces().GetHead();
    EXPECT_NE(f0, s.face0);
    EXPECT_EQ(f0->m_live, 0);
    // Different addresses show that each contour has vertex storage of its own; with shared
    // storage, an edit to one face would also change the other.
    EXPECT_NE(f0->m_outer.GetVertices(), s.face0->m_outer.GetVertices());
    ASSERT_EQ(f0->m_holes.GetCount(), 1);
    EXPECT_NE(f0->m_holes.GetHead(), s.face0->m_holes.GetHead());
    EXPECT_NE(f0->m_holes.GetHead()->m_contour.GetVertices(), s.face0->m_holes.GetHead()->m_contour.GetVertices());
    EXPECT_EQ(f0->m_holes.GetHead()->m_contour.m_live, 0);
    EXPECT_NE(f0->m_pMapping.get(), s.face0->m_pMapping.get());
    // The copied face holds a reference of its own: the count goes from 1 to 2, and returns to 1
    // once the copy is destroyed below.
    EXPECT_EQ(Count(s.brick), 2);

    auto* object = static_cast<CPositNode*>(room.GetChildren().GetAt(1));
    EXPECT_EQ(object->GetParent(), &room);
    EXPECT_EQ(object->GetName(), "Object1");
    EXPECT_EQ(object->GetChildren().GetHead()->GetParent(), object);

    std::unique_ptr<CSceneNode> pictureCopy = s.picture->Clone();
    auto& picture = static_cast<CPictureNode&>(*pictureCopy);
    EXPECT_EQ(picture.GetRenderData(), nullptr);
    EXPECT_EQ(picture.GetFrameHandles(), s.picture->GetFrameHandles());
    for (TextureHandle h : picture.GetFrameHandles())
        EXPECT_EQ(Count(h), 2);
    EXPECT_EQ(picture.GetPlayOrder(), CPictureNode::kPingPong);
    EXPECT_EQ(picture.GetPinned(), 1);

    // While the camera is free, its clone loses both the free state and the name but keeps the
    // frame and view angle. With the state switched off again, the clone is named "Camera1" as
    // usual.
    s.camera->SetFree(true);
    auto freeCopy = s.camera->Clone();
    auto& camera = static_cast<CCameraNode&>(*freeCopy);
    EXPECT_EQ(camera.GetName(), std::nullopt) << "the free camera's copy has no name";
    EXPECT_FALSE(camera.IsFree());
    EXPECT_EQ(camera.GetFrame(), s.camera->GetFrame());
    EXPECT_EQ(camera.GetViewAngle(), 0.9);
    s.camera->SetFree(false);
    EXPECT_EQ(static_cast<CCameraNode&>(*s.camera->Clone()).GetName(), "Camera1");

    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    roomCopy.reset();
    pictureCopy.reset();
    EXPECT_EQ(Count(s.brick), 1);
    EXPECT_EQ(watched, s.room) << "the source's watchers are untouched";
    // The local pointer goes out of scope before the scene does, and destroying the tree writes
    // null through registered addresses, so this address has to be taken out first.
    s.room->RemoveWatcher(&watched);
}

TEST_F(SceneNodeTest, WatchersOnePerAddressClearedByAnAncestorsDetach)
{
    CSampleScene s = BuildSampleScene();
    CSceneNode* p = s.object;
    s.object->AddWatcher(&p);
    // Registering the same address again adds no second record, so one RemoveWatcher is enough
    // however often it was added.
    s.object->AddWatcher(&p);
    EXPECT_EQ(s.object->GetWatcherCount(), 1u);
    CSceneNode* q = s.roomFaces;
    s.roomFaces->AddWatcher(&q);
    CWatchedNodePtr<CFacesetNode> held(s.objectFaces);
    EXPECT_EQ(s.objectFaces->GetWatcherCount(), 1u);

    bool freed = false;
    s.objectFaces->SetRenderData(&freed, [](void* b) { *static_cast<bool*>(b) = true; });
    // Detaching the room works down through its subtree: the pointers watching its two children
    // and the face set below the object all become null, and their records are dropped. The nodes
    // themselves stay linked and usable.
    s.room->Detach();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_TRUE(freed) << "detaching frees the render data";
    EXPECT_EQ(s.objectFaces->GetRenderData(), nullptr);
    EXPECT_EQ(s.object->GetWatcherCount(), 0u);
    EXPECT_EQ(s.objectFaces->GetWatcherCount(), 0u);

    // Unregistering an address that is not registered changes nothing.
    s.object->RemoveWatcher(&p);
}

TEST_F(SceneNodeTest, WatchedPointerHolderRegistersAndUnregisters)
{
    CSampleScene s = BuildSampleScene();
    {
        CWatchedNodePtr<> current(s.room);
        EXPECT_EQ(s.room->GetWatcherCount(), 1u);
        current = s.object;  // reassignment moves the registration
        EXPECT_EQ(s.room->GetWatcherCount(), 0u);
        EXPECT_EQ(s.object->GetWatcherCount(), 1u);
        // A copy registers its own address instead of sharing the record, which is why clearing
        // the original afterwards still leaves a count of 1.
        CWatchedNodePtr<> copy(current);
        EXPECT_EQ(s.object->GetWatcherCount(), 2u);
        current = nullptr;
        EXPECT_EQ(s.object->GetWatcherCount(), 1u);
    }
    EXPECT_EQ(s.object->GetWatcherCount(), 0u) << "a destroyed holder leaves no record";
    {
        CWatchedNodePtr<CPositNode> gone(s.object);
    }
    // The holder's variable is gone; Detach must write nowhere (AddressSanitizer watches).
    s.object->Detach();
    // The order matters: the node leaves the child list before it is deleted, or the room would
    // keep a dangling child. Removed with false it is not handed to an undo action, so the test
    // must delete it.
    RemoveChild(s.room, s.object, false);
    delete s.object;
}

// A render thread's picker registers and unregisters while the user-interface thread detaches.
TEST_F(SceneNodeTest, WatchersRegisterFromAnotherThreadWhileDetaching)
{
    CSampleScene s = BuildSampleScene();
    std::atomic<bool> stop{false};
    std::thread picker([&] {
        while (!stop) {
            // Each round registers a holder, moves the registration to another node and drops it
            // at the end of the scope, so all three steps can meet a Detach on the main thread.
            CWatchedNodePtr<> hit(s.object);
            hit = s.roomFaces;
            (void)hit.Get();
        }
    });
    // Many rounds only make it likely that the two threads overlap; the firm checks come after the
    // join.
    for (int i = 0; i < 2000; ++i)
        s.room->Detach();
    stop = true;
    picker.join();
    // With the picker joined, no holder is left that could register again behind this call, so
    // both counts have to be 0.
    s.room->Detach();
    EXPECT_EQ(s.object->GetWatcherCount(), 0u);
    EXPECT_EQ(s.roomFaces->GetWatcherCount(), 0u);
}

TEST_F(SceneNodeTest, DestructionReleasesEverythingAndCallsMidiWithNull)
{
    CSampleScene s = BuildSampleScene();
    // Fetched now because the picture is gone by the time the handle is checked.
    const TextureHandle frame1 = s.picture->GetFrameHandles()[0];
    CWatchedNodePtr<> watchRoom(s.room);
    CWatchedNodePtr<> watchCamera(s.camera);
    bool renderFreed = false;
    s.roomFaces->SetRenderData(&renderFreed, [](void* b) { *static_cast<bool*>(b) = true; });
    s.root->SetLive(1);
    auto calls = s.midiCalls;
    // Kept for comparison, since destroying the tree must leave the undo state as it was besides
    // adding no entry.
    const uint32_t state = globals.Undo().GetState();
    s.root.reset();
    EXPECT_EQ(watchRoom.Get(), nullptr);
    EXPECT_EQ(watchCamera.Get(), nullptr);
    EXPECT_TRUE(renderFreed);
    // A root with music calls back once on destruction, and the null it passes is logged as
    // nullopt. The quiet root below makes no call.
    ASSERT_EQ(calls->size(), 1u);
    EXPECT_EQ(calls->front(), std::nullopt);
    EXPECT_EQ(globals.Cache().GetTotalCount(), 0);
    EXPECT_TRUE(globals.Cache().IsReleased(frame1));
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0) << "destroying a live tree records nothing";
    EXPECT_EQ(globals.Undo().GetState(), state);

    // A root without music does not call its callback.
    int called = 0;
    {
        CRootNode quiet;
        quiet.SetMidiCallback([&called](const char*) { ++called; });
    }
    EXPECT_EQ(called, 0);
}

TEST_F(SceneNodeTest, TransformsThroughNestedPositsAndAPicture)
{
    CSampleScene s = BuildSampleScene();
    // The object's face set: object inside room.
    const CFrame parent = GetParentTransform(s.objectFaces);
    // ComposeFrames takes the inner frame first, here the object and then the room. A child's
    // parent transform equals its parent's world transform, while a direct child of the root gets
    // the identity, as the root does itself.
    const CFrame expected = ComposeFrames(s.object->GetTransform(), s.room->GetTransform());
    EXPECT_TRUE(NearFrames(parent, expected));
    EXPECT_TRUE(NearFrames(GetWorldTransform(s.object), expected));
    EXPECT_EQ(GetParentTransform(s.room), kIdentityFrame);
    EXPECT_EQ(GetParentTransform(s.root.get()), kIdentityFrame);

    // A face set below a picture inside the object: picture frame, object, room.
    auto* pic = new CPictureNode;
    // Differs from the identity, so leaving the picture's frame out of the chain would change the
    // result.
    pic->SetFrame({{0, 0, 1}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}});
    LinkChild(*s.object, pic);
    auto* fs = new CFacesetNode;
    LinkChild(*pic, fs);
    const CFrame world = ComposeFrames(ComposeFrames(pic->GetTransform(), s.object->GetTransform()), s.room->GetTransform());
    EXPECT_TRUE(NearFrames(GetParentTransform(fs), world));
    CFrame out;
    GetWorldTransform(pic, out);
    EXPECT_TRUE(NearFrames(out, world));
    const CVector3 p = TransformPoint({1, 1, 1}, GetParentTransform(fs));
    // Takes the same point through the three frames one by one, innermost first, which checks the
    // composed frame by a route that does not use ComposeFrames.
    const CVector3 byHand = TransformPoint(TransformPoint(TransformPoint({1, 1, 1}, pic->GetTransform()), s.object->GetTransform()),
                                           s.room->GetTransform());
    EXPECT_NEAR(p.x, byHand.x, 1e-12);
    EXPECT_NEAR(p.y, byHand.y, 1e-12);
    EXPECT_NEAR(p.z, byHand.z, 1e-12);
}

TEST_F(SceneNodeTest, ChangedMarksOwnersAndAncestry)
{
    CSampleScene s = BuildSampleScene();
    // A mark on the room also reads as set on the nodes below it, but not on its parent or its
    // sibling. Clearing runs downward too: the object and its face set lose the mark and the room
    // keeps it.
    MarkChanged(s.room);
    EXPECT_TRUE(s.room->IsChanged());
    EXPECT_TRUE(s.objectFaces->IsChanged());
    EXPECT_FALSE(s.root->IsChanged());
    EXPECT_FALSE(s.picture->IsChanged());
    ClearChanged(s.object);
    EXPECT_TRUE(s.room->IsChanged());
    EXPECT_FALSE(s.object->IsChanged());
    EXPECT_FALSE(s.objectFaces->IsChanged());

    // The owner is looked for upward from the parent, never the node itself, so an object answers
    // with its room and the root with null.
    EXPECT_EQ(GetOwnerNode(s.objectFaces), s.object);
    EXPECT_EQ(GetOwnerNode(s.object), s.room);
    EXPECT_EQ(GetOwnerNode(s.room), s.root.get());
    EXPECT_EQ(GetOwnerNode(s.root.get()), nullptr);
    // A picture is not an owner: the face set under it belongs to the root.
    auto* fs = new CFacesetNode;
    LinkChild(*s.picture, fs);
    EXPECT_EQ(GetOwnerNode(fs), s.root.get());

    EXPECT_TRUE(IsDescendantOf(s.objectFaces, s.room));
    EXPECT_TRUE(IsDescendantOf(s.objectFaces, s.root.get()));
    EXPECT_FALSE(IsDescendantOf(s.room, s.room)) << "proper ancestors only";
    EXPECT_FALSE(IsDescendantOf(s.room, s.object));
    EXPECT_FALSE(IsDescendantOf(s.picture, s.room));
}

TEST_F(SceneNodeTest, UndoableRemoveChildDetachesAndOwnsTheNode)
{
    CSampleScene s = BuildSampleScene();
    s.root->SetLive(1);
    CWatchedNodePtr<> watch(s.objectFaces);
    CUndoManager& undo = globals.Undo();
    // The removal is recorded as one group, so the single Undo and Redo below take it back and
    // repeat it whole.
    undo.BeginGroup(1);
    // With true the undo action keeps the node alive, so s.object may still be used although the
    // room no longer lists it.
    RemoveChild(s.room, s.object, true);
    undo.EndGroup();
    EXPECT_EQ(s.room->GetChildren().GetCount(), 1);
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(s.object->GetParent(), s.room) << "the parent link is left as it was";
    undo.Undo();
    ASSERT_EQ(s.room->GetChildren().GetCount(), 2);
    EXPECT_EQ(s.room->GetChildren().GetAt(1), s.object) << "back at its place";
    // After the redo the node belongs to its action again, so Clear deletes it and s.object must
    // not be used from then on.
    undo.Redo();
    EXPECT_EQ(s.room->GetChildren().Find(s.object), -1);
    // Clearing the log deletes the removed node with its action (LeakSanitizer checks).
    undo.Clear();
}

} // namespace
