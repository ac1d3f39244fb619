/*
 * Turns a texture name into the path of an image file by trying candidates until one exists.
 * ResolveTextureFile first normalises a working copy of the name: slashes, leading "../" steps, a
 * drive letter. An absolute name is then tried directly; whatever is left is split into components
 * and tried in an ordered list of search folders. All lookups of one call go through a single
 * CResolution, and the caller's path is written only on a hit.
 */
#include "model/TextureFileResolver.h"

#include "platform/base/NoCase.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/base/PathLookup.h"

namespace {

constexpr const char* kImageExtensions[] = {".bmp", ".gif", ".jpg", ".tif", ".pcx"};

std::string WithSlashes(std::string_view text)
{
    std::string s(text);
    for (char& c : s) {
        if (c == '\\')
            c = '/';
    }
    return s;
}

bool IsAbsolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

// Expects slashes already converted: "c:/x" matches, while "c:x" and "c:\x" do not.
bool IsDriveLetterPath(std::string_view path)
{
    return path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && path[2] == '/';
}

// The folder without its last component. The root has no further component and stays; so does
// a relative folder of one component.
std::string ParentFolder(const std::string& folder)
{
    // Repeated calls stop at the root: "/a/b" gives "/a", then "/", then "/" again.
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos)
        return folder;
    if (slash == 0)
        return "/";
    return folder.substr(0, slash);
}

// The folder of a file path; empty for a bare file name.
std::string BaseFolder(const std::string& filePath)
{
    const size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : filePath.substr(0, slash);
}

// The error_code overload makes a missing or unreadable path count as "no" instead of throwing.
bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

// Lives for one ResolveTextureFile call, so folder listings are shared by all its candidates and
// are not carried over to the next call.
class CResolution {
public:
    // The candidate under the image extensions, when its folder exists.
    std::optional<std::string> TryExtensions(const std::string& candidate)
    {
        const size_t slash = candidate.find_last_of('/');
        if (slash == std::string::npos)
            return std::nullopt;
        // For a file directly under the root the part before the slash is empty, so the root is
        // named outright instead of being looked up.
        std::optional<std::string> folder = slash == 0 ? std::optional<std::string>("/")
                                                       : m_lookup.FindFolder(candidate.substr(0, slash));
        if (!folder)
            return std::nullopt;
        const std::string fileName = candidate.substr(slash + 1);
        const size_t dot = fileName.find_last_of('.');
        // Only the last extension is cut: "wall.old.tga" gives the stem "wall.old", and a name
        // without a dot is its own stem.
        const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
        // VRML 97 worlds name PNG textures, which the image library reads: such a name resolves
        // as written before the trial of the program's own image extensions.
        if (dot != std::string::npos && EqualsNoCase(std::string_view(fileName).substr(dot), ".png")) {
            if (std::optional<std::string> found = FindRegularChild(*folder, fileName))
                return found;
        }
        for (const char* extension : kImageExtensions) {
            if (std::optional<std::string> found = FindRegularChild(*folder, stem + extension))
                return found;
        }
        return std::nullopt;
    }

    // The relative path in one search folder, then ever shorter tails of it.
    std::optional<std::string> TryFolder(const std::string& folder, const std::vector<std::string>& components)
    {
        // Nothing is read relative to the process's current folder.
        if (!IsAbsolute(folder))
            return std::nullopt;
        // For "a/b/c.gif" in "/g" the candidates are "/g/a/b/c.gif", "/g/b/c.gif" and "/g/c.gif",
        // so the longest matching tail wins within a folder.
        for (size_t first = 0; first < components.size(); ++first) {
            std::string candidate = folder;
            for (size_t i = first; i < components.size(); ++i)
                candidate = JoinPath(candidate, components[i]);
            if (std::optional<std::string> found = TryExtensions(candidate))
                return found;
        }
        return std::nullopt;
    }

    std::optional<std::string> FindFile(const std::string& path) { return m_lookup.FindFile(path); }

private:
    // A folder that happens to be called "x.bmp" is passed over, and the search goes on.
    std::optional<std::string> FindRegularChild(const std::string& folder, const std::string& name)
    {
        std::optional<std::string> found = m_lookup.FindChild(folder, name);
        if (found && IsRegularFile(*found))
            return found;
        return std::nullopt;
    }

    CNoCasePathLookup m_lookup;  // one resolution lists each folder at most once
};

std::vector<std::string> SplitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        // Empty components are dropped, so "/a//b/" gives "a" and "b"; this is also where an
        // absolute path loses its leading slash.
        if (end > pos)
            parts.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

} // namespace

bool ResolveTextureFile(std::string& path, std::optional<std::string_view> basePath,
                        const CTextureSearchFolders::Snapshot& folders)
{
    if (path.empty() || path.find("//") != std::string::npos)
        return true;

    std::string p = WithSlashes(path);
    const std::optional<std::string> base = basePath ? std::optional<std::string>(WithSlashes(*basePath)) : std::nullopt;
    CResolution resolution;

    // With base "/w/scenes/a.wrl", "../tex/b.gif" starts from "/w/scenes", steps up to "/w" and
    // becomes "/w/tex/b.gif", which the absolute branch below then handles.
    if (base && p.starts_with("../")) {
        std::string folder = BaseFolder(*base);
        while (p.starts_with("../")) {
            p.erase(0, 3);
            folder = ParentFolder(folder);
        }
        // The folder is empty when the base path is a bare file name; the name then stays
        // relative, without its "../" steps.
        if (!folder.empty())
            p = JoinPath(folder, p);
    }

    if (IsDriveLetterPath(p)) {
        p.erase(0, 3);
    } else if (IsAbsolute(p)) {
        if (std::optional<std::string> found = resolution.FindFile(p)) {
            path = std::move(*found);
            return true;
        }
        if (std::optional<std::string> found = resolution.TryExtensions(p)) {
            path = std::move(*found);
            return true;
        }
    }

    const std::vector<std::string> components = SplitComponents(p);
    // Nothing is left to search for, as with "C:\" alone.
    if (components.empty())
        return false;

    // Order is priority: every tail of the name is tried in one folder before the next folder is
    // looked at.
    std::vector<std::string> searchFolders;
    for (const CTextureSearchFolders::Gallery& gallery : folders.galleries) {
        if (!gallery.barExists)
            continue;
        searchFolders.push_back(gallery.workingFolder);
        if (!gallery.mediaFolder.empty())
            searchFolders.push_back(gallery.mediaFolder);
    }
    if (base) {
        const size_t slash = base->find_last_of('/');
        // The slash is kept so that a base file in the root gives "/" and not an empty string,
        // which TryFolder would reject as not absolute.
        if (slash != std::string::npos)
            searchFolders.push_back(base->substr(0, slash + 1));
    }
    searchFolders.push_back(folders.programFolder);

    for (const std::string& folder : searchFolders) {
        if (std::optional<std::string> found = resolution.TryFolder(folder, components)) {
            path = std::move(*found);
            return true;
        }
    }
    return false;
}
