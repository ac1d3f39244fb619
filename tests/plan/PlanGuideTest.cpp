// The height guides' hit bands on the elevation pane and on the ruler, their extents, the
// order the ruler tries them in, and their mark's tooltip rectangles.

#include "tests/plan/PlanFixture.h"

#include "plan/PlanObjGuide.h"
#include "plan/PlanRulerView.h"
#include "res/resource.h"

#include <QtWidgets/QApplication>

namespace vireon::test {
namespace {

// Each test starts with the elevation pane open and the guides at heights 3.0 and 0.0, which the
// expected numbers below rely on. The guides are reached through static pointers, so TearDown
// removes them through the plan before the base class tears down.
class PlanGuideTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        Start();
        Plan().ShowElevationPane();
        QApplication::processEvents();
        ASSERT_NE(Plan().GetElevationPane(), nullptr);
        CreateGuides(&Plan(), 3.0, 0.0);
    }
    void TearDown() override
    {
        RemoveGuides(&Plan());
        PlanWindowTest::TearDown();
    }
};

TEST_F(PlanGuideTest, HitBandsOnTheElevationPane)
{
    CPlanView& pane = *Plan().GetElevationPane();
    const double tol = pane.PixelsToLength(4);
    // Offsets from each guide's own line, with tol being 4 pixels as a length. The top guide
    // answers from its line up to, but not including, tol; the bottom guide answers strictly
    // between its line and tol below it, so a point exactly on its line misses.
    const struct {
        double d;
        int top;
        int bottom;
    } cases[] = {
        {0.0, 1, 0}, {tol * 0.5, 1, 0}, {tol * 0.999, 1, 0}, {tol, 0, 0}, {-tol * 0.001, 0, 1}, {-tol * 0.999, 0, 1}, {-tol, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPlanObjGuide::s_pTop->HitTest(&pane, CPoint2D{303, 3.0 + c.d}, nullptr), c.top) << c.d;
        EXPECT_EQ(CPlanObjGuide::s_pBottom->HitTest(&pane, CPoint2D{303, 0.0 + c.d}, nullptr), c.bottom) << c.d;
    }
    // Nothing on the top pane.
    EXPECT_EQ(CPlanObjGuide::s_pTop->HitTest(&Pane(), CPoint2D{303, 3.0}, nullptr), 0);
}

TEST_F(PlanGuideTest, HitBandsOnTheRulerAndItsOrder)
{
    CPlanRulerView ruler;
    ruler.m_dTop = 4.0;
    // Unlike on the pane, both ends of the height band count here: 3.0 and 3.25 hit, 2.99 and 3.26
    // miss. Across the ruler, x hits from 35 to 59.
    const struct {
        double h;
        int x;
        int top;
    } tops[] = {{3.0, 40, 1}, {3.25, 40, 1}, {3.26, 40, 0}, {2.99, 40, 0}, {3.1, 34, 0}, {3.1, 35, 1}, {3.1, 59, 1}, {3.1, 60, 0}};
    for (const auto& c : tops)
        EXPECT_EQ(CPlanObjGuide::s_pTop->HitTestRuler(&ruler, c.h, c.x), c.top) << c.h << " " << c.x;
    const struct {
        double h;
        int bottom;
    } bottoms[] = {{0.0, 1}, {-0.25, 1}, {-0.26, 0}, {0.01, 0}};
    for (const auto& c : bottoms)
        EXPECT_EQ(CPlanObjGuide::s_pBottom->HitTestRuler(&ruler, c.h, 40), c.bottom) << c.h;
    // Both guides at one height: the bottom guide is tried first.
    CPlanObjGuide::s_pTop->SetHeight(1.0);
    // Height 1.0 now lies in both ruler bands, so only the order of the children decides the hit.
    CPlanObjGuide::s_pBottom->SetHeight(1.0);
    CPlanObj* hit = nullptr;
    EXPECT_EQ(Plan().m_root.HitTestRulerAll(&ruler, 1.0, 40, &hit), 1);
    EXPECT_EQ(hit, CPlanObjGuide::s_pBottom);
    // The tooltip rectangles: above the top guide's line, below the bottom guide's.
    CRect r;
    CPlanObjGuide::s_pTop->GetRulerToolRect(&r, 1, &ruler);
    // With the ruler's top at 4.0, height 1.0 lies 3 metres down, at y = 48, which is 16 pixels
    // per metre. The two rectangles meet at that line, each 5 pixels high.
    EXPECT_EQ(r, CRect(34, 43, 60, 48));
    CPlanObjGuide::s_pBottom->GetRulerToolRect(&r, 1, &ruler);
    EXPECT_EQ(r, CRect(34, 48, 60, 53));
    CPlanObjGuide::s_pBottom->GetRulerToolRect(&r, 0, &ruler);
    EXPECT_TRUE(r.IsRectEmpty());
}

TEST_F(PlanGuideTest, ExtentsSpanTheVisibleWidthAndCountAsNoContent)
{
    const double d = Plan().PixelsToLength(4);
    const CBox3 visible = Plan().m_geometry.m_visible;
    CBox3 box{0, 0, 0, 0, 0, 0};
    // The box is filled although the result is FALSE, so a caller must not take FALSE to mean an
    // untouched box.
    for (int mask : {kAllKinds, kAllButCameras, int(kPlanTopGuide), 0})
        EXPECT_FALSE(CPlanObjGuide::s_pTop->GetExtents(&Plan(), &box, mask, TRUE)) << mask;
    EXPECT_DOUBLE_EQ(box.minX, visible.minX);
    EXPECT_DOUBLE_EQ(box.maxX, visible.maxX);
    // With d as 4 pixels, the box covers the band from 3.0 to 3.0 + d plus d / 2 on either side, 8
    // pixels in all. The bottom guide's box mirrors this below its line.
    EXPECT_DOUBLE_EQ(box.minY, 3.0 - d / 2);
    EXPECT_DOUBLE_EQ(box.maxY, 3.0 + 3 * d / 2);
    EXPECT_FALSE(CPlanObjGuide::s_pBottom->GetExtents(&Plan(), &box, kAllKinds, TRUE));
    EXPECT_DOUBLE_EQ(box.minY, -3 * d / 2);
    EXPECT_DOUBLE_EQ(box.maxY, d / 2);
    // Names, menus, cursors and texts.
    std::string name;
    CPlanObjGuide::s_pTop->GetName(1, name);
    EXPECT_EQ(name, "Top Guide");
    CPlanObjGuide::s_pBottom->GetName(1, name);
    EXPECT_EQ(name, "Bottom Guide");
    EXPECT_EQ(CPlanObjGuide::s_pTop->GetMenuId(1, nullptr), UINT(IDR_MENU_PLAN_GUIDE));
    EXPECT_EQ(CPlanObjGuide::s_pTop->GetMenuId(0, nullptr), 0u);
    EXPECT_EQ(CPlanObjGuide::s_pTop->GetCursorId(1), UINT(IDC_PLAN_GUIDE));
    QString text;
    // The size text is the spacing, 3.0 - 0.0, while the position text below is the top guide's
    // own height.
    EXPECT_TRUE(CPlanObjGuide::s_pBottom->GetRulerSizeText(nullptr, text));
    EXPECT_EQ(text, QStringLiteral("3.00"));
    EXPECT_TRUE(CPlanObjGuide::s_pTop->GetRulerPositionText(nullptr, text));
    EXPECT_EQ(text, QStringLiteral("3.00"));
}

} // namespace
} // namespace vireon::test
