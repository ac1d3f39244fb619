#include "model/TreeActions.h"

#include <vector>

#include "model/SceneTree.h"

void CSetParentAction::Exchange(bool)
{
    CSceneNode* old = m_pNode->GetParent();
    if (old)
        MarkChanged(old);
    m_pNode->SetParent(m_pParent);
    MarkChanged(m_pNode);
    m_pParent = old;
}

void CSetMidiAction::Exchange(bool)
{
    m_pRoot->ExchangeMidiFile(m_file);
    if (const CRootNode::MidiCallback& callback = m_pRoot->GetMidiCallback()) {
        const std::optional<std::string>& file = m_pRoot->GetMidiFile();
        callback(file ? file->c_str() : nullptr);
    }
}

void CPlayOrderAction::Exchange(bool)
{
    const int32_t old = m_pPicture->GetPlayOrder();
    m_pPicture->SetPlayOrderField(m_order);
    m_order = old;
}

void CPinAction::Exchange(bool)
{
    const int32_t old = m_pPicture->GetPinned();
    m_pPicture->SetPinnedField(m_pinned);
    m_pinned = old;
}

void CCameraFrameAction::Exchange(bool)
{
    const CFrame old = m_pCamera->GetFrame();
    m_pCamera->SetFrame(m_frame);
    m_frame = old;
}

void SetCameraFrame(CCameraNode* pCamera, const CFrame& frame)
{
    AddUndoActionOf<CCameraFrameAction>(pCamera->GetLive() != 0, pCamera, frame);
}

CFacesetFaceAction::~CFacesetFaceAction()
{
    if (m_state == kOut)
        delete m_pFace;
}

void CFacesetFaceAction::Exchange(bool keep)
{
    CSceneList<CFace>& faces = m_pFaceset->GetFaces();
    if (m_state == kOut) {
        if (m_index == -1) {
            faces.AddTail(m_pFace);
            SetFaceLiveFlag(*m_pFace, keep ? 1 : 0);
            m_index = faces.GetCount() - 1;
        } else {
            faces.InsertAt(m_pFace, m_index);
        }
        m_state = kIn;
    } else {
        m_index = faces.Find(m_pFace);
        faces.Remove(m_pFace);
        m_state = kOut;
    }
    MarkChanged(m_pFaceset);
}

CMergeNodeAction::~CMergeNodeAction()
{
    if (m_state == 1)
        delete m_pMerged;
}

void CMergeNodeAction::Exchange(bool)
{
    CSceneList<CFace>& targetFaces = m_pTarget->GetFaces();
    CSceneList<CFace>& mergedFaces = m_pMerged->GetFaces();
    if (m_state == 0) {
        m_targetCount = targetFaces.GetCount();
        while (CFace* face = mergedFaces.RemoveHead())
            targetFaces.AddTail(face);
        m_pParent = static_cast<CGroupNode*>(m_pMerged->GetParent());
        m_index = m_pParent->GetChildren().Find(m_pMerged);
        // Not live around the re-linking, so the nested tree operations record nothing; then
        // the parent's own flag comes back (not keep: an aborted group exchanges its actions
        // with keep clear, and must not leave the document's nodes unrecorded).
        const uint16_t live = m_pParent->GetLive();
        m_pParent->SetLive(0);
        m_pMerged->Detach();
        RemoveChild(m_pParent, m_pMerged, false);
        m_pParent->SetLive(live);
        m_state = 1;
        return;
    }

    // The faces added by the merge are the target's last ones. A singly linked list cannot
    // give up its tail cheaply, so the target's own faces are rotated behind them first (which
    // leaves those in their order); the merged ones then come off the head in theirs.
    const int added = targetFaces.GetCount() - m_targetCount;
    for (int i = 0; i < m_targetCount; ++i)
        targetFaces.AddTail(targetFaces.RemoveHead());
    std::vector<CFace*> moved;
    moved.reserve(static_cast<size_t>(added));
    for (int i = 0; i < added; ++i)
        moved.push_back(targetFaces.RemoveHead());
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        mergedFaces.AddHead(*it);

    const uint16_t live = m_pParent->GetLive();
    m_pParent->SetLive(0);
    AddChild(m_pParent, m_pMerged);
    // AddChild appends; the face set goes back to where it was, so that undoing a merge
    // leaves the children in their old order.
    CSceneList<CSceneNode>& children = m_pParent->GetChildren();
    if (m_index >= 0 && m_index < children.GetCount() - 1) {
        children.Remove(m_pMerged);
        children.InsertAt(m_pMerged, m_index);
    }
    m_pMerged->Reattach();
    m_pParent->SetLive(live);
    m_state = 0;
}
