/*
 * Works out how a texture lies on a face and keeps the result as u and v at three of its vertices.
 * Both builders take the same path: they bring the contour into a frame, compute u and v for every
 * vertex, find the smallest finite values and let MakeMapping shift them and pick the reference
 * vertices. MakeDefaultMapping is the one function here that changes a face; the others only
 * compute.
 */
#include "texmap/DefaultMapping.h"

#include "model/FaceActions.h"
#include "texmap/TilingSettings.h"
#include "texmap/TxmOperations.h"

#include <cmath>
#include <vector>

namespace {

// Shifts the coordinates by the offsets and builds the mapping on the reference vertices.
std::unique_ptr<TextureMapping> MakeMapping(const CContour& contour, std::vector<double>& us, std::vector<double>& vs,
                                            double shiftU, double shiftV)
{
    // The result goes unchecked: when the vertices coincide or lie on one line, the unfilled
    // indices are 0 and vertex 0 is stored again. Callers have already ruled out an empty contour.
    int idx[3];
    ChooseMappingVertices(contour, idx);
    auto mapping = std::make_unique<TextureMapping>();
    const CVector3* vertices = contour.GetVertices();
    for (int i = 0; i < 3; ++i) {
        const CVector3& p = vertices[idx[i]];
        TextureMapPoint& m = mapping->points[i];
        m.x = p.x;
        m.y = p.y;
        m.z = p.z;
        m.u = StoredCoordinate(us[idx[i]] - shiftU);
        m.v = StoredCoordinate(vs[idx[i]] - shiftV);
    }
    return mapping;
}

// The smallest u and the smallest v over the pairs that are finite; coordinates that are not
// finite take no part in the shift (they are stored as 0).
void SmallestFinite(const std::vector<double>& us, const std::vector<double>& vs, double& minU, double& minV)
{
    minU = minV = 0.0;
    // Without this flag the starting 0 would win over a face lying wholly at u 2 to 5, whose
    // minimum is 2.
    bool first = true;
    for (size_t i = 0; i < us.size(); ++i) {
        if (!std::isfinite(us[i]) || !std::isfinite(vs[i]))
            continue;
        if (first || us[i] < minU)
            minU = us[i];
        if (first || vs[i] < minV)
            minV = vs[i];
        first = false;
    }
}

} // namespace

BOOL ChooseMappingVertices(const CContour& contour, int indices[3])
{
    indices[0] = indices[1] = indices[2] = 0;
    const int n = contour.GetVertexCount();
    if (n == 0)
        return FALSE;
    const CVector3* p = contour.GetVertices();
    double best = 0.0;
    for (int i = 1; i < n; ++i) {
        // The strict comparison with 0 passes over vertices that coincide with P0, so index 0 can
        // stand for "none found".
        const double d = LengthSquared(p[i] - p[0]);
        if (d > best) {
            best = d;
            indices[1] = i;
        }
    }
    if (indices[1] == 0)
        return FALSE;
    const CVector3 second = p[indices[1]] - p[0];
    best = 0.0;
    for (int i = 1; i < n; ++i) {
        if (i == indices[1])
            continue;
        // With second fixed, this grows with the distance from the line through P0 and second, and
        // is 0 on that line. For (0,0), (4,0), (4,3), (0,3) the second is vertex 2; vertices 1 and
        // 3 both give 144, so 1 stays and the result is 0, 2, 1.
        const double c = LengthSquared(Cross(p[i] - p[0], second));
        if (c > best) {
            best = c;
            indices[2] = i;
        }
    }
    return indices[2] != 0 ? TRUE : FALSE;
}

CFrame FirstEdgeFrame(const CContour& contour)
{
    const int n = contour.GetVertexCount();
    if (n == 0)
        return kIdentityFrame;
    const CVector3* p = contour.GetVertices();
    const CVector3& p0 = p[0];
    const CVector3& p1 = p[n > 1 ? 1 : 0];
    const CVector3& last = p[n - 1];
    const CVector3 edge = p1 - p0;
    // Y comes out pointing to the side of the edge where the last vertex lies. With fewer than
    // three vertices the normal is zero.
    const CVector3 normal = Cross(edge, p1 - last);
    return {p1, Normalize(edge), Normalize(Cross(edge, normal)), Normalize(normal)};
}

std::unique_ptr<TextureMapping> BuildDefaultMapping(const CFace& face, const CFrame& frame, double tileS, double tileT)
{
    const CContour& contour = face.m_outer;
    const int n = contour.GetVertexCount();
    if (n == 0)
        return nullptr;
    std::vector<double> us(static_cast<size_t>(n)), vs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CVector3 local = InverseTransformPoint(contour.GetVertices()[i], frame);
        us[i] = local.x / tileS;
        vs[i] = local.y / tileT;
    }
    double minU, minV;
    SmallestFinite(us, vs, minU, minV);
    // The shift is exact, not by whole repeats: at tile size 5, x from -5 to 10 gives u from -1 to
    // 2, stored as 0 to 3.
    return MakeMapping(contour, us, vs, minU, minV);
}

BOOL MakeDefaultMapping(CFace& face, const CFrame* pCamera)
{
    if (face.m_pMapping)
        return FALSE;
    const CFrame frame = pCamera != nullptr ? *pCamera : FirstEdgeFrame(face.m_outer);
    std::unique_ptr<TextureMapping> mapping =
        BuildDefaultMapping(face, frame, g_TilingSettings.dTileSmpt, g_TilingSettings.dTileTmpt);
    if (!mapping)
        return FALSE;
    SetFaceMapping(face, std::move(mapping));
    return TRUE;
}

std::unique_ptr<TextureMapping> BuildFittedMapping(const TextureMapping& source, const CFrame& sourceCamera,
                                                   const CFace& target, const CFrame& targetCamera)
{
    const CContour& contour = target.m_outer;
    const int n = contour.GetVertexCount();
    if (n == 0)
        return nullptr;
    CVector3 q[3];
    for (int i = 0; i < 3; ++i) {
        const TextureMapPoint& m = source.points[i];
        q[i] = InverseTransformPoint(CVector3(m.x, m.y, m.z), sourceCamera);
    }
    const CVector3 e1 = q[1] - q[0];
    const CVector3 e2 = q[2] - q[0];
    const CVector3 normal = Cross(e1, e2);
    const double nn = LengthSquared(normal);
    const double u0 = source.points[0].u, v0 = source.points[0].v;
    const double du1 = source.points[1].u - u0, dv1 = source.points[1].v - v0;
    const double du2 = source.points[2].u - u0, dv2 = source.points[2].v - v0;

    std::vector<double> us(static_cast<size_t>(n), 0.0), vs(static_cast<size_t>(n), 0.0);
    // Source points on one line make nn 0 and leave no plane to solve in, so all coordinates stay
    // 0.
    for (int i = 0; i < n && nn != 0.0 && std::isfinite(nn); ++i) {
        const CVector3 local = InverseTransformPoint(contour.GetVertices()[i], targetCamera);
        const CVector3 r(local.x - q[0].x, local.y - q[0].y, 0.0);
        // Solves r = s * e1 + t * e2. With e1 = (4,0), e2 = (0,2) and r = (2,1), the normal is 8
        // long, nn is 64, and s and t are both 0.5.
        const double s = Dot(normal, Cross(r, e2)) / nn;
        const double t = Dot(normal, Cross(e1, r)) / nn;
        us[i] = u0 + s * du1 + t * du2;
        vs[i] = v0 + s * dv1 + t * dv2;
    }
    double minU, minV;
    SmallestFinite(us, vs, minU, minV);
    // Rounding down keeps the texture's phase: a smallest u of -1.25 is shifted by -2 and becomes
    // 0.75.
    return MakeMapping(contour, us, vs, std::floor(minU), std::floor(minV));
}
