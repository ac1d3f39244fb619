/*
 * Resolves absolute paths while ignoring ASCII case. Find walks the components down from "/", and
 * FindChild tries each name as written before scanning the folder's Listing; the spelling found on
 * disk becomes the folder for the next step. FindFolder and FindFile then check what kind of entry
 * Find reached. The listings stay in m_listings for the life of the object.
 */
#include "platform/base/PathLookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/base/NoCase.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path)
{
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

} // namespace

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    // Together with the test above, "/a/" and "//b" give "/a/b"; an empty folder stands for "/".
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    joined += name;
    return joined;
}

const std::vector<std::string>& CNoCasePathLookup::Listing(const std::string& folder)
{
    auto found = m_listings.find(folder);
    if (found != m_listings.end())
        return found->second;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // std::string orders its bytes as unsigned char, so this is byte order.
    std::sort(names.begin(), names.end());
    // A folder that cannot be read is stored too, with the names gathered so far, perhaps none.
    // Map nodes do not move, so the returned reference outlives later insertions.
    return m_listings.emplace(folder, std::move(names)).first->second;
}

std::optional<std::string> CNoCasePathLookup::FindChild(const std::string& folder, std::string_view name)
{
    const std::string exact = JoinPath(folder, name);
    if (Exists(exact))
        return exact;
    // The sorted order settles ties: for "SKY.bmp", "Sky.bmp" is taken before "sky.bmp".
    for (const std::string& entry : Listing(folder)) {
        if (EqualsNoCase(entry, name))
            return JoinPath(folder, entry);
    }
    return std::nullopt;
}

std::optional<std::string> CNoCasePathLookup::Find(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    // A path that exists as written comes back unchanged, doubled slashes included, without
    // listing a folder.
    if (Exists(std::string(path)))
        return std::string(path);
    std::string current = "/";
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".")
            continue;
        std::optional<std::string> next = FindChild(current, component);
        if (!next)
            return std::nullopt;
        current = std::move(*next);
    }
    return current;
}

std::optional<std::string> CNoCasePathLookup::FindFolder(std::string_view path)
{
    std::optional<std::string> found = Find(path);
    std::error_code ec;
    if (found && fs::is_directory(fs::path(*found), ec))
        return found;
    return std::nullopt;
}

std::optional<std::string> CNoCasePathLookup::FindFile(std::string_view path)
{
    std::optional<std::string> found = Find(path);
    std::error_code ec;
    if (found && fs::is_regular_file(fs::path(*found), ec))
        return found;
    return std::nullopt;
}
