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

// Saves a file so that a failure never destroys the previous one: produce writes into a new
// temporary file in the target's folder, which is flushed and synced and then renamed over
// the target. When produce returns false, or any step fails, the temporary file is removed,
// the target is left exactly as it was, and the result is false.
bool SaveFileAtomically(const std::filesystem::path& target,
                        const std::function<bool(CFileOutput&)>& produce);
bool SaveFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);
