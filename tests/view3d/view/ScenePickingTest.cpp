// The 3D view's geometric tools and its scene synchronisation, on a view without a render
// thread: the pick ray and the projection, face frames and viewpoints, picture and object
// placement, Go To Object and the flight, the two animation lists, the shape tool's reference
// and the camera store's refusal of numbers that are not finite.

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "platform/Prompt.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "renderhost/RenderMesh.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/gui/PrivateProfile.h"
#include "view3d/Navigation.h"
#include "view3d/WorldView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>

namespace vireon::test {
namespace {

class CTestWorldView : public CWorldView {
public:
    using CWorldView::StepNavigation;
};

// Counts the hint-10 codes other views receive.
class CCodeCounter : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintCamera && pHint != nullptr)
            codes.push_back(static_cast<const CameraHintRecord*>(pHint)->nCode);
        if (lHint == kHintCurrentNode)
            ++selections;
    }
    std::vector<int> codes;
    int selections = 0;
};

std::atomic<uint64_t> g_clock{5000};

CFrame Eye(const CVector3& origin)
{
    return CFrame{origin, kUnitX, kUnitY, kUnitZ};
}

bool FrameNear(const CFrame& a, const CFrame& b, double tolerance)
{
    const auto near = [&](const CVector3& u, const CVector3& v) { return Length(u - v) <= tolerance; };
    return near(a.O, b.O) && near(a.X, b.X) && near(a.Y, b.Y) && near(a.Z, b.Z);
}

// A document with a new scene and a view of 200 x 100, field of view 1, looking along -z from
// (0, 0, 10); no render thread.
class ScenePickingTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetNavigationClock([] { return g_clock.load(); });
        m_app = std::make_unique<CWinApp>();
        m_doc = std::make_unique<CKvaDoc>();
        ASSERT_TRUE(m_doc->NewDocument());
        m_view = new CTestWorldView;
        m_doc->AddView(m_view);
        m_doc->AddView(&m_counter);
        SetView(Eye({0, 0, 10}), 200, 100, 1.0);
        m_previousBeep = SetMessageBeepRecorder([this](UINT) { ++m_beeps; });
    }
    void TearDown() override
    {
        m_doc->RemoveView(&m_counter);
        m_doc->RemoveView(m_view);
        delete m_view;
        m_doc.reset();
        m_app.reset();
        SetNavigationClock({});
        SetMessageBeepRecorder(m_previousBeep);
    }
    void SetView(const CFrame& camera, int w, int h, double fov)
    {
        std::lock_guard lock(m_view->GetLock());
        m_view->m_settings.camera = camera;
        m_view->m_settings.width = w;
        m_view->m_settings.height = h;
        m_view->m_settings.fov = fov;
    }
    CRootNode* Root() { return m_doc->GetSceneRoot(); }
    // An object at the frame holding a box face set.
    CPositNode* AddBoxObject(const CVector3& min, const CVector3& max, const CFrame& frame = kIdentityFrame,
                             CGroupNode* parent = nullptr)
    {
        CPositNode* posit = Link<CPositNode>(parent ? parent : Root(), MakePosit(frame));
        Link<CFacesetNode>(posit, MakeBoxFaceset(min, max));
        return posit;
    }
    // A wall: a rectangle in the plane z, facing +z.
    CFacesetNode* AddWall(CGroupNode* parent, double x0, double y0, double x1, double y1, double z)
    {
        return Link<CFacesetNode>(parent, BuildFaceset({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}));
    }
    // Steps the flight as the render thread would, 50 ms a step, until the timed bit clears.
    int Fly(int maxSteps = 400)
    {
        int steps = 0;
        while ((m_view->GetMotion() & kMotionTimed) && steps < maxSteps) {
            g_clock += 50;
            std::lock_guard lock(m_view->GetLock());
            m_view->StepNavigation();
            ++steps;
        }
        return steps;
    }
    CFrame Camera() { return m_view->GetSettings().camera; }

    CPrivateProfile m_profile;
    CScopedModelGlobals m_globals;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CKvaDoc> m_doc;
    CTestWorldView* m_view = nullptr;
    CCodeCounter m_counter;
    int m_beeps = 0;
    MessageBeepRecorder m_previousBeep;
};

TEST_F(ScenePickingTest, TheCentrePixelCastsAlongMinusZAndProjectionInvertsThePickRay)
{
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    AddWall(room, -50, -50, 50, 50, 0);
    ASSERT_TRUE(m_view->PickAt(100, 50, TRUE));
    CVector3 point;
    ASSERT_TRUE(m_view->m_picker.GetHitPoint(point));
    EXPECT_NEAR(point.x, 0.0, 1e-12);
    EXPECT_NEAR(point.y, 0.0, 1e-12);
    EXPECT_NEAR(m_view->m_picker.GetHitDistance(), 10.0, 1e-9);

    // Turned and moved: every pixel's pick point projects back to that pixel.
    CFrame camera = Eye({1, 2, 9});
    camera.RotateLocalY(0.2);
    camera.RotateLocalX(-0.1);
    SetView(camera, 200, 100, 1.0);
    for (QPoint p : {QPoint(0, 0), QPoint(100, 50), QPoint(199, 99), QPoint(37, 80), QPoint(150, 10)}) {
        SCOPED_TRACE(p.x() * 1000 + p.y());
        ASSERT_TRUE(m_view->PickAt(p.x(), p.y(), TRUE));
        ASSERT_TRUE(m_view->m_picker.GetHitPoint(point));
        QPoint back;
        ASSERT_TRUE(m_view->ProjectPoint(point, back));
        EXPECT_LE(std::abs(back.x() - p.x()), 1);
        EXPECT_LE(std::abs(back.y() - p.y()), 1);
    }
    // At the eye plane, behind it and too far sideways for an int there is no pixel.
    SetView(Eye({0, 0, 10}), 200, 100, 1.0);
    const struct {
        CVector3 point;
        bool visible;
    } cases[] = {{{0, 0, 9}, true},  {{3, 1, 10}, false}, {{0, 0, 10}, false}, {{1, 1, 11}, false},
                 {{1, 1, 30}, false}, {{1e12, 0, 9.999}, false}, {{0, 0, 10 - 1e-12}, true}};
    for (const auto& c : cases) {
        QPoint pixel(-7, -7);
        EXPECT_EQ(m_view->ProjectPoint(c.point, pixel) != FALSE, c.visible) << c.point.x << " " << c.point.z;
    }
}

TEST_F(ScenePickingTest, FaceFramesStandOnTheFaceAtTheCentreOfItsExtent)
{
    const CFrame roomFrame = MakeFrame({5, 0, 0}, kUnitY, 0.5, kUnitScale);
    const struct {
        std::initializer_list<CVector3> outer;
        CVector3 normal, x, centre;  // in the room's coordinates
    } cases[] = {
        // A wall facing +z: X to the right.
        {{{0, 0, -2}, {4, 0, -2}, {4, 2, -2}, {0, 2, -2}}, kUnitZ, kUnitX, {2, 1, -2}},
        // A floor: the fallback gives X = normal x the room's Z.
        {{{0, 0, 0}, {0, 0, 2}, {6, 0, 2}, {6, 0, 0}}, kUnitY, Cross(kUnitY, kUnitZ), {3, 0, 1}},
        // A wall sloping back by 45 degrees.
        {{{0, 0, 0}, {2, 0, 0}, {2, 1, -1}, {0, 1, -1}}, Normalize({0, 1, 1}), kUnitX, {1, 0.5, -0.5}},
    };
    for (const auto& c : cases) {
        auto face = BuildFace(c.outer);
        CFrame out;
        EXPECT_DOUBLE_EQ(m_view->GetFaceFrame(*face, roomFrame, out), 100.0);
        const CVector3 normal = TransformVector(c.normal, roomFrame);
        EXPECT_LT(Length(out.Z - normal), 1e-9);
        EXPECT_LT(Length(out.X - TransformVector(c.x, roomFrame)), 1e-9);
        EXPECT_LT(Length(out.Y - Cross(out.Z, out.X)), 1e-9);
        EXPECT_LT(Length(out.O - TransformPoint(c.centre, roomFrame)), 1e-9);
    }
}

TEST_F(ScenePickingTest, TheFaceViewpointEndsSevenInFrontOrJustPastAnObstacle)
{
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    AddWall(room, -5, -5, 5, 5, 0);
    ASSERT_TRUE(m_view->PickAt(100, 50, TRUE));
    CFrame out;
    ASSERT_TRUE(m_view->GetFaceViewpoint(out));
    EXPECT_LT(Length(out.O - CVector3(0, 0, 7)), 1e-9);
    EXPECT_LT(Length(out.X - kUnitX), 1e-12);
    // A pane between the wall and the viewpoint: the camera stops 0.01 past it.
    AddWall(room, -1, -1, 1, 1, 4);
    SetView(Eye({0, 3, 10}), 200, 100, 1.0);
    ASSERT_TRUE(m_view->PickAt(100, 75, TRUE));  // over the pane, on the wall behind it
    CVector3 hit;
    m_view->m_picker.GetHitPoint(hit);
    ASSERT_NEAR(hit.z, 0.0, 1e-12);
    ASSERT_NEAR(hit.y, 0.5, 1e-12);
    ASSERT_TRUE(m_view->GetFaceViewpoint(out));
    EXPECT_NEAR(out.O.z, 4 - 0.01, 1e-9);
    // A floor: X = (1, 0, 0) from the fallback.
    CPositNode* floorRoom = Link<CPositNode>(Root(), MakePosit(MakeFrame({0, -20, 0}, kUnitY, 0, kUnitScale)));
    Link<CFacesetNode>(floorRoom, BuildFaceset({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}));
    CFrame down{{0, 0, 0}, kUnitX, {0, 0, -1}, kUnitY};
    SetView(down, 200, 100, 1.0);
    ASSERT_TRUE(m_view->PickAt(100, 50, TRUE));
    ASSERT_TRUE(m_view->GetFaceViewpoint(out));
    EXPECT_LT(Length(out.X - kUnitX), 1e-12);
    EXPECT_NEAR(out.O.y, -13.0, 1e-9);
    // Nothing picked: no viewpoint.
    SetView(Eye({0, 100, 10}), 200, 100, 1.0);
    EXPECT_FALSE(m_view->PickAt(100, 50, TRUE));
    EXPECT_FALSE(m_view->GetFaceViewpoint(out));
}

TEST_F(ScenePickingTest, PicturesFitTheFaceKeepTheGrabPointAndAreClamped)
{
    // The wall is 4 x 2, from (-2, -1) to (2, 1) at z = 0; the pick at the centre pixel.
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    AddWall(room, -2, -1, 2, 1, 0);
    ASSERT_TRUE(m_view->PickAt(100, 50, TRUE));
    const struct {
        double grab[2], size[2];
        double width, height, cornerX, cornerY;
    } cases[] = {
        {{0.5, 0.5}, {1, 1}, 1, 1, -0.5, -0.5},      // fits: the grab point stays under the cursor
        {{0, 0}, {1, 0.5}, 1, 0.5, 0, 0},            // grabbed at its corner
        {{0.5, 0.5}, {8, 2}, 4, 1, -2, -0.5},        // too wide: shrunk, aspect kept
        {{0.5, 0.5}, {1, 4}, 0.5, 2, -0.25, -1},     // too high
        {{1, 1}, {1, 1}, 1, 1, -1, -1},              // grabbed at the top right
        {{0, 0}, {3, 1.5}, 3, 1.5, -1, -0.5},        // would cross the right and top edges
        {{1, 1}, {3, 1.5}, 3, 1.5, -2, -1},          // would cross the left and bottom edges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size[0] * 100 + c.grab[0]);
        CFrame out;
        ASSERT_TRUE(m_view->PlacePictureAtPick(c.grab, c.size, out));
        EXPECT_NEAR(Length(out.X), c.width, 1e-9);
        EXPECT_NEAR(Length(out.Y), c.height, 1e-9);
        EXPECT_NEAR(Length(out.Z), 0.05 * std::max(c.width, c.height), 1e-9);
        EXPECT_NEAR(out.O.x, c.cornerX, 1e-9);
        EXPECT_NEAR(out.O.y, c.cornerY, 1e-9);
        EXPECT_NEAR(out.O.z, 0.0, 1e-9);
        // Inside the face.
        EXPECT_GE(out.O.x, -2 - 1e-9);
        EXPECT_LE(out.O.x + Length(out.X), 2 + 1e-9);
    }
    // The ray parallel to the face's plane meets it nowhere.
    auto face = BuildFace({{-2, -1, 0}, {2, -1, 0}, {2, 1, 0}, {-2, 1, 0}});
    CFrame side{{0, 0, 0}, {0, 0, -1}, kUnitY, kUnitX};
    SetView(side, 200, 100, 1.0);
    CVector3 kept(7, 7, 7);
    EXPECT_FALSE(m_view->PointOnFacePlane(kept, 100, 50, *face, kIdentityFrame));
    EXPECT_TRUE(kept == CVector3(7, 7, 7));
    SetView(Eye({0, 0, 10}), 200, 100, 1.0);
    EXPECT_TRUE(m_view->PointOnFacePlane(kept, 100, 50, *face, kIdentityFrame));
    EXPECT_LT(Length(kept), 1e-12);
}

TEST_F(ScenePickingTest, ObjectsStandOnThePickedFaceWithTheirBaseCentreUnderTheCursor)
{
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    AddWall(room, -5, -5, 5, 5, 0);
    // A wall facing the camera: the object's up axis along +z, its base centre at the hit.
    CPositNode* object = AddBoxObject({-1, 0, -0.5}, {3, 2, 0.5}, MakeFrame({9, 9, 9}, kUnitZ, 0.3, {2, 3, 4}));
    RemoveChild(Root(), object, false);
    std::unique_ptr<CPositNode> owned(object);
    ASSERT_TRUE(m_view->PickAt(130, 50, TRUE));
    CVector3 hit;
    m_view->m_picker.GetHitPoint(hit);
    CFrame out;
    ASSERT_TRUE(m_view->PlaceObjectAtPick(object, out));
    EXPECT_LT(Length(Normalize(out.Y) - kUnitZ), 1e-12);
    EXPECT_NEAR(Length(out.X), 2, 1e-12);
    EXPECT_NEAR(Length(out.Y), 3, 1e-12);
    EXPECT_NEAR(Length(out.Z), 4, 1e-12);
    EXPECT_NEAR(Dot(out.X, out.Y), 0, 1e-12);
    const CVector3 baseCentre = TransformPoint({1, 0, 0}, out);
    EXPECT_LT(Length(baseCentre - hit), 1e-9);
    // A floor: the near-horizontal fallback gives the room's own axes.
    CPositNode* floorRoom = Link<CPositNode>(Root(), MakePosit(MakeFrame({0, -20, 0}, kUnitY, 0, kUnitScale)));
    Link<CFacesetNode>(floorRoom, BuildFaceset({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}));
    SetView(CFrame{{0, 0, 0}, kUnitX, {0, 0, -1}, kUnitY}, 200, 100, 1.0);
    ASSERT_TRUE(m_view->PickAt(100, 50, TRUE));
    ASSERT_TRUE(m_view->PlaceObjectAtPick(object, out));
    EXPECT_LT(Length(Normalize(out.X) - kUnitX), 1e-12);
    EXPECT_LT(Length(Normalize(out.Y) - kUnitY), 1e-12);
    EXPECT_LT(Length(Normalize(out.Z) - kUnitZ), 1e-12);
    EXPECT_LT(Length(out.O - CVector3(-2, 0, 0)), 1e-9);
    // An empty object keeps its origin at the hit point.
    CPositNode empty;
    empty.SetFrame(kIdentityFrame);
    ASSERT_TRUE(m_view->PlaceObjectAtPick(&empty, out));
    EXPECT_LT(Length(out.O), 1e-9);
}

TEST_F(ScenePickingTest, GoToObjectFramesTheObjectAndRefusesWhatItCannotDo)
{
    CPositNode* table = AddBoxObject({-1, 0, -0.5}, {1, 1, 0.5}, MakeFrame({0, 0, -5}, kUnitY, 0, kUnitScale));
    // Empty bounds: no flight.
    CPositNode* empty = Link<CPositNode>(Root(), MakePosit());
    EXPECT_FALSE(m_view->GoToObject(empty));
    EXPECT_FALSE(m_view->GoToObject(Root()));
    // Keys or a drag: no flight.
    for (uint32_t bits : {uint32_t(kMotionForward), uint32_t(kMotionDrag)}) {
        {
            std::lock_guard lock(m_view->GetLock());
            m_view->m_nMotion = bits;
        }
        EXPECT_FALSE(m_view->GoToObject(table));
    }
    {
        std::lock_guard lock(m_view->GetLock());
        m_view->m_nMotion = 0;
    }
    // From straight ahead: the target looks at the centre from the near side, as far as the
    // object fills the view (width 2 on a 2:1 view: 2 / 200 * 100 = 1; height 1; f = 1).
    ASSERT_TRUE(m_view->GoToObject(table));
    EXPECT_TRUE(m_view->GetMotion() & kMotionTimed);
    Fly();
    const CFrame expected{{0, 0.5, -5 + 0.5 + 1.0}, kUnitX, kUnitY, kUnitZ};
    EXPECT_TRUE(FrameNear(Camera(), expected, 1e-12)) << Camera().O.x << " " << Camera().O.y << " " << Camera().O.z;
    // A view never sized: the width counts with an aspect of 1 (2 / 1 = 2).
    SetView(Eye({0, 0, 10}), 0, 0, 1.0);
    ASSERT_TRUE(m_view->GoToObject(table));
    Fly();
    EXPECT_NEAR(Camera().O.z, -5 + 0.5 + 2.0, 1e-12);
    EXPECT_TRUE(std::isfinite(m_doc->GetActiveCamera()->GetFrame().O.z));
    // A pillar in front of the object: the frame orbits until the view is clear.
    SetView(Eye({0, 0, 10}), 200, 100, 1.0);
    AddBoxObject({-0.5, 0, -4.1}, {0.5, 1, -3.9});
    ASSERT_TRUE(m_view->GoToObject(table));
    Fly();
    EXPECT_GT(std::fabs(Camera().Z.x) + std::fabs(Camera().Z.y), 0.5);
    const CVector3 centre(0, 0.5, -5);
    CRayPicker picker;
    ASSERT_TRUE(picker.Pick(Root(), Camera().O, -Camera().Z, true));
    EXPECT_TRUE(IsDescendantOf(picker.GetHitNode(), table));
    EXPECT_NEAR(Length(Camera().O - centre), 1.5, 0.6);
}

TEST_F(ScenePickingTest, FlightsEndExactlyAtTheTargetAndNeverLastLongerThanTenSeconds)
{
    const auto turned = [](const CVector3& o, double yaw, double roll) {
        CFrame f = Eye(o);
        f.RotateLocalY(yaw);
        f.RotateLocalZ(roll);
        return f;
    };
    const struct {
        const char* name;
        CFrame from, to;
        int minSteps, maxSteps;
    } cases[] = {
        // The parallel case: 3 along Z and 5 sideways.
        {"parallel", Eye({0, 0, 10}), Eye({5, 0, 7}), 2, 4},
        {"roll", Eye({0, 0, 10}), turned({1, 2, 3}, 0.3, 1.0), 2, 30},
        {"opposite", Eye({0, 0, 10}), turned({0, 1, -10}, M_PI, 0.0), 30, 90},
        {"far", Eye({0, 0, 0}), Eye({1e4, 0, 0}), 199, 201},
        {"turned", turned({0, 0, 0}, 0.0, 0.0), turned({-3, 1, 4}, -2.0, -0.4), 2, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(c.from, 200, 100, 1.0);
        m_counter.codes.clear();
        ASSERT_TRUE(m_view->FlyTo(c.to));
        {
            std::lock_guard lock(m_view->GetLock());
            EXPECT_LE(m_view->m_motion.remaining, 10.0);
        }
        const int steps = Fly();
        EXPECT_GE(steps, c.minSteps);
        EXPECT_LE(steps, c.maxSteps);
        EXPECT_TRUE(Camera() == c.to);
    }
    // Shorter than a step: the camera jumps and the store sends code 5 at once.
    SetView(Eye({0, 0, 10}), 200, 100, 1.0);
    m_counter.codes.clear();
    ASSERT_TRUE(m_view->FlyTo(Eye({0.5, 0, 10})));
    EXPECT_FALSE(m_view->GetMotion() & kMotionTimed);
    EXPECT_TRUE(Camera() == Eye({0.5, 0, 10}));
    EXPECT_EQ(m_counter.codes, std::vector<int>{kCameraMovedByCommand});
    // A target with a number that is not finite is refused.
    CFrame bad = Eye({0, 0, 0});
    bad.O.y = std::nan("");
    EXPECT_FALSE(m_view->FlyTo(bad));
    bad = Eye({0, 0, 0});
    bad.Z.x = INFINITY;
    EXPECT_FALSE(m_view->FlyTo(bad));
    EXPECT_TRUE(Camera() == Eye({0.5, 0, 10}));
}

TEST_F(ScenePickingTest, StoreCameraRefusesFramesAndFieldsThatAreNotFinite)
{
    CCameraNode* camera = m_doc->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    const CFrame before = camera->GetFrame();
    for (int which = 0; which < 3; ++which) {
        SetView(Eye({0, 0, 10}), 200, 100, 1.0);
        {
            std::lock_guard lock(m_view->GetLock());
            if (which == 0)
                m_view->m_settings.camera.O.x = std::nan("");
            else if (which == 1)
                m_view->m_settings.camera.Y.z = -INFINITY;
            else
                m_view->m_settings.fov = std::nan("");
        }
        m_counter.codes.clear();
        EXPECT_FALSE(m_view->StoreCamera(TRUE));
        EXPECT_TRUE(m_counter.codes.empty());
        EXPECT_TRUE(camera->GetFrame() == before);
    }
}

// ---- Animations --------------------------------------------------------------------------

// Load states by handle for the movie tests.
std::map<TextureHandle, int>& States()
{
    static std::map<TextureHandle, int> states;
    return states;
}

class ScopedStateLookup {
public:
    ScopedStateLookup()
    {
        SetDeviceTextureLookup({[](TextureHandle, CRenderKit&) -> CPluginImageSource* { return nullptr; },
                                [](TextureHandle h) { return States()[h] == 1; },
                                [](TextureHandle h) { return States().count(h) ? States()[h] : 2; }});
    }
    ~ScopedStateLookup()
    {
        SetDeviceTextureLookup({});
        States().clear();
    }
};

TEST_F(ScenePickingTest, MoviesStepByTheirPlayOrderHoldOnALoadingFrameAndSkipAFailedOne)
{
    ScopedStateLookup lookup;
    const struct {
        const char* name;
        int frames, order;
        std::map<int, int> states;  // frame -> load state
        std::vector<int> shown;
    } cases[] = {
        {"forward", 3, 0, {}, {0, 1, 2, 0, 1, 2, 0}},
        {"backward", 3, 1, {}, {0, 2, 1, 0, 2, 1}},
        {"ping-pong", 3, 2, {}, {0, 1, 2, 2, 1, 0, 0, 1, 2}},
        {"one frame", 1, 0, {}, {0, 0, 0}},
        {"one frame ping-pong", 1, 2, {}, {0, 0, 0, 0}},
        {"loading", 3, 0, {{1, 1}}, {0, 1, 1, 1}},
        {"failed", 3, 0, {{1, 3}}, {0, 1, 2, 0, 1}},
        {"unknown order", 3, 7, {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPositNode* room = Link<CPositNode>(Root(), MakePosit());
        CPictureNode* picture = Link<CPictureNode>(room, MakePicture());
        Link<CFacesetNode>(picture, MakeSquareFaceset(1.0));
        for (int i = 0; i < c.frames; ++i) {
            TextureHandle h = GetTextureCache().Acquire("frame" + std::to_string(i) + ".bmp", std::nullopt);
            picture->AppendFrameHandle(h);
            if (c.states.count(i))
                States()[h] = c.states.at(i);
        }
        picture->SetPlayOrderField(c.order);
        m_view->m_animatedPictures.clear();
        m_view->SyncAnimatedPictures();
        ASSERT_EQ(m_view->m_animatedPictures.size(), 1u);
        std::vector<int> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            shown.push_back(m_view->m_animatedPictures.front().nFrame);
            m_view->StepAnimatedPictures();
        }
        EXPECT_EQ(shown, c.shown);
        // A detached picture leaves the list at the next sync.
        RemoveChild(Root(), room, false);
        room->Detach();
        EXPECT_EQ(m_view->m_animatedPictures.front().pPicture.Get(), nullptr);
        m_view->StepAnimatedPictures();
        m_view->SyncAnimatedPictures();
        EXPECT_TRUE(m_view->m_animatedPictures.empty());
        delete room;
    }
}

TEST_F(ScenePickingTest, MovingTexturesKeepTheirOffsetsWhenFacesAreRenumbered)
{
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    CFacesetNode* faces = Link<CFacesetNode>(room, std::make_unique<CFacesetNode>());
    for (int i = 0; i < 4; ++i) {
        auto face = BuildFace({{double(i), 0, 0}, {i + 1.0, 0, 0}, {i + 1.0, 1, 0}, {double(i), 1, 0}});
        face->m_pMapping = std::make_unique<TextureMapping>();
        face->m_motion[0] = MotionWordFromSpeed(0.25f);
        face->m_motion[1] = MotionWordFromSpeed(-0.1f);
        face->m_motion2 = (i == 1 || i == 3) ? 1 : 0;
        faces->GetFaces().AddTail(face.release());
    }
    m_view->SyncMovingTextures(TRUE);
    ASSERT_EQ(m_view->m_movingTextures.size(), 2u);
    for (int i = 0; i < 3; ++i)
        m_view->StepMovingTextures();
    // 0.75 along u; -0.3 along v: wrapped by whole units, so still -0.3.
    for (const MovingTexture& e : m_view->m_movingTextures) {
        EXPECT_FLOAT_EQ(e.u, 0.75f);
        EXPECT_NEAR(e.v, -0.3f, 1e-6);
    }
    m_view->StepMovingTextures();
    EXPECT_FLOAT_EQ(m_view->m_movingTextures.front().u, 0.0f);
    m_view->StepMovingTextures();
    // The first face goes: faces 1 and 3 become 0 and 2 and keep their offsets.
    CFace* first = faces->GetFaces().GetHead();
    faces->GetFaces().Remove(first);
    delete first;
    MarkChanged(faces);
    m_view->SyncMovingTextures(FALSE);
    ClearChanged(faces);
    ASSERT_EQ(m_view->m_movingTextures.size(), 2u);
    EXPECT_EQ(m_view->m_movingTextures.front().nFace, 0);
    EXPECT_EQ(m_view->m_movingTextures.back().nFace, 2);
    EXPECT_FLOAT_EQ(m_view->m_movingTextures.front().u, 0.25f);
    EXPECT_FLOAT_EQ(m_view->m_movingTextures.back().u, 0.25f);
    // Off removes the entry at once; on again it starts from offset 0.
    EXPECT_TRUE(m_view->SetMovingTexture(faces, 2, FALSE));
    EXPECT_FALSE(m_view->SetMovingTexture(faces, 2, FALSE));
    EXPECT_EQ(m_view->m_movingTextures.size(), 1u);
    EXPECT_TRUE(m_view->SetMovingTexture(faces, 2, TRUE));
    EXPECT_FLOAT_EQ(m_view->m_movingTextures.back().u, 0.0f);
    // A detached face set leaves the list at the next sync, with nothing dangling.
    RemoveChild(room, faces, false);
    faces->Detach();
    m_view->StepMovingTextures();
    m_view->SyncMovingTextures(FALSE);
    EXPECT_TRUE(m_view->m_movingTextures.empty());
    delete faces;
}

// A shape that counts its references as the view takes and drops them.
TEST_F(ScenePickingTest, TheShapeToolsReferenceFollowsTheCodes)
{
    auto* shape = new CShapeDescription;  // count 1: the test's
    m_doc->SetToolShape(shape);           // 2
    ASSERT_EQ(shape->GetRefCount(), 2);
    m_doc->GetToolPlacement() = MakeFrame({1, 2, 3}, kUnitY, 0.5, kUnitScale);
    const struct {
        int code;  // -1: no record
        int count;
        bool held;
    } steps[] = {{2, 3, true}, {0, 3, true}, {1, 3, true}, {4, 3, true}, {-1, 3, true}, {7, 3, true},
                 {3, 2, false}, {3, 2, false}, {0, 2, false}, {2, 3, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.code);
        ShapeToolHintRecord record{step.code, nullptr};
        m_view->OnUpdate(nullptr, kHintShapeTool, step.code < 0 ? nullptr : &record);
        EXPECT_EQ(shape->GetRefCount(), step.count);
        EXPECT_EQ(m_view->GetSettings().pShape != nullptr, step.held);
        EXPECT_TRUE(m_view->GetSettings().toolFrame == m_doc->GetToolPlacement());
    }
    // No tool: code 2 takes the null shape and lets the old one go.
    m_doc->SetToolShape(nullptr);
    ShapeToolHintRecord created{kShapeToolCreated, nullptr};
    m_view->OnUpdate(nullptr, kHintShapeTool, &created);
    EXPECT_EQ(m_view->GetSettings().pShape, nullptr);
    EXPECT_EQ(shape->GetRefCount(), 1);
    shape->Release();
}

TEST_F(ScenePickingTest, HintSixSelectsPositsOnlyAndMeasuresTheirBox)
{
    CPositNode* table = AddBoxObject({-1, 0, -0.5}, {1, 1, 0.5}, MakeFrame({0, 0, -5}, kUnitY, 0.3, kUnitScale));
    CPositNode* empty = Link<CPositNode>(Root(), MakePosit());
    const struct {
        CSceneNode* node;
        bool selected;
    } cases[] = {{table, true}, {empty, true}, {Root(), false}, {m_doc->GetActiveCamera(), false}, {nullptr, false}};
    for (const auto& c : cases) {
        m_doc->SetCurrentNode(c.node);
        m_view->OnUpdate(nullptr, kHintCurrentNode, nullptr);
        const RenderState s = m_view->GetSettings();
        EXPECT_EQ(s.pSelected, c.selected ? c.node : nullptr);
        if (c.node == table) {
            EXPECT_TRUE(s.selMin == CVector3(-1, 0, -0.5));
            EXPECT_TRUE(s.selMax == CVector3(1, 1, 0.5));
        }
        if (c.node == empty) {
            EXPECT_EQ(s.selMin.x, 1e30);
            EXPECT_EQ(s.selMax.x, -1e30);
        }
    }
    // Hint 17 flies only to a posit; Go To Object beeps without one.
    m_doc->SetCurrentNode(Root());
    m_view->OnCameraGoToObject();
    EXPECT_EQ(m_beeps, 1);
    m_doc->SetCurrentNode(empty);
    m_view->OnCameraGoToObject();
    EXPECT_EQ(m_beeps, 2);
    m_view->OnUpdate(nullptr, kHintGoToObject, Root());
    EXPECT_FALSE(m_view->GetMotion() & kMotionTimed);
    m_view->OnUpdate(nullptr, kHintGoToObject, table);
    EXPECT_TRUE(m_view->GetMotion() & kMotionTimed);
    EXPECT_EQ(m_beeps, 2);
}

} // namespace
} // namespace vireon::test
