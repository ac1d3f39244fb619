#pragma once

#include <filesystem>
#include <string_view>

class CGroupNode;
class CReadReport;
class CTextureCache;
class CVrmlFileSource;

// Reads VRML 2.0 text (the whole file, header included) and appends the scene it holds to
// target's children. Our extension is honoured in files that carry our mark; when it no
// longer agrees with the standard nodes (another program edited the file) the file is read
// again as a foreign one, after one message. Throws CSceneReadStop when the read fails.
// Inline and EXTERNPROTO files come from files (the disk when not given).
void ReadVrmlScene(std::string_view text, CGroupNode& target, const std::filesystem::path& scenePath,
                   CTextureCache& cache, CReadReport& report, CVrmlFileSource& files);
void ReadVrmlScene(std::string_view text, CGroupNode& target, const std::filesystem::path& scenePath,
                   CTextureCache& cache, CReadReport& report);
