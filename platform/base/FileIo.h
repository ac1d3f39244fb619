#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Whole-file reading and safe saving for the program's own files.

// Reads a regular file whole. Refuses (nothing) when it cannot be opened or read, is not a
// regular file, or holds more than maxBytes: the size is checked before anything is
// allocated, and a file that grows while it is read is still cut off at the cap.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes);

// The sink a save writes into. Write returns false once any write has failed.
class CFileOutput {
public:
    virtual ~CFileOutput() = default;
    virtual bool Write(const void* data, size_t count) = 0;
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
};

// Replaces a file only once its new contents are complete: the bytes go to a temporary file in
// the target's folder, which is synced and then renamed over the target, keeping the old file's
// permission bits (a new file gets the usual ones, 0666 less the umask). Until Commit succeeds
// the target is untouched; on any failure, or when the object is dropped without a commit, the
// temporary is removed.
class CSafeFileSave : public CFileOutput {
public:
    explicit CSafeFileSave(std::string path);
    ~CSafeFileSave();
    CSafeFileSave(const CSafeFileSave&) = delete;
    CSafeFileSave& operator=(const CSafeFileSave&) = delete;

    // False when the temporary could not be made.
    bool IsOpen() const { return m_fd >= 0; }
    // Appends bytes; false (and every later call false) on a write error.
    bool Write(const void* data, size_t size) override;
    using CFileOutput::Write;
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

// Saves a file so that a failure never destroys the previous one: produce writes into a
// CSafeFileSave, which is committed when produce succeeds. When produce returns false, or any step fails, the temporary file is removed,
// the target is left exactly as it was, and the result is false.
bool SaveFileAtomically(const std::filesystem::path& target,
                        const std::function<bool(CFileOutput&)>& produce);
bool SaveFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);
