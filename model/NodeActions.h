#pragma once

#include <optional>
#include <string>

#include "model/Face.h"
#include "model/ListEditAction.h"
#include "model/PositNode.h"

// Undo actions on the node tree.

// Inserts, removes or moves a node in a child list. Removing or moving it detaches it first
// (its watched pointers become null and its render data is freed); re-inserting it at its
// remembered place calls its Reattach hook. Out of the list, the node belongs to the action.
class CNodeListAction final : public CListEditAction<CSceneNode> {
public:
    using CListEditAction<CSceneNode>::CListEditAction;

protected:
    void OnRemoving(CSceneNode& node) override { node.Detach(); }
    void OnReinserted(CSceneNode& node) override { node.Reattach(); }
};

// Inserts, removes or moves a face in a face list; out of the list the face belongs to it.
class CFaceListAction final : public CListEditAction<CFace> {
public:
    using CListEditAction<CFace>::CListEditAction;
};

// Swaps one property of a posit or picture with the value it holds.
class CPositAction final : public CUndoAction {
public:
    enum EKind : int { kName = 0, kUrl = 1, kFrame = 2, kSound = 3 };

    // kName, kUrl (first: the URL, second: its description), kSound.
    CPositAction(EKind kind, CPositNode* pNode, std::optional<std::string> first,
                 std::optional<std::string> second = std::nullopt)
        : m_kind(kind), m_pNode(pNode), m_first(std::move(first)), m_second(std::move(second)) {}
    // kFrame: with skipFirst the first Exchange changes nothing (the node already has the new
    // frame, held here is the one from before).
    CPositAction(CPositNode* pNode, const CFrame& frame, bool skipFirst)
        : m_kind(kFrame), m_pNode(pNode), m_frame(frame), m_skipFirst(skipFirst) {}

    void Exchange(bool keep) override;

private:
    EKind m_kind;
    CPositNode* m_pNode;
    CFrame m_frame{};
    bool m_skipFirst = false;
    std::optional<std::string> m_first;
    std::optional<std::string> m_second;
};
