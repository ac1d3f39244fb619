/*
 * Measures faces from the vertices of their outer contours alone. The shell test counts directed
 * edges in a map, while volume and area split each contour into a fan of triangles from its first
 * vertex.
 */
#include "tests/support/FaceChecks.h"

#include <cmath>
#include <map>
#include <tuple>

namespace vireon::test {

namespace {

using Key = std::tuple<double, double, double>;
Key KeyOf(const CVector3& p)
{
    // Adding 0.0 turns -0.0 into +0.0, so both zeros give the same key.
    return {p.x + 0.0, p.y + 0.0, p.z + 0.0};
}

} // namespace

bool IsClosedAndConsistent(const CSceneList<CFace>& faces)
{
    std::map<std::pair<Key, Key>, int> edges;
    for (const CFace* face : faces) {
        const auto& v = face->m_outer.m_vertices;
        for (size_t i = 0; i < v.size(); ++i)
            ++edges[{KeyOf(v[i]), KeyOf(v[(i + 1) % v.size()])}];
    }
    // Two neighbours sharing A-B must run it once as A to B and once as B to A. If one is flipped,
    // A to B counts 2 and the check fails.
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
            return false;
    }
    return !edges.empty();
}

double EnclosedVolume(const CSceneList<CFace>& faces)
{
    double volume = 0;
    for (const CFace* face : faces) {
        const auto& v = face->m_outer.m_vertices;
        // Each triangle adds six times its signed tetrahedron with the origin: (1,0,0), (0,1,0),
        // (0,0,1) adds 1, hence 1/6 in the end. The sum is independent of the origin only for a
        // closed shell.
        for (size_t i = 1; i + 1 < v.size(); ++i)
            volume += Dot(v[0], Cross(v[i], v[i + 1]));
    }
    return volume / 6;
}

double FaceArea(const CFace& face)
{
    const auto& v = face.m_outer.m_vertices;
    CVector3 n = kZeroVector;
    // The vectors are summed before taking the length, so fan triangles outside a concave contour
    // cancel out. A unit square gives length 2, area 1.
    for (size_t i = 1; i + 1 < v.size(); ++i)
        n += Cross(v[i] - v[0], v[i + 1] - v[0]);
    return Length(n) / 2;
}

CVector3 UnitNormal(const CFace& face)
{
    CVector3 n;
    FaceNormal(face, n);
    return n;
}

double FacePlaneDeviation(const CFace& face)
{
    CVector3 n;
    const double d = FaceNormal(face, n);
    double worst = 0;
    for (const CVector3& p : face.m_outer.m_vertices)
        worst = std::max(worst, std::fabs(Dot(n, p) - d));
    return worst;
}

std::vector<CVector3> Vertices(const CFace& face)
{
    return face.m_outer.m_vertices;
}

} // namespace vireon::test
