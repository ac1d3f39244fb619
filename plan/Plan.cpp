/*
 * Runs the plan window: it lays out the panes, the scroll bars and the wheel, and keeps a list of
 * plan objects in step with the document's node tree. Document hints and menu commands change
 * m_geometry or the object list; the scroll bars, the stored extents and the panes are then
 * brought up to date from these. Rebuilding removes the objects that stand for nodes, projects the
 * tree again with the current orientation and splices the result in front of what is left. The
 * angle is held in the geometry, the wheel and the status text, and the three must change
 * together.
 */
#include "plan/Plan.h"
#include "doc/OptionsSheetHook.h"

#include "doc/KvaDoc.h"
#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/ShapeRecording.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanProjector.h"
#include "plan/PlanRuler.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanSplitState.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>

#include <cmath>
#include <unordered_map>

namespace {

// LoadSettings and SaveSettings must name the same section, or saved values would not be found
// again.
constexpr const char* kSection = "Plan";
constexpr CBox3 kZeroBox{0, 0, 0, 0, 0, 0};

// The node the projection highlights: the current node, or the nearest positioned node or root
// that encloses it when it is not one itself.
CSceneNode* HighlightTarget(CSceneNode* node)
{
    // A null node, or a chain of owners that ends without a match, gives null.
    while (node != nullptr && node->GetType() != kNodePosit && node->GetType() != kNodeRoot)
        node = GetOwnerNode(node);
    return node;
}

} // namespace

void CPlan::OnPlanProperties()
{
    OpenOptionsPage(kOptionsPagePlan);
}

void CPlanWheelTask::Step()
{
    m_pPlan->WheelStep();
    // The task runs once for each request: OnPlanWheel adds it, and without this removal it would
    // call WheelStep at every idle pass.
    RemoveIdleTask(this);
}

// Pairs each command with its handler and its update handler. The solid, walls, room and pyramid
// commands share one update handler, as do cut, copy and clear. As in MFC, the ON_COMMAND_EX
// handlers return whether they dealt with the command, so it can go on to another target when they
// did not.
BEGIN_COMMAND_TABLE(CPlan, CCmdTarget)
    ON_COMMAND(ID_PLAN_ZOOM_IN, OnZoomIn)
    ON_UPDATE_COMMAND_UI(ID_PLAN_ZOOM_IN, OnUpdateZoomIn)
    ON_COMMAND(ID_PLAN_ZOOM_OUT, OnZoomOut)
    ON_UPDATE_COMMAND_UI(ID_PLAN_ZOOM_OUT, OnUpdateZoomOut)
    ON_COMMAND(ID_PLAN_FIT_SCENE, OnFitScene)
    ON_UPDATE_COMMAND_UI(ID_PLAN_FIT_SCENE, OnUpdateFitScene)
    ON_COMMAND(ID_PLAN_FIT_OBJECT, OnFitObject)
    ON_UPDATE_COMMAND_UI(ID_PLAN_FIT_OBJECT, OnUpdateFitObject)
    ON_COMMAND(ID_PLAN_GRID, OnGrid)
    ON_UPDATE_COMMAND_UI(ID_PLAN_GRID, OnUpdateGrid)
    ON_COMMAND(ID_PLAN_WHEEL, OnPlanWheel)
    ON_COMMAND(ID_PLAN_PROPERTIES, OnPlanProperties)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_ANGLE, OnUpdateIndicatorAngle)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_POSITION, OnUpdateIndicatorPosition)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SIZE, OnUpdateIndicatorSize)
    ON_COMMAND(ID_PLAN_OBJECT_MODE, OnObjectMode)
    ON_UPDATE_COMMAND_UI(ID_PLAN_OBJECT_MODE, OnUpdateObjectMode)
    ON_COMMAND(ID_PLAN_BUILD_MODE, OnBuildMode)
    ON_UPDATE_COMMAND_UI(ID_PLAN_BUILD_MODE, OnUpdateBuildMode)
    ON_COMMAND(ID_PLAN_POLYGON_MODE, OnPolygonMode)
    ON_UPDATE_COMMAND_UI(ID_PLAN_POLYGON_MODE, OnUpdatePolygonMode)
    ON_COMMAND(ID_PLAN_SPLINE_MODE, OnSplineMode)
    ON_UPDATE_COMMAND_UI(ID_PLAN_SPLINE_MODE, OnUpdateSplineMode)
    ON_COMMAND(ID_PLAN_ZOOM_MODE, OnZoomMode)
    ON_UPDATE_COMMAND_UI(ID_PLAN_ZOOM_MODE, OnUpdateZoomMode)
    ON_COMMAND(ID_PLAN_MOVE_PLAN_MODE, OnMovePlanMode)
    ON_UPDATE_COMMAND_UI(ID_PLAN_MOVE_PLAN_MODE, OnUpdateMovePlanMode)
    ON_COMMAND(ID_BAR_HEIGHT_RULER, OnRuler)
    ON_COMMAND(ID_PLAN_GUIDES, OnGuides)
    ON_UPDATE_COMMAND_UI(ID_PLAN_GUIDES, OnUpdateGuides)
    ON_COMMAND(ID_PLAN_FIND_ZERO, OnFindZero)
    ON_UPDATE_COMMAND_UI(ID_PLAN_FIND_ZERO, OnUpdateFindZero)
    ON_UPDATE_COMMAND_UI(ID_BAR_HEIGHT_RULER, OnUpdateRuler)
    ON_COMMAND(ID_PLAN_NEW_CAMERA, OnNewCamera)
    ON_UPDATE_COMMAND_UI(ID_PLAN_NEW_CAMERA, OnUpdateNewCamera)
    ON_COMMAND(ID_PLAN_SET_CAMERA_HERE, OnSetCameraHere)
    ON_UPDATE_COMMAND_UI(ID_PLAN_SET_CAMERA_HERE, OnUpdateSetCameraHere)
    ON_COMMAND(ID_PLAN_PRINT, OnPrint)
    ON_UPDATE_COMMAND_UI(ID_PLAN_PRINT, OnUpdatePrint)
    ON_COMMAND(ID_PLAN_PRINT_OBJECT, OnPrintObject)
    ON_UPDATE_COMMAND_UI(ID_PLAN_PRINT_OBJECT, OnUpdatePrintObject)
    ON_COMMAND(ID_PLAN_PASTE, OnPaste)
    ON_UPDATE_COMMAND_UI(ID_PLAN_PASTE, OnUpdatePaste)
    ON_COMMAND(ID_PLAN_RECORD_SHAPE, OnRecordShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_RECORD_SHAPE, OnUpdateRecordShape)
    ON_COMMAND(ID_PLAN_RECORD_SINGLE, OnRecordSingle)
    ON_UPDATE_COMMAND_UI(ID_PLAN_RECORD_SINGLE, OnUpdateRecordSingle)
    ON_COMMAND(ID_PLAN_STOP_RECORDING, OnStopRecording)
    ON_UPDATE_COMMAND_UI(ID_PLAN_STOP_RECORDING, OnUpdateStopRecording)
    ON_COMMAND(ID_PLAN_ADD_SHAPE, OnAddShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_ADD_SHAPE, OnUpdateAddShape)
    ON_COMMAND(ID_PLAN_EXTRACT_SHAPE, OnExtractShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_EXTRACT_SHAPE, OnUpdateExtractShape)
    ON_COMMAND_EX(ID_EDIT_CUT, OnCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateToolEdit)
    ON_COMMAND_EX(ID_EDIT_COPY, OnCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateToolEdit)
    ON_COMMAND_EX(ID_EDIT_CLEAR, OnDelete)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateToolEdit)
    ON_COMMAND(ID_PLAN_NEW_SHAPE, OnNewShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_NEW_SHAPE, OnUpdateNewShape)
    ON_COMMAND(ID_PLAN_SOLID_SHAPE, OnSolidShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_SOLID_SHAPE, OnUpdateShapeFromPolygon)
    ON_COMMAND(ID_PLAN_WALLS_SHAPE, OnWallsShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_WALLS_SHAPE, OnUpdateShapeFromPolygon)
    ON_COMMAND(ID_PLAN_ROOM_SHAPE, OnRoomShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_ROOM_SHAPE, OnUpdateShapeFromPolygon)
    ON_COMMAND(ID_PLAN_PYRAMID_SHAPE, OnPyramidShape)
    ON_UPDATE_COMMAND_UI(ID_PLAN_PYRAMID_SHAPE, OnUpdateShapeFromPolygon)
    ON_COMMAND(ID_PLAN_INCREASE_SMOOTHING, OnIncreaseSmoothing)
    ON_UPDATE_COMMAND_UI(ID_PLAN_INCREASE_SMOOTHING, OnUpdateIncreaseSmoothing)
    ON_COMMAND(ID_PLAN_DECREASE_SMOOTHING, OnDecreaseSmoothing)
    ON_UPDATE_COMMAND_UI(ID_PLAN_DECREASE_SMOOTHING, OnUpdateDecreaseSmoothing)
    ON_COMMAND(ID_PLAN_INCREASE_TENSION, OnIncreaseTension)
    ON_UPDATE_COMMAND_UI(ID_PLAN_INCREASE_TENSION, OnUpdateIncreaseTension)
    ON_COMMAND(ID_PLAN_DECREASE_TENSION, OnDecreaseTension)
    ON_UPDATE_COMMAND_UI(ID_PLAN_DECREASE_TENSION, OnUpdateDecreaseTension)
    ON_COMMAND_RANGE(ID_PLAN_OBJECT_FIRST, ID_PLAN_OBJECT_LAST, OnObjectCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_PLAN_OBJECT_FIRST, ID_PLAN_OBJECT_LAST, OnUpdateObjectCommand)
END_COMMAND_TABLE()

CPlan::CPlan() : m_wheelTask(this), m_wheel(IDB_PLAN_WHEEL, 4, 3, 5, ID_PLAN_WHEEL)
{
    m_szAngle = FormatAngle(0.0);
    FillPlanCountTable();
    m_pRows = new QSplitter(Qt::Vertical, this);
    // The user cannot drag a row down to nothing; RecalcLayout removes a top row that has become
    // too low.
    m_pRows->setChildrenCollapsible(false);
    m_pHorzBar = new QScrollBar(Qt::Horizontal, this);
    m_pCorner = new QWidget(this);
    m_pCorner->setAutoFillBackground(true);
    m_pCorner->setBackgroundRole(QPalette::Button);
    connect(m_pHorzBar, &QScrollBar::valueChanged, this, [this] { OnBarMoved(m_pHorzBar); });
}

CPlan::~CPlan()
{
    OnDestroy();
    // A recording made on this plan does not outlive it.
    if (GetShapeRecordingState() != 0)
        CancelShapeRecording();
    // The panes leave before the plan's members they point into.
    m_pTopPane = nullptr;
    // Both pane pointers are cleared before the deletion, so that nothing that runs while the
    // panes are being destroyed reaches one through them.
    m_pElevPane = nullptr;
    // Deleting the splitter deletes its child widgets too. Left to the QWidget destructor, that
    // would happen only after the members of CPlan were gone.
    delete m_pRows;
    m_rows.clear();
}

BOOL CPlan::Create(QWidget* pParent, int, int, QSize, CCreateContext* pContext, DWORD dwStyle, UINT nID)
{
    if (IsCreateFailing(nID) || pContext == nullptr)
        return FALSE;
    m_dwStyle = dwStyle;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    setVisible((dwStyle & WS_VISIBLE) != 0);

    // The row widget has no parent yet, so the failure path below has to delete it.
    auto* rowWidget = new QWidget;
    CView* view = CreateViewFromContext(*pContext, rowWidget, AFX_IDW_PANE_FIRST);
    auto* pane = dynamic_cast<CPlanView*>(view);
    // Covers both a view that was not created and one of another class. The view is deleted first:
    // a Qt child takes itself off its parent, so the row widget does not delete it a second time.
    if (pane == nullptr) {
        delete view;
        delete rowWidget;
        return FALSE;
    }
    const Row row = MakeRow(rowWidget, pane, 0);
    m_pTopPane = row.pPane;
    m_pDocument = m_pTopPane->GetDocument();

    if (!m_wheel.Create(this, ID_PLAN_WHEEL))
        return FALSE;
    RecalcLayout();
    return TRUE;
}

CPlanRulerView* CPlan::GetRulerView() const
{
    // Null until CreateHeightRuler has succeeded.
    return m_pRuler != nullptr ? m_pRuler->m_pView : nullptr;
}

BOOL CPlan::CreateHeightRuler(CFrameWnd* pFrame)
{
    auto* ruler = new CPlanRuler(this);
    if (!ruler->Create(pFrame, WS_CHILD | WS_VISIBLE | CBRS_RIGHT | CBRS_TOOLTIPS | CBRS_FLYBY, ID_BAR_HEIGHT_RULER)) {
        delete ruler;
        return FALSE;
    }
    // Stored only after Create has succeeded, so m_pRuler does not point to a ruler that was
    // deleted on failure.
    m_pRuler = ruler;
    pFrame->DockControlBar(ruler, AFX_IDW_DOCKBAR_RIGHT);
    return TRUE;
}

void CPlan::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    PlanSettings& s = g_PlanSettings;
    // SaveSettings walks the same key table, so a key added there is both loaded and saved.
    for (const PlanSettingKey& key : kPlanSettingKeys) {
        if (key.bInteger) {
            // The current value is passed as the default, so an integer missing from the profile
            // keeps the value it has.
            StorePlanSettingInt(s, key.name, app->GetProfileInt(kSection, key.name, PlanSettingInt(s, key.name)));
        } else {
            // Kept in a local because the string_view below points into its bytes.
            const QByteArray text = app->GetProfileString(kSection, key.name).toUtf8();
            StorePlanSettingText(s, key.name, std::string_view(text.constData(), static_cast<size_t>(text.size())));
        }
    }
}

void CPlan::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    const PlanSettings& s = g_PlanSettings;
    for (const PlanSettingKey& key : kPlanSettingKeys) {
        if (key.bInteger)
            app->WriteProfileInt(kSection, key.name, PlanSettingInt(s, key.name));
        else
            app->WriteProfileString(kSection, key.name, QString::fromStdString(PlanSettingText(s, key.name)));
    }
}

BOOL CPlan::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return OwnCmdMsg(this, nID, nCode, pExtra, pHandlerInfo);
}

// ---- panes and layout ------------------------------------------------------------------------

void CPlan::RegisterTopPane(CPlanView* pPane)
{
    m_pTopPane = pPane;
    // The first pane with a document of this class sets m_pDoc, and later panes do not replace it.
    // With another class of document it stays null, which is why the hint handlers test it.
    if (m_pDoc == nullptr)
        m_pDoc = dynamic_cast<CKvaDoc*>(pPane->GetDocument());
}

CPlan::Row* CPlan::RowOf(const CPlanView* pPane)
{
    // The result points into m_rows, so it must not be kept across a change of the rows.
    for (Row& row : m_rows)
        if (row.pPane == pPane)
            return &row;
    return nullptr;
}

const CPlan::Row* CPlan::RowOf(const CPlanView* pPane) const
{
    // The cast only lets both overloads share one search; the row is handed back as const.
    return const_cast<CPlan*>(this)->RowOf(pPane);
}

QScrollBar* CPlan::GetVertScrollBar(const CPlanView* pPane) const
{
    const Row* row = RowOf(pPane);
    return row != nullptr ? row->pVertBar : nullptr;
}

void CPlan::resizeEvent(QResizeEvent*)
{
    // Tells RecalcLayout that the window is being resized, which is when it keeps the ratio of the
    // two rows.
    m_bInSize = TRUE;
    RecalcLayout();
    m_bInSize = FALSE;
    if (m_pTopPane == nullptr || !m_pTopPane->m_bInitialized)
        return;
    // The flags a layout stored are applied now.
    m_bSplitStatePending = false;
    // m_bSplit is the wanted state and m_pElevPane shows the actual one. A row is removed or added
    // only when they disagree, so further resizing changes nothing here.
    if (!m_bSplit && m_pElevPane != nullptr)
        DeleteRow(1);
    else if (m_bSplit && m_pElevPane == nullptr)
        ShowElevationPane();
    ShowRulerBar();
}

void CPlan::RecalcLayout()
{
    const int w = width();
    const int h = height();
    const int barHeight = m_pHorzBar->sizeHint().height();
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Read before setGeometry, which makes the splitter hand out new heights to its rows.
    const int oldTop = GetRowHeight(0);
    m_pRows->setGeometry(0, 0, w, std::max(0, h - barHeight));
    // While the window is resized, two rows keep their ratio: the top row keeps its height as
    // the framework does, and the rows are divided again when the ratio drifted by over 0.1.
    if (m_bInSize && m_rows.size() == 2) {
        // The handle between the rows belongs to neither. With a splitter 405 high, a handle of 5
        // and an old top row of 250, the total is 400 and the rows start from 250 and 150.
        const int total = std::max(0, m_pRows->height() - m_pRows->handleWidth());
        int h0 = std::min(oldTop, total);
        int h1 = total - h0;
        RedivideRows(m_dRatio, h0, h1);
        // A top row left below the minimum height is removed rather than squeezed, and the other
        // row stays.
        if (h0 < kMinRowHeight)
            DeleteRow(0);
        else
            SetRowHeights(h0, h1);
    }
    // The horizontal bar gives up its right end to the Plan Wheel.
    const int wheelLeft = w - barWidth - kWheelWidth;
    // In a window narrower than the wheel and the corner together wheelLeft is negative, and the
    // bar then gets width 0.
    m_pHorzBar->setGeometry(0, h - barHeight, std::max(0, wheelLeft), barHeight);
    m_wheel.setGeometry(wheelLeft, h - barHeight, kWheelWidth, barHeight);
    m_wheel.update();
    m_pCorner->setGeometry(w - barWidth, h - barHeight, barWidth, barHeight);
}

void CPlan::OnBarMoved(QScrollBar* pBar)
{
    // Values set by the plan itself are set under a signal blocker: this is the user's move.
    // The horizontal bar is shared, so every row follows it; a vertical bar moves its own row.
    for (const Row& row : m_rows) {
        if (pBar != m_pHorzBar && pBar != row.pVertBar)
            continue;
        // The bars already stand at the new position while the picture is still drawn at the old
        // one, so the difference is the distance to scroll: drawn at 100 and now at 130 gives 30.
        const POINT drawn = row.pPane->GetPictureScroll();
        const POINT now = row.pPane->GetScrollPosition();
        row.pPane->OnScrollBy({now.x - drawn.x, now.y - drawn.y}, TRUE);
    }
}

void CPlan::InvalidatePlan()
{
    for (const Row& row : m_rows)
        row.pPane->Invalidate(TRUE);
    m_wheel.update();
    m_pCorner->update();
}

// ---- the view --------------------------------------------------------------------------------

CBox3 CPlan::GetObjectsBox()
{
    CBox3 box{0, 0, 0, 0, 0, 0};
    // Walks all the objects, cameras included, at each call. RefreshFromDocument avoids this walk
    // when the rebuild can hand over the box.
    m_root.GetExtents(this, box, kAllKinds, TRUE);
    return box;
}

CBox3 CPlan::GetExtentBox()
{
    return m_geometry.GetExtentBox(GetObjectsBox());
}

CBox3 CPlan::GetExtentBoxAt(double zoom, const CVector3& centre)
{
    return m_geometry.GetExtentBoxAt(zoom, centre, GetObjectsBox());
}

BOOL CPlan::ZoomIn()
{
    // Serves as a test: OnZoomIn asks it before calling Zoom, and the update handler enables the
    // command by it.
    return m_geometry.ZoomIn(GetObjectsBox()) ? TRUE : FALSE;
}

BOOL CPlan::ZoomOut()
{
    return m_geometry.ZoomOut(GetObjectsBox()) ? TRUE : FALSE;
}

BOOL CPlan::ZoomToBox(double zoom, const CVector3& centre)
{
    return m_geometry.ZoomToBox(zoom, centre, GetObjectsBox()) ? TRUE : FALSE;
}

void CPlan::Zoom(double factor)
{
    // The geometry changes first, since painting and the scroll bars both read it. OnZoomIn and
    // OnZoomOut pass reciprocal factors, whose product is 1.
    m_geometry.Zoom(factor, GetObjectsBox());
    InvalidatePlan();
    UpdateScrollBars();
}

void CPlan::ZoomAbout(int nPane, double zoom, const CPoint2D& c)
{
    m_geometry.ZoomAbout(nPane, zoom, c, GetObjectsBox());
    InvalidatePlan();
    UpdateScrollBars();
}

void CPlan::FitToExtent(const CBox3& box)
{
    m_geometry.FitToExtent(box, GetObjectsBox());
    InvalidatePlan();
    UpdateScrollBars();
}

void CPlan::RestoreView()
{
    m_geometry.RestoreView(GetObjectsBox());
    UpdateScrollBars();
    // The wheel has to take over the restored angle, because WheelStep hands the wheel's angle to
    // the geometry and would otherwise turn the plan again.
    m_wheel.m_dAngle = m_geometry.m_dAngle;
    m_wheel.update();
    m_szAngle = FormatAngle(m_geometry.m_dAngle);
}

void CPlan::WheelStep()
{
    // When the geometry reports no change, the costly rebuild below is skipped.
    if (!m_geometry.WheelStep(m_wheel.m_dAngle, GetObjectsBox()))
        return;
    UpdateScrollPositions();
    UpdateScrollBars();
    // The shape tool and its manipulator are kept out of the rebuild and put back after it; a
    // manipulator without a tool belongs to the current object and goes.
    CPlanObj* tool = m_root.FindFirstOfKind(kPlanTool);
    CPlanObj* manip = m_root.FindFirstOfKind(kPlanManip);
    if (tool != nullptr) {
        for (CPlanObj* kept : {tool, manip}) {
            if (kept == nullptr)
                continue;
            // Remove only takes the object off the list. Until Attach puts it back, this method
            // holds the only pointer it will use for that, so no early return may come in between.
            m_root.Remove(kept);
            kept->Redraw(this, TRUE);
        }
    } else if (manip != nullptr) {
        manip->Detach(this, TRUE);
        // A detached manipulator must not be attached again below.
        manip = nullptr;
    }
    // Projects the tree again, because the plan objects are built for one orientation.
    RefreshFromDocument(TRUE);
    if (tool != nullptr) {
        if (auto* outlined = dynamic_cast<CPlanObjPosit*>(tool))
            outlined->RebuildOutline(this);
        tool->Attach(this);
        if (manip != nullptr)
            manip->Attach(this);
    }
    // The rebuild measured the scene while the tool was off the list, so both stored boxes are
    // taken again now that it is back.
    ComputeObjectExtents();
    m_root.GetExtents(this, m_sceneExtents, kAllButCameras, TRUE);
    for (const Row& row : m_rows) {
        row.pPane->Invalidate(TRUE);
        // Paints at once instead of waiting for the next paint event, so that the picture keeps up
        // with the wheel.
        row.pPane->UpdateWindow();
    }
    m_szAngle = FormatAngle(m_geometry.m_dAngle);
}

void CPlan::UpdateScrollBars()
{
    for (const Row& row : m_rows) {
        const CPaneScroll s = m_geometry.GetPaneScroll(row.pPane->m_nPane);
        // The sizes come before the position, so that the position is judged against the new range
        // and not the old one.
        row.pPane->SetScrollSizes({s.cxTotal, s.cyTotal}, {s.cxPage, s.cyPage}, {kScrollLine, kScrollLine});
        row.pPane->ScrollToPosition({s.x, s.y});
    }
    RefreshGuideExtents();
}

void CPlan::UpdateScrollPositions()
{
    bool differs = false;
    for (const Row& row : m_rows) {
        const CPaneScroll s = m_geometry.GetPaneScroll(row.pPane->m_nPane);
        row.pPane->SetScrollPos(SB_HORZ, s.x);
        row.pPane->SetScrollPos(SB_VERT, s.y);
        row.pPane->SetScrollSizes({s.cxTotal, s.cyTotal}, {s.cxPage, s.cyPage}, {kScrollLine, kScrollLine});
        // A position the pane did not take as given counts as a difference. One differing row is
        // enough to repaint the whole plan, which is done once after the loop.
        differs = differs || !(row.pPane->GetScrollPosition() == POINT{s.x, s.y});
    }
    if (differs)
        InvalidatePlan();
}

// ---- hints and rebuilding --------------------------------------------------------------------

void CPlan::OnDocUpdate(CView*, LPARAM lHint, void* pHint)
{
    // The hint code decides what pHint is: a number for a new root, a node for a placement, a
    // record for the shape tool. The handlers cast it without a check, so the sender must pair
    // them correctly.
    switch (lHint) {
    case kHintNewRoot:
        OnNewRootHint(HintNumberOf(pHint));
        break;
    case kHintStructure:
        OnStructureHint();
        break;
    case kHintPlacement:
        OnPlacementHint(pHint);
        break;
    case kHintCurrentNode:
        OnCurrentNodeHint();
        break;
    case kHintShapeTool:
        OnShapeToolHint(pHint);
        break;
    case kHintCamera:
        OnCameraHint(pHint);
        break;
    case kHintDefaultHeight:
        OnDefaultHeightHint(pHint);
        break;
    default:
        break;
    }
}

void CPlan::OnNewRootHint(intptr_t nFlags)
{
    if (nFlags & kNewRootEnterObject) {
        // Saved before the orientation and the angle are reset, so that the hint for leaving the
        // object can bring this view back.
        SaveView();
        m_geometry.m_orientation = kIdentityFrame;
        m_geometry.m_dAngle = 0.0;
        m_wheel.m_dAngle = 0.0;
        m_wheel.update();
        m_szAngle = FormatAngle(0.0);
        DetachTools(TRUE);
        RecalcCurrentObject();
        OnFitScene();
    } else if (nFlags & kNewRootLeaveObject) {
        // Must come before DetachTools, whose rebuild projects the objects with the orientation
        // held in the geometry.
        RestoreView();
        DetachTools(TRUE);
        RecalcCurrentObject();
    } else {
        // With neither flag set the orientation and the angle stay, and only the objects and the
        // fit are renewed.
        DetachTools(TRUE);
        OnFitScene();
    }
    InvalidatePlan();
}

void CPlan::RecalcCurrentObject()
{
    CPlanObjPosit* current = CPlanObjPosit::FindCurrentPlanObj(this);
    if (current == nullptr)
        return;
    const CSceneNode* node = current->GetNode();
    if (node != nullptr && node->GetType() != kNodeRoot)
        current->RecalcFromNode(this);
}

void CPlan::ComputeObjectExtents()
{
    CPlanObjPosit* current = CPlanObjPosit::FindCurrentPlanObj(this);
    if (current == nullptr) {
        // Without this reset the Fit Object command would still be judged by the box of the object
        // that was current before.
        m_objectExtents = kZeroBox;
        return;
    }
    current->GetExtents(this, &m_objectExtents, kAllButCameras, TRUE);
}

void CPlan::OnStructureHint()
{
    DetachTools(TRUE);
}

void CPlan::OnPlacementHint(void* pHint)
{
    auto* node = static_cast<CSceneNode*>(pHint);
    if (CPlanObj* manip = m_root.FindFirstOfKind(kPlanManip))
        manip->Detach(this, TRUE);
    CPlanObj* object = CPlanObjPosit::FindPlanObjForNode(this, node);
    if (object == nullptr)
        return;
    // Invalidates the old place before the placement changes; the last line does the same for the
    // new one.
    object->Redraw(this, TRUE);
    if (object->GetType() == kPlanPosit) {
        auto* posit = static_cast<CPlanObjPosit*>(object);
        // The root of the plan, and a node that is not a positioned one, get the identity frame
        // instead of a world transform.
        posit->m_placement = node->GetType() == kNodePosit && !IsPlanRoot(node)
                                 ? GetWorldTransform(static_cast<const CPositNode*>(node))
                                 : kIdentityFrame;
        CVector3 centre{0, 0, 0};
        CVector3 size{0, 0, 0};
        // When the node has no box to give, the old centre and size are kept.
        if (posit->GetNodeBox(&centre, &size)) {
            posit->m_centre = centre;
            posit->m_size = size;
        }
        posit->RefreshTree(this);
    } else if (node->GetType() == kNodeCamera) {
        auto* camera = static_cast<CPlanObjCamera*>(object);
        CFrame placement = ComposeFrames(static_cast<const CCameraNode*>(node)->GetFrame(), GetParentTransform(node));
        // A parent's transform can bring in scale or shear, so the combined frame is made
        // orthonormal before the camera takes it.
        OrthonormalizeCameraFrame(placement);
        camera->m_placement = placement;
        CWaitCursor wait;
        camera->GetExtents(this, &camera->m_extents, kAllKinds, TRUE);
    }
    object->Redraw(this, TRUE);
}

void CPlan::OnCurrentNodeHint()
{
    if (CPlanObj* polygon = m_root.FindFirstOfKind(kPlanPolygon))
        polygon->Detach(this, TRUE);
    if (m_pDoc != nullptr)
        CPlanObjPosit::SelectNodeInPlan(this, m_pDoc->GetCurrentNode());
    // Comes after the selection, since it measures whichever object is current now.
    ComputeObjectExtents();
    // While a tool is present the manipulator belongs to it and stays; otherwise it belongs to the
    // object that was current before and goes.
    const bool hasTool = m_root.FindFirstOfKind(kPlanTool) != nullptr;
    if (!hasTool)
        if (CPlanObj* manip = m_root.FindFirstOfKind(kPlanManip))
            manip->Detach(this, TRUE);
    CPlanObjPosit* current = CPlanObjPosit::FindCurrentPlanObj(this);
    if (current == nullptr)
        return;
    CSceneNode* node = current->GetNode();
    if (node == nullptr || node->GetType() == kNodeRoot)
        return;
    CBox3 b;
    GetNodeBoundingBox(node, b, kIdentityFrame);
    // A node without a positive box, or one that cannot be measured, is neither recalculated nor
    // scrolled into view.
    if (!IsPositiveBox(b) || !MeasureNodeBox(node, nullptr, nullptr))
        return;
    if (!hasTool)
        current->RecalcFromNode(this);
    // The box was taken in the node's own coordinates, so its middle still has to go through the
    // placement. With x from 0 to 4 the middle is 2, and a placement shifted by 10 puts it at 12.
    const CVector3 middle{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
    const CVector3 centre = TransformPoint(middle, current->m_placement);
    for (CPlanView* pane : {m_pTopPane, m_pElevPane})
        if (pane != nullptr)
            pane->EnsureVisible(&centre);
}

void CPlan::OnShapeToolHint(void* pHint)
{
    // Set for every hint of this kind, even one without a record; only a newly chosen shape goes
    // on to change the tool.
    m_nMode = kPlanModeBuild;
    const auto* record = static_cast<const ShapeToolHintRecord*>(pHint);
    if (record == nullptr || record->nCode != kShapeToolShapeChosen || m_pDoc == nullptr)
        return;
    // The Shapes gallery gave the tool another shape.
    CPlanObjTool* tool = CPlanObjTool::s_pCurrent;
    if (tool == nullptr || tool->m_pManip == nullptr || m_pDoc->GetToolShape() == nullptr)
        return;
    tool->ChangeShape(this, m_pDoc->GetToolShape());
}

BOOL CPlan::RebuildPlanObjects(CGroupNode* pSubtreeRoot, BOOL bRedraw, CBox3* pObjectsBox)
{
    ProjectedExtents projected;
    // A null root leaves the plan without cameras and positioned objects. In that case projected
    // stays as constructed and the method returns FALSE.
    if (pSubtreeRoot == nullptr) {
        m_root.RemoveKinds(kCamerasAndPosits, this, TRUE);
    } else {
        CSceneNode* target = HighlightTarget(m_pDoc != nullptr ? m_pDoc->GetCurrentNode() : nullptr);
        // The old objects go first, so that the new ones take their memory, which the deletion
        // has just brought into the cache, rather than spreading over fresh pages.
        m_root.RemoveKinds(kCamerasAndPosits, this, TRUE);
        CPlanProjector projector(pSubtreeRoot, target, m_geometry.m_orientation, TRUE);
        projector.BuildFromRoot();
        // Must precede DeleteList: the objects move into m_root here and outlive the projector's
        // list.
        projected = AddProjectedObjects(projector.m_pList);
        if (bRedraw)
            RedrawNodeObjects();
        projector.DeleteList();
    }
    ComputeObjectExtents();
    // The new objects' part comes from the splice; the objects that were there before are
    // walked as usual.
    if (projected.valid) {
        m_sceneExtents = projected.noCameras;
        // Starts at the first old object, since the new ones are already covered by
        // projected.noCameras.
        m_root.WidenByChildrenFrom(this, &m_sceneExtents, kAllButCameras, projected.firstOld);
    } else {
        m_root.GetExtents(this, m_sceneExtents, kAllButCameras, TRUE);
    }
    // The active camera's mark.
    CCameraNode* active = m_pDoc != nullptr ? m_pDoc->GetActiveCamera() : nullptr;
    for (CPlanObj* child : m_root.GetChildren()) {
        if (child->GetType() != kPlanCamera)
            continue;
        auto* camera = static_cast<CPlanObjCamera*>(child);
        // Written for every camera, so the mark also goes from one that is no longer active.
        camera->m_bActive = active != nullptr && camera->GetNode() == active ? TRUE : FALSE;
        if (camera->m_bActive && bRedraw)
            camera->Redraw(this, TRUE);
    }
    // TRUE means that *pObjectsBox was filled. On FALSE it was left alone, and the caller has to
    // measure the objects itself.
    if (pObjectsBox == nullptr || !projected.valid)
        return FALSE;
    *pObjectsBox = projected.all;
    m_root.WidenByChildrenFrom(this, pObjectsBox, kAllKinds, projected.firstOld);
    return TRUE;
}

namespace {

bool HasNaN(const CBox3& b)
{
    // Comparisons with NaN are false, so whether such a bound survives a widening depends on the
    // order of the steps. That is why the shortcut in AddProjectedObjects is given up when one
    // turns up.
    return std::isnan(b.minX) || std::isnan(b.maxX) || std::isnan(b.minY) || std::isnan(b.maxY)
           || std::isnan(b.minZ) || std::isnan(b.maxZ);
}

// Widens box by other's bounds, axis by axis; an empty axis of other adds nothing. For bounds
// that are numbers this gives what widening by each of other's points in turn gives.
void WidenByBox(CBox3& box, const CBox3& other)
{
    // Written as a negated comparison so that an axis with a NaN is not mistaken for an empty one.
    // A range of 2 to 5 widens 0 to 3 into 0 to 5, while an inverted range changes nothing.
    if (!(other.minX > other.maxX)) {
        WidenRange(box.minX, box.maxX, other.minX);
        WidenRange(box.minX, box.maxX, other.maxX);
    }
    if (!(other.minY > other.maxY)) {
        WidenRange(box.minY, box.maxY, other.minY);
        WidenRange(box.minY, box.maxY, other.maxY);
    }
    if (!(other.minZ > other.maxZ)) {
        WidenRange(box.minZ, box.maxZ, other.minZ);
        WidenRange(box.minZ, box.maxZ, other.maxZ);
    }
}

} // namespace

void CPlan::AddObjects(CPlanObjList* pList)
{
    m_root.SpliceAtHead(*pList);
    CWaitCursor wait;
    // Measures every object on the list, the old ones as well as those just added.
    for (CPlanObj* child : m_root.GetChildren())
        child->GetExtents(this, &child->m_extents, kAllKinds, TRUE);
}

CPlan::ProjectedExtents CPlan::AddProjectedObjects(CPlanObjList* pList)
{
    ProjectedExtents result;
    CPlanObjList::Children& children = m_root.GetChildren();
    // Taken before the splice, so that it marks the border afterwards: everything in front of it
    // is new.
    result.firstOld = children.begin();
    m_root.SpliceAtHead(*pList);
    CWaitCursor wait;
    // Each object's extents over every kind. A projection puts every object after its
    // children, so walking back from the old objects meets each child before its owner: an
    // owner widens its outline's box by its children's extents instead of walking their
    // outlines again (a plain walk would visit an object once for every owner above it).
    // The extents without cameras are those over every kind for an object with no camera
    // below it. Those of the cameras (nothing) and of the few objects with cameras below them
    // are kept here.
    std::unordered_map<const CPlanObj*, CBox3> withCameras;
    size_t owned = 0;
    size_t count = 0;
    result.valid = true;
    // Goes from the border back to the head. For new objects P, Q and R, with Q below P and R
    // below Q, it measures R, then Q, then P, so each child's m_extents is ready when its owner
    // reads it. Without new objects the loop does not run.
    for (auto it = result.firstOld; it != children.begin();) {
        --it;
        ++count;
        CPlanObj* object = *it;
        const int kind = object->GetType();
        if (kind == kPlanPosit) {
            // A box with a point that is not a number is caught below, and the plain walks
            // then give every box again.
            auto* posit = static_cast<CPlanObjPosit*>(object);
            CBox3 box = kEmptyBox;
            posit->WidenByOutline(&box);
            CBox3 noCameras = box;
            bool cameras = false;
            owned += posit->m_children.GetCount();
            for (const CPlanObj* child : posit->m_children.GetChildren()) {
                WidenByBox(box, child->m_extents);
                // While no camera has been met the map is empty, and the lookup for each child is
                // saved.
                const auto below = withCameras.empty() ? withCameras.end() : withCameras.find(child);
                if (below != withCameras.end()) {
                    cameras = true;
                    // This child has cameras at or below it, so its full extents would bring them
                    // in; the box kept in the map is used instead.
                    WidenByBox(noCameras, below->second);
                } else {
                    WidenByBox(noCameras, child->m_extents);
                }
            }
            posit->m_extents = box;
            // Only an object with cameras below it is entered, so a missing entry means that both
            // boxes are the same.
            if (cameras)
                withCameras.emplace(posit, noCameras);
        } else {
            object->GetExtents(this, &object->m_extents, kAllKinds, TRUE);
            // The empty box makes a camera add nothing to the camera-free box of its owner.
            if (kind == kPlanCamera)
                withCameras.emplace(object, kEmptyBox);
        }
        if (HasNaN(object->m_extents)) {
            result.valid = false;
            break;
        }
    }
    // Every new object but the first is a child of exactly one positioned object, so all of
    // them are below the first, whose extents hold theirs.
    CPlanObj* first = children.begin() != result.firstOld ? *children.begin() : nullptr;
    // Checks that the children form one tree under the first object. In the example of P, Q and R,
    // owned is 1 + 1 + 0 = 2 and count is 3, so 2 + 1 = 3 holds. An object without an owner, or
    // one with two, breaks the sum.
    if (result.valid && first != nullptr && (first->GetType() != kPlanPosit || owned + 1 != count))
        result.valid = false;
    if (!result.valid) {
        // Every new object is measured again by a plain walk, because the boxes set so far may
        // rest on the broken assumption.
        for (auto it = children.begin(); it != result.firstOld; ++it)
            (*it)->GetExtents(this, &(*it)->m_extents, kAllKinds, TRUE);
    } else if (first != nullptr) {
        result.all = first->m_extents;
        const auto below = withCameras.find(first);
        // No entry for the first object means no camera anywhere below it, so its full extents
        // serve for both results.
        result.noCameras = below != withCameras.end() ? below->second : first->m_extents;
    }
    // The old objects are measured too, whether or not the shortcut worked.
    for (auto it = result.firstOld; it != children.end(); ++it)
        (*it)->GetExtents(this, &(*it)->m_extents, kAllKinds, TRUE);
    return result;
}

void CPlan::RedrawNodeObjects()
{
    for (CPlanObj* child : m_root.GetChildren())
        if ((child->GetType() & kCamerasAndPosits) != 0 && static_cast<CPlanObjNode*>(child)->m_nUpToDate == 0)
            child->Redraw(this, TRUE);
}

CPlanObj* CPlan::FindObject(BOOL (*pPredicate)(CPlanObj*, void*), void* pArg)
{
    // The first match in list order wins, and objects from the latest rebuild stand in front.
    for (CPlanObj* child : m_root.GetChildren())
        if (pPredicate(child, pArg))
            return child;
    return nullptr;
}

void CPlan::ForEachObject(void (*pFunction)(CPlanObj*, void*), void* pArg)
{
    for (CPlanObj* child : m_root.GetChildren())
        pFunction(child, pArg);
}

void CPlan::RefreshFromDocument(BOOL bRedraw)
{
    CBox3 objects = kEmptyBox;
    // When the rebuild supplies the box of all objects, the extent is worked out from it.
    // Otherwise GetExtentBox walks the objects once more.
    if (RebuildPlanObjects(m_pDoc != nullptr ? m_pDoc->GetWorkingRoot() : nullptr, bRedraw, &objects))
        m_geometry.m_extent = m_geometry.GetExtentBox(objects);
    else
        m_geometry.m_extent = GetExtentBox();
    UpdateScrollPositions();
    // The call before this one sets the positions while the old ranges still apply; this one sets
    // them again after the new sizes.
    UpdateScrollBars();
    InvalidatePlan();
}

void CPlan::DetachTools(BOOL bRedraw)
{
    // The manipulator goes before the tool it may belong to. Here bRedraw concerns only the
    // rebuild, since Detach is told to redraw in either case.
    for (int kind : {kPlanManip, kPlanTool, kPlanPolygon})
        if (CPlanObj* tool = m_root.FindFirstOfKind(kind))
            tool->Detach(this, TRUE);
    RefreshFromDocument(bRedraw);
}

void CPlan::DetachToolsAndRebuild(CGroupNode* pSubtreeRoot, BOOL bRedraw)
{
    for (int kind : {kPlanManip, kPlanTool, kPlanPolygon})
        if (CPlanObj* tool = m_root.FindFirstOfKind(kind))
            tool->Detach(this, TRUE);
    // Unlike DetachTools, this takes the subtree from the caller and leaves the geometry's extent,
    // the scroll bars and the repainting of the panes as they are.
    RebuildPlanObjects(pSubtreeRoot, bRedraw);
}

// ---- commands --------------------------------------------------------------------------------

void CPlan::OnZoomIn()
{
    // The limit is tested here as well as in the update handler, so the command does nothing at
    // the limit even if it arrives by another way.
    if (ZoomIn())
        Zoom(1 / kZoomStep);
}

void CPlan::OnZoomOut()
{
    if (ZoomOut())
        Zoom(kZoomStep);
}

void CPlan::OnFitScene()
{
    CBox3 box{0, 0, 0, 0, 0, 0};
    // With nothing to measure the view is centred on the origin. That branch repaints and sets the
    // scroll bars itself, which FitToExtent does for the other one.
    if (!m_root.GetExtents(this, box, kAllKinds, TRUE)) {
        m_geometry.CentreOnOrigin(GetObjectsBox());
        InvalidatePlan();
        UpdateScrollBars();
    } else {
        FitToExtent(box);
    }
    m_pContextPane = nullptr;
}

void CPlan::OnFitObject()
{
    CBox3 box = kZeroBox;
    CPlanObjPosit* current = CPlanObjPosit::FindCurrentPlanObj(this);
    // Measures the current object afresh and with cameras, whereas the stored m_objectExtents
    // leaves them out.
    if (current != nullptr && current->GetExtents(this, &box, kAllKinds, TRUE))
        FitToExtent(box);
    m_pContextPane = nullptr;
}

void CPlan::OnGrid()
{
    g_PlanSettings.bGridVisible = g_PlanSettings.bGridVisible ? FALSE : TRUE;
    InvalidatePlan();
    m_pContextPane = nullptr;
}

void CPlan::OnPlanWheel()
{
    // Only queues the work, so the rebuild runs at idle time and not inside the wheel's own
    // notification.
    AddIdleTask(&m_wheelTask);
}

void CPlan::OnUpdateZoomIn(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(ZoomIn());
}

void CPlan::OnUpdateZoomOut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(ZoomOut());
}

void CPlan::OnUpdateFitScene(CCmdUI* pCmdUI)
{
    // Judged by the box stored at the last rebuild, which leaves cameras out, so updating the
    // command needs no walk over the objects.
    pCmdUI->Enable(IsPositiveBox(m_sceneExtents) ? TRUE : FALSE);
}

void CPlan::OnUpdateFitObject(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsPositiveBox(m_objectExtents) ? TRUE : FALSE);
}

void CPlan::OnUpdateGrid(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_PlanSettings.bGridVisible ? 1 : 0);
}

void CPlan::OnUpdateIndicatorAngle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    // The text is formatted where the angle changes, in WheelStep, RestoreView and OnNewRootHint,
    // and is only handed on here.
    pCmdUI->SetText(QString::fromStdString(m_szAngle));
}
