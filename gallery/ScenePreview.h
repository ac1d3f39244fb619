#pragma once

#include "model/Geometry.h"

#include <QtCore/QString>

#include <atomic>
#include <cstdint>

class CBinaryReader;
class CCameraNode;
class CBinaryWriter;
class CRenderContext;
class CRenderKit;
class CSceneNode;
class CShapeDescription;
class QPainter;

// The item data of the scenes and objects galleries. KeptRoot is a scene held loaded because
// its thumbnail met a texture still being loaded; LoadKit the render kit that was current when
// it was read. The three counts are what the tool tip shows.
struct SceneItemData {
    SceneItemData() = default;
    SceneItemData(const SceneItemData&) = delete;
    SceneItemData& operator=(const SceneItemData&) = delete;
    // Deletes the kept root.
    virtual ~SceneItemData();

    CSceneNode* KeptRoot = nullptr;
    CRenderKit* LoadKit = nullptr;
    int32_t FileSize = 0;
    int32_t FaceCount = 0;
    int32_t SubobjectCount = 0;
    // Never stored: the bar's count of arrived textures when the kept root was last rendered,
    // and how many renderings of it have met a waiting texture.
    uint32_t nTextureStamp = 0;
    int nKeptRenders = 0;
};

// The shapes gallery's item data: the scene words and a counted description (a new item holds a
// new, empty one).
struct ShapeItemData : SceneItemData {
    ShapeItemData();
    // Releases the description.
    ~ShapeItemData() override;
    CShapeDescription* pShape = nullptr;
};

// The record size in a preview file, whatever the pointer size.
inline constexpr int kSceneItemRecordSize = 20;
// How often a kept root is rendered again after a texture arrived.
inline constexpr int kMaxKeptRootRenders = 8;

// Writes or reads the 20-byte record: two zero words for the pointers, then the three counts.
// Reading clears both pointers (a kept root is deleted) and throws on a short record.
void WriteSceneItemRecord(const SceneItemData& data, CBinaryWriter& out);
void ReadSceneItemRecord(SceneItemData& data, CBinaryReader& in);

// "Size 1.5K, 12 faces, no subobjects" and its three siblings; empty without data or size.
QString SceneItemInfoText(const SceneItemData* data);

// One rendering set-up of a scene: its roots (owned), the camera, the render context (owned,
// made on first use) and what ComputeBounds measured.
class CScenePreview {
public:
    explicit CScenePreview(CSceneNode* root = nullptr) : Root(root) {}
    ~CScenePreview();
    CScenePreview(const CScenePreview&) = delete;
    CScenePreview& operator=(const CScenePreview&) = delete;

    // Walks the tree: every outer contour vertex (finite ones only) taken into the root's
    // coordinates widens the box and every face counts; rooms, objects and pictures count as
    // subobjects. Without a usable vertex, or when a size comes out 0 or not finite, the
    // defaults stay.
    void ComputeBounds();
    // Makes the render context (at most 800 x 600) or resizes it, and sets its background
    // (0x00BBGGRR). FALSE without a render kit.
    bool PrepareContext(int width, int height, uint32_t background);
    // Renders the root into the painter from the camera; true when no texture was waiting.
    bool Render(QPainter* painter, CSceneNode& root);

    CSceneNode* Root = nullptr;
    CSceneNode* TexturedRoot = nullptr;
    CFrame Camera = kIdentityFrame;
    double FieldOfView = 0.375;
    CRenderContext* RenderContext = nullptr;
    CVector3 Center{0.0, 0.0, 0.0};
    double Extent = 3000.0;
    double Height = 400.0;
    int32_t FaceCount = 0;
    int32_t SubobjectCount = 0;
};

// The moving previews' state, one for the whole program; gallery workers read and write it.
struct CPreviewMotion {
    std::atomic<bool> bZoomOut{true};
    std::atomic<int> nObjectStep{49};
    std::atomic<double> dObjectRate{0.0};
    std::atomic<int> nShapeStep{49};
    std::atomic<double> dShapeRate{0.0};
    std::atomic<int> nShapeTextureStep{0};
};
CPreviewMotion& PreviewMotion();

// The first camera node found depth first, children in order; null when there is none.
const CCameraNode* FindFirstCamera(const CSceneNode& root);

// The camera set-ups. A scene: measured, then its first camera with its view angle, or the
// computed point turned -0.3 rad about the vertical; an object: measured, seen from
// max(Extent, Height) / FieldOfView * 1.2 turned -0.3 rad; a shape: (0, 0, 45) turned -0.55
// about X and 0.85 about Y. Scenes and objects set the zoom outwards.
void SetupSceneCamera(CScenePreview& preview);
void SetupObjectCamera(CScenePreview& preview);
void SetupShapeCamera(CScenePreview& preview);

// One frame's camera step. A scene orbits and zooms about a pivot a third of its height below
// its centre; an object sways and orbits about its centre; a shape tumbles about the origin.
// The shape's step answers the root to draw (the textured one from the 70th frame on).
void StepSceneFrame(CScenePreview& preview);
void StepObjectFrame(CScenePreview& preview);
CSceneNode* StepShapeFrame(CScenePreview& preview);
