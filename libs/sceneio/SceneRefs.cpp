/*
 * Converts between the file names a scene holds and the URLs in a scene file. When writing, Url
 * either encodes the name as it stands or, with publishing, has Publish copy the file beside the
 * output and encodes the copy's relative path. The copier remembers finished copies by file
 * identity, so repeated references share one copy. PathFromUrl goes the other way for reading.
 */
#include "libs/sceneio/SceneRefs.h"

#include <sys/stat.h>

#include <system_error>

#include "libs/sceneio/SceneIo.h"
#include "libs/sceneio/SceneText.h"
#include "platform/base/FileIo.h"
#include "platform/base/NoCase.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxCopiedFileSize = size_t(1) << 30;

bool HasExtensionOfKind(const fs::path& path, RefKind kind)
{
    const std::string ext = path.extension().string();
    switch (kind) {
    case RefKind::Texture:
    case RefKind::Picture:
        for (const char* e : {".bmp", ".gif", ".jpg", ".jpeg", ".tif", ".tiff", ".pcx", ".png"})
            if (EqualsNoCase(ext, e))
                return true;
        return false;
    case RefKind::Sound:
        return EqualsNoCase(ext, ".wav");
    case RefKind::Midi:
        return EqualsNoCase(ext, ".mid");
    }
    return false;
}

const char* SubfolderOf(RefKind kind)
{
    switch (kind) {
    case RefKind::Texture:
        return "textures";
    case RefKind::Picture:
        return "pictures";
    case RefKind::Sound:
        return "sounds";
    case RefKind::Midi:
        return "music";
    }
    return "files";
}

std::string Slashes(std::string_view name)
{
    std::string s(name);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// A file that cannot be read, or is over the limit, counts as different, so it is never taken for
// an existing copy.
bool SameContent(const fs::path& a, const fs::path& b)
{
    const auto x = ReadWholeFile(a, kMaxCopiedFileSize);
    const auto y = ReadWholeFile(b, kMaxCopiedFileSize);
    return x && y && *x == *y;
}

} // namespace

bool IsPublishableFile(const fs::path& source, RefKind kind)
{
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (!HasExtensionOfKind(source, kind))
        return false;
    std::error_code ec;
    // The link's own name is not enough: "wall.png" pointing at "notes.txt" passes the first test
    // and is refused here.
    const fs::path real = fs::canonical(source, ec);
    return !ec && HasExtensionOfKind(real, kind);
}

CReferenceWriter::CReferenceWriter(const fs::path& outputFile, uint32_t flags) : m_flags(flags)
{
    std::error_code ec;
    fs::path abs = fs::absolute(outputFile, ec);
    if (ec)
        abs = outputFile;
    // Made absolute and normal because PlainUrl compares paths purely as text, where a leftover
    // ".." would give a wrong relation.
    m_folder = abs.lexically_normal().parent_path();
}

std::string CReferenceWriter::PlainUrl(const fs::path& path) const
{
    if (path.is_absolute()) {
        const fs::path normal = path.lexically_normal();
        const fs::path rel = normal.lexically_relative(m_folder);
        if (!rel.empty() && *rel.begin() != "..")
            return EncodeUrlPath(rel.generic_string());
        return "file://" + EncodeUrlPath(normal.generic_string());
    }
    return EncodeUrlPath(path.generic_string());
}

std::string CReferenceWriter::Url(std::string_view name, RefKind kind)
{
    const fs::path path(Slashes(name));
    if (m_flags & kSceneWritePublish) {
        // A relative name is looked up from the output's folder, not from the working directory.
        const fs::path source = path.is_absolute() ? path : m_folder / path;
        const std::string copy = Publish(source, kind);
        if (!copy.empty())
            return EncodeUrlPath(copy);
        // Never set back to true, so one failed copy marks the whole write; the URL falls back to
        // the original file.
        m_allCopied = false;
    }
    return PlainUrl(path);
}

std::string CReferenceWriter::Publish(const fs::path& source, RefKind kind)
{
    if (!IsPublishableFile(source, kind))
        return {};
    struct stat src {};
    if (::stat(source.c_str(), &src) != 0)
        return {};
    // Device and inode identify the file itself, so different spellings, links and hard links
    // share one copy. The kind is not part of the key: a file first published as a texture stays
    // in "textures" when a picture uses it later.
    const auto key = std::make_pair(static_cast<uint64_t>(src.st_dev), static_cast<uint64_t>(src.st_ino));
    if (const auto it = m_copies.find(key); it != m_copies.end())
        return it->second;

    const fs::path sub = (m_flags & kSceneWriteOneFolder) ? fs::path() : fs::path(SubfolderOf(kind));
    std::error_code ec;
    if (!sub.empty())
        fs::create_directories(m_folder / sub, ec);
    if (ec)
        return {};
    const fs::path name = source.filename();
    const std::string stem = name.stem().string(), ext = name.extension().string();
    std::string result;
    // Tries "wall.png", then "wall_2.png", "wall_3.png" and so on up to 9999; if none can be used,
    // the result stays empty and the reference counts as not copied.
    for (int n = 1; n < 10000 && result.empty(); ++n) {
        const fs::path candidate = sub / (n == 1 ? name.string() : stem + "_" + std::to_string(n) + ext);
        const fs::path target = m_folder / candidate;
        struct stat dst {};
        // lstat, not stat, so that a dangling link also counts as a name in use.
        if (::lstat(target.c_str(), &dst) == 0) {
            // Never onto itself; an identical file is used as it is; any other file of that
            // name is kept, and the copy takes the next free name.
            struct stat followed {};
            const bool same = ::stat(target.c_str(), &followed) == 0 && followed.st_dev == src.st_dev &&
                              followed.st_ino == src.st_ino;
            if (same || (S_ISREG(dst.st_mode) && SameContent(source, target)))
                result = candidate.generic_string();
            // Ends the loop too when result was just set, since the loop condition tests it.
            continue;
        }
        const auto bytes = ReadWholeFile(source, kMaxCopiedFileSize);
        if (!bytes)
            return {};
        if (!SaveFileAtomically(target, std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())))
            return {};
        result = candidate.generic_string();
    }
    // Only successes are remembered; a failed file is tried again at its next reference.
    if (!result.empty())
        m_copies.emplace(key, result);
    return result;
}

std::string PathFromUrl(std::string_view url, const fs::path& scenePath, bool resolve)
{
    if (url.starts_with("file://"))
        return DecodeUrlPath(url.substr(7));
    std::string decoded = DecodeUrlPath(url);
    if (!resolve)
        return decoded;
    fs::path p(Slashes(decoded));
    if (p.is_absolute())
        return p.string();
    // For a scene at "/w/a/s.wrl", "../snd/x.wav" gives "/w/snd/x.wav".
    return (scenePath.parent_path() / p).lexically_normal().string();
}
