#pragma once

#include "plan/PlanGeometry.h"
#include "platform/HandlerSlot.h"
#include "platform/KeptPicture.h"
#include "platform/View.h"

class CDC;
class CPlan;

// A plan pane: the top pane shows the plan from above (x across, z down), the elevation pane
// from the side (x across, height up). The pane is a plain window; its plan owns the scroll
// bars, and the pane maps the scroll-view calls onto its row's bars. It keeps its finished
// picture, draws only what became stale, and shifts the picture when it scrolls.
class CPlanView : public CView, public CHandlerSlot {
public:
    CPlanView();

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
    POINT GetPictureScroll() const { return m_ptPicture; }

    // ---- the kept picture ----
    void InvalidateRect(const CRect* pRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();
    const CKeptPicture& GetPicture() const { return m_picture; }

    CPlan* m_pPlan = nullptr;
    int m_nPane = kTopPane;
    BOOL m_bInitialized = FALSE;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Moves the picture to the bars' positions.
    void FollowScrollBars();

    CKeptPicture m_picture;
    // The scroll position the kept picture is drawn at.
    POINT m_ptPicture;
};

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
