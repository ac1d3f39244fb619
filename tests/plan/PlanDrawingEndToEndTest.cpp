// Drawing on the plan as a person does it in the running program: a rectangle dragged out in
// Build mode becomes a cube tool; clicks in Polygon and Spline mode draw an outline that Solid,
// Walls, Room and Pyramid turn into a tool; Add Shape puts it into the scene with undo; the
// magnifier zooms by click and by box; vertices are moved, deleted and put back with Escape.
// The pictures are kept in the test-artifacts folder.

#include "tests/app/ShellFixture.h"

#include "doc/ReportListDialog.h"
#include "model/CameraNode.h"
#include "model/SceneTree.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/Dialog.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/StatusBar.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/plan/PlanPaneEvents.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireon::test {
namespace {

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGrey = 0xFFC0C0C0u;
constexpr double kZoom = 16;

// The enabled state of a command as its toolbar button would show it.
class CStateProbe : public CCmdUI {
public:
    void Enable(BOOL bOn) override { m_bEnabled = bOn; }
    BOOL m_bEnabled = FALSE;
};

class PlanDrawingEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_kept = g_PlanSettings;
        m_keptSpline = CPlanObjPolygon::s_bSplineMode;
        m_keptSubdivisions = CPlanObjPolygon::s_nSubdivisions;
        m_keptTension = CPlanObjPolygon::s_dTension;
        m_previousBeep = SetMessageBeepRecorder([this](UINT type) { m_beeps.push_back(type); });
    }
    void TearDown() override
    {
        SetMessageBeepRecorder(m_previousBeep);
        m_app.reset();
        g_PlanSettings = m_kept;
        CPlanObjPolygon::s_bSplineMode = m_keptSpline;
        CPlanObjPolygon::s_nSubdivisions = m_keptSubdivisions;
        CPlanObjPolygon::s_dTension = m_keptTension;
        ShellTest::TearDown();
    }

    // A new scene without a ground scene and without its free camera, the grid hidden but
    // snapping at 1.0, 16 pixels per unit with the origin in view, in the given mode.
    void Open(UINT nMode)
    {
        {
            CProfile profile(IniPath());
            profile.WriteProfileString("General", "Ground", "");
            profile.WriteProfileInt("Plan", "Grid Visible", 0);
            profile.WriteProfileInt("Plan", "Grid Active", 1);
            profile.WriteProfileInt("Plan", "Grid Snap", 1);
            profile.WriteProfileString("Plan", "Grid Size", "1.0");
            profile.WriteProfileInt("Plan", "Top Guide", 0);
            profile.WriteProfileInt("Plan", "Bottomp Guide", 0);
        }
        ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
        CShellFrame* frame = m_app->Frame();
        frame->resize(1280, 800);
        frame->show();
        QApplication::processEvents();
        m_plan = &frame->m_wndPlan;
        m_pane = m_plan->GetTopPane();
        m_doc = m_app->Doc();
        QSize size;
        for (int round = 0, still = 0; round < 100 && still < 5; ++round) {
            QApplication::processEvents();
            still = m_pane->size() == size ? still + 1 : 0;
            size = m_pane->size();
        }
        // The free camera's disc would stand at the origin, where the drawing starts.
        if (CCameraNode* free = FindFreeCamera(m_doc->GetSceneRoot(), nullptr)) {
            m_doc->SetActiveCamera(nullptr);
            {
                std::lock_guard lock(m_doc->GetSceneRoot()->GetLock());  // the render thread's frame lock
                RemoveChild(m_doc->GetSceneRoot(), free, false);
                delete free;
            }
            m_doc->UpdateAllViews(nullptr, kHintNewRoot, nullptr);
        }
        ASSERT_EQ(m_plan->m_root.FindFirstOfKind(kPlanCamera), nullptr);
        ASSERT_EQ(m_doc->GetCurrentNode(), m_doc->GetSceneRoot());
        // The drawing area (0 … 10, 0 … 4) in the middle of the pane.
        m_plan->ZoomAbout(kTopPane, kZoom, CPoint2D{5, 2});
        ASSERT_TRUE(Run(nMode));
        QApplication::processEvents();
        m_entries = Undo()->GetUndoCount();
    }

    QPoint At(double u, double v) const { return ClientPoint(*m_pane, u, v); }
    void Click(double u, double v, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ClickOn(m_pane, At(u, v), modifiers);
    }
    QString PaneText(UINT nID)
    {
        SendMessage(m_app->Frame(), GetIdleUpdateMessage(), TRUE, 0);
        CStatusBar* bar = m_app->Frame()->GetMessageBar();
        return bar->GetPaneText(bar->CommandToIndex(nID));
    }
    bool Enabled(UINT nID)
    {
        CStateProbe probe;
        probe.m_nID = nID;
        probe.DoUpdate(m_plan, FALSE);
        return probe.m_bEnabled != FALSE;
    }
    CPlanObjPolygon* Polygon() const { return CPlanObjPolygon::s_pCurrent; }
    CPlanObjTool* Tool() const { return CPlanObjTool::s_pCurrent; }
    CUndoManager* Undo() const { return GetCurrentUndoManager(); }
    QRgb Background() const { return m_pane->palette().color(QPalette::Base).rgb() | 0xFF000000u; }
    std::vector<CPoint2D> Vertices() const { return Polygon() != nullptr ? Polygon()->GetVertices() : std::vector<CPoint2D>{}; }
    // Add Shape of the tool: one "Adding the Shape", then Undo and Redo give the scene before
    // and after exactly. Returns the volume the scene gained.
    double AddAndUndo()
    {
        const double before = SceneVolume(m_doc->GetSceneRoot());
        const std::vector<uint8_t> dumpBefore = DumpNode(*m_doc->GetSceneRoot());
        EXPECT_TRUE(Run(ID_PLAN_ADD_SHAPE));
        EXPECT_EQ(Tool(), nullptr);
        EXPECT_EQ(Undo()->GetUndoCount(), m_entries + 1);
        EXPECT_EQ(Undo()->GetUndoNameId(0), UINT(IDS_UNDO_ADDING_SHAPE));
        const double gained = SceneVolume(m_doc->GetSceneRoot()) - before;
        const std::vector<uint8_t> dumpAfter = DumpNode(*m_doc->GetSceneRoot());
        EXPECT_TRUE(Run(ID_EDIT_UNDO));
        EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), dumpBefore);
        EXPECT_TRUE(Run(ID_EDIT_REDO));
        EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), dumpAfter);
        return gained;
    }
    // The centre of the tool's box in plan coordinates.
    static void ExpectCentre(const CPlanObjTool* tool, double x, double y, double z)
    {
        const CBox3& b = tool->m_extents;
        EXPECT_NEAR((b.minX + b.maxX) / 2, x, 1e-9);
        EXPECT_NEAR((b.minY + b.maxY) / 2, y, 1e-9);
        EXPECT_NEAR((b.minZ + b.maxZ) / 2, z, 1e-9);
    }
    void ExpectVertices(const std::vector<CPoint2D>& expected)
    {
        const std::vector<CPoint2D> got = Vertices();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, expected[i].x) << i;
            EXPECT_DOUBLE_EQ(got[i].y, expected[i].y) << i;
        }
    }
    void ClickOutline()
    {
        for (CPoint2D p : {CPoint2D{0, 0}, CPoint2D{4, 0}, CPoint2D{4, 4}, CPoint2D{6, 2}, CPoint2D{10, 2},
                           CPoint2D{2, 1}})
            Click(p.x, p.y);
    }

    PlanSettings m_kept;
    BOOL m_keptSpline = FALSE;
    int m_keptSubdivisions = 10;
    double m_keptTension = 0;
    MessageBeepRecorder m_previousBeep;
    std::vector<UINT> m_beeps;
    CPlan* m_plan = nullptr;
    CPlanView* m_pane = nullptr;
    CKvaDoc* m_doc = nullptr;
    int m_entries = 0;
};

TEST_F(PlanDrawingEndToEndTest, BuildModeRectangleBecomesACubeTool)
{
    Open(ID_PLAN_BUILD_MODE);
    ASSERT_EQ(m_plan->m_nMode, kPlanModeBuild);
    const QImage finished = GrabWidget(m_pane);
    PressOn(m_pane, At(1, 2));
    MoveOn(m_pane, At(2.5, 2.6));
    MoveOn(m_pane, At(3, 3));
    const QImage band = GrabWidget(m_pane);
    KeepPicture(band, "plan-rubber-band.png");
    // The band's edges are inverted on the finished picture at the snapped corners, normalised
    // and grown one pixel right and down.
    const QPoint a = At(1, 2);
    const QPoint b = At(3, 3);
    const int midX = (a.x() + b.x()) / 2;
    const int midY = (a.y() + b.y()) / 2;
    for (QPoint p : {QPoint(a.x(), midY), QPoint(b.x(), midY), QPoint(midX, a.y()), QPoint(midX, b.y())})
        EXPECT_EQ(band.pixel(p) & 0xFFFFFFu, ~finished.pixel(p) & 0xFFFFFFu) << p.x() << "," << p.y();
    EXPECT_EQ(band.pixel(midX, midY), finished.pixel(midX, midY));
    EXPECT_EQ(band.pixel(b.x() + 1, midY), finished.pixel(b.x() + 1, midY));
    EXPECT_EQ(PaneText(ID_INDICATOR_SIZE), QStringLiteral("2.00 x 1.00"));
    ReleaseOn(m_pane, At(3, 3));

    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetShape(), CShapeDescription::GetCube());
    EXPECT_NEAR(tool->m_size.x, 2, 1e-12);
    EXPECT_NEAR(tool->m_size.y, 1, 1e-12);
    EXPECT_NEAR(tool->m_size.z, 1, 1e-12);
    const CBox3& def = m_plan->m_geometry.m_defaultBox;
    ExpectCentre(tool, 2, (def.minY + def.maxY) / 2, 2.5);
    EXPECT_NEAR(AddAndUndo(), 2.0, 1e-9);

    // A click without a drag makes nothing and says nothing.
    Click(5, 5);
    EXPECT_EQ(Tool(), nullptr);
}

TEST_F(PlanDrawingEndToEndTest, PolygonClicksSolidAndAdd)
{
    Open(ID_PLAN_POLYGON_MODE);
    ASSERT_EQ(m_plan->m_nMode, kPlanModePolygon);
    ClickOutline();
    ExpectVertices({{0, 0}, {4, 4}, {10, 2}, {4, 0}});
    const QImage image = GrabWidget(m_pane);
    KeepPicture(image, "plan-polygon.png");
    const std::vector<CPoint2D> v = Vertices();
    for (size_t i = 0; i < v.size(); ++i) {
        const QPoint p = At(v[i].x, v[i].y);
        const QPoint q = At(v[(i + 1) % v.size()].x, v[(i + 1) % v.size()].y);
        // The mark's outline three pixels out, its inside the background, the edge's middle red.
        // The mark's outline at three pixels out, the edge's middle red.
        for (QPoint corner : {QPoint(-3, -3), QPoint(3, -3), QPoint(-3, 3), QPoint(3, 3)})
            EXPECT_EQ(image.pixel(p + corner), kRed) << i;
        EXPECT_TRUE(ColourNear(image, (p + q) / 2, kRed)) << i;
    }
    EXPECT_FALSE(ColourNear(image, At(2, 1) + QPoint(0, 6), kRed));
    // The vertex names and Polygon Properties.
    std::string name;
    Polygon()->GetName(1, name);
    EXPECT_EQ(name, "Vertex 0");

    EXPECT_TRUE(Enabled(ID_PLAN_SOLID_SHAPE));
    EXPECT_FALSE(Enabled(ID_PLAN_INCREASE_SMOOTHING));
    ASSERT_TRUE(Run(ID_PLAN_SOLID_SHAPE));
    EXPECT_EQ(Polygon(), nullptr);
    EXPECT_EQ(m_plan->m_nMode, kPlanModeBuild);
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    EXPECT_NEAR(tool->m_size.x, 10, 1e-12);
    EXPECT_NEAR(tool->m_size.y, 6, 1e-12);
    EXPECT_NEAR(tool->m_size.z, 4, 1e-12);
    ExpectCentre(tool, 5, 0, 2);
    // The outline's area is 20: a prism 6 high.
    EXPECT_NEAR(AddAndUndo(), 120.0, 1e-6);
}

TEST_F(PlanDrawingEndToEndTest, SplineOutlineAndItsSteps)
{
    Open(ID_PLAN_SPLINE_MODE);
    ASSERT_TRUE(CPlanObjPolygon::s_bSplineMode);
    ClickOutline();
    ASSERT_EQ(Vertices().size(), 4u);
    const QImage image = GrabWidget(m_pane);
    KeepPicture(image, "plan-spline.png");
    const std::vector<CPoint2D> v = Vertices();
    // The vertex polygon grey, the curve red.
    const QPoint edge = (At(v[0].x, v[0].y) + At(v[1].x, v[1].y)) / 2;
    EXPECT_TRUE(ColourNear(image, edge, kGrey));
    const std::vector<CPoint2D>& curve = Polygon()->GetSmoothed();
    ASSERT_EQ(curve.size(), 4u * 10 + 1);
    int red = 0;
    for (const CPoint2D& p : curve)
        red += ColourNear(image, At(p.x, p.y), kRed) ? 1 : 0;
    EXPECT_GE(red, static_cast<int>(curve.size()) - 2);

    // The smoothing steps up to 16, then disabled; tension cannot go below 0.
    EXPECT_FALSE(Enabled(ID_PLAN_DECREASE_TENSION));
    while (Enabled(ID_PLAN_INCREASE_SMOOTHING))
        ASSERT_TRUE(Run(ID_PLAN_INCREASE_SMOOTHING));
    EXPECT_EQ(CPlanObjPolygon::s_nSubdivisions, 16);
    EXPECT_EQ(Polygon()->GetSmoothed().size(), 4u * 16 + 1);

    // Solid from the spline: the smoothed outline's area × 6.
    std::vector<CPoint2D> outline(Polygon()->GetSmoothed().begin(), Polygon()->GetSmoothed().end() - 1);
    double area = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const CPoint2D& p = outline[i];
        const CPoint2D& q = outline[(i + 1) % outline.size()];
        area += p.x * q.y - q.x * p.y;
    }
    area = std::abs(area) / 2;
    ASSERT_TRUE(Run(ID_PLAN_SOLID_SHAPE));
    ASSERT_NE(Tool(), nullptr);
    EXPECT_NEAR(AddAndUndo(), area * 6, 1e-6);
}

TEST_F(PlanDrawingEndToEndTest, PyramidFromTheElevationStandsUpright)
{
    Open(ID_PLAN_POLYGON_MODE);
    // A double click on the split box opens the elevation pane.
    m_plan->OnSplitBoxDblClk();
    QApplication::processEvents();
    CPlanView* elevation = m_plan->GetElevationPane();
    ASSERT_NE(elevation, nullptr);
    m_plan->ZoomAbout(kElevationPane, kZoom, CPoint2D{2, 1.5});
    QApplication::processEvents();
    for (CPoint2D p : {CPoint2D{0, 0}, CPoint2D{4, 0}, CPoint2D{2, 3}})
        ClickOn(elevation, ClientPoint(*elevation, p.x, p.y));
    ASSERT_NE(Polygon(), nullptr);
    EXPECT_EQ(Polygon()->GetPane(), kElevationPane);
    ASSERT_EQ(Vertices().size(), 3u);
    // A press on its vertex in the top pane does not hit it.
    EXPECT_EQ(Polygon()->HitTest(m_pane, CPoint2D{0, 0}, nullptr), 0);
    EXPECT_EQ(Polygon()->HitTest(elevation, CPoint2D{0, 0}, nullptr), 1);

    ASSERT_TRUE(Run(ID_PLAN_PYRAMID_SHAPE));
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    const CBox3& def = m_plan->m_geometry.m_defaultBox;
    EXPECT_NEAR(tool->m_size.x, 4, 1e-12);
    EXPECT_NEAR(tool->m_size.y, def.maxZ - def.minZ, 1e-12);
    EXPECT_NEAR(tool->m_size.z, 3, 1e-12);
    // The tool's local height axis along the plan's depth, its z axis up.
    EXPECT_NEAR(std::abs(tool->m_placement.Y.z), 1, 1e-12);
    EXPECT_NEAR(tool->m_placement.Z.y, 1, 1e-12);
    // The pyramid's box stands from height 0 to 3 over the triangle.
    ExpectCentre(tool, 2, 1.5, (def.minZ + def.maxZ) / 2);
    // A pyramid over the triangle (area 6) reaching the default box's depth: a third of its prism.
    const double depth = def.maxZ - def.minZ;
    EXPECT_NEAR(AddAndUndo(), 6 * depth / 3, 1e-6);
}

TEST_F(PlanDrawingEndToEndTest, ZoomByClickAndByBox)
{
    Open(ID_PLAN_ZOOM_MODE);
    ASSERT_EQ(m_plan->m_nMode, kPlanModeZoom);
    const CPlanGeometry& g = m_plan->m_geometry;
    const double zoom = g.m_dZoom;
    const CPoint2D p = m_pane->ClientToPlan(POINT{200, 150});
    ClickOn(m_pane, QPoint(200, 150));
    EXPECT_NEAR(g.m_dZoom, zoom * 1.2, 1e-9);
    EXPECT_EQ(m_plan->m_nMode, kPlanModeZoom);
    // The clicked point is now in the pane's middle, to the pixel.
    const CPoint2D mid = m_pane->ClientToPlan(POINT{m_pane->width() / 2, m_pane->height() / 2});
    EXPECT_NEAR(mid.x, p.x, 1.0 / g.m_dZoom);
    EXPECT_NEAR(mid.y, p.y, 1.0 / g.m_dZoom);
    ClickOn(m_pane, QPoint(200, 150), Qt::ShiftModifier);
    EXPECT_NEAR(g.m_dZoom, zoom, 1e-9);

    // At the zoom limit a click beeps and changes nothing.
    m_plan->Zoom(g.m_dZoom / 999.0);
    const double limit = g.m_dZoom;
    const CBox3 visible = g.m_visible;
    m_beeps.clear();
    ClickOn(m_pane, QPoint(200, 150));
    EXPECT_EQ(m_beeps, std::vector<UINT>{MB_OK});
    EXPECT_EQ(g.m_dZoom, limit);
    EXPECT_EQ(std::memcmp(&visible, &g.m_visible, sizeof(CBox3)), 0);
    EXPECT_EQ(m_plan->m_nMode, kPlanModeZoom);
    m_plan->Zoom(g.m_dZoom * 999.0 / kZoom);

    // A 5 × 5 drag is a box: zoomed to 10 × 10 pixels kept at its left and bottom edges, and
    // the plan goes back to the mode it had.
    const double before = g.m_dZoom;
    const CPoint2D corner = m_pane->ClientToPlan(POINT{300, 205});
    const CPoint2D top = m_pane->ClientToPlan(POINT{300, 195});
    PressOn(m_pane, QPoint(300, 200));
    MoveOn(m_pane, QPoint(305, 205));
    ReleaseOn(m_pane, QPoint(305, 205));
    const double expected = std::min(m_pane->height() / (corner.y - top.y), m_pane->width() / (10 / before));
    EXPECT_NEAR(g.m_dZoom, expected, 1e-6 * expected);
    EXPECT_EQ(m_plan->m_nMode, kPlanModeBuild);
    const QImage image = GrabWidget(m_pane);
    KeepPicture(image, "plan-zoom-box.png");
}

TEST_F(PlanDrawingEndToEndTest, VertexEditing)
{
    Open(ID_PLAN_POLYGON_MODE);
    for (CPoint2D p : {CPoint2D{0, 0}, CPoint2D{4, 0}, CPoint2D{4, 4}})
        Click(p.x, p.y);
    ExpectVertices({{0, 0}, {4, 4}, {4, 0}});

    // A press and release on a corner leaves the outline as it was.
    Click(4, 4);
    ExpectVertices({{0, 0}, {4, 4}, {4, 0}});
    // With Ctrl the new vertex lands under the pointer; without it, on the grid.
    const QPoint off = At(6, 2) + QPoint(3, 5);
    ClickOn(m_pane, off, Qt::ControlModifier);
    const CPoint2D exact = m_pane->ClientToPlan(POINT{off.x(), off.y()});
    ASSERT_EQ(Vertices().size(), 4u);
    EXPECT_DOUBLE_EQ(Vertices()[2].x, exact.x);
    EXPECT_DOUBLE_EQ(Vertices()[2].y, exact.y);

    // A moved vertex dragged and then Escape: the outline exactly as it was.
    const std::vector<CPoint2D> kept = Vertices();
    PressOn(m_pane, At(4, 4));
    MoveOn(m_pane, At(5, 7));
    MoveOn(m_pane, At(3, 8));
    EXPECT_EQ(m_pane->GetFeedbackCount(), 1u);
    TypeKeyOn(m_pane, Qt::Key_Escape);
    ReleaseOn(m_pane, At(3, 8));
    ExpectVertices(kept);

    // Polygon Properties lists a row per vertex.
    CScriptedDialogs dialogs;
    dialogs.ExpectDialog<CReportListDialog>(IDD_POLYGON_PROPERTIES, [](CReportListDialog& report) {
        EXPECT_EQ(report.GetRowCount(), 4);
        EXPECT_EQ(report.GetCellText(0, 0), QStringLiteral("Vertex 0"));
        EXPECT_EQ(report.GetCellText(3, 0), QStringLiteral("Vertex 3"));
        EXPECT_EQ(report.GetCellText(1, 1), QStringLiteral("4.00"));
        EXPECT_EQ(report.GetHeading(0), QStringLiteral("Vertex"));
        return static_cast<int>(IDOK);
    });
    m_beeps.clear();
    Polygon()->OnCommand(m_pane, ID_PLAN_POLYGON_PROPERTIES, CPoint2D{0, 0});
    EXPECT_EQ(dialogs.Received().size(), 1u);
    EXPECT_EQ(m_beeps, std::vector<UINT>{0});

    // Double clicks delete vertices down to one; "Detele Vertex" then does nothing.
    while (Vertices().size() > 1) {
        const CPoint2D last = Vertices().back();
        DoubleClickOn(m_pane, At(last.x, last.y));
    }
    ASSERT_EQ(Vertices().size(), 1u);
    const CPoint2D only = Vertices()[0];
    Polygon()->OnCommand(m_pane, ID_PLAN_POLYGON_DELETE_VERTEX, only);
    ASSERT_EQ(Vertices().size(), 1u);

    // Escape during a drag of the only vertex, and of one of two, keeps them.
    PressOn(m_pane, At(only.x, only.y));
    MoveOn(m_pane, At(only.x + 3, only.y + 2));
    TypeKeyOn(m_pane, Qt::Key_Escape);
    ReleaseOn(m_pane, At(only.x + 3, only.y + 2));
    ExpectVertices({only});
    Click(7, 7);
    ASSERT_EQ(Vertices().size(), 2u);
    const std::vector<CPoint2D> two = Vertices();
    PressOn(m_pane, At(7, 7));
    MoveOn(m_pane, At(9, 1));
    TypeKeyOn(m_pane, Qt::Key_Escape);
    ReleaseOn(m_pane, At(9, 1));
    ExpectVertices(two);

    // Escape outside a drag drops the polygon.
    TypeKeyOn(m_pane, Qt::Key_Escape);
    EXPECT_EQ(Polygon(), nullptr);
}

TEST_F(PlanDrawingEndToEndTest, AShapeThatCannotBeMadeKeepsThePolygon)
{
    Open(ID_PLAN_POLYGON_MODE);
    for (CPoint2D p : {CPoint2D{0, 0}, CPoint2D{4, 0}, CPoint2D{4, 4}})
        Click(p.x, p.y);
    CPlanObjPolygon* polygon = Polygon();
    ASSERT_NE(polygon, nullptr);
    const std::vector<CPoint2D> kept = Vertices();
    // A wall thickness no maker accepts: Walls fails, and the description it made is freed (the
    // leak check sees it).
    g_PlanSettings.dWallThickness = -1;
    ASSERT_TRUE(Enabled(ID_PLAN_WALLS_SHAPE));
    ASSERT_TRUE(Run(ID_PLAN_WALLS_SHAPE));
    EXPECT_EQ(Tool(), nullptr);
    EXPECT_EQ(Polygon(), polygon);
    ExpectVertices(kept);
    EXPECT_EQ(m_plan->m_nMode, kPlanModePolygon);
    EXPECT_EQ(Undo()->GetUndoCount(), m_entries);
    // With a usable thickness the same outline gives walls.
    g_PlanSettings.dWallThickness = 0.5;
    ASSERT_TRUE(Run(ID_PLAN_WALLS_SHAPE));
    EXPECT_NE(Tool(), nullptr);
    EXPECT_EQ(Polygon(), nullptr);
}

} // namespace
} // namespace vireon::test
