/*
 * Makes a temporary directory with a unique name, copies plug-in libraries into it on request, and
 * deletes it with its contents on destruction.
 */
#include "tests/view3d/KitFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

CKitFolder::CKitFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vireon-kits-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so pattern holds the real path afterwards.
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    m_folder = pattern;
}

CKitFolder::~CKitFolder()
{
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

std::string CKitFolder::Add(const std::string& kit, std::string name)
{
    if (name.empty())
        name = kit + ".so";
    const std::filesystem::path source =
        kit == "softrast" ? std::filesystem::path(VIREON_RENDER_PLUGIN)
                          : std::filesystem::path(VIREON_TEST_KITS) / (kit + ".so");
    std::filesystem::copy_file(source, m_folder / name, std::filesystem::copy_options::overwrite_existing);
    return Path(name);
}
