#include "model/Bounds.h"

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/WalkBox.h"

#include <cmath>

namespace {

bool IsFiniteVector(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsNegativeZero(double v)
{
    return v == 0 && std::signbit(v);
}

// The corners through which a face set's vertices, taken through f, reach their extremes,
// from the face set's kept walk box (model/WalkBox.h), which holds exactly the extremes of its
// outer-contour vertices. This holds for a frame without rotation or shear: each coordinate of
// TransformPoint(v, f) is then O + s·v plus exact zero terms, a function of one coordinate of
// v alone that never decreases (s >= 0) or never increases (s < 0), rounding included, so the
// transformed extremes are the transformed corners, bit for bit the vertex walk's. A zero
// term keeps the sign of a zero sum only when the origin coordinate is -0, which is left to
// the walk, as are boxes with an infinite or NaN coordinate. A face set out of the scene may
// have had its faces edited in place without its box being marked, so only live ones count.
// False when the walk must be made; true with empty set when there is no vertex.
bool ExtremeCorners(const CFacesetNode& faceset, const CFrame& f, CVector3& lo, CVector3& hi, bool& empty)
{
    if (!faceset.GetLive())
        return false;
    if (f.X.y != 0 || f.X.z != 0 || f.Y.x != 0 || f.Y.z != 0 || f.Z.x != 0 || f.Z.y != 0)
        return false;
    if (!IsFiniteVector(f.O) || !std::isfinite(f.X.x) || !std::isfinite(f.Y.y) || !std::isfinite(f.Z.z))
        return false;
    if (IsNegativeZero(f.O.x) || IsNegativeZero(f.O.y) || IsNegativeZero(f.O.z))
        return false;
    CVector3 min, max;
    GetWalkBox(&faceset, min, max);
    empty = min.x > max.x;
    if (empty)
        return true;
    if (!IsFiniteVector(min) || !IsFiniteVector(max))
        return false;
    lo = {f.X.x >= 0 ? min.x : max.x, f.Y.y >= 0 ? min.y : max.y, f.Z.z >= 0 ? min.z : max.z};
    hi = {f.X.x >= 0 ? max.x : min.x, f.Y.y >= 0 ? max.y : min.y, f.Z.z >= 0 ? max.z : min.z};
    return true;
}

void StartBounds(CVector3& min, CVector3& max)
{
    min = {kBoundsStart, kBoundsStart, kBoundsStart};
    max = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
}

bool HasPositiveExtent(const CVector3& min, const CVector3& max)
{
    return max.x > min.x && max.y > min.y && max.z > min.z;
}

void ExtendBounds(const CFacesetNode& faceset, CVector3& min, CVector3& max, const CFrame& frame)
{
    CVector3 lo, hi;
    if (bool empty = false; ExtremeCorners(faceset, frame, lo, hi, empty)) {
        if (empty)
            return;
        for (const CVector3& corner : {lo, hi}) {
            const CVector3 p = TransformPoint(corner, frame);
            min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
            max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        }
        return;
    }
    for (const CFace* face : faceset.GetFaces())
        for (const CVector3& v : face->m_outer.m_vertices) {
            const CVector3 p = TransformPoint(v, frame);
            min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
            max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        }
}

// The walk behind GetBounds once the frame is settled: every node below the top composes its
// own frame.
void ExtendBounds(const CSceneNode* node, CVector3& min, CVector3& max, const CFrame& frame)
{
    switch (node->GetType()) {
    case kNodeFaceset:
        ExtendBounds(*static_cast<const CFacesetNode*>(node), min, max, frame);
        return;
    case kNodeCamera:
    case kNodeCall:
        return;
    default:
        break;
    }
    CFrame f = frame;
    if (IsPositionedNode(node))
        f = ComposeFrames(static_cast<const CPositNode*>(node)->GetTransform(), frame);
    for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
        ExtendBounds(child, min, max, f);
}

} // namespace

void GetNodeBoundingBox(const CSceneNode* node, CBox3& box, const CFrame& frame)
{
    box = kEmptyBox;
    if (node->IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
            AccumulateNodeBox(child, frame, box);
}

void AccumulateNodeBox(const CSceneNode* node, const CFrame& frame, CBox3& box)
{
    switch (node->GetType()) {
    case kNodeGroup:
        for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
            AccumulateNodeBox(child, frame, box);
        break;
    case kNodePosit: {
        const CFrame f = ComposeFrames(static_cast<const CPositNode*>(node)->GetTransform(), frame);
        for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
            AccumulateNodeBox(child, f, box);
        break;
    }
    case kNodeFaceset: {
        const auto& faceset = *static_cast<const CFacesetNode*>(node);
        CVector3 lo, hi;
        if (bool empty = false; ExtremeCorners(faceset, frame, lo, hi, empty)) {
            if (!empty) {
                WidenBox(box, TransformPoint(lo, frame));
                WidenBox(box, TransformPoint(hi, frame));
            }
            break;
        }
        for (const CFace* face : faceset.GetFaces())
            for (const CVector3& v : face->m_outer.m_vertices)
                WidenBox(box, TransformPoint(v, frame));
        break;
    }
    default:  // pictures, cameras, call nodes and roots add nothing
        break;
    }
}

bool GetBounds(const CSceneNode* node, CVector3& min, CVector3& max, const CFrame* frame)
{
    if (frame) {
        ExtendBounds(node, min, max, *frame);
    } else {
        // Measured in the node's own coordinates: its own frame stays out.
        StartBounds(min, max);
        if (node->GetType() == kNodeFaceset)
            ExtendBounds(*static_cast<const CFacesetNode*>(node), min, max, kIdentityFrame);
        else if (node->IsGroup())
            for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
                ExtendBounds(child, min, max, kIdentityFrame);
    }
    return HasPositiveExtent(min, max);
}

bool GetFacesetBounds(const CFacesetNode* faceset, CVector3& min, CVector3& max, const CFrame* frame)
{
    if (!frame)
        StartBounds(min, max);
    ExtendBounds(*faceset, min, max, frame ? *frame : kIdentityFrame);
    return HasPositiveExtent(min, max);
}

bool HasBounds(const CVector3& min, const CVector3& max)
{
    return max.x >= min.x && max.y >= min.y && max.z >= min.z;
}
