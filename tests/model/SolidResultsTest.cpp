// The solid operation end to end through ApplyToNode, with both sides of the face splitting:
// the configuration table, unions and differences of boxes, prisms and rooms, concave
// outlines, each checked for closed, outward face sets with the expected volume.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ModelStrings.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "model/SolidOperation.h"
#include "tests/model/ShapeSamples.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/SolidArbiter.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidConfigurations.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

CFrame FrameAt(const CVector3& origin)
{
    CFrame frame = kIdentityFrame;
    frame.O = origin;
    return frame;
}

// ApplyToNode belongs to a description, so a single part is wrapped in one. The part is copied,
// which leaves the table's entry untouched.
ShapePtr ShapeOf(const CShapePart& part)
{
    ShapePtr shape = MakeShape();
    shape->m_parts.resize(1);
    shape->m_parts[0].Copy(part);
    return shape;
}

// The signed volume of a placed part, straight from its faces (fan triangles).
double PartVolume(const CShapePart& part, const CVector3& scale, const CFrame& frame)
{
    // Sums signed tetrahedra between the origin and each fan triangle. The result is positive when
    // the faces point outward, and parts of the sum that lie outside the solid cancel. Faces with
    // fewer than three points add nothing.
    double volume = 0;
    for (const CShapeFace& face : part.m_faces) {
        std::vector<CVector3> p;
        for (int32_t k = 0; k < face.m_indexCount; ++k) {
            // A face stores a start and a count into the shared index pool, so a vertex is reached
            // through two lookups. Scale is applied before the frame, in the part's own axes.
            const CVector3& v = part.m_vertices[part.m_indexPool[face.m_firstIndex + static_cast<uint32_t>(k)]];
            p.push_back(TransformPoint(CVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), frame));
        }
        for (size_t k = 1; k + 1 < p.size(); ++k)
            volume += Dot(p[0], Cross(p[k], p[k + 1])) / 6;
    }
    return volume;
}

// An axis-aligned box added to or carved out of what came before.
struct BoxOp {
    CVector3 min, max;
    bool add;
};

// The exact volume of a sequence of box operations, from the cells between all their planes.
double BoxOpsVolume(const std::vector<BoxOp>& ops)
{
    // The sets sort the planes and drop duplicates. No box plane runs through the inside of a
    // cell, so a cell is wholly in or out of each box and its centre decides for all of it. For
    // 0..4 on each axis joined with the same box shifted by 2 in x, the x planes 0, 2, 4, 6 give
    // three cells of 32: 96 in total, or 32 when the second box is carved out.
    std::set<double> xs, ys, zs;
    for (const BoxOp& op : ops) {
        xs.insert({op.min.x, op.max.x});
        ys.insert({op.min.y, op.max.y});
        zs.insert({op.min.z, op.max.z});
    }
    const std::vector<double> x(xs.begin(), xs.end()), y(ys.begin(), ys.end()), z(zs.begin(), zs.end());
    double volume = 0;
    for (size_t i = 0; i + 1 < x.size(); ++i)
        for (size_t j = 0; j + 1 < y.size(); ++j)
            for (size_t k = 0; k + 1 < z.size(); ++k) {
                const CVector3 c((x[i] + x[i + 1]) / 2, (y[j] + y[j + 1]) / 2, (z[k] + z[k + 1]) / 2);
                // The operations are replayed in order, and the order matters: a carve removes
                // what earlier boxes added, while a later box can fill the space again.
                bool in = false;
                for (const BoxOp& op : ops) {
                    const bool inside = c.x > op.min.x && c.x < op.max.x && c.y > op.min.y && c.y < op.max.y &&
                                        c.z > op.min.z && c.z < op.max.z;
                    in = op.add ? (in || inside) : (in && !inside);
                }
                if (in)
                    volume += (x[i + 1] - x[i]) * (y[j + 1] - y[j]) * (z[k + 1] - z[k]);
            }
    return volume;
}

// The box operations of a shape's parts as placed, or false when a part is no axis-aligned box.
bool PartsAsBoxes(const CShapeDescription& shape, const CVector3& scale, const CVector3& origin, int extract,
                  std::vector<BoxOp>& ops)
{
    // Takes the bounding box of each placed part and accepts the part if its volume fills that
    // box. Rotation is not considered; a part is placed by scale and origin alone. On false, ops
    // already holds the parts before the failing one, so the caller must not use it.
    for (const CShapePart& part : shape.m_parts) {
        CVector3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
        for (const CVector3& v : part.m_vertices) {
            const CVector3 p(v.x * scale.x + origin.x, v.y * scale.y + origin.y, v.z * scale.z + origin.z);
            lo = CVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = CVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const double box = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
        // A part that leaves space in its bounding box falls short: an L of area 12 in a 4 x 4
        // square, 1 high, has 12 against 16.
        if (std::fabs(PartVolume(part, scale, FrameAt(origin)) - box) > 1e-9)
            return false;
        // Adds when the two flags agree. A plain part adds with extract 0 and carves with extract
        // 1; an inverted part does the reverse.
        ops.push_back({lo, hi, (extract != 0) == (part.m_inverted != 0)});
    }
    return true;
}

// Every face set of the scene is closed and encloses a positive volume.
void ExpectClosedOutward(CSceneNode* root)
{
    // Both checks are needed: IsClosedSolid also accepts a box with all its faces reversed, and
    // the sign of the volume is what tells inside from outside. A scene without face sets passes
    // here, so callers compare the scene volume as well.
    for (CFacesetNode* faceset : CollectFacesets(root)) {
        EXPECT_TRUE(IsClosedSolid(*faceset));
        EXPECT_GT(EnclosedVolume(*faceset), 0);
    }
}

ShapeApplyOptions PlainOptions()
{
    ShapeApplyOptions options;
    options.flags = 0;
    return options;
}

class SolidResultsTest : public ::testing::Test {
protected:
    // The hook is set through a free function and could outlive the test object, so it is cleared
    // here to keep one test from affecting the next.
    ~SolidResultsTest() override { SetSolidOpEditHook(nullptr); }

    // Applies the shape as one undo step, then checks undo and redo by their dumps.
    void ApplyChecked(CRootNode* root, CShapeDescription& shape, const CVector3& scale, const CFrame& frame,
                      int extract)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        const CSceneSnapshot before = TakeSnapshot(*root);
        const int32_t count = globals.Undo().GetUndoCount();
        ASSERT_EQ(shape.ApplyToNode(root, scale, frame, PlainOptions(), extract), 1);
        const CSceneSnapshot after = TakeSnapshot(*root);
        // An operation that leaves the scene as it was must also leave the undo count alone;
        // otherwise the user would get an undo step that does nothing.
        if (after == before) {
            // Nothing to do records nothing.
            EXPECT_EQ(globals.Undo().GetUndoCount(), count);
            return;
        }
        // Exactly one new step is allowed, because the single Undo below must take back the whole
        // operation, including shapes with several parts.
        ASSERT_EQ(globals.Undo().GetUndoCount(), count + 1);
        EXPECT_EQ(globals.Undo().GetUndoNameId(0), extract ? kStringExtractingShape : kStringAddingShape);
        globals.Undo().Undo();
        EXPECT_EQ(TakeSnapshot(*root), before);
        globals.Undo().Redo();
        EXPECT_EQ(TakeSnapshot(*root), after);
    }

    // As a fixture member it outlives the scenes and shapes that are local to the test bodies.
    CScopedModelGlobals globals;
};

class SolidTableTest : public SolidResultsTest, public ::testing::WithParamInterface<size_t> {};

} // namespace

TEST_P(SolidTableTest, RowEndsClosedWithItsVolume)
{
    const SolidConfiguration& row = SolidConfigurations()[GetParam()];
    SolidScene scene = row.build();
    // The tools work on the same scene one after the other, so a later tool meets the result of
    // the earlier ones. Each is its own undo step, and row.mode is passed as the extract argument.
    for (const SolidTool& tool : row.tools) {
        ShapePtr shape = ShapeOf(tool.part);
        ApplyChecked(scene.root.get(), *shape, tool.scale, FrameAt(tool.origin), row.mode);
    }
    ExpectClosedOutward(scene.root.get());
    EXPECT_NEAR(SceneVolume(scene.root.get()), row.finalVolume, 1e-6);
    // The row's face sets that survive hold its solids; a merged row ends in one face set.
    if (!row.mergedIntoNew.empty()) {
        EXPECT_EQ(CollectFacesets(scene.root.get()).size(), 1u);
    }
}

// The parameter is an index into the table, and the range leaves out its upper end. The row's name
// becomes part of the test name, so names must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SolidTableTest, ::testing::Range<size_t>(0, SolidConfigurations().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return SolidConfigurations()[info.param].name;
                         });

TEST_F(SolidResultsTest, BoxesUnionAndDifference)
{
    struct Case {
        const char* name;
        CVector3 scale;
        CVector3 origin;
    };
    // Against the box 0..4 on every axis.
    const Case cases[] = {
        {"half overlap", {4, 4, 4}, {2, 0, 0}},
        {"corner overlap", {2, 2, 2}, {3, 3, 3}},
        {"overlap along an edge", {2, 2, 2}, {3, 1, 3}},
        {"one box through another", {2, 6, 2}, {1, -1, 1}},
        {"through and out of a side", {6, 2, 2}, {-1, 1, 1}},
        {"around one side", {4, 8, 8}, {2, -2, -2}},
        {"bar through the middle", {6, 1, 1}, {-1, 1.5, 1.5}},
    };
    for (const Case& c : cases) {
        // Each case runs both ways on a fresh box. For the corner overlap the tool spans 3 to 5
        // and shares a volume of 1 with the box: adding gives 64 + 8 - 1 = 71, extracting 64 - 1 =
        // 63. No case cuts the box into separate pieces, hence one face set each time.
        for (int extract : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (extract ? " extract" : " add"));
            auto root = MakeLiveRoot();
            Link(root.get(), MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
            root->SetLive(1);
            ApplyChecked(root.get(), *CShapeDescription::GetCube(), c.scale, FrameAt(c.origin), extract);
            ExpectClosedOutward(root.get());
            EXPECT_EQ(CollectFacesets(root.get()).size(), 1u);
            const double expected =
                BoxOpsVolume({{{0, 0, 0}, {4, 4, 4}, true}, {c.origin, c.origin + c.scale, extract == 0}});
            EXPECT_NEAR(SceneVolume(root.get()), expected, 1e-6);
        }
    }
}

TEST_F(SolidResultsTest, TurnedBoxEdgeOn)
{
    // A 2-cube turned 45 degrees about the height axis pokes one vertical edge 1 deep into the
    // box's x = 4 side: the overlap is a triangle of area 1, 2 high.
    const double s = std::sqrt(0.5);
    CFrame frame = kIdentityFrame;
    // X and Z are turned within the horizontal plane and Y stays upright, so the cube keeps its
    // vertical edges.
    frame.X = CVector3(s, 0, -s);
    frame.Z = CVector3(s, 0, s);
    // Looks for the vertical edge with the smallest x while the frame's origin is still zero. Its
    // upper and lower ends share x and z, so it does not matter which of them is found.
    double minX = 1e300;
    double apexZ = 0;
    for (const CVector3& v : CShapeDescription::GetCube()->m_parts[0].m_vertices) {
        const CVector3 p = TransformPoint(v * 2.0, frame);
        if (p.x < minX) {
            minX = p.x;
            apexZ = p.z;
        }
    }
    // Moves that edge to x = 3, z = 2, with the cube standing from y = 1 to 3. The right-angled
    // wedge is 1 deep and 2 wide at x = 4, so its area is 1 and the overlap 1 * 2 = 2: 62 after
    // extracting, 70 after adding.
    frame.O = CVector3(3 - minX, 1, 2 - apexZ);
    for (int extract : {0, 1}) {
        SCOPED_TRACE(extract);
        auto root = MakeLiveRoot();
        Link(root.get(), MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
        root->SetLive(1);
        ApplyChecked(root.get(), *CShapeDescription::GetCube(), CVector3(2, 2, 2), frame, extract);
        ExpectClosedOutward(root.get());
        EXPECT_NEAR(SceneVolume(root.get()), extract ? 64 - 2 : 64 + 8 - 2, 1e-6);
    }
}

TEST_F(SolidResultsTest, SmoothPrismThroughABox)
{
    // A 24-sided outline, as a smoothed plan outline gives, radius 1.5 about (2, 2), 6 high.
    std::vector<CPoint2D> outline;
    // The negative angle makes the outline run clockwise in its own coordinates, the same
    // direction as the other outlines in these tests.
    for (int k = 0; k < 24; ++k) {
        const double a = -2 * M_PI * k / 24;
        outline.push_back({2 + 1.5 * std::cos(a), 2 + 1.5 * std::sin(a)});
    }
    ShapePtr prism = MakeShape();
    ASSERT_EQ(prism->BuildSolidPrism(outline.data(), static_cast<int>(outline.size()), 6), 1);
    // The shoelace sum comes out negative for this direction, so the absolute value is taken: 24 /
    // 2 * 1.5 * 1.5 * sin(15 degrees), about 6.988.
    double area = 0;
    for (size_t k = 0; k < outline.size(); ++k) {
        const CPoint2D& a = outline[k];
        const CPoint2D& b = outline[(k + 1) % outline.size()];
        area += (a.x * b.y - b.x * a.y) / 2;
    }
    area = std::fabs(area);
    // This volume comes from the part's faces. The later comparison with area * 6 ties it to the
    // outline, so a wrong part cannot confirm itself.
    const double partVolume = PartVolume(prism->m_parts[0], prism->m_defaultScale, FrameAt({0, -1, 0}));
    ASSERT_GT(partVolume, 0);
    for (int extract : {0, 1}) {
        SCOPED_TRACE(extract);
        auto root = MakeLiveRoot();
        Link(root.get(), MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
        root->SetLive(1);
        ApplyChecked(root.get(), *prism, prism->m_defaultScale, FrameAt({0, -1, 0}), extract);
        ExpectClosedOutward(root.get());
        // The prism passes through the box from y = -1 to 5: 4 of its 6 lie inside.
        const double inside = partVolume * 4 / 6;
        // The outline stays within 0.5 to 3.5 on both axes, so the prism meets just the top and
        // bottom of the box. With a prism volume of about 41.93, some 27.95 lie inside: about
        // 36.05 remain after extracting and 77.98 after adding.
        EXPECT_NEAR(SceneVolume(root.get()), extract ? 64 - inside : 64 + partVolume - inside, 1e-6);
        EXPECT_NEAR(partVolume, area * 6, 1e-6);
    }
}

TEST_F(SolidResultsTest, RoomsAndWalls)
{
    const std::vector<CPoint2D> square = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    struct Step {
        double floor, ceiling;
        CVector3 origin;
    };
    struct Case {
        const char* name;
        bool withBox;
        std::vector<Step> rooms;
    };
    // In the last case the second room starts at x = 3.5 while the first outline ends at 4. The
    // overlap of 0.5 equals the value passed to BuildRoom in the loop, so the rooms have one wall
    // in common.
    const Case cases[] = {
        {"room over a box", true, {{0.2, 0.3, {2, 0, 2}}}},
        {"walls without floor and ceiling", false, {{0, 0, {0, 0, 0}}}},
        {"two rooms sharing a wall", false, {{0.2, 0.3, {0, 0, 0}}, {0.2, 0.3, {3.5, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = MakeLiveRoot();
        std::vector<BoxOp> ops;
        if (c.withBox) {
            Link(root.get(), MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
            ops.push_back({{0, 0, 0}, {4, 4, 4}, true});
        }
        root->SetLive(1);
        // ops grows across the rooms in the order they are applied. An inverted part of a later
        // room therefore also carves what an earlier room or the box left in that space, just as
        // the scene does.
        for (const Step& step : c.rooms) {
            ShapePtr room = MakeShape();
            ASSERT_EQ(room->BuildRoom(square.data(), 4, 3, 0.5, step.floor, step.ceiling), 1);
            ASSERT_TRUE(PartsAsBoxes(*room, room->m_defaultScale, step.origin, 0, ops));
            ApplyChecked(root.get(), *room, room->m_defaultScale, FrameAt(step.origin), 0);
        }
        ExpectClosedOutward(root.get());
        EXPECT_NEAR(SceneVolume(root.get()), BoxOpsVolume(ops), 1e-6);
    }
}

TEST_F(SolidResultsTest, ConcaveOutlines)
{
    // An L: 4 by 2 and then 2 by 2 more.
    const std::vector<CPoint2D> l = {{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}};
    // Unscoped, so that std::to_string accepts a value as a number: the trace for kRoom reads "2
    // across a box".
    enum Kind { kSolid, kWalls, kRoom };
    for (Kind kind : {kSolid, kWalls, kRoom}) {
        for (bool acrossBox : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (acrossBox ? " across a box" : " alone"));
            ShapePtr shape = MakeShape();
            int built = 0;
            if (kind == kSolid)
                built = shape->BuildSolidPrism(l.data(), 6, 2);
            else if (kind == kWalls)
                built = shape->BuildWalls(l.data(), 6, 2, 0.25);
            else
                built = shape->BuildRoom(l.data(), 6, 2, 0.25, 0.1, 0.1);
            ASSERT_EQ(built, 1);
            const CVector3 origin(10, 0, 10);
            auto root = MakeLiveRoot();
            std::vector<BoxOp> ops;
            if (acrossBox) {
                // The bar runs 3 through the L's lower arm and sticks out by 1 at its end. For the
                // solid prism the overlap is 3 * 1 * 0.5 = 1.5, so the union is 24 + 2 - 1.5 =
                // 24.5.
                const CVector3 lo = origin + CVector3(1, 0.5, 1), hi = origin + CVector3(5, 1.5, 1.5);
                Link(root.get(), MakeBoxFaceset(lo, hi));
                ops.push_back({lo, hi, true});
            }
            root->SetLive(1);
            // Inverted parts also have outward faces and a positive volume, so the flag supplies
            // the minus sign. The plain sum holds as long as added parts do not overlap and
            // inverted ones lie inside them; the solid L gives 12 * 2 = 24.
            double alone = 0;
            for (const CShapePart& part : shape->m_parts)
                alone += (part.m_inverted ? -1 : 1) * PartVolume(part, shape->m_defaultScale, FrameAt(origin));
            // Appends the parts behind the bar, which was put in first, so ops keeps the order of
            // application. When this is false, ops is incomplete and the branch below does without
            // it.
            const bool boxes = PartsAsBoxes(*shape, shape->m_defaultScale, origin, 0, ops);
            ApplyChecked(root.get(), *shape, shape->m_defaultScale, FrameAt(origin), 0);
            ExpectClosedOutward(root.get());
            if (!acrossBox) {
                EXPECT_EQ(CollectFacesets(root.get()).size(), 1u);
                EXPECT_NEAR(SceneVolume(root.get()), alone, 1e-6);
            } else if (boxes) {
                EXPECT_NEAR(SceneVolume(root.get()), BoxOpsVolume(ops), 1e-6);
            } else {
                // Each part is convex (the tool mesh takes no other): the exact volume of the
                // box and the parts applied in turn, an inverted part carving.
                std::vector<ChainStep> steps = {{ConvexBox(origin + CVector3(1, 0.5, 1), origin + CVector3(5, 1.5, 1.5))}};
                // The chain follows the order of m_parts, as the operation does, and allows for
                // overlap with the bar, which the plain sum above cannot.
                for (const CShapePart& part : shape->m_parts) {
                    ASSERT_TRUE(part.IsConvex());
                    // An inverted part carves and another adds, the same rule PartsAsBoxes follows
                    // for extract 0.
                    steps.push_back({ConvexFromPart(part, shape->m_defaultScale, FrameAt(origin)), part.m_inverted == 0});
                }
                EXPECT_NEAR(SceneVolume(root.get()), ChainVolume(steps), 1e-6);
            }
        }
    }
}
