#pragma once

#include "plan/PlanObj.h"

#include <array>
#include <string>
#include <vector>

class CCameraNode;

// Makes the frame orthonormal about its viewing direction: origin kept, Z normalised,
// X = normalise(Y × Z) with the frame's own Y, then Y = Z × X. A degenerate frame (zero Z, or Y
// along Z) is left as it is.
void OrthonormalizeCameraFrame(CFrame& frame);

// The side view of a camera on the height ruler: eight point tables in ruler pixels.
struct CCameraRulerIcon {
    std::vector<POINT> body, window, crank, lensFront, lensRim, dot, latch, viewfinder;
};

// A camera of the scene on the plan: a disc at the camera's position with a short aim line in
// its viewing direction, drawn in XOR so that drawing twice erases. Dragging the disc (part 1)
// moves the camera, dragging the end of the line (part 2) turns it; on the height ruler the
// active camera shows its height mark (part 1) and its side-view icon, whose tilt handle
// (part 3) tilts it. The placement is the camera's world frame made orthonormal; the camera
// looks along −Z of it.
class CPlanObjCamera : public CPlanObjNode {
public:
    // Pixels: the aim line's length, the disc's hit half-width, the aim handle's hit half-width.
    static constexpr int kAimPixels = 16;
    static constexpr int kDiscHitPixels = 5;
    static constexpr int kAimHitPixels = 2;
    static constexpr double kDefaultViewAngle = 0.75;

    CPlanObjCamera();
    CPlanObjCamera(const std::string& name, CFrame placement, CCameraNode* pCamera, CPlanObjPosit* pOwner, BOOL bActive);

    void DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler) override;
    void Draw(CDC* pDC, CPlanView* pPane) override;
    void Attach(CPlan* pPlan) override;
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanCamera; }
    int HitTestRuler(CPlanRulerView* pRuler, double height, int x) override;
    int HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset) override;
    // The camera's position, in plan coordinates, widens the box; the answer stays FALSE.
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void CancelDrag(CPlan* pPlan) override;
    void OnDblClk(int nPart, CPlanView* pPane) override;
    CRect* GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler) override;
    CRect* GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D point) override;
    UINT GetMenuId(int nPart, CPlanView* pPane) override;
    void GetName(int nPart, std::string& text) override;
    UINT GetCursorId(int nPart) override;
    UINT GetHelpId(int nPart) override;
    BOOL GetRulerPositionText(CPlanRulerView* pRuler, QString& text) override;
    BOOL GetPositionText(CPlanView* pPane, QString& text) override;
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override;
    void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point) override;

    // A copy of the camera in the document's current object (one undo step "Create a Camera"),
    // 2 pixels' worth further on each axis.
    void Duplicate(CPlanView* pPane);
    CCameraNode* GetCamera() const;

    // ---- the height ruler ----
    // The row of the camera's height on a ruler whose top edge shows top.
    int RulerRow(double top) const;
    double GetPitch() const;
    void TransformRulerPoint(CPlanRulerView* pRuler, double pitch, POINT* pPoint) const;
    void BuildRulerIcon(CPlanRulerView* pRuler, double pitch, CCameraRulerIcon& icon) const;
    // The tilt that points the icon's tilt handle at the ruler point, as the pending placement.
    BOOL ComputeTilt(CPoint2D rulerPoint, CPlan* pPlan);
    BOOL TiltStep(CPlan* pPlan, CPoint2D rulerPoint);

    // ---- finders over the plan's root list ----
    static CPlanObjCamera* FindPlanCamera(CPlan* pPlan, const CCameraNode* pCamera);
    // The plan object of the shown root's free camera (the editing root's in object edit mode).
    static CPlanObjCamera* FindFreePlanCamera(CPlan* pPlan);
    static void ClearActivePlanCamera(CPlan* pPlan);
    // The 11 × 11 disc: white pixels inside, black corners; loaded once per process.
    static const QImage& CameraBitmap();

    double m_dViewAngle = 0.0;
    CFrame m_pendingPlacement = kIdentityFrame;
    double m_dPendingViewAngle = 0.0;
    BOOL m_bActive = FALSE;
    std::string m_name;

private:
    // Writes the placement into the camera node's frame, relative to its parent, under the
    // node's lock.
    void WriteNodeFrame(const CFrame& placement);
    // The placement's origin in the pane's plane (u, v) and the aim point's.
    CPoint2D PlanOrigin(CPlanView* pPane) const;
    CPoint2D PlanAim(CPlanView* pPane) const;
};
