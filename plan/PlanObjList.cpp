/*
 * Holds plan objects as raw pointers and answers for all of them at once. Drawing runs through
 * fixed layer orders, and hit testing through fixed kind orders that stop at the first nonzero
 * part, while drag, scale and feedback calls are handed to the children in list order. Extents are
 * gathered by widening one box child by child, with the guides treated apart. The methods here
 * that add or drop children move m_nGeneration on, and GetCameras relies on that to know when its
 * cached list is stale.
 */
#include "plan/PlanObjList.h"

#include "plan/Plan.h"
#include "plan/PlanObjPosit.h"

#include <algorithm>

namespace {

// The drawing layers, bottom to top, and the hit-test orders of the panes and the ruler.
constexpr int kDrawLayers[] = {kPlanTopGuide, kPlanBottomGuide, kPlanPosit, kPlanTool,
                               kPlanPolygon,  kPlanManip,       kPlanCamera};
// Not the plain reverse of the drawing order: guides are drawn beneath the positioned objects yet
// tried before them, so where a guide crosses an object the guide is hit.
constexpr int kHitOrder[] = {kPlanCamera, kPlanManip, kPlanBottomGuide, kPlanTopGuide,
                             kPlanPosit,  kPlanPolygon, kPlanTool};
// On the ruler the objects win over the guides, unlike in the panes. The manipulator and the
// polygon are absent, so HitTestRulerAll cannot report them.
constexpr int kRulerHitOrder[] = {kPlanCamera, kPlanTool, kPlanPosit, kPlanBottomGuide, kPlanTopGuide};

bool OfKind(const CPlanObj* object, int mask)
{
    return (object->GetType() & mask) != 0;
}

// The exact type is tested first, which keeps out the shape tool even though it is handled as a
// CPlanObjPosit elsewhere.
bool IsCurrentPosit(const CPlanObj* object)
{
    if (object->GetType() != kPlanPosit)
        return false;
    const auto* posit = dynamic_cast<const CPlanObjPosit*>(object);
    return posit != nullptr && posit->m_nHighlight == kHighlightCurrent;
}

} // namespace

CPlanObjList::CPlanObjList() : CPlanObj(kIdentityFrame, CVector3{0, 0, 0}) {}

CPlanObjList::~CPlanObjList() = default;

void CPlanObjList::DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler)
{
    for (int mask : kDrawLayers)
        DrawKindOnRuler(pDC, pRuler, mask);
}

void CPlanObjList::Draw(CDC* pDC, CPlanView* pPane)
{
    for (int mask : kDrawLayers)
        DrawKind(pDC, pPane, mask);
}

void CPlanObjList::DrawLayersExcept(CDC* pDC, CPlanView* pPane, int nSkipMask)
{
    for (int mask : kDrawLayers)
        if ((mask & nSkipMask) == 0)
            DrawKind(pDC, pPane, mask);
}

void CPlanObjList::DrawKind(CDC* pDC, CPlanView* pPane, int nKindMask)
{
    // The current object is drawn over the other positioned objects.
    CPlanObj* held = nullptr;
    for (CPlanObj* child : m_children) {
        // An object whose drag has started is left out of the normal layers; DrawFeedback has no
        // such test and reaches it still.
        if (child->m_bDragStarted || !OfKind(child, nKindMask))
            continue;
        // This applies when the mask is exactly kPlanPosit. A mask that combines kinds draws the
        // current object in its list place, so the layer tables name one kind per entry.
        if (nKindMask == kPlanPosit && IsCurrentPosit(child)) {
            held = child;
            continue;
        }
        child->Draw(pDC, pPane);
    }
    if (held != nullptr)
        held->Draw(pDC, pPane);
}

void CPlanObjList::DrawKindOnRuler(CDC* pDC, CPlanRulerView* pRuler, int nKindMask)
{
    for (CPlanObj* child : m_children)
        if (!child->m_bDragStarted && OfKind(child, nKindMask))
            child->DrawOnRuler(pDC, pRuler);
}

void CPlanObjList::Detach(CPlan* pPlan, BOOL bRedraw)
{
    // A child's Detach may take it out of this list: walk a copy.
    const Children children(m_children);
    for (CPlanObj* child : children)
        child->Detach(pPlan, bRedraw);
}

void CPlanObjList::DrawFeedback(CPlan* pPlan)
{
    for (CPlanObj* child : m_children)
        child->DrawFeedback(pPlan);
}

BOOL CPlanObjList::GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset)
{
    if (bReset)
        *pBox = kEmptyBox;
    return WidenByChildrenFrom(pPlan, pBox, nKindMask, m_children.begin());
}

BOOL CPlanObjList::WidenByChildrenFrom(CPlan* pPlan, CBox3* pBox, int nKindMask, POSITION from)
{
    // Becomes TRUE only through a child other than a guide. A list holding nothing but guides can
    // widen the height and still answer FALSE, which tells the caller that x and z were not set by
    // any object.
    BOOL contributed = FALSE;
    // The first guide of each kind is noted on the way: a second walk to find them would touch
    // every object of a large plan again.
    CPlanObj* guides[2] = {nullptr, nullptr};
    for (auto it = from; it != m_children.end(); ++it) {
        CPlanObj* child = *it;
        const int kind = child->GetType();
        // A guide's own GetExtents spans the visible width, so it is not called here; only the
        // height is taken, after the walk.
        if ((kind & (kPlanTopGuide | kPlanBottomGuide)) != 0) {
            CPlanObj*& first = guides[(kind & kPlanTopGuide) != 0 ? 0 : 1];
            if (first == nullptr)
                first = child;
            continue;
        }
        if (child->GetExtents(pPlan, pBox, nKindMask, FALSE))
            contributed = TRUE;
    }
    // The guides widen only the height range.
    for (int i = 0; i < 2; ++i) {
        const int guide = i == 0 ? kPlanTopGuide : kPlanBottomGuide;
        if ((nKindMask & guide) == 0)
            continue;
        if (CPlanObj* g = guides[i]) {
            const double h = g->m_placement.O.y;
            // minY above maxY marks a box without a height yet, so the first guide sets both ends.
            // With a top guide at 3.0 and a bottom guide at 0.5, an empty box becomes 3.0 to 3.0,
            // then 0.5 to 3.0.
            if (pBox->minY > pBox->maxY) {
                pBox->minY = h;
                pBox->maxY = h;
            } else {
                pBox->maxY = std::max(pBox->maxY, h);
                pBox->minY = std::min(pBox->minY, h);
            }
        }
    }
    return contributed;
}

BOOL CPlanObjList::OnBeginDrag(CPlan*, int, UINT, BOOL)
{
    // Each child begins with the drag protocol; until then a list has nothing to begin.
    return TRUE;
}

BOOL CPlanObjList::Validate(CPlan*)
{
    return TRUE;
}

BOOL CPlanObjList::ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    // The children's answers are dropped: one that refuses the step does not hold back the others,
    // and the list reports TRUE regardless.
    for (CPlanObj* child : m_children)
        child->ComputeStep(pPlan, move, normal, axis);
    return TRUE;
}

void CPlanObjList::ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle)
{
    for (CPlanObj* child : m_children)
        child->ComputeRotation(pPlan, centre, axis, angle);
}

BOOL CPlanObjList::Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle)
{
    for (CPlanObj* child : m_children)
        child->Rotate(pPlan, centre, axis, angle);
    return TRUE;
}

void CPlanObjList::ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    for (CPlanObj* child : m_children)
        child->ApplyStep(pPlan, move, normal, axis);
}

void CPlanObjList::NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    for (CPlanObj* child : m_children)
        child->NotifyStep(pPlan, move, normal, axis);
}

void CPlanObjList::CancelDrag(CPlan* pPlan)
{
    for (CPlanObj* child : m_children)
        child->CancelDrag(pPlan);
}

void CPlanObjList::ScaleAboutCentre(CPlan* pPlan, CVector3 axis, double ratio)
{
    // The type test is what makes the static_cast valid, since the list also holds guides, cameras
    // and manipulators.
    for (CPlanObj* child : m_children)
        if (child->GetType() == kPlanPosit)
            static_cast<CPlanObjPosit*>(child)->ScaleAboutCentre(pPlan, axis, ratio);
}

void CPlanObjList::ScaleFromSide(CPlan* pPlan, CVector3 axis, double ratio, CVector3 shift, BOOL bFromMinusEnd)
{
    for (CPlanObj* child : m_children)
        if (child->GetType() == kPlanPosit)
            static_cast<CPlanObjPosit*>(child)->ScaleFromSide(pPlan, axis, ratio, shift, bFromMinusEnd);
}

int CPlanObjList::HitTestAll(CPlanView* pPane, CPoint2D point, CPlanObj** ppObject, CVector3* pHitOffset)
{
    for (int mask : kHitOrder)
        if (const int part = HitTestKind(pPane, point, mask, ppObject, pHitOffset))
            return part;
    return 0;
}

int CPlanObjList::HitTestKind(CPlanView* pPane, CPoint2D point, int nKindMask, CPlanObj** ppObject,
                              CVector3* pHitOffset)
{
    // Children write their offset into a local first, so a child that fills it in and then misses
    // leaves the caller's variables untouched.
    auto answer = [&](CPlanObj* child, int part, const CVector3& offset) {
        if (ppObject != nullptr)
            *ppObject = child;
        if (pHitOffset != nullptr)
            *pHitOffset = offset;
        return part;
    };
    // The current object is tried ahead of its list place because DrawKind paints it on top;
    // without this pass, an object hidden under it could take the hit. The second loop tries it
    // again, which merely misses once more.
    if (nKindMask == kPlanPosit) {
        for (CPlanObj* child : m_children) {
            if (!IsCurrentPosit(child))
                continue;
            CVector3 offset{0, 0, 0};
            if (const int part = child->HitTest(pPane, point, &offset))
                return answer(child, part, offset);
        }
    }
    for (CPlanObj* child : m_children) {
        if (!OfKind(child, nKindMask))
            continue;
        CVector3 offset{0, 0, 0};
        if (const int part = child->HitTest(pPane, point, &offset))
            return answer(child, part, offset);
    }
    return 0;
}

int CPlanObjList::HitTestRulerAll(CPlanRulerView* pRuler, double height, int x, CPlanObj** ppObject)
{
    for (int mask : kRulerHitOrder)
        if (const int part = HitTestRulerKind(pRuler, height, x, mask, ppObject))
            return part;
    return 0;
}

int CPlanObjList::HitTestRulerKind(CPlanRulerView* pRuler, double height, int x, int nKindMask, CPlanObj** ppObject)
{
    for (CPlanObj* child : m_children) {
        if (!OfKind(child, nKindMask))
            continue;
        if (const int part = child->HitTestRuler(pRuler, height, x)) {
            if (ppObject != nullptr)
                *ppObject = child;
            return part;
        }
    }
    return 0;
}

CPlanObj* CPlanObjList::FindFirstOfKind(int nKindMask, POSITION* pPosition)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (OfKind(*it, nKindMask)) {
            // The position is a std::list iterator: it stays valid until this child is erased, and
            // can be given to WidenByChildrenFrom.
            if (pPosition != nullptr)
                *pPosition = it;
            return *it;
        }
    }
    return nullptr;
}

void CPlanObjList::Remove(CPlanObj* pObject)
{
    const auto it = std::find(m_children.begin(), m_children.end(), pObject);
    if (it != m_children.end()) {
        m_children.erase(it);
        ++m_nGeneration;
    }
}

const std::vector<CPlanObj*>& CPlanObjList::GetCameras()
{
    // The counters start at 1 and 0, so the first call builds the list. Code that changes
    // m_children directly must advance m_nGeneration too, or deleted cameras stay in the cache.
    // The returned reference shows new contents after a later rebuild, so don't iterate it across
    // list changes.
    if (m_nCamerasGeneration != m_nGeneration) {
        m_cameras.clear();
        for (CPlanObj* child : m_children)
            if (child->GetType() == kPlanCamera)
                m_cameras.push_back(child);
        m_nCamerasGeneration = m_nGeneration;
    }
    return m_cameras;
}

void CPlanObjList::RemoveKinds(int nKindMask, CPlan* pPlan, BOOL bInvalidate)
{
    bool any = false;
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (!OfKind(*it, nKindMask)) {
            ++it;
            continue;
        }
        CPlanObj* child = *it;
        // Unlinked before the delete, so the list never holds a dead pointer while the destructor
        // runs; erase hands back the next position to go on from.
        it = m_children.erase(it);
        ++m_nGeneration;
        delete child;
        any = true;
    }
    if (any && bInvalidate && pPlan != nullptr)
        pPlan->InvalidatePlan();
}

void CPlanObjList::DeleteAll(CPlan* pPlan, BOOL bRedraw)
{
    Children children;
    // The list is already empty when the children are redrawn and destroyed, so nothing reached
    // from there can find a half-deleted list through it.
    children.swap(m_children);
    ++m_nGeneration;
    for (CPlanObj* child : children) {
        if (bRedraw)
            child->Redraw(pPlan, TRUE);
        delete child;
    }
}

void CPlanObjList::RemoveAndDelete(CPlanObj* pObject, CPlan* pPlan, BOOL bRedraw)
{
    if (pObject == nullptr)
        return;
    if (pPlan != nullptr) {
        // Unlinking comes before the redraw, so a repaint no longer finds the object, and the
        // redraw before the delete, because it needs the object alive. With a null plan neither
        // happens: the caller must already have taken the object out of its list.
        pPlan->m_root.Remove(pObject);
        if (bRedraw)
            pObject->Redraw(pPlan, TRUE);
    }
    delete pObject;
}
