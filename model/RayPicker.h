#pragma once

#include <cstdint>

#include "model/FacesetNode.h"
#include "model/Geometry.h"
#include "model/SceneNode.h"

class CContour;

// Finds the nearest front-facing face under a ray: the plan editor and the 3D view use it to
// find the face under the mouse, and the 3D view's collision test casts its probes with it.
//
// The hit face set is held through a watched pointer, so it becomes null when that face set
// leaves the tree, and the registration goes with the picker: a picker on the stack, or the
// member of a view that is destroyed, leaves nothing behind. A copy (or a move) of a picker
// registers a pointer of its own. Registration takes the process-wide watcher lock, so pickers
// may run on render threads; the thread that picks is the one that reads the results, and the
// caller holds the tree's lock while picking.
class CRayPicker {
public:
    CRayPicker() = default;

    // Casts the ray from origin along direction into the subtree of root (null: nothing is
    // hit). Pictures and everything below them are passed through unless pickPictures is set.
    // Only faces whose front side faces the origin count; of several at the same distance the
    // first one met stays. A zero direction hits nothing. True when a face was hit.
    // With lockNodes each visited node's lock is held while the walk is inside it, parent
    // before child (a render thread's probes); the user-interface thread's picks take none.
    bool Pick(CSceneNode* root, const CVector3& origin, const CVector3& direction, bool pickPictures,
              bool lockNodes = false);

    // False without a hit (or once the hit face set has left the tree); otherwise the world
    // point of the hit.
    bool GetHitPoint(CVector3& point) const;
    // The unit normal of the hit face in world coordinates; out untouched without a hit.
    bool GetHitNormal(CVector3& normal) const;
    // The map from the hit face set's coordinates to world coordinates: the frames of every
    // posit or picture above it. The identity without a hit.
    bool GetHitFrame(CFrame& frame) const;

    CFacesetNode* GetHitNode() const { return m_hitNode.Get(); }
    // The 0-based position of the hit face in the hit face set's face list.
    int32_t GetHitFace() const { return m_hitFace; }
    // The distance from the origin to the hit along the ray.
    double GetHitDistance() const { return m_best; }
    // The frame whose origin is the ray's origin and whose Z axis is the ray's direction
    // reversed.
    const CFrame& GetRayFrame() const { return m_rayFrame; }

private:
    void Walk(const CSceneNode* node, const CFrame& F);
    void TestFaces(const CFacesetNode* faceset, const CFrame& F);

    CFrame m_rayFrame = kIdentityFrame;
    double m_best = 0.0;
    CVector3 m_hitNormal = kZeroVector;  // in ray-frame coordinates
    CWatchedNodePtr<CFacesetNode> m_hitNode;
    int32_t m_hitFace = -1;
    int32_t m_pickPictures = 0;
    bool m_lockNodes = false;
    // The hit of the walk in progress; registered in m_hitNode once, when the walk ends.
    const CFacesetNode* m_pWalkHit = nullptr;
};

// True when the ray of the ray frame (its negative Z axis through its origin) passes inside
// the contour taken through F into ray-frame coordinates: the crossings of the positive X
// half-axis by the closed polygon's edges are counted, a vertex on the axis counting as above
// it. Fewer than three vertices give false.
bool PointInFace(const CContour& contour, const CFrame& F);
