// The bar commands 39000-39031 from the View menu and the keys, the view commands, File >
// Choose, and the accelerator table.

#include "tests/app/MainFrameFixture.h"

#include "gallery/GalleryBox.h"
#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "view3d/SceneView.h"
#include "view3d/WorldView.h"

#include <QtGui/QAction>
#include <QtGui/QShortcut>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace vireon::test {
namespace {

// Looks through the menu bar itself and compares the whole text, so callers pass the title with
// its ampersand, such as "&View". The result is null when no title matches.
QMenu* TopMenu(CMainFrame& frame, const QString& title)
{
    for (QAction* action : frame.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Matches on the command id attached to the action, not on its text. It looks at the menu's direct
// items and not inside submenus, needs a menu that is not null, and returns null when the id is
// absent.
QAction* ItemOf(QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions())
        if (GetCommandId(action) == nID)
            return action;
    return nullptr;
}

TEST_F(MainFrameTest, KeyShowsAVisibleGalleryAndFocusesItsList)
{
    CTestMainFrame& frame = ShownFrame();
    // The focus starts in the plan, so finding it in the gallery's list afterwards proves that the
    // key moved it there.
    frame.m_wndPlan.GetTopPane()->setFocus();
    ASSERT_TRUE(frame.m_wndTextureBar.IsVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::AltModifier);
    EXPECT_TRUE(frame.m_wndTextureBar.IsVisible());
    EXPECT_EQ(QApplication::focusWidget(), frame.m_wndTextureBar.GetItemList());
    // The key again keeps it shown.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::AltModifier);
    EXPECT_TRUE(frame.m_wndTextureBar.IsVisible());
}

TEST_F(MainFrameTest, MenuItemTogglesAGalleryAndGivesTheFocusBackToTheFirstPane)
{
    CTestMainFrame& frame = ShownFrame();
    // The focus has to be inside the gallery before it is hidden; otherwise the later check could
    // pass without the frame handing the focus back.
    frame.m_wndTextureBar.GetItemList()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame.m_wndTextureBar.GetItemList());
    QAction* item = ItemOf(TopMenu(frame, "&View"), 39003);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Te&xtures\tAlt+3"));
    item->trigger();
    EXPECT_FALSE(frame.m_wndTextureBar.IsVisible());
    EXPECT_EQ(QApplication::focusWidget(), frame.m_wndPlan.GetTopPane());
    EXPECT_EQ(frame.GetActiveView(), frame.m_wndPlan.GetTopPane());
    // Unlike the key, which leaves a visible bar shown, the menu item is a toggle, so its second
    // run shows the bar again and focuses its list.
    item->trigger();
    EXPECT_TRUE(frame.m_wndTextureBar.IsVisible());
    EXPECT_EQ(QApplication::focusWidget(), frame.m_wndTextureBar.GetItemList());
}

TEST_F(MainFrameTest, BarItemIsEnabledByTheAllowedMaskAndCheckedByVisibility)
{
    struct Row {
        int view;
        UINT id;
        bool enabled, checked;
    };
    // The enabled column follows the view's mask, where the bit number is the id minus 39000. For
    // view 0 the mask is 0x9FF: bit 9 is clear, so 39009 is disabled, while bits 8 and 11 are set.
    // View 2 has 0x273D, with bits 9 and 10 set and bit 11 clear. View 1 has 0x113D, with bits 0
    // and 12 set and bit 1 clear.
    const Row rows[] = {
        {0, 39003, true, true},   {0, 39009, false, false}, {0, 39008, true, true},  {0, 39011, true, true},
        {2, 39009, true, true},   {2, 39011, false, false}, {2, 39010, true, true},  {1, 39012, true, true},
        {1, 39001, false, false}, {1, 39000, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Frame().SwitchView(row.view);
        // A throwaway menu with a single item will do, because the update finds its target through
        // the command id and not through the item's place in the real menu.
        QMenu menu;
        QAction* action = menu.addAction(QStringLiteral("bar"));
        SetCommandId(action, row.id);
        UpdateMenuItems(&menu, &Frame());
        EXPECT_EQ(action->isEnabled(), row.enabled);
        EXPECT_EQ(action->isChecked(), row.checked);
    }
}

TEST_F(MainFrameTest, BarCommandWithoutABarIsPassedOn)
{
    CTestMainFrame& frame = Frame();
    // 39020 lies within the bar range, but no bar has that id. The frame declines it, and the
    // routing goes on to the document and then to the application.
    EXPECT_FALSE(Run(39020));
    EXPECT_EQ(m_log.Asked(39020), std::vector<std::string>({"document", "app"}));
    // The test sends no update request of its own, so these entries come from the dispatch, which
    // asks for the command's state as well as running it.
    EXPECT_EQ(m_log.Asked(39020, CN_UPDATE_COMMAND_UI), std::vector<std::string>({"document", "app"}));
    (void)frame;
}

TEST_F(MainFrameTest, ViewItemsAreCheckedForTheCurrentViewAndChooseFollowsTheScenesList)
{
    CTestMainFrame& frame = Frame();
    QMenu* view = TopMenu(frame, "&View");
    // The first 0 selects the view that is already current, and the last one returns to it from
    // view 2, so both a repeated and a backward switch are covered.
    for (int current : {0, 1, 2, 0}) {
        SCOPED_TRACE(current);
        EXPECT_TRUE(Run(39128 + current));
        EXPECT_EQ(frame.GetCurrentView(), current);
        UpdateMenuItems(view, &frame);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ItemOf(view, 39128 + i)->isChecked(), i == current);
    }
    QMenu* file = TopMenu(frame, "&File");
    UpdateMenuItems(file, &frame);
    EXPECT_TRUE(ItemOf(file, ID_FILE_CHOOSE)->isEnabled()) << "the Scenes gallery has its list";
    // Without its folder the Scenes gallery has no list.
    g_GallerySettings[kGalleryScenes].Path = QString::fromStdString(m_programFolder.Path("missing").string());
    // Changing the path in the global settings is not enough; the bar takes it over when the
    // settings are applied.
    frame.m_wndScenesBar.ApplySettings();
    UpdateMenuItems(file, &frame);
    EXPECT_FALSE(ItemOf(file, ID_FILE_CHOOSE)->isEnabled());
    EXPECT_FALSE(Run(ID_FILE_CHOOSE));
}

TEST_F(MainFrameTest, MenuItemsShowKeysAndPromptsAndDisableWithoutHandler)
{
    CTestMainFrame& frame = Frame();
    QMenu* file = TopMenu(frame, "&File");
    ASSERT_NE(file, nullptr);
    QAction* open = ItemOf(file, ID_FILE_OPEN);
    EXPECT_EQ(open->text(), QStringLiteral("&Open...\tCtrl+O"));
    EXPECT_EQ(open->statusTip(), QStringLiteral("Open an existing scene"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open"));
    UpdateMenuItems(file, &frame);
    // Nobody handles the file commands yet.
    EXPECT_FALSE(open->isEnabled());
    QMenu* layout = TopMenu(frame, "&Layout");
    UpdateMenuItems(layout, &frame);
    EXPECT_FALSE(ItemOf(layout, ID_LAYOUT_LIST)->isEnabled());
}

// Every key of table 128 reaches its command with code 1; the owners record it.
TEST_F(MainFrameTest, EveryAcceleratorRunsItsCommandAsAKey)
{
    CTestMainFrame& frame = ShownFrame();
    const std::vector<CAccelEntry> table = LoadAccelTable(IDR_MAINFRAME);
    // The next check ties the frame's shortcuts to this table, one for each entry, so a dropped or
    // doubled key shows up before any key is pressed.
    ASSERT_EQ(table.size(), 35u);
    EXPECT_EQ(frame.GetShortcuts().size(), table.size());
    std::set<UINT> otherIds;
    // Bar commands are left out because the frame answers them itself and their effect is seen on
    // the bar. The set merges several keys that share one command.
    for (const CAccelEntry& entry : table)
        if (entry.nID < ID_BAR_FIRST || entry.nID > ID_BAR_LAST)
            otherIds.insert(entry.nID);
    // These two commands get recorders of their own in the world view and the scene view. Left in
    // the plan's set, they could be answered there and would not show that the routing reaches the
    // other windows.
    otherIds.erase(40132);
    otherIds.erase(40287);
    CRecordingHandler plan("plan", m_log, otherIds);
    CRecordingHandler world("world", m_log, {40132});
    CRecordingHandler tree("scene tree", m_log, {40287});
    frame.m_wndPlan.InstallHandler(&plan);
    frame.m_wndWorldViewBar.GetWorldView()->InstallHandler(&world);
    frame.m_wndSceneTreeBar.GetSceneView()->InstallHandler(&tree);

    for (const CAccelEntry& entry : table) {
        SCOPED_TRACE(entry.keys.toString().toStdString());
        // Showing a bar can move the focus into it, so the focus returns to the plan before each
        // key and all the keys start from the same place.
        frame.m_wndPlan.GetTopPane()->setFocus();
        m_log.Clear();
        if (entry.nID >= ID_BAR_FIRST && entry.nID <= ID_BAR_LAST) {
            CControlBar* bar = frame.GetControlBar(entry.nID);
            // The bar is hidden first, because a key leaves a visible bar shown and the check
            // below would then prove nothing.
            frame.ShowBar(bar, FALSE, FALSE, FALSE);
            QTest::keySequence(QApplication::focusWidget(), entry.keys);
            EXPECT_TRUE(bar->IsVisible());
            continue;
        }
        QTest::keySequence(QApplication::focusWidget(), entry.keys);
        int runs = 0;
        for (const CRoutingEvent& event : m_log.Events()) {
            // One key press leaves several entries in the log: state updates, probes that merely
            // look for a handler, and owners that decline. What counts as a run is an answered
            // command that is not a probe.
            if (event.nID == entry.nID && event.nCode == CN_COMMAND && !event.probe && event.answered) {
                ++runs;
                EXPECT_EQ(event.nCmdCode, CMD_CODE_ACCELERATOR);
            }
        }
        // Exactly one run rules out both a lost key and a command carried out by two owners.
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(MainFrameTest, KeyWithoutAHandlerRunsNothing)
{
    CTestMainFrame& frame = ShownFrame();
    frame.m_wndPlan.GetTopPane()->setFocus();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+M")));
    EXPECT_TRUE(m_log.Answered(ID_TEXTURE_MONITOR).empty());
    // The update request in the log shows that the key was recognised, so the missing answer above
    // is not just an unknown key.
    EXPECT_FALSE(m_log.Asked(ID_TEXTURE_MONITOR, CN_UPDATE_COMMAND_UI).empty());
}

TEST_F(MainFrameTest, KeysWorkInAFloatingBar)
{
    CTestMainFrame& frame = ShownFrame();
    // A floating bar is a window of its own, so the key arrives in a different active window from
    // the frame's.
    frame.m_wndSceneTreeBar.setFloating(true);
    frame.m_wndSceneTreeBar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame.m_wndSceneTreeBar));
    frame.m_wndSceneTreeBar.GetSceneView()->setFocus();
    frame.ShowBar(&frame.m_wndObjectsBar, FALSE, FALSE, FALSE);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7, Qt::AltModifier);
    EXPECT_TRUE(frame.m_wndObjectsBar.IsVisible());
}

TEST_F(MainFrameTest, KeysDoNotWorkUnderAModalDialog)
{
    CTestMainFrame& frame = ShownFrame();
    frame.ShowBar(&frame.m_wndObjectsBar, FALSE, FALSE, FALSE);
    QDialog dialog(&frame);
    dialog.setModal(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Alt+7 belongs to bar 39007. The same key is sent to the frame once the dialog is hidden,
    // which shows that the dialog was what held it back.
    QTest::keyClick(&dialog, Qt::Key_7, Qt::AltModifier);
    EXPECT_FALSE(frame.m_wndObjectsBar.IsVisible());
    dialog.hide();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_7, Qt::AltModifier);
    EXPECT_TRUE(frame.m_wndObjectsBar.IsVisible());
}

} // namespace
} // namespace vireon::test
