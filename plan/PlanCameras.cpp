// The plan's handling of the camera hint and its camera commands: New Camera and Set camera
// here.

#include "plan/Plan.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <memory>
#include <mutex>

namespace {

// The camera's world frame, made orthonormal: the placement of its plan object.
CFrame CameraPlacement(const CCameraNode* camera)
{
    // The node's own frame is relative to its parent, so composing it with the parent's transform
    // gives world space. Scale or skew picked up from the ancestors is taken out last, which
    // leaves unit axes at right angles.
    CFrame placement = ComposeFrames(camera->GetFrame(), GetParentTransform(camera));
    OrthonormalizeCameraFrame(placement);
    return placement;
}

// The group a new camera goes into: the node when it can hold children, else its nearest
// ancestor that can.
CGroupNode* CameraTarget(CSceneNode* node)
{
    // The walk starts at the node itself and ends in null when nothing up to the root can hold
    // children, or when the node was null to begin with; OnNewCamera then falls back to the
    // working root.
    while (node != nullptr && !node->IsGroup())
        node = node->GetParent();
    return static_cast<CGroupNode*>(node);
}

// The camera's band on the ruler invalidated, when the camera is shown there.
void InvalidateRulerBand(CPlan* plan, const CPlanObjCamera* camera)
{
    // Only the active camera has a band here. The height is read from m_placement, so a caller
    // that moves the camera must call this once before the change and once after it.
    CPlanRulerView* ruler = plan->GetRulerView();
    if (ruler == nullptr || !camera->m_bActive)
        return;
    const int y = RulerY(ruler->m_dTop, camera->m_placement.O.y);
    const CRect band(0, y - kRulerBandAbove, 2000, y + kRulerBandBelow);
    ruler->InvalidateRect(&band, TRUE);
}

} // namespace

// Brings the plan's camera objects in line with one change to a camera node, chosen by nCode.
// pHint must point to a CameraHintRecord; null is ignored. The two "moved" codes take the
// document's active camera when the record names none, which is how OnSetCameraHere sends its
// hint.
void CPlan::OnCameraHint(void* pHint)
{
    const auto* record = static_cast<const CameraHintRecord*>(pHint);
    if (record == nullptr)
        return;
    CCameraNode* active = m_pDoc != nullptr ? m_pDoc->GetActiveCamera() : nullptr;
    // A camera without a plan object (a scene camera while an object is edited, a camera that
    // another view made active before the plan was rebuilt) changes nothing here.
    switch (record->nCode) {
    case kCameraMovedByNavigation: {
        CCameraNode* moved = record->pCamera != nullptr ? record->pCamera : active;
        CPlanObjCamera* camera = CPlanObjCamera::FindPlanCamera(this, moved);
        // Once a drag of this camera has started, navigation hints are dropped, so they cannot
        // overwrite the placement the drag is working on.
        if (camera == nullptr || camera->m_bDragStarted)
            return;
        // Cameras are drawn over the finished picture: the panes are only shown again.
        InvalidateRulerBand(this, camera);
        // The band is invalidated at the old height above and at the new height below. The extents
        // depend on both placement and view angle, so they are recomputed after the two are set.
        camera->m_placement = CameraPlacement(moved);
        camera->m_dViewAngle = moved->GetViewAngle();
        camera->GetExtents(this, &camera->m_extents, kAllKinds, TRUE);
        InvalidateRulerBand(this, camera);
        for (CPlanView* pane : {m_pTopPane, m_pElevPane})
            if (pane != nullptr)
                pane->update();
        break;
    }
    case kCameraAdded: {
        CCameraNode* added = record->pCamera;
        // A camera that already has a plan object is left alone, so a repeated hint does not make
        // a second one.
        if (added == nullptr || CPlanObjCamera::FindPlanCamera(this, added) != nullptr)
            return;
        CSceneNode* owner = GetOwnerNode(added);
        // The new object must hang under its owner's plan object, and the cast below holds only
        // for kPlanPosit. Without such an owner this case makes no camera object itself and
        // detaches the tools instead.
        CPlanObj* object = owner != nullptr ? CPlanObjPosit::FindPlanObjForNode(this, owner) : nullptr;
        if (object == nullptr || object->GetType() != kPlanPosit) {
            DetachTools(TRUE);
            return;
        }
        auto* posit = static_cast<CPlanObjPosit*>(object);
        auto* camera = new CPlanObjCamera(added->GetName().value_or(std::string()), CameraPlacement(added), added,
                                          posit, added == active ? TRUE : FALSE);
        // The qualified call runs the base class's Attach and passes over any override in
        // CPlanObjCamera; the link into the owner's child list is then made by hand.
        camera->CPlanObj::Attach(this);
        posit->m_children.AddHead(camera);
        break;
    }
    case kCameraRemoved: {
        CPlanObjCamera* camera = CPlanObjCamera::FindPlanCamera(this, record->pCamera);
        if (camera == nullptr)
            return;
        // The redraw needs the object while it is still linked and has its extents. It then leaves
        // the owner's list and the root list before the delete, so that neither keeps a pointer to
        // freed memory.
        camera->Redraw(this, TRUE);
        if (camera->m_pOwner != nullptr)
            camera->m_pOwner->m_children.Remove(camera);
        m_root.Remove(camera);
        delete camera;
        break;
    }
    case kCameraActivated: {
        // Clearing comes first and does not depend on the lookup, so the former camera loses its
        // mark even when the new active one is not on the plan.
        CPlanObjCamera::ClearActivePlanCamera(this);
        if (CPlanObjCamera* camera = CPlanObjCamera::FindPlanCamera(this, active)) {
            camera->m_bActive = TRUE;
            camera->Redraw(this, TRUE);
        }
        break;
    }
    case kCameraRenamed: {
        if (CPlanObjCamera* camera = CPlanObjCamera::FindPlanCamera(this, record->pCamera))
            camera->m_name = record->pCamera->GetName().value_or(std::string());
        break;
    }
    case kCameraMovedByCommand: {
        CCameraNode* moved = record->pCamera != nullptr ? record->pCamera : active;
        CPlanObjCamera* camera = CPlanObjCamera::FindPlanCamera(this, moved);
        if (camera == nullptr)
            return;
        {
            CWaitCursor wait;
            // The extents are brought up to date for the placement still held, so that the first
            // redraw covers the place being left; the second redraw covers the new one. After
            // OnSetCameraHere the object already holds its new placement, which is why that
            // command redraws the old place itself before moving.
            camera->GetExtents(this, &camera->m_extents, kAllKinds, TRUE);
        }
        camera->Redraw(this, TRUE);
        camera->m_placement = CameraPlacement(moved);
        camera->m_dViewAngle = moved->GetViewAngle();
        {
            CWaitCursor wait;
            camera->GetExtents(this, &camera->m_extents, kAllKinds, TRUE);
        }
        camera->Redraw(this, TRUE);
        break;
    }
    default:
        break;
    }
}

void CPlan::OnUpdateNewCamera(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// Adds a camera node at the context point, then its plan object. The position is built in plan
// axes, turned into world space, and last made relative to the parent, because the node stores a
// local frame.
void CPlan::OnNewCamera()
{
    if (m_pDoc == nullptr)
        return;
    CGroupNode* target = CameraTarget(m_pDoc->GetCurrentNode());
    if (target == nullptr)
        target = m_pDoc->GetWorkingRoot();
    if (target == nullptr)
        return;
    const CBox3& v = m_geometry.m_visible;
    // A pane fixes only two coordinates; the third is the middle of the visible box. A click at
    // (50, 20) in the top pane with visible heights -100 to 300 gives p = (50, 100, 20).
    CVector3 p{m_ptContext.x, (v.minY + v.maxY) / 2, (v.minZ + v.maxZ) / 2};
    if (m_pContextPane != nullptr && m_pContextPane->m_nPane == kElevationPane)
        p.y = m_ptContext.y;
    else
        p.z = m_ptContext.y;
    CFrame f = kIdentityFrame;
    f.O = p;
    const CFrame world = ComposeFrames(f, m_geometry.m_orientation);
    // One undo step, named like a duplicate's.
    CUndoManager* log = GetCurrentUndoManager();
    if (log != nullptr)
        log->BeginGroup(IDS_UNDO_CREATE_CAMERA);
    CCameraNode* camera = nullptr;
    {
        auto node = std::make_unique<CCameraNode>();
        node->SetViewAngle(CPlanObjCamera::kDefaultViewAngle);
        std::lock_guard lock(target->GetLock());
        camera = AddChild(target, std::move(node));
    }
    {
        // The local frame can be found only after AddChild, since the parent's transform depends
        // on the camera's place in the tree. The target's lock is already released here, so this
        // method does not hold both locks at once.
        const CFrame local = RelativeFrame(world, GetParentTransform(camera));
        std::lock_guard lock(camera->GetLock());
        camera->SetFrame(local);
    }
    if (log != nullptr)
        log->EndGroup();
    CPlanObjPosit* owner = CPlanObjPosit::FindPositForNode(this, GetOwnerNode(camera));
    if (owner == nullptr)
        owner = CPlanObjPosit::FindCurrentPlanObj(this);
    auto* object = new CPlanObjCamera(camera->GetName().value_or(std::string()), CameraPlacement(camera), camera,
                                      owner, FALSE);
    object->Attach(this);
    m_pContextPane = nullptr;
}

void CPlan::OnUpdateSetCameraHere(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_bKeyboardMenu ? FALSE : TRUE);
}

void CPlan::OnSetCameraHere()
{
    CCameraNode* active = m_pDoc != nullptr ? m_pDoc->GetActiveCamera() : nullptr;
    CPlanObjCamera* camera = CPlanObjCamera::FindPlanCamera(this, active);
    if (camera == nullptr) {
        // The active camera is not on the plan (a scene camera while an object is edited).
        MessageBeep(0xFFFFFFFF);
        return;
    }
    camera->Redraw(this, TRUE);
    // In plan axes just the two coordinates of the clicked pane are replaced, and direction and
    // third coordinate stay. A camera at (10, 170, 40) with a click at (60, 90) goes to (60, 170,
    // 90) from the top pane and to (60, 90, 40) from the elevation pane.
    CFrame p = RelativeFrame(camera->m_placement, m_geometry.m_orientation);
    p.O.x = m_ptContext.x;
    if (m_pContextPane != nullptr && m_pContextPane->m_nPane == kElevationPane)
        p.O.y = m_ptContext.y;
    else
        p.O.z = m_ptContext.y;
    camera->m_placement = ComposeFrames(p, m_geometry.m_orientation);
    {
        const CFrame local = RelativeFrame(camera->m_placement, GetParentTransform(active));
        std::lock_guard lock(active->GetLock());
        active->SetFrame(local);
    }
    // The node already has its new frame when the views are told, because OnCameraHint reads the
    // placement back from the node.
    CameraHintRecord record;
    record.nCode = kCameraMovedByCommand;
    record.frame = active->GetFrame();
    m_pDoc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
    camera->Redraw(this, TRUE);
}
