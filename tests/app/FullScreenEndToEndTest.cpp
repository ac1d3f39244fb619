// Full Screen end to end through the real main window: Alt+Return starts the walk on the room
// scene; the display shows our plug-in's 8-bit frame scaled up with the frame-rate bar; Up
// walks ahead; Esc, the right button, a lost activation and Alt+Enter end it with the camera
// kept; closing the main window ends it and the program closes. The display's picture is
// written under the test artifacts folder.
#include "tests/app/ShellFixture.h"

#include "model/CameraNode.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"
#include "view3d/FullScreenDisplay.h"
#include "view3d/FullScreenWnd.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>

namespace vireon::test {
namespace {

class FullScreenEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // 20 frames take 1000 ms: 50 ms a frame, so k is 1.
        CFullScreenWnd::s_clock = [this] { return m_clock += 1000; };
        ASSERT_TRUE(Start());
        m_app->Frame()->resize(1024, 768);
        m_app->Frame()->show();
        m_app->Frame()->activateWindow();
        QApplication::processEvents();
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QStringLiteral(VIREON_FIXTURES "/view3d/room.wrl"));
        ASSERT_TRUE(Run(ID_FILE_OPEN));
        m_app->Doc()->AddView(&m_counter);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_counter);
        CFullScreenWnd::s_clock = {};
        CFullScreenWnd::s_onStarted = {};
        ShellTest::TearDown();
    }

    CWorldView& View() { return *m_app->Frame()->m_wndWorldViewBar.GetWorldView(); }

    // Runs the mode with the steps given while it runs; answers the camera it ended with.
    CFrame RunMode(std::function<void(CFullScreenWnd&)> steps, bool bSettle = true)
    {
        CFrame last = kIdentityFrame;
        CFullScreenWnd::s_onStarted = [&](CFullScreenWnd& mode) {
            EXPECT_TRUE(WaitFor([&] { return mode.GetFramesShown() >= 3; }));
            steps(mode);
            last = mode.GetCamera();
        };
        EXPECT_TRUE(Run(ID_WORLD_FULL_SCREEN));
        CFullScreenWnd::s_onStarted = {};
        if (bSettle)
            QApplication::processEvents();
        return last;
    }
    static void Hold(CFullScreenWnd& mode, Qt::Key key, int frames)
    {
        QTest::keyPress(mode.GetDisplay(), key);
        const int until = mode.GetFramesShown() + frames;
        EXPECT_TRUE(WaitFor([&] { return mode.GetFramesShown() >= until; }));
        QTest::keyRelease(mode.GetDisplay(), key);
    }

    uint64_t m_clock = 0;
    CHintCounter m_counter;
};

TEST_F(FullScreenEndToEndTest, AltReturnShowsTheWalkAndEscKeepsTheCamera)
{
    const CFrame start = View().GetSettings().camera;
    const double fov = View().GetSettings().fov;
    int deliveredAtStart = -1, deliveredAtEnd = -2;
    CFrame last = kIdentityFrame;
    CFullScreenWnd::s_onStarted = [&](CFullScreenWnd& mode) {
        CFullScreenDisplay* display = mode.GetDisplay();
        ASSERT_NE(display, nullptr);
        deliveredAtStart = View().GetDeliveryCount();
        ASSERT_TRUE(WaitFor([&] { return mode.GetFramesShown() >= 25; }));
        EXPECT_EQ(mode.GetMsPerFrame(), 50.0);

        // Our plug-in's 8-bit frame of the same view, rendered beside the mode.
        std::unique_ptr<CRenderContext> reference(CreateRenderContext(320, 240, static_cast<float>(fov), 0));
        ASSERT_NE(reference, nullptr);
        {
            CKvaDoc::CLockedRoot root = m_app->Doc()->LockWorkingRoot();
            reference->RenderScene(nullptr, *root.Get(), mode.GetCamera(), 8);
        }
        CFrameBits bits;
        ASSERT_TRUE(reference->GetFrameBits(bits));
        const auto indexAt = [&](int x, int yTop) {
            return static_cast<const uint8_t*>(bits.bits)[static_cast<size_t>(239 - yTop) * bits.pitch + x];
        };
        const CPaletteTable& palette = GetRenderKitList().GetPalette().entries;
        const auto colour = [&](int index) {
            return qRgb(palette[index].red, palette[index].green, palette[index].blue);
        };

        const QImage shot = display->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(shot, QStringLiteral("full-screen.png")).isEmpty());
        const QRect area = display->FrameRect();
        // The screen pixel in the middle of a frame pixel (top-down coordinates).
        const auto screenAt = [&](int x, int y) {
            return shot.pixel(area.x() + (2 * x + 1) * area.width() / 640, area.y() + (2 * y + 1) * area.height() / 480) &
                   0xFFFFFF;
        };
        // The wall ahead, at the centre, as the plug-in shades it in the application palette.
        EXPECT_EQ(screenAt(160, 120), colour(indexAt(160, 120)) & 0xFFFFFF);
        EXPECT_NE(colour(indexAt(160, 120)) & 0xFFFFFF, 0u);
        // Black around the 4:3 frame when the screen is wider.
        if (area.x() > 0)
            EXPECT_EQ(shot.pixel(0, shot.height() / 2) & 0xFFFFFF, 0u);

        // The bar: frame rows 1 to 6 above the bottom one; at 50 ms 40 units over 80 pixels,
        // the middle two pixels of each group of four in dark blue's and dark green's entries.
        const std::array<uint32_t, 8> barColors = CFullScreenWnd::MakeFrameRateBarColors(palette);
        const int blue = static_cast<int>(barColors[0] >> 8 & 0xFF);
        const int green = static_cast<int>(barColors[1] >> 8 & 0xFF);
        for (int row = 1; row <= 6; ++row) {
            const int y = 239 - row;
            for (int x = 0; x < 96; ++x) {
                const bool middle = x % 4 == 1 || x % 4 == 2;
                if (x < 80 && middle)
                    EXPECT_EQ(screenAt(x, y), colour(x < 40 ? blue : green) & 0xFFFFFF) << x << "," << y;
                else
                    EXPECT_EQ(screenAt(x, y), colour(indexAt(x, y)) & 0xFFFFFF) << x << "," << y;
            }
        }
        // Up walks ahead.
        Hold(mode, Qt::Key_Up, 20);
        EXPECT_LT(mode.GetCamera().O.z, start.O.z);
        deliveredAtEnd = View().GetDeliveryCount();
        last = mode.GetCamera();
        m_counter.m_hints.clear();
        QTest::keyClick(display, Qt::Key_Escape);
    };
    // Alt+Return on the 3D view, through the frame's accelerator.
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Return, Qt::AltModifier);
    CFullScreenWnd::s_onStarted = {};
    QApplication::processEvents();

    EXPECT_EQ(deliveredAtStart, deliveredAtEnd);  // the render thread rendered nothing meanwhile
    EXPECT_TRUE(View().GetSettings().camera == last);
    EXPECT_LT(last.O.z, start.O.z - 0.5);
    EXPECT_EQ(m_counter.Count(kHintCamera), 1);
    const CCameraNode* active = m_app->Doc()->GetActiveCamera();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(ComposeFrames(active->GetFrame(), GetParentTransform(active)) == last);
    // The view renders again: the camera it took back is drawn.
    EXPECT_TRUE(WaitFor([&] { return View().GetDeliveryCount() > deliveredAtEnd; }));
}

TEST_F(FullScreenEndToEndTest, TheRightButtonALostActivationAndAltEnterEndItAsEsc)
{
    const std::pair<const char*, std::function<void(CFullScreenDisplay*)>> enders[] = {
        {"right button", [](CFullScreenDisplay* d) { QTest::mouseClick(d, Qt::RightButton); }},
        {"lost activation",
         [](CFullScreenDisplay* d) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(d, &deactivate);
         }},
        {"Alt+Enter", [](CFullScreenDisplay* d) { QTest::keyClick(d, Qt::Key_Enter, Qt::AltModifier); }},
    };
    for (const auto& [what, end] : enders) {
        const CFrame before = View().GetSettings().camera;
        const CFrame last = RunMode([&, end = end](CFullScreenWnd& mode) {
            Hold(mode, Qt::Key_Down, 4);
            end(mode.GetDisplay());
        });
        EXPECT_FALSE(last == before) << what;
        EXPECT_TRUE(View().GetSettings().camera == last) << what;
    }
}

TEST_F(FullScreenEndToEndTest, ClosingTheMainWindowEndsTheModeAndTheProgramCloses)
{
    const CFrame before = View().GetSettings().camera;
    QPointer<QWidget> frame = m_app->Frame();
    RunMode(
        [&](CFullScreenWnd& mode) {
            Hold(mode, Qt::Key_Down, 4);
            frame->close();
        },
        false);
    // The camera of an interrupted mode is not kept, and the close, asked again once the mode
    // has cleaned up, goes on.
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(View().GetSettings().camera == before);
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

} // namespace
} // namespace vireon::test
