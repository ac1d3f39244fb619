#include "libs/sceneio/VrmlFiles.h"

#include "libs/sceneio/Gzip.h"
#include "libs/sceneio/SceneRefs.h"
#include "platform/base/FileIo.h"

namespace fs = std::filesystem;

namespace {

class CDiskFileSource final : public CVrmlFileSource {
public:
    std::optional<std::string> Load(const fs::path& path) override { return ReadWholeFile(path, kMaxVrmlFileSize); }
};

} // namespace

CVrmlFileSource& DiskFileSource()
{
    static CDiskFileSource source;
    return source;
}

std::optional<std::string> CMemoryFileSource::Load(const fs::path& path)
{
    const auto it = m_files.find(path.lexically_normal());
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

bool LoadVrmlFile(CVrmlFileSource& files, const fs::path& path, std::string& text, std::string& reason)
{
    std::optional<std::string> bytes = files.Load(path);
    if (!bytes) {
        reason = "the file cannot be read";
        return false;
    }
    if (IsGzip(*bytes)) {
        text.clear();
        return GzipInflate(*bytes, text, reason, kMaxVrmlFileSize);
    }
    text = std::move(*bytes);
    return true;
}

fs::path ResolveLocalUrl(std::string_view url, const fs::path& worldPath, std::string* fragment)
{
    const size_t hash = url.find('#');
    if (fragment)
        *fragment = hash == std::string_view::npos ? std::string() : std::string(url.substr(hash + 1));
    const std::string_view file = url.substr(0, hash);
    // "file://" and a path; "file:" with a path relative to the world or absolute.
    const std::string_view rest = file.starts_with("file:") && !file.starts_with("file://") ? file.substr(5) : file;
    return fs::path(PathFromUrl(rest, worldPath, true)).lexically_normal();
}
