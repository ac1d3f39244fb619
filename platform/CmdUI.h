#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>

class CCmdTarget;
class QAction;
class QMenu;
class QObject;
class QWidget;

// The user-interface element of one command that an update handler enables, checks or
// relabels. There is one CCmdUI per element: a menu item and a toolbar button of the same id are
// separate QActions and get separate updates, because handlers treat them differently (text and
// the default item only in menus, the check mark on controls).
class CCmdUI {
public:
    enum class Element {
        Test,        // no element: records what the handler asked for (used before a command runs)
        MenuItem,    // m_pMenu and m_pAction
        Control,     // m_pOther: a toolbar button's QAction or an embedded control widget
        StatusPane,  // m_pOther: the pane's widget
    };

    static CCmdUI ForMenuItem(QMenu* pMenu, QAction* pAction, UINT nIndex);
    static CCmdUI ForControl(QObject* pControl, UINT nID);
    static CCmdUI ForStatusPane(QWidget* pPane, UINT nID);

    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 clear, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const QString& text);
    // Makes a menu item the menu's default item (shown bold); other elements ignore it.
    void SetDefaultItem(BOOL bOn = TRUE);
    // Lets the update go on to the next command target on the route.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks the target's update handler. When none answered and bDisableIfNoHandler is set, the
    // element is enabled exactly when some command handler on the target's route would take
    // the command. Returns whether an update handler answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    Element m_element = Element::Test;
    QMenu* m_pMenu = nullptr;
    QAction* m_pAction = nullptr;
    // A list widget carried with the element (the undo buttons' drop-down list).
    QWidget* m_pSubMenu = nullptr;
    QObject* m_pOther = nullptr;

    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    // What the handlers asked for, kept for every kind of element.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
};

// The command id a QAction stands for (0 for none); kept as a property of the action.
void SetCommandId(QAction* pAction, UINT nID);
UINT GetCommandId(const QAction* pAction);

// Makes the action run its command on pTarget when triggered, with the given code (0 menu or
// button, 1 accelerator). The command's update handler decides first whether it may run.
void ConnectCommandAction(QAction* pAction, CCmdTarget* pTarget, UINT nCode = 0);

// Runs the update handlers of the menu's command items each time the menu is about to show.
void ConnectMenuUpdates(QMenu* pMenu, CCmdTarget* pTarget);

// Updates the menu's command items now (what aboutToShow does).
void UpdateMenuItems(QMenu* pMenu, CCmdTarget* pTarget);

// Updates toolbar buttons (QActions with a command id) as controls: the idle pass does this.
void UpdateControlActions(const QList<QAction*>& actions, CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

// The text a status pane shows: its text while enabled, nothing while disabled.
QString GetStatusPaneText(const QWidget* pPane);
