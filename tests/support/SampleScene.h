#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace vireon::test {

// Links a child directly, as a reader builds a tree: no action, no live flag, no names.
void LinkChild(CGroupNode& group, CSceneNode* child);

// A face with the given outer vertices, not live.
CFace* MakeFace(std::initializer_list<CVector3> outer);
// A hole with the given vertices.
CHole* MakeHole(std::initializer_list<CVector3> vertices);

// A small scene built directly, as a reader would build it, through the counting texture
// cache that is installed when it is made:
//   root (MIDI file and a callback that logs every call)
//     room "Room1" (URL with description, sound; moved)
//       face set: face 0 (a hole, texture "brick", second colour, mask, extras, mapping,
//                 motion values), face 1 (plain, colour only)
//       object "Object1" (rotated; a face set with one face)
//     picture "Sunset" (two frame handles "sunset1", "sunset2"; ping-pong, pinned; moved)
//     camera "Camera1"
// Nothing is live; call SetLive(1) on the root to make it the document's scene.
struct CSampleScene {
    std::unique_ptr<CRootNode> root;
    CPositNode* room = nullptr;
    CFacesetNode* roomFaces = nullptr;
    CFace* face0 = nullptr;
    CFace* face1 = nullptr;
    CPositNode* object = nullptr;
    CFacesetNode* objectFaces = nullptr;
    CPictureNode* picture = nullptr;
    CCameraNode* camera = nullptr;
    TextureHandle brick = nullptr;  // the handle on face 0 (held by the face)
    std::shared_ptr<std::vector<std::optional<std::string>>> midiCalls;
};

CSampleScene BuildSampleScene();

} // namespace vireon::test
