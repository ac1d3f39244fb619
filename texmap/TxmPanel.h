#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"
#include "platform/WinTypes.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CTxmView;
class QToolButton;

using CTxmMask = std::array<uint8_t, 8>;

// A small child control of the panel with a 2-pixel sunken frame: a 60 x 60 control has a
// 56 x 56 client area, whose top-left corner is client (0, 0).
class CTxmPanelCtrl : public QFrame {
public:
    CTxmPanelCtrl();
    // The client point of a widget point.
    QPoint ToClient(const QPoint& widgetPoint) const { return widgetPoint - contentsRect().topLeft(); }

    CTxmView* m_pView = nullptr;
    BOOL m_bEnabled = FALSE;
};

// The pattern chooser: two small arrow buttons side by side that step a position 0..7, wrapping;
// the arrow keys step it too. Each step hands its delta to the receiver.
class CTxmPatternSpin : public QWidget {
public:
    CTxmPatternSpin();
    int GetPos() const { return m_nPos; }
    void SetPos(int nPos) { m_nPos = nPos; }
    // One step back (−1) or forward (+1), as a click on an arrow gives it.
    void StepBy(int delta);
    std::function<void(int delta)> m_receiver;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_pLeft;
    QToolButton* m_pRight;
    int m_nPos = 0;
};

// The transparency mask editor: an 8 x 8 grid of 7-pixel cells, one per mask bit.
class CTxmMaskCtrl : public CTxmPanelCtrl {
public:
    static const CTxmMask kPatterns[8];

    CTxmMaskCtrl();
    // Enabled, pattern 0, the given mask (pattern 0 for null); sends nothing.
    void SetMask(const uint8_t* pMask);
    void Reset();
    // The spin's step: the next predefined pattern (wrapping), sent to the view.
    void Step(int delta);
    // A click on a cell toggles its bit and sends the mask.
    void ClickCell(const QPoint& client);

    CTxmPatternSpin* m_pSpin = nullptr;
    CTxmMask m_mask;
    int m_nIndex = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The face colour swatch: a click opens the colour dialog.
class CTxmColorSwatch : public CTxmPanelCtrl {
public:
    CTxmColorSwatch();
    void SetColor(COLORREF colour);
    void Reset();
    void Redraw(BOOL bErase);
    void Click();

    COLORREF m_color;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The place kept for a transparent colour: only its frame, never enabled.
class CTxmBlankCtrl : public CTxmPanelCtrl {
};

// The moving-texture dial: the red knob's offset from the centre gives the two speeds (full
// scale 0.03 at the rim, the horizontal sense inverted); Start/Stop switches the motion.
class CTxmMotionCtrl : public CTxmPanelCtrl {
public:
    static constexpr double kFullScale = 0.03;

    CTxmMotionCtrl();
    void SetMotion(float u, float v, BOOL bRunning);
    void Reset();
    void ToggleRunning();
    // The knob's point for the stored speeds (truncating toward zero).
    void PlaceKnob();
    // Moves the knob to a client point inside the circle and takes its speeds; outside nothing.
    void MoveKnobTo(const QPoint& client);

    QPushButton* m_pButton = nullptr;
    BOOL m_bRunning = FALSE;
    BOOL m_bDragging = FALSE;
    float m_u = 0.0f;
    float m_v = 0.0f;
    QPoint m_centre;
    QPoint m_knob;
    double m_dRadius = 60.0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateCaption();
};

// The texture mapper panel, bar 39012: up to four rows of controls at the frame's right edge,
// hugging the bottom (row 0 lowest). It edits nothing itself: every edit goes to the view.
class CTxmPanel : public CDockControlBar, public CHandlerSlot {
public:
    struct Item {
        QWidget* pWnd;
        int cx;
        int cy;
    };
    struct Row {
        std::vector<Item> items;
        int cy;
    };
    static constexpr int kInsideWidth = 80;

    CTxmPanel();

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    void BindControls();
    void BuildRows();
    BOOL CreateControls();
    // Places the rows of the panel mask from the bottom of the client area up; a row that does
    // not end strictly inside the height is hidden with every later one.
    void RecalcLayout();
    // The client area the rows are placed in.
    QWidget* GetClientWindow() const { return m_pClient; }
    const std::vector<Row>& GetRows() const { return m_rows; }

    CTxmView* m_pView = nullptr;
    CTxmPatternSpin m_wndSpin;
    CTxmMaskCtrl m_wndMask;
    CTxmColorSwatch m_wndColor;
    CTxmBlankCtrl m_wndBlank;
    QPushButton m_wndStartStop;
    CTxmMotionCtrl m_wndMotion;
    std::vector<Row> m_rows;
    uint32_t m_nPanelMask = 0xB;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pClient = nullptr;
};
