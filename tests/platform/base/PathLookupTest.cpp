/*
 * Checks the lookup that finds a path on a case-sensitive file system when its letter case
 * differs. Components are resolved from left to right against folder listings, and a lookup object
 * keeps the listings it has taken. The fixture builds two folders and two files whose names differ
 * only in case, so the tests can tell an exact match from a folded one.
 */
#include "platform/base/PathLookup.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

using vireon::test::CTempFolder;
namespace fs = std::filesystem;

class PathLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Textures" and "textures" must be able to exist side by side, so these tests need a
        // temporary folder on a case-sensitive file system.
        fs::create_directories(m_temp.Path("Textures/Stone"));
        fs::create_directories(m_temp.Path("textures"));
        m_temp.Put("Textures/Stone/Wall.bmp", "w");
        m_temp.Put("textures/brick.jpg", "b");
        m_temp.Put("textures/Brick.jpg", "B");
    }
    std::string Root() const { return m_temp.Folder().string(); }

    CTempFolder m_temp;
};

TEST_F(PathLookup, TakesComponentsAsWrittenElseTheFirstFoldedMatch)
{
    struct Case {
        const char* relative;
        const char* found;  // null: nothing
    } cases[] = {
        {"Textures/Stone/Wall.bmp", "Textures/Stone/Wall.bmp"},
        {"TEXTURES/stone/WALL.BMP", "Textures/Stone/Wall.bmp"},  // "Textures" orders before "textures"
        {"textures/brick.jpg", "textures/brick.jpg"},
        {"textures/Brick.jpg", "textures/Brick.jpg"},            // exact wins over folded
        {"textures/BRICK.JPG", "textures/Brick.jpg"},            // "Brick" orders before "brick"
        {"Textures/./Stone//Wall.bmp", "Textures/./Stone//Wall.bmp"},  // exists as written
        {"Textures/Missing/../Stone/Wall.bmp", nullptr},
        {"textures/wall.bmp", nullptr},
        {"textures/stone/Wall.bmp", nullptr},  // an existing "textures" is taken as written
    };
    // There is no backtracking: "textures/stone/Wall.bmp" settles on the existing "textures",
    // which has no "stone", and fails although "Textures/Stone" would match. ".." does not cancel
    // the component before it either, so a missing "Missing" fails the path.
    for (const Case& c : cases) {
        // A new lookup for each case keeps listings from one case out of the next.
        CNoCasePathLookup lookup;
        const std::optional<std::string> found = lookup.Find(Root() + "/" + c.relative);
        if (!c.found) {
            EXPECT_FALSE(found) << c.relative;
            continue;
        }
        ASSERT_TRUE(found) << c.relative;
        EXPECT_EQ(*found, Root() + "/" + c.found) << c.relative;
    }
}

TEST_F(PathLookup, FileAndFolderLookupsCheckTheKind)
{
    CNoCasePathLookup lookup;
    EXPECT_TRUE(lookup.FindFolder(Root() + "/TEXTURES/STONE"));
    EXPECT_FALSE(lookup.FindFile(Root() + "/TEXTURES/STONE"));
    EXPECT_TRUE(lookup.FindFile(Root() + "/TEXTURES/stone/wall.BMP"));
    EXPECT_FALSE(lookup.FindFolder(Root() + "/TEXTURES/stone/wall.BMP"));
    EXPECT_FALSE(lookup.Find("textures/brick.jpg")) << "relative paths are never looked up";
    EXPECT_FALSE(lookup.Find(""));
}

TEST_F(PathLookup, ListsAFolderOncePerLookup)
{
    CNoCasePathLookup lookup;
    // This first call makes the lookup list the folder. The file added next is missing from that
    // listing, so only a new lookup finds it.
    EXPECT_EQ(lookup.FindChild(Root() + "/textures", "BRICK.jpg"), Root() + "/textures/Brick.jpg");
    m_temp.Put("textures/BRICK.JPG2", "later");
    EXPECT_FALSE(lookup.FindChild(Root() + "/textures", "brick.jpg2")) << "the listing is the one taken first";
    CNoCasePathLookup fresh;
    EXPECT_EQ(fresh.FindChild(Root() + "/textures", "brick.jpg2"), Root() + "/textures/BRICK.JPG2");
}

TEST(JoinPath, PutsExactlyOneSlashBetween)
{
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
    // The root's own slash serves as the separator.
    EXPECT_EQ(JoinPath("/", "b"), "/b");
}

} // namespace
