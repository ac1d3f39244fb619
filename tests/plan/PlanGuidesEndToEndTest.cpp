// The height guides in the running program: shown by the Guides command, drawn on the
// elevation pane, dragged singly, spread and freely, removed by a double click, set in their
// dialog, taken from a face (hint 16), and brought back at the next start through the profile.

#include "tests/plan/PlanRulerSupport.h"

#include "doc/UpdateHint.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/SceneTree.h"
#include "platform/StringTable.h"
#include "plan/GuidesPropertiesDialog.h"
#include "plan/PlanObjGuide.h"
#include "plan/PlanRulerView.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtWidgets/QApplication>

#include <cmath>

namespace vireon::test {
namespace {

class PlanGuidesEndToEndTest : public PlanRulerTest {
protected:
    // The elevation pane shown in place of the ruler, at 16 pixels per metre around height 1.5.
    CPlanView& Elevation()
    {
        if (Plan().GetElevationPane() == nullptr)
            Plan().ShowElevationPane();
        QApplication::processEvents();
        CPlanView* pane = Plan().GetElevationPane();
        EXPECT_NE(pane, nullptr);
        return *pane;
    }
    // A press at client y of the pane, moved by whole pixels one at a time.
    void PixelDrag(CPlanView& pane, QPoint from, int dy, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        SendMouseTo(&pane, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, keys);
        const int step = dy < 0 ? -1 : 1;
        for (int i = 1; i <= std::abs(dy); ++i)
            SendMouseTo(&pane, QEvent::MouseMove, from + QPoint(0, i * step), Qt::NoButton, Qt::LeftButton, keys);
    }
    void Release(CPlanView& pane, QPoint at)
    {
        SendMouseTo(&pane, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // A point just on the top guide's band (above its line), away from the room.
    QPoint OnTop(CPlanView& pane) { return {40, pane.PlanToClientY(CPlanObjGuide::s_pTop->m_dHeight) - 2}; }
    QPoint OnBottom(CPlanView& pane) { return {40, pane.PlanToClientY(CPlanObjGuide::s_pBottom->m_dHeight) + 2}; }
    // A face set in the room: face 0 a wall from height 0 to 3 at x = 320, face 1 horizontal
    // at height 2.5.
    CFacesetNode* AddFaces()
    {
        auto faces = std::make_unique<CFacesetNode>();
        const auto addFace = [&](std::vector<CVector3> vertices) {
            auto* face = new CFace;
            face->m_outer.SetVertices(static_cast<int32_t>(vertices.size()), vertices.data(), false);
            faces->GetFaces().AddTail(face);
        };
        addFace({{20, -2, 0}, {20, -2, 4}, {20, 1, 4}, {20, 1, 0}});
        addFace({{0, 0.5, 0}, {4, 0.5, 0}, {4, 0.5, 4}});
        return AddChild(m_pRoom, std::move(faces));
    }
};

bool IsDark(QRgb p)
{
    return qGray(p) < 128;
}

TEST_F(PlanGuidesEndToEndTest, DrawnDraggedSpreadAndRemovedOnTheElevationPane)
{
    StartOnRoom();
    // The bottom guide a metre under the room's floor, so that no outline covers it.
    g_PlanSettings.dBottomGuideZ = -1.0;
    ASSERT_TRUE(Run(ID_PLAN_GUIDES));
    ASSERT_NE(CPlanObjGuide::s_pTop, nullptr);
    ASSERT_NE(CPlanObjGuide::s_pBottom, nullptr);
    EXPECT_TRUE(g_PlanSettings.bTopGuide);
    EXPECT_TRUE(g_PlanSettings.bBottomGuide);
    EXPECT_EQ(CheckOf(ID_PLAN_GUIDES), 1);
    CPlanView& pane = Elevation();
    const CVector3 middle{303, 1.5, 0};
    pane.EnsureVisible(&middle);
    Plan().InvalidatePlan();

    // The lines across the visible width, the hatch bands outside them with the diagonal's
    // pixels inverted: dark exactly where (x + scroll x) and (y + scroll y) agree modulo 8.
    QImage image = GrabWidget(&pane);
    KeepPicture(image, "plan-guides.png");
    const POINT scroll = pane.GetPictureScroll();
    const int yTop = pane.PlanToClientY(3.0);
    const int yBottom = pane.PlanToClientY(-1.0);
    ASSERT_GT(yTop, 8);
    ASSERT_LT(yBottom, image.height() - 8);
    for (int x = 0; x < image.width(); x += 13) {
        EXPECT_EQ(image.pixel(x, yTop), 0xFF000000u) << x;
        EXPECT_EQ(image.pixel(x, yBottom), 0xFF000000u) << x;
    }
    const auto mod8 = [](long v) { return ((v % 8) + 8) % 8; };
    for (int x = 0; x < 120; ++x) {
        for (int y = yTop - 4; y < yTop; ++y)
            EXPECT_EQ(IsDark(image.pixel(x, y)), mod8(x + scroll.x) == mod8(y + scroll.y)) << x << "," << y;
        for (int y = yBottom + 1; y < yBottom + 5; ++y)
            EXPECT_EQ(IsDark(image.pixel(x, y)), mod8(x + scroll.x) == mod8(y + scroll.y)) << x << "," << y;
        EXPECT_FALSE(IsDark(image.pixel(x, yTop - 6)));
        EXPECT_FALSE(IsDark(image.pixel(x, yBottom + 6)));
    }

    // The top guide dragged down past the bottom one stops 0.01 above it, and does not come
    // back up until the pointer is above that height again.
    CPlanObjGuide::s_pBottom->SetHeight(-0.01);
    RefreshGuides(&Plan());
    QPoint from = OnTop(pane);
    PixelDrag(pane, from, 60);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 0.0);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dTopGuideZ, 0.0);
    for (int i = 1; i <= 12; ++i)
        SendMouseTo(&pane, QEvent::MouseMove, from + QPoint(0, 60 - i), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 0.0);
    SendMouseTo(&pane, QEvent::MouseMove, from + QPoint(0, 44), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(CPlanObjGuide::s_pTop->m_dHeight, 3.0 - 44 / 16.0, 1e-12);
    Release(pane, from + QPoint(0, 44));

    // Shift spreads both: the top guide 0.5 up, the bottom one 0.5 down (no grid).
    CPlanObjGuide::s_pTop->SetHeight(3.0);
    CPlanObjGuide::s_pBottom->SetHeight(0.0);
    RefreshGuides(&Plan());
    from = OnTop(pane);
    PixelDrag(pane, from, -8, Qt::ShiftModifier);
    Release(pane, from + QPoint(0, -8));
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 3.5);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, -0.5);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dBottomGuideZ, -0.5);
    // With the grid at 1 the spacing changes in whole metres.
    g_PlanSettings.bGridActive = TRUE;
    g_PlanSettings.dGridSize = 1.0;
    g_PlanSettings.nGridSnap = 1;
    from = OnTop(pane);
    PixelDrag(pane, from, -5, Qt::ShiftModifier);
    const double spacing = CPlanObjGuide::s_pTop->m_dHeight - CPlanObjGuide::s_pBottom->m_dHeight;
    EXPECT_DOUBLE_EQ(spacing, std::round(spacing));
    EXPECT_DOUBLE_EQ(spacing, 5.0);
    Release(pane, from + QPoint(0, -5));
    // Ctrl drags freely, the position text following in "%1.2f".
    const double before = CPlanObjGuide::s_pBottom->m_dHeight;
    from = OnBottom(pane);
    PixelDrag(pane, from, 5, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, before - 5 / 16.0);
    EXPECT_EQ(Plan().m_szPosition, QString::asprintf("%1.2f", before - 5 / 16.0));
    // Escape puts it back.
    SendKeyTo(&pane, QEvent::KeyPress, Qt::Key_Escape);
    Release(pane, from + QPoint(0, 5));
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, before);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dBottomGuideZ, before);

    // A double click on either guide removes both and clears both flags; their lines go.
    const int yGone = pane.PlanToClientY(CPlanObjGuide::s_pTop->m_dHeight);
    DoubleClickOn(&pane, OnBottom(pane));
    EXPECT_EQ(CPlanObjGuide::s_pTop, nullptr);
    EXPECT_EQ(CPlanObjGuide::s_pBottom, nullptr);
    EXPECT_FALSE(g_PlanSettings.bTopGuide);
    EXPECT_FALSE(g_PlanSettings.bBottomGuide);
    EXPECT_EQ(CheckOf(ID_PLAN_GUIDES), 0);
    image = GrabWidget(&pane);
    for (int x = 0; x < 120; x += 7)
        for (int y = yGone - 4; y <= yGone; ++y)
            EXPECT_NE(image.pixel(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanGuidesEndToEndTest, ThePropertiesDialogChecksAndAppliesTheHeights)
{
    StartOnRoom();
    ASSERT_TRUE(Run(ID_PLAN_GUIDES));
    CPlanView& pane = Elevation();
    CScriptedDialogs dialogs;
    // 3.000, 0.000 and 3.00; a top height of 0 shows 223 at once and disables OK and Apply.
    dialogs.ExpectDialog<CGuidesPropertiesDialog>(IDD_GUIDES_PROPERTIES, [&](CGuidesPropertiesDialog& d) {
        EXPECT_EQ(GetDlgItemText(d, IDC_GUIDE_TOP), QStringLiteral("3.000"));
        EXPECT_EQ(GetDlgItemText(d, IDC_GUIDE_BOTTOM), QStringLiteral("0.000"));
        EXPECT_EQ(GetDlgItemText(d, IDC_GUIDE_SPACING), QStringLiteral("3.00"));
        // The texts set at the start count as changes: Apply is on.
        EXPECT_TRUE(IsDlgItemEnabled(d, IDOK));
        EXPECT_TRUE(IsDlgItemEnabled(d, IDC_GUIDE_APPLY));
        EXPECT_FALSE(IsDlgItemEnabled(d, ID_HELP));
        m_prompts.ExpectMessageBox(LoadString(IDS_GUIDE_SPACING_TOO_SMALL), IDOK);
        SetDlgItemText(d, IDC_GUIDE_TOP, QStringLiteral("0"));
        EXPECT_FALSE(IsDlgItemEnabled(d, IDOK));
        EXPECT_FALSE(IsDlgItemEnabled(d, IDC_GUIDE_APPLY));
        // A number out of range and a word get the framework's messages.
        m_prompts.ExpectMessageBox(QStringLiteral("Please enter a number between -1000 and 1000."), IDOK);
        SetDlgItemText(d, IDC_GUIDE_TOP, QStringLiteral("5000"));
        m_prompts.ExpectMessageBox(QStringLiteral("Please enter a number."), IDOK);
        SetDlgItemText(d, IDC_GUIDE_TOP, QStringLiteral("high"));
        SetDlgItemText(d, IDC_GUIDE_TOP, QStringLiteral("4.25"));
        EXPECT_TRUE(IsDlgItemEnabled(d, IDOK));
        EXPECT_TRUE(IsDlgItemEnabled(d, IDC_GUIDE_APPLY));
        SetDlgItemText(d, IDC_GUIDE_BOTTOM, QStringLiteral("-1.5"));
        // Apply moves the guides; the spacing label keeps the opening spacing.
        ClickDlgButton(d, IDC_GUIDE_APPLY);
        EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 4.25);
        EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, -1.5);
        EXPECT_FALSE(IsDlgItemEnabled(d, IDC_GUIDE_APPLY));
        EXPECT_EQ(GetDlgItemText(d, IDC_GUIDE_SPACING), QStringLiteral("3.00"));
        SetDlgItemText(d, IDC_GUIDE_TOP, QStringLiteral("7"));
        return static_cast<int>(IDCANCEL);
    });
    CPlanObjGuide::s_pTop->OnCommand(&pane, ID_PLAN_GUIDE_PROPERTIES, CPoint2D{0, 0});
    // Apply then Cancel keeps the applied heights, in the settings too.
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 4.25);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dTopGuideZ, 4.25);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dBottomGuideZ, -1.5);
    // OK applies.
    dialogs.ExpectDialog<CGuidesPropertiesDialog>(IDD_GUIDES_PROPERTIES, [&](CGuidesPropertiesDialog& d) {
        SetDlgItemText(d, IDC_GUIDE_TOP, QStringLiteral("2.5"));
        return static_cast<int>(IDOK);
    });
    CPlanObjGuide::s_pBottom->OnCommand(&pane, ID_PLAN_GUIDE_PROPERTIES, CPoint2D{0, 0});
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 2.5);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dTopGuideZ, 2.5);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanGuidesEndToEndTest, TheGuidesComeBackAtTheNextStart)
{
    StartOnRoom();
    ASSERT_TRUE(Run(ID_PLAN_GUIDES));
    CPlanObjGuide::s_pTop->SetHeight(2.75);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(CPlanObjGuide::s_pTop, nullptr);
    g_PlanSettings = PlanSettings();
    StartOnRoom();
    ASSERT_NE(CPlanObjGuide::s_pTop, nullptr);
    ASSERT_NE(CPlanObjGuide::s_pBottom, nullptr);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 2.75);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, 0.0);
    EXPECT_EQ(CheckOf(ID_PLAN_GUIDES), 1);
    EXPECT_EQ(Finish(), 0);
}

// The profile as another program may leave it: one flag alone, the top guide below the bottom
// one, equal heights. The pair rule holds, and a face's heights then set both guides.
TEST_F(PlanGuidesEndToEndTest, InconsistentProfilesKeepThePairRule)
{
    const struct {
        BOOL bTop;
        BOOL bBottom;
        double dTop;
        double dBottom;
        bool bShown;
    } cases[] = {
        {FALSE, TRUE, 3.0, 0.0, false},
        {TRUE, FALSE, 3.0, 0.0, true},
        {TRUE, TRUE, -1.0, 2.0, true},
        {TRUE, TRUE, 1.0, 1.0, true},
    };
    StartOnRoom();
    CFacesetNode* faces = AddFaces();
    for (const auto& c : cases) {
        g_PlanSettings.bTopGuide = c.bTop;
        g_PlanSettings.bBottomGuide = c.bBottom;
        g_PlanSettings.dTopGuideZ = c.dTop;
        g_PlanSettings.dBottomGuideZ = c.dBottom;
        Plan().CreateGuidesFromSettings();
        EXPECT_EQ(CPlanObjGuide::s_pTop != nullptr, c.bShown);
        EXPECT_EQ(CPlanObjGuide::s_pBottom != nullptr, c.bShown);
        EXPECT_EQ(g_PlanSettings.bBottomGuide != FALSE, c.bShown);
        // Hint 16 from the wall: both guides exist and span it.
        FaceRef wall{faces, 0};
        Doc()->UpdateAllViewsEx(nullptr, kHintDefaultHeight, &wall);
        ASSERT_NE(CPlanObjGuide::s_pTop, nullptr);
        ASSERT_NE(CPlanObjGuide::s_pBottom, nullptr);
        EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 3.0);
        EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, 0.0);
        EXPECT_TRUE(g_PlanSettings.bTopGuide);
        EXPECT_TRUE(g_PlanSettings.bBottomGuide);
        size_t guides = 0;
        for (CPlanObj* child : Plan().m_root.GetChildren())
            guides += child->GetType() == kPlanTopGuide || child->GetType() == kPlanBottomGuide ? 1 : 0;
        EXPECT_EQ(guides, 2u);
        // A face past the end of the list, or a node that is no face set, does nothing.
        FaceRef past{faces, 1000};
        Doc()->UpdateAllViewsEx(nullptr, kHintDefaultHeight, &past);
        FaceRef notFaces{m_pRoom, 0};
        Doc()->UpdateAllViewsEx(nullptr, kHintDefaultHeight, &notFaces);
        EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 3.0);
        RemoveGuides(&Plan());
    }
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanGuidesEndToEndTest, AFaceSetsTheGuidesAndCentresTheElevationPane)
{
    StartOnRoom();
    CPlanView& pane = Elevation();
    CFacesetNode* node = AddFaces();
    const CVector3 far{303, 40, 0};
    pane.EnsureVisible(&far);
    ASSERT_EQ(CPlanObjGuide::s_pTop, nullptr);
    FaceRef wall{node, 0};
    Doc()->UpdateAllViewsEx(nullptr, kHintDefaultHeight, &wall);
    ASSERT_NE(CPlanObjGuide::s_pTop, nullptr);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 3.0);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, 0.0);
    const CPlanRect visible = pane.GetVisibleRect();
    EXPECT_LT(visible.vMin, 1.5);
    EXPECT_GT(visible.vMax, 1.5);
    FaceRef flat{node, 1};
    Doc()->UpdateAllViewsEx(nullptr, kHintDefaultHeight, &flat);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pTop->m_dHeight, 2.5);
    EXPECT_DOUBLE_EQ(CPlanObjGuide::s_pBottom->m_dHeight, 2.5);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dTopGuideZ, 2.5);
    EXPECT_DOUBLE_EQ(g_PlanSettings.dBottomGuideZ, 2.5);
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
