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

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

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

// A tree item that keeps what a rebuild compares beside Qt's item data, so that matching an
// unchanged item reads the item alone: no QVariant, no QString built or copied. The roles stay
// in the item data as well, for everything else that reads them.
class CSceneTreeItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    CSceneTreeItem() : QTreeWidgetItem(kType) {}

    void setData(int column, int role, const QVariant& value) override
    {
        QTreeWidgetItem::setData(column, role, value);
        if (column != 0)
            return;
        switch (role) {
        case kParamRole:
            m_param = value.value<quintptr>();
            break;
        case kImageRole:
            m_image = value.toInt();
            break;
        case Qt::DisplayRole:
        case Qt::EditRole: {
            // The label's UTF-8 bytes: a name with the same bytes shows the same text. A text
            // that does not come back from its UTF-8 keeps no key and is compared as a text.
            const QString text = value.toString();
            const QByteArray utf8 = text.toUtf8();
            m_bKeyValid = QString::fromUtf8(utf8) == text;
            m_key.assign(m_bKeyValid ? utf8.constData() : "", m_bKeyValid ? static_cast<size_t>(utf8.size()) : 0);
            break;
        }
        default:
            break;
        }
    }

    quintptr m_param = 0;
    int m_image = 0;
    bool m_bKeyValid = false;
    std::string m_key;
};

// Whether an item shows the given image, parameter and label. The label may come with its UTF-8
// bytes (key, null for none); the text itself is made on demand, only when the bytes differ.
template <class MakeText>
bool ItemMatches(const QTreeWidgetItem* item, int nImage, quintptr param, const std::string_view* key,
                 const MakeText& makeText)
{
    if (item->type() == CSceneTreeItem::kType) {
        const auto* own = static_cast<const CSceneTreeItem*>(item);
        if (own->m_param != param || own->m_image != nImage)
            return false;
        if (key != nullptr && own->m_bKeyValid && own->m_key == *key)
            return true;
    } else if (item->data(0, kParamRole).value<quintptr>() != param || item->data(0, kImageRole).toInt() != nImage) {
        return false;
    }
    return item->text(0) == makeText();
}

// How many siblings ahead a search asks for items from memory.
constexpr int kSearchAhead = 8;

void PrefetchItem(const QTreeWidgetItem* item)
{
    const char* p = reinterpret_cast<const char*>(item);
    for (size_t offset = 0; offset < sizeof(CSceneTreeItem); offset += 64)
        __builtin_prefetch(p + offset);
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
    // Any change of the items outside a rebuild (a rename, an image, a removal) makes the
    // record of the last rebuild stale. The connections end with the view, before the tree
    // goes with its base.
    QAbstractItemModel* model = m_pTree->model();
    const auto stale = [this] {
        if (!m_bInRebuild)
            m_bRecordValid = FALSE;
    };
    QObject::connect(model, &QAbstractItemModel::dataChanged, &m_recordWatch, stale);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_recordWatch, stale);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_recordWatch, stale);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &m_recordWatch, stale);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_recordWatch, stale);
    QObject::connect(model, &QAbstractItemModel::modelReset, &m_recordWatch, stale);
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
    if (pItem == nullptr)
        return -1;
    if (pItem->type() == CSceneTreeItem::kType)
        return static_cast<const CSceneTreeItem*>(pItem)->m_image;
    return pItem->data(0, kImageRole).toInt();
}

void* CSceneView::GetItemParam(const QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return nullptr;
    if (pItem->type() == CSceneTreeItem::kType)
        return reinterpret_cast<void*>(static_cast<const CSceneTreeItem*>(pItem)->m_param);
    return reinterpret_cast<void*>(pItem->data(0, kParamRole).value<quintptr>());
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

void CSceneView::ForgetSubtree(const QTreeWidgetItem* pItem)
{
    if (IsInSubtree(m_pActiveCameraItem, pItem))
        m_pActiveCameraItem = nullptr;
    if (IsInSubtree(m_pFirstInserted, pItem))
        m_pFirstInserted = nullptr;
    if (IsInSubtree(m_pTree->m_pDropHilight, pItem))
        m_pTree->m_pDropHilight = nullptr;
    if (IsInSubtree(m_pTree->m_pPressItem, pItem))
        m_pTree->m_pPressItem = nullptr;
}

void CSceneView::DeleteItem(QTreeWidgetItem* pItem)
{
    ForgetSubtree(pItem);
    delete pItem;
}

QTreeWidgetItem* CSceneView::ItemToRenew(QTreeWidgetItem* pParent, int expected, quintptr param) const
{
    if (m_pTree->state() == QAbstractItemView::EditingState)
        return nullptr;
    if (m_bGuided) {
        if (m_nRecordNext == kNoRecord || m_lastRecord[m_nRecordNext].pParam != reinterpret_cast<const void*>(param))
            return nullptr;
        return m_lastRecord[m_nRecordNext].pItem;
    }
    if (expected >= pParent->childCount() || reinterpret_cast<quintptr>(GetItemParam(pParent->child(expected))) != param)
        return nullptr;
    return pParent->child(expected);
}

void CSceneView::RenewItem(QTreeWidgetItem* pItem, int nImage, const QString& text)
{
    ForgetSubtree(pItem);
    // The deepest items first, so that each is collapsed while its parent still shows it: Qt
    // finds a shown row near the last one it looked at, a hidden one only by reading every row.
    std::vector<QTreeWidgetItem*> subtree{pItem};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (int c = 0; c < subtree[i]->childCount(); ++c)
            subtree.push_back(subtree[i]->child(c));
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        if ((*it)->isExpanded())
            (*it)->setExpanded(false);
        if ((*it)->isSelected())
            (*it)->setSelected(false);
    }
    pItem->setText(0, text);
    SetItemImage(pItem, nImage);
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
    m_lastTrail.swap(m_trail);
    m_trail.clear();
    QTreeWidgetItem* level = m_pTree->invisibleRootItem();
    if (TreeMatchesRecord(top)) {
        // The items already show the scene: the merge would find each one in its place.
        for (const ItemRecord& record : m_itemRecord)
            if (record.nImage == kTreeImageActiveCamera)
                m_pActiveCameraItem = record.pItem;
        m_pCursor = level;
        m_nCursorIndex = 0;
        m_bRebuilding = FALSE;
        SelectCurrentNode();
        return;
    }
    m_bInRebuild = TRUE;
    // With a record that still describes the items, the merge reads the record in their place
    // and touches only the items it removes or adds.
    m_bGuided = m_bRecordValid && !m_bFullTree;
    m_lastRecord.swap(m_itemRecord);
    m_lastKeys.swap(m_itemKeys);
    m_itemRecord.clear();
    m_itemKeys.clear();
    m_lastAtDepth.clear();
    m_nRecordNext = m_bGuided && !m_lastRecord.empty() ? 0 : kNoRecord;
    m_nPlacedChildRecord = kNoRecord;
    m_nDepth = 0;
    SetInsertCursor(level);
    BuildItems(top, level);
    DeleteRemainingItems(level);
    m_bGuided = FALSE;
    m_bInRebuild = FALSE;
    m_lastRecord.clear();
    m_lastKeys.clear();
    // Face, hole and vertex labels are made of numbers: the full tree is always merged.
    m_bRecordValid = !m_bFullTree;
    if (m_pFirstInserted != nullptr) {
        for (QTreeWidgetItem* p = m_pFirstInserted->parent(); p != nullptr; p = p->parent())
            p->setExpanded(true);
        m_pTree->scrollToItem(m_pFirstInserted);
    }
    m_bRebuilding = FALSE;
    SelectCurrentNode();
}

void CSceneView::Touch(const void* pAddress, size_t nBytes)
{
    // How far ahead, in nodes and items read, the memory is asked for.
    constexpr size_t kAhead = 24;
    const size_t ahead = m_trail.size() + kAhead;
    if (ahead < m_lastTrail.size()) {
        const TrailEntry& entry = m_lastTrail[ahead];
        for (uint32_t offset = 0; offset < entry.nBytes; offset += 64)
            __builtin_prefetch(entry.pAddress + offset);
    }
    m_trail.push_back({static_cast<const char*>(pAddress), static_cast<uint32_t>(std::min<size_t>(nBytes, 1024))});
}

void CSceneView::TouchNode(const CSceneNode* pNode)
{
    // What the walk reads of the node: its links and type at the start, and for objects and
    // pictures also the name, link and sound at the end.
    Touch(pNode, 128);
    switch (pNode->GetType()) {
    case kNodePosit:
    case kNodePicture: {
        const auto* posit = static_cast<const CPositNode*>(pNode);
        const char* name = reinterpret_cast<const char*>(&posit->GetName());
        Touch(name, static_cast<size_t>(reinterpret_cast<const char*>(&posit->GetSound() + 1) - name));
        break;
    }
    case kNodeCamera:
        Touch(pNode, sizeof(CCameraNode));
        break;
    default:
        break;
    }
}

void CSceneView::BuildItems(CSceneNode* pNode, QTreeWidgetItem* pParent)
{
    QTreeWidgetItem* item = nullptr;
    int image = kTreeImageScene;
    TouchNode(pNode);
    switch (pNode->GetType()) {
    case kNodeRoot:
        item = InsertOrUpdateItem(pParent, kTreeImageScene, LoadString(IDS_THE_SCENE), pNode);
        break;
    case kNodePosit:
    case kNodePicture:
        image = ComputeNodeImage(pNode);
        item = InsertOrUpdateNamedItem(pParent, image, static_cast<CPositNode*>(pNode)->GetName(), pNode);
        break;
    case kNodeCamera:
        image = ComputeNodeImage(pNode);
        item = InsertOrUpdateNamedItem(pParent, image, static_cast<CCameraNode*>(pNode)->GetName(), pNode);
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
        image = ComputeNodeImage(pNode);
        item = InsertOrUpdateItem(pParent, image, QString::fromLatin1(pNode->GetTypeName()) + QStringLiteral(" Node"),
                                  pNode);
        break;
    default:
        return;
    }
    // The item shows the image it was placed with.
    if (image == kTreeImageActiveCamera)
        m_pActiveCameraItem = item;
    ++m_nDepth;
    const size_t recordNext = m_nRecordNext;
    m_nRecordNext = m_nPlacedChildRecord;
    if (pNode->GetType() == kNodeFaceset)
        BuildFaceItems(pNode, item);
    const int index = m_nCursorIndex;
    if (pNode->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(pNode)->GetChildren())
            BuildItems(child, item);
    DeleteRemainingItems(item);
    m_nCursorIndex = index;
    m_nRecordNext = recordNext;
    --m_nDepth;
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
    const auto makeText = [&text]() -> const QString& { return text; };
    if (m_bGuided) {
        size_t record = kNoRecord;
        const int found = FindRecordedItem(expected, nImage, param, nullptr, makeText, record);
        return PlaceItem(pParent, expected, found, nImage, text, param, record);
    }
    for (int i = expected; i < pParent->childCount(); ++i)
        if (ItemMatches(pParent->child(i), nImage, param, nullptr, makeText))
            return PlaceItem(pParent, expected, i, nImage, text, param, kNoRecord);
    return PlaceItem(pParent, expected, -1, nImage, text, param, kNoRecord);
}

QTreeWidgetItem* CSceneView::InsertOrUpdateNamedItem(QTreeWidgetItem* pParent, int nImage,
                                                     const std::optional<std::string>& name, const void* pParam)
{
    const int expected = CursorIndex(pParent) + 1;
    const auto param = reinterpret_cast<quintptr>(pParam);
    // The label is the name's bytes ("?" for none): an unchanged item matches on them alone.
    const std::string_view key = name && !name->empty() ? std::string_view(*name) : std::string_view("?");
    std::optional<QString> text;
    const auto makeText = [&]() -> const QString& {
        if (!text)
            text = NameText(name);
        return *text;
    };
    if (m_bGuided) {
        size_t record = kNoRecord;
        const int found = FindRecordedItem(expected, nImage, param, &key, makeText, record);
        return PlaceItem(pParent, expected, found, nImage, found >= 0 ? QString() : makeText(), param, record);
    }
    const int count = pParent->childCount();
    for (int i = expected; i < count; ++i) {
        // A search past the expected item reads every sibling: ask for those ahead from memory.
        if (i > expected && i + kSearchAhead < count)
            PrefetchItem(pParent->child(i + kSearchAhead));
        if (ItemMatches(pParent->child(i), nImage, param, &key, makeText))
            return PlaceItem(pParent, expected, i, nImage, QString(), param, kNoRecord);
    }
    return PlaceItem(pParent, expected, -1, nImage, makeText(), param, kNoRecord);
}

template <class MakeText>
int CSceneView::FindRecordedItem(int expected, int nImage, quintptr param, const std::string_view* key,
                                 const MakeText& makeText, size_t& nRecord) const
{
    // The items from expected on are the level's recorded items not yet placed, in order.
    int row = expected;
    for (size_t r = m_nRecordNext; r != kNoRecord; r = m_lastRecord[r].nNextSibling, ++row) {
        const ItemRecord& record = m_lastRecord[r];
        if (record.pParam != reinterpret_cast<const void*>(param) || record.nImage != nImage)
            continue;
        if (key != nullptr && record.nKeyOffset != kNoKey &&
            std::string_view(m_lastKeys).substr(record.nKeyOffset, record.nKeyLength) == *key) {
            nRecord = r;
            return row;
        }
        if (record.pItem->text(0) == makeText()) {
            nRecord = r;
            return row;
        }
    }
    return -1;
}

QTreeWidgetItem* CSceneView::PlaceItem(QTreeWidgetItem* pParent, int expected, int found, int nImage,
                                       const QString& text, quintptr param, size_t nRecord)
{
    m_nPlacedChildRecord = kNoRecord;
    if (found >= 0) {
        if (m_bGuided) {
            // The recorded items before the one found go, the last first.
            std::vector<QTreeWidgetItem*> skipped;
            for (size_t r = m_nRecordNext; r != nRecord; r = m_lastRecord[r].nNextSibling)
                skipped.push_back(m_lastRecord[r].pItem);
            for (auto it = skipped.rbegin(); it != skipped.rend(); ++it)
                DeleteItem(*it);
            const ItemRecord& record = m_lastRecord[nRecord];
            StepPastRecord(nRecord);
            m_pCursor = record.pItem;
            m_nCursorIndex = expected;
            AppendRecord(record.pItem, nImage, param, record.nKeyOffset != kNoKey,
                         std::string_view(m_lastKeys).substr(record.nKeyOffset == kNoKey ? 0 : record.nKeyOffset,
                                                             record.nKeyLength));
            return m_pCursor;
        }
        for (int i = found - 1; i >= expected; --i)
            DeleteItem(pParent->child(i));
        m_pCursor = pParent->child(expected);
        m_nCursorIndex = expected;
        Touch(m_pCursor, sizeof(CSceneTreeItem));
        RecordItem(m_pCursor, nImage, param);
        return m_pCursor;
    }
    // The item at the expected place may show this very node with another label or picture. It
    // would go as soon as the new item stood before it (no later node has its parameter), so
    // it is made new in place instead: the label, the picture, and its subtree collapsed and
    // unselected, as a new item's would be. Its subtree is then merged as a new item's would
    // be built. Qt need not lay out every visible row again for one row inserted and one
    // removed. An item whose label is being edited is replaced as it is, which ends the edit.
    if (QTreeWidgetItem* same = ItemToRenew(pParent, expected, param)) {
        RenewItem(same, nImage, text);
        if (m_bGuided)
            StepPastRecord(m_nRecordNext);
        else
            Touch(same, sizeof(CSceneTreeItem));
        return TakeNewItem(pParent, same, expected, nImage, param);
    }
    auto* item = new CSceneTreeItem();
    item->setText(0, text);
    item->setData(0, kParamRole, QVariant::fromValue(param));
    SetItemImage(item, nImage);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    pParent->insertChild(expected, item);
    Touch(item, sizeof(CSceneTreeItem));
    return TakeNewItem(pParent, item, expected, nImage, param);
}

void CSceneView::StepPastRecord(size_t nRecord)
{
    m_nRecordNext = m_lastRecord[nRecord].nNextSibling;
    if (nRecord + 1 < m_lastRecord.size() && m_lastRecord[nRecord + 1].nDepth == m_lastRecord[nRecord].nDepth + 1)
        m_nPlacedChildRecord = nRecord + 1;
}

QTreeWidgetItem* CSceneView::TakeNewItem(QTreeWidgetItem* pParent, QTreeWidgetItem* pItem, int expected, int nImage,
                                         quintptr param)
{
    if (m_pFirstInserted == nullptr && pParent != m_pTree->invisibleRootItem())
        m_pFirstInserted = pItem;
    m_pCursor = pItem;
    m_nCursorIndex = expected;
    RecordItem(pItem, nImage, param);
    return pItem;
}

void CSceneView::RecordItem(QTreeWidgetItem* pItem, int nImage, quintptr param)
{
    if (pItem->type() != CSceneTreeItem::kType) {
        AppendRecord(pItem, nImage, param, false, {});
        return;
    }
    const auto* own = static_cast<const CSceneTreeItem*>(pItem);
    AppendRecord(pItem, nImage, param, own->m_bKeyValid, own->m_key);
}

void CSceneView::AppendRecord(QTreeWidgetItem* pItem, int nImage, quintptr param, bool bKey, std::string_view key)
{
    if (m_bFullTree)
        return;
    ItemRecord record{reinterpret_cast<const void*>(param), pItem, nImage, m_nDepth, kNoKey, 0,
                      static_cast<uint32_t>(kNoRecord)};
    if (bKey && m_itemKeys.size() + key.size() < kNoKey) {
        record.nKeyOffset = static_cast<uint32_t>(m_itemKeys.size());
        record.nKeyLength = static_cast<uint32_t>(key.size());
        m_itemKeys += key;
    }
    // Link the record to the one before it at its depth under the same parent.
    const auto depth = static_cast<size_t>(m_nDepth);
    if (m_lastAtDepth.size() > depth + 1)
        m_lastAtDepth.resize(depth + 1);
    if (m_lastAtDepth.size() == depth + 1 && m_lastAtDepth[depth] != kNoRecord)
        m_itemRecord[m_lastAtDepth[depth]].nNextSibling = static_cast<uint32_t>(m_itemRecord.size());
    m_lastAtDepth.resize(depth + 1, kNoRecord);
    m_lastAtDepth[depth] = m_itemRecord.size();
    m_itemRecord.push_back(record);
}

BOOL CSceneView::TreeMatchesRecord(CSceneNode* pTop)
{
    if (!m_bRecordValid || m_bFullTree || m_itemRecord.empty())
        return FALSE;
    // The top item: its label is the scene's text or the edited object's name.
    size_t next = 0;
    return NodeMatchesRecord(pTop, 0, next) && next == m_itemRecord.size();
}

BOOL CSceneView::NodeMatchesRecord(CSceneNode* pNode, int nDepth, size_t& nNext)
{
    TouchNode(pNode);
    std::string_view key;
    int image = 0;
    switch (pNode->GetType()) {
    case kNodeRoot: {
        if (nNext >= m_itemRecord.size())
            return FALSE;
        const ItemRecord& record = m_itemRecord[nNext];
        if (record.pParam != pNode || record.nImage != kTreeImageScene || record.nDepth != nDepth ||
            record.pItem->text(0) != LoadString(IDS_THE_SCENE))
            return FALSE;
        ++nNext;
        break;
    }
    case kNodePosit:
    case kNodePicture:
    case kNodeCamera: {
        const std::optional<std::string>& name = pNode->GetType() == kNodeCamera
                                                     ? static_cast<CCameraNode*>(pNode)->GetName()
                                                     : static_cast<CPositNode*>(pNode)->GetName();
        key = name && !name->empty() ? std::string_view(*name) : std::string_view("?");
        image = ComputeNodeImage(pNode);
        if (nNext >= m_itemRecord.size())
            return FALSE;
        const ItemRecord& record = m_itemRecord[nNext];
        if (record.pParam != pNode || record.nImage != image || record.nDepth != nDepth ||
            record.nKeyOffset == kNoKey ||
            std::string_view(m_itemKeys).substr(record.nKeyOffset, record.nKeyLength) != key)
            return FALSE;
        ++nNext;
        break;
    }
    case kNodeGroup:
        // A group's children stand directly under its owner's item.
        for (CSceneNode* child : static_cast<CGroupNode*>(pNode)->GetChildren())
            if (!NodeMatchesRecord(child, nDepth, nNext))
                return FALSE;
        return TRUE;
    default:
        return TRUE;
    }
    if (pNode->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(pNode)->GetChildren())
            if (!NodeMatchesRecord(child, nDepth + 1, nNext))
                return FALSE;
    return TRUE;
}

void CSceneView::DeleteRemainingItems(QTreeWidgetItem* pParent)
{
    if (m_bGuided) {
        // The level's recorded items not placed, the last first.
        std::vector<QTreeWidgetItem*> remaining;
        for (size_t r = m_nRecordNext; r != kNoRecord; r = m_lastRecord[r].nNextSibling)
            remaining.push_back(m_lastRecord[r].pItem);
        for (auto it = remaining.rbegin(); it != remaining.rend(); ++it)
            DeleteItem(*it);
        m_nRecordNext = kNoRecord;
        m_pCursor = pParent;
        return;
    }
    const int first = CursorIndex(pParent) + 1;
    for (int i = pParent->childCount() - 1; i >= first; --i)
        DeleteItem(pParent->child(i));
    m_pCursor = pParent;
}

int CSceneView::CursorIndex(QTreeWidgetItem* pParent) const
{
    if (m_pCursor == pParent)
        return -1;
    // A merge against the record places and removes every item itself: its index is exact.
    if (m_bGuided)
        return m_nCursorIndex;
    // The index kept beside the cursor, checked: a rebuild walks each level once, so looking
    // the cursor up among its siblings at every item would cost the square of their number.
    if (m_nCursorIndex >= 0 && m_nCursorIndex < pParent->childCount() && pParent->child(m_nCursorIndex) == m_pCursor)
        return m_nCursorIndex;
    return pParent->indexOfChild(m_pCursor);
}

QTreeWidgetItem* CSceneView::FindChildItem(QTreeWidgetItem* pParent, const void* pParam) const
{
    for (int i = 0; i < pParent->childCount(); ++i)
        if (GetItemParam(pParent->child(i)) == pParam)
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
