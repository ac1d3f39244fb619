// The height ruler in the running program: shown from the plan's menu, its metre scale, the
// current box's bar, dragging the box's top and body on it, Escape, the four repeating buttons,
// the height read-out, its menus and double clicks. The pictures are kept in the
// test-artifacts folder.

#include "tests/plan/PlanRulerSupport.h"

#include "doc/UpdateHint.h"
#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/UndoManager.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjGuide.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanRuler.h"
#include "plan/PlanRulerView.h"
#include "res/resource.h"
#include "tests/support/SceneDump.h"
#include "platform/StringTable.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <cmath>
#include <iostream>

namespace vireon::test {
namespace {

constexpr QRgb kBlackPixel = 0xFF000000u;
constexpr QRgb kRedPixel = 0xFFFF0000u;

bool IsDark(QRgb p)
{
    return qGray(p) < 128;
}

// The box's world height range.
std::pair<double, double> Heights(const CPositNode* node)
{
    CBox3 b;
    GetNodeBoundingBox(node, b, kIdentityFrame);
    const CFrame w = GetWorldTransform(node);
    return {TransformPoint(CVector3{0, b.minY, 0}, w).y, TransformPoint(CVector3{0, b.maxY, 0}, w).y};
}

using PlanRulerEndToEndTest = PlanRulerTest;

// Records the codes of the shape tool's hints (9).
class CToolHintRecorder : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintShapeTool && pHint != nullptr)
            m_codes.push_back(static_cast<const ShapeToolHintRecord*>(pHint)->nCode);
    }
    std::vector<int> m_codes;
};

TEST_F(PlanRulerEndToEndTest, TheRulerShowsTheScaleAndTheBoxAndDragsIt)
{
    StartOnRoom();
    MakeCurrent(true);
    CPlanRuler* ruler = Plan().GetHeightRuler();
    ASSERT_NE(ruler, nullptr);
    EXPECT_FALSE(ruler->IsVisible());
    ShowRuler();
    ASSERT_TRUE(ruler->IsVisible());
    EXPECT_EQ(Plan().GetElevationPane(), nullptr);
    EXPECT_EQ(Frame()->dockWidgetArea(ruler), Qt::RightDockWidgetArea);
    EXPECT_GE(ruler->width(), CPlanRuler::kWidth);
    EXPECT_LE(ruler->width(), CPlanRuler::kWidth + 8);
    CPlanRulerView* scale = Plan().GetRulerView();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->width(), CPlanRuler::kWidth);
    EXPECT_EQ(scale->y(), CPlanRuler::kButtonHeight);

    // Centred on 0 at its first size; 16 pixels per metre from there.
    const int h = scale->height();
    EXPECT_DOUBLE_EQ(scale->m_dTop, h / 32.0);
    EXPECT_DOUBLE_EQ(scale->m_dBottom, -h / 32.0);

    const QImage image = GrabWidget(scale);
    KeepPicture(image, "plan-ruler.png");
    for (int y = 0; y < image.height(); y += 7)
        EXPECT_EQ(image.pixel(33, y), kBlackPixel) << y;
    const QRgb base = scale->palette().color(QPalette::Base).rgb() | 0xFF000000u;
    for (double m = std::floor(scale->m_dBottom); m < scale->m_dTop; m += 1) {
        const int y = static_cast<int>(std::floor((scale->m_dTop - m) * 16 + 0.5));
        if (y < 0 || y >= image.height())
            continue;
        for (int x = 24; x < 33; ++x)
            EXPECT_EQ(image.pixel(x, y), kBlackPixel) << m << " " << x;
        EXPECT_EQ(image.pixel(22, y), base) << m;
        // A label only at the multiples of 5: ink left of x 28 just above the tick.
        bool ink = false;
        for (int yy = y - 8; yy <= y - 2; ++yy)
            for (int x = 8; x < 28; ++x)
                if (yy >= 0 && yy < image.height() && image.pixel(x, yy) != base)
                    ink = true;
        if (std::fmod(std::fabs(m), 5.0) < 0.01 && y >= 10)
            EXPECT_TRUE(ink) << m;
        else if (std::fmod(std::fabs(m), 5.0) > 1.5 && std::fmod(std::fabs(m), 5.0) < 3.5)
            EXPECT_FALSE(ink) << m;
    }
    // The box's bar from 0 to 2 with its dark-red handles; it is upright.
    const int yTop = scale->HeightToY(2.0);
    const int yBottom = scale->HeightToY(0.0);
    for (int y = yTop + 9; y < yBottom - 9; ++y)
        EXPECT_EQ(image.pixel(45, y), kRedPixel) << y;
    EXPECT_EQ(image.pixel(45, yTop + 3), 0xFF800000u);
    EXPECT_EQ(image.pixel(45, yBottom - 3), 0xFF800000u);
    EXPECT_NE(image.pixel(55, (yTop + yBottom) / 2), kRedPixel);
    // The active camera's icon right of the bars, at its height's row.
    auto* camera = CPlanObjCamera::FindPlanCamera(&Plan(), Doc()->GetActiveCamera());
    ASSERT_NE(camera, nullptr);
    const int row = camera->RulerRow(scale->m_dTop) + 10;
    int ink = 0;
    for (int y = row - 12; y <= row + 12; ++y)
        for (int x = 80; x < 124; ++x)
            if (y >= 0 && y < image.height() && image.pixel(x, y) != base)
                ++ink;
    EXPECT_GT(ink, 20);

    // The top handle dragged up 16 pixels with the grid snapping at 1: the box 3 high.
    g_PlanSettings.bGridActive = TRUE;
    g_PlanSettings.dGridSize = 1.0;
    g_PlanSettings.nGridSnap = 1;
    CUndoManager* undo = GetCurrentUndoManager();
    ASSERT_NE(undo, nullptr);
    const int entries = undo->GetUndoCount();
    const QPoint handle(45, yTop + 3);
    SendMouseTo(scale, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(scale->GetDraggedObject(), nullptr);
    EXPECT_EQ(StatusPane(0), LoadString(IDS_PLAN_CTRL_HINT));
    SendMouseTo(scale, QEvent::MouseMove, handle - QPoint(0, 16), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(StatusPane(ID_INDICATOR_POSITION), QStringLiteral("1.50"));
    EXPECT_EQ(StatusPane(ID_INDICATOR_SIZE), QStringLiteral("3.00"));
    SendMouseTo(scale, QEvent::MouseButtonRelease, handle - QPoint(0, 16), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(Heights(m_pBox).first, 0, 1e-9);
    EXPECT_NEAR(Heights(m_pBox).second, 3, 1e-9);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_RESIZE));
    ASSERT_NE(CPlanObjManip::s_pCurrent, nullptr);
    EXPECT_NEAR(CPlanObjManip::s_pCurrent->m_size.y, 3, 1e-9);

    // The body dragged 8 pixels up with Ctrl: the box 0.5 higher, "Move the Object".
    const int yMid = (scale->HeightToY(3.0) + scale->HeightToY(0.0)) / 2;
    DragOn(scale, {45, yMid}, {45, yMid - 8}, Qt::ControlModifier);
    EXPECT_NEAR(Heights(m_pBox).first, 0.5, 1e-9);
    EXPECT_NEAR(Heights(m_pBox).second, 3.5, 1e-9);
    ASSERT_EQ(undo->GetUndoCount(), entries + 2);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_MOVE));

    // Escape in the middle of a drag: the box as it was, no entry.
    const std::vector<uint8_t> before = DumpNode(*Doc()->GetSceneRoot());
    const int yMid2 = (scale->HeightToY(3.5) + scale->HeightToY(0.5)) / 2;
    SendMouseTo(scale, QEvent::MouseButtonPress, {45, yMid2}, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(scale, QEvent::MouseMove, {45, yMid2 - 40}, Qt::NoButton, Qt::LeftButton);
    SendKeyTo(scale, QEvent::KeyPress, Qt::Key_Escape);
    SendMouseTo(scale, QEvent::MouseButtonRelease, {45, yMid2 - 40}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(DumpNode(*Doc()->GetSceneRoot()), before);
    EXPECT_EQ(undo->GetUndoCount(), entries + 2);
    EXPECT_EQ(scale->GetDraggedObject(), nullptr);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanRulerEndToEndTest, TheShapeToolHasItsGreyBarAndMovesOnTheRuler)
{
    StartOnRoom();
    MakeCurrent(false);
    ShowRuler();
    CPlanRulerView* scale = Plan().GetRulerView();
    ASSERT_NE(scale, nullptr);
    // New Shape from the plan's menu: the tool, its bar right of the objects' column.
    m_prompts.ExpectPopupMenu(ID_PLAN_NEW_SHAPE);
    OpenKeyboardMenuOn(&Pane());
    CPlanObj* tool = Plan().m_root.FindFirstOfKind(kPlanTool);
    ASSERT_NE(tool, nullptr);
    const double bottom = tool->m_extents.minY;
    const double top = tool->m_extents.maxY;
    ASSERT_GT(top - bottom, 1.5);
    scale->Invalidate();
    QImage image = GrabWidget(scale);
    KeepPicture(image, "plan-ruler-tool.png");
    const QRgb base = scale->palette().color(QPalette::Base).rgb() | 0xFF000000u;
    const int yMid = (scale->HeightToY(top) + scale->HeightToY(bottom)) / 2;
    for (int x = 51; x < 59; ++x)
        EXPECT_NE(image.pixel(x, yMid), base) << x;
    EXPECT_EQ(image.pixel(45, yMid), base);
    EXPECT_EQ(image.pixel(62, yMid), base);
    // A body drag of 16 pixels raises it one metre, with hint 9 code 0.
    CToolHintRecorder recorder;
    Doc()->AddView(&recorder);
    DragOn(scale, {55, yMid}, {55, yMid - 16}, Qt::ControlModifier);
    Doc()->RemoveView(&recorder);
    tool = Plan().m_root.FindFirstOfKind(kPlanTool);
    ASSERT_NE(tool, nullptr);
    EXPECT_NEAR(tool->m_extents.minY, bottom + 1, 1e-9);
    EXPECT_NEAR(tool->m_extents.maxY, top + 1, 1e-9);
    ASSERT_FALSE(recorder.m_codes.empty());
    EXPECT_EQ(recorder.m_codes.back(), int(kShapeToolMoved));
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanRulerEndToEndTest, TheButtonsScrollAndChangeTheViewAngleWhileHeld)
{
    StartOnRoom();
    ShowRuler();
    CPlanRuler* ruler = Plan().GetHeightRuler();
    CPlanRulerView* scale = Plan().GetRulerView();
    ASSERT_NE(scale, nullptr);
    CHintCounter counter;
    Doc()->AddView(&counter);

    // Scroll Up then Scroll Down: each 8 pixels, the top back where it was.
    const double top = scale->m_dTop;
    CRulerButton* up = ruler->GetButton(ID_RULER_SCROLL_UP);
    CRulerButton* down = ruler->GetButton(ID_RULER_SCROLL_DOWN);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->geometry(), QRect(0, 0, 34, 20));
    EXPECT_EQ(down->geometry(), QRect(34, 0, 34, 20));
    EXPECT_EQ(ruler->GetButton(ID_RULER_MORE_TELE)->geometry(), QRect(68, 0, 34, 20));
    EXPECT_EQ(ruler->GetButton(ID_RULER_MORE_WIDE)->geometry(), QRect(102, 0, 34, 20));
    EXPECT_EQ(up->toolTip(), QStringLiteral("Scroll Up"));
    SendMouseTo(up, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(up, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(scale->m_dTop, top - 0.5);
    ruler->OnTimer();
    EXPECT_FALSE(ruler->IsRepeating());
    SendMouseTo(down, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(down, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(scale->m_dTop, top);

    // More Wide held from 0.75: times 1.1 at every tick, up to the first value not below 100.
    CCameraNode* camera = Doc()->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewAngle(0.75);
    const int hints = counter.Count(kHintCamera);
    CRulerButton* wide = ruler->GetButton(ID_RULER_MORE_WIDE);
    SendMouseTo(wide, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    double expected = 0.75 * 1.1;
    EXPECT_DOUBLE_EQ(camera->GetViewAngle(), expected);
    int changes = 1;
    for (int tick = 0; tick < 100; ++tick) {
        ruler->OnTimer();
        if (expected < 100.0) {
            expected *= 1.1;
            ++changes;
        }
        EXPECT_DOUBLE_EQ(camera->GetViewAngle(), expected) << tick;
    }
    EXPECT_GE(camera->GetViewAngle(), 100.0);
    EXPECT_LT(camera->GetViewAngle() / 1.1, 100.0);
    EXPECT_TRUE(ruler->IsRepeating());
    EXPECT_EQ(counter.Count(kHintCamera), hints + changes);
    SendMouseTo(wide, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    ruler->OnTimer();
    EXPECT_FALSE(ruler->IsRepeating());

    // More Tele: moving off the button stops the repeat, coming back restarts it.
    CRulerButton* tele = ruler->GetButton(ID_RULER_MORE_TELE);
    double angle = camera->GetViewAngle();
    SendMouseTo(tele, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(camera->GetViewAngle(), angle / 1.1);
    angle = camera->GetViewAngle();
    SendMouseTo(tele, QEvent::MouseMove, {60, 10}, Qt::NoButton, Qt::LeftButton);
    ruler->OnTimer();
    EXPECT_FALSE(ruler->IsRepeating());
    EXPECT_DOUBLE_EQ(camera->GetViewAngle(), angle);
    SendMouseTo(tele, QEvent::MouseMove, {12, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(ruler->IsRepeating());
    EXPECT_DOUBLE_EQ(camera->GetViewAngle(), angle / 1.1);
    angle = camera->GetViewAngle();
    ruler->OnTimer();
    EXPECT_DOUBLE_EQ(camera->GetViewAngle(), angle / 1.1);
    SendMouseTo(tele, QEvent::MouseButtonRelease, {12, 10}, Qt::LeftButton, Qt::NoButton);
    Doc()->RemoveView(&counter);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanRulerEndToEndTest, HoverMenusAndDoubleClicks)
{
    StartOnRoom();
    MakeCurrent(true);
    ShowRuler();
    CPlanRulerView* scale = Plan().GetRulerView();
    ASSERT_NE(scale, nullptr);

    // The height under the pointer in the position text.
    scale->m_dTop = 4.0;
    scale->Invalidate();
    SendMouseTo(scale, QEvent::MouseMove, {10, 72}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Plan().m_szPosition, QStringLiteral("-0.50"));

    // The keyboard request shows the ruler menu, over the box's bar too.
    const auto expectRulerMenu = [&](UINT command) {
        m_prompts.ExpectPopupMenu(command, [](const CPromptRequest& request) {
            ASSERT_NE(request.pMenu, nullptr);
            ASSERT_FALSE(request.pMenu->actions().isEmpty());
            EXPECT_EQ(request.pMenu->actions().front()->text(), QStringLiteral("Find zero"));
        });
    };
    expectRulerMenu(ID_PLAN_FIND_ZERO);
    OpenKeyboardMenuOn(scale);
    EXPECT_DOUBLE_EQ(scale->m_dTop, scale->height() / 32.0);
    SendMouseTo(scale, QEvent::MouseMove, {45, scale->HeightToY(1.0)}, Qt::NoButton, Qt::NoButton);
    expectRulerMenu(ID_PLAN_GUIDES);
    OpenKeyboardMenuOn(scale);
    ASSERT_NE(CPlanObjGuide::s_pTop, nullptr);
    ASSERT_NE(CPlanObjGuide::s_pBottom, nullptr);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 3.0);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, 0.0);

    // The guides' marks: the line to x 60 or 57 and the hatch strokes, inverted on the scale.
    QImage image = GrabWidget(scale);
    const int yt = scale->HeightToY(3.0);
    const int yb = scale->HeightToY(0.0);
    // (Right of x 56 the active camera's wedge may cross the line: the two cancel there.)
    for (int x = 35; x < 56; ++x)
        EXPECT_TRUE(IsDark(image.pixel(x, yt))) << x;
    EXPECT_FALSE(IsDark(image.pixel(61, yt)));
    EXPECT_TRUE(IsDark(image.pixel(56, yb)));
    EXPECT_FALSE(IsDark(image.pixel(58, yb)));
    for (int x0 = 34; x0 <= 54; x0 += 4) {
        EXPECT_TRUE(IsDark(image.pixel(x0 + 1, yt - 3))) << x0;
        EXPECT_TRUE(IsDark(image.pixel(x0 + 1, yb + 2))) << x0;
    }
    KeepPicture(image, "plan-ruler-guides.png");

    // Hovering the top guide's mark: its name as the tooltip.
    SendMouseTo(scale, QEvent::MouseMove, {45, yt - 2}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(scale->ToolTipAt({45, yt - 2}), QStringLiteral("Top Guide"));
    const int yBody = scale->HeightToY(1.0);
    SendMouseTo(scale, QEvent::MouseMove, {45, yBody}, Qt::NoButton, Qt::NoButton);
    ASSERT_NE(scale->m_pHoverObj.Get(), nullptr);
    EXPECT_EQ(scale->m_pHoverObj->GetType(), kPlanPosit);
    EXPECT_EQ(scale->ToolTipAt({45, yBody}), QStringLiteral("Box"));

    // A double click on empty scale centres 0; on a guide's mark both guides go.
    scale->m_dTop = 7.0;
    DoubleClickOn(scale, {100, 200});
    EXPECT_DOUBLE_EQ(scale->m_dTop, scale->height() / 32.0);
    DoubleClickOn(scale, {45, scale->HeightToY(3.0) - 2});
    EXPECT_EQ(CPlanObjGuide::s_pTop, nullptr);
    EXPECT_EQ(CPlanObjGuide::s_pBottom, nullptr);
    EXPECT_FALSE(g_PlanSettings.bTopGuide);
    EXPECT_FALSE(g_PlanSettings.bBottomGuide);
    EXPECT_EQ(Finish(), 0);
}

TEST(PlanRulerFormatTest, TheHeightReadOutRoundsToTheHundredth)
{
    const struct {
        double h;
        const char* text;
    } cases[] = {{-0.25, "-0.25"}, {-1.25, "-1.25"}, {1.996, "2.00"}, {-0.004, "0.00"}, {12.5, "12.50"}, {0, "0.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(CPlanRulerView::FormatHeight(c.h), QString::fromLatin1(c.text)) << c.h;
}

} // namespace
} // namespace vireon::test
