#include "renderhost/RenderContext.h"

#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/SceneNode.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderKitList.h"
#include "renderhost/RenderMesh.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

void ToFloats(const CFrameF& f, float out[12])
{
    const CVector3F* parts[4] = {&f.O, &f.X, &f.Y, &f.Z};
    for (int i = 0; i < 4; ++i) {
        out[3 * i] = parts[i]->x;
        out[3 * i + 1] = parts[i]->y;
        out[3 * i + 2] = parts[i]->z;
    }
}

CFrameF IdentityFrameF()
{
    return ToFrameF(kIdentityFrame);
}

// Relative frames are computed in double: the float frame's inverse composition.
CFrameF RelativeF(const CFrameF& f, const CFrameF& ref)
{
    CFrameF out;
    RelativeFrameF(out, f, ref);
    return out;
}

// The same bytes: frames compared as their twelve floats' bits, so that a cached answer is
// exactly what the computation gives.
bool SameFrameBits(const CFrameF& a, const CFrameF& b)
{
    static_assert(sizeof(CFrameF) == 6 * sizeof(uint64_t));
    uint64_t x[6], y[6];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    // The origins differ first between objects, so a mismatch is mostly found at once.
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The plug-in's lock answers are checked before anything reads the buffer.
bool IsUsableFrame(const CFrameBits& f)
{
    return f.bits != nullptr && (f.bitsPerPixel == 8 || f.bitsPerPixel == 16 || f.bitsPerPixel == 24 ||
                                 f.bitsPerPixel == 32) &&
           f.width >= 1 && f.height >= 1 && int64_t(f.pitch) >= int64_t(f.width) * (f.bitsPerPixel / 8);
}

// The most the frame's axes stretch a length, or a little more: the root of the largest
// eigenvalue of their products' matrix, which lies within its largest row sum of magnitudes
// (Gershgorin). 1 for a turn, k for a turn scaled by k; widened for rounding.
double MostStretch(const CFrame& f)
{
    const double xx = Dot(f.X, f.X), yy = Dot(f.Y, f.Y), zz = Dot(f.Z, f.Z);
    const double xy = std::fabs(Dot(f.X, f.Y)), xz = std::fabs(Dot(f.X, f.Z)), yz = std::fabs(Dot(f.Y, f.Z));
    const double largest = std::max({xx + xy + xz, yy + xy + yz, zz + xz + yz});
    return std::sqrt(largest) * (1.0 + 1e-9);
}

} // namespace

CRenderContext::CRenderContext(CRenderKit& kit) : m_kit(kit), m_camera(IdentityFrameF())
{
    SetCamera(m_camera);
    m_pRenderer = static_cast<CPluginRenderer*>(kit.CreateObject(kRenderInterfaceRenderer));
    if (m_pRenderer != nullptr)
        m_pRenderer->SetFrontClip(-10.0f);
    kit.AddRef();
}

CRenderContext::~CRenderContext()
{
    ReleaseRenderObject(m_pLight);
    ReleaseRenderObject(m_pRenderer);
    m_kit.Release();
}

void CRenderContext::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    if (m_pRenderer != nullptr) {
        int w = width, h = height;
        m_pRenderer->SetSize(&w, &h, 0, 0, 1);
        // The size the renderer uses, as it wrote it back.
        m_viewWidth = w;
        m_viewHeight = h;
        UpdateViewSides();
    }
}

void CRenderContext::SetCamera(const CFrameF& camera)
{
    m_camera = camera;
    m_cameraWide = ToFrame(camera);
    // The identity in the camera's coordinates: the map from world to camera coordinates.
    m_cameraInverse = RelativeFrame(kIdentityFrame, ToFrame(camera));
    const CFrame& f = m_cameraInverse;
    m_cameraInverseStretch = MostStretch(f);
    m_cameraOriginSize = std::fabs(camera.O.x) + std::fabs(camera.O.y) + std::fabs(camera.O.z);
    m_cameraInverseValid = std::isfinite(m_cameraInverseStretch) && std::isfinite(LengthSquared(f.O)) &&
                           std::isfinite(m_cameraOriginSize);
}

bool CRenderContext::IsSphereOutsideView(const CFrame& model, const CVector3& centre, double radius) const
{
    const double fieldOfView = m_viewFieldOfView;
    if (!m_cameraInverseValid || !(fieldOfView > 0.0) || !(radius >= 0.0) || m_pRenderer == nullptr)
        return false;
    const CVector3 world = TransformPoint(centre, model);
    const CVector3 c = TransformPoint(world, m_cameraInverse);
    const double hf = m_viewSides.hf;
    // With s the distance along -Z, a point projects to u = W2 + x hf / s, v = H2 - y hf / s.
    // The inside of each plane is where its value is not negative.
    const CViewSides& sides = m_viewSides;
    const double s = -c.z;
    const double values[5] = {s - m_viewFrontClip, sides.left * s + c.x * hf, sides.right * s - c.x * hf,
                              sides.top * s - c.y * hf, sides.bottom * s + c.y * hf};
    // A centre inside every plane keeps some of the sphere inside each, whatever its radius.
    if (values[0] >= 0.0 && values[1] >= 0.0 && values[2] >= 0.0 && values[3] >= 0.0 && values[4] >= 0.0)
        return false;
    const double r = radius * ModelStretch(model) * m_cameraInverseStretch;
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r) || !std::isfinite(hf))
        return false;
    // The renderer works from float frames and vertices, each rounded within 2^-24 of its
    // size, the world's coordinates among them: its values differ from these by far less than
    // the room to spare.
    const double spare = 1e-5 * (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + std::fabs(world.x) +
                                 std::fabs(world.y) + std::fabs(world.z) + m_cameraOriginSize + r + m_viewFrontClip);
    const double reach = r + spare;
    return values[0] + reach < 0.0 || values[1] + sides.gradients[0] * reach < 0.0 ||
           values[2] + sides.gradients[1] * reach < 0.0 || values[3] + sides.gradients[2] * reach < 0.0 ||
           values[4] + sides.gradients[3] * reach < 0.0;
}

double CRenderContext::ModelStretch(const CFrame& model) const
{
    // The walk's objects mostly share their axes (turned alike, or not at all): the last
    // answer stands while the axes' bits are the same.
    uint64_t axes[9];
    static_assert(sizeof axes == sizeof m_stretchAxes);
    static_assert(offsetof(CFrame, Z) - offsetof(CFrame, X) == 6 * sizeof(double));
    std::memcpy(axes, &model.X, sizeof axes);
    bool same = true;
    for (int i = 0; i < 9; ++i)
        same &= axes[i] == m_stretchAxes[i];
    if (!same) {
        std::memcpy(m_stretchAxes, axes, sizeof axes);
        m_stretch = MostStretch(model);
    }
    return m_stretch;
}

void CRenderContext::UpdateViewSides()
{
    constexpr double kMargin = 2.0;
    const double w2 = m_viewWidth / 2;
    const double h2 = m_viewHeight / 2;
    CViewSides& sides = m_viewSides;
    sides.left = w2 + kMargin;
    sides.right = m_viewWidth + kMargin - w2;
    sides.top = h2 + kMargin;
    sides.bottom = m_viewHeight + kMargin - h2;
    // Not finite without a field of view: then nothing is told outside.
    const double hf = m_viewFieldOfView > 0.0 ? m_viewHeight / m_viewFieldOfView : HUGE_VAL;
    sides.hf = hf;
    sides.gradients[0] = std::hypot(sides.left, hf);
    sides.gradients[1] = std::hypot(sides.right, hf);
    sides.gradients[2] = std::hypot(sides.top, hf);
    sides.gradients[3] = std::hypot(sides.bottom, hf);
}

void CRenderContext::SetBackgroundColor(uint32_t colorref)
{
    const float rgb[3] = {(colorref & 0xFF) / 255.0f, ((colorref >> 8) & 0xFF) / 255.0f,
                          ((colorref >> 16) & 0xFF) / 255.0f};
    if (m_pRenderer != nullptr)
        m_pRenderer->SetBackground(rgb);
}

void CRenderContext::SetFieldOfView(float fieldOfView)
{
    m_viewFieldOfView = std::isfinite(fieldOfView) ? fieldOfView : 0.0;
    UpdateViewSides();
    if (m_pRenderer != nullptr)
        m_pRenderer->SetFieldOfView(fieldOfView);
}

void CRenderContext::SetFrontClip(float distance)
{
    // Only a distance in front of the eye counts; otherwise spheres are told by the eye's
    // plane alone.
    m_viewFrontClip = distance > 0.0f && std::isfinite(distance) ? double(distance) : 0.0;
    if (m_pRenderer != nullptr)
        m_pRenderer->SetFrontClip(-distance);
}

void CRenderContext::SetLight(const float direction[3], bool on)
{
    if (!on) {
        ReleaseRenderObject(m_pLight);
        m_pLight = nullptr;
        return;
    }
    if (m_pLight == nullptr) {
        m_pLight = static_cast<CPluginLight*>(m_kit.CreateObject(kRenderInterfaceLight));
        if (m_pLight == nullptr)
            return; // a kit without a kit object
        m_pLight->Setup(0);
    }
    float copy[3] = {direction[0], direction[1], direction[2]};
    m_pLight->SetDirection(copy);
}

void CRenderContext::BeginFrame()
{
    if (m_pRenderer == nullptr)
        return;
    m_pRenderer->BeginFrame(0x20D);
    m_pRenderer->StartDrawing();
    float frame[12];
    ToFloats(RelativeF(IdentityFrameF(), m_camera), frame);
    m_pRenderer->SetModelView(frame);
    if (m_pLight != nullptr)
        m_pLight->BeginFrame(m_pRenderer);
}

void CRenderContext::EndFrame(int depth)
{
    if (m_pRenderer == nullptr)
        return;
    if (m_pLight != nullptr)
        m_pLight->EndFrame(m_pRenderer);
    m_pRenderer->EndFrame(depth != 0 ? depth : GetRenderKitList().GetDisplayDepth());
}

void CRenderContext::SetModelFrame(const CFrameF& model)
{
    float frame[12];
    SetModelFrame(model, frame);
}

bool CRenderContext::SetModelFrame(const CFrameF& model, float modelView[12])
{
    if (m_pRenderer == nullptr)
        return false;
    ModelViewOf(model, modelView);
    m_pRenderer->SetModelView(modelView);
    return true;
}

void CRenderContext::SetModelView(const float modelView[12])
{
    if (m_pRenderer != nullptr)
        m_pRenderer->SetModelView(modelView);
}

void CRenderContext::ModelViewOf(const CFrameF& model, float out[12])
{
    if (m_modelViewCount != 0 && !SameFrameBits(m_cacheCamera, m_camera))
        m_modelViewCount = 0;
    ++m_modelViewClock;
    for (int i = 0; i < m_modelViewCount; ++i) {
        CModelViewEntry& entry = m_modelViews[i];
        if (SameFrameBits(entry.model, model)) {
            entry.lastUse = m_modelViewClock;
            std::memcpy(out, entry.modelView, sizeof entry.modelView);
            return;
        }
    }
    // RelativeF(IdentityFrameF(), RelativeF(m_camera, model)) with the camera widened once in
    // SetCamera and the identity, whose float values widen to themselves: the same operations
    // on the same values.
    const CFrameF cameraInModel = ToFrameF(RelativeFrame(m_cameraWide, ToFrame(model)));
    ToFloats(ToFrameF(RelativeFrame(kIdentityFrame, ToFrame(cameraInModel))), out);
    if (m_modelViewCount == 0)
        m_cacheCamera = m_camera;
    // A free entry, or else the one unused longest.
    int slot = m_modelViewCount;
    if (slot == kModelViewCacheSize) {
        slot = 0;
        for (int i = 1; i < kModelViewCacheSize; ++i)
            if (m_modelViews[i].lastUse < m_modelViews[slot].lastUse)
                slot = i;
    } else {
        ++m_modelViewCount;
    }
    CModelViewEntry& entry = m_modelViews[slot];
    entry.model = model;
    entry.lastUse = m_modelViewClock;
    std::memcpy(entry.modelView, out, sizeof entry.modelView);
}

bool CRenderContext::LockFrame(CFrameBits& frame)
{
    if (m_pRenderer == nullptr)
        return false;
    void* bits = nullptr;
    CFrameBits locked;
    if (m_pRenderer->LockFrame(&bits, &locked.pitch, &locked.width, &locked.height, &locked.bitsPerPixel) == 0)
        return false;
    m_pRenderer->UnlockFrame();
    locked.bits = bits;
    if (!IsUsableFrame(locked))
        return false;
    frame = locked;
    return true;
}

const void* CRenderContext::GetFrameBits()
{
    CFrameBits frame;
    return LockFrame(frame) ? frame.bits : nullptr;
}

bool CRenderContext::GetFrameBits(CFrameBits& frame)
{
    return LockFrame(frame);
}

void CRenderContext::Blit(QPainter& painter)
{
    if (m_pRenderer == nullptr)
        return;
    void* bits = nullptr;
    CFrameBits locked;
    if (m_pRenderer->LockFrame(&bits, &locked.pitch, &locked.width, &locked.height, &locked.bitsPerPixel) == 0)
        return; // nothing locked, nothing to unlock
    locked.bits = bits;
    if (IsUsableFrame(locked)) {
        const int pitch = locked.pitch, width = locked.width, height = locked.height, bpp = locked.bitsPerPixel;
        if (bpp != m_headerBits) {
            m_colorTable.clear();
            if (bpp == 8) {
                const CRenderKitPalette& palette = GetRenderKitList().GetPalette();
                m_colorTable.reserve(256);
                for (const CPaletteEntry& entry : palette.entries)
                    m_colorTable.push_back(qRgb(entry.red, entry.green, entry.blue));
            }
            m_headerBits = bpp;
            ++m_headerBuilds;
        }
        const QImage::Format format = bpp == 8    ? QImage::Format_Indexed8
                                      : bpp == 16 ? QImage::Format_RGB16
                                      : bpp == 24 ? QImage::Format_BGR888
                                                  : QImage::Format_RGB32;
        // Rows are stored bottom row first: they are copied top row first into an image kept
        // for the next frame, which the painter then draws untransformed (its plain copy, far
        // cheaper than drawing through a flipping transform).
        if (m_blitImage.width() != width || m_blitImage.height() != height || m_blitImage.format() != format)
            m_blitImage = QImage(width, height, format);
        if (!m_blitImage.isNull()) {
            const auto* rows = static_cast<const uchar*>(bits);
            const size_t rowBytes = (size_t(width) * size_t(bpp) + 7) / 8;
            for (int y = 0; y < height; ++y)
                std::memcpy(m_blitImage.scanLine(y), rows + size_t(height - 1 - y) * size_t(pitch), rowBytes);
            if (bpp == 8)
                m_blitImage.setColorTable(m_colorTable);
            painter.drawImage(0, 0, m_blitImage);
        }
    }
    m_pRenderer->UnlockFrame();
}

bool CRenderContext::RenderScene(QPainter* painter, CSceneNode& root, const CFrame& camera, int depth)
{
    SetCamera(ToFrameF(camera));
    BeginFrame();
    const bool waiting = RenderSubtree(root, kIdentityFrame);
    EndFrame(depth);
    if (painter != nullptr)
        Blit(*painter);
    return !waiting;
}

bool CRenderContext::RenderSubtree(CSceneNode& node, const CFrame& parentFrame)
{
    bool waiting = false;
    CFrame frame = parentFrame;
    const NodeType type = node.GetType();
    const bool placed = type == kNodePosit || type == kNodePicture;
    if (placed) {
        frame = ComposeFrames(static_cast<CPositNode&>(node).GetTransform(), parentFrame);
        SetModelFrame(ToFrameF(frame));
    }
    if (type == kNodeFaceset) {
        auto& faceset = static_cast<CFacesetNode&>(node);
        // A mesh of another kit is never drawn with this context's renderer: it is rebuilt.
        CRenderMesh* mesh = CRenderMesh::OnKit(faceset, m_kit);
        if (mesh != nullptr)
            mesh->Draw(*this);
        const CDeviceTextureLookup lookup = GetDeviceTextureLookup();
        if (lookup.isWaiting != nullptr)
            for (const CFace* face : faceset.GetFaces())
                if (face->m_appearance.GetTexture() != nullptr && lookup.isWaiting(face->m_appearance.GetTexture()))
                    waiting = true;
    }
    if (node.IsGroup()) {
        for (CSceneNode* child : static_cast<CGroupNode&>(node).GetChildren())
            if (RenderSubtree(*child, frame))
                waiting = true;
    }
    if (placed)
        SetModelFrame(ToFrameF(parentFrame));
    return waiting;
}

bool CRenderContext::ScreenToFaceUv(const CFace& face, const CFrame& nodeFrame, CScreenPos point, const CFrame& camera,
                                    float fieldOfView, float& u, float& v) const
{
    if (!face.m_pMapping)
        return false;
    const double dx = point.x - m_width / 2;
    const double dy = point.y - m_height / 2;
    const CVector3 r = camera.X * dx - camera.Y * dy - camera.Z * (m_height / double(fieldOfView));
    const CVector3 o = camera.O;
    CVector3 n;
    const double d = FaceNormalTransformed(face, n, nodeFrame);
    const double nr = Dot(n, r);
    // A ray parallel to the plane, or along it, meets no point of it.
    if (!(std::fabs(nr) > 1e-9 * Length(n) * Length(r)))
        return false;
    const double t = (d - Dot(n, o)) / nr;
    if (!std::isfinite(t))
        return false;
    const CVector3 p = o + r * t;
    const CVector3 local = InverseTransformPoint(p, nodeFrame);
    float fu, fv;
    if (!FaceUvFromPoint(face, local, fu, fv) || !std::isfinite(fu) || !std::isfinite(fv))
        return false;
    u = fu;
    v = fv;
    return true;
}

bool CRenderContext::FaceUvToScreen(const CFace& face, const CFrame& nodeFrame, float u, float v, const CFrame& camera,
                                    float fieldOfView, CScreenPos& result) const
{
    CVector3 local;
    if (!FacePointFromUv(face, u, v, local))
        return false;
    const CVector3 world = TransformPoint(local, nodeFrame);
    const CVector3 c = InverseTransformPoint(world, camera);
    if (!(c.z < 0.0))
        return false; // at or behind the eye
    const double k = m_height / (double(fieldOfView) * c.z);
    const double x = m_width / 2 + std::trunc(0.5 - c.x * k);
    const double y = m_height / 2 + std::trunc(0.5 + c.y * k);
    if (!(x >= double(INT_MIN) && x <= double(INT_MAX) && y >= double(INT_MIN) && y <= double(INT_MAX)))
        return false;
    result = {static_cast<int>(x), static_cast<int>(y)};
    return true;
}

CRenderContext* CreateRenderContext(int width, int height, float fieldOfView, uint32_t background)
{
    CRenderKit* kit = GetRenderKitList().GetCurrentKit();
    if (kit == nullptr)
        return nullptr;
    CRenderContext* context = kit->CreateContext();
    if (context == nullptr)
        return nullptr;
    context->SetSize(std::clamp(width, 1, 800), std::clamp(height, 1, 600));
    context->SetBackgroundColor(background);
    float f = fieldOfView;
    if (!(f >= 0.001f))
        f = 0.001f;
    if (f > 10.0f)
        f = 10.0f;
    context->SetFieldOfView(f);
    context->SetFrontClip(0.4f);
    const float light[3] = {0.2f, 0.8f, 0.6f};
    context->SetLight(light, true);
    return context;
}
