#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where a read finds the files a world refers to (Inline and EXTERNPROTO): the disk in the
// program, an in-memory table in tests and the fuzz target.
class CVrmlFileSource {
public:
    virtual ~CVrmlFileSource() = default;
    // The file's bytes as stored (plain or gzip), or nullopt when it cannot be read.
    virtual std::optional<std::string> Load(const std::filesystem::path& path) = 0;
};

// Regular files up to the scene file size cap.
CVrmlFileSource& DiskFileSource();

// A table of files by path, for tests and fuzzing.
class CMemoryFileSource final : public CVrmlFileSource {
public:
    void Put(const std::filesystem::path& path, std::string bytes) { m_files[path.lexically_normal()] = std::move(bytes); }
    std::optional<std::string> Load(const std::filesystem::path& path) override;

private:
    std::map<std::filesystem::path, std::string> m_files;
};

// Caps on the files one read pulls in.
inline constexpr int kMaxVrmlFileDepth = 8;              // Inline and EXTERNPROTO files within each other
inline constexpr size_t kMaxVrmlFileSize = size_t(1) << 30;  // a referenced file, stored or inflated

// Loads a referenced file and inflates it when it is gzip-compressed. False with a reason.
bool LoadVrmlFile(CVrmlFileSource& files, const std::filesystem::path& path, std::string& text, std::string& reason);

// The file a local url of a world at worldPath names: "file:" URLs give their path, others are
// percent-decoded and taken relative to the world's folder. Any "#name" ending is cut off into
// fragment.
std::filesystem::path ResolveLocalUrl(std::string_view url, const std::filesystem::path& worldPath,
                                      std::string* fragment = nullptr);

// True when a url names a local file: a relative or absolute path or a "file:" URL. Any other
// scheme ("http:", "urn:", ...) is not local; a single letter before the colon is a drive, not
// a scheme.
bool IsLocalUrl(std::string_view url);
// The first entry of a url list (raw, as between the quotes) that names a local file,
// unescaped; nullopt when none does.
std::optional<std::string> FirstLocalUrl(std::span<const std::string_view> rawUrls);
