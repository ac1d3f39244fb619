#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdint>

// The splash window: the program's picture, centred on the screen while the program starts.
// It never takes the focus, so showing it does not deactivate the frame. It closes (the
// object is deleted) at the first idle pass from its end time on, or earlier when the frame
// is deactivated by another window or a modal window opens.
class CSplashWnd : public QWidget {
public:
    // Shows the picture at once, centred on the primary screen, and starts the time; without
    // the picture the window stays invisible. Becomes g_pSplashWnd.
    CSplashWnd();
    ~CSplashWnd() override;

    BOOL LoadSplashBitmap();
    const QImage& GetBitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_bitmap;
};

// The splash window, null when there is none.
extern CSplashWnd* g_pSplashWnd;
// The tick count (GetTickCount64) from which the splash may close: its start + 1100 ms.
extern uint64_t g_dwSplashEndTick;
inline constexpr uint64_t kSplashMinimumTime = 1100;

// Deletes the splash when there is one and pActive, the window now active (null: another
// program's), is not the splash.
void CloseSplashUnlessActive(const QWidget* pActive);
