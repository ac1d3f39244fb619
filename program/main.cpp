// The program: the Qt application, then the editor's application object through its run
// (start-up, the event loop, exit). The exit code is 0 after a normal run and not 0 when
// start-up failed.
#include "app/KvaApp.h"
#include "view3d/RenderKitList.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    // The render kit registry is made first, so that it outlives the application object: its
    // end of run stops the texture loader before the plug-ins are released.
    GetRenderKitList();
    QApplication application(argc, argv);
    // The main window's destruction ends the event loop, not the last window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    CKvaApp app;
    return app.Run();
}
