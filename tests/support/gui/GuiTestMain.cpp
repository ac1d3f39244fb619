// The main of the GUI test programs: a headless Qt application, and a prompt responder and a
// dialog responder that fail on any prompt or dialog a test did not script. Started in profile
// lock helper mode it only plays the second process of the lock tests.

#include "platform/Sound.h"
#include "tests/support/gui/ProfileLockHelper.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sounds play on the silent device unless a test chooses otherwise.
    if (!qEnvironmentVariableIsSet("VIREON_SOUND"))
        qputenv("VIREON_SOUND", "silent");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    if (const int helperResult = RunProfileLockHelperIfAsked(); helperResult >= 0)
        return helperResult;
    CFailingPrompts failing;
    SetPromptResponder(&failing);
    CFailingDialogs failingDialogs;
    SetDialogResponder(&failingDialogs);
    const int result = RUN_ALL_TESTS();
    SoundShutdown();
    SetDialogResponder(nullptr);
    SetPromptResponder(nullptr);
    return result;
}
