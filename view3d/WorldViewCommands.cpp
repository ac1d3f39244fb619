// The 3D view's commands: cameras, the face and object under the cursor, pictures, the Spread
// and Fill tools; its three context menus and the double-click that runs a menu's default item.

#include "view3d/WorldView.h"

#include "doc/CameraPropertiesDialog.h"
#include "doc/KvaDoc.h"
#include "doc/OptionsSheetHook.h"
#include "doc/LinkShortcutDialog.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/SceneTree.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/ControlBar.h"
#include "platform/FrameWnd.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/Sound.h"
#include "platform/TabStrip.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "platform/base/NoCase.h"
#include "res/resource.h"
#include "view3d/Navigation.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>

namespace {

// An undo group on the application's log for the lifetime of the object.
class CScopedUndoGroup {
public:
    // The log is looked up once and kept, so that BeginGroup and EndGroup reach the same one.
    // Without a log the object does nothing.
    explicit CScopedUndoGroup(uint32_t nameId) : m_pLog(GetCurrentUndoManager())
    {
        if (m_pLog != nullptr)
            m_pLog->BeginGroup(nameId);
    }
    // Closes the group on every way out of the scope, early returns and exceptions included.
    ~CScopedUndoGroup()
    {
        if (m_pLog != nullptr)
            m_pLog->EndGroup();
    }
    // A copy would end the same group a second time.
    CScopedUndoGroup(const CScopedUndoGroup&) = delete;
    CScopedUndoGroup& operator=(const CScopedUndoGroup&) = delete;

private:
    CUndoManager* m_pLog;
};

CCmdTarget* MainFrameTarget()
{
    // Null when there is no main window or it is not a command target; the menu code then uses the
    // view itself.
    return dynamic_cast<CCmdTarget*>(AfxGetMainWnd());
}

// The bar the view sits in.
CControlBar* ViewBar(QWidget* view)
{
    // The search starts at the parent and climbs, so the bar need not be the direct parent. Null
    // means the view sits in no bar.
    for (QWidget* w = view->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* bar = dynamic_cast<CControlBar*>(w))
            return bar;
    return nullptr;
}

// The motion bits of keys held and mouse navigation (the Go To command waits for none).
constexpr uint32_t kNavigationBusy = 0x13FFF;

} // namespace

// ---- Cameras ---------------------------------------------------------------------------------

void CWorldView::OnCameraDuplicate()
{
    CKvaDoc* doc = GetDocument();
    CCameraNode* camera = doc != nullptr ? doc->GetActiveCamera() : nullptr;
    CSceneNode* current = doc != nullptr ? doc->GetCurrentNode() : nullptr;
    // The copy becomes a child of the current node, which therefore has to be a group.
    if (camera == nullptr || current == nullptr || !current->IsGroup())
        return;
    CCameraNode* copy = nullptr;
    {
        CScopedUndoGroup group(IDS_UNDO_CREATE_CAMERA);
        // Declared after the undo group, so it is released first: the group ends with the node
        // already unlocked.
        std::lock_guard lock(current->GetLock());
        copy = CopyCameraTo(camera, static_cast<CGroupNode*>(current));
    }
    if (copy == nullptr)
        return;
    // Views are told after the block, with the lock released and the undo group closed.
    CameraHintRecord record;
    record.nCode = kCameraAdded;
    record.pCamera = copy;
    record.frame = copy->GetFrame();
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
}

void CWorldView::OnCameraRename()
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr || m_pCameraTabs == nullptr)
        return;
    const int index = m_pCameraTabs->GetCurSel();
    // The camera comes from the selected tab, whose item data is the node pointer, and not from
    // the document's active camera. An index of -1 means that no tab is selected.
    auto* camera = index >= 0 ? static_cast<CCameraNode*>(m_pCameraTabs->GetItemText(index, nullptr, nullptr)) : nullptr;
    if (camera == nullptr || camera->IsFree())
        return;
    EditCameraProperties(doc, camera, this);
}

void CWorldView::OnCameraDelete()
{
    CKvaDoc* doc = GetDocument();
    CCameraNode* camera = doc != nullptr ? doc->GetActiveCamera() : nullptr;
    // The free camera cannot be deleted, since it is the one that takes over when another goes.
    if (camera == nullptr || camera->IsFree() || camera->GetParent() == nullptr)
        return;
    // The free camera of the current root takes over first (not undoable).
    doc->SetActiveCamera(FindFreeCamera(doc->GetWorkingRoot(), nullptr));
    // Views switch to the free camera while the old one is still in the tree; the removal and its
    // own hint follow.
    CameraHintRecord activated;
    activated.nCode = kCameraActivated;
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &activated);
    {
        // Opened after the switch, so that the undo step holds just the removal.
        CScopedUndoGroup group(IDS_UNDO_REMOVE_CAMERA);
        auto* parent = static_cast<CGroupNode*>(camera->GetParent());
        std::lock_guard lock(parent->GetLock());
        RemoveChild(parent, camera, true);
    }
    CameraHintRecord removed;
    removed.nCode = kCameraRemoved;
    removed.pCamera = camera;
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &removed);
}

// Serves both Rename and Delete, which refuse the free camera.
void CWorldView::OnUpdateCameraActive(CCmdUI* pCmdUI)
{
    CKvaDoc* doc = GetDocument();
    CCameraNode* camera = doc != nullptr ? doc->GetActiveCamera() : nullptr;
    pCmdUI->Enable(camera != nullptr && !camera->IsFree());
}

void CWorldView::OnHide()
{
    // Hides the whole bar with its camera tabs, not just this widget. Outside a bar, or without a
    // frame window, nothing happens.
    CControlBar* bar = ViewBar(this);
    auto* frame = bar != nullptr ? dynamic_cast<CFrameWnd*>(AfxGetMainWnd()) : nullptr;
    if (frame != nullptr)
        frame->ShowControlBar(bar, FALSE, FALSE);
}

void CWorldView::OnProperties()
{
    OpenOptionsPage(kOptionsPageCamera);
}

// ---- The face and its object -----------------------------------------------------------------

namespace {

// The owner of the picked face set when it is an object (a Posit).
CPositNode* PickedObject(const CRayPicker& picker)
{
    // Works on the stored result of the last pick, so a menu command acts on the face that was
    // under the cursor when the menu was chosen. The type is checked before the static_cast; a
    // face set owned by anything but a Posit gives null.
    CFacesetNode* hit = picker.GetHitNode();
    CSceneNode* owner = hit != nullptr ? GetOwnerNode(hit) : nullptr;
    return owner != nullptr && owner->GetType() == kNodePosit ? static_cast<CPositNode*>(owner) : nullptr;
}

} // namespace

void CWorldView::OnFaceGoTo()
{
    {
        // Guards the read of the motion bits alone; it is released before the viewpoint is
        // computed and the flight starts.
        std::lock_guard lock(m_lock);
        // The mask covers bits 0 to 13 and bit 16. A motion value of 0x4000 or 0x8000 therefore
        // does not hold the command back.
        if (m_nMotion & kNavigationBusy)
            return;
    }
    CFrame target;
    if (GetFaceViewpoint(target))
        FlyTo(target);
}

void CWorldView::OnFaceGoToObject()
{
    if (CPositNode* object = PickedObject(m_picker))
        GoToObject(object);
}

void CWorldView::OnUpdateFaceObject(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(PickedObject(m_picker) != nullptr);
}

void CWorldView::OnFaceEdit()
{
    CKvaDoc* doc = GetDocument();
    CPositNode* object = PickedObject(m_picker);
    if (doc == nullptr || object == nullptr)
        return;
    // The command is a toggle: picking the object already being edited ends the edit, any other
    // object starts one.
    if (object != doc->GetEditedObject())
        doc->BeginObjectEdit(object);
    else
        doc->EndObjectEdit(TRUE);
}

void CWorldView::OnUpdateFaceEdit(CCmdUI* pCmdUI)
{
    CKvaDoc* doc = GetDocument();
    CPositNode* object = PickedObject(m_picker);
    // State and check mark are set before the early return below, because they apply to every kind
    // of element; the text is for menu items alone.
    pCmdUI->Enable(object != nullptr);
    pCmdUI->SetCheck(object != nullptr && doc != nullptr && object == doc->GetEditedObject() ? 1 : 0);
    if (pCmdUI->m_element != CCmdUI::Element::MenuItem || pCmdUI->m_pMenu == nullptr)
        return;
    // The menu's own text, then a blank and the object's name.
    const std::vector<CMenuItemTemplate>* menu = FindMenuResource(IDR_MENU_WORLD_FACE);
    // The text is built from the resource each time. Appending to the item's present text would
    // add the name again at every update. This word stands in when the resource lacks the item.
    QString text = QStringLiteral("Edit");
    if (menu != nullptr && !menu->empty())
        for (const CMenuItemTemplate& item : menu->front().items)
            if (item.nID == ID_FACE_EDIT)
                text = item.text.left(256);
    const QString name = object != nullptr && object->GetName() ? QString::fromStdString(*object->GetName()) : QString();
    // An item text "Edit" and an object named "Box" give "Edit Box"; an unnamed object leaves the
    // blank at the end.
    pCmdUI->SetText(text + QLatin1Char(' ') + name);
}

void CWorldView::OnFaceCut()
{
    CKvaDoc* doc = GetDocument();
    CPositNode* object = PickedObject(m_picker);
    // The object being edited cannot be cut, and an object without a parent has nothing to be
    // removed from.
    if (doc == nullptr || object == nullptr || object == doc->GetEditedObject() || object->GetParent() == nullptr)
        return;
    CWaitCursor wait;
    CSceneNode* newCurrent = nullptr;
    {
        CScopedUndoGroup group(IDS_UNDO_CUT_OBJECT);
        // The clipboard object carries the world placement, as Copy and Edit > Cut give it, so
        // that every Paste puts it back where it stood.
        std::unique_ptr<CSceneNode> clone = object->Clone();
        // Has to run while the object is still in the tree, since the world transform depends on
        // its ancestors. An object at x = 2 in an unrotated, unscaled group at x = 10 is stored at
        // x = 12.
        static_cast<CPositNode*>(clone.get())->SetTransformLive(GetWorldTransform(object));
        static_cast<CPositNode*>(clone.get())->CommitTransform();
        doc->SetClipboardObject(std::move(clone));
        CSceneNode* current = doc->GetCurrentNode();
        // If the current node is the object or lies inside it, it would leave the tree with it, so
        // the owner takes its place. The owner is looked up before the removal cuts the parent
        // link.
        if (current != nullptr && (current == object || IsDescendantOf(current, object)))
            newCurrent = GetOwnerNode(object);
        auto* parent = static_cast<CGroupNode*>(object->GetParent());
        // The parent is locked just for the change to its child list.
        std::lock_guard lock(parent->GetLock());
        RemoveChild(parent, object, true);
    }
    // The current node is moved before the structure hint, so views that rebuild on that hint
    // already find a node that is in the tree.
    if (newCurrent != nullptr) {
        doc->SetCurrentNode(newCurrent);
        doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    }
    doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
}

void CWorldView::OnFaceCopy()
{
    CKvaDoc* doc = GetDocument();
    CPositNode* object = PickedObject(m_picker);
    if (doc == nullptr || object == nullptr)
        return;
    CWaitCursor wait;
    // The same world placement as in OnFaceCut, but the scene is not changed, so there is no undo
    // group and no hint.
    std::unique_ptr<CSceneNode> clone = object->Clone();
    static_cast<CPositNode*>(clone.get())->SetTransformLive(GetWorldTransform(object));
    static_cast<CPositNode*>(clone.get())->CommitTransform();
    doc->SetClipboardObject(std::move(clone));
}

void CWorldView::OnUpdateFaceCutCopy(CCmdUI* pCmdUI)
{
    CKvaDoc* doc = GetDocument();
    CPositNode* object = PickedObject(m_picker);
    // An object being edited is offered for neither command.
    pCmdUI->Enable(object != nullptr && doc != nullptr && object != doc->GetEditedObject());
}

void CWorldView::OnFacePaste()
{
    CKvaDoc* doc = GetDocument();
    CFacesetNode* hit = m_picker.GetHitNode();
    auto* clip = doc != nullptr ? dynamic_cast<CPositNode*>(doc->GetClipboardObject()) : nullptr;
    // The object is inserted beside the face set that was hit, so that face set's parent has to be
    // a group. An empty clipboard object is not pasted.
    if (hit == nullptr || clip == nullptr || clip->GetChildren().IsEmpty() || hit->GetParent() == nullptr ||
        !hit->GetParent()->IsGroup())
        return;
    CWaitCursor wait;
    CFrame frame;
    // Fills in the frame from the picked point; when that fails, nothing has been changed yet.
    if (!PlaceObjectAtPick(clip, frame))
        return;
    // An unnamed object passes an empty name, not an absent one. The view refers to the clipboard
    // object's own string, which has to last until InsertObject returns.
    const std::optional<std::string_view> name =
        clip->GetName() ? std::optional<std::string_view>(*clip->GetName()) : std::optional<std::string_view>(std::string_view());
    doc->InsertObject(clip, static_cast<CGroupNode*>(hit->GetParent()), name, &frame, TRUE);
}

void CWorldView::OnUpdateFacePaste(CCmdUI* pCmdUI)
{
    CKvaDoc* doc = GetDocument();
    auto* clip = doc != nullptr ? dynamic_cast<CGroupNode*>(doc->GetClipboardObject()) : nullptr;
    // A rough test for the menu; OnFacePaste makes its further checks itself and may still do
    // nothing.
    pCmdUI->Enable(m_picker.GetHitNode() != nullptr && clip != nullptr && !clip->GetChildren().IsEmpty());
}

void CWorldView::OnFaceMapTexture()
{
    CKvaDoc* doc = GetDocument();
    CFacesetNode* hit = m_picker.GetHitNode();
    CFace* face = GetPickedFace();
    if (doc == nullptr || face == nullptr)
        return;
    CFrame frame;
    // Returns the scale and fills in the frame, which is derived from the face and the transform
    // of its parent.
    const double scale = GetFaceFrame(*face, GetParentTransform(hit), frame);
    // The record points to the local frame, so a view must copy what it wants to keep before the
    // update call returns.
    FaceMapRecord record{hit, m_picker.GetHitFace(), &frame, scale, 1};
    doc->UpdateAllViewsEx(this, kHintMapFace, &record);
}

void CWorldView::OnFaceEditTexture()
{
    CKvaDoc* doc = GetDocument();
    CFacesetNode* hit = m_picker.GetHitNode();
    if (doc == nullptr || hit == nullptr)
        return;
    // No texture is opened here: the face goes out with the hint, and the views that handle it do
    // the work.
    FaceRef record{hit, m_picker.GetHitFace()};
    doc->UpdateAllViewsEx(this, kHintPaintFace, &record);
}

void CWorldView::OnUpdateFaceEditTexture(CCmdUI* pCmdUI)
{
    CFace* face = GetPickedFace();
    TextureHandle texture = face != nullptr ? face->m_appearance.GetTexture() : nullptr;
    auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache());
    // A texture still loading or failed leaves the command disabled, as does a cache of another
    // class than CTextureLoader.
    const bool loaded = texture != nullptr && loader != nullptr && loader->GetState(texture) == TextureState::kLoaded;
    pCmdUI->Enable(loaded);
    // Enabled, the frame may make it the popup's default item.
    if (loaded)
        pCmdUI->ContinueRouting();
}

void CWorldView::OnFaceSetDefaultHeight()
{
    CKvaDoc* doc = GetDocument();
    CFacesetNode* hit = m_picker.GetHitNode();
    if (doc == nullptr || hit == nullptr)
        return;
    // Passes on the face set and the face index; the height itself is left to the receivers of the
    // hint.
    FaceRef record{hit, m_picker.GetHitFace()};
    doc->UpdateAllViewsEx(this, kHintDefaultHeight, &record);
}

// ---- Pictures --------------------------------------------------------------------------------

void CWorldView::OnPictureDelete()
{
    CKvaDoc* doc = GetDocument();
    CPictureNode* picture = GetPickedPicture();
    if (doc == nullptr || picture == nullptr || picture->GetParent() == nullptr)
        return;
    {
        CScopedUndoGroup group(IDS_UNDO_REMOVE_PICTURE);
        // A parent is known to exist from the check above; its lock is dropped before the undo
        // group closes and before the views are told.
        auto* parent = static_cast<CGroupNode*>(picture->GetParent());
        std::lock_guard lock(parent->GetLock());
        RemoveChild(parent, picture, true);
    }
    PictureHintRecord record{1, picture};
    doc->UpdateAllViewsEx(nullptr, kHintPicture, &record);
}

void CWorldView::OnPictureLinkUrl()
{
    CKvaDoc* doc = GetDocument();
    CPictureNode* picture = GetPickedPicture();
    if (doc == nullptr || picture == nullptr)
        return;
    CLinkShortcutDialog dialog(this);
    // The dialog starts with the present link, or with empty fields when the picture has none.
    dialog.m_strUrl = picture->GetUrl() ? QString::fromStdString(*picture->GetUrl()) : QString();
    dialog.m_strDescription =
        picture->GetUrlDescription() ? QString::fromStdString(*picture->GetUrlDescription()) : QString();
    if (dialog.DoModal() != IDOK)
        return;
    {
        // Opened after the dialog is confirmed, so Cancel leaves no entry in the undo log.
        CScopedUndoGroup group(IDS_UNDO_LINK_URL);
        // Confirming with an empty address removes the link together with its description, the
        // same result as OnPictureRemoveUrl.
        if (dialog.m_strUrl.isEmpty()) {
            picture->SetUrl(std::nullopt, std::nullopt);
        } else {
            const std::string url = dialog.m_strUrl.toStdString(), description = dialog.m_strDescription.toStdString();
            picture->SetUrl(url, description);
        }
    }
    doc->UpdateAllViewsEx(this, kHintLink, picture);
}

void CWorldView::OnPictureRemoveUrl()
{
    CKvaDoc* doc = GetDocument();
    CPictureNode* picture = GetPickedPicture();
    if (doc == nullptr || picture == nullptr)
        return;
    {
        CScopedUndoGroup group(IDS_UNDO_UNLINK_URL);
        picture->SetUrl(std::nullopt, std::nullopt);
    }
    doc->UpdateAllViewsEx(this, kHintLink, picture);
}

// Shared by the link and the attach sound commands, which need a picture and nothing more.
void CWorldView::OnUpdatePicturePicked(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetPickedPicture() != nullptr);
}

void CWorldView::OnUpdatePictureRemoveUrl(CCmdUI* pCmdUI)
{
    CPictureNode* picture = GetPickedPicture();
    pCmdUI->Enable(picture != nullptr && picture->GetUrl().has_value());
}

void CWorldView::OnPicturePlayOrder(UINT nID)
{
    CPictureNode* picture = GetPickedPicture();
    // Play order applies to pictures with frames; a still picture is left alone.
    if (picture == nullptr || picture->GetFrameCount() <= 0)
        return;
    CScopedUndoGroup group(IDS_UNDO_PLAY_ORDER);
    // The order is the distance from the first id of the range: ID_PICTURE_PLAY_FORWARD gives 0,
    // the next id 1. The ids therefore have to stay consecutive and in the order of the stored
    // values.
    picture->SetPlayOrder(static_cast<int32_t>(nID - ID_PICTURE_PLAY_FORWARD));
}

void CWorldView::OnUpdatePicturePlayOrder(CCmdUI* pCmdUI)
{
    CPictureNode* picture = GetPickedPicture();
    const bool movie = picture != nullptr && picture->GetFrameCount() > 0;
    pCmdUI->Enable(movie);
    // The movie test comes first because it also covers a null picture. The subtraction mirrors
    // OnPicturePlayOrder, so one item of the range at most is checked.
    pCmdUI->SetCheck(movie && picture->GetPlayOrder() == static_cast<int32_t>(pCmdUI->m_nID - ID_PICTURE_PLAY_FORWARD)
                         ? 1
                         : 0);
}

void CWorldView::OnPictureAttachSound()
{
    if (CKvaDoc* doc = GetDocument())
        doc->AttachSoundTo(GetPickedPicture());
}

void CWorldView::OnPicturePlaySound()
{
    // A static function of the document class, so playing works without a document at hand.
    CKvaDoc::PlaySoundOf(GetPickedPicture());
}

void CWorldView::OnPictureDetachSound()
{
    if (CKvaDoc* doc = GetDocument())
        doc->DetachSoundFrom(GetPickedPicture());
}

void CWorldView::OnUpdatePictureSound(CCmdUI* pCmdUI)
{
    CPictureNode* picture = GetPickedPicture();
    // A sound that is present but empty counts as none.
    pCmdUI->Enable(picture != nullptr && picture->GetSound() && !picture->GetSound()->empty());
}

void CWorldView::OnPicturePin()
{
    CPictureNode* picture = GetPickedPicture();
    if (picture == nullptr)
        return;
    // Read before the change, since it picks both the undo name and the new value. Any value other
    // than 0 counts as pinned and goes back to 0.
    const int32_t pinned = picture->GetPinned();
    CScopedUndoGroup group(pinned == 0 ? IDS_UNDO_PIN_PICTURE : IDS_UNDO_UNPIN_PICTURE);
    picture->SetPinned(pinned == 0 ? 1 : 0);
}

void CWorldView::OnUpdatePicturePin(CCmdUI* pCmdUI)
{
    CPictureNode* picture = GetPickedPicture();
    pCmdUI->Enable(picture != nullptr);
    if (picture == nullptr || pCmdUI->m_element != CCmdUI::Element::MenuItem)
        return;
    const std::vector<CMenuItemTemplate>* texts = FindMenuResource(IDR_MENU_WORLD_PIN);
    // The texts are found by position: item 0 is for an unpinned picture, item 1 for a pinned one.
    // If the resource is shorter, the item keeps its present text.
    const size_t position = picture->GetPinned() == 0 ? 0 : 1;
    if (texts != nullptr && !texts->empty() && texts->front().items.size() > position)
        pCmdUI->SetText(texts->front().items[position].text);
}

// ---- Tools -----------------------------------------------------------------------------------

void CWorldView::OnSpread()
{
    // A freshly chosen tool counts as unused. Otherwise DropUsedTool would end it at the next
    // update while the mouse is still on its way to the view.
    m_bToolUsed = FALSE;
    // Choosing the active tool again turns it off. One field holds the tool, so switching to
    // Spread also ends Fill.
    m_nTool = m_nTool == 1 ? 0 : 1;
    UpdateCursor();
}

void CWorldView::OnFill()
{
    m_bToolUsed = FALSE;
    m_nTool = m_nTool == 2 ? 0 : 2;
    // Has to follow the change of m_nTool, which the function tests.
    ShowColorBarForFill();
    UpdateCursor();
}

namespace {

// A used tool ends once the view is hidden or the mouse has left it.
void DropUsedTool(CWorldView& view, int tool)
{
    // Each update handler asks for its own tool, so updating one command does not end the other's.
    if (view.m_nTool != tool || !view.m_bToolUsed)
        return;
    // The cursor is polled here during command updates, so the tool ends at the first update after
    // the mouse has gone.
    if (!view.isVisible() || !view.rect().contains(view.mapFromGlobal(QCursor::pos())))
        view.m_nTool = 0;
}

} // namespace

void CWorldView::OnUpdateSpread(CCmdUI* pCmdUI)
{
    // Comes before SetCheck so that the check mark already shows a tool that has just ended.
    DropUsedTool(*this, 1);
    pCmdUI->SetCheck(m_nTool == 1 ? 1 : 0);
}

void CWorldView::OnUpdateFill(CCmdUI* pCmdUI)
{
    DropUsedTool(*this, 2);
    // Asks again at every update while Fill is on, so the bar also appears once the conditions in
    // ShowColorBarForFill come to hold later.
    if (m_nTool == 2)
        ShowColorBarForFill();
    pCmdUI->SetCheck(m_nTool == 2 ? 1 : 0);
}

void CWorldView::ShowColorBarForFill()
{
    // Both callbacks may be unset. A visible painter makes the colour bar unnecessary, and an
    // unset one counts as not visible.
    if (s_painterVisible && s_painterVisible())
        return;
    if (m_nTool == 2 && CKvaDoc::s_nTextureMode == 0 && s_showColorBar)
        s_showColorBar();
}

// ---- Context menus and the double-click ------------------------------------------------------

UINT CWorldView::ChooseContextMenu(const QPoint& pt, BOOL bPick)
{
    // Without a pick the choice does not depend on the point, and the previous pick result stays
    // as it was.
    if (!bPick)
        return IDR_MENU_WORLD_CAMERA;
    if (!PickAt(pt.x(), pt.y(), TRUE))
        return IDR_MENU_WORLD_CAMERA;
    // Relies on the pick just made. That result also stays behind for the menu's commands, which
    // read it when they run.
    return GetPickedPicture() != nullptr ? IDR_MENU_WORLD_PICTURE : IDR_MENU_WORLD_FACE;
}

// The returned menu owns the popup, so the caller has to keep it for as long as it uses pPopup. On
// failure both are null.
std::unique_ptr<QMenu> CWorldView::PrepareContextMenu(UINT nMenu, QMenu*& pPopup)
{
    pPopup = nullptr;
    std::unique_ptr<QMenu> menu = LoadMenu(nMenu);
    if (menu == nullptr)
        return nullptr;
    // The resource's top level is just a holder; its first entry with a submenu is the popup to
    // show.
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr) {
            pPopup = action->menu();
            break;
        }
    if (pPopup == nullptr)
        return nullptr;
    CCmdTarget* target = MainFrameTarget();
    if (target == nullptr)
        target = this;
    // States and texts are brought up to date here and not on opening, because RunDefaultItem
    // reads them without showing the menu.
    UpdateMenuItems(pPopup, target);
    // Sub-popups: their items are updated when they open; the popup item itself is grey when
    // its first command is disabled (the Play Order popup on a still picture).
    const QList<QAction*> actions = pPopup->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QMenu* sub = actions[i]->menu();
        if (sub == nullptr)
            continue;
        UpdateMenuItems(sub, target);
        ConnectMenuUpdates(sub, target);
        bool anyEnabled = false;
        // Separators do not count, so a popup of nothing but separators and disabled items turns
        // grey.
        for (QAction* item : sub->actions())
            anyEnabled = anyEnabled || (!item->isSeparator() && item->isEnabled());
        actions[i]->setEnabled(anyEnabled);
    }
    return menu;
}

void CWorldView::OpenContextMenu(const QPoint& ptClient, BOOL bKeyboard)
{
    // No menu opens in the middle of a tool drag or while a drag is armed.
    if (m_nToolDrag != 0 || m_bDragArmed)
        return;
    QPoint pt = ptClient;
    UINT nMenu = IDR_MENU_WORLD_CAMERA;
    if (bKeyboard) {
        // From the keyboard there is no meaningful cursor position: the camera menu opens at the
        // view's top left corner, without a pick and without ending the tool.
        pt = QPoint(0, 0);
    } else {
        // The tools end with a context menu.
        if (m_nTool == 1 || m_nTool == 2)
            m_nTool = 0;
        nMenu = ChooseContextMenu(pt, TRUE);
    }
    QMenu* popup = nullptr;
    std::unique_ptr<QMenu> menu = PrepareContextMenu(nMenu, popup);
    if (popup == nullptr)
        return;
    CCmdTarget* target = MainFrameTarget();
    // The menu object lives until the end of this function and so outlasts the tracking call.
    TrackPopupMenu(popup, mapToGlobal(pt), target != nullptr ? target : this);
}

void CWorldView::RunDefaultItem(const QPoint& ptClient)
{
    QMenu* popup = nullptr;
    std::unique_ptr<QMenu> menu = PrepareContextMenu(ChooseContextMenu(ptClient, TRUE), popup);
    QAction* action = popup != nullptr ? popup->defaultAction() : nullptr;
    // A missing menu, a disabled default item and one without a command id all end in a beep. The
    // pick has been made even so.
    if (action == nullptr || !action->isEnabled() || GetCommandId(action) == 0) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    // Sent to the view's own routing, although the states were computed through the main frame
    // where there is one.
    OnCmdMsg(GetCommandId(action), CN_COMMAND, nullptr, nullptr);
}

void CWorldView::contextMenuEvent(QContextMenuEvent* event)
{
    OpenContextMenu(event->pos(), event->reason() == QContextMenuEvent::Keyboard ? TRUE : FALSE);
    // Accepting the event keeps it from going on to the parent widget, which could open a menu of
    // its own.
    event->accept();
}

void CWorldView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Other buttons, and a double-click during a tool drag, get the base class's handling.
    if (event->button() != Qt::LeftButton || m_nToolDrag != 0) {
        CView::mouseDoubleClickEvent(event);
        return;
    }
    // The first press of the pair may have armed a navigation drag: it ends here.
    EndNavigationDrag();
    const QPoint p = event->position().toPoint();
    // Without a tool the double-click acts as a shortcut for the default item of the menu that a
    // right click at this point would open.
    if (m_nTool == 0) {
        RunDefaultItem(p);
        return;
    }
    // With a tool active, a double-click on empty space does nothing and the tool stays on.
    if (!PickAt(p.x(), p.y(), FALSE) || m_picker.GetHitNode() == nullptr)
        return;
    // Spread works on the object that owns the face set, taking the picked face as its source; the
    // remaining tool is Fill.
    if (m_nTool == 1)
        FillObject(GetOwnerNode(m_picker.GetHitNode()), GetPickedFace());
    else
        FillFaceAndObject();
}
