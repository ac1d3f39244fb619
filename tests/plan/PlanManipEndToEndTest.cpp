// Moving, turning, skewing and resizing an object on the plan as a person does it in the
// running program: a box in a room made current by double clicks, its handles drawn, dragged
// with the mouse and the keys, Escape putting it back, Numpad + enlarging it, and Edit > Undo
// and Redo walking back and forth through every change. The pictures are kept in the
// test-artifacts folder.

#include "tests/app/ShellFixture.h"
#include "tests/plan/PlanPaneEvents.h"

#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "res/resource.h"
#include "tests/support/SceneDump.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <cmath>
#include <numbers>

namespace vireon::test {
namespace {

constexpr QRgb kRed = 0xFFFF0000u;

// The node's box in world coordinates: its centre, bottom centre and extents.
struct WorldBox {
    CVector3 centre;
    CVector3 bottom;
    CVector3 size;
};

WorldBox MeasureWorld(const CPositNode* node)
{
    CBox3 b;
    GetNodeBoundingBox(node, b, kIdentityFrame);
    const CFrame w = GetWorldTransform(node);
    const CVector3 c{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
    return {TransformPoint(c, w), TransformPoint(CVector3{c.x, b.minY, c.z}, w),
            {(b.maxX - b.minX) * Length(w.X), (b.maxY - b.minY) * Length(w.Y), (b.maxZ - b.minZ) * Length(w.Z)}};
}

class PlanManipEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_kept = g_PlanSettings;
        g_PlanSettings.bGridVisible = FALSE;
        g_PlanSettings.bGridActive = FALSE;
    }
    void TearDown() override
    {
        g_PlanSettings = m_kept;
        ShellTest::TearDown();
    }

    void SetZoom(CPlan& plan, double zoom, const CVector3& centre)
    {
        plan.Zoom(plan.m_geometry.m_dZoom / zoom);
        plan.GetTopPane()->EnsureVisible(&centre);
        plan.InvalidatePlan();
        QApplication::processEvents();
    }

    CPlanObjManip* Manip() { return CPlanObjManip::s_pCurrent; }
    QPoint MovePoint(CPlanView& pane)
    {
        const CVector3& o = Manip()->m_placement.O;
        return ClientPoint(pane, o.x, o.z);
    }
    QPoint Jack(CPlanView& pane, int part)
    {
        const POINT p = Manip()->GetHandleClientPoint(part, &pane);
        return {p.x, p.y};
    }

    PlanSettings m_kept;
};

TEST_F(PlanManipEndToEndTest, SelectDragTurnResizeSkewNudgeEnlargeAndUndoEveryStep)
{
    const QString file = QStringLiteral(VIREON_FIXTURES "/plan/box-room.wrl");
    ASSERT_TRUE(Start({QStringLiteral("-nologo"), file}));
    CShellFrame* frame = m_app->Frame();
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    CPlan& plan = frame->m_wndPlan;
    CPlanView& pane = *plan.GetTopPane();
    CKvaDoc* doc = m_app->Doc();
    CPositNode* box = FindPositNamed(doc->GetSceneRoot(), "Box");
    CPositNode* room = FindPositNamed(doc->GetSceneRoot(), "Room");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(room, nullptr);
    CHintCounter counter;
    doc->AddView(&counter);
    CUndoManager* undo = GetCurrentUndoManager();
    ASSERT_NE(undo, nullptr);
    const int entries = undo->GetUndoCount();

    // Object mode as the toolbar button gives it, a zoom of 16 pixels per unit.
    ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
    EXPECT_EQ(plan.m_nMode, kPlanModeObject);
    SetZoom(plan, 16, {3, 1, 2});

    // Two double clicks on the box's west edge: the room becomes current, then the box.
    DoubleClickOn(&pane, ClientPoint(pane, 2, 1.5));
    EXPECT_EQ(doc->GetCurrentNode(), room);
    DoubleClickOn(&pane, ClientPoint(pane, 2, 1.5));
    EXPECT_EQ(doc->GetCurrentNode(), box);
    EXPECT_GE(counter.Count(kHintCurrentNode), 2);
    ASSERT_NE(Manip(), nullptr);
    EXPECT_EQ(Manip()->m_placement.O, (CVector3{3, 1, 2}));
    EXPECT_EQ(Manip()->m_size, (CVector3{2, 2, 2}));

    // The handles: the move point's ring, the X and Z jacks, no Y handles; the box red.
    QImage image = GrabWidget(&pane);
    KeepPicture(image, "plan-manipulator.png");
    const QRgb text = pane.palette().color(QPalette::ButtonText).rgb() | 0xFF000000u;
    const QRgb window = pane.palette().color(QPalette::Base).rgb() | 0xFF000000u;
    const QPoint o = MovePoint(pane);
    EXPECT_TRUE(ColourNear(image, o + QPoint(5, 0), text));
    EXPECT_TRUE(ColourNear(image, o + QPoint(-5, 0), text));
    EXPECT_TRUE(ColourNear(image, o + QPoint(0, -5), text));
    for (int part : {4, 6, 7, 9}) {
        const QPoint j = Jack(pane, part);
        EXPECT_EQ(image.pixel(j + QPoint(-3, 0)), text) << part;
        EXPECT_EQ(image.pixel(j + QPoint(3, 0)), text) << part;
        EXPECT_EQ(image.pixel(j + QPoint(0, -3)), text) << part;
        EXPECT_EQ(image.pixel(j + QPoint(1, 1)), window) << part;
    }
    // The X+ jack 16 pixels beyond the east face, the Z+ jack below the south face.
    EXPECT_EQ(Jack(pane, 4), ClientPoint(pane, 4, 2) + QPoint(16, 0));
    EXPECT_EQ(Jack(pane, 6), ClientPoint(pane, 3, 3) + QPoint(0, 16));
    // The Y jacks fall onto the move point: its inside stays the window colour.
    EXPECT_EQ(image.pixel(o + QPoint(2, 2)), window);
    EXPECT_EQ(image.pixel(o + QPoint(-2, -2)), window);
    EXPECT_TRUE(ColourNear(image, ClientPoint(pane, 2, 1.5), kRed));
    EXPECT_TRUE(ColourNear(image, ClientPoint(pane, 3.5, 1), kRed));

    std::vector<std::vector<uint8_t>> dumps{DumpNode(*doc->GetSceneRoot())};
    const auto step = [&](int entriesNow) {
        EXPECT_EQ(undo->GetUndoCount(), entriesNow);
        EXPECT_EQ(box->GetEditPending(), 0);
        dumps.push_back(DumpNode(*doc->GetSceneRoot()));
    };

    // The move point dragged 40 pixels east: 2.5 units, one "Move the Object".
    int hints = counter.Count(kHintPlacement);
    DragOn(&pane, o, o + QPoint(40, 0));
    EXPECT_DOUBLE_EQ(MeasureWorld(box).centre.x, 3 + 40 / 16.0);
    EXPECT_DOUBLE_EQ(MeasureWorld(box).centre.z, 2);
    EXPECT_GT(counter.Count(kHintPlacement), hints);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_MOVE));
    step(entries + 1);
    image = GrabWidget(&pane);
    KeepPicture(image, "plan-manipulator-moved.png");
    EXPECT_TRUE(ColourNear(image, ClientPoint(pane, 4.5, 1.5), kRed));
    EXPECT_FALSE(ColourNear(image, ClientPoint(pane, 2, 1.5), kRed));
    EXPECT_EQ(image.pixel(ClientPoint(pane, 2, 1.5)), window);

    // Escape in the middle of a drag: nothing changed, no entry, no pending edit.
    const std::vector<uint8_t> beforeEscape = DumpNode(*doc->GetSceneRoot());
    QPoint m = MovePoint(pane);
    SendMouseTo(&pane, QEvent::MouseButtonPress, m, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(&pane, QEvent::MouseMove, m + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(box->GetEditPending(), 0);
    SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Escape);
    SendMouseTo(&pane, QEvent::MouseButtonRelease, m + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(DumpNode(*doc->GetSceneRoot()), beforeEscape);
    EXPECT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(box->GetEditPending(), 0);

    // The X+ jack dragged one unit east: the size grows by 1, the centre moves by 0.5.
    const WorldBox b0 = MeasureWorld(box);
    QPoint j = Jack(pane, 4);
    DragOn(&pane, j, j + QPoint(16, 0));
    WorldBox b1 = MeasureWorld(box);
    EXPECT_NEAR(b1.size.x, b0.size.x + 1, 1e-9);
    EXPECT_NEAR(b1.centre.x, b0.centre.x + 0.5, 1e-9);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_RESIZE));
    step(entries + 2);
    // With Shift: the size grows by 2 and the centre stays.
    j = Jack(pane, 4);
    DragOn(&pane, j, j + QPoint(16, 0), Qt::ShiftModifier);
    WorldBox b2 = MeasureWorld(box);
    EXPECT_NEAR(b2.size.x, b1.size.x + 2, 1e-9);
    EXPECT_NEAR(b2.centre.x, b1.centre.x, 1e-9);
    EXPECT_NEAR(Manip()->m_size.x, b2.size.x, 1e-9);
    step(entries + 3);

    // The X+ rod drawn to 13 degrees from the plan's X axis ends at 12; with Ctrl at 13 exactly.
    const auto rodAngle = [&] {
        const CVector3& x = Manip()->m_placement.X;
        return std::atan2(-x.z, x.x) * 180 / std::numbers::pi;
    };
    m = MovePoint(pane);
    const QPoint grab = m + QPoint(30, 0);
    const double radius = 30;
    const double a13 = 13 * std::numbers::pi / 180;
    const QPoint at13 = m + QPoint(static_cast<int>(std::lround(radius * std::cos(a13))),
                                   -static_cast<int>(std::lround(radius * std::sin(a13))));
    DragOn(&pane, grab, at13);
    EXPECT_NEAR(rodAngle(), 12, 1e-6);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_ROTATE));
    step(entries + 4);
    // Back to the axis with Ctrl, then a free turn: the rod follows the grabbed point exactly.
    m = MovePoint(pane);
    const CVector3 x12 = Manip()->m_placement.X;
    const QPoint onRod = m + QPoint(static_cast<int>(std::lround(30 * x12.x)), static_cast<int>(std::lround(30 * x12.z)));
    DragOn(&pane, onRod, at13, Qt::ControlModifier);
    const CVector3 h = Manip()->m_hitOffset;
    EXPECT_NEAR(rodAngle(), std::atan2(-h.z, h.x) * 180 / std::numbers::pi, 1e-6);
    EXPECT_NEAR(rodAngle(), 13, 1.5);
    step(entries + 5);

    // Shift on the move point skews: the bottom centre stays, the height is twice its distance
    // to the new centre.
    const WorldBox s0 = MeasureWorld(box);
    m = MovePoint(pane);
    DragOn(&pane, m, m + QPoint(8, 0), Qt::ShiftModifier);
    const WorldBox s1 = MeasureWorld(box);
    EXPECT_NEAR(Length(s1.bottom - s0.bottom), 0, 1e-9);
    EXPECT_NEAR(Manip()->m_size.y, 2 * Length(Manip()->m_placement.O - s0.bottom), 1e-9);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_SKEW));
    step(entries + 6);

    // Undo through every step gives the dumps back, Redo walks forward again.
    for (size_t i = dumps.size() - 1; i > 0; --i) {
        ASSERT_TRUE(Run(ID_EDIT_UNDO));
        EXPECT_EQ(DumpNode(*doc->GetSceneRoot()), dumps[i - 1]) << i;
    }
    for (size_t i = 1; i < dumps.size(); ++i) {
        ASSERT_TRUE(Run(ID_EDIT_REDO));
        EXPECT_EQ(DumpNode(*doc->GetSceneRoot()), dumps[i]) << i;
    }
    doc->RemoveView(&counter);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanManipEndToEndTest, ArrowKeysNudgeNumpadPlusEnlargesAndAHandleDoubleClickAligns)
{
    const QString file = QStringLiteral(VIREON_FIXTURES "/plan/box-room.wrl");
    ASSERT_TRUE(Start({QStringLiteral("-nologo"), file}));
    CShellFrame* frame = m_app->Frame();
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    CPlan& plan = frame->m_wndPlan;
    CPlanView& pane = *plan.GetTopPane();
    CKvaDoc* doc = m_app->Doc();
    CPositNode* box = FindPositNamed(doc->GetSceneRoot(), "Box");
    ASSERT_NE(box, nullptr);
    CUndoManager* undo = GetCurrentUndoManager();
    const int entries = undo->GetUndoCount();
    ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
    SetZoom(plan, 12.8, {3, 1, 2});
    doc->SetCurrentNode(box);
    doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    QApplication::processEvents();
    ASSERT_NE(Manip(), nullptr);

    // The first Right press starts the step loop, ten repeats move 10 × 4 pixels.
    pane.setFocus();
    const WorldBox k0 = MeasureWorld(box);
    SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(pane.GetInputState(), CPlanView::InputState::KeyStep);
    EXPECT_DOUBLE_EQ(MeasureWorld(box).centre.x, k0.centre.x);
    for (int i = 0; i < 10; ++i)
        SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    SendKeyTo(&pane, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(pane.GetInputState(), CPlanView::InputState::Idle);
    EXPECT_NEAR(MeasureWorld(box).centre.x, k0.centre.x + 3.125, 1e-9);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_MOVE));

    // Numpad +: 2.4 high with the bottom kept, one "Enlarge the Object"; a move keeps 2.4.
    SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
    SendKeyTo(&pane, QEvent::KeyRelease, Qt::Key_Plus, Qt::KeypadModifier);
    WorldBox e = MeasureWorld(box);
    EXPECT_NEAR(e.size.y, 2.4, 1e-9);
    EXPECT_NEAR(e.bottom.y, k0.bottom.y, 1e-9);
    ASSERT_EQ(undo->GetUndoCount(), entries + 2);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_ENLARGE));
    EXPECT_NEAR(Manip()->m_size.y, 2.4, 1e-9);
    const QPoint o = ClientPoint(pane, Manip()->m_placement.O.x, Manip()->m_placement.O.z);
    DragOn(&pane, o, o + QPoint(26, 0));
    e = MeasureWorld(box);
    EXPECT_NEAR(e.size.y, 2.4, 1e-9);
    EXPECT_NEAR(e.size.x, 2.4, 1e-9);
    EXPECT_EQ(undo->GetUndoCount(), entries + 3);

    // Turned 30 degrees, then a double click on a jack: aligned, the centre kept.
    {
        CFrame f = box->GetTransform();
        const CVector3 c = MeasureWorld(box).centre;
        OrbitFrame(f, c, kUnitY, std::numbers::pi / 6);
        undo->BeginGroup(61218);
        box->SetTransformLive(f);
        box->CommitTransform();
        undo->EndGroup();
        doc->UpdateAllViewsEx(nullptr, kHintPlacement, box);
        doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    }
    ASSERT_NE(Manip(), nullptr);
    const CVector3 centre = MeasureWorld(box).centre;
    const int beforeAlign = undo->GetUndoCount();
    const POINT jack = Manip()->GetHandleClientPoint(4, &pane);
    DoubleClickOn(&pane, {jack.x, jack.y});
    EXPECT_EQ(undo->GetUndoCount(), beforeAlign + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_ALIGN));
    const CFrame w = GetWorldTransform(box);
    EXPECT_NEAR(w.X.z, 0, 1e-9);
    EXPECT_NEAR(w.Z.x, 0, 1e-9);
    EXPECT_NEAR(Length(MeasureWorld(box).centre - centre), 0, 1e-9);
    KeepPicture(GrabWidget(&pane), "plan-manipulator-aligned.png");
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
