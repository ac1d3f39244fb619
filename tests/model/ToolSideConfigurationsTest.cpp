#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "model/FacesetNode.h"
#include "model/ModelStrings.h"
#include "model/ShapeMesh.h"
#include "model/SolidOperation.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidConfigurations.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

constexpr uint8_t kToolMark = 7;  // green byte of every tool face in these tests

// Twice the vector area of a polygon.
CVector3 VectorArea(const std::vector<CVector3>& p)
{
    CVector3 sum(0, 0, 0);
    for (size_t i = 0; i < p.size(); ++i)
        sum += Cross(p[i], p[(i + 1) % p.size()]);
    return sum;
}

double FaceArea(const CFace& face)
{
    double area = Length(VectorArea(face.m_outer.m_vertices)) / 2;
    for (const CHole* hole : face.m_holes)
        area -= Length(VectorArea(hole->m_contour.m_vertices)) / 2;
    return area;
}

// The outline without points lying on the line between their neighbours (split points).
std::vector<CVector3> Corners(std::vector<CVector3> p)
{
    for (size_t i = 0; p.size() > 3 && i < p.size();) {
        const CVector3& a = p[(i + p.size() - 1) % p.size()];
        const CVector3& b = p[(i + 1) % p.size()];
        const CVector3 d = b - a;
        const double along = Dot(p[i] - a, d) / LengthSquared(d);
        if (along > 0 && along < 1 && Length(a + d * along - p[i]) <= 2e-5)
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return p;
}

bool SameCycle(const std::vector<CVector3>& actual, const std::vector<CVector3>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t shift = 0; shift < actual.size(); ++shift) {
        bool same = true;
        for (size_t i = 0; i < actual.size() && same; ++i) {
            const CVector3 d = actual[(i + shift) % actual.size()] - expected[i];
            same = std::fabs(d.x) <= 2e-5 && std::fabs(d.y) <= 2e-5 && std::fabs(d.z) <= 2e-5;
        }
        if (same)
            return true;
    }
    return false;
}

// The expected corners turned to wind counter-clockwise about the outward normal.
std::vector<CVector3> Oriented(const ExpectedPiece& piece)
{
    std::vector<CVector3> p = piece.outline;
    if (Dot(VectorArea(p), piece.outward) < 0)
        std::reverse(p.begin(), p.end());
    return p;
}

std::unique_ptr<CShapeMesh> BuildTool(const SolidTool& tool, uint8_t firstRed)
{
    auto mesh = std::make_unique<CShapeMesh>();
    CFrame frame = kIdentityFrame;
    frame.O = tool.origin;
    EXPECT_TRUE(mesh->Build(tool.part, tool.scale, frame));
    for (size_t t = 0; t < mesh->GetFaces().size(); ++t)
        mesh->GetFaces()[t].color = CColorRGB{static_cast<uint8_t>(firstRed + t), kToolMark, kToolMark};
    return mesh;
}

// The tool face a scene face was cut from (by its colour), or -1.
int ToolFaceOf(const CFace& face)
{
    const CColorRGB& c = face.m_appearance.color;
    return c.g == kToolMark && c.b == kToolMark && c.r >= 100 ? c.r - 100 : -1;
}

// The face set holding the face, or null.
CFacesetNode* HolderOf(CSceneNode* root, const CFace* face)
{
    for (CFacesetNode* faceset : CollectFacesets(root))
        for (const CFace* f : faceset->GetFaces())
            if (f == face)
                return faceset;
    return nullptr;
}

int EdgeBetween(const CShapeMesh& mesh, int a, int b)
{
    for (size_t e = 0; e < mesh.GetEdges().size(); ++e) {
        const MeshEdge& edge = mesh.GetEdges()[e];
        if ((edge.face0 == a && edge.face1 == b) || (edge.face0 == b && edge.face1 == a))
            return static_cast<int>(e);
    }
    return -1;
}

class ToolSideConfigurationsTest : public ::testing::TestWithParam<size_t> {
protected:
    const SolidConfiguration& Row() const { return SolidConfigurations()[GetParam()]; }

    // Builds the row's scene and runs every tool but the last to its end.
    SolidScene Prepare()
    {
        SolidScene scene = Row().build();
        for (size_t k = 0; k + 1 < Row().tools.size(); ++k) {
            auto earlier = BuildTool(Row().tools[k], 50);
            globals.Undo().BeginGroup(kStringAddingShape);
            EXPECT_EQ(earlier->ClipSceneBySolid(scene.root.get(), Row().mode), 1);
            globals.Undo().EndGroup();
        }
        return scene;
    }

    CScopedModelGlobals globals;
};

} // namespace

TEST_P(ToolSideConfigurationsTest, StepsSplitTheExpectedFacesAndSetTheEdgeStates)
{
    const SolidConfiguration& row = Row();
    if (!row.detailed)
        GTEST_SKIP() << "areas and volume only";
    SolidScene scene = Prepare();
    const CSceneSnapshot before = TakeSnapshot(*scene.root);
    auto mesh = BuildTool(row.tools.back(), 100);

    globals.Undo().BeginGroup(kStringAddingShape);
    std::set<int> split;
    std::map<int, int> states;
    std::vector<int32_t> done;
    {
        CSolidOpState state;
        CSolidOpRun run(*mesh, state);
        state.mode = row.mode;
        mesh->CollectTargetFaces(scene.root.get());
        for (int t = 0; t < mesh->GetFaceCount(); ++t)
            if (state.GetLinks() && mesh->SplitToolFace(t, row.mode))
                split.insert(t);
        for (size_t e = 0; e < mesh->GetEdges().size(); ++e)
            states[static_cast<int>(e)] = mesh->GetEdges()[e].state;
        if (!split.empty())
            mesh->FloodToolFaces(row.mode);
        for (const MeshFace& face : mesh->GetFaces())
            done.push_back(face.done);
    }
    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*scene.root), before);

    EXPECT_EQ(split, std::set<int>(row.splitFaces.begin(), row.splitFaces.end()));
    for (const ExpectedEdgeState& expected : row.edgeStates) {
        const int e = EdgeBetween(*mesh, expected.faceA, expected.faceB);
        ASSERT_GE(e, 0);
        EXPECT_EQ(states[e], expected.state) << "edge between faces " << expected.faceA << " and " << expected.faceB;
    }
    // After a flood every face is decided.
    if (!split.empty()) {
        for (size_t t = 0; t < done.size(); ++t)
            EXPECT_EQ(done[t], 1) << "tool face " << t;
    }
}

TEST_P(ToolSideConfigurationsTest, KeptPiecesLandOrientedInTheirFaceSetsAndAbortRestoresTheScene)
{
    const SolidConfiguration& row = Row();
    SolidScene scene = Prepare();
    const CSceneSnapshot before = TakeSnapshot(*scene.root);
    auto mesh = BuildTool(row.tools.back(), 100);

    globals.Undo().BeginGroup(kStringAddingShape);
    EXPECT_EQ(mesh->ClipSceneBySolid(scene.root.get(), row.mode), 1);

    std::vector<CFacesetNode*> holders;
    for (const CFace* marker : scene.markers)
        holders.push_back(HolderOf(scene.root.get(), marker));
    auto rowIndexOf = [&](const CFacesetNode* faceset) {
        for (size_t k = 0; k < holders.size(); ++k)
            if (holders[k] == faceset)
                return static_cast<int>(k);
        return -1;
    };

    // Every kept piece with the face set it landed in.
    struct Actual {
        int toolFace;
        int faceset;
        std::vector<CVector3> corners;
        bool matched = false;
    };
    std::vector<Actual> actual;
    std::vector<double> area(holders.size(), 0.0);
    double newArea = 0;
    for (CFacesetNode* faceset : CollectFacesets(scene.root.get())) {
        for (const CFace* face : faceset->GetFaces()) {
            const int t = ToolFaceOf(*face);
            if (t < 0)
                continue;
            const int k = rowIndexOf(faceset);
            actual.push_back({t, k, Corners(face->m_outer.m_vertices)});
            if (k < 0)
                newArea += FaceArea(*face);
            else
                for (size_t j = 0; j < holders.size(); ++j)
                    if (holders[j] == faceset)
                        area[j] += FaceArea(*face);
        }
    }

    if (row.detailed) {
        for (const ExpectedPiece& piece : row.pieces) {
            const std::vector<CVector3> expected = Oriented(piece);
            bool found = false;
            for (Actual& a : actual) {
                const bool sameSet = piece.faceset < 0 ? a.faceset < 0 : a.faceset == piece.faceset;
                if (!a.matched && a.toolFace == piece.toolFace && sameSet && SameCycle(a.corners, expected)) {
                    a.matched = found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << "no piece of tool face " << piece.toolFace << " as expected in face set "
                               << piece.faceset;
        }
        for (const Actual& a : actual)
            EXPECT_TRUE(a.matched) << "an unexpected piece of tool face " << a.toolFace << " with "
                                   << a.corners.size() << " corners in face set " << a.faceset;
        // Uncut faces that the flood keeps are in the scene; the other uncut faces are not.
        for (int t = 0; t < mesh->GetFaceCount(); ++t) {
            if (std::find(row.splitFaces.begin(), row.splitFaces.end(), t) != row.splitFaces.end() ||
                row.splitFaces.empty())
                continue;
            const bool kept = std::any_of(actual.begin(), actual.end(), [&](const Actual& a) { return a.toolFace == t; });
            const bool expected = std::find(row.floodKept.begin(), row.floodKept.end(), t) != row.floodKept.end();
            EXPECT_EQ(kept, expected) << "uncut tool face " << t;
        }
    }
    for (size_t k = 0; k < row.toolArea.size() && k < area.size(); ++k)
        EXPECT_NEAR(area[k], row.toolArea[k], 1e-9) << "face set " << k;
    EXPECT_NEAR(newArea, row.newFacesetArea, 1e-9);
    // Face sets merged into a new one: the markers share a face set that is none of theirs.
    for (int k : row.mergedIntoNew) {
        ASSERT_NE(holders[static_cast<size_t>(k)], nullptr);
        EXPECT_EQ(holders[static_cast<size_t>(k)], holders[static_cast<size_t>(row.mergedIntoNew.front())]);
        for (CFacesetNode* original : scene.facesets)
            EXPECT_NE(holders[static_cast<size_t>(k)], original);
        EXPECT_EQ(holders[static_cast<size_t>(k)]->GetParent(), scene.root.get());
    }

    globals.Undo().AbortGroup();
    EXPECT_EQ(TakeSnapshot(*scene.root), before);
}

INSTANTIATE_TEST_SUITE_P(Table, ToolSideConfigurationsTest, ::testing::Range<size_t>(0, SolidConfigurations().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return SolidConfigurations()[info.param].name; });
