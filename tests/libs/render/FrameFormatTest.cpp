// Frame buffer formats, flat shading and the renderer's operations with odd arguments.
#include "tests/libs/render/PluginScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

CTestScene Square(std::array<uint8_t, 3> rgb)
{
    CTestScene scene;
    scene.AddFace({{-1, -1, -3}, {1, -1, -3}, {1, 1, -3}, {-1, 1, -3}}, rgb);
    return scene;
}

uint16_t To565(uint32_t rgb)
{
    uint32_t r = ((rgb >> 16 & 0xFF) * 31 + 127) / 255;
    uint32_t g = ((rgb >> 8 & 0xFF) * 63 + 127) / 255;
    uint32_t b = ((rgb & 0xFF) * 31 + 127) / 255;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

uint8_t ToCube(uint32_t rgb)
{
    auto level = [](uint32_t byte) { return std::min<uint32_t>(5, (byte + 25) / 50); };
    return static_cast<uint8_t>(10 + 36 * level(rgb >> 16 & 0xFF) + 6 * level(rgb >> 8 & 0xFF) + level(rgb & 0xFF));
}

} // namespace

TEST(FrameFormatTest, ThirtyTwoSixteenAndEightBitFramesShowTheSamePicture)
{
    const CTestScene scene = Square({201, 102, 37});
    CTestView view;
    view.width = 13; // odd, so that 8- and 16-bit rows are padded
    view.height = 11;
    view.background = {250, 3, 128};
    const CTestFrame full = RenderScene(scene, view, 32);
    ASSERT_EQ(full.bits, 32);
    ASSERT_EQ(full.pitch, 52);
    // The square covers the middle; the top row is background. Bottom row first in memory, so
    // row 0 of the picture is the last row of the buffer.
    EXPECT_EQ(full.Raw(0, 0), 0xFFFA0380u);
    EXPECT_EQ(full.bytes[size_t(10) * 52 + 0], 0x80);
    EXPECT_EQ(full.bytes[size_t(10) * 52 + 1], 0x03);
    EXPECT_EQ(full.bytes[size_t(10) * 52 + 2], 0xFA);
    EXPECT_EQ(full.bytes[size_t(10) * 52 + 3], 0xFF);
    EXPECT_EQ(full.Rgb(6, 5), 0xC96625u);

    for (int depth : {16, 8}) {
        const CTestFrame frame = RenderScene(scene, view, depth);
        ASSERT_EQ(frame.bits, depth);
        EXPECT_EQ(frame.pitch, depth == 16 ? 28 : 16);
        EXPECT_EQ(frame.width, 13);
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                uint32_t want = depth == 16 ? To565(full.Rgb(x, y)) : ToCube(full.Rgb(x, y));
                ASSERT_EQ(frame.Raw(x, y), want) << depth << " bits at " << x << ", " << y;
            }
    }
    // The written rules on known values.
    EXPECT_EQ(To565(0xFFFFFF), 0xFFFF);
    EXPECT_EQ(To565(0x040204), 0x0000);
    EXPECT_EQ(To565(0x050305), 0x0821);
    EXPECT_EQ(ToCube(0x000000), 10);
    EXPECT_EQ(ToCube(0xFFFFFF), 225);
    EXPECT_EQ(ToCube(0x193264), 10 + 36 * 1 + 6 * 1 + 2);
    // Depths other than 8 and 16 give 32 bits.
    for (int depth : {0, 24, 30})
        EXPECT_EQ(RenderScene(scene, view, depth).bits, 32);
}

TEST(FrameFormatTest, FacesAtKnownAnglesToTheLightGetTheirShades)
{
    struct Case {
        std::array<float, 3> light;
        double shade;
    };
    // The face's normal is +Z (towards the eye); shade = 0.3 + 0.7 (1 + cos) / 2.
    const Case cases[] = {
        {{0, 0, 1}, 1.0},                       // light straight on
        {{0, 0, -1}, 0.3},                      // light from behind
        {{1, 0, 0}, 0.65},                      // grazing
        {{0, 2, 2}, 0.3 + 0.35 * (1 + std::sqrt(0.5))}, // 45 degrees, not normalised
    };
    const std::array<uint8_t, 3> color{200, 100, 51};
    for (const Case& c : cases) {
        CTestView view;
        view.light = true;
        view.lightDirection = c.light;
        CTestFrame frame = RenderScene(Square(color), view);
        uint32_t got = frame.Rgb(view.width / 2, view.height / 2);
        auto byte = [&](uint8_t value) { return static_cast<uint32_t>(std::floor(value * c.shade + 0.5)); };
        EXPECT_EQ(got, byte(color[0]) << 16 | byte(color[1]) << 8 | byte(color[2])) << c.shade;
        CComparison result = ComparePicture(frame, ExpectedPicture(Square(color), view));
        EXPECT_EQ(result.wrong, 0);
    }
    // The light is taken into camera space with the world frame: a camera turned round the
    // square sees it lit by a light fixed in the world.
    CTestScene scene;
    scene.AddFace({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, color);
    CTestView turned;
    turned.light = true;
    turned.lightDirection = {0, 0, -1};
    turned.modelView = LookAt({3, 0, 3}, {0, 0, 0});
    CComparison result = ComparePicture(RenderScene(scene, turned), ExpectedPicture(scene, turned));
    EXPECT_EQ(result.wrong, 0);
    EXPECT_GT(result.compared, 100);

    // Without a light the colour stays as it is.
    CTestView unlit;
    EXPECT_EQ(RenderScene(Square(color), unlit).Rgb(unlit.width / 2, unlit.height / 2), RgbOf(color));
}

TEST(FrameFormatTest, ALightSetForOneFrameOnlyShadesThatFrame)
{
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginMesh mesh(Square({100, 100, 100}));
    CTestView lit;
    lit.light = true;
    lit.lightDirection = {0, 0, -1};
    EXPECT_EQ(RenderFrame(renderer.get(), lit, {&mesh}).Rgb(32, 24), 0x1E1E1Eu);
    CTestView unlit;
    EXPECT_EQ(RenderFrame(renderer.get(), unlit, {&mesh}).Rgb(32, 24), 0x646464u);
}

TEST(FrameFormatTest, SizesBelowOneCountAsOneAndHugeSizesLeaveNoFrame)
{
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    int w = 0, h = -5;
    renderer->SetSize(&w, &h, 0, 0, 1);
    void* bits = nullptr;
    int pitch = 0, width = 0, height = 0, bpp = 0;
    ASSERT_NE(renderer->LockFrame(&bits, &pitch, &width, &height, &bpp), 0);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(pitch, 4);
    renderer->UnlockFrame();

    w = std::numeric_limits<int>::max();
    h = std::numeric_limits<int>::max();
    renderer->SetSize(&w, &h, 0, 0, 1);
    EXPECT_EQ(renderer->LockFrame(&bits, &pitch, &width, &height, &bpp), 0);
    CPluginMesh mesh(Square({1, 2, 3}));
    renderer->BeginFrame(0x20D);
    renderer->StartDrawing();
    mesh.Draw(renderer.get());
    renderer->EndFrame(8);
    EXPECT_EQ(renderer->LockFrame(nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    // A usable size brings the frame back.
    w = 5;
    h = 4;
    renderer->SetSize(&w, &h, 0, 0, 1);
    EXPECT_NE(renderer->LockFrame(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(FrameFormatTest, TheFrameStaysUntilTheNextFrameBegins)
{
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginMesh mesh(Square({9, 8, 7}));
    CTestView view;
    CTestFrame first = RenderFrame(renderer.get(), view, {&mesh}, 16);
    void* bits = nullptr;
    int pitch = 0, width = 0, height = 0, bpp = 0;
    ASSERT_NE(renderer->LockFrame(&bits, &pitch, &width, &height, &bpp), 0);
    renderer->UnlockFrame();
    // Locking again, and setting the same size, change nothing.
    int w = view.width, h = view.height;
    renderer->SetSize(&w, &h, 0, 0, 1);
    void* again = nullptr;
    ASSERT_NE(renderer->LockFrame(&again, &pitch, &width, &height, &bpp), 0);
    EXPECT_EQ(again, bits);
    EXPECT_EQ(bpp, 16);
    const uint8_t* bytes = static_cast<const uint8_t*>(again);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + first.bytes.size()), first.bytes);
}
