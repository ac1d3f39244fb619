/*
 * Covers reading a whole file under a size cap and saving through a temporary that replaces the
 * target on success. The failing saves check both the target's contents and the folder's file
 * count, so a leftover temporary would be noticed.
 */
#include "platform/base/FileIo.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

class FileIoTest : public ::testing::Test, protected vireon::test::CTempFolder {
};

} // namespace

TEST_F(FileIoTest, ReadsAWholeFileUpToTheCap)
{
    // The explicit length keeps the bytes after the embedded zero; the seven bytes then fit a cap
    // of 7 but not one of 6.
    Put("a.bin", std::string("ab\0\r\ncd", 7));
    EXPECT_EQ(ReadWholeFile(Path("a.bin"), 7), std::string("ab\0\r\ncd", 7));
    EXPECT_EQ(ReadWholeFile(Path("a.bin"), 6), std::nullopt);
    Put("empty.bin", "");
    // An empty file within a cap of 0 gives an empty string, which is distinct from the nullopt of
    // a refusal.
    EXPECT_EQ(ReadWholeFile(Path("empty.bin"), 0), std::string());
}

TEST_F(FileIoTest, RefusesWhatIsNotAReadableRegularFile)
{
    EXPECT_EQ(ReadWholeFile(Path("missing"), 100), std::nullopt);
    EXPECT_EQ(ReadWholeFile(Folder(), 100), std::nullopt);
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
        // Bytes have already been written when the producer reports failure, so its return value
        // decides whether the target is replaced.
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
    // The one entry is the t.txt folder itself; a temporary left behind would make it two.
    EXPECT_EQ(FileCount(), 1u);
}
