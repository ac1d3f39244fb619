// An opened scene on the plan as a person sees it: File > Open of two rooms, the walls as thin
// outlines fitted into the pane, coloured by their relation to the current object; the current
// object's height bar on the ruler; Fit Object; an edit and its undo followed by the plan. The
// pictures of every stage are kept in the test-artifacts folder.

#include "tests/app/ShellFixture.h"
#include "tests/plan/PlanPaneEvents.h"

#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanRuler.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "platform/DC.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtWidgets/QApplication>

namespace vireon::test {
namespace {

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kDarkRed = 0xFF800000u;

class PlanSceneEndToEndTest : public ShellTest {
protected:
    // The colour of the pane's picture at the client point of a plan point (x, z), or at any of
    // its four neighbours when the centre pixel is not the colour: a line drawn from rounded end
    // points may pass one pixel beside a rounded midpoint.
    static bool ColourNear(const QImage& image, CPlanView& pane, double x, double z, QRgb colour)
    {
        const POINT p = pane.PlanToClient(x, z);
        for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q(p.x + d.x(), p.y + d.y());
            if (image.rect().contains(q) && image.pixel(q) == colour)
                return true;
        }
        return false;
    }
};

TEST_F(PlanSceneEndToEndTest, AnOpenedSceneShowsItsWallsAndFollowsTheCurrentObjectAndEdits)
{
    ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    CPlan& plan = frame->m_wndPlan;
    CPlanView& pane = *plan.GetTopPane();

    const QString file = QStringLiteral(VIREON_FIXTURES "/plan/two-rooms.wrl");
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, file);
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    CKvaDoc* doc = m_app->Doc();
    CSceneNode* root = doc->GetSceneRoot();
    CPositNode* roomA = FindPositNamed(root, "RoomA");
    CPositNode* roomB = FindPositNamed(root, "RoomB");
    ASSERT_NE(roomA, nullptr);
    ASSERT_NE(roomB, nullptr);

    // Fitted: both rooms lie inside the pane, magenta (inside the current root).
    const CPlanRect visible = pane.GetVisibleRect();
    EXPECT_LT(visible.uMin, -5);
    EXPECT_GT(visible.uMax, 24);
    QImage image = GrabWidget(&pane);
    KeepPicture(image, "plan-scene-opened.png");
    EXPECT_TRUE(ColourNear(image, pane, 0, -4, kMagenta));   // room A, north wall
    EXPECT_TRUE(ColourNear(image, pane, 5, 0, kMagenta));    // room A, east wall
    EXPECT_TRUE(ColourNear(image, pane, 20, -3, kMagenta));  // room B, north wall
    EXPECT_TRUE(ColourNear(image, pane, 16, 0, kMagenta));   // room B, west wall

    // Room A made current by another view: red, its table and lamp magenta, room B blue.
    doc->SetCurrentNode(roomA);
    doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    image = GrabWidget(&pane);
    KeepPicture(image, "plan-scene-room-a-current.png");
    EXPECT_TRUE(ColourNear(image, pane, 0, -4, kRed));
    EXPECT_TRUE(ColourNear(image, pane, -5, 0, kRed));
    EXPECT_TRUE(ColourNear(image, pane, 1, 0.5, kMagenta));    // the table's south edge
    EXPECT_TRUE(ColourNear(image, pane, 1, 0.8, kMagenta));    // the lamp's south edge
    EXPECT_TRUE(ColourNear(image, pane, 20, -3, kBlue));
    EXPECT_TRUE(IsPositiveBox(plan.m_objectExtents));

    // The ruler shows room A's bar from 0 to 3 metres with its two handles.
    CPlanRuler* ruler = plan.GetHeightRuler();
    ASSERT_NE(ruler, nullptr);
    if (ruler->isHidden())
        frame->ShowBar(ruler, TRUE, FALSE, FALSE);
    CPlanRulerView* scale = plan.GetRulerView();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->width(), CPlanRuler::kWidth);
    const QImage bar = GrabWidget(scale);
    KeepPicture(bar, "plan-scene-ruler.png");
    const int yTop = scale->HeightToY(3.0);
    const int yBottom = scale->HeightToY(0.0);
    ASSERT_LT(yBottom, bar.height());
    // Column 41 of the bar: the active camera's view wedge on the ruler starts right of it.
    for (int y = yTop + 8; y < yBottom - 8; ++y)
        EXPECT_EQ(bar.pixel(41, y), kRed) << y;
    EXPECT_EQ(bar.pixel(41, yTop + 4), kDarkRed);
    EXPECT_EQ(bar.pixel(41, yBottom - 4), kDarkRed);
    EXPECT_EQ(bar.pixel(40, yTop), kRed);
    EXPECT_EQ(bar.pixel(36, yTop), kRed);

    // Fit Object: room A fills the pane, room B is out of sight.
    ASSERT_TRUE(Run(ID_PLAN_FIT_OBJECT));
    const CPlanRect fitted = pane.GetVisibleRect();
    EXPECT_LE(fitted.uMin, -5);
    EXPECT_GE(fitted.uMax, 5);
    EXPECT_LE(fitted.vMin, -4);
    EXPECT_GE(fitted.vMax, 4);
    EXPECT_LT(fitted.uMax, 16);
    image = GrabWidget(&pane);
    KeepPicture(image, "plan-scene-fit-object.png");
    EXPECT_TRUE(ColourNear(image, pane, 0, -4, kRed));

    // Room B moved 2 metres south by a recorded edit, then undone: its wall follows both ways.
    ASSERT_TRUE(Run(ID_PLAN_FIT_SCENE));
    image = GrabWidget(&pane);
    EXPECT_TRUE(ColourNear(image, pane, 20, -3, kBlue));
    CFrame moved = roomB->GetTransform();
    moved.O.z += 2;
    GetCurrentUndoManager()->BeginGroup(61218);
    roomB->SetTransformLive(moved);
    roomB->CommitTransform();
    GetCurrentUndoManager()->EndGroup();
    doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    image = GrabWidget(&pane);
    KeepPicture(image, "plan-scene-room-b-moved.png");
    EXPECT_FALSE(ColourNear(image, pane, 20, -3, kBlue));
    EXPECT_TRUE(ColourNear(image, pane, 20, -1, kBlue));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    image = GrabWidget(&pane);
    KeepPicture(image, "plan-scene-room-b-undone.png");
    EXPECT_TRUE(ColourNear(image, pane, 20, -3, kBlue));
    EXPECT_FALSE(ColourNear(image, pane, 20, -1, kBlue));
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
