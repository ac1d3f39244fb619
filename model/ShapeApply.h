#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "model/Face.h"
#include "model/Geometry.h"
#include "model/ShapeDescription.h"

class CSceneNode;

// The options a caller hands to CShapeDescription::ApplyToNode.
struct ShapeApplyOptions {
    static constexpr uint32_t kRandomColors = 0x001;  // RandomFaceColors
    static constexpr uint32_t kTexture = 0x002;       // spread the named texture over each part
    static constexpr uint32_t kStart = 0x004;         // start given; otherwise (0, 0)
    static constexpr uint32_t kFirstPoint = 0x008;    // first point given; otherwise (tile s, 0)
    static constexpr uint32_t kSecondPoint = 0x010;   // second point given; otherwise (0, tile t)
    static constexpr uint32_t kShade = 0x020;         // grey from the light within low..high
    static constexpr uint32_t kMask = 0x040;          // give every face the mask
    static constexpr uint32_t kPartTexture = 0x080;   // a part's own texture with its coordinates
    static constexpr uint32_t kCollect = 0x100;       // the first part cuts or copies into the collector

    uint32_t flags = 0;
    std::string textureName;
    CTexCoord start;
    CTexCoord firstPoint;
    CTexCoord secondPoint;
    CVector3 light{0, -1, 0.5};
    int32_t low = 128;
    int32_t high = 128;
    CFaceMask mask{};
    CSceneNode* collector = nullptr;
};

// The texture tiling of tools (settings "ToolTileSmpt" and "ToolTileTmpt" of the texture
// mapper): world units per texture repeat along and across a tool's first face when the
// caller gives no first or second point. The application fills it after loading its settings,
// before any shape is applied.
struct ToolTilingSettings {
    double toolTileSmpt = 5.0;
    double toolTileTmpt = 5.0;
};
ToolTilingSettings& GetToolTilingSettings();

// Held for the whole of every application of a shape, on whichever thread it runs.
// Lock order: the target node's lock first (the caller takes it), then ShapeOpLock, never the
// other way round. Recursive, as the critical section it stands for.
std::recursive_mutex& ShapeOpLock();

// The recording seam of ApplyToNode: whether a recording exists whose target is this node
// (model/ShapeRecording.cpp).
bool IsShapeRecordingFor(const CSceneNode* node);
