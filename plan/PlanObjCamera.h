#pragma once

#include "plan/PlanObj.h"

#include <string>

class CCameraNode;

// Makes the frame orthonormal about its viewing direction: origin kept, Z normalised,
// X = normalise(Y × Z) with the frame's own Y, then Y = Z × X. A degenerate frame (zero Z, or Y
// along Z) is left as it is.
void OrthonormalizeCameraFrame(CFrame& frame);

// A camera of the scene on the plan. It carries its placement (the camera's world frame made
// orthonormal), its view angle, name and active mark; its drawing and behaviour come with the
// cameras' own tools. GetExtents always answers FALSE.
class CPlanObjCamera : public CPlanObjNode {
public:
    CPlanObjCamera();
    CPlanObjCamera(const std::string& name, CFrame placement, CCameraNode* pCamera, CPlanObjPosit* pOwner, BOOL bActive);

    void Draw(CDC* pDC, CPlanView* pPane) override;
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanCamera; }
    // The camera's position, in plan coordinates, widens the box; the answer stays FALSE.
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;

    double m_dViewAngle = 0.0;
    CFrame m_pendingPlacement = kIdentityFrame;
    double m_dPendingViewAngle = 0.0;
    BOOL m_bActive = FALSE;
    std::string m_name;
};
