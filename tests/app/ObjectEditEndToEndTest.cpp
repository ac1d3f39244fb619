// Objects end to end through the real main window: an object inserted from a file, object edit
// mode entered and left through the Object menu's command, undo and redo, the clipboard, Object
// > Save with its dialog and Link URL with its dialog, whose picture is written as an artifact.
#include "tests/app/ShellFixture.h"

#include "doc/ObjectFile.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/Dialog.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace vireon::test {
namespace {

class ObjectEditEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        WriteScene("yard.wrl");
        // The object file the user inserts: a lamp of one box, written by the real library.
        auto lamp = MakeNamedPosit("Lamp");
        Link(lamp.get(), MakeBoxFaceset({0, 0, 0}, {1, 3, 1}));
        ASSERT_TRUE(SaveObjectFile(lamp.get(), QPath("lamp.vcd"), FALSE));
        ASSERT_TRUE(Start({QPath("yard.wrl")}));
        m_gallery = std::make_unique<CFakeObjectGallery>(QPath("objects"));
    }
    void TearDown() override
    {
        m_gallery.reset();
        ShellTest::TearDown();
    }

    CKvaDoc* Doc() { return m_app->Doc(); }
    QString Title() { return m_app->Frame()->windowTitle(); }
    QString UndoName(int i = 0)
    {
        return LoadString(GetCurrentUndoManager()->GetUndoNameId(i));
    }
    // The Object menu's item for nID as the user sees it when the menu opens.
    QAction* ObjectMenuItem(UINT nID)
    {
        for (QAction* top : m_app->Frame()->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu != nullptr && top->text() == QStringLiteral("&Object")) {
                UpdateMenuItems(menu, m_app->Frame());
                for (QAction* item : menu->actions())
                    if (GetCommandId(item) == nID)
                        return item;
            }
        return nullptr;
    }
    std::vector<CPositNode*> Lamps()
    {
        std::vector<CPositNode*> lamps;
        for (CSceneNode* child : ChildrenOf(Doc()->GetSceneRoot()))
            if (child->GetType() == kNodePosit && static_cast<CPositNode*>(child)->GetName() &&
                static_cast<CPositNode*>(child)->GetName()->rfind("Lamp", 0) == 0)
                lamps.push_back(static_cast<CPositNode*>(child));
        return lamps;
    }

    CScriptedDialogs m_dialogs;
    std::unique_ptr<CFakeObjectGallery> m_gallery;
};

TEST_F(ObjectEditEndToEndTest, InsertEditUndoCopyPasteSaveAndLink)
{
    const QString sceneTitle = QStringLiteral("Morvane Vireon - yard");
    EXPECT_EQ(Title(), sceneTitle);
    const std::vector<uint8_t> start = DumpNode(*Doc()->GetSceneRoot());

    // Inserted from a file, as a drop puts it: one step, and the lamp is current.
    std::unique_ptr<CPositNode> loaded = LoadObjectFile(QPath("lamp.vcd"));
    ASSERT_NE(loaded, nullptr);
    CFrame place = kIdentityFrame;
    place.O = {4, 0, 2};
    CPositNode* lamp = loaded.release();
    Doc()->InsertObject(lamp, Doc()->GetSceneRoot(), std::string_view("Lamp"), &place, FALSE);
    ASSERT_EQ(Doc()->GetCurrentNode(), lamp);
    EXPECT_EQ(UndoName(), QStringLiteral("Move the Object"));
    EXPECT_EQ(Title(), sceneTitle + QStringLiteral(" *"));

    // Object > Edit shows the lamp alone.
    ASSERT_NE(ObjectMenuItem(ID_OBJECT_EDIT), nullptr);
    EXPECT_EQ(ObjectMenuItem(ID_OBJECT_EDIT)->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(ObjectMenuItem(ID_OBJECT_SAVE)->text(), QStringLiteral("&Save Lamp..."));
    ASSERT_TRUE(Run(ID_OBJECT_EDIT));
    ASSERT_NE(Doc()->GetEditedObject(), nullptr);
    EXPECT_EQ(Title(), sceneTitle + QStringLiteral(" - [Lamp]"));
    EXPECT_EQ(ObjectMenuItem(ID_OBJECT_EDIT)->text(), QStringLiteral("Back to Sc&ene"));
    EXPECT_FALSE(ObjectMenuItem(ID_OBJECT_CUT)->isEnabled());
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), 0);

    // An undoable edit of the object marks it changed.
    GetCurrentUndoManager()->BeginGroup(IDS_UNDO_CREATE_OBJECT);
    {
        std::lock_guard lock(Doc()->GetWorkingRoot()->GetLock());  // the render thread's frame lock
        AddChild(Doc()->GetEditedObject(), MakeBoxFaceset({0, 3, 0}, {1, 4, 1}));
    }
    GetCurrentUndoManager()->EndGroup();
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(Title(), sceneTitle + QStringLiteral(" - [Lamp *]"));

    // Back to Scene: one step, and two undos give the scene of the start.
    ASSERT_TRUE(Run(ID_OBJECT_EDIT));
    EXPECT_EQ(Doc()->GetEditedObject(), nullptr);
    EXPECT_EQ(Title(), sceneTitle + QStringLiteral(" *"));
    EXPECT_EQ(UndoName(), QStringLiteral("Edit the Object"));
    const std::vector<uint8_t> edited = DumpNode(*Doc()->GetSceneRoot());
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(DumpNode(*Doc()->GetSceneRoot()), start);
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(DumpNode(*Doc()->GetSceneRoot()), edited);

    // Copy and Paste: a second lamp at the same place with a name of its own.
    ASSERT_EQ(Lamps().size(), 1u);
    lamp = Lamps()[0];
    Doc()->SetCurrentNode(lamp);
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    Doc()->SetCurrentNode(Doc()->GetSceneRoot());
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    ASSERT_EQ(Lamps().size(), 2u);
    EXPECT_EQ(Lamps()[0]->GetTransform().O, Lamps()[1]->GetTransform().O);
    EXPECT_NE(*Lamps()[0]->GetName(), *Lamps()[1]->GetName());
    EXPECT_EQ(UndoName(), QStringLiteral("Copy the Object"));

    // Object > Save..., the dialog filled in as a person would.
    Doc()->SetCurrentNode(lamp);
    m_dialogs.Expect(IDD_SAVE_OBJECT, [](CDialog& dialog) {
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_OBJECT_CATEGORY));
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_OBJECT_NAME))->text(), QStringLiteral("Lamp"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("Lamps")));
        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_OBJECT_SAVE));
    EXPECT_EQ(m_gallery->m_nSelectNew, 1);
    std::unique_ptr<CPositNode> back = LoadObjectFile(QPath("objects/Lamps/Lamp.vcd"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(ChildrenOf(back.get()).size(), ChildrenOf(lamp).size());
    for (size_t i = 0; i < ChildrenOf(lamp).size(); ++i)
        EXPECT_EQ(DumpNode(*ChildrenOf(back.get())[i]), DumpNode(*ChildrenOf(lamp)[i]));

    // Object > Link URL...: the dialog as the user sees it, then one "Link URL" step.
    m_dialogs.Expect(IDD_LINK_SHORTCUT, [](CDialog& dialog) {
        auto* url = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LINK_URL));
        auto* description = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LINK_DESCRIPTION));
        dialog.show();
        QApplication::processEvents();
        const QRect urlBox = url->geometry();
        const QImage empty = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        url->setText(QStringLiteral("http://example.org/lamp"));
        description->setText(QStringLiteral("Garden lamp"));
        QApplication::processEvents();
        const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("object-link-url.png")).isEmpty());
        // The typed URL shows as dark text inside the URL field, which was empty before.
        const auto darkPixels = [&](const QImage& image) {
            int count = 0;
            const qreal scale = image.devicePixelRatio();
            const QRect box(urlBox.topLeft() * scale, urlBox.size() * scale);
            for (int y = box.top() + 2; y < box.bottom() - 2; ++y)
                for (int x = box.left() + 2; x < box.right() - 2; ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        ++count;
            return count;
        };
        // (The empty field may show its text cursor.)
        EXPECT_LT(darkPixels(empty), 30);
        EXPECT_GT(darkPixels(picture), darkPixels(empty) + 100);
        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_OBJECT_LINK_URL));
    ASSERT_TRUE(lamp->GetUrl());
    EXPECT_EQ(*lamp->GetUrl(), "http://example.org/lamp");
    EXPECT_EQ(UndoName(), QStringLiteral("Link URL"));
    EXPECT_TRUE(ObjectMenuItem(ID_OBJECT_REMOVE_URL)->isEnabled());
    EXPECT_EQ(m_dialogs.Remaining(), 0u);
}

} // namespace
} // namespace vireon::test
