// Builds a scene from the input bytes (odd names and strings, extreme numbers), writes it in
// every form and requires that each file reads back to an equal graph: the graph read, written
// as a native file, gives the same bytes as the original written that way.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/SceneIo.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "platform/base/FileIo.h"

namespace fs = std::filesystem;

namespace {

// Turns the input into a scene graph, then checks each file form by comparing native bytes. CInput
// supplies the bytes, numbers and texts, and Fill uses them to build nodes recursively under a
// root. NativeBytes stands in for a graph comparison: its output for the original is kept and
// compared with its output for each graph read back. The texture cache and the folder last for the
// whole process, while the name counter restarts with each input. The graphs live in an inner
// scope because the cache must be empty once they are gone.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Past the end each byte is zero, so a node begun on the last bytes can still be completed.
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool AtEnd() const { return m_pos >= m_size; }
    // The first byte ends up highest: 0, 0, 1, 2 gives 258.
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }
    // One byte picks the sort of number: zeros of both signs, infinity, NaN, up to 255 times the
    // smallest denormal, or the largest double divided by 1 to 256. The two remaining choices take
    // eight bytes as raw bits.
    double Number()
    {
        switch (Byte() % 8) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return std::numeric_limits<double>::infinity();
        case 3: return std::numeric_limits<double>::quiet_NaN();
        case 4: return std::numeric_limits<double>::denorm_min() * Byte();
        case 5: return std::numeric_limits<double>::max() / (1 + Byte());
        default: {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | Byte();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return std::isnan(d) ? 1.5 : d;  // one NaN only: its payload has no text
        }
        }
    }
    // NaN is replaced by the float's own quiet NaN, so just one NaN pattern comes from here too.
    float Float()
    {
        const double d = Number();
        return std::isnan(d) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(d);
    }
    // Any bytes but NUL, up to a small length.
    std::string Text()
    {
        const size_t n = Byte() % 12;
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            const char c = static_cast<char>(Byte());
            s.push_back(c ? c : '"');
        }
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads twelve numbers, three for each vector. Nothing makes the axes unit length or
// perpendicular, so degenerate and non-finite frames occur.
CFrame Frame(CInput& in)
{
    CFrame f;
    for (CVector3* v : {&f.O, &f.X, &f.Y, &f.Z})
        *v = {in.Number(), in.Number(), in.Number()};
    return f;
}

int g_names = 0;
// The counter keeps names apart even when the texts are equal: two texts "a" can become "a#1" and
// "a#2".
std::string UniqueName(CInput& in) { return in.Text() + "#" + std::to_string(++g_names); }

// Adds up to three children to the group and stops early when the input ends. Nodes with children
// are made only at depths 0 to 3, so recursion stops at depth 4, where only cameras, facesets and
// call nodes are added. Another kind drawn there leaves node null and adds nothing.
void Fill(CGroupNode& group, CInput& in, int depth, const fs::path& folder)
{
    const int count = in.Byte() % 4;
    for (int i = 0; i < count && !in.AtEnd(); ++i) {
        const int kind = in.Byte() % 6;
        CSceneNode* node = nullptr;
        if (kind <= 1 && depth < 4) {
            auto* posit = kind == 0 ? new CPositNode : new CPictureNode;
            posit->SetFrame(Frame(in));
            posit->SetSavedFrame(posit->GetTransform());
            posit->SetName(UniqueName(in));
            if (in.Byte() & 1)
                posit->SetUrl(in.Text(), in.Text());
            if (in.Byte() & 1)
                posit->SetSound((folder / ("s" + std::to_string(in.Byte()) + ".wav")).string());
            if (kind == 1) {
                auto* picture = static_cast<CPictureNode*>(posit);
                // The start value is read once, giving zero to two frames; the condition reads no
                // input.
                for (int f = in.Byte() % 3; f > 0; --f)
                    picture->AppendFrameHandle(GetTextureCache().Acquire((folder / ("p" + in.Text() + ".bmp")).string(),
                                                                         std::nullopt));
                picture->SetPlayOrderField(static_cast<int32_t>(in.U32()));
                picture->SetPinnedField(in.Byte() & 1);
            }
            Fill(*posit, in, depth + 1, folder);
            node = posit;
        } else if (kind == 2) {
            auto* camera = new CCameraNode;
            camera->SetFrame(Frame(in));
            camera->SetViewAngle(in.Number());
            camera->SetName(UniqueName(in));  // reading names every camera
            node = camera;
        } else if (kind == 3) {
            auto* faces = new CFacesetNode;
            for (int f = in.Byte() % 4; f > 0; --f) {
                auto* face = new CFace;
                for (int v = in.Byte() % 6; v > 0; --v)
                    face->m_outer.m_vertices.push_back({in.Number(), in.Number(), in.Number()});
                for (int h = in.Byte() % 3; h > 0; --h) {
                    auto* hole = new CHole;
                    for (int v = in.Byte() % 5; v > 0; --v)
                        hole->m_contour.m_vertices.push_back({in.Number(), in.Number(), in.Number()});
                    face->m_holes.AddTail(hole);
                }
                CFaceAppearance& a = face->m_appearance;
                a.color = {in.Byte(), in.Byte(), in.Byte()};
                if (in.Byte() & 1)
                    a.color2 = {in.Byte(), in.Byte(), in.Byte()}, a.color2On = in.Byte();
                if (in.Byte() & 1) {
                    for (uint8_t& b : a.mask)
                        b = in.Byte();
                    a.maskOn = in.Byte();
                }
                a.extra1 = in.U32();
                a.extra2 = in.U32();
                if (in.Byte() & 1) {
                    TextureHandle h = GetTextureCache().Acquire((folder / ("t" + in.Text() + ".jpg")).string(), std::nullopt);
                    a.ExchangeTexture(h);
                    // Release comes after the exchange, so it acts on what the exchange left in h.
                    // A reference left over would show up in the cache total at the end.
                    ReleaseTexture(h);
                }
                if (in.Byte() & 1) {
                    auto mapping = std::make_unique<TextureMapping>();
                    for (TextureMapPoint& p : mapping->points)
                        p = {in.Number(), in.Number(), in.Number(), in.Float(), in.Float()};
                    face->m_pMapping = std::move(mapping);
                }
                face->m_motion[0] = static_cast<int32_t>(in.U32());
                face->m_motion[1] = static_cast<int32_t>(in.U32());
                face->m_motion2 = static_cast<int32_t>(in.U32());
                faces->GetFaces().AddTail(face);
            }
            node = faces;
        } else if (kind == 4) {
            node = new CCallNode;
        } else if (depth < 4) {
            auto* g = new CGroupNode;
            Fill(*g, in, depth + 1, folder);
            node = g;
        }
        // The unique_ptr hands the new node over to the group; node is null when no kind applied
        // at this depth.
        if (node)
            AppendChildUnrecorded(group, std::unique_ptr<CSceneNode>(node));
    }
}

// Writes the node to the file and returns the bytes read back, at most 1 GiB. A failed write or
// read aborts, so an empty result cannot pass for a match.
std::string NativeBytes(const CSceneNode& node, const fs::path& file)
{
    if (SIOWriteScene(&node, file.c_str(), 0) != 0)
        std::abort();
    auto bytes = ReadWholeFile(file, size_t(1) << 30);
    if (!bytes)
        std::abort();
    return *bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // files.
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("vireon_fuzz_roundtrip_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    CInput in(data, size);
    // Restarting the counter makes an input build the same names whether it runs alone or after
    // others.
    g_names = 0;
    {
        auto root = std::make_unique<CRootNode>();
        if (in.Byte() & 1)
            root->SetTitleText(in.Text());
        if (in.Byte() & 1)
            root->SetSummaryText(in.Text() + "\r\n" + in.Text());
        if (in.Byte() & 1) {
            std::optional<std::string> midi = (folder / "m.mid").string();
            root->ExchangeMidiFile(midi);
        }
        Fill(*root, in, 0, folder);
        // Written once, before the loop, as the reference for all four forms.
        const std::string expected = NativeBytes(*root, folder / "expected.k4t");
        for (const char* name : {"plain.wrl", "packed.wrl", "scene.k4t", "scene.hvq"}) {
            const fs::path file = folder / name;
            // Only packed.wrl passes 4; the other three pass 0, so just the file name tells those
            // forms apart.
            if (SIOWriteScene(root.get(), file.c_str(), std::string(name) == "packed.wrl" ? 4 : 0) != 0)
                std::abort();
            auto read = std::make_unique<CRootNode>();
            // Only a negative result counts as failure here, whereas the writer must return
            // exactly 0.
            if (SIOReadScene(read.get(), file.c_str(), nullptr) < 0)
                std::abort();
            // Each round overwrites again.k4t, so after an abort it holds the graph of the form
            // that failed.
            if (NativeBytes(*read, folder / "again.k4t") != expected) {
                std::fprintf(stderr, "%s does not read back to an equal graph (files in %s)\n", name, folder.c_str());
                std::abort();
            }
        }
    }
    // The original and the graphs read back are destroyed by now, so a texture still counted means
    // a reference was not given back.
    if (cache->Total() != 0)
        std::abort();
    return 0;
}
