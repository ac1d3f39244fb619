// Cameras on the plan in the real plan window of a shown main frame, on scenes built in code:
// names, hits, extents, drag steps, the ruler's icon and tilt, the context commands, the
// Camera Properties dialog, New Camera and Set camera here, and the camera hint in its six
// codes, also for cameras that have no plan object.

#include "tests/plan/PlanFixture.h"

#include "doc/CameraPropertiesDialog.h"
#include "doc/UpdateHint.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanRulerView.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtWidgets/QLineEdit>

#include <cmath>
#include <numbers>
#include <vector>

namespace vireon::test {
namespace {

// Builds a small scene in code, shows it in the real plan window and checks that camera nodes and
// their plan objects stay in step. A node's frame is relative to its parent, while the plan
// object's m_placement is in scene coordinates, so tests on the nested Rider compare composed
// positions. Many tests set the hit part, the placement or the context point by hand in place of
// the mouse, then call the plan's methods and look at the pending placement, the node or the hints
// kept by m_hints. Frames made here are unturned, so a camera placed with one looks along −z.
CFrame At(double x, double y, double z)
{
    CFrame f = kIdentityFrame;
    f.O = {x, y, z};
    return f;
}

// A view of the document that keeps the camera hints it receives.
class CCameraHintView : public CView {
public:
    struct Received {
        CView* pSender;
        int32_t nCode;
        CCameraNode* pCamera;
    };
    // The fields are copied out because the record is only borrowed: Send, for one, keeps it on
    // its stack. Other hints, and a camera hint without a record, are passed over, so Count sees
    // camera hints alone. They stay in the order received, which lets tests read the latest with
    // back().
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintCamera && pHint != nullptr) {
            const auto* r = static_cast<const CameraHintRecord*>(pHint);
            m_received.push_back({pSender, r->nCode, r->pCamera});
        }
    }
    int Count(int32_t code) const
    {
        int n = 0;
        for (const Received& r : m_received)
            n += r.nCode == code ? 1 : 0;
        return n;
    }
    std::vector<Received> m_received;
};

class PlanCameraTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        m_bKeepFreeCamera = true;
        Start();
        CRootNode* root = m_doc->GetSceneRoot();
        m_pRoom = Link(root, MakeNamedPosit("Room", At(0, 0, 0)));
        Link(m_pRoom, MakeBoxFaceset({-5, 0, -4}, {5, 3, 4}));
        m_pDoor = Link(root, MakeCamera("Door", At(1, 1.5, 2)));
        // The cart is turned by 0.5 radians and Rider sits in a plain group inside it. A drag that
        // wrote scene coordinates straight into Rider's frame would therefore show up as a wrong
        // position.
        m_pCart = Link(root, MakeNamedPosit("Cart", vireon::test::MakeFrame({2, 0, -1}, {0, 1, 0}, 0.5, {1, 1, 1})));
        Link(m_pCart, MakeBoxFaceset({-0.5, 0, -1}, {0.5, 1, 1}));
        // The scene takes the node over from the unique_ptr; Link hands back a plain pointer that
        // the fixture only borrows.
        auto group = std::make_unique<CGroupNode>();
        m_pGroup = Link(m_pCart, std::move(group));
        m_pRider = Link(m_pGroup, MakeCamera("Rider", At(0, 1, 0.5)));
        // The nodes were linked straight into the tree, so the plan hears of them only through
        // this structure hint. Without it Of would find no plan objects for them.
        m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        // Added last, so that camera hints sent during set-up do not enter the tests' counts.
        m_doc->AddView(&m_hints);
    }
    void TearDown() override
    {
        // The view is a member of the fixture, not owned by the document, and has to leave the
        // document's list before the base class tears the rest down.
        m_doc->RemoveView(&m_hints);
        PlanWindowTest::TearDown();
    }
    // Looks the plan object up afresh on each call, because a hint can remove it or rebuild the
    // plan. The result is null when the camera has none.
    CPlanObjCamera* Of(const CCameraNode* camera) { return CPlanObjCamera::FindPlanCamera(&Plan(), camera); }
    // Asks the object's update handler for the state of one command, as a menu would before it
    // opens, without needing a menu.
    BOOL Enabled(CPlanObj* object, UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        object->OnUpdateCommand(&Pane(), &ui, CPoint2D{0, 0});
        return ui.m_bEnabled;
    }
    // Takes the camera's origin through all its parents, so positions can be compared whatever the
    // parent's turn.
    CVector3 World(const CCameraNode* camera) { return ComposeFrames(camera->GetFrame(), GetParentTransform(camera)).O; }
    // Broadcasts with no sender, so the plan handles the hint as news from elsewhere. Some codes
    // are sent with a null camera, and the plan then goes by the document's active camera, which
    // the test has to set first.
    void Send(int32_t code, CCameraNode* camera)
    {
        CameraHintRecord record;
        record.nCode = code;
        record.pCamera = camera;
        m_doc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
    }

    CPositNode* m_pRoom = nullptr;
    CCameraNode* m_pDoor = nullptr;
    CPositNode* m_pCart = nullptr;
    CGroupNode* m_pGroup = nullptr;
    CCameraNode* m_pRider = nullptr;
    CCameraHintView m_hints;
};

TEST_F(PlanCameraTest, NamesCountCharactersAfterTheOwner)
{
    // One character in two bytes of UTF-8. Seventy-two of them make 144 bytes, so a limit counted
    // in bytes would cut the name although it fits.
    const std::string umlaut = "\xC3\xA4";
    std::string umlauts72;
    for (int i = 0; i < 72; ++i)
        umlauts72 += umlaut;
    // The shown text stays within 79 characters. "Scene. " takes 7, so 72 more just fit; at 73 the
    // owner gives way to three dots, which leaves room for 76. At 77 the name is cut to its first
    // 60 characters with dots on both sides.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {std::string(72, 'a'), "Scene. " + std::string(72, 'a')},
        {std::string(73, 'b'), "..." + std::string(73, 'b')},
        {std::string(76, 'c'), "..." + std::string(76, 'c')},
        {std::string(77, 'd'), "..." + std::string(60, 'd') + "..."},
        {umlauts72, "Scene. " + umlauts72},
    };
    CPlanObjCamera* door = Of(m_pDoor);
    ASSERT_NE(door, nullptr);
    for (const auto& c : cases) {
        door->m_name = c.name;
        std::string text;
        door->GetName(1, text);
        EXPECT_EQ(text, c.shown);
    }
    // A camera in a group inside an object reads the object it moves with.
    std::string text;
    Of(m_pRider)->GetName(1, text);
    EXPECT_EQ(text, "Cart. Rider");
}

TEST_F(PlanCameraTest, HitsTheDiscStrictlyWithinFivePixelsAndTheAimWithinTwo)
{
    CPlanObjCamera* door = Of(m_pDoor);
    ASSERT_NE(door, nullptr);
    door->m_placement = At(1, 1.5, 2);
    CPlanView& pane = Pane();
    const double px = pane.PixelsToLength(1);
    const double l = pane.PixelsToLength(CPlanObjCamera::kAimPixels);
    // The aim lies at −l because the camera looks along −z. Each axis is tested by itself: (4.9,
    // 4.9) pixels hits the disc although it is 6.9 pixels from the centre. At the aim exactly 2
    // pixels still count, 2.01 do not.
    const struct {
        double du, dv;
        int part;
    } cases[] = {
        {0, 0, 1},
        {4.9 * px, 4.9 * px, 1},
        {5.01 * px, 0, 0},
        {0, -5.01 * px, 0},
        {0, -l, 2},
        {2 * px, -l - 2 * px, 2},
        {2.01 * px, -l, 0},
        {0, -l + 2.01 * px, 0},
    };
    for (const auto& c : cases) {
        // Filled with nines so that the zero checked below must have been written by HitTest,
        // which does so on a miss as well.
        CVector3 offset{9, 9, 9};
        EXPECT_EQ(door->HitTest(&pane, CPoint2D{1 + c.du, 2 + c.dv}, &offset), c.part) << c.du / px << " " << c.dv / px;
        EXPECT_EQ(offset.x, 0);
    }
}

TEST_F(PlanCameraTest, ExtentsAddTheOriginAndAnswerFalse)
{
    CPlanObjCamera* door = Of(m_pDoor);
    // The empty box has its minimum above its maximum, so the first point added sets both ends: x
    // becomes 1 to 1. The result is FALSE even though the box was changed, so callers cannot take
    // it to mean that nothing was added.
    CBox3 box = kEmptyBox;
    EXPECT_FALSE(door->GetExtents(&Plan(), &box, kAllKinds, TRUE));
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.maxX, 1);
    EXPECT_EQ(box.minY, 1.5);
    EXPECT_EQ(box.maxZ, 2);
    box = CBox3{-1, 0.5, 0.5, 0.5, -1, -1};
    EXPECT_FALSE(door->GetExtents(&Plan(), &box, kAllKinds, FALSE));
    EXPECT_EQ(box.maxX, 1);
    EXPECT_EQ(box.maxY, 1.5);
    EXPECT_EQ(box.minX, -1);
    // With cameras left out of the kinds the box is not touched, and its minimum stays above its
    // maximum.
    CBox3 none = kEmptyBox;
    EXPECT_FALSE(door->GetExtents(&Plan(), &none, kAllButCameras, TRUE));
    EXPECT_GT(none.minX, none.maxX);
}

TEST_F(PlanCameraTest, StepsTranslateTurnTowardTheAimOrBeep)
{
    CPlanObjCamera* door = Of(m_pDoor);
    door->m_placement = At(1, 1.5, 2);
    door->m_nHitPart = 1;
    // Part 1 moves the disc: 1 + 0.5 = 1.5 and 2 − 0.25 = 1.75, with the direction kept. The
    // result goes to the pending placement only; the next step starts from m_placement again and
    // so finds the camera at x = 1.
    ASSERT_TRUE(door->ComputeStep(&Plan(), CVector3{0.5, 0, -0.25}, {}, {}));
    EXPECT_EQ(door->m_pendingPlacement.O.x, 1.5);
    EXPECT_EQ(door->m_pendingPlacement.O.z, 1.75);
    EXPECT_EQ(door->m_pendingPlacement.Z.z, 1);

    door->m_nHitPart = 2;
    const double l = Plan().PixelsToLength(CPlanObjCamera::kAimPixels);
    ASSERT_TRUE(door->ComputeStep(&Plan(), CVector3{l, 0, 0}, {}, {}));
    // The old aim (1, 1.5, 2 − l) moved by l along x: the camera looks along (l, 0, −l).
    const CFrame& p = door->m_pendingPlacement;
    EXPECT_NEAR(p.O.x, 1, 1e-12);
    EXPECT_NEAR(p.O.z, 2, 1e-12);
    // The look direction is −Z and comes out with length one, so (l, 0, −l) becomes (√0.5, 0,
    // −√0.5) whatever the zoom makes of l.
    EXPECT_NEAR(-p.Z.x, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(-p.Z.z, -std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(p.Z.y, 0, 1e-12);

    int beeps = 0;
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    // Part 3 is the ruler's tilt handle, which ComputeTilt serves. A plan step on it is refused
    // with one beep. The beep recorder is shared by the program, so the previous one is put back
    // afterwards.
    door->m_nHitPart = 3;
    EXPECT_FALSE(door->ComputeStep(&Plan(), CVector3{1, 0, 0}, {}, {}));
    EXPECT_EQ(beeps, 1);
    SetMessageBeepRecorder(previous);

    // A quarter turn about the vertical axis through the origin takes (x, z) to (z, −x): the
    // position (1, 2) becomes (2, −1) and the camera's Z turns from +z to +x. Both parts have to
    // turn, or the camera would look the wrong way after the move.
    door->ComputeRotation(&Plan(), CVector3{0, 0, 0}, CVector3{0, 1, 0}, std::numbers::pi / 2);
    EXPECT_NEAR(door->m_pendingPlacement.O.x, 2, 1e-12);
    EXPECT_NEAR(door->m_pendingPlacement.O.z, -1, 1e-12);
    EXPECT_NEAR(door->m_pendingPlacement.Z.x, 1, 1e-12);
}

TEST_F(PlanCameraTest, TheRulerIconMarkWedgeAndHits)
{
    CPlanRulerView ruler;
    // The ruler draws 16 pixels to a unit, downward from its top. With the top at 4 and the camera
    // at height 2, H is (4 − 2) × 16 = 32, and the reference point lies 10 pixels lower.
    ruler.m_dTop = 4.0;
    CPlanObjCamera* door = Of(m_pDoor);
    door->m_placement = At(1, 2, 2);  // H = 32, the reference point at (100, 42)
    door->m_bActive = TRUE;
    CCameraRulerIcon icon;
    door->BuildRulerIcon(&ruler, 0.0, icon);
    ASSERT_EQ(icon.body.size(), 12u);
    EXPECT_EQ(icon.body[0].x, 21 - 23 + 100);
    EXPECT_EQ(icon.body[0].y, 32 + 19 + 10 - 22);
    EXPECT_EQ(icon.crank.size(), 10u);
    EXPECT_EQ(icon.lensRim[1].x, 77);
    EXPECT_EQ(icon.lensRim[1].y, 32 + 18 - 22 + 10);
    EXPECT_EQ(icon.dot.size(), 1u);
    EXPECT_EQ(icon.latch.size(), 6u);
    EXPECT_EQ(icon.viewfinder.size(), 4u);
    // At π/6 the point (x, y) turns about the reference point.
    const double a = std::numbers::pi / 6;
    door->BuildRulerIcon(&ruler, a, icon);
    const double qx = 21 - 23;
    const double qy = 22 - 19;
    // The offsets (−2, 3) are turned with y upward, rounded to the nearest pixel, then y is
    // negated since the ruler counts down. For π/6, x is −3.23, rounded to −3, giving 97; y is
    // −1.60, rounded to −2, giving 32 − 2 + 10 = 40.
    EXPECT_EQ(icon.body[0].x, static_cast<LONG>(std::floor(qx * std::cos(a) - qy * std::sin(a) + 0.5)) + 100);
    EXPECT_EQ(icon.body[0].y, 32 + static_cast<LONG>(std::floor(-(qx * std::sin(a) + qy * std::cos(a)) + 0.5)) + 10);

    // The mark's ellipse and the wedge, drawn on white.
    QImage image(200, 200, QImage::Format_RGB32);
    auto draw = [&](double angle) {
        // The body is drawn by XOR, so each picture has to start from plain white; drawn over the
        // last one it would mix with its colours.
        image.fill(0xFFFFFFFFu);
        door->m_dViewAngle = angle;
        CDC dc(image);
        door->DrawOnRuler(&dc, &ruler);
    };
    draw(0.2);
    // The ellipse's top lies on the body: the body's brush XORed, then the black pen over it.
    EXPECT_EQ(image.pixel(100, 37), 0xFFFFFF7Fu);
    // Parallel horizontal lines from the rim's points (77, 38) and (77, 26) to x = 100 − 23 − 40.
    for (int x = 40; x < 76; ++x) {
        EXPECT_EQ(image.pixel(x, 38), 0xFF000000u) << x;
        EXPECT_EQ(image.pixel(x, 26), 0xFF000000u) << x;
    }
    draw(0.1);
    // Below 0.2 the lines cross: the upper one ends below the lower one's end.
    int upper = -1;
    int lower = -1;
    for (int y = 0; y < 200; ++y) {
        // Column 42 lies near the far end of the lines, which reach x = 37. The first and the last
        // black pixel there belong to different lines, so the two have to differ.
        if (image.pixel(42, y) == 0xFF000000u) {
            if (upper < 0)
                upper = y;
            lower = y;
        }
    }
    EXPECT_GE(upper, 0);
    EXPECT_NE(upper, lower);

    // Hits: part 1 within 3 pixels of the mark's row, part 3 at the tilt handle.
    const double mark = 2 - 0.625;
    EXPECT_EQ(door->HitTestRuler(&ruler, mark, 100), 1);
    EXPECT_EQ(door->HitTestRuler(&ruler, 2 - 0.8125, 100), 0);
    EXPECT_EQ(door->HitTestRuler(&ruler, 2 - 0.4375, 100), 0);
    EXPECT_EQ(door->HitTestRuler(&ruler, mark, 105), 0);
    // The handle's row is 43 pixels below the ruler's top, turned back into a height. Around x =
    // 122, 4 pixels to the side still hit and 5 miss; up or down, 3 already miss.
    const double handle = 4.0 - (32 + 1 + 10) / 16.0;
    EXPECT_EQ(door->HitTestRuler(&ruler, handle, 122), 3);
    EXPECT_EQ(door->HitTestRuler(&ruler, handle + 3.0 / 16, 122), 0);
    EXPECT_EQ(door->HitTestRuler(&ruler, handle, 127), 0);
    EXPECT_EQ(door->HitTestRuler(&ruler, handle, 118), 3);

    // An inactive camera draws nothing there and is never hit.
    door->m_bActive = FALSE;
    image.fill(0xFFFFFFFFu);
    {
        CDC dc(image);
        door->DrawOnRuler(&dc, &ruler);
    }
    EXPECT_EQ(PixelsOf(image, 0xFF000000u).size(), 0u);
    EXPECT_EQ(door->HitTestRuler(&ruler, mark, 100), 0);
}

TEST_F(PlanCameraTest, TiltPointsTheHandleAtThePointer)
{
    CPlanObjCamera* door = Of(m_pDoor);
    door->m_placement = At(1, 4, 2);  // H = 0: the reference point at (100, 10)
    CPlanRulerView* ruler = Plan().GetRulerView();
    const double top = ruler != nullptr ? ruler->m_dTop : 0.0;
    // The camera is put at the height of the ruler's top, so H is 0 and the reference point is
    // (100, 10) whatever height the window shows. The pointer positions below rely on that.
    door->m_placement.O.y = top;
    // A pointer this close to the reference point gives no usable direction, and one to its left
    // is on the wrong side for the handle. Both are refused.
    EXPECT_FALSE(door->ComputeTilt(CPoint2D{102, 12}, &Plan()));
    EXPECT_FALSE(door->ComputeTilt(CPoint2D{80, 0}, &Plan()));
    ASSERT_TRUE(door->ComputeTilt(CPoint2D{110, 0}, &Plan()));
    const CFrame& p = door->m_pendingPlacement;
    // The pointer is 10 right of and 10 above the reference point, so the tilt is 45 degrees. Z
    // points backward from the view, so a raised handle makes the camera look down.
    EXPECT_NEAR(std::asin(p.Z.y), std::atan2(10, 10), 1e-9);
    EXPECT_NEAR(p.O.y, top, 1e-12);
    // Straight down: the turn is about the world x axis.
    door->m_placement.X = {1, 0, 0};
    door->m_placement.Y = {0, 0, -1};
    door->m_placement.Z = {0, 1, 0};
    ASSERT_TRUE(door->ComputeTilt(CPoint2D{110, 10}, &Plan()));
    EXPECT_NEAR(door->m_pendingPlacement.Z.y, 0, 1e-9);
    EXPECT_NEAR(door->m_pendingPlacement.X.x, 1, 1e-9);
}

TEST_F(PlanCameraTest, DefaultFocusIsDisabledAtExactlyItsAngleAndSetsIt)
{
    CPlanObjCamera* door = Of(m_pDoor);
    m_pDoor->SetViewAngle(0.75);
    EXPECT_FALSE(Enabled(door, ID_PLAN_CAMERA_DEFAULT_FOCUS));
    m_pDoor->SetViewAngle(1.1);
    EXPECT_TRUE(Enabled(door, ID_PLAN_CAMERA_DEFAULT_FOCUS));
    // The command has to reach three places: the node, the plan object's own copy of the angle,
    // and the other views through a single hint.
    door->OnCommand(&Pane(), ID_PLAN_CAMERA_DEFAULT_FOCUS, CPoint2D{0, 0});
    EXPECT_EQ(m_pDoor->GetViewAngle(), 0.75);
    EXPECT_EQ(door->m_dViewAngle, 0.75);
    EXPECT_EQ(m_hints.Count(kCameraMovedByCommand), 1);
    // Delete is disabled for the free camera only.
    EXPECT_TRUE(Enabled(door, ID_PLAN_CAMERA_DELETE));
    CPlanObjCamera* free = CPlanObjCamera::FindFreePlanCamera(&Plan());
    ASSERT_NE(free, nullptr);
    EXPECT_FALSE(Enabled(free, ID_PLAN_CAMERA_DELETE));
}

TEST_F(PlanCameraTest, DuplicateIsOneUndoStepTwoPixelsFurther)
{
    CPlanObjCamera* door = Of(m_pDoor);
    // The shift is two pixels' worth at the pane's zoom and is added to all three axes, height
    // included, so the copy does not cover the original in the elevation either.
    const double d = Pane().PixelsToLength(2);
    const size_t before = ChildrenOf(m_doc->GetSceneRoot()).size();
    door->OnDblClk(2, &Pane());
    // This must stop the test when no copy was made, since back() would then return some other
    // child and the cast below would treat it as a camera.
    ASSERT_EQ(ChildrenOf(m_doc->GetSceneRoot()).size(), before + 1);
    auto* copy = static_cast<CCameraNode*>(ChildrenOf(m_doc->GetSceneRoot()).back());
    ASSERT_EQ(copy->GetType(), kNodeCamera);
    EXPECT_NEAR(copy->GetFrame().O.x, 1 + d, 1e-12);
    EXPECT_NEAR(copy->GetFrame().O.y, 1.5 + d, 1e-12);
    EXPECT_NEAR(copy->GetFrame().O.z, 2 + d, 1e-12);
    EXPECT_NE(Of(copy), nullptr);
    CUndoManager* log = GetCurrentUndoManager();
    ASSERT_NE(log, nullptr);
    m_doc->OnEditUndoRedo(ID_EDIT_UNDO);
    EXPECT_EQ(ChildrenOf(m_doc->GetSceneRoot()).size(), before);
}

TEST_F(PlanCameraTest, DeletingTheActiveCameraMakesTheFreeCameraActive)
{
    CPlanObjCamera* rider = Of(m_pRider);
    // A drag begun and ended without a step is enough to make Rider the active camera, which is
    // the state this test needs.
    ASSERT_TRUE(rider->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, FALSE));
    rider->EndDrag(&Plan());
    EXPECT_EQ(m_doc->GetActiveCamera(), m_pRider);
    rider->OnCommand(&Pane(), ID_PLAN_CAMERA_DELETE, CPoint2D{0, 0});
    ASSERT_NE(m_doc->GetActiveCamera(), nullptr);
    EXPECT_TRUE(m_doc->GetActiveCamera()->IsFree());
    EXPECT_TRUE(CPlanObjCamera::FindFreePlanCamera(&Plan())->m_bActive);
    EXPECT_EQ(Of(m_pRider), nullptr);
    EXPECT_TRUE(ChildrenOf(m_pGroup).empty());
}

TEST_F(PlanCameraTest, DraggingMovesTheNodeRelativeToItsParentAndEscapeRestoresIt)
{
    CPlanObjCamera* rider = Of(m_pRider);
    const CVector3 was = World(m_pRider);
    const CFrame local = m_pRider->GetFrame();
    rider->m_nHitPart = 1;
    ASSERT_TRUE(rider->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, FALSE));
    EXPECT_EQ(m_hints.Count(kCameraActivated), 1);
    // The step is given in scene coordinates. The node has to move by 0.5 along the scene's x
    // although its parent is turned, so the new placement is converted into the cart's frame
    // before it is stored.
    ASSERT_TRUE(rider->DragStep(&Plan(), CVector3{0.5, 0, 0}, {}, {}));
    EXPECT_NEAR(World(m_pRider).x, was.x + 0.5, 1e-9);
    EXPECT_NEAR(World(m_pRider).z, was.z, 1e-9);
    EXPECT_EQ(m_hints.m_received.back().nCode, kCameraMovedByNavigation);
    EXPECT_EQ(m_hints.m_received.back().pCamera, m_pRider);
    EXPECT_TRUE(m_doc->IsModified());
    // Each step has already changed the node, so cancelling must write the old frame back and tell
    // the views again. That last hint carries no camera.
    rider->CancelDrag(&Plan());
    EXPECT_NEAR(m_pRider->GetFrame().O.x, local.O.x, 1e-12);
    EXPECT_NEAR(m_pRider->GetFrame().O.z, local.O.z, 1e-12);
    EXPECT_EQ(m_hints.m_received.back().nCode, kCameraMovedByNavigation);
    EXPECT_EQ(m_hints.m_received.back().pCamera, nullptr);
}

TEST_F(PlanCameraTest, ACameraCarriedByItsDraggedObjectLeavesTheActiveCameraAlone)
{
    // The object's own drag is stood in for by its drag flag and a rotation step passed on.
    CPlanObjPosit* cart = CPlanObjPosit::FindPositForNode(&Plan(), m_pCart);
    ASSERT_NE(cart, nullptr);
    CPlanObjCamera* rider = Of(m_pRider);
    // The owner is the nearest object with a placement; the plain group between the cart and Rider
    // is skipped.
    ASSERT_EQ(rider->m_pOwner, cart);
    CCameraNode* active = m_doc->GetActiveCamera();
    ASSERT_NE(active, m_pRider);
    // While its owner is being dragged, BeginDrag treats the camera as cargo and activates
    // nothing. The flag is cleared by hand at the end because the cart itself never began a drag.
    cart->m_bDragStarted = TRUE;
    ASSERT_TRUE(rider->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, FALSE));
    EXPECT_EQ(m_doc->GetActiveCamera(), active);
    EXPECT_FALSE(rider->m_bActive);
    const CVector3 o = rider->m_placement.O;
    rider->ComputeRotation(&Plan(), cart->m_placement.O, CVector3{0, 1, 0}, std::numbers::pi);
    // Half a turn about a vertical axis mirrors x through the axis, so the new x is twice the
    // cart's x less the old one, and the height stays.
    EXPECT_NEAR(rider->m_pendingPlacement.O.x, 2 * cart->m_placement.O.x - o.x, 1e-9);
    EXPECT_NEAR(rider->m_pendingPlacement.O.y, o.y, 1e-9);
    rider->CancelDrag(&Plan());
    cart->m_bDragStarted = FALSE;
    EXPECT_EQ(m_doc->GetActiveCamera(), active);
}

TEST_F(PlanCameraTest, DraggingTheFreeCameraDoesNotModifyTheDocument)
{
    CPlanObjCamera* free = CPlanObjCamera::FindFreePlanCamera(&Plan());
    ASSERT_NE(free, nullptr);
    // Cleared first, so that the final check speaks of the drag alone. The same step on Rider does
    // mark the document as modified.
    m_doc->SetModifiedFlag(FALSE);
    ASSERT_FALSE(m_doc->IsModified());
    free->m_nHitPart = 1;
    ASSERT_TRUE(free->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, FALSE));
    ASSERT_TRUE(free->DragStep(&Plan(), CVector3{0.5, 0, 0}, {}, {}));
    free->EndDrag(&Plan());
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(PlanCameraTest, PropertiesRenameAndRefuseDuplicateOrReservedNames)
{
    CPlanObjCamera* door = Of(m_pDoor);
    CScriptedPrompts prompts;
    CScriptedDialogs dialogs;
    const QString refused = LoadString(IDS_CAMERA_NAME_NOT_UNIQUE);
    // Returns a dialog handler for the given name, so one piece of code serves both the refused
    // names and the accepted one. The field is tested again after EXPECT_NE because that macro
    // does not leave the function.
    auto typeAndOk = [](const QString& name) {
        return [name](CDialog& dialog) {
            auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_CAMERA_NAME));
            EXPECT_NE(edit, nullptr);
            if (edit != nullptr)
                edit->setText(name);
            ClickDlgButton(dialog, IDOK);
            return IDOK;
        };
    };
    dialogs.Expect(IDD_CAMERA_PROPERTIES, [&](CDialog& dialog) {
        // A refused name shows the message and leaves the dialog open, so all three names are
        // typed into the same one. Rider is taken by another camera; the free camera's name is
        // reserved even though no typed name has used it.
        for (const QString& bad : {QStringLiteral("Rider"), LoadString(IDS_FREE_CAMERA)}) {
            prompts.ExpectMessageBox(refused, IDOK);
            typeAndOk(bad)(dialog);
        }
        return typeAndOk(QStringLiteral("Front door"))(dialog);
    });
    door->OnCommand(&Pane(), ID_PLAN_CAMERA_PROPERTIES, CPoint2D{0, 0});
    EXPECT_EQ(m_pDoor->GetName().value_or(""), "Front door");
    EXPECT_EQ(door->m_name, "Front door");
    // One hint for three tries: the refused names must not be announced.
    EXPECT_EQ(m_hints.Count(kCameraRenamed), 1);
    EXPECT_EQ(prompts.Remaining(), 0u);
}

TEST_F(PlanCameraTest, NewCameraInTheElevationPaneIsOneUndoStep)
{
    Plan().ShowElevationPane();
    CPlanView* elevation = Plan().GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    Plan().m_ptContext = CPoint2D{1.5, 2.25};
    Plan().m_pContextPane = elevation;
    // Copied before the command runs, since adding a camera may change the visible box. The
    // elevation gives only x and height, so the new camera's z is the middle of this box.
    const CBox3 v = Plan().m_geometry.m_visible;
    const size_t before = ChildrenOf(m_doc->GetSceneRoot()).size();
    Plan().OnNewCamera();
    ASSERT_EQ(ChildrenOf(m_doc->GetSceneRoot()).size(), before + 1);
    auto* camera = static_cast<CCameraNode*>(ChildrenOf(m_doc->GetSceneRoot()).back());
    ASSERT_EQ(camera->GetType(), kNodeCamera);
    EXPECT_NEAR(camera->GetFrame().O.x, 1.5, 1e-12);
    EXPECT_NEAR(camera->GetFrame().O.y, 2.25, 1e-12);
    EXPECT_NEAR(camera->GetFrame().O.z, (v.minZ + v.maxZ) / 2, 1e-12);
    EXPECT_EQ(m_doc->GetActiveCamera(), camera);
    ASSERT_NE(Of(camera), nullptr);
    EXPECT_TRUE(Of(camera)->m_bActive);
    m_doc->OnEditUndoRedo(ID_EDIT_UNDO);
    EXPECT_EQ(ChildrenOf(m_doc->GetSceneRoot()).size(), before);
}

TEST_F(PlanCameraTest, SetCameraHereMovesTheActiveCameraWithoutAnUndoStep)
{
    m_doc->SetActiveCamera(m_pDoor);
    // The document and the plan each keep track of the active camera. Setting it in the document
    // needs this hint before the plan's mark follows, and the hint list is cleared below so that
    // only the command's own hint is counted.
    Send(kCameraActivated, m_pDoor);
    Plan().m_ptContext = CPoint2D{-2, 3};
    Plan().m_pContextPane = &Pane();
    m_hints.m_received.clear();
    Plan().OnSetCameraHere();
    // In the top pane the context point gives x and z, so (−2, 3) leaves the height at 1.5. The
    // values are taken over unchanged and can be compared exactly.
    EXPECT_EQ(m_pDoor->GetFrame().O.x, -2);
    EXPECT_EQ(m_pDoor->GetFrame().O.y, 1.5);
    EXPECT_EQ(m_pDoor->GetFrame().O.z, 3);
    EXPECT_EQ(m_hints.Count(kCameraMovedByCommand), 1);
    EXPECT_EQ(Of(m_pDoor)->m_placement.O.z, 3);
    // The keyboard's menu offers it disabled.
    CCmdUI ui;
    ui.m_nID = ID_PLAN_SET_CAMERA_HERE;
    Plan().m_bKeyboardMenu = TRUE;
    Plan().OnUpdateSetCameraHere(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
    Plan().m_bKeyboardMenu = FALSE;
}

TEST_F(PlanCameraTest, CameraHintsInEveryCode)
{
    // 0 from another view: the disc follows.
    CFrame f = m_pDoor->GetFrame();
    f.O.x = 3;
    m_pDoor->SetFrame(f);
    m_doc->SetActiveCamera(m_pDoor);
    Send(kCameraMovedByNavigation, nullptr);
    EXPECT_EQ(Of(m_pDoor)->m_placement.O.x, 3);
    // 3: the active mark moves.
    Send(kCameraActivated, nullptr);
    EXPECT_TRUE(Of(m_pDoor)->m_bActive);
    EXPECT_FALSE(Of(m_pRider)->m_bActive);
    // 4: renamed.
    m_pDoor->SetName("Porch");
    Send(kCameraRenamed, m_pDoor);
    EXPECT_EQ(Of(m_pDoor)->m_name, "Porch");
    // 5: moved by a command.
    f.O.z = -3;
    m_pDoor->SetFrame(f);
    Send(kCameraMovedByCommand, nullptr);
    EXPECT_EQ(Of(m_pDoor)->m_placement.O.z, -3);
    // 1: added to an object with a plan object, and to a plain group (rebuilds).
    CCameraNode* added = Link(m_pCart, MakeCamera("Added", At(0, 1, 0)));
    Send(kCameraAdded, added);
    ASSERT_NE(Of(added), nullptr);
    EXPECT_EQ(Of(added)->m_pOwner, CPlanObjPosit::FindPositForNode(&Plan(), m_pCart));
    CCameraNode* inGroup = Link(m_pGroup, MakeCamera("InGroup", At(0, 1, 0)));
    Send(kCameraAdded, inGroup);
    EXPECT_NE(Of(inGroup), nullptr);
    // 2: removed.
    Send(kCameraRemoved, added);
    EXPECT_EQ(Of(added), nullptr);
    // A second removal finds no plan object any more and has to pass without effect.
    Send(kCameraRemoved, added);
}

TEST_F(PlanCameraTest, HintsAboutCamerasWithoutPlanObjectsChangeNothingInObjectEditMode)
{
    // Editing the cart leaves Door without a plan object, while Door is still the document's
    // active camera. Every lookup the plan makes for it now returns null.
    ASSERT_TRUE(m_doc->BeginObjectEdit(m_pCart));
    CCameraNode* scene = m_pDoor;
    m_doc->SetActiveCamera(scene);
    EXPECT_EQ(Of(scene), nullptr);
    // Code 1 is left out because it would add a camera. Codes 0 and 5 go out with a null camera,
    // which leads the plan to the active one, again Door.
    for (int32_t code : {0, 2, 3, 4, 5})
        Send(code, code == 0 || code == 5 ? nullptr : scene);
    int beeps = 0;
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    Plan().m_ptContext = CPoint2D{1, 1};
    Plan().m_pContextPane = &Pane();
    const CFrame was = scene->GetFrame();
    // With no plan object for the active camera the command beeps once and leaves the node where
    // it was.
    Plan().OnSetCameraHere();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(scene->GetFrame().O.x, was.O.x);
    SetMessageBeepRecorder(previous);
    EXPECT_TRUE(m_doc->EndObjectEdit(FALSE));
}

} // namespace
} // namespace vireon::test
