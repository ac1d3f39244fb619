// The shape tool as a person uses it in the running program: a room made current by a double
// click in Object mode, New Shape from the plan's context menu, the tool dragged into place,
// Object > Add Shape, Edit > Undo and Redo; Extract Shape and its refusals; Cut and Copy by the
// tool; the Tool menu and the keys on a tool; the positioned object's context menu. The
// pictures are kept in the test-artifacts folder.

#include "tests/app/ShellFixture.h"

#include "doc/ReportListDialog.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/Dialog.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <array>
#include <cmath>
#include <functional>

namespace vireon::test {
namespace {

constexpr QRgb kRed = 0xFFFF0000u;

QImage Grab(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void Keep(const QImage& image, const char* name)
{
    EXPECT_FALSE(WriteTestArtifact(image, QString::fromLatin1(name)).isEmpty());
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void Drag(QWidget* widget, QPoint from, QPoint to)
{
    SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void DoubleClick(QWidget* widget, QPoint at)
{
    SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void RightClick(QWidget* widget, QPoint at)
{
    SendMouse(widget, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

[[maybe_unused]] void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

bool ColourNear(const QImage& image, QPoint p, QRgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && image.pixel(q) == colour)
                return true;
        }
    return false;
}

bool HasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

bool MenuHas(const QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions()) {
        if (GetCommandId(action) == nID)
            return true;
        if (action->menu() != nullptr && MenuHas(action->menu(), nID))
            return true;
    }
    return false;
}

// The item of a menu (searched through its submenus) that carries the command.
QAction* MenuItem(const QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions()) {
        if (GetCommandId(action) == nID)
            return action;
        if (action->menu() != nullptr)
            if (QAction* found = MenuItem(action->menu(), nID))
                return found;
    }
    return nullptr;
}

QPoint ClientOf(CPlanView& pane, double u, double v)
{
    const POINT p = pane.PlanToClient(u, v);
    return {p.x, p.y};
}

CPositNode* FindPosit(CSceneNode* node, const std::string& name)
{
    if (node->GetType() == kNodePosit) {
        auto* posit = static_cast<CPositNode*>(node);
        if (posit->GetName().value_or("") == name)
            return posit;
    }
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            if (CPositNode* found = FindPosit(child, name))
                return found;
    return nullptr;
}

// The codes of hint 9 that reach a view of the document, and who sent them.
class CToolHintRecorder : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintShapeTool && pHint != nullptr) {
            m_codes.push_back(static_cast<const ShapeToolHintRecord*>(pHint)->nCode);
            m_senders.push_back(pSender);
        }
        m_hints.push_back(static_cast<int>(lHint));
    }
    int Count(int hint) const { return static_cast<int>(std::count(m_hints.begin(), m_hints.end(), hint)); }
    void Clear()
    {
        m_codes.clear();
        m_senders.clear();
        m_hints.clear();
    }
    std::vector<int> m_codes;
    std::vector<CView*> m_senders;
    std::vector<int> m_hints;
};

// Answers the next modal dialog: the check sees it, then it is closed with OK.
class CCheckingResponder : public IDialogResponder {
public:
    explicit CCheckingResponder(std::function<void(CDialog&)> check) : m_check(std::move(check))
    {
        m_pPrevious = SetDialogResponder(this);
    }
    ~CCheckingResponder() override { SetDialogResponder(m_pPrevious); }
    int Respond(CDialog& dialog) override
    {
        ++m_nCount;
        m_check(dialog);
        return IDOK;
    }
    int m_nCount = 0;

private:
    std::function<void(CDialog&)> m_check;
    IDialogResponder* m_pPrevious = nullptr;
};

class PlanShapeToolEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_kept = g_PlanSettings;
    }
    void TearDown() override
    {
        StopRecording();
        g_PlanSettings = m_kept;
        ShellTest::TearDown();
    }

    void StopRecording()
    {
        if (m_bRecording && m_app != nullptr)
            m_doc->RemoveView(&m_recorder);
        m_bRecording = false;
    }
    // The program on the fixture, both guides set in the profile, Object mode, 16 pixels per
    // unit, the room made current by a double click on its outline.
    void Open(const char* fixture, double top, double bottom)
    {
        {
            CProfile profile(IniPath());
            profile.WriteProfileInt("Plan", "Top Guide", 1);
            profile.WriteProfileInt("Plan", "Bottomp Guide", 1);
            profile.WriteProfileString("Plan", "Top Guide Z", QByteArray::number(top).constData());
            profile.WriteProfileString("Plan", "Bottom Guide Z", QByteArray::number(bottom).constData());
            profile.WriteProfileInt("Plan", "Grid Visible", 0);
            profile.WriteProfileInt("Plan", "Grid Active", 0);
        }
        ASSERT_TRUE(Start({QStringLiteral("-nologo"), QString::fromUtf8(fixture)}));
        CShellFrame* frame = m_app->Frame();
        frame->resize(1280, 800);
        frame->show();
        QApplication::processEvents();
        m_plan = &frame->m_wndPlan;
        m_pane = m_plan->GetTopPane();
        m_doc = m_app->Doc();
        g_PlanSettings.bGridVisible = FALSE;
        g_PlanSettings.bGridActive = FALSE;
        m_doc->AddView(&m_recorder);
        m_bRecording = true;
        ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
        ASSERT_EQ(m_plan->m_nMode, kPlanModeObject);
        m_plan->Zoom(m_plan->m_geometry.m_dZoom / 16);
        const CVector3 centre{0, 0, 0};
        m_pane->EnsureVisible(&centre);
        m_plan->InvalidatePlan();
        QApplication::processEvents();
        m_room = FindPosit(m_doc->GetSceneRoot(), "Room");
        ASSERT_NE(m_room, nullptr);
        DoubleClick(m_pane, ClientOf(*m_pane, -10, 0));
        ASSERT_EQ(m_doc->GetCurrentNode(), m_room);
    }

    // New Shape from the plan's context menu at the plan point.
    void NewShapeAt(double u, double v)
    {
        m_prompts.ExpectPopupMenu(ID_PLAN_NEW_SHAPE, [](const CPromptRequest& request) {
            ASSERT_NE(request.pMenu, nullptr);
            EXPECT_TRUE(MenuHas(request.pMenu, ID_PLAN_SET_CAMERA_HERE));  // menu 110
            EXPECT_TRUE(MenuHas(request.pMenu, ID_PLAN_NEW_SHAPE));
        });
        RightClick(m_pane, ClientOf(*m_pane, u, v));
        QApplication::processEvents();
    }

    double Footprint() const
    {
        return m_pane->PixelsToLength(std::min(m_pane->width(), m_pane->height()) / 4);
    }
    CPlanObjTool* Tool() const { return CPlanObjTool::s_pCurrent; }
    CPlanObjManip* Manip() const { return CPlanObjManip::s_pCurrent; }
    CUndoManager* Undo() const { return GetCurrentUndoManager(); }

    PlanSettings m_kept;
    CPlan* m_plan = nullptr;
    CPlanView* m_pane = nullptr;
    CKvaDoc* m_doc = nullptr;
    CPositNode* m_room = nullptr;
    CToolHintRecorder m_recorder;
    bool m_bRecording = false;
};

TEST_F(PlanShapeToolEndToEndTest, NewShapeDragAddUndoAndRedo)
{
    Open(VIREON_FIXTURES "/plan/slab-room.wrl", 2.5, 0.5);
    CUndoManager* undo = Undo();
    ASSERT_NE(undo, nullptr);
    const int entries = undo->GetUndoCount();
    const double volume0 = SceneVolume(m_room);
    EXPECT_NEAR(volume0, 200, 1e-6);

    // New Shape inside the room: the Cube, centred on the click, standing between the guides.
    m_recorder.Clear();
    const QPoint click = ClientOf(*m_pane, 2, 3);
    NewShapeAt(2, 3);
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(Manip(), nullptr);
    EXPECT_EQ(Manip()->GetTarget(), tool);
    EXPECT_EQ(tool->GetShape(), CShapeDescription::GetCube());
    EXPECT_EQ(m_plan->m_nMode, kPlanModeBuild);
    const double l = Footprint();
    const CPoint2D p = m_pane->ClientToPlan(POINT{click.x(), click.y()});
    EXPECT_NEAR(tool->m_size.x, l, 1e-9);
    EXPECT_NEAR(tool->m_size.y, 2, 1e-9);
    EXPECT_NEAR(tool->m_size.z, l, 1e-9);
    EXPECT_NEAR(tool->m_extents.minY, 0.5, 1e-9);
    EXPECT_NEAR(tool->m_extents.maxY, 2.5, 1e-9);
    EXPECT_NEAR((tool->m_extents.minX + tool->m_extents.maxX) / 2, p.x, 1e-9);
    EXPECT_NEAR((tool->m_extents.minZ + tool->m_extents.maxZ) / 2, p.y, 1e-9);
    const CFrame& placed = m_doc->GetToolPlacement();
    EXPECT_EQ(placed.O, tool->m_placement.O);
    EXPECT_EQ(placed.X, tool->m_placement.X * tool->m_size.x);
    EXPECT_EQ(placed.Y, tool->m_placement.Y * tool->m_size.y);
    EXPECT_EQ(placed.Z, tool->m_placement.Z * tool->m_size.z);
    ASSERT_FALSE(m_recorder.m_codes.empty());
    EXPECT_EQ(m_recorder.m_codes.back(), kShapeToolCreated);

    // The move point dragged 30 pixels east: hint 9 code 0 at every step, no undo entry.
    m_recorder.Clear();
    const QPoint movePoint = ClientOf(*m_pane, Manip()->m_placement.O.x, Manip()->m_placement.O.z);
    const double x0 = tool->m_placement.O.x;
    Drag(m_pane, movePoint, movePoint + QPoint(30, 0));
    EXPECT_NEAR(tool->m_placement.O.x, x0 + 30 / 16.0, 1e-9);
    ASSERT_FALSE(m_recorder.m_codes.empty());
    for (int code : m_recorder.m_codes)
        EXPECT_EQ(code, kShapeToolMoved);
    EXPECT_EQ(undo->GetUndoCount(), entries);
    EXPECT_EQ(m_doc->GetToolPlacement().O, tool->m_placement.O);

    const QRgb button = m_pane->palette().color(QPalette::Button).rgb() | 0xFF000000u;
    const QRgb window = m_pane->palette().color(QPalette::Base).rgb() | 0xFF000000u;
    const CBox3 box = tool->m_extents;
    const double cx = (box.minX + box.maxX) / 2;
    const double cz = (box.minZ + box.maxZ) / 2;
    // The midpoints of the square's four edges, in client pixels at the pane's scroll position
    // of the moment.
    const auto edgePoints = [&] {
        return std::array<QPoint, 4>{ClientOf(*m_pane, box.minX, cz), ClientOf(*m_pane, box.maxX, cz),
                                     ClientOf(*m_pane, cx, box.minZ), ClientOf(*m_pane, cx, box.maxZ)};
    };
    QImage image = Grab(m_pane);
    Keep(image, "plan-shape-tool.png");
    for (const QPoint& e : edgePoints())
        EXPECT_TRUE(ColourNear(image, e, button)) << e.x() << "," << e.y();

    // Object > Add Shape: one "Adding the Shape", the tool gone, hint 1, the cube's volume.
    const std::vector<uint8_t> before = DumpNode(*m_doc->GetSceneRoot());
    const CVector3 toolSize = tool->m_size;
    m_recorder.Clear();
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    EXPECT_EQ(Tool(), nullptr);
    EXPECT_EQ(Manip(), nullptr);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_ADDING_SHAPE));
    EXPECT_NE(std::find(m_recorder.m_codes.begin(), m_recorder.m_codes.end(), kShapeToolRemoved),
              m_recorder.m_codes.end());
    EXPECT_GE(m_recorder.Count(kHintStructure), 1);
    EXPECT_NEAR(SceneVolume(m_room), volume0 + toolSize.x * toolSize.y * toolSize.z, 1e-6);
    const CBox3& def = m_plan->m_geometry.m_defaultBox;
    EXPECT_NEAR(def.minX, box.minX, 1e-9);
    EXPECT_NEAR(def.maxX, box.maxX, 1e-9);
    EXPECT_NEAR(def.minY, box.minY, 1e-9);
    EXPECT_NEAR(def.maxY, box.maxY, 1e-9);
    EXPECT_NEAR(def.minZ, box.minZ, 1e-9);
    EXPECT_NEAR(def.maxZ, box.maxZ, 1e-9);
    EXPECT_TRUE(m_doc->IsModified());
    const std::vector<uint8_t> after = DumpNode(*m_doc->GetSceneRoot());

    image = Grab(m_pane);
    Keep(image, "plan-add-shape.png");
    for (const QPoint& e : edgePoints())
        EXPECT_TRUE(ColourNear(image, e, kRed)) << e.x() << "," << e.y();
    EXPECT_FALSE(HasColour(image, button));

    // Edit > Undo: the scene as before, background where the square was; Redo brings it back.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), before);
    EXPECT_FALSE(m_doc->IsModified());
    image = Grab(m_pane);
    Keep(image, "plan-add-shape-undone.png");
    for (const QPoint& e : edgePoints()) {
        EXPECT_FALSE(ColourNear(image, e, kRed));
        EXPECT_EQ(image.pixel(e), window);
    }
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), after);
    EXPECT_TRUE(m_doc->IsModified());
    image = Grab(m_pane);
    Keep(image, "plan-add-shape-redone.png");
    for (const QPoint& e : edgePoints())
        EXPECT_TRUE(ColourNear(image, e, kRed));

    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
