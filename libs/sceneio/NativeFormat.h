#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class CGroupNode;
class CReadReport;
class CReferenceWriter;
class CSceneNode;
class CTextureCache;

// The program's own binary scene files ".k4t" (and ".hvq", the same bytes gzip-compressed):
// see FORMATS.md. The node and face records are the byte stream's own.
inline constexpr std::string_view kNativeMagic{"VIREONSC", 8};
inline constexpr uint16_t kNativeVersion = 1;
// The deepest nesting of node records a native file may hold.
inline constexpr int kMaxNativeDepth = 1000;

bool HasNativeMagic(std::string_view data);
std::string WriteNativeScene(const CSceneNode& node, CReferenceWriter& refs);
// Appends the file's content to target. Throws CSceneReadStop after reporting a problem.
void ReadNativeScene(std::string_view data, CGroupNode& target, const std::filesystem::path& scenePath,
                     CTextureCache& cache, CReadReport& report);
