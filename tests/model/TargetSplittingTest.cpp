/*
 * Applies a cube to axis-aligned boxes and checks how the boxes' faces are split, in four modes:
 * add, extract, copy into a collector, and cut, which collects and extracts at once. The last
 * argument of ApplyToNode chooses extraction (1) or not (0), and the options carry the collector.
 * Expected volumes come from multiplying overlap lengths along the axes. A typical test takes a
 * snapshot, applies the cube, checks the faces, then undoes and compares with the snapshot.
 * Injected failures must leave the same snapshot and an empty undo log.
 */
#include "model/TargetSplitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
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
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidOracle.h"

using namespace vireon::test;

namespace {

// No rotation, so a cube placed with it stays parallel to the box and the overlap is a product of
// three lengths.
CFrame FrameAt(double x, double y, double z)
{
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(x, y, z);
    return frame;
}

// With scale s and origin o the cube covers o to o + s on each axis: scale 2 at 5 reaches from 5
// to 7. The expected numbers in the tests rest on this.
CShapeDescription* Cube()
{
    return CShapeDescription::GetCube();
}

ShapeApplyOptions PlainOptions()
{
    ShapeApplyOptions options;
    // Set explicitly, so the tests do not depend on the flags a new options object starts with.
    options.flags = 0;
    return options;
}

// The collector is borrowed and must outlive the call. It may be null, a case with a test of its
// own below.
ShapeApplyOptions CollectOptions(CSceneNode* collector)
{
    ShapeApplyOptions options = PlainOptions();
    options.flags |= ShapeApplyOptions::kCollect;
    options.collector = collector;
    return options;
}

// Sums the cross products of neighbouring vertices. The result points along the normal and is
// twice the area long, wherever the origin lies: the unit square (0,0), (1,0), (1,1), (0,1) gives
// z = 2. Callers use just the sign of dot products, to compare windings.
CVector3 NormalOf(const CContour& contour)
{
    CVector3 n(0, 0, 0);
    const std::vector<CVector3>& p = contour.m_vertices;
    for (size_t i = 0; i < p.size(); ++i)
        n += Cross(p[i], p[(i + 1) % p.size()]);
    return n;
}

// The face of the face set whose outline lies in the plane y = height, or null.
CFace* FaceAtHeight(CFacesetNode* faceset, double height)
{
    for (CFace* face : faceset->GetFaces()) {
        bool all = true;
        // Exact comparison works because the box corners are whole numbers stored as given.
        for (const CVector3& v : face->m_outer.m_vertices)
            all = all && v.y == height;
        if (all)
            return face;
    }
    return nullptr;
}

// A square hole x0..x1 by z0..z1 in the plane of the face, wound as its outline.
std::unique_ptr<CHole> SquareHole(const CFace& face, double x0, double x1, double z0, double z1)
{
    // One vertex gives the height for the whole hole, so the face must be horizontal and have an
    // outline.
    const double y = face.m_outer.m_vertices[0].y;
    auto hole = std::make_unique<CHole>();
    hole->m_contour.m_vertices = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    // Holes keep the winding of the outline, so a square that came out the other way round is
    // reversed.
    if (Dot(NormalOf(hole->m_contour), NormalOf(face.m_outer)) < 0)
        std::reverse(hole->m_contour.m_vertices.begin(), hole->m_contour.m_vertices.end());
    return hole;
}

std::vector<CHole*> HolesOf(CFace* face)
{
    std::vector<CHole*> holes;
    for (CHole* hole : face->m_holes)
        holes.push_back(hole);
    return holes;
}

double CollectedVolume(CGroupNode& collector)
{
    double volume = 0;
    for (CFacesetNode* faceset : CollectFacesets(&collector))
        volume += EnclosedVolume(*faceset);
    return volume;
}

class TargetSplittingTest : public ::testing::Test {
protected:
    ~TargetSplittingTest() override
    {
        // The hooks are global and may hold lambdas that refer to locals of a test. A failed
        // ASSERT leaves the test early and skips its own reset, so the hooks are cleared here for
        // the next test.
        SetSolidOpEditHook(nullptr);
        SetTargetRetraceFailHook(nullptr);
    }

    std::unique_ptr<CRootNode> BoxScene(const CVector3& min, const CVector3& max)
    {
        auto root = MakeLiveRoot();
        Link(root.get(), MakeBoxFaceset(min, max));
        // The root was live before the box was linked, so this second call is for the box.
        root->SetLive(1);
        return root;
    }

    CFacesetNode* OnlyFaceset(CSceneNode* root)
    {
        const std::vector<CFacesetNode*> facesets = CollectFacesets(root);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in this
        // function. Hence also the null result for an empty list.
        EXPECT_EQ(facesets.size(), 1u);
        return facesets.empty() ? nullptr : facesets[0];
    }

    // Supplies the undo log and the texture cache. It is created anew for each test, so undo
    // counts can be compared with exact numbers.
    CScopedModelGlobals globals;
};

} // namespace

TEST_F(TargetSplittingTest, SectionInsideAFaceBecomesOneHoleOfTheSameRecord)
{
    auto root = BoxScene({0, 0, 0}, {6, 6, 6});
    CFacesetNode* box = OnlyFaceset(root.get());
    CFace* top = FaceAtHeight(box, 6);
    ASSERT_NE(top, nullptr);
    // The cube covers 2..4 by 5..7 by 2..4. It sinks 1 deep into the top at y = 6 with a 2 by 2
    // section, which removes a volume of 4.
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), CVector3(2, 2, 2), FrameAt(2, 5, 2), PlainOptions(), 1), 1);
    // The face must still be the same object, changed in place. This is asserted by address before
    // its holes are read.
    ASSERT_EQ(box->GetFaces().Find(top) >= 0, true);
    const std::vector<CHole*> holes = HolesOf(top);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_GT(Dot(NormalOf(holes[0]->m_contour), NormalOf(top->m_outer)), 0);
    EXPECT_TRUE(IsClosedSolid(*box));
    EXPECT_NEAR(EnclosedVolume(*box), 216 - 4, 1e-9);
}

TEST_F(TargetSplittingTest, CrossedFacesAreReplacedByPiecesWithTheWholeAppearance)
{
    auto root = MakeLiveRoot();
    CFacesetNode* box = Link(root.get(), MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
    // This reference belongs to the test and is released at its end. It is the "+ 1" in the counts
    // below.
    const TextureHandle brick = globals.Cache().Acquire("brick", std::nullopt);
    std::vector<const CFace*> originals;
    for (CFace* face : box->GetFaces()) {
        // These pointers are compared by address alone, to tell faces that stayed from pieces made
        // by the split.
        originals.push_back(face);
        CFaceAppearance& look = face->m_appearance;
        // The fields get distinct values, so a field that is lost or copied into another one shows
        // up.
        look.color = {11, 22, 33};
        look.color2 = {44, 55, 66};
        look.color2On = 1;
        look.mask = {1, 2, 3, 4, 5, 6, 7, 8};
        look.maskOn = 0;  // the bytes travel even while the mask is off
        look.extra1 = 0x1234;
        look.extra2 = 0x5678;
        // Each of the six faces holds a reference of its own, which makes seven with the one held
        // by the test.
        TextureHandle handle = AddTextureRef(brick);
        look.ExchangeTexture(handle);
        face->m_pMapping = std::make_unique<TextureMapping>();
        face->m_pMapping->points[1].u = 3.5f;
        face->m_motion[0] = 7;
        face->m_motion[1] = -3;
        face->m_motion2 = 1;
    }
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);

    // A slot 2 wide through the box from x = 2 out of its x = 4 side.
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), CVector3(4, 6, 2), FrameAt(2, -1, 1), PlainOptions(), 1), 1);
    // The slot covers x 2..6, y -1..5 and z 1..3. It shares 2 * 4 * 2 = 16 with the box and leaves
    // 48.
    EXPECT_TRUE(IsClosedSolid(*box));
    EXPECT_NEAR(EnclosedVolume(*box), 64 - 2 * 4 * 2, 1e-9);
    int newPieces = 0;
    int textured = 0;
    for (const CFace* face : box->GetFaces()) {
        if (face->m_appearance.GetTexture() == brick)
            ++textured;
        if (!(face->m_appearance.color == CColorRGB{11, 22, 33}))
            continue;  // a face of the tool
        if (std::find(originals.begin(), originals.end(), face) == originals.end())
            ++newPieces;
        const CFaceAppearance& look = face->m_appearance;
        EXPECT_EQ(look.color2, (CColorRGB{44, 55, 66}));
        EXPECT_EQ(look.color2On, 1);
        EXPECT_EQ(look.mask, (CFaceMask{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(look.maskOn, 0);
        EXPECT_EQ(look.extra1, 0x1234u);
        EXPECT_EQ(look.extra2, 0x5678u);
        EXPECT_EQ(look.GetTexture(), brick);
        ASSERT_NE(face->m_pMapping, nullptr);
        EXPECT_EQ(face->m_pMapping->points[1].u, 3.5f);
        EXPECT_EQ(face->m_motion[0], 7);
        EXPECT_EQ(face->m_motion[1], -3);
        EXPECT_EQ(face->m_motion2, 1);
    }
    // Without this, a run that replaced no face would pass the loop above, as the originals still
    // have their looks.
    EXPECT_GT(newPieces, 0);
    // Every face in the scene holds one reference, and the removed faces theirs in the undo log.
    EXPECT_GE(globals.Cache().GetCount(brick), textured + 1);
    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
    // After the undo, the log can still hold pieces for a redo, and with them texture references.
    // Clearing it leaves exactly six faces and the test.
    globals.Undo().Clear();
    EXPECT_EQ(globals.Cache().GetCount(brick), 6 + 1);
    ReleaseTexture(brick);
}

TEST_F(TargetSplittingTest, UntouchedHolesStayAndSwallowedHolesGo)
{
    // A slab 10 x 10 whose top has two holes; the tool digs into the top around the second.
    auto root = MakeLiveRoot();
    CFacesetNode* slab = Link(root.get(), MakeBoxFaceset({0, -1, 0}, {10, 0, 10}));
    CFace* top = FaceAtHeight(slab, 0);
    ASSERT_NE(top, nullptr);
    // The list takes over the raw pointer. The holes are added before SetLive(1) and the snapshot,
    // so they belong to the starting state.
    top->m_holes.AddTail(SquareHole(*top, 1, 2, 1, 2).release());
    top->m_holes.AddTail(SquareHole(*top, 5, 6, 5, 6).release());
    root->SetLive(1);
    CHole* kept = top->m_holes.GetHead();
    const CSceneSnapshot before = TakeSnapshot(*root);

    // The cube covers 4..7 in x and z and goes 0.5 deep. The hole 5..6 lies wholly inside that
    // section and disappears with it, while the hole 1..2 is out of reach.
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), CVector3(3, 1.5, 3), FrameAt(4, -0.5, 4), PlainOptions(), 1), 1);
    ASSERT_GE(slab->GetFaces().Find(top), 0);
    const std::vector<CHole*> holes = HolesOf(top);
    ASSERT_EQ(holes.size(), 2u);
    // The untouched hole is the same object at the same place in the list, not an equal copy.
    EXPECT_EQ(holes[0], kept);
    // The other one is the section 4..7 by 4..7, wound as the outline.
    const std::vector<CVector3>& section = holes[1]->m_contour.m_vertices;
    ASSERT_EQ(section.size(), 4u);
    for (const CVector3& v : section) {
        EXPECT_TRUE(v.x == 4 || v.x == 7);
        EXPECT_TRUE(v.z == 4 || v.z == 7);
    }
    // The two holes have no walls under them, so the slab is no closed solid. Contours and
    // windings are checked here in place of its volume.
    EXPECT_GT(Dot(NormalOf(holes[1]->m_contour), NormalOf(top->m_outer)), 0);
    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
}

TEST_F(TargetSplittingTest, RetracingFailureFailsTheRunWithoutTrace)
{
    auto root = BoxScene({0, 0, 0}, {4, 4, 4});
    const CSceneSnapshot before = TakeSnapshot(*root);
    // The hook answers true to make the retracing report a failure on a cube that otherwise
    // crosses the box normally.
    SetTargetRetraceFailHook([] { return true; });
    EXPECT_EQ(Cube()->ApplyToNode(root.get(), CVector3(4, 4, 4), FrameAt(2, 1, 1), PlainOptions(), 0), 0);
    EXPECT_EQ(TakeSnapshot(*root), before);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    // A group left open would swallow later edits into the failed step, so an empty log alone is
    // not enough.
    EXPECT_FALSE(globals.Undo().IsGroupOpen());
    for (const CFace* face : OnlyFaceset(root.get())->GetFaces())
        EXPECT_TRUE(face->m_holes.IsEmpty());
}

TEST_F(TargetSplittingTest, CollectTargetIntervalsCutsCrossingContours)
{
    // A square outline 0..4 and a hole square 2..6 crossing it, both in the plane z = 0.
    CSolidOpState state;
    // The pieces keep pointers to their contours, so both contours must stay alive while the state
    // is read.
    CContour outline;
    outline.m_vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    CContour hole;
    hole.m_vertices = {{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}};
    const CVector3 n(0, 0, 1);
    // The first contour meets nothing yet: four edges give four pieces.
    EXPECT_EQ(CollectTargetIntervals(state, hole, true, n), 4);
    // The outline's right and top edges each cross the hole once, cutting both: 6 pieces of
    // the outline and 2 more of the hole.
    EXPECT_EQ(CollectTargetIntervals(state, outline, false, n), 8);
    // The crossings are (4, 2) and (2, 4). Each adds one piece to either contour, so both end with
    // 4 + 2. The calls returned what they added: 4, then 8.
    EXPECT_EQ(state.intervals.size(), 6u + 6u);
    // Consecutive pieces of one contour edge meet; every piece has its contour.
    for (const CutInterval& piece : state.intervals) {
        EXPECT_TRUE(piece.pContour == &hole || piece.pContour == &outline);
        EXPECT_GT(Length(piece.end - piece.start), 1e-9);
    }
    // A very short edge merges into the next.
    CSolidOpState shortState;
    CContour nicked;
    nicked.m_vertices = {{0, 0, 0}, {4, 0, 0}, {4, 0.000001, 0}, {4, 4, 0}, {0, 4, 0}};
    // Five edges, one of them 0.000001 long, give four pieces.
    EXPECT_EQ(CollectTargetIntervals(shortState, nicked, false, n), 4);
}

TEST_F(TargetSplittingTest, CopyFillsTheCollectorAndLeavesTheScene)
{
    auto root = MakeLiveRoot();
    Link(root.get(), MakeBoxFaceset({0, 0, 0}, {4, 4, 4}));
    Link(root.get(), MakeBoxFaceset({5, 0, 0}, {9, 4, 4}));
    // A square lying in the tool's bottom plane, inside its outline: not collected.
    Link(root.get(), BuildFaceset({{4.2, 1, 1.5}, {4.2, 1, 2.5}, {4.8, 1, 2.5}, {4.8, 1, 1.5}}));
    root->SetLive(1);
    const CSceneSnapshot before = TakeSnapshot(*root);
    CGroupNode collector;
    // The tool spans x 3..6: 1 into the first box, 1 into the second.
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), CVector3(3, 2, 2), FrameAt(3, 1, 1), CollectOptions(&collector), 0), 1);
    // Copying reads the scene without editing it, so there is nothing to undo either.
    EXPECT_EQ(TakeSnapshot(*root), before);
    EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
    const std::vector<CFacesetNode*> copies = CollectFacesets(&collector);
    // One closed piece per box, though a single cube reached both. Each is 1 by 2 by 2.
    ASSERT_EQ(copies.size(), 2u);
    for (CFacesetNode* copy : copies) {
        EXPECT_TRUE(IsClosedSolid(*copy));
        EXPECT_NEAR(EnclosedVolume(*copy), 1 * 2 * 2, 1e-9);
    }
}

TEST_F(TargetSplittingTest, CutCollectsAsCopyAndCarvesAsExtract)
{
    const CVector3 scale(4, 2, 2);
    const CFrame frame = FrameAt(2, 1, 1);
    // Declared outside the block because the pieces are compared later, after the scene they came
    // from is gone.
    CGroupNode copied;
    {
        auto root = BoxScene({0, 0, 0}, {4, 4, 4});
        ASSERT_EQ(Cube()->ApplyToNode(root.get(), scale, frame, CollectOptions(&copied), 0), 1);
    }
    auto extracted = BoxScene({0, 0, 0}, {4, 4, 4});
    ASSERT_EQ(Cube()->ApplyToNode(extracted.get(), scale, frame, PlainOptions(), 1), 1);
    // Drops the step of the extraction above, so that the count of 1 below belongs to the cut
    // alone.
    globals.Undo().Clear();

    auto root = BoxScene({0, 0, 0}, {4, 4, 4});
    const CSceneSnapshot before = TakeSnapshot(*root);
    CGroupNode collector;
    ASSERT_EQ(Cube()->ApplyToNode(root.get(), scale, frame, CollectOptions(&collector), 1), 1);
    // A cut must equal its two halves run separately: the collector as after a copy, the scene as
    // after an extraction.
    EXPECT_EQ(TakeSnapshot(collector), TakeSnapshot(copied));
    EXPECT_NEAR(CollectedVolume(collector), 2 * 2 * 2, 1e-9);
    EXPECT_EQ(TakeSnapshot(*root), TakeSnapshot(*extracted));
    // Collecting adds no step of its own: one undo brings the whole scene back.
    ASSERT_EQ(globals.Undo().GetUndoCount(), 1);
    EXPECT_EQ(globals.Undo().GetUndoNameId(0), kStringExtractingShape);
    globals.Undo().Undo();
    EXPECT_EQ(TakeSnapshot(*root), before);
}

TEST_F(TargetSplittingTest, CollectingWithShapesOfSeveralPartsOrWithoutCollector)
{
    ShapePtr room = MakeShape();
    const std::vector<CPoint2D> square = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    // The square outline is built into a shape of several parts, which is what collecting refuses.
    ASSERT_EQ(room->BuildRoom(square.data(), 4, 3, 0.5, 0.2, 0.3), 1);
    for (int extract : {0, 1}) {
        SCOPED_TRACE(extract);
        // More than one part: refused, nothing changed.
        auto root = BoxScene({0, 0, 0}, {4, 4, 4});
        const CSceneSnapshot before = TakeSnapshot(*root);
        CGroupNode collector;
        EXPECT_EQ(room->ApplyToNode(root.get(), room->m_defaultScale, FrameAt(2, 0, 2), CollectOptions(&collector), extract),
                  0);
        EXPECT_EQ(TakeSnapshot(*root), before);
        EXPECT_TRUE(collector.GetChildren().IsEmpty());
        EXPECT_EQ(globals.Undo().GetUndoCount(), 0);

        // The flag without a collector: a plain add or extract.
        auto plain = BoxScene({0, 0, 0}, {4, 4, 4});
        ASSERT_EQ(Cube()->ApplyToNode(plain.get(), kUnitScale * 2.0, FrameAt(3, 1, 1), PlainOptions(), extract), 1);
        // The refusal left this scene unchanged, so it can be used again and compared with a fresh
        // box.
        ASSERT_EQ(Cube()->ApplyToNode(root.get(), kUnitScale * 2.0, FrameAt(3, 1, 1), CollectOptions(nullptr), extract),
                  1);
        EXPECT_EQ(TakeSnapshot(*root), TakeSnapshot(*plain));
        // Both scenes end with this pass, so the log is emptied while their nodes exist. The next
        // pass also expects a count of 0.
        globals.Undo().Clear();
    }
}

TEST_F(TargetSplittingTest, AbortAtEveryEditLeavesTheSceneAsBefore)
{
    struct Case {
        const char* name;
        bool collect;
        int extract;
    };
    for (const Case& c : {Case{"extract across faces", false, 1}, Case{"add across faces", false, 0},
                          Case{"cut", true, 1}}) {
        SCOPED_TRACE(c.name);
        auto root = BoxScene({0, 0, 0}, {4, 4, 4});
        const CSceneSnapshot before = TakeSnapshot(*root);
        auto apply = [&] {
            // A new collector per run, so pieces from an aborted run are thrown away with it.
            CGroupNode collector;
            return Cube()->ApplyToNode(root.get(), CVector3(4, 2, 2), FrameAt(2, 1, 1),
                                       c.collect ? CollectOptions(&collector) : PlainOptions(), c.extract);
        };
        int edits = 0;
        // A first, undisturbed run counts the edits. The loop below then fails once at each of
        // them.
        SetSolidOpEditHook([&] { ++edits; });
        ASSERT_EQ(apply(), 1);
        globals.Undo().Undo();
        ASSERT_EQ(TakeSnapshot(*root), before);
        globals.Undo().Clear();
        // Guards against a hook that is hardly called, which would leave the loop with little to
        // test.
        ASSERT_GE(edits, 6);
        for (int k = 1; k <= edits; ++k) {
            SCOPED_TRACE(k);
            int seen = 0;
            // Throws at the k-th edit, after k - 1 have been made, so those must be rolled back.
            // The exception has to stay inside ApplyToNode, which reports it as 0.
            SetSolidOpEditHook([&] {
                if (++seen == k)
                    throw std::runtime_error("injected");
            });
            EXPECT_EQ(apply(), 0);
            EXPECT_EQ(TakeSnapshot(*root), before);
            EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
            EXPECT_FALSE(globals.Undo().IsGroupOpen());
        }
        // The last hook still refers to a counter of the finished loop, so it goes before the next
        // scene is built.
        SetSolidOpEditHook(nullptr);
    }
}

TEST_F(TargetSplittingTest, CopyAndCutTable)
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
        {"bar through", {6, 1, 1}, {-1, 1.5, 1.5}},
        {"around one side", {4, 8, 8}, {2, -2, -2}},
        {"tool inside", {1, 1, 1}, {1, 1, 1}},
        {"box inside", {6, 6, 6}, {-1, -1, -1}},
    };
    auto overlap = [](double a0, double a1, double b0, double b1) {
        // Length shared by two intervals, clamped to 0 when they are apart: 0..4 and 3..5 share 1.
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
    };
    for (const Case& c : cases) {
        const CVector3 hi = c.origin + c.scale;
        // "Half overlap" gives 2 * 4 * 4 = 32, "corner overlap" 1 * 1 * 1 = 1, "bar through" 4 * 1
        // * 1 = 4, and "box inside" the full 64.
        const double common = overlap(0, 4, c.origin.x, hi.x) * overlap(0, 4, c.origin.y, hi.y) *
                              overlap(0, 4, c.origin.z, hi.z);
        for (int extract : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (extract ? " cut" : " copy"));
            auto root = BoxScene({0, 0, 0}, {4, 4, 4});
            const CSceneSnapshot before = TakeSnapshot(*root);
            CGroupNode collector;
            ASSERT_EQ(Cube()->ApplyToNode(root.get(), c.scale, FrameAt(c.origin.x, c.origin.y, c.origin.z),
                                          CollectOptions(&collector), extract),
                      1);
            const std::vector<CFacesetNode*> copies = CollectFacesets(&collector);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(IsClosedSolid(*copies[0]));
            EXPECT_NEAR(EnclosedVolume(*copies[0]), common, 1e-9);
            if (extract == 0) {
                EXPECT_EQ(TakeSnapshot(*root), before);
                EXPECT_EQ(globals.Undo().GetUndoCount(), 0);
                continue;
            }
            double left = 0;
            // The remainder is summed over whatever face sets are left. For "box inside" the
            // expected sum is 0, so there may be none.
            for (CFacesetNode* faceset : CollectFacesets(root.get())) {
                EXPECT_TRUE(IsClosedSolid(*faceset));
                left += EnclosedVolume(*faceset);
            }
            EXPECT_NEAR(left, 64 - common, 1e-9);
            ASSERT_EQ(globals.Undo().GetUndoCount(), 1);
            globals.Undo().Undo();
            EXPECT_EQ(TakeSnapshot(*root), before);
            // Empties the log before this scene is destroyed, and so that the next case counts
            // from 0.
            globals.Undo().Clear();
        }
    }
}
