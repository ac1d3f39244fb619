#pragma once

#include <cstdint>

#include "model/Geometry.h"

class CCameraNode;
class CPictureNode;
class CSceneNode;
class CShapeDescription;

// The change hints every view receives from the document, and their records. A record is
// passed by address and lives only for the duration of the call; where a hint carries a small
// number or nothing, that number or null is passed in place of the address (HintNumber).
enum UpdateHint : int {
    kHintNewRoot = 0,           // the root the views show was replaced; a number (NewRootHint)
    kHintStructure = 1,         // the node structure changed; none
    kHintSaving = 2,            // about to be saved; the target path (const char*, UTF-8)
    kHintPlacement = 3,         // an object's placement changed; the node
    kHintRename = 4,            // an object or picture got a new name; the node
    kHintFaceAppearance = 5,    // a face's appearance or texture mapping changed; FaceRef
    kHintCurrentNode = 6,       // the current node changed; none
    kHintLink = 7,              // an internet link was attached or removed; the node
    kHintSound = 8,             // a sound was attached or detached; the node
    kHintShapeTool = 9,         // the plan's shape tool changed; ShapeToolHintRecord
    kHintCamera = 10,           // a camera changed; CameraHintRecord
    kHintPicture = 11,          // a picture was placed, removed, moved or resized; PictureHintRecord
    kHintFaceTextureDrop = 12,  // a face received a texture by a drop or a fill; FaceMapRecord
    kHintMapFace = 13,          // open a face in the texture mapper; FaceMapRecord, apply 1
    kHintPaintFace = 14,        // edit a face's texture in the painter; FaceRef
    kHintRenderEngine = 15,     // the render engine changed; none
    kHintDefaultHeight = 16,    // take the default shape height from a face; FaceRef
    kHintGoToObject = 17,       // go to an object; the node
};

// The number hint 0 carries.
enum NewRootHint : intptr_t {
    kNewRootScene = 0,        // a new or opened scene, or one edited object replaced by another
    kNewRootLeaveObject = 1,  // object edit mode was left
    kNewRootEnterObject = 2,  // object edit mode was entered from the scene
};

// A small number passed in place of a record's address, and back.
inline void* HintNumber(intptr_t number)
{
    return reinterpret_cast<void*>(number);
}
inline intptr_t HintNumberOf(const void* pHint)
{
    return reinterpret_cast<intptr_t>(pHint);
}

// One face of a face set: hints 5, 14 and 16.
struct FaceRef {
    CSceneNode* pNode = nullptr;
    int32_t nFace = 0;
};

// A face and the texture placement laid on it: hints 12 and 13. What the frame and the value
// hold is agreed between the 3D view that builds the record and the texture mapper.
struct FaceMapRecord {
    CSceneNode* pNode = nullptr;
    int32_t nFace = 0;
    CFrame* pFrame = nullptr;
    double value = 0.0;
    int32_t bApply = 0;
};

// Hint 10.
enum CameraHintCode : int32_t {
    kCameraMovedByNavigation = 0,
    kCameraAdded = 1,
    kCameraRemoved = 2,         // removed or moved to another owner
    kCameraActivated = 3,       // another camera became the active one
    kCameraRenamed = 4,
    kCameraMovedByCommand = 5,
};

// The camera that changed: a command that moves a camera other than the active one names it,
// because the named camera decides whether the move modifies the document. The frame is set
// for codes 0, 1 and 5.
struct CameraHintRecord {
    int32_t nCode = kCameraActivated;
    CCameraNode* pCamera = nullptr;
    CFrame frame = kIdentityFrame;
};

// Hint 9.
enum ShapeToolHintCode : int32_t {
    kShapeToolMoved = 0,    // moved or turned; the document's tool placement is new
    kShapeToolResized = 1,  // resized (or skewed); the document's tool placement is new
    kShapeToolCreated = 2,
    kShapeToolRemoved = 3,
    kShapeToolShapeChosen = 4,  // pShape is the chosen shape
};

struct ShapeToolHintRecord {
    int32_t nCode = kShapeToolMoved;
    CShapeDescription* pShape = nullptr;
};

// Hint 11: what happened to the picture is the sender's and the receivers' business.
struct PictureHintRecord {
    int32_t nCode = 0;
    CPictureNode* pPicture = nullptr;
};
