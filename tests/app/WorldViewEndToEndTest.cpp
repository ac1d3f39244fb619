// The 3D view end to end, through the real main window: File > Open shows the room from its
// first viewpoint, the camera walks with keys and the mouse, the tabs take the cameras'
// viewpoints, walls stop the walk when the collider is on, and exit stops the render thread.
// Every picture is written under the test artifacts folder and checked at probe pixels against
// the face each pixel's ray meets, shaded as our plug-in shades.

#include "tests/app/ShellFixture.h"
#include "tests/app/WorldViewFrames.h"

#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "platform/Prompt.h"
#include "res/resource.h"
#include "tests/support/gui/WaitFor.h"
#include "view3d/Navigation.h"
#include "platform/TabStrip.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

namespace vireon::test {
namespace {

// A face of the room as the test sees it: an axis-aligned rectangle, its front normal and colour.
struct CRoomFace {
    int axis;          // 0 x, 1 y, 2 z: the plane is p[axis] = value
    double value;
    double lo[2], hi[2];  // ranges on the other two axes, in axis order
    double normal;     // +1 or -1: the front side's direction along the axis
    QColor colour;
    const char* name;
};

QColor C(double r, double g, double b)
{
    return QColor(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

const std::vector<CRoomFace>& Room()
{
    static const std::vector<CRoomFace> faces = {
        {1, 0, {-4, -6}, {4, 2}, +1, C(0.6, 0.4, 0.2), "floor"},
        {1, 3, {-4, -6}, {4, 2}, -1, C(0.9, 0.9, 0.9), "ceiling"},
        {0, -4, {0, -6}, {3, 2}, +1, C(0.8, 0.1, 0.1), "left wall"},
        {0, 4, {0, -6}, {3, 2}, -1, C(0.1, 0.7, 0.1), "right wall"},
        {2, 2, {-4, 0}, {4, 3}, -1, C(0.1, 0.2, 0.8), "back wall"},
        {2, -6, {-4, 0}, {-0.6, 3}, +1, C(0.9, 0.8, 0.1), "front wall"},
        {2, -6, {0.6, 0}, {4, 3}, +1, C(0.9, 0.8, 0.1), "front wall"},
        {2, -6, {-0.6, 2.2}, {0.6, 3}, +1, C(0.9, 0.8, 0.1), "front wall"},
        {2, -10, {-4, 0}, {4, 3}, +1, C(0.8, 0.1, 0.8), "far wall"},
        {1, 0, {-4, -10}, {4, -6}, +1, C(0.4, 0.4, 0.5), "far floor"},
        // The pillar at (2, 0, -3), 0.6 wide, outward faces.
        {2, -2.7, {1.7, 0}, {2.3, 3}, +1, QColor(255, 128, 0), "pillar"},
        {2, -3.3, {1.7, 0}, {2.3, 3}, -1, QColor(255, 128, 0), "pillar"},
        {0, 2.3, {0, -3.3}, {3, -2.7}, +1, QColor(255, 128, 0), "pillar"},
        {0, 1.7, {0, -3.3}, {3, -2.7}, -1, QColor(255, 128, 0), "pillar"},
    };
    return faces;
}

double At(const CVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The face the ray meets first, seen from its front.
const CRoomFace* FaceOnRay(const CVector3& o, const CVector3& d)
{
    const CRoomFace* best = nullptr;
    double bestT = 1e30;
    for (const CRoomFace& f : Room()) {
        const double dd = At(d, f.axis);
        if (!(dd * f.normal < 0))
            continue;
        const double t = (f.value - At(o, f.axis)) / dd;
        if (!(t > 0) || t >= bestT)
            continue;
        const CVector3 p = o + d * t;
        const int u = f.axis == 0 ? 1 : 0, v = f.axis == 2 ? 1 : 2;
        if (At(p, u) < f.lo[0] || At(p, u) > f.hi[0] || At(p, v) < f.lo[1] || At(p, v) > f.hi[1])
            continue;
        best = &f;
        bestT = t;
    }
    return best;
}

// The colour our plug-in shows for the face: ambient 0.3, the rest by the light's angle.
QColor Shaded(const CRoomFace& f)
{
    const CVector3 light = Normalize(CVector3{0.2, 0.8, 0.6});
    CVector3 n = kZeroVector;
    (f.axis == 0 ? n.x : f.axis == 1 ? n.y : n.z) = f.normal;
    const double shade = 0.3 + 0.7 * (1.0 + Dot(n, light)) * 0.5;
    return QColor(int(f.colour.red() * shade), int(f.colour.green() * shade), int(f.colour.blue() * shade));
}

// The ray through a pixel of a w x h view (the projection of the render context).
CVector3 PixelRay(const CFrame& camera, double fov, int w, int h, double x, double y)
{
    return camera.X * (x - w / 2) - camera.Y * (y - h / 2) - camera.Z * (h / fov);
}

bool Near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A counting view: the codes of the hint-10 records it receives.
class CCameraHintView : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintCamera && pHint != nullptr)
            codes.push_back(static_cast<const CameraHintRecord*>(pHint)->nCode);
    }
    int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

std::atomic<uint64_t> g_now{1000000};

class WorldViewEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SetNavigationClock([] { return g_now.load(); });
        m_previousBeep = SetMessageBeepRecorder([this](UINT) { ++m_beeps; });
    }
    void TearDown() override
    {
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_counter);
        ShellTest::TearDown();
        SetNavigationClock({});
        SetMessageBeepRecorder(m_previousBeep);
        CWorldView::s_nCollider = 0;
    }

    CWorldView& View() { return *m_app->Frame()->m_wndWorldViewBar.GetWorldView(); }
    CTabStrip& Tabs() { return m_app->Frame()->m_wndWorldViewBar.GetCameraTabs(); }

    // Opens the room; with bFloat the bar floats at a fixed size.
    void OpenRoom(bool bFloat = true)
    {
        ASSERT_TRUE(Start());
        m_app->Frame()->resize(1024, 768);
        if (bFloat) {
            CWorldViewBar& bar = m_app->Frame()->m_wndWorldViewBar;
            bar.setFloating(true);
            bar.resize(480, 400);
        }
        m_app->Frame()->activateWindow();
        QApplication::processEvents();
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QStringLiteral(VIREON_FIXTURES "/view3d/room.wrl"));
        ASSERT_TRUE(Run(ID_FILE_OPEN));
        m_app->Doc()->AddView(&m_counter);
        View().window()->activateWindow();
        QApplication::processEvents();
        View().setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(View().hasFocus());
    }

    // Moves the step clock by 50 ms n times, each time until the render thread has stepped.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            const uint64_t t = g_now += 50;
            ASSERT_TRUE(WaitFor([&] {
                std::lock_guard lock(View().GetLock());
                return View().m_nLastStepTick == t;
            })) << "step " << i;
        }
    }

    CFrame Camera() { return View().GetSettings().camera; }
    void SetCamera(const CFrame& frame)
    {
        SetViewCamera(View(), frame);
    }

    // A frame rendered after everything set so far: the second of two asked for in turn (the
    // first may be one the render thread had begun before).
    QImage FreshFrame()
    {
        return FreshViewFrame(View());
    }

    void Save(const QImage& image, const char* name)
    {
        QDir().mkpath(QStringLiteral(VIREON_TEST_ARTIFACTS));
        const QString path = QStringLiteral(VIREON_TEST_ARTIFACTS "/world-view-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toStdString().c_str());
    }

    // The face a pixel shows, or null near an edge (the rays around it meet different faces).
    const CRoomFace* Expected(const CFrame& camera, double fov, int w, int h, int x, int y)
    {
        const CRoomFace* face = FaceOnRay(camera.O, PixelRay(camera, fov, w, h, x, y));
        for (double ox : {-2.0, 2.0})
            for (double oy : {-2.0, 2.0})
                if (FaceOnRay(camera.O, PixelRay(camera, fov, w, h, x + ox, y + oy)) != face)
                    return nullptr;
        return face;
    }

    // Checks a grid of probe pixels; returns how many were checked.
    int CheckProbes(const QImage& image, const char* what)
    {
        const RenderState s = View().GetSettings();
        const int w = image.width(), h = image.height();
        int checked = 0;
        for (int gy = 1; gy < 8; ++gy)
            for (int gx = 1; gx < 10; ++gx) {
                const int x = w * gx / 10, y = h * gy / 8;
                const CRoomFace* face = Expected(s.camera, s.fov, w, h, x, y);
                if (face == nullptr)
                    continue;
                const QColor found = image.pixelColor(x, y);
                EXPECT_TRUE(Near(found, Shaded(*face)))
                    << what << ": pixel (" << x << ", " << y << ") shows " << found.name().toStdString() << ", the "
                    << face->name << " wants " << Shaded(*face).name().toStdString();
                ++checked;
            }
        return checked;
    }

    void NoBackground(const QImage& image)
    {
        const QRgb background = qRgb(0x80, 0xFF, 0xFF);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) | 0xFF000000) == background;
        EXPECT_EQ(count, 0);
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyPress(&View(), Qt::Key(key), modifiers);
    }
    void Release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyRelease(&View(), Qt::Key(key), modifiers);
    }
    // Holds Up for n steps.
    void Walk(int n)
    {
        Press(Qt::Key_Up);
        Steps(n);
        Release(Qt::Key_Up);
    }

    static CFrame Eye(double x, double z, double yaw)
    {
        CFrame f = kIdentityFrame;
        f.O = {x, 1.6, z};
        f.RotateLocalY(yaw);
        return f;
    }

    CCameraHintView m_counter;
    int m_beeps = 0;
    std::function<void(UINT)> m_previousBeep;
};

TEST_F(WorldViewEndToEndTest, OpenShowsTheRoomFromTheFirstViewpointAndTheKeysAndMouseWalk)
{
    OpenRoom();
    // The tabs: the free camera and the two viewpoints, the active one selected.
    ASSERT_EQ(Tabs().GetItemCount(), 3);
    QString name;
    Tabs().GetItemText(0, &name, nullptr);
    EXPECT_EQ(name, QStringLiteral("Free camera"));
    Tabs().GetItemText(1, &name, nullptr);
    EXPECT_EQ(name, QStringLiteral("Entrance"));
    Tabs().GetItemText(2, &name, nullptr);
    EXPECT_EQ(name, QStringLiteral("Corner"));
    EXPECT_EQ(Tabs().GetItemText(Tabs().GetCurSel(), nullptr, nullptr), m_app->Doc()->GetActiveCamera());

    // From the first viewpoint: (0, 1.6, 1) looking along -z, field of view 2 tan(pi / 8).
    const RenderState start = View().GetSettings();
    EXPECT_NEAR(start.camera.O.z, 1.0, 1e-6);
    EXPECT_NEAR(start.camera.O.y, 1.6, 1e-6);
    EXPECT_NEAR(start.fov, 2 * std::tan(0.785398 / 2), 1e-5);
    QImage image = FreshFrame();
    EXPECT_EQ(image.size(), View().size());
    Save(image, "open");
    EXPECT_GE(CheckProbes(image, "open"), 30);
    NoBackground(image);

    // The floor's edge under the front wall, left of the doorway: its row as projected.
    const auto edgeRow = [&](const CFrame& camera, double fov, int h) {
        const CVector3 c = InverseTransformPoint(CVector3{-2, 0, -6}, camera);
        return h / 2 - c.y * (h / fov) / -c.z;
    };
    const int h = image.height();
    const double row0 = edgeRow(start.camera, start.fov, h);

    // Up: 0.4 a step along -z.
    m_counter.codes.clear();
    Walk(3);
    EXPECT_NEAR(Camera().O.z, 1.0 - 1.2, 1e-9);
    EXPECT_EQ(m_counter.Count(kCameraMovedByCommand), 1);
    EXPECT_TRUE(m_app->Doc()->GetActiveCamera()->GetFrame() == Camera());
    EXPECT_FALSE(m_app->Doc()->IsModified());
    image = FreshFrame();
    Save(image, "walked");
    EXPECT_GE(CheckProbes(image, "walked"), 30);
    const double row1 = edgeRow(Camera(), start.fov, h);
    EXPECT_GT(row1, row0 + 5);
    const CVector3 edge = InverseTransformPoint(CVector3{-2, 0, -6}, Camera());
    const int col = int(image.width() / 2 + edge.x * (h / start.fov) / -edge.z);
    EXPECT_TRUE(Near(image.pixelColor(col, int(row1) - 3), Shaded(Room()[5])));
    EXPECT_TRUE(Near(image.pixelColor(col, int(row1) + 4), Shaded(Room()[0])));

    // Shift+Up: 1.2 a step.
    Press(Qt::Key_Shift, Qt::ShiftModifier);
    Press(Qt::Key_Up, Qt::ShiftModifier);
    Steps(1);
    Release(Qt::Key_Up, Qt::ShiftModifier);
    Release(Qt::Key_Shift);
    EXPECT_NEAR(Camera().O.z, -0.2 - 1.2, 1e-9);

    // A drag of 40 pixels to the right turns right at 40 x 0.015 rad/s.
    m_counter.codes.clear();
    const CFrame before = Camera();
    const QPoint centre = View().rect().center();
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&View(), centre + QPoint(40, 0));
    Steps(4);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 0));
    // The heading from -z towards +x: a turn to the right.
    const auto heading = [](const CFrame& f) { return std::atan2(-f.Z.x, f.Z.z); };
    EXPECT_NEAR(heading(Camera()) - heading(before), 40 * 0.015 * 0.2, 1e-9);
    EXPECT_EQ(m_counter.Count(kCameraMovedByCommand), 1);
    // A press and release within 3 pixels is a click: no motion, no hint.
    m_counter.codes.clear();
    const CFrame afterDrag = Camera();
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&View(), centre + QPoint(3, -3));
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(3, -3));
    EXPECT_TRUE(Camera() == afterDrag);
    EXPECT_TRUE(m_counter.codes.empty());

    // Tabs: clicking the second takes its viewpoint.
    QRect tab;
    Tabs().GetItemText(2, nullptr, &tab);
    QTest::mouseClick(&Tabs(), Qt::LeftButton, Qt::NoModifier, tab.center());
    EXPECT_EQ(Tabs().GetCurSel(), 2);
    EXPECT_NEAR(Camera().O.x, 3.0, 1e-6);
    EXPECT_NEAR(Camera().Z.x, 1.0, 1e-5);  // looking along -x
    image = FreshFrame();
    Save(image, "corner");
    EXPECT_GE(CheckProbes(image, "corner"), 20);
    // Ctrl+PgDn on the last wraps to the first, Ctrl+PgUp on the first selects the last.
    Press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Tabs().GetCurSel(), 0);
    Press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Tabs().GetCurSel(), 2);
    Press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Tabs().GetCurSel(), 1);
    EXPECT_NEAR(Camera().O.z, 1.0, 1e-6);
    EXPECT_EQ(m_app->Doc()->GetActiveCamera(), Tabs().GetItemText(1, nullptr, nullptr));

    // Moving a scene camera modifies the document.
    EXPECT_FALSE(m_app->Doc()->IsModified());
    Walk(1);
    EXPECT_TRUE(m_app->Doc()->IsModified());

    // Align Horizontal and Vertical straighten a rolled and tilted camera.
    CFrame rolled = Eye(0, 0, 0.3);
    rolled.RotateLocalX(0.2);
    rolled.RotateLocalZ(0.4);
    SetCamera(rolled);
    ASSERT_TRUE(Run(ID_CAMERA_ALIGN_HORIZONTAL));
    EXPECT_NEAR(Camera().X.y, 0.0, 1e-12);
    ASSERT_TRUE(Run(ID_CAMERA_ALIGN_VERTICAL));
    EXPECT_NEAR(Camera().Z.y, 0.0, 1e-12);
    EXPECT_NEAR(Camera().Y.y, 1.0, 1e-12);
}

TEST_F(WorldViewEndToEndTest, WallsStopAndSlideTheWalkAndTheDoorwayLetsItThrough)
{
    OpenRoom();
    CWorldView::s_nCollider = 1;

    // Straight at the front wall left of the doorway: the eye stops in front of it.
    SetCamera(Eye(-2, -4, 0));
    Walk(12);
    EXPECT_GT(Camera().O.z, -6.0);
    EXPECT_LT(Camera().O.z, -4.0);
    QImage image = FreshFrame();
    Save(image, "stopped");
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_TRUE(Near(centre, Shaded(Room()[5]))) << centre.name().toStdString();
    EXPECT_GE(CheckProbes(image, "stopped"), 10);

    // At 45 degrees towards the left wall: it slides along it.
    SetCamera(Eye(-2.5, -1, M_PI / 4));
    Walk(12);
    EXPECT_GT(Camera().O.x, -4.0);
    EXPECT_LT(Camera().O.z, -1 - 2.0);
    image = FreshFrame();
    Save(image, "slid");
    EXPECT_GE(CheckProbes(image, "slid"), 10);

    // Turning on the spot close to the right wall, looking along it: the front probes swing
    // into the wall and the turn is blocked.
    SetCamera(Eye(3.7, -1, 0));
    Press(Qt::Key_PageUp);
    Steps(40);
    Release(Qt::Key_PageUp);
    const double turned = std::atan2(Camera().Z.x, Camera().Z.z);
    EXPECT_LT(std::abs(turned), 40 * 0.05 - 0.1);
    EXPECT_NEAR(Camera().O.x, 3.7, 1e-9);

    // Through the doorway.
    SetCamera(Eye(0, -4, 0));
    Walk(10);
    EXPECT_LT(Camera().O.z, -7.0);
    image = FreshFrame();
    Save(image, "doorway");
    EXPECT_TRUE(Near(image.pixelColor(image.width() / 2, image.height() / 2), Shaded(Room()[8])));

    // With the collider off the camera walks through the wall and sees what lies behind it.
    CWorldView::s_nCollider = 0;
    SetCamera(Eye(-2, -4, 0));
    Walk(10);
    EXPECT_LT(Camera().O.z, -6.0);
    image = FreshFrame();
    Save(image, "through");
    EXPECT_TRUE(Near(image.pixelColor(image.width() / 2, image.height() / 2), Shaded(Room()[8])));
}

TEST_F(WorldViewEndToEndTest, HoldingAnArrowInTheDockedBarMovesAndExitStopsTheThreadWithoutABeep)
{
    OpenRoom(false);
    ASSERT_FALSE(m_app->Frame()->m_wndWorldViewBar.isFloating());
    const double z = Camera().O.z;
    Walk(2);
    EXPECT_NEAR(Camera().O.z, z - 0.8, 1e-9);
    ASSERT_TRUE(View().IsRenderThreadRunning());
    m_app->Doc()->RemoveView(&m_counter);
    ASSERT_TRUE(Run(ID_APP_EXIT));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_beeps, 0);
}

} // namespace
} // namespace vireon::test
