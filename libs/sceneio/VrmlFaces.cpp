/*
 * Turns the polygons of a mesh into scene faces and works out the colours, masks and texture
 * coordinates that go with them. BuildPolygon cleans one polygon's corners into a reused
 * CornerRun, then makes one face of it, or triangles when a single plane and texture mapping
 * cannot describe it. AppendMeshFaces holds the results in a local list, because two-sided meshes
 * can be settled only once the whole mesh is there, and then passes them to the scene list. The
 * texture coordinate functions write into the mesh's corners, so they must run before
 * AppendMeshFaces to show in the faces.
 */
#include "libs/sceneio/VrmlFaces.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "libs/sceneio/PolygonSplit.h"

namespace {

// A polygon's corners after reversal and the removal of repeated points.
struct CornerRun {
    // Entry i of uvs belongs to entry i of points, so the two lists are pushed and popped
    // together.
    std::vector<CVector3> points;
    std::vector<CVrmlTexPoint> uvs;

    // Clearing keeps the vectors' capacity, so one run can serve a whole mesh without allocating
    // anew for each polygon.
    void Clear()
    {
        points.clear();
        uvs.clear();
    }
};

// Only neighbouring repeats are removed, and the first of them keeps its texture coordinates. A
// point that the outline visits again later stays in.
void GatherCorners(const CVrmlMesh& mesh, const CVrmlPolygon& polygon, CornerRun& run)
{
    run.Clear();
    for (uint32_t k = 0; k < polygon.count; ++k) {
        // A clockwise polygon is read from its end: first = 10 and count = 4 give corners 13, 12,
        // 11, 10. The rest of the builder can then assume counter-clockwise input.
        const uint32_t at = mesh.ccw ? polygon.first + k : polygon.first + polygon.count - 1 - k;
        const CVrmlCorner& corner = mesh.corners[at];
        const CVector3& p = mesh.points[corner.point];
        if (!run.points.empty() && run.points.back() == p)
            continue;
        run.points.push_back(p);
        run.uvs.push_back(corner.uv);
    }
    // The outline closes by itself, so a last point equal to the first is a repeat too: A, B, C, A
    // becomes A, B, C. The size check leaves one point when all of them coincide.
    while (run.points.size() > 1 && run.points.back() == run.points.front()) {
        run.points.pop_back();
        run.uvs.pop_back();
    }
}

// Returns the diagonal of the points' bounding box, the length that the relative tolerances are
// measured against. The list must not be empty.
double Extent(const std::vector<CVector3>& points)
{
    CVector3 lo = points[0], hi = points[0];
    for (const CVector3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Length(hi - lo);
}

// Three corners that span the face well: the first, the one farthest from it, and the one
// farthest from the line through both.
std::array<size_t, 3> SpanningCorners(const std::vector<CVector3>& points)
{
    size_t far = 1;
    // Starting below zero lets the first candidate win even at distance 0, so far is a valid index
    // for coinciding points too.
    double best = -1;
    for (size_t i = 1; i < points.size(); ++i) {
        const double d = LengthSquared(points[i] - points[0]);
        if (d > best) {
            best = d;
            far = i;
        }
    }
    // A fallback that differs from both 0 and far; it needs at least three points in the list.
    size_t third = far == 1 ? 2 : 1;
    best = -1;
    const CVector3 axis = points[far] - points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        if (i == far)
            continue;
        // The axis is the same for all candidates, so the size of the cross product ranks them by
        // distance from the line. On a unit square far is corner 2, corners 1 and 3 tie, and the
        // earlier one is kept.
        const double a = LengthSquared(Cross(axis, points[i] - points[0]));
        if (a > best) {
            best = a;
            third = i;
        }
    }
    // Keep the polygon's order among the three, so the mapping runs as the face does.
    std::array<size_t, 3> idx{0, far, third};
    std::sort(idx.begin(), idx.end());
    return idx;
}

// Both arrays must hold three entries in the same order. Texture coordinates are narrowed to float
// here, after IsAffine has compared them as doubles.
TextureMapping MakeMapping(const CVector3* p, const CVrmlTexPoint* uv)
{
    TextureMapping m;
    for (int i = 0; i < 3; ++i)
        m.points[i] = {p[i].x, p[i].y, p[i].z, static_cast<float>(uv[i].s), static_cast<float>(uv[i].t)};
    return m;
}

// Whether the affine map through the three spanning corners gives every corner its own texture
// coordinates.
bool IsAffine(const CornerRun& run, const std::array<size_t, 3>& span)
{
    const CVector3 m0 = run.points[span[0]];
    const CVector3 a = run.points[span[1]] - m0;
    const CVector3 b = run.points[span[2]] - m0;
    const CVector3 n = Cross(a, b);
    const double nn = LengthSquared(n);
    // Three corners on one line fix no map over the plane; the false result sends the polygon on
    // to be split.
    if (nn == 0)
        return false;
    const CVrmlTexPoint& t0 = run.uvs[span[0]];
    const CVrmlTexPoint& t1 = run.uvs[span[1]];
    const CVrmlTexPoint& t2 = run.uvs[span[2]];
    for (size_t i = 0; i < run.points.size(); ++i) {
        const CVector3 d = run.points[i] - m0;
        // s and t are the weights of a and b in d: d = a gives s = 1, t = 0, and d = b the
        // reverse. Any part of d along n drops out, so a corner slightly off the plane is judged
        // by its projection.
        const double s = Dot(Cross(d, b), n) / nn;
        const double t = Dot(Cross(a, d), n) / nn;
        const double u = t0.s + s * (t1.s - t0.s) + t * (t2.s - t0.s);
        const double v = t0.t + s * (t1.t - t0.t) + t * (t2.t - t0.t);
        const CVrmlTexPoint& want = run.uvs[i];
        // The tolerance is absolute up to coordinates of 1 and grows with them beyond that: a
        // coordinate of 50 may be off by 5e-6.
        const double scale = std::max({1.0, std::fabs(want.s), std::fabs(want.t)});
        if (std::fabs(u - want.s) > kAffineTolerance * scale || std::fabs(v - want.t) > kAffineTolerance * scale)
            return false;
    }
    return true;
}

std::unique_ptr<CFace> NewFace(const CFaceAppearance& look, const CVrmlPolygon& polygon)
{
    auto face = std::make_unique<CFace>();
    face->m_appearance = look;
    if (polygon.hasColor)
        face->m_appearance.color = ToColorRGB(polygon.color);
    return face;
}

// Holes are reversed along with the outer contour, so their winding relative to each other stays
// the same.
void ReverseFace(CFace& face)
{
    std::reverse(face.m_outer.m_vertices.begin(), face.m_outer.m_vertices.end());
    for (CHole* hole : face.m_holes)
        std::reverse(hole->m_contour.m_vertices.begin(), hole->m_contour.m_vertices.end());
}

// Faces of one polygon into built.
void BuildPolygon(const CVrmlMesh& mesh, const CVrmlPolygon& polygon, const CFaceAppearance& look, CornerRun& run,
                  std::vector<std::unique_ptr<CFace>>& built, CVrmlFaceStats& stats)
{
    GatherCorners(mesh, polygon, run);
    // Checked before Extent, NewellNormal and SpanningCorners, which need points to work on.
    if (run.points.size() < 3) {
        ++stats.dropped;
        return;
    }
    const double extent = Extent(run.points);
    const CVector3 normal = NewellNormal(run.points.data(), run.points.size());
    const double area2 = Length(normal);
    // The limit follows the polygon's size: an extent of 10 asks for more than 1e-10. The negated
    // comparison also drops a polygon whose area is NaN, and what passes is above zero, so the
    // division below is sound.
    if (!(area2 > 1e-12 * extent * extent)) {
        ++stats.dropped;
        return;
    }
    const CVector3 unit = normal / area2;
    bool whole = PlaneDeviation(run.points.data(), run.points.size(), unit) <= kPlanarTolerance * extent;
    // Filled only for a planar polygon with texture coordinates, which is also the only case that
    // reads it below.
    std::array<size_t, 3> span{};
    if (whole && mesh.hasUv) {
        span = SpanningCorners(run.points);
        whole = IsAffine(run, span);
    }
    if (whole) {
        auto face = NewFace(look, polygon);
        face->m_outer.m_vertices = run.points;
        if (mesh.hasUv) {
            const CVector3 p[3] = {run.points[span[0]], run.points[span[1]], run.points[span[2]]};
            const CVrmlTexPoint uv[3] = {run.uvs[span[0]], run.uvs[span[1]], run.uvs[span[2]]};
            face->m_pMapping = std::make_unique<TextureMapping>(MakeMapping(p, uv));
        }
        built.push_back(std::move(face));
        return;
    }

    // Counts the polygon once, however many triangles come out of it.
    ++stats.split;
    std::vector<std::array<uint32_t, 3>> triangles;
    SplitIntoTriangles(run.points.data(), run.points.size(), normal, triangles);
    for (const auto& tri : triangles) {
        // Triangle indices refer to the cleaned run, not to the mesh, so the same indices pick the
        // matching texture coordinates.
        const CVector3 p[3] = {run.points[tri[0]], run.points[tri[1]], run.points[tri[2]]};
        const double triExtent = std::max({Length(p[1] - p[0]), Length(p[2] - p[1]), Length(p[0] - p[2])});
        if (!(Length(Cross(p[1] - p[0], p[2] - p[0])) > 1e-12 * triExtent * triExtent))
            continue;  // a sliver of a fan over a crossing polygon
        auto face = NewFace(look, polygon);
        face->m_outer.m_vertices.assign(p, p + 3);
        if (mesh.hasUv) {
            const CVrmlTexPoint uv[3] = {run.uvs[tri[0]], run.uvs[tri[1]], run.uvs[tri[2]]};
            face->m_pMapping = std::make_unique<TextureMapping>(MakeMapping(p, uv));
        }
        built.push_back(std::move(face));
    }
}

// A point's coordinates as bit patterns. Points are one only when they agree exactly; there is no
// tolerance, so a tiny gap between neighbours makes a shell count as open.
struct PointKey {
    uint64_t x, y, z;
    bool operator==(const PointKey&) const = default;
};
struct PointKeyHash {
    size_t operator()(const PointKey& k) const
    {
        // Different multipliers for x and y keep points with swapped coordinates apart. A
        // collision costs time only, since operator== decides.
        return std::hash<uint64_t>()(k.x * 0x9E3779B97F4A7C15ull ^ k.y * 0xC2B2AE3D27D4EB4Full ^ k.z);
    }
};

uint64_t Bits(double v)
{
    return std::bit_cast<uint64_t>(v == 0 ? 0.0 : v);  // -0 and +0 are one point
}

// True when every edge of the faces is used exactly once in each direction.
bool IsClosedShell(const std::vector<std::unique_ptr<CFace>>& faces)
{
    std::unordered_map<PointKey, uint32_t, PointKeyHash> ids;
    std::unordered_map<uint64_t, uint32_t> edges;
    auto id = [&ids](const CVector3& p) {
        const PointKey key{Bits(p.x), Bits(p.y), Bits(p.z)};
        // Points are numbered in order of first appearance: the size is taken before the
        // insertion, so the first gets 0. A known point keeps its number.
        return ids.try_emplace(key, static_cast<uint32_t>(ids.size())).first->second;
    };
    for (const auto& face : faces) {
        const auto& v = face->m_outer.m_vertices;
        // Edges of holes are not collected below, so a face with holes cannot be checked and
        // counts as open.
        if (!face->m_holes.IsEmpty())
            return false;
        for (size_t i = 0; i < v.size(); ++i) {
            // A directed edge is one key, start in the upper 32 bits and end in the lower: 1 to 2
            // and 2 to 1 are different keys. The modulo adds the edge from the last vertex back to
            // the first.
            const uint64_t a = id(v[i]), b = id(v[(i + 1) % v.size()]);
            if (++edges[a << 32 | b] > 1)
                return false;
        }
    }
    for (const auto& [edge, count] : edges) {
        // Swapping the halves gives the opposite edge. Finding it for each edge shows that
        // neighbouring faces meet without gaps and wind alike.
        const auto reverse = edges.find((edge & 0xFFFFFFFFu) << 32 | edge >> 32);
        if (reverse == edges.end() || reverse->second != 1)
            return false;
    }
    return !edges.empty();
}

// Sums signed tetrahedra from the origin over a fan of each face. Over a closed shell the position
// of the origin cancels out, and the result is positive when the faces wind counter-clockwise seen
// from outside. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6.
double SignedVolume(const std::vector<std::unique_ptr<CFace>>& faces)
{
    double volume = 0;
    for (const auto& face : faces) {
        const auto& v = face->m_outer.m_vertices;
        for (size_t i = 1; i + 1 < v.size(); ++i)
            volume += Dot(v[0], Cross(v[i], v[i + 1]));
    }
    return volume / 6;
}

} // namespace

void AppendMeshFaces(const CVrmlMesh& mesh, const CFaceAppearance& look, CSceneList<CFace>& out, CVrmlFaceStats& stats)
{
    std::vector<std::unique_ptr<CFace>> built;
    built.reserve(mesh.polygons.size());
    CornerRun run;
    for (const CVrmlPolygon& polygon : mesh.polygons)
        BuildPolygon(mesh, polygon, look, run, built, stats);

    // Set anew for each mesh, while the counters add to what stats already holds.
    stats.closedShell = false;
    if (!mesh.solid && !built.empty()) {
        if (IsClosedShell(built)) {
            stats.closedShell = true;
            // IsClosedShell has shown that neighbours agree in winding, so one sign decides for
            // the whole list.
            if (SignedVolume(built) < 0) {
                for (auto& face : built)
                    ReverseFace(*face);
            }
        } else {
            // The count is fixed before the loop because the loop appends to the same vector;
            // otherwise the twins would get twins without end.
            const size_t count = built.size();
            for (size_t i = 0; i < count; ++i) {
                auto twin = CloneFace(*built[i]);
                ReverseFace(*twin);
                built.push_back(std::move(twin));
            }
            stats.twins += count;
        }
    }
    for (auto& face : built) {
        // The vertices are counted before release, which leaves the pointer null.
        stats.vertices += face->m_outer.m_vertices.size();
        out.AddTail(face.release());
    }
    // The vector keeps its length after the releases, so this includes the twins.
    stats.faces += built.size();
}

// ---- appearance ----

uint8_t ColorByte(double component)
{
    // Written so that NaN fails it too. Both range checks come first because the cast below needs
    // a value that fits a byte.
    if (!(component > 0))
        return 0;
    if (component >= 1)
        return 255;
    // Halves round away from zero: 0.5 gives 127.5 and so 128.
    return static_cast<uint8_t>(std::lround(component * 255));
}

CColorRGB ToColorRGB(const CVrmlColor& color)
{
    return {ColorByte(color.r), ColorByte(color.g), ColorByte(color.b)};
}

CColorRGB MaterialFaceColor(bool hasMaterial, const CVrmlColor& diffuse, const CVrmlColor& emissive)
{
    if (!hasMaterial)
        return {255, 255, 255};
    const CColorRGB d = ToColorRGB(diffuse);
    const CColorRGB black{};
    // Compared as bytes, so a diffuse colour of 0.001 counts as black. When both colours are black
    // the result is black.
    if (d == black) {
        const CColorRGB e = ToColorRGB(emissive);
        if (!(e == black))
            return e;
    }
    return d;
}

CFaceMask TransparencyMask(double transparency)
{
    // Cell (row, col) is drawn when its rank is below the count. Ranks run through the columns
    // in bit-reversed order, shifted by three columns per row (three is prime to eight), and
    // through the rows in bit-reversed order within each step: every row and every column
    // then holds the same number of drawn bits, give or take one, for any count.
    static constexpr int kSpread[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // clamp would let NaN through to lround, so NaN is read as opaque first.
    const double t = std::isnan(transparency) ? 0 : std::clamp(transparency, 0.0, 1.0);
    const long drawn = std::lround((1 - t) * 64);
    CFaceMask mask{};
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            // Ranks run from 0 to 63 without repeats. With t = 0.5, 32 bits are drawn: row 0
            // becomes 0xAA, row 1 becomes 0x55, a checkerboard.
            if (8 * kSpread[(col + 3 * row) % 8] + kSpread[row] < drawn)
                mask[row] |= static_cast<uint8_t>(0x80u >> col);
        }
    }
    return mask;
}

void ApplyTransparency(CFaceAppearance& look, double transparency)
{
    // Negative values and NaN leave the look alone, like zero.
    if (!(transparency > 0))
        return;
    look.mask = TransparencyMask(transparency);
    look.maskOn = 1;
}

CVrmlTexPoint CVrmlTextureTransform::Apply(const CVrmlTexPoint& p) const
{
    // Right to left: translate, move the centre to the origin, rotate, scale, move it back, so
    // that rotation and scale turn and stretch about the centre.
    const double s0 = p.s + translation.s - center.s;
    const double t0 = p.t + translation.t - center.t;
    const double c = std::cos(rotation), s = std::sin(rotation);
    // A positive rotation turns S towards T: a quarter turn takes (1, 0) to (0, 1).
    const double s1 = c * s0 - s * t0;
    const double t1 = s * s0 + c * t0;
    return {s1 * scale.s + center.s, t1 * scale.t + center.t};
}

// The same formula as CVrmlTextureTransform::Apply, with sine and cosine taken once for the mesh.
// A change to one has to be made in the other.
void ApplyTextureTransform(CVrmlMesh& mesh, const CVrmlTextureTransform& t)
{
    if (t.rotation == 0 && t.scale.s == 1 && t.scale.t == 1 && t.translation.s == 0 && t.translation.t == 0)
        return;  // the identity, whatever the center
    const double c = std::cos(t.rotation), s = std::sin(t.rotation);
    for (CVrmlCorner& corner : mesh.corners) {
        const double s0 = corner.uv.s + t.translation.s - t.center.s;
        const double t0 = corner.uv.t + t.translation.t - t.center.t;
        corner.uv = {(c * s0 - s * t0) * t.scale.s + t.center.s, (s * s0 + c * t0) * t.scale.t + t.center.t};
    }
}

void SetDefaultTextureCoordinates(CVrmlMesh& mesh)
{
    mesh.hasUv = true;
    if (mesh.corners.empty())
        return;
    // The box spans only points that corners use; unused entries of the point list do not stretch
    // it.
    CVector3 lo = mesh.points[mesh.corners[0].point], hi = lo;
    for (const CVrmlCorner& corner : mesh.corners) {
        const CVector3& p = mesh.points[corner.point];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const double size[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    int axisS = 0;
    // The strict comparisons settle ties by axis order. A box of 4 by 2 by 4 gives S along X and T
    // along Z.
    for (int a = 1; a < 3; ++a) {
        if (size[a] > size[axisS])
            axisS = a;
    }
    int axisT = -1;
    for (int a = 0; a < 3; ++a) {
        if (a != axisS && (axisT < 0 || size[a] > size[axisT]))
            axisT = a;
    }
    const double base[3] = {lo.x, lo.y, lo.z};
    // Both axes share one scale, so the texture is not stretched: on a 4 by 2 face T ends at 0.5.
    // If the points coincide, the scale of 0 avoids a division by zero.
    const double scale = size[axisS] > 0 ? 1 / size[axisS] : 0;
    for (CVrmlCorner& corner : mesh.corners) {
        const CVector3& p = mesh.points[corner.point];
        const double c[3] = {p.x, p.y, p.z};
        corner.uv = {(c[axisS] - base[axisS]) * scale, (c[axisT] - base[axisT]) * scale};
    }
}

bool MeanPixelColor(int width, int height, int components, std::span<const uint32_t> pixels,
                    const CColorRGB& material, CColorRGB& out)
{
    // On failure out is left as it was.
    if (width <= 0 || height <= 0 || components < 1 || components > 4)
        return false;
    // Widened before the multiplication, which could overflow an int.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels.size() < count)
        return false;
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t px = pixels[i];
        if (components <= 2) {
            // With two components the intensity is the upper byte and the lower one is ignored.
            // One- and two-component images use only sum[0].
            const double intensity = ((px >> (components == 2 ? 8 : 0)) & 0xFF) / 255.0;
            sum[0] += intensity;
        } else {
            // With four components the lowest byte is skipped: 0x11223344 adds 0x11, 0x22 and
            // 0x33.
            const int shift = components == 4 ? 8 : 0;
            sum[0] += (px >> (16 + shift)) & 0xFF;
            sum[1] += (px >> (8 + shift)) & 0xFF;
            sum[2] += (px >> shift) & 0xFF;
        }
    }
    const double n = static_cast<double>(count);
    if (components <= 2) {
        const double k = sum[0] / n;
        // k is the mean intensity from 0 to 1, so a material byte of 200 at k = 0.5 gives 100.
        out = {ColorByte(material.r * k / 255), ColorByte(material.g * k / 255), ColorByte(material.b * k / 255)};
    } else {
        out = {ColorByte(sum[0] / n / 255), ColorByte(sum[1] / n / 255), ColorByte(sum[2] / n / 255)};
    }
    return true;
}
