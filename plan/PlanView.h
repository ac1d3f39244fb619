#pragma once

#include "plan/PlanGeometry.h"
#include "plan/PlanObj.h"
#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/KeptPicture.h"
#include "platform/View.h"

#include <functional>

class CDC;
class CShapeDescription;
class CPlan;
class CGroupNode;
class CPaneInputFilter;
class CPositNode;

// The read-outs of the pane: a value with two decimals, its hundredths rounded half up with the
// carry into the whole part; "-" only for a negative value whose whole part is 0.
QString FormatPlanValue(double value, bool bSigned);
// "x x z" of a position, "w x h" of a size.
QString FormatPlanPair(double a, double b, bool bSigned);
// The key flags (MK_LBUTTON, MK_RBUTTON, MK_SHIFT, MK_CONTROL) of a mouse event.
UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// What a rectangle dragged out in Build mode makes: nothing (below the minimum extent), the
// "too small" message, or a shape tool of this local frame (in plan coordinates) and size.
struct NewShapePlacement {
    enum Outcome { kNothing, kTooSmall, kMade } nOutcome = kNothing;
    CFrame frame = kIdentityFrame;
    CVector3 size{0, 0, 0};
};
// The placement for a pane (0 top, 1 elevation), the snapped plan rectangle, a shape's
// proportions and keep flag; the plan's default box is updated as the rectangle says.
NewShapePlacement ComputeNewShape(int nPane, const CPlanRect& rect, const CVector3& scale, bool bKeep,
                                  CBox3& defaultBox);

// A plan pane: the top pane shows the plan from above (x across, z down), the elevation pane
// from the side (x across, height up). The pane is a plain window; its plan owns the scroll
// bars, and the pane maps the scroll-view calls onto its row's bars. It keeps its finished
// picture, draws only what became stale, and shifts the picture when it scrolls.
class CPlanView : public CView, public CHandlerSlot, public CDropTarget {
public:
    CPlanView();
    ~CPlanView() override;

    // What the pane's input is doing.
    enum class InputState { Idle, ObjectDrag, EmptyPress, KeyStep };

    // The plan that owns the pane; given at creation.
    void SetPlan(CPlan* pPlan) { m_pPlan = pPlan; }
    CPlan* GetPlan() const { return m_pPlan; }

    void OnInitialUpdate() override;
    // Passes the document's hints to the plan: only from the top pane, and only hints that no
    // plan pane sent.
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The first view of the pane (initial update only).
    void UpdateScrollSizes();
    // The visible box keeps its centre and the zoom.
    void OnSize(UINT nType, int cx, int cy);
    // The grid, then the plan objects.
    void OnDraw(CDC* pDC);
    // Scrolls the picture by the change and moves the visible box with the scroll position.
    // Returns whether the position changed.
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    // Moves the visible box so that the world point lies inside this pane.
    void EnsureVisible(const CVector3* pPoint);
    // The axis perpendicular to the pane's plane before the plan orientation applies.
    CVector3 GetPlanNormalAxis() const;

    // ---- conversions of this pane ----
    int LengthToPixels(double d) const;
    double PixelsToLength(int px) const;
    int PlanToClientX(double u) const;
    int PlanToClientY(double v) const;
    POINT PlanToClient(double u, double v) const;
    POINT PlanToClient(const CPoint2D& p) const;
    CPoint2D ClientToPlan(int x, int y) const;
    CPoint2D ClientToPlan(const POINT& p) const;
    CRect RectToClient(const CPlanRect& r) const;
    CPlanRect BoxToRect(const CBox3& b) const { return CPlanGeometry::BoxToRect(m_nPane, b); }
    CPlanRect GetVisibleRect() const;
    CPlanRect GetExtentRect() const;
    void PointsToClient(POINT* out, const CPoint2D* in, int n, int dx, int dy) const;
    void SegmentsToClient(const PlanSegment* segments, int n, int dx, int dy, POINT* out) const;
    CPlanView* GetOtherPane() const;
    // A plan point's two coordinates in this pane, (x, z) in the top pane and (x, y) in the
    // elevation pane, and back; SetPlanCoords leaves the third coordinate as it is.
    void GetPlanCoords(CPoint2D& out, const CVector3& p) const
    {
        out = m_nPane == kTopPane ? CPoint2D{p.x, p.z} : CPoint2D{p.x, p.y};
    }
    void SetPlanCoords(CVector3& p, const CPoint2D& q) const
    {
        p.x = q.x;
        (m_nPane == kTopPane ? p.z : p.y) = q.y;
    }
    const CFrame& GetOrientation() const;

    // ---- the scroll view on the plan's bars ----
    // Range 0 … total − page, the page step and a single step.
    void SetScrollSizes(CSize sizeTotal, CSize sizePage, CSize sizeLine);
    // Sets the positions and moves the picture with them.
    void ScrollToPosition(POINT pt);
    // Sets one bar's position (SB_HORZ 0, SB_VERT 1) without moving anything.
    void SetScrollPos(int nBar, int nPos);
    POINT GetScrollPosition() const;
    // The scroll position the kept picture is drawn at: the bars' until the user moves one.
    POINT GetPictureScroll() const { return m_bPrintOffset ? m_ptPrintOffset : m_ptPicture; }
    // While a page is printed the pane answers the page's offset as its scroll position, so
    // that drawing through the pane lands in its frame on the page; null ends it. The scroll
    // bars and the picture are not touched.
    void SetPrintOffset(const POINT* pOffset)
    {
        m_bPrintOffset = pOffset != nullptr;
        m_ptPrintOffset = pOffset != nullptr ? *pOffset : POINT{0, 0};
    }
    // The shared horizontal bar moved by the other pane: the picture follows it, repainted now.
    void FollowHorizontalScroll();

    // ---- mouse input ----
    void OnLButtonDown(UINT nKeyFlags, POINT point);
    void OnLButtonUp(UINT nKeyFlags, POINT point);
    void OnMouseMove(UINT nKeyFlags, POINT point);
    void OnLButtonDblClk(UINT nKeyFlags, POINT point);
    void OnRButtonDown(UINT nKeyFlags, POINT point);
    // (−1, −1) for the menu key.
    void OnContextMenu(POINT ptScreen);
    // The cursor for the hovered part or the mode.
    BOOL OnSetCursor();
    void OnCancelMode();
    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    void ShowSizeFeedback(UINT nKeyFlags, POINT point);
    void PanStep(UINT nKeyFlags, POINT point);
    // ---- keyboard input; key is a virtual-key code ----
    void OnKeyDown(UINT nKey, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nKey, UINT nRepCnt, UINT nFlags);
    // ---- tracking on release ----
    // Normalises the rectangle and adds one pixel right and bottom, in place, then draws it with
    // R2_NOTXORPEN, the black pen and no brush.
    void DrawTrackRect(CDC* pDC, CRect* pRect);
    void TrackSelectRect(UINT nKeyFlags, POINT point);
    void TrackNewShape(UINT nKeyFlags, POINT point);
    void TrackPolygonClick(UINT nKeyFlags, POINT point);
    void TrackZoom(UINT nKeyFlags, POINT point);
    void TrackMovePlan(UINT nKeyFlags, POINT point);
    // The shape tool of the document's current shape at the client point, with the
    // proportions of pShape; message 222 when it would leave the scene limits.
    void InsertShapeAt(CShapeDescription* pShape, POINT point);

    // The object drag and the key step, driven by the input filter while they run.
    void DragMouseStep(POINT point);
    void EndObjectDrag();
    void CancelObjectDrag();
    // Both end the drag: the object ends or cancels it, the capture goes and the status line
    // reads ready again.
    void FinishObjectDrag(BOOL bCancel);
    void KeyStep(UINT nKey, bool bRepeat);
    void EndKeyStep();
    void CancelKeyStep();
    // Cancel mode: whatever press, drag or step runs is cancelled.
    void CancelInput();

    // ---- drops and tooltips ----
    // The answer to a drag over the pane: the same everywhere in it (DROP_REFUSED, DROP_COPY
    // or DROP_MOVE).
    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;
    // A scene opens, a shape becomes the tool at the point, an object goes into the current
    // node at the point. The query's rules are applied again with the keys held now.
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag) override;
    // The query's answer for a drag of that kind, path and node with Ctrl held or not.
    int QueryDrop(int nKind, const QString& path, CSceneNode* pNode, BOOL bCtrl) const;
    // Puts the node into the target with its content centred on the drop point (plan
    // coordinates); FALSE and message 222 when it would leave the scene limits. A node that
    // belongs to no scene is deleted then.
    BOOL PlaceDroppedObject(CPositNode* pNode, CGroupNode* pTarget, const char* pszName, BOOL bCopy, CPoint2D point);
    // The hovered object's tool at a client point: 1 with its rectangle, or -1 for none.
    int OnToolHitTest(POINT point, CRect* pRect);
    // The hovered object's name, TRUE when there is one.
    BOOL OnToolTipNeedText(QString& text);

    InputState GetInputState() const { return m_nState; }
    BOOL HasCapture() const { return m_bCapture; }
    void ReleaseCapture() { m_bCapture = FALSE; }
    // The cursor the pane shows now.
    QCursor GetPaneCursor() const { return cursor(); }
    UINT GetCursorId() const { return m_nCursorId; }

    // ---- the feedback list ----
    // Draws through a recording context prepared for the picture's scroll position and the
    // mode R2_NOTXORPEN; the shape is toggled in the list and the window updated.
    void ToggleFeedback(const std::function<void(CDC& dc)>& draw);
    void ClearFeedback();
    size_t GetFeedbackCount() const { return m_picture.m_feedback.GetCount(); }

    // ---- the kept picture ----
    void InvalidateRect(const CRect* pRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    const CKeptPicture& GetPicture() const { return m_picture; }

    CPlan* m_pPlan = nullptr;
    int m_nPane = kTopPane;
    POINT m_ptLast{0, 0};
    POINT m_ptAnchor{0, 0};
    POINT m_ptTrack{0, 0};
    POINT m_ptPan{0, 0};
    BOOL m_bInitialized = FALSE;
    CWatchedPlanObjPtr m_pHoverObj;
    UINT m_nHoverCursor = 0;
    int m_nHoverPart = 0;
    QString m_szTip;
    BOOL m_bHoverChanged = FALSE;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class CPaneInputFilter;
    // The status texts from the object: position and size, each when it has one.
    void FillTextsFrom(CPlanObj* pObject);
    // A dropped shape becomes the shape tool at the client point.
    void DropShapeAt(const QPoint& pt);
    // Shows a cursor resource (0: the standard arrow).
    void ShowCursor(UINT nID);
    // The input filter runs while the pane is not idle.
    void StartInputFilter();
    void StopInputFilter();
    void EraseBand();

    InputState m_nState = InputState::Idle;
    BOOL m_bCapture = FALSE;
    bool m_bBandShown = false;
    UINT m_nCursorId = 0;
    CWatchedPlanObjPtr m_pDragObj;
    CPaneInputFilter* m_pFilter = nullptr;

    // Moves the picture to the bars' positions.
    void FollowScrollBars();

    CKeptPicture m_picture;
    // The scroll position the kept picture is drawn at.
    POINT m_ptPicture;
    bool m_bPrintOffset = false;
    POINT m_ptPrintOffset{0, 0};
};

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
