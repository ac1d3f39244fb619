// Object > Text... end to end through the real main window: the Add Text dialog is answered as a
// person would (a text, a colour, the Scene button, OK) while its preview shows the letters, the
// text object lands in the scene as one step "Insert Text" and becomes current, and the 3D view
// shows it until Edit > Undo takes it away. The dialog's and the view's pictures are written as
// artifacts.
#include "tests/app/ShellFixture.h"
#include "tests/app/WorldViewFrames.h"

#include "doc/GlyphForgeDialog.h"
#include "doc/ObjectFile.h"
#include "doc/ObjectGallery.h"
#include "gallery/GalleryBar.h"
#include "gallery/GalleryBox.h"
#include "gallery/GallerySettings.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace vireon::test {
namespace {

// Fuchsia (255, 0, 255) lit face on: the plug-in's ambient 0.3 and the rest by the light.
bool LitFuchsia(QRgb pixel)
{
    return qRed(pixel) > 150 && qBlue(pixel) > 150 && qGreen(pixel) < 40 && std::abs(qRed(pixel) - qBlue(pixel)) < 10;
}

int CountLitFuchsia(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += LitFuchsia(image.pixel(x, y));
    return count;
}

class AddTextEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_saved = CGlyphForgeDialog::Settings();
        ASSERT_TRUE(Start());
        // The settings the user had: the sans font of this machine, the Scene button.
        CGlyphForgeDialog::Settings() = CGlyphForgeSettings();
        CGlyphForgeDialog::Settings().font.faceName = "DejaVu Sans";
        m_app->Frame()->resize(1024, 768);
        CWorldViewBar& bar = m_app->Frame()->m_wndWorldViewBar;
        bar.setFloating(true);
        bar.resize(480, 400);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        CGlyphForgeDialog::Settings() = m_saved;
    }

    CKvaDoc* Doc() { return m_app->Doc(); }
    CWorldView& View() { return *m_app->Frame()->m_wndWorldViewBar.GetWorldView(); }

    // The Object menu's item as the user sees it when the menu opens.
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

    // The 3D view looking along -z at the origin from 25 units away, after everything so far.
    QImage FreshFrame()
    {
        CFrame camera = kIdentityFrame;
        camera.O = {0, 0, 25};
        SetViewCamera(View(), camera);
        return FreshViewFrame(View());
    }

    CGlyphForgeSettings m_saved;
    CScriptedDialogs m_dialogs;
};

TEST_F(AddTextEndToEndTest, TextGoesIntoTheSceneAsOneStepAndShowsInTheWorldView)
{
    const QImage before = FreshFrame();
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(CountLitFuchsia(before, before.rect()), 0);
    const int undoBefore = GetCurrentUndoManager()->GetUndoCount();

    QAction* item = ObjectMenuItem(ID_OBJECT_TEXT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Te&xt..."));
    EXPECT_TRUE(item->isEnabled());

    m_dialogs.Expect(IDD_GLYPH_FORGE, [](CDialog& dialog) {
        auto& d = static_cast<CGlyphForgeDialog&>(dialog);
        d.show();
        QApplication::processEvents();
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_TEXT_TEXT))->setText(QStringLiteral("Vireon"));
        auto* colors = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_COLOR));
        const int fuchsia = colors->findText(QStringLiteral("Fuchsia"));
        EXPECT_GE(fuchsia, 0);
        colors->setCurrentIndex(fuchsia);
        emit colors->activated(fuchsia);
        ClickDlgButton(d, IDC_TEXT_TO_SCENE);
        // The preview shows the new letters once they are built.
        QWidget* preview = d.GetDlgItem(IDC_TEXT_PREVIEW);
        EXPECT_TRUE(WaitFor([&] {
            return !d.IsRebuildPending() &&
                   CountLitFuchsia(d.GetPreviewImage().convertToFormat(QImage::Format_RGB32),
                                   d.GetPreviewImage().rect()) > 1500;
        }));
        QApplication::processEvents();
        const QImage picture = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("add-text-dialog.png")).isEmpty());
        // The letters show inside the preview's rectangle of the dialog, and nowhere else.
        const qreal scale = picture.devicePixelRatio();
        const QRect box(preview->mapTo(&d, QPoint(0, 0)) * scale, preview->size() * scale);
        const int inside = CountLitFuchsia(picture, box);
        EXPECT_GT(inside, 500);
        // (The colour list's swatch is the only other fuchsia.)
        EXPECT_LE(CountLitFuchsia(picture, picture.rect()) - inside, int(14 * 14 * scale * scale));
        EXPECT_FALSE(qobject_cast<QLabel*>(d.GetDlgItem(IDC_TEXT_COUNTS))->text().isEmpty());
        ClickDlgButton(d, IDOK);
        return IDCANCEL;
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(m_dialogs.Remaining(), 0u);

    // One step "Insert Text", and the text object is current in the scene.
    ASSERT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(LoadString(GetCurrentUndoManager()->GetUndoNameId(0)), QStringLiteral("Insert Text"));
    CSceneNode* current = Doc()->GetCurrentNode();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetType(), kNodePosit);
    auto* text = static_cast<CPositNode*>(current);
    EXPECT_EQ(*text->GetName(), "Vireon");
    EXPECT_EQ(text->GetParent(), Doc()->GetSceneRoot());
    ASSERT_EQ(ChildrenOf(text).size(), 1u);
    EXPECT_EQ(ChildrenOf(text)[0]->GetType(), kNodeFaceset);
    EXPECT_TRUE(m_app->Frame()->windowTitle().endsWith(QStringLiteral(" *"))) << m_app->Frame()->windowTitle().toStdString();

    // The 3D view shows the lit letters in the middle of its picture.
    const QImage shown = FreshFrame();
    EXPECT_FALSE(WriteTestArtifact(shown, QStringLiteral("add-text-world-view.png")).isEmpty());
    const int all = CountLitFuchsia(shown, shown.rect());
    EXPECT_GT(all, 1000);
    const QRect middle(shown.width() / 4, shown.height() / 3, shown.width() / 2, shown.height() / 3);
    EXPECT_GT(CountLitFuchsia(shown, middle), all * 3 / 4);

    // Edit > Undo takes the text away in one step.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoBefore);
    EXPECT_EQ(CountLitFuchsia(FreshFrame(), shown.rect()), 0);
    EXPECT_EQ(CGlyphForgeDialog::Settings().text, "Vireon");
    EXPECT_EQ(CGlyphForgeDialog::Settings().insertTo, kTextToScene);
}

TEST_F(AddTextEndToEndTest, TextGoesOntoTheClipboardOrIntoTheObjectsGallery)
{
    m_dialogs.Expect(IDD_GLYPH_FORGE, [](CDialog& d) {
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_TEXT_TEXT))->setText(QStringLiteral("Sign"));
        ClickDlgButton(d, IDC_TEXT_TO_CLIPBOARD);
        ClickDlgButton(d, IDOK);
        return IDCANCEL;
    });
    const int undoBefore = GetCurrentUndoManager()->GetUndoCount();
    ASSERT_TRUE(Run(ID_OBJECT_TEXT));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoBefore);
    ASSERT_NE(Doc()->GetClipboardObject(), nullptr);
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    ASSERT_NE(Doc()->GetCurrentNode(), nullptr);
    ASSERT_EQ(Doc()->GetCurrentNode()->GetType(), kNodePosit);
    EXPECT_EQ(*static_cast<CPositNode*>(Doc()->GetCurrentNode())->GetName(), "Sign");

    // Into the gallery's category: the object file is written and the gallery selects it.
    CFakeObjectGallery gallery(QPath("objects"));
    m_dialogs.Expect(IDD_GLYPH_FORGE, [](CDialog& d) {
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_TEXT_TEXT))->setText(QStringLiteral("Exit"));
        ClickDlgButton(d, IDC_TEXT_TO_GALLERY);
        qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_CATEGORY))->setEditText(QStringLiteral("Lamps"));
        ClickDlgButton(d, IDOK);
        return IDCANCEL;
    });
    const int undoNow = GetCurrentUndoManager()->GetUndoCount();
    ASSERT_TRUE(Run(ID_OBJECT_TEXT));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoNow);
    EXPECT_EQ(gallery.m_nSelectNew, 1);
    std::unique_ptr<CPositNode> back = LoadObjectFile(QPath("objects/Lamps/Exit.vcd"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(ChildrenOf(back.get()).size(), 1u);
    EXPECT_EQ(ChildrenOf(back.get())[0]->GetType(), kNodeFaceset);
    EXPECT_EQ(CGlyphForgeDialog::Settings().category, "Lamps");
}

TEST_F(AddTextEndToEndTest, TextSavedIntoTheObjectsGalleryIsSelectedThere)
{
    // The program's own Objects gallery, with its category "Sample".
    CGalleryBar* bar = g_GallerySettings[kGalleryObjects].Bar;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return bar->GetItemList() != nullptr && bar->m_wndTabs.GetItemCount() > 0; }));
    // The document's dialogs reach it through its registration.
    IObjectGallery* registered = GetObjectGallery();
    ASSERT_NE(registered, nullptr);
    EXPECT_TRUE(registered->HasItemList());
    EXPECT_TRUE(registered->GetCategories().contains(QStringLiteral("Sample")));
    m_dialogs.Expect(IDD_GLYPH_FORGE, [](CDialog& d) {
        EXPECT_TRUE(d.GetDlgItem(IDC_TEXT_TO_GALLERY)->isEnabled());
        auto* category = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_CATEGORY));
        EXPECT_GE(category->findText(QStringLiteral("Sample")), 0);
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_TEXT_TEXT))->setText(QStringLiteral("Exit"));
        ClickDlgButton(d, IDC_TEXT_TO_GALLERY);
        category->setEditText(QStringLiteral("Sample"));
        ClickDlgButton(d, IDOK);
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_OBJECT_TEXT));
    const std::string file = m_programFolder.ProgramDir() + "Objects/Sample/Exit.vcd";
    std::unique_ptr<CPositNode> back = LoadObjectFile(QString::fromStdString(file));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ChildrenOf(back.get()).size(), 1u);
    // The gallery lists the new object and selects it.
    EXPECT_TRUE(WaitFor([&] {
        CGalleryBox* list = bar->GetItemList();
        return list != nullptr && list->GetCurSel() >= 0 && list->GetText(list->GetCurSel()).startsWith(QStringLiteral("Exit"));
    }));
    EXPECT_FALSE(bar->m_bSelectNew);
}

} // namespace
} // namespace vireon::test
