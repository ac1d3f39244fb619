#pragma once

#include "platform/CmdTarget.h"
#include "platform/Document.h"
#include "platform/WinTypes.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <map>
#include <vector>

class CControlBar;
class CDockDragGuard;
class CStatusBar;
class CView;
class QMenu;
class QShortcut;

// What a frame is created with: the document and the view class (a maker of new views).
struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    std::function<CView*()> m_pNewViewClass;
};

template <class TView>
std::function<CView*()> RuntimeViewClass()
{
    return [] { return new TView; };
}

// Creates an existing view's window: a child of pParent with control id nID, entered in the
// context's document. FALSE when the window cannot be created.
BOOL CreateView(CView* pView, QWidget* pParent, UINT nID, const CCreateContext* pContext);

// Makes a view of the context's class with the context's document, as a child of pParent with
// control id nID; null when the view cannot be made.
CView* CreateViewFromContext(const CCreateContext& context, QWidget* pParent, UINT nID);

// The frame window: the program's top-level window with its client area, its control bars in
// the order they were created, its menu bar and accelerators, the status bar's message pane and
// the window title. The client area holds the frame's panes; the one with control id 59648
// fills it.
class CFrameWnd : public QMainWindow, public CCmdTarget, public IDocumentFrame {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Loads menu nIDResource into the menu bar and accelerator table nIDResource as shortcuts,
    // takes the application title from the first part of string nIDResource, then creates the
    // client area (OnCreateClient). FALSE when the client area cannot be created.
    virtual BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext);
    // Default: one view of the context's class as the first pane.
    virtual BOOL OnCreateClient(CCreateContext* pContext);

    // The container of the frame's panes.
    QWidget* GetClientArea() const { return m_pClient; }

    // Control bars.
    void AddControlBar(CControlBar* pBar);
    // Enters the bar at that place of the list (at the end past it).
    void InsertControlBarAt(CControlBar* pBar, size_t nIndex);
    void RemoveControlBar(CControlBar* pBar);
    const std::vector<CControlBar*>& GetControlBars() const { return m_listControlBars; }
    CControlBar* GetControlBar(UINT nID) const;
    // Shows or hides the bar at once; bDelay only postpones the layout to the next idle update.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // Shows or hides a bar for a window of the frame; bActivate also moves the focus into or
    // out of it. The frame of the program keeps its view masks here.
    virtual void ShowBar(CControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate)
    {
        (void)bActivate;
        ShowControlBar(pBar, bShow, bDelay);
    }
    // The sides bars may dock at.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockingSides() const { return m_dwDockSides; }
    // Docks the bar at the dock bar nDockBarID (59419 top, 59422 bottom, 59420 left, 59421
    // right), or at the side of its own alignment style when 0.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0);
    // Docks the bar in a row of the dock bar nDockBarID: as a new row across the site after its
    // present rows when pAfter is null, else next to pAfter along pAfter's row.
    void DockControlBarInRow(CControlBar* pBar, UINT nDockBarID, CControlBar* pAfter);
    // Takes the bar out of its dock site and hides it; it sits nowhere until docked again.
    void UndockControlBar(CControlBar* pBar);
    // Floats the bar in a window of its own at the screen point; dwStyle is kept as its
    // floating style.
    void FloatControlBar(CControlBar* pBar, const QPoint& point, DWORD dwStyle = 0);
    // The dock bar the bar sits in now: 59419-59422 for a side, 59423 floating, 0 for none.
    UINT GetDockBarID(CControlBar* pBar);

    // The active view receives commands first; SetActiveView gives it the keyboard focus.
    CView* GetActiveView() const;
    virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();

    // Places the first pane in the client area. DelayRecalcLayout asks for that at the next
    // idle update instead.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    BOOL IsLayoutPending() const { return m_bLayoutPending; }

    // The window title: "<application title> - <document part>" when there is a document to
    // add, else the application title.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    const QString& GetAppTitle() const { return m_strTitle; }

    // The status bar's message pane (pane 0 of the status bar 59393).
    void SetMessageText(const QString& text) override;
    void SetMessageText(UINT nID);
    virtual CStatusBar* GetMessageBar();

    // Window timers, delivered to OnTimer.
    void SetTimer(UINT nIDEvent, UINT nElapse) override;
    void KillTimer(UINT nIDEvent);
    BOOL HasTimer(UINT nIDEvent) const { return m_timers.count(nIDEvent) != 0; }
    virtual void OnTimer(UINT nIDEvent);

    // The active view, then the frame's own handlers, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // After a New or Open: the first pane becomes the active view when there is none, then the
    // title, the show (the main window's first show marks it shown for the application) and
    // the activation.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    // The close of the window (the close box, File > Exit): the document is asked to save;
    // then, for the main window, the documents close and the window is destroyed. A cancelled
    // or failed save keeps the window open.
    virtual void OnClose();
    // Whether the last close went through and destroys the window.
    BOOL IsClosing() const { return m_bClosing; }

    // Local files dropped on the window reach OnDropFiles.
    void DragAcceptFiles(BOOL bAccept = TRUE);
    // Default: the application opens the first file as File > Open does.
    virtual void OnDropFiles(const QStringList& paths);

    // Makes the menu's items (and its submenus' items) run their commands on this frame and
    // update before the menu shows.
    void ConnectMenu(QMenu* pMenu);

    // Whether a bar or a separator is being dragged (from the press to the release). Escape
    // during the drag gives back the arrangement of the press.
    BOOL IsDraggingBar() const;

    // The shortcuts made from the accelerator table, one per entry.
    const std::vector<QShortcut*>& GetShortcuts() const { return m_shortcuts; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // The idle update: a pending layout, then the command states of the toolbars' buttons.
    virtual void OnIdleUpdateCmdUI();
    // Builds the title from the application title and a document part.
    void UpdateFrameTitleForDocument(const QString& documentPart);

    QString m_strTitle;

private:
    void LoadAccelerators(UINT nID);

    QWidget* m_pClient = nullptr;
    std::vector<CControlBar*> m_listControlBars;
    std::vector<QShortcut*> m_shortcuts;
    QPointer<CView> m_pViewActive;
    std::map<UINT, int> m_timers;
    DWORD m_dwDockSides = 0;
    BOOL m_bLayoutPending = FALSE;
    BOOL m_bClosing = FALSE;
    CDockDragGuard* m_pDragGuard = nullptr;  // a child of the frame
};
