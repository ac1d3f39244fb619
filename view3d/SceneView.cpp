// The scene tree's items: building and merging them with the scene, following the hints, and
// keeping the selection and the active camera's mark in step with the document.
#include "view3d/SceneView.h"

#include "doc/KvaDoc.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/base/NumberText.h"
#include "res/resource.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

constexpr int kParamRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kImageWidth = 16;
constexpr int kImageHeight = 14;

// Whether an object holds a face set, searching through its groups and objects (not through
// pictures, cameras or calls).
bool HasFacesets(const CSceneNode* node)
{
    for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren()) {
        switch (child->GetType()) {
        case kNodeFaceset:
            return true;
        case kNodeGroup:
        case kNodePosit:
            if (HasFacesets(child))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool HasPositAncestor(const CSceneNode* node)
{
    for (const CSceneNode* p = node->GetParent(); p != nullptr; p = p->GetParent())
        if (p->GetType() == kNodePosit)
            return true;
    return false;
}

// A coordinate in the runtime library's _gcvt form with 8 significant digits.
QString VertexCoordinate(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    const std::optional<std::string> text = FormatGcvt(value, 8);
    return text ? QString::fromStdString(*text) : QStringLiteral("nan");
}

bool IsInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* top)
{
    for (const QTreeWidgetItem* p = item; p != nullptr; p = p->parent())
        if (p == top)
            return true;
    return false;
}

} // namespace

CSceneView::CSceneView()
{
    m_pTree = new CSceneTreeCtrl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar decides the view's size: the tree asks for none of its own.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_pTree->setMinimumSize(1, 1);
    layout->addWidget(m_pTree);
    setFocusProxy(m_pTree);
    QObject::connect(m_pTree, &QTreeWidget::itemSelectionChanged, m_pTree, [this] { OnSelChanged(); });
}

CSceneView::~CSceneView()
{
    EndDrag(FALSE);
}

CKvaDoc* CSceneView::GetDocument() const
{
    return static_cast<CKvaDoc*>(CView::GetDocument());
}

BOOL CSceneView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Images -----------------------------------------------------------------------------

const QImage& CSceneView::GetImageStrip()
{
    static const QImage strip = [] {
        QImage image = LoadBitmapResource(IDB_SCENE_TREE).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == 0xFF00FFu)
                    line[x] = 0;
        }
        return image;
    }();
    return strip;
}

const QIcon& CSceneView::GetImageIcon(int nImage)
{
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> all;
        const QImage& strip = GetImageStrip();
        for (int i = 0; i < kTreeImageCount; ++i)
            all.emplace_back(QPixmap::fromImage(strip.copy(i * kImageWidth, 0, kImageWidth, kImageHeight)));
        return all;
    }();
    static const QIcon none;
    return nImage >= 0 && nImage < kTreeImageCount ? icons[static_cast<size_t>(nImage)] : none;
}

int CSceneView::ComputeNodeImage(const CSceneNode* pNode) const
{
    switch (pNode->GetType()) {
    case kNodeRoot:
        return kTreeImageScene;
    case kNodePosit: {
        const auto* posit = static_cast<const CPositNode*>(pNode);
        const bool link = posit->GetUrl().has_value();
        const bool sound = posit->GetSound().has_value();
        int image = kTreeImageRoom;
        if (link && sound)
            image = kTreeImageRoomLinkSound;
        else if (sound)
            image = kTreeImageRoomSound;
        else if (link)
            image = kTreeImageRoomLink;
        else if (HasFacesets(pNode))
            image = kTreeImageRoomShapes;
        return HasPositAncestor(pNode) ? image + 1 : image;
    }
    case kNodePicture: {
        const auto* picture = static_cast<const CPositNode*>(pNode);
        return kTreeImagePicture + (picture->GetUrl() ? 1 : 0) + (picture->GetSound() ? 2 : 0);
    }
    case kNodeCamera: {
        const CKvaDoc* doc = GetDocument();
        return doc != nullptr && doc->GetActiveCamera() == pNode ? kTreeImageActiveCamera : kTreeImageCamera;
    }
    case kNodeGroup:
        return kTreeImageGroup;
    case kNodeCall:
        return kTreeImageCall;
    case kNodeFaceset:
        return kTreeImageFaceset;
    }
    return kTreeImageGroup;
}

// ---- Item access ------------------------------------------------------------------------------

int CSceneView::GetItemImage(const QTreeWidgetItem* pItem)
{
    return pItem != nullptr ? pItem->data(0, kImageRole).toInt() : -1;
}

void* CSceneView::GetItemParam(const QTreeWidgetItem* pItem)
{
    return pItem != nullptr ? reinterpret_cast<void*>(pItem->data(0, kParamRole).value<quintptr>()) : nullptr;
}

CSceneNode* CSceneView::GetItemNode(const QTreeWidgetItem* pItem)
{
    const int image = GetItemImage(pItem);
    if (image < 0 || image >= kTreeImageFace)
        return nullptr;
    return static_cast<CSceneNode*>(GetItemParam(pItem));
}

void CSceneView::SetItemImage(QTreeWidgetItem* pItem, int nImage)
{
    pItem->setData(0, kImageRole, nImage);
    pItem->setIcon(0, GetImageIcon(nImage));
}

QTreeWidgetItem* CSceneView::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_pTree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QString CSceneView::NameText(const std::optional<std::string>& name)
{
    return name && !name->empty() ? QString::fromStdString(*name) : QStringLiteral("?");
}

void CSceneView::DeleteItem(QTreeWidgetItem* pItem)
{
    if (IsInSubtree(m_pActiveCameraItem, pItem))
        m_pActiveCameraItem = nullptr;
    if (IsInSubtree(m_pFirstInserted, pItem))
        m_pFirstInserted = nullptr;
    if (IsInSubtree(m_pTree->m_pDropHilight, pItem))
        m_pTree->m_pDropHilight = nullptr;
    if (IsInSubtree(m_pTree->m_pPressItem, pItem))
        m_pTree->m_pPressItem = nullptr;
    delete pItem;
}

// ---- Hints --------------------------------------------------------------------------------

void CSceneView::OnInitialUpdate()
{
    m_bInitialUpdate = TRUE;
    m_pTree->setIconSize(QSize(kImageWidth, kImageHeight));
    CView::OnInitialUpdate();
    update();
}

void CSceneView::OnUpdate(CView*, LPARAM lHint, void* pHint)
{
    switch (lHint) {
    case kHintNewRoot:
        m_bRebuilding = TRUE;
        while (m_pTree->topLevelItemCount() > 0)
            DeleteItem(m_pTree->topLevelItem(0));
        m_bRebuilding = FALSE;
        RebuildTree();
        break;
    case kHintStructure:
        RebuildTree();
        break;
    case kHintRename:
        SetItemText(static_cast<CSceneNode*>(pHint));
        break;
    case kHintCurrentNode:
        SelectCurrentNode();
        break;
    case kHintLink:
    case kHintSound:
        UpdateItemImage(static_cast<CSceneNode*>(pHint));
        break;
    case kHintCamera: {
        const auto* record = static_cast<const CameraHintRecord*>(pHint);
        if (record == nullptr)
            break;
        switch (record->nCode) {
        case kCameraAdded:
        case kCameraRemoved:
            RebuildTree();
            break;
        case kCameraActivated:
            SetActiveCameraItem(GetDocument() != nullptr ? GetDocument()->GetActiveCamera() : nullptr);
            break;
        case kCameraRenamed:
            SetItemText(record->pCamera);
            break;
        default:
            break;
        }
        break;
    }
    case kHintPicture: {
        const auto* record = static_cast<const PictureHintRecord*>(pHint);
        if (record != nullptr && (record->nCode == 0 || record->nCode == 1 || record->nCode == 4))
            RebuildTree();
        break;
    }
    default:
        break;
    }
}

// ---- Rebuild ------------------------------------------------------------------------------

void CSceneView::RebuildTree()
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    CSceneNode* top = doc->GetEditedObject() != nullptr ? static_cast<CSceneNode*>(doc->GetEditedObject())
                                                        : static_cast<CSceneNode*>(doc->GetSceneRoot());
    if (top == nullptr)
        return;
    m_bRebuilding = TRUE;
    m_pActiveCameraItem = nullptr;
    m_pFirstInserted = nullptr;
    QTreeWidgetItem* level = m_pTree->invisibleRootItem();
    SetInsertCursor(level);
    BuildItems(top, level);
    DeleteRemainingItems(level);
    if (m_pFirstInserted != nullptr) {
        for (QTreeWidgetItem* p = m_pFirstInserted->parent(); p != nullptr; p = p->parent())
            p->setExpanded(true);
        m_pTree->scrollToItem(m_pFirstInserted);
    }
    m_bRebuilding = FALSE;
    SelectCurrentNode();
}

void CSceneView::BuildItems(CSceneNode* pNode, QTreeWidgetItem* pParent)
{
    QTreeWidgetItem* item = nullptr;
    switch (pNode->GetType()) {
    case kNodeRoot:
        item = InsertOrUpdateItem(pParent, kTreeImageScene, LoadString(IDS_THE_SCENE), pNode);
        break;
    case kNodePosit:
    case kNodePicture:
        item = InsertOrUpdateItem(pParent, ComputeNodeImage(pNode), NameText(static_cast<CPositNode*>(pNode)->GetName()),
                                  pNode);
        break;
    case kNodeCamera:
        item = InsertOrUpdateItem(pParent, ComputeNodeImage(pNode), NameText(static_cast<CCameraNode*>(pNode)->GetName()),
                                  pNode);
        break;
    case kNodeGroup:
    case kNodeCall:
    case kNodeFaceset:
        if (!m_bFullTree) {
            // A group's children stand directly under its owner's item.
            if (pNode->GetType() == kNodeGroup)
                for (CSceneNode* child : static_cast<CGroupNode*>(pNode)->GetChildren())
                    BuildItems(child, pParent);
            return;
        }
        item = InsertOrUpdateItem(pParent, ComputeNodeImage(pNode),
                                  QString::fromLatin1(pNode->GetTypeName()) + QStringLiteral(" Node"), pNode);
        break;
    default:
        return;
    }
    if (GetItemImage(item) == kTreeImageActiveCamera)
        m_pActiveCameraItem = item;
    if (pNode->GetType() == kNodeFaceset)
        BuildFaceItems(pNode, item);
    const int index = m_nCursorIndex;
    if (pNode->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(pNode)->GetChildren())
            BuildItems(child, item);
    DeleteRemainingItems(item);
    m_nCursorIndex = index;
}

void CSceneView::BuildFaceItems(CSceneNode* pFaceset, QTreeWidgetItem* pItem)
{
    const auto vertexText = [](const CVector3& v) {
        return QStringLiteral("Vertex ") + VertexCoordinate(v.x) + QStringLiteral(", ") + VertexCoordinate(v.y) +
               QStringLiteral(", ") + VertexCoordinate(v.z);
    };
    const auto addContour = [&](QTreeWidgetItem* parent, const CContour& contour) {
        const CVector3* vertices = contour.GetVertices();
        for (int i = 0; i < contour.GetVertexCount(); ++i)
            InsertOrUpdateItem(parent, kTreeImageVertex, vertexText(vertices[i]), &vertices[i]);
    };
    for (CFace* face : static_cast<CFacesetNode*>(pFaceset)->GetFaces()) {
        const CColorRGB& c = face->m_appearance.color;
        QTreeWidgetItem* faceItem = InsertOrUpdateItem(
            pItem, kTreeImageFace, QStringLiteral("Face: %1, %2, %3").arg(c.r).arg(c.g).arg(c.b), face);
        const int faceIndex = m_nCursorIndex;
        addContour(faceItem, face->m_outer);
        for (CHole* hole : face->m_holes) {
            QTreeWidgetItem* holeItem = InsertOrUpdateItem(faceItem, kTreeImageHole, QStringLiteral("Hole"), hole);
            const int holeIndex = m_nCursorIndex;
            addContour(holeItem, hole->m_contour);
            DeleteRemainingItems(holeItem);
            m_nCursorIndex = holeIndex;
        }
        DeleteRemainingItems(faceItem);
        m_nCursorIndex = faceIndex;
    }
}

QTreeWidgetItem* CSceneView::InsertOrUpdateItem(QTreeWidgetItem* pParent, int nImage, const QString& text,
                                                const void* pParam)
{
    const int expected = CursorIndex(pParent) + 1;
    const auto param = reinterpret_cast<quintptr>(pParam);
    int found = -1;
    for (int i = expected; i < pParent->childCount(); ++i) {
        const QTreeWidgetItem* child = pParent->child(i);
        if (child->data(0, kParamRole).value<quintptr>() == param && GetItemImage(child) == nImage &&
            child->text(0) == text) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        for (int i = found - 1; i >= expected; --i)
            DeleteItem(pParent->child(i));
        m_pCursor = pParent->child(expected);
        m_nCursorIndex = expected;
        return m_pCursor;
    }
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setData(0, kParamRole, QVariant::fromValue(param));
    SetItemImage(item, nImage);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    pParent->insertChild(expected, item);
    if (m_pFirstInserted == nullptr && pParent != m_pTree->invisibleRootItem())
        m_pFirstInserted = item;
    m_pCursor = item;
    m_nCursorIndex = expected;
    return item;
}

void CSceneView::DeleteRemainingItems(QTreeWidgetItem* pParent)
{
    const int first = CursorIndex(pParent) + 1;
    for (int i = pParent->childCount() - 1; i >= first; --i)
        DeleteItem(pParent->child(i));
    m_pCursor = pParent;
}

int CSceneView::CursorIndex(QTreeWidgetItem* pParent) const
{
    if (m_pCursor == pParent)
        return -1;
    // The index kept beside the cursor, checked: a rebuild walks each level once, so looking
    // the cursor up among its siblings at every item would cost the square of their number.
    if (m_nCursorIndex >= 0 && m_nCursorIndex < pParent->childCount() && pParent->child(m_nCursorIndex) == m_pCursor)
        return m_nCursorIndex;
    return pParent->indexOfChild(m_pCursor);
}

QTreeWidgetItem* CSceneView::FindChildItem(QTreeWidgetItem* pParent, const void* pParam) const
{
    const auto param = reinterpret_cast<quintptr>(pParam);
    for (int i = 0; i < pParent->childCount(); ++i)
        if (pParent->child(i)->data(0, kParamRole).value<quintptr>() == param)
            return pParent->child(i);
    return nullptr;
}

QTreeWidgetItem* CSceneView::FindItem(const CSceneNode* pNode) const
{
    if (pNode == nullptr || m_pTree->topLevelItemCount() == 0)
        return nullptr;
    const CKvaDoc* doc = GetDocument();
    const CSceneNode* level = pNode->GetParent();
    if (!m_bFullTree)
        while (level != nullptr && level->GetType() != kNodeRoot && level->GetType() != kNodePosit)
            level = level->GetParent();
    if (level == nullptr || (doc != nullptr && pNode == doc->GetEditedObject()))
        return m_pTree->topLevelItem(0);
    QTreeWidgetItem* parentItem = FindItem(level);
    return parentItem != nullptr ? FindChildItem(parentItem, pNode) : nullptr;
}

// ---- Incremental updates ----------------------------------------------------------------------

BOOL CSceneView::SetItemText(CSceneNode* pNode)
{
    if (pNode == nullptr || (pNode->GetType() != kNodePosit && pNode->GetType() != kNodeCamera))
        return FALSE;
    QTreeWidgetItem* item = FindItem(pNode);
    if (item == nullptr)
        return FALSE;
    const std::optional<std::string>& name = pNode->GetType() == kNodeCamera
                                                 ? static_cast<CCameraNode*>(pNode)->GetName()
                                                 : static_cast<CPositNode*>(pNode)->GetName();
    item->setText(0, name && !name->empty() ? QString::fromStdString(*name) : QStringLiteral("Unknown"));
    return TRUE;
}

void CSceneView::SelectCurrentNode()
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    QTreeWidgetItem* item = FindItem(doc->GetCurrentNode());
    QTreeWidgetItem* selected = SelectedItem();
    while (selected != nullptr && GetItemImage(selected) > kTreeImageRoomLinkSound + 1)
        selected = selected->parent();
    if (selected == item)
        return;
    // A selection the document makes is not the user's: the tree takes it without answering.
    const QScopedValueRollback<BOOL> selecting(m_bRebuilding, TRUE);
    if (item == nullptr) {
        m_pTree->clearSelection();
        return;
    }
    m_pTree->setCurrentItem(item);
}

void CSceneView::SetActiveCameraItem(CCameraNode* pCamera)
{
    if (m_pActiveCameraItem != nullptr && GetItemParam(m_pActiveCameraItem) == pCamera)
        return;
    if (m_pActiveCameraItem != nullptr)
        SetItemImage(m_pActiveCameraItem, kTreeImageCamera);
    m_pActiveCameraItem = FindItem(pCamera);
    if (m_pActiveCameraItem != nullptr) {
        SetItemImage(m_pActiveCameraItem, kTreeImageActiveCamera);
        for (QTreeWidgetItem* p = m_pActiveCameraItem->parent(); p != nullptr; p = p->parent())
            p->setExpanded(true);
        m_pTree->scrollToItem(m_pActiveCameraItem);
    }
}

BOOL CSceneView::UpdateItemImage(CSceneNode* pNode)
{
    if (pNode == nullptr)
        return FALSE;
    QTreeWidgetItem* item = FindItem(pNode);
    if (item == nullptr)
        return FALSE;
    const int old = GetItemImage(item);
    if (pNode->GetType() == kNodePosit && old >= kTreeImageRoom && old <= kTreeImageRoomLinkSound + 1) {
        int image = ComputeNodeImage(pNode);
        // An object keeps the parity of its image: odd for a room, even for a nested object.
        if ((image % 2) != (old % 2))
            image += (old % 2 == 0) ? 1 : -1;
        SetItemImage(item, image);
        return TRUE;
    }
    if (pNode->GetType() == kNodePicture) {
        SetItemImage(item, ComputeNodeImage(pNode));
        return TRUE;
    }
    return FALSE;
}

void CSceneView::OnSelChanged()
{
    if (m_bRebuilding)
        return;
    CKvaDoc* doc = GetDocument();
    QTreeWidgetItem* item = SelectedItem();
    while (item != nullptr && GetItemImage(item) >= kTreeImageCamera)
        item = item->parent();
    CSceneNode* node = GetItemNode(item);
    if (doc == nullptr || node == nullptr || node == doc->GetCurrentNode())
        return;
    doc->SetCurrentNode(node);
    doc->UpdateAllViewsEx(this, kHintCurrentNode, nullptr);
}

void CSceneView::OnFullTree()
{
    m_bFullTree = !m_bFullTree;
    RebuildTree();
}
