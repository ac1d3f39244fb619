// The context menu of a positioned object: Align, Enlarge and Reduce on the plan, Cut, Copy,
// Delete and object edit through the main window's routing (the document carries them out),
// making the object or its owner current, Save and Properties.

#include "plan/PlanObjPosit.h"

#include "doc/KvaDoc.h"
#include "doc/SaveObjectDialog.h"
#include "doc/StatisticsDialog.h"
#include "model/PositNode.h"
#include "model/SceneNode.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanView.h"
#include "platform/CmdTarget.h"
#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

namespace {

// The command goes through the main window's routing at once, as the menu command would: it
// has been carried out when this returns. The caller's object may be gone by then.
void SendToMainWindow(UINT nID)
{
    // A main window that is absent or is not a command target drops the command silently.
    if (auto* frame = dynamic_cast<CCmdTarget*>(AfxGetMainWnd()))
        frame->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

// The document gets the new node before the views are told, so a view that reads the current node
// while handling the hint finds the new one. A null plan, document or node is ignored, which lets
// the menu pass the result of GetOwnerNode unchecked.
void MakeCurrent(CPlan* plan, CSceneNode* node)
{
    if (plan == nullptr || plan->m_pDoc == nullptr || node == nullptr)
        return;
    plan->m_pDoc->SetCurrentNode(node);
    plan->m_pDoc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
}

// The Edit item's text: menu 305's first text in the scene, its second in object edit mode.
QString EditItemText(bool bEditing)
{
    const std::vector<CMenuItemTemplate>* menu = FindMenuResource(IDR_MENU_PLAN_EDIT_TEXTS);
    if (menu == nullptr || menu->empty())
        return {};
    // The texts may stand directly in the resource or be wrapped in one popup; in the second case
    // the popup's own items are the list to index.
    const std::vector<CMenuItemTemplate>& items = menu->front().kind == CMenuItemTemplate::Kind::Popup
                                                      ? menu->front().items
                                                      : *menu;
    const size_t index = bEditing ? 1 : 0;
    // A menu with too few items gives an empty text instead of reading past its end.
    return index < items.size() ? items[index].text : QString();
}

} // namespace

// Neither argument is used: the command names no node and works on the document's current one.
// That is why OnUpdateCommand offers Delete only while this object's node is current.
void CPlanObjPosit::Detach(CPlan*, BOOL)
{
    SendToMainWindow(ID_EDIT_CLEAR);
}

// Cut, Copy, Delete and Edit are passed on without naming a node, while the remaining commands
// work on this object's own node or manipulator.
void CPlanObjPosit::OnCommand(CPlanView* pPane, UINT nID, CPoint2D)
{
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    if (plan == nullptr)
        return;
    CSceneNode* node = GetNode();
    switch (nID) {
    case ID_PLAN_POSIT_ALIGN:
        if (m_pManip != nullptr)
            m_pManip->AlignToPlan(pPane);
        break;
    case ID_PLAN_POSIT_ENLARGE:
        EnlargeReduce(plan, TRUE);
        break;
    case ID_PLAN_POSIT_REDUCE:
        EnlargeReduce(plan, FALSE);
        break;
    case ID_PLAN_POSIT_CUT:
        SendToMainWindow(ID_EDIT_CUT);
        break;
    case ID_PLAN_POSIT_COPY:
        SendToMainWindow(ID_EDIT_COPY);
        break;
    case ID_PLAN_POSIT_DELETE:
        // The object may be destroyed inside this call, so nothing that follows may touch a
        // member.
        Detach(plan, TRUE);
        break;
    case ID_PLAN_POSIT_SET_PARENT:
        if (node != nullptr)
            MakeCurrent(plan, GetOwnerNode(node));
        break;
    case ID_PLAN_POSIT_SET_THIS:
        MakeCurrent(plan, node);
        break;
    case ID_PLAN_POSIT_SAVE:
        // The type check is what makes the cast to CPositNode valid.
        if (node != nullptr && node->GetType() == kNodePosit && plan->m_pDoc != nullptr)
            SaveObjectAs(plan->m_pDoc, static_cast<CPositNode*>(node));
        break;
    case ID_PLAN_POSIT_PROPERTIES:
        if (node != nullptr) {
            CStatisticsDialog dialog(node, plan->m_pDoc, pPane);
            dialog.DoModal();
        }
        break;
    case ID_PLAN_POSIT_EDIT:
        SendToMainWindow(ID_OBJECT_EDIT);
        break;
    default:
        break;
    }
}

void CPlanObjPosit::OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D)
{
    // Without a pane or a plan the document is null, so editing and current come out false and the
    // items that need the current node are disabled.
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    CKvaDoc* doc = plan != nullptr ? plan->m_pDoc : nullptr;
    const bool editing = doc != nullptr && doc->GetEditedObject() != nullptr;
    const bool menu = pCmdUI->m_element == CCmdUI::Element::MenuItem;
    const UINT id = pCmdUI->m_nID;
    if (menu && id == ID_PLAN_POSIT_EDIT)
        pCmdUI->SetText(EditItemText(editing));
    CSceneNode* node = GetNode();
    const bool posit = node != nullptr && node->GetType() == kNodePosit;
    const bool current = node != nullptr && doc != nullptr && doc->GetCurrentNode() == node;
    // In object edit mode, a node standing directly under the root node cannot be cut, copied or
    // deleted, even when it is current.
    const bool editedTop = editing && node != nullptr && node->GetParent() != nullptr
                           && node->GetParent()->GetType() == kNodeRoot;
    switch (id) {
    case ID_PLAN_POSIT_ALIGN:
        pCmdUI->Enable(m_pManip != nullptr && posit ? TRUE : FALSE);
        break;
    case ID_PLAN_POSIT_ENLARGE:
    case ID_PLAN_POSIT_REDUCE:
        pCmdUI->Enable(posit ? TRUE : FALSE);
        break;
    case ID_PLAN_POSIT_CUT:
    case ID_PLAN_POSIT_COPY:
    case ID_PLAN_POSIT_DELETE:
        pCmdUI->Enable(current && posit && !editedTop ? TRUE : FALSE);
        break;
    case ID_PLAN_POSIT_SET_PARENT:
        pCmdUI->Enable(node != nullptr && GetOwnerNode(node) != nullptr ? TRUE : FALSE);
        break;
    case ID_PLAN_POSIT_SET_THIS:
        // Decided by the highlight, not by comparing nodes, so it relies on SetHighlight having
        // kept the state in step with the document.
        pCmdUI->Enable(m_nHighlight != kHighlightCurrent ? TRUE : FALSE);
        break;
    case ID_PLAN_POSIT_SAVE:
        pCmdUI->Enable(posit ? TRUE : FALSE);
        if (posit && menu) {
            // The name goes in by plain text replacement, not by formatting, so percent signs in
            // it have no special effect. A node without a name leaves the place empty.
            QString text = LoadString(IDS_PLAN_SAVE_OBJECT);
            const std::string name = static_cast<CPositNode*>(node)->GetName().value_or(std::string());
            text.replace(QStringLiteral("%s"), QString::fromStdString(name));
            pCmdUI->SetText(text);
        }
        break;
    case ID_PLAN_POSIT_PROPERTIES:
        pCmdUI->Enable(TRUE);
        break;
    case ID_PLAN_POSIT_EDIT:
        pCmdUI->Enable(current && posit ? TRUE : FALSE);
        break;
    default:
        break;
    }
}
