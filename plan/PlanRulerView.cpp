#include "plan/PlanRulerView.h"

#include "plan/Plan.h"
#include "plan/PlanRuler.h"
#include "plan/PlanObj.h"
#include "platform/DC.h"
#include "platform/WndId.h"

#include <QtCore/QEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>

CPlanRulerView::CPlanRulerView()
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BOOL CPlanRulerView::Create(CPlanRuler* pRuler, UINT nID)
{
    m_pRuler = pRuler;
    setParent(pRuler);
    SetDlgCtrlID(this, nID);
    return TRUE;
}

CPlan* CPlanRulerView::GetPlan() const
{
    return m_pRuler != nullptr ? m_pRuler->m_pPlan : nullptr;
}

int CPlanRulerView::HeightToY(double h) const
{
    return RulerY(m_dTop, h);
}

void CPlanRulerView::InvalidateRect(const CRect* pRect, BOOL)
{
    if (pRect == nullptr) {
        Invalidate(TRUE);
        return;
    }
    CRect r = *pRect;
    r.NormalizeRect();
    m_picture.Invalidate(r);
    update(QRect(QPoint(r.left, r.top), QSize(r.Width(), r.Height())).intersected(rect()));
}

void CPlanRulerView::ToggleFeedback(const std::function<void(CDC& dc)>& draw)
{
    CFeedbackShape shape;
    {
        CDC dc(shape, width(), height());
        dc.SetROP2(R2_NOTXORPEN);
        draw(dc);
    }
    m_picture.m_feedback.Toggle(std::move(shape));
    update();
}

void CPlanRulerView::ClearFeedback()
{
    if (m_picture.m_feedback.IsEmpty())
        return;
    m_picture.m_feedback.Clear();
    update();
}

void CPlanRulerView::Invalidate(BOOL)
{
    m_picture.InvalidateAll();
    update();
}

void CPlanRulerView::resizeEvent(QResizeEvent*)
{
    m_picture.Resize(width(), height());
    if (m_bFirstSize && width() > 0 && height() > 0)
        m_bFirstSize = FALSE;
}

void CPlanRulerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        Invalidate(TRUE);
    QWidget::changeEvent(event);
}

void CPlanRulerView::RenderPicture()
{
    const COLORREF background = RgbToColorRef(palette().color(QPalette::Base).rgb());
    m_picture.Render([this, background](CDC& dc) {
        dc.FillSolidRect(dc.GetPaintRect(), background);
        OnDraw(dc);
    });
}

void CPlanRulerView::paintEvent(QPaintEvent* event)
{
    RenderPicture();
    QPainter painter(this);
    m_picture.Present(painter, event->rect());
}

void CPlanRulerView::OnDraw(CDC& dc)
{
    // The scale itself comes with the rest of the ruler; the plan objects' marks are drawn here.
    if (CPlan* plan = GetPlan())
        plan->m_root.DrawOnRuler(&dc, this);
}
