// The galleries as a person meets them: the program starts on a program folder holding a
// textures gallery with two categories and an empty one, a scenes gallery and no pictures
// folder; the bars list what is on disk, switch categories from the keyboard, and reopen on the
// category shown when the program closed. A picture of the Textures and Pictures bars is kept.

#include "tests/app/ShellFixture.h"

#include "gallery/GalleryBar.h"
#include "gallery/GalleryBox.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <iostream>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

std::string SmallBitmap()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

class GalleryEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const char* folder : {"Scenes", "Textures", "Pictures", "Movies", "Shapes", "Objects"})
            fs::remove_all(m_programFolder.Path(folder));
        const std::string bitmap = SmallBitmap();
        m_programFolder.Put("Textures/Brick/RedBrick.bmp", bitmap);
        m_programFolder.Put("Textures/Brick/Yellow.bmp", bitmap);
        m_programFolder.Put("Textures/Wood/Oak.bmp", bitmap);
        fs::create_directories(m_programFolder.Path("Textures/User"));
        for (const char* scene : {"Scenes/Hall.wrl", "Scenes/Tower.wrl", "Scenes/Garden.wrl"})
            m_programFolder.Put(scene, "#VRML V2.0 utf8\n");
    }

    bool Close()
    {
        QPointer<QWidget> frame = m_app->Frame();
        frame->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frame.isNull();
    }

    static std::vector<QString> Tabs(CGalleryBar& bar)
    {
        std::vector<QString> tabs;
        for (int i = 0; i < bar.m_wndTabs.GetItemCount(); ++i) {
            QString text;
            bar.m_wndTabs.GetItemText(i, &text);
            tabs.push_back(text);
        }
        return tabs;
    }

    static std::vector<QString> Titles(CGalleryBar& bar, CGalleryBox& list)
    {
        std::vector<QString> titles;
        for (int i = 0; i < list.GetCount(); ++i) {
            QString text = list.GetText(i);
            bar.MakeDisplayName(text);
            titles.push_back(text);
        }
        return titles;
    }

    static bool Near(const QColor& a, const QColor& b, int tolerance)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

TEST_F(GalleryEndToEndTest, BarsListTheirFoldersSwitchCategoriesAndReopenOnTheLastOne)
{
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    CShellFrame* frame = m_app->Frame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1280, 800);
    QApplication::processEvents();
    CGalleryBar& textures = frame->m_wndTextureBar;
    CGalleryBar& pictures = frame->m_wndPictureBar;
    CGalleryBar& scenes = frame->m_wndScenesBar;
    for (CGalleryBar* bar : {&textures, &scenes})
        for (int i = 0; i < std::max(1, bar->m_wndTabs.GetItemCount()); ++i) {
            CGalleryBox* list = bar->HasTabs() ? static_cast<CGalleryBox*>(bar->m_wndTabs.GetItemText(i))
                                                          : bar->m_pList;
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->Synced);
        }

    // Textures: a tab per category with files, none for the empty "User".
    EXPECT_EQ(Tabs(textures), (std::vector<QString>{"Brick", "Wood"}));
    ASSERT_NE(textures.m_pList, nullptr);
    EXPECT_EQ(textures.m_pList->Folder, QStringLiteral("Brick/"));
    EXPECT_EQ(Titles(textures, *textures.m_pList), (std::vector<QString>{"Redbrick", "Yellow"}));
    auto* wood = static_cast<CGalleryBox*>(textures.m_wndTabs.GetItemText(1));
    EXPECT_EQ(Titles(textures, *wood), (std::vector<QString>{"Oak"}));
    ASSERT_NE(scenes.m_pList, nullptr);
    EXPECT_EQ(scenes.m_pList->GetCount(), 3);

    // Pictures: no folder.
    EXPECT_EQ(pictures.m_pList, nullptr);
    ASSERT_NE(pictures.m_btnProperties, nullptr);
    ASSERT_NE(pictures.m_wndMessage, nullptr);
    EXPECT_EQ(pictures.m_wndMessage->text(), QStringLiteral("Please, specify path to resources and other window "
                                                            "properties.\nClick the button below and enter pathname."));

    // File > Choose is enabled while the Scenes gallery has its list; it shows the gallery.
    EXPECT_TRUE(Run(ID_FILE_CHOOSE));

    // What a person sees: the two bars side by side, once the worker built the previews.
    frame->ShowBar(&textures, TRUE, FALSE, FALSE);
    QApplication::processEvents();
    textures.m_pList->repaint();
    for (int i = 0; i < 500 && std::any_of(textures.m_items.begin(), textures.m_items.end(),
                                           [](const auto& item) { return item->hPreview.isNull(); });
         ++i)
        QTest::qWait(10);
    frame->ShowBar(&textures, TRUE, FALSE, FALSE);
    frame->ShowBar(&pictures, TRUE, FALSE, FALSE);
    textures.m_pList->clearFocus();
    QApplication::processEvents();
    const QImage texturesImage = textures.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picturesImage = pictures.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage picture(texturesImage.width() + picturesImage.width(), std::max(texturesImage.height(), picturesImage.height()),
                   QImage::Format_RGB32);
    picture.fill(Qt::gray);
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, texturesImage);
        painter.drawImage(texturesImage.width(), 0, picturesImage);
    }
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("gallery-bars.png")).isEmpty());

    // The cells, where the bar computes them: the selected first entry and the unselected second.
    CGalleryBox& brick = *textures.m_pList;
    ASSERT_EQ(brick.GetCurSel(), 0);
    const QPalette palette = brick.palette();
    const QPoint origin = brick.mapTo(&textures, QPoint(0, 0));
    const QRect selectedCell = brick.GetItemRect(0).translated(origin);
    const QRect otherCell = brick.GetItemRect(1).translated(origin);
    ASSERT_TRUE(QRect(QPoint(0, 0), texturesImage.size()).contains(otherCell)) << "both cells are in view";
    const QSize preview = textures.m_sizePreview;
    const QRect image(otherCell.left() + 4, otherCell.top() + 4, preview.width(), preview.height());
    // The worker built the red preview (the 4 x 4 picture fitted into the whole image area).
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    EXPECT_EQ(texturesImage.pixelColor(image.center()), QColor(Qt::red));
    // The bands around the image: highlight for the selected entry, window colour otherwise.
    EXPECT_EQ(texturesImage.pixelColor(selectedCell.topLeft() + QPoint(1, 1)), palette.color(QPalette::Highlight));
    EXPECT_EQ(texturesImage.pixelColor(otherCell.topLeft() + QPoint(1, 1)), base);
    // The title band holds text.
    int textPixels = 0;
    for (int y = image.bottom() + 1; y <= otherCell.bottom(); ++y)
        for (int x = otherCell.left(); x <= otherCell.right(); ++x)
            textPixels += Near(texturesImage.pixelColor(x, y), text, 120) ? 1 : 0;
    EXPECT_GT(textPixels, 5);
    // The Properties button shows the button face.
    // The layout may give the bar less height than the button; the part shown must be the face.
    const QRect button = pictures.m_btnProperties->geometry()
                             .translated(pictures.m_btnProperties->parentWidget()->mapTo(&pictures, QPoint(0, 0)))
                             .intersected(QRect(QPoint(0, 0), picturesImage.size()));
    ASSERT_GT(button.width() * button.height(), 20);
    const QColor buttonFace = pictures.m_btnProperties->palette().color(QPalette::Button);
    int facePixels = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left(); x <= button.right(); ++x)
            facePixels += Near(picturesImage.pixelColor(x, y), buttonFace, 30) ? 1 : 0;
    EXPECT_GT(facePixels, button.width() * button.height() / 3);

    // Ctrl+Page Down moves to "Wood"; at the last tab it beeps and stays.
    int beeps = 0;
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    brick.setFocus();
    QTest::keyClick(&brick, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(textures.m_wndTabs.GetCurSel(), 1);
    EXPECT_EQ(textures.m_pList, wood);
    EXPECT_EQ(beeps, 0);
    QTest::keyClick(wood, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(textures.m_pList, wood);
    SetMessageBeepRecorder(previous);

    // Closing and starting again opens Textures on "Wood".
    ASSERT_TRUE(Close());
    EXPECT_EQ(Finish(), 0);
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    CGalleryBar& reopened = m_app->Frame()->m_wndTextureBar;
    ASSERT_NE(reopened.m_pList, nullptr);
    EXPECT_EQ(reopened.m_pList->Folder, QStringLiteral("Wood/"));
    EXPECT_EQ(reopened.m_wndTabs.GetCurSel(), 1);
    ASSERT_TRUE(Close());
    EXPECT_EQ(Finish(), 0);
}

TEST_F(GalleryEndToEndTest, SaveAsProposesTheScenesGallerysFolder)
{
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    m_prompts.ExpectFileDialog(PromptKind::FileSave, QString());
    EXPECT_FALSE(m_app->Doc()->DoSave(QString()));
    ASSERT_FALSE(m_prompts.Received().empty());
    EXPECT_EQ(m_prompts.Received().back().fileName,
              QString::fromStdString(m_programFolder.ProgramDir()) + "Scenes/Untitled.wrl");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
