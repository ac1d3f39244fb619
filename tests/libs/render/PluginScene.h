// Drives our render plug-in through its interface header, as the host does, and computes the
// pictures the tests expect from the projection formula with one ray through each pixel centre.
#pragma once

#include "libs/render/RenderPlugin.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Releases an interface object the way the host does.
void ReleasePluginObject(CPluginObject* object);

template <class T>
class CPluginRef {
public:
    explicit CPluginRef(T* object = nullptr) : m_object(object) {}
    ~CPluginRef() { ReleasePluginObject(m_object); }
    CPluginRef(const CPluginRef&) = delete;
    CPluginRef& operator=(const CPluginRef&) = delete;
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T* release()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    T* m_object;
};

CPluginKit* SoftKit();

template <class T>
T* CreatePluginObject(int id)
{
    return static_cast<T*>(SoftKit()->Create(id));
}

// A texture picture: texels as 0xRRGGBB, row 0 the bottom row.
struct CTestTexture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
    // The picture as image bits of that depth, bottom-up rows padded to 4 bytes; 8-bit images
    // fill the colour table (B, G, R, 0 quads) with the distinct colours.
    std::vector<uint8_t> Encode(int bits, std::vector<uint8_t>& colorTable) const;
};

// Faces over a vertex list, in the host's form.
struct CTestScene {
    struct CFace {
        std::vector<int32_t> outer;
        std::vector<std::vector<int32_t>> holes;
        std::array<uint8_t, 3> rgb;
        // Optional look: a texture through three mesh vertices and their (u, v) pairs, a
        // screen-door mask, a second colour and the highlight.
        const CTestTexture* texture = nullptr;
        int textureBits = 24;
        std::array<int32_t, 3> mapVertexes{-1, -1, -1};
        std::array<float, 6> mapUv{};
        std::optional<std::array<uint8_t, 8>> mask;
        std::optional<uint32_t> secondColor;
        bool highlight = false;
    };
    std::vector<float> vertices;
    std::vector<CFace> faces;

    int32_t AddVertex(double x, double y, double z);
    // Adds a face from points; each point becomes a vertex of its own.
    void AddFace(const std::vector<std::array<double, 3>>& outer, std::array<uint8_t, 3> rgb,
                 const std::vector<std::vector<std::array<double, 3>>>& holes = {});
    void AddIndexedFace(std::vector<int32_t> outer, std::array<uint8_t, 3> rgb);
};

// The plug-in objects of one scene: vertex set, face set, material list and materials.
class CPluginMesh {
public:
    explicit CPluginMesh(const CTestScene& scene);
    ~CPluginMesh();
    CPluginMesh(const CPluginMesh&) = delete;
    CPluginMesh& operator=(const CPluginMesh&) = delete;

    // Vertex set 2 then face set 14.
    void Draw(CPluginRenderer* renderer);

    CPluginVertexSet* vertexSet = nullptr;
    CPluginFaceSet* faceSet = nullptr;
    CPluginMaterialList* materialList = nullptr;
    std::vector<CPluginMaterial*> materials;
    std::vector<CPluginImageSource*> sources;
};

// Camera placement as a model-view frame of twelve floats (world to camera).
struct CTestView {
    int width = 64;
    int height = 48;
    float fieldOfView = 0.75f;
    float frontClip = 0.4f;
    std::array<float, 12> modelView{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<uint8_t, 3> background{10, 20, 30};
    bool light = false;
    std::array<float, 3> lightDirection{0, 0, 1};
};

// The model-view frame of a camera at eye looking at target with the given up direction.
std::array<float, 12> LookAt(std::array<double, 3> eye, std::array<double, 3> target,
                             std::array<double, 3> up = {0, 1, 0});

struct CTestFrame {
    int width = 0;
    int height = 0;
    int pitch = 0;
    int bits = 0;
    std::vector<uint8_t> bytes;

    // The pixel as 0xRRGGBB (32-bit frames), rows counted from the top.
    uint32_t Rgb(int x, int y) const;
    uint32_t Raw(int x, int y) const;
};

// Begin, draw each mesh, end at depth; then reads the frame.
CTestFrame RenderFrame(CPluginRenderer* renderer, const CTestView& view, const std::vector<CPluginMesh*>& meshes,
                       int depth = 32);
CTestFrame RenderScene(const CTestScene& scene, const CTestView& view, int depth = 32);

// The expected 0xRRGGBB of every pixel (rows from the top), or nothing where the pixel centre
// lies within 1/100 pixel of an edge.
std::vector<std::optional<uint32_t>> ExpectedPicture(const CTestScene& scene, const CTestView& view);

// Counts the pixels whose expectation holds and lists the first few that do not.
struct CComparison {
    int compared = 0;
    int exempt = 0;
    int wrong = 0;
    std::vector<std::string> firstWrong;
};
CComparison ComparePicture(const CTestFrame& frame, const std::vector<std::optional<uint32_t>>& expected);

uint32_t RgbOf(std::array<uint8_t, 3> rgb);
