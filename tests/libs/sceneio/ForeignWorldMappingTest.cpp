// What the nodes of another program's world become in the scene graph.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "libs/sceneio/Gzip.h"
#include "tests/libs/sceneio/ForeignWorldReader.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

std::string World(std::string_view body)
{
    return "#VRML V2.0 utf8\n" + std::string(body) + "\n";
}

class ForeignWorldMappingTest : public ::testing::Test {
protected:
    CScopedModelGlobals globals;
};

// The first viewpoint tests position, orientation and the default field of view, the second a
// field of view that is out of range.
TEST_F(ForeignWorldMappingTest, ViewpointsBecomeCamerasWithOurFieldOfView)
{
    const CForeignRead r = ReadForeignWorld(World(R"(
        Viewpoint { position 1 2 3 orientation 0 1 0 1.5707963267948966 description "Start" }
        Viewpoint { fieldOfView 4 description "Wide" })"));
    ASSERT_EQ(r.result, 0);
    const auto cameras = ReadCameras(*r.root);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0]->GetName(), std::optional<std::string>("Start"));
    EXPECT_EQ(cameras[0]->GetFrame().O, (CVector3{1, 2, 3}));
    // A quarter turn about Y takes the view direction from -Z to -X, so the frame's Z axis, which
    // points backwards, becomes +X.
    EXPECT_NEAR(cameras[0]->GetFrame().Z.x, 1, 1e-12);  // looking along -X
    // The view angle is stored as 2 tan(fov / 2): the default of pi / 4 gives 2 x 0.41421 =
    // 0.82843.
    EXPECT_NEAR(cameras[0]->GetViewAngle(), 0.82842712474619, 1e-6);
    // 4 is more than pi, so the value is replaced by the default, with one message about it.
    EXPECT_NEAR(cameras[1]->GetViewAngle(), 0.82842712474619, 1e-6);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].text.find("fieldOfView"), std::string::npos);
    // The first scene camera follows the free camera, so the document starts from it.
    EXPECT_EQ(r.root->GetChildren().GetAt(1), cameras[0]);
}

TEST_F(ForeignWorldMappingTest, MessagesTakeTheArticleAndNumberTheirWordsNeed)
{
    // Three points, so index 7 is out of range, while a face 0 0 1 has only two distinct points.
    // The face 0 1 2 is good and draws no complaint.
    const char* const kTriangle = "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }";
    struct Case {
        std::string body;
        const char* says;
    };
    const Case cases[] = {
        {"Shape { appearance Material { } geometry Box { } }",
         "the field 'appearance' of Shape needs an Appearance node; ignored"},
        {"Shape { appearance Appearance { material Color { } } geometry Box { } }",
         "the field 'material' of Appearance needs a Material node; ignored"},
        {std::string("Shape { geometry IndexedFaceSet { ") + kTriangle + " coordIndex [ 0 1 2 -1 0 1 7 ] } }",
         "an IndexedFaceSet has 1 face with fewer than three distinct points or an index out of range; it is "
         "skipped"},
        {std::string("Shape { geometry IndexedFaceSet { ") + kTriangle + " coordIndex [ 0 1 2 -1 0 0 1 -1 0 1 7 ] } }",
         "an IndexedFaceSet has 2 faces with fewer than three distinct points or an index out of range; they are "
         "skipped"},
    };
    // Each fault is one message however many faces it covers, and the read still returns 0.
    for (const Case& c : cases) {
        const CForeignRead r = ReadForeignWorld(World(c.body));
        ASSERT_EQ(r.result, 0) << c.body;
        ASSERT_EQ(r.messages.size(), 1u) << r.AllMessages();
        EXPECT_NE(r.messages[0].text.find(c.says), std::string::npos) << r.messages[0].text;
    }
}

TEST_F(ForeignWorldMappingTest, TransparencyGivesAMaskOfDrawnBits)
{
    const CForeignRead r = ReadForeignWorld(World(R"(
        Shape { appearance Appearance { material Material { transparency 0.25 } } geometry Box {} }
        Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }
                geometry Box {} })"));
    ASSERT_EQ(r.result, 0);
    const auto faces = AllFaces(*r.root);
    ASSERT_EQ(faces.size(), 12u);
    int drawn = 0;
    for (uint8_t row : faces[0]->m_appearance.mask)
        drawn += std::popcount(row);
    // Transparency 0.25 leaves three quarters of the mask's bits drawn: 0.75 x 64 = 48.
    EXPECT_EQ(drawn, 48);
    EXPECT_EQ(faces[0]->m_appearance.maskOn, 1);
    // No diffuseColor is given, so the default of 0.8 applies: 0.8 x 255 = 204.
    EXPECT_EQ(faces[0]->m_appearance.color, (CColorRGB{204, 204, 204}));
    // Faces 0 to 5 belong to the first box, so 6 is the first face of the second.
    EXPECT_EQ(faces[6]->m_appearance.maskOn, 0);
    EXPECT_EQ(faces[6]->m_appearance.color, (CColorRGB{0, 255, 0}));  // unlit: the emissive colour
}

// Shapes are told apart by their place in the face list: each box takes six faces, the sphere a
// number that the test works out. Textured faces must also have a mapping.
TEST_F(ForeignWorldMappingTest, TexturesAreAcquiredFromLocalUrlsAgainstTheScenePath)
{
    const CForeignRead r = ReadForeignWorld(World(R"(
        Shape { appearance Appearance { texture ImageTexture { url [ "http://example.com/a.jpg" "tex/wood.jpg" ] } }
                geometry Box {} }
        Shape { appearance Appearance { texture ImageTexture { url "leaf.png" } } geometry Sphere {} }
        Shape { appearance Appearance { texture MovieTexture { url "anim.gif" } } geometry Box {} }
        Shape { appearance Appearance { material Material { diffuseColor 1 0 0 }
                                        texture MovieTexture { url "clip.mpg" } } geometry Box {} }
        Shape { appearance Appearance { texture ImageTexture { url "ftp://example.com/x.jpg" } } geometry Box {} }
        Shape { appearance Appearance { texture PixelTexture { image 2 1 3 0xFF0000 0x0000FF } } geometry Box {} })"));
    ASSERT_EQ(r.result, 0);
    const auto faces = AllFaces(*r.root);
    auto& cache = globals.Cache();
    const auto expectTexture = [&](const CFace* face, const char* name) {
        // Acquiring the same name against the same scene path gives the handle the reader should
        // have got. It is released straight away to keep the cache's count balanced.
        TextureHandle same = cache.Acquire(name, "/worlds/world.wrl");
        EXPECT_EQ(face->m_appearance.GetTexture(), same) << name;
        cache.Release(same);
        ASSERT_NE(face->m_pMapping, nullptr);
    };
    expectTexture(faces[0], "tex/wood.jpg");
    expectTexture(faces[6], "leaf.png");  // kept, so that the faces show once PNG is read
    // Counts the faces that share the sphere's texture, so the offsets after it hold whatever the
    // sphere's facet count.
    const size_t afterSphere = 6 + static_cast<size_t>(
        std::count_if(faces.begin() + 6, faces.end(), [&](const CFace* f) { return f->m_appearance.GetTexture() == faces[6]->m_appearance.GetTexture(); }));
    expectTexture(faces[afterSphere], "anim.gif");
    // The next box in order, whose movie cannot be shown: it keeps its material's red and gets no
    // texture.
    const CFace* movie = faces[afterSphere + 6];
    EXPECT_EQ(movie->m_appearance.GetTexture(), nullptr);
    EXPECT_EQ(movie->m_appearance.color, (CColorRGB{255, 0, 0}));
    // An ftp url is not a local file, so this box stays untextured.
    EXPECT_EQ(faces[afterSphere + 12]->m_appearance.GetTexture(), nullptr);
    // One red and one blue pixel average 127.5 in both channels, which rounds to 128.
    EXPECT_EQ(faces[afterSphere + 18]->m_appearance.color, (CColorRGB{128, 0, 128}));  // the pixels' mean
    const std::string all = r.AllMessages();
    EXPECT_NE(all.find("the movie 'clip.mpg' cannot be shown"), std::string::npos) << all;
    EXPECT_NE(all.find("no url of the ImageTexture names a local file"), std::string::npos) << all;
}

// Where a scene or an object has room for one value, the first in the file is kept: the title
// Harbour, theme.mid for the world and ding.wav for Bell.
TEST_F(ForeignWorldMappingTest, SoundsWorldInfoAndBackground)
{
    const CForeignRead r = ReadForeignWorld(World(R"(
        WorldInfo { title "Harbour" info [ "by someone" "1999" ] }
        WorldInfo { title "second" }
        Background { skyColor 0 0 1 }
        Sound { source AudioClip { url "music/theme.mid" } }
        Sound { source AudioClip { url "other.mid" } }
        DEF Bell Transform { children [
            Shape { geometry Box {} }
            Sound { source AudioClip { url [ "http://example.com/ding.wav" "ding.wav" ] } }
            Sound { source AudioClip { url "dong.wav" } } ] })"));
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.root->GetTitleText(), std::optional<std::string>("Harbour"));
    EXPECT_EQ(r.root->GetSummaryText(), std::optional<std::string>("by someone\r\n1999"));
    // Sound paths are stored resolved against the world's folder.
    EXPECT_EQ(r.root->GetMidiFile(), std::optional<std::string>("/worlds/music/theme.mid"));
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 1u);
    // The http url comes first in the list but is passed over for the local one.
    EXPECT_EQ(posits[0]->GetSound(), std::optional<std::string>("/worlds/ding.wav"));
    const std::string all = r.AllMessages();
    EXPECT_EQ(r.messages.size(), 2u) << all;
    EXPECT_NE(all.find("second Sound"), std::string::npos) << all;
    // The background is dropped without a message.
    EXPECT_EQ(all.find("Background"), std::string::npos) << all;
}

// The first two switches add nothing: choice 5 is beyond the list, and a Switch without
// whichChoice shows none of its children. The LOD gives its first level, Near.
TEST_F(ForeignWorldMappingTest, GroupingNodes)
{
    const CForeignRead r = ReadForeignWorld(World(R"(
        Switch { whichChoice 5 choice [ Shape { geometry Box {} } ] }
        Switch { choice [ Shape { geometry Box {} } ] }
        Switch { whichChoice 1 choice [ Transform { translation 9 9 9 } DEF Picked Transform { translation 1 1 1 } ] }
        LOD { level [ DEF Near Transform { } DEF Far Transform { } ] }
        Billboard { axisOfRotation 0 1 0 children Transform { translation 0 2 0 } }
        Collision { proxy Shape { geometry Box {} } children [ Shape { geometry Sphere {} } ] }
        Anchor { url "http://example.com/" description "Home" children Transform { translation 1 0 0 } }
        Anchor { url "other.wrl" children [ Shape { geometry Box {} } ] })"));
    ASSERT_EQ(r.result, 0) << r.AllMessages();
    EXPECT_TRUE(r.messages.empty()) << r.AllMessages();
    const auto posits = Posits(*r.root);
    // Picked, Near, the Transform in the Billboard, and one for each Anchor.
    ASSERT_EQ(posits.size(), 5u);
    EXPECT_EQ(posits[0]->GetName(), std::optional<std::string>("Picked"));
    EXPECT_EQ(posits[1]->GetName(), std::optional<std::string>("Near"));
    EXPECT_EQ(posits[2]->GetParent()->GetType(), kNodeGroup);  // Billboard
    // Anchor around one Transform: the link goes on it.
    EXPECT_EQ(posits[3]->GetUrl(), std::optional<std::string>("http://example.com/"));
    EXPECT_EQ(posits[3]->GetUrlDescription(), std::optional<std::string>("Home"));
    EXPECT_EQ(posits[3]->GetTransform().O, (CVector3{1, 0, 0}));
    // Anchor around anything else: a new object at the origin holds the children.
    EXPECT_EQ(posits[4]->GetUrl(), std::optional<std::string>("other.wrl"));
    EXPECT_EQ(posits[4]->GetTransform(), kIdentityFrame);
    EXPECT_EQ(AllFaces(*posits[4]).size(), 6u);
    // The Collision holds the sphere, not its proxy.
    const auto groups = NodesOfType(*r.root, kNodeGroup);
    // One group comes from the Billboard and one from the Collision, in file order.
    ASSERT_EQ(groups.size(), 2u);
    // The proxy box would give exactly six faces, so more than six means the sphere was taken.
    EXPECT_GT(AllFaces(*groups[1]).size(), 6u);
}

TEST_F(ForeignWorldMappingTest, TransformCenterAndScaleOrientation)
{
    const CForeignRead r = ReadForeignWorld(World(R"(
        Transform { translation 1 0 0 rotation 0 0 1 1.5707963267948966 center 1 0 0
                    scale 2 1 1 scaleOrientation 0 0 1 0.7853981633974483 })"));
    ASSERT_EQ(r.result, 0);
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 1u);
    // The center stays in place under R and S (then moves by T).
    const CVector3 c = TransformPoint({1, 0, 0}, posits[0]->GetTransform());
    EXPECT_NEAR(c.x, 2, 1e-12);
    EXPECT_NEAR(c.y, 0, 1e-12);
}

class ForeignInlineTest : public ForeignWorldMappingTest {
protected:
    // Empty at the start of each test; a test puts in the files its world may reach.
    CMemoryFileSource files;
};

TEST_F(ForeignInlineTest, InlineFilesRelativePlainAndGzip)
{
    files.Put("/worlds/parts/part.wrl", World(R"(
        Shape { appearance Appearance { texture ImageTexture { url "brick.jpg" } } geometry Box {} }
        Inline { url "../world.wrl" }
        Inline { url "../packed.wrl.gz" })"));
    std::string packed;
    ASSERT_TRUE(GzipCompress(World("DEF Packed Transform { translation 0 7 0 }"), packed));
    files.Put("/worlds/packed.wrl.gz", packed);
    const CForeignRead r = ReadForeignWorld(World(R"(
        Transform { children Inline { url [ "http://example.com/part.wrl" "parts/part.wrl" ] } })"),
                                            "/worlds/world.wrl", &files);
    ASSERT_EQ(r.result, 0) << r.AllMessages();
    const auto faces = AllFaces(*r.root);
    // Only the part's box counts: following the cycle back to the world would add more.
    ASSERT_EQ(faces.size(), 6u);
    // The Inline's own references resolve against its own path.
    TextureHandle brick = globals.Cache().Acquire("brick.jpg", "/worlds/parts/part.wrl");
    EXPECT_EQ(faces[0]->m_appearance.GetTexture(), brick);
    globals.Cache().Release(brick);
    const auto posits = Posits(*r.root);
    // The first is the Transform around the Inline, the second comes from the gzip file two levels
    // down.
    ASSERT_EQ(posits.size(), 2u);
    EXPECT_EQ(posits[1]->GetName(), std::optional<std::string>("Packed"));
    // The cycle back to the world is skipped with a message naming the Inline's file.
    ASSERT_EQ(r.messages.size(), 1u) << r.AllMessages();
    EXPECT_NE(r.messages[0].text.find("part.wrl, line 4, column 18: the Inline file 'world.wrl' is already being read"),
              std::string::npos)
        << r.messages[0].text;
}

TEST_F(ForeignInlineTest, InlineDepthIsLimited)
{
    // Twelve files, so the limit is met before the chain reaches the missing d12.wrl.
    for (int i = 0; i < 12; ++i)
        files.Put("/worlds/d" + std::to_string(i) + ".wrl",
                  World("Transform { children Inline { url \"d" + std::to_string(i + 1) + ".wrl\" } }"));
    const CForeignRead r = ReadForeignWorld(World("Inline { url \"d0.wrl\" }"), "/worlds/world.wrl", &files);
    // Unlike a chain of EXTERNPROTO files, Inlines that go too deep cost one message and the read
    // still succeeds.
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.messages.size(), 1u) << r.AllMessages();
    EXPECT_NE(r.messages[0].text.find("files deep"), std::string::npos);
    // Each file that was read adds one Transform, so d0 to d7 were read and d8 was refused.
    EXPECT_EQ(Posits(*r.root).size(), 8u);
}

} // namespace
