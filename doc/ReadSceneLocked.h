#pragma once

#include "libs/sceneio/SceneIo.h"

// Reads a scene, ground scene or object file under SceneIoLock, inside the guard: any
// exception out of the library gives -1, and the lock is released on every path. The result
// is the library's: negative on failure, 1 when the file was compressed, else 0.
int ReadSceneLocked(CSceneNode* node, const char* path, SceneParseCallback callback);
