#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The gzip layer: standard gzip files (RFC 1952) that `gzip -d` opens. The header carries no
// time stamp and no file name, so equal content gives equal files.

// The level every compressed scene is written with: fast, and still about a fifth of the text.
inline constexpr int kSceneGzipLevel = 1;
// The most bytes a compressed scene may inflate to.
inline constexpr size_t kMaxInflatedSize = size_t(1) << 30;

bool IsGzip(std::string_view data);
// Appends the compressed form of data to out; false when zlib fails.
bool GzipCompress(std::string_view data, std::string& out, int level = kSceneGzipLevel);
// Inflates every member of data into out. False with a reason when the data is damaged,
// truncated, fails its CRC or length check, or inflates past maxSize.
bool GzipInflate(std::string_view data, std::string& out, std::string& reason, size_t maxSize = kMaxInflatedSize);
