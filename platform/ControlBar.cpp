#include "platform/ControlBar.h"

#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/HandlerSlot.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"

#include <QtGui/QAction>

CControlBar::~CControlBar()
{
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
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    m_bDockContext = m_dwDockStyle != 0;
    QWidget* window = GetBarWindow();
    if (auto* dock = qobject_cast<QDockWidget*>(window)) {
        dock->setAllowedAreas(DockAreasFromStyle(m_dwDockStyle));
        QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable;
        if (m_bDockContext)
            features |= QDockWidget::DockWidgetFloatable;
        dock->setFeatures(m_bDockContext ? features : QDockWidget::NoDockWidgetFeatures);
    } else if (auto* bar = qobject_cast<QToolBar*>(window)) {
        bar->setAllowedAreas(Qt::ToolBarAreas(static_cast<int>(DockAreasFromStyle(m_dwDockStyle))));
        bar->setFloatable(m_bDockContext);
        bar->setMovable(m_bDockContext);
    }
}

void CControlBar::InitBar(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    QWidget* window = GetBarWindow();
    m_dwStyle = dwStyle & 0xFFFF;
    SetDlgCtrlID(window, nID);
    if (pParent != nullptr) {
        window->setParent(pParent);
        pParent->AddControlBar(this);
    }
    window->setVisible((dwStyle & WS_VISIBLE) != 0);
}

CDockControlBar::CDockControlBar()
{
    // The title follows the window title, and closing from the title bar only hides the bar.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
}

BOOL CDockControlBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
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

CToolBar::CToolBar()
{
}

BOOL CToolBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (IsCreateFailing(nID))
        return FALSE;
    InitBar(pParent, dwStyle, nID);
    return TRUE;
}

void CToolBar::SetButtons(const UINT* pIDs, int nCount)
{
    clear();
    for (int i = 0; i < nCount; ++i) {
        if (pIDs[i] == 0) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(HasString(pIDs[i]) ? LoadToolTip(pIDs[i]) : QString::number(pIDs[i]));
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
