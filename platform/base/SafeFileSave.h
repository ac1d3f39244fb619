#pragma once

#include <cstddef>
#include <string>

// Replaces a file only once its new contents are complete: the bytes go to a temporary file in
// the target's folder, which is synced and then renamed over the target, keeping the old file's
// permission bits (a new file gets the usual ones, 0666 less the umask). Until Commit succeeds
// the target is untouched; on any failure, or when the object is dropped without a commit, the
// temporary is removed.
class CSafeFileSave {
public:
    explicit CSafeFileSave(std::string path);
    ~CSafeFileSave();
    CSafeFileSave(const CSafeFileSave&) = delete;
    CSafeFileSave& operator=(const CSafeFileSave&) = delete;

    // False when the temporary could not be made.
    bool IsOpen() const { return m_fd >= 0; }
    // Appends bytes; false (and every later call false) on a write error.
    bool Write(const void* data, size_t size);
    // Syncs, closes and renames the temporary over the target; false on any failure, which
    // leaves the target as it was and removes the temporary.
    bool Commit();

    const std::string& TemporaryPath() const { return m_tempPath; }

private:
    void Discard();

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_failed = false;
};
