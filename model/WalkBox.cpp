/*
 * Computes bounding boxes of face-set vertices bottom-up and keeps them in each node's cache.
 * GetWalkBox returns a kept box or has Compute rebuild it, and Compute calls GetWalkBox for the
 * children, so only stale parts below a stale node are visited. A kept box is returned without a
 * look at its descendants, which is why an edit has to mark the ancestors too.
 */
#include "model/WalkBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/FacesetNode.h"
#include "model/GroupNode.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

void Widen(const CVector3& v, CVector3& min, CVector3& max)
{
    // std::min and std::max would silently drop a NaN here. Once infinite, the box stays so,
    // whatever vertices follow.
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
        // A vertex the walk's comparisons cannot place: the box must never exclude it.
        min = {-kInf, -kInf, -kInf};
        max = {kInf, kInf, kInf};
        return;
    }
    min.x = std::min(min.x, v.x);
    min.y = std::min(min.y, v.y);
    min.z = std::min(min.z, v.z);
    max.x = std::max(max.x, v.x);
    max.y = std::max(max.y, v.y);
    max.z = std::max(max.z, v.z);
}

void Compute(const CSceneNode* node, CVector3& min, CVector3& max)
{
    // An inverted box is the empty one: the first vertex replaces both ends, and a node without
    // vertices keeps min above max.
    min = {kInf, kInf, kInf};
    max = {-kInf, -kInf, -kInf};
    if (node->GetType() == kNodeFaceset) {
        for (const CFace* face : static_cast<const CFacesetNode*>(node)->GetFaces())
            for (const CVector3& v : face->m_outer.m_vertices)
                Widen(v, min, max);
        return;
    }
    if (!node->IsGroup())
        return;
    for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren()) {
        // Boxes are merged without a transform, so a child such as a posit, which has its own
        // frame, is left out.
        if (child->GetType() != kNodeFaceset && child->GetType() != kNodeGroup)
            continue;
        CVector3 lo, hi;
        GetWalkBox(child, lo, hi);
        // Testing x is enough, since Widen sets all three axes together. Widening by an empty
        // child's infinite corners would make this box span everything.
        if (lo.x > hi.x)
            continue;
        Widen(lo, min, max);
        Widen(hi, min, max);
    }
}

} // namespace

void GetWalkBox(const CSceneNode* node, CVector3& min, CVector3& max)
{
    CSceneNode::WalkBox& box = node->GetWalkBoxCache();
    if (!box.valid) {
        Compute(node, box.min, box.max);
        box.valid = true;
    }
    min = box.min;
    max = box.max;
}

void MarkWalkBoxStale(CSceneNode* node)
{
    // Every ancestor, whatever its state: a node made stale on its own (MarkOwnWalkBoxStale)
    // may sit below ancestors whose boxes are current.
    for (; node; node = node->GetParent())
        node->GetWalkBoxCache().valid = false;
}

void MarkOwnWalkBoxStale(const CSceneNode* node)
{
    node->GetWalkBoxCache().valid = false;
}

bool IsWalkBoxCurrent(const CSceneNode* node)
{
    return node->GetWalkBoxCache().valid;
}
