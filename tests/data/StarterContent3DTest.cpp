// The starter scenes, shapes, objects and ground scenes of data/: every file reads without a
// parse message and names only starter textures, by URLs relative to its own folder; each scene
// holds one camera; every shape part is a closed, outward, convex solid that the tool mesh
// takes, and the openings cut through a wall; a ground scene is read into a new document; the
// content stays within its budget.

#include "doc/KvaDoc.h"
#include "doc/ReadSceneLocked.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "platform/WinApp.h"
#include "tests/support/CountingTextureCache.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tools/datagen/DataGen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// Loads the shipped scene, shape, object and ground files through the program's own readers and
// asserts on what comes back. FilesOf lists the files under a folder of kData, the readers load
// them, and Walk gathers a Census of the resulting node tree. Parse messages are counted in a
// global, so it has to be zeroed before a read whose messages matter. For shapes, BoxTarget builds
// a solid to work on, and the face counts before and after ApplyToNode show its effect.
const fs::path kData = VIREON_DATA_DIR;

// The callback's parameters carry no context pointer, so the count has to live outside the test
// body.
int g_nParseMessages = 0;
int CountMessage(const std::string&, int)
{
    ++g_nParseMessages;
    return 1;
}

// Searches category subfolders too. The extension is compared with its dot and in exact case, as
// path::extension() returns it. A missing folder throws from the iterator instead of giving an
// empty list.
std::vector<fs::path> FilesOf(const char* folder, const char* extension)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kData / folder))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path());
    // Directory iteration has no specified order, and the gallery test compares with lists written
    // in sorted order.
    std::sort(files.begin(), files.end());
    return files;
}

// The totals add up over a walk, so each file needs a fresh Census. A texture used on ten faces
// appears ten times in textures.
struct Census {
    int cameras = 0;
    int faces = 0;
    std::vector<TextureHandle> textures;
};

// Counts the node itself, then descends, so passing the root covers the tree. The type checks are
// separate ifs, not an else chain, so a node counted by one of them is still searched for
// children.
void Walk(const CSceneNode& node, Census& census)
{
    if (node.GetType() == kNodeCamera)
        ++census.cameras;
    if (node.GetType() == kNodePicture)
        for (TextureHandle h : static_cast<const CPictureNode&>(node).GetFrameHandles())
            census.textures.push_back(h);
    if (node.GetType() == kNodeFaceset)
        for (const CFace* face : static_cast<const CFacesetNode&>(node).GetFaces()) {
            ++census.faces;
            // An untextured face still counts as a face, but its null handle is left out because
            // the caller looks up a name for every handle collected.
            if (face->m_appearance.GetTexture() != nullptr)
                census.textures.push_back(face->m_appearance.GetTexture());
        }
    if (node.IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            Walk(*child, census);
}

TEST(StarterContent3DTest, ScenesObjectsAndGroundsReadCleanlyAndNameStarterTextures)
{
    CCountingTextureCache cache;
    // Declared after the cache, so it is destroyed first, while the cache it points to still
    // exists.
    CScopedTextureCache installed(&cache);
    std::vector<fs::path> files;
    // Naming std::pair in the first element fixes the list's element type; the later brace pairs
    // convert to it.
    for (const auto& [folder, extension] : {std::pair{"Scenes", ".wrl"}, {"Objects", ".vcd"}, {"Ground", ".wgr"}})
        for (const fs::path& file : FilesOf(folder, extension))
            files.push_back(file);
    // Four scenes, six objects and three grounds. Without the exact count, an empty folder would
    // let the loop below pass without testing anything.
    EXPECT_EQ(files.size(), 4u + 6u + 3u);
    const fs::path data = fs::canonical(kData);
    for (const fs::path& file : files) {
        g_nParseMessages = 0;
        auto root = std::make_unique<CGroupNode>();
        ASSERT_GE(ReadSceneLocked(root.get(), file.c_str(), CountMessage), 0) << file;
        EXPECT_EQ(g_nParseMessages, 0) << file;
        Census census;
        Walk(*root, census);
        EXPECT_GT(census.faces, 0) << file;
        EXPECT_FALSE(census.textures.empty()) << file;
        for (TextureHandle h : census.textures) {
            const std::string name = cache.GetName(h);
            EXPECT_TRUE(fs::path(name).is_relative()) << file << ": " << name;
            // weakly_canonical accepts a path that does not exist, so a dangling name reaches the
            // next check and is reported there; canonical would throw.
            const fs::path resolved = fs::weakly_canonical(file.parent_path() / name);
            EXPECT_TRUE(fs::is_regular_file(resolved)) << file << ": " << name;
            // A name resolving to Textures/Wood/Planks.bmp under the data folder gives "Textures".
            // A file outside the data folder gives ".." and fails.
            const std::string top = fs::relative(resolved, data).begin()->string();
            EXPECT_TRUE(top == "Textures" || top == "Pictures" || top == "Movies") << file << ": " << name;
        }
        if (file.parent_path().filename() == "Scenes")
            EXPECT_EQ(census.cameras, 1) << file;
    }
}

TEST(StarterContent3DTest, GalleriesHoldTheirCategoriesAndEntries)
{
    // Turns Shapes/Basic/Box.ctd into "Basic/Box": the path below the folder, extension dropped,
    // with forward slashes on any platform. The lists are compared whole, so adding, renaming or
    // removing a file means editing them.
    auto stems = [](const char* folder, const char* extension) {
        std::vector<std::string> names;
        for (const fs::path& file : FilesOf(folder, extension))
            names.push_back(fs::relative(file, kData / folder).replace_extension().generic_string());
        return names;
    };
    EXPECT_EQ(stems("Scenes", ".wrl"), (std::vector<std::string>{"Courtyard", "Gallery", "House", "Room"}));
    EXPECT_EQ(stems("Shapes", ".ctd"),
              (std::vector<std::string>{"Architecture/Beam", "Architecture/Column", "Architecture/Stairs",
                                        "Basic/Box", "Basic/Cone", "Basic/Cylinder", "Basic/Pyramid", "Basic/Wedge",
                                        "Openings/Arch", "Openings/Door", "Openings/Window"}));
    EXPECT_EQ(stems("Objects", ".vcd"),
              (std::vector<std::string>{"Furniture/Bed", "Furniture/Chair", "Furniture/Shelf", "Furniture/Table",
                                        "Lighting/Lamp", "Plants/Tree"}));
    EXPECT_TRUE(fs::is_directory(kData / "Shapes/User"));
    EXPECT_TRUE(fs::is_directory(kData / "Objects/User"));
    // Every object file reads into an object as its content: face sets, no cameras.
    for (const fs::path& file : FilesOf("Objects", ".vcd")) {
        // The object node itself receives the content, so the walk starts at it and not at a plain
        // group.
        CPositNode object;
        ASSERT_GE(ReadSceneLocked(&object, file.c_str(), nullptr), 0);
        Census census;
        Walk(object, census);
        EXPECT_GT(census.faces, 0) << file;
        EXPECT_EQ(census.cameras, 0) << file;
    }
}

ShapeApplyOptions PlainOptions()
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    return options;
}

// Looks at direct children only, unlike Walk; face sets inside nested groups are not counted.
int FaceCount(const CGroupNode& group)
{
    int faces = 0;
    for (const CSceneNode* child : group.GetChildren())
        if (child->GetType() == kNodeFaceset)
            faces += static_cast<const CFacesetNode*>(child)->GetFaces().GetCount();
    return faces;
}

// A box from min to min + size in a new group.
std::unique_ptr<CGroupNode> BoxTarget(const CVector3& min, const CVector3& size)
{
    auto group = std::make_unique<CGroupNode>();
    CFrame frame = kIdentityFrame;
    frame.O = min;
    // Returning moves the pointer out before this lock is released, so the group is still alive
    // then, and callers can lock it again.
    std::lock_guard lock(group->GetLock());
    // A last argument of 0 adds the solid to the group; the openings further down pass 1 to cut.
    EXPECT_EQ(CShapeDescription::GetCube()->ApplyToNode(group.get(), size, frame, PlainOptions(), 0), 1);
    return group;
}

TEST(StarterContent3DTest, ShapesAreConvexClosedSolidsThatApplyAndOpeningsCutWalls)
{
    CScopedModelGlobals globals;
    const std::vector<fs::path> files = FilesOf("Shapes", ".ctd");
    ASSERT_EQ(files.size(), 11u);
    for (const fs::path& file : files) {
        std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> shape(new CShapeDescription());
        ASSERT_EQ(shape->Read(file.string()), 1) << file;
        EXPECT_EQ(shape->m_name, file.stem().string());
        ASSERT_GT(shape->GetPartCount(), 0) << file;
        for (const CShapePart& part : shape->m_parts) {
            // Fatal, because the two checks after it mean something only when the indices are
            // valid.
            ASSERT_TRUE(part.HasValidIndices()) << file;
            EXPECT_TRUE(part.IsClosedAndOriented()) << file;
            EXPECT_TRUE(part.IsConvex()) << file;
        }
        // A staircase is not convex as a whole, so it can meet the convexity check only when split
        // into several parts.
        if (file.stem() == "Stairs")
            EXPECT_GT(shape->GetPartCount(), 1);
        // Added to a box it overlaps: the result has faces.
        auto target = BoxTarget({0, 0, 0}, {2, 2, 2});
        const int before = FaceCount(*target);
        CFrame frame = kIdentityFrame;
        // Puts the shape's origin inside the box but off its centre at 1, 1, 1, which makes faces
        // lying exactly in the box's planes unlikely.
        frame.O = {1.13, 0.91, 1.07};
        {
            std::lock_guard lock(target->GetLock());
            EXPECT_EQ(shape->ApplyToNode(target.get(), shape->m_defaultScale, frame, PlainOptions(), 0), 1) << file;
        }
        EXPECT_GT(FaceCount(*target), 0) << file;
        EXPECT_NE(FaceCount(*target), before) << file;
        // Openings go through a wall as thick as they are deep, and leave it with more faces.
        if (file.parent_path().filename() == "Openings") {
            const CVector3 scale = shape->m_defaultScale;
            auto wall = BoxTarget({0, 0, 0}, {4, 3, 0.3});
            const int solid = FaceCount(*wall);
            CFrame at = kIdentityFrame;
            // Centres the opening on the wall's middle plane at z = 0.15. A depth of 0.3 starts at
            // 0 and ends flush at 0.3; a depth of 0.5 would run from -0.1 to 0.4 and stick out on
            // both sides.
            at.O = {1, 0.2, 0.15 - scale.z / 2};
            std::lock_guard lock(wall->GetLock());
            EXPECT_EQ(shape->ApplyToNode(wall.get(), scale, at, PlainOptions(), 1), 1) << file;
            EXPECT_GT(FaceCount(*wall), solid) << file;
        }
    }
}

TEST(StarterContent3DTest, AGroundSceneIsReadIntoANewDocument)
{
    CWinApp app;
    const QString ground = CKvaDoc::s_strGround, groundPath = CKvaDoc::s_strGroundPath;
    // The settings are static and must be in place before the document is constructed, since
    // nothing between the constructor and the check asks for the ground. The inner scope destroys
    // the document before the old values return.
    CKvaDoc::s_strGround = QStringLiteral("Grass");
    CKvaDoc::s_strGroundPath = QString::fromStdString((kData / "Ground").string());
    {
        CKvaDoc doc;
        ASSERT_NE(doc.GetGroundScene(), nullptr);
        Census census;
        Walk(*doc.GetGroundScene(), census);
        EXPECT_EQ(census.faces, 1);
        EXPECT_EQ(census.cameras, 0);
    }
    CKvaDoc::s_strGround = ground;
    CKvaDoc::s_strGroundPath = groundPath;
}

TEST(StarterContent3DTest, ContentStaysWithinItsBudget)
{
    uintmax_t total = 0;
    for (const char* folder : {"Scenes", "Shapes", "Objects", "Ground"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kData / folder))
            if (entry.is_regular_file())
                total += entry.file_size();
    // The limit is 512000 bytes. Hidden files count towards it, though the listing check below
    // passes over them.
    EXPECT_LT(total, uintmax_t{500} * 1024);
    // Every generated file is listed by the generator.
    std::set<std::string> listed;
    for (const std::string& file : StarterContentFiles())
        listed.insert(file);
    for (const char* folder : {"Scenes", "Shapes", "Objects", "Ground"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kData / folder))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                EXPECT_EQ(listed.count(fs::relative(entry.path(), kData).generic_string()), 1u) << entry.path();
}

} // namespace
} // namespace vireon::test
