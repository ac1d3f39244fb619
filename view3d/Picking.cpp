// The 3D view's geometric tools: the pick ray and the last pick, the projection back to a
// pixel, the cursor choice, face frames, where a picture or an object goes on a picked face,
// the face viewpoint, Go To Object and the timed flight. All run on the user-interface thread.
#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/Bounds.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"

#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kFlightSpeed = 36.0;   // units per second
constexpr double kFlightTurn = 0.9;     // radians per second
// Longer flights are sped up to fit: 720 units would need 20 seconds and are flown at 72 units per
// second.
constexpr double kLongestFlight = 10.0; // seconds
constexpr int kHandleReach = 5;         // pixels around a picture's resize corner
constexpr double kViewpointDistance = 7.0;
constexpr int kMaxViewpointPicks = 1000;

bool IsFinite(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const CFrame& f)
{
    return IsFinite(f.O) && IsFinite(f.X) && IsFinite(f.Y) && IsFinite(f.Z);
}

// The X axis of a frame standing on a face: the reference up direction crossed with the normal,
// or, for a nearly horizontal face, the normal crossed with the fallback direction.
CVector3 SideAxis(const CVector3& up, const CVector3& normal, const CVector3& fallback)
{
    // For unit vectors the squared length is the squared sine of the angle between them, so the
    // fallback starts within about 6 degrees of parallel, where the cross product gives no steady
    // direction. Both results are perpendicular to the normal.
    const CVector3 c = Cross(up, normal);
    if (LengthSquared(c) <= 0.01)
        return Normalize(Cross(normal, fallback));
    return Normalize(c);
}

// trunc(value) + offset as an int, or false when it does not fit.
bool ToPixel(double value, int offset, int& out)
{
    // The range is tested on the double because converting an out-of-range value to int is
    // undefined. The negated comparison also turns away NaN.
    const double t = std::trunc(value) + offset;
    if (!(t >= double(std::numeric_limits<int>::min()) && t <= double(std::numeric_limits<int>::max())))
        return false;
    out = static_cast<int>(t);
    return true;
}

// True when the ray meets a face of an unpinned picture below node (F: node's parent-to-world
// frame). Only such a picture changes the navigation cursor, so without one under the mouse the
// pick through the whole scene is not needed.
bool UnpinnedPictureOnRay(const CSceneNode* node, const CFrame& F, const CVector3& origin, const CVector3& direction,
                          CRayPicker& probe)
{
    // A picture ends the descent whether pinned or not; its own parts are reached through the
    // pick.
    if (node->GetType() == kNodePicture) {
        if (static_cast<const CPictureNode*>(node)->GetPinned() != 0)
            return false;
        // The ray in the picture's parent coordinates; the pick composes the picture's frame.
        return probe.Pick(const_cast<CSceneNode*>(node), InverseTransformPoint(origin, F),
                          InverseTransformVector(direction, F), true);
    }
    if (!node->IsGroup())
        return false;
    // Only posit nodes carry a transform that affects their children here; other groups pass the
    // parent's frame on.
    const CFrame f = node->GetType() == kNodePosit ? ComposeFrames(static_cast<const CPositNode*>(node)->GetTransform(), F) : F;
    // Stops at the first picture on the ray, not the nearest, and ignores what may hide it.
    // UpdateCursor therefore still makes the full pick afterwards.
    for (const CSceneNode* child : static_cast<const CGroupNode*>(node)->GetChildren())
        if (UnpinnedPictureOnRay(child, f, origin, direction, probe))
            return true;
    return false;
}

} // namespace

// ---- Picking and projection ------------------------------------------------------------------

BOOL CWorldView::PickAt(int x, int y, BOOL bIncludePictures)
{
    std::lock_guard lock(m_lock);
    const RenderState& s = m_settings;
    const CFrame& c = s.camera;
    // The distance from the eye to the image plane, measured in pixels: a height of 480 with fov 1
    // gives 480. The ray direction can then be built straight from pixel offsets and is not a unit
    // vector.
    const double focal = s.fov != 0.0 ? s.height / s.fov : 0.0;
    // Pixel rows count downwards while the camera's Y points up, hence the minus for y.
    const CVector3 direction = c.X * double(x - s.width / 2) - c.Y * double(y - s.height / 2) - c.Z * focal;
    CKvaDoc* doc = GetDocument();
    CSceneNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    // The result stays in m_picker, where GetPickedFace, GetPickedPicture and the placement
    // methods read it. Those methods therefore describe the latest pick, whoever made it.
    return m_picker.Pick(root, c.O, direction, bIncludePictures != FALSE) ? TRUE : FALSE;
}

// The reverse of PickAt's ray. In a 640 x 480 view with fov 1, the camera-space point (1, -0.5,
// -2) has scale -240 and lands on pixel (560, 360), and PickAt's direction for that pixel, (240,
// -120, -480), points back at it.
BOOL CWorldView::ProjectPoint(const CVector3& point, QPoint& pixel)
{
    std::lock_guard lock(m_lock);
    const RenderState& s = m_settings;
    const CVector3 l = InverseTransformPoint(point, s.camera);
    // At or behind the eye plane the point has no pixel (the division would give infinity or
    // a mirrored point).
    const double epsilon = 1e-9 * Length(l);
    // Written as a negation so that a NaN depth is refused too. The margin grows with the point's
    // distance, as the rounding error does.
    if (!(l.z < -epsilon) || s.fov == 0.0)
        return FALSE;
    // Negative, because visible points have a negative z; this is why x is subtracted below and y
    // is added.
    const double scale = (s.height / s.fov) / l.z;
    int x, y;
    // pixel is written only after both coordinates fit, so the caller's value survives a FALSE.
    if (!ToPixel(0.5 - l.x * scale, s.width / 2, x) || !ToPixel(l.y * scale + 0.5, s.height / 2, y))
        return FALSE;
    pixel = QPoint(x, y);
    return TRUE;
}

// The pick reports the face set that was hit; it belongs to a picture when its direct parent is
// one.
CPictureNode* CWorldView::GetPickedPicture() const
{
    CFacesetNode* hit = m_picker.GetHitNode();
    CSceneNode* parent = hit != nullptr ? hit->GetParent() : nullptr;
    return parent != nullptr && parent->GetType() == kNodePicture ? static_cast<CPictureNode*>(parent) : nullptr;
}

CFace* CWorldView::GetPickedFace() const
{
    CFacesetNode* hit = m_picker.GetHitNode();
    return hit != nullptr ? hit->GetFaces().GetAt(m_picker.GetHitFace()) : nullptr;
}

// Relies on a PickAt for the same position just before, since both the picture and its frame come
// from m_picker. The handle is the picture's local corner (1, 1, 1), and it reacts within a square
// of 11 x 11 pixels around its projection.
BOOL CWorldView::HitResizeHandle(int x, int y)
{
    if (GetPickedPicture() == nullptr)
        return FALSE;
    CFrame frame;
    m_picker.GetHitFrame(frame);
    QPoint corner;
    if (!ProjectPoint(TransformPoint(CVector3(1.0, 1.0, 1.0), frame), corner))
        return FALSE;
    return std::abs(corner.x() - x) <= kHandleReach && std::abs(corner.y() - y) <= kHandleReach;
}

void CWorldView::SetViewCursor(int id)
{
    // A drag cursor still shown is replaced whatever the id held.
    const bool dragCursorShown = s_nLastDragCursor != -1;
    // Forgetting the drag cursor here makes the next call with the same id take the early return
    // again.
    s_nLastDragCursor = -1;
    // Avoids setting the same shape on every mouse move.
    if (id == m_nCursorId && !dragCursorShown)
        return;
    m_nCursorId = id;
    switch (id) {
    case 150: setCursor(m_hCursorMovePicture); break;
    case 151: setCursor(m_hCursorResizePicture); break;
    case 181: setCursor(m_hCursorSpread); break;
    case 182: setCursor(m_hCursorSpreadNone); break;
    case 183: setCursor(m_hCursorFill); break;
    case 184: setCursor(m_hCursorFillNone); break;
    default: setCursor(m_hCursorArrow); break;
    }
}

void CWorldView::UpdateCursor()
{
    // A drag chooses its own cursors while it holds the mouse.
    if (m_bDragStarted || QWidget::mouseGrabber() == this)
        return;
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (!rect().contains(p))
        return;
    // Tools 1 and 2 work on faces and look through pictures; other tools need pictures in the pick
    // to offer moving or resizing.
    const BOOL pictures = m_nTool == 1 || m_nTool == 2 ? FALSE : TRUE;
    if (pictures) {
        CVector3 origin, direction;
        {
            // The lock covers just the copying of the settings. The ray is the same as PickAt's,
            // so both tests look at the same pixel.
            std::lock_guard lock(m_lock);
            const RenderState& s = m_settings;
            const double focal = s.fov != 0.0 ? s.height / s.fov : 0.0;
            origin = s.camera.O;
            direction = s.camera.X * double(p.x() - s.width / 2) - s.camera.Y * double(p.y() - s.height / 2) -
                        s.camera.Z * focal;
        }
        CKvaDoc* doc = GetDocument();
        CSceneNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
        // A separate picker, so this quick test does not overwrite the last pick in m_picker. When
        // no unpinned picture is met, that earlier pick stays in place.
        CRayPicker probe;
        if (root == nullptr || !UnpinnedPictureOnRay(root, kIdentityFrame, origin, direction, probe)) {
            SetViewCursor(0);
            return;
        }
    }
    // Must come before GetPickedPicture and HitResizeHandle, which read what this pick stored.
    const BOOL hit = PickAt(p.x(), p.y(), pictures);
    int id = 0;
    if (m_nTool == 1) {
        id = hit ? 181 : 182;
    } else if (m_nTool == 2) {
        id = hit ? 183 : 184;
    } else if (CPictureNode* picture = hit ? GetPickedPicture() : nullptr; picture != nullptr && picture->GetPinned() == 0) {
        id = HitResizeHandle(p.x(), p.y()) ? 151 : 150;
    }
    SetViewCursor(id);
}

void CWorldView::enterEvent(QEnterEvent* event)
{
    CView::enterEvent(event);
    UpdateCursor();
}

// ---- Face frames and placements --------------------------------------------------------------

void CWorldView::GetContourExtent(const CContour& contour, const CFrame& frame, CVector3& max, CVector3& min)
{
    // An empty contour leaves max and min as the caller set them, so callers start them at zero.
    // The frame must be given in the same coordinates as the vertices.
    bool first = true;
    for (const CVector3& vertex : contour.m_vertices) {
        const CVector3 p = InverseTransformPoint(vertex, frame);
        if (first) {
            // z is taken from the first vertex alone; in a frame lying on the face's plane the
            // others share it.
            min = max = p;
            first = false;
            continue;
        }
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
    }
}

// Builds an upright unit frame on the face, measures the outer contour in it, and moves the origin
// to the middle of that extent. It returns the eye-to-image distance in pixels, or 0 for a zero
// fov. With an empty contour the extent is zero and the origin stays at world's.
double CWorldView::GetFaceFrame(const CFace& face, const CFrame& world, CFrame& out)
{
    CVector3 z;
    FaceNormalTransformed(face, z, world);
    // "Up" is the face set's own Y direction in the world, so the frame follows an object that has
    // been tilted.
    const CVector3 x = SideAxis(Normalize(TransformVector(kUnitY, world)), z, Normalize(world.Z));
    const CVector3 y = Normalize(Cross(z, x));
    const CVector3 origin = face.m_outer.m_vertices.empty() ? world.O : TransformPoint(face.m_outer.m_vertices[0], world);
    const CFrame frame{origin, x, y, z};
    // The extent of the outer contour in this frame, taken in the face set's coordinates.
    const CFrame local = RelativeFrame(frame, world);
    CVector3 mx = kZeroVector, mn = kZeroVector;
    GetContourExtent(face.m_outer, local, mx, mn);
    // Keeps mn.z instead of an average, so the centre stays on the face's plane.
    const CVector3 centre((mn.x + mx.x) / 2.0, (mn.y + mx.y) / 2.0, mn.z);
    out = frame;
    out.O = TransformPoint(centre, frame);
    std::lock_guard lock(m_lock);
    return m_settings.fov != 0.0 ? m_settings.height / m_settings.fov : 0.0;
}

// A picture spans one unit along its own axes, so the lengths of its world axes are its size,
// including any scaling by its parents.
void CWorldView::GetPictureSize(double size[3], const CPictureNode* picture)
{
    const CFrame world = GetWorldTransform(picture);
    size[0] = Length(world.X);
    size[1] = Length(world.Y);
    size[2] = Length(world.Z);
}

// Sizes are set in world units and converted back to the parent's coordinates, so a scaled parent
// does not distort them. The origin is untouched, which keeps that corner in place while the
// opposite one moves.
void CWorldView::SetPictureSize(CPictureNode* picture, double width, double height)
{
    const CFrame parent = GetParentTransform(picture);
    CFrame world = ComposeFrames(picture->GetTransform(), parent);
    world.X = Normalize(world.X) * width;
    world.Y = Normalize(world.Y) * height;
    // Thickness is 5% of the longer side: a 4 x 3 picture becomes 0.2 thick.
    world.Z = Normalize(world.Z) * (0.05 * std::max(width, height));
    picture->SetTransformLive(RelativeFrame(world, parent));
}

// Works from the last pick. grab tells, as fractions of width and height, which point of the
// picture lies on the picked point; (0.5, 0.5) is its middle. out is relative to the frame of the
// face set that was hit, and is not written on FALSE.
BOOL CWorldView::PlacePictureAtPick(const double grab[2], const double size[2], CFrame& out)
{
    CVector3 point, normal;
    CFrame w;
    const CFace* face = GetPickedFace();
    if (face == nullptr || !m_picker.GetHitPoint(point) || !m_picker.GetHitNormal(normal) || !m_picker.GetHitFrame(w))
        return FALSE;
    const CVector3 z = Normalize(normal);
    const CVector3 x = SideAxis(Normalize(w.Y), z, Normalize(w.Z));
    const CVector3 y = Normalize(Cross(z, x));
    CFrame g{point, x, y, z};
    // Taken while the axes still have unit length, so the face's extent and the corner are
    // measured in world units. Scaling g first would change both.
    const CFrame gr = RelativeFrame(g, w);
    double fitted[2] = {size[0], size[1]};
    // The picked point is the origin of gr, so this is in effect minus grab times size: a 2 x 1
    // picture held at its middle starts at (-1, -0.5, 0).
    CVector3 corner = InverseTransformPoint(InverseTransformPoint(point, w), gr) -
                      CVector3(grab[0] * fitted[0], grab[1] * fitted[1], 0.0);
    FitPictureToFace(*face, gr, corner, grab, fitted);
    g.X = g.X * fitted[0];
    g.Y = g.Y * fitted[1];
    g.Z = g.Z * (0.05 * std::max(fitted[0], fitted[1]));
    out = RelativeFrame(g, w);
    // g still has its origin at the picked point; the picture's origin is its corner, as shifted
    // by the fitting.
    out.O = TransformPoint(corner, gr);
    return TRUE;
}

// Shrinks the picture to the bounding rectangle of the outer contour with its proportions kept,
// then moves it inside. A picture that already fits keeps its size.
void CWorldView::FitPictureToFace(const CFace& face, const CFrame& frame, CVector3& corner, const double grab[2],
                                  double size[2])
{
    CVector3 mx = kZeroVector, mn = kZeroVector;
    GetContourExtent(face.m_outer, frame, mx, mn);
    const double aw = mx.x - mn.x, ah = mx.y - mn.y;
    const double oldWidth = size[0], oldHeight = size[1];
    // Guards the division. The second test may shrink further but never enlarges: 4 x 2 on a 3 x 1
    // face becomes 3 x 1.5 and then 2 x 1.
    if (size[1] > 0.0) {
        const double r = size[0] / size[1];
        if (size[0] > aw) {
            size[0] = aw;
            size[1] = aw / r;
        }
        if (size[1] > ah) {
            size[1] = ah;
            size[0] = r * ah;
        }
    }
    // Keeps the grabbed point where it was: shrinking from 4 to 2 wide with grab 0.5 moves the
    // corner right by 1.
    corner.x += (oldWidth - size[0]) * grab[0];
    corner.y += (oldHeight - size[1]) * grab[1];
    if (corner.x < mn.x)
        corner.x = mn.x;
    if (corner.y < mn.y)
        corner.y = mn.y;
    // Runs after the shrinking, when the size is no larger than the extent, so pulling back from
    // the far edge does not push the picture over the near one.
    if (corner.x + size[0] > mx.x)
        corner.x = mx.x - size[0];
    if (corner.y + size[1] > mx.y)
        corner.y = mx.y - size[1];
}

// Extends the face to its whole plane, so the pixel may lie outside the face's outline. The result
// is in frame's coordinates.
BOOL CWorldView::PointOnFacePlane(CVector3& out, int x, int y, const CFace& face, const CFrame& frame)
{
    CVector3 origin, direction;
    {
        std::lock_guard lock(m_lock);
        const RenderState& s = m_settings;
        const CFrame& c = s.camera;
        const double focal = s.fov != 0.0 ? s.height / s.fov : 0.0;
        origin = c.O;
        direction = c.X * double(x - s.width / 2) - c.Y * double(y - s.height / 2) - c.Z * focal;
    }
    CVector3 n;
    // The returned d is the plane's offset: points on the plane satisfy n . p = d.
    const double d = FaceNormalTransformed(face, n, frame);
    const double along = Dot(n, direction);
    // A ray parallel to the plane meets it nowhere: the caller keeps what it had.
    if (std::fabs(along) <= 1e-12 * Length(direction) || LengthSquared(n) == 0.0)
        return FALSE;
    // Solves n . (origin + t * direction) = d. With the eye at z = 10, the plane z = 0 and
    // direction (0, 0, -480), t is 10 / 480 and the point has z = 0.
    const double t = (d - Dot(n, origin)) / along;
    const CVector3 p = origin + direction * t;
    if (!IsFinite(p))
        return FALSE;
    out = InverseTransformPoint(p, frame);
    return TRUE;
}

// Stands the object on the picked face with its Y axis along the normal. out is relative to the
// frame of the face set that was hit.
BOOL CWorldView::PlaceObjectAtPick(const CPositNode* object, CFrame& out)
{
    CVector3 point, normal;
    CFrame w;
    if (object == nullptr || m_picker.GetHitNode() == nullptr || !m_picker.GetHitPoint(point) ||
        !m_picker.GetHitNormal(normal) || !m_picker.GetHitFrame(w))
        return FALSE;
    const CVector3 y = Normalize(normal);
    const CVector3 x = SideAxis(Normalize(w.Y), normal, Normalize(w.Z));
    const CVector3 z = Normalize(Cross(x, y));
    const CFrame own = GetWorldTransform(object);
    // The new axes take the lengths of the object's present world axes, so placing it does not
    // change its size.
    const CFrame g{point, x * Length(own.X), y * Length(own.Y), z * Length(own.Z)};
    out = RelativeFrame(g, w);
    CVector3 mn, mx;
    GetBounds(object, mn, mx, nullptr);
    // Moves the origin so that the middle of the bounds' underside touches the picked point: with
    // y running from -1 to 3 the object rises by 1. Without bounds the origin itself stays on the
    // point.
    if (HasBounds(mn, mx))
        out.O -= out.X * ((mn.x + mx.x) / 2.0) + out.Y * mn.y + out.Z * ((mn.z + mx.z) / 2.0);
    return TRUE;
}

// ---- Viewpoints and flights ------------------------------------------------------------------

BOOL CWorldView::GetFaceViewpoint(CFrame& out)
{
    // Saved first, because the picks in the loop overwrite m_picker.
    CFacesetNode* target = m_picker.GetHitNode();
    CVector3 point, normal;
    if (target == nullptr || !m_picker.GetHitPoint(point) || !m_picker.GetHitNormal(normal))
        return FALSE;
    const int targetFace = m_picker.GetHitFace();
    const CVector3 z = Normalize(normal);
    // Levels the view with the world's Y as up. For a floor or ceiling that product nearly
    // vanishes, and a direction across the normal in the XY plane takes its place.
    CVector3 x = Cross(kUnitY, z);
    x = LengthSquared(x) <= 0.01 ? Normalize(CVector3(z.y, -z.x, 0.0)) : Normalize(x);
    CFrame frame{point, x, Normalize(Cross(z, x)), z};
    frame.O += z * kViewpointDistance;
    CKvaDoc* doc = GetDocument();
    CSceneNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    // Looks back at the face from 7 units away and moves closer past whatever is hit first, until
    // the target face itself is met. The limit ends the search where surfaces are very many.
    for (int i = 0; i < kMaxViewpointPicks; ++i) {
        if (!m_picker.Pick(root, frame.O, -z, true))
            return FALSE;
        if (m_picker.GetHitNode() == target && m_picker.GetHitFace() == targetFace) {
            out = frame;
            return TRUE;
        }
        // Just past the obstacle, towards the face.
        frame.O -= z * (m_picker.GetHitDistance() + 0.01);
    }
    return FALSE;
}

// Finds a level view of the whole object from roughly the camera's side and flies there. It
// replaces the last pick as it looks for obstacles.
BOOL CWorldView::GoToObject(CSceneNode* node)
{
    if (node == nullptr || node->GetType() != kNodePosit)
        return FALSE;
    auto* object = static_cast<CPositNode*>(node);
    CFrame camera;
    int width, height;
    double fov;
    {
        std::lock_guard lock(m_lock);
        // Refuses while the user is steering. A timed flight is not in this mask, so a new flight
        // can take over from one under way.
        if (m_nMotion & kMotionKeysOrDragMask)
            return FALSE;
        camera = m_settings.camera;
        width = m_settings.width;
        height = m_settings.height;
        fov = m_settings.fov;
    }
    CVector3 mn, mx;
    GetBounds(object, mn, mx, nullptr);
    if (!HasBounds(mn, mx))
        return FALSE;
    // 1 and 2: a level frame at the object's centre, facing the side the camera is on.
    const CVector3 centre = TransformPoint((mn + mx) * 0.5, GetWorldTransform(object));
    // The current viewing direction weighs 1.5 against 1 for the camera's position, so the flight
    // tends to keep the way the user is looking.
    CVector3 v = Normalize(camera.O - centre) + camera.Z * 1.5;
    v.y = 0.0;
    // When little of the direction is horizontal, as when looking straight down, there is no clear
    // side and the world's Z is used.
    const CVector3 z = v.x * v.x + v.z * v.z <= 0.01 ? kUnitZ : Normalize(v);
    const CVector3 x = Cross(kUnitY, z);
    CFrame t{centre, x, Cross(z, x), z};
    // 3. The object's bounds seen from that frame.
    CVector3 tmn(kBoundsStart, kBoundsStart, kBoundsStart), tmx(-kBoundsStart, -kBoundsStart, -kBoundsStart);
    // The parent's frame is passed because GetBounds applies the object's own transform itself.
    const CFrame inT = RelativeFrame(GetParentTransform(object), t);
    GetBounds(object, tmn, tmx, &inT);
    if (!HasBounds(tmn, tmx) || fov == 0.0)
        return FALSE;
    // 4. The distance at which the object fills the view; a view never sized counts as square.
    const double across = width > 0 && height > 0 ? (tmx.x - tmn.x) / width * height : tmx.x - tmn.x;
    const double dist0 = std::max(across, tmx.y - tmn.y) / fov;
    // Adding half the depth puts the near side of the bounds, not the centre, at dist0.
    t.O = centre + t.Z * ((tmx.z - tmn.z) / 2.0 + dist0);
    // 5. Orbit round the object while something else stands in the way.
    CKvaDoc* doc = GetDocument();
    CSceneNode* root = doc != nullptr ? doc->GetWorkingRoot() : nullptr;
    for (int i = 0; i < 20; ++i) {
        // A hit at dist0 or beyond lies no nearer than the object's front, so it hides nothing.
        if (!m_picker.Pick(root, t.O, -t.Z, true) || m_picker.GetHitDistance() >= dist0)
            break;
        CFacesetNode* hit = m_picker.GetHitNode();
        if (hit != nullptr && IsDescendantOf(hit, object))
            break;
        // Steps of one radian do not divide a full turn, so the second round tries new directions.
        // Twelve steps go round the object's side, the rest over it. If none is clear, the flight
        // goes to the last position.
        OrbitFrame(t, centre, Normalize(i < 12 ? t.Y : t.X), 1.0);
    }
    return FlyTo(t);
}

// Splits the way to t into a slide along the camera's Z, a straight world move, an orbit and a
// roll, which run at constant rates and end together. Non-finite targets are refused before any
// state changes.
BOOL CWorldView::FlyTo(const CFrame& t)
{
    if (!IsFinite(t))
        return FALSE;
    {
        std::lock_guard lock(m_lock);
        const CFrame c = m_settings.camera;
        const CVector3 cross = Cross(c.Z, t.Z);
        const CVector3 d = t.O - c.O;
        // Rounding can push the product of two unit vectors just past 1, where acos would return
        // NaN.
        const double cosine = std::clamp(Dot(t.Z, c.Z), -1.0, 1.0);
        const bool parallel = Length(cross) <= 1e-5;
        const bool same = parallel && cosine > 0.0;
        // 1. The turning axis; for opposite axes any axis across the view does.
        CVector3 axis = parallel ? kUnitY : Normalize(cross);
        // When the view is also along the world's Y, that axis would not turn it, so the camera's
        // X is used.
        if (parallel && !same && LengthSquared(Cross(axis, c.Z)) <= 1e-10)
            axis = Normalize(c.X);
        const double theta = same ? 0.0 : std::acos(cosine);
        // 2. Travel along the camera's own Z and along the axis. With the axes nearly parallel
        // there is no orbit: what is not along Z goes as a straight world move.
        double k;
        CVector3 world;
        if (same) {
            k = Dot(c.Z, d);
            world = d - c.Z * k;
        } else {
            // Rotating and sliding at once must end at t, and this k solves that. For a camera at
            // (0, 0, 10) facing the origin and a target at (10, 0, 0) facing it too, k is 0 and
            // the pivot below is the origin: a pure quarter turn lasting about 1.75 seconds.
            // Exactly opposite axes would divide by zero, and the half turn about the midpoint
            // needs no slide.
            k = cosine <= -1.0 ? 0.0 : Dot(t.Z + c.Z, d) / (1.0 + cosine);
            world = axis * Dot(d, axis);
        }
        // 3. The pivot on the camera's viewing line.
        const CVector3 pivot = parallel ? (c.O + t.O) * 0.5
                                        : c.O + c.Z * (Dot(c.Z - t.Z * cosine, d) / (1.0 - cosine * cosine));
        // 4. The roll left once the view axis is turned.
        CFrame turned = c;
        // The orbit is carried out on a copy, so that the roll can be measured against the axes it
        // really leaves behind.
        if (theta != 0.0)
            OrbitFrame(turned, pivot, axis, theta);
        double phi = std::acos(std::clamp(Dot(Normalize(t.X), Normalize(turned.X)), -1.0, 1.0));
        // acos gives no direction; the cross product's side of Z tells which way to roll.
        if (Dot(Cross(turned.X, t.X), turned.Z) < 0.0)
            phi = -phi;
        // 5.
        const double duration = std::min(std::max(std::max(std::fabs(k), Length(world)) / kFlightSpeed,
                                                  std::max(std::fabs(theta), std::fabs(phi) / 3.0) / kFlightTurn),
                                         kLongestFlight);
        // 6.
        if (!std::isfinite(duration) || duration <= m_nStepMs * 0.001) {
            m_settings.camera = t;
            m_motion.Clear();
            m_nMotion &= ~uint32_t(kMotionTimed);
            StoreCamera(TRUE);
        } else {
            // Drops the previous motion completely, so that no rates or target of an interrupted
            // flight remain.
            m_motion.Clear();
            m_motion.flags = MotionRecord::kLocalZ | MotionRecord::kWorld | MotionRecord::kRoll | MotionRecord::kTimed;
            if (theta != 0.0)
                m_motion.flags |= MotionRecord::kOrbitWorld;
            // Each total is divided by the duration, so the rates add up to exactly k, world, phi
            // and theta once the time has run out.
            m_motion.localVelocity = CVector3(0.0, 0.0, k / duration);
            m_motion.worldVelocity = world / duration;
            m_motion.rollRate = phi / duration;
            m_motion.orbitCenter = pivot;
            m_motion.orbitAxis = axis;
            m_motion.orbitRate = theta / duration;
            m_motion.remaining = duration;
            m_motion.hasTarget = true;
            m_motion.target = t;
            m_nMotion |= kMotionTimed;
            // An idle clock holds an old tick; without this the first step would cover the whole
            // idle time. A running clock keeps its tick, so no time is lost.
            if (!m_bStepClockRunning) {
                m_nLastStepTick = NavigationNow();
                m_bStepClockRunning = true;
            }
        }
    }
    Wake();
    return TRUE;
}

// ---- Selecting and the camera command ---------------------------------------------------------

void CWorldView::SelectPicked()
{
    CKvaDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    CFacesetNode* hit = m_picker.GetHitNode();
    // A click on nothing selects the working root. A hit selects the owner of the face set, not
    // the face set itself.
    CSceneNode* node = hit != nullptr ? GetOwnerNode(hit) : doc->GetWorkingRoot();
    if (node == nullptr || node == doc->GetCurrentNode())
        return;
    // While an object is being edited, the selection must not leave it for the scene's root.
    if (doc->GetEditedObject() != nullptr && node->GetType() == kNodeRoot)
        return;
    doc->SetCurrentNode(node);
    doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
}

void CWorldView::OnCameraGoToObject()
{
    CKvaDoc* doc = GetDocument();
    CSceneNode* node = doc != nullptr ? doc->GetCurrentNode() : nullptr;
    // GoToObject can still refuse a suitable node, for instance one without bounds or while a key
    // is held; the beep tells the user.
    if (node == nullptr || node->GetType() != kNodePosit || !GoToObject(node))
        MessageBeep(static_cast<UINT>(-1));
}

void CWorldView::OnUpdateCameraGoToObject(CCmdUI* pCmdUI)
{
    CKvaDoc* doc = GetDocument();
    CSceneNode* node = doc != nullptr ? doc->GetCurrentNode() : nullptr;
    // Tests just the node's type, which is cheap enough for a state update; the remaining
    // conditions are checked when the command runs.
    pCmdUI->Enable(node != nullptr && node->GetType() == kNodePosit);
}
