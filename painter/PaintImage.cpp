// The painter's image: new images, loading files and face textures, the save question, filing
// into the galleries, the link to the texture cache, resizing and the exchanges of the undo
// records.

#include "painter/ImageActions.h"
#include "painter/PaintView.h"

#include "doc/KvaDoc.h"
#include "doc/ObjectGallery.h"
#include "doc/UpdateHint.h"
#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/TextureLoader.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The node type is checked before the cast, so callers may pass any node, or null.
CFace* FaceAt(CSceneNode* node, int index)
{
    if (node == nullptr || node->GetType() != kNodeFaceset || index < 0)
        return nullptr;
    return static_cast<CFacesetNode*>(node)->GetFaces().GetAt(index);
}

// The title of a texture path: the part after the last "/" or "\" and before the last ".".
QString FileTitle(const QString& path)
{
    QString name = path;
    // The directory is cut off before the dot is searched, so a dot in a folder name does no harm:
    // "a.b/wall.old.bmp" gives "wall.old".
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

// A loaded picture converted to 16 bits, refused beyond the painter's largest side.
bool LoadConverted(const QString& path, CDib& converted)
{
    try {
        CDib loaded;
        if (path.isEmpty() || !loaded.Load(path.toStdString()))
            return false;
        // A bitmap's height may be negative for rows stored top-down, hence the absolute value.
        // The check comes before the conversion, so an oversized picture does not cost a second
        // buffer.
        if (loaded.GetWidth() > CPaintView::kMaxImageSide || std::abs(loaded.GetHeight()) > CPaintView::kMaxImageSide)
            return false;
        return converted.ConvertFrom(loaded, 16);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// ---- New images ---------------------------------------------------------------------------------

IObjectGallery* CPaintView::GetGallery() const
{
    return GetImageGallery(m_nKind);
}

// The caller must already have put the pixels into m_dibWork; this names the image, sets the mode
// for its kind and attaches it. It asks nothing about unsaved changes.
void CPaintView::NewImage(int nKind, const QString* pName, const QString* pCategory)
{
    QString name;
    if (pName != nullptr) {
        name = *pName;
    } else {
        // Only images without a given name use up a number, and textures and pictures share the
        // count.
        ++m_nNewCount;
        name = LoadString(nKind == kPaintTexture ? IDS_PAINT_NEW_TEXTURE_NAME : IDS_PAINT_NEW_PICTURE_NAME)
                   .replace(QStringLiteral("%d"), QString::number(m_nNewCount));
    }
    m_bDefaultCategory = FALSE;
    IObjectGallery* gallery = GetImageGallery(nKind);
    m_pPaintTool->SetPaintMode(nKind == kPaintTexture ? CPaintTool::kTexture : CPaintTool::kPicture);
    // The category only where the gallery files its items into categories.
    QString category;
    const bool hasCategory = gallery != nullptr && gallery->ShowsCategories();
    if (hasCategory) {
        if (pCategory != nullptr) {
            category = *pCategory;
        } else {
            category = gallery->GetDefaultCategory();
            // Remembered for SaveImage, which makes the category the gallery's new default only if
            // the image began with the default one.
            m_bDefaultCategory = TRUE;
        }
    }
    m_wndPainterBar.SetImageInfo(name, hasCategory ? &category : nullptr, gallery);
    m_nKind = nKind;
    AttachImage();
}

void CPaintView::AttachImage()
{
    // The entry that showed the old committed image shows the new one.
    TextureHandle entry = m_dibCommitted.GetBits() != nullptr ? UnbindCacheEntry(false) : nullptr;
    ClearSelection();
    // The callers have swapped another bitmap into m_dibWork, so the tool must be given the new
    // header and bits.
    m_pPaintTool->AttachSurface(m_dibWork.GetHeader(), m_dibWork.GetBits());
    try {
        m_dibCommitted.CopyFrom(m_dibWork);
    } catch (const std::bad_alloc&) {
        // Without a committed copy nothing can be recorded: the image stays without undo.
        m_dibCommitted.Create(16, 1, 1);
    }
    if (entry != nullptr)
        BindCacheEntry(entry);
    SetZoom(m_nZoom);
}

void CPaintView::NewBlankImage(int nKind)
{
    try {
        CDib image;
        if (!image.Create(16, kNewImageSize, kNewImageSize))
            return;
        // The image is built aside and swapped in only when complete; a failed allocation leaves
        // the current one in place.
        m_dibWork.Swap(image);
    } catch (const std::bad_alloc&) {
        return;
    }
    NewImage(nKind);
}

BOOL CPaintView::LoadImageFile(const QString& path, int nKind, const QString* pName, const QString* pCategory)
{
    CDib converted;
    if (!LoadConverted(path, converted))
        return FALSE;
    // Until this swap nothing of the current image has changed, so an unreadable file leaves it as
    // it was. The question about unsaved work belongs to OpenImageFile.
    m_dibWork.Swap(converted);
    NewImage(nKind, pName, pCategory);
    return TRUE;
}

BOOL CPaintView::OpenImageFile(const QString& path, int nKind, const QString* pName, const QString* pCategory)
{
    if (isHidden())
        if (CCmdTarget* frame = GetCommandFrame())
            AfxDispatchCommand(frame, ID_VIEW_PAINTER);
    // Besides asking, this drops the old image's undo records and its links to the scene, and it
    // does so before the new file is read.
    if (!SaveModified())
        return FALSE;
    return LoadImageFile(path, nKind, pName, pCategory);
}

// ---- The save question and filing ----------------------------------------------------------

BOOL CPaintView::SaveModified()
{
    // A stroke still under way is finished first, so that it counts in the test for changes.
    EndMouseWork();
    if (IsModified()) {
        m_wndPainterBar.CleanItemName(FALSE);
        QString question;
        AfxFormatString2(question, IDS_PAINT_SAVE_CHANGES,
                         LoadString(m_nKind == kPaintTexture ? IDS_PAINT_KIND_TEXTURE : IDS_PAINT_KIND_PICTURE),
                         GetImageName());
        const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel and a failed save both stop the caller before any link or undo record is dropped.
        // TRUE means that the image may be replaced.
        if (answer == IDCANCEL)
            return FALSE;
        if (answer == IDYES && !SaveImage())
            return FALSE;
        // After No the present state counts as saved too, so the same changes are not asked about
        // twice.
        m_nSavedUndoState = m_undo.GetState();
    }
    ForgetFace();
    if (m_dibCommitted.GetBits() != nullptr) {
        // A scene that used the painted image shows its file again.
        UnbindCacheEntry(true);
        ClearSelection();
        m_pPendingArea = nullptr;
        m_undo.Clear();
        // Read again after the clearing, so that the mark belongs to the emptied history.
        m_nSavedUndoState = m_undo.GetState();
    }
    return TRUE;
}

BOOL CPaintView::SaveImage()
{
    EndMouseWork();
    // The cleaning runs for both values of the flag before the strings are read, so the path is
    // made from the cleaned texts.
    m_wndPainterBar.CleanItemName(TRUE);
    m_wndPainterBar.CleanItemName(FALSE);
    IObjectGallery* gallery = GetGallery();
    const QString name = m_wndPainterBar.m_strName;
    const QString category = m_wndPainterBar.m_strCategory;
    if (gallery == nullptr) {
        MessageBeep(MB_OK);
        return FALSE;
    }
    // 2. The item's path; a refused name or category is said, with the focus in its field.
    QString path;
    const int made = gallery->MakeItemPath(path, name, QStringLiteral(".bmp"), category,
                                           m_nKind == kPaintTexture ? IDS_TEXTURE_EXISTS : IDS_PICTURE_EXISTS);
    // Result -1 stands for a refused name, -2 for a refused category and 0 for a finished path.
    // Any other value ends the save below without a message from here.
    if (made == -1 || made == -2) {
        QString message;
        AfxFormatString1(message, made == -2 ? IDS_PAINT_BAD_CATEGORY : IDS_PAINT_BAD_NAME, made == -2 ? category : name);
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        m_wndPainterBar.FocusField(made == -2 ? TRUE : FALSE);
        return FALSE;
    }
    if (made != 0)
        return FALSE;
    // 3. A read-only file is overwritten only after confirmation.
    // Read-only: the owner's write permission is off (which root's writes would ignore).
    const QFileInfo info(path);
    if (info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
        if (AfxMessageBox(LoadString(IDS_TARGET_READ_ONLY), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        QFile file(path);
        // The owner's write permission is added to the existing ones and stays on the file after
        // the save.
        if (!file.setPermissions(file.permissions() | QFileDevice::WriteOwner)) {
            MessageBeep(MB_OK);
            return FALSE;
        }
    }
    // 4. A category taken from the default becomes the kind's new default.
    if (!category.isEmpty() && m_bDefaultCategory)
        gallery->SetDefaultCategory(category);
    // 5. The bitmap.
    if (!WriteBitmap(path)) {
        MessageBeep(MB_OK);
        return FALSE;
    }
    // 6. The gallery selects the new item once it lists it; 7. the scene refers to the file.
    gallery->SetSelectNew();
    // Only an image that a cache entry shows has something to rename; the entry then carries the
    // path of the file just written.
    if (CTextureLoader* loader = GetLoader())
        if (TextureHandle entry = FindCacheEntry())
            loader->Rename(entry, path.toStdString());
    ClearSelection();
    // The mark is set last, after the write has succeeded; each earlier return leaves the image
    // modified.
    m_nSavedUndoState = m_undo.GetState();
    return TRUE;
}

BOOL CPaintView::WriteBitmap(const QString& path) const
{
    try {
        CDib copy;
        // The working image stays at 16 bits, and only the copy becomes 24-bit. If the conversion
        // fails, the file is not touched.
        return copy.ConvertFrom(m_dibWork, 24) && copy.SaveBmp(path.toStdString());
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// ---- Faces and the texture cache -----------------------------------------------------------

CTextureLoader* CPaintView::GetLoader() const
{
    // The result is null when the cache is of another class, so callers have to test it.
    return dynamic_cast<CTextureLoader*>(&GetTextureCache());
}

// The tie between painter and scene is the address of the committed image, not a stored handle.
// Code that replaces that memory must therefore release the entry first, as AttachImage does.
TextureHandle CPaintView::FindCacheEntry() const
{
    CTextureLoader* loader = GetLoader();
    if (loader == nullptr || m_dibCommitted.GetBits() == nullptr)
        return nullptr;
    return loader->FindByMemory(m_dibCommitted.GetHeader(), m_dibCommitted.GetBits());
}

// The entry is returned so that the caller can bind it to new memory. SaveModified passes TRUE
// because nothing is bound afterwards and the file has to be shown again.
TextureHandle CPaintView::UnbindCacheEntry(bool bRequest)
{
    CTextureLoader* loader = GetLoader();
    TextureHandle entry = FindCacheEntry();
    if (loader != nullptr && entry != nullptr)
        loader->SetMemoryImage(entry, nullptr, nullptr, bRequest);
    return entry;
}

void CPaintView::BindCacheEntry(TextureHandle entry)
{
    if (CTextureLoader* loader = GetLoader(); loader != nullptr && entry != nullptr)
        loader->SetMemoryImage(entry, m_dibCommitted.GetHeader(), m_dibCommitted.GetBits(), true);
}

void CPaintView::ForgetFace()
{
    m_pFaceNode = nullptr;
    m_nFaceIndex = 0;
    m_pFace = nullptr;
}

// Loads the texture's file into the painter and remembers the face. The scene does not change yet:
// the face gets a texture of its own in PushToFace, at the first committed change.
BOOL CPaintView::OpenFaceTexture(CSceneNode* pNode, int nFace)
{
    CFace* face = FaceAt(pNode, nFace);
    if (face == nullptr || face->m_appearance.GetTexture() == nullptr)
        return FALSE;
    const QString path = QString::fromStdString(GetTextureCache().GetName(face->m_appearance.GetTexture()));
    CDib converted;
    // The conversion goes into a local image, so a failure leaves both the picture and the
    // remembered face as they were.
    if (path.isEmpty() || !LoadConverted(path, converted))
        return FALSE;
    m_dibWork.Swap(converted);
    QString name = FileTitle(path);
    int kind = kPaintTexture;
    // A face below a picture node is opened as a picture, under the node's own name if it has one.
    if (CSceneNode* parent = pNode->GetParent(); parent != nullptr && parent->GetType() == kNodePicture) {
        kind = kPaintPicture;
        const auto& pictureName = static_cast<CPictureNode*>(parent)->GetName();
        if (pictureName && !pictureName->empty())
            name = QString::fromStdString(*pictureName);
    }
    const QString custom = QStringLiteral("Custom");
    NewImage(kind, &name, &custom);
    // The link is made only after the image is in place. The face pointer serves to check later
    // that the index still means the same face.
    m_pFaceNode = pNode;
    m_nFaceIndex = nFace;
    m_pFace = face;
    return TRUE;
}

// Carries a change of the committed image into the scene. For a linked face it works as copy on
// write: the first change gives the face a duplicate entry bound to the painter's image, while
// other users of the old texture keep it. The link is then dropped, so later calls take the short
// branch and just ask for the bound entry to be loaded again.
void CPaintView::PushToFace()
{
    CTextureLoader* loader = GetLoader();
    CSceneNode* node = m_pFaceNode.Get();
    if (node == nullptr) {
        if (loader != nullptr)
            if (TextureHandle entry = FindCacheEntry())
                loader->RequestLoad(entry);
        return;
    }
    CFace* face = FaceAt(node, m_nFaceIndex);
    CFace* linked = m_pFace;
    // The link's values are copied out because ForgetFace clears them. With the link gone, a face
    // hint that arrives during the change below cannot make OnUpdate load the old picture again.
    const int index = m_nFaceIndex;
    ForgetFace();
    // If the index now holds another face, the scene is left alone.
    if (loader == nullptr || face == nullptr || face != linked)
        return;
    TextureHandle texture = face->m_appearance.GetTexture();
    // A texture the loader has not read yet stays on the face.
    if (texture == nullptr || loader->GetState(texture) != TextureState::kLoaded)
        return;
    TextureHandle duplicate = loader->DuplicateEntry(texture);
    if (duplicate == nullptr)
        return;
    // This is the log for the scene's change, not the painter's own m_undo.
    CUndoManager* log = GetCurrentUndoManager();
    {
        // The node stays locked while the face changes and the group is recorded. The views are
        // told after the lock is released.
        std::lock_guard<std::recursive_mutex> lock(node->GetLock());
        if (log != nullptr)
            log->BeginGroup(IDS_UNDO_PAINT_FACE);
        SetFaceTexture(*face, duplicate);
        if (log != nullptr)
            log->EndGroup();
    }
    if (auto* doc = dynamic_cast<CKvaDoc*>(GetDocument())) {
        FaceRef ref{node, index};
        doc->UpdateAllViewsEx(this, kHintFaceAppearance, &ref);
    }
    // From here on FindCacheEntry finds the duplicate, and further strokes reach the scene through
    // it.
    BindCacheEntry(duplicate);
}

BOOL CPaintView::IsFaceShown(CSceneNode* pNode, int nFace)
{
    CFace* face = FaceAt(pNode, nFace);
    if (face == nullptr || face->m_appearance.GetTexture() == nullptr)
        return FALSE;
    // Opening a face does not bind its texture; PushToFace does. What counts is thus whether the
    // face uses the entry that shows the painter's image, not whether it was the last one opened.
    TextureHandle entry = FindCacheEntry();
    return entry != nullptr && entry == face->m_appearance.GetTexture() ? TRUE : FALSE;
}

void CPaintView::SaveIfInScene()
{
    // An image that no entry shows is not part of the scene and is not saved here.
    if (FindCacheEntry() != nullptr)
        SaveImage();
}

void CPaintView::OnUpdate(CView*, LPARAM lHint, void* pHint)
{
    switch (lHint) {
    case kHintNewRoot:
        ForgetFace();
        break;
    case kHintStructure:
        // The structure changed around the linked face. It is loaded again only if the same face
        // is still at its index; otherwise the link is simply dropped.
        if (CSceneNode* node = m_pFaceNode.Get(); node != nullptr && node->IsChanged()) {
            const int index = m_nFaceIndex;
            CFace* face = m_pFace;
            ForgetFace();
            if (FaceAt(node, index) == face)
                OpenFaceTexture(node, index);
        }
        break;
    case kHintSaving:
        // Painted pixels that the scene shows are written to a file now, so that the scene can
        // refer to it.
        if (IsModified())
            SaveIfInScene();
        break;
    case kHintFaceAppearance:
        if (const auto* ref = static_cast<const FaceRef*>(pHint);
            ref != nullptr && m_pFaceNode.Get() != nullptr && ref->pNode == m_pFaceNode.Get() && ref->nFace == m_nFaceIndex) {
            CSceneNode* node = m_pFaceNode.Get();
            const int index = m_nFaceIndex;
            // Forgotten first because OpenFaceTexture sets the link only on success; after a
            // failure no stale one remains.
            ForgetFace();
            OpenFaceTexture(node, index);
        }
        break;
    case kHintPaintFace: {
        const auto* ref = static_cast<const FaceRef*>(pHint);
        if (ref == nullptr)
            break;
        // If the painter already shows this face, its image is kept with all changes, and only the
        // view is brought up. Otherwise a cancelled question or an unreadable texture ends the
        // request.
        if (!IsFaceShown(ref->pNode, ref->nFace)) {
            if (!SaveModified() || !OpenFaceTexture(ref->pNode, ref->nFace))
                break;
        }
        if (CCmdTarget* frame = GetCommandFrame())
            AfxDispatchCommand(frame, ID_VIEW_PAINTER);
        break;
    }
    default:
        break;
    }
}

// ---- Resizing and the undo records' exchanges ----------------------------------------------

void CPaintView::ResizeImage(int nWidth, int nHeight)
{
    // Shrinking 100 x 80 to 60 x 50 records the right strip (60, 0)-(100, 50) and the bottom strip
    // (0, 50)-(100, 80), which together hold the lost pixels without overlap. Growing loses
    // nothing and needs only the size record.
    const int oldWidth = m_dibWork.GetWidth(), oldHeight = m_dibWork.GetHeight();
    nWidth = std::min(nWidth, kMaxImageSide);
    nHeight = std::min(nHeight, kMaxImageSide);
    if (nWidth <= 0 || nHeight <= 0 || (nWidth == oldWidth && nHeight == oldHeight))
        return;
    try {
        m_undo.BeginGroup(IDS_UNDO_RESIZE_IMAGE);
        if (nWidth < oldWidth)
            m_undo.AddAction(std::make_unique<CImageAreaAction>(this, CDibRect{nWidth, 0, oldWidth, std::min(oldHeight, nHeight)}),
                             true);
        if (nHeight < oldHeight)
            m_undo.AddAction(std::make_unique<CImageAreaAction>(this, CDibRect{0, nHeight, oldWidth, oldHeight}), true);
        // The size record comes after the strips, whose pixels can be read only while the image
        // still has its old size.
        m_undo.AddAction(std::make_unique<CImageSizeAction>(this, nWidth, nHeight), true);
        m_undo.EndGroup();
    } catch (const std::bad_alloc&) {
        m_undo.AbortGroup();
    }
    update();
}

// Returns the pixels to keep for the next exchange. With none given, the stroke is already in the
// working image, so the committed image supplies the state from before and then receives the new
// one. With pixels given, they go into both images.
std::vector<uint8_t> CPaintView::SwapArea(std::vector<uint8_t> saved, const CDibRect& rect)
{
    // 1. While a pending selection record is added, an exchange without pixels changes nothing.
    if (saved.empty() && m_tracker.m_bMoving)
        return {};
    // 2. The committed image's pixels from before.
    std::vector<uint8_t> old;
    // The old pixels must be taken before the committed image is overwritten below. While a
    // selection is moving nothing is taken, and the result stays empty.
    if (!m_tracker.m_bMoving) {
        CDib part;
        part.CopyRectFrom(m_dibCommitted, rect);
        old.assign(part.GetBits(), part.GetBits() + part.GetImageSize());
    }
    // 3. Given pixels go into the working image; otherwise the working image's are taken.
    if (!saved.empty()) {
        m_dibWork.PasteBits(saved, rect);
        // The rectangle is in image coordinates and has to be mapped to the client area before the
        // repaint.
        const CRect c = ImageToClientRect(rect);
        update(QRect(c.left, c.top, c.Width(), c.Height()));
    } else {
        CDib part;
        part.CopyRectFrom(m_dibWork, rect);
        saved.assign(part.GetBits(), part.GetBits() + part.GetImageSize());
    }
    // 4. The committed image follows; while an entry shows it, under the entry's lock, so the
    // loader never converts half-written rows.
    CTextureLoader* loader = GetLoader();
    TextureHandle entry = loader != nullptr ? FindCacheEntry() : nullptr;
    if (entry != nullptr)
        loader->EditMemoryImage(entry, [this, &saved, &rect] { m_dibCommitted.PasteBits(saved, rect); });
    else
        m_dibCommitted.PasteBits(saved, rect);
    // An entry that already shows the image was handled by the edit above. A push is needed if
    // there is none, or if a face is still linked and has to get its own copy.
    if (entry == nullptr || m_pFaceNode.Get() != nullptr)
        PushToFace();
    return old;
}

CSize CPaintView::SwapSize(int nWidth, int nHeight)
{
    const CSize old{m_dibWork.GetWidth(), m_dibWork.GetHeight()};
    CDib resized;
    // The overlapping part keeps its place at the origin, as the rectangle starts at (0, 0).
    resized.CopyRectFrom(m_dibWork, {0, 0, nWidth, nHeight});
    m_dibWork.Swap(resized);
    // This copies the resized image over the committed one and moves a bound entry to the new
    // memory, so it has to come before the push to the scene.
    AttachImage();
    PushToFace();
    return old;
}
