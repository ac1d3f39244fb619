#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/Geometry.h"
#include "model/SList.h"

class CSceneStream;

// The scene is a tree of nodes: one root, groups, positioned objects (a room directly below the
// root, an object deeper down), pictures and movies, face sets, cameras and an inert call node.

enum NodeType : int32_t {
    kNodeRoot = 1,
    kNodeGroup = 2,
    kNodeCall = 3,
    kNodePosit = 4,
    kNodePicture = 5,
    kNodeFaceset = 6,
    kNodeCamera = 7,
};

// Frees the render data the 3D view attached to a node.
using RenderDataDeleter = void (*)(void*);

class CSceneNode : public CSListLink<CSceneNode> {
public:
    static constexpr uint32_t kChangedMark = 1u;

    explicit CSceneNode(NodeType type) : m_type(type) {}
    CSceneNode(const CSceneNode&) = delete;
    CSceneNode& operator=(const CSceneNode&) = delete;
    // Detaches the node (its watched pointers become null) and frees its render data.
    virtual ~CSceneNode();

    // A deep copy that is not live, has no parent and carries no watchers, render data,
    // changed mark or lock state; null for a root.
    virtual std::unique_ptr<CSceneNode> Clone() const;
    // Passed to every child by groups; no effect otherwise.
    virtual void Hook() {}
    virtual bool IsGroup() const { return false; }
    // Runs whenever the node leaves the tree: writes null through every watched pointer, frees
    // the watcher records and the render data. A group detaches its subtree first.
    virtual void Detach();
    // Called when the node goes back to its remembered place in a list; passed on by groups.
    virtual void Reattach() {}
    // Sets the live flag; groups and face sets pass it to their lists and content.
    virtual void SetLive(uint16_t value) { m_live = value; }
    // The node's body in the stream form; the type code is written by WriteNode.
    virtual void Write(CSceneStream& stream) const;
    virtual void Read(CSceneStream& stream);

    NodeType GetType() const { return m_type; }
    // "Root", "Group", ...; "???" for a code outside the table.
    const char* GetTypeName() const;
    uint16_t GetLive() const { return m_live; }
    CSceneNode* GetParent() const { return m_pParent; }
    // Direct, unrecorded: for readers that build a tree, and for the tree operations.
    void SetParent(CSceneNode* pParent) { m_pParent = pParent; }

    // The node's lock. Node operations take none; renderers, shape operations and the
    // document take it around their work on the node.
    std::recursive_mutex& GetLock() const { return m_lock; }

    uint32_t GetFlags() const { return m_flags; }
    bool IsChanged() const { return (m_flags & kChangedMark) != 0; }

    // The 3D view's data; replacing it frees the old data through the old deleter. Callers pass
    // new data (or null), never the data the node already holds. Set under the node's lock.
    void SetRenderData(void* data, RenderDataDeleter deleter);
    void* GetRenderData() const { return m_pRenderData; }

    // Registers the address of a pointer that refers to this node (once per address; new
    // records go first), so that Detach clears it. Safe from any thread.
    void AddWatcher(CSceneNode** ppNode);
    void RemoveWatcher(CSceneNode** ppNode);
    size_t GetWatcherCount() const;

    // The box of the face vertices the solid operation's walk reaches from this node, in the
    // node's own coordinates (model/WalkBox.h keeps it).
    struct WalkBox {
        CVector3 min{0, 0, 0};
        CVector3 max{0, 0, 0};
        bool valid = false;
    };
    WalkBox& GetWalkBoxCache() const { return m_walkBox; }

protected:
    // Forgets the render data without calling the deleter (a node just read from a stream).
    void ResetRenderData()
    {
        m_pRenderData = nullptr;
        m_pRenderDataDeleter = nullptr;
    }

private:
    friend void MarkChanged(CSceneNode* node);
    friend void ClearChanged(CSceneNode* node);
    template <class T> friend class CWatchedNodePtr;
    void DetachBase();

    uint16_t m_live = 0;
    NodeType m_type;
    CSceneNode* m_pParent = nullptr;
    mutable std::recursive_mutex m_lock;
    uint32_t m_flags = 0;
    void* m_pRenderData = nullptr;
    RenderDataDeleter m_pRenderDataDeleter = nullptr;
    std::vector<CSceneNode**> m_watchers;  // newest first; guarded by the process-wide watcher lock
    mutable WalkBox m_walkBox;
};

// The inert call node: no fields of its own.
class CCallNode final : public CSceneNode {
public:
    CCallNode() : CSceneNode(kNodeCall) {}
};

// A pointer member that outlives a call (the document's current node and active camera,
// pickers, plan objects): registered with its node on assignment, unregistered on
// reassignment and destruction, and null once the node is detached. No registration outlives
// the variable.
template <class T = CSceneNode>
class CWatchedNodePtr {
public:
    CWatchedNodePtr() = default;
    explicit CWatchedNodePtr(T* node) { Set(node); }
    CWatchedNodePtr(const CWatchedNodePtr& other) { Set(other.Get()); }
    CWatchedNodePtr& operator=(const CWatchedNodePtr& other)
    {
        Set(other.Get());
        return *this;
    }
    CWatchedNodePtr& operator=(T* node)
    {
        Set(node);
        return *this;
    }
    ~CWatchedNodePtr() { Set(nullptr); }

    T* Get() const;
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    void Set(T* node);
    CSceneNode* m_pNode = nullptr;
};

// The process-wide lock of every watcher list: the 3D view's collision test picks, and so
// registers, on its render thread.
std::mutex& GetNodeWatcherLock();

template <class T>
T* CWatchedNodePtr<T>::Get() const
{
    std::lock_guard lock(GetNodeWatcherLock());
    return static_cast<T*>(m_pNode);
}

template <class T>
void CWatchedNodePtr<T>::Set(T* node)
{
    std::lock_guard lock(GetNodeWatcherLock());
    CSceneNode* target = node;
    if (m_pNode == target)
        return;
    if (m_pNode)
        std::erase(m_pNode->m_watchers, &m_pNode);
    m_pNode = target;
    if (m_pNode)
        m_pNode->m_watchers.insert(m_pNode->m_watchers.begin(), &m_pNode);
}

// A new node of the given code with its defaults; null outside 1..7. Code 1 gives a group:
// roots are built directly by the document.
std::unique_ptr<CSceneNode> CreateNode(int32_t type);

// Sets or clears the changed mark of the node and of every node below it.
void MarkChanged(CSceneNode* node);
void ClearChanged(CSceneNode* node);

// The map from the node's own coordinates to world coordinates, its own frame excluded: the
// frames of every posit or picture ancestor composed from the parent upwards.
void GetParentTransform(const CSceneNode* node, CFrame& frame);
CFrame GetParentTransform(const CSceneNode* node);
class CPositNode;
void GetWorldTransform(const CPositNode* posit, CFrame& frame);
CFrame GetWorldTransform(const CPositNode* posit);
// True for a posit or a picture: the nodes that place their children by their own transform.
bool IsPositionedNode(const CSceneNode* node);
// The nearest proper ancestor that is a posit or the root; null when none.
CSceneNode* GetOwnerNode(const CSceneNode* node);
// True when other is a proper ancestor of node.
bool IsDescendantOf(const CSceneNode* node, const CSceneNode* other);

// The node record: a 16-bit type code, then the node's body. ReadNode throws CUserException,
// freeing everything it built, when the record ends early, holds a type code outside 1..7 or a
// count larger than the bytes left. A record written from a root reads back as a group; the
// nodes read have no parent links and are not live.
void WriteNode(CSceneStream& stream, const CSceneNode& node);
std::unique_ptr<CSceneNode> ReadNode(CSceneStream& stream);
