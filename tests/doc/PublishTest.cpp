// Publishing: the page template, the Publish dialog's location that follows the scene name,
// its settings, File > Publish... writing the scene with its resources, the posting folder and
// its removal.
#include "tests/doc/KvaDocFixture.h"

#include "doc/KvaDocPublish.h"
#include "doc/PublishDialog.h"
#include "doc/SceneSummary.h"
#include "libs/webpost/WebPost.h"
#include "platform/StringTable.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vireon::test {
namespace {

// 12 March 2024, noon.
std::time_t MarchTwelfth()
{
    std::tm parts{};
    parts.tm_year = 124;
    // tm_mon counts from 0 and tm_year from 1900, so 2 is March and 124 is 2024.
    parts.tm_mon = 2;
    parts.tm_mday = 12;
    parts.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies in the local time
    // zone.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

TEST(HtmlTemplateTest, FillsTheFields)
{
    SceneSummary summary;
    summary.author = QStringLiteral("Ann");
    summary.comments = QStringLiteral("a <b> & \"c\"");
    // Field names match in any letter case, and an unknown or unset field gives nothing. A closed
    // HTML comment is copied untouched, but one without an end is treated as plain text and its
    // fields are filled. "%%" gives one percent sign and a lone one is dropped. A name of 15
    // letters still counts as a field, while 16 letters lose only their percent signs. Field
    // values are escaped for HTML, as the comments row shows.
    struct Case {
        const char* tpl;
        const char* page;
    } const cases[] = {
        {"%Title%", "house"},
        {"%title%|%FILENAME%|%FileTitle%|%FilePath%", "house|house.wrl|house|/tmp/p/house"},
        {"100%% sure", "100% sure"},
        {"by %Author%%Company%.", "by Ann."},
        {"<!-- %Title% -->%Title%", "<!-- %Title% -->house"},
        {"x <!-- %Title% no end %Author%", "x <!-- house no end Ann"},
        {"%Foo% gone", " gone"},
        {"%ABCDEFGHIJKLMNOP%", "ABCDEFGHIJKLMNOP"},
        {"%ABCDEFGHIJKLMNO%", ""},
        {"lone % sign", "lone  sign"},
        {"%Comments%", "a &lt;b&gt; &amp; &quot;c&quot;"},
        {"%Date%", "03/12/24"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tpl);
        // The three strings feed the title, the file name and the file path. The date is passed
        // in, so the %Date% row does not depend on the day the test runs.
        EXPECT_EQ(FillHtmlTemplateText(QString::fromUtf8(c.tpl), summary, QStringLiteral("house"),
                                       QStringLiteral("house.wrl"), QStringLiteral("/tmp/p/house"), MarchTwelfth()),
                  QString::fromUtf8(c.page));
    }
}

TEST(HtmlTemplateTest, DefaultTemplateLinksTheScene)
{
    // The template comes from the string table here, so this checks the resource text together
    // with the filling. An empty summary is enough for the two lines looked at.
    const QString page = FillHtmlTemplateText(LoadString(IDS_HTML_TEMPLATE), SceneSummary(), QStringLiteral("house"),
                                              QStringLiteral("house.wrl"), QStringLiteral("/x"), MarchTwelfth());
    EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>house</TITLE>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<A HREF=\"house.wrl\">Click here for view house.wrl</A>")));
}

// One run of the dialog's naming: a remembered folder, a first scene name, then perhaps an edited
// location and a second name. The two null pointers mean that the step is left out, which differs
// from an empty string.
struct LocationCase {
    const char* publishPath;
    const char* firstName;
    const char* editedLocation;  // null: left as proposed
    const char* secondName;      // null: no second name
    const char* location;
    const char* remembered;
};

TEST(PublishDialogTest, LocationFollowsTheSceneName)
{
    // The folder part is the name up to its first dot, so "my.house.wrl" gives "my". A new name
    // replaces the last part only if that part is the old name: "/srv/web/House" becomes
    // "/srv/web/Villa", but the edited "/out" is kept and gives "/out/Barn". The comparison is
    // case sensitive, so "/srv/web/house" counts as a folder of its own and gains "/Villa". An
    // empty name leaves the folder with a trailing slash.
    const LocationCase cases[] = {
        {"/srv/web", "House.wrl", nullptr, nullptr, "/srv/web/House", "/srv/web"},
        {"/srv/web", "House.wrl", nullptr, "Villa.wrl", "/srv/web/Villa", "/srv/web"},
        {"/srv/web", "House.wrl", "/out", "Barn.wrl", "/out/Barn", "/out"},
        {"/srv/web", "my.house.wrl", nullptr, nullptr, "/srv/web/my", "/srv/web"},
        {"/srv/web", "House.wrl", nullptr, "", "/srv/web/", "/srv/web/"},
        {"/srv/web/", "House.wrl", nullptr, nullptr, "/srv/web/House", "/srv/web"},
        {"", "House.wrl", nullptr, nullptr, "House", ""},
        {"/srv/web", "House.wrl", "/srv/web/house", "Villa.wrl", "/srv/web/house/Villa", "/srv/web/house"},
    };
    for (const LocationCase& c : cases) {
        // The null check is needed because a null char pointer must not be added to a std::string.
        SCOPED_TRACE(std::string(c.firstName) + " " + (c.secondName ? c.secondName : "-"));
        // The remembered folder is static, so each row sets it before building the dialog that
        // starts from it.
        CPublishDialog::s_strPublishPath = QString::fromUtf8(c.publishPath);
        CPublishDialog dialog;
        dialog.SetSceneName(QString::fromUtf8(c.firstName));
        dialog.UpdateLocationFromName();
        if (c.editedLocation)
            dialog.m_strLocation = QString::fromUtf8(c.editedLocation);
        // The row with an empty second name enters here, because its pointer is not null.
        if (c.secondName) {
            // The members are assigned directly, as if the user had typed into the fields.
            // UpdateLocationFromName then has to tell the old name from the new one by itself.
            dialog.m_strSceneName = QString::fromUtf8(c.secondName);
            dialog.UpdateLocationFromName();
        }
        EXPECT_EQ(dialog.GetLocation(), QString::fromUtf8(c.location));
    }
}

// An empty path gains no leading slash, and a slash already at the end is not doubled.
TEST(PublishDialogTest, AppendPathPartAddsOneSlash)
{
    QString path;
    AppendPathPart(path, QStringLiteral("a"));
    EXPECT_EQ(path, QStringLiteral("a"));
    AppendPathPart(path, QStringLiteral("b"));
    EXPECT_EQ(path, QStringLiteral("a/b"));
    path = QStringLiteral("/x/");
    AppendPathPart(path, QStringLiteral("c"));
    EXPECT_EQ(path, QStringLiteral("/x/c"));
}

// The fixture for the tests that run the publish and post commands. The dialog's choices are
// static, so each test starts with the web folder under its own directory and with subfolders for
// the resources.
class PublishTest : public KvaDocTest {
protected:
    void SetUp() override
    {
        KvaDocTest::SetUp();
        CPublishDialog::s_strPublishPath = QPathOf("web");
        CPublishDialog::s_nPublishInOneFolder = 0;
    }
    CScriptedDialogs m_dialogs;
    CScriptedPrompts m_prompts;
};

TEST_F(PublishTest, SettingsDefaultToTheProgramFolder)
{
    // An empty stored path makes LoadPublishSettings fall back to the Publish folder beside the
    // program.
    m_app->WriteProfileString("General", "PublishPath", QString());
    LoadPublishSettings();
    EXPECT_EQ(CPublishDialog::s_strPublishPath, QString::fromStdString(GetProgramDir()) + QStringLiteral("Publish"));
    CPublishDialog::s_strPublishPath = QStringLiteral("/srv/web");
    CPublishDialog::s_nPublishInOneFolder = 1;
    CPublishDialog::s_strPostUrl = QStringLiteral("https://example.org/dav/");
    CPublishDialog::s_strPostUser = QStringLiteral("ann");
    SavePublishSettings();
    // The address is emptied in memory, so the check after the second load passes only if it came
    // back from the profile.
    CPublishDialog::s_strPostUrl.clear();
    LoadPublishSettings();
    EXPECT_EQ(CPublishDialog::s_strPublishPath, QStringLiteral("/srv/web"));
    EXPECT_EQ(CPublishDialog::s_nPublishInOneFolder, 1);
    EXPECT_EQ(CPublishDialog::s_strPostUrl, QStringLiteral("https://example.org/dav/"));
    // The user name is read from the profile itself, which pins the section and the key it is
    // stored under.
    EXPECT_EQ(m_app->GetProfileString("WebPost", "User"), QStringLiteral("ann"));
}

TEST_F(PublishTest, DialogFollowsTypingAndBrowseAndRemembersTheFolder)
{
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("House"));
    // The compress choice is static too. It is set to 0 so that the check box is known to start
    // cleared.
    CKvaDoc::s_nZipPublishes = 0;
    m_library.PassThrough();
    const QString web = QPathOf("web");
    const QString site = QPathOf("site");
    // Capturing by reference is fine here: the handler runs inside AfxDispatchCommand below, while
    // the test's locals still exist.
    m_dialogs.Expect(IDD_PUBLISH, [&](CDialog& dialog) {
        auto* name = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PUBLISH_NAME));
        auto* location = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PUBLISH_LOCATION));
        EXPECT_EQ(name->text(), QStringLiteral("House.wrl"));
        EXPECT_EQ(location->text(), web + QStringLiteral("/House"));
        EXPECT_FALSE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_PUBLISH_COMPRESS))->isChecked());
        // Selecting everything first makes the typed keys replace "House.wrl" instead of adding to
        // it. Real key events are used so that the dialog updates the location through its own
        // change handling.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Villa.wrl"));
        EXPECT_EQ(location->text(), web + QStringLiteral("/Villa"));
        // The answer is queued before the click because the folder dialog opens inside it. The
        // nested check sees the location as it stood when Browse was pressed.
        m_prompts.ExpectFolderDialog(site, [&](const CPromptRequest& request) {
            EXPECT_EQ(request.fileName.toStdString(), (web + QStringLiteral("/Villa")).toStdString());
        });
        ClickDlgButton(dialog, IDC_PUBLISH_BROWSE);
        // Browse replaces the folder, and the scene's own part is put back behind it: picking site
        // gives site/Villa.
        EXPECT_EQ(location->text(), site + QStringLiteral("/Villa"));
        qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_PUBLISH_ONE_FOLDER))->setChecked(true);
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_PUBLISH));
    // Only the chosen folder is remembered, without the scene's part. The next scene would
    // otherwise be proposed inside site/Villa.
    EXPECT_EQ(CPublishDialog::s_strPublishPath, site);
    EXPECT_EQ(CPublishDialog::s_nPublishInOneFolder, 1);
    EXPECT_TRUE(std::filesystem::exists(Path("site/Villa/Villa.wrl")));
    // Publishing leaves the document as it was.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().isEmpty());
}

TEST_F(PublishTest, PublishCopiesPngTexturesIntoTheFolder)
{
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("Yard"));
    m_library.PassThrough();
    // A scene that names a PNG texture outside its folder.
    {
        // The eight bytes of the PNG signature are all the file holds. The \x89 escape ends at the
        // P, which is no hex digit. The stream is a temporary and closes at the end of the
        // statement.
        std::ofstream(Path("grass.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n";
        // The stream closes at the end of the block, so the whole scene is on disk before the
        // document opens it.
        std::ofstream scene(Path("yard.wrl"));
        scene << "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \""
              << Path("grass.png").string()
              << "\" } } geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1 2 -1] } }\n";
    }
    ASSERT_TRUE(doc.OnOpenDocument(QPathOf("yard.wrl")));
    // The title is set after opening because the published folder and file take their names from
    // it, as in web/Yard/Yard.wrl.
    doc.SetTitle(QStringLiteral("Yard"));
    m_dialogs.Expect(IDD_PUBLISH, IDOK);
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_PUBLISH));
    // The scene names the texture by its full path, and the copy goes into the textures subfolder
    // because one-folder publishing is off.
    EXPECT_TRUE(std::filesystem::exists(Path("web/Yard/textures/grass.png")));
    // No message box may appear: a texture that was copied gives no cause for a warning.
    EXPECT_EQ(m_prompts.Received().size(), 0u);
}

TEST_F(PublishTest, PublishWritesTheSceneWithItsResourcesAsChosen)
{
    // The files named in a row must exist, but others may too. The loop over references further
    // down also covers the sounds that the subfolders row does not name.
    struct Row {
        const char* way;
        int oneFolder;
        int compress;
        std::vector<const char*> files;  // under web/Yard
    } const rows[] = {
        {"subfolders", 0, 0, {"Yard.wrl", "textures/grass.bmp", "textures/moss.png"}},
        {"one folder", 1, 0, {"Yard.wrl", "grass.bmp", "moss.png", "bell.wav", "tune.mid"}},
        {"compressed", 0, 1, {"Yard.wrl", "textures/grass.bmp", "textures/moss.png"}},
    };
    std::ofstream(Path("grass.bmp"), std::ios::binary) << "BM" << std::string(60, '\0');
    std::ofstream(Path("moss.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n";
    std::ofstream(Path("bell.wav"), std::ios::binary) << "RIFF";
    std::ofstream(Path("tune.mid"), std::ios::binary) << "MThd";
    // The common end of both shapes. Its last two braces close the geometry and the Shape that the
    // text before it opened.
    const std::string face = " geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1 2 -1] } }\n";
    {
        std::ofstream scene(Path("yard.wrl"));
        // The scene refers to two textures and two sounds, each by a full path. One texture and
        // one sound sit inside a transform, so nested references have to be found as well.
        scene << "#VRML V2.0 utf8\n"
              << "DEF Vireon_Music Sound { spatialize FALSE source AudioClip { url \"" << PathOf("tune.mid") << "\" loop TRUE } }\n"
              << "DEF Bell Transform { children [\n"
              << "Shape { appearance Appearance { texture ImageTexture { url \"" << PathOf("grass.bmp") << "\" } }" << face
              << "Sound { source DEF Bell_Sound AudioClip { url \"" << PathOf("bell.wav") << "\" } }\n"
              << "DEF Bell_Sound_Touch TouchSensor {}\n] }\n"
              << "ROUTE Bell_Sound_Touch.touchTime TO Bell_Sound.set_startTime\n"
              << "Shape { appearance Appearance { texture ImageTexture { url \"" << PathOf("moss.png") << "\" } }" << face;
    }
    m_library.PassThrough();
    CTestDoc& doc = Doc();
    AddView();
    ASSERT_TRUE(doc.OnOpenDocument(QPathOf("yard.wrl")));
    doc.SetTitle(QStringLiteral("Yard"));
    // This document was opened from a file, so its path is compared with the one before publishing
    // and not with an empty string.
    const QString pathBefore = doc.GetPathName();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        // Each row starts without a web folder. Files left by an earlier row would otherwise
        // satisfy the checks of the next.
        std::filesystem::remove_all(Path("web"));
        CPublishDialog::s_nPublishInOneFolder = row.oneFolder;
        CKvaDoc::s_nZipPublishes = row.compress;
        // Opening the scene may have sent hints of its own, so the list is emptied just before the
        // command.
        m_hints.clear();
        m_dialogs.Expect(IDD_PUBLISH, IDOK);
        ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_PUBLISH));
        for (const char* file : row.files)
            EXPECT_TRUE(std::filesystem::is_regular_file(Path("web/Yard/") / file)) << file;
        const std::string written = Get("web/Yard/Yard.wrl");
        // Both leading bytes are read below, so the file must have at least two.
        ASSERT_GE(written.size(), 2u);
        if (row.compress) {
            // A gzip stream starts with the bytes 1f 8b. The cast matters where char is signed,
            // since 8b would then compare as a negative number.
            EXPECT_EQ(static_cast<unsigned char>(written[0]), 0x1fu);
            EXPECT_EQ(static_cast<unsigned char>(written[1]), 0x8bu);
            // The search below reads plain text and would find nothing in compressed data.
            continue;
        }
        // Every reference of the written scene is a file inside the folder.
        int references = 0;
        // The search text is five characters long, so the address starts at at + 5 and runs to the
        // next quote. From url "moss.png" this takes moss.png. Searching on from at + 1 finds the
        // next reference.
        for (size_t at = written.find("url \""); at != std::string::npos; at = written.find("url \"", at + 1)) {
            const size_t start = at + 5;
            const std::string url = written.substr(start, written.find('"', start) - start);
            SCOPED_TRACE(url);
            // A leading slash would be a full path on this machine, and ".." would climb out of
            // the published folder. Either would break the page once the folder is moved.
            EXPECT_NE(url.front(), '/');
            EXPECT_EQ(url.find(".."), std::string::npos);
            EXPECT_TRUE(std::filesystem::is_regular_file(Path("web/Yard/") / url));
            ++references;
        }
        // Two textures and two sounds make four. Without this count the loop would also pass on a
        // scene in which no reference was found.
        EXPECT_GE(references, 4);
        // Publishing sends no hint and leaves the document as it was.
        EXPECT_TRUE(m_hints.empty());
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), pathBefore);
    }
}

TEST_F(PublishTest, PublishTellsAFolderThatCannotBeMade)
{
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("Yard"));
    m_library.PassThrough();
    // A folder path through a regular file: it fails as root too.
    std::ofstream(Path("plain")) << "a file";
    struct Row {
        const char* publishPath;
        UINT message;
    } const rows[] = {
        {"plain", IDS_CANT_CREATE_FOLDER},
    };
    // Received() keeps the prompts of the whole test, so the expected number grows by one with
    // each row.
    size_t prompts = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.publishPath);
        // The path names an ordinary file, so no folder can be made below it, whatever rights the
        // user has.
        CPublishDialog::s_strPublishPath = QPathOf(row.publishPath);
        m_dialogs.Expect(IDD_PUBLISH, IDOK);
        m_prompts.ExpectMessageBox(LoadString(row.message), IDOK);
        ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_PUBLISH));
        EXPECT_EQ(m_prompts.Received().size(), ++prompts);
        EXPECT_FALSE(doc.IsModified());
    }
    // After the failure nothing of the scene may be found under the path.
    EXPECT_FALSE(std::filesystem::exists(Path("plain/Yard")));
}

TEST_F(PublishTest, DeleteFolderTreeRemovesLinksNotTheirTargets)
{
    std::filesystem::create_directories(Path("post/a/b"));
    std::filesystem::create_directories(Path("keep"));
    std::ofstream(Path("keep/precious.txt")) << "mine";
    std::ofstream(Path("post/a/b/file.txt")) << "x";
    // One link points to a folder and the other to a file. Both targets lie outside the tree, so
    // following either while deleting would destroy keep/precious.txt.
    std::filesystem::create_directory_symlink(Path("keep"), Path("post/a/link"));
    std::filesystem::create_symlink(Path("keep/precious.txt"), Path("post/file-link"));
    EXPECT_TRUE(DeleteFolderTree(QPathOf("post")));
    EXPECT_FALSE(std::filesystem::exists(Path("post")));
    EXPECT_TRUE(std::filesystem::exists(Path("keep/precious.txt")));
    // A link given as the folder itself is not followed.
    std::filesystem::create_directory_symlink(Path("keep"), Path("alias"));
    // The call must refuse and return false here, unlike the links inside post above, which are
    // removed along with their tree.
    EXPECT_FALSE(DeleteFolderTree(QPathOf("alias")));
    EXPECT_TRUE(std::filesystem::exists(Path("keep/precious.txt")));
}

TEST_F(PublishTest, PostingFoldersArePrivateAndNew)
{
    // Two calls in a row, with the first folder still there, must give different names.
    const QString first = MakePostingFolder();
    const QString second = MakePostingFolder();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(first).constData(), &info), 0);
    // The mask drops the file type bits from st_mode. What is left must be 0700: read, write and
    // search for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_TRUE(DeleteFolderTree(first));
    EXPECT_TRUE(DeleteFolderTree(second));
}

// A wizard that looks at what it is offered.
class CLookingWizard : public IWpWizard {
public:
    // Run is called while the posting folder still exists. The folder is removed before the
    // command returns, so everything the test wants to check is copied into members here.
    int32_t Run(void*, const std::vector<std::string>& folders) override
    {
        m_folders = folders;
        int32_t result = 0;
        for (const WpEntry& entry : WpListEntries(folders, result))
            m_entries.push_back(entry.remotePath);
        if (!folders.empty()) {
            // The page lies in the scene's folder below the posted one. The name Garden matches
            // the title the test gives its document.
            std::ifstream page(folders[0] + "/Garden/Default.htm");
            m_page.assign(std::istreambuf_iterator<char>(page), {});
        }
        return kWpPosted;
    }
    std::vector<std::string> m_folders;
    std::vector<std::string> m_entries;
    std::string m_page;
};

TEST_F(PublishTest, PostToWebOffersAPrivateFolderAndRemovesIt)
{
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("Garden"));
    m_library.PassThrough();
    CKvaDoc::s_strHtmlTemplate = QStringLiteral("<a href=\"%FileName%\">%Title%</a>");
    CLookingWizard wizard;
    // The wizard is a shared setting and this one lives on the stack. The previous one is kept and
    // put back, so no pointer to a dead object stays behind.
    IWpWizard* previous = WpSetWizard(&wizard);
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_POST_TO_WEB));
    WpSetWizard(previous);
    ASSERT_EQ(wizard.m_folders.size(), 1u);
    // The folder must not be the fixed name Scenes in the temporary directory, which could already
    // belong to someone.
    EXPECT_NE(wizard.m_folders[0], QDir::tempPath().toStdString() + "/Scenes");
    // The remote paths are relative to the posted folder, and a folder comes before the files in
    // it.
    EXPECT_EQ(wizard.m_entries, (std::vector<std::string>{"Garden", "Garden/Default.htm", "Garden/Garden.wrl"}));
    EXPECT_EQ(wizard.m_page, "<a href=\"Garden.wrl\">Garden</a>");
    // By the time the command has returned, the posting folder has been removed.
    EXPECT_FALSE(std::filesystem::exists(wizard.m_folders[0]));
}

// A wizard that notes the folder it is offered and how it is, and answers as told.
class CAnsweringWizard : public IWpWizard {
public:
    // The given answer is what each Run returns, so a test can choose how the post ends.
    explicit CAnsweringWizard(int32_t answer) : m_answer(answer) {}
    int32_t Run(void*, const std::vector<std::string>& folders) override
    {
        ++m_nRuns;
        // Folders are appended, not replaced, so a wizard that runs twice shows both.
        m_folders.insert(m_folders.end(), folders.begin(), folders.end());
        struct stat info {};
        // The rights are read during the run, since the folder is gone afterwards. If stat fails
        // nothing is added, which a check on the size of m_modes reveals.
        if (!folders.empty() && stat(folders[0].c_str(), &info) == 0)
            m_modes.push_back(info.st_mode & 0777);
        int32_t result = 0;
        std::vector<std::string> entries;
        for (const WpEntry& entry : WpListEntries(folders, result))
            entries.push_back(entry.remotePath);
        m_entries.push_back(entries);
        return m_answer;
    }
    int32_t m_answer;
    int m_nRuns = 0;
    std::vector<std::string> m_folders;
    std::vector<unsigned> m_modes;
    std::vector<std::vector<std::string>> m_entries;
};

// Points the temporary folder at a folder of the test's own while it lives.
class CTempDirOverride {
public:
    // Qt takes its temporary path from TMPDIR on Unix, so the change reaches the code under test
    // in the same process. The old value is copied into a string because setenv may invalidate the
    // pointer that getenv returned.
    explicit CTempDirOverride(const std::string& folder)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        // The flag tells an unset variable from one set to an empty string, so the destructor can
        // restore either exactly.
        m_bHadOld = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CTempDirOverride()
    {
        if (m_bHadOld)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_bHadOld = false;
};

TEST_F(PublishTest, ThePostingFolderIsGoneOnEveryWayOut)
{
    std::filesystem::create_directories(Path("tmp"));
    // With a temporary folder of its own, the test can demand that it be completely empty after
    // each row.
    CTempDirOverride tmp(Path("tmp").string());
    // Each row is one way for a post to end: before the wizard, because the scene or the page
    // could not be written, or after it, with each of its answers. The message and wizardRuns
    // columns tell which of the two is expected.
    struct Row {
        const char* way;
        int32_t wizardAnswer;
        bool passThrough;       // the real scene writer writes the scene
        int writeResult;        // with the fake writer: its result
        bool blockPage;         // a folder stands where the page goes
        UINT message;           // 0: none
        bool wizardRuns;
    } const rows[] = {
        // The fake writer's rows first: once the real writer is in, it stays.
        {"not all copied, declined", kWpPosted, false, -2, false, IDS_NOT_ALL_FILES_COPIED_CONTINUE, false},
        {"page not written", kWpPosted, false, 0, true, IDS_CANT_CREATE_OUTPUT_FILE, false},
        {"posted", kWpPosted, true, 0, false, 0, true},
        {"server error", kWpSiteFailed, true, 0, false, 0, true},
        {"file refused", kWpFileFailed, true, 0, false, 0, true},
        {"cancelled", kWpCancelled, true, 0, false, 0, true},
    };
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("Garden"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        if (row.passThrough)
            m_library.PassThrough();
        else
            m_library.m_writeResult = row.writeResult;
        std::string written;
        // The hook gets the path of the scene file as it is written. With blockPage set it puts a
        // folder named Default.htm beside it, so the page written afterwards cannot be created.
        m_library.m_onWrite = [&](const std::string& path) {
            written = path;
            if (row.blockPage)
                std::filesystem::create_directories(std::filesystem::path(path).parent_path() / "Default.htm");
        };
        // The question whether to go on after an incomplete copy is answered No, which ends the
        // post before the wizard. The other message only needs OK.
        if (row.message != 0)
            m_prompts.ExpectMessageBox(LoadString(row.message), row.message == IDS_NOT_ALL_FILES_COPIED_CONTINUE ? IDNO : IDOK);
        CAnsweringWizard wizard(row.wizardAnswer);
        IWpWizard* previous = WpSetWizard(&wizard);
        ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_POST_TO_WEB));
        WpSetWizard(previous);
        // The hook holds references to row and written, which end with this pass of the loop, so
        // it is taken out first.
        m_library.m_onWrite = nullptr;
        // Resetting the result keeps the value forced by one row from reaching the next.
        m_library.m_writeResult.reset();
        EXPECT_EQ(wizard.m_nRuns, row.wizardRuns ? 1 : 0);
        if (row.wizardRuns) {
            // Without this check the index below would read past the end if the folder's rights
            // could not be read.
            ASSERT_EQ(wizard.m_modes.size(), 1u);
            EXPECT_EQ(wizard.m_modes[0], 0700u);
            // rfind with position 0 can match only at the very start, so a result of 0 means the
            // folder lies inside the test's own tmp.
            EXPECT_EQ(wizard.m_folders[0].rfind(Path("tmp").string() + "/", 0), 0u) << wizard.m_folders[0];
        }
        // Nothing is left in the temporary folder, whichever way the post ended.
        EXPECT_TRUE(std::filesystem::is_empty(Path("tmp"))) << written;
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(doc.GetPathName().isEmpty());
    }
}

TEST_F(PublishTest, AnExistingScenesFolderIsLeftAloneAndEveryPostStartsEmpty)
{
    // A folder named Scenes with content of its own already stands in the temporary directory.
    // Posting must neither use it nor clear it.
    std::filesystem::create_directories(Path("tmp/Scenes/Old"));
    std::ofstream(Path("tmp/Scenes/Old/Old.wrl")) << "#VRML V2.0 utf8\n";
    std::ofstream(Path("tmp/Scenes/notes.txt")) << "mine";
    CTempDirOverride tmp(Path("tmp").string());
    CTestDoc& doc = NewDoc(0);
    doc.SetTitle(QStringLiteral("Garden"));
    m_library.PassThrough();
    CKvaDoc::s_strHtmlTemplate = QStringLiteral("%Title%");
    CAnsweringWizard wizard(kWpPosted);
    IWpWizard* previous = WpSetWizard(&wizard);
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_POST_TO_WEB));
    // The second post uses the same document and wizard, so anything left from the first would
    // show in its list of entries.
    ASSERT_TRUE(AfxDispatchCommand(&doc, ID_FILE_POST_TO_WEB));
    WpSetWizard(previous);
    ASSERT_EQ(wizard.m_nRuns, 2);
    const std::vector<std::string> garden{"Garden", "Garden/Default.htm", "Garden/Garden.wrl"};
    EXPECT_EQ(wizard.m_entries[0], garden);
    // The same three entries must appear again, although the two posts had different folders.
    EXPECT_EQ(wizard.m_entries[1], garden);
    EXPECT_NE(wizard.m_folders[0], wizard.m_folders[1]);
    EXPECT_EQ(Get("tmp/Scenes/notes.txt"), "mine");
    EXPECT_EQ(Get("tmp/Scenes/Old/Old.wrl"), "#VRML V2.0 utf8\n");
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(Path("tmp")))
        left.push_back(item.path().filename().string());
    // The iteration order is unspecified, but with a single name expected it does not matter. Both
    // posting folders must be gone and Scenes must remain.
    EXPECT_EQ(left, std::vector<std::string>{"Scenes"});
}

} // namespace
} // namespace vireon::test
