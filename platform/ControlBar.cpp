/*
 * Gives the frame's bars one common face over their Qt widgets and remembers where they were last
 * docked or floating. InitBar sets up a bar's id and parent and enters it with the frame; the
 * destructor takes it out of its dock site again. Move and resize events update the remembered
 * places unless following is suspended, and GetBarInfo and SetBarInfo carry those places out and
 * back. A toolbar also adapts its orientation and title when its place or docking context changes.
 * The functions at the end translate between style bits, dock bar ids and Qt's areas.
 */
#include "platform/ControlBar.h"

#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/HandlerSlot.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QMainWindow>

namespace {

// The slim grip a docked toolbar shows as its title: two etched lines across the bar.
class CBarGrip : public QWidget {
public:
    explicit CBarGrip(QWidget* parent) : QWidget(parent) {}
    QSize sizeHint() const override { return {8, 8}; }
    QSize minimumSizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor dark = palette().color(QPalette::Mid);
        const QColor light = palette().color(QPalette::Light);
        // The lines run along the longer side: dark at offsets 2 and 5, each with a light one
        // beside it at 3 and 6, inside the 8 pixels of the size hint.
        const bool vertical = width() < height();
        for (int i = 0; i < 2; ++i) {
            const int at = 2 + 3 * i;
            if (vertical) {
                painter.fillRect(at, 2, 1, height() - 4, dark);
                painter.fillRect(at + 1, 2, 1, height() - 4, light);
            } else {
                painter.fillRect(2, at, width() - 4, 1, dark);
                painter.fillRect(2, at + 1, width() - 4, 1, light);
            }
        }
    }
};


CRect ToRect(const QRect& rect)
{
    // QRect::right() is left + width - 1, while CRect's right edge is exclusive: left 10 and width
    // 5 must give 15, not 14.
    return CRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

} // namespace

CControlBar::~CControlBar()
{
    // The derived part is already destroyed here, so a virtual call such as GetBarWindow() made on
    // this bar during the removal would find no implementation.
    if (m_pDockSite != nullptr)
        m_pDockSite->RemoveControlBar(this);
}

UINT CControlBar::GetBarID() const
{
    return GetDlgCtrlID(GetBarWindow());
}

QString CControlBar::GetWindowText() const
{
    return GetBarWindow()->windowTitle();
}

void CControlBar::SetWindowText(const QString& text)
{
    GetBarWindow()->setWindowTitle(text);
}

BOOL CControlBar::IsVisible() const
{
    return GetBarWindow()->isHidden() ? FALSE : TRUE;
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    // Only the side bits count: CBRS_TOP (0x2800) leaves 0x2000. No side at all means no docking
    // context.
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    m_bDockContext = m_dwDockStyle != 0;
    if (auto* dock = qobject_cast<QDockWidget*>(GetBarWindow())) {
        dock->setAllowedAreas(DockAreasFromStyle(m_dwDockStyle));
        QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable
                                                   | QDockWidget::DockWidgetFloatable;
        // This replaces the whole feature set, including a toolbar's vertical title bar flag,
        // which is why CToolBar::EnableDocking calls FollowPlace afterwards.
        dock->setFeatures(m_bDockContext ? features : QDockWidget::NoDockWidgetFeatures);
    }
}

void CControlBar::GetBarInfo(CControlBarInfo* pInfo)
{
    QWidget* window = GetBarWindow();
    auto* dock = qobject_cast<QDockWidget*>(window);
    const bool floating = m_bInDockBar && dock != nullptr && dock->isFloating();
    const UINT site = m_pDockSite != nullptr ? m_pDockSite->GetDockBarID(this) : 0;
    pInfo->m_nBarID = GetBarID();
    pInfo->m_bVisible = IsVisible();
    pInfo->m_bFloating = floating ? TRUE : FALSE;
    // A floating bar counts as horizontal whatever its site; a bar without a site that does not
    // float does not.
    pInfo->m_bHorz = floating || site == AFX_IDW_DOCKBAR_TOP || site == AFX_IDW_DOCKBAR_BOTTOM ? TRUE : FALSE;
    pInfo->m_bDockBar = FALSE;
    const QPoint pos = window->pos();
    pInfo->m_pointPos = POINT{pos.x(), pos.y()};
    pInfo->m_nMRUWidth = m_nMRUWidth;
    pInfo->m_bDocking = m_bDockContext;
    pInfo->m_uMRUDockID = m_uMRUDockID;
    pInfo->m_rectMRUDockPos = m_rectMRUDockPos;
    pInfo->m_dwMRUFloatStyle = m_dwMRUFloatStyle;
    pInfo->m_ptMRUFloatPos = m_ptMRUFloatPos;
    pInfo->m_arrBarID.clear();
}

void CControlBar::SetBarInfo(const CControlBarInfo* pInfo)
{
    m_nMRUWidth = pInfo->m_nMRUWidth;
    // The floating width is taken in any case, but the other places only from data of a bar with a
    // docking context; otherwise the present ones stay.
    if (pInfo->m_bDocking) {
        m_uMRUDockID = pInfo->m_uMRUDockID;
        m_rectMRUDockPos = pInfo->m_rectMRUDockPos;
        m_dwMRUFloatStyle = pInfo->m_dwMRUFloatStyle;
        m_ptMRUFloatPos = pInfo->m_ptMRUFloatPos;
    }
    GetBarWindow()->setVisible(pInfo->m_bVisible != FALSE);
}

void CControlBar::InitBar(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    QWidget* window = GetBarWindow();
    // WS_VISIBLE lies above the 16 bits kept here, so the first visibility has to be read from
    // dwStyle itself.
    m_dwStyle = dwStyle & 0xFFFF;
    SetDlgCtrlID(window, nID);
    if (pParent != nullptr) {
        window->setParent(pParent);
        pParent->AddControlBar(this);
    }
    // This comes last because QWidget::setParent hides the widget.
    window->setVisible((dwStyle & WS_VISIBLE) != 0);
}

CDockControlBar::CDockControlBar()
{
    // The title follows the window title, and closing from the title bar only hides the bar.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        // Areas other than the four sides give 0 and leave the last docked side remembered.
        if (const UINT site = DockBarIdFromArea(area); site != 0)
            m_uMRUDockID = site;
    });
}

BOOL CDockControlBar::IsFloating() const
{
    return IsInDockBar() && isFloating() ? TRUE : FALSE;
}

void CDockControlBar::SyncPlace()
{
    OnPlaceChanged();
}

void CDockControlBar::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    if (!IsPlaceFollowingSuspended())
        OnPlaceChanged();
}

void CDockControlBar::moveEvent(QMoveEvent* event)
{
    QDockWidget::moveEvent(event);
    if (!IsPlaceFollowingSuspended())
        OnPlaceChanged();
}

void CDockControlBar::OnPlaceChanged()
{
    // A place is remembered only while the bar is really on screen; geometry from before the frame
    // is shown, or of a hidden bar, would overwrite a good one.
    if (!IsInDockBar() || !window()->isVisible() || isHidden())
        return;
    if (isFloating()) {
        // Returning here keeps the docked rectangle untouched while the bar floats, so both places
        // survive side by side.
        m_ptMRUFloatPos = POINT{pos().x(), pos().y()};
        return;
    }
    m_rectMRUDockPos = ToRect(geometry());
}

BOOL CDockControlBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    // Tested before anything is changed, so a failed Create leaves the bar without parent or id.
    if (IsCreateFailing(nID))
        return FALSE;
    InitBar(pParent, dwStyle, nID);
    return TRUE;
}

void CDockControlBar::paintEvent(QPaintEvent* event)
{
    QDockWidget::paintEvent(event);
    // An empty bar shows its title faintly, so that a person can tell the bars apart.
    if (widget() == nullptr) {
        DrawClassNameFaintly(this, windowTitle(), Qt::AlignLeft | Qt::AlignBottom);
    }
}

CToolBar::CToolBar() : m_pToolBar(new QToolBar(this))
{
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    setWidget(m_pToolBar);
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { FollowPlace(); });
    connect(this, &QDockWidget::topLevelChanged, this, [this] { FollowPlace(); });
}

BOOL CToolBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CDockControlBar::Create(pParent, dwStyle, nID))
        return FALSE;
    // Only now is the frame the parent, which FollowPlace needs to find the dock area.
    FollowPlace();
    return TRUE;
}

void CToolBar::EnableDocking(DWORD dwDockStyle)
{
    CDockControlBar::EnableDocking(dwDockStyle);
    FollowPlace();
}

void CToolBar::FollowPlace()
{
    // Before Create there is no frame; the area is then none and the buttons lie horizontally.
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    const Qt::DockWidgetArea area = frame != nullptr && !isFloating() ? frame->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    const bool upright = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    m_pToolBar->setOrientation(upright ? Qt::Vertical : Qt::Horizontal);
    // A bar without a docking context keeps the empty title the frame gave it.
    if (!HasDockContext())
        return;
    if (isFloating()) {
        if (titleBarWidget() != nullptr) {
            // Setting a null title widget brings back Qt's own title but does not delete the grip,
            // so that is done here, once pending events have finished with it.
            QWidget* grip = titleBarWidget();
            setTitleBarWidget(nullptr);
            grip->deleteLater();
        }
        setFeatures(features() & ~QDockWidget::DockWidgetVerticalTitleBar);
        return;
    }
    if (titleBarWidget() == nullptr)
        setTitleBarWidget(new CBarGrip(this));
    // A vertical title bar stands at the left end of a horizontal bar; an upright bar has its grip
    // across the top instead.
    if (upright)
        setFeatures(features() & ~QDockWidget::DockWidgetVerticalTitleBar);
    else
        setFeatures(features() | QDockWidget::DockWidgetVerticalTitleBar);
}

void CToolBar::OnPlaceChanged()
{
    CDockControlBar::OnPlaceChanged();
    // Docked widths are left out, so the last floating width outlives docking.
    if (IsFloating() && !isHidden())
        m_nMRUWidth = width();
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    UpdateControlActions(m_pToolBar->actions(), pTarget, bDisableIfNoHandler);
}

void CToolBar::SetButtons(const UINT* pIDs, int nCount)
{
    // The old buttons go first, so a second call replaces the set instead of adding to it.
    m_pToolBar->clear();
    for (int i = 0; i < nCount; ++i) {
        if (pIDs[i] == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        // An id without a string shows its number as the button text and gets no tips.
        QAction* action = m_pToolBar->addAction(HasString(pIDs[i]) ? LoadToolTip(pIDs[i]) : QString::number(pIDs[i]));
        SetCommandId(action, pIDs[i]);
        if (HasString(pIDs[i])) {
            action->setToolTip(LoadToolTip(pIDs[i]));
            action->setStatusTip(LoadStatusPrompt(pIDs[i]));
        }
    }
}

Qt::DockWidgetAreas DockAreasFromStyle(DWORD dwDockStyle)
{
    Qt::DockWidgetAreas areas;
    if (dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

// Picks a single side, tested in the order top, bottom, left, right, so CBRS_ALIGN_ANY gives the
// top; DockAreasFromStyle collects all sides instead.
Qt::DockWidgetArea DockAreaFromAlignment(DWORD dwStyle)
{
    if (dwStyle & CBRS_ALIGN_TOP)
        return Qt::TopDockWidgetArea;
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        return Qt::BottomDockWidgetArea;
    if (dwStyle & CBRS_ALIGN_LEFT)
        return Qt::LeftDockWidgetArea;
    if (dwStyle & CBRS_ALIGN_RIGHT)
        return Qt::RightDockWidgetArea;
    return Qt::NoDockWidgetArea;
}

UINT DockBarIdFromArea(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::TopDockWidgetArea:
        return AFX_IDW_DOCKBAR_TOP;
    case Qt::BottomDockWidgetArea:
        return AFX_IDW_DOCKBAR_BOTTOM;
    case Qt::LeftDockWidgetArea:
        return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea:
        return AFX_IDW_DOCKBAR_RIGHT;
    default:
        return 0;
    }
}

Qt::DockWidgetArea DockAreaFromDockBarId(UINT nDockBarID)
{
    switch (nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}
