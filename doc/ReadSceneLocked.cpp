/*
 * Serialises scene reads; the lock is taken before the try, so the catch also runs under it.
 */
#include "doc/ReadSceneLocked.h"

#include "doc/SceneIoLock.h"

int ReadSceneLocked(CSceneNode* node, const char* path, SceneParseCallback callback)
{
    std::lock_guard lock(SceneIoLock());
    try {
        return GetSceneIoLibrary().ReadScene(node, path, callback);
    } catch (...) {
        return -1;
    }
}
