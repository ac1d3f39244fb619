// Texture name resolution on arbitrary names and base paths (as read from scene and shape
// files): it never crashes, a failure leaves the name as it was, and a success names an existing
// regular file unless the name was taken unchanged.

#include "model/TextureFileResolver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first NUL byte separates the name from the base path; without one there is no base.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string name(input.substr(0, split));
    std::optional<std::string> base;
    if (split != std::string_view::npos)
        base = std::string(input.substr(split + 1));

    CTextureSearchFolders::Snapshot folders;
    folders.galleries[CTextureSearchFolders::kTextures] = {true, "/nonexistent-vireon-fuzz/textures", ""};
    folders.galleries[CTextureSearchFolders::kPictures] = {true, "/nonexistent-vireon-fuzz/pictures", "/nonexistent-vireon-fuzz/media"};
    folders.programFolder = "/nonexistent-vireon-fuzz/program";

    std::string path = name;
    const bool found = ResolveTextureFile(path, base, folders);
    if (!found && path != name)
        std::abort();
    if (found && path != name) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec))
            std::abort();
    }
    return 0;
}
