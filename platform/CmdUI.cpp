/*
 * Lets one update handler set the state of a menu item, a toolbar action, a widget or a status
 * pane without knowing which it has. DoUpdate sends the CCmdUI through the target's command
 * tables, and the handler's calls to Enable, SetCheck or SetText come back to the element. Command
 * ids travel as dynamic properties on the actions, where 0 means no command, and a triggered
 * action is dispatched by that id.
 */
#include "platform/CmdUI.h"

#include "platform/CmdTarget.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

namespace {

constexpr const char* kCommandIdProperty = "kvaCommandId";
// Keeps the number given to SetCheck, because Qt's own mark is only on or off: a 2 shows as
// unchecked but can still be read here.
constexpr const char* kCheckProperty = "kvaCheck";
constexpr const char* kPaneTextProperty = "kvaPaneText";

// A status pane shows its text only while enabled.
void RefreshPane(QWidget* pane)
{
    // The text stays in the property while the label is blank, so enabling the pane brings it
    // back.
    if (auto* label = qobject_cast<QLabel*>(pane))
        label->setText(pane->isEnabled() ? pane->property(kPaneTextProperty).toString() : QString());
}

void SetActionCheck(QAction* action, int nCheck)
{
    action->setCheckable(true);
    action->setChecked(nCheck == 1);
    action->setProperty(kCheckProperty, nCheck);
}

} // namespace

CCmdUI CCmdUI::ForMenuItem(QMenu* pMenu, QAction* pAction, UINT nIndex)
{
    CCmdUI ui;
    ui.m_element = Element::MenuItem;
    ui.m_pMenu = pMenu;
    ui.m_pAction = pAction;
    ui.m_nIndex = nIndex;
    // Counts separators and submenus too, as m_nIndex does.
    ui.m_nIndexMax = pMenu != nullptr ? static_cast<UINT>(pMenu->actions().size()) : 0;
    ui.m_nID = GetCommandId(pAction);
    return ui;
}

CCmdUI CCmdUI::ForControl(QObject* pControl, UINT nID)
{
    CCmdUI ui;
    ui.m_element = Element::Control;
    ui.m_pOther = pControl;
    ui.m_nID = nID;
    return ui;
}

CCmdUI CCmdUI::ForStatusPane(QWidget* pPane, UINT nID)
{
    CCmdUI ui;
    ui.m_element = Element::StatusPane;
    ui.m_pOther = pPane;
    ui.m_nID = nID;
    return ui;
}

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn ? TRUE : FALSE;
    // Tells DoUpdate that the handler has decided, even if the value is the same as before.
    m_bEnableChanged = TRUE;
    switch (m_element) {
    case Element::Test:
        break;
    case Element::MenuItem:
        if (m_pAction != nullptr)
            m_pAction->setEnabled(bOn);
        break;
    case Element::Control:
        if (auto* action = qobject_cast<QAction*>(m_pOther))
            action->setEnabled(bOn);
        else if (auto* widget = qobject_cast<QWidget*>(m_pOther))
            widget->setEnabled(bOn);
        break;
    case Element::StatusPane:
        if (auto* pane = qobject_cast<QWidget*>(m_pOther)) {
            pane->setEnabled(bOn);
            RefreshPane(pane);
        }
        break;
    }
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
    switch (m_element) {
    case Element::MenuItem:
        if (m_pAction != nullptr)
            SetActionCheck(m_pAction, nCheck);
        break;
    case Element::Control:
        if (auto* action = qobject_cast<QAction*>(m_pOther)) {
            SetActionCheck(action, nCheck);
        } else if (auto* button = qobject_cast<QAbstractButton*>(m_pOther)) {
            // Has to come first: a button that is not checkable ignores setChecked.
            button->setCheckable(true);
            button->setChecked(nCheck == 1);
            button->setProperty(kCheckProperty, nCheck);
        }
        break;
    case Element::Test:
    case Element::StatusPane:
        break;
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(const QString& text)
{
    switch (m_element) {
    case Element::MenuItem:
        if (m_pAction != nullptr)
            m_pAction->setText(text);
        break;
    case Element::StatusPane:
        if (auto* pane = qobject_cast<QWidget*>(m_pOther)) {
            pane->setProperty(kPaneTextProperty, text);
            RefreshPane(pane);
        }
        break;
    case Element::Test:
    case Element::Control:
        // Buttons and controls keep their own look; only menus and panes take text.
        break;
    }
}

void CCmdUI::SetDefaultItem(BOOL bOn)
{
    if (m_element != Element::MenuItem || m_pMenu == nullptr || m_pAction == nullptr)
        return;
    // Turning the default off clears it only if this item holds it, so updating one item does not
    // take the default from another.
    if (bOn)
        m_pMenu->setDefaultAction(m_pAction);
    else if (m_pMenu->defaultAction() == m_pAction)
        m_pMenu->setDefaultAction(nullptr);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    if (pTarget == nullptr)
        return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that only sets a check mark leaves the enabling open. The second call passes info,
    // so it runs nothing and only reports whether a command handler exists, and the element is
    // enabled or disabled to match.
    if (bDisableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

void SetCommandId(QAction* pAction, UINT nID)
{
    pAction->setProperty(kCommandIdProperty, nID);
}

UINT GetCommandId(const QAction* pAction)
{
    if (pAction == nullptr)
        return 0;
    // An action without the property gives an invalid value, which fails to convert and so counts
    // as id 0.
    bool ok = false;
    const UINT id = pAction->property(kCommandIdProperty).toUInt(&ok);
    return ok ? id : 0;
}

void ConnectCommandAction(QAction* pAction, CCmdTarget* pTarget, UINT nCode)
{
    // The id is read when the action fires, so a later SetCommandId takes effect. setChecked does
    // not emit triggered, so updating check marks runs no commands. The connection ends with the
    // action, and pTarget has to live as long.
    QObject::connect(pAction, &QAction::triggered, pAction, [pAction, pTarget, nCode] {
        const UINT id = GetCommandId(pAction);
        if (id != 0)
            AfxDispatchCommand(pTarget, id, nCode, 0);
    });
}

void UpdateMenuItems(QMenu* pMenu, CCmdTarget* pTarget)
{
    const QList<QAction*> actions = pMenu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        // Submenus are not entered, so each needs its own ConnectMenuUpdates. Actions without an
        // id are left alone, as they would otherwise be disabled for want of a handler.
        if (action->isSeparator() || action->menu() != nullptr || GetCommandId(action) == 0)
            continue;
        CCmdUI ui = CCmdUI::ForMenuItem(pMenu, action, static_cast<UINT>(i));
        ui.DoUpdate(pTarget, TRUE);
    }
}

void ConnectMenuUpdates(QMenu* pMenu, CCmdTarget* pTarget)
{
    QObject::connect(pMenu, &QMenu::aboutToShow, pMenu, [pMenu, pTarget] { UpdateMenuItems(pMenu, pTarget); });
}

void UpdateControlActions(const QList<QAction*>& actions, CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    for (QAction* action : actions) {
        const UINT id = GetCommandId(action);
        if (id == 0 || action->isSeparator())
            continue;
        CCmdUI ui = CCmdUI::ForControl(action, id);
        ui.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}

QString GetStatusPaneText(const QWidget* pPane)
{
    // Follows the rule of RefreshPane but reads the property, so it also answers for a pane that
    // is not a QLabel.
    if (pPane == nullptr || !pPane->isEnabled())
        return QString();
    return pPane->property(kPaneTextProperty).toString();
}
