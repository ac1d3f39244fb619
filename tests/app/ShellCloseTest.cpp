// Closing the main frame with the save question, exit with the settings, and the Help items.
#include "tests/app/ShellFixture.h"

#include "platform/CmdUI.h"
#include "platform/Profile.h"
#include "platform/View.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>

namespace vireon::test {
namespace {

// Starts the application, edits the scene and closes the frame while scripted prompts give the
// user's answers, then checks what is left of the frame, the document and the files. The steps of
// closing and exit add their names to ShellLog, which is how their order is checked. Close covers
// the frame alone; Finish comes after it, releases the libraries and saves the settings of a run
// whose frame was shown. The prompts have to be queued before the close, since the questions are
// asked inside it. The help remap is tested apart, without a running application.
class ShellCloseTest : public ShellTest {
protected:
    // Closes the frame as the close box does; true when it was destroyed.
    bool Close()
    {
        // A QPointer turns null when its widget is destroyed, where a plain pointer would be left
        // dangling.
        QPointer<QWidget> frame = m_app->Frame();
        frame->close();
        // Closing only schedules the deletion, and no event loop runs here to carry it out.
        // Without this call the frame would still exist and Close would return false.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frame.isNull();
    }
};

const std::vector<std::string> kClosingSteps = {"painter", "layout", "sounds"};

TEST_F(ShellCloseTest, CancelKeepsTheFrameTheSceneAndTheActiveView)
{
    ASSERT_TRUE(Start());
    MakeEdits(1);
    CShellFrame* frame = m_app->Frame();
    CView* active = frame->GetActiveView();
    ASSERT_NE(active, nullptr);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to Untitled?"), IDCANCEL);
    EXPECT_FALSE(Close());
    // The frame's own closing steps have all run, although the close is then called off.
    EXPECT_EQ(ShellLog(), kClosingSteps);
    const CPromptRequest& box = m_prompts.Received().back();
    EXPECT_EQ(box.Buttons(), static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_TRUE(m_app->Doc()->IsModified());
    EXPECT_EQ(frame->GetActiveView(), active);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ShellCloseTest, NoClosesWithoutWriting)
{
    ASSERT_TRUE(Start());
    MakeEdits(1);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to Untitled?"), IDNO);
    EXPECT_TRUE(Close());
    // After a completed close both the main window and the document are gone, so neither may be
    // used from here on.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(m_app->Doc(), nullptr);
    EXPECT_EQ(FileCount(), 0u);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(ShellCloseTest, YesOnANewSceneGoesThroughSaveAsAndCloses)
{
    ASSERT_TRUE(Start());
    MakeEdits(1);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to Untitled?"), IDYES);
    // A new scene has no file yet, so Yes leads to the file dialog, whose answer is queued second.
    m_prompts.ExpectFileDialog(PromptKind::FileSave, QPath("kept.wrl"));
    EXPECT_TRUE(Close());
    EXPECT_TRUE(QFileInfo::exists(QPath("kept.wrl")));
}

TEST_F(ShellCloseTest, ASaveThatFailsKeepsTheFrameOpen)
{
    ASSERT_TRUE(Start());
    MakeEdits(1);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to Untitled?"), IDYES);
    // The parent folders do not exist, so the file cannot be created. A failed save stops the
    // close just as Cancel does.
    m_prompts.ExpectFileDialog(PromptKind::FileSave, QPath("no/such/folder/scene.wrl"));
    m_prompts.ExpectMessageBox(QStringLiteral("Can't create the output file!"), IDOK);
    EXPECT_FALSE(Close());
    EXPECT_NE(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(m_app->Doc()->IsModified());
}

TEST_F(ShellCloseTest, ThePainterCanStopTheCloseBeforeTheDocumentIsAsked)
{
    ASSERT_TRUE(Start());
    MakeEdits(1);
    // With FALSE from the painter the close ends at its first step: the log holds "painter" alone
    // and no save question appears.
    CShellFrame::s_painterAnswer = FALSE;
    EXPECT_FALSE(Close());
    EXPECT_EQ(ShellLog(), (std::vector<std::string>{"painter"}));
    EXPECT_TRUE(m_prompts.Received().empty());
}

TEST_F(ShellCloseTest, ExitClosesTheMainWindow)
{
    ASSERT_TRUE(Start());
    QPointer<QWidget> frame = m_app->Frame();
    EXPECT_TRUE(Run(ID_APP_EXIT));
    // The exit command also leaves the frame to a deferred deletion, so it has to be delivered
    // here as in Close.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(ShellCloseTest, ExitAfterAShownRunReleasesTheLibrariesThenSavesInsideTheLock)
{
    WriteScene("a.wrl");
    ASSERT_TRUE(Start({QPath("a.wrl")}));
    // Has to outlive the Finish call below, during which the library steps are logged.
    CRecordingSceneLibrary library;
    bool lockHeld = false;
    m_app->SetSettingsStep(CKvaApp::kLayoutList, {}, [&] {
        ShellLog().push_back("settings");
        // A second lock on the same file, tried with a zero timeout, fails at once if the lock is
        // already held. So a failed try means the settings are being written inside the lock.
        QLockFile other(QFileInfo(IniPath()).absolutePath() + QStringLiteral("/KVAProfileLockMutex.lock"));
        lockHeld = !other.tryLock(0);
    });
    EXPECT_TRUE(Close());
    // Drops the closing steps from the log, so that what follows comes from Finish alone.
    ShellLog().clear();
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ShellLog(), (std::vector<std::string>{"painting library", "shut down", "settings"}));
    EXPECT_TRUE(lockHeld);
    CProfile profile(IniPath());
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1"), QPath("a.wrl"));
    EXPECT_EQ(profile.GetProfileString("3D View", "RenderEngine"), QStringLiteral("softrast"));
}

TEST_F(ShellCloseTest, ARunWhoseFrameWasNeverShownSavesNothing)
{
    {
        CProfile profile(IniPath());
        profile.WriteProfileString("General", "Ground", "");
        // The text must be on disk before its bytes are read below as the reference.
        ASSERT_TRUE(profile.Sync());
    }
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing raw bytes also catches a rewrite that changes just the order or layout of the
    // entries.
    const QByteArray before = file.readAll();
    file.close();
    m_prompts.ExpectMessageBox(QStringLiteral("Cannot open the scene %1.").arg(QPath("gone.wrl")), IDOK);
    EXPECT_FALSE(Start({QPath("gone.wrl")}));
    CRecordingSceneLibrary library;
    EXPECT_NE(Finish(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The libraries are released after a failed start too. No settings step is hooked in here, so
    // the unchanged file, not this log, shows that nothing was saved.
    EXPECT_EQ(ShellLog(), (std::vector<std::string>{"painting library", "shut down"}));
}

TEST(ShellHelpTest, TheContextHelpRemap)
{
    struct Case {
        const char* what;
        CHelpRequest in;
        CHelpRequest out;
    };
    // The cases sit on both sides of each limit. Controls 39005 and 39031 both become 0x18015,
    // while 39032 is left as it is; 0x5E800 is remapped, and its neighbour 0x5E801 is not. 0x20080
    // is an exception among the 0x20000 topics, which otherwise stay.
    const Case cases[] = {
        {"a command's topic becomes a pop-up", {0x10000 + 32860, HELP_CONTEXT}, {0x10000 + 32860, HELP_CONTEXTPOPUP}},
        {"a resource topic stays", {0x20000 + 153, HELP_CONTEXT}, {0x20000 + 153, HELP_CONTEXT}},
        {"the main frame opens the finder", {0x20080, HELP_CONTEXT}, {0, HELP_FINDER}},
        {"a view bar as a control", {0x50000 + 39005, HELP_CONTEXTPOPUP}, {0x18015, HELP_CONTEXTPOPUP}},
        {"the last bar id", {0x50000 + 39031, HELP_CONTEXTPOPUP}, {0x18015, HELP_CONTEXTPOPUP}},
        {"past the bars", {0x50000 + 39032, HELP_CONTEXTPOPUP}, {0x50000 + 39032, HELP_CONTEXTPOPUP}},
        {"a frame control bar", {0x5E800, HELP_CONTEXTPOPUP}, {0x18015, HELP_CONTEXTPOPUP}},
        {"the status bar stays", {0x5E801, HELP_CONTEXTPOPUP}, {0x5E801, HELP_CONTEXTPOPUP}},
        {"the finder stays", {0, HELP_FINDER}, {0, HELP_FINDER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RemapHelpRequest(c.in.dwData, c.in.nCmd), c.out);
    }
}

TEST_F(ShellCloseTest, TheWebItemsAreEnabledAndOpenTheirAddresses)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> opened;
    // Takes the place of the real opener, so no browser starts. The lambda refers to the local
    // list, so it must be removed again before the test ends.
    SetWebAddressOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    QAction button;
    SetCommandId(&button, ID_HELP_PRODUCT_NEWS);
    UpdateControlActions({&button}, m_app->Frame(), TRUE);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(CKvaApp::s_nWebClassCache, 1);
    EXPECT_TRUE(Run(ID_HELP_PRODUCT_NEWS));
    EXPECT_TRUE(Run(ID_HELP_MAKER_PAGE));
    SetWebAddressOpener({});
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.morvane.example/vireon/", "https://www.morvane.example/"}));
    // The help content items stay disabled.
    for (UINT id : {ID_HELP_FINDER, ID_HELP, ID_CONTEXT_HELP, ID_DEFAULT_HELP}) {
        SetCommandId(&button, id);
        UpdateControlActions({&button}, m_app->Frame(), TRUE);
        // The same action was enabled by the web item before, so a disabled state here comes from
        // the update for this id.
        EXPECT_FALSE(button.isEnabled()) << id;
    }
}

} // namespace
} // namespace vireon::test
