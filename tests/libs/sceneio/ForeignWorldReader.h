#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "libs/sceneio/VrmlFiles.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

// Reading worlds written by other programs in tests: the read, the messages it gave, and walks
// over what it built.
namespace vireon::test {

struct CParseMessage {
    std::string text;
    int canContinue;
};

struct CForeignRead {
    std::unique_ptr<CRootNode> root;
    int result = 0;
    std::vector<CParseMessage> messages;
    std::string AllMessages() const;
};

// Reads text as the world at path (a reading root with its free camera), Inline and
// EXTERNPROTO files from files. answer is what the callback says to every problem.
CForeignRead ReadForeignWorld(std::string_view text, const char* path = "/worlds/world.wrl",
                              CVrmlFileSource* files = nullptr, int answer = 1);
std::string FixtureText(const char* name);

// Nodes below node (node excluded) of one type, in pre-order.
std::vector<const CSceneNode*> NodesOfType(const CSceneNode& node, NodeType type);
std::vector<const CPositNode*> Posits(const CSceneNode& node);
std::vector<const CFace*> AllFaces(const CSceneNode& node);
// The cameras read, the free camera left out.
std::vector<const CCameraNode*> ReadCameras(const CSceneNode& node);

} // namespace vireon::test
