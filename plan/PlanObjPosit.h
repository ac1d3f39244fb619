#pragma once

#include "plan/PlanGeometry.h"
#include "plan/PlanObjList.h"

#include <vector>

class CPlanProjector;

// Highlight states of positioned objects.
inline constexpr int kHighlightNone = 0;
inline constexpr int kHighlightCurrent = 2;
inline constexpr int kHighlightInside = 3;
inline constexpr int kHighlightDeeper = 4;

// The shared table of counts of 2 that outline drawing passes to PolyPolyline; the plan's
// constructor fills it.
inline constexpr int kSharedCountTable = 5000;
extern DWORD g_planCountTable[kSharedCountTable];
void FillPlanCountTable();

// Whether the plan point lies within t of the segment: at most t off its line, and at most t
// before its start or past its end. A zero-length segment is hit within t of its point.
bool IsNearSegment(const PlanSegment& s, CPoint2D point, double t);

// The plan object of a positioned node: a room, an object, or the scene root ("Scene"). It
// draws the node's walls as a top and a side outline coloured by its relation to the current
// object, is hit on the outline, shows its height bar on the ruler, and keeps the objects that
// move with it in its child list (they also live in the root list, which owns them).
class CPlanObjPosit : public CPlanObjNode {
public:
    CPlanObjPosit();
    CPlanObjPosit(CFrame placement, CVector3 size, CSceneNode* pNode, CPlanObjPosit* pOwner, int nUpToDate);
    ~CPlanObjPosit() override;

    // ---- overridden operations ----
    void DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler) override;
    void Draw(CDC* pDC, CPlanView* pPane) override;
    // Sends the Delete command to the main window: the document deletes its current node, and
    // the plan's rebuild removes the object (PlanObjPositCommands.cpp).
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanPosit; }
    int HitTestRuler(CPlanRulerView* pRuler, double height, int x) override;
    int HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset) override;
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    // Moving, rotating and resizing (PlanObjPositEdit.cpp).
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    BOOL Validate(CPlan* pPlan) override;
    BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    BOOL SetPlacement(CPlan* pPlan, CFrame placement, CVector3 size) override;
    void ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    BOOL Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    // Restores the placement and size of the press, the node's frame exactly, and aborts the
    // undo group; a repeat does nothing more.
    void CancelDrag(CPlan* pPlan) override;
    // Makes the object's node current (the direct child of the current object for a deeper one).
    void OnDblClk(int nPart, CPlanView* pPane) override;
    CRect* GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler) override;
    CRect* GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D point) override;
    UINT GetMenuId(int nPart, CPlanView* pPane) override;
    void GetName(int nPart, std::string& text) override;
    UINT GetCursorId(int nPart) override;
    UINT GetHelpId(int nPart) override;
    BOOL GetRulerPositionText(CPlanRulerView* pRuler, QString& text) override;
    BOOL GetRulerSizeText(CPlanRulerView* pRuler, QString& text) override;
    void BuildMask(CPlanView* pPane, BOOL bVariant) override;
    // The context menu's commands and their updates (PlanObjPositCommands.cpp).
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override;
    void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point) override;

    // ---- operations this class adds ----
    virtual void ScaleAboutCentre(CPlan* pPlan, CVector3 axis, double ratio);
    virtual void ScaleFromSide(CPlan* pPlan, CVector3 axis, double ratio, CVector3 shift, BOOL bFromMinusEnd);
    virtual void Align(CPlan* pPlan);
    // Projects the node afresh and takes its outlines; with bStep the placement and size too,
    // otherwise into the pending ones.
    virtual void BuildOutline(CPlan* pPlan, BOOL bStep);
    virtual void RebuildOutline(CPlan* pPlan) { BuildOutline(pPlan, FALSE); }
    virtual void RebuildStepOutline(CPlan* pPlan) { BuildOutline(pPlan, TRUE); }
    virtual BOOL ScaleUniform(CPlan* pPlan, double factor, BOOL bKeepBottom);

    // ---- non-virtual ----
    // The Enlarge and Reduce commands: scaled by 1.2 or 1 / 1.2 about the bottom centre, one undo
    // step; nothing when the result would leave the scene limits.
    void EnlargeReduce(CPlan* pPlan, BOOL bEnlarge);
    // Placement, size and centre from the node, and a new manipulator when the node's box is
    // positive and finite on every axis and its world transform finite.
    void RecalcFromNode(CPlan* pPlan);
    // Gives the object a new manipulator at its node's box (the old one detached first); FALSE,
    // with none made, for a flat or non-finite box or frame.
    BOOL MakeManipulator(CPlan* pPlan);
    // The node's frame set live, committed or cancelled, each under the node's own lock.
    void SetNodeLive(const CFrame& frame);
    void CommitNode();
    void CancelNode();
    // The node's local frame for a world placement.
    CFrame LocalFrameFor(const CFrame& placement) const;
    void SetHighlight(int nState);
    // Moves the highlight from the current object to the node's object (or its nearest
    // enclosing node's object); TRUE.
    static BOOL SelectNodeInPlan(CPlan* pPlan, CSceneNode* pNode);
    // The centre and size of the node's box in its own coordinates; FALSE when it is flat,
    // empty or not finite.
    BOOL GetNodeBox(CVector3* pCentre, CVector3* pSize) const;
    void RefreshTree(CPlan* pPlan);
    void ComputeDragBox(CPlan* pPlan) { GetExtents(pPlan, &m_dragBox, kAllKinds, TRUE); }
    // Widens the box by the points of the outlines alone (top: x and z; side: y), in their
    // order; the children are not visited.
    void WidenByOutline(CBox3* pBox) const;
    // One refresh of a step from the pending placement: the subtree's outlines, the drag box,
    // the variant masks and, for a node, hint 3.
    void RefreshStep(CPlan* pPlan);
    void SwapMasks();
    void DrawOutlineTree(CDC* pDC, CPlanView* pPane, int dx, int dy);
    void MergeProjection(CPlanObjList* pProjected, BOOL bStep);
    // Whether the placement's Y axis stands within 0.01 of vertical (and the object is not the
    // scene root).
    BOOL IsUpright() const;

    static CPlanObjPosit* FindCurrentPlanObj(CPlan* pPlan);
    static CPlanObj* FindPlanObjForNode(CPlan* pPlan, CSceneNode* pNode);
    static CPlanObj* FindChildForNode(CPlanObjList* pList, CSceneNode* pNode);
    // The positioned object of the node or, when it has none, of its nearest enclosing node
    // that has one (walking the owner nodes); null when none is found.
    static CPlanObjPosit* FindPositForNode(CPlan* pPlan, CSceneNode* pNode);

    // ---- fields ----
    int m_nHighlight = kHighlightNone;
    CPlanObjList m_children;
    BOOL m_bUndoGroupOpen = FALSE;
    CFrame m_pendingPlacement = kIdentityFrame;
    CVector3 m_pendingSize{1, 1, 1};
    CBox3 m_dragBox{0, 0, 0, 0, 0, 0};
    std::vector<PlanSegment> m_topOutline;
    std::vector<PlanSegment> m_sideOutline;
    QImage m_maskImages[4];

protected:
    void PointMasksAtImages();

private:
    // The outline of a pane drawn with the offset and the pen selected.
    void DrawOutline(CDC* pDC, CPlanView* pPane, int dx, int dy) const;
    // The pen of the highlight state (screen or printed), or the shape tool's.
    void SelectOutlinePen(CDC* pDC, CPlanView* pPane) const;
    // The ruler bar's columns: 40–50 for an object, 50–60 for the shape tool.
    void GetRulerColumns(int& x1, int& x2) const;
};
