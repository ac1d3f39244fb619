// End to end: a live scene edited face by face in named groups, undone and redone, with the
// byte-stream dump, the state number and the texture counts checked after every step.

#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "model/FaceActions.h"
#include "model/NodeActions.h"
#include "tests/support/SampleScene.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"

namespace {

using namespace vireon::test;

// Adds one count for each reference the subtree holds: one per face that has a texture and one per
// picture frame, then recurses through group children. Counts are added to whatever the map
// already holds, so the caller starts with an empty map.
void CountTreeHolders(const CSceneNode& node, std::map<TextureHandle, int>& counts)
{
    if (node.GetType() == kNodeFaceset) {
        for (const CFace* face : static_cast<const CFacesetNode&>(node).GetFaces())
            if (face->m_appearance.GetTexture())
                ++counts[face->m_appearance.GetTexture()];
    }
    if (node.GetType() == kNodePicture)
        for (TextureHandle h : static_cast<const CPictureNode&>(node).GetFrameHandles())
            ++counts[h];
    if (node.IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            CountTreeHolders(*child, counts);
}

class SceneUndoTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the globals must stay declared before the scene:
    // the tree then gives its textures back while the cache still exists.
    CScopedModelGlobals globals;
    CSampleScene s = BuildSampleScene();
    TextureHandle granite = nullptr;
    bool textureActionRecorded = false;

    // Every reference is held by an appearance, a picture frame or the one texture action;
    // the action holds whichever of brick and granite face 0 does not show.
    void ExpectTextureCounts()
    {
        std::map<TextureHandle, int> expected;
        CountTreeHolders(*s.root, expected);
        // Once face 0 shows granite the action keeps brick, and after an undo the two swap places.
        // The flag keeps this extra count out until the action exists.
        if (textureActionRecorded)
            ++expected[s.face0->m_appearance.GetTexture() == granite ? s.brick : granite];
        for (TextureHandle h : {s.brick, granite, s.picture->GetFrameHandles()[0], s.picture->GetFrameHandles()[1]})
            if (h) {
                // A handle nobody holds gets a zero entry from operator[], so a texture that lost
                // its last holder is still checked, against 0.
                EXPECT_EQ(globals.Cache().GetCount(h), expected[h]) << globals.Cache().GetName(h);
            }
        int total = 0;
        for (auto& [h, n] : expected)
            total += n;
        // The sum catches a reference left on a texture outside the four checked above.
        EXPECT_EQ(globals.Cache().GetTotalCount(), total);
    }
};

// Each edit runs in a group of its own, and entry k of both record vectors describes the scene
// after k edits. Undoing and redoing then walk the same entries backwards and forwards, so one
// list of edits checks both directions.
TEST_F(SceneUndoTest, EveryEditUndoesAndRedoesToTheRecordedState)
{
    CUndoManager& undo = globals.Undo();
    s.root->SetLive(1);
    CHole* newHole = MakeHole({{3, 3, 0}, {3.5, 3, 0}, {3.5, 3.5, 0}});
    // The hole is made outside the tree, so the root's SetLive does not reach it and its flag is
    // set by hand.
    newHole->m_contour.m_live = 1;

    const std::vector<std::function<void()>> edits = {
        [&] { SetFaceColor(*s.face0, {7, 8, 9}); },
        [&] {
            // Acquire returns one reference and SetFaceTexture takes it over. If the caller kept
            // one as well, granite would stand at 2 and the count check would fail.
            granite = GetTextureCache().Acquire("granite", std::nullopt);
            SetFaceTexture(*s.face0, granite);
            textureActionRecorded = true;
        },
        [&] { SetFaceColor2(*s.face1, {40, 50, 60}); },
        [&] { ClearFaceColor2(*s.face0); },
        [&] { SetFaceMask(*s.face1, {1, 2, 4, 8, 16, 32, 64, 128}); },
        [&] { ClearFaceMask(*s.face0); },
        [&] { SetFaceExtra(*s.face0, 11, 22); },
        [&] {
            auto m = std::make_unique<TextureMapping>();
            m->points[0] = {0, 0, 4, 0, 0};
            m->points[1] = {0, 4, 4, 1, 0};
            m->points[2] = {0, 0, 0, 0, 1};
            SetFaceMapping(*s.face1, std::move(m));
        },
        [&] { SetFaceMapping(*s.face0, nullptr); },
        [&] { SetFaceMotion(*s.face1, 9, 10); },
        [&] { SetFaceMotion2(*s.face0, 0); },
        [&] {
            // The action starts with the hole outside the list. No other call inserts it, so
            // AddUndoAction itself carries the insertion out.
            AddUndoAction(std::make_unique<CListEditAction<CHole>>(&s.face0->m_holes, newHole, CListEditAction<CHole>::kOut),
                          s.face0->m_holes.GetLive() != 0);
        },
        [&] {
            // A move undone goes back to the end of its first list, so the last hole is moved.
            auto move = std::make_unique<CListEditAction<CHole>>(&s.face0->m_holes, s.face0->m_holes.GetTail(),
                                                                 CListEditAction<CHole>::kMove);
            move->SetSecondList(&s.face1->m_holes);
            AddUndoAction(std::move(move), s.face0->m_holes.GetLive() != 0);
        },
        [&] { s.object->SetName("Table"); },
        [&] { s.room->SetUrl(std::nullopt, std::nullopt); },
        [&] { s.picture->SetSound("wind.wav"); },
        [&] { RemoveChild(s.room, s.object, true); },
    };

    std::vector<CSceneSnapshot> snapshots{TakeSnapshot(*s.root)};
    std::vector<uint32_t> states{undo.GetState()};
    ExpectTextureCounts();
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE("edit " + std::to_string(i));
        undo.BeginGroup(static_cast<uint32_t>(100 + i));
        edits[i]();
        undo.EndGroup();
        snapshots.push_back(TakeSnapshot(*s.root));
        states.push_back(undo.GetState());
        // An edit that changed nothing would let its undo and redo checks pass without testing
        // anything.
        EXPECT_NE(snapshots.back(), snapshots[snapshots.size() - 2]) << "the edit changed something";
        ExpectTextureCounts();
    }
    EXPECT_EQ(std::set<uint32_t>(states.begin(), states.end()).size(), states.size()) << "no state number repeats";
    // The loop below calls Undo once per edit, so the test stops here if a group was merged or
    // lost.
    ASSERT_EQ(undo.GetUndoCount(), static_cast<int>(edits.size()));

    for (size_t k = edits.size(); k > 0; --k) {
        SCOPED_TRACE("undo to " + std::to_string(k - 1));
        undo.Undo();
        EXPECT_EQ(TakeSnapshot(*s.root), snapshots[k - 1]);
        EXPECT_EQ(undo.GetState(), states[k - 1]);
        ExpectTextureCounts();
    }
    for (size_t k = 1; k <= edits.size(); ++k) {
        SCOPED_TRACE("redo to " + std::to_string(k));
        undo.Redo();
        EXPECT_EQ(TakeSnapshot(*s.root), snapshots[k]);
        EXPECT_EQ(undo.GetState(), states[k]);
        ExpectTextureCounts();
    }
    EXPECT_TRUE(s.midiCalls->empty());

    // Clearing the log gives back the action's texture and destroying the tree gives back the
    // rest, so both counts end at 0.
    undo.Clear();
    s.root.reset();
    EXPECT_EQ(globals.Cache().GetTotalCount(), 0);
    EXPECT_EQ(globals.Cache().GetLiveEntryCount(), 0u);
}

TEST_F(SceneUndoTest, DestroyingAnotherRootLeavesTheLogAlone)
{
    CUndoManager& undo = globals.Undo();
    s.root->SetLive(1);
    undo.BeginGroup(1);
    SetFaceColor(*s.face0, {1, 1, 1});
    undo.EndGroup();
    undo.BeginGroup(2);
    SetFaceColor(*s.face0, {2, 2, 2});
    undo.EndGroup();
    undo.Undo();
    // Taken with one group undone, so both the undo and the redo side hold an entry that the
    // discarded scene could disturb.
    const CSceneSnapshot before = TakeSnapshot(*s.root);
    const uint32_t state = undo.GetState();

    {
        // A failed open: the new root was never live, and is thrown away.
        CSampleScene discarded = BuildSampleScene();
        // Made outside a group on a tree that is not live, this edit must record nothing.
        SetFaceColor(*discarded.face0, {3, 3, 3});
    }

    EXPECT_EQ(undo.GetUndoCount(), 1);
    EXPECT_EQ(undo.GetRedoCount(), 1);
    EXPECT_EQ(undo.GetState(), state);
    EXPECT_EQ(TakeSnapshot(*s.root), before);
    undo.Undo();
    EXPECT_EQ(s.face0->m_appearance.color, (CColorRGB{200, 100, 50}));
}

// Whoever replaces a logged scene clears the log first; actions touch no node on the way out,
// so even a log cleared after its tree is gone is safe.
TEST_F(SceneUndoTest, ALogOutlivingItsTreeClearsSafely)
{
    CUndoManager& undo = globals.Undo();
    s.root->SetLive(1);
    undo.BeginGroup(1);
    SetFaceTexture(*s.face0, GetTextureCache().Acquire("granite", std::nullopt));
    s.room->SetName("Hall");
    RemoveChild(s.room, s.object, true);
    undo.EndGroup();
    undo.BeginGroup(2);
    SetFaceColor(*s.face1, {5, 5, 5});
    undo.EndGroup();
    // One group stays on the undo side and one moves to the redo side, so Clear has to drop both
    // kinds after their nodes are gone.
    undo.Undo();
    s.root.reset();
    undo.Clear();
    EXPECT_EQ(globals.Cache().GetTotalCount(), 0);
}

} // namespace
