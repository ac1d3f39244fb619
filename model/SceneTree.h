#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

// Edits of the scene tree's structure and the searches and naming rules behind them. Every
// undoable edit records its actions with keep = the live flag of what it changes, so edits of
// the document's scene can be undone and edits of detached nodes take effect at once. Callers
// wrap a user operation in a named undo group and announce it; these operations do neither.

// Appends node to the group's children and sets its parent (both recorded when the group is
// live), gives it the group's live flag and makes the names in its subtree unique. The
// group's list takes ownership of the node. The node must not be in another group.
void AddChild(CGroupNode* group, CSceneNode* node);
template <class T>
T* AddChild(CGroupNode* group, std::unique_ptr<T> node)
{
    T* p = node.release();
    AddChild(group, static_cast<CSceneNode*>(p));
    return p;
}

// Moves node from its parent's children to the end of the group's (the node is detached on
// the way), recorded with keep = the old parent's live flag, then sets its parent, recorded
// with keep = the group's. Live flags and names are left as they are.
void MoveNode(CGroupNode* group, CSceneNode* node);

// Moves every face of faceset to the end of target's faces and takes the emptied face set out
// of the tree, recorded with keep = the target's live flag.
void MergeIntoGroup(CFacesetNode* target, CFacesetNode* faceset);

// Depth-first, parent before children, skipping excluded and everything below it (excluded
// may be null). Names are compared exactly, case included.
CCameraNode* FindCameraByName(CSceneNode* subtree, const CSceneNode* excluded, std::string_view name);
CCameraNode* FindFreeCamera(CSceneNode* subtree, const CSceneNode* excluded);
// Posits and pictures that have a name.
CPositNode* FindPositByName(CSceneNode* subtree, const CSceneNode* excluded, std::string_view name);

// Gives a posit or picture the wanted name, or "Room1" (no parent, or a parent at the top),
// "Object1" or "Picture1" when it is empty, made unique among the posits and pictures of the
// whole tree above scope (or above node when scope is null) by a decimal suffix. The node's
// own subtree is not searched. Goes through CPositNode::SetName (recorded when live), also
// when the name does not change.
void MakeUniquePositName(CPositNode* node, std::optional<std::string_view> name, const CSceneNode* scope);
// The same for cameras, with "Camera1" as the default and CCameraNode::SetName (not
// recorded); the free camera takes the given name, or the default, without any test.
void MakeUniqueCameraName(CCameraNode* camera, std::optional<std::string_view> name, const CSceneNode* scope);
// Makes the names of node and of every node below it unique, parent before children.
void AssignUniqueNames(CSceneNode* node, const CSceneNode* scope);

// A clone of the camera added to the group (recorded as AddChild records), its frame then set
// directly so that its world placement equals the source's. Returns the clone.
CCameraNode* CopyCameraTo(const CCameraNode* camera, CGroupNode* group);

// Gives the picture a face-set child with one face: the unit square (0,0,1), (1,0,1), (1,1,1),
// (0,1,1) in the picture's frame, texture-mapped from (0,0) to (1,1). The face set is added
// with AddChild; the caller sets the face's appearance. Returns the face.
CFace* CreatePictureGeometry(CPictureNode* picture);

// True when other is node itself or one of its ancestors; false for a null node.
bool IsAncestorOf(const CSceneNode* node, const CSceneNode* other);

// The size test the plan makes before placing a pasted or dropped object: accepts every node.
bool AcceptAnyNode(const CSceneNode* node, const CVector3& minimumSize, const CFrame& frame);
