/*
 * Checks the picture carried under the cursor during a drag, from fitting a preview into a box,
 * through composing it with a label, to the window that follows the cursor. The composing tests
 * call static functions of CDragImage with previews painted in plain colours, so expected pixels
 * can be worked out by hand. The last test creates a whole drag, which registers itself in
 * CurrentDragImage for as long as it lives. Font and palette come from the application, so sizes
 * are measured from the font and a changed palette is put back.
 */
#include "platform/DragImage.h"
#include "platform/SysColor.h"
#include "tests/support/gui/TestArtifacts.h"

#include "model/GroupNode.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(DragImageTest, APreviewIsFittedIntoTheBoxKeepingItsAspect)
{
    struct Case {
        QSize preview, box, expected;
    };
    // The longer side fills the box and the other is scaled by the same ratio: 96x48 in a 16 box
    // gives 16 by 16 * 48 / 96 = 8. A preview with no width, or an empty box, gives 0x0.
    const Case cases[] = {
        {{48, 96}, {16, 16}, {8, 16}},   // taller than wide: fitted by height
        {{96, 48}, {16, 16}, {16, 8}},
        {{64, 64}, {16, 16}, {16, 16}},
        {{10, 30}, {16, 16}, {5, 16}},   // 5.33 rounds down
        {{0, 20}, {16, 16}, {0, 0}},
        {{20, 20}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDragImage::FitPreview(c.preview, c.box), c.expected)
            << c.preview.width() << "x" << c.preview.height();
}

TEST(DragImageTest, TheLabelStandsThreePixelsRightOfThePicture)
{
    const QSize box(16, 16);
    const QImage empty = CDragImage::ComposeImage(QString(), Filled(48, 96, Qt::red), FALSE, box);
    // The 48x96 preview is fitted to 8 pixels wide. The gap of 3 is added even when the name is
    // empty.
    EXPECT_EQ(empty.width(), 3 + 8);
    QFont font = QApplication::font();
    // The expected label size must be measured with the same font settings that ComposeImage draws
    // with, or the widths could differ.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    // The image is as high as the taller of the box and one line of text.
    EXPECT_EQ(empty.height(), std::max(16, metrics.height()));

    const QString name = QStringLiteral("Brick wall");
    const QImage labelled = CDragImage::ComposeImage(name, Filled(48, 96, Qt::red), FALSE, box);
    EXPECT_EQ(labelled.width(), metrics.horizontalAdvance(name) + 3 + 8);
}

// The two-state preview: the upper half over one background, the lower over another. The
// picture is opaque where the halves agree and transparent where the background shows.
TEST(DragImageTest, ATwoStatePreviewIsTransparentExactlyWhereItsHalvesDiffer)
{
    // Two 16x16 states stacked in one image. The object stands at y 4 in the upper half and at 4 +
    // 16 = 20 in the lower, so it covers the same place in both, while white meets black around
    // it.
    QImage preview(16, 32, QImage::Format_RGB32);
    preview.fill(Qt::white);
    QPainter painter(&preview);
    painter.fillRect(0, 16, 16, 16, Qt::black);         // the second background
    painter.fillRect(4, 4, 8, 8, QColor(0, 128, 255));  // the object, in both halves
    painter.fillRect(4, 20, 8, 8, QColor(0, 128, 255));
    painter.end();

    // The palette belongs to the whole application. It is restored straight after composing and
    // before the first ASSERT, so a failure that leaves the test early cannot pass the red text on
    // to other tests.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    QApplication::setPalette(palette);
    const QImage image = CDragImage::ComposeImage(QStringLiteral("Chair"), preview, TRUE, QSize(16, 16));
    QApplication::setPalette(saved);

    // A text line higher than 16 leaves empty rows above the picture, which the pixel checks have
    // to skip.
    const int top = image.height() - 16;  // bottom-aligned
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool object = x >= 4 && x < 12 && y >= 4 && y < 12;
            const QRgb pixel = image.pixel(x, top + y);
            ASSERT_EQ(qAlpha(pixel), object ? 255 : 0) << x << "," << y;
            if (object) {
                ASSERT_EQ(QColor(pixel), QColor(0, 128, 255));
            }
        }
    }

    // Over a known colour, as the screen would show it.
    QImage shown(image.size(), QImage::Format_RGB32);
    // This green has no red in it and neither has the object's blue, so a strongly red pixel can
    // only come from the label.
    shown.fill(QColor(0, 160, 0));
    QPainter over(&shown);
    over.drawImage(0, 0, image);
    over.end();
    EXPECT_FALSE(WriteTestArtifact(shown, QStringLiteral("drag-image.png")).isEmpty());
    EXPECT_EQ(QColor(shown.pixel(8, top + 8)), QColor(0, 128, 255));   // the picture
    EXPECT_EQ(QColor(shown.pixel(1, top + 1)), QColor(0, 160, 0));     // transparent
    // The label starts at column 19, after the picture's 16 pixels and the gap of 3. One pixel
    // that is clearly red is enough, as the exact shape of the letters depends on the font.
    bool labelPixels = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 19; x < shown.width(); ++x)
            labelPixels = labelPixels || (qRed(shown.pixel(x, y)) > 120 && qGreen(shown.pixel(x, y)) < 100);
    EXPECT_TRUE(labelPixels);  // the name, in the window-text colour
    EXPECT_EQ(QColor(shown.pixel(shown.width() - 1, 0)), QColor(0, 160, 0));
}

TEST(DragImageTest, AnOpaquePreviewCoversItsWholeRectangle)
{
    const QImage image = CDragImage::ComposeImage(QString(), Filled(32, 32, QColor(10, 20, 30)), FALSE, QSize(16, 16));
    const int top = image.height() - 16;
    EXPECT_EQ(image.pixel(0, top), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(15, top + 15), qRgb(10, 20, 30));
    // The rows above the picture exist only when the application font's line is higher than 16
    // pixels.
    if (top > 0) {
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // above the bottom-aligned picture
    }
}

TEST(DragImageTest, TheDragIsCurrentForItsLifeAndItsWindowFollowsTheCursor)
{
    QWidget source;
    auto node = std::make_unique<CGroupNode>();
    CDragData data;
    data.pNode = node.get();
    data.crColor = RGB(1, 2, 3);
    {
        // The inner block ends the drag's life early, so that what its destructor clears can be
        // checked below.
        CDragImage drag(&source, kDropObject, QStringLiteral("Lamp"), QStringLiteral("/g/lamp.wrl"), QPoint(500, 400),
                        Filled(16, 16, Qt::blue), data, FALSE);
        EXPECT_EQ(CurrentDragImage, &drag);
        EXPECT_EQ(drag.GetSource(), &source);
        EXPECT_EQ(drag.GetKind(), kDropObject);
        EXPECT_EQ(drag.GetPath(), QStringLiteral("/g/lamp.wrl"));
        EXPECT_EQ(drag.GetColor(), RGB(1, 2, 3));
        EXPECT_EQ(drag.GetState(), 0);
        ASSERT_NE(drag.GetImageWindow(), nullptr);
        EXPECT_TRUE(drag.GetImageWindow()->isVisible());
        // The window stands 16 pixels right of and below the cursor: (500, 400) gives (516, 416).
        // Tracking to -5000 later gives -4984 by the same offset.
        EXPECT_EQ(drag.GetImageWindow()->pos(), QPoint(516, 416));
        EXPECT_EQ(drag.GetImageWindow()->size(), drag.GetImage().size());
        // Shaped to its opaque pixels, so that a desktop without compositing shows no black box.
        const QRegion shape = drag.GetImageWindow()->mask();
        // The first point lies inside the bottom-aligned picture. The second is the top right
        // corner of the label area, where nothing is drawn.
        EXPECT_TRUE(shape.contains(QPoint(8, drag.GetImage().height() - 2)));
        EXPECT_FALSE(shape.contains(QPoint(drag.GetImage().width() - 1, 0)));

        drag.Track(QPoint(-5000, -5000));  // over no window of the program
        EXPECT_EQ(drag.GetImageWindow()->pos(), QPoint(-4984, -4984));
        EXPECT_EQ(drag.GetState(), DROP_REFUSED);
        // The window is still moved while the drop is refused, but it is hidden.
        EXPECT_FALSE(drag.GetImageWindow()->isVisible());

        EXPECT_EQ(drag.GetNode(), node.get());
        node.reset();  // deleted during the drag, as by an undo key
        // The drag does not own the node, yet it notices the deletion and gives null where a plain
        // stored pointer would dangle.
        EXPECT_EQ(drag.GetNode(), nullptr);
    }
    EXPECT_EQ(CurrentDragImage, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
