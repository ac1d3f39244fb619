// The program: the Qt application, then the editor's application object through its run
// (start-up, the event loop, exit). The exit code is 0 after a normal run and not 0 when
// start-up failed.
#include "app/KvaApp.h"
#include "renderhost/RenderKitList.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char byte = 1;
    // Only the write is safe here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// A prompt or dialog open at the time runs its own event loop with the main window as its
// parent, and the code that opened it goes on using the window afterwards. So the open dialogs
// are answered as if cancelled first, and the main window is closed only once no such loop runs.
void CloseWhenNoModalLoopRuns()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(0, qApp, CloseWhenNoModalLoopRuns);
        return;
    }
    if (QWidget* window = AfxGetMainWnd())
        window->close();
    else
        QCoreApplication::exit(0);
}

// SIGTERM and SIGINT (the desktop's or the terminal's request to end) close the main window
// the way File > Exit does, with the save question; before there is a main window they end
// the event loop.
void CloseMainWindowOnTerminate(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        CloseWhenNoModalLoopRuns();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // The render kit registry is made first, so that it outlives the application object: its
    // end of run stops the texture loader before the plug-ins are released.
    GetRenderKitList();
    QApplication application(argc, argv);
    // The main window's destruction ends the event loop, not the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    CloseMainWindowOnTerminate(&application);
    CKvaApp app;
    return app.Run();
}
