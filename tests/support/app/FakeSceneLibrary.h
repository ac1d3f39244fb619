#pragma once

#include "doc/SceneIoLock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRootNode;
class CSceneNode;

namespace vireon::test {

// A scene library for document tests, installed in place of the real one while it lives.
// Writing keeps a copy of the tree under the path (the free camera left out, as the library
// writes scene cameras only) and puts a small file there; reading a path gives that copy back
// with the compressed result when it was written with flag 4. Scripted files take precedence.
// A missing file fails without a callback; an existing file the fake knows nothing of is
// reported through the callback (can-continue 0) and fails.
class CFakeSceneLibrary {
public:
    // What reading one path does.
    struct CScript {
        std::function<void(CSceneNode* node)> build;  // fills the node
        int result = 0;                               // the result after build
        std::string parseMessage;                     // reported first when not empty
        int canContinue = 1;                          // the flag passed with it
        bool throws = false;                          // the read throws after build
    };

    CFakeSceneLibrary();
    ~CFakeSceneLibrary();
    CFakeSceneLibrary(const CFakeSceneLibrary&) = delete;
    CFakeSceneLibrary& operator=(const CFakeSceneLibrary&) = delete;

    void Script(const std::string& path, CScript script) { m_scripts[path] = std::move(script); }
    // Puts the library that was installed before back in place (the real one), until the fake
    // goes.
    void PassThrough() { SetSceneIoLibrary(m_pPrevious); }
    // A read that fills the node and returns result.
    static CScript Builds(std::function<void(CSceneNode*)> build = {}, int result = 0)
    {
        CScript script;
        script.build = std::move(build);
        script.result = result;
        return script;
    }
    // A read that reports message first; when the answer continues, it fills the node and
    // returns result.
    static CScript Reports(std::string message, int canContinue, std::function<void(CSceneNode*)> build = {},
                           int result = -1)
    {
        CScript script = Builds(std::move(build), result);
        script.parseMessage = std::move(message);
        script.canContinue = canContinue;
        return script;
    }
    // A read that fills the node and then throws.
    static CScript Throws(std::function<void(CSceneNode*)> build = {})
    {
        CScript script = Builds(std::move(build));
        script.throws = true;
        return script;
    }

    // The next writes return this instead of writing, or throw.
    std::optional<int> m_writeResult;
    bool m_throwOnWrite = false;
    // Called at the start of every write, with the path.
    std::function<void(const std::string& path)> m_onWrite;

    int GetReadCount() const { return m_nReads; }
    const std::vector<std::string>& GetWrites() const { return m_writes; }
    uint32_t GetLastWriteFlags() const { return m_nLastFlags; }

private:
    struct CStored {
        std::vector<std::unique_ptr<CSceneNode>> children;
        std::optional<std::string> summary, title, midi;
        uint32_t flags = 0;
    };

    static int Read(CSceneNode* node, const char* path, SceneParseCallback callback);
    static int Write(const CSceneNode* node, const char* path, uint32_t flags);

    std::map<std::string, CScript> m_scripts;
    std::map<std::string, CStored> m_stored;
    std::vector<std::string> m_writes;
    uint32_t m_nLastFlags = 0;
    int m_nReads = 0;
    CSceneIoLibrary m_table;
    const CSceneIoLibrary* m_pPrevious = nullptr;
};

} // namespace vireon::test
