// How a positioned object changes the placement of its node: the drags begun on the height
// ruler, the steps the manipulator and the keys carry out on it (move, skew, rotation, scaling
// along an axis), Enlarge and Reduce, Align, and the double click that makes it current. Every
// step goes to the node at once; a finished change is one named undo step, a cancelled one
// leaves no trace. The node's frame is written under the node's own lock, which the render
// threads take to read it.

#include "plan/PlanObjPosit.h"

#include "doc/KvaDoc.h"
#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanProjector.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <cmath>
#include <mutex>

namespace {

// Smallest height change that a ruler step carries out. A smaller one is refused, but its travel
// stays in the hit offset and counts towards the next step.
constexpr double kChangeThreshold = 0.00256;
// A ruler resize keeps the height above this (16 ruler pixels).
constexpr double kMinimumRulerHeight = 16.0 / kRulerPixelsPerUnit;
constexpr double kEnlargeFactor = 1.2;
// The inverse of 1.2, so Reduce after Enlarge gives back the former size up to rounding.
constexpr double kReduceFactor = 0.8333333333333334;

// False as soon as one component is NaN or infinite.
bool IsFiniteVector(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteFrame(const CFrame& f)
{
    return IsFiniteVector(f.O) && IsFiniteVector(f.X) && IsFiniteVector(f.Y) && IsFiniteVector(f.Z);
}

// Picks the frame axis that a coordinate axis stands for and returns it by reference, so callers
// can scale it in place. The first nonzero component decides, so e must be one of the unit axes;
// an oblique vector would be taken for X or Y.
CVector3& AxisOf(CFrame& f, const CVector3& e)
{
    return e.x != 0 ? f.X : e.y != 0 ? f.Y : f.Z;
}

// Null for a missing node and for one of another type, so callers use it both as the test and as
// the cast.
CPositNode* PositOf(CSceneNode* node)
{
    return node != nullptr && node->GetType() == kNodePosit ? static_cast<CPositNode*>(node) : nullptr;
}

// The vector in the plan's axes: (a, b, c) with v = a·X + b·Y + c·Z, by Cramer's rule.
CVector3 InPlanAxes(const CVector3& v, const CFrame& f)
{
    // The determinant is the volume of the three axes. With X = (2, 0, 0) and unit Y and Z it is
    // 2, and v = (4, 0, 0) gives a = 4 / 2 = 2.
    const double det = Dot(Cross(f.Y, f.Z), f.X);
    // Written as a negated comparison so that a NaN determinant is caught along with zero; the
    // vector is then returned unchanged.
    if (!(std::abs(det) > 0))
        return v;
    return {Dot(v, Cross(f.Y, f.Z)) / det, Dot(v, Cross(f.Z, f.X)) / det, Dot(v, Cross(f.X, f.Y)) / det};
}

// Visits the direct children that are positioned objects; the kind check makes the cast valid.
// Going deeper is left to f, and f must not add or remove children of this list while it runs.
template <class F>
void ForPositChildren(CPlanObjList& list, F&& f)
{
    for (CPlanObj* child : list.GetChildren())
        if (child->GetType() == kPlanPosit)
            f(static_cast<CPlanObjPosit*>(child));
}

// After the outlines of a subtree were rebuilt in a step, each positioned descendant takes its
// projected placement as its pending one and its new box as its drag box, so that ApplyStep
// keeps them.
void PrepareDescendants(CPlanObjPosit* object, CPlan* plan)
{
    ForPositChildren(object->m_children, [plan](CPlanObjPosit* child) {
        child->m_pendingPlacement = child->m_placement;
        child->m_pendingSize = child->m_size;
        child->ComputeDragBox(plan);
        PrepareDescendants(child, plan);
    });
}

// Marks the whole subtree as being dragged and keeps its state. Without the mark, CancelDrag would
// return at once for a descendant and Validate would pass over it.
void SaveDescendants(CPlanObjPosit* object)
{
    ForPositChildren(object->m_children, [](CPlanObjPosit* child) {
        child->m_bDragStarted = TRUE;
        child->m_savedPlacement = child->m_placement;
        child->m_savedSize = child->m_size;
        SaveDescendants(child);
    });
}

// The variant-1 masks point at images of their own again (a plain move shares them), so that a
// step that draws new masks leaves the shown ones for the erase.
void SeparateStepMasks(CPlanObjPosit* object)
{
    // Masks 0 and 2 are the shown ones of the two panes, 1 and 3 their step variants. Each pane
    // has two images, and the variant gets the one that is not shown.
    for (int pane : {0, 2}) {
        QImage*& shown = object->m_pMasks[pane];
        QImage*& step = object->m_pMasks[pane + 1];
        if (shown == step)
            step = shown == &object->m_maskImages[pane] ? &object->m_maskImages[pane + 1] : &object->m_maskImages[pane];
    }
}

// A missing plan, document or node is ignored, so callers can pass GetNode() without checking it.
void SendPlacementHint(CPlan* plan, CSceneNode* node)
{
    if (plan != nullptr && plan->m_pDoc != nullptr && node != nullptr)
        plan->m_pDoc->UpdateAllViewsEx(plan->GetTopPane(), kHintPlacement, node);
}

} // namespace

// ---- the node --------------------------------------------------------------------------------

void CPlanObjPosit::SetNodeLive(const CFrame& frame)
{
    // A frame with a NaN or infinite value is dropped, and the node keeps the last one it was
    // given.
    CPositNode* node = PositOf(GetNode());
    if (node == nullptr || !IsFiniteFrame(frame))
        return;
    std::lock_guard lock(node->GetLock());
    node->SetTransformLive(frame);
}

void CPlanObjPosit::CommitNode()
{
    CPositNode* node = PositOf(GetNode());
    if (node == nullptr)
        return;
    std::lock_guard lock(node->GetLock());
    node->CommitTransform();
}

void CPlanObjPosit::CancelNode()
{
    CPositNode* node = PositOf(GetNode());
    if (node == nullptr)
        return;
    std::lock_guard lock(node->GetLock());
    node->CancelTransform();
}

CFrame CPlanObjPosit::LocalFrameFor(const CFrame& placement) const
{
    // Undoes ComposeFrames with the parent's transform: composing the result with that transform
    // gives the placement back.
    return RelativeFrame(placement, GetParentTransform(GetNode()));
}

// ---- the manipulator -------------------------------------------------------------------------

BOOL CPlanObjPosit::MakeManipulator(CPlan* pPlan)
{
    if (pPlan == nullptr)
        return FALSE;
    // The old handles go first, so a refusal further down leaves the plan without a manipulator.
    // The search in the root list catches one that s_pCurrent does not name.
    if (CPlanObjManip::s_pCurrent != nullptr)
        CPlanObjManip::s_pCurrent->Detach(pPlan, TRUE);
    if (CPlanObj* manip = pPlan->m_root.FindFirstOfKind(kPlanManip))
        manip->Detach(pPlan, TRUE);
    CSceneNode* node = GetNode();
    CVector3 centre{0, 0, 0};
    CVector3 size{0, 0, 0};
    if (node == nullptr || IsPlanRoot(node) || node->GetType() != kNodePosit || !MeasureNodeBox(node, &centre, &size))
        return FALSE;
    const CFrame w = GetWorldTransform(static_cast<const CPositNode*>(node));
    // The node's box is measured in its own coordinates, so the axis lengths bring it to world
    // size: a width of 2 under an X axis of length 1.5 becomes 3.
    const CVector3 worldSize{size.x * Length(w.X), size.y * Length(w.Y), size.z * Length(w.Z)};
    // The negated comparisons refuse NaN as well as zero. A positive size on every axis also means
    // that no axis has zero length, which the Normalize calls below depend on.
    if (!IsFiniteFrame(w) || !IsFiniteVector(worldSize) || !(worldSize.x > 0) || !(worldSize.y > 0)
        || !(worldSize.z > 0))
        return FALSE;
    m_placement = w;
    m_size = worldSize;
    m_centre = centre;
    // The handles sit at the centre of the box with unit axes, because the scale is already
    // contained in worldSize.
    const CFrame placement(TransformPoint(centre, w), Normalize(w.X), Normalize(w.Y), Normalize(w.Z));
    auto* manip = new CPlanObjManip(placement, worldSize, this);
    manip->Attach(pPlan);
    return TRUE;
}

// ---- the drag --------------------------------------------------------------------------------

BOOL CPlanObjPosit::OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler)
{
    // Ctrl turns the snapping parts 2, 4 and 6 into 3, 5 and 7, which ComputeStep carries out
    // without the grid. Parts 2 and 3 move, 4 and 5 drag the top, 6 and 7 the bottom.
    if ((nKeyFlags & MK_CONTROL) != 0 && (m_nHitPart == 2 || m_nHitPart == 4 || m_nHitPart == 6))
        ++m_nHitPart;
    if (GetType() == kPlanTool) {
        // A drag on the ruler moves the handles along; a cancel puts them back.
        if (bFromRuler && m_pManip != nullptr) {
            m_pManip->m_savedPlacement = m_pManip->m_placement;
            m_pManip->m_savedSize = m_pManip->m_size;
        }
        BuildMasks(pPlan, FALSE);
        return TRUE;
    }
    CSceneNode* node = GetNode();
    if (node == nullptr || IsPlanRoot(node))
        return FALSE;
    if (bFromRuler) {
        m_savedPlacement = m_placement;
        m_savedSize = m_size;
        // CancelDrag puts the handles back from these copies, and does so just for drags begun on
        // the ruler.
        if (m_pManip != nullptr) {
            m_pManip->m_savedPlacement = m_pManip->m_placement;
            m_pManip->m_savedSize = m_pManip->m_size;
        }
        // The descendants move along without a drag of their own: they keep their state for a
        // cancel.
        SaveDescendants(this);
        const UINT name = m_nHitPart == 2 || m_nHitPart == 3 ? IDS_PLAN_UNDO_MOVE : IDS_PLAN_UNDO_RESIZE;
        // The flag is set only when a group was really opened, so Validate and CancelDrag close
        // exactly what was begun here.
        if (CUndoManager* undo = GetCurrentUndoManager()) {
            undo->BeginGroup(name);
            m_bUndoGroupOpen = TRUE;
        }
        return TRUE;
    }
    const auto beginChildren = [&] {
        ForPositChildren(m_children,
                         [&](CPlanObjPosit* child) { child->BeginDrag(pPlan, nMode, nKeyFlags, FALSE, FALSE); });
    };
    switch (m_nHighlight) {
    case kHighlightCurrent:
        if (m_pManip != nullptr) {
            // A drag in a pane is led by the manipulator, which must have started first; a press
            // that did not come through it is refused with a beep.
            if (!m_pManip->m_bDragStarted) {
                MessageBeep(MB_OK);
                return FALSE;
            }
            // Set before the children begin, because a child accepts the drag only when its
            // owner's flag is already on.
            m_bDragStarted = TRUE;
            m_bDragging = TRUE;
            m_savedPlacement = m_placement;
            m_savedSize = m_size;
            BuildMasks(pPlan, FALSE);
            beginChildren();
            return TRUE;
        }
        // The first press on the current object just brings up its handles. FALSE means that no
        // drag starts; a later press can use them.
        MakeManipulator(pPlan);
        return FALSE;
    case kHighlightInside:
    case kHighlightDeeper: {
        CPlanObjPosit* current = FindCurrentPlanObj(pPlan);
        if (current == nullptr)
            return FALSE;
        const CSceneNode* currentNode = current->GetNode();
        if ((currentNode != nullptr && IsPlanRoot(currentNode)) || current->m_pManip != nullptr) {
            m_bDragStarted = TRUE;
            m_bDragging = TRUE;
            m_savedPlacement = m_placement;
            m_savedSize = m_size;
            // An inner object does not start a drag of its own; it comes along when its owner is
            // being dragged.
            if (m_pOwner != nullptr && m_pOwner->m_bDragStarted) {
                beginChildren();
                return TRUE;
            }
            return FALSE;
        }
        // A press on an inner object gives the handles to the current object that encloses it.
        current->MakeManipulator(pPlan);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// Works out one step into the pending placement, size and drag box and sends it live to the node;
// ApplyStep then makes the pending values the object's own. FALSE means that the step was too
// small or not possible and there is nothing to apply.
BOOL CPlanObjPosit::ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    const double o = m_placement.O.y;
    const double s = m_size.y;
    // The reference makes h the travel not yet carried out. It survives a refused step, so slow
    // movements add up until the grid or the threshold lets them through.
    double& h = m_hitOffset.y;
    const int part = m_nHitPart;
    CVector3 m = move;
    switch (part) {
    case 0:
        break;
    case 3:
        if (m_pManip != nullptr)
            m_pManip->m_placement.O += move;
        break;
    case 2: {
        CVector3 c{0, h + o + move.y, 0};
        h += move.y;
        SnapToGrid(c);
        // Suppose the grid is 0.5 and rounds to nearest, with o = 1 and h = 0. A move of 0.2 snaps
        // back to 1, so d = 0 and h stays 0.2. Another 0.2 gives 1.4, snapped to 1.5: d = 0.5, and
        // h becomes -0.1.
        const double d = c.y - o;
        if (std::abs(d) < kChangeThreshold)
            return FALSE;
        h -= d;
        if (m_pManip != nullptr)
            m_pManip->m_placement.O.y += d;
        // From here on the snapped distance replaces the raw one, so the object, its children and
        // its node shift by the same amount as the handles.
        m = {move.x, d, move.z};
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        // The ratio below divides by the height, so a flat or NaN height cannot be resized.
        if (!(s > 0))
            return FALSE;
        const bool top = part == 4 || part == 5;
        double c = h + s + move.y;
        h += move.y;
        if (part == 4 || part == 6)
            SnapToGrid(c);
        const double d = c - s;
        // The same upward travel lengthens the box from the top and shortens it from the bottom.
        // With s = 2 and d = 0.5 the top gives 2.5, ratio 1.25, and the bottom gives 1.5, ratio
        // 0.75.
        const double s2 = top ? s + d : s - d;
        // A refused step leaves h as it is, so the edge takes up the pointer's travel again once
        // the height is allowed.
        if (std::abs(d) <= kChangeThreshold || s2 <= kMinimumRulerHeight || !std::isfinite(s2))
            return FALSE;
        if (top)
            ScaleFromSide(pPlan, kUnitY, s2 / s, CVector3{0, d, 0}, FALSE);
        else
            ScaleFromSide(pPlan, kUnitY, s2 / s, CVector3{0, d / 2, 0}, TRUE);
        h -= d;
        // The handles follow the box: the centre moves by half the change, the height is new.
        if (m_pManip != nullptr) {
            m_pManip->m_placement.O.y += top ? d / 2 : -d / 2;
            m_pManip->m_size.y = s2;
            CWaitCursor wait;
            m_pManip->GetExtents(pPlan, &m_pManip->m_extents, kAllKinds, TRUE);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }

    // The plain move by m.
    m_pendingSize = m_size;
    m_pendingPlacement = m_placement;
    m_pendingPlacement.O += m;
    // Boxes are kept in the plan's axes, so the world move is converted first. Shifting the old
    // box avoids measuring the subtree at each step of a drag; Validate measures it properly at
    // the end.
    m_dragBox = OffsetBox(m_extents, InPlanAxes(m, pPlan->m_geometry.m_orientation));
    // The children get m rather than move, so they follow the snapped distance.
    ForPositChildren(m_children, [&](CPlanObjPosit* child) { child->ComputeStep(pPlan, m, normal, axis); });
    // A move leaves the shape of the outline as it was, so the step can share the shown masks
    // instead of drawing new ones.
    m_pMasks[1] = m_pMasks[0];
    m_pMasks[3] = m_pMasks[2];
    // Only the current object writes its node. The descendants' frames are relative to their
    // parents, so they follow without being written.
    if (m_nHighlight == kHighlightCurrent && GetType() == kPlanPosit) {
        SetNodeLive(LocalFrameFor(m_pendingPlacement));
        SendPlacementHint(pPlan, GetNode());
    }
    return TRUE;
}

// Must follow a step that filled the pending values; otherwise stale ones would be taken over. The
// node is not touched here, since the step has already set it live.
void CPlanObjPosit::ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    m_size = m_pendingSize;
    m_placement = m_pendingPlacement;
    m_extents = m_dragBox;
    SwapMasks();
    ForPositChildren(m_children, [&](CPlanObjPosit* child) { child->ApplyStep(pPlan, move, normal, axis); });
}

BOOL CPlanObjPosit::Validate(CPlan* pPlan)
{
    const bool current = GetType() == kPlanTool || m_nHighlight == kHighlightCurrent;
    // Outlines and boxes afresh for the whole subtree: moves shifted only the boxes.
    if (current)
        RefreshTree(pPlan);
    // On refusal the live frame and the undo group are left open and the drag flags stay set, so
    // that CancelDrag can still restore everything.
    if (!IsInsideLimits(m_extents)) {
        AfxMessageBox(IDS_SCENE_TOO_LARGE, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (GetType() == kPlanPosit && m_nHighlight == kHighlightCurrent) {
        // The commit comes before the group is closed, so that the change belongs to the named
        // undo step.
        CommitNode();
        if (m_bUndoGroupOpen) {
            if (CUndoManager* undo = GetCurrentUndoManager())
                undo->EndGroup();
            m_bUndoGroupOpen = FALSE;
        }
        SendPlacementHint(pPlan, GetNode());
    }
    m_bDragStarted = FALSE;
    m_bDragging = FALSE;
    ForPositChildren(m_children, [&](CPlanObjPosit* child) {
        if (child->m_bDragStarted)
            child->Validate(pPlan);
    });
    return TRUE;
}

void CPlanObjPosit::CancelDrag(CPlan* pPlan)
{
    // A refused end reaches here more than once (the target's end, the manipulator's
    // validation, the manipulator's end): only the first restores.
    if (!m_bDragStarted && !m_bUndoGroupOpen)
        return;
    // Read before the flag is cleared below, as the handles are restored at the end on the
    // strength of it.
    const bool fromRuler = m_bFromRuler != FALSE;
    // Redrawn once at the dragged place and again after the restore, so both areas are brought up
    // to date.
    Redraw(pPlan, TRUE);
    m_bDragStarted = FALSE;
    m_bFromRuler = FALSE;
    m_bDragging = FALSE;
    m_placement = m_savedPlacement;
    m_size = m_savedSize;
    m_hitOffset = CVector3{0, 0, 0};
    if (m_nHighlight == kHighlightCurrent && GetType() == kPlanPosit) {
        // The node must be back before RebuildOutline, which projects from the node and would
        // otherwise bring back the dragged shape.
        CancelNode();
        SendPlacementHint(pPlan, GetNode());
    }
    ForPositChildren(m_children, [&](CPlanObjPosit* child) { child->CancelDrag(pPlan); });
    RebuildOutline(pPlan);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    PointMasksAtImages();
    Redraw(pPlan, TRUE);
    if (fromRuler && m_pManip != nullptr) {
        m_pManip->Redraw(pPlan, TRUE);
        m_pManip->m_placement = m_pManip->m_savedPlacement;
        m_pManip->m_size = m_pManip->m_savedSize;
        CWaitCursor wait;
        m_pManip->GetExtents(pPlan, &m_pManip->m_extents, kAllKinds, TRUE);
        m_pManip->Redraw(pPlan, TRUE);
    }
    // The group is aborted last, when the node and the subtree already have their former state.
    if (m_bUndoGroupOpen) {
        if (CUndoManager* undo = GetCurrentUndoManager())
            undo->AbortGroup();
        m_bUndoGroupOpen = FALSE;
    }
}

// ---- the steps of the manipulator and the keys -----------------------------------------------

namespace {

// One refresh of a step: the subtree's outlines rebuilt from the nodes, the drag box, the
// variant masks, and hint 3.
void StepRefresh(CPlanObjPosit* object, CPlan* plan)
{
    // The outlines come from the nodes, so callers set the live frame before this. The
    // descendants' pending values and the drag box build on the new outlines, and the masks must
    // be separated before the variant ones are drawn, or the shown masks would be overwritten.
    object->RebuildStepOutline(plan);
    PrepareDescendants(object, plan);
    object->ComputeDragBox(plan);
    SeparateStepMasks(object);
    object->BuildMasks(plan, TRUE);
    SendPlacementHint(plan, object->GetNode());
}

} // namespace

void CPlanObjPosit::RefreshStep(CPlan* pPlan)
{
    StepRefresh(this, pPlan);
}

// Takes the axis directions of the given placement but keeps the object's present axis lengths,
// apart from the height, and holds the bottom centre where it is. The given origin therefore does
// not decide the final place. TRUE is also returned when nothing was changed.
BOOL CPlanObjPosit::SetPlacement(CPlan* pPlan, CFrame placement, CVector3 size)
{
    CSceneNode* node = GetNode();
    if (m_nHighlight != kHighlightCurrent || PositOf(node) == nullptr)
        return TRUE;
    m_pendingSize = size;
    m_pendingPlacement = placement;
    for (CVector3* axis : {&m_pendingPlacement.X, &m_pendingPlacement.Y, &m_pendingPlacement.Z}) {
        const CVector3& old = axis == &m_pendingPlacement.X   ? m_placement.X
                              : axis == &m_pendingPlacement.Y ? m_placement.Y
                                                              : m_placement.Z;
        *axis = Normalize(*axis) * Length(old);
    }
    // A new height stretches the Y axis in proportion: from 2 to 2.5 it becomes 1.25 times as
    // long.
    if (m_size.y > 0)
        m_pendingPlacement.Y = m_pendingPlacement.Y * (size.y / m_size.y);
    const CFrame t = GetParentTransform(node);
    const CFrame f0 = static_cast<CPositNode*>(node)->GetTransform();
    CBox3 box;
    GetNodeBoundingBox(node, box, kIdentityFrame);
    // The pivot is the middle of the box's underside in the node's own coordinates.
    const CVector3 b{m_centre.x, box.minY, m_centre.z};
    const CVector3 b0 = TransformPoint(b, ComposeFrames(f0, t));
    CFrame f = LocalFrameFor(m_pendingPlacement);
    const CVector3 b1 = TransformPoint(b, ComposeFrames(f, t));
    // b0 is where the pivot stands now and b1 where the new frame would put it. The origin is
    // taken to world coordinates, moved by the difference and brought back to the parent's.
    f.O = InverseTransformPoint(TransformPoint(f.O, t) + b0 - b1, t);
    if (!IsFiniteFrame(f))
        return TRUE;
    SetNodeLive(f);
    // Composed again because the origin has changed since the local frame was taken.
    m_pendingPlacement = ComposeFrames(f, t);
    StepRefresh(this, pPlan);
    return TRUE;
}

// Turns from the present placement, not from that of the press, so the angle is the one for this
// step alone. Objects that are not current are left untouched.
void CPlanObjPosit::ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle)
{
    if (m_nHighlight != kHighlightCurrent)
        return;
    m_pendingSize = m_size;
    m_pendingPlacement = m_placement;
    OrbitFrame(m_pendingPlacement, centre, axis, angle);
    if (GetType() == kPlanPosit)
        SetNodeLive(LocalFrameFor(m_pendingPlacement));
    StepRefresh(this, pPlan);
}

// Unlike ComputeRotation, this also refreshes an object that is not current, though its node is
// not written.
BOOL CPlanObjPosit::Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle)
{
    m_pendingSize = m_size;
    m_pendingPlacement = m_placement;
    OrbitFrame(m_pendingPlacement, centre, axis, angle);
    if (GetType() == kPlanPosit && m_nHighlight == kHighlightCurrent)
        SetNodeLive(LocalFrameFor(m_pendingPlacement));
    StepRefresh(this, pPlan);
    return TRUE;
}

void CPlanObjPosit::ScaleAboutCentre(CPlan* pPlan, CVector3 axis, double ratio)
{
    CSceneNode* node = GetNode();
    if (m_nHighlight != kHighlightCurrent || PositOf(node) == nullptr || !std::isfinite(ratio))
        return;
    // With a unit axis just that component changes: size (2, 3, 4) along Y with ratio 1.5 adds 3 *
    // 0.5 and gives (2, 4.5, 4).
    m_pendingSize = m_size + axis * Dot(m_size, axis) * (ratio - 1);
    m_pendingPlacement = m_placement;
    const CFrame t = GetParentTransform(node);
    CFrame f = static_cast<CPositNode*>(node)->GetTransform();
    const CVector3 p = m_centre;
    const CVector3 p0 = TransformPoint(p, ComposeFrames(f, t));
    AxisOf(f, axis) = AxisOf(f, axis) * ratio;
    const CVector3 p1 = TransformPoint(p, ComposeFrames(f, t));
    // Stretching an axis of the frame moves the box's centre unless it lies at the origin;
    // shifting the origin by p0 - p1 puts it back.
    f.O = InverseTransformPoint(TransformPoint(f.O, t) + p0 - p1, t);
    if (!IsFiniteFrame(f))
        return;
    SetNodeLive(f);
    m_pendingPlacement = ComposeFrames(f, t);
    StepRefresh(this, pPlan);
}

// The shift argument is unused: the place follows from holding the opposite face.
void CPlanObjPosit::ScaleFromSide(CPlan* pPlan, CVector3 axis, double ratio, CVector3, BOOL bFromMinusEnd)
{
    CSceneNode* node = GetNode();
    if (m_nHighlight != kHighlightCurrent || PositOf(node) == nullptr || !std::isfinite(ratio))
        return;
    m_pendingSize = m_size + axis * Dot(m_size, axis) * (ratio - 1);
    m_pendingPlacement = m_placement;
    CBox3 box;
    GetNodeBoundingBox(node, box, kIdentityFrame);
    // The face opposite the dragged end stays.
    CVector3 q = m_centre;
    if (axis.x != 0)
        q.x = bFromMinusEnd ? box.maxX : box.minX;
    else if (axis.y != 0)
        q.y = bFromMinusEnd ? box.maxY : box.minY;
    else
        q.z = bFromMinusEnd ? box.maxZ : box.minZ;
    const CFrame t = GetParentTransform(node);
    CFrame f = static_cast<CPositNode*>(node)->GetTransform();
    const CVector3 p0 = TransformPoint(q, ComposeFrames(f, t));
    AxisOf(f, axis) = AxisOf(f, axis) * ratio;
    const CVector3 p1 = TransformPoint(q, ComposeFrames(f, t));
    // For a plain frame and a box from y = 0 to 2 scaled by 1.25 from the minus end, the held
    // point at 2 lands on 2.5. The origin moves by -0.5, so the box reaches from -0.5 to 2.
    f.O = InverseTransformPoint(TransformPoint(f.O, t) + p0 - p1, t);
    if (!IsFiniteFrame(f))
        return;
    SetNodeLive(f);
    m_pendingPlacement = ComposeFrames(f, t);
    StepRefresh(this, pPlan);
}

// ---- Enlarge, Reduce, Align ------------------------------------------------------------------

BOOL CPlanObjPosit::ScaleUniform(CPlan* pPlan, double factor, BOOL bKeepBottom)
{
    CSceneNode* node = GetNode();
    CPositNode* posit = PositOf(node);
    if (posit == nullptr || IsPlanRoot(node) || !(factor > 0) || !std::isfinite(factor))
        return FALSE;
    const CFrame keptPlacement = m_placement;
    const CVector3 keptSize = m_size;
    CBox3 box;
    GetNodeBoundingBox(node, box, kIdentityFrame);
    const CVector3 pivot = bKeepBottom ? CVector3{m_centre.x, box.minY, m_centre.z} : m_centre;
    // Every axis scaled about the pivot, in the node's parent coordinates: the pivot's place
    // there stays.
    CFrame f = posit->GetTransform();
    const CVector3 before = TransformPoint(pivot, f);
    f.X = f.X * factor;
    f.Y = f.Y * factor;
    f.Z = f.Z * factor;
    // With the origin at 0 and the pivot at x = 1, a factor of 1.2 would carry the pivot to 1.2,
    // so the origin moves to -0.2.
    f.O = f.O + before - TransformPoint(pivot, f);
    if (!IsFiniteFrame(f))
        return FALSE;
    SetNodeLive(f);
    // The limit is checked on the real extents, so the outlines and the box have to be taken from
    // the scaled node first.
    RebuildOutline(pPlan);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    if (IsInsideLimits(m_extents)) {
        // The object takes the node's new placement and size, so that the next drag starts
        // from the scaled object.
        const CFrame w = GetWorldTransform(posit);
        CVector3 centre{0, 0, 0};
        CVector3 size{0, 0, 0};
        m_placement = w;
        // When the box cannot be measured, the former size and centre stay.
        if (MeasureNodeBox(node, &centre, &size)) {
            m_size = {size.x * Length(w.X), size.y * Length(w.Y), size.z * Length(w.Z)};
            m_centre = centre;
        }
        return TRUE;
    }
    // CancelNode restores the node alone, so the object's own fields are put back here, and the
    // outlines and box are then rebuilt from the restored node.
    m_placement = keptPlacement;
    m_size = keptSize;
    CancelNode();
    RebuildOutline(pPlan);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    return FALSE;
}

void CPlanObjPosit::EnlargeReduce(CPlan* pPlan, BOOL bEnlarge)
{
    // Redrawn before the change as well as after it, because the old outline may cover an area
    // that the new one does not.
    Redraw(pPlan, TRUE);
    if (m_pManip != nullptr)
        m_pManip->Redraw(pPlan, TRUE);
    if (!ScaleUniform(pPlan, bEnlarge ? kEnlargeFactor : kReduceFactor, TRUE))
        return;
    if (CUndoManager* undo = GetCurrentUndoManager()) {
        // The scaled frame is already live; the commit alone has to fall inside the group for the
        // change to become one named step.
        undo->BeginGroup(bEnlarge ? IDS_PLAN_UNDO_ENLARGE : IDS_PLAN_UNDO_REDUCE);
        m_bUndoGroupOpen = TRUE;
        CommitNode();
        undo->EndGroup();
        m_bUndoGroupOpen = FALSE;
    } else {
        // Without an undo manager the change must still be committed, or it would remain a live
        // frame.
        CommitNode();
    }
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
    if (m_pManip != nullptr) {
        // The handles take the new box before they are drawn again.
        m_pManip->RefitToTarget(pPlan);
        m_pManip->Redraw(pPlan, TRUE);
    }
    pPlan->UpdatePanesNow();
    SendPlacementHint(pPlan, GetNode());
}

void CPlanObjPosit::Align(CPlan* pPlan)
{
    CSceneNode* node = GetNode();
    if (PositOf(node) == nullptr || IsPlanRoot(node))
        return;
    Redraw(pPlan, TRUE);
    const CFrame& r = pPlan->m_geometry.m_orientation;
    const CVector3 c = m_centre;
    // Directions come from the plan's axes, lengths from the object, so aligning turns it without
    // changing its scale along its axes.
    CFrame aligned = m_placement;
    aligned.X = Normalize(r.X) * Length(m_placement.X);
    aligned.Y = Normalize(r.Y) * Length(m_placement.Y);
    aligned.Z = Normalize(r.Z) * Length(m_placement.Z);
    // Keeps the centre in place. If c = (1, 0, 0) pointed along world X and now points along Z,
    // the origin moves by (1, 0, -1).
    aligned.O = m_placement.O + TransformVector(c, m_placement) - TransformVector(c, aligned);
    if (!IsFiniteFrame(aligned))
        return;
    m_placement = aligned;
    CUndoManager* undo = GetCurrentUndoManager();
    if (undo != nullptr) {
        undo->BeginGroup(IDS_PLAN_UNDO_ALIGN);
        m_bUndoGroupOpen = TRUE;
    }
    SetNodeLive(LocalFrameFor(m_placement));
    CommitNode();
    if (undo != nullptr) {
        undo->EndGroup();
        m_bUndoGroupOpen = FALSE;
    }
    // Comes after the node has been written, since the outlines are projected from it.
    RefreshTree(pPlan);
    Redraw(pPlan, TRUE);
    SendPlacementHint(pPlan, node);
}

// ---- the double click ------------------------------------------------------------------------

void CPlanObjPosit::OnDblClk(int, CPlanView* pPane)
{
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    if (plan == nullptr || plan->m_pDoc == nullptr)
        return;
    CSceneNode* node = nullptr;
    if (m_nHighlight == kHighlightInside || m_nHighlight == kHighlightNone) {
        node = GetNode();
    } else if (m_nHighlight == kHighlightDeeper) {
        CPlanObjPosit* o = m_pOwner;
        // Climbs to the first owner that is not marked deeper. If A is current, B lies in A, C in
        // B and D in C, a double click on D passes C and makes B current.
        while (o != nullptr && o->m_nHighlight == kHighlightDeeper)
            o = o->m_pOwner;
        if (o != nullptr)
            node = o->GetNode();
    }
    // Also reached with null for the current object itself, for which a double click changes
    // nothing.
    if (node == nullptr)
        return;
    plan->m_pDoc->SetCurrentNode(node);
    plan->m_pDoc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
}
