/*
 * Computes the volume of a chain of added and subtracted convex solids by inclusion and exclusion.
 * ChainVolume turns the chain into a signed sum over intersections of operands. IntersectionVolume
 * starts from the box common to their bounds, cuts it with ClipByPlane for each half space, and
 * hands the polygons left to Volume. The results are right only if each operand's normals point
 * outward and its min and max enclose it, since nothing outside those bounds is looked at.
 */
#include "tests/support/SolidArbiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vireon::test {

namespace {

using Polygon = std::vector<CVector3>;

double Coord(const CVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The box as six outward polygons.
std::vector<Polygon> BoxFaces(const CVector3& a, const CVector3& b)
{
    auto corner = [&](int i) { return CVector3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z); };
    // These orders are already outward, provided a is below b on each axis. In the unit box the
    // first side runs (0,0,0), (0,0,1), (0,1,1), (0,1,0), and its normal is (-1,0,0). Volume takes
    // its sign from this.
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<Polygon> faces;
    for (const auto& side : sides)
        faces.push_back({corner(side[0]), corner(side[1]), corner(side[2]), corner(side[3])});
    return faces;
}

// Clips the closed convex polyhedron (outward polygons) to Dot(n, p) <= c and closes the cut
// with a cap polygon.
void ClipByPlane(std::vector<Polygon>& faces, const CVector3& n, double c)
{
    // Nothing beyond the plane: nothing to cut (and a face lying in the plane gets no cap).
    bool beyond = false;
    for (const Polygon& face : faces)
        for (const CVector3& p : face)
            beyond = beyond || Dot(n, p) - c > 0;
    if (!beyond)
        return;
    std::vector<Polygon> kept;
    std::vector<CVector3> cut;
    // Each polygon is walked edge by edge, keeping the points on or behind the plane. Points on
    // the plane are also gathered for the cap, once from each polygon that meets there, so cut
    // holds repeats. After sorting they lie side by side and add triangles of no area.
    for (const Polygon& face : faces) {
        Polygon out;
        for (size_t i = 0; i < face.size(); ++i) {
            const CVector3& p = face[i];
            const CVector3& q = face[(i + 1) % face.size()];
            const double dp = Dot(n, p) - c;
            const double dq = Dot(n, q) - c;
            if (dp <= 0)
                out.push_back(p);
            if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
                // The distances have opposite signs, so the divisor cannot be zero. With dp = -1
                // and dq = 3 the factor is 0.25, a quarter of the way from p to q.
                const CVector3 x = p + (q - p) * (dp / (dp - dq));
                out.push_back(x);
                cut.push_back(x);
            } else if (dp == 0) {
                cut.push_back(p);
            }
        }
        // A polygon that only touches the kept side at a corner or an edge has fewer than three
        // points left and is dropped.
        if (out.size() >= 3)
            kept.push_back(std::move(out));
    }
    if (cut.size() >= 3) {
        // The cap: the cut points in order about the plane's normal, seen from outside.
        CVector3 centre(0, 0, 0);
        for (const CVector3& p : cut)
            centre += p;
        centre = centre / static_cast<double>(cut.size());
        // The helper must not be nearly parallel to n, or the cross product would lose its
        // direction. For a unit normal, an x part of 0.6 or more leaves at most 0.8 for y, so the
        // y axis will do.
        const CVector3 helper = std::fabs(n.x) < 0.6 ? CVector3(1, 0, 0) : CVector3(0, 1, 0);
        const CVector3 u = Normalize(Cross(helper, n));
        // u, v and n form a right-handed set, so rising angles run counter-clockwise seen from the
        // tip of n, and the cap faces outward.
        const CVector3 v = Cross(n, u);
        std::sort(cut.begin(), cut.end(), [&](const CVector3& a, const CVector3& b) {
            return std::atan2(Dot(a - centre, v), Dot(a - centre, u)) <
                   std::atan2(Dot(b - centre, v), Dot(b - centre, u));
        });
        kept.push_back(std::move(cut));
    }
    faces = std::move(kept);
}

// Adds signed tetrahedra from the origin to a fan of triangles in each polygon. The polygons must
// be closed and wound outward, but the origin may lie anywhere. In the unit box the three sides
// through the origin give 0 and the other three give 1/3 each, which makes 1.
double Volume(const std::vector<Polygon>& faces)
{
    double volume = 0;
    for (const Polygon& face : faces)
        for (size_t k = 1; k + 1 < face.size(); ++k)
            volume += Dot(face[0], Cross(face[k], face[k + 1])) / 6;
    return volume;
}

} // namespace

// The faces must be wound outward, have some area and together bound a convex solid. The winding
// alone decides which side of each plane is inside.
ConvexSolid ConvexFromFaces(const std::vector<std::vector<CVector3>>& faces)
{
    ConvexSolid solid;
    solid.min = CVector3(1e300, 1e300, 1e300);
    solid.max = CVector3(-1e300, -1e300, -1e300);
    for (const std::vector<CVector3>& face : faces) {
        // Newell's normal, the plane through the vertices' mean.
        CVector3 normal(0, 0, 0), mean(0, 0, 0);
        for (size_t i = 0; i < face.size(); ++i) {
            const CVector3& p = face[i];
            const CVector3& q = face[(i + 1) % face.size()];
            normal += Cross(p, q);
            mean += p;
            solid.min = CVector3(std::min(solid.min.x, p.x), std::min(solid.min.y, p.y), std::min(solid.min.z, p.z));
            solid.max = CVector3(std::max(solid.max.x, p.x), std::max(solid.max.y, p.y), std::max(solid.max.z, p.z));
        }
        normal = Normalize(normal);
        mean = mean / static_cast<double>(face.size());
        solid.planes.push_back({normal, Dot(normal, mean)});
    }
    return solid;
}

// Scales along the part's own axes first and then applies the frame. Together they must not mirror
// the part, since that would turn its normals inward.
ConvexSolid ConvexFromPart(const CShapePart& part, const CVector3& scale, const CFrame& frame)
{
    std::vector<std::vector<CVector3>> faces;
    for (const CShapeFace& face : part.m_faces) {
        std::vector<CVector3> points;
        for (uint16_t index : part.GetFaceIndices(face)) {
            const CVector3& v = part.m_vertices[index];
            points.push_back(TransformPoint(CVector3(v.x * scale.x, v.y * scale.y, v.z * scale.z), frame));
        }
        faces.push_back(std::move(points));
    }
    return ConvexFromFaces(faces);
}

ConvexSolid ConvexBox(const CVector3& min, const CVector3& max)
{
    ConvexSolid solid;
    solid.min = min;
    solid.max = max;
    // A lower bound becomes an outward plane by changing signs: x >= min.x is stored as -x <=
    // -min.x.
    solid.planes = {{{-1, 0, 0}, -min.x}, {{1, 0, 0}, max.x}, {{0, -1, 0}, -min.y},
                    {{0, 1, 0}, max.y},   {{0, 0, -1}, -min.z}, {{0, 0, 1}, max.z}};
    return solid;
}

double IntersectionVolume(const std::vector<const ConvexSolid*>& solids)
{
    if (solids.empty())
        return 0;
    CVector3 lo = solids[0]->min, hi = solids[0]->max;
    for (const ConvexSolid* s : solids) {
        lo = CVector3(std::max(lo.x, s->min.x), std::max(lo.y, s->min.y), std::max(lo.z, s->min.z));
        hi = CVector3(std::min(hi.x, s->max.x), std::min(hi.y, s->max.y), std::min(hi.z, s->max.z));
    }
    // Boxes that merely touch have no common volume, so equality ends here too.
    for (int axis = 0; axis < 3; ++axis)
        if (Coord(hi, axis) <= Coord(lo, axis))
            return 0;
    std::vector<Polygon> faces = BoxFaces(lo, hi);
    for (const ConvexSolid* s : solids)
        for (const ConvexSolid::HalfSpace& h : s->planes) {
            ClipByPlane(faces, h.normal, h.constant);
            // A closed solid has at least four faces; with fewer, no volume is left.
            if (faces.size() < 4)
                return 0;
        }
    // Rounding can leave a sliver with a slightly negative volume.
    return std::max(0.0, Volume(faces));
}

double ChainVolume(const std::vector<ChainStep>& steps)
{
    const size_t n = steps.size();
    // The work grows as 3 to the power n, since each subset visits all of its own subsets. A chain
    // that is empty or longer than 20 steps gives 0.
    if (n == 0 || n > 20)
        return 0;
    // Whether a point inside exactly the operands of the mask lies in the result.
    auto inResult = [&](uint32_t mask) {
        // The first operand starts the result whatever its add flag says; later steps act in
        // order, so a part removed early can be added back.
        bool in = (mask & 1u) != 0;
        for (size_t i = 1; i < n; ++i) {
            const bool inside = (mask >> i) & 1u;
            in = steps[i].add ? (in || inside) : (in && !inside);
        }
        return in;
    };
    // The result's indicator as a sum over intersections: coefficient c(J) of the
    // intersection of the operands in J is the Moebius sum over the subsets of J.
    const uint32_t subsets = 1u << n;
    double volume = 0;
    for (uint32_t j = 1; j < subsets; ++j) {
        long coefficient = 0;
        // Steps down through the subsets of j and ends after 0: for j = 5 it visits 5, 4, 1 and 0.
        // For a chain of A minus B the coefficients are 1 for A, 0 for B and -1 for both, so the
        // volume is A less the part they share.
        for (uint32_t i = j;; i = (i - 1) & j) {
            if (inResult(i))
                coefficient += ((__builtin_popcount(j) - __builtin_popcount(i)) % 2) ? -1 : 1;
            if (i == 0)
                break;
        }
        // Skipping a zero term saves the clipping, which is the costly part.
        if (coefficient == 0)
            continue;
        std::vector<const ConvexSolid*> solids;
        for (size_t k = 0; k < n; ++k)
            if ((j >> k) & 1u)
                solids.push_back(&steps[k].solid);
        volume += static_cast<double>(coefficient) * IntersectionVolume(solids);
    }
    return volume;
}

} // namespace vireon::test
