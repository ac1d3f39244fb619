/*
 * Measures, frames and renders the small 3D previews of scenes, objects and shapes, and keeps
 * their item records. A set-up function places the camera, for scenes and objects after
 * ComputeBounds has measured the tree; PrepareContext then takes over the field of view, and
 * Render draws. For moving previews a step function changes the camera before each frame. The
 * steps share one program-wide motion state, so the zoom direction and sway carry on from one
 * preview to the next.
 */
#include "gallery/ScenePreview.h"

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "platform/StringTable.h"
#include "platform/base/BinaryIo.h"
#include "renderhost/RenderContext.h"
#include "res/resource.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

SceneItemData::~SceneItemData()
{
    delete KeptRoot;
}

ShapeItemData::ShapeItemData() : pShape(new CShapeDescription())
{
}

ShapeItemData::~ShapeItemData()
{
    // Gives up the item's own reference; the description lives on while others hold one.
    if (pShape != nullptr)
        pShape->Release();
}

void WriteSceneItemRecord(const SceneItemData& data, CBinaryWriter& out)
{
    out.WriteU32(0);
    out.WriteU32(0);
    out.WriteI32(data.FileSize);
    out.WriteI32(data.FaceCount);
    out.WriteI32(data.SubobjectCount);
}

void ReadSceneItemRecord(SceneItemData& data, CBinaryReader& in)
{
    // Checked before the first change to data, so a short record leaves the item as it was.
    in.RequireElements(1, kSceneItemRecordSize);
    // Passes over the two pointer words, which mean nothing in a file.
    in.Skip(8);
    data.FileSize = in.ReadI32();
    data.FaceCount = in.ReadI32();
    data.SubobjectCount = in.ReadI32();
    // The kept scene belongs to the item's former state, so its render count starts again as well.
    delete data.KeptRoot;
    data.KeptRoot = nullptr;
    data.LoadKit = nullptr;
    data.nKeptRenders = 0;
}

QString SceneItemInfoText(const SceneItemData* data)
{
    if (data == nullptr || data->FileSize <= 0)
        return {};
    // Size in tenths of a K, in 64 bits because ten times a large file size overflows 32. 1536
    // bytes give 15, which is below 20 and shows as 1 and 5; from 2K on only the whole part is
    // shown.
    const int64_t tenths = int64_t{data->FileSize} * 10 / 1024;
    const bool small = tenths < 20;
    const bool subobjects = data->SubobjectCount > 0;
    const UINT id = small ? (subobjects ? IDS_GALLERY_SCENE_INFO_SMALL : IDS_GALLERY_SCENE_INFO_SMALL_NONE)
                          : (subobjects ? IDS_GALLERY_SCENE_INFO : IDS_GALLERY_SCENE_INFO_NONE);
    // The numbers are written in plain digits, whatever the locale, in the format's order.
    std::vector<int64_t> values{tenths / 10};
    if (small)
        values.push_back(tenths % 10);
    values.push_back(data->FaceCount);
    if (subobjects)
        values.push_back(data->SubobjectCount);
    const QString format = LoadString(id);
    QString text;
    size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        qsizetype j = i + 1;
        // Passes over length letters and widths, so "%d", "%ld" and "%1d" are all placeholders.
        // The width itself has no effect.
        while (format[i] == QLatin1Char('%') && j < format.size()
               && (format[j] == QLatin1Char('l') || format[j].isDigit()))
            ++j;
        if (format[i] == QLatin1Char('%') && j < format.size() && format[j] == QLatin1Char('d')) {
            // A format with more placeholders than values shows 0 for the surplus.
            text += QString::number(next < values.size() ? values[next] : 0);
            ++next;
            i = j;
        } else {
            text += format[i];
        }
    }
    return text;
}

CScenePreview::~CScenePreview()
{
    // Both roots are deleted here, so they must be two separate trees.
    delete RenderContext;
    delete TexturedRoot;
    delete Root;
}

namespace {

struct BoundsWalk {
    bool started = false;
    CVector3 low{0, 0, 0};
    CVector3 high{0, 0, 0};
    int32_t faces = 0;
    int32_t subobjects = 0;

    void Add(const CVector3& p)
    {
        // One NaN or infinity would spoil the box for good, so the whole point is dropped.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        if (!started) {
            low = high = p;
            started = true;
            return;
        }
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }

    void Walk(const CSceneNode& node, const CFrame& parentFrame)
    {
        // Each node works on its own copy, so a transform reaches its descendants but not its
        // siblings.
        CFrame frame = parentFrame;
        const NodeType type = node.GetType();
        if (type == kNodePosit || type == kNodePicture) {
            ++subobjects;
            frame = ComposeFrames(static_cast<const CPositNode&>(node).GetTransform(), parentFrame);
        }
        if (type == kNodeFaceset) {
            for (const CFace* face : static_cast<const CFacesetNode&>(node).GetFaces()) {
                ++faces;
                const CVector3* vertices = face->m_outer.GetVertices();
                for (int32_t i = 0; i < face->m_outer.GetVertexCount(); ++i)
                    Add(TransformPoint(vertices[i], frame));
            }
        }
        if (node.IsGroup())
            for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
                Walk(*child, frame);
    }
};

bool FiniteVector(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void CScenePreview::ComputeBounds()
{
    BoundsWalk walk;
    if (Root != nullptr)
        walk.Walk(*Root, kIdentityFrame);
    // The counts are stored even when no vertex was usable; only the box then keeps its earlier
    // values.
    FaceCount = walk.faces;
    SubobjectCount = walk.subobjects;
    if (!walk.started)
        return;
    const CVector3 center = (walk.low + walk.high) * 0.5;
    // Height runs along y, so the extent is the wider of the two horizontal sides.
    const double extent = std::max(walk.high.x - walk.low.x, walk.high.z - walk.low.z);
    const double height = walk.high.y - walk.low.y;
    if (FiniteVector(center))
        Center = center;
    // A flat or single-point scene keeps the former value, which stays above zero; StepSceneFrame
    // divides by Extent.
    if (std::isfinite(extent) && extent > 0)
        Extent = extent;
    if (std::isfinite(height) && height > 0)
        Height = height;
}

bool CScenePreview::PrepareContext(int width, int height, uint32_t background)
{
    width = std::clamp(width, 1, 800);
    height = std::clamp(height, 1, 600);
    // The first call passes everything to the new context. Later calls have to repeat all three
    // settings, because the camera set-up may have changed the field of view since.
    if (RenderContext == nullptr) {
        RenderContext = CreateRenderContext(width, height, static_cast<float>(FieldOfView), background);
        return RenderContext != nullptr;
    }
    RenderContext->SetSize(width, height);
    RenderContext->SetFieldOfView(static_cast<float>(FieldOfView));
    RenderContext->SetBackgroundColor(background);
    return true;
}

bool CScenePreview::Render(QPainter* painter, CSceneNode& root)
{
    // Without a context nothing is drawn and no texture is waited for, hence true.
    if (RenderContext == nullptr)
        return true;
    // Held for the whole rendering, so that code taking the same lock cannot change the tree
    // meanwhile.
    std::lock_guard lock(root.GetLock());
    return RenderContext->RenderScene(painter, root, Camera, 32);
}

CPreviewMotion& PreviewMotion()
{
    static CPreviewMotion motion;
    return motion;
}

const CCameraNode* FindFirstCamera(const CSceneNode& root)
{
    if (root.GetType() == kNodeCamera)
        return static_cast<const CCameraNode*>(&root);
    if (root.IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode&>(root).GetChildren())
            if (const CCameraNode* camera = FindFirstCamera(*child))
                return camera;
    return nullptr;
}

namespace {

// A camera frame that holds a value that is not finite is replaced by the computed one.
bool FiniteFrame(const CFrame& f)
{
    return FiniteVector(f.O) && FiniteVector(f.X) && FiniteVector(f.Y) && FiniteVector(f.Z);
}

CFrame ComputedSceneCamera(const CScenePreview& preview)
{
    // The distance follows the tighter of two limits. With the defaults, 3000 / 7 is about 429 and
    // 5 * 400 / 9 about 222, so d is 222 / 0.375, about 593.
    const double d = std::min(preview.Extent / 7.0, 5.0 * preview.Height / 9.0) / preview.FieldOfView;
    CFrame camera = kIdentityFrame;
    camera.O = {0.0, -0.2 * preview.Height, d};
    // The turn swings the camera's position about the origin, so the centre may be added only
    // afterwards.
    camera.TurnAboutY(-0.3);
    camera.O += preview.Center;
    return camera;
}

} // namespace

void SetupSceneCamera(CScenePreview& preview)
{
    // Must come first, as the computed camera is placed from the measured centre, extent and
    // height.
    preview.ComputeBounds();
    const CCameraNode* camera = preview.Root != nullptr ? FindFirstCamera(*preview.Root) : nullptr;
    const double angle = camera != nullptr ? camera->GetViewAngle() : 0.0;
    // A camera with an unusable frame or angle is passed over entirely, and the field of view then
    // keeps its present value.
    if (camera != nullptr && FiniteFrame(camera->GetFrame()) && std::isfinite(angle) && angle > 0) {
        preview.Camera = camera->GetFrame();
        preview.FieldOfView = angle;
    } else {
        preview.Camera = ComputedSceneCamera(preview);
    }
    PreviewMotion().bZoomOut = true;
}

void SetupObjectCamera(CScenePreview& preview)
{
    preview.ComputeBounds();
    CFrame camera = kIdentityFrame;
    // With the default measures this is 3000 / 0.375 * 1.2 = 9600.
    camera.O = {0.0, 0.0, std::max(preview.Extent, preview.Height) / preview.FieldOfView * 1.2};
    camera.TurnAboutY(-0.3);
    camera.O += preview.Center;
    preview.Camera = camera;
    PreviewMotion().bZoomOut = true;
}

void SetupShapeCamera(CScenePreview& preview)
{
    // Nothing is measured here: the fixed distance suits shapes of a known scale around the
    // origin.
    CFrame camera = kIdentityFrame;
    camera.O = {0.0, 0.0, 45.0};
    camera.TurnAboutX(-0.55);
    camera.TurnAboutY(0.85);
    preview.Camera = camera;
}

namespace {

// The sway rate: up while the counter is below 100, down after, the counter wrapping at 200.
double StepRate(std::atomic<int>& counter, std::atomic<double>& rate, double step)
{
    // The counter starts at 49 with rate 0, so the first rise lasts 50 steps and each later fall
    // or rise 100. The rate thus swings evenly about zero: a step of 0.0005 takes it to 0.025 and
    // then down to -0.025. Another starting count would make the sway lopsided.
    int next = counter.load() + 1;
    if (next >= 200)
        next = 0;
    counter = next;
    const double value = rate.load() + (next < 100 ? step : -step);
    rate = value;
    return value;
}

} // namespace

void StepSceneFrame(CScenePreview& preview)
{
    CPreviewMotion& motion = PreviewMotion();
    const CVector3 pivot{preview.Center.x, preview.Center.y - preview.Height / 3.0, preview.Center.z};
    CVector3 offset = preview.Camera.O - pivot;
    // Moves half a percent nearer or farther each frame, measured from the pivot.
    offset *= motion.bZoomOut ? 1.005 : 0.995;
    preview.Camera.O = pivot + offset;
    // Horizontal distance in relation to the scene's size. Between the two limits the direction is
    // kept, so the zoom runs back and forth; with the default measures it turns at 320 and 9600
    // units.
    const double q = std::hypot(offset.x, offset.z) * preview.FieldOfView / preview.Extent;
    if (q < 0.04)
        motion.bZoomOut = true;
    else if (q > 1.2)
        motion.bZoomOut = false;
    OrbitFrame(preview.Camera, pivot, kUnitY, 0.07);
}

void StepObjectFrame(CScenePreview& preview)
{
    CPreviewMotion& motion = PreviewMotion();
    const double rate = StepRate(motion.nObjectStep, motion.dObjectRate, 0.0005);
    // Turning acts about the origin, so the centre is moved there first and put back afterwards.
    preview.Camera.O -= preview.Center;
    preview.Camera.TurnAboutX(rate);
    preview.Camera.TurnAboutY(0.07);
    preview.Camera.O += preview.Center;
}

CSceneNode* StepShapeFrame(CScenePreview& preview)
{
    CPreviewMotion& motion = PreviewMotion();
    const double rate = StepRate(motion.nShapeStep, motion.dShapeRate, 0.0015);
    preview.Camera.TurnAboutX(rate);
    preview.Camera.TurnAboutY(0.1);
    // fetch_add answers the old value, so adding 1 gives the number of this very frame.
    const int step = motion.nShapeTextureStep.fetch_add(1) + 1;
    // Without a textured root the plain one is drawn throughout.
    return step >= 70 && preview.TexturedRoot != nullptr ? preview.TexturedRoot : preview.Root;
}
