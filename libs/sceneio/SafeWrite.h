#pragma once

#include <filesystem>
#include <string_view>

#include "platform/base/FileIo.h"

// Replaces a file so that a failure never harms the old one: the bytes go into a temporary
// file beside the target, which is synced and renamed over it. The new file keeps the old
// one's permission bits; a symbolic link is kept and the file it points to replaced.
// 0 when written, -4 when the temporary file cannot be created, -1 when writing fails.
int ReplaceFileSafely(const std::filesystem::path& target, std::string_view bytes);

// Tests only: every save writes through this function instead (null restores plain writing).
using SceneWriteSeam = bool (*)(CFileOutput& out, std::string_view bytes);
void SetSceneWriteSeamForTests(SceneWriteSeam seam);
