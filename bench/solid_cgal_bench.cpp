// The same Add and Extract as solid_bench, done by CGAL's corefinement on triangulated copies
// of the same operands, for comparison. Built only where CGAL is installed; the conversion
// stays outside the timing and each iteration works on fresh copies of the inputs. As ours
// edits the scene in place and undoes outside the timed span, CGAL writes its result into
// the scene's mesh (its in-place output) and the meshes are freed outside the timed span.
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <memory>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// An axis-aligned box as twelve outward triangles.
void AddBox(Mesh& mesh, const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    Mesh::Vertex_index v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = mesh.add_vertex(Kernel::Point_3((i & 1) ? b[0] : a[0], (i & 2) ? b[1] : a[1], (i & 4) ? b[2] : a[2]));
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& s : sides) {
        mesh.add_face(v[s[0]], v[s[1]], v[s[2]]);
        mesh.add_face(v[s[0]], v[s[2]], v[s[3]]);
    }
}

// The scene of solid_bench: about faceCount quadrilateral faces in unit boxes with gaps of 2.
Mesh BuildScene(int faceCount)
{
    Mesh mesh;
    const int boxes = faceCount / 6;
    int side = 1;
    while (side * side < boxes)
        ++side;
    for (int i = 0; i < boxes; ++i) {
        const double x = 3.0 * (i % side);
        const double z = 3.0 * (i / side);
        AddBox(mesh, {x, 0, z}, {x + 1, 1, z + 1});
    }
    return mesh;
}

void Run(benchmark::State& state, const std::array<double, 3>& lo, const std::array<double, 3>& hi, bool extract)
{
    const int faces = static_cast<int>(state.range(0));
    const Mesh scene = BuildScene(faces);
    Mesh tool;
    AddBox(tool, lo, hi);
    for (auto _ : state) {
        state.PauseTiming();
        auto a = std::make_unique<Mesh>(scene);
        auto b = std::make_unique<Mesh>(tool);
        state.ResumeTiming();
        const bool ok = extract ? PMP::corefine_and_compute_difference(*a, *b, *a)
                                : PMP::corefine_and_compute_union(*a, *b, *a);
        benchmark::DoNotOptimize(a->number_of_faces());
        state.PauseTiming();
        a.reset();
        b.reset();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("corefinement failed");
            break;
        }
    }
    state.SetComplexityN(faces);
    state.counters["faces"] = faces;
    state.counters["ns_per_face"] = benchmark::Counter(
        static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CgalUnionEnclosingAFewBoxes(benchmark::State& state)
{
    Run(state, {-0.5, -0.5, -0.5}, {5, 1.5, 5}, false);
}

void BM_CgalDifferenceInsideOneBox(benchmark::State& state)
{
    Run(state, {0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}, true);
}

// The crossing operands of solid_bench: through the first box, and a bar through the first two.
void BM_CgalUnionAcrossOneBox(benchmark::State& state)
{
    Run(state, {0.5, -0.5, -0.5}, {1.5, 1.5, 1.5}, false);
}

void BM_CgalDifferenceAcrossOneBox(benchmark::State& state)
{
    Run(state, {0.5, -0.5, -0.5}, {1.5, 1.5, 1.5}, true);
}

void BM_CgalUnionAcrossTwoBoxes(benchmark::State& state)
{
    Run(state, {0.5, 0.25, 0.25}, {3.5, 0.75, 0.75}, false);
}

void BM_CgalDifferenceAcrossTwoBoxes(benchmark::State& state)
{
    Run(state, {0.5, 0.25, 0.25}, {3.5, 0.75, 0.75}, true);
}

} // namespace

BENCHMARK(BM_CgalUnionAcrossOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalDifferenceAcrossOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalUnionAcrossTwoBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalDifferenceAcrossTwoBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalUnionEnclosingAFewBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalDifferenceInsideOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
