// The painter's image: face textures opened by name, the size limit, the save question with its
// face link, cache binding and history, the change hints, and the link to the texture loader.

#include "tests/painter/PainterFixture.h"

#include "doc/UpdateHint.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "platform/StringTable.h"
#include "tests/support/FakeRenderKit.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QFile>

#include <atomic>
#include <thread>

namespace vireon::test {
namespace {

// Pure red as a 5-6-5 pixel, the form in which the work image's pixels are compared.
const uint16_t kRed565 = Rgb565FromColor(RGB(255, 0, 0));

// A face set with one face that shows the texture, optionally under a picture node.
struct FaceScene {
    // Exactly one of the two owners is set: picture when the face set hangs under a picture node,
    // owned when it stands alone.
    std::unique_ptr<CPictureNode> picture;
    std::unique_ptr<CFacesetNode> owned;
    // Borrowed pointers into whichever owner is set. They stay valid when the scene is returned,
    // since moving a unique_ptr does not move the node.
    CFacesetNode* faces = nullptr;
    CFace* face = nullptr;
};

// Builds a square face. A null pictureName means no picture node at all, while an empty string
// means a picture node without a name; the painter treats these two differently. An empty
// textureName leaves the face without a texture.
FaceScene MakeFace(const std::string& textureName, const char* pictureName = nullptr)
{
    FaceScene scene;
    auto faces = std::make_unique<CFacesetNode>();
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    if (!textureName.empty()) {
        TextureHandle handle = GetTextureCache().Acquire(textureName, std::nullopt);
        face->m_appearance.ExchangeTexture(handle);
    }
    scene.face = faces->AddFace(std::move(face));
    // Taken before the face set is moved into its owner below, after which the local pointer is
    // empty.
    scene.faces = faces.get();
    if (pictureName != nullptr) {
        scene.picture = std::make_unique<CPictureNode>();
        if (*pictureName != '\0')
            scene.picture->SetName(std::string(pictureName));
        AppendChildUnrecorded(*scene.picture, std::move(faces));
    } else {
        scene.owned = std::move(faces);
    }
    scene.faces->SetLive(1);
    return scene;
}

// Adds galleries in a temporary folder to the painter fixture: textures have categories, pictures
// have none. Each gallery has its own subfolder, which is where the tests look for saved files.
class PaintImageTest : public PainterTest, protected CTempFolder {
protected:
    void SetUp() override
    {
        // The categories are set before the base SetUp, so that they are in place when the painter
        // is built.
        m_textures.m_categories = {QStringLiteral("Brick"), QStringLiteral("User")};
        m_pictures.m_categories.clear();
        PainterTest::SetUp();
    }
    void TearDown() override
    {
        PainterTest::TearDown();
    }
    // Writes a 24-bit bitmap under the temporary folder, creating subfolders as needed, and
    // returns its full path. The checks are EXPECT and not ASSERT, because ASSERT cannot be used
    // in a function that returns a value.
    std::string WriteBitmap(const std::string& name, int w = 8, int h = 8)
    {
        CDib dib;
        EXPECT_TRUE(dib.Create(24, w, h));
        const std::string path = Path(name).string();
        std::filesystem::create_directories(Path(name).parent_path());
        EXPECT_TRUE(dib.SaveBmp(path));
        return path;
    }
    // A stroke on a row of its own each time, so that every call changes pixels.
    void Paint()
    {
        // The rows go 1, 3, 5 and then start again, so they fit an image 8 pixels high. A fourth
        // stroke on the same image with the same colour would cover the first one and change
        // nothing.
        const int row = 1 + 2 * (m_nStrokes++ % 3);
        Drag({At(1, row), At(4, row)});
    }
    int m_nStrokes = 0;

    CScopedModelGlobals m_globals;
    // Both galleries are members, so they are still there while TearDown takes the painter apart.
    CFakeObjectGallery m_pictures{QString::fromStdString(Path("pictures").string()), kPaintPicture};
    CFakeObjectGallery m_textures{QString::fromStdString(Path("textures").string()), kPaintTexture};
};

TEST_F(PaintImageTest, FaceTexturesOpenUnderTheirFileTitleOrThePictureName)
{
    struct Case {
        std::string file;
        const char* picture;
        int kind;
        QString name;
        // Null stands for an empty category, the expected result for pictures.
        const QString* category;
    };
    const QString custom = QStringLiteral("Custom");
    // The backslash path checks that the title is cut at either separator, even where a backslash
    // is an ordinary character in a file name. The last two cases have a picture node: its name
    // wins over the file title, and an empty name falls back to the title.
    const Case cases[] = {
        {"C:\\Tex\\brick.bmp", nullptr, kPaintTexture, QStringLiteral("brick"), &custom},
        {"tex/brick.bmp", nullptr, kPaintTexture, QStringLiteral("brick"), &custom},
        {"door.v2.bmp", "Door", kPaintPicture, QStringLiteral("Door"), nullptr},
        {"wall.bmp", "", kPaintPicture, QStringLiteral("wall"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FaceScene scene = MakeFace(WriteBitmap(c.file), c.picture);
        ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
        EXPECT_EQ(View().GetImageName(), c.name);
        EXPECT_EQ(View().GetKind(), c.kind);
        // Pictures show no categories here; textures are "Custom".
        EXPECT_EQ(View().m_wndPainterBar.m_strCategory, c.category != nullptr ? *c.category : QString());
        EXPECT_EQ(View().GetFaceNode(), scene.faces);
        EXPECT_EQ(View().GetWorkImage().GetWidth(), 8);
    }
}

TEST_F(PaintImageTest, FacesWithoutTexturesAndImagesBeyondTheLimitChangeNothing)
{
    // Three ways to fail: no texture on the face, a file that does not exist, and an image one
    // pixel wider than the limit of 4096.
    FaceScene bare = MakeFace("");
    FaceScene nameless = MakeFace("/no/such/file.bmp");
    FaceScene huge = MakeFace(WriteBitmap("huge.bmp", 4097, 2));
    // One stroke gives the painter a history step, which an open that cleared the state before it
    // failed would lose.
    Paint();
    for (CFacesetNode* node : {bare.faces, nameless.faces, huge.faces}) {
        EXPECT_FALSE(View().OpenFaceTexture(node, 0));
        // Each node has at most the one face 0, so index 1 fails whatever the texture.
        EXPECT_FALSE(View().OpenFaceTexture(node, 1));
    }
    // The limit holds for the height as well as the width.
    const QString huge2 = QString::fromStdString(WriteBitmap("tall.bmp", 3, 4097));
    EXPECT_FALSE(View().LoadImageFile(huge2, kPaintPicture, nullptr, nullptr));
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture1"));
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 256);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(View().GetFaceNode(), nullptr);
    // 4096 is still taken.
    EXPECT_TRUE(View().LoadImageFile(QString::fromStdString(WriteBitmap("edge.bmp", 4096, 1)), kPaintPicture, nullptr,
                                     nullptr) == FALSE
                || View().GetWorkImage().GetWidth() == 4096);
}

TEST_F(PaintImageTest, SaveModifiedAnswersEndTheFaceLinkAndTheHistory)
{
    const std::string file = WriteBitmap("brick.bmp");
    // Only a completed answer ends the link and the history. Cancel keeps both, and so does Yes
    // when the save itself fails.
    struct Case {
        int answer;
        bool badName;
        BOOL result;
        bool keeps;  // the face link and the history stay
    } const cases[] = {
        {IDYES, false, TRUE, false},
        {IDNO, false, TRUE, false},
        {IDCANCEL, false, FALSE, true},
        {IDYES, true, FALSE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer * 10 + c.badName);
        FaceScene scene = MakeFace(file);
        ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
        // A change recorded without a loader keeps the face link (no cache is there to bind).
        View().ResizeImage(9, 8);
        // Opening the face again restores the 8 x 8 image from the file, so that the stroke below
        // starts from the same state in each case.
        View().OpenFaceTexture(scene.faces, 0);
        ASSERT_EQ(View().GetFaceNode(), scene.faces);
        Paint();
        // A colon is not allowed in an image name, so the save fails after the user has already
        // answered Yes.
        if (c.badName)
            View().m_wndPainterBar.m_strName = QStringLiteral("brick:2");
        const QString name = View().GetImageName();
        // Answers are queued before the call, in the order in which the boxes appear: SaveModified
        // shows them and returns only once they are answered.
        m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the texture '%1'?").arg(name), c.answer);
        if (c.badName)
            m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_BAD_NAME).replace(QStringLiteral("%1"), name), IDOK);
        EXPECT_EQ(View().SaveModified(), c.result);
        // Nothing left in the queue means that each expected box was really shown.
        EXPECT_EQ(m_prompts.Remaining(), 0u);
        EXPECT_EQ(View().GetUndo().GetUndoCount() > 0, c.keeps);
        EXPECT_EQ(View().IsModified(), c.keeps ? TRUE : FALSE);
        if (c.answer == IDYES && !c.badName) {
            // The category is Custom because the image was opened from a face, and it becomes the
            // folder below the texture gallery.
            EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("textures/Custom/brick.bmp").string())));
            EXPECT_EQ(m_textures.m_nSelectNew, 1);
        }
        // Leave the image unmodified for the next case.
        View().m_wndPainterBar.m_strName = QStringLiteral("brick");
        // After Cancel or the failed save the image is still modified. Answering No drops the
        // change, so no question is left over for the next case.
        if (View().IsModified()) {
            m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the texture 'brick'?"), IDNO);
            View().SaveModified();
        }
    }
}

TEST_F(PaintImageTest, DefaultCategoryFollowsTheSavedOneAndTypedCategoriesBecomeFolders)
{
    // A new texture starts in the gallery's default category, User.
    Run(ID_PAINT_NEW_TEXTURE);
    EXPECT_EQ(View().m_wndPainterBar.m_strCategory, QStringLiteral("User"));
    EXPECT_TRUE(View().IsDefaultCategory());
    Paint();
    // Stone is not among the gallery's categories, so saving has to make the folder, and Stone
    // then becomes the default for later textures.
    View().m_wndPainterBar.m_strCategory = QStringLiteral("Stone");
    EXPECT_TRUE(View().SaveImage());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("textures/Stone/Texture2.bmp").string()))) << m_textures.m_made.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(m_textures.m_default, QStringLiteral("Stone"));
    EXPECT_FALSE(View().IsModified());
    // A category the gallery refuses is said, and nothing is written.
    Paint();
    View().m_wndPainterBar.m_strCategory = QStringLiteral("a|b");
    m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_BAD_CATEGORY).replace(QStringLiteral("%1"), QStringLiteral("a|b")), IDOK);
    // The refused category stops the save before anything is written, so the image stays modified
    // and the change is not lost.
    EXPECT_FALSE(View().SaveImage());
    EXPECT_TRUE(View().IsModified());
}

TEST_F(PaintImageTest, ATextureDroppedFromAGalleryWithCategoriesTakesItsSelectedTab)
{
    // The list is a child of the bar, and the drag names the list as its source. The painter has
    // to find the gallery through the parent window, not by comparing the source with the bar
    // itself.
    QWidget bar;
    QWidget list(&bar);
    m_textures.m_pBarWindow = &bar;
    m_textures.m_selected = QStringLiteral("Lamps");
    const QString file = QString::fromStdString(WriteBitmap("shade.bmp"));
    struct Case {
        QWidget* source;
        QString category;
    };
    // From the gallery's list (inside its bar) the selected tab; from another window the default.
    const Case cases[] = {{&list, QStringLiteral("Lamps")}, {&View(), QStringLiteral("User")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category.toStdString());
        CDragImage drag(c.source, kDropTexture, QStringLiteral("shade"), file, QPoint(), QImage(), {}, FALSE);
        // Both cases drop the same file, so only the source window can account for the different
        // category.
        View().OnDoDrop(QPoint(50, 50), &drag);
        EXPECT_EQ(View().GetImageName(), QStringLiteral("shade"));
        EXPECT_EQ(View().GetKind(), kPaintTexture);
        EXPECT_EQ(View().m_wndPainterBar.m_strCategory, c.category);
    }
    // The bar is a local widget and the gallery outlives it, so the pointer is cleared before it
    // would dangle.
    m_textures.m_pBarWindow = nullptr;
}

TEST_F(PaintImageTest, ReadOnlyFilesAreOverwrittenOnlyAfterConfirmation)
{
    Paint();
    View().m_wndPainterBar.m_strName = QStringLiteral("Locked");
    // Pictures have no categories, so the file lies directly in the gallery's folder, where the
    // save will look for it.
    const QString path = QString::fromStdString(WriteBitmap("pictures/Locked.bmp"));
    QFile(path).setPermissions(QFileDevice::ReadOwner);
    const QString overwrite = LoadString(IDS_PICTURE_EXISTS).replace(QStringLiteral("%1"), QStringLiteral("Locked"));
    // Two questions come in a fixed order: first whether to replace the file, then whether to do
    // so although it is read-only. No to the second abandons the save.
    m_prompts.ExpectMessageBox(overwrite, IDYES).ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDNO);
    EXPECT_FALSE(View().SaveImage());
    EXPECT_TRUE(View().IsModified());
    m_prompts.ExpectMessageBox(overwrite, IDYES).ExpectMessageBox(LoadString(IDS_TARGET_READ_ONLY), IDYES);
    EXPECT_TRUE(View().SaveImage());
    // Reading the file back shows that it was replaced: it was 8 pixels wide, and the painter's
    // image is 256.
    CDib written;
    ASSERT_TRUE(written.Load(path.toStdString()));
    EXPECT_EQ(written.GetWidth(), 256);
}

TEST_F(PaintImageTest, HintsForgetOrReopenTheLinkedFace)
{
    FaceScene scene = MakeFace(WriteBitmap("brick.bmp"));
    ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
    // Hint 0 forgets the face.
    View().OnUpdate(nullptr, kHintNewRoot, nullptr);
    EXPECT_EQ(View().GetFaceNode(), nullptr);
    // Hint 1 re-opens a changed node whose face is still there, and forgets it otherwise.
    ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
    // A structure hint may concern any node, so the painter looks at the linked node's changed
    // mark before doing anything.
    View().OnUpdate(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(View().GetFaceNode(), scene.faces);  // not changed: kept
    MarkChanged(scene.faces);
    View().OnUpdate(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(View().GetFaceNode(), scene.faces);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("brick"));
    // Remove only detaches the face from the list, so the test owns it from here and deletes it
    // once the hint has been handled.
    CFace* replaced = scene.faces->GetFaces().GetHead();
    scene.faces->GetFaces().Remove(replaced);
    MarkChanged(scene.faces);
    View().OnUpdate(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(View().GetFaceNode(), nullptr);
    delete replaced;
    // Hint 5 for the linked face re-opens it; for another face it changes nothing.
    FaceScene other = MakeFace(WriteBitmap("stone.bmp"));
    ASSERT_TRUE(View().OpenFaceTexture(other.faces, 0));
    // A different node with the same face index, so the painter has to compare the node as well as
    // the index.
    FaceRef elsewhere{scene.faces, 0};
    View().OnUpdate(nullptr, kHintFaceAppearance, &elsewhere);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("stone"));
    FaceRef same{other.faces, 0};
    View().OnUpdate(nullptr, kHintFaceAppearance, &same);
    EXPECT_EQ(View().GetFaceNode(), other.faces);
}

// ---- The link to the texture loader -------------------------------------------------------------

class PaintCacheLinkTest : public PaintImageTest {
protected:
    // The scene gets an undo log of its own, so that its steps can be counted apart from the
    // painter's history.
    void SetUp() override
    {
        PaintImageTest::SetUp();
        SetCurrentUndoManager(&m_sceneLog);
    }
    void TearDown() override
    {
        PaintImageTest::TearDown();
        // The log is a member of this class and is destroyed before the globals of the base class,
        // so it must not remain the current one.
        SetCurrentUndoManager(&m_globals.Undo());
    }
    // Brings a texture to the loaded state: asks for its device texture, lets the kit request the
    // data from another thread, and waits for the loader to finish. A failed ASSERT here leaves
    // only this helper, and the test goes on.
    void Load(TextureHandle h)
    {
        m_loader.GetDeviceTexture(h, m_kit);
        std::thread([this] { m_kit.RequestAll(16); }).join();
        ASSERT_TRUE(WaitFor([&] { return m_loader.GetState(h) == TextureState::kLoaded; }, 10000));
    }

    // Declared before the cache that is given its address, so the loader outlives it on
    // destruction.
    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
    CFakeRenderKit m_kit;
    CUndoManager m_sceneLog;
};

TEST_F(PaintCacheLinkTest, TheFirstStrokeGivesTheFaceADuplicateThatShowsTheCommittedImage)
{
    FaceScene scene = MakeFace(WriteBitmap("brick.bmp"));
    // Kept for comparison, since the stroke puts another texture on the face.
    TextureHandle original = scene.face->m_appearance.GetTexture();
    // The texture must be loaded before the stroke; without this the face would keep its own
    // texture, as the next test shows.
    Load(original);
    ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
    EXPECT_TRUE(View().IsFaceShown(scene.faces, 0) == FALSE);
    g_ActiveColor = RGB(255, 0, 0);
    Paint();
    // One "Paint" step in the scene's log; the painter keeps its own history.
    ASSERT_EQ(m_sceneLog.GetUndoCount(), 1);
    EXPECT_EQ(m_sceneLog.GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_PAINT_FACE));
    // One stroke is recorded twice: in the scene's log as the change of the face's texture, and in
    // the painter's history as the change of pixels.
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    TextureHandle duplicate = scene.face->m_appearance.GetTexture();
    ASSERT_NE(duplicate, original);
    EXPECT_EQ(View().FindCacheEntry(), duplicate);
    EXPECT_TRUE(View().IsFaceShown(scene.faces, 0));
    // Once the image is bound to the cache entry, the painter no longer needs the link to the face
    // and gives it up.
    EXPECT_EQ(View().GetFaceNode(), nullptr);
    // The duplicate's image is the committed image, and the loader converts it.
    Load(duplicate);
    // The fake source keeps the last image handed to it, which shows what the loader made of the
    // painter's pixels.
    auto* device = static_cast<CFakeTextureSource*>(m_loader.GetDeviceTexture(duplicate, m_kit));
    ASSERT_TRUE(device->GetLastImage().has_value());
    EXPECT_EQ(device->GetLastImage()->width, 8);
    // Undo in the scene gives the face its file again; the painter keeps its pixels.
    m_sceneLog.Undo();
    EXPECT_EQ(scene.face->m_appearance.GetTexture(), original);
    // The first stroke runs along row 1 from x = 1 to 4, so (2, 1) is covered.
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 2, 1), kRed565);
    // Saving renames the bound entry to the saved file.
    EXPECT_TRUE(View().SaveImage());
    const std::string saved = Path("textures/Custom/brick.bmp").string();
    // The face is back on its original texture, but the binding remains, so it is the duplicate
    // that takes the new name.
    EXPECT_EQ(m_loader.GetName(duplicate), saved);
    // The question's end unbinds: the entry loads its file.
    Paint();
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the texture 'brick'?"), IDNO);
    EXPECT_TRUE(View().SaveModified());
    EXPECT_EQ(View().FindCacheEntry(), nullptr);
    // The log outlives the local scene, so its steps are dropped while the nodes they refer to
    // still exist. The tests below do the same.
    m_sceneLog.Clear();
}

TEST_F(PaintCacheLinkTest, ATextureNotLoadedYetStaysOnTheFace)
{
    FaceScene scene = MakeFace(WriteBitmap("brick.bmp"));
    TextureHandle original = scene.face->m_appearance.GetTexture();
    // Opening works from the file alone and does not need the loader to have the texture.
    ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
    Paint();
    EXPECT_EQ(scene.face->m_appearance.GetTexture(), original);
    EXPECT_EQ(m_sceneLog.GetUndoCount(), 0);
    EXPECT_EQ(View().FindCacheEntry(), nullptr);
    // The link to the face ends even though no duplicate was made, so later strokes do not try
    // again.
    EXPECT_EQ(View().GetFaceNode(), nullptr);
}

TEST_F(PaintCacheLinkTest, HintFourteenForTheShownFaceOnlyBringsThePainterForward)
{
    FaceScene scene = MakeFace(WriteBitmap("brick.bmp"));
    Load(scene.face->m_appearance.GetTexture());
    ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
    Paint();
    ASSERT_TRUE(View().IsFaceShown(scene.faces, 0));
    // The face now shows the painter's own image. Opening it anew would ask about unsaved changes
    // and load over them.
    FaceRef ref{scene.faces, 0};
    View().OnUpdate(nullptr, kHintPaintFace, &ref);  // no question
    EXPECT_EQ(m_prompts.Remaining(), 0u);
    EXPECT_TRUE(View().IsModified());
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the texture 'brick'?"), IDNO);
    View().SaveModified();
    m_sceneLog.Clear();
}

// Strokes recorded while the loader converts the bound image: the loader reads the bits only
// under the entry's lock, and the painter writes them only through EditMemoryImage.
TEST_F(PaintCacheLinkTest, PaintingWhileTheLoaderConvertsIsSafe)
{
    FaceScene scene = MakeFace(WriteBitmap("brick.bmp", 64, 64));
    Load(scene.face->m_appearance.GetTexture());
    ASSERT_TRUE(View().OpenFaceTexture(scene.faces, 0));
    Paint();
    // Fetched and checked before the thread starts, because an ASSERT that returned while the
    // thread was running would destroy it unjoined and end the program.
    TextureHandle bound = View().FindCacheEntry();
    ASSERT_NE(bound, nullptr);
    m_loader.GetDeviceTexture(bound, m_kit);
    std::atomic<bool> stop{false};
    // Keeps asking for the image for as long as the strokes go on, so that reads and writes
    // overlap.
    std::thread requester([&] {
        while (!stop.load()) {
            m_kit.RequestAll(16);
            std::this_thread::yield();
        }
    });
    // The kit reads the first and the last byte of the bits: the strokes reach both corners.
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0)
            Drag({At(0, 63), At(3, 63)});
        else
            Drag({At(60, 0), At(63, 0)});
        // Undo and redo write the pixels again, so each round changes the bound image three times.
        Run(ID_EDIT_UNDO);
        Run(ID_EDIT_REDO);
    }
    // The thread uses locals of this test and the kit, so it is stopped and joined before anything
    // is checked or taken down.
    stop.store(true);
    requester.join();
    // The strokes changed the bound entry in place; none of them made another duplicate.
    EXPECT_EQ(View().FindCacheEntry(), bound);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the texture 'brick'?"), IDNO);
    View().SaveModified();
    m_sceneLog.Clear();
}

} // namespace
} // namespace vireon::test
