#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "tests/support/SampleScene.h"

namespace vireon::test {

// Small scene pieces for tests of tree edits, measuring and picking.

// A face with the given outer contour and holes (each hole with the outer contour's winding).
std::unique_ptr<CFace> BuildFace(std::initializer_list<CVector3> outer,
                                 std::initializer_list<std::initializer_list<CVector3>> holes = {});
// A face set holding one such face.
std::unique_ptr<CFacesetNode> BuildFaceset(std::initializer_list<CVector3> outer,
                                           std::initializer_list<std::initializer_list<CVector3>> holes = {});
// The six faces of an axis-aligned box, wound counter-clockwise seen from outside.
std::unique_ptr<CFacesetNode> MakeBoxFaceset(const CVector3& min, const CVector3& max);
// The unit square (0,0,z)..(1,1,z), facing +z, at height z.
std::unique_ptr<CFacesetNode> MakeSquareFaceset(double z = 0.0);

// A posit (or picture) with the frame set and no name.
std::unique_ptr<CPositNode> MakePosit(const CFrame& frame = kIdentityFrame);
std::unique_ptr<CPictureNode> MakePicture(const CFrame& frame = kIdentityFrame);
std::unique_ptr<CCameraNode> MakeCamera(const char* name = nullptr, const CFrame& frame = kIdentityFrame);
// A named posit, as a reader would build it (the name set without recording).
std::unique_ptr<CPositNode> MakeNamedPosit(const char* name, const CFrame& frame = kIdentityFrame);

// A root with the free camera as its first child, made live.
std::unique_ptr<CRootNode> MakeLiveRoot();
// The same, not live.
std::unique_ptr<CRootNode> MakeRoot();

// LinkChild for an owned node: appended directly, as a reader does it; returns the node.
template <class T>
T* Link(CGroupNode* group, std::unique_ptr<T> child)
{
    T* p = child.release();
    LinkChild(*group, p);
    return p;
}

// A frame that rotates about an axis, scales each axis and moves to origin.
CFrame MakeFrame(const CVector3& origin, const CVector3& axis, double angle, const CVector3& scale);

// The children of a group as a vector, in list order.
std::vector<CSceneNode*> ChildrenOf(CGroupNode* group);

} // namespace vireon::test
