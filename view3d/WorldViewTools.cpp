// The picture and face tools of the 3D view: moving a picture along the walls, resizing it by
// its corner, spreading a face's appearance over its neighbours, and filling a face or a whole
// object; texture mappings are continued across the shared edges.

#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <QtGui/QCursor>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The tolerance is also the cell size in CellOf. The search in PlanObjectFill looks one cell
// around, which is enough only while the two are the same.
constexpr double kMatch = 0.001;

bool Matches(const CVector3& a, const CVector3& b)
{
    return std::fabs(a.x - b.x) < kMatch && std::fabs(a.y - b.y) < kMatch && std::fabs(a.z - b.z) < kMatch;
}

// A picture's geometry is taken from its first child. Null covers a null picture, one without
// children and one whose first child is of another type, so callers can pass an unchecked pointer.
CFacesetNode* PictureFaceset(CPictureNode* picture)
{
    if (picture == nullptr || picture->GetChildren().IsEmpty())
        return nullptr;
    CSceneNode* first = picture->GetChildren().GetHead();
    return first->GetType() == kNodeFaceset ? static_cast<CFacesetNode*>(first) : nullptr;
}

// The shared edge of the two faces as the appearance copy looks for it: the outer contours,
// then each hole of the source against the target's outer contour, then the source's outer
// contour against each hole of the target.
bool SharedEdge(const CFace& t, const CFace& s, CVector3& A, CVector3& B)
{
    // The target's contour is the second argument in all three searches, so A and B are the
    // target's own vertices whichever search succeeds. Two holes are not compared with each other.
    if (CWorldView::FindSharedEdge(s.m_outer, t.m_outer, A, B, FALSE))
        return true;
    for (const CHole* hole : s.m_holes)
        if (CWorldView::FindSharedEdge(hole->m_contour, t.m_outer, A, B, TRUE))
            return true;
    for (const CHole* hole : t.m_holes)
        if (CWorldView::FindSharedEdge(s.m_outer, hole->m_contour, A, B, TRUE))
            return true;
    return false;
}

// Vertices bucketed in cells of the match tolerance: two matching vertices lie in the same or
// neighbouring cells.
struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
// Different cells may share a hash value; that costs time but no correctness, because the key
// comparison decides.
struct CellHash {
    size_t operator()(const CellKey& k) const
    {
        return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791);
    }
};
CellKey CellOf(const CVector3& v)
{
    // Rounding down keeps all cells equally wide, also around zero: -0.0004 falls in cell -1 and
    // 0.0004 in cell 0, where cutting off decimals would put both in 0. Values less than 0.001
    // apart are at most one cell apart.
    return {int64_t(std::floor(v.x / kMatch)), int64_t(std::floor(v.y / kMatch)), int64_t(std::floor(v.z / kMatch))};
}

// Both the building of the vertex index and its search go through here, so the holes are covered
// in each.
template <class F>
void ForEachContour(const CFace& face, const F& f)
{
    f(face.m_outer);
    for (const CHole* hole : face.m_holes)
        f(hole->m_contour);
}

} // namespace

// ---- Moving and resizing a picture -----------------------------------------------------------

BOOL CWorldView::BeginMovePicture(CPictureNode* picture, const QPoint& pt)
{
    (void)pt;
    CKvaDoc* doc = GetDocument();
    CGroupNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    CVector3 point;
    CFrame hitFrame;
    // Everything that can fail is tested before a member changes, so FALSE leaves no half-started
    // drag. The hit point and frame come from the last pick, which the caller must have made on
    // the picture.
    if (root == nullptr || picture == nullptr || picture->GetParent() == nullptr || !picture->GetParent()->IsGroup() ||
        !m_picker.GetHitPoint(point) || !m_picker.GetHitFrame(hitFrame))
        return FALSE;
    // Parent and frame at the start are kept for EndPictureDrag, which goes back to them both to
    // cancel and to record the move as one step.
    m_pDragPicture = picture;
    m_pDragParent = static_cast<CGroupNode*>(picture->GetParent());
    m_dragFrame = picture->GetTransform();
    double size[3];
    GetPictureSize(size, picture);
    m_dragSize[0] = size[0];
    m_dragSize[1] = size[1];
    // The grab point: where the cursor holds the picture, as fractions of its sides.
    const CVector3 local = InverseTransformPoint(point, hitFrame);
    // A local point of (0.25, 0.5) holds the picture a quarter along one side and halfway along
    // the other. Clamping keeps a hit slightly off the edge, such as 1.02, on the picture.
    m_dragGrab[0] = std::clamp(local.x, 0.0, 1.0);
    m_dragGrab[1] = std::clamp(local.y, 0.0, 1.0);
    // What the drag does until it completes is not recorded.
    m_nDragRootLive = root->GetLive();
    // The former value is saved first and set again in EndPictureDrag; a drag that never got there
    // would leave the root with recording off.
    root->SetLive(0);
    m_nToolDrag = 1;
    // With both grabs the view gets mouse and keys even outside its area, so it can't miss the end
    // of the drag.
    grabMouse();
    grabKeyboard();
    return TRUE;
}

BOOL CWorldView::BeginResizePicture(CPictureNode* picture)
{
    // TrackPictureResize projects the mouse onto the plane of the first face, so a picture without
    // faces can't be resized.
    if (picture == nullptr || PictureFaceset(picture) == nullptr || PictureFaceset(picture)->GetFaces().IsEmpty())
        return FALSE;
    m_pDragPicture = picture;
    m_pDragParent = nullptr;
    m_dragFrame = picture->GetTransform();
    double size[3];
    GetPictureSize(size, picture);
    m_dragSize[0] = size[0];
    m_dragSize[1] = size[1];
    // The number tells the drags apart: 1 moves a picture, 2 resizes one, 3 spreads an appearance,
    // and 0 means none.
    m_nToolDrag = 2;
    grabMouse();
    grabKeyboard();
    return TRUE;
}

void CWorldView::TrackPictureMove(const QPoint& pt)
{
    CPictureNode* picture = m_pDragPicture;
    CKvaDoc* doc = GetDocument();
    CGroupNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    // Where the mouse meets nothing, the picture stays at its last good place and the drag goes
    // on.
    if (picture == nullptr || root == nullptr || !PickAt(pt.x(), pt.y(), FALSE))
        return;
    CFacesetNode* hit = m_picker.GetHitNode();
    CSceneNode* q = hit != nullptr ? hit->GetParent() : nullptr;
    if (q == nullptr || !q->IsGroup())
        return;
    // The picture joins the group of the surface it lies on. Itself and its own descendants are
    // excluded, since the mouse may hit the dragged picture and moving it there would make a loop
    // in the tree.
    if (q != picture->GetParent() && q != picture && !IsDescendantOf(q, picture)) {
        {
            std::lock_guard lock(root->GetLock());
            // The working root's lock is held because the render thread holds it for every frame
            // and may be walking the child list that changes here.
            MoveNode(static_cast<CGroupNode*>(q), picture);
        }
        // The move detached the picture's mesh: the view builds it again.
        OnUpdate(this, kHintStructure, nullptr);
        // The earlier pick describes the tree before the move, while PlacePictureAtPick works from
        // the picker's current result, so the pick is repeated.
        if (!PickAt(pt.x(), pt.y(), FALSE))
            return;
    }
    CFrame frame;
    if (!PlacePictureAtPick(m_dragGrab, m_dragSize, frame))
        return;
    {
        // The picture's lock and the view's lock are taken one after the other, not nested,
        // because the view lock must not be taken inside a node lock. The frame is only set live;
        // EndPictureDrag commits or withdraws it.
        std::lock_guard lock(picture->GetLock());
        picture->SetTransformLive(frame);
    }
    {
        std::lock_guard lock(m_lock);
        m_nRedraw |= 0x02;
    }
    Wake();
}

void CWorldView::TrackPictureResize(const QPoint& pt, Qt::KeyboardModifiers modifiers)
{
    CPictureNode* picture = m_pDragPicture;
    CFacesetNode* faceset = PictureFaceset(picture);
    if (faceset == nullptr || faceset->GetFaces().IsEmpty())
        return;
    double size[3];
    // The size is read again at each step, because the point found on the face is a fraction of
    // the present size, not of the size at the start.
    GetPictureSize(size, picture);
    CVector3 p;
    if (!PointOnFacePlane(p, pt.x(), pt.y(), *faceset->GetFaces().GetHead(), GetWorldTransform(picture)))
        return;
    // With a present width of 2 and p.x of 1.25 the new width is 2.5. The lower limit equals 30
    // pixels and also catches a mouse beyond the origin corner, where the product is negative; it
    // keeps the height above zero for the division below.
    double width = std::max(p.x * size[0], 30.0 / s_dPictureXppm);
    double height = std::max(p.y * size[1], 30.0 / s_dPictureYppm);
    // Shift keeps the proportions from the start of the drag by enlarging the side that is too
    // short, so the minimum still holds. From 4 by 2 the ratio is 2: a width of 3 with height 2
    // becomes 4 by 2, and 5 by 2 becomes 5 by 2.5.
    if ((modifiers & Qt::ShiftModifier) && m_dragSize[1] > 0.0) {
        const double r0 = m_dragSize[0] / m_dragSize[1];
        if (width / height < r0)
            width = height * r0;
        else
            height = width / r0;
    }
    // The limit above does not stop a value that is not a number: std::max returns its first
    // argument when the comparison fails.
    if (!std::isfinite(width) || !std::isfinite(height))
        return;
    {
        std::lock_guard lock(picture->GetLock());
        SetPictureSize(picture, width, height);
    }
    {
        std::lock_guard lock(m_lock);
        m_nRedraw |= 0x02;
    }
    Wake();
}

BOOL CWorldView::EndPictureDrag(BOOL bComplete)
{
    const int drag = m_nToolDrag;
    CPictureNode* picture = m_pDragPicture;
    // The state is cleared before anything else happens, so a second call finds no picture and
    // returns FALSE.
    m_nToolDrag = 0;
    m_pDragPicture = nullptr;
    // Grabs are released only if this view still has them; another widget may have taken them over
    // meanwhile.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    CKvaDoc* doc = GetDocument();
    if (picture == nullptr || doc == nullptr)
        return FALSE;
    CUndoManager* log = GetCurrentUndoManager();
    if (drag == 1) {
        CGroupNode* root = doc->GetWorkingRoot();
        // Where the drag has brought the picture is noted before the rewind below overwrites it.
        CGroupNode* finalParent = static_cast<CGroupNode*>(picture->GetParent());
        const CFrame finalFrame = picture->GetTransform();
        const bool moved = finalParent != m_pDragParent;
        // A press and release on the spot changes nothing and records nothing.
        const bool record = bComplete && (moved || !(finalFrame == m_dragFrame));
        // Back to where it started, unrecorded; then, when completed, the change as one step.
        if (moved) {
            std::lock_guard lock(root->GetLock());
            MoveNode(m_pDragParent, picture);
        }
        {
            std::lock_guard lock(picture->GetLock());
            // Together with the move back to the old parent this restores the starting state, so
            // that the recorded change begins there and not at some point along the drag.
            picture->SetFrame(m_dragFrame);
            picture->SetEditPending(0);
        }
        // Recording comes back after the rewind and before the repeat. Earlier, the way back would
        // be recorded too; later, the finished move would be missing from the undo log.
        if (root != nullptr)
            root->SetLive(m_nDragRootLive);
        if (record) {
            if (log != nullptr)
                log->BeginGroup(IDS_UNDO_MOVE_PICTURE);
            if (moved) {
                std::lock_guard lock(root->GetLock());
                // The move is made a second time, now recorded, and in the same group as the
                // frame, so one undo restores both parent and place.
                MoveNode(finalParent, picture);
            }
            {
                std::lock_guard lock(picture->GetLock());
                picture->SetTransformLive(finalFrame);
                picture->CommitTransform();
            }
            if (log != nullptr)
                log->EndGroup();
        }
        // This is needed after a cancelled drag too, because moving back to the old parent
        // detaches the mesh just as moving away did.
        if (moved)
            OnUpdate(this, kHintStructure, nullptr);
        if (record) {
            PictureHintRecord placed{2, picture};
            doc->UpdateAllViewsEx(this, kHintPicture, &placed);
            if (moved) {
                PictureHintRecord reparented{4, picture};
                doc->UpdateAllViewsEx(this, kHintPicture, &reparented);
            }
        }
    } else if (drag == 2) {
        if (bComplete) {
            if (log != nullptr)
                log->BeginGroup(IDS_UNDO_RESIZE_PICTURE);
            {
                std::lock_guard lock(picture->GetLock());
                // The last size set while tracking is already in place; the commit inside the
                // group makes it one undo step, however many mouse moves led to it.
                picture->CommitTransform();
            }
            if (log != nullptr)
                log->EndGroup();
            PictureHintRecord record{3, picture};
            doc->UpdateAllViewsEx(this, kHintPicture, &record);
        } else {
            std::lock_guard lock(picture->GetLock());
            // Cancelling puts back the frame from the start of the drag and drops the pending
            // edit, so nothing is left to commit.
            picture->SetFrame(m_dragFrame);
            picture->SetEditPending(0);
        }
    }
    {
        std::lock_guard lock(m_lock);
        m_nRedraw |= 0x02;
    }
    Wake();
    UpdateCursor();
    // Tells whether the drag was completed, not whether anything changed: a press and release on
    // the spot also returns a completed drag.
    return bComplete;
}

// ---- Spreading -------------------------------------------------------------------------------

void CWorldView::BeginSpreading(const QPoint& pt)
{
    if (!PickAt(pt.x(), pt.y(), FALSE) || GetPickedFace() == nullptr)
        return;
    // The group stays open through all mouse moves until EndSpreading closes it, so the whole
    // stroke is one undo step. It opens only after the pick has found a face, since otherwise no
    // drag starts that would end it.
    if (CUndoManager* log = GetCurrentUndoManager())
        log->BeginGroup(IDS_UNDO_SPREADING);
    m_pSpreadFaceset = m_picker.GetHitNode();
    m_pSpreadFace = GetPickedFace();
    m_ptSpreadLast = pt;
    m_nToolDrag = 3;
    grabMouse();
    grabKeyboard();
}

void CWorldView::TrackSpreading(const QPoint& pt)
{
    CFacesetNode* faceset = m_pSpreadFaceset.Get();
    if (faceset == nullptr)
        return;
    // SpreadTo moves its arguments forward by reference. The face set travels in a local variable
    // because the member is a holder and not a plain pointer, and is stored back afterwards.
    SpreadTo(m_ptSpreadLast, pt.x(), pt.y(), faceset, m_pSpreadFace);
    m_pSpreadFaceset = faceset;
    // The last point equals the mouse position only if the spreading got all the way there; the
    // other cursor shows that it stopped short.
    setCursor(m_ptSpreadLast == pt ? m_hCursorSpread : m_hCursorSpreadNone);
}

void CWorldView::EndSpreading()
{
    m_nToolDrag = 0;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    // Closes the group from BeginSpreading, so this must run once for each stroke that began.
    if (CUndoManager* log = GetCurrentUndoManager())
        log->EndGroup();
    if (CKvaDoc* doc = GetDocument())
        doc->UpdateModifiedFlag();
    m_bToolUsed = TRUE;
    m_pSpreadFaceset = nullptr;
    m_pSpreadFace = nullptr;
    // TrackSpreading sets the cursor directly, past the remembered id. Resetting the id makes
    // UpdateCursor choose afresh.
    m_nCursorId = -1;
    UpdateCursor();
}

BOOL CWorldView::SpreadTo(QPoint& last, int x, int y, CFacesetNode*& faceset, CFace*& face)
{
    // A point whose pick reaches the current face set or another of the same object, stepping
    // back towards the last point until one does.
    for (;;) {
        if (QPoint(x, y) == last)
            return FALSE;
        if (PickAt(x, y, FALSE) && m_picker.GetHitNode() != nullptr && GetPickedFace() != nullptr &&
            (m_picker.GetHitNode() == faceset || GetOwnerNode(m_picker.GetHitNode()) == GetOwnerNode(faceset)))
            break;
        // Each step goes a quarter of the way back: from 100 towards 20 it tries 80, then 65.
        // Whole-number division can stand still, as from 19 towards 20 where 77 / 4 is 19 again,
        // and the test that follows ends the search then.
        const int nx = (3 * x + last.x()) / 4, ny = (3 * y + last.y()) / 4;
        if (nx == x && ny == y)
            return FALSE;
        x = nx;
        y = ny;
    }
    // The hit is copied out of the picker because the recursive calls below pick at other points
    // and overwrite it.
    CFacesetNode* hitSet = m_picker.GetHitNode();
    CFace* f = GetPickedFace();
    faceset = hitSet;
    // Noted before the loop, because the recursion changes face on the way.
    const bool reached = face != f;
    // If the two faces share no edge, the stretch is halved: the recursion spreads to the
    // midpoint, moving last and face forward, and the copy is tried again from there. Thus faces
    // crossed by a fast mouse move are filled one after the other.
    while (face != f) {
        if (CopyAppearanceAcrossEdge(*f, *face))
            break;
        const QPoint m((last.x() + x) / 2, (last.y() + y) / 2);
        // The midpoint can round onto the end point, as between 10 and 9, and halving would then
        // go on forever. Rounded onto last instead, it is refused by the first test of the
        // recursive call.
        if (m == QPoint(x, y))
            return FALSE;
        // Faces reached before the failure keep their new appearance, and last and face stay at
        // the furthest point, from where the next mouse move continues.
        if (!SpreadTo(last, m.x(), m.y(), faceset, face))
            return FALSE;
    }
    faceset = hitSet;
    // Moving about within one face only advances the last point; no copy was made, so no hint is
    // needed.
    if (reached) {
        face = f;
        FaceRef record{hitSet, hitSet->GetFaces().Find(f)};
        if (CKvaDoc* doc = GetDocument())
            doc->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &record);
    }
    last = QPoint(x, y);
    return TRUE;
}

// ---- Fill ------------------------------------------------------------------------------------

void CWorldView::FillFace(CFace* face)
{
    CKvaDoc* doc = GetDocument();
    // The face set comes from the last pick, so the face passed in must be the one picked there;
    // lock and index below refer to that set.
    CFacesetNode* faceset = m_picker.GetHitNode();
    if (face == nullptr || doc == nullptr || faceset == nullptr)
        return;
    CUndoManager* log = GetCurrentUndoManager();
    if (log != nullptr)
        log->BeginGroup(IDS_UNDO_FILL_FACE);
    // In mode 0 the face gets the plain colour and loses texture and mapping; otherwise the colour
    // stays and only a texture is set.
    if (CKvaDoc::s_nTextureMode == 0) {
        const COLORREF color = GetActiveColor();
        std::lock_guard lock(faceset->GetLock());
        SetFaceColor(*face, CColorRGB{uint8_t(GetRValue(color)), uint8_t(GetGValue(color)), uint8_t(GetBValue(color))});
        SetFaceTexture(*face, nullptr);
        SetFaceMapping(*face, nullptr);
    } else {
        // The mapper's texture goes first, if a callback is set and returns one; the document's
        // texture path is the fallback. The flag in the record tells the views which it was: 1 for
        // the mapper, 0 for the path. With neither, the face is left as it is.
        TextureHandle texture = s_mapperTexture ? s_mapperTexture() : nullptr;
        int32_t flag = 1;
        if (texture == nullptr && !doc->GetTexturePath().isEmpty()) {
            const std::string path = doc->GetTexturePath().toStdString();
            texture = GetTextureCache().Acquire(path, std::nullopt);
            flag = 0;
        }
        if (texture != nullptr) {
            {
                std::lock_guard lock(faceset->GetLock());
                SetFaceTexture(*face, texture);
            }
            CFrame frame;
            const double scale = GetFaceFrame(*face, GetParentTransform(faceset), frame);
            FaceMapRecord record{faceset, faceset->GetFaces().Find(face), &frame, scale, flag};
            // Sent outside the face set's lock but inside the undo group. The record points to the
            // local frame and must not be kept.
            doc->UpdateAllViewsEx(this, kHintFaceTextureDrop, &record);
        }
    }
    if (log != nullptr)
        log->EndGroup();
    m_bToolUsed = TRUE;
}

void CWorldView::CollectObjectFaces(std::vector<CFace*>& faces, CSceneNode* node)
{
    if (node == nullptr || !node->IsGroup())
        return;
    for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren()) {
        // Only plain groups are entered, so objects and pictures placed inside this object keep
        // their own appearance. The order of the list matters: PlanObjectFill uses the position in
        // it as priority.
        if (child->GetType() == kNodeGroup)
            CollectObjectFaces(faces, child);
        else if (child->GetType() == kNodeFaceset)
            for (CFace* face : static_cast<CFacesetNode*>(child)->GetFaces())
                faces.push_back(face);
    }
}

std::vector<std::pair<CFace*, CFace*>> CWorldView::PlanObjectFill(const std::vector<CFace*>& faces, CFace* start)
{
    // The flood takes the filled face first in list order, and gives its appearance to every
    // face not yet filled that shares an edge with it, in list order. The candidates come from
    // an index of the vertices by tolerance cell instead of a comparison with every face.
    std::vector<std::pair<CFace*, CFace*>> plan;
    // Nothing is changed here; the result lists pairs of target and source. Four faces in a strip,
    // started at face 2, give (1,2), (3,2), (0,1). A source is the start or an earlier target, so
    // the pairs must be applied in order.
    const size_t n = faces.size();
    std::unordered_map<CellKey, std::vector<uint32_t>, CellHash> cells;
    for (size_t i = 0; i < n; ++i)
        ForEachContour(*faces[i], [&](const CContour& contour) {
            for (const CVector3& v : contour.m_vertices) {
                std::vector<uint32_t>& list = cells[CellOf(v)];
                // Faces are entered in ascending order, so looking at the last entry is enough to
                // keep a face from being listed twice in a cell.
                if (list.empty() || list.back() != uint32_t(i))
                    list.push_back(uint32_t(i));
            }
        });
    std::vector<char> filled(n, 0), done(n, 0);
    // Filled faces waiting to pass their appearance on, smallest list position first.
    std::vector<uint32_t> pending;
    auto push = [&](uint32_t i) {
        pending.push_back(i);
        // The reversed comparison turns the standard heap, which yields the largest element, into
        // one that yields the smallest position.
        std::push_heap(pending.begin(), pending.end(), std::greater<>());
    };
    // If the start face is not in the list, nothing is pushed and the plan stays empty.
    for (size_t i = 0; i < n; ++i)
        if (faces[i] == start) {
            filled[i] = 1;
            push(uint32_t(i));
        }
    std::vector<uint32_t> candidates;
    while (!pending.empty()) {
        std::pop_heap(pending.begin(), pending.end(), std::greater<>());
        const uint32_t s = pending.back();
        pending.pop_back();
        if (done[s])
            continue;
        done[s] = 1;
        candidates.clear();
        ForEachContour(*faces[s], [&](const CContour& contour) {
            for (const CVector3& v : contour.m_vertices) {
                const CellKey c = CellOf(v);
                // A matching vertex may lie just across a cell border in any direction, so all 27
                // cells around are searched.
                for (int64_t dx = -1; dx <= 1; ++dx)
                    for (int64_t dy = -1; dy <= 1; ++dy)
                        for (int64_t dz = -1; dz <= 1; ++dz) {
                            auto it = cells.find({c.x + dx, c.y + dy, c.z + dz});
                            if (it == cells.end())
                                continue;
                            for (uint32_t t : it->second)
                                if (!filled[t])
                                    candidates.push_back(t);
                        }
            }
        });
        // A neighbour turns up once for each nearby vertex, and in the order of the cells. Sorting
        // restores list order and brings duplicates together for removal.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (uint32_t t : candidates) {
            CVector3 A, B;
            // Sharing a cell only shows that vertices are near each other; a face is filled only
            // if a whole edge matches.
            if (filled[t] || !SharedEdge(*faces[t], *faces[s], A, B))
                continue;
            filled[t] = 1;
            plan.emplace_back(faces[t], faces[s]);
            push(t);
        }
    }
    return plan;
}

void CWorldView::FillObject(CSceneNode* object, CFace* start)
{
    CKvaDoc* doc = GetDocument();
    if (object == nullptr || start == nullptr || doc == nullptr)
        return;
    CWaitCursor wait;
    std::vector<CFace*> faces;
    CollectObjectFaces(faces, object);
    // The plan is made before the object's lock is taken, which is then held only for the copying.
    const std::vector<std::pair<CFace*, CFace*>> plan = PlanObjectFill(faces, start);
    CUndoManager* log = GetCurrentUndoManager();
    if (log != nullptr)
        log->BeginGroup(IDS_UNDO_FILL_OBJECT);
    {
        std::lock_guard lock(object->GetLock());
        // The order of the plan must be kept, because a source may have got its appearance from an
        // earlier pair.
        for (const auto& [target, source] : plan)
            CopyAppearanceAcrossEdge(*target, *source);
        MarkChanged(object);
    }
    if (log != nullptr)
        log->EndGroup();
    doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
}

void CWorldView::FillFaceAndObject()
{
    CFacesetNode* hit = m_picker.GetHitNode();
    CFace* face = GetPickedFace();
    if (hit == nullptr || face == nullptr)
        return;
    CUndoManager* log = GetCurrentUndoManager();
    if (log != nullptr)
        log->BeginGroup(IDS_UNDO_FILL_OBJECT);
    // The face has to be filled first, since FillObject spreads whatever appearance it finds
    // there. The outer group encloses the groups that both calls open themselves.
    FillFace(face);
    FillObject(GetOwnerNode(hit), face);
    if (log != nullptr)
        log->EndGroup();
}

// ---- Appearance across shared edges ----------------------------------------------------------

BOOL CWorldView::FindSharedEdge(const CContour& a, const CContour& b, CVector3& first, CVector3& second, BOOL bHole)
{
    const int na = a.GetVertexCount(), nb = b.GetVertexCount();
    if (na == 0 || nb == 0)
        return FALSE;
    const CVector3* va = a.GetVertices();
    const CVector3* vb = b.GetVertices();
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            if (!Matches(va[i], vb[j]))
                continue;
            const int i2 = (i + 1) % na;
            // Two outer contours of adjoining faces run along a common edge in opposite
            // directions, so the second vertex is sought backwards: with four vertices and j = 0
            // it is 3. A hole runs the other way round, so there the search goes forwards.
            const int j2 = bHole ? (j + 1) % nb : (j + nb - 1) % nb;
            if (Matches(va[i2], vb[j2])) {
                // The vertices are returned as b has them, not a, which can differ within the
                // tolerance. Both ends must match, so edges that overlap only in part are not
                // found.
                first = vb[j];
                second = vb[j2];
                return TRUE;
            }
        }
    return FALSE;
}

BOOL CWorldView::CopyAppearanceAcrossEdge(CFace& target, const CFace& source)
{
    CVector3 A, B;
    // Without a shared edge the target is not touched, and SpreadTo uses the FALSE to look for a
    // face in between.
    if (!SharedEdge(target, source, A, B))
        return FALSE;
    const CFaceAppearance& a = source.m_appearance;
    SetFaceColor(target, a.color);
    // The target gets a texture reference of its own, as the source keeps using its one.
    SetFaceTexture(target, AddTextureRef(a.GetTexture()));
    // A mask that is off is not carried over, so the target then keeps the mask settings it has.
    // Likewise, a source without a mapping leaves the target's mapping alone.
    if (a.maskOn)
        SetFaceMask(target, a.mask);
    if (source.m_pMapping)
        ContinueMappingAcrossEdge(target, source, A, B);
    if (source.m_motion2 != 0) {
        SetFaceMotionSpeeds(target, GetFaceMotionU(source), GetFaceMotionV(source));
        SetFaceMotion2(target, source.m_motion2);
    } else {
        SetFaceMotion2(target, 0);
    }
    return TRUE;
}

// Writes the point as b + sa (a - b) + sc (c - b) and blends u and v with the same weights. With b
// at the origin, a at (1,0,0) and c at (0,1,0), the point (0.25, 0.5, 0) gives sa 0.25 and sc 0.5.
// A distance from the plane drops out.
BOOL CWorldView::MappingUvAt(float& u, float& v, const CVector3& point, const TextureMapping& mapping)
{
    const TextureMapPoint& a = mapping.points[0];
    const TextureMapPoint& b = mapping.points[1];
    const TextureMapPoint& c = mapping.points[2];
    const CVector3 pb(b.x, b.y, b.z);
    const CVector3 ea = CVector3(a.x, a.y, a.z) - pb, ec = CVector3(c.x, c.y, c.z) - pb, w = point - pb;
    const CVector3 n = Cross(ea, ec);
    const double nn = LengthSquared(n);
    // Three points on a line give no map.
    if (!(nn > 0.0) || !std::isfinite(nn))
        return FALSE;
    const double sa = Dot(Cross(w, ec), n) / nn;
    const double sc = static_cast<float>(Dot(Cross(ea, w), n) / nn);
    u = static_cast<float>(b.u + sa * (a.u - b.u) + sc * (c.u - b.u));
    v = static_cast<float>(b.v + sa * (a.v - b.v) + sc * (c.v - b.v));
    // The conversion to float can overflow even when the weights are finite, so the results are
    // tested as well.
    return std::isfinite(u) && std::isfinite(v) ? TRUE : FALSE;
}

// Unfolds the target about the shared edge into the source's plane and reads the texture
// coordinates there, so the pattern runs on over the edge. A and B lie on both faces; only the
// third point needs turning.
void CWorldView::ContinueMappingAcrossEdge(CFace& target, const CFace& source, const CVector3& A, const CVector3& B)
{
    if (!source.m_pMapping)
        return;
    CVector3 ns, nt;
    FaceNormal(source, ns);
    FaceNormal(target, nt);
    ns = Normalize(ns);
    nt = Normalize(nt);
    const CVector3 e = A - B;
    const double ee = LengthSquared(e);
    // A degenerate edge, or a face without a normal, leaves the target's mapping as it was.
    if (!(ee > 0.0) || LengthSquared(ns) == 0.0 || LengthSquared(nt) == 0.0)
        return;
    // This vector lies in the target's plane, at right angles to the edge and as long as it, so A,
    // B and B + c never fall on one line.
    const CVector3 c = Cross(e, nt);
    // The cosine of the angle between the faces. For faces in one plane it is 1 and V equals B +
    // c. At a right angle, with e = (1,0,0), nt = (0,0,1) and ns = (0,1,0), c is (0,-1,0) and V
    // becomes B + (0,0,1), which lies in the source's plane.
    const double k = Dot(nt, ns);
    // B + c turned about the edge into the source's plane.
    const CVector3 V = B + k * c - Dot(c, ns) * nt + (1.0 - k) * (Dot(c, e) / ee) * e;
    TextureMapPoint points[3];
    const CVector3 C = B + c;
    // Coordinates are read at the turned point V but stored with C, its counterpart on the target.
    const CVector3 at[3] = {A, B, V};
    const CVector3 put[3] = {A, B, C};
    for (int i = 0; i < 3; ++i) {
        float u = 0.0f, v = 0.0f;
        // A failure at any point returns before the target is changed; the new mapping is built
        // only when all three points have coordinates.
        if (!MappingUvAt(u, v, at[i], *source.m_pMapping))
            return;
        points[i] = {put[i].x, put[i].y, put[i].z, u, v};
    }
    auto mapping = std::make_unique<TextureMapping>();
    for (int i = 0; i < 3; ++i)
        mapping->points[i] = points[i];
    SetFaceMapping(target, std::move(mapping));
}
