// Switching the main view: the popup menu, the bars of each view, the stored visible set, the
// focus, and the bar masks.

#include "tests/app/MainFrameFixture.h"

#include "plan/PlanRuler.h"
#include "platform/WndId.h"
#include "view3d/WorldView.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace vireon::test {
namespace {

// Drives the main frame between its three views: 0 is the plan, 1 the texture view and 2 the paint
// view. A switch swaps one popup of the menu bar, shows and hides bars by a bit mask, moves the
// first-pane control ID to the new view and leaves the layout pending until the next idle update.
// Each view has an entry with an allowed and a visible bar mask. The visible mask is stored when
// its view is left, so a test has to switch away before it can read a bar the user hid.
QStringList MenuTitles(CMainFrame& frame)
{
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}

TEST_F(MainFrameTest, SwitchingSwapsTheViewsPopupMenu)
{
    CMainFrame& frame = Frame();
    EXPECT_TRUE(frame.SwitchView(2));
    EXPECT_EQ(MenuTitles(frame), QStringList({"&File", "&Edit", "&View", "&Layout", "&Camera", "&Paint", "&Tools", "&Help"}));
    EXPECT_TRUE(frame.SwitchView(1));
    // The three views' popups take turns at this one position, index 5 of the eight titles.
    EXPECT_EQ(MenuTitles(frame)[CMainFrame::kMenuPopupPosition], QStringLiteral("Tran&sform"));
    EXPECT_TRUE(frame.SwitchView(0));
    EXPECT_EQ(MenuTitles(frame), QStringList({"&File", "&Edit", "&View", "&Layout", "&Camera", "&Object", "&Tools", "&Help"}));
    // The inserted popup's items run and update like the others.
    QMenu* object = frame.menuBar()->actions()[CMainFrame::kMenuPopupPosition]->menu();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->actions().front()->text(), QStringLiteral("&Edit"));
    // Three switches later there are still eight menus for eight titles, so popups that were
    // swapped out do not pile up as children of the menu bar.
    EXPECT_EQ(frame.menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 8);
}

TEST_F(MainFrameTest, EachViewShowsItsOwnBars)
{
    CMainFrame& frame = Frame();
    frame.SwitchView(2);
    EXPECT_FALSE(frame.m_wndPlan.GetHeightRuler()->IsVisible());
    EXPECT_TRUE(frame.m_wndPaintBar.IsVisible());
    EXPECT_TRUE(frame.m_wndPaintView.m_wndPainterBar.IsVisible());
    EXPECT_TRUE(frame.m_wndSliderBar.IsVisible());
    EXPECT_FALSE(frame.m_wndSceneTreeBar.IsVisible());
    EXPECT_FALSE(frame.m_wndPaintView.isHidden());
    EXPECT_TRUE(frame.m_wndPlan.isHidden());
    // The shown view takes the first-pane ID and the hidden plan has its own ID back, so only one
    // of the two carries AFX_IDW_PANE_FIRST.
    EXPECT_EQ(GetDlgCtrlID(&frame.m_wndPaintView), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(GetDlgCtrlID(&frame.m_wndPlan), static_cast<UINT>(ID_VIEW_PLAN));
    EXPECT_EQ(frame.GetFirstPane(), &frame.m_wndPaintView);
    // One bit stands for one bar: 0x273D sets bits 0, 2 to 5, 8 to 10 and 13, where bit 9 is the
    // slider bar.
    EXPECT_EQ(frame.GetVisibleBarMask(), 0x273Du);

    frame.SwitchView(1);
    EXPECT_TRUE(frame.m_wndTxmView.m_wndPanel.IsVisible());
    EXPECT_FALSE(frame.m_wndPaintBar.IsVisible());
    // Against the paint view's mask, bits 9, 10 and 13 are gone and bit 12 is new.
    EXPECT_EQ(frame.GetVisibleBarMask(), 0x113Du);

    frame.SwitchView(0);
    EXPECT_TRUE(frame.m_wndPlan.GetHeightRuler()->IsVisible());
    EXPECT_FALSE(frame.m_wndPaintBar.IsVisible());
    // Bits 0 to 8 and bit 11.
    EXPECT_EQ(frame.GetVisibleBarMask(), 0x9FFu);
}

TEST_F(MainFrameTest, ABarHiddenInAViewStaysHiddenThereAfterSwitchingBack)
{
    CMainFrame& frame = Frame();
    EXPECT_TRUE(Run(ID_BAR_TEXTURES));
    EXPECT_FALSE(frame.m_wndTextureBar.IsVisible());
    // Only leaving the plan stores its visible set.
    EXPECT_EQ(frame.GetViewEntry(0).dwVisibleBars, 0x9FFu);
    frame.SwitchView(2);
    // Bit 3 is the texture bar: 0x9FF without 0x8 is 0x9F7.
    EXPECT_EQ(frame.GetViewEntry(0).dwVisibleBars, 0x9FFu & ~(1u << 3));
    // The paint view's own mask 0x273D has bit 3 set, so the bar hidden in the plan shows again
    // here.
    EXPECT_TRUE(frame.m_wndTextureBar.IsVisible());
    frame.SwitchView(0);
    EXPECT_FALSE(frame.m_wndTextureBar.IsVisible());
    EXPECT_TRUE(frame.m_wndPictureBar.IsVisible());
    // Hiding a bar touches only the visible mask; it stays allowed and can be shown again.
    EXPECT_EQ(frame.GetViewEntry(0).dwAllowedBars, 0x9FFu);
}

TEST_F(MainFrameTest, FocusInTheOldViewMovesToTheNewFirstPane)
{
    // Qt gives keyboard focus only within an active window, so this test needs the shown frame.
    CTestMainFrame& frame = ShownFrame();
    frame.m_wndPlan.GetTopPane()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame.m_wndPlan.GetTopPane());
    frame.SwitchView(2);
    EXPECT_EQ(QApplication::focusWidget(), &frame.m_wndPaintView);
    EXPECT_EQ(frame.GetActiveView(), &frame.m_wndPaintView);
    // Focus elsewhere stays where it is.
    frame.m_wndWorldViewBar.GetWorldView()->setFocus();
    frame.SwitchView(0);
    EXPECT_EQ(QApplication::focusWidget(), frame.m_wndWorldViewBar.GetWorldView());
    // The active view follows the focus, not the switch: the plan is the current view again, yet
    // the paint view stays active because the focus was outside it.
    EXPECT_EQ(frame.GetActiveView(), &frame.m_wndPaintView);
}

TEST_F(MainFrameTest, SwitchingToTheCurrentViewOrToAStrangerDoesNothing)
{
    CMainFrame& frame = Frame();
    EXPECT_FALSE(frame.SwitchView(0));
    // Only 0 to 2 are valid, and an index past them is refused with FALSE.
    EXPECT_FALSE(frame.SwitchView(3));
    QWidget stranger;
    EXPECT_FALSE(frame.ActivateView(&stranger));
    // The plan is current from the start, so activating it counts as no switch; the texture view
    // below is accepted once and then refused in the same way.
    EXPECT_FALSE(frame.ActivateView(&frame.m_wndPlan));
    EXPECT_TRUE(frame.ActivateView(&frame.m_wndTxmView));
    EXPECT_EQ(frame.GetCurrentView(), 1);
    EXPECT_FALSE(frame.ActivateView(&frame.m_wndTxmView));
}

TEST_F(MainFrameTest, SwitchingLaysTheFrameOutAtTheNextIdleUpdate)
{
    CMainFrame& frame = Frame();
    frame.resize(800, 600);
    frame.SwitchView(1);
    // The switch only marks the layout as due, so geometry read at this point would not yet fit
    // the new view.
    EXPECT_TRUE(frame.IsLayoutPending());
    m_app->OnIdle(0);
    EXPECT_FALSE(frame.IsLayoutPending());
    EXPECT_EQ(frame.m_wndTxmView.geometry(), frame.GetClientArea()->rect());
}

TEST_F(MainFrameTest, SetBarInViewMasks)
{
    CMainFrame& frame = Frame();
    // The status bar has no bit in the masks, so the call is refused.
    EXPECT_FALSE(frame.SetBarInViewMasks(&frame.m_wndStatusBar, TRUE, TRUE));
    const uint32_t colors = 1u << 8;
    // With both flags FALSE the bit is cleared in the current view alone: the plan goes from 0x9FF
    // to 0x8FF, while the paint view keeps 0x273D with bit 8 in it.
    EXPECT_TRUE(frame.SetBarInViewMasks(&frame.m_wndColorBar, FALSE, FALSE));
    EXPECT_EQ(frame.GetViewEntry(0).dwAllowedBars, 0x9FFu & ~colors);
    EXPECT_EQ(frame.GetViewEntry(0).dwVisibleBars, 0x9FFu & ~colors);
    EXPECT_EQ(frame.GetViewEntry(2).dwAllowedBars, 0x273Du);
    // With both flags TRUE bit 9 is set in the allowed and the visible mask of all three views.
    EXPECT_TRUE(frame.SetBarInViewMasks(&frame.m_wndSliderBar, TRUE, TRUE));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(frame.GetViewEntry(i).dwAllowedBars & (1u << 9));
        EXPECT_TRUE(frame.GetViewEntry(i).dwVisibleBars & (1u << 9));
    }
    // The masks take effect with the next application.
    frame.ApplyBarMask();
    EXPECT_FALSE(frame.m_wndColorBar.IsVisible());
    EXPECT_TRUE(frame.m_wndSliderBar.IsVisible());
}

} // namespace
} // namespace vireon::test
