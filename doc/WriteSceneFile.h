#pragma once

#include <sys/types.h>

#include <cstdint>

#include "libs/sceneio/SceneIo.h"

// The user declined to overwrite a read-only file: nothing written, no message.
inline constexpr int kSceneWriteDeclined = -12;

// Writes a scene or object file. When the file exists and its owner's write bit is clear,
// question 228 asks first: No gives -12 and nothing is written; Yes adds the owner's write bit
// (-4 when that fails). Then the library writes under SceneIoLock (held here too; the lock is
// recursive), inside the guard: any exception gives -10.
int WriteSceneFile(const CSceneNode* node, const char* path, uint32_t flags);

// Tests only: the call that adds the write bit (null restores chmod).
using SceneChmodFunction = int (*)(const char* path, mode_t mode);
void SetSceneChmodForTests(SceneChmodFunction function);
