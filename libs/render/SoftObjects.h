// The mesh objects of our plug-in: materials, material lists, vertex sets, face sets and lights.
//
// Objects that refer to each other share ownership, so the host may release them in any order:
// each object owns itself through m_self until the host's Destroy, and a face set keeps its
// vertex set and material list (and a list its materials) alive for as long as it needs them.
#pragma once

#include "libs/render/RenderPlugin.h"
#include "libs/render/SoftImage.h"
#include "libs/render/SoftRenderer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <vector>

// Makes an object own itself: it lives until the host's Destroy and whatever else shares it.
template <class T>
T* AdoptSelf(T* raw)
{
    if (raw == nullptr)
        return nullptr;
    try {
        std::shared_ptr<T> object(raw);
        object->m_self = object;
        return raw;
    } catch (const std::bad_alloc&) {
        return nullptr; // the shared_ptr constructor deleted it
    }
}

// Packs a colour of three floats in 0..1 as 0xFFRRGGBB, rounding each to a byte.
uint32_t PackColor(const float* rgb);

class CSoftMaterial final : public CPluginMaterial, public std::enable_shared_from_this<CSoftMaterial> {
public:
    static CSoftMaterial* Create();

    void Destroy() override;
    void Setup(int value) override;
    void SetTexture(CPluginImageSource* source) override;
    void SetColor(const float* rgb) override;
    void SetHighlight1(int value) override;
    void SetHighlight2(int value) override;
    void SetHighlight3(int value) override;
    void SetSecondColor(const float* rgb) override;
    void SetSecondColorOn(int on) override;
    void SetMask(const uint8_t* mask) override;
    void SetMaskOn(int on) override;
    void SetOption(int value) override;
    void Update() override;

    // The colour as 0xFFRRGGBB. The host sets colours without the render lock while other threads
    // draw, so the colour is one atomic word.
    uint32_t GetColor() const { return m_color.load(std::memory_order_relaxed); }

    // Everything a draw needs, read at once. A bound texture without a picture asks its source
    // for one.
    CSoftAppearance GetAppearance();

    // What GetAppearance asks of a bound texture without its picture, for a face that draws
    // nothing: the picture is asked for all the same, so that it is there when the face shows.
    void AskForMissingPicture();

    // Whether a texture is bound (a draw may then have a picture to ask for).
    bool IsTextured() const { return m_textured.load(std::memory_order_acquire); }
    // Counts the bindings of a texture to any material: while it stays the same, no material
    // that had no texture has gained one.
    static uint64_t TextureBindings() { return s_textureBindings.load(std::memory_order_acquire); }

    // Asks the processor to bring in what GetAppearance reads, ahead of the draw that needs it:
    // a face set's materials lie apart in memory, and their loads would otherwise wait.
    void Prefetch() const
    {
        __builtin_prefetch(&m_color);
        __builtin_prefetch(&m_textured);
    }

    // Highlight values (operations 7, 5, 6) of a highlighted face; any other operation 7 value
    // is the normal look.
    static constexpr int kHighlightOn = 0;

private:
    template <class T>
    friend T* AdoptSelf(T* raw);
    CSoftMaterial() = default;

    std::shared_ptr<CSoftMaterial> m_self;
    std::atomic<uint32_t> m_color{0xFFFFFFFFu};
    std::atomic<uint32_t> m_secondColor{0xFF000000u};
    std::atomic<int> m_secondColorOn{0};
    std::atomic<uint64_t> m_mask{~uint64_t(0)}; // bytes not given count as all set
    std::atomic<int> m_maskOn{0};
    // Operations 5, 6 and 7; until they arrive the face looks normal.
    std::atomic<int> m_highlight[3] = {-4, 12, 1};
    // Next to the other values a draw reads, so that one appearance touches few cache lines.
    std::atomic<bool> m_textured{false}; // m_texture is set: draws of untextured faces skip the lock
    std::mutex m_textureLock; // guards m_texture
    std::shared_ptr<CSoftImageSource> m_texture;
    std::atomic<int> m_setup{0};
    std::atomic<int> m_option{0};
    static std::atomic<uint64_t> s_textureBindings;
};

class CSoftMaterialList final : public CPluginMaterialList,
                                public std::enable_shared_from_this<CSoftMaterialList> {
public:
    static CSoftMaterialList* Create();

    void Destroy() override;
    void SetCount(int count) override;
    void Append(CPluginMaterial* material) override;

    // Calls f with the materials and whether any of them may have a texture, under the list's
    // lock.
    template <class F>
    void WithMaterials(F&& f)
    {
        std::lock_guard lock(m_lock);
        f(std::span<const std::shared_ptr<CSoftMaterial>>(m_materials), MayBeTextured());
    }

private:
    template <class T>
    friend T* AdoptSelf(T* raw);
    CSoftMaterialList() = default;

    // Under m_lock: false when no material has a texture. The answer is kept with the texture
    // bindings' count it was found at, so a list of plain colours is looked through once, not
    // at every draw (a mesh outside the view then reads none of its materials).
    bool MayBeTextured();

    std::shared_ptr<CSoftMaterialList> m_self;
    std::mutex m_lock;
    std::vector<std::shared_ptr<CSoftMaterial>> m_materials;
    bool m_untexturedKnown = false; // no material had a texture at m_untexturedAt bindings
    uint64_t m_untexturedAt = 0;
};

class CSoftVertexSet final : public CPluginVertexSet, public std::enable_shared_from_this<CSoftVertexSet> {
public:
    static CSoftVertexSet* Create();

    void Destroy() override;
    void SetVertices(const float* xyz, int count) override;
    void Prepare(CPluginRenderer* renderer) override;

    // Calls f with the data under the set's lock, so that it stays without a copy of the shared
    // pointer (whose count every thread drawing would otherwise write).
    template <class F>
    void WithData(F&& f)
    {
        std::lock_guard lock(m_lock);
        f(m_data);
    }

private:
    template <class T>
    friend T* AdoptSelf(T* raw);
    CSoftVertexSet() = default;

    std::shared_ptr<CSoftVertexSet> m_self;
    std::mutex m_lock; // guards the m_data pointer; the data itself never changes
    std::shared_ptr<const CSoftVertexData> m_data;
};

class CSoftFaceSet final : public CPluginFaceSet, public std::enable_shared_from_this<CSoftFaceSet> {
public:
    static CSoftFaceSet* Create();

    void Destroy() override;
    void SetCounts(int faces, int holes, int indexCount) override;
    void AddContour(const int32_t* indexes, int n) override;
    void AddHole(const int32_t* indexes, int n) override;
    void SetMapping(int face, const int32_t* vertexes, const float* uv) override;
    void SetVertexSet(CPluginVertexSet* vertices) override;
    void SetMaterialList(CPluginMaterialList* materials) override;
    void SetOption10(int value) override;
    void SetOption12(int value) override;
    void SetOption13(int value) override;
    void Draw(CPluginRenderer* renderer) override;

    // The most indexes a face set keeps; more are refused.
    static constexpr size_t kMaxIndexes = size_t(1) << 26;

private:
    template <class T>
    friend T* AdoptSelf(T* raw);
    CSoftFaceSet() = default;
    bool AppendContour(const int32_t* indexes, int n);

    std::shared_ptr<CSoftFaceSet> m_self;
    std::mutex m_lock;
    CSoftFaceData m_faces;
    std::vector<CSoftMapping> m_mappings;
    std::shared_ptr<CSoftVertexSet> m_vertexSet;
    std::shared_ptr<CSoftMaterialList> m_materialList;
    int m_options[3] = {0, 0, 0};
};

class CSoftLight final : public CPluginLight {
public:
    static CSoftLight* Create();

    void Destroy() override;
    void Setup(int value) override;
    void SetDirection(const float* direction) override;
    void BeginFrame(CPluginRenderer* renderer) override;
    void EndFrame(CPluginRenderer* renderer) override;

private:
    CSoftLight() = default;
    ~CSoftLight() = default;

    float m_direction[3] = {0, 0, 0};
    int m_setup = 0;
};
