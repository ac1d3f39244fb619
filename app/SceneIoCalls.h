#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class CSceneNode;

// The program's side of the scene import/export library: one process-wide lock around every
// call into it, a guard that turns a fault inside it into an error result, the parse-error
// prompt, the read-only question before writing, and the messages of the write results.

// Told about a problem in a file's content; a nonzero answer continues the read.
using SceneParseCallback = int (*)(const std::string& message, int canContinue);

// Held around every call into the scene library, on every thread. Recursive: the parse-error
// and read-only boxes open while it is held, and nothing reached from their event loop may
// call the library (the idle driver stays out while a prompt is open).
extern std::recursive_mutex SceneIoLock;

// The library's read and write calls, through one table so that tests can put a fake in
// their place. The default entries are the library's own.
struct CSceneIoLibrary {
    int (*readScene)(CSceneNode* node, const char* path, SceneParseCallback callback) = nullptr;
    int (*writeScene)(const CSceneNode* node, const char* path, uint32_t flags) = nullptr;
};
// Installs a table and returns the one installed before.
CSceneIoLibrary SetSceneIoLibrary(const CSceneIoLibrary& library);

// Under SceneIoLock: reads path into node. Negative on failure (a fault inside the library
// gives -1), 1 when the file was compressed, 0 otherwise.
int ReadSceneLocked(CSceneNode* node, const char* path, SceneParseCallback callback);

// The read-only question, then the write. The caller holds SceneIoLock. -12 when the user
// declines to write over a read-only file, -4 when its write bit cannot be set, -10 for a
// fault inside the library; else the library's result.
int WriteSceneFile(const CSceneNode* node, const char* path, uint32_t flags);

// The message of a negative write result; none for -12.
void ShowSaveError(int result);

// The parse-error callback of an opened scene: an OK box when the read cannot go on (FALSE),
// otherwise the question whether to continue (TRUE for Yes).
int ParseErrorPrompt(const std::string& message, int canContinue);
