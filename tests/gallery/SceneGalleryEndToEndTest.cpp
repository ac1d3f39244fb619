// The scene, shape and object galleries on the shipped starter content, through the real main
// window: the program folder is a copy of the whole starter set on a fresh profile. Once the
// workers built the visible previews, a person sees the four scenes, each previewed from its
// own camera, the shapes on the window colour with the highlight behind the selected one, the
// scene's tool tip, the moving preview while the mouse rests; a click picks the current shape,
// a double click opens a scene, and the scene dropped from the scene tree is saved in the
// gallery. A picture of the Scenes and Shapes bars is kept.

#include "tests/app/ShellFixture.h"

#include "doc/ReadSceneLocked.h"
#include "gallery/GalleryBox.h"
#include "gallery/ScenePreview.h"
#include "gallery/ScenesBar.h"
#include "model/CameraNode.h"
#include "model/GroupNode.h"
#include "model/ShapeDescription.h"
#include "model/TextureLoader.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "renderhost/RenderContext.h"
#include "res/resource.h"
#include "tests/support/SceneDump.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QFile>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = VIREON_DATA_DIR;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t ColorRefOf(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8
        | static_cast<uint32_t>(color.blue()) << 16;
}

class SceneGalleryEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char* folder : {"Scenes", "Textures", "Pictures", "Movies", "Shapes", "Objects", "Ground"}) {
            fs::remove_all(m_programFolder.Path(folder));
            fs::copy(kData / folder, m_programFolder.Path(folder), fs::copy_options::recursive);
        }
        // The Scenes gallery sorts by ascending date: the copies get times a minute apart in
        // an order that is not the names', so the list's order shows the sorting, whatever
        // order and clock ticks the copying took.
        const auto now = fs::file_time_type::clock::now();
        int minutes = 4;
        for (const char* scene : {"House.wrl", "Room.wrl", "Courtyard.wrl", "Gallery.wrl"})
            fs::last_write_time(m_programFolder.Path("Scenes") / scene, now - std::chrono::minutes(minutes--));
    }

    // True when every entry of the list in view has its preview and data and no kept root.
    static bool VisibleBuilt(CGalleryBar& bar)
    {
        CGalleryBox* list = bar.m_pList;
        if (list == nullptr || list->GetCount() == 0)
            return false;
        list->repaint();
        std::lock_guard lock(bar.m_lock);
        for (int i = 0; i < list->GetCount(); ++i) {
            if (!list->GetItemRect(i).intersects(list->ClientArea()))
                continue;
            CGalleryItem* item = list->GetItem(i);
            if (item == nullptr || item->hPreview.isNull() || item->pData == nullptr
                || static_cast<SceneItemData*>(item->pData)->KeptRoot != nullptr)
                return false;
        }
        return true;
    }

    static QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    static QRect ImageRect(const CGalleryBar& bar, const QRect& cell)
    {
        return QRect(cell.topLeft() + QPoint(4, 4), bar.m_sizePreview);
    }

    static void Move(CGalleryBox& list, const QPoint& at)
    {
        QCursor::setPos(list.mapToGlobal(at));
        QMouseEvent event(QEvent::MouseMove, at, list.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    }

    static void Click(CGalleryBox& list, const QPoint& at, bool bDouble = false)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, list.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&list, &event);
        }
        if (bDouble) {
            QMouseEvent event(QEvent::MouseButtonDblClick, at, list.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&list, &event);
        }
        QApplication::processEvents();
    }

    static void Leave(CGalleryBox& list)
    {
        QCursor::setPos(QPoint(5000, 5000));
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&list, &event);
    }

    // The scene rendered on its own: its first camera, the preview's size, a context on the
    // current kit and the Base background, rendered until no texture is waiting.
    static QImage IndependentRender(const QString& path, QSize size)
    {
        auto root = std::make_unique<CGroupNode>();
        if (ReadSceneLocked(root.get(), QFile::encodeName(path).constData(), nullptr) < 0)
            return {};
        CScenePreview preview(root.release());
        SetupSceneCamera(preview);
        const uint32_t base = ColorRefOf(QGuiApplication::palette().color(QPalette::Base));
        QImage image(size, QImage::Format_RGB32);
        for (int attempt = 0; attempt < 100; ++attempt) {
            image.fill(Qt::black);
            if (!preview.PrepareContext(size.width(), size.height(), base))
                return {};
            QPainter painter(&image);
            if (preview.Render(&painter, *preview.Root))
                return image;
            painter.end();
            QTest::qWait(50);
        }
        return {};
    }

    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
};

TEST_F(SceneGalleryEndToEndTest, ScenesAndShapesShowPreviewsMoveOpenPickAndTakeDrops)
{
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    CShellFrame* frame = m_app->Frame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1280, 900);
    QApplication::processEvents();
    CScenesBar& scenes = frame->m_wndScenesBar;
    CShapesBar& shapes = frame->m_wndShapesBar;
    frame->ShowBar(&scenes, TRUE, FALSE, FALSE);
    frame->ShowBar(&shapes, TRUE, FALSE, FALSE);
    QApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] { return VisibleBuilt(scenes) && VisibleBuilt(shapes); }, 30000));

    ASSERT_NE(scenes.m_pList, nullptr);
    CGalleryBox& sceneList = *scenes.m_pList;
    std::vector<QString> names;
    for (int i = 0; i < sceneList.GetCount(); ++i)
        names.push_back(sceneList.GetText(i));
    EXPECT_EQ(names, (std::vector<QString>{"House.wrl", "Room.wrl", "Courtyard.wrl", "Gallery.wrl"}));
    ASSERT_EQ(scenes.m_sizePreview, QSize(96, 96));
    ASSERT_EQ(shapes.m_sizePreview, QSize(48, 48));
    std::vector<QString> tabs;
    for (int i = 0; i < shapes.m_wndTabs.GetItemCount(); ++i) {
        QString text;
        shapes.m_wndTabs.GetItemText(i, &text);
        tabs.push_back(text);
    }
    EXPECT_EQ(tabs, (std::vector<QString>{"Architecture", "Basic", "Openings"}));

    // What a person sees: both bars side by side.
    {
        const QImage scenesImage = Grab(scenes);
        const QImage shapesImage = Grab(shapes);
        QImage picture(scenesImage.width() + shapesImage.width(), std::max(scenesImage.height(), shapesImage.height()),
                       QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QPainter painter(&picture);
        painter.drawImage(0, 0, scenesImage);
        painter.drawImage(scenesImage.width(), 0, shapesImage);
        painter.end();
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("gallery-3d-previews.png")).isEmpty());
    }

    // Each scene's preview is what its own camera sees: the centre of the top half equals an
    // independent render's, and the preview is not an empty background.
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    for (int i = 0; i < sceneList.GetCount(); ++i) {
        QImage preview;
        {
            std::lock_guard lock(scenes.m_lock);
            preview = sceneList.GetItem(i)->hPreview;
        }
        ASSERT_EQ(preview.size(), QSize(96, 192));
        const QImage alone = IndependentRender(scenes.m_strMainFolder + sceneList.GetText(i), QSize(96, 96));
        ASSERT_FALSE(alone.isNull()) << sceneList.GetText(i).toStdString();
        EXPECT_EQ(preview.pixel(48, 48), alone.pixel(48, 48)) << sceneList.GetText(i).toStdString();
        EXPECT_NE(preview.pixel(48, 48), base.rgb()) << sceneList.GetText(i).toStdString();
    }

    // The tool tip: the file's size, its counted faces and subobjects.
    const int room = sceneList.FindStringExact(QStringLiteral("Room.wrl"));
    ASSERT_GE(room, 0);
    {
        const QString path = scenes.m_strMainFolder + QStringLiteral("Room.wrl");
        auto root = std::make_unique<CGroupNode>();
        ASSERT_GE(ReadSceneLocked(root.get(), QFile::encodeName(path).constData(), nullptr), 0);
        CScenePreview counted(root.release());
        counted.ComputeBounds();
        SceneItemData expected;
        expected.FileSize = static_cast<int32_t>(fs::file_size(path.toStdString()));
        expected.FaceCount = counted.FaceCount;
        expected.SubobjectCount = counted.SubobjectCount;
        EXPECT_GT(expected.FaceCount, 0);
        // A docked bar names the kind first.
        const QString label = scenes.isFloating() ? QString() : QStringLiteral("Scene: ");
        EXPECT_EQ(scenes.ToolTipText(room), label + SceneItemInfoText(&expected));
    }

    // A shape seen from outside: the window colour at the corners of the top half, and once
    // selected the list shows the highlight at the corners of its cell.
    ASSERT_NE(shapes.m_pList, nullptr);
    for (int t = 0; t < shapes.m_wndTabs.GetItemCount(); ++t) {
        QString text;
        shapes.m_wndTabs.GetItemText(t, &text);
        if (text == QStringLiteral("Basic")) {
            shapes.m_wndTabs.SetCurSel(t, TRUE);
        }
    }
    QApplication::processEvents();
    CGalleryBox& basic = *shapes.m_pList;
    ASSERT_EQ(basic.Folder, QStringLiteral("Basic/"));
    ASSERT_TRUE(WaitFor([&] { return VisibleBuilt(shapes); }, 30000));
    const int cylinder = basic.FindStringExact(QStringLiteral("Cylinder.ctd"));
    ASSERT_GE(cylinder, 0);
    {
        std::lock_guard lock(shapes.m_lock);
        const QImage preview = basic.GetItem(cylinder)->hPreview;
        ASSERT_EQ(preview.size(), QSize(48, 96));
        for (const QPoint& p : {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47)}) {
            EXPECT_EQ(preview.pixel(p), base.rgb());
            EXPECT_EQ(preview.pixel(p + QPoint(0, 48)), highlight.rgb());
        }
        EXPECT_NE(preview.pixel(24, 24), base.rgb());
    }
    // A click makes "Cylinder" the document's current shape.
    const QRect cylinderImage = ImageRect(shapes, basic.GetItemRect(cylinder));
    Click(basic, cylinderImage.center());
    EXPECT_EQ(basic.GetCurSel(), cylinder);
    ASSERT_NE(m_app->Doc()->GetGalleryShape(), nullptr);
    EXPECT_EQ(m_app->Doc()->GetGalleryShape()->m_name, "Cylinder");
    Leave(basic);
    basic.repaint();
    {
        const QImage shown = Grab(basic).copy(cylinderImage);
        for (const QPoint& p : {QPoint(0, 0), QPoint(47, 0), QPoint(0, 47), QPoint(47, 47)})
            EXPECT_EQ(shown.pixel(p), highlight.rgb());
    }

    // Resting on a scene moves its preview; leaving brings the still one back.
    const int house = sceneList.FindStringExact(QStringLiteral("House.wrl"));
    ASSERT_GE(house, 0);
    const QRect houseImage = ImageRect(scenes, sceneList.GetItemRect(house));
    sceneList.repaint();
    const QImage still = Grab(sceneList).copy(houseImage);
    Move(sceneList, houseImage.center());
    QTest::qWait(900);
    ASSERT_TRUE(WaitFor([&] { return scenes.m_nFrames.load() == 1 && scenes.m_nCurrentPreview.load() == house; }, 5000));
    QTest::qWait(100);
    const QImage first = Grab(sceneList).copy(houseImage);
    QTest::qWait(200);
    const QImage second = Grab(sceneList).copy(houseImage);
    EXPECT_NE(first, second);
    Leave(sceneList);
    EXPECT_TRUE(WaitFor([&] { return scenes.m_nCurrentPreview.load() == -1 && scenes.m_nFrames.load() == 0; }, 5000));
    sceneList.repaint();
    EXPECT_EQ(Grab(sceneList).copy(houseImage), still);

    // The scene dropped from the scene tree is saved as a gallery entry; a second drop asks.
    CRootNode* root = m_app->Doc()->GetSceneRoot();
    ASSERT_NE(root, nullptr);
    const fs::path saved = m_programFolder.Path("Scenes/MyWorld.wrl");
    auto drop = [&] {
        CDragData data;
        data.pNode = root;
        CDragImage drag(nullptr, kDropScene, QStringLiteral("MyWorld"), QString(), QPoint(), QImage(), data, FALSE);
        EXPECT_EQ(scenes.QueryDrop(10, 10, &drag), DROP_COPY);
        scenes.DoDrop(10, 10, &drag);
    };
    drop();
    ASSERT_TRUE(fs::exists(saved));
    {
        // Read into a root, which keeps the scene's summary (the stamps of a new scene).
        auto back = std::make_unique<CRootNode>();
        ASSERT_GE(ReadSceneLocked(back.get(), saved.c_str(), nullptr), 0);
        auto again = std::make_unique<CGroupNode>();
        const fs::path second = m_programFolder.Path("second.wrl");
        {
            std::lock_guard io(SceneIoLock());
            ASSERT_EQ(SIOWriteScene(back.get(), second.c_str(), 0), 0);
        }
        EXPECT_EQ(ReadBytes(second), ReadBytes(saved));
    }
    EXPECT_TRUE(WaitFor([&] {
        const int index = sceneList.FindStringExact(QStringLiteral("MyWorld.wrl"));
        return index >= 0 && sceneList.GetCurSel() == index;
    }, 5000));
    const QString question = QStringLiteral("Object 'MyWorld' already exists. Do you want to overwrite the existing object?");
    std::ofstream(saved, std::ios::trunc) << "#VRML V2.0 utf8\n";
    const std::string marked = ReadBytes(saved);
    m_prompts.ExpectMessageBox(question, IDNO);
    drop();
    EXPECT_EQ(ReadBytes(saved), marked);
    m_prompts.ExpectMessageBox(question, IDYES);
    drop();
    EXPECT_NE(ReadBytes(saved), marked);
    EXPECT_EQ(m_prompts.Remaining(), 0u);

    // A double click on "Room", with nothing unsaved, opens it and hides the Scenes bar.
    const int roomNow = sceneList.FindStringExact(QStringLiteral("Room.wrl"));
    ASSERT_GE(roomNow, 0);
    Click(sceneList, ImageRect(scenes, sceneList.GetItemRect(roomNow)).center(), true);
    EXPECT_EQ(QFileInfo(m_app->Doc()->GetPathName()).canonicalFilePath(),
              QFileInfo(scenes.m_strMainFolder + QStringLiteral("Room.wrl")).canonicalFilePath());
    EXPECT_FALSE(scenes.IsVisible());
}

} // namespace
} // namespace vireon::test
