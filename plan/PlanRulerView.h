#pragma once

#include "platform/KeptPicture.h"
#include "platform/WinTypes.h"

#include <QtWidgets/QWidget>

#include <functional>

class CDC;
class CPlan;
class CPlanRuler;

// The height ruler's scale window: heights at 16 pixels per metre, top at client y 0. It keeps
// its finished picture, whose background is the palette's base colour, and draws the plan
// objects' ruler marks into it.
class CPlanRulerView : public QWidget {
public:
    CPlanRulerView();

    // Creates the window as a child of the ruler bar with its id (32813).
    BOOL Create(CPlanRuler* pRuler, UINT nID);
    CPlan* GetPlan() const;

    // The client y of a height, and the height of a client y.
    int HeightToY(double h) const;
    double YToHeight(int y) const { return m_dTop - y / 16.0; }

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

    CPlanRuler* m_pRuler = nullptr;
    BOOL m_bFirstSize = TRUE;
    double m_dTop = 4.0;
    double m_dBottom = 0.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The background is the palette's base colour: a new palette draws the picture again.
    void changeEvent(QEvent* event) override;

private:
    void OnDraw(CDC& dc);
    CKeptPicture m_picture;
};
