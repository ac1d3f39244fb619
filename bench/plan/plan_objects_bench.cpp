// The plan objects of a scene of N boxes under the root, each a positioned node with a six-face
// face set, at N = 1 000 and 10 000:
// - the rebuild's work: projection, moving the objects into a root list, every object's extents
//   (target: the time per object at 10 000 within 1.5× of that at 1 000);
// - drawing every outline of a fitted 1280 × 800 top pane through the device context, beside
//   one QPainter::drawLines call of the same client points into the same image (target: within
//   2×, and per object within 1.5× across the sizes);
// - the hover hit test at a point that hits nothing, walking the objects' outlines, beside a
//   flat loop of the same test over one array of the same segments (target: within 2×).

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "plan/PlanGeometry.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanProjector.h"
#include "platform/DC.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The six faces of a box from the origin to the corner (winding is of no matter to the plan).
std::unique_ptr<CFacesetNode> MakeBox(const CVector3& b)
{
    auto faceset = std::make_unique<CFacesetNode>();
    auto corner = [&](int i) { return CVector3{(i & 1) ? b.x : 0, (i & 2) ? b.y : 0, (i & 4) ? b.z : 0}; };
    const int sides[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& side : sides) {
        CVector3 v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = corner(side[k]);
        auto* face = new CFace;
        face->m_outer.SetVertices(4, v, false);
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}

// N boxes on a square grid, 3 metres apart.
std::unique_ptr<CRootNode> MakeScene(int n)
{
    auto root = std::make_unique<CRootNode>();
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int i = 0; i < n; ++i) {
        CFrame f = kIdentityFrame;
        f.O = {3.0 * (i % side), 0, 3.0 * (i / side)};
        auto posit = std::make_unique<CPositNode>();
        posit->SetFrame(f);
        AppendChildUnrecorded(*posit, MakeBox({2, 2.5, 1.5}));
        AppendChildUnrecorded(*root, std::move(posit));
    }
    return root;
}

// The rebuild's work: the projection, the objects moved into the root list, their extents.
void Rebuild(CRootNode* scene, CPlanObjList& root)
{
    CPlanProjector projector(scene, scene, kIdentityFrame, TRUE);
    projector.BuildFromRoot();
    root.SpliceAtHead(*projector.m_pList);
    projector.DeleteList();
    for (CPlanObj* o : root.GetChildren())
        o->GetExtents(nullptr, &o->m_extents, kAllKinds, TRUE);
}

// The projected objects of a scene in a root list, with their extents.
struct Projected {
    explicit Projected(int n) : scene(MakeScene(n)) { Rebuild(scene.get(), root); }
    ~Projected() { root.DeleteAll(nullptr, FALSE); }
    std::vector<CPlanObjPosit*> Posits()
    {
        std::vector<CPlanObjPosit*> out;
        for (CPlanObj* o : root.GetChildren())
            if (auto* p = dynamic_cast<CPlanObjPosit*>(o))
                out.push_back(p);
        return out;
    }
    std::unique_ptr<CRootNode> scene;
    CPlanObjList root;
};

CPlanGeometry FittedPane(CPlanObjList& root)
{
    CPlanGeometry g;
    g.SetPaneSize(kTopPane, kWidth, kHeight);
    CBox3 box = kEmptyBox;
    root.GetExtents(nullptr, &box, kAllKinds, TRUE);
    g.FitToExtent(box, box);
    return g;
}

void BM_Rebuild(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto scene = MakeScene(n);
    for (auto _ : state) {
        CPlanObjList root;
        Rebuild(scene.get(), root);
        root.DeleteAll(nullptr, FALSE);
    }
    state.counters["per object"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Rebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RepaintThroughTheDeviceContext(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Projected p(n);
    const CPlanGeometry g = FittedPane(p.root);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<POINT> points;
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        CDC dc(image);
        dc.SelectPen(RGB(0, 0, 255));
        for (CPlanObjPosit* posit : p.Posits()) {
            const auto& outline = posit->m_topOutline;
            points.resize(outline.size() * 2);
            g.SegmentsToClient(kTopPane, outline.data(), static_cast<int>(outline.size()), 0, 0, points.data());
            dc.PolyPolyline(points.data(), g_planCountTable, static_cast<int>(outline.size()));
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["per object"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepaintThroughTheDeviceContext)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Setup([](const benchmark::State&) { FillPlanCountTable(); });

void BM_RepaintWithOneDrawLinesCall(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Projected p(n);
    const CPlanGeometry g = FittedPane(p.root);
    std::vector<QLine> lines;
    for (CPlanObjPosit* posit : p.Posits()) {
        std::vector<POINT> points(posit->m_topOutline.size() * 2);
        g.SegmentsToClient(kTopPane, posit->m_topOutline.data(), static_cast<int>(posit->m_topOutline.size()), 0, 0,
                           points.data());
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            lines.emplace_back(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        QPainter painter(&image);
        painter.setPen(QColor(0, 0, 255));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RepaintWithOneDrawLinesCall)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HoverHitOverTheObjects(benchmark::State& state)
{
    Projected p(10000);
    const std::vector<CPlanObjPosit*> posits = p.Posits();
    const CPoint2D miss{-50, -50};
    const double t = 5 / 12.8;
    for (auto _ : state) {
        int part = 0;
        for (CPlanObjPosit* posit : posits)
            for (const PlanSegment& s : posit->m_topOutline)
                if (IsNearSegment(s, miss, t)) {
                    part = 2;
                    break;
                }
        benchmark::DoNotOptimize(part);
    }
}
BENCHMARK(BM_HoverHitOverTheObjects)->Unit(benchmark::kMicrosecond);

void BM_HoverHitFlatLoop(benchmark::State& state)
{
    Projected p(10000);
    std::vector<PlanSegment> all;
    for (CPlanObjPosit* posit : p.Posits())
        all.insert(all.end(), posit->m_topOutline.begin(), posit->m_topOutline.end());
    const CPoint2D miss{-50, -50};
    const double t = 5 / 12.8;
    for (auto _ : state) {
        bool hit = false;
        for (const PlanSegment& s : all)
            hit = hit || IsNearSegment(s, miss, t);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HoverHitFlatLoop)->Unit(benchmark::kMicrosecond);

} // namespace
