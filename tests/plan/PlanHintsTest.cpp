// The plan's rebuild from the document and its hints 0, 1, 3 and 6 in the real main window, on
// scenes built in code: what the plan objects hold, which outline a placement change moves,
// where the highlight and the view go, and hints about nodes that have no plan object.

#include "tests/plan/PlanFixture.h"

#include "plan/PlanObjPosit.h"
#include "platform/CmdUI.h"
#include "tests/support/SceneBuilders.h"

#include <algorithm>

namespace vireon::test {
namespace {

CFrame At(double x, double y, double z)
{
    CFrame f = kIdentityFrame;
    f.O = {x, y, z};
    return f;
}

class PlanHintsTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        Start();
        CRootNode* root = m_doc->GetSceneRoot();
        m_pRoomA = Link(root, MakeNamedPosit("A", At(0, 0, 0)));
        Link(m_pRoomA, MakeBoxFaceset({-5, 0, -4}, {5, 3, 4}));
        m_pTable = Link(m_pRoomA, MakeNamedPosit("Table", At(1, 0, 1)));
        m_pTableFaces = Link(m_pTable, MakeBoxFaceset({-1, 0, -0.5}, {1, 0.8, 0.5}));
        m_pRoomB = Link(root, MakeNamedPosit("B", At(200, 0, 0)));
        Link(m_pRoomB, MakeBoxFaceset({-4, 0, -3}, {4, 3, 3}));
        m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    }
    CPlanObjPosit* Of(CSceneNode* node)
    {
        return dynamic_cast<CPlanObjPosit*>(CPlanObjPosit::FindPlanObjForNode(&Plan(), node));
    }
    int PositCount()
    {
        return static_cast<int>(std::count_if(Plan().m_root.GetChildren().begin(), Plan().m_root.GetChildren().end(),
                                              [](CPlanObj* o) { return o->GetType() == kPlanPosit; }));
    }
    BOOL FitObjectEnabled()
    {
        CCmdUI ui;
        ui.m_nID = ID_PLAN_FIT_OBJECT;
        Plan().OnUpdateFitObject(&ui);
        return ui.m_bEnabled;
    }

    CPositNode* m_pRoomA = nullptr;
    CPositNode* m_pTable = nullptr;
    CFacesetNode* m_pTableFaces = nullptr;
    CPositNode* m_pRoomB = nullptr;
};

TEST_F(PlanHintsTest, StructureHintBuildsAnObjectForEveryPositionedNode)
{
    EXPECT_EQ(PositCount(), 4);  // the root, both rooms and the table
    for (CSceneNode* node : {static_cast<CSceneNode*>(m_doc->GetSceneRoot()), static_cast<CSceneNode*>(m_pRoomA),
                             static_cast<CSceneNode*>(m_pTable), static_cast<CSceneNode*>(m_pRoomB)})
        ASSERT_NE(Of(node), nullptr);
    EXPECT_EQ(Of(m_pRoomA)->m_topOutline.size(), 8u);  // each wall's top and bottom edge
    EXPECT_EQ(Of(m_pRoomA)->m_sideOutline.size(), 12u);
    EXPECT_EQ(Of(m_pTable)->m_pOwner, Of(m_pRoomA));
    EXPECT_EQ(Of(m_doc->GetSceneRoot())->m_nHighlight, kHighlightCurrent);
    EXPECT_EQ(Of(m_pRoomB)->m_nHighlight, kHighlightInside);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightDeeper);
    EXPECT_EQ(Plan().m_sceneExtents.minX, -5);
    EXPECT_EQ(Plan().m_sceneExtents.maxX, 204);
    // A second hint rebuilds without keeping any old object.
    m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(PositCount(), 4);
}

TEST_F(PlanHintsTest, PlacementHintMovesOnlyThatObjectsOutline)
{
    const auto roomA = Of(m_pRoomA)->m_topOutline;
    const auto tableBefore = Of(m_pTable)->m_topOutline;
    const auto roomB = Of(m_pRoomB)->m_topOutline;
    m_pTable->SetFrame(At(2, 0, 1));
    m_doc->UpdateAllViewsEx(nullptr, kHintPlacement, m_pTable);
    const auto& tableAfter = Of(m_pTable)->m_topOutline;
    ASSERT_EQ(tableAfter.size(), tableBefore.size());
    for (size_t i = 0; i < tableAfter.size(); ++i) {
        EXPECT_DOUBLE_EQ(tableAfter[i].x1, tableBefore[i].x1 + 1);
        EXPECT_DOUBLE_EQ(tableAfter[i].y1, tableBefore[i].y1);
    }
    EXPECT_EQ(Of(m_pTable)->m_placement.O, (CVector3{2, 0, 1}));
    EXPECT_EQ(Of(m_pRoomA)->m_topOutline.size(), roomA.size());
    EXPECT_EQ(Of(m_pRoomA)->m_topOutline[0].x1, roomA[0].x1);
    EXPECT_EQ(Of(m_pRoomB)->m_topOutline[0].x1, roomB[0].x1);
    EXPECT_EQ(Of(m_pTable)->m_extents.minX, 1);
}

TEST_F(PlanHintsTest, CurrentNodeHintMovesTheHighlightAndBringsTheObjectIntoView)
{
    m_doc->SetCurrentNode(m_pRoomB);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Of(m_pRoomB)->m_nHighlight, kHighlightCurrent);
    EXPECT_EQ(Of(m_doc->GetSceneRoot())->m_nHighlight, kHighlightNone);
    EXPECT_EQ(Of(m_pRoomA)->m_nHighlight, kHighlightNone);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightNone);
    EXPECT_EQ(Plan().m_objectExtents.minX, 196);
    EXPECT_EQ(Plan().m_objectExtents.maxX, 204);
    EXPECT_TRUE(FitObjectEnabled());
    const CPlanRect visible = Pane().GetVisibleRect();
    EXPECT_LE(visible.uMin, 200);
    EXPECT_GE(visible.uMax, 200);
    EXPECT_EQ(Of(m_pRoomB)->m_size, (CVector3{8, 3, 6}));

    // Selecting the current object's parent leaves it in state 3; its own node changes nothing.
    m_doc->SetCurrentNode(m_pTable);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightCurrent);
    EXPECT_EQ(Of(m_pRoomB)->m_nHighlight, kHighlightNone);
    m_doc->SetCurrentNode(m_pRoomA);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Of(m_pRoomA)->m_nHighlight, kHighlightCurrent);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightInside);
    EXPECT_TRUE(CPlanObjPosit::SelectNodeInPlan(&Plan(), m_pRoomA));
    EXPECT_EQ(Of(m_pRoomA)->m_nHighlight, kHighlightCurrent);
}

TEST_F(PlanHintsTest, NodesWithoutPlanObjectsChangeNothing)
{
    // A face set made current: its enclosing object takes the highlight.
    m_doc->SetCurrentNode(m_pTableFaces);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightCurrent);
    // A node the plan has never seen, and a face set: hint 3 is ignored.
    auto stray = MakePosit(At(5, 5, 5));
    const auto before = Of(m_pTable)->m_topOutline.size();
    m_doc->UpdateAllViewsEx(nullptr, kHintPlacement, stray.get());
    m_doc->UpdateAllViewsEx(nullptr, kHintPlacement, m_pTableFaces);
    EXPECT_EQ(Of(m_pTable)->m_topOutline.size(), before);
    // No current node: the highlight stays, nothing crashes.
    m_doc->SetCurrentNode(nullptr);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightCurrent);
    // A stray current node: no object found anywhere up its owners.
    m_doc->SetCurrentNode(stray.get());
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Of(m_pTable)->m_nHighlight, kHighlightCurrent);
    // With the objects gone from the plan, no current object: Fit Object disables.
    Plan().m_root.RemoveKinds(kCamerasAndPosits, &Plan(), TRUE);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Plan().m_objectExtents.maxX, 0);
    EXPECT_FALSE(FitObjectEnabled());
}

TEST_F(PlanHintsTest, NewRootHintRebuildsAndFits)
{
    Geometry().m_dZoom = 200;
    m_doc->UpdateAllViewsEx(nullptr, kHintNewRoot, HintNumber(kNewRootScene));
    EXPECT_EQ(PositCount(), 4);
    const CPlanRect visible = Pane().GetVisibleRect();
    EXPECT_LE(visible.uMin, -5);
    EXPECT_GE(visible.uMax, 204);
}

TEST_F(PlanHintsTest, RecalcFromNodeTakesTheWorldFrameAndTheScaledBox)
{
    CFrame scaled = At(3, 0, 0);
    scaled.X = {2, 0, 0};
    m_pTable->SetFrame(scaled);
    CPlanObjPosit* table = Of(m_pTable);
    table->RecalcFromNode(&Plan());
    EXPECT_EQ(table->m_placement.O, (CVector3{3, 0, 0}));
    EXPECT_EQ(table->m_size, (CVector3{4, 0.8, 1}));
    EXPECT_EQ(table->m_centre, (CVector3{0, 0.4, 0}));
    // A flat box gives nothing.
    CPositNode* flat = Link(m_doc->GetSceneRoot(), MakePosit(At(9, 9, 9)));
    Link(flat, MakeSquareFaceset());
    CPlanObjPosit object(kIdentityFrame, CVector3{0, 0, 0}, flat, nullptr, 1);
    object.RecalcFromNode(&Plan());
    EXPECT_EQ(object.m_placement, kIdentityFrame);
    EXPECT_FALSE(object.GetNodeBox(nullptr, nullptr));
}

} // namespace
} // namespace vireon::test
