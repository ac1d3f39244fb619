// The painter through the real main window: switch to the painter, take colours from the colour
// bar, paint with the pen and the brush, draw a rectangle, fill, zoom with the magnifier, undo
// and redo in the painter's own history, and keep a picture of the window for a person to look
// at.

#include "tests/app/ShellFixture.h"

#include "model/dib/DibFormat.h"
#include "painter/ColorBar.h"
#include "painter/PaintBar.h"
#include "painter/PaintView.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace vireon::test {
namespace {

uint16_t WorkPixel(const CDib& dib, int x, int y)
{
    const uint8_t* p = dib.GetBits() + static_cast<size_t>(dib.GetHeight() - 1 - y) * dib.GetRowLength() + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

class PainterEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        g_ActiveColor = CColorBar::kDefaultActive;
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        g_ActiveColor = CColorBar::kDefaultActive;
    }

    CPaintView& View() { return m_app->Frame()->m_wndPaintView; }
    CColorBar& Colors() { return m_app->Frame()->m_wndColorBar; }

    void Mouse(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, p, target->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void Stroke(std::initializer_list<QPoint> points)
    {
        auto it = points.begin();
        Mouse(&View(), QEvent::MouseButtonPress, *it);
        for (++it; it != points.end(); ++it)
            Mouse(&View(), QEvent::MouseMove, *it);
        Mouse(&View(), QEvent::MouseButtonRelease, *(points.end() - 1));
    }
    // The client point of an image pixel's centre.
    QPoint At(int x, int y)
    {
        const CRect r = View().ImageToClientRect({x, y, x + 1, y + 1});
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A click on palette cell i (0-23) of the colour bar.
    void PickCell(int i)
    {
        const CRect r = Colors().GetCellRect(i + 1);
        const QPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_EQ(Colors().HitTest(p), i + 1);
        Mouse(Colors().GetGridWindow(), QEvent::MouseButtonPress, p);
        Mouse(Colors().GetGridWindow(), QEvent::MouseButtonRelease, p);
    }
    QRgb WindowPixel(const QImage& picture, QPoint viewPoint)
    {
        const QPoint at = View().mapTo(m_app->Frame(), viewPoint);
        return picture.pixel(at) & 0xFFFFFF;
    }
};

TEST_F(PainterEndToEndTest, PaintsWithColoursFromTheColourBarAndKeepsItsOwnHistory)
{
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    CShellFrame& frame = *m_app->Frame();
    frame.resize(1280, 800);
    QApplication::processEvents();

    // The painter in front shows the white Picture1 with its bars.
    ASSERT_TRUE(Run(ID_VIEW_PAINTER));
    QApplication::processEvents();
    ASSERT_EQ(frame.GetCurrentView(), 2);
    EXPECT_FALSE(View().isHidden());
    EXPECT_TRUE(frame.m_wndPaintBar.IsVisible());
    if (!Colors().IsVisible())
        Run(ID_BAR_COLORS);
    QApplication::processEvents();
    ASSERT_TRUE(Colors().IsVisible());
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture1"));

    // Red from the colour bar, a pen stroke across the top.
    PickCell(2);
    EXPECT_EQ(g_ActiveColor, RGB(255, 0, 0));
    Run(ID_PAINT_PEN);
    Stroke({At(20, 20), At(120, 20), At(120, 60)});
    const uint16_t red = Rgb565FromColor(RGB(255, 0, 0));
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 70, 20), red);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 120, 40), red);

    // Green, a wide brush stroke lower down.
    PickCell(10);
    EXPECT_EQ(g_ActiveColor, RGB(0, 255, 0));
    Run(ID_PAINT_BRUSH);
    EXPECT_EQ(frame.m_wndPaintBar.GetCurrentTool(), kToolBrush);
    Stroke({At(30, 150), At(200, 150)});
    const uint16_t centre = WorkPixel(View().GetWorkImage(), 110, 150);
    EXPECT_NE(centre, 0xFFFF);
    EXPECT_GT((centre >> 5) & 0x3F, 40);  // mostly green, half transparent over white

    // Blue rectangle, then a black fill inside it.
    PickCell(18);
    Run(ID_PAINT_RECTANGLE);
    Stroke({At(150, 30), At(230, 100)});
    PickCell(0);
    Run(ID_PAINT_FILL);
    Stroke({At(190, 60)});
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 190, 60), 0);
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 150, 60), Rgb565FromColor(RGB(0, 0, 255)));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 4);

    // The colour picker takes the red back from the image.
    Run(ID_PAINT_PICKER);
    Stroke({At(70, 20)});
    EXPECT_EQ(g_ActiveColor, RGB(248, 0, 0));
    EXPECT_EQ(frame.m_wndPaintBar.GetCurrentTool(), kToolFill);

    // Edit > Undo acts on the painter's history: the fill goes, the rectangle stays.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 190, 60), 0xFFFF);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 3);
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 190, 60), 0);

    QApplication::processEvents();
    View().repaint();
    QImage picture = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("painter.png")).isEmpty());
    EXPECT_EQ(WindowPixel(picture, At(70, 20)), 0xF80000u);
    EXPECT_EQ(WindowPixel(picture, At(190, 60)), 0x000000u);
    EXPECT_EQ(WindowPixel(picture, At(150, 60)), 0x0000F8u);
    EXPECT_EQ(WindowPixel(picture, At(70, 100)), 0xF8FCF8u);
    EXPECT_EQ(WindowPixel(picture, At(110, 150)) >> 16, (centre >> 11) << 3u);

    // The magnifier zooms to 6 around the clicked pixel; each image pixel is a 6 x 6 block.
    Run(ID_PAINT_ZOOM);
    Stroke({At(70, 20)});
    EXPECT_EQ(View().GetZoom(), 6);
    QApplication::processEvents();
    View().repaint();
    picture = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("painter-zoomed.png")).isEmpty());
    const CRect block = View().ImageToClientRect({70, 20, 71, 21});
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx)
            EXPECT_EQ(WindowPixel(picture, QPoint(block.left + dx, block.top + dy)), 0xF80000u);
    EXPECT_EQ(WindowPixel(picture, QPoint(block.left + 3, block.top - 3)), 0xF8FCF8u);

    // Undo every step: the picture is white and no longer modified.
    Run(ID_EDIT_UNDO, 10);
    EXPECT_FALSE(View().IsModified());
    EXPECT_EQ(WorkPixel(View().GetWorkImage(), 70, 20), 0xFFFF);
}

} // namespace
} // namespace vireon::test
