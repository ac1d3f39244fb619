// Waiting in GUI tests for what another thread brings: the event loop runs until the condition
// holds or the time is up, so that no test hangs.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

namespace vireon::test {

// True as soon as pred() holds; false after timeoutMs (generous: under ThreadSanitizer the
// first report of a suppressed race is symbolised on the reporting thread and stalls it).
template <class Pred>
bool WaitFor(Pred pred, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace vireon::test
