#include "model/Bounds.h"

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace {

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
    case kNodeFaceset:
        for (const CFace* face : static_cast<const CFacesetNode*>(node)->GetFaces())
            for (const CVector3& v : face->m_outer.m_vertices)
                WidenBox(box, TransformPoint(v, frame));
        break;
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
