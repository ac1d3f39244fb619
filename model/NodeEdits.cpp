// The recorded edits of posits, pictures, face sets and the root that the tree operations and
// the editors call: each creates its action and adds it with keep = the live flag of the node
// it changes.

#include "model/NodeActions.h"
#include "model/SwapAction.h"
#include "model/TreeActions.h"

void CPositNode::SetTransformLive(const CFrame& frame)
{
    if (!m_editPending)
        m_savedFrame = m_frame;
    m_frame = frame;
    m_editPending = 1;
}

void CPositNode::CommitTransform()
{
    // The action's first Exchange skips the swap: the node already stands in its new place.
    if (GetLive() && m_editPending)
        AddUndoAction(MakeSwapAction(std::tie(m_frame), {m_savedFrame}, true), true);
    m_savedFrame = m_frame;
    m_editPending = 0;
}

void CPositNode::CancelTransform()
{
    if (!m_editPending)
        return;
    m_frame = m_savedFrame;
    m_editPending = 0;
}

void CPictureNode::SetPlayOrder(int32_t order)
{
    AddUndoAction(std::make_unique<CPlayOrderAction>(this, order), GetLive() != 0);
}

void CPictureNode::SetPinned(int32_t pinned)
{
    AddUndoAction(std::make_unique<CPinAction>(this, pinned), GetLive() != 0);
}

void CPictureNode::AddFrame(std::string_view name, std::optional<std::string_view> basePath)
{
    AppendFrameHandle(GetTextureCache().Acquire(name, basePath));
}

CFace* CFacesetNode::AddFace(std::unique_ptr<CFace> face)
{
    CFace* p = face.release();  // owned by the action until it is performed, then by the list
    AddUndoAction(std::make_unique<CFacesetFaceAction>(CFacesetFaceAction::kOut, this, p), GetLive() != 0);
    return p;
}

void CFacesetNode::RemoveFace(CFace* face)
{
    AddUndoAction(std::make_unique<CFacesetFaceAction>(CFacesetFaceAction::kIn, this, face), GetLive() != 0);
}

void CRootNode::SetMidi(std::optional<std::string_view> file)
{
    std::optional<std::string> copy;
    if (file)
        copy.emplace(*file);
    AddUndoAction(std::make_unique<CSetMidiAction>(this, std::move(copy)), GetLive() != 0);
}
