/*
 * Checks the frames computed from VRML transform and viewpoint fields, and the conversion of a
 * field of view to a height. The general transform is compared with a product of plain 4 x 4
 * matrices, so a wrong order or sign in the frame code cannot hide in the expected value. The
 * other tests use quarter turns and default or invalid input, whose results are known without that
 * product.
 */
#include "libs/sceneio/VrmlFrames.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// 4 x 4 matrices, row-major, built independently of the code under test (rotations from unit
// quaternions), to check the Transform frame against VRML's product.
struct Mat4 {
    // Starts at zero, which the product relies on because it adds into its result.
    double m[4][4] = {};
    static Mat4 Identity()
    {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1;
        return r;
    }
    // Points are column vectors, so in a * b the right-hand factor acts first.
    Mat4 operator*(const Mat4& b) const
    {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    r.m[i][j] += m[i][k] * b.m[k][j];
        return r;
    }
};

Mat4 Translate(const CVector3& t)
{
    Mat4 r = Mat4::Identity();
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

Mat4 Scale(const CVector3& s)
{
    Mat4 r = Mat4::Identity();
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

// Builds the matrix from the quaternion (cos(a/2), axis * sin(a/2)). The inverse comes from
// negating the angle. The axis may have any length except zero, since it is divided by its length.
Mat4 Rotate(const CVrmlRotation& rot, bool inverse = false)
{
    const double len = std::sqrt(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z);
    const double half = (inverse ? -rot.angle : rot.angle) / 2;
    const double w = std::cos(half), x = rot.x / len * std::sin(half), y = rot.y / len * std::sin(half),
                 z = rot.z / len * std::sin(half);
    Mat4 r = Mat4::Identity();
    r.m[0][0] = 1 - 2 * (y * y + z * z), r.m[0][1] = 2 * (x * y - z * w), r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w), r.m[1][1] = 1 - 2 * (x * x + z * z), r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w), r.m[2][1] = 2 * (y * z + x * w), r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

void ExpectFrameIs(const CFrame& f, const Mat4& m, double tolerance)
{
    // A frame holds the images of the three axes and the origin, which are the matrix's four
    // columns. The bottom row has no counterpart in CFrame and is not compared.
    const CVector3 cols[4] = {f.X, f.Y, f.Z, f.O};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(cols[c].x, m.m[0][c], tolerance) << "column " << c;
        EXPECT_NEAR(cols[c].y, m.m[1][c], tolerance) << "column " << c;
        EXPECT_NEAR(cols[c].z, m.m[2][c], tolerance) << "column " << c;
    }
}

TEST(VrmlFramesTest, TransformFrameIsVrmlsMatrixWithCenterAndScaleOrientation)
{
    // No field keeps its default, the axes are not unit length and the scale is uneven, so leaving
    // out or swapping a step changes the result.
    CVrmlTransformFields f;
    f.translation = {1.5, -2, 3.25};
    f.rotation = {1, 2, -0.5, 0.7};
    f.scale = {2, 0.5, 3};
    f.scaleOrientation = {0, 1, 1, -1.1};
    f.center = {0.3, 4, -1};
    // Read from the right: move the center to the origin, turn into the scale axes, scale, turn
    // back, rotate, put the center back, translate.
    const Mat4 expected = Translate(f.translation) * Translate(f.center) * Rotate(f.rotation) *
                          Rotate(f.scaleOrientation) * Scale(f.scale) * Rotate(f.scaleOrientation, true) *
                          Translate(-f.center);
    ExpectFrameIs(TransformFrame(f), expected, 1e-12);
}

TEST(VrmlFramesTest, RotationAboutCenterKeepsTheCenterInPlace)
{
    CVrmlTransformFields f;
    f.rotation = {0, 1, 0, 3.14159265358979323846 / 2};
    f.center = {1, 0, 0};
    const CFrame frame = TransformFrame(f);
    const CVector3 c = TransformPoint({1, 0, 0}, frame);
    EXPECT_NEAR(c.x, 1, 1e-15);
    EXPECT_NEAR(c.z, 0, 1e-15);
    // (2, 0, 0) is one unit along +X from the center; a quarter turn about +Y takes it to -Z.
    const CVector3 p = TransformPoint({2, 0, 0}, frame);
    EXPECT_NEAR(p.x, 1, 1e-15);
    EXPECT_NEAR(p.z, -1, 1e-15);
}

TEST(VrmlFramesTest, DefaultFieldsAndZeroAxisGiveTheIdentity)
{
    // Compared exactly, so default fields must not leave rounding residue in the frame.
    EXPECT_EQ(TransformFrame({}), kIdentityFrame);
    // The angle is not zero here, so the identity comes from the axis alone, which has no
    // direction and cannot be normalized. An axis with a NaN component is treated alike.
    EXPECT_EQ(RotationFrame({0, 0, 0, 1.0}), kIdentityFrame);
    EXPECT_EQ(RotationFrame({std::numeric_limits<double>::quiet_NaN(), 0, 1, 1.0}), kIdentityFrame);
}

TEST(VrmlFramesTest, ViewpointFrameLooksAlongTheTurnedMinusZ)
{
    const CFrame f = ViewpointFrame({1, 2, 3}, {0, 1, 0, 3.14159265358979323846 / 2});
    EXPECT_EQ(f.O, (CVector3{1, 2, 3}));
    // A viewpoint looks along -Z, and a quarter turn about +Y takes that to -X. The up axis is the
    // turning axis and stays put.
    const CVector3 look = TransformVector({0, 0, -1}, f);
    EXPECT_NEAR(look.x, -1, 1e-15);
    EXPECT_NEAR(look.z, 0, 1e-15);
    EXPECT_NEAR(f.Y.y, 1, 1e-15);
}

TEST(VrmlFramesTest, FieldOfViewIsTheHeightAtUnitDistance)
{
    bool inRange = false;
    // The height is 2 * tan(angle / 2). The default angle of a quarter pi gives 0.828..., and half
    // pi gives exactly 2.
    EXPECT_NEAR(ViewpointFieldOfView(kDefaultFieldOfView, inRange), 0.8284271247461900976, 1e-15);
    EXPECT_TRUE(inRange);
    EXPECT_NEAR(ViewpointFieldOfView(3.14159265358979323846 / 2, inRange), 2.0, 1e-15);

    // The valid angles lie strictly between 0 and pi, where the tangent stays positive and finite.
    // Anything else, NaN included, yields the default height and clears the flag.
    for (double bad : {0.0, -0.5, 3.14159265358979323846, 4.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_NEAR(ViewpointFieldOfView(bad, inRange), 0.8284271247461900976, 1e-15) << bad;
        EXPECT_FALSE(inRange) << bad;
    }
}

} // namespace
