/*
 * Checks what happens to a document's contents and to the general settings around them. The first
 * tests delete or replace the scene and look at what goes with it: the root that a reader may have
 * locked, the clipboard object, the tool shape's reference and the undo history. The others move
 * the settings between the profile file and the static fields of CKvaDoc, with the undo limit kept
 * in the undo manager. Those statics outlive a test, so they rely on the fixture setting them to
 * known values beforehand.
 */
#include "tests/doc/KvaDocFixture.h"

#include "model/ShapeDescription.h"
#include "platform/StringTable.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QSettings>

#include <atomic>
#include <chrono>
#include <thread>

namespace vireon::test {
namespace {

// ---- DeleteContents ---------------------------------------------------------------------

TEST_F(KvaDocTest, AReaderHoldingTheRootsLockDelaysTheDeletion)
{
    CTestDoc& doc = NewDoc(0);
    // The two flags order the threads: locked tells the main thread that the reader has the root,
    // and released records that the reader was done with it.
    std::atomic<bool> locked = false;
    std::atomic<bool> released = false;
    std::thread reader([&] {
        CKvaDoc::CLockedRoot root = doc.LockSceneRoot();
        ASSERT_TRUE(root);
        locked = true;
        // The pause gives DeleteContents time to arrive while the lock is held; reading the node
        // type afterwards shows that the root was not deleted meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(root.Get()->GetType(), kNodeRoot);
        // This is set while the lock is still held, as root is destroyed only when the lambda
        // ends. A deletion that waits for the lock therefore cannot return before the flag is
        // true.
        released = true;
    });
    while (!locked)
        std::this_thread::yield();
    doc.DeleteContents();
    // This has to be checked before the join, after which the flag would be true even if the
    // deletion had not waited.
    EXPECT_TRUE(released);
    EXPECT_EQ(doc.GetSceneRoot(), nullptr);
    reader.join();
    // Once the scene is gone a reader finds nothing to lock.
    EXPECT_FALSE(doc.LockSceneRoot());
}

TEST_F(KvaDocTest, DeleteContentsDeletesTheClipboardObjectAndReleasesTheToolShape)
{
    CTestDoc& doc = NewDoc(0);
    auto clip = MakePosit();
    // The document takes ownership of the node below, so the watch is what tells the test about
    // the deletion: it reads null once the node is gone.
    CWatchedNodePtr<CSceneNode> watch(clip.get());
    doc.SetClipboardObject(std::move(clip));
    auto* shape = new CShapeDescription;
    doc.SetToolShape(shape);
    // One reference belongs to the test from the creation and the document adds the second.
    // Deleting the contents gives back only the document's, which leaves 1 for the test to
    // release.
    EXPECT_EQ(shape->GetRefCount(), 2);
    doc.DeleteContents();
    EXPECT_EQ(watch.Get(), nullptr);
    EXPECT_EQ(doc.GetClipboardObject(), nullptr);
    EXPECT_EQ(doc.GetToolShape(), nullptr);
    EXPECT_EQ(shape->GetRefCount(), 1);
    shape->Release();

    // The built-in Cube outlives any release.
    CShapeDescription* cube = CShapeDescription::GetCube();
    doc.SetToolShape(cube);
    doc.DeleteContents();
    // The document has dropped its reference by now; the same pointer and a readable name show
    // that the shape was not destroyed with it.
    EXPECT_EQ(CShapeDescription::GetCube(), cube);
    EXPECT_EQ(cube->m_name, "Cube");
    EXPECT_EQ(doc.GetGalleryShape(), cube);
}

TEST_F(KvaDocTest, TheUndoLogIsClearedWhenTheSceneIsReplacedAndOnNoOtherPath)
{
    // Only next.wrl is given a scene to build; absent.wrl has no script, and opening it must fail
    // with the message expected below.
    m_library.Script(PathOf("next.wrl"), CFakeSceneLibrary::Builds());
    CTestDoc& doc = NewDoc(1);
    RecordedEdit();
    ASSERT_TRUE(doc.OnSaveDocument(QPathOf("saved.wrl")));
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), 1) << "a save keeps the history";
    {
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(QStringLiteral("Cannot open the scene %1.").arg(QPathOf("absent.wrl")), IDOK);
        EXPECT_FALSE(doc.OpenDocument(QPathOf("absent.wrl")));
    }
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), 1) << "a failed open keeps the history";
    ASSERT_TRUE(doc.NewDocument());
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), 0) << "New";
    // New has emptied the history, so another edit is needed for the zero after Open to prove
    // anything.
    RecordedEdit();
    ASSERT_TRUE(doc.OpenDocument(QPathOf("next.wrl")));
    EXPECT_EQ(m_globals.Undo().GetUndoCount(), 0) << "Open";
    // The saved marker follows the cleared log, so the opened scene's saved state is the log's
    // current state.
    EXPECT_EQ(doc.GetSavedUndoMarker(), m_globals.Undo().GetState());
}

// ---- settings ---------------------------------------------------------------------------

TEST_F(KvaDocTest, TheGeneralSettingsRoundTripThroughTheProfile)
{
    std::filesystem::create_directories(Path("Grounds"));
    // The values from here on differ from those the fixture sets, so a setting that was not saved
    // cannot pass by falling back to its default.
    CKvaDoc::s_strGround = QStringLiteral("meadow");
    CKvaDoc::s_strGroundPath = QPathOf("Grounds");
    CKvaDoc::s_strHtmlTemplate = QStringLiteral("<HTML>%Title%</HTML>");
    CKvaDoc::s_nPlayMidi = 0;
    CKvaDoc::s_nRepeatMidi = 0;
    CKvaDoc::s_nTextureMode = 1;
    CKvaDoc::s_nZipNewScenes = 1;
    CKvaDoc::s_nZipObjects = 1;
    CKvaDoc::s_nZipPublishes = 0;
    CKvaDoc::s_nNoviceUser = 0;
    m_globals.Undo().SetLimit(12);
    m_app->OpenProfile();
    CKvaDoc::SaveSettings();
    // The profile is closed before a separate QSettings object reads the same file.
    m_app->CloseProfile();
    {
        QSettings profile(m_app->GetProfileFilePath(), QSettings::IniFormat);
        EXPECT_EQ(profile.value(QStringLiteral("General/Ground")).toString(), QStringLiteral("meadow"));
        EXPECT_EQ(profile.value(QStringLiteral("General/UndoSize")).toString(), QStringLiteral("12"));
        EXPECT_EQ(profile.value(QStringLiteral("General/Texture Mode")).toString(), QStringLiteral("1"));
    }

    // Everything is now moved away from the saved values, so what is found after loading can only
    // have come from the profile.
    CKvaDoc::s_strGround.clear();
    CKvaDoc::s_strGroundPath.clear();
    CKvaDoc::s_strHtmlTemplate.clear();
    CKvaDoc::s_nPlayMidi = CKvaDoc::s_nRepeatMidi = 1;
    CKvaDoc::s_nTextureMode = CKvaDoc::s_nZipNewScenes = CKvaDoc::s_nZipObjects = 0;
    CKvaDoc::s_nZipPublishes = CKvaDoc::s_nNoviceUser = 1;
    m_globals.Undo().SetLimit(25);
    CKvaDoc::LoadSettings();
    EXPECT_EQ(CKvaDoc::s_strGround, QStringLiteral("meadow"));
    EXPECT_EQ(CKvaDoc::s_strGroundPath, QPathOf("Grounds"));
    EXPECT_EQ(CKvaDoc::s_strHtmlTemplate, QStringLiteral("<HTML>%Title%</HTML>"));
    EXPECT_EQ(CKvaDoc::s_nPlayMidi, 0);
    EXPECT_EQ(CKvaDoc::s_nRepeatMidi, 0);
    EXPECT_EQ(CKvaDoc::s_nTextureMode, 1);
    EXPECT_EQ(CKvaDoc::s_nZipNewScenes, 1);
    EXPECT_EQ(CKvaDoc::s_nZipObjects, 1);
    EXPECT_EQ(CKvaDoc::s_nZipPublishes, 0);
    EXPECT_EQ(CKvaDoc::s_nNoviceUser, 0);
    EXPECT_EQ(m_globals.Undo().GetLimit(), 12);
}

TEST_F(KvaDocTest, AnEmptyProfileGivesTheDefaults)
{
    CKvaDoc::LoadSettings();
    EXPECT_TRUE(CKvaDoc::s_strGround.isEmpty());
    // The fixture left this path empty, so loading itself fills in the default folder below the
    // program's.
    EXPECT_EQ(CKvaDoc::s_strGroundPath, QString::fromStdString(GetProgramDir()) + QStringLiteral("Ground"));
    EXPECT_EQ(CKvaDoc::s_strHtmlTemplate, LoadString(IDS_HTML_TEMPLATE));
    EXPECT_EQ(CKvaDoc::s_nPlayMidi, 1);
    EXPECT_EQ(CKvaDoc::s_nZipPublishes, 1);
    EXPECT_EQ(CKvaDoc::s_nNoviceUser, 1);
    EXPECT_EQ(CKvaDoc::s_nZipNewScenes, 0);
    EXPECT_EQ(m_globals.Undo().GetLimit(), 25);
}

TEST_F(KvaDocTest, UndoSizeSetsTheLimitOfBothLists)
{
    CTestDoc& doc = NewDoc(0);
    // An absent value means that the profile has no UndoSize entry. With 12 edits on either list,
    // a limit of 10 trims both to 10, the default of 25 leaves both at 12, and a negative size
    // counts as 0 and empties them.
    struct Case {
        std::optional<int> value;
        int limit;
        int undoCount;
        int redoCount;
    } cases[] = {
        {0, 0, 0, 0},
        {-3, 0, 0, 0},
        {10, 10, 10, 10},
        {std::nullopt, 25, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? *c.value : 999);
        ASSERT_TRUE(doc.NewDocument());
        // The previous case may have left a limit as low as 0, under which no edit would be kept;
        // 25 has room for all 24.
        m_globals.Undo().SetLimit(25);
        for (int i = 0; i < 24; ++i)
            RecordedEdit();
        // Undoing half of the 24 edits leaves 12 to undo and 12 to redo, so that trimming can be
        // seen on both lists.
        for (int i = 0; i < 12; ++i)
            m_globals.Undo().Undo();
        {
            // The block ends the QSettings object's life before the load, and its destructor
            // writes the pending change to the file.
            QSettings profile(m_app->GetProfileFilePath(), QSettings::IniFormat);
            if (c.value)
                profile.setValue(QStringLiteral("General/UndoSize"), QString::number(*c.value));
            else
                profile.remove(QStringLiteral("General/UndoSize"));
        }
        CKvaDoc::LoadSettings();
        EXPECT_EQ(m_globals.Undo().GetUndoList().GetLimit(), c.limit);
        EXPECT_EQ(m_globals.Undo().GetRedoList().GetLimit(), c.limit);
        EXPECT_EQ(m_globals.Undo().GetUndoCount(), c.undoCount);
        EXPECT_EQ(m_globals.Undo().GetRedoCount(), c.redoCount);
    }
}

} // namespace
} // namespace vireon::test
