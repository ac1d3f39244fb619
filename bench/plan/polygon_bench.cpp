// The polygon's costs as the outline grows. A drag step of a new vertex in Spline mode at 16
// subdivisions (the facing run, the insertion, the smoothing of the candidate and the feedback
// toggles) on outlines of 100 and 1 000 vertices must cost per vertex at 1 000 within 1.5× of
// that at 100; SmoothPolygon at 16 subdivisions per point at 10 000 vertices within 1.5× of
// that at 1 000.

#include "bench/plan/PlanBench.h"
#include "plan/Plan.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {


// A regular outline turning clockwise in (x, y), as the facing-run rule builds them.
std::vector<CPoint2D> Circle(int n, double r)
{
    std::vector<CPoint2D> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = -2 * std::numbers::pi * i / n;
        points[static_cast<size_t>(i)] = {r * std::cos(t), r * std::sin(t)};
    }
    return points;
}

// Builds the outline in the polygon through its own insertion: each vertex is a released drag.
void Fill(CPlan& plan, CPlanObjPolygon& polygon, const std::vector<CPoint2D>& points)
{
    for (size_t i = 1; i < points.size(); ++i) {
        polygon.SetPendingPoint(points[i]);
        polygon.m_nHitPart = kPolygonPendingPart;
        polygon.BeginDrag(&plan, kPlanModeSpline, 0, FALSE, FALSE);
        polygon.EndDrag(&plan);
    }
}

void BM_SplineDragStep(benchmark::State& state)
{
    planbench::App();
    const int n = static_cast<int>(state.range(0));
    CPlanObjPolygon::s_bSplineMode = TRUE;
    CPlanObjPolygon::s_nSubdivisions = 16;
    CPlan plan;
    if (planbench::OpenPlan(plan, 1280, 800) == nullptr) {
        state.SkipWithError("the plan could not be created");
        return;
    }
    const std::vector<CPoint2D> points = Circle(n, 20);
    auto* polygon = new CPlanObjPolygon(points[0], kTopPane);
    polygon->Attach(&plan);
    Fill(plan, *polygon, points);
    if (static_cast<int>(polygon->GetVertices().size()) != n) {
        state.SkipWithError("the outline was not built");
        return;
    }
    // A new vertex just outside the first edge, moved to and fro along it.
    const CPoint2D a = points[0];
    const CPoint2D b = points[1];
    polygon->SetPendingPoint({(a.x + b.x) / 2 * 1.05, (a.y + b.y) / 2 * 1.05});
    polygon->m_nHitPart = kPolygonPendingPart;
    planbench::RunDragSteps(state, plan, *polygon, kPlanModeSpline, 0, FALSE, CVector3{0, 0, 0.01});
    state.counters["per vertex"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SplineDragStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SmoothPolygon(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CPlanObjPolygon::s_nSubdivisions = 16;
    CPlanObjPolygon polygon({0, 0}, kTopPane);
    polygon.RebuildBasis();
    const std::vector<CPoint2D> points = Circle(n, 20);
    std::vector<CPoint2D> smoothed;
    for (auto _ : state) {
        polygon.SmoothPolygon(smoothed, points);
        benchmark::DoNotOptimize(smoothed.data());
    }
    state.counters["per point"] = benchmark::Counter(static_cast<double>(n) * 16,
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SmoothPolygon)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
