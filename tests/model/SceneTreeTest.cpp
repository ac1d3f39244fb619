/*
 * Checks the tree operations on small scenes: how added nodes get unique names, what adding,
 * moving, merging, placing, picture and camera edits leave in the undo log, and how finders and
 * ancestry queries walk the tree. Link attaches a node under a parent with its name left as it is,
 * so it sets up the starting scene, while AddChild, MoveNode and MergeIntoGroup are the operations
 * tested. Edits are recorded only below a live root, so undo tests start from MakeLiveRoot and a
 * CScopedModelGlobals declared before it. Undo results are compared by node and face pointer as
 * well as by count, since an undone edit must bring back the same objects. Expected undo counts
 * are taken relative to a count read just before the edit, because the setup records entries too.
 */
#include "model/SceneTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FaceActions.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

// A node without a name reads as the text "<null>", which keeps it apart from an empty name and
// lets a failed expectation print something instead of throwing.
std::string NameOf(const CPositNode* node)
{
    return node->GetName().value_or("<null>");
}

// Cameras need their own overload because they are not posits; the missing name is shown the same
// way.
std::string NameOf(const CCameraNode* camera)
{
    return camera->GetName().value_or("<null>");
}

// ---- unique names ----

struct TakenName {
    // A name put in the hall before the add. With picture left at its default, an entry such as
    // {"Room1"} makes a plain posit; {"Sunset", true} makes a picture with that name.
    const char* name;
    bool picture = false;
};

// One row of the naming table: what is already there, where the new node goes, what it asks for
// and what it must end up with.
struct PositNameCase {
    const char* label;
    std::vector<TakenName> taken;  // objects already in the hall
    bool underRoot;                // the new node goes under the root, else into the hall
    // Changes the default name as well as the node's type: an unnamed picture becomes Picture1,
    // where an unnamed posit in the same place becomes Object1.
    bool picture;
    const char* wanted;            // null: none
    const char* expected;
};

class UniquePositNames : public ::testing::TestWithParam<PositNameCase> {};

// Builds the hall with the taken names, then adds one node and reads back the name AddChild gave
// it. The hall sits directly under the root, so a row with underRoot set also shows that the name
// search reaches nodes deeper than the new node's siblings: Room1 and Room2 inside the hall push
// the new room to Room3.
TEST_P(UniquePositNames, AddChildNamesTheNewNode)
{
    const PositNameCase& c = GetParam();
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPositNode* hall = Link(root.get(), MakeNamedPosit("Hall"));
    // The names are set before Link, which does not renumber, so the hall holds exactly the names
    // of the row.
    for (const TakenName& t : c.taken) {
        std::unique_ptr<CPositNode> node = t.picture ? MakePicture() : MakePosit();
        node->SetName(t.name);
        Link(hall, std::move(node));
    }
    root->SetLive(1);

    std::unique_ptr<CPositNode> node = c.picture ? MakePicture() : MakePosit();
    // A null leaves the name unset, while an empty string is really passed to SetName; the
    // EmptyNameIsDefault row depends on the difference and expects both to lead to the default
    // name.
    if (c.wanted)
        node->SetName(c.wanted);
    // The cast gives both branches of the conditional a common type, since a root pointer and a
    // posit pointer do not convert to each other. The parent also picks the default name: Room
    // under the root, Object elsewhere.
    CPositNode* added = AddChild(c.underRoot ? static_cast<CGroupNode*>(root.get()) : hall, std::move(node));
    EXPECT_EQ(NameOf(added), c.expected);
}

// A taken name has its trailing number raised until the result is free: Wall9 tries Wall10 and
// Wall11, finds both taken and gets Wall12. At most nine digits are read, so A9999999999 splits
// into A9 and 999999999, and the sum 1000000000 is written after A9, giving A91000000000. Leading
// zeros are lost because the number is written anew: 007 becomes 8. The last argument turns each
// label into the test's name, so labels must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniquePositNames,
    ::testing::Values(
        PositNameCase{"RoomsTaken", {{"Room1"}, {"Room2"}}, true, false, nullptr, "Room3"},
        PositNameCase{"FirstObject", {}, false, false, nullptr, "Object1"},
        PositNameCase{"SecondObject", {{"Object1"}}, false, false, nullptr, "Object2"},
        PositNameCase{"EmptyNameIsDefault", {}, false, false, "", "Object1"},
        PositNameCase{"PictureDefault", {}, false, true, nullptr, "Picture1"},
        PositNameCase{"PictureDefaultTaken", {{"Picture1", true}}, false, true, nullptr, "Picture2"},
        PositNameCase{"PictureTakenByPicture", {{"Sunset", true}}, false, true, "Sunset", "Sunset2"},
        PositNameCase{"PositAndPictureShareOneNamespace", {{"Sunset"}}, false, true, "Sunset", "Sunset2"},
        PositNameCase{"CaseMatters", {{"room1"}}, true, false, nullptr, "Room1"},
        PositNameCase{"FreeNameKept", {{"Chair"}}, false, false, "Lamp", "Lamp"},
        PositNameCase{"NoDigitsGetsTwo", {{"Table"}}, false, false, "Table", "Table2"},
        PositNameCase{"NineCarries", {{"Wall9"}}, false, false, "Wall9", "Wall10"},
        PositNameCase{"CounterSkipsTakenNames", {{"Wall9"}, {"Wall10"}, {"Wall11"}}, false, false, "Wall9", "Wall12"},
        // Only the last nine characters count as the trailing number.
        PositNameCase{"TenDigitRun", {{"Lot1234567890"}}, false, false, "Lot1234567890", "Lot1234567891"},
        PositNameCase{"TenNines", {{"A9999999999"}}, false, false, "A9999999999", "A91000000000"},
        PositNameCase{"AllDigits", {{"2024"}}, false, false, "2024", "2025"},
        PositNameCase{"AllDigitsWithZeros", {{"007"}}, false, false, "007", "8"}),
    [](const ::testing::TestParamInfo<PositNameCase>& info) { return std::string(info.param.label); });

// Lamp is free, so the name does not change, yet the naming step still leaves its own entry. The
// cast of the newest log entry to a group is unchecked and relies on the group having been closed
// with nothing recorded after it.
TEST(UniqueNames, AddingANamedNodeRecordsItsRenameEvenWhenTheNameStays)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    globals.Undo().BeginGroup(1);
    AddChild(root.get(), MakeNamedPosit("Lamp"));
    globals.Undo().EndGroup();
    const auto* group = static_cast<const CUndoGroup*>(globals.Undo().GetUndoList().GetNewest());
    // List insert, parent link, the rename, and the group's state marker.
    EXPECT_EQ(group->GetOwnList().GetCount(), 4);
}

// The first camera keeps Camera1 although a posit already has that name. Only the second camera,
// which meets another camera with the name, moves on to Camera2.
TEST(UniqueNames, CamerasAndPositsHaveSeparateNames)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPositNode* posit = AddChild(root.get(), MakeNamedPosit("Camera1"));
    CCameraNode* camera = AddChild(root.get(), MakeCamera());
    EXPECT_EQ(NameOf(posit), "Camera1");
    EXPECT_EQ(NameOf(camera), "Camera1");
    CCameraNode* second = AddChild(root.get(), MakeCamera("Camera1"));
    EXPECT_EQ(NameOf(second), "Camera2");
}

// The free camera is the root's first child from the start. It may share a requested name with
// another camera, so Entrance is not turned into Entrance2, and with no name requested it gets the
// default Camera1.
TEST(UniqueNames, TheFreeCameraKeepsATakenName)
{
    auto root = MakeRoot();
    Link(root.get(), MakeCamera("Entrance"));
    auto* freeCamera = static_cast<CCameraNode*>(root->GetChildren().GetHead());
    MakeUniqueCameraName(freeCamera, "Entrance", root.get());
    EXPECT_EQ(NameOf(freeCamera), "Entrance");
    MakeUniqueCameraName(freeCamera, std::nullopt, root.get());
    EXPECT_EQ(NameOf(freeCamera), "Camera1");
}

// The search for a clash leaves out the subtree of the node being named, so the outer Table does
// not see its own child and keeps its name.
TEST(UniqueNames, ANodeWhoseOwnChildHasItsNameKeepsIt)
{
    auto root = MakeRoot();
    auto table = MakeNamedPosit("Table");
    CPositNode* inner = Link(table.get(), MakeNamedPosit("Table"));
    CPositNode* outer = AddChild(root.get(), std::move(table));
    EXPECT_EQ(NameOf(outer), "Table");
    // The child is named after its parent in the walk, and the parent is not its subtree.
    EXPECT_EQ(NameOf(inner), "Table2");
}

// The subtree is linked without names and named by one AddChild. The walk visits the room, a, b,
// c2, c1 and d, and the counters follow that order and not the order in which the nodes were
// created: c1 was made before c2 but gets the later number. Nodes still waiting for a name block
// none.
TEST(UniqueNames, ASubtreeAddedAtOnceGetsDistinctNamesInWalkOrder)
{
    auto root = MakeRoot();
    Link(root.get(), MakeNamedPosit("Room1"));
    auto room = MakePosit();
    CPositNode* a = Link(room.get(), MakePosit());
    CCameraNode* c1 = Link(room.get(), MakeCamera());
    CPositNode* b = Link(a, MakePosit());
    CPositNode* d = Link(room.get(), MakePosit());
    CCameraNode* c2 = Link(b, MakeCamera());
    CPositNode* added = AddChild(root.get(), std::move(room));
    EXPECT_EQ(NameOf(added), "Room2");
    EXPECT_EQ(NameOf(a), "Object1");
    EXPECT_EQ(NameOf(b), "Object2");
    EXPECT_EQ(NameOf(d), "Object3");
    // Depth first: the camera below b comes before the one that follows a.
    EXPECT_EQ(NameOf(c2), "Camera1");
    EXPECT_EQ(NameOf(c1), "Camera2");
}

// The clone carries the same names as its source, which is still in the tree, so the copy and both
// its parts clash and are renumbered. A name without digits gets a 2 directly after its last
// character, as in Seat view2.
TEST(UniqueNames, AClonePastedNextToItsSourceIsRenumbered)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPositNode* room = AddChild(root.get(), MakePosit());
    auto chair = MakeNamedPosit("Chair");
    Link(chair.get(), MakeNamedPosit("Leg"));
    Link(chair.get(), MakeCamera("Seat view"));
    CPositNode* source = AddChild(room, std::move(chair));

    std::unique_ptr<CSceneNode> clone = source->Clone();
    auto* copy = static_cast<CPositNode*>(AddChild(room, std::move(clone)));
    EXPECT_EQ(NameOf(copy), "Chair2");
    const std::vector<CSceneNode*> parts = ChildrenOf(copy);
    EXPECT_EQ(NameOf(static_cast<CPositNode*>(parts[0])), "Leg2");
    EXPECT_EQ(NameOf(static_cast<CCameraNode*>(parts[1])), "Seat view2");
    EXPECT_EQ(NameOf(source), "Chair");
}

// ---- tree edits ----

TEST(TreeEdits, UndoingAnAddChildDetachesTheNodeAndDroppingTheRedoDeletesIt)
{
    // Locals are destroyed in reverse order, so the undo manager and texture cache, declared
    // first, are still there while the root goes.
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    globals.Undo().BeginGroup(1);
    CPositNode* room = AddChild(root.get(), MakePosit());
    CFacesetNode* faces = AddChild(room, MakeSquareFaceset());
    globals.Undo().EndGroup();
    EXPECT_EQ(room->GetParent(), root.get());
    EXPECT_EQ(room->GetLive(), 1);
    EXPECT_EQ(faces->GetLive(), 1);

    // A watch turns null as soon as its node leaves the tree, not only when it is deleted. After
    // the undo both nodes still exist, held by the redo entry, and the face set's watch is cleared
    // although only its parent was unlinked from the root.
    CWatchedNodePtr<CPositNode> watchRoom(room);
    CWatchedNodePtr<CFacesetNode> watchFaces(faces);
    globals.Undo().Undo();
    EXPECT_EQ(watchRoom.Get(), nullptr);
    EXPECT_EQ(watchFaces.Get(), nullptr);
    // The one child left is the free camera that the root starts with.
    EXPECT_EQ(root->GetChildren().GetCount(), 1);
    // A new kept action drops the redo entry, which deletes the room (LeakSanitizer).
    root->SetMidi("a.mid");
    EXPECT_EQ(globals.Undo().GetRedoCount(), 0);
}

// Runs the same kinds of edit below a root that is not live. Each must take effect in full,
// including the call to the midi callback, while the undo count stays at zero.
TEST(TreeEdits, EditsOfANodeOutsideTheDocumentAreNotRecorded)
{
    CScopedModelGlobals globals;
    std::vector<std::string> calls;  // outlives the root, whose destruction calls back
    auto root = MakeRoot();          // not live
    CPositNode* room = AddChild(root.get(), MakePosit());
    CFacesetNode* faces = AddChild(room, std::make_unique<CFacesetNode>());
    faces->AddFace(BuildFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    room->SetName("Kitchen");
    MoveNode(root.get(), faces);
    root->SetMidiCallback([&](const char* f) { calls.push_back(f ? f : "<null>"); });
    root->SetMidi("b.mid");
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    EXPECT_EQ(NameOf(room), "Kitchen");
    EXPECT_EQ(faces->GetParent(), root.get());
    EXPECT_EQ(faces->GetFaces().GetCount(), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"b.mid"});
    EXPECT_EQ(root->GetMidiFile(), "b.mid");
}

// Fixes the order of children after a move. With A, B, C in the old parent, moving A leaves B, C;
// the undo appends, which gives B, C, A and not the order before the move. Code that needs the
// exact order back can rely on this undo only when the moved node was the last child.
TEST(TreeEdits, MoveNodeAppendsAndItsUndoAppendsToTheOldParent)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPositNode* from = AddChild(root.get(), MakePosit());
    CPositNode* to = AddChild(root.get(), MakePosit());
    CPositNode* a = AddChild(from, MakeNamedPosit("A"));
    CPositNode* b = AddChild(from, MakeNamedPosit("B"));
    CPositNode* c = AddChild(from, MakeNamedPosit("C"));
    CPositNode* x = AddChild(to, MakeNamedPosit("X"));
    CWatchedNodePtr<CPositNode> watchA(a);

    globals.Undo().BeginGroup(1);
    MoveNode(to, a);
    globals.Undo().EndGroup();
    EXPECT_EQ(ChildrenOf(to), (std::vector<CSceneNode*>{x, a}));
    EXPECT_EQ(ChildrenOf(from), (std::vector<CSceneNode*>{b, c}));
    EXPECT_EQ(a->GetParent(), to);
    EXPECT_EQ(watchA.Get(), nullptr);  // moving detaches
    EXPECT_EQ(NameOf(a), "A");

    // The undo and redo work on the same node object, so the pointer a stays valid throughout and
    // only its parent changes.
    globals.Undo().Undo();
    EXPECT_EQ(ChildrenOf(from), (std::vector<CSceneNode*>{b, c, a}));
    EXPECT_EQ(ChildrenOf(to), (std::vector<CSceneNode*>{x}));
    EXPECT_EQ(a->GetParent(), from);
    globals.Undo().Redo();
    EXPECT_EQ(ChildrenOf(to), (std::vector<CSceneNode*>{x, a}));
    EXPECT_EQ(a->GetParent(), to);
}

// Three face sets under one object; the middle one is merged into the first.
class MergeTest : public ::testing::Test {
protected:
    // The face set to be merged stands between two others, so a restore that appended it would
    // show up as a wrong order. It gets a second face so that the order of the moved faces can be
    // checked too.
    void SetUp() override
    {
        m_object = AddChild(m_root.get(), MakePosit());
        m_target = AddChild(m_object, BuildFaceset({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        m_merged = AddChild(m_object, BuildFaceset({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}));
        m_merged->AddFace(BuildFace({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}));
        m_last = AddChild(m_object, MakeSquareFaceset());
        // The face pointers are noted before any merge, in list order, because the merge empties
        // this list.
        for (CFace* f : m_merged->GetFaces())
            m_mergedFaces.push_back(f);
        m_targetFace = m_target->GetFaces().GetHead();
    }

    // Copies the face pointers in list order, so that one comparison checks identity, order and
    // count.
    std::vector<CFace*> FacesOf(CFacesetNode* faceset)
    {
        std::vector<CFace*> out;
        for (CFace* f : faceset->GetFaces())
            out.push_back(f);
        return out;
    }

    // Must stay ahead of the root: members are built in this order and destroyed in reverse, so
    // the globals exist before the live root is made and until after it is gone.
    CScopedModelGlobals m_globals;
    std::unique_ptr<CRootNode> m_root = MakeLiveRoot();
    CPositNode* m_object = nullptr;
    CFacesetNode* m_target = nullptr;
    CFacesetNode* m_merged = nullptr;
    CFacesetNode* m_last = nullptr;
    // Plain pointers into the scene. The faces belong to whichever face set holds them at the
    // time, so they stay usable while a merge moves them.
    std::vector<CFace*> m_mergedFaces;
    CFace* m_targetFace = nullptr;
};

// Follows one merge through undo and redo. The two merged faces go behind the target's own face,
// in their old order, and the emptied face set leaves the tree, which clears its watch. The undo
// must hand back the same faces and put the face set between its old neighbours.
TEST_F(MergeTest, MergeMovesTheFacesAndItsUndoPutsTheFacesetBackInPlace)
{
    CWatchedNodePtr<CFacesetNode> watchMerged(m_merged);
    const int32_t before = m_globals.Undo().GetUndoCount();
    m_globals.Undo().BeginGroup(1);
    MergeIntoGroup(m_target, m_merged);
    m_globals.Undo().EndGroup();
    EXPECT_EQ(FacesOf(m_target), (std::vector<CFace*>{m_targetFace, m_mergedFaces[0], m_mergedFaces[1]}));
    EXPECT_EQ(ChildrenOf(m_object), (std::vector<CSceneNode*>{m_target, m_last}));
    EXPECT_EQ(watchMerged.Get(), nullptr);
    for (CFace* f : m_target->GetFaces())
        EXPECT_EQ(f->m_live, 1);

    // Undoes the whole group, including the unlinking of the face set, so faces and tree position
    // come back in one step.
    m_globals.Undo().Undo();
    EXPECT_EQ(FacesOf(m_target), std::vector<CFace*>{m_targetFace});
    EXPECT_EQ(FacesOf(m_merged), m_mergedFaces);
    // Back in the middle, where it was: an undone merge leaves the children in their order.
    EXPECT_EQ(ChildrenOf(m_object), (std::vector<CSceneNode*>{m_target, m_merged, m_last}));
    EXPECT_EQ(m_merged->GetParent(), m_object);
    EXPECT_EQ(m_merged->GetLive(), 1);
    EXPECT_EQ(m_object->GetLive(), 1);
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), before);  // the re-linking recorded nothing of its own
    EXPECT_EQ(m_globals.Undo().GetRedoCount(), 1);

    m_globals.Undo().Redo();
    EXPECT_EQ(FacesOf(m_target), (std::vector<CFace*>{m_targetFace, m_mergedFaces[0], m_mergedFaces[1]}));
    EXPECT_EQ(ChildrenOf(m_object), (std::vector<CSceneNode*>{m_target, m_last}));
}

// An abort must leave no undo entry and no node wrongly marked as outside the document. A live
// count lost here would show only later, as edits that silently stop being recorded, hence the
// extra SetName at the end.
TEST_F(MergeTest, AnAbortedMergeLeavesTheObjectLiveAndAsItWas)
{
    // A failed shape application aborts its group, which undoes the merge with keep clear.
    const int32_t before = m_globals.Undo().GetUndoCount();
    m_globals.Undo().BeginGroup(1);
    MergeIntoGroup(m_target, m_merged);
    m_globals.Undo().AbortGroup();
    EXPECT_EQ(FacesOf(m_merged), m_mergedFaces);
    EXPECT_EQ(FacesOf(m_target), std::vector<CFace*>{m_targetFace});
    EXPECT_EQ(ChildrenOf(m_object), (std::vector<CSceneNode*>{m_target, m_merged, m_last}));
    EXPECT_EQ(m_object->GetLive(), 1);
    EXPECT_EQ(m_merged->GetLive(), 1);
    EXPECT_EQ(m_target->GetLive(), 1);
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), before);
    // Later edits of the object are still recorded.
    m_object->SetName("After");
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), before + 1);
}

// The count of 3 is the target's own face plus the two merged ones. They must outlive the action,
// because after the merge they belong to the target and not to the emptied face set.
TEST_F(MergeTest, AKeptMergeOwnsTheEmptiedFacesetUntilItIsDropped)
{
    m_globals.Undo().BeginGroup(1);
    MergeIntoGroup(m_target, m_merged);
    m_globals.Undo().EndGroup();
    // Clearing the log deletes the emptied face set with the action (LeakSanitizer), while the
    // faces stay with the target.
    m_globals.Undo().Clear();
    EXPECT_EQ(m_target->GetFaces().GetCount(), 3);
}

// Outside a group each face edit is an undo entry of its own, so the first Undo reverts the
// removal and the second reverts the adding of f2.
TEST(FacesetFaces, AddAndRemoveFaceAreUndoableInPlace)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CFacesetNode* faces = AddChild(root.get(), BuildFaceset({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    CFace* f0 = faces->GetFaces().GetHead();
    CFace* f1 = faces->AddFace(BuildFace({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}));
    CFace* f2 = faces->AddFace(BuildFace({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}}));
    EXPECT_EQ(f1->m_live, 1);
    // The setup has already marked nodes as changed; without this reset the check after RemoveFace
    // would pass whatever RemoveFace did.
    ClearChanged(root.get());

    faces->RemoveFace(f1);
    EXPECT_TRUE(faces->IsChanged());
    EXPECT_EQ(faces->GetFaces().GetCount(), 2);
    // The removed face was the middle one, so a restore that appended it would give f0, f2, f1 and
    // fail the comparison.
    globals.Undo().Undo();
    std::vector<CFace*> order;
    for (CFace* f : faces->GetFaces())
        order.push_back(f);
    EXPECT_EQ(order, (std::vector<CFace*>{f0, f1, f2}));  // back at its position
    globals.Undo().Undo();                                // the second AddFace
    EXPECT_EQ(faces->GetFaces().GetCount(), 2);
    // Dropping the redo entries destroys the face held out of the list (LeakSanitizer).
    globals.Undo().Clear();
}

// A drag sends many live frames but must be undone in one step. Here x goes from 1 to 4 to 7; the
// saved frame stays at x = 1 until the commit, so the undo returns to 1 and skips the 4. The
// commit then moves the saved frame to 7, ready for the next edit.
TEST(PlacementEdits, TwoLiveFramesAndACommitMakeOneUndoStep)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    const CFrame start = MakeFrame({1, 2, 3}, kUnitY, 0.3, kUnitScale);
    CPositNode* room = AddChild(root.get(), MakePosit(start));
    CFrame f1 = start, f2 = start;
    f1.O = {4, 2, 3};
    f2.O = {7, 2, 3};
    const int32_t before = globals.Undo().GetUndoCount();

    globals.Undo().BeginGroup(1);
    room->SetTransformLive(f1);
    EXPECT_EQ(room->GetTransform(), f1);
    room->SetTransformLive(f2);
    EXPECT_EQ(room->GetSavedFrame(), start);  // the second call keeps the first saved frame
    room->CommitTransform();
    globals.Undo().EndGroup();
    EXPECT_EQ(room->GetTransform(), f2);
    EXPECT_EQ(room->GetSavedFrame(), f2);
    EXPECT_EQ(room->GetEditPending(), 0);
    EXPECT_EQ(globals.Undo().GetUndoCount(), before + 1);

    globals.Undo().Undo();
    EXPECT_EQ(room->GetTransform(), start);
    globals.Undo().Redo();
    EXPECT_EQ(room->GetTransform(), f2);
}

// A node that is in no tree can still be dragged and committed: the pending mark is cleared and
// the saved frame catches up, but the undo log stays empty.
TEST(PlacementEdits, CommitOnANodeOutsideTheDocumentRecordsNothingButEndsTheEdit)
{
    CScopedModelGlobals globals;
    auto posit = MakePosit();
    CFrame f = kIdentityFrame;
    f.O = {1, 0, 0};
    posit->SetTransformLive(f);
    EXPECT_EQ(posit->GetEditPending(), 1);
    posit->CommitTransform();
    EXPECT_EQ(posit->GetEditPending(), 0);
    EXPECT_EQ(posit->GetTransform(), f);
    EXPECT_EQ(posit->GetSavedFrame(), f);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    // A commit without an edit records nothing on a live node either.
    auto root = MakeLiveRoot();
    CPositNode* room = AddChild(root.get(), std::move(posit));
    // Read after AddChild, which records entries itself; only the commit that follows is being
    // measured.
    const int32_t before = globals.Undo().GetUndoCount();
    room->CommitTransform();
    EXPECT_EQ(globals.Undo().GetUndoCount(), before);
}

// A cancelled drag returns to the saved frame, clears the pending mark and leaves the log alone.
TEST(PositEdits, CancelTransformPutsTheFrameBackExactlyAndRecordsNothing)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPositNode* room = AddChild(root.get(), MakePosit());
    const CFrame start = room->GetTransform();
    const int32_t before = globals.Undo().GetUndoCount();
    CFrame f = start;
    // These fractions have no exact binary form, and the frames are compared for equality, so
    // taking the movement off again by arithmetic could miss by a rounding error. Only putting
    // back the saved copy is sure to match.
    f.O = {0.1, 0.2, 0.3};
    room->SetTransformLive(f);
    f.X = {2, 0, 0};
    room->SetTransformLive(f);
    room->CancelTransform();
    EXPECT_EQ(room->GetTransform(), start);
    EXPECT_EQ(room->GetEditPending(), 0);
    EXPECT_EQ(globals.Undo().GetUndoCount(), before);
    // Nothing pending: nothing changes; a later edit keeps the right frame from before it.
    room->CancelTransform();
    EXPECT_EQ(room->GetTransform(), start);
    // Starts a fresh edit after the cancel. It must save the current frame again, so that the
    // commit below is undone to the start and not to a frame of the cancelled drag.
    room->SetTransformLive(f);
    EXPECT_EQ(room->GetSavedFrame(), start);
    room->CommitTransform();
    globals.Undo().Undo();
    EXPECT_EQ(room->GetTransform(), start);
}

TEST(PictureEdits, PlayOrderAndPinAreUndoableFramesAreNot)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPictureNode* picture = AddChild(root.get(), MakePicture());
    picture->AddFrame("a.bmp", std::nullopt);
    picture->AddFrame("A.BMP", std::nullopt);
    EXPECT_EQ(picture->GetFrameCount(), 2);
    // File names that differ only in case share one cache entry, but each frame holds its own
    // reference, so the count is 2 for the one handle.
    EXPECT_EQ(picture->GetFrameHandles()[0], picture->GetFrameHandles()[1]);
    EXPECT_EQ(globals.Cache().GetCount(picture->GetFrameHandles()[0]), 2);
    const int32_t before = globals.Undo().GetUndoCount();

    picture->SetPlayOrder(CPictureNode::kBackward);
    picture->SetPinned(1);
    EXPECT_EQ(picture->GetPlayOrder(), CPictureNode::kBackward);
    EXPECT_EQ(picture->GetPinned(), 1);
    // There is no group here, so each setter makes its own entry and two undos are needed, the pin
    // first and then the play order.
    EXPECT_EQ(globals.Undo().GetUndoCount(), before + 2);
    globals.Undo().Undo();
    globals.Undo().Undo();
    EXPECT_EQ(picture->GetPlayOrder(), CPictureNode::kForward);
    EXPECT_EQ(picture->GetPinned(), 0);
}

// Covers the face that a picture is shown on: its corners, its direction, its texture mapping and
// its undo.
TEST(PictureGeometry, TheUnitSquareAtHeightOneWithItsMapping)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPictureNode* picture = AddChild(root.get(), MakePicture());
    globals.Undo().BeginGroup(1);
    CFace* face = CreatePictureGeometry(picture);
    globals.Undo().EndGroup();

    ASSERT_EQ(picture->GetChildren().GetCount(), 1);
    auto* faceset = static_cast<CFacesetNode*>(picture->GetChildren().GetHead());
    // Checked with an assertion that stops the test, because the cast above is unchecked and the
    // lines below use the result as a face set.
    ASSERT_EQ(faceset->GetType(), kNodeFaceset);
    EXPECT_EQ(faceset->GetFaces().GetHead(), face);
    EXPECT_EQ(faceset->GetFaces().GetCount(), 1);
    EXPECT_EQ(face->m_live, 1);
    EXPECT_EQ(faceset->GetLive(), 1);
    const std::vector<CVector3> expected = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    EXPECT_EQ(face->m_outer.m_vertices, expected);
    CVector3 n;
    EXPECT_DOUBLE_EQ(FaceNormal(*face, n), 1.0);
    EXPECT_EQ(n, CVector3(0, 0, 1));

    ASSERT_TRUE(face->m_pMapping);
    // Each row is a point followed by its texture coordinates, and three rows fix the whole
    // mapping. Here u equals x and v equals y, so the point (0.25, 0.75, 1) must give u = 0.25 and
    // v = 0.75.
    const TextureMapping want{{{0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}}};
    EXPECT_EQ(*face->m_pMapping, want);
    float u = 0, v = 0;
    ASSERT_TRUE(FaceUvFromPoint(*face, {0.25, 0.75, 1}, u, v));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.75f);

    // One undo step takes the whole geometry away again.
    globals.Undo().Undo();
    EXPECT_EQ(picture->GetChildren().GetCount(), 0);
}

// ---- cameras ----

TEST(Cameras, FindersSkipTheExcludedSubtree)
{
    auto root = MakeRoot();
    auto* freeCamera = static_cast<CCameraNode*>(root->GetChildren().GetHead());
    CPositNode* hall = Link(root.get(), MakeNamedPosit("Hall"));
    CCameraNode* inHall = Link(hall, MakeCamera("Door"));
    CPositNode* garden = Link(root.get(), MakeNamedPosit("Garden"));
    CCameraNode* inGarden = Link(garden, MakeCamera("Door"));

    EXPECT_EQ(FindCameraByName(root.get(), nullptr, "Door"), inHall);
    EXPECT_EQ(FindCameraByName(root.get(), hall, "Door"), inGarden);
    EXPECT_EQ(FindCameraByName(root.get(), inHall, "Door"), inGarden);
    EXPECT_EQ(FindCameraByName(root.get(), nullptr, "door"), nullptr);
    EXPECT_EQ(FindFreeCamera(root.get(), nullptr), freeCamera);
    EXPECT_EQ(FindFreeCamera(root.get(), freeCamera), nullptr);
    EXPECT_EQ(FindFreeCamera(root.get(), root.get()), nullptr);
    EXPECT_EQ(FindPositByName(root.get(), nullptr, "Garden"), garden);
    EXPECT_EQ(FindPositByName(root.get(), garden, "Garden"), nullptr);
}

// The source sits below two rotated frames, one of them with unequal scales, and the copies go to
// the root and to a rotated posit at half scale. The copy's own frame must therefore be worked out
// anew for each target; keeping the source's frame would move the camera.
TEST(Cameras, ACopyKeepsItsWorldPlacement)
{
    CScopedModelGlobals globals;
    auto root = MakeLiveRoot();
    CPositNode* room = AddChild(root.get(), MakePosit(MakeFrame({5, 0, -2}, {0, 1, 0}, 0.7, kUnitScale)));
    CPositNode* object = AddChild(room, MakePosit(MakeFrame({1, 2, 3}, {1, 1, 0}, -1.1, {2, 0.5, 3})));
    CCameraNode* camera = AddChild(object, MakeCamera("Look", MakeFrame({0.5, 1, 0.25}, {0, 0, 1}, 0.4, kUnitScale)));
    CPositNode* other = AddChild(root.get(), MakePosit(MakeFrame({-3, 1, 4}, {1, 0, 1}, 2.0, {0.5, 0.5, 0.5})));
    // A camera's frame is relative to its parent, so the world placement is that frame combined
    // with the parent's full transform. It is computed once, as the source does not move.
    const CFrame world = ComposeFrames(camera->GetFrame(), GetParentTransform(camera));

    // Both entries are cast because a braced list in a loop needs a single element type.
    for (CGroupNode* target : {static_cast<CGroupNode*>(root.get()), static_cast<CGroupNode*>(other)}) {
        globals.Undo().BeginGroup(1);
        CCameraNode* copy = CopyCameraTo(camera, target);
        globals.Undo().EndGroup();
        EXPECT_EQ(copy->GetParent(), target);
        // The first copy stays in the tree, so the second finds Look and Look2 taken and becomes
        // Look3.
        EXPECT_EQ(NameOf(copy), target == root.get() ? "Look2" : "Look3");
        const CFrame copyWorld = ComposeFrames(copy->GetFrame(), GetParentTransform(copy));
        // Only the directions are compared: the target's scale can change the length of the axis
        // without turning the camera.
        const CVector3 d1 = Normalize(world.Z), d2 = Normalize(copyWorld.Z);
        for (int k = 0; k < 3; ++k) {
            const double a[3] = {world.O.x, world.O.y, world.O.z};
            const double b[3] = {copyWorld.O.x, copyWorld.O.y, copyWorld.O.z};
            EXPECT_NEAR(a[k], b[k], 1e-12);
        }
        EXPECT_NEAR(d1.x, d2.x, 1e-12);
        EXPECT_NEAR(d1.y, d2.y, 1e-12);
        EXPECT_NEAR(d1.z, d2.z, 1e-12);
    }
    // The additions are undoable; the frames were set directly.
    globals.Undo().Undo();
    EXPECT_EQ(other->GetChildren().GetCount(), 0);
}

// ---- ancestry ----

TEST(Ancestry, OwnerAndAncestorsOnNestedPosits)
{
    auto root = MakeRoot();
    CPositNode* room = Link(root.get(), MakeNamedPosit("Room"));
    auto group = std::make_unique<CGroupNode>();
    CGroupNode* g = Link(room, std::move(group));
    CPositNode* object = Link(g, MakeNamedPosit("Object"));
    CPictureNode* picture = Link(object, MakePicture());
    CFacesetNode* faces = Link(picture, MakeSquareFaceset());

    EXPECT_EQ(GetOwnerNode(faces), object);  // pictures and groups are passed over
    EXPECT_EQ(GetOwnerNode(object), room);
    EXPECT_EQ(GetOwnerNode(room), root.get());
    EXPECT_EQ(GetOwnerNode(root.get()), nullptr);

    // The lower node is the first argument and the possible ancestor the second. A node counts as
    // its own ancestor, and a null lower node has none.
    EXPECT_TRUE(IsAncestorOf(faces, faces));
    EXPECT_TRUE(IsAncestorOf(faces, picture));
    EXPECT_TRUE(IsAncestorOf(faces, g));
    EXPECT_TRUE(IsAncestorOf(faces, root.get()));
    EXPECT_FALSE(IsAncestorOf(room, faces));
    EXPECT_FALSE(IsAncestorOf(nullptr, room));
    EXPECT_TRUE(AcceptAnyNode(faces, {0.01, 0.01, 0.01}, kIdentityFrame));
}

} // namespace
