#pragma once

#include "app/SceneTreeBar.h"
#include "gallery/PictureBar.h"
#include "gallery/ScenesBar.h"
#include "painter/ColorBar.h"
#include "painter/PaintBar.h"
#include "painter/PaintView.h"
#include "painter/SliderBar.h"
#include "plan/Plan.h"
#include "platform/FrameWnd.h"
#include "platform/StatusBar.h"
#include "texmap/TxmView.h"
#include "view3d/WorldViewBar.h"

#include <QtGui/QImage>

#include <cstdint>
#include <map>
#include <memory>

class CCmdUI;
class CDockBarEx;
class CTextureLoader;
class CTextureMonitor;
class QPainter;
class CKvaDoc;
class CLayoutList;

// One entry of the view table: a main view, its activation command, the bars it allows and
// shows (bit i = bar 39000 + i) and the menu resource of its popup.
struct CViewTableEntry {
    QWidget* pWnd = nullptr;
    CCmdTarget* pTarget = nullptr;
    UINT nCmdID = 0;
    uint32_t dwAllowedBars = 0;
    uint32_t dwVisibleBars = 0;
    UINT nMenuID = 0;
};


// The program's one top-level window: the three main views shown one at a time, the eight view
// bars, the painter's bars, the height ruler, the texture mapper panel and the status bar, the
// view table that drives view switching, and the routing of commands by id range.
class CMainFrame : public CFrameWnd {
    DECLARE_COMMAND_TABLE()

public:
    static constexpr int kMaxViews = 8;
    static constexpr int kMenuPopupPosition = 5;

    CMainFrame();
    ~CMainFrame() override;

    // Builds every view and bar in their fixed order; FALSE at the first failure.
    BOOL OnCreateClient(CCreateContext* pContext) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Closing: the painter may refuse; the bar arrangement goes into the active layout, no view
    // stays active, the sounds stop, then the framework's close asks the document to save. A
    // close that does not go through gives the active view back.
    void OnClose() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Makes the four dock sites (59419-59422) and follows the user's docking from now on.
    void EnableDockingEx(DWORD dwDockStyle);
    // The dock site with that id, null before EnableDockingEx or for another id.
    CDockBarEx* GetDockBarEx(UINT nID) const;
    // Follows the bar's docking and floating into the sites' lists.
    void WatchBar(CControlBar* pBar);
    // Moves the bar to its place in the frame's bar list (FindToolBarInsertIndex).
    void InsertControlBar(CControlBar* pBar);
    // While a layout is detached or applied the sites' lists are not followed.
    class CApplyingLayout {
    public:
        explicit CApplyingLayout(CMainFrame* pFrame) : m_pFrame(pFrame)
        {
            ++m_pFrame->m_nApplyingLayout;
            CDockControlBar::SuspendPlaceFollowing();
        }
        ~CApplyingLayout()
        {
            CDockControlBar::ResumePlaceFollowing();
            --m_pFrame->m_nApplyingLayout;
        }
        CApplyingLayout(const CApplyingLayout&) = delete;
        CApplyingLayout& operator=(const CApplyingLayout&) = delete;

    private:
        CMainFrame* m_pFrame;
    };
    // The layout manager of the application, null for a frame built without one.
    CLayoutList* GetLayoutList() const;
    // The owner-drawn panes and the pane pictures: the icons once, the two animation strips
    // every time, with magenta turned into the current button colour.
    void SetupStatusBar();
    void RefreshGalleryPreviews();
    // Empties the source folder of each gallery that has one and applies its settings again,
    // which checks the folder (and may find its drive still not ready).
    virtual void ReapplyGallerySettings();

    // View switching and bars.
    BOOL SwitchView(int nIndex);
    BOOL ActivateView(QWidget* pWnd);
    void ShowBar(CControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);
    uint32_t GetVisibleBarMask();
    void ApplyBarMask();
    BOOL SetBarInViewMasks(CControlBar* pBar, BOOL bShow, BOOL bAllViews);
    void DockUndockedBars();
    // The ruler and the texture mapper panel share a column of their own at the right edge.
    void DockRulerColumn();
    // The last step of creation: the active layout; without one, every bar at its place, the
    // ruler column and the first view.
    virtual void ApplyActiveLayout();

    int GetViewCount() const { return m_nViewCount; }
    int GetCurrentView() const { return m_nCurrentView; }
    CViewTableEntry& GetViewEntry(int nIndex) { return m_viewTable[nIndex]; }
    // The frame's first pane: its descendant with id 59648.
    QWidget* GetFirstPane() const;
    // The document the frame routes to and names in its title: the plan's.
    CDocument* GetDocument() const { return m_wndPlan.GetDocument(); }

    // The frame's own handlers of window events (MainFrameHandlers.cpp).
    // Paints the owner-drawn status panes: the icon panes and the busy animation.
    void OnDrawItem(UINT nID, QPainter& painter, const QRect& rect, const QString& text);
    // The bar menu at a right click on a control bar's window (global point).
    void OnContextMenu(QWidget* pWnd, const QPoint& point);
    // nState: WA_INACTIVE or WA_ACTIVE; pWndOther: the window active after the change.
    void OnActivate(UINT nState, QWidget* pWndOther);
    void OnTimer(UINT nIDEvent) override;
    void OnDisplayChange();
    void OnSysColorChange();
    BOOL OnCommandHelp(UINT nHelpId);
    LRESULT OnMciNotify(WPARAM flags, LPARAM device);
    void OnTextureMonitor();
    // The command of the menu item the pointer is over in an open menu of the frame, 0 when none.
    UINT GetTrackedMenuCommand() const { return m_nTrackedCommand; }
    // The bar menu replaces Qt's own.
    QMenu* createPopupMenu() override { return nullptr; }

    const QImage& GetPaneIcons() const { return m_bmpPaneIcons; }
    const QImage& GetLoadingStrip() const { return m_bmpLoading; }
    const QImage& GetGalleryBusyStrip() const { return m_bmpGalleryBusy; }
    int GetBusyFrame() const { return m_nBusyFrame; }

    // The members, in construction order.
    CPlan m_wndPlan;
    CTxmView m_wndTxmView;
    CPaintView m_wndPaintView;
    CStatusBar m_wndStatusBar;
    CPaintBar m_wndPaintBar;
    CColorBar m_wndColorBar;
    CSliderBar m_wndSliderBar;
    CWorldViewBar m_wndWorldViewBar;
    CSceneTreeBar m_wndSceneTreeBar;
    CScenesBar m_wndScenesBar;
    CTextureBar m_wndTextureBar;
    CPictureBar m_wndPictureBar;
    CMoviesBar m_wndMoviesBar;
    CShapesBar m_wndShapesBar;
    CObjectsBar m_wndObjectsBar;

protected:
    // The closing steps that stand in for parts still to come: the painter's save question,
    // the layout manager's store of the active layout and the sound service's stop.
    virtual BOOL PainterSaveModified();
    virtual void StoreActiveLayout();
    virtual void StopSounds();

    // Pane 59142: the active layout's name, disabled when there is none.
    void OnUpdateLayoutPane(CCmdUI* pCmdUI);
    // Panes 59143-59145 when the main view leaves them, and the busy pane.
    void OnUpdateCoordPane(CCmdUI* pCmdUI);
    void OnUpdateBusyPane(CCmdUI* pCmdUI);
    // View > Toolbars...: the Toolbars dialog on the current view's masks; enabled while the
    // Customize Toolbars dialog is not open.
    void OnViewToolbars();
    // Tools > Customize...: opens the Customize Toolbars dialog.
    void OnToolsCustomize();
    void OnUpdateCustomize(CCmdUI* pCmdUI);

    void OnViewCommand(UINT nID);
    void OnUpdateViewCommand(CCmdUI* pCmdUI);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateBarMenu(CCmdUI* pCmdUI);
    void OnFileChoose();
    void OnUpdateFileChoose(CCmdUI* pCmdUI);
    void OnUpdateFaceDefault(CCmdUI* pCmdUI);

    // Activation, palette, screen and notification messages reach their handlers.
    bool event(QEvent* event) override;

private:
    // Wires the handlers of the window events (screens, menus, the loader's pass end, the bars'
    // context menus) once the client is created; UnwireHandlers undoes what must not outlive
    // the frame.
    void WireHandlers();
    void UnwireHandlers();
    CViewBar* ViewBarAt(int nIndex);
    // The document part of the title.
    QString DocumentTitlePart(CKvaDoc* pDoc) const;

    QImage m_bmpPaneIcons;
    QImage m_bmpLoading;
    QImage m_bmpGalleryBusy;
    CViewTableEntry m_viewTable[kMaxViews];
    int m_nViewCount = 0;
    int m_nCurrentView = -1;
    int m_nBusyFrame = 0;
    std::unique_ptr<CDockBarEx> m_pDockBars[4];
    // The site each bar was docked in when it last floated.
    std::map<UINT, UINT> m_floatedFrom;
    int m_nApplyingLayout = 0;
    UINT m_nTrackedCommand = 0;
    QObject* m_pBarMenuFilter = nullptr;
    CTextureLoader* m_pWiredLoader = nullptr;
    bool m_bHandlersWired = false;
};

// 1 while the busy animation's timer runs.
extern int g_bBusyTimer;
// Whether a texture monitor window exists.
extern bool g_bTextureMonitorOpen;
// The window's active state for OnActivate.
inline constexpr UINT WA_INACTIVE = 0;
inline constexpr UINT WA_ACTIVE = 1;
