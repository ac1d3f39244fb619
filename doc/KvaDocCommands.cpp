// The document's commands: Undo and Redo with their update handler, Save and Save As, and the
// object commands (the clipboard, New Object, Object > Save and Edit, links, Text, Use Texture).
#include "doc/KvaDoc.h"

#include "doc/GlyphForgeDialog.h"
#include "doc/ObjectFile.h"
#include "doc/ObjectGallery.h"
#include "doc/LinkShortcutDialog.h"
#include "doc/SaveObjectDialog.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <QtGui/QAction>
#include <QtWidgets/QListWidget>

#include <algorithm>

// Routes the document's menu and toolbar commands to their handlers and pairs them with update
// handlers that enable, check or rename the items. The object commands mostly start from the
// current node, change the tree inside an undo group, then tell the views what changed. The undo
// log comes from GetCurrentUndoManager and may be null, so its use is guarded throughout. Copy and
// Cut put a detached clone on the clipboard, and Paste inserts a further copy of it. In object
// edit mode the edited object itself is closed to Copy, Cut and Remove, since the mode still
// depends on it.
BEGIN_COMMAND_TABLE(CKvaDoc, CDocument)
    ON_COMMAND_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, OnEditUndoRedo)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, OnUpdateEditUndoRedo)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSave)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_OBJECT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_OBJECT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
    ON_COMMAND(ID_OBJECT_REMOVE, OnEditClear)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_NEW_OBJECT, OnNewObject)
    ON_COMMAND(ID_OBJECT_SAVE, OnObjectSave)
    ON_COMMAND(ID_OBJECT_EDIT, OnObjectEdit)
    ON_COMMAND(ID_OBJECT_LINK_URL, OnObjectLinkUrl)
    ON_COMMAND(ID_OBJECT_REMOVE_URL, OnObjectRemoveUrl)
    ON_COMMAND(ID_USE_TEXTURE, OnUseTexture)
    ON_COMMAND(ID_OBJECT_TEXT, OnObjectText)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_COPY, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_CUT, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_REMOVE, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_LINK_URL, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_NEW_OBJECT, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_TEXT, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_SAVE, OnUpdateObjectSave)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_EDIT, OnUpdateObjectEdit)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_REMOVE_URL, OnUpdateObjectRemoveUrl)
    ON_UPDATE_COMMAND_UI(ID_USE_TEXTURE, OnUpdateUseTexture)
    ON_COMMAND(ID_FILE_INFO, OnFileInfo)
    ON_COMMAND(ID_FILE_PUBLISH, OnFilePublish)
    ON_COMMAND(ID_FILE_POST_TO_WEB, OnFilePostToWeb)
    ON_UPDATE_COMMAND_UI(ID_FILE_INFO, OnUpdateSceneCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_PUBLISH, OnUpdateSceneCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_POST_TO_WEB, OnUpdateSceneCommand)
    ON_COMMAND(ID_OBJECT_ATTACH_SOUND, OnObjectAttachSound)
    ON_COMMAND(ID_OBJECT_PLAY_SOUND, OnObjectPlaySound)
    ON_COMMAND(ID_OBJECT_DETACH_SOUND, OnObjectDetachSound)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_ATTACH_SOUND, OnUpdateObjectCommand)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_PLAY_SOUND, OnUpdateObjectSound)
    ON_UPDATE_COMMAND_UI(ID_OBJECT_DETACH_SOUND, OnUpdateObjectSound)
    ON_COMMAND(ID_FILE_ATTACH_MIDI, OnFileAttachMidi)
    ON_COMMAND(ID_FILE_DETACH_MIDI, OnFileDetachMidi)
    ON_UPDATE_COMMAND_UI(ID_FILE_ATTACH_MIDI, OnUpdateFileAttachMidi)
    ON_UPDATE_COMMAND_UI(ID_FILE_DETACH_MIDI, OnUpdateFileDetachMidi)
END_COMMAND_TABLE()

namespace {

// The enabled state an element shows now, or -1 when it has none to read.
int CurrentEnabledState(const CCmdUI* pCmdUI)
{
    // qobject_cast gives null for a null pointer as well as for another type, so a missing
    // element, or one that is neither action nor widget, falls through to -1.
    if (auto* action = qobject_cast<QAction*>(pCmdUI->m_pOther))
        return action->isEnabled() ? 1 : 0;
    if (auto* widget = qobject_cast<QWidget*>(pCmdUI->m_pOther))
        return widget->isEnabled() ? 1 : 0;
    return -1;
}

} // namespace

// Runs one or more steps of the current log, as many as the command asks for and the log can give.
// In object edit mode the current log is the object's own, so the scene's steps are out of reach
// there.
void CKvaDoc::OnEditUndoRedo(UINT nID)
{
    CUndoManager* log = GetCurrentUndoManager();
    if (log == nullptr)
        return;
    CWaitCursor wait;
    const bool undo = nID == ID_EDIT_UNDO;
    const UINT count = AfxGetCurrentCommand().nCount;
    const int32_t available = undo ? log->GetUndoCount() : log->GetRedoCount();
    // A count of 0 or 1 means one step, and the log's own count is the upper limit: 5 asked with 3
    // available runs 3. The inner min caps the unsigned count before the cast, which could
    // otherwise turn negative. An empty log gives 0 and ends the command below.
    const int32_t n = std::min<int32_t>(count < 2 ? 1 : static_cast<int32_t>(std::min<UINT>(count, INT32_MAX)), available);
    if (n <= 0)
        return;
    CGroupNode* root = GetWorkingRoot();
    {
        // The lock starts out empty so that a null root simply skips it. It is held across all n
        // steps, so another thread that takes the root's lock sees the tree before or after the
        // whole run, not between two steps.
        std::unique_lock<std::recursive_mutex> lock;
        if (root != nullptr)
            lock = std::unique_lock(root->GetLock());
        for (int32_t i = 0; i < n; ++i) {
            if (undo)
                log->Undo();
            else
                log->Redo();
        }
    }
    if (root != nullptr)
        MarkChanged(root);
    // One structure hint covers all the steps, sent after the tree lock is released.
    UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
}

void CKvaDoc::OnUpdateEditUndoRedo(CCmdUI* pCmdUI)
{
    const CUndoManager* log = GetCurrentUndoManager();
    const bool undo = pCmdUI->m_nID == ID_EDIT_UNDO;
    // A null log counts as 0. The list loop below relies on this: it then makes no pass and does
    // not touch the null pointer.
    const int32_t count = log == nullptr ? 0 : undo ? log->GetUndoCount() : log->GetRedoCount();
    const BOOL enable = count > 0 ? TRUE : FALSE;

    if (pCmdUI->m_element == CCmdUI::Element::Control) {
        // Setting the same state again would make the button flicker.
        const int current = CurrentEnabledState(pCmdUI);
        // CurrentEnabledState gives 1 or 0, which compare directly with TRUE and FALSE; -1 means
        // the state is unknown, so it is set in any case.
        if (current < 0 || current != enable)
            pCmdUI->Enable(enable);
    } else {
        pCmdUI->Enable(enable);
    }

    // A list widget in place of a menu asks for the names of the steps. They are appended in index
    // order, one for each step, and the list is not emptied here.
    if (pCmdUI->m_pMenu == nullptr && pCmdUI->m_pSubMenu != nullptr) {
        if (auto* list = qobject_cast<QListWidget*>(pCmdUI->m_pSubMenu)) {
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t nameId = undo ? log->GetUndoNameId(i) : log->GetRedoNameId(i);
                QString name = nameId != 0 ? LoadString(nameId) : QString();
                // Both a step without a name id and an id whose string loads empty get the generic
                // name, so no row is blank.
                if (name.isEmpty())
                    name = LoadString(IDS_UNKNOWN_COMMAND);
                list->addItem(name.left(kMaxUndoNameLength));
            }
        }
    }
}

void CKvaDoc::OnFileSave()
{
    DoFileSave();
}

void CKvaDoc::OnFileSaveAs()
{
    DoSave(QString());
}

void CKvaDoc::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// ---- the object commands -----------------------------------------------------------------

namespace {

QString NodeName(const CPositNode* node)
{
    return node->GetName() ? QString::fromStdString(*node->GetName()) : QString();
}

// The view points into the given array, so the array must outlive the use of the result. Empty
// text becomes nullopt, which lets callers store "no value" instead of an empty string.
std::optional<std::string_view> OptionalText(const QByteArray& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return std::string_view(text.constData(), static_cast<size_t>(text.size()));
}

} // namespace

// Returns null both when nothing is current and when the current node is of another type; the type
// test is what makes the cast valid.
CPositNode* CKvaDoc::GetCurrentObject() const
{
    CSceneNode* node = m_pCurrentNode.Get();
    if (node == nullptr || node->GetType() != kNodePosit)
        return nullptr;
    return static_cast<CPositNode*>(node);
}

void CKvaDoc::OnEditCopy()
{
    CPositNode* object = GetCurrentObject();
    if (object == nullptr || object == m_pEditedObject)
        return;
    CWaitCursor wait;
    // The clone has no parent, and InsertObject reads a parentless object's own transform as its
    // world placement. Without the world transform set here, a nested object would be pasted as if
    // its local placement were a world one.
    std::unique_ptr<CSceneNode> clone = object->Clone();
    // The clipboard object carries the object's world placement.
    static_cast<CPositNode*>(clone.get())->SetTransformLive(GetWorldTransform(object));
    static_cast<CPositNode*>(clone.get())->CommitTransform();
    m_pClipboard = std::move(clone);
}

void CKvaDoc::OnEditCut()
{
    CPositNode* object = GetCurrentObject();
    if (object == nullptr || object == m_pEditedObject)
        return;
    CWaitCursor wait;
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_CUT_OBJECT);
    // The copy comes before the removal, while the object still has the parents its world
    // placement is worked out from.
    OnEditCopy();
    // Owner and parent are read now because the object is out of the tree after RemoveChild. The
    // owner becomes the current node, so the selection does not stay on the removed object.
    CSceneNode* owner = GetOwnerNode(object);
    auto* parent = static_cast<CGroupNode*>(object->GetParent());
    {
        std::lock_guard lock(parent->GetLock());
        RemoveChild(parent, object, true);
    }
    if (log)
        log->EndGroup();
    m_pCurrentNode = owner;
    // The hints follow EndGroup because the log's state moves on only when the outermost group
    // closes, and views told earlier would go by the old state.
    UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
}

// Unlike Cut, this takes a node of any type. The working root, the edited object and a node
// without a parent are refused.
void CKvaDoc::OnEditClear()
{
    CSceneNode* node = m_pCurrentNode.Get();
    if (node == nullptr || node == GetWorkingRoot() || node == m_pEditedObject || node->GetParent() == nullptr)
        return;
    CWaitCursor wait;
    CSceneNode* owner = GetOwnerNode(node);
    auto* parent = static_cast<CGroupNode*>(node->GetParent());
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_REMOVE_OBJECT);
    {
        std::lock_guard lock(parent->GetLock());
        RemoveChild(parent, node, true);
        // The mark goes to the parent, as the node itself has just left the tree.
        MarkChanged(parent);
    }
    if (log)
        log->EndGroup();
    m_pCurrentNode = owner;
    UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
}

void CKvaDoc::OnEditPaste()
{
    auto* clipboard = static_cast<CGroupNode*>(m_pClipboard.get());
    // The order of the tests matters: the children are asked for only once the node is known to be
    // a group. An empty object is not pasted.
    if (clipboard == nullptr || !clipboard->IsGroup() || clipboard->GetChildren().IsEmpty() ||
        clipboard->GetType() != kNodePosit)
        return;
    // With bCopy TRUE the clipboard keeps its object, so it can be pasted again. No frame is
    // given, so InsertObject keeps the world placement stored by OnEditCopy, and without a name
    // the copy keeps the one it has.
    InsertObject(static_cast<CPositNode*>(clipboard), InsertTarget(m_pCurrentNode.Get()), std::nullopt, nullptr, TRUE);
}

void CKvaDoc::OnNewObject()
{
    CSceneNode* current = m_pCurrentNode.Get();
    const CFrame placement = RelativeFrame(kIdentityFrame, current ? GetParentTransform(current) : kIdentityFrame);
    CWaitCursor wait;
    auto object = std::make_unique<CPositNode>();
    object->SetFrame(kIdentityFrame);
    object->SetSavedFrame(kIdentityFrame);
    // Outside edit mode a new object is not put into the scene: it opens in edit mode without a
    // parent, and EndObjectEdit later asks where it should go. Inside the mode it is added
    // straight to the tree being edited.
    if (m_pEditedObject == nullptr) {
        const QByteArray name = LoadString(IDS_DEFAULT_OBJECT_NAME).toUtf8();
        object->SetName(OptionalText(name));
        // BeginObjectEdit takes over a parentless object when it returns TRUE; on FALSE the object
        // still belongs to this method.
        CPositNode* raw = object.release();
        if (!BeginObjectEdit(raw))
            delete raw;
        return;
    }
    CGroupNode* target = InsertTarget(current);
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_CREATE_OBJECT);
    CPositNode* added;
    {
        std::lock_guard lock(target->GetLock());
        added = AddChild(target, std::move(object));
        // Only the insertion is recorded: the name and the placement are set directly.
        const uint16_t live = added->GetLive();
        // With live at 0 the following calls leave no undo records. The former value is put back
        // afterwards, so later changes are recorded as before.
        added->SetLive(0);
        MakeUniquePositName(added, std::nullopt, nullptr);
        added->SetTransformLive(placement);
        added->CommitTransform();
        added->SetLive(live);
    }
    if (log)
        log->EndGroup();
    MarkChanged(added);
    m_pCurrentNode = added;
    UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
}

void CKvaDoc::OnObjectSave()
{
    if (CPositNode* object = GetCurrentObject())
        SaveObjectAs(this, object);
}

void CKvaDoc::OnObjectEdit()
{
    // The command is a toggle: in edit mode it leaves, whatever node is current. EndObjectEdit may
    // refuse, for instance when its dialog is cancelled, and the mode then goes on.
    if (m_pEditedObject != nullptr) {
        EndObjectEdit(TRUE);
        return;
    }
    CSceneNode* node = m_pCurrentNode.Get();
    if (node == nullptr || node->GetType() != kNodePosit)
        return;
    BeginObjectEdit(static_cast<CPositNode*>(node));
}

void CKvaDoc::OnObjectLinkUrl()
{
    LinkUrlTo(GetCurrentObject());
}

void CKvaDoc::LinkUrlTo(CPositNode* object)
{
    if (object == nullptr)
        return;
    CLinkShortcutDialog dialog;
    dialog.m_strUrl = object->GetUrl() ? QString::fromStdString(*object->GetUrl()) : QString();
    dialog.m_strDescription =
        object->GetUrlDescription() ? QString::fromStdString(*object->GetUrlDescription()) : QString();
    if (dialog.DoModal() != IDOK)
        return;
    // OptionalText returns views into these arrays, so they have to live until SetUrl has
    // returned.
    const QByteArray url = dialog.m_strUrl.toUtf8();
    const QByteArray description = dialog.m_strDescription.toUtf8();
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_LINK_URL);
    // An empty URL removes the link and its description.
    if (url.isEmpty())
        object->SetUrl(std::nullopt, std::nullopt);
    else
        object->SetUrl(OptionalText(url), OptionalText(description));
    if (log)
        log->EndGroup();
    UpdateAllViewsEx(nullptr, kHintLink, object);
}

void CKvaDoc::OnObjectRemoveUrl()
{
    RemoveUrlFrom(GetCurrentObject());
}

void CKvaDoc::RemoveUrlFrom(CPositNode* object)
{
    // Without a link there is nothing to record, so no empty undo group is opened.
    if (object == nullptr || !object->GetUrl())
        return;
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->BeginGroup(IDS_UNDO_UNLINK_URL);
    object->SetUrl(std::nullopt, std::nullopt);
    if (log)
        log->EndGroup();
    UpdateAllViewsEx(nullptr, kHintLink, object);
}

void CKvaDoc::OnObjectText()
{
    CGlyphForgeDialog dialog;
    if (dialog.DoModal() != IDOK)
        return;
    std::unique_ptr<CPositNode> object = dialog.TakeObject();
    if (!object)
        return;
    switch (dialog.GetInsertTo()) {
    case kTextToScene: {
        // The name is copied because InsertObject sets it on this same object: a view into the
        // object's own name could be invalidated while it is being replaced.
        const std::string name = object->GetName().value_or(std::string());
        CUndoManager* log = GetCurrentUndoManager();
        // InsertObject opens a group of its own inside this one, so the whole insertion is undone
        // as a single step.
        if (log)
            log->BeginGroup(IDS_UNDO_INSERT_TEXT);
        // InsertObject takes the object over and makes it current.
        InsertObject(object.release(), InsertTarget(m_pCurrentNode.Get()), std::string_view(name), nullptr, FALSE);
        if (log)
            log->EndGroup();
        // InsertObject's hints went out while the outer group was open, before the log's state
        // moved on: the modified state is taken again now that the step is complete.
        UpdateModifiedFlag();
        break;
    }
    case kTextToClipboard:
        // Ownership moves to the clipboard and its former content is destroyed.
        m_pClipboard = std::move(object);
        break;
    case kTextToGallery: {
        CWaitCursor wait;
        // The object is written as it stands, without recentring. It still belongs to this method
        // and is destroyed on return, whether or not the write succeeds.
        if (SaveObjectFile(object.get(), dialog.GetObjectPath(), FALSE)) {
            if (IObjectGallery* gallery = dialog.GetGallery())
                gallery->SetSelectNew();
        } else {
            AfxMessageBox(IDS_CANT_SAVE_OBJECT, MB_OK | MB_ICONEXCLAMATION);
        }
        break;
    }
    default:
        break;
    }
}

void CKvaDoc::OnUseTexture()
{
    // Any non-zero mode goes back to 0, in step with OnUpdateUseTexture, which shows a check mark
    // for every non-zero value.
    s_nTextureMode = s_nTextureMode == 0 ? 1 : 0;
}

void CKvaDoc::OnUpdateObjectCommand(CCmdUI* pCmdUI)
{
    CPositNode* object = GetCurrentObject();
    BOOL enable = object != nullptr;
    // The edited object may be given a link, but the other commands that share this handler stay
    // disabled for it.
    if (pCmdUI->m_nID != ID_OBJECT_LINK_URL && object == m_pEditedObject)
        enable = FALSE;
    pCmdUI->Enable(enable);
}

void CKvaDoc::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    const CSceneNode* clipboard = m_pClipboard.get();
    pCmdUI->Enable(clipboard != nullptr && clipboard->IsGroup() &&
                   !static_cast<const CGroupNode*>(clipboard)->GetChildren().IsEmpty());
}

void CKvaDoc::OnUpdateAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CKvaDoc::OnUpdateObjectSave(CCmdUI* pCmdUI)
{
    CPositNode* object = GetCurrentObject();
    pCmdUI->Enable(object != nullptr);
    if (object == nullptr || pCmdUI->m_pMenu == nullptr)
        return;
    // "&Save" becomes "&Save Chair...".
    QString text = pCmdUI->m_pAction ? pCmdUI->m_pAction->text() : QString();
    // Cutting at the first blank removes the name added by an earlier update. "&Save Red Chair..."
    // goes back to "&Save" before the new name is appended, so names do not pile up; a text
    // without a blank is kept whole.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        text.truncate(blank);
    pCmdUI->SetText(text + QLatin1Char(' ') + NodeName(object) + QStringLiteral("..."));
}

void CKvaDoc::OnUpdateObjectEdit(CCmdUI* pCmdUI)
{
    const CSceneNode* node = m_pCurrentNode.Get();
    pCmdUI->Enable(node != nullptr && node->GetType() != kNodeRoot);
    if (pCmdUI->m_pMenu != nullptr) {
        // The two texts come from a menu resource: item 0 of its first menu when no object is
        // being edited, item 1 during editing. If the resource lacks them, the item keeps its
        // present text.
        const std::vector<CMenuItemTemplate>* menu = FindMenuResource(IDR_MENU_OBJECT_EDIT);
        if (menu != nullptr && !menu->empty() && menu->front().items.size() >= 2)
            pCmdUI->SetText(menu->front().items[m_pEditedObject != nullptr ? 1 : 0].text);
    } else {
        // An element outside a menu shows the mode as a check mark instead of a change of text.
        pCmdUI->SetCheck(m_pEditedObject != nullptr ? 1 : 0);
    }
}

void CKvaDoc::OnUpdateObjectRemoveUrl(CCmdUI* pCmdUI)
{
    const CPositNode* object = GetCurrentObject();
    pCmdUI->Enable(object != nullptr && object->GetUrl().has_value());
}

void CKvaDoc::OnUpdateUseTexture(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(s_nTextureMode != 0 ? 1 : 0);
}
