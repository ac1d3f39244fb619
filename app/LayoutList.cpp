/*
 * Keeps the named arrangements of the main window's bars and switches the frame between them.
 * LoadLayoutList builds the list from the profile and the registered built-in layouts, GetLayout
 * loads a layout's data by its list position, and ApplyLayout gives it to the frame. ApplyLayout
 * empties the layout's bar records once the frame holds the arrangement, so CaptureLayout has to
 * run before the frame is changed or the list is saved. A switch therefore goes capture, detach,
 * apply, recalculate. Built-in layouts must be registered before the list is loaded.
 */
#include "app/LayoutList.h"

#include "app/BuiltInLayouts.h"
#include "app/CustomToolBar.h"
#include "app/DockBarEx.h"
#include "app/MainFrame.h"
#include "app/ToolBarImages.h"
#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kSection = "Layouts";
// LoadLayoutList uses names and count from the profile only when the stored version equals this
// text exactly; SaveLayoutList writes it.
constexpr const char* kVersion = "2.10a";
// The four fixed dock sites. Floating windows get numbers of their own in CaptureLayout and are
// not found here.
constexpr UINT kSiteIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM};

// Plain text replacement, not printf: "LayoutName%d" with 3 gives "LayoutName3".
QByteArray EntryName(const char* format, int nIndex)
{
    return QByteArray(format).replace("%d", QByteArray::number(nIndex));
}

CRect PrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return CRect{0, 0, 1024, 768};
    const QRect area = screen->availableGeometry();
    // QRect::right() and bottom() name the last pixel inside, while CRect's edges lie one past it,
    // hence left plus width: an area from 0 with width 1920 gets the right edge 1920, not 1919.
    return CRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

bool IsSite(UINT nID)
{
    return std::find(std::begin(kSiteIds), std::end(kSiteIds), nID) != std::end(kSiteIds);
}

bool IsHorizontalSite(UINT nID)
{
    return nID == AFX_IDW_DOCKBAR_TOP || nID == AFX_IDW_DOCKBAR_BOTTOM;
}

bool IsFloatingFrame(const CLayoutBarInfo& info)
{
    return info.m_bDockBar && info.m_bFloating;
}

// Keeps a rectangle of the given size inside the screen where it fits.
QPoint KeepInside(QPoint at, const QSize& size, const CRect& screen)
{
    // The outer max wins, so a window larger than the screen keeps its left and top edges visible.
    // On a screen from 0 to 1024, a width of 200 at x 900 moves to 824; a width of 1100 gives at
    // most -76 and ends at 0.
    at.setX(std::max<int>(screen.left, std::min<int>(at.x(), screen.right - size.width())));
    at.setY(std::max<int>(screen.top, std::min<int>(at.y(), screen.bottom - size.height())));
    return at;
}

} // namespace

// Installs the Qt screen measure only when no source is set yet, so one installed earlier stays in
// force.
CLayoutList::CLayoutList()
{
    if (!HasLayoutScreenSource())
        SetLayoutScreenSource(PrimaryScreen);
}

CLayoutList::~CLayoutList() = default;

// The order of registration matters: ResetLayout takes the n-th number for list position n.
// Numbers beyond kMaxBuiltIn are dropped without notice.
void CLayoutList::RegisterBuiltInLayout(UINT nID)
{
    if (m_builtIn.size() >= kMaxBuiltIn)
        return;
    m_builtIn.push_back(nID);
}

// ---- The list and the profile ------------------------------------------------------------

void CLayoutList::LoadLayoutList()
{
    CWinApp* app = AfxGetApp();
    RemoveAllLayouts();
    if (app == nullptr)
        return;
    // A profile without a version reads as "1.00a", which differs from kVersion, so it is treated
    // like an outdated one.
    const bool current = app->GetProfileString(kSection, "Version", QStringLiteral("1.00a")) == QLatin1String(kVersion);
    // An edited profile may name any count: no more layouts than the list can hold are read.
    const int count = current ? std::clamp(app->GetProfileInt(kSection, "Count", 0), 0, kMaxLayouts) : 0;
    // Runs over the larger of the two counts, so a built-in layout still gets its place when the
    // profile names fewer layouts.
    const int n = std::max(GetBuiltInCount(), count);
    for (int i = 0; i < n; ++i) {
        const QString name = current ? app->GetProfileString(kSection, EntryName("LayoutName%d", i).constData()) : QString();
        if (!current || name.isEmpty()) {
            // A position without a usable name can only be filled by a built-in layout; past those
            // it is skipped.
            if (i >= GetBuiltInCount())
                continue;
            auto layout = std::make_unique<CLayoutState>(LoadString(m_builtIn[i]), m_builtIn[i]);
            // With an outdated profile the data is loaded at once; in the other cases it waits
            // until GetLayout asks for it.
            if (!current)
                layout->Load(i);
            m_layouts.push_back(std::move(layout));
            continue;
        }
        m_layouts.push_back(std::make_unique<CLayoutState>(name, 0));
    }
    // An active index out of range is pulled to the nearest layout: 7 with four layouts becomes 3.
    // With an empty list m_nActive keeps the -1 set by RemoveAllLayouts.
    if (!m_layouts.empty())
        m_nActive = std::clamp(app->GetProfileInt(kSection, "ActiveLayout", 0), 0, GetCount() - 1);
}

// Writes what the layouts hold and does not read the frame, so StoreActiveLayout has to come first
// if the present arrangement is to be saved. The list is empty afterwards, and LoadLayoutList must
// run before it is used again.
void CLayoutList::SaveLayoutList()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileString(kSection, "Version", kVersion);
    app->WriteProfileInt(kSection, "Count", GetCount());
    for (int i = 0; i < GetCount(); ++i)
        m_layouts[i]->SaveToProfile(i);
    // No records stay above the count, so that no later read can pair a name with another
    // layout's arrangement.
    for (int i = GetCount(); i <= kMaxLayouts; ++i) {
        app->WriteProfileString(kSection, EntryName("LayoutName%d", i).constData(), static_cast<const char*>(nullptr));
        app->WriteProfileString(kSection, EntryName("Layout%d", i).constData(), static_cast<const char*>(nullptr));
    }
    // Written before RemoveAllLayouts, which sets the index to -1.
    app->WriteProfileInt(kSection, "ActiveLayout", m_nActive);
    RemoveAllLayouts();
}

// Gives the entry without loading its data, or null for an index out of range, including the -1 of
// "no active layout".
CLayoutState* CLayoutList::GetLayoutAt(int n) const
{
    return n >= 0 && n < GetCount() ? m_layouts[n].get() : nullptr;
}

// Loads the data under the list position, so position and profile entry must agree when this is
// called; DeleteLayout takes care of that before it shifts the list.
CLayoutState* CLayoutList::GetLayout(int n)
{
    CLayoutState* layout = GetLayoutAt(n);
    if (layout != nullptr)
        layout->Load(n);
    return layout;
}

BOOL CLayoutList::GetActiveLayoutName(QString& name) const
{
    const CLayoutState* layout = GetLayoutAt(m_nActive);
    name = layout != nullptr ? layout->GetName() : QString();
    return layout != nullptr ? TRUE : FALSE;
}

void CLayoutList::RemoveAllLayouts()
{
    m_layouts.clear();
    m_nActive = -1;
}

// Tries 1, 2, 3 and so on until a name is free, so gaps are filled: with 1 and 3 taken it proposes
// 2. The loop ends only because the string resource holds "%d"; without it each try would give the
// same name.
QString CLayoutList::ProposeLayoutName() const
{
    const QString format = LoadString(IDS_USER_LAYOUT_NAME);
    for (int n = 1;; ++n) {
        QString name = format;
        name.replace(QLatin1String("%d"), QString::number(n));
        const bool taken = std::any_of(m_layouts.begin(), m_layouts.end(),
                                       [&name](const auto& layout) { return layout->GetName() == name; });
        if (!taken)
            return name;
    }
}

// ---- Switching, adding, removing ---------------------------------------------------------

void CLayoutList::SelectLayout(CMainFrame* pFrame, int n)
{
    // Choosing the layout that is already active does nothing; it does not restore the arrangement
    // last stored.
    if (n == m_nActive || n < 0 || n >= GetCount())
        return;
    CWaitCursor wait;
    // Captured before the bars are detached, because detaching undocks them and removes the custom
    // toolbars that the record has to describe.
    if (CLayoutState* active = GetLayoutAt(m_nActive))
        CaptureLayout(pFrame, *active);
    DetachLayoutBars(pFrame);
    m_nActive = n;
    ApplyLayout(pFrame, *GetLayout(n));
    pFrame->RecalcLayout();
}

// The new layout starts without bar records and becomes active while the frame stays as it is; the
// next capture fills it. The layout active until now is captured first, or its arrangement would
// be lost.
void CLayoutList::AddLayout(CMainFrame* pFrame, const QString& name)
{
    if (GetCount() >= kMaxLayouts)
        return;
    CLayoutState* active = GetLayoutAt(m_nActive);
    if (active != nullptr)
        CaptureLayout(pFrame, *active);
    // The new layout inherits the resource number, since it begins as a copy of what the active
    // one shows.
    const uint32_t resourceId = active != nullptr ? active->m_nResourceID : 0;
    // An exact comparison of the UTF-8 bytes, so case counts. The unlocking comes after the
    // capture above, so the previous layout's record keeps its toolbars locked.
    if (name.toUtf8() == QByteArray(kUnlockLayoutName))
        UnlockBuiltInToolBars(pFrame);
    m_layouts.push_back(std::make_unique<CLayoutState>(name, resourceId));
    m_nActive = GetCount() - 1;
    RebuildLayoutMenu(pFrame);
}

void CLayoutList::DeleteLayout(CMainFrame* pFrame, int n)
{
    if (n < 0 || n >= GetCount())
        return;
    // The layouts after n are read now, under the index their profile entries have.
    for (int i = n + 1; i < GetCount(); ++i)
        GetLayout(i);
    m_layouts.erase(m_layouts.begin() + n);
    if (n == m_nActive) {
        // The layout that followed moves into the freed position and becomes active; after the
        // last one is deleted, its predecessor does. With four layouts, deleting active 3 gives
        // min(3, 2) = 2. Deleting the only layout gives -1, and the bars stay as they are.
        m_nActive = std::min(m_nActive, GetCount() - 1);
        if (m_nActive >= 0) {
            DetachLayoutBars(pFrame);
            ApplyLayout(pFrame, *GetLayout(m_nActive));
            pFrame->RecalcLayout();
        }
    } else if (n < m_nActive) {
        // The active layout itself has moved down by one: with 3 active, deleting 1 makes it 2.
        // The frame needs no change.
        --m_nActive;
    }
    RebuildLayoutMenu(pFrame);
}

// Replaces the entry at a built-in position by a fresh one, with its name from the resources
// again. When it is the active layout, the frame's present arrangement is dropped without a
// capture.
void CLayoutList::ResetLayout(CMainFrame* pFrame, int n)
{
    if (n < 0 || n >= GetBuiltInCount() || n >= GetCount())
        return;
    m_layouts[n] = std::make_unique<CLayoutState>(LoadString(m_builtIn[n]), m_builtIn[n]);
    m_layouts[n]->Load(n);
    if (n == m_nActive) {
        DetachLayoutBars(pFrame);
        ApplyLayout(pFrame, *m_layouts[n]);
        pFrame->RecalcLayout();
    }
    RebuildLayoutMenu(pFrame);
}

// ---- Capture, detach, apply --------------------------------------------------------------

void CLayoutList::GetDockState(CMainFrame* pFrame, CLayoutData& layout)
{
    for (UINT id : kSiteIds) {
        CDockBarEx* site = pFrame->GetDockBarEx(id);
        if (site == nullptr)
            continue;
        CLayoutBarInfo info;
        info.m_nBarID = id;
        info.m_bVisible = TRUE;
        info.m_bDockBar = TRUE;
        info.m_bHorz = IsHorizontalSite(id) ? TRUE : FALSE;
        // The content is a flat list of bar numbers with 0 between rows; placeholders mark the
        // places of bars that are elsewhere now. SetDockState gives the same list back to the
        // site.
        info.m_arrBarID = site->GetContent();
        layout.m_arrBarInfo.push_back(info);
    }
}

// Overwrites the record with the frame's present state: bars, dock sites, floating windows, view
// masks, plan and texture mapper states and window place. Name and resource number stay.
void CLayoutList::CaptureLayout(CMainFrame* pFrame, CLayoutData& layout)
{
    layout.ClearBars();
    layout.m_rectScreen = GetLayoutScreen();
    // The positions below are taken from the screen as it is now, so no older screen size and no
    // scaling may stay with them.
    layout.m_nStoredScreenWidth = 0;
    layout.m_nStoredScreenHeight = 0;
    layout.m_bScaling = FALSE;
    // The bars are read where Qt has put them by now.
    if (pFrame->isVisible() && pFrame->layout() != nullptr)
        pFrame->layout()->activate();
    const std::vector<CControlBar*>& bars = pFrame->GetControlBars();
    bool sitesDone = false;
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        CControlBar* bar = *it;
        // Brings the bar's remembered place up to date before GetBarInfo reads it.
        if (auto* dock = dynamic_cast<CDockControlBar*>(bar))
            dock->SyncPlace();
        CLayoutBarInfo info;
        bar->GetBarInfo(&info);
        if (auto* viewBar = dynamic_cast<CViewBar*>(bar)) {
            info.m_bViewBar = TRUE;
            info.m_nFloatWidth = viewBar->m_nFloatWidth;
            info.m_nFloatHeight = viewBar->m_nFloatHeight;
            info.m_nVertDockWidth = viewBar->m_nVertDockWidth;
            info.m_nHorzDockHeight = viewBar->m_nHorzDockHeight;
            info.m_nMode = viewBar->GetMode();
        }
        if (auto* toolBar = dynamic_cast<CCustomToolBar*>(bar)) {
            info.m_bCustomToolBar = TRUE;
            info.m_bLocked = toolBar->m_bLocked;
            info.m_strName = toolBar->GetWindowText().toStdString();
            info.m_arrButtons = toolBar->GetButtons();
        }
        layout.m_arrBarInfo.push_back(info);
        // The sites were made right after the status bar.
        if (info.m_nBarID == AFX_IDW_STATUS_BAR && !sitesDone) {
            GetDockState(pFrame, layout);
            sitesDone = true;
        }
    }
    // Without a status bar the loop never adds the sites, so they go after the bars.
    if (!sitesDone)
        GetDockState(pFrame, layout);
    // The floating windows, one record each.
    UINT frameId = AFX_IDW_DOCKBAR_FLOAT;
    // Bars without a dock context are left out, as in DetachLayoutBars and SetDockState. Two
    // floating bars get the numbers AFX_IDW_DOCKBAR_FLOAT and the one after it.
    for (CControlBar* bar : bars) {
        auto* dock = dynamic_cast<CDockControlBar*>(bar);
        if (dock == nullptr || !dock->IsFloating() || !dock->HasDockContext())
            continue;
        CLayoutBarInfo info;
        info.m_nBarID = frameId++;
        info.m_bDockBar = TRUE;
        info.m_bFloating = TRUE;
        info.m_bHorz = TRUE;
        info.m_bVisible = dock->IsVisible();
        info.m_pointPos = POINT{dock->pos().x(), dock->pos().y()};
        // One row with one bar, in the same form as a site's list; the zeros delimit the row and
        // are skipped on reading.
        info.m_arrBarID = {0, bar->GetBarID(), 0};
        layout.m_arrBarInfo.push_back(info);
    }

    const int views = pFrame->GetViewCount();
    // A frame without a current view gives -1, which is stored as view 0; the test below then
    // keeps the live mask out of that view's entry.
    layout.m_nActiveView = std::max(0, pFrame->GetCurrentView());
    layout.ClearMasks();
    for (int i = 0; i < views && i < kLayoutMaxViews; ++i) {
        layout.m_dwAllowedBars[i] = pFrame->GetViewEntry(i).dwAllowedBars;
        layout.m_dwVisibleBars[i] = pFrame->GetViewEntry(i).dwVisibleBars;
    }
    // For the current view the frame's live mask replaces the one just copied from the view table.
    if (layout.m_nActiveView < kLayoutMaxViews && pFrame->GetCurrentView() >= 0)
        layout.m_dwVisibleBars[layout.m_nActiveView] = pFrame->GetVisibleBarMask();
    layout.m_nPlanState = pFrame->m_wndPlan.GetSplitState();
    layout.m_nTxmState = pFrame->m_wndTxmView.GetPanelMask();
    const QRect normal = pFrame->normalGeometry();
    layout.m_rectWindow = CRect{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    layout.m_bMaximized = pFrame->isMaximized() ? TRUE : FALSE;
}

// Clears the frame for the next layout: bars are undocked, sites emptied and custom toolbars
// removed, while the other bars live on and are placed again by ApplyLayout. What was not captured
// before this is lost.
void CLayoutList::DetachLayoutBars(CMainFrame* pFrame)
{
    CMainFrame::CApplyingLayout applying(pFrame);
    // A copy, because RemoveControlBar changes the frame's own list during the loop below.
    const std::vector<CControlBar*> bars = pFrame->GetControlBars();
    for (CControlBar* bar : bars) {
        if (!bar->HasDockContext())
            continue;
        pFrame->UndockControlBar(bar);
        if (auto* viewBar = dynamic_cast<CViewBar*>(bar)) {
            viewBar->m_nLayoutDockBar = 0;
            viewBar->m_nLayoutPass = 0;
        }
    }
    for (UINT id : kSiteIds)
        if (CDockBarEx* site = pFrame->GetDockBarEx(id))
            site->ResetBars();
    for (CControlBar* bar : bars)
        if (auto* toolBar = dynamic_cast<CCustomToolBar*>(bar)) {
            // Taken off the frame's list now, since the object itself lives until the event loop
            // deletes it. ApplyLayout skips a custom toolbar whose number the frame still finds,
            // so a leftover entry would keep the new one from being made.
            pFrame->RemoveControlBar(toolBar);
            toolBar->hide();
            // Never destroyed inside its own event handler.
            toolBar->deleteLater();
        }
}

void CLayoutList::SetDockState(CMainFrame* pFrame, const CLayoutData& layout)
{
    // 1. The sites.
    for (const CLayoutBarInfo& info : layout.m_arrBarInfo)
        if (info.m_bDockBar && !info.m_bFloating && IsSite(info.m_nBarID))
            if (CDockBarEx* site = pFrame->GetDockBarEx(info.m_nBarID))
                site->SetContent(info.m_arrBarID);

    // 4 (data first). The bars' remembered places and visibility.
    for (const CLayoutBarInfo& info : layout.m_arrBarInfo)
        if (!info.m_bDockBar)
            if (CControlBar* bar = pFrame->GetControlBar(info.m_nBarID))
                bar->SetBarInfo(&info);

    // 2. The floating windows. A bar that also keeps a place in a site is docked there first,
    // so that Qt's re-docking brings it back there.
    const CRect screen = layout.m_rectScreen;
    for (const CLayoutBarInfo& info : layout.m_arrBarInfo) {
        if (!IsFloatingFrame(info))
            continue;
        for (uint32_t entry : info.m_arrBarID) {
            if (entry == 0 || IsPlaceholder(entry))
                continue;
            auto* bar = dynamic_cast<CDockControlBar*>(pFrame->GetControlBar(entry));
            if (bar == nullptr || !bar->HasDockContext())
                continue;
            // Docking and floating can change the visibility, so the state set from the bar's
            // record is kept here and restored at the end.
            const bool hidden = bar->isHidden();
            for (UINT id : kSiteIds) {
                CDockBarEx* site = pFrame->GetDockBarEx(id);
                if (site == nullptr)
                    continue;
                CControlBar* before = nullptr;
                bool found = false;
                // Looks for the placeholder this bar left in a site. The real bar just before it
                // in the same row becomes the neighbour to dock after: in the row A, B,
                // placeholder, C that is B. A placeholder at the start of its row leaves null.
                for (const std::vector<uint32_t>& row : SplitDockRows(site->GetList())) {
                    before = nullptr;
                    for (uint32_t placed : row) {
                        if (placed == (kPlaceholderFlag | entry)) {
                            found = true;
                            break;
                        }
                        if (!IsPlaceholder(placed))
                            before = pFrame->GetControlBar(placed);
                    }
                    if (found)
                        break;
                }
                if (found) {
                    pFrame->DockControlBarInRow(bar, id, before);
                    break;
                }
            }
            // Floating first, so that the size counts the floating window's own borders.
            pFrame->FloatControlBar(bar, QPoint(info.m_pointPos.x, info.m_pointPos.y), bar->m_dwMRUFloatStyle);
            // View bars work out their own floating size. Other bars take the size hint, with the
            // remembered width in its place when it lies between 1 and 32766.
            QSize size = bar->sizeHint();
            if (auto* viewBar = dynamic_cast<CViewBar*>(bar))
                size = viewBar->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
            else if (bar->m_nMRUWidth > 0 && bar->m_nMRUWidth < 32767)
                size.setWidth(bar->m_nMRUWidth);
            CRect at(info.m_pointPos.x, info.m_pointPos.y, info.m_pointPos.x + size.width(), info.m_pointPos.y + size.height());
            // The position is scaled first and then kept inside the screen; the other way round,
            // scaling could push the window out again.
            layout.ScaleRectPos(at);
            bar->resize(size);
            bar->move(KeepInside(QPoint(at.left, at.top), size, screen));
            bar->setVisible(!hidden);
        }
    }

    // 3. Each row's thickness and its bars' lengths along.
    SizeRows(pFrame);
}

// Works from the sites' lists and the bars' remembered sizes alone, so it can run again later
// without the layout record, as ApplyLayout does for a frame not yet shown.
void CLayoutList::SizeRows(CMainFrame* pFrame)
{
    for (UINT id : kSiteIds) {
        CDockBarEx* site = pFrame->GetDockBarEx(id);
        if (site == nullptr)
            continue;
        const bool horizontal = IsHorizontalSite(id);
        for (const std::vector<uint32_t>& row : SplitDockRows(site->GetList())) {
            QList<QDockWidget*> across;
            QList<int> thickness;
            QList<QDockWidget*> along;
            QList<int> lengths;
            int rowThickness = 0;
            for (uint32_t entry : row) {
                if (IsPlaceholder(entry))
                    continue;
                auto* bar = dynamic_cast<CDockControlBar*>(pFrame->GetControlBar(entry));
                if (bar == nullptr || bar->isHidden() || bar->IsFloating())
                    continue;
                // Bars that never had a docked rectangle keep their natural length.
                const CRect& mru = bar->m_rectMRUDockPos;
                // The length runs along the row: the width in the top and bottom sites, the height
                // at the left and right.
                const int length = horizontal ? mru.Width() : mru.Height();
                if (length > 0) {
                    along << bar;
                    lengths << length;
                }
                auto* viewBar = dynamic_cast<CViewBar*>(bar);
                if (viewBar == nullptr)
                    continue;
                const QSize border = viewBar->GetBorderSize();
                // Bars in one row share its thickness, so the largest wish counts, borders
                // included: wishes of 120 and 90 with borders of 4 give both bars 124.
                rowThickness = std::max(rowThickness, horizontal ? viewBar->m_nHorzDockHeight + border.height()
                                                                 : viewBar->m_nVertDockWidth + border.width());
                across << viewBar;
            }
            for (int i = 0; i < across.size(); ++i)
                thickness << rowThickness;
            // The thickness lies across the row, so a horizontal row is resized vertically; the
            // lengths below take the other direction.
            if (!across.isEmpty())
                pFrame->resizeDocks(across, thickness, horizontal ? Qt::Vertical : Qt::Horizontal);
            // Lengths only divide a row among its bars, so a single bar needs none.
            if (along.size() > 1)
                pFrame->resizeDocks(along, lengths, horizontal ? Qt::Horizontal : Qt::Vertical);
        }
    }
}

// The order matters: bars must exist before the dock state can place them, and the view's masks
// are set before the docking. The record is changed too, as its bars are cleared at the end.
void CLayoutList::ApplyLayout(CMainFrame* pFrame, CLayoutData& layout)
{
    CMainFrame::CApplyingLayout applying(pFrame);
    if (!layout.IsLoaded()) {
        // An empty layout (its record missing or refused) leaves the bars where they are.
        pFrame->DockUndockedBars();
        pFrame->DockRulerColumn();
        return;
    }

    // 1-3. The bars the layout names: custom toolbars are made, view bars take their sizes.
    LoadToolBarImages();
    for (const CLayoutBarInfo& info : layout.m_arrBarInfo) {
        if (IsFloatingFrame(info) || info.m_bDockBar)
            continue;
        CControlBar* bar = pFrame->GetControlBar(info.m_nBarID);
        if (info.m_bCustomToolBar) {
            // A custom toolbar already in the frame is kept as it is, with its present buttons.
            if (bar != nullptr)
                continue;
            if (CCustomToolBar* made = CreateCustomToolBar(pFrame, info.m_nBarID, info.m_bLocked, info.m_arrButtons,
                                                           QString::fromStdString(info.m_strName)))
                pFrame->WatchBar(made);
            continue;
        }
        auto* viewBar = dynamic_cast<CViewBar*>(bar);
        if (viewBar == nullptr)
            continue;
        // A negative size means the record holds none, and the bar keeps its own. Floating width
        // and height are taken only together, the docked sizes one by one.
        if (info.m_nFloatWidth >= 0 && info.m_nFloatHeight >= 0) {
            viewBar->m_nFloatWidth = info.m_nFloatWidth;
            viewBar->m_nFloatHeight = info.m_nFloatHeight;
        }
        if (info.m_nVertDockWidth >= 0)
            viewBar->m_nVertDockWidth = info.m_nVertDockWidth;
        if (info.m_nHorzDockHeight >= 0)
            viewBar->m_nHorzDockHeight = info.m_nHorzDockHeight;
        // Only layouts with a resource number have their sizes fitted; sizes from a layout without
        // one are taken as stored.
        if (layout.m_nResourceID != 0)
            viewBar->FitSizesToContent();
        viewBar->SetMode(info.m_nMode);
    }
    FreeToolBarImages();

    // 4-5. The view table and the current view. An active view the frame does not have is
    // taken as the first.
    const int views = std::min(pFrame->GetViewCount(), kLayoutMaxViews);
    int active = layout.m_nActiveView;
    if (active < 0 || active >= views)
        active = 0;
    // The active view's masks go in before the view is applied or entered. An allowed mask of 0
    // means the layout has no entry for the view, and the frame's own stays.
    if (layout.m_dwAllowedBars[active] != 0) {
        pFrame->GetViewEntry(active).dwAllowedBars = layout.m_dwAllowedBars[active];
        pFrame->GetViewEntry(active).dwVisibleBars = layout.m_dwVisibleBars[active];
    }
    if (active == pFrame->GetCurrentView())
        pFrame->ApplyBarMask();
    else
        pFrame->SwitchView(active);
    // Written once more after the switch, for each view with an entry, so the table ends with the
    // layout's masks.
    for (int i = 0; i < views; ++i)
        if (layout.m_dwAllowedBars[i] != 0) {
            pFrame->GetViewEntry(i).dwAllowedBars = layout.m_dwAllowedBars[i];
            pFrame->GetViewEntry(i).dwVisibleBars = layout.m_dwVisibleBars[i];
        }

    // 6-8. The plan and texture mapper states, the dock state, the bars left over.
    pFrame->m_wndPlan.SetSplitState(layout.m_nPlanState);
    pFrame->m_wndTxmView.SetPanelMask(layout.m_nTxmState);
    SetDockState(pFrame, layout);
    pFrame->DockUndockedBars();
    pFrame->DockRulerColumn();
    if (!pFrame->isVisible()) {
        // Qt sizes rows only in a frame on screen: once it is shown, the rows take their sizes
        // again, and until then no passing size is remembered.
        CDockControlBar::SuspendPlaceFollowing();
        // The deleter of a shared_ptr runs even for a null pointer, here when the last copy goes.
        // The timer's function holds one, so following resumes after SizeRows has run, and also if
        // the frame is destroyed before the timer fires.
        std::shared_ptr<void> resume(nullptr, [](void*) { CDockControlBar::ResumePlaceFollowing(); });
        QTimer::singleShot(0, pFrame, [pFrame, resume] { SizeRows(pFrame); });
    }

    // 9-10. The window's place; a maximised layout shows the frame maximised.
    CWinApp* app = AfxGetApp();
    // Here -1 in m_nCmdShow stands for a frame already shown. Before that, maximising is left to
    // the first showing through m_nCmdShow, set below.
    const bool shown = app != nullptr && app->m_nCmdShow == -1;
    if (!layout.m_rectWindow.IsRectEmpty()) {
        const QRect rect(layout.m_rectWindow.left, layout.m_rectWindow.top, layout.m_rectWindow.right - layout.m_rectWindow.left,
                         layout.m_rectWindow.bottom - layout.m_rectWindow.top);
        // Qt keeps no restored rectangle apart from a maximised window's: a frame that stays
        // maximised keeps its own.
        if (shown && !layout.m_bMaximized && pFrame->isMaximized())
            pFrame->showNormal();
        // A normal window going to a maximised layout first gets its rectangle and is then
        // maximised, so restoring it later returns to that rectangle.
        if (!(shown && layout.m_bMaximized && pFrame->isMaximized()))
            pFrame->setGeometry(rect);
        if (shown && layout.m_bMaximized && !pFrame->isMaximized())
            pFrame->showMaximized();
    }
    if (!shown && app != nullptr && layout.m_bMaximized)
        app->m_nCmdShow = SW_SHOWMAXIMIZED;

    // 11. From now on the frame holds the arrangement.
    layout.ClearBars();
}

// Without an active layout this returns FALSE and touches neither the bars nor the menu, so the
// caller has to arrange the frame itself.
BOOL CLayoutList::ApplyActiveLayout(CMainFrame* pFrame)
{
    CLayoutState* layout = GetLayout(m_nActive);
    if (layout == nullptr)
        return FALSE;
    ApplyLayout(pFrame, *layout);
    RebuildLayoutMenu(pFrame);
    return TRUE;
}

// Only refreshes the record in memory; SaveLayoutList writes it to the profile.
void CLayoutList::StoreActiveLayout(CMainFrame* pFrame)
{
    if (CLayoutState* active = GetLayoutAt(m_nActive))
        CaptureLayout(pFrame, *active);
}

// ---- The menu -----------------------------------------------------------------------------

UINT CLayoutList::LayoutCommandId(int nPosition)
{
    if (nPosition < 9)
        return ID_LAYOUT_FIRST + static_cast<UINT>(nPosition);
    return ID_LAYOUT_MORE_FIRST + static_cast<UINT>(nPosition - 9);
}

int CLayoutList::LayoutPosition(UINT nID)
{
    if (nID >= ID_LAYOUT_FIRST && nID <= ID_LAYOUT_LAST)
        return static_cast<int>(nID - ID_LAYOUT_FIRST);
    if (nID >= ID_LAYOUT_MORE_FIRST && nID <= ID_LAYOUT_MORE_LAST)
        return static_cast<int>(nID - ID_LAYOUT_MORE_FIRST) + 9;
    return -1;
}

// Searches depth first and returns the menu that holds the command directly, not the top menu
// above it. An entry that opens a submenu is searched, never compared itself.
QMenu* CLayoutList::FindMenuWithCommand(QMenu* pMenu, UINT nID)
{
    if (pMenu == nullptr)
        return nullptr;
    for (QAction* action : pMenu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QMenu* found = FindMenuWithCommand(sub, nID))
                return found;
        } else if (GetCommandId(action) == nID) {
            return pMenu;
        }
    }
    return nullptr;
}

void CLayoutList::RebuildLayoutMenu(CMainFrame* pFrame)
{
    QMenu* menu = nullptr;
    for (QAction* top : pFrame->menuBar()->actions())
        if ((menu = FindMenuWithCommand(top->menu(), ID_LAYOUT_LIST)) != nullptr)
            break;
    if (menu == nullptr)
        return;
    QAction* separator = nullptr;
    // The layout entries are those above the first separator; what follows it stays. actions()
    // returns a list of its own, so entries can be deleted during the loop.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            separator = action;
            break;
        }
        menu->removeAction(action);
        delete action;
    }
    for (int i = 0; i < GetCount(); ++i) {
        QString text = m_layouts[i]->GetName();
        // The text after the tab is shown in the shortcut column; only the first nine positions
        // get one, so position 0 shows Ctrl+Alt+1.
        if (i < 9)
            text += QStringLiteral("\tCtrl+Alt+%1").arg(i + 1);
        auto* action = new QAction(text, menu);
        SetCommandId(action, LayoutCommandId(i));
        menu->insertAction(separator, action);
        ConnectCommandAction(action, pFrame, CMD_CODE_MENU);
    }
}

// ---- Custom toolbars -----------------------------------------------------------------------

BOOL CLayoutList::ResetToolBarFromLayout(CMainFrame* pFrame, CCustomToolBar* pBar)
{
    const CLayoutState* active = GetLayoutAt(m_nActive);
    if (active == nullptr || pBar == nullptr)
        return FALSE;
    const std::optional<CLayoutBarInfo> info = FindBuiltInBarInfo(*active, pBar->GetBarID());
    if (!info || !info->m_bCustomToolBar || info->m_arrButtons.empty())
        return FALSE;
    LoadToolBarImages();
    const BOOL set = pBar->SetButtons(info->m_arrButtons);
    FreeToolBarImages();
    // A hidden bar takes no room in the frame, so only a visible one needs the new layout and its
    // buttons' states refreshed.
    if (set && pBar->IsVisible()) {
        pFrame->RecalcLayout();
        UpdateControlActions(pBar->GetToolBarCtrl()->actions(), pFrame, TRUE);
    }
    return set;
}

void CLayoutList::UnlockBuiltInToolBars(CMainFrame* pFrame)
{
    // A copy again, since InsertControlBar works on the frame's list while the loop runs.
    const std::vector<CControlBar*> bars = pFrame->GetControlBars();
    for (CControlBar* bar : bars)
        if (auto* toolBar = dynamic_cast<CCustomToolBar*>(bar); toolBar != nullptr && toolBar->m_bLocked) {
            toolBar->m_bLocked = FALSE;
            pFrame->InsertControlBar(toolBar);
        }
}
