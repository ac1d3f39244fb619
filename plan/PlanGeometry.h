#pragma once

#include "model/Geometry.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

// The plan's coordinate system, without windows: the orientation that turns the world into plan
// coordinates, the visible and extent boxes, the zoom, every conversion between a pane's client
// pixels and plan coordinates, and the state changes of zooming, fitting, the saved view and
// the wheel turn. The plan window holds one and tells it the panes' client sizes.
//
// A pane shows two plan coordinates (u, v): the top pane x across and z down the screen, the
// elevation pane x across and the height y up the screen. Client (0, 0) is plan (min x, min z)
// in the top pane and (min x, max y) in the elevation pane.

// The pane roles.
inline constexpr int kTopPane = 0;
inline constexpr int kElevationPane = 1;

inline constexpr double kMinZoom = 0.1;
inline constexpr double kMaxZoom = 1000.0;
inline constexpr double kDefaultZoom = 12.8;
inline constexpr double kZoomStep = 1.2;
inline constexpr int kScrollLine = 4;
inline constexpr int kMaxScrollRange = 30000;
inline constexpr double kZoomOutLimit = 1000.0;
inline constexpr double kFitLimit = 500.0;
// A wheel change of no more than this many radians changes nothing.
inline constexpr double kWheelThreshold = 0.001;

// Rounding to a pixel, floor(t + 0.5), saturated: finite values beyond ±2^30 become ±2^30, so
// that a sum of two still fits in 32 bits, and NaN becomes 0. Every conversion uses it.
int RoundPixel(double t);

// A 64-bit pixel count clamped into 32 bits.
int ClampToInt(int64_t v);

// Whether the box has a size above 0 on all three axes.
constexpr bool IsPositiveBox(const CBox3& b)
{
    return b.maxX - b.minX > 0 && b.maxY - b.minY > 0 && b.maxZ - b.minZ > 0;
}

// A rectangle in a pane's two coordinates, in the CBox3 order.
struct CPlanRect {
    double uMin, vMax, uMax, vMin;
};

// One outline edge in a pane: two plan points as four doubles.
struct PlanSegment {
    double x1, y1, x2, y2;
};

// A scroll bar set-up of one pane: range 0 … total − page, value pos.
struct CPaneScroll {
    int cxTotal = 0, cyTotal = 0;
    int cxPage = 0, cyPage = 0;
    int x = 0, y = 0;
};

// "90.00°": whole degrees rounded half up, in UTF-8.
std::string FormatAngle(double angle);

class CPlanGeometry {
public:
    // ---- state ----
    CFrame m_orientation = kIdentityFrame;
    double m_dAngle = 0.0;
    CBox3 m_visible{0, 0, 0, 0, 0, 0};
    CBox3 m_extent{0, 0, 0, 0, 0, 0};
    double m_dZoom = kDefaultZoom;
    CFrame m_savedOrientation = kIdentityFrame;
    double m_dSavedAngle = 0.0;
    CVector3 m_savedCentre{0, 0, 0};
    double m_dSavedZoom = kDefaultZoom;
    CBox3 m_defaultBox{-3, 3, 3, 3, -3, -3};

    // The panes' client sizes as the windows report them.
    void SetPaneSize(int nPane, int cx, int cy);
    void SetElevationPane(bool bExists) { m_bElevation = bExists; }
    bool HasElevationPane() const { return m_bElevation; }
    int PaneWidth(int nPane) const { return nPane == kTopPane ? m_cxTop : m_cxElev; }
    int PaneHeight(int nPane) const { return nPane == kTopPane ? m_cyTop : m_cyElev; }

    // ---- conversions (nPane 0 top, 1 elevation) ----
    int LengthToPixels(double d) const { return RoundPixel(d * m_dZoom); }
    double PixelsToLength(int px) const { return px / m_dZoom; }
    int PlanToClientX(double u) const;
    int PlanToClientY(int nPane, double v) const;
    POINT PlanToClient(int nPane, double u, double v) const { return {PlanToClientX(u), PlanToClientY(nPane, v)}; }
    POINT PlanToClient(int nPane, const CPoint2D& p) const { return PlanToClient(nPane, p.x, p.y); }
    CPoint2D ClientToPlan(int nPane, int x, int y) const;
    CPoint2D ClientToPlan(int nPane, const POINT& p) const { return ClientToPlan(nPane, p.x, p.y); }
    CRect RectToClient(int nPane, const CPlanRect& r) const;
    static CPlanRect BoxToRect(int nPane, const CBox3& b);
    CPlanRect GetVisibleRect(int nPane) const { return BoxToRect(nPane, m_visible); }
    CPlanRect GetExtentRect(int nPane) const { return BoxToRect(nPane, m_extent); }
    // out[i] = PlanToClient(in[i]) + (dx, dy), filled from the last to the first.
    void PointsToClient(int nPane, POINT* out, const CPoint2D* in, int n, int dx, int dy) const;
    // 2n points; segment k gives out[2(n−1−k)+1] from its first point and out[2(n−1−k)] from
    // its second.
    void SegmentsToClient(int nPane, const PlanSegment* segments, int n, int dx, int dy, POINT* out) const;

    // ---- view operations; objects is the box of every plan object (empty when there is none) ----
    void SnapBoxToPixels(CBox3& box) const;
    CBox3 GetExtentBox(const CBox3& objects) const;
    CBox3 GetExtentBoxAt(double zoom, const CVector3& centre, const CBox3& objects) const;
    // The visible box that a view of this zoom centred at c would have.
    CBox3 VisibleBoxAt(double zoom, const CVector3& centre) const;

    // The zoom tests; none changes the view.
    bool ZoomIn(const CBox3& objects) const;
    bool ZoomOut(const CBox3& objects) const;
    bool ZoomToBox(double zoom, const CVector3& centre, const CBox3& objects) const;
    // zoom := zoom / factor about the visible centre; the extent box follows.
    void Zoom(double factor, const CBox3& objects);
    // zoom := the new zoom with the pane's view centred on the plan point c (u, v), its corners
    // rounded to whole pixels; the other pane's vertical range keeps its middle. The visible box
    // is then snapped to pixels and the extent box follows.
    void ZoomAbout(int nPane, double zoom, const CPoint2D& c, const CBox3& objects);
    // Zoom and centre so that the box fills the panes; the zoom stays inside (0.1, 1000) and
    // the extent box inside 30000 pixels where the scene allows it.
    void FitToExtent(const CBox3& box, const CBox3& objects);
    // The visible box centred on the origin with its size unchanged (Fit Scene of nothing).
    void CentreOnOrigin(const CBox3& objects);
    // The first view of the top pane without content: the origin at the centre.
    void CentreTopPaneOnOrigin();

    void SaveView();
    void RestoreView(const CBox3& objects);
    // Turns the plan to the wheel's angle about the vertical line through the view's centre,
    // snaps the visible box and recomputes the extent box. False (and nothing changed) when the
    // angle moved by no more than kWheelThreshold.
    bool WheelStep(double wheelAngle, const CBox3& objects);

    // The pane's scroll bars from the visible and extent boxes.
    CPaneScroll GetPaneScroll(int nPane) const;
    // A pane was resized: the visible box keeps its centre and the zoom.
    void OnPaneSize(int nPane, int cx, int cy, const CBox3& objects);
    // A pane's scroll position moved to (x, y): the visible box follows inside the extent box.
    void OnPaneScroll(int nPane, int x, int y);
    // Brings a world point into the pane's rectangle; false when it already lies inside.
    bool EnsureVisible(int nPane, const CVector3& world, const CBox3& objects);

    // The plan point of a world point and back.
    CVector3 WorldToPlan(const CVector3& world) const { return InverseTransformPoint(world, m_orientation); }
    CVector3 PlanToWorld(const CVector3& plan) const { return TransformPoint(plan, m_orientation); }

    CVector3 VisibleCentre() const;

private:
    bool SpansAtMost(const CBox3& box, double zoom) const;

    int m_cxTop = 0, m_cyTop = 0;
    int m_cxElev = 0, m_cyElev = 0;
    bool m_bElevation = false;
};
