/*
 * Checks how a command or an update request finds its handler: in a target's own table, then in
 * its base class's, then in the next target on a route. The command handlers write to a log, so
 * the tests can tell which ran and in what order, while update handlers show their effect on a
 * CCmdUI or a widget. Commands arrive by direct dispatch, by a connected QAction or by posting,
 * which needs the event queue delivered before the log is read. The later tests drive menus,
 * toolbar buttons and status panes through the same route.
 */
#include "platform/CmdTarget.h"
#include "platform/CmdUI.h"
#include "platform/Messages.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ranges include both ends, so 309 is handled and 310 is not. kNoHandler stands in no table, and
// kUpdateOnly and kPassedUpdate have update entries without a command entry.
enum : UINT {
    kBaseOnly = 100,
    kOverridden = 101,
    kSingle = 200,
    kRangeFirst = 300,
    kRangeLast = 309,
    kExFirst = 400,
    kExLast = 409,
    kDisabled = 500,
    kDecorated = 600,
    kUpdateOnly = 700,
    kNoHandler = 800,
    kPassedUpdate = 900,
};

class CBaseTarget : public CCmdTarget {
    DECLARE_COMMAND_TABLE()
public:
    // The derived target logs here too, so one log shows the order across both classes.
    std::vector<std::string> m_log;

    void OnBaseOnly() { m_log.push_back("base"); }
    // Must not run for a derived target, whose own entry for the same id is found first.
    void OnBaseOverridden() { m_log.push_back("base overridden"); }
};

BEGIN_COMMAND_TABLE(CBaseTarget, CCmdTarget)
    ON_COMMAND(kBaseOnly, OnBaseOnly)
    ON_COMMAND(kOverridden, OnBaseOverridden)
END_COMMAND_TABLE()

class CDerivedTarget : public CBaseTarget {
    DECLARE_COMMAND_TABLE()
public:
    CCommandMessage m_lastCommand;

    void OnOverridden() { m_log.push_back("derived overridden"); }
    void OnSingle()
    {
        // The current command is copied while the handler runs, so that the test can look at its
        // id, code and count after dispatch has returned.
        m_lastCommand = AfxGetCurrentCommand();
        m_log.push_back("single");
    }
    void OnRange(UINT nID) { m_log.push_back("range " + std::to_string(nID)); }
    // Takes the even ids and passes the odd ones on.
    BOOL OnEx(UINT nID)
    {
        // Logged before the answer, so a declined id leaves a trace as well: 403 is written here
        // and then passed on.
        m_log.push_back("ex " + std::to_string(nID));
        return nID % 2 == 0;
    }
    void OnDisabled() { m_log.push_back("disabled ran"); }
    // This also stops the command from running, not just the item from being enabled: OnDisabled
    // stays out of the log when the command is triggered or posted.
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnDecorated() { m_log.push_back("decorated"); }
    void OnUpdateDecorated(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(1);
        pCmdUI->SetText(QStringLiteral("Decorated text"));
        pCmdUI->SetDefaultItem(TRUE);
    }
    // Sets a check without deciding on enabling; the menu test relies on that.
    void OnUpdateOnly(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    // Leaves the state alone and marks the request as not finished, so the search goes on past
    // this entry.
    void OnUpdatePassed(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
};

BEGIN_COMMAND_TABLE(CDerivedTarget, CBaseTarget)
    ON_COMMAND(kOverridden, OnOverridden)
    ON_COMMAND(kSingle, OnSingle)
    ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
    ON_COMMAND_EX_RANGE(kExFirst, kExLast, OnEx)
    ON_COMMAND(kDisabled, OnDisabled)
    ON_UPDATE_COMMAND_UI(kDisabled, OnUpdateDisabled)
    ON_COMMAND(kDecorated, OnDecorated)
    ON_UPDATE_COMMAND_UI(kDecorated, OnUpdateDecorated)
    ON_UPDATE_COMMAND_UI(kUpdateOnly, OnUpdateOnly)
    ON_UPDATE_COMMAND_UI(kPassedUpdate, OnUpdatePassed)
END_COMMAND_TABLE()

// The next target on a route: takes what the first one leaves.
class CFallbackTarget : public CCmdTarget {
    DECLARE_COMMAND_TABLE()
public:
    std::vector<std::string> m_log;
    // Returns nothing, so unlike OnEx it cannot decline: an id in its range ends here.
    void OnAnyEx(UINT nID) { m_log.push_back("fallback " + std::to_string(nID)); }
    // The value 2 differs from the 1 set by the first target's handlers, so a test can tell who
    // answered.
    void OnUpdateAny(CCmdUI* pCmdUI) { pCmdUI->SetCheck(2); }
};

BEGIN_COMMAND_TABLE(CFallbackTarget, CCmdTarget)
    ON_COMMAND_RANGE(kExFirst, kExLast, OnAnyEx)
    ON_UPDATE_COMMAND_UI(kPassedUpdate, OnUpdateAny)
END_COMMAND_TABLE()

// Routes to the derived target's own handlers, then to the fallback.
class CRouter : public QObject, public CCmdTarget {
public:
    CDerivedTarget first;
    CFallbackTarget second;

    // The first TRUE ends the search. The fallback is therefore asked only about what the first
    // target has no entry for or declines, and the router's own table comes last.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (first.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        if (second.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

// The owner is the action's parent and deletes it. Adding it to the widget as well puts it among
// the widget's actions, where the menu and toolbar updates find it.
QAction* AddCommand(QWidget* owner, UINT nID, const char* text)
{
    auto* action = new QAction(QString::fromLatin1(text), owner);
    SetCommandId(action, nID);
    owner->addAction(action);
    return action;
}

TEST(CmdTargetTest, SingleIdsRangesAndChainedBaseTables)
{
    CDerivedTarget target;
    EXPECT_TRUE(AfxDispatchCommand(&target, kSingle));
    EXPECT_TRUE(AfxDispatchCommand(&target, kBaseOnly));
    EXPECT_TRUE(AfxDispatchCommand(&target, kOverridden));
    EXPECT_TRUE(AfxDispatchCommand(&target, kRangeFirst));
    EXPECT_TRUE(AfxDispatchCommand(&target, kRangeLast));
    EXPECT_FALSE(AfxDispatchCommand(&target, kRangeLast + 1));
    EXPECT_FALSE(AfxDispatchCommand(&target, kNoHandler));
    EXPECT_EQ(target.m_log, (std::vector<std::string>{"single", "base", "derived overridden", "range 300", "range 309"}));
}

TEST(CmdTargetTest, RangeHandlerThatDeclinesPassesTheCommandOn)
{
    CRouter router;
    EXPECT_TRUE(AfxDispatchCommand(&router, 402));
    EXPECT_TRUE(AfxDispatchCommand(&router, 403));
    // Both ids reach the first target, since both lie in its range; only the odd one goes on to
    // the fallback.
    EXPECT_EQ(router.first.m_log, (std::vector<std::string>{"ex 402", "ex 403"}));
    EXPECT_EQ(router.second.m_log, (std::vector<std::string>{"fallback 403"}));
}

TEST(CmdTargetTest, UpdateMayContinueRoutingToTheNextTarget)
{
    CRouter router;
    CCmdUI state;
    state.m_nID = kPassedUpdate;
    EXPECT_TRUE(router.OnCmdMsg(kPassedUpdate, CN_UPDATE_COMMAND_UI, &state, nullptr));
    EXPECT_EQ(state.m_nCheck, 2);
}

TEST(CmdTargetTest, HandlerInfoReportsAHandlerWithoutRunningIt)
{
    CDerivedTarget target;
    AFX_CMDHANDLERINFO info;
    EXPECT_TRUE(target.OnCmdMsg(kSingle, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &target);
    EXPECT_TRUE(target.m_log.empty());
    // An update entry does not count as a command handler.
    EXPECT_FALSE(target.OnCmdMsg(kUpdateOnly, CN_COMMAND, nullptr, &info));
}

TEST(CmdTargetTest, CountWordAndAcceleratorCodeReachTheHandler)
{
    CDerivedTarget target;
    EXPECT_TRUE(AfxDispatchCommand(&target, kSingle, CMD_CODE_ACCELERATOR, 3));
    EXPECT_EQ(target.m_lastCommand.nID, kSingle);
    EXPECT_EQ(target.m_lastCommand.nCode, CMD_CODE_ACCELERATOR);
    EXPECT_EQ(target.m_lastCommand.nCount, 3u);
}

TEST(CmdTargetTest, DisabledCommandIsNotRunFromMenuAcceleratorOrPost)
{
    CRouter router;
    QWidget window;
    QAction* menuItem = AddCommand(&window, kDisabled, "Disabled");
    ConnectCommandAction(menuItem, &router, CMD_CODE_MENU);
    QAction* accelerator = AddCommand(&window, kDisabled, "Disabled key");
    ConnectCommandAction(accelerator, &router, CMD_CODE_ACCELERATOR);
    QAction* enabled = AddCommand(&window, kSingle, "Single");
    ConnectCommandAction(enabled, &router, CMD_CODE_MENU);

    // The action itself is still enabled, so the trigger does reach the router; the update
    // handler's Enable(FALSE) is what keeps the command from running.
    menuItem->trigger();
    accelerator->trigger();
    // TRUE means the command was queued, not that it will run; it is dropped on delivery.
    EXPECT_TRUE(PostCommand(&router, kDisabled));
    enabled->trigger();
    EXPECT_TRUE(PostCommand(&router, kSingle, 5));
    // Posted commands wait until here, whereas a trigger runs at once. The last command seen is
    // thus the posted one, with its count of 5.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(router.first.m_log, (std::vector<std::string>{"single", "single"}));
    EXPECT_EQ(router.first.m_lastCommand.nCode, CMD_CODE_MENU);
    EXPECT_EQ(router.first.m_lastCommand.nCount, 5u);

    QAction* key = AddCommand(&window, kSingle, "Single key");
    ConnectCommandAction(key, &router, CMD_CODE_ACCELERATOR);
    key->trigger();
    EXPECT_EQ(router.first.m_lastCommand.nCode, CMD_CODE_ACCELERATOR);
    // A triggered action carries no count, so the 5 of the posted command must be gone.
    EXPECT_EQ(router.first.m_lastCommand.nCount, 0u);
}

TEST(CmdTargetTest, AboutToShowUpdatesTheMenuItems)
{
    CRouter router;
    QMenu menu;
    QAction* decorated = AddCommand(&menu, kDecorated, "Plain");
    QAction* disabled = AddCommand(&menu, kDisabled, "Disabled");
    QAction* noHandler = AddCommand(&menu, kNoHandler, "Nobody");
    QAction* handlerOnly = AddCommand(&menu, kSingle, "Handled");
    QAction* updateOnly = AddCommand(&menu, kUpdateOnly, "Update only");
    menu.addSeparator();
    ConnectMenuUpdates(&menu, &router);

    // Opening the menu emits the signal that runs the updates; popup does not block, so the menu
    // can be hidden straight away.
    menu.popup(QPoint(10, 10));
    menu.hide();

    EXPECT_TRUE(decorated->isEnabled());
    EXPECT_TRUE(decorated->isChecked());
    EXPECT_EQ(decorated->text(), QStringLiteral("Decorated text"));
    EXPECT_EQ(menu.defaultAction(), decorated);
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_FALSE(noHandler->isEnabled());
    EXPECT_TRUE(handlerOnly->isEnabled());
    // An update handler that checks but does not enable leaves enabling to the handler search.
    EXPECT_TRUE(updateOnly->isChecked());
    // No command handler exists for this id, so the search disables the item although its update
    // handler ran.
    EXPECT_FALSE(updateOnly->isEnabled());
}

TEST(CmdTargetTest, ToolbarButtonsAreDisabledWithoutHandlerButPanesAreNot)
{
    CRouter router;
    QToolBar toolbar;
    QAction* noHandler = AddCommand(&toolbar, kNoHandler, "Nobody");
    QAction* handled = AddCommand(&toolbar, kSingle, "Handled");
    QAction* decorated = AddCommand(&toolbar, kDecorated, "Button");
    // TRUE disables buttons whose command has no handler. The panes below pass FALSE and stay as
    // they were.
    UpdateControlActions(toolbar.actions(), &router, TRUE);
    EXPECT_FALSE(noHandler->isEnabled());
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_TRUE(decorated->isChecked());
    EXPECT_EQ(decorated->text(), QStringLiteral("Button"));  // buttons take no text

    QLabel pane;
    pane.setEnabled(true);
    CCmdUI paneUI = CCmdUI::ForStatusPane(&pane, kNoHandler);
    // FALSE is the answer when no update handler took the request.
    EXPECT_FALSE(paneUI.DoUpdate(&router, FALSE));
    EXPECT_TRUE(pane.isEnabled());

    QLabel decoratedPane;
    CCmdUI textUI = CCmdUI::ForStatusPane(&decoratedPane, kDecorated);
    EXPECT_TRUE(textUI.DoUpdate(&router, FALSE));
    EXPECT_EQ(decoratedPane.text(), QStringLiteral("Decorated text"));
    // Disabling a pane clears the text it shows, where a menu item would keep its text.
    CCmdUI::ForStatusPane(&decoratedPane, kDecorated).Enable(FALSE);
    EXPECT_TRUE(decoratedPane.text().isEmpty());
    EXPECT_TRUE(GetStatusPaneText(&decoratedPane).isEmpty());
}

} // namespace
