/*
 * Builds the main window's views, bars and dock sites, follows the user's docking and composes the
 * title. OnCreateClient makes the windows in a fixed order, then applies the active layout and
 * wires the event handlers. After that, Qt's docking signals, caught for a bar by WatchBar, update
 * the lists of the four dock sites, except while m_nApplyingLayout is nonzero. The constructor and
 * OnCreateClient also place callbacks in static members of the document and 3D view classes. Those
 * statics outlive the frame, so the destructor clears them before the members they read are
 * destroyed.
 */
#include "app/MainFrame.h"

#include "view3d/WorldView.h"

#include "app/CustomToolBar.h"
#include "app/DockBarEx.h"
#include "app/ToolBarImages.h"
#include "app/UndoButton.h"
#include "platform/CmdUI.h"
#include "app/KvaApp.h"
#include "app/LayoutList.h"
#include "app/SplashWnd.h"
#include "doc/KvaDoc.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "plan/PlanRuler.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/SysColor.h"
#include "platform/WndId.h"
#include "res/FrameConstants.h"
#include "res/ResourceFiles.h"
#include "res/resource.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

namespace {

// The status bar panes, in order; 0 is the message pane.
const UINT kIndicators[] = {
    0, ID_INDICATOR_POSITION, ID_INDICATOR_SIZE, ID_INDICATOR_ANGLE, ID_INDICATOR_BUSY, ID_INDICATOR_LAYOUT,
};

// SetupStatusBar gives these panes the owner-draw style, which brings them to OnDrawItem. The
// message and layout panes stay out and show plain text.
const UINT kOwnerDrawnPanes[] = {ID_INDICATOR_POSITION, ID_INDICATOR_SIZE, ID_INDICATOR_ANGLE, ID_INDICATOR_BUSY};

// The view bars' first sides (ids 39000-39007).
const DWORD kViewBarSides[] = {
    CBRS_LEFT, CBRS_LEFT, CBRS_LEFT, CBRS_BOTTOM, CBRS_BOTTOM, CBRS_BOTTOM, CBRS_RIGHT, CBRS_RIGHT,
};

// Limits the document's name alone; the object part and the modified mark are added after this
// cut.
constexpr int kTitleDocumentLimit = 97;
// Limits document and object name together. A document name cut to 97 characters plus the four of
// " - [" makes 101, which leaves 22 for the object's name. The closing " *" and "]" come after the
// cut, so the whole part can reach 126.
constexpr int kTitleObjectLimit = 123;

// The bitmap with magenta (255, 0, 255) turned into the button colour of the palette.
QImage LoadMappedBitmap(UINT nID, const QPalette& palette)
{
    // The count of 1 passed to MapSysColors is the number of entries here and has to grow with the
    // array.
    static constexpr SysColorMapEntry kMagentaToFace[] = {{RGB(255, 0, 255), COLOR_BTNFACE}};
    QImage image = LoadBitmapResource(nID).convertToFormat(QImage::Format_RGB32);
    MapSysColors(image, kMagentaToFace, 1, palette);
    return image;
}

} // namespace

// Null until OnCreateClient sets it, which happens before the paint, colour and attribute bars are
// created.
const UINT* g_ToolBarResourceIds = nullptr;

// Parallel to m_pDockBars: the site in slot i has the id kSiteIds[i], and EnableDockingEx runs
// over the four slots of both.
constexpr UINT kSiteIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM};

// The callback captures the frame and reads the gallery when it is called, not now, so it may be
// installed before the bar's window exists.
CMainFrame::CMainFrame()
{
    // Save As proposes the Scenes gallery's shown folder.
    CKvaDoc::s_proposeSaveFolder = [this] { return m_wndScenesBar.GetItemFolder(); };
}

CMainFrame::~CMainFrame()
{
    // Goes first because it still needs the status bar, the loader and the event filter in working
    // order.
    UnwireHandlers();
    CKvaDoc::s_proposeSaveFolder = nullptr;
    CWorldView::s_activeColor = nullptr;
    CWorldView::s_painterVisible = nullptr;
    CWorldView::s_showColorBar = nullptr;
    CWorldView::s_mapperTexture = nullptr;
    // The views leave the document before they go; no view stays active.
    SetActiveView(nullptr, FALSE);
}

// The index ties several tables together: bar i has the id ID_BAR_FIRST + i, bit i in the view
// table's masks, side kViewBarSides[i] and title string IDS_BAR_WORLD_VIEW + i. Index 2, for
// example, is the Scenes bar with id 39002, mask bit 4 and the left side. Reordering the array
// means reordering all of these. An index outside 0 to 7 gives null.
CViewBar* CMainFrame::ViewBarAt(int nIndex)
{
    CViewBar* bars[] = {&m_wndWorldViewBar, &m_wndSceneTreeBar, &m_wndScenesBar, &m_wndTextureBar,
                        &m_wndPictureBar,   &m_wndMoviesBar,    &m_wndShapesBar, &m_wndObjectsBar};
    return nIndex >= 0 && nIndex < 8 ? bars[nIndex] : nullptr;
}

// An early FALSE leaves before WireHandlers has run. The destructor copes with that, since the
// pointers UnwireHandlers looks at are then still null.
BOOL CMainFrame::OnCreateClient(CCreateContext* pContext)
{
    if (pContext == nullptr)
        return FALSE;
    QWidget* client = GetClientArea();

    // The three main views, hidden until a switch shows one.
    if (!m_wndPlan.Create(client, 2, 1, QSize(10, 10), pContext, WS_CHILD | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                          ID_VIEW_PLAN))
        return FALSE;
    // A copy, so that changing the view class for the next two views leaves the caller's context
    // as it was; the view bars below still receive the caller's own.
    CCreateContext viewContext = *pContext;
    viewContext.m_pNewViewClass = RuntimeViewClass<CTxmView>();
    if (!CreateView(&m_wndTxmView, client, ID_VIEW_TEXTURE_MAPPER, &viewContext))
        return FALSE;
    m_wndTxmView.hide();
    viewContext.m_pNewViewClass = RuntimeViewClass<CPaintView>();
    if (!CreateView(&m_wndPaintView, client, ID_VIEW_PAINTER, &viewContext))
        return FALSE;
    m_wndPaintView.hide();
    // What the 3D view's Fill asks of the painter and its colour bar, which it cannot reach.
    CWorldView::s_activeColor = [] { return g_ActiveColor; };
    // Qt counts a child as visible only while its parents are shown too, so this is also FALSE
    // while the frame itself is hidden.
    CWorldView::s_painterVisible = [this] { return m_wndPaintView.isVisible() ? TRUE : FALSE; };
    CWorldView::s_showColorBar = [this] { ShowBar(&m_wndColorBar, TRUE, FALSE, FALSE); };
    // Fill takes the texture of the face the texture mapper shows (one more reference).
    CWorldView::s_mapperTexture = [this] { return AddTextureRef(m_wndTxmView.GetShownTexture()); };

    // The view table; the allowed and visible masks start equal.
    m_viewTable[0] = {&m_wndPlan, &m_wndPlan, ID_VIEW_PLAN, kPlanBarMask, kPlanBarMask, IDR_MENU_PLAN};
    // The window and the command target of a row are the same object, stored through two different
    // base types.
    m_viewTable[1] = {&m_wndTxmView, &m_wndTxmView, ID_VIEW_TEXTURE_MAPPER, kTextureMapperBarMask, kTextureMapperBarMask, IDR_MENU_TEXTURE_MAPPER};
    m_viewTable[2] = {&m_wndPaintView, &m_wndPaintView, ID_VIEW_PAINTER, kPainterBarMask, kPainterBarMask, IDR_MENU_PAINTER};
    m_nViewCount = kMainViewCount;

    // The eight view bars.
    for (int i = 0; i < 8; ++i) {
        // Not null here, since i stays within the range ViewBarAt accepts.
        CViewBar* bar = ViewBarAt(i);
        const DWORD style = WS_CHILD | WS_VISIBLE | kViewBarSides[i] | CBRS_TOOLTIPS;
        if (!bar->Create(this, style, ID_BAR_FIRST + i, pContext))
            return FALSE;
        bar->SetWindowText(LoadString(IDS_BAR_WORLD_VIEW + i));
        bar->EnableDocking(CBRS_ALIGN_ANY);
    }

    // The toolbar images of the customisable toolbars.
    g_ToolBarResourceIds = kToolBarResourceIds;
    // Undo and Redo show as undo buttons with their lists (registered once per process).
    for (UINT id : {ID_EDIT_UNDO, ID_EDIT_REDO})
        if (FindToolBarControl(id) == nullptr)
            RegisterToolBarControl(&CUndoButton::CreateForToolBar, id);

    // The paint bar.
    if (!m_wndPaintBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_RIGHT | CBRS_FLYBY | CBRS_TOOLTIPS | CBRS_SIZE_FIXED,
                              ID_BAR_PAINT))
        return FALSE;
    m_wndPaintBar.SetWindowText(LoadString(IDS_BAR_PAINT));
    m_wndPaintBar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    m_wndPaintBar.Setup();

    // The colour and attribute bars, hidden.
    const DWORD hiddenBarStyle = WS_CHILD | CBRS_RIGHT | CBRS_FLYBY | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC;
    // The style has no WS_VISIBLE, which is what keeps this bar and the next one hidden after
    // creation.
    if (!m_wndColorBar.Create(this, hiddenBarStyle, ID_BAR_COLORS))
        return FALSE;
    m_wndColorBar.SetWindowText(LoadString(IDS_BAR_COLORS));
    m_wndColorBar.EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndSliderBar.Create(this, hiddenBarStyle, ID_BAR_SLIDERS))
        return FALSE;
    m_wndSliderBar.SetWindowText(LoadString(IDS_BAR_ATTRIBUTES));
    m_wndSliderBar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);

    // The status bar.
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return FALSE;
    m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)));
    // Qt makes the status bar a child of the frame. Being a member, it is destroyed before the Qt
    // base class and leaves the child list by itself, so it is not deleted twice.
    setStatusBar(&m_wndStatusBar);
    // Needs the indicators set above, because it finds its panes by their command ids.
    SetupStatusBar();
    SetMessageText(AFX_IDS_IDLEMESSAGE);

    EnableDockingEx(CBRS_ALIGN_ANY);

    // The height ruler, the texture mapper panel and the painter bar.
    if (!m_wndPlan.CreateHeightRuler(this))
        return FALSE;
    if (!m_wndTxmView.m_wndPanel.Create(this, WS_CHILD | CBRS_RIGHT | CBRS_FLYBY | CBRS_TOOLTIPS,
                                        ID_BAR_TEXTURE_MAPPER))
        return FALSE;
    // The sites exist by now, and the panel is docked while still hidden, so that its place is
    // settled before it is first shown.
    DockControlBar(&m_wndTxmView.m_wndPanel, AFX_IDW_DOCKBAR_RIGHT);
    if (!m_wndPaintView.m_wndPainterBar.Create(this, WS_CHILD | CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS, ID_BAR_PAINTER))
        return FALSE;
    DockControlBar(&m_wndPaintView.m_wndPainterBar, AFX_IDW_DOCKBAR_TOP);

    // The layout arranges the views, bars and sites made above, so it has to follow all of them.
    ApplyActiveLayout();
    WireHandlers();
    return TRUE;
}

void CMainFrame::EnableDockingEx(DWORD dwDockStyle)
{
    // Qt's main window has its four dock areas; each gets the site that keeps its rows.
    EnableDocking(dwDockStyle);
    // A slot that is already filled keeps its site and the lists in it.
    for (int i = 0; i < 4; ++i)
        if (m_pDockBars[i] == nullptr)
            m_pDockBars[i] = std::make_unique<CDockBarEx>(this, kSiteIds[i]);
    for (CControlBar* bar : GetControlBars())
        WatchBar(bar);
}

CDockBarEx* CMainFrame::GetDockBarEx(UINT nID) const
{
    for (const auto& site : m_pDockBars)
        if (site != nullptr && site->GetDockBarID() == nID)
            return site.get();
    return nullptr;
}

// Floating a bar records its last dock id in m_floatedFrom and tells each site. Docking it again
// removes its placeholder from the site it lands in and from the site it left. A bar floated from
// the left and dropped at the right thus leaves no placeholder at either side, and its entry in
// m_floatedFrom is erased.
void CMainFrame::WatchBar(CControlBar* pBar)
{
    auto* dock = dynamic_cast<CDockControlBar*>(pBar);
    if (dock == nullptr || !pBar->HasDockContext())
        return;
    // The handlers below keep the id and not the pointer, and look the bar up again when the
    // signal arrives.
    const UINT id = pBar->GetBarID();
    // The lists follow once Qt has laid the bar out.
    auto refresh = [this] {
        // A zero timer runs on a later turn of the event loop. The layout counter is tested again
        // then, because a layout may have begun in between; the frame as context drops the call if
        // the frame is gone.
        QTimer::singleShot(0, this, [this] {
            if (m_nApplyingLayout != 0)
                return;
            for (const auto& site : m_pDockBars)
                if (site != nullptr)
                    site->Refresh();
        });
    };
    // The signal also comes with floating false when a bar docks; then only the refresh is wanted,
    // as dockLocationChanged deals with the placeholders.
    connect(dock, &QDockWidget::topLevelChanged, this, [this, id, refresh](bool floating) {
        if (m_nApplyingLayout != 0)
            return;
        CControlBar* bar = GetControlBar(id);
        if (floating && bar != nullptr) {
            m_floatedFrom[id] = bar->m_uMRUDockID;
            for (const auto& site : m_pDockBars)
                if (site != nullptr)
                    site->OnBarFloated(id);
        }
        refresh();
    });
    // Without an area the bar is not docked, so the record of where it floated from must stay.
    connect(dock, &QDockWidget::dockLocationChanged, this, [this, id, refresh](Qt::DockWidgetArea area) {
        if (m_nApplyingLayout != 0 || area == Qt::NoDockWidgetArea)
            return;
        for (const auto& site : m_pDockBars) {
            if (site == nullptr)
                continue;
            const auto from = m_floatedFrom.find(id);
            if (site->GetArea() == area || (from != m_floatedFrom.end() && from->second == site->GetDockBarID()))
                site->RemovePlaceholder(id);
        }
        // Erased only after the loop, since each site is compared with the entry.
        m_floatedFrom.erase(id);
        refresh();
    });
}

void CMainFrame::InsertControlBar(CControlBar* pBar)
{
    // Taken out first, so that the index is worked out on a list without the bar and its old
    // position does not count.
    RemoveControlBar(pBar);
    InsertControlBarAt(pBar, FindToolBarInsertIndex(GetControlBars(), pBar));
}

CLayoutList* CMainFrame::GetLayoutList() const
{
    auto* app = dynamic_cast<CKvaApp*>(AfxGetApp());
    return app != nullptr ? &app->GetLayoutList() : nullptr;
}

void CMainFrame::StoreActiveLayout()
{
    if (CLayoutList* list = GetLayoutList())
        list->StoreActiveLayout(this);
}

void CMainFrame::OnUpdateLayoutPane(CCmdUI* pCmdUI)
{
    // Starts empty, so without a layout manager the pane's text is cleared.
    QString name;
    CLayoutList* list = GetLayoutList();
    const BOOL active = list != nullptr && list->GetActiveLayoutName(name);
    pCmdUI->Enable(active);
    pCmdUI->SetText(name);
}

void CMainFrame::SetupStatusBar()
{
    for (UINT id : kOwnerDrawnPanes) {
        // The index is negative when the bar has no such pane. Adding the flag by OR keeps the
        // other style bits and makes the repeat after a colour change harmless.
        const int index = m_wndStatusBar.CommandToIndex(id);
        if (index >= 0)
            m_wndStatusBar.SetPaneStyle(index, m_wndStatusBar.GetPaneStyle(index) | SBPS_OWNERDRAW);
    }
    if (m_bmpPaneIcons.isNull())
        m_bmpPaneIcons = LoadBitmapResource(IDB_PANE_ICONS);
    m_bmpLoading = LoadMappedBitmap(IDB_LOADING_ANIMATION, palette());
    m_bmpGalleryBusy = LoadMappedBitmap(IDB_GALLERY_BUSY_ANIMATION, palette());
}

void CMainFrame::RefreshGalleryPreviews()
{
    for (CControlBar* bar : GetControlBars())
        if (auto* gallery = dynamic_cast<CGalleryBar*>(bar))
            gallery->RefreshPreviews();
}

void CMainFrame::ReapplyGallerySettings()
{
    for (CControlBar* bar : GetControlBars()) {
        auto* gallery = dynamic_cast<CGalleryBar*>(bar);
        // A gallery without a source folder is left as it is.
        if (gallery == nullptr || gallery->m_strSourceFolder.isEmpty())
            continue;
        gallery->m_strSourceFolder.clear();
        gallery->ApplySettings();
    }
}

void CMainFrame::ApplyActiveLayout()
{
    if (CLayoutList* list = GetLayoutList(); list != nullptr && list->ApplyActiveLayout(this))
        return;
    // Also reached when there is a layout list but it could not apply a layout. The ruler column
    // comes second, so that bars docked by the first step do not end up outside it.
    DockUndockedBars();
    DockRulerColumn();
}

void CMainFrame::DockRulerColumn()
{
    // Whatever is docked at the right besides them, the two keep the outermost column.
    if (CPlanRuler* ruler = m_wndPlan.GetHeightRuler()) {
        // Both states are read before the move, because removeDockWidget hides the ruler. isHidden
        // tells the bar's own state even while the frame is not yet on screen.
        const bool rulerHidden = ruler->isHidden();
        const bool panelHidden = m_wndTxmView.m_wndPanel.isHidden();
        removeDockWidget(ruler);
        // Added anew and side by side, the ruler lands after the bars already at the right, at the
        // outer edge; the split then puts the panel into the same column.
        addDockWidget(Qt::RightDockWidgetArea, ruler, Qt::Horizontal);
        splitDockWidget(ruler, &m_wndTxmView.m_wndPanel, Qt::Vertical);
        ruler->setVisible(!rulerHidden);
        m_wndTxmView.m_wndPanel.setVisible(!panelHidden);
    }
}

QWidget* CMainFrame::GetFirstPane() const
{
    return GetDescendantWindow(this, AFX_IDW_PANE_FIRST);
}

// A modified document "Plan" with the object "Door" being edited gives "Plan - [Door *]"; without
// an edited object it gives "Plan *". The scene's own title is preferred, and a missing root, a
// missing title or an empty one falls back to the document's title.
QString CMainFrame::DocumentTitlePart(CKvaDoc* pDoc) const
{
    QString text;
    if (CRootNode* root = pDoc->GetSceneRoot(); root != nullptr && root->GetTitleText() && !root->GetTitleText()->empty())
        text = QString::fromStdString(*root->GetTitleText());
    else
        text = pDoc->GetTitle();
    text.truncate(kTitleDocumentLimit);
    CPositNode* edited = pDoc->GetEditedObject();
    if (edited != nullptr) {
        text += QStringLiteral(" - [");
        if (edited->GetName())
            text += QString::fromStdString(*edited->GetName());
        text.truncate(kTitleObjectLimit);
    }
    // Added after both cuts, so a long name cannot push the mark out.
    if (pDoc->IsModified())
        text += QStringLiteral(" *");
    if (edited != nullptr)
        text += QLatin1Char(']');
    return text;
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetDocument();
    if (!bAddToTitle || doc == nullptr) {
        UpdateFrameTitleForDocument(QString());
        return;
    }
    if (auto* kvaDoc = dynamic_cast<CKvaDoc*>(doc)) {
        UpdateFrameTitleForDocument(DocumentTitlePart(kvaDoc));
        return;
    }
    // Other document types get the same limit and mark, but no object part.
    QString text = doc->GetTitle();
    text.truncate(kTitleDocumentLimit);
    if (doc->IsModified())
        text += QStringLiteral(" *");
    UpdateFrameTitleForDocument(text);
}
