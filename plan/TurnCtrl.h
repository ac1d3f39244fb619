#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

// The Plan Wheel: a drum that turns the plan about the vertical axis. Its value is one angle
// in radians, which the plan reads in its wheel step and sets when it resets or restores its
// view. This is the control's window and state; its drum drawing, dragging and notification
// come with the wheel's own work, and until then it shows the button face.
class CTurnCtrl : public QWidget {
public:
    // The drum bitmap, the three tick divisions (major steps per turn, mid per major, minor
    // per mid) and the caption string (the tooltip text).
    CTurnCtrl(UINT nBitmapId, int nDiv1, int nDiv2, int nDiv3, UINT nCaptionId);

    // A visible child of pParent with control id nID; FALSE when the window cannot be made.
    BOOL Create(QWidget* pParent, UINT nID);

    // Public to the plan: it reads and sets the angle, then invalidates the control.
    double m_dAngle = 0.0;

    UINT m_nBitmapId;
    int m_nDivisions[3];
    double m_dMajorStep;
    double m_dMidStep;
    double m_dMinorStep;
    double m_dSnapStep;
    QString m_strCaption;

protected:
    void paintEvent(QPaintEvent* event) override;
};
