// One drag step of a plan object whose outline has 1000 segments: DragStep with its two
// feedback toggles and the repaint of a 1280 × 800 top pane, with 10 and with 10 000 other
// positioned objects on the plan; and the same step of a new vertex of a 100-vertex spline
// outline. The step never draws the finished picture again, so each 10 000 case must stay
// within 1.5× of its 10 case.

#include "bench/plan/PlanBench.h"
#include "plan/Plan.h"
#include "plan/PlanObj.h"
#include "plan/PlanObjList.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanView.h"
#include "platform/ControlBar.h"
#include "platform/DC.h"
#include "platform/FrameWnd.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using planbench::CBenchObj;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The plan of the benchmark with the other objects on a grid across the view.
CPlanView* OpenPlanWithOthers(CPlan& plan, int others)
{
    CPlanView* pane = planbench::OpenPlan(plan, kWidth, kHeight);
    if (pane == nullptr)
        return nullptr;
    const int side = static_cast<int>(std::ceil(std::sqrt(others)));
    const CPlanRect view = pane->GetVisibleRect();
    const double step = (view.uMax - view.uMin) / (side + 1);
    for (int i = 0; i < others; ++i) {
        auto* object = new CBenchObj(kPlanPosit, view.uMin + step * (1 + i % side), view.vMin + step * (1 + i / side),
                                     step / 3, 0);
        plan.m_root.AddHead(object);
        object->GetExtents(&plan, &object->m_extents, kAllKinds, TRUE);
    }
    return pane;
}

void BM_DragStep(benchmark::State& state)
{
    planbench::App();
    const int others = static_cast<int>(state.range(0));
    CPlan plan;
    CPlanView* pane = OpenPlanWithOthers(plan, others);
    if (pane == nullptr) {
        state.SkipWithError("the plan could not be created");
        return;
    }
    const CPlanRect view = pane->GetVisibleRect();
    auto* dragged = new CBenchObj(kPlanTopGuide, (view.uMin + view.uMax) / 2, (view.vMin + view.vMax) / 2,
                                  (view.uMax - view.uMin) / 8, 1000);
    dragged->Attach(&plan);
    pane->Invalidate();
    pane->repaint();
    planbench::RunDragSteps(state, plan, *dragged, kPlanModeObject, 0, TRUE, CVector3{0.05, 0, 0}, pane);
    state.counters["objects"] = others;
}

// The same step for a new vertex of a 100-vertex spline outline: the polygon's feedback and the
// repaint.
void BM_PolygonDragStep(benchmark::State& state)
{
    planbench::App();
    const int others = static_cast<int>(state.range(0));
    CPlanObjPolygon::s_bSplineMode = TRUE;
    CPlanObjPolygon::s_nSubdivisions = 16;
    CPlan plan;
    CPlanView* pane = OpenPlanWithOthers(plan, others);
    if (pane == nullptr) {
        state.SkipWithError("the plan could not be created");
        return;
    }
    const CPlanRect view = pane->GetVisibleRect();
    const double cx = (view.uMin + view.uMax) / 2;
    const double cz = (view.vMin + view.vMax) / 2;
    const double r = (view.uMax - view.uMin) / 8;
    constexpr int kVertices = 100;
    auto* polygon = new CPlanObjPolygon(CPoint2D{cx + r, cz}, kTopPane);
    polygon->Attach(&plan);
    for (int i = 1; i < kVertices; ++i) {
        const double t = -2 * std::numbers::pi * i / kVertices;
        polygon->SetPendingPoint({cx + r * std::cos(t), cz + r * std::sin(t)});
        polygon->m_nHitPart = kPolygonPendingPart;
        polygon->BeginDrag(&plan, kPlanModeSpline, 0, FALSE, FALSE);
        polygon->EndDrag(&plan);
    }
    pane->Invalidate();
    pane->repaint();
    polygon->SetPendingPoint({cx + r * 1.05, cz - r * 0.03});
    polygon->m_nHitPart = kPolygonPendingPart;
    planbench::RunDragSteps(state, plan, *polygon, kPlanModeSpline, 0, TRUE, CVector3{0.05, 0, 0}, pane);
    state.counters["objects"] = others;
}

BENCHMARK(BM_DragStep)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PolygonDragStep)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
