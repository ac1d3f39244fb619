#pragma once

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
