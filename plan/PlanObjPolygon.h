#pragma once

#include "plan/PlanObj.h"

#include <vector>

// The Polygon context menu and its commands.
inline constexpr UINT kPolygonMenu = 171;
// The hit part of a press on empty plan that drags a new vertex.
inline constexpr int kPolygonPendingPart = -4;

// The outline drawn on the plan in Polygon and Spline mode, vertex by vertex, before it is
// turned into a shape. It lies in the pane where it was started (top: plan x and z; elevation:
// plan x and y) and is drawn, hit and extended only there. A new or moved point goes into the
// outline at the run of edges that faces it, replacing the vertices it hides, so the outline
// stays a simple closed loop that turns one way however the user clicks. There is at most one,
// the current polygon; the plan's root list owns it and no scene node stands behind it.
class CPlanObjPolygon : public CPlanObj {
public:
    CPlanObjPolygon(CPoint2D first, int nPane);
    CPlanObjPolygon() : CPlanObjPolygon(CPoint2D{0, 0}, 0) {}
    ~CPlanObjPolygon() override;

    // ---- class-wide state: the one polygon and the spline settings (never stored) ----
    static CPlanObjPolygon* s_pCurrent;
    static BOOL s_bSplineMode;
    static double s_dBias;
    static double s_dTension;
    static int s_nSubdivisions;
    static constexpr int kMaxSubdivisions = 16;
    static constexpr double kMaxTension = 100.0;
    static constexpr double kTensionStep = 5.0;

    // ---- operations ----
    // The point a press on empty plan in the polygon's pane starts dragging.
    void SetPendingPoint(CPoint2D point) { m_pending = point; }
    // Deletes the vertex of hit part nPart (1-based); never the last one.
    void DeleteVertex(int nPart, CPlanView* pPane);
    const std::vector<CPoint2D>& GetVertices() const { return m_vertices; }
    const std::vector<CPoint2D>& GetSmoothed() const { return m_smoothed; }
    int GetPane() const { return m_nPane; }

    // ---- spline smoothing ----
    // The spline point i of segment s of an outline, from this polygon's basis table.
    CPoint2D EvalSplinePoint(const std::vector<CPoint2D>& outline, int s, int i) const;
    // Replaces buffer with the smoothed outline: m × n points and the first again at the end.
    void SmoothPolygon(std::vector<CPoint2D>& buffer, const std::vector<CPoint2D>& outline) const;
    void RebuildBasis();
    // The vertices smoothed into the smoothed outline.
    void SmoothVertices() { SmoothPolygon(m_smoothed, m_vertices); }
    void GetSmoothedExtents(CBox3* pBox) const;
    // Turns the outline into a shape tool (kind 0 solid, 1 walls, 2 room, 3 pyramid). TRUE: the
    // polygon is gone and the new tool exists. FALSE: the shape could not be made and nothing
    // changed.
    BOOL MakeShape(CPlan* pPlan, int nKind);

    // The spline commands; each re-smooths and redraws the current polygon.
    static void SetSplineMode(CPlan* pPlan, BOOL bOn);
    static void IncreaseSmoothing(CPlan* pPlan);
    static void DecreaseSmoothing(CPlan* pPlan);
    static void IncreaseTension(CPlan* pPlan);
    static void DecreaseTension(CPlan* pPlan);

    // ---- overridden operations ----
    void Draw(CDC* pDC, CPlanView* pPane) override;
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanPolygon; }
    // The whole figure of the present drag state, toggled in the polygon's own pane.
    void DrawFeedback(CPlan* pPlan) override;
    int HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset) override;
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    BOOL Validate(CPlan* pPlan) override;
    BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void CancelDrag(CPlan* pPlan) override;
    void OnDblClk(int nPart, CPlanView* pPane) override;
    CRect* GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D point) override;
    UINT GetMenuId(int nPart, CPlanView* pPane) override;
    void GetName(int nPart, std::string& text) override;
    UINT GetCursorId(int nPart) override;
    UINT GetHelpId(int) override { return kHelpPlanPolygon; }
    BOOL GetPositionText(CPlanView* pPane, QString& text) override;
    BOOL GetSizeText(CPlanView*, QString&) override { return FALSE; }
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override;
    void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point) override;

private:
    // The figure of the drag: marks, the shown outline and, in Spline mode, its curve.
    void DrawDragFigure(CDC* pDC, CPlanView* pPane) const;
    bool IsOwnPane(const CPlanView* pPane) const;
    // A plan point of the polygon's plane widened into a box's plan axes.
    void WidenBox(CBox3& box, const CPoint2D& p) const;
    void Resmooth();
    void ShowPolygonProperties(CPlanView* pPane);

    std::vector<CPoint2D> m_vertices;
    int m_nPane = 0;
    std::vector<CPoint2D> m_smoothed;
    std::vector<double> m_basis;
    std::vector<CPoint2D> m_candidateSmoothed;
    int m_nShownIndex = 0;
    int m_nCandidateIndex = 0;
    std::vector<CPoint2D> m_shown;
    std::vector<CPoint2D> m_candidate;
    CPoint2D m_pending{0, 0};
    CPoint2D m_candidatePoint{0, 0};
    BOOL m_bShownRun = FALSE;
    BOOL m_bCandidateRun = FALSE;
    int m_nShownFirst = -1;
    int m_nCandidateFirst = -1;
    int m_nShownLast = -1;
    int m_nCandidateLast = -1;
    CPoint2D m_snapRemainder{0, 0};
    CPoint2D m_startPosition{0, 0};
    // Where a moved vertex stood in the outline, so that a cancelled drag puts it back there.
    int m_nStartIndex = -1;
};

// The Beta-spline blending table of n entries per weight, B0 … B3 one after the other; empty
// for n ≤ 0.
std::vector<double> BetaSplineBasis(int n, double b1, double b2);
// Puts p into an outline at the facing run (first, last) and returns its index there.
int InsertPointInRun(std::vector<CPoint2D>& outline, int first, int last, CPoint2D p);
// Rebuilds the current polygon's basis table and its smoothed outline; the caller checks first
// that a current polygon exists.
void ResmoothCurrentPolygon();
