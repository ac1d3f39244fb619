// The painter view: coordinates and zoom, drawing, the mouse and the tools, line and rectangle
// tracking, frame resizing, the status panes and the commands. The image's life and the undo
// records are in PaintImage.cpp.

#include "painter/PaintView.h"

#include "doc/ObjectGallery.h"
#include "painter/ColorBar.h"
#include "painter/ImageActions.h"
#include "painter/PaintBar.h"
#include "platform/CmdUI.h"
#include "platform/ColorDialog.h"
#include "platform/DrawDib.h"
#include "platform/FileDialog.h"
#include "platform/FrameWnd.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/ResourceFiles.h"
#include "res/resource.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cstring>

namespace {

// Floor division, for quarter points left of or above the image.
int FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient with operands of unlike sign must
    // go down by one: -2 / 8 gives 0 and becomes -1, while -8 / 8 is exact and stays -1.
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return static_cast<int>(q);
}

// An empty operand is ignored, not united. A dirty rectangle reset to {} can therefore start an
// accumulation without stretching the result to the point 0, 0.
CDibRect UnionRect(const CDibRect& a, const CDibRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The undo name of a recording tool.
UINT ToolUndoName(int nTool)
{
    switch (nTool) {
    case kToolPen: return IDS_UNDO_PAINT_PEN;
    case kToolStylus: return IDS_UNDO_PAINT_STYLUS;
    case kToolBrush: return IDS_UNDO_PAINT_BRUSH;
    case kToolFill: return IDS_UNDO_FILL_COLOR;
    case kToolLine: return IDS_UNDO_PAINT_LINE;
    case kToolRectangle: return IDS_UNDO_PAINT_RECTANGLE;
    // Tools without a recorded change get 0, which OnUpdateEditUndoRedo lists as an unknown
    // command.
    default: return 0;
    }
}

// The magnifier's choice for a zoom, -1 for a zoom the picker does not offer.
int ZoomChoice(int nZoom)
{
    // Inverse of kChoiceZooms: a zoom added here needs its entry there at the same index, and the
    // bound of 4 in OnChoiceClicked has to grow with it.
    switch (nZoom) {
    case 1: return 0;
    case 2: return 1;
    case 6: return 2;
    case 8: return 3;
    default: return -1;
    }
}

// Indexed by the magnifier's choice, so choice 2 means zoom 6, and ZoomChoice(6) has to give 2
// again.
constexpr int kChoiceZooms[] = {1, 2, 6, 8};
constexpr size_t kMaxUndoNameLength = 79;

} // namespace

// The range entries hand the command ID to their handler, which is how OnEditUndoRedo tells undo
// from redo. Clear and Cut use ranges of a single ID to share OnEditCut in the same way.
BEGIN_COMMAND_TABLE(CPaintView, CScrollView)
    ON_COMMAND(ID_PAINT_NEW_PICTURE, OnNewPicture)
    ON_COMMAND(ID_PAINT_NEW_TEXTURE, OnNewTexture)
    ON_COMMAND(ID_PAINT_SAVE, OnSave)
    ON_COMMAND(ID_PAINT_SAVE_AS, OnSaveAs)
    ON_COMMAND(ID_PAINT_ADJUST_COLOR, OnAdjustColor)
    ON_COMMAND_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, OnEditUndoRedo)
    ON_COMMAND(ID_PAINT_TOOL_CHOSEN, OnToolChosen)
    ON_COMMAND(ID_PAINT_CHOICE_CLICKED, OnChoiceClicked)
    ON_COMMAND(ID_PAINT_COLOR_CHANGED, OnColorChanged)
    ON_COMMAND(ID_PAINT_ATTRIBUTE_CHANGED, OnAttributeChanged)
    ON_UPDATE_COMMAND_UI(ID_PAINT_SAVE, OnUpdateSave)
    ON_UPDATE_COMMAND_UI(ID_PAINT_SAVE_AS, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_PAINT_NEW_PICTURE, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_PAINT_NEW_TEXTURE, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_PAINT_ADJUST_COLOR, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_UNDO, ID_EDIT_REDO, OnUpdateEditUndoRedo)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_POSITION, OnUpdatePositionPane)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SIZE, OnUpdateSizePane)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_CLEAR, OnEditCut)
    ON_COMMAND_RANGE(ID_EDIT_CUT, ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND_RANGE(ID_PAINT_FLIP_HORIZONTAL, ID_PAINT_FLIP_VERTICAL, OnFlip)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI_RANGE(ID_PAINT_FLIP_HORIZONTAL, ID_PAINT_FLIP_VERTICAL, OnUpdateAlways)
END_COMMAND_TABLE()

CPaintView::CPaintView() : m_pPaintTool(std::make_unique<CPaintTool>()), m_tracker(this)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves are needed without a pressed button too: they choose the cursor and feed the position
    // pane.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint event, so paintEvent has to cover every
    // exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InitResourceData();
    m_hCursorPaint = LoadCursorResource(IDC_PAINT_PAINT, Qt::CrossCursor);
    m_hCursorLine = LoadCursorResource(IDC_PAINT_LINE, Qt::CrossCursor);
    m_hCursorFill = LoadCursorResource(IDC_PAINT_FILL, Qt::PointingHandCursor);
    m_hCursorPick = LoadCursorResource(IDC_PAINT_PICK, Qt::CrossCursor);
    m_hCursorZoom = LoadCursorResource(IDC_PAINT_ZOOM, Qt::CrossCursor);
    m_undo.SetLimit(kUndoLimit);
    m_nSavedUndoState = m_undo.GetState();
    // The two callbacks are static and get the view back by casting their context pointer, so the
    // view has to outlive any call the tool makes.
    m_pPaintTool->Init(this, this, &CPaintView::PaintToolRedrawRect, &CPaintView::PaintToolIdle);
    // The start image: a white 256 x 256 picture named Picture1.
    NewBlankImage(kPaintPicture);
}

CPaintView::~CPaintView()
{
    // No cache entry keeps pointing at the committed image once it goes.
    UnbindCacheEntry(true);
    m_pPendingArea = nullptr;
    // The history's records point at this view; they go first.
    m_undo.Clear();
}

BOOL CPaintView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Bars and the frame -------------------------------------------------------------------

CCmdTarget* CPaintView::GetCommandFrame() const
{
    // Null when the top-level window is no command target, for instance while the view has no
    // frame around it; callers test for that.
    return dynamic_cast<CCmdTarget*>(window());
}

CPaintBar* CPaintView::GetPaintBar() const
{
    auto* frame = dynamic_cast<CFrameWnd*>(window());
    return frame != nullptr ? dynamic_cast<CPaintBar*>(frame->GetControlBar(ID_BAR_PAINT)) : nullptr;
}

CColorBar* CPaintView::GetColorBar() const
{
    auto* frame = dynamic_cast<CFrameWnd*>(window());
    return frame != nullptr ? dynamic_cast<CColorBar*>(frame->GetControlBar(ID_BAR_COLORS)) : nullptr;
}

// The paint bar decides while there is one. Without it the view falls back on m_nOwnTool, which
// SetCurrentTool and OnToolChosen keep up to date.
int CPaintView::GetCurrentTool() const
{
    if (CPaintBar* bar = GetPaintBar())
        return bar->GetCurrentTool();
    return m_nOwnTool;
}

// The tool whose choices the picker shows may differ from the current tool. OnToolDown takes the
// width from this one and the colour attributes from the current one.
int CPaintView::GetPickerTool() const
{
    if (CPaintBar* bar = GetPaintBar())
        if (bar->GetPicker().GetTool() > 0)
            return bar->GetPicker().GetTool();
    return GetCurrentTool();
}

void CPaintView::SetCurrentTool(int nTool)
{
    // Values outside the real tools are dropped here, because the tool number later serves as an
    // index into PaintToolTable.
    if (nTool <= kToolNone || nTool >= kToolCount)
        return;
    if (CPaintBar* bar = GetPaintBar())
        bar->SetCurrentTool(nTool);
    m_nOwnTool = nTool;
}

COLORREF CPaintView::GetDrawingColor() const
{
    return CColorBar::GetActiveColor();
}

void CPaintView::SetDrawingColor(COLORREF color)
{
    // The bar is told when it exists, so that its display can follow; otherwise the shared colour
    // is set directly, with the byte above the three colour components masked off.
    if (CColorBar* bar = GetColorBar())
        bar->SetActiveColor(color, 0);
    else
        g_ActiveColor = color & 0x00FFFFFFu;
}

// ---- Coordinates and zoom -----------------------------------------------------------------

POINT CPaintView::ClientToImage(POINT client) const
{
    // Undoes scrolling and margin, then divides by the zoom: at zoom 6 a point 13 pixels right of
    // the image's left edge lies in image pixel 2. Truncation also maps points just left of the
    // image to 0, so whether a point is inside has to be tested in client coordinates.
    const POINT s = GetScrollPosition();
    return {(client.x + s.x - kMargin) / m_nZoom, (client.y + s.y - kMargin) / m_nZoom};
}

CDibRect CPaintView::ClientToImageRect(const CRect& client) const
{
    const POINT s = GetScrollPosition();
    const LONG dx = s.x - kMargin, dy = s.y - kMargin;
    // The result covers each image pixel the client rectangle touches, with right and bottom
    // exclusive. At zoom 6, offsets 4 to 13 from the image's edge give 4 / 6 = 0 and 12 / 6 + 1 =
    // 3, that is pixels 0, 1 and 2. Nothing is clipped to the image here; OnToolDown and
    // WidenDrawRect do that for themselves.
    return {(client.left + dx) / m_nZoom, (client.top + dy) / m_nZoom, (client.right + dx - 1) / m_nZoom + 1,
            (client.bottom + dy - 1) / m_nZoom + 1};
}

// Exact counterpart of ClientToImageRect: edges are multiplied by the zoom, so no rounding occurs
// and neighbouring image rectangles meet without gaps on the screen.
CRect CPaintView::ImageToClientRect(const CDibRect& image) const
{
    const POINT s = GetScrollPosition();
    CRect r(image.left * m_nZoom, image.top * m_nZoom, image.right * m_nZoom, image.bottom * m_nZoom);
    r.OffsetRect(kMargin - s.x, kMargin - s.y);
    return r;
}

POINT CPaintView::ClientToQuarter(POINT client) const
{
    const POINT s = GetScrollPosition();
    // Quarter points count four to an image pixel, with the centre of pixel n at 4n. At zoom 8,
    // offset 4 gives 18 / 8 = 2, less 2 is 0, the centre of pixel 0; offset 12 gives 50 / 8 = 6,
    // less 2 is 4, the centre of pixel 1. At zoom 1, offset n gives exactly 4n. Flooring keeps the
    // steps even across the image's left and top edges.
    auto axis = [this](int64_t c) { return FloorDiv(4 * (c - kMargin) + 2, m_nZoom) - 2; };
    return {axis(static_cast<int64_t>(client.x) + s.x), axis(static_cast<int64_t>(client.y) + s.y)};
}

CRect CPaintView::GetImageClientRect() const
{
    return ImageToClientRect({0, 0, m_dibWork.GetWidth(), m_dibWork.GetHeight()});
}

CRect CPaintView::GetFrameRect() const
{
    CRect r = GetImageClientRect();
    // The frame lies one client pixel outside the image on each side. Code that turns a frame back
    // into an image size therefore subtracts 2 before dividing by the zoom.
    r.InflateRect(1, 1);
    return r;
}

void CPaintView::SetZoom(int nZoom)
{
    // The lower bound matters most: the coordinate functions divide by m_nZoom, which must never
    // become 0.
    nZoom = std::clamp(nZoom, 1, 64);
    SetScrollSizes(MM_TEXT, {m_dibWork.GetWidth() * nZoom + 2 * kMargin, m_dibWork.GetHeight() * nZoom + 2 * kMargin});
    m_nZoom = nZoom;
    // A zoom the picker does not offer, such as 4, leaves its choice as it was.
    if (const int choice = ZoomChoice(nZoom); choice >= 0)
        PaintToolTable[kToolZoom].choice = choice;
    // During a frame drag the rectangle holds the size being dragged and must not be overwritten.
    if (!m_tracker.IsTracking())
        m_tracker.m_rect = GetFrameRect();
    update();
}

void CPaintView::ZoomAt(int nZoom, POINT client)
{
    // The clicked image pixel has to be found before SetZoom, since the conversion depends on the
    // old zoom and scroll position. Afterwards that pixel is scrolled toward the middle of the
    // window: its place in the scroll area at the new zoom, less half the client size.
    const POINT p = ClientToImage(client);
    SetZoom(nZoom);
    const CRect c = GetClientRect();
    ScrollToPosition({p.x * m_nZoom + kMargin - c.Width() / 2, p.y * m_nZoom + kMargin - c.Height() / 2});
    // Only real magnifications are remembered, so that a magnifier click at zoom 1 has an enlarged
    // zoom to return to.
    if (m_nZoom > 1)
        m_nLastZoom = m_nZoom;
}

// ---- Drawing --------------------------------------------------------------------------------

CDibRect CPaintView::WidenDrawRect(const CDibRect& rect) const
{
    const int w = m_dibWork.GetWidth(), h = m_dibWork.GetHeight();
    CDibRect r{std::clamp(rect.left, 0, w), std::clamp(rect.top, 0, h), std::clamp(rect.right, 0, w),
               std::clamp(rect.bottom, 0, h)};
    if (r.IsEmpty())
        return r;
    // The width is rounded up to a multiple of four pixels: 5 becomes (5 + 3) / 4 * 4 = 8, so
    // columns 10 to 15 become 10 to 18.
    const int widened = (r.Width() + 3) / 4 * 4;
    // Where there is no room on the right, the rectangle grows to the left. In an image 256 wide,
    // 250 to 255 would end at 258 and becomes 247 to 255 instead. An image narrower than the
    // rounded width stops at column 0 and keeps an unrounded width.
    if (r.left + widened <= w)
        r.right = r.left + widened;
    else
        r.left = std::max(0, r.right - widened);
    return r;
}

void CPaintView::DrawArea(QPainter& painter, const CDibRect& rect)
{
    const CDibRect r = WidenDrawRect(rect);
    if (r.IsEmpty())
        return;
    const CRect c = ImageToClientRect(r);
    // Source and target are the same widened rectangle in image and client units, so the scale is
    // exactly m_nZoom on both axes, and nearest-pixel scaling keeps enlarged pixels as sharp
    // squares.
    DrawDib(painter, m_dibWork, QRect(c.left, c.top, c.Width(), c.Height()), QRect(r.left, r.top, r.Width(), r.Height()),
            DrawDibScale::Nearest);
}

void CPaintView::RedrawImageRect(const CDibRect& rect)
{
    // Widened as in DrawArea, so that the invalidated area matches what will be drawn. The update
    // is only queued; painting happens later from the work image as it is by then.
    const CDibRect r = WidenDrawRect(rect);
    if (r.IsEmpty())
        return;
    const CRect c = ImageToClientRect(r);
    update(QRect(c.left, c.top, c.Width(), c.Height()));
}

void CPaintView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    const CRect client = GetClientRect();
    const POINT s = GetScrollPosition();
    // The system window colour, as this window's palette carries it.
    const QColor window = palette().color(QPalette::Base);

    // Erasing: everything outside the scroll area in the window colour; the margin belongs to
    // the tracker, with a one-pixel frame in the window colour 5 pixels inside the area.
    const CSize total = GetTotalSize();
    // The whole scroll area in client coordinates. When it is smaller than the window, the strips
    // beyond it are filled separately below.
    const QRect area(-s.x, -s.y, total.cx, total.cy);
    const QRegion outside = QRegion(QRect(client.left, client.top, client.Width(), client.Height())).subtracted(area);
    for (const QRect& r : outside)
        painter.fillRect(r, window);
    const CRect image = GetImageClientRect();
    const QRect imageRect(image.left, image.top, image.Width(), image.Height());
    // The image's own rectangle is left out of the filling, so its pixels are not first wiped and
    // then redrawn, which would flicker.
    const QRegion margin = QRegion(area).subtracted(imageRect);
    for (const QRect& r : margin)
        painter.fillRect(r, window);
    // A pasted selection may reach beyond the image: the part outside shows no pixels.

    // The visible part of the image.
    const QRect part = exposed.intersected(imageRect);
    // QRect's right() and bottom() name the last pixel inside, while CRect's edges are exclusive,
    // hence the + 1. Only the exposed part is converted and drawn, which keeps strokes on a large
    // image cheap.
    if (!part.isEmpty())
        DrawArea(painter, ClientToImageRect(CRect(part.left(), part.top(), part.right() + 1, part.bottom() + 1)));

    // The tracker, its hatching fixed to the image.
    painter.setBrushOrigin((-s.x) & 7, (-s.y) & 7);
    // One of four states is drawn, in this order of precedence: a rubber band, a selection, a
    // frame being dragged, or the resting frame with its handles.
    if (m_bRubberBand) {
        CRect band = m_rectBand;
        // The band can be pulled up or to the left, giving negative sizes. Only the copy is put in
        // order; m_rectBand keeps its direction for the tracking code.
        band.NormalizeRect();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen makes QPainter's rectangle one pixel wider and higher than the size
        // given, so 1 is taken off, and the limit of 0 covers an empty band.
        painter.drawRect(band.left, band.top, std::max<LONG>(0, band.Width() - 1), std::max<LONG>(0, band.Height() - 1));
    } else if (HasSelection()) {
        // The selection's frame, without handles; not drawn while the selection is dragged.
        if (!m_bSelDrag) {
            // The one tracker serves both the selection and the image frame, so its rectangle is
            // set anew before drawing. It may still hold the selection afterwards, which is why
            // mousePressEvent sets the frame again before its hit test.
            m_tracker.m_rect = ImageToClientRect(m_rectSel);
            m_tracker.Draw(painter);
        }
    } else if (m_bFrameTracking) {
        // While dragged, the rectangle belongs to the tracker and is drawn as it stands, not
        // recomputed from the image.
        m_tracker.DrawTrackerRect(painter, m_tracker.m_rect);
    } else {
        m_tracker.m_rect = GetFrameRect();
        m_tracker.Draw(painter);
        const CRect& frame = m_tracker.m_rect;
        // Drawn after the tracker, so that this line covers the tracker's hatching along the
        // rectangle's edge.
        painter.setPen(window);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.left, frame.top, frame.Width() - 1, frame.Height() - 1);
    }
}

// ---- Library callbacks ----------------------------------------------------------------------

int CPaintView::PaintToolRedrawRect(void* pContext, const CDibRect& rect)
{
    auto* view = static_cast<CPaintView*>(pContext);
    view->RedrawImageRect(rect);
    // The same rectangle is both queued for repainting and added to the dirty area, so at the end
    // of a stroke or fill RecordDirty knows the extent of all that was reported.
    view->UniteDirty(rect);
    return 1;
}

int CPaintView::PaintToolIdle(void* pContext, unsigned, int)
{
    // Once per stroke move: the frame's idle update runs at once, so that the status panes
    // follow the mouse while it paints.
    auto* view = static_cast<CPaintView*>(pContext);
    if (auto* frame = dynamic_cast<CFrameWnd*>(view->GetCommandFrame())) {
        QEvent idle(static_cast<QEvent::Type>(GetIdleUpdateMessage()));
        // Sending, unlike posting, handles the event before returning. That allows an event on the
        // stack and brings the panes up to date within the move.
        QApplication::sendEvent(frame, &idle);
    }
    return 0;
}

void CPaintView::UniteDirty(const CDibRect& rect)
{
    m_rectDirty = UnionRect(m_rectDirty, rect);
}

// ---- Mouse, keys and cursors ----------------------------------------------------------------

void CPaintView::UpdateCursor(POINT client)
{
    // The handles come first because they lie outside the image, where the later test would show
    // the plain arrow. Only right, bottom and corner resize the image, the same three that
    // mousePressEvent accepts.
    const int hit = m_tracker.HitTest(client);
    if (hit == CRectTracker::hitBottomRight) {
        setCursor(Qt::SizeFDiagCursor);
        return;
    }
    if (hit == CRectTracker::hitRight) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    if (hit == CRectTracker::hitBottom) {
        setCursor(Qt::SizeVerCursor);
        return;
    }
    if (!GetImageClientRect().PtInRect(client)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    switch (GetCurrentTool()) {
    case kToolPen:
    case kToolStylus:
    case kToolBrush: setCursor(m_hCursorPaint); break;
    case kToolLine:
    case kToolRectangle:
    case kToolSelect: setCursor(m_hCursorLine); break;
    case kToolFill: setCursor(m_hCursorFill); break;
    case kToolPicker: setCursor(m_hCursorPick); break;
    case kToolZoom: setCursor(m_hCursorZoom); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void CPaintView::mousePressEvent(QMouseEvent* event)
{
    const QPoint q = event->position().toPoint();
    const POINT p{q.x(), q.y()};
    m_ptLastMouse = p;
    if (event->button() == Qt::RightButton) {
        // The right button cancels a shape, a frame drag or a selection's drag; a stroke simply
        // ends.
        if (m_nShapeTool != 0 || m_bFrameTracking || m_bRubberBand || m_bSelDrag) {
            CancelTracking();
            event->accept();
            return;
        }
        // With nothing to cancel, the press is left unaccepted, and a stroke in progress is not
        // disturbed.
        event->ignore();
        return;
    }
    // At most one kind of mouse work runs at a time. A further press during any of them is
    // dropped, so the flags tested here stay mutually exclusive.
    if (event->button() != Qt::LeftButton || m_bStroke || m_nShapeTool != 0 || m_bFrameTracking || m_bRubberBand
        || m_bSelDrag)
        return;
    setFocus(Qt::MouseFocusReason);
    m_nPressModifiers = event->modifiers();
    // While a selection exists it takes every left press, whatever the tool and wherever the
    // point, so neither tools nor frame handles react until it is gone.
    if (HasSelection()) {
        // Inside the selection: move it (Ctrl: a copy); elsewhere: a new rubber band.
        if (ImageToClientRect(m_rectSel).PtInRect(p))
            MoveSelection(p);
        else
            TrackSelection(p);
        return;
    }
    m_tracker.m_rect = GetFrameRect();
    const int hit = m_tracker.HitTest(p);
    if (hit == CRectTracker::hitBottomRight || hit == CRectTracker::hitRight || hit == CRectTracker::hitBottom) {
        // BeginTrack may decline, and only a started drag sets the flag. The grab keeps moves and
        // the release coming when the mouse leaves the window.
        if (m_tracker.BeginTrack(hit, p)) {
            m_bFrameTracking = TRUE;
            grabMouse();
            update();
        }
        return;
    }
    // Tools start only on the image itself; a press on the margin beside the handles does nothing.
    if (GetImageClientRect().PtInRect(p))
        OnToolDown(p);
}

void CPaintView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint q = event->position().toPoint();
    const POINT p{q.x(), q.y()};
    // Stored before any tracking runs, because PaintingMove can trigger the idle update, and the
    // position pane then reads this point.
    m_ptLastMouse = p;
    m_bMouseInside = TRUE;
    // Each kind of work uses up the move and returns, so the cursor chosen before the press stays
    // unchanged until the work is over.
    if (m_bStroke) {
        const POINT quarter = ClientToQuarter(p);
        m_pPaintTool->PaintingMove(quarter.x, quarter.y);
        return;
    }
    if (m_nShapeTool != 0) {
        MoveShape(p);
        return;
    }
    if (m_bFrameTracking) {
        m_tracker.TrackMove(p);
        return;
    }
    if (m_bRubberBand) {
        MoveRubberBand(p);
        return;
    }
    if (m_bSelDrag) {
        MoveSelectionDrag(p);
        return;
    }
    UpdateCursor(p);
}

void CPaintView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_bStroke) {
        EndStroke();
    } else if (m_nShapeTool != 0) {
        EndShape(TRUE);
    } else if (m_bRubberBand) {
        EndRubberBand(TRUE);
    } else if (m_bSelDrag) {
        EndSelectionDrag(TRUE);
    } else if (m_bFrameTracking) {
        // The flag goes down before the grab is released, so an UngrabMouse event arriving during
        // the release finds no drag left to cancel.
        m_bFrameTracking = FALSE;
        releaseMouse();
        const BOOL changed = m_tracker.EndTrack();
        // The dragged frame is copied before the tracker returns to the image's present frame; the
        // copy alone carries the new size.
        const CRect frame = m_tracker.m_rect;
        m_tracker.m_rect = GetFrameRect();
        // Back from frame to image pixels: 514 client pixels at zoom 2 give 512 / 2 = 256. A part
        // of a zoomed pixel is dropped, so 515 also gives 256.
        if (changed)
            ResizeImage((frame.Width() - 2) / m_nZoom, (frame.Height() - 2) / m_nZoom);
        update();
    }
}

void CPaintView::keyPressEvent(QKeyEvent* event)
{
    // Escape takes back unfinished shapes, frame drags, bands and selection drags, but not a
    // stroke, which falls through to the next test and is swallowed.
    if (event->key() == Qt::Key_Escape && (m_nShapeTool != 0 || m_bFrameTracking || m_bRubberBand || m_bSelDrag)) {
        CancelTracking();
        return;
    }
    if (m_nShapeTool != 0 || m_bFrameTracking || m_bStroke || m_bRubberBand || m_bSelDrag)
        return;  // other keys are swallowed while the mouse is at work
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // Delete goes through the frame's command routing, not straight to a handler, so it
        // reaches OnEditCut by way of the command table with ID_EDIT_CLEAR.
        if (CCmdTarget* frame = GetCommandFrame())
            AfxDispatchCommand(frame, ID_EDIT_CLEAR, CMD_CODE_ACCELERATOR);
        return;
    }
    CScrollView::keyPressEvent(event);
}

bool CPaintView::event(QEvent* event)
{
    // Losing the mouse ends a stroke (what was painted stays and is recorded) and cancels a
    // shape or a frame drag.
    if (event->type() == QEvent::UngrabMouse)
        EndMouseWork();
    return CScrollView::event(event);
}

// Also called when the view is hidden and before undo or redo, so that neither happens with work
// half done. A finished stroke becomes an undo record; the other kinds leave none.
void CPaintView::EndMouseWork()
{
    if (m_bStroke)
        EndStroke();
    else if (m_nShapeTool != 0 || m_bFrameTracking || m_bRubberBand || m_bSelDrag)
        CancelTracking();
}

void CPaintView::leaveEvent(QEvent* event)
{
    m_bMouseInside = FALSE;
    CScrollView::leaveEvent(event);
}

void CPaintView::hideEvent(QHideEvent* event)
{
    // This has to come before the tool is deactivated, since ending a stroke still calls the
    // tool's PaintingEnd.
    EndMouseWork();
    m_pPaintTool->Activate(false);
    CScrollView::hideEvent(event);
}

void CPaintView::showEvent(QShowEvent* event)
{
    m_pPaintTool->Activate(true);
    CScrollView::showEvent(event);
}

void CPaintView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_bStroke || m_nShapeTool != 0 || m_bFrameTracking || m_bRubberBand || m_bSelDrag)
        return;
    std::unique_ptr<QMenu> menu = LoadMenu(IDR_PAINT_CONTEXT);
    // The resource must hold a submenu as its first entry; that submenu, not the outer menu, is
    // what pops up.
    if (!menu || menu->actions().isEmpty() || menu->actions().first()->menu() == nullptr)
        return;
    // A menu opened by key has no useful mouse position and appears near the view's top left
    // corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(2, 2)) : event->globalPos();
    if (CCmdTarget* frame = GetCommandFrame())
        TrackPopupMenu(menu->actions().first()->menu(), at, frame);
}

// ---- Tools ------------------------------------------------------------------------------------

BOOL CPaintView::OnToolDown(POINT client)
{
    const int tool = GetCurrentTool();
    // 1. The visible part of the image; 2. the settings, in this order.
    const CRect c = GetClientRect();
    // The visible part in image pixels, cut to the image because margin and empty window area can
    // lie in view. It is handed to PaintingLoop as the stroke's limits.
    CDibRect clip = ClientToImageRect(c);
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    clip.right = std::min(clip.right, m_dibWork.GetWidth());
    clip.bottom = std::min(clip.bottom, m_dibWork.GetHeight());
    const PaintToolRecord& shown = PaintToolTable[GetPickerTool()];
    const PaintToolRecord& current = PaintToolTable[tool];
    // The width follows the choice of the tool shown in the picker: choice 0 gives 10, choice 3
    // gives 40.
    m_pPaintTool->SetToolWidth((shown.choice + 1) * 10, 2);
    m_pPaintTool->SetColor(GetDrawingColor());
    // The table holds the opposite sense of what the tool expects: an s1 of 255 becomes
    // transparency 0.
    m_pPaintTool->SetTransparency(255 - current.s1);
    m_pPaintTool->SetTolerance(current.s3);
    m_pPaintTool->SetWater(current.s2);

    const POINT image = ClientToImage(client);
    switch (tool) {
    case kToolPen:
    case kToolStylus:
    case kToolBrush: {
        // The style is the distance from kToolPen, giving 0 for the pen, so pen, stylus and brush
        // must keep consecutive numbers in the order the tool object expects.
        m_pPaintTool->SetToolStyle(tool - kToolPen);
        // Emptied before the stroke begins, because the redraw callback starts adding to it at
        // once. The rest of the stroke comes through mouseMoveEvent, and EndStroke closes it.
        m_rectDirty = {};
        m_bStroke = TRUE;
        m_nStrokeTool = tool;
        grabMouse();
        const POINT q = ClientToQuarter(client);
        m_pPaintTool->PaintingLoop(q.x, q.y, clip);
        return FALSE;
    }
    case kToolFill: {
        m_rectDirty = {};
        {
            CWaitCursor wait;
            // Four quarter points make a pixel, so pixel 3 is passed as 12, its centre in the
            // scale of ClientToQuarter.
            m_pPaintTool->FloodFill(image.x * 4, image.y * 4);
        }
        // A fill that changed nothing reports no rectangle and leaves no undo record.
        if (m_rectDirty.IsEmpty())
            return FALSE;
        RecordDirty(kToolFill);
        return TRUE;
    }
    case kToolLine:
    case kToolRectangle:
        m_pPaintTool->SetToolStyle(0);
        m_rectDirty = {};
        BeginShape(client, tool);
        return FALSE;
    case kToolPicker:
        SetDrawingColor(m_pPaintTool->PickColor(image.x, image.y));
        // Picker and magnifier work for a single click and then give way to the previous tool.
        SetCurrentTool(m_nPrevTool);
        return FALSE;
    case kToolSelect:
        TrackSelection(client);
        return FALSE;
    case kToolZoom:
        // A click toggles: any choice above 0 means the view is enlarged and goes back to 1;
        // choice 0 goes to the last enlarged zoom.
        ZoomAt(PaintToolTable[kToolZoom].choice > 0 ? 1 : m_nLastZoom, client);
        SetCurrentTool(m_nPrevTool);
        return FALSE;
    default:
        return FALSE;
    }
}

void CPaintView::EndStroke()
{
    if (!m_bStroke)
        return;
    // Lowered first, so that a nested call through EndMouseWork returns at once. The record is
    // made last, so that it includes anything PaintingEnd still reports as redrawn.
    m_bStroke = FALSE;
    m_pPaintTool->PaintingEnd();
    releaseMouse();
    RecordDirty(m_nStrokeTool);
}

void CPaintView::RecordDirty(int nTool)
{
    if (m_rectDirty.IsEmpty())
        return;
    const CDibRect rect = m_rectDirty;
    m_rectDirty = {};
    try {
        m_undo.BeginGroup(ToolUndoName(nTool));
        // The record is made from the rectangle alone; until it is made, the committed image still
        // holds the old pixels, which the handler below relies on to restore them.
        m_undo.AddAction(std::make_unique<CImageAreaAction>(this, rect), true);
        m_undo.EndGroup();
    } catch (const std::bad_alloc&) {
        // No memory for the record: the change cannot be kept, so it is taken back.
        m_undo.AbortGroup();
        CopyCommittedToWork(rect);
        RedrawImageRect(rect);
    }
}

void CPaintView::CopyCommittedToWork(const CDibRect& rect)
{
    const int w = m_dibWork.GetWidth(), h = m_dibWork.GetHeight();
    // One offset is used for both images, so they must agree in size and both have pixels;
    // otherwise nothing is copied.
    if (m_dibCommitted.GetWidth() != w || m_dibCommitted.GetHeight() != h || !m_dibWork.GetBits()
        || !m_dibCommitted.GetBits())
        return;
    const int left = std::clamp(rect.left, 0, w), right = std::clamp(rect.right, 0, w);
    const int top = std::clamp(rect.top, 0, h), bottom = std::clamp(rect.bottom, 0, h);
    if (left >= right)
        return;
    const size_t row = m_dibWork.GetRowLength();
    for (int y = top; y < bottom; ++y) {
        // Rows are stored bottom-up with two bytes to a pixel: in an image 256 high, y 0 is stored
        // row 255, and column 10 starts at byte 20 of its row.
        const size_t offset = static_cast<size_t>(h - 1 - y) * row + static_cast<size_t>(left) * 2;
        std::memcpy(m_dibWork.GetBits() + offset, m_dibCommitted.GetBits() + offset, static_cast<size_t>(right - left) * 2);
    }
}

void CPaintView::BeginShape(POINT client, int nTool)
{
    // Kept in image pixels, so the start stays on its pixel even if the view scrolls during the
    // drag.
    m_ptShapeStart = ClientToImage(client);
    // With an empty rectangle the first move has nothing to erase, and a click without a move ends
    // with nothing to record.
    m_pPaintTool->EmptyUpdatedRect();
    m_nShapeTool = nTool;
    grabMouse();
}

void CPaintView::MoveShape(POINT client)
{
    // Erase the previous rubber shape from the committed image, then draw the new one.
    const CDibRect erased = m_pPaintTool->UpdatedRect();
    if (!erased.IsEmpty())
        CopyCommittedToWork(erased);
    const POINT cur = ClientToImage(client);
    const POINT s = m_ptShapeStart;
    m_pPaintTool->MoveTo(s.x * 4, s.y * 4, 255);
    // Emptied again after MoveTo, so the rectangle describes only the lines drawn next, which is
    // what the following move has to erase.
    m_pPaintTool->EmptyUpdatedRect();
    if (m_nShapeTool == kToolLine) {
        m_pPaintTool->LineTo(cur.x * 4, cur.y * 4, 255);
    } else {
        // Four lines around the corners, ending at the start: across, down, back and up when
        // dragged toward the lower right.
        m_pPaintTool->LineTo(cur.x * 4, s.y * 4, 255);
        m_pPaintTool->LineTo(cur.x * 4, cur.y * 4, 255);
        m_pPaintTool->LineTo(s.x * 4, cur.y * 4, 255);
        m_pPaintTool->LineTo(s.x * 4, s.y * 4, 255);
    }
    // Both the old and the new place need repainting, or the erased shape would stay on the
    // screen.
    RedrawImageRect(UnionRect(erased, m_pPaintTool->UpdatedRect()));
}

void CPaintView::EndShape(BOOL bCommit)
{
    if (m_nShapeTool == 0)
        return;
    const int tool = m_nShapeTool;
    m_nShapeTool = 0;
    releaseMouse();
    const CDibRect updated = m_pPaintTool->UpdatedRect();
    m_pPaintTool->EmptyUpdatedRect();
    if (bCommit) {
        // Assigned, not united: the previews of earlier moves may have added their areas, but
        // those pixels are already restored, and only the last shape counts. Its pixels are in the
        // work image by now, so committing means just recording them.
        m_rectDirty = updated;
        RecordDirty(tool);
        return;
    }
    // A cancelled shape is wiped by copying its area back from the committed image.
    if (!updated.IsEmpty()) {
        CopyCommittedToWork(updated);
        RedrawImageRect(updated);
    }
}

// A stroke is not handled here; callers that can meet one, such as EndMouseWork, end it
// themselves.
void CPaintView::CancelTracking()
{
    if (m_bRubberBand)
        EndRubberBand(FALSE);
    if (m_bSelDrag)
        EndSelectionDrag(FALSE);
    if (m_nShapeTool != 0)
        EndShape(FALSE);
    if (m_bFrameTracking) {
        m_bFrameTracking = FALSE;
        releaseMouse();
        m_tracker.CancelTrack();
        m_tracker.m_rect = GetFrameRect();
        update();
    }
}

// ---- Commands -----------------------------------------------------------------------------------

void CPaintView::OnNewPicture()
{
    // A refusal from SaveModified keeps the present image and its changes.
    if (SaveModified())
        NewBlankImage(kPaintPicture);
}

void CPaintView::OnNewTexture()
{
    if (SaveModified())
        NewBlankImage(kPaintTexture);
}

void CPaintView::OnSave()
{
    SaveImage();
}

void CPaintView::OnSaveAs()
{
    CFileDialog dialog(FALSE, QStringLiteral("bmp"), GetImageName(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LoadString(IDS_PAINT_BITMAP_FILTER), this);
    if (dialog.DoModal() != IDOK)
        return;
    if (!WriteBitmap(dialog.GetPathName()))
        MessageBeep(MB_OK);
}

void CPaintView::OnAdjustColor()
{
    CColorDialog dialog(GetDrawingColor(), CC_FULLOPEN, this);
    if (dialog.DoModal() == IDOK)
        SetDrawingColor(dialog.GetColor());
}

void CPaintView::OnEditUndoRedo(UINT nID)
{
    // A stroke still under way is finished and recorded first, so that undo takes back that very
    // stroke.
    EndMouseWork();
    CWaitCursor wait;
    ClearSelection();
    const bool undo = nID == ID_EDIT_UNDO;
    const UINT count = AfxGetCurrentCommand().nCount;
    // The command may carry a number of steps, as from a drop-down list; 0 and 1 both mean one
    // step. The cap keeps the conversion to a signed count from overflowing.
    const int32_t n = count < 2 ? 1 : static_cast<int32_t>(std::min<UINT>(count, INT32_MAX));
    for (int32_t i = 0; i < n; ++i) {
        // Tested before every step, so a count larger than the history simply stops at its end.
        if ((undo ? m_undo.GetUndoCount() : m_undo.GetRedoCount()) == 0)
            break;
        try {
            if (undo)
                m_undo.Undo();
            else
                m_undo.Redo();
        } catch (const std::bad_alloc&) {
            // Steps already carried out remain; only the rest of the count is given up.
            MessageBeep(MB_OK);
            break;
        }
    }
    update();
}

void CPaintView::OnUpdateEditUndoRedo(CCmdUI* pCmdUI)
{
    const bool undo = pCmdUI->m_nID == ID_EDIT_UNDO;
    const int32_t count = undo ? m_undo.GetUndoCount() : m_undo.GetRedoCount();
    const BOOL enable = count > 0 ? TRUE : FALSE;
    if (pCmdUI->m_element == CCmdUI::Element::Control) {
        auto* action = qobject_cast<QAction*>(pCmdUI->m_pOther);
        // A control is touched only when its state really changes, since this handler runs on each
        // idle update, including those during a stroke.
        if (action == nullptr || action->isEnabled() != static_cast<bool>(enable))
            pCmdUI->Enable(enable);
    } else {
        pCmdUI->Enable(enable);
    }
    // Without a menu but with a list widget in its place, the call asks for the drop-down's
    // contents. Entry i is the name of step i, so the list has as many lines as there are steps
    // available.
    if (pCmdUI->m_pMenu == nullptr && pCmdUI->m_pSubMenu != nullptr)
        if (auto* list = qobject_cast<QListWidget*>(pCmdUI->m_pSubMenu))
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t nameId = undo ? m_undo.GetUndoNameId(i) : m_undo.GetRedoNameId(i);
                QString name = nameId != 0 ? LoadString(nameId) : QString();
                if (name.isEmpty())
                    name = LoadString(IDS_UNKNOWN_COMMAND);
                list->addItem(name.left(kMaxUndoNameLength));
            }
}

void CPaintView::OnToolChosen()
{
    const int tool = GetCurrentTool();
    // Only lasting tools are remembered; were the picker or magnifier stored, returning from them
    // would lead back to themselves.
    if (tool != kToolPicker && tool != kToolZoom)
        m_nPrevTool = tool;
    m_nOwnTool = tool;
    ClearSelection();
}

void CPaintView::OnChoiceClicked()
{
    if (GetCurrentTool() == kToolZoom) {
        const int choice = PaintToolTable[kToolZoom].choice;
        // The choice is checked before it indexes the four zooms; anything else falls back to 1.
        const int zoom = choice >= 0 && choice < 4 ? kChoiceZooms[choice] : 1;
        const CRect frame = GetFrameRect();
        const CRect client = GetClientRect();
        // A choice made in the picker has no clicked point, so half the smaller of image and
        // window size stands in: an image 256 wide in a window of 800 gives 128.
        ZoomAt(zoom, {std::min<LONG>(frame.Width() - 2, client.Width()) / 2,
                      std::min<LONG>(frame.Height() - 2, client.Height()) / 2});
        SetCurrentTool(m_nPrevTool);
        return;
    }
    RemixSelection();
}

void CPaintView::OnColorChanged()
{
    // A floating selection takes the new colour into its mask.
    RemixSelection();
}

void CPaintView::OnAttributeChanged()
{
    // A floating selection takes the new attributes into its mask.
    RemixSelection();
}

void CPaintView::OnUpdateSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsModified());
}

void CPaintView::OnUpdateAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CPaintView::OnUpdatePositionPane(CCmdUI* pCmdUI)
{
    // With a selection the pane shows its upper left corner in image pixels, wherever the mouse
    // is.
    if (HasSelection()) {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetText(QStringLiteral("%1, %2").arg(m_rectSel.left).arg(m_rectSel.top));
        return;
    }
    // During a stroke, shape or frame drag the last point counts even after a leave event, though
    // it must still lie on the image.
    const bool captured = m_bStroke || m_nShapeTool != 0 || m_bFrameTracking;
    const POINT p = m_ptLastMouse;
    if ((!m_bMouseInside && !captured) || !GetImageClientRect().PtInRect(p)) {
        pCmdUI->Enable(FALSE);
        return;
    }
    const POINT image = ClientToImage(p);
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(QStringLiteral("%1, %2").arg(image.x).arg(image.y));
}

void CPaintView::OnUpdateSizePane(CCmdUI* pCmdUI)
{
    if (HasSelection() || m_bRubberBand) {
        // The band is in client pixels and the selection in image pixels, so the latter is
        // converted first and one division by the zoom serves both. The absolute values below
        // allow for a band pulled backwards.
        CRect r = m_bRubberBand ? m_rectBand : ImageToClientRect(m_rectSel);
        pCmdUI->Enable(TRUE);
        pCmdUI->SetText(QStringLiteral("%1 x %2").arg(std::abs(r.Width()) / m_nZoom).arg(std::abs(r.Height()) / m_nZoom));
        return;
    }
    // During a drag this uses the same calculation as mouseReleaseEvent, so the pane shows the
    // size the release will apply.
    const CRect frame = m_tracker.IsTracking() ? m_tracker.m_rect : GetFrameRect();
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(QStringLiteral("%1 x %2").arg((frame.Width() - 2) / m_nZoom).arg((frame.Height() - 2) / m_nZoom));
}

// ---- Drop target --------------------------------------------------------------------------------

int CPaintView::OnQueryDrop(const QPoint&, CDragImage* pDrag)
{
    if (pDrag == nullptr)
        return DROP_REFUSED;
    if (pDrag->GetKind() == kDropTexture)
        return DROP_COPY;
    // A picture is loaded by its path in OnDoDrop, so one without a path is refused already here.
    if (pDrag->GetKind() == kDropPicture && !pDrag->GetPath().isEmpty())
        return DROP_COPY;
    return DROP_REFUSED;
}

void CPaintView::OnDoDrop(const QPoint&, CDragImage* pDrag)
{
    if (pDrag == nullptr || !SaveModified())
        return;
    const int kind = pDrag->GetKind();
    if (kind != kDropTexture && kind != kDropPicture)
        return;
    CWaitCursor wait;
    const QString name = pDrag->GetName();
    // From a gallery that shows categories: its selected tab is the image's category.
    QString category;
    bool fromGallery = false;
    // Both galleries are tried. The drag counts as theirs when it started in the gallery's window
    // or in any window inside it.
    for (int galleryKind : {kPaintPicture, kPaintTexture})
        if (IObjectGallery* gallery = GetImageGallery(galleryKind); gallery != nullptr && gallery->GetBarWindow() != nullptr
            && pDrag->GetSource() != nullptr
            && (pDrag->GetSource() == gallery->GetBarWindow() || gallery->GetBarWindow()->isAncestorOf(pDrag->GetSource()))) {
            category = gallery->GetSelectedCategory();
            // An empty category is treated as none, and the loader then gets a null pointer, just
            // as it does for an empty name.
            fromGallery = !category.isEmpty();
        }
    LoadImageFile(pDrag->GetPath(), kind == kDropTexture ? kPaintTexture : kPaintPicture, name.isEmpty() ? nullptr : &name,
                  fromGallery ? &category : nullptr);
}
