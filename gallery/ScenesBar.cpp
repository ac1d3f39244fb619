/*
 * Draws the files of a 3D gallery and opens or saves scenes through it. On the worker,
 * NextItemWithoutThumbnail picks an item and MakeThumbnail loads and draws it; a scene met with
 * textures still loading stays in its item data and is drawn again after OnTextureLoaded raises
 * the arrival count. The hover preview is separate: StartPreview builds it, AnimatePreview steps
 * and draws it, StopPreview frees it, and m_lock guards the swapping of its pointer. Palette
 * colours and the arrival count are atomics shared between threads.
 */
#include "gallery/ScenesBar.h"

#include "doc/KvaDoc.h"
#include "doc/ReadSceneLocked.h"
#include "doc/SceneIoLock.h"
#include "gallery/GalleryBox.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ShapeDescription.h"
#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/FrameWnd.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/Event.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

#include <filesystem>
#include <memory>

namespace {

// Packs a colour with red in the low byte: red 255, green 128, blue 0 becomes 0x0080FF. RgbOf
// undoes this; QRgb keeps red in its high colour byte, so the two forms must not be mixed.
uint32_t ColorRef(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8
        | static_cast<uint32_t>(color.blue()) << 16;
}

QRgb RgbOf(uint32_t colorref)
{
    return qRgb(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                static_cast<int>((colorref >> 16) & 0xFF));
}

bool HasExtension(const QString& fileName, std::initializer_list<const char*> accepted)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView ext = QStringView(fileName).mid(dot);
    for (const char* one : accepted)
        if (ext.compare(QLatin1String(one), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Searches the tree depth first and stops at the first hit. A picture node counts without a look
// at its texture; a faceset counts only if one of its faces has one.
bool HasTexturedFace(const CSceneNode& node)
{
    if (node.GetType() == kNodePicture)
        return true;
    if (node.GetType() == kNodeFaceset)
        for (const CFace* face : static_cast<const CFacesetNode&>(node).GetFaces())
            if (face->m_appearance.GetTexture() != nullptr)
                return true;
    if (node.IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            if (HasTexturedFace(*child))
                return true;
    return false;
}

} // namespace

CScenesBar::CScenesBar(int nKind) : CGalleryBar(nKind)
{
    m_nHelpId = nKind == kGalleryShapes    ? ID_HELP_SHAPES_GALLERY
              : nKind == kGalleryObjects ? ID_HELP_OBJECTS_GALLERY
                                         : ID_HELP_SCENES_GALLERY;
    m_bTwoState = TRUE;
    m_nFramePeriod = 35;
    TakePaletteColors();
}

CScenesBar::~CScenesBar()
{
    // Called here because virtual calls still reach this class's overrides, such as StopWorker; in
    // the base destructor they no longer would. For a CShapesBar this is the second call, after
    // the one in its own destructor.
    ShutDown();
}

void CScenesBar::TakePaletteColors()
{
    const QPalette palette = QGuiApplication::palette();
    m_crBase = ColorRef(palette.color(QPalette::Base));
    m_crHighlight = ColorRef(palette.color(QPalette::Highlight));
}

void CScenesBar::OnPaletteChange()
{
    TakePaletteColors();
    CGalleryBar::OnPaletteChange();
}

void CScenesBar::StartWorker()
{
    TakePaletteColors();
    {
        // The loader's thread reads this pointer in OnTextureLoaded, hence the lock. It is set
        // before the listener is added, so the first arrival already finds an event to set.
        std::lock_guard lock(m_wakeLock);
        m_hTextureWake = m_hWake;
    }
    // The flag keeps a repeated StartWorker from registering a second listener and losing the
    // first token.
    if (!m_bListening)
        if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache())) {
            m_nListenerToken = loader->AddListener(*this);
            m_bListening = true;
        }
    CGalleryBar::StartWorker();
}

// Undoes StartWorker, listener first and event second. A notification still running either sets
// the event under m_wakeLock or finds the pointer empty.
void CScenesBar::StopWorker()
{
    if (m_bListening) {
        if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
            loader->RemoveListener(m_nListenerToken);
        m_bListening = false;
    }
    {
        std::lock_guard lock(m_wakeLock);
        m_hTextureWake.reset();
    }
    CGalleryBar::StopWorker();
}

void CScenesBar::OnTextureLoaded(uintptr_t, uintptr_t)
{
    // Counted before the wake: a worker that wakes must already see the new number, or
    // NextItemWithoutThumbnail would find the stamps equal and skip the kept scenes.
    ++m_nTextureArrivals;
    std::lock_guard lock(m_wakeLock);
    if (m_hTextureWake)
        m_hTextureWake->Set();
}

BOOL CScenesBar::IsGalleryFile(const QString& fileName)
{
    return HasExtension(fileName, {".wrl", ".k4t", ".hvq"}) ? TRUE : FALSE;
}

void* CScenesBar::AllocItemData()
{
    return new SceneItemData();
}

void CScenesBar::FreeItemData(void* pData)
{
    delete static_cast<SceneItemData*>(pData);
}

CSceneNode* CScenesBar::LoadItemScene(SceneItemData* pData, const QString& path, int nMode)
{
    if (pData == nullptr)
        return nullptr;
    CRenderKit* kit = GetRenderKitList().GetCurrentKit();
    // A kept scene is handed out again only for the kit it was loaded under; after a kit change it
    // is deleted and the file read anew. This method never sets KeptRoot itself, MakeThumbnail
    // does.
    if (nMode == 0 && pData->KeptRoot != nullptr) {
        if (pData->LoadKit == kit)
            return pData->KeptRoot;
        delete pData->KeptRoot;
        pData->KeptRoot = nullptr;
    }
    auto group = std::make_unique<CGroupNode>();
    if (ReadSceneLocked(group.get(), QFile::encodeName(path).constData(), nullptr) < 0)
        return nullptr;
    pData->LoadKit = kit;
    return group.release();
}

void CScenesBar::SetupPreviewCamera(CScenePreview* pPreview)
{
    if (pPreview != nullptr)
        SetupSceneCamera(*pPreview);
}

// Returns one image with both states stacked: for 100 by 80 it is 100 by 160, rows 0 to 79 on the
// base colour and rows 80 to 159 on the highlight. A null image means nothing could be made or a
// stop was requested.
QImage CScenesBar::MakeThumbnail(const QString& path, int nWidth, int nHeight, void* pData, const QImage&,
                                 BOOL* pWriteFile)
{
    auto* data = static_cast<SceneItemData*>(pData);
    if (data == nullptr || nWidth <= 0 || nHeight <= 0)
        return {};
    // Textures that arrive from here on may complete a rendering that meets them waiting.
    const uint32_t stamp = m_nTextureArrivals;
    CSceneNode* root = LoadItemScene(data, path, 0);
    if (root == nullptr)
        return {};
    if (root == data->KeptRoot)
        data->KeptRoot = nullptr;  // the preview owns it while it renders
    CScenePreview preview(root);
    SetupPreviewCamera(&preview);
    data->FaceCount = preview.FaceCount;
    data->SubobjectCount = preview.SubobjectCount;
    const QFileInfo info(path);
    if (info.exists())
        data->FileSize = static_cast<int32_t>(std::min<qint64>(info.size(), INT32_MAX));
    // Read once, so that the fill and the render context of each half agree even if the palette
    // changes meanwhile.
    const uint32_t base = m_crBase, highlight = m_crHighlight;
    // A new image every time: a stored preview is never drawn into.
    QImage image(nWidth, 2 * nHeight, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(RgbOf(base));
    QPainter painter(&image);
    painter.fillRect(0, nHeight, nWidth, nHeight, QColor(RgbOf(highlight)));
    bool complete = true;
    if (preview.PrepareContext(nWidth, nHeight, base))
        complete = preview.Render(&painter, *root);
    // Checked between the two renderings so that a stopping worker doesn't have to wait for the
    // second.
    if (StopRequested())
        return {};
    if (preview.PrepareContext(nWidth, nHeight, highlight)) {
        painter.translate(0, nHeight);
        // Render stands on the left of the && on purpose: with the operands swapped, an incomplete
        // first half would leave the second undrawn.
        complete = preview.Render(&painter, *root) && complete;
    }
    painter.end();
    // A texture that arrived while the scene was drawn may have been drawn still missing and
    // reported as there (the renderer asks after drawing): such a rendering counts as one that
    // met a waiting texture.
    if (complete && m_nTextureArrivals != stamp && HasTexturedFace(*root))
        complete = false;
    if (complete) {
        data->nKeptRenders = 0;
    } else {
        // Rendered again from this scene once a texture has arrived, a limited number of times,
        // and never stored with a texture missing.
        data->KeptRoot = preview.Root;
        // The scene goes back to the item data, so the preview must let go of it before it is
        // destroyed.
        preview.Root = nullptr;
        // Stores the count from the start, not the current one. If it was 7 then and a texture
        // made it 8 during drawing, NextItemWithoutThumbnail compares 7 with 8 and picks the item
        // again without waiting for another arrival.
        data->nTextureStamp = stamp;
        ++data->nKeptRenders;
        if (pWriteFile != nullptr)
            *pWriteFile = FALSE;
    }
    return image;
}

// Items the base class finds come first. After them come kept scenes, each only if a texture has
// arrived since its last rendering and its kMaxKeptRootRenders tries aren't used up, so a texture
// that never loads can't keep the worker busy.
CGalleryItem* CScenesBar::NextItemWithoutThumbnail()
{
    if (CGalleryItem* item = CGalleryBar::NextItemWithoutThumbnail())
        return item;
    const uint32_t arrivals = m_nTextureArrivals;
    for (const auto& item : m_items) {
        const auto* data = static_cast<const SceneItemData*>(item->pData);
        if (data != nullptr && data->KeptRoot != nullptr && data->nKeptRenders < kMaxKeptRootRenders
            && data->nTextureStamp != arrivals)
            return item.get();
    }
    return nullptr;
}

QString CScenesBar::GetItemInfo(void* pData)
{
    return SceneItemInfoText(static_cast<const SceneItemData*>(pData));
}

int CScenesBar::StartPreview()
{
    // The moving preview works on its own copy of the scene, read from the item's file with a
    // private item data, so the window's thread may free the item meanwhile.
    std::unique_ptr<SceneItemData> data(static_cast<SceneItemData*>(AllocItemData()));
    QString path;
    uint32_t background = m_crBase;
    QSize size;
    {
        std::lock_guard lock(m_lock);
        if (m_pAnimatedItem == nullptr || m_pAnimatedItem->pData == nullptr)
            return 0;
        // A shape preview shares the item's description instead of reading the file again. The
        // reference is taken under m_lock, and it keeps the description alive if the item is freed
        // afterwards.
        auto* shape = dynamic_cast<ShapeItemData*>(data.get());
        auto* source = dynamic_cast<ShapeItemData*>(static_cast<SceneItemData*>(m_pAnimatedItem->pData));
        if (shape != nullptr && source != nullptr && source->pShape != nullptr) {
            shape->pShape->Release();
            shape->pShape = source->pShape;
            shape->pShape->AddRef();
        }
        path = m_strPreviewPath;
        if (m_bHoverSelected)
            background = m_crHighlight;
        size = m_sizeFrame;
    }
    // Loading runs without m_lock, which CShapesBar takes itself in mode 2. Modes 1 and 2 never
    // return a KeptRoot, so the trees outlive the private item data freed on return.
    CSceneNode* root = LoadItemScene(data.get(), path, 1);
    if (root == nullptr)
        return 0;
    auto preview = std::make_unique<CScenePreview>(root);
    SetupPreviewCamera(preview.get());
    if (!preview->PrepareContext(size.width(), size.height(), background))
        return 0;
    if (GetKind() == kGalleryShapes) {
        preview->TexturedRoot = LoadItemScene(data.get(), path, 2);
        PreviewMotion().nShapeTextureStep = 0;
    }
    std::lock_guard lock(m_lock);
    delete static_cast<CScenePreview*>(m_pPreview);
    m_pPreview = preview.release();
    m_nFrames = 1;
    return 1;
}

// Detaches the pointer under the lock and deletes outside it, so that m_lock isn't held while a
// whole scene is freed. Without a preview the delete does nothing.
void CScenesBar::StopPreview()
{
    CScenePreview* preview = nullptr;
    {
        std::lock_guard lock(m_lock);
        preview = static_cast<CScenePreview*>(m_pPreview);
        m_pPreview = nullptr;
    }
    delete preview;
    CGalleryBar::StopPreview();
}

CSceneNode* CScenesBar::StepPreviewFrame(CScenePreview* pPreview)
{
    StepSceneFrame(*pPreview);
    return pPreview->Root;
}

// The frame number is ignored: each call moves the preview on by one step, so the picture depends
// on the calls made before. The painter is shifted so that the scene lands at the corner of rect.
BOOL CScenesBar::AnimatePreview(int, QImage* pFrames, const QRect& rect)
{
    auto* preview = static_cast<CScenePreview*>(m_pPreview);
    if (preview == nullptr || pFrames == nullptr || preview->Root == nullptr)
        return FALSE;
    CSceneNode* root = StepPreviewFrame(preview);
    if (root == nullptr)
        return FALSE;
    QPainter painter(pFrames);
    painter.translate(rect.topLeft());
    preview->Render(&painter, *root);
    return TRUE;
}

void CScenesBar::SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore)
{
    auto* data = static_cast<SceneItemData*>(pData);
    if (data == nullptr)
        return;
    if (pLoad != nullptr)
        ReadSceneItemRecord(*data, *pLoad);
    if (pStore != nullptr)
        WriteSceneItemRecord(*data, *pStore);
}

void CScenesBar::OpenItem(void*, const QString& path)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    // The same road as File > Open: the current scene is offered for saving first.
    if (app->OpenDocumentFile(path) != nullptr)
        OnGalleryHide();
}

// The bar's own drags are tested first and answered with a move, which DoDrop ignores because it
// acts on DROP_COPY alone.
int CScenesBar::QueryDrop(int, int, CDragImage* pDrag)
{
    if (pDrag == nullptr)
        return DROP_REFUSED;
    if (pDrag->GetSource() == this)
        return DROP_MOVE;
    return pDrag->GetKind() == DropKind() && pDrag->GetNode() != nullptr ? DROP_COPY : DROP_REFUSED;
}

BOOL CScenesBar::SaveDroppedNode(CSceneNode* pNode, const QString& path)
{
    // The file lock is taken before the node's lock. Code that needs both should keep this order,
    // or two threads could end up waiting for each other.
    std::lock_guard io(SceneIoLock());
    std::lock_guard lock(pNode->GetLock());
    return SIOWriteScene(pNode, QFile::encodeName(path).constData(), 0) == 0 ? TRUE : FALSE;
}

void CScenesBar::DoDrop(int x, int y, CDragImage* pDrag)
{
    if (QueryDrop(x, y, pDrag) != DROP_COPY)
        return;
    // The name comes from the scene: one that could reach outside the gallery's folder is
    // refused like a failed save.
    const QString name = pDrag->GetName();
    if (!IsValidItemName(name) || m_strMainFolder.isEmpty()) {
        MessageBeep(MB_OK);
        return;
    }
    // The parts are joined without separators, so both folder strings must bring their own:
    // C:/Gallery/ with Rooms/ and Den gives C:/Gallery/Rooms/Den.wrl.
    const QString path = m_strMainFolder + (m_pList != nullptr ? m_pList->Folder : QString()) + name + ItemExtension();
    std::error_code ec;
    // With the error code nothing is thrown; a path that can't be examined counts as absent and
    // the save is tried without a question.
    if (std::filesystem::exists(std::filesystem::path(QFile::encodeName(path).toStdString()), ec)) {
        const QString question = LoadString(IDS_OBJECT_EXISTS).replace(QStringLiteral("%1"), name);
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    CSceneNode* node = pDrag->GetNode();
    if (node == nullptr || !SaveDroppedNode(node, path)) {
        MessageBeep(MB_OK);
        return;
    }
    m_bSelectNew = TRUE;
}
