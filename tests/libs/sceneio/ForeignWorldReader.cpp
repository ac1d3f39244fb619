/*
 * Feeds world text to the in-memory scene reader, collects the problems it reports, and turns the
 * resulting tree into flat lists for the tests to check. The callback carries no context argument,
 * so ReadForeignWorld passes it the message list and the answer through file-level globals set
 * just before the read. The list helpers rest on one recursive walk and return pointers into the
 * tree, valid only as long as the root that owns it.
 */
#include "tests/libs/sceneio/ForeignWorldReader.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "libs/sceneio/SceneIoMemory.h"
#include "tests/libs/sceneio/SceneFixture.h"

namespace vireon::test {

namespace {

// Set only while ReadForeignWorld runs. Reads must not overlap: an inner one would leave this null
// for the rest of the outer one.
std::vector<CParseMessage>* g_messages = nullptr;
int g_answer = 1;

int Record(const std::string& text, int canContinue)
{
    if (g_messages)
        g_messages->push_back({text, canContinue});
    return g_answer;
}

void Walk(const CSceneNode& node, const std::function<void(const CSceneNode&)>& visit)
{
    // This check makes the cast below valid.
    if (!node.IsGroup())
        return;
    for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren()) {
        visit(*child);
        Walk(*child, visit);
    }
}

} // namespace

std::string CForeignRead::AllMessages() const
{
    std::string all;
    for (const CParseMessage& m : messages)
        all += m.text + (m.canContinue ? " [can go on]\n" : " [fatal]\n");
    return all;
}

CForeignRead ReadForeignWorld(std::string_view text, const char* path, CVrmlFileSource* files, int answer)
{
    CForeignRead read;
    read.root = MakeReadingRoot();
    g_messages = &read.messages;
    g_answer = answer;
    CMemoryFileSource none;
    read.result = SIOReadSceneFromMemory(read.root.get(), text, path, Record, files ? *files : none);
    // The list lives in read, which is about to be returned, so the global must not keep its
    // address.
    g_messages = nullptr;
    return read;
}

std::string FixtureText(const char* name)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(std::string(VIREON_FIXTURES) + "/vrml97/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<const CSceneNode*> NodesOfType(const CSceneNode& node, NodeType type)
{
    std::vector<const CSceneNode*> out;
    Walk(node, [&](const CSceneNode& n) {
        if (n.GetType() == type)
            out.push_back(&n);
    });
    return out;
}

std::vector<const CPositNode*> Posits(const CSceneNode& node)
{
    std::vector<const CPositNode*> out;
    for (const CSceneNode* n : NodesOfType(node, kNodePosit))
        out.push_back(static_cast<const CPositNode*>(n));
    return out;
}

std::vector<const CFace*> AllFaces(const CSceneNode& node)
{
    std::vector<const CFace*> out;
    for (const CSceneNode* n : NodesOfType(node, kNodeFaceset))
        for (const CFace* face : static_cast<const CFacesetNode*>(n)->GetFaces())
            out.push_back(face);
    return out;
}

std::vector<const CCameraNode*> ReadCameras(const CSceneNode& node)
{
    std::vector<const CCameraNode*> out;
    for (const CSceneNode* n : NodesOfType(node, kNodeCamera)) {
        const auto* camera = static_cast<const CCameraNode*>(n);
        if (!camera->IsFree())
            out.push_back(camera);
    }
    return out;
}

} // namespace vireon::test
