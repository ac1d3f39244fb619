// The painter's image: new images, loading, the save question, writing bitmaps, resizing and
// the exchanges of the undo records.

#include "painter/ImageActions.h"
#include "painter/PaintView.h"

#include "platform/FileDialog.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <algorithm>
#include <cstring>
#include <new>

void CPaintView::NewImage(int nKind, const QString* pName, const QString*)
{
    QString name;
    if (pName != nullptr) {
        name = *pName;
    } else {
        ++m_nNewCount;
        name = LoadString(nKind == kPaintTexture ? IDS_PAINT_NEW_TEXTURE_NAME : IDS_PAINT_NEW_PICTURE_NAME)
                   .replace(QStringLiteral("%d"), QString::number(m_nNewCount));
    }
    m_bDefaultCategory = FALSE;
    m_pPaintTool->SetPaintMode(nKind == kPaintTexture ? CPaintTool::kTexture : CPaintTool::kPicture);
    // Filing into the galleries gives the image its category; until then it has none.
    m_wndPainterBar.SetImageInfo(name, QString());
    m_nKind = nKind;
    AttachImage();
}

void CPaintView::AttachImage()
{
    ClearSelection();
    m_pPaintTool->AttachSurface(m_dibWork.GetHeader(), m_dibWork.GetBits());
    try {
        m_dibCommitted.CopyFrom(m_dibWork);
    } catch (const std::bad_alloc&) {
        // Without a committed copy nothing can be recorded: the image stays without undo.
        m_dibCommitted.Create(16, 1, 1);
    }
    SetZoom(m_nZoom);
}

void CPaintView::NewBlankImage(int nKind)
{
    try {
        CDib image;
        if (!image.Create(16, kNewImageSize, kNewImageSize))
            return;
        m_dibWork.Swap(image);
    } catch (const std::bad_alloc&) {
        return;
    }
    NewImage(nKind);
}

BOOL CPaintView::LoadImageFile(const QString& path, int nKind, const QString* pName, const QString* pCategory)
{
    try {
        CDib loaded, converted;
        if (path.isEmpty() || !loaded.Load(path.toStdString()) || !converted.ConvertFrom(loaded, 16))
            return FALSE;
        m_dibWork.Swap(converted);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    NewImage(nKind, pName, pCategory);
    return TRUE;
}

BOOL CPaintView::SaveModified()
{
    EndMouseWork();
    if (IsModified()) {
        QString question;
        AfxFormatString2(question, IDS_PAINT_SAVE_CHANGES,
                         LoadString(m_nKind == kPaintTexture ? IDS_PAINT_KIND_TEXTURE : IDS_PAINT_KIND_PICTURE),
                         GetImageName());
        const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return FALSE;
        if (answer == IDYES && !SaveImage())
            return FALSE;
        m_nSavedUndoState = m_undo.GetState();
    }
    ClearSelection();
    m_undo.Clear();
    return TRUE;
}

BOOL CPaintView::SaveImage()
{
    // Until the image can be filed into its gallery, keeping it means writing it to a file of
    // the user's choice; a cancelled dialog keeps the image and its history.
    CFileDialog dialog(FALSE, QStringLiteral("bmp"), GetImageName(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LoadString(IDS_PAINT_BITMAP_FILTER), this);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    if (!WriteBitmap(dialog.GetPathName())) {
        MessageBeep(MB_OK);
        return FALSE;
    }
    ClearSelection();
    m_nSavedUndoState = m_undo.GetState();
    return TRUE;
}

BOOL CPaintView::WriteBitmap(const QString& path) const
{
    try {
        CDib copy;
        return copy.ConvertFrom(m_dibWork, 24) && copy.SaveBmp(path.toStdString());
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

void CPaintView::ResizeImage(int nWidth, int nHeight)
{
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
        m_undo.AddAction(std::make_unique<CImageSizeAction>(this, nWidth, nHeight), true);
        m_undo.EndGroup();
    } catch (const std::bad_alloc&) {
        m_undo.AbortGroup();
    }
    update();
}

std::vector<uint8_t> CPaintView::SwapArea(std::vector<uint8_t> saved, const CDibRect& rect)
{
    // 1. While a pending selection record is added, an exchange without pixels changes nothing.
    if (saved.empty() && m_tracker.m_bMoving)
        return {};
    // 2. The committed image's pixels from before.
    std::vector<uint8_t> old;
    if (!m_tracker.m_bMoving) {
        CDib part;
        part.CopyRectFrom(m_dibCommitted, rect);
        old.assign(part.GetBits(), part.GetBits() + part.GetImageSize());
    }
    // 3. Given pixels go into the working image; otherwise the working image's are taken.
    if (!saved.empty()) {
        m_dibWork.PasteBits(saved, rect);
        const CRect c = ImageToClientRect(rect);
        update(QRect(c.left, c.top, c.Width(), c.Height()));
    } else {
        CDib part;
        part.CopyRectFrom(m_dibWork, rect);
        saved.assign(part.GetBits(), part.GetBits() + part.GetImageSize());
    }
    // 4. The committed image follows.
    m_dibCommitted.PasteBits(saved, rect);
    PushToFace();
    return old;
}

CSize CPaintView::SwapSize(int nWidth, int nHeight)
{
    const CSize old{m_dibWork.GetWidth(), m_dibWork.GetHeight()};
    CDib resized;
    resized.CopyRectFrom(m_dibWork, {0, 0, nWidth, nHeight});
    m_dibWork.Swap(resized);
    AttachImage();
    PushToFace();
    return old;
}
