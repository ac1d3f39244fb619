/*
 * Reads a scene file into a group node and writes a node back to disk, choosing the format from
 * the content when reading and from the file name's extension when writing. A disk read loads the
 * whole file and hands its bytes to the in-memory path, which unzips them, dispatches on the
 * header and then names the appended nodes. A write passes one CReferenceWriter to the format's
 * writer, replaces the target, and only then asks whether every copy succeeded. Exceptions raised
 * during this work become result codes.
 */
#include "libs/sceneio/SceneIo.h"
#include "libs/sceneio/SceneIoMemory.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "libs/sceneio/Gzip.h"
#include "libs/sceneio/NativeFormat.h"
#include "libs/sceneio/ReadReport.h"
#include "libs/sceneio/SafeWrite.h"
#include "libs/sceneio/SceneNames.h"
#include "libs/sceneio/SceneRefs.h"
#include "libs/sceneio/VrmlFiles.h"
#include "libs/sceneio/VrmlParser.h"
#include "libs/sceneio/VrmlSceneReader.h"
#include "libs/sceneio/VrmlWriter.h"
#include "model/GroupNode.h"
#include "model/TextureCache.h"
#include "platform/base/FileIo.h"
#include "platform/base/NoCase.h"

namespace fs = std::filesystem;

namespace {

// The largest scene file read, compressed or not.
constexpr size_t kMaxSceneFileSize = size_t(1) << 30;

// Borrowed, not owned: nothing here deletes the cache, and null selects the process-wide one.
std::atomic<CTextureCache*> g_pixbank{nullptr};
std::atomic<CUndoManager*> g_logger{nullptr};

// Loads the pointer once, so the null test and the dereference use the same value even if another
// thread stores a new one in between.
CTextureCache& Pixbank()
{
    CTextureCache* cache = g_pixbank.load();
    return cache ? *cache : GetTextureCache();
}

} // namespace

int SIOReadSceneFromMemory(CSceneNode* node, std::string_view data, const char* path, SceneParseCallback callback)
{
    return SIOReadSceneFromMemory(node, data, path, callback, DiskFileSource());
}

// A failure does not undo what a reader has already appended, which is why the caller discards the
// node after -1.
int SIOReadSceneFromMemory(CSceneNode* node, std::string_view data, const char* path, SceneParseCallback callback,
                           CVrmlFileSource& files)
{
    try {
        if (!node || !node->IsGroup() || !path)
            return -1;
        auto& target = static_cast<CGroupNode&>(*node);
        const fs::path scenePath(path);
        CReadReport report(scenePath.filename().string(), callback);
        // Taken before a reader runs: a group that already held 3 children gives 3, and naming
        // later starts at index 3.
        const size_t firstNew = static_cast<size_t>(target.GetChildren().GetCount());
        bool compressed = false;
        // Declared outside the if because data is pointed at it below, and the readers use that
        // view until the call ends.
        std::string inflated;
        if (IsGzip(data)) {
            std::string reason;
            if (!GzipInflate(data, inflated, reason))
                report.Fatal(1, reason);
            data = inflated;
            compressed = true;
        }
        // Tested after inflation, so a gzip file with nothing inside is reported like an empty
        // plain one.
        if (data.empty())
            report.Fatal(1, "the file is empty");
        // Tested ahead of the format checks so that these worlds get a message of their own rather
        // than "not a scene file".
        if (data.starts_with("#VRML V1.0") || data.starts_with("#X3D"))
            report.Fatal(1, std::string(data.starts_with("#X3D") ? "X3D" : "VRML 1.0") +
                                " files are not supported: only VRML 2.0 (VRML 97) worlds are read");
        if (HasVrmlHeader(data))
            ReadVrmlScene(data, target, scenePath, Pixbank(), report, files);
        else if (HasNativeMagic(data))
            ReadNativeScene(data, target, scenePath, Pixbank(), report);
        else
            report.Fatal(1, "not a scene file");
        AssignNamesAfterRead(target, firstNew);
        return compressed ? 1 : 0;
    } catch (...) {
        // A problem already reported (CSceneReadStop), or any fault: the read fails.
        return -1;
    }
}

int SIOReadScene(CSceneNode* node, const char* path, SceneParseCallback callback)
{
    try {
        if (!node || !path)
            return -1;
        struct stat info {};
        // An oversized regular file is caught here to give the user a message, since a failed
        // ReadWholeFile returns -1 silently. When stat fails or path is not a regular file,
        // ReadWholeFile decides.
        if (::stat(path, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxSceneFileSize) {
            CReadReport report(fs::path(path).filename().string(), callback);
            try {
                report.Fatal(1, "the file is larger than a scene file may be");
            } catch (const CSceneReadStop&) {
            }
            return -1;
        }
        const auto data = ReadWholeFile(path, kMaxSceneFileSize);
        if (!data)
            return -1;  // cannot be opened or read: the caller reports that itself
        return SIOReadSceneFromMemory(node, *data, path, callback);
    } catch (...) {
        return -1;
    }
}

int SIOWriteScene(const CSceneNode* node, const char* path, uint32_t flags)
{
    try {
        if (!node || !path || !*path)
            return kSceneWriteFailed;
        const fs::path target(path);
        fs::path folder = target.parent_path();
        // A bare name such as "a.wrl" has an empty parent path, which is_directory would reject.
        if (folder.empty())
            folder = ".";
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            // Only publishing may create folders; a plain save into a missing one fails with -4,
            // not -3.
            if (!(flags & kSceneWritePublish))
                return kSceneWriteNoOutput;
            fs::create_directories(folder, ec);
            if (ec || !fs::is_directory(folder, ec))
                return kSceneWriteNoFolder;
        }
        // A folder of the target's name cannot become the output file (and must not be
        // replaced by one): as when the file cannot be created.
        if (fs::is_directory(target, ec))
            return kSceneWriteNoOutput;
        const std::string ext = target.extension().string();
        // The extension alone picks the format: .hvq is gzipped whatever the flags say, and a name
        // with neither native extension gives VRML, gzipped only with kSceneWriteCompress.
        const bool native = EqualsNoCase(ext, ".k4t");
        const bool nativeCompressed = EqualsNoCase(ext, ".hvq");
        CReferenceWriter refs(target, flags);
        int rc;
        if (native) {
            // The records go straight from their stream into the file.
            CNativeSceneImage image(*node, refs);
            rc = ReplaceFileSafely(target, [&image](CFileOutput& out) { return image.WriteTo(out); });
        } else {
            std::string bytes = nativeCompressed ? WriteNativeScene(*node, refs) : WriteVrmlScene(*node, refs);
            if (nativeCompressed || (flags & kSceneWriteCompress)) {
                std::string packed;
                if (!GzipCompress(bytes, packed))
                    return kSceneWriteFailed;
                bytes = std::move(packed);
            }
            rc = ReplaceFileSafely(target, bytes);
        }
        // A failed save outranks a failed copy, so kSceneWriteNotAllCopied means that the scene
        // file itself was written.
        if (rc != 0)
            return rc;
        return refs.AllCopied() ? kSceneWriteOk : kSceneWriteNotAllCopied;
    } catch (...) {
        return kSceneWriteInternal;
    }
}

void SIOSetPixbank(CTextureCache* cache) { g_pixbank = cache; }

void SIOSetLogger(CUndoManager* undo) { g_logger = undo; }

void SIOShutDown()
{
    // Only the two start-up pointers are held; later calls fall back to the process-wide cache.
    g_pixbank = nullptr;
    g_logger = nullptr;
}
