#include "platform/base/FileIo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("vireon-fileio-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::filesystem::path Path(const char* name) const { return m_folder / name; }
    void Put(const char* name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Get(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    size_t FileCount() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_folder),
                                                 std::filesystem::directory_iterator()));
    }

    std::filesystem::path m_folder;
};

} // namespace

TEST_F(FileIoTest, ReadsAWholeFileUpToTheCap)
{
    Put("a.bin", std::string("ab\0\r\ncd", 7));
    EXPECT_EQ(ReadWholeFile(Path("a.bin"), 7), std::string("ab\0\r\ncd", 7));
    EXPECT_EQ(ReadWholeFile(Path("a.bin"), 6), std::nullopt);
    Put("empty.bin", "");
    EXPECT_EQ(ReadWholeFile(Path("empty.bin"), 0), std::string());
}

TEST_F(FileIoTest, RefusesWhatIsNotAReadableRegularFile)
{
    EXPECT_EQ(ReadWholeFile(Path("missing"), 100), std::nullopt);
    EXPECT_EQ(ReadWholeFile(m_folder, 100), std::nullopt);
    EXPECT_EQ(ReadWholeFile("/dev/zero", 100), std::nullopt);
}

TEST_F(FileIoTest, SaveReplacesTheTargetAndLeavesNoTemporary)
{
    Put("t.txt", "old");
    const std::string text = "new contents";
    ASSERT_TRUE(SaveFileAtomically(Path("t.txt"), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    EXPECT_EQ(Get("t.txt"), text);
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FileIoTest, ProducerFailingPartWayKeepsTheOldFile)
{
    Put("t.txt", "old contents");
    const bool saved = SaveFileAtomically(Path("t.txt"), [](CFileOutput& out) {
        out.Write("half of the new");
        return false;
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(Get("t.txt"), "old contents");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FileIoTest, SaveIntoAMissingFolderFails)
{
    EXPECT_FALSE(SaveFileAtomically(Path("no/such/t.txt"), [](CFileOutput& out) { return out.Write("x"); }));
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(FileIoTest, RenameFailureRemovesTheTemporary)
{
    // A non-empty folder in the target's place cannot be replaced by a file.
    std::filesystem::create_directories(Path("t.txt") / "inner");
    EXPECT_FALSE(SaveFileAtomically(Path("t.txt"), [](CFileOutput& out) { return out.Write("x"); }));
    EXPECT_TRUE(std::filesystem::is_directory(Path("t.txt") / "inner"));
    EXPECT_EQ(FileCount(), 1u);
}
