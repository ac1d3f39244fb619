#pragma once

#include "platform/WinTypes.h"

class QPainter;

// A rectangle with a hatched border and resize handles that the user drags. Tracking is a state
// machine driven by the owner's mouse handlers (BeginTrack on the press, TrackMove on moves,
// EndTrack on the release, CancelTrack on Escape, the right button or a lost grab), so no
// nested event loop runs. m_rect is in the owner's client coordinates.
class CRectTracker {
public:
    // Styles.
    static constexpr UINT solidLine = 1, dottedLine = 2, hatchedBorder = 4, resizeInside = 8, resizeOutside = 16,
                          hatchInside = 32;
    // Hit-test answers: the eight handles, the inside, or nothing.
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const CRect& rect, UINT nStyle) : m_rect(rect), m_nStyle(nStyle) {}
    virtual ~CRectTracker() = default;

    // Draws the border (hatched outside the rectangle, as wide as a handle less one pixel) and
    // the handles of the handle mask. The painter's brush origin decides where the hatching
    // starts.
    void Draw(QPainter& painter) const;
    // Which handle, the inside, or nothing is under the point.
    int HitTest(POINT point) const;
    // The rectangle of handle nHandle (0-7).
    CRect GetHandleRect(int nHandle) const;

    // Starts tracking handle nHandle (or hitMiddle to move) from the point; FALSE for a handle
    // the mask leaves out.
    BOOL BeginTrack(int nHandle, POINT point);
    void TrackMove(POINT point);
    // Ends tracking: TRUE when the rectangle changed (it keeps the new one).
    BOOL EndTrack();
    // Ends tracking and puts the rectangle back.
    void CancelTrack();
    BOOL IsTracking() const { return m_nTrackHandle != hitNothing; }
    int GetTrackHandle() const { return m_nTrackHandle; }

    // Bit n set: handle n is shown and can be dragged. The default: all eight.
    virtual UINT GetHandleMask() const;
    // Lets the tracker correct the rectangle while handle nHandle is dragged; the default keeps
    // it at least one handle wide and high.
    virtual void AdjustRect(int nHandle, CRect* pRect);
    // Draws the rectangle while it is tracked (from the owner's paint event).
    virtual void DrawTrackerRect(QPainter& painter, const CRect& rect) const;
    // The rectangle moved during tracking; the default does nothing.
    virtual void OnChangedRect(const CRect& rectOld);

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 6;

private:
    int m_nTrackHandle = hitNothing;
    POINT m_ptStart;
    CRect m_rectStart;
};
