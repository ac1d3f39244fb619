// The shape tool as a person uses it in the running program: a room made current by a double
// click in Object mode, New Shape from the plan's context menu, the tool dragged into place,
// Object > Add Shape, Edit > Undo and Redo; Extract Shape and its refusals; Cut and Copy by the
// tool; the Tool menu and the keys on a tool; the positioned object's context menu. The
// pictures are kept in the test-artifacts folder.

#include "tests/app/ShellFixture.h"
#include "tests/plan/PlanPaneEvents.h"
#include "tests/app/WorldViewFrames.h"

#include "doc/ReportListDialog.h"
#include "doc/StatisticsDialog.h"
#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/Dialog.h"
#include "platform/MenuResource.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace vireon::test {
namespace {

constexpr QRgb kRed = 0xFFFF0000u;

void RightClick(QWidget* widget, QPoint at)
{
    SendMouseTo(widget, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouseTo(widget, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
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

// What a menu shows of each command item: enabled, and its text.
struct ItemState {
    bool enabled = false;
    QString text;
    bool operator==(const ItemState&) const = default;
};
using MenuState = std::map<UINT, ItemState>;

void ReadMenu(const QMenu* menu, MenuState& out)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr)
            ReadMenu(action->menu(), out);
        else if (const UINT id = GetCommandId(action); id != 0)
            out[id] = {action->isEnabled(), action->text()};
    }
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
        m_hintSenders.push_back(pSender);
    }
    int Count(int hint) const { return static_cast<int>(std::count(m_hints.begin(), m_hints.end(), hint)); }
    void Clear()
    {
        m_codes.clear();
        m_senders.clear();
        m_hints.clear();
        m_hintSenders.clear();
    }
    std::vector<CView*> m_hintSenders;
    std::vector<int> m_codes;
    std::vector<CView*> m_senders;
    std::vector<int> m_hints;
};

// Answers the next modal dialog: the check sees it, then it is closed with OK.
class CCheckingResponder : public IDialogResponder {
public:
    explicit CCheckingResponder(std::function<void(CDialog&)> check, int nResult = IDOK)
        : m_check(std::move(check)), m_nResult(nResult)
    {
        m_pPrevious = SetDialogResponder(this);
    }
    ~CCheckingResponder() override { SetDialogResponder(m_pPrevious); }
    int Respond(CDialog& dialog) override
    {
        ++m_nCount;
        m_check(dialog);
        return m_nResult;
    }
    int m_nCount = 0;

private:
    std::function<void(CDialog&)> m_check;
    int m_nResult;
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
    void Open(const char* fixture, double top, double bottom, double zoom = 16)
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
        // The docked bars settle over several rounds of events: the pane's size then stays.
        QSize size;
        for (int round = 0, still = 0; round < 100 && still < 5; ++round) {
            QApplication::processEvents();
            still = m_pane->size() == size ? still + 1 : 0;
            size = m_pane->size();
        }
        m_doc->AddView(&m_recorder);
        m_bRecording = true;
        ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
        ASSERT_EQ(m_plan->m_nMode, kPlanModeObject);
        m_plan->Zoom(m_plan->m_geometry.m_dZoom / zoom);
        const CVector3 centre{0, 0, 0};
        m_pane->EnsureVisible(&centre);
        m_plan->InvalidatePlan();
        QApplication::processEvents();
        m_room = FindPositNamed(m_doc->GetSceneRoot(), "Room");
        ASSERT_NE(m_room, nullptr);
        DoubleClickOn(m_pane, ClientPoint(*m_pane, -10, 0));
        ASSERT_EQ(m_doc->GetCurrentNode(), m_room);
    }

    // New Shape from the plan's context menu at the plan point.
    void NewShapeAt(double u, double v)
    {
        QApplication::processEvents();
        m_prompts.ExpectPopupMenu(ID_PLAN_NEW_SHAPE, [](const CPromptRequest& request) {
            ASSERT_NE(request.pMenu, nullptr);
            EXPECT_TRUE(MenuHas(request.pMenu, ID_PLAN_SET_CAMERA_HERE));  // menu 110
            EXPECT_TRUE(MenuHas(request.pMenu, ID_PLAN_NEW_SHAPE));
        });
        const QPoint at = ClientPoint(*m_pane, u, v);
        // What the pane's insertion sees at the click: its size and the plan point.
        m_clickSize = m_pane->size();
        m_clickPlan = m_pane->ClientToPlan(POINT{at.x(), at.y()});
        RightClick(m_pane, at);
        QApplication::processEvents();
    }

    double Footprint() const
    {
        return m_pane->PixelsToLength(std::min(m_clickSize.width(), m_clickSize.height()) / 4);
    }
    // A camera inside the room made the document's current node: a node that cannot take faces.
    // (No hint: the views' reactions to a camera they did not see added are not the point.)
    CCameraNode* MakeCameraCurrent()
    {
        auto camera = std::make_unique<CCameraNode>();
        CCameraNode* raw = camera.get();
        AppendChildUnrecorded(*m_room, std::move(camera));
        m_doc->SetCurrentNode(raw);
        return raw;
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
    QSize m_clickSize;
    CPoint2D m_clickPlan{0, 0};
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
    NewShapeAt(2, 3);
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(Manip(), nullptr);
    EXPECT_EQ(Manip()->GetTarget(), tool);
    EXPECT_EQ(tool->GetShape(), CShapeDescription::GetCube());
    EXPECT_EQ(m_plan->m_nMode, kPlanModeBuild);
    const double l = Footprint();
    const CPoint2D p = m_clickPlan;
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
    const QPoint movePoint = ClientPoint(*m_pane, Manip()->m_placement.O.x, Manip()->m_placement.O.z);
    const double x0 = tool->m_placement.O.x;
    DragOn(m_pane, movePoint, movePoint + QPoint(30, 0));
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
        return std::array<QPoint, 4>{ClientPoint(*m_pane, box.minX, cz), ClientPoint(*m_pane, box.maxX, cz),
                                     ClientPoint(*m_pane, cx, box.minZ), ClientPoint(*m_pane, cx, box.maxZ)};
    };
    QImage image = GrabWidget(m_pane);
    KeepPicture(image, "plan-shape-tool.png");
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

    image = GrabWidget(m_pane);
    KeepPicture(image, "plan-add-shape.png");
    for (const QPoint& e : edgePoints())
        EXPECT_TRUE(ColourNear(image, e, kRed)) << e.x() << "," << e.y();
    EXPECT_FALSE(HasColour(image, button));

    // Edit > Undo: the scene as before, background where the square was; Redo brings it back.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), before);
    EXPECT_FALSE(m_doc->IsModified());
    image = GrabWidget(m_pane);
    KeepPicture(image, "plan-add-shape-undone.png");
    for (const QPoint& e : edgePoints()) {
        EXPECT_FALSE(ColourNear(image, e, kRed));
        EXPECT_EQ(image.pixel(e), window);
    }
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), after);
    EXPECT_TRUE(m_doc->IsModified());
    image = GrabWidget(m_pane);
    KeepPicture(image, "plan-add-shape-redone.png");
    for (const QPoint& e : edgePoints())
        EXPECT_TRUE(ColourNear(image, e, kRed));

    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanShapeToolEndToEndTest, TheThreeDViewShowsThePreviewThenTheSolidAndAfterUndoNeither)
{
    Open(VIREON_FIXTURES "/plan/slab-room.wrl", 2.5, 0.5);
    CWorldViewBar& bar = m_app->Frame()->m_wndWorldViewBar;
    bar.setFloating(true);
    bar.resize(480, 400);
    QApplication::processEvents();
    CWorldView* view = bar.GetWorldView();
    ASSERT_NE(view, nullptr);
    // The camera 9 units south of the tool's place, looking north at its front face; set again
    // before every frame, as a structure change puts the active camera back.
    const auto frameNow = [&] {
        SetViewCamera(*view, CFrame{{2, 1.5, 12}, kUnitX, kUnitY, kUnitZ});
        return FreshViewFrame(*view);
    };
    const QImage empty = frameNow();

    NewShapeAt(2, 3);
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    const CBox3 box = tool->m_extents;
    const CVector3 front{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, box.maxZ};
    QPoint at(-1, -1);
    ASSERT_TRUE(view->ProjectPoint(front, at));
    const auto changed = [&](const QImage& image) {
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                n += image.pixelColor(at + QPoint(dx, dy)) != empty.pixelColor(at + QPoint(dx, dy));
        return n;
    };
    // The preview is checkered: about half of a block of pixels at the face's centre.
    QImage image = frameNow();
    KeepPicture(image, "plan-add-shape-3d-preview.png");
    EXPECT_GE(changed(image), 15);
    EXPECT_LE(changed(image), 34);

    // After Add the face is solid: the whole block differs from the empty scene.
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    image = frameNow();
    KeepPicture(image, "plan-add-shape-3d-added.png");
    EXPECT_EQ(changed(image), 49);
    const QColor solid = image.pixelColor(at);
    for (int d : {-3, 3})
        EXPECT_EQ(image.pixelColor(at + QPoint(d, d)), solid);

    // After Undo neither the solid nor the preview.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    image = frameNow();
    KeepPicture(image, "plan-add-shape-3d-undone.png");
    EXPECT_EQ(changed(image), 0);
    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanShapeToolEndToEndTest, AShapeFromACtdFileGivesItsProportionsAndItsVolume)
{
    // A box shape of default scale 8 x 4 x 2 written as a ".ctd" file and read back, then made
    // the document's current shape as the Shapes gallery does.
    {
        CShapeDescription* made = new CShapeDescription;
        made->m_name = "Plank";
        made->m_parts.resize(1);
        made->m_parts[0].Copy(CShapeDescription::GetCube()->m_parts[0]);
        made->m_defaultScale = CVector3{8, 4, 2};
        ASSERT_EQ(made->Write(Path("plank.ctd").string(), false), 1);
        made->Release();
    }
    Open(VIREON_FIXTURES "/plan/slab-room.wrl", 2.5, 0.5);
    CShapeDescription* plank = new CShapeDescription;
    ASSERT_EQ(plank->Read(Path("plank.ctd").string()), 1);
    m_doc->SetGalleryShape(plank);
    plank->Release();
    EXPECT_EQ(plank->GetRefCount(), 1);
    const double volume0 = SceneVolume(m_room);

    NewShapeAt(2, 3);
    ASSERT_NE(Tool(), nullptr);
    EXPECT_EQ(Tool()->GetShape(), plank);
    // The document's current shape and its tool shape; the 3D view may hold one more.
    EXPECT_GE(plank->GetRefCount(), 2);
    const double l = Footprint();
    // x to z as 8 to 2: the footprint is the whole width and a quarter of it deep.
    EXPECT_NEAR(Tool()->m_size.x, l, 1e-9);
    EXPECT_NEAR(Tool()->m_size.y, 2, 1e-9);
    EXPECT_NEAR(Tool()->m_size.z, l / 4, 1e-9);
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    EXPECT_EQ(Tool(), nullptr);
    EXPECT_NEAR(SceneVolume(m_room), volume0 + l * 2 * l / 4, 1e-6);
    // The 3D view lets its reference go as it handles code 3.
    EXPECT_TRUE(WaitFor([&] { return plank->GetRefCount() == 1; }));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_NEAR(SceneVolume(m_room), volume0, 1e-6);
    EXPECT_EQ(plank->GetRefCount(), 1);
    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanShapeToolEndToEndTest, ExtractCutsTheIntersectionAndTheRefusalsKeepTheTool)
{
    Open(VIREON_FIXTURES "/plan/slab-room.wrl", 0.5, -0.5, 8);
    CUndoManager* undo = Undo();
    const int entries = undo->GetUndoCount();
    const double volume0 = SceneVolume(m_room);
    const double l = Footprint();
    ASSERT_LT(l, 20);

    // Across the slab's east edge: half the tool's footprint, the slab's 0.5 of its height.
    NewShapeAt(9.25, -4);
    ASSERT_NE(Tool(), nullptr);
    const double w = Tool()->m_size.x;
    const double d = Tool()->m_size.z;
    const double x0 = (Tool()->m_extents.minX + Tool()->m_extents.maxX) / 2;
    ASSERT_TRUE(Run(ID_PLAN_EXTRACT_SHAPE));
    EXPECT_EQ(Tool(), nullptr);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_EXTRACTING_SHAPE));
    EXPECT_NEAR(SceneVolume(m_room), volume0 - (10 - (x0 - w / 2)) * 0.5 * d, 1e-6);

    // In empty space above the slab (the guides raised): message 235, the tool stays, no entry.
    const double volume1 = SceneVolume(m_room);
    g_PlanSettings.dTopGuideZ = 2.5;
    g_PlanSettings.dBottomGuideZ = 1;
    NewShapeAt(3, 3);
    EXPECT_NEAR(Tool()->m_extents.minY, 1, 1e-9);
    ASSERT_NE(Tool(), nullptr);
    m_prompts.ExpectMessageBox(LoadString(IDS_SHAPE_NOTHING_RESULTED), IDOK);
    ASSERT_TRUE(Run(ID_PLAN_EXTRACT_SHAPE));
    EXPECT_NE(Tool(), nullptr);
    EXPECT_NE(Manip(), nullptr);
    EXPECT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_NEAR(SceneVolume(m_room), volume1, 1e-9);

    // A camera as the target cannot take faces: message 211, the tool stays.
    NewShapeAt(-6, -6);
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    MakeCameraCurrent();
    m_prompts.ExpectMessageBox(LoadString(IDS_SHAPE_FAILED), IDOK);
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    EXPECT_EQ(Tool(), tool);
    EXPECT_EQ(undo->GetUndoCount(), entries + 1);
    // Escape takes the tool and its handles away with hint 9 code 3.
    m_recorder.Clear();
    TypeKeyOn(m_pane, Qt::Key_Escape);
    EXPECT_EQ(Tool(), nullptr);
    EXPECT_EQ(Manip(), nullptr);
    ASSERT_FALSE(m_recorder.m_codes.empty());
    EXPECT_EQ(m_recorder.m_codes.back(), kShapeToolRemoved);
    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanShapeToolEndToEndTest, CopyAndCutTakeThePiecesInsideAndAFailedCutKeepsTheClipboard)
{
    Open(VIREON_FIXTURES "/plan/slab-room.wrl", 0.5, -0.5);
    CUndoManager* undo = Undo();
    const int entries = undo->GetUndoCount();
    const double volume0 = SceneVolume(m_room);
    const CFrame roomWorld = GetWorldTransform(m_room);

    // Copy: the pieces inside the tool in a positioned node of the room's world transform; the
    // scene and the undo log unchanged.
    NewShapeAt(3, -3);
    ASSERT_NE(Tool(), nullptr);
    const double piece = Tool()->m_size.x * 0.5 * Tool()->m_size.z;
    const std::vector<uint8_t> scene = DumpNode(*m_doc->GetSceneRoot());
    ASSERT_TRUE(Run(ID_EDIT_COPY));
    EXPECT_EQ(Tool(), nullptr);
    auto* copied = dynamic_cast<CPositNode*>(m_doc->GetClipboardObject());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetTransform().O, roomWorld.O);
    EXPECT_EQ(copied->GetTransform().X, roomWorld.X);
    EXPECT_EQ(copied->GetEditPending(), 0);
    EXPECT_FALSE(copied->GetChildren().IsEmpty());
    EXPECT_NEAR(SceneVolume(copied), piece, 1e-6);
    EXPECT_EQ(DumpNode(*m_doc->GetSceneRoot()), scene);
    EXPECT_EQ(undo->GetUndoCount(), entries);

    // Cut: a new clipboard object, and the pieces gone from the room as one entry.
    NewShapeAt(-4, 4);
    ASSERT_NE(Tool(), nullptr);
    const double cutPiece = Tool()->m_size.x * 0.5 * Tool()->m_size.z;
    ASSERT_TRUE(Run(ID_EDIT_CUT));
    auto* cut = dynamic_cast<CPositNode*>(m_doc->GetClipboardObject());
    ASSERT_NE(cut, nullptr);
    EXPECT_NEAR(SceneVolume(cut), cutPiece, 1e-6);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_EXTRACTING_SHAPE));
    EXPECT_NEAR(SceneVolume(m_room), volume0 - cutPiece, 1e-6);

    // A cut that fails keeps the clipboard object as it was, node for node.
    const std::vector<uint8_t> clipboard = DumpNode(*m_doc->GetClipboardObject());
    NewShapeAt(3, 3);
    MakeCameraCurrent();
    m_prompts.ExpectMessageBox(LoadString(IDS_SHAPE_FAILED), IDOK);
    ASSERT_TRUE(Run(ID_EDIT_CUT));
    ASSERT_NE(m_doc->GetClipboardObject(), nullptr);
    EXPECT_EQ(DumpNode(*m_doc->GetClipboardObject()), clipboard);
    EXPECT_NE(Tool(), nullptr);
    EXPECT_EQ(undo->GetUndoCount(), entries + 1);
    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanShapeToolEndToEndTest, TheToolMenuAlignsResizesAndShowsPropertiesAndTheKeysActOnTheTool)
{
    Open(VIREON_FIXTURES "/plan/slab-room.wrl", 2.5, 0.5);
    CUndoManager* undo = Undo();
    const int entries = undo->GetUndoCount();
    NewShapeAt(2, 3);
    CPlanObjTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    const auto movePoint = [&] {
        QApplication::processEvents();
        return ClientPoint(*m_pane, Manip()->m_placement.O.x, Manip()->m_placement.O.z);
    };
    const auto meshCentre = [&] {
        CVector3 c{0, 0, 0};
        tool->GetMeshCenter(&c);
        return TransformPoint(c, tool->m_placement);
    };

    // Properties of the Cube through the Tool menu on the move point.
    CCheckingResponder responder([](CDialog& dialog) {
        auto* report = dynamic_cast<CReportListDialog*>(&dialog);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->GetTemplateID(), UINT(IDD_SHAPE_PROPERTIES));
        EXPECT_EQ(report->windowTitle(), QStringLiteral("Shape Properties"));
        EXPECT_EQ(report->GetHeading(0), QStringLiteral("Category"));
        EXPECT_EQ(report->GetHeading(1), QStringLiteral("Value"));
        const char* rows[5][2] = {{"Name", "Cube"}, {"Shapes", "1"}, {"Faces", "6"}, {"Vertexes", "24"},
                                  {"Textures", "0"}};
        ASSERT_EQ(report->GetRowCount(), 5);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(report->GetCellText(r, 0), QString::fromLatin1(rows[r][0]));
            EXPECT_EQ(report->GetCellText(r, 1), QString::fromLatin1(rows[r][1]));
        }
    });
    m_prompts.ExpectPopupMenu(ID_PLAN_TOOL_PROPERTIES, [](const CPromptRequest& request) {
        ASSERT_NE(request.pMenu, nullptr);
        for (UINT id : {ID_PLAN_TOOL_ALIGN, ID_PLAN_TOOL_ENLARGE, ID_PLAN_TOOL_REDUCE, ID_PLAN_TOOL_PROPERTIES}) {
            QAction* item = MenuItem(request.pMenu, id);
            ASSERT_NE(item, nullptr) << id;
            EXPECT_TRUE(item->isEnabled()) << id;
        }
    });
    RightClick(m_pane, movePoint());
    EXPECT_EQ(responder.m_nCount, 1);

    // Align after a turn: the plan's axes, the mesh centre kept, code 0 with no sender, so the
    // plan itself enters Build mode.
    Manip()->RotateStep(m_plan, CVector3{0, 1, 0}, 0.4);
    EXPECT_GT(std::abs(tool->m_placement.X.z), 0.1);
    const CVector3 centre = meshCentre();
    m_plan->m_nMode = kPlanModeObject;
    m_recorder.Clear();
    m_prompts.ExpectPopupMenu(ID_PLAN_TOOL_ALIGN);
    RightClick(m_pane, movePoint());
    EXPECT_NEAR(Length(tool->m_placement.X - kUnitX), 0, 1e-9);
    EXPECT_NEAR(Length(tool->m_placement.Z - kUnitZ), 0, 1e-9);
    EXPECT_NEAR(Length(meshCentre() - centre), 0, 1e-9);
    ASSERT_FALSE(m_recorder.m_codes.empty());
    EXPECT_EQ(m_recorder.m_codes.back(), kShapeToolMoved);
    EXPECT_EQ(m_recorder.m_senders.back(), nullptr);
    EXPECT_EQ(m_plan->m_nMode, kPlanModeBuild);

    // Enlarge then Reduce gives the size back.
    const CVector3 size0 = tool->m_size;
    m_prompts.ExpectPopupMenu(ID_PLAN_TOOL_ENLARGE);
    RightClick(m_pane, movePoint());
    EXPECT_NEAR(tool->m_size.x, size0.x * 1.2, 1e-9);
    m_prompts.ExpectPopupMenu(ID_PLAN_TOOL_REDUCE);
    RightClick(m_pane, movePoint());
    EXPECT_NEAR(Length(tool->m_size - size0), 0, 1e-9);

    // Numpad +: the tool grows about its middle, the handles follow, code 1 with the placement.
    m_recorder.Clear();
    const CVector3 middle0 = meshCentre();
    TypeKeyOn(m_pane, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_NEAR(tool->m_size.x, size0.x * 1.2, 1e-9);
    EXPECT_NEAR(Length(meshCentre() - middle0), 0, 1e-9);
    EXPECT_NEAR(Length(Manip()->m_placement.O - middle0), 0, 1e-9);
    ASSERT_FALSE(m_recorder.m_codes.empty());
    EXPECT_EQ(m_recorder.m_codes.back(), kShapeToolResized);
    EXPECT_EQ(m_doc->GetToolPlacement().X, tool->m_placement.X * tool->m_size.x);
    EXPECT_EQ(undo->GetUndoCount(), entries);

    // A tool aligned with the plan from 460 to 498 in x: Enlarge (to 501.8) is refused and the
    // keys show 222; tool and manipulator unchanged.
    const auto placeAt = [&](double x, const CVector3& size) {
        tool->m_size = size;
        tool->m_placement.O = CVector3{x, 0.5, 0};
        tool->BuildOutline(m_plan, FALSE);
        tool->GetExtents(m_plan, &tool->m_extents, kAllKinds, TRUE);
    };
    placeAt(460, {38, 2, 4});
    const CFrame manipPlacement = Manip()->m_placement;
    const CVector3 manipSize = Manip()->m_size;
    tool->OnCommand(m_pane, ID_PLAN_TOOL_ENLARGE, CPoint2D{0, 0});
    EXPECT_EQ(tool->m_size, (CVector3{38, 2, 4}));
    EXPECT_EQ(tool->m_placement.O, (CVector3{460, 0.5, 0}));
    EXPECT_EQ(Manip()->m_placement.O, manipPlacement.O);
    EXPECT_EQ(Manip()->m_size, manipSize);
    m_prompts.ExpectMessageBox(LoadString(IDS_SCENE_TOO_LARGE), IDOK);
    TypeKeyOn(m_pane, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(tool->m_size, (CVector3{38, 2, 4}));
    // Reduce at an x size of 0.011 is refused; a z size of 0.005 does not prevent it.
    placeAt(0, {0.011, 1, 1});
    tool->OnCommand(m_pane, ID_PLAN_TOOL_REDUCE, CPoint2D{0, 0});
    EXPECT_EQ(tool->m_size, (CVector3{0.011, 1, 1}));
    placeAt(0, {0.013, 0.013, 0.005});
    tool->OnCommand(m_pane, ID_PLAN_TOOL_REDUCE, CPoint2D{0, 0});
    EXPECT_NEAR(tool->m_size.z, 0.005 / 1.2, 1e-12);

    // Enter adds the shape as Object > Add Shape does.
    NewShapeAt(2, 3);
    ASSERT_NE(Tool(), nullptr);
    TypeKeyOn(m_pane, Qt::Key_Return);
    EXPECT_EQ(Tool(), nullptr);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_ADDING_SHAPE));
    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

// The positioned object's menu 168, item by item: Align, Enlarge, Reduce, Edit, Cut, Copy,
// Delete, Set parent as current, Set this as current, Save, Properties.
MenuState Expected(bool align, bool resize, bool edit, bool cutCopyDelete, bool parent, bool self, bool save,
                   const char* editText, const char* saveText)
{
    const QString e = QString::fromUtf8(editText);
    return {{ID_PLAN_POSIT_ALIGN, {align, QStringLiteral("Align")}},
            {ID_PLAN_POSIT_ENLARGE, {resize, QStringLiteral("Enlarge")}},
            {ID_PLAN_POSIT_REDUCE, {resize, QStringLiteral("Reduce")}},
            {ID_PLAN_POSIT_EDIT, {edit, e}},
            {ID_PLAN_POSIT_CUT, {cutCopyDelete, QStringLiteral("Cut")}},
            {ID_PLAN_POSIT_COPY, {cutCopyDelete, QStringLiteral("Copy")}},
            {ID_PLAN_POSIT_DELETE, {cutCopyDelete, QStringLiteral("Delete")}},
            {ID_PLAN_POSIT_SET_PARENT, {parent, QStringLiteral("Set parent as current")}},
            {ID_PLAN_POSIT_SET_THIS, {self, QStringLiteral("Set this as current")}},
            {ID_PLAN_POSIT_SAVE, {save, QString::fromUtf8(saveText)}},
            {ID_PLAN_POSIT_PROPERTIES, {true, QStringLiteral("Properties")}}};
}

class PlanObjectMenuEndToEndTest : public PlanShapeToolEndToEndTest {
protected:
    void OpenRooms()
    {
        {
            CProfile profile(IniPath());
            profile.WriteProfileInt("Plan", "Grid Visible", 0);
            profile.WriteProfileInt("Plan", "Grid Active", 0);
        }
        ASSERT_TRUE(Start({QStringLiteral("-nologo"), QStringLiteral(VIREON_FIXTURES "/plan/two-rooms.wrl")}));
        CShellFrame* frame = m_app->Frame();
        frame->resize(1280, 800);
        frame->show();
        m_plan = &frame->m_wndPlan;
        m_pane = m_plan->GetTopPane();
        m_doc = m_app->Doc();
        g_PlanSettings.bGridVisible = FALSE;
        g_PlanSettings.bGridActive = FALSE;
        QSize size;
        for (int round = 0, still = 0; round < 100 && still < 5; ++round) {
            QApplication::processEvents();
            still = m_pane->size() == size ? still + 1 : 0;
            size = m_pane->size();
        }
        m_doc->AddView(&m_recorder);
        m_bRecording = true;
        ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
        m_plan->Zoom(m_plan->m_geometry.m_dZoom / 10);
        const CVector3 centre{8, 0, 0};
        m_pane->EnsureVisible(&centre);
        m_plan->InvalidatePlan();
        QApplication::processEvents();
        m_roomA = FindPositNamed(m_doc->GetSceneRoot(), "RoomA");
        m_roomB = FindPositNamed(m_doc->GetSceneRoot(), "RoomB");
        ASSERT_NE(m_roomA, nullptr);
        ASSERT_NE(m_roomB, nullptr);
        SelectRoomA();
    }
    void SelectRoomA()
    {
        QApplication::processEvents();
        DoubleClickOn(m_pane, ClientPoint(*m_pane, -3, SouthOfA()));
        ASSERT_EQ(m_doc->GetCurrentNode(), m_roomA);
    }
    double SouthOfA()
    {
        CBox3 b;
        GetNodeBoundingBox(m_roomA, b, GetWorldTransform(m_roomA));
        return b.maxZ;
    }
    // The menu 168 opened by a right click at the plan point, seen while open, answered nID.
    MenuState RightClickMenu(double u, double v, UINT nID = 0)
    {
        QApplication::processEvents();
        MenuState state;
        m_prompts.ExpectPopupMenu(nID, [&](const CPromptRequest& request) {
            ASSERT_NE(request.pMenu, nullptr);
            ReadMenu(request.pMenu, state);
            EXPECT_NE(request.pMenu->defaultAction(), nullptr);
        });
        RightClick(m_pane, ClientPoint(*m_pane, u, v));
        QApplication::processEvents();
        return state;
    }
    // The menu's items updated for an object the mouse cannot reach (the scene root's).
    MenuState UpdatedFor(CPlanObj* object)
    {
        m_plan->m_pContextObj = object;
        m_plan->m_pContextPane = m_pane;
        std::unique_ptr<QMenu> menu = LoadMenu(IDR_MENU_PLAN_POSIT);
        QMenu* popup = menu->actions().front()->menu();
        UINT index = 0;
        for (QAction* action : popup->actions()) {
            if (GetCommandId(action) != 0) {
                CCmdUI ui = CCmdUI::ForMenuItem(popup, action, index);
                ui.m_nID = GetCommandId(action);
                m_plan->OnUpdateObjectCommand(&ui);
            }
            ++index;
        }
        MenuState state;
        ReadMenu(popup, state);
        m_plan->m_pContextObj = nullptr;
        m_plan->m_pContextPane = nullptr;
        return state;
    }

    CPositNode* m_roomA = nullptr;
    CPositNode* m_roomB = nullptr;
};

TEST_F(PlanObjectMenuEndToEndTest, TheMenuFollowsTheObjectAndItsCommandsAct)
{
    OpenRooms();
    CUndoManager* undo = Undo();

    // The current room, another room, the scene root, an object edited.
    EXPECT_EQ(RightClickMenu(-3, SouthOfA()),
              Expected(true, true, true, true, true, false, true, "Edit", "Save RoomA ..."));
    EXPECT_EQ(RightClickMenu(16, 0), Expected(false, true, false, false, true, true, true, "Edit", "Save RoomB ..."));
    CPlanObj* rootObject = CPlanObjPosit::FindPlanObjForNode(m_plan, m_doc->GetSceneRoot());
    ASSERT_NE(rootObject, nullptr);
    EXPECT_EQ(UpdatedFor(rootObject), Expected(false, false, false, false, false, true, false, "Edit", "Save ..."));
    // A room without a name: two blanks before the points.
    m_roomB->SetName(std::nullopt);
    EXPECT_EQ(UpdatedFor(CPlanObjPosit::FindPlanObjForNode(m_plan, m_roomB))[ID_PLAN_POSIT_SAVE].text,
              QStringLiteral("Save  ..."));
    const int entries = undo->GetUndoCount();

    // Enlarge from the menu: one "Enlarge the Object", the bottom kept.
    CBox3 b0;
    GetNodeBoundingBox(m_roomA, b0, GetWorldTransform(m_roomA));
    RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_ENLARGE);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_PLAN_UNDO_ENLARGE));
    CBox3 b1;
    GetNodeBoundingBox(m_roomA, b1, GetWorldTransform(m_roomA));
    EXPECT_NEAR(b1.minY, b0.minY, 1e-9);
    EXPECT_NEAR(b1.maxX - b1.minX, 1.2 * (b0.maxX - b0.minX), 1e-9);

    // Properties: the Statistics of the room; Save: the object save dialog for it (cancelled).
    {
        CCheckingResponder statistics([](CDialog& dialog) { EXPECT_NE(dynamic_cast<CStatisticsDialog*>(&dialog), nullptr); });
        RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_PROPERTIES);
        EXPECT_EQ(statistics.m_nCount, 1);
    }
    {
        CCheckingResponder save([](CDialog&) {}, IDCANCEL);
        RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_SAVE);
        EXPECT_EQ(save.m_nCount, 1);
    }

    // Set parent as current: the scene root, hint 6 with no sender to every view.
    m_recorder.Clear();
    RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_SET_PARENT);
    EXPECT_EQ(m_doc->GetCurrentNode(), m_doc->GetSceneRoot());
    ASSERT_GE(m_recorder.Count(kHintCurrentNode), 1);
    for (size_t i = 0; i < m_recorder.m_hints.size(); ++i)
        if (m_recorder.m_hints[i] == kHintCurrentNode)
            EXPECT_EQ(m_recorder.m_hintSenders[i], nullptr);
    // Set this as current on RoomB.
    RightClickMenu(16, 0, ID_PLAN_POSIT_SET_THIS);
    EXPECT_EQ(m_doc->GetCurrentNode(), m_roomB);

    // Copy, Cut and Delete reach the document's commands through the main window.
    SelectRoomA();
    RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_COPY);
    ASSERT_NE(m_doc->GetClipboardObject(), nullptr);
    EXPECT_EQ(undo->GetUndoCount(), entries + 1);
    RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_CUT);
    EXPECT_EQ(FindPositNamed(m_doc->GetSceneRoot(), "RoomA"), nullptr);
    ASSERT_EQ(undo->GetUndoCount(), entries + 2);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    m_roomA = FindPositNamed(m_doc->GetSceneRoot(), "RoomA");
    ASSERT_NE(m_roomA, nullptr);
    SelectRoomA();
    // Delete rebuilds the plan inside the command: the object that ran it is gone after.
    RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_DELETE);
    EXPECT_EQ(FindPositNamed(m_doc->GetSceneRoot(), "RoomA"), nullptr);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    m_roomA = FindPositNamed(m_doc->GetSceneRoot(), "RoomA");
    ASSERT_NE(m_roomA, nullptr);

    // Edit: object edit mode on the room, the menu's item reads "Back to Scene", and the edited
    // object, directly under the editing root, cannot be cut, copied or deleted.
    SelectRoomA();
    RightClickMenu(-3, SouthOfA(), ID_PLAN_POSIT_EDIT);
    CPositNode* edited = m_doc->GetEditedObject();
    ASSERT_NE(edited, nullptr);
    m_doc->SetCurrentNode(edited);
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    CPlanObj* editedObject = CPlanObjPosit::FindPlanObjForNode(m_plan, edited);
    ASSERT_NE(editedObject, nullptr);
    const MenuState editing = UpdatedFor(editedObject);
    EXPECT_EQ(editing.at(ID_PLAN_POSIT_EDIT), (ItemState{true, QStringLiteral("Back to Scene")}));
    EXPECT_FALSE(editing.at(ID_PLAN_POSIT_CUT).enabled);
    EXPECT_FALSE(editing.at(ID_PLAN_POSIT_COPY).enabled);
    EXPECT_FALSE(editing.at(ID_PLAN_POSIT_DELETE).enabled);
    EXPECT_TRUE(m_doc->EndObjectEdit(FALSE));
    StopRecording();
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
