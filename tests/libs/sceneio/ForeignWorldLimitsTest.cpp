// Hostile worlds: every cap ends the read with one fatal message naming it, quickly.

#include <gtest/gtest.h>

#include <chrono>

#include "libs/sceneio/ReadReport.h"
#include "libs/sceneio/VrmlParser.h"
#include "libs/sceneio/VrmlShapeReader.h"
#include "model/FacesetNode.h"
#include "tests/libs/sceneio/ForeignWorldReader.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

// Feeds the reader worlds that exceed its limits and checks that each read ends with -1 and a
// closing fatal message in under a second. Cases() pairs world texts with the phrase the message
// must contain; an empty text stands for the extern case, whose world and file chain the test
// supplies. Face and vertex limits are tested one level lower, on a CVrmlShapeReader with small
// limits, where the stop arrives as a CSceneReadStop exception.
struct LimitCase {
    const char* name;
    std::string world;
    const char* says;
};

std::string Repeat(std::string_view piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::string UseBomb()
{
    // Each level uses the one below twice: 2^40 shapes in all.
    std::string text = "#VRML V2.0 utf8\nDEF A0 Group { children Shape { geometry Box {} } }\n";
    for (int i = 1; i <= 40; ++i)
        text += "DEF A" + std::to_string(i) + " Group { children [ USE A" + std::to_string(i - 1) + " USE A" +
                std::to_string(i - 1) + " ] }\n";
    return text;
}

// The same doubling through instances: P1 makes two boxes, P3 eight. The declarations cost little
// by themselves; the growth starts with the single P40 instance at the end.
std::string ProtoBomb()
{
    std::string text = "#VRML V2.0 utf8\nPROTO P0 [ ] { Group { children Shape { geometry Box {} } } }\n";
    for (int i = 1; i <= 40; ++i)
        text += "PROTO P" + std::to_string(i) + " [ ] { Group { children [ P" + std::to_string(i - 1) + " { } P" +
                std::to_string(i - 1) + " { } ] } }\n";
    return text + "P40 { }\n";
}

std::vector<LimitCase> Cases()
{
    // Some texts would also fail later for another reason, so the phrase shows which check came
    // first. The 300 groups are never closed, yet the depth must be named, not the early end. The
    // image declares 4096 x 4096 = 16,777,216 pixels without giving any, so the size line alone
    // must trigger the limit.
    return {
        {"nesting", "#VRML V2.0 utf8\n" + Repeat("Group { children [ ", 300), "nested too deeply"},
        {"string", "#VRML V2.0 utf8\nWorldInfo { title \"" + std::string(size_t(1) << 21, 'x') + "\" }\n",
         "a string is longer than"},
        {"image", "#VRML V2.0 utf8\nShape { appearance Appearance { texture PixelTexture { image 4096 4096 1 } } "
                  "geometry Box {} }\n",
         "a PixelTexture holds more than"},
        {"use bomb", UseBomb(), "more than its size can hold"},
        {"proto bomb", ProtoBomb(), "more than its size can hold"},
        {"self-instantiating proto", "#VRML V2.0 utf8\nPROTO P [ ] { Group { children P { } } }\nP { }\n",
         "instantiates itself"},
        {"end inside a node", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Box {", "ends early"},
        {"extern depth", "", "files deep"},
    };
}

TEST(ForeignWorldLimitsTest, EveryCapIsOneFatalMessageInWellUnderASecond)
{
    CScopedModelGlobals globals;
    CMemoryFileSource files;
    // EXTERNPROTO files that each declare their PROTO from the next one.
    for (int i = 0; i < 12; ++i)
        files.Put("/worlds/e" + std::to_string(i) + ".wrl",
                  "#VRML V2.0 utf8\nEXTERNPROTO N [ ] \"e" + std::to_string(i + 1) + ".wrl\"\nPROTO P [ ] { N { } }\n");
    // Copied rather than referenced, because an empty world is filled in below.
    for (LimitCase c : Cases()) {
        if (c.world.empty())
            c.world = "#VRML V2.0 utf8\nEXTERNPROTO P [ ] \"e0.wrl\"\nP { }\n";
        const auto start = std::chrono::steady_clock::now();
        const CForeignRead r = ReadForeignWorld(c.world, "/worlds/world.wrl", &files);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.result, -1) << c.name;
        ASSERT_FALSE(r.messages.empty()) << c.name;
        // Earlier messages are allowed; the last must be the fatal one.
        EXPECT_EQ(r.messages.back().canContinue, 0) << c.name;
        EXPECT_NE(r.messages.back().text.find(c.says), std::string::npos) << c.name << ": " << r.messages.back().text;
        EXPECT_LT(seconds, 1.0) << c.name;
    }
}

// The face and vertex caps, with small limits, through one shape reader as a read uses it.
std::string g_lastMessage;
// Stands in for the user: returning 1 answers go on, so a stop can only come from the limit. Its
// signature has no room for a context, hence the global.
int Remember(const std::string& text, int)
{
    g_lastMessage = text;
    return 1;
}

TEST(ForeignWorldLimitsTest, FaceAndVertexCapsEndTheRead)
{
    CScopedModelGlobals globals;
    const std::string text = "Shape { geometry Box {} }\nShape { geometry Extrusion { spine [0 0 0, 0 1 0, 0 2 0] } }\n";
    struct Case {
        CVrmlBuildLimits limits;
        const char* says;
    };
    // The limits are faces, then vertices. The box has 6 faces and the extrusion 4 sides on each
    // of 2 spine steps plus 2 caps, 10 in all, so a limit of 10 is passed only if the count
    // carries over between shapes.
    for (const Case& c : {Case{{10, 1000}, "more than 10 faces"}, Case{{1000, 20}, "more than 20 vertices"},
                          Case{{1000, 30}, "more than 30 vertices"}}) {
        CVrmlDocument doc;
        CReadReport report("world.wrl", Remember);
        // Cleared for each case, or the previous case's message could satisfy the check.
        g_lastMessage.clear();
        ParseVrml(text, doc, report);
        // One reader takes both shapes, since its counts have to add up over the whole world.
        CVrmlShapeReader reader(report, GetTextureCache(), "/worlds/world.wrl", c.limits);
        CFacesetNode faceset;
        std::string message;
        try {
            for (const CVrmlNode* shape : doc.roots)
                reader.AppendShape(*shape, faceset);
        } catch (const CSceneReadStop&) {
            // Stays empty if both shapes are accepted, which fails the comparison below.
            message = "stopped";
        }
        EXPECT_EQ(message, "stopped") << c.says;
        EXPECT_NE(g_lastMessage.find(c.says), std::string::npos) << g_lastMessage;
    }
}

} // namespace
