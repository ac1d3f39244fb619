/*
 * Shows one face of the document in a private scene, with a larger backdrop rectangle behind it
 * that repeats the texture, and writes edits back to the document's face. Hints arrive in OnUpdate
 * and lead to ShowFace, which fits the camera, builds the private faces and repaints, or to
 * ResetView, which empties the view. Panel edits and texture drops change the document's face
 * inside an undo group and then send a face hint through the document. FitCamera backs the camera
 * away from the face and keeps the unshifted origin in m_savedOrigin, which later steps restore
 * before they add a distance again.
 */
#include "texmap/TxmView.h"

#include "doc/KvaDoc.h"
#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/WinApp.h"
#include "res/ResourceFiles.h"
#include "res/resource.h"
#include "texmap/DefaultMapping.h"
#include "renderhost/RenderContext.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;
// Leaves 15 percent of slack around the face when the camera distance is worked out.
constexpr double kMargin = 1.15;
// Also serves as the fallback when the computed distance is zero, negative or not finite.
constexpr double kNoSceneDistance = 100.0;

UINT TextureLoadedMessage()
{
    // Registered once on first use; the listener that posts and the view's event() both ask here,
    // so they agree on the number.
    static const UINT message = RegisterWindowMessage("KVA_TextureLoaded");
    return message;
}

CFace* FaceAt(CSceneNode* node, int index)
{
    // The type check is what makes the static_cast below valid. Only negative indexes are refused
    // here; the upper end is left to GetAt.
    if (node == nullptr || node->GetType() != kNodeFaceset || index < 0)
        return nullptr;
    return static_cast<CFacesetNode*>(node)->GetFaces().GetAt(index);
}

CColorRGB ToRgb(COLORREF c)
{
    return {static_cast<uint8_t>(GetRValue(c)), static_cast<uint8_t>(GetGValue(c)), static_cast<uint8_t>(GetBValue(c))};
}

// One named undo group on the application's log, closed when the scope ends.
class CUndoGroupScope {
public:
    // The manager is looked up once and kept, so the group is closed on the same log that opened
    // it. Without a manager the edits still run, just ungrouped.
    explicit CUndoGroupScope(uint32_t nameId) : m_pManager(GetCurrentUndoManager())
    {
        if (m_pManager != nullptr)
            m_pManager->BeginGroup(nameId);
    }
    ~CUndoGroupScope()
    {
        if (m_pManager != nullptr)
            m_pManager->EndGroup();
    }
    // A copy would end the same group a second time.
    CUndoGroupScope(const CUndoGroupScope&) = delete;
    CUndoGroupScope& operator=(const CUndoGroupScope&) = delete;

private:
    CUndoManager* m_pManager;
};

} // namespace

// Joins the texture loader's listener list; on the loader's thread it only posts.
class CTxmView::CLoadedListener : public CTextureListener {
public:
    explicit CLoadedListener(CTxmView* pView) : m_pView(pView) {}
    void OnTextureLoaded(uintptr_t handle, uintptr_t) override
    {
        // Posting moves the work to the view's own thread, where event() compares the handle as a
        // plain number without touching the texture.
        PostMessage(m_pView, TextureLoadedMessage(), static_cast<WPARAM>(handle), 0);
    }

private:
    CTxmView* m_pView;
};

BEGIN_COMMAND_TABLE(CTxmView, CView)
    ON_COMMAND(ID_TXM_GROW, OnGrow)
    ON_COMMAND(ID_TXM_SHRINK, OnShrink)
    ON_COMMAND(ID_TXM_ORTHOGONALIZE, OnOrthogonalize)
    ON_COMMAND(ID_TXM_INVERT, OnInvert)
    ON_COMMAND(ID_TXM_ROTATE, OnRotate)
    ON_COMMAND(ID_TXM_MIRROR, OnMirror)
    ON_COMMAND(ID_TXM_ALIGN_HORIZONTAL, OnAlignHorizontal)
    ON_COMMAND(ID_TXM_ALIGN_VERTICAL, OnAlignVertical)
    ON_COMMAND(ID_TXM_RESET, ResetMapping)
    ON_COMMAND(ID_TXM_CLEAR, ClearTexture)
    ON_COMMAND(ID_TXM_SET_PIN, OnSetPin)
    ON_COMMAND(ID_TXM_REMOVE_PIN, OnRemovePin)
    ON_COMMAND_RANGE(ID_TXM_SHOW_MASK, ID_TXM_SHOW_MOTION, OnPanelRow)
    ON_COMMAND(ID_TXM_PROPERTIES, OnProperties)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TXM_FIRST, ID_TXM_LAST, OnUpdateCommand)
END_COMMAND_TABLE()

CTxmView::CTxmView()
{
    setFocusPolicy(Qt::StrongFocus);
    m_wndPanel.m_pView = this;
    InitResourceData();
    // One cursor is stored for each id in order, so id minus IDC_TXM_DRAG_FIRST is its index. A
    // missing resource still adds an entry, with an empty pixmap and hot spot 16, 16, to keep the
    // later indexes right.
    for (UINT id = IDC_TXM_DRAG_FIRST; id <= IDC_TXM_DRAG_PIN; ++id) {
        int hotX = 16, hotY = 16;
        const char* name = FindCursorResource(id, &hotX, &hotY);
        m_cursors.emplace_back(QPixmap(QString::fromLatin1(name != nullptr ? name : "")), hotX, hotY);
    }
    // The pin bitmap's left half is the AND mask: its white becomes transparency.
    const QImage bitmap = QImage(QString::fromLatin1(FindBitmapResource(IDB_TXM_PIN))).convertToFormat(QImage::Format_ARGB32);
    // The bitmap holds two 17 x 17 halves side by side, hence the 34. A smaller one leaves
    // m_pinImage null, and the pins then draw nothing.
    if (bitmap.width() >= 34 && bitmap.height() >= 17) {
        m_pinImage = bitmap.copy(17, 0, 17, 17);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x)
                if ((bitmap.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    m_pinImage.setPixel(x, y, 0);
    }
}

CTxmView::~CTxmView()
{
    // The loader holds a reference to the listener, so it has to be taken off the list before the
    // member is destroyed after this body.
    if (m_pListener)
        if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
            loader->RemoveListener(m_nListenerToken);
}

CKvaDoc* CTxmView::GetKvaDoc() const
{
    return dynamic_cast<CKvaDoc*>(GetDocument());
}

void CTxmView::EnsureListening()
{
    // Keeps the view from joining twice, since ShowFace calls this each time it runs. When the
    // cache is not a CTextureLoader nothing is stored, so the next call tries again.
    if (m_pListener)
        return;
    auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache());
    if (loader == nullptr)
        return;
    m_pListener = std::make_unique<CLoadedListener>(this);
    m_nListenerToken = loader->AddListener(*m_pListener);
}

void CTxmView::OnInitialUpdate()
{
    EnsureListening();
    CView::OnInitialUpdate();
    Redraw(TRUE);
}

BOOL CTxmView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The handler installed in the slot gets the command first; the view's own routing sees only
    // what it leaves.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

TextureHandle CTxmView::GetShownTexture() const
{
    return isVisible() && m_pFace != nullptr ? m_hTexture : nullptr;
}

float CTxmView::FieldOfView() const
{
    // This is the height divided by the scale, the same ratio MakeRenderContext passes on: 600
    // pixels at scale 300 give 2.0.
    return static_cast<float>(height() / m_dScale);
}

// ---- hints -----------------------------------------------------------------------------------

void CTxmView::RefreshFace()
{
    // FitCamera moves the origin back by the camera distance, so it must start from the saved one.
    // Starting from the shifted origin would push the camera further away at each refresh.
    m_camera.O = m_savedOrigin;
    CFrame camera = m_camera;
    FaceMapRecord record;
    record.pNode = m_pNode.Get();
    record.nFace = m_nFace;
    record.pFrame = &camera;
    record.value = m_dScale;
    // With the flag clear, ShowFace does not open the mapper when the view is hidden.
    record.bApply = 0;
    ShowFace(record);
}

void CTxmView::OnUpdate(CView*, LPARAM lHint, void* pHint)
{
    switch (lHint) {
    case kHintNewRoot:
        ResetView();
        break;
    case kHintStructure:
        // A null node with a face still set means the node is gone, so the raw face pointer must
        // not be used again. After the reset the next test finds no node and does nothing.
        if (m_pNode.Get() == nullptr && m_pFace != nullptr)
            ResetView();
        if (CSceneNode* node = m_pNode.Get(); node != nullptr && node->IsChanged()) {
            // Compares pointers only, as the old face may no longer exist. If the index now yields
            // another face, or none, the view empties; otherwise the same face was edited and is
            // shown afresh.
            if (FaceAt(node, m_nFace) != m_pFace)
                ResetView();
            else
                RefreshFace();
        }
        break;
    case kHintFaceAppearance:
        // The hint names a node and an index; it counts only if they resolve to the very face
        // shown here.
        if (const auto* ref = static_cast<const FaceRef*>(pHint);
            ref != nullptr && m_pFace != nullptr && FaceAt(ref->pNode, ref->nFace) == m_pFace)
            RefreshFace();
        break;
    case kHintFaceTextureDrop:
        if (pHint != nullptr)
            OnFaceTextured(*static_cast<const FaceMapRecord*>(pHint));
        break;
    case kHintMapFace:
        if (pHint != nullptr)
            ShowFace(*static_cast<const FaceMapRecord*>(pHint));
        break;
    case kHintRenderEngine:
        OnRendererChanged();
        break;
    default:
        break;
    }
}

void CTxmView::ShowFace(const FaceMapRecord& record)
{
    EnsureListening();
    // A running drag is ended before the face and mapping pointers change under it.
    if (m_nDragKind != kDragNone)
        EndDrag();
    m_pFace = nullptr;
    m_pNode = record.pNode;
    m_nFace = record.nFace;
    CFace* face = FaceAt(record.pNode, record.nFace);
    if (face == nullptr) {
        ResetView();
        return;
    }
    m_pFace = face;
    if (face->m_appearance.GetTexture() != nullptr)
        MakeDefaultMapping(*face, record.pFrame);
    // Fetched after the default mapping has been made, so that it points at the mapping the face
    // now owns.
    m_pMapping = face->m_pMapping.get();
    // The order matters: BuildPreview needs the camera, scale and extent set here, both for the
    // render context and for the backdrop's corners.
    FitCamera(record);
    BuildPreview();
    if (isVisible())
        Redraw(m_pScene == nullptr);
    else if (record.bApply)
        if (auto* frame = dynamic_cast<CCmdTarget*>(AfxGetMainWnd()))
            AfxDispatchCommand(frame, ID_VIEW_TEXTURE_MAPPER);
}

void CTxmView::ResetView()
{
    if (m_nDragKind != kDragNone)
        EndDrag();
    m_nDragKind = kDragNone;
    m_pContext.reset();
    // Owns both private faces, so m_pFaceCopy and m_pBackdrop below have to be cleared along with
    // it.
    m_pScene.reset();
    m_pNode = nullptr;
    m_nFace = 0;
    m_pFace = nullptr;
    m_pFaceCopy = nullptr;
    m_pBackdrop = nullptr;
    m_hTexture = nullptr;
    m_dScale = 300.0;
    m_camera = kIdentityFrame;
    m_savedOrigin = kZeroVector;
    m_extent = kZeroVector;
    m_pMapping = nullptr;
    ClearPins();
    m_wndPanel.m_wndColor.Reset();
    m_wndPanel.m_wndMask.Reset();
    m_wndPanel.m_wndMotion.Reset();
    if (isVisible())
        Redraw(TRUE);
}

// Only x and y are widened over the vertices; z in both results stays that of the first vertex,
// which BuildBackdrop uses as the face's depth. A face without vertices gives zeros.
void CTxmView::FaceBounds(CVector3& minimum, CVector3& maximum) const
{
    minimum = maximum = kZeroVector;
    if (m_pFace == nullptr || m_pFace->m_outer.GetVertexCount() == 0)
        return;
    const CVector3* vertices = m_pFace->m_outer.GetVertices();
    minimum = maximum = InverseTransformPoint(vertices[0], m_camera);
    for (int i = 1; i < m_pFace->m_outer.GetVertexCount(); ++i) {
        const CVector3 p = InverseTransformPoint(vertices[i], m_camera);
        minimum.x = std::min(minimum.x, p.x);
        minimum.y = std::min(minimum.y, p.y);
        maximum.x = std::max(maximum.x, p.x);
        maximum.y = std::max(maximum.y, p.y);
    }
}

// Needs m_extent up to date. For an extent of 200 x 100 in a 400 x 400 client at scale 300, the
// ratios are 0.5 and 0.25, so the distance is 0.5 * 300 * 1.15 = 172.5.
double CTxmView::CameraDistance(int cx, int cy) const
{
    if (cx <= 0 || cy <= 0)
        return kNoSceneDistance;
    // The larger of the two limits; a face with no extent at all (or none that is finite)
    // stands at the distance of a view without a face.
    const double d = std::max(m_extent.x / cx, m_extent.y / cy) * m_dScale * kMargin;
    return std::isfinite(d) && d > 0.0 ? d : kNoSceneDistance;
}

void CTxmView::FitCamera(const FaceMapRecord& record)
{
    m_camera = record.pFrame != nullptr ? *record.pFrame : kIdentityFrame;
    // Saved before the shift along Z below, since resizing and refreshing both start again from
    // this point.
    m_savedOrigin = m_camera.O;
    // A zero, negative or non-finite scale would spoil the divisions by it, so the default of 300
    // replaces it.
    m_dScale = std::isfinite(record.value) && record.value > 0.0 ? record.value : 300.0;
    CVector3 minimum, maximum;
    FaceBounds(minimum, maximum);
    // Must be set before CameraDistance is called, which reads it.
    m_extent = {maximum.x - minimum.x, maximum.y - minimum.y, 0.0};
    if (width() > 0 && height() > 0)
        m_camera.O += m_camera.Z * CameraDistance(width(), height());
    // The pins were placed for the previous view, so they do not carry over to a newly fitted one.
    ClearPins();
}

void CTxmView::MakeRenderContext(int cx, int cy, double distance)
{
    m_pContext.reset(CreateRenderContext(cx, cy, static_cast<float>(cy / m_dScale), kWhite));
    if (!m_pContext)
        return;
    // The context is made clamped; the camera and the pins work at the real client size.
    m_pContext->SetSize(cx, cy);
    // The near plane sits at a tenth of the distance to the face: 17.25 for a distance of 172.5.
    m_pContext->SetFrontClip(static_cast<float>(distance * 0.1));
}

void CTxmView::BuildPreview()
{
    m_pContext.reset();
    if (width() > 0 && height() > 0)
        MakeRenderContext(width(), height(), CameraDistance(width(), height()));
    m_pScene.reset();
    // Both pointed into the scene just destroyed.
    m_pFaceCopy = m_pBackdrop = nullptr;
    if (m_pFace == nullptr)
        return;
    const CFace& face = *m_pFace;
    m_pScene = std::make_unique<CFacesetNode>();
    // The backdrop is added before the face copy; the scene owns both, and the members only keep
    // plain pointers to them.
    m_pBackdrop = m_pScene->AddFace(std::make_unique<CFace>());
    m_pFaceCopy = m_pScene->AddFace(CloneFace(face));
    const CFaceAppearance& look = face.m_appearance;
    m_hTexture = look.GetTexture();
    m_wndPanel.m_wndColor.SetColor(RGB(look.color.r, look.color.g, look.color.b));
    m_wndPanel.m_wndMotion.SetMotion(GetFaceMotionU(face), GetFaceMotionV(face), face.m_motion2 != 0);
    m_wndPanel.m_wndMask.SetMask(look.maskOn ? look.mask.data() : nullptr);

    CFace& backdrop = *m_pBackdrop;
    // Gives the backdrop its four corners even when the window has no size yet; resizeEvent places
    // them later through BuildBackdrop.
    backdrop.m_outer.m_vertices.assign(4, kZeroVector);
    if (width() > 0 && height() > 0)
        BuildBackdrop(width(), height());
    ::SetFaceColor(backdrop, look.color);
    SetFaceTexture(backdrop, AddTextureRef(look.GetTexture()));
    if (look.color2On)
        ::SetFaceColor2(backdrop, look.color2);
    CFaceMask mask;
    // A pixel of the backdrop shows only where both the pattern and the face's own mask have a
    // bit: 0x88 with a mask byte of 0xF0 leaves 0x80.
    for (size_t i = 0; i < 8; ++i)
        mask[i] = look.maskOn ? static_cast<uint8_t>(kBackdropPattern[i] & look.mask[i]) : kBackdropPattern[i];
    SetFaceMask(backdrop, mask);
    SetFaceExtra(backdrop, look.extra1, look.extra2);
    // The backdrop gets its own copy of the mapping, so its repeated texture lines up with the
    // face while the document's mapping stays unshared.
    if (face.m_pMapping)
        SetFaceMapping(backdrop, std::make_unique<TextureMapping>(*face.m_pMapping));
}

void CTxmView::BackdropFactors(const CVector3& extent, double scale, int cx, int cy, int& kx, int& ky)
{
    // Multiples that would not fit the integers (a face many thousand times wider than tall)
    // stop at a bound that still covers any window.
    auto factor = [](double ratio) {
        // Twice the ratio, cut to a whole number, plus one: a ratio of 4 gives 9, and one below
        // 0.5 gives 1.
        const double k = std::trunc(2.0 * ratio) + 1.0;
        return std::isfinite(k) && k < 1e6 ? static_cast<int>(k) : 1000000;
    };
    // Both multiples start at 2 and at most one is replaced. An extent of 400 x 100 in a square
    // client is limited by its width, so kx stays 2 and ky becomes 9, filling the empty space
    // above and below.
    kx = ky = 2;
    if (cx <= 0 || cy <= 0)
        return;
    const double a = extent.y / cy * scale * kMargin;
    const double b = extent.x / cx * scale * kMargin;
    if (b > a) {
        // A flat extent would divide by zero, so its multiple stays 2.
        if (extent.y > 0.0)
            ky = factor(extent.x / extent.y * (double(cy) / cx));
    } else if (extent.x > 0.0) {
        kx = factor(extent.y / extent.x * (double(cx) / cy));
    }
}

void CTxmView::BuildBackdrop(int cx, int cy)
{
    if (m_pBackdrop == nullptr)
        return;
    CVector3 minimum, maximum;
    FaceBounds(minimum, maximum);
    m_extent = {maximum.x - minimum.x, maximum.y - minimum.y, 0.0};
    // One percent of the larger extent, used to set the backdrop slightly behind the face so the
    // two do not share a plane.
    const double m = std::max(m_extent.x, m_extent.y) * 0.01;
    int kx, ky;
    BackdropFactors(m_extent, m_dScale, cx, cy, kx, ky);
    // The camera stands on the positive Z side of the face, so a smaller z is farther away.
    const double z = minimum.z - m;
    const CVector3 corners[4] = {{kx * minimum.x, ky * minimum.y, z},
                                 {kx * maximum.x, ky * minimum.y, z},
                                 {kx * maximum.x, ky * maximum.y, z},
                                 {kx * minimum.x, ky * maximum.y, z}};
    std::vector<CVector3>& vertices = m_pBackdrop->m_outer.m_vertices;
    vertices.resize(4);
    // The corners were worked out in camera coordinates and go back to scene coordinates through
    // the same camera that FaceBounds used.
    for (int i = 0; i < 4; ++i)
        vertices[i] = TransformPoint(corners[i], m_camera);
}

void CTxmView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    const int cx = width(), cy = height();
    if (cx == 0 || cy == 0)
        return;
    m_pContext.reset();
    double d = kNoSceneDistance;
    if (m_pScene) {
        // Restores the unshifted origin first, otherwise every resize would add its distance to
        // the last one.
        m_camera.O = m_savedOrigin;
        d = CameraDistance(cx, cy);
        m_camera.O += m_camera.Z * d;
        BuildBackdrop(cx, cy);
    }
    MakeRenderContext(cx, cy, d);
    // Has to follow both BuildBackdrop and MakeRenderContext, because the pins are projected with
    // the new context onto the new backdrop.
    RepositionPins(cx, cy);
    Redraw(FALSE);
}

void CTxmView::RepositionPins(int cx, int cy)
{
    if (m_pContext == nullptr || m_pBackdrop == nullptr)
        return;
    // A pin is tied to its texture coordinates, and its client point is recomputed from them. The
    // backdrop is used because it reaches beyond the face. If the projection fails, the pin keeps
    // its old point.
    for (CTxmPin& pin : m_pins) {
        CScreenPos pos;
        if (m_pContext->FaceUvToScreen(*m_pBackdrop, kIdentityFrame, pin.u, pin.v, m_camera,
                                       static_cast<float>(cy / m_dScale), pos)) {
            pin.x = pos.x;
            pin.y = pos.y;
        }
    }
    (void)cx;
}

void CTxmView::OnRendererChanged()
{
    // Only the context is rebuilt. The scene and camera stay, so the distance is needed just for
    // the near plane.
    m_pContext.reset();
    if (width() > 0 && height() > 0)
        MakeRenderContext(width(), height(), m_pScene ? CameraDistance(width(), height()) : kNoSceneDistance);
    m_wndPanel.m_wndColor.Redraw(FALSE);
    Redraw(FALSE);
}

void CTxmView::OnFaceTextured(const FaceMapRecord& record)
{
    CFace* target = FaceAt(record.pNode, record.nFace);
    if (target == nullptr)
        return;
    // The senders set the flag only while a textured face is shown; without one the flag is
    // taken as clear.
    if (!record.bApply || m_pFace == nullptr || m_pFaceCopy == nullptr || !m_pFaceCopy->m_pMapping) {
        // A mapping the face already has is kept.
        if (!target->m_pMapping)
            MakeDefaultMapping(*target, nullptr);
        return;
    }
    const CFaceAppearance& look = m_pFace->m_appearance;
    if (look.color2On)
        ::SetFaceColor2(*target, look.color2);
    else
        ClearFaceColor2(*target);
    if (look.maskOn)
        SetFaceMask(*target, look.mask);
    else
        ClearFaceMask(*target);
    SetFaceExtra(*target, look.extra1, look.extra2);
    SetFaceMotion(*target, m_pFace->m_motion[0], m_pFace->m_motion[1]);
    SetFaceMotion2(*target, m_pFace->m_motion2);
    CFrame shownCamera = m_camera;
    // Uses the origin before the back-off, as the distance depends on the window size and is no
    // part of the mapping.
    shownCamera.O = m_savedOrigin;
    const CFrame targetCamera = record.pFrame != nullptr ? *record.pFrame : kIdentityFrame;
    // If no fitted mapping comes back, the target keeps the one it has.
    if (std::unique_ptr<TextureMapping> fitted =
            BuildFittedMapping(*m_pFaceCopy->m_pMapping, shownCamera, *target, targetCamera))
        SetFaceMapping(*target, std::move(fitted));
}

bool CTxmView::event(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(TextureLoadedMessage())) {
        const auto* message = static_cast<CMessageEvent*>(event);
        // Messages for other textures are consumed without a repaint.
        if (m_hTexture != nullptr && message->wParam == reinterpret_cast<WPARAM>(m_hTexture))
            Redraw(FALSE);
        return true;
    }
    // Once the grab or the window's activation is lost, the button release may never arrive, so
    // the drag is ended here. The event still goes on to the base class.
    if (m_bGrabbed && (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate))
        EndDrag();
    return CView::event(event);
}

// ---- drawing ---------------------------------------------------------------------------------

void CTxmView::Redraw(BOOL)
{
    repaint();
}

void CTxmView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnDraw(painter);
}

void CTxmView::OnDraw(QPainter& painter)
{
    // Without a context the client is just white, but pins are still drawn if a face is shown.
    if (!m_pScene || !m_pContext) {
        painter.fillRect(rect(), Qt::white);
        if (m_pScene)
            DrawPins(painter);
        return;
    }
    {
        // The two faces are converted afresh on every paint.
        std::lock_guard lock(m_pScene->GetLock());
        // Drops the converted data under the scene's lock, so edits made to the private faces show
        // in this paint.
        m_pScene->SetRenderData(nullptr, nullptr);
    }
    // A texture still loading is drawn when "KVA_TextureLoaded" brings its handle: the paint
    // renders once and never waits for the loader.
    m_pContext->RenderScene(&painter, *m_pScene, m_camera, 0);
    DrawPins(painter);
}

void CTxmView::DrawPins(QPainter& painter)
{
    if (m_pins.size() == 2) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The wide light line goes first and the narrower dark one over it, which leaves a light
        // edge on both sides. The pins are drawn last, on top of the line's ends.
        painter.setPen(QPen(palette().color(QPalette::Light), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(m_pins[0].x, m_pins[0].y, m_pins[1].x, m_pins[1].y);
        painter.setPen(QPen(palette().color(QPalette::Shadow), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(m_pins[0].x, m_pins[0].y, m_pins[1].x, m_pins[1].y);
    }
    for (const CTxmPin& pin : m_pins)
        painter.drawImage(pin.x - kPinHalf, pin.y - kPinHalf, m_pinImage);
}

// ---- the panel's edits -----------------------------------------------------------------------

void CTxmView::SendFaceHint()
{
    // The reference lives on the stack, so receivers may use it only during the call.
    FaceRef ref{m_pNode.Get(), m_nFace};
    if (CKvaDoc* doc = GetKvaDoc())
        doc->UpdateAllViewsEx(this, kHintFaceAppearance, &ref);
}

void CTxmView::SetFaceColor(COLORREF colour)
{
    if (m_pFace == nullptr || m_pFaceCopy == nullptr)
        return;
    const CColorRGB rgb = ToRgb(colour);
    {
        // The inner scope closes the undo group before the hint goes out.
        CUndoGroupScope group(IDS_UNDO_SET_COLOR);
        ::SetFaceColor(*m_pFaceCopy, rgb);
        ::SetFaceColor(*m_pBackdrop, rgb);
        ::SetFaceColor(*m_pFace, rgb);
    }
    SendFaceHint();
    Redraw(FALSE);
}

void CTxmView::SetTransparencyMask(const uint8_t mask[8])
{
    if (m_pFace == nullptr || m_pFaceCopy == nullptr)
        return;
    CFaceMask faceMask, backdropMask;
    for (size_t i = 0; i < 8; ++i) {
        faceMask[i] = mask[i];
        // Same rule as in BuildPreview: a mask byte of 0x0F with pattern byte 0x88 gives 0x08 on
        // the backdrop, while the face copy takes the full 0x0F.
        backdropMask[i] = static_cast<uint8_t>(mask[i] & kBackdropPattern[i]);
    }
    SetFaceMask(*m_pFaceCopy, faceMask);
    {
        CUndoGroupScope group(IDS_UNDO_SET_MASK);
        SetFaceMask(*m_pBackdrop, backdropMask);
        SetFaceMask(*m_pFace, faceMask);
    }
    SendFaceHint();
    Redraw(FALSE);
}

void CTxmView::SetMovingTexture(float u, float v, BOOL bRunning)
{
    if (m_pFace == nullptr)
        return;
    {
        // Both the speeds and the running flag go into one group, so a single undo takes them back
        // together. Only the document's face is written here.
        CUndoGroupScope group(IDS_UNDO_SET_MOVING_TEXTURE);
        SetFaceMotionSpeeds(*m_pFace, u, v);
        SetFaceMotion2(*m_pFace, bRunning ? 1 : 0);
    }
    SendFaceHint();
    Redraw(FALSE);
}

// ---- drops ---------------------------------------------------------------------------------

int CTxmView::OnQueryDrop(const QPoint&, CDragImage* pDrag)
{
    return pDrag != nullptr && pDrag->GetKind() == kDropTexture && m_pFace != nullptr ? DROP_COPY : DROP_REFUSED;
}

void CTxmView::OnDoDrop(const QPoint&, CDragImage* pDrag)
{
    // Checks the kind and the face again and also ignores a drag that started in this view.
    if (pDrag == nullptr || pDrag->GetKind() != kDropTexture || pDrag->GetSource() == this || m_pFace == nullptr)
        return;
    OnTextureDrop(pDrag->GetPath());
    // The drag image is suspended during the repaint and resumed once the new texture is on the
    // screen.
    pDrag->Suspend();
    repaint();
    pDrag->Resume();
}

void CTxmView::OnTextureDrop(const QString& path)
{
    if (m_pFace == nullptr || m_pFaceCopy == nullptr || m_pBackdrop == nullptr)
        return;
    const std::string name = path.toStdString();
    TextureHandle handle = GetTextureCache().Acquire(name, std::nullopt);
    {
        CUndoGroupScope group(IDS_UNDO_SET_TEXTURE);
        // Only a face without a texture gets a default mapping; one that already has a texture
        // keeps its mapping under the new picture.
        if (m_pFace->m_appearance.GetTexture() == nullptr) {
            MakeDefaultMapping(*m_pFace, nullptr);
            // The mapping may be a new object, so the pointer is fetched again before it is copied
            // to the private faces.
            m_pMapping = m_pFace->m_pMapping.get();
            if (m_pMapping != nullptr) {
                SetFaceMapping(*m_pFaceCopy, std::make_unique<TextureMapping>(*m_pMapping));
                SetFaceMapping(*m_pBackdrop, std::make_unique<TextureMapping>(*m_pMapping));
            }
        }
        // Each of the three faces holds its own reference: the backdrop takes the one from
        // Acquire, and the other two get one added.
        SetFaceTexture(*m_pBackdrop, handle);
        SetFaceTexture(*m_pFaceCopy, AddTextureRef(handle));
        CSceneNode* node = m_pNode.Get();
        // Declared outside the test so that it stays locked while the document's face changes.
        // Being declared after the undo group, it is released before the group ends.
        std::unique_lock<std::recursive_mutex> lock;
        if (node != nullptr)
            lock = std::unique_lock(node->GetLock());
        SetFaceTexture(*m_pFace, AddTextureRef(handle));
    }
    SendFaceHint();
    // From here on, event() recognises the loaded message for the new texture.
    m_hTexture = handle;
}

// ---- context menu ----------------------------------------------------------------------------

void CTxmView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool fromMouse = event->reason() == QContextMenuEvent::Mouse;
    TrackContextMenu(POINT{event->pos().x(), event->pos().y()}, fromMouse ? TRUE : FALSE);
}

void CTxmView::TrackContextMenu(POINT client, BOOL bFromMouse)
{
    std::unique_ptr<QMenu> bar = LoadMenu(IDR_MENU_TXM_CONTEXT);
    const std::vector<CMenuItemTemplate>* pinItems = FindMenuResource(IDR_MENU_TXM_PIN);
    // The pin menu needs two entries, since either index 0 or 1 is used below; anything less shows
    // no menu.
    if (!bar || bar->actions().isEmpty() || bar->actions().first()->menu() == nullptr || pinItems == nullptr
        || pinItems->empty() || pinItems->front().items.size() < 2)
        return;
    QMenu* menu = bar->actions().first()->menu();
    const std::vector<CMenuItemTemplate>& pin = pinItems->front().items;
    int nHit = -1;
    if (bFromMouse) {
        // The index tells whether a pin was hit: it starts at -1 and is kept in m_nContextPin for
        // the pin commands.
        HitTestPin(client, nHit);
        m_nContextPin = nHit;
        if (nHit < 0)
            m_ptContext = client;
    } else {
        // A menu opened without the mouse appears at the client's top left corner, and -1, -1
        // records that there is no clicked point.
        client = {0, 0};
        m_ptContext = {-1, -1};
    }
    // The first entry depends on what was clicked: the second template item on a pin, the first
    // one elsewhere. Its text and command id are both replaced, so the label and the action agree.
    const CMenuItemTemplate& item = pin[nHit >= 0 ? 1 : 0];
    QAction* first = menu->actions().first();
    first->setText(item.text);
    SetCommandId(first, item.nID);
    menu->setDefaultAction(first);
    auto* frame = dynamic_cast<CCmdTarget*>(AfxGetMainWnd());
    // Commands go to the main window when it can route them, else straight to this view. The menu
    // belongs to bar, which therefore has to live until this call returns.
    TrackPopupMenu(menu, mapToGlobal(QPoint(client.x, client.y)), frame != nullptr ? frame : this);
}
