// The 3D view's camera reports while the user walks: hint 10 code 0 for the active camera and
// the repaint of both panes at 1280 × 800, with 10 and with 10 000 positioned objects on the
// plan. Cameras are drawn over the finished picture, so a report never draws the picture
// again and the 10 000 case must stay within 1.5× of the 10 case.

#include "bench/plan/PlanBench.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "plan/Plan.h"
#include "plan/PlanObj.h"
#include "plan/PlanObjCamera.h"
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

void BM_CameraReport(benchmark::State& state)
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
    // Splits the 800-pixel height in half; events are processed again so that the new layout is in
    // place before the visible rectangle is read.
    plan.SplitRow(kHeight / 2);
    QApplication::processEvents();
    // The smallest square grid that holds all objects: 10 gives side 4 and a step of a fifth of
    // the view width, 10 000 gives side 100. Rows use the same step, so the spacing is equal both
    // ways.
    const int side = static_cast<int>(std::ceil(std::sqrt(others)));
    const CPlanRect view = pane->GetVisibleRect();
    const double step = (view.uMax - view.uMin) / (side + 1);
    for (int i = 0; i < others; ++i) {
        // A half-width of step / 3 leaves a gap of a third of a step between neighbours; 0
        // segments selects the plain rectangle.
        auto* object = new CBenchObj(kPlanPosit, view.uMin + step * (1 + i % side), view.vMin + step * (1 + i / side),
                                     step / 3, 0);
        plan.m_root.AddHead(object);
        // AddHead is followed by an explicit extents call; TRUE resets the box before the object
        // widens it.
        object->GetExtents(&plan, &object->m_extents, kAllKinds, TRUE);
    }
    CCameraNode node;
    CFrame frame = kIdentityFrame;
    frame.O = {(view.uMin + view.uMax) / 2, 1.6, (view.vMin + view.vMax) / 2};
    node.SetFrame(frame);
    auto* camera = new CPlanObjCamera("Walker", frame, &node, nullptr, TRUE);
    plan.m_root.AddHead(camera);
    camera->GetExtents(&plan, &camera->m_extents, kAllKinds, TRUE);
    CPlanView* elevation = plan.GetElevationPane();
    // Painting both panes once here keeps the cost of the first full picture out of the timed
    // loop.
    for (CPlanView* p : {pane, elevation})
        if (p != nullptr) {
            p->Invalidate();
            p->repaint();
        }
    // The alternating sign moves the camera 0.05 out and back, so it never drifts from the middle
    // however many iterations run.
    double sign = 1;
    for (auto _ : state) {
        frame.O.x += sign * 0.05;
        // The node and the record receive the same frame before the report is sent, so the two
        // agree.
        node.SetFrame(frame);
        CameraHintRecord record;
        record.nCode = kCameraMovedByNavigation;
        record.pCamera = &node;
        record.frame = frame;
        plan.OnDocUpdate(nullptr, kHintCamera, &record);
        // repaint draws at once instead of queuing, which puts the painting inside the timed step.
        pane->repaint();
        if (elevation != nullptr)
            elevation->repaint();
        sign = -sign;
    }
    state.counters["objects"] = others;
    // Shows whether the elevation pane was painted too; times with one pane and with two are not
    // comparable.
    state.counters["panes"] = elevation != nullptr ? 2 : 1;
}

BENCHMARK(BM_CameraReport)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
