// Objects: object files, InsertObject, object edit mode and the object commands.
#include "tests/doc/KvaDocFixture.h"

#include "doc/LinkShortcutDialog.h"
#include "doc/ObjectFile.h"
#include "doc/ObjectGallery.h"
#include "doc/SaveObjectDialog.h"
#include "model/Bounds.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <atomic>
#include <fstream>
#include <thread>

namespace vireon::test {

namespace {

// Sets the controls of the Save Object dialog and presses Yes (OK).
CScriptedDialogs::Action SaveTo(int destination, QString name = {}, QString category = {})
{
    // Captures by value, because the action runs later, when the dialog opens, and the arguments
    // are gone by then. An empty name or category leaves whatever the dialog filled in itself.
    return [=](CDialog& dialog) {
        // Indexed by destination, so the kSaveTo constants have to number scene, clipboard and
        // gallery 0, 1 and 2 in this order.
        static constexpr UINT ids[] = {IDC_SAVE_TO_SCENE, IDC_SAVE_TO_CLIPBOARD, IDC_SAVE_TO_GALLERY};
        // The plain save form gets no destination click, so for it the destination argument has no
        // effect.
        if (dialog.GetTemplateID() == IDD_SAVE_OBJECT_ASK)
            ClickDlgButton(dialog, ids[destination]);
        if (!name.isEmpty())
            qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_OBJECT_NAME))->setText(name);
        if (!category.isEmpty())
            qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_OBJECT_CATEGORY))->setEditText(category);
        ClickDlgButton(dialog, IDOK);
        // The click on OK has ended the dialog with its own result by now. DoModal gives IDOK in
        // the tests below although this returns IDCANCEL.
        return IDCANCEL;
    };
}

// Base of the object tests: a frame, a document with one view, scripted message boxes and a
// gallery made on demand. Helpers build objects without leaving undo steps behind, so a test can
// compare undo counts with plain numbers.
class KvaDocObjectsTest : public KvaDocTest {
protected:
    void SetUp() override
    {
        KvaDocTest::SetUp();
        Frame();
        NewDoc(1);
    }
    void TearDown() override
    {
        // The gallery goes while the base fixture still stands.
        m_gallery.reset();
        KvaDocTest::TearDown();
    }

    CRootNode* Root() { return Doc().GetSceneRoot(); }
    CUndoManager& AppLog() { return m_globals.Undo(); }
    // An object holding a box, recorded into the scene under parent as a reader would build it.
    CPositNode* AddObject(CGroupNode* parent, const char* name, const CVector3& min, const CVector3& max,
                          const CFrame& frame = kIdentityFrame)
    {
        auto object = MakeNamedPosit(name, frame);
        Link(object.get(), MakeBoxFaceset(min, max));
        // The raw pointer is taken before the move, which hands ownership to the scene; it stays
        // good for as long as the node lives there.
        CPositNode* p = object.get();
        AddChild(parent, std::move(object));
        // Linking the object was recorded. Clearing the log lets a test start from an undo count
        // of 0, but it also drops earlier steps, so call this before the steps to be counted.
        AppLog().Clear();
        return p;
    }
    std::vector<LPARAM> Hints() const
    {
        std::vector<LPARAM> hints;
        for (const CHintEntry& entry : m_hints)
            hints.push_back(entry.hint);
        return hints;
    }
    // Index 0 is the newest step: after a cut followed by a delete it gives the name of the
    // delete.
    std::string UndoName(CUndoManager& log, int i = 0) { return LoadString(log.GetUndoNameId(i)).toStdString(); }
    // A recorded edit of whatever the current log records: a box added to node.
    void EditObject(CGroupNode* node)
    {
        // The log is asked for at the time of the call because the edit mode puts its own in place
        // of the application's. Inside the mode the box is therefore recorded in the object's log,
        // outside it in AppLog().
        CUndoManager* log = GetCurrentUndoManager();
        log->BeginGroup(IDS_UNDO_CREATE_OBJECT);
        AddChild(node, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
        log->EndGroup();
        // Without this hint the document would not compare itself with the log, and IsModified()
        // would still give the state before the edit.
        Doc().UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    }
    CFakeObjectGallery& Gallery()
    {
        // Made at the first call, so a test that does not call Gallery() runs without a gallery,
        // which some tests below depend on.
        if (!m_gallery)
            m_gallery = std::make_unique<CFakeObjectGallery>(QPathOf("gallery"));
        return *m_gallery;
    }
    BOOL Enabled(UINT nID)
    {
        // Sends an update request for the command through the document, so the answer comes from
        // the document's own update handling for its present state.
        CCmdUI state;
        state.m_nID = nID;
        state.DoUpdate(&Doc(), FALSE);
        return state.m_bEnabled;
    }

    CScriptedPrompts m_prompts;
    std::unique_ptr<CFakeObjectGallery> m_gallery;
};

// ---- InsertObject --------------------------------------------------------------------------

TEST_F(KvaDocObjectsTest, InsertIntoTheOwnParentWithoutAFrameDoesNothing)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    m_hints.clear();
    // Same parent, no new name and no frame leave nothing to change, so neither an undo step nor a
    // hint may result.
    Doc().InsertObject(chair, Root(), std::nullopt, nullptr, FALSE);
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    EXPECT_TRUE(m_hints.empty());
}

TEST_F(KvaDocObjectsTest, InsertIntoTheOwnParentWithAFrameIsOneMove)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    m_hints.clear();
    CFrame frame = kIdentityFrame;
    frame.O = {5, 0, 0};
    // With a frame the node stays where it is in the tree and just its transform changes. That is
    // why views get a single placement hint and no structure hint.
    Doc().InsertObject(chair, Root(), std::nullopt, &frame, FALSE);
    ASSERT_EQ(AppLog().GetUndoCount(), 1);
    EXPECT_EQ(UndoName(AppLog()), "Move the Object");
    EXPECT_EQ(Hints(), (std::vector<LPARAM>{kHintPlacement}));
    EXPECT_EQ(m_hints[0].record, chair);
    EXPECT_EQ(chair->GetTransform().O.x, 5.0);
    AppLog().Undo();
    EXPECT_EQ(chair->GetTransform().O.x, 0.0);
}

// Runs the combinations of source, frame, copy flag and name through one room. An object without a
// given frame keeps its place in the world, so its local frame is worked out from the room's; a
// given frame is taken as local to the room.
TEST_F(KvaDocObjectsTest, InsertKeepsTheWorldPlaceOrTakesTheGivenFrameCopiesOrMovesAndNamesUniquely)
{
    CFrame roomFrame = kIdentityFrame;
    // The room stands at x = 10 and the lamp at x = 3 in the world, so inside the room the lamp
    // belongs at 3 - 10 = -7. The given frame puts it at local x = 1 instead.
    roomFrame.O = {10, 0, 0};
    CPositNode* room = AddObject(Root(), "Room", {0, 0, 0}, {1, 1, 1}, roomFrame);
    CFrame clipFrame = kIdentityFrame;
    clipFrame.O = {3, 0, 0};

    struct Case {
        const char* label;
        bool fromClipboard;
        bool withFrame;
        bool copy;
        const char* name;
        double expectedLocalX;
        const char* expectedName;
        const char* expectedUndo;
    };
    // In the last case "Room" is already the name of the target, so the final name is not fixed;
    // expectedName stays null and the check falls back to the prefix.
    const Case cases[] = {
        {"clipboard keeps world place", true, false, true, nullptr, -7.0, "Lamp", "Copy the Object"},
        {"given frame overrides", true, true, true, nullptr, 1.0, "Lamp", "Copy the Object"},
        {"a move out of the scene root", false, false, false, nullptr, -7.0, "Lamp", "Move the Object"},
        {"a given name made unique", true, false, true, "Room", -7.0, nullptr, "Copy the Object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stands for the clipboard: the test owns this node and it has no parent. A copy must
        // leave it that way.
        std::unique_ptr<CPositNode> clipboard;
        CPositNode* source;
        if (c.fromClipboard) {
            clipboard = MakeNamedPosit("Lamp", clipFrame);
            Link(clipboard.get(), MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
            source = clipboard.get();
        } else {
            source = AddObject(Root(), "Lamp", {0, 0, 0}, {1, 1, 1}, clipFrame);
        }
        const size_t before = ChildrenOf(room).size();
        AppLog().Clear();
        CFrame given = kIdentityFrame;
        given.O = {1, 0, 0};
        Doc().InsertObject(source, room, c.name ? std::optional<std::string_view>(c.name) : std::nullopt,
                           c.withFrame ? &given : nullptr, c.copy ? TRUE : FALSE);
        const std::vector<CSceneNode*> children = ChildrenOf(room);
        ASSERT_EQ(children.size(), before + 1);
        auto* inserted = static_cast<CPositNode*>(children.back());
        EXPECT_NEAR(inserted->GetTransform().O.x, c.expectedLocalX, 1e-9);
        if (c.expectedName != nullptr) {
            EXPECT_EQ(*inserted->GetName(), c.expectedName);
        } else {
            EXPECT_NE(*inserted->GetName(), c.name);
            // rfind from position 0 finds the text at the very start or not at all, so 0 means
            // that the unique name begins with the wanted one.
            EXPECT_EQ(inserted->GetName()->rfind(c.name, 0), 0u);
        }
        ASSERT_EQ(AppLog().GetUndoCount(), 1);
        EXPECT_EQ(UndoName(AppLog()), c.expectedUndo);
        // A copy gives a new node and leaves the source without a parent; a move must link the
        // very same node, so pointers held elsewhere keep their meaning.
        if (c.copy) {
            EXPECT_NE(inserted, source);
            EXPECT_EQ(source->GetParent(), nullptr);
        } else {
            EXPECT_EQ(inserted, source);
        }
        // Undo takes it out again.
        AppLog().Undo();
        EXPECT_EQ(ChildrenOf(room).size(), before);
        AppLog().Clear();
        if (!c.copy)
            Doc().InsertObject(source, Root(), std::nullopt, nullptr, FALSE);
        AppLog().Clear();
    }
}

TEST_F(KvaDocObjectsTest, AnObjectWithoutAParentBecomesCurrentWithHintSixAfterOne)
{
    auto object = MakeNamedPosit("Vase");
    // The node is released because InsertObject, told not to copy a node without a parent, links
    // this very node into the scene, which owns it from then on.
    CPositNode* p = object.release();
    m_hints.clear();
    Doc().InsertObject(p, Root(), std::nullopt, nullptr, FALSE);
    EXPECT_EQ(p->GetParent(), Root());
    EXPECT_EQ(Doc().GetCurrentNode(), p);
    // The structure hint comes first, so the views know about the new node before they are told
    // that it is the current one.
    EXPECT_EQ(Hints(), (std::vector<LPARAM>{kHintStructure, kHintCurrentNode}));
}

// ---- object files ------------------------------------------------------------------------

TEST_F(KvaDocObjectsTest, AnObjectFileRoundTripsItsFrameLinkAndSound)
{
    // With PassThrough the files are really written and read back, so this covers the writer and
    // the reader together.
    m_library.PassThrough();
    // The file holds the object's content (its own frame and name are the caller's), so the
    // frame, link and sound are those of an object inside it.
    auto chair = MakeNamedPosit("Chair");
    CFrame frame = kIdentityFrame;
    frame.O = {2, 3, 4};
    CPositNode* seat = Link(chair.get(), MakeNamedPosit("Seat", frame));
    Link(seat, MakeBoxFaceset({0, 0, 0}, {1, 2, 3}));
    // Link and sound are set on the seat, not on the chair, since the outer object's own
    // properties are not what the file carries.
    seat->SetUrl(std::string_view("http://example.org/"), std::string_view("Home"));
    seat->SetSound(std::string_view("creak.wav"));
    const QString path = QPathOf("chair.vcd");
    ASSERT_TRUE(SaveObjectFile(chair.get(), path, FALSE));
    std::unique_ptr<CPositNode> back = LoadObjectFile(path);
    ASSERT_NE(back, nullptr);
    // The outer frame is not in the file, so a loaded object comes back at the identity and the
    // caller places it.
    EXPECT_EQ(back->GetTransform(), kIdentityFrame);
    ASSERT_EQ(ChildrenOf(back.get()).size(), 1u);
    auto* inner = static_cast<CPositNode*>(ChildrenOf(back.get())[0]);
    ASSERT_EQ(inner->GetType(), kNodePosit);
    EXPECT_EQ(DumpNode(*inner), DumpNode(*seat));
    EXPECT_EQ(*inner->GetUrl(), "http://example.org/");
    // The sound is expected back with a path in front of its name, so just the end is compared.
    EXPECT_TRUE(QString::fromStdString(*inner->GetSound()).endsWith(QStringLiteral("/creak.wav")));
}

TEST_F(KvaDocObjectsTest, RecentreWritesACentredCloneAndLeavesTheObject)
{
    m_library.PassThrough();
    CFrame frame = kIdentityFrame;
    frame.O = {7, 0, 0};
    auto chair = MakeNamedPosit("Chair", frame);
    // The box is centred at (11, 12, 13) in the chair's own space, and the chair itself stands at
    // x = 7. After the save both offsets must be gone from the file.
    Link(chair.get(), MakeBoxFaceset({10, 10, 10}, {12, 14, 16}));
    const std::vector<uint8_t> before = DumpNode(*chair);
    const QString path = QPathOf("centred.vcd");
    ASSERT_TRUE(SaveObjectFile(chair.get(), path, TRUE));
    // Centring works on a clone; moving the original even for the time of the save would change
    // the scene without an undo step.
    EXPECT_EQ(DumpNode(*chair), before);
    std::unique_ptr<CPositNode> back = LoadObjectFile(path);
    ASSERT_NE(back, nullptr);
    CVector3 min;
    CVector3 max;
    ASSERT_TRUE(GetBounds(back.get(), min, max, nullptr));
    // A box centred on the origin has min = -max on each axis, so the sums are 0. The height of 14
    // - 10 = 4 shows that the object was shifted, not scaled.
    EXPECT_NEAR(min.x + max.x, 0.0, 1e-9);
    EXPECT_NEAR(min.y + max.y, 0.0, 1e-9);
    EXPECT_NEAR(min.z + max.z, 0.0, 1e-9);
    EXPECT_NEAR(max.y - min.y, 4.0, 1e-9);
}

TEST_F(KvaDocObjectsTest, ZipObjectsWritesGzip)
{
    m_library.PassThrough();
    CKvaDoc::s_nZipObjects = 1;
    auto chair = MakeNamedPosit("Chair");
    Link(chair.get(), MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    const QString path = QPathOf("zipped.vcd");
    ASSERT_TRUE(SaveObjectFile(chair.get(), path, FALSE));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(2);
    // These two bytes open a gzip stream. Loading the same path afterwards shows that the reader
    // recognises the packed form without being told.
    EXPECT_EQ(head, QByteArray("\x1f\x8b"));
    EXPECT_NE(LoadObjectFile(path), nullptr);
}

TEST_F(KvaDocObjectsTest, DamagedMissingAndEmptyFilesGiveNullWithoutAPrompt)
{
    m_library.PassThrough();
    {
        // The temporary streams close at the end of their statements, so both files are complete
        // on disk before the loop reads them. The first breaks off inside a node, the second has
        // no content at all.
        std::ofstream(PathOf("damaged.vcd")) << "#VRML V2.0 utf8\nTransform { children [ Shape { geometry";
        std::ofstream(PathOf("empty.vcd"));
    }
    for (const char* name : {"damaged.vcd", "missing.vcd", "empty.vcd"}) {
        SCOPED_TRACE(name);
        // No message box is scripted, since the loader reports failure through null alone.
        // EditObjectFile passes that on as false and must not have entered the edit mode.
        EXPECT_EQ(LoadObjectFile(QPathOf(name)), nullptr);
        EXPECT_FALSE(Doc().EditObjectFile(QPathOf(name), QStringLiteral("X"), QString()));
        EXPECT_EQ(Doc().GetEditedObject(), nullptr);
    }
}

TEST_F(KvaDocObjectsTest, AFailedWriteGivesFalseAndTheOldFileStays)
{
    m_library.PassThrough();
    auto chair = MakeNamedPosit("Chair");
    Link(chair.get(), MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    const QString path = QPathOf("kept.vcd");
    ASSERT_TRUE(SaveObjectFile(chair.get(), path, FALSE));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // QFile refuses to open a file that is already open, and the same object is opened again after
    // the failed save.
    file.close();
    // A second fake library stands in front of m_library for as long as it lives, and a write
    // through it gives -5.
    CFakeSceneLibrary failing;
    failing.m_writeResult = -5;
    // The object now differs from the saved file, so a save that got through in spite of the error
    // would change the bytes compared below.
    Link(chair.get(), MakeBoxFaceset({2, 2, 2}, {3, 3, 3}));
    EXPECT_FALSE(SaveObjectFile(chair.get(), path, FALSE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// ---- object edit mode ----------------------------------------------------------------------

TEST_F(KvaDocObjectsTest, EnteringShowsTheObjectAloneWithItsOwnLogAndTheFreeCameraAtItsCentre)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {2, 4, 6});
    Doc().SetCurrentNode(chair);
    CCameraNode* sceneCamera = Doc().GetActiveCamera();
    m_hints.clear();
    // The mode edits a copy under a working root of its own, so the chair in the scene stays
    // untouched until the mode is left.
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    CPositNode* edited = Doc().GetEditedObject();
    ASSERT_NE(edited, nullptr);
    EXPECT_NE(edited, chair);
    EXPECT_EQ(Doc().GetCurrentNode(), edited);
    // One hint covers the new root, the new camera and the new current node; separate hints for
    // them would make the size larger than 1.
    ASSERT_EQ(m_hints.size(), 1u);
    EXPECT_EQ(m_hints[0].hint, kHintNewRoot);
    EXPECT_EQ(HintNumberOf(m_hints[0].record), kNewRootEnterObject);
    EXPECT_EQ(Doc().GetWorkingRoot(), edited->GetParent());
    CCameraNode* camera = Doc().GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera, sceneCamera);
    EXPECT_TRUE(camera->IsFree());
    // The box reaches from 0 to (2, 4, 6), so its centre has y = 2 and z = 3.
    EXPECT_EQ(camera->GetFrame().O.y, 2.0);
    EXPECT_EQ(camera->GetFrame().O.z, 3.0);
    EXPECT_NE(GetCurrentUndoManager(), &AppLog());
    // Entering changes the root and the log but not the scene, so it must not mark the document as
    // modified.
    EXPECT_FALSE(Doc().IsModified());

    // Undo and redo reach only the object's edits.
    EditObject(edited);
    // The edit went into the object's log and the application's log stays empty, yet the document
    // counts as modified, because the flag follows the log in force.
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), 1);
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(KvaDocObjectsTest, LeavingAnEditedCopyIsOneStepThatUndoAndRedoReverse)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    // Dumps of the whole scene are compared instead of pointers, since leaving may put another
    // node in the place of the chair.
    const std::vector<uint8_t> start = DumpNode(*Root());
    Doc().SetCurrentNode(chair);
    CCameraNode* sceneCamera = Doc().GetActiveCamera();
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    EditObject(Doc().GetEditedObject());
    // Cleared here so that entry 0 is the first hint of leaving, not one from entering or editing.
    m_hints.clear();
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    EXPECT_EQ(Doc().GetEditedObject(), nullptr);
    EXPECT_EQ(GetCurrentUndoManager(), &AppLog());
    // However many steps the object's log held, the scene's log gets one, which swaps the whole
    // object.
    ASSERT_EQ(AppLog().GetUndoCount(), 1);
    EXPECT_EQ(UndoName(AppLog()), "Edit the Object");
    EXPECT_EQ(Doc().GetActiveCamera(), sceneCamera);
    ASSERT_FALSE(m_hints.empty());
    EXPECT_EQ(m_hints[0].hint, kHintNewRoot);
    EXPECT_EQ(HintNumberOf(m_hints[0].record), kNewRootLeaveObject);
    const std::vector<uint8_t> edited = DumpNode(*Root());
    EXPECT_NE(edited, start);
    EXPECT_TRUE(Doc().IsModified());
    // The object's log is out of use by now, so this one step has to carry both states of the
    // object for undo and redo.
    AppLog().Undo();
    EXPECT_EQ(DumpNode(*Root()), start);
    AppLog().Redo();
    EXPECT_EQ(DumpNode(*Root()), edited);
}

TEST_F(KvaDocObjectsTest, LeavingWithoutChangesRestoresEverythingAndRecordsNothing)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    const std::vector<uint8_t> start = DumpNode(*Root());
    Doc().SetCurrentNode(chair);
    CCameraNode* sceneCamera = Doc().GetActiveCamera();
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    // With nothing recorded in the object's log the copy is dropped, and the chair, still in the
    // scene, becomes current again together with the scene's camera.
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    EXPECT_EQ(DumpNode(*Root()), start);
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    EXPECT_EQ(Doc().GetCurrentNode(), chair);
    EXPECT_EQ(Doc().GetActiveCamera(), sceneCamera);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(KvaDocObjectsTest, EnteringAnObjectInsideTheEditedCopyWritesTheCopyBackFirst)
{
    CPositNode* table = AddObject(Root(), "Table", {0, 0, 0}, {1, 1, 1});
    AddChild(table, MakeNamedPosit("Leg"));
    // AddChild recorded the leg, and that step would be counted along with the one checked below.
    AppLog().Clear();
    ASSERT_TRUE(Doc().BeginObjectEdit(table));
    auto* leg = static_cast<CPositNode*>(ChildrenOf(Doc().GetEditedObject()).back());
    ASSERT_EQ(leg->GetType(), kNodePosit);
    m_hints.clear();
    // The leg belongs to the edited copy of the table, not to the scene. Writing the copy back
    // first turns the leg into a scene node that the new edit can use as its source. That takes an
    // undo step even though the table itself was not changed.
    ASSERT_TRUE(Doc().BeginObjectEdit(leg));
    ASSERT_EQ(AppLog().GetUndoCount(), 1);
    EXPECT_EQ(UndoName(AppLog()), "Edit the Object");
    ASSERT_FALSE(m_hints.empty());
    EXPECT_EQ(m_hints.back().hint, kHintNewRoot);
    // The last hint gives the code for a whole new scene root, not the one for entering an object,
    // because the views have to take in the written-back table and the new edit at once.
    EXPECT_EQ(HintNumberOf(m_hints.back().record), kNewRootScene);
    ASSERT_NE(Doc().GetEditedObject(), nullptr);
    EXPECT_EQ(*Doc().GetEditedObject()->GetName(), "Leg");
    // The written-back table holds the leg that is now the source.
    EXPECT_TRUE(IsDescendantOf(leg, Root()));
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
}

TEST_F(KvaDocObjectsTest, TheSizeTestLimitsXAndYOnly)
{
    struct Case {
        CVector3 max;
        bool accepted;
    };
    // 800 along X passes and 1200 does not, while 1200 along Z is accepted, so the depth is not
    // part of the test.
    const Case cases[] = {
        {{1200, 1, 1}, false},
        {{1, 1, 1200}, true},
        {{800, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max.x);
        CPositNode* object = AddObject(Root(), "Block", {0, 0, 0}, {1, 1, 1});
        ASSERT_TRUE(Doc().BeginObjectEdit(object));
        CUndoManager* log = GetCurrentUndoManager();
        log->BeginGroup(IDS_UNDO_CREATE_OBJECT);
        AddChild(Doc().GetEditedObject(), MakeBoxFaceset({0, 0, 0}, c.max));
        log->EndGroup();
        Doc().UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        if (!c.accepted) {
            // A refusal must leave the mode fully intact: the object is still being edited, the
            // same log is in force and its one step is still there to be undone.
            m_prompts.ExpectMessageBox(LoadString(IDS_OBJECT_TOO_LARGE), IDOK);
            EXPECT_FALSE(Doc().EndObjectEdit(TRUE));
            EXPECT_NE(Doc().GetEditedObject(), nullptr);
            EXPECT_EQ(GetCurrentUndoManager(), log);
            EXPECT_EQ(log->GetUndoCount(), 1);
            // Taking the edit back lets it go.
            log->Undo();
            // Undo alone does not tell the document; this hint brings the modified state back in
            // line before the mode is left.
            Doc().UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        }
        // Reached by both kinds of case: accepted sizes leave at once, the refused one after its
        // edit was taken back.
        EXPECT_TRUE(Doc().EndObjectEdit(TRUE));
        EXPECT_EQ(Doc().GetEditedObject(), nullptr);
    }
}

class KvaDocInPlaceTest : public KvaDocObjectsTest {
protected:
    // A new object edited in place, given a box.
    void EnterChanged()
    {
        // OnNewObject works from the current node, so the root is made current for the finished
        // object to end up under.
        Doc().SetCurrentNode(Root());
        Doc().OnNewObject();
        // A failed ASSERT returns from this helper alone; the test that called it would carry on.
        ASSERT_NE(Doc().GetEditedObject(), nullptr);
        EXPECT_TRUE(Doc().IsEditedInPlace());
        EXPECT_EQ(*Doc().GetEditedObject()->GetName(), "Object");
        EditObject(Doc().GetEditedObject());
    }
};

TEST_F(KvaDocInPlaceTest, LeavingWithSceneInsertsTheObjectAsOneStep)
{
    Gallery();
    EnterChanged();
    CScriptedDialogs dialogs;
    // An object edited in place has no source in the scene to be written back to, so leaving the
    // mode has to ask where it should go.
    dialogs.Expect(IDD_SAVE_OBJECT_ASK, SaveTo(kSaveToScene));
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    ASSERT_EQ(AppLog().GetUndoCount(), 1);
    EXPECT_EQ(UndoName(AppLog()), "Insert the Object");
    // The inserted object is looked up through the current node, which leaving the mode sets to
    // it, under the root from which the edit was started.
    auto* current = Doc().GetCurrentNode();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetParent(), Root());
    EXPECT_EQ(*static_cast<CPositNode*>(current)->GetName(), "Object");
}

TEST_F(KvaDocInPlaceTest, LeavingWithClipboardNoAndCancel)
{
    Gallery();
    EnterChanged();
    {
        // The scripts sit in blocks of their own, so that one set of dialog answers is gone before
        // the next is set up.
        CScriptedDialogs dialogs;
        dialogs.Expect(IDD_SAVE_OBJECT_ASK, IDCANCEL);
        // Cancel refuses the leaving itself: the object and its one undo step stay, and the
        // clipboard answer below works on the same edit.
        EXPECT_FALSE(Doc().EndObjectEdit(TRUE));
        EXPECT_NE(Doc().GetEditedObject(), nullptr);
        EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), 1);
    }
    {
        CScriptedDialogs dialogs;
        dialogs.Expect(IDD_SAVE_OBJECT_ASK, SaveTo(kSaveToClipboard));
        ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    }
    // The clipboard takes the object with its box as the one child. The scene does not change, so
    // its log stays empty and the root becomes current again.
    ASSERT_NE(Doc().GetClipboardObject(), nullptr);
    EXPECT_EQ(ChildrenOf(static_cast<CGroupNode*>(Doc().GetClipboardObject())).size(), 1u);
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    EXPECT_EQ(Doc().GetCurrentNode(), Root());

    EnterChanged();
    {
        CScriptedDialogs dialogs;
        // No throws the object away: no undo step and no new child of the root.
        dialogs.Expect(IDD_SAVE_OBJECT_ASK, IDNO);
        ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    }
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    EXPECT_EQ(ChildrenOf(Root()).size(), 1u);  // the free camera only
}

TEST_F(KvaDocInPlaceTest, LeavingToTheGalleryWritesIntoTheCategoryAndAFailedWriteKeepsTheEdit)
{
    m_library.PassThrough();
    Gallery();
    EnterChanged();
    {
        // Lives just for this block, so the second attempt below writes through m_library again
        // and succeeds.
        CFakeSceneLibrary failing;
        failing.m_writeResult = -5;
        CScriptedDialogs dialogs;
        dialogs.Expect(IDD_SAVE_OBJECT_ASK, SaveTo(kSaveToGallery, QStringLiteral("Stool"), QStringLiteral("Chairs")));
        m_prompts.ExpectMessageBox(LoadString(IDS_CANT_SAVE_OBJECT), IDOK);
        // A failed write must not cost the user the object: the mode, the undo step and the box
        // all remain, and the gallery is not told about a new file.
        EXPECT_FALSE(Doc().EndObjectEdit(TRUE));
        ASSERT_NE(Doc().GetEditedObject(), nullptr);
        EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), 1);
        EXPECT_EQ(ChildrenOf(Doc().GetEditedObject()).size(), 1u);
        EXPECT_EQ(Gallery().m_nSelectNew, 0);
    }
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_OBJECT_ASK, SaveTo(kSaveToGallery, QStringLiteral("Stool"), QStringLiteral("Chairs")));
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    EXPECT_EQ(Doc().GetEditedObject(), nullptr);
    EXPECT_EQ(Gallery().m_nSelectNew, 1);
    // The path is made from the gallery folder, the category as a folder and the name with ".vcd".
    // "Chairs" and "Stool" thus give gallery/Chairs/Stool.vcd.
    std::unique_ptr<CPositNode> back = LoadObjectFile(QPathOf("gallery/Chairs/Stool.vcd"));
    ASSERT_NE(back, nullptr);
    // An object that goes to the gallery leaves the scene as it was, so there is nothing to undo.
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
}

TEST_F(KvaDocInPlaceTest, WithoutAGalleryTheAskFormChoosesSceneAndDisablesTheGallery)
{
    // Gallery() is not called in this test, so the form has to open with the scene chosen and the
    // gallery choice switched off.
    EnterChanged();
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_OBJECT_ASK, [](CDialog& dialog) {
        EXPECT_FALSE(dialog.GetDlgItem(IDC_SAVE_TO_GALLERY)->isEnabled());
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_SAVE_TO_SCENE))->isChecked());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_OBJECT_NAME)->isEnabled());
        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    EXPECT_EQ(UndoName(AppLog()), "Insert the Object");
}

TEST_F(KvaDocObjectsTest, SavingAndClosingLeaveTheModeFirst)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    EditObject(Doc().GetEditedObject());
    // The scene question comes only after the mode was left with the edit in the scene.
    QString question;
    AfxFormatString1(question, AFX_IDP_ASK_TO_SAVE, Doc().GetTitle());
    // No is a full answer: SaveModified gives TRUE without saving. The step from leaving the mode
    // is still in the scene's log afterwards.
    m_prompts.ExpectMessageBox(question, IDNO);
    EXPECT_TRUE(Doc().SaveModified());
    EXPECT_EQ(Doc().GetEditedObject(), nullptr);
    EXPECT_EQ(UndoName(AppLog()), "Edit the Object");
}

// LockWorkingRoot lets another thread read the working root while the document goes on. Leaving
// the mode deletes that root, so EndObjectEdit has to wait until the lock is given back.
TEST_F(KvaDocObjectsTest, AReaderHoldingTheWorkingRootDelaysItsDeletion)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread reader([&] {
        CKvaDoc::CLockedRoot root = Doc().LockWorkingRoot();
        ASSERT_TRUE(root);
        // Set after the lock is taken. The main thread waits for it, as EndObjectEdit could
        // otherwise finish before the reader holds anything.
        holding = true;
        while (!release)
            std::this_thread::yield();
        // Still reachable: the document waits for the lock before deleting it.
        EXPECT_EQ(root.Get()->GetType(), kNodeRoot);
        EXPECT_FALSE(root.Get()->GetChildren().IsEmpty());
    });
    while (!holding)
        std::this_thread::yield();
    // The main thread will be blocked inside EndObjectEdit, so a third thread has to let the
    // reader go. The 50 ms give EndObjectEdit time to reach its wait.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    EXPECT_TRUE(Doc().EndObjectEdit(TRUE));
    reader.join();
    releaser.join();
    // With the mode left, the working root is the scene root again, and a new lock can be had
    // because the reader's was given back when its thread ended.
    CKvaDoc::CLockedRoot after = Doc().LockWorkingRoot();
    EXPECT_EQ(after.Get(), Root());
}

// ---- commands ------------------------------------------------------------------------------

TEST_F(KvaDocObjectsTest, TheEnablingOfTheObjectCommands)
{
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    // The four answers stand for no current node, the scene root, an object in the scene, and the
    // copy inside the edit mode.
    struct Row {
        UINT nID;
        BOOL none, root, object, edited;
    };
    const Row rows[] = {
        {ID_EDIT_COPY, FALSE, FALSE, TRUE, FALSE},   {ID_OBJECT_COPY, FALSE, FALSE, TRUE, FALSE},
        {ID_EDIT_CUT, FALSE, FALSE, TRUE, FALSE},    {ID_OBJECT_CUT, FALSE, FALSE, TRUE, FALSE},
        {ID_EDIT_CLEAR, FALSE, FALSE, TRUE, FALSE},  {ID_OBJECT_REMOVE, FALSE, FALSE, TRUE, FALSE},
        {ID_OBJECT_SAVE, FALSE, FALSE, TRUE, TRUE},  {ID_OBJECT_EDIT, FALSE, FALSE, TRUE, TRUE},
        {ID_OBJECT_LINK_URL, FALSE, FALSE, TRUE, TRUE}, {ID_OBJECT_REMOVE_URL, FALSE, FALSE, FALSE, FALSE},
        {ID_NEW_OBJECT, TRUE, TRUE, TRUE, TRUE},     {ID_USE_TEXTURE, TRUE, TRUE, TRUE, TRUE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nID);
        Doc().SetCurrentNode(nullptr);
        EXPECT_EQ(Enabled(row.nID), row.none);
        Doc().SetCurrentNode(Root());
        EXPECT_EQ(Enabled(row.nID), row.root);
        Doc().SetCurrentNode(chair);
        EXPECT_EQ(Enabled(row.nID), row.object);
        ASSERT_TRUE(Doc().BeginObjectEdit(chair));
        // Entering the mode made the edited copy current, so no call of SetCurrentNode is needed
        // here.
        EXPECT_EQ(Enabled(row.nID), row.edited);
        // Nothing was edited, so leaving drops the copy and the chair pointer stays good for the
        // next row.
        ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
    }
    // Paste: an empty clipboard, then an object with a child.
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    // An object without children has nothing to paste and counts like an empty clipboard.
    Doc().SetClipboardObject(MakeNamedPosit("Empty"));
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    Doc().SetCurrentNode(chair);
    Doc().OnEditCopy();
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    // Remove URL once there is a link.
    chair->SetUrl(std::string_view("http://a/"), std::nullopt);
    EXPECT_TRUE(Enabled(ID_OBJECT_REMOVE_URL));
}

TEST_F(KvaDocObjectsTest, CutMakesTheRoomCurrentAndDeleteOfARoomTheRoot)
{
    CPositNode* room = AddObject(Root(), "Room", {0, 0, 0}, {1, 1, 1});
    CPositNode* lamp = AddObject(room, "Lamp", {0, 0, 0}, {1, 1, 1});
    Doc().SetCurrentNode(lamp);
    Doc().OnEditCut();
    // The removed node cannot stay current, so its parent takes over: the room after the lamp, and
    // the root after the room.
    EXPECT_EQ(Doc().GetCurrentNode(), room);
    EXPECT_EQ(UndoName(AppLog()), "Cutting the Object");
    ASSERT_NE(Doc().GetClipboardObject(), nullptr);
    Doc().OnEditClear();
    EXPECT_EQ(Doc().GetCurrentNode(), Root());
    EXPECT_EQ(UndoName(AppLog()), "Removing the Object");
    EXPECT_EQ(AppLog().GetUndoCount(), 2);
    // Nothing on the root, the editing root and the edited object.
    Doc().OnEditClear();
    // The current node is the root now, which cannot be deleted, so the count stays at 2.
    EXPECT_EQ(AppLog().GetUndoCount(), 2);
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    // The edited object is current right after entering. Deleting it, or the working root tried
    // next, would leave the mode without the object it is editing.
    Doc().OnEditClear();
    Doc().SetCurrentNode(Doc().GetWorkingRoot());
    Doc().OnEditClear();
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), 0);
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
}

TEST_F(KvaDocObjectsTest, PasteTwiceGivesTwoCopiesAtTheSamePlaceWithTheirOwnNames)
{
    CFrame frame = kIdentityFrame;
    frame.O = {4, 0, 1};
    CPositNode* lamp = AddObject(Root(), "Lamp", {0, 0, 0}, {1, 1, 1}, frame);
    Doc().SetCurrentNode(lamp);
    Doc().OnEditCopy();
    // Copying fills the clipboard and leaves the scene alone, so it is not an undo step.
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    Doc().SetCurrentNode(Root());
    Doc().OnEditPaste();
    auto* first = static_cast<CPositNode*>(Doc().GetCurrentNode());
    // The first paste made its copy current. Going back to the root gives the second paste the
    // same parent and starting point.
    Doc().SetCurrentNode(Root());
    Doc().OnEditPaste();
    auto* second = static_cast<CPositNode*>(Doc().GetCurrentNode());
    ASSERT_NE(first, second);
    EXPECT_EQ(first->GetTransform().O, frame.O);
    EXPECT_EQ(second->GetTransform().O, frame.O);
    EXPECT_NE(*first->GetName(), *second->GetName());
    // The original still holds the name "Lamp", so the first copy has to take another name and the
    // second one a third.
    EXPECT_NE(*first->GetName(), "Lamp");
    EXPECT_EQ(AppLog().GetUndoCount(), 2);
}

TEST_F(KvaDocObjectsTest, NewObjectInsideTheModeIsOneCreatingStep)
{
    Doc().OnNewObject();
    CPositNode* edited = Doc().GetEditedObject();
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(edited->GetChildren().IsEmpty());
    // Outside the mode the command opened an empty object for editing. Inside it, the same command
    // adds a child to that object as a step in the object's log.
    Doc().OnNewObject();
    ASSERT_EQ(GetCurrentUndoManager()->GetUndoCount(), 1);
    EXPECT_EQ(UndoName(*GetCurrentUndoManager()), "Creating the Object");
    auto* added = static_cast<CPositNode*>(Doc().GetCurrentNode());
    EXPECT_EQ(added->GetParent(), edited);
    ASSERT_TRUE(added->GetName());
    // The object being edited is already called "Object", so the child gets a name of its own.
    EXPECT_NE(*added->GetName(), "Object");
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_OBJECT_ASK, IDNO);
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
}

TEST_F(KvaDocObjectsTest, LinkUrlAndRemoveUrlAreOneStepEachWithHintSeven)
{
    CPositNode* lamp = AddObject(Root(), "Lamp", {0, 0, 0}, {1, 1, 1});
    Doc().SetCurrentNode(lamp);
    {
        CScriptedDialogs dialogs;
        dialogs.Expect(IDD_LINK_SHORTCUT, [](CDialog& dialog) {
            auto* url = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LINK_URL));
            auto* description = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LINK_DESCRIPTION));
            // Both fields stop at 255 characters, checked on the controls themselves before the
            // text is set.
            EXPECT_EQ(url->maxLength(), 255);
            EXPECT_EQ(description->maxLength(), 255);
            url->setText(QStringLiteral("http://example.org/lamp"));
            description->setText(QStringLiteral("The lamp"));
            ClickDlgButton(dialog, IDOK);
            return IDCANCEL;
        });
        m_hints.clear();
        Doc().OnObjectLinkUrl();
    }
    EXPECT_EQ(*lamp->GetUrl(), "http://example.org/lamp");
    EXPECT_EQ(*lamp->GetUrlDescription(), "The lamp");
    EXPECT_EQ(UndoName(AppLog()), "Link URL");
    // The exact list shows that a link change sends one hint of its own and no structure hint.
    EXPECT_EQ(Hints(), (std::vector<LPARAM>{kHintLink}));
    {
        // An empty URL removes the link and its description.
        CScriptedDialogs dialogs;
        dialogs.Expect(IDD_LINK_SHORTCUT, [](CDialog& dialog) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LINK_URL))->text(),
                      QStringLiteral("http://example.org/lamp"));
            qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LINK_URL))->clear();
            ClickDlgButton(dialog, IDOK);
            return IDCANCEL;
        });
        Doc().OnObjectLinkUrl();
    }
    EXPECT_FALSE(lamp->GetUrl());
    EXPECT_FALSE(lamp->GetUrlDescription());
    // Takes the removal back, so that the separate remove command below has a link to work on.
    AppLog().Undo();
    EXPECT_TRUE(lamp->GetUrl());
    m_hints.clear();
    Doc().OnObjectRemoveUrl();
    EXPECT_FALSE(lamp->GetUrl());
    EXPECT_EQ(UndoName(AppLog()), "Unlink URL");
    EXPECT_EQ(Hints(), (std::vector<LPARAM>{kHintLink}));
}

TEST_F(KvaDocObjectsTest, UseTextureFlipsAndChecks)
{
    // Expects the mode to start at 0: the first call turns it on and the second one off again. The
    // menu check mark has to follow the same value.
    for (int expected : {1, 0}) {
        Doc().OnUseTexture();
        EXPECT_EQ(CKvaDoc::s_nTextureMode, expected);
        CCmdUI state;
        state.m_nID = ID_USE_TEXTURE;
        state.DoUpdate(&Doc(), FALSE);
        EXPECT_EQ(state.m_nCheck, expected);
    }
}

// ---- the Save Object dialog ----------------------------------------------------------------

TEST(ValidateObjectNameTest, RefusedCharactersAndLeadingDigits)
{
    // Each character is set between two letters, so it alone can be the reason for the refusal.
    // FALSE asks for the verdict without a message box, so no prompts are scripted.
    for (const QChar c : QStringLiteral(" \t\\/:?*<>|.,{}[]+'\"#")) {
        SCOPED_TRACE(QString(c).toStdString());
        EXPECT_FALSE(ValidateObjectName(QStringLiteral("a") + c + QStringLiteral("b"), FALSE));
    }
    // A digit is refused at the start of a name and allowed later on, as "Chairs3" shows.
    EXPECT_FALSE(ValidateObjectName(QStringLiteral("3Chairs"), FALSE));
    EXPECT_TRUE(ValidateObjectName(QStringLiteral("Chairs3"), FALSE));
    // An empty name passes here; the save form checks for it separately and has its own message.
    EXPECT_TRUE(ValidateObjectName(QString(), FALSE));
}

TEST_F(KvaDocObjectsTest, ValidateObjectNameNamesTheFirstRefusedCharacter)
{
    const struct {
        const char* name;
        const char* shown;
    } rows[] = {{"Table 1", " "}, {"3Chairs", "3"}, {"Lamp#2", "#"}};
    for (const auto& row : rows) {
        QString expected;
        AfxFormatString1(expected, IDS_ILLEGAL_OBJECT_NAME, QString::fromLatin1(row.shown));
        m_prompts.ExpectMessageBox(expected, IDOK);
        EXPECT_FALSE(ValidateObjectName(QString::fromLatin1(row.name), TRUE));
    }
}

TEST_F(KvaDocObjectsTest, SaveObjectAsWritesIntoTheGalleryAndRenamesTheEditedObject)
{
    m_library.PassThrough();
    Gallery();
    CPositNode* chair = AddObject(Root(), "Chair", {0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(Doc().BeginObjectEdit(chair));
    CPositNode* edited = Doc().GetEditedObject();
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_OBJECT, [](CDialog& dialog) {
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_OBJECT_CATEGORY));
        EXPECT_EQ(combo->count(), 2);
        // An empty category took the remembered default.
        EXPECT_EQ(combo->currentText(), QStringLiteral("User"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_OBJECT_NAME))->text(), QStringLiteral("Chair"));
        // Builds the usual save action and runs it at once on this dialog, after the checks of
        // what the form showed when it opened.
        return SaveTo(kSaveToGallery, QStringLiteral("Armchair"), QStringLiteral("Chairs"))(dialog);
    });
    m_hints.clear();
    ASSERT_TRUE(SaveObjectAs(&Doc(), edited));
    EXPECT_TRUE(QFile::exists(QPathOf("gallery/Chairs/Armchair.vcd")));
    // The category used for this save becomes the default that the form offers the next time.
    EXPECT_EQ(Gallery().m_default, QStringLiteral("Chairs"));
    EXPECT_EQ(*edited->GetName(), "Armchair");
    // The new name is an ordinary undo step in the log in force, here that of the edited object,
    // and it is sent to the views as one rename hint.
    ASSERT_EQ(GetCurrentUndoManager()->GetUndoCount(), 1);
    EXPECT_EQ(UndoName(*GetCurrentUndoManager()), "Rename the Object");
    EXPECT_EQ(Hints(), (std::vector<LPARAM>{kHintRename}));
    GetCurrentUndoManager()->Undo();
    EXPECT_EQ(*edited->GetName(), "Chair");
    // The rename has been undone, so the mode is left without changes.
    ASSERT_TRUE(Doc().EndObjectEdit(TRUE));
}

TEST_F(KvaDocInPlaceTest, SavingAnInPlaceObjectLeavesTheDocumentUnmodifiedThroughTheNextHint)
{
    m_library.PassThrough();
    Gallery();
    EnterChanged();
    ASSERT_TRUE(Doc().IsModified());
    CScriptedDialogs dialogs;
    // Saves under the name the object already has, "Object".
    dialogs.Expect(IDD_SAVE_OBJECT, SaveTo(kSaveToGallery, QStringLiteral("Object"), QStringLiteral("Lamps")));
    ASSERT_TRUE(SaveObjectAs(&Doc(), Doc().GetEditedObject()));
    // Hint 1 makes the document compare itself with the log again. The save must have moved the
    // saved point, since a flag that was merely cleared would come back here.
    Doc().UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_FALSE(Doc().IsModified());
    // Leaving asks nothing now.
    EXPECT_TRUE(Doc().EndObjectEdit(TRUE));
}

TEST_F(KvaDocObjectsTest, TheSaveFormWithoutAGalleryShowsTheFolderMessageAndCancels)
{
    // The gallery exists but has no list to offer, so the form reports that and ends with
    // IDCANCEL; no dialog action is scripted for it.
    Gallery().m_bHasList = false;
    m_prompts.ExpectMessageBox(LoadString(IDS_NO_OBJECTS_FOLDER), IDOK);
    CSaveObjectDialog dialog(QStringLiteral("Chair"), QString(), FALSE);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(KvaDocObjectsTest, TheSaveFormRefusesAnEmptyNameAndCategoryAndAsksBeforeOverwriting)
{
    Gallery();
    QDir().mkpath(QPathOf("gallery/Chairs"));
    // The file just has to exist for the overwrite question; its content is not read.
    std::ofstream(PathOf("gallery/Chairs/Old.vcd")) << "x";
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_OBJECT, [this](CDialog& dialog) {
        auto* name = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_OBJECT_NAME));
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_OBJECT_CATEGORY));
        name->clear();
        // Each answer is scripted right before the click that brings up its message. The clicks go
        // through the checks in order: empty name, empty category, then a file that is already
        // there.
        m_prompts.ExpectMessageBox(LoadString(IDS_OBJECT_NAME_EMPTY), IDOK);
        ClickDlgButton(dialog, IDOK);
        // A refused OK must leave the form open, so that the user can correct the entry.
        EXPECT_FALSE(dialog.IsEnded());
        name->setText(QStringLiteral("Old"));
        combo->setEditText(QString());
        m_prompts.ExpectMessageBox(LoadString(IDS_OBJECT_NAME_EMPTY), IDOK);
        ClickDlgButton(dialog, IDOK);
        EXPECT_FALSE(dialog.IsEnded());
        combo->setEditText(QStringLiteral("Chairs"));
        QString question;
        AfxFormatString1(question, IDS_OBJECT_EXISTS, QStringLiteral("Old"));
        m_prompts.ExpectMessageBox(question, IDNO);
        // Answering No to the overwrite question returns to the form with its entries kept; the
        // same click followed by Yes then ends it.
        ClickDlgButton(dialog, IDOK);
        EXPECT_FALSE(dialog.IsEnded());
        m_prompts.ExpectMessageBox(question, IDYES);
        ClickDlgButton(dialog, IDOK);
        EXPECT_TRUE(dialog.IsEnded());
        return IDCANCEL;
    });
    CSaveObjectDialog dialog(QStringLiteral("Chair"), QString(), FALSE);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strPath, QPathOf("gallery/Chairs/Old.vcd"));
}

TEST_F(KvaDocObjectsTest, AGalleryWithoutCategoriesSavesIntoItsFolder)
{
    Gallery().m_categories.clear();
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_OBJECT, [](CDialog& dialog) {
        // Without categories there is nothing to choose. OK is accepted with the category left
        // empty, and the path has no folder between the gallery and the file name.
        EXPECT_FALSE(dialog.GetDlgItem(IDC_OBJECT_CATEGORY)->isEnabled());
        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    CSaveObjectDialog dialog(QStringLiteral("Chair"), QString(), FALSE);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strPath, QPathOf("gallery/Chair.vcd"));
}

TEST_F(KvaDocObjectsTest, TheAskFormWithSceneAndAnEmptyNamePasses)
{
    Gallery();
    CScriptedDialogs dialogs;
    // Neither name nor category is typed in. The name is required for a gallery file, not for an
    // object that goes into the scene, so OK has to pass with the field empty.
    dialogs.Expect(IDD_SAVE_OBJECT_ASK, SaveTo(kSaveToScene));
    CSaveObjectDialog dialog(QString(), QStringLiteral("Chairs"), TRUE);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nDestination, kSaveToScene);
}

} // namespace
} // namespace vireon::test
