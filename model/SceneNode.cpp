/*
 * Supplies the behaviour that scene nodes share: release of watchers and render data, creation by
 * type code, queries that climb the parent links, and the stream record. Detaching and destruction
 * use one routine, which nulls the watched pointers under the process-wide lock and then frees the
 * render data. Reading a record creates the node from its code and then lets it read its own body.
 */
#include "model/SceneNode.h"

#include <algorithm>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/SceneStream.h"
#include "platform/base/UserException.h"

std::mutex& GetNodeWatcherLock()
{
    // One lock serves all nodes because reassigning a watched pointer edits the lists of two nodes
    // in one step. It is not recursive, so its holder must not call the watcher methods or read a
    // watched pointer.
    static std::mutex lock;
    return lock;
}

CSceneNode::~CSceneNode()
{
    // Derived parts are already gone here, so an override of Detach could not run; only the base
    // part is released. After an earlier Detach this finds nothing left to free.
    DetachBase();
}

std::unique_ptr<CSceneNode> CSceneNode::Clone() const
{
    return CreateNode(m_type);
}

void CSceneNode::Detach()
{
    DetachBase();
}

void CSceneNode::DetachBase()
{
    {
        std::lock_guard lock(GetNodeWatcherLock());
        for (CSceneNode** pp : m_watchers)
            *pp = nullptr;
        m_watchers.clear();
        m_watchers.shrink_to_fit();
    }
    // Outside the lock's scope on purpose: a deleter that touched a watched pointer would
    // otherwise wait for a lock its own thread holds.
    SetRenderData(nullptr, nullptr);
}

void CSceneNode::Write(CSceneStream&) const {}

void CSceneNode::Read(CSceneStream&)
{
    ResetRenderData();
}

const char* CSceneNode::GetTypeName() const
{
    struct Entry {
        int32_t code;
        const char* name;
    };
    static constexpr Entry kNames[] = {
        {kNodeGroup, "Group"}, {kNodeRoot, "Root"},       {kNodePosit, "Posit"},   {kNodePicture, "Picture"},
        {kNodeCall, "Call"},   {kNodeFaceset, "Faceset"}, {kNodeCamera, "Camera"},
    };
    for (const Entry& e : kNames)
        if (e.code == m_type)
            return e.name;
    return "???";
}

void CSceneNode::SetRenderData(void* data, RenderDataDeleter deleter)
{
    if (m_pRenderData && m_pRenderDataDeleter)
        m_pRenderDataDeleter(m_pRenderData);
    m_pRenderData = data;
    m_pRenderDataDeleter = deleter;
}

void CSceneNode::AddWatcher(CSceneNode** ppNode)
{
    std::lock_guard lock(GetNodeWatcherLock());
    // The address is stored raw, so it must be removed before the pointer variable dies, or a
    // later detach writes null into dead memory.
    if (std::find(m_watchers.begin(), m_watchers.end(), ppNode) == m_watchers.end())
        m_watchers.insert(m_watchers.begin(), ppNode);
}

void CSceneNode::RemoveWatcher(CSceneNode** ppNode)
{
    std::lock_guard lock(GetNodeWatcherLock());
    std::erase(m_watchers, ppNode);
}

size_t CSceneNode::GetWatcherCount() const
{
    std::lock_guard lock(GetNodeWatcherLock());
    return m_watchers.size();
}

// ---- creation and tree queries ----

std::unique_ptr<CSceneNode> CreateNode(int32_t type)
{
    switch (type) {
    case kNodeRoot:
    case kNodeGroup:
        return std::make_unique<CGroupNode>();
    case kNodeCall:
        return std::make_unique<CCallNode>();
    case kNodePosit:
        return std::make_unique<CPositNode>();
    case kNodePicture:
        return std::make_unique<CPictureNode>();
    case kNodeFaceset:
        return std::make_unique<CFacesetNode>();
    case kNodeCamera:
        return std::make_unique<CCameraNode>();
    default:
        return nullptr;
    }
}

bool IsPositionedNode(const CSceneNode* node)
{
    // Callers cast to CPositNode on the strength of this test, so a type added here must derive
    // from it, as CPictureNode does.
    return node->GetType() == kNodePosit || node->GetType() == kNodePicture;
}

void MarkChanged(CSceneNode* node)
{
    ForEachInSubtree(node, [](CSceneNode* n) { n->m_flags |= CSceneNode::kChangedMark; });
}

void ClearChanged(CSceneNode* node)
{
    ForEachInSubtree(node, [](CSceneNode* n) { n->m_flags &= ~CSceneNode::kChangedMark; });
}

void GetParentTransform(const CSceneNode* node, CFrame& frame)
{
    frame = kIdentityFrame;
    for (const CSceneNode* a = node->GetParent(); a; a = a->GetParent())
        if (IsPositionedNode(a))
            frame = ComposeFrames(frame, static_cast<const CPositNode*>(a)->GetTransform());
}

CFrame GetParentTransform(const CSceneNode* node)
{
    CFrame frame;
    GetParentTransform(node, frame);
    return frame;
}

void GetWorldTransform(const CPositNode* posit, CFrame& frame)
{
    frame = ComposeFrames(posit->GetTransform(), GetParentTransform(posit));
}

CFrame GetWorldTransform(const CPositNode* posit)
{
    CFrame frame;
    GetWorldTransform(posit, frame);
    return frame;
}

CSceneNode* GetOwnerNode(const CSceneNode* node)
{
    for (CSceneNode* a = node->GetParent(); a; a = a->GetParent())
        if (a->GetType() == kNodePosit || a->GetType() == kNodeRoot)
            return a;
    return nullptr;
}

bool IsDescendantOf(const CSceneNode* node, const CSceneNode* other)
{
    for (const CSceneNode* a = node->GetParent(); a; a = a->GetParent())
        if (a == other)
            return true;
    return false;
}

// ---- stream form ----

void WriteNode(CSceneStream& stream, const CSceneNode& node)
{
    stream.WriteValue(static_cast<uint16_t>(node.GetType()));
    node.Write(stream);
}

std::unique_ptr<CSceneNode> ReadNode(CSceneStream& stream)
{
    uint16_t type = 0;
    stream.ReadValue(type);
    std::unique_ptr<CSceneNode> node = CreateNode(type);
    // Code 0 or 8 ends here, before any of the body is read.
    if (!node)
        throw CUserException("unknown node type in a node record");
    node->Read(stream);
    return node;
}
