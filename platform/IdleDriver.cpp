/*
 * Runs the application's idle passes from a QTimer and an event filter on the application object.
 * The filter asks IsIdleMessage about each event it sees, and an accepted one calls Restart, which
 * resets the count and makes sure the timer runs. OnTimer then calls RunPass, which calls OnIdle
 * and starts the timer again until OnIdle returns FALSE. The flags m_bIdle and m_bInPass are
 * shared by these paths, so a timer tick or a direct RunPass call from a nested event loop cannot
 * overlap a running pass.
 */
#include "platform/IdleDriver.h"

#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/WinApp.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

namespace {

// While passes are held back the timer only looks now and then whether they may run again.
constexpr int kBlockedPollMs = 50;

} // namespace

CIdleDriver::CIdleDriver(CWinApp& app) : m_app(app)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    if (QCoreApplication* qapp = QCoreApplication::instance())
        qapp->installEventFilter(this);
}

CIdleDriver::~CIdleDriver()
{
    if (QCoreApplication* qapp = QCoreApplication::instance())
        qapp->removeEventFilter(this);
}

bool CIdleDriver::IsBlocked() const
{
    if (m_bInPass || GetPromptDepth() > 0)
        return true;
    // The modal widget is asked for only when the application object is a QApplication, because a
    // plain QCoreApplication has no widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QApplication::activeModalWidget() != nullptr;
}

void CIdleDriver::Restart()
{
    m_lCount = 0;
    m_bIdle = true;
    // During a pass only the state is set: RunPass starts the timer itself once OnIdle returns,
    // and the flag keeps a FALSE answer from ending idle processing.
    if (m_bInPass) {
        m_bRestartedInPass = true;
        return;
    }
    if (QCoreApplication::instance() != nullptr && !m_timer.isActive()) {
        m_timer.setInterval(0);
        m_timer.start();
    }
}

BOOL CIdleDriver::RunPass()
{
    if (!m_bIdle || IsBlocked())
        return FALSE;
    m_bInPass = true;
    m_bRestartedInPass = false;
    m_timer.stop();
    // The count goes up before OnIdle runs, so GetIdleCount called inside pass 0 already returns
    // 1.
    const LONG count = m_lCount++;
    const BOOL more = m_app.OnIdle(count);
    m_bInPass = false;
    if (m_bRestartedInPass)
        m_lCount = 0;  // an idle message came during the pass: start again at 0
    else if (!more)
        m_bIdle = false;
    m_bRestartedInPass = false;
    if (m_bIdle && QCoreApplication::instance() != nullptr) {
        m_timer.setInterval(0);
        m_timer.start();
    }
    return more;
}

int CIdleDriver::RunPasses(int maxPasses)
{
    int passes = 0;
    while (passes < maxPasses && m_bIdle && !IsBlocked()) {
        ++passes;
        if (!RunPass())
            break;
    }
    return passes;
}

void CIdleDriver::OnTimer()
{
    if (!m_bIdle) {
        m_timer.stop();
        return;
    }
    if (IsBlocked()) {
        if (!m_bInPass)
            m_timer.setInterval(kBlockedPollMs);
        else
            m_timer.stop();  // the running pass starts the timer again when it ends
        return;
    }
    m_timer.setInterval(0);
    RunPass();
}

BOOL CIdleDriver::IsInputOrPostedMessage(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
    case QEvent::Show:
    case QEvent::Close:
        return TRUE;
    case QEvent::MouseMove: {
        const QPointF position = static_cast<QMouseEvent*>(event)->globalPosition();
        // A move to the position last seen does not count: after a move to (10, 20), a second one
        // to (10, 20) returns FALSE.
        if (m_bHaveMousePos && position == m_lastMousePos)
            return FALSE;
        m_bHaveMousePos = true;
        m_lastMousePos = position;
        return TRUE;
    }
    default:
        break;
    }
    // Qt's own events (paints, layout requests, deferred deletes, queued calls) never restart.
    const int type = static_cast<int>(event->type());
    if (type < QEvent::User || !IsRegisteredMessage(type) || IsPrivateMessage(type))
        return FALSE;
    const auto* message = dynamic_cast<const CMessageEvent*>(event);
    return message != nullptr && message->m_bPosted ? TRUE : FALSE;
}

bool CIdleDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (m_app.IsIdleMessage(watched, event))
        Restart();
    // Returning false lets the event go on to its receiver.
    return false;
}
