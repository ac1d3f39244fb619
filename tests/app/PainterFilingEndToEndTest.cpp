// The painter's image through the real main window: a picture is named and filed into the
// Pictures gallery, the save question guards a new texture, a typed category becomes a folder,
// a gallery's Open brings the picture back; a face's texture is painted and seen in the scene as
// one "Paint" step; a selection is dragged, copied, flipped, cut and pasted. Pictures of the
// window are kept for a person to look at.

#include "tests/app/ShellFixture.h"

#include "gallery/GalleryBox.h"
#include "gallery/GallerySettings.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "model/dib/DibFormat.h"
#include "painter/ColorBar.h"
#include "painter/ImageActions.h"
#include "painter/PaintBar.h"
#include "painter/PaintView.h"
#include "platform/ClipboardImage.h"
#include "platform/CmdUI.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "texmap/TxmView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <fstream>
#include <sstream>

namespace vireon::test {
namespace {

uint16_t WorkPixel(const CDib& dib, int x, int y)
{
    const uint8_t* p = dib.GetBits() + static_cast<size_t>(dib.GetHeight() - 1 - y) * dib.GetRowLength() + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The 24-bit pixel of a bitmap read back, red in the low byte.
uint32_t FilePixel(const CDib& dib, int x, int y)
{
    const uint8_t* p = dib.GetBits() + static_cast<size_t>(dib.GetHeight() - 1 - y) * dib.GetRowLength() + 3 * x;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

const uint16_t kRed565 = Rgb565FromColor(RGB(255, 0, 0));
const uint16_t kWhite565 = 0xFFFF;

class PainterFilingEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        g_ActiveColor = CColorBar::kDefaultActive;
        QDir().mkpath(QPath("gallery/Pictures"));
        // A category shows while its folder holds an item.
        CDib tile;
        ASSERT_TRUE(tile.Create(24, 4, 4));
        QDir().mkpath(QPath("gallery/Textures/Brick"));
        QDir().mkpath(QPath("gallery/Textures/User"));
        ASSERT_TRUE(tile.SaveBmp(Path("gallery/Textures/Brick/Red.bmp").string()));
        ASSERT_TRUE(tile.SaveBmp(Path("gallery/Textures/User/Plain.bmp").string()));
        CProfile profile(IniPath());
        profile.WriteProfileString("Pictures Gallery", "Path", QPath("gallery/Pictures"));
        profile.WriteProfileInt("Pictures Gallery", "HasSubfolders", 0);
        profile.WriteProfileString("Texture Gallery", "Path", QPath("gallery/Textures"));
        profile.WriteProfileInt("Texture Gallery", "HasSubfolders", 1);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        g_ActiveColor = CColorBar::kDefaultActive;
    }

    void StartPainter()
    {
        ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
        m_app->Frame()->resize(1280, 800);
        QApplication::processEvents();
        ASSERT_TRUE(Run(ID_VIEW_PAINTER));
        QApplication::processEvents();
        ASSERT_EQ(m_app->Frame()->GetCurrentView(), 2);
    }

    CPaintView& View() { return m_app->Frame()->m_wndPaintView; }
    CPainterBar& Bar() { return View().m_wndPainterBar; }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, p, View().mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held, keys);
        QApplication::sendEvent(&View(), &event);
    }
    void Drag(std::initializer_list<QPoint> points, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        auto it = points.begin();
        Mouse(QEvent::MouseButtonPress, *it, Qt::LeftButton, keys);
        for (++it; it != points.end(); ++it)
            Mouse(QEvent::MouseMove, *it, Qt::LeftButton, keys);
        Mouse(QEvent::MouseButtonRelease, *(points.end() - 1), Qt::LeftButton, keys);
    }
    QPoint At(int x, int y)
    {
        const CRect r = View().ImageToClientRect({x, y, x + 1, y + 1});
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Types into a field and moves the focus away, as the user does.
    void Type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    BOOL Enabled(UINT nID)
    {
        CCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(m_app->Frame(), TRUE);
        return ui.m_bEnabled;
    }
    // Presses a painter bar button, after the idle update that gives the buttons their states.
    void Press(UINT nID)
    {
        QEvent idle(static_cast<QEvent::Type>(GetIdleUpdateMessage()));
        QApplication::sendEvent(m_app->Frame(), &idle);
        for (QAction* action : Bar().GetToolBarCtrl()->actions())
            if (GetCommandId(action) == nID) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no button " << nID;
    }
    QImage Window() { return m_app->Frame()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(PainterFilingEndToEndTest, NamesFilesAsksAndOpensPicturesAndTextures)
{
    StartPainter();
    CShellFrame& frame = *m_app->Frame();
    CGalleryBar* pictures = g_GallerySettings[kGalleryPictures].Bar;
    CGalleryBar* textures = g_GallerySettings[kGalleryTextures].Bar;
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(textures, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return textures->HasTabs() && textures->m_wndTabs.GetItemCount() >= 2; }, 10000))
        << g_GallerySettings[kGalleryTextures].Path.toStdString() << " " << g_GallerySettings[kGalleryTextures].HasSubfolders
        << " tabs " << textures->HasTabs() << " " << textures->m_wndTabs.GetItemCount() << " list " << (textures->GetItemList() != nullptr);

    // 1. A red stroke on Picture1.
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture1"));
    g_ActiveColor = RGB(255, 0, 0);
    Run(ID_PAINT_PEN);
    Drag({At(20, 30), At(60, 30)});
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 40, 30), kRed565);
    EXPECT_TRUE(Enabled(ID_PAINT_SAVE));

    // 2. The name typed; Pictures shows no categories, so the Category field is disabled.
    Type(Bar().GetNameField(), QStringLiteral("Sunset"));
    EXPECT_EQ(Bar().m_strName, QStringLiteral("Sunset"));
    EXPECT_FALSE(Bar().GetCategoryField()->isEnabled());
    EXPECT_FALSE(Bar().GetCategoryLabel()->isEnabled());

    // 3. Save files a 24-bit bitmap; the gallery lists and selects it.
    Press(ID_PAINT_SAVE);
    const QString sunset = QPath("gallery/Pictures/Sunset.bmp");
    CDib written;
    ASSERT_TRUE(written.Load(sunset.toStdString()));
    std::ifstream raw(sunset.toStdString(), std::ios::binary);
    char header[30] = {};
    raw.read(header, sizeof header);
    EXPECT_EQ(header[28], 24);
    EXPECT_EQ(FilePixel(written, 40, 30), ColorFromRgb565(kRed565));
    EXPECT_EQ(FilePixel(written, 40, 100), ColorFromRgb565(kWhite565));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CGalleryBox* list = pictures->GetItemList();
            return list != nullptr && list->GetCurSel() >= 0 && list->GetText(list->GetCurSel()).contains(QStringLiteral("Sunset"));
        },
        10000));
    EXPECT_FALSE(Enabled(ID_PAINT_SAVE));
    EXPECT_TRUE(View().SaveModified());  // closing asks nothing
    EXPECT_EQ(m_prompts.Remaining(), 0u);

    // 4. Painted again, New Texture asks about 'Sunset': Cancel keeps, No discards.
    Drag({At(20, 80), At(60, 80)});
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the picture 'Sunset'?"), IDCANCEL);
    Press(ID_PAINT_NEW_TEXTURE);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Sunset"));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 40, 80), kRed565);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the picture 'Sunset'?"), IDNO);
    Press(ID_PAINT_NEW_TEXTURE);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Texture2"));
    EXPECT_EQ(View().GetKind(), kPaintTexture);
    EXPECT_EQ(Bar().m_strCategory, QStringLiteral("User"));
    EXPECT_TRUE(Bar().GetCategoryField()->isEnabled());
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);

    // The category list comes from the gallery's tabs.
    Bar().FillCategoryList();
    QStringList listed;
    for (int i = 0; i < Bar().GetCategoryField()->count(); ++i)
        listed << Bar().GetCategoryField()->itemText(i);
    EXPECT_TRUE(listed.contains(QStringLiteral("Brick")) && listed.contains(QStringLiteral("User"))) << listed.join(',').toStdString();

    // 5. A typed category becomes a folder and the new default.
    Drag({At(10, 10), At(50, 10)});
    Type(Bar().GetCategoryField()->lineEdit(), QStringLiteral("Stone"));
    EXPECT_EQ(Bar().m_strCategory, QStringLiteral("Stone"));
    Press(ID_PAINT_SAVE);
    EXPECT_TRUE(QFile::exists(QPath("gallery/Textures/Stone/Texture2.bmp")));
    EXPECT_EQ(g_DefTextureDir, QStringLiteral("Stone"));
    EXPECT_FALSE(View().IsModified());

    // 6. The Pictures gallery's Open brings "Sunset" back as a picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures->GetItemList() != nullptr && pictures->GetItemList()->GetCurSel() >= 0; }, 5000));
    AfxDispatchCommand(pictures, ID_GALLERY_OPEN);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Sunset"));
    EXPECT_EQ(View().GetKind(), kPaintPicture);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 40, 30), kRed565);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 40, 80), kWhite565);
    EXPECT_EQ(frame.GetCurrentView(), 2);
    QApplication::processEvents();
    EXPECT_FALSE(WriteTestArtifact(Window(), QStringLiteral("painter-filing.png")).isEmpty());
}

// ---- A face's texture ---------------------------------------------------------------------------------

class PainterFaceEndToEndTest : public PainterFilingEndToEndTest {
protected:
    void TearDown() override
    {
        // The scene's log holds the duplicate entry: it goes while the loader is the cache.
        if (CUndoManager* log = GetCurrentUndoManager())
            log->Clear();
        PainterFilingEndToEndTest::TearDown();
    }
    // A wall (4 x 3, facing +z) showing a brown brick texture once across.
    void BuildWall()
    {
        CDib brick;
        ASSERT_TRUE(brick.Create(24, 8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = brick.GetBits() + y * brick.GetRowLength() + 3 * x;
                p[0] = 0x20, p[1] = 0x40, p[2] = 0x90;
            }
        ASSERT_TRUE(brick.SaveBmp(Path("brick.bmp").string()));
        auto room = std::make_unique<CPositNode>();
        auto faces = std::make_unique<CFacesetNode>();
        auto face = std::make_unique<CFace>();
        face->m_outer.m_vertices = {{-2, 0, -3}, {2, 0, -3}, {2, 3, -3}, {-2, 3, -3}};
        face->m_appearance.color = {255, 255, 255};
        TextureHandle handle = GetTextureCache().Acquire(Path("brick.bmp").string(), std::nullopt);
        face->m_appearance.ExchangeTexture(handle);
        auto mapping = std::make_unique<TextureMapping>();
        mapping->points[0] = {-2, 0, -3, 0.0f, 0.0f};
        mapping->points[1] = {2, 0, -3, 1.0f, 0.0f};
        mapping->points[2] = {2, 3, -3, 1.0f, 1.0f};
        face->m_pMapping = std::move(mapping);
        m_pFace = face.get();
        m_pFaces = faces.get();
        faces->AddFace(std::move(face));
        AppendChildUnrecorded(*room, std::move(faces));
        {
            std::lock_guard lock(m_app->Doc()->GetSceneRoot()->GetLock());  // the render thread's frame lock
            AddChild(m_app->Doc()->GetSceneRoot(), std::move(room));
        }
        GetCurrentUndoManager()->Clear();
    }
    // The face in the texture mapper, rendered through its render context once the loader
    // has converted the face's texture; the colour at the middle of the view.
    uint32_t RenderedCentre(QImage* pPicture = nullptr)
    {
        CFrame camera{{0, 1.5, -3}, kUnitX, kUnitY, kUnitZ};
        FaceMapRecord record{m_pFaces, 0, &camera, 600 / 0.75, 1};
        m_app->Doc()->UpdateAllViewsEx(nullptr, kHintMapFace, &record);
        QApplication::processEvents();
        CTxmView& mapper = m_app->Frame()->m_wndTxmView;
        mapper.repaint();
        TextureHandle texture = m_pFace->m_appearance.GetTexture();
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_loader.GetState(texture) == TextureState::kLoaded; }, 5000));
        QTest::qWait(100);
        mapper.repaint();
        QApplication::processEvents();
        const QImage picture = mapper.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (pPicture != nullptr)
            *pPicture = picture;
        return picture.pixel(picture.width() / 2, picture.height() / 2) & 0xFFFFFF;
    }

    CFacesetNode* m_pFaces = nullptr;
    CFace* m_pFace = nullptr;
    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
};

TEST_F(PainterFaceEndToEndTest, PaintsAFaceTextureAsOneSceneStepAndSavesItWithTheScene)
{
    StartPainter();
    CGalleryBar* textures = g_GallerySettings[kGalleryTextures].Bar;
    ASSERT_TRUE(QTest::qWaitFor([&] { return textures->HasTabs() && textures->m_wndTabs.GetItemCount() >= 2; }, 10000));
    BuildWall();
    const uint32_t before = RenderedCentre();
    EXPECT_GT((before >> 16) & 0xFF, (before >> 8) & 0xFF) << std::hex << before;  // brown: red above green

    // 2. Hint 14, as the 3D view's Edit Texture sends it: the painter comes forward.
    FaceRef ref{m_pFaces, 0};
    m_app->Doc()->UpdateAllViewsEx(nullptr, kHintPaintFace, &ref);
    QApplication::processEvents();
    ASSERT_EQ(m_app->Frame()->GetCurrentView(), 2);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("brick"));
    EXPECT_EQ(Bar().m_strCategory, QStringLiteral("Custom"));
    EXPECT_EQ(View().GetFaceNode(), m_pFaces);
    TextureHandle original = m_pFace->m_appearance.GetTexture();

    // 3. One stroke: one "Paint" step in the scene, and the face shows the committed image.
    View().SetZoom(8);
    g_ActiveColor = RGB(255, 0, 0);
    Run(ID_PAINT_FILL);
    Drag({At(3, 4)});
    CUndoManager& log = *GetCurrentUndoManager();
    ASSERT_EQ(log.GetUndoCount(), 1);
    EXPECT_EQ(log.GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_PAINT_FACE));
    EXPECT_EQ(LoadString(log.GetUndoNameId(0)), QStringLiteral("Paint"));
    TextureHandle duplicate = m_pFace->m_appearance.GetTexture();
    EXPECT_NE(duplicate, original);
    EXPECT_EQ(m_loader.FindByMemory(View().GetCommittedImage().GetHeader(), View().GetCommittedImage().GetBits()), duplicate);
    QImage painted;
    const uint32_t after = RenderedCentre(&painted);
    EXPECT_GT((after >> 16) & 0xFF, 0xC0u) << std::hex << after;
    EXPECT_LT((after >> 8) & 0xFF, 0x40u) << std::hex << after;
    EXPECT_FALSE(WriteTestArtifact(painted, QStringLiteral("painter-face.png")).isEmpty());

    // 4. Undo in the scene: the face shows its file; the painter keeps its pixels and history.
    log.Undo();
    EXPECT_EQ(m_pFace->m_appearance.GetTexture(), original);
    EXPECT_EQ(RenderedCentre(), before);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 3, 4), kRed565);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);

    // 5. Redone and saved with the scene: the texture is filed first and the scene refers to it.
    log.Redo();
    EXPECT_EQ(m_pFace->m_appearance.GetTexture(), duplicate);
    const QString scene = QPath("wall.wrl");
    m_prompts.ExpectFileDialog(PromptKind::FileSave, scene);
    ASSERT_TRUE(Run(ID_FILE_SAVE_AS));
    const QString filed = QPath("gallery/Textures/Custom/brick.bmp");
    EXPECT_TRUE(QFile::exists(filed));
    EXPECT_FALSE(View().IsModified());
    std::ifstream in(scene.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Custom/brick.bmp"), std::string::npos) << text.str().substr(0, 2000);
}

// ---- The selection and the clipboard -----------------------------------------------------------

TEST_F(PainterFilingEndToEndTest, SelectsMovesCopiesFlipsCutsAndPastes)
{
    StartPainter();
    // A red 10 x 10 block at (2, 2), drawn with the one-pixel pen at zoom 6.
    View().SetZoom(6);
    View().ScrollToPosition({0, 0});
    g_ActiveColor = RGB(255, 0, 0);
    Run(ID_PAINT_PEN);
    for (int y = 2; y < 12; ++y)
        Drag({At(2, y), At(11, y)});
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 11, 11), kRed565);
    // 1. The rubber band from client x 20 starts at image x 2, whole pixels wide.
    Run(ID_PAINT_SELECT);
    PaintToolTable[kToolSelect].choice = 0;  // an opaque selection
    ASSERT_EQ(View().ImageToClientRect({2, 2, 3, 3}).left, 18);
    Drag({QPoint(20, 20), QPoint(80, 80)});
    ASSERT_TRUE(View().HasSelection());
    EXPECT_EQ(View().GetSelectionRect().left, 2);
    EXPECT_EQ(View().GetSelectionRect().top, 2);
    EXPECT_EQ(View().GetSelectionRect().Width(), 10);
    EXPECT_EQ(View().GetSelectionRect().Height(), 10);
    const int undoBefore = View().GetUndo().GetUndoCount();

    // 2. Moved: its old place fills with the drawing colour (white) through the mask.
    g_ActiveColor = RGB(255, 255, 255);
    Drag({At(5, 5), At(25, 5)});
    EXPECT_EQ(View().GetSelectionRect().left, 22);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 5, 5), kWhite565);
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 5, 5), kWhite565);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 25, 5), kRed565);
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 25, 5), kWhite565);  // floating, not landed
    EXPECT_TRUE(View().HasPendingArea());
    ASSERT_EQ(View().GetUndo().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_MOVE_SELECTION));

    // 3. Ctrl-dragged twice: the first stamp stays at 22, a copy lands at 22+10, the selection
    // floats at 22+20; then flipped.
    Drag({At(25, 5), At(35, 5)}, Qt::ControlModifier);
    Drag({At(35, 5), At(45, 5)}, Qt::ControlModifier);
    EXPECT_EQ(View().GetSelectionRect().left, 42);
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 25, 5), kRed565);
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 35, 5), kRed565);
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 45, 5), kWhite565);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 45, 5), kRed565);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_COPY_SELECTION));
    const int afterCopies = View().GetUndo().GetUndoCount();
    Run(ID_PAINT_FLIP_HORIZONTAL);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), afterCopies);  // a flip after a move adds nothing
    QApplication::processEvents();
    EXPECT_FALSE(WriteTestArtifact(Window(), QStringLiteral("painter-selection.png")).isEmpty());

    // 4. Cut, then Paste: the selection lies at (0, 0) with a pending record.
    Run(ID_EDIT_CUT);
    EXPECT_FALSE(View().HasSelection());
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_CUT_SELECTION));
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 45, 5), kWhite565);
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    Run(ID_EDIT_PASTE);
    ASSERT_TRUE(View().HasSelection());
    EXPECT_EQ(View().GetSelectionRect().left, 0);
    EXPECT_EQ(View().GetSelectionRect().top, 0);
    EXPECT_EQ(View().GetSelectionRect().Width(), 10);
    EXPECT_TRUE(View().HasPendingArea());
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_PASTE_IMAGE));
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 3, 3), kRed565);

    // 5. A 300 x 200 picture into 256 x 256, Yes: 300 x 256 with a white new strip.
    CDib wide;
    ASSERT_TRUE(wide.Create(24, 300, 200));
    std::memset(wide.GetBits(), 0, wide.GetImageSize());  // black
    ASSERT_TRUE(PutClipboardImage(wide));
    m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_ENLARGE_SURFACE), IDYES);
    Run(ID_EDIT_PASTE);
    ASSERT_EQ(View().GetWorkImage().GetWidth(), 300);
    ASSERT_EQ(View().GetWorkImage().GetHeight(), 256);
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 290, 250), kWhite565);
    EXPECT_LE(WorkPixel(View().GetWorkImage(), 290, 100), 0x0020);  // black (the converter may keep 0 off the key)
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 290, 250), kWhite565);
    QApplication::processEvents();
    EXPECT_FALSE(WriteTestArtifact(Window(), QStringLiteral("painter-paste.png")).isEmpty());
    // Undone after landing, the image is 256 x 256 again.
    View().ClearSelection();
    Run(ID_EDIT_UNDO);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 256);

    // 6. Delete with no selection fills the image: "Clear the Image".
    g_ActiveColor = RGB(0, 0, 255);
    Run(ID_EDIT_CLEAR);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_CLEAR_IMAGE));
    EXPECT_EQ(WorkPixel(View().GetCommittedImage(), 100, 100), Rgb565FromColor(RGB(0, 0, 255)));
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the picture 'Picture1'?"), IDNO);
    EXPECT_TRUE(View().SaveModified());
}

} // namespace
} // namespace vireon::test
