#include "model/FacesetNode.h"

#include "model/NodeActions.h"
#include "model/SceneStream.h"
#include "model/WalkBox.h"

CFacesetNode::~CFacesetNode()
{
    // The faces go last first: the heap and the block pool hand freed blocks out again last
    // freed first, so the next large face set read or copied gets its memory in ascending
    // order, which the processor streams in rather than waiting on block by block. The faces
    // are chained back to front through their own links, which needs no memory. The list no
    // longer marks boxes: the parent link may name a group already gone.
    m_faces.SetBoxOwner(nullptr);
    CFace* reversed = nullptr;
    while (CFace* face = m_faces.RemoveHead()) {
        face->m_pNextItem = reversed;
        reversed = face;
    }
    while (CFace* face = reversed) {
        reversed = face->m_pNextItem;
        delete face;
    }
}

std::unique_ptr<CSceneNode> CFacesetNode::Clone() const
{
    auto copy = std::make_unique<CFacesetNode>();
    const uint16_t live = copy->m_faces.GetLive();
    // A large face set is copied from memory: while one face is copied, the outline, first
    // hole and mapping of the face a few links on are fetched.
    constexpr int kAhead = 4;
    const CFace* ahead = m_faces.GetHead();
    for (int i = 0; i < kAhead && ahead; ++i)
        ahead = CSList<CFace>::GetNext(ahead);
    for (const CFace* face : m_faces) {
        if (ahead) {
            __builtin_prefetch(ahead->m_outer.GetVertices());
            if (const CHole* hole = ahead->m_holes.GetHead())
                __builtin_prefetch(hole);
            if (ahead->m_pMapping)
                __builtin_prefetch(ahead->m_pMapping.get());
            ahead = CSList<CFace>::GetNext(ahead);
        }
        CFace* p = CloneFace(*face).release();  // owned by the list once the action has run
        AddUndoActionOf<CFaceListAction>(live != 0, &copy->m_faces, p, CFaceListAction::kOut);
        SetFaceLiveFlag(*p, live);
    }
    return copy;
}

void CFacesetNode::SetLive(uint16_t value)
{
    // Faces may have been edited in place while the face set was not live.
    if (value)
        MarkWalkBoxStale(this);
    else
        MarkOwnWalkBoxStale(this);
    CSceneNode::SetLive(value);
    SetFaceLiveFlag(m_faces, value);
}

void CFacesetNode::Write(CSceneStream& stream) const
{
    stream.WriteValue(static_cast<uint32_t>(m_faces.GetCount()));
    for (const CFace* face : m_faces)
        WriteFace(stream, *face);
}

void CFacesetNode::Read(CSceneStream& stream)
{
    uint32_t count = 0;
    stream.ReadValue(count);
    stream.RequireElements(count, kMinFaceRecordSize);
    for (uint32_t i = 0; i < count; ++i)
        m_faces.AddTail(ReadFace(stream).release());
    ResetRenderData();
}
