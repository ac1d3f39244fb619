#pragma once

// What the plan benchmarks share: the offscreen application, and a plan object that draws a
// rectangle or a closed outline of many segments and follows drag steps.

#include "plan/Plan.h"
#include "plan/PlanObj.h"
#include "plan/PlanObjList.h"
#include "plan/PlanView.h"
#include "platform/ControlBar.h"
#include "platform/DC.h"
#include "platform/FrameWnd.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace planbench {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "plan_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The plan window with its top pane at about width × height pixels, shown offscreen and given
// its first view; null when the window could not be made. The application (App) must exist
// before the plan is constructed.
inline CPlanView* OpenPlan(CPlan& plan, int width, int height)
{
    CCreateContext context;
    context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
    if (!plan.Create(nullptr, 2, 1, QSize(10, 10), &context, WS_CHILD | WS_VISIBLE, 59648))
        return nullptr;
    plan.resize(width + 40, height + 40);
    plan.show();
    QApplication::processEvents();
    CPlanView* pane = plan.GetTopPane();
    pane->OnInitialUpdate();
    return pane;
}

// The timed steps of a drag: the object dragged to and fro by step, each step followed by a
// repaint of pRepaint when there is one; the drag is cancelled at the end. A refused drag is
// reported as the benchmark's error.
inline void RunDragSteps(benchmark::State& state, CPlan& plan, CPlanObj& object, int nMode, UINT nKeyFlags,
                         BOOL bUpdateNow, CVector3 step, CPlanView* pRepaint = nullptr)
{
    if (!object.BeginDrag(&plan, nMode, nKeyFlags, bUpdateNow, FALSE)) {
        state.SkipWithError("the drag was refused");
        return;
    }
    const CVector3 normal{0, 1, 0};
    const CVector3 axis{1, 0, 0};
    double sign = 1;
    for (auto _ : state) {
        object.DragStep(&plan, step * sign, normal, axis);
        if (pRepaint != nullptr)
            pRepaint->repaint();
        sign = -sign;
    }
    object.CancelDrag(&plan);
}

// A rectangle in the top pane, or a closed outline of many segments about a centre.
class CBenchObj : public CPlanObj {
public:
    CBenchObj(PlanObjKind kind, double x, double z, double r, int nSegments)
        : CPlanObj(kIdentityFrame, CVector3{2 * r, 1, 2 * r}), m_kind(kind), m_x(x), m_z(z), m_r(r),
          m_nSegments(nSegments)
    {
    }
    void Draw(CDC* pDC, CPlanView* pPane) override
    {
        const POINT scroll = pPane->GetPictureScroll();
        const double cx = m_x + m_placement.O.x;
        const double cz = m_z + m_placement.O.z;
        pDC->SelectPen(RGB(0, 0, 0));
        pDC->SelectNullBrush();
        if (m_nSegments == 0) {
            const POINT a = pPane->PlanToClient(cx - m_r, cz - m_r);
            const POINT b = pPane->PlanToClient(cx + m_r, cz + m_r);
            pDC->Rectangle(a.x + scroll.x, a.y + scroll.y, b.x + scroll.x, b.y + scroll.y);
            return;
        }
        m_points.resize(static_cast<size_t>(m_nSegments) + 1);
        for (int i = 0; i <= m_nSegments; ++i) {
            const double t = 2 * std::numbers::pi * i / m_nSegments;
            const POINT p = pPane->PlanToClient(cx + m_r * std::cos(t), cz + m_r * std::sin(t));
            m_points[static_cast<size_t>(i)] = {p.x + scroll.x, p.y + scroll.y};
        }
        const DWORD count = static_cast<DWORD>(m_points.size());
        pDC->PolyPolyline(m_points.data(), &count, 1);
    }
    void Detach(CPlan* pPlan, BOOL bRedraw) override { CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw); }
    PlanObjKind GetType() const override { return m_kind; }
    BOOL GetExtents(CPlan*, CBox3* pBox, int nKindMask, BOOL bReset) override
    {
        if (bReset)
            *pBox = CBox3{1, -1, -1, -1, 1, 1};
        if ((nKindMask & m_kind) == 0)
            return FALSE;
        const double x = m_x + m_placement.O.x;
        const double z = m_z + m_placement.O.z;
        for (double u : {x - m_r, x + m_r})
            WidenRange(pBox->minX, pBox->maxX, u);
        for (double v : {z - m_r, z + m_r})
            WidenRange(pBox->minZ, pBox->maxZ, v);
        WidenRange(pBox->minY, pBox->maxY, 0);
        WidenRange(pBox->minY, pBox->maxY, 1);
        return TRUE;
    }
    BOOL OnBeginDrag(CPlan*, int, UINT, BOOL) override { return TRUE; }
    BOOL ComputeStep(CPlan*, CVector3, CVector3, CVector3) override { return TRUE; }
    void ApplyStep(CPlan*, CVector3 move, CVector3, CVector3) override { m_placement.O += move; }

private:
    PlanObjKind m_kind;
    double m_x, m_z, m_r;
    int m_nSegments;
    std::vector<POINT> m_points;
};

} // namespace planbench
