// The single-document template and the recent-file list on the platform's own classes.
#include "platform/DocManager.h"
#include "platform/Document.h"
#include "platform/FrameWnd.h"
#include "platform/RecentFileList.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/PrivateProfile.h"

#include <QtCore/QPointer>

#include <gtest/gtest.h>

namespace {

// A document whose opens succeed or fail as told, counting its sequences.
class CScriptedDoc : public CDocument {
public:
    // The suffix decides: "/x/first.good" opens and "/x/second.bad" fails. The count goes up
    // either way, so it measures attempts and not successes.
    BOOL OnOpenDocument(const QString& path) override
    {
        ++m_nOpens;
        return path.endsWith(QStringLiteral(".good")) ? TRUE : FALSE;
    }
    BOOL SaveModified() override
    {
        ++m_nSaveQuestions;
        return m_bAllowReplace;
    }
    int m_nOpens = 0;
    int m_nSaveQuestions = 0;
    BOOL m_bAllowReplace = TRUE;
};

// Builds an application with one document template whose factories make a CScriptedDoc and a
// logged CFrameWnd. Nothing is opened in SetUp, so each test decides when the first frame appears.
class DocManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app.SetRegistryKey(QStringLiteral("Morvane"));
        auto pTemplate = std::make_unique<CSingleDocTemplate>(
            IDR_MAINFRAME, [] { return new CScriptedDoc; }, [this] { return m_frames.emplace_back(new CFrameWnd).data(); },
            RuntimeViewClass<CView>());
        // The raw pointer is taken before the move, as pTemplate is empty afterwards and the
        // application holds the template from then on.
        m_pTemplate = pTemplate.get();
        m_app.AddDocTemplate(std::move(pTemplate));
    }

    // Null while the template has no document, as after a failed first open. The cast relies on
    // the factory in SetUp making nothing but CScriptedDoc.
    CScriptedDoc* Doc() const { return static_cast<CScriptedDoc*>(m_pTemplate->GetFirstDoc()); }

    // Declared before m_app, so it is constructed earlier and destroyed later than the application
    // that reads and writes profile values.
    CPrivateProfile m_profile;
    // One entry for each frame the factory made. A QPointer turns null when its frame is deleted,
    // so the tests can see a deletion without owning the frame.
    std::vector<QPointer<CFrameWnd>> m_frames;
    CWinApp m_app;
    CSingleDocTemplate* m_pTemplate = nullptr;
};

TEST_F(DocManagerTest, TheDocumentStringGivesItsParts)
{
    QString part;
    EXPECT_TRUE(m_pTemplate->GetDocString(part, CSingleDocTemplate::windowTitle));
    EXPECT_EQ(part, QStringLiteral("Morvane Vireon"));
    EXPECT_TRUE(m_pTemplate->GetDocString(part, CSingleDocTemplate::docName));
    EXPECT_EQ(part, QStringLiteral("Scene"));
    EXPECT_FALSE(m_pTemplate->GetDocString(part, CSingleDocTemplate::fileNewName));
    EXPECT_TRUE(m_pTemplate->GetDocString(part, CSingleDocTemplate::filterExt));
    EXPECT_EQ(part, QStringLiteral(".wrl"));
}

TEST_F(DocManagerTest, AFailedFirstOpenDestroysTheFrameMadeForIt)
{
    EXPECT_EQ(m_app.OpenDocumentFile(QStringLiteral("/x/scene.bad")), nullptr);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_TRUE(m_frames[0].isNull());
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(Doc(), nullptr);
    // The show command is not used up by a failed open. The next successful one still needs it to
    // show its frame, and only then does it become -1.
    EXPECT_NE(m_app.m_nCmdShow, -1);
}

TEST_F(DocManagerTest, TheFirstOpenShowsTheFrameAndLaterOpensReuseIt)
{
    CDocument* doc = m_app.OpenDocumentFile(QStringLiteral("/x/first.good"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_app.m_pMainWnd, m_frames[0].data());
    EXPECT_TRUE(m_frames[0]->isVisible());
    EXPECT_EQ(m_app.m_nCmdShow, -1);
    EXPECT_EQ(m_frames[0]->GetActiveView(), doc->GetViews().front());

    // A later failed open keeps the frame and the document; a refused save question stops it.
    EXPECT_EQ(m_app.OpenDocumentFile(QStringLiteral("/x/second.bad")), nullptr);
    EXPECT_FALSE(m_frames[0].isNull());
    EXPECT_EQ(Doc(), doc);
    Doc()->m_bAllowReplace = FALSE;
    EXPECT_EQ(m_app.OpenDocumentFile(QStringLiteral("/x/third.good")), nullptr);
    // Only first.good and second.bad reached OnOpenDocument, because the refused question stopped
    // third.good before it. The questions also number two, for second.bad and third.good: the
    // first open had no earlier document to ask about.
    EXPECT_EQ(Doc()->m_nOpens, 2);
    EXPECT_EQ(Doc()->m_nSaveQuestions, 2);
    EXPECT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_app.GetRecentFileList(), nullptr);  // no list without LoadStdProfileSettings
}

TEST(RecentFileListTest, NewestFirstWithoutDuplicatesUpToItsSize)
{
    CRecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%1", 4);
    // After "/e" the list is e, d, c, b, with "/a" pushed out by the limit of 4. Adding "/c" again
    // moves it to the front, giving c, e, d, b, and the empty path is ignored.
    for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/c", ""})
        list.Add(QString::fromLatin1(path));
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list[0], QStringLiteral("/c"));
    EXPECT_EQ(list[1], QStringLiteral("/e"));
    EXPECT_EQ(list[2], QStringLiteral("/d"));
    EXPECT_EQ(list[3], QStringLiteral("/b"));
    // Paths are compared exactly.
    list.Add(QStringLiteral("/C"));
    // "/C" counts as a new path beside "/c" and pushes out "/b", leaving C, c, e, d.
    EXPECT_EQ(list[0], QStringLiteral("/C"));
    EXPECT_EQ(list[1], QStringLiteral("/c"));
    // Removes "/c". Index 9 is past the end and changes nothing, so three entries remain.
    list.Remove(1);
    list.Remove(9);
    EXPECT_EQ(list.GetCount(), 3);
    // The name shown is the file name without its folder, after a mnemonic number that counts from
    // 1 while the index counts from 0.
    EXPECT_EQ(list.GetDisplayName(0), QStringLiteral("&1 C"));
}

TEST_F(DocManagerTest, TheListReadsBackWhatItWroteAndSkipsEmptyAndRepeatedEntries)
{
    // Of these four slots File2 is empty and File3 repeats File1. The rest close up, so File4's
    // path is read into index 1.
    m_app.WriteProfileString("Recent File List", "File1", "/one.wrl");
    m_app.WriteProfileString("Recent File List", "File2", "");
    m_app.WriteProfileString("Recent File List", "File3", "/one.wrl");
    m_app.WriteProfileString("Recent File List", "File4", "/R&D.wrl");
    m_app.LoadStdProfileSettings(4);
    CRecentFileList* list = m_app.GetRecentFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ((*list)[1], QStringLiteral("/R&D.wrl"));
    // The ampersand in the file name is doubled, since a single one would mark a mnemonic in a
    // menu text.
    EXPECT_EQ(list->GetDisplayName(1), QStringLiteral("&2 R&&D.wrl"));
    m_app.SaveStdProfileSettings();
    // Saving writes the closed-up list, so the second path moves from File4 to File2. File3 reads
    // back as empty and not as the fallback "unset", which shows that an unused slot is
    // overwritten with an empty value and not removed.
    EXPECT_EQ(m_app.GetProfileString("Recent File List", "File2"), QStringLiteral("/R&D.wrl"));
    EXPECT_EQ(m_app.GetProfileString("Recent File List", "File3", QStringLiteral("unset")), QString());
}

} // namespace
