// Command routing by id range: who is asked and who answers, for commands and their updates,
// with the owners shown and hidden.

#include "tests/app/MainFrameFixture.h"

#include "gallery/GalleryBox.h"
#include "platform/CmdUI.h"
#include "view3d/SceneView.h"
#include "view3d/WorldView.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace vireon::test {
namespace {

using Names = std::vector<std::string>;

class MainFrameRoutingTest : public MainFrameTest {
protected:
    // The state of a menu item for nID after the menu's update.
    bool MenuItemEnabled(UINT nID)
    {
        QMenu menu;
        QAction* action = menu.addAction(QStringLiteral("item"));
        SetCommandId(action, nID);
        UpdateMenuItems(&menu, &Frame());
        return action->isEnabled();
    }
    // The state of a toolbar button for nID after the idle update.
    bool ButtonEnabled(UINT nID)
    {
        QAction button(QStringLiteral("button"));
        SetCommandId(&button, nID);
        UpdateControlActions({&button}, &Frame(), TRUE);
        return button.isEnabled();
    }
    void HideBar(CControlBar* bar) { Frame().ShowBar(bar, FALSE, FALSE, FALSE); }
};

TEST_F(MainFrameRoutingTest, PlanCommandsReachThePlanShownOrNot)
{
    CRecordingHandler plan("plan", m_log, {40005});
    Frame().m_wndPlan.InstallHandler(&plan);
    EXPECT_TRUE(Run(40005));
    Frame().SwitchView(2);
    ASSERT_TRUE(Frame().m_wndPlan.isHidden());
    EXPECT_TRUE(Run(40005));
    EXPECT_EQ(m_log.Answered(40005), Names({"plan", "plan"}));
    EXPECT_TRUE(MenuItemEnabled(40005));
    // An id the plan leaves is not handled, and nobody else is asked.
    m_log.Clear();
    EXPECT_FALSE(Run(40127));
    EXPECT_EQ(m_log.Asked(40127), Names({"plan"}));
    EXPECT_FALSE(MenuItemEnabled(40127));
}

TEST_F(MainFrameRoutingTest, WorldCommandsReachTheViewOnlyWhileItsBarIsVisible)
{
    CRecordingHandler world("world", m_log, {40130});
    Frame().m_wndWorldViewBar.GetWorldView()->InstallHandler(&world);
    EXPECT_TRUE(Run(40130));
    EXPECT_TRUE(ButtonEnabled(40130));
    HideBar(&Frame().m_wndWorldViewBar);
    m_log.Clear();
    EXPECT_FALSE(Run(40130));
    EXPECT_FALSE(ButtonEnabled(40130));
    EXPECT_TRUE(m_log.Asked(40130).empty());
    EXPECT_TRUE(m_log.Asked(40130, CN_UPDATE_COMMAND_UI).empty());
}

TEST_F(MainFrameRoutingTest, FaceCommandUpdateLeftByTheViewMarksTheCurrentViewsDefaultItem)
{
    CRecordingHandler world("world", m_log, {});
    Frame().m_wndWorldViewBar.GetWorldView()->InstallHandler(&world);
    QMenu menu;
    QAction* items[3];
    const UINT ids[3] = {40131, 40138, 40146};
    for (int i = 0; i < 3; ++i) {
        items[i] = menu.addAction(QString::number(ids[i]));
        SetCommandId(items[i], ids[i]);
    }
    for (int view : {0, 1, 2}) {
        SCOPED_TRACE(view);
        Frame().SwitchView(view);
        menu.setDefaultAction(nullptr);
        UpdateMenuItems(&menu, &Frame());
        // Enabling stays with the 3D view: Go To and Map Texture always, Edit Texture only on a
        // picked face with a loaded texture (none here), and then the frame is not reached.
        EXPECT_TRUE(items[0]->isEnabled());
        EXPECT_TRUE(items[1]->isEnabled());
        EXPECT_FALSE(items[2]->isEnabled());
        EXPECT_EQ(menu.defaultAction(), view < 2 ? items[view] : nullptr);
    }
    EXPECT_FALSE(m_log.Asked(40138, CN_UPDATE_COMMAND_UI).empty());
    // With the 3D view hidden the frame is not reached either.
    menu.setDefaultAction(nullptr);
    HideBar(&Frame().m_wndWorldViewBar);
    UpdateMenuItems(&menu, &Frame());
    EXPECT_EQ(menu.defaultAction(), nullptr);
}

TEST_F(MainFrameRoutingTest, TextureMapperCommandsOnlyWhileItIsShown)
{
    CRecordingHandler txm("txm", m_log, {40163});
    Frame().m_wndTxmView.InstallHandler(&txm);
    EXPECT_FALSE(Run(40163));
    EXPECT_FALSE(MenuItemEnabled(40163));
    EXPECT_FALSE(ButtonEnabled(40163));
    EXPECT_TRUE(m_log.Events().empty());
    Frame().SwitchView(1);
    EXPECT_TRUE(Run(40163));
    EXPECT_TRUE(MenuItemEnabled(40163));
    EXPECT_TRUE(ButtonEnabled(40163));
    EXPECT_EQ(m_log.Answered(40163), Names({"txm"}));
}

TEST_F(MainFrameRoutingTest, GalleryCommandsReachOnlyTheGalleryWhoseListHasTheFocus)
{
    CTestMainFrame& frame = ShownFrame();
    CRecordingHandler list("textures list", m_log, {40200});
    CRecordingHandler bar("textures bar", m_log, {40201});
    CRecordingHandler otherList("pictures list", m_log, {40200, 40201});
    frame.m_wndTextureBar.GetItemList()->InstallHandler(&list);
    frame.m_wndTextureBar.InstallHandler(&bar);
    frame.m_wndPictureBar.GetItemList()->InstallHandler(&otherList);

    frame.m_wndPlan.GetTopPane()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame.m_wndPlan.GetTopPane());
    EXPECT_FALSE(Run(40200));
    EXPECT_FALSE(MenuItemEnabled(40200));
    EXPECT_TRUE(m_log.Events().empty());

    frame.m_wndTextureBar.GetItemList()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame.m_wndTextureBar.GetItemList());
    EXPECT_TRUE(Run(40200));
    EXPECT_TRUE(Run(40201));
    EXPECT_TRUE(MenuItemEnabled(40201));
    EXPECT_EQ(m_log.Asked(40200), Names({"textures list"}));
    // The list belongs to no document: the bar is offered the command next.
    EXPECT_EQ(m_log.Asked(40201), Names({"textures list", "textures bar"}));
    EXPECT_EQ(m_log.Answered(40201), Names({"textures bar"}));
    EXPECT_TRUE(m_log.Asked(40202).empty());
    for (const CRoutingEvent& event : m_log.Events())
        EXPECT_NE(event.who, "pictures list");
}

TEST_F(MainFrameRoutingTest, PaintCommandsGoToThePaintBarThenThePainterEachWhileVisible)
{
    CRecordingHandler paintBar("paint bar", m_log, {40230});
    // 40230 is a tool (the bar's own command), 40239 the painter's Save As.
    CRecordingHandler painter("painter", m_log, {40239});
    Frame().m_wndPaintBar.InstallHandler(&paintBar);
    Frame().m_wndPaintView.InstallHandler(&painter);
    EXPECT_FALSE(Run(40230));
    EXPECT_FALSE(Run(40239));
    EXPECT_TRUE(m_log.Events().empty());

    Frame().SwitchView(2);
    ASSERT_TRUE(Frame().m_wndPaintBar.IsVisible());
    EXPECT_TRUE(Run(40230));
    EXPECT_TRUE(Run(40239));
    EXPECT_EQ(m_log.Asked(40230), Names({"paint bar"}));
    EXPECT_EQ(m_log.Asked(40239), Names({"paint bar", "painter"}));
    EXPECT_EQ(m_log.Answered(40230), Names({"paint bar"}));

    // With the paint bar hidden, the painter alone.
    HideBar(&Frame().m_wndPaintBar);
    m_log.Clear();
    EXPECT_FALSE(Run(40230));
    EXPECT_TRUE(Run(40239));
    // The painter view routes on to the document as views do.
    EXPECT_EQ(m_log.Asked(40230), Names({"painter", "document"}));
    EXPECT_EQ(m_log.Answered(40239), Names({"painter"}));
}

TEST_F(MainFrameRoutingTest, SceneTreeCommandsWhileItsBarIsVisible)
{
    CRecordingHandler tree("scene tree", m_log, {40287});
    Frame().m_wndSceneTreeBar.GetSceneView()->InstallHandler(&tree);
    EXPECT_TRUE(Run(40287));
    HideBar(&Frame().m_wndSceneTreeBar);
    EXPECT_FALSE(Run(40287));
    EXPECT_FALSE(MenuItemEnabled(40287));
    EXPECT_EQ(m_log.Asked(40287), Names({"scene tree"}));
}

TEST_F(MainFrameRoutingTest, OtherCommandsFollowTheMainViewTheDocumentTheFrameAndTheApplication)
{
    CRecordingHandler plan("plan", m_log, {});
    CRecordingHandler txm("txm", m_log, {kNobodysCommand + 1});
    CRecordingHandler world("world", m_log, {kNobodysCommand, kFrameOwnCommand});
    Frame().m_wndPlan.InstallHandler(&plan);
    Frame().m_wndTxmView.InstallHandler(&txm);
    // The active view is not on this road.
    Frame().SetActiveView(Frame().m_wndWorldViewBar.GetWorldView(), FALSE);

    EXPECT_FALSE(Run(kNobodysCommand));
    EXPECT_EQ(m_log.Asked(kNobodysCommand), Names({"plan", "document", "app"}));
    EXPECT_EQ(m_log.Asked(kNobodysCommand, CN_UPDATE_COMMAND_UI), Names({"plan", "document", "app"}));

    EXPECT_TRUE(Run(kFrameOwnCommand));
    EXPECT_EQ(Frame().m_nFrameOwnRuns, 1);
    EXPECT_EQ(m_log.Asked(kFrameOwnCommand), Names({"plan", "document"}));

    // The main view's own handlers only: the texture mapper, once current, answers for itself
    // and the document is asked once.
    Frame().SwitchView(1);
    m_log.Clear();
    EXPECT_TRUE(Run(kNobodysCommand + 1));
    EXPECT_EQ(m_log.Asked(kNobodysCommand + 1), Names({"txm"}));
    m_log.Clear();
    EXPECT_FALSE(Run(kNobodysCommand));
    EXPECT_EQ(m_log.Asked(kNobodysCommand), Names({"txm", "document", "app"}));
    EXPECT_FALSE(MenuItemEnabled(kNobodysCommand));
}

} // namespace
} // namespace vireon::test
