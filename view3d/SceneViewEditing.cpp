// Editing the scene from the tree: its commands and menus, the mouse and keys, renaming in
// place, removal, and moving or copying cameras.
#include "view3d/SceneView.h"

#include "doc/KvaDoc.h"
#include "doc/StatisticsDialog.h"
#include "doc/SaveObjectDialog.h"
#include "model/CameraNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/TreeActions.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/ControlBar.h"
#include "platform/FrameWnd.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyledItemDelegate>

namespace {

// The longest name the label edit takes.
constexpr int kMaxLabelLength = 64;

// An undo group around a user operation on the current log.
class CUndoGroupScope {
public:
    // The log is looked up once and kept, so the group ends on the log it began on even if another
    // becomes current in between. Without a log the scope does nothing.
    explicit CUndoGroupScope(uint32_t nameId) : m_pLog(GetCurrentUndoManager())
    {
        if (m_pLog != nullptr)
            m_pLog->BeginGroup(nameId);
    }
    // Runs on each way out of the block, so an early return or an exception cannot leave the group
    // open.
    ~CUndoGroupScope()
    {
        if (m_pLog != nullptr)
            m_pLog->EndGroup();
    }
    // A copy would end the same group a second time.
    CUndoGroupScope(const CUndoGroupScope&) = delete;
    CUndoGroupScope& operator=(const CUndoGroupScope&) = delete;

private:
    CUndoManager* m_pLog;
};

bool IsObjectImage(int image)
{
    return image >= kTreeImageRoom && image <= kTreeImageRoomLinkSound + 1;
}
bool IsPictureImage(int image)
{
    // 13 to 16: a plain picture, then one with a link, with a sound and with both.
    return image >= kTreeImagePicture && image <= kTreeImagePicture + 3;
}
bool IsCameraImage(int image)
{
    return image == kTreeImageCamera || image == kTreeImageActiveCamera;
}
bool HasLinkImage(int image)
{
    // Rooms with a link show 5 or 9, their nested forms 6 or 10, and pictures 14 or 16. The menu
    // commands read links and sounds off the image, so they depend on the images being kept
    // current.
    return image == 5 || image == 6 || image == 9 || image == 10 || image == 14 || image == 16;
}
bool HasSoundImage(int image)
{
    // 7 to 10 are the objects with a sound, 9 and 10 having a link as well; 15 and 16 are the
    // pictures. Images 9, 10 and 16 therefore pass both this test and HasLinkImage.
    return (image >= 7 && image <= 10) || image == 15 || image == 16;
}

// Edits a label in a line edit of at most 64 characters and hands what was typed to the view:
// the item's text is never written by the edit itself.
class CLabelDelegate final : public QStyledItemDelegate {
public:
    explicit CLabelDelegate(CSceneView* pView, QObject* parent) : QStyledItemDelegate(parent), m_pView(pView) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        // The limit counts UTF-16 units, not bytes: 64 Cyrillic letters fit and become 128 bytes
        // of UTF-8 when the name is applied.
        edit->setMaxLength(kMaxLabelLength);
        edit->setFrame(true);
        return edit;
    }
    // Qt calls this when an edit is committed, not when Escape drops it. The base class would
    // write the text into the item; here the old label stays until OnEndLabelEdit has settled the
    // name.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* tree = m_pView->GetTreeCtrl();
        QTreeWidgetItem* item = tree->itemFromIndex(index);
        // Copied out now, because the line edit will be gone when the queued call runs.
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // The view applies the rename once the editor has closed, so that the rebuilds it may
        // cause never delete the item being edited under the editor.
        QPointer<CSceneTreeCtrl> guard(tree);
        // The item travels as a bare pointer and may be deleted before the call arrives, so
        // OnEndLabelEdit looks it up in the tree before using it. With the tree as context, Qt
        // discards the call if the tree is destroyed first.
        QMetaObject::invokeMethod(
            tree,
            [view = m_pView, item, text, guard] {
                if (guard)
                    view->OnEndLabelEdit(item, text, FALSE);
            },
            Qt::QueuedConnection);
    }

private:
    CSceneView* m_pView;
};

} // namespace

// ---- The control ------------------------------------------------------------------------------

CSceneTreeCtrl::CSceneTreeCtrl(CSceneView* pView) : QTreeWidget(pView), m_pView(pView)
{
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens an editor by itself; an edit starts through BeginLabelEdit, which
    // checks first whether the item may be renamed.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own drag and drop stays off, since the mouse handlers below start drags through the
    // view and two mechanisms would compete for the same moves.
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setItemDelegate(new CLabelDelegate(pView, this));
    // Qt then measures one row and uses its height for all, which spares a large tree the
    // measuring but requires that no item be taller than the others.
    setUniformRowHeights(true);
    // The selection shows also without the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

QTreeWidgetItem* CSceneTreeCtrl::HitTestItem(const QPoint& pt) const
{
    QTreeWidgetItem* item = itemAt(pt);
    if (item == nullptr)
        return nullptr;
    // Only the icon and the label count, not the indentation left of them.
    const QRect row = visualItemRect(item);
    // itemAt accepts the whole width of a row, so the right end is worked out here: a 60-pixel
    // text with a 16-pixel icon gives 60 + 16 + 12 = 88, and pixels 0 to 87 from the row's left
    // edge count as a hit.
    const int labelWidth = fontMetrics().horizontalAdvance(item->text(0)) + iconSize().width() + 12;
    return pt.x() >= row.left() && pt.x() < row.left() + labelWidth ? item : nullptr;
}

void CSceneTreeCtrl::SetDropHilightItem(QTreeWidgetItem* pItem)
{
    if (m_pDropHilight == pItem)
        return;
    m_pDropHilight = pItem;
    // The whole viewport is redrawn because the mark has to vanish from the old row as well as
    // appear on the new one.
    viewport()->update();
}

void CSceneTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is painted first, so that the frame lies on top of its background and selection.
    QTreeWidget::drawRow(painter, option, index);
    if (m_pDropHilight != nullptr && itemFromIndex(index) == m_pDropHilight) {
        // The drop mark: the label framed in the highlight colour, apart from the selection.
        const QRect row = visualItemRect(m_pDropHilight);
        const int width = fontMetrics().horizontalAdvance(m_pDropHilight->text(0)) + iconSize().width() + 10;
        // The same painter goes on to draw the following rows, so the frame's pen and brush must
        // not stay set.
        painter->save();
        painter->setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(row.left() + 1, row.top() + 1, width, row.height() - 2));
        painter->restore();
    }
}

bool CSceneTreeCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // F2 and Delete belong to the tree while it has the focus, not to the frame's keys.
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sends ShortcutOverride before it looks for a shortcut; accepting it makes the key
        // arrive as an ordinary press in keyPressEvent. While a label is being edited the keys are
        // left to the usual handling.
        if ((key->key() == Qt::Key_F2 || key->key() == Qt::Key_Delete) && key->modifiers() == Qt::NoModifier &&
            !IsEditing()) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void CSceneTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // While a drag runs, a right press cancels it and other presses are swallowed, so that the
    // selection cannot change under the drag.
    if (m_pView->GetDrag() != nullptr) {
        if (event->button() == Qt::RightButton)
            m_pView->EndDrag(FALSE);
        event->accept();
        return;
    }
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right press selects the item under it and goes no further.
        if (QTreeWidgetItem* item = HitTestItem(pt))
            setCurrentItem(item);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
    m_pPressItem = nullptr;
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = HitTestItem(pt);
        // Images below 17 are the scene, objects, cameras and pictures, the same kinds DragItem
        // accepts. The press only arms the drag; mouseMoveEvent starts it.
        if (item != nullptr && CSceneView::GetItemImage(item) < kTreeImageGroup) {
            m_pPressItem = item;
            m_ptPress = event->globalPosition().toPoint();
        }
    }
}

void CSceneTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint ptScreen = event->globalPosition().toPoint();
    if (m_pView->GetDrag() != nullptr) {
        m_pView->TrackDrag(ptScreen);
        return;
    }
    if (m_pPressItem != nullptr && (event->buttons() & Qt::LeftButton) != 0) {
        // The distance is the sum of both axes: with a start distance of 10, moving 6 right and 4
        // down is enough.
        if ((ptScreen - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
            QTreeWidgetItem* item = m_pPressItem;
            // Disarmed before the drag starts, so one press starts at most one drag, even if
            // DragItem refuses the item.
            m_pPressItem = nullptr;
            // The drag begins where the button went down and is then tracked to the present point,
            // so the way already moved is not lost.
            m_pView->DragItem(item, m_ptPress);
            if (m_pView->GetDrag() != nullptr)
                m_pView->TrackDrag(ptScreen);
        }
        // Moves with an armed press end here, because the base class could carry the selection
        // along to the row under the mouse.
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CSceneTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_pPressItem = nullptr;
    if (m_pView->GetDrag() != nullptr) {
        // Only the left button, which started the drag, drops it; the release of another button
        // leaves the drag running.
        if (event->button() == Qt::LeftButton)
            m_pView->EndDrag(TRUE);
        return;
    }
    if (event->button() == Qt::RightButton) {
        m_pView->OpenContextMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CSceneTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = HitTestItem(event->position().toPoint());
        const int image = CSceneView::GetItemImage(item);
        CSceneNode* node = CSceneView::GetItemNode(item);
        // The active camera has an image of its own and is left out, since there is nothing to
        // activate.
        const bool camera = image == kTreeImageCamera;
        const bool still = IsPictureImage(image) && node != nullptr &&
                           static_cast<CPictureNode*>(node)->GetFrameCount() <= 1;
        // These kinds run their default command in place of the base class's expanding and
        // collapsing. The scene, groups, the active camera and pictures of several frames keep the
        // usual double click.
        if (item != nullptr && (camera || still || IsObjectImage(image))) {
            // The commands behind OnItemDoubleClick act on the selected item, not on the one
            // passed in, so the selection has to be moved first.
            setCurrentItem(item);
            m_pView->OnItemDoubleClick(item);
            event->accept();
            return;
        }
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CSceneTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // The tree holds the keyboard during a drag: Escape gives the drag up, and other keys are
    // swallowed so that they cannot move the selection or delete a node being dragged.
    if (m_pView->GetDrag() != nullptr) {
        if (event->key() == Qt::Key_Escape)
            m_pView->EndDrag(FALSE);
        event->accept();
        return;
    }
    if (!IsEditing() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_F2) {
            m_pView->BeginLabelEdit();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            QTreeWidgetItem* item = currentItem();
            if (m_pView->CanDeleteItem(item))
                m_pView->RemoveSelected(item);
            // Accepted even when the item may not be deleted, so the key does not travel on to a
            // parent widget.
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CSceneTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu opens on the right button's release; the keyboard's here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        m_pView->OpenContextMenu(QPoint(-1, -1));
    event->accept();
}

// ---- Commands -----------------------------------------------------------------------------------

BEGIN_COMMAND_TABLE(CSceneView, CCmdTarget)
    ON_COMMAND(ID_SCENE_TREE_HIDE, OnHide)
    ON_COMMAND(ID_SCENE_TREE_SAVE, OnSave)
    ON_COMMAND(ID_SCENE_TREE_GOTO_OBJECT, OnGoToObject)
    ON_COMMAND(ID_SCENE_TREE_ACTIVATE, OnActivate)
    ON_COMMAND(ID_SCENE_TREE_RENAME, OnRename)
    ON_COMMAND(ID_SCENE_TREE_DELETE, OnDelete)
    ON_COMMAND(ID_SCENE_TREE_INFO, OnInfo)
    ON_COMMAND(ID_SCENE_TREE_PAINT, OnPaint)
    ON_COMMAND(ID_SCENE_TREE_SET_URL, OnSetUrl)
    ON_COMMAND(ID_SCENE_TREE_REMOVE_URL, OnRemoveUrl)
    ON_COMMAND(ID_SCENE_TREE_ATTACH_SOUND, OnAttachSound)
    ON_COMMAND(ID_SCENE_TREE_PLAY_SOUND, OnPlaySound)
    ON_COMMAND(ID_SCENE_TREE_DETACH_SOUND, OnDetachSound)
    ON_COMMAND(ID_SCENE_TREE_EDIT_OBJECT, OnEditObject)
    ON_COMMAND(ID_SCENE_TREE_FULL, OnFullTree)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_SAVE, OnUpdateSave)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_GOTO_OBJECT, OnUpdateGoToObject)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_RENAME, OnUpdateRename)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_DELETE, OnUpdateDelete)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_PAINT, OnUpdatePaint)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_SET_URL, OnUpdateSetUrl)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_ATTACH_SOUND, OnUpdateSetUrl)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_REMOVE_URL, OnUpdateRemoveUrl)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_PLAY_SOUND, OnUpdateHasSound)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_DETACH_SOUND, OnUpdateHasSound)
    ON_UPDATE_COMMAND_UI(ID_SCENE_TREE_EDIT_OBJECT, OnUpdateEditObject)
END_COMMAND_TABLE()

CPictureNode* CSceneView::SelectedPicture() const
{
    QTreeWidgetItem* item = SelectedItem();
    return IsPictureImage(GetItemImage(item)) ? static_cast<CPictureNode*>(GetItemNode(item)) : nullptr;
}

CSceneNode* CSceneView::SelectedObjectOrScene() const
{
    QTreeWidgetItem* item = SelectedItem();
    const int image = GetItemImage(item);
    return image == kTreeImageScene || IsObjectImage(image) ? GetItemNode(item) : nullptr;
}

// Free cameras keep their name. CanDeleteItem builds on this test, so a kind made editable here
// becomes deletable too.
BOOL CSceneView::IsEditableItem(QTreeWidgetItem* pItem) const
{
    const int image = GetItemImage(pItem);
    if (IsObjectImage(image) || IsPictureImage(image))
        return TRUE;
    if (IsCameraImage(image)) {
        const auto* camera = static_cast<CCameraNode*>(GetItemNode(pItem));
        return camera != nullptr && !camera->IsFree();
    }
    return FALSE;
}

BOOL CSceneView::CanDeleteItem(QTreeWidgetItem* pItem) const
{
    // The scene's item would fail IsEditableItem anyway; the explicit test also keeps a top item
    // that shows an object from being deleted.
    if (pItem == nullptr || pItem == m_pTree->topLevelItem(0))
        return FALSE;
    return IsEditableItem(pItem);
}

void CSceneView::OnHide()
{
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    // The view may be nested several widgets deep, so the parents are climbed to the nearest
    // control bar. Without a bar above it the command does nothing.
    for (QWidget* p = parentWidget(); p != nullptr; p = p->parentWidget())
        if (auto* bar = dynamic_cast<CControlBar*>(p)) {
            if (frame != nullptr)
                frame->ShowControlBar(bar, FALSE, FALSE);
            return;
        }
}

void CSceneView::OnSave()
{
    QTreeWidgetItem* item = SelectedItem();
    const int image = GetItemImage(item);
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    if (image == kTreeImageScene)
        doc->DoFileSave();
    else if (IsObjectImage(image))
        SaveObjectAs(doc, static_cast<CPositNode*>(GetItemNode(item)));
}

void CSceneView::OnUpdateSave(CCmdUI* pCmdUI)
{
    QTreeWidgetItem* item = SelectedItem();
    const int image = GetItemImage(item);
    pCmdUI->Enable(image == kTreeImageScene || IsObjectImage(image));
    // Only a menu entry gets the longer text; for other command sources the enabling above is all.
    if (pCmdUI->m_pMenu == nullptr || pCmdUI->m_pAction == nullptr)
        return;
    // The menu's own text, followed by what would be saved.
    QString text = pCmdUI->m_pAction->property("vireonMenuText").toString();
    // The first update stores the entry's original text in a property, and later ones build on
    // that. Taking the action's current text each time would add the name again and again: "Save
    // A", then "Save A A".
    if (text.isEmpty()) {
        text = pCmdUI->m_pAction->text();
        pCmdUI->m_pAction->setProperty("vireonMenuText", text);
    }
    if (image == kTreeImageScene && GetDocument() != nullptr)
        pCmdUI->SetText(text + QLatin1Char(' ') + GetDocument()->GetTitle());
    else if (IsObjectImage(image)) {
        const auto* object = static_cast<CPositNode*>(GetItemNode(item));
        const QString name = object != nullptr && object->GetName() ? QString::fromStdString(*object->GetName()) : QString();
        pCmdUI->SetText(text + QLatin1Char(' ') + name + QStringLiteral("..."));
    }
}

void CSceneView::OnGoToObject()
{
    QTreeWidgetItem* item = SelectedItem();
    if (IsObjectImage(GetItemImage(item)) && GetDocument() != nullptr)
        GetDocument()->UpdateAllViewsEx(this, kHintGoToObject, GetItemNode(item));
}

void CSceneView::OnUpdateGoToObject(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsObjectImage(GetItemImage(SelectedItem())));
}

void CSceneView::OnActivate()
{
    QTreeWidgetItem* item = SelectedItem();
    CKvaDoc* doc = GetDocument();
    // Only the inactive camera's image passes, so activating the active camera again sends no
    // hint.
    if (doc == nullptr || GetItemImage(item) != kTreeImageCamera)
        return;
    // The document is changed before the hint goes out, because the record carries only a code and
    // a view has to ask the document which camera is active.
    doc->SetActiveCamera(static_cast<CCameraNode*>(GetItemNode(item)));
    CameraHintRecord record;
    record.nCode = kCameraActivated;
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
}

void CSceneView::OnRename()
{
    BeginLabelEdit();
}

void CSceneView::OnUpdateRename(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsEditableItem(SelectedItem()));
}

void CSceneView::OnDelete()
{
    RemoveSelected(SelectedItem());
}

void CSceneView::OnUpdateDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanDeleteItem(SelectedItem()));
}

void CSceneView::OnInfo()
{
    CSceneNode* node = SelectedObjectOrScene();
    if (node == nullptr || GetDocument() == nullptr)
        return;
    CStatisticsDialog dialog(node, GetDocument(), this);
    dialog.DoModal();
}

void CSceneView::OnPaint()
{
    CPictureNode* picture = SelectedPicture();
    if (picture == nullptr || GetDocument() == nullptr)
        return;
    // The first face set among the picture's direct children stands for the picture, by its face
    // 0. Without one there is nothing to paint and the command only beeps.
    for (CSceneNode* child : picture->GetChildren())
        if (child->GetType() == kNodeFaceset) {
            // The record lives on the stack, so a view may read it during the update but must not
            // keep its address.
            FaceRef record{child, 0};
            GetDocument()->UpdateAllViewsEx(this, kHintPaintFace, &record);
            return;
        }
    MessageBeep(MB_OK);
}

void CSceneView::OnUpdatePaint(CCmdUI* pCmdUI)
{
    CPictureNode* picture = SelectedPicture();
    // The same limit of one frame as for the double click; the two have to change together.
    pCmdUI->Enable(picture != nullptr && picture->GetFrameCount() <= 1);
}

void CSceneView::OnSetUrl()
{
    if (GetDocument() != nullptr)
        GetDocument()->LinkUrlTo(SelectedPicture());
}

// The command table uses this handler for attaching a sound as well, so a condition that concerns
// links alone does not belong here.
void CSceneView::OnUpdateSetUrl(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(SelectedPicture() != nullptr);
}

void CSceneView::OnRemoveUrl()
{
    QTreeWidgetItem* item = SelectedItem();
    // Adding a link works on pictures, but removing one works on objects too: the image test
    // covers both, and both are handled as CPositNode.
    if (HasLinkImage(GetItemImage(item)) && GetDocument() != nullptr)
        GetDocument()->RemoveUrlFrom(static_cast<CPositNode*>(GetItemNode(item)));
}

void CSceneView::OnUpdateRemoveUrl(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasLinkImage(GetItemImage(SelectedItem())));
}

void CSceneView::OnAttachSound()
{
    if (GetDocument() != nullptr)
        GetDocument()->AttachSoundTo(SelectedPicture());
}

void CSceneView::OnPlaySound()
{
    QTreeWidgetItem* item = SelectedItem();
    if (HasSoundImage(GetItemImage(item)))
        CKvaDoc::PlaySoundOf(static_cast<CPositNode*>(GetItemNode(item)));
}

void CSceneView::OnDetachSound()
{
    QTreeWidgetItem* item = SelectedItem();
    if (HasSoundImage(GetItemImage(item)) && GetDocument() != nullptr)
        GetDocument()->DetachSoundFrom(static_cast<CPositNode*>(GetItemNode(item)));
}

// Shared by playing and detaching, which both need a sound to be present already.
void CSceneView::OnUpdateHasSound(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasSoundImage(GetItemImage(SelectedItem())));
}

void CSceneView::OnEditObject()
{
    QTreeWidgetItem* item = SelectedItem();
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr || !IsObjectImage(GetItemImage(item)))
        return;
    auto* node = static_cast<CPositNode*>(GetItemNode(item));
    // One command serves as a switch: on the object being edited it ends the edit, on another
    // object it begins one. OnUpdateEditObject shows the same comparison as the check mark.
    if (node == doc->GetEditedObject())
        doc->EndObjectEdit(TRUE);
    else
        doc->BeginObjectEdit(node);
}

void CSceneView::OnUpdateEditObject(CCmdUI* pCmdUI)
{
    QTreeWidgetItem* item = SelectedItem();
    const BOOL object = IsObjectImage(GetItemImage(item));
    pCmdUI->Enable(object);
    pCmdUI->SetCheck(object && GetDocument() != nullptr && GetItemNode(item) == GetDocument()->GetEditedObject() ? 1 : 0);
}

// ---- Menus, clicks and labels -----------------------------------------------------------------------

void CSceneView::OpenContextMenu(QPoint ptScreen)
{
    QTreeWidgetItem* item = SelectedItem();
    const int image = GetItemImage(item);
    // This menu remains for groups, calls, the Full Tree's faces and vertices, and for no
    // selection at all.
    UINT nMenu = IDR_MENU_TREE_OTHER;
    UINT nDefault = 0;
    if (image == kTreeImageScene || IsObjectImage(image)) {
        nMenu = IDR_MENU_TREE_OBJECT;
        // The scene gets no default entry, because OnUpdateGoToObject disables that command for
        // it.
        nDefault = image == kTreeImageScene ? 0 : ID_SCENE_TREE_GOTO_OBJECT;
    } else if (IsCameraImage(image)) {
        nMenu = IDR_MENU_TREE_CAMERA;
        nDefault = ID_SCENE_TREE_ACTIVATE;
    } else if (IsPictureImage(image)) {
        nMenu = IDR_MENU_TREE_PICTURE;
        nDefault = ID_SCENE_TREE_PAINT;
    }
    std::unique_ptr<QMenu> menu = LoadMenu(nMenu);
    // The popup to show is the submenu of the resource's first entry; a resource that fails to
    // load or lacks it opens nothing.
    if (!menu || menu->actions().isEmpty() || menu->actions().first()->menu() == nullptr)
        return;
    // The submenu belongs to the loaded menu, so that menu has to stay alive until TrackPopupMenu
    // has returned.
    QMenu* popup = menu->actions().first()->menu();
    for (QAction* action : popup->actions())
        if (nDefault != 0 && GetCommandId(action) == nDefault)
            popup->setDefaultAction(action);
    // Both coordinates must be negative, as one alone can be a real point on a monitor left of or
    // above the main one.
    if (ptScreen.x() < 0 && ptScreen.y() < 0)
        ptScreen = m_pTree->mapToGlobal(QPoint(0, 0));
    // The main window is preferred as the command target, so the entries take the program's usual
    // command route; the view steps in only when there is no such window.
    auto* frame = dynamic_cast<CCmdTarget*>(AfxGetMainWnd());
    TrackPopupMenu(popup, ptScreen, frame != nullptr ? frame : this);
}

void CSceneView::OnItemDoubleClick(QTreeWidgetItem* pItem)
{
    const int image = GetItemImage(pItem);
    if (image == kTreeImageCamera)
        OnActivate();
    else if (IsPictureImage(image))
        OnPaint();
    else if (IsObjectImage(image))
        OnGoToObject();
}

void CSceneView::BeginLabelEdit()
{
    QTreeWidgetItem* item = SelectedItem();
    if (!IsEditableItem(item))
        return;
    m_pTree->setCurrentItem(item);
    // What is typed comes back through CLabelDelegate::setModelData and, after the editor has
    // closed, OnEndLabelEdit.
    m_pTree->editItem(item, 0);
}

void CSceneView::OnEndLabelEdit(QTreeWidgetItem* pItem, const QString& text, BOOL bCancelled)
{
    CKvaDoc* doc = GetDocument();
    // An empty text counts as giving up the rename, so the node keeps its name and the item its
    // label.
    if (bCancelled || text.isEmpty() || doc == nullptr || pItem == nullptr)
        return;
    // The item may have gone with a rebuild while the edit was open.
    bool alive = false;
    // The search compares addresses and does not read through pItem, which may point to a deleted
    // item until it is found here.
    for (QTreeWidgetItemIterator it(m_pTree); *it != nullptr; ++it)
        if (*it == pItem) {
            alive = true;
            break;
        }
    if (!alive)
        return;
    const int image = GetItemImage(pItem);
    CSceneNode* node = GetItemNode(pItem);
    // wanted only views these bytes, so the array has to outlive the rename calls below.
    const QByteArray name = text.toUtf8();
    const std::string_view wanted(name.constData(), name.size());
    if (IsObjectImage(image)) {
        // A refused name needs no undoing: the edit has not touched the item, which still shows
        // the old one.
        if (!ValidateObjectName(text, TRUE))
            return;
        auto* object = static_cast<CPositNode*>(node);
        {
            // The inner block closes the undo group before the views are told, so nothing they do
            // in answer is recorded as part of the rename.
            CUndoGroupScope group(IDS_UNDO_RENAME_OBJECT);
            MakeUniquePositName(object, wanted, nullptr);
        }
        doc->UpdateAllViewsEx(this, kHintRename, object);
        // The label is read back from the node, not taken from the typed text, because making the
        // name unique may have altered it.
        pItem->setText(0, NameText(object->GetName()));
    } else if (IsCameraImage(image)) {
        auto* camera = static_cast<CCameraNode*>(node);
        if (camera->IsFree())
            return;
        {
            // The camera's name is not recorded: the group stays empty and leaves no entry.
            CUndoGroupScope group(IDS_UNDO_RENAME_CAMERA);
            MakeUniqueCameraName(camera, wanted, nullptr);
        }
        CameraHintRecord record;
        record.nCode = kCameraRenamed;
        record.pCamera = camera;
        doc->UpdateAllViewsEx(this, kHintCamera, &record);
        pItem->setText(0, NameText(camera->GetName()));
    } else if (IsPictureImage(image)) {
        if (!ValidateObjectName(text, FALSE))
            return;
        auto* picture = static_cast<CPositNode*>(node);
        {
            CUndoGroupScope group(IDS_UNDO_RENAME_PICTURE);
            MakeUniquePositName(picture, wanted, nullptr);
        }
        // Unlike the object and camera branches, this one sends no hint: only the document's
        // modified state is brought up to date.
        doc->UpdateModifiedFlag();
        pItem->setText(0, NameText(picture->GetName()));
    }
}

// ---- Removal and camera moves -------------------------------------------------------------------------

BOOL CSceneView::RemoveSelected(QTreeWidgetItem* pItem)
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr || pItem == nullptr || pItem == m_pTree->topLevelItem(0))
        return FALSE;
    const int image = GetItemImage(pItem);
    CSceneNode* node = GetItemNode(pItem);
    // Removal works through the parent, so a node without one cannot be removed.
    if (node == nullptr || node->GetParent() == nullptr)
        return FALSE;
    auto* parent = static_cast<CGroupNode*>(node->GetParent());
    if (IsObjectImage(image)) {
        CWaitCursor wait;
        // The current node moves to the owner while the object is still in the scene, so the
        // document is not left with a removed node as its current one.
        doc->SetCurrentNode(GetOwnerNode(node));
        {
            CUndoGroupScope group(IDS_UNDO_REMOVE_OBJECT);
            // Locals are destroyed in reverse order: the parent's lock is released first, then the
            // undo group ends, and only after that do the views hear of the change and can take
            // the lock themselves.
            std::lock_guard lock(parent->GetLock());
            RemoveChild(parent, node, true);
            MarkChanged(parent);
        }
        // The new current node is announced before the structure hint, so the views have left the
        // removed object when they go through the changed scene.
        doc->UpdateAllViewsEx(this, kHintCurrentNode, nullptr);
        doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        return TRUE;
    }
    if (IsCameraImage(image)) {
        auto* camera = static_cast<CCameraNode*>(node);
        if (camera->IsFree())
            return FALSE;
        // The active camera needs a successor before it goes. A free camera is looked for below
        // the working root while an object is being edited and below the scene root otherwise;
        // with no root the document is left without an active camera.
        if (doc->GetActiveCamera() == camera) {
            CSceneNode* root = doc->GetEditedObject() != nullptr ? static_cast<CSceneNode*>(doc->GetWorkingRoot())
                                                                 : static_cast<CSceneNode*>(doc->GetSceneRoot());
            doc->SetActiveCamera(root != nullptr ? FindFreeCamera(root, nullptr) : nullptr);
            CameraHintRecord activated;
            activated.nCode = kCameraActivated;
            doc->UpdateAllViewsEx(this, kHintCamera, &activated);
        }
        {
            CUndoGroupScope group(IDS_UNDO_REMOVE_CAMERA);
            std::lock_guard lock(parent->GetLock());
            RemoveChild(parent, camera, true);
        }
        CameraHintRecord removed;
        removed.nCode = kCameraRemoved;
        removed.pCamera = camera;
        doc->UpdateAllViewsEx(nullptr, kHintCamera, &removed);
        return TRUE;
    }
    if (IsPictureImage(image)) {
        {
            CUndoGroupScope group(IDS_UNDO_REMOVE_PICTURE);
            std::lock_guard lock(parent->GetLock());
            RemoveChild(parent, node, true);
        }
        PictureHintRecord record;
        record.nCode = 1;
        record.pPicture = static_cast<CPictureNode*>(node);
        doc->UpdateAllViewsEx(nullptr, kHintPicture, &record);
        return TRUE;
    }
    return FALSE;
}

BOOL CSceneView::MoveCamera(CCameraNode* pCamera, CGroupNode* pOwner, BOOL bCopy)
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr || pCamera == nullptr || pOwner == nullptr)
        return FALSE;
    // Moving a camera to the owner it already has would change nothing, but copying it there is a
    // real request.
    if (pCamera->GetParent() == pOwner && !bCopy)
        return FALSE;
    // Taken before the move, because the parent transform depends on the owner the camera has at
    // that moment.
    const CFrame world = ComposeFrames(pCamera->GetFrame(), GetParentTransform(pCamera));
    CCameraNode* camera = pCamera;
    const bool wasActive = doc->GetActiveCamera() == pCamera;
    if (!bCopy) {
        CGroupNode* root = doc->GetWorkingRoot();
        {
            // The owner and the placement relative to it change in one step, so undo and redo
            // give the camera back its owner and its world placement together.
            CUndoGroupScope group(IDS_UNDO_CAMERA_OWNER);
            // A move changes the old owner as well as the new one, so the lock of the whole
            // working root is taken when there is one. The copy below changes only the new owner
            // and takes that lock alone.
            std::lock_guard lock(root != nullptr ? root->GetLock() : pOwner->GetLock());
            MoveNode(pOwner, camera);
            // The parent transform now comes from the new owner. With plain shifts, a camera at 2
            // in a room at 10 stands at 12 in the world; under an owner at 5 it gets 12 - 5 = 7
            // and stays where it was.
            SetCameraFrame(camera, RelativeFrame(world, GetParentTransform(camera)));
        }
        // Views learn of a move as a removal followed by an addition. The removal is sent when the
        // camera already sits under its new owner, so its parent no longer tells where it was.
        CameraHintRecord removed;
        removed.nCode = kCameraRemoved;
        removed.pCamera = camera;
        doc->UpdateAllViewsEx(this, kHintCamera, &removed);
    } else {
        CUndoGroupScope group(IDS_UNDO_CREATE_CAMERA);
        std::lock_guard lock(pOwner->GetLock());
        std::unique_ptr<CSceneNode> clone = pCamera->Clone();
        // Clone returns the general node type, so ownership is released and wrapped again as a
        // camera, which the copy of a camera is. AddChild takes it over, and from here on camera
        // means the copy.
        camera = AddChild(pOwner, std::unique_ptr<CCameraNode>(static_cast<CCameraNode*>(clone.release())));
        SetCameraFrame(camera, RelativeFrame(world, GetParentTransform(camera)));
    }
    CameraHintRecord added;
    added.nCode = kCameraAdded;
    added.pCamera = camera;
    // The frame is relative to the new owner, not the world placement computed above.
    added.frame = camera->GetFrame();
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &added);
    // The document's active camera has not changed, but the removal hint may have made views let
    // go of it, so it is announced again. A copy does not become active.
    if (!bCopy && wasActive) {
        CameraHintRecord activated;
        activated.nCode = kCameraActivated;
        doc->UpdateAllViewsEx(this, kHintCamera, &activated);
    }
    return TRUE;
}
