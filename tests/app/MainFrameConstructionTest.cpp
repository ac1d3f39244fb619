// The main frame's construction: the views, the bars in their order with their ids, titles,
// sides and styles, the view table, the failure of any part, and the state after creation.

#include "tests/app/MainFrameFixture.h"

#include "gallery/GalleryBox.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "view3d/SceneView.h"
#include "view3d/WorldView.h"

#include <QtWidgets/QMenuBar>

#include <vector>

namespace vireon::test {
namespace {

// Only a dock widget has an area in Qt, so a bar with another kind of window, such as the status
// bar, gives no area. The bars without a docking context still expect a real side in the table
// below, so their windows have to be dock widgets too.
Qt::DockWidgetArea AreaOf(CMainFrame& frame, CControlBar* bar)
{
    QWidget* window = bar->GetBarWindow();
    if (auto* dock = qobject_cast<QDockWidget*>(window))
        return frame.dockWidgetArea(dock);
    return Qt::NoDockWidgetArea;
}

// Zero means that the window is no dock widget, but it would also be the answer for one with no
// allowed area. The caller therefore asks only about bars that have a docking context.
int AllowedAreasOf(CControlBar* bar)
{
    QWidget* window = bar->GetBarWindow();
    if (auto* dock = qobject_cast<QDockWidget*>(window))
        return static_cast<int>(dock->allowedAreas());
    return 0;
}

constexpr int kAny = Qt::AllDockWidgetAreas;
constexpr int kLeftRight = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;

TEST_F(MainFrameTest, BarsAreListedInCreationOrder)
{
    std::vector<UINT> ids;
    for (CControlBar* bar : Frame().GetControlBars())
        ids.push_back(bar->GetBarID());
    // This is not the order of the ids: 39010 comes before 39008, and the status bar, 59393,
    // stands between 39009 and 39011. The counts in the test of failing parts depend on this
    // order.
    const std::vector<UINT> expected = {39000, 39001, 39002, 39003, 39004, 39005, 39006, 39007,
                                        39010, 39008, 39009, 59393, 39011, 39012, 39013};
    EXPECT_EQ(ids, expected);
}

TEST_F(MainFrameTest, EachBarHasItsTitleSideDockingAndTooltips)
{
    struct Row {
        UINT id;
        const char* title;
        Qt::DockWidgetArea side;
        int allowed;     // 0: no docking context
        bool visibleStyle;
    };
    const Row rows[] = {
        {39000, "Perspective View", Qt::LeftDockWidgetArea, kAny, true},
        {39001, "Scene Tree", Qt::LeftDockWidgetArea, kAny, true},
        {39002, "Scenes", Qt::LeftDockWidgetArea, kAny, true},
        {39003, "Textures", Qt::BottomDockWidgetArea, kAny, true},
        {39004, "Pictures", Qt::BottomDockWidgetArea, kAny, true},
        {39005, "Movies", Qt::BottomDockWidgetArea, kAny, true},
        {39006, "Shapes", Qt::RightDockWidgetArea, kAny, true},
        {39007, "Objects", Qt::RightDockWidgetArea, kAny, true},
        {39008, "Colors", Qt::RightDockWidgetArea, kAny, false},
        {39009, "Attributes", Qt::RightDockWidgetArea, kLeftRight, false},
        {39010, "Paint", Qt::RightDockWidgetArea, kLeftRight, true},
        {39011, "", Qt::RightDockWidgetArea, 0, true},
        {39012, "", Qt::RightDockWidgetArea, 0, false},
        {39013, "", Qt::TopDockWidgetArea, 0, false},
    };
    CMainFrame& frame = Frame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        CControlBar* bar = frame.GetControlBar(row.id);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetWindowText(), QString::fromUtf8(row.title));
        EXPECT_EQ(AreaOf(frame, bar), row.side);
        // The allowed column does double duty: zero says that the bar has no docking context, and
        // another value is the exact set of areas it may dock in.
        EXPECT_EQ(bar->HasDockContext(), row.allowed != 0);
        if (row.allowed != 0) {
            EXPECT_EQ(AllowedAreasOf(bar), row.allowed);
        }
        EXPECT_TRUE(bar->GetBarStyle() & CBRS_TOOLTIPS);
        // The side is held twice, in the window's place in the frame and in the alignment bits of
        // the bar's style. Both have to name the same side.
        const DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
        EXPECT_EQ(DockAreaFromAlignment(align), row.side);
    }
    // The status bar is checked apart from the table because it has neither tooltips nor a docking
    // context and sits in the frame's own status bar slot.
    CControlBar* status = frame.GetControlBar(AFX_IDW_STATUS_BAR);
    EXPECT_FALSE(status->GetBarStyle() & CBRS_TOOLTIPS);
    EXPECT_FALSE(status->HasDockContext());
    EXPECT_EQ(frame.statusBar(), status->GetBarWindow());
    // The paint bar keeps its size.
    EXPECT_TRUE(frame.m_wndPaintBar.GetBarStyle() & CBRS_SIZE_FIXED);
}

TEST_F(MainFrameTest, ViewBarsHostTheirWindowsAsFirstPane)
{
    CMainFrame& frame = Frame();
    for (UINT id = 39000; id <= 39007; ++id) {
        SCOPED_TRACE(id);
        auto* bar = dynamic_cast<CViewBar*>(frame.GetControlBar(id));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->GetHostedWindow(), nullptr);
        // Every hosted window has the same id, the one for a first pane. The id is therefore
        // unique only within its bar, and a lookup has to start from the bar.
        EXPECT_EQ(GetDlgCtrlID(bar->GetHostedWindow()), AFX_IDW_PANE_FIRST);
        if (dynamic_cast<CGalleryBar*>(bar) != nullptr) {
            // A gallery's list belongs to no document.
            EXPECT_EQ(dynamic_cast<CView*>(bar->GetHostedWindow())->GetDocument(), nullptr);
            continue;
        }
        EXPECT_EQ(GetDlgItem(bar, AFX_IDW_PANE_FIRST), bar->GetHostedWindow());
        EXPECT_EQ(dynamic_cast<CView*>(bar->GetHostedWindow())->GetDocument(), m_doc.get());
    }
    EXPECT_NE(dynamic_cast<CWorldView*>(frame.m_wndWorldViewBar.GetHostedWindow()), nullptr);
    ASSERT_NE(frame.m_wndSceneTreeBar.GetSceneView(), nullptr);
    // The scene view must have had its first update by the time the frame is built, without the
    // test showing the frame.
    EXPECT_TRUE(frame.m_wndSceneTreeBar.GetSceneView()->HasInitialUpdate());
    EXPECT_NE(dynamic_cast<CGalleryBox*>(frame.m_wndTextureBar.GetHostedWindow()), nullptr);
}

TEST_F(MainFrameTest, ViewBarsRememberTheirSizes)
{
    struct Row {
        CViewBar* bar;
        int floatWidth, floatHeight, vertWidth, horzHeight;
    };
    CMainFrame& frame = Frame();
    const Row rows[] = {
        {&frame.m_wndWorldViewBar, 320, 240, 200, 150},
        {&frame.m_wndSceneTreeBar, 200, 300, 150, 100},
        {&frame.m_wndScenesBar, 300, 200, 150, 100},
        {&frame.m_wndObjectsBar, 300, 200, 150, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bar->GetBarID());
        EXPECT_EQ(row.bar->m_nFloatWidth, row.floatWidth);
        EXPECT_EQ(row.bar->m_nFloatHeight, row.floatHeight);
        EXPECT_EQ(row.bar->m_nVertDockWidth, row.vertWidth);
        EXPECT_EQ(row.bar->m_nHorzDockHeight, row.horzHeight);
        // Mode 0 is expected although the bars are already docked by the layout.
        EXPECT_EQ(row.bar->GetMode(), 0u);
    }
}

TEST_F(MainFrameTest, GalleryClassesCarryTheirSettings)
{
    struct Row {
        CGalleryBar* bar;
        int kind;
        UINT helpTopic;
        bool twoState;
        int period;
    };
    CMainFrame& frame = Frame();
    // The kind is also the index into g_GallerySettings. The rows fall into two groups: kinds 0, 4
    // and 5 have two states and a period of 35, while kinds 1, 2 and 3 have one state and a period
    // of 50.
    const Row rows[] = {
        {&frame.m_wndScenesBar, 0, 32829, true, 35},   {&frame.m_wndTextureBar, 1, 32824, false, 50},
        {&frame.m_wndPictureBar, 2, 32825, false, 50}, {&frame.m_wndMoviesBar, 3, 32826, false, 50},
        {&frame.m_wndShapesBar, 4, 32827, true, 35},   {&frame.m_wndObjectsBar, 5, 32828, true, 35},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(row.bar->GetKind(), row.kind);
        EXPECT_EQ(row.bar->m_nHelpId, row.helpTopic);
        EXPECT_EQ(row.bar->m_bTwoState, row.twoState);
        EXPECT_EQ(row.bar->m_nFramePeriod, row.period);
        // The settings entry points back at its bar, so code that has only the kind can reach the
        // window.
        EXPECT_EQ(g_GallerySettings[row.kind].Bar, row.bar);
    }
    EXPECT_NE(dynamic_cast<CPictureBar*>(&frame.m_wndTextureBar), nullptr);
    EXPECT_NE(dynamic_cast<CScenesBar*>(&frame.m_wndShapesBar), nullptr);
    // Destroying the frame has to clear those back pointers, or the global table would keep
    // addresses of dead bars. This comes last because the rows and the frame reference are invalid
    // from here on.
    m_frame.reset();
    for (const CGallerySettings& settings : g_GallerySettings)
        EXPECT_EQ(settings.Bar, nullptr);
}

TEST_F(MainFrameTest, ViewTableAndCurrentView)
{
    CTestMainFrame& frame = Frame();
    // The test frame records these two values on entry to the layout step. Its own starting values
    // are -2 and -1, so finding -1 and 3 proves that the step ran, that all three views were in
    // the table by then and that none was current yet.
    EXPECT_EQ(frame.m_nViewBeforeLayout, -1);
    EXPECT_EQ(frame.m_nViewCountBeforeLayout, 3);
    EXPECT_EQ(frame.GetViewCount(), 3);
    EXPECT_EQ(frame.GetCurrentView(), 0);
    struct Row {
        QWidget* wnd;
        UINT command, menu;
        uint32_t mask;
    };
    // In the mask, bit n stands for bar 39000 + n. 0x9FF is bits 0 to 8 and 11, 0x113D is bits 0,
    // 2 to 5, 8 and 12, and 0x273D is bits 0, 2 to 5, 8 to 10 and 13.
    const Row rows[] = {
        {&frame.m_wndPlan, 39128, 230, 0x9FF},
        {&frame.m_wndTxmView, 39129, 231, 0x113D},
        {&frame.m_wndPaintView, 39130, 232, 0x273D},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CViewTableEntry& entry = frame.GetViewEntry(i);
        EXPECT_EQ(entry.pWnd, rows[i].wnd);
        EXPECT_EQ(entry.nCmdID, rows[i].command);
        EXPECT_EQ(entry.nMenuID, rows[i].menu);
        EXPECT_EQ(entry.dwAllowedBars, rows[i].mask);
        // A view starts with all its allowed bars visible, so the two masks are equal until the
        // user hides one.
        EXPECT_EQ(entry.dwVisibleBars, rows[i].mask);
    }
}

TEST_F(MainFrameTest, AfterCreationThePlanShowsItsBars)
{
    CMainFrame& frame = Frame();
    EXPECT_FALSE(frame.m_wndPlan.isHidden());
    EXPECT_TRUE(frame.m_wndTxmView.isHidden());
    EXPECT_TRUE(frame.m_wndPaintView.isHidden());
    // The current view carries the first pane's id, while a hidden one is known by its command id.
    // A switch of views therefore has to exchange ids as well as visibility.
    EXPECT_EQ(GetDlgCtrlID(&frame.m_wndPlan), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(GetDlgCtrlID(&frame.m_wndTxmView), 39129u);
    // The first pane is the plan's top pane, inside the splitter.
    EXPECT_EQ(frame.GetFirstPane(), frame.m_wndPlan.GetTopPane());
    EXPECT_EQ(GetDlgCtrlID(frame.m_wndPlan.GetTopPane()), AFX_IDW_PANE_FIRST);
    for (UINT id = 39000; id <= 39013; ++id) {
        SCOPED_TRACE(id);
        // For 39011 the shift by 11 leaves 1, so the bar is visible. For 39009 the shift by 9
        // leaves 4, whose lowest bit is 0, so it is hidden.
        const bool inMask = (0x9FFu >> (id - 39000)) & 1;
        EXPECT_EQ(Bar(id)->IsVisible(), inMask);
    }
    EXPECT_EQ(frame.GetVisibleBarMask(), 0x9FFu);
    EXPECT_EQ(frame.GetDocument(), m_doc.get());
}

TEST_F(MainFrameTest, EveryViewBarIsDockedAfterTheLayout)
{
    CMainFrame& frame = Frame();
    for (CControlBar* bar : frame.GetControlBars()) {
        SCOPED_TRACE(bar->GetBarID());
        if (bar->HasDockContext()) {
            EXPECT_TRUE(bar->IsInDockBar());
        }
        if (auto* viewBar = dynamic_cast<CViewBar*>(bar)) {
            // The dock bar remembered for the layout has to agree with the one the bar is really
            // in.
            EXPECT_EQ(viewBar->m_nLayoutDockBar, frame.GetDockBarID(bar));
        }
    }
    EXPECT_EQ(frame.m_wndScenesBar.m_nLayoutDockBar, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_EQ(frame.m_wndObjectsBar.m_nLayoutDockBar, static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
}

// Each part of the frame in creation order, with the number of control bars made before it.
TEST_F(MainFrameTest, APartThatCannotBeCreatedFailsTheFrame)
{
    struct Row {
        UINT id;
        size_t barsBefore;
    };
    // The three views are made before any bar, so their failure leaves none. A bar that fails is
    // not counted itself: 39010 is the ninth bar and leaves 8, and 39008 follows it and leaves 9.
    const Row rows[] = {
        {39128, 0}, {39129, 0}, {39130, 0}, {39000, 0}, {39001, 1}, {39005, 5}, {39007, 7}, {39010, 8},
        {39008, 9}, {39009, 10}, {59393, 11}, {39011, 12}, {39012, 13}, {39013, 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        SetFailingCreateId(row.id);
        EXPECT_FALSE(MakeFrame());
        EXPECT_EQ(m_frame->GetControlBars().size(), row.barsBefore);
        // With a part missing, creation stops before the layout step, so no view has become
        // current.
        EXPECT_EQ(m_frame->GetCurrentView(), -1);
        m_frame.reset();
    }
    // Zero switches the forced failure off. The same document then has to accept a complete frame
    // after all the failed ones.
    SetFailingCreateId(0);
    EXPECT_TRUE(MakeFrame());
    // The views of a failed frame have left the document; only the new frame's remain.
    for (CView* view : m_doc->GetViews())
        EXPECT_TRUE(m_frame->isAncestorOf(view));
}

TEST_F(MainFrameTest, MenuBarHoldsTheMainMenusWithThePlanPopup)
{
    QStringList titles;
    for (QAction* action : Frame().menuBar()->actions())
        titles << action->text();
    // Comparing the whole list checks the order as well, and catches a menu that is missing or
    // added twice.
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Layout", "&Camera", "&Object", "&Tools", "&Help"}));
}

} // namespace
} // namespace vireon::test
