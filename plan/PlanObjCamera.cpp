#include "plan/PlanObjCamera.h"

#include "model/CameraNode.h"
#include "plan/Plan.h"

void OrthonormalizeCameraFrame(CFrame& frame)
{
    const double zl = Length(frame.Z);
    if (!(zl > 0))
        return;
    const CVector3 z = frame.Z / zl;
    const CVector3 x = Cross(frame.Y, z);
    const double xl = Length(x);
    if (!(xl > 0))
        return;
    frame.Z = z;
    frame.X = x / xl;
    frame.Y = Cross(frame.Z, frame.X);
}

CPlanObjCamera::CPlanObjCamera() = default;

CPlanObjCamera::CPlanObjCamera(const std::string& name, CFrame placement, CCameraNode* pCamera, CPlanObjPosit* pOwner,
                               BOOL bActive)
    : CPlanObjNode(placement, CVector3{0, 0, 0}, pCamera, pOwner, 1), m_bActive(bActive), m_name(name)
{
    if (pCamera != nullptr)
        m_dViewAngle = pCamera->GetViewAngle();
}

void CPlanObjCamera::Draw(CDC*, CPlanView*)
{
    // Cameras are drawn by the cameras' own tools.
}

void CPlanObjCamera::Detach(CPlan* pPlan, BOOL bRedraw)
{
    CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw);
}

BOOL CPlanObjCamera::GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset)
{
    if (bReset)
        *pBox = kEmptyBox;
    if ((nKindMask & kPlanCamera) == 0 || pPlan == nullptr)
        return FALSE;
    const CVector3 p = InverseTransformPoint(m_placement.O, pPlan->m_geometry.m_orientation);
    WidenRange(pBox->minX, pBox->maxX, p.x);
    WidenRange(pBox->minY, pBox->maxY, p.y);
    WidenRange(pBox->minZ, pBox->maxZ, p.z);
    return FALSE;
}

BOOL CPlanObjCamera::OnBeginDrag(CPlan*, int, UINT, BOOL)
{
    return FALSE;
}

void CPlanObjCamera::ApplyStep(CPlan*, CVector3, CVector3, CVector3)
{
    m_placement = m_pendingPlacement;
    m_dViewAngle = m_dPendingViewAngle;
}
