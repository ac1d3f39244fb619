// One drag step of a plan object whose outline has 1000 segments: DragStep with its two
// feedback toggles and the repaint of a 1280 × 800 top pane, with 10 and with 10 000 other
// positioned objects on the plan. The step never draws the finished picture again, so the
// 10 000 case must stay within 1.5× of the 10 case.

#include "bench/plan/PlanBench.h"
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
#include <memory>
#include <numbers>
#include <vector>

namespace {

using planbench::App;
using planbench::CBenchObj;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

void BM_DragStep(benchmark::State& state)
{
    App();
    const int others = static_cast<int>(state.range(0));
    CPlan plan;
    CCreateContext context;
    context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
    if (!plan.Create(nullptr, 2, 1, QSize(10, 10), &context, WS_CHILD | WS_VISIBLE, 59648)) {
        state.SkipWithError("the plan could not be created");
        return;
    }
    plan.resize(kWidth + 40, kHeight + 40);
    plan.show();
    QApplication::processEvents();
    CPlanView* pane = plan.GetTopPane();
    pane->OnInitialUpdate();
    // The other objects on a grid across the view.
    const int side = static_cast<int>(std::ceil(std::sqrt(others)));
    const CPlanRect view = pane->GetVisibleRect();
    const double step = (view.uMax - view.uMin) / (side + 1);
    for (int i = 0; i < others; ++i) {
        auto* object = new CBenchObj(kPlanPosit, view.uMin + step * (1 + i % side), view.vMin + step * (1 + i / side),
                                     step / 3, 0);
        plan.m_root.AddHead(object);
        object->GetExtents(&plan, &object->m_extents, kAllKinds, TRUE);
    }
    auto* dragged = new CBenchObj(kPlanTopGuide, (view.uMin + view.uMax) / 2, (view.vMin + view.vMax) / 2,
                                  (view.uMax - view.uMin) / 8, 1000);
    dragged->Attach(&plan);
    pane->Invalidate();
    pane->repaint();
    if (!dragged->BeginDrag(&plan, kPlanModeObject, 0, TRUE, FALSE)) {
        state.SkipWithError("the drag was refused");
        return;
    }
    const CVector3 normal{0, 1, 0};
    const CVector3 axis{1, 0, 0};
    double sign = 1;
    for (auto _ : state) {
        dragged->DragStep(&plan, CVector3{sign * 0.05, 0, 0}, normal, axis);
        pane->repaint();
        sign = -sign;
    }
    dragged->CancelDrag(&plan);
    state.counters["objects"] = others;
}

BENCHMARK(BM_DragStep)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
