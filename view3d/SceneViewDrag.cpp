// The scene tree as a drag source of scenes, objects, cameras and pictures, and as the drop
// target that opens scene files, inserts or moves objects and moves or copies cameras.
#include "view3d/SceneView.h"

#include "doc/KvaDoc.h"
#include "doc/ObjectFile.h"
#include "model/CameraNode.h"
#include "model/PositNode.h"
#include "platform/Prompt.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

namespace {

// Starts drags from the tree's items and answers, as their target, where and how a drag may land.
// DragItem turns an item into a CDragImage and takes the mouse and keys; TrackDrag and a repeating
// timer feed it screen points until EndDrag takes it down, with or without a drop. On the target
// side OnQueryDrop leaves the accepted item as the tree's drop highlight, and OnDoDrop reads that
// highlight instead of testing the point again, so a query must come before a drop onto an item.
// Both read the Control key for move or copy and must keep judging it alike.
bool IsObjectOrSceneImage(int image)
{
    // The + 1 takes in the nested form of the last room image: 9 + 1 = 10, so 0 to 10 pass and the
    // camera's 11 does not.
    return image >= kTreeImageScene && image <= kTreeImageRoomLinkSound + 1;
}

} // namespace

// ---- Drag source -----------------------------------------------------------------------------

QImage CSceneView::MakeDragBitmap(int nImage) const
{
    const QIcon& icon = GetImageIcon(nImage);
    const QSize size(16, 14);
    // Two 16 x 14 pictures stacked into 16 x 28, the icon over black above and over white below. A
    // pixel equal in both halves belongs to the icon; one that is black above and white below is
    // background.
    QImage image(size.width(), size.height() * 2, QImage::Format_RGB32);
    QPainter painter(&image);
    // A QImage made from a size starts with undefined pixels, so both halves are filled before the
    // icon is drawn.
    painter.fillRect(0, 0, size.width(), size.height(), Qt::black);
    painter.fillRect(0, size.height(), size.width(), size.height(), Qt::white);
    const QPixmap pixmap = icon.pixmap(size);
    painter.drawPixmap(0, 0, pixmap);
    painter.drawPixmap(0, size.height(), pixmap);
    return image;
}

BOOL CSceneView::DragItem(QTreeWidgetItem* pItem, const QPoint& ptScreen)
{
    CKvaDoc* doc = GetDocument();
    const int image = GetItemImage(pItem);
    int nKind = 0;
    QString name = pItem != nullptr ? pItem->text(0) : QString();
    if (image == kTreeImageScene) {
        nKind = kDropScene;
        name = doc != nullptr ? doc->GetTitle() : QString();
    } else if (image >= kTreeImageRoom && image <= kTreeImageRoomLinkSound + 1) {
        nKind = kDropObject;
    } else if (image == kTreeImageCamera || image == kTreeImageActiveCamera) {
        nKind = kDropCamera;
    } else if (image >= kTreeImagePicture && image <= kTreeImagePicture + 3) {
        nKind = kDropPicture;
    } else {
        return FALSE;
    }
    // The view holds one drag at a time: an earlier one ends here without a drop and gives back
    // its grabs before m_pDrag is replaced.
    EndDrag(FALSE);
    CDragData data;
    data.pNode = GetItemNode(pItem);
    m_pDrag = std::make_unique<CDragImage>(m_pTree, nKind, name, QString(), ptScreen, MakeDragBitmap(image), data, TRUE);
    m_ptDragLast = ptScreen;
    // The tree keeps the mouse and the keys while the drag runs; a resting mouse asks the
    // target again every 50 ms, so that the target can scroll.
    m_pTree->viewport()->grabMouse();
    m_pTree->grabKeyboard();
    // Made for the first drag and reused by later ones, so the timeout is connected once; EndDrag
    // only stops it.
    if (m_pDragTimer == nullptr) {
        m_pDragTimer = new QTimer(this);
        m_pDragTimer->setTimerType(Qt::PreciseTimer);
        m_pDragTimer->setInterval(kDragRepeatPeriod);
        QObject::connect(m_pDragTimer, &QTimer::timeout, this, [this] {
            if (m_pDrag != nullptr)
                m_pDrag->Track(m_ptDragLast);
        });
    }
    m_pDragTimer->start();
    return TRUE;
}

void CSceneView::TrackDrag(const QPoint& ptScreen)
{
    if (m_pDrag == nullptr)
        return;
    m_ptDragLast = ptScreen;
    m_pDrag->Track(ptScreen);
}

void CSceneView::EndDrag(BOOL bDrop)
{
    if (m_pDragTimer != nullptr)
        m_pDragTimer->stop();
    if (m_pDrag == nullptr)
        return;
    // The drop may open dialogs or rebuild the tree: the drag is taken out first.
    std::unique_ptr<CDragImage> drag = std::move(m_pDrag);
    // Another widget may have taken the grab meanwhile, so only a grab the tree still holds is
    // given back.
    if (m_pTree->viewport() == QWidget::mouseGrabber())
        m_pTree->viewport()->releaseMouse();
    if (m_pTree == QWidget::keyboardGrabber())
        m_pTree->releaseKeyboard();
    // The local pointer keeps the drag alive through Drop and destroys it on return. During the
    // drop GetDrag is already null, so the tree treats mouse and keys normally again.
    if (bDrop)
        drag->Drop();
}

// ---- Drop target -----------------------------------------------------------------------------

int CSceneTreeCtrl::OnQueryDrop(const QPoint& pt, CDragImage* pDrag)
{
    return m_pView->OnQueryDrop(pt, pDrag);
}

void CSceneTreeCtrl::OnDoDrop(const QPoint& pt, CDragImage* pDrag)
{
    m_pView->OnDoDrop(pt, pDrag);
}

void CSceneTreeCtrl::OnCancelDrag(CDragImage* pDrag)
{
    m_pView->OnCancelDrag(pDrag);
}

int CSceneView::OnQueryDrop(const QPoint& pt, CDragImage* pDrag)
{
    const int nKind = pDrag->GetKind();
    if (nKind == kDropScene)
        return pDrag->GetPath().isEmpty() ? DROP_MOVE : DROP_COPY;
    // Pictures can be dragged out of the tree but are refused here as a drop on it.
    if (nKind != kDropObject && nKind != kDropCamera)
        return DROP_REFUSED;
    CSceneNode* dragged = pDrag->GetNode();
    QTreeWidgetItem* target = m_pTree->HitTestItem(pt);
    if (target != nullptr) {
        CSceneNode* node = GetItemNode(target);
        // A node cannot land on itself or inside its own branch, which would tie the scene into a
        // loop. A drag without a node has no branch and passes.
        const bool ownBranch = dragged != nullptr && node != nullptr && (node == dragged || IsDescendantOf(node, dragged));
        if (!IsObjectOrSceneImage(GetItemImage(target)) || ownBranch)
            target = nullptr;
    }
    if (m_pTree->GetDropHilightItem() != target) {
        pDrag->Suspend();
        m_pTree->SetDropHilightItem(target);
        pDrag->Resume();
        // A changed target restarts the wait. With the 50 ms repeat, a resting mouse makes about
        // six queries before the 300 ms are over and the tree may scroll.
        m_dropScrollTime.start();
    } else if (QTreeWidgetItem* under = m_pTree->itemAt(pt);
               under != nullptr && (!m_dropScrollTime.isValid() || m_dropScrollTime.elapsed() >= kDragScrollDelay)) {
        // Near the top or the bottom edge the tree scrolls by one item.
        const QRect row = m_pTree->ItemRect(under);
        const QRect client = m_pTree->viewport()->rect();
        QTreeWidgetItem* next = nullptr;
        // With 20-pixel rows, a row at top 15 has its bottom at 34, and 30 - 34 = -4 lies above
        // the client's 0, so the item above is brought in. A row at top 40 gives 80 - 59 = 21 and
        // stays. The bottom edge is tested in mirror image.
        if (2 * row.top() - row.bottom() <= client.top())
            next = m_pTree->ItemAbove(under);
        else if (2 * row.bottom() - row.top() >= client.bottom())
            next = m_pTree->ItemBelow(under);
        if (next != nullptr) {
            pDrag->Suspend();
            m_pTree->scrollToItem(next);
            pDrag->Resume();
        }
        m_dropScrollTime.start();
    }
    // The refusal waits until here so that a drag can scroll the tree while it rests over a row
    // that cannot take it.
    if (target == nullptr)
        return DROP_REFUSED;
    // The keyboard is asked directly, because a query made from the timer has no mouse event to
    // carry the modifiers.
    const bool ctrl = (QApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    if (nKind == kDropObject)
        return pDrag->GetPath().isEmpty() && !ctrl ? DROP_MOVE : DROP_COPY;
    const auto* camera = static_cast<const CCameraNode*>(dragged);
    return camera != nullptr && !camera->IsFree() && !ctrl ? DROP_MOVE : DROP_COPY;
}

void CSceneView::OnDoDrop(const QPoint&, CDragImage* pDrag)
{
    CKvaDoc* doc = GetDocument();
    const int nKind = pDrag->GetKind();
    if (nKind == kDropScene) {
        if (!pDrag->GetPath().isEmpty() && AfxGetApp() != nullptr) {
            const QString path = pDrag->GetPath();
            AfxGetApp()->OpenDocumentFile(path);
        }
        return;
    }
    QTreeWidgetItem* target = m_pTree->GetDropHilightItem();
    // Cleared before the checks and the work below, so each later way out leaves the tree
    // unmarked.
    m_pTree->SetDropHilightItem(nullptr);
    if (doc == nullptr || target == nullptr || !IsObjectOrSceneImage(GetItemImage(target)))
        return;
    auto* owner = static_cast<CGroupNode*>(GetItemNode(target));
    CSceneNode* dragged = pDrag->GetNode();
    if (owner == nullptr || (dragged != nullptr && (owner == dragged || IsDescendantOf(owner, dragged))))
        return;
    const bool ctrl = (QApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    if (nKind == kDropObject) {
        CWaitCursor wait;
        std::unique_ptr<CPositNode> loaded;
        auto* object = dynamic_cast<CPositNode*>(dragged);
        if (object == nullptr && !pDrag->GetPath().isEmpty()) {
            loaded = LoadObjectFile(pDrag->GetPath());
            object = loaded.get();
        }
        if (object == nullptr) {
            MessageBeep(MB_OK);
            return;
        }
        const QByteArray name = pDrag->GetName().toUtf8();
        // Control matters only for an object already in a tree; one loaded from a file is new and
        // is inserted itself.
        const BOOL bCopy = pDrag->GetPath().isEmpty() && ctrl;
        // An object from the tree keeps its own name (its item shows "?" for none); one read
        // from a file takes the dragged item's name, and the document takes the node over.
        std::optional<std::string_view> newName;
        // newName only views the bytes of name, which therefore has to live until InsertObject
        // returns.
        if (loaded) {
            newName = std::string_view(name.constData(), name.size());
            loaded.release();
        }
        doc->InsertObject(object, owner, newName, nullptr, bCopy);
        return;
    }
    if (nKind == kDropCamera) {
        auto* camera = dynamic_cast<CCameraNode*>(dragged);
        if (camera != nullptr)
            MoveCamera(camera, owner, camera->IsFree() || ctrl);
    }
}

void CSceneView::OnCancelDrag(CDragImage* pDrag)
{
    const int nKind = pDrag->GetKind();
    if ((nKind == kDropObject || nKind == kDropCamera) && m_pTree->GetDropHilightItem() != nullptr) {
        pDrag->Suspend();
        m_pTree->SetDropHilightItem(nullptr);
        pDrag->Resume();
    }
}
