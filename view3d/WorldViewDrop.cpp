// The 3D view as a drop target for scenes, textures, colours, pictures, movies and objects;
// the tooltip that names the object under the mouse, and its link in the status line.

#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "doc/ObjectFile.h"
#include "doc/UpdateHint.h"
#include "libs/pixbank/Pixbank.h"
#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/FrameWnd.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "renderhost/RenderMesh.h"
#include "res/resource.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QToolTip>

namespace {

// Call this with the face set's lock held, since its render data is reached under that lock. Null
// comes back both for a null face set and for one without render data, so callers make a single
// test before touching the mesh.
CRenderMesh* MeshOf(CFacesetNode* faceset)
{
    return faceset != nullptr ? static_cast<CRenderMesh*>(faceset->GetRenderData()) : nullptr;
}

bool CtrlHeld()
{
    // The keyboard is asked for its state at this very moment, because the drop calls bring no key
    // event along. Hover and drop each ask anew, so pressing Ctrl in between changes a move into a
    // copy.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// The group a drop at the pick goes into: the picked face set's parent, or the root.
CGroupNode* DropParent(CFacesetNode* hit, CKvaDoc* doc)
{
    CSceneNode* parent = hit != nullptr ? hit->GetParent() : nullptr;
    // A parent that is not a group is passed over in favour of the working root. The result is
    // null when there is no such parent and no root or document either, so callers must test it.
    if (parent != nullptr && parent->IsGroup())
        return static_cast<CGroupNode*>(parent);
    return doc != nullptr ? doc->GetWorkingRoot() : nullptr;
}

// The names of a movie's frames: one per line, each ended by a line feed; what follows the
// last line feed is not taken, and an empty line is no frame.
std::vector<std::string> MovieFrameNames(const QString& path)
{
    // Worked example: the lines "a.png" with CR LF, "b.png" with LF, an empty line, then "c.png"
    // without an ending give a.png and b.png. The carriage return is cut off, the empty line is
    // skipped, and c.png is dropped because no line feed closes it.
    std::vector<std::string> names;
    const std::string text = path.toStdString();
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(std::move(line));
        start = end + 1;
    }
    return names;
}

} // namespace

// ---- The highlighted face --------------------------------------------------------------------

void CWorldView::SetDropHighlight(CFacesetNode* faceset, int face)
{
    // Without a face set no face number has a meaning; forcing -1 makes every "nothing
    // highlighted" request equal, so the comparison below can recognise it.
    if (faceset == nullptr)
        face = -1;
    // Dragging over one face asks for the same highlight again and again; the early return spares
    // the locks and the redraw.
    CFacesetNode* old = m_pDropFaceset.Get();
    if (old == faceset && m_nDropFace == face)
        return;
    // Each mesh is reached through its face set's render data under the face set's lock; the
    // redraw is asked for after the lock is released (the view lock comes before node locks).
    if (old != nullptr) {
        std::lock_guard lock(old->GetLock());
        // The stored number is checked against the mesh as it is now, which may be gone or have
        // another face count than when the highlight was set.
        if (CRenderMesh* mesh = MeshOf(old); mesh != nullptr && m_nDropFace >= 0 && m_nDropFace < mesh->GetFaceCount())
            mesh->SetFaceHighlight(m_nDropFace, false);
    }
    m_pDropFaceset = faceset;
    m_nDropFace = face;
    if (faceset != nullptr) {
        std::lock_guard lock(faceset->GetLock());
        if (CRenderMesh* mesh = MeshOf(faceset); mesh != nullptr && face >= 0 && face < mesh->GetFaceCount())
            mesh->SetFaceHighlight(face, true);
    }
    m_nFrameRedraw = 0;
    {
        std::lock_guard lock(m_lock);
        // The bits are added with OR, so a redraw request that is still waiting is kept. Wake
        // comes after the lock is released.
        m_nRedraw |= 0x12;
    }
    Wake();
}

// ---- Queries and drops -----------------------------------------------------------------------

int CWorldView::OnQueryDrop(const QPoint& pt, CDragImage* pDrag)
{
    // Answers while the drag hovers and changes nothing in the scene. Only textures and colours
    // light up the face under the mouse; OnDoDrop picks again for itself and does not rely on the
    // pick made here.
    if (pDrag == nullptr)
        return DROP_REFUSED;
    CKvaDoc* doc = GetDocument();
    switch (pDrag->GetKind()) {
    case kDropScene:
        return pDrag->GetPath().isEmpty() ? DROP_REFUSED : DROP_COPY;
    case kDropTexture:
    case kDropColor: {
        CFacesetNode* candidate = nullptr;
        int face = -1;
        if (PickAt(pt.x(), pt.y(), FALSE) && m_picker.GetHitNode() != nullptr) {
            CFacesetNode* hit = m_picker.GetHitNode();
            std::lock_guard lock(hit->GetLock());
            CRenderMesh* mesh = MeshOf(hit);
            // A face counts as a target only if the mesh has it too, because the highlight is
            // drawn through the mesh. The check needs the face set's lock, which is released again
            // before SetDropHighlight takes its own.
            if (mesh != nullptr && m_picker.GetHitFace() >= 0 && m_picker.GetHitFace() < mesh->GetFaceCount()) {
                candidate = hit;
                face = m_picker.GetHitFace();
            }
        }
        // On a miss the candidate is null and the face -1, which also puts out the highlight on
        // the face the mouse has just left.
        SetDropHighlight(candidate, face);
        return candidate != nullptr ? DROP_COPY : DROP_REFUSED;
    }
    case kDropPicture:
    case kDropMovie:
        if (!PickAt(pt.x(), pt.y(), FALSE))
            return DROP_REFUSED;
        // A node means the picture already stands in the scene, so it moves unless Ctrl is held.
        // Without a node it comes from a file and can only be copied in.
        return pDrag->GetNode() != nullptr && !CtrlHeld() ? DROP_MOVE : DROP_COPY;
    case kDropObject: {
        if (!PickAt(pt.x(), pt.y(), FALSE))
            return DROP_REFUSED;
        CGroupNode* target = DropParent(m_picker.GetHitNode(), doc);
        CSceneNode* node = pDrag->GetNode();
        // An object must not go into itself or into something below it, as the tree would then
        // contain a loop. The test does not look at Ctrl, so a copy to such a place is refused as
        // well. An object from a file has no node here and passes.
        if (target == nullptr || (node != nullptr && (target == node || IsDescendantOf(target, node))))
            return DROP_REFUSED;
        return pDrag->GetPath().isEmpty() && !CtrlHeld() ? DROP_MOVE : DROP_COPY;
    }
    default:
        return DROP_REFUSED;
    }
}

void CWorldView::OnDoDrop(const QPoint& pt, CDragImage* pDrag)
{
    // Each kind is handled in its own branch and returns from it. Apart from scenes, the branches
    // pick again at the drop point, and checks that can refuse the drop come before an undo group
    // is opened, so a refused drop leaves no empty step.
    CKvaDoc* doc = GetDocument();
    if (pDrag == nullptr || doc == nullptr)
        return;
    const int kind = pDrag->GetKind();
    if (kind == kDropScene) {
        if (!pDrag->GetPath().isEmpty())
            if (CWinApp* app = AfxGetApp())
                app->OpenDocumentFile(pDrag->GetPath());
        return;
    }
    if (kind == kDropTexture || kind == kDropColor) {
        // The highlight set while hovering is still lit when the drop comes, so the failing path
        // has to clear it too.
        if (!PickAt(pt.x(), pt.y(), FALSE) || GetPickedFace() == nullptr) {
            SetDropHighlight(nullptr, -1);
            return;
        }
        CFacesetNode* faceset = m_picker.GetHitNode();
        const int index = m_picker.GetHitFace();
        CFace* face = GetPickedFace();
        CUndoManager* log = GetCurrentUndoManager();
        // A colour drop changes both colour and texture; the group makes them one undo step.
        if (log != nullptr)
            log->BeginGroup(kind == kDropColor ? IDS_UNDO_SET_COLOR : IDS_UNDO_SET_TEXTURE);
        {
            std::lock_guard lock(faceset->GetLock());
            if (kind == kDropColor) {
                const COLORREF color = pDrag->GetColor();
                // A COLORREF keeps red in its lowest byte: 0x00FF8000 gives red 0, green 128 and
                // blue 255.
                SetFaceColor(*face, CColorRGB{uint8_t(GetRValue(color)), uint8_t(GetGValue(color)), uint8_t(GetBValue(color))});
                SetFaceTexture(*face, nullptr);
            } else {
                const std::string path = pDrag->GetPath().toStdString();
                SetFaceTexture(*face, GetTextureCache().Acquire(path, std::nullopt));
            }
            // Model and mesh change under one hold of the lock. The index is compared with the
            // mesh's own face count, as the mesh need not match the face set at this moment.
            if (CRenderMesh* mesh = MeshOf(faceset); mesh != nullptr && index < mesh->GetFaceCount())
                mesh->SetFaceTexture(index, nullptr);
        }
        // This stands after the locked block because SetDropHighlight takes the view lock, which
        // has to come before node locks.
        SetDropHighlight(nullptr, -1);
        if (kind == kDropTexture) {
            // The record points to the local frame, so it is valid only during this call. The hint
            // goes out before EndGroup, so that changes recorded in answer to it fall into the
            // same undo step as the texture.
            CFrame frame;
            const double scale = GetFaceFrame(*face, GetParentTransform(faceset), frame);
            FaceMapRecord record{faceset, index, &frame, scale, 0};
            doc->UpdateAllViewsEx(this, kHintFaceTextureDrop, &record);
        }
        if (log != nullptr)
            log->EndGroup();
        FaceRef changed{faceset, index};
        doc->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &changed);
        return;
    }
    if (kind == kDropPicture || kind == kDropMovie) {
        if (!PickAt(pt.x(), pt.y(), FALSE))
            return;
        CGroupNode* parent = DropParent(m_picker.GetHitNode(), doc);
        if (parent == nullptr)
            return;
        // The grab point is given in fractions of the picture's sides; zero for both holds a
        // dropped picture at its origin corner.
        const double grab[2] = {0.0, 0.0};
        // A null node, or one that is not a picture, ends up null here and is treated as a drop
        // from files.
        auto* scenePicture = dynamic_cast<CPictureNode*>(pDrag->GetNode());
        CPictureNode* placed = nullptr;
        if (scenePicture == nullptr) {
            std::vector<std::string> names;
            if (kind == kDropPicture) {
                if (!pDrag->GetPath().isEmpty())
                    names.push_back(pDrag->GetPath().toStdString());
            } else {
                names = MovieFrameNames(pDrag->GetPath());
            }
            int w = 0, h = 0;
            // The first name alone sets the size, also for a movie. An empty list or an image
            // whose size can't be read ends the drop before anything is created.
            if (names.empty() || !TxGetImageSize(names.front(), w, h) || w <= 0 || h <= 0)
                return;
            // Pixels are divided by pixels per scene unit: at 100 per unit, an image 250 pixels
            // wide becomes 2.5 units wide.
            const double size[2] = {w / s_dPictureXppm, h / s_dPictureYppm};
            CFrame frame;
            if (!PlacePictureAtPick(grab, size, frame))
                return;
            CUndoManager* log = GetCurrentUndoManager();
            if (log != nullptr)
                log->BeginGroup(IDS_UNDO_PLACE_PICTURE);
            auto picture = std::make_unique<CPictureNode>();
            picture->SetFrame(frame);
            picture->SetSavedFrame(frame);
            const std::string name = pDrag->GetName().toStdString();
            MakeUniquePositName(picture.get(), name, doc->GetWorkingRoot());
            CFace* face = CreatePictureGeometry(picture.get());
            // The number of names decides, not the kind of drop: a movie list with one usable line
            // becomes a still picture with a texture on its face, and two or more names become
            // frames.
            if (names.size() == 1) {
                if (face != nullptr) {
                    TextureHandle handle = GetTextureCache().Acquire(names.front(), std::nullopt);
                    face->m_appearance.ExchangeTexture(handle);
                    ReleaseTexture(handle);
                }
            } else {
                for (const std::string& frameName : names)
                    picture->AddFrame(frameName, std::nullopt);
            }
            // The parent owns the picture after AddChild, so the plain pointer for the hint below
            // has to be taken before the move.
            placed = picture.get();
            {
                std::lock_guard lock(parent->GetLock());
                AddChild(parent, std::move(picture));
            }
            if (log != nullptr)
                log->EndGroup();
        } else {
            double size3[3];
            GetPictureSize(size3, scenePicture);
            const double size[2] = {size3[0], size3[1]};
            CFrame frame;
            if (!PlacePictureAtPick(grab, size, frame))
                return;
            const bool copy = CtrlHeld();
            CUndoManager* log = GetCurrentUndoManager();
            if (log != nullptr)
                log->BeginGroup(IDS_UNDO_PLACE_PICTURE);
            {
                // A move takes the picture out of a list the render thread may be drawing, and
                // frees its meshes: it holds the working root's lock, which every frame holds.
                CGroupNode* root = doc->GetWorkingRoot();
                // Without a working root the target group's lock has to do. The lock spans the
                // tree change and the new frame, so no frame is drawn with the picture in its new
                // group but at its old place.
                std::lock_guard lock(root != nullptr ? root->GetLock() : parent->GetLock());
                if (copy) {
                    std::unique_ptr<CSceneNode> clone = scenePicture->Clone();
                    placed = static_cast<CPictureNode*>(clone.get());
                    AddChild(parent, std::move(clone));
                } else {
                    placed = scenePicture;
                    // Within the same group only the frame changes, and the picture keeps its
                    // position in the list of children.
                    if (placed->GetParent() != parent)
                        MoveNode(parent, placed);
                }
                // The live change shows the new frame and the commit completes it, as at the end
                // of a drag; both lie inside the undo group.
                placed->SetTransformLive(frame);
                placed->CommitTransform();
            }
            if (log != nullptr)
                log->EndGroup();
            // A move between parents detached the picture's mesh.
            OnUpdate(this, kHintStructure, nullptr);
        }
        PictureHintRecord record{0, placed};
        doc->UpdateAllViewsEx(nullptr, kHintPicture, &record);
        return;
    }
    if (kind == kDropObject) {
        if (!PickAt(pt.x(), pt.y(), FALSE))
            return;
        auto* target = dynamic_cast<CGroupNode*>(m_picker.GetHitNode() != nullptr ? m_picker.GetHitNode()->GetParent()
                                                                                 : nullptr);
        if (target == nullptr)
            target = doc->GetWorkingRoot();
        if (target == nullptr)
            return;
        CWaitCursor wait;
        std::unique_ptr<CPositNode> loaded;
        CPositNode* node = nullptr;
        // A path takes precedence over a node. What is read from the file belongs to loaded until
        // the tree has taken it, so each early return below frees it.
        if (!pDrag->GetPath().isEmpty()) {
            loaded = LoadObjectFile(pDrag->GetPath());
            node = loaded.get();
        } else {
            node = dynamic_cast<CPositNode*>(pDrag->GetNode());
        }
        // The same loop test as in OnQueryDrop, repeated because the target comes from a new pick.
        if (node == nullptr || target == node || IsDescendantOf(target, node))
            return;
        // Ctrl matters only for an object of the scene; one read from a file is itself inserted
        // and needs no duplicate.
        const BOOL copy = pDrag->GetPath().isEmpty() && CtrlHeld() ? TRUE : FALSE;
        CFrame frame;
        // An object read from a file that finds no place is destroyed with loaded.
        if (!PlaceObjectAtPick(node, frame))
            return;
        const std::string name = pDrag->GetName().toStdString();
        doc->InsertObject(node, target, name, &frame, copy);
        // A parent shows that the tree has taken the node, and only then is ownership given up. If
        // the insertion did not take place, loaded still destroys it.
        if (loaded != nullptr && node->GetParent() != nullptr)
            (void)loaded.release();
        return;
    }
}

void CWorldView::OnCancelDrag(CDragImage*)
{
    // A drag that ends without a drop gets no OnDoDrop to clear the highlight.
    SetDropHighlight(nullptr, -1);
}

// ---- Tooltip and status line -----------------------------------------------------------------

CPositNode* CWorldView::GetPickedOwner() const
{
    // Climbs from the picked face set to the nearest object or picture above it. It reads the last
    // pick and makes none, so the caller has to pick first; without a hit the result is null.
    for (CSceneNode* node = m_picker.GetHitNode(); node != nullptr; node = node->GetParent())
        if (node->GetType() == kNodePosit || node->GetType() == kNodePicture)
            return static_cast<CPositNode*>(node);
    return nullptr;
}

QString CWorldView::GetPickedUrl() const
{
    CPositNode* owner = GetPickedOwner();
    // A missing owner and a missing link both give an empty string, which SetStatusText takes as
    // the sign to show the idle message.
    return owner != nullptr && owner->GetUrl() ? QString::fromStdString(*owner->GetUrl()) : QString();
}

QString CWorldView::GetToolTipText() const
{
    CPositNode* owner = GetPickedOwner();
    if (owner == nullptr)
        return QString();
    std::string text = owner->GetName() && !owner->GetName()->empty() ? *owner->GetName() : std::string("Unknown");
    if (text.size() > 79)
        text.resize(79);
    // The words before the link take 11 bytes and the closing quote one. A name of 20 bytes leaves
    // 79 - 31 - 1 = 47 for the description. At 67 nothing is left; from 68 on the unsigned
    // subtraction would wrap, hence the limit.
    if (owner->GetUrlDescription() && text.size() < 68) {
        text += ", link to '";
        const size_t room = 79 - text.size() - 1;
        text += owner->GetUrlDescription()->substr(0, room);
        text += "'";
    }
    return QString::fromStdString(text);
}

void CWorldView::ShowToolTip(const QPoint& ptGlobal)
{
    const QPoint p = mapFromGlobal(ptGlobal);
    // During a tool drag, or while a drag is armed, the result in m_picker is in use, so the
    // tooltip makes do with that pick instead of replacing it.
    if (m_nToolDrag == 0 && !m_bDragArmed)
        PickAt(p.x(), p.y(), TRUE);
    const QString text = GetToolTipText();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(ptGlobal, text, this);
}

void CWorldView::SetStatusText()
{
    // The owner under the mouse: the cursor's pick skips the scene where no picture lies.
    PickAt(m_ptLastMouse.x(), m_ptLastMouse.y(), TRUE);
    // The tooltip follows the owner under the mouse.
    if (QToolTip::isVisible()) {
        const QString tip = GetToolTipText();
        if (tip.isEmpty())
            QToolTip::hideText();
        else if (tip != QToolTip::text())
            QToolTip::showText(mapToGlobal(m_ptLastMouse), tip, this);
    }
    const QString text = GetPickedUrl();
    // The flag is needed beside the text: on the first call an empty link equals the empty stored
    // text, yet the idle message still has to be written once.
    if (m_bStatusSet && text == m_strStatusText)
        return;
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    // Returning before the text is stored lets a later call try again once there is a frame
    // window.
    if (frame == nullptr)
        return;
    m_strStatusText = text;
    m_bStatusSet = true;
    if (text.isEmpty())
        frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    else
        frame->SetMessageText(text);
}

void CWorldView::RestoreStatusText()
{
    // Nothing is written unless this view has set the line, so another message there is left
    // alone.
    if (!m_bStatusSet)
        return;
    m_bStatusSet = false;
    m_strStatusText.clear();
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CWorldView::leaveEvent(QEvent* event)
{
    // Once the mouse is outside, no further move over the view would replace the link in the
    // status line.
    RestoreStatusText();
    CView::leaveEvent(event);
}
