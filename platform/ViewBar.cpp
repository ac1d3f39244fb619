/*
 * Keeps a dock bar's remembered sizes in step with what is on screen. sizeHint turns the bar's
 * place into a mode for CalcDynamicLayout, and OnPlaceChanged commits the present size through the
 * same function. The remembered sizes are client sizes, so borders are added when answering and
 * taken off when storing. A floating resize hands over its whole size in s_sizeShared.
 */
#include "platform/ViewBar.h"

#include "platform/FrameWnd.h"
#include "platform/View.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLayout>

#include <algorithm>

QSize CViewBar::s_sizeShared;

namespace {

constexpr int kMinFloatingClient = 8;

} // namespace

CViewBar::CViewBar()
{
    // Floating and docked bars have different minimum sizes, so the limit is set anew at each
    // switch.
    connect(this, &QDockWidget::topLevelChanged, this, [this] { FollowFloating(); });
}

BOOL CViewBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID, CCreateContext* pContext)
{
    if (!CDockControlBar::Create(pParent, dwStyle | CBRS_SIZE_DYNAMIC | CBRS_FLYBY, nID))
        return FALSE;
    return OnCreateBar(pContext);
}

BOOL CViewBar::OnCreateBar(CCreateContext*)
{
    return TRUE;
}

QWidget* CViewBar::GetHostedWindow() const
{
    QWidget* hosted = widget();
    if (hosted == nullptr || GetDlgCtrlID(hosted) == AFX_IDW_PANE_FIRST)
        return hosted;
    // A bar that lays out more than its view keeps the view as a child of its own beside the
    // content window.
    return GetDlgItem(this, AFX_IDW_PANE_FIRST);
}

void CViewBar::SetHostedWindow(QWidget* pWnd)
{
    SetDlgCtrlID(pWnd, AFX_IDW_PANE_FIRST);
    // The rows share their length in proportion to the bars' lengths, and a bar may shrink to
    // its borders (Qt takes a minimum of 0 as none, so 1 px stands for it).
    pWnd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pWnd->setMinimumSize(1, 1);
    pWnd->installEventFilter(this);
    // A press goes to the widget under the pointer, so the children are watched too. Only those
    // that exist now get the filter, so build pWnd first.
    for (QWidget* child : pWnd->findChildren<QWidget*>())
        child->installEventFilter(this);
    setWidget(pWnd);
}

void CViewBar::EnableDocking(DWORD dwDockStyle)
{
    CDockControlBar::EnableDocking(dwDockStyle);
    // Only the far edges move: with left at 10 and a width of 300, right becomes 310. The docked
    // modes read their length from this rectangle.
    m_rectMRUDockPos.right = m_rectMRUDockPos.left + m_nFloatWidth;
    m_rectMRUDockPos.bottom = m_rectMRUDockPos.top + m_nFloatHeight;
}

QSize CViewBar::GetBorderSize() const
{
    QWidget* hosted = widget();
    if (layout() == nullptr)
        return {0, 0};
    const QSize content = hosted != nullptr ? hosted->minimumSize() : QSize(0, 0);
    const QSize whole = layout()->minimumSize();
    // What the layout's minimum needs beyond the content's own is border: 7 × 25 against 1 × 1
    // gives 6 × 24.
    return {std::max(0, whole.width() - content.width()), std::max(0, whole.height() - content.height())};
}

QSize CViewBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    const QSize border = GetBorderSize();
    const int bx = border.width();
    const int by = border.height();
    if (dwMode & LM_COMMIT) {
        if (dwMode & LM_HORZDOCK) {
            // With a border height of 24, a docked height of 124 is kept as 100; a bar thinner
            // than its borders is kept as 0.
            m_nHorzDockHeight = std::max(0, nLength - by);
        } else if (dwMode & LM_VERTDOCK) {
            m_nVertDockWidth = std::max(0, nLength - bx);
        } else if (s_sizeShared.width() > 0 && s_sizeShared.height() > 0) {
            m_nFloatWidth = std::max(kMinFloatingClient, s_sizeShared.width() - bx);
            m_nFloatHeight = std::max(kMinFloatingClient, s_sizeShared.height() - by);
            // Zeroed once used, so a later floating commit without a new size changes nothing.
            s_sizeShared = QSize(0, 0);
        }
        return {m_nFloatWidth, m_nFloatHeight};
    }
    // The first matching mode wins. LM_HORZ alone matches none and reaches the last case, where
    // nLength is the new whole width.
    if (dwMode & LM_MRUWIDTH)
        return {m_nFloatWidth + bx, m_nFloatHeight + by};
    if (dwMode & LM_HORZDOCK)
        return {m_rectMRUDockPos.right - m_rectMRUDockPos.left, m_nHorzDockHeight + by};
    if (dwMode & LM_VERTDOCK)
        return {m_nVertDockWidth + bx, m_rectMRUDockPos.bottom - m_rectMRUDockPos.top};
    if (dwMode & LM_LENGTHY) {
        s_sizeShared = QSize(m_nFloatWidth + bx, nLength);
        return s_sizeShared;
    }
    s_sizeShared = QSize(nLength, m_nFloatHeight + by);
    return s_sizeShared;
}

QSize CViewBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    DWORD mode = bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK;
    if (bStretch)
        mode |= LM_STRETCH;
    return CalcDynamicLayout(-1, mode);
}

QSize CViewBar::sizeHint() const
{
    // The cast is needed because CalcDynamicLayout can store sizes; with the modes used here it
    // only reads them.
    auto* self = const_cast<CViewBar*>(this);
    if (IsFloating())
        return self->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
    const UINT site = GetDockingFrame() != nullptr ? GetDockingFrame()->GetDockBarID(self) : 0;
    if (site == AFX_IDW_DOCKBAR_LEFT || site == AFX_IDW_DOCKBAR_RIGHT)
        return self->CalcFixedLayout(FALSE, FALSE);
    return self->CalcFixedLayout(FALSE, TRUE);
}

void CViewBar::OnPlaceChanged()
{
    CDockControlBar::OnPlaceChanged();
    // A bar that is not on screen must not overwrite the remembered sizes with a size nobody saw.
    if (!IsInDockBar() || !window()->isVisible() || isHidden())
        return;
    if (IsFloating()) {
        // size() includes the borders, and the commit removes them: 312 × 224 with borders of 12 ×
        // 24 stores 300 × 200.
        s_sizeShared = size();
        CalcDynamicLayout(0, LM_COMMIT);
        return;
    }
    // Docked: the thickness across the site is the one the bar has now.
    const UINT site = GetDockingFrame() != nullptr ? GetDockingFrame()->GetDockBarID(this) : 0;
    if (site == AFX_IDW_DOCKBAR_TOP || site == AFX_IDW_DOCKBAR_BOTTOM)
        CalcDynamicLayout(height(), LM_COMMIT | LM_HORZDOCK | LM_HORZ);
    else if (site == AFX_IDW_DOCKBAR_LEFT || site == AFX_IDW_DOCKBAR_RIGHT)
        CalcDynamicLayout(width(), LM_COMMIT | LM_VERTDOCK);
}

void CViewBar::FollowFloating()
{
    if (IsFloating()) {
        const QSize border = GetBorderSize();
        setMinimumSize(border.width() + kMinFloatingClient, border.height() + kMinFloatingClient);
    } else {
        // Lifts the floating limit, which would otherwise keep a docked bar from shrinking to its
        // borders.
        setMinimumSize(0, 0);
    }
}

bool CViewBar::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the hosted view makes it the frame's active view, with the focus.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* view = dynamic_cast<CView*>(GetHostedWindow());
        CFrameWnd* frame = GetDockingFrame();
        if (view != nullptr && frame != nullptr)
            frame->SetActiveView(view);
        else if (QWidget* hosted = GetHostedWindow())
            hosted->setFocus(Qt::MouseFocusReason);
    }
    // The press is not consumed above, so the base class still decides whether it goes on to the
    // clicked widget.
    return CDockControlBar::eventFilter(watched, event);
}
