/*
 * Draws a height scale with the plan objects' marks and turns mouse input on it into drags,
 * scrolling, tooltips and menus. m_dTop and m_dBottom tie client y to height, and a change of them
 * has to reach m_picture too, because painting renders its stale part and then copies it to the
 * window. A left press sets m_bCapture and, on a hit mark, m_pDragObj; moves then step that
 * object, or scroll the scale if there is none, until a release ends the drag or OnCancelMode
 * cancels it. Without capture, moves record the hovered object and part, which a later tooltip
 * request reads.
 */
#include "plan/PlanRulerView.h"

#include "plan/Plan.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjList.h"
#include "plan/PlanRuler.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/DC.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

#include <cmath>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
// Ticks run left from the base line: 10 pixels to x 23 for a metre, 5 pixels to x 28 for a fifth.
// Labels are right-aligned to end at x 28.
constexpr int kBaseLineX = 33;
constexpr int kMetreTickX = 23;
constexpr int kFifthTickX = 28;
constexpr int kLabelX = 28;

// Null when there is no main window or it is not a command target.
CCmdTarget* FrameTarget()
{
    return dynamic_cast<CCmdTarget*>(AfxGetMainWnd());
}

} // namespace

CPlanRulerView::CPlanRulerView()
{
    // Qt leaves the background unerased, so paintEvent has to cover the whole exposed area from
    // the kept picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves with no button down would not arrive, and the hover cursor and
    // height read-out depend on them.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

BOOL CPlanRulerView::Create(CPlanRuler* pRuler, QWidget* pParent, UINT nID)
{
    if (IsCreateFailing(nID))
        return FALSE;
    // Stored before the window is shown, so that the events which follow can reach the plan.
    m_pRuler = pRuler;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    // setParent hides a widget, so it has to be shown again explicitly.
    show();
    return TRUE;
}

CPlan* CPlanRulerView::GetPlan() const
{
    return m_pRuler != nullptr ? m_pRuler->m_pPlan : nullptr;
}

// The counterpart of YToHeight, which with m_dTop 10 turns y 80 into 10 - 80 / 16 = 5.
int CPlanRulerView::HeightToY(double h) const
{
    return RulerY(m_dTop, h);
}

QString CPlanRulerView::FormatHeight(double h)
{
    // Rounding to whole hundredths comes first, so that a carry reaches the integer part: 1.999
    // gives 200 and prints "2.00".
    const long long n = static_cast<long long>(std::floor(h * 100 + 0.5));
    const long long whole = n / 100;
    const long long hundredths = std::llabs(n % 100);
    // An integer part of 0 loses its sign, so the minus is added by hand: -0.256 gives n = -26,
    // whole 0, hundredths 26 and "-0.26". For -1.5 the whole part -1 already carries it.
    const char* sign = n < 0 && whole == 0 ? "-" : "";
    return QString::asprintf("%s%lld.%02lld", sign, whole, hundredths);
}

void CPlanRulerView::Scroll(double dh)
{
    // The change is rounded to whole pixels and the heights move by that same amount, so the
    // scrolled picture stays aligned with what OnDraw would draw. A change that rounds to 0 pixels
    // is dropped, not saved up for the next call.
    const int p = static_cast<int>(std::floor(dh * kRulerPixelsPerUnit + 0.5));
    if (p == 0)
        return;
    m_dTop += p / 16.0;
    m_dBottom += p / 16.0;
    m_picture.Scroll(0, p);
    update();
    repaint();
}

void CPlanRulerView::FindZero()
{
    // A window 320 pixels high spans 20 metres, so the top becomes 10 and the bottom -10.
    m_dTop = (height() / 16.0) / 2;
    m_dBottom = -m_dTop;
    Invalidate(TRUE);
}

void CPlanRulerView::InvalidateRect(const CRect* pRect, BOOL)
{
    if (pRect == nullptr) {
        Invalidate(TRUE);
        return;
    }
    CRect r = *pRect;
    // A rectangle given with its corners swapped would have a negative size, so it is put in order
    // before use.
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
    // The first real size puts height 0 in the middle. Later sizes keep the top height and move
    // the bottom: with top 10, growing from 320 to 400 pixels takes the bottom from -10 to -15.
    if (m_bFirstSize && width() > 0 && height() > 0) {
        m_dTop = height() / 32.0;
        m_dBottom = -m_dTop;
        m_bFirstSize = FALSE;
    } else {
        m_dBottom = m_dTop - height() / 16.0;
    }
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
    // The background goes in first, because the marks and ticks are drawn over it.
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
    const int h = height();
    dc.SelectPen(kBlack);
    dc.MoveTo(kBaseLineX, 0);
    dc.LineTo(kBaseLineX, h);
    QFont font(QStringLiteral("Small Fonts"));
    // 7 points in pixels, rounded to the nearest and at least 1: at 96 dpi (672 + 36) / 72 gives
    // 9.
    font.setPixelSize(std::max(1, (7 * logicalDpiY() + 36) / 72));
    font.setWeight(QFont::Thin);
    const QFontMetrics metrics(font);
    // Starting at the whole metre at or below the bottom brings in the fifths of a partly visible
    // metre: a bottom of -10.3 starts at -11, whose ticks at -10.2 and above can be seen.
    for (double m = std::floor(m_dBottom); m < m_dTop + 1; m += 1) {
        const int y = HeightToY(m);
        dc.MoveTo(kBaseLineX, y);
        dc.LineTo(kMetreTickX, y);
        // Every fifth metre gets a label, negative ones included: -5, 0, 5. Its baseline sits 2
        // pixels above the tick.
        if (std::fabs(std::fmod(m, 5.0)) < 0.01) {
            const QString label = QString::asprintf("%2.0f", m);
            QPainter& painter = dc.Painter();
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(kLabelX - metrics.horizontalAdvance(label), y - 2, label);
        }
        for (int i = 1; i <= 4; ++i) {
            const int yi = HeightToY(m + i * 0.2);
            dc.MoveTo(kBaseLineX, yi);
            dc.LineTo(kFifthTickX, yi);
        }
    }
    // Drawn last, so the objects' marks lie over the scale.
    if (CPlan* plan = GetPlan())
        plan->m_root.DrawOnRuler(&dc, this);
}

// ---- input ---------------------------------------------------------------------------------

void CPlanRulerView::FillTexts(CPlanObj* pObject)
{
    CPlan* plan = GetPlan();
    QString text;
    if (pObject->GetRulerPositionText(this, text))
        plan->m_szPosition = text;
    text.clear();
    if (pObject->GetRulerSizeText(this, text))
        plan->m_szSize = text;
}

void CPlanRulerView::OnLButtonDown(UINT nKeyFlags, POINT point)
{
    CPlan* plan = GetPlan();
    if (plan == nullptr)
        return;
    // With the focus here, Escape reaches keyPressEvent and losing the focus cancels the drag.
    setFocus(Qt::MouseFocusReason);
    // Set before the hit test: a press that hits nothing returns with the capture on and no
    // object, which OnMouseMove takes as scrolling.
    m_bCapture = TRUE;
    m_ptLast = point;
    CPlanObj* object = nullptr;
    const double h = YToHeight(point.y);
    const int part = plan->m_root.HitTestRulerAll(this, h, point.x, &object);
    if (part == 0 || object == nullptr)
        return;
    m_pDragObj = object;
    object->m_nHitPart = part;
    CBox3 box{0, 0, 0, 0, 0, 0};
    object->GetExtents(plan, &box, kAllButCameras, TRUE);
    const double height = box.maxY - box.minY;
    double snappedHeight = height;
    double snapped = h;
    SnapToGrid(snappedHeight);
    SnapToGrid(snapped);
    // Keeps how far the pressed height (y) and the object's height (z) lie off the grid. With step
    // 1, a press at 2.3 on an object 2.6 high gives 0.3 and -0.4; with snapping off both are 0.
    object->m_hitOffset = CVector3{0, h - snapped, height - snappedHeight};
    // If the object refuses the drag, the capture stays on without an object, so moves scroll the
    // scale.
    if (!object->BeginDrag(plan, plan->m_nMode, nKeyFlags, TRUE, TRUE)) {
        m_pDragObj = nullptr;
        return;
    }
    FillTexts(object);
    const QString hint = LoadString(IDS_PLAN_CTRL_HINT);
    plan->ShowStatusTexts(object->GetType() != kPlanCamera ? &hint : nullptr);
}

void CPlanRulerView::OnMouseMove(UINT nKeyFlags, POINT point)
{
    CPlan* plan = GetPlan();
    if (plan == nullptr)
        return;
    if (m_bCapture) {
        const int dy = point.y - m_ptLast.y;
        // Steps are relative to the previous move, so the last point is renewed whichever branch
        // follows.
        m_ptLast = point;
        CPlanObj* object = m_pDragObj;
        if (object == nullptr) {
            Scroll(dy / 16.0);
            return;
        }
        // This camera part takes the pointer's client position; other drags take a height change.
        if (object->GetType() == kPlanCamera && object->m_nHitPart == 3) {
            static_cast<CPlanObjCamera*>(object)->TiltStep(plan, CPoint2D{double(point.x), double(point.y)});
        } else {
            // Client y grows downwards and height upwards, hence the minus: 8 pixels up is dy = -8
            // and a step of +0.5.
            object->DragStep(plan, CVector3{0, -dy / 16.0, 0}, CVector3{0, 0, 1}, CVector3{1, 0, 0});
        }
        // The member is read again because it is a watched pointer: it turns null if the step took
        // the object out of the plan, while the local copy would not.
        if (m_pDragObj != nullptr) {
            FillTexts(m_pDragObj);
            plan->ShowStatusTexts(nullptr);
        }
        return;
    }
    (void)nKeyFlags;
    CPlanObj* object = nullptr;
    const int part = plan->m_root.HitTestRulerAll(this, YToHeight(point.y), point.x, &object);
    // Compared before the hover fields are overwritten, so a tip for the previous object or part
    // does not linger.
    if (object != m_pHoverObj.Get() || part != m_nHoverPart)
        QToolTip::hideText();
    m_pHoverObj = part != 0 ? object : nullptr;
    m_nHoverPart = part != 0 ? part : 0;
    m_nHoverCursor = part != 0 && object != nullptr ? object->GetCursorId(part) : 0;
    if (m_nHoverCursor != 0)
        setCursor(LoadCursorResource(m_nHoverCursor, Qt::ArrowCursor));
    else
        unsetCursor();
    plan->m_szPosition = FormatHeight(YToHeight(point.y));
}

void CPlanRulerView::OnLButtonUp(UINT, POINT)
{
    if (!m_bCapture)
        return;
    // Capture and object are cleared before EndDrag, so an OnCancelMode arriving during it finds
    // nothing to cancel.
    m_bCapture = FALSE;
    CPlan* plan = GetPlan();
    if (CPlanObj* object = m_pDragObj; object != nullptr && plan != nullptr) {
        m_pDragObj = nullptr;
        object->EndDrag(plan);
        plan->m_szPosition.clear();
        plan->m_szSize.clear();
    }
}

// Reached from Escape, a lost focus, a deactivated window and a context menu request. Without
// capture it does nothing, so repeated calls are harmless.
void CPlanRulerView::OnCancelMode()
{
    if (!m_bCapture)
        return;
    m_bCapture = FALSE;
    CPlan* plan = GetPlan();
    if (CPlanObj* object = m_pDragObj; object != nullptr && plan != nullptr) {
        m_pDragObj = nullptr;
        object->CancelDrag(plan);
        object->m_bDragging = FALSE;
        object->m_nHitPart = 0;
    }
}

// Qt sends the second press of a double click as this event, not as a press, so no capture is set
// and the closing release returns at once.
void CPlanRulerView::OnLButtonDblClk(UINT, POINT point)
{
    CPlan* plan = GetPlan();
    if (plan == nullptr)
        return;
    CPlanObj* object = nullptr;
    const int part = plan->m_root.HitTestRulerAll(this, YToHeight(point.y), point.x, &object);
    if (part != 0 && object != nullptr)
        object->OnRulerDblClk(part, this);
    else
        FindZero();
}

void CPlanRulerView::OnContextMenu(POINT ptScreen)
{
    CPlan* plan = GetPlan();
    if (plan == nullptr)
        return;
    // A menu request during a drag or scroll cancels it and opens no menu.
    if (m_bCapture) {
        OnCancelMode();
        return;
    }
    const bool keyboard = ptScreen.x == -1 && ptScreen.y == -1;
    // A keyboard request has no pointer position, so it skips the hit test and opens the ruler's
    // own menu near the top left corner.
    if (keyboard) {
        const QPoint corner = mapToGlobal(QPoint(6, 6));
        ptScreen = {corner.x(), corner.y()};
    } else {
        const QPoint client = mapFromGlobal(QPoint(ptScreen.x, ptScreen.y));
        CPlanObj* object = nullptr;
        const int part = plan->m_root.HitTestRulerAll(this, YToHeight(client.y()), client.x(), &object);
        if (part != 0 && object != nullptr) {
            const UINT menu = object->GetMenuId(part, plan->GetTopPane());
            // An object without a menu for this part ends the request; the ruler's own menu does
            // not take its place.
            if (menu == 0)
                return;
            // The context is stored before the menu opens, because the menu call itself passes no
            // object on to the command target.
            plan->m_pContextObj = object;
            plan->m_ptContext = CPoint2D{0, 0};
            plan->m_pContextPane = plan->GetTopPane();
            // The id of the menu's first item, or 0 when the resource is not found or is empty.
            UINT first = 0;
            if (const auto* items = FindMenuResource(menu); items != nullptr && !items->empty()
                                                            && !items->front().items.empty())
                first = items->front().items.front().nID;
            TrackPopupMenu(menu, QPoint(ptScreen.x, ptScreen.y), first, FrameTarget());
            return;
        }
    }
    plan->m_pContextObj = nullptr;
    plan->m_pContextPane = nullptr;
    plan->m_ptContext = CPoint2D{0, 0};
    TrackPopupMenu(IDR_MENU_PLAN_RULER, QPoint(ptScreen.x, ptScreen.y), ID_PLAN_FIND_ZERO, FrameTarget());
}

QString CPlanRulerView::ToolTipAt(POINT point)
{
    CPlan* plan = GetPlan();
    // The watched pointer is null once the object has left the plan.
    CPlanObj* object = m_pHoverObj;
    if (plan == nullptr || object == nullptr)
        return QString();
    CRect r;
    object->GetRulerToolRect(&r, m_nHoverPart, this);
    // The hovered part can be larger than its tool rectangle, so the point is tested again here.
    if (!r.PtInRect(point))
        return QString();
    std::string name;
    object->GetName(m_nHoverPart, name);
    m_szTip = QString::fromStdString(name).left(79);
    return m_szTip;
}

// ---- the window's events -------------------------------------------------------------------

void CPlanRulerView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanRulerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    OnMouseMove(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanRulerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanRulerView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        OnContextMenu({-1, -1});
    } else {
        const QPoint g = event->globalPos();
        OnContextMenu({g.x(), g.y()});
    }
}

void CPlanRulerView::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed here even when no drag is running.
    if (event->key() == Qt::Key_Escape) {
        OnCancelMode();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPlanRulerView::focusOutEvent(QFocusEvent* event)
{
    OnCancelMode();
    QWidget::focusOutEvent(event);
}

bool CPlanRulerView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt({help->pos().x(), help->pos().y()});
        if (text.isEmpty()) {
            QToolTip::hideText();
            // An ignored request tells Qt that no tip was shown here.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    // Cancels the drag, then still lets QWidget handle the event.
    if (event->type() == QEvent::WindowDeactivate)
        OnCancelMode();
    return QWidget::event(event);
}
