// Manipulator drag steps of the current object, a room whose walls and ten positioned boxes
// have outlines of 1 000 and of 10 000 segments:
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

#include "bench/plan/PlanBench.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using planbench::App;

// The six faces of an axis-aligned box appended to a face set.
void AddBox(CFacesetNode& faceset, const CVector3& lo, const CVector3& hi)
{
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
        faceset.GetFaces().AddTail(face);
    }
}

// Ten positioned boxes that move with the room.
constexpr int kChildren = 10;

// A room under the root whose own face set holds blocks (8 top-outline segments each) on a
// square grid, and ten positioned boxes inside it.
struct Scene {
    explicit Scene(int blocks)
    {
        root = std::make_unique<CRootNode>();
        auto r = std::make_unique<CPositNode>();
        r->SetFrame(kIdentityFrame);
        room = r.get();
        side = std::ceil(std::sqrt(blocks)) * 3.0;
        auto walls = std::make_unique<CFacesetNode>();
        const int perRow = static_cast<int>(std::ceil(std::sqrt(blocks)));
        for (int i = 0; i < blocks; ++i) {
            const CVector3 lo{3.0 * (i % perRow), 0, 3.0 * (i / perRow)};
            AddBox(*walls, lo, lo + CVector3{2, 2.5, 1.5});
        }
        AppendChildUnrecorded(*room, std::move(walls));
        for (int i = 0; i < kChildren; ++i) {
            CFrame f = kIdentityFrame;
            f.O = {side * (i + 0.5) / kChildren, 0, side / 2};
            auto posit = std::make_unique<CPositNode>();
            posit->SetFrame(f);
            auto box = std::make_unique<CFacesetNode>();
            AddBox(*box, {0, 0, 0}, {1, 1, 1});
            AppendChildUnrecorded(*posit, std::move(box));
            AppendChildUnrecorded(*room, std::move(posit));
        }
        AppendChildUnrecorded(*root, std::move(r));
    }
    std::unique_ptr<CRootNode> root;
    CPositNode* room = nullptr;
    double side = 0;
};

struct Fixture {
    explicit Fixture(int boxes) : scene(boxes)
    {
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
        const double side = scene.side;
        // About 400 pixels across: small enough on screen for mask feedback.
        plan.Zoom(plan.m_geometry.m_dZoom / (400.0 / side));
        const CVector3 middle{side / 2, 1.5, side / 2};
        plan.GetTopPane()->EnsureVisible(&middle);
        ok = current->MakeManipulator(&plan) != FALSE && CPlanObjManip::s_pCurrent != nullptr;
        manip = CPlanObjManip::s_pCurrent;
        for (CPlanObj* o : plan.m_root.GetChildren())
            if (auto* p = dynamic_cast<CPlanObjPosit*>(o))
                segments += static_cast<int>(p->m_topOutline.size());
    }
    ~Fixture() { plan.m_root.DeleteAll(nullptr, FALSE); }

    // The application exists before the plan's window.
    int appReady = (App(), 0);
    Scene scene;
    CPlan plan;
    CPlanObjPosit* current = nullptr;
    CPlanObjManip* manip = nullptr;
    int segments = 0;
    bool ok = false;
};

// Blocks of 8 top-outline segments each: 1 000 and 10 000 segments with the children's.
int BoxesFor(int segments)
{
    return (segments - 8 * kChildren) / 8;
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
    planbench::RunDragSteps(state, f.plan, *f.manip, kPlanModeObject, MK_CONTROL, FALSE, CVector3{0.05, 0, 0});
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
    planbench::RunDragSteps(state, f.plan, *f.manip, kPlanModeObject, MK_CONTROL, FALSE, CVector3{0, 0, 0.5});
    state.counters["segments"] = f.segments;
    state.counters["per segment"] = benchmark::Counter(static_cast<double>(f.segments),
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RotateStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
