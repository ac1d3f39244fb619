#include "model/WalkBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ModelStrings.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/ShapeApply.h"
#include "model/SubtreeTransform.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidMeasures.h"

using namespace vireon::test;

namespace {

CFrame FrameAt(const CVector3& at)
{
    CFrame frame = kIdentityFrame;
    frame.O = at;
    return frame;
}

ShapeApplyOptions PlanOptions()
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    options.light = CVector3(0, -1, 0.5);
    return options;
}

void ExpectBox(const CSceneNode* node, const CVector3& min, const CVector3& max)
{
    CVector3 lo, hi;
    GetWalkBox(node, lo, hi);
    EXPECT_EQ(lo, min);
    EXPECT_EQ(hi, max);
}

std::vector<CFacesetNode*> Facesets(CSceneNode* node)
{
    std::vector<CFacesetNode*> out;
    std::function<void(CSceneNode*)> walk = [&](CSceneNode* n) {
        if (n->GetType() == kNodeFaceset)
            out.push_back(static_cast<CFacesetNode*>(n));
        else if (n->IsGroup())
            for (CSceneNode* child : static_cast<CGroupNode*>(n)->GetChildren())
                walk(child);
    };
    walk(node);
    return out;
}

class WalkBoxTest : public ::testing::Test {
protected:
    CScopedModelGlobals globals;
};

} // namespace

TEST_F(WalkBoxTest, BoxesCoverWhatTheWalkReaches)
{
    auto root = MakeRoot();
    auto* group = Link(root.get(), std::make_unique<CGroupNode>());
    auto* inner = Link(group, std::make_unique<CGroupNode>());
    Link(inner, MakeBoxFaceset(CVector3(1, 2, 3), CVector3(2, 3, 4)));
    Link(group, MakeBoxFaceset(CVector3(-1, 0, 0), CVector3(0, 5, 1)));
    // A posit's content is in its own frame and the walk does not enter it.
    auto* posit = Link(group, MakePosit(FrameAt(CVector3(100, 0, 0))));
    Link(posit, MakeBoxFaceset(CVector3(50, 50, 50), CVector3(60, 60, 60)));
    auto* empty = Link(group, std::make_unique<CGroupNode>());

    ExpectBox(root.get(), CVector3(-1, 0, 0), CVector3(2, 5, 4));
    ExpectBox(group, CVector3(-1, 0, 0), CVector3(2, 5, 4));
    ExpectBox(inner, CVector3(1, 2, 3), CVector3(2, 3, 4));
    ExpectBox(posit, CVector3(50, 50, 50), CVector3(60, 60, 60));
    CVector3 lo, hi;
    GetWalkBox(empty, lo, hi);
    EXPECT_GT(lo.x, hi.x);
    EXPECT_TRUE(IsWalkBoxCurrent(root.get()));
    EXPECT_TRUE(IsWalkBoxCurrent(inner));

    // A vertex the comparisons cannot place makes the box span everything.
    auto* odd = Link(inner, MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1)));
    odd->GetFaces().GetHead()->m_outer.m_vertices[0].y = std::numeric_limits<double>::quiet_NaN();
    odd->SetLive(1);  // a direct edit, then live: marks the face set and its ancestors
    EXPECT_FALSE(IsWalkBoxCurrent(group));
    GetWalkBox(group, lo, hi);
    EXPECT_EQ(lo.x, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(hi.y, std::numeric_limits<double>::infinity());
}

TEST_F(WalkBoxTest, EditsMarkTheOwnerAndItsAncestorsStale)
{
    auto root = MakeLiveRoot();
    auto* group = Link(root.get(), std::make_unique<CGroupNode>());
    auto* inner = Link(group, std::make_unique<CGroupNode>());
    auto* box = Link(inner, MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1)));
    auto* other = Link(group, MakeBoxFaceset(CVector3(5, 0, 0), CVector3(6, 1, 1)));
    root->SetLive(1);
    auto allCurrent = [&] {
        CVector3 lo, hi;
        GetWalkBox(root.get(), lo, hi);
        return IsWalkBoxCurrent(root.get()) && IsWalkBoxCurrent(group) && IsWalkBoxCurrent(inner) &&
               IsWalkBoxCurrent(box) && IsWalkBoxCurrent(other);
    };
    auto staleChain = [&] {
        return !IsWalkBoxCurrent(box) && !IsWalkBoxCurrent(inner) && !IsWalkBoxCurrent(group) &&
               !IsWalkBoxCurrent(root.get()) && IsWalkBoxCurrent(other);
    };
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {"face removed", [&] { box->RemoveFace(box->GetFaces().GetHead()); }},
        {"face added", [&] { box->AddFace(CloneFace(*other->GetFaces().GetHead())); }},
        {"face set merged in", [&] { MergeIntoGroup(box, Link(inner, MakeBoxFaceset(CVector3(9, 9, 9), CVector3(10, 10, 10)))); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ASSERT_TRUE(allCurrent());
        globals.Undo().BeginGroup(kStringAddingShape);
        edit.run();
        globals.Undo().EndGroup();
        EXPECT_TRUE(staleChain());
        ASSERT_TRUE(allCurrent());
        globals.Undo().Undo();
        EXPECT_TRUE(staleChain());
        ASSERT_TRUE(allCurrent());
        globals.Undo().Redo();
        EXPECT_TRUE(staleChain());
        ASSERT_TRUE(allCurrent());
        globals.Undo().Undo();
    }

    // A tree change: the face set moved to another group marks both groups.
    ASSERT_TRUE(allCurrent());
    globals.Undo().BeginGroup(kStringAddingShape);
    MoveNode(group, box);
    globals.Undo().EndGroup();
    EXPECT_FALSE(IsWalkBoxCurrent(inner));
    EXPECT_FALSE(IsWalkBoxCurrent(group));
    EXPECT_TRUE(IsWalkBoxCurrent(box));
    // What is left in the inner group: the face set the merge took in, put back by its undo.
    ExpectBox(inner, CVector3(9, 9, 9), CVector3(10, 10, 10));

    // Vertices moved in place outside the document, then put back live.
    auto posit = MakePosit();
    auto* moved = Link(posit.get(), MakeBoxFaceset(CVector3(0, 0, 0), CVector3(1, 1, 1)));
    ExpectBox(moved, CVector3(0, 0, 0), CVector3(1, 1, 1));
    TransformSubtree(posit.get(), FrameAt(CVector3(3, 0, 0)), false);
    ExpectBox(moved, CVector3(0, 0, 0), CVector3(1, 1, 1));  // the frame moves, the content does not
    TransformSubtree(moved, FrameAt(CVector3(3, 0, 0)), false);
    ExpectBox(moved, CVector3(3, 0, 0), CVector3(4, 1, 1));
}

// An edit, its undo and its redo each move a face set between two places; after each, an Add
// where the face set now is cuts it and an Add where it was leaves it alone. The boxes of the
// face set and of its groups were all computed before the edit.
TEST_F(WalkBoxTest, AddCutsAFaceSetWhereItNowIsAfterEditUndoAndRedo)
{
    const CVector3 here(0, 0, 0);
    const CVector3 there(20, 0, 0);
    const CVector3 kUnit(1, 1, 1);
    // A tool through half of a unit box at p: 4 units of volume, 0.5 shared with the box.
    const CVector3 toolScale(1, 2, 2);
    auto toolAt = [](const CVector3& p) { return FrameAt(p + CVector3(0.5, -0.5, -0.5)); };

    struct Move {
        const char* name;
        // Moves the face set from its place to target, recorded; returns the face set there.
        std::function<CFacesetNode*(CGroupNode* group, CFacesetNode* faceset, const CVector3& target)> run;
    };
    const std::vector<Move> moves = {
        {"faces replaced in place",
         [&](CGroupNode*, CFacesetNode* faceset, const CVector3& target) {
             std::vector<CFace*> old;
             for (CFace* face : faceset->GetFaces())
                 old.push_back(face);
             for (CFace* face : old) {
                 std::unique_ptr<CFace> copy = CloneFace(*face);
                 for (CVector3& v : copy->m_outer.m_vertices)
                     v = v + target;
                 faceset->RemoveFace(face);
                 faceset->AddFace(std::move(copy));
             }
             return faceset;
         }},
        {"face set node replaced",
         [&](CGroupNode* group, CFacesetNode* faceset, const CVector3& target) {
             RemoveChild(group, faceset, true);
             return AddChild(group, MakeBoxFaceset(target, target + kUnit));
         }},
    };

    enum class Steps { kEdit, kEditUndo, kEditUndoRedo };
    for (const Move& move : moves) {
        for (Steps steps : {Steps::kEdit, Steps::kEditUndo, Steps::kEditUndoRedo}) {
            SCOPED_TRACE(move.name);
            SCOPED_TRACE(steps == Steps::kEdit ? "edit" : steps == Steps::kEditUndo ? "edit, undo" : "edit, undo, redo");
            auto root = MakeLiveRoot();
            auto* group = Link(root.get(), std::make_unique<CGroupNode>());
            auto* inner = Link(group, std::make_unique<CGroupNode>());
            Link(inner, MakeBoxFaceset(here, here + kUnit));
            auto* far = Link(root.get(), std::make_unique<CGroupNode>());
            Link(far, MakeBoxFaceset(CVector3(50, 0, 50), CVector3(51, 1, 51)));
            root->SetLive(1);
            // Every box is computed before each step, so each step must mark what it moves.
            auto computeBoxes = [&] {
                CVector3 lo, hi;
                GetWalkBox(root.get(), lo, hi);
                ASSERT_TRUE(IsWalkBoxCurrent(inner));
                ASSERT_TRUE(IsWalkBoxCurrent(inner->GetChildren().GetHead()));
            };
            computeBoxes();
            globals.Undo().BeginGroup(kStringAddingShape);
            move.run(inner, static_cast<CFacesetNode*>(inner->GetChildren().GetHead()), there - here);
            globals.Undo().EndGroup();
            bool moved = true;
            if (steps != Steps::kEdit) {
                computeBoxes();
                globals.Undo().Undo();
                moved = false;
            }
            if (steps == Steps::kEditUndoRedo) {
                computeBoxes();
                globals.Undo().Redo();
                moved = true;
            }
            const CVector3 now = moved ? there : here;
            const CVector3 was = moved ? here : there;

            // An Add where the box now is joins it (4.5 units, besides the far box); an Add
            // where it was leaves it as it is and stands apart (5 units).
            const CSceneSnapshot before = TakeSnapshot(*root);
            const size_t count = Facesets(root.get()).size();
            ASSERT_EQ(CShapeDescription::GetCube()->ApplyToNode(root.get(), toolScale, toolAt(now), PlanOptions(), 0), 1);
            EXPECT_NEAR(SceneVolume(root.get()), 1 + 4.5, 1e-9);
            EXPECT_EQ(Facesets(root.get()).size(), count);
            globals.Undo().Undo();
            ASSERT_EQ(TakeSnapshot(*root), before);
            ASSERT_EQ(CShapeDescription::GetCube()->ApplyToNode(root.get(), toolScale, toolAt(was), PlanOptions(), 0), 1);
            EXPECT_NEAR(SceneVolume(root.get()), 1 + 1 + 4, 1e-9);
            EXPECT_EQ(Facesets(root.get()).size(), count + 1);
            globals.Undo().Undo();
            EXPECT_EQ(TakeSnapshot(*root), before);
            globals.Undo().Clear();
        }
    }
}

// The walk answers the enclosure ray of a skipped face set from its box only where that is
// exact; elsewhere it visits the face set. A lone face above a cavity's test point flips the
// parity, so an Extract inside a box under it carves nothing, as a walk of every face finds.
TEST_F(WalkBoxTest, BoxedWalkGivesWhatAWalkOfEveryFaceGives)
{
    struct Case {
        const char* name;
        CVector3 scale, at;
        int extract;
    };
    const std::vector<Case> cases = {
        {"cavity under a lone face", CVector3(1, 1, 1), CVector3(4.5, 4.5, 4.5), 1},
        {"cavity beside the lone face", CVector3(1, 1, 1), CVector3(1, 1, 1), 1},
        {"add across the big box", CVector3(3.5, 2, 2), CVector3(8, 4, 4), 0},
        {"add apart from everything", CVector3(1, 1, 1), CVector3(30, 0, 30), 0},
        {"extract across three boxes", CVector3(20, 0.6, 0.6), CVector3(-5, 2.2, 2.2), 1},
    };
    auto build = [](bool live) {
        auto root = live ? MakeLiveRoot() : MakeRoot();
        auto* group = Link(root.get(), std::make_unique<CGroupNode>());
        Link(group, MakeBoxFaceset(CVector3(0, 0, 0), CVector3(10, 10, 10)));
        auto* above = Link(root.get(), std::make_unique<CGroupNode>());
        // Facing down, above the first cavity only.
        Link(above, BuildFaceset({{4, 20, 4}, {6, 20, 4}, {6, 20, 6}, {4, 20, 6}}));
        auto* row = Link(root.get(), std::make_unique<CGroupNode>());
        Link(row, MakeBoxFaceset(CVector3(12, 0, 0), CVector3(13, 10, 10)));
        Link(row, MakeBoxFaceset(CVector3(-3, 2, 2), CVector3(-2, 3, 3)));
        if (live)
            root->SetLive(1);
        return root;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto live = build(true);
        auto plain = build(false);
        // Boxes computed first, then the application.
        CVector3 lo, hi;
        GetWalkBox(live.get(), lo, hi);
        const int a = CShapeDescription::GetCube()->ApplyToNode(live.get(), c.scale, FrameAt(c.at), PlanOptions(), c.extract);
        const int b = CShapeDescription::GetCube()->ApplyToNode(plain.get(), c.scale, FrameAt(c.at), PlanOptions(), c.extract);
        EXPECT_EQ(a, b);
        globals.Undo().Clear();
        live->SetLive(0);  // the snapshots then differ only where the faces do
        EXPECT_EQ(TakeSnapshot(*live), TakeSnapshot(*plain));
    }
}
