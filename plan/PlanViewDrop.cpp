// The plan pane as a drop target (scenes, shapes and objects), the placing of a dropped object
// at its drop point, and the tooltip that names the plan object under the mouse.

#include "plan/PlanView.h"

#include "doc/KvaDoc.h"
#include "doc/ObjectFile.h"
#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/SceneNode.h"
#include "plan/Plan.h"
#include "plan/PlanObjList.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanObjTool.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <memory>

namespace {

// Answers drag queries and carries out drops on a plan pane, then serves tooltips for the object
// under the mouse. QueryDrop decides what a drag would do from its kind, path, node and the Ctrl
// key, and OnDoDrop asks it again before acting. A scene is opened through the application and a
// shape is inserted at the point. An object, either dragged or read from a file, goes through
// PlaceDroppedObject, which centres it on the drop point and checks the scene's limits before
// inserting it. The tooltip methods rely on the hover object and part that the pane's mouse
// handling keeps up to date.
bool CtrlHeld()
{
    // queryKeyboardModifiers reads the keyboard's state at this moment; the modifiers of the last
    // received event could be stale during a drag.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// The hovered object is watched: it reads as null once it has left the plan.
bool IsListed(CPlan* plan, CPlanObj* object)
{
    return plan != nullptr && object != nullptr;
}

// The world frame of what lies inside the target: the identity for the scene root.
CFrame TargetFrame(const CSceneNode* target)
{
    if (target == nullptr || target->GetType() == kNodeRoot)
        return kIdentityFrame;
    // A positioned node brings its own world frame. Any other group adds no movement of its own,
    // so its contents live in the frame of its parent.
    if (IsPositionedNode(target))
        return GetWorldTransform(static_cast<const CPositNode*>(target));
    return GetParentTransform(target);
}

// Turning a box can bring any corner to the outside, so all eight are transformed and the result
// is widened around them. It encloses the turned box and can be larger than it.
CBox3 TransformedBox(const CBox3& b, const CFrame& f)
{
    CBox3 out{1, -1, -1, -1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the corner: i = 5 is binary 101 and gives maxX, minY, maxZ.
        const CVector3 corner{(i & 1) ? b.maxX : b.minX, (i & 2) ? b.maxY : b.minY, (i & 4) ? b.maxZ : b.minZ};
        const CVector3 w = TransformPoint(corner, f);
        WidenRange(out.minX, out.maxX, w.x);
        WidenRange(out.minY, out.maxY, w.y);
        WidenRange(out.minZ, out.maxZ, w.z);
    }
    return out;
}

} // namespace

// ---- the drop query and the drop -------------------------------------------------------------

int CPlanView::QueryDrop(int nKind, const QString& path, CSceneNode* pNode, BOOL bCtrl) const
{
    switch (nKind) {
    case kDropScene:
    case kDropShape:
        return path.isEmpty() ? DROP_REFUSED : DROP_COPY;
    case kDropObject: {
        // Without a node the object comes from a file, which can only be copied in.
        if (pNode == nullptr) {
            if (!path.isEmpty())
                return DROP_COPY;
            return bCtrl ? DROP_COPY : DROP_MOVE;
        }
        CKvaDoc* doc = m_pPlan != nullptr ? m_pPlan->m_pDoc : nullptr;
        CSceneNode* current = doc != nullptr ? doc->GetCurrentNode() : nullptr;
        // The current node is where the drop goes, so it cannot be dropped into itself, not even
        // as a copy.
        if (pNode == current)
            return DROP_REFUSED;
        if (bCtrl)
            return DROP_COPY;
        // Moving a node into its own subtree is refused; the Ctrl case has already returned, since
        // a copy leaves the original where it is.
        if (current != nullptr && IsDescendantOf(current, pNode))
            return DROP_REFUSED;
        return DROP_MOVE;
    }
    default:
        return DROP_REFUSED;
    }
}

int CPlanView::OnQueryDrop(const QPoint&, CDragImage* pDrag)
{
    if (pDrag == nullptr || m_pPlan == nullptr)
        return DROP_REFUSED;
    return QueryDrop(pDrag->GetKind(), pDrag->GetPath(), pDrag->GetNode(), CtrlHeld() ? TRUE : FALSE);
}

void CPlanView::OnDoDrop(const QPoint& pt, CDragImage* pDrag)
{
    if (pDrag == nullptr || m_pPlan == nullptr)
        return;
    CKvaDoc* doc = m_pPlan->m_pDoc;
    const int kind = pDrag->GetKind();
    const BOOL ctrl = CtrlHeld() ? TRUE : FALSE;
    // The query may have answered while other keys were held: what it would refuse now is not
    // dropped (a node moved under its own descendant would make a cycle in the scene).
    if (QueryDrop(kind, pDrag->GetPath(), pDrag->GetNode(), ctrl) == DROP_REFUSED) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    if (kind == kDropScene) {
        if (CWinApp* app = AfxGetApp())
            app->OpenDocumentFile(pDrag->GetPath());
        return;
    }
    if (kind == kDropShape) {
        DropShapeAt(pt);
        return;
    }
    if (kind != kDropObject || doc == nullptr)
        return;
    CWaitCursor wait;
    std::unique_ptr<CPositNode> loaded;
    CPositNode* node = nullptr;
    // A dragged node takes precedence over a path. The cast gives null for a node that has no
    // position, and the null test below then beeps.
    if (CSceneNode* dragged = pDrag->GetNode()) {
        node = dynamic_cast<CPositNode*>(dragged);
    } else if (!pDrag->GetPath().isEmpty()) {
        loaded = LoadObjectFile(pDrag->GetPath());
        if (loaded == nullptr) {
            QString text;
            AfxFormatString1(text, IDS_CANT_READ_OBJECT_FILE, pDrag->GetPath());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        node = loaded.get();
    }
    if (node == nullptr) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    // The current node may not be a group. The working root then takes the object, and the cycle
    // test is repeated because the query looked at the current node, not at this target.
    auto* target = dynamic_cast<CGroupNode*>(doc->GetCurrentNode());
    if (target == nullptr)
        target = doc->GetWorkingRoot();
    if (target == nullptr || target == node || IsDescendantOf(target, node)) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    // An object read from a file is already a fresh node, so Ctrl asks for a copy only when the
    // drag has no path.
    const BOOL copy = pDrag->GetPath().isEmpty() && ctrl ? TRUE : FALSE;
    const std::string name = pDrag->GetName().toStdString();
    // A node read from the file becomes the scene's when it is inserted; a refused placement
    // deletes it.
    CPositNode* placing = loaded != nullptr ? loaded.release() : node;
    PlaceDroppedObject(placing, target, name.c_str(), copy, ClientToPlan(pt.x(), pt.y()));
}

BOOL CPlanView::PlaceDroppedObject(CPositNode* pNode, CGroupNode* pTarget, const char* pszName, BOOL bCopy,
                                   CPoint2D point)
{
    CKvaDoc* doc = m_pPlan != nullptr ? m_pPlan->m_pDoc : nullptr;
    if (pNode == nullptr || pTarget == nullptr || doc == nullptr)
        return FALSE;
    // A node without a parent is taken to be one just loaded. This decides both its starting axes
    // and who must delete it on refusal.
    const bool fromFile = pNode->GetParent() == nullptr;
    const CFrame t = TargetFrame(pTarget);
    const CPlanGeometry& g = m_pPlan->m_geometry;
    const CVector3 c = g.VisibleCentre();
    // The mouse gives two coordinates. The third comes from the centre of the visible region: y in
    // the top pane, z in the other one.
    const CVector3 local = m_nPane == kTopPane ? CVector3{point.x, c.y, point.y} : CVector3{point.x, point.y, c.z};
    const CVector3 w = TransformPoint(local, g.m_orientation);
    CFrame f = fromFile ? kIdentityFrame : pNode->GetTransform();
    f.O = w;
    CBox3 b1;
    GetNodeBoundingBox(pNode, b1, kIdentityFrame);
    const bool hasContent = b1.minX <= b1.maxX && b1.minY <= b1.maxY && b1.minZ <= b1.maxZ;
    // The node's origin need not be its middle, so the frame is shifted back by the box's centre.
    // With identity axes, a drop at x = 10 and a box from 2 to 6, the origin goes to 6 and the box
    // covers 8 to 12.
    if (hasContent)
        f.MoveLocal(CVector3{-(b1.minX + b1.maxX) / 2, -(b1.minY + b1.maxY) / 2, -(b1.minZ + b1.maxZ) / 2});
    // The box the node will occupy in the world once placed.
    const CBox3 placed = hasContent ? TransformedBox(b1, f) : CBox3{w.x, w.y, w.z, w.x, w.y, w.z};
    // The test comes before the insertion, so a refusal leaves the document unchanged. A node
    // without content is tested as a single point.
    if (!IsInsideLimits(placed)) {
        AfxMessageBox(IDS_SCENE_TOO_LARGE, MB_OK | MB_ICONINFORMATION);
        if (fromFile)
            delete pNode;
        return FALSE;
    }
    // The frame was built in world coordinates, while the inserted node needs one relative to its
    // target.
    const CFrame relative = RelativeFrame(f, t);
    doc->InsertObject(pNode, pTarget, pszName != nullptr ? std::optional<std::string_view>(pszName) : std::nullopt,
                      &relative, bCopy);
    // The lookup may find nothing or an object of another type; the type test is what makes the
    // static_cast valid.
    if (CPlanObj* object = CPlanObjPosit::FindPlanObjForNode(m_pPlan, pNode);
        object != nullptr && object->GetType() == kPlanPosit)
        static_cast<CPlanObjPosit*>(object)->RecalcFromNode(m_pPlan);
    return TRUE;
}

// ---- tooltips --------------------------------------------------------------------------------

int CPlanView::OnToolHitTest(POINT point, CRect* pRect)
{
    CPlanObj* object = m_pHoverObj;
    // m_bHoverChanged stays set until a second mouse move finds the same object, so no tip appears
    // on the move that first reaches it.
    if (m_bHoverChanged || object == nullptr || !IsListed(m_pPlan, object))
        return -1;
    if (pRect != nullptr)
        object->GetToolRect(pRect, m_nHoverPart, this, ClientToPlan(point));
    return 1;
}

BOOL CPlanView::OnToolTipNeedText(QString& text)
{
    CPlanObj* object = m_pHoverObj;
    if (object == nullptr || !IsListed(m_pPlan, object))
        return FALSE;
    std::string name;
    object->GetName(m_nHoverPart, name);
    // The tip is cut to 79 characters; a name of 100 loses its last 21.
    m_szTip = QString::fromStdString(name).left(79);
    text = m_szTip;
    return TRUE;
}

bool CPlanView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        CRect r;
        QString text;
        // An object with an empty name counts as no tip, and a tip still on show from an earlier
        // object is then hidden.
        if (OnToolHitTest({help->pos().x(), help->pos().y()}, &r) == 1 && OnToolTipNeedText(text) && !text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return CView::event(event);
}

void CPlanView::DropShapeAt(const QPoint& pt)
{
    // The shape is not taken from the drag: the document's current shape is inserted.
    if (m_pPlan != nullptr && m_pPlan->m_pDoc != nullptr)
        InsertShapeAt(GetCurrentShape(m_pPlan->m_pDoc), POINT{pt.x(), pt.y()});
}
