#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QEvent>

class QObject;

// Window messages on Qt events: every message name is registered once as its own QEvent type.
// Posting works from any thread; a post to a target that is deleted before delivery is dropped
// (Qt removes the pending events of a deleted object).

// The event type for a message name; the same name always gives the same type.
UINT RegisterWindowMessage(const char* name);

// Registers one of the program's private messages (those that must not restart idle
// processing: worker progress, render wake-ups and the like).
UINT RegisterPrivateMessage(const char* name);

bool IsRegisteredMessage(int type);
bool IsPrivateMessage(int type);

// A message with its two pointer-sized parameters and the answer its handler stores.
class CMessageEvent : public QEvent {
public:
    CMessageEvent(UINT message, WPARAM wp, LPARAM lp, bool posted)
        : QEvent(static_cast<QEvent::Type>(message)), wParam(wp), lParam(lp), m_bPosted(posted) {}

    WPARAM wParam;
    LPARAM lParam;
    LRESULT m_lResult = 0;
    bool m_bPosted;
};

// Queues the message for target on the target's thread; FALSE when target is null or the type
// was never registered. A worker thread may post only to a target that outlives the call (the
// window that started the worker and stops it before it is destroyed).
BOOL PostMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Delivers the message at once and returns the answer its handler stored. User-interface
// thread only: from another thread nothing is sent and the answer is 0.
LRESULT SendMessage(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// The command message. Posted with PostCommand to a receiver that is a CCmdTarget, it runs the
// command there (code 0, with the count word) through AfxDispatchCommand.
UINT GetCommandMessage();
BOOL PostCommand(QObject* receiver, UINT nID, UINT nCount = 0);

// Installs the dispatch of posted commands on the application; done by CWinApp. Must run on
// the user-interface thread once a Qt application object exists.
void InstallCommandDispatch();
