/*
 * Exercises the undoable edits of scene nodes by running each one forwards, back and sometimes
 * forwards again through the undo manager held by the fixture. Property edits work by exchanging
 * the stored value with the node's own, so the same step serves undo and redo. List edits move a
 * node or face in or out of a list, call the node's hooks, and decide who owns the item while it
 * is out. Actions refer to nodes and lists directly, so several tests clear the undo history while
 * those objects still exist.
 */
#include "model/NodeActions.h"
#include "model/SwapAction.h"

#include <gtest/gtest.h>

#include "tests/support/SampleScene.h"
#include "tests/support/ScopedModelGlobals.h"

namespace {

using namespace vireon::test;

class NodeActionsTest : public ::testing::Test {
protected:
    // A member of the fixture, so it is created before each test body and destroyed after the
    // body's local objects are gone.
    CScopedModelGlobals globals;
};

// Counts the hooks a node-list action calls.
class CHookCountingNode final : public CSceneNode {
public:
    // Keeps bare pointers to the counters, so these must outlive the node.
    CHookCountingNode(int* detached, int* reattached)
        : CSceneNode(kNodeCall), m_detached(detached), m_reattached(reattached) {}
    void Detach() override
    {
        ++*m_detached;
        // The base call has to stay: clearing of watched pointers, which a test below relies on,
        // happens there.
        CSceneNode::Detach();
    }
    void Reattach() override { ++*m_reattached; }

private:
    int* m_detached;
    int* m_reattached;
};

TEST_F(NodeActionsTest, PositActionsSwapEachKind)
{
    CPositNode posit;
    posit.SetFrame(kIdentityFrame);
    // Edits are recorded once the node is live; the frame set just before leaves no undo step.
    posit.SetLive(1);
    CUndoManager& undo = globals.Undo();
    posit.SetName("Hall");
    posit.SetUrl("http://a", "A");
    posit.SetSound(std::nullopt);
    posit.SetSound("bell.wav");
    EXPECT_EQ(posit.GetName(), "Hall");
    EXPECT_EQ(posit.GetUrl(), "http://a");
    EXPECT_EQ(posit.GetUrlDescription(), "A");
    EXPECT_EQ(posit.GetSound(), "bell.wav");
    // Four setter calls make four steps. Clearing a sound that was already absent still counts,
    // and the URL with its description is one step.
    ASSERT_EQ(undo.GetUndoCount(), 4);
    undo.Undo();
    EXPECT_EQ(posit.GetSound(), std::nullopt);
    // Reverts the setting of an absent sound, which changes nothing visible; the next undo
    // restores the URL.
    undo.Undo();
    undo.Undo();
    EXPECT_EQ(posit.GetUrl(), std::nullopt);
    EXPECT_EQ(posit.GetUrlDescription(), std::nullopt);
    undo.Undo();
    EXPECT_EQ(posit.GetName(), std::nullopt) << "absent, not empty";
    posit.SetName("");
    EXPECT_EQ(posit.GetName(), std::string()) << "empty, not absent";
}

TEST_F(NodeActionsTest, SwapActionWithSkipFirstLeavesItsFirstExchangeAlone)
{
    const CFrame before{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const CFrame after{{5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    CFrame frame = after;  // already placed by a drag
    CUndoManager& undo = globals.Undo();
    // std::tie holds a reference to the frame, so the frame must outlive any undo or redo.
    // Skipping the first exchange leaves "before" stored in the action, ready for the undo to swap
    // in.
    undo.AddAction(MakeSwapAction(std::tie(frame), {before}, true), true);
    EXPECT_EQ(frame, after);
    undo.Undo();
    EXPECT_EQ(frame, before);
    undo.Redo();
    EXPECT_EQ(frame, after);
    // Without skip-first the first Exchange places the node.
    undo.AddAction(MakeSwapAction(std::tie(frame), {before}), true);
    EXPECT_EQ(frame, before);
}

TEST_F(NodeActionsTest, NodeListActionDetachesOnRemovalAndMoveAndReattachesAtItsPlace)
{
    int detached = 0, reattached = 0;
    CGroupNode from, to;
    from.SetLive(1);
    to.SetLive(1);
    LinkChild(from, new CCallNode);
    auto* node = new CHookCountingNode(&detached, &reattached);
    LinkChild(from, node);
    LinkChild(from, new CCallNode);
    CUndoManager& undo = globals.Undo();

    // The node sits between two others, at index 1, so returning to its place can be told apart
    // from being put at either end.
    RemoveChild(&from, node, true);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(from.GetChildren().Find(node), -1);
    undo.Undo();
    EXPECT_EQ(from.GetChildren().Find(node), 1) << "back at its remembered place";
    EXPECT_EQ(reattached, 1);
    undo.Redo();
    EXPECT_EQ(detached, 2);
    undo.Undo();
    EXPECT_EQ(reattached, 2);

    // A move detaches too: the node's watched pointers and render data go with its old place.
    CSceneNode* watched = node;
    // Registers the address of this pointer, which lets the detach set it to null.
    node->AddWatcher(&watched);
    auto move = std::make_unique<CNodeListAction>(&from.GetChildren(), node, CNodeListAction::kMove);
    // The target list must be set before AddAction, because that call performs the move at once.
    move->SetSecondList(&to.GetChildren());
    undo.AddAction(std::move(move), true);
    EXPECT_EQ(detached, 3);
    EXPECT_EQ(watched, nullptr);
    EXPECT_EQ(to.GetChildren().GetTail(), node);
    // Detach runs for the way back as well, so the count reaches 4, and the node ends up last
    // instead of at index 1.
    undo.Undo();
    EXPECT_EQ(from.GetChildren().GetTail(), node) << "a move returns to the end of its first list";
    EXPECT_EQ(detached, 4);
    EXPECT_EQ(reattached, 2) << "a move back is no re-insertion at a remembered place";
    undo.Clear();
}

TEST_F(NodeActionsTest, DirectRemoveChildOnlyUnlinks)
{
    CSampleScene s = BuildSampleScene();
    s.root->SetLive(1);
    CWatchedNodePtr<> watch(s.object);
    // With false the removal bypasses the undo history, so nothing takes over the node and the
    // caller must delete it, as done below.
    RemoveChild(s.room, s.object, false);
    EXPECT_EQ(s.object->GetParent(), nullptr);
    EXPECT_EQ(s.room->GetChildren().Find(s.object), -1);
    EXPECT_EQ(watch.Get(), s.object) << "no Detach";
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    delete s.object;
    EXPECT_EQ(watch.Get(), nullptr);
}

TEST_F(NodeActionsTest, FaceListActionOwnsAFaceOutOfItsList)
{
    CSceneList<CFace> faces;
    faces.SetOwnsItems(true);
    faces.SetLive(1);
    CUndoManager& undo = globals.Undo();
    CFace* face = MakeFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // kOut states that the face starts outside the list, so performing the action puts it in.
    // Ownership follows: the list has the face while it is in, the action while it is out.
    undo.AddAction(std::make_unique<CFaceListAction>(&faces, face, CFaceListAction::kOut), true);
    EXPECT_EQ(faces.GetCount(), 1);
    undo.Undo();
    EXPECT_EQ(faces.GetCount(), 0);
    undo.Clear();  // the action deletes the face it holds (LeakSanitizer checks)
}

} // namespace
