/*
 * Checks the process-wide program folder, which is kept with one trailing slash whether it comes
 * from the executable's path or from SetProgramDir, and its copy into a caller's buffer.
 */
#include "platform/base/ProgramDir.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProgramDirTest, IsTheExecutablesFolderWithATrailingSlash)
{
    ASSERT_TRUE(InitProgramDir());
    const std::string folder = GetProgramDir();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath().toStdString() + "/");
}

TEST(ProgramDirTest, BufferCopyIsCutAndTerminated)
{
    SetProgramDir("/opt/vireon");
    EXPECT_EQ(GetProgramDir(), "/opt/vireon/");
    char buffer[8];
    // The filler would expose a missing terminator. Eight bytes leave room for seven characters
    // and the NUL.
    std::memset(buffer, 'x', sizeof buffer);
    GetProgramDir(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/opt/vi");
    char large[64];
    GetProgramDir(large, sizeof large);
    EXPECT_STREQ(large, "/opt/vireon/");
    GetProgramDir(buffer, 0);  // writes nothing
    SetProgramDir("/already/");
    EXPECT_EQ(GetProgramDir(), "/already/");
    // Puts the real folder back for tests that run later in this process.
    InitProgramDir();
}

} // namespace
