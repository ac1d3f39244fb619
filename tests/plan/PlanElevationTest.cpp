// The elevation pane in the real main frame: the split box and its double click, the bar
// between the rows and the ratio rule, resizing, deleting rows, the split state, the exchange
// with the height ruler, the elevation pane's first view and the hints with two panes.

#include "tests/plan/PlanFixture.h"
#include "tests/plan/PlanTestDoubles.h"

#include "doc/UpdateHint.h"
#include "plan/PlanRuler.h"
#include "plan/PlanSplitState.h"
#include "platform/WndId.h"

#include <QtWidgets/QSplitter>

namespace vireon::test {
namespace {

// Each test calls Start() first and then works on the live plan window, so row heights come from
// the real layout. Expected values are therefore computed from measured heights instead of being
// fixed pixel counts.
class PlanElevationTest : public PlanWindowTest {
protected:
    // The height shared by the rows, with the bar added once there are two, so the sum can serve
    // as the same total before and after a split. With one row it relies on GetRowHeight(1) adding
    // nothing.
    int RowsHeight() { return Plan().GetRowHeight(0) + Plan().GetRowHeight(1) + (Plan().GetRowCount() == 2 ? Handle() : 0); }
    int Handle() { return Plan().findChild<QSplitter*>()->handleWidth(); }
};

TEST_F(PlanElevationTest, TheSplitBoxDoubleClickSplitsAtTwoThirdsAndTakesTheRatioFromTheRows)
{
    Start();
    ASSERT_EQ(Plan().GetRowCount(), 1);
    ASSERT_NE(Plan().GetSplitBox(), nullptr);
    EXPECT_TRUE(Plan().GetSplitBox()->isVisible());
    const double zoom = Geometry().m_dZoom;
    const double centreX = (Pane().GetVisibleRect().uMin + Pane().GetVisibleRect().uMax) / 2;
    const int h0 = Plan().GetRowHeight(0);
    Plan().OnSplitBoxDblClk();
    ASSERT_EQ(Plan().GetRowCount(), 2);
    // Multiplying before dividing keeps the integer result exact to the pixel: 400 gives 800 / 3 =
    // 266, whereas 400 / 3 * 2 would give 266 only by luck and 401 would differ.
    EXPECT_EQ(Plan().GetRowHeight(0), 2 * h0 / 3);
    // The ratio is lower row over upper row, taken from the heights really laid out. It comes out
    // slightly under one half because the bar also takes its pixels from the lower third.
    EXPECT_DOUBLE_EQ(Plan().m_dRatio, static_cast<double>(Plan().GetRowHeight(1)) / Plan().GetRowHeight(0));
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    EXPECT_EQ(elevation->m_nPane, kElevationPane);
    // The splitter's numbering is the first pane id plus 16 per row: 59648 + 16 for row 1, column
    // 0.
    EXPECT_EQ(GetDlgCtrlID(elevation), 59664u);
    EXPECT_TRUE(Plan().m_bSplit);
    EXPECT_FALSE(Plan().GetSplitBox()->isVisible());
    // Splitting keeps the zoom and the x view.
    EXPECT_EQ(Geometry().m_dZoom, zoom);
    // One pixel is 1 / zoom plan units, so the centre may shift by at most a pixel.
    EXPECT_NEAR((Pane().GetVisibleRect().uMin + Pane().GetVisibleRect().uMax) / 2, centreX, 1 / zoom);
}

TEST_F(PlanElevationTest, TheSplitBoxDroppedSplitsThereAndTheBarsDoubleClickDeletesTheOtherRow)
{
    Start();
    QWidget* box = Plan().GetSplitBox();
    ASSERT_NE(box, nullptr);
    const int y = Plan().GetRowHeight(0) / 3;
    // The release position must be in the box's own coordinates, while y is measured in the plan
    // window, hence the detour through global coordinates.
    const QPoint drop = box->mapFromGlobal(Plan().mapToGlobal(QPoint(5, y)));
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, drop);
    QApplication::processEvents();
    ASSERT_EQ(Plan().GetRowCount(), 2);
    EXPECT_EQ(Plan().GetRowHeight(0), y);
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    // The top pane is active: a double click on the bar deletes the elevation row.
    Frame().SetActiveView(&Pane());
    QWidget* bar = Plan().GetSplitterBar();
    ASSERT_NE(bar, nullptr);
    // The bar is only a few pixels high, so the click goes to y = 1 to be sure of hitting it.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 1));
    QApplication::processEvents();
    EXPECT_EQ(Plan().GetRowCount(), 1);
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
}

TEST_F(PlanElevationTest, PanningOneRowKeepsTheOtherAlignedInX)
{
    Start();
    // A tool 600 units wide enlarges the extent, which gives the panes room to scroll sideways.
    // The extent and the scroll bars have to be refreshed by hand before the split.
    AttachDouble(Plan(), kPlanTool, -300, -300, 300, 300);
    Geometry().m_extent = Plan().GetExtentBox();
    Plan().UpdateScrollBars();
    ASSERT_TRUE(Plan().SplitRow(RowsHeight() / 2));
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    // The tool has served its purpose once the extent is stored; it is taken out so that the drag
    // below does not meet it.
    CPlanObjList::RemoveAndDelete(Plan().m_root.FindFirstOfKind(kPlanTool), &Plan(), FALSE);
    ASSERT_TRUE(Run(ID_PLAN_MOVE_PLAN_MODE));
    const int before = elevation->GetPictureScroll().x;
    Pane().OnLButtonDown(MK_LBUTTON, {300, 100});
    Pane().OnMouseMove(MK_LBUTTON, {320, 100});
    Pane().OnLButtonUp(0, {320, 100});
    // The picture follows the mouse: 20 pixels to the right lower the scroll position by 20, for
    // example from 500 to 480, in the pane that was not dragged too.
    EXPECT_EQ(elevation->GetPictureScroll().x, before - 20);
    EXPECT_EQ(elevation->GetPictureScroll().x, Pane().GetPictureScroll().x);
}

TEST_F(PlanElevationTest, SplitsTooCloseToAnEdgeAreRefused)
{
    Start();
    const int total = RowsHeight();
    EXPECT_FALSE(Plan().SplitRow(kMinRowHeight - 1));
    // Here the lower row would be one pixel short. With a total of 600, a bar of 5 and a minimum
    // of 30, y = 566 leaves 600 - 5 - 566 = 29.
    EXPECT_FALSE(Plan().SplitRow(total - Handle() - kMinRowHeight + 1));
    EXPECT_EQ(Plan().GetRowCount(), 1);
    EXPECT_TRUE(Plan().SplitRow(total / 2));
    EXPECT_EQ(Plan().GetRowHeight(0), total / 2);
}

TEST_F(PlanElevationTest, TheSplitterBarGivesThePositiveRatioAndARowBelowItsMinimumGoes)
{
    Start();
    ASSERT_TRUE(Plan().SplitRow(RowsHeight() / 2));
    const int H = RowsHeight();
    Plan().OnSplitterMoved(0);
    // Position 0 counts as 30, which avoids a division by zero. The bar's height stays in the
    // numerator: H = 600 gives 570 / 30 = 19.
    EXPECT_DOUBLE_EQ(Plan().m_dRatio, (H - 30.0) / 30.0);
    // Positions outside the window on either side; taken as they are, -200 would give a negative
    // ratio.
    for (int y : {-200, H + 200}) {
        Plan().OnSplitterMoved(y);
        EXPECT_GT(Plan().m_dRatio, 0) << y;
        EXPECT_TRUE(std::isfinite(Plan().m_dRatio)) << y;
    }
    // The elevation row dragged below its minimum is deleted.
    Plan().SetRowHeights(H - Handle() - 5, 5);
    // The bar's position equals the height of the row above it, so this reports the layout just
    // set, with 5 pixels left below.
    Plan().OnSplitterMoved(H - Handle() - 5);
    QApplication::processEvents();
    EXPECT_EQ(Plan().GetRowCount(), 1);
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
    EXPECT_FALSE(Plan().m_bSplit);
    // The Ruler command still brings the elevation pane back.
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    // The first command shows the ruler, and this second one hides it again, which is what brings
    // the pane back.
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    EXPECT_NE(Plan().GetElevationPane(), nullptr);
}

TEST_F(PlanElevationTest, ResizingKeepsTheRatio)
{
    Start();
    // The ratio is set before the pane is shown, because the new row takes its height from it: 0.5
    // makes the lower row half as high as the upper.
    Plan().m_dRatio = 0.5;
    Plan().ShowElevationPane();
    ASSERT_EQ(Plan().GetRowCount(), 2);
    for (int height : {700, 560, 780}) {
        Frame().resize(1280, height);
        QApplication::processEvents();
        const double r = static_cast<double>(Plan().GetRowHeight(1)) / Plan().GetRowHeight(0);
        // The wide tolerance leaves room for whole-pixel heights and for the bar.
        EXPECT_NEAR(r, 0.5, 0.1) << height;
    }
}

TEST_F(PlanElevationTest, DeletingTheTopRowMakesTheElevationPaneTheTopPane)
{
    Start();
    ASSERT_TRUE(Plan().SplitRow(RowsHeight() / 2));
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    Plan().DeleteRow(0);
    // The surviving view is the same object, promoted in place: its pane number and its window id
    // both change to those of the top pane.
    EXPECT_EQ(Plan().GetTopPane(), elevation);
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
    EXPECT_EQ(elevation->m_nPane, kTopPane);
    EXPECT_EQ(GetDlgCtrlID(elevation), UINT(AFX_IDW_PANE_FIRST));
    // Hints reach the plan through it.
    Plan().m_nMode = kPlanModeZoom;
    m_doc->UpdateAllViewsEx(nullptr, kHintShapeTool, HintNumber(0));
    EXPECT_EQ(Plan().m_nMode, kPlanModeBuild);
}

TEST_F(PlanElevationTest, HintsReachThePlanOnlyThroughTheTopPane)
{
    Start();
    ASSERT_TRUE(Plan().SplitRow(RowsHeight() / 2));
    CPlanView* elevation = Plan().GetElevationPane();
    Plan().m_nMode = kPlanModeZoom;
    elevation->OnUpdate(nullptr, kHintShapeTool, HintNumber(0));
    EXPECT_EQ(Plan().m_nMode, kPlanModeZoom);
    // Naming either pane as the sender leaves the mode alone, even when it is the elevation pane.
    // Only the null sender further down resets it.
    m_doc->UpdateAllViewsEx(elevation, kHintShapeTool, HintNumber(0));
    m_doc->UpdateAllViewsEx(&Pane(), kHintShapeTool, HintNumber(0));
    EXPECT_EQ(Plan().m_nMode, kPlanModeZoom);
    m_doc->UpdateAllViewsEx(nullptr, kHintShapeTool, HintNumber(0));
    EXPECT_EQ(Plan().m_nMode, kPlanModeBuild);
}

TEST_F(PlanElevationTest, TheSplitStateComesFromTheRowsAndIsAppliedAtTheNextResize)
{
    Start();
    EXPECT_EQ(Plan().GetSplitState(), 0u);
    Plan().m_bRulerShown = TRUE;
    // This bit stands for the ruler and is reported only while the plan is unsplit; below, it
    // stays clear with two rows although m_bRulerShown is set.
    EXPECT_EQ(Plan().GetSplitState(), 0x20000000u);
    Plan().m_bRulerShown = FALSE;
    ASSERT_TRUE(Plan().SplitRow(RowsHeight() / 2));
    // The bar is left out, since only the rows share this height. An odd total such as 501 splits
    // into 250 and 251, a ratio of 1.004, still within the tolerance below.
    const int total = Plan().GetRowHeight(0) + Plan().GetRowHeight(1);
    Plan().SetRowHeights(total / 2, total - total / 2);
    const uint32_t equal = Plan().GetSplitState();
    EXPECT_EQ(equal & 0xE0000000u, 0x80000000u);
    EXPECT_NEAR(DecodeSplitState(equal).dRatio, 1.0, 0.01);
    Plan().m_bRulerShown = TRUE;
    EXPECT_EQ(Plan().GetSplitState() & 0x20000000u, 0u);

    // Unsplit by a layout: stored only, applied by the next resize.
    Plan().SetSplitState(0x20000000u);
    // The stored state is what is read back at once, while the rows on screen are still the old
    // ones.
    EXPECT_EQ(Plan().GetSplitState(), 0x20000000u);
    EXPECT_NE(Plan().GetElevationPane(), nullptr);
    Frame().resize(1280, 760);
    QApplication::processEvents();
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
    EXPECT_TRUE(Plan().m_bRulerShown);
    EXPECT_TRUE(Plan().GetHeightRuler()->IsVisible());
    // Split again at a third by a layout.
    Plan().SetSplitState(0xC0800000u);
    Frame().resize(1280, 800);
    QApplication::processEvents();
    ASSERT_NE(Plan().GetElevationPane(), nullptr);
    EXPECT_FALSE(Plan().m_bRulerShown);
    // A lower row of one third against two thirds above gives 0.5, give or take the rounding to
    // pixels.
    EXPECT_NEAR(static_cast<double>(Plan().GetRowHeight(1)) / Plan().GetRowHeight(0), 0.5, 0.02);
    // The state reads back bit for bit, although the rounded rows alone might give a slightly
    // different ratio.
    EXPECT_EQ(Plan().GetSplitState(), 0xC0800000u);
}

TEST_F(PlanElevationTest, TheRulerAndTheElevationPaneExcludeEachOther)
{
    Start();
    int detached = 0;
    // The double counts its removals in the local variable, which shows which of the commands
    // takes the tool away.
    AttachDouble(Plan(), kPlanTool, 0, 0, 1, 1)->m_pDetached = &detached;
    EXPECT_FALSE(Plan().m_bRulerShown);
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    EXPECT_TRUE(Plan().m_bRulerShown);
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
    EXPECT_TRUE(Plan().GetHeightRuler()->IsVisible());
    EXPECT_EQ(detached, 0);
    // Hiding the ruler shows the elevation pane and removes the shape tool.
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    EXPECT_FALSE(Plan().m_bRulerShown);
    EXPECT_NE(Plan().GetElevationPane(), nullptr);
    EXPECT_FALSE(Plan().GetHeightRuler()->IsVisible());
    EXPECT_EQ(detached, 1);
    // Showing it again removes the elevation pane.
    ASSERT_TRUE(Run(ID_BAR_HEIGHT_RULER));
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
    EXPECT_TRUE(Plan().GetHeightRuler()->IsVisible());
}

TEST_F(PlanElevationTest, TheElevationPanesFirstViewCentresTheScenesHeights)
{
    Start();
    // The last two numbers are the heights, 4 to 10, whose middle is the 7 expected at the end.
    auto* object = new CDoubleObj(kPlanPolygon, -2, -2, 2, 2, 4, 10);
    object->Attach(&Plan());
    // The scene's extents must be up to date before the split, because the new pane centres its
    // first view on them.
    Plan().m_root.GetExtents(&Plan(), Plan().m_sceneExtents, kAllButCameras, TRUE);
    ASSERT_TRUE(Plan().SplitRow(RowsHeight() / 2));
    QApplication::processEvents();
    const CPlanRect r = Plan().GetElevationPane()->GetVisibleRect();
    EXPECT_NEAR((r.vMin + r.vMax) / 2, 7, 1 / Geometry().m_dZoom);
}

} // namespace
} // namespace vireon::test
