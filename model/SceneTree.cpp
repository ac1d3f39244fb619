/*
 * Changes the scene tree by handing undo actions to AddUndoAction, first for the child list and
 * then for the parent pointer, each with the live flag of what it changes. Names are settled after
 * the node is linked: the code climbs to the top of the tree, searches it without the node's own
 * subtree, and counts a suffix up until a name is free. Camera frames and camera names bypass the
 * undo actions and are set directly. Copying a camera and building a picture's geometry both end
 * in AddChild, so they follow the same order.
 */
#include "model/SceneTree.h"

#include <cassert>
#include <string>

#include "model/FaceActions.h"
#include "model/NodeActions.h"
#include "model/TreeActions.h"

namespace {

// Depth-first, parent before children, skipping excluded with its subtree; stops at the first
// node the test accepts.
template <class Test>
CSceneNode* FindInTree(CSceneNode* node, const CSceneNode* excluded, const Test& test)
{
    if (node == excluded)
        return nullptr;
    if (test(node))
        return node;
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            if (CSceneNode* found = FindInTree(child, excluded, test))
                return found;
    return nullptr;
}

// Gives the node itself when it has no parent; the node must not be null. The const is dropped
// because the searches take and return mutable nodes.
CSceneNode* TopOf(const CSceneNode* node)
{
    while (node->GetParent())
        node = node->GetParent();
    return const_cast<CSceneNode*>(node);
}

// Trailing decimal digits count only within the last nine characters, so the counter always
// fits; it is kept in 64 bits so that the increments past 999999999 stay exact as well.
constexpr size_t kMaxCounterDigits = 9;

// The wanted name when nothing else holds it; otherwise the first free one of the wanted name
// with its trailing number counted up (or 2 appended when it has none).
template <class IsTaken>
std::string MakeUnique(std::string_view name, const IsTaken& isTaken)
{
    // With "Room9" taken, the prefix is "Room" and counting starts at 10; with "Chair" taken, the
    // first try is "Chair2". Leading zeros are lost: a taken "Room007" leads to "Room8".
    if (!isTaken(name))
        return std::string(name);
    size_t runStart = name.size();
    while (runStart > 0 && name.size() - runStart < kMaxCounterDigits && name[runStart - 1] >= '0' &&
           name[runStart - 1] <= '9')
        --runStart;
    uint64_t counter = 2;
    if (runStart < name.size()) {
        counter = 0;
        for (size_t i = runStart; i < name.size(); ++i)
            counter = counter * 10 + static_cast<uint64_t>(name[i] - '0');
        ++counter;
    }
    // In a run of more than nine digits the earlier ones stay in the prefix: "A1234567890" splits
    // into "A1" and 234567890, and the first try is "A1234567891".
    const std::string_view prefix = name.substr(0, runStart);
    for (;; ++counter) {
        std::string candidate(prefix);
        candidate += std::to_string(counter);
        if (!isTaken(candidate))
            return candidate;
    }
}

} // namespace

void AddChild(CGroupNode* group, CSceneNode* node)
{
    CSceneList<CSceneNode>& children = group->GetChildren();
    AddUndoAction(std::make_unique<CNodeListAction>(&children, node, CNodeListAction::kOut), children.GetLive() != 0);
    AddUndoAction(std::make_unique<CSetParentAction>(group, node), group->GetLive() != 0);
    // The live flag must be set before the naming, since SetName records only for a live node. The
    // parent must be set by then too, because the default name depends on how deep the node sits.
    node->SetLive(group->GetLive() ? 1 : 0);
    AssignUniqueNames(node, group);
}

void MoveNode(CGroupNode* group, CSceneNode* node)
{
    // The node must already sit under a group, since the action needs a list to take it from. The
    // old parent is read here because the second action replaces it.
    auto* oldParent = static_cast<CGroupNode*>(node->GetParent());
    assert(oldParent && oldParent->IsGroup());
    CSceneList<CSceneNode>& from = oldParent->GetChildren();
    auto move = std::make_unique<CNodeListAction>(&from, node, CNodeListAction::kMove);
    move->SetSecondList(&group->GetChildren());
    // The two actions can differ in keep: moving a node from a live group to a detached one
    // records the list change under the first flag and the parent change under the second.
    AddUndoAction(std::move(move), from.GetLive() != 0);
    AddUndoAction(std::make_unique<CSetParentAction>(group, node), group->GetLive() != 0);
}

void MergeIntoGroup(CFacesetNode* target, CFacesetNode* faceset)
{
    AddUndoAction(std::make_unique<CMergeNodeAction>(target, faceset), target->GetLive() != 0);
}

CCameraNode* FindCameraByName(CSceneNode* subtree, const CSceneNode* excluded, std::string_view name)
{
    return static_cast<CCameraNode*>(FindInTree(subtree, excluded, [name](const CSceneNode* n) {
        if (n->GetType() != kNodeCamera)
            return false;
        const std::optional<std::string>& own = static_cast<const CCameraNode*>(n)->GetName();
        // A camera without a name does not match, not even when the name searched for is empty.
        return own && *own == name;
    }));
}

CCameraNode* FindFreeCamera(CSceneNode* subtree, const CSceneNode* excluded)
{
    return static_cast<CCameraNode*>(FindInTree(subtree, excluded, [](const CSceneNode* n) {
        return n->GetType() == kNodeCamera && static_cast<const CCameraNode*>(n)->IsFree();
    }));
}

CPositNode* FindPositByName(CSceneNode* subtree, const CSceneNode* excluded, std::string_view name)
{
    return static_cast<CPositNode*>(FindInTree(subtree, excluded, [name](const CSceneNode* n) {
        if (!IsPositionedNode(n))
            return false;
        const std::optional<std::string>& own = static_cast<const CPositNode*>(n)->GetName();
        return own && *own == name;
    }));
}

void MakeUniquePositName(CPositNode* node, std::optional<std::string_view> name, const CSceneNode* scope)
{
    // A missing name and an empty one are treated alike; both lead to a default.
    std::string_view wanted = name.value_or(std::string_view());
    if (wanted.empty()) {
        if (node->GetType() == kNodePicture)
            wanted = "Picture1";
        else if (!node->GetParent() || !node->GetParent()->GetParent())
            wanted = "Room1";
        else
            wanted = "Object1";
    }
    CSceneNode* top = TopOf(scope ? scope : node);
    // Leaving the node out of the search lets it keep its present name if no other node has it.
    // The wanted view may point into that name, so the result is a separate string before SetName
    // replaces it.
    const std::string unique =
        MakeUnique(wanted, [&](std::string_view n) { return FindPositByName(top, node, n) != nullptr; });
    node->SetName(unique);
}

void MakeUniqueCameraName(CCameraNode* camera, std::optional<std::string_view> name, const CSceneNode* scope)
{
    std::string_view wanted = name.value_or(std::string_view());
    if (wanted.empty())
        wanted = "Camera1";
    if (camera->IsFree()) {
        camera->SetName(wanted);
        return;
    }
    CSceneNode* top = TopOf(scope ? scope : camera);
    camera->SetName(MakeUnique(wanted, [&](std::string_view n) { return FindCameraByName(top, camera, n) != nullptr; }));
}

void AssignUniqueNames(CSceneNode* node, const CSceneNode* scope)
{
    // A parent is named without regard to its subtree, and each child is then tested against the
    // parent's new name. Adding "Room1" with a child "Room2" beside another "Room1" turns the
    // parent into "Room2" and then the child into "Room3".
    ForEachInSubtree(node, [scope](CSceneNode* n) {
        if (IsPositionedNode(n)) {
            auto* posit = static_cast<CPositNode*>(n);
            MakeUniquePositName(posit, posit->GetName(), scope);
        } else if (n->GetType() == kNodeCamera) {
            auto* camera = static_cast<CCameraNode*>(n);
            MakeUniqueCameraName(camera, camera->GetName(), scope);
        }
    });
}

CCameraNode* CopyCameraTo(const CCameraNode* camera, CGroupNode* group)
{
    // The parent's transform is folded in here and the new parent's is taken out again below, so
    // groups with different placements still show the camera at the same spot.
    const CFrame world = ComposeFrames(camera->GetFrame(), GetParentTransform(camera));
    std::unique_ptr<CSceneNode> clone = camera->Clone();
    // The raw pointer is taken before the move, which leaves clone empty; the group owns the copy
    // from then on.
    auto* copy = static_cast<CCameraNode*>(clone.get());
    AddChild(group, std::move(clone));
    // Cameras are not recorded: the frame is set directly once the copy has its parent.
    copy->SetFrame(RelativeFrame(world, GetParentTransform(copy)));
    return copy;
}

CFace* CreatePictureGeometry(CPictureNode* picture)
{
    // The face set is filled while it is still apart from the picture and joins it only at the
    // end, so it arrives with its face, outline and mapping complete.
    auto faceset = std::make_unique<CFacesetNode>();
    CSceneList<CFace>& faces = faceset->GetFaces();
    CFace* face = new CFace;  // owned by the list once the action has run
    AddUndoAction(std::make_unique<CFaceListAction>(&faces, face, CFaceListAction::kOut), faces.GetLive() != 0);
    SetFaceLiveFlag(*face, faces.GetLive());

    const CVector3 square[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    face->m_outer.SetVertices(4, square, false);

    auto mapping = std::make_unique<TextureMapping>();
    // Three corners are enough to fix a flat mapping. On this square u follows x and v follows y,
    // so the fourth corner (0, 1, 1) falls on (0, 1).
    const float uv[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 3; ++i)
        mapping->points[i] = {square[i].x, square[i].y, square[i].z, uv[i][0], uv[i][1]};
    SetFaceMapping(*face, std::move(mapping));

    AddChild(picture, std::move(faceset));
    return face;
}

bool IsAncestorOf(const CSceneNode* node, const CSceneNode* other)
{
    // The walk goes upward from node, so its cost depends on depth and not on tree size. A null
    // other gives false, as the loop ends before null is compared.
    for (const CSceneNode* a = node; a; a = a->GetParent())
        if (a == other)
            return true;
    return false;
}

bool AcceptAnyNode(const CSceneNode*, const CVector3&, const CFrame&)
{
    return true;
}
