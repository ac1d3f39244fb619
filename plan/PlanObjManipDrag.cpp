// The manipulator's drags: the move point moves or skews its target, a jack resizes it along
// one axis, a rod turns it about the pane's normal. The keys held at the press choose snapped or
// free, one-sided or symmetric; the drag code stays in the hit part for the whole drag.

#include "plan/PlanObjManip.h"

#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <cmath>

namespace {

// A move, skew or size change of no more than this changes nothing; a snapped rotation step of
// no more than kRotationThreshold does nothing.
constexpr double kChangeThreshold = 0.00256;
constexpr double kRotationThreshold = 0.01;
constexpr double kSizeFloor = 0.01;
constexpr int kJackPixels = 16;
const double kRotationStep = 3.1415926535898 * (1.0 / 30.0);

// v without its part along the unit normal n: its part in the pane's plane.
CVector3 Projected(const CVector3& v, const CVector3& n)
{
    return v - n * Dot(v, n);
}

// The unsigned angle between two vectors, in [0, π].
double UnsignedAngle(const CVector3& a, const CVector3& b)
{
    return std::atan2(Length(Cross(a, b)), Dot(a, b));
}

// The signed angle from `from` to `to` about n: positive when n·(from × to) > 0.
double SignedAngle(const CVector3& from, const CVector3& to, const CVector3& n)
{
    const double theta = UnsignedAngle(to, from);
    return Dot(n, Cross(from, to)) > 0 ? theta : -theta;
}

CVector3& AxisOf(CFrame& f, int axis)
{
    return axis == 0 ? f.X : axis == 1 ? f.Y : f.Z;
}

double& SizeOf(CVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

CVector3 UnitAxis(int axis)
{
    return axis == 0 ? kUnitX : axis == 1 ? kUnitY : kUnitZ;
}

bool IsFiniteVector(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteFrame(const CFrame& f)
{
    return IsFiniteVector(f.O) && IsFiniteVector(f.X) && IsFiniteVector(f.Y) && IsFiniteVector(f.Z);
}

// The pane a step belongs to: the top pane when its normal, in plan coordinates, is vertical.
bool IsTopPaneStep(const CPlan* plan, const CVector3& normal)
{
    const CVector3 n = Normalize(InverseTransformVector(normal, plan->m_geometry.m_orientation));
    return n.IsNear(kUnitY);
}

CPoint2D StepCoords(bool top, const CVector3& p)
{
    return top ? CPoint2D{p.x, p.z} : CPoint2D{p.x, p.y};
}

void SetStepCoords(bool top, CVector3& p, const CPoint2D& q)
{
    p.x = q.x;
    (top ? p.z : p.y) = q.y;
}

// The snapping step of the grid when snapping is on, 0 otherwise.
double GridStep()
{
    if (!g_PlanSettings.bGridActive || g_PlanSettings.nGridSnap < 1)
        return 0.0;
    return g_PlanSettings.dGridSize / g_PlanSettings.nGridSnap;
}

double SnapToStep(double v, double step)
{
    const double snapped = std::floor(v / step + 0.5) * step;
    return std::isfinite(snapped) ? snapped : v;
}

} // namespace

BOOL CPlanObjManip::OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL)
{
    CPlanObjPosit* target = m_pTarget;
    if (target == nullptr)
        return FALSE;
    {
        CWaitCursor wait;
        target->GetExtents(pPlan, &target->m_extents, kAllKinds, TRUE);
    }
    target->m_bSmallOnScreen = target->IsSmallOnScreen(pPlan);
    if (!target->m_bSmallOnScreen) {
        AfxMessageBox(IDS_OBJECT_TOO_LARGE_TO_DRAG, MB_OK);
        return FALSE;
    }
    target->m_bDragStarted = TRUE;
    target->m_savedPlacement = target->m_placement;
    target->m_savedSize = target->m_size;
    m_nHitPart = ManipDragCode(m_nHitPart, nKeyFlags);
    // A target that refuses leaves no drag running: without it there would be no undo group.
    if (!target->BeginDrag(pPlan, nMode, nKeyFlags, TRUE, FALSE))
        return FALSE;
    if (target->GetType() == kPlanPosit) {
        if (CUndoManager* undo = GetCurrentUndoManager()) {
            undo->BeginGroup(ManipUndoName(m_nHitPart));
            target->m_bUndoGroupOpen = TRUE;
        }
    }
    return TRUE;
}

BOOL CPlanObjManip::ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axisX)
{
    CPlanObjPosit* target = m_pTarget;
    if (target == nullptr || pPlan == nullptr)
        return FALSE;
    m_pendingPlacement = m_placement;
    m_pendingSize = m_size;
    const double l = pPlan->PixelsToLength(kJackPixels);
    const bool top = IsTopPaneStep(pPlan, normal);
    const CFrame& orientation = pPlan->m_geometry.m_orientation;
    const CVector3 n = Normalize(normal);
    const CVector3& o = m_placement.O;
    CVector3& h = m_hitOffset;
    const int code = m_nHitPart;
    // The plan's X axis that rod angles are measured from.
    const CVector3 xp = LengthSquared(axisX) > 0 ? Normalize(axisX) : Normalize(orientation.X);

    if (code == kManipMovePoint || code == kManipFreeMove) {
        const CVector3 c = o + h + move;
        h += move;
        CVector3 p = InverseTransformPoint(c, orientation);
        CPoint2D q = StepCoords(top, p);
        if (code == kManipMovePoint)
            SnapToHalfGrid(q);
        SetStepCoords(top, p, q);
        m_pendingPlacement.O = TransformPoint(p, orientation);
        const CVector3 d = m_pendingPlacement.O - o;
        if (!(Length(d) > kChangeThreshold))
            return FALSE;
        target->ComputeStep(pPlan, d, n, CVector3{0, 0, 0});
        h -= d;
        return TRUE;
    }

    if (code == kManipSkew) {
        const double sy = m_size.y;
        if (!(sy > 0))
            return FALSE;
        const CVector3 b = TransformPoint(CVector3{0, -sy / 2, 0}, m_placement);
        const CVector3 c = o + h + move;
        h += move;
        m_pendingPlacement.O = c;
        const CVector3 d = c - o;
        if (!(Length(d) > kChangeThreshold))
            return FALSE;
        const CVector3 a = b - c;
        const CVector3& x = m_placement.X;
        const CVector3& y = m_placement.Y;
        const CVector3& z = m_placement.Z;
        const double det = Dot(Cross(y, z), x);
        if (!(std::abs(det) > 0))
            return FALSE;
        const double ay = Dot(a, Cross(z, x)) / det;
        if (!(ay < kChangeThreshold))
            return FALSE;
        const double lift = Length(c - b);
        if (!(lift > 0))
            return FALSE;
        m_pendingPlacement.Y = (c - b) / lift;
        // The new centre lies halfway up the new height.
        m_pendingSize.y = 2 * Length(a);
        if (!IsFiniteFrame(m_pendingPlacement) || !IsFiniteVector(m_pendingSize))
            return FALSE;
        target->SetPlacement(pPlan, m_pendingPlacement, m_pendingSize);
        h -= d;
        return TRUE;
    }

    if (code >= kManipFirstJack && code <= kManipLastFreeSymmetricJack) {
        const int index = (code - kManipFirstJack) % 6;
        const bool symmetric = code >= kManipFirstSymmetricJack;
        const bool snapped = (code >= kManipFirstJack && code <= kManipLastJack)
                             || (code >= kManipFirstSymmetricJack && code < kManipFirstFreeSymmetricJack);
        const int axis = index % 3;
        const bool minusEnd = index >= 3;
        const CVector3 unsignedAxis = AxisOf(m_placement, axis);
        const CVector3 u = minusEnd ? -unsignedAxis : unsignedAxis;
        const double s = SizeOf(m_size, axis);
        // A flat axis has no size to scale from.
        if (!(s > 0) || !std::isfinite(s))
            return FALSE;
        const CVector3 g = u * (s / 2 + l);
        const CVector3 gp = Projected(g, n);
        const CVector3 hp = Projected(h, n);
        const CVector3 ap = Normalize(Projected(unsignedAxis, n));
        const CVector3 r = (hp + move) - gp;
        const double along = Dot(u, ap);
        if (!(std::abs(along) > 0))
            return FALSE;
        const double step = GridStep();
        const double minimum = step > 0 ? step : l / 2;
        double s2 = s + (symmetric ? 2.0 : 1.0) * Dot(ap, r) / along;
        s2 = std::max(s2, minimum);
        h += u * (Dot(ap, move) / along);
        if (snapped && step > 0)
            s2 = SnapToStep(s2, step);
        const double ds = s2 - s;
        if (!(std::abs(ds) > kChangeThreshold) || !std::isfinite(s2))
            return FALSE;
        if (symmetric) {
            target->ScaleAboutCentre(pPlan, UnitAxis(axis), s2 / s);
        } else {
            if (s2 <= kSizeFloor)
                return FALSE;
            const CVector3 c = u * (ds / 2);
            m_pendingPlacement.O = o + c;
            h -= c;
            target->ScaleFromSide(pPlan, UnitAxis(axis), s2 / s, c, minusEnd ? TRUE : FALSE);
        }
        SizeOf(m_pendingSize, axis) = s2;
        return TRUE;
    }

    if (code >= kManipFirstRod && code <= kManipLastRod) {
        h += move;
        const CVector3 hp = Projected(h, n);
        const double phi = SignedAngle(xp, hp, n);
        const double snappedPhi = std::floor(phi / kRotationStep + 0.5) * kRotationStep;
        const int index = code - kManipFirstRod;
        const int axis = index % 3;
        CVector3 w = AxisOf(m_placement, axis);
        if (index >= 3)
            w = -w;
        const CVector3 r0 = Projected(w * (SizeOf(m_size, axis) / 2 + l), n);
        const double phi0 = SignedAngle(xp, r0, n);
        const double delta = snappedPhi - phi0;
        if (!(std::abs(delta) > kRotationThreshold))
            return FALSE;
        OrbitFrame(m_pendingPlacement, o, n, delta);
        target->ComputeRotation(pPlan, o, n, delta);
        return TRUE;
    }

    if (code >= kManipFirstFreeRod && code <= kManipLastFreeRod) {
        const CVector3 hp = Projected(h, n);
        const double sigma = Dot(n, Cross(hp, move)) > 0 ? 1.0 : -1.0;
        const double alpha = UnsignedAngle(hp + move, hp);
        OrbitFrame(m_pendingPlacement, o, n * sigma, alpha);
        h += move;
        target->ComputeRotation(pPlan, o, n * sigma, alpha);
        return TRUE;
    }
    return FALSE;
}

BOOL CPlanObjManip::Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle)
{
    m_pendingPlacement = m_placement;
    m_pendingSize = m_size;
    OrbitFrame(m_pendingPlacement, centre, axis, angle);
    if (m_pTarget != nullptr)
        m_pTarget->Rotate(pPlan, centre, axis, angle);
    return TRUE;
}

void CPlanObjManip::ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    m_placement = m_pendingPlacement;
    m_size = m_pendingSize;
    if (m_pTarget != nullptr)
        m_pTarget->ApplyStep(pPlan, move, normal, axis);
    // The handles' area follows them (the target's box of this step widened by the handles),
    // so that the end of the drag repaints where they are.
    m_extents = m_pTarget != nullptr ? m_pTarget->m_extents : kEmptyBox;
    WidenByHandles(pPlan, m_extents);
}

void CPlanObjManip::NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    if (m_pTarget != nullptr)
        m_pTarget->NotifyStep(pPlan, move, normal, axis);
}

void CPlanObjManip::CancelDrag(CPlan* pPlan)
{
    CPlanObj::CancelDrag(pPlan);
    if (m_pTarget != nullptr)
        m_pTarget->CancelDrag(pPlan);
}

BOOL CPlanObjManip::Validate(CPlan* pPlan)
{
    if (m_pTarget == nullptr)
        return TRUE;
    BOOL r = FALSE;
    {
        CWaitCursor wait;
        r = m_pTarget->EndDrag(pPlan);
    }
    if (!r)
        CancelDrag(pPlan);
    return r;
}
