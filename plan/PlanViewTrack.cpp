// What a release after a press on empty plan does in each mode: the rubber band, a new shape
// tool from the dragged rectangle, the first vertex of a polygon, zooming by click and by box,
// and the end of Move Plan.

#include "plan/PlanView.h"

#include "doc/KvaDoc.h"
#include "model/ShapeDescription.h"
#include "plan/Plan.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "platform/DC.h"
#include "platform/Prompt.h"
#include "res/resource.h"

#include <algorithm>
#include <numbers>
#include <utility>

namespace {

// Below this size in either direction a drawn shape is refused with a message.
constexpr double kMinimumShapeSize = 0.01;
// The minimum extent when grid snapping is off.
constexpr double kMinimumFreeExtent = 0.02;
// A release within this many pixels of the press is a click.
constexpr int kClickPixels = 3;
// A zoom box is at least this many pixels wide and high.
constexpr int kMinimumZoomBox = 10;

// A quarter turn about the pane's view axis, about the frame's own origin.
void QuarterTurn(CFrame& frame, int nPane)
{
    const CVector3 axis = nPane == kTopPane ? CVector3{0, 1, 0} : CVector3{0, 0, 1};
    const CVector3 pivot = frame.O;  // a copy: the orbit moves the frame it turns
    OrbitFrame(frame, pivot, axis, std::numbers::pi / 2);
}

// The size's x exchanged with its component along the pane's vertical axis.
void ExchangeVertical(CVector3& size, int nPane)
{
    // After a quarter turn the frame's x axis lies along the pane's vertical, so sizes measured on
    // the pane must change places: a 6 by 3 footprint is stored as 3 by 6 and, once turned, covers
    // 6 by 3 again.
    if (nPane == kTopPane)
        std::swap(size.x, size.z);
    else
        std::swap(size.x, size.y);
}

} // namespace

// Works in plan axes; the caller applies the plan's orientation. Without bKeep the rectangle sets
// the visible sides and is also written to defaultBox; with bKeep the box is only read, for its
// centre along the depth.
NewShapePlacement ComputeNewShape(int nPane, const CPlanRect& rect, const CVector3& scale, bool bKeep,
                                  CBox3& defaultBox)
{
    NewShapePlacement out;
    const double du = rect.uMax - rect.uMin;
    const double dv = rect.vMax - rect.vMin;
    const double step = SnapStep();
    const double minimum = step > 0 ? step : kMinimumFreeExtent;
    // The negated comparisons also turn away NaN. With a snap step of 0.005, a side of 0.007
    // passes here and is refused below as too small; with snapping off, 0.02 is already the
    // stricter bound.
    if (!(du >= minimum) || !(dv >= minimum))
        return out;
    if (du < kMinimumShapeSize || dv < kMinimumShapeSize) {
        out.nOutcome = NewShapePlacement::kTooSmall;
        return out;
    }
    out.nOutcome = NewShapePlacement::kMade;
    const bool top = nPane == kTopPane;
    const double sx = scale.x;
    const double s = top ? scale.z : scale.y;
    const double d = top ? scale.y : scale.z;
    const PlanSettings& settings = g_PlanSettings;
    CFrame& frame = out.frame;
    CVector3& size = out.size;

    if (!bKeep && top && UseGuideSpan()) {
        CBox3 box{};
        box.minX = rect.uMin;
        box.maxX = rect.uMax;
        box.minZ = rect.vMin;
        box.maxZ = rect.vMax;
        box.minY = settings.dBottomGuideZ;
        box.maxY = settings.dTopGuideZ;
        defaultBox = box;
        frame.O = CVector3{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
        size = CVector3{du, box.maxY - box.minY, dv};
        // The turn is made when rectangle and shape are long in different directions. With du 4,
        // dv 2, sx 1 and s 3 the size becomes 2 along x and 4 along z, which the turned frame lays
        // over the 4 by 2 rectangle.
        if ((du / dv > 1 && sx / s < 1) || (du / dv < 1 && sx / s > 1)) {
            QuarterTurn(frame, nPane);
            std::swap(size.x, size.z);
        }
        return out;
    }

    // Only the two visible axes of defaultBox change; its old range along the depth stays and
    // gives the frame its centre there.
    if (!bKeep) {
        defaultBox.minX = rect.uMin;
        defaultBox.maxX = rect.uMax;
        if (top) {
            defaultBox.minZ = rect.vMin;
            defaultBox.maxZ = rect.vMax;
        } else {
            defaultBox.minY = rect.vMin;
            defaultBox.maxY = rect.vMax;
        }
        frame.O = CVector3{(defaultBox.minX + defaultBox.maxX) / 2, (defaultBox.minY + defaultBox.maxY) / 2,
                           (defaultBox.minZ + defaultBox.maxZ) / 2};
        size = top ? CVector3{du, 0, dv} : CVector3{du, dv, 0};
        if ((du > dv && s > sx) || (dv > du && s < sx)) {
            QuarterTurn(frame, nPane);
            OrthonormalizeFrame(frame);
            ExchangeVertical(size, nPane);
        }
        // The shorter side of the rectangle scales the depth: in the top pane, du 2, dv 6 and
        // proportions 1, 2, 3 give 2 / 1 * 2 = 4.
        if (top)
            size.y = du <= dv ? du / sx * scale.y : dv / scale.z * scale.y;
        else
            size.z = du <= dv ? du / sx * scale.z : dv / scale.y * scale.z;
        return out;
    }

    // The shape keeps its proportions: as large as fits in the rectangle, centred in it.
    const double q = sx / s;
    const double r = du / dv;
    // A ratio of exactly 1 fails both tests, so a square rectangle or a shape with q = 1 takes the
    // turned path too.
    const bool turned = !((r > 1 && q > 1) || (r < 1 && q < 1));
    double w = 0;
    double h = 0;
    double depth = 0;
    if (!turned) {
        // The side that fills first sets the scale. With du 6, dv 4, sx 2 and s 1, q = 2 exceeds r
        // = 1.5, so w = 6 and h = 3; scaling by the height would give w = 8, too wide.
        if (q > r) {
            w = du;
            h = du * s / sx;
            depth = d / sx * du;
        } else {
            w = dv * sx / s;
            h = dv;
            depth = d / s * dv;
        }
    } else if (s / sx > r) {
        // Here the shape's s runs across the pane: sx 1 and s 2 in the same 6 by 4 rectangle give
        // w = 6, h = 3 and depth = 3 * d.
        w = du;
        h = du * sx / s;
        depth = d / s * du;
    } else {
        w = dv * s / sx;
        h = dv;
        depth = d / sx * dv;
    }
    const double cu = (rect.uMin + rect.uMax) / 2;
    const double cv = (rect.vMin + rect.vMax) / 2;
    CBox3 box{};
    box.minX = cu - w / 2;
    box.maxX = cu + w / 2;
    if (top) {
        const double c = (defaultBox.minY + defaultBox.maxY) / 2;
        box.minZ = cv - h / 2;
        box.maxZ = cv + h / 2;
        box.minY = c - depth / 2;
        box.maxY = c + depth / 2;
    } else {
        const double c = (defaultBox.minZ + defaultBox.maxZ) / 2;
        box.minY = cv - h / 2;
        box.maxY = cv + h / 2;
        box.minZ = c - depth / 2;
        box.maxZ = c + depth / 2;
    }
    frame.O = CVector3{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
    size = CVector3{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
    if (turned) {
        QuarterTurn(frame, nPane);
        ExchangeVertical(size, nPane);
    }
    return out;
}

// A black pen in R2_NOTXORPEN inverts the pixels, so drawing the same rectangle again restores
// them. The caller's rectangle is changed in place: it grows by one pixel because Rectangle leaves
// out the right and bottom edges, and passing it in again would grow it once more.
void CPlanView::DrawTrackRect(CDC* pDC, CRect* pRect)
{
    pRect->NormalizeRect();
    pRect->right += 1;
    pRect->bottom += 1;
    const int rop = pDC->SetROP2(R2_NOTXORPEN);
    pDC->SelectPen(RGB(0, 0, 0));
    pDC->SelectNullBrush();
    pDC->Rectangle(pRect->left, pRect->top, pRect->right, pRect->bottom);
    pDC->SetROP2(rop);
}

void CPlanView::TrackSelectRect(UINT, POINT)
{
    m_pPlan->m_szSize.clear();
}

// Takes the rectangle from the anchor and the last tracked point, not from the release point. The
// band is erased first, before a message box can appear over it.
void CPlanView::TrackNewShape(UINT, POINT)
{
    EraseBand();
    m_pPlan->m_szSize.clear();
    CRect pixels(m_ptAnchor.x, m_ptAnchor.y, m_ptTrack.x, m_ptTrack.y);
    pixels.NormalizeRect();
    const CPoint2D a = ClientToPlan(pixels.left, pixels.top);
    const CPoint2D b = ClientToPlan(pixels.right, pixels.bottom);
    CPoint2D corners[2] = {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    SnapRectToGrid(corners);
    const CPlanRect rect{corners[0].x, corners[1].y, corners[1].x, corners[0].y};

    CPlan* plan = m_pPlan;
    const CShapeDescription* shape = plan->m_pDoc != nullptr ? GetCurrentShape(plan->m_pDoc) : nullptr;
    const bool keep = shape != nullptr && shape->m_keep != 0;
    // The plan's own default box goes in by reference, so a made placement can change it even when
    // no tool is created afterwards.
    const NewShapePlacement placement =
        ComputeNewShape(m_nPane, rect, GetShapeProportions(shape), keep, plan->m_geometry.m_defaultBox);
    if (placement.nOutcome == NewShapePlacement::kTooSmall) {
        AfxMessageBox(IDS_TOO_SMALL_SHAPE, MB_OK);
        return;
    }
    if (placement.nOutcome != NewShapePlacement::kMade)
        return;
    const CFrame frame = ComposeFrames(placement.frame, plan->m_geometry.m_orientation);
    if (CreateShapeTool(plan, frame, placement.size, nullptr) == nullptr)
        return;
    plan->m_geometry.m_extent = plan->GetExtentBox();
    plan->UpdateScrollPositions();
    if (CPlanView* other = GetOtherPane())
        other->EnsureVisible(&frame.O);
}

// A click starts a polygon only while none is current; Ctrl leaves the vertex off the grid.
void CPlanView::TrackPolygonClick(UINT nKeyFlags, POINT point)
{
    if (CPlanObjPolygon::s_pCurrent != nullptr)
        return;
    CPoint2D p = ClientToPlan(point);
    if ((nKeyFlags & MK_CONTROL) == 0)
        SnapToGrid(p);
    auto* polygon = new CPlanObjPolygon(p, m_nPane);
    polygon->Attach(m_pPlan);
}

void CPlanView::TrackZoom(UINT nKeyFlags, POINT point)
{
    EraseBand();
    m_pPlan->m_szSize.clear();
    CPlan* plan = m_pPlan;
    const CPlanGeometry& g = plan->m_geometry;
    CRect click(m_ptLast.x, m_ptLast.y, point.x, point.y);
    click.NormalizeRect();
    // g refers to the live geometry, so the zoom is copied before ZoomIn or ZoomOut runs and the
    // step is applied once to the old value.
    double zoom = g.m_dZoom;
    CPoint2D centre{0, 0};
    if (click.Width() < kClickPixels && click.Height() < kClickPixels) {
        centre = ClientToPlan(point);
        const bool out = (nKeyFlags & MK_SHIFT) != 0;
        if (!(out ? plan->ZoomOut() : plan->ZoomIn())) {
            MessageBeep(MB_OK);
            return;
        }
        zoom = out ? zoom / kZoomStep : zoom * kZoomStep;
    } else {
        CRect box(m_ptAnchor.x, m_ptAnchor.y, point.x, point.y);
        box.NormalizeRect();
        // A drag of 50 by 4 becomes 50 by 10 by moving the top up. This also keeps a zero height
        // or width out of the divisions below.
        if (box.Height() < kMinimumZoomBox)
            box.top = box.bottom - kMinimumZoomBox;
        if (box.Width() < kMinimumZoomBox)
            box.right = box.left + kMinimumZoomBox;
        const CPoint2D a = ClientToPlan(box.left, box.top);
        const CPoint2D b = ClientToPlan(box.right, box.bottom);
        const double uMin = std::min(a.x, b.x);
        const double uMax = std::max(a.x, b.x);
        const double vMin = std::min(a.y, b.y);
        const double vMax = std::max(a.y, b.y);
        const int64_t cw = width();
        const int64_t ch = height();
        const int64_t rw = box.Width();
        const int64_t rh = box.Height();
        // Compares rh / ch with rw / cw by cross-multiplying, in 64 bits so that the products
        // cannot overflow. In an 800 by 600 pane, a 200 by 300 box gives 240000 > 120000, so the
        // height sets the zoom and the whole box fits.
        zoom = rh * cw > rw * ch ? static_cast<double>(ch) / (vMax - vMin) : static_cast<double>(cw) / (uMax - uMin);
        centre = CPoint2D{(uMin + uMax) / 2, (vMin + vMax) / 2};
        // The box fixes only two coordinates; the third is the middle of the visible depth, or 0
        // without an elevation pane.
        double c2 = 0;
        if (g.HasElevationPane())
            c2 = m_nPane == kTopPane ? (g.m_visible.minY + g.m_visible.maxY) / 2
                                     : (g.m_visible.minZ + g.m_visible.maxZ) / 2;
        const CVector3 tested = m_nPane == kTopPane ? CVector3{centre.x, c2, centre.y}
                                                    : CVector3{centre.x, centre.y, c2};
        if (!plan->ZoomToBox(zoom, tested)) {
            MessageBeep(MB_OK);
            return;
        }
        // Only a zoom by box returns to the previous mode; after a click or a refusal the mode
        // stays.
        plan->m_nMode = plan->m_nPrevMode;
    }
    plan->ZoomAbout(m_nPane, zoom, centre);
}

// Nothing is moved at the release; it only returns to the mode held in m_nPrevMode.
void CPlanView::TrackMovePlan(UINT, POINT)
{
    m_pPlan->m_nMode = m_pPlan->m_nPrevMode;
}
