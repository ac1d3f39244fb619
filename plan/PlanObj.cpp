/*
 * Runs the drag protocol that plan objects share, with base answers for objects that do not take
 * part in a feature. A drag saves the placement in BeginDrag, moves by DragStep or RotateStep, and
 * finishes in EndDrag or CancelDrag. Feedback is toggled, so each drawing must be undone by a
 * second one made from the same state; the steps therefore change the placement between two
 * DrawFeedback calls. Redraw works from the stored extents, which have to be computed before it is
 * called. Watched pointers register with their object, and its destructor nulls them.
 */
#include "plan/PlanObj.h"

#include "plan/Plan.h"
#include "plan/PlanRuler.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <cmath>

std::string FitObjectName(const std::string& name)
{
    constexpr size_t kNameBuffer = 80;
    constexpr size_t kNameCut = 60;
    size_t characters = 0;
    size_t cut = name.size();
    for (size_t i = 0; i < name.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue;
        // The cut is the byte offset of the 61st character, so substr cannot split a character. A
        // name of 80 characters becomes 60 and the dots, 63 in all.
        if (characters == kNameCut)
            cut = i;
        ++characters;
    }
    if (characters + 1 <= kNameBuffer)
        return name;
    return name.substr(0, cut) + "...";
}

// The comparisons are strict, so a box that touches 500 is outside, and so is one with a NaN
// bound.
bool IsInsideLimits(const CBox3& box)
{
    constexpr double limit = 500.0;
    return box.minX > -limit && box.maxX < limit && box.minY > -limit && box.maxY < limit && box.minZ > -limit
           && box.maxZ < limit;
}

CBox3 OffsetBox(const CBox3& box, const CVector3& v)
{
    return {box.minX + v.x, box.maxY + v.y, box.maxZ + v.z, box.maxX + v.x, box.minY + v.y, box.minZ + v.z};
}

void WidenRange(double& lo, double& hi, double value)
{
    // An empty range must take the value at both ends; testing only the two ends separately could
    // leave it empty or stretch it to its old bounds.
    if (lo > hi) {
        lo = value;
        hi = value;
        return;
    }
    if (value < lo)
        lo = value;
    if (value > hi)
        hi = value;
}

// Heights grow upwards and rows downwards: with top 10, a height of 8.5 lies 1.5 × 16 = 24 pixels
// below the edge.
int RulerY(double top, double height)
{
    return RoundPixel((top - height) * kRulerPixelsPerUnit);
}

// ---- CPlanObj ------------------------------------------------------------------------------

CPlanObj::CPlanObj(CFrame placement, CVector3 size) : m_placement(placement), m_size(size) {}

CPlanObj::~CPlanObj()
{
    // The pointers are nulled directly, because Reset would erase from m_watchers while this loop
    // walks it.
    for (CWatchedPlanObjPtr* watcher : m_watchers)
        watcher->m_pObject = nullptr;
}

void CWatchedPlanObjPtr::Reset(CPlanObj* pObject)
{
    // Without this test, resetting to the same object would needlessly remove and re-add the
    // registration. Each watcher stands at most once in an object's list.
    if (pObject == m_pObject)
        return;
    if (m_pObject != nullptr)
        std::erase(m_pObject->m_watchers, this);
    m_pObject = pObject;
    if (m_pObject != nullptr)
        m_pObject->m_watchers.push_back(this);
}

void CPlanObj::DrawOnRuler(CDC*, CPlanRulerView*) {}

void CPlanObj::Attach(CPlan* pPlan)
{
    {
        CWaitCursor wait;
        // The extents come first, as Redraw invalidates what they cover.
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
    pPlan->m_root.AddHead(this);
}

void CPlanObj::DrawFeedback(CPlan* pPlan)
{
    if (pPlan == nullptr)
        return;
    // A drag begun on the ruler leaves the panes without feedback, while the ruler gets it in
    // either case if visible.
    if (!m_bFromRuler)
        for (CPlanView* pane : {pPlan->GetTopPane(), pPlan->GetElevationPane()})
            if (pane != nullptr)
                pane->ToggleFeedback([this, pane](CDC& dc) { Draw(&dc, pane); });
    CPlanRulerView* ruler = pPlan->GetRulerView();
    if (ruler != nullptr && ruler->isVisible())
        ruler->ToggleFeedback([this, ruler](CDC& dc) { DrawOnRuler(&dc, ruler); });
}

BOOL CPlanObj::BeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bUpdateNow, BOOL bFromRuler)
{
    m_bFromRuler = bFromRuler;
    m_bDragStarted = TRUE;
    // The saved values are taken before OnBeginDrag, so that CancelDrag returns to the state from
    // before the drag even if the override changes something.
    m_savedPlacement = m_placement;
    m_savedSize = m_size;
    if (!OnBeginDrag(pPlan, nMode, nKeyFlags, bFromRuler)) {
        m_nHitPart = 0;
        m_bDragStarted = FALSE;
        pPlan->ReleasePaneCapture();
        return FALSE;
    }
    pPlan->ClearFeedback();
    Redraw(pPlan, bFromRuler);
    // Pending painting is done before the feedback is first toggled on, so that it does not paint
    // over the feedback and upset the toggling.
    if (bUpdateNow) {
        if (!m_bFromRuler)
            pPlan->UpdatePanesNow();
        if (CPlanRulerView* ruler = pPlan->GetRulerView())
            ruler->repaint();
    }
    DrawFeedback(pPlan);
    m_bDragging = TRUE;
    return TRUE;
}

// ComputeStep only decides and prepares. The first DrawFeedback erases the old picture, ApplyStep
// moves the object, and the second draws the new one; moving it earlier would leave the old
// picture behind. A refused step changes nothing on screen.
BOOL CPlanObj::DragStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    if (!ComputeStep(pPlan, move, normal, axis))
        return FALSE;
    DrawFeedback(pPlan);
    ApplyStep(pPlan, move, normal, axis);
    DrawFeedback(pPlan);
    NotifyStep(pPlan, move, normal, axis);
    return TRUE;
}

void CPlanObj::RotateStep(CPlan* pPlan, CVector3 axis, double angle)
{
    if (!Rotate(pPlan, m_placement.O, axis, angle))
        return;
    const CVector3 zero{0, 0, 0};
    DrawFeedback(pPlan);
    ApplyStep(pPlan, zero, zero, zero);
    DrawFeedback(pPlan);
    NotifyStep(pPlan, zero, zero, zero);
}

BOOL CPlanObj::EndDrag(CPlan* pPlan)
{
    pPlan->ClearFeedback();
    Redraw(pPlan, TRUE);
    // A refused position goes back through CancelDrag, which restores the saved placement.
    if (!Validate(pPlan)) {
        CancelDrag(pPlan);
        return FALSE;
    }
    m_bDragging = FALSE;
    m_bDragStarted = FALSE;
    m_bFromRuler = FALSE;
    m_nHitPart = 0;
    {
        CWaitCursor wait;
        // The extents must be current before the plan's extent box is gathered and the scroll
        // positions and bars are derived from it.
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    m_bSmallOnScreen = IsSmallOnScreen(pPlan);
    Redraw(pPlan, FALSE);
    pPlan->m_geometry.m_extent = pPlan->GetExtentBox();
    pPlan->UpdateScrollPositions();
    pPlan->UpdateScrollBars();
    // The top pane and, when there is one, the elevation pane.
    for (CPlanView* pane : {pPlan->GetTopPane(), pPlan->GetElevationPane()})
        if (pane != nullptr)
            pane->Invalidate(TRUE);
    return TRUE;
}

void CPlanObj::CancelDrag(CPlan* pPlan)
{
    pPlan->ClearFeedback();
    {
        CWaitCursor wait;
        // Computed at the dragged position, so that the first Redraw covers the place being left;
        // the second computation covers the restored place.
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
    m_bDragStarted = FALSE;
    // Cleared between the two invalidations, so the second one reaches the panes even after a drag
    // on the ruler.
    m_bFromRuler = FALSE;
    m_placement = m_savedPlacement;
    m_size = m_savedSize;
    m_hitOffset = CVector3{0, 0, 0};
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
}

int CPlanObj::HitTestRuler(CPlanRulerView*, double, int)
{
    return 0;
}

int CPlanObj::HitTest(CPlanView*, CPoint2D, CVector3*)
{
    return 0;
}

// Tests the origin alone, not the extents, and shows the message itself, so callers need not
// report the failure.
BOOL CPlanObj::Validate(CPlan*)
{
    constexpr double limit = 500.0;
    const CVector3& o = m_placement.O;
    if (o.x > -limit && o.x < limit && o.y > -limit && o.y < limit && o.z > -limit && o.z < limit)
        return TRUE;
    AfxMessageBox(IDS_SCENE_TOO_LARGE, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

BOOL CPlanObj::ComputeStep(CPlan*, CVector3, CVector3, CVector3)
{
    return FALSE;
}

BOOL CPlanObj::SetPlacement(CPlan*, CFrame, CVector3)
{
    return FALSE;
}

void CPlanObj::ComputeRotation(CPlan*, CVector3, CVector3, double) {}

BOOL CPlanObj::Rotate(CPlan*, CVector3, CVector3, double)
{
    return FALSE;
}

void CPlanObj::NotifyStep(CPlan*, CVector3, CVector3, CVector3) {}


void CPlanObj::OnRulerDblClk(int, CPlanRulerView*) {}

void CPlanObj::OnDblClk(int, CPlanView*) {}

CRect* CPlanObj::GetRulerToolRect(CRect* pOut, int, CPlanRulerView*)
{
    *pOut = CRect(0, 0, 0, 0);
    return pOut;
}

CRect* CPlanObj::GetToolRect(CRect* pOut, int, CPlanView*, CPoint2D)
{
    *pOut = CRect(0, 0, 0, 0);
    return pOut;
}

UINT CPlanObj::GetMenuId(int, CPlanView*)
{
    return 0;
}

void CPlanObj::GetName(int, std::string& text)
{
    text.clear();
}

UINT CPlanObj::GetCursorId(int)
{
    return 0;
}

UINT CPlanObj::GetHelpId(int)
{
    return 0;
}

BOOL CPlanObj::GetRulerPositionText(CPlanRulerView*, QString&)
{
    return FALSE;
}

BOOL CPlanObj::GetPositionText(CPlanView*, QString&)
{
    return FALSE;
}

BOOL CPlanObj::GetRulerSizeText(CPlanRulerView*, QString&)
{
    return FALSE;
}

BOOL CPlanObj::GetSizeText(CPlanView*, QString&)
{
    return FALSE;
}

void CPlanObj::OnCommand(CPlanView*, UINT, CPoint2D) {}

void CPlanObj::OnUpdateCommand(CPlanView*, CCmdUI*, CPoint2D) {}

void CPlanObj::BuildMask(CPlanView*, BOOL) {}

CRect CPlanObj::ExtentsToClient(CPlanView* pPane, const CBox3& box)
{
    POINT a;
    POINT b;
    // The top pane shows x and z, any other pane x and y. Normalising then puts the corners in
    // order whichever way an axis runs on screen.
    if (pPane->m_nPane == kTopPane) {
        a = pPane->PlanToClient(box.minX, box.minZ);
        b = pPane->PlanToClient(box.maxX, box.maxZ);
    } else {
        a = pPane->PlanToClient(box.minX, box.maxY);
        b = pPane->PlanToClient(box.maxX, box.minY);
    }
    CRect r(a.x, a.y, b.x, b.y);
    r.NormalizeRect();
    return r;
}

void CPlanObj::Redraw(CPlan* pPlan, BOOL bRuler)
{
    if (pPlan == nullptr)
        return;
    if (!m_bFromRuler) {
        for (CPlanView* pane : {pPlan->GetTopPane(), pPlan->GetElevationPane()}) {
            if (pane == nullptr)
                continue;
            CRect r = ExtentsToClient(pane, m_extents);
            r.InflateRect(kRedrawMargin, kRedrawMargin);
            pane->InvalidateRect(&r, TRUE);
        }
    }
    if (bRuler) {
        if (CPlanRulerView* ruler = pPlan->GetRulerView()) {
            const int a = RulerY(ruler->m_dTop, m_extents.maxY);
            const int b = RulerY(ruler->m_dTop, m_extents.minY);
            // The band reaches beyond the height range to take in symbols of fixed pixel size,
            // such as a camera's icon and view wedge.
            const CRect band(0, a - kRulerBandAbove, 2000, b + kRulerBandBelow);
            ruler->InvalidateRect(&band, TRUE);
        }
    }
}

BOOL CPlanObj::IsSmallOnScreen(CPlan* pPlan)
{
    for (CPlanView* pane : {pPlan->GetTopPane(), pPlan->GetElevationPane()}) {
        if (pane == nullptr)
            continue;
        const CRect r = ExtentsToClient(pane, m_extents);
        // The product is taken in 64 bits so that a large zoom cannot overflow it. Exactly 500 ×
        // 500 pixels still counts as small.
        if (static_cast<int64_t>(r.Width()) * r.Height() > kSmallOnScreenArea)
            return FALSE;
    }
    return TRUE;
}

void CPlanObj::BuildMasks(CPlan* pPlan, BOOL bVariant)
{
    if (CPlanView* top = pPlan->GetTopPane())
        BuildMask(top, bVariant);
    if (CPlanView* elevation = pPlan->GetElevationPane())
        BuildMask(elevation, bVariant);
}

// ---- CPlanObjNode --------------------------------------------------------------------------

CPlanObjNode::CPlanObjNode() : CPlanObj(kIdentityFrame, CVector3{0, 0, 0}) {}

CPlanObjNode::CPlanObjNode(CFrame placement, CVector3 size, CSceneNode* pNode, CPlanObjPosit* pOwner, int nUpToDate)
    : CPlanObj(placement, size), m_pNode(pNode), m_pOwner(pOwner), m_nUpToDate(nUpToDate)
{
}

CPlanObjNode::~CPlanObjNode() = default;
