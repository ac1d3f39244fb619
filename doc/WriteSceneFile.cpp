/*
 * Puts a question about read-only targets in front of the scene library's writer and turns
 * exceptions from either into a result code.
 */
#include "doc/WriteSceneFile.h"

#include <sys/stat.h>

#include <atomic>

#include "doc/SceneIoLock.h"
#include "platform/Prompt.h"
#include "res/resource.h"

namespace {
std::atomic<SceneChmodFunction> g_chmod{nullptr};
}

void SetSceneChmodForTests(SceneChmodFunction function) { g_chmod = function; }

int WriteSceneFile(const CSceneNode* node, const char* path, uint32_t flags)
{
    std::lock_guard lock(SceneIoLock());
    try {
        // A null path or a failed stat, as for a new file, goes straight to the library.
        struct stat info {};
        // "Not writable" is the owner's write bit: access() says yes to root whatever the bits.
        if (path && ::stat(path, &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
            if (AfxMessageBox(IDS_TARGET_READ_ONLY, MB_YESNO) != IDYES)
                return kSceneWriteDeclined;
            // Loaded once, so the null test and the call use the same pointer.
            const SceneChmodFunction change = g_chmod.load();
            // The mask drops the file type bits: 0100444 becomes 0644.
            const mode_t mode = (info.st_mode & 07777) | S_IWUSR;
            if ((change ? change(path, mode) : ::chmod(path, mode)) != 0)
                return kSceneWriteNoOutput;
        }
        return GetSceneIoLibrary().WriteScene(node, path, flags);
    } catch (...) {
        return kSceneWriteInternal;
    }
}
