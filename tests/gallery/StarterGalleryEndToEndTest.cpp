// The galleries on the shipped starter content, through the real main window: the program
// folder is a copy of data/'s textures, pictures and movie on a fresh profile. Once the workers
// built the visible previews, a person sees the categories, the texture cells stretched from
// their files, the tool tip and the status line; a click picks the document's texture; resting
// on "Flame" plays it; dragging carries a texture or the movie's frames to a drop target; the
// context menu's Delete removes a file; a texture written anew is rebuilt and reloaded; closing
// ends every worker at once. A picture of the Textures and Movies bars is kept.

#include "tests/app/ShellFixture.h"

#include "gallery/GalleryBar.h"
#include "gallery/GalleryBox.h"
#include "gallery/PictureBar.h"
#include "model/Dib.h"
#include "model/TextureLoader.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "res/resource.h"
#include "tests/support/FakeRenderKit.h"
#include "tests/support/FakeTextureListener.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = VIREON_DATA_DIR;

// A window that takes every drag (DROP_COPY) and keeps what the last drop carried.
class CRecordingDropTarget : public QWidget, public CDropTarget {
public:
    int OnQueryDrop(const QPoint&, CDragImage*) override { return DROP_COPY; }
    void OnDoDrop(const QPoint&, CDragImage* pDrag) override
    {
        ++m_nDrops;
        m_nKind = pDrag->GetKind();
        m_strPath = pDrag->GetPath();
    }
    int m_nDrops = 0;
    int m_nKind = 0;
    QString m_strPath;
};

class StarterGalleryEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char* folder : {"Scenes", "Textures", "Pictures", "Movies", "Shapes", "Objects"})
            fs::remove_all(m_programFolder.Path(folder));
        // Copies, not links: the test deletes and rewrites files of its own.
        for (const char* folder : {"Textures", "Pictures", "Movies"})
            fs::copy(kData / folder, m_programFolder.Path(folder), fs::copy_options::recursive);
    }

    static QString Program(const CGalleryBar& bar, const QString& relative) { return bar.m_strMainFolder + relative; }

    // True when every entry of the list in view has its preview and data.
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
            if (item == nullptr || item->hPreview.isNull() || item->pData == nullptr)
                return false;
        }
        return true;
    }

    static int Find(CGalleryBox& list, const QString& name) { return list.FindStringExact(name); }

    static QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The preview's place in a cell: 4 pixels in, centred in the preview area.
    static QRect ImageRect(const CGalleryBar& bar, const QRect& cell, const QSize& image)
    {
        return QRect(cell.left() + (bar.m_sizePreview.width() - image.width()) / 2 + 4,
                     cell.top() + (bar.m_sizePreview.height() - image.height()) / 2 + 4, image.width(), image.height());
    }

    static void Move(CGalleryBox& list, const QPoint& at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QCursor::setPos(list.mapToGlobal(at));
        QMouseEvent event(QEvent::MouseMove, at, list.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    }

    static void Press(CGalleryBox& list, QEvent::Type type, const QPoint& at)
    {
        QMouseEvent event(type, at, list.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    }

    static void Leave(CGalleryBox& list)
    {
        QCursor::setPos(QPoint(5000, 5000));
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&list, &event);
    }

    // Drags from the entry to a point of the target, with moves on the way, and drops.
    static void DragTo(CGalleryBox& list, const QPoint& from, QWidget& target, const QPoint& at)
    {
        Press(list, QEvent::MouseButtonPress, from);
        const QPoint end = list.mapFromGlobal(target.mapToGlobal(at));
        Move(list, from + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
        Move(list, (from + end) / 2, Qt::LeftButton);
        Move(list, end, Qt::LeftButton);
        Press(list, QEvent::MouseButtonRelease, end);
        QApplication::processEvents();
    }

    // The index of the frame file whose stretch the image equals, -1 for none.
    static int MatchingFrame(const QImage& image)
    {
        for (int i = 1; i <= 12; ++i) {
            const QString path = QString::fromStdString((kData / "Movies").string())
                + QStringLiteral("/Flame%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
            if (ReadStretchedImage(path, image.size(), false, nullptr) == image)
                return i;
        }
        return -1;
    }

    // The real loader in place of the counting cache, with a kit that binds the textures.
    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
};

TEST_F(StarterGalleryEndToEndTest, StarterGalleriesShowPickPlayDragDeleteAndFollowTheDisk)
{
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    CShellFrame* frame = m_app->Frame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1280, 800);
    QApplication::processEvents();
    CGalleryBar& textures = frame->m_wndTextureBar;
    CGalleryBar& movies = frame->m_wndMoviesBar;
    frame->ShowBar(&textures, TRUE, FALSE, FALSE);
    frame->ShowBar(&movies, TRUE, FALSE, FALSE);
    QApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] { return VisibleBuilt(textures) && VisibleBuilt(movies); }));

    // The categories, in name order; "Custom" and "User" are empty and have no tab.
    std::vector<QString> tabs;
    for (int i = 0; i < textures.m_wndTabs.GetItemCount(); ++i) {
        QString text;
        textures.m_wndTabs.GetItemText(i, &text);
        tabs.push_back(text);
    }
    EXPECT_EQ(tabs, (std::vector<QString>{"Brick", "Floor", "Ground", "Sky", "Stone", "Wall", "Water", "Wood"}));
    ASSERT_NE(textures.m_pList, nullptr);
    CGalleryBox& brick = *textures.m_pList;
    ASSERT_EQ(brick.Folder, QStringLiteral("Brick/"));
    const int red = Find(brick, QStringLiteral("RedBrick.bmp"));
    const int yellow = Find(brick, QStringLiteral("YellowBrick.bmp"));
    ASSERT_GE(red, 0);
    ASSERT_GE(yellow, 0);
    ASSERT_NE(movies.m_pList, nullptr);
    CGalleryBox& movieList = *movies.m_pList;
    ASSERT_EQ(movieList.GetCount(), 1);
    QString title = movieList.GetText(0);
    movies.MakeDisplayName(title);
    EXPECT_EQ(title, QStringLiteral("Flame"));

    // What a person sees: both bars side by side.
    textures.m_pList->clearFocus();
    QApplication::processEvents();
    const QImage texturesImage = Grab(textures);
    const QImage moviesImage = Grab(movies);
    {
        QImage picture(texturesImage.width() + moviesImage.width(), std::max(texturesImage.height(), moviesImage.height()),
                       QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QPainter painter(&picture);
        painter.drawImage(0, 0, texturesImage);
        painter.drawImage(texturesImage.width(), 0, moviesImage);
        painter.end();
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("gallery-previews.png")).isEmpty());
    }

    // A texture cell's pixel is the source texel of the nearest-centre stretch into 48 x 48.
    ASSERT_EQ(textures.m_sizePreview, QSize(48, 48));
    const QImage brickImage = Grab(brick);
    const QRect redImage = ImageRect(textures, brick.GetItemRect(red), QSize(48, 48));
    const QImage source =
        ReadStretchedImage(Program(textures, QStringLiteral("Brick/RedBrick.bmp")), QSize(128, 128), false, nullptr);
    ASSERT_FALSE(source.isNull());
    for (const QPoint& p : {QPoint(0, 0), QPoint(13, 29), QPoint(47, 47), QPoint(30, 5)}) {
        const QPoint texel((2 * p.x() + 1) * 128 / 96, (2 * p.y() + 1) * 128 / 96);
        EXPECT_EQ(brickImage.pixel(redImage.topLeft() + p), source.pixel(texel)) << p.x() << "," << p.y();
    }
    // The movie cell shows its first frame.
    const QRect movieImage = ImageRect(movies, movieList.GetItemRect(0), QSize(64, 64));
    const QImage stillMovie = Grab(movieList).copy(movieImage);
    EXPECT_EQ(MatchingFrame(stillMovie), 1);

    // The tool tip of a docked texture names its kind; the status line tells where it lies.
    const QPoint redCentre = redImage.center();
    Move(brick, redCentre);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0),
              QStringLiteral("Located in ") + Program(textures, QStringLiteral("Brick/RedBrick.bmp")));
    {
        QHelpEvent help(QEvent::ToolTip, redCentre, brick.mapToGlobal(redCentre));
        QApplication::sendEvent(&brick, &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Texture: 128 x 128, 16M colors"));
        QToolTip::hideText();
    }
    EXPECT_EQ(textures.ToolTipText(red), QStringLiteral("Texture: 128 x 128, 16M colors"));
    Leave(brick);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready"));

    // A click makes the texture the document's current one.
    const QPoint yellowCentre = ImageRect(textures, brick.GetItemRect(yellow), QSize(48, 48)).center();
    Press(brick, QEvent::MouseButtonPress, yellowCentre);
    Press(brick, QEvent::MouseButtonRelease, yellowCentre);
    QApplication::processEvents();  // the list shows the new selection
    EXPECT_EQ(brick.GetCurSel(), yellow);
    EXPECT_EQ(m_app->Doc()->GetTexturePath(), Program(textures, QStringLiteral("Brick/YellowBrick.bmp")));
    Leave(brick);

    // Resting on "Flame" plays it: two grabs 200 ms apart show two of its frames; leaving
    // brings the still preview back.
    const QPoint flame = movieImage.center();
    Move(movieList, flame);
    QTest::qWait(1000);
    ASSERT_TRUE(WaitFor([&] { return movies.m_nFrames.load() == 12 && movies.m_nCurrentPreview.load() == 0; }, 5000));
    const QImage first = Grab(movieList).copy(movieImage);
    QTest::qWait(200);
    QImage second = Grab(movieList).copy(movieImage);
    if (second == first) {
        // Back and forth, four steps can land on the frame they started from.
        QTest::qWait(130);
        second = Grab(movieList).copy(movieImage);
    }
    const int firstFrame = MatchingFrame(first);
    const int secondFrame = MatchingFrame(second);
    EXPECT_GE(firstFrame, 1);
    EXPECT_GE(secondFrame, 1);
    EXPECT_NE(firstFrame, secondFrame);
    Leave(movieList);
    EXPECT_TRUE(WaitFor([&] { return movies.m_nCurrentPreview.load() == -1 && movies.m_nFrames.load() == 0; }, 5000));
    movieList.repaint();
    EXPECT_EQ(Grab(movieList).copy(movieImage), stillMovie);

    // Dragging a texture onto a drop target delivers kind 2 and its path; the movie delivers
    // its frame paths, each ended by a line break.
    // A window over the middle of the frame.
    auto* dropTarget = new CRecordingDropTarget;
    CRecordingDropTarget& target = *dropTarget;
    target.setParent(frame);
    target.setGeometry(300, 250, 200, 150);
    target.show();
    target.raise();
    QApplication::processEvents();
    DragTo(brick, redCentre, target, QPoint(100, 75));
    EXPECT_EQ(target.m_nDrops, 1);
    EXPECT_EQ(target.m_nKind, kGalleryTextures + 1);
    EXPECT_EQ(target.m_strPath, Program(textures, QStringLiteral("Brick/RedBrick.bmp")));
    EXPECT_EQ(CurrentDragImage, nullptr);
    DragTo(movieList, flame, target, QPoint(100, 75));
    EXPECT_EQ(target.m_nDrops, 2);
    EXPECT_EQ(target.m_nKind, kGalleryMovies + 1);
    QString frames;
    for (int i = 1; i <= 12; ++i)
        frames += Program(movies, QStringLiteral("Flame%1.bmp\n").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(target.m_strPath, frames);
    delete dropTarget;
    Leave(movieList);

    // The context menu's Delete, answered Yes, removes the file; the entry leaves the list.
    brick.SetCurSel(Find(brick, QStringLiteral("YellowBrick.bmp")));
    m_prompts.ExpectPopupMenu(ID_GALLERY_DELETE);
    m_prompts.ExpectMessageBox(QStringLiteral("Do you wish to delete the selected item?"), IDYES);
    {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, yellowCentre, brick.mapToGlobal(yellowCentre));
        QApplication::sendEvent(&brick, &menu);
    }
    EXPECT_FALSE(fs::exists(m_programFolder.Path("Textures/Brick/YellowBrick.bmp")));
    EXPECT_TRUE(WaitFor([&] { return Find(brick, QStringLiteral("YellowBrick.bmp")) < 0; }, 3000));

    // A texture written anew: its preview is rebuilt from the new pixels, and the loader, which
    // holds it for a kit, loads it again.
    CFakeRenderKit kit;
    CFakeTextureListener listener;
    const auto token = m_loader.AddListener(listener);
    const QString redPath = Program(textures, QStringLiteral("Brick/RedBrick.bmp"));
    TextureHandle handle = m_loader.Acquire(redPath.toStdString(), std::nullopt);
    m_loader.GetDeviceTexture(handle, kit);
    std::thread([&kit] { kit.RequestAll(24); }).join();
    ASSERT_TRUE(listener.WaitForCount(1, std::chrono::seconds(5)));
    auto loadsOf = [&listener, handle] {
        size_t n = 0;
        for (const auto& [loaded, device] : listener.TakeAll())
            n += loaded == reinterpret_cast<uintptr_t>(handle) ? 1 : 0;
        return n;
    };
    EXPECT_GE(loadsOf(), 1u);
    {
        CDib dib;
        ASSERT_TRUE(dib.Create(24, 128, 128));
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                uint8_t* p = dib.GetBits() + dib.GetRowLength() * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
                p[0] = 40, p[1] = 200, p[2] = 20;  // blue, green, red
            }
        ASSERT_TRUE(dib.SaveBmp(redPath.toStdString()));
    }
    const int redNow = Find(brick, QStringLiteral("RedBrick.bmp"));
    EXPECT_TRUE(WaitFor([&] {
        brick.repaint();  // a changed entry's item is made again when it is drawn
        std::lock_guard lock(textures.m_lock);
        const CGalleryItem* item = brick.GetItem(redNow);
        return item != nullptr && !item->hPreview.isNull() && item->hPreview.pixel(10, 10) == qRgb(20, 200, 40);
    }, 5000));
    EXPECT_TRUE(listener.WaitForCount(1, std::chrono::seconds(5)));
    EXPECT_GE(loadsOf(), 1u) << "loaded again";
    brick.repaint();
    const QRect redAgain = ImageRect(textures, brick.GetItemRect(redNow), QSize(48, 48));
    EXPECT_EQ(Grab(brick).pixel(redAgain.center()), qRgb(20, 200, 40));
    m_loader.RemoveListener(token);
    m_loader.Release(handle);
    EXPECT_TRUE(WaitFor([&] { return kit.GetLiveSourceCount() == 0; }, 5000));

    // Hide, from the context menu, takes the Movies bar off the frame.
    m_prompts.ExpectPopupMenu(ID_GALLERY_HIDE);
    {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, flame, movieList.mapToGlobal(flame));
        QApplication::sendEvent(&movieList, &menu);
    }
    QApplication::processEvents();
    EXPECT_FALSE(movies.isVisible());

    // A floating bar's tool tip leaves the kind's label out.
    textures.setFloating(true);
    QApplication::processEvents();
    EXPECT_EQ(textures.ToolTipText(redNow), QStringLiteral("128 x 128, 16M colors"));

    // Closing ends every worker at once, without a beep.
    int beeps = 0;
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    QPointer<QWidget> closing = frame;
    QElapsedTimer timer;
    timer.start();
    closing->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(beeps, 0);
    SetMessageBeepRecorder(previous);
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
