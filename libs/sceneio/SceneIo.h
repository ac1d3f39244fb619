#pragma once

#include <cstdint>
#include <string>

class CSceneNode;
class CTextureCache;
class CUndoManager;

// The scene import/export library: five plain calls. Every call keeps its state to itself, so
// calls on different threads are safe as long as the caller serialises them (SceneIoLock);
// the only shared state is what SIOSetPixbank and SIOSetLogger store once at start-up.

// Bits of SIOWriteScene's flags.
enum SceneWriteFlags : uint32_t {
    kSceneWritePublish = 1,    // copy every referenced file beside the output and refer to the copies
    kSceneWriteOneFolder = 2,  // with publish: all copies beside the scene file
    kSceneWriteCompress = 4,   // gzip the output
};

// SIOWriteScene's results.
enum SceneWriteResult : int {
    kSceneWriteOk = 0,
    kSceneWriteFailed = -1,        // writing the output failed
    kSceneWriteNotAllCopied = -2,  // not every referenced file could be copied
    kSceneWriteNoFolder = -3,      // creating the destination folder failed
    kSceneWriteNoOutput = -4,      // creating the output file failed
    kSceneWriteInternal = -10,     // a fault or exception during the write
};

// Told about a problem in a file's content: the message names the file and the line (the byte
// offset for a native file). canContinue 0 means the read stops whatever the answer; otherwise
// a nonzero answer skips the problem and goes on.
using SceneParseCallback = int (*)(const std::string& message, int canContinue);

// Appends the file's content to node (a root, a group, or an identity posit), which must not
// be live. 1 when the file was gzip-compressed, 0 when plain, -1 on failure (the caller
// deletes the node; every texture reference it holds is released with it). A file that cannot
// be opened or read fails without a callback.
int SIOReadScene(CSceneNode* node, const char* path, SceneParseCallback callback);
// Writes the node (a root, an object, a gallery item's node) to path; the node is unchanged.
// Returns one of SceneWriteResult.
int SIOWriteScene(const CSceneNode* node, const char* path, uint32_t flags);
// The cache textures and picture frames are acquired from (null: the process-wide one).
void SIOSetPixbank(CTextureCache* cache);
// Kept, and not used: reading builds nodes that are not live, so nothing is recorded.
void SIOSetLogger(CUndoManager* undo);
// Releases what the library holds. Later calls still work.
void SIOShutDown();
