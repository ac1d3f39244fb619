// The manipulator: its handles, their drawing, hit tests, cursors, names and status texts, and
// its place in the plan. Its drags are in PlanObjManipDrag.cpp.

#include "plan/PlanObjManip.h"

#include "doc/KvaDoc.h"
#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanProjector.h"
#include "plan/PlanView.h"
#include "platform/DC.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <cmath>

// Set by the constructor and cleared by the destructor only while it still points at the object
// being destroyed, so deleting an older manipulator does not lose a newer one.
CPlanObjManip* CPlanObjManip::s_pCurrent = nullptr;

namespace {

// The jacks' distance beyond the box faces, the move point's and the jacks' half sizes and hit
// tolerances, and the squared distance below which an axis seen end-on shows no handles.
constexpr int kJackPixels = 16;
// Used as client pixels when drawing and converted to plan lengths for hit tests, so the drawn and
// the sensitive areas change together.
constexpr int kMovePointPixels = 5;
constexpr int kJackHalfPixels = 3;
constexpr int kEndOnSquared = 100;
// Compared with an axis component, not a distance: an axis lying almost in the picture plane
// counts as neither near nor far, and both its rods are drawn solid.
constexpr double kDepthTolerance = 0.01;

const CVector3& AxisOf(const CFrame& f, int axis)
{
    // Index 0, 1, 2 means X, Y, Z here and in SizeOf alike, so one index picks an axis and its
    // matching size.
    return axis == 0 ? f.X : axis == 1 ? f.Y : f.Z;
}

double SizeOf(const CVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

CPoint2D PaneCoords(const CPlanView* pPane, const CVector3& p)
{
    CPoint2D q{0, 0};
    pPane->GetPlanCoords(q, p);
    return q;
}

// The six jacks of a placement (in any coordinates), with L the jacks' distance.
CVector3 JackPoint(const CFrame& f, const CVector3& size, int k, double l)
{
    // Jacks 0 to 2 sit on the plus ends of X, Y, Z and 3 to 5 on the minus ends: k = 4 gives axis
    // 1 with sign -1, the minus end of Y.
    const int axis = k % 3;
    const double sign = k < 3 ? 1.0 : -1.0;
    const CVector3& a = AxisOf(f, axis);
    // The half size is scaled by the axis length, but the gap l runs along the normalized axis, so
    // it stays the same for any axis length. An axis of length 2 with size 3 and l 0.5 puts the
    // jack 3.5 from the origin.
    return f.O + a * (sign * SizeOf(size, axis) / 2) + Normalize(a) * (sign * l);
}

// The jack's offset from the origin that hit tests report: ±A·(s/2 + L).
CVector3 JackOffset(const CFrame& f, const CVector3& size, int k, double l)
{
    const int axis = k % 3;
    const double sign = k < 3 ? 1.0 : -1.0;
    // Equals JackPoint less the origin when the axes have unit length, as RefitToTarget leaves
    // them: size 3 and l 0.5 give 2.0.
    return AxisOf(f, axis) * (sign * (SizeOf(size, axis) / 2 + l));
}

} // namespace

// Turns a hit part and the modifier keys into a drag code by shifting the part into a parallel
// range: the third jack with Ctrl becomes kManipFirstFreeJack + 2. The shifted ranges must
// therefore keep the order and length of the plain ones.
int ManipDragCode(int nHitPart, UINT nKeyFlags)
{
    const bool ctrl = (nKeyFlags & MK_CONTROL) != 0;
    const bool shift = (nKeyFlags & MK_SHIFT) != 0;
    const bool jack = nHitPart >= kManipFirstJack && nHitPart <= kManipLastJack;
    const bool rod = nHitPart >= kManipFirstRod && nHitPart <= kManipLastRod;
    if (ctrl && !shift) {
        if (nHitPart == kManipMovePoint)
            return kManipFreeMove;
        if (jack)
            return nHitPart + (kManipFirstFreeJack - kManipFirstJack);
        if (rod)
            return nHitPart + (kManipFirstFreeRod - kManipFirstRod);
    } else if (shift && !ctrl) {
        if (nHitPart == kManipMovePoint)
            return kManipSkew;
        if (jack)
            return nHitPart + (kManipFirstSymmetricJack - kManipFirstJack);
    } else if (ctrl && shift) {
        if (jack)
            return nHitPart + (kManipFirstFreeSymmetricJack - kManipFirstJack);
    }
    // Combinations without a code of their own, such as Shift on a rod or Ctrl+Shift on the move
    // point, fall back to the plain drag.
    return nHitPart;
}

UINT ManipUndoName(int nCode)
{
    if (nCode == kManipMovePoint || nCode == kManipFreeMove)
        return IDS_PLAN_UNDO_MOVE;
    if (nCode == kManipSkew)
        return IDS_PLAN_UNDO_SKEW;
    // One test spans every jack range from plain to free symmetric, so no code for another kind of
    // drag may be numbered between them.
    if (nCode >= kManipFirstJack && nCode <= kManipLastFreeSymmetricJack)
        return IDS_PLAN_UNDO_RESIZE;
    if (nCode >= kManipFirstRod && nCode <= kManipLastFreeRod)
        return IDS_PLAN_UNDO_ROTATE;
    return 0;
}

// ---- life ------------------------------------------------------------------------------------

CPlanObjManip::CPlanObjManip(CFrame placement, CVector3 size, CPlanObjPosit* pTarget)
    : CPlanObj(placement, size), m_pTarget(pTarget)
{
    if (m_pTarget != nullptr)
        m_pTarget->m_pManip = this;
    // At most one manipulator: a creator detaches the old one first; one left over loses its
    // target so that it can never act on it.
    if (s_pCurrent != nullptr && s_pCurrent != this && s_pCurrent->m_pTarget != nullptr) {
        // When both manipulators share a target, its link was already turned to the new one above,
        // so this comparison fails and the new link survives.
        if (s_pCurrent->m_pTarget->m_pManip == s_pCurrent)
            s_pCurrent->m_pTarget->m_pManip = nullptr;
        s_pCurrent->m_pTarget = nullptr;
    }
    s_pCurrent = this;
}

CPlanObjManip::~CPlanObjManip()
{
    // The link is cleared only if it still names this object; a newer manipulator may have taken
    // over the target.
    if (m_pTarget != nullptr && m_pTarget->m_pManip == this)
        m_pTarget->m_pManip = nullptr;
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

void CPlanObjManip::Detach(CPlan* pPlan, BOOL bRedraw)
{
    if (m_pTarget != nullptr && m_pTarget->m_pManip == this)
        m_pTarget->m_pManip = nullptr;
    // With the target dropped, the destructor has no link left to undo. The next call deletes this
    // object, so nothing may touch a member after it, nor may the caller use the pointer.
    m_pTarget = nullptr;
    CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw);
}

CPlan* CPlanObjManip::PlanOf(CPlanView* pPane)
{
    return pPane != nullptr ? pPane->GetPlan() : nullptr;
}

// ---- geometry --------------------------------------------------------------------------------

CVector3 CPlanObjManip::GetHandlePoint(int nPart, CPlanView* pPane) const
{
    CPlan* plan = PlanOf(pPane);
    // A part that is not a jack yields the zero point, which looks like any other position, so
    // callers check the part first.
    if (plan == nullptr || nPart < kManipFirstJack || nPart > kManipLastJack)
        return {0, 0, 0};
    // The placement is kept in world coordinates; the panes work in coordinates relative to the
    // plan's orientation.
    const CFrame p = RelativeFrame(m_placement, plan->m_geometry.m_orientation);
    return JackPoint(p, m_size, nPart - kManipFirstJack, plan->PixelsToLength(kJackPixels));
}

POINT CPlanObjManip::GetHandleClientPoint(int nPart, CPlanView* pPane) const
{
    // Needs a pane: GetHandlePoint accepts null, this call does not.
    return pPane->PlanToClient(PaneCoords(pPane, GetHandlePoint(nPart, pPane)));
}

// ---- drawing ---------------------------------------------------------------------------------

void CPlanObjManip::Draw(CDC* pDC, CPlanView* pPane)
{
    CPlan* plan = PlanOf(pPane);
    if (pDC->IsPrinting() || plan == nullptr)
        return;
    const CFrame p = RelativeFrame(m_placement, plan->m_geometry.m_orientation);
    const double l = plan->PixelsToLength(kJackPixels);
    // Drawing adds the picture scroll to the client points, whereas GetHandleClientPoint and
    // GetToolRect return them without it.
    const POINT scroll = pPane->GetPictureScroll();
    const auto client = [&](const CVector3& point) {
        POINT c = pPane->PlanToClient(PaneCoords(pPane, point));
        c.x += scroll.x;
        c.y += scroll.y;
        return c;
    };
    const POINT o = client(p.O);
    POINT jacks[6];
    for (int k = 0; k < 6; ++k)
        jacks[k] = client(JackPoint(p, m_size, k, l));

    const COLORREF text = RgbToColorRef(pPane->palette().color(QPalette::ButtonText).rgb());
    const COLORREF window = RgbToColorRef(pPane->palette().color(QPalette::Base).rgb());
    pDC->SelectPen(text);
    pDC->SelectBrush(window);
    pDC->Ellipse(o.x - kMovePointPixels, o.y - kMovePointPixels, o.x + kMovePointPixels + 1,
                 o.y + kMovePointPixels + 1);
    const auto rod = [&](const POINT& to, bool dotted) {
        // The rod leaves a possibly dotted pen selected, so the jack selects the solid one again.
        // Each jack is drawn after its rod, and its filled square covers the rod's end.
        pDC->SelectPen(text, 1, dotted ? PS_DOT : PS_SOLID);
        pDC->MoveTo(o.x, o.y);
        pDC->LineTo(to.x, to.y);
    };
    const auto jack = [&](const POINT& at) {
        pDC->SelectPen(text);
        pDC->Rectangle(at.x - kJackHalfPixels, at.y - kJackHalfPixels, at.x + kJackHalfPixels + 1,
                       at.y + kJackHalfPixels + 1);
    };
    for (int axis = 0; axis < 3; ++axis) {
        const POINT& plus = jacks[axis];
        // 64-bit, because the squares outgrow an int at high zoom: a difference of 50000 pixels
        // squares to 2.5 billion.
        const int64_t dx = static_cast<int64_t>(plus.x) - o.x;
        const int64_t dy = static_cast<int64_t>(plus.y) - o.y;
        // Testing the plus jack is enough, as the minus jack mirrors it. A jack 6 across and 8
        // down gives 36 + 64 = 100 and the axis is still left out; it appears beyond 10 pixels.
        if (dx * dx + dy * dy <= kEndOnSquared)
            continue;
        const CVector3& a = AxisOf(p, axis);
        // The axis component towards the viewer: Y in the top pane, minus Z in the other. In the
        // top pane a.y = -0.5 makes the plus rod dotted, as it points away, and the minus rod
        // solid.
        const double depth = pPane->m_nPane == kTopPane ? a.y : -a.z;
        rod(plus, depth < -kDepthTolerance);
        jack(plus);
        rod(jacks[axis + 3], depth > kDepthTolerance);
        jack(jacks[axis + 3]);
    }
    // The DC is left with a black pen and a white brush, not with whatever the caller had
    // selected.
    pDC->SelectPen(RGB(0, 0, 0));
    pDC->SelectBrush(RGB(255, 255, 255));
}

void CPlanObjManip::DrawFeedback(CPlan* pPlan)
{
    CPlanObj::DrawFeedback(pPlan);
    if (m_pTarget != nullptr)
        m_pTarget->DrawFeedback(pPlan);
}

// ---- hits and extents ------------------------------------------------------------------------

int CPlanObjManip::HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset)
{
    CPlan* plan = PlanOf(pPane);
    if (plan == nullptr)
        return 0;
    const CFrame p = RelativeFrame(m_placement, plan->m_geometry.m_orientation);
    const double l = plan->PixelsToLength(kJackPixels);
    const double tMove = pPane->PixelsToLength(kMovePointPixels);
    const double tJack = pPane->PixelsToLength(kJackHalfPixels);
    const CPoint2D o = PaneCoords(pPane, p.O);
    // The move point is tried first, then the jacks, then the rods. Rods run from the origin to
    // the jacks, so testing them earlier would take the hits meant for the handles at their ends.
    if (std::abs(o.x - point.x) < tMove && std::abs(o.y - point.y) < tMove) {
        if (pHitOffset != nullptr)
            *pHitOffset = {0, 0, 0};
        return kManipMovePoint;
    }
    CPoint2D jacks[6];
    for (int k = 0; k < 6; ++k) {
        jacks[k] = PaneCoords(pPane, JackPoint(p, m_size, k, l));
        if (std::abs(jacks[k].x - point.x) < tJack && std::abs(jacks[k].y - point.y) < tJack) {
            // Built from m_placement rather than p, so the reported offset is in world coordinates
            // although the test ran in pane coordinates.
            if (pHitOffset != nullptr)
                *pHitOffset = JackOffset(m_placement, m_size, k, l);
            return kManipFirstJack + k;
        }
    }
    for (int k = 0; k < 6; ++k) {
        const double dx = jacks[k].x - o.x;
        const double dy = jacks[k].y - o.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        // A rod seen exactly end-on has length 0; the division is skipped here and the len > 0
        // test below rejects it.
        const double ux = len > 0 ? dx / len : dx;
        const double uy = len > 0 ? dy / len : dy;
        const double qx = point.x - o.x;
        const double qy = point.y - o.y;
        // t is how far along the rod the point projects, and the distance follows by Pythagoras.
        // For a rod from (0,0) to (10,0) and the point (4,1), t is 4 and the distance sqrt(17 -
        // 16) = 1. The abs keeps a tiny negative rounding result out of the square root.
        const double t = qx * ux + qy * uy;
        const double distance = std::sqrt(std::abs(qx * qx + qy * qy - t * t));
        if (distance < tJack && t >= 0 && t <= len && len > 0) {
            // The offset shrinks with the place of the grab: 4 along a rod of 10 reports 0.4 of
            // the jack's offset.
            if (pHitOffset != nullptr)
                *pHitOffset = JackOffset(m_placement, m_size, k, l) * (t / len);
            return kManipFirstRod + k;
        }
    }
    return 0;
}

BOOL CPlanObjManip::GetExtents(CPlan* pPlan, CBox3* pBox, int, BOOL bReset)
{
    // The caller's mask is not used: the target is measured with all kinds. Without a target the
    // reset has to be done here, or the handles would widen a stale box.
    if (m_pTarget != nullptr)
        m_pTarget->GetExtents(pPlan, pBox, kAllKinds, bReset);
    else if (bReset)
        *pBox = kEmptyBox;
    WidenByHandles(pPlan, *pBox);
    // The box is widened, yet the answer is FALSE, so a list walking its children does not count
    // the handles as scene content.
    return FALSE;
}

void CPlanObjManip::WidenByHandles(CPlan* pPlan, CBox3& box) const
{
    if (pPlan == nullptr)
        return;
    const CFrame p = RelativeFrame(m_placement, pPlan->m_geometry.m_orientation);
    const double l = pPlan->PixelsToLength(kJackPixels);
    WidenBox(box, p.O);
    for (int k = 0; k < 6; ++k)
        WidenBox(box, p.O + JackOffset(p, m_size, k, l));
}

CRect* CPlanObjManip::GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D)
{
    CPlan* plan = PlanOf(pPane);
    *pOut = CRect(0, 0, 0, 0);
    // The rectangle is already empty at this point, and it also stays empty for rods and unknown
    // parts.
    if (plan == nullptr)
        return pOut;
    if (nPart == kManipMovePoint) {
        const CFrame p = RelativeFrame(m_placement, plan->m_geometry.m_orientation);
        const POINT c = pPane->PlanToClient(PaneCoords(pPane, p.O));
        *pOut = CRect(c.x - kMovePointPixels, c.y - kMovePointPixels, c.x + kMovePointPixels, c.y + kMovePointPixels);
    } else if (nPart >= kManipFirstJack && nPart <= kManipLastJack) {
        const POINT c = GetHandleClientPoint(nPart, pPane);
        *pOut = CRect(c.x - kJackHalfPixels, c.y - kJackHalfPixels, c.x + kJackHalfPixels, c.y + kJackHalfPixels);
    }
    return pOut;
}

// ---- names, cursors, texts, commands ---------------------------------------------------------

void CPlanObjManip::GetName(int nPart, std::string& text)
{
    UINT id = 0;
    if (nPart == kManipMovePoint)
        id = IDS_PLAN_MOVE_POINT;
    else if (nPart >= kManipFirstJack && nPart <= kManipLastJack)
        id = IDS_PLAN_RESIZE_JACK;
    else if (nPart >= kManipFirstRod && nPart <= kManipLastRod)
        id = IDS_PLAN_ROTATE_ROD;
    // For any other part the caller's text is left as it was.
    if (id == 0)
        return;
    const std::string name = LoadString(id).toStdString();
    text = FitObjectName(name);
}

UINT CPlanObjManip::GetCursorId(int nPart)
{
    if (nPart == kManipMovePoint)
        return IDC_PLAN_MOVE_POINT;
    if (nPart >= kManipFirstJack && nPart <= kManipLastJack)
        return IDC_PLAN_RESIZE_JACK;
    if (nPart >= kManipFirstRod && nPart <= kManipLastRod)
        return IDC_PLAN_ROTATE_ROD;
    return 0;
}

UINT CPlanObjManip::GetMenuId(int nPart, CPlanView* pPane)
{
    if (nPart == kManipMovePoint && m_pTarget != nullptr)
        return m_pTarget->GetMenuId(nPart, pPane);
    return 0;
}

BOOL CPlanObjManip::GetPositionText(CPlanView* pPane, QString& text)
{
    const CVector3& o = m_placement.O;
    // World coordinates: x and z in the top pane, x and y in the elevation.
    text = QString::asprintf("%1.2f, %1.2f", o.x, pPane->m_nPane == kTopPane ? o.z : o.y);
    return TRUE;
}

BOOL CPlanObjManip::GetSizeText(CPlanView*, QString& text)
{
    const int part = m_nHitPart;
    if (part < kManipFirstJack || part > kManipLastFreeSymmetricJack)
        return FALSE;
    // The remainder finds the axis for every jack range: an offset of 10 from the first jack gives
    // 10 % 3 = 1, the Y size. This needs each range to start a multiple of three after the first.
    text = QString::asprintf("%1.2f", SizeOf(m_size, (part - kManipFirstJack) % 3));
    return TRUE;
}

void CPlanObjManip::OnCommand(CPlanView* pPane, UINT nID, CPoint2D point)
{
    if (m_pTarget != nullptr)
        m_pTarget->OnCommand(pPane, nID, point);
}

void CPlanObjManip::OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point)
{
    if (m_pTarget != nullptr)
        m_pTarget->OnUpdateCommand(pPane, pCmdUI, point);
}

void CPlanObjManip::OnDblClk(int nPart, CPlanView* pPane)
{
    if (nPart != 0)
        AlignToPlan(pPane);
}

void CPlanObjManip::AlignToPlan(CPlanView* pPane)
{
    CPlan* plan = PlanOf(pPane);
    if (plan == nullptr)
        return;
    Redraw(plan, TRUE);
    const CFrame& r = plan->m_geometry.m_orientation;
    // Read before X is overwritten and used for all three axes, so the aligned frame has one
    // uniform scale, that of the old X.
    const double k = Length(m_placement.X);
    m_placement.X = Normalize(r.X) * k;
    m_placement.Y = Normalize(r.Y) * k;
    m_placement.Z = Normalize(r.Z) * k;
    {
        CWaitCursor wait;
        // The extents must be renewed between the two redraws, the first being for the old
        // position and the second for the new.
        GetExtents(plan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(plan, TRUE);
    if (m_pTarget != nullptr && (m_pTarget->GetType() == kPlanPosit || m_pTarget->GetType() == kPlanTool))
        m_pTarget->Align(plan);
}

void CPlanObjManip::RefitToTarget(CPlan* pPlan)
{
    if (m_pTarget == nullptr)
        return;
    const CSceneNode* node = m_pTarget->GetNode();
    CVector3 centre{0, 0, 0};
    CVector3 size{0, 0, 0};
    // Without a positioned node or a measurable box, the placement and size stay as they are.
    if (node == nullptr || node->GetType() != kNodePosit || !MeasureNodeBox(node, &centre, &size))
        return;
    const CFrame w = GetWorldTransform(static_cast<const CPositNode*>(node));
    // The node's scale moves into m_size, and the placement keeps unit axes: a box 2 wide under a
    // world X of length 3 gives size 6.
    m_size = {size.x * Length(w.X), size.y * Length(w.Y), size.z * Length(w.Z)};
    // Stored in the node's own coordinates; the placement below gets the same point transformed to
    // world.
    m_pTarget->m_centre = centre;
    m_placement = CFrame(TransformPoint(centre, w), Normalize(w.X), Normalize(w.Y), Normalize(w.Z));
    if (pPlan != nullptr) {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
}

void CPlanObjManip::ScaleTargetByKey(CPlan* pPlan, BOOL bEnlarge, BOOL bShift)
{
    if (pPlan == nullptr)
        return;
    auto* manip = static_cast<CPlanObjManip*>(pPlan->m_root.FindFirstOfKind(kPlanManip));
    if (manip == nullptr || manip->m_pTarget == nullptr)
        return;
    CPlanObjPosit* t = manip->m_pTarget;
    // The two factors are inverses, so enlarging and then reducing returns to the start: 5 becomes
    // 6, then 5 again.
    const double f = bEnlarge ? 1.2 : 1.0 / 1.2;
    manip->Redraw(pPlan, TRUE);
    t->Redraw(pPlan, TRUE);
    // On failure it returns before the manipulator, the undo list or the document is touched.
    if (!t->ScaleUniform(pPlan, f, bShift ? FALSE : TRUE)) {
        AfxMessageBox(IDS_SCENE_TOO_LARGE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const bool positioned = t->GetType() == kPlanPosit;
    if (positioned) {
        CUndoManager* undo = GetCurrentUndoManager();
        if (undo != nullptr) {
            undo->BeginGroup(bEnlarge ? IDS_PLAN_UNDO_ENLARGE : IDS_PLAN_UNDO_REDUCE);
            // Raised while CommitNode runs and tested again afterwards, so the group is ended here
            // only if the flag is still set.
            t->m_bUndoGroupOpen = TRUE;
        }
        t->CommitNode();
        if (t->m_bUndoGroupOpen) {
            if (undo != nullptr)
                undo->EndGroup();
            t->m_bUndoGroupOpen = FALSE;
        }
    }
    // With Shift the manipulator keeps its position and copies the target's size; otherwise its
    // position is worked out anew as well.
    if (bShift) {
        manip->m_size = t->m_size;
    } else if (positioned) {
        // A null plan skips the extents there, as they are recomputed below for every case.
        manip->RefitToTarget(nullptr);
    } else {
        CBox3 b = kEmptyBox;
        t->GetExtents(pPlan, &b, kAllKinds, TRUE);
        const CVector3 middle{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
        // The box is in plan coordinates, so its middle is turned back to world through the plan's
        // orientation.
        manip->m_placement.O = TransformPoint(middle, pPlan->m_geometry.m_orientation);
        manip->m_size = manip->m_size * f;
    }
    {
        CWaitCursor wait;
        manip->GetExtents(pPlan, &manip->m_extents, kAllKinds, TRUE);
    }
    manip->Redraw(pPlan, TRUE);
    {
        CWaitCursor wait;
        t->GetExtents(pPlan, &t->m_extents, kAllKinds, TRUE);
    }
    t->Redraw(pPlan, TRUE);
    pPlan->UpdatePanesNow();
    if (pPlan->m_pDoc == nullptr)
        return;
    if (positioned) {
        pPlan->m_pDoc->UpdateAllViewsEx(pPlan->GetTopPane(), kHintPlacement, t->GetNode());
    } else {
        CFrame placement = t->m_placement;
        // A frame has no separate size, so the size goes into the axis lengths: a unit X with size
        // 2 becomes an axis of length 2.
        placement.X = placement.X * t->m_size.x;
        placement.Y = placement.Y * t->m_size.y;
        placement.Z = placement.Z * t->m_size.z;
        // Stored before the hint goes out, so a view that reads the document in response finds the
        // new placement. The record is a local and must not be kept beyond the call.
        pPlan->m_pDoc->GetToolPlacement() = placement;
        ShapeToolHintRecord record;
        record.nCode = kShapeToolResized;
        pPlan->m_pDoc->UpdateAllViewsEx(pPlan->GetTopPane(), kHintShapeTool, &record);
    }
}
