#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtGui/QBrush>
#include <QtWidgets/QWidget>

#include <vector>

class QWidget;

// The Plan Wheel: a drum seen from the front that turns the plan about the vertical axis. Its
// value is one angle in radians, kept in [−π, π) by every change the control makes. Dragging
// turns it in snap steps (free with Ctrl); each change posts the control's command to its
// parent, which turns the plan from its idle processing.
class CTurnCtrl : public QWidget {
public:
    // Half the arc shown on either side of the current angle: 75 degrees.
    static constexpr double kHalfArc = 1.30899693899575;

    // The drum bitmap, the three tick divisions (major steps per turn, mid per major, minor
    // per mid) and the caption string (the tooltip text).
    CTurnCtrl(UINT nBitmapId, int nDiv1, int nDiv2, int nDiv3, UINT nCaptionId);

    // A visible child of pParent with control id nID; FALSE when the window cannot be made.
    BOOL Create(QWidget* pParent, UINT nID);

    // Posts the control's command (its id, code 0) to the parent.
    void NotifyParent();
    // The drum angle under a client x, relative to the current angle; left and right of the
    // control the angle goes on changing at a third of the drum edge's rate.
    double PositionToAngle(int x) const;
    // The client x of an angle on the drum.
    int AngleToPosition(double a) const;
    // Reduced by whole turns into [−π, π).
    static double WrapAngle(double a);
    // The 16 pattern brushes from the drum bitmap in the palette's button colours.
    void BuildBrushes();
    // What the control shows, painted into an image of its size.
    QImage Render() const;

    bool IsDragging() const { return m_bDragging; }
    double GetRadius() const { return m_dRadius; }
    const std::vector<QBrush>& GetBrushes() const { return m_brushes; }

    // Public to the plan: it reads and sets the angle, then invalidates the control.
    double m_dAngle = 0.0;
    double m_dStartAngle = 0.0;
    double m_dGrabAngle = 0.0;

    UINT m_nBitmapId;
    int m_nDivisions[3];
    double m_dMajorStep;
    double m_dMidStep;
    double m_dMinorStep;
    double m_dSnapStep;
    QString m_strCaption;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Restores the start angle of a running drag and notifies.
    void CancelDrag();
    void EndDrag();

    int m_nWidth = 0;
    double m_dRadius = 1.0;
    bool m_bDragging = false;
    QWidget* m_pPrevFocus = nullptr;
    std::vector<QBrush> m_brushes;
};
