// The 3D view's copies of the document kept in step: the camera tabs, the viewpoint, the
// view's camera written back into the active camera, the render meshes and the render kit.
#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/GroupNode.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "renderhost/RenderKitList.h"
#include "platform/TabStrip.h"

#include <cmath>

namespace {

QString TabName(const CCameraNode* camera)
{
    if (camera->IsFree())
        return LoadString(IDS_FREE_CAMERA);
    return camera->GetName() ? QString::fromStdString(*camera->GetName()) : QString();
}

// The cast relies on SyncCameras storing a camera pointer as the data of each tab it inserts. An
// index out of range gives null.
CCameraNode* TabCamera(const CTabStrip& tabs, int index)
{
    return static_cast<CCameraNode*>(tabs.GetItemText(index, nullptr, nullptr));
}

// Compares addresses only and never reads through the camera pointer. The search starts at from;
// -1 means no tab was found.
int FindTab(const CTabStrip& tabs, const CCameraNode* camera, int from = 0)
{
    for (int i = from; i < tabs.GetItemCount(); ++i)
        if (TabCamera(tabs, i) == camera)
            return i;
    return -1;
}

} // namespace

// Appends cameras depth first, a node before its children, which gives the full rebuild its tab
// order.
void CWorldView::CollectCameras(std::vector<CCameraNode*>& cameras, CSceneNode* node)
{
    if (node == nullptr)
        return;
    if (node->GetType() == kNodeCamera)
        cameras.push_back(static_cast<CCameraNode*>(node));
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            CollectCameras(cameras, child);
}

// Copies the active camera into the view: its frame is relative to its parent, so it is composed
// with the parent transform to get a world frame. StoreCamera goes the other way. With no active
// camera the view keeps its settings.
void CWorldView::TakeViewpoint()
{
    CKvaDoc* doc = GetDocument();
    CCameraNode* camera = doc != nullptr && doc->GetWorkingRoot() != nullptr ? doc->GetActiveCamera() : nullptr;
    if (camera == nullptr)
        return;
    std::lock_guard lock(m_lock);
    m_nMotion &= ~uint32_t(kMotionTimed);
    const CFrame world = ComposeFrames(camera->GetFrame(), GetParentTransform(camera));
    NormalizeViewFrame(m_settings.camera, world);
    m_settings.fov = camera->GetViewAngle();
}

// Applies one camera change to the tabs and the viewpoint. A null record, or a code without a case
// of its own, leads to the full rebuild below.
void CWorldView::SyncCameras(const CameraHintRecord* pRecord)
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    CTabStrip* tabs = m_pCameraTabs;
    const int code = pRecord != nullptr ? pRecord->nCode : -1;
    switch (code) {
    case kCameraMovedByNavigation:
    case kCameraMovedByCommand:
        TakeViewpoint();
        return;
    case kCameraAdded:
        if (tabs != nullptr && pRecord->pCamera != nullptr) {
            // While this flag is set OnCameraTabSelect returns at once, so a selection change
            // caused by editing the tabs can't activate another camera in the document.
            m_bSyncingTabs = TRUE;
            tabs->InsertItem(tabs->GetItemCount(), TabName(pRecord->pCamera), pRecord->pCamera);
            m_bSyncingTabs = FALSE;
        }
        return;
    case kCameraRemoved:
        if (tabs != nullptr) {
            const int index = FindTab(*tabs, pRecord->pCamera);
            m_bSyncingTabs = TRUE;
            if (index >= 0)
                tabs->DeleteItem(index);
            m_bSyncingTabs = FALSE;
        }
        return;
    case kCameraActivated:
        if (tabs != nullptr) {
            const int index = FindTab(*tabs, doc->GetActiveCamera());
            m_bSyncingTabs = TRUE;
            if (index >= 0)
                tabs->SetCurSel(index, FALSE);
            m_bSyncingTabs = FALSE;
        }
        TakeViewpoint();
        return;
    case kCameraRenamed:
        if (tabs != nullptr && pRecord->pCamera != nullptr) {
            const int index = FindTab(*tabs, pRecord->pCamera);
            if (index >= 0)
                tabs->SetItemText(index, TabName(pRecord->pCamera));
        }
        return;
    default:
        break;
    }
    // The full rebuild: one tab per camera in scene order, unchanged tabs kept in place.
    std::vector<CCameraNode*> cameras;
    CollectCameras(cameras, doc->GetWorkingRoot());
    if (tabs != nullptr) {
        m_bSyncingTabs = TRUE;
        CCameraNode* active = doc->GetActiveCamera();
        for (int i = 0; i < static_cast<int>(cameras.size()); ++i) {
            CCameraNode* camera = cameras[size_t(i)];
            // Tabs before i are already settled, so the search starts at i. With tabs A B C and
            // cameras A C, C is found at 2 when i is 1, and B is deleted to bring it to 1. A
            // camera with no tab from i on gets a new one.
            const int found = FindTab(*tabs, camera, i);
            if (found > i) {
                for (int j = found - 1; j >= i; --j)
                    tabs->DeleteItem(j);
            } else if (found < 0) {
                tabs->InsertItem(i, TabName(camera), camera);
            }
            // Later steps insert or delete only above i, so this selection keeps its index.
            if (camera == active)
                tabs->SetCurSel(i, FALSE);
        }
        // Whatever lies past the last camera is left over; going from the end down keeps the
        // remaining indexes valid.
        for (int i = tabs->GetItemCount() - 1; i >= static_cast<int>(cameras.size()); --i)
            tabs->DeleteItem(i);
        m_bSyncingTabs = FALSE;
    }
    TakeViewpoint();
}

// Writes the view's camera into the active camera, relative to its parent, and returns TRUE only
// if it was stored and announced. bForce stores an unchanged camera too, but doesn't get past the
// finite check.
BOOL CWorldView::StoreCamera(BOOL bForce)
{
    CKvaDoc* doc = GetDocument();
    CCameraNode* camera = doc != nullptr && doc->GetWorkingRoot() != nullptr ? doc->GetActiveCamera() : nullptr;
    if (camera == nullptr)
        return FALSE;
    std::lock_guard lock(m_lock);
    const CFrame frame = RelativeFrame(m_settings.camera, GetParentTransform(camera));
    // A camera that is not finite would be saved with the scene: it is never stored.
    const auto finite = [](const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(frame.O) || !finite(frame.X) || !finite(frame.Y) || !finite(frame.Z) || !std::isfinite(m_settings.fov))
        return FALSE;
    if (!bForce && frame == camera->GetFrame() && m_settings.fov == camera->GetViewAngle())
        return FALSE;
    {
        // The node's lock is taken inside m_lock and covers both setters, so a reader holding it
        // can't see the new frame with the old angle.
        std::lock_guard nodeLock(camera->GetLock());
        camera->SetFrame(frame);
        camera->SetViewAngle(m_settings.fov);
    }
    CameraHintRecord record;
    record.nCode = bForce ? kCameraMovedByCommand : kCameraMovedByNavigation;
    record.frame = frame;
    // The node's lock is released by now, but m_lock is still held during this call.
    doc->UpdateAllViewsEx(this, kHintCamera, &record);
    return TRUE;
}

void CWorldView::UpdateRenderMeshes()
{
    CKvaDoc* doc = GetDocument();
    CRenderKit* kit = GetRenderKitList().GetCurrentKit();
    if (doc != nullptr && kit != nullptr)
        m_renderer.UpdateRenderMeshes(doc->GetWorkingRoot(), *kit);
}

void CWorldView::SetRenderKit(CRenderKit* pKit)
{
    {
        // The kit and the redraw counter change under one lock; the block ends before Wake so that
        // m_lock is free again by then.
        std::lock_guard lock(m_lock);
        m_nFrameRedraw = 0;
        m_settings.pKit = pKit;
        m_pSettingsKit = pKit;
    }
    Wake();
}

void CWorldView::OnRenderKitChanged()
{
    // This call takes and releases m_lock itself, before the block below takes it for the mesh
    // update.
    SetRenderKit(GetRenderKitList().GetCurrentKit());
    {
        std::lock_guard lock(m_lock);
        CKvaDoc* doc = GetDocument();
        if (CGroupNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr) {
            std::lock_guard rootLock(root->GetLock());
            // The root stays marked just for the mesh update and is cleared before its lock is
            // released. Without a current kit the update does nothing, but the mark is still
            // cleared.
            MarkChanged(root);
            UpdateRenderMeshes();
            ClearChanged(root);
        }
    }
    Wake();
}

// Makes the selected tab's camera the active one. Selecting the camera that is already active ends
// here, without another hint.
void CWorldView::OnCameraTabSelect()
{
    if (m_bSyncingTabs || m_pCameraTabs == nullptr)
        return;
    CKvaDoc* doc = GetDocument();
    const int index = m_pCameraTabs->GetCurSel();
    CCameraNode* camera = index >= 0 ? TabCamera(*m_pCameraTabs, index) : nullptr;
    if (doc == nullptr || camera == nullptr || camera == doc->GetActiveCamera())
        return;
    // The camera must be set before the hint goes out, because SyncCameras reads the active camera
    // from the document for this code, not from the record.
    doc->SetActiveCamera(camera);
    CameraHintRecord record;
    record.nCode = kCameraActivated;
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
}

void CWorldView::SelectTabRelative(int step)
{
    if (m_pCameraTabs == nullptr || m_pCameraTabs->GetItemCount() == 0)
        return;
    const int count = m_pCameraTabs->GetItemCount();
    const int current = m_pCameraTabs->GetCurSel();
    // Adding count keeps the sum from going negative for steps down to -count: with 4 tabs, step
    // -1 from tab 0 gives 3 % 4 = 3, and step 1 from tab 3 gives 8 % 4 = 0. With no selection the
    // first tab is chosen, whatever the step.
    const int next = current < 0 ? 0 : (current + step + count) % count;
    m_pCameraTabs->SetCurSel(next, TRUE);
}
