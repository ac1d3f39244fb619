/*
 * Gives a test its own folder, cleared and created in the constructor and deleted in the
 * destructor. The process id in the name keeps test programs running in parallel apart. Two
 * objects alive in one test need different prefixes, as the second would otherwise empty the
 * folder of the first.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>
#include <iterator>
#include <unistd.h>

namespace vireon::test {

CTempFolder::CTempFolder(const std::string& prefix)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "-" + std::to_string(::getpid());
    if (info)
        name += std::string("-") + info->test_suite_name() + "-" + info->name();
    // Parameterised tests have slashes in their names, which would turn the name into nested
    // folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_folder, ignored);
}

void CTempFolder::Put(const std::string& name, const std::string& bytes) const
{
    std::error_code ec;
    std::filesystem::create_directories(Path(name).parent_path(), ec);
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string CTempFolder::Get(const std::string& name) const
{
    // A file that can't be opened reads as an empty string.
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts direct entries, so a subfolder counts as one whatever it holds.
size_t CTempFolder::FileCount() const
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_folder),
                                             std::filesystem::directory_iterator()));
}

} // namespace vireon::test
