// The scene, shape and object galleries' kinds without the main window: measuring a scene and
// the three camera set-ups, the moving previews' frame rules, the tool tip texts, the preview
// file records, loading an item's scene or shape, the kept-root retries, the current shape,
// opening a shape, and the drops.

#include "gallery/ScenesBar.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "gallery/GalleryBox.h"
#include "gallery/ScenePreview.h"
#include "libs/sceneio/SceneIo.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "platform/base/BinaryIo.h"
#include "renderhost/RenderKitList.h"
#include "renderhost/RenderMesh.h"
#include "res/resource.h"
#include "tests/support/CountingTextureCache.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/ProgramFolder.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

// A face set of one face per contour given.
std::unique_ptr<CFacesetNode> Faces(const std::vector<std::vector<CVector3>>& contours)
{
    // Faces are appended in the order of the contours, so the face count equals the number of
    // contours. The vertices go in as a pointer and a count, and the CFace is handed to the list
    // without being deleted here.
    auto faceset = std::make_unique<CFacesetNode>();
    for (const auto& contour : contours) {
        auto* face = new CFace();
        face->m_outer.SetVertices(static_cast<int32_t>(contour.size()), contour.data(), false);
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}

// Only the origin differs from the identity frame, so the children of this node are shifted by the
// origin and not turned. That keeps the expected bounds easy to add up by hand.
std::unique_ptr<CPositNode> PositAt(const CVector3& origin)
{
    auto posit = std::make_unique<CPositNode>();
    CFrame frame = kIdentityFrame;
    frame.O = origin;
    posit->SetFrame(frame);
    return posit;
}

// Checks all twelve numbers of the frame, the origin and the three axes. One NaN or infinity in
// any of them makes the frame unusable, and std::isfinite rejects both.
bool Finite(const CFrame& f)
{
    for (const CVector3& v : {f.O, f.X, f.Y, f.Z})
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    return true;
}

// Compares each coordinate with an absolute tolerance of 1e-9, for values that come out of sums
// and scaling where the last bits may differ.
void ExpectNear(const CVector3& a, const CVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

// Three levels are nested here to prove that frames add up on the way down. The room at x 10 holds
// an object at z 5, so the object's face is measured at x 10..11 and z 5. The faces are 1 + 2 + 1
// = 4, and both posit nodes count as subobjects, including the nested one.
TEST(ScenePreviewTest, BoundsWalkFacesThroughObjectFramesAndCountSubobjects)
{
    auto root = std::make_unique<CGroupNode>();
    AppendChildUnrecorded(*root, Faces({{{0, 0, 0}, {4, 0, 0}, {4, 0, 2}}}));
    auto room = PositAt({10, 0, 0});
    AppendChildUnrecorded(*room, Faces({{{0, 0, 0}, {0, 3, 0}, {1, 3, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}}));
    auto object = PositAt({0, 0, 5});
    AppendChildUnrecorded(*object, Faces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}));
    // The object must be attached while the room pointer is still ours. The next line moves the
    // room into the root and leaves the pointer empty.
    AppendChildUnrecorded(*room, std::move(object));
    AppendChildUnrecorded(*root, std::move(room));
    CScenePreview preview(root.release());
    preview.ComputeBounds();
    EXPECT_EQ(preview.FaceCount, 4);
    EXPECT_EQ(preview.SubobjectCount, 2);
    // x 0..11, y 0..3, z 0..5.
    ExpectNear(preview.Center, {5.5, 1.5, 2.5});
    // Extent is the horizontal size, here the 11 along x, which is larger than the 5 along z. The
    // vertical size is kept apart as Height, the 3 along y.
    EXPECT_DOUBLE_EQ(preview.Extent, 11);
    EXPECT_DOUBLE_EQ(preview.Height, 3);
}

// Runs each scene through both measuring camera set-ups. A size that can't be measured must keep
// its default, 3000 for Extent and 400 for Height, so that the camera still gets a finite
// position.
TEST(ScenePreviewTest, EmptyFlatAndNonFiniteScenesKeepUsableDefaults)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::vector<CVector3>> contours;
        double extent, height;
        int faces;
    };
    // A vertex with one bad coordinate is skipped whole: in "bad and good" the y of 5 beside the
    // NaN is ignored, so Height is 1 and Extent is 2. The face itself is still counted, as "only
    // bad vertices" shows with 1 face. In "flat" x gives 8, but a y range of zero leaves Height at
    // 400.
    const Case cases[] = {
        {"empty", {}, 3000, 400, 0},
        {"only bad vertices", {{{nan, 0, 0}, {inf, 1, 1}, {0, -inf, 0}}}, 3000, 400, 1},
        {"flat", {{{0, 0, 0}, {8, 0, 0}, {8, 0, 2}}}, 8, 400, 1},
        {"bad and good", {{{0, 0, 0}, {nan, 5, 5}, {2, 1, 0}}}, 2, 1, 1},
    };
    for (const Case& c : cases) {
        auto root = std::make_unique<CGroupNode>();
        if (!c.contours.empty())
            AppendChildUnrecorded(*root, Faces(c.contours));
        // The same root serves both set-ups, 0 for the scene camera and 1 for the object camera.
        // It therefore stays with the unique_ptr and is only lent to the preview.
        for (int kind = 0; kind < 2; ++kind) {
            CScenePreview preview(root.get());
            if (kind == 0)
                SetupSceneCamera(preview);
            else
                SetupObjectCamera(preview);
            // The preview frees its Root when it goes out of scope. Clearing the pointer first
            // leaves the root to the unique_ptr, which would otherwise free it a second time.
            preview.Root = nullptr;
            EXPECT_DOUBLE_EQ(preview.Extent, c.extent) << c.what;
            EXPECT_DOUBLE_EQ(preview.Height, c.height) << c.what;
            EXPECT_EQ(preview.FaceCount, c.faces) << c.what;
            EXPECT_TRUE(Finite(preview.Camera)) << c.what;
        }
    }
}

// Each block builds its own preview and works out the expected frame by the same steps as the
// set-up. The order of those steps matters: turning after the move by the centre would swing the
// centre round as well.
TEST(ScenePreviewTest, CameraSetUps)
{
    // A scene with a camera is seen from it, with its view angle.
    {
        auto root = std::make_unique<CGroupNode>();
        AppendChildUnrecorded(*root, Faces({{{0, 0, 0}, {10, 0, 0}, {10, 4, 10}}}));
        auto camera = std::make_unique<CCameraNode>();
        const CFrame frame{{1, 2, 3}, kUnitX, kUnitY, kUnitZ};
        camera->SetFrame(frame);
        camera->SetViewAngle(0.6);
        // The camera sits one group below the root, so this passes only if the search for a camera
        // goes down into child groups.
        auto holder = std::make_unique<CGroupNode>();
        AppendChildUnrecorded(*holder, std::move(camera));
        AppendChildUnrecorded(*root, std::move(holder));
        CScenePreview preview(root.release());
        // PreviewMotion is shared by all previews and keeps its values between them. Clearing the
        // flag first makes the check below prove that the set-up itself turned it on.
        PreviewMotion().bZoomOut = false;
        SetupSceneCamera(preview);
        EXPECT_EQ(preview.Camera, frame);
        EXPECT_DOUBLE_EQ(preview.FieldOfView, 0.6);
        EXPECT_TRUE(PreviewMotion().bZoomOut);
    }
    // Without one: the computed point turned -0.3 rad, then moved by the centre.
    {
        auto root = std::make_unique<CGroupNode>();
        AppendChildUnrecorded(*root, Faces({{{0, 0, 0}, {14, 0, 0}, {14, 9, 4}}}));
        CScenePreview preview(root.release());
        SetupSceneCamera(preview);
        // The width decides here: 14 / 7 = 2 is less than 5 * 9 / 9 = 5, so the distance is 2 /
        // 0.375, about 5.33. The camera starts at y -0.2 * 9 = -1.8 before the centre (7, 4.5, 2)
        // is added.
        const double d = std::min(14 / 7.0, 5 * 9 / 9.0) / 0.375;
        CFrame want = kIdentityFrame;
        want.O = {0, -0.2 * 9, d};
        want.TurnAboutY(-0.3);
        want.O += CVector3{7, 4.5, 2};
        EXPECT_EQ(preview.Camera, want);
        EXPECT_DOUBLE_EQ(preview.FieldOfView, 0.375);
    }
    // An object: max(Extent, Height) / FieldOfView * 1.2, turned -0.3 rad.
    {
        auto root = std::make_unique<CGroupNode>();
        AppendChildUnrecorded(*root, Faces({{{0, 0, 0}, {2, 0, 0}, {2, 3, 1}}}));
        CScenePreview preview(root.release());
        PreviewMotion().bZoomOut = false;
        SetupObjectCamera(preview);
        CFrame want = kIdentityFrame;
        // The object is taller than wide, so its Height of 3 beats its Extent of 2, and the
        // distance is 3 / 0.375 * 1.2 = 9.6.
        want.O = {0, 0, 3 / 0.375 * 1.2};
        want.TurnAboutY(-0.3);
        want.O += CVector3{1, 1.5, 0.5};
        EXPECT_EQ(preview.Camera, want);
        EXPECT_TRUE(PreviewMotion().bZoomOut);
    }
    // A shape: (0, 0, 45) turned -0.55 about X and 0.85 about Y; nothing measured.
    {
        // This preview has no root at all, which the shape set-up must accept because its camera
        // position is fixed. An Extent still at 3000 shows that no measuring took place.
        CScenePreview preview;
        SetupShapeCamera(preview);
        CFrame want = kIdentityFrame;
        want.O = {0, 0, 45};
        // The turn about X must come before the turn about Y. Rotations about different axes don't
        // commute, so swapping these two lines would give another frame.
        want.TurnAboutX(-0.55);
        want.TurnAboutY(0.85);
        EXPECT_EQ(preview.Camera, want);
        EXPECT_DOUBLE_EQ(preview.Extent, 3000);
        EXPECT_DOUBLE_EQ(preview.FieldOfView, 0.375);
    }
}

// The step functions are called directly, without a window or a timer. Their progress lives in the
// shared PreviewMotion, so each block first sets the values it depends on and doesn't rely on what
// an earlier test left behind.
TEST(ScenePreviewTest, FrameRules)
{
    // Scenes zoom out until the camera is far, then in until it is near.
    {
        CScenePreview preview;
        preview.Extent = 10;
        preview.Height = 3;
        // The camera starts 1 away from the axis. With an Extent of 10 and a FieldOfView of 0.375
        // that is a ratio of 0.0375, already below the near limit, so the zoom has to begin
        // outwards.
        preview.Camera.O = {0, -1, 1};
        PreviewMotion().bZoomOut = true;
        bool turnedIn = false, turnedOut = false;
        for (int i = 0; i < 4000; ++i) {
            // The direction is read before the step, so that comparing it with the value
            // afterwards finds the very frame in which the step reversed it.
            const bool before = PreviewMotion().bZoomOut;
            StepSceneFrame(preview);
            const CVector3 pivot{0, -1, 0};
            const CVector3 offset = preview.Camera.O - pivot;
            // The measure is the horizontal distance times the view angle over the scene's size,
            // so the limits hold for scenes of any size. With an Extent of 10 and a FieldOfView of
            // 0.375, 1.2 is passed at a distance of 32 and 0.04 at about 1.07. The y of the pivot
            // plays no part, since only x and z enter.
            const double q = std::hypot(offset.x, offset.z) * preview.FieldOfView / preview.Extent;
            if (before && !PreviewMotion().bZoomOut) {
                EXPECT_GT(q, 1.2);
                turnedIn = true;
            }
            if (!before && PreviewMotion().bZoomOut) {
                EXPECT_LT(q, 0.04);
                turnedOut = true;
            }
            EXPECT_TRUE(Finite(preview.Camera));
        }
        // The limits above are checked only in frames where the direction changes. Without these
        // two flags the test would also pass if the camera never turned round within the 4000
        // steps.
        EXPECT_TRUE(turnedIn);
        EXPECT_TRUE(turnedOut);
    }
    // Objects sway between -0.025 and +0.025, shapes between -0.075 and +0.075.
    {
        // Step and rate are set as a pair, because the rate is carried on from frame to frame and
        // the limits reached depend on where both begin.
        PreviewMotion().nObjectStep = 49;
        PreviewMotion().dObjectRate = 0;
        PreviewMotion().nShapeStep = 49;
        PreviewMotion().dShapeRate = 0;
        CScenePreview object, shape;
        object.Camera.O = {0, 0, 10};
        shape.Camera.O = {0, 0, 45};
        // The lows start above and the highs below any rate expected here, so the first frame
        // replaces all four. The checks after the loop then show both that each limit is reached
        // and that it isn't passed.
        double objectLow = 1, objectHigh = -1, shapeLow = 1, shapeHigh = -1;
        for (int i = 0; i < 1000; ++i) {
            StepObjectFrame(object);
            StepShapeFrame(shape);
            objectLow = std::min(objectLow, PreviewMotion().dObjectRate.load());
            objectHigh = std::max(objectHigh, PreviewMotion().dObjectRate.load());
            shapeLow = std::min(shapeLow, PreviewMotion().dShapeRate.load());
            shapeHigh = std::max(shapeHigh, PreviewMotion().dShapeRate.load());
        }
        EXPECT_NEAR(objectHigh, 0.025, 1e-9);
        EXPECT_NEAR(objectLow, -0.025, 1e-9);
        EXPECT_NEAR(shapeHigh, 0.075, 1e-9);
        EXPECT_NEAR(shapeLow, -0.075, 1e-9);
    }
    // A shape shows its own colours for 69 frames and the texture from the 70th.
    {
        CScenePreview preview;
        preview.Root = new CGroupNode();
        preview.TexturedRoot = new CGroupNode();
        // The frame counter is shared too, so it is put back to zero to make the first call below
        // frame 1. Frames 1 to 69 must return Root, and frames 70 to 75 TexturedRoot.
        PreviewMotion().nShapeTextureStep = 0;
        for (int frame = 1; frame <= 75; ++frame)
            EXPECT_EQ(StepShapeFrame(preview), frame < 70 ? preview.Root : preview.TexturedRoot) << frame;
        delete preview.TexturedRoot;
        // The pointer has to be cleared along with the delete, or the next step could return a
        // freed node. By now the counter is past 70, so the last check shows that a missing
        // textured root falls back to Root.
        preview.TexturedRoot = nullptr;
        EXPECT_EQ(StepShapeFrame(preview), preview.Root);
    }
}

TEST(ScenePreviewTest, InfoTexts)
{
    struct Case {
        int32_t size, faces, subobjects;
        const char* text;
    };
    // Sizes are divided by 1024 and cut off, not rounded: 2047 / 1024 is 1.999 and gives 1.9K. A
    // tenth of zero is left out, as in 4K, and the large size is shown in whole K, 120563 for
    // 120563.27. The word "faces" stays plural for 1. A size of zero or less gives an empty text
    // whatever the counts are.
    const Case cases[] = {
        {1536, 12, 0, "Size 1.5K, 12 faces, no subobjects"},
        {4096, 20, 3, "Size 4K, 20 faces, 3 subobjects"},
        {2047, 1, 1, "Size 1.9K, 1 faces, 1 subobjects"},
        {2048, 7, 0, "Size 2K, 7 faces, no subobjects"},
        {123456789, 1234567, 2, "Size 120563K, 1234567 faces, 2 subobjects"},
        {0, 12, 1, ""},
        {-5, 12, 1, ""},
    };
    for (const Case& c : cases) {
        SceneItemData data;
        data.FileSize = c.size;
        data.FaceCount = c.faces;
        data.SubobjectCount = c.subobjects;
        EXPECT_EQ(SceneItemInfoText(&data).toStdString(), c.text) << c.size;
    }
    // Null data stands for an item that has nothing loaded, and must give an empty text instead of
    // being read.
    EXPECT_TRUE(SceneItemInfoText(nullptr).isEmpty());
}

// The record is five 32-bit numbers, low byte first. Its layout is checked byte by byte, because a
// writer and reader that changed together would still round-trip while existing preview files
// became unreadable.
TEST(ScenePreviewTest, RecordsRoundTripIn20Bytes)
{
    SceneItemData data;
    // Both pointers are set to something non-null on purpose. The eight leading zero bytes below
    // then prove that no memory address gets into the file. The kit pointer is a made-up value and
    // points to no object.
    data.KeptRoot = new CGroupNode();
    data.LoadKit = reinterpret_cast<CRenderKit*>(0x1234);
    data.FileSize = 4096;
    data.FaceCount = 20;
    data.SubobjectCount = 3;
    CBinaryWriter out;
    WriteSceneItemRecord(data, out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 20u);
    // After the eight zero bytes comes 4096 = 0x1000, stored as 0, 0x10, 0, 0, then 20 and 3 in
    // four bytes each.
    const std::vector<uint8_t> want{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(bytes, want);
    SceneItemData back;
    // The target already has a kept root, to show that reading a record clears it. A root kept
    // from before would not belong to the counts just read.
    back.KeptRoot = new CGroupNode();
    CBinaryReader in(bytes);
    ReadSceneItemRecord(back, in);
    EXPECT_EQ(back.KeptRoot, nullptr);
    EXPECT_EQ(back.LoadKit, nullptr);
    EXPECT_EQ(back.FileSize, 4096);
    EXPECT_EQ(back.FaceCount, 20);
    EXPECT_EQ(back.SubobjectCount, 3);
    // A short record is refused and reads nothing.
    CBinaryReader shortIn(std::span<const uint8_t>(bytes).first(19));
    SceneItemData none;
    EXPECT_ANY_THROW(ReadSceneItemRecord(none, shortIn));
    // The 19 bytes do contain the whole file size, yet it stays 0. The record is taken over
    // completely or not at all, so a caller that catches the exception never sees half of it.
    EXPECT_EQ(none.FileSize, 0);
}

// ---- The bars ---------------------------------------------------------------------------------

class CRecordingView : public CView {
public:
    // What pHint points to depends on lHint, so the cast is made only after the hint code has been
    // checked. Other hints, and a shape tool hint without a record, are ignored.
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintShapeTool && pHint != nullptr) {
            const auto* record = static_cast<const ShapeToolHintRecord*>(pHint);
            m_hints.push_back(record->nCode);
            m_shapes.push_back(record->pShape);
        }
    }
    // The two lists grow together, so entry i of one belongs to entry i of the other. The shapes
    // are stored as plain pointers without a reference of their own and serve only for comparison.
    std::vector<int32_t> m_hints;
    std::vector<CShapeDescription*> m_shapes;
};

class SceneGalleryTest : public testing::Test {
protected:
    // The render kit list is shared by the whole process and outlives the fixture. Only the first
    // test to find no current kit scans the folder and selects kit 0, and later tests go on using
    // that kit. If either step fails, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        m_app = std::make_unique<CWinApp>();
        m_app->SetRegistryKey(QStringLiteral("Morvane"));
        CRenderKitList& kits = GetRenderKitList();
        if (kits.GetCurrentKit() == nullptr) {
            ASSERT_TRUE(kits.ScanRenderKits(m_programFolder.ProgramDir()));
            ASSERT_TRUE(kits.SelectRenderKit(0));
        }
    }

    // Writes the node into the temporary folder and returns the full path. A failure is reported
    // with EXPECT because the fatal ASSERT macros can only be used in functions that return void.
    QString WriteScene(const CSceneNode& node, const char* name)
    {
        const fs::path path = m_files.Folder() / name;
        EXPECT_EQ(SIOWriteScene(&node, path.string().c_str(), 0), 0);
        return QString::fromStdString(path.string());
    }

    // The outline is a rectangle of x by z, which is extruded by y. BoxShape(4, 2, 1) is thus 4
    // wide, 2 high and 1 deep, with a single part. The caller receives the one reference and may
    // pass it on with release().
    static std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> BoxShape(double x, double y, double z)
    {
        std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter> shape(new CShapeDescription());
        const CPoint2D outline[] = {{0, 0}, {0, z}, {x, z}, {x, 0}};
        EXPECT_EQ(shape->BuildSolidPrism(outline, 4, y), 1);
        shape->m_name = "Block";
        return shape;
    }

    // Members are destroyed in reverse order, so the application object goes first and the two
    // temporary folders are removed after it.
    CPrivateProgramFolder m_programFolder{CPrivateProgramFolder::Content::kEmpty};
    CTempFolder m_files{"scene-gallery"};
    std::unique_ptr<CWinApp> m_app;
};

// Only what follows the last dot counts, in either case of letters. "wrl" has no dot and
// "h.wrl.bak" ends in another extension, so both are refused, as is the empty extension of "i.".
// No name is accepted by two bars.
TEST_F(SceneGalleryTest, KindsAcceptTheirExtensions)
{
    CScenesBar scenes;
    CShapesBar shapes;
    CObjectsBar objects;
    struct Case {
        const char* name;
        bool scene, shape, object;
    };
    const Case cases[] = {
        {"a.wrl", true, false, false}, {"A.WRL", true, false, false}, {"b.k4t", true, false, false},
        {"c.HVQ", true, false, false}, {"d.ctd", false, true, false}, {"e.CTD", false, true, false},
        {"f.vcd", false, false, true}, {"g.VCD", false, false, true}, {"wrl", false, false, false},
        {"h.wrl.bak", false, false, false}, {"i.", false, false, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(scenes.IsGalleryFile(name) != FALSE, c.scene) << c.name;
        EXPECT_EQ(shapes.IsGalleryFile(name) != FALSE, c.shape) << c.name;
        EXPECT_EQ(objects.IsGalleryFile(name) != FALSE, c.object) << c.name;
    }
    EXPECT_EQ(scenes.m_nHelpId, 32829u);
    EXPECT_EQ(shapes.m_nHelpId, 32827u);
    EXPECT_EQ(objects.m_nHelpId, 32828u);
    // The three kinds share these settings: previews with a normal and a selected state, and a
    // moving preview with a frame period of 35.
    for (CGalleryBar* bar : std::initializer_list<CGalleryBar*>{&scenes, &shapes, &objects}) {
        EXPECT_TRUE(bar->m_bTwoState);
        EXPECT_EQ(bar->m_nFramePeriod, 35);
    }
}

// LoadItemScene notes the current kit in LoadKit but never stores the root it returns. Whoever
// calls it decides whether to keep the root, which the test does by hand.
TEST_F(SceneGalleryTest, LoadItemSceneReusesAKeptRootOnlyWhileItsKitIsCurrent)
{
    auto root = std::make_unique<CRootNode>();
    AppendChildUnrecorded(*root, Faces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}));
    const QString path = WriteScene(*root, "one.wrl");
    CScenesBar bar;
    SceneItemData data;
    CSceneNode* first = bar.LoadItemScene(&data, path, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(data.LoadKit, GetRenderKitList().GetCurrentKit());
    // From here the item data holds the root, so the next call in mode 0 may return the same
    // pointer without reading the file. The unique_ptrs below are used only for roots that were
    // newly read and belong to the caller.
    data.KeptRoot = first;
    EXPECT_EQ(bar.LoadItemScene(&data, path, 0), first);
    // Mode 1 always reads afresh and leaves the kept root alone.
    std::unique_ptr<CSceneNode> fresh(bar.LoadItemScene(&data, path, 1));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh.get(), first);
    EXPECT_EQ(data.KeptRoot, first);
    // Another kit was current when it was kept: it is read again.
    data.LoadKit = reinterpret_cast<CRenderKit*>(&data);
    std::unique_ptr<CSceneNode> reread(bar.LoadItemScene(&data, path, 0));
    ASSERT_NE(reread, nullptr);
    // The stale root is dropped from the data and the new one isn't put in its place, so the first
    // pointer must not be used after this call.
    EXPECT_EQ(data.KeptRoot, nullptr);
    EXPECT_EQ(data.LoadKit, GetRenderKitList().GetCurrentKit());
    EXPECT_EQ(bar.LoadItemScene(&data, QString::fromStdString((m_files.Folder() / "missing.wrl").string()), 0),
              nullptr);
}

// The picture asked for is 16 by 12, and the result is twice as high: the normal state lies above
// the selected one. No texture is awaited here, so the scene isn't kept and the preview may be
// stored.
TEST_F(SceneGalleryTest, ThumbnailIsTwoStateWithCountsAndSize)
{
    auto root = std::make_unique<CRootNode>();
    AppendChildUnrecorded(*root, Faces({{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}}));
    auto object = PositAt({0, 0, -1});
    AppendChildUnrecorded(*object, Faces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}));
    AppendChildUnrecorded(*root, std::move(object));
    const QString path = WriteScene(*root, "two.wrl");
    CScenesBar bar;
    auto* data = static_cast<SceneItemData*>(bar.AllocItemData());
    // The flag goes in as TRUE, and MakeThumbnail clears it when the picture isn't final and
    // shouldn't be stored. It is therefore set again before each call whose answer matters.
    BOOL write = TRUE;
    const QImage image = bar.MakeThumbnail(path, 16, 12, data, QImage(), &write);
    ASSERT_EQ(image.size(), QSize(16, 24));
    EXPECT_EQ(write, TRUE);
    EXPECT_EQ(data->KeptRoot, nullptr);
    EXPECT_EQ(data->FaceCount, 2);
    EXPECT_EQ(data->SubobjectCount, 1);
    EXPECT_EQ(data->FileSize, static_cast<int32_t>(fs::file_size(path.toStdString())));
    const QPalette palette = QGuiApplication::palette();
    // The corner pixels show the background, as the scene doesn't reach them. Row 0 is the top of
    // the normal state and row 12 the top of the selected one, each in its own palette colour.
    EXPECT_EQ(image.pixel(0, 0), palette.color(QPalette::Base).rgb());
    EXPECT_EQ(image.pixel(0, 12), palette.color(QPalette::Highlight).rgb());
    EXPECT_EQ(bar.GetItemInfo(data).isEmpty(), false);
    bar.FreeItemData(data);
    // A file that does not read gives no thumbnail.
    auto* other = static_cast<SceneItemData*>(bar.AllocItemData());
    EXPECT_TRUE(bar.MakeThumbnail(path + QStringLiteral(".gone"), 16, 12, other, QImage(), &write).isNull());
    bar.FreeItemData(other);
}

// An item that already has a preview is offered again only if it has a kept root, a texture has
// arrived since its stamp, and its render count is below the limit. The test sets up these
// conditions one after the other.
TEST_F(SceneGalleryTest, KeptRootsAreOfferedAfterATextureArrivedAtMostEightTimes)
{
    CScenesBar bar;
    auto item = std::make_shared<CGalleryItem>();
    item->hPreview = QImage(4, 8, QImage::Format_RGB32);
    auto* data = new SceneItemData();
    item->pData = data;
    bar.m_items.push_back(item);
    // Without a kept root nothing is offered.
    EXPECT_EQ(bar.NextItemWithoutThumbnail(), nullptr);
    data->KeptRoot = new CGroupNode();
    data->nKeptRenders = 1;
    // The stamp is the arrival count at the time of the last rendering. While both are equal a new
    // rendering would look the same, so the item isn't offered. OnTextureLoaded moves the count on
    // and makes them differ.
    data->nTextureStamp = bar.GetTextureArrivals();
    EXPECT_EQ(bar.NextItemWithoutThumbnail(), nullptr);  // no texture arrived since
    bar.OnTextureLoaded(1, 2);
    EXPECT_EQ(bar.NextItemWithoutThumbnail(), item.get());
    data->nKeptRenders = kMaxKeptRootRenders;
    EXPECT_EQ(bar.NextItemWithoutThumbnail(), nullptr);  // given up: stays as last rendered
    // An item without a preview always comes first.
    auto fresh = std::make_shared<CGalleryItem>();
    bar.m_items.push_back(fresh);
    EXPECT_EQ(bar.NextItemWithoutThumbnail(), fresh.get());
    // The items leave the bar before the data is deleted, so the bar never holds an item whose
    // data pointer is dangling.
    bar.m_items.clear();
    delete data;
}

// The largest side of the 4 by 2 by 1 box becomes 10, a factor of 2.5, which makes the height 5.
// The centre lands on the origin, where the fixed shape camera expects it. Mode 1 loads the shape
// in its own colours and mode 2 with the document's texture.
TEST_F(SceneGalleryTest, ShapeLoadIsScaledToTenAndCentredAndWearsTheCurrentTexture)
{
    CShapesBar bar;
    CKvaDoc doc;
    bar.m_pDocument = &doc;
    auto box = BoxShape(4, 2, 1);
    const fs::path file = m_files.Folder() / "block.ctd";
    ASSERT_EQ(box->Write(file.string(), false), 1);
    const QString path = QString::fromStdString(file.string());
    for (const bool texture : {false, true}) {
        doc.SetTexturePath(texture ? QStringLiteral("Textures/Floor/Tiles.bmp") : QString());
        bar.SetStatusText(-1);
        ShapeItemData data;
        for (int mode : {1, 2}) {
            // The preview takes over the loaded root and frees it at the end of each pass. The
            // shape stays in the item data, which is used for both modes.
            CScenePreview preview(bar.LoadItemScene(&data, path, mode));
            ASSERT_NE(preview.Root, nullptr);
            preview.ComputeBounds();
            EXPECT_NEAR(preview.Extent, 10, 1e-6);
            EXPECT_NEAR(preview.Height, 5, 1e-6);
            ExpectNear(preview.Center, kZeroVector);
            // One textured face is enough to set the flag. Only face sets directly below the root
            // are searched, which is where the loaded shape has its faces.
            bool textured = false;
            for (const CSceneNode* child : static_cast<CGroupNode*>(preview.Root)->GetChildren())
                if (child->GetType() == kNodeFaceset)
                    for (const CFace* face : static_cast<const CFacesetNode*>(child)->GetFaces())
                        textured = textured || face->m_appearance.GetTexture() != nullptr;
            // Whether the do-nothing cache answers a texture or not, mode 1 never asks for one.
            if (mode == 1 || !texture)
                EXPECT_FALSE(textured) << mode;
        }
        EXPECT_EQ(data.pShape->m_name, "Block");
        EXPECT_EQ(bar.GetItemInfo(&data), QStringLiteral("Block"));
    }
}

// SerializeItemData works in both directions: given a writer it writes, given a reader it reads,
// and the other argument is null. For shapes the description is stored in addition to the 20-byte
// record.
TEST_F(SceneGalleryTest, ShapeRecordRoundTripsAndADamagedOneIsRefused)
{
    CShapesBar bar;
    ShapeItemData data;
    auto box = BoxShape(4, 2, 1);
    // New item data already holds a shape of its own. That reference must be released before the
    // pointer is replaced, or the shape would leak. The box then passes on its single reference
    // without another AddRef.
    data.pShape->Release();
    data.pShape = box.release();
    data.FileSize = 77;
    CBinaryWriter out;
    bar.SerializeItemData(&data, nullptr, &out);
    const std::vector<uint8_t> bytes = out.Bytes();
    ASSERT_GT(bytes.size(), 20u);
    ShapeItemData back;
    CBinaryReader in(bytes);
    bar.SerializeItemData(&back, &in, nullptr);
    // The reader must stop exactly where the writer did. Bytes left over would mean that the two
    // disagree about the layout, even if the fields checked below happen to match.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.FileSize, 77);
    EXPECT_EQ(back.pShape->m_name, "Block");
    EXPECT_EQ(back.pShape->GetPartCount(), 1);
    // The cuts fall after the first 20 bytes, in the middle, and one byte before the end. Each
    // must throw, so that a shortened description is never taken for a complete one.
    for (size_t cut : {size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
        ShapeItemData damaged;
        CBinaryReader shortIn(std::span<const uint8_t>(bytes).first(cut));
        EXPECT_ANY_THROW(bar.SerializeItemData(&damaged, &shortIn, nullptr)) << cut;
    }
}

// The document takes its own reference to the gallery's shape, so the shape outlives the item it
// came from. No item, or an item without data, gives the shared cube, so the document always has a
// shape to work with.
TEST_F(SceneGalleryTest, CurrentShapeIsCountedAndTheCubeWithoutData)
{
    CShapesBar bar;
    CKvaDoc doc;
    bar.m_pDocument = &doc;
    CGalleryItem item;
    bar.SetCurrentItem(nullptr);
    EXPECT_EQ(doc.GetGalleryShape(), CShapeDescription::GetCube());
    bar.SetCurrentItem(&item);
    EXPECT_EQ(doc.GetGalleryShape(), CShapeDescription::GetCube());
    auto* data = static_cast<ShapeItemData*>(bar.AllocItemData());
    data->pShape->m_name = "Mine";
    // The pointer is kept apart because the item data is freed further down while the shape is
    // still being examined.
    CShapeDescription* shape = data->pShape;
    item.pData = data;
    bar.SetCurrentItem(&item);
    EXPECT_EQ(doc.GetGalleryShape(), shape);
    EXPECT_EQ(shape->GetRefCount(), 2);
    // The worker frees the item's data: the document's shape lives on.
    bar.FreeItemData(data);
    // The bar still has this item as its current one, so its data pointer is cleared once the data
    // is gone. The one remaining reference is the document's.
    item.pData = nullptr;
    EXPECT_EQ(shape->GetRefCount(), 1);
    EXPECT_EQ(doc.GetGalleryShape()->m_name, "Mine");
    // Choosing no item makes the document give up the last reference, so the shape must not be
    // touched from here on.
    bar.SetCurrentItem(nullptr);
    EXPECT_EQ(doc.GetGalleryShape(), CShapeDescription::GetCube());
}

// Opening an item replaces the shape of an active tool and does not start one. Without a tool
// shape nothing changes: no hint is sent and no reference is taken.
TEST_F(SceneGalleryTest, OpeningAShapeSwapsTheToolsShapeOnlyWithATool)
{
    CShapesBar bar;
    CKvaDoc doc;
    CRecordingView view;
    doc.AddView(&view);
    bar.m_pDocument = &doc;
    auto* data = static_cast<ShapeItemData*>(bar.AllocItemData());
    CShapeDescription* chosen = data->pShape;
    bar.OpenItem(data, QString());
    EXPECT_EQ(doc.GetToolShape(), nullptr);
    EXPECT_TRUE(view.m_hints.empty());
    EXPECT_EQ(chosen->GetRefCount(), 1);

    auto* first = new CShapeDescription();
    doc.SetToolShape(first);
    // The count goes from 1 on creation to 2 with the tool, back to 1 here, and to 2 again with
    // the test's own reference. Without that last one the swap would free the shape before its
    // count could be checked.
    first->Release();  // the tool holds the only reference
    first->AddRef();   // and the test one to look at it afterwards
    bar.OpenItem(data, QString());
    EXPECT_EQ(doc.GetToolShape(), chosen);
    EXPECT_EQ(view.m_hints, std::vector<int32_t>{kShapeToolShapeChosen});
    // The hint carries the shape that was replaced, not the new one, which the views can get from
    // the document. Afterwards the chosen shape has 2 references, the item's and the tool's, and
    // the old one only the test's.
    EXPECT_EQ(view.m_shapes, std::vector<CShapeDescription*>{first});
    EXPECT_EQ(chosen->GetRefCount(), 2);
    EXPECT_EQ(first->GetRefCount(), 1);
    // The same shape again changes nothing.
    bar.OpenItem(data, QString());
    EXPECT_EQ(view.m_hints.size(), 1u);
    first->Release();
    // The tool's reference is given back before the item data is freed, which brings the chosen
    // shape down to the item's own reference.
    doc.SetToolShape(nullptr);
    EXPECT_EQ(chosen->GetRefCount(), 1);
    bar.FreeItemData(data);
    // The view was declared after the document and is destroyed before it, so it has to be removed
    // first or the document would be left with a dangling pointer.
    doc.RemoveView(&view);
}

// A null source means a drag from outside the bars. Scenes and objects then accept just their own
// kind, as a copy, and only with a node to write. The shape gallery refuses every case in the
// table.
TEST_F(SceneGalleryTest, DropAnswers)
{
    CScenesBar scenes;
    CShapesBar shapes;
    CObjectsBar objects;
    CRootNode root;
    CPositNode object;
    struct Case {
        QWidget* source;
        int kind;
        CSceneNode* node;
        int scenes, shapes, objects;
    };
    const Case cases[] = {
        {nullptr, kDropScene, &root, DROP_COPY, DROP_REFUSED, DROP_REFUSED},
        {nullptr, kDropScene, nullptr, DROP_REFUSED, DROP_REFUSED, DROP_REFUSED},
        {nullptr, kDropObject, &object, DROP_REFUSED, DROP_REFUSED, DROP_COPY},
        {nullptr, kDropObject, nullptr, DROP_REFUSED, DROP_REFUSED, DROP_REFUSED},
        {nullptr, kDropTexture, &object, DROP_REFUSED, DROP_REFUSED, DROP_REFUSED},
        {nullptr, kDropShape, nullptr, DROP_REFUSED, DROP_REFUSED, DROP_REFUSED},
    };
    for (const Case& c : cases) {
        CDragData data;
        data.pNode = c.node;
        CDragImage drag(c.source, c.kind, QStringLiteral("X"), QString(), QPoint(), QImage(), data, FALSE);
        EXPECT_EQ(scenes.QueryDrop(0, 0, &drag), c.scenes) << c.kind;
        EXPECT_EQ(shapes.QueryDrop(0, 0, &drag), c.shapes) << c.kind;
        EXPECT_EQ(objects.QueryDrop(0, 0, &drag), c.objects) << c.kind;
    }
    // Here the source is the bar itself, and that alone decides: the answer is a move even without
    // a node, and even for the object gallery with the scene kind.
    for (CGalleryBar* bar : std::initializer_list<CGalleryBar*>{&scenes, &objects}) {
        CDragImage own(bar, kDropScene, QStringLiteral("X"), QString(), QPoint(), QImage(), CDragData(), FALSE);
        EXPECT_EQ(bar->QueryDrop(0, 0, &own), DROP_MOVE);
    }
    // The shape gallery doesn't take back its own items either, so a shape can't be moved within
    // it by dragging.
    CDragImage own(&shapes, kDropShape, QStringLiteral("X"), QString(), QPoint(), QImage(), CDragData(), FALSE);
    EXPECT_EQ(shapes.QueryDrop(0, 0, &own), DROP_REFUSED);
}

// The dropped name becomes a file name, so separators, a drive colon and ".." could lead out of
// the gallery folder. An empty name and "x.y", a name with a dot in it, are turned away as well.
TEST_F(SceneGalleryTest, DroppedNamesThatLeaveTheFolderBeepAndWriteNothing)
{
    CScenesBar scenes;
    CObjectsBar objects;
    const fs::path folder = m_files.Folder() / "gallery";
    fs::create_directories(folder);
    scenes.m_strMainFolder = objects.m_strMainFolder = QString::fromStdString(folder.string()) + QLatin1Char('/');
    CRootNode root;
    CPositNode object;
    int beeps = 0;
    // The recorder counts the beeps through a reference to a local variable. The previous recorder
    // must be put back before the test ends, or a later beep would write to a variable that no
    // longer exists.
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&beeps](UINT) { ++beeps; });
    int expected = 0;
    for (const char* name : {"a/b", "..", "C:x", "", "..\\up", "x.y"}) {
        // The object gallery derives from the scene gallery, so one loop covers both through the
        // base pointer. Each bar gets its own drop kind and a matching node, which leaves the name
        // as the only reason to refuse.
        for (CScenesBar* bar : {&scenes, static_cast<CScenesBar*>(&objects)}) {
            CDragData data;
            data.pNode = bar == &scenes ? static_cast<CSceneNode*>(&root) : &object;
            CDragImage drag(nullptr, bar->DropKind(), QString::fromLatin1(name), QString(), QPoint(), QImage(), data, FALSE);
            bar->DoDrop(0, 0, &drag);
            // The expected count rises by one for each drop, so a missing beep and a double beep
            // both fail.
            EXPECT_EQ(beeps, ++expected) << name;
            EXPECT_FALSE(bar->m_bSelectNew);
        }
    }
    SetMessageBeepRecorder(previous);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The counterpart to the refused names: a plain name gets the extension of the object gallery, the
// file is written into the main folder, and the bar is told to select the new item.
TEST_F(SceneGalleryTest, ObjectDropWritesAnObjectFileThatReadsBack)
{
    CObjectsBar objects;
    const fs::path folder = m_files.Folder() / "objects";
    fs::create_directories(folder);
    objects.m_strMainFolder = QString::fromStdString(folder.string()) + QLatin1Char('/');
    CPositNode object;
    AppendChildUnrecorded(object, Faces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}));
    CDragData data;
    // The node is only lent to the drag. It lives on the stack here, so the drop may write it to
    // the file but must not take ownership of it.
    data.pNode = &object;
    CDragImage drag(nullptr, kDropObject, QStringLiteral("Thing"), QString(), QPoint(), QImage(), data, FALSE);
    objects.DoDrop(0, 0, &drag);
    EXPECT_TRUE(objects.m_bSelectNew);
    ASSERT_TRUE(fs::exists(folder / "Thing.vcd"));
    SceneItemData item;
    // Mode 1 reads the file afresh, so the face counted below comes from the disk and not from the
    // node that was dropped.
    std::unique_ptr<CSceneNode> back(objects.LoadItemScene(&item, QString::fromStdString((folder / "Thing.vcd").string()), 1));
    ASSERT_NE(back, nullptr);
    CScenePreview preview(back.release());
    preview.ComputeBounds();
    EXPECT_EQ(preview.FaceCount, 1);
}

} // namespace
} // namespace vireon::test

namespace vireon::test {
namespace {

// Three workers build thumbnails of the three kinds at once while the window's thread applies
// a shape and changes the current shape: the race check runs this under ThreadSanitizer.
TEST_F(SceneGalleryTest, ThreeWorkersRenderWhileTheWindowAppliesAShape)
{
    // All three files are written before a thread starts, so the workers only ever read them.
    auto root = std::make_unique<CRootNode>();
    AppendChildUnrecorded(*root, Faces({{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}}));
    const QString scene = WriteScene(*root, "race.wrl");
    auto object = PositAt({0, 0, 0});
    AppendChildUnrecorded(*object, Faces({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}));
    const QString objectFile = WriteScene(*object, "race.vcd");
    auto box = BoxShape(3, 2, 1);
    const fs::path shapeFile = m_files.Folder() / "race.ctd";
    ASSERT_EQ(box->Write(shapeFile.string(), false), 1);
    CScenesBar scenes;
    CShapesBar shapes;
    CObjectsBar objects;
    CKvaDoc doc;
    shapes.m_pDocument = &doc;
    // Atomic because the three workers count into it at the same time. They only count, and the
    // result is checked on the main thread after the joins.
    std::atomic<int> built{0};
    // Every pass allocates and frees its own item data, so no two threads share an item. What they
    // do share are the process-wide parts, such as the render kit list, and for the shape worker
    // also the bar that the main thread is using.
    auto work = [&built](CScenesBar* bar, QString path) {
        for (int i = 0; i < 6; ++i) {
            void* data = bar->AllocItemData();
            BOOL write = TRUE;
            if (!bar->MakeThumbnail(path, 12, 12, data, QImage(), &write).isNull())
                ++built;
            bar->FreeItemData(data);
        }
    };
    std::thread one(work, &scenes, scene);
    std::thread two(work, &shapes, QString::fromStdString(shapeFile.string()));
    std::thread three(work, &objects, objectFile);
    CGalleryItem item;
    for (int i = 0; i < 6; ++i) {
        auto group = std::make_unique<CGroupNode>();
        {
            // The group is locked for as long as the shape is applied to it. The box itself is
            // used by this thread alone, since the worker reads its copy from the file.
            std::lock_guard lock(group->GetLock());
            EXPECT_EQ(box->ApplyToNode(group.get(), {2, 2, 2}, kIdentityFrame, ShapeApplyOptions(), 0), 1);
        }
        auto* data = static_cast<ShapeItemData*>(shapes.AllocItemData());
        item.pData = data;
        shapes.SetCurrentItem(&item);
        // The data is freed while the document still has its shape as the current one, so the
        // reference count has to be right even with the worker loading shapes meanwhile.
        shapes.FreeItemData(data);
        item.pData = nullptr;
    }
    // All three joins must come before the test returns. The bars are locals that the workers
    // point to, and destroying a std::thread that hasn't been joined ends the program.
    one.join();
    two.join();
    three.join();
    // Three workers with six thumbnails each give 18, so not one of them may have failed.
    EXPECT_EQ(built.load(), 18);
    shapes.SetCurrentItem(nullptr);
}

} // namespace
} // namespace vireon::test

namespace vireon::test {
namespace {

// Read by the texture lookup that the test installs. Changing it decides whether textures count as
// still on their way.
std::atomic<bool> g_bTextureWaiting{true};

// A thumbnail that meets a waiting texture keeps its scene, asks that its preview not be
// stored, and is offered again, from the same scene, after each arrival, at most 8 times; once
// every texture is there it renders completely and lets the scene go.
TEST_F(SceneGalleryTest, AThumbnailMeetingAWaitingTextureKeepsItsSceneAndIsRenderedAgain)
{
    CCountingTextureCache cache;
    CScopedTextureCache installed(&cache);
    // The first function never has an image for a texture, and the second says whether one is
    // still awaited. Together they hold the scene in the waiting state for as long as the flag is
    // set, without a real device or loader.
    SetDeviceTextureLookup({[](TextureHandle, CRenderKit&) -> CPluginImageSource* { return nullptr; },
                            [](TextureHandle) { return g_bTextureWaiting.load(); }});
    const fs::path path = m_files.Folder() / "textured.wrl";
    {
        // The inner block closes the stream, so that the whole text is on disk before the bar
        // reads it. The scene is one square face with an image texture.
        std::ofstream out(path);
        out << "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"Tiles.bmp\" } }\n"
               "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
               "coordIndex [ 0 1 2 3 -1 ] } }\n";
    }
    const QString file = QString::fromStdString(path.string());
    CScenesBar bar;
    auto item = std::make_shared<CGalleryItem>();
    item->strPath = file;
    auto* data = static_cast<SceneItemData*>(bar.AllocItemData());
    item->pData = data;
    bar.m_items.push_back(item);
    g_bTextureWaiting = true;
    BOOL write = TRUE;
    item->hPreview = bar.MakeThumbnail(file, 8, 8, data, QImage(), &write);
    EXPECT_FALSE(item->hPreview.isNull());
    // The preview is shown but must not be stored: it was drawn without its texture, and a stored
    // copy would later be taken for the finished one.
    EXPECT_EQ(write, FALSE);
    ASSERT_NE(data->KeptRoot, nullptr);
    CSceneNode* kept = data->KeptRoot;
    // Rendered again from the kept scene: the file is no longer needed.
    fs::remove(path);
    // Starts at 1 because the rendering above already counts towards the limit.
    int renders = 1;
    while (true) {
        EXPECT_EQ(bar.NextItemWithoutThumbnail(), nullptr);  // nothing arrived since
        bar.OnTextureLoaded(1, 1);
        // The loop ends when an arrival no longer brings the item back, which happens once the
        // limit is used up.
        if (bar.NextItemWithoutThumbnail() == nullptr)
            break;
        write = TRUE;
        EXPECT_FALSE(bar.MakeThumbnail(file, 8, 8, data, item->hPreview, &write).isNull());
        EXPECT_EQ(write, FALSE);
        EXPECT_EQ(data->KeptRoot, kept);
        ++renders;
        // Stops the test if the limit isn't kept, where the loop would otherwise run forever.
        ASSERT_LE(renders, kMaxKeptRootRenders);
    }
    EXPECT_EQ(renders, kMaxKeptRootRenders);
    // Once the texture is there, a rendering completes and the scene is let go.
    data->nKeptRenders = 0;
    bar.OnTextureLoaded(1, 1);
    ASSERT_EQ(bar.NextItemWithoutThumbnail(), item.get());
    // Changed only after the item was offered, since the offer depends on the arrival count and
    // not on whether textures are still awaited.
    g_bTextureWaiting = false;
    write = TRUE;
    EXPECT_FALSE(bar.MakeThumbnail(file, 8, 8, data, item->hPreview, &write).isNull());
    EXPECT_EQ(write, TRUE);
    EXPECT_EQ(data->KeptRoot, nullptr);
    EXPECT_EQ(bar.NextItemWithoutThumbnail(), nullptr);
    bar.m_items.clear();
    bar.FreeItemData(data);
    SetDeviceTextureLookup({});
    // Checked after the item data is freed: every texture reference taken by the load and the
    // repeated renderings must have been given back to the cache.
    EXPECT_EQ(cache.GetTotalCount(), 0);
}

} // namespace
} // namespace vireon::test

namespace vireon::test {
namespace {

// A two-state preview file with the scene record or the shape record reads back through the
// bars' own record readers; a file whose description is cut short is refused as a whole.
// With VIREON_WRITE_PREVIEW_SEEDS set to the gallery_preview seed folder, the two files are
// also written there as fuzz seeds.
TEST_F(SceneGalleryTest, PreviewFilesCarryTheSceneAndShapeRecords)
{
    CScenesBar scenes;
    CShapesBar shapes;
    // Twice as high as the 16 by 12 size in the formats below, since a two-state preview has the
    // selected picture under the normal one.
    QImage preview(16, 24, QImage::Format_RGB32);
    preview.fill(Qt::darkCyan);
    const CPreviewFormat sceneFormat{kGalleryScenes, QSize(16, 12), true, QColor(255, 255, 255), QColor(0, 0, 128)};
    const CPreviewFormat shapeFormat{kGalleryShapes, QSize(16, 12), true, QColor(255, 255, 255), QColor(0, 0, 128)};
    SceneItemData scene;
    scene.FileSize = 1536;
    scene.FaceCount = 12;
    ShapeItemData shape;
    auto box = BoxShape(2, 1, 3);
    shape.pShape->Release();
    shape.pShape = box.release();
    shape.FileSize = 600;
    // The preview encoder knows nothing of the items. It calls back into the bar to add the
    // record, with a null reader to choose the writing direction.
    const PreviewItemWriter sceneWriter = [&](CBinaryWriter& out) { scenes.SerializeItemData(&scene, nullptr, &out); };
    const PreviewItemWriter shapeWriter = [&](CBinaryWriter& out) { shapes.SerializeItemData(&shape, nullptr, &out); };
    const auto sceneFile = EncodePreviewFile(sceneFormat, preview, &sceneWriter);
    const auto shapeFile = EncodePreviewFile(shapeFormat, preview, &shapeWriter);
    // Fatal, because both results are dereferenced from here on.
    ASSERT_TRUE(sceneFile && shapeFile);

    SceneItemData sceneBack;
    // Decodes with the same format as the encoding, but into separate item data, so the values
    // checked can only have come from the file.
    const PreviewItemReader sceneReader = [&](CBinaryReader& in) { scenes.SerializeItemData(&sceneBack, &in, nullptr); };
    EXPECT_FALSE(DecodePreviewFile(sceneFormat, *sceneFile, &sceneReader).isNull());
    EXPECT_EQ(sceneBack.FileSize, 1536);
    EXPECT_EQ(sceneBack.FaceCount, 12);
    EXPECT_EQ(scenes.GetItemInfo(&sceneBack), QStringLiteral("Size 1.5K, 12 faces, no subobjects"));

    ShapeItemData shapeBack;
    const PreviewItemReader shapeReader = [&](CBinaryReader& in) { shapes.SerializeItemData(&shapeBack, &in, nullptr); };
    EXPECT_FALSE(DecodePreviewFile(shapeFormat, *shapeFile, &shapeReader).isNull());
    EXPECT_EQ(shapeBack.FileSize, 600);
    EXPECT_EQ(shapeBack.pShape->m_name, "Block");
    EXPECT_EQ(shapeBack.pShape->GetPartCount(), 1);
    // The description cut short: the file is refused.
    std::vector<uint8_t> cut(shapeFile->begin(), shapeFile->end() - 5);
    ShapeItemData damaged;
    const PreviewItemReader damagedReader = [&](CBinaryReader& in) { shapes.SerializeItemData(&damaged, &in, nullptr); };
    EXPECT_TRUE(DecodePreviewFile(shapeFormat, cut, &damagedReader).isNull());

    // Skipped in a normal run, where the variable isn't set. The files are written only after the
    // checks above, from the same bytes that were just decoded.
    if (const char* folder = std::getenv("VIREON_WRITE_PREVIEW_SEEDS")) {
        for (const auto& [name, bytes] : {std::pair{"scene_record.gpi", &*sceneFile}, {"shape_record.gpi", &*shapeFile}}) {
            // Binary mode keeps the bytes as they are. In text mode Windows would put a carriage
            // return before each byte of value 10 and damage the seed.
            std::ofstream out(fs::path(folder) / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
    }
}

} // namespace
} // namespace vireon::test
