#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/base/FileIo.h"

// Replaces a file so that a failure never harms the old one: the bytes go into a temporary
// file beside the target, which is synced and renamed over it. The new file keeps the old
// one's permission bits; a symbolic link is kept and the file it points to replaced.
// 0 when written, -4 when the temporary file cannot be created, -1 when writing fails.
int ReplaceFileSafely(const std::filesystem::path& target, std::string_view bytes);
// The same with the bytes written by produce, which returns false when it fails.
int ReplaceFileSafely(const std::filesystem::path& target, const std::function<bool(CFileOutput&)>& produce);

// Tests only: every save fails once this many bytes are written (SIZE_MAX: never).
void SetSceneWriteFailureForTests(size_t failAfterBytes);
