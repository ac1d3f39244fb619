// Applying a shape must cost no more than the scene near it: face sets and groups whose boxes
// miss the tool's box are skipped whole, and every face visited is rejected by the tool's box
// or planes before any work on it. The scenes hold disjoint unit boxes, each
// its own face set, spread over a few groups; Add swallows a few boxes with a tool apart from
// the rest, Extract carves a cavity inside one box, and the crossing cases cut through one
// box or two. Each application is undone outside the
// timed region, which restores the scene exactly.
//
// The corner cases apply a shape in one corner of worlds of 10 000 to 1 000 000 faces
// organised as a world is, in nested groups of neighbouring objects: the walk skips face sets
// and groups whose boxes miss the tool, so their time barely grows with the world.
//
// The walk follows the faces' intrusive lists, so the faces it visits cost what their memory
// layout costs: the plain cases use scenes laid out as a reader leaves them in a fresh process, the
// RecycledHeap cases the same scenes built over freed memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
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
        // As a reader stores a contour: one array of the right size.
        const CVector3 v[4] = {corner(side[0]), corner(side[1]), corner(side[2]), corner(side[3])};
        auto* face = new CFace;
        face->m_outer.SetVertices(4, v, false);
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

// The scenes as a reader leaves them in a fresh process: built once, in size order, before
// anything else is freed, so each face's vertices lie beside it and the faces follow the walk.
CRootNode* FreshScene(int faceCount)
{
    static std::map<int, std::unique_ptr<CRootNode>> scenes = [] {
        std::map<int, std::unique_ptr<CRootNode>> built;
        for (int n : {1000, 10000, 100000})
            built[n] = BuildScene(n);
        return built;
    }();
    std::unique_ptr<CRootNode>& scene = scenes[faceCount];
    if (!scene)
        scene = BuildScene(faceCount);
    return scene.get();
}

// The same scene built again over the freed memory of another: faces and their vertices land
// wherever the allocator finds room, as in a session that has loaded and closed scenes.
std::unique_ptr<CRootNode> RecycledScene(int faceCount)
{
    BuildScene(faceCount).reset();
    return BuildScene(faceCount);
}

// Adds the boxes of the square of side boxes whose first corner box is (x0, z0) to parent:
// four boxes or fewer a side in one group, larger squares as up to 4 x 4 groups of squares.
void AddSquare(CGroupNode* parent, int x0, int z0, int side, int total)
{
    auto* group = new CGroupNode;
    parent->GetChildren().AddTail(group);
    group->SetParent(parent);
    if (side <= 4) {
        for (int j = z0; j < std::min(z0 + side, total); ++j)
            for (int i = x0; i < std::min(x0 + side, total); ++i) {
                CFacesetNode* box =
                    Box(CVector3(3.0 * i, 0, 3.0 * j), CVector3(3.0 * i + 1, 1, 3.0 * j + 1)).release();
                group->GetChildren().AddTail(box);
                box->SetParent(group);
            }
        return;
    }
    const int part = (side + 3) / 4;
    for (int j = z0; j < std::min(z0 + side, total); j += part)
        for (int i = x0; i < std::min(x0 + side, total); i += part)
            AddSquare(group, i, j, part, total);
}

// A live world of about faceCount faces: a square of unit boxes with gaps of 2, in nested
// groups of at most 4 x 4 neighbours.
std::unique_ptr<CRootNode> BuildWorld(int faceCount)
{
    auto root = std::make_unique<CRootNode>();
    int side = 1;
    while (6 * side * side < faceCount)
        ++side;
    int square = 4;
    while (square < side)
        square *= 4;
    AddSquare(root.get(), 0, 0, square, side);
    root->SetLive(1);
    return root;
}

CRootNode* World(int faceCount)
{
    static std::map<int, std::unique_ptr<CRootNode>> worlds;
    std::unique_ptr<CRootNode>& world = worlds[faceCount];
    if (!world)
        world = BuildWorld(faceCount);
    return world.get();
}

void RunApply(benchmark::State& state, CRootNode* root, const CVector3& scale, const CVector3& at, int extract)
{
    const int faces = static_cast<int>(state.range(0));
    CUndoManager manager;
    CUndoManager* previous = GetCurrentUndoManager();
    SetCurrentUndoManager(&manager);
    CFrame frame = kIdentityFrame;
    frame.O = at;
    const ShapeApplyOptions options = PlanOptions();
    CShapeDescription* cube = CShapeDescription::GetCube();
    for (auto _ : state) {
        if (cube->ApplyToNode(root, scale, frame, options, extract) != 1) {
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
    state.counters["ns_per_face"] = benchmark::Counter(
        static_cast<double>(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    manager.Clear();
    SetCurrentUndoManager(previous);
}

const CVector3 kAddScale(5.5, 2, 5.5);
const CVector3 kAddAt(-0.5, -0.5, -0.5);
const CVector3 kExtractScale(0.5, 0.5, 0.5);
const CVector3 kExtractAt(0.25, 0.25, 0.25);

// Swallows the four boxes at the grid's corner; apart from every other box.
void BM_AddEnclosingAFewBoxes(benchmark::State& state)
{
    RunApply(state, FreshScene(static_cast<int>(state.range(0))), kAddScale, kAddAt, 0);
}

// A cavity in the first box.
void BM_ExtractInsideOneBox(benchmark::State& state)
{
    RunApply(state, FreshScene(static_cast<int>(state.range(0))), kExtractScale, kExtractAt, 1);
}

void BM_AddEnclosingAFewBoxes_RecycledHeap(benchmark::State& state)
{
    auto root = RecycledScene(static_cast<int>(state.range(0)));
    RunApply(state, root.get(), kAddScale, kAddAt, 0);
}

void BM_ExtractInsideOneBox_RecycledHeap(benchmark::State& state)
{
    auto root = RecycledScene(static_cast<int>(state.range(0)));
    RunApply(state, root.get(), kExtractScale, kExtractAt, 1);
}

// Crossing operands: the tool cuts through the first box, or through the first two (a bar
// from the first box to the next along x), so both sides of the face splitting run.
const CVector3 kOneBoxScale(1, 2, 2);
const CVector3 kOneBoxAt(0.5, -0.5, -0.5);
const CVector3 kTwoBoxesScale(3, 0.5, 0.5);
const CVector3 kTwoBoxesAt(0.5, 0.25, 0.25);

void BM_AddAcrossOneBox(benchmark::State& state)
{
    RunApply(state, FreshScene(static_cast<int>(state.range(0))), kOneBoxScale, kOneBoxAt, 0);
}

void BM_ExtractAcrossOneBox(benchmark::State& state)
{
    RunApply(state, FreshScene(static_cast<int>(state.range(0))), kOneBoxScale, kOneBoxAt, 1);
}

void BM_AddAcrossTwoBoxes(benchmark::State& state)
{
    RunApply(state, FreshScene(static_cast<int>(state.range(0))), kTwoBoxesScale, kTwoBoxesAt, 0);
}

void BM_ExtractAcrossTwoBoxes(benchmark::State& state)
{
    RunApply(state, FreshScene(static_cast<int>(state.range(0))), kTwoBoxesScale, kTwoBoxesAt, 1);
}

// A slab through the four boxes of the world's corner: cut into all four and (Add) joins them.
const CVector3 kCornerScale(3, 0.5, 3);
const CVector3 kCornerAt(0.5, 0.25, 0.5);

void BM_AddAcrossCornerOfWorld(benchmark::State& state)
{
    RunApply(state, World(static_cast<int>(state.range(0))), kCornerScale, kCornerAt, 0);
}

void BM_ExtractAcrossCornerOfWorld(benchmark::State& state)
{
    RunApply(state, World(static_cast<int>(state.range(0))), kCornerScale, kCornerAt, 1);
}

} // namespace

BENCHMARK(BM_AddAcrossCornerOfWorld)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractAcrossCornerOfWorld)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddAcrossOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractAcrossOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddAcrossTwoBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractAcrossTwoBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddEnclosingAFewBoxes)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractInsideOneBox)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddEnclosingAFewBoxes_RecycledHeap)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractInsideOneBox_RecycledHeap)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
