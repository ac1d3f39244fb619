#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"

// Undo actions of the scene tree beyond the list edits and posit properties: parent links,
// background music, picture playback, faces of a face set and the merge of two face sets.
// Each Exchange swaps the held state with the tree's, so one call both undoes and redoes.

// Sets a node's parent link, marking the old parent's and the node's subtrees changed.
class CSetParentAction final : public CUndoAction {
public:
    CSetParentAction(CSceneNode* pParent, CSceneNode* pNode) : m_pParent(pParent), m_pNode(pNode) {}
    void Exchange(bool keep) override;

private:
    CSceneNode* m_pParent;
    CSceneNode* m_pNode;
};

// Swaps the root's MIDI file with the held one and tells the root's MIDI callback.
class CSetMidiAction final : public CUndoAction {
public:
    CSetMidiAction(CRootNode* pRoot, std::optional<std::string> file) : m_pRoot(pRoot), m_file(std::move(file)) {}
    void Exchange(bool keep) override;

private:
    CRootNode* m_pRoot;
    std::optional<std::string> m_file;
};

class CPlayOrderAction final : public CUndoAction {
public:
    CPlayOrderAction(CPictureNode* pPicture, int32_t order) : m_pPicture(pPicture), m_order(order) {}
    void Exchange(bool keep) override;

private:
    CPictureNode* m_pPicture;
    int32_t m_order;
};

// Sets a camera's frame: a camera that changes its owner keeps its world placement through a
// new local frame, which must come back with the owner on undo.
class CCameraFrameAction final : public CUndoAction {
public:
    CCameraFrameAction(CCameraNode* pCamera, const CFrame& frame) : m_pCamera(pCamera), m_frame(frame) {}
    void Exchange(bool keep) override;

private:
    CCameraNode* m_pCamera;
    CFrame m_frame;
};

// Gives the camera a new frame, recorded when the camera is live.
void SetCameraFrame(CCameraNode* pCamera, const CFrame& frame);

class CPinAction final : public CUndoAction {
public:
    CPinAction(CPictureNode* pPicture, int32_t pinned) : m_pPicture(pPicture), m_pinned(pinned) {}
    void Exchange(bool keep) override;

private:
    CPictureNode* m_pPicture;
    int32_t m_pinned;
};

// Adds a face to, or removes it from, a face set, marking the face set changed. Out of the
// list the face belongs to the action.
class CFacesetFaceAction final : public CUndoAction {
public:
    enum EState : int { kOut = 0, kIn = 1 };

    CFacesetFaceAction(int state, CFacesetNode* pFaceset, CFace* pFace)
        : m_state(state), m_pFaceset(pFaceset), m_pFace(pFace) {}
    ~CFacesetFaceAction() override;
    void Exchange(bool keep) override;

private:
    int m_state;
    CFacesetNode* m_pFaceset;
    CFace* m_pFace;
    int m_index = -1;
};

// Moves every face of one face set to the end of another and takes the emptied face set out
// of the tree; undone, the faces go back in their order and the face set is appended to its
// old parent again. While merged, the emptied face set belongs to the action.
class CMergeNodeAction final : public CUndoAction {
public:
    CMergeNodeAction(CFacesetNode* pTarget, CFacesetNode* pMerged) : m_pTarget(pTarget), m_pMerged(pMerged) {}
    ~CMergeNodeAction() override;
    void Exchange(bool keep) override;

private:
    int m_state = 0;  // 0 not merged, 1 merged
    CFacesetNode* m_pTarget;
    CFacesetNode* m_pMerged;
    CGroupNode* m_pParent = nullptr;
    int m_targetCount = 0;  // the target's face count before the merge
    int m_index = -1;       // the merged face set's position among its parent's children
};
