// The interface between the program and a render plug-in library. Both sides include this one
// header; it uses the standard library only.
//
// A plug-in exports one C function, getDllFeature, that answers feature names (see the list
// below). Its "getRenderKitPtr" answer is the kit, which creates interface objects by id. Every
// interface object starts with a dispatch table whose first operation, Destroy, deletes the object
// inside the library that made it; then come its id and its reference count, which is 1 on
// creation. The host releases an object by decrementing refCount itself and calling Destroy when
// it reaches 0.
//
// Each operation is commented with its operation number: the numbers the host and the plug-in
// agree on. Numbers that are never called have no operation here.
#pragma once

#include <cstdint>

// The ids of the interface objects a kit creates.
enum RenderInterfaceId : int32_t {
    kRenderInterfaceRenderer = 1,
    kRenderInterfaceImageSource = 2,
    kRenderInterfaceMaterial = 3,
    kRenderInterfaceMaterialList = 4,
    kRenderInterfaceVertexSet = 5,
    kRenderInterfaceFaceSet = 7,
    kRenderInterfaceLight = 15,
};

// The version text a plug-in must answer for "POLYRAST_VERSION".
inline constexpr const char kRenderPluginVersion[] = "POLYRAST 18dec96";

// Feature names a plug-in answers. Numbers travel as intptr_t in the pointer; texts are
// NUL-terminated and need only live while the library is loaded.
inline constexpr const char kFeatureLongName[] = "libLongName";
inline constexpr const char kFeatureColorDepth[] = "colorDepth";
inline constexpr const char kFeatureMmxUsed[] = "MMXUsed";
inline constexpr const char kFeatureVersion[] = "POLYRAST_VERSION";
inline constexpr const char kFeatureMinorVersion[] = "POLYRAST_MINOR_VERSION";
inline constexpr const char kFeatureKit[] = "getRenderKitPtr";
inline constexpr const char kFeatureUnworkable[] = "unWorkable";

// The one exported symbol of a plug-in.
using GetDllFeatureFunction = void* (*)(const char* name);
inline constexpr const char kGetDllFeatureName[] = "getDllFeature";

// The texture loader's request callback: the entry registered with the image source and the bit
// depth the plug-in wants the picture in.
using RenderRequestCallback = void (*)(void* entry, int depth);

class CPluginRenderer;
class CPluginImageSource;
class CPluginMaterial;
class CPluginMaterialList;
class CPluginVertexSet;

// The common start of every interface object.
class CPluginObject {
public:
    virtual void Destroy() = 0; // 0: delete the object (the host calls it when refCount reaches 0)

    int32_t id = 0;
    int32_t refCount = 1;

protected:
    explicit CPluginObject(int32_t objectId) : id(objectId) {}
    ~CPluginObject() = default;
    CPluginObject(const CPluginObject&) = delete;
    CPluginObject& operator=(const CPluginObject&) = delete;
};

// Id 1: draws frames into a frame buffer of its own.
class CPluginRenderer : public CPluginObject {
public:
    // 2: viewport size; the plug-in may read the pointed-to ints and write back what it uses.
    virtual void SetSize(int* width, int* height, int reserved1, int reserved2, int reserved3) = 0;
    // 3: field of view: viewport height divided by the image plane's distance.
    virtual void SetFieldOfView(float fieldOfView) = 0;
    // 4: front clip, as minus its distance in front of the eye.
    virtual void SetFrontClip(float negativeDistance) = 0;
    // 6: background colour, three floats red, green, blue in 0..1.
    virtual void SetBackground(const float* rgb) = 0;
    // 7: a frame begins.
    virtual void BeginFrame(int flags) = 0;
    // 8: start drawing.
    virtual void StartDrawing() = 0;
    // 9: the frame ends; the frame buffer is to have this many bits per pixel.
    virtual void EndFrame(int depth) = 0;
    // 10: lock the frame buffer; non-zero when there is a frame.
    virtual int LockFrame(void** bits, int* pitch, int* width, int* height, int* bitsPerPixel) = 0;
    // 11: unlock the frame buffer.
    virtual void UnlockFrame() = 0;
    // 17: model-view frame: origin, then X, Y and Z axes, twelve floats, mapping model
    // coordinates into camera coordinates.
    virtual void SetModelView(const float* frame) = 0;

protected:
    CPluginRenderer() : CPluginObject(kRenderInterfaceRenderer) {}
    ~CPluginRenderer() = default;
};

// Id 2: one texture image as the plug-in keeps it.
class CPluginImageSource : public CPluginObject {
public:
    // 1: the callback through which the plug-in asks for the picture, with its context.
    virtual void SetRequestCallback(RenderRequestCallback callback, void* entry) = 0;
    // 2: the picture; the caller frees its memory right afterwards.
    virtual void SetImage(const void* bits, int width, int height, int bitCount, const void* colorTable,
                          int colorsUsed) = 0;
    // 3: use another source's picture.
    virtual void ShareImage(CPluginImageSource* other) = 0;

protected:
    CPluginImageSource() : CPluginObject(kRenderInterfaceImageSource) {}
    ~CPluginImageSource() = default;
};

// Id 3: the appearance of one face.
class CPluginMaterial : public CPluginObject {
public:
    virtual void Setup(int value) = 0;                            // 1
    virtual void SetTexture(CPluginImageSource* source) = 0;      // 2: null for none
    virtual void SetColor(const float* rgb) = 0;                  // 4: three floats in 0..1
    virtual void SetHighlight1(int value) = 0;                    // 5
    virtual void SetHighlight2(int value) = 0;                    // 6
    virtual void SetHighlight3(int value) = 0;                    // 7
    virtual void SetSecondColor(const float* rgb) = 0;            // 8
    virtual void SetSecondColorOn(int on) = 0;                    // 10
    virtual void SetMask(const uint8_t* mask) = 0;                // 11: 8 bytes, 8 x 8 bits
    virtual void SetMaskOn(int on) = 0;                           // 12
    virtual void SetOption(int value) = 0;                        // 16
    virtual void Update() = 0;                                    // 23

protected:
    CPluginMaterial() : CPluginObject(kRenderInterfaceMaterial) {}
    ~CPluginMaterial() = default;
};

// Id 4: the materials of a face set, material i for face i.
class CPluginMaterialList : public CPluginObject {
public:
    virtual void SetCount(int count) = 0;                     // 1
    virtual void Append(CPluginMaterial* material) = 0;       // 3

protected:
    CPluginMaterialList() : CPluginObject(kRenderInterfaceMaterialList) {}
    ~CPluginMaterialList() = default;
};

// Id 5: the vertices a face set indexes.
class CPluginVertexSet : public CPluginObject {
public:
    // 1: count vertices of three floats each.
    virtual void SetVertices(const float* xyz, int count) = 0;
    // 2: called with the renderer before each draw.
    virtual void Prepare(CPluginRenderer* renderer) = 0;

protected:
    CPluginVertexSet() : CPluginObject(kRenderInterfaceVertexSet) {}
    ~CPluginVertexSet() = default;
};

// Id 7: faces with holes over a vertex set, each with its material.
class CPluginFaceSet : public CPluginObject {
public:
    // 1: the numbers of faces, holes and indexes that follow.
    virtual void SetCounts(int faces, int holes, int indexCount) = 0;
    // 2: the outer contour of the next face, n vertex indexes.
    virtual void AddContour(const int32_t* indexes, int n) = 0;
    // 3: a hole of the last face.
    virtual void AddHole(const int32_t* indexes, int n) = 0;
    // 4: texture mapping of a face: three vertex indexes and their (u, v) pairs.
    virtual void SetMapping(int face, const int32_t* vertexes, const float* uv) = 0;
    virtual void SetVertexSet(CPluginVertexSet* vertices) = 0;            // 6
    virtual void SetMaterialList(CPluginMaterialList* materials) = 0;     // 8
    virtual void SetOption10(int value) = 0;                              // 10
    virtual void SetOption12(int value) = 0;                              // 12
    virtual void SetOption13(int value) = 0;                              // 13
    // 14: draw with the renderer, under the host's render lock.
    virtual void Draw(CPluginRenderer* renderer) = 0;

protected:
    CPluginFaceSet() : CPluginObject(kRenderInterfaceFaceSet) {}
    ~CPluginFaceSet() = default;
};

// Id 15: the one directional light of a renderer's frames.
class CPluginLight : public CPluginObject {
public:
    virtual void Setup(int value) = 0;                        // 1
    // 4: direction in world coordinates, pointing towards the light.
    virtual void SetDirection(const float* direction) = 0;
    virtual void BeginFrame(CPluginRenderer* renderer) = 0;   // 8
    virtual void EndFrame(CPluginRenderer* renderer) = 0;     // 9

protected:
    CPluginLight() : CPluginObject(kRenderInterfaceLight) {}
    ~CPluginLight() = default;
};

// The kit: owned by the library, answered by "getRenderKitPtr".
class CPluginKit {
public:
    // 1: a new interface object of the id, or null.
    virtual CPluginObject* Create(int id) = 0;

protected:
    CPluginKit() = default;
    ~CPluginKit() = default;
};
