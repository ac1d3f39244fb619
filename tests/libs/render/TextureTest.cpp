// Textured, masked, keyed and highlighted faces of our rasteriser, compared pixel by pixel with
// rays through the pixel centres, and the image sources' requests and sharing.
#include "libs/render/SoftImage.h"
#include "tests/libs/render/PluginScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// kGrey is the own colour of the faces under test and kFar that of a face behind them, so a pixel
// tells whether a texel, the plain colour or the far face was shown.
const std::array<uint8_t, 3> kGrey{90, 90, 90};
const std::array<uint8_t, 3> kFar{30, 160, 70};

// Colours that 5-6-5 keeps exactly, so images of every depth show the same picture.
uint32_t Exact565(int r, int g, int b)
{
    // r and b must be 0 to 31 and g 0 to 63, as a larger value would spill into the neighbouring
    // field. (31, 63, 31) packs to 0xFFFF.
    return Widen565(static_cast<uint16_t>(r << 11 | g << 5 | b));
}

// Texels that are all distinct, for sizes up to 8 x 5.
CTestTexture DistinctTexture(int width, int height)
{
    CTestTexture texture;
    texture.width = width;
    texture.height = height;
    // The limits of 8 x 5 come from these formulas: x = 7 gives red 31, the largest that fits, and
    // x = 7 with y = 4 leaves blue at 30 - 21 - 4 = 5. At x = 8 red would be 35 and overflow its
    // five bits. Texels are stored row by row, x running fastest.
    for (int y = 0; y < texture.height; ++y)
        for (int x = 0; x < texture.width; ++x)
            texture.rgb.push_back(Exact565(3 + 4 * x, 5 + 11 * y, 30 - 3 * x - y));
    return texture;
}

// 7 x 5 texels.
CTestTexture OddTexture()
{
    // Neither size is a power of two, so masking low bits would pick wrong texels here; wrapping
    // needs a true remainder.
    return DistinctTexture(7, 5);
}

// 8 x 4 texels: sizes that are powers of two wrap by their low bits.
CTestTexture PowerOfTwoTexture()
{
    return DistinctTexture(8, 4);
}

// A quad in the plane z = zPlane from (x0, y0) to (x1, y1), counter-clockwise seen from +z,
// mapped through its own first three vertices with the given pairs.
void AddMappedQuad(CTestScene& scene, double x0, double y0, double x1, double y1, double zPlane,
                   std::array<uint8_t, 3> rgb, const CTestTexture* texture, std::array<float, 6> uv)
{
    scene.AddFace({{x0, y0, zPlane}, {x1, y0, zPlane}, {x1, y1, zPlane}, {x0, y1, zPlane}}, rgb);
    // The reference is good only until another face is added, as the vector may then move. The
    // face stores the texture's address, so the texture must outlive the scene. The fourth corner
    // gets no pair of its own: it follows from the plane map as first + third - second, for
    // instance (-1.3, 1.7) from (-1.3, -0.6), (2.1, -0.6) and (2.1, 1.7).
    CTestScene::CFace& face = scene.faces.back();
    face.texture = texture;
    face.mapVertexes = {face.outer[0], face.outer[1], face.outer[2]};
    face.mapUv = uv;
}

CTestView FrontView()
{
    // Both sizes are odd, so one pixel, (45, 33), lies exactly in the middle. The eye is 4 units
    // in front of the plane z = 0 and slightly off the axes, so the quads do not sit symmetrically
    // in the frame.
    CTestView view;
    view.width = 91;
    view.height = 67;
    view.modelView = LookAt({0.1, -0.05, 4.0}, {0.1, -0.05, 0.0});
    return view;
}

CTestView SteepView()
{
    CTestView view;
    view.width = 120;
    view.height = 80;
    // Nearly along the quad: its far end is many times farther than its near end.
    view.modelView = LookAt({0.0, -3.2, 0.45}, {0.0, 1.0, 0.0}, {0, 0, 1});
    return view;
}

// Renders the scene through the plug-in and compares it with a picture computed independently of
// it. A failing ASSERT leaves only this helper, and the calling test goes on.
void ExpectScene(const CTestScene& scene, const CTestView& view, int minimumCompared, int depth = 32)
{
    CTestFrame frame = RenderScene(scene, view, depth);
    ASSERT_EQ(frame.width, view.width);
    CComparison result = ComparePicture(frame, ExpectedPicture(scene, view));
    EXPECT_EQ(result.wrong, 0) << ::testing::PrintToString(result.firstWrong);
    // Not each pixel need be compared, so without this floor a comparison that skipped nearly the
    // whole frame would pass with no wrong pixels.
    EXPECT_GE(result.compared, minimumCompared);
}

int CountRgb(const CTestFrame& frame, uint32_t rgb)
{
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            count += frame.Rgb(x, y) == rgb;
    return count;
}

} // namespace

TEST(TextureTest, AQuadFacingTheCameraShowsItsWrappedTexels)
{
    const CTestTexture texture = OddTexture();
    // With a period of 1, -1.3 means the same place as 0.7. Truncating towards zero would leave
    // -0.3, outside the picture.
    CTestScene scene;
    // Coordinates from -1.3 to 2.1 across and -0.6 to 1.7 up: the picture repeats, below 0 too.
    AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {-1.3f, -0.6f, 2.1f, -0.6f, 2.1f, 1.7f});
    CTestView view = FrontView();
    ExpectScene(scene, view, 2500);
    view.light = true;
    view.lightDirection = {0.3f, 0.5f, 0.8f};
    ExpectScene(scene, view, 2500); // texels shaded as the face colour would be
}

TEST(TextureTest, APowerOfTwoPictureWrapsBelowZeroAndAboveOneAsAnyOther)
{
    // With a width of 8, the coordinate -2.7 falls on column floor(-21.6) = -22, and -22 & 7 is 2.
    // That is the column of the wrapped coordinate too, as 0.3 * 8 = 2.4. Rounding towards zero
    // before masking would give -21 and column 3.
    const CTestTexture texture = PowerOfTwoTexture();
    for (const bool lit : {false, true}) {
        CTestScene scene;
        AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {-2.7f, -1.3f, 3.1f, -1.3f, 3.1f, 2.6f});
        CTestView view = FrontView();
        view.light = lit;
        view.lightDirection = {-0.4f, 0.3f, 0.9f};
        ExpectScene(scene, view, 2500);
        ExpectScene(scene, SteepView(), 1000);
    }
}

TEST(TextureTest, ImagesOfEveryDepthGiveTheSamePicture)
{
    const CTestTexture texture = OddTexture();
    std::vector<uint8_t> reference;
    // The first depth, 24, sets the reference that the others must equal byte for byte. The 16-bit
    // image loses nothing because the texels come from Exact565, and 35 distinct texels fit easily
    // in a table of 256 colours.
    for (int bits : {24, 8, 16, 32}) {
        CTestScene scene;
        AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {-1.3f, -0.6f, 2.1f, -0.6f, 2.1f, 1.7f});
        scene.faces.back().textureBits = bits;
        CTestFrame frame = RenderScene(scene, FrontView());
        if (reference.empty())
            reference = frame.bytes;
        EXPECT_EQ(frame.bytes, reference) << bits << " bits";
    }
}

TEST(TextureTest, AQuadSeenAtASteepAngleIsMappedPerspectiveCorrectly)
{
    const CTestTexture texture = OddTexture();
    CTestScene scene;
    scene.AddFace({{-1.0, -2.0, 0.0}, {1.0, -2.0, 0.0}, {1.0, 6.0, 0.0}, {-1.0, 6.0, 0.0}}, kGrey);
    CTestScene::CFace& face = scene.faces.back();
    face.texture = &texture;
    face.mapVertexes = {face.outer[0], face.outer[1], face.outer[2]};
    // v runs from 0 to 4 along the 8 units of the quad, while the depth grows from about 1.24 to
    // 9.2. Halfway between the two ends on the screen, the mean of the reciprocal depths gives a
    // depth of about 2.19, where v is only about 0.48. Interpolating v linearly over the screen
    // would give 2 there.
    face.mapUv = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 4.0f};
    ExpectScene(scene, SteepView(), 2000);
}

TEST(TextureTest, MappingThroughOtherVerticesOfTheMeshUsesTheirPlaneMap)
{
    const CTestTexture texture = OddTexture();
    CTestScene scene;
    AddMappedQuad(scene, -1.0, -1.0, 1.0, 1.0, 0.0, kGrey, &texture, {});
    // Three points of the same plane elsewhere, given as vertices of the vertex set.
    const int32_t a = scene.AddVertex(5.0, 5.0, 0.0);
    const int32_t b = scene.AddVertex(7.0, 5.0, 0.0);
    const int32_t c = scene.AddVertex(5.0, 8.0, 0.0);
    // These points give u = (x - 5) / 2 and v = (y - 5) / 3. The quad's corner (-1, -1) gets (-3,
    // -2) and (1, 1) gets (-2, -1.33), so the whole face is mapped below zero, far from the three
    // points that define the map.
    scene.faces.back().mapVertexes = {a, b, c};
    scene.faces.back().mapUv = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    ExpectScene(scene, FrontView(), 2000);
}

TEST(TextureTest, FacesWithoutMappingOrWithACollinearOneShowTheirColour)
{
    const CTestTexture texture = OddTexture();
    for (bool collinear : {false, true}) {
        CTestScene scene;
        AddMappedQuad(scene, -1.0, -1.0, 1.0, 1.0, 0.0, kGrey, &texture, {0, 0, 1, 0, 1, 1});
        CTestScene::CFace& face = scene.faces.back();
        if (collinear) {
            // Three points on one line do not fix a map over the plane: nothing tells how the
            // coordinates change along y, so the equations have no single solution.
            const int32_t a = scene.AddVertex(0.0, 0.0, 0.0);
            const int32_t b = scene.AddVertex(1.0, 0.0, 0.0);
            const int32_t c = scene.AddVertex(2.0, 0.0, 0.0);
            face.mapVertexes = {a, b, c};
        } else {
            // -1 is no vertex index and stands for a face without a mapping. The texture is still
            // bound, so the fallback to the face colour has to come from the mapping alone.
            face.mapVertexes = {-1, -1, -1};
        }
        CTestFrame frame = RenderScene(scene, FrontView());
        EXPECT_GT(CountRgb(frame, RgbOf(kGrey)), 1000) << collinear;
    }
}

TEST(TextureTest, AMaskedFaceShowsTheFarFaceExactlyAtItsClearBits)
{
    CTestScene scene;
    scene.AddFace({{-2, -2, -1}, {2, -2, -1}, {2, 2, -1}, {-2, 2, -1}}, kFar);
    scene.AddFace({{-1.5, -1.2, 0}, {1.5, -1.2, 0}, {1.5, 1.2, 0}, {-1.5, 1.2, 0}}, kGrey);
    // One byte per row. The rows differ from their neighbours and most change when read backwards,
    // so a pattern that is shifted or mirrored shows up as wrong pixels.
    scene.faces.back().mask = std::array<uint8_t, 8>{0xF0, 0x0F, 0xCC, 0x33, 0xAA, 0x55, 0x81, 0x7E};
    ExpectScene(scene, FrontView(), 3000);
}

TEST(TextureTest, Mask88And22DrawsOnePixelInFourAnchoredToTheFrameTopLeft)
{
    CTestScene scene;
    // A face covering the whole view.
    scene.AddFace({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, kGrey);
    scene.faces.back().mask = std::array<uint8_t, 8>{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
    CTestView view = FrontView();
    // Both sizes are multiples of 8, so the pattern fits a whole number of times and the count
    // below is exactly a quarter. In the 91 x 67 view it could not be, as 6097 is not divisible by
    // 4.
    view.width = 64;
    view.height = 48;
    CTestFrame frame = RenderScene(scene, view);
    const uint32_t face = RgbOf(kGrey);
    int drawn = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // 0x88 is 10001000 and 0x22 is 00100010, with the highest bit leftmost. Even rows
            // therefore draw columns 0 and 4 of eight and odd rows columns 2 and 6, counted from
            // the frame's corner and not from the face's.
            const bool want = (y % 2 == 0) ? x % 4 == 0 : x % 4 == 2;
            EXPECT_EQ(frame.Rgb(x, y) == face, want) << x << ", " << y;
            drawn += frame.Rgb(x, y) == face;
        }
    EXPECT_EQ(drawn, 64 * 48 / 4);
}

TEST(TextureTest, AClearMaskDrawsNothingAndAFullOneDrawsAll)
{
    for (uint8_t byte : {uint8_t(0), uint8_t(0xFF)}) {
        CTestScene scene;
        scene.AddFace({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, kGrey);
        scene.faces.back().mask = std::array<uint8_t, 8>{byte, byte, byte, byte, byte, byte, byte, byte};
        CTestFrame frame = RenderScene(scene, FrontView());
        // The face reaches beyond the view on all sides, so a full mask must fill the frame to the
        // last pixel.
        EXPECT_EQ(CountRgb(frame, RgbOf(kGrey)), byte ? 91 * 67 : 0);
    }
}

TEST(TextureTest, TexelsOfTheSecondColourAreNotDrawn)
{
    const CTestTexture texture = OddTexture();
    CTestScene scene;
    scene.AddFace({{-3, -3, -1}, {3, -3, -1}, {3, 3, -1}, {-3, 3, -1}}, kFar);
    AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {0, 0, 1, 0, 1, 1});
    // The texels are all distinct, so this colour removes exactly one of the 35 and the far face
    // shows through its place. It survives 5-6-5 unchanged, so the same key must match at each
    // depth in the loop.
    scene.faces.back().secondColor = texture.At(2, 1);
    for (int bits : {24, 16, 8}) {
        scene.faces.back().textureBits = bits;
        ExpectScene(scene, FrontView(), 2500);
    }
    // An untextured face ignores it.
    scene.faces.back().texture = nullptr;
    // The key now equals the face's own colour, so the face would vanish if the key were applied
    // to plain faces as well.
    scene.faces.back().secondColor = RgbOf(kGrey);
    CTestFrame frame = RenderScene(scene, FrontView());
    EXPECT_GT(CountRgb(frame, RgbOf(kGrey)), 1000);
}

TEST(TextureTest, SixteenBitBlackTexelsAreDrawnBlack)
{
    CTestTexture texture;
    texture.width = 2;
    texture.height = 1;
    // Black is the 16-bit value 0, which must not be taken for a missing or clear texel. No second
    // colour is set, so both texels have to cover the far face.
    texture.rgb = {0x000000, Exact565(31, 63, 31)};
    CTestScene scene;
    scene.AddFace({{-3, -3, -1}, {3, -3, -1}, {3, 3, -1}, {-3, 3, -1}}, kFar);
    AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {0, 0, 1, 0, 1, 1});
    scene.faces.back().textureBits = 16;
    ExpectScene(scene, FrontView(), 2500);
    CTestFrame frame = RenderScene(scene, FrontView());
    // Neither the background, the far face nor the grey is black, so these pixels can only be
    // texels.
    EXPECT_GT(CountRgb(frame, 0x000000), 500);
}

TEST(TextureTest, HighlightChangesTheLookAndOffRestoresItExactly)
{
    const CTestTexture texture = OddTexture();
    CTestScene scene;
    AddMappedQuad(scene, -1.5, -1.0, 0.0, 1.0, 0.0, kGrey, &texture, {0, 0, 1, 0, 1, 1});
    scene.AddFace({{0.0, -1.0, 0.0}, {1.5, -1.0, 0.0}, {1.5, 1.0, 0.0}, {0.0, 1.0, 0.0}}, {255, 255, 255});
    CTestView view = FrontView();
    view.light = true;
    // One renderer and one mesh serve all three frames, so a change to a material must take effect
    // although the mesh has already been drawn, and nothing of the highlight may linger once it is
    // off.
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginMesh mesh(scene);
    const CTestFrame normal = RenderFrame(renderer.get(), view, {&mesh});
    for (CPluginMaterial* material : mesh.materials) {
        material->SetHighlight3(0);
        material->SetHighlight1(16);
        material->SetHighlight2(0);
    }
    const CTestFrame lit = RenderFrame(renderer.get(), view, {&mesh});
    for (CPluginMaterial* material : mesh.materials) {
        material->SetHighlight3(1);
        material->SetHighlight1(-4);
        material->SetHighlight2(12);
    }
    const CTestFrame again = RenderFrame(renderer.get(), view, {&mesh});
    EXPECT_EQ(again.bytes, normal.bytes);
    // Every face pixel differs, textured or not, each channel by half the range.
    int changed = 0;
    for (int y = 0; y < normal.height; ++y)
        for (int x = 0; x < normal.width; ++x)
            if (normal.Rgb(x, y) != RgbOf(view.background)) {
                // The exclusive or flips the top bit of each channel, after shading: 255 becomes
                // 127 and 90 becomes 218. Doing it twice gives the old value back.
                EXPECT_EQ(lit.Rgb(x, y), normal.Rgb(x, y) ^ 0x808080u) << x << ", " << y;
                ++changed;
            }
    EXPECT_GT(changed, 2000);
    // The same look is now requested through the scene's own flags, which lets it be checked
    // against the ray picture instead of only against an earlier frame.
    scene.faces[0].highlight = scene.faces[1].highlight = true;
    ExpectScene(scene, view, 2000);
}

TEST(TextureTest, EveryDepthOfTheFrameShowsTexturedAndMaskedFaces)
{
    const CTestTexture texture = OddTexture();
    CTestScene scene;
    AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {0, 0, 2, 0, 2, 2});
    scene.faces.back().mask = std::array<uint8_t, 8>{0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F};
    // The 32-bit frame is the source of the expected values: each pixel is reduced here by hand
    // and must equal the raw value stored at the lower depth.
    CTestFrame full = RenderScene(scene, FrontView(), 32);
    for (int depth : {16, 8}) {
        CTestFrame frame = RenderScene(scene, FrontView(), depth);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t c = full.Rgb(x, y);
                const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                uint32_t want;
                if (depth == 16) {
                    // Adding 127 before dividing by 255 rounds to the nearest step. A grey of 90
                    // gives 11, 22 and 11, packed as 0x5ACB.
                    want = ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | (b * 31 + 127) / 255;
                } else {
                    // The 8-bit value is an index into a 6 x 6 x 6 colour cube that starts at
                    // entry 10, with steps of 50. A channel of 90 gives (90 + 25) / 50 = 2, so a
                    // grey of 90 is 10 + 72 + 12 + 2 = 96; white is the last entry, 225.
                    auto level = [](uint32_t v) { return std::min<uint32_t>((v + 25) / 50, 5); };
                    want = 10 + 36 * level(r) + 6 * level(g) + level(b);
                }
                ASSERT_EQ(frame.Raw(x, y), want) << depth << " at " << x << ", " << y;
            }
    }
}

// Image sources ------------------------------------------------------------------------------

namespace {

// Records the requests of an image source. The log's own address is registered as the callback's
// entry, and the static function casts it back to find the log. The log must outlive the source,
// so the tests declare it first.
struct CRequestLog {
    std::vector<std::pair<void*, int>> calls;
    static void Callback(void* entry, int depth)
    {
        static_cast<CRequestLog*>(entry)->calls.push_back({entry, depth});
    }
};

void HandOver(CPluginImageSource* source, const CTestTexture& texture, int bits = 24)
{
    std::vector<uint8_t> table;
    // Both buffers are gone when this function returns, so the source has to read them during
    // SetImage. Table entries take 4 bytes each; at depths without a table the pointer is null and
    // the count 0.
    std::vector<uint8_t> data = texture.Encode(bits, table);
    source->SetImage(data.data(), texture.width, texture.height, bits, table.empty() ? nullptr : table.data(),
                     static_cast<int>(table.size() / 4));
}

CTestTexture Plain(uint32_t rgb)
{
    CTestTexture texture;
    texture.width = 3;
    texture.height = 2;
    // With all six texels alike, the colour of a pixel tells which picture is shown, whatever
    // texel the mapping picks.
    texture.rgb.assign(6, rgb);
    return texture;
}

// One textured quad filling the middle of the view, its material bound to the source.
struct CTexturedQuad {
    CTestScene scene;
    std::unique_ptr<CPluginMesh> mesh;
    CPluginRef<CPluginRenderer> renderer{CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer)};

    CTexturedQuad()
    {
        // No texture is given, so the quad is grey until a test binds a source to its material.
        // The mapping is already set, so a picture bound later can be shown without rebuilding the
        // mesh.
        AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, nullptr, {0, 0, 1, 0, 1, 1});
        mesh = std::make_unique<CPluginMesh>(scene);
    }
    // Draws a whole new frame on each call, which may itself trigger a request to the image
    // source, and reads the middle pixel of the 91 x 67 view, well inside the quad.
    uint32_t Centre() { return RenderFrame(renderer.get(), FrontView(), {mesh.get()}).Rgb(45, 33); }
};

} // namespace

TEST(ImageSourceTest, APictureIsAskedForOnceAt24BitsAndShownWhenHandedOver)
{
    CRequestLog log;
    CPluginRef<CPluginImageSource> source(CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource));
    // Set before the source is bound, so that binding already has somebody to ask.
    source->SetRequestCallback(&CRequestLog::Callback, &log);
    CTexturedQuad quad;
    quad.mesh->materials[0]->SetTexture(source.get());
    ASSERT_EQ(log.calls.size(), 1u); // asked when bound
    EXPECT_EQ(log.calls[0].second, 24);
    // While the picture is outstanding the face falls back to its own colour; the second frame
    // shows that waiting does not repeat the request.
    EXPECT_EQ(quad.Centre(), RgbOf(kGrey));
    EXPECT_EQ(quad.Centre(), RgbOf(kGrey));
    EXPECT_EQ(log.calls.size(), 1u); // still outstanding: not asked again
    HandOver(source.get(), Plain(0x4080C0));
    EXPECT_EQ(quad.Centre(), 0x4080C0u);
    // A later picture replaces it; a source with a picture is never asked.
    HandOver(source.get(), Plain(0x102030), 8);
    EXPECT_EQ(quad.Centre(), 0x102030u);
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST(ImageSourceTest, DrawingAsksForAPictureThatWasMissingWhenBound)
{
    CRequestLog log;
    CPluginRef<CPluginImageSource> source(CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource));
    CTexturedQuad quad;
    quad.mesh->materials[0]->SetTexture(source.get()); // no callback yet: nobody to ask
    source->SetRequestCallback(&CRequestLog::Callback, &log);
    EXPECT_EQ(quad.Centre(), RgbOf(kGrey));
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST(ImageSourceTest, AMeshOutsideTheViewAsksForAPictureBoundAfterItWasDrawnPlain)
{
    // Drawn outside the view while no material had a texture, then given one: drawn outside the
    // view again, it still asks for the missing picture, as a face that shows nothing does.
    CRequestLog log;
    CPluginRef<CPluginImageSource> source(CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource));
    CTexturedQuad quad;
    CTestView away = FrontView();
    away.modelView = LookAt({0.1, -0.05, 4.0}, {0.1, -0.05, 8.0}); // the quad is behind the eye
    // 0x0A141E is the background, so the quad really is out of sight. Two frames are drawn so that
    // anything remembered from the first is in use by the second.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(RenderFrame(quad.renderer.get(), away, {quad.mesh.get()}).Rgb(45, 33), 0x0A141Eu);
    quad.mesh->materials[0]->SetTexture(source.get()); // no callback yet: nobody to ask
    source->SetRequestCallback(&CRequestLog::Callback, &log);
    // The pixels do not matter here, only the request: skipping a mesh because it is out of view
    // must not skip asking for its picture.
    RenderFrame(quad.renderer.get(), away, {quad.mesh.get()});
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST(ImageSourceTest, ASharedPictureFollowsItsOwnerAndOutlivesReleasedSources)
{
    // Raw pointers, because the test releases both sources itself while they are still in use.
    CPluginImageSource* owner = CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource);
    CPluginImageSource* sharer = CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource);
    HandOver(owner, Plain(0x112233));
    sharer->ShareImage(owner);
    CTexturedQuad quad;
    quad.mesh->materials[0]->SetTexture(sharer);
    EXPECT_EQ(quad.Centre(), 0x112233u);
    HandOver(owner, Plain(0x445566));
    EXPECT_EQ(quad.Centre(), 0x445566u); // later replacements show without a copy
    // The host releases both sources while the material is bound: it keeps drawing.
    ReleasePluginObject(sharer);
    ReleasePluginObject(owner);
    EXPECT_EQ(quad.Centre(), 0x445566u);
    // A circle of shares is refused.
    CPluginRef<CPluginImageSource> a(CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource));
    CPluginRef<CPluginImageSource> b(CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource));
    HandOver(a.get(), Plain(0x010203));
    b->ShareImage(a.get());
    // b already shows a's picture, so accepting this would make each look to the other without
    // end. The refusal must also leave a's own picture in place, since b still shows it below.
    a->ShareImage(b.get());
    quad.mesh->materials[0]->SetTexture(b.get());
    EXPECT_EQ(quad.Centre(), 0x010203u);
}

TEST(ImageSourceTest, UnusableImagesGiveNoPicture)
{
    const uint8_t bits[64] = {};
    const uint8_t table[8] = {};
    // The cases are depths of 4 and 1 bits, zero and negative widths, a zero height and null data.
    // The large one has 2^40 pixels, which overflows 32-bit arithmetic, and must be refused before
    // the 64 bytes are read. INT32_MIN has no positive counterpart in 32 bits, so it cannot simply
    // be negated to get the row count.
    struct {
        int width, height, bitCount;
        const void* bits;
    } cases[] = {{2, 2, 4, bits},  {2, 2, 1, bits},       {0, 2, 24, bits},     {2, 0, 24, bits},
                 {-3, 2, 24, bits}, {2, 2, 24, nullptr}, {1 << 20, 1 << 20, 32, bits}, {2, INT32_MIN, 24, bits}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadSoftPicture(c.bits, c.width, c.height, c.bitCount, table, 2), nullptr)
            << c.width << " x " << c.height << " x " << c.bitCount;
}

TEST(ImageSourceTest, EightBitImagesReadTheColourTableByItsCount)
{
    const uint8_t bits[4] = {0, 1, 2, 255}; // one row of four
    const uint8_t table[12] = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    auto picture = ReadSoftPicture(bits, 4, 1, 8, table, 2);
    ASSERT_NE(picture, nullptr);
    // Entries are stored blue, green, red and an unused byte, so 10, 20, 30 reads as 0x1E140A. The
    // count is 2: index 2 has bytes in the array but lies past the count, and like 255 it gives
    // black.
    EXPECT_EQ(picture->texels, (std::vector<uint32_t>{0x1E140A, 0x3C3228, 0, 0}));
    // Colours used 0 means 256 entries.
    std::vector<uint8_t> full(1024, 0);
    // The blue byte of the last entry, 255. It is reached only if a count of 0 is taken as the
    // full table, which must then hold 1024 bytes.
    full[4 * 255] = 7;
    picture = ReadSoftPicture(bits, 4, 1, 8, full.data(), 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->texels[3], 7u);
}

TEST(ImageSourceTest, RowsAreBottomUpUnlessTheHeightIsNegative)
{
    // Two rows of one 24-bit texel, padded to 4 bytes.
    const uint8_t bits[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    auto up = ReadSoftPicture(bits, 1, 2, 24, nullptr, 0);
    auto down = ReadSoftPicture(bits, 1, -2, 24, nullptr, 0);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // Texels are kept bottom row first. A positive height stores the image in that order already,
    // while a negative one puts the top row first and has to be turned over. The bytes 1, 2, 3 are
    // blue, green and red, hence 0x030201.
    EXPECT_EQ(up->texels, (std::vector<uint32_t>{0x030201, 0x060504}));
    EXPECT_EQ(down->texels, (std::vector<uint32_t>{0x060504, 0x030201}));
    const uint8_t wide[4] = {0x1F, 0xF8, 0xE0, 0x07}; // 5-6-5: blue and red, then green
    // Read low byte first, the bytes are 0xF81F and 0x07E0. Full 5 and 6 bit fields widen to 0xFF,
    // not to 0xF8 or 0xFC. Two 16-bit texels fill 4 bytes, so this row has no padding.
    auto sixteen = ReadSoftPicture(wide, 2, 1, 16, nullptr, 0);
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(sixteen->texels, (std::vector<uint32_t>{0xFF00FF, 0x00FF00}));
}

TEST(TextureTest, ALitFaceShowsAReplacedPictureShadedLikeANewOne)
{
    const CTestTexture first = OddTexture();
    CTestTexture second = OddTexture();
    // The exclusive or changes each texel and keeps them distinct, while the size stays the same.
    // Only the contents tell the two pictures apart.
    for (uint32_t& texel : second.rgb)
        texel ^= 0x3F5A21;
    CTestView view = FrontView();
    view.light = true;
    view.lightDirection = {0.3f, 0.5f, 0.8f};
    auto sceneWith = [](const CTestTexture& texture) {
        CTestScene scene;
        AddMappedQuad(scene, -1.5, -1.0, 1.5, 1.0, 0.0, kGrey, &texture, {-1.3f, -0.6f, 2.1f, -0.6f, 2.1f, 1.7f});
        return scene;
    };
    const CTestScene scene = sceneWith(first);
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginMesh mesh(scene);
    RenderFrame(renderer.get(), view, {&mesh});
    RenderFrame(renderer.get(), view, {&mesh}); // the shaded copy of the first picture is reused
    std::vector<uint8_t> table;
    std::vector<uint8_t> bits = second.Encode(24, table);
    // The mesh keeps its source and material, so the shaded copy made from the first picture has
    // to be dropped here. If it were kept, the next frame would still show the old texels.
    mesh.sources[0]->SetImage(bits.data(), second.width, second.height, 24, nullptr, 0);
    const CTestFrame replaced = RenderFrame(renderer.get(), view, {&mesh});
    // A fresh renderer and mesh have no earlier picture to remember, so equal bytes mean that
    // nothing of the first one is left.
    EXPECT_EQ(replaced.bytes, RenderScene(sceneWith(second), view).bytes);
    ExpectScene(sceneWith(second), view, 2500);
}

TEST(TextureTest, ALitFaceShowsTheSameTexelsShadedPixelByPixelAsFromItsShadedCopy)
{
    // The first frame shades each pixel's texel (the shade is new), the second makes the
    // picture's shaded copy and the third draws from it: all three are the same picture.
    const CTestTexture texture = OddTexture();
    CTestScene scene;
    AddMappedQuad(scene, -1.0, -2.0, 1.0, 6.0, 0.0, kGrey, &texture, {-0.3f, 0.2f, 1.4f, 0.2f, 1.4f, 4.6f});
    CTestView view = SteepView();
    view.light = true;
    view.lightDirection = {0.2f, -0.6f, 0.7f};
    // The three frames must share this renderer and mesh, as the steps from one to the next depend
    // on what was kept from the frame before.
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginMesh mesh(scene);
    const CTestFrame perPixel = RenderFrame(renderer.get(), view, {&mesh});
    const CTestFrame copyMade = RenderFrame(renderer.get(), view, {&mesh});
    const CTestFrame fromCopy = RenderFrame(renderer.get(), view, {&mesh});
    EXPECT_EQ(perPixel.bytes, copyMade.bytes);
    EXPECT_EQ(perPixel.bytes, fromCopy.bytes);
    // Equal frames could still be wrong in the same way, so the picture is also checked against
    // the rays.
    ExpectScene(scene, view, 2000);
}
