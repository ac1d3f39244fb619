// The 3D view's own sight of the scene beyond the camera: the selected object's box, the shape
// tool, single faces whose appearance changed, placed pictures, and the two animations the
// timer drives (movies on pictures and sliding textures).
#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/Bounds.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderKitList.h"
#include "renderhost/RenderMesh.h"

#include <cmath>
#include <mutex>
#include <unordered_set>

namespace {

// The face set a picture shows: its first child when that is a face set.
CFacesetNode* PictureFaceset(CPictureNode* picture)
{
    // The emptiness test comes first because GetHead is called on the list without a check of its
    // own. A first child of another type also gives null, even when a face set follows it.
    if (picture == nullptr || picture->GetChildren().IsEmpty())
        return nullptr;
    CSceneNode* first = picture->GetChildren().GetHead();
    return first->GetType() == kNodeFaceset ? static_cast<CFacesetNode*>(first) : nullptr;
}

// Null stands both for no face set and for one that has no mesh yet. The callers here hold the
// face set's lock while they read the pointer.
CRenderMesh* MeshOf(CFacesetNode* faceset)
{
    return faceset != nullptr ? static_cast<CRenderMesh*>(faceset->GetRenderData()) : nullptr;
}

// Offsets are kept within one repeat: the plug-in repeats textures for any coordinate, so the
// picture is the same and a texture that slides for hours keeps its precision.
float Wrapped(float offset)
{
    // Truncation goes toward zero, so the sign is kept: 1.25 becomes 0.25 and -1.25 becomes -0.25.
    // The result lies strictly between -1 and 1.
    return offset - std::trunc(offset);
}

// Depth first, the node before its children; a null node ends the walk, so an empty tree needs no
// test by the caller.
template <class F>
void ForEachNode(CSceneNode* node, const F& visit)
{
    if (node == nullptr)
        return;
    visit(node);
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            ForEachNode(child, visit);
}

} // namespace

AnimatedPicture::~AnimatedPicture()
{
    // The entry owns its frames, so dropping it from the list frees them as well. Deleting null is
    // harmless for a movie that has not got frames yet.
    delete pFrames;
}

// ---- Selection -------------------------------------------------------------------------------

void CWorldView::ComputeSelectionBox()
{
    std::lock_guard lock(m_lock);
    CKvaDoc* doc = GetDocument();
    CSceneNode* current = doc != nullptr ? doc->GetCurrentNode() : nullptr;
    // Just a kNodePosit node gets a box. For another current node, or none, both corners become
    // zero, and such an empty box is drawn as no box at all.
    if (current == nullptr || current->GetType() != kNodePosit) {
        m_settings.pSelected = nullptr;
        m_settings.selMin = m_settings.selMax = kZeroVector;
        return;
    }
    m_settings.pSelected = current;
    CVector3 mn, mx;
    GetBounds(current, mn, mx, nullptr);
    m_settings.selMin = mn;
    m_settings.selMax = mx;
}

// ---- Shape tool ------------------------------------------------------------------------------

void CWorldView::SyncShapeTool(const ShapeToolHintRecord* pRecord)
{
    std::lock_guard lock(m_lock);
    CKvaDoc* doc = GetDocument();
    // A missing record becomes -1, which falls to the default case and reads frame and shape
    // afresh from the document.
    const int code = pRecord != nullptr ? pRecord->nCode : -1;
    switch (code) {
    // A move or resize changes the frame alone; the shape and the reference held on it stay.
    // Without a document the last frame stays too.
    case kShapeToolMoved:
    case kShapeToolResized:
        if (doc != nullptr)
            m_settings.toolFrame = doc->GetToolPlacement();
        return;
    case kShapeToolRemoved:
        if (m_settings.pShape != nullptr)
            m_settings.pShape->Release();
        // Cleared after the release, so that a later hint does not release the same reference
        // again.
        m_settings.pShape = nullptr;
        return;
    default: {
        if (doc != nullptr)
            m_settings.toolFrame = doc->GetToolPlacement();
        // The new reference is taken before the old one goes, so the same shape survives.
        CShapeDescription* shape = doc != nullptr ? doc->GetToolShape() : nullptr;
        if (shape != nullptr)
            shape->AddRef();
        if (m_settings.pShape != nullptr)
            m_settings.pShape->Release();
        // The settings now own the reference taken above. It is null without a document or a tool
        // shape, so this case also serves to drop the old shape.
        m_settings.pShape = shape;
        return;
    }
    }
}

// ---- Hints 5 and 11 --------------------------------------------------------------------------

void CWorldView::UpdateFaceAppearance(const FaceRef* pRecord)
{
    if (pRecord == nullptr || pRecord->pNode == nullptr)
        return;
    CSceneNode* node = pRecord->pNode;
    // For a picture, the record's face index counts in the face set the picture shows. There may
    // be none, hence the second null test.
    if (node->GetType() == kNodePicture)
        node = PictureFaceset(static_cast<CPictureNode*>(node));
    if (node == nullptr || node->GetType() != kNodeFaceset)
        return;
    auto* faceset = static_cast<CFacesetNode*>(node);
    // The view's lock comes before the node's, as in StepAnimatedPictures and StepMovingTextures.
    // Taking them the other way round in one place could deadlock two threads.
    std::lock_guard lock(m_lock);
    std::lock_guard nodeLock(faceset->GetLock());
    CRenderMesh* mesh = MeshOf(faceset);
    const int index = pRecord->nFace;
    if (mesh == nullptr || index < 0 || index >= faceset->GetFaces().GetCount())
        return;
    const CFace& face = *faceset->GetFaces().GetAt(index);
    const CFaceAppearance& a = face.m_appearance;
    // This takes m_lock a second time on the same thread, so m_lock has to be recursive. A face
    // already listed keeps the offset it has slid to.
    SetMovingTexture(faceset, index, face.m_motion2 != 0);
    // This is the face's own mapping without any slide; for a moving face the next
    // StepMovingTextures puts the offset back.
    mesh->SetFaceMapping(index, face.m_pMapping.get());
    mesh->SetFaceColor(index, a.color.r, a.color.g, a.color.b);
    if (a.color2On)
        mesh->SetFaceSecondColor(index, true, a.color2.r, a.color2.g, a.color2.b);
    else
        mesh->SetFaceSecondColor(index, false, 0, 0, 0);
    mesh->SetFaceTexture(index, a.GetTexture());
    mesh->SetFaceMask(index, a.maskOn ? a.mask.data() : nullptr);
}

void CWorldView::OnPictureChanged(const PictureHintRecord* pRecord)
{
    if (pRecord == nullptr)
        return;
    std::lock_guard lock(m_lock);
    switch (pRecord->nCode) {
    case 0: {
        CPictureNode* picture = pRecord->pPicture;
        if (picture == nullptr)
            return;
        // A picture that has just gained frames gets its list entry here. One already listed keeps
        // its place in the movie.
        if (picture->GetFrameCount() > 0)
            SyncAnimatedPictures();
        CFacesetNode* faceset = PictureFaceset(picture);
        CRenderKit* kit = GetRenderKitList().GetCurrentKit();
        if (faceset != nullptr && kit != nullptr) {
            // The face set counts as changed just for this call, so that its existing mesh is
            // built again; the mark is cleared at once so that a later pass does not repeat the
            // work.
            MarkChanged(faceset);
            CSceneRenderer::UpdateFacesetMesh(*faceset, *kit);
            ClearChanged(faceset);
        }
        return;
    }
    case 1:
        SyncAnimatedPictures();
        return;
    default:
        return;
    }
}

// ---- Movies ----------------------------------------------------------------------------------

void CWorldView::SyncAnimatedPictures()
{
    std::lock_guard lock(m_lock);
    // Entries whose picture is gone are dropped before the root is looked at, so they go even when
    // there is no document.
    std::erase_if(m_animatedPictures, [](const AnimatedPicture& entry) { return entry.pPicture.Get() == nullptr; });
    CKvaDoc* doc = GetDocument();
    CSceneNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    if (root == nullptr)
        return;
    // Holds the pictures that already have an entry. The insert below tests and records in one
    // step, so a picture gets one entry at most and the search does not grow with the list.
    std::unordered_set<const CPictureNode*> listed;
    for (const AnimatedPicture& entry : m_animatedPictures)
        listed.insert(entry.pPicture.Get());
    ForEachNode(root, [&](CSceneNode* node) {
        if (node->GetType() != kNodePicture)
            return;
        auto* picture = static_cast<CPictureNode*>(node);
        if (picture->GetFrameCount() > 0 && listed.insert(picture).second)
            m_animatedPictures.emplace_back(picture);
    });
}

// One tick of the movies: the current frame is put on the mesh first and the index moves
// afterwards, so the starting frame is shown too.
void CWorldView::StepAnimatedPictures()
{
    std::lock_guard lock(m_lock);
    for (AnimatedPicture& entry : m_animatedPictures) {
        CPictureNode* picture = entry.pPicture.Get();
        if (picture == nullptr)
            continue;
        const int count = picture->GetFrameCount();
        CFacesetNode* faceset = PictureFaceset(picture);
        // Both ends are tested because the frame count can change between ticks. With a count of
        // 0, backward and ping-pong play leave the index at -1, which gives no handle here.
        const TextureHandle h = entry.nFrame >= 0 && entry.nFrame < count
                                    ? picture->GetFrameHandles()[size_t(entry.nFrame)]
                                    : nullptr;
        int state = 0;
        if (h != nullptr && faceset != nullptr) {
            CRenderMesh* mesh = nullptr;
            {
                std::lock_guard nodeLock(faceset->GetLock());
                state = GetTextureLoadState(h);
                mesh = MeshOf(faceset);
                // The picture's image is on face 0. Until the frame's state is 2 the mesh keeps
                // the texture it has, so the previous frame stays in sight.
                if (mesh != nullptr && state == 2)
                    mesh->SetFaceTexture(0, h);
            }
            if (mesh != nullptr) {
                // Frames belong to the kit they were made on. When the mesh has moved to another
                // kit they are deleted and made again there; if none could be made, the next tick
                // tries again.
                if (entry.pFrames != nullptr && &entry.pFrames->GetKit() != &mesh->GetKit()) {
                    delete entry.pFrames;
                    entry.pFrames = nullptr;
                }
                if (entry.pFrames == nullptr)
                    entry.pFrames = mesh->GetKit().CreateFrames(*picture);
            }
        }
        // A frame still being loaded holds the movie; a failed one is passed over.
        if (state == 1)
            continue;
        switch (picture->GetPlayOrder()) {
        case CPictureNode::kForward:
            if (++entry.nFrame >= count)
                entry.nFrame = 0;
            break;
        case CPictureNode::kBackward:
            if (--entry.nFrame < 0)
                entry.nFrame = count - 1;
            break;
        // Each end is shown twice: with 3 frames the index runs 0, 1, 2, 2, 1, 0, 0, 1, because
        // the step past the end is taken back and just turns the direction.
        case CPictureNode::kPingPong:
            if (entry.bReverse == 0) {
                if (++entry.nFrame >= count) {
                    entry.nFrame = count - 1;
                    entry.bReverse = 1;
                }
            } else if (--entry.nFrame < 0) {
                entry.nFrame = 0;
                entry.bReverse = 0;
            }
            break;
        default:
            break;
        }
    }
}

// ---- Moving textures -------------------------------------------------------------------------

void CWorldView::SyncMovingTextures(BOOL bAll)
{
    std::lock_guard lock(m_lock);
    // Clearing also throws away the offsets, so every texture starts its slide anew. The other
    // branch keeps the entries of living face sets, offsets included.
    if (bAll)
        m_movingTextures.clear();
    else
        std::erase_if(m_movingTextures, [](const MovingTexture& entry) { return entry.pFaceset.Get() == nullptr; });
    CKvaDoc* doc = GetDocument();
    CSceneNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    if (root == nullptr)
        return;
    ForEachNode(root, [&](CSceneNode* node) {
        if (node->GetType() != kNodeFaceset || !(bAll || node->IsChanged()))
            return;
        auto* faceset = static_cast<CFacesetNode*>(node);
        // The moving faces are matched in order with the set's existing entries, which keep their
        // offsets. With entries for faces 1 and 4 and motion now on 2, 4 and 6, the first entry
        // moves to 2, the second stays at 4 and a new one is added for 6.
        auto cursor = m_movingTextures.begin();
        int index = 0;
        for (const CFace* face : faceset->GetFaces()) {
            if (face->m_motion2 != 0) {
                auto found = std::find_if(cursor, m_movingTextures.end(),
                                          [&](const MovingTexture& e) { return e.pFaceset.Get() == faceset; });
                if (found == m_movingTextures.end())
                    found = m_movingTextures.emplace(m_movingTextures.end(), faceset, index);
                found->nFace = index;
                // Searching on from here keeps an entry from being used twice. It also replaces
                // the old cursor, which an emplace may have made invalid.
                cursor = std::next(found);
            }
            ++index;
        }
        // The search passed over other sets' entries alone, so what is left of this set stands
        // from the cursor on and has no moving face any more.
        while (cursor != m_movingTextures.end()) {
            if (cursor->pFaceset.Get() == faceset)
                cursor = m_movingTextures.erase(cursor);
            else
                ++cursor;
        }
    });
}

// Returns FALSE just when asked to switch off a face that was not listed. Switching on a listed
// face changes nothing.
BOOL CWorldView::SetMovingTexture(CFacesetNode* pFaceset, int nFace, BOOL bOn)
{
    std::lock_guard lock(m_lock);
    auto found = std::find_if(m_movingTextures.begin(), m_movingTextures.end(), [&](const MovingTexture& e) {
        return e.nFace == nFace && e.pFaceset.Get() == pFaceset;
    });
    if (found == m_movingTextures.end()) {
        if (!bOn)
            return FALSE;
        // Appended at the end, so a set's entries need not stand together or in rising order;
        // StepMovingTextures then looks the face up from the start.
        m_movingTextures.emplace_back(pFaceset, nFace);
        return TRUE;
    }
    if (!bOn)
        m_movingTextures.erase(found);
    return TRUE;
}

void CWorldView::StepMovingTextures()
{
    std::lock_guard lock(m_lock);
    // Entries of one face set usually follow each other with rising indexes: the walk to the
    // face goes on from the last one found.
    const CFacesetNode* lastSet = nullptr;
    int lastIndex = 0;
    const CFace* lastFace = nullptr;
    for (MovingTexture& entry : m_movingTextures) {
        CFacesetNode* faceset = entry.pFaceset.Get();
        if (faceset == nullptr || entry.nFace < 0)
            continue;
        const CFace* face = nullptr;
        // The list is followed forward, so the short cut needs the same set, a face found last
        // time and an index not below it. From face 3 to face 7 it takes four steps.
        if (faceset == lastSet && lastFace != nullptr && entry.nFace >= lastIndex) {
            face = lastFace;
            for (int i = lastIndex; face != nullptr && i < entry.nFace; ++i)
                face = CSceneList<CFace>::GetNext(face);
        } else {
            face = faceset->GetFaces().GetAt(entry.nFace);
        }
        lastSet = faceset;
        lastIndex = entry.nFace;
        lastFace = face;
        // An index past the last face gives null and leaves the mesh alone. The null kept in
        // lastFace makes the next entry search from the head.
        if (face == nullptr)
            continue;
        if (face->m_pMapping != nullptr) {
            // The shift goes into a copy: the offset is the whole slide so far, and adding it to
            // the face's own mapping would pile it up at every tick.
            TextureMapping shifted = *face->m_pMapping;
            for (TextureMapPoint& p : shifted.points) {
                p.u += entry.u;
                p.v += entry.v;
            }
            std::lock_guard nodeLock(faceset->GetLock());
            if (CRenderMesh* mesh = MeshOf(faceset))
                mesh->SetFaceMapping(entry.nFace, &shifted);
        }
        // The offset moves on after it was shown, and also while there is no mesh or mapping. An
        // offset of 0.75 with a motion of 0.5 gives 1.25, kept as 0.25.
        entry.u = Wrapped(entry.u + GetFaceMotionU(*face));
        entry.v = Wrapped(entry.v + GetFaceMotionV(*face));
    }
}
