/*
 * Runs message boxes and file dialogs against a script instead of a user. A CScriptedPrompts
 * object is queued with expected prompts and their answers, the code under test asks as usual, and
 * the recorded requests show what would have been displayed. Its lifetime matters: prompts are
 * answered from it while it exists, and leftovers are reported when it goes. One test takes the
 * responder away to run the real Qt dialogs.
 */
#include "platform/FileDialog.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace {

TEST(PromptTest, ScriptedBoxReturnsItsAnswer)
{
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(LoadString(IDS_DEVICE_NOT_READY), IDRETRY);
    EXPECT_EQ(AfxMessageBox(IDS_DEVICE_NOT_READY, MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2), IDRETRY);
    ASSERT_EQ(prompts.Received().size(), 1u);
    const CPromptRequest& request = prompts.Received()[0];
    EXPECT_EQ(request.kind, PromptKind::MessageBox);
    EXPECT_EQ(request.caption, QStringLiteral("Vireon"));
    EXPECT_EQ(request.Buttons(), MB_RETRYCANCEL);
    EXPECT_EQ(request.Icon(), MB_ICONEXCLAMATION);
    // Buttons are counted from 0 here, so MB_DEFBUTTON2 comes out as 1.
    EXPECT_EQ(request.DefaultButton(), 1);
    // A box opened by string id passes that id on as its help id.
    EXPECT_EQ(request.nIDHelp, static_cast<UINT>(IDS_DEVICE_NOT_READY));
}

TEST(PromptTest, UnexpectedBoxFailsTheTestAndIsAnsweredNoOrCancel)
{
    int answer = 0;
    // The failure is the expected result, so it is caught here. The box still has to return
    // something, or the caller would hang: No for a Yes/No box, which has no Cancel.
    EXPECT_NONFATAL_FAILURE(
        {
            CScriptedPrompts prompts;
            answer = AfxMessageBox(QStringLiteral("Surprise?"), MB_YESNO);
        },
        "unexpected message box");
    EXPECT_EQ(answer, IDNO);
    // No script object is alive at this point. That is also a failure, and the box answers Cancel
    // because its buttons include one.
    EXPECT_NONFATAL_FAILURE({ answer = AfxMessageBox(QStringLiteral("Nobody scripted this"), MB_YESNOCANCEL); },
                            "without a script");
    EXPECT_EQ(answer, IDCANCEL);
}

TEST(PromptTest, ScriptNotUsedUpFailsTheTest)
{
    // The closing brace destroys the script while one expectation is still open, and that is when
    // the failure is raised.
    EXPECT_NONFATAL_FAILURE(
        {
            CScriptedPrompts prompts;
            prompts.ExpectMessageBox(QStringLiteral("Never asked"), IDOK);
        },
        "was never shown");
}

TEST(PromptTest, FilterStringsBecomeQtNameFilters)
{
    // The input alternates description and pattern, separated by bars. Each letter of a pattern
    // becomes a pair of both cases, so .WRL files match too, while digits stay as they are. "*.*"
    // turns into "*", which also matches names without a dot. A description with no pattern after
    // it yields no filter.
    const struct {
        QString filter;
        QStringList expected;
    } cases[] = {
        {LoadString(IDS_OPEN_SCENE_FILTER),
         {QStringLiteral("3D Scene Files (*.wrl;*.k4t;*.hvq) (*.[wW][rR][lL] *.[kK]4[tT] *.[hH][vV][qQ])"),
          QStringLiteral("VRML 2.0 Files (*.wrl) (*.[wW][rR][lL])"),
          QStringLiteral("K4T Files (*.k4t) (*.[kK]4[tT])"),
          QStringLiteral("TOLK 1.0 Files (*.hvq) (*.[hH][vV][qQ])"),
          QStringLiteral("All Files (*.*) (*)")}},
        {LoadString(IDS_SAVE_SCENE_FILTER),
         {QStringLiteral("VRML 2.0 Files (*.wrl) (*.[wW][rR][lL])"),
          QStringLiteral("Compressed VRML 2.0 Files (*.wrl) (*.[wW][rR][lL])")}},
        {QStringLiteral("3DS Files (*.3ds)|*.3DS||"), {QStringLiteral("3DS Files (*.3ds) (*.3[dD][sS])")}},
        {QStringLiteral("Any|*.*"), {QStringLiteral("Any (*)")}},
        {QStringLiteral("Dangling text"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFileFilter(c.filter), c.expected) << c.filter.toStdString();
    EXPECT_EQ(ConvertFilePattern(QStringLiteral("*.MiD")), QStringLiteral("*.[mM][iI][dD]"));
}

TEST(PromptTest, FileDialogGoesThroughTheServiceAndTheFilterIndexRoundTrips)
{
    CScriptedPrompts prompts;
    // The last argument is the filter the scripted user picks. The dialog goes in with 2 selected
    // and must come out with 1, so the request and the result can be told apart.
    prompts.ExpectFileDialog(PromptKind::FileSave, QStringLiteral("/tmp/room.wrl"), 1);
    // An empty path stands for a cancelled dialog.
    prompts.ExpectFileDialog(PromptKind::FileOpen, QString());

    CFileDialog save(FALSE, QStringLiteral("wrl"), QStringLiteral("Room"), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     LoadString(IDS_SAVE_SCENE_FILTER));
    save.m_ofn.nFilterIndex = 2;
    save.m_ofn.lpstrTitle = QStringLiteral("Save As");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), QStringLiteral("/tmp/room.wrl"));
    EXPECT_EQ(save.GetFileName(), QStringLiteral("room.wrl"));
    EXPECT_EQ(save.GetFileTitle(), QStringLiteral("room"));
    EXPECT_EQ(save.GetFileExt(), QStringLiteral("wrl"));
    EXPECT_EQ(save.m_ofn.nFilterIndex, 1u);
    const CPromptRequest& request = prompts.Received()[0];
    EXPECT_EQ(request.kind, PromptKind::FileSave);
    EXPECT_EQ(request.caption, QStringLiteral("Save As"));
    EXPECT_EQ(request.nFilterIndex, 2);
    EXPECT_EQ(request.fileName, QStringLiteral("Room"));
    EXPECT_EQ(request.filters.size(), 2);

    CFileDialog open(TRUE, QStringLiteral(".wrl"), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     LoadString(IDS_OPEN_SCENE_FILTER));
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_TRUE(open.GetPathName().isEmpty());
    // The index was not set for this dialog, and cancelling leaves it at 1, the first filter.
    EXPECT_EQ(open.m_ofn.nFilterIndex, 1u);
}



// The prompt's parent, the main window, can be destroyed while the prompt's own event loop runs
// (the program is asked to end during a prompt). The prompt then answers as if cancelled and
// nothing frees the prompt twice.
TEST(PromptTest, RealPromptsSurviveTheirMainWindowGoing)
{
    // With no responder installed the real dialogs open. The earlier one is kept and must be put
    // back, or later tests would show windows and wait for a user.
    IPromptResponder* const previous = SetPromptResponder(nullptr);
    CWinApp app;
    for (int kind = 0; kind < 2; ++kind) {
        auto* window = new QWidget;
        app.m_pMainWnd = window;
        window->show();
        // The prompt call below blocks in its own event loop, and this timer fires inside that
        // loop. The pointer is cleared after the delete so the application does not keep a
        // dangling main window.
        QTimer::singleShot(50, [&app, window] {
            delete window;
            app.m_pMainWnd = nullptr;
        });
        if (kind == 0) {
            EXPECT_EQ(AfxMessageBox(QStringLiteral("Save changes?"), MB_YESNOCANCEL), IDCANCEL);
        } else {
            CFileDialog dialog(TRUE, "wrl", "", OFN_FILEMUSTEXIST, "3D Scene Files (*.wrl)|*.wrl||");
            EXPECT_NE(dialog.DoModal(), IDOK);
        }
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
    SetPromptResponder(previous);
}

} // namespace
