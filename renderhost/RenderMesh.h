// Scene content on a render kit: one face-set node's faces, holes and materials (CRenderMesh) and
// every frame picture of an animated picture (CRenderFrames).
#pragma once

#include "libs/render/RenderPlugin.h"
#include "model/Face.h"
#include "model/Geometry.h"
#include "model/TextureCache.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CRenderKit;
class CRenderContext;
class CFacesetNode;
class CPictureNode;

// How meshes reach the texture cache's device textures: the image source of a handle's device
// texture on a kit (null when there is none), and whether the handle's entry is waiting for its
// picture. By default both ask the installed texture loader (nothing without one); tests put a
// stand-in loader here. Setting an empty lookup restores the default. The load state (0 idle,
// 1 requested, 2 loaded, 3 failed) is the loader's; a lookup without a state function answers
// requested while the handle waits and loaded otherwise.
struct CDeviceTextureLookup {
    CPluginImageSource* (*imageSource)(TextureHandle handle, CRenderKit& kit) = nullptr;
    bool (*isWaiting)(TextureHandle handle) = nullptr;
    int (*state)(TextureHandle handle) = nullptr;
};
// The load state of a handle's texture-cache entry through the installed lookup.
int GetTextureLoadState(TextureHandle handle);
void SetDeviceTextureLookup(const CDeviceTextureLookup& lookup);
CDeviceTextureLookup GetDeviceTextureLookup();

// Releases an interface object the way the host does: decrements its count and destroys it at 0.
void ReleaseRenderObject(CPluginObject* object);

class CRenderMesh {
public:
    static constexpr uint32_t kHoleMarker = 0xFFFFFFFEu;
    static constexpr uint32_t kFaceMarker = 0xFFFFFFFFu;

    // Builds the mesh of the node's faces on the kit; holds one reference on the kit.
    CRenderMesh(CRenderKit& kit, const CFacesetNode& node);
    ~CRenderMesh();
    CRenderMesh(const CRenderMesh&) = delete;
    CRenderMesh& operator=(const CRenderMesh&) = delete;

    // Vertex set 2, then face set 14 under the kit's render lock. A context of another kit draws
    // nothing: objects of one plug-in are never handed to another's renderer.
    void Draw(CRenderContext& context);

    // Per-face changes; a face index outside 0 .. face count - 1 is ignored.
    void SetFaceMapping(int face, const TextureMapping* mapping);
    void SetFaceColor(int face, uint8_t r, uint8_t g, uint8_t b);
    void SetFaceSecondColor(int face, bool on, uint8_t r, uint8_t g, uint8_t b);
    void SetFaceTexture(int face, TextureHandle texture);
    void SetFaceMask(int face, const uint8_t* mask);
    void SetFaceHighlight(int face, bool on);
    // Material 23 on every material.
    void UpdateMaterials();

    // The kit objects a draw reads first (any may be null), for a caller that asks the
    // processor for them ahead of the draw.
    void GetDrawObjects(const void* objects[3]) const
    {
        objects[0] = m_pVertexSet;
        objects[1] = m_pFaceSet;
        objects[2] = m_pMaterialList;
    }

    int GetFaceCount() const { return m_nFaceCount; }
    CRenderKit& GetKit() const { return m_kit; }
    // A sphere holding every vertex, in the face set's coordinates; a negative radius (no
    // vertices, or one that is not finite) bounds nothing.
    const CVector3& GetBoundCentre() const { return m_boundCentre; }
    double GetBoundRadius() const { return m_boundRadius; }
    // Whether some face was ever given a texture: a draw may then have a picture to ask for,
    // even where the mesh shows nothing.
    bool MayBeTextured() const { return m_bTextured.load(std::memory_order_acquire); }
    // True when the mesh shows no pixel under the context's view at the model frame (its bound
    // lies wholly outside the view volume) and has no texture to ask for: a walk may then leave
    // it, and the frame setting it needs, out.
    bool IsOutsideView(const CRenderContext& context, const CFrame& model) const;
    const std::vector<CVector3F>& GetVertices() const { return m_vertices; }
    const std::vector<uint32_t>& GetIndexList() const { return m_indexes; }

    // The render-data deleter of a face-set node holding a mesh.
    static void DeleteRenderData(void* mesh);
    // Puts the mesh (or null) into the face set's render data, which then owns it.
    static void AttachTo(CFacesetNode& faceset, CRenderMesh* mesh);
    // The face set's mesh on the kit: the one its render data holds, or, when it holds none or
    // one of another kit, a new one attached (a face set under a picture then shows the
    // picture's first frame). Null when the kit makes none.
    static CRenderMesh* OnKit(CFacesetNode& faceset, CRenderKit& kit);

private:
    bool ValidFace(int face) const { return face >= 0 && face < m_nFaceCount; }
    // Face i's material; null for an index outside the faces or a material the kit did not make.
    CPluginMaterial* FaceMaterial(int face) const { return ValidFace(face) ? m_materials[size_t(face)] : nullptr; }
    void BuildUniqueVertices(const CFacesetNode& node);
    void BoundVertices();
    // The vertex's index, or -1 when it is not a vertex of the mesh.
    int32_t FindVertex(const CVector3F& v) const;
    // Three vertices of face i's outer contour spanning a triangle; false when there are none.
    bool PickFaceVertices(int face, int32_t picked[3]) const;

    int m_nFaceCount = 0;
    CRenderKit& m_kit;
    std::vector<CVector3F> m_vertices;
    std::vector<uint32_t> m_indexes;
    CPluginFaceSet* m_pFaceSet = nullptr;
    CPluginVertexSet* m_pVertexSet = nullptr;
    CPluginMaterialList* m_pMaterialList = nullptr;
    std::vector<CPluginMaterial*> m_materials;
    CVector3 m_boundCentre{0.0, 0.0, 0.0};
    double m_boundRadius = -1.0;
    std::atomic<bool> m_bTextured{false};
};

// Every frame of an animated picture bound to a material, so the plug-in asks for all frame
// pictures in advance and keeps them while this lives.
class CRenderFrames {
public:
    CRenderFrames(CRenderKit& kit, const CPictureNode& picture);
    ~CRenderFrames();
    CRenderFrames(const CRenderFrames&) = delete;
    CRenderFrames& operator=(const CRenderFrames&) = delete;

    CRenderKit& GetKit() const { return m_kit; }
    int GetFrameCount() const { return m_nFrameCount; }
    // Null where the frame's texture had no device texture.
    CPluginMaterial* GetMaterial(int frame) const;

private:
    CRenderKit& m_kit;
    std::vector<CPluginMaterial*> m_materials;
    int m_nFrameCount = 0;
};
