// Our own output read as another program's world (the extension left out) gives the same
// world: the standard nodes alone carry positions, colours, textures, mappings and cameras.

#include <gtest/gtest.h>

#include <cmath>

#include "libs/sceneio/SceneIo.h"
#include "tests/libs/sceneio/ForeignWorldReader.h"
#include "tests/libs/sceneio/SceneFixture.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"

using namespace vireon::test;

namespace {

// Writes the golden scene, cuts one WorldInfo line out of the text, reads the rest as a foreign
// world and compares the two scene graphs. WorldFaces flattens a graph into world-space outlines
// with areas net of holes, so that faces can be compared even if the reader divides them
// differently. The face pointers are borrowed from the graph, so the scene and the read result
// must outlive the lists.
struct WorldFace {
    std::vector<CVector3> points;  // world coordinates
    std::vector<CVector3> allPoints;  // with the holes' vertices
    const CFace* face;
    double area;
};

// Sums the cross products of a triangle fan from v[0] as vectors and takes the length last, so
// triangles that run backwards in a concave planar outline cancel out. A unit square gives two
// vectors of length 1, sum 2, area 1. Fewer than three points give 0.
double Area(const std::vector<CVector3>& v)
{
    CVector3 n = kZeroVector;
    for (size_t i = 1; i + 1 < v.size(); ++i)
        n += Cross(v[i] - v[0], v[i + 1] - v[0]);
    return Length(n) / 2;
}

std::vector<WorldFace> WorldFaces(const CSceneNode& top)
{
    std::vector<WorldFace> out;
    for (const CSceneNode* n : NodesOfType(top, kNodeFaceset)) {
        const CFrame frame = GetParentTransform(n);
        for (const CFace* face : static_cast<const CFacesetNode*>(n)->GetFaces()) {
            WorldFace w{{}, {}, face, 0};
            for (const CVector3& p : face->m_outer.m_vertices)
                w.points.push_back(TransformPoint(p, frame));
            w.allPoints = w.points;
            double area = Area(w.points);
            for (const CHole* hole : face->m_holes) {
                std::vector<CVector3> h;
                for (const CVector3& p : hole->m_contour.m_vertices)
                    h.push_back(TransformPoint(p, frame));
                // Area is unsigned, so a hole is subtracted whichever way its contour runs: an
                // outline of 10 with a hole of 1 leaves 9.
                area -= Area(h);
                w.allPoints.insert(w.allPoints.end(), h.begin(), h.end());
            }
            w.area = area;
            out.push_back(w);
        }
    }
    return out;
}

class ForeignCrossCheckTest : public ::testing::Test, protected CTempFolder {
protected:
    ForeignCrossCheckTest() : CTempFolder("crosscheck") {}
    CScopedModelGlobals globals;
};

TEST_F(ForeignCrossCheckTest, OurOutputWithoutTheExtensionGivesTheSameWorld)
{
    auto scene = BuildGoldenScene(Folder());
    const auto file = Path("scene.wrl");
    ASSERT_EQ(SIOWriteScene(scene.get(), file.c_str(), 0), 0);
    std::string text = ReadFileBytes(file);
    const size_t mark = text.find("DEF Vireon_Scene WorldInfo");
    ASSERT_NE(mark, std::string::npos);
    // The newline itself stays, so the lines after the cut keep their numbers in messages.
    text.erase(mark, text.find('\n', mark) - mark);

    const CForeignRead r = ReadForeignWorld(text, file.c_str());
    ASSERT_EQ(r.result, 0) << r.AllMessages();
    EXPECT_TRUE(r.messages.empty()) << r.AllMessages();

    const auto before = WorldFaces(*scene);
    const auto after = WorldFaces(*r.root);
    // Per colour and texture: the same area, every vertex one of the original's.
    double areaBefore = 0, areaAfter = 0;
    for (const WorldFace& f : before)
        areaBefore += f.area;
    for (const WorldFace& f : after) {
        areaAfter += f.area;
        // The loop does not stop at a match, so the last one is used. Textures are matched by
        // presence, not by handle, which requires faces of one colour to be distinct enough in the
        // golden scene.
        const WorldFace* source = nullptr;
        for (const WorldFace& b : before)
            if (b.face->m_appearance.color == f.face->m_appearance.color &&
                (b.face->m_appearance.GetTexture() != nullptr) == (f.face->m_appearance.GetTexture() != nullptr))
                source = &b;
        ASSERT_NE(source, nullptr);
        for (const CVector3& p : f.points) {
            double nearest = 1e300;
            // The hole vertices count too, since a face read back may have a corner on a hole's
            // contour.
            for (const CVector3& q : source->allPoints)
                nearest = std::min(nearest, Length(p - q));
            EXPECT_LT(nearest, 1e-6);
        }
        if (source->face->m_pMapping) {
            ASSERT_NE(f.face->m_pMapping, nullptr);
            // Each vertex goes to both faces in the read face's own coordinates, without a
            // transform, so the comparison relies on both face sets having the same local frame.
            for (const CVector3& p : f.face->m_outer.m_vertices) {
                float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
                ASSERT_TRUE(FaceUvFromPoint(*source->face, p, u0, v0));
                ASSERT_TRUE(FaceUvFromPoint(*f.face, p, u1, v1));
                EXPECT_NEAR(u0, u1, 1e-6);
                EXPECT_NEAR(v0, v1, 1e-6);
            }
        }
    }
    // The loop above accepts a missing or doubled face as long as its vertices match; the total
    // area does not.
    EXPECT_NEAR(areaAfter, areaBefore, 1e-9);

    // The camera, the link and the sound.
    const auto cameras = ReadCameras(*r.root);
    ASSERT_EQ(cameras.size(), 1u);
    // The camera's own frame comes first and its parents' transform second, giving the position in
    // world coordinates.
    const CFrame world = ComposeFrames(cameras[0]->GetFrame(), GetParentTransform(cameras[0]));
    EXPECT_NEAR(world.O.x, 3, 1e-6);
    EXPECT_NEAR(world.O.y, 1.5, 1e-6);
    EXPECT_NEAR(world.O.z, 10, 1e-6);
    EXPECT_NEAR(cameras[0]->GetViewAngle(), 0.75, 1e-6);
    EXPECT_EQ(cameras[0]->GetName(), std::optional<std::string>("Camera1"));
    const auto posits = Posits(*r.root);
    ASSERT_EQ(posits.size(), 1u);
    EXPECT_EQ(posits[0]->GetName(), std::optional<std::string>("Room1"));
    EXPECT_EQ(posits[0]->GetUrl(), std::optional<std::string>("http://example.org/"));
    // The expected sound is taken from the scene's first child if that is a posit; otherwise none
    // is expected.
    EXPECT_EQ(posits[0]->GetSound(), scene->GetChildren().GetHead()->GetType() == kNodePosit
                                         ? static_cast<const CPositNode*>(scene->GetChildren().GetHead())->GetSound()
                                         : std::nullopt);
    EXPECT_EQ(r.root->GetTitleText(), std::optional<std::string>("Golden"));
}

} // namespace
