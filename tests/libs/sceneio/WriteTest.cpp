// Result codes, safe replacement of the old file, and publishing.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <thread>

#include "libs/sceneio/SafeWrite.h"
#include "libs/sceneio/SceneIo.h"
#include "model/FacesetNode.h"
#include "tests/libs/sceneio/SceneFixture.h"
#include "tests/support/SampleScene.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace vireon::test;

namespace {

// Writes scenes through SIOWriteScene into a temporary folder and checks the result code together
// with what is left on disk. Failing, killed and refused writes must leave what was there before;
// publishing must also copy the referenced textures, pictures and sounds beside the scene. The
// fixture gives each test its own model globals and folder, and FilesIn lists a folder so that a
// test can compare it with what it expects. One publishing test goes on to read the scene back and
// follow its references to the copies.
class SceneWrite : public ::testing::Test {
protected:
    CScopedModelGlobals globals;
    CTempFolder temp{"sceneio"};

    std::set<std::string> FilesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        // The walk lists subfolders as well as files, so a stray empty folder shows too:
        // pub/deep/scene.wrl gives both deep and deep/scene.wrl.
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.insert(fs::relative(e.path(), folder).generic_string());
        return names;
    }
};

TEST_F(SceneWrite, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    auto scene = BuildGoldenScene(temp.Folder());
    const fs::path file = temp.Path("scene.wrl");
    WriteFileBytes(file, "old contents");
    const auto before = FilesIn(temp.Folder());
    SetSceneWriteFailureForTests(200);  // in the middle of the file, whatever its form
    for (const char* name : {"scene.wrl", "scene.k4t", "scene.hvq"}) {
        const fs::path target = temp.Path(name);
        // scene.wrl is there already; the other two names get their old file in their own pass.
        if (!fs::exists(target))
            WriteFileBytes(target, "old contents");
        // Listed after the target is made and before the write, so a temporary file left behind
        // would show as an extra name.
        const auto present = FilesIn(temp.Folder());
        EXPECT_EQ(SIOWriteScene(scene.get(), target.c_str(), kSceneWriteCompress), -1) << name;
        EXPECT_EQ(ReadFileBytes(target), "old contents") << name;
        EXPECT_EQ(FilesIn(temp.Folder()), present) << name;
    }
    // The failure setting belongs to no scene or file, so it is put out of reach here to keep it
    // from failing writes of later tests in the same process.
    SetSceneWriteFailureForTests(SIZE_MAX);
    EXPECT_TRUE(before.contains("scene.wrl"));
}

TEST_F(SceneWrite, ReadOnlyFolderGivesMinusFourAndKeepsTheOldFile)
{
    // Permission bits do not hold root back, so the write would succeed and the expected -4 would
    // not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    auto scene = BuildGoldenScene(temp.Folder());
    fs::create_directory(temp.Path("ro"));
    const fs::path file = temp.Path("ro/scene.wrl");
    WriteFileBytes(file, "old contents");
    ::chmod(temp.Path("ro").c_str(), 0555);
    // Mode 0555 lets the folder be searched but accepts no new names in it, such as that of a
    // temporary file. The mode goes back to 0755 right afterwards, since removing the folder's
    // contents needs write permission too.
    EXPECT_EQ(SIOWriteScene(scene.get(), file.c_str(), 0), -4);
    ::chmod(temp.Path("ro").c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(file), "old contents");
    EXPECT_EQ(FilesIn(temp.Path("ro")), std::set<std::string>{"scene.wrl"});
}

// Holds also when the tests run as root, as CI does.
TEST_F(SceneWrite, ATargetThatIsAFolderGivesMinusFourAndKeepsTheFolder)
{
    auto scene = BuildGoldenScene(temp.Folder());
    fs::create_directory(temp.Path("taken.wrl"));
    WriteFileBytes(temp.Path("taken.wrl/inside.txt"), "kept");
    // Run plain and compressed, so that neither form removes or replaces the folder on its way to
    // -4.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kSceneWriteCompress)})
        EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("taken.wrl").c_str(), flags), -4) << flags;
    EXPECT_TRUE(fs::is_directory(temp.Path("taken.wrl")));
    EXPECT_EQ(ReadFileBytes(temp.Path("taken.wrl/inside.txt")), "kept");
}

TEST_F(SceneWrite, KilledWriterLeavesTheOldFileIntact)
{
    const fs::path file = temp.Path("big.wrl");
    WriteFileBytes(file, "old contents");
    // The child is a copy of the whole process, test framework included. It must stay in its
    // endless loop and not return from this function, or it would carry on running tests beside
    // the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A large scene written again and again until the parent kills us.
        CScopedModelGlobals childGlobals;
        auto root = std::make_unique<CRootNode>();
        auto* faces = new CFacesetNode;
        for (int i = 0; i < 200000; ++i) {
            // Unit squares side by side along x: i = 5 spans x from 5 to 6. Their number keeps a
            // write going long enough for the parent, which looks about once a millisecond, to
            // catch the temporary file.
            CFace* face = MakeFace({{double(i), 0, 0}, {i + 1.0, 0, 0}, {i + 1.0, 1, 0}, {double(i), 1, 0}});
            faces->GetFaces().AddTail(face);
        }
        LinkChild(*root, faces);
        for (;;)
            SIOWriteScene(root.get(), file.c_str(), 0);
    }
    // Kill it while it writes: once its temporary file exists, or after a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool sawTemporary = false;
    // The deadline bounds the wait: if no temporary file shows within 20 seconds, the child is
    // still killed and collected, and the last check of the test reports it.
    while (!sawTemporary && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(temp.Folder()))
            if (e.path().filename().string().find(".tmp") != std::string::npos)
                sawTemporary = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    // waitpid returns once the child is gone, so it is no longer writing when the file is read.
    // SIGKILL cannot be caught, which leaves the child no chance to tidy up.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string after = ReadFileBytes(file);
    // Either the old file, or a complete new one: never a part.
    if (after != "old contents") {
        // With start position 0, rfind can match at the very beginning only, so a result of 0
        // means the text starts with the header.
        EXPECT_EQ(after.rfind("#VRML V2.0 utf8\n", 0), 0u);
        EXPECT_EQ(after.back(), '\n');
        auto root = std::make_unique<CRootNode>();
        // A file cut short at the end of a line would pass the two checks above, so the whole is
        // parsed as well.
        EXPECT_EQ(SIOReadScene(root.get(), file.c_str(), nullptr), 0);
    }
    EXPECT_TRUE(sawTemporary);
}

TEST_F(SceneWrite, SymbolicLinkIsKeptAndItsFileReplacedWithItsPermissions)
{
    auto scene = BuildGoldenScene(temp.Folder());
    fs::create_directory(temp.Path("real"));
    const fs::path real = temp.Path("real/scene.wrl");
    WriteFileBytes(real, "old");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, temp.Path("link.wrl"));
    // The write has to go through the link: link.wrl stays a link and the new bytes appear in
    // real/scene.wrl. Renaming a new file over the given path would put a plain file where the
    // link was.
    ASSERT_EQ(SIOWriteScene(scene.get(), temp.Path("link.wrl").c_str(), 0), 0);
    EXPECT_TRUE(fs::is_symlink(temp.Path("link.wrl")));
    EXPECT_EQ(ReadFileBytes(real).rfind("#VRML", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits. 0640 differs from
    // the 0644 that a new file commonly gets under umask 022, so lost permissions would show.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(SceneWrite, CodesForFolders)
{
    auto scene = BuildGoldenScene(temp.Folder());
    // Without the publish flag a missing folder gives -4 and is not made. With the flag, made and
    // made/deeper are both created on the way to the file.
    EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("none/scene.wrl").c_str(), 0), -4);
    EXPECT_FALSE(fs::exists(temp.Path("none")));
    EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("made/deeper/scene.wrl").c_str(), kSceneWritePublish), 0);
    WriteFileBytes(temp.Path("blocker"), "a file");
    // A plain file stands where a folder is needed. Publishing, which makes folders, reports this
    // as -3; a write without the flag reports -4, as for a missing folder.
    EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("blocker/scene.wrl").c_str(), kSceneWritePublish), -3);
    EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("blocker/scene.wrl").c_str(), 0), -4);
    if (::geteuid() != 0) {
        fs::create_directory(temp.Path("ro"));
        ::chmod(temp.Path("ro").c_str(), 0555);
        EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("ro/scene.wrl").c_str(), 0), -4);
        ::chmod(temp.Path("ro").c_str(), 0755);
    }
}

// A cache whose every call can be made to throw: a fault inside the real library.
class CThrowingCache final : public CTextureCache {
public:
    // AddRef and Release do not throw, so handles can still be copied and dropped; the failures
    // come from the two calls that deal in names.
    TextureHandle Acquire(std::string_view, std::optional<std::string_view>) override { throw std::bad_alloc(); }
    TextureHandle AddRef(TextureHandle h) override { return h; }
    void Release(TextureHandle) override {}
    std::string GetName(TextureHandle) override { throw std::bad_alloc(); }
};

TEST_F(SceneWrite, AllocationFailureInsideTheLibraryGivesItsCodes)
{
    auto scene = BuildGoldenScene(temp.Folder());
    const fs::path file = temp.Path("scene.wrl");
    // Written before the throwing cache is put in, since both reads below need a good file.
    ASSERT_EQ(SIOWriteScene(scene.get(), file.c_str(), 0), 0);
    CThrowingCache throwing;
    SIOSetPixbank(&throwing);
    auto root = MakeReadingRoot();
    // Reading has to acquire the scene's textures by name, so the bad_alloc arises inside the call
    // and must come out as -1, not as an exception.
    EXPECT_EQ(SIOReadScene(root.get(), file.c_str(), nullptr), -1);
    SIOShutDown();
    {
        CScopedTextureCache installed(&throwing);
        // The face still holds a handle of the counting cache; only GetName is reached.
        EXPECT_EQ(SIOWriteScene(scene.get(), temp.Path("other.wrl").c_str(), 0), -10);
    }
    EXPECT_FALSE(fs::exists(temp.Path("other.wrl")));
    // After SIOShutDown the library still works.
    auto again = MakeReadingRoot();
    EXPECT_EQ(SIOReadScene(again.get(), file.c_str(), nullptr), 0);
}

// Adds to the write fixture a recursive walk over a scene that gathers the names of its music,
// sounds, picture frames and face textures in a set, for comparing a published scene with its
// copies.
class ScenePublish : public SceneWrite {
protected:
    // Every reference of the read scene, as paths.
    static void CollectReferences(const CSceneNode& node, std::set<std::string>& out)
    {
        if (node.GetType() == kNodeRoot && static_cast<const CRootNode&>(node).GetMidiFile())
            out.insert(*static_cast<const CRootNode&>(node).GetMidiFile());
        // A picture is handled as a posit first, for its sound, and then as a picture, for its
        // frames.
        if (node.GetType() == kNodePosit || node.GetType() == kNodePicture) {
            const auto& posit = static_cast<const CPositNode&>(node);
            if (posit.GetSound())
                out.insert(*posit.GetSound());
            if (node.GetType() == kNodePicture)
                for (TextureHandle h : static_cast<const CPictureNode&>(node).GetFrameHandles())
                    out.insert(GetTextureCache().GetName(h));
        }
        // A face may have no texture; the inner test keeps such a null handle away from GetName.
        if (node.GetType() == kNodeFaceset)
            for (const CFace* face : static_cast<const CFacesetNode&>(node).GetFaces())
                if (face->m_appearance.GetTexture())
                    out.insert(GetTextureCache().GetName(face->m_appearance.GetTexture()));
        if (node.IsGroup())
            for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
                CollectReferences(*child, out);
    }
};

TEST_F(ScenePublish, CopiesEveryReferencedFileOnceIntoTheLayout)
{
    // copies holds paths relative to the scene file's folder. Normally the copies are sorted into
    // textures, pictures, sounds and music; with the one-folder flag the same eight names lie
    // directly beside the scene.
    struct Case {
        uint32_t flags;
        const char* file;
        std::set<std::string> copies;
    } cases[] = {
        {kSceneWritePublish, "out1/scene.wrl",
         {"textures/wood.bmp", "textures/brick.jpg", "pictures/sunset.gif", "pictures/m1.bmp", "pictures/m2.bmp",
          "pictures/m3.bmp", "sounds/ding.wav", "music/theme.mid"}},
        {kSceneWritePublish | kSceneWriteOneFolder, "out2/scene.wrl",
         {"wood.bmp", "brick.jpg", "sunset.gif", "m1.bmp", "m2.bmp", "m3.bmp", "ding.wav", "theme.mid"}},
        {kSceneWritePublish | kSceneWriteCompress, "out3/scene.wrl",
         {"textures/wood.bmp", "textures/brick.jpg", "pictures/sunset.gif", "pictures/m1.bmp", "pictures/m2.bmp",
          "pictures/m3.bmp", "sounds/ding.wav", "music/theme.mid"}},
    };
    fs::create_directory(temp.Path("src"));
    auto scene = BuildFixtureScene(temp.Path("src"));
    for (const Case& c : cases) {
        // Each case has a folder of its own, so copies left by one cannot satisfy the next.
        const fs::path file = temp.Path(c.file);
        ASSERT_EQ(SIOWriteScene(scene.get(), file.c_str(), c.flags), 0) << c.file;
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(file.parent_path()))
            if (e.is_regular_file() && e.path() != file)
                files.insert(fs::relative(e.path(), file.parent_path()).generic_string());
        EXPECT_EQ(files, c.copies) << c.file;
        // This relies on the fixture's source files ending in their own path: the copy
        // textures/wood.bmp must end in "/wood.bmp", which catches one file copied under another's
        // name.
        for (const std::string& copy : c.copies)
            EXPECT_TRUE(ReadFileBytes(file.parent_path() / copy).ends_with("/" + fs::path(copy).filename().string()))
                << copy;
        // Read back: every reference resolves to the copies.
        auto read = MakeReadingRoot();
        ASSERT_GE(SIOReadScene(read.get(), file.c_str(), nullptr), 0);
        std::set<std::string> refs;
        CollectReferences(*read, refs);
        // refs is a set, so a file referenced several times counts once, and the number of names
        // must equal the number of copies.
        EXPECT_EQ(refs.size(), c.copies.size());
        for (const std::string& ref : refs) {
            const fs::path p = fs::path(ref).is_absolute() ? fs::path(ref) : file.parent_path() / ref;
            EXPECT_TRUE(fs::exists(p)) << ref;
            // lexically_normal folds out ".." first; without it, out1/../x.bmp would still begin
            // with the folder's path and pass.
            EXPECT_EQ(p.lexically_normal().string().rfind(file.parent_path().string(), 0), 0u) << ref;
        }
    }
}

TEST_F(ScenePublish, SameNamesSurviveAndTexturesAtHomeStayIntact)
{
    auto root = std::make_unique<CRootNode>();
    auto* faces = new CFacesetNode;
    WriteFileBytes(temp.Path("a/wood.bmp"), "first wood");
    WriteFileBytes(temp.Path("b/wood.bmp"), "second wood");
    // a/wood.bmp comes twice, so three faces share two source files that have the same name but
    // different bytes.
    for (const char* src : {"a/wood.bmp", "b/wood.bmp", "a/wood.bmp"}) {
        CFace* face = MakeFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        TextureHandle h = GetTextureCache().Acquire(temp.Path(src).string(), std::nullopt);
        face->m_appearance.ExchangeTexture(h);
        ReleaseTexture(h);
        auto mapping = std::make_unique<TextureMapping>();
        // The first three numbers repeat a corner of the face and the last two are its texture
        // coordinates: corner (1, 1, 0) is given (1, 1).
        mapping->points[0] = {0, 0, 0, 0, 0};
        mapping->points[1] = {1, 0, 0, 1, 0};
        mapping->points[2] = {1, 1, 0, 1, 1};
        face->m_pMapping = std::move(mapping);
        faces->GetFaces().AddTail(face);
    }
    LinkChild(*root, faces);
    const uint32_t flags = kSceneWritePublish | kSceneWriteOneFolder;
    ASSERT_EQ(SIOWriteScene(root.get(), temp.Path("out/scene.wrl").c_str(), flags), 0);
    // In one folder the two names collide: the source met first keeps the plain name and the other
    // gets _2.
    EXPECT_EQ(ReadFileBytes(temp.Path("out/wood.bmp")), "first wood");
    EXPECT_EQ(ReadFileBytes(temp.Path("out/wood_2.bmp")), "second wood");
    // An unrelated file of the same name already there is kept.
    WriteFileBytes(temp.Path("out2/wood.bmp"), "somebody else's");
    ASSERT_EQ(SIOWriteScene(root.get(), temp.Path("out2/scene.wrl").c_str(), flags), 0);
    EXPECT_EQ(ReadFileBytes(temp.Path("out2/wood.bmp")), "somebody else's");
    // With the plain name taken by a foreign file, numbering already starts with the first source,
    // so wood_2.bmp now holds the first wood and not the second.
    EXPECT_EQ(ReadFileBytes(temp.Path("out2/wood_2.bmp")), "first wood");
    // Publishing into the folder holding the textures leaves them as they are.
    ASSERT_EQ(SIOWriteScene(root.get(), temp.Path("a/scene.wrl").c_str(), flags), 0);
    // The first texture is source and destination at once, so it must keep its bytes and name,
    // while the one from folder b is copied in under a number.
    EXPECT_EQ(ReadFileBytes(temp.Path("a/wood.bmp")), "first wood");
    EXPECT_EQ(ReadFileBytes(temp.Path("a/wood_2.bmp")), "second wood");
}

TEST_F(ScenePublish, MissingAndRefusedReferencesGiveMinusTwoAndStayInside)
{
    WriteFileBytes(temp.Path("notes.txt"), "not an image");
    fs::create_symlink(temp.Path("notes.txt"), temp.Path("fake.bmp"));
    // Four kinds of reference that give no copy: an absent file, a file without an image name, a
    // link with an image name that leads to text, and a relative path that climbs. From pub/deep,
    // ../../x.bmp would be x.bmp in the temporary folder, which is looked for at the end.
    const std::string refs[] = {temp.Path("missing.bmp").string(), "/etc/passwd", temp.Path("fake.bmp").string(),
                                "../../x.bmp"};
    for (const std::string& ref : refs) {
        auto root = std::make_unique<CRootNode>();
        auto* posit = new CPositNode;
        posit->SetFrame(kIdentityFrame);
        posit->SetName("P");
        // A good sound goes along to tell a refused reference from an abandoned write: with -2,
        // the scene file and the sound must still be in place.
        posit->SetSound(temp.Path("snd.wav").string());
        WriteFileBytes(temp.Path("snd.wav"), "sound");
        LinkChild(*root, posit);
        auto* faces = new CFacesetNode;
        CFace* face = MakeFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        TextureHandle h = GetTextureCache().Acquire(ref, std::nullopt);
        face->m_appearance.ExchangeTexture(h);
        ReleaseTexture(h);
        faces->GetFaces().AddTail(face);
        LinkChild(*posit, faces);
        // pub is removed for each reference, otherwise files from the previous pass would be in
        // the listing below.
        fs::remove_all(temp.Path("pub"));
        const fs::path file = temp.Path("pub/deep/scene.wrl");
        EXPECT_EQ(SIOWriteScene(root.get(), file.c_str(), kSceneWritePublish), -2) << ref;
        // The rest is written; nothing lands outside the output's folder.
        EXPECT_TRUE(fs::exists(temp.Path("pub/deep/sounds/snd.wav"))) << ref;
        EXPECT_EQ(FilesIn(temp.Path("pub")),
                  (std::set<std::string>{"deep", "deep/scene.wrl", "deep/sounds", "deep/sounds/snd.wav"}))
            << ref;
        EXPECT_FALSE(fs::exists(temp.Path("x.bmp")));
    }
}

TEST_F(SceneWrite, NeverReturnsOutsideItsCodes)
{
    auto scene = BuildGoldenScene(temp.Folder());
    // Two targets of different form in an existing folder, an empty path, a path in a missing
    // folder, and a folder given as the file.
    const std::string targets[] = {temp.Path("a.wrl").string(), temp.Path("b.k4t").string(), "",
                                   temp.Path("missing/x.wrl").string(), temp.Folder().string()};
    for (const std::string& t : targets)
        for (uint32_t flags = 0; flags < 8; ++flags) {
            // Flags 0 to 7 run through the combinations of the lowest three bits. The result may
            // differ between them, but must be 0, -1 to -4, or -10.
            const int rc = SIOWriteScene(scene.get(), t.c_str(), flags);
            EXPECT_TRUE(rc == 0 || (rc <= -1 && rc >= -4) || rc == -10) << t << " " << flags << " " << rc;
        }
}

} // namespace
