/*
 * Turns bottom-first 8-bit frames into an image on the screen and gathers key and mouse events
 * into state that the owner polls. A format has to be accepted before the first frame, because
 * ShowFrame needs the 256 colours that SetFormat stores. Key and mouse events update the held
 * keys, the modifiers and the summed movement, while the gestures that end the mode go through
 * End.
 */
#include "view3d/FullScreenDisplay.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <cstring>

namespace {

int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t ReadUint16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

CFullScreenDisplay::CFullScreenDisplay(QWidget* pParent)
    : QWidget(pParent, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
}

// A refused block leaves the colours of an earlier format in place, since the table is cleared
// only after the checks.
int CFullScreenDisplay::SetFormat(const void* pData, size_t nSize)
{
    if (pData == nullptr || nSize != kFormatSize)
        return 1;
    const auto* p = static_cast<const uint8_t*>(pData);
    if (ReadInt32(p) != 40 || ReadInt32(p + 4) != kWidth || ReadInt32(p + 8) != kHeight || ReadUint16(p + 12) != 1 ||
        ReadUint16(p + 14) != 8)
        return 1;
    m_colors.clear();
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = p + 40 + i * 4;
        m_colors.push_back(qRgb(c[2], c[1], c[0]));
    }
    return 0;
}

int CFullScreenDisplay::ShowFrame(const void* pData, size_t nSize)
{
    if (pData == nullptr || nSize != kFrameSize || m_colors.size() != 256)
        return 1;
    QImage frame(kWidth, kHeight, QImage::Format_Indexed8);
    frame.setColorTable(m_colors);
    const auto* rows = static_cast<const uint8_t*>(pData);
    // The rows come bottom first.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(frame.scanLine(kHeight - 1 - y), rows + static_cast<size_t>(y) * kWidth, kWidth);
    m_frame = std::move(frame);
    // Paints before returning, where update() would only schedule the painting.
    repaint();
    return 0;
}

void CFullScreenDisplay::CloseDisplay()
{
    // Cleared before hiding, so that a deactivation caused by hide() no longer reaches the owner.
    m_onEnd = nullptr;
    hide();
}

QPoint CFullScreenDisplay::TakeMouseMove()
{
    const QPoint move = m_move;
    m_move = {};
    return move;
}

void CFullScreenDisplay::RecenterMouse(const QPoint& home)
{
    QCursor::setPos(home);
    m_lastMouse = home;
    m_bHaveMouse = true;
}

QRect CFullScreenDisplay::FrameRect() const
{
    const int w = width(), h = height();
    // On 1920 x 1080 this gives min(1920, 1440) = 1440 by 1080 at x = 240; on 1080 x 1920 it gives
    // 1080 by 810 at y = 555.
    const int fw = std::min(w, h * 4 / 3);
    const int fh = fw * 3 / 4;
    return {(w - fw) / 2, (h - fh) / 2, fw, fh};
}

void CFullScreenDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is marked opaque, so Qt does not clear it first: the borders, and the whole area
    // before the first frame, must be filled here.
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(FrameRect(), m_frame);
    }
}

void CFullScreenDisplay::End(EndReason reason)
{
    // The callback is taken out before it runs, so a second ending event, even one raised during
    // the call, finds nothing to call.
    if (auto onEnd = std::exchange(m_onEnd, nullptr))
        onEnd(reason);
}

bool CFullScreenDisplay::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the program runs during the mode: Alt+Return ends it here instead of
        // starting it again through the frame's accelerator.
        event->accept();
        return true;
    case QEvent::WindowDeactivate:
        End(EndReason::User);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CFullScreenDisplay::keyPressEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    if (event->key() == Qt::Key_Escape ||
        ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::AltModifier))) {
        End(EndReason::User);
        return;
    }
    if (!event->isAutoRepeat())
        m_held.insert(event->key());
}

void CFullScreenDisplay::keyReleaseEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    // Auto-repeat can send release and press pairs while a key stays down; skipping them keeps the
    // key in the set.
    if (!event->isAutoRepeat())
        m_held.remove(event->key());
}

void CFullScreenDisplay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        End(EndReason::User);
}

void CFullScreenDisplay::mouseMoveEvent(QMouseEvent* event)
{
    // The difference from the last position: home after RecenterMouse, or where the cursor
    // stayed when the window system does not let it be moved.
    const QPoint at = event->globalPosition().toPoint();
    // Without a known position the first event only sets the reference; later differences add up
    // until TakeMouseMove collects them.
    if (m_bHaveMouse)
        m_move += at - m_lastMouse;
    m_lastMouse = at;
    m_bHaveMouse = true;
    m_modifiers = event->modifiers();
}
