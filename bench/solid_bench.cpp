// Applying a shape must cost time in proportion to the scene: every scene face is rejected by
// the tool's box or planes before any work on it. The scenes hold disjoint unit boxes, each
// its own face set, spread over a few groups; Add swallows a few boxes with a tool apart from
// the rest, Extract carves a cavity inside one box. Each application is undone outside the
// timed region.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/SceneTree.h"
#include "model/ShapeApply.h"
#include "model/UndoManager.h"

namespace {

constexpr int kGroups = 8;

std::unique_ptr<CFacesetNode> Box(const CVector3& a, const CVector3& b)
{
    auto faceset = std::make_unique<CFacesetNode>();
    auto corner = [&](int i) { return CVector3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z); };
    // Outward windings of the six sides.
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& side : sides) {
        auto* face = new CFace;
        for (int k : side)
            face->m_outer.m_vertices.push_back(corner(k));
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}

// A live root with about faceCount faces: unit boxes on a grid with gaps of 2, in kGroups
// groups. The swallowed corner boxes are the first ones.
std::unique_ptr<CRootNode> BuildScene(int faceCount)
{
    auto root = std::make_unique<CRootNode>();
    CGroupNode* groups[kGroups];
    for (CGroupNode*& group : groups) {
        group = new CGroupNode;
        root->GetChildren().AddTail(group);
        group->SetParent(root.get());
    }
    const int boxes = faceCount / 6;
    int side = 1;
    while (side * side < boxes)
        ++side;
    for (int i = 0; i < boxes; ++i) {
        const double x = 3.0 * (i % side);
        const double z = 3.0 * (i / side);
        CFacesetNode* box = Box(CVector3(x, 0, z), CVector3(x + 1, 1, z + 1)).release();
        // Consecutive boxes share a group, as a reader builds a scene: memory follows the walk.
        CGroupNode* group = groups[static_cast<size_t>(i) * kGroups / static_cast<size_t>(boxes)];
        group->GetChildren().AddTail(box);
        box->SetParent(group);
    }
    root->SetLive(1);
    return root;
}

ShapeApplyOptions PlanOptions()
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    options.light = CVector3(0, -1, 0.5);
    return options;
}

void RunApply(benchmark::State& state, const CVector3& scale, const CVector3& at, int extract)
{
    const int faces = static_cast<int>(state.range(0));
    CUndoManager manager;
    CUndoManager* previous = GetCurrentUndoManager();
    SetCurrentUndoManager(&manager);
    {
        auto root = BuildScene(faces);
        CFrame frame = kIdentityFrame;
        frame.O = at;
        const ShapeApplyOptions options = PlanOptions();
        CShapeDescription* cube = CShapeDescription::GetCube();
        for (auto _ : state) {
            if (cube->ApplyToNode(root.get(), scale, frame, options, extract) != 1) {
                state.SkipWithError("the application failed");
                break;
            }
            state.PauseTiming();
            manager.Undo();
            manager.Clear();
            state.ResumeTiming();
        }
        state.SetComplexityN(faces);
        state.counters["faces"] = faces;
        state.counters["ns_per_face"] =
            benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
        manager.Clear();
    }
    SetCurrentUndoManager(previous);
}

// Swallows the four boxes at the grid's corner; apart from every other box.
void BM_AddEnclosingAFewBoxes(benchmark::State& state)
{
    RunApply(state, CVector3(5.5, 2, 5.5), CVector3(-0.5, -0.5, -0.5), 0);
}

// A cavity in the first box.
void BM_ExtractInsideOneBox(benchmark::State& state)
{
    RunApply(state, CVector3(0.5, 0.5, 0.5), CVector3(0.25, 0.25, 0.25), 1);
}

} // namespace

BENCHMARK(BM_AddEnclosingAFewBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractInsideOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
