#include "model/SubtreeTransform.h"

#include <cassert>

#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/WalkBox.h"

namespace {

void TransformContour(CContour& contour, const CFrame& F)
{
    for (CVector3& v : contour.m_vertices)
        v = TransformPoint(v, F);
}

void TransformFaceset(CFacesetNode& faceset, const CFrame& F)
{
    for (CFace* face : faceset.GetFaces()) {
        TransformContour(face->m_outer, F);
        for (CHole* hole : face->m_holes)
            TransformContour(hole->m_contour, F);
        if (face->m_pMapping)
            for (TextureMapPoint& m : face->m_pMapping->points) {
                const CVector3 p = TransformPoint({m.x, m.y, m.z}, F);
                m.x = p.x;
                m.y = p.y;
                m.z = p.z;
            }
    }
}

// A camera carries no scale or shear: after the frame is composed its axes are made
// orthonormal again, keeping the viewing direction.
void TransformCamera(CCameraNode& camera, const CFrame& F)
{
    CFrame f = ComposeFrames(camera.GetFrame(), F);
    f.Z = Normalize(f.Z);
    f.X = Normalize(Cross(f.Y, f.Z));
    f.Y = Cross(f.Z, f.X);
    camera.SetFrame(f);
}

void TransformChildren(CGroupNode& group, const CFrame& F, bool keepAxes)
{
    for (CSceneNode* child : group.GetChildren())
        TransformSubtree(child, F, keepAxes);
}

} // namespace

void TransformSubtree(CSceneNode* node, const CFrame& F, bool keepAxes)
{
    assert(node->GetLive() == 0 && "subtree transforms are not recorded: only nodes outside the document");
    // Outside the document the parent link may be out of date: each node is marked on its own,
    // and going live again marks its ancestors.
    MarkOwnWalkBoxStale(node);
    switch (node->GetType()) {
    case kNodePosit: {
        auto& posit = static_cast<CPositNode&>(*node);
        const CFrame G = ComposeFrames(posit.GetTransform(), F);
        if (!keepAxes) {
            posit.SetFrame(G);  // the children move with the frame
            break;
        }
        CFrame moved = posit.GetTransform();
        moved.O = TransformPoint(moved.O, F);
        posit.SetFrame(moved);
        TransformChildren(posit, RelativeFrame(G, moved), keepAxes);
        break;
    }
    case kNodePicture: {
        auto& picture = static_cast<CPositNode&>(*node);
        picture.SetFrame(ComposeFrames(picture.GetTransform(), F));
        break;
    }
    case kNodeFaceset:
        TransformFaceset(static_cast<CFacesetNode&>(*node), F);
        break;
    case kNodeCamera:
        TransformCamera(static_cast<CCameraNode&>(*node), F);
        break;
    default:
        if (node->IsGroup())
            TransformChildren(static_cast<CGroupNode&>(*node), F, keepAxes);
        break;
    }
}

void CenterObjectAt(CPositNode* node, const CVector3& P)
{
    assert(node->GetLive() == 0 && "subtree transforms are not recorded: only nodes outside the document");
    // Outside the document the parent link may be out of date: each node is marked on its own,
    // and going live again marks its ancestors.
    MarkOwnWalkBoxStale(node);
    CVector3 min = {kBoundsStart, kBoundsStart, kBoundsStart};
    CVector3 max = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
    // Given a frame, the node's own frame is included: the bounds are in its parent's
    // coordinates.
    GetBounds(node, min, max, &kIdentityFrame);
    CFrame frame = node->GetTransform();
    // A flat object (a picture's face, a single square) has a centre too: it is centred like
    // any other, so its content lands on P. Only an object without faces is simply moved.
    if (HasBounds(min, max))
        frame.O += P - (min + max) / 2.0;
    else
        frame.O += P;
    node->SetFrame(frame);
    for (CSceneNode* child : node->GetChildren())
        TransformSubtree(child, frame, false);
    node->SetFrame(kIdentityFrame);
}
