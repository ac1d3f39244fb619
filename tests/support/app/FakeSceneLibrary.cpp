/*
 * Replaces the scene library's read and write functions with ones that work on copies in memory.
 * The table holds plain function pointers, so the static Read and Write find their object through
 * g_pLibrary, and only one fake may live at a time. Write clones the children into m_stored under
 * the path, and Read clones them out again.
 */
#include "tests/support/app/FakeSceneLibrary.h"

#include "model/CameraNode.h"
#include "model/GroupNode.h"
#include "tests/support/SampleScene.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vireon::test {

namespace {
CFakeSceneLibrary* g_pLibrary = nullptr;
}

CFakeSceneLibrary::CFakeSceneLibrary()
{
    g_pLibrary = this;
    m_table = {&CFakeSceneLibrary::Read, &CFakeSceneLibrary::Write, &SIOSetPixbank, &SIOSetLogger, &SIOShutDown};
    m_pPrevious = SetSceneIoLibrary(&m_table);
}

CFakeSceneLibrary::~CFakeSceneLibrary()
{
    // The table is taken out first, so that no call through it can meet a null g_pLibrary.
    SetSceneIoLibrary(m_pPrevious);
    g_pLibrary = nullptr;
}

int CFakeSceneLibrary::Read(CSceneNode* node, const char* path, SceneParseCallback callback)
{
    CFakeSceneLibrary& self = *g_pLibrary;
    ++self.m_nReads;
    if (const auto it = self.m_scripts.find(path); it != self.m_scripts.end()) {
        const CScript& script = it->second;
        // A callback that returns 0 ends the read here, before build has touched the node.
        if (!script.parseMessage.empty() && callback && !callback(script.parseMessage, script.canContinue))
            return -1;
        if (script.build)
            script.build(node);
        if (script.throws)
            throw std::runtime_error("fake library fault");
        return script.result;
    }
    if (const auto it = self.m_stored.find(path); it != self.m_stored.end()) {
        auto* group = static_cast<CGroupNode*>(node);
        // Cloning again leaves the stored tree intact, so one path can be read many times.
        for (const auto& child : it->second.children)
            LinkChild(*group, child->Clone().release());
        if (node->GetType() == kNodeRoot) {
            auto* root = static_cast<CRootNode*>(node);
            root->SetSummaryText(it->second.summary);
            root->SetTitleText(it->second.title);
            std::optional<std::string> midi = it->second.midi;
            root->ExchangeMidiFile(midi);
        }
        return (it->second.flags & 4) ? 1 : 0;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return -1;
    if (callback)
        callback(std::string(path) + ": not a scene file", 0);
    return -1;
}

int CFakeSceneLibrary::Write(const CSceneNode* node, const char* path, uint32_t flags)
{
    CFakeSceneLibrary& self = *g_pLibrary;
    if (self.m_onWrite)
        self.m_onWrite(path);
    // Recorded before the forced failures below, so failed attempts count as writes too.
    self.m_writes.push_back(path);
    self.m_nLastFlags = flags;
    if (self.m_throwOnWrite)
        throw std::runtime_error("fake library fault");
    if (self.m_writeResult)
        return *self.m_writeResult;
    const std::filesystem::path target(path);
    std::error_code error;
    // A bare file name has an empty parent path and so fails with -4 as well.
    if (!std::filesystem::is_directory(target.parent_path(), error))
        return -4;
    {
        // Written in place of the old file only when complete, as the library does.
        const std::filesystem::path temporary = target.string() + ".tmp";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "#VRML V2.0 utf8\n";
        out.close();
        // The stream is closed before this test so that a failed flush shows. The comma expression
        // does the rename and then yields its error code.
        if (!out || (std::filesystem::rename(temporary, target, error), error))
            return -4;
    }
    CStored stored;
    stored.flags = flags;
    for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren()) {
        if (child->GetType() == kNodeCamera && static_cast<const CCameraNode*>(child)->IsFree())
            continue;
        stored.children.push_back(child->Clone());
    }
    if (node->GetType() == kNodeRoot) {
        const auto* root = static_cast<const CRootNode*>(node);
        stored.summary = root->GetSummaryText();
        stored.title = root->GetTitleText();
        stored.midi = root->GetMidiFile();
    }
    // Reached only once the file is in place, so a failed write leaves the earlier copy readable.
    self.m_stored[path] = std::move(stored);
    return 0;
}

} // namespace vireon::test
