#pragma once

#include "plan/PlanGeometry.h"
#include "plan/PlanObjList.h"
#include "plan/PlanSettings.h"
#include "plan/TurnCtrl.h"
#include "platform/CmdTarget.h"
#include "platform/HandlerSlot.h"
#include "platform/IdleTask.h"

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CCmdUI;
class CDocument;
class CFrameWnd;
class CGroupNode;
class CKvaDoc;
class CPlan;
class CPlanObj;
class CPlanRuler;
class CPlanRulerView;
class CPlanView;
class CView;
class QScrollBar;
class QSplitter;
struct CCreateContext;

// Turns the plan to the Plan Wheel's angle from the idle processing, once however many wheel
// notifications came before, then leaves the idle list.
class CPlanWheelTask : public CIdleTask {
public:
    explicit CPlanWheelTask(CPlan* pPlan) : m_pPlan(pPlan) {}
    void Step() override;

private:
    CPlan* m_pPlan;
};

// The plan window, the main view of the editor: rows of plan panes one above the other (the top
// pane, later an elevation pane below it), each with its vertical scroll bar at its right, one
// horizontal scroll bar under them shared by every row, the Plan Wheel in the 128 pixels at that
// bar's right end and a corner box under the vertical bars. It holds the view state the panes
// share (CPlanGeometry), the root list of plan objects and the plan's commands 40000-40127,
// which reach it whether it is shown or not.
class CPlan : public QWidget, public CCmdTarget, public CHandlerSlot {
    DECLARE_COMMAND_TABLE()

public:
    // The Plan Wheel's slot at the right end of the horizontal scroll bar.
    static constexpr int kWheelWidth = 128;

    CPlan();
    ~CPlan() override;

    // Creates the window with id nID as a child of pParent, its top pane (a CPlanView of the
    // context's document, id 59648 inside the plan) and the Plan Wheel (id 32821). The style's
    // bits are recorded. FALSE when any part cannot be created.
    BOOL Create(QWidget* pParent, int nMaxRows, int nMaxCols, QSize sizeMin, CCreateContext* pContext, DWORD dwStyle,
                UINT nID);
    // Creates the height ruler as bar 39011 of the frame, docked at the right.
    BOOL CreateHeightRuler(CFrameWnd* pFrame);

    // The document of the top pane.
    CDocument* GetDocument() const { return m_pDocument; }
    CPlanView* GetTopPane() const { return m_pTopPane; }
    CPlanView* GetElevationPane() const { return m_pElevPane; }
    CPlanRuler* GetHeightRuler() const { return m_pRuler; }
    // The ruler's scale window, or null while there is no ruler.
    CPlanRulerView* GetRulerView() const;
    DWORD GetStyle() const { return m_dwStyle; }

    // The split word stored in every layout. SetSplitState only stores the flags and the
    // ratio; the next resize lays them out. Until then GetSplitState gives the stored word back.
    uint32_t GetSplitState() const;
    void SetSplitState(uint32_t nState);

    // Profile section "Plan", third in the settings order.
    static void LoadSettings();
    static void SaveSettings();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- panes ----
    // A pane registers with its role at its initial update.
    void RegisterTopPane(CPlanView* pPane);
    void RegisterElevationPane(CPlanView* pPane);
    // A registered pane is going: a top pane hands its role to the elevation pane.
    void UnregisterPane(CPlanView* pPane);
    // The number of rows shown, and the pane of row 0 or 1 (null when there is none).
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CPlanView* GetPane(int nRow) const;
    int GetRowHeight(int nRow) const;
    // The row split box above the top row's vertical bar, and the bar between the rows.
    QWidget* GetSplitBox() const;
    QWidget* GetSplitterBar() const;
    // The frame's active view when it is one of the panes, else null.
    CPlanView* GetActivePane() const;
    // Splits the top row at client y, creating the elevation pane; FALSE when the split is too
    // close to an edge or a second row exists.
    BOOL SplitRow(int y);
    // Creates the pane of row 1 with a creation context made from the top pane, of rows h0 and
    // h1, and sends it its initial update at once.
    BOOL CreateView(int nRow, int h0, int h1);
    void DeleteRow(int nRow);
    // Applies two row heights to the splitter and lays the rows out.
    void SetRowHeights(int h0, int h1);
    bool IsDestroying() const { return m_bDestroying; }
    // Splits at the saved ratio.
    void ShowElevationPane();
    // The bar between the rows dragged to client y, and the double clicks on the split box and
    // the bar.
    void OnSplitterMoved(int y);
    void OnSplitBoxDblClk();
    void OnSplitterBarDblClk();
    // The frame shows or hides the ruler bar by m_bRulerShown.
    void ShowRulerBar();
    // Keeps the split flag for the window's next life and empties the root list.
    void OnDestroy();

    // ---- the drag protocol's window services ----
    // Every pane gives up its capture flag.
    void ReleasePaneCapture();
    // Every pane's and the ruler's feedback list emptied (their pictures stay).
    void ClearFeedback();
    // The panes' invalidated parts drawn now.
    void UpdatePanesNow();
    // The status-bar panes 59144 and 59145 and the message pane, repainted at once.
    void ShowStatusTexts(const QString* pMessage);
    // The mode's default detaches: tool, manipulator and polygon by kind.
    void DetachKind(int nKind);
    // The pane's scroll bars: the shared horizontal one and its row's vertical one.
    QScrollBar* GetHorzScrollBar() const { return m_pHorzBar; }
    QScrollBar* GetVertScrollBar(const CPlanView* pPane) const;

    // ---- the view (CPlanGeometry's operations with the box of the plan objects) ----
    double PixelsToLength(int px) const { return m_geometry.PixelsToLength(px); }
    void SnapBoxToPixels(CBox3& box) const { m_geometry.SnapBoxToPixels(box); }
    CBox3 GetExtentBox();
    CBox3 GetExtentBoxAt(double zoom, const CVector3& centre);
    // The box of every plan object (empty when there is none).
    CBox3 GetObjectsBox();
    BOOL ZoomIn();
    BOOL ZoomOut();
    BOOL ZoomToBox(double zoom, const CVector3& centre);
    void Zoom(double factor);
    // The zoom of a click or a box in a pane: the view centred on c, both panes repainted.
    void ZoomAbout(int nPane, double zoom, const CPoint2D& c);
    void FitToExtent(const CBox3& box);
    void SaveView() { m_geometry.SaveView(); }
    void RestoreView();
    void WheelStep();
    // Both panes' scroll bars from the visible and extent boxes: sizes, then positions that
    // move the panes' content.
    void UpdateScrollBars();
    // Positions without moving the content, then sizes; the plan is invalidated when a bar
    // could not take its position.
    void UpdateScrollPositions();
    // Every pane invalidated whole, and the plan's own parts repainted.
    void InvalidatePlan();

    // ---- hooks that the height guides fill ----
    // Each existing guide recomputes its extents (they follow the visible width and zoom).
    void RefreshGuideExtents();
    // The guides the settings ask for and that do not exist yet are created.
    void CreateGuidesFromSettings();

    // ---- document hints and rebuilding ----
    // The hints the top pane passes on; one handler per hint the plan acts on.
    void OnDocUpdate(CView* pSender, LPARAM lHint, void* pHint);
    // With pObjectsBox, also the box of every plan object (as GetObjectsBox gives it), when the
    // rebuild could take it from its own walk; answers whether it wrote the box.
    BOOL RebuildPlanObjects(CGroupNode* pSubtreeRoot, BOOL bRedraw, CBox3* pObjectsBox = nullptr);
    void RefreshFromDocument(BOOL bRedraw);
    void DetachTools(BOOL bRedraw);
    void DetachToolsAndRebuild(CGroupNode* pSubtreeRoot, BOOL bRedraw);
    // The first child of the root list, in list order, for which the predicate answers TRUE.
    CPlanObj* FindObject(BOOL (*pPredicate)(CPlanObj* pObject, void* pArg), void* pArg);
    void ForEachObject(void (*pFunction)(CPlanObj* pObject, void* pArg), void* pArg);
    // Moves the list's children, in their order, in front of the root list's; every child then
    // recomputes its extents.
    void AddObjects(CPlanObjList* pList);
    // Invalidates the cameras and positioned objects whose node changed.
    void RedrawNodeObjects();

    // ---- commands ----
    // Plan > Properties: the Options sheet's Plan page.
    void OnPlanProperties();
    void OnZoomIn();
    void OnZoomOut();
    void OnFitScene();
    void OnFitObject();
    void OnGrid();
    void OnPlanWheel();
    void OnUpdateZoomIn(CCmdUI* pCmdUI);
    void OnUpdateZoomOut(CCmdUI* pCmdUI);
    void OnUpdateFitScene(CCmdUI* pCmdUI);
    void OnUpdateFitObject(CCmdUI* pCmdUI);
    void OnUpdateGrid(CCmdUI* pCmdUI);
    void OnUpdateIndicatorAngle(CCmdUI* pCmdUI);
    void OnUpdateIndicatorPosition(CCmdUI* pCmdUI);
    void OnUpdateIndicatorSize(CCmdUI* pCmdUI);
    void OnObjectMode();
    void OnBuildMode();
    void OnPolygonMode();
    void OnSplineMode();
    void OnZoomMode();
    void OnMovePlanMode();
    void OnUpdateObjectMode(CCmdUI* pCmdUI);
    void OnUpdateBuildMode(CCmdUI* pCmdUI);
    void OnUpdatePolygonMode(CCmdUI* pCmdUI);
    void OnUpdateSplineMode(CCmdUI* pCmdUI);
    void OnUpdateZoomMode(CCmdUI* pCmdUI);
    void OnUpdateMovePlanMode(CCmdUI* pCmdUI);
    void OnRuler();
    void OnUpdateRuler(CCmdUI* pCmdUI);
    // The guides shown or removed as a pair; checked while they exist.
    void OnGuides();
    void OnUpdateGuides(CCmdUI* pCmdUI);
    // The ruler's scale centred on height 0.
    void OnFindZero();
    void OnUpdateFindZero(CCmdUI* pCmdUI);
    void OnPaste();
    void OnUpdatePaste(CCmdUI* pCmdUI);
    // Shape recording (PlanRecording.cpp).
    void OnRecordShape();
    void OnUpdateRecordShape(CCmdUI* pCmdUI);
    void OnRecordSingle();
    void OnUpdateRecordSingle(CCmdUI* pCmdUI);
    void OnStopRecording();
    void OnUpdateStopRecording(CCmdUI* pCmdUI);
    // After Add Shape or Extract Shape: saves a single recording that has recorded its shape.
    void StopSingleShapeRecording();
    // The cameras' commands: a new camera at the context point, and the active camera moved to
    // it (not undoable).
    void OnNewCamera();
    void OnUpdateNewCamera(CCmdUI* pCmdUI);
    void OnSetCameraHere();
    void OnUpdateSetCameraHere(CCmdUI* pCmdUI);
    // Printing: the scene, or the current object, through the top pane's print command.
    void OnPrint();
    void OnPrintObject();
    void OnUpdatePrint(CCmdUI* pCmdUI);
    void OnUpdatePrintObject(CCmdUI* pCmdUI);
    void OnObjectCommand(UINT nID);
    void OnUpdateObjectCommand(CCmdUI* pCmdUI);
    // The shape tool: Add Shape and Extract Shape (then beginner mode ends), and Cut, Copy and
    // Delete by the tool, which pass on to later targets while there is no tool.
    void OnAddShape();
    void OnExtractShape();
    void OnUpdateAddShape(CCmdUI* pCmdUI);
    void OnUpdateExtractShape(CCmdUI* pCmdUI);
    BOOL OnCut(UINT nID);
    BOOL OnCopy(UINT nID);
    BOOL OnDelete(UINT nID);
    void OnUpdateToolEdit(CCmdUI* pCmdUI);
    // New Shape: the document's current shape as the tool at the context point.
    void OnNewShape();
    void OnUpdateNewShape(CCmdUI* pCmdUI);
    // Solid, Walls, Room and Pyramid from the current polygon (kinds 0 to 3): on success the
    // plan is in Build mode with the new tool.
    void MakeShapeFromPolygon(int nKind);
    void OnSolidShape();
    void OnWallsShape();
    void OnRoomShape();
    void OnPyramidShape();
    void OnUpdateShapeFromPolygon(CCmdUI* pCmdUI);
    // The spline steps, enabled in Spline mode with a polygon of three or more vertices while
    // the step stays in range.
    void OnIncreaseSmoothing();
    void OnDecreaseSmoothing();
    void OnIncreaseTension();
    void OnDecreaseTension();
    void OnUpdateIncreaseSmoothing(CCmdUI* pCmdUI);
    void OnUpdateDecreaseSmoothing(CCmdUI* pCmdUI);
    void OnUpdateIncreaseTension(CCmdUI* pCmdUI);
    void OnUpdateDecreaseTension(CCmdUI* pCmdUI);

    // ---- state ----
    CPlanWheelTask m_wheelTask;
    CPlanGeometry m_geometry;
    CKvaDoc* m_pDoc = nullptr;
    CPlanObjList m_root;
    CPlanRuler* m_pRuler = nullptr;  // owned by the frame
    CTurnCtrl m_wheel;
    CPlanView* m_pTopPane = nullptr;   // owned by its row
    CPlanView* m_pElevPane = nullptr;  // no elevation row yet
    BOOL m_bRulerShown = FALSE;
    BOOL m_bSplit = FALSE;
    double m_dRatio = 1.0;
    int m_nMode = 1;
    int m_nPrevMode = 1;
    CWatchedPlanObjPtr m_pContextObj;
    CPlanView* m_pContextPane = nullptr;
    CPoint2D m_ptContext{0, 0};
    // Status texts: the angle in UTF-8; the position and size read-outs whole (the panes clip
    // what does not fit).
    QString m_szPosition;
    std::string m_szAngle;
    QString m_szSize;
    CBox3 m_objectExtents{0, 0, 0, 0, 0, 0};
    CBox3 m_sceneExtents{0, 0, 0, 0, 0, 0};
    BOOL m_bPrintObject = FALSE;
    BOOL m_bInSize = FALSE;
    BOOL m_bKeyboardMenu = FALSE;
    BOOL m_bLayoutChange = FALSE;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Hint 0 (a new scene, or object edit mode entered or left), and the hints whose work comes
    // with the plan objects.
    void OnNewRootHint(intptr_t nFlags);
    void OnStructureHint();
    void OnPlacementHint(void* pHint);
    void OnCurrentNodeHint();
    void OnShapeToolHint(void* pHint);
    void OnCameraHint(void* pHint);
    void OnDefaultHeightHint(void* pHint);
    // The current object recomputes itself from its node unless it stands for a root.
    void RecalcCurrentObject();
    // m_objectExtents from the current object's plan object; all 0 without one.
    void ComputeObjectExtents();
    // What a projection's splice found of the new objects' extents. The new objects stand at
    // the head of the root list up to firstOld; all and noCameras are the unions of their
    // extents over every kind and over every kind but cameras. valid is false where a point
    // was not a number (the plain walks are then used).
    struct ProjectedExtents {
        bool valid = false;
        CBox3 all = kEmptyBox;
        CBox3 noCameras = kEmptyBox;
        CPlanObjList::POSITION firstOld;
    };
    // AddObjects for a projection's list, whose every object comes after its children.
    ProjectedExtents AddProjectedObjects(CPlanObjList* pList);

    // Places the rows, the bars, the wheel and the corner box.
    void RecalcLayout();
    // One row: a pane with its vertical scroll bar (and in the top row the split box above it).
    struct Row {
        QWidget* pRow = nullptr;
        CPlanView* pPane = nullptr;
        QScrollBar* pVertBar = nullptr;
        QWidget* pSplitBox = nullptr;
    };
    // Lays the pane and its bars out in the row widget, put into the splitter at index nIndex.
    Row MakeRow(QWidget* pRow, CPlanView* pPane, int nIndex);
    void ShowSplitBox();
    Row* RowOf(const CPlanView* pPane);
    const Row* RowOf(const CPlanView* pPane) const;
    // The pane that a moved bar belongs to scrolls with it.
    void OnBarMoved(QScrollBar* pBar);

    CDocument* m_pDocument = nullptr;
    DWORD m_dwStyle = 0;
    // The word SetSplitState stored, given back until the next resize applies it.
    uint32_t m_nSplitState = 0;
    bool m_bSplitStatePending = false;
    bool m_bDestroying = false;
    QSplitter* m_pRows = nullptr;
    std::vector<Row> m_rows;
    QScrollBar* m_pHorzBar = nullptr;
    QWidget* m_pCorner = nullptr;
};
