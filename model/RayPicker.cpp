/*
 * Casts a ray into a scene subtree and keeps the nearest face turned towards the origin. The scene
 * is mapped into a frame where the ray runs down the negative Z axis, so a face test becomes a
 * plane distance and a flat inside test in X and Y. The walk composes node frames on the way down
 * and shortens the best distance with each hit; the getters read what the latest pick left.
 */
#include "model/RayPicker.h"

#include <cmath>
#include <mutex>

#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace {

// 1e30 rounded to single precision: the distance a pick starts from.
constexpr double kFarDistance = static_cast<double>(1e30f);
constexpr double kParallelLimit = 1e-30;

// The ray frame of a unit (or zero) direction: Z the direction reversed, X and Y completing a
// right-handed orthonormal frame.
CFrame MakeRayFrame(const CVector3& origin, const CVector3& direction)
{
    CFrame f;
    f.O = origin;
    f.Z = -direction;
    f.X = {f.Z.z, 0.0, -f.Z.x};
    // The squared length of X is 1 - Z.y², so rays close to the Y axis leave it too short to
    // normalize well. Direction (0, -1, 0) gives Z = (0, 1, 0) and a zero X; the second choice
    // then gives (-1, 0, 0).
    if (LengthSquared(f.X) < 0.1)
        f.X = {-f.Z.y, f.Z.x, 0.0};
    f.X = Normalize(f.X);
    f.Y = Cross(f.Z, f.X);
    return f;
}

} // namespace

bool PointInFace(const CContour& contour, const CFrame& F)
{
    const int32_t count = contour.GetVertexCount();
    if (count < 3)
        return false;
    const CVector3* v = contour.GetVertices();
    CVector3 P = TransformPoint(v[count - 1], F);
    bool inside = false;
    for (int32_t i = 0; i < count; ++i) {
        const CVector3 C = TransformPoint(v[i], F);
        // The products give the side of the crossing without a division: P = (2, -1) and C = (4,
        // 1) give -4 < 2, and the edge does cross at x = 3.
        if ((P.y < 0 && 0 <= C.y && C.x * P.y < C.y * P.x) || (C.y < 0 && 0 <= P.y && C.x * P.y > C.y * P.x))
            inside = !inside;
        P = C;
    }
    return inside;
}

bool CRayPicker::Pick(CSceneNode* root, const CVector3& origin, const CVector3& direction, bool pickPictures,
                      bool lockNodes)
{
    m_lockNodes = lockNodes;
    m_rayFrame = MakeRayFrame(origin, Normalize(direction));
    m_best = kFarDistance;
    m_hitNode = nullptr;
    m_hitFace = -1;
    m_pickPictures = pickPictures ? 1 : 0;
    m_pWalkHit = nullptr;
    // A zero direction gives a degenerate ray frame that cannot be inverted: no face lies on it.
    if (root && LengthSquared(direction) != 0.0)
        Walk(root, RelativeFrame(kIdentityFrame, m_rayFrame));
    m_hitNode = const_cast<CFacesetNode*>(m_pWalkHit);
    m_pWalkHit = nullptr;
    return m_hitNode.Get() != nullptr;
}

void CRayPicker::Walk(const CSceneNode* node, const CFrame& F)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_lockNodes)
        lock = std::unique_lock(node->GetLock());
    CFrame f = F;
    switch (node->GetType()) {
    case kNodePicture:
        if (!m_pickPictures)
            return;
        [[fallthrough]];
    case kNodePosit:
        f = ComposeFrames(static_cast<const CPositNode*>(node)->GetTransform(), F);
        break;
    case kNodeFaceset:
        TestFaces(static_cast<const CFacesetNode*>(node), F);
        return;
    default:
        break;
    }
    if (node->IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
            Walk(child, f);
}

void CRayPicker::TestFaces(const CFacesetNode* faceset, const CFrame& F)
{
    int32_t index = 0;
    for (const CFace* face : faceset->GetFaces()) {
        // Counted before a test can skip the face, so the index stays the face's list position.
        const int32_t i = index++;
        CVector3 N;
        const double d = FaceNormalTransformed(*face, N, F);
        // Seen from behind, or the ray runs along the plane.
        if (!(d < 0) || std::fabs(N.z) < kParallelLimit)
            continue;
        // Points on the ray are (0, 0, t), so the plane is met at t = d / N.z: d = -6 with N.z =
        // 0.5 gives t = -12, a distance of 12.
        const double t = d / N.z;
        const double s = -t;
        // Behind the origin, or not strictly nearer than the best so far.
        if (!(t < 0) || !(s < m_best))
            continue;
        if (!PointInFace(face->m_outer, F))
            continue;
        bool inHole = false;
        for (const CHole* hole : face->m_holes)
            if (PointInFace(hole->m_contour, F)) {
                inHole = true;
                break;
            }
        // A ray through a hole leaves the best hit alone, so a face farther away can still win.
        if (inHole)
            continue;
        m_hitNormal = N;
        m_best = s;
        m_pWalkHit = faceset;
        m_hitFace = i;
    }
}

bool CRayPicker::GetHitPoint(CVector3& point) const
{
    if (!m_hitNode)
        return false;
    // Z points back along the ray, hence the minus: origin (0, 0, 10), Z = (0, 0, 1) and distance
    // 4 give (0, 0, 6).
    point = m_rayFrame.O - m_rayFrame.Z * m_best;
    return true;
}

bool CRayPicker::GetHitNormal(CVector3& normal) const
{
    if (!m_hitNode)
        return false;
    normal = TransformVector(m_hitNormal, m_rayFrame);
    return true;
}

bool CRayPicker::GetHitFrame(CFrame& frame) const
{
    const CFacesetNode* hit = m_hitNode.Get();
    if (!hit) {
        frame = kIdentityFrame;
        return false;
    }
    // Composed from the tree as it is now, so a posit moved since the pick changes the result.
    GetParentTransform(hit, frame);
    return true;
}
