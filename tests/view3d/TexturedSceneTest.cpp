// Scenes rendered end to end through CRenderContext::RenderScene with our plug-in: textures
// arriving through a loader, pictures, masks, the selection box and a room seen from inside.
#include "model/Dib.h"
#include "model/TextureLoader.h"
#include "tests/support/TempFolder.h"
#include "tests/view3d/SceneTestKit.h"
#include "renderhost/RenderTextureSource.h"
#include "view3d/SceneRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

const CColorRGB kFaceColor{200, 40, 30};
const CFrame kFrontCamera{{0, 0, 3}, kUnitX, kUnitY, kUnitZ};

// A 5 x 3 picture of distinct texels.
CPictureBits OddPicture()
{
    // Red depends on x alone and green on y alone, so a wrong pixel tells which direction was
    // sampled wrongly. Texel (4, 2) has red 180 and green 170, so no channel overflows into the
    // next.
    return CPictureBits(5, 3, [](int x, int y) { return uint32_t(40 * x + 20) << 16 | uint32_t(70 * y + 30) << 8 | 99; });
}

// Root -> face set with one textured rectangle (-1..1 x -0.8..0.8 at z = 0), mapped so that u, v run
// from -0.5 to 2.5 and from -0.25 to 1.75.
struct CTexturedRoot {
    CRootNode root;
    CFacesetNode* faces = nullptr;
    CFace* face = nullptr;

    CTexturedRoot()
    {
        auto node = std::make_unique<CFacesetNode>();
        face = AddRectangle(*node, -1, -0.8, 1, 0.8, 0, kFaceColor);
        SetMapping(*face, TextureMapping{{{-1, -0.8, 0, -0.5f, -0.25f}, {1, -0.8, 0, 2.5f, -0.25f}, {1, 0.8, 0, 2.5f, 1.75f}}});
        // The root's child list takes over the node; faces and face are plain pointers that hold
        // while root keeps the node.
        faces = node.get();
        root.GetChildren().AddTail(node.release());
    }
};

// Every pixel of the front view whose centre shows the rectangle away from edges and texel
// borders has the texel the mapping gives; the rest away from edges is background.
void ExpectTexturedRectangle(const CFrameBits& frame, const CFace& face, const CPictureBits* picture)
{
    // Counts the pixels really checked, so that the skips below cannot let the test pass on an
    // almost empty comparison.
    int compared = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const CVector3 r = PixelRay(frame.width, frame.height, 0.75f, x, y);
            // In a view 71 high r.z is -94.67 and t is 0.0317, so one pixel covers 0.0317 units of
            // the plane. Pixel column 79 is 31 right of the middle and hits x = 0.98, inside;
            // column 80 hits 1.01, outside.
            const double t = -3.0 / r.z; // the plane z = 0, seen from z = 3
            const CVector3 p(r.x * t, r.y * t, 0.0);
            const double margin = 0.02 * t / (frame.height / 0.75);
            const bool inside = std::fabs(p.x) < 1 - margin && std::fabs(p.y) < 0.8 - margin;
            const bool outside = std::fabs(p.x) > 1 + margin || std::fabs(p.y) > 0.8 + margin;
            uint32_t want;
            if (outside) {
                want = 0;
            } else if (!inside) {
                // Neither clearly inside nor clearly outside: rounding may give such a pixel to
                // either, so it is not compared.
                continue;
            } else if (picture == nullptr) {
                // Without a picture the face is expected in its plain colour, exactly, which holds
                // because these views have no light.
                want = uint32_t(kFaceColor.r) << 16 | uint32_t(kFaceColor.g) << 8 | kFaceColor.b;
            } else {
                float u, v;
                ASSERT_TRUE(FaceUvFromPoint(face, p, u, v));
                const double fu = u * picture->width, fv = v * picture->height;
                // Rounding may pick either neighbour close to a border. A value of 1.98 is 0.02
                // from texel 2 and is skipped, while 1.95 is compared.
                if (std::fabs(fu - std::round(fu)) < 0.03 || std::fabs(fv - std::round(fv)) < 0.03)
                    continue; // a texel border
                // The picture repeats outside 0..1, and % keeps the sign of a negative number. At
                // the left edge u = -0.5 gives fu = -2.5, floor -3 and -3 % 5 = -3; adding the
                // width gives texel 2.
                int tx = int(std::floor(fu)) % picture->width, ty = int(std::floor(fv)) % picture->height;
                want = picture->At(tx < 0 ? tx + picture->width : tx, ty < 0 ? ty + picture->height : ty);
            }
            // A fatal failure ends this helper at the first wrong pixel, but the calling test goes
            // on.
            ASSERT_EQ(PixelOf(frame, x, y), want) << x << ", " << y;
            ++compared;
        }
    EXPECT_GT(compared, frame.width * frame.height / 2);
}

} // namespace

// Follows one handle through its states: requested and shown as plain colour, still waiting,
// answered with a picture, then answered again with another one.
TEST_F(RealSceneTest, AStandInLoaderTexturesAFaceAfterItsOneRequest)
{
    CStandInLoader loader;
    CTexturedRoot scene;
    const TextureHandle handle = loader.NewHandle();
    GiveTexture(*scene.face, handle);
    auto context = MakeContext(97, 71);
    // Starts as true so that the false expected below can only come from the render.
    bool complete = true;
    CFrameBits frame = Render(*context, scene.root, kFrontCamera, 32, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(loader.Entry(handle).requests, 1);
    // The request asks for a 24-bit picture although the frame is rendered at 32 bits; SetImage
    // delivers that depth.
    EXPECT_EQ(loader.Entry(handle).lastDepth, 24);
    ExpectTexturedRectangle(frame, *scene.face, nullptr);
    frame = Render(*context, scene.root, kFrontCamera, 32, &complete);
    EXPECT_EQ(loader.Entry(handle).requests, 1); // outstanding: not asked again

    const CPictureBits picture = OddPicture();
    loader.SetImage(*m_kit, handle, picture);
    frame = Render(*context, scene.root, kFrontCamera, 32, &complete);
    EXPECT_TRUE(complete);
    ExpectTexturedRectangle(frame, *scene.face, &picture);
    WriteArtifact(frame, "textured-rectangle.png");

    // A later picture replaces it.
    const CPictureBits second(3, 2, [](int x, int y) { return uint32_t(0x203040 + 0x401000 * x + 0x000050 * y); });
    // The new picture is 3 x 2 instead of 5 x 3, so the source has to take over a new size along
    // with new texels, and it does so without a further request.
    loader.SetImage(*m_kit, handle, second);
    frame = Render(*context, scene.root, kFrontCamera, 32, &complete);
    ExpectTexturedRectangle(frame, *scene.face, &second);
    EXPECT_EQ(loader.Entry(handle).requests, 1);

    // The node drops its render data first, then the sources are released while the kit is still
    // loaded, and last the face gives up a handle that belongs to the loader.
    scene.faces->SetRenderData(nullptr, nullptr);
    loader.ReleaseAll(*m_kit);
    TakeTexture(*scene.face);
}

// Checks that a bound material keeps a picture alive on its own, first after the sharing source is
// gone and then after the owning source is gone too.
TEST_F(RealSceneTest, SharedPicturesOutliveTheirSourcesWhileMaterialsAreBound)
{
    CStandInLoader loader;
    CTexturedRoot scene;
    const TextureHandle first = loader.NewHandle();
    const TextureHandle second = loader.NewHandle();
    GiveTexture(*scene.face, first);
    auto context = MakeContext(97, 71);
    // This render makes the lookup create the first handle's source, which ShareAndRelease
    // requires.
    Render(*context, scene.root, kFrontCamera);
    // The second entry of the same file has the picture; the first shares it and is let go.
    CPluginImageSource* owner = static_cast<CPluginImageSource*>(m_kit->CreateObject(kRenderInterfaceImageSource));
    // No face uses the second handle, so no lookup would create its source. The test makes one by
    // hand, without a request callback, and ReleaseAll later releases it through this entry.
    loader.Entry(second).source = owner;
    const CPictureBits picture = OddPicture();
    loader.SetImage(*m_kit, second, picture);
    loader.ShareAndRelease(*m_kit, first, second);
    CFrameBits frame = Render(*context, scene.root, kFrontCamera);
    ExpectTexturedRectangle(frame, *scene.face, &picture);
    // Releases the owner as well. The first entry's source is already null, so from here on the
    // loader holds no source and the next render depends on what the material keeps.
    loader.ReleaseAll(*m_kit);
    frame = Render(*context, scene.root, kFrontCamera);
    ExpectTexturedRectangle(frame, *scene.face, &picture);
    scene.faces->SetRenderData(nullptr, nullptr);
    TakeTexture(*scene.face);
}

TEST_F(RealSceneTest, APictureShowsItsFirstFrameUprightInItsComposedFrame)
{
    CStandInLoader loader;
    CRootNode root;
    auto picture = std::make_unique<CPictureNode>();
    // Placed at (-0.5, -0.5, -1) so the unit square at z = 1 lies in the plane z = 0.
    picture->SetFrame(CFrame{{-0.5, -0.5, -1}, kUnitX, kUnitY, kUnitZ});
    const TextureHandle frameHandle = loader.NewHandle();
    // The texture handle goes to the picture node and not to the face, so the face set below has
    // to get its texture from its parent.
    picture->AppendFrameHandle(frameHandle);
    auto faces = std::make_unique<CFacesetNode>();
    CFace* face = AddRectangle(*faces, 0, 0, 1, 1, 1, {10, 20, 30});
    // u and v run from 0 to 1 across the square, so the picture appears exactly once and each of
    // its four texels fills a quarter.
    SetMapping(*face, TextureMapping{{{0, 0, 1, 0.f, 0.f}, {1, 0, 1, 1.f, 0.f}, {1, 1, 1, 1.f, 1.f}}});
    CFacesetNode* facesRaw = faces.get();
    // The link up to the picture node is set here and the link down by the child list on the next
    // line.
    faces->SetParent(picture.get());
    picture->GetChildren().AddTail(faces.release());
    CPictureNode* pictureRaw = picture.get();
    root.GetChildren().AddTail(picture.release());
    auto context = MakeContext(80, 80);
    Render(*context, root, kFrontCamera);
    // The face has no handle of its own, so this one request shows that the picture node's frame
    // was looked up.
    EXPECT_EQ(loader.Entry(frameHandle).requests, 1);
    // Bottom row red, green; top row blue, white.
    const CPictureBits bits(2, 2, [](int x, int y) {
        // Index y * 2 + x starts in the bottom row: (1, 0) is the second entry, green, and (0, 1)
        // the third, blue.
        const uint32_t c[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        return c[y * 2 + x];
    });
    loader.SetImage(*m_kit, frameHandle, bits);
    const CFrameBits frame = Render(*context, root, kFrontCamera);
    // The square spans 80 / (0.75 * 3) = 35.6 pixels around the centre (40, 40).
    EXPECT_EQ(PixelOf(frame, 32, 48), 0xFF0000u); // lower left
    EXPECT_EQ(PixelOf(frame, 48, 48), 0x00FF00u); // lower right
    EXPECT_EQ(PixelOf(frame, 32, 32), 0x0000FFu); // upper left
    EXPECT_EQ(PixelOf(frame, 48, 32), 0xFFFFFFu); // upper right
    facesRaw->SetRenderData(nullptr, nullptr);
    loader.ReleaseAll(*m_kit);
    // Without frames the face set gets no texture: its colour shows.
    auto bare = std::make_unique<CPictureNode>();
    bare->SetFrame(pictureRaw->GetTransform());
    auto bareFaces = std::make_unique<CFacesetNode>();
    CFace* bareFace = AddRectangle(*bareFaces, 0, 0, 1, 1, 1, {10, 20, 30});
    SetMapping(*bareFace, face->m_pMapping ? *face->m_pMapping : TextureMapping{});
    bareFaces->SetParent(bare.get());
    bare->GetChildren().AddTail(bareFaces.release());
    CRootNode bareRoot;
    bareRoot.GetChildren().AddTail(bare.release());
    const CFrameBits plain = Render(*context, bareRoot, kFrontCamera);
    // The colour 10, 20, 30 in hexadecimal; the mapping is still set, so a mapping alone must not
    // change the colour.
    EXPECT_EQ(PixelOf(plain, 40, 40), 0x0A141Eu);
}

TEST_F(RealSceneTest, AMaskedFaceShowsTheFarFaceAtItsClearBits)
{
    CRootNode root;
    auto node = std::make_unique<CFacesetNode>();
    // Both rectangles are far larger than the view at their distances, so each pixel shows one of
    // the two and never the background.
    AddRectangle(*node, -5, -5, 5, 5, -1, {0, 200, 0});
    CFace* front = AddRectangle(*node, -5, -5, 5, 5, 0, {200, 0, 0});
    front->m_appearance.maskOn = 1;
    front->m_appearance.mask = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
    root.GetChildren().AddTail(node.release());
    auto context = MakeContext(64, 48);
    const CFrameBits frame = Render(*context, root, kFrontCamera);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // One pixel in four keeps the near face: columns 0, 4, 8 and so on in even rows,
            // columns 2, 6, 10 in odd rows. The pattern is counted in screen pixels from the top
            // left, independent of the face's position.
            const bool set = (y % 2 == 0) ? x % 4 == 0 : x % 4 == 2;
            ASSERT_EQ(PixelOf(frame, x, y), set ? 0xC80000u : 0x00C800u) << x << ", " << y;
        }
    WriteArtifact(frame, "masked-faces.png");
}

TEST_F(RealSceneTest, TheSelectionBoxShowsBackColourNearAndFrontColourFarBothCheckered)
{
    CRootNode root;
    auto object = std::make_unique<CPositNode>();
    // The offset is half the box size of 10 x 1 x 1, which centres the box on the origin.
    object->SetFrame(CFrame{{-5, -0.5, -0.5}, kUnitX, kUnitY, kUnitZ});
    CPositNode* objectRaw = object.get();
    // The face set stays empty, so what appears in the frame comes from the selection box and any
    // other pixel must be black.
    auto content = std::make_unique<CFacesetNode>();
    object->GetChildren().AddTail(content.release());
    root.GetChildren().AddTail(object.release());
    auto context = MakeContext(320, 200);
    CSceneRenderer renderer(context.get());
    renderer.SetSelected(objectRaw);
    renderer.RebuildSelectionBox({0, 0, 0}, {10, 1, 1});
    ASSERT_NE(renderer.GetSelectionBox().pMesh, nullptr);
    // From in front and above, looking down the -z axis at the box's long side.
    const CFrame camera = {{0, 2.5, 12}, kUnitX, CVector3(0, 0.98058, -0.19612), CVector3(0, 0.19612, 0.98058)};
    // The selection belongs to this renderer, so the test does not use RenderScene but sets the
    // camera and brackets RenderNode with BeginFrame and EndFrame itself.
    context->SetCamera(ToFrameF(camera));
    context->BeginFrame();
    renderer.RenderNode(root);
    context->EndFrame(32);
    CFrameBits frame;
    ASSERT_TRUE(context->GetFrameBits(frame));
    WriteArtifact(frame, "selection-box.png");
    int back = 0, front = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t c = PixelOf(frame, x, y);
            if (c == 0x808000u) {
                ++back;
                // A checkered face may draw only where x + y is odd. Both colours use the same
                // half of the pixels, so the others stay black even where near and far faces
                // overlap.
                EXPECT_EQ((x + y) % 2, 1) << x << ", " << y;
            } else if (c == 0xFFFF00u) {
                ++front;
                EXPECT_EQ((x + y) % 2, 1) << x << ", " << y;
            } else {
                EXPECT_EQ(c, 0u) << x << ", " << y;
            }
        }
    // Without these lower bounds an empty frame would pass, since the loop accepts black
    // everywhere.
    EXPECT_GT(back, 100);
    EXPECT_GT(front, 20);
}

TEST_F(RealSceneTest, ACameraInACornerOfARoomSeesAWallFloorOrCeilingAtEveryPixel)
{
    // A room from (0, 0, 0) to (6, 3, 8) whose faces face inward.
    CRootNode root;
    auto room = std::make_unique<CFacesetNode>();
    const CColorRGB colors[6] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};
    const double X = 6, Y = 3, Z = 8;
    // The vertex order makes the normal point into the room: (0, Y, 0) x (0, 0, Z) points along
    // +x. The reverse order would turn the wall's back to the camera.
    AddFaceTo(*room, {{0, 0, 0}, {0, Y, 0}, {0, Y, Z}, {0, 0, Z}}, colors[0]);  // x = 0, normal +x
    AddFaceTo(*room, {{X, 0, 0}, {X, 0, Z}, {X, Y, Z}, {X, Y, 0}}, colors[1]);  // x = X, normal -x
    AddFaceTo(*room, {{0, 0, 0}, {0, 0, Z}, {X, 0, Z}, {X, 0, 0}}, colors[2]);  // floor, normal +y
    AddFaceTo(*room, {{0, Y, 0}, {X, Y, 0}, {X, Y, Z}, {0, Y, Z}}, colors[3]);  // ceiling, normal -y
    AddFaceTo(*room, {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}}, colors[4]);  // z = 0, normal +z
    AddFaceTo(*room, {{0, 0, Z}, {0, Y, Z}, {X, Y, Z}, {X, 0, Z}}, colors[5]);  // z = Z, normal -z
    root.GetChildren().AddTail(room.release());
    // 0.3 from the x = 0 wall and 0.5 above the floor, looking along -z and a little outwards:
    // the wall crosses the front clip plane beside the eye.
    const double a = 0.12;
    // The view axis is -Z, here (-sin a, 0, -cos a), which turns the view towards the x = 0 wall.
    // The eye is at z = 7 in a room 8 deep, so the side walls, floor and ceiling reach behind it
    // and must be clipped.
    const CFrame camera{{0.3, 0.5, 7.0}, CVector3(std::cos(a), 0, -std::sin(a)), kUnitY,
                        CVector3(std::sin(a), 0, std::cos(a))};
    auto context = MakeContext(200, 150);
    const CFrameBits frame = Render(*context, root, camera);
    WriteArtifact(frame, "room.png");
    // Each pair is an axis and a position on it, in the same order as colors, so the index of a
    // plane is also the index of its colour.
    const double planes[6][2] = {{0, 0}, {0, X}, {1, 0}, {1, Y}, {2, 0}, {2, Z}};
    int compared = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const CVector3 local = PixelRay(200, 150, 0.75f, x, y);
            // Only the direction is turned into world coordinates; the eye's position enters
            // separately as o.
            const CVector3 r = TransformVector(local, camera);
            const double o[3] = {camera.O.x, camera.O.y, camera.O.z};
            const double d[3] = {r.x, r.y, r.z};
            // The ray leaves the box through the plane it meets first.
            double best = 1e300, second = 1e300;
            int face = -1;
            for (int i = 0; i < 6; ++i) {
                const int axis = int(planes[i][0]);
                // A ray parallel to a plane never meets it, and the division below would fail. In
                // the middle row d[1] is 0, which leaves out floor and ceiling.
                if (d[axis] == 0)
                    continue;
                const double t = (planes[i][1] - o[axis]) / d[axis];
                if (!(t > 0))
                    continue;
                // The eye is inside, so the nearest plane ahead is the visible one. For the middle
                // pixel (100, 75) the wall x = 0 gives t = 0.3 / 23.94 = 0.0125 and z = 0 gives 7
                // / 198.56 = 0.035, so the first wall wins. The runner-up is kept to detect edges.
                if (t < best) {
                    second = best;
                    best = t;
                    face = i;
                } else if (t < second) {
                    second = t;
                }
            }
            ASSERT_GE(face, 0);
            ASSERT_GT(best * -local.z / Length(local) * Length(local), 0.0);
            // When two planes are met within one percent of each other the pixel lies near their
            // common edge, and rounding may show either colour.
            if ((second - best) / best < 0.01)
                continue; // near a corner line
            const CColorRGB& c = colors[face];
            ASSERT_EQ(PixelOf(frame, x, y), uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b) << x << ", " << y;
            ++compared;
        }
    EXPECT_GT(compared, 200 * 150 * 9 / 10);
}

// The texture loader with its thread -----------------------------------------------------------

TEST_F(RealSceneTest, TheLoaderThreadTexturesTheNextFrameAndSharesOneFile)
{
    vireon::test::CTempFolder temp;
    CDib dib;
    ASSERT_TRUE(dib.Create(24, 4, 2));
    const CPictureBits picture(4, 2, [](int x, int y) { return uint32_t(0x102030 + 0x300000 * x + 0x004000 * y); });
    const size_t pitch = dib.GetRowLength();
    // A row of 4 texels is 12 bytes and needs no padding in the picture, so its rows start at
    // multiples of 12; the target rows use the Dib's own row length.
    for (int y = 0; y < 2; ++y)
        std::memcpy(dib.GetBits() + pitch * size_t(y), picture.bits.data() + 12 * size_t(y), 12);
    ASSERT_TRUE(dib.SaveBmp(temp.Path("brick.bmp").string()));

    // The lambdas below capture nothing and can use this pointer because it is static. It outlives
    // the loader it points to, which is why the lookup is cleared at the end.
    static CTextureLoader* s_loader = nullptr;
    CTextureLoader loader;
    s_loader = &loader;
    loader.GetSearchFolders().SetGallery(CTextureSearchFolders::kTextures, {true, temp.Folder().string(), ""});
    SetDeviceTextureLookup({[](TextureHandle h, CRenderKit& kit) -> CPluginImageSource* {
                                auto* source = dynamic_cast<CRenderTextureSource*>(s_loader->GetDeviceTexture(h, kit));
                                return source != nullptr ? source->GetImageSource() : nullptr;
                            },
                            [](TextureHandle h) { return s_loader->GetState(h) == TextureState::kRequested; }});
    struct CCounter final : CTextureListener {
        // Atomic because a notification can arrive from the loader's thread while the test polls
        // the count.
        std::atomic<int> count{0};
        void OnTextureLoaded(uintptr_t, uintptr_t) override { count.fetch_add(1); }
    } listener;
    const auto token = loader.AddListener(listener);

    CTexturedRoot scene;
    // A second face with another entry of the same file.
    CFace* twin = AddRectangle(*scene.faces, -1, -0.8, 1, 0.8, -5, kFaceColor);
    SetMapping(*twin, *scene.face->m_pMapping);
    GiveTexture(*scene.face, loader.Acquire("brick.bmp", std::nullopt));
    // The same file is named once without and once with its folder, which gives two entries that
    // the loader must recognise as one picture.
    GiveTexture(*twin, loader.Acquire("brick.bmp", temp.Folder().string()));
    auto context = MakeContext(97, 71);
    bool complete = true;
    CFrameBits frame;
    {
        // The loader hands pictures over under the kit's render lock: holding it keeps the
        // first frame from racing the loader thread.
        std::lock_guard lock(m_kit->GetRenderLock());
        frame = Render(*context, scene.root, kFrontCamera, 32, &complete);
    }
    EXPECT_FALSE(complete);
    ExpectTexturedRectangle(frame, *scene.face, nullptr);
    // Waits for a notification for each entry but gives up after ten seconds, so a stuck loader
    // fails the next check instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listener.count.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(listener.count.load(), 2);
    frame = Render(*context, scene.root, kFrontCamera, 32, &complete);
    EXPECT_TRUE(complete);
    ExpectTexturedRectangle(frame, *scene.face, &picture);
    EXPECT_EQ(loader.GetState(scene.face->m_appearance.GetTexture()), TextureState::kLoaded);
    EXPECT_EQ(loader.GetState(twin->m_appearance.GetTexture()), TextureState::kLoaded);
    // The two entries of one file end with one device texture: the later one shared the
    // picture and let its own source go, while the twin's material is still bound to it.
    uintptr_t devices[2] = {0, 0};
    for (const CTextureEntryInfo& info : loader.ReadEntries())
        for (int i = 0; i < 2; ++i)
            if (info.handle == reinterpret_cast<uintptr_t>(i == 0 ? scene.face->m_appearance.GetTexture()
                                                                  : twin->m_appearance.GetTexture()))
                devices[i] = info.deviceTexture;
    // Two missing textures would also be equal, so the first is checked to be nonzero.
    EXPECT_NE(devices[0], 0u);
    EXPECT_EQ(devices[0], devices[1]);
    // From z = -2 the twin at z = -5 is again 3 units away and the first face lies behind the eye.
    // Position and mapping match in x and y, so the expectation for the first face holds for the
    // twin.
    const CFrame behindTwin{{0, 0, -2}, kUnitX, kUnitY, kUnitZ};
    frame = Render(*context, scene.root, behindTwin, 32, &complete);
    ExpectTexturedRectangle(frame, *scene.face, &picture);

    // The listener is declared after the loader and destroyed before it, so it must be removed
    // while both exist.
    loader.RemoveListener(token);
    scene.faces->SetRenderData(nullptr, nullptr);
    // TakeTexture clears the handles in the faces and does not return them, so they are read first
    // for the two Release calls.
    TextureHandle a = scene.face->m_appearance.GetTexture(), b = twin->m_appearance.GetTexture();
    TakeTexture(*scene.face);
    TakeTexture(*twin);
    loader.Release(a);
    loader.Release(b);
    SetDeviceTextureLookup({});
}

TEST_F(RealSceneTest, HighlightOnChangesThePictureAndOffRestoresItExactly)
{
    CStandInLoader loader;
    CTexturedRoot scene;
    // A second, untextured face shows that highlighting also works without a picture. It runs off
    // the right side of the view, which ends near x = 1.5.
    AddRectangle(*scene.faces, 1.2, -0.8, 2.0, 0.8, 0, {250, 250, 250});
    const TextureHandle handle = loader.NewHandle();
    GiveTexture(*scene.face, handle);
    auto context = MakeContext(97, 71);
    const float light[3] = {0.2f, 0.8f, 0.6f};
    context->SetLight(light, true);
    // The first render only creates the source that SetImage needs; the picture to compare with is
    // taken after the image has arrived.
    Render(*context, scene.root, kFrontCamera);
    loader.SetImage(*m_kit, handle, OddPicture());
    // A frame only points to its pixels, so they are copied before the next render can change
    // them.
    auto copy = [](const CFrameBits& f) {
        const auto* p = static_cast<const uint8_t*>(f.bits);
        return std::vector<uint8_t>(p, p + size_t(f.pitch) * size_t(f.height));
    };
    const std::vector<uint8_t> normal = copy(Render(*context, scene.root, kFrontCamera));
    // Rendering has stored the mesh in the node, so it can be fetched only after a render.
    auto* mesh = static_cast<CRenderMesh*>(scene.faces->GetRenderData());
    ASSERT_NE(mesh, nullptr);
    // The indices follow the order in which the faces were added: 0 is the textured one, 1 the
    // plain one.
    mesh->SetFaceHighlight(0, true);
    mesh->SetFaceHighlight(1, true);
    const CFrameBits lit = Render(*context, scene.root, kFrontCamera);
    const std::vector<uint8_t> highlighted = copy(lit);
    // Every pixel of both faces (textured and plain) changed.
    EXPECT_NE(PixelOf(lit, 48, 35), 0u);
    size_t changed = 0;
    // Steps through four-byte pixels and compares the three colour bytes; the fourth is ignored.
    for (size_t i = 0; i < normal.size(); i += 4)
        changed += normal[i] != highlighted[i] || normal[i + 1] != highlighted[i + 1] || normal[i + 2] != highlighted[i + 2];
    // The textured face alone covers about 63 x 50 of the 97 x 71 pixels, or 46 percent, so a
    // third is a bound that leaves room.
    EXPECT_GT(changed, normal.size() / 4 / 3);
    mesh->SetFaceHighlight(0, false);
    mesh->SetFaceHighlight(1, false);
    // Compares the whole buffer byte for byte, so a highlight that leaves even one level of colour
    // behind fails.
    EXPECT_EQ(copy(Render(*context, scene.root, kFrontCamera)), normal);
    scene.faces->SetRenderData(nullptr, nullptr);
    loader.ReleaseAll(*m_kit);
    TakeTexture(*scene.face);
}
