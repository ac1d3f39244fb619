/*
 * Lays out, draws and scrolls a row of slanted tabs, with an optional grip and scroll bar to their
 * right. A resize derives slant, overlap and fonts from the height, then MeasureTabs places the
 * tabs from m_nTabsStart and ScrollTabs shifts them into the span between arrows and grip. Tab
 * coordinates already include the scroll offset, so drawing and hit testing use them directly.
 * Changes to the tabs update the selection, measure again and only then notify the owner, who
 * therefore sees finished state. The grip widget passes its mouse moves to the strip, which keeps
 * the split as a fraction of its width.
 */
#include "platform/TabStrip.h"

#include "platform/CmdTarget.h"
#include "platform/FrameWnd.h"
#include "platform/StringTable.h"
#include "platform/SysColor.h"
#include "platform/WndId.h"

#include "res/resource.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

#include <algorithm>

namespace {

inline constexpr int kGripWidth = 7;

QFont MakeTabFont(int nPixelHeight, bool bBold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // A very low strip can ask for zero or fewer pixels, which is no valid pixel size for a font.
    font.setPixelSize(std::max(1, nPixelHeight));
    font.setWeight(bBold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace

CSplitGripper::CSplitGripper(CTabStrip* pStrip) : QWidget(pStrip), m_pStrip(pStrip)
{
    setCursor(Qt::SplitHCursor);
}

void CSplitGripper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect rc = rect();
    // Outer edge: button face top-left, frame bottom-right; inner edge: highlight and shadow.
    auto draw3dRect = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        // The top and left lines stop one pixel short, so the bottom-right colour owns the
        // top-right and bottom-left corners.
        painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    };
    draw3dRect(rc, GetSysQColor(COLOR_BTNFACE), GetSysQColor(COLOR_WINDOWFRAME));
    const QRect inner = rc.adjusted(1, 1, -1, -1);
    draw3dRect(inner, GetSysQColor(COLOR_BTNHIGHLIGHT), GetSysQColor(COLOR_BTNSHADOW));
    // Two one-pixel edges on each side leave 3 of the grip's 7 pixels of width for the face.
    painter.fillRect(inner.adjusted(1, 1, -1, -1), GetSysQColor(COLOR_BTNFACE));
}

void CSplitGripper::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Screen points are used because the grip itself moves during the drag, which would shift
    // positions measured in its own coordinates.
    m_pStrip->BeginGripDrag(event->globalPosition().toPoint());
}

void CSplitGripper::mouseMoveEvent(QMouseEvent* event)
{
    m_pStrip->MoveGripDrag(event->globalPosition().toPoint());
}

void CSplitGripper::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pStrip->EndGripDrag();
}

CTabStrip::CTabStrip() = default;

CTabStrip::~CTabStrip() = default;

int CTabStrip::ScrollBarExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

BOOL CTabStrip::Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID)
{
    // The style must be stored before setGeometry, since the resize handler reads it for the
    // character height.
    m_dwStyle = dwStyle;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    setAutoFillBackground(false);
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and the prompt for the tab
    // under the cursor would not appear.
    setMouseTracking(true);

    auto makeArrow = [this](Qt::ArrowType arrow, int nDirection) {
        auto* pButton = new QToolButton(this);
        pButton->setArrowType(arrow);
        pButton->setAutoRepeat(false);
        pButton->setFocusPolicy(Qt::NoFocus);
        // The arrows start disabled; ScrollTabs enables them once the tabs are wider than their
        // span.
        pButton->setEnabled(false);
        QObject::connect(pButton, &QToolButton::clicked, this, [this, nDirection] { ScrollTabs(nDirection); });
        return pButton;
    };
    // The arrows have to exist before the first resize event, which places them without a null
    // check.
    m_pSpinLeft = makeArrow(Qt::LeftArrow, -1);
    m_pSpinRight = makeArrow(Qt::RightArrow, 1);
    if (dwStyle & TSS_SCROLLBAR) {
        m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
        m_pGripper = new CSplitGripper(this);
    }

    QRect rc = rect;
    if (dwStyle & TSS_FIXEDHEIGHT)
        rc.setHeight(ScrollBarExtent() + ((dwStyle & TSS_FACE) ? 1 : 0));
    setGeometry(rc);
    // A child added to a visible parent stays hidden until it is shown; otherwise it appears
    // together with the parent.
    if (pParent != nullptr && pParent->isVisible())
        show();
    return TRUE;
}

QScrollBar* CTabStrip::GetScrollBarCtrl() const
{
    return m_pScrollBar;
}

QWidget* CTabStrip::GetGripper() const
{
    return m_pGripper;
}

CCmdTarget* CTabStrip::GetOwner() const
{
    if (m_pOwner != nullptr)
        return m_pOwner;
    // With no owner set, the nearest ancestor that is a command target gets the notifications; if
    // there is none, Notify drops them.
    for (QWidget* pWnd = parentWidget(); pWnd != nullptr; pWnd = pWnd->parentWidget())
        if (auto* pTarget = dynamic_cast<CCmdTarget*>(pWnd))
            return pTarget;
    return nullptr;
}

void CTabStrip::Notify(int nCode)
{
    if (CCmdTarget* pOwner = GetOwner())
        pOwner->OnCmdMsg(GetDlgCtrlID(this), nCode, nullptr, nullptr);
}

int CTabStrip::GetCharHeight() const
{
    return m_bHaveFonts ? m_fontBold.pixelSize() : 0;
}

int CTabStrip::InsertItem(int nIndex, const QString& name, void* pData)
{
    nIndex = std::clamp(nIndex, 0, GetItemCount());
    const bool bWasEmpty = m_tabs.empty();
    m_tabs.insert(m_tabs.begin() + nIndex, Tab{name, 0, 0, 0, 0, pData});
    // The same tab stays selected when one is inserted at or before it: with selection 2, an
    // insert at 1 makes it 3. In an empty strip the selection goes from -1 to 0, so the first tab
    // is selected at once. Either way the index changes and the owner is told.
    const bool bMoveSelection = bWasEmpty || nIndex <= m_nSelection;
    if (bMoveSelection)
        ++m_nSelection;
    MeasureTabs();
    update();
    if (bMoveSelection)
        Notify(TSN_SELCHANGE);
    return nIndex;
}

void CTabStrip::DeleteItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return;
    m_tabs.erase(m_tabs.begin() + nIndex);
    // Deleting before the selection keeps the same tab selected under a lower index. Deleting the
    // selected tab selects its left neighbour, or the new first tab if it was at index 0. When the
    // last tab goes, the selection becomes -1. The data pointer is not freed, so it stays the
    // caller's to release.
    const bool bMoveSelection = nIndex <= m_nSelection;
    if (bMoveSelection) {
        --m_nSelection;
        if (m_nSelection < 0 && !m_tabs.empty())
            m_nSelection = 0;
    }
    MeasureTabs();
    update();
    if (bMoveSelection)
        Notify(TSN_SELCHANGE);
}

// Unlike DeleteItem, this clears the selection without notifying the owner.
void CTabStrip::DeleteAllItems()
{
    m_tabs.clear();
    m_nSelection = -1;
    MeasureTabs();
    update();
}

void CTabStrip::SetCurSel(int nIndex, BOOL bNotify)
{
    // The value -1 is accepted and clears the selection. Choosing the current tab again does
    // nothing, so no notification is sent for it.
    if (nIndex == m_nSelection || nIndex < -1 || nIndex >= GetItemCount())
        return;
    m_nSelection = nIndex;
    ScrollTabs(0);
    update();
    if (bNotify)
        Notify(TSN_SELCHANGE);
}

void* CTabStrip::GetItemText(int nIndex, QString* pName, QRect* pRect) const
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return nullptr;
    const Tab& tab = m_tabs[static_cast<size_t>(nIndex)];
    if (pName != nullptr)
        *pName = tab.name;
    // A tab's right and bottom lie just outside it, while these QRect corners are inclusive. Left
    // 10 and right 60 therefore give a width of 50.
    if (pRect != nullptr)
        *pRect = QRect(QPoint(tab.left, tab.top), QPoint(tab.right - 1, tab.bottom - 1));
    return tab.pData;
}

void CTabStrip::SetItemText(int nIndex, const QString& name)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return;
    m_tabs[static_cast<size_t>(nIndex)].name = name;
    MeasureTabs();
    update();
}

void CTabStrip::resizeEvent(QResizeEvent*)
{
    const int h = height();
    if (h <= 0)
        return;
    // The grip goes first, because its position is the end of the span that ScrollTabs works with
    // below.
    if (m_pGripper != nullptr)
        PlaceGrip();
    // Slant, overlap, arrows and fonts depend on the height, so a change of width alone only needs
    // the scroll position checked. The initial -1 makes the first resize take the full path.
    if (m_nSizedHeight == h) {
        ScrollTabs(0);
    } else {
        m_nSizedHeight = h;
        // A height of 17 gives a slant of 8, an overlap of 8 * 4 / 3 + 1 = 11 in integer
        // arithmetic, and a character height of 12, or 11 with TSS_FACE.
        m_nSlant = (h - 1) / 2;
        m_nOverlap = m_nSlant * 4 / 3 + 1;
        const int extent = ScrollBarExtent();
        m_pSpinLeft->setGeometry(0, 0, extent, h);
        m_pSpinRight->setGeometry(extent, 0, extent, h);
        const int charHeight = h - 5 - ((m_dwStyle & TSS_FACE) ? 1 : 0);
        m_fontNormal = MakeTabFont(charHeight, false);
        m_fontBold = MakeTabFont(charHeight, true);
        m_bHaveFonts = true;
        MeasureTabs();
    }
    update();
}

void CTabStrip::MeasureTabs()
{
    // Before the first resize there are no fonts to measure with. Tabs inserted by then keep zero
    // rectangles until the resize handler calls this again.
    if (!m_bHaveFonts)
        return;
    // Widths are taken from the bold font even for tabs drawn in the normal one, so a tab keeps
    // its width when it is selected and its neighbours do not move.
    const QFontMetrics metrics(m_fontBold);
    int x = m_nTabsStart;
    for (Tab& tab : m_tabs) {
        tab.left = x;
        // With a slant of 8 and a name 40 pixels wide, a tab is 8 + 16 + 40 = 64 wide. With an
        // overlap of 11 the next one starts 53 pixels after it.
        tab.right = x + 8 + 2 * m_nSlant + metrics.horizontalAdvance(tab.name);
        tab.top = 0;
        tab.bottom = height();
        x = tab.right - m_nOverlap;
    }
    m_nTabsEnd = x + m_nOverlap;
    // The row was laid out from the old scroll position, which may no longer suit the new widths.
    ScrollTabs(0);
}

int CTabStrip::GetSpanStart() const
{
    return m_pSpinRight != nullptr ? m_pSpinRight->geometry().right() + 1 : 0;
}

int CTabStrip::GetSpanEnd() const
{
    return m_pGripper != nullptr ? m_pGripper->x() : width();
}

// Works out one shift for the whole row, where a positive shift moves the tabs to the right. The
// steps build on each other: align a cut tab, close gaps at the ends, then, for direction 0 only,
// bring the selection into view. An arrow click may therefore scroll the selected tab out of
// sight.
void CTabStrip::ScrollTabs(int nDirection)
{
    const int spanStart = GetSpanStart();
    const int spanEnd = GetSpanEnd();
    int shift = 0;
    if (nDirection != 0) {
        const int edge = nDirection > 0 ? spanEnd : spanStart;
        // The tab cut by the edge; past either end of the tabs there is none and nothing moves.
        for (const Tab& tab : m_tabs) {
            // Half the overlap is taken off both sides so that a tab already aligned with the edge
            // does not count as cut, and the next click takes its neighbour. With overlap 11 and
            // edge 234, a tab from 200 to 264 matches (205 < 234 <= 259) and a click to the right
            // shifts the row by 234 - 264 = -30.
            if (tab.left + m_nOverlap / 2 < edge && edge <= tab.right - m_nOverlap / 2) {
                shift = edge - (nDirection > 0 ? tab.right : tab.left);
                break;
            }
        }
    }
    // This is the span as seen from the unshifted tabs, so it can be compared with the row's
    // current ends. A start left of the row would leave a gap before the first tab, which is then
    // aligned with the span. A gap after the last tab is closed only as far as tabs are hidden on
    // the left: with a span of 34 to 234 and a row from -66 to 184, the shift is min(100, 50) =
    // 50.
    const int start = spanStart - shift;
    const int end = spanEnd - shift;
    if (start < m_nTabsStart)
        shift = spanStart - m_nTabsStart;
    else if (start > m_nTabsStart && end > m_nTabsEnd)
        shift += std::min(start - m_nTabsStart, end - m_nTabsEnd);
    if (nDirection == 0 && m_nSelection >= 0 && m_nSelection < GetItemCount()) {
        const Tab& sel = m_tabs[static_cast<size_t>(m_nSelection)];
        if (sel.right + shift > spanEnd)
            shift = spanEnd - sel.right;
        // The left side is tested last, so a selected tab wider than the span shows its beginning.
        if (sel.left + shift < spanStart)
            shift = spanStart - sel.left;
    }
    // The shift does not alter the row's width, so this can be decided before it is applied.
    const bool bAllFit = m_nTabsEnd - m_nTabsStart <= spanEnd - spanStart;
    if (m_pSpinLeft != nullptr) {
        m_pSpinLeft->setEnabled(!bAllFit);
        m_pSpinRight->setEnabled(!bAllFit);
    }
    if (shift != 0) {
        m_nTabsStart += shift;
        m_nTabsEnd += shift;
        for (Tab& tab : m_tabs) {
            tab.left += shift;
            tab.right += shift;
        }
        update();
    }
}

int CTabStrip::HitTest(const QPoint& pt) const
{
    // A tab is widest at the top and its sides run inward by one pixel for every two rows. Three
    // pixels from the left end, rows 0 to 6 belong to the tab; in the last column on the right,
    // only rows 0 and 1 do.
    auto contains = [this, &pt](const Tab& tab) {
        const int x = pt.x();
        const int y = pt.y();
        if (x < tab.left || x >= tab.right || y < tab.top || y >= tab.bottom)
            return false;
        if (x < tab.left + m_nSlant)
            return y - tab.top <= 2 * (x - tab.left);
        if (x < tab.right - m_nSlant)
            return true;
        return y - tab.top < 2 * (tab.right - x);
    };
    // The search follows the painting order from the top down: the selected tab is drawn last, and
    // among the others a higher index covers a lower one.
    if (m_nSelection >= 0 && m_nSelection < GetItemCount() && contains(m_tabs[static_cast<size_t>(m_nSelection)]))
        return m_nSelection;
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (contains(m_tabs[static_cast<size_t>(i)]))
            return i;
    return -1;
}

void CTabStrip::PlaceGrip()
{
    if (m_pGripper == nullptr)
        return;
    const int w = width();
    int x = 0;
    // Position over range is a fraction of the free width, so the split keeps its proportion when
    // the strip is resized. The initial 1 of 3 puts the grip at 100 in a strip 307 wide.
    if (m_nGripRange > 0)
        x = MulDiv(w - kGripWidth, std::clamp(m_nGripPos, 0, m_nGripRange), m_nGripRange);
    // In a strip narrower than the grip the upper limit becomes 0 instead of negative, as clamp
    // needs limits in order.
    x = std::clamp(x, 0, std::max(0, w - kGripWidth));
    m_pGripper->setGeometry(x, 0, kGripWidth, height());
    m_pScrollBar->setGeometry(x + kGripWidth, 0, std::max(0, w - x - kGripWidth), height());
}

void CTabStrip::BeginGripDrag(const QPoint& ptScreen)
{
    m_bGripDrag = true;
    m_ptDrag = ptScreen;
    // The fraction is restated in pixels, so that one pixel of mouse movement is one step of the
    // position.
    m_nGripRange = width() - kGripWidth;
    m_nGripPos = m_pGripper != nullptr ? m_pGripper->x() : 0;
}

void CTabStrip::MoveGripDrag(const QPoint& ptScreen)
{
    if (!m_bGripDrag)
        return;
    // The position may run past the range; only PlaceGrip limits it. With range 300, a move from
    // 290 to 320 holds the grip at 300, and it stays there until the cursor has come back by more
    // than 20.
    m_nGripPos += ptScreen.x() - m_ptDrag.x();
    m_ptDrag = ptScreen;
    PlaceGrip();
    update();
}

void CTabStrip::EndGripDrag()
{
    if (!m_bGripDrag)
        return;
    m_bGripDrag = false;
    // The tabs stay where they are during the drag and are fitted to the new span once, at its
    // end.
    ScrollTabs(0);
}

void CTabStrip::mousePressEvent(QMouseEvent* event)
{
    const int nHit = HitTest(event->position().toPoint());
    if (nHit < 0) {
        // An ignored mouse event goes on to the parent widget. Presses of other buttons on a tab
        // are kept here but select nothing.
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton)
        SetCurSel(nHit, TRUE);
}

void CTabStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (HitTest(event->position().toPoint()) < 0) {
        event->ignore();
        return;
    }
    // The first press of the double click has already selected this tab, so the owner can ask for
    // the current selection.
    if (event->button() == Qt::LeftButton)
        Notify(TSN_DBLCLK);
}

void CTabStrip::mouseMoveEvent(QMouseEvent* event)
{
    const bool bOverTab = HitTest(event->position().toPoint()) >= 0;
    ShowTabPrompt(bOverTab);
    if (!bOverTab)
        event->ignore();
}

void CTabStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (HitTest(event->position().toPoint()) < 0)
        event->ignore();
}

void CTabStrip::leaveEvent(QEvent*)
{
    // The cursor can leave the strip straight from a tab, and no further move event would then
    // take the prompt away.
    ShowTabPrompt(false);
}

// The frame's message pane shows the status half of the strip's string while the cursor
// rests on a tab, and the idle message again once it leaves the tabs.
void CTabStrip::ShowTabPrompt(bool bOverTab)
{
    // Mouse moves come in quick succession; the frame's text is set only when the cursor enters or
    // leaves the tabs.
    if (bOverTab == m_bPromptShown)
        return;
    m_bPromptShown = bOverTab;
    for (QWidget* pWnd = parentWidget(); pWnd != nullptr; pWnd = pWnd->parentWidget()) {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(pWnd)) {
            if (bOverTab)
                pFrame->SetMessageText(LoadStatusPrompt(GetDlgCtrlID(this)));
            else
                pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
            return;
        }
    }
}

bool CTabStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(event);
        const QString tip = LoadToolTip(GetDlgCtrlID(this));
        // The tip belongs to the tabs alone, so one still showing is hidden when the cursor rests
        // beside them.
        if (HitTest(pHelp->pos()) >= 0 && !tip.isEmpty())
            QToolTip::showText(pHelp->globalPos(), tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void CTabStrip::DrawTab(QPainter& painter, const Tab& tab, bool bShadow) const
{
    const int l = tab.left;
    const int t = tab.top;
    const int r = tab.right;
    const int b = tab.bottom;
    const int s = m_nSlant;
    // The top edge lies one row above the strip and is clipped away, so the polygon shows only its
    // sides and bottom. The line along the top is drawn by paintEvent.
    const QPoint points[4] = {{l - 1, t - 1}, {l + s, b - 1}, {r - s - 1, b - 1}, {r, t - 1}};
    painter.drawPolygon(points, 4);
    // The caller's pen is put back at the end, because several tabs are drawn in turn with the one
    // outline pen.
    const QPen outline = painter.pen();
    if (bShadow) {
        painter.setPen(QPen(GetSysQColor(COLOR_BTNSHADOW), 0));
        painter.drawLine(l + s, b - 2, r - s - 1, b - 2);
        painter.drawLine(r - 1, t - 1, r - s - 2, b - 1);
    }
    painter.setPen(GetSysQColor(COLOR_WINDOWTEXT));
    // Between the slants there is the measured text width plus 8 pixels, which centring divides
    // into 4 on each side in the bold font.
    const QRect text(QPoint(l + s, t + 1), QPoint(r - s - 1, b - 2));
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, tab.name);
    painter.setPen(outline);
}

void CTabStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect rc = rect();
    painter.fillRect(rc, GetSysQColor(COLOR_BTNFACE));
    if (!m_bHaveFonts)
        return;
    const bool bFace = (m_dwStyle & TSS_FACE) != 0;
    const QPen framePen(GetSysQColor(COLOR_WINDOWFRAME), 0);
    painter.setPen(framePen);
    painter.setBrush(GetSysQColor(COLOR_BTNFACE));
    painter.setFont(m_fontNormal);
    // The order makes the picture: the other tabs first, then the line along the top across them,
    // and the selected tab last. Its fill covers its part of that line, so it looks joined to the
    // area above the strip.
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != m_nSelection)
            DrawTab(painter, m_tabs[static_cast<size_t>(i)], true);
    if (bFace) {
        painter.setPen(QPen(GetSysQColor(COLOR_BTNSHADOW), 0));
        painter.drawLine(rc.left(), 0, rc.right(), 0);
        painter.setPen(framePen);
        painter.drawLine(rc.left(), 1, rc.right(), 1);
    } else {
        painter.setPen(framePen);
        painter.drawLine(rc.left(), 0, rc.right(), 0);
    }
    if (m_nSelection >= 0 && m_nSelection < GetItemCount()) {
        painter.setPen(framePen);
        painter.setFont(m_fontBold);
        painter.setBrush(GetSysQColor(bFace ? COLOR_BTNFACE : COLOR_WINDOW));
        DrawTab(painter, m_tabs[static_cast<size_t>(m_nSelection)], bFace);
    }
}
