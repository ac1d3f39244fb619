// The document on the real scene library: scene files written and read back, the fixtures'
// cameras and compression, and the files the library rejects.

#include "tests/doc/KvaDocFixture.h"

#include "doc/WriteSceneFile.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <sys/stat.h>
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"

#include <filesystem>
#include <fstream>

namespace vireon::test {
namespace {

// Folder of the ready-made scene files, below the directory that VIREON_FIXTURES names.
const std::filesystem::path kFixtures = std::filesystem::path(VIREON_FIXTURES) / "doc";

// Answers every message box (No to a question) and counts them.
class CCountingPrompts : public IPromptResponder {
public:
    // Installs itself for its own lifetime and remembers the responder it replaces. Nested
    // responders must be destroyed in reverse order, or a stale one is put back.
    CCountingPrompts() : m_pPrevious(SetPromptResponder(this)) {}
    ~CCountingPrompts() override { SetPromptResponder(m_pPrevious); }
    CPromptAnswer Respond(const CPromptRequest& request) override
    {
        // A file dialog is not expected here and fails the test.
        EXPECT_EQ(request.kind, PromptKind::MessageBox);
        m_texts.push_back(request.text);
        CPromptAnswer answer;
        answer.nResult = request.Buttons() == MB_YESNO ? IDNO : IDOK;
        return answer;
    }
    std::vector<QString> m_texts;

private:
    // Not owned; it must outlive this object, because the destructor hands it back.
    IPromptResponder* m_pPrevious;
};

// Runs the fixture with the library calls passed through to the real scene library, so files are
// really written and parsed.
class KvaDocSceneFileTest : public KvaDocTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, and the switch to the real library is made on top of that.
        KvaDocTest::SetUp();
        m_library.PassThrough();
    }
};

TEST_F(KvaDocSceneFileTest, SavedPlainAndCompressedTheSceneReopensEqualWithOneFreeCamera)
{
    // The scene refers to this file by path; its content is just the tag that opens a MIDI file.
    Put("house.mid", "MThd");
    CTestDoc& doc = NewDoc(1);
    CRootNode* root = doc.GetSceneRoot();
    // Gathers the additions up to EndGroup into one undo step.
    m_globals.Undo().BeginGroup(IDS_UNDO_INSERT_OBJECT);
    // Built completely while still owned here. The pointer is empty after the move into AddChild,
    // so each Link through room.get() has to come before it.
    auto room = MakeNamedPosit("Room1", MakeFrame({4, 0, 1}, {0, 1, 0}, 0.3, {1, 1, 1}));
    Link(room.get(), BuildFaceset({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, {{{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}}}));
    auto* table = Link(room.get(), MakeNamedPosit("Table", MakeFrame({1, 0, 1}, {1, 0, 0}, 0.2, {2, 1, 0.5})));
    Link(table, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    Link(table, MakeCamera("Camera1", MakeFrame({0, 2, 0}, {0, 1, 0}, 1.0, {1, 1, 1})));
    AddChild(root, std::move(room));
    AddChild(root, MakeNamedPosit("Room2"));
    AddChild(root, MakeCamera("Camera2"));
    root->SetMidi(PathOf("house.mid"));
    m_globals.Undo().EndGroup();
    root->SetTitleText("A house");
    root->SetSummaryText("Author=Tester");
    doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    // One reference for both files, taken before the first save. Unlike a list of children, it
    // starts at the root.
    const CSceneSnapshot expected = TakeFileSnapshot(*root, Folder());

    struct Case {
        const char* file;
        BOOL compress;
    } cases[] = {{"plain.wrl", FALSE}, {"packed.wrl", TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        doc.SetCompressFlag(c.compress);
        // Each file is saved and reopened within the same pass, into a new document, so the result
        // cannot come from the scene in memory.
        ASSERT_TRUE(doc.OnSaveDocument(QPathOf(c.file)));
        CTestDoc reopened;
        ASSERT_TRUE(reopened.OpenDocument(QPathOf(c.file)));
        EXPECT_EQ(TakeFileSnapshot(*reopened.GetSceneRoot(), Folder()), expected);
        EXPECT_EQ(FreeCameraCount(reopened.GetSceneRoot()), 1);
        EXPECT_EQ(reopened.GetCompressFlag(), c.compress);
        EXPECT_EQ(reopened.GetSceneRoot()->GetTitleText(), "A house");
        // The full path must come back after reopening, with the scene file and the music in the
        // same folder.
        EXPECT_EQ(reopened.GetSceneRoot()->GetMidiFile(), PathOf("house.mid"));
    }
}

TEST_F(KvaDocSceneFileTest, ANewSceneCopiesTheGroundTheLibraryWrote)
{
    // The folder has to exist before the ground is written into it.
    std::filesystem::create_directories(Path("Grounds"));
    CGroupNode ground;
    Link(&ground, MakeNamedPosit("Tree", MakeFrame({1, 0, 2}, {0, 1, 0}, 0.5, {1, 1, 1})));
    auto* bench = Link(&ground, MakeNamedPosit("Bench"));
    Link(bench, MakeBoxFaceset({0, 0, 0}, {2, 0.5, 0.5}));
    // WriteSceneFile returns 0 on success; the last argument is the write flags, 0 for a plain
    // file.
    ASSERT_EQ(WriteSceneFile(&ground, Path("Grounds/garden.wgr").c_str(), 0), 0);
    // Name and folder are static and are given without the extension: garden in Grounds leads to
    // garden.wgr. They must be set before NewDoc, which builds the scene from them.
    CKvaDoc::s_strGround = QStringLiteral("garden");
    CKvaDoc::s_strGroundPath = QPathOf("Grounds");

    CTestDoc& doc = NewDoc(1);
    ASSERT_NE(doc.GetGroundScene(), nullptr);
    const std::vector<CSceneNode*> children = ChildrenOf(doc.GetSceneRoot());
    // The free camera comes first, followed by the two objects of the ground in their order.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_TRUE(static_cast<CCameraNode*>(children[0])->IsFree());
    EXPECT_EQ(static_cast<CPositNode*>(children[1])->GetName(), "Tree");
    EXPECT_EQ(static_cast<CPositNode*>(children[2])->GetName(), "Bench");
    EXPECT_EQ(children[2]->GetLive(), 1);
    // Putting the ground in is part of making the scene, not an edit the user could undo.
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), 0);
    // The indexes differ by one because the free camera precedes the copied objects: Bench is
    // child 2 here and child 1 in the ground scene.
    EXPECT_EQ(TakeSnapshot(*children[2]).bytes, TakeSnapshot(*ChildrenOf(doc.GetGroundScene())[1]).bytes);
}

TEST_F(KvaDocSceneFileTest, TheFixtureCameraNestedInTwoObjectsPlacesTheFreeCamera)
{
    CTestDoc& doc = NewDoc(1);
    ASSERT_TRUE(doc.OpenDocument(QString::fromStdString((kFixtures / "nested_camera.wrl").string())));
    CRootNode* root = doc.GetSceneRoot();
    auto* outer = FindPositByName(root, nullptr, "Outer");
    auto* inner = FindPositByName(root, nullptr, "Inner");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // Makes sure the outer object really moves its content; with an identity transform the
    // comparison below could pass without composing anything.
    EXPECT_NEAR(outer->GetTransform().O.x, 3.0, 1e-9);
    CCameraNode* camera = FindFirstCamera(root);
    ASSERT_NE(camera, nullptr);
    // The expected frame is composed for exactly this nesting, so the parent has to be right
    // first.
    ASSERT_EQ(camera->GetParent(), inner);
    // Composes from the inside out: the camera's own frame, then the inner object, then the outer
    // one.
    const CFrame world = ComposeFrames(ComposeFrames(camera->GetFrame(), inner->GetTransform()), outer->GetTransform());
    const CFrame& placed = FindFreeCamera(root, nullptr)->GetFrame();
    // Reads each frame as four vectors starting at O, which depends on O being the first of four
    // adjacent CVector3 members in CFrame.
    const CVector3* a = &placed.O;
    const CVector3* e = &world.O;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(a[i].IsNear(e[i])) << "column " << i;
    EXPECT_DOUBLE_EQ(FindFreeCamera(root, nullptr)->GetViewAngle(), camera->GetViewAngle());
}

TEST_F(KvaDocSceneFileTest, TheCompressedFixtureSetsTheCompressFlag)
{
    CTestDoc& doc = NewDoc(1);
    ASSERT_TRUE(doc.OpenDocument(QString::fromStdString((kFixtures / "packed.wrl").string())));
    EXPECT_TRUE(doc.GetCompressFlag());
    // Opened in the same document, to show that a plain file clears the flag the compressed one
    // has set.
    ASSERT_TRUE(doc.OpenDocument(QString::fromStdString((kFixtures / "no_camera.wrl").string())));
    EXPECT_FALSE(doc.GetCompressFlag());
    const CFrame& frame = FindFreeCamera(doc.GetSceneRoot(), nullptr)->GetFrame();
    EXPECT_TRUE(frame.O.IsNear({0, 2, 0}));
}

TEST_F(KvaDocSceneFileTest, EveryFileTheLibraryRejectsFailsWithOneMessageAndLeavesTheScene)
{
    // Three bad files made on the spot. The last two hold zero bytes, so their lengths are given
    // explicitly; read as a C string, truncated.wrl would end after 3 of its 12 bytes.
    Put("empty.wrl", "");
    Put("garbage.wrl", std::string("\x01\x02garbage\xff\x00\x13", 13));
    Put("truncated.wrl", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48", 12));
    // No file is ever put at missing.wrl, so that entry covers a path that does not exist.
    const std::string files[] = {
        (kFixtures / "unknown_node.wrl").string(), PathOf("missing.wrl"), PathOf("empty.wrl"),
        PathOf("garbage.wrl"), PathOf("truncated.wrl"),
    };
    CTestDoc& doc = NewDoc(1);
    ASSERT_TRUE(doc.OpenDocument(QString::fromStdString((kFixtures / "no_camera.wrl").string())));
    // Two edits and one undo leave one step on each side, so a failed open that cleared either the
    // undo or the redo list would be noticed.
    RecordedEdit();
    RecordedEdit();
    m_globals.Undo().Undo();
    doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    const CSceneSnapshot before = TakeSnapshot(*doc.GetSceneRoot());
    // The pointer is compared as well as the content: the same root must stay in place, not an
    // equal copy.
    CRootNode* root = doc.GetSceneRoot();
    const QString path = doc.GetPathName();
    const std::time_t start = doc.GetEditingStartTime();
    // The document is not reset between files, so each pass also relies on the earlier failures
    // having changed nothing.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Emptied in each pass, because setting up the scene has already sent hints.
        m_hints.clear();
        m_music.clear();
        CCountingPrompts prompts;
        EXPECT_FALSE(doc.OpenDocument(QString::fromStdString(file)));
        // Exactly one message: neither a silent failure nor a second box for the same file.
        EXPECT_EQ(prompts.m_texts.size(), 1u);
        EXPECT_EQ(doc.GetSceneRoot(), root);
        EXPECT_EQ(TakeSnapshot(*root), before);
        EXPECT_EQ(m_globals.Undo().GetUndoCount(), 1);
        EXPECT_EQ(m_globals.Undo().GetRedoCount(), 1);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetEditingStartTime(), start);
        EXPECT_EQ(doc.GetPathName(), path);
        // A rejected file must not be announced to the views or touch the music.
        EXPECT_TRUE(m_hints.empty());
        EXPECT_TRUE(m_music.empty());
    }
}

TEST_F(KvaDocSceneFileTest, ASaveIntoAMissingFolderOrOverAReadOnlyFileKeepsTheOldFile)
{
    CTestDoc& doc = NewDoc(1);
    CFakeFrame& frame = Frame();
    ASSERT_TRUE(doc.OnSaveDocument(QPathOf("house.wrl")));
    const std::string saved = Get("house.wrl");
    // Makes the document modified and its content different from the saved bytes, which the last
    // comparison needs.
    RecordedEdit();
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(LoadString(IDS_CANT_CREATE_OUTPUT_FILE), IDOK);
        EXPECT_FALSE(doc.OnSaveDocument(QPathOf("missing/house.wrl")));
    }
    EXPECT_TRUE(doc.IsModified());
    // The title is still Untitled after a good save to house.wrl: OnSaveDocument writes the file
    // but does not take over its name.
    EXPECT_EQ(frame.m_title, QStringLiteral("Untitled *"));
    ASSERT_EQ(chmod(PathOf("house.wrl").c_str(), 0444), 0);
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDNO);
        EXPECT_FALSE(doc.OnSaveDocument(QPathOf("house.wrl")));
    }
    // Holds after both refusals, the folder that does not exist and the No to the question.
    EXPECT_EQ(Get("house.wrl"), saved);
    EXPECT_TRUE(doc.IsModified());
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDYES);
        EXPECT_TRUE(doc.OnSaveDocument(QPathOf("house.wrl")));
    }
    EXPECT_NE(Get("house.wrl"), saved);
    EXPECT_FALSE(doc.IsModified());
}

} // namespace
} // namespace vireon::test

namespace vireon::test {
namespace {

TEST_F(KvaDocSceneFileTest, AForeignWorldsFirstViewpointBecomesTheStartCamera)
{
    const auto file = Path("harbour.wrl");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the document opens it.
    std::ofstream(file, std::ios::binary)
        << "#VRML V2.0 utf8\n"
           "Transform { translation 10 0 0 children [\n"
           "  Viewpoint { position 0 2 6 orientation 0 1 0 0.5 fieldOfView 0.785398163397448 description \"Quay\" }\n"
           "  Shape { geometry Box { } } ] }\n"
           "Viewpoint { position 9 9 9 description \"Second\" }\n";
    CTestDoc& doc = NewDoc(1);
    ASSERT_TRUE(doc.OpenDocument(QString::fromStdString(file.string())));
    CRootNode* root = doc.GetSceneRoot();
    CCameraNode* first = FindFirstCamera(root);
    ASSERT_NE(first, nullptr);
    // The name is taken from the viewpoint's description field.
    EXPECT_EQ(first->GetName(), std::optional<std::string>("Quay"));
    const CFrame& placed = FindFreeCamera(root, nullptr)->GetFrame();
    // The Transform moves the viewpoint by 10 in x, so (0, 2, 6) becomes (10, 2, 6). The later
    // viewpoint at (9, 9, 9) plays no part, although it is less deeply nested.
    EXPECT_NEAR(placed.O.x, 10, 1e-9);
    EXPECT_NEAR(placed.O.y, 2, 1e-9);
    EXPECT_NEAR(placed.O.z, 6, 1e-9);
    // The stored value is not the angle in radians but twice the tangent of its half: for a field
    // of view of 0.785398 (pi/4), 2 * tan(0.392699) = 0.828427.
    EXPECT_NEAR(FindFreeCamera(root, nullptr)->GetViewAngle(), 0.828427124746, 1e-9);
}

} // namespace
} // namespace vireon::test
