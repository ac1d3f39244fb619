#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finds files on a case-sensitive file system by names written where case does not matter (names
// in scene files written on Windows). A component is taken as written when it exists; otherwise
// its folder is listed and the first entry, in byte order, that equals it ignoring ASCII case
// (the folding of NoCase.h) is taken. Each folder is listed at most once per lookup object, so
// one object serves one resolution and is then dropped: it does not notice later changes.
class CNoCasePathLookup {
public:
    // The on-disk path for an absolute path ("/" separated). Empty and "." components are
    // skipped; ".." is taken as written. Nothing for a relative path or when a component has no
    // match.
    std::optional<std::string> Find(std::string_view path);
    std::optional<std::string> FindFolder(std::string_view path);
    std::optional<std::string> FindFile(std::string_view path);

    // The entry of an on-disk folder whose name is name, exactly or else ignoring case.
    std::optional<std::string> FindChild(const std::string& folder, std::string_view name);

private:
    const std::vector<std::string>& Listing(const std::string& folder);

    std::map<std::string, std::vector<std::string>> m_listings;  // folder -> sorted entry names
};

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(std::string_view folder, std::string_view name);
