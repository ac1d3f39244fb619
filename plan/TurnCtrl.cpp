/*
 * Maps mouse positions to angles on a drum seen through a 150-degree window and turns the drum so
 * that it follows the pointer. A press stores the start and grab angles, each move works out a new
 * m_dAngle from the grab angle, and a release keeps it, while Escape, the right button or a loss
 * of focus puts the start angle back. Render draws from m_dAngle, the width, the radius and the
 * brushes, so resizeEvent and BuildBrushes have to run before the first painting.
 */
#include "plan/TurnCtrl.h"

#include "platform/HandlerSlot.h"
#include "platform/Messages.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kChange = 0.001;

// Equal overshoots left and right give equal amounts: -5 gives -1 as 5 gives 1, where rounding
// down would give -2.
int TruncDiv3(int x)
{
    return x / 3;  // C++ division truncates toward zero
}

} // namespace

CTurnCtrl::CTurnCtrl(UINT nBitmapId, int nDiv1, int nDiv2, int nDiv3, UINT nCaptionId)
    : m_nBitmapId(nBitmapId), m_nDivisions{nDiv1, nDiv2, nDiv3}
{
    // Each step divides the one before, so the divisions have to be nonzero: 12, 3 and 5 give
    // steps of 30, 10 and 2 degrees and a snap step of 1 degree.
    m_dMajorStep = 2 * kPi / nDiv1;
    m_dMidStep = m_dMajorStep / nDiv2;
    m_dMinorStep = m_dMidStep / nDiv3;
    m_dSnapStep = m_dMinorStep / 2;
    m_strCaption = LoadString(nCaptionId);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
}

BOOL CTurnCtrl::Create(QWidget* pParent, UINT nID)
{
    if (IsCreateFailing(nID))
        return FALSE;
    // setParent hides a widget, so show comes last, once the id that NotifyParent sends and the
    // brushes are in place.
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    setToolTip(m_strCaption);
    BuildBrushes();
    show();
    return TRUE;
}

void CTurnCtrl::NotifyParent()
{
    if (QWidget* parent = parentWidget())
        PostCommand(parent, static_cast<UINT>(GetDlgCtrlID(this)));
}

double CTurnCtrl::WrapAngle(double a)
{
    if (!std::isfinite(a))
        return 0.0;
    const double turn = 2 * kPi;
    // For 3.5 the floor gives one whole turn and r is about -2.783. Rounding can leave r just
    // outside the range, which the two tests below correct.
    double r = a - std::floor((a + kPi) / turn) * turn;
    if (r >= kPi)
        r -= turn;
    if (r < -kPi)
        r += turn;
    return r;
}

int CTurnCtrl::AngleToPosition(double a) const
{
    // The sine repeats every turn, so the result holds even when the wrapped angle and m_dAngle
    // lie on opposite sides of ±π.
    return static_cast<int>(std::floor(m_dRadius * std::sin(WrapAngle(a) - m_dAngle) + m_nWidth / 2 + 0.5));
}

double CTurnCtrl::PositionToAngle(int x) const
{
    const int h = m_nWidth / 2;
    // Pixels per radian at the end of the arc, the slope of the sine mapping there. An overshoot
    // of 1 or 2 pixels divides to 0, so the angle moves on only from the third.
    const double edgeRate = m_dRadius * std::sin(kPi / 2 - kHalfArc);
    if (x < 0)
        return m_dAngle + std::asin(-h / m_dRadius) + TruncDiv3(x) / edgeRate;
    if (x > m_nWidth)
        return m_dAngle + std::asin((m_nWidth - h) / m_dRadius) + TruncDiv3(x - m_nWidth) / edgeRate;
    return m_dAngle + std::asin(std::clamp((x - h) / m_dRadius, -1.0, 1.0));
}

void CTurnCtrl::BuildBrushes()
{
    m_brushes.clear();
    QImage drum = LoadBitmapResource(m_nBitmapId).convertToFormat(QImage::Format_RGB32);
    if (drum.isNull())
        drum = QImage(128, 8, QImage::Format_RGB32);
    const QColor face = palette().color(QPalette::Button);
    const QRgb dark = qRgb(face.red() * 2 / 3, face.green() * 2 / 3, face.blue() * 2 / 3);
    const QRgb light = face.rgb();
    // Only the two exact greys are replaced, by the button colour and by two thirds of it (240
    // gives 160); other pixels stay.
    for (int x = drum.width() - 1; x >= 0; --x)
        for (int y = drum.height() - 1; y >= 0; --y) {
            const QRgb p = drum.pixel(x, y) | 0xFF000000u;
            if (p == qRgb(128, 128, 128))
                drum.setPixel(x, y, dark);
            else if (p == qRgb(192, 192, 192))
                drum.setPixel(x, y, light);
        }
    for (int i = 0; i < 16; ++i)
        m_brushes.emplace_back(drum.copy(i * 8, 0, 8, 8));
}

QImage CTurnCtrl::Render() const
{
    const int w = width();
    const int h = height();
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    const QPalette& pal = palette();
    image.fill(pal.color(QPalette::Button));
    QPainter p(&image);
    // The drum: 16 strips of the shade patterns, the last running under the right border.
    const int s = (w - 4) / 15;
    // At a width of 204 a strip is 13 pixels wide: fifteen cover 195 of the inner 200 and the
    // sixteenth fills the rest.
    for (int i = 0; i < 16 && i < static_cast<int>(m_brushes.size()); ++i) {
        QBrush brush = m_brushes[i];
        const QRect strip(2 + i * s, 2, s, h - 4);
        p.setBrushOrigin(strip.topLeft());
        p.fillRect(strip, brush);
    }
    p.setBrushOrigin(0, 0);
    // The raised border.
    const auto line = [&](QColor c, int x1, int y1, int x2, int y2) {
        p.setPen(QPen(c, 1));
        p.drawLine(x1, y1, x2, y2);
    };
    const QColor text = pal.color(QPalette::ButtonText);
    line(pal.color(QPalette::Button), 0, 0, w - 1, 0);
    line(pal.color(QPalette::Button), 0, 0, 0, h - 2);
    line(pal.color(QPalette::Light), 1, 1, w - 2, 1);
    line(pal.color(QPalette::Light), 1, 1, 1, h - 2);
    line(pal.color(QPalette::Dark), 1, h - 2, w - 2, h - 2);
    line(pal.color(QPalette::Dark), w - 2, h - 2, w - 2, 2);
    line(text, 0, h - 1, w - 1, h - 1);
    line(text, w - 1, h - 1, w - 1, 1);
    // The ticks within the arc.
    const auto tick = [&](double a, int width, int y1, int y2) {
        // The angles passed in are not wrapped and run close to m_dAngle, so the plain difference
        // is right across ±π too.
        if (!(std::fabs(a - m_dAngle) < kHalfArc))
            return;
        const int x = AngleToPosition(a);
        if (x <= 2 || x >= w - 2)
            return;
        if (width == 2)
            p.fillRect(QRect(x - 1, y1, 2, y2 - y1), text);
        else
            p.fillRect(QRect(x, y1, 1, y2 - y1), text);
    };
    for (double a = std::floor((m_dAngle - kHalfArc) / m_dMajorStep) * m_dMajorStep;
         a < m_dAngle + m_dMajorStep + kHalfArc; a += m_dMajorStep) {
        tick(a, 2, 3, h - (h - 4) / 4);
        for (int i = 0; i < m_nDivisions[1]; ++i) {
            const double b = a + i * m_dMidStep;
            tick(b, 1, 2, h - (h - 4) / 4);
            // The last minor tick falls on the next mid position but is shorter: at a height of 24
            // it stops at y 14, a mid tick at 19.
            for (int j = m_nDivisions[2]; j >= 1; --j)
                tick(b + j * m_dMinorStep, 1, 2, h - (h - 4) / 2);
        }
    }
    // The pointer under the centre.
    const int m = w / 2;
    const int v = h / 2;
    p.setPen(QPen(text, 1));
    const QPoint outline[] = {{m - 5, h - 1}, {m + 5, h - 1}, {m, v - 1}};
    p.drawPolygon(outline, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    const QPoint fill[] = {{m - 4, h - 2}, {m + 4, h - 2}, {m, v}};
    p.drawPolygon(fill, 3);
    return image;
}

void CTurnCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

void CTurnCtrl::resizeEvent(QResizeEvent*)
{
    m_nWidth = width();
    // Puts ±75 degrees 2 pixels inside the edges: a width of 204 gives 100 / sin 75°, about 103.5.
    // The minimum of 1 keeps PositionToAngle from dividing by zero.
    m_dRadius = std::max(1.0, (m_nWidth - 4) / std::cos(kPi / 2 - kHalfArc) * 0.5);
}

void CTurnCtrl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        BuildBrushes();
        update();
    }
    QWidget::changeEvent(event);
}

void CTurnCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        CancelDrag();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dStartAngle = m_dAngle;
    m_dGrabAngle = WrapAngle(PositionToAngle(event->position().toPoint().x()));
    m_pPrevFocus = QApplication::focusWidget();
    setFocus(Qt::MouseFocusReason);
    grabMouse();
    // Set last, so a CancelDrag raised while the focus and the mouse are being taken returns at
    // once.
    m_bDragging = true;
}

void CTurnCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging)
        return;
    // PositionToAngle adds m_dAngle, which cancels out here: the result depends on the grab angle
    // and the pointer alone, so snapping errors do not add up over many moves.
    const double t = m_dAngle + m_dGrabAngle - PositionToAngle(event->position().toPoint().x());
    double next = t;
    if (!(event->modifiers() & Qt::ControlModifier)) {
        const double n = std::floor(t / m_dSnapStep + 0.5);
        if (std::fabs(n * m_dSnapStep - m_dAngle) < kChange)
            return;
        next = n * m_dSnapStep;
    }
    m_dAngle = WrapAngle(next);
    repaint();
    NotifyParent();
}

void CTurnCtrl::EndDrag()
{
    // Cleared first: a focus loss or an ungrab reported during the steps below would otherwise
    // reach CancelDrag and undo the angle just chosen.
    m_bDragging = false;
    releaseMouse();
    if (m_pPrevFocus != nullptr && m_pPrevFocus != this)
        m_pPrevFocus->setFocus(Qt::OtherFocusReason);
    m_pPrevFocus = nullptr;
}

void CTurnCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bDragging)
        return;
    EndDrag();
    if (std::fabs(m_dStartAngle - m_dAngle) > kChange)
        NotifyParent();
}

void CTurnCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends the double click in place of the second press, so no new drag starts and the
    // release that follows is ignored.
    if (m_bDragging)
        EndDrag();
    m_dAngle = 0.0;
    update();
    NotifyParent();
}

void CTurnCtrl::CancelDrag()
{
    // Several events lead here, often with no drag running; without this test they would overwrite
    // m_dAngle with an old start angle.
    if (!m_bDragging)
        return;
    m_dAngle = m_dStartAngle;
    EndDrag();
    update();
    NotifyParent();
}

void CTurnCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        CancelDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CTurnCtrl::focusOutEvent(QFocusEvent* event)
{
    // Losing the focus to another window of the program, or the activation, ends a drag as a
    // cancel; the focus handed back at the end of a drag comes after the drag has stopped.
    CancelDrag();
    QWidget::focusOutEvent(event);
}

bool CTurnCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::UngrabMouse)
        CancelDrag();
    return QWidget::event(event);
}
