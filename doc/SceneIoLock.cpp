/*
 * Keeps the process-wide lock and an atomic pointer to the call table in use, which starts at the
 * real library and is never null.
 */
#include "doc/SceneIoLock.h"

#include <atomic>

namespace {

constexpr CSceneIoLibrary kRealLibrary{&SIOReadScene, &SIOWriteScene, &SIOSetPixbank, &SIOSetLogger, &SIOShutDown};
std::atomic<const CSceneIoLibrary*> g_library{&kRealLibrary};

} // namespace

std::recursive_mutex& SceneIoLock()
{
    static std::recursive_mutex lock;
    return lock;
}

const CSceneIoLibrary& GetSceneIoLibrary() { return *g_library.load(); }

const CSceneIoLibrary* SetSceneIoLibrary(const CSceneIoLibrary* library)
{
    const CSceneIoLibrary* previous = g_library.exchange(library ? library : &kRealLibrary);
    // Null stands for the real table, so passing the result back restores it.
    return previous == &kRealLibrary ? nullptr : previous;
}
