/*
 * Checks a document's dealings with its views, its path and the save questions put to the user.
 * The recording view and document replace the real work with logs, counters and success flags, so
 * a test sets the outcome first, calls the document, and then compares what was logged. All views
 * of the fixture write to one log, which keeps the order of calls across them. File dialogs and
 * message boxes are answered by a CScriptedPrompts object, which has to be alive and told what to
 * expect before the call that asks.
 */
#include "platform/CmdUI.h"
#include "platform/Document.h"
#include "platform/View.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One logged call to a view. The pointers are kept for comparison only and own nothing. A command
// is logged with hint -1, which sets it apart from the hints 0 and 7 that the updates here carry.
struct CReceived {
    const CView* receiver;
    const CView* sender;
    LPARAM hint;
    void* record;
};

class CRecordingView : public CView {
    DECLARE_COMMAND_TABLE()
public:
    explicit CRecordingView(std::vector<CReceived>& log) : m_log(log) {}
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override { m_log.push_back({this, pSender, lHint, pHint}); }
    void OnViewCommand() { m_log.push_back({this, nullptr, -1, nullptr}); }

private:
    // A reference to the fixture's log, which therefore has to outlive the view.
    std::vector<CReceived>& m_log;
};

constexpr UINT kViewCommand = 40001;
// Listed in both command tables, so whichever handler runs shows who was asked first.
constexpr UINT kSharedCommand = 40002;
constexpr UINT kDocumentCommand = 40003;

BEGIN_COMMAND_TABLE(CRecordingView, CCmdTarget)
    ON_COMMAND(kViewCommand, OnViewCommand)
    ON_COMMAND(kSharedCommand, OnViewCommand)
END_COMMAND_TABLE()

class CRecordingDoc : public CDocument {
    DECLARE_COMMAND_TABLE()
public:
    // Save As appends this extension to a title to make its proposal, as in "Untitled.wrl".
    CRecordingDoc() { m_strDefaultExt = QStringLiteral(".wrl"); }
    void DeleteContents() override { ++m_nDeletes; }
    BOOL OnOpenDocument(const QString&) override { return m_bOpenSucceeds; }
    // Logs the path before deciding, so failed saves are counted as well. The modified flag is
    // cleared only on success, so a failed save leaves the document modified.
    BOOL OnSaveDocument(const QString& path) override
    {
        m_saves.push_back(path);
        if (m_bSaveSucceeds)
            SetModifiedFlag(FALSE);
        return m_bSaveSucceeds;
    }
    void OnDocumentCommand() { ++m_nCommands; }

    int m_nDeletes = 0;
    int m_nCommands = 0;
    BOOL m_bOpenSucceeds = TRUE;
    BOOL m_bSaveSucceeds = TRUE;
    std::vector<QString> m_saves;
};

BEGIN_COMMAND_TABLE(CRecordingDoc, CCmdTarget)
    ON_COMMAND(kSharedCommand, OnDocumentCommand)
    ON_COMMAND(kDocumentCommand, OnDocumentCommand)
END_COMMAND_TABLE()

class DocumentTest : public testing::Test {
protected:
    // The fixture owns the view while the document gets a plain pointer. The returned pointer is
    // valid until the matching m_views entry is reset.
    CRecordingView* AddView()
    {
        m_views.push_back(std::make_unique<CRecordingView>(m_log));
        m_doc.AddView(m_views.back().get());
        return m_views.back().get();
    }

    // The order of these members matters, as they are destroyed in reverse. The views go first and
    // can still leave a living m_doc, and the log they refer to goes last.
    std::vector<CReceived> m_log;
    CRecordingDoc m_doc;
    std::vector<std::unique_ptr<CRecordingView>> m_views;
};

TEST_F(DocumentTest, HintsReachEveryViewButTheSenderInTheOrderTheyWereAdded)
{
    CRecordingView* a = AddView();
    CRecordingView* b = AddView();
    CRecordingView* c = AddView();
    int record = 0;
    // With b as the sender, the log holds a and then c.
    m_doc.UpdateAllViews(b, 7, &record);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0].receiver, a);
    EXPECT_EQ(m_log[1].receiver, c);
    for (const CReceived& r : m_log) {
        EXPECT_EQ(r.sender, b);
        EXPECT_EQ(r.hint, 7);
        EXPECT_EQ(r.record, &record);
    }
}

TEST_F(DocumentTest, AViewLeavesItsDocumentWhenDestroyedOrAddedElsewhere)
{
    AddView();
    CRecordingView* second = AddView();
    // Only the slot is emptied and the vector keeps its two entries, so the pointer to the second
    // view stays valid.
    m_views[0].reset();
    ASSERT_EQ(m_doc.GetViews().size(), 1u);
    EXPECT_EQ(m_doc.GetViews()[0], second);
    CRecordingDoc other;
    // Adding the view to another document is enough to take it off m_doc; no RemoveView is needed
    // first.
    other.AddView(second);
    EXPECT_TRUE(m_doc.GetViews().empty());
    EXPECT_EQ(second->GetDocument(), &other);
    // Detaches the view before the local document goes out of scope, as the view itself lives on
    // in the fixture.
    other.RemoveView(second);
    EXPECT_EQ(second->GetDocument(), nullptr);
}

TEST_F(DocumentTest, NewClearsContentsPathAndFlagThenGivesTheViewsHintZero)
{
    AddView();
    AddView();
    m_doc.SetPathName(QStringLiteral("/tmp/old.wrl"));
    m_doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(m_doc.NewDocument());
    EXPECT_EQ(m_doc.m_nDeletes, 1);
    EXPECT_TRUE(m_doc.GetPathName().isEmpty());
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("Untitled"));
    EXPECT_FALSE(m_doc.IsModified());
    // One update for each of the two views. The sender is null, so neither is left out.
    ASSERT_EQ(m_log.size(), 2u);
    for (const CReceived& r : m_log) {
        EXPECT_EQ(r.sender, nullptr);
        EXPECT_EQ(r.hint, 0);
        EXPECT_EQ(r.record, nullptr);
    }
}

TEST_F(DocumentTest, OpenChangesTheDocumentOnlyWhenItSucceeds)
{
    AddView();
    m_doc.SetPathName(QStringLiteral("/tmp/old.wrl"));
    m_doc.SetModifiedFlag(TRUE);
    m_doc.m_bOpenSucceeds = FALSE;
    EXPECT_FALSE(m_doc.OpenDocument(QStringLiteral("/tmp/new.wrl")));
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/tmp/old.wrl"));
    // SetPathName also set the title to the file name, and the failed open kept both.
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("old.wrl"));
    EXPECT_TRUE(m_doc.IsModified());
    // A failed open sends no hint, so the single entry at the end of this test comes from the
    // successful open alone.
    EXPECT_TRUE(m_log.empty());

    m_doc.m_bOpenSucceeds = TRUE;
    EXPECT_TRUE(m_doc.OpenDocument(QStringLiteral("/tmp/new.wrl")));
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/tmp/new.wrl"));
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("new.wrl"));
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(DocumentTest, SaveAsProposesTheTitleUpToTheFirstUnusableCharacter)
{
    // The title is cut before the first space, '#', '%', ';', slash or backslash, and the
    // extension is added. "50%off" keeps "50" and becomes "50.wrl".
    const std::pair<const char*, const char*> cases[] = {
        {"Untitled", "Untitled.wrl"}, {"My house", "My.wrl"},  {"a#b", "a.wrl"},   {"50%off", "50.wrl"},
        {"x;y", "x.wrl"},             {"dir/name", "dir.wrl"}, {"dir\\name", "dir.wrl"},
    };
    for (const auto& [title, proposal] : cases) {
        m_doc.SetTitle(QString::fromUtf8(title));
        // A new script for each title, so Received()[0] is the dialog of this case.
        CScriptedPrompts prompts;
        // The empty name stands for a cancelled dialog: DoSave returns FALSE and nothing is saved,
        // yet the proposed name has been recorded.
        prompts.ExpectFileDialog(PromptKind::FileSave, QString());
        EXPECT_FALSE(m_doc.DoSave(QString()));
        EXPECT_EQ(prompts.Received()[0].fileName, QString::fromUtf8(proposal)) << title;
    }
    EXPECT_TRUE(m_doc.m_saves.empty());
}

TEST_F(DocumentTest, SaveAsTakesTheChosenNameOnlyWhenTheSaveSucceeds)
{
    m_doc.SetPathName(QStringLiteral("/tmp/old.wrl"));
    CScriptedPrompts prompts;
    m_doc.m_bSaveSucceeds = FALSE;
    prompts.ExpectFileDialog(PromptKind::FileSave, QStringLiteral("/tmp/new.wrl"));
    EXPECT_FALSE(m_doc.DoSave(QString()));
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/tmp/old.wrl"));
    // A document that has a path proposes that full path, not its title.
    EXPECT_EQ(prompts.Received()[0].fileName, QStringLiteral("/tmp/old.wrl"));

    m_doc.m_bSaveSucceeds = TRUE;
    prompts.ExpectFileDialog(PromptKind::FileSave, QStringLiteral("/tmp/new.wrl"));
    EXPECT_TRUE(m_doc.DoSave(QString()));
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/tmp/new.wrl"));
    // Both attempts were given the new path, the failed one included; only the document's own path
    // waited for success.
    const std::vector<QString> expected = {QStringLiteral("/tmp/new.wrl"), QStringLiteral("/tmp/new.wrl")};
    EXPECT_EQ(m_doc.m_saves, expected);
    // Save goes to the known path without asking.
    EXPECT_TRUE(m_doc.DoFileSave());
    EXPECT_EQ(m_doc.m_saves.back(), QStringLiteral("/tmp/new.wrl"));
}

TEST_F(DocumentTest, TheSavePromptAnswers)
{
    m_doc.SetPathName(QStringLiteral("/tmp/house.wrl"));
    const QString question = QStringLiteral("Save changes to house.wrl?");
    // The result tells the caller whether it may go on. Cancel stops it without saving and No goes
    // on without saving. Yes saves once and goes on only if that save succeeds.
    struct Case {
        int answer;
        BOOL saveSucceeds;
        BOOL result;
        size_t saves;
    } cases[] = {
        {IDCANCEL, TRUE, FALSE, 0},
        {IDNO, TRUE, TRUE, 0},
        {IDYES, FALSE, FALSE, 1},
        {IDYES, TRUE, TRUE, 1},
    };
    for (const Case& c : cases) {
        m_doc.m_saves.clear();
        // Set again for each case, because a successful save clears the flag and an unmodified
        // document asks no question.
        m_doc.SetModifiedFlag(TRUE);
        m_doc.m_bSaveSucceeds = c.saveSucceeds;
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(question, c.answer);
        EXPECT_EQ(m_doc.SaveModified(), c.result) << c.answer;
        EXPECT_EQ(m_doc.m_saves.size(), c.saves) << c.answer;
        EXPECT_EQ(prompts.Received()[0].Buttons(), MB_YESNOCANCEL);
        EXPECT_EQ(prompts.Received()[0].Icon(), MB_ICONEXCLAMATION);
    }
    // No prompt is scripted here: an unmodified document returns TRUE without asking.
    m_doc.SetModifiedFlag(FALSE);
    EXPECT_TRUE(m_doc.SaveModified());
}

TEST_F(DocumentTest, AViewAsksItsOwnTableFirstThenItsDocuments)
{
    CRecordingView* view = AddView();
    EXPECT_TRUE(AfxDispatchCommand(view, kViewCommand));
    // The view's table has this id too, so the log grows to two and the document's counter stays
    // 0. The next id is missing from the view's table and falls through to the document, and 40099
    // is in neither, which gives FALSE.
    EXPECT_TRUE(AfxDispatchCommand(view, kSharedCommand));
    EXPECT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_doc.m_nCommands, 0);
    EXPECT_TRUE(AfxDispatchCommand(view, kDocumentCommand));
    EXPECT_EQ(m_doc.m_nCommands, 1);
    EXPECT_FALSE(AfxDispatchCommand(view, 40099));
}

} // namespace
