#pragma once

#include "plan/PlanObj.h"

class CPlan;

// One of the two height guides: a horizontal line at a height (world Y, metres) drawn on the
// elevation pane with a hatched band on its outer side, and as a short hatched mark on the
// height ruler. The guides exist as a pair: both are created by CreateGuides and removed by
// RemoveGuides, and their presence flags and heights in PlanSettings follow them.
class CPlanObjGuide : public CPlanObj {
public:
    // The smallest spacing between the guides, and the smallest move a drag step applies.
    static constexpr double kMinSpacing = 0.01;
    static constexpr double kMinMove = 0.00256;

    // Registers the guide for its side.
    CPlanObjGuide(double height, BOOL bBottom);
    ~CPlanObjGuide() override;

    void DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler) override;
    void Draw(CDC* pDC, CPlanView* pPane) override;
    void Attach(CPlan* pPlan) override;
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return m_bBottom ? kPlanBottomGuide : kPlanTopGuide; }
    void DrawFeedback(CPlan* pPlan) override;
    int HitTestRuler(CPlanRulerView* pRuler, double height, int x) override;
    int HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset) override;
    // The visible width, a band of a few pixels around the height; FALSE: no scene content.
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    BOOL Validate(CPlan* pPlan) override;
    BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void CancelDrag(CPlan* pPlan) override;
    void OnRulerDblClk(int nPart, CPlanRulerView* pRuler) override;
    void OnDblClk(int nPart, CPlanView* pPane) override;
    CRect* GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler) override;
    CRect* GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D point) override;
    UINT GetMenuId(int nPart, CPlanView* pPane) override;
    void GetName(int nPart, std::string& text) override;
    UINT GetCursorId(int nPart) override;
    UINT GetHelpId(int nPart) override;
    BOOL GetRulerPositionText(CPlanRulerView* pRuler, QString& text) override;
    BOOL GetPositionText(CPlanView* pPane, QString& text) override;
    BOOL GetRulerSizeText(CPlanRulerView* pRuler, QString& text) override;
    BOOL GetSizeText(CPlanView* pPane, QString& text) override;
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override;
    void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point) override;

    // Sets the height and this side's settings height.
    void SetHeight(double height);
    // The other registered guide, null when it does not exist.
    CPlanObjGuide* Other() const;

    // The registered guides of the two sides, null when that guide does not exist.
    static CPlanObjGuide* s_pTop;
    static CPlanObjGuide* s_pBottom;

    double m_dHeight;
    BOOL m_bBottom;
    double m_dPending = 0.0;
    double m_dSaved = 0.0;
    double m_dRemainder = 0.0;
    CPlanObjGuide* m_pPartner = nullptr;

private:
    double& OwnSetting() const;
    double& OtherSetting() const;
    // Four pixels in plan units.
    static double BandLength(CPlan* pPlan);
};

// Removes any guide that exists, then makes and attaches the top guide and the bottom guide.
void CreateGuides(CPlan* pPlan, double dTop, double dBottom);
// Detaches both guides, each when it exists.
void RemoveGuides(CPlan* pPlan);
// Both guides invalidated, their extents recomputed, and invalidated again.
void RefreshGuides(CPlan* pPlan);
