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

namespace {

// Asks for the cache lines of up to 128 bytes to be fetched for reading (a longer span gets
// its first 128 bytes and its last line; the processor's own prefetching follows the rest).
inline void PrefetchBytes(const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + size - 1);
}

inline void PrefetchContour(const CContour& contour)
{
    if (!contour.m_vertices.empty())
        PrefetchBytes(contour.m_vertices.data(), contour.m_vertices.size() * sizeof(CVector3));
}

} // namespace

std::unique_ptr<CSceneNode> CFacesetNode::Clone() const
{
    auto copy = std::make_unique<CFacesetNode>();
    const uint16_t live = copy->m_faces.GetLive();
    // A large face set is copied from memory: while one face is copied, the face kFar links on
    // is read and its outline, first hole and mapping fetched, and the first hole's outline of
    // the face kNear links on (whose hole has arrived by then) is fetched.
    constexpr int kFar = 8;
    constexpr int kNear = 4;
    const CFace* far = m_faces.GetHead();
    const CFace* near = far;
    for (int i = 0; i < kFar && far; ++i) {
        far = CSList<CFace>::GetNext(far);
        if (i < kNear)
            near = CSList<CFace>::GetNext(near);
    }
    for (const CFace* face : m_faces) {
        if (far) {
            PrefetchContour(far->m_outer);
            if (const CHole* hole = far->m_holes.GetHead())
                PrefetchBytes(hole, sizeof(CHole));
            if (far->m_pMapping)
                PrefetchBytes(far->m_pMapping.get(), sizeof(TextureMapping));
            far = CSList<CFace>::GetNext(far);
        }
        if (near) {
            if (const CHole* hole = near->m_holes.GetHead())
                PrefetchContour(hole->m_contour);
            near = CSList<CFace>::GetNext(near);
        }
        CFace* p = CloneFace(*face).release();  // owned by the list once appended
        // An action that is not kept only appends the face: a copy that is not live appends
        // it directly, with no action made and dropped for each face.
        if (live != 0)
            AddUndoActionOf<CFaceListAction>(true, &copy->m_faces, p, CFaceListAction::kOut);
        else
            copy->m_faces.AddTail(p);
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
