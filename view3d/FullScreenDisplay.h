#pragma once

#include <QtCore/QSet>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>

// The full-screen display: a frameless window over the whole screen that shows 320 x 240
// frames of 256 palette colours, scaled up with nearest-neighbour to the largest 4:3 rectangle
// of the screen and centred on black. It keeps the state of the keys and the mouse for the
// walk, and tells its owner when the user ends the mode.
class CFullScreenDisplay : public QWidget {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr size_t kFormatSize = 1064;  // 40-byte header, 256 colours of 4 bytes
    static constexpr size_t kFrameSize = static_cast<size_t>(kWidth) * kHeight;

    // Why the mode ends: the user (Esc, Alt+Enter, the right button, another window taking
    // the activation) or the program closing.
    enum class EndReason { User, Quit };

    explicit CFullScreenDisplay(QWidget* pParent = nullptr);

    // The frame format: 0 for a 40-byte header of 320 x 240, 1 plane and 8 bits followed by
    // 256 colours (blue, green, red, 0); anything else refuses (non-zero).
    int SetFormat(const void* pData, size_t nSize);
    // One frame of 240 rows of 320 palette indexes, bottom row first: 0 when shown.
    int ShowFrame(const void* pData, size_t nSize);
    void CloseDisplay();

    // The keys held now (Qt key codes, auto-repeat ignored) and the modifiers.
    bool IsKeyHeld(int key) const { return m_held.contains(key); }
    Qt::KeyboardModifiers Modifiers() const { return m_modifiers; }
    // The mouse movement since the last call, in pixels.
    QPoint TakeMouseMove();
    // Puts the cursor back at home where the window system allows it; the next movement is
    // then counted from there.
    void RecenterMouse(const QPoint& home);

    // Told once when the user or the program ends the mode.
    std::function<void(EndReason)> m_onEnd;

    const QImage& GetFrameImage() const { return m_frame; }
    // The rectangle the frame is drawn into.
    QRect FrameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void End(EndReason reason);

    QImage m_frame;
    QList<QRgb> m_colors;
    QSet<int> m_held;
    Qt::KeyboardModifiers m_modifiers;
    QPoint m_lastMouse;
    bool m_bHaveMouse = false;
    QPoint m_move;
};
