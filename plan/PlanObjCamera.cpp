/*
 * Shows a scene camera on the plan as a disc with an aim handle, and on the height ruler as an
 * icon that can be tilted, and keeps the camera node and the document's views in step with it.
 * Movement goes through a pending placement: ComputeStep, ComputeRotation or ComputeTilt fills it,
 * ApplyStep makes it current between two feedback drawings, and NotifyStep writes it to the node
 * and sends a hint. The hit tests return part 1 for the disc, 2 for the aim and 3 for the tilt
 * handle, and ComputeStep chooses by that number. The active flag decides the disc's colour and
 * whether the camera appears on the ruler at all.
 */
#include "plan/PlanObjCamera.h"

#include "doc/CameraPropertiesDialog.h"
#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kActiveDisc = RGB(0, 255, 255);
constexpr COLORREF kInactiveDisc = RGB(255, 255, 255);
// The side is odd so that there is a centre pixel, with 5 pixels on either side; the offsets of 5
// used when drawing depend on it.
constexpr int kDiscSize = 11;

// The icon's reference point and its place on the ruler.
constexpr int kIconRefX = 23;
constexpr int kIconRefY = 22;
constexpr int kRulerIconX = 100;
// The icon's reference point lies 10 rows below the row of the camera's height. The small circle,
// h + 5 to h + 15, is centred on it.
constexpr int kRulerIconRow = 10;

// The shapes are in icon pixels with y downwards. TransformRulerPoint takes the reference point
// off and turns them by the pitch.
constexpr POINT kBody[] = {{21, 19}, {17, 19}, {15, 17}, {9, 17}, {9, 7},  {14, 7},
                           {19, 2},  {38, 2},  {38, 7},  {33, 7}, {33, 19}, {26, 19}};
constexpr POINT kWindow[] = {{19, 10}, {29, 10}, {29, 16}, {19, 16}, {19, 10}};
constexpr POINT kCrank[] = {{29, 22}, {41, 22}, {43, 20}, {48, 20}, {49, 21},
                            {49, 24}, {48, 25}, {43, 25}, {41, 23}, {29, 23}};
constexpr POINT kLensFront[] = {{9, 16}, {3, 16}, {3, 9}, {9, 9}};
// DrawOnRuler starts the two lines of the view wedge at points 1 and 2 of this outline, so their
// order matters.
constexpr POINT kLensRim[] = {{2, 16}, {0, 18}, {0, 6}, {3, 9}};
constexpr POINT kDot[] = {{33, 10}};
constexpr POINT kLatch[] = {{33, 10}, {35, 10}, {36, 11}, {36, 17}, {35, 18}, {33, 18}};
constexpr POINT kViewfinder[] = {{39, 2}, {41, 0}, {41, 9}, {38, 7}};

// Under R2_NOTXORPEN these brushes show their own colour on white ground and mix with whatever is
// already drawn elsewhere.
constexpr COLORREF kBodyBrush = RGB(0, 0, 128);
constexpr COLORREF kWindowBrush = RGB(128, 128, 192);
constexpr COLORREF kLensBrush = RGB(0, 128, 128);

// The plan window of an object's pane or ruler.
CPlan* PlanOf(CPlanRulerView* ruler)
{
    return ruler != nullptr ? ruler->GetPlan() : nullptr;
}

// The number of characters of a UTF-8 text, and its first n characters.
qsizetype CharacterCount(const std::string& s)
{
    // UCS-4 counts a character outside the basic plane as one, where the QString's own length
    // would count two.
    return QString::fromStdString(s).toUcs4().size();
}

std::string FirstCharacters(const std::string& s, qsizetype n)
{
    // Cutting the UCS-4 list cannot split a character, and the minimum lets a text shorter than n
    // through whole.
    const QList<uint> ucs4 = QString::fromStdString(s).toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), std::min(n, ucs4.size()))
        .toStdString();
}

// The group a new or copied camera goes into: the node itself when it can hold children,
// otherwise its nearest ancestor that can. A face set or a camera made current elsewhere must
// not receive children.
CGroupNode* CameraTarget(CSceneNode* node)
{
    // The result is null when the start is null or no group is found; Duplicate then falls back to
    // the working root.
    while (node != nullptr && !node->IsGroup())
        node = node->GetParent();
    return static_cast<CGroupNode*>(node);
}

// A polygon filled by the winding rule, row by row at pixel centres, as rectangles of the
// context's brush without a pen (so that a recording context records it as well).
void FillWindingPolygon(CDC* pDC, const std::vector<POINT>& points)
{
    if (points.size() < 3)
        return;
    int top = points.front().y;
    int bottom = top;
    for (const POINT& p : points) {
        top = std::min<int>(top, p.y);
        bottom = std::max<int>(bottom, p.y);
    }
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> crossings;
    for (int y = top; y < bottom; ++y) {
        // Vertices have whole coordinates, so a row's centre never falls on one and no crossing is
        // counted twice.
        const double cy = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const POINT& a = points[i];
            const POINT& b = points[(i + 1) % points.size()];
            // An edge counts only if its ends lie on different sides of the row's centre. This
            // drops horizontal edges too, so the division below is never by zero.
            if ((a.y <= cy) == (b.y <= cy))
                continue;
            // For an edge from (0, 0) to (4, 8), row 3 has its centre at 3.5 and the crossing at
            // 3.5 × 4 / 8 = 1.75.
            const double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // Downward edges add 1 and upward ones take 1 away. The span up to the next crossing
            // is inside while the sum is not 0.
            winding += crossings[i].dir;
            if (winding == 0)
                continue;
            // Gives the first pixel whose centre is at or right of the crossing: crossings at 9
            // and 33 fill the columns 9 to 32.
            const int x0 = static_cast<int>(std::ceil(crossings[i].x - 0.5));
            const int x1 = static_cast<int>(std::ceil(crossings[i + 1].x - 0.5));
            // Without a pen a rectangle is filled one pixel short at the right and bottom, hence
            // x1 + 1 and y + 2 for a single row. The caller must have selected the null pen;
            // overlapping rows would cancel out under the XOR mode.
            if (x1 > x0)
                pDC->Rectangle(x0, y, x1 + 1, y + 2);
        }
    }
}

void Polyline(CDC* pDC, const std::vector<POINT>& points)
{
    if (points.empty())
        return;
    const DWORD count = static_cast<DWORD>(points.size());
    if (count == 1) {
        // A polyline of one point draws nothing, as a line from a point to itself.
        return;
    }
    pDC->PolyPolyline(points.data(), &count, 1);
}

void SendCameraHint(CPlan* plan, CView* sender, int32_t code, CCameraNode* camera)
{
    if (plan == nullptr || plan->m_pDoc == nullptr)
        return;
    // The record lives on this stack frame, so a view must copy what it wants to keep after the
    // call.
    CameraHintRecord record;
    record.nCode = code;
    record.pCamera = camera;
    // The frame is read from the node, so a caller that moves the camera has to write the node
    // before sending the hint.
    if (camera != nullptr)
        record.frame = camera->GetFrame();
    plan->m_pDoc->UpdateAllViewsEx(sender, kHintCamera, &record);
}

// The disc tinted for the screen: the disc's pixels in colour c, the corners 0.
QImage TintedDisc(COLORREF c)
{
    // A deep copy, so that tinting leaves the shared bitmap as it is.
    QImage image = CPlanObjCamera::CameraBitmap().copy();
    const uint32_t colour = ColorRefToRgb(c);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFFu) != 0 ? colour : 0xFF000000u);
    return image;
}

} // namespace

// Makes the axes perpendicular and of unit length. The direction of Z is kept, X is derived from Y
// and Z, and Y is rebuilt from the two. For example Z = (0, 0, 2) and Y = (0, 1, 1) give X = (1,
// 0, 0), Y = (0, 1, 0) and Z = (0, 0, 1).
void OrthonormalizeCameraFrame(CFrame& frame)
{
    const double zl = Length(frame.Z);
    // Written as a negation so that a NaN length is caught as well as zero.
    if (!(zl > 0))
        return;
    const CVector3 z = frame.Z / zl;
    const CVector3 x = Cross(frame.Y, z);
    const double xl = Length(x);
    // Y parallel to Z leaves no direction for X. Nothing has been stored yet, so the frame stays
    // exactly as it came.
    if (!(xl > 0))
        return;
    frame.Z = z;
    frame.X = x / xl;
    frame.Y = Cross(frame.Z, frame.X);
}

// The image is made once, on the first call, and shared by reference from then on.
const QImage& CPlanObjCamera::CameraBitmap()
{
    static const QImage bitmap = [] {
        QImage image = LoadBitmapResource(IDB_PLAN_CAMERA).convertToFormat(QImage::Format_RGB32);
        if (image.isNull() || image.width() != kDiscSize || image.height() != kDiscSize) {
            // The disc itself when the resource is missing.
            image = QImage(kDiscSize, kDiscSize, QImage::Format_RGB32);
            for (int y = 0; y < kDiscSize; ++y)
                for (int x = 0; x < kDiscSize; ++x) {
                    const int dx = x - 5;
                    const int dy = y - 5;
                    // The bound 27 rounds the disc: the offset (5, 1) gives 26 and is inside,
                    // while (5, 2) gives 29 and is outside.
                    image.setPixel(x, y, dx * dx + dy * dy <= 27 ? 0xFFFFFFFFu : 0xFF000000u);
                }
        }
        return image;
    }();
    return bitmap;
}

CPlanObjCamera::CPlanObjCamera()
{
    (void)CameraBitmap();
}

// The size is zero because the symbol is drawn at a fixed number of pixels, not to the plan's
// scale.
CPlanObjCamera::CPlanObjCamera(const std::string& name, CFrame placement, CCameraNode* pCamera, CPlanObjPosit* pOwner,
                               BOOL bActive)
    : CPlanObjNode(placement, CVector3{0, 0, 0}, pCamera, pOwner, 1), m_bActive(bActive), m_name(name)
{
    (void)CameraBitmap();
    if (pCamera != nullptr)
        m_dViewAngle = pCamera->GetViewAngle();
}

// Returns null when the watched node has gone or is not a camera, so callers must test the result
// each time.
CCameraNode* CPlanObjCamera::GetCamera() const
{
    CSceneNode* node = GetNode();
    return node != nullptr && node->GetType() == kNodeCamera ? static_cast<CCameraNode*>(node) : nullptr;
}

// ---- the plan panes ---------------------------------------------------------------------------

CPoint2D CPlanObjCamera::PlanOrigin(CPlanView* pPane) const
{
    // The inverse orientation brings the world point into the plan's axes; the pane then picks the
    // two it shows, x and z from above or x and y in elevation.
    const CVector3 p = InverseTransformPoint(m_placement.O, pPane->GetOrientation());
    return pPane->m_nPane == kTopPane ? CPoint2D{p.x, p.z} : CPoint2D{p.x, p.y};
}

// The camera looks along −Z, so the aim lies that way from the origin. Its distance is converted
// from pixels and thus looks the same at any zoom, though it shortens as the view direction turns
// towards the viewer.
CPoint2D CPlanObjCamera::PlanAim(CPlanView* pPane) const
{
    const double l = pPane->PixelsToLength(kAimPixels);
    const CVector3 aim = m_placement.O - m_placement.Z * l;
    const CVector3 p = InverseTransformPoint(aim, pPane->GetOrientation());
    return pPane->m_nPane == kTopPane ? CPoint2D{p.x, p.z} : CPoint2D{p.x, p.y};
}

void CPlanObjCamera::Draw(CDC* pDC, CPlanView* pPane)
{
    if (pPane == nullptr || pPane->GetPlan() == nullptr)
        return;
    const POINT scroll = pPane->GetPictureScroll();
    POINT p = pPane->PlanToClient(PlanOrigin(pPane));
    POINT a = pPane->PlanToClient(PlanAim(pPane));
    // PlanToClient gives client points, while the context's origin is minus the scroll position;
    // adding the scroll makes the two agree.
    p.x += scroll.x;
    p.y += scroll.y;
    a.x += scroll.x;
    a.y += scroll.y;
    const BOOL printing = pDC->IsPrinting();
    // Printers and PDF have no raster operations: a printed camera is drawn opaque in black.
    const int previous = pDC->SetROP2(printing ? R2_COPYPEN : R2_NOTXORPEN);
    pDC->SelectPen(kBlack);
    pDC->MoveTo(p.x, p.y);
    pDC->LineTo(a.x, a.y);
    pDC->SelectBrush(kBlack);
    // The right and bottom edges are exclusive, so this is a square of 5 × 5 pixels centred on the
    // aim.
    pDC->Rectangle(a.x - 2, a.y - 2, a.x + 3, a.y + 3);
    const QImage& disc = CameraBitmap();
    if (printing) {
        for (int y = 0; y < disc.height(); ++y)
            for (int x = 0; x < disc.width(); ++x)
                if ((disc.pixel(x, y) & 0xFFFFFFu) != 0)
                    pDC->SetPixel(p.x - 5 + x, p.y - 5 + y, kBlack);
    } else {
        // Both tinted discs are built at the first drawing on a screen context and kept.
        static const QImage active = TintedDisc(kActiveDisc);
        static const QImage inactive = TintedDisc(kInactiveDisc);
        const QImage& tinted = m_bActive ? active : inactive;
        // The black corners leave the ground unchanged under XOR. On white paper the active cyan
        // disc comes out red and the inactive white one black.
        pDC->BitBlt(p.x - 5, p.y - 5, kDiscSize, kDiscSize, tinted, 0, 0, SRCINVERT);
    }
    pDC->SetROP2(previous);
}

// The disc is tested before the aim and so wins where the two overlap. The hit offset is set to
// zero even on a miss. The tolerances are converted from pixels, so the targets keep their screen
// size at any zoom.
int CPlanObjCamera::HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset)
{
    if (pHitOffset != nullptr)
        *pHitOffset = CVector3{0, 0, 0};
    if (pPane == nullptr || pPane->GetPlan() == nullptr)
        return 0;
    const CPoint2D o = PlanOrigin(pPane);
    const double disc = pPane->PixelsToLength(kDiscHitPixels);
    if (std::fabs(o.x - point.x) < disc && std::fabs(o.y - point.y) < disc)
        return 1;
    const CPoint2D a = PlanAim(pPane);
    const double aim = pPane->PixelsToLength(kAimHitPixels);
    if (std::fabs(a.x - point.x) <= aim && std::fabs(a.y - point.y) <= aim)
        return 2;
    return 0;
}

// A camera contributes just its origin, in the plan's axes. The return value is FALSE even when
// the box was widened, so it tells the caller nothing about success.
BOOL CPlanObjCamera::GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset)
{
    // Done before the kind is tested, so a mask without cameras still leaves an empty box rather
    // than old values.
    if (bReset)
        *pBox = kEmptyBox;
    if ((nKindMask & kPlanCamera) == 0 || pPlan == nullptr)
        return FALSE;
    const CVector3 p = InverseTransformPoint(m_placement.O, pPlan->m_geometry.m_orientation);
    WidenRange(pBox->minX, pBox->maxX, p.x);
    WidenRange(pBox->minY, pBox->maxY, p.y);
    WidenRange(pBox->minZ, pBox->maxZ, p.z);
    return FALSE;
}

// ---- attaching and detaching ------------------------------------------------------------------

void CPlanObjCamera::Attach(CPlan* pPlan)
{
    CPlanObj::Attach(pPlan);
    // A camera with an owner is in two lists, the root's and the owner's children, and Detach has
    // to take it out of both.
    if (m_pOwner != nullptr)
        m_pOwner->m_children.AddHead(this);
    ClearActivePlanCamera(pPlan);
    CCameraNode* camera = GetCamera();
    // Views are told of the camera before they are told that it is active, so the second hint
    // never names one they have not heard of.
    SendCameraHint(pPlan, pPlan->GetTopPane(), kCameraAdded, camera);
    if (pPlan->m_pDoc != nullptr && camera != nullptr) {
        pPlan->m_pDoc->SetActiveCamera(camera);
        SendCameraHint(pPlan, nullptr, kCameraActivated, camera);
    }
}

void CPlanObjCamera::Detach(CPlan* pPlan, BOOL)
{
    // The area is invalidated while the object still exists and is in the list.
    Redraw(pPlan, TRUE);
    CCameraNode* camera = GetCamera();
    CKvaDoc* doc = pPlan->m_pDoc;
    if (m_bActive) {
        m_bActive = FALSE;
        CCameraNode* free = nullptr;
        // An active camera hands the role to a free one, first one shown on the plan, then one
        // found in the scene. If neither exists, the document is given a null active camera.
        if (CPlanObjCamera* plan = FindFreePlanCamera(pPlan)) {
            plan->m_bActive = TRUE;
            plan->Redraw(pPlan, TRUE);
            free = plan->GetCamera();
        } else if (doc != nullptr && doc->GetWorkingRoot() != nullptr) {
            free = FindFreeCamera(doc->GetWorkingRoot(), nullptr);
        }
        if (doc != nullptr) {
            doc->SetActiveCamera(free);
            SendCameraHint(pPlan, pPlan->GetTopPane(), kCameraActivated, free);
        }
    }
    if (camera != nullptr && camera->GetParent() != nullptr && camera->GetParent()->IsGroup()) {
        CUndoManager* log = GetCurrentUndoManager();
        // The log may be null, in which case the node is removed without an undo group.
        if (log != nullptr)
            log->BeginGroup(IDS_UNDO_REMOVE_CAMERA);
        auto* parent = static_cast<CGroupNode*>(camera->GetParent());
        {
            // The parent's lock is held only around the change to its children and is released
            // before the undo group is closed.
            std::lock_guard lock(parent->GetLock());
            RemoveChild(parent, camera, true);
        }
        if (log != nullptr)
            log->EndGroup();
    }
    if (m_pOwner != nullptr)
        m_pOwner->m_children.Remove(this);
    // Both lists must let go of the object before it is deleted, or they would keep a dangling
    // pointer.
    pPlan->m_root.Remove(this);
    // A node outside the undo log (a detached scene) is deleted by its removal: the watched
    // pointer then reads null and the hint names no camera.
    SendCameraHint(pPlan, pPlan->GetTopPane(), kCameraRemoved, GetCamera());
    // After this neither the caller nor any code further up in this object may touch it.
    delete this;
}

// ---- dragging ---------------------------------------------------------------------------------

BOOL CPlanObjCamera::OnBeginDrag(CPlan* pPlan, int, UINT, BOOL)
{
    {
        CWaitCursor wait;
        // BeginDrag invalidates these extents right after this method returns, so they are brought
        // up to date first.
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    // A camera carried along by its owner does not become active. That is so when the owner itself
    // is being dragged, or when it has a manipulator and the plan's manipulator is being dragged.
    bool withOwner = m_pOwner != nullptr && m_pOwner->m_bDragStarted;
    if (!withOwner && m_pOwner != nullptr && m_pOwner->m_pManip != nullptr) {
        const CPlanObj* manip = pPlan->m_root.FindFirstOfKind(kPlanManip);
        withOwner = manip != nullptr && manip->m_bDragStarted;
    }
    if (!withOwner) {
        // The other cameras are cleared before this one is marked, which keeps a single active
        // disc.
        ClearActivePlanCamera(pPlan);
        m_bActive = TRUE;
        CCameraNode* camera = GetCamera();
        if (pPlan->m_pDoc != nullptr && camera != nullptr) {
            pPlan->m_pDoc->SetActiveCamera(camera);
            SendCameraHint(pPlan, pPlan->GetTopPane(), kCameraActivated, nullptr);
        }
    }
    return TRUE;
}

BOOL CPlanObjCamera::ComputeStep(CPlan* pPlan, CVector3 move, CVector3, CVector3)
{
    // The tilt handle moves by TiltStep alone; a plain step on it is refused with a beep.
    if (m_nHitPart == 3) {
        MessageBeep(0);
        return FALSE;
    }
    // Each step starts from the current placement, so move is the change since the last step and
    // not since the start of the drag.
    m_pendingPlacement = m_placement;
    m_dPendingViewAngle = m_dViewAngle;
    if (m_nHitPart == 2) {
        const double l = pPlan->PixelsToLength(kAimPixels);
        // The aim is taken as a point in the camera's own axes, carried to the world and shifted
        // by the move. The frame is then adjusted so that the same local point meets the shifted
        // one.
        const CVector3 local{0, 0, -l};
        const CVector3 aim = TransformPoint(local, m_placement) + move;
        AdjustCameraFrame(m_pendingPlacement, local, aim);
        // Only the turn: the camera stays where it is.
        m_pendingPlacement.O = m_placement.O;
        // Repeated small turns would otherwise let rounding skew the axes.
        OrthonormalizeCameraFrame(m_pendingPlacement);
    } else {
        m_pendingPlacement.O = m_placement.O + move;
    }
    return TRUE;
}

void CPlanObjCamera::ComputeRotation(CPlan*, CVector3 centre, CVector3 axis, double angle)
{
    // Only the pending values are written; nothing visible changes until ApplyStep.
    m_pendingPlacement = m_placement;
    OrbitFrame(m_pendingPlacement, centre, axis, angle);
    m_dPendingViewAngle = m_dViewAngle;
}

// Takes over whatever was computed last, so one of the compute methods must have succeeded just
// before.
void CPlanObjCamera::ApplyStep(CPlan*, CVector3, CVector3, CVector3)
{
    m_placement = m_pendingPlacement;
    m_dViewAngle = m_dPendingViewAngle;
}

// Stores a world placement in the node, which holds its frame relative to its parent. The axes are
// cleaned in world space first, then the parent's transform is taken out. Does nothing when the
// node has gone.
void CPlanObjCamera::WriteNodeFrame(const CFrame& placement)
{
    CCameraNode* camera = GetCamera();
    if (camera == nullptr)
        return;
    CFrame world = placement;
    OrthonormalizeCameraFrame(world);
    const CFrame local = RelativeFrame(world, GetParentTransform(camera));
    // Only the write is done under the node's lock; the conversion is finished beforehand.
    std::lock_guard lock(camera->GetLock());
    camera->SetFrame(local);
}

void CPlanObjCamera::NotifyStep(CPlan* pPlan, CVector3, CVector3, CVector3)
{
    // The node is written first, because the hint copies its frame.
    WriteNodeFrame(m_placement);
    SendCameraHint(pPlan, pPlan->GetTopPane(), kCameraMovedByNavigation, GetCamera());
}

void CPlanObjCamera::CancelDrag(CPlan* pPlan)
{
    CPlanObj::CancelDrag(pPlan);
    // The steps have already changed the node, so the placement that the base has just restored
    // must be written back too.
    WriteNodeFrame(m_placement);
    SendCameraHint(pPlan, pPlan->GetTopPane(), kCameraMovedByNavigation, nullptr);
}

void CPlanObjCamera::OnDblClk(int nPart, CPlanView* pPane)
{
    if (nPart == 1 || nPart == 2)
        Duplicate(pPane);
}

// ---- commands ---------------------------------------------------------------------------------

void CPlanObjCamera::Duplicate(CPlanView* pPane)
{
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    CKvaDoc* doc = plan != nullptr ? plan->m_pDoc : nullptr;
    CCameraNode* camera = GetCamera();
    if (doc == nullptr || camera == nullptr)
        return;
    CGroupNode* target = CameraTarget(doc->GetCurrentNode());
    // With no current node or no group above it, the copy goes to the working root; if that is
    // missing as well, nothing is created.
    if (target == nullptr)
        target = doc->GetWorkingRoot();
    if (target == nullptr)
        return;
    CUndoManager* log = GetCurrentUndoManager();
    if (log != nullptr)
        log->BeginGroup(IDS_UNDO_CREATE_CAMERA);
    CCameraNode* copy = nullptr;
    {
        std::lock_guard lock(target->GetLock());
        copy = CopyCameraTo(camera, target);
    }
    // The group is closed before the copy is tested, so a failed copy cannot leave it open.
    if (log != nullptr)
        log->EndGroup();
    if (copy == nullptr)
        return;
    // Two pixels' worth on all three axes keeps the copy from lying exactly on the original in
    // either pane.
    const double d = pPane->PixelsToLength(2);
    {
        std::lock_guard lock(copy->GetLock());
        CFrame f = copy->GetFrame();
        f.O = f.O + CVector3{d, d, d};
        copy->SetFrame(f);
    }
    // Only the node is made here; the hint goes out without a sender, after the shift, so it
    // carries the final frame.
    SendCameraHint(plan, nullptr, kCameraAdded, copy);
}

void CPlanObjCamera::OnCommand(CPlanView* pPane, UINT nID, CPoint2D)
{
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    CCameraNode* camera = GetCamera();
    if (plan == nullptr || camera == nullptr)
        return;
    switch (nID) {
    case ID_PLAN_CAMERA_DUPLICATE:
        Duplicate(pPane);
        break;
    case ID_PLAN_CAMERA_DELETE:
        // Detach deletes this object, so nothing after the call may use a member. A free camera is
        // not deleted.
        if (!camera->IsFree())
            Detach(plan, FALSE);
        break;
    case ID_PLAN_CAMERA_DEFAULT_FOCUS:
        // A camera already at the default angle is left alone, and no hint is sent.
        if (camera->GetViewAngle() != kDefaultViewAngle) {
            {
                std::lock_guard lock(camera->GetLock());
                camera->SetViewAngle(kDefaultViewAngle);
            }
            // The object's own copy of the angle feeds the wedge on the ruler and has to follow
            // the node.
            m_dViewAngle = kDefaultViewAngle;
            // The record names the camera: it need not be the active one.
            SendCameraHint(plan, nullptr, kCameraMovedByCommand, camera);
        }
        break;
    case ID_PLAN_CAMERA_PROPERTIES:
        EditCameraProperties(plan->m_pDoc, camera, pPane);
        break;
    default:
        break;
    }
}

// The conditions match those in OnCommand, so a command that would do nothing is greyed. Without a
// camera node they are all disabled.
void CPlanObjCamera::OnUpdateCommand(CPlanView*, CCmdUI* pCmdUI, CPoint2D)
{
    const CCameraNode* camera = GetCamera();
    BOOL enable = FALSE;
    if (camera != nullptr) {
        switch (pCmdUI->m_nID) {
        case ID_PLAN_CAMERA_DUPLICATE:
        case ID_PLAN_CAMERA_PROPERTIES:
            enable = TRUE;
            break;
        case ID_PLAN_CAMERA_DELETE:
            enable = camera->IsFree() ? FALSE : TRUE;
            break;
        case ID_PLAN_CAMERA_DEFAULT_FOCUS:
            enable = camera->GetViewAngle() != kDefaultViewAngle ? TRUE : FALSE;
            break;
        default:
            break;
        }
    }
    pCmdUI->Enable(enable);
}

// ---- texts, cursors, tool rectangles ----------------------------------------------------------

CRect* CPlanObjCamera::GetToolRect(CRect* pOut, int, CPlanView* pPane, CPoint2D)
{
    const POINT p = pPane->PlanToClient(PlanOrigin(pPane));
    *pOut = CRect(p.x - 5, p.y - 5, p.x + 5, p.y + 5);
    return pOut;
}

UINT CPlanObjCamera::GetMenuId(int, CPlanView*)
{
    return IDR_MENU_PLAN_CAMERA;
}

void CPlanObjCamera::GetName(int, std::string& text)
{
    // The owner is the object the camera moves with: a positioned node, or the scene.
    std::string owner;
    // With no node the owner counts as the scene.
    const CSceneNode* node = GetNode();
    const CSceneNode* ownerNode = node != nullptr ? GetOwnerNode(node) : nullptr;
    if (ownerNode != nullptr && ownerNode->GetType() == kNodePosit)
        owner = static_cast<const CPositNode*>(ownerNode)->GetName().value_or(std::string());
    else
        owner = LoadString(IDS_PLAN_SCENE).toStdString();
    const qsizetype n = CharacterCount(m_name);
    // The limit includes a terminating character: two for the separator and one for the end make
    // the 3. An owner of 20 characters and a name of 57 give 80 and fit, as 79 characters of text.
    // With a name of 58 the owner is replaced by dots, and a name above 76 is itself cut to 60
    // with dots on both sides.
    if (CharacterCount(owner) + n + 3 < 81)
        text = owner + ". " + m_name;
    else if (n + 4 < 81)
        text = "..." + m_name;
    else
        text = "..." + FirstCharacters(m_name, 60) + "...";
}

UINT CPlanObjCamera::GetCursorId(int nPart)
{
    return nPart >= 1 && nPart <= 3 ? IDC_PLAN_CAMERA : 0;
}

UINT CPlanObjCamera::GetHelpId(int)
{
    return kHelpPlanCamera;
}

BOOL CPlanObjCamera::GetPositionText(CPlanView* pPane, QString& text)
{
    // These are world coordinates, not turned by the plan's orientation. A null pane is treated
    // like the elevation.
    const double v = pPane != nullptr && pPane->m_nPane == kTopPane ? m_placement.O.z : m_placement.O.y;
    text = QString::asprintf("%1.2f, %1.2f", m_placement.O.x, v);
    return TRUE;
}

BOOL CPlanObjCamera::GetRulerPositionText(CPlanRulerView*, QString& text)
{
    text = QString::asprintf("%1.2f", m_placement.O.y);
    return TRUE;
}

// ---- the height ruler -------------------------------------------------------------------------

int CPlanObjCamera::RulerRow(double top) const
{
    // Rounding by floor works the same way above the ruler's top, where the value is negative and
    // a plain cast would round towards zero.
    return static_cast<int>(std::floor((top - m_placement.O.y) * kRulerPixelsPerUnit + 0.5));
}

// The angle of Z above the horizontal, from −π/2 to π/2. As the camera looks along −Z, a positive
// pitch means it looks down. The clamp keeps a quotient just beyond 1 from turning into NaN.
double CPlanObjCamera::GetPitch() const
{
    const double l = Length(m_placement.Z);
    if (!(l > 0))
        return 0.0;
    return std::asin(std::clamp(m_placement.Z.y / l, -1.0, 1.0));
}

void CPlanObjCamera::TransformRulerPoint(CPlanRulerView* pRuler, double pitch, POINT* pPoint) const
{
    const double qx = pPoint->x - kIconRefX;
    // The y axis is flipped to point upwards for the turn and flipped back below. At pitch 0 the
    // icon point (33, 10) becomes (10, 12) and lands at x = 110, y = h − 2.
    const double qy = kIconRefY - pPoint->y;
    const double c = std::cos(pitch);
    const double s = std::sin(pitch);
    const double rx = qx * c - qy * s;
    const double ry = qx * s + qy * c;
    const int h = RulerRow(pRuler != nullptr ? pRuler->m_dTop : 0.0);
    pPoint->x = static_cast<LONG>(std::floor(rx + 0.5)) + kRulerIconX;
    pPoint->y = h + static_cast<LONG>(std::floor(-ry + 0.5)) + kRulerIconRow;
}

void CPlanObjCamera::BuildRulerIcon(CPlanRulerView* pRuler, double pitch, CCameraRulerIcon& icon) const
{
    // Each shape goes through the same transform about one reference point, so the parts stay
    // joined at any pitch.
    auto build = [&](std::vector<POINT>& out, const POINT* in, size_t n) {
        out.assign(in, in + n);
        for (POINT& p : out)
            TransformRulerPoint(pRuler, pitch, &p);
    };
    build(icon.body, kBody, std::size(kBody));
    build(icon.window, kWindow, std::size(kWindow));
    build(icon.crank, kCrank, std::size(kCrank));
    build(icon.lensFront, kLensFront, std::size(kLensFront));
    build(icon.lensRim, kLensRim, std::size(kLensRim));
    build(icon.dot, kDot, std::size(kDot));
    build(icon.latch, kLatch, std::size(kLatch));
    build(icon.viewfinder, kViewfinder, std::size(kViewfinder));
}

void CPlanObjCamera::DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler)
{
    // Inactive cameras are absent from the ruler, and HitTestRuler makes the same test so that
    // they cannot be hit there.
    if (!m_bActive || pRuler == nullptr)
        return;
    const int h = RulerRow(pRuler->m_dTop);
    const double pitch = GetPitch();
    const int previous = pDC->SetROP2(R2_NOTXORPEN);
    pDC->SelectPen(kBlack);
    pDC->SelectNullBrush();
    // The circle marks the camera's height and is the grip for part 1.
    pDC->Ellipse(95, h + 5, 105, h + 15);
    CCameraRulerIcon icon;
    BuildRulerIcon(pRuler, pitch, icon);
    Polyline(pDC, icon.crank);
    Polyline(pDC, icon.lensRim);
    Polyline(pDC, icon.dot);
    Polyline(pDC, icon.latch);
    Polyline(pDC, icon.viewfinder);
    // The filled parts need the null pen, because FillWindingPolygon sizes its rectangles for it.
    pDC->SelectNullPen();
    pDC->SelectBrush(kBodyBrush);
    FillWindingPolygon(pDC, icon.body);
    pDC->SelectBrush(kWindowBrush);
    FillWindingPolygon(pDC, icon.window);
    pDC->SelectBrush(kLensBrush);
    FillWindingPolygon(pDC, icon.lensFront);
    // The view wedge, clipped to its box.
    const CRect clipBox = pDC->GetClipBox();
    const POINT org = pDC->GetViewportOrg();
    // Vertically the box runs from h − 73 to h + 63, the same reach as the band that Redraw
    // invalidates around a height. A wedge drawn beyond it would not be erased.
    CRect wedge(34, h + kRulerIconRow - 83, 140, h + kRulerIconRow + 53);
    wedge.left = std::max(wedge.left, clipBox.left);
    wedge.top = std::max(wedge.top, clipBox.top);
    wedge.right = std::min(wedge.right, clipBox.right);
    wedge.bottom = std::min(wedge.bottom, clipBox.bottom);
    if (wedge.right > wedge.left && wedge.bottom > wedge.top) {
        // The clip box is in logical coordinates, so the viewport origin is added before it is
        // used as a clip rectangle.
        pDC->SelectClipRect(CRect(wedge.left + org.x, wedge.top + org.y, wedge.right + org.x, wedge.bottom + org.y));
        const double d = m_dViewAngle - 0.2;
        const double s = d < 0 ? -1.0 : 1.0;
        // With d as the tangent of an angle, a and b are 40 times its sine and cosine. A view
        // angle of 0.95 gives d = 0.75, a = 24 and b = 32, so the lines end at the icon points
        // (−32, 42) and (−32, −18). A negative d makes the two lines converge.
        const int a = static_cast<int>(std::floor(s * 40 * std::sqrt(d * d / (d * d + 1)) + 0.5));
        const int b = static_cast<int>(std::floor(40 * std::sqrt(1 / (d * d + 1)) + 0.5));
        POINT ends[2] = {{-b, 18 + a}, {-b, 6 - a}};
        TransformRulerPoint(pRuler, pitch, &ends[0]);
        TransformRulerPoint(pRuler, pitch, &ends[1]);
        pDC->SelectPen(kBlack);
        pDC->MoveTo(icon.lensRim[1].x, icon.lensRim[1].y);
        pDC->LineTo(ends[0].x, ends[0].y);
        pDC->MoveTo(icon.lensRim[2].x, icon.lensRim[2].y);
        pDC->LineTo(ends[1].x, ends[1].y);
        // The earlier clip is put back, so that objects drawn afterwards are not cut to the
        // wedge's box.
        pDC->SelectClipRect(CRect(clipBox.left + org.x, clipBox.top + org.y, clipBox.right + org.x, clipBox.bottom + org.y));
    }
    pDC->SelectPen(kBlack);
    pDC->SelectBrush(kBlack);
    pDC->SetROP2(previous);
}

int CPlanObjCamera::HitTestRuler(CPlanRulerView* pRuler, double height, int x)
{
    if (!m_bActive || pRuler == nullptr)
        return 0;
    const double y = m_placement.O.y;
    // At 16 pixels a unit these bounds are 7 and 13 rows below the camera's height, the middle of
    // the circle drawn around h + 10.
    if (y - 0.8125 < height && height < y - 0.4375 && 95 < x && x < 105)
        return 1;
    const double pitch = GetPitch();
    // Turns the point 22 right and 1 below the reference, which lies on the knob of the crank. At
    // pitch 0 it gives row h + 11 and accepts x from 118 to 126.
    const double rx = 22 * std::cos(pitch) + std::sin(pitch);
    const double ry = 22 * std::sin(pitch) - std::cos(pitch);
    const int row = RulerRow(pRuler->m_dTop) + static_cast<int>(std::floor(-ry + 0.5)) + kRulerIconRow;
    const double handle = pRuler->m_dTop - row / 16.0;
    const int cx = static_cast<int>(std::floor(rx + 0.5));
    // The reach is less than 3 rows up or down and less than 5 columns to either side of the knob.
    if (std::fabs(height - handle) < 3.0 / 16 && cx + 95 < x && x < cx + 105)
        return 3;
    return 0;
}

CRect* CPlanObjCamera::GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler)
{
    if (nPart == 1 && pRuler != nullptr) {
        const int h = RulerRow(pRuler->m_dTop);
        *pOut = CRect(95, h + 5, 105, h + 15);
    } else {
        *pOut = CRect();
    }
    return pOut;
}

// Turns a pointer position on the ruler into a pitch and prepares the turn that reaches it. When
// it returns FALSE the pending placement is untouched.
BOOL CPlanObjCamera::ComputeTilt(CPoint2D rulerPoint, CPlan* pPlan)
{
    CPlanRulerView* ruler = pPlan != nullptr ? pPlan->GetRulerView() : nullptr;
    const double top = ruler != nullptr ? ruler->m_dTop : 0.0;
    const double dx = rulerPoint.x - kRulerIconX;
    const double dy = rulerPoint.y - (RulerRow(top) + kRulerIconRow);
    // This close to the centre a tiny movement would swing the angle wildly.
    if (std::fabs(dx) < 3 && std::fabs(dy) < 3)
        return FALSE;
    // Rows grow downwards, hence −dy: a pointer 20 right and 20 above the centre asks for a pitch
    // of 45°.
    const double theta = std::atan2(-dy, dx);
    // Left of the centre the angle passes 90°, which a pitch cannot express.
    if (std::fabs(theta) > std::numbers::pi / 2)
        return FALSE;
    const double phi = GetPitch();
    // The axis: horizontal, perpendicular to the horizontal part of Z; turning about it by a
    // positive angle raises Z. The world x axis when the camera looks straight up or down.
    const CVector3 zh{m_placement.Z.x, 0, m_placement.Z.z};
    CVector3 axis{1, 0, 0};
    const double l = Length(zh);
    if (l > 1e-12) {
        const CVector3 b = zh / l;
        // For b = (0, 0, 1) the axis is (−1, 0, 0), and a positive turn about it lifts Z towards
        // +y.
        axis = Cross(b, CVector3{0, 1, 0});
        axis = axis / Length(axis);
    }
    double angle = theta - phi;
    if (l <= 1e-12) {
        // Looking straight up or down: about +x, Z = ±y turns to a pitch of asin(±cos angle).
        const bool up = m_placement.Z.y > 0;
        // For a camera with Z straight up and theta at 60°, the turn is 30° and the pitch becomes
        // asin(cos 30°) = 60°.
        angle = up ? std::numbers::pi / 2 - theta : std::numbers::pi / 2 + theta;
    }
    m_pendingPlacement = m_placement;
    // Turning about the camera's own origin leaves its position unchanged.
    OrbitFrame(m_pendingPlacement, m_placement.O, axis, angle);
    OrthonormalizeCameraFrame(m_pendingPlacement);
    m_dPendingViewAngle = m_dViewAngle;
    return TRUE;
}

// Follows the order of DragStep: erase, apply, draw, notify. The move vectors are zero because
// ApplyStep works from the pending placement alone.
BOOL CPlanObjCamera::TiltStep(CPlan* pPlan, CPoint2D rulerPoint)
{
    if (!ComputeTilt(rulerPoint, pPlan))
        return FALSE;
    const CVector3 zero{0, 0, 0};
    DrawFeedback(pPlan);
    ApplyStep(pPlan, zero, zero, zero);
    DrawFeedback(pPlan);
    NotifyStep(pPlan, zero, zero, zero);
    return TRUE;
}

// ---- finders ----------------------------------------------------------------------------------

CPlanObjCamera* CPlanObjCamera::FindPlanCamera(CPlan* pPlan, const CCameraNode* pCamera)
{
    // A null camera must be refused here, as it would otherwise match an object whose watched node
    // has been deleted.
    if (pPlan == nullptr || pCamera == nullptr)
        return nullptr;
    for (CPlanObj* child : pPlan->m_root.GetCameras())
        if (static_cast<CPlanObjCamera*>(child)->GetNode() == pCamera)
            return static_cast<CPlanObjCamera*>(child);
    return nullptr;
}

CPlanObjCamera* CPlanObjCamera::FindFreePlanCamera(CPlan* pPlan)
{
    if (pPlan == nullptr)
        return nullptr;
    for (CPlanObj* child : pPlan->m_root.GetCameras()) {
        const CCameraNode* camera = static_cast<CPlanObjCamera*>(child)->GetCamera();
        // The first match in list order is returned. Objects whose node has gone are passed over.
        if (camera != nullptr && camera->IsFree())
            return static_cast<CPlanObjCamera*>(child);
    }
    return nullptr;
}

// Clears the flag on every camera of the root list and invalidates each one, ruler included. Until
// the caller marks another, no plan camera is active.
void CPlanObjCamera::ClearActivePlanCamera(CPlan* pPlan)
{
    if (pPlan == nullptr)
        return;
    for (CPlanObj* child : pPlan->m_root.GetCameras()) {
        static_cast<CPlanObjCamera*>(child)->m_bActive = FALSE;
        child->Redraw(pPlan, TRUE);
    }
}
