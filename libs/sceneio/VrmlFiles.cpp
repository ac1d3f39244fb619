/*
 * Picks the local files that a world's url lists name and loads their text. FirstLocalUrl chooses
 * an entry, ResolveLocalUrl turns such a url into a normalised path, and LoadVrmlFile reads a path
 * through whichever CVrmlFileSource it is given.
 */
#include "libs/sceneio/VrmlFiles.h"

#include <cctype>

#include "libs/sceneio/Gzip.h"
#include "libs/sceneio/SceneRefs.h"
#include "libs/sceneio/VrmlParser.h"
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
    // Created on the first call and shared by all callers, who must not delete it.
    static CDiskFileSource source;
    return source;
}

std::optional<std::string> CMemoryFileSource::Load(const fs::path& path)
{
    // Put normalises its keys the same way, so "a/../b.wrl" finds "b.wrl".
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
        // The cap is passed on because a small gzip file can inflate to far more than its stored
        // size.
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
    // Without a '#', hash is npos and substr returns the whole url.
    const std::string_view file = url.substr(0, hash);
    // "file://" and a path; "file:" with a path relative to the world or absolute.
    const std::string_view rest = file.starts_with("file:") && !file.starts_with("file://") ? file.substr(5) : file;
    return fs::path(PathFromUrl(rest, worldPath, true)).lexically_normal();
}

bool IsLocalUrl(std::string_view url)
{
    size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    // The end is tested before url[i] is read. "maps/a.png" stops at the slash and so counts as a
    // path; an empty url is not local.
    if (i == url.size() || url[i] != ':' || i == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return !url.empty();  // no scheme: a path
    if (i == 1)
        return true;  // a drive letter
    std::string scheme(url.substr(0, i));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "file";
}

std::optional<std::string> FirstLocalUrl(std::span<const std::string_view> rawUrls)
{
    for (std::string_view raw : rawUrls) {
        // Unescaped before the test, so the scheme is judged on the real text.
        std::string url = UnescapeVrmlString(raw);
        if (IsLocalUrl(url))
            return url;
    }
    return std::nullopt;
}
