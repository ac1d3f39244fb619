/*
 * Saves a document through a fake scene library and checks what reaches the disk, the views, the
 * prompts and the document's own state. OpenHouse scripts a scene for a path, opens it and records
 * one edit, so a test that uses it starts with a modified document and then calls DoFileSave,
 * DoSave or SaveModified. Write results and faults are set on m_library before the call. Answers
 * to dialogs are queued on a CScriptedPrompts beforehand, in the order in which they are expected.
 */
#include "tests/doc/KvaDocFixture.h"

#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <sys/stat.h>

#include <filesystem>

namespace vireon::test {
namespace {

// Rooms, an object with a face set with a hole, cameras, title, summary and music.
void FillHouse(CSceneNode* node)
{
    // The builder receives a plain CSceneNode, but the title, summary and music calls below need
    // the root. The cast is unchecked, so script this builder only where a CRootNode is passed in.
    auto* root = static_cast<CRootNode*>(node);
    auto* room = Link(root, MakeNamedPosit("Room1", MakeFrame({4, 0, 1}, {0, 1, 0}, 0.3, {1, 1, 1})));
    // A 4 by 4 floor with a 1 by 1 hole from (1, 1) to (2, 2) in x and z. The hole runs the
    // opposite way round from the outline.
    Link(room, BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, {{{1, 0, 1}, {1, 0, 2}, {2, 0, 2}, {2, 0, 1}}}));
    auto* table = Link(room, MakeNamedPosit("Table", MakeFrame({1, 0, 1}, {1, 0, 0}, 0.2, {2, 1, 0.5})));
    Link(table, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    // Sits two objects deep, while Camera2 hangs directly under the root, so a round trip covers
    // both depths.
    Link(table, MakeCamera("Camera1", MakeFrame({0, 2, 0}, {0, 1, 0}, 1.0, {1, 1, 1})));
    Link(root, MakeNamedPosit("Room2"));
    Link(root, MakeCamera("Camera2"));
    root->SetTitleText("A house");
    root->SetSummaryText("Author=Tester");
    std::optional<std::string> midi("/music/house.mid");
    root->ExchangeMidiFile(midi);
}

// Snapshots the root's direct children in order, leaving out free cameras, so that two scenes
// compare equal whatever their free camera shows. Title, summary and music belong to the root
// itself and need checks of their own.
std::vector<CSceneSnapshot> SceneContent(CRootNode* root)
{
    std::vector<CSceneSnapshot> content;
    for (CSceneNode* child : root->GetChildren())
        if (!(child->GetType() == kNodeCamera && static_cast<CCameraNode*>(child)->IsFree()))
            content.push_back(TakeSnapshot(*child));
    return content;
}

class KvaDocSaveTest : public KvaDocTest {
protected:
    // An opened house scene with one recorded edit.
    CTestDoc& OpenHouse(const std::string& name = "house.wrl")
    {
        // The script is tied to this path and must be in place before OpenDocument asks the
        // library for it.
        m_library.Script(PathOf(name), CFakeSceneLibrary::Builds(FillHouse));
        // Two views, which is why a hint sent to all views shows up twice in the hint order test.
        CTestDoc& doc = NewDoc(2);
        // An ASSERT cannot stand here: it returns without a value, and this method has to return a
        // document.
        EXPECT_TRUE(doc.OpenDocument(QPathOf(name)));
        RecordedEdit();
        // Drops the hints caused by opening and editing, leaving only those a test provokes
        // itself.
        m_hints.clear();
        return doc;
    }
};

TEST_F(KvaDocSaveTest, SavedPlainAndCompressedTheSceneReopensEqualWithOneFreeCamera)
{
    CTestDoc& doc = OpenHouse();
    // Taken before the first save, so both reopened files are held against the same reference.
    const std::vector<CSceneSnapshot> content = SceneContent(doc.GetSceneRoot());
    struct Case {
        const char* file;
        BOOL compress;
    } cases[] = {{"plain.wrl", FALSE}, {"packed.wrl", TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        doc.SetCompressFlag(c.compress);
        ASSERT_TRUE(doc.DoSave(QPathOf(c.file)));
        // The compress flag reaches the library as write flag 4; a plain save passes 0.
        EXPECT_EQ(m_library.GetLastWriteFlags(), c.compress ? 4u : 0u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CTestDoc reopened;
        ASSERT_TRUE(reopened.OpenDocument(QPathOf(c.file)));
        CRootNode* root = reopened.GetSceneRoot();
        EXPECT_EQ(SceneContent(root), content);
        EXPECT_EQ(root->GetTitleText(), "A house");
        EXPECT_EQ(root->GetSummaryText(), "Author=Tester");
        EXPECT_EQ(root->GetMidiFile(), "/music/house.mid");
        EXPECT_EQ(FreeCameraCount(root), 1);
        // The flag has to come from the opened file: plain.wrl gives FALSE although the last save
        // was a compressed one.
        EXPECT_EQ(reopened.GetCompressFlag(), c.compress);
    }
}

TEST_F(KvaDocSaveTest, HintTwoWithThePathGoesOutBeforeTheWrite)
{
    CTestDoc& doc = OpenHouse();
    std::vector<std::string> events;
    for (auto& view : m_views)
        view->m_onUpdate = [&events](LPARAM hint, void* record) {
            // The record is read as a narrow path string only under this hint, so the cast must
            // stay behind the check.
            if (hint == kHintSaving)
                events.push_back(std::string("hint 2 ") + static_cast<const char*>(record));
        };
    m_library.m_onWrite = [&events](const std::string& path) { events.push_back("write " + path); };
    ASSERT_TRUE(doc.DoFileSave());
    const std::string path = PathOf("house.wrl");
    // Both views are told before the library is called once, and each gets the full target path.
    const std::vector<std::string> expected = {"hint 2 " + path, "hint 2 " + path, "write " + path};
    EXPECT_EQ(events, expected);
}

TEST_F(KvaDocSaveTest, ASaveSetsTheSavedMarkerAndStampsTheElapsedEditingTime)
{
    CTestDoc& doc = NewDoc(1);
    CFakeFrame& frame = Frame();
    doc.m_now = 1000;
    RecordedEdit();
    // The first edit starts the clock, here at 1000.
    ASSERT_EQ(doc.GetEditingStartTime(), 1000);
    doc.m_now = 1042;
    {
        CScriptedPrompts prompts;
        // A new scene has no file yet, so this save asks for a name first.
        prompts.ExpectFileDialog(PromptKind::FileSave, QPathOf("new.wrl"));
        ASSERT_TRUE(doc.DoFileSave());
    }
    // The document counts as unmodified while the undo state equals this marker.
    EXPECT_EQ(doc.GetSavedUndoMarker(), m_globals.Undo().GetState());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetEditingStartTime(), 0);
    EXPECT_EQ(frame.m_title, QStringLiteral("new"));
    EXPECT_EQ(frame.m_messages.back(), LoadString(AFX_IDS_IDLEMESSAGE));
    // A save of an unmodified scene has no start time: nothing elapsed.
    ASSERT_TRUE(doc.DoFileSave());
    // The first save stamps 1042 - 1000 = 42. It also resets the start time to 0, and the second
    // save must treat that as no time at all, not as 1042 - 0.
    const std::vector<int64_t> expected = {42, 0};
    EXPECT_EQ(m_stamps, expected);
}

// ---- Save or Save As --------------------------------------------------------------------

TEST_F(KvaDocSaveTest, AKnownWrlFileOfAnyCaseSavesWithoutADialog)
{
    CTestDoc& doc = OpenHouse("scene.WRL");
    ASSERT_TRUE(doc.DoFileSave());
    ASSERT_EQ(m_library.GetWrites().size(), 1u);
    // The extension is matched without regard to case, but the file is written under its name as
    // it stands.
    EXPECT_EQ(m_library.GetWrites()[0], PathOf("scene.WRL"));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(KvaDocSaveTest, SceneFromAnotherFormatOrANewSceneGoesThroughSaveAsWithAWrlProposal)
{
    CTestDoc& doc = OpenHouse("house.k4t");
    {
        CScriptedPrompts prompts;
        prompts.ExpectFileDialog(PromptKind::FileSave, QPathOf("chosen.wrl"));
        ASSERT_TRUE(doc.DoFileSave());
        // The proposal keeps folder and base name and swaps the extension: house.k4t becomes
        // house.wrl.
        EXPECT_EQ(prompts.Received()[0].fileName, QPathOf("house.wrl"));
    }
    EXPECT_EQ(doc.GetPathName(), QPathOf("chosen.wrl"));
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("chosen"));
    EXPECT_EQ(m_library.GetWrites().back(), PathOf("chosen.wrl"));

    ASSERT_TRUE(doc.NewDocument());
    RecordedEdit();
    CScriptedPrompts prompts;
    prompts.ExpectFileDialog(PromptKind::FileSave, QString());
    EXPECT_FALSE(doc.DoFileSave());
    // With no path to derive a name from, the proposal is built from the title of a new scene.
    EXPECT_EQ(prompts.Received()[0].fileName, QStringLiteral("Untitled.wrl"));
}

TEST_F(KvaDocSaveTest, ACancelledOrFailedSaveAsRestoresThePath)
{
    CTestDoc& doc = OpenHouse("house.k4t");
    const QString path = doc.GetPathName();
    CScriptedPrompts prompts;
    prompts.ExpectFileDialog(PromptKind::FileSave, QString());
    // Without a path DoSave asks for one, even though the document already has a name.
    EXPECT_FALSE(doc.DoSave(QString()));
    EXPECT_EQ(doc.GetPathName(), path);

    // This time a name is chosen and the write fails afterwards, so the old path has to be
    // restored from a later point than on a cancel.
    prompts.ExpectFileDialog(PromptKind::FileSave, QPathOf("missing/house.wrl"));
    prompts.ExpectMessageBox(LoadString(IDS_CANT_CREATE_OUTPUT_FILE), IDOK);
    EXPECT_FALSE(doc.DoSave(QString()));
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("house"));
    EXPECT_TRUE(doc.IsModified());
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(KvaDocSaveTest, SavingOverAReadOnlyFileAsksFirst)
{
    CTestDoc& doc = OpenHouse("house.wrl");
    Put("house.wrl", "old content");
    // Takes the write permission from the owner as well, which is what triggers the question.
    ASSERT_EQ(chmod(PathOf("house.wrl").c_str(), 0444), 0);
    const QString question = LoadString(IDS_TARGET_READ_ONLY);
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(question, IDNO);
        EXPECT_FALSE(doc.DoFileSave());
        EXPECT_EQ(prompts.Received()[0].Buttons(), MB_YESNO);
    }
    // Answering No stops the save before the library is called, so the old bytes stay untouched.
    EXPECT_TRUE(m_library.GetWrites().empty());
    EXPECT_EQ(Get("house.wrl"), "old content");
    EXPECT_TRUE(doc.IsModified());
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(question, IDYES);
        EXPECT_TRUE(doc.DoFileSave());
    }
    EXPECT_EQ(m_library.GetWrites().size(), 1u);
    EXPECT_NE(Get("house.wrl"), "old content");
    struct stat info {};
    ASSERT_EQ(stat(PathOf("house.wrl").c_str(), &info), 0);
    // After a Yes the owner can write to the file again; the 0444 mode does not outlast the save.
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(KvaDocSaveTest, AFailedSaveShowsItsMessageKeepsTheDocumentModifiedAndTheOldFile)
{
    CTestDoc& doc = OpenHouse("house.wrl");
    CFakeFrame& frame = Frame();
    ASSERT_TRUE(doc.DoFileSave());
    // The bytes of a good save, to which the file is compared after each failure. The edit that
    // follows makes the document modified again.
    const std::string saved = Get("house.wrl");
    RecordedEdit();
    // Pairs a write result with the message it leads to. The last two codes fail without a
    // message, yet DoFileSave still returns false for them.
    struct Case {
        std::optional<int> result;
        bool throws;
        UINT message;  // 0: none
        const char* why;
    } cases[] = {
        {std::nullopt, true, IDS_INTERNAL_SAVE_ERROR, "a fault inside the library"},
        {-1, false, IDS_ERROR_WRITING_OUTPUT, "writing failed"},
        {-2, false, IDS_NOT_ALL_FILES_COPIED, "not every file copied"},
        {-3, false, IDS_CANT_CREATE_FOLDER, "no destination folder"},
        {-4, false, IDS_CANT_CREATE_OUTPUT_FILE, "no output file"},
        {-7, false, 0, "a code outside the table"},
        {-12, false, 0, "declined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both settings are assigned in every pass, so the fault of the first case does not carry
        // over into the next.
        m_library.m_writeResult = c.result;
        m_library.m_throwOnWrite = c.throws;
        CScriptedPrompts prompts;
        if (c.message)
            prompts.ExpectMessageBox(LoadString(c.message), IDOK);
        EXPECT_FALSE(doc.DoFileSave());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(frame.m_title, QStringLiteral("house *"));
        EXPECT_EQ(Get("house.wrl"), saved);
        EXPECT_EQ(doc.GetPathName(), QPathOf("house.wrl"));
    }
}

TEST_F(KvaDocSaveTest, ASaveIntoAMissingFolderShowsCantCreateTheOutputFile)
{
    CTestDoc& doc = OpenHouse("house.wrl");
    CFakeFrame& frame = Frame();
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(LoadString(IDS_CANT_CREATE_OUTPUT_FILE), IDOK);
    // The path is given, so no file dialog comes up and the error box is the only prompt.
    EXPECT_FALSE(doc.DoSave(QPathOf("missing/house.wrl")));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(frame.m_title, QStringLiteral("house *"));
    EXPECT_EQ(doc.GetPathName(), QPathOf("house.wrl"));
}

TEST_F(KvaDocSaveTest, TheSavePromptCancelsOrGoesOnAsAnswered)
{
    CTestDoc& doc = OpenHouse("house.wrl");
    CScriptedPrompts prompts;
    const QString question = QStringLiteral("Save changes to house?");
    prompts.ExpectMessageBox(question, IDCANCEL);
    // False tells the caller to stop what it was about to do; true means it may go on.
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_TRUE(m_library.GetWrites().empty());

    // Yes with a save that fails does not go on either.
    m_library.m_writeResult = -4;
    // Two boxes in a row: the question, then the error from the save that the Yes started.
    prompts.ExpectMessageBox(question, IDYES);
    prompts.ExpectMessageBox(LoadString(IDS_CANT_CREATE_OUTPUT_FILE), IDOK);
    EXPECT_FALSE(doc.SaveModified());

    // An empty result lets the fake library succeed again.
    m_library.m_writeResult.reset();
    prompts.ExpectMessageBox(question, IDYES);
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    // Nothing to ask about an unmodified scene.
    EXPECT_TRUE(doc.SaveModified());
}

TEST_F(KvaDocSaveTest, SavingWithoutASceneFails)
{
    // The save is refused before the library is called.
    EXPECT_FALSE(Doc().OnSaveDocument(QPathOf("none.wrl")));
    EXPECT_TRUE(m_library.GetWrites().empty());
}

} // namespace
} // namespace vireon::test
