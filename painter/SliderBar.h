#pragma once

#include "platform/ControlBar.h"
#include "platform/WinTypes.h"

#include <QtWidgets/QSlider>

#include <array>

class CPaintBar;

// A vertical slider over 0-255 whose shown value is 255 - its position (the top is 255), with
// the value as a percentage under it. It never takes the keyboard focus.
class CValueSlider : public QSlider {
public:
    explicit CValueSlider(QWidget* parent);

    // Enabled: shows the value; disabled: shows 0. The position changes only when it differs.
    void Update(BOOL bEnabled, int nValue);
    int GetValue() const { return 255 - value(); }
    // The text under the slider: MulDiv(value, 100, 255), rounded to nearest.
    static int Percent(int nValue);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The inside layout of the attributes bar.
struct SliderBarLayout {
    static constexpr int kWidth = 70;
    static constexpr int kDockedHeight = 86;
    static constexpr int kMinHeight = 86;
    static constexpr int kMaxHeight = 600;
    static constexpr int kTitleHeight = 13;
    // The inside height: 86 docked, floating the given height limited to 86-600.
    static int InsideHeight(bool bDocked, int nFloatingHeight);
    // The three sliders in an inside rectangle: equal columns of (width + 1) / 3, each slider
    // 9 x base unit / 4 + 1 wide, centred in its column, from 13 below the top to the bottom.
    static std::array<CRect, 3> Place(const CRect& inside, int nBaseUnit);
};

// The "Attributes" bar, 39009: the transparency, blur and tolerance of the paint bar's current
// tool. The sliders follow the current tool at the idle update; a move by the user writes the
// tool's value and tells the frame (32878).
class CSliderBar : public CDockControlBar {
public:
    static constexpr int kBorder = 3;

    CSliderBar();

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;

    CValueSlider* GetSlider(int nIndex) const { return m_sliders[static_cast<size_t>(nIndex)]; }
    // The tool whose values the sliders show and write (the paint bar's current tool).
    int GetTool() const;
    // A slider moved by the user.
    void OnSliderMoved(int nIndex);

private:
    class CInside;
    friend class CInside;

    CInside* m_pInside;
    std::array<CValueSlider*, 3> m_sliders{};
    CFrameWnd* m_pFrame = nullptr;
    int m_nFloatingHeight = 160;
};
