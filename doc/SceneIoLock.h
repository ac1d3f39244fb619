#pragma once

#include <cstdint>
#include <mutex>

#include "libs/sceneio/SceneIo.h"

// The one process-wide lock held around every call into the scene import/export library, on
// every thread that calls it. Recursive, because the parse-error prompt and the read-only
// question run while it is held, and their event loop may lead to a nested call on the same
// thread (each library call keeps its state to itself, so that call is safe).
std::recursive_mutex& SceneIoLock();

// The library's five calls, reached through one table so that tests can put a fake in place.
struct CSceneIoLibrary {
    int (*ReadScene)(CSceneNode* node, const char* path, SceneParseCallback callback);
    int (*WriteScene)(const CSceneNode* node, const char* path, uint32_t flags);
    void (*SetPixbank)(CTextureCache* cache);
    void (*SetLogger)(CUndoManager* undo);
    void (*ShutDown)();
};

// The table in use: the real library unless a test installed another.
const CSceneIoLibrary& GetSceneIoLibrary();
// Installs a table (null: the real library) and returns the one installed before.
const CSceneIoLibrary* SetSceneIoLibrary(const CSceneIoLibrary* library);
