/*
 * Runs a top-level window on Qt's main window: it loads the menu, shortcuts and first view, then
 * handles bars, title, timers, dropped files and closing. Menu items and shortcuts send their
 * commands to the frame, whose OnCmdMsg offers them to the active view before its own handlers and
 * the application. A layout is done at once or left in m_bLayoutPending for the idle update, which
 * settles it before refreshing the bars. The docking methods keep a bar's m_bInDockBar in step
 * with Qt's layout, while an event filter watches drags so that Escape can undo them.
 */
#include "platform/FrameWnd.h"

#include "platform/CmdUI.h"
#include "platform/HandlerSlot.h"
#include "platform/ControlBar.h"
#include "platform/MenuResource.h"
#include "platform/Messages.h"
#include "platform/StatusBar.h"
#include "platform/StringTable.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QShortcut>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace {

// The client area: the child with id 59648 fills it, the others keep their place (they are
// hidden while they are not the first pane).
class CFrameClient : public QWidget {
public:
    explicit CFrameClient(QWidget* parent) : QWidget(parent) {}

    // Looks the pane up by id at each call, so whichever child carries the id at that moment gets
    // the whole rectangle. Without such a child nothing moves.
    void PlaceFirstPane()
    {
        if (QWidget* pane = GetDlgItem(this, AFX_IDW_PANE_FIRST))
            pane->setGeometry(rect());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        PlaceFirstPane();
    }
};


} // namespace

// Both refusals come before the view is touched, so after FALSE it keeps its old parent and id. Qt
// hides a widget when it gets a new parent, so the caller has to show the view afterwards, as
// OnCreateClient does.
BOOL CreateView(CView* pView, QWidget* pParent, UINT nID, const CCreateContext* pContext)
{
    if (pView == nullptr || IsCreateFailing(nID))
        return FALSE;
    pView->setParent(pParent);
    SetDlgCtrlID(pView, nID);
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr)
        pContext->m_pCurrentDoc->AddView(pView);
    return TRUE;
}

CView* CreateViewFromContext(const CCreateContext& context, QWidget* pParent, UINT nID)
{
    // An empty std::function would throw when called, and the failing id is tested before the
    // maker runs so that no view is built only to be thrown away.
    if (!context.m_pNewViewClass || IsCreateFailing(nID))
        return nullptr;
    CView* view = context.m_pNewViewClass();
    if (view == nullptr)
        return nullptr;
    // The null view and the failing id have been ruled out above, so the result needs no test
    // here.
    CreateView(view, pParent, nID, &context);
    return view;
}

// Watches the drags of the frame's bars and separators. From the press on a bar's title until
// the release the message pane asks for Ctrl to keep the bar floating; Escape before the
// release ends Qt's drag and gives back the arrangement taken at the press, with the message
// that was shown.
class CDockDragGuard : public QObject {
public:
    explicit CDockDragGuard(CFrameWnd* pFrame) : QObject(pFrame), m_pFrame(pFrame) { pFrame->installEventFilter(this); }
    void Watch(QWidget* pBar) { pBar->installEventFilter(this); }
    bool IsDragging() const { return m_bActive; }

protected:
    // The filter sits on the frame and the watched bars to catch presses, and during a drag also
    // on the application, so that the release and Escape are seen whichever widget receives them.
    // Only that Escape is swallowed; other events pass on, because Qt itself carries out the drag.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press during a drag must not reach Start, which would replace the saved
            // arrangement with one from the middle of the drag.
            if (m_bActive || mouse->button() != Qt::LeftButton)
                break;
            // A press delivered to the frame itself counts as a separator drag and is recorded
            // with a null bar.
            if (watched == m_pFrame)
                Start(nullptr);
            else if (auto* dock = qobject_cast<QDockWidget*>(watched);
                     dock != nullptr && (dock->features() & QDockWidget::DockWidgetMovable) && OnTitle(dock, mouse->position().toPoint()))
                Start(dock);
            break;
        }
        case QEvent::MouseButtonRelease:
            if (m_bActive && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // Read before Stop clears m_pBar. A separator drag did not change the message, so
                // only a bar drag puts the idle message back.
                const bool bar = m_pBar != nullptr;
                Stop();
                if (bar)
                    m_pFrame->SetMessageText(AFX_IDS_IDLEMESSAGE);
            }
            break;
        case QEvent::KeyPress:
            if (m_bActive && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                Cancel();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The position and both geometries are in the dock widget's coordinates. Without a title
    // widget of its own, the title is whatever the content does not cover, so a bar without
    // content can be dragged anywhere.
    static bool OnTitle(QDockWidget* dock, const QPoint& pos)
    {
        if (QWidget* title = dock->titleBarWidget())
            return title->geometry().contains(pos);
        return dock->widget() == nullptr || !dock->widget()->geometry().contains(pos);
    }

    void Start(QDockWidget* pBar)
    {
        m_bActive = true;
        m_pBar = pBar;
        // The arrangement and the message are both saved before anything changes; once the docking
        // hint is in the pane the old text could no longer be read.
        m_state = m_pFrame->saveState();
        CStatusBar* status = m_pFrame->GetMessageBar();
        m_strMessage = status != nullptr ? status->GetPaneText(0) : QString();
        qApp->installEventFilter(this);
        if (pBar != nullptr)
            m_pFrame->SetMessageText(IDS_PREVENT_DOCKING);
    }

    // Removes only the application-wide filter. Those on the frame and the bars stay, ready for
    // the next press.
    void Stop()
    {
        m_bActive = false;
        m_pBar = nullptr;
        qApp->removeEventFilter(this);
    }

    void Cancel()
    {
        // Qt's drag ends at a release; the arrangement of the press comes back after it.
        QWidget* target = QWidget::mouseGrabber();
        // When no widget holds the mouse, the release goes to the dragged bar, or to the frame for
        // a separator. This is settled before Stop, which clears m_pBar.
        if (target == nullptr)
            target = m_pBar != nullptr ? static_cast<QWidget*>(m_pBar.data()) : m_pFrame;
        const QPoint global = QCursor::pos();
        // Stopping first makes the guard ignore the release sent below; otherwise it would treat
        // it as the normal end of the drag and show the idle message.
        Stop();
        QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        m_pFrame->restoreState(m_state);
        m_pFrame->SetMessageText(m_strMessage);
    }

    CFrameWnd* m_pFrame;
    // Null for a separator drag, and also once the bar is destroyed, so a bar deleted during the
    // drag leaves no dangling pointer.
    QPointer<QDockWidget> m_pBar;
    QByteArray m_state;
    QString m_strMessage;
    bool m_bActive = false;
};

// The client area becomes the central widget, around which Qt places the dock areas. It and the
// guard are children of the frame, so Qt deletes them with it.
CFrameWnd::CFrameWnd()
{
    m_pClient = new CFrameClient(this);
    setCentralWidget(m_pClient);
    m_pDragGuard = new CDockDragGuard(this);
}

BOOL CFrameWnd::IsDraggingBar() const
{
    return m_pDragGuard->IsDragging() ? TRUE : FALSE;
}

CFrameWnd::~CFrameWnd()
{
    for (const auto& [id, timer] : m_timers)
        killTimer(timer);
    // Bars can outlive the frame, so their pointers back to it are cleared. The list holds plain
    // pointers: a bar destroyed earlier must have left it through RemoveControlBar, or this loop
    // would write to freed memory.
    for (CControlBar* bar : m_listControlBars)
        bar->m_pDockSite = nullptr;
    // Destroying the main window ends the event loop.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this)
        app->OnMainWindowDestroyed();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    // The first pane becomes the active view when there is none yet.
    if (GetActiveView() == nullptr)
        if (auto* view = dynamic_cast<CView*>(GetDescendantWindow(this, AFX_IDW_PANE_FIRST)))
            SetActiveView(view, FALSE);
    // Comes after the choice of the active view, because the document part of the title is found
    // through that view.
    OnUpdateFrameTitle(TRUE);
    if (!bMakeVisible)
        return;
    // Has to be read before the show below changes it.
    const bool firstShow = isHidden();
    // A frame nobody has sized takes most of its screen, as a new top-level window does on the
    // desktop, rather than the small size its empty panes would ask for.
    if (firstShow && !testAttribute(Qt::WA_Resized))
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            // On a 1920 by 1080 area at the origin the size is 1632 by 918 and the corner lands at
            // (144, 81), which centres the window. Adding the area's own corner keeps it on a
            // screen that does not start at zero.
            const QSize size = area.size() * 0.85;
            setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size));
        }
    // A layout may ask for the first show to be maximised.
    CWinApp* shownApp = AfxGetApp();
    if (firstShow && shownApp != nullptr && shownApp->m_pMainWnd == this && shownApp->m_nCmdShow == SW_SHOWMAXIMIZED)
        showMaximized();
    else
        show();
    if (firstShow)
        activateWindow();
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this)
        app->OnMainWindowShown();
}

// The main window answers for all modified documents, another frame only for its active one. A
// refusal returns before anything has changed, so the window carries on as it was.
void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    const bool isMain = app != nullptr && app->m_pMainWnd == this;
    if (isMain) {
        if (!app->SaveAllModified())
            return;
    } else if (CDocument* doc = GetActiveDocument(); doc != nullptr && !doc->SaveModified()) {
        return;
    }
    m_bClosing = TRUE;
    // The frame lets go of its view before the documents close, so commands and title updates in
    // the meantime find no active view.
    SetActiveView(nullptr, FALSE);
    if (isMain)
        app->CloseAllDocuments();
    hide();
    // Deletion waits for the event loop because this method may be running inside the window's own
    // closeEvent or one of its menu commands, which still use the object.
    deleteLater();
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    // The window goes through OnClose only; Qt's own close would merely hide it.
    event->ignore();
    // The window lives on until the deferred deletion, so another close event can arrive in
    // between; the flag keeps it from asking to save and closing a second time.
    if (!m_bClosing)
        OnClose();
}

void CFrameWnd::DragAcceptFiles(BOOL bAccept)
{
    setAcceptDrops(bAccept != FALSE);
}

void CFrameWnd::OnDropFiles(const QStringList& paths)
{
    // Guards the front() below, which must not be called on an empty list.
    if (paths.isEmpty())
        return;
    activateWindow();
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(paths.front());
}

// One local file among the URLs is enough to accept the drag; dropEvent does the sorting. A drag
// with none is left to Qt.
void CFrameWnd::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
    QMainWindow::dragEnterEvent(event);
}

void CFrameWnd::dropEvent(QDropEvent* event)
{
    // Keeps the local files in their dropped order: a web link dropped with two files yields two
    // paths, and a link alone yields none and goes to Qt.
    QStringList paths;
    if (const QMimeData* data = event->mimeData())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                paths << url.toLocalFile();
    if (paths.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    OnDropFiles(paths);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    // Takes the text before the first line break, so "Draw\nDrawing" gives "Draw". An empty result
    // falls back to the application's name.
    m_strTitle = LoadString(nIDResource).section(QLatin1Char('\n'), 0, 0);
    if (m_strTitle.isEmpty())
        m_strTitle = AfxGetApp() != nullptr ? AfxGetApp()->m_pszAppName : QString();
    LoadMenuBar(menuBar(), nIDResource);
    for (QAction* action : menuBar()->actions())
        if (QMenu* menu = action->menu())
            ConnectMenu(menu);
    LoadAccelerators(nIDResource);
    if (!OnCreateClient(pContext))
        return FALSE;
    // OnCreateClient here sets no active view, so this normally shows the bare application title;
    // InitialUpdateFrame adds the document part later.
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

// Walks the menu tree recursively: each level gets its update hook, an item with a submenu leads
// one level down, and a plain item is connected only if its command id is not 0.
void CFrameWnd::ConnectMenu(QMenu* pMenu)
{
    ConnectMenuUpdates(pMenu, this);
    for (QAction* action : pMenu->actions()) {
        if (QMenu* sub = action->menu())
            ConnectMenu(sub);
        else if (GetCommandId(action) != 0)
            ConnectCommandAction(action, this, CMD_CODE_MENU);
    }
}

void CFrameWnd::LoadAccelerators(UINT nID)
{
    for (const CAccelEntry& entry : LoadAccelTable(nID)) {
        auto* shortcut = new QShortcut(entry.keys, this);
        // Application-wide, so that the keys also work while another of the program's windows is
        // active, such as a floating bar.
        shortcut->setContext(Qt::ApplicationShortcut);
        // Copied because the lambdas outlive the loop and the table entry it refers to.
        const UINT id = entry.nID;
        connect(shortcut, &QShortcut::activated, this, [this, id] { AfxDispatchCommand(this, id, CMD_CODE_ACCELERATOR); });
        // When several shortcuts share a key, Qt sends this signal instead of activated; without
        // the connection such a key would do nothing.
        connect(shortcut, &QShortcut::activatedAmbiguously, this,
                [this, id] { AfxDispatchCommand(this, id, CMD_CODE_ACCELERATOR); });
        m_shortcuts.push_back(shortcut);
    }
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* pContext)
{
    // A frame without a context is valid and simply starts with an empty client area.
    if (pContext == nullptr)
        return TRUE;
    CView* view = CreateViewFromContext(*pContext, m_pClient, AFX_IDW_PANE_FIRST);
    if (view == nullptr)
        return FALSE;
    view->show();
    // The client fits its pane only when it is resized itself, so a view added later needs this
    // call to get its size.
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // Adding a bar twice has no effect, so the list holds no duplicates.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) != m_listControlBars.end())
        return;
    m_listControlBars.push_back(pBar);
    pBar->m_pDockSite = this;
    // Qt matches dock widgets by object name when it restores an arrangement.
    pBar->GetBarWindow()->setObjectName(QStringLiteral("Bar%1").arg(pBar->GetBarID()));
    if (qobject_cast<QDockWidget*>(pBar->GetBarWindow()) != nullptr)
        m_pDragGuard->Watch(pBar->GetBarWindow());
}

void CFrameWnd::InsertControlBarAt(CControlBar* pBar, size_t nIndex)
{
    AddControlBar(pBar);
    // The search cannot fail, since AddControlBar has just made sure of the entry. A bar already
    // listed is therefore moved rather than added.
    const auto at = std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar);
    m_listControlBars.erase(at);
    // The index counts places after the removal: with A, B, C in the list, putting A at 1 gives B,
    // A, C. The limit turns a larger index into the end.
    m_listControlBars.insert(m_listControlBars.begin() + std::min(nIndex, m_listControlBars.size()), pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                            m_listControlBars.end());
    // If the bar has meanwhile been added to another frame, its site already points there and must
    // be left alone.
    if (pBar->m_pDockSite == this)
        pBar->m_pDockSite = nullptr;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar* bar : m_listControlBars)
        if (bar->GetBarID() == nID)
            return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    if (pBar == nullptr)
        return;
    pBar->GetBarWindow()->setVisible(bShow != FALSE);
    if (bDelay)
        DelayRecalcLayout();
    else
        RecalcLayout();
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    // Sides add up over several calls, and bits that name no side are dropped.
    m_dwDockSides |= dwDockStyle & CBRS_ALIGN_ANY;
    // Rows of bars nest on every side, bars never share a place as tabs, and docking is not
    // animated. The top and bottom sites span the whole width.
    setDockOptions(QMainWindow::AllowNestedDocks);
    setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
}

void CFrameWnd::DockControlBarInRow(CControlBar* pBar, UINT nDockBarID, CControlBar* pAfter)
{
    auto* dock = pBar != nullptr ? qobject_cast<QDockWidget*>(pBar->GetBarWindow()) : nullptr;
    const Qt::DockWidgetArea area = DockAreaFromDockBarId(nDockBarID);
    if (dock == nullptr || area == Qt::NoDockWidgetArea)
        return;
    const bool hidden = dock->isHidden();
    const bool horizontalSite = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    auto* after = pAfter != nullptr ? qobject_cast<QDockWidget*>(pAfter->GetBarWindow()) : nullptr;
    // At the top or bottom a row runs sideways, so the bar next to pAfter splits horizontally
    // while a new row stacks vertically; at the left or right it is the reverse. With pAfter the
    // bar lands in that bar's area, and nDockBarID gives only the direction.
    if (after != nullptr && after != dock)
        splitDockWidget(after, dock, horizontalSite ? Qt::Horizontal : Qt::Vertical);
    else
        addDockWidget(area, dock, horizontalSite ? Qt::Vertical : Qt::Horizontal);
    // Qt docks a floating bar back only once the layout holds it.
    dock->setFloating(false);
    // An empty widget as title bar is how Qt shows none. A title widget already set is kept.
    if (!pBar->HasDockContext() && dock->titleBarWidget() == nullptr)
        dock->setTitleBarWidget(new QWidget(dock));
    dock->setVisible(!hidden);
    pBar->m_bInDockBar = TRUE;
}

void CFrameWnd::UndockControlBar(CControlBar* pBar)
{
    auto* dock = pBar != nullptr ? qobject_cast<QDockWidget*>(pBar->GetBarWindow()) : nullptr;
    if (dock == nullptr || !pBar->IsInDockBar())
        return;
    // Qt docks a floating bar back only while the layout still holds it.
    dock->setFloating(false);
    // This takes the bar out of the layout without deleting it, so it can be docked again.
    removeDockWidget(dock);
    dock->hide();
    pBar->m_bInDockBar = FALSE;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, const QPoint& point, DWORD dwStyle)
{
    auto* dock = pBar != nullptr ? qobject_cast<QDockWidget*>(pBar->GetBarWindow()) : nullptr;
    if (dock == nullptr)
        return;
    // Qt floats only a bar it knows: one never docked enters at its side first.
    if (!pBar->IsInDockBar())
        DockControlBar(pBar);
    const bool hidden = dock->isHidden();
    pBar->m_dwMRUFloatStyle = dwStyle;
    dock->setFloating(true);
    // Must follow setFloating: only as a window of its own does the bar take its position in
    // screen coordinates.
    dock->move(point);
    dock->setVisible(!hidden);
    // A floating bar counts as docked too; GetDockBarID tells the two apart through Qt's floating
    // state.
    pBar->m_bInDockBar = TRUE;
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID)
{
    if (pBar == nullptr)
        return;
    Qt::DockWidgetArea area = DockAreaFromDockBarId(nDockBarID);
    // Without a side from the id, the bar's alignment is tried within the sides it allows, then
    // those sides alone. A bar aligned left that allows only top and bottom has no bit in common,
    // so its dock style decides.
    if (area == Qt::NoDockWidgetArea)
        area = DockAreaFromAlignment(pBar->GetBarStyle() & pBar->GetDockStyle());
    if (area == Qt::NoDockWidgetArea)
        area = DockAreaFromAlignment(pBar->GetDockStyle());
    if (area == Qt::NoDockWidgetArea)
        return;
    auto* dock = qobject_cast<QDockWidget*>(pBar->GetBarWindow());
    if (dock == nullptr)
        return;
    // Docking must not change whether the bar is shown.
    const bool hidden = dock->isHidden();
    addDockWidget(area, dock);
    // A bar without a docking context keeps its place and shows no title bar of its own.
    if (!pBar->HasDockContext() && dock->titleBarWidget() == nullptr)
        dock->setTitleBarWidget(new QWidget(dock));
    dock->setVisible(!hidden);
    pBar->m_bInDockBar = TRUE;
}

UINT CFrameWnd::GetDockBarID(CControlBar* pBar)
{
    if (pBar == nullptr || !pBar->IsInDockBar())
        return 0;
    auto* dock = qobject_cast<QDockWidget*>(pBar->GetBarWindow());
    if (dock == nullptr)
        return 0;
    // Tested before the area, because the layout may still hold a place for a floating bar.
    if (dock->isFloating())
        return AFX_IDW_DOCKBAR_FLOAT;
    return DockBarIdFromArea(dockWidgetArea(dock));
}

CView* CFrameWnd::GetActiveView() const
{
    // The QPointer turns null when the view is destroyed, so callers must expect null at any time.
    return m_pViewActive.data();
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    // Set before the focus moves, so that code run by the focus change already finds the new view.
    // bNotify governs the focus alone.
    m_pViewActive = pViewNew;
    if (pViewNew != nullptr && bNotify)
        pViewNew->setFocus(Qt::OtherFocusReason);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // A direct call also settles a delayed one, so the next idle update does not repeat it.
    m_bLayoutPending = FALSE;
    // The cast holds because the constructor makes m_pClient a CFrameClient and nothing replaces
    // it.
    static_cast<CFrameClient*>(m_pClient)->PlaceFirstPane();
}

void CFrameWnd::DelayRecalcLayout(BOOL)
{
    m_bLayoutPending = TRUE;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc != nullptr)
        UpdateFrameTitleForDocument(doc->GetTitle());
    else
        UpdateFrameTitleForDocument(QString());
}

void CFrameWnd::UpdateFrameTitleForDocument(const QString& documentPart)
{
    if (documentPart.isEmpty())
        setWindowTitle(m_strTitle);
    else
        setWindowTitle(m_strTitle + QStringLiteral(" - ") + documentPart);
}

void CFrameWnd::SetMessageText(const QString& text)
{
    if (CStatusBar* bar = GetMessageBar())
        bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SetMessageText(LoadString(nID));
}

// Finds the bar by id at each call. The result is null without a status bar, and SetMessageText
// then drops its text.
CStatusBar* CFrameWnd::GetMessageBar()
{
    return dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
}

void CFrameWnd::SetTimer(UINT nIDEvent, UINT nElapse)
{
    // Setting an id again restarts it. Without this the old Qt timer would keep firing, with no
    // entry left to stop it by.
    KillTimer(nIDEvent);
    m_timers[nIDEvent] = startTimer(static_cast<int>(nElapse));
}

void CFrameWnd::KillTimer(UINT nIDEvent)
{
    const auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return;
    killTimer(it->second);
    m_timers.erase(it);
}

void CFrameWnd::OnTimer(UINT)
{
}

void CFrameWnd::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, timer] : m_timers) {
        if (timer == event->timerId()) {
            OnTimer(id);
            // Leaves the loop at once, since OnTimer may set or kill timers and so invalidate the
            // iteration over the map.
            return;
        }
    }
    QMainWindow::timerEvent(event);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

bool CFrameWnd::event(QEvent* event)
{
    if (static_cast<UINT>(event->type()) == GetIdleUpdateMessage()) {
        OnIdleUpdateCmdUI();
        return true;
    }
    return QMainWindow::event(event);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Comes first, so that the bars are updated against a settled layout.
    if (m_bLayoutPending)
        RecalcLayout();
    for (CControlBar* bar : m_listControlBars)
        if (bar->IsVisible())
            bar->OnUpdateCmdUI(this, TRUE);
    // The status bar's panes other than the message pane: a pane whose update nobody enables
    // shows nothing.
    if (CStatusBar* bar = GetMessageBar()) {
        for (int i = 0; i < bar->GetCount(); ++i) {
            const UINT id = bar->GetItemID(i);
            // A pane with id 0 has no command to ask about, so its text is not touched here.
            if (id == 0)
                continue;
            CCmdUI ui = CCmdUI::ForStatusPane(bar->GetPane(i), id);
            ui.DoUpdate(this, TRUE);
        }
    }
}
