#include "tests/support/SolidConfigurations.h"

#include "model/FacesetNode.h"
#include "tests/support/SceneBuilders.h"

namespace vireon::test {

namespace {

SolidTool Cube(const CVector3& scale, const CVector3& origin)
{
    SolidTool tool;
    tool.part.Copy(CShapeDescription::GetCube()->m_parts[0]);
    tool.scale = scale;
    tool.origin = origin;
    return tool;
}

// A prism over the plan rectangle x0..x1, y0..y1 (scene x and z), from height 0 to height.
SolidTool Prism(double x0, double y0, double x1, double y1, double height)
{
    SolidTool tool;
    const CPoint2D outline[] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    tool.part.BuildPrism(outline, 4, 0, height);
    return tool;
}

// The box's face at y = 0, which the rows' tools leave whole: a marker that stays in the
// scene once the target faces are split.
const CFace* BottomFace(const CFacesetNode* box)
{
    for (const CFace* face : box->GetFaces()) {
        bool low = true;
        for (const CVector3& v : face->m_outer.m_vertices)
            low = low && v.y == 0;
        if (low)
            return face;
    }
    return nullptr;
}

// A root holding one box face set.
SolidScene OneBox(const CVector3& min, const CVector3& max)
{
    SolidScene scene;
    scene.root = MakeLiveRoot();
    CFacesetNode* box = Link<CFacesetNode>(scene.root.get(), MakeBoxFaceset(min, max));
    box->SetLive(1);
    scene.facesets = {box};
    scene.markers = {box->GetFaces().GetHead()};
    return scene;
}

SolidScene HalfOverlapScene() { return OneBox({0, 0, 0}, {4, 4, 4}); }
SolidScene LowBoxScene() { return OneBox({0, 0, 0}, {4, 2, 4}); }
SolidScene WallScene() { return OneBox({0, 0, 0}, {6, 4, 0.5}); }
SolidScene LargeBoxScene() { return OneBox({0, 0, 0}, {6, 6, 6}); }
SolidScene SmallBoxScene() { return OneBox({2, 2, 2}, {3, 3, 3}); }

SolidScene ColumnScene()
{
    // The tool cuts every side of the column.
    SolidScene scene = OneBox({1.5, 0, 1.5}, {2.5, 10, 2.5});
    scene.markers = {BottomFace(scene.facesets[0])};
    return scene;
}

SolidScene EmptyScene()
{
    SolidScene scene;
    scene.root = MakeLiveRoot();
    return scene;
}

// Two boxes in groups of their own, 1 apart along x.
SolidScene TwoGroupsScene()
{
    SolidScene scene;
    scene.root = MakeLiveRoot();
    for (double x : {0.0, 3.0}) {
        CGroupNode* group = Link<CGroupNode>(scene.root.get(), std::make_unique<CGroupNode>());
        CFacesetNode* box = Link<CFacesetNode>(group, MakeBoxFaceset({x, 0, 0}, {x + 2, 4, 4}));
        scene.facesets.push_back(box);
        scene.markers.push_back(BottomFace(box));
    }
    scene.root->SetLive(1);
    return scene;
}

std::vector<SolidConfiguration> MakeTable()
{
    std::vector<SolidConfiguration> rows;
    const CVector3 up(0, 1, 0), down(0, -1, 0), right(1, 0, 0), left(-1, 0, 0), front(0, 0, 1), back(0, 0, -1);

    {
        // 1. A 2-cube from x = 3 to 5 against a 4-box: the box's x = 4 face cuts the tool's
        // bottom, top, front and back faces through their middles.
        SolidConfiguration row;
        row.name = "HalfOverlapAdd";
        row.build = HalfOverlapScene;
        row.tools = {Cube({2, 2, 2}, {3, 1, 1})};
        row.mode = 0;
        row.splitFaces = {0, 3, 4, 5};
        row.pieces = {
            {0, 0, {{4, 1, 1}, {5, 1, 1}, {5, 1, 3}, {4, 1, 3}}, down},
            {3, 0, {{4, 3, 1}, {5, 3, 1}, {5, 3, 3}, {4, 3, 3}}, up},
            {4, 0, {{4, 1, 3}, {5, 1, 3}, {5, 3, 3}, {4, 3, 3}}, front},
            {5, 0, {{4, 1, 1}, {5, 1, 1}, {5, 3, 1}, {4, 3, 1}}, back},
            {1, 0, {{5, 1, 1}, {5, 3, 1}, {5, 3, 3}, {5, 1, 3}}, right},
        };
        row.edgeStates = {{3, 1, 1}, {3, 2, 3}, {0, 1, 1}, {0, 2, 3}, {4, 1, 1}, {4, 2, 3}, {5, 1, 1},
                          {5, 2, 3}, {3, 4, 4}, {3, 5, 4}, {0, 4, 4}, {0, 5, 4}};
        row.floodKept = {1};
        row.toolArea = {12};
        row.finalVolume = 64 + 4;
        rows.push_back(row);

        row.name = "HalfOverlapExtract";
        row.mode = 1;
        row.pieces = {
            {0, 0, {{3, 1, 1}, {4, 1, 1}, {4, 1, 3}, {3, 1, 3}}, up},
            {3, 0, {{3, 3, 1}, {4, 3, 1}, {4, 3, 3}, {3, 3, 3}}, down},
            {4, 0, {{3, 1, 3}, {4, 1, 3}, {4, 3, 3}, {3, 3, 3}}, back},
            {5, 0, {{3, 1, 1}, {4, 1, 1}, {4, 3, 1}, {3, 3, 1}}, front},
            {2, 0, {{3, 1, 1}, {3, 3, 1}, {3, 3, 3}, {3, 1, 3}}, right},
        };
        row.edgeStates = {{3, 1, 3}, {3, 2, 1}, {0, 1, 3}, {0, 2, 1}, {4, 1, 3}, {4, 2, 1}, {5, 1, 3},
                          {5, 2, 1}, {3, 4, 4}, {3, 5, 4}, {0, 4, 4}, {0, 5, 4}};
        row.floodKept = {2};
        row.finalVolume = 64 - 4;
        rows.push_back(row);
    }
    {
        // 2. A 2-cube standing on a 4 x 2 x 4 box's top, overhanging its x = 4 side by 1: the
        // part of the tool's bottom on the box goes, everything else stays.
        SolidConfiguration row;
        row.name = "TouchingOverhang";
        row.build = LowBoxScene;
        row.tools = {Cube({2, 2, 2}, {3, 2, 1})};
        row.mode = 0;
        // The box's top plane holds the tool's bottom edges: the left and front and back
        // faces get a cut piece along that edge, run as their boundary runs, and are emitted
        // whole; the bottom is cut at x = 4 by the box's side.
        row.splitFaces = {0, 2, 4, 5};
        row.pieces = {
            {0, 0, {{4, 2, 1}, {5, 2, 1}, {5, 2, 3}, {4, 2, 3}}, down},
            {2, 0, {{3, 2, 1}, {3, 4, 1}, {3, 4, 3}, {3, 2, 3}}, left},
            {4, 0, {{3, 2, 3}, {5, 2, 3}, {5, 4, 3}, {3, 4, 3}}, front},
            {5, 0, {{3, 2, 1}, {5, 2, 1}, {5, 4, 1}, {3, 4, 1}}, back},
            {1, 0, {{5, 2, 1}, {5, 4, 1}, {5, 4, 3}, {5, 2, 3}}, right},
            {3, 0, {{3, 4, 1}, {5, 4, 1}, {5, 4, 3}, {3, 4, 3}}, up},
        };
        // The bottom's edges along x are kept beyond x = 4 only: state 4 from the bottom and
        // from the front and back, which see the part on the box outside every loop.
        row.edgeStates = {{0, 1, 1}, {0, 2, 3}, {0, 4, 4}, {0, 5, 4}, {2, 3, 1}, {2, 4, 1},
                          {2, 5, 1}, {4, 1, 1}, {4, 3, 1}, {5, 1, 1}, {5, 3, 1}};
        row.floodKept = {1, 3};
        row.toolArea = {24 - 2};
        row.finalVolume = 32 + 8;
        rows.push_back(row);
    }
    {
        // 3. A 4 x 2 x 2 tool sharing the 4-box's top plane, half of it over the box: the
        // tool's top stays whole, its left side inside the box goes, and the rest of it stays
        // beyond x = 4.
        SolidConfiguration row;
        row.name = "CoplanarTops";
        row.build = HalfOverlapScene;
        row.tools = {Cube({4, 2, 2}, {2, 2, 1})};
        row.mode = 0;
        // The left side lies under the box's top plane with its top edge in it: its cut piece
        // runs against its boundary, so the two make a flat loop and nothing is emitted, and
        // the top edge gets state 2. The front and back keep x 4..6 and give their top edges
        // state 2 as well, so the flood keeps the top whole and the right side.
        row.splitFaces = {0, 2, 4, 5};
        row.pieces = {
            {0, 0, {{4, 2, 1}, {6, 2, 1}, {6, 2, 3}, {4, 2, 3}}, down},
            {4, 0, {{4, 2, 3}, {6, 2, 3}, {6, 4, 3}, {4, 4, 3}}, front},
            {5, 0, {{4, 2, 1}, {6, 2, 1}, {6, 4, 1}, {4, 4, 1}}, back},
            {1, 0, {{6, 2, 1}, {6, 4, 1}, {6, 4, 3}, {6, 2, 3}}, right},
            {3, 0, {{2, 4, 1}, {6, 4, 1}, {6, 4, 3}, {2, 4, 3}}, up},
        };
        row.edgeStates = {{0, 1, 1}, {0, 2, 3}, {0, 4, 4}, {0, 5, 4}, {2, 3, 2}, {4, 3, 2},
                          {5, 3, 2}, {4, 1, 1}, {5, 1, 1}, {2, 4, 3}, {2, 5, 3}};
        row.floodKept = {1, 3};
        row.toolArea = {8 + 4 + 4 + 4 + 4};
        row.finalVolume = 64 + 8;
        rows.push_back(row);
    }
    {
        // 4. A 2 x 2 window from z = -1 to 1.5 extracted through a wall 0.5 thick: the wall's
        // two faces cut the window's four sides, and the strips between them line the hole.
        SolidConfiguration row;
        row.name = "WindowThroughWall";
        row.build = WallScene;
        row.tools = {Cube({2, 2, 2.5}, {2, 1, -1})};
        row.mode = 1;
        row.splitFaces = {0, 1, 2, 3};
        row.pieces = {
            {0, 0, {{2, 1, 0}, {4, 1, 0}, {4, 1, 0.5}, {2, 1, 0.5}}, up},
            {3, 0, {{2, 3, 0}, {4, 3, 0}, {4, 3, 0.5}, {2, 3, 0.5}}, down},
            {1, 0, {{4, 1, 0}, {4, 3, 0}, {4, 3, 0.5}, {4, 1, 0.5}}, left},
            {2, 0, {{2, 1, 0}, {2, 3, 0}, {2, 3, 0.5}, {2, 1, 0.5}}, right},
        };
        row.edgeStates = {{0, 4, 3}, {0, 5, 3}, {1, 4, 3}, {1, 5, 3}, {2, 4, 3}, {3, 5, 3},
                          {0, 1, 4}, {0, 2, 4}, {3, 1, 4}, {3, 2, 4}};
        row.floodKept = {};
        row.toolArea = {4};
        row.finalVolume = 12 - 2;
        rows.push_back(row);
    }
    {
        // 5. Nested solids: nothing is cut, and the enclosure test decides.
        SolidConfiguration row;
        row.name = "CavityInsideBox";
        row.build = LargeBoxScene;
        row.tools = {Cube({2, 2, 2}, {2, 2, 2})};
        row.mode = 1;
        row.splitFaces = {};
        row.pieces = {
            {0, 0, {{2, 2, 2}, {4, 2, 2}, {4, 2, 4}, {2, 2, 4}}, up},
            {1, 0, {{4, 2, 2}, {4, 4, 2}, {4, 4, 4}, {4, 2, 4}}, left},
            {2, 0, {{2, 2, 2}, {2, 4, 2}, {2, 4, 4}, {2, 2, 4}}, right},
            {3, 0, {{2, 4, 2}, {4, 4, 2}, {4, 4, 4}, {2, 4, 4}}, down},
            {4, 0, {{2, 2, 4}, {4, 2, 4}, {4, 4, 4}, {2, 4, 4}}, back},
            {5, 0, {{2, 2, 2}, {4, 2, 2}, {4, 4, 2}, {2, 4, 2}}, front},
        };
        row.toolArea = {24};
        row.touchesTargets = false;
        row.finalVolume = 216 - 8;
        rows.push_back(row);

        row.name = "AddInsideBox";
        row.mode = 0;
        row.pieces = {};
        row.toolArea = {0};
        row.finalVolume = 216;
        rows.push_back(row);

        row.name = "BoxInsideTool";
        row.build = SmallBoxScene;
        row.tools = {Cube({6, 6, 6}, {0, 0, 0})};
        row.mode = 0;
        row.pieces = {
            {0, -1, {{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}}, down},
            {1, -1, {{6, 0, 0}, {6, 6, 0}, {6, 6, 6}, {6, 0, 6}}, right},
            {2, -1, {{0, 0, 0}, {0, 6, 0}, {0, 6, 6}, {0, 0, 6}}, left},
            {3, -1, {{0, 6, 0}, {6, 6, 0}, {6, 6, 6}, {0, 6, 6}}, up},
            {4, -1, {{0, 0, 6}, {6, 0, 6}, {6, 6, 6}, {0, 6, 6}}, front},
            {5, -1, {{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}}, back},
        };
        // The box's faces all lie inside the tool and go with their face set.
        row.toolArea = {};
        row.newFacesetArea = 216;
        row.finalVolume = 216;
        rows.push_back(row);
    }
    {
        // 6. Boxes x 0..2 and 3..5 in groups of their own; a 3 x 2 x 2 tool from x = 1 to 4
        // sinks 1 into both. Its bottom keeps only the strip between the boxes, whose cut
        // pieces come from both face sets: they merge into a new face set under the root.
        SolidConfiguration row;
        row.name = "TwoGroupsMerge";
        row.build = TwoGroupsScene;
        row.tools = {Cube({3, 2, 2}, {1, 3, 1})};
        row.mode = 0;
        row.splitFaces = {0, 1, 2, 4, 5};
        const std::vector<CVector3> frontOutline = {{1, 4, 3}, {2, 4, 3}, {2, 3, 3}, {3, 3, 3},
                                                    {3, 4, 3}, {4, 4, 3}, {4, 5, 3}, {1, 5, 3}};
        std::vector<CVector3> backOutline = frontOutline;
        for (CVector3& p : backOutline)
            p.z = 1;
        row.pieces = {
            {0, 0, {{2, 3, 1}, {3, 3, 1}, {3, 3, 3}, {2, 3, 3}}, down},
            {2, 0, {{1, 4, 1}, {1, 5, 1}, {1, 5, 3}, {1, 4, 3}}, left},
            {1, 0, {{4, 4, 1}, {4, 5, 1}, {4, 5, 3}, {4, 4, 3}}, right},
            {4, 0, frontOutline, front},
            {5, 0, backOutline, back},
            {3, 0, {{1, 5, 1}, {4, 5, 1}, {4, 5, 3}, {1, 5, 3}}, up},
        };
        row.edgeStates = {{3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 5, 1}, {0, 2, 3},
                          {0, 1, 3}, {0, 4, 4}, {0, 5, 4}, {2, 4, 4}, {1, 5, 4}};
        row.floodKept = {3};
        row.mergedIntoNew = {0, 1};
        // Both markers end in the one new face set.
        row.toolArea = {20, 20};
        row.finalVolume = 32 + 32 + (12 - 2 - 2);
        rows.push_back(row);
    }
    {
        // 7. The two convex parts of an L-shaped prism 2 high: x 0..4 by z 0..2, then x 0..2
        // by z 2..4, touching along z = 2 and sharing the top and bottom planes. The first
        // run makes a face set of its own; of the second part everything but its z = 2 side
        // stays, in that face set.
        SolidConfiguration row;
        row.name = "LPrismParts";
        row.build = EmptyScene;
        row.tools = {Prism(0, 0, 4, 2, 2), Prism(0, 2, 2, 4, 2)};
        row.mode = 0;
        // The second part's faces are numbered z = 2, x = 0, z = 4, x = 2, top, bottom. Its
        // z = 2 side lies in the first part's z = 2 face: its edges in the first part's top,
        // bottom and x = 0 planes make flat loops (state 2), the x = 2 edge is outside every
        // loop, and nothing of it is emitted. Its x = 2 side meets the first part's z = 2 face
        // along an edge and is emitted whole; its x = 0 side, in the plane of the first part's
        // x = 0 face, gets no piece (the z = 2 face ends in its plane) and the flood keeps it.
        row.splitFaces = {0, 3};
        row.pieces = {
            {1, -1, {{0, 2, 4}, {0, 2, 2}, {0, 0, 2}, {0, 0, 4}}, left},
            {2, -1, {{2, 2, 4}, {0, 2, 4}, {0, 0, 4}, {2, 0, 4}}, front},
            {3, -1, {{2, 2, 2}, {2, 2, 4}, {2, 0, 4}, {2, 0, 2}}, right},
            {4, -1, {{0, 2, 2}, {2, 2, 2}, {2, 2, 4}, {0, 2, 4}}, up},
            {5, -1, {{0, 0, 2}, {2, 0, 2}, {2, 0, 4}, {0, 0, 4}}, down},
        };
        row.edgeStates = {{0, 1, 2}, {0, 3, 3}, {0, 4, 2}, {0, 5, 2}, {1, 2, 0}, {1, 4, 0},
                          {1, 5, 0}, {3, 2, 1}, {3, 4, 1}, {3, 5, 1}};
        row.floodKept = {1, 2, 4, 5};
        row.newFacesetArea = 24 - 4;
        row.finalVolume = 16 + 8;
        rows.push_back(row);
    }
    {
        // 8. A 1 x 10 x 1 column standing through a 4-cube tool: the column's sides cut a
        // square out of the middle of the tool's top and bottom, which stay whole around it as
        // faces with one hole each, in the column's face set; the flood keeps the sides.
        SolidConfiguration row;
        row.name = "ColumnThroughTool";
        row.build = ColumnScene;
        row.tools = {Cube({4, 4, 4}, {0, 2, 0})};
        row.mode = 0;
        row.splitFaces = {0, 3};
        const std::vector<CVector3> topHole = {{1.5, 6, 1.5}, {2.5, 6, 1.5}, {2.5, 6, 2.5}, {1.5, 6, 2.5}};
        const std::vector<CVector3> bottomHole = {{1.5, 2, 1.5}, {2.5, 2, 1.5}, {2.5, 2, 2.5}, {1.5, 2, 2.5}};
        row.pieces = {
            {3, 0, {{0, 6, 0}, {4, 6, 0}, {4, 6, 4}, {0, 6, 4}}, up, {topHole}},
            {0, 0, {{0, 2, 0}, {4, 2, 0}, {4, 2, 4}, {0, 2, 4}}, down, {bottomHole}},
            {1, 0, {{4, 2, 0}, {4, 6, 0}, {4, 6, 4}, {4, 2, 4}}, right},
            {2, 0, {{0, 2, 0}, {0, 6, 0}, {0, 6, 4}, {0, 2, 4}}, left},
            {4, 0, {{0, 2, 4}, {4, 2, 4}, {4, 6, 4}, {0, 6, 4}}, front},
            {5, 0, {{0, 2, 0}, {4, 2, 0}, {4, 6, 0}, {0, 6, 0}}, back},
        };
        row.edgeStates = {{3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 5, 1}, {0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 5, 1}};
        row.floodKept = {1, 2, 4, 5};
        row.toolArea = {6 * 16 - 2};
        row.finalVolume = 64 + (10 - 4);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

const std::vector<SolidConfiguration>& SolidConfigurations()
{
    static const std::vector<SolidConfiguration> table = MakeTable();
    return table;
}

} // namespace vireon::test
