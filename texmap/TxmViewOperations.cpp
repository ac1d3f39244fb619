// The texture mapper view's pins, drags and transform commands: the view side of the mapping
// arithmetic in TxmOperations.

#include "doc/OptionsSheetHook.h"
#include "doc/KvaDoc.h"
#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "res/resource.h"
#include "texmap/DefaultMapping.h"
#include "texmap/TxmView.h"
#include "renderhost/RenderContext.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include <cstring>

namespace {

// Pins placed by the user decide what a drag of the texture does and which commands apply. A press
// stores the start point and a snapshot in m_dragCopy, moves edit *m_pMapping in place, and
// EndDrag hands the result to CommitMapping, which puts the snapshot back before setting the
// edited copy on the face inside an undo group. Commands take the same path through RunTransform,
// so the snapshot must be taken before the mapping changes. The comparison here is bytewise and
// lets a drag that changed nothing leave no undo step.
bool SameMapping(const TextureMapping& a, const TextureMapping& b)
{
    return std::memcmp(&a, &b, sizeof(TextureMapping)) == 0;
}

} // namespace

// ---- pins ------------------------------------------------------------------------------------

BOOL CTxmView::HitTestPin(POINT point, int& nIndex) const
{
    // The box around a pin is half open: with a half size of 4, a pin at x = 10 is hit from 6 to
    // 13. Where two boxes overlap, the pin placed first wins.
    for (size_t i = 0; i < m_pins.size(); ++i) {
        const CTxmPin& pin = m_pins[i];
        if (point.x >= pin.x - kPinHalf && point.x < pin.x + kPinHalf && point.y >= pin.y - kPinHalf
            && point.y < pin.y + kPinHalf) {
            nIndex = static_cast<int>(i);
            return TRUE;
        }
    }
    // A miss gives -1, which RemovePin ignores as out of range.
    nIndex = -1;
    return FALSE;
}

// Texture coordinates are read off the backdrop face under the current camera. On FALSE uv is left
// untouched, so callers must test the result before using it.
BOOL CTxmView::PointToUv(POINT point, CUv& uv) const
{
    if (!m_pContext || m_pBackdrop == nullptr)
        return FALSE;
    float u = 0.0f, v = 0.0f;
    if (!m_pContext->ScreenToFaceUv(*m_pBackdrop, kIdentityFrame, {point.x, point.y}, m_camera, FieldOfView(), u, v))
        return FALSE;
    uv = {u, v};
    return TRUE;
}

// Forgets the pins and whatever refers to them by index. The context point (-1, -1) means that
// there is none, and OnUpdateCommand disables the set-pin command on it. Nothing is redrawn here;
// that is left to the caller.
void CTxmView::ClearPins()
{
    m_pins.clear();
    m_nSelectedPin = -1;
    m_nContextPin = -1;
    m_ptContext = {-1, -1};
    m_dragStart = {};
}

// A pin keeps both its pixel position, for hit testing, and its texture position, for the mapping
// arithmetic. With two pins already set, or no texture position under the point, the call does
// nothing.
void CTxmView::AddPinAt(POINT point)
{
    CUv uv;
    if (m_pins.size() < 2 && PointToUv(point, uv))
        m_pins.push_back({point.x, point.y, static_cast<float>(uv.u), static_cast<float>(uv.v)});
}

// Erasing pin 0 moves pin 1 down to index 0, so an index held from before the call may name
// another pin or none.
void CTxmView::RemovePin(int nIndex)
{
    if (nIndex >= 0 && nIndex < static_cast<int>(m_pins.size()))
        m_pins.erase(m_pins.begin() + nIndex);
}

// There is no range check: the caller must know that pin i exists, as the callers here do by
// testing the pin count first.
CUv CTxmView::PinUv(int i) const
{
    return {m_pins[static_cast<size_t>(i)].u, m_pins[static_cast<size_t>(i)].v};
}

// A double click on a pin removes it, and elsewhere it adds one. Qt delivers an ordinary press and
// release first, so a drag has already begun and ended by now; without movement it commits
// nothing.
void CTxmView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsShown())
        return;
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    int nHit;
    if (HitTestPin(point, nHit))
        RemovePin(nHit);
    else
        AddPinAt(point);
    Redraw(FALSE);
}

void CTxmView::OnSetPin()
{
    // The point is used once and then reset, so a later command can't place a pin at a stale
    // position.
    AddPinAt(m_ptContext);
    m_ptContext = {-1, -1};
    Redraw(FALSE);
}

void CTxmView::OnRemovePin()
{
    RemovePin(m_nContextPin);
    m_nContextPin = -1;
    Redraw(FALSE);
}

// ---- drags -----------------------------------------------------------------------------------

void CTxmView::SetDragCursor(UINT nId)
{
    // The cursor ids must be consecutive, as the id less the first one indexes m_cursors. An id
    // outside the range, such as the 0 that EndDrag passes, restores the default cursor.
    m_nCursorId = nId;
    if (nId >= IDC_TXM_DRAG_FIRST && nId <= IDC_TXM_DRAG_PIN)
        setCursor(m_cursors[nId - IDC_TXM_DRAG_FIRST]);
    else
        unsetCursor();
}

void CTxmView::mousePressEvent(QMouseEvent* event)
{
    // Both flags are tested because a press that hits neither a pin nor the backdrop still grabs
    // the mouse, with the drag kind left at none.
    if (m_nDragKind != kDragNone || m_bGrabbed) {
        // The right button during a drag ends it, keeping what was done.
        if (event->button() == Qt::RightButton)
            EndDrag();
        return;
    }
    if (event->button() != Qt::LeftButton || !IsShown())
        return;
    const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
    int nHit;
    CUv uv;
    // Pins are tested before the surface, otherwise a pin lying on the texture could not be picked
    // up.
    if (HitTestPin(point, nHit)) {
        m_nSelectedPin = nHit;
        m_nDragKind = kDragPin;
    } else if (PointToUv(point, uv)) {
        m_dragStart = uv;
        m_nDragKind = kDragMapping;
    }
    // The capture: every move, the release and the keys come here until the drag ends.
    if (m_pMapping != nullptr)
        m_dragCopy = *m_pMapping;
    grabMouse();
    grabKeyboard();
    m_bGrabbed = true;
}

void CTxmView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bGrabbed)
        return;
    // Qt merges the pointer's movements: each one delivered is the last one waiting.
    const QPoint p = event->position().toPoint();
    OnDragMove(event->modifiers(), p.x(), p.y(), TRUE);
}

void CTxmView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button leaves the drag running.
    if (m_bGrabbed && event->button() == Qt::LeftButton)
        EndDrag();
}

void CTxmView::keyPressEvent(QKeyEvent* event)
{
    if (!m_bGrabbed) {
        CView::keyPressEvent(event);
        return;
    }
    // During a drag Escape ends it (keeping what was done); other keys are swallowed.
    if (event->key() == Qt::Key_Escape)
        EndDrag();
}

void CTxmView::OnDragMove(Qt::KeyboardModifiers keys, int x, int y, BOOL bPaint)
{
    if (m_nDragKind == kDragNone)
        return;
    CUv m;
    if (!PointToUv({x, y}, m))
        return;
    if (m_nDragKind == kDragMapping) {
        if (m_pMapping == nullptr)
            return;
        const bool shift = keys & Qt::ShiftModifier;
        // Shift wins when both keys are held. The cursor index is three per pin count plus the
        // modifier: one pin with Ctrl gives 3 * 1 + 2 = 5.
        const bool ctrl = !shift && (keys & Qt::ControlModifier);
        const int pins = GetPinCount();
        SetDragCursor(IDC_TXM_DRAG_FIRST + 3 * pins + (shift ? 1 : ctrl ? 2 : 0));
        // With no pins, Shift limits the move to u and Ctrl to v. With one pin a plain drag turns,
        // Shift scales and Ctrl does both. With two pins a plain drag scales, Shift turns and Ctrl
        // does both.
        if (pins == 0)
            DragTranslate(m, !ctrl, !shift);
        else if (pins == 1)
            DragAroundPin(m, !shift, shift || ctrl);
        else
            DragAcrossPinLine(m, shift || ctrl, !shift);
    } else {
        SetDragCursor(IDC_TXM_DRAG_PIN);
        // The pin's whole box has to stay inside the window. A refused position leaves the pin
        // where it last was, and the drag goes on.
        bool allowed = x >= kPinHalf && y >= kPinHalf && x < width() - kPinHalf && y < height() - kPinHalf;
        if (allowed && m_pins.size() == 2) {
            // With two pins the other one is 1 - selected. The clearance box around it keeps the
            // pins from being dropped on each other, which would leave no line between them.
            const CTxmPin& other = m_pins[static_cast<size_t>(1 - m_nSelectedPin)];
            const bool inside = x >= other.x - kPinClearance && x < other.x + kPinClearance
                                && y >= other.y - kPinClearance && y < other.y + kPinClearance;
            allowed = !inside;
        }
        if (allowed && m_nSelectedPin >= 0 && m_nSelectedPin < GetPinCount())
            m_pins[static_cast<size_t>(m_nSelectedPin)] = {x, y, static_cast<float>(m.u), static_cast<float>(m.v)};
    }
    if (bPaint) {
        if (m_nDragKind == kDragMapping)
            SendFaceHint();
        repaint();
    }
}

void CTxmView::MirrorToPrivateFaces()
{
    if (m_pMapping == nullptr)
        return;
    // The view draws from its own faces, so they follow the edited mapping. Just u and v are
    // copied; the three points keep their own positions.
    for (CFace* face : {m_pFaceCopy, m_pBackdrop})
        if (face != nullptr && face->m_pMapping)
            for (int i = 0; i < 3; ++i) {
                face->m_pMapping->points[i].u = m_pMapping->points[i].u;
                face->m_pMapping->points[i].v = m_pMapping->points[i].v;
            }
}

void CTxmView::DragTranslate(const CUv& m, BOOL bMoveU, BOOL bMoveV)
{
    // The global function of the same name does the arithmetic, and the leading :: keeps this from
    // calling itself. The private faces are updated when it reports a change.
    if (m_pMapping != nullptr && ::DragTranslate(*m_pMapping, m_dragStart, m, bMoveU, bMoveV))
        MirrorToPrivateFaces();
}

void CTxmView::DragAroundPin(const CUv& m, BOOL bTurn, BOOL bScale)
{
    if (m_pMapping != nullptr && !m_pins.empty() && ::DragAroundPin(*m_pMapping, m_dragStart, m, PinUv(0), bTurn, bScale))
        MirrorToPrivateFaces();
}

void CTxmView::DragAcrossPinLine(const CUv& m, BOOL bTurn, BOOL bScale)
{
    if (m_pMapping != nullptr && m_pins.size() == 2
        && ::DragAcrossPinLine(*m_pMapping, m_dragStart, m, PinUv(0), PinUv(1), bTurn, bScale))
        MirrorToPrivateFaces();
}

void CTxmView::CommitMapping(BOOL bAlways)
{
    if (m_pMapping == nullptr || m_pFace == nullptr)
        return;
    // A drag that ends where it began adds no undo step, while commands pass TRUE and record one
    // regardless.
    if (!bAlways && SameMapping(*m_pMapping, m_dragCopy))
        return;
    CUndoManager* manager = GetCurrentUndoManager();
    if (manager != nullptr)
        manager->BeginGroup(IDS_UNDO_REMAP_TEXTURE);
    // The live mapping was edited in place, so the result is copied out and the snapshot written
    // back before SetFaceMapping, which then replaces the mapping as it was before the edit. The
    // raw pointer is taken before the move empties the owner, and m_pMapping must follow it to the
    // new object.
    auto edited = std::make_unique<TextureMapping>(*m_pMapping);
    TextureMapping* pEdited = edited.get();
    *m_pMapping = m_dragCopy;
    SetFaceMapping(*m_pFace, std::move(edited));
    m_pMapping = pEdited;
    if (manager != nullptr)
        manager->EndGroup();
}

void CTxmView::EndDrag()
{
    // The kind is remembered and cleared first, since the commit depends on what was being
    // dragged. Moving a pin alone touches neither the undo history nor the document's modified
    // flag.
    const bool wasMapping = m_nDragKind == kDragMapping;
    m_nDragKind = kDragNone;
    if (wasMapping) {
        CommitMapping(FALSE);
        if (CKvaDoc* doc = GetKvaDoc())
            doc->UpdateModifiedFlag();
    }
    SetDragCursor(0);
    if (m_bGrabbed) {
        m_bGrabbed = false;
        releaseKeyboard();
        releaseMouse();
    }
}

// ---- transform commands ----------------------------------------------------------------------

template <class F>
void CTxmView::RunTransform(F change)
{
    if (!IsShown() || m_pMapping == nullptr)
        return;
    // CommitMapping writes this snapshot back as the old state, so it has to be taken before the
    // change runs.
    m_dragCopy = *m_pMapping;
    // A refused change (its divisor too small to use) leaves the mapping as it was; the
    // command still records its step.
    if (change(*m_pMapping))
        MirrorToPrivateFaces();
    CommitMapping(TRUE);
    SendFaceHint();
    Redraw(FALSE);
}

void CTxmView::OnGrow()
{
    // A single pin becomes the fixed point of the scaling; otherwise a null pointer is passed. The
    // local outlives the lambda's use of it because RunTransform calls it before returning.
    const CUv pin = m_pins.size() == 1 ? PinUv(0) : CUv{};
    RunTransform([&](TextureMapping& m) { return ScaleMapping(m, TRUE, m_pins.size() == 1 ? &pin : nullptr); });
}

void CTxmView::OnShrink()
{
    const CUv pin = m_pins.size() == 1 ? PinUv(0) : CUv{};
    RunTransform([&](TextureMapping& m) { return ScaleMapping(m, FALSE, m_pins.size() == 1 ? &pin : nullptr); });
}

void CTxmView::OnOrthogonalize()
{
    RunTransform([](TextureMapping& m) { return OrthogonalizeMapping(m); });
}

void CTxmView::OnInvert()
{
    if (m_pins.size() == 1)
        RunTransform([&](TextureMapping& m) { return InvertMapping(m, PinUv(0)); });
}

void CTxmView::OnRotate()
{
    if (m_pins.size() == 1)
        RunTransform([&](TextureMapping& m) { return RotateMapping(m, PinUv(0)); });
}

void CTxmView::OnMirror()
{
    if (m_pins.size() == 2)
        RunTransform([&](TextureMapping& m) { return MirrorMapping(m, PinUv(0), PinUv(1)); });
}

void CTxmView::OnAlignHorizontal()
{
    AlignWithPins(FALSE);
}

void CTxmView::OnAlignVertical()
{
    AlignWithPins(TRUE);
}

void CTxmView::AlignWithPins(BOOL bVertical)
{
    if (m_pins.size() != 2)
        return;
    // AlignMapping works on copies of the pin positions, which are written back when it succeeds.
    // A refusal therefore leaves mapping and pins agreeing. The pixel positions of the pins do not
    // change.
    RunTransform([&](TextureMapping& m) {
        CUv pins[2] = {PinUv(0), PinUv(1)};
        if (!AlignMapping(m, pins, bVertical))
            return FALSE;
        for (int i = 0; i < 2; ++i) {
            m_pins[static_cast<size_t>(i)].u = static_cast<float>(pins[i].u);
            m_pins[static_cast<size_t>(i)].v = static_cast<float>(pins[i].v);
        }
        return TRUE;
    });
}

void CTxmView::ResetMapping()
{
    if (!IsShown() || m_pMapping == nullptr)
        return;
    m_dragCopy = *m_pMapping;
    CUndoManager* manager = GetCurrentUndoManager();
    // This outer group encloses the one CommitMapping opens, joining the removal of the old
    // mapping and the setting of the new one.
    if (manager != nullptr)
        manager->BeginGroup(IDS_UNDO_REMAP_TEXTURE);
    SetFaceMapping(*m_pFace, nullptr);
    // The old mapping has just been taken off the face, so the view must be refreshed before
    // m_pMapping is read again. The snapshot is then made equal to the new mapping, which is why
    // the commit needs TRUE: FALSE would find no difference and return.
    RefreshFace();
    if (m_pMapping != nullptr)
        m_dragCopy = *m_pMapping;
    CommitMapping(TRUE);
    if (manager != nullptr)
        manager->EndGroup();
    SendFaceHint();
    Redraw(FALSE);
}

void CTxmView::ClearTexture()
{
    if (!IsShown())
        return;
    m_hTexture = nullptr;
    m_nDragKind = kDragNone;
    ClearPins();
    {
        CUndoManager* manager = GetCurrentUndoManager();
        if (manager != nullptr)
            manager->BeginGroup(IDS_UNDO_REMOVE_TEXTURE);
        for (CFace* face : {m_pFaceCopy, m_pBackdrop}) {
            SetFaceTexture(*face, nullptr);
            SetFaceMapping(*face, nullptr);
        }
        {
            // A default unique_lock holds no mutex, so a missing node simply means no locking. The
            // inner scope releases the lock before the undo group closes and the hint goes out.
            CSceneNode* node = m_pNode.Get();
            std::unique_lock<std::recursive_mutex> lock;
            if (node != nullptr)
                lock = std::unique_lock(node->GetLock());
            SetFaceTexture(*m_pFace, nullptr);
            SetFaceMapping(*m_pFace, nullptr);
        }
        // The face no longer has a mapping, so the pointer into it must go before anything tests
        // it again.
        m_pMapping = nullptr;
        if (manager != nullptr)
            manager->EndGroup();
    }
    SendFaceHint();
    Redraw(FALSE);
}

void CTxmView::OnPanelRow(UINT nID)
{
    // The bit order matches the masks 1, 2 and 8 read in OnUpdateCommand. XOR toggles the row: a
    // mask of 1 becomes 3 when the colour row is switched on. An id not named here falls to bit 3.
    const int bit = nID == ID_TXM_SHOW_MASK ? 0 : nID == ID_TXM_SHOW_COLOR ? 1 : nID == ID_TXM_SHOW_TRANSPARENT_COLOR ? 2 : 3;
    m_wndPanel.m_nPanelMask ^= 1u << bit;
    m_wndPanel.RecalcLayout();
}

void CTxmView::OnProperties()
{
    OpenOptionsPage(kOptionsPageTextureMapper);
}

void CTxmView::OnUpdateCommand(CCmdUI* pCmdUI)
{
    // The pin counts required here repeat the tests in the command handlers, so a change to one
    // needs the same change in the other.
    const int pins = GetPinCount();
    const bool shown = IsShown();
    const uint32_t mask = m_wndPanel.m_nPanelMask;
    switch (pCmdUI->m_nID) {
    case ID_TXM_GROW:
    case ID_TXM_SHRINK: pCmdUI->Enable(shown && pins != 2); break;
    case ID_TXM_ALIGN_HORIZONTAL:
    case ID_TXM_ALIGN_VERTICAL:
    case ID_TXM_MIRROR: pCmdUI->Enable(shown && pins == 2); break;
    case ID_TXM_ORTHOGONALIZE: pCmdUI->Enable(shown && pins == 0); break;
    case ID_TXM_INVERT:
    case ID_TXM_ROTATE: pCmdUI->Enable(shown && pins == 1); break;
    case ID_TXM_RESET:
    case ID_TXM_CLEAR: pCmdUI->Enable(shown); break;
    case ID_TXM_SET_PIN: pCmdUI->Enable(shown && pins < 2 && m_ptContext.x >= 0 && m_ptContext.y >= 0); break;
    case ID_TXM_REMOVE_PIN: pCmdUI->Enable(shown && pins > 0); break;
    case ID_TXM_SHOW_MASK: pCmdUI->Enable(TRUE); pCmdUI->SetCheck((mask & 1) ? 1 : 0); break;
    case ID_TXM_SHOW_COLOR: pCmdUI->Enable(TRUE); pCmdUI->SetCheck((mask & 2) ? 1 : 0); break;
    case ID_TXM_SHOW_TRANSPARENT_COLOR: pCmdUI->Enable(FALSE); break;
    case ID_TXM_SHOW_MOTION: pCmdUI->Enable(TRUE); pCmdUI->SetCheck((mask & 8) ? 1 : 0); break;
    case ID_TXM_PROPERTIES: pCmdUI->Enable(TRUE); break;
    default: pCmdUI->ContinueRouting(); break;
    }
}
