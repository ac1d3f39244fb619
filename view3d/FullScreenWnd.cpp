/*
 * Runs the full-screen walk through the document's scene as a modal loop. RunFullScreen sets up
 * the display, the bar colours and the render context, then FullScreenLoop calls RunFrame on each
 * timer tick until something ends the mode. A frame goes from input to camera movement, is
 * rendered and copied into m_frame, gets the frame rate bar and is shown. The measured time per
 * frame feeds back into both the bar and the size of the camera steps. The result is FALSE when
 * the setup or the rendering fails or the program closes, and TRUE when the user ends the mode or
 * the display refuses a frame.
 */
#include "view3d/FullScreenWnd.h"

#include "doc/KvaDoc.h"
#include "platform/WinApp.h"
#include "platform/base/TickCount.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKitList.h"
#include "view3d/FullScreenDisplay.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <cstring>

// When set, this replaces the system tick count as the millisecond clock of the frame measurement.
std::function<uint64_t()> CFullScreenWnd::s_clock;
std::function<void(CFullScreenWnd&)> CFullScreenWnd::s_onStarted;

namespace {

uint64_t Now()
{
    return CFullScreenWnd::s_clock ? CFullScreenWnd::s_clock() : GetTickCount64();
}

void PutInt32(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}
void PutUint16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// Moves a speed toward 0 by step; within step of 0 it becomes 0.
double Brake(double speed, double step)
{
    // Stops the speed from swinging past 0: with a step of 0.8, a speed of 2.0 goes to 1.2, 0.4
    // and then 0, not -0.4.
    if (std::abs(speed) <= step)
        return 0.0;
    return speed > 0 ? speed - step : speed + step;
}

// Ends the local loop when the main window is asked to close; the close is held back and asked
// again once the mode has cleaned up.
class CCloseWatcher final : public QObject {
public:
    CCloseWatcher(QWidget* pMain, std::function<void()> onClose) : m_pMain(pMain), m_onClose(std::move(onClose))
    {
        if (m_pMain != nullptr)
            m_pMain->installEventFilter(this);
    }
    ~CCloseWatcher() override
    {
        if (m_pMain != nullptr)
            m_pMain->removeEventFilter(this);
    }
    bool Closing() const { return m_bClosing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pMain && event->type() == QEvent::Close) {
            m_bClosing = true;
            // Ignoring the event tells the sender that the window stays open, and returning true
            // keeps the event from the window itself.
            event->ignore();
            m_onClose();
            return true;
        }
        return false;
    }

private:
    // Becomes null if the main window is destroyed first, so the destructor does not touch a dead
    // object.
    QPointer<QWidget> m_pMain;
    std::function<void()> m_onClose;
    bool m_bClosing = false;
};

} // namespace

CFullScreenWnd::CFullScreenWnd(const CFrame& camera, float fieldOfView, CKvaDoc* pDoc)
    : m_camera(camera), m_fieldOfView(fieldOfView), m_pDoc(pDoc)
{
}

CFullScreenWnd::~CFullScreenWnd()
{
    delete m_pContext;
}

// Writes the fields at the offsets that CFullScreenDisplay::SetFormat checks; the header bytes 16
// to 39 stay 0. The block has room for 256 colours, so the palette must not have more entries.
std::vector<uint8_t> CFullScreenWnd::BuildFrameFormat(const CPaletteTable& palette)
{
    std::vector<uint8_t> block(CFullScreenDisplay::kFormatSize, 0);
    PutInt32(block.data(), 40);
    PutInt32(block.data() + 4, CFullScreenDisplay::kWidth);
    PutInt32(block.data() + 8, CFullScreenDisplay::kHeight);
    PutUint16(block.data() + 12, 1);
    PutUint16(block.data() + 14, 8);
    for (size_t i = 0; i < palette.size(); ++i) {
        uint8_t* c = block.data() + 40 + i * 4;
        c[0] = palette[i].blue;
        c[1] = palette[i].green;
        c[2] = palette[i].red;
        c[3] = 0;
    }
    return block;
}

std::array<uint32_t, 8> CFullScreenWnd::MakeFrameRateBarColors(const CPaletteTable& palette)
{
    // Picks the entry with the smallest squared RGB distance; on a tie the lowest index wins,
    // because only a strictly smaller distance replaces the best. Index 5 is packed as 0x00050500.
    const auto nearest = [&](int r, int g, int b) {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 256; ++i) {
            const long dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        // The index in the second and third bytes: the two middle pixels of a group of four.
        return static_cast<uint32_t>(best) << 8 | static_cast<uint32_t>(best) << 16;
    };
    // Each slot colours 20 units of the bar, which is 10 frames per second: blue below 10, green
    // below 20, yellow below 30 and red from there on.
    std::array<uint32_t, 8> colors{};
    colors[0] = nearest(0, 0, 127);
    colors[1] = nearest(0, 127, 0);
    colors[2] = nearest(255, 255, 0);
    for (size_t i = 3; i < colors.size(); ++i)
        colors[i] = nearest(255, 0, 0);
    return colors;
}

void CFullScreenWnd::DrawFrameRateBar(uint8_t* pBits, double msPerFrame, const std::array<uint32_t, 8>& colors)
{
    if (pBits == nullptr || !(msPerFrame > 0))
        return;
    // Two units stand for one frame per second: 40 ms gives 50 units, or 25 groups of four pixels.
    // The cap of 160 units makes 80 groups, exactly the 320 pixels of a row, and is applied before
    // the cast so that a tiny time cannot overflow the int.
    const int units = static_cast<int>(std::min(std::trunc(2000.0 / msPerFrame + 0.5), 160.0));
    if (units < 1)
        return;
    // The rows are stored bottom first, so these six lie just above the bottom row of the picture.
    for (int row = 1; row <= 6; ++row) {
        uint8_t* line = pBits + static_cast<size_t>(row) * CFullScreenDisplay::kWidth;
        for (int unit = 0; unit < units; unit += 2) {
            const uint32_t color = colors[static_cast<size_t>(std::min(unit / 20, 7))];
            uint8_t* group = line + (unit / 2) * 4;
            const uint8_t index = static_cast<uint8_t>(color >> 8);
            group[1] = index;
            // An odd last unit colours only the second pixel of its group.
            if (unit + 1 < units)
                group[2] = index;
        }
    }
}

// Copies row by row because the source pitch may exceed 320; the padding is dropped and the row
// order is kept. pOut must hold kFrameSize bytes, and nothing is written when the frame is
// refused.
bool CFullScreenWnd::CopyFrame(const CFrameBits& frame, uint8_t* pOut)
{
    if (frame.bits == nullptr || frame.bitsPerPixel != 8 || frame.width != CFullScreenDisplay::kWidth ||
        frame.height != CFullScreenDisplay::kHeight || frame.pitch < CFullScreenDisplay::kWidth)
        return false;
    const auto* in = static_cast<const uint8_t*>(frame.bits);
    for (int y = 0; y < CFullScreenDisplay::kHeight; ++y)
        std::memcpy(pOut + static_cast<size_t>(y) * CFullScreenDisplay::kWidth, in + static_cast<size_t>(y) * frame.pitch,
                    CFullScreenDisplay::kWidth);
    return true;
}

void CFullScreenWnd::FullScreenNavigate(const FullScreenInput& in)
{
    const double s = in.shift ? 3.0 : 1.0;
    // Scales the steps to the frame time, so that the pace does not depend on the frame rate: 50
    // ms gives 1.0 and 25 ms gives 0.5. Until a time has been measured, 1.0 is used.
    const double k = m_msPerFrame > 0 ? m_msPerFrame * 0.02 : 1.0;
    const bool ctrl = in.ctrl;
    const bool alt = in.alt && !in.ctrl;
    // The new head angles are collected in locals, because the old ones are still needed below to
    // undo the rotation already in the camera.
    double pitch = m_pitch;
    double yaw = m_yaw;
    if (in.dx != 0 || in.dy != 0) {
        if (ctrl) {
            pitch += in.dy * k * s * 0.002;
        } else if (alt) {
            m_sideways += in.dx * s * 0.009;
            m_vertical -= in.dy * s * 0.009;
        } else {
            m_turn -= in.dx * s * 0.0008;
            m_forward += in.dy * s * 0.009;
        }
    }
    // Down wins when both keys are held, as left does over right below. Without Ctrl the keys
    // change speeds that last into later frames; with Ctrl they change the head angles directly.
    if (in.down) {
        if (ctrl)
            pitch -= k * s * 0.015;
        else if (alt)
            m_vertical -= s * 0.01;
        else
            m_forward += s * 0.05;
    } else if (in.up) {
        if (ctrl)
            pitch += k * s * 0.015;
        else if (alt)
            m_vertical += s * 0.01;
        else
            m_forward -= s * 0.05;
    }
    if (in.left) {
        if (ctrl)
            yaw += k * s * 0.02;
        else if (alt)
            m_sideways -= s * 0.05;
        else
            m_turn += s * 0.002;
    } else if (in.right) {
        if (ctrl)
            yaw -= k * s * 0.02;
        else if (alt)
            m_sideways += s * 0.05;
        else
            m_turn -= s * 0.002;
    }
    if (in.pageUp)
        pitch += k * s * 0.015;
    else if (in.pageDown)
        pitch -= k * s * 0.015;
    // Comes after the other keys, so it overrides any pitch or yaw change of the same frame.
    if (in.home) {
        pitch = 0.0;
        yaw = 0.0;
    }
    // 1. Speeds are bounded at 2.0 on both sides.
    m_forward = std::clamp(m_forward, -2.0, 2.0);
    m_sideways = std::clamp(m_sideways, -2.0, 2.0);
    m_vertical = std::clamp(m_vertical, -2.0, 2.0);
    // 2. The head comes off, 3. the body moves and turns, 4. the head goes back on.
    if (m_yaw != 0)
        m_camera.RotateLocalY(-m_yaw);
    // The head goes on as pitch then yaw, so it must come off as yaw then pitch; rotations do not
    // commute, and another order would leave a leftover tilt.
    if (m_pitch != 0)
        m_camera.RotateLocalX(-m_pitch);
    // With the head off, the move follows the axes of the body, so looking up or down does not
    // make the walk climb or sink.
    m_camera.MoveLocal({m_sideways * k, m_vertical * k, m_forward * k});
    m_camera.TurnAxesAboutY(m_turn * k);
    m_pitch = pitch;
    m_yaw = yaw;
    if (m_pitch != 0)
        m_camera.RotateLocalX(m_pitch);
    if (m_yaw != 0)
        m_camera.RotateLocalY(m_yaw);
    // 5. Braking.
    if (!in.up && !in.down) {
        // Braking follows the move, so the mouse alone still has an effect: from rest, dy = 50
        // without modifiers gives m_forward 0.45, which moves the camera once and then drops to 0.
        m_forward = Brake(m_forward, 0.8);
        m_vertical = Brake(m_vertical, 0.8);
    }
    if (!in.left && !in.right) {
        m_sideways = Brake(m_sideways, 0.8);
        m_turn = Brake(m_turn, 0.07);
    }
}

FullScreenInput CFullScreenWnd::ReadInput()
{
    FullScreenInput in;
    const CFullScreenDisplay& d = *m_pDisplay;
    in.up = d.IsKeyHeld(Qt::Key_Up);
    in.down = d.IsKeyHeld(Qt::Key_Down);
    in.left = d.IsKeyHeld(Qt::Key_Left);
    in.right = d.IsKeyHeld(Qt::Key_Right);
    in.pageUp = d.IsKeyHeld(Qt::Key_PageUp);
    in.pageDown = d.IsKeyHeld(Qt::Key_PageDown);
    in.home = d.IsKeyHeld(Qt::Key_Home);
    const Qt::KeyboardModifiers mods = d.Modifiers();
    in.shift = (mods & Qt::ShiftModifier) != 0;
    in.ctrl = (mods & Qt::ControlModifier) != 0;
    in.alt = (mods & Qt::AltModifier) != 0;
    // Taking the movement also resets it, so this must run only once per frame.
    const QPoint move = m_pDisplay->TakeMouseMove();
    in.dx = move.x();
    in.dy = move.y();
    // Bringing the cursor back keeps it from stopping at a screen edge, where it could report no
    // further movement.
    if (move != QPoint())
        m_pDisplay->RecenterMouse(m_cursorHome);
    return in;
}

// Returns false when the mode has to end, and writes *pResult only then.
bool CFullScreenWnd::RunFrame(BOOL* pResult)
{
    FullScreenNavigate(ReadInput());
    CFrameBits bits;
    {
        // The block limits the life of root to rendering and copying, so it is gone before the
        // display repaints.
        CKvaDoc::CLockedRoot root = m_pDoc->LockWorkingRoot();
        if (!root) {
            *pResult = FALSE;
            return false;
        }
        m_pContext->RenderScene(nullptr, *root.Get(), m_camera, 8);
        if (!m_pContext->GetFrameBits(bits) || !CopyFrame(bits, m_frame.data())) {
            *pResult = FALSE;
            return false;
        }
    }
    DrawFrameRateBar(m_frame.data(), m_msPerFrame, m_barColors);
    if (m_pDisplay->ShowFrame(m_frame.data(), m_frame.size()) != 0) {
        *pResult = TRUE;
        return false;
    }
    ++m_nShown;
    // Averages the time over kFramesPerMeasure shown frames. If the clock has not advanced the
    // average is 0, which leaves the bar out and sets the step scale back to 1.0.
    if (++m_nFrames == kFramesPerMeasure) {
        const uint64_t now = Now();
        m_msPerFrame = static_cast<double>(now - m_clockStart) / kFramesPerMeasure;
        m_clockStart = now;
        m_nFrames = 0;
    }
    return true;
}

BOOL CFullScreenWnd::FullScreenLoop()
{
    QEventLoop loop;
    BOOL result = TRUE;
    bool ended = false;
    // The first reason to end decides the answer; later calls change nothing.
    const auto end = [&](BOOL answer) {
        if (ended)
            return;
        ended = true;
        result = answer;
        loop.quit();
    };
    // This callback refers to locals of the loop, so it has to be cleared before the function
    // returns.
    m_pDisplay->m_onEnd = [&](CFullScreenDisplay::EndReason reason) {
        end(reason == CFullScreenDisplay::EndReason::User ? TRUE : FALSE);
    };
    CCloseWatcher watcher(AfxGetMainWnd(), [&] { end(FALSE); });
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kFramePeriod);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        BOOL answer = TRUE;
        if (!ended && !RunFrame(&answer))
            end(answer);
    });
    // Started right before the timer, so that the setup time does not count in the first average.
    m_clockStart = Now();
    m_nFrames = 0;
    timer.start();
    // Runs from inside the event loop; with loop as its context, the call is dropped if the loop
    // is gone first.
    if (s_onStarted)
        QTimer::singleShot(0, &loop, [this] { s_onStarted(*this); });
    // A quit() before exec() has no effect in Qt, so an end that has already happened must skip
    // the loop.
    if (!ended)
        loop.exec();
    timer.stop();
    m_pDisplay->m_onEnd = nullptr;
    // A held-back close gives FALSE even if the user had ended the mode first. The queued call
    // runs after the watcher has removed its filter, so it reaches the window.
    if (watcher.Closing()) {
        // The program is closing: the close goes on once the mode has cleaned up.
        if (QWidget* main = AfxGetMainWnd())
            QMetaObject::invokeMethod(main, "close", Qt::QueuedConnection);
        return FALSE;
    }
    return result;
}

BOOL CFullScreenWnd::RunFullScreen()
{
    if (m_pDoc == nullptr)
        return FALSE;
    QApplication::processEvents();
    // The cursor returns to this place after each movement, so it ends about where it was when the
    // mode began.
    m_cursorHome = QCursor::pos();
    m_pDisplay = std::make_unique<CFullScreenDisplay>();
    const CPaletteTable& palette = GetRenderKitList().GetPalette().entries;
    const std::vector<uint8_t> format = BuildFrameFormat(palette);
    m_barColors = MakeFrameRateBarColors(palette);
    if (m_pDisplay->SetFormat(format.data(), format.size()) != 0) {
        m_pDisplay->CloseDisplay();
        return FALSE;
    }
    m_pContext = CreateRenderContext(CFullScreenDisplay::kWidth, CFullScreenDisplay::kHeight, m_fieldOfView, 0);
    if (m_pContext == nullptr) {
        m_pDisplay->CloseDisplay();
        return FALSE;
    }
    // CopyFrame writes straight into this buffer, so it must have its full size before the first
    // frame.
    m_frame.assign(CFullScreenDisplay::kFrameSize, 0);
    QWidget* main = AfxGetMainWnd();
    QScreen* screen = main != nullptr && main->screen() != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    // Moves the window to the screen of the main window before it goes full screen there.
    if (screen != nullptr)
        m_pDisplay->setGeometry(screen->geometry());
    m_pDisplay->showFullScreen();
    m_pDisplay->activateWindow();
    m_pDisplay->setFocus();
    // Qt lets only visible widgets grab the input, so this follows showFullScreen; both grabs are
    // released before the display is hidden.
    m_pDisplay->grabMouse();
    m_pDisplay->grabKeyboard();
    m_pDisplay->RecenterMouse(m_cursorHome);
    const BOOL result = FullScreenLoop();
    m_pDisplay->releaseKeyboard();
    m_pDisplay->releaseMouse();
    delete m_pContext;
    // Set to null because the destructor deletes this pointer as well.
    m_pContext = nullptr;
    m_pDisplay->CloseDisplay();
    m_pDisplay.reset();
    return result;
}
