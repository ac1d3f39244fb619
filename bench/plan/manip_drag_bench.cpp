// Manipulator drag steps of the current object, a room holding boxes whose outlines add up to
// 1 000 and to 10 000 segments:
// - a plain move step of the room with its descendants: it shifts boxes and reuses masks and
//   rebuilds no outline (target: the step at 10 000 within 1.5× of the step at 1 000);
// - a free rod rotation step, which rebuilds the subtree's outlines through one projection
//   (target: the time per segment at 10 000 within 1.5× of that at 1 000).
// The repaint side of a drag step is measured by plan_drag_bench.

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanProjector.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/ControlBar.h"
#include "platform/FrameWnd.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "manip_drag_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::unique_ptr<CFacesetNode> MakeBox(const CVector3& lo, const CVector3& hi)
{
    auto faceset = std::make_unique<CFacesetNode>();
    auto corner = [&](int i) {
        return CVector3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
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

// A room under the root holding boxes, each its own positioned object, on a square grid.
struct Scene {
    explicit Scene(int boxes)
    {
        root = std::make_unique<CRootNode>();
        auto r = std::make_unique<CPositNode>();
        r->SetFrame(kIdentityFrame);
        room = r.get();
        const int side = static_cast<int>(std::ceil(std::sqrt(boxes)));
        AppendChildUnrecorded(*room, MakeBox({-1, 0, -1}, {3.0 * side, 3, 3.0 * side}));
        for (int i = 0; i < boxes; ++i) {
            CFrame f = kIdentityFrame;
            f.O = {3.0 * (i % side), 0, 3.0 * (i / side)};
            auto posit = std::make_unique<CPositNode>();
            posit->SetFrame(f);
            AppendChildUnrecorded(*posit, MakeBox({0, 0, 0}, {2, 2.5, 1.5}));
            AppendChildUnrecorded(*room, std::move(posit));
        }
        AppendChildUnrecorded(*root, std::move(r));
    }
    std::unique_ptr<CRootNode> root;
    CPositNode* room = nullptr;
};

struct Fixture {
    explicit Fixture(int boxes) : scene(boxes)
    {
        App();
        CCreateContext context;
        context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
        ok = plan.Create(nullptr, 2, 1, QSize(10, 10), &context, WS_CHILD | WS_VISIBLE, 59648) != FALSE;
        if (!ok)
            return;
        plan.resize(1320, 840);
        plan.show();
        QApplication::processEvents();
        plan.GetTopPane()->OnInitialUpdate();
        plan.m_nMode = kPlanModeObject;
        CPlanProjector projector(scene.root.get(), scene.room, kIdentityFrame, TRUE);
        projector.BuildFromRoot();
        plan.AddObjects(projector.m_pList);
        projector.DeleteList();
        current = CPlanObjPosit::FindCurrentPlanObj(&plan);
        if (current == nullptr) {
            ok = false;
            return;
        }
        const double side = std::ceil(std::sqrt(boxes)) * 3.0;
        plan.ZoomToBox(400.0 / side, {side / 2, 1.5, side / 2});
        plan.UpdateScrollBars();
        ok = current->MakeManipulator(&plan) != FALSE && CPlanObjManip::s_pCurrent != nullptr;
        manip = CPlanObjManip::s_pCurrent;
        for (CPlanObj* o : plan.m_root.GetChildren())
            if (auto* p = dynamic_cast<CPlanObjPosit*>(o))
                segments += static_cast<int>(p->m_topOutline.size());
    }
    ~Fixture() { plan.m_root.DeleteAll(nullptr, FALSE); }

    Scene scene;
    CPlan plan;
    CPlanObjPosit* current = nullptr;
    CPlanObjManip* manip = nullptr;
    int segments = 0;
    bool ok = false;
};

// Boxes of 8 top segments each, with the room's own 8: about 1 000 and 10 000 segments.
int BoxesFor(int segments)
{
    return segments / 8 - 1;
}

void BM_MoveStep(benchmark::State& state)
{
    g_PlanSettings.bGridActive = FALSE;
    Fixture f(BoxesFor(static_cast<int>(state.range(0))));
    if (!f.ok) {
        state.SkipWithError("no manipulator");
        return;
    }
    f.manip->m_nHitPart = kManipMovePoint;
    f.manip->m_hitOffset = {0, 0, 0};
    if (!f.manip->BeginDrag(&f.plan, kPlanModeObject, MK_CONTROL, FALSE, FALSE)) {
        state.SkipWithError("the drag was refused");
        return;
    }
    const CVector3 normal{0, 1, 0};
    const CVector3 axis{1, 0, 0};
    double sign = 1;
    for (auto _ : state) {
        f.manip->DragStep(&f.plan, CVector3{sign * 0.05, 0, 0}, normal, axis);
        sign = -sign;
    }
    f.manip->CancelDrag(&f.plan);
    state.counters["segments"] = f.segments;
}
BENCHMARK(BM_MoveStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RotateStep(benchmark::State& state)
{
    g_PlanSettings.bGridActive = FALSE;
    Fixture f(BoxesFor(static_cast<int>(state.range(0))));
    if (!f.ok) {
        state.SkipWithError("no manipulator");
        return;
    }
    f.manip->m_nHitPart = kManipFirstRod;
    f.manip->m_hitOffset = f.manip->m_placement.X * (f.manip->m_size.x / 2);
    if (!f.manip->BeginDrag(&f.plan, kPlanModeObject, MK_CONTROL, FALSE, FALSE)) {
        state.SkipWithError("the drag was refused");
        return;
    }
    const CVector3 normal{0, 1, 0};
    const CVector3 axis{1, 0, 0};
    double sign = 1;
    for (auto _ : state) {
        f.manip->DragStep(&f.plan, CVector3{0, 0, sign * 0.5}, normal, axis);
        sign = -sign;
    }
    f.manip->CancelDrag(&f.plan);
    state.counters["segments"] = f.segments;
    state.counters["per segment"] = benchmark::Counter(static_cast<double>(f.segments),
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RotateStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
