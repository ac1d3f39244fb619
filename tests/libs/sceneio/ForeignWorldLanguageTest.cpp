// The VRML 97 language as other programs write it: one small world per feature.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "libs/sceneio/Gzip.h"
#include "tests/libs/sceneio/ForeignWorldReader.h"
#include "tests/support/FaceChecks.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

// The face sets directly below node, each with the volume its faces enclose.
std::vector<double> FacesetVolumes(const CSceneNode& node)
{
    // The volumes come in the order NodesOfType yields the nodes, which the checks below rely on
    // when they index the result.
    std::vector<double> out;
    for (const CSceneNode* n : NodesOfType(node, kNodeFaceset))
        out.push_back(EnclosedVolume(static_cast<const CFacesetNode*>(n)->GetFaces()));
    return out;
}

// One row of the fixture table. The message count is exact, so an extra warning fails the case as
// surely as a missing one, and check runs only after the read has returned 0.
struct LanguageCase {
    const char* fixture;
    size_t messages;
    std::function<void(const CForeignRead&)> check;
};

// The translation must arrive whole and the single box, six faces, must follow it.
void CheckFieldNewline(const CForeignRead& r)
{
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 1u);
    EXPECT_EQ(posits[0]->GetTransform().O, (CVector3{1, 2, 3}));
    EXPECT_EQ(AllFaces(*r.root).size(), 6u);
}

// Both transforms must survive the unusual punctuation: the second is told by its translation, the
// first by the volume of the geometry inside it.
void CheckBracesAndCommas(const CForeignRead& r)
{
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 2u);
    EXPECT_EQ(posits[1]->GetTransform().O, (CVector3{4, 5, 6}));
    const auto volumes = FacesetVolumes(*posits[0]);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_NEAR(volumes[0], 6, 1e-12);
}

void CheckHexAndSingleValues(const CForeignRead& r)
{
    // Switch choice 0x1 is the Box, the grid has 0x2 by 0X2 points, the extrusion's scale is a
    // single value without brackets (a 4 x 4 section, 2 high).
    const auto faces = AllFaces(*r.root);
    // Six faces for the box, one for the single cell between 2 x 2 grid points, and six for the
    // extrusion: four sides and two caps.
    EXPECT_EQ(faces.size(), 6u + 1u + 6u);
    const auto volumes = FacesetVolumes(*r.root);
    ASSERT_EQ(volumes.size(), 2u);
    // A Box without a size is 2 x 2 x 2, hence 8; the extrusion is 4 x 4 x 2 = 32.
    EXPECT_NEAR(volumes[0], 8, 1e-12);
    EXPECT_NEAR(volumes[1], 32, 1e-12);
}

// Colours show whether USE found the right node: three faces take the red one, while the fourth
// falls back to white after the one message this fixture is allowed.
void CheckDefUse(const CForeignRead& r)
{
    const auto faces = AllFaces(*r.root);
    ASSERT_EQ(faces.size(), 4u);
    const CColorRGB red{255, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(faces[0]->m_appearance.color, red);
    EXPECT_EQ(faces[1]->m_appearance.color, red);
    EXPECT_EQ(faces[2]->m_appearance.color, red);
    EXPECT_EQ(faces[3]->m_appearance.color, white);  // its Appearance was an unknown USE
    // USE C shares the points; the second face runs the other way round.
    EXPECT_EQ(faces[1]->m_outer.m_vertices.front(), (CVector3{0, 1, 0}));
    EXPECT_NE(r.messages[0].text.find("Unknown"), std::string::npos);
    EXPECT_NE(r.messages[0].text.find("world.wrl, line 16"), std::string::npos);
}

// Reusing a Transform copies it, so the graph holds six separate posits that still need different
// names.
void CheckUseOfTransform(const CForeignRead& r)
{
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 6u);
    std::vector<std::string> names;
    for (const CPositNode* p : posits)
        if (p->GetName())
            names.push_back(*p->GetName());
    ASSERT_EQ(names.size(), 6u);
    // std::unique compares neighbours, so the names are sorted first; it returns end() exactly
    // when no two are equal.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "copies get unique names";
    // The last USE follows the name's second DEF.
    EXPECT_EQ(posits.back()->GetTransform().O, (CVector3{9, 9, 9}));
    EXPECT_EQ(posits[2]->GetTransform().O, (CVector3{1, 0, 0}));
}

// Covers prototype instances at the top level and inside other prototypes. Sizes are checked
// through enclosed volume, because a field value lost on its way through IS would change the
// volume but not the face count.
void CheckProto(const CForeignRead& r)
{
    // The top-level shapes (Brick {} and Brick { size 2 4 6 }) make the root's face set.
    const CFacesetNode* top = nullptr;
    // The walls bring face sets of their own, so the parent decides which one belongs to the root.
    for (const CSceneNode* n : NodesOfType(*r.root, kNodeFaceset))
        if (n->GetParent() == r.root.get())
            top = static_cast<const CFacesetNode*>(n);
    ASSERT_NE(top, nullptr);
    // Two bricks of six faces each.
    ASSERT_EQ(top->GetFaces().GetCount(), 12);
    EXPECT_EQ(top->GetFaces().GetHead()->m_appearance.color, (CColorRGB{0, 0, 255}));
    // The default brick encloses 1 and the other 2 x 4 x 6 = 48. back() expects the root's own
    // face set to come last.
    EXPECT_NEAR(FacesetVolumes(*r.root).back(), 1 + 48, 1e-9);

    // Each Wall is its body's Transform, named by the instance's DEF or else by the body's.
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 2u);
    EXPECT_EQ(posits[0]->GetName(), std::optional<std::string>("MyWall"));
    EXPECT_EQ(posits[0]->GetTransform().O, (CVector3{10, 0, 0}));
    EXPECT_EQ(posits[1]->GetName(), std::optional<std::string>("WallPart"));
    EXPECT_EQ(posits[1]->GetTransform().O, (CVector3{0, 0, 0}));
    const auto wallFaces = AllFaces(*posits[0]);
    // Six faces belong to the brick and the rest to the sphere, whose facet count is left open.
    ASSERT_GT(wallFaces.size(), 6u);
    EXPECT_EQ(wallFaces[0]->m_appearance.color, (CColorRGB{255, 0, 0}));
    // The brick takes the wall's brickSize through two levels of IS; the nested PROTO's
    // sphere its radius.
    const double sphere = 4.0 / 3 * 3.14159265358979 * 0.125;
    // Brick edges of 2 and 3 give 8 and 27. A faceted sphere encloses slightly less than a true
    // one, hence the wide tolerance of 0.02.
    EXPECT_NEAR(FacesetVolumes(*posits[0])[0], 8 + sphere, 0.02);
    EXPECT_NEAR(FacesetVolumes(*posits[1])[0], 27 + sphere, 0.02);
    // Local was declared inside Wall's body: unknown outside it.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].text.find("'Local'"), std::string::npos);
}

// The fixture table allows no message here, so the parts that make no geometry must be passed over
// silently, leaving one posit and one box.
void CheckRouteAndScript(const CForeignRead& r)
{
    ASSERT_EQ(Posits(*r.root).size(), 1u);
    EXPECT_EQ(AllFaces(*r.root).size(), 6u);
}

// Escapes, joined info strings and character encodings. The expected names are spelled as UTF-8
// bytes, so the test does not depend on the encoding of its own source.
void CheckStrings(const CForeignRead& r)
{
    EXPECT_EQ(r.root->GetTitleText(), std::optional<std::string>("a \"quoted\" \\ title"));
    EXPECT_EQ(r.root->GetSummaryText(), std::optional<std::string>("first line\r\nsecond \\ line"));
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 2u);
    EXPECT_EQ(posits[0]->GetName(), std::optional<std::string>("Z\xc3\xbcrich"));
    EXPECT_EQ(posits[1]->GetName(), std::optional<std::string>("M\xc3\xbcnchen"));  // from Windows-1252
    const auto cameras = ReadCameras(*r.root);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0]->GetName(), std::optional<std::string>("Caf\xc3\xa9 \xe2\x82\xac"));
}

// A new fixture needs a row here and its file; the instantiation below turns each row into a test
// of its own.
const LanguageCase kLanguage[] = {
    {"field_newline.wrl", 0, CheckFieldNewline},
    {"braces_commas.wrl", 0, CheckBracesAndCommas},
    {"hex_single_mf.wrl", 0, CheckHexAndSingleValues},
    {"def_use.wrl", 1, CheckDefUse},
    {"use_transform.wrl", 0, CheckUseOfTransform},
    {"proto.wrl", 1, CheckProto},
    {"route_script.wrl", 0, CheckRouteAndScript},
    {"strings.wrl", 0, CheckStrings},
};

class ForeignLanguage : public ::testing::TestWithParam<LanguageCase> {
protected:
    // A fixture member outlives the locals of the test body, so the read result is destroyed while
    // the globals still exist.
    CScopedModelGlobals globals;
};

TEST_P(ForeignLanguage, ReadsAsOtherBrowsersShowIt)
{
    const LanguageCase& c = GetParam();
    const CForeignRead r = ReadForeignWorld(FixtureText(c.fixture));
    // The checks dereference r.root, so a failed read must end the test before they run.
    ASSERT_EQ(r.result, 0) << r.AllMessages();
    EXPECT_EQ(r.messages.size(), c.messages) << r.AllMessages();
    c.check(r);
}

// Parameter names may hold only letters, digits and underscores, so the name stops at the dot:
// proto.wrl becomes proto.
INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignLanguage, ::testing::ValuesIn(kLanguage),
                         [](const auto& info) {
                             std::string name = info.param.fixture;
                             return name.substr(0, name.find('.'));
                         });

TEST(ForeignWorldLanguageTest, ExternProtoFromALocalFileAndRemoteOnesSkipped)
{
    CScopedModelGlobals globals;
    CMemoryFileSource files;
    // The file lies in memory at the path that the world's relative url resolves to from
    // /worlds/world.wrl.
    files.Put("/worlds/lib/bricks.wrl", FixtureText("lib/bricks.wrl"));
    const CForeignRead r = ReadForeignWorld(FixtureText("externproto.wrl"), "/worlds/world.wrl", &files);
    ASSERT_EQ(r.result, 0) << r.AllMessages();
    const auto volumes = FacesetVolumes(*r.root);
    ASSERT_EQ(volumes.size(), 1u);
    // Tile {} is 4 x 0.5 x 4, Tile { size 1 1 1 } a unit box, AnyFirst the file's first PROTO
    // (a unit sphere; the file's EXTERNPROTO does not count).
    EXPECT_NEAR(volumes[0], 8 + 1 + 4.0 / 3 * 3.14159265358979, 0.2);
    const std::string all = r.AllMessages();
    // A message about a declaration inside the library names the library's file and position, not
    // those of the world that asked for it.
    EXPECT_NE(all.find("bricks.wrl, line 2, column 13: the EXTERNPROTO 'Elsewhere'"), std::string::npos) << all;
    EXPECT_NE(all.find("world.wrl, line 4, column 13: no url of the EXTERNPROTO 'Remote' names a local file"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("'Remote' is not read"), std::string::npos) << all;
}

TEST(ForeignWorldLanguageTest, EveryLineEndCountsLines)
{
    CScopedModelGlobals globals;
    const std::string lines[] = {"#VRML V2.0 utf8", "Transform {", "  translation 1 2 3", "}", "Bogus { }"};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        const CForeignRead r = ReadForeignWorld(text);
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(Posits(*r.root).size(), 1u);
        EXPECT_EQ(Posits(*r.root)[0]->GetTransform().O, (CVector3{1, 2, 3}));
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_NE(r.messages[0].text.find("world.wrl, line 5, column 1:"), std::string::npos) << r.messages[0].text;
    }
}

// The first line alone settles the format. The read returns -1, and canContinue 0 marks the
// message as one the caller cannot answer with yes.
TEST(ForeignWorldLanguageTest, OtherFormatsAreRefusedWithOneFatalMessage)
{
    CScopedModelGlobals globals;
    struct Case {
        const char* text;
        const char* says;
    };
    for (const Case& c : {Case{"#VRML V1.0 ascii\nSeparator { }\n", "VRML 1.0 files are not supported"},
                          Case{"#X3D V3.0 utf8\nShape { }\n", "X3D files are not supported"}}) {
        const CForeignRead r = ReadForeignWorld(c.text);
        EXPECT_EQ(r.result, -1);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].canContinue, 0);
        EXPECT_NE(r.messages[0].text.find(c.says), std::string::npos) << r.messages[0].text;
    }
}

// An unknown node is normally skipped with a message, as Foo is in the next test, but a node
// standing where a field name belongs ends the read. The first position is that of the held node:
// Cube starts in column 13. In the second case the holder is a prototype instance, which has its
// own wording.
TEST(ForeignWorldLanguageTest, ANodeInABodyWithoutAFieldNameStopsTheReadNamingItsHolder)
{
    CScopedModelGlobals globals;
    struct Case {
        const char* text;
        const char* says;
    };
    for (const Case& c :
         {Case{"#VRML V2.0 utf8\nSeparator { Cube { } }\n",
               "world.wrl, line 2, column 13: the node 'Separator' holds the node 'Cube' without a field name"},
          Case{"#VRML V2.0 utf8\nPROTO Holder [ ] { Group { } }\nHolder { children [ ] Shape { } }\n",
               "the prototype instance 'Holder' holds the node 'Shape' without a field name"}}) {
        const CForeignRead r = ReadForeignWorld(c.text);
        EXPECT_EQ(r.result, -1);
        ASSERT_EQ(r.messages.size(), 1u) << r.AllMessages();
        EXPECT_EQ(r.messages[0].canContinue, 0);
        EXPECT_NE(r.messages[0].text.find(c.says), std::string::npos) << r.messages[0].text;
    }
}

TEST(ForeignWorldLanguageTest, AnsweredKindsAreNotAskedAgainAndNoStopsTheRead)
{
    CScopedModelGlobals globals;
    const std::string text = "#VRML V2.0 utf8\nFoo { }\nBar { }\nTransform { }\nBaz { }\n";
    // The last argument is the answer given to each message: 1 goes on, 0 stops. Foo, Bar and Baz
    // are all unknown, yet the first yes covers the later two, so one message remains and the
    // Transform between them is still read.
    const CForeignRead yes = ReadForeignWorld(text, "/worlds/world.wrl", nullptr, 1);
    EXPECT_EQ(yes.result, 0);
    ASSERT_EQ(yes.messages.size(), 1u) << yes.AllMessages();
    EXPECT_NE(yes.messages[0].text.find("world.wrl, line 2"), std::string::npos);
    EXPECT_EQ(Posits(*yes.root).size(), 1u);

    // After a no the read ends at once, so Bar and Baz bring no further messages.
    const CForeignRead no = ReadForeignWorld(text, "/worlds/world.wrl", nullptr, 0);
    EXPECT_EQ(no.result, -1);
    EXPECT_EQ(no.messages.size(), 1u);
}

TEST(ForeignWorldLanguageTest, EveryFixtureCutAtEveryByteReadsSafely)
{
    CScopedModelGlobals globals;
    CMemoryFileSource files;
    // Present so that cuts of externproto.wrl late enough to name the library do read it.
    files.Put("/worlds/lib/bricks.wrl", FixtureText("lib/bricks.wrl"));
    for (const char* name : {"field_newline.wrl", "braces_commas.wrl", "hex_single_mf.wrl", "def_use.wrl",
                             "use_transform.wrl", "proto.wrl", "externproto.wrl", "route_script.wrl", "strings.wrl"}) {
        const std::string text = FixtureText(name);
        // Runs through each proper prefix, from the empty text to one byte short of the whole, so
        // cuts fall inside numbers, strings, comments and multi-byte characters too.
        for (size_t cut = 0; cut < text.size(); ++cut) {
            const CForeignRead r = ReadForeignWorld(std::string_view(text).substr(0, cut), "/worlds/world.wrl", &files);
            // A shortened world may succeed or fail, but a failure has to come with a message.
            EXPECT_TRUE(r.result >= 0 || !r.messages.empty()) << name << " cut at " << cut;
        }
    }
}

} // namespace
