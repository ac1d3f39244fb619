// The 3D view's face tools and its commands on a view without a render thread: shared edges,
// mappings continued across them, the Fill Object flood against the plain walk, the appearance
// copy, the picture and object commands, the camera commands, the tooltip text and the drops.

#include "doc/KvaDoc.h"
#include "doc/SoundDialog.h"
#include "doc/ObjectFile.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"
#include "platform/Sound.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/gui/PrivateProfile.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "view3d/Navigation.h"
#include "doc/SoundDialog.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "view3d/WorldView.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cmath>
#include <fstream>
#include <random>

namespace vireon::test {
namespace {

// The vertex order is the winding, and the edge search depends on it, so the order in which a
// table row lists its points is part of that row's case.
CContour Contour(std::initializer_list<CVector3> vertices)
{
    CContour c;
    c.m_vertices = vertices;
    return c;
}

// Each row compares the same unit square with another contour. An outer contour must run the
// shared edge against the square's direction and a hole's contour along it, so one vertex list can
// miss as an outer contour and match as a hole.
TEST(WorldViewFaceToolsTest, SharedEdgesRunOppositeOnOuterContoursAndAlongOnHoles)
{
    const CContour square = Contour({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    struct Row {
        const char* name;
        CContour other;
        BOOL hole;
        BOOL found;
        CVector3 a, b;
    };
    // In the rows that match, the edge is the one closing the second contour, from its last vertex
    // back to its first, so a search that stopped at the last vertex would miss it. The near rows
    // bracket the tolerance: offsets of 0.0005 and 0.0009 still match and 0.002 does not. The
    // points returned are the second contour's own, such as 1.0005, and are not snapped to the
    // square.
    const Row rows[] = {
        // The right-hand neighbour runs (1,1) -> (1,0) where the square runs (1,0) -> (1,1); the
    // edge is given in the second contour's vertices, from the first match on.
        {"neighbour", Contour({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}), FALSE, TRUE, {1, 0, 0}, {1, 1, 0}},
        {"within tolerance", Contour({{1.0005, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1.0009, 0}}), FALSE, TRUE,
         {1.0005, 0, 0}, {1, 1.0009, 0}},
        {"beyond tolerance", Contour({{1.002, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}), FALSE, FALSE, {}, {}},
        {"same direction", Contour({{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}}), FALSE, FALSE, {}, {}},
        {"same direction as a hole", Contour({{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}}), TRUE, TRUE, {1, 0, 0},
         {1, 1, 0}},
        {"a corner only", Contour({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}), FALSE, FALSE, {}, {}},
        {"empty", CContour(), FALSE, FALSE, {}, {}},
    };
    for (const Row& row : rows) {
        CVector3 a, b;
        EXPECT_EQ(CWorldView::FindSharedEdge(square, row.other, a, b, row.hole), row.found) << row.name;
        // For a row that expects no edge only the return value is checked; its two points are
        // placeholders.
        if (row.found) {
            EXPECT_EQ(a, row.a) << row.name;
            EXPECT_EQ(b, row.b) << row.name;
        }
    }
    // A hole's contour keeps the outer winding: the edge runs along it.
    const CContour hole = Contour({{1, 0, 0}, {1, 1, 0}, {0.5, 1, 0}});
    // Here the matching edge is the hole's first one, (1,0) to (1,1), the same direction as the
    // square's second edge, so the answer comes back in that order without the wrap that the rows
    // above need.
    CVector3 a, b;
    EXPECT_TRUE(CWorldView::FindSharedEdge(square, hole, a, b, TRUE));
    EXPECT_EQ(a, CVector3(1, 0, 0));
    EXPECT_EQ(b, CVector3(1, 1, 0));
}

// A mapping is three points, each with its texture coordinates, and every other point gets its
// coordinates by expressing it through the two sides that leave the first point.
TEST(WorldViewFaceToolsTest, MappingUvAtIsTheAffineMapAndRefusesThreePointsOnALine)
{
    const TextureMapping m{{{0, 0, 0, 0.0f, 0.0f}, {2, 0, 0, 1.0f, 0.0f}, {2, 4, 0, 1.0f, 2.0f}}};
    // The start values lie outside the expected results, so a call that returned success without
    // writing its outputs would fail the comparisons.
    float u = -1, v = -1;
    // Pa = (0,0), Pb = (2,0), Pc = (2,4): u grows with -x from b..., the affine map.
    ASSERT_TRUE(CWorldView::MappingUvAt(u, v, {1, 2, 0}, m));
    // The point (1,2) is half of the side from (0,0) to (2,4) and nothing of the side to (2,0).
    // Half of that corner's (1, 2) gives u = 0.5 and v = 1.
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // Off the plane: the projection's coordinates.
    ASSERT_TRUE(CWorldView::MappingUvAt(u, v, {1, 2, 7}, m));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    // All three points lie on the diagonal x = y = z. They span no plane, so there is no unique
    // pair of coordinates to solve for and the function must report failure instead of dividing by
    // zero.
    const TextureMapping line{{{0, 0, 0, 0.0f, 0.0f}, {1, 1, 1, 1.0f, 0.0f}, {2, 2, 2, 1.0f, 1.0f}}};
    EXPECT_FALSE(CWorldView::MappingUvAt(u, v, {1, 0, 0}, line));
}

// Two faces of a unit cube meeting at the edge x = 1, z = 0..1 at y = 0: the front (z = 1)
// and the right face (x = 1), both wound counter-clockwise from outside.
struct CubeCorner {
    // The front runs the common edge from (1,0,1) to (1,1,1), and the right face closes its
    // contour from (1,1,1) back to (1,0,1). That opposite order is what makes the two outer
    // contours count as neighbours.
    std::unique_ptr<CFace> front = BuildFace({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    std::unique_ptr<CFace> right = BuildFace({{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}});
};

TEST(WorldViewFaceToolsTest, AMappingContinuesAcrossAFoldedEdgeWithoutASeam)
{
    CScopedModelGlobals globals;
    CubeCorner cube;
    // The front's texture: u along x, v along y, two repeats per unit.
    cube.front->m_pMapping = std::make_unique<TextureMapping>(
        TextureMapping{{{0, 0, 1, 0.0f, 0.0f}, {1, 0, 1, 2.0f, 0.0f}, {1, 1, 1, 2.0f, 2.0f}}});
    cube.front->m_appearance.color = {10, 20, 30};
    // The receiving face comes first and the giving face second. Swapping them would compile,
    // since both are faces, and would copy the wrong way.
    ASSERT_TRUE(CWorldView::CopyAppearanceAcrossEdge(*cube.right, *cube.front));
    EXPECT_EQ(cube.right->m_appearance.color, (CColorRGB{10, 20, 30}));
    ASSERT_TRUE(cube.right->m_pMapping);
    // The shared vertices keep the front's coordinates; the texture runs on along -z.
    const struct {
        CVector3 p;
        float u, v;
    } expected[] = {{{1, 0, 1}, 2.0f, 0.0f}, {{1, 1, 1}, 2.0f, 2.0f}, {{1, 0, 0}, 4.0f, 0.0f}, {{1, 1, 0}, 4.0f, 2.0f},
                    {{1, 0.5, 0.5}, 3.0f, 1.0f}};
    // The right face is treated as if it were unfolded into the front's plane, so going one unit
    // along -z counts like one more unit along x. At two repeats per unit, u goes from 2 at the
    // edge to 4 at z = 0. The middle point, half a unit past the edge and half a unit up, gets u =
    // 2 + 0.5 * 2 = 3 and v = 0.5 * 2 = 1.
    for (const auto& e : expected) {
        float u = 0, v = 0;
        ASSERT_TRUE(CWorldView::MappingUvAt(u, v, e.p, *cube.right->m_pMapping));
        EXPECT_NEAR(u, e.u, 1e-5) << e.p.x << "," << e.p.y << "," << e.p.z;
        EXPECT_NEAR(v, e.v, 1e-5) << e.p.x << "," << e.p.y << "," << e.p.z;
    }
    // Faces without a shared edge receive nothing.
    auto far = BuildFace({{5, 5, 5}, {6, 5, 5}, {6, 6, 5}});
    // The colour is compared as well as the return value, because a refusal must come before
    // anything is written to the target.
    EXPECT_FALSE(CWorldView::CopyAppearanceAcrossEdge(*far, *cube.front));
    EXPECT_EQ(far->m_appearance.color, CColorRGB{});
}

TEST(WorldViewFaceToolsTest, ADegenerateSourceMappingLeavesTheTargetsMappingAndCopiesTheRest)
{
    CScopedModelGlobals globals;
    CubeCorner cube;
    // The target starts with a mapping of its own, which is compared as a whole after the copy, so
    // even one changed coordinate would show.
    const TextureMapping own{{{1, 0, 1, 0.5f, 0.5f}, {1, 0, 0, 0.7f, 0.5f}, {1, 1, 0, 0.7f, 0.9f}}};
    cube.right->m_pMapping = std::make_unique<TextureMapping>(own);
    // These three points all have y = 0 and z = 1, so they define no affine map that could be
    // continued. The edge itself is shared, which is why the copy still succeeds and colour and
    // mask go across.
    cube.front->m_pMapping = std::make_unique<TextureMapping>(
        TextureMapping{{{0, 0, 1, 0.0f, 0.0f}, {0.5, 0, 1, 1.0f, 0.0f}, {1, 0, 1, 2.0f, 0.0f}}});
    cube.front->m_appearance.color = {200, 0, 0};
    cube.front->m_appearance.mask = {1, 2, 3, 4, 5, 6, 7, 8};
    cube.front->m_appearance.maskOn = 1;
    ASSERT_TRUE(CWorldView::CopyAppearanceAcrossEdge(*cube.right, *cube.front));
    EXPECT_EQ(*cube.right->m_pMapping, own);
    EXPECT_EQ(cube.right->m_appearance.color, (CColorRGB{200, 0, 0}));
    EXPECT_EQ(cube.right->m_appearance.maskOn, 1);
    EXPECT_EQ(cube.right->m_appearance.mask, cube.front->m_appearance.mask);
    // A degenerate edge leaves it too.
    CWorldView::ContinueMappingAcrossEdge(*cube.right, *cube.front, {1, 0, 1}, {1, 0, 1});
    EXPECT_EQ(*cube.right->m_pMapping, own);
}

TEST(WorldViewFaceToolsTest, TheMovingTextureIsCopiedWhenRunningAndStoppedOtherwise)
{
    CScopedModelGlobals globals;
    CubeCorner cube;
    // The speeds and the running flag are separate: the speeds are set first and m_motion2 then
    // marks the texture as running. The copy has to carry both.
    SetFaceMotionSpeeds(*cube.front, 0.25f, -0.5f);
    cube.front->m_motion2 = 1;
    ASSERT_TRUE(CWorldView::CopyAppearanceAcrossEdge(*cube.right, *cube.front));
    EXPECT_EQ(cube.right->m_motion2, 1);
    EXPECT_FLOAT_EQ(GetFaceMotionU(*cube.right), 0.25f);
    EXPECT_FLOAT_EQ(GetFaceMotionV(*cube.right), -0.5f);
    // Only the flag is cleared here, while the speeds set above stay as they are. The second copy
    // must therefore go by the flag, and must overwrite the 1 that the first copy left on the
    // right face.
    cube.front->m_motion2 = 0;
    ASSERT_TRUE(CWorldView::CopyAppearanceAcrossEdge(*cube.right, *cube.front));
    EXPECT_EQ(cube.right->m_motion2, 0);
}

// The flood as the plain walk does it: the first filled entry in list order passes its
// appearance to every entry not yet filled that shares an edge, in list order.
std::vector<std::pair<CFace*, CFace*>> PlainWalk(const std::vector<CFace*>& faces, CFace* start)
{
    // An entry is unfilled, then filled, and then leaves the list once it has passed its
    // appearance on. The start face is the only one that begins as filled.
    struct Entry {
        CFace* face;
        bool filled;
    };
    std::vector<Entry> list;
    for (CFace* f : faces)
        list.push_back({f, f == start});
    std::vector<std::pair<CFace*, CFace*>> plan;
    // Each round removes one entry, so the loop ends after at most as many rounds as there are
    // faces. It stops earlier when no filled entry is left, and faces that cannot be reached from
    // the start then stay out of the plan.
    for (;;) {
        // The next giver is the first filled entry by list position, not the one filled longest
        // ago. With A, B, C, D in a row and C as start, C fills B and D; B comes before D in the
        // list and fills A; then A has its turn before D. The plan is B from C, D from C, A from
        // B.
        auto it = std::find_if(list.begin(), list.end(), [](const Entry& e) { return e.filled; });
        if (it == list.end())
            break;
        // The face is copied out first because the erase invalidates the iterator. Erasing the
        // giver before the scan also keeps it from being compared with itself.
        CFace* s = it->face;
        list.erase(it);
        for (Entry& e : list) {
            CVector3 a, b;
            // A face that is already filled keeps its first giver, so each face receives at most
            // once even when several neighbours touch it.
            if (e.filled)
                continue;
            // Two outer contours must run the edge in opposite directions. When one side is a
            // hole, whether the giver's or the receiver's, the edge has to run the same way, hence
            // TRUE in both hole loops. Two holes are not compared with each other.
            bool shared = CWorldView::FindSharedEdge(s->m_outer, e.face->m_outer, a, b, FALSE);
            for (const CHole* h : s->m_holes)
                shared = shared || CWorldView::FindSharedEdge(h->m_contour, e.face->m_outer, a, b, TRUE);
            for (const CHole* h : e.face->m_holes)
                shared = shared || CWorldView::FindSharedEdge(s->m_outer, h->m_contour, a, b, TRUE);
            if (shared) {
                // The entry is marked at once, but it becomes a giver only in a later round, so
                // the pairs of one giver stay together and in list order.
                e.filled = true;
                plan.emplace_back(e.face, s);
            }
        }
    }
    // Each pair holds the receiver first and the giver second. The start face gives but does not
    // appear as a receiver.
    return plan;
}

TEST(WorldViewFaceToolsTest, TheIndexedFloodGivesEveryFaceItsAppearanceFromTheSameFaceInTheSameOrder)
{
    CScopedModelGlobals globals;
    // A cube, and a 6 x 5 grid of quads in a shuffled list order with two gaps.
    std::unique_ptr<CFacesetNode> box = MakeBoxFaceset({0, 0, 0}, {1, 1, 1});
    // The vector only borrows the pointers; the faces belong to the box, which has to outlive both
    // plans.
    std::vector<CFace*> cube(box->GetFaces().begin(), box->GetFaces().end());
    for (size_t s = 0; s < cube.size(); ++s)
        EXPECT_EQ(CWorldView::PlanObjectFill(cube, cube[s]), PlainWalk(cube, cube[s])) << "cube from " << s;

    // One vector owns the faces and the other holds the order that is shuffled. When the owning
    // vector grows it moves its pointers and not the faces, so the addresses already stored in the
    // grid stay valid.
    std::vector<std::unique_ptr<CFace>> owned;
    std::vector<CFace*> grid;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            if ((i == 2 && j == 1) || (i == 4 && j == 3))
                continue;
            owned.push_back(BuildFace({{double(i), double(j), 0}, {i + 1.0, double(j), 0}, {i + 1.0, j + 1.0, 0},
                                       {double(i), j + 1.0, 0}}));
            grid.push_back(owned.back().get());
        }
    // The fixed seed makes a failing order come back on the next run. The shuffle matters because
    // the choice of giver depends on list position, which a tidy row by row order would hardly
    // exercise.
    std::mt19937 random(7);
    std::shuffle(grid.begin(), grid.end(), random);
    for (size_t s : {size_t(0), size_t(5), grid.size() - 1}) {
        const auto plan = CWorldView::PlanObjectFill(grid, grid[s]);
        EXPECT_EQ(plan, PlainWalk(grid, grid[s])) << "grid from " << s;
        // The grid has 30 - 2 = 28 quads and the gaps do not split it, so the plan must hold 27
        // pairs: every quad except the start.
        EXPECT_EQ(plan.size(), grid.size() - 1);
    }
}

TEST(WorldViewFaceToolsTest, FillObjectCollectsGroupsButNotChildObjectsOrPictures)
{
    CScopedModelGlobals globals;
    CPositNode object;
    CFacesetNode* own = Link(&object, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    auto group = std::make_unique<CGroupNode>();
    Link(group.get(), BuildFaceset({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
    Link(&object, std::move(group));
    CPositNode* child = Link(&object, MakePosit());
    Link(child, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    CPictureNode* picture = Link(&object, MakePicture());
    Link(picture, BuildFaceset({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}));
    std::vector<CFace*> faces;
    CWorldView::CollectObjectFaces(faces, &object);
    // The count is six faces of the object's own box plus the one triangle inside the group. The
    // child object's box and the picture's triangle would raise it to 14 if the walk went into
    // them.
    ASSERT_EQ(faces.size(), 7u);
    // The object's own face set is linked before the group, so its first face must lead the list.
    // The order matters because the flood chooses its givers by list position.
    EXPECT_EQ(faces.front(), own->GetFaces().GetHead());
}

// ---- Commands on a view without a render thread ----------------------------------------------

class CHintLog : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        // The value -1 stands for a hint that brings no record or is of another kind. The cast is
        // right only for the record type that belongs to the hint, so each kind is tested before
        // its pointer is read.
        int code = -1;
        if (lHint == kHintCamera && pHint)
            code = static_cast<const CameraHintRecord*>(pHint)->nCode;
        if (lHint == kHintPicture && pHint)
            code = static_cast<const PictureHintRecord*>(pHint)->nCode;
        // The code is copied out during the call, so the log does not depend on the sender's
        // record afterwards.
        hints.emplace_back(int(lHint), code);
    }
    std::vector<std::pair<int, int>> hints;
};

// The view is added to a document but its OnCreate is not called, so commands run directly on the
// calling thread. A second view records the hints that the commands send. Picks work because the
// settings they read are filled in by hand.
class WorldViewCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CWinApp>();
        m_doc = std::make_unique<CKvaDoc>();
        ASSERT_TRUE(m_doc->NewDocument());
        m_view = new CWorldView;
        m_doc->AddView(m_view);
        m_doc->AddView(&m_log);
        // The lock is held to the end of SetUp, so the settings change as one unit. The camera
        // stands at z = 10 and looks along -z, and with a view of 200 x 100 the pixel (100, 50) is
        // the ray through the origin. The tests place their targets on that ray.
        std::lock_guard lock(m_view->GetLock());
        m_view->m_settings.camera = {{0, 0, 10}, kUnitX, kUnitY, kUnitZ};
        m_view->m_settings.width = 200;
        m_view->m_settings.height = 100;
        m_view->m_settings.fov = 1.0;
    }
    void TearDown() override
    {
        // The undo log is emptied while the document and its scene still exist, and the manager
        // can be null if none is current.
        if (CUndoManager* log = GetCurrentUndoManager())
            log->Clear();
        // Both views leave the document before it goes. The hint log is a member of the fixture
        // and must not be deleted, while the 3D view was made with new and is deleted here, after
        // the document has let go of it.
        m_doc->RemoveView(&m_log);
        m_doc->RemoveView(m_view);
        delete m_view;
        m_doc.reset();
        m_app.reset();
    }
    CRootNode* Root() { return m_doc->GetSceneRoot(); }
    void SetDropCamera(const CFrame& camera)
    {
        std::lock_guard lock(m_view->GetLock());
        m_view->m_settings.camera = camera;
    }
    // Nodes linked by the builders take the root's live flag, so that their edits are recorded.
    void MakeLive() { Root()->SetLive(1); }
    UINT Undos() { return GetCurrentUndoManager() ? GetCurrentUndoManager()->GetUndoCount() : 0; }

    // Members are destroyed in reverse order, so the profile and the model globals are set up
    // before the application and the document and outlast them.
    CPrivateProfile m_profile;
    CScopedModelGlobals m_globals;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CKvaDoc> m_doc;
    CWorldView* m_view = nullptr;
    CHintLog m_log;
};

TEST_F(WorldViewCommandsTest, TheTooltipNamesTheOwnerAndItsLinkWithin79Characters)
{
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    CPositNode* crate = Link<CPositNode>(room, MakeNamedPosit("Crate"));
    Link(crate, MakeBoxFaceset({-1, -1, -1}, {1, 1, 1}));
    crate->SetUrl("http://example.org/crate", "the crate's page");
    ASSERT_TRUE(m_view->PickAt(100, 50, FALSE));
    EXPECT_EQ(m_view->GetToolTipText(), QStringLiteral("Crate, link to 'the crate's page'"));
    EXPECT_EQ(m_view->GetPickedUrl(), QStringLiteral("http://example.org/crate"));
    // The fixed part of the link, the comma, the words and both quotes, takes 12 characters. A
    // name of 67 leaves exactly room for it, 67 + 12 = 79, with the link's text cut to nothing. A
    // name of 68 would need 80, so the whole link is dropped and not cut in the middle. A name
    // longer than 79 is itself cut.
    const struct {
        std::string name;
        QString expected;
    } rows[] = {
        {std::string(79, 'n'), QString(79, QLatin1Char('n'))},
        {std::string(90, 'n'), QString(79, QLatin1Char('n'))},
        {std::string(68, 'n'), QString(68, QLatin1Char('n'))},
        {std::string(67, 'n'), QString(67, QLatin1Char('n')) + QStringLiteral(", link to ''")},
        {"", QStringLiteral("Unknown, link to '0123456789'")},
    };
    crate->SetUrl("u", "0123456789");
    for (const auto& row : rows) {
        // The name changes without a new pick, so the tooltip must be built from the picked node
        // at each call and not stored at the time of the pick.
        crate->SetName(row.name);
        EXPECT_EQ(m_view->GetToolTipText(), row.expected) << row.name.size();
        EXPECT_LE(m_view->GetToolTipText().size(), 79);
    }
    // Without a link the name alone; nothing picked: no tooltip.
    crate->SetName("Crate");
    crate->SetUrl(std::nullopt, std::nullopt);
    EXPECT_EQ(m_view->GetToolTipText(), QStringLiteral("Crate"));
    EXPECT_TRUE(m_view->GetPickedUrl().isEmpty());
    // The corner ray passes beside the box. A pick that hits nothing must also forget the earlier
    // hit, or the tooltip would go on naming the crate.
    ASSERT_FALSE(m_view->PickAt(0, 0, FALSE));
    EXPECT_TRUE(m_view->GetToolTipText().isEmpty());
}

TEST_F(WorldViewCommandsTest, CameraDuplicateAndDeleteSendTheirHintsAndDeleteIsUndoneWithoutItsActiveState)
{
    // The raw pointer is handed to the tree by AddChild, so the test does not delete it. It stays
    // usable for the searches below, also while the undo log holds the removed camera.
    auto* camera = new CCameraNode;
    camera->SetName("Door");
    camera->SetFrame({{0, 1, 5}, kUnitX, kUnitY, kUnitZ});
    AddChild(Root(), camera);
    MakeLive();
    m_doc->SetActiveCamera(camera);
    m_doc->SetCurrentNode(Root());
    CCmdUI ui;
    ui.m_nID = ID_CAMERA_DELETE;
    m_view->OnUpdateCameraActive(&ui);
    EXPECT_TRUE(ui.m_bEnabled);

    m_log.hints.clear();
    m_view->OnCameraDuplicate();
    ASSERT_EQ(m_log.hints.size(), 1u);
    // Duplicating sends only the added hint and no activation, so the Door camera stays active and
    // is the one that the delete below removes.
    EXPECT_EQ(m_log.hints[0], std::make_pair(int(kHintCamera), int(kCameraAdded)));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_CREATE_CAMERA));

    m_log.hints.clear();
    m_view->OnCameraDelete();
    ASSERT_EQ(m_log.hints.size(), 2u);
    // The switch to the free camera is announced before the removal, so views have left the camera
    // by the time they hear that it is gone.
    EXPECT_EQ(m_log.hints[0], std::make_pair(int(kHintCamera), int(kCameraActivated)));
    EXPECT_EQ(m_log.hints[1], std::make_pair(int(kHintCamera), int(kCameraRemoved)));
    EXPECT_TRUE(m_doc->GetActiveCamera() != nullptr && m_doc->GetActiveCamera()->IsFree());
    EXPECT_EQ(Root()->GetChildren().Find(camera), -1);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_REMOVE_CAMERA));
    GetCurrentUndoManager()->Undo();
    // Undo puts the same node back, since it is found by its address, but the free camera stays
    // active: which camera is active is not part of the undo step.
    EXPECT_NE(Root()->GetChildren().Find(camera), -1);
    EXPECT_TRUE(m_doc->GetActiveCamera()->IsFree());
    // The free camera cannot be renamed or deleted.
    CCmdUI off;
    m_view->OnUpdateCameraActive(&off);
    EXPECT_FALSE(off.m_bEnabled);
}

TEST_F(WorldViewCommandsTest, PictureCommandsPinPlayOrderSoundAndDelete)
{
    CPositNode* room = Link<CPositNode>(Root(), MakePosit());
    // The frame starts at (-1,-1,0) and doubles x and y, so the unit square covers -1 to 1 on both
    // axes. Its z of 1 becomes 0.05, just in front of the origin and under the centre pixel.
    CPictureNode* picture = Link(room, MakePicture({{-1, -1, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0.05}}));
    Link(picture, BuildFaceset({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}));
    MakeLive();
    ASSERT_TRUE(m_view->PickAt(100, 50, TRUE));
    ASSERT_EQ(m_view->GetPickedPicture(), picture);

    m_view->OnPicturePin();
    EXPECT_EQ(picture->GetPinned(), 1);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_PIN_PICTURE));
    // The same command toggles the state, and each direction names its own undo step.
    m_view->OnPicturePin();
    EXPECT_EQ(picture->GetPinned(), 0);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_UNPIN_PICTURE));

    // A still picture has no play order; a movie takes one without a hint.
    CCmdUI order;
    order.m_nID = ID_PICTURE_PLAY_BACKWARD;
    m_view->OnUpdatePicturePlayOrder(&order);
    EXPECT_FALSE(order.m_bEnabled);
    const UINT before = Undos();
    // The command is called even though its menu entry is disabled, because it must refuse a still
    // picture by itself and leave no undo step.
    m_view->OnPicturePlayOrder(ID_PICTURE_PLAY_BACKWARD);
    EXPECT_EQ(Undos(), before);
    // A single appended frame, even with a null handle, is enough to turn the still picture into a
    // movie for the play order commands.
    picture->AppendFrameHandle(nullptr);
    m_log.hints.clear();
    m_view->OnPicturePlayOrder(ID_PICTURE_PLAY_BACKWARD);
    EXPECT_EQ(picture->GetPlayOrder(), 1);
    EXPECT_TRUE(m_log.hints.empty());
    CCmdUI checked;
    checked.m_nID = ID_PICTURE_PLAY_BACKWARD;
    m_view->OnUpdatePicturePlayOrder(&checked);
    EXPECT_TRUE(checked.m_bEnabled);
    EXPECT_EQ(checked.m_nCheck, 1);

    // Attach Sound through the dialog seam: the same file in another case changes nothing.
    QTemporaryDir folder;
    const std::string bell = folder.filePath(QStringLiteral("bell.wav")).toStdString();
    {
        // The stream is a temporary, so the file is closed at the end of the statement and
        // complete before the commands use it.
        const std::string bytes = MakeWaveFile(1, 8000, 16, 800);
        std::ofstream(bell, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The sound dialog, scripted: it answers the file, or none.
    QString answer = QString::fromStdString(bell);
    CScriptedDialogs dialogs;
    // Each call queues one answer and must come before the command that opens the dialog. The
    // answer is captured by reference, so what counts is its value when the dialog runs.
    const auto expectSound = [&] {
        dialogs.Expect(IDD_SOUND, [&](CDialog& dialog) {
            static_cast<CSoundDialog&>(dialog).m_strSoundFile = answer;
            return static_cast<int>(IDOK);
        });
    };
    expectSound();
    m_view->OnPictureAttachSound();
    EXPECT_EQ(picture->GetSound(), std::optional<std::string>(bell));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_ATTACH_SOUND));
    const UINT attached = Undos();
    answer = answer.toUpper();
    expectSound();
    m_view->OnPictureAttachSound();
    EXPECT_EQ(Undos(), attached);
    SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
    SoundTesting::ClearLog();
    m_view->OnPicturePlaySound();
    const std::vector<std::string> log = SoundTesting::Log();
    // The logged path has the original case, which also shows that the upper-case answer did not
    // replace the attached one.
    EXPECT_NE(std::find(log.begin(), log.end(), "playsound " + bell), log.end());
    // An empty answer detaches the sound. The picture then holds no value at all, which is not the
    // same as an empty file name.
    answer.clear();
    expectSound();
    m_view->OnPictureAttachSound();
    EXPECT_FALSE(picture->GetSound().has_value());
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_DETACH_SOUND));
    EXPECT_EQ(dialogs.Remaining(), 0u);

    m_log.hints.clear();
    m_view->OnPictureDelete();
    EXPECT_EQ(room->GetChildren().Find(picture), -1);
    ASSERT_EQ(m_log.hints.size(), 1u);
    EXPECT_EQ(m_log.hints[0], std::make_pair(int(kHintPicture), 1));
    GetCurrentUndoManager()->Undo();
    EXPECT_NE(room->GetChildren().Find(picture), -1);
}

TEST_F(WorldViewCommandsTest, CutGivesTheClipboardObjectItsWorldPlacementAndMakesTheOwnerCurrent)
{
    // A room moved and scaled; the object inside it.
    CPositNode* room = Link<CPositNode>(Root(), MakePosit({{5, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));
    // The crate's world origin is 5 + 2 * (-2.5) = 0 and its x axis has length 2, so its box
    // reaches from -1 to 1 around the origin and the centre pixel hits it.
    CPositNode* crate = Link<CPositNode>(room, MakeNamedPosit("Crate", {{-2.5, 0, 0}, kUnitX, kUnitY, kUnitZ}));
    Link(crate, MakeBoxFaceset({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}));
    MakeLive();
    ASSERT_TRUE(m_view->PickAt(100, 50, FALSE));
    m_doc->SetCurrentNode(crate);
    // The placement has to be read before the cut, while the crate still hangs under the room.
    // Afterwards its own frame must carry the room's shift and scale, or a paste elsewhere would
    // put it at -2.5 in half the size.
    const CFrame world = GetWorldTransform(crate);
    m_log.hints.clear();
    m_view->OnFaceCut();
    EXPECT_EQ(room->GetChildren().Find(crate), -1);
    auto* clip = dynamic_cast<CPositNode*>(m_doc->GetClipboardObject());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetTransform().O, world.O);
    EXPECT_EQ(clip->GetTransform().X, world.X);
    EXPECT_EQ(m_doc->GetCurrentNode(), room);
    ASSERT_EQ(m_log.hints.size(), 2u);
    EXPECT_EQ(m_log.hints[0].first, int(kHintCurrentNode));
    EXPECT_EQ(m_log.hints[1].first, int(kHintStructure));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_CUT_OBJECT));
}


TEST_F(WorldViewCommandsTest, DropsAnswerByKindAndHangNewPicturesAndMoviesSizedFromTheirFirstImage)
{
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.bmp")), second = folder.filePath(QStringLiteral("second.bmp"));
    QImage(64, 32, QImage::Format_RGB32).save(first);
    QImage(16, 16, QImage::Format_RGB32).save(second);
    CPositNode* room = Link<CPositNode>(Root(), MakeNamedPosit("Room"));
    Link(room, BuildFaceset({{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}}));
    // The crate stands at (30,30), away from the centre ray, so drops at the centre land on the
    // room's wall.
    CPositNode* crate = Link<CPositNode>(room, MakeNamedPosit("Crate", {{30, 30, 0}, kUnitX, kUnitY, kUnitZ}));
    Link(crate, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
    MakeLive();
    QWidget source;
    const QPoint centre(100, 50);
    // Each call builds a new drag object that lives until the end of the full statement, so the
    // raw pointer taken from it is valid for just that one call.
    auto drag = [&](int kind, const QString& path, CSceneNode* node = nullptr) {
        CDragData data;
        data.pNode = node;
        return std::make_unique<CDragImage>(&source, kind, QStringLiteral("Sunset"), path, QPoint(0, 0), QImage(),
                                            data, FALSE);
    };
    // The answers by kind.
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropScene, QString()).get()), DROP_REFUSED);
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropScene, first).get()), DROP_COPY);
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropShape, first).get()), DROP_REFUSED);
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropCamera, first).get()), DROP_REFUSED);
    EXPECT_EQ(m_view->OnQueryDrop(QPoint(0, 0) + QPoint(-500, -500), drag(kDropPicture, first).get()), DROP_REFUSED);
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropPicture, first).get()), DROP_COPY);
    // An object of the scene moves (3), unless it would land on itself.
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropObject, QString(), crate).get()), DROP_MOVE);
    // The wall under the cursor belongs to the room, so moving the room there would make it its
    // own parent.
    EXPECT_EQ(m_view->OnQueryDrop(centre, drag(kDropObject, QString(), room).get()), DROP_REFUSED);

    // A picture: sized 64 x 32 pixels at 256 a unit, named, one step, hint 11 code 0.
    m_log.hints.clear();
    m_view->OnDoDrop(centre, drag(kDropPicture, first).get());
    CPictureNode* picture = nullptr;
    for (CSceneNode* child : room->GetChildren())
        if (child->GetType() == kNodePicture)
            picture = static_cast<CPictureNode*>(child);
    ASSERT_NE(picture, nullptr);
    double size[3];
    CWorldView::GetPictureSize(size, picture);
    // The expected size is 64 / 256 = 0.25 by 32 / 256 = 0.125 at the default resolution. It is
    // computed from the settings so that the check follows them.
    EXPECT_NEAR(size[0], 64.0 / CWorldView::s_dPictureXppm, 1e-9);
    EXPECT_NEAR(size[1], 32.0 / CWorldView::s_dPictureYppm, 1e-9);
    EXPECT_EQ(picture->GetName(), std::optional<std::string>("Sunset"));
    EXPECT_EQ(picture->GetFrameCount(), 0);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoNameId(0), uint32_t(IDS_UNDO_PLACE_PICTURE));
    EXPECT_EQ(m_log.hints.back(), std::make_pair(int(kHintPicture), 0));

    // A movie: one name a line; text after the last line feed and empty lines are not frames.
    SetDropCamera({{-20, 0, 10}, kUnitX, kUnitY, kUnitZ});
    // The text splits into first, an empty line, second, first, and a last name without a line
    // feed. Three frames remain, and the movie is 64 pixels wide because its first frame is,
    // although the second image is only 16.
    const QString lines = first + QStringLiteral("\n\n") + second + QStringLiteral("\n") + first +
                          QStringLiteral("\n") + second;
    m_view->OnDoDrop(centre, drag(kDropMovie, lines).get());
    CPictureNode* movie = nullptr;
    for (CSceneNode* child : room->GetChildren())
        if (child->GetType() == kNodePicture && child != picture)
            movie = static_cast<CPictureNode*>(child);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetFrameCount(), 3);
    CWorldView::GetPictureSize(size, movie);
    EXPECT_NEAR(size[0], 64.0 / CWorldView::s_dPictureXppm, 1e-9);
    // The name is made unique.
    ASSERT_TRUE(movie->GetName());
    EXPECT_NE(*movie->GetName(), "Sunset");
    // An unreadable image changes nothing.
    const int undos = GetCurrentUndoManager()->GetUndoCount();
    m_view->OnDoDrop(centre, drag(kDropPicture, folder.filePath(QStringLiteral("missing.bmp"))).get());
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undos);
}


TEST_F(WorldViewCommandsTest, AnObjectFromAFileStandsOnTheFaceDroppedOnAndOneWithoutAPlaceChangesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chair.vcd"));
    {
        CPositNode chair;
        chair.SetFrame(kIdentityFrame);
        chair.SetSavedFrame(kIdentityFrame);
        // The box reaches from y = 0 to y = 1, so the chair's origin is at the middle of its base
        // and can be compared directly with the point on the floor.
        Link(&chair, MakeBoxFaceset({-0.5, 0, -0.5}, {0.5, 1, 0.5}));
        ASSERT_TRUE(SaveObjectFile(&chair, path, FALSE));
    }
    // A floor seen from above.
    CPositNode* room = Link<CPositNode>(Root(), MakeNamedPosit("Room"));
    Link(room, BuildFaceset({{-50, 0, 50}, {50, 0, 50}, {50, 0, -50}, {-50, 0, -50}}));
    MakeLive();
    {
        std::lock_guard lock(m_view->GetLock());
        // The camera's z axis is the world's y, so it looks straight down from (3, 10, -2). The
        // centre pixel meets the floor at (3, 0, -2), which is where the chair must stand.
        m_view->m_settings.camera = {{3, 10, -2}, kUnitX, {0, 0, -1}, kUnitY};
    }
    QWidget source;
    CDragImage drag(&source, kDropObject, QStringLiteral("Chair"), path, QPoint(0, 0), QImage(), CDragData(), FALSE);
    // The drag brings a file path and no scene node, so the answer is a copy; an object already in
    // the scene would be moved.
    EXPECT_EQ(m_view->OnQueryDrop(QPoint(100, 50), &drag), DROP_COPY);
    const int children = room->GetChildren().GetCount();
    m_view->OnDoDrop(QPoint(100, 50), &drag);
    ASSERT_EQ(room->GetChildren().GetCount(), children + 1);
    // The new object is expected at the end of the child list, behind the floor's face set.
    auto* chair = dynamic_cast<CPositNode*>(room->GetChildren().GetTail());
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(chair->GetName(), std::optional<std::string>("Chair"));
    EXPECT_LT(Length(GetWorldTransform(chair).O - CVector3(3, 0, -2)), 1e-6);
    // Nothing under the cursor, or an unreadable file: nothing changes.
    m_view->OnDoDrop(QPoint(-3000, -3000), &drag);
    CDragImage broken(&source, kDropObject, QStringLiteral("Broken"), folder.filePath(QStringLiteral("none.vcd")),
                      QPoint(0, 0), QImage(), CDragData(), FALSE);
    m_view->OnDoDrop(QPoint(100, 50), &broken);
    EXPECT_EQ(room->GetChildren().GetCount(), children + 1);
}

} // namespace
} // namespace vireon::test
