/*
 * Converts between plan coordinates and pane pixels, and zooms, fits, scrolls, turns, saves and
 * restores the view those conversions depend on. The zoom and the visible box together fix the
 * pixel grid, so changing either changes what every client coordinate means. Most view changes
 * settle the zoom and visible box first and rebuild the extent box last, because GetExtentBox
 * reads both; OnPaneScroll and CentreTopPaneOnOrigin leave the extent as it is. The zoom tests
 * work on copies, and GetPaneScroll turns the two boxes into scroll bar values.
 */
#include "plan/PlanGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr double kPixelLimit = 1073741824.0;  // 2^30

constexpr double kPi = 3.1415926535898;

CVector3 BoxCentre(const CBox3& b)
{
    return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
}

// CBox3 lists min x, max y, max z, max x, min y, min z, which is why y and z are added first. A
// size of 6 on each axis about the origin gives {-3, 3, 3, 3, -3, -3}.
CBox3 BoxAt(const CVector3& c, double sx, double sy, double sz)
{
    return {c.x - sx / 2, c.y + sy / 2, c.z + sz / 2, c.x + sx / 2, c.y - sy / 2, c.z - sz / 2};
}

// The extent box of a view whose visible box is visible, converted through g.
CBox3 ExtentFor(const CPlanGeometry& g, const CBox3& visible, const CBox3& objects)
{
    // The extent is centred on the objects, not on the view, at 1.2 times the larger size per
    // axis: a view 10 wide over objects 20 wide gives 24.
    const CVector3 c = BoxCentre(objects);
    const double sx = std::max(visible.maxX - visible.minX, objects.maxX - objects.minX) * 1.2;
    const double sy = std::max(visible.maxY - visible.minY, objects.maxY - objects.minY) * 1.2;
    const double sz = std::max(visible.maxZ - visible.minZ, objects.maxZ - objects.minZ) * 1.2;
    CBox3 r = BoxAt(c, sx, sy, sz);
    g.SnapBoxToPixels(r);
    // A view moved away from the objects can stick out of that box, so the union takes it in. The
    // second snap puts the joined sides on whole pixels.
    UnionBox(r, r, visible);
    g.SnapBoxToPixels(r);
    return r;
}

// The 64-bit parameters widen both ends before the subtraction: pixels saturated at -2^30 and 2^30
// lie 2^31 apart, one more than a 32-bit int holds.
int64_t Span(int64_t a, int64_t b)
{
    return b - a;
}

} // namespace

int RoundPixel(double t)
{
    // NaN and the limits are handled before the cast, which is undefined for a value int cannot
    // hold. Halves go up for either sign: 2.5 gives 3 and -2.5 gives -2.
    if (std::isnan(t))
        return 0;
    const double r = std::floor(t + 0.5);
    if (r >= kPixelLimit)
        return static_cast<int>(kPixelLimit);
    if (r <= -kPixelLimit)
        return -static_cast<int>(kPixelLimit);
    return static_cast<int>(r);
}

int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string FormatAngle(double angle)
{
    // Turns radians into degrees, with a non-finite angle shown as 0. The clamp on the next line
    // keeps the cast to long long in range.
    const double d = std::isfinite(angle) ? angle / kPi * 180.0 : 0.0;
    const double n = std::clamp(std::floor(d + 0.5), -1.0e9, 1.0e9);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(n)).ptr;
    // to_chars writes no terminator, so the string is built from the pointer range. The decimals
    // are fixed text because n is already whole.
    return std::string(buffer, end) + ".00\xC2\xB0";
}

void CPlanGeometry::SetPaneSize(int nPane, int cx, int cy)
{
    if (nPane == kTopPane) {
        m_cxTop = cx;
        m_cyTop = cy;
    } else {
        m_cxElev = cx;
        m_cyElev = cy;
    }
}

// Takes no pane because both panes show the same x range.
int CPlanGeometry::PlanToClientX(double u) const
{
    return RoundPixel((u - m_visible.minX) * m_dZoom);
}

int CPlanGeometry::PlanToClientY(int nPane, double v) const
{
    if (nPane == kTopPane)
        return RoundPixel((v - m_visible.minZ) * m_dZoom);
    // Negating after the rounding sends halves the other way: half a pixel down from the top edge
    // gives 0 here but 1 in the top pane.
    return -RoundPixel((v - m_visible.maxY) * m_dZoom);
}

// Divides by the zoom, which must not be 0. Short of saturation, a trip through PlanToClient and
// back moves a value by at most half a pixel; SnapBoxToPixels is built on this.
CPoint2D CPlanGeometry::ClientToPlan(int nPane, int x, int y) const
{
    const double u = x / m_dZoom + m_visible.minX;
    if (nPane == kTopPane)
        return {u, y / m_dZoom + m_visible.minZ};
    return {u, m_visible.maxY - y / m_dZoom};
}

CRect CPlanGeometry::RectToClient(int nPane, const CPlanRect& r) const
{
    if (nPane == kTopPane)
        return CRect(PlanToClient(nPane, r.uMin, r.vMin), PlanToClient(nPane, r.uMax, r.vMax));
    // Client y runs against the height, so vMax becomes the top edge and an ordered box keeps top
    // above bottom.
    return CRect(PlanToClient(nPane, r.uMin, r.vMax), PlanToClient(nPane, r.uMax, r.vMin));
}

CPlanRect CPlanGeometry::BoxToRect(int nPane, const CBox3& b)
{
    if (nPane == kTopPane)
        return {b.minX, b.maxZ, b.maxX, b.minZ};
    return {b.minX, b.maxY, b.maxX, b.minY};
}

void CPlanGeometry::PointsToClient(int nPane, POINT* out, const CPoint2D* in, int n, int dx, int dy) const
{
    for (int i = n - 1; i >= 0; --i) {
        const POINT p = PlanToClient(nPane, in[i]);
        // The offset is added after rounding, so it shifts by whole pixels and cannot change how a
        // point rounds.
        out[i] = {p.x + dx, p.y + dy};
    }
}

void CPlanGeometry::SegmentsToClient(int nPane, const PlanSegment* segments, int n, int dx, int dy, POINT* out) const
{
    for (int k = 0; k < n; ++k) {
        const PlanSegment& s = segments[k];
        const POINT a = PlanToClient(nPane, s.x1, s.y1);
        const POINT b = PlanToClient(nPane, s.x2, s.y2);
        // The points come out in fully reversed order. With n = 2, segment 0 fills out[3] and
        // out[2], and segment 1 fills out[1] and out[0].
        out[2 * (n - 1 - k) + 1] = {a.x + dx, a.y + dy};
        out[2 * (n - 1 - k)] = {b.x + dx, b.y + dy};
    }
}

// Rounds each side to a pixel and converts it back. Snapping m_visible itself keeps the sides that
// map to pixel 0 and moves the opposite ones: a width of 10.04 at zoom 10 is 100.4 pixels and
// becomes 10.
void CPlanGeometry::SnapBoxToPixels(CBox3& box) const
{
    // Every value is computed before any is stored, since box may be the visible box itself.
    const CRect top = RectToClient(kTopPane, BoxToRect(kTopPane, box));
    const CPoint2D p1 = ClientToPlan(kTopPane, top.left, top.bottom);
    const CPoint2D p2 = ClientToPlan(kTopPane, top.right, top.top);
    // Without an elevation pane both y sides become 0, whatever the box held.
    double y1 = 0.0, y2 = 0.0;
    if (m_bElevation) {
        const CRect elev = RectToClient(kElevationPane, BoxToRect(kElevationPane, box));
        y1 = ClientToPlan(kElevationPane, elev.left, elev.top).y;
        y2 = ClientToPlan(kElevationPane, elev.right, elev.bottom).y;
    }
    box.minX = p1.x;
    box.maxZ = p1.y;
    box.maxX = p2.x;
    box.minZ = p2.y;
    box.maxY = y1;
    box.minY = y2;
}

CVector3 CPlanGeometry::VisibleCentre() const
{
    return BoxCentre(m_visible);
}

CBox3 CPlanGeometry::VisibleBoxAt(double zoom, const CVector3& centre) const
{
    // The shared x size comes from the top pane, and each pane's height sets its own vertical
    // axis. A 640-pixel width at zoom 12.8 shows 50 units.
    return BoxAt(centre, m_cxTop / zoom, m_bElevation ? m_cyElev / zoom : 0.0, m_cyTop / zoom);
}

CBox3 CPlanGeometry::GetExtentBox(const CBox3& objects) const
{
    return ExtentFor(*this, m_visible, objects);
}

CBox3 CPlanGeometry::GetExtentBoxAt(double zoom, const CVector3& centre, const CBox3& objects) const
{
    // The copy lets the snapping use the trial zoom, while its pixel grid still starts at the
    // current visible box.
    CPlanGeometry at = *this;
    at.m_dZoom = zoom;
    return ExtentFor(at, VisibleBoxAt(zoom, centre), objects);
}

bool CPlanGeometry::SpansAtMost(const CBox3& box, double zoom) const
{
    CPlanGeometry at = *this;
    at.m_dZoom = zoom;
    const CRect top = at.RectToClient(kTopPane, BoxToRect(kTopPane, box));
    // A span of exactly kMaxScrollRange passes. The elevation check below needs only the height,
    // since the width is the same x range.
    if (Span(top.left, top.right) > kMaxScrollRange || Span(top.top, top.bottom) > kMaxScrollRange)
        return false;
    if (m_bElevation) {
        const CRect elev = at.RectToClient(kElevationPane, BoxToRect(kElevationPane, box));
        if (Span(elev.top, elev.bottom) > kMaxScrollRange)
            return false;
    }
    return true;
}

bool CPlanGeometry::ZoomIn(const CBox3& objects) const
{
    const double zoom = m_dZoom * kZoomStep;
    // A larger zoom stretches the extent in pixels, so the scroll range is the limit that matters
    // here.
    return zoom < kMaxZoom && SpansAtMost(GetExtentBoxAt(zoom, VisibleCentre(), objects), zoom);
}

bool CPlanGeometry::ZoomOut(const CBox3& objects) const
{
    const double zoom = m_dZoom / kZoomStep;
    if (!(zoom > kMinZoom))
        return false;
    // Zooming out widens the view in plan units, so this limit is on coordinates, not on pixels.
    const CBox3 r = GetExtentBoxAt(zoom, VisibleCentre(), objects);
    return r.minX >= -kZoomOutLimit && r.minY >= -kZoomOutLimit && r.minZ >= -kZoomOutLimit
           && r.maxX <= kZoomOutLimit && r.maxY <= kZoomOutLimit && r.maxZ <= kZoomOutLimit;
}

bool CPlanGeometry::ZoomToBox(double zoom, const CVector3& centre, const CBox3& objects) const
{
    return zoom > kMinZoom && zoom < kMaxZoom && SpansAtMost(GetExtentBoxAt(zoom, centre, objects), zoom);
}

void CPlanGeometry::Zoom(double factor, const CBox3& objects)
{
    // Dividing the zoom and multiplying the sizes by the same factor keeps the pixel size: with
    // 1.2, zoom 12.8 becomes 10.67 and a width of 10 becomes 12, both 128 pixels. No limit is
    // checked here.
    m_dZoom /= factor;
    const CVector3 c = VisibleCentre();
    m_visible = BoxAt(c, (m_visible.maxX - m_visible.minX) * factor, (m_visible.maxY - m_visible.minY) * factor,
                      (m_visible.maxZ - m_visible.minZ) * factor);
    m_extent = GetExtentBox(objects);
}

void CPlanGeometry::ZoomAbout(int nPane, double zoom, const CPoint2D& c, const CBox3& objects)
{
    // The corners are rounded through client pixels at the new zoom while the visible box is
    // still where it was.
    CPlanGeometry at = *this;
    at.m_dZoom = zoom;
    const double hw = PaneWidth(nPane) / (2 * zoom);
    const double hh = PaneHeight(nPane) / (2 * zoom);
    const CPoint2D lo = at.ClientToPlan(nPane, at.PlanToClient(nPane, c.x - hw, c.y - hh));
    const CPoint2D hi = at.ClientToPlan(nPane, at.PlanToClient(nPane, c.x + hw, c.y + hh));
    m_visible.minX = std::min(lo.x, hi.x);
    m_visible.maxX = std::max(lo.x, hi.x);
    const double vMin = std::min(lo.y, hi.y);
    const double vMax = std::max(lo.y, hi.y);
    if (nPane == kTopPane) {
        m_visible.minZ = vMin;
        m_visible.maxZ = vMax;
    } else {
        m_visible.minY = vMin;
        m_visible.maxY = vMax;
    }
    if (m_bElevation) {
        const int other = nPane == kTopPane ? kElevationPane : kTopPane;
        // x is shared and already set, so only the other pane's vertical range is resized. The
        // height is halved as an integer: 301 pixels give 150 on each side of the middle.
        const double half = (PaneHeight(other) / 2) / zoom;
        if (other == kElevationPane) {
            const double mid = (m_visible.minY + m_visible.maxY) / 2;
            m_visible.minY = mid - half;
            m_visible.maxY = mid + half;
        } else {
            const double mid = (m_visible.minZ + m_visible.maxZ) / 2;
            m_visible.minZ = mid - half;
            m_visible.maxZ = mid + half;
        }
    }
    // The new zoom must be stored before the snap and the extent, which both read it.
    m_dZoom = zoom;
    SnapBoxToPixels(m_visible);
    m_extent = GetExtentBox(objects);
}

void CPlanGeometry::FitToExtent(const CBox3& box, const CBox3& objects)
{
    CBox3 b = box;
    b.minX = std::max(b.minX, -kFitLimit);
    b.minY = std::max(b.minY, -kFitLimit);
    b.minZ = std::max(b.minZ, -kFitLimit);
    b.maxX = std::min(b.maxX, kFitLimit);
    b.maxY = std::min(b.maxY, kFitLimit);
    b.maxZ = std::min(b.maxZ, kFitLimit);

    // A pane fits by the axis whose client size is the tighter one.
    auto fit = [](const CRect& r, int cw, int ch, double across, double down) {
        // Compares the aspect ratios by cross-multiplying, in 64 bits to avoid overflow. A 100 x
        // 100 pixel box in a 400 x 300 pane gives 40000 > 30000, so the height decides; if it is
        // 10 units high, the zoom is 300 / 10 * 0.8 = 24.
        const bool byHeight = static_cast<int64_t>(r.Height()) * cw > static_cast<int64_t>(r.Width()) * ch;
        // The 0.8 leaves a margin. A zero box size gives infinity, which is capped, or NaN if the
        // pane size is 0 too.
        const double z = (byHeight ? ch / down : cw / across) * 0.8;
        return std::min(z, 100000000.0);
    };
    double zoom = fit(RectToClient(kTopPane, BoxToRect(kTopPane, b)), m_cxTop, m_cyTop, b.maxX - b.minX,
                      b.maxZ - b.minZ);
    if (m_bElevation) {
        const double z2 = fit(RectToClient(kElevationPane, BoxToRect(kElevationPane, b)), m_cxElev, m_cyElev,
                              b.maxX - b.minX, b.maxY - b.minY);
        // With zoom as first argument, std::min ignores a NaN z2 but passes on a NaN zoom, which
        // the test below replaces with the current zoom.
        zoom = std::min(zoom, z2);
    }

    // The zoom stays strictly between its limits, and the extent box within the scroll range
    // while a smaller zoom is still allowed.
    if (std::isnan(zoom))
        zoom = m_dZoom;
    zoom = std::clamp(zoom, std::nextafter(kMinZoom, kMaxZoom), std::nextafter(kMaxZoom, kMinZoom));
    const CVector3 c = BoxCentre(b);
    // Each pass shrinks the zoom by one step and stops before kMinZoom, so the loop ends even if
    // the extent is still too large.
    while (!SpansAtMost(GetExtentBoxAt(zoom, c, objects), zoom) && zoom / kZoomStep > kMinZoom)
        zoom /= kZoomStep;

    m_dZoom = zoom;
    m_visible = VisibleBoxAt(zoom, c);
    m_extent = GetExtentBox(objects);
}

void CPlanGeometry::CentreOnOrigin(const CBox3& objects)
{
    m_visible = BoxAt(kZeroVector, m_visible.maxX - m_visible.minX, m_visible.maxY - m_visible.minY,
                      m_visible.maxZ - m_visible.minZ);
    m_extent = GetExtentBox(objects);
}

void CPlanGeometry::CentreTopPaneOnOrigin()
{
    // Half the width is rounded to whole pixels, so 401 gives 201 on each side. The y range is
    // left alone.
    const double a = PixelsToLength(RoundPixel(m_cxTop * 0.5));
    const double b = PixelsToLength(RoundPixel(m_cyTop * 0.5));
    m_visible.minX = -a;
    m_visible.maxX = a;
    m_visible.maxZ = b;
    m_visible.minZ = -b;
}

void CPlanGeometry::SaveView()
{
    m_savedOrientation = m_orientation;
    m_dSavedAngle = m_dAngle;
    // The centre is in plan coordinates, so it only has meaning together with the orientation
    // saved beside it.
    m_savedCentre = VisibleCentre();
    m_dSavedZoom = m_dZoom;
}

void CPlanGeometry::RestoreView(const CBox3& objects)
{
    m_dZoom = m_dSavedZoom;
    m_orientation = m_savedOrientation;
    m_dAngle = m_dSavedAngle;
    // The box is rebuilt from the present pane sizes, so a pane resized since SaveView is still
    // filled at the saved zoom.
    m_visible = VisibleBoxAt(m_dZoom, m_savedCentre);
    m_extent = GetExtentBox(objects);
}

bool CPlanGeometry::WheelStep(double wheelAngle, const CBox3& objects)
{
    // Measured from the last applied angle, so small moves add up: 0.0006 does nothing, but a
    // further 0.0006 makes 0.0012 and turns the plan. The negated test also rejects NaN.
    const double delta = wheelAngle - m_dAngle;
    if (!(std::fabs(delta) > kWheelThreshold))
        return false;
    m_dAngle = wheelAngle;
    const CVector3 c = VisibleCentre();
    // Remembers which world point lies at the view's centre before the orientation changes.
    const CVector3 w = TransformPoint(c, m_orientation);
    OrbitFrame(m_orientation, kZeroVector, m_orientation.Y, delta);
    OrthonormalizeFrame(m_orientation);
    // d is how far the turn carried the centre in the world, and q is the same shift in plan axes.
    // Moving the box to c - q puts the remembered world point back at the centre.
    const CVector3 d = TransformPoint(c, m_orientation) - w;
    const CVector3 q = InverseTransformVector(d, m_orientation);
    m_visible = BoxAt(c - q, m_visible.maxX - m_visible.minX, m_visible.maxY - m_visible.minY,
                      m_visible.maxZ - m_visible.minZ);
    SnapBoxToPixels(m_visible);
    m_extent = GetExtentBox(objects);
    return true;
}

CPaneScroll CPlanGeometry::GetPaneScroll(int nPane) const
{
    const CRect e = RectToClient(nPane, GetExtentRect(nPane));
    const CRect v = RectToClient(nPane, GetVisibleRect(nPane));
    CPaneScroll s;
    s.cxTotal = ClampToInt(Span(e.left, e.right));
    s.cyTotal = ClampToInt(Span(e.top, e.bottom));
    s.cxPage = ClampToInt(Span(v.left, v.right));
    s.cyPage = ClampToInt(Span(v.top, v.bottom));
    // The position is the distance from the extent's edge to the view's: an extent starting at
    // pixel -120 with the view at 0 gives 120.
    s.x = ClampToInt(Span(e.left, v.left));
    s.y = ClampToInt(Span(e.top, v.top));
    return s;
}

void CPlanGeometry::OnPaneSize(int nPane, int cx, int cy, const CBox3& objects)
{
    SetPaneSize(nPane, cx, cy);
    const CVector3 c = VisibleCentre();
    // Integer halving makes each half a whole number of pixels. Resizing either pane resets the
    // shared x range, but only its own vertical range.
    const double hx = PixelsToLength(cx / 2);
    const double hy = PixelsToLength(cy / 2);
    m_visible.minX = c.x - hx;
    m_visible.maxX = c.x + hx;
    if (nPane == kTopPane) {
        m_visible.minZ = c.z - hy;
        m_visible.maxZ = c.z + hy;
    } else {
        m_visible.minY = c.y - hy;
        m_visible.maxY = c.y + hy;
    }
    SnapBoxToPixels(m_visible);
    m_extent = GetExtentBox(objects);
}

void CPlanGeometry::OnPaneScroll(int nPane, int x, int y)
{
    const double px = PixelsToLength(x);
    const double py = PixelsToLength(y);
    const double sx = m_visible.maxX - m_visible.minX;
    // Reverses GetPaneScroll: 120 pixels at zoom 12 put the view 10 units inside the extent's left
    // side. The sizes are read before a side moves, so the view keeps them.
    m_visible.minX = m_extent.minX + px;
    m_visible.maxX = m_visible.minX + sx;
    if (nPane == kTopPane) {
        const double sz = m_visible.maxZ - m_visible.minZ;
        m_visible.minZ = m_extent.minZ + py;
        m_visible.maxZ = m_visible.minZ + sz;
    } else {
        const double sy = m_visible.maxY - m_visible.minY;
        // Scrolling down lowers the view, so the offset is taken from the extent's top, max y.
        m_visible.maxY = m_extent.maxY - py;
        m_visible.minY = m_visible.maxY - sy;
    }
}

bool CPlanGeometry::EnsureVisible(int nPane, const CVector3& world, const CBox3& objects)
{
    const CVector3 q = WorldToPlan(world);
    const double u = q.x;
    const double v = nPane == kTopPane ? q.z : q.y;
    const CPlanRect r = GetVisibleRect(nPane);
    const bool uInside = u >= r.uMin && u <= r.uMax;
    const bool vInside = v >= r.vMin && v <= r.vMax;
    if (uInside && vInside)
        return false;
    // Each axis moves only if the point is outside it, and then centres on the point: a range of 0
    // to 10 with the point at 12 shifts by 7 to 7 to 17. Points on an edge count as inside.
    const double du = uInside ? 0.0 : u - (r.uMin + r.uMax) / 2;
    const double dv = vInside ? 0.0 : v - (r.vMin + r.vMax) / 2;
    m_visible.minX += du;
    m_visible.maxX += du;
    if (nPane == kTopPane) {
        m_visible.minZ += dv;
        m_visible.maxZ += dv;
    } else {
        m_visible.minY += dv;
        m_visible.maxY += dv;
    }
    SnapBoxToPixels(m_visible);
    m_extent = GetExtentBox(objects);
    return true;
}
