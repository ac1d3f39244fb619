// Cloning face sets and recording, undoing and redoing one large group must stay linear: the
// time per face and per action at 100 000 should be within 1.5x of that at 10 000, so nothing
// walks a list per appended face or per action.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/UndoManager.h"

namespace {

std::unique_ptr<CFacesetNode> MakeFaceset(int faces)
{
    auto set = std::make_unique<CFacesetNode>();
    for (int i = 0; i < faces; ++i) {
        auto* face = new CFace;
        const double x = i;
        const CVector3 outer[] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
        face->m_outer.SetVertices(4, outer, false);
        auto* hole = new CHole;
        const CVector3 inner[] = {{x + 0.25, 0.25, 0}, {x + 0.75, 0.25, 0}, {x + 0.5, 0.75, 0}};
        hole->m_contour.SetVertices(3, inner, false);
        face->m_holes.AddTail(hole);
        face->m_pMapping = std::make_unique<TextureMapping>();
        set->GetFaces().AddTail(face);
    }
    return set;
}

void BM_CloneFaceset(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    std::unique_ptr<CFacesetNode> source = MakeFaceset(faces);
    for (auto _ : state) {
        std::unique_ptr<CSceneNode> copy = source->Clone();
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * faces);
    state.SetLabel("items = faces");
}
BENCHMARK(BM_CloneFaceset)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One group of face-setter actions: recorded, undone and redone.
void BM_RecordUndoRedoGroup(benchmark::State& state)
{
    const int actions = static_cast<int>(state.range(0));
    std::unique_ptr<CFacesetNode> set = MakeFaceset(actions);
    set->SetLive(1);
    CUndoManager manager;
    manager.SetLimit(2);
    SetCurrentUndoManager(&manager);
    uint8_t shade = 0;
    for (auto _ : state) {
        ++shade;
        manager.BeginGroup(1);
        for (CFace* face : set->GetFaces())
            SetFaceColor(*face, {shade, 0, 0});
        manager.EndGroup();
        manager.Undo();
        manager.Redo();
        state.PauseTiming();
        manager.Clear();
        state.ResumeTiming();
    }
    SetCurrentUndoManager(nullptr);
    state.SetItemsProcessed(state.iterations() * actions);
    state.SetLabel("items = actions");
}
BENCHMARK(BM_RecordUndoRedoGroup)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
