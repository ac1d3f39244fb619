// Object > Text...: what the document does with the Add Text dialog's object for each of its
// destinations, and with Cancel. No render kit is current here, so the preview stays empty
// while the dialog works as usual.
#include "tests/doc/KvaDocFixture.h"

#include "doc/GlyphForgeDialog.h"
#include "doc/ObjectFile.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace vireon::test {
namespace {

// The fixture queues an answer for the dialog, sends the command to a fresh document, and leaves
// each test to look at the undo log, the hints, the clipboard object or the gallery. The dialog's
// settings are static and outlive a test, so SetUp saves them and starts from fresh ones, and
// TearDown puts the saved copy back.
class KvaDocTextCommandTest : public KvaDocTest {
protected:
    void SetUp() override
    {
        KvaDocTest::SetUp();
        m_saved = CGlyphForgeDialog::Settings();
        CGlyphForgeDialog::Settings() = CGlyphForgeSettings();
        CGlyphForgeDialog::Settings().font.faceName = "DejaVu Sans";
        Frame();
        NewDoc(1);
    }
    void TearDown() override
    {
        // The gallery has to go while the base fixture still stands. Left to the destructor, it
        // would outlive KvaDocTest::TearDown.
        m_gallery.reset();
        KvaDocTest::TearDown();
        CGlyphForgeDialog::Settings() = m_saved;
    }

    CRootNode* Root() { return Doc().GetSceneRoot(); }
    CUndoManager& AppLog() { return m_globals.Undo(); }
    // Answers the next Add Text dialog with a text and a destination, then OK (or Cancel).
    void Answer(const QString& text, UINT destination, QString category = {}, bool ok = true)
    {
        // The handler runs later, when the command opens the dialog. By then Answer has returned,
        // so text, destination and category are captured by copy.
        m_dialogs.Expect(IDD_GLYPH_FORGE, [=](CDialog& d) {
            qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_TEXT_TEXT))->setText(text);
            ClickDlgButton(d, destination);
            // An empty category leaves the combo box as the dialog filled it.
            if (!category.isEmpty())
                qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_CATEGORY))->setEditText(category);
            // With ok false no button is pressed after the destination, and IDCANCEL is the
            // handler's answer.
            if (ok)
                ClickDlgButton(d, IDOK);
            return IDCANCEL;
        });
    }
    // Sends the command by the route a menu item takes. The result tells whether the document
    // handled it, so it is TRUE after Cancel too.
    BOOL RunText() { return Doc().OnCmdMsg(ID_OBJECT_TEXT, CN_COMMAND, nullptr, nullptr); }
    std::vector<LPARAM> Hints() const
    {
        std::vector<LPARAM> hints;
        for (const CHintEntry& entry : m_hints)
            hints.push_back(entry.hint);
        return hints;
    }

    CGlyphForgeSettings m_saved;
    CScriptedPrompts m_prompts;
    CScriptedDialogs m_dialogs;
    std::unique_ptr<CFakeObjectGallery> m_gallery;
};

// The text object must land under the current node, become the current node itself, and be taken
// out again by one Undo.
TEST_F(KvaDocTextCommandTest, SceneIsOneInsertTextStepIntoTheCurrentRoom)
{
    auto room = MakeNamedPosit("Hall");
    // The raw pointer is taken before the move empties room. The node itself lives on in the scene
    // tree.
    CPositNode* hall = room.get();
    AddChild(Root(), std::move(room));
    // Clearing the log makes the later count of 1 belong to the text command alone.
    AppLog().Clear();
    Doc().SetCurrentNode(hall);
    // This dump is taken after Hall is added, so it is the state that Undo must bring back byte
    // for byte.
    const std::vector<uint8_t> start = DumpNode(*Root());

    Answer(QStringLiteral("Exit"), IDC_TEXT_TO_SCENE);
    ASSERT_TRUE(RunText());
    ASSERT_EQ(AppLog().GetUndoCount(), 1);
    EXPECT_EQ(LoadString(AppLog().GetUndoNameId(0)), QStringLiteral("Insert Text"));
    CSceneNode* current = Doc().GetCurrentNode();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetParent(), hall);
    EXPECT_EQ(*static_cast<CPositNode*>(current)->GetName(), "Exit");
    ASSERT_EQ(ChildrenOf(static_cast<CPositNode*>(current)).size(), 1u);
    EXPECT_EQ(ChildrenOf(static_cast<CPositNode*>(current))[0]->GetType(), kNodeFaceset);
    // The structure changed, then the current node; the scene is modified.
    const std::vector<LPARAM> hints = Hints();
    // Only the last two hints are compared, so earlier ones from the set-up do not matter. The
    // size check keeps size() - 2 from wrapping below zero.
    ASSERT_GE(hints.size(), 2u);
    EXPECT_EQ(hints[hints.size() - 2], kHintStructure);
    EXPECT_EQ(hints.back(), kHintCurrentNode);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Frame().m_title.right(2), QStringLiteral(" *"));

    AppLog().Undo();
    EXPECT_EQ(DumpNode(*Root()), start);
}

TEST_F(KvaDocTextCommandTest, ClipboardTakesTheObjectAndRecordsNothing)
{
    Answer(QStringLiteral("A/B"), IDC_TEXT_TO_CLIPBOARD);
    ASSERT_TRUE(RunText());
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    ASSERT_NE(Doc().GetClipboardObject(), nullptr);
    // A slash in the text becomes an underscore in the node's name: "A/B" gives "A_B".
    EXPECT_EQ(*static_cast<CPositNode*>(Doc().GetClipboardObject())->GetName(), "A_B");
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(KvaDocTextCommandTest, GalleryWritesTheObjectFileOrShowsTheSaveError)
{
    m_library.PassThrough();
    m_gallery = std::make_unique<CFakeObjectGallery>(QPathOf("gallery"));
    {
        // This library lives only inside the block. Its result of -5 makes the first save fail,
        // and it is gone before the second save, which has to leave a real file.
        CFakeSceneLibrary failing;
        failing.m_writeResult = -5;
        Answer(QStringLiteral("Sign"), IDC_TEXT_TO_GALLERY, QStringLiteral("Lamps"));
        m_prompts.ExpectMessageBox(LoadString(IDS_CANT_SAVE_OBJECT), IDOK);
        ASSERT_TRUE(RunText());
        // After a failed save the gallery must not be asked to select a new object. The count
        // reaches 1 with the second save.
        EXPECT_EQ(m_gallery->m_nSelectNew, 0);
    }
    Answer(QStringLiteral("Sign"), IDC_TEXT_TO_GALLERY, QStringLiteral("Lamps"));
    ASSERT_TRUE(RunText());
    EXPECT_EQ(m_gallery->m_nSelectNew, 1);
    // Category and text make up the path: "Lamps" and "Sign" give Lamps/Sign.vcd. Loading the file
    // back shows that it holds a whole object.
    std::unique_ptr<CPositNode> back = LoadObjectFile(QPathOf("gallery/Lamps/Sign.vcd"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ChildrenOf(back.get()).size(), 1u);
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    EXPECT_EQ(Doc().GetClipboardObject(), nullptr);
}

TEST_F(KvaDocTextCommandTest, CancelChangesNothing)
{
    Answer(QStringLiteral("Gone"), IDC_TEXT_TO_SCENE, {}, false);
    // Answer has only queued the handler so far, so this dump still shows the scene before the
    // command.
    const std::vector<uint8_t> start = DumpNode(*Root());
    ASSERT_TRUE(RunText());
    EXPECT_EQ(DumpNode(*Root()), start);
    EXPECT_EQ(AppLog().GetUndoCount(), 0);
    // The expected text is the default from the fresh settings made in SetUp. "Gone" was typed,
    // but Cancel kept it out of the settings.
    EXPECT_EQ(CGlyphForgeDialog::Settings().text, "Morvane");
}

} // namespace
} // namespace vireon::test
