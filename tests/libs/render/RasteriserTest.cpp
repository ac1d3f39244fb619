// Pictures of our rasteriser, compared pixel by pixel with rays through the pixel centres.
#include "tests/libs/render/PluginScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const std::array<uint8_t, 3> kRed{200, 30, 40};
const std::array<uint8_t, 3> kGreen{30, 180, 60};
const std::array<uint8_t, 3> kBlue{40, 50, 220};
const std::array<uint8_t, 3> kYellow{230, 220, 20};
const std::array<uint8_t, 3> kCyan{20, 210, 220};
const std::array<uint8_t, 3> kMagenta{210, 20, 200};

// A cube from -1 to 1 with shared vertices, faces wound counter-clockwise from outside (or from
// inside when inward is set).
CTestScene Cube(bool inward = false, double size = 1.0)
{
    CTestScene scene;
    for (int i = 0; i < 8; ++i)
        scene.AddVertex(i & 4 ? size : -size, i & 2 ? size : -size, i & 1 ? size : -size);
    const std::vector<std::vector<int32_t>> faces = {
        {4, 6, 7, 5}, {0, 1, 3, 2}, {2, 3, 7, 6}, {0, 4, 5, 1}, {1, 5, 7, 3}, {0, 2, 6, 4}};
    const std::array<uint8_t, 3> colors[6] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta};
    for (size_t i = 0; i < faces.size(); ++i) {
        std::vector<int32_t> outer = faces[i];
        if (inward)
            std::reverse(outer.begin(), outer.end());
        scene.AddIndexedFace(outer, colors[i]);
    }
    return scene;
}

// Renders the scene and compares it with what the rays see; the frame goes to rendered when
// given.
void ExpectPicture(const CTestScene& scene, const CTestView& view, int minimumCompared = 1,
                   CTestFrame* rendered = nullptr)
{
    CTestFrame frame = RenderScene(scene, view);
    if (rendered != nullptr)
        *rendered = frame;
    ASSERT_EQ(frame.width, view.width);
    ASSERT_EQ(frame.height, view.height);
    CComparison result = ComparePicture(frame, ExpectedPicture(scene, view));
    EXPECT_EQ(result.wrong, 0) << ::testing::PrintToString(result.firstWrong);
    EXPECT_GE(result.compared, minimumCompared);
    EXPECT_LT(result.exempt, result.compared / 4 + 16);
}

int CountColor(const CTestFrame& frame, uint32_t rgb)
{
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            count += frame.Rgb(x, y) == rgb;
    return count;
}

CTestView CornerView()
{
    CTestView view;
    view.width = 97;
    view.height = 73;
    view.modelView = LookAt({3.1, 2.4, 4.3}, {0.05, -0.1, 0.0});
    return view;
}

} // namespace

TEST(RasteriserTest, CubeFromACornerShowsThreeFacesAsTheRaysSeeThem)
{
    const CTestScene cube = Cube();
    const CTestView view = CornerView();
    ExpectPicture(cube, view, 2000);
    CTestFrame frame = RenderScene(cube, view);
    // Seen from (+x, +y, +z): the +X, +Y and +Z faces.
    EXPECT_GT(CountColor(frame, RgbOf(kRed)), 100);
    EXPECT_GT(CountColor(frame, RgbOf(kBlue)), 100);
    EXPECT_GT(CountColor(frame, RgbOf(kCyan)), 100);
    EXPECT_EQ(CountColor(frame, RgbOf(kGreen)) + CountColor(frame, RgbOf(kYellow)) +
                  CountColor(frame, RgbOf(kMagenta)),
              0);

    // The pixel the projection formula gives for the near corner lies where the three faces meet.
    double cx = view.modelView[0] + view.modelView[3] + view.modelView[6] + view.modelView[9];
    double cy = view.modelView[1] + view.modelView[4] + view.modelView[7] + view.modelView[10];
    double cz = view.modelView[2] + view.modelView[5] + view.modelView[8] + view.modelView[11];
    double k = view.height / (view.fieldOfView * cz);
    int x = view.width / 2 + static_cast<int>(std::trunc(0.5 - cx * k));
    int y = view.height / 2 + static_cast<int>(std::trunc(0.5 + cy * k));
    uint32_t corner = frame.Rgb(x, y);
    EXPECT_TRUE(corner == RgbOf(kRed) || corner == RgbOf(kBlue) || corner == RgbOf(kCyan));
    EXPECT_NE(frame.Rgb(x, y - 3), RgbOf(view.background));
}

TEST(RasteriserTest, DrawingOrderDoesNotChangeThePicture)
{
    const CTestScene cube = Cube();
    const CTestView view = CornerView();
    const CTestFrame reference = RenderScene(cube, view);
    std::vector<size_t> order(cube.faces.size());
    std::iota(order.begin(), order.end(), 0);
    for (int round = 0; round < 6; ++round) {
        std::rotate(order.begin(), order.begin() + 1, order.end());
        if (round % 2)
            std::reverse(order.begin(), order.end());
        CTestScene shuffled;
        shuffled.vertices = cube.vertices;
        for (size_t i : order)
            shuffled.faces.push_back(cube.faces[i]);
        EXPECT_EQ(RenderScene(shuffled, view).bytes, reference.bytes) << "round " << round;
    }
}

// A fan of irregular triangles around an inner point: every pixel of the fan is drawn by exactly
// one triangle, so the count matches the fan drawn as one polygon and any order gives one picture.
TEST(RasteriserTest, SharedEdgesLeaveNoGapsAndDrawNoPixelTwice)
{
    CTestView view;
    view.width = 81;
    view.height = 67;
    view.modelView = LookAt({0.13, -0.07, 5.0}, {0.0, 0.0, 0.0});
    const int n = 11;
    std::vector<std::array<double, 3>> ring;
    for (int i = 0; i < n; ++i) {
        double angle = 2.0 * M_PI * i / n + 0.1 * std::sin(3.7 * i);
        double radius = 1.3 + 0.4 * std::cos(2.3 * i);
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle), 0.0});
    }
    CTestScene whole;
    whole.AddFace(ring, kRed);
    const CTestFrame single = RenderScene(whole, view);
    const int area = CountColor(single, RgbOf(kRed));
    ASSERT_GT(area, 500);

    CTestScene fan;
    int32_t centre = fan.AddVertex(0.031, -0.017, 0.0);
    std::vector<int32_t> rim;
    for (const auto& p : ring)
        rim.push_back(fan.AddVertex(p[0], p[1], p[2]));
    for (int i = 0; i < n; ++i)
        fan.AddIndexedFace({centre, rim[size_t(i)], rim[size_t((i + 1) % n)]}, i % 2 ? kGreen : kBlue);
    const CTestFrame forward = RenderScene(fan, view);
    EXPECT_EQ(CountColor(forward, RgbOf(kGreen)) + CountColor(forward, RgbOf(kBlue)), area);

    CTestScene backward = fan;
    std::reverse(backward.faces.begin(), backward.faces.end());
    EXPECT_EQ(RenderScene(backward, view).bytes, forward.bytes);
}

TEST(RasteriserTest, HoleShowsTheBackground)
{
    CTestScene scene;
    scene.AddFace({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, kGreen,
                  {{{-0.4, -0.5, 0}, {0.5, -0.3, 0}, {0.2, 0.6, 0}, {-0.5, 0.3, 0}}});
    CTestView view;
    view.modelView = LookAt({0.2, 0.3, 3.0}, {0, 0, 0});
    ExpectPicture(scene, view, 1000);
    CTestFrame frame = RenderScene(scene, view);
    EXPECT_EQ(frame.Rgb(view.width / 2, view.height / 2), RgbOf(view.background));

    // A hole wound the other way cuts the same hole.
    CTestScene reversed = scene;
    std::reverse(reversed.faces[0].holes[0].begin(), reversed.faces[0].holes[0].end());
    EXPECT_EQ(RenderScene(reversed, view).bytes, frame.bytes);
}

TEST(RasteriserTest, ConcaveFacesShowTheBackgroundInTheirNotches)
{
    CTestScene star;
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < 10; ++i) {
        double angle = M_PI * i / 5 + 0.05;
        double radius = i % 2 ? 0.45 : 1.2;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
    }
    star.AddFace(points, kYellow);
    CTestView view;
    view.width = 70;
    view.height = 70;
    view.modelView = LookAt({-0.3, 0.4, 3.5}, {0, 0, 0});
    ExpectPicture(star, view, 1500);

    CTestScene ell;
    ell.AddFace({{-1, -1, 0}, {1, -1, 0}, {1, -0.2, 0}, {-0.2, -0.2, 0}, {-0.2, 1, 0}, {-1, 1, 0}}, kMagenta);
    ExpectPicture(ell, view, 1500);
    CTestFrame frame = RenderScene(ell, view);
    // The notch of the L (upper right) is background.
    EXPECT_EQ(frame.Rgb(view.width * 3 / 4, view.height / 4), RgbOf(view.background));
}

TEST(RasteriserTest, BackFacesAreNotDrawn)
{
    CTestView view;
    view.modelView = LookAt({0.1, 0.2, 3.0}, {0, 0, 0});
    const std::vector<std::array<double, 3>> front = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    std::vector<std::array<double, 3>> back(front.rbegin(), front.rend());

    CTestScene behind;
    behind.AddFace(back, kRed);
    CTestFrame frame = RenderScene(behind, view);
    EXPECT_EQ(CountColor(frame, RgbOf(view.background)), view.width * view.height);

    // A front and a back face at one place: the one facing the eye shows, in either order.
    CTestScene pair;
    pair.AddFace(back, kRed);
    pair.AddFace(front, kGreen);
    ExpectPicture(pair, view, 1000);
    std::reverse(pair.faces.begin(), pair.faces.end());
    ExpectPicture(pair, view, 1000);
    EXPECT_EQ(CountColor(RenderScene(pair, view), RgbOf(kRed)), 0);
}

TEST(RasteriserTest, BoxWoundInwardIsSeenFromInside)
{
    const CTestScene box = Cube(true, 2.0);
    CTestView view;
    view.modelView = LookAt({0.2, -0.3, 0.4}, {1.0, 0.7, -2.0});
    ExpectPicture(box, view, 2000);
    CTestFrame frame = RenderScene(box, view);
    EXPECT_EQ(CountColor(frame, RgbOf(view.background)), 0);
    // The same box wound outward shows nothing from inside.
    EXPECT_EQ(CountColor(RenderScene(Cube(false, 2.0), view), RgbOf(view.background)), view.width * view.height);
}

TEST(RasteriserTest, FrontClipKeepsOnlyThePartBeyondIt)
{
    // A floor running from behind the eye into the distance, cut by the front clip at 0.4.
    CTestScene floor;
    floor.AddFace({{-3, -0.5, 2}, {3, -0.5, 2}, {3, -0.5, -8}, {-3, -0.5, -8}}, kBlue);
    CTestView view;
    view.width = 60;
    view.height = 50;
    view.fieldOfView = 2.0f; // wide enough to see the floor close to the eye
    ExpectPicture(floor, view, 500);

    view.frontClip = 3.0f;
    ExpectPicture(floor, view, 500);

    CTestScene behindEye;
    behindEye.AddFace({{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, kRed);
    behindEye.AddFace({{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}}, kGreen);
    CTestFrame frame = RenderScene(behindEye, view);
    EXPECT_EQ(CountColor(frame, RgbOf(view.background)), view.width * view.height);
}

TEST(RasteriserTest, FacesMuchLargerThanTheViewAreFilled)
{
    CTestScene scene;
    scene.AddFace({{-4000, -3000, -5}, {5000, -2500, -5.5}, {300, 6000, -4}}, kCyan);
    scene.AddFace({{-1e6, -1e6, -0.41}, {1e6, -1e6, -0.41}, {0, 1e6, -0.41}}, kRed); // just beyond 0.4
    CTestView view;
    view.width = 41;
    view.height = 31;
    CTestFrame frame = RenderScene(scene, view);
    EXPECT_EQ(CountColor(frame, RgbOf(kRed)), view.width * view.height);

    CTestScene farOnly;
    farOnly.faces.push_back(scene.faces[0]);
    farOnly.vertices = scene.vertices;
    ExpectPicture(farOnly, view, 1000);
}

TEST(RasteriserTest, SizesFromOnePixelToTheLargestView)
{
    const CTestScene cube = Cube();
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {17, 9}, {33, 5}, {800, 600}}) {
        CTestView view = CornerView();
        view.width = w;
        view.height = h;
        CTestFrame frame = RenderScene(cube, view);
        EXPECT_EQ(frame.pitch, 4 * w);
        ExpectPicture(cube, view, 0);
    }
}

TEST(RasteriserTest, MeshesAcrossEachEdgeOfTheViewShowAsTheRaysSeeThem)
{
    // A cube moved in small steps from wholly beyond each side of the view (and behind the
    // front clip) to partly inside it: every pixel it reaches is drawn, none beyond.
    const CTestScene cube = Cube(false, 0.1);
    CTestView view;
    view.width = 64;
    view.height = 48;
    // At distance 6 the view's sides lie at x = -3 and 3, y = -2.25 and 2.25, and 0.1 is a
    // little over a pixel.
    const double distance = 6.0;
    struct Sweep {
        double x0, y0, dx, dy;
    };
    // From beyond the cube's bounding sphere (radius 0.17) to inside the view, a third of a
    // pixel a step.
    const Sweep sweeps[] = {{-3.4, 0.0, 0.03, 0.0}, {3.4, 0.0, -0.03, 0.0}, {0.0, 2.65, 0.0, -0.03},
                            {0.0, -2.65, 0.0, 0.03}};
    int partly = 0;
    for (const Sweep& sweep : sweeps)
        for (int step = 0; step <= 20; ++step) {
            view.modelView = {float(sweep.x0 + step * sweep.dx), float(sweep.y0 + step * sweep.dy), float(-distance),
                              1, 0, 0, 0, 1, 0, 0, 0, 1};
            SCOPED_TRACE(::testing::Message() << "cube at " << view.modelView[0] << ", " << view.modelView[1]);
            ExpectPicture(cube, view, 0);
            const CTestFrame frame = RenderScene(cube, view);
            partly += CountColor(frame, RgbOf(view.background)) < view.width * view.height;
        }
    EXPECT_GT(partly, 8);
    // Behind the eye, and just beyond the front clip.
    for (double z : {3.0, 0.5, -0.3, -0.45, -0.5, -0.55, -0.7}) {
        view.modelView = {0, 0, float(z), 1, 0, 0, 0, 1, 0, 0, 0, 1};
        SCOPED_TRACE(::testing::Message() << "cube at depth " << z);
        ExpectPicture(cube, view, 0);
    }
}

TEST(RasteriserTest, FacesSmallerThanAPixelShowWherePixelCentresLieInThem)
{
    // Triangles of a third of a pixel to a pixel and a half, and slivers a few tenths of a pixel
    // across, moved in fifths of a pixel past the pixel centres: each shows exactly the centres
    // it covers, as the rays see them, and none when it lies between two rows or columns.
    CTestView view;
    const double distance = 6.0;
    const double pixel = distance * view.fieldOfView / view.height;  // at that distance
    const auto at = [&](double u, double v) {
        return std::array<double, 3>{(u - view.width / 2) * pixel, (view.height / 2 - v) * pixel, -distance};
    };
    // For each of the three faces, how often it showed and how often not.
    int shown[3] = {}, hidden[3] = {};
    const std::array<uint8_t, 3> colors[3] = {kYellow, kCyan, kMagenta};
    for (double size : {0.35, 0.6, 1.5})
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                const double u = 20 + i / 5.0, v = 20 + j / 5.0;
                CTestScene scene;
                scene.AddFace({at(u, v), at(u, v - size), at(u - size, v)}, kYellow);
                scene.AddFace({at(u + 5, v + size), at(u + 17, v + size), at(u + 17, v), at(u + 5, v)}, kCyan);
                scene.AddFace({at(u, v + 17), at(u + size, v + 17), at(u + size, v + 5), at(u, v + 5)}, kMagenta);
                SCOPED_TRACE(::testing::Message() << "size " << size << " at " << u << ", " << v);
                CTestFrame frame;
                ExpectPicture(scene, view, 0, &frame);
                for (int k = 0; k < 3; ++k)
                    ++(CountColor(frame, RgbOf(colors[k])) > 0 ? shown : hidden)[k];
            }
    // Both occur for each face: the sweep checks faces drawn and faces that cover no centre.
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(shown[k], 30) << k;
        EXPECT_GT(hidden[k], 30) << k;
    }
}
