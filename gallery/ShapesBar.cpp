/*
 * Adapts the scene gallery to shape descriptions, which are data rather than finished scenes.
 * LoadItemScene reads a description into the item data once and builds a node tree from it
 * whenever a thumbnail or preview needs one; the base class does the drawing and threading.
 * Selecting an item hands its description to the document, and opening one swaps it into the shape
 * tool. SetStatusText copies the document's texture path under m_lock, and LoadItemScene uses that
 * copy for the textured preview.
 */
#include "gallery/ScenesBar.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "gallery/ShapeGalleryLink.h"
#include "model/GroupNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "platform/Prompt.h"
#include "platform/base/BinaryIo.h"
#include "renderhost/RenderKitList.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cmath>
#include <memory>

CShapesBar::CShapesBar() : CScenesBar(kGalleryShapes)
{
    // Recorded shapes are saved into this gallery through the document library.
    RegisterShapeGalleryLink();
}

CShapesBar::~CShapesBar()
{
    // Shut down at this level too, while the overrides of this class are still in force; once
    // ~CScenesBar runs, virtual calls no longer reach them.
    ShutDown();
}

BOOL CShapesBar::IsGalleryFile(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(fileName).mid(dot).compare(QLatin1String(".ctd"), Qt::CaseInsensitive) == 0
        ? TRUE
        : FALSE;
}

void* CShapesBar::AllocItemData()
{
    // The pointer travels as void* and is cast back to SceneItemData* before the dynamic_cast, so
    // that base must stay at the start of ShapeItemData. FreeItemData also deletes through it,
    // which relies on a virtual destructor.
    return new ShapeItemData();
}

QString CShapesBar::GetItemInfo(void* pData)
{
    auto* data = dynamic_cast<ShapeItemData*>(static_cast<SceneItemData*>(pData));
    return data != nullptr && data->pShape != nullptr ? QString::fromStdString(data->pShape->m_name) : QString();
}

BOOL CShapesBar::SetStatusText(int nHit)
{
    const BOOL result = CScenesBar::SetStatusText(nHit);
    auto* doc = dynamic_cast<CKvaDoc*>(m_pDocument);
    std::lock_guard lock(m_lock);
    // Without a document the path becomes empty, and mode 2 of LoadItemScene then builds the same
    // tree as mode 1.
    m_strPreviewTexture = doc != nullptr ? doc->GetTexturePath() : QString();
    return result;
}

QString CShapesBar::GetPreviewTexture() const
{
    std::lock_guard lock(m_lock);
    return m_strPreviewTexture;
}

// Builds the tree for a thumbnail (mode 0), a plain preview (1) or one wearing the document's
// texture (2). Returns null if the description can't be read, has no usable size or yields no
// geometry.
CSceneNode* CShapesBar::LoadItemScene(SceneItemData* pData, const QString& path, int nMode)
{
    auto* data = dynamic_cast<ShapeItemData*>(pData);
    if (data == nullptr || data->pShape == nullptr)
        return nullptr;
    CRenderKit* kit = GetRenderKitList().GetCurrentKit();
    if (nMode == 0 && data->KeptRoot != nullptr) {
        if (data->LoadKit == kit)
            return data->KeptRoot;
        delete data->KeptRoot;
        data->KeptRoot = nullptr;
    }
    CShapeDescription& shape = *data->pShape;
    // The file is read only while the description has no parts, so later calls, and previews that
    // share the description, skip it.
    if (shape.GetPartCount() == 0 && shape.Read(QFile::encodeName(path).toStdString()) == 0)
        return nullptr;
    // The largest side becomes 10, centred on the origin.
    CVector3 scale = shape.m_defaultScale;
    const double largest = std::max({scale.x, scale.y, scale.z});
    if (!std::isfinite(largest) || largest <= 0)
        return nullptr;
    // Sides of 4, 2 and 5 are multiplied by 10 / 5 = 2 to give 8, 4 and 10, and the origin corner
    // moves to -4, -2, -5. The check above keeps a zero size out of the division.
    scale *= 10.0 / largest;
    CFrame frame = kIdentityFrame;
    frame.O = {-scale.x / 2, -scale.y / 2, -scale.z / 2};
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kPartTexture | ShapeApplyOptions::kShade;
    options.light = {0, -1, 0.5};
    options.low = 128;
    options.high = 128;
    if (nMode == 2) {
        const QString texture = GetPreviewTexture();
        if (!texture.isEmpty()) {
            options.flags |= ShapeApplyOptions::kTexture | ShapeApplyOptions::kFirstPoint
                | ShapeApplyOptions::kSecondPoint;
            options.textureName = texture.toStdString();
            options.firstPoint = {20, 0};
            options.secondPoint = {0, 20};
        }
    }
    auto group = std::make_unique<CGroupNode>();
    {
        // The lock belongs to the group, so this block ends it before the group is destroyed or
        // handed out.
        std::lock_guard lock(group->GetLock());
        if (shape.ApplyToNode(group.get(), scale, frame, options, 0) == 0)
            return nullptr;
    }
    data->LoadKit = kit;
    return group.release();
}

void CShapesBar::SetupPreviewCamera(CScenePreview* pPreview)
{
    if (pPreview != nullptr)
        SetupShapeCamera(*pPreview);
}

CSceneNode* CShapesBar::StepPreviewFrame(CScenePreview* pPreview)
{
    return StepShapeFrame(*pPreview);
}

int CShapesBar::StartPreview()
{
    // The base method already covers shapes: it shares the description and loads the second,
    // textured tree when the kind is kGalleryShapes.
    return CScenesBar::StartPreview();
}

void CShapesBar::SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore)
{
    auto* data = dynamic_cast<ShapeItemData*>(static_cast<SceneItemData*>(pData));
    if (data == nullptr || data->pShape == nullptr)
        return;
    // The description follows the record; reading is bounded by the bytes left in the file and
    // a short or damaged one rejects the file (the reader throws).
    if (pLoad != nullptr) {
        ReadSceneItemRecord(*data, *pLoad);
        data->pShape->Serialize(*pLoad);
    }
    // Storing must keep the order used for loading, record first and description second, since the
    // reader takes the bytes in sequence.
    if (pStore != nullptr) {
        WriteSceneItemRecord(*data, *pStore);
        data->pShape->Serialize(*pStore);
    }
}

// With no item, or one without a description, the document gets the cube, so it is never handed a
// null shape from here.
void CShapesBar::SetCurrentItem(CGalleryItem* pItem)
{
    auto* doc = dynamic_cast<CKvaDoc*>(m_pDocument);
    if (doc == nullptr)
        return;
    auto* data = pItem != nullptr ? dynamic_cast<ShapeItemData*>(static_cast<SceneItemData*>(pItem->pData)) : nullptr;
    doc->SetGalleryShape(data != nullptr && data->pShape != nullptr ? data->pShape : CShapeDescription::GetCube());
}

void CShapesBar::OpenItem(void* pData, const QString&)
{
    auto* data = dynamic_cast<ShapeItemData*>(static_cast<SceneItemData*>(pData));
    auto* doc = dynamic_cast<CKvaDoc*>(m_pDocument);
    if (data == nullptr || data->pShape == nullptr || doc == nullptr)
        return;
    CShapeDescription* replaced = doc->GetToolShape();
    if (replaced == nullptr || replaced == data->pShape)
        return;  // no shape tool, or it already has this shape
    // The replaced shape lives until every view has taken the new one.
    replaced->AddRef();
    doc->SetToolShape(data->pShape);
    // The record lives on the stack and carries a plain pointer to the old shape, so a view may
    // use either only during UpdateAllViews, unless it takes its own reference to the shape.
    ShapeToolHintRecord record{kShapeToolShapeChosen, replaced};
    doc->UpdateAllViews(nullptr, kHintShapeTool, &record);
    replaced->Release();
}

int CShapesBar::QueryDrop(int, int, CDragImage*)
{
    // Refuses the bar's own drags as well, where the base class would answer with a move.
    return DROP_REFUSED;
}

void CShapesBar::DoDrop(int, int, CDragImage*)
{
}
