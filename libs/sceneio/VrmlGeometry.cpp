/*
 * Builds meshes from face sets, primitives, elevation grids and extrusions. The builders share one
 * pattern: remember the corner count, push the corners of a polygon, then call ClosePolygon with
 * the remembered count. A face set refers to the points of its fields, while the others fill
 * ownPoints and call UseOwnPoints once the last point is in. Winding and sidedness are only
 * recorded as flags on the mesh; the corners stay in the order they were pushed.
 */
#include "libs/sceneio/VrmlGeometry.h"

#include <algorithm>
#include <cmath>

#include "libs/sceneio/VrmlFaces.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t CornerCount(const CVrmlMesh& mesh)
{
    return static_cast<uint32_t>(mesh.corners.size());
}

// Appends without looking for an equal point, so neighbouring polygons of a primitive hold their
// own copies. The returned index stays valid as the list grows.
int32_t AddPoint(CVrmlMesh& mesh, const CVector3& p)
{
    mesh.ownPoints.push_back(p);
    return static_cast<int32_t>(mesh.ownPoints.size() - 1);
}

// A planar rectangle centred at c with half-extents r (to the right) and u (up), seen from
// outside: counter-clockwise, the texture upright.
void AddQuad(CVrmlMesh& mesh, const CVector3& c, const CVector3& r, const CVector3& u)
{
    // The cross product of r and u must point outward; exchanging them would turn the face inward
    // and mirror its texture.
    const uint32_t first = CornerCount(mesh);
    mesh.corners.push_back({AddPoint(mesh, c - r - u), {0, 0}});
    mesh.corners.push_back({AddPoint(mesh, c + r - u), {1, 0}});
    mesh.corners.push_back({AddPoint(mesh, c + r + u), {1, 1}});
    mesh.corners.push_back({AddPoint(mesh, c - r + u), {0, 1}});
    mesh.ClosePolygon(first);
}

// Point k of the round side, at texture coordinate s = k / kRoundSegments: s runs
// counter-clockwise seen from above, from the back (-Z) through -X and the front. Taken modulo
// the segment count, so that the seam closes on exactly the same point.
CVector3 AroundPoint(int k, double radius, double y)
{
    // A quarter of the way round the angle is pi / 2, which gives x = -radius and z = 0.
    const double a = 2 * kPi * double(k % kRoundSegments) / kRoundSegments;
    return {-radius * std::sin(a), y, -radius * std::cos(a)};
}

// A round cap at height y; up caps face +Y and run with s, down caps run against it. The
// texture lies as on a Box's top or bottom face.
void AddCap(CVrmlMesh& mesh, double radius, double y, bool up)
{
    const uint32_t first = CornerCount(mesh);
    for (int k = 0; k < kRoundSegments; ++k) {
        // A down cap starts at k = kRoundSegments, which AroundPoint wraps to point 0, and counts
        // down to 1. It visits the same points as an up cap in the opposite direction.
        const CVector3 p = AroundPoint(up ? k : kRoundSegments - k, radius, y);
        const double s = (p.x + radius) / (2 * radius);
        // The texture's top edge lies at the back (-Z) on an up cap and at the front on a down
        // cap, so t = 1 falls at z = -radius and z = radius respectively.
        const double t = up ? (radius - p.z) / (2 * radius) : (p.z + radius) / (2 * radius);
        mesh.corners.push_back({AddPoint(mesh, p), {s, t}});
    }
    mesh.ClosePolygon(first);
}

// To be called after the last AddPoint. Texture coordinates have been stored in any case; textured
// only decides whether they count.
void FinishPrimitive(CVrmlMesh& mesh, bool textured)
{
    mesh.UseOwnPoints();
    mesh.hasUv = textured;
    mesh.ccw = true;
    mesh.solid = true;
}

// Other negative values are not separators: they are taken as indices, fail the range check and
// reject their face.
bool IsSeparator(int32_t index)
{
    return index == -1;
}

} // namespace

// ---- IndexedFaceSet ----

void BuildFaceSetMesh(const CVrmlFaceSetFields& f, bool textured, CVrmlMesh& mesh)
{
    // The mesh points into the fields' own list instead of copying it, so that list must stay
    // alive and unchanged while the mesh is in use.
    mesh.points = f.coord.data();
    mesh.pointCount = f.coord.size();
    mesh.ccw = f.ccw;
    mesh.solid = f.solid;
    // A Color or TextureCoordinate node with an empty list is treated as absent, so it does not
    // cause faces to be rejected.
    const bool colored = f.hasColor && !f.color.empty();
    const bool fileUv = textured && f.hasTexCoord && !f.texCoord.empty();
    const size_t n = f.coordIndex.size();
    const size_t coordCount = f.coord.size();
    auto inRange = [](int64_t i, size_t size) { return i >= 0 && static_cast<uint64_t>(i) < size; };

    size_t faceNumber = 0;
    size_t k = 0;
    while (k < n) {
        // This also consumes the separator that ended the previous face, because the inner loop
        // stops on it. Extra separators do not advance faceNumber, so they use up no face colour.
        if (IsSeparator(f.coordIndex[k])) {
            ++k;  // an empty face
            continue;
        }
        const uint32_t first = CornerCount(mesh);
        bool valid = true;
        CVrmlColor sum;
        size_t start = k;
        // The end of the list closes the last face as well, so a final -1 is not required.
        for (; k < n && !IsSeparator(f.coordIndex[k]); ++k) {
            const int32_t ci = f.coordIndex[k];
            // A bad index does not end the loop: the rest of the face has to be read to reach its
            // separator.
            if (!inRange(ci, coordCount)) {
                valid = false;
                continue;
            }
            CVrmlCorner corner{ci, {0, 0}};
            if (fileUv) {
                // texCoordIndex runs parallel to coordIndex, separators included, so both are read
                // at k. When it is empty the coordinate index serves; when it is too short, -1
                // makes the range check fail and the face is rejected.
                const int64_t ti = f.texCoordIndex.empty() ? ci : (k < f.texCoordIndex.size() ? f.texCoordIndex[k] : -1);
                if (inRange(ti, f.texCoord.size()))
                    corner.uv = f.texCoord[static_cast<size_t>(ti)];
                else
                    valid = false;
            }
            if (colored && f.colorPerVertex) {
                // The same rule as for texture coordinates. The corner colours are summed here
                // because a face carries a single colour.
                const int64_t vi = f.colorIndex.empty() ? ci : (k < f.colorIndex.size() ? f.colorIndex[k] : -1);
                if (inRange(vi, f.color.size())) {
                    const CVrmlColor& c = f.color[static_cast<size_t>(vi)];
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                } else {
                    valid = false;
                }
            }
            if (valid)
                mesh.corners.push_back(corner);
        }
        // At least 1, since the face began on an entry that is not a separator; the mean below
        // cannot divide by zero. Corners coloured red, red and blue give (2/3, 0, 1/3).
        const size_t cornerCount = k - start;
        CVrmlColor color;
        if (colored && valid) {
            if (f.colorPerVertex) {
                color = {sum.r / cornerCount, sum.g / cornerCount, sum.b / cornerCount};
            } else {
                // Here colorIndex has one entry per face and no separators: with {2, 0, 1} the
                // third face takes color[1]. When it is empty, the face's own number is the index.
                const int64_t fi = f.colorIndex.empty()
                                       ? static_cast<int64_t>(faceNumber)
                                       : (faceNumber < f.colorIndex.size() ? f.colorIndex[faceNumber] : -1);
                if (inRange(fi, f.color.size()))
                    color = f.color[static_cast<size_t>(fi)];
                else
                    valid = false;
            }
        }
        // Rejected faces are counted too, so the faces after them keep their own colours.
        ++faceNumber;
        if (!valid) {
            // Removes the corners pushed before the bad index was met; otherwise they would remain
            // in the list without a polygon.
            mesh.corners.resize(first);
            ++mesh.rejected;
            continue;
        }
        mesh.ClosePolygon(first, colored ? &color : nullptr);
    }
    // Runs after rejected faces have lost their corners, so their points do not affect the
    // bounding box that scales the texture.
    if (textured && !fileUv)
        SetDefaultTextureCoordinates(mesh);
    mesh.hasUv = textured;
}

// ---- primitives ----

void BuildBoxMesh(const CVector3& size, bool textured, CVrmlMesh& mesh)
{
    // Half-extents, as AddQuad measures from the centre: a size of 2, 4, 6 puts the front at z =
    // 3, with x from -1 to 1 and y from -2 to 2.
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    // Each face: centre, the right and up half-vectors as VRML lays the texture on it.
    AddQuad(mesh, {0, 0, z}, {x, 0, 0}, {0, y, 0});    // front
    AddQuad(mesh, {0, 0, -z}, {-x, 0, 0}, {0, y, 0});  // back
    AddQuad(mesh, {x, 0, 0}, {0, 0, -z}, {0, y, 0});   // right
    AddQuad(mesh, {-x, 0, 0}, {0, 0, z}, {0, y, 0});   // left
    AddQuad(mesh, {0, y, 0}, {x, 0, 0}, {0, 0, -z});   // top, -Z up
    AddQuad(mesh, {0, -y, 0}, {x, 0, 0}, {0, 0, z});   // bottom, +Z up
    FinishPrimitive(mesh, textured);
}

void BuildConeMesh(double bottomRadius, double height, bool side, bool bottom, bool textured, CVrmlMesh& mesh)
{
    const double y0 = -height / 2, y1 = height / 2;
    if (side) {
        for (int k = 0; k < kRoundSegments; ++k) {
            // The last segment ends at s1 = 1 although its point wraps round to point 0, so the
            // texture does not run backwards across the seam.
            const double s0 = double(k) / kRoundSegments, s1 = double(k + 1) / kRoundSegments;
            const uint32_t first = CornerCount(mesh);
            mesh.corners.push_back({AddPoint(mesh, AroundPoint(k, bottomRadius, y0)), {s0, 0}});
            mesh.corners.push_back({AddPoint(mesh, AroundPoint(k + 1, bottomRadius, y0)), {s1, 0}});
            // The apex belongs to each side triangle with its own s, halfway between the two lower
            // corners.
            mesh.corners.push_back({AddPoint(mesh, {0, y1, 0}), {(s0 + s1) / 2, 1}});
            mesh.ClosePolygon(first);
        }
    }
    // The cap takes its points from AroundPoint with the same arguments as the side does, so the
    // rims match exactly.
    if (bottom)
        AddCap(mesh, bottomRadius, y0, false);
    FinishPrimitive(mesh, textured);
}

void BuildCylinderMesh(double radius, double height, bool side, bool top, bool bottom, bool textured,
                       CVrmlMesh& mesh)
{
    const double y0 = -height / 2, y1 = height / 2;
    if (side) {
        for (int k = 0; k < kRoundSegments; ++k) {
            const double s0 = double(k) / kRoundSegments, s1 = double(k + 1) / kRoundSegments;
            const uint32_t first = CornerCount(mesh);
            // Lower left, lower right, upper right, upper left as seen from outside, which is
            // counter-clockwise.
            mesh.corners.push_back({AddPoint(mesh, AroundPoint(k, radius, y0)), {s0, 0}});
            mesh.corners.push_back({AddPoint(mesh, AroundPoint(k + 1, radius, y0)), {s1, 0}});
            mesh.corners.push_back({AddPoint(mesh, AroundPoint(k + 1, radius, y1)), {s1, 1}});
            mesh.corners.push_back({AddPoint(mesh, AroundPoint(k, radius, y1)), {s0, 1}});
            mesh.ClosePolygon(first);
        }
    }
    if (top)
        AddCap(mesh, radius, y1, true);
    if (bottom)
        AddCap(mesh, radius, y0, false);
    FinishPrimitive(mesh, textured);
}

void BuildSphereMesh(double radius, bool textured, CVrmlMesh& mesh)
{
    // t runs from the bottom pole (0) to the top pole (1).
    auto point = [radius](int k, int band) {
        // Each band is a ring at the angle pi * t from the bottom: t = 0.5 gives the full radius
        // at y = 0.
        const double t = double(band) / kSphereBands;
        return AroundPoint(k, radius * std::sin(kPi * t), -radius * std::cos(kPi * t));
    };
    // The sine of kPi is not exactly 0 in floating point, so the poles are given as exact points
    // instead of rings of nearly equal ones.
    auto pole = [radius](double t) { return CVector3{0, t < 0.5 ? -radius : radius, 0}; };
    for (int b = 0; b < kSphereBands; ++b) {
        const double t0 = double(b) / kSphereBands, t1 = double(b + 1) / kSphereBands;
        for (int k = 0; k < kRoundSegments; ++k) {
            const double s0 = double(k) / kRoundSegments, s1 = double(k + 1) / kRoundSegments;
            const uint32_t first = CornerCount(mesh);
            // The first and last bands close in a triangle at the pole, with s taken midway as at
            // a cone's apex. The bands between them are made of quads.
            if (b == 0) {
                mesh.corners.push_back({AddPoint(mesh, pole(0)), {(s0 + s1) / 2, 0}});
            } else {
                mesh.corners.push_back({AddPoint(mesh, point(k, b)), {s0, t0}});
                mesh.corners.push_back({AddPoint(mesh, point(k + 1, b)), {s1, t0}});
            }
            if (b == kSphereBands - 1) {
                mesh.corners.push_back({AddPoint(mesh, pole(1)), {(s0 + s1) / 2, 1}});
            } else {
                mesh.corners.push_back({AddPoint(mesh, point(k + 1, b + 1)), {s1, t1}});
                mesh.corners.push_back({AddPoint(mesh, point(k, b + 1)), {s0, t1}});
            }
            mesh.ClosePolygon(first);
        }
    }
    FinishPrimitive(mesh, textured);
}

// ---- ElevationGrid ----

bool BuildElevationGridMesh(const CVrmlElevationGridFields& f, bool textured, CVrmlMesh& mesh)
{
    // Two lines each way are the least that make a quad, and they keep the divisors nx - 1 and nz
    // - 1 below above zero.
    if (f.xDimension < 2 || f.zDimension < 2)
        return false;
    const size_t nx = static_cast<size_t>(f.xDimension), nz = static_cast<size_t>(f.zDimension);
    // Heights bound the grid, so the product cannot outgrow the input.
    if (nx > f.height.size() || nz > f.height.size() / nx)
        return false;
    const size_t quads = (nx - 1) * (nz - 1);
    // A list that is too short is ignored as a whole, and the grid is still built without it. A
    // grid of 3 by 2 points needs 2 colours per quad or 6 per vertex.
    const bool perQuad = f.hasColor && !f.colorPerVertex && f.color.size() >= quads;
    const bool perVertex = f.hasColor && f.colorPerVertex && f.color.size() >= nx * nz;
    const bool fileUv = textured && f.hasTexCoord && f.texCoord.size() >= nx * nz;

    mesh.ownPoints.reserve(nx * nz);
    for (size_t j = 0; j < nz; ++j) {
        for (size_t i = 0; i < nx; ++i)
            mesh.ownPoints.push_back({i * f.xSpacing, f.height[i + j * nx], j * f.zSpacing});
    }
    mesh.UseOwnPoints();
    mesh.corners.reserve(quads * 4);
    mesh.polygons.reserve(quads);
    for (size_t j = 0; j + 1 < nz; ++j) {
        for (size_t i = 0; i + 1 < nx; ++i) {
            // Counter-clockwise seen from +Y.
            const size_t at[4] = {i + j * nx, i + (j + 1) * nx, i + 1 + (j + 1) * nx, i + 1 + j * nx};
            const uint32_t first = CornerCount(mesh);
            CVrmlColor sum;
            for (size_t v : at) {
                CVrmlTexPoint uv{0, 0};
                if (fileUv)
                    uv = f.texCoord[v];
                else if (textured)
                    uv = {double(v % nx) / double(nx - 1), double(v / nx) / double(nz - 1)};
                mesh.corners.push_back({static_cast<int32_t>(v), uv});
                if (perVertex) {
                    // A quarter of each of the four corners adds up to their mean.
                    sum.r += f.color[v].r / 4;
                    sum.g += f.color[v].g / 4;
                    sum.b += f.color[v].b / 4;
                }
            }
            if (perQuad)
                mesh.ClosePolygon(first, &f.color[i + j * (nx - 1)]);
            else
                mesh.ClosePolygon(first, perVertex ? &sum : nullptr);
        }
    }
    mesh.hasUv = textured;
    mesh.ccw = f.ccw;
    mesh.solid = f.solid;
    return true;
}

// ---- Extrusion ----

namespace {

bool IsZero(const CVector3& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// The frames of the cross-section planes, one per spine point: X, Y, Z axes with the origin at
// the spine point.
std::vector<CFrame> SectionFrames(std::span<const CVector3> spine, bool closed)
{
    // Needs at least two points, and more than two when closed, as the points next to both ends
    // are read.
    const size_t n = spine.size();
    std::vector<CVector3> ys(n, kZeroVector), zs(n, kZeroVector);
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || i == n - 1) {
            // In a closed spine the first and last entries are the same point, so its neighbours
            // are entries 1 and n - 2: with five entries, spine[1] - spine[3]. An open spine has a
            // single edge at each end and takes its direction.
            if (closed)
                ys[i] = spine[1] - spine[n - 2];
            else
                ys[i] = i == 0 ? spine[1] - spine[0] : spine[n - 1] - spine[n - 2];
        } else {
            ys[i] = spine[i + 1] - spine[i - 1];
        }
        // The cross product of the edges to the next and the previous point is perpendicular to
        // the bend. It is zero where the spine runs straight, which the steps below fill in.
        if (closed && (i == 0 || i == n - 1))
            zs[i] = Cross(spine[1] - spine[0], spine[n - 2] - spine[0]);
        else if (i > 0 && i + 1 < n)
            zs[i] = Cross(spine[i + 1] - spine[i], spine[i - 1] - spine[i]);
    }
    // The ends of an open spine have no bend of their own. With two points there is none to copy,
    // and both entries stay zero.
    if (!closed && n > 2) {
        zs[0] = zs[1];
        zs[n - 1] = zs[n - 2];
    }

    // Coincident points share a direction: a zero Y takes the previous one, else the next one.
    for (size_t i = 1; i < n; ++i) {
        if (IsZero(ys[i]))
            ys[i] = ys[i - 1];
    }
    for (size_t i = n - 1; i-- > 0;) {
        if (IsZero(ys[i]))
            ys[i] = ys[i + 1];
    }
    // A direction is still zero here only if none was found along the whole spine; +Y then stands
    // in, and Normalize is spared a zero vector.
    for (CVector3& y : ys)
        y = IsZero(y) ? kUnitY : Normalize(y);

    // The value n means that no bend was found anywhere.
    size_t firstZ = n;
    for (size_t i = 0; i < n && firstZ == n; ++i) {
        if (LengthSquared(zs[i]) > 0)
            firstZ = i;
    }
    std::vector<CFrame> frames(n);
    if (firstZ == n) {
        // A collinear spine: the plane Y = 0 turned from +Y onto the spine's direction.
        const CVector3 d = ys[0];
        const CVector3 axis = Cross(kUnitY, d);
        CVrmlRotation turn{0, 0, 1, 0};
        // Rounding can take the dot product just past 1, where acos would give NaN, hence the
        // clamp. For a spine along -Y the cross product is zero and gives no axis, so a half turn
        // about Z is used; along +Y the turn stays at angle 0.
        if (LengthSquared(axis) > 0)
            turn = {axis.x, axis.y, axis.z, std::acos(std::clamp(Dot(kUnitY, d), -1.0, 1.0))};
        else if (d.y < 0)
            turn = {0, 0, 1, kPi};
        CFrame r = RotationFrame(turn);
        for (size_t i = 0; i < n; ++i)
            frames[i] = {spine[i], r.X, r.Y, r.Z};
        return frames;
    }
    // Straight stretches borrow a Z axis: those before the first bend from that bend, later ones
    // from the point before.
    for (size_t i = 0; i < firstZ; ++i)
        zs[i] = zs[firstZ];
    for (size_t i = firstZ + 1; i < n; ++i) {
        if (LengthSquared(zs[i]) == 0)
            zs[i] = zs[i - 1];
    }
    for (size_t i = 0; i < n; ++i) {
        zs[i] = Normalize(zs[i]);
        // The cross product changes sign where the spine bends the other way. The previous axis
        // has already been normalised and flipped, so comparing with it keeps the section from
        // turning over between two points.
        if (i > 0 && Dot(zs[i], zs[i - 1]) < 0)
            zs[i] = -zs[i];
        frames[i] = {spine[i], Cross(ys[i], zs[i]), ys[i], zs[i]};
    }
    return frames;
}

// Running lengths along a polyline, divided by the total (index / (n - 1) when it has none).
template <class Distance>
std::vector<double> RunningFractions(size_t n, Distance distance)
{
    // Needs n of at least 2. The function distance(i) gives the length from point i - 1 to point
    // i: lengths of 1 and 3 give 0, 0.25 and 1.
    std::vector<double> out(n, 0);
    for (size_t i = 1; i < n; ++i)
        out[i] = out[i - 1] + distance(i);
    const double total = out[n - 1];
    for (size_t i = 0; i < n; ++i)
        out[i] = total > 0 ? out[i] / total : double(i) / double(n - 1);
    return out;
}

} // namespace

bool BuildExtrusionMesh(const CVrmlExtrusionFields& f, bool textured, size_t maxPoints, bool& tooLarge,
                        CVrmlMesh& mesh)
{
    tooLarge = false;
    const size_t n = f.spine.size(), m = f.crossSection.size();
    if (n < 2 || m < 2)
        return false;
    // The same as m * n > maxPoints, without a product that could overflow. The flag tells this
    // failure apart from a spine or section that is too short.
    if (m > maxPoints / n) {
        tooLarge = true;
        return false;
    }
    const bool closedSpine = n > 2 && f.spine[0] == f.spine[n - 1];
    const auto& cs = f.crossSection;
    const bool closedSection = m > 2 && cs[0].s == cs[m - 1].s && cs[0].t == cs[m - 1].t;
    const std::vector<CFrame> frames = SectionFrames(f.spine, closedSpine);

    mesh.ownPoints.reserve(n * m);
    for (size_t i = 0; i < n; ++i) {
        // A list shorter than the spine repeats its last entry, so a single scale holds along the
        // whole extrusion; surplus entries are ignored. Orientations follow the same rule.
        const CVrmlTexPoint scale = f.scale.empty() ? CVrmlTexPoint{1, 1} : f.scale[std::min(i, f.scale.size() - 1)];
        const CFrame turn = f.orientation.empty() ? kIdentityFrame
                                                  : RotationFrame(f.orientation[std::min(i, f.orientation.size() - 1)]);
        for (size_t j = 0; j < m; ++j) {
            // The section lies in its plane's X and Z: s becomes x and t becomes z. It is scaled,
            // then turned, and only then placed by the spine's frame, so scale acts along the
            // section's own axes.
            const CVector3 local = TransformVector({cs[j].s * scale.s, 0, cs[j].t * scale.t}, turn);
            mesh.ownPoints.push_back(TransformPoint(local, frames[i]));
        }
    }
    mesh.UseOwnPoints();

    const std::vector<double> sAlong = RunningFractions(m, [&cs](size_t j) {
        return std::hypot(cs[j].s - cs[j - 1].s, cs[j].t - cs[j - 1].t);
    });
    const std::vector<double> tAlong =
        RunningFractions(n, [&f](size_t i) { return Length(f.spine[i] - f.spine[i - 1]); });
    // Points are stored section by section: with m = 4, at(2, 1) is 9.
    auto at = [m](size_t i, size_t j) { return static_cast<int32_t>(i * m + j); };

    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = 0; j + 1 < m; ++j) {
            const uint32_t first = CornerCount(mesh);
            // Quads join section i to section i + 1, with S running along the section and T along
            // the spine. They share points by index instead of copying them.
            mesh.corners.push_back({at(i, j), {sAlong[j], tAlong[i]}});
            mesh.corners.push_back({at(i, j + 1), {sAlong[j + 1], tAlong[i]}});
            mesh.corners.push_back({at(i + 1, j + 1), {sAlong[j + 1], tAlong[i + 1]}});
            mesh.corners.push_back({at(i + 1, j), {sAlong[j], tAlong[i + 1]}});
            mesh.ClosePolygon(first);
        }
    }

    // A closed spine has no open ends, and a section of two points encloses no area to cap.
    if (!closedSpine && m >= 3) {
        // The caps: the section itself, its repeated closing point left out, textured by its
        // bounding box with the larger side as the unit.
        const size_t capCount = closedSection ? m - 1 : m;
        double lo[2] = {cs[0].s, cs[0].t}, hi[2] = {cs[0].s, cs[0].t};
        for (const CVrmlTexPoint& p : cs) {
            lo[0] = std::min(lo[0], p.s), hi[0] = std::max(hi[0], p.s);
            lo[1] = std::min(lo[1], p.t), hi[1] = std::max(hi[1], p.t);
        }
        const double side = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        // One unit for both directions keeps the texture's proportions: a 4 by 2 section ends at
        // (1, 0.5).
        const double unit = side > 0 ? 1 / side : 0;
        auto capUv = [&](size_t j) { return CVrmlTexPoint{(cs[j].s - lo[0]) * unit, (cs[j].t - lo[1]) * unit}; };
        if (f.beginCap) {
            // The section's own order faces +Y of its plane, into the extrusion at the start.
            const uint32_t first = CornerCount(mesh);
            // Walked backwards so that the begin cap faces out of the extrusion. The test comes
            // before the decrement, so j runs from capCount - 1 down to 0 without wrapping below
            // zero.
            for (size_t j = capCount; j-- > 0;)
                mesh.corners.push_back({at(0, j), capUv(j)});
            mesh.ClosePolygon(first);
        }
        if (f.endCap) {
            const uint32_t first = CornerCount(mesh);
            // At the far end the section's own order already faces outward, along the spine.
            for (size_t j = 0; j < capCount; ++j)
                mesh.corners.push_back({at(n - 1, j), capUv(j)});
            mesh.ClosePolygon(first);
        }
    }
    mesh.hasUv = textured;
    // Only recorded here: GatherCorners does the reversal for a clockwise mesh, so reversing the
    // corners here as well would undo it.
    mesh.ccw = f.ccw;
    mesh.solid = f.solid;
    return true;
}
