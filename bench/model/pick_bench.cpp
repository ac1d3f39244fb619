// The 3D view's collision test casts five probe rays per navigation step (a step is 50 ms):
// five picks into a scene of 20 000 triangles should take well under 10 ms, with no heap
// allocation inside the face loop. Also measured: the same on 100 000 triangles, and the node
// box of the large scene.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "model/Bounds.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/RayPicker.h"

// Every allocation of the program is counted, so a pick can report how many it made. The
// replacements pair malloc with free; GCC cannot see that both halves are replaced together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPosits = 50;
constexpr int kFacesetsPerPosit = 4;
constexpr int kColumns = 10;

// One wall of a posit's room: a wavy grid of triangles in the plane z = 0 of the given frame,
// wound so that its front faces +z.
std::unique_ptr<CFacesetNode> MakeWall(int triangles, const CFrame& wall)
{
    auto set = std::make_unique<CFacesetNode>();
    const int quads = triangles / 2;
    const int rows = quads / kColumns;
    const double w = 4.0 / kColumns, h = 3.0 / rows;
    auto at = [&](int i, int j) {
        const double x = -2.0 + i * w, y = j * h;
        return TransformPoint({x, y, 0.05 * std::sin(3 * x + 2 * y)}, wall);
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const CVector3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            const CVector3 tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& tri : tris) {
                auto* face = new CFace;
                face->m_outer.SetVertices(3, tri, false);
                set->GetFaces().AddTail(face);
            }
        }
    return set;
}

// 50 rooms on a 10 x 5 grid, 10 apart, each turned a little and holding four walls of
// trianglesPerSet triangles: 200 face sets in all.
std::unique_ptr<CRootNode> MakeScene(int trianglesPerSet)
{
    auto root = std::make_unique<CRootNode>();
    for (int p = 0; p < kPosits; ++p) {
        auto* posit = new CPositNode;
        const double angle = 0.1 * p;
        CFrame f = kIdentityFrame;
        f.O = {10.0 * (p % 10), 0, 10.0 * (p / 10)};
        f.X = {std::cos(angle), 0, -std::sin(angle)};
        f.Z = {std::sin(angle), 0, std::cos(angle)};
        posit->SetFrame(f);
        for (int k = 0; k < kFacesetsPerPosit; ++k) {
            // The four sides of the room, each facing inwards.
            const double turn = k * M_PI / 2;
            CFrame wall = kIdentityFrame;
            wall.X = {std::cos(turn), 0, -std::sin(turn)};
            wall.Z = {std::sin(turn), 0, std::cos(turn)};
            wall.O = wall.Z * -2.0;
            CFacesetNode* set = MakeWall(trianglesPerSet, wall).release();
            posit->GetChildren().AddTail(set);
            set->SetParent(posit);
        }
        root->GetChildren().AddTail(posit);
        posit->SetParent(root.get());
    }
    return root;
}

// The collision test's five probes: the centre and four corners of a small square around the
// camera, all cast along the step's direction (here across the whole row of rooms).
void FivePicks(CRayPicker& picker, CSceneNode* root, int& hits)
{
    const CVector3 eye = {-5, 1.5, 0.3};
    const CVector3 step = {0.1, 0.0, 0.004};
    const CVector3 offsets[5] = {{0, 0, 0}, {0, 0.2, 0.2}, {0, 0.2, -0.2}, {0, -0.2, 0.2}, {0, -0.2, -0.2}};
    for (const CVector3& o : offsets)
        hits += picker.Pick(root, eye + o, step, true) ? 1 : 0;
}

void BM_FiveProbePicks(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    std::unique_ptr<CRootNode> root = MakeScene(triangles / (kPosits * kFacesetsPerPosit));
    CRayPicker picker;
    int hits = 0;
    FivePicks(picker, root.get(), hits);  // the first registration may grow a watcher list
    const long before = g_allocations.load();
    for (auto _ : state) {
        FivePicks(picker, root.get(), hits);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["allocs_per_5_picks"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["hits_per_5_picks"] = static_cast<double>(hits) / static_cast<double>(state.iterations() + 1);
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_FiveProbePicks)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NodeBoundingBox(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    std::unique_ptr<CRootNode> root = MakeScene(triangles / (kPosits * kFacesetsPerPosit));
    CBox3 box;
    for (auto _ : state) {
        GetNodeBoundingBox(root.get(), box, kIdentityFrame);
        benchmark::DoNotOptimize(box);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_NodeBoundingBox)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
