// The whole window on screen: each part painted in a colour of its own is found where it should
// be, no hidden bar shows anywhere, and a picture of the frame is kept for a person to look at.

#include "tests/app/MainFrameFixture.h"

#include "painter/SliderBar.h"

#include "gallery/GalleryBox.h"

#include "plan/PlanRuler.h"
#include "view3d/SceneView.h"
#include "view3d/WorldView.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>

#include <map>

namespace vireon::test {
namespace {

class MainFrameScreenshotTest : public MainFrameTest {
protected:
    struct Part {
        const char* name;
        QWidget* widget;   // the part whose colour is looked for
        CControlBar* bar;  // its bar, when it is one
    };

    std::vector<Part> Parts()
    {
        CMainFrame& f = Frame();
        return {
            {"plan", f.m_wndPlan.GetTopPane(), nullptr},
            {"texture mapper", &f.m_wndTxmView, nullptr},
            {"painter", &f.m_wndPaintView, nullptr},
            {"perspective view", f.m_wndWorldViewBar.GetHostedWindow(), &f.m_wndWorldViewBar},
            {"scene tree", f.m_wndSceneTreeBar.GetHostedWindow(), &f.m_wndSceneTreeBar},
            {"scenes", f.m_wndScenesBar.GetHostedWindow(), &f.m_wndScenesBar},
            {"textures", f.m_wndTextureBar.GetHostedWindow(), &f.m_wndTextureBar},
            {"pictures", f.m_wndPictureBar.GetHostedWindow(), &f.m_wndPictureBar},
            {"movies", f.m_wndMoviesBar.GetHostedWindow(), &f.m_wndMoviesBar},
            {"shapes", f.m_wndShapesBar.GetHostedWindow(), &f.m_wndShapesBar},
            {"objects", f.m_wndObjectsBar.GetHostedWindow(), &f.m_wndObjectsBar},
            {"colors", &f.m_wndColorBar, &f.m_wndColorBar},
            {"attributes", &f.m_wndSliderBar, &f.m_wndSliderBar},
            {"paint bar", &f.m_wndPaintBar, &f.m_wndPaintBar},
            {"ruler", f.m_wndPlan.GetHeightRuler(), f.m_wndPlan.GetHeightRuler()},
            {"texture mapper panel", &f.m_wndTxmView.m_wndPanel, &f.m_wndTxmView.m_wndPanel},
            {"painter bar", &f.m_wndPaintView.m_wndPainterBar, &f.m_wndPaintView.m_wndPainterBar},
        };
    }

    // A colour of its own for each part: far from the style's greys.
    static QColor ColourOf(size_t index)
    {
        return QColor::fromHsv(static_cast<int>(index * 360 / 20), 255, 120 + static_cast<int>(index % 3) * 60);
    }

    void Paint(QWidget* widget, const QColor& colour)
    {
        QPalette palette = widget->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, colour);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
        // The 3D view shows its rendered frame: the empty scene in its background colour.
        if (auto* view = dynamic_cast<CWorldView*>(widget)) {
            const int delivered = view->GetDeliveryCount();
            view->SetBackgroundColor(RGB(colour.red(), colour.green(), colour.blue()));
            QElapsedTimer timer;
            timer.start();
            while (view->GetDeliveryCount() == delivered && timer.elapsed() < 1000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // Shows the frame, colours every part and checks the picture; writes it as name.png.
    void CheckPicture(const char* name)
    {
        CTestMainFrame& frame = ShownFrame();
        const std::vector<Part> parts = Parts();
        for (size_t i = 0; i < parts.size(); ++i)
            Paint(parts[i].widget, ColourOf(i));
        frame.RecalcLayout();
        QApplication::processEvents();
        const QImage image = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(1280, 800));

        const QString folder = QDir::current().filePath(QStringLiteral("test-output"));
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QStringLiteral("/main-frame-%1.png").arg(QLatin1String(name))));

        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                ++counts[line[x] | 0xFF000000];
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(parts[i].name);
            const Part& part = parts[i];
            const bool shown = part.bar != nullptr ? part.bar->IsVisible() : part.widget->isVisibleTo(&frame);
            const QRgb colour = ColourOf(i).rgb() | 0xFF000000;
            if (!shown) {
                EXPECT_EQ(counts.count(colour), 0u);
                continue;
            }
            ASSERT_TRUE(part.widget->isVisible());
            // A gallery list's first cell may cover its centre: its free corner shows the colour.
            const auto* galleryList = dynamic_cast<const CGalleryBox*>(part.widget);
            QPoint inside = galleryList != nullptr ? galleryList->ClientArea().bottomRight() - QPoint(1, 1)
                                                   : part.widget->rect().center();
            // The attributes bar's middle slider covers its centre: the gap left of it shows the colour.
            QWidget* probe = part.widget;
            if (auto* sliders = dynamic_cast<CSliderBar*>(part.widget)) {
                const QRect left = sliders->GetSlider(0)->geometry(), middle = sliders->GetSlider(1)->geometry();
                probe = sliders->GetSlider(0)->parentWidget();
                inside = QPoint((left.right() + middle.left()) / 2, middle.center().y());
            }
            const QPoint centre = probe->mapTo(&frame, inside);
            // Tool bars shade their colour slightly.
            const QColor found = image.pixelColor(centre);
            const QColor wanted(colour);
            EXPECT_LE(std::abs(found.red() - wanted.red()) + std::abs(found.green() - wanted.green())
                          + std::abs(found.blue() - wanted.blue()),
                      12)
                << found.name().toStdString() << " instead of " << wanted.name().toStdString();
        }
        const QRect menu = frame.menuBar()->geometry();
        const QRect status = frame.statusBar()->geometry();
        EXPECT_EQ(menu.top(), 0);
        EXPECT_GT(menu.height(), 0);
        EXPECT_EQ(status.bottom(), frame.height() - 1);
        EXPECT_GT(status.height(), 0);
        EXPECT_GT(frame.GetClientArea()->geometry().top(), menu.bottom());
        EXPECT_LT(frame.GetClientArea()->geometry().bottom(), status.top());
    }
};

TEST_F(MainFrameScreenshotTest, PlanWindow)
{
    CheckPicture("plan");
    EXPECT_FALSE(Frame().m_wndPlan.isHidden());
}

TEST_F(MainFrameScreenshotTest, PainterWindow)
{
    Frame().SwitchView(2);
    CheckPicture("painter");
    EXPECT_FALSE(Frame().m_wndPaintView.isHidden());
}

} // namespace
} // namespace vireon::test
