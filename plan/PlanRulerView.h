#pragma once

#include "plan/PlanObj.h"
#include "platform/KeptPicture.h"
#include "platform/WinTypes.h"

#include <QtWidgets/QWidget>

#include <functional>

class CDC;
class CPlan;
class CPlanRuler;

// The height ruler's scale window: heights at 16 pixels per metre, top at client y 0. It keeps
// its finished picture, whose background is the palette's base colour, with the metre scale and
// the plan objects' ruler marks drawn into it. Dragging a mark drags its object up and down;
// dragging the empty scale scrolls it; the height under the pointer is shown in the status bar.
class CPlanRulerView : public QWidget {
public:
    CPlanRulerView();

    // Creates the window as a child of pParent (the ruler bar's client) with its id (32813).
    BOOL Create(CPlanRuler* pRuler, QWidget* pParent, UINT nID);
    CPlan* GetPlan() const;

    // The client y of a height, and the height of a client y.
    int HeightToY(double h) const;
    double YToHeight(int y) const { return m_dTop - y / 16.0; }

    // Scrolls by whole pixels: a positive change shows higher heights.
    void Scroll(double dh);
    // Height 0 in the middle of the window.
    void FindZero();

    void InvalidateRect(const CRect* pRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    const CKeptPicture& GetPicture() const { return m_picture; }
    // Feedback drawn through a recording context in client pixels with R2_NOTXORPEN, toggled
    // in the window's list.
    void ToggleFeedback(const std::function<void(CDC& dc)>& draw);
    void ClearFeedback();
    size_t GetFeedbackCount() const { return m_picture.m_feedback.GetCount(); }
    // Draws the stale part of the picture now (for drawing and tests without a paint event).
    void RenderPicture();

    // ---- input, as the window's events deliver it ----
    void OnLButtonDown(UINT nKeyFlags, POINT point);
    void OnMouseMove(UINT nKeyFlags, POINT point);
    void OnLButtonUp(UINT nKeyFlags, POINT point);
    void OnLButtonDblClk(UINT nKeyFlags, POINT point);
    // The running drag cancelled and the capture released.
    void OnCancelMode();
    // (−1, −1) for the keyboard request.
    void OnContextMenu(POINT ptScreen);
    // The hovered object's tooltip: its name, or empty when no tool is hit.
    QString ToolTipAt(POINT point);

    // The height read-out: "%s%d.%02d" of the height rounded to the hundredth.
    static QString FormatHeight(double h);

    BOOL HasCapture() const { return m_bCapture; }
    CPlanObj* GetDraggedObject() const { return m_pDragObj; }

    CPlanRuler* m_pRuler = nullptr;
    BOOL m_bFirstSize = TRUE;
    double m_dTop = 4.0;
    double m_dBottom = 0.0;
    POINT m_ptLast{0, 0};
    CWatchedPlanObjPtr m_pHoverObj;
    UINT m_nHoverCursor = 0;
    int m_nHoverPart = 0;
    QString m_szTip;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The background is the palette's base colour: a new palette draws the picture again.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnDraw(CDC& dc);
    // The dragged object's ruler texts into the plan's position and size texts.
    void FillTexts(CPlanObj* pObject);
    CKeptPicture m_picture;
    CWatchedPlanObjPtr m_pDragObj;
    BOOL m_bCapture = FALSE;
};
