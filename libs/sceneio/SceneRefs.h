#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

// What a written scene refers to, and the publish copier.
enum class RefKind { Texture, Picture, Sound, Midi };

// Turns the names a scene holds into the URLs a written file refers to: relative to the
// output's folder when the file lies below it, "file://" and the absolute path otherwise,
// percent-encoded, with '/' separators. With publishing, each referenced file is first copied
// into the output's folder (see FORMATS.md for the layout) and the URL names the copy.
class CReferenceWriter {
public:
    CReferenceWriter(const std::filesystem::path& outputFile, uint32_t flags);

    std::string Url(std::string_view name, RefKind kind);
    // False once a reference could not be copied (its URL then names the original).
    bool AllCopied() const { return m_allCopied; }

private:
    std::string PlainUrl(const std::filesystem::path& path) const;
    // The copy's path relative to the output folder, or empty when the file is refused or the
    // copy fails.
    std::string Publish(const std::filesystem::path& source, RefKind kind);

    std::filesystem::path m_folder;  // absolute, normal
    uint32_t m_flags;
    bool m_allCopied = true;
    std::map<std::pair<uint64_t, uint64_t>, std::string> m_copies;  // (device, inode) -> relative path
};

// Reading: the file path a URL of a scene file at scenePath stands for. "file://" URLs give
// their path; other URLs are decoded and, for sounds and music, resolved against the scene's
// folder. Textures keep the decoded name as written (the cache resolves it with the scene's
// path as base).
std::string PathFromUrl(std::string_view url, const std::filesystem::path& scenePath, bool resolve);

// The mend of publishing: only regular files whose name, and the name of the file a link
// points to, carry an extension of their kind.
bool IsPublishableFile(const std::filesystem::path& source, RefKind kind);
