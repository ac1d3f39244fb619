/*
 * Lays out a small tree of one-byte files and checks which of them a texture name resolves to.
 * Each call passes a name that also receives the result, an optional scene file as base path, and
 * a snapshot of the galleries and the program folder. A true result gives a full path or, for a
 * URL or an empty name, the name as it was; a false result leaves the name alone. What the files
 * contain does not matter, since the checks rest on paths.
 */
#include "model/TextureFileResolver.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

using vireon::test::CTempFolder;
namespace fs = std::filesystem;

// Galleries, a scene folder with sibling folders, and a program folder.
class TextureFileResolver : public ::testing::Test {
protected:
    // The same stem stands in several folders or under several extensions, so a result shows which
    // candidate came first: stone.jpg is in both textures folders, both.gif in tex/media and
    // pic/work. Tile.jpg and tile.jpg are two files only where the file system tells case apart,
    // which the cases on exact and folded matches need.
    void SetUp() override
    {
        for (const char* file : {
                 "tex/work/wood.bmp",      "tex/work/stone.jpg",     "tex/media/stone.jpg",
                 "tex/media/marble.tif",   "tex/media/both.gif",     "pic/work/both.gif",
                 "pic/work/photo.jpg",     "tex/work/textures/brick.jpg",
                 "tex/work/textures/Tile.jpg", "tex/work/textures/tile.jpg",
                 "tex/work/my.set/rock.gif", "tex/work/Other/deep.bmp", "tex/work/flat.bmp",
                 "scenes/park/scene.wrl",  "scenes/park/wood.bmp",   "scenes/park/grass.pcx",
                 "scenes/park/pool.png",   "scenes/park/pool2.jpg",
                 "scenes/Sibling/Wall.bmp", "scenes/Sibling/Wall.gif",
                 "scenes/OnlyGif/Wall.gif", "scenes/OnlyJpg/Wall.jpg", "scenes/OnlyTif/Wall.tif",
                 "scenes/OnlyPcx/Wall.pcx", "scenes/TwoLater/Wall.pcx", "scenes/TwoLater/Wall.jpg",
                 "program/sky.bmp",        "program/grass.bmp",
             }) {
            // The parent folders have to exist before the file is written; create_directories
            // accepts those made for an earlier file.
            fs::create_directories(m_temp.Path(file).parent_path());
            m_temp.Put(file, "x");
        }
        // A gallery is a flag that turns it on, then its working folder, then its media folder.
        // The movies gallery is off.
        m_folders.galleries[CTextureSearchFolders::kTextures] = {true, Abs("tex/work"), Abs("tex/media")};
        m_folders.galleries[CTextureSearchFolders::kPictures] = {true, Abs("pic/work"), ""};
        m_folders.galleries[CTextureSearchFolders::kMovies] = {false, Abs("movies"), ""};
        m_folders.programFolder = Abs("program");
    }

    std::string Abs(const std::string& relative) const { return (m_temp.Folder() / relative).string(); }

    CTempFolder m_temp;
    CTextureSearchFolders::Snapshot m_folders;
};

// The results show the order in which candidates are tried. ../TwoLater/Wall.png has no png file,
// so other extensions are tried, and of Wall.jpg and Wall.pcx the jpg wins. The name both goes to
// tex/media although pic/work has one too, because the textures gallery is searched in full before
// the pictures gallery. The name pool finds nothing although pool.png exists: png is accepted only
// when the name itself gives it.
TEST_F(TextureFileResolver, ResolvesNamesByTheSearchRules)
{
    // TEXTURES\TILE matches Tile.jpg and tile.jpg only with case ignored; T is 0x54 and t is 0x74,
    // so Tile.jpg comes first.
    struct Case {
        const char* name;
        const char* base;      // under the temporary folder, or null for none
        const char* expected;  // under the temporary folder, or null: not found
    } cases[] = {
        // A sibling folder of the scene's folder, under the first extension that exists.
        {"..\\Sibling\\Wall", "scenes/park/scene.wrl", "scenes/Sibling/Wall.bmp"},
        {"..\\OnlyGif\\Wall", "scenes/park/scene.wrl", "scenes/OnlyGif/Wall.gif"},
        {"..\\OnlyJpg\\Wall", "scenes/park/scene.wrl", "scenes/OnlyJpg/Wall.jpg"},
        {"..\\OnlyTif\\Wall", "scenes/park/scene.wrl", "scenes/OnlyTif/Wall.tif"},
        {"..\\OnlyPcx\\Wall", "scenes/park/scene.wrl", "scenes/OnlyPcx/Wall.pcx"},
        {"../TwoLater/Wall.png", "scenes/park/scene.wrl", "scenes/TwoLater/Wall.jpg"},
        {"..\\..\\scenes\\Sibling\\Wall", "scenes/park/scene.wrl", "scenes/Sibling/Wall.bmp"},
        // The gallery before the scene's folder; working before media; the program folder last.
        {"wood", "scenes/park/scene.wrl", "tex/work/wood.bmp"},
        {"stone", nullptr, "tex/work/stone.jpg"},
        {"marble.bmp", nullptr, "tex/media/marble.tif"},
        {"both", nullptr, "tex/media/both.gif"},
        {"photo", nullptr, "pic/work/photo.jpg"},
        {"grass", "scenes/park/scene.wrl", "scenes/park/grass.pcx"},
        {"grass", nullptr, "program/grass.bmp"},
        {"sky", "scenes/park/scene.wrl", "program/sky.bmp"},
        // A drive-letter path and a missing absolute path fall back on their tails.
        {"C:\\KVA\\Pictures\\photo.jpg", nullptr, "pic/work/photo.jpg"},
        {"/no/such/folder/photo.bmp", nullptr, "pic/work/photo.jpg"},
        // Names written on Windows find their files whatever the case; exact wins over folded,
        // and of folded matches the first in byte order.
        {"Textures\\BRICK.Jpg", nullptr, "tex/work/textures/brick.jpg"},
        {"C:\\KVA\\Textures\\Brick.jpg", nullptr, "tex/work/textures/brick.jpg"},
        {"textures\\tile", nullptr, "tex/work/textures/tile.jpg"},
        {"textures\\Tile", nullptr, "tex/work/textures/Tile.jpg"},
        {"TEXTURES\\TILE", nullptr, "tex/work/textures/Tile.jpg"},
        {"FLAT.BMP", nullptr, "tex/work/flat.bmp"},
        // A dot in a folder name is not the extension.
        {"my.set\\rock", nullptr, "tex/work/my.set/rock.gif"},
        {"My.Set/rock.png", nullptr, "tex/work/my.set/rock.gif"},
        // Nothing is found through a folder that does not exist, nor under other extensions.
        {"Nowhere\\deep", nullptr, nullptr},
        {"flat.bmp\\deep", nullptr, nullptr},
        {"pool", "scenes/park/scene.wrl", nullptr},
        {"pool.png", "scenes/park/scene.wrl", "scenes/park/pool.png"},
        {"POOL.PNG", "scenes/park/scene.wrl", "scenes/park/pool.png"},
        // A bar that does not exist is not searched.
        {"movie", nullptr, nullptr},
    };
    // movies/movie.bmp does exist, so the miss for movie comes from the gallery's flag being false
    // and not from a missing file.
    fs::create_directories(m_temp.Path("movies"));
    m_temp.Put("movies/movie.bmp", "x");
    for (const Case& c : cases) {
        // The resolver writes its result into path, so each case starts from a fresh copy of its
        // name.
        std::string path = c.name;
        std::optional<std::string> base;
        if (c.base)
            base = Abs(c.base);
        const bool found = ResolveTextureFile(path, base, m_folders);
        if (!c.expected) {
            EXPECT_FALSE(found) << c.name;
            EXPECT_EQ(path, c.name) << "a failed resolution leaves the name";
            continue;
        }
        EXPECT_TRUE(found) << c.name;
        EXPECT_EQ(path, Abs(c.expected)) << c.name;
    }
}

TEST_F(TextureFileResolver, AbsolutePathsAreTriedAsGivenThenWithExtensions)
{
    std::string existing = Abs("scenes/park/pool.png");
    EXPECT_TRUE(ResolveTextureFile(existing, std::nullopt, m_folders));
    EXPECT_EQ(existing, Abs("scenes/park/pool.png")) << "an existing absolute path gives itself";

    // No file is called just pool2, so the extensions are tried and pool2.jpg fits.
    std::string bare = Abs("scenes/park/pool2");
    EXPECT_TRUE(ResolveTextureFile(bare, std::nullopt, m_folders));
    EXPECT_EQ(bare, Abs("scenes/park/pool2.jpg"));

    std::string folded = Abs("SCENES/Park/Pool.PNG");
    folded.replace(0, m_temp.Folder().string().size(), m_temp.Folder().string());
    EXPECT_TRUE(ResolveTextureFile(folded, std::nullopt, m_folders));
    EXPECT_EQ(folded, Abs("scenes/park/pool.png")) << "the name as it stands on disk";
}

TEST_F(TextureFileResolver, UrlsAndEmptyNamesStayUnchanged)
{
    // True means here that nothing is left to resolve, not that a file exists. The three names
    // that are not empty all hold a double slash, and the backslash in the third is kept. The base
    // path changes nothing: scenes/park holds a wood.bmp, yet //server/share/wood stays as it is.
    for (const char* name : {"http://example.com/tex/wood.jpg", "//server/share/wood", "/tmp//nothing\\here.bmp", ""}) {
        std::string path = name;
        EXPECT_TRUE(ResolveTextureFile(path, Abs("scenes/park/scene.wrl"), m_folders)) << name;
        EXPECT_EQ(path, name);
    }
}

TEST_F(TextureFileResolver, SearchFoldersThatAreMissingOrRelativeAreSkipped)
{
    // This snapshot replaces the fixture's, whose textures gallery would find wood. The file
    // tex/work/wood.bmp is there, but a relative gallery folder would make the result depend on
    // the current folder.
    CTextureSearchFolders::Snapshot folders;
    folders.galleries[CTextureSearchFolders::kTextures] = {true, "tex/work", ""};  // relative: never used
    folders.galleries[CTextureSearchFolders::kPictures] = {true, Abs("gone"), ""};
    folders.programFolder = "";
    std::string path = "wood";
    EXPECT_FALSE(ResolveTextureFile(path, std::nullopt, folders));
    // The failed call left path as "wood", so it can be used again; now the scene's own folder
    // gives the file.
    EXPECT_TRUE(ResolveTextureFile(path, Abs("scenes/park/scene.wrl"), folders));
    EXPECT_EQ(path, Abs("scenes/park/wood.bmp"));
}

} // namespace
