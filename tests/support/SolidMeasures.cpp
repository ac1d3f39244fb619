/*
 * Measures face sets from the vertices of their contours: the signed volume they enclose, and
 * which faces of a prism fail to point out of it. The volume depends on how each face is wound.
 * The facing test instead builds a cross-section from the cap contours by parity, which ignores
 * winding, and probes each wall's normal against it.
 */
#include "tests/support/SolidMeasures.h"

#include <algorithm>
#include <cmath>

#include "tests/support/SolidShellCheck.h"

namespace vireon::test {

namespace {

// Twice the vector area of a closed contour.
CVector3 DoubleVectorArea(const CContour& contour)
{
    CVector3 sum(0, 0, 0);
    const int32_t n = contour.GetVertexCount();
    const CVector3* v = contour.GetVertices();
    // The closing edge back to vertex 0 is needed for the sum not to depend on the origin. A
    // counter-clockwise unit square in z = 0 gives (0, 0, 2).
    for (int32_t i = 0; i < n; ++i)
        sum += Cross(v[i], v[(i + 1) % n]);
    return sum;
}

bool LiesAtZ(const CContour& contour, double z)
{
    for (const CVector3& v : contour.m_vertices) {
        // The comparison is exact, so a single vertex off the plane by rounding disqualifies the
        // contour.
        if (v.z != z)
            return false;
    }
    return contour.GetVertexCount() > 0;
}

bool InsideContour(const CContour& contour, double x, double y)
{
    bool inside = false;
    const auto& v = contour.m_vertices;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // Counts crossings of a ray towards +x. The strict test on both ends skips horizontal
        // edges, which keeps the divisor below nonzero, and counts a vertex at exactly y once
        // where the outline passes through it.
        if ((v[i].y > y) != (v[j].y > y)) {
            const double xCross = v[j].x + (y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y);
            if (x < xCross)
                inside = !inside;
        }
    }
    return inside;
}

// Keeps pointers into the prism's contours, so the prism must outlive it unchanged.
class CSection {
public:
    CSection(const CFacesetNode& prism, double z)
    {
        for (const CFace* face : prism.GetFaces()) {
            if (!LiesAtZ(face->m_outer, z))
                continue;
            m_contours.push_back(&face->m_outer);
            for (const CHole* hole : face->m_holes)
                m_contours.push_back(&hole->m_contour);
        }
    }
    bool Holds(double x, double y) const
    {
        bool inside = false;
        // A point in a hole is inside both the outer contour and the hole, and the two cancel to
        // outside.
        for (const CContour* contour : m_contours)
            inside ^= InsideContour(*contour, x, y);
        return inside;
    }

private:
    std::vector<const CContour*> m_contours;
};

} // namespace

double EnclosedVolume(const CFacesetNode& faceset)
{
    // Each face adds (its plane point . its vector area) / 3; a hole, wound like its face,
    // takes its own vector area away.
    double volume = 0;
    for (const CFace* face : faceset.GetFaces()) {
        if (face->m_outer.GetVertexCount() < 3)
            continue;
        CVector3 area = DoubleVectorArea(face->m_outer);
        for (const CHole* hole : face->m_holes)
            area -= DoubleVectorArea(hole->m_contour);
        // The 6 is the 3 of the formula times the 2 of the doubled area: the z = 1 face of a unit
        // cube at the origin adds 2 / 6 = 1/3.
        volume += Dot(face->m_outer.m_vertices[0], area) / 6;
    }
    return volume;
}

double SceneVolume(CSceneNode* root)
{
    double volume = 0;
    // Volumes are signed, so an inside-out face set lowers the sum, and overlapping solids count
    // twice.
    for (CFacesetNode* faceset : CollectFacesets(root))
        volume += EnclosedVolume(*faceset);
    return volume;
}

std::vector<int> FacesNotFacingOut(const CFacesetNode& prism, double depth)
{
    const double top = depth / 2;
    const CSection section(prism, top);
    std::vector<int> wrong;
    int index = 0;
    for (const CFace* face : prism.GetFaces()) {
        CVector3 normal;
        FaceNormal(*face, normal);
        bool out = false;
        if (LiesAtZ(face->m_outer, top)) {
            out = normal.x == 0 && normal.y == 0 && normal.z == 1;
        } else if (LiesAtZ(face->m_outer, -top)) {
            // A face in either cap plane is judged by its normal alone; a face that is neither cap
            // nor wall stays wrong, as does one with a zero normal.
            out = normal.x == 0 && normal.y == 0 && normal.z == -1;
        } else if (std::abs(normal.z) < 1e-12 && LengthSquared(normal) > 0.5) {
            // A wall: its vertices project onto a segment of the section's outline. A small
            // step along the normal from the segment's middle leaves the section, a step
            // against it enters.
            double mx = 0, my = 0, extent = 0;
            const auto& v = face->m_outer.m_vertices;
            for (const CVector3& p : v) {
                mx += p.x / static_cast<double>(v.size());
                my += p.y / static_cast<double>(v.size());
                extent = std::max(extent, std::hypot(p.x - v[0].x, p.y - v[0].y));
            }
            // Scaled to the wall's width in plan, so a wall 2 wide is probed 2e-6 to each side.
            const double step = 1e-6 * extent;
            out = !section.Holds(mx + normal.x * step, my + normal.y * step) &&
                  section.Holds(mx - normal.x * step, my - normal.y * step);
        }
        if (!out)
            wrong.push_back(index);
        ++index;
    }
    return wrong;
}

} // namespace vireon::test
