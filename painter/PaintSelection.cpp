// The painter's floating selection: the rubber band, moving and copying it, dropping it, the
// colour fill of its place, and the clipboard and flip commands.
//
// While a selection floats, the working image equals the committed image except inside the
// selection's place, where it holds the selection mixed over the committed pixels through the
// mask. The pending record (an area record for the selection's place, added without pixels)
// lands the selection when it is exchanged once more.

#include "painter/ImageActions.h"
#include "painter/PaintBar.h"
#include "painter/PaintView.h"

#include "platform/ClipboardImage.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <algorithm>
#include <new>

int CPaintView::GetMaskMode() const
{
    return PaintToolTable[GetPickerTool()].choice == 0 ? 1 : 0;
}

// Swapping with an empty local hands the pixels to its destructor, and shrink_to_fit asks for the
// mask's capacity back, which clear alone keeps. The rectangle and the tracker's flag stay as they
// are; the callers reset those.
void CPaintView::FreeSelection()
{
    CDib none;
    m_dibSelection.Swap(none);
    m_selMask.clear();
    m_selMask.shrink_to_fit();
}

// Uses the mask as it was last built, so RemixSelection must have run since the selection's pixels
// or the tool settings changed.
void CPaintView::MixSelectionAt(const CDibRect& rect)
{
    if (m_dibSelection.GetBits() == nullptr || m_selMask.empty())
        return;
    m_pPaintTool->MixDIBWithMask(rect, m_selMask.data(), m_dibSelection.GetBits(), m_dibSelection.GetHeader());
}

// Rebuilds the mask from the current colour and tool settings, then draws the selection afresh.
// The committed pixels go back first; otherwise the selection would be mixed over its own earlier
// mix. The mask holds one byte for each selection pixel, and growing it can throw bad_alloc.
void CPaintView::RemixSelection()
{
    if (!HasSelection() || m_dibSelection.GetBits() == nullptr)
        return;
    const PaintToolRecord& current = PaintToolTable[GetCurrentTool()];
    m_pPaintTool->SetColor(GetDrawingColor());
    m_pPaintTool->SetTransparency(255 - current.s1);
    m_pPaintTool->SetTolerance(current.s3);
    m_selMask.resize(static_cast<size_t>(m_dibSelection.GetWidth()) * m_dibSelection.GetHeight());
    m_pPaintTool->FillMixMask(m_selMask.data(), m_dibSelection.GetBits(), m_dibSelection.GetHeader(), GetMaskMode());
    CopyCommittedToWork(m_rectSel);
    MixSelectionAt(m_rectSel);
    RedrawImageRect(m_rectSel);
}

// A failed allocation ends here with a beep, so callers carry on as after a success. The pointer
// is left set: whether the record is still pending is for the caller to decide.
void CPaintView::ExchangePending()
{
    if (m_pPendingArea == nullptr)
        return;
    try {
        m_pPendingArea->Exchange(true);
    } catch (const std::bad_alloc&) {
        MessageBeep(MB_OK);
    }
}

void CPaintView::ClearSelection()
{
    // A running gesture is cancelled before the state is examined, because cancelling a drag puts
    // m_rectSel back to its starting place and can change what is left to land.
    if (m_bRubberBand)
        EndRubberBand(FALSE);
    if (m_bSelDrag)
        EndSelectionDrag(FALSE);
    if (!m_tracker.m_bSelection && m_rectSel.IsEmpty() && m_pPendingArea == nullptr)
        return;
    m_tracker.m_bSelection = FALSE;
    if (m_pPendingArea != nullptr) {
        // The selection lands: the record takes the committed pixels under it and publishes it.
        ExchangePending();
        // The undo history owns the record; this pointer only borrows it, so forgetting it here
        // deletes nothing.
        m_pPendingArea = nullptr;
    } else if (!m_rectSel.IsEmpty()) {
        // A selection never moved leaves the image as it was.
        CopyCommittedToWork(m_rectSel);
    }
    FreeSelection();
    m_rectSel = {};
    update();
}

// ---- The rubber band ------------------------------------------------------------------------

void CPaintView::TrackSelection(POINT client)
{
    ClearSelection();
    // Paints at once rather than with the next update, so the old selection is gone from the
    // screen before the band starts.
    repaint();
    const POINT s = GetScrollPosition();
    const int z = m_nZoom;
    // Moves the press to the corner of the image pixel under it and back to client coordinates: at
    // zoom 8 a point 29 into the image gives 29 / 8 * 8 = 24. The band's fixed corner must lie on
    // this grid, since AdjustBand only makes the width and height whole pixels.
    const POINT p{((client.x + s.x - kMargin) / z) * z - (s.x - kMargin), ((client.y + s.y - kMargin) / z) * z - (s.y - kMargin)};
    BeginRubberBand(p);
}

void CPaintView::BeginRubberBand(POINT p)
{
    // The bounds are needed before the first move, which clamps the band to them.
    m_tracker.m_rectBounds = GetImageClientRect();
    m_tracker.m_bSelection = TRUE;
    m_tracker.m_bRubberBand = TRUE;
    m_bRubberBand = TRUE;
    m_ptBandStart = p;
    m_rectBand = CRect(p.x, p.y, p.x, p.y);
    grabMouse();
    update();
}

void CPaintView::MoveRubberBand(POINT client)
{
    // The rectangle is rebuilt from the fixed corner on each move and may be inverted when the
    // drag goes left or up; EndRubberBand normalizes it.
    CRect r(m_ptBandStart.x, m_ptBandStart.y, client.x, client.y);
    m_tracker.AdjustRect(CRectTracker::hitBottomRight, &r);
    // Mouse moves inside the same image pixel give the same band and cost no redraw.
    if (r == m_rectBand)
        return;
    m_rectBand = r;
    PaintToolIdle(this, 0, 0);
    update();
}

void CPaintView::EndRubberBand(BOOL bCommit)
{
    if (!m_bRubberBand)
        return;
    m_bRubberBand = FALSE;
    m_tracker.m_bRubberBand = FALSE;
    releaseMouse();
    CRect r = m_rectBand;
    r.NormalizeRect();
    if (bCommit && r.Width() > 0 && r.Height() > 0) {
        // The limits are applied again in image pixels, since the copy must stay inside the
        // working image.
        CDibRect image = ClientToImageRect(r);
        image.left = std::max(image.left, 0);
        image.top = std::max(image.top, 0);
        image.right = std::min(image.right, m_dibWork.GetWidth());
        image.bottom = std::min(image.bottom, m_dibWork.GetHeight());
        if (!image.IsEmpty()) {
            try {
                // The pixels are copied from the working image before anything is mixed there.
                // Success returns with m_bSelection still set from BeginRubberBand; an empty band,
                // a cancel or a lack of memory falls through to the reset below.
                m_dibSelection.CopyRectFrom(m_dibWork, image);
                m_rectSel = image;
                RemixSelection();
                update();
                return;
            } catch (const std::bad_alloc&) {
                FreeSelection();
            }
        }
    }
    m_tracker.m_bSelection = FALSE;
    m_rectSel = {};
    update();
}

// ---- Moving and copying ----------------------------------------------------------------------

void CPaintView::MoveSelection(POINT client)
{
    if (!HasSelection())
        return;
    // The choice between copy and move is made once here and kept until EndSelectionDrag, whatever
    // happens to the key during the drag.
    m_bSelCopy = (m_nPressModifiers & Qt::ControlModifier) ? TRUE : FALSE;
    // This group stays open for the whole drag; EndSelectionDrag closes or aborts it.
    m_undo.BeginGroup(m_bSelCopy ? IDS_UNDO_COPY_SELECTION : IDS_UNDO_MOVE_SELECTION);
    try {
        // Two cases need no work: a copy of a selection without a pending record leaves the
        // original pixels in the committed image, and a move with a pending record had its first
        // place filled by an earlier move or never had one, as after a paste.
        if (m_bSelCopy && m_pPendingArea != nullptr)
            ExchangePending();  // the selection is stamped where it lies
        else if (!m_bSelCopy && m_pPendingArea == nullptr)
            ClearArea(FALSE);  // its first place takes the drawing colour
    } catch (const std::bad_alloc&) {
        MessageBeep(MB_OK);
    }
    // Set only after ClearArea has added its fill record, because a record added while this flag
    // is set gets no pixels yet.
    m_tracker.m_bMoving = TRUE;
    MixSelectionAt(m_rectSel);
    RedrawImageRect(m_rectSel);
    // The drag's offsets are measured from this rectangle, and a cancelled drag returns to it.
    m_rectDragStart = m_rectSel;
    m_tracker.m_rect = ImageToClientRect(m_rectSel);
    m_ptDragStart = client;
    m_tracker.BeginTrack(CRectTracker::hitMiddle, client);
    m_bSelDrag = TRUE;
    grabMouse();
}

void CPaintView::MoveSelectionDrag(POINT client)
{
    m_tracker.TrackMove(client);
    const CRect start = ImageToClientRect(m_rectDragStart);
    // The shift is taken from the drag's start, not from the last position, so rounding never adds
    // up over many moves. At zoom 4 a tracker 12 client pixels right of the start gives dx = 3.
    const int dx = (m_tracker.m_rect.left - start.left) / m_nZoom, dy = (m_tracker.m_rect.top - start.top) / m_nZoom;
    const CDibRect r{m_rectDragStart.left + dx, m_rectDragStart.top + dy, m_rectDragStart.right + dx,
                     m_rectDragStart.bottom + dy};
    if (r.left == m_rectSel.left && r.top == m_rectSel.top)
        return;
    // The selection leaves its old place and is mixed at the new one.
    const CDibRect old = m_rectSel;
    // The old place must be restored before the new one is mixed. A selection 10 pixels wide moved
    // by 3 overlaps itself by 7 columns, which a later restore would wipe out.
    CopyCommittedToWork(old);
    m_rectSel = r;
    MixSelectionAt(m_rectSel);
    RedrawImageRect(old);
    RedrawImageRect(m_rectSel);
    PaintToolIdle(this, 0, 0);
}

void CPaintView::EndSelectionDrag(BOOL bCommit)
{
    if (!m_bSelDrag)
        return;
    m_bSelDrag = FALSE;
    releaseMouse();
    if (bCommit) {
        m_tracker.EndTrack();
        try {
            if (m_bSelCopy)
                m_pPendingArea = nullptr;  // the stamped record stays in the history
            // A first move or a copy needs a new pending record at the drop place. A further move
            // only shifts the existing one, so the selection still lands once.
            if (m_pPendingArea == nullptr) {
                auto record = std::make_unique<CImageAreaAction>(this, m_rectSel);
                // The raw pointer is taken before the move empties the unique_ptr, and stored only
                // after AddAction returns, so a throw leaves no pointer to a destroyed record.
                CImageAreaAction* pending = record.get();
                m_undo.AddAction(std::move(record), true);  // while moving: no pixels yet
                m_pPendingArea = pending;
            } else {
                m_pPendingArea->SetRect(m_rectSel);
            }
        } catch (const std::bad_alloc&) {
            MessageBeep(MB_OK);
        }
        m_undo.EndGroup();
        m_tracker.m_bMoving = FALSE;
    } else {
        m_tracker.CancelTrack();
        // Needs the last dragged place, so it comes before m_rectSel goes back to the start.
        CopyCommittedToWork(m_rectSel);
        RedrawImageRect(m_rectSel);
        m_rectSel = m_rectDragStart;
        // A copy takes its stamp out of both images again; the record is left without pixels.
        if (m_bSelCopy && m_pPendingArea != nullptr)
            ExchangePending();
        m_tracker.m_bMoving = FALSE;
        m_undo.AbortGroup();
        // Mixed again only after the abort, so that the selection lies over the committed pixels
        // as the aborted group leaves them.
        CopyCommittedToWork(m_rectSel);
        MixSelectionAt(m_rectSel);
    }
    CRect r = ImageToClientRect(m_rectSel);
    r.InflateRect(6, 6);
    update(QRect(r.left, r.top, r.Width(), r.Height()));
    update();
}

// ---- The fill of a place, cut, delete, copy, paste and flip ------------------------------------

void CPaintView::ClearArea(BOOL bDrop)
{
    // With a selection the fill follows the shape of its mask; without one it covers the whole
    // image. bDrop lands the selection before the fill, while FALSE keeps it floating so that
    // MoveSelection can mix it back over the filled place.
    const COLORREF color = GetDrawingColor();
    CDibRect r;
    if (HasSelection() && m_dibSelection.GetBits() != nullptr) {
        r = m_rectSel;
        const PaintToolRecord& current = PaintToolTable[GetCurrentTool()];
        m_pPaintTool->SetColor(color);
        m_pPaintTool->SetTransparency(255 - current.s1);
        m_pPaintTool->SetTolerance(current.s3);
        // A local mask, and the copy of m_rectSel in r, are needed because ClearSelection frees
        // the selection's pixels and mask and empties its rectangle before the fill is mixed.
        std::vector<uint8_t> mask(static_cast<size_t>(m_dibSelection.GetWidth()) * m_dibSelection.GetHeight());
        m_pPaintTool->FillMixMask(mask.data(), m_dibSelection.GetBits(), m_dibSelection.GetHeader(), GetMaskMode());
        CDib fill;
        if (!fill.Create(16, m_dibSelection.GetWidth(), m_dibSelection.GetHeight()))
            return;
        fill.Fill565(color);
        if (bDrop)
            ClearSelection();
        else
            CopyCommittedToWork(r);  // the place as it lies under the selection
        m_pPaintTool->MixDIBWithMask(r, mask.data(), fill.GetBits(), fill.GetHeader());
    } else {
        r = {0, 0, m_dibWork.GetWidth(), m_dibWork.GetHeight()};
        m_dibWork.Fill565(color);
    }
    // Clipped only after the mix, since the mask and the fill are laid out for the full selection.
    // One hanging over the left edge from -5 to 20 is recorded as 0 to 20, and one wholly outside
    // adds no record.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, m_dibWork.GetWidth());
    r.bottom = std::min(r.bottom, m_dibWork.GetHeight());
    if (!r.IsEmpty())
        m_undo.AddAction(std::make_unique<CImageAreaAction>(this, r), true);
    RedrawImageRect(r);
}

void CPaintView::OnEditCut(UINT nID)
{
    EndMouseWork();
    CWaitCursor wait;
    const bool cut = nID == ID_EDIT_CUT;
    // The copy comes first because ClearArea(TRUE) drops the selection and its pixels.
    if (cut)
        OnEditCopy();
    const bool selection = HasSelection();
    m_undo.BeginGroup(selection ? (cut ? IDS_UNDO_CUT_SELECTION : IDS_UNDO_CLEAR_SELECTION)
                                : (cut ? IDS_UNDO_CUT_IMAGE : IDS_UNDO_CLEAR_IMAGE));
    try {
        ClearArea(TRUE);
        m_undo.EndGroup();
    } catch (const std::bad_alloc&) {
        m_undo.AbortGroup();
        MessageBeep(MB_OK);
    }
    update();
}

void CPaintView::OnEditCopy()
{
    EndMouseWork();
    CWaitCursor wait;
    // A selection is copied as its full rectangle of pixels; the mask is not applied, so parts
    // that are not drawn on the image are included.
    const CDib& source = HasSelection() && m_dibSelection.GetBits() != nullptr ? m_dibSelection : m_dibWork;
    if (!PutClipboardImage(source))
        MessageBeep(MB_OK);
}

void CPaintView::OnEditPaste()
{
    EndMouseWork();
    CDib bitmap;
    BOOL read = FALSE;
    {
        // The inner scope ends the wait cursor before a message box can open.
        CWaitCursor wait;
        read = ReadClipboardImage(bitmap, kMaxImageSide) ? TRUE : FALSE;
    }
    if (!read) {
        AfxMessageBox(LoadString(IDS_PAINT_BAD_IMAGE), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    PasteImage(bitmap);
}

BOOL CPaintView::PasteImage(const CDib& bitmap)
{
    // The old selection lands before the sizes are compared, so the steps below start with no
    // selection, no pending record and the final working image.
    ClearSelection();
    // 2. The selection's pixels, at 16 bits; nothing beyond the painter's largest side.
    CDib pixels;
    try {
        // The height may be negative, as in a top-down bitmap, so its magnitude is compared. The
        // limits are tested before the conversion, which spares allocating pixels for an oversized
        // picture.
        if (bitmap.GetBits() == nullptr || bitmap.GetWidth() > kMaxImageSide || std::abs(bitmap.GetHeight()) > kMaxImageSide
            || !pixels.ConvertFrom(bitmap, 16)) {
            AfxMessageBox(LoadString(IDS_PAINT_BAD_IMAGE), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    } catch (const std::bad_alloc&) {
        AfxMessageBox(LoadString(IDS_PAINT_BAD_IMAGE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // 3. A larger picture may enlarge the surface.
    const int w = pixels.GetWidth(), h = pixels.GetHeight();
    int answer = IDNO;
    // A picture that fits leaves the answer at IDNO, so nothing is asked and nothing resized.
    // Answering no to the question still pastes, with the excess hanging over the edge.
    if (w > m_dibWork.GetWidth() || h > m_dibWork.GetHeight()) {
        answer = AfxMessageBox(LoadString(IDS_PAINT_ENLARGE_SURFACE), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return FALSE;
    }
    // 4. The selection tool.
    if (GetCurrentTool() != kToolSelect) {
        SetCurrentTool(kToolSelect);
        m_nPrevTool = kToolSelect;
    }
    // 5.-8. One group: the optional resize and the pending record.
    m_undo.BeginGroup(IDS_UNDO_PASTE_IMAGE);
    try {
        // Each side grows on its own and never shrinks: pasting 800 x 600 into 640 x 700 gives 800
        // x 700.
        if (answer == IDYES)
            ResizeImage(std::max(w, m_dibWork.GetWidth()), std::max(h, m_dibWork.GetHeight()));
        // The swap hands the pixels over without a copy and leaves the local empty, which is why w
        // and h were read beforehand.
        m_dibSelection.Swap(pixels);
        m_rectSel = {0, 0, w, h};
        m_tracker.m_bSelection = TRUE;
        RemixSelection();
        // A pasted selection gets its pending record at once, unlike a rubber band's. Its pixels
        // exist nowhere in the committed image, so without the record ClearSelection would just
        // restore the picture beneath and lose the paste.
        m_tracker.m_bMoving = TRUE;
        auto record = std::make_unique<CImageAreaAction>(this, m_rectSel);
        CImageAreaAction* pending = record.get();
        m_undo.AddAction(std::move(record), true);
        m_pPendingArea = pending;
        m_tracker.m_bMoving = FALSE;
        m_undo.EndGroup();
    } catch (const std::bad_alloc&) {
        m_tracker.m_bMoving = FALSE;
        // Forgotten before the abort, since the group being dropped may hold the record this
        // points to.
        m_pPendingArea = nullptr;
        m_undo.AbortGroup();
        m_tracker.m_bSelection = FALSE;
        FreeSelection();
        m_rectSel = {};
        MessageBeep(MB_OK);
    }
    update();
    return TRUE;
}

void CPaintView::OnFlip(UINT nID)
{
    EndMouseWork();
    CWaitCursor wait;
    const bool horizontal = nID == ID_PAINT_FLIP_HORIZONTAL;
    if (HasSelection() && m_dibSelection.GetBits() != nullptr) {
        if (horizontal)
            m_dibSelection.MirrorHorizontal();
        else
            m_dibSelection.FlipVertical();
        // The mask matches the pixels position by position, so it has to be rebuilt after the
        // flip, not only redrawn.
        RemixSelection();
        m_undo.BeginGroup(IDS_UNDO_FLIP_SELECTION);
        m_tracker.m_bMoving = TRUE;
        try {
            // A selection that was never moved has no pending record, and ClearSelection would
            // then put the unflipped pixels back. Adding one makes the flip land; an existing
            // record already does so.
            if (m_pPendingArea == nullptr) {
                auto record = std::make_unique<CImageAreaAction>(this, m_rectSel);
                CImageAreaAction* pending = record.get();
                m_undo.AddAction(std::move(record), true);
                m_pPendingArea = pending;
            }
        } catch (const std::bad_alloc&) {
            MessageBeep(MB_OK);
        }
        m_tracker.m_bMoving = FALSE;
        m_undo.EndGroup();
        return;
    }
    if (horizontal)
        m_dibWork.MirrorHorizontal();
    else
        m_dibWork.FlipVertical();
    m_undo.BeginGroup(IDS_UNDO_FLIP_IMAGE);
    try {
        m_undo.AddAction(std::make_unique<CImageAreaAction>(this, CDibRect{0, 0, m_dibWork.GetWidth(), m_dibWork.GetHeight()}),
                         true);
        m_undo.EndGroup();
    } catch (const std::bad_alloc&) {
        m_undo.AbortGroup();
        // The working image was flipped before the record was added, so a failure has to bring the
        // committed pixels back.
        CopyCommittedToWork({0, 0, m_dibWork.GetWidth(), m_dibWork.GetHeight()});
        MessageBeep(MB_OK);
    }
    update();
}

void CPaintView::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    // Asks only whether an image is on offer; reading it can still fail, which OnEditPaste
    // reports.
    pCmdUI->Enable(ClipboardOffersImage() ? TRUE : FALSE);
}
