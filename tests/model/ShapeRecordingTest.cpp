/*
 * Drives the recorder that gathers the shapes applied to one scene node and builds a single shape
 * from them. The recorder is reached through free functions and shared between tests, so the
 * fixture installs a saver before each test and cancels the recording after it. Tests start a
 * recording, apply boxes through ApplyToNode, step through the undo history, then stop, which
 * hands the recording to the saver to be kept for checking. The state is 0 with no recording, 1
 * with nothing recorded yet and 2 with parts recorded.
 */
#include "model/ShapeRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/ShapeApply.h"
#include "tests/model/ShapeSamples.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

// The plan's Add Shape and Extract Shape options.
ShapeApplyOptions PlanOptions()
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    return options;
}

CFrame FrameAt(double x, double y, double z)
{
    // The axes stay those of the identity, so boxes are never turned and their corners can be
    // worked out by hand.
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(x, y, z);
    return frame;
}

CShapeDescription* Cube()
{
    return CShapeDescription::GetCube();
}

// What the saver was handed: the recorded parts and the built shape.
struct SavedShape {
    // Lets a test tell that nothing has been saved yet from a save that built no shape.
    int calls = 0;
    int recorded = 0;
    // Null when BuildShape refused the recording.
    ShapePtr shape;
};

class ShapeRecordingTest : public ::testing::Test {
protected:
    ShapeRecordingTest()
    {
        // The saver captures this fixture, so it must be taken out again before the fixture is
        // destroyed.
        SetShapeRecordingSaver([this](const CShapeRecording& recording) {
            ++saved.calls;
            saved.recorded = recording.GetRecordedCount();
            saved.shape = recording.BuildShape("Recorded");
            // A refused build answers 0, the same as a cancelled save; otherwise the test picks
            // the outcome through saverResult.
            return saved.shape ? saverResult : 0;
        });
    }
    ~ShapeRecordingTest() override
    {
        // Several tests end with a recording still running; cancelling it here keeps it from
        // leaking into the next test.
        CancelShapeRecording();
        SetShapeRecordingSaver(nullptr);
    }

    // Adds (extract 0) or extracts a box of the given size at origin o through ApplyToNode.
    int Apply(CSceneNode* node, const CVector3& size, const CVector3& o, int extract,
              ShapeApplyOptions options = PlanOptions())
    {
        // The cube spans 0 to 1 on each axis, so size is the edge lengths and o the lowest corner:
        // size 4 at x = 10 covers 10 to 14.
        return Cube()->ApplyToNode(node, size, FrameAt(o.x, o.y, o.z), options, extract);
    }

    CScopedModelGlobals globals;
    SavedShape saved;
    // 1 stands for saved, 0 for cancelled and -1 for a failed save that keeps the recording.
    int saverResult = 1;
};

void ExpectUnitBox(const CShapePart& part)
{
    // The limits start far outside the expected range, so a part without vertices fails the checks
    // instead of passing.
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const CVector3& v : part.m_vertices) {
        const double c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lo[i], 0, 1e-12) << "axis " << i;
        EXPECT_NEAR(hi[i], 1, 1e-12) << "axis " << i;
    }
}

} // namespace

TEST_F(ShapeRecordingTest, AddedCubeAndExtractedBoxGiveTwoNormalisedParts)
{
    auto root = MakeLiveRoot();
    EXPECT_EQ(GetShapeRecordingState(), 0);
    StartShapeRecording(root.get(), false);
    EXPECT_EQ(GetShapeRecordingState(), 1);
    EXPECT_TRUE(IsShapeRecordingFor(root.get()));
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(10, 0, 10), 0), 1);
    EXPECT_EQ(GetShapeRecordingState(), 2);
    // The cut box covers (11, 1, 11) to (13, 3, 13), wholly inside the added cube from (10, 0, 10)
    // to (14, 4, 14), so the cube alone sets the overall bounds.
    ASSERT_EQ(Apply(root.get(), CVector3(2, 2, 2), CVector3(11, 1, 11), 1), 1);
    ASSERT_EQ(GetShapeRecording()->GetRecordedCount(), 2);
    // The recording is in the node's coordinates.
    EXPECT_EQ(GetShapeRecording()->GetPart(1).m_vertices[0], CVector3(11, 1, 11));

    EXPECT_EQ(StopShapeRecording(), 1);
    EXPECT_EQ(GetShapeRecordingState(), 0);
    ASSERT_TRUE(saved.shape);
    const CShapeDescription& shape = *saved.shape;
    EXPECT_EQ(shape.m_name, "Recorded");
    ASSERT_EQ(shape.GetPartCount(), 2);
    EXPECT_EQ(shape.m_parts[0].m_inverted, 0);
    // An extracted box is recorded as an inverted part, an added one as a plain part.
    EXPECT_EQ(shape.m_parts[1].m_inverted, 1);
    // The size of the whole composition becomes the default scale, so applying the shape at that
    // scale gives the recorded size back.
    EXPECT_EQ(shape.m_defaultScale, CVector3(4, 4, 4));
    EXPECT_EQ(shape.m_keep, 0);
    ExpectUnitBox(shape.m_parts[0]);
    // Each corner is taken relative to the lowest corner of the bounds and divided by their size:
    // (11 - 10) / 4 = 0.25 in x and z, (1 - 0) / 4 = 0.25 in y.
    EXPECT_EQ(shape.m_parts[1].m_vertices[0], CVector3(0.25, 0.25, 0.25));
    // The shared Cube is left as it was.
    EXPECT_EQ(Cube()->m_parts[0].m_inverted, 0);
}

TEST_F(ShapeRecordingTest, UndoAndRedoMoveTheRecordedCountWithTheApplication)
{
    auto root = MakeLiveRoot();
    StartShapeRecording(root.get(), false);
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(20, 0, 0), 0), 1);
    // Recording adds no undo steps of its own; there is one for each application.
    EXPECT_EQ(globals.Undo().GetUndoCount(), 2);
    // From a count of 2, each row gives the step to take and the count expected after it; at 0 the
    // state falls back to 1, but the recording goes on.
    const struct {
        void (CUndoManager::*step)();
        int count;
    } steps[] = {{&CUndoManager::Undo, 1}, {&CUndoManager::Undo, 0}, {&CUndoManager::Redo, 1},
                 {&CUndoManager::Redo, 2}, {&CUndoManager::Undo, 1}};
    for (const auto& step : steps) {
        (globals.Undo().*step.step)();
        EXPECT_EQ(GetShapeRecording()->GetRecordedCount(), step.count);
        EXPECT_EQ(GetShapeRecordingState(), step.count ? 2 : 1);
    }
}

TEST_F(ShapeRecordingTest, AnUndoneApplicationIsReplacedByTheNextOne)
{
    auto root = MakeLiveRoot();
    StartShapeRecording(root.get(), false);
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
    globals.Undo().Undo();
    EXPECT_EQ(GetShapeRecordingState(), 1);
    ASSERT_EQ(Apply(root.get(), CVector3(2, 3, 4), CVector3(30, 0, 0), 0), 1);
    ASSERT_EQ(StopShapeRecording(), 1);
    ASSERT_TRUE(saved.shape);
    ASSERT_EQ(saved.shape->GetPartCount(), 1);
    // Had the undone cube at the origin still counted, the bounds would run from x = 0 to 32 and
    // the scale would not be (2, 3, 4).
    EXPECT_EQ(saved.shape->m_defaultScale, CVector3(2, 3, 4));
}

// Undo steps outlive the recording they were made in, so undoing one must lower only the count of
// its own recording.
TEST_F(ShapeRecordingTest, UndoingAnEndedRecordingsApplicationLeavesTheNextRecordingAlone)
{
    auto root = MakeLiveRoot();
    StartShapeRecording(root.get(), false);
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);   // X
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(20, 0, 0), 0), 1);  // A
    ASSERT_EQ(StopShapeRecording(), 1);
    EXPECT_EQ(saved.recorded, 2);

    StartShapeRecording(root.get(), false);
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(40, 0, 0), 0), 1);  // B
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(60, 0, 0), 0), 1);  // C
    globals.Undo().Undo();  // C
    globals.Undo().Undo();  // B
    EXPECT_EQ(GetShapeRecordingState(), 1);
    globals.Undo().Undo();  // A, made by the first recording
    EXPECT_EQ(GetShapeRecordingState(), 1);
    // Clears what the first stop saved, so the checks below can only see the outcome of the
    // second.
    saved = SavedShape();
    EXPECT_EQ(StopShapeRecording(), 0);
    EXPECT_EQ(saved.recorded, 0);
    EXPECT_FALSE(saved.shape);
}

TEST_F(ShapeRecordingTest, ATargetThatLeftTheSceneRecordsNothingMore)
{
    auto root = MakeLiveRoot();
    // The group makes the creation one undo step, so the single Undo below takes the posit out of
    // the scene.
    globals.Undo().BeginGroup(1);
    CPositNode* posit = AddChild(root.get(), MakePosit());
    globals.Undo().EndGroup();
    ASSERT_EQ(posit->GetLive(), 1);
    StartShapeRecording(posit, false);
    globals.Undo().Undo();  // the posit's creation
    EXPECT_FALSE(IsShapeRecordingFor(posit));
    EXPECT_EQ(GetShapeRecording()->GetTarget(), nullptr);
    // A new node, perhaps at the same address, is not the target.
    CPositNode* other = AddChild(root.get(), MakePosit());
    EXPECT_FALSE(IsShapeRecordingFor(other));
    ASSERT_EQ(Apply(other, CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
    EXPECT_EQ(GetShapeRecordingState(), 1);
}

TEST_F(ShapeRecordingTest, CollectingRunsAndOtherNodesAreNotRecorded)
{
    auto root = MakeLiveRoot();
    CPositNode* target = AddChild(root.get(), MakePosit());
    CPositNode* other = AddChild(root.get(), MakePosit());
    // Made before the recording starts, so it is not recorded; it gives the collecting runs below
    // a box from 0 to 4 to work on.
    ASSERT_EQ(Apply(target, CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
    StartShapeRecording(target, false);
    ASSERT_EQ(Apply(other, CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
    EXPECT_EQ(GetShapeRecordingState(), 1);
    for (int extract : {0, 1}) {
        SCOPED_TRACE(extract ? "cut" : "copy");
        auto collector = MakeRoot();
        ShapeApplyOptions options = PlanOptions();
        // Collecting puts the result under a separate root; the application still succeeds, but
        // adds nothing to the recording of its target.
        options.flags |= ShapeApplyOptions::kCollect;
        options.collector = collector.get();
        ASSERT_EQ(Apply(target, CVector3(2, 2, 2), CVector3(1, 1, 1), extract, options), 1);
        EXPECT_EQ(GetShapeRecordingState(), 1);
    }
}

TEST_F(ShapeRecordingTest, SpreadTextureCoordinatesAreRecordedAndOwnTexturesKept)
{
    auto root = MakeLiveRoot();
    // Part 0 without a texture of its own, part 1 with one.
    ShapePtr shape = MakeShape();
    // The shift by 3 keeps the parts apart: at scale 2, part 0 covers x from 0 to 2 and part 1
    // from 6 to 8.
    shape->m_parts.resize(2);
    shape->m_parts[0].Copy(Cube()->m_parts[0]);
    shape->m_parts[1].Copy(Cube()->m_parts[0]);
    for (CVector3& v : shape->m_parts[1].m_vertices)
        v = CVector3(v.x + 3, v.y, v.z);
    shape->m_parts[1].m_texture = "own.bmp";
    shape->m_parts[1].m_texCoords.assign(8, CTexCoord{0.5f, 0.25f});
    ShapeApplyOptions options = PlanOptions();
    // The named texture goes to part 0 only, since kPartTexture lets part 1 keep its own.
    options.flags |= ShapeApplyOptions::kTexture;
    options.textureName = "Brick.bmp";

    StartShapeRecording(root.get(), false);
    ASSERT_EQ(shape->ApplyToNode(root.get(), CVector3(2, 2, 2), FrameAt(0, 0, 0), options, 0), 1);
    const CShapeRecording& recording = *GetShapeRecording();
    ASSERT_EQ(recording.GetRecordedCount(), 2);
    EXPECT_EQ(recording.GetPart(0).m_texture, "Brick.bmp");
    ASSERT_EQ(recording.GetPart(0).m_texCoords.size(), 8u);
    // The size alone would also hold for coordinates left at zero; one non-zero value shows that
    // they were computed.
    EXPECT_TRUE(std::any_of(recording.GetPart(0).m_texCoords.begin(), recording.GetPart(0).m_texCoords.end(),
                            [](const CTexCoord& c) { return c.u != 0 || c.v != 0; }));
    EXPECT_EQ(recording.GetPart(1).m_texture, "own.bmp");
    EXPECT_EQ(recording.GetPart(1).m_texCoords, std::vector<CTexCoord>(8, CTexCoord{0.5f, 0.25f}));
    // The coordinates made only for the recording are gone from the applied shape.
    EXPECT_FALSE(shape->m_parts[0].HasTexCoords());
    EXPECT_TRUE(shape->m_parts[1].HasTexCoords());
}

TEST_F(ShapeRecordingTest, SingleRecordingWaitsForItsStopAndRecordsOneApplication)
{
    auto root = MakeLiveRoot();
    StartShapeRecording(root.get(), true);
    EXPECT_TRUE(IsSingleShapeRecording());
    EXPECT_FALSE(IsSingleShapeRecorded());
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
    // Nothing was saved inside the application.
    EXPECT_EQ(saved.calls, 0);
    EXPECT_TRUE(IsSingleShapeRecorded());
    // The second application still changes the scene and answers 1, but a single recording that
    // has its application takes no more.
    ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(20, 0, 0), 0), 1);
    EXPECT_EQ(GetShapeRecording()->GetRecordedCount(), 1);
    EXPECT_EQ(StopShapeRecording(), 1);
    EXPECT_EQ(saved.calls, 1);
    EXPECT_EQ(saved.recorded, 1);
    EXPECT_EQ(GetShapeRecordingState(), 0);
    EXPECT_FALSE(IsSingleShapeRecorded());
}

TEST_F(ShapeRecordingTest, StopOutcomes)
{
    const struct {
        const char* what;
        bool saver;
        int result;
        int answer;
        int stateAfter;
    } cases[] = {
        {"saved", true, 1, 1, 0},
        {"cancelled", true, 0, 0, 0},
        {"failed, kept for another try", true, -1, 0, 2},
        {"no saver", false, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = MakeLiveRoot();
        // The saver is not put back afterwards, so this case has to stay the last row of the
        // table.
        if (!c.saver)
            SetShapeRecordingSaver(nullptr);
        saverResult = c.result;
        StartShapeRecording(root.get(), false);
        ASSERT_EQ(Apply(root.get(), CVector3(4, 4, 4), CVector3(0, 0, 0), 0), 1);
        EXPECT_EQ(StopShapeRecording(), c.answer);
        EXPECT_EQ(GetShapeRecordingState(), c.stateAfter);
        // Ends the recording that a failed save keeps, and the next line empties the undo history,
        // before this round's root is destroyed.
        CancelShapeRecording();
        globals.Undo().Clear();
    }
    EXPECT_EQ(StopShapeRecording(), 0);
}

TEST_F(ShapeRecordingTest, BuildRefusesPartsWithoutVerticesAndFlatCompositions)
{
    auto root = MakeRoot();
    StartShapeRecording(root.get(), false);
    EXPECT_FALSE(GetShapeRecording()->BuildShape("none"));
    // A flat shape: one face that Build refuses, so record it directly.
    ShapePtr flat = MakeShape();
    flat->m_parts.resize(1);
    // The three points have y = 0, so the bounds have no height that could be scaled to 1.
    flat->m_parts[0].m_vertices = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 0, 1)};
    AddFace(flat->m_parts[0], {0, 1, 2});
    GetShapeRecording()->AddShape(*flat, CVector3(1, 1, 1), kIdentityFrame, PlanOptions(), 0);
    // The flat part is recorded without complaint; it is BuildShape that refuses it.
    ASSERT_EQ(GetShapeRecording()->GetRecordedCount(), 1);
    EXPECT_FALSE(GetShapeRecording()->BuildShape("flat"));
    ShapePtr empty = MakeShape();
    empty->m_parts.resize(1);
    // The cube gives the composition a height, so flatness no longer explains a refusal and the
    // part without vertices must be the cause.
    GetShapeRecording()->AddShape(*Cube(), CVector3(1, 1, 1), kIdentityFrame, PlanOptions(), 0);
    GetShapeRecording()->AddShape(*empty, CVector3(1, 1, 1), kIdentityFrame, PlanOptions(), 0);
    ASSERT_EQ(GetShapeRecording()->GetRecordedCount(), 3);
    EXPECT_FALSE(GetShapeRecording()->BuildShape("empty part"));
}
