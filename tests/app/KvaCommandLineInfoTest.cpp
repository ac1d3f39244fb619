/*
 * Runs a table of command lines through the parser and compares the splash flag, shell command and
 * file name that each leaves in the info object. Whether a file exists is asked through a
 * callback, so the table supplies the answer and no case depends on the disk.
 */
#include "app/KvaCommandLineInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(KvaCommandLineInfoTest, ParsesTheCommandLine)
{
    const struct {
        const char* name;
        QStringList args;
        // The callback's answer. It decides the /NOLOGO case: with false it is the switch and
        // hides the splash, with true it is a file to open and the splash stays.
        bool nologoFileExists;
        bool showSplash;
        CCommandLineInfo::ShellCommand shellCommand;
        const char* fileName;
    } cases[] = {
        {"no argument", {}, false, true, CCommandLineInfo::FileNew, ""},
        {"scene file", {"scene.wrl"}, false, true, CCommandLineInfo::FileOpen, "scene.wrl"},
        {"absolute path", {"/home/ann/worlds/room.wrl"}, false, true, CCommandLineInfo::FileOpen, "/home/ann/worlds/room.wrl"},
        {"-nologo", {"-nologo"}, false, false, CCommandLineInfo::FileNew, ""},
        {"--NOLOGO", {"--NOLOGO"}, false, false, CCommandLineInfo::FileNew, ""},
        {"/NoLogo", {"/NoLogo"}, false, false, CCommandLineInfo::FileNew, ""},
        {"/NOLOGO naming a file", {"/NOLOGO"}, true, true, CCommandLineInfo::FileOpen, "/NOLOGO"},
        {"NOLOGO without prefix", {"NOLOGO"}, false, true, CCommandLineInfo::FileOpen, "NOLOGO"},
        {"two file names", {"first.wrl", "second.wrl"}, false, true, CCommandLineInfo::FileOpen, "first.wrl"},
        {"unknown flags", {"-p", "--dde", "-Automation", "room.wrl", "-x"}, false, true, CCommandLineInfo::FileOpen, "room.wrl"},
        {"switch after the file", {"room.wrl", "-NoLogo"}, false, false, CCommandLineInfo::FileOpen, "room.wrl"},
        {"empty parameter", {"", "room.wrl"}, false, true, CCommandLineInfo::FileOpen, "room.wrl"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, because the first file name is kept and later ones are
        // ignored.
        CKvaCommandLineInfo info;
        QStringList checked;
        ParseCommandLine(info, c.args, [&](const QString& path) {
            checked << path;
            return c.nologoFileExists;
        });
        EXPECT_EQ(info.m_bShowSplash, c.showSplash ? TRUE : FALSE) << c.name;
        EXPECT_EQ(info.m_nShellCommand, c.shellCommand) << c.name;
        EXPECT_EQ(info.m_strFileName, QString::fromUtf8(c.fileName)) << c.name;
        // Only the slash form may cause a file check, whatever its case; an absolute path is not
        // looked up. Cases that check nothing pass with an empty list.
        for (const QString& path : checked)
            EXPECT_EQ(path.compare(QStringLiteral("/NOLOGO"), Qt::CaseInsensitive), 0) << c.name;
    }
}

} // namespace
