// Reading by content, names made unique as appending does, and every way a read fails.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "libs/sceneio/Gzip.h"
#include "libs/sceneio/SceneIo.h"
#include "model/FacesetNode.h"
#include "model/SceneTree.h"
#include "tests/libs/sceneio/SceneFixture.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace vireon::test;

namespace {

// The messages a read gave, and the answer to give.
struct CallbackLog {
    std::vector<std::pair<std::string, int>> calls;
    int answer = 1;
};
// Lets the plain callback function reach the log of the running test.
CallbackLog* g_log = nullptr;

// Uses g_log without a null check, so it may be passed to a reader only while a SceneRead fixture
// is alive.
int Record(const std::string& message, int canContinue)
{
    g_log->calls.emplace_back(message, canContinue);
    return g_log->answer;
}

// The constructor body runs once log exists and the destructor body runs before log is destroyed,
// so g_log is never left pointing at a dead log.
class SceneRead : public ::testing::Test {
protected:
    SceneRead() { g_log = &log; }
    ~SceneRead() override { g_log = nullptr; }

    int Read(CSceneNode* node, const fs::path& file) { return SIOReadScene(node, file.c_str(), &Record); }

    CScopedModelGlobals globals;
    CTempFolder temp{"sceneio"};
    CallbackLog log;
};

// Writes one scene packed, native and plain, then stores those bytes under names whose extensions
// often say otherwise, such as native bytes in n.wrl. The result follows the bytes: 1 for the gzip
// data under all three names, 0 for the other two.
TEST_F(SceneRead, GoesByContentWhateverTheExtension)
{
    auto scene = BuildFixtureScene(temp.Folder());
    ASSERT_EQ(SIOWriteScene(scene.get(), temp.Path("src.wrl").c_str(), kSceneWriteCompress), 0);
    ASSERT_EQ(SIOWriteScene(scene.get(), temp.Path("src.k4t").c_str(), 0), 0);
    ASSERT_EQ(SIOWriteScene(scene.get(), temp.Path("plain.wrl").c_str(), 0), 0);
    const std::string gz = ReadFileBytes(temp.Path("src.wrl"));
    const std::string native = ReadFileBytes(temp.Path("src.k4t"));
    const std::string vrml = ReadFileBytes(temp.Path("plain.wrl"));
    const CSceneSnapshot expected = TakeFileSnapshot(*scene, temp.Folder());
    struct Case {
        const char* name;
        // Refers to one of the three strings above, which must outlive the table.
        const std::string& bytes;
        int result;
    } cases[] = {{"a.wrl", gz, 1}, {"a.vcd", gz, 1}, {"a.wgr", gz, 1}, {"n.wrl", native, 0}, {"v.hvq", vrml, 0}};
    for (const Case& c : cases) {
        WriteFileBytes(temp.Path(c.name), c.bytes);
        auto root = std::make_unique<CRootNode>();
        EXPECT_EQ(Read(root.get(), temp.Path(c.name)), c.result) << c.name;
        EXPECT_EQ(TakeFileSnapshot(*root, temp.Folder()), expected) << c.name;
    }
    EXPECT_TRUE(log.calls.empty());
}

// The cut at 20 falls inside a statement: the header line takes 16 bytes and "DEF " four more, so
// the first member ends just before the name A. Only a reader that joins the unpacked members
// before parsing can find both nodes.
TEST_F(SceneRead, ConcatenatedGzipMembersReadAsOne)
{
    const std::string text = "#VRML V2.0 utf8\nDEF A Transform {}\nDEF B Transform {}\n";
    std::string packed;
    ASSERT_TRUE(GzipCompress(text.substr(0, 20), packed));
    // GzipCompress adds to the end of packed, so this call makes a second member and does not
    // replace the first.
    ASSERT_TRUE(GzipCompress(text.substr(20), packed));
    WriteFileBytes(temp.Path("two.wrl"), packed);
    auto group = std::make_unique<CGroupNode>();
    EXPECT_EQ(Read(group.get(), temp.Path("two.wrl")), 1);
    EXPECT_EQ(group->GetChildren().GetCount(), 2);
}

TEST_F(SceneRead, MissingAndUnreadableFilesFailWithoutAMessage)
{
    auto group = std::make_unique<CGroupNode>();
    EXPECT_EQ(Read(group.get(), temp.Path("missing.wrl")), -1);
    fs::create_directory(temp.Path("folder.wrl"));
    EXPECT_EQ(Read(group.get(), temp.Path("folder.wrl")), -1);
    // Root may open a file whatever its mode bits say, so the locked file proves something only
    // for other users.
    if (::geteuid() != 0) {
        WriteFileBytes(temp.Path("locked.wrl"), "#VRML V2.0 utf8\n");
        ::chmod(temp.Path("locked.wrl").c_str(), 0);
        EXPECT_EQ(Read(group.get(), temp.Path("locked.wrl")), -1);
    }
    // These failures are told by the result alone; the callback is kept for problems with the
    // content.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(SceneRead, BadContentFailsWithOneMessageNamingFileAndLine)
{
    std::string packed;
    ASSERT_TRUE(GzipCompress("#VRML V2.0 utf8\nGroup {}\n", packed));
    std::string badCrc = packed;
    // A gzip member ends with a four-byte checksum and a four-byte length, so size - 6 is the
    // third checksum byte. The packed data stays intact and only the check can fail.
    badCrc[badCrc.size() - 6] ^= 0x55;
    // Nine bytes are the whole eight-byte trailer and the last byte of the packed data.
    const std::string truncated = packed.substr(0, packed.size() - 9);
    // Pairs damaged bytes with a word the message must contain. The native entry gives its length,
    // 16, because its bytes include zeros at which a C string would end.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty.wrl", "", "empty"},
        {"text.wrl", "hello, world\n", "not a scene file"},
        {"cut.wrl", truncated, "ends early"},
        {"crc.wrl", badCrc, "check"},
        {"syntax.wrl", "#VRML V2.0 utf8\nGroup { children [ Group { ", "ends early"},
        {"native.k4t", std::string("VIREONSC\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 16), "damaged"},
    };
    for (const Case& c : cases) {
        log.calls.clear();
        WriteFileBytes(temp.Path(c.name), c.bytes);
        auto root = MakeReadingRoot();
        EXPECT_EQ(Read(root.get(), temp.Path(c.name)), -1) << c.name;
        // An ASSERT, since calls[0] is used below and must exist.
        ASSERT_EQ(log.calls.size(), 1u) << c.name;
        const std::string& message = log.calls[0].first;
        // With start position 0, rfind can match only at the very beginning, so the message must
        // open with the bare file name and not with its folder.
        EXPECT_EQ(message.rfind(c.name, 0), 0u) << message;
        // Native files are binary, so a problem there is placed by byte offset; VRML text, packed
        // or not, is placed by line.
        EXPECT_NE(message.find(std::string(c.name).ends_with(".k4t") ? ", byte " : ", line "), std::string::npos)
            << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // Zero tells the callback that the read cannot go on, whatever it answers.
        EXPECT_EQ(log.calls[0].second, 0) << c.name;
    }
}

TEST_F(SceneRead, DamagedVrmlAsksWhetherToGoOn)
{
    const std::string text = "#VRML V2.0 utf8\n"
                             "DEF First Transform {}\n"
                             "Box { size 1 1 1 }\n"
                             "DEF Second Transform { translation 1 2 }\n"
                             "DEF Third Transform {}\n";
    WriteFileBytes(temp.Path("damaged.wrl"), text);

    log.answer = 1;
    auto yes = std::make_unique<CGroupNode>();
    EXPECT_EQ(Read(yes.get(), temp.Path("damaged.wrl")), 0);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_NE(log.calls[0].first.find("line 3"), std::string::npos) << log.calls[0].first;
    EXPECT_NE(log.calls[1].first.find("line 4"), std::string::npos) << log.calls[1].first;
    EXPECT_EQ(log.calls[0].second, 1);
    EXPECT_EQ(yes->GetChildren().GetCount(), 3);

    log.calls.clear();
    log.answer = 0;
    auto no = std::make_unique<CGroupNode>();
    EXPECT_EQ(Read(no.get(), temp.Path("damaged.wrl")), -1);
    EXPECT_EQ(log.calls.size(), 1u);

    // Without a callback the read goes on past such problems, as if each answer had been 1.
    auto quiet = std::make_unique<CGroupNode>();
    EXPECT_EQ(SIOReadScene(quiet.get(), temp.Path("damaged.wrl").c_str(), nullptr), 0);
    EXPECT_EQ(quiet->GetChildren().GetCount(), 3);
}

// The text carries the scene marker, but its vx faces entry is not accepted for this geometry. The
// read still succeeds and takes the faces from the IndexedFaceSet, whose two index runs, 0 1 2 and
// 0 2 3, give two triangles.
TEST_F(SceneRead, EditedExtensionFallsBackToTheStandardNodesWithOneMessage)
{
    const std::string text = "#VRML V2.0 utf8\n"
                             "DEF Vireon_Scene WorldInfo { info [ \"vireon-scene 1\" ] }\n"
                             "DEF Room1 Transform { children [ Group { children [\n"
                             "  Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                             "    coordIndex [ 0 1 2 -1, 0 2 3 -1 ] } }\n"
                             "  WorldInfo { info [ \"vx faces\", \"0\" ] } ] } ] }\n";
    WriteFileBytes(temp.Path("edited.wrl"), text);
    auto group = std::make_unique<CGroupNode>();
    EXPECT_EQ(Read(group.get(), temp.Path("edited.wrl")), 0);
    EXPECT_EQ(log.calls.size(), 1u);
    // Read as a foreign file: room > group > face set with both triangles.
    const auto* room = static_cast<const CPositNode*>(group->GetChildren().GetHead());
    // Stops here when nothing was read, as the next line goes through the pointer.
    ASSERT_NE(room, nullptr);
    const auto* inner = static_cast<const CGroupNode*>(room->GetChildren().GetHead());
    ASSERT_EQ(inner->GetType(), kNodeGroup);
    const auto* faces = static_cast<const CFacesetNode*>(inner->GetChildren().GetHead());
    ASSERT_EQ(faces->GetType(), kNodeFaceset);
    EXPECT_EQ(faces->GetFaces().GetCount(), 2);
}

// The Cone makes the callback run in the middle of the outer read, and the callback then starts a
// read of its own. The outer read must resume where it was and still deliver its one Transform, so
// the reader cannot keep its parsing state in shared variables that an inner read overwrites.
TEST_F(SceneRead, ParseCallbackMayReadAnotherFile)
{
    WriteFileBytes(temp.Path("inner.wrl"), "#VRML V2.0 utf8\nDEF Inner Transform {}\n");
    WriteFileBytes(temp.Path("outer.wrl"), "#VRML V2.0 utf8\nCone {}\nDEF Outer Transform {}\n");
    // Static, because the lambda has to stay free of captures to serve as a plain function pointer
    // and can still use statics.
    static fs::path inner;
    // 99 is not a result expected from the reader, so the check on it fails if the callback never
    // ran.
    static int innerResult = 99;
    inner = temp.Path("inner.wrl");
    auto nested = [](const std::string&, int) {
        auto group = std::make_unique<CGroupNode>();
        innerResult = SIOReadScene(group.get(), inner.c_str(), nullptr);
        return 1;
    };
    auto group = std::make_unique<CGroupNode>();
    EXPECT_EQ(SIOReadScene(group.get(), temp.Path("outer.wrl").c_str(), nested), 0);
    EXPECT_EQ(innerResult, 0);
    EXPECT_EQ(group->GetChildren().GetCount(), 1);
}

std::vector<std::string> NamesInOrder(const CSceneNode& node)
{
    std::vector<std::string> out;
    std::vector<const CSceneNode*> stack{&node};
    while (!stack.empty()) {
        const CSceneNode* n = stack.back();
        stack.pop_back();
        if (n->GetType() == kNodePosit || n->GetType() == kNodePicture)
            out.push_back(static_cast<const CPositNode*>(n)->GetName().value_or("<none>"));
        else if (n->GetType() == kNodeCamera)
            out.push_back("cam:" + static_cast<const CCameraNode*>(n)->GetName().value_or("<none>"));
        if (n->IsGroup()) {
            std::vector<const CSceneNode*> kids;
            for (const CSceneNode* c : static_cast<const CGroupNode*>(n)->GetChildren())
                kids.push_back(c);
            // Pushed in reverse, so that the first child is on top and is taken next; pushing them
            // forwards would list siblings backwards.
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
    }
    return out;
}

// Checks one expected list against two routes, the reader and AddChild, so the numbering rule has
// to change in both together. A taken name that ends in a number counts on from it (Wall9 gives
// Wall10), while one without starts at 2 (Table gives Table2). The nested Table becomes Table4,
// which shows that names are unique over the whole tree and not just among siblings.
TEST_F(SceneRead, NamesAreMadeUniqueAsAppendingNodeByNodeDoes)
{
    const std::string text = "#VRML V2.0 utf8\n"
                             "Transform {}\n"                                   // Room1
                             "Transform { children [ Transform {} Transform {} ] }\n"  // Room2 > Object1, Object2
                             "DEF Room1 Transform {}\n"                        // Room3 (Room1, Room2 taken)
                             "DEF Wall9 Transform {}\n"
                             "DEF Wall9 Transform {}\n"                        // Wall10
                             "DEF Table Transform {}\n"
                             "DEF Table Transform {}\n"                        // Table2
                             "DEF Table Transform { children [ DEF Table Transform {} ] }\n"  // Table3 > Table4
                             "Viewpoint {}\n"                                  // Camera1
                             "Viewpoint { description \"Camera1\" }\n"         // Camera2
                             "Viewpoint { description \"Free\" }\n"            // Free2: the free camera's name is taken
                             "DEF Vireon_Scene WorldInfo { info [ \"vireon-scene 1\" ] }\n"
                             "Transform { children [ WorldInfo { info [ \"vx picture\", \"fr -\" ] } ] }\n"  // Picture1
                             "Transform { children [ WorldInfo { info [ \"vx picture\" ] } ] }\n";  // Picture2
    WriteFileBytes(temp.Path("names.wrl"), text);
    auto root = MakeReadingRoot();
    // The head child is the free camera that MakeReadingRoot adds. Naming it takes "Free" before
    // the file's own camera asks for it.
    static_cast<CCameraNode*>(root->GetChildren().GetHead())->SetName("Free");
    ASSERT_EQ(Read(root.get(), temp.Path("names.wrl")), 0);
    const std::vector<std::string> expected = {"cam:Free", "Room1",  "Room2",  "Object1", "Object2",
                                               "Room3",    "Wall9",  "Wall10", "Table",   "Table2",
                                               "Table3",   "Table4", "cam:Camera1", "cam:Camera2", "cam:Free2",
                                               "Picture1", "Picture2"};
    EXPECT_EQ(NamesInOrder(*root), expected);

    // The same nodes appended one by one with AddChild, parent before children.
    struct Added {
        // Zero means directly below the root, one means below the latest entry of depth 0.
        int depth;
        NodeType type;
        // The name asked for; an empty one leaves the node unnamed, so that AddChild has to
        // choose.
        const char* name;
    } added[] = {{0, kNodePosit, ""},      {0, kNodePosit, ""},      {1, kNodePosit, ""},
                 {1, kNodePosit, ""},      {0, kNodePosit, "Room1"}, {0, kNodePosit, "Wall9"},
                 {0, kNodePosit, "Wall9"}, {0, kNodePosit, "Table"}, {0, kNodePosit, "Table"},
                 {0, kNodePosit, "Table"}, {1, kNodePosit, "Table"}, {0, kNodeCamera, ""},
                 {0, kNodeCamera, "Camera1"}, {0, kNodeCamera, "Free"}, {0, kNodePicture, ""},
                 {0, kNodePicture, ""}};
    auto appended = MakeReadingRoot();
    static_cast<CCameraNode*>(appended->GetChildren().GetHead())->SetName("Free");
    // parents[d] is the group that takes a node of depth d. After the second entry it holds the
    // root and Room2.
    std::vector<CGroupNode*> parents{appended.get()};
    for (const Added& entry : added) {
        // Drops the groups deeper than this entry's parent. Object1 was pushed as a third element,
        // so for Object2, at depth 1, the list shrinks to two and Room2 is the parent again. A
        // depth may exceed the previous one by at most one, or this would grow the list with null
        // parents.
        parents.resize(static_cast<size_t>(entry.depth) + 1);
        std::unique_ptr<CSceneNode> node = CreateNode(entry.type);
        if (entry.type == kNodeCamera) {
            if (*entry.name)
                static_cast<CCameraNode*>(node.get())->SetName(entry.name);
        } else {
            static_cast<CPositNode*>(node.get())->SetFrame(kIdentityFrame);
            if (*entry.name)
                static_cast<CPositNode*>(node.get())->SetName(entry.name);
        }
        // The raw pointer is kept because the node may have to serve as a parent after it has
        // joined the tree.
        CSceneNode* raw = node.release();
        AddChild(parents.back(), raw);
        if (raw->IsGroup())
            parents.push_back(static_cast<CGroupNode*>(raw));
    }
    EXPECT_EQ(NamesInOrder(*appended), expected);
}

// The groups are never closed, yet the message must be about depth and not about the early end, so
// the limit has to act before the text runs out. Without a limit, a reader that recurses for each
// level could exhaust the stack.
TEST_F(SceneRead, DeepNestingFailsCleanly)
{
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < 5000; ++i)
        text += "Group { children [ ";
    WriteFileBytes(temp.Path("deep.wrl"), text);
    auto group = std::make_unique<CGroupNode>();
    EXPECT_EQ(Read(group.get(), temp.Path("deep.wrl")), -1);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_NE(log.calls[0].first.find("nested too deeply"), std::string::npos);

    // A native group record nested a million deep.
    std::string native("VIREONSC\x01\x00\x00\x00", 12);
    native += std::string("\x00\x00\x00\x00", 4);  // no textures
    native += '\0';                                 // not a root
    native += std::string("\x01\x00\x00\x00", 4);   // one child
    std::string records;
    for (int i = 0; i < 1000000; ++i)
        records += std::string("\x02\x00\x01\x00\x00\x00", 6);
    // The size of the records goes in front of them as eight bytes in the machine's own order:
    // 1,000,000 records of 6 bytes make 6,000,000.
    uint64_t length = records.size();
    native.append(reinterpret_cast<const char*>(&length), 8);
    native += records;
    WriteFileBytes(temp.Path("deep.k4t"), native);
    // The log still holds the message of the VRML read, which would spoil the count below.
    log.calls.clear();
    EXPECT_EQ(Read(group.get(), temp.Path("deep.k4t")), -1);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_NE(log.calls[0].first.find("nested too deeply"), std::string::npos) << log.calls[0].first;
}

// The textured shape is complete and only the Group after it is cut off, so the read fails after
// it has met the texture.
TEST_F(SceneRead, FailedReadLeavesNoTextureReferenceBehindTheNode)
{
    const std::string text = "#VRML V2.0 utf8\n"
                             "Shape { appearance Appearance { texture ImageTexture { url \"a.bmp\" } }\n"
                             "  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
                             "  texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] } coordIndex [ 0 1 2 -1 ] } }\n"
                             "Group { children [ ";
    WriteFileBytes(temp.Path("partial.wrl"), text);
    {
        // The inner scope destroys the group before the cache is counted. References held by nodes
        // already added are gone by then, and anything left would have been leaked by the reader.
        auto group = std::make_unique<CGroupNode>();
        EXPECT_EQ(Read(group.get(), temp.Path("partial.wrl")), -1);
    }
    EXPECT_EQ(globals.Cache().GetTotalCount(), 0);
}

} // namespace
