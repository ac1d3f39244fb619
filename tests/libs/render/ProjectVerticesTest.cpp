// The vertex transform and projection two values at a time against the plain one, bit for bit.
#include "libs/render/SoftRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Views of the guard band's planes as the renderer makes them for a size and field of view.
CSoftProjection ProjectionOf(const double modelView[12], int width, int height, double fieldOfView, double frontClip)
{
    CSoftProjection p;
    std::memcpy(p.modelView, modelView, sizeof p.modelView);
    p.hf = height / fieldOfView;
    const double w2 = width / 2, h2 = height / 2;
    p.left = w2 + 256.0;
    p.right = width + 256.0 - w2;
    p.top = h2 + 256.0;
    p.bottom = height + 256.0 - h2;
    p.frontClip = frontClip;
    p.halfWidth = width / 2;
    p.halfHeight = height / 2;
    p.usable = std::isfinite(fieldOfView) && fieldOfView > 0.0;
    return p;
}

} // namespace

TEST(ProjectVerticesTest, TwoAtATimeGivesExactlyThePlainValues)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), 1e-30f};
    const int sizes[][2] = {{320, 240}, {800, 600}, {101, 77}, {1, 1}};
    for (int trial = 0; trial < 400; ++trial) {
        double m[12];
        for (double& value : m)
            value = float(3 * unit(random)); // the renderer's model view comes as floats
        if (trial % 5 == 0)
            m[trial / 5 % 12] = specials[trial % 8];
        const int* size = sizes[trial % 4];
        const double fieldOfViews[] = {0.75, 1.6, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
        const double fieldOfView = trial % 17 < 13 ? fieldOfViews[trial % 2] : fieldOfViews[trial % 5];
        const CSoftProjection p = ProjectionOf(m, size[0], size[1], fieldOfView, trial % 3 == 0 ? 0.4 : 1e-6);
        // Vertices spread around, some on the planes' edges by construction, some special.
        std::vector<float> xyz(3 * 257);
        for (size_t i = 0; i < xyz.size(); ++i)
            xyz[i] = float(std::pow(10.0, 3 * unit(random)) * unit(random));
        for (int k = 0; k < 8; ++k)
            xyz[size_t(random() % xyz.size())] = specials[k];
        std::vector<CSoftCameraVertex> plain(257), paired(257);
        std::memset(plain.data(), 0xA5, plain.size() * sizeof(CSoftCameraVertex));
        std::memset(paired.data(), 0xA5, paired.size() * sizeof(CSoftCameraVertex));
        const uint32_t plainAll = ProjectVerticesPlain(xyz.data(), 257, p, plain.data());
        const uint32_t pairedAll = ProjectVertices(xyz.data(), 257, p, paired.data());
        ASSERT_EQ(pairedAll, plainAll) << "trial " << trial;
        for (size_t i = 0; i < plain.size(); ++i) {
            const CSoftCameraVertex& a = plain[i];
            const CSoftCameraVertex& b = paired[i];
            const double av[5] = {a.x, a.y, a.z, a.u, a.v}, bv[5] = {b.x, b.y, b.z, b.u, b.v};
            ASSERT_EQ(std::memcmp(av, bv, sizeof av), 0) << "trial " << trial << " vertex " << i;
            ASSERT_EQ(a.outside, b.outside) << "trial " << trial << " vertex " << i;
        }
    }
}

TEST(ProjectVerticesTest, PointsOnThePlanesCountAsInside)
{
    // The identity view of 320 x 240 at field of view 0.75: hf = 320. A point at distance s lies
    // on the left plane of the guard band at x = -(160 + 256) s / 320.
    const double identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const CSoftProjection p = ProjectionOf(identity, 320, 240, 0.75, 0.5);
    const float xyz[] = {-1.3f, 0.0f, -1.0f,  1.3f, 0.0f, -1.0f, 0.0f, -0.0f, -0.5f,
                         -1.3001f, 0.0f, -1.0f, 0.0f, 0.0f, -0.4999f};
    CSoftCameraVertex out[5];
    for (auto* project : {&ProjectVertices, &ProjectVerticesPlain}) {
        project(xyz, 5, p, out);
        EXPECT_EQ(out[0].outside, 0u);
        EXPECT_EQ(out[1].outside, 0u);
        EXPECT_EQ(out[2].outside, 0u);
        EXPECT_EQ(out[3].outside, 2u);
        EXPECT_EQ(out[4].outside, 1u);
        EXPECT_EQ(out[0].u, 160 - 1.3f * 320.0);
        EXPECT_EQ(out[2].v, 120.0);
    }
}
