// The gallery commands, the tool tip and status text of the entry under the mouse, and the
// dragging of entries out of a gallery.

#include "gallery/GalleryBar.h"

#include "gallery/GalleryBox.h"
#include "platform/CmdUI.h"
#include "platform/DesktopOpen.h"
#include "platform/FrameWnd.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr qsizetype kMaxTipLength = 79;

// Prefers the frame the bar is docked in and falls back to the main window. The cast gives null
// when the main window is missing or is no CFrameWnd, so callers test the result.
CFrameWnd* FrameOf(const CGalleryBar* pBar)
{
    if (CFrameWnd* frame = pBar->GetDockingFrame())
        return frame;
    return dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
}

} // namespace

// One instance, built at the first call and handed out by reference, so a callback stored through
// it is the one OnGalleryProperties finds.
CGalleryServices& GalleryServices()
{
    static CGalleryServices services;
    return services;
}

// Takes m_lock to read the item's path and falls back to the list's own path for an entry without
// an item. SetStatusText, which already holds the lock, makes the same choice inline instead of
// calling this.
QString CGalleryBar::EntryPath(CGalleryBox* pList, int nIndex) const
{
    std::lock_guard lock(m_lock);
    if (CGalleryItem* item = pList->GetItem(nIndex))
        return item->strPath;
    return pList->GetEntryPath(nIndex);
}

void CGalleryBar::OnGalleryOpen()
{
    if (m_pList == nullptr || m_pList->GetCurSel() < 0)
        return;
    const int index = m_pList->GetCurSel();
    void* data = nullptr;
    {
        // Only the data pointer is fetched under this lock, which is released before EntryPath
        // takes it again. The pointer stays null for an entry without an item, and OpenItem then
        // has just the path to go by.
        std::lock_guard lock(m_lock);
        if (CGalleryItem* item = m_pList->GetItem(index))
            data = item->pData;
    }
    OpenItem(data, EntryPath(m_pList, index));
}

void CGalleryBar::OnGalleryExplore()
{
    if (m_pList == nullptr)
        return;
    const int index = m_pList->GetCurSel();
    QString folder;
    // An item's folder is its path cut before the last slash: "/g/cars/a.x" gives "/g/cars".
    // Without an item the folder is a base plus the list's Folder, and no selection (-1) counts as
    // the main folder.
    if (index >= 0 && m_pList->GetItem(index) != nullptr) {
        const QString path = EntryPath(m_pList, index);
        folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    } else {
        const bool source = index >= 0 && m_pList->IsSourceEntry(index);
        folder = (source ? m_strSourceFolder : m_strMainFolder) + m_pList->Folder;
    }
    OpenDesktopUrl(QUrl::fromLocalFile(folder));
}

void CGalleryBar::OnGalleryDelete()
{
    if (m_pList == nullptr || m_pList->GetCurSel() < 0 || m_pList->GetItem(m_pList->GetCurSel()) == nullptr)
        return;
    // The path is fixed before the question is asked, so a selection that changes while the box is
    // open cannot redirect the deletion.
    const QString path = EntryPath(m_pList, m_pList->GetCurSel());
    if (AfxMessageBox(IDS_GALLERY_DELETE_ITEM, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A movie is all its frames: deleting only the first would bring it back under the next.
    QString paths = path;
    AdjustPath(paths);
    // With an error_code, remove reports failure without throwing, so one frame that cannot be
    // deleted does not keep the rest from being tried.
    std::error_code ec;
    for (const QString& file : paths.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fs::remove(fs::path(QFile::encodeName(file).toStdString()), ec);
}

void CGalleryBar::OnGalleryToolTips()
{
    if (CGallerySettings* settings = FindSettings()) {
        settings->EnableTooltips = !settings->EnableTooltips;
        ApplySettings();
    }
}

void CGalleryBar::OnGalleryTitles()
{
    if (CGallerySettings* settings = FindSettings()) {
        settings->ShowTitles = !settings->ShowTitles;
        ApplySettings();
    }
}

void CGalleryBar::OnGalleryAnimation()
{
    CGallerySettings* settings = FindSettings();
    // The same condition enables the command in OnUpdateAnimation.
    if (settings == nullptr || !settings->AnimationApplies)
        return;
    settings->EnableAnimation = !settings->EnableAnimation;
    ApplySettings();
}

void CGalleryBar::OnGalleryHide()
{
    if (CFrameWnd* frame = FrameOf(this))
        frame->ShowControlBar(this, FALSE, FALSE);
}

void CGalleryBar::OnGalleryRefresh()
{
    if (m_pList != nullptr)
        RefreshPreviews();
}

void CGalleryBar::OnGalleryProperties()
{
    if (const auto& edit = GalleryServices().editProperties)
        edit(GetKind());
}

void CGalleryBar::OnUpdateNeedsList(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pList != nullptr);
}

void CGalleryBar::OnUpdateNeedsSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pList != nullptr && m_pList->GetCurSel() >= 0);
}

void CGalleryBar::OnUpdateToolTips(CCmdUI* pCmdUI)
{
    const CGallerySettings* settings = FindSettings();
    pCmdUI->SetCheck(settings != nullptr && settings->EnableTooltips ? 1 : 0);
}

void CGalleryBar::OnUpdateTitles(CCmdUI* pCmdUI)
{
    const CGallerySettings* settings = FindSettings();
    pCmdUI->SetCheck(settings != nullptr && settings->ShowTitles ? 1 : 0);
}

void CGalleryBar::OnUpdateAnimation(CCmdUI* pCmdUI)
{
    const CGallerySettings* settings = FindSettings();
    pCmdUI->Enable(settings != nullptr && settings->AnimationApplies);
    pCmdUI->SetCheck(settings != nullptr && settings->EnableAnimation ? 1 : 0);
}

// ---- Tool tips and status -------------------------------------------------------------------

QString CGalleryBar::ToolTipText(int nHit)
{
    if (m_pList == nullptr || nHit < 0 || nHit >= m_pList->GetCount())
        return {};
    std::lock_guard lock(m_lock);
    CGalleryItem* item = m_pList->GetItem(nHit);
    if (item == nullptr)
        return QStringLiteral("");
    QString text;
    if (!isFloating()) {
        const QStringList labels = LoadString(IDS_GALLERY_KIND_LABELS).split(QLatin1Char('\n'));
        // The labels are one string split at "\n" and indexed by kind; with three labels, kind 2
        // takes the last and kind 3 adds none.
        if (GetKind() >= 0 && GetKind() < labels.size())
            text = labels[GetKind()] + QLatin1Char(' ');
    }
    // A preview without item data gets a reason instead of item info: corrupted if the file
    // exists, unavailable if not. Without a preview the tip is at most the kind label.
    if (!item->hPreview.isNull()) {
        if (item->pData != nullptr) {
            text += GetItemInfo(item->pData);
        } else {
            std::error_code ec;
            const bool exists = fs::exists(fs::path(QFile::encodeName(item->strPath).toStdString()), ec);
            text += LoadString(exists ? IDS_GALLERY_CORRUPTED : IDS_GALLERY_UNAVAILABLE);
        }
    }
    return text.left(kMaxTipLength);
}

BOOL CGalleryBar::SetStatusText(int nHit)
{
    CFrameWnd* frame = FrameOf(this);
    // A negative hit withdraws the wanted preview and restores the idle text; the result is TRUE
    // only if a status was showing.
    if (nHit < 0) {
        m_nWantedPreview = -1;
        if (m_nCurrentPreview != -1 && m_hWake)
            m_hWake->Set();
        m_nLastStatusHit = -1;
        if (!m_bStatusShown)
            return FALSE;
        if (frame != nullptr)
            frame->SetMessageText(LoadString(AFX_IDS_IDLEMESSAGE));
        m_bStatusShown = FALSE;
        return TRUE;
    }
    // Repeated hits on one entry stop here, so its preview is not requested again while the mouse
    // stays on it.
    if (m_bStatusShown && nHit == m_nLastStatusHit)
        return FALSE;
    m_nWantedPreview = -1;
    if (m_pList != nullptr && nHit < m_pList->GetCount()) {
        QString path;
        {
            std::lock_guard lock(m_lock);
            CGalleryItem* item = m_pList->GetItem(nHit);
            if (item != nullptr && m_bAnimation && (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0
                && !item->hPreview.isNull() && item->pData != nullptr) {
                m_strPreviewPath = item->strPath;
                // A two-state preview stacks two pictures, so a 48 by 96 image has a 48 by 48
                // frame.
                m_sizeFrame = QSize(item->hPreview.width(),
                                    m_bTwoState ? item->hPreview.height() / 2 : item->hPreview.height());
                m_pWantedItem = item;
                m_bHoverSelected = nHit == m_pList->GetCurSel();
                // Set last, once the path, frame size and item it refers to are in place.
                m_nWantedPreview = nHit;
            }
            path = item != nullptr ? item->strPath : m_pList->GetEntryPath(nHit);
        }
        if (frame != nullptr)
            frame->SetMessageText(LoadString(IDS_GALLERY_LOCATED) + path);
    } else if (frame != nullptr) {
        // A hit beyond the entries, or one without a list, is used as the string ID of the
        // message.
        frame->SetMessageText(static_cast<UINT>(nHit));
    }
    m_bStatusShown = TRUE;
    m_nLastStatusHit = nHit;
    if (m_nWantedPreview != m_nCurrentPreview && m_hWake)
        m_hWake->Set();
    return TRUE;
}

void CGalleryBar::CheckStatus()
{
    // Clears a status left behind when the mouse is no longer over the list or its children; a
    // drag or a captured mouse keeps it.
    if (m_bStatusShown && m_pDrag == nullptr && !IsMouseCaptured()) {
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        const bool over = m_pList != nullptr && under != nullptr && (under == m_pList || m_pList->isAncestorOf(under));
        if (!over)
            SetStatusText(-1);
    }
    const BOOL busy = g_nGalleryBusy != 0 ? TRUE : FALSE;
    // Posts on every call while busy and once more when that ends: busy values 1, 1, 0, 0 post
    // three times.
    if (busy || busy != m_bBusyShown) {
        m_bBusyShown = busy;
        if (QWidget* frame = AfxGetMainWnd())
            PostMessage(frame, GetIdleUpdateMessage(), 1, 0);
    }
}

// ---- Drag source ----------------------------------------------------------------------------

void CGalleryBar::BeginDrag(CGalleryBox* pList, int nHit, const QPoint& ptScreen)
{
    EndDrag();
    if (pList == nullptr || nHit < 0 || nHit >= pList->GetCount())
        return;
    std::lock_guard lock(m_lock);
    CGalleryItem* item = pList->GetItem(nHit);
    // Only remembers a candidate; DragTo creates the drag image once the mouse has moved far
    // enough.
    if (item != nullptr && !item->hPreview.isNull() && item->pData != nullptr) {
        m_pDragItem = item;
        m_ptDragStart = ptScreen;
    }
}

void CGalleryBar::DragTo(const QPoint& ptScreen)
{
    if (m_pDrag != nullptr) {
        m_pDrag->Track(ptScreen);
        return;
    }
    // The Manhattan length adds both axes: a move of (6, -5) counts as 11 and passes a start
    // distance of 10.
    if (m_pDragItem == nullptr || (ptScreen - m_ptDragStart).manhattanLength() < QApplication::startDragDistance())
        return;
    QString path;
    QImage preview;
    {
        std::lock_guard lock(m_lock);
        // The item may be gone since BeginDrag, so its address is looked up among the held items
        // before it is dereferenced.
        const bool alive = std::any_of(m_items.begin(), m_items.end(),
                                       [this](const auto& held) { return held.get() == m_pDragItem; });
        if (!alive || m_pDragItem->hPreview.isNull() || m_pDragItem->pData == nullptr) {
            m_pDragItem = nullptr;
            return;
        }
        path = m_pDragItem->strPath;
        preview = m_pDragItem->hPreview;
    }
    // Taken before AdjustPath, which may turn the path into a list of files.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    MakeDisplayName(name);
    AdjustPath(path);
    m_pDrag = new CDragImage(this, GetKind() + 1, name, path, ptScreen, preview, CDragData{}, m_bTwoState);
    m_pDrag->Track(ptScreen);
}

void CGalleryBar::DropDrag()
{
    if (m_pDrag != nullptr)
        m_pDrag->Drop();
    EndDrag();
}

// Can be called with no drag in progress: deleting null does nothing, and both pointers end up
// null.
void CGalleryBar::EndDrag()
{
    delete m_pDrag;
    m_pDrag = nullptr;
    m_pDragItem = nullptr;
}
