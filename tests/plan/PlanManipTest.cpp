// The manipulator and the placement operations of positioned objects in the real plan window,
// on a scene built in code: hit tests, drawing, drag codes, texts, snapping, minimum sizes,
// rotation of a subtree, ruler drags, Enlarge, and the mended faults (handles after a ruler
// resize, flat and non-finite nodes, exact cancels, locked writes).

#include "tests/plan/PlanFixture.h"

#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanSettings.h"
#include "platform/DC.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>

namespace vireon::test {
namespace {

// Changes nothing but the origin, so the child offsets in the scene below simply add up to world
// positions.
CFrame At(double x, double y, double z)
{
    CFrame f = kIdentityFrame;
    f.O = {x, y, z};
    return f;
}

// The two directions Step hands to DragStep; kUp is also the axis of the quarter turn in the
// subtree test.
const CVector3 kUp{0, 1, 0};
const CVector3 kX{1, 0, 0};

// Each test gets a fresh scene. In world coordinates the box spans x 2 to 4, y 0 to 2 and z 1 to
// 3, so its centre is (3, 1, 2). The lamp hangs under the box, not under the room, with its axis
// at x 3.5, z 2, and so must follow whatever the box does. The expected numbers in the tests start
// from these positions.
class PlanManipTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        // The manager in force before is kept because m_undo is a member and dies with the
        // fixture. TearDown must put the old one back, or the global pointer would outlive its
        // object.
        m_pPrevious = GetCurrentUndoManager();
        SetCurrentUndoManager(&m_undo);
        // With the grid off, drags are not rounded to steps. Tests of snapping turn it on
        // themselves and set the size and the snap count.
        g_PlanSettings.bGridVisible = FALSE;
        g_PlanSettings.bGridActive = FALSE;
        Start();
        CRootNode* root = m_doc->GetSceneRoot();
        m_pRoom = Link(root, MakeNamedPosit("Room", At(0, 0, 0)));
        Link(m_pRoom, MakeBoxFaceset({-10, 0, -10}, {10, 4, 10}));
        m_pBox = Link(m_pRoom, MakeNamedPosit("Box", At(3, 0, 2)));
        Link(m_pBox, MakeBoxFaceset({-1, 0, -1}, {1, 2, 1}));
        m_pLamp = Link(m_pBox, MakeNamedPosit("Lamp", At(0.5, 1, 0)));
        Link(m_pLamp, MakeBoxFaceset({-0.2, 0, -0.2}, {0.2, 0.5, 0.2}));
        root->SetLive(1);
        Plan().m_nMode = kPlanModeObject;
        m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        Zoom(16, {3, 1, 2});
        Select(m_pBox);
    }
    void TearDown() override
    {
        SetCurrentUndoManager(m_pPrevious);
        PlanWindowTest::TearDown();
    }

    void Zoom(double zoom, const CVector3& centre)
    {
        // Plan::Zoom takes a ratio, the present pixels per unit divided by the wanted ones. Going
        // from 16 to 1000 pixels per unit passes 0.016, and a ratio above 1 zooms out.
        Plan().Zoom(Plan().m_geometry.m_dZoom / zoom);
        Pane().EnsureVisible(&centre);
        Plan().InvalidatePlan();
    }
    void Select(CSceneNode* node)
    {
        // The node is set first and the hint sent after it, so that the plan looks up the new
        // current node. Tests that changed the box's frame behind the manipulator select the room
        // and then the box again before they go on.
        m_doc->SetCurrentNode(node);
        m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    }
    CPlanObjManip* Manip() { return CPlanObjManip::s_pCurrent; }
    CPlanObjPosit* Of(CSceneNode* node)
    {
        // A plan object of another class comes out as null. Most callers use the result unchecked
        // because they pass nodes built with MakeNamedPosit and already announced to the plan.
        return dynamic_cast<CPlanObjPosit*>(CPlanObjPosit::FindPlanObjForNode(&Plan(), node));
    }
    // A drag of the manipulator carried out as the pane does it, one step per motion.
    void Begin(int part, UINT keys = 0, CVector3 offset = {0, 0, 0})
    {
        // The part and offset are what a hit test would have left behind, so they must be set
        // before BeginDrag. A failed ASSERT_TRUE leaves only this helper, and the calling test
        // runs on.
        Manip()->m_nHitPart = part;
        Manip()->m_hitOffset = offset;
        ASSERT_TRUE(Manip()->BeginDrag(&Plan(), kPlanModeObject, keys, FALSE, FALSE));
    }
    // The move is the increment since the last step, not the distance from the press: steps of 0.2
    // and 0.1 add up to 0.3.
    BOOL Step(CVector3 move) { return Manip()->DragStep(&Plan(), move, kUp, kX); }
    BOOL End() { return Manip()->EndDrag(&Plan()); }
    CVector3 JackOffset(int part)
    {
        // Vector from the box centre to a jack, which stands 16 pixels beyond the face. Parts 4,
        // 5, 6 are the plus ends of X, Y, Z and 7, 8, 9 the minus ends. Part 9 gives k = 5, axis
        // 2, sign -1, so Z-. At 16 pixels per unit and size 2, part 4 gives 2/2 + 1 = 2 units
        // along X.
        const double l = Plan().PixelsToLength(16);
        const int k = part - 4;
        const int axis = k % 3;
        const double sign = k < 3 ? 1 : -1;
        const CFrame& p = Manip()->m_placement;
        const CVector3 a = axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
        const double s = axis == 0 ? Manip()->m_size.x : axis == 1 ? Manip()->m_size.y : Manip()->m_size.z;
        return a * (sign * (s / 2 + l));
    }
    double WorldHeight(const CPositNode* node)
    {
        // Measured from the node and its world transform, not from the manipulator's fields, so a
        // test can compare the scene with what the handles claim.
        CBox3 b;
        GetNodeBoundingBox(node, b, GetWorldTransform(node));
        return b.maxY - b.minY;
    }
    CBox3 WorldBox(const CPositNode* node)
    {
        CBox3 b;
        GetNodeBoundingBox(node, b, GetWorldTransform(node));
        return b;
    }

    // The manager is new for each test, so undo counts start at zero.
    CUndoManager m_undo;
    CUndoManager* m_pPrevious = nullptr;
    CPositNode* m_pRoom = nullptr;
    CPositNode* m_pBox = nullptr;
    CPositNode* m_pLamp = nullptr;
};

TEST(PlanManipCodes, KeysTurnHitPartsIntoDragCodesWithTheirUndoNames)
{
    struct Case {
        int part;
        UINT keys;
        int code;
        UINT undo;
    };
    // Ctrl adds 6 to a jack's code, Shift 12 and both together 18: part 9 gives 15 with Ctrl and
    // 27 with both. Rods add 6 for Ctrl alone and ignore Shift. On the move point Ctrl gives 2 and
    // Shift the skew code 3, while both together fall back to the plain move.
    const Case cases[] = {
        {1, 0, 1, IDS_PLAN_UNDO_MOVE},
        {1, MK_CONTROL, 2, IDS_PLAN_UNDO_MOVE},
        {1, MK_SHIFT, 3, IDS_PLAN_UNDO_SKEW},
        {1, MK_CONTROL | MK_SHIFT, 1, IDS_PLAN_UNDO_MOVE},
        {4, 0, 4, IDS_PLAN_UNDO_RESIZE},
        {9, MK_CONTROL, 15, IDS_PLAN_UNDO_RESIZE},
        {4, MK_SHIFT, 16, IDS_PLAN_UNDO_RESIZE},
        {9, MK_CONTROL | MK_SHIFT, 27, IDS_PLAN_UNDO_RESIZE},
        {28, 0, 28, IDS_PLAN_UNDO_ROTATE},
        {33, MK_CONTROL, 39, IDS_PLAN_UNDO_ROTATE},
        {30, MK_SHIFT, 30, IDS_PLAN_UNDO_ROTATE},
        {30, MK_CONTROL | MK_SHIFT, 30, IDS_PLAN_UNDO_ROTATE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ManipDragCode(c.part, c.keys), c.code) << c.part << " " << c.keys;
        // The name is looked up from the table's code, not from the result above, so a wrong drag
        // code does not also upset this check.
        EXPECT_EQ(ManipUndoName(c.code), c.undo) << c.code;
    }
    // Codes 0 and 40 lie just outside the range 1 to 39 and have no name.
    EXPECT_EQ(ManipUndoName(0), 0u);
    EXPECT_EQ(ManipUndoName(40), 0u);
}

TEST_F(PlanManipTest, CurrentObjectGetsHandlesAtItsBoxAndTheirHitTestsAreStrict)
{
    ASSERT_NE(Manip(), nullptr);
    EXPECT_EQ(Manip()->m_pTarget, Of(m_pBox));
    EXPECT_EQ(Of(m_pBox)->m_pManip, Manip());
    EXPECT_EQ(Manip()->m_placement.O, (CVector3{3, 1, 2}));
    CPlanView& pane = Pane();
    // One pixel in plan units, 1/16 = 0.0625 here, so the distances below read as pixels.
    const double px = 1 / Plan().m_geometry.m_dZoom;
    const CPoint2D o{3, 2};
    // Filled with a value no handle has, so that the zero expected from the move point must really
    // have been written.
    CVector3 offset{9, 9, 9};
    EXPECT_EQ(Manip()->HitTest(&pane, {o.x + 4.9 * px, o.y}, &offset), 1);
    EXPECT_EQ(offset, (CVector3{0, 0, 0}));
    // The end-on Y jacks lie under the move point: it wins.
    EXPECT_EQ(Manip()->HitTest(&pane, o, nullptr), 1);
    const CVector3 j = Manip()->GetHandlePoint(4, &pane);
    EXPECT_NEAR(j.x, 4 + 16 * px, 1e-12);
    EXPECT_EQ(Manip()->HitTest(&pane, {j.x + 2.9 * px, j.z}, &offset), 4);
    // The offset belongs to the jack's centre and not to the point hit, which was 2.9 pixels to
    // the side.
    EXPECT_NEAR(Length(offset - JackOffset(4)), 0, 1e-12);
    EXPECT_EQ(Manip()->HitTest(&pane, {j.x, j.z + 2.9 * px}, nullptr), 4);
    EXPECT_EQ(Manip()->HitTest(&pane, {j.x + 3 * px, j.z}, nullptr), 0);
    EXPECT_EQ(Manip()->HitTest(&pane, {j.x, j.z + 3 * px}, nullptr), 0);
    // Three quarters along rod 30 (to the Z+ jack).
    const CVector3 z = Manip()->GetHandlePoint(6, &pane);
    // CPoint2D.y carries the world z. The Z+ jack is at z = 4, so this point is (3, 3.5): 24
    // pixels from the move point and 8 from the jack, clear of both hit areas, which would win
    // over the rod or hide it. On a rod the offset grows with the distance, here 0.75 of the
    // jack's.
    const CPoint2D q{o.x + 0.75 * (z.x - o.x), o.y + 0.75 * (z.z - o.y)};
    EXPECT_EQ(Manip()->HitTest(&pane, q, &offset), 30);
    EXPECT_NEAR(Length(offset - JackOffset(6) * 0.75), 0, 1e-12);
    // Cursors, names, help, tool rectangles.
    EXPECT_EQ(Manip()->GetCursorId(1), UINT(IDC_PLAN_MOVE_POINT));
    EXPECT_EQ(Manip()->GetCursorId(7), UINT(IDC_PLAN_RESIZE_JACK));
    EXPECT_EQ(Manip()->GetCursorId(31), UINT(IDC_PLAN_ROTATE_ROD));
    EXPECT_EQ(Manip()->GetCursorId(0), 0u);
    EXPECT_EQ(Manip()->GetHelpId(5), 0x8034u);
    // Part 0 must leave the caller's string as it was, hence a value to recognise.
    std::string name = "kept";
    Manip()->GetName(0, name);
    EXPECT_EQ(name, "kept");
    for (auto [part, text] : {std::pair{1, "Move Point"}, {6, "Resize Jack"}, {33, "Rotate Rod"}}) {
        Manip()->GetName(part, name);
        EXPECT_EQ(name, text);
    }
    CRect r;
    // A rod has no tool rectangle and gives an empty one; a jack's is 6 pixels wide, 3 to each
    // side like its hit area.
    Manip()->GetToolRect(&r, 28, &pane, o);
    EXPECT_TRUE(r.IsRectEmpty());
    Manip()->GetToolRect(&r, 4, &pane, o);
    EXPECT_EQ(r.Width(), 6);
}

TEST_F(PlanManipTest, TextsFollowTheDragCode)
{
    QString text;
    EXPECT_TRUE(Manip()->GetPositionText(&Pane(), text));
    EXPECT_EQ(text, QStringLiteral("3.00, 2.00"));
    // Three different sizes, so that a text taken from the wrong axis shows. The axis is (code -
    // 4) % 3: code 18 gives 14 % 3 = 2, the Z size 4.125, shown as 4.13.
    Manip()->m_size = {2.5, 3.25, 4.125};
    for (auto [code, expected] : {std::pair{4, "2.50"}, {11, "3.25"}, {18, "4.13"}, {25, "2.50"}, {27, "4.13"}}) {
        Manip()->m_nHitPart = code;
        text.clear();
        EXPECT_TRUE(Manip()->GetSizeText(&Pane(), text)) << code;
        EXPECT_EQ(text, QString::fromLatin1(expected)) << code;
    }
    // Moves, the skew and rotations have no size to show, and neither has code 0.
    for (int code : {0, 1, 2, 3, 28, 34, 39}) {
        Manip()->m_nHitPart = code;
        EXPECT_FALSE(Manip()->GetSizeText(&Pane(), text)) << code;
    }
    Manip()->m_nHitPart = 0;
}

TEST_F(PlanManipTest, HandlesAreDrawnSolidOrDottedByDepthAndNeverPrinted)
{
    CPlanView& pane = Pane();
    QImage image(pane.width(), pane.height(), QImage::Format_RGB32);
    const QRgb white = 0xFFFFFFFFu;
    // The viewport origin is shifted by the scroll position, so client coordinates from
    // PlanToClient and GetHandleClientPoint can be used directly as pixel positions in the image.
    const auto draw = [&](BOOL printing) {
        image.fill(white);
        CDC dc(image, printing);
        dc.SetViewportOrg(-pane.GetPictureScroll().x, -pane.GetPictureScroll().y);
        Manip()->Draw(&dc, &pane);
    };
    draw(TRUE);
    EXPECT_TRUE(PixelsOf(image, 0xFF000000u).empty());
    // Tilted so that X points down: the X+ rod is dotted, the X− rod solid.
    const CFrame kept = Manip()->m_placement;
    // The tilt is kept small: the Y jacks come out 2 × sin 0.3 × 16, about 9.5 pixels, from the
    // centre, still within the 10 pixels that count as end-on, so they do not disturb the row
    // counted below.
    const double a = 0.3;
    Manip()->m_placement.X = {std::cos(a), -std::sin(a), 0};
    Manip()->m_placement.Y = {std::sin(a), std::cos(a), 0};
    draw(FALSE);
    const QRgb ink = pane.palette().color(QPalette::ButtonText).rgb() | 0xFF000000u;
    const POINT o = pane.PlanToClient(3, 2);
    const POINT plus = Manip()->GetHandleClientPoint(4, &pane);
    const POINT minus = Manip()->GetHandleClientPoint(7, &pane);
    int plusInk = 0;
    int minusInk = 0;
    // The scan starts 8 pixels from the centre and stops 5 short of the jack, leaving out the ring
    // and the jack's outline so that just the rod is counted.
    for (int x = o.x + 8; x < plus.x - 5; ++x)
        plusInk += image.pixel(x, o.y) == ink ? 1 : 0;
    for (int x = minus.x + 5; x < o.x - 8; ++x)
        minusInk += image.pixel(x, o.y) == ink ? 1 : 0;
    const int span = plus.x - 5 - (o.x + 8);
    // A dotted rod inks every second pixel, give or take one at the ends; the solid one must ink
    // the whole stretch.
    EXPECT_NEAR(plusInk, span / 2, 1);
    EXPECT_EQ(minusInk, o.x - 8 - (minus.x + 5));
    // Upright again: the Y axis is seen end-on (its jacks within 10 pixels of the centre) and
    // draws no jack there; the X jacks are drawn.
    Manip()->m_placement = kept;
    draw(FALSE);
    const POINT yPlus = Manip()->GetHandleClientPoint(5, &pane);
    EXPECT_LE(std::abs(yPlus.y - o.y) + std::abs(yPlus.x - o.x), 1);
    // The page was filled white, so the Base colour here comes from the move point's own filling.
    // These pixels are also where the corners of a Y jack would be inked if it were drawn.
    EXPECT_EQ(image.pixel(o.x - 3, o.y - 3), pane.palette().color(QPalette::Base).rgb() | 0xFF000000u);
    EXPECT_EQ(image.pixel(o.x + 3, o.y + 3), pane.palette().color(QPalette::Base).rgb() | 0xFF000000u);
    const POINT xPlus = Manip()->GetHandleClientPoint(4, &pane);
    EXPECT_EQ(image.pixel(xPlus.x - 3, xPlus.y), ink);
}

TEST_F(PlanManipTest, MovesSnapToHalfStepsOnceTheyPassAQuarter)
{
    g_PlanSettings.bGridActive = TRUE;
    g_PlanSettings.dGridSize = 1.0;
    g_PlanSettings.nGridSnap = 1;
    Begin(1);
    // With this grid a move goes in steps of 0.5. A total of 0.2 is nearer to 0 and the step
    // reports no change; the next brings the total to 0.3, which rounds to 0.5. The small moves
    // are thus added up, not rounded one by one.
    EXPECT_FALSE(Step({0.2, 0, 0}));
    EXPECT_EQ(Manip()->m_placement.O.x, 3);
    EXPECT_TRUE(Step({0.1, 0, 0}));
    EXPECT_DOUBLE_EQ(Manip()->m_placement.O.x, 3.5);
    EXPECT_TRUE(End());
    EXPECT_DOUBLE_EQ(GetWorldTransform(m_pBox).O.x, 3.5);
    ASSERT_EQ(m_undo.GetUndoCount(), 1);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_MOVE));
    // A press and release without change leaves no entry.
    Begin(1);
    EXPECT_TRUE(End());
    EXPECT_EQ(m_undo.GetUndoCount(), 1);
}

TEST_F(PlanManipTest, JacksStopAtTheMinimumSize)
{
    // Grid off: half of L, 0.5 at 16 pixels per unit; one-sided and symmetric alike.
    Begin(4, 0, JackOffset(4));
    // Pulling 5 units inward on a size of 2 would turn the box inside out; the size stops at 8
    // pixels instead, 8/16 = 0.5.
    EXPECT_TRUE(Step({-5, 0, 0}));
    EXPECT_DOUBLE_EQ(Manip()->m_size.x, 0.5);
    EXPECT_TRUE(End());
    EXPECT_NEAR(WorldBox(m_pBox).maxX - WorldBox(m_pBox).minX, 0.5, 1e-9);
    Begin(6, MK_SHIFT, JackOffset(6));
    EXPECT_TRUE(Step({0, 0, -5}));
    EXPECT_DOUBLE_EQ(Manip()->m_size.z, 0.5);
    EXPECT_TRUE(End());
    // The grid's snapping step with snapping on.
    g_PlanSettings.bGridActive = TRUE;
    g_PlanSettings.dGridSize = 1.0;
    g_PlanSettings.nGridSnap = 4;
    Begin(5, 0, JackOffset(5));
    EXPECT_TRUE(Step({0, 0, 0}) == FALSE);
    EXPECT_TRUE(End());
}

TEST_F(PlanManipTest, AboveEightHundredPixelsPerUnitTheFloorRefusesOneSidedButNotSymmetric)
{
    CPositNode* tiny = Link(m_pRoom, MakeNamedPosit("Tiny", At(-5, 0, -5)));
    Link(tiny, MakeBoxFaceset({-0.05, 0, -0.05}, {0.05, 0.1, 0.05}));
    tiny->SetLive(1);
    m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    Zoom(1000, {-5, 0.05, -5});
    Select(tiny);
    ASSERT_NE(Manip(), nullptr);
    ASSERT_EQ(Manip()->m_pTarget, Of(tiny));
    // Eight pixels at this zoom are 0.008 units, below the fixed floor of 0.01. The two limits
    // cross at 8 / 0.01 = 800 pixels per unit.
    const double minimum = 8.0 / Plan().m_geometry.m_dZoom;
    ASSERT_LT(minimum, 0.01);
    Begin(4, 0, JackOffset(4));
    // A one-sided pull that would end at 0.008 is refused and the size stays 0.1. The symmetric
    // pull below is let through to 0.008.
    EXPECT_FALSE(Step({-0.5, 0, 0}));
    EXPECT_TRUE(End());
    EXPECT_DOUBLE_EQ(Manip()->m_size.x, 0.1);
    Begin(4, MK_SHIFT, JackOffset(4));
    EXPECT_TRUE(Step({-0.5, 0, 0}));
    EXPECT_DOUBLE_EQ(Manip()->m_size.x, minimum);
    EXPECT_TRUE(End());
}

TEST_F(PlanManipTest, TurningTheCurrentObjectTurnsItsChildrenAndTheirOutlines)
{
    const CBox3 lampBefore = WorldBox(m_pLamp);
    // A copy, because the turn rewrites the lamp's own outline and the two are compared
    // afterwards.
    const std::vector<PlanSegment> outline = Of(m_pLamp)->m_topOutline;
    Begin(1);
    // The turn is called directly inside a drag begun on the move point. The undo name comes from
    // the drag's code, so the entry is a move although the box was turned.
    Manip()->RotateStep(&Plan(), kUp, std::numbers::pi / 2);
    EXPECT_TRUE(End());
    const CBox3 lampAfter = WorldBox(m_pLamp);
    // The lamp stood 0.5 east of the box's centre; a quarter turn about the centre puts it north
    // or south of it.
    EXPECT_NEAR((lampBefore.minX + lampBefore.maxX) / 2, 3.5, 1e-9);
    EXPECT_NEAR((lampAfter.minX + lampAfter.maxX) / 2, 3, 1e-9);
    EXPECT_NEAR(std::abs((lampAfter.minZ + lampAfter.maxZ) / 2 - 2), 0.5, 1e-9);
    ASSERT_FALSE(Of(m_pLamp)->m_topOutline.empty());
    EXPECT_NE(Of(m_pLamp)->m_topOutline.front().x1, outline.front().x1);
    ASSERT_EQ(m_undo.GetUndoCount(), 1);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_MOVE));
}

TEST_F(PlanManipTest, RulerDragsMoveAndResizeInGridStepsAndKeepTheHandlesOnTheBox)
{
    g_PlanSettings.bGridActive = TRUE;
    g_PlanSettings.dGridSize = 1.0;
    g_PlanSettings.nGridSnap = 4;
    CPlanObjPosit* box = Of(m_pBox);
    // Drags the box's own plan object, not the manipulator; the last argument TRUE marks it as a
    // ruler drag. The part numbers are those of the box: 2 and 3 its body, 4 the top handle and 6
    // the bottom one.
    const auto ruler = [&](int part, UINT keys) {
        box->m_nHitPart = part;
        box->m_hitOffset = {0, 0, 0};
        ASSERT_TRUE(box->BeginDrag(&Plan(), kPlanModeObject, keys, FALSE, TRUE));
    };
    const auto step = [&](double dy) { return box->DragStep(&Plan(), {0, dy, 0}, kUp, kX); };
    // The body: 0.1 up does nothing, 0.2 up moves by 0.25.
    ruler(2, 0);
    EXPECT_FALSE(step(0.1));
    EXPECT_TRUE(step(0.1));
    EXPECT_NEAR(WorldBox(m_pBox).minY, 0.25, 1e-9);
    EXPECT_TRUE(box->EndDrag(&Plan()));
    ASSERT_EQ(m_undo.GetUndoCount(), 1);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_MOVE));
    // The drag ran on the box, yet the manipulator must have followed: its centre goes from 1 to
    // 1.25.
    EXPECT_NEAR(Manip()->m_placement.O.y, 1.25, 1e-9);
    // With Ctrl it follows exactly.
    ruler(2, MK_CONTROL);
    EXPECT_TRUE(step(0.1));
    EXPECT_TRUE(box->EndDrag(&Plan()));
    EXPECT_NEAR(WorldBox(m_pBox).minY, 0.35, 1e-9);
    EXPECT_EQ(m_undo.GetUndoCount(), 2);
    // The top handle pulled down 1.5: the last quarter step above 1.0.
    const double bottom = WorldBox(m_pBox).minY;
    ruler(4, 0);
    // The results are not checked, since some steps of 0.1 stay within the same quarter step and
    // change nothing.
    for (int i = 0; i < 15; ++i)
        step(-0.1);
    EXPECT_TRUE(box->EndDrag(&Plan()));
    EXPECT_NEAR(WorldHeight(m_pBox), 1.25, 1e-9);
    EXPECT_NEAR(WorldBox(m_pBox).minY, bottom, 1e-9);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_RESIZE));
    // The handles sit on the new box, and a Y+ jack drag of +0.5 gives the size shown.
    const CBox3 b = WorldBox(m_pBox);
    EXPECT_NEAR(Manip()->m_placement.O.y, (b.minY + b.maxY) / 2, 1e-9);
    EXPECT_NEAR(Manip()->m_size.y, 1.25, 1e-9);
    g_PlanSettings.bGridActive = FALSE;
    Manip()->m_nHitPart = 11;
    Manip()->m_hitOffset = JackOffset(5);
    ASSERT_TRUE(Manip()->BeginDrag(&Plan(), kPlanModeObject, MK_CONTROL, FALSE, FALSE));
    // Code 11 is the Y+ jack, part 5, with Ctrl. It is written again so that the step runs with
    // this code whatever BeginDrag made of it.
    Manip()->m_nHitPart = 11;
    // One-sided, so the whole 0.5 goes into the height: 1.25 + 0.5 = 1.75.
    EXPECT_TRUE(Manip()->DragStep(&Plan(), {0, 0.5, 0}, {0, 0, 1}, kX));
    QString shown;
    EXPECT_TRUE(Manip()->GetSizeText(&Pane(), shown));
    EXPECT_TRUE(End());
    EXPECT_NEAR(WorldHeight(m_pBox), 1.75, 1e-9);
    EXPECT_EQ(shown, QStringLiteral("1.75"));
    // The bottom handle keeps the top; Escape leaves no entry.
    g_PlanSettings.bGridActive = TRUE;
    const double top = WorldBox(m_pBox).maxY;
    const int entries = m_undo.GetUndoCount();
    ruler(6, 0);
    EXPECT_TRUE(step(0.25));
    EXPECT_NEAR(WorldBox(m_pBox).maxY, top, 1e-9);
    EXPECT_NEAR(WorldHeight(m_pBox), 1.5, 1e-9);
    // Read before the cancel. The comparison afterwards is exact, so the saved placement has to
    // come back itself; moving back by the same distance could leave rounding errors.
    const CFrame manipAtPress = Manip()->m_savedPlacement;
    box->CancelDrag(&Plan());
    EXPECT_EQ(m_undo.GetUndoCount(), entries);
    EXPECT_NEAR(WorldHeight(m_pBox), 1.75, 1e-12);
    EXPECT_EQ(m_pBox->GetEditPending(), 0);
    EXPECT_EQ(Manip()->m_placement, manipAtPress);
    // A cancelled ruler move puts the descendants back too.
    const CFrame lampAtPress = Of(m_pLamp)->m_placement;
    const CBox3 lampBox = Of(m_pLamp)->m_extents;
    ruler(3, 0);
    EXPECT_TRUE(step(0.4));
    EXPECT_NE(Of(m_pLamp)->m_placement, lampAtPress);
    box->CancelDrag(&Plan());
    EXPECT_EQ(Of(m_pLamp)->m_placement, lampAtPress);
    EXPECT_EQ(Of(m_pLamp)->m_extents.minY, lampBox.minY);
    EXPECT_EQ(m_undo.GetUndoCount(), entries);
}

TEST_F(PlanManipTest, EnlargeKeepsTheBottomAndALaterMoveKeepsTheSize)
{
    // Enlarging multiplies by 1.2 and reducing divides by it, so 2 goes to 2.4 and back to 2.
    Of(m_pBox)->EnlargeReduce(&Plan(), TRUE);
    EXPECT_NEAR(WorldHeight(m_pBox), 2.4, 1e-9);
    EXPECT_NEAR(WorldBox(m_pBox).minY, 0, 1e-9);
    ASSERT_EQ(m_undo.GetUndoCount(), 1);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_ENLARGE));
    EXPECT_NEAR(Manip()->m_size.y, 2.4, 1e-9);
    Begin(2);
    EXPECT_TRUE(Step({1, 0, 0}));
    EXPECT_TRUE(End());
    EXPECT_NEAR(WorldHeight(m_pBox), 2.4, 1e-9);
    Of(m_pBox)->EnlargeReduce(&Plan(), FALSE);
    EXPECT_NEAR(WorldHeight(m_pBox), 2.0, 1e-9);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_REDUCE));
    // Carried to the limit: nothing changes, no entry, no pending edit.
    CFrame far = m_pBox->GetTransform();
    // The east face is then at 499.9, just inside the limit of 500. Enlarged by 1.2 the half width
    // is 1.2 and the face would reach 500.1.
    far.O.x = 498.9;
    m_pBox->SetFrame(far);
    m_doc->UpdateAllViewsEx(nullptr, kHintPlacement, m_pBox);
    Select(m_pRoom);
    Select(m_pBox);
    const int entries = m_undo.GetUndoCount();
    Of(m_pBox)->EnlargeReduce(&Plan(), TRUE);
    EXPECT_EQ(m_undo.GetUndoCount(), entries);
    EXPECT_EQ(m_pBox->GetTransform(), far);
    EXPECT_EQ(m_pBox->GetEditPending(), 0);
    // Numpad + says so with message 222 and changes nothing either.
    {
        // Scripted for this block alone: the direct EnlargeReduce call above is expected to refuse
        // without a message, the key command with one.
        CScriptedPrompts prompts;
        prompts.ExpectMessageBox(LoadString(IDS_SCENE_TOO_LARGE), IDOK);
        CPlanObjManip::ScaleTargetByKey(&Plan(), TRUE, FALSE);
        EXPECT_EQ(prompts.Remaining(), 0u);
    }
    EXPECT_EQ(m_undo.GetUndoCount(), entries);
    EXPECT_EQ(m_pBox->GetTransform(), far);
    EXPECT_EQ(m_pBox->GetEditPending(), 0);
    // Numpad − on it works, about the base.
    CPlanObjManip::ScaleTargetByKey(&Plan(), FALSE, FALSE);
    // Reducing brings the east face inward, so the limit does not stand in its way.
    EXPECT_NEAR(WorldHeight(m_pBox), 2 / 1.2, 1e-9);
    EXPECT_EQ(m_undo.GetUndoNameId(0), UINT(IDS_PLAN_UNDO_REDUCE));
    EXPECT_NEAR(Manip()->m_size.y, 2 / 1.2, 1e-9);
}

TEST_F(PlanManipTest, FlatAndNonFiniteObjectsGetNoHandles)
{
    CPositNode* plate = Link(m_pRoom, MakeNamedPosit("Plate", At(-5, 0, 5)));
    Link(plate, MakeSquareFaceset(0.0));
    CFrame bad = At(-5, 0, -5);
    bad.X.x = std::numeric_limits<double>::infinity();
    CPositNode* broken = Link(m_pRoom, MakeNamedPosit("Broken", bad));
    Link(broken, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    // The box had handles since SetUp, so null here also shows that the old manipulator is gone.
    Select(plate);
    EXPECT_EQ(Manip(), nullptr);
    Select(broken);
    EXPECT_EQ(Manip(), nullptr);
    // A press on the flat plate's outline makes none either.
    if (CPlanObjPosit* p = Of(plate)) {
        p->m_nHitPart = 2;
        EXPECT_FALSE(p->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, FALSE));
    }
    EXPECT_EQ(Manip(), nullptr);
}

TEST_F(PlanManipTest, ACancelLeavesNoStaleEditForALaterUndo)
{
    // An earlier move, a cancelled drag, Undo of the move, a new drag and its Undo: the object
    // comes back to where the first Undo put it.
    Begin(2);
    EXPECT_TRUE(Step({1, 0, 0}));
    EXPECT_TRUE(End());
    Begin(2);
    EXPECT_TRUE(Step({2, 0, 0}));
    Manip()->CancelDrag(&Plan());
    EXPECT_EQ(m_pBox->GetEditPending(), 0);
    // The drag was cancelled at 6 and must return to 4, where the first move ended, not to the
    // original 3.
    EXPECT_EQ(GetWorldTransform(m_pBox).O.x, 4);
    m_undo.Undo();
    const CFrame undone = m_pBox->GetTransform();
    EXPECT_EQ(undone.O.x, 3);
    // Undo is called on the manager itself, so the test tells the plan about the changed frame and
    // selects the box afresh. The next drag then starts from 3.
    m_doc->UpdateAllViewsEx(nullptr, kHintPlacement, m_pBox);
    Select(m_pRoom);
    Select(m_pBox);
    Begin(2);
    EXPECT_TRUE(Step({0, 0, 1.5}));
    EXPECT_TRUE(End());
    m_undo.Undo();
    EXPECT_EQ(m_pBox->GetTransform(), undone);
}

TEST_F(PlanManipTest, RefusedEndRestoresOnceAndTooLargeObjectsCannotBeDragged)
{
    CScriptedPrompts prompts;
    // The extents reaching 500 refuse the end with message 222; 499.9 is accepted.
    prompts.ExpectMessageBox(LoadString(IDS_SCENE_TOO_LARGE), IDOK);
    Begin(2);
    // The east face stands at 4, so a move of 496 brings it to exactly 500, which is already too
    // far; 495.9 below ends at 499.9.
    EXPECT_TRUE(Step({500 - 4, 0, 0}));
    EXPECT_FALSE(End());
    EXPECT_EQ(GetWorldTransform(m_pBox).O.x, 3);
    EXPECT_EQ(m_undo.GetUndoCount(), 0);
    EXPECT_EQ(m_pBox->GetEditPending(), 0);
    EXPECT_EQ(Manip()->m_placement.O.x, 3);
    Begin(2);
    EXPECT_TRUE(Step({499.9 - 4, 0, 0}));
    EXPECT_TRUE(End());
    EXPECT_EQ(m_undo.GetUndoCount(), 1);
    m_undo.Undo();
    m_doc->UpdateAllViewsEx(nullptr, kHintPlacement, m_pBox);
    Select(m_pRoom);
    Select(m_pBox);
    // Zoomed in so far that the box covers more than 250000 square pixels: message 224.
    Zoom(400, {3, 1, 2});
    // At 400 pixels per unit the box's 2 by 2 units cover 800 × 800 = 640000 square pixels.
    ASSERT_NE(Manip(), nullptr);
    // One part each of move, resize and rotate. A refused press must not leave an undo group open,
    // or later edits would fall into it.
    for (int part : {1, 4, 28}) {
        prompts.ExpectMessageBox(LoadString(IDS_OBJECT_TOO_LARGE_TO_DRAG), IDOK,
                                 [](const CPromptRequest& r) { EXPECT_EQ(r.nType, UINT(MB_OK)); });
        Manip()->m_nHitPart = part;
        EXPECT_FALSE(Manip()->BeginDrag(&Plan(), kPlanModeObject, 0, FALSE, FALSE)) << part;
        EXPECT_FALSE(m_undo.IsGroupOpen());
    }
    EXPECT_EQ(prompts.Remaining(), 0u);
}

TEST_F(PlanManipTest, LiveWritesTakeTheNodesLock)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    // The reader holds the node's lock while it copies the frame, competing with the live writes
    // of the drag on the main thread.
    std::thread reader([&] {
        while (!stop) {
            std::lock_guard lock(m_pBox->GetLock());
            const CFrame f = m_pBox->GetTransform();
            if (std::isfinite(f.O.x))
                ++reads;
        }
    });
    // Should Begin fail, its assertion returns from the helper only, so the join below is still
    // reached. That matters because destroying a joinable std::thread ends the program, and the
    // reader uses locals of this test.
    Begin(2);
    for (int i = 0; i < 50; ++i)
        Step({0.1, 0, 0.05});
    EXPECT_TRUE(End());
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    // No step may be lost while the reader contends for the lock: 3 + 50 × 0.1 = 8.
    EXPECT_NEAR(GetWorldTransform(m_pBox).O.x, 8, 1e-9);
}

} // namespace
} // namespace vireon::test
