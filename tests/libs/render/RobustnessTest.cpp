// Whatever the host sends, the plug-in neither crashes nor touches memory outside its arrays.
#include "tests/libs/render/PluginScene.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// NaN compares false with everything, itself included, so a rejection written as x < low || x >
// high lets it through. It therefore needs cases of its own beside infinity.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHuge = std::numeric_limits<float>::max();

// Adds 1 for each pixel whose colour equals the background exactly. A face painted in the
// background colour would be counted too, so the faces drawn here must use other colours.
int CountBackground(const CTestFrame& frame, const CTestView& view)
{
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            count += frame.Rgb(x, y) == RgbOf(view.background);
    return count;
}

} // namespace

TEST(RobustnessTest, UnusableFacesDrawNothing)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> points;
    };
    // The eye is at the origin looking towards -z, so z = -3 is in front of it and z = 3 behind.
    // The fourth collinear point lies on the line x = y like the other three, so more points do
    // not give the face an area. The last triangle lies in z = 0 with the eye in the middle of its
    // first edge: its depth is zero and cannot be divided by.
    const Case cases[] = {
        {"NaN vertex", {{-1, -1, -3}, {1, -1, -3}, {kNaN, 1, -3}}},
        {"infinite vertex", {{-1, -1, -3}, {kInf, -1, -3}, {1, 1, -3}}},
        {"collinear", {{-1, -1, -3}, {0, 0, -3}, {1, 1, -3}, {0.5, 0.5, -3}}},
        {"zero area", {{0.2, 0.2, -3}, {0.2, 0.2, -3}, {0.2, 0.2, -3}}},
        {"two points", {{-1, -1, -3}, {1, 1, -3}}},
        {"behind the eye", {{-1, -1, 3}, {1, -1, 3}, {1, 1, 3}}},
        {"through the eye", {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    };
    CTestView view;
    for (const Case& c : cases) {
        CTestScene scene;
        scene.AddFace(c.points, {255, 0, 0});
        CTestFrame frame = RenderScene(scene, view);
        EXPECT_EQ(CountBackground(frame, view), view.width * view.height) << c.name;
    }
}

TEST(RobustnessTest, HugeCoordinatesCauseNoOverflow)
{
    // Each pair of values is tried, 36 in all. 3e38f is finite but twice it is above the float
    // maximum of about 3.4e38, and 1e-30f squared underflows to zero in float arithmetic.
    const float values[] = {kHuge, -kHuge, 1e30f, -1e30f, 1e-30f, 3e38f};
    CTestView view;
    for (float a : values)
        for (float b : values) {
            CTestScene scene;
            // The first face has its extremes in x and y, the second in depth. With a and b of
            // opposite sign the second one runs from far in front of the eye to far behind it.
            scene.AddFace({{a, -1, -3}, {1, b, -3}, {b, a, -2}}, {255, 0, 0});
            scene.AddFace({{-1, -1, a}, {1, -1, b}, {1, 1, -3}}, {0, 255, 0});
            CTestFrame frame = RenderScene(scene, view);
            // The picture is not checked, since coming back from the renderer is the result that
            // counts. The width only confirms that a frame was returned.
            EXPECT_EQ(frame.width, view.width);
        }
}

TEST(RobustnessTest, BadIndexesAndCountsAreRefused)
{
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginRef<CPluginVertexSet> vertices(CreatePluginObject<CPluginVertexSet>(kRenderInterfaceVertexSet));
    CPluginRef<CPluginFaceSet> faces(CreatePluginObject<CPluginFaceSet>(kRenderInterfaceFaceSet));
    const float xyz[] = {-1, -1, -3, 1, -1, -3, 1, 1, -3, -1, 1, -3};
    vertices->SetVertices(xyz, 4);
    faces->SetVertexSet(vertices.get());
    faces->SetCounts(-3, std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    // The set has four vertices, so 0 to 3 are valid and 4 is the first index past the end.
    const int32_t bad[] = {0, 1, 4};
    const int32_t negative[] = {0, -1, 2};
    const int32_t good[] = {0, 1, 2, 3};
    faces->AddHole(good, 4); // no face yet
    faces->AddContour(bad, 3);
    faces->AddContour(negative, 3);
    faces->AddContour(nullptr, 3);
    faces->AddContour(good, -1);
    faces->AddContour(good, 0);
    faces->AddContour(good, 1);
    faces->AddHole(nullptr, 9);
    faces->AddHole(bad, 3);
    const int32_t mapping[] = {0, 1, 99};
    const float uv[] = {0, 0, 1, 0, 1, 1};
    // Besides the face index -1, the mapping itself names vertex 99 of four. The next two calls
    // try an index far too large, then null arrays.
    faces->SetMapping(-1, mapping, uv);
    faces->SetMapping(1000000, mapping, uv);
    faces->SetMapping(0, nullptr, nullptr);
    faces->SetMaterialList(nullptr);
    faces->SetVertexSet(nullptr);
    faces->Draw(renderer.get()); // no vertex set
    faces->SetVertexSet(vertices.get());
    faces->Draw(nullptr);

    CTestView view;
    int w = view.width, h = view.height;
    renderer->SetSize(&w, &h, 0, 0, 1);
    renderer->SetFrontClip(-0.4f);
    renderer->BeginFrame(0x20D);
    renderer->StartDrawing();
    renderer->SetModelView(view.modelView.data());
    vertices->Prepare(renderer.get());
    faces->Draw(renderer.get());
    renderer->EndFrame(32);
    void* bits = nullptr;
    int pitch = 0, width = 0, height = 0, bpp = 0;
    // An ASSERT, because the loops below read through the returned pointer and must not run if the
    // lock failed.
    ASSERT_NE(renderer->LockFrame(&bits, &pitch, &width, &height, &bpp), 0);
    // Every face had a bad index, no indexes or fewer than three points.
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    // The pixels are read as one run of width * height words without using the pitch, which relies
    // on 32-bit rows having no padding.
    for (int i = 0; i < width * height; ++i)
        ASSERT_EQ(pixels[i], 0xFF000000u) << i;

    // Vertices shrinking under a face set: indexes past the new end draw nothing.
    faces->AddContour(good, 4);
    // The face just added uses vertices 0 to 3, and now only 0 and 1 exist. The later calls pass a
    // null array with a count of 5 and a negative count. The last loop reads through the pointer
    // locked earlier, so nothing in between may move the frame's memory.
    vertices->SetVertices(xyz, 2);
    renderer->StartDrawing();
    faces->Draw(renderer.get());
    vertices->SetVertices(nullptr, 5);
    faces->Draw(renderer.get());
    vertices->SetVertices(xyz, -2);
    faces->Draw(renderer.get());
    for (int i = 0; i < width * height; ++i)
        ASSERT_EQ(pixels[i], 0xFF000000u) << i;
}

TEST(RobustnessTest, OddViewSettingsDrawNothingOrSomethingButNeverCrash)
{
    CTestScene scene;
    scene.AddFace({{-1, -1, -3}, {1, -1, -3}, {1, 1, -3}, {-1, 1, -3}}, {1, 2, 3});
    for (float fov : {0.0f, -1.0f, kNaN, kInf, 1e-30f, 1e30f})
        for (float clip : {0.0f, kNaN, -kInf, 5.0f, -1e-30f}) {
            CTestView view;
            view.fieldOfView = fov;
            view.frontClip = clip;
            RenderScene(scene, view);
        }
    CTestView view;
    // Even 0 * NaN is NaN, so this one element spoils a coordinate of each transformed vertex, and
    // the whole frame must stay background.
    view.modelView = {kNaN, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    CTestFrame frame = RenderScene(scene, view);
    EXPECT_EQ(CountBackground(frame, view), view.width * view.height);
}

TEST(RobustnessTest, ObjectsMayBeReleasedInAnyOrder)
{
    CTestScene scene;
    scene.AddFace({{-1, -1, -3}, {1, -1, -3}, {1, 1, -3}}, {50, 60, 70});
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    auto* mesh = new CPluginMesh(scene);
    // Release the vertex set, list and materials first; the face set still draws with them.
    ReleasePluginObject(mesh->vertexSet);
    ReleasePluginObject(mesh->materialList);
    for (CPluginMaterial* material : mesh->materials)
        ReleasePluginObject(material);
    CTestView view;
    int w = view.width, h = view.height;
    renderer->SetSize(&w, &h, 0, 0, 1);
    renderer->BeginFrame(0);
    renderer->StartDrawing();
    renderer->SetModelView(view.modelView.data());
    mesh->faceSet->Draw(renderer.get());
    renderer->EndFrame(32);
    void* bits = nullptr;
    int pitch = 0, width = 0, height = 0, bpp = 0;
    ASSERT_NE(renderer->LockFrame(&bits, &pitch, &width, &height, &bpp), 0);
    // 50, 60, 70 is 0x32, 0x3C, 0x46, so the expected word is the face colour under an opaque
    // alpha byte. Seeing it proves that the vertices and the material were still usable after
    // their release.
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    // Pixel (43, 35) looks at (0.52, -0.52, -3), inside the triangle; rows are stored bottom first.
    EXPECT_EQ(pixels[size_t(height - 1 - 35) * width + 43], 0xFF323C46u);
    ReleasePluginObject(mesh->faceSet);
    // The objects were released by hand, so the mesh must hold none of them when it is deleted, or
    // they could be released twice.
    mesh->vertexSet = nullptr;
    mesh->materialList = nullptr;
    mesh->materials.clear();
    mesh->faceSet = nullptr;
    delete mesh;
}
