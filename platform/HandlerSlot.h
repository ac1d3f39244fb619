#pragma once

#include "platform/CmdTarget.h"

#include <QtCore/Qt>

class QString;
class QWidget;

// A place for a command target that a window consults before its own command tables. The
// window's owner installs one to answer commands and updates on the window's behalf (tests
// install recorders this way); windows without one use their tables alone.
class CHandlerSlot {
public:
    virtual ~CHandlerSlot() = default;
    void InstallHandler(CCmdTarget* pHandler) { m_pInstalled = pHandler; }
    CCmdTarget* GetInstalledHandler() const { return m_pInstalled; }

protected:
    BOOL InstalledCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

private:
    CCmdTarget* m_pInstalled = nullptr;
};

// A target's own handlers, without its further routing: the installed handler (when the
// target has a slot), then the target's command tables.
BOOL OwnCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

// A test can make the creation of the window with id nID fail (0 for none), so that the
// failure paths of its creator can be run.
void SetFailingCreateId(UINT nID);
BOOL IsCreateFailing(UINT nID);

// Draws a window's class name faintly in a corner (top left unless told): the look of a window
// whose content comes later.
void DrawClassNameFaintly(QWidget* pWnd, const QString& name, Qt::Alignment corner = Qt::AlignLeft | Qt::AlignTop);
