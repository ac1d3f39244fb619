// The plan's modes, Paste, the object context commands forwarded to the object under the last
// context menu, the read-out panes of the status bar, and the window services that the panes'
// input and the drag protocol use.

#include "plan/Plan.h"

#include "doc/KvaDoc.h"
#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/Prompt.h"
#include "platform/StatusBar.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtWidgets/QApplication>

namespace {

// The node a paste goes into: the node itself when it can hold children (a group, a positioned
// node or a root), otherwise its nearest ancestor that can. A face set or a camera made current
// by another view must not receive children.
CGroupNode* PasteTarget(CSceneNode* node)
{
    // Null comes back for a null node or when no ancestor can hold children; OnPaste then does
    // nothing.
    while (node != nullptr && !node->IsGroup())
        node = node->GetParent();
    return static_cast<CGroupNode*>(node);
}

} // namespace

// ---- modes -----------------------------------------------------------------------------------

void CPlan::DetachKind(int nKind)
{
    // Just the first object of the kind in the root list is detached; with none there, the call
    // has no effect.
    if (CPlanObj* object = m_root.FindFirstOfKind(nKind))
        object->Detach(this, TRUE);
}

// The modes differ in what they let stay. Object mode keeps a manipulator, Build mode keeps none
// of the three kinds, and Polygon and Spline mode drop only the tool, so a polygon survives a
// switch between those two. In each, m_nMode is set first, so code reached through Detach sees the
// new mode.
void CPlan::OnObjectMode()
{
    m_nMode = kPlanModeObject;
    DetachKind(kPlanPolygon);
    DetachKind(kPlanTool);
}

void CPlan::OnBuildMode()
{
    m_nMode = kPlanModeBuild;
    DetachKind(kPlanPolygon);
    DetachKind(kPlanManip);
    DetachKind(kPlanTool);
}

void CPlan::OnPolygonMode()
{
    m_nMode = kPlanModePolygon;
    DetachKind(kPlanTool);
}

void CPlan::OnSplineMode()
{
    m_nMode = kPlanModeSpline;
    DetachKind(kPlanTool);
}

void CPlan::OnZoomMode()
{
    // The mode being left must be saved before m_nMode is overwritten: from Build mode,
    // m_nPrevMode becomes kPlanModeBuild. Nothing is detached, so tool, manipulator and polygon
    // outlast the zooming.
    m_nPrevMode = m_nMode;
    m_nMode = kPlanModeZoom;
}

void CPlan::OnMovePlanMode()
{
    m_nPrevMode = m_nMode;
    m_nMode = kPlanModeMovePlan;
}

void CPlan::OnUpdateObjectMode(CCmdUI* pCmdUI)
{
    // The mode items all compare the same m_nMode with different constants, so no two of them are
    // checked together.
    pCmdUI->SetCheck(m_nMode == kPlanModeObject ? 1 : 0);
}

void CPlan::OnUpdateBuildMode(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kPlanModeBuild ? 1 : 0);
}

void CPlan::OnUpdatePolygonMode(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kPlanModePolygon ? 1 : 0);
}

void CPlan::OnUpdateSplineMode(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kPlanModeSpline ? 1 : 0);
}

void CPlan::OnUpdateZoomMode(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kPlanModeZoom ? 1 : 0);
}

void CPlan::OnUpdateMovePlanMode(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kPlanModeMovePlan ? 1 : 0);
}

// ---- Paste -----------------------------------------------------------------------------------

void CPlan::OnUpdatePaste(CCmdUI* pCmdUI)
{
    const CSceneNode* clip = m_pDoc != nullptr ? m_pDoc->GetClipboardObject() : nullptr;
    // An empty group does not count as something to paste. OnPaste tests again and more strictly,
    // asking for a CPositNode and a target group.
    const bool children = clip != nullptr && clip->IsGroup() && !static_cast<const CGroupNode*>(clip)->GetChildren().IsEmpty();
    pCmdUI->Enable(children ? TRUE : FALSE);
}

// Inserts the clipboard object so that the centre of its bounding box lies at the context point.
// The placement is worked out in world space and made relative to the target only at the end.
void CPlan::OnPaste()
{
    if (m_pDoc == nullptr)
        return;
    auto* clip = dynamic_cast<CPositNode*>(m_pDoc->GetClipboardObject());
    CGroupNode* target = PasteTarget(m_pDoc->GetCurrentNode());
    if (clip == nullptr || target == nullptr || clip->GetChildren().IsEmpty())
        return;
    {
        CWaitCursor wait;
        // The clipboard object's own transform is the starting point, so its rotation is kept;
        // only the origin is replaced below.
        CFrame f = clip->GetTransform();
        // t is the world frame in which the target's children are placed: its own world transform
        // for a positioned node, identity for a root, and the parent's transform for another kind
        // of group, which adds no frame of its own.
        CFrame t = kIdentityFrame;
        if (target->GetType() == kNodePosit)
            t = GetWorldTransform(static_cast<CPositNode*>(target));
        else if (target->GetType() != kNodeRoot)
            t = GetParentTransform(target);
        const CBox3& v = m_geometry.m_visible;
        // The clicked pane gives two coordinates and the visible box's middle the third. A click
        // at (50, 20) in the elevation pane with visible z from -200 to 400 gives p = (50, 20,
        // 100).
        CVector3 p{m_ptContext.x, (v.minY + v.maxY) / 2, (v.minZ + v.maxZ) / 2};
        if (m_pContextPane != nullptr && m_pContextPane->m_nPane == kElevationPane)
            p.y = m_ptContext.y;
        else
            p.z = m_ptContext.y;
        f.O = TransformPoint(p, m_geometry.m_orientation);
        CBox3 b;
        GetNodeBoundingBox(clip, b, kIdentityFrame);
        const CVector3 centre{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
        // The shift runs along the object's own axes, so it holds for a rotated object too. A box
        // of 0 to 100, 0 to 40 and 0 to 60 has its centre at (50, 20, 30), and the origin moves
        // back by that much.
        f.MoveLocal(CVector3{-centre.x, -centre.y, -centre.z});
        // The limits are tested before InsertObject, so a refused paste leaves the document
        // unchanged.
        if (!IsInsideLimits(OffsetBox(b, f.O))) {
            AfxMessageBox(IDS_SCENE_TOO_LARGE, MB_OK | MB_ICONINFORMATION);
            return;
        }
        const CFrame placement = RelativeFrame(f, t);
        m_pDoc->InsertObject(clip, target, std::nullopt, &placement, TRUE);
    }
    // The lookup follows the insertion, so it finds the object that is current by then.
    if (CPlanObjPosit* current = CPlanObjPosit::FindCurrentPlanObj(this))
        current->RecalcFromNode(this);
}

// ---- the shape tool --------------------------------------------------------------------------

namespace {

// Beginner mode ends with the first application: the Add Shape button stops blinking.
void EndBeginnerMode()
{
    // Both flags are static members of CKvaDoc, so the mode ends for all documents together; later
    // calls change nothing.
    if (CKvaDoc::s_nNoviceUser) {
        CKvaDoc::s_nNoviceUser = 0;
        CKvaDoc::s_nBlinkFlag = 0;
    }
}

bool ToolHasOnePart()
{
    // False without a tool, for a tool without a shape, and for a shape with any part count other
    // than one.
    const CPlanObjTool* tool = CPlanObjTool::s_pCurrent;
    return tool != nullptr && tool->GetShape() != nullptr && tool->GetShape()->GetPartCount() == 1;
}

} // namespace

void CPlan::OnAddShape()
{
    // The second argument selects the operation: 0 adds the shape, 1 extracts it.
    ApplyShape(this, 0);
    EndBeginnerMode();
}

void CPlan::OnExtractShape()
{
    ApplyShape(this, 1);
    EndBeginnerMode();
}

void CPlan::OnUpdateAddShape(CCmdUI* pCmdUI)
{
    // Any tool will do for adding, while extracting also needs a shape of exactly one part.
    pCmdUI->Enable(CPlanObjTool::s_pCurrent != nullptr ? TRUE : FALSE);
}

void CPlan::OnUpdateExtractShape(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(ToolHasOnePart() ? TRUE : FALSE);
}

BOOL CPlan::OnCut(UINT)
{
    if (CPlanObjTool::s_pCurrent == nullptr)
        return FALSE;
    // Cut and Copy share one routine; TRUE makes it a cut.
    CutCopyWithShape(this, TRUE);
    return TRUE;
}

BOOL CPlan::OnCopy(UINT)
{
    if (CPlanObjTool::s_pCurrent == nullptr)
        return FALSE;
    CutCopyWithShape(this, FALSE);
    return TRUE;
}

BOOL CPlan::OnDelete(UINT)
{
    if (CPlanObjTool::s_pCurrent == nullptr)
        return FALSE;
    // Deleting by the tool is the same operation as Extract Shape, so it also ends beginner mode.
    OnExtractShape();
    return TRUE;
}

void CPlan::OnUpdateToolEdit(CCmdUI* pCmdUI)
{
    if (CPlanObjTool::s_pCurrent == nullptr) {
        // This matches the FALSE that OnCut, OnCopy and OnDelete return without a tool. Disabling
        // the item here would grey it even when a later target could carry it out.
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(ToolHasOnePart() ? TRUE : FALSE);
}

void CPlan::OnNewShape()
{
    CPlanView* pane = m_pContextPane;
    if (pane != nullptr) {
        // The context point is kept in plan coordinates, but InsertShapeAt takes a client point of
        // the pane.
        const POINT p = pane->PlanToClient(m_ptContext);
        pane->InsertShapeAt(GetCurrentShape(m_pDoc), p);
    }
    m_pContextPane = nullptr;
}

void CPlan::OnUpdateNewShape(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// ---- object context commands -----------------------------------------------------------------

void CPlan::OnObjectCommand(UINT nID)
{
    CPlanObj* object = m_pContextObj;
    if (object == nullptr || m_pContextPane == nullptr) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    // The context is cleared only after the command has used it, and object is not touched again
    // because a command may delete it. One context menu thus serves one command; a second one
    // beeps at the test above.
    object->OnCommand(m_pContextPane, nID, m_ptContext);
    m_pContextObj = nullptr;
    m_pContextPane = nullptr;
    m_ptContext = CPoint2D{0, 0};
}

void CPlan::OnUpdateObjectCommand(CCmdUI* pCmdUI)
{
    CPlanObj* object = m_pContextObj;
    if (object == nullptr || m_pContextPane == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // The context stays set here, since the command itself still needs it.
    object->OnUpdateCommand(m_pContextPane, pCmdUI, m_ptContext);
}

// ---- status panes ----------------------------------------------------------------------------

void CPlan::OnUpdateIndicatorPosition(CCmdUI* pCmdUI)
{
    bool under = false;
    for (const QWidget* window :
         {static_cast<const QWidget*>(m_pTopPane), static_cast<const QWidget*>(m_pElevPane),
          static_cast<const QWidget*>(GetRulerView())})
        under = under || (window != nullptr && window->isVisible() && window->underMouse());
    // A null or hidden window does not count as being under the mouse. Away from the panes and the
    // ruler the text is emptied, so the last position does not linger.
    pCmdUI->Enable(under ? TRUE : FALSE);
    pCmdUI->SetText(under ? m_szPosition : QString());
}

void CPlan::OnUpdateIndicatorSize(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_szSize);
}

void CPlan::ShowStatusTexts(const QString* pMessage)
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CStatusBar* bar = frame != nullptr ? frame->GetMessageBar() : nullptr;
    if (bar == nullptr)
        return;
    // A negative index means that the bar has no such pane, which is then skipped. Pane 0 takes
    // the message and keeps its text when pMessage is null.
    const int position = bar->CommandToIndex(ID_INDICATOR_POSITION);
    const int size = bar->CommandToIndex(ID_INDICATOR_SIZE);
    if (position >= 0)
        bar->SetPaneText(position, m_szPosition);
    if (size >= 0)
        bar->SetPaneText(size, m_szSize);
    if (pMessage != nullptr)
        bar->SetPaneText(0, *pMessage);
    bar->repaint();
}

// ---- services of the drag protocol -----------------------------------------------------------

void CPlan::ReleasePaneCapture()
{
    // pPane is used without a test, here and in the loops below: a row in m_rows must have its
    // pane.
    for (const Row& row : m_rows)
        row.pPane->ReleaseCapture();
}

void CPlan::ClearFeedback()
{
    for (const Row& row : m_rows)
        row.pPane->ClearFeedback();
    // The ruler is not one of the rows, so its list is emptied separately.
    if (CPlanRulerView* ruler = GetRulerView())
        ruler->ClearFeedback();
}

void CPlan::UpdatePanesNow()
{
    for (const Row& row : m_rows)
        row.pPane->UpdateWindow();
}
