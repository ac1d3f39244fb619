// The render context's calls (recording kit) and its pictures with our real plug-in.
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "tests/view3d/KitFolder.h"
#include "tests/view3d/RecordingKit.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"
#include "renderhost/RenderMesh.h"
#include "view3d/SceneRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

namespace {

// Tests in this fixture run the context against the recorder, so no library is loaded. A test's
// contexts are locals of its body and are gone when TearDown runs, which lets it check that the
// recorder's objects have all been given back.
class RecordedContextTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Two releases match the count of 2 the descriptor starts with. The live object count is
        // checked only after them.
        kit->Release();
        kit->Release();
        EXPECT_EQ(recorder.liveObjects, 0);
    }
    // Must stay declared before kit: members are initialised in declaration order, and kit's
    // initialiser takes this object.
    CRecordingKit recorder;
    CRenderKit* kit = MakeRecordingRenderKit(recorder);
};

// Adds a flat rectangle at height z, its corners listed anticlockwise as seen from +Z when x0 < x1
// and y0 < y1. The face passes to the node's list, so the returned pointer is borrowed and is good
// only while the node keeps the face.
CFace* AddQuad(CFacesetNode& node, double x0, double y0, double x1, double y1, double z, CColorRGB color)
{
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    face->m_appearance.color = color;
    CFace* raw = face.get();
    node.GetFaces().AddTail(face.release());
    return raw;
}

// The real plug-in, loaded once per test.
class RealKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit = new CRenderKit;
        ASSERT_TRUE(kit->Load(folder.Add("softrast").c_str()));
        // A second reference beside the one a new descriptor starts with; TearDown gives both
        // back.
        kit->AddRef();
    }
    void TearDown() override
    {
        kit->Release();
        kit->Release();
    }
    CKitFolder folder;
    CRenderKit* kit = nullptr;
};

// Reads one pixel of a 32-bit frame as 0xRRGGBB. Rows are stored bottom up: in a frame 60 high,
// row 30 from the top is stored row 29. The bytes of a pixel lie in the order blue, green, red.
uint32_t Pixel(const CFrameBits& frame, int x, int yFromTop)
{
    const auto* row = static_cast<const uint8_t*>(frame.bits) + size_t(frame.height - 1 - yFromTop) * frame.pitch;
    return (row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x]) & 0xFFFFFFu;
}

} // namespace

TEST_F(RecordedContextTest, OperationsReachTheRendererInOrder)
{
    CRenderContext context(*kit);
    // Two references come from the fixture and the third is the context's own.
    EXPECT_EQ(kit->GetRefCount(), 3);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"create 1", "1.4(-10)"}));
    recorder.Clear();
    context.SetSize(320, 200);
    context.SetBackgroundColor(0x00FF8000); // COLORREF: blue FF, green 80, red 00
    context.SetFieldOfView(0.75f);
    context.SetFrontClip(0.4f);
    context.BeginFrame();
    context.EndFrame(16);
    // The colour arrives as red, green, blue fractions, 0x80 becoming 128 / 255 = 0.501961, and
    // the front clip distance arrives negated. BeginFrame accounts for 1.7, 1.8 and the identity
    // model view; EndFrame adds 1.9 with the depth it was given.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"1.2(320,200,0,0,1)", "1.6(0,0.501961,1)", "1.3(0.75)", "1.4(-0.4)",
                                                      "1.7(525)", "1.8()", "1.17(0,0,0,1,0,0,0,1,0,0,0,1)", "1.9(16)"}));
    // With a light: created once, then around every frame.
    recorder.Clear();
    const float direction[3] = {0.2f, 0.8f, 0.6f};
    context.SetLight(direction, true);
    // The repeated call must send the direction again without a second "create 15".
    context.SetLight(direction, true);
    context.BeginFrame();
    context.EndFrame(32);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"create 15", "15.1(0)", "15.4(0.2,0.8,0.6)", "15.4(0.2,0.8,0.6)",
                                                      "1.7(525)", "1.8()", "1.17(0,0,0,1,0,0,0,1,0,0,0,1)",
                                                      "15.8(renderer)", "15.9(renderer)", "1.9(32)"}));
    recorder.Clear();
    context.SetLight(direction, false);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"15.0()"});
}

TEST_F(RecordedContextTest, DepthZeroIsTheProbedDisplayDepth)
{
    CRenderContext context(*kit);
    recorder.Clear();
    context.EndFrame(0);
    // The expected depth is read from the process-wide registry because it depends on the machine
    // running the test.
    EXPECT_EQ(recorder.log, std::vector<std::string>{"1.9(" + std::to_string(GetRenderKitList().GetDisplayDepth()) + ")"});
}

TEST_F(RecordedContextTest, ModelFramesAreExpressedInCameraCoordinates)
{
    CRenderContext context(*kit);
    // Camera at (0, 0, 10) looking along -Z; a model at (1, 2, 3).
    context.SetCamera(ToFrameF(CFrame{{0, 0, 10}, kUnitX, kUnitY, kUnitZ}));
    recorder.Clear();
    context.SetModelFrame(ToFrameF(CFrame{{1, 2, 3}, kUnitX, kUnitY, kUnitZ}));
    // The first three numbers are the origin, 3 - 10 giving -7 in z, and the other nine are the X,
    // Y and Z axes, unchanged because camera and model are turned alike.
    EXPECT_EQ(recorder.log, std::vector<std::string>{"1.17(1,2,-7,1,0,0,0,1,0,0,0,1)"});
}

TEST_F(RecordedContextTest, ModelFramesMetAgainGiveExactlyTheComputedModelView)
{
    // Frames of a walk come back (each object's parent after it) and cameras change between
    // frames: every model view handed on must be bit for bit the composition's own.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto randomFrame = [&] {
        CVector3 axis{unit(random), unit(random), unit(random)};
        // A nearly zero axis cannot be normalised by the division below, so it is replaced.
        if (Length(axis) < 1e-3)
            axis = kUnitY;
        CFrame frame = RotateAboutAxis(axis / Length(axis), 3.0 * unit(random));
        frame.O = CVector3{50 * unit(random), 5 * unit(random), 50 * unit(random)};
        return ToFrameF(frame);
    };
    // The pools are small so that the same model and camera pairs keep coming back, which is the
    // case under test.
    std::vector<CFrameF> models(7), cameras(3);
    for (CFrameF& frame : models)
        frame = randomFrame();
    for (CFrameF& frame : cameras)
        frame = randomFrame();
    models[0] = ToFrameF(kIdentityFrame);
    CRenderContext context(*kit);
    CFrameF camera = cameras[0];
    context.SetCamera(camera);
    for (int step = 0; step < 2000; ++step) {
        // About 40 camera changes over the 2000 steps, so a result kept for a model under one
        // camera would be caught under the next.
        if (random() % 50 == 0) {
            camera = cameras[random() % cameras.size()];
            context.SetCamera(camera);
        }
        // Mostly the identity and a few objects, as a walk gives them.
        const CFrameF& model = random() % 2 == 0 ? models[0] : models[random() % models.size()];
        recorder.modelViews.clear();
        context.SetModelFrame(model);
        CFrameF inner, expected;
        // The expected value repeats the composition in two steps. The second, against the
        // identity, changes nothing on paper, but the comparison is of bits and so the same float
        // operations have to be done.
        RelativeFrameF(inner, camera, model);
        RelativeFrameF(expected, ToFrameF(kIdentityFrame), inner);
        const float floats[12] = {expected.O.x, expected.O.y, expected.O.z, expected.X.x, expected.X.y, expected.X.z,
                                  expected.Y.x, expected.Y.y, expected.Y.z, expected.Z.x, expected.Z.y, expected.Z.z};
        // Exactly one model view per call, even for a frame met before. The size is asserted first
        // because the next line reads element 0.
        ASSERT_EQ(recorder.modelViews.size(), 1u);
        // memcmp also tells 0.0 from -0.0, which == would take as equal.
        ASSERT_EQ(std::memcmp(recorder.modelViews[0].data(), floats, sizeof floats), 0) << "step " << step;
    }
}

TEST_F(RecordedContextTest, MalformedLockAnswersDrawNothingAndStillUnlock)
{
    CRenderContext context(*kit);
    // Each case spoils one value of a sound answer, 16, 4, 2, 32, where 4 pixels of 4 bytes fill
    // the pitch of 16 exactly. Pitch 15 is therefore one byte short.
    struct {
        int pitch, width, height, bits;
    } cases[] = {{16, 4, 2, 4}, {16, 4, 2, 1}, {16, 4, 2, 0}, {16, 0, 2, 32}, {16, 4, 0, 32}, {15, 4, 2, 32}, {16, 4, 2, 33}};
    for (const auto& c : cases) {
        recorder.lockPitch = c.pitch;
        recorder.lockWidth = c.width;
        recorder.lockHeight = c.height;
        recorder.lockBits = c.bits;
        QImage target(8, 8, QImage::Format_RGB32);
        target.fill(0x123456);
        recorder.Clear();
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&target);
            context.Blit(painter);
        }
        // The lock itself succeeded, so the unlock must follow although the answer is refused.
        EXPECT_EQ(recorder.log, (std::vector<std::string>{"1.10()", "1.11()"})) << c.bits;
        // The mask drops the alpha byte that an RGB32 image reports as FF.
        EXPECT_EQ(target.pixel(0, 0) & 0xFFFFFF, 0x123456u) << c.bits;
        CFrameBits frame;
        EXPECT_FALSE(context.GetFrameBits(frame));
        EXPECT_EQ(context.GetFrameBits(), nullptr);
    }
    // A failed lock: nothing drawn and nothing unlocked.
    recorder.lockResult = 0;
    recorder.Clear();
    QImage target(8, 8, QImage::Format_RGB32);
    QPainter painter(&target);
    context.Blit(painter);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"1.10()"});
}

TEST_F(RecordedContextTest, AKitWithoutAKitObjectMakesNothing)
{
    CRenderKit* empty = new CRenderKit;
    CFacesetNode node;
    CPictureNode picture;
    // This descriptor was never loaded, so each maker has to answer null rather than reach for a
    // kit object.
    EXPECT_EQ(empty->CreateContext(), nullptr);
    EXPECT_EQ(empty->CreateMesh(node), nullptr);
    EXPECT_EQ(empty->CreateFrames(picture), nullptr);
    empty->Release();
}

TEST_F(RecordedContextTest, RenderSubtreeRebuildsAMeshOfAnotherKit)
{
    CRecordingKit otherRecorder;
    CRenderKit* other = MakeRecordingRenderKit(otherRecorder);
    CFacesetNode node;
    AddQuad(node, 0, 0, 1, 1, 0, {1, 2, 3});
    // The node starts with a mesh made by the other kit, together with the function that deletes
    // it.
    node.SetRenderData(other->CreateMesh(node), &CRenderMesh::DeleteRenderData);
    {
        CRenderContext context(*kit);
        otherRecorder.Clear();
        context.RenderScene(nullptr, node, kIdentityFrame, 32);
        EXPECT_EQ(&static_cast<CRenderMesh*>(node.GetRenderData())->GetKit(), kit);
        // The old mesh's object gets no 7.14 call and the new one gets exactly one: the mesh is
        // replaced before it is used.
        EXPECT_TRUE(otherRecorder.Lines("7.14").empty());
        EXPECT_EQ(recorder.Lines("7.14").size(), 1u);
        node.SetRenderData(nullptr, nullptr);
    }
    // These come before the end of the test because otherRecorder, the kit object behind this
    // descriptor, is a local.
    other->Release();
    other->Release();
}

TEST_F(RecordedContextTest, ScreenAndTextureCoordinatesMapBothWaysAndRefuseDegenerateCases)
{
    CRenderContext context(*kit);
    context.SetSize(200, 100);
    CFacesetNode node;
    CFace* face = AddQuad(node, -5, -5, 5, 5, 0, {});
    // Three points of the face plane with their u and v: ten units along x or y add 1 to u or v,
    // and the world origin has (0.5, 0.5).
    face->m_pMapping = std::make_unique<TextureMapping>(
        TextureMapping{{{0, 0, 0, 0.5f, 0.5f}, {10, 0, 0, 1.5f, 0.5f}, {0, 10, 0, 0.5f, 1.5f}}});
    const CFrame camera{{0, 0, 10}, kUnitX, kUnitY, kUnitZ};
    float u = 0, v = 0;
    // (100, 50) is the centre of the 200 by 100 screen, so the ray runs straight down -Z and meets
    // the plane at the origin.
    ASSERT_TRUE(context.ScreenToFaceUv(*face, kIdentityFrame, {100, 50}, camera, 0.75f, u, v));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    CScreenPos back;
    ASSERT_TRUE(context.FaceUvToScreen(*face, kIdentityFrame, u, v, camera, 0.75f, back));
    EXPECT_EQ(back.x, 100);
    EXPECT_EQ(back.y, 50);
    // A ray parallel to the plane: the camera looks along the face.
    const CFrame edgeOn{{0, 0, 10}, kUnitX, kUnitZ * -1.0, kUnitY};
    // With its Z axis along world Y this camera looks along -Y, staying at z = 10 and not meeting
    // the plane z = 0.
    EXPECT_FALSE(context.ScreenToFaceUv(*face, kIdentityFrame, {100, 50}, edgeOn, 0.75f, u, v));
    // A point behind the eye, and one on the eye plane.
    const CFrame behind{{0, 0, -10}, kUnitX, kUnitY, kUnitZ};
    EXPECT_FALSE(context.FaceUvToScreen(*face, kIdentityFrame, 0.5f, 0.5f, behind, 0.75f, back));
    const CFrame onPlane{{0, 0, 0}, kUnitX, kUnitY, kUnitZ};
    EXPECT_FALSE(context.FaceUvToScreen(*face, kIdentityFrame, 0.5f, 0.5f, onPlane, 0.75f, back));
    // Too far off the screen for an int.
    const CFrame grazing{{0, 0, 1e-300}, kUnitX, kUnitY, kUnitZ};
    // u = 1 lies at x = 5, and dividing that by a depth of 1e-300 gives a value far beyond int,
    // whose conversion would be undefined.
    EXPECT_FALSE(context.FaceUvToScreen(*face, kIdentityFrame, 1.0f, 0.5f, grazing, 0.75f, back));
    // Without a mapping.
    face->m_pMapping.reset();
    EXPECT_FALSE(context.ScreenToFaceUv(*face, kIdentityFrame, {100, 50}, camera, 0.75f, u, v));
}

// Real plug-in --------------------------------------------------------------------------------

TEST_F(RealKitTest, BlitDrawsTheFrameBitsFlippedAtEveryDepth)
{
    CRenderContext context(*kit);
    // At 37 pixels a row takes 74 bytes at 16 bits and 37 at 8, neither a multiple of 4, so code
    // that stepped by width instead of pitch could slip.
    context.SetSize(37, 23);
    context.SetBackgroundColor(0x00302010);
    context.SetFieldOfView(0.75f);
    context.SetFrontClip(0.4f);
    CFacesetNode node;
    AddQuad(node, -1, -1, 0.5, 0.8, 0, {200, 100, 50});
    AddQuad(node, 0.5, -0.5, 1.2, 0.8, 0, {0, 250, 0});
    const CFrame camera{{0, 0, 3}, kUnitX, kUnitY, kUnitZ};
    for (int depth : {32, 16, 8}) {
        context.RenderScene(nullptr, node, camera, depth);
        CFrameBits frame;
        ASSERT_TRUE(context.GetFrameBits(frame));
        ASSERT_EQ(frame.bitsPerPixel, depth);
        QImage target(37, 23, QImage::Format_RGB32);
        target.fill(0);
        {
            QPainter painter(&target);
            context.Blit(painter);
        }
        const auto& palette = GetRenderKitList().GetPalette().entries;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const auto* row = static_cast<const uint8_t*>(frame.bits) + size_t(22 - y) * frame.pitch;
                uint32_t want;
                if (depth == 32) {
                    want = Pixel(frame, x, y);
                } else if (depth == 16) {
                    const uint16_t p = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
                    const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
                    // Widens 5 and 6 bits to 8 by repeating the top bits below: red 31 gives 248 +
                    // 7 = 255 and 16 gives 128 + 4 = 132.
                    want = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                } else {
                    const CPaletteEntry& e = palette[row[x]];
                    want = uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
                }
                ASSERT_EQ(target.pixel(x, y) & 0xFFFFFF, want) << depth << " at " << x << ", " << y;
            }
    }
    // One header for each of the three depths.
    EXPECT_EQ(context.GetHeaderBuildCount(), 3);
    context.RenderScene(nullptr, node, camera, 8);
    QImage target(37, 23, QImage::Format_RGB32);
    QPainter painter(&target);
    context.Blit(painter);
    EXPECT_EQ(context.GetHeaderBuildCount(), 3); // same bit count: the format is kept
}

TEST_F(RealKitTest, ModelFramesAreComposedAndRestoredForSiblings)
{
    CRenderContext context(*kit);
    context.SetSize(80, 60);
    context.SetBackgroundColor(0);
    context.SetFieldOfView(0.75f);
    context.SetFrontClip(0.4f);
    // Root -> posit (moved 2 left) -> red quad; then a sibling green quad at the world origin.
    CRootNode root;
    auto posit = std::make_unique<CPositNode>();
    posit->SetFrame(CFrame{{-1.2, 0, 0}, kUnitX, kUnitY, kUnitZ});
    auto red = std::make_unique<CFacesetNode>();
    AddQuad(*red, -0.5, -0.5, 0.5, 0.5, 0, {255, 0, 0});
    // The child lists take over the released nodes, so only the root needs to be a local.
    posit->GetChildren().AddTail(red.release());
    root.GetChildren().AddTail(posit.release());
    auto green = std::make_unique<CFacesetNode>();
    AddQuad(*green, 0.7, -0.5, 1.7, 0.5, 0, {0, 255, 0});
    root.GetChildren().AddTail(green.release());
    EXPECT_TRUE(context.RenderScene(nullptr, root, CFrame{{0, 0, 6}, kUnitX, kUnitY, kUnitZ}, 32));
    CFrameBits frame;
    ASSERT_TRUE(context.GetFrameBits(frame));
    // k = 60 / (0.75 * 6): x = 40 + cx * 13.3.
    EXPECT_EQ(Pixel(frame, 40 - 16, 30), 0xFF0000u);
    EXPECT_EQ(Pixel(frame, 40 + 16, 30), 0x00FF00u);
    // The middle pixel catches both errors: red would cover it if the posit's frame were not
    // applied, and green would if that frame were still in force for the sibling.
    EXPECT_EQ(Pixel(frame, 40, 30), 0u);
}

TEST_F(RealKitTest, CreateRenderContextClampsSizeAndFieldOfView)
{
    CRenderKitList& list = GetRenderKitList();
    // CreateRenderContext takes no kit, so one must be selected in the process-wide registry
    // first.
    ASSERT_TRUE(list.ScanRenderKits(folder.Folder()));
    ASSERT_TRUE(list.SelectRenderKit(0));
    std::unique_ptr<CRenderContext> context(CreateRenderContext(0, 5000, 20.0f, 0));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetWidth(), 1);
    EXPECT_EQ(context->GetHeight(), 600);
    EXPECT_NE(context->GetLight(), nullptr);
    // A frame is drawn to show that the renderer really works at the clamped size, not just that
    // the context reports it.
    context->BeginFrame();
    context->EndFrame(32);
    CFrameBits frame;
    ASSERT_TRUE(context->GetFrameBits(frame));
    EXPECT_EQ(frame.width, 1);
    EXPECT_EQ(frame.height, 600);
}
