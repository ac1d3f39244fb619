#pragma once

#include "plan/PlanObj.h"

class CPlanObjPosit;

// Hit parts of the manipulator's handles: the move point, the six resize jacks and the six
// rotate rods, each group of six in the order X+, Y+, Z+, X−, Y−, Z−.
inline constexpr int kManipMovePoint = 1;
inline constexpr int kManipFirstJack = 4;
inline constexpr int kManipLastJack = 9;
inline constexpr int kManipFirstRod = 28;
inline constexpr int kManipLastRod = 33;

// Drag codes that the keys held at the press make of the hit parts: the move point with Ctrl
// (free move) and with Shift (skew), the jacks with Ctrl (free), Shift (symmetric) or both,
// the rods with Ctrl (free rotation).
inline constexpr int kManipFreeMove = 2;
inline constexpr int kManipSkew = 3;
inline constexpr int kManipFirstFreeJack = 10;
inline constexpr int kManipFirstSymmetricJack = 16;
inline constexpr int kManipFirstFreeSymmetricJack = 22;
inline constexpr int kManipLastFreeSymmetricJack = 27;
inline constexpr int kManipFirstFreeRod = 34;
inline constexpr int kManipLastFreeRod = 39;

// The drag code of a hit part with the key state of the press (MK_CONTROL, MK_SHIFT).
int ManipDragCode(int nHitPart, UINT nKeyFlags);
// The undo name (string id) of a drag code; 0 for codes that are none.
UINT ManipUndoName(int nCode);

// The handles that the plan shows on the current positioned object and on the shape tool. Its
// placement is the frame of the target's box (origin at the box centre, the target's axes) and
// its size the box's extent along each axis. It draws itself in both panes, is hit before the
// positioned objects, and carries its drags out on the target. At most one exists at a time.
class CPlanObjManip : public CPlanObj {
public:
    // Binds to the target and becomes the current manipulator; the caller detaches the old one
    // first and then attaches this one.
    CPlanObjManip(CFrame placement, CVector3 size, CPlanObjPosit* pTarget);
    ~CPlanObjManip() override;

    static CPlanObjManip* s_pCurrent;

    // ---- overridden operations ----
    void Draw(CDC* pDC, CPlanView* pPane) override;
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanManip; }
    // The handles, then the target's outline.
    void DrawFeedback(CPlan* pPlan) override;
    int HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset) override;
    // The target's box widened by the six jacks; answers FALSE (the handles are no content).
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    BOOL Validate(CPlan* pPlan) override;
    BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    BOOL Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void CancelDrag(CPlan* pPlan) override;
    void OnDblClk(int nPart, CPlanView* pPane) override;
    CRect* GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D point) override;
    UINT GetMenuId(int nPart, CPlanView* pPane) override;
    void GetName(int nPart, std::string& text) override;
    UINT GetCursorId(int nPart) override;
    UINT GetHelpId(int) override { return kHelpPlanManip; }
    BOOL GetPositionText(CPlanView* pPane, QString& text) override;
    BOOL GetSizeText(CPlanView* pPane, QString& text) override;
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override;
    void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point) override;

    // Turns the handles to the plan's axes and has the target align itself.
    void AlignToPlan(CPlanView* pPane);
    // The jack's position in plan coordinates (parts 4 to 9; 0 otherwise), and its client point.
    CVector3 GetHandlePoint(int nPart, CPlanView* pPane) const;
    POINT GetHandleClientPoint(int nPart, CPlanView* pPane) const;
    // Takes placement and size from the target's node: the box's middle with unit axes and the
    // box's extents in world units. Nothing when the node's box is flat or not finite.
    void RefitToTarget(CPlan* pPlan);

    // Numpad + and −: the current manipulator's target enlarged or reduced by 1.2, about its
    // base centre or, with Shift, its centre, as one undo step; the handles refitted. Message 222
    // when the result would leave the scene limits. Nothing without a manipulator.
    static void ScaleTargetByKey(CPlan* pPlan, BOOL bEnlarge, BOOL bShift);

    CPlanObjPosit* GetTarget() const { return m_pTarget; }
    void ClearTarget() { m_pTarget = nullptr; }

    // ---- fields ----
    CPlanObjPosit* m_pTarget = nullptr;
    CFrame m_pendingPlacement{kZeroVector, kZeroVector, kZeroVector, kZeroVector};
    CVector3 m_pendingSize{0, 0, 0};

    // Widens the box by the move point and the six jacks, in plan coordinates.
    void WidenByHandles(CPlan* pPlan, CBox3& box) const;

private:
    // The plan of a pane (the panes know theirs).
    static CPlan* PlanOf(CPlanView* pPane);
};
