/*
 * Carries cloning, hooking, detaching, the live flag and streaming from a group down through its
 * child list. Cloning and undoable removal use node-list actions, and the list's live flag decides
 * whether such an action is recorded or performed at once and dropped. Tear-down relies on the
 * second case to delete the children.
 */
#include "model/GroupNode.h"

#include "model/NodeActions.h"
#include "model/SceneStream.h"
#include "model/WalkBox.h"

CGroupNode::~CGroupNode()
{
    // Going away, the child list marks no box: the parent link may name a group already gone.
    m_children.SetBoxOwner(nullptr);
    // Has to precede the loop: with the list still live, RemoveChild would record each removal and
    // leave the child to the undo log.
    CGroupNode::SetLive(0);
    while (CSceneNode* child = m_children.GetHead()) {
        // The removal action calls Detach again through OnRemoving, so Detach has to bear a second
        // call.
        child->Detach();
        // Not live: performed at once, and the action deletes the child with itself.
        RemoveChild(this, child, true);
    }
    m_children.SetOwnsItems(true);
}

std::unique_ptr<CSceneNode> CGroupNode::Clone() const
{
    std::unique_ptr<CSceneNode> copy = CreateNode(GetType());
    CloneChildrenInto(static_cast<CGroupNode&>(*copy));
    return copy;
}

void CGroupNode::CloneChildrenInto(CGroupNode& copy) const
{
    for (const CSceneNode* child : m_children) {
        std::unique_ptr<CSceneNode> childCopy = child->Clone();
        if (!childCopy)
            continue;
        CSceneNode* p = childCopy.release();  // owned by the list once the action has run
        AddUndoActionOf<CNodeListAction>(copy.m_children.GetLive() != 0, &copy.m_children, p, CNodeListAction::kOut);
        // The child is still valid here: the insertion left the action in state kIn, in which its
        // destructor deletes nothing.
        p->SetParent(&copy);
    }
}

void CGroupNode::Hook()
{
    for (CSceneNode* child : m_children)
        child->Hook();
}

void CGroupNode::Detach()
{
    for (CSceneNode* child : m_children)
        child->Detach();
    CSceneNode::Detach();
}

void CGroupNode::Reattach()
{
    for (CSceneNode* child : m_children)
        child->Reattach();
}

void CGroupNode::SetLive(uint16_t value)
{
    if (value)
        MarkWalkBoxStale(this);
    else
        MarkOwnWalkBoxStale(this);
    CSceneNode::SetLive(value);
    m_children.SetLive(value);
    for (CSceneNode* child : m_children)
        child->SetLive(value);
}

void CGroupNode::Write(CSceneStream& stream) const
{
    stream.WriteValue(static_cast<uint32_t>(m_children.GetCount()));
    for (const CSceneNode* child : m_children)
        WriteNode(stream, *child);
}

void CGroupNode::Read(CSceneStream& stream)
{
    uint32_t count = 0;
    stream.ReadValue(count);
    // Every child record holds at least its type code.
    stream.RequireElements(count, sizeof(uint16_t));
    for (uint32_t i = 0; i < count; ++i)
        m_children.AddTail(ReadNode(stream).release());
}

CRootNode::~CRootNode()
{
    CGroupNode::SetLive(0);
    if (m_midiFile) {
        // Cleared before the callback runs, so a callback that asks the root for its file finds
        // none. The children still exist at that point.
        m_midiFile.reset();
        if (m_midiCallback)
            m_midiCallback(nullptr);
    }
}

void RemoveChild(CGroupNode* group, CSceneNode* node, bool undoable)
{
    CSceneList<CSceneNode>& children = group->GetChildren();
    if (undoable) {
        // When the list is not live, node is already deleted once this returns.
        AddUndoActionOf<CNodeListAction>(children.GetLive() != 0, &children, node, CNodeListAction::kIn);
        return;
    }
    node->SetParent(nullptr);
    children.Remove(node);
}

void AppendChildUnrecorded(CGroupNode& group, std::unique_ptr<CSceneNode> child)
{
    child->SetParent(&group);
    group.GetChildren().AddTail(child.release());
}
