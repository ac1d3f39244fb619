/*
 * Follows CSafeFileSave through its life: the constructor opens a temporary next to the target,
 * Write fills it, and Commit puts it in the target's place. Until Commit the target keeps its old
 * bytes, and destroying the object without a commit removes the temporary. Each test works in its
 * own fresh folder, where the number of entries reveals leftovers.
 */
#include "platform/base/FileIo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened also reads as an empty string.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SafeFileSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = fs::temp_directory_path() / ("vireon-safe-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    size_t FileCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator())); }
    fs::path m_dir;
};

TEST_F(SafeFileSaveTest, CommitReplacesTheTarget)
{
    const fs::path target = m_dir / "a.txt";
    // The unnamed stream is destroyed at the end of the statement, so "old" is on file before the
    // save starts.
    std::ofstream(target) << "old";
    CSafeFileSave save(target.string());
    ASSERT_TRUE(save.IsOpen());
    // Being in the target's folder puts the temporary on the same file system, which an atomic
    // rename needs.
    EXPECT_EQ(fs::path(save.TemporaryPath()).parent_path(), m_dir);
    ASSERT_TRUE(save.Write("new ", 4));
    ASSERT_TRUE(save.Write("bytes", 5));
    EXPECT_EQ(Contents(target), "old") << "untouched until the commit";
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(Contents(target), "new bytes");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(SafeFileSaveTest, DroppingWithoutCommitRemovesTheTemporary)
{
    const fs::path target = m_dir / "b.txt";
    std::ofstream(target) << "old";
    {
        // The inner block ends the object's life before the checks below.
        CSafeFileSave save(target.string());
        ASSERT_TRUE(save.Write("partial", 7));
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(SafeFileSaveTest, MissingFolderFails)
{
    CSafeFileSave save((m_dir / "none" / "c.txt").string());
    EXPECT_FALSE(save.IsOpen());
    EXPECT_FALSE(save.Write("x", 1));
    EXPECT_FALSE(save.Commit());
}

TEST_F(SafeFileSaveTest, NewFileAndKeptPermissions)
{
    const fs::path fresh = m_dir / "fresh.txt";
    CSafeFileSave save(fresh.string());
    ASSERT_TRUE(save.Write("x", 1));
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(Contents(fresh), "x");

    // Mode 0604 differs from the 0600 or 0644 that new files commonly get, so finding it after the
    // commit shows that it came from the old target.
    fs::permissions(fresh, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    CSafeFileSave again(fresh.string());
    ASSERT_TRUE(again.Write("y", 1));
    ASSERT_TRUE(again.Commit());
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

} // namespace
