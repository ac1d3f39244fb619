#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class CGroupNode;
class CReadReport;
class CReferenceWriter;
class CSceneNode;
class CSceneStream;
class CTextureCache;

// The program's own binary scene files ".k4t" (and ".hvq", the same bytes gzip-compressed):
// see FORMATS.md. The node and face records are the byte stream's own.
inline constexpr std::string_view kNativeMagic{"VIREONSC", 8};
inline constexpr uint16_t kNativeVersion = 1;
// The deepest nesting of node records a native file may hold.
inline constexpr int kMaxNativeDepth = 1000;

class CFileOutput;

bool HasNativeMagic(std::string_view data);

// A native file ready to be written: the header, the node records still in their stream, and
// the side record, so that the records go to the file without another copy in memory.
class CNativeSceneImage {
public:
    CNativeSceneImage(const CSceneNode& node, CReferenceWriter& refs);
    ~CNativeSceneImage();
    // Writes the file's bytes (once: the records are read out of the stream).
    bool WriteTo(CFileOutput& out);
    // The file's bytes in memory (for the compressed form).
    std::string TakeBytes();

private:
    std::string m_header, m_side;
    std::unique_ptr<CSceneStream> m_stream;
};

std::string WriteNativeScene(const CSceneNode& node, CReferenceWriter& refs);
// Appends the file's content to target. Throws CSceneReadStop after reporting a problem.
void ReadNativeScene(std::string_view data, CGroupNode& target, const std::filesystem::path& scenePath,
                     CTextureCache& cache, CReadReport& report);
