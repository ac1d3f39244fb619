#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QTimer>

class CWinApp;
class QEvent;

// Calls the application's OnIdle(0), OnIdle(1), ... while the user-interface thread has nothing
// else to do, for as long as OnIdle returns TRUE; after FALSE it waits for an event that
// IsIdleMessage accepts and starts again at 0. It is never re-entered: no pass runs inside a
// running pass (for example from the nested loop of a prompt the pass opened), and none runs
// while a modal dialog or prompt is open.
class CIdleDriver : public QObject {
public:
    explicit CIdleDriver(CWinApp& app);
    ~CIdleDriver() override;

    // Starts idle processing again at count 0.
    void Restart();

    // Runs one pass as if the queue were empty. Returns OnIdle's answer, or FALSE when no pass
    // may run now (one is running, or a modal dialog or prompt is open) or idle processing has
    // stopped.
    BOOL RunPass();
    // Runs passes until one returns FALSE or maxPasses ran; returns the number run.
    int RunPasses(int maxPasses = 1000);

    LONG GetIdleCount() const { return m_lCount; }
    bool IsIdle() const { return m_bIdle; }
    bool IsInPass() const { return m_bInPass; }
    // Whether passes are held back now (a pass runs, or a modal dialog or prompt is open).
    bool IsBlocked() const;

    // The framework's rule for IsIdleMessage (see CWinApp::IsIdleMessage).
    BOOL IsInputOrPostedMessage(QObject* receiver, QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimer();

    CWinApp& m_app;
    QTimer m_timer;
    LONG m_lCount = 0;
    bool m_bIdle = true;
    bool m_bInPass = false;
    bool m_bRestartedInPass = false;
    bool m_bHaveMousePos = false;
    QPointF m_lastMousePos;
};
