// Cloning face sets and recording, undoing and redoing one large group must stay linear: the
// time per face and per action at 100 000 should be within 1.5x of that at 10 000, so nothing
// walks a list per appended face or per action.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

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

// A reference row, not a target: the bytes BM_CloneFaceset reads and writes per face (the face,
// its outline, its hole, the hole's outline and the mapping, each in a block of the size the
// block pool gives it) copied with memcpy from one array per kind into another, with no
// allocation and no object work. Its growth from 10 000 to 100 000 faces is what the memory
// alone costs once the face sets no longer fit in the caches.
void BM_CopyFaceBytes(benchmark::State& state)
{
    const size_t faces = static_cast<size_t>(state.range(0));
    auto block = [](size_t bytes) { return (bytes + 15) / 16 * 16; };
    const size_t used[5] = {sizeof(CFace), 4 * sizeof(CVector3), sizeof(CHole), 3 * sizeof(CVector3),
                            sizeof(TextureMapping)};
    std::vector<char> source[5], target[5];
    for (int k = 0; k < 5; ++k) {
        source[k].assign(block(used[k]) * faces, 1);
        target[k].assign(block(used[k]) * faces, 2);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < faces; ++i)
            for (int k = 0; k < 5; ++k)
                std::memcpy(target[k].data() + i * block(used[k]), source[k].data() + i * block(used[k]), used[k]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
    state.SetLabel("items = faces; memory reference");
}
BENCHMARK(BM_CopyFaceBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
