// The panel's layout and its controls, driven as a user drives them.

#include "platform/FrameWnd.h"
#include "texmap/TxmView.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TxmPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(panel().Create(&m_frame, WS_CHILD | CBRS_RIGHT, 39012));
        // Shown, so that the controls receive their sizes at once.
        m_frame.resize(400, 1100);
        m_frame.show();
        panel().show();
        Layout(11, 1000);
        QApplication::processEvents();
    }
    CTxmPanel& panel() { return m_view.m_wndPanel; }
    // Lays the panel out in a client area of the given height.
    void Layout(uint32_t mask, int height)
    {
        panel().m_nPanelMask = mask;
        panel().GetClientWindow()->resize(CTxmPanel::kInsideWidth, height);
        panel().RecalcLayout();
    }

    CFrameWnd m_frame;
    CTxmView m_view;
};

TEST_F(TxmPanelTest, RowsHugTheBottomAndThoseThatDoNotFitAreHidden)
{
    Layout(11, 1000);
    CTxmPanel& p = panel();
    EXPECT_EQ(p.m_wndSpin.geometry(), QRect(10, 1000 - 22, 60, 22));
    EXPECT_EQ(p.m_wndMask.geometry(), QRect(10, 1000 - 82, 60, 60));
    EXPECT_EQ(p.m_wndColor.geometry(), QRect(10, 1000 - 142, 60, 60));
    EXPECT_EQ(p.m_wndStartStop.geometry(), QRect(10, 1000 - 164, 60, 22));
    EXPECT_EQ(p.m_wndMotion.geometry(), QRect(10, 1000 - 224, 60, 60));
    EXPECT_TRUE(p.m_wndMotion.isVisibleTo(p.GetClientWindow()));
    EXPECT_FALSE(p.m_wndBlank.isVisibleTo(p.GetClientWindow()));

    Layout(0, 1000);
    for (QWidget* w : {static_cast<QWidget*>(&p.m_wndSpin), static_cast<QWidget*>(&p.m_wndColor)})
        EXPECT_FALSE(w->isVisibleTo(p.GetClientWindow()));
    Layout(11, 50);
    EXPECT_FALSE(p.m_wndSpin.isVisibleTo(p.GetClientWindow()));
    // A row that would end exactly at the bottom edge is not shown.
    Layout(11, 82 + 60);
    EXPECT_TRUE(p.m_wndMask.isVisibleTo(p.GetClientWindow()));
    EXPECT_FALSE(p.m_wndColor.isVisibleTo(p.GetClientWindow()));
    EXPECT_FALSE(p.m_wndMotion.isVisibleTo(p.GetClientWindow()));
}

TEST_F(TxmPanelTest, ThePatternStepsWrapBothWaysAndDisabledControlsIgnoreClicks)
{
    CTxmMaskCtrl& mask = panel().m_wndMask;
    mask.Step(1);  // disabled: nothing
    EXPECT_EQ(mask.m_nIndex, 0);
    mask.SetMask(nullptr);
    EXPECT_EQ(mask.m_mask, CTxmMaskCtrl::kPatterns[0]);
    mask.Step(-1);
    EXPECT_EQ(mask.m_nIndex, 7);
    EXPECT_EQ(mask.m_mask, CTxmMaskCtrl::kPatterns[7]);
    mask.Step(1);
    EXPECT_EQ(mask.m_nIndex, 0);
    // A click on cell (row 1, column 2) toggles bit 0x20 of byte 1.
    mask.ClickCell(QPoint(2 * 7 + 3, 7 + 3));
    EXPECT_EQ(mask.m_mask[1], 0xFF ^ 0x20);
    mask.Reset();
    mask.ClickCell(QPoint(3, 3));
    EXPECT_EQ(mask.m_mask, CTxmMaskCtrl::kPatterns[0]);
}

TEST_F(TxmPanelTest, TheMaskEditorDrawsItsCellsAndGridLines)
{
    CTxmMaskCtrl& mask = panel().m_wndMask;
    const uint8_t bits[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    mask.SetMask(bits);
    const QImage image = mask.grab().toImage();
    const QRgb dark = mask.palette().color(QPalette::Shadow).rgb(), light = mask.palette().color(QPalette::Light).rgb();
    EXPECT_EQ(image.pixel(2 + 3, 2 + 3), light);   // cell (0, 0) set
    EXPECT_EQ(image.pixel(2 + 10, 2 + 3), dark);   // cell (0, 1) clear
    EXPECT_EQ(image.pixel(2 + 7, 2 + 30), dark);   // the grid line at x = 7
}

TEST_F(TxmPanelTest, TheDialTurnsItsKnobIntoSpeedsAndKeepsThemOverAResize)
{
    CTxmMotionCtrl& dial = panel().m_wndMotion;
    dial.SetMotion(0.015f, -0.0075f, FALSE);
    // R = 28 (half of 56): u puts the knob left, a negative v up, truncating toward zero.
    auto knobFor = [&](float u, float v) {
        return dial.m_centre + QPoint(int(std::trunc(-double(u) * 28 / 0.03)), int(std::trunc(double(v) * 28 / 0.03)));
    };
    EXPECT_EQ(dial.m_dRadius, 28.0);
    EXPECT_EQ(dial.m_knob, knobFor(0.015f, -0.0075f));
    EXPECT_EQ(dial.m_knob, dial.m_centre + QPoint(-13, -6));
    dial.MoveKnobTo(dial.m_centre + QPoint(7, 14));
    EXPECT_FLOAT_EQ(dial.m_u, static_cast<float>(-7 * 0.03 / 28));
    EXPECT_FLOAT_EQ(dial.m_v, static_cast<float>(14 * 0.03 / 28));
    // On or outside the circle nothing moves.
    const QPoint knob = dial.m_knob;
    dial.MoveKnobTo(dial.m_centre + QPoint(28, 0));
    EXPECT_EQ(dial.m_knob, knob);
    const float u = dial.m_u, v = dial.m_v;
    dial.resize(62, 62);
    dial.resize(60, 60);
    EXPECT_EQ(dial.m_u, u);
    EXPECT_EQ(dial.m_v, v);
    EXPECT_EQ(dial.m_knob, knobFor(u, v));
}

TEST_F(TxmPanelTest, StartStopWithoutAFaceKeepsStart)
{
    panel().m_wndStartStop.click();
    EXPECT_EQ(panel().m_wndStartStop.text(), QStringLiteral("Start"));
    EXPECT_FALSE(panel().m_wndMotion.m_bRunning);
}

} // namespace
