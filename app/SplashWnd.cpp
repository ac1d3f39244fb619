/*
 * Shows the start-up picture and removes it early when another window needs the screen. The
 * constructor publishes the window in g_pSplashWnd and installs an application-wide event filter,
 * and the destructor undoes both. Closing means deleting the object, so the cleared pointer is
 * what tells later callers that nothing is left to close.
 */
#include "app/SplashWnd.h"

#include "platform/ResourceImage.h"
#include "platform/base/TickCount.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

CSplashWnd* g_pSplashWnd = nullptr;
uint64_t g_dwSplashEndTick = 0;

namespace {

// A modal window that opens while the splash shows (a question during start-up, before the
// frame exists to be deactivated) closes the splash, which stays on top and would hide it.
class CSplashCloser : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && g_pSplashWnd != nullptr && watched != g_pSplashWnd) {
            if (auto* pWnd = qobject_cast<QWidget*>(watched); pWnd != nullptr && pWnd->isWindow() && pWnd->isModal())
                delete g_pSplashWnd;
        }
        // The filter only watches; false lets the event go on to its receiver.
        return false;
    }
};

CSplashCloser& SplashCloser()
{
    static CSplashCloser closer;
    return closer;
}

} // namespace

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    if (LoadSplashBitmap()) {
        resize(m_bitmap.size());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // Half the spare room goes on each side: a picture 480 wide on a screen 1920 wide
            // starts at (1920 - 480) / 2 = 720 from its left edge.
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
        show();
        // Paints at once instead of waiting for the event loop, which may not be running yet
        // during start-up.
        repaint();
    }
    g_pSplashWnd = this;
    g_dwSplashEndTick = GetTickCount64() + kSplashMinimumTime;
    QCoreApplication::instance()->installEventFilter(&SplashCloser());
}

CSplashWnd::~CSplashWnd()
{
    // The test keeps an older splash from clearing the pointer of a newer one.
    if (g_pSplashWnd == this)
        g_pSplashWnd = nullptr;
    QCoreApplication::instance()->removeEventFilter(&SplashCloser());
}

BOOL CSplashWnd::LoadSplashBitmap()
{
    m_bitmap = LoadBitmapResource(IDB_SPLASH);
    return m_bitmap.isNull() ? FALSE : TRUE;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    if (m_bitmap.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}

void CloseSplashUnlessActive(const QWidget* pActive)
{
    if (g_pSplashWnd != nullptr && pActive != g_pSplashWnd)
        delete g_pSplashWnd;
}
