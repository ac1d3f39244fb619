// The main frame's command routing by id range, view switching and bar operations.

#include "app/MainFrame.h"

#include "platform/CmdUI.h"
#include "platform/HandlerSlot.h"
#include "platform/MenuResource.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"
#include "view3d/SceneView.h"
#include "view3d/WorldView.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace {

// Sends a command to one window or along a route, chosen by the id range it falls in, and keeps
// the frame's bars in step with its main view. OnCmdMsg decides who is asked; ids that reach the
// frame itself are bound to handlers by the table below. m_nCurrentView indexes m_viewTable and is
// negative until a view is chosen, so code that uses it as an index tests it first. Each entry
// holds two bar masks, one for the bars its view allows and one for those it had open. SwitchView
// saves the old view's mask, moves the index, then applies the new view's mask.
constexpr int kMenuTitleLimit = 31;

// Both ends belong to the range.
bool InRange(UINT nID, UINT first, UINT last)
{
    return nID >= first && nID <= last;
}

// BarBit may be used only with ids that pass this test.
bool IsBarId(UINT nID)
{
    return InRange(nID, ID_BAR_FIRST, ID_BAR_LAST);
}

// The bit's position is the id's distance from ID_BAR_FIRST: ID_BAR_FIRST + 3 gives 1 << 3 = 8.
// The shift is defined only for distances 0 to 31, which bounds the number of bar ids the masks
// can hold.
uint32_t BarBit(UINT nID)
{
    return uint32_t{1} << (nID - ID_BAR_FIRST);
}

} // namespace

BEGIN_COMMAND_TABLE(CMainFrame, CFrameWnd)
    ON_COMMAND_RANGE(ID_VIEW_FIRST, ID_VIEW_LAST, OnViewCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_FIRST, ID_VIEW_LAST, OnUpdateViewCommand)
    ON_COMMAND_EX_RANGE(ID_BAR_FIRST, ID_BAR_LAST, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_BAR_FIRST, ID_BAR_LAST, OnUpdateBarMenu)
    ON_COMMAND(ID_FILE_CHOOSE, OnFileChoose)
    ON_UPDATE_COMMAND_UI(ID_FILE_CHOOSE, OnUpdateFileChoose)
    ON_UPDATE_COMMAND_UI(ID_FACE_GO_TO, OnUpdateFaceDefault)
    ON_UPDATE_COMMAND_UI(ID_FACE_MAP_TEXTURE, OnUpdateFaceDefault)
    ON_UPDATE_COMMAND_UI(ID_FACE_EDIT_TEXTURE, OnUpdateFaceDefault)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_LAYOUT, OnUpdateLayoutPane)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_ANGLE, ID_INDICATOR_SIZE, OnUpdateCoordPane)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_BUSY, OnUpdateBusyPane)
    ON_COMMAND(ID_TEXTURE_MONITOR, OnTextureMonitor)
    ON_COMMAND(ID_VIEW_TOOLBARS, OnViewToolbars)
    ON_COMMAND(ID_TOOLS_CUSTOMIZE, OnToolsCustomize)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_CUSTOMIZE, OnUpdateCustomize)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBARS, OnUpdateCustomize)
END_COMMAND_TABLE()

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The plan takes its commands whether it is shown or not.
    if (InRange(nID, ID_PLAN_FIRST, ID_PLAN_LAST))
        return m_wndPlan.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);

    // The 3D view while its bar is visible; what it leaves goes to the frame's own handlers.
    if (InRange(nID, ID_WORLD_FIRST, ID_WORLD_LAST)) {
        // With the bar hidden the route ends here, so even the frame's own handlers are not asked
        // for these ids.
        if (!m_wndWorldViewBar.IsVisible())
            return FALSE;
        if (CWorldView* view = m_wndWorldViewBar.GetWorldView())
            if (view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
        // The qualified call runs the base implementation directly and does not enter this
        // override again.
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

    // isHidden() tells only of an explicit hide: a window whose parent is hidden still counts as
    // open here.
    if (InRange(nID, ID_TXM_FIRST, ID_TXM_LAST))
        return !m_wndTxmView.isHidden() && m_wndTxmView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);

    // The gallery whose list has the focus: the list first, then the bar.
    if (InRange(nID, ID_GALLERY_FIRST, ID_GALLERY_LAST)) {
        QWidget* focus = GetFocusWindow();
        if (focus == nullptr)
            return FALSE;
        for (CControlBar* bar : GetControlBars()) {
            auto* gallery = dynamic_cast<CGalleryBar*>(bar);
            // The focus must be on the hosted window itself; a child of it does not match. At the
            // first match the loop ends, whatever the gallery answers.
            if (gallery == nullptr || !gallery->IsVisible() || gallery->GetHostedWindow() != focus)
                continue;
            if (auto* list = dynamic_cast<CCmdTarget*>(focus))
                if (list->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                    return TRUE;
            return gallery->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        }
        return FALSE;
    }

    // The paint bar, then the painter view, each while visible.
    if (InRange(nID, ID_PAINT_FIRST, ID_PAINT_LAST)) {
        // A visible paint bar that leaves the command unanswered does not end the route: the
        // painter view is asked next.
        if (m_wndPaintBar.IsVisible() && m_wndPaintBar.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return !m_wndPaintView.isHidden() && m_wndPaintView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

    if (InRange(nID, ID_SCENE_TREE_FIRST, ID_SCENE_TREE_LAST)) {
        CSceneView* view = m_wndSceneTreeBar.GetSceneView();
        return m_wndSceneTreeBar.IsVisible() && view != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

    // The status panes belong to the main view and the frame: nothing further down the route
    // fills them, and a pane neither answers shows nothing.
    if (InRange(nID, ID_INDICATOR_LAYOUT, ID_INDICATOR_BUSY)) {
        // A target that answers TRUE ends the route, so the frame's pane handlers serve only what
        // the main view leaves.
        if (m_nCurrentView >= 0 && OwnCmdMsg(m_viewTable[m_nCurrentView].pTarget, nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

    // Every other command: the main view's own handlers, the document, the frame's own
    // handlers, the application. The active view is not asked.
    if (m_nCurrentView >= 0)
        if (OwnCmdMsg(m_viewTable[m_nCurrentView].pTarget, nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CDocument* doc = GetDocument())
        if (doc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The application comes last, and its answer is the final one; without an application the
    // command counts as unhandled.
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Returns TRUE only if the view changed; the current index or one out of range leaves everything
// as it was. The old view is put away completely before m_nCurrentView moves, because its bar mask
// is read through that index.
BOOL CMainFrame::SwitchView(int nIndex)
{
    if (nIndex == m_nCurrentView || nIndex < 0 || nIndex >= m_nViewCount)
        return FALSE;
    QMenuBar* bar = menuBar();
    bool focusInOld = false;
    if (m_nCurrentView >= 0) {
        CViewTableEntry& old = m_viewTable[m_nCurrentView];
        // Taken before hide(), which makes Qt move the focus elsewhere.
        focusInOld = IsDescendantOrSelf(old.pWnd, GetFocusWindow());
        // Remembers the open bars for the next time this view is chosen. After the index has
        // moved, the same call would be filtered by the new view's allowed bars.
        old.dwVisibleBars = GetVisibleBarMask();
        old.pWnd->hide();
        // The view on show carries AFX_IDW_PANE_FIRST; the one leaving takes its own command id
        // back, so that two views do not share the pane id.
        SetDlgCtrlID(old.pWnd, old.nCmdID);
        const QList<QAction*> actions = bar->actions();
        if (actions.size() > kMenuPopupPosition) {
            QAction* popupAction = actions[kMenuPopupPosition];
            QMenu* popup = popupAction->menu();
            // The action belongs to the popup and goes with it, so it leaves the bar before the
            // popup is deleted.
            bar->removeAction(popupAction);
            delete popup;
        }
    }

    m_nCurrentView = nIndex;
    CViewTableEntry& entry = m_viewTable[nIndex];
    // A menu that cannot be loaded, or one without a popup, adds nothing to the bar, and the
    // switch goes on.
    if (std::unique_ptr<QMenu> loaded = LoadMenu(entry.nMenuID)) {
        const QList<QAction*> top = loaded->actions();
        QMenu* popup = !top.isEmpty() ? top.front()->menu() : nullptr;
        if (popup != nullptr) {
            // Detach the popup from the loaded menu, which is destroyed.
            loaded->removeAction(popup->menuAction());
            // Passing the flags keeps the popup a popup: setParent() with the parent alone resets
            // the window flags and would make it an embedded child of the bar.
            popup->setParent(bar, popup->windowFlags());
            // A title of 40 characters keeps its first 31; a shorter one stays whole.
            popup->setTitle(popup->title().left(kMenuTitleLimit));
            const QList<QAction*> actions = bar->actions();
            // With too few entries in the bar there is nothing to insert before, and a null action
            // makes insertMenu append.
            QAction* before = actions.size() > kMenuPopupPosition ? actions[kMenuPopupPosition] : nullptr;
            bar->insertMenu(before, popup);
            ConnectMenu(popup);
        }
    }

    // Reads the masks through m_nCurrentView, so the index must already be the new one.
    ApplyBarMask();
    entry.pWnd->show();
    SetDlgCtrlID(entry.pWnd, AFX_IDW_PANE_FIRST);
    // The new view is activated only if the focus was inside the old one; a user working in a bar
    // is not disturbed.
    if (focusInOld)
        if (auto* view = dynamic_cast<CView*>(GetFirstPane()))
            SetActiveView(view);
    bar->update();
    DelayRecalcLayout();
    return TRUE;
}

// FALSE means either that the window is not in the table or that it is already the current view.
BOOL CMainFrame::ActivateView(QWidget* pWnd)
{
    for (int i = 0; i < m_nViewCount; ++i)
        if (m_viewTable[i].pWnd == pWnd)
            return SwitchView(i);
    return FALSE;
}

// Shows or hides a bar and, with bActivate, moves the focus to match. Only a CViewBar with a
// hosted window takes part in the focus handling; for other bars bActivate has no effect.
void CMainFrame::ShowBar(CControlBar* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate)
{
    if (pBar == nullptr)
        return;
    auto* viewBar = dynamic_cast<CViewBar*>(pBar);
    QWidget* hosted = viewBar != nullptr ? viewBar->GetHostedWindow() : nullptr;
    // Qt moves the focus away from a window as it is hidden: whether the hosted window had it
    // is taken before.
    const bool hostedHadFocus = hosted != nullptr && hosted == GetFocusWindow();
    ShowControlBar(pBar, bShow, bDelay);
    if (!bActivate || hosted == nullptr)
        return;
    if (bShow) {
        // Follows ShowControlBar because a window has to be visible to receive the focus at once.
        hosted->setFocus(Qt::OtherFocusReason);
        return;
    }
    // On hiding, the focus is directed only if the hosted window is a CView that had it; otherwise
    // it stays where Qt put it.
    if (!hostedHadFocus || dynamic_cast<CView*>(hosted) == nullptr)
        return;
    if (auto* pane = dynamic_cast<CView*>(GetFirstPane())) {
        SetActiveView(pane);
        pane->setFocus(Qt::OtherFocusReason);
    } else {
        // Without a CView as the main pane the frame itself takes the focus.
        setFocus(Qt::OtherFocusReason);
    }
}

// Collects the bars that are both visible and allowed in the current view. With allowed bits 6
// (distances 1 and 2) and bars 0 and 1 visible, the result is 2: bar 0 is open but not recorded.
uint32_t CMainFrame::GetVisibleBarMask()
{
    if (m_nCurrentView < 0)
        return 0;
    const uint32_t allowed = m_viewTable[m_nCurrentView].dwAllowedBars;
    uint32_t mask = 0;
    for (UINT id = ID_BAR_FIRST; id <= ID_BAR_LAST; ++id) {
        CControlBar* bar = GetControlBar(id);
        if ((allowed & BarBit(id)) && bar != nullptr && bar->IsVisible())
            mask |= BarBit(id);
    }
    return mask;
}

// Brings the bars into the state stored for the current view. Allowed 6 and visible 3 leave only
// bit 1 in common, so that bar is shown and the other existing bars in the range are hidden.
void CMainFrame::ApplyBarMask()
{
    if (m_nCurrentView < 0)
        return;
    const CViewTableEntry& entry = m_viewTable[m_nCurrentView];
    for (UINT id = ID_BAR_FIRST; id <= ID_BAR_LAST; ++id) {
        CControlBar* bar = GetControlBar(id);
        if (bar == nullptr)
            continue;
        // Comparing with 0 turns a bit at whatever position into 1 or 0, which can then be
        // compared with IsVisible().
        const BOOL wanted = (entry.dwAllowedBars & entry.dwVisibleBars & BarBit(id)) != 0;
        // Bars already in the right state are left alone. The last argument keeps the focus where
        // it is while several bars change.
        if (bar->IsVisible() != wanted)
            ShowBar(bar, wanted, TRUE, FALSE);
    }
}

// Changes the stored masks only; no bar is shown or hidden here. FALSE means the bar is null or
// its id has no bit. For the current view alone, with none chosen yet, nothing is changed and the
// result is still TRUE.
BOOL CMainFrame::SetBarInViewMasks(CControlBar* pBar, BOOL bShow, BOOL bAllViews)
{
    if (pBar == nullptr || !IsBarId(pBar->GetBarID()))
        return FALSE;
    const uint32_t bit = BarBit(pBar->GetBarID());
    for (int i = 0; i < m_nViewCount; ++i) {
        if (!bAllViews && i != m_nCurrentView)
            continue;
        CViewTableEntry& entry = m_viewTable[i];
        if (bShow) {
            entry.dwAllowedBars |= bit;
            entry.dwVisibleBars |= bit;
        } else {
            // Clearing the allowed bit as well makes OnUpdateBarMenu disable the bar's command in
            // this view.
            entry.dwAllowedBars &= ~bit;
            entry.dwVisibleBars &= ~bit;
        }
    }
    return TRUE;
}

void CMainFrame::DockUndockedBars()
{
    QList<QDockWidget*> across, along;
    QList<int> widths, heights;
    for (CControlBar* bar : GetControlBars()) {
        if (!bar->HasDockContext())
            continue;
        // Noted before docking, since afterwards IsInDockBar() no longer tells the two cases
        // apart.
        const bool newlyDocked = !bar->IsInDockBar();
        if (newlyDocked)
            DockControlBar(bar);
        auto* viewBar = dynamic_cast<CViewBar*>(bar);
        if (viewBar == nullptr)
            continue;
        // Recorded for bars that were docked already as well, so that the field matches where each
        // one is now.
        viewBar->m_nLayoutDockBar = GetDockBarID(bar);
        // A bar docked here for the first time takes its remembered docked size.
        if (!newlyDocked)
            continue;
        // At the left and right sides the width is free to choose, at the top and bottom the
        // height. Each bar and its size are added together, because resizeDocks pairs the lists by
        // position.
        if (viewBar->m_nLayoutDockBar == AFX_IDW_DOCKBAR_LEFT || viewBar->m_nLayoutDockBar == AFX_IDW_DOCKBAR_RIGHT) {
            across << viewBar;
            widths << viewBar->m_nVertDockWidth;
        } else if (viewBar->m_nLayoutDockBar == AFX_IDW_DOCKBAR_TOP || viewBar->m_nLayoutDockBar == AFX_IDW_DOCKBAR_BOTTOM) {
            along << viewBar;
            heights << viewBar->m_nHorzDockHeight;
        }
    }
    if (!across.isEmpty())
        resizeDocks(across, widths, Qt::Horizontal);
    if (!along.isEmpty())
        resizeDocks(along, heights, Qt::Vertical);
    // The first view is chosen after docking, so its bar mask is applied to bars that have their
    // places.
    if (m_nCurrentView < 0)
        SwitchView(0);
}

// An id that no entry has is ignored. Choosing the current view again changes no view but still
// recalculates the layout.
void CMainFrame::OnViewCommand(UINT nID)
{
    for (int i = 0; i < m_nViewCount; ++i) {
        if (m_viewTable[i].nCmdID == nID) {
            SwitchView(i);
            RecalcLayout();
            return;
        }
    }
}

void CMainFrame::OnUpdateViewCommand(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nCurrentView >= 0 && m_viewTable[m_nCurrentView].nCmdID == pCmdUI->m_nID ? 1 : 0);
}

// FALSE for an id without a bar lets the command go on to the next target.
BOOL CMainFrame::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    if (bar == nullptr)
        return FALSE;
    // A key shows the bar; a menu item or a button toggles it.
    const BOOL show = AfxGetCurrentCommand().nCode == CMD_CODE_ACCELERATOR ? TRUE : !bar->IsVisible();
    ShowBar(bar, show, FALSE, TRUE);
    return TRUE;
}

void CMainFrame::OnUpdateBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (bar == nullptr) {
        pCmdUI->ContinueRouting();
        return;
    }
    BOOL enabled = TRUE;
    // A bar the current view does not allow is disabled, as are all bars while no view is chosen.
    // The check mark is set separately and follows the bar's visibility.
    if (IsBarId(pCmdUI->m_nID))
        enabled = m_nCurrentView >= 0 && (m_viewTable[m_nCurrentView].dwAllowedBars & BarBit(pCmdUI->m_nID)) != 0;
    pCmdUI->Enable(enabled);
    pCmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
}

// Always shows, never toggles: using the command again leaves the bar open and gives its hosted
// window the focus.
void CMainFrame::OnFileChoose()
{
    ShowBar(&m_wndScenesBar, TRUE, FALSE, TRUE);
}

void CMainFrame::OnUpdateFileChoose(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_wndScenesBar.GetItemWindow() != nullptr);
}

void CMainFrame::OnUpdateFaceDefault(CCmdUI* pCmdUI)
{
    // Only the default item of a menu is set here; enabling is left to the command's owner.
    if (pCmdUI->m_element != CCmdUI::Element::MenuItem)
        return;
    // Indexed by the view's place in m_viewTable: view 1, for example, makes ID_FACE_MAP_TEXTURE
    // the default. The limit of 3 in the test below must match the number of ids here.
    static const UINT kDefaultFaceCommand[] = {ID_FACE_GO_TO, ID_FACE_MAP_TEXTURE, ID_FACE_EDIT_TEXTURE};
    if (m_nCurrentView >= 0 && m_nCurrentView < 3 && kDefaultFaceCommand[m_nCurrentView] == pCmdUI->m_nID)
        pCmdUI->SetDefaultItem(TRUE);
}
