// Writing and reading generated scenes of 10 000 and 1 000 000 quads (a tenth with a hole,
// half of them textured with mappings, colours per face) as plain VRML, compressed VRML and
// the native ".k4t". Items are faces, so the time per face at both sizes can be compared.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/SceneIo.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace fs = std::filesystem;

namespace {

// Installs the process-wide texture cache on the first call. It is never deleted, so it still
// exists when the static scenes of SceneOf are destroyed at exit.
CFuzzTextureCache& Cache()
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    return *cache;
}

// The process id in the name keeps two runs at the same time from overwriting each other's files.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("vireon_scene_bench_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// Quads in rooms of 1000 faces each, so that names and DEFs grow with the scene.
std::unique_ptr<CRootNode> MakeScene(int quads)
{
    // Called for its side effect: the cache must be installed before GetTextureCache() is used
    // below.
    Cache();
    auto root = std::make_unique<CRootNode>();
    TextureHandle textures[4];
    for (int t = 0; t < 4; ++t)
        textures[t] = GetTextureCache().Acquire((Folder() / ("tex" + std::to_string(t) + ".bmp")).string(), std::nullopt);
    CFacesetNode* faces = nullptr;
    for (int i = 0; i < quads; ++i) {
        // Also true for quad 0, so faces is set before the first face is added. 10 000 quads make
        // 10 rooms, 1 000 000 make 1000.
        if (i % 1000 == 0) {
            auto* room = new CPositNode;
            room->SetFrame({{double(i), 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
            room->SetName("Room");  // the same name every time: unique names are made on reading
            room->SetParent(root.get());
            root->GetChildren().AddTail(room);
            faces = new CFacesetNode;
            faces->SetParent(room);
            room->GetChildren().AddTail(faces);
        }
        // The integer division gives the room number: quad 2500 is in room 2, whose frame starts
        // at x = 2000, at local x = 750 and y = 0.5.
        const double x = (i % 1000) * 1.5, y = (i / 1000) * 0.25;
        auto* face = new CFace;
        face->m_outer.m_vertices = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        if (i % 10 == 0) {
            auto* hole = new CHole;
            hole->m_contour.m_vertices = {{x + 0.25, y + 0.25, 0}, {x + 0.75, y + 0.25, 0}, {x + 0.75, y + 0.75, 0},
                                          {x + 0.25, y + 0.75, 0}};
            face->m_holes.AddTail(hole);
        }
        // The casts keep the low and the next byte of the index: quad 1000 (0x3E8) gets 232 and 3.
        // The colours repeat after 65 536 quads.
        face->m_appearance.color = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 77};
        if (i % 2 == 0) {
            // Each textured face takes a reference of its own, since the four acquired above are
            // released at the end. Quads 0, 2, 4 and 6 use textures 0 to 3, and quad 8 starts
            // again at 0.
            TextureHandle h = GetTextureCache().AddRef(textures[(i / 2) % 4]);
            face->m_appearance.ExchangeTexture(h);
            // Three corners, each a position followed by its texture coordinates, fix the mapping;
            // the fourth corner follows as (1, 1).
            auto mapping = std::make_unique<TextureMapping>();
            mapping->points[0] = {x, y, 0, 0, 0};
            mapping->points[1] = {x + 1, y, 0, 1, 0};
            mapping->points[2] = {x, y + 1, 0, 0, 1};
            face->m_pMapping = std::move(mapping);
        }
        faces->GetFaces().AddTail(face);
    }
    for (TextureHandle t : textures)
        GetTextureCache().Release(t);
    return root;
}

struct Form {
    const char* file;
    uint32_t flags;
};
// Indexed by the first benchmark argument. The plain and the native form both pass flags 0, so
// only the file name tells the writer which one is meant.
constexpr Form kForms[] = {{"plain.wrl", 0}, {"packed.wrl", kSceneWriteCompress}, {"scene.k4t", 0}};

// Builds each scene once and shares it between the forms and both benchmarks. There are just two
// slots, so a further size would get whichever scene already fills its slot. Callers fetch the
// scene before their timed loop.
CRootNode& SceneOf(int quads)
{
    static std::unique_ptr<CRootNode> small, large;
    auto& slot = quads <= 10000 ? small : large;
    if (!slot)
        slot = MakeScene(quads);
    return *slot;
}

void BM_Write(benchmark::State& state)
{
    const Form& form = kForms[state.range(0)];
    const int quads = static_cast<int>(state.range(1));
    CRootNode& scene = SceneOf(quads);
    const fs::path file = Folder() / form.file;
    for (auto _ : state)
        if (SIOWriteScene(&scene, file.c_str(), form.flags) != 0)
            state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * quads);
    // Every pass rewrites the same file from the same scene, so its final size stands for each
    // pass.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file)));
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_Read(benchmark::State& state)
{
    const Form& form = kForms[state.range(0)];
    const int quads = static_cast<int>(state.range(1));
    const fs::path file = Folder() / form.file;
    // Written here, untimed, so that reading does not depend on BM_Write having run first.
    if (SIOWriteScene(&SceneOf(quads), file.c_str(), form.flags) != 0)
        state.SkipWithError("write failed");
    for (auto _ : state) {
        auto root = std::make_unique<CRootNode>();
        // Only a negative result is a failure here, whereas the writer reports one by any nonzero
        // value.
        if (SIOReadScene(root.get(), file.c_str(), nullptr) < 0)
            state.SkipWithError("read failed");
        // Freeing up to a million faces is kept out of the read time; left to the end of the
        // scope, it would be timed.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * quads);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(file)));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // The bound must match the number of entries in kForms. Three forms at two sizes make six runs
    // per benchmark.
    for (int form = 0; form < 3; ++form)
        for (int quads : {10000, 1000000})
            b->Args({form, quads});
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

BENCHMARK(BM_Write)->Apply(Sizes);
BENCHMARK(BM_Read)->Apply(Sizes);

} // namespace
