/*
 * Stands in for a real plan object: its answers come from public fields that a test sets
 * beforehand, and its calls leave counts and copies the test reads afterwards. The box given at
 * construction stays fixed; movement goes into the placement's origin, and drawing, hit testing
 * and extents work on the sum of the two. A drag step therefore shows up in all three as soon as
 * ApplyStep has run. CancelDrag and Validate count the call and then hand over to the base class,
 * so its own handling still takes place.
 */
#pragma once

// A small plan object for the input and drag tests: a rectangle in plan coordinates moved by
// its placement's origin, which accepts or refuses a drag, records every vector and command it
// is given and draws its outline in black.

#include "plan/Plan.h"
#include "plan/PlanObj.h"
#include "plan/PlanObjList.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"

#include <vector>

namespace vireon::test {

class CDoubleObj : public CPlanObj {
public:
    // The body from (u0, v0) to (u1, v1) in the top pane's (x, z), heights h0 to h1.
    CDoubleObj(PlanObjKind kind, double u0, double v0, double u1, double v1, double h0 = 0, double h1 = 2)
        : CPlanObj(kIdentityFrame, CVector3{u1 - u0, h1 - h0, v1 - v0}), m_kind(kind), m_box{u0, h1, v1, u1, h0, v0}
    {
    }

    // With the default heights, a body from (0, 0) to (4, 3) covers x 0 to 4, y 0 to 2 and z 0 to
    // 3; an origin moved by (1, 0, 0) shifts x to 1 to 5.
    CBox3 Body() const { return OffsetBox(m_box, m_placement.O); }

    void Draw(CDC* pDC, CPlanView* pPane) override
    {
        const CBox3 b = Body();
        const POINT scroll = pPane->GetPictureScroll();
        POINT a;
        POINT c;
        if (pPane->m_nPane == kTopPane) {
            a = pPane->PlanToClient(b.minX, b.minZ);
            c = pPane->PlanToClient(b.maxX, b.maxZ);
        } else {
            // Heights grow upward but client y grows downward, so the largest height belongs to
            // the first corner.
            a = pPane->PlanToClient(b.minX, b.maxY);
            c = pPane->PlanToClient(b.maxX, b.minY);
        }
        pDC->SelectPen(RGB(0, 0, 0));
        pDC->SelectNullBrush();
        pDC->Rectangle(a.x + scroll.x, a.y + scroll.y, c.x + scroll.x, c.y + scroll.y);
        ++m_nDraws;
    }
    void Detach(CPlan* pPlan, BOOL bRedraw) override
    {
        // The count must come before the removal, since the object may not outlive that call.
        ++*m_pDetached;
        CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw);
    }
    PlanObjKind GetType() const override { return m_kind; }
    int HitTest(CPlanView* pPane, CPoint2D p, CVector3* pHitOffset) override
    {
        const CBox3 b = Body();
        const bool top = pPane->m_nPane == kTopPane;
        const double vMin = top ? b.minZ : b.minY;
        const double vMax = top ? b.maxZ : b.maxY;
        // The edges count as hits. The second coordinate of p is z in the top pane and height
        // elsewhere.
        if (p.x < b.minX || p.x > b.maxX || p.y < vMin || p.y > vMax)
            return 0;
        // A fixed offset, whatever the point, gives tests a known value to look for; a miss leaves
        // the caller's vector untouched.
        if (pHitOffset != nullptr)
            *pHitOffset = CVector3{0.5, 0, 0.25};
        return m_nPart;
    }
    BOOL GetExtents(CPlan*, CBox3* pBox, int nKindMask, BOOL bReset) override
    {
        // Each axis starts inverted, min 1 and max -1. The reset precedes the kind test, so an
        // object outside the mask still resets the box.
        if (bReset)
            *pBox = CBox3{1, -1, -1, -1, 1, 1};
        if ((nKindMask & m_kind) == 0)
            return FALSE;
        const CBox3 b = Body();
        WidenRange(pBox->minX, pBox->maxX, b.minX);
        WidenRange(pBox->minX, pBox->maxX, b.maxX);
        WidenRange(pBox->minY, pBox->maxY, b.minY);
        WidenRange(pBox->minY, pBox->maxY, b.maxY);
        WidenRange(pBox->minZ, pBox->maxZ, b.minZ);
        WidenRange(pBox->minZ, pBox->maxZ, b.maxZ);
        return TRUE;
    }
    BOOL OnBeginDrag(CPlan*, int nMode, UINT nKeyFlags, BOOL bFromRuler) override
    {
        // Recorded before the answer, so a refused drag counts too.
        ++m_nBegins;
        m_nBeginMode = nMode;
        m_nBeginFlags = nKeyFlags;
        m_bBeganOnRuler = bFromRuler;
        return m_bAccept ? TRUE : FALSE;
    }
    BOOL ComputeStep(CPlan*, CVector3 move, CVector3 normal, CVector3 axis) override
    {
        // The vectors are kept even when the step is refused, and nothing moves here.
        m_moves.push_back(move);
        m_normals.push_back(normal);
        m_axes.push_back(axis);
        return m_bCompute ? TRUE : FALSE;
    }
    void ApplyStep(CPlan*, CVector3 move, CVector3, CVector3) override { m_placement.O += move; }
    BOOL Rotate(CPlan*, CVector3, CVector3 axis, double angle) override
    {
        // Unlike ComputeStep, a refused rotation leaves no record.
        if (!m_bRotates)
            return FALSE;
        m_rotationAxes.push_back(axis);
        m_angles.push_back(angle);
        return TRUE;
    }
    // True once Validate has run, as that is where m_nEnds grows.
    BOOL EndDragCalled() const { return m_nEnds > 0; }
    void CancelDrag(CPlan* pPlan) override
    {
        ++m_nCancels;
        CPlanObj::CancelDrag(pPlan);
    }
    BOOL Validate(CPlan* pPlan) override
    {
        ++m_nEnds;
        return CPlanObj::Validate(pPlan);
    }
    void OnDblClk(int nPart, CPlanView* pPane) override
    {
        m_nDblClkPart = nPart;
        m_pDblClkPane = pPane;
    }
    UINT GetMenuId(int, CPlanView*) override { return m_nMenu; }
    UINT GetCursorId(int) override { return m_nCursor; }
    UINT GetHelpId(int) override { return kHelpPlanPosit; }
    BOOL GetPositionText(CPlanView*, QString& text) override
    {
        text = QStringLiteral("at %1").arg(m_placement.O.x);
        return TRUE;
    }
    BOOL GetSizeText(CPlanView*, QString& text) override
    {
        text = QStringLiteral("size");
        return TRUE;
    }
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override
    {
        m_pCommandPane = pPane;
        m_nCommand = nID;
        m_ptCommand = point;
    }
    void OnUpdateCommand(CPlanView*, CCmdUI* pCmdUI, CPoint2D) override
    {
        ++m_nUpdates;
        pCmdUI->Enable(TRUE);
    }

    PlanObjKind m_kind;
    CBox3 m_box;
    int m_nPart = 1;
    bool m_bAccept = true;
    bool m_bCompute = true;
    bool m_bRotates = false;
    UINT m_nMenu = 0;
    UINT m_nCursor = 0;
    int m_nBegins = 0;
    int m_nEnds = 0;
    int m_nCancels = 0;
    // Stays -1 until a drag begins, so mode 0 can be told from no call.
    int m_nBeginMode = -1;
    UINT m_nBeginFlags = 0;
    BOOL m_bBeganOnRuler = FALSE;
    int m_nDraws = 0;
    int m_nDblClkPart = 0;
    CPlanView* m_pDblClkPane = nullptr;
    CPlanView* m_pCommandPane = nullptr;
    UINT m_nCommand = 0;
    CPoint2D m_ptCommand{0, 0};
    int m_nUpdates = 0;
    std::vector<CVector3> m_moves, m_normals, m_axes, m_rotationAxes;
    std::vector<double> m_angles;
    int m_nOwnDetaches = 0;
    // Point this at a counter outside the object to read the count after Detach.
    int* m_pDetached = &m_nOwnDetaches;
};

// Attaches a new double to the plan and answers it (the plan's root list owns it).
inline CDoubleObj* AttachDouble(CPlan& plan, PlanObjKind kind, double u0, double v0, double u1, double v1)
{
    // The caller must drop this pointer once the object is detached.
    auto* object = new CDoubleObj(kind, u0, v0, u1, v1);
    object->Attach(&plan);
    return object;
}

} // namespace vireon::test
