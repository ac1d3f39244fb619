// The statistics count (CountSceneStatistics) over scenes of 10 000 and 1 000 000 faces in
// nested objects, with 100 and 10 000 distinct textures: the time per face at 1 000 000 should
// stay within 1.5 x that at 10 000.
//
// A large scene's faces are counted on several threads, so the times are wall times (the time
// the user waits), and the program runs pinned to several cores, not one:
//   taskset -c 2-9 build/bench/bin/statistics_bench
#include "doc/SceneStatistics.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/TextureCache.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A root holding rooms of nested objects, each with a face set of square faces; the faces take
// their textures in turn from a pool of the given size.
struct StatisticsScene {
    StatisticsScene(int faces, int textures)
    {
        // The count only compares handles: distinct addresses stand for distinct textures (the
        // process cache is the do-nothing one here, so nothing is ever released through them).
        static std::vector<char> tags(10000);
        for (int i = 0; i < textures; ++i)
            handles.push_back(reinterpret_cast<TextureHandle>(&tags[static_cast<size_t>(i)]));
        constexpr int kFacesPerSet = 100;
        int made = 0;
        while (made < faces) {
            auto room = std::make_unique<CPositNode>();
            auto object = std::make_unique<CPositNode>();
            auto set = std::make_unique<CFacesetNode>();
            for (int f = 0; f < kFacesPerSet && made < faces; ++f, ++made) {
                auto face = std::make_unique<CFace>();
                const CVector3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
                face->m_outer.SetVertices(4, square, false);
                TextureHandle texture = handles[static_cast<size_t>(made) % handles.size()];
                face->m_appearance.ExchangeTexture(texture);
                set->GetFaces().AddTail(face.release());
            }
            AppendChildUnrecorded(*object, std::move(set));
            AppendChildUnrecorded(*room, std::move(object));
            AppendChildUnrecorded(root, std::move(room));
        }
    }

    CGroupNode root;
    std::vector<TextureHandle> handles;
};

void BM_CountStatistics(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    StatisticsScene scene(faces, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        SceneStatistics counts = CountSceneStatistics(&scene.root);
        benchmark::DoNotOptimize(counts.faces);
    }
    state.SetItemsProcessed(state.iterations() * faces);
}
BENCHMARK(BM_CountStatistics)
    ->Args({10000, 100})
    ->Args({10000, 10000})
    ->Args({1000000, 100})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
