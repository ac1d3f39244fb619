// The shape tool's costs:
// - a drag step: a free rotation step rebuilds the tool's outline from the shape's faces into
//   the pending lists, recomputes its extents over every kind and redraws its masks. Shapes of
//   1 000 and 10 000 edges (prisms of many sides). Targets: the time per edge at 10 000 within
//   1.5× of that at 1 000, and a step of the 10 000-edge tool under 16 ms;
// - Add Shape from the command to the rebuilt plan, on a scene of 1 000 and of 10 000 objects
//   besides the room. Target: the total at 10 000 at most 15 times that at 1 000.

#include "doc/KvaDoc.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "platform/WinApp.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/ControlBar.h"
#include "platform/FrameWnd.h"

#include "bench/plan/PlanBench.h"
#include "bench/plan/PlanDocBench.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

using planbench::App;
using planbench::DocFixture;

// A prism of n sides has 6 n edges in its face loops (n walls of 4, two caps of n).
int SidesFor(int edges)
{
    return edges / 6;
}

struct Fixture {
    explicit Fixture(int edges)
    {
        const int n = SidesFor(edges);
        std::vector<CPoint2D> outline(static_cast<size_t>(n));
        // Clockwise seen from above, as the prism maker wants.
        for (int i = 0; i < n; ++i) {
            const double t = -2 * std::numbers::pi * i / n;
            outline[static_cast<size_t>(i)] = {std::cos(t), std::sin(t)};
        }
        shape = new CShapeDescription;
        ok = shape->BuildSolidPrism(outline.data(), n, 1.0) == 1;
        for (const CShapePart& part : shape->m_parts)
            for (const CShapeFace& face : part.m_faces)
                edgeCount += face.m_indexCount;
        CCreateContext context;
        context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
        ok = ok && plan.Create(nullptr, 2, 1, QSize(10, 10), &context, WS_CHILD | WS_VISIBLE, 59648) != FALSE;
        if (!ok)
            return;
        plan.resize(1320, 840);
        plan.show();
        QApplication::processEvents();
        plan.GetTopPane()->OnInitialUpdate();
        plan.Zoom(plan.m_geometry.m_dZoom / 40.0);
        const CVector3 middle{0, 0, 0};
        plan.GetTopPane()->EnsureVisible(&middle);
        const CFrame frame(CVector3{0, 0, 0}, kUnitX, kUnitY, kUnitZ);
        const CVector3 size{6, 2, 6};
        tool = new CPlanObjTool(&plan, frame, size, shape);
        manip = new CPlanObjManip(frame, size, tool);
        tool->Attach(&plan);
        manip->Attach(&plan);
    }
    ~Fixture()
    {
        plan.m_root.DeleteAll(nullptr, FALSE);
        if (shape != nullptr)
            shape->Release();
    }

    int appReady = (App(), 0);
    CShapeDescription* shape = nullptr;
    CPlan plan;
    CPlanObjTool* tool = nullptr;
    CPlanObjManip* manip = nullptr;
    int edgeCount = 0;
    bool ok = false;
};

void BM_ToolRotateStep(benchmark::State& state)
{
    g_PlanSettings.bGridActive = FALSE;
    Fixture f(static_cast<int>(state.range(0)));
    if (!f.ok) {
        state.SkipWithError("no tool");
        return;
    }
    f.manip->m_nHitPart = kManipFirstRod;
    f.manip->m_hitOffset = f.manip->m_placement.X * (f.manip->m_size.x / 2);
    planbench::RunDragSteps(state, f.plan, *f.manip, kPlanModeBuild, MK_CONTROL, FALSE, CVector3{0, 0, 0.5});
    state.counters["edges"] = f.edgeCount;
    state.counters["per edge"] = benchmark::Counter(static_cast<double>(f.edgeCount),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToolRotateStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AddShape(benchmark::State& state)
{
    g_PlanSettings.bGridActive = FALSE;
    DocFixture f(static_cast<int>(state.range(0)));
    if (!f.ok) {
        state.SkipWithError("no document");
        return;
    }
    CUndoManager* undo = GetCurrentUndoManager();
    const CFrame at{{2, 1, 3}, kUnitX, kUnitY, kUnitZ};
    for (auto _ : state) {
        state.PauseTiming();
        CreateShapeTool(&f.plan, at, CVector3{2, 2, 2}, nullptr);
        state.ResumeTiming();
        ApplyShape(&f.plan, 0);
        state.PauseTiming();
        if (CPlanObjTool::s_pCurrent != nullptr) {
            state.SkipWithError("Add Shape did nothing");
            break;
        }
        undo->Undo();
        f.doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AddShape)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
