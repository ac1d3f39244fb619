// Scene information, publishing and posting end to end through the real main window: File >
// Info... edits the summary and the title bar follows; File > Publish... writes the scene into
// the folder chosen with Browse; File > Post To Web... runs the real wizard against a server
// on the loopback address, and nothing is left in the temporary folder. The dialogs' pictures
// are written as artifacts.
#include "tests/app/ShellFixture.h"

#include "app/PostWizard.h"
#include "doc/PublishDialog.h"
#include "doc/SceneInfoSheet.h"
#include "doc/ReadSceneLocked.h"
#include "doc/SceneSummary.h"
#include "doc/UserInfo.h"
#include "model/GroupNode.h"
#include "platform/CmdUI.h"
#include "platform/Dialog.h"
#include "platform/StatusBar.h"
#include "res/resource.h"
#include "tests/support/LoopbackDavServer.h"
#include "tests/support/gui/LoopbackFtpServer.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vireon::test {
namespace {

// The number of pixels darker than grey 100 inside the widget's area of the dialog's picture.
int DarkPixels(const QImage& image, const QWidget* widget, const QWidget* dialog)
{
    // The grabbed picture is in device pixels while widget geometry is in logical ones, so both
    // corner and size are scaled. At a ratio of 2, a field at (10, 20) of 100 by 20 covers (20,
    // 40) and 200 by 40 in the picture.
    const qreal scale = image.devicePixelRatio();
    const QRect area(widget->mapTo(dialog, QPoint(0, 0)) * scale, widget->size() * scale);
    int count = 0;
    // The two-pixel inset keeps the field's frame out of the count. QRect's bottom is the last row
    // inside, so an area 20 rows high starting at 0 is read from row 2 to row 16.
    for (int y = area.top() + 2; y < area.bottom() - 2; ++y)
        for (int x = area.left() + 2; x < area.right() - 2; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++count;
    return count;
}

// Pending layout and paint events are handled first, so text or a page changed just before the
// call is in the picture.
QImage Picture(QWidget& dialog)
{
    QApplication::processEvents();
    return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The tests compare this list before and after a post. QDir::tempPath follows TMPDIR on Unix, so
// after SetUp it looks in the test's own folder.
QStringList PostingFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("vireon-post-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class SceneInfoPostEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Posting makes its private folder in the temporary folder; tests running at the same
        // time post too, so each test gets a temporary folder of its own to count them in.
        m_keptTmpDir = qgetenv("TMPDIR");
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. The
        // flag keeps the two apart, so TearDown can restore either state exactly.
        m_bHadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        // The folder is made before TMPDIR names it, so the application started below finds a
        // temporary folder that exists.
        std::filesystem::create_directories(Path("tmp"));
        qputenv("TMPDIR", QFile::encodeName(QPath("tmp")));
        WriteScene("yard.wrl");
        ASSERT_TRUE(Start({QPath("yard.wrl")}));
        // The publish path is static and outlives a test, so it is set for each one. The publish
        // test relies on it for the folder the dialog first proposes.
        CPublishDialog::s_strPublishPath = QPath("web");
    }
    QString Title() { return m_app->Frame()->windowTitle(); }
    // Finds an item of the File menu by command id, or null when there is none. The menu's update
    // pass runs first, because an item's enabled state is only current after it.
    QAction* FileMenuItem(UINT nID)
    {
        for (QAction* top : m_app->Frame()->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu != nullptr && top->text() == QStringLiteral("&File")) {
                UpdateMenuItems(menu, m_app->Frame());
                for (QAction* item : menu->actions())
                    if (GetCommandId(item) == nID)
                        return item;
            }
        return nullptr;
    }

    void TearDown() override
    {
        if (m_bHadTmpDir)
            qputenv("TMPDIR", m_keptTmpDir);
        else
            qunsetenv("TMPDIR");
        ShellTest::TearDown();
    }

    // A handler is queued here before the command that opens its dialog. It runs inside Run, so
    // the checks after Run see what the dialog did.
    CScriptedDialogs m_dialogs;
    QByteArray m_keptTmpDir;
    bool m_bHadTmpDir = false;
};

TEST_F(SceneInfoPostEndToEndTest, InfoEditsTheSummaryAndTheTitleFollows)
{
    for (UINT nID : {ID_FILE_INFO, ID_FILE_PUBLISH, ID_FILE_POST_TO_WEB}) {
        QAction* item = FileMenuItem(nID);
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_TRUE(item->isEnabled()) << nID;
    }
    // Without this check the later one on the title could pass on text that was there from the
    // start.
    EXPECT_FALSE(Title().contains(QStringLiteral("Garden House")));
    m_dialogs.Expect(IDD_SCENE_INFO, [](CDialog& dialog) {
        auto& sheet = static_cast<CSceneInfoSheet&>(dialog);
        dialog.resize(520, 460);
        dialog.show();
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        auto* title = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_SUMMARY_TITLE));
        // This picture is the baseline for the typed text. It is taken before the field gets the
        // focus, and the margin of 100 pixels below leaves room for a caret or a focus frame,
        // which are not text.
        const QImage empty = Picture(dialog);
        title->setFocus();
        // Key events go through the field's own input handling, as a user's typing does, where
        // setText would bypass it.
        QTest::keyClicks(title, QStringLiteral("Garden House"));
        const QImage typed = Picture(dialog);
        EXPECT_FALSE(WriteTestArtifact(typed, QStringLiteral("scene-info-summary.png")).isEmpty());
        // The typed title shows as dark text in its field.
        EXPECT_GT(DarkPixels(typed, title, &dialog), DarkPixels(empty, title, &dialog) + 100);

        // The Statistics page lists the scene's counts: text in both columns.
        sheet.GetTabControl()->setCurrentIndex(2);
        auto* list = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(IDC_SCENE_STATISTICS_LIST));
        const QImage statistics = Picture(dialog);
        EXPECT_FALSE(WriteTestArtifact(statistics, QStringLiteral("scene-info-statistics.png")).isEmpty());
        EXPECT_EQ(list->topLevelItemCount(), 14);
        // The first row's value is the file name without its extension: yard.wrl gives yard.
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("yard"));
        EXPECT_EQ(list->topLevelItem(2)->text(1), QStringLiteral("1"));
        // "Category" takes two thirds of the list's width, so the row names show whole.
        EXPECT_NEAR(list->columnWidth(0), list->viewport()->width() * 2 / 3, 2);
        EXPECT_GT(DarkPixels(statistics, list->viewport(), &dialog), 200);

        // The General page names the opened file and its folder.
        sheet.GetTabControl()->setCurrentIndex(0);
        QWidget* name = dialog.GetDlgItem(IDC_GENERAL_NAME);
        QWidget* location = dialog.GetDlgItem(IDC_GENERAL_LOCATION);
        EXPECT_NE(name, nullptr);
        EXPECT_NE(location, nullptr);
        // The ASSERT macros return without a value and cannot be used in a handler that returns a
        // button id. The null check is therefore made by hand, and it leaves before the widgets
        // are used.
        if (name == nullptr || location == nullptr)
            return IDCANCEL;
        // Each page is pictured after its tab is chosen, since a page that is not current is not
        // drawn.
        const QImage general = Picture(dialog);
        EXPECT_FALSE(WriteTestArtifact(general, QStringLiteral("scene-info-general.png")).isEmpty());
        EXPECT_EQ(GetDlgItemText(dialog, IDC_GENERAL_NAME), QStringLiteral("yard.wrl"));
        EXPECT_GT(DarkPixels(general, name, &dialog), 40);
        EXPECT_GT(DarkPixels(general, location, &dialog), 40);
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_FILE_INFO));
    EXPECT_TRUE(Title().contains(QStringLiteral("Garden House *"))) << Title().toStdString();
    // The title is read back from the scene itself, so this fails if the sheet changes only the
    // window's caption.
    EXPECT_EQ(ParseSummary(m_app->Doc()->GetSceneRoot()).title, QStringLiteral("Garden House"));
    EXPECT_TRUE(m_app->Doc()->IsModified());

    // Saving keeps the summary in the file, with the last saver added.
    g_strUserName = QStringLiteral("Ann");
    // The save takes the last saver from g_strUserName, so the name has to be set before it.
    ASSERT_TRUE(Run(ID_FILE_SAVE));
    EXPECT_FALSE(m_app->Doc()->IsModified());
    // A fresh root is filled from disk, which shows what the file holds and not what the open
    // document still has in memory.
    CRootNode reread;
    ASSERT_GE(ReadSceneLocked(&reread, Path("yard.wrl").c_str(), nullptr), 0);
    const SceneSummary saved = ParseSummary(&reread);
    EXPECT_EQ(saved.title, QStringLiteral("Garden House"));
    EXPECT_EQ(saved.lastSavedBy, QStringLiteral("Ann"));
    // The user name is global and would otherwise carry over into later tests in the same process.
    g_strUserName.clear();
}

// The editing time goes into the file with the save and comes back when the scene is opened
// again: the reopened scene's Scene Info shows it, with the last saver, on its General page.
TEST_F(SceneInfoPostEndToEndTest, ASavedSceneReopensWithItsEditingTimeInSceneInfo)
{
    // 150 s of earlier editing, as if from an earlier save (the summary marks nothing).
    ComposeSummary([] {
        SceneSummary s;
        s.author = QStringLiteral("Ann");
        s.editingTime = 150;
        return s;
    }(), m_app->Doc()->GetSceneRoot());
    // The document must still count as unmodified here, so that the change made in Scene Info
    // below is the one from which the editing time runs.
    EXPECT_FALSE(m_app->Doc()->IsModified());
    // The clock is read before the change and again after the save, so the two readings enclose
    // the whole time the save can add.
    const std::time_t changed = std::time(nullptr);
    m_dialogs.Expect(IDD_SCENE_INFO, [](CDialog& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_SUMMARY_TITLE))->setText(QStringLiteral("Yard"));
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_FILE_INFO));
    ASSERT_TRUE(m_app->Doc()->IsModified());
    g_strUserName = QStringLiteral("Bob");
    ASSERT_TRUE(Run(ID_FILE_SAVE));
    const std::time_t saved = std::time(nullptr);
    g_strUserName.clear();
    EXPECT_FALSE(m_app->Doc()->IsModified());

    // Another scene in between, then the saved one through File > Open.
    WriteScene("other.wrl");
    ASSERT_NE(m_app->OpenDocumentFile(QPath("other.wrl")), nullptr);
    // The new document starts from zero, so the 150 seconds found later can only have come from
    // the file.
    EXPECT_EQ(ParseSummary(m_app->Doc()->GetSceneRoot()).editingTime, 0u);
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("yard.wrl"));
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    ASSERT_EQ(m_app->Doc()->GetPathName(), QPath("yard.wrl"));
    const SceneSummary reopened = ParseSummary(m_app->Doc()->GetSceneRoot());
    EXPECT_EQ(reopened.title, QStringLiteral("Yard"));
    // The author and the last saver differ on purpose: the save records Bob as last saver and must
    // leave Ann as author.
    EXPECT_EQ(reopened.author, QStringLiteral("Ann"));
    EXPECT_EQ(reopened.lastSavedBy, QStringLiteral("Bob"));
    // The save added the seconds from the change to the save: no fewer than none, no more than
    // the clock moved.
    EXPECT_GE(reopened.editingTime, 150u);
    // Whole-second readings can differ by almost a second less than the time that really passed,
    // hence the extra one. With readings of 1000 and 1002 the upper limit is 153.
    EXPECT_LE(reopened.editingTime, 150u + static_cast<uint32_t>(saved - changed) + 1u);
    EXPECT_FALSE(m_app->Doc()->IsModified());

    // The page shows whole minutes, rounded down: 150 s gives 2. The number comes from the
    // reopened value because a slow run may have added enough seconds to reach 3.
    const uint32_t minutes = reopened.editingTime / 60;
    m_dialogs.Expect(IDD_SCENE_INFO, [minutes](CDialog& dialog) {
        auto& sheet = static_cast<CSceneInfoSheet&>(dialog);
        sheet.GetTabControl()->setCurrentIndex(0);
        EXPECT_EQ(GetDlgItemText(dialog, IDC_GENERAL_EDITING_TIME), QStringLiteral("%1 minutes").arg(minutes));
        EXPECT_EQ(GetDlgItemText(dialog, IDC_GENERAL_LAST_SAVED_BY), QStringLiteral("Bob"));
        EXPECT_EQ(GetDlgItemText(dialog, IDC_GENERAL_NAME), QStringLiteral("yard.wrl"));
        sheet.GetTabControl()->setCurrentIndex(1);
        EXPECT_EQ(GetDlgItemText(dialog, IDC_SUMMARY_TITLE), QStringLiteral("Yard"));
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_FILE_INFO));
    EXPECT_FALSE(m_app->Doc()->IsModified());
}

TEST_F(SceneInfoPostEndToEndTest, PublishWritesIntoTheChosenFolder)
{
    // Only the chosen folder is made here. The yard folder inside it has to come from publishing.
    std::filesystem::create_directories(Path("site"));
    m_dialogs.Expect(IDD_PUBLISH, [&](CDialog& dialog) {
        dialog.show();
        auto* location = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PUBLISH_LOCATION));
        // The proposed location is the remembered publish path followed by the scene's name
        // without extension.
        EXPECT_EQ(location->text(), QPath("web") + QStringLiteral("/yard"));
        // The answer is queued before the click, because the click opens the folder dialog and
        // returns only once it is closed.
        m_prompts.ExpectFolderDialog(QPath("site"));
        ClickDlgButton(dialog, IDC_PUBLISH_BROWSE);
        EXPECT_EQ(location->text(), QPath("site") + QStringLiteral("/yard"));
        const QImage picture = Picture(dialog);
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("publish-dialog.png")).isEmpty());
        EXPECT_GT(DarkPixels(picture, location, &dialog), 100);
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_FILE_PUBLISH));
    EXPECT_TRUE(std::filesystem::exists(Path("site/yard/yard.wrl")));
    // The chosen folder is remembered without the scene's own subfolder. If site/yard were kept,
    // the next proposal would become site/yard/yard.
    EXPECT_EQ(CPublishDialog::s_strPublishPath, QPath("site"));
}

TEST_F(SceneInfoPostEndToEndTest, PostToWebUploadsThroughTheWizard)
{
    CLoopbackDavServer server;
    server.RequireLogin("ann", "pw-1234");
    // Comparing with a list taken beforehand makes the final check about folders this post left
    // behind.
    const QStringList foldersBefore = PostingFolders();
    m_dialogs.Expect(IDD_POST_WIZARD, [&](CDialog& dialog) {
        auto& wizard = static_cast<CPostWizard&>(dialog);
        dialog.resize(560, 400);
        dialog.show();
        EXPECT_EQ(wizard.GetPage(), CPostWizard::kSitePage);
        // An address with a login in it is refused with a message.
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_URL))->setText(QStringLiteral("http://ann:pw@127.0.0.1/"));
        m_prompts.ExpectMessageBox(
            QStringLiteral("The address must not contain a user name or password: enter them in their own fields."), IDOK);
        ClickDlgButton(dialog, IDC_POST_NEXT);
        // The wizard stays on the site page, so the refused address never reaches the file list or
        // the server.
        EXPECT_EQ(wizard.GetPage(), CPostWizard::kSitePage);

        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_URL))->setText(QString::fromStdString(server.Url() + "dav/"));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_USER))->setText(QStringLiteral("ann"));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_PASSWORD))->setText(QStringLiteral("pw-1234"));
        ClickDlgButton(dialog, IDC_POST_NEXT);
        EXPECT_EQ(wizard.GetPage(), CPostWizard::kFilesPage);
        auto* files = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(IDC_POST_FILES));
        QStringList listed;
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            listed << files->topLevelItem(i)->text(0);
        // The comparison covers order as well as content: the generated page comes first, then the
        // scene.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("yard/Default.htm"), QStringLiteral("yard/yard.wrl")}));
        const QImage picture = Picture(dialog);
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("post-to-web-files.png")).isEmpty());
        EXPECT_GT(DarkPixels(picture, files->viewport(), &dialog), 100);

        ClickDlgButton(dialog, IDC_POST_NEXT);
        // The result page does not come up within the click, so the handler waits for it before
        // reading the outcome.
        EXPECT_TRUE(WaitFor([&] { return wizard.GetPage() == CPostWizard::kResultPage; }));
        auto* outcome = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_POST_RESULT));
        EXPECT_EQ(outcome->text(), QStringLiteral("2 files were posted."));
        const QImage result = Picture(dialog);
        EXPECT_FALSE(WriteTestArtifact(result, QStringLiteral("post-to-web-result.png")).isEmpty());
        EXPECT_GT(DarkPixels(result, outcome, &dialog), 50);
        // The password is not kept.
        EXPECT_TRUE(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_PASSWORD))->text().isEmpty());
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_FILE_POST_TO_WEB));
    const auto posted = server.Files();
    EXPECT_EQ(posted.count("/dav/yard/yard.wrl"), 1u);
    EXPECT_EQ(posted.count("/dav/yard/Default.htm"), 1u);
    // The page must refer to the scene posted beside it, or a visitor could not get from one to
    // the other.
    EXPECT_NE(posted.at("/dav/yard/Default.htm").find("yard.wrl"), std::string::npos);
    EXPECT_EQ(PostingFolders(), foldersBefore);
    // The site and the user are remembered for the next post; the password is not.
    EXPECT_EQ(CPublishDialog::s_strPostUser, QStringLiteral("ann"));
    EXPECT_EQ(CPublishDialog::s_strPostUrl, QString::fromStdString(server.Url() + "dav/"));
    ASSERT_NE(m_app->Frame()->GetMessageBar(), nullptr);
    EXPECT_EQ(m_app->Frame()->GetMessageBar()->GetPaneText(0), QStringLiteral("Ready"));
}

TEST_F(SceneInfoPostEndToEndTest, PostToWebUploadsToAnFtpServer)
{
    // This server keeps its uploads in a real folder, so the test checks the files on disk. The
    // wizard is driven as for the web server, and only the address tells it to use FTP.
    CLoopbackFtpServer server(Path("ftp-site"), "ann", "pw-5678");
    const QStringList foldersBefore = PostingFolders();
    m_dialogs.Expect(IDD_POST_WIZARD, [&](CDialog& dialog) {
        auto& wizard = static_cast<CPostWizard&>(dialog);
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_URL))->setText(QString::fromStdString(server.Url()));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_USER))->setText(QStringLiteral("ann"));
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_POST_PASSWORD))->setText(QStringLiteral("pw-5678"));
        ClickDlgButton(dialog, IDC_POST_NEXT);
        EXPECT_EQ(wizard.GetPage(), CPostWizard::kFilesPage);
        ClickDlgButton(dialog, IDC_POST_NEXT);
        EXPECT_TRUE(WaitFor([&] { return wizard.GetPage() == CPostWizard::kResultPage; }));
        EXPECT_EQ(qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_POST_RESULT))->text(),
                  QStringLiteral("2 files were posted."));
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_FILE_POST_TO_WEB));
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("ftp-site/yard/yard.wrl")));
    std::ifstream page(Path("ftp-site/yard/Default.htm"));
    std::stringstream text;
    text << page.rdbuf();
    // The link is a bare file name, which works wherever the pair is posted because both files lie
    // in the same folder.
    EXPECT_NE(text.str().find("<A HREF=\"yard.wrl\">Click here for view yard.wrl</A>"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("<TITLE>"), std::string::npos);
    EXPECT_EQ(PostingFolders(), foldersBefore);
    EXPECT_EQ(m_app->Frame()->GetMessageBar()->GetPaneText(0), QStringLiteral("Ready"));
}

} // namespace
} // namespace vireon::test
