// The paint bar: the tool table and its profile values, the commands of the tools, and the
// width and shape picker's cells and clicks.

#include "tests/painter/PainterFixture.h"

#include "platform/CmdUI.h"
#include "platform/WinApp.h"
#include "tests/support/gui/PrivateProfile.h"

#include <QtWidgets/QToolBar>

namespace vireon::test {
namespace {

class PaintBarTest : public PainterTest {};

TEST_F(PaintBarTest, CommandsMapToTheNineToolsInButtonOrder)
{
    const UINT ids[] = {40224, 40225, 40226, 40227, 40230, 40231, 40229, 40233, 40235};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(PaintToolFromCommand(ids[i]), i + 1);
        EXPECT_EQ(PaintCommandFromTool(i + 1), ids[i]);
    }
    EXPECT_EQ(PaintToolFromCommand(40228), 0);
    EXPECT_EQ(PaintToolFromCommand(ID_PAINT_SAVE), 0);
    EXPECT_EQ(m_paintBar->GetToolBarCtrl()->actions().size(), 9);
}

TEST_F(PaintBarTest, ChoosingAToolTellsThePainterAndThePickerFollows)
{
    ChooseTool(kToolLine);
    EXPECT_EQ(m_paintBar->GetCurrentTool(), kToolLine);
    EXPECT_EQ(m_paintBar->GetPicker().GetTool(), kToolLine);
    EXPECT_EQ(m_paintBar->GetPicker().GetChoiceCount(), 5);
    // The buttons' update shows the current tool checked.
    CCmdUI ui;
    ui.m_nID = ID_PAINT_LINE;
    ui.DoUpdate(m_frame.get(), TRUE);
    EXPECT_EQ(ui.m_nCheck, 1);
    ui.m_nID = ID_PAINT_PEN;
    ui.m_nCheck = 0;
    ui.DoUpdate(m_frame.get(), TRUE);
    EXPECT_EQ(ui.m_nCheck, 0);
    // The colour picker does not become the tool the painter hands back to.
    ChooseTool(kToolPicker);
    ChooseTool(kToolZoom);
    Mouse(QEvent::MouseButtonPress, At(10, 10));
    EXPECT_EQ(m_paintBar->GetCurrentTool(), kToolLine);
    ChooseTool(kToolFill);
    EXPECT_EQ(m_paintBar->GetPicker().GetChoiceCount(), 0);
}

TEST_F(PaintBarTest, PickerCellsFillRowsAndAShortLastRowSpreadsOut)
{
    CBrushPicker& picker = m_paintBar->GetPicker();
    picker.SetTool(kToolPen);
    // Six 16 x 16 choices in 60 x 40: 3 columns of 20, 2 rows of 20.
    EXPECT_EQ(picker.GetCellRect(0, CRect(0, 0, 60, 40)), CRect(2, 2, 18, 18));
    EXPECT_EQ(picker.GetCellRect(4, CRect(0, 0, 60, 40)), CRect(22, 22, 38, 38));
    picker.SetTool(kToolSelect);
    // Two 45 x 27 choices in 100 pixels: side by side, each centred in a 50-pixel column.
    EXPECT_EQ(picker.GetCellRect(0, CRect(0, 0, 100, 30)), CRect(2, 1, 47, 28));
    EXPECT_EQ(picker.GetCellRect(1, CRect(0, 0, 100, 30)), CRect(52, 1, 97, 28));
    // Five line widths in 100 pixels: two columns, the last row one cell spread over the width.
    picker.SetTool(kToolLine);
    EXPECT_EQ(picker.GetCellRect(4, CRect(0, 0, 100, 60)), CRect(26, 44, 74, 56));
}

TEST_F(PaintBarTest, ClickOnAnotherChoiceSetsItAndSendsTheChoiceCommand)
{
    ChooseTool(kToolPen);
    CBrushPicker& picker = m_paintBar->GetPicker();
    picker.resize(60, 40);
    auto click = [&](QPoint p) {
        QMouseEvent press(QEvent::MouseButtonPress, p, picker.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&picker, &press);
    };
    // Choice 4 (the second row's middle) of the pen: the next stroke is 5 pixels wide.
    click(QPoint(30, 30));
    EXPECT_EQ(PaintToolTable[kToolPen].choice, 4);
    Drag({At(50, 50), At(50, 60)});
    EXPECT_EQ(View().GetPaintTool().GetTipDiameter(), 5);
    // Between the cells and on the current choice nothing happens.
    click(QPoint(0, 0));
    EXPECT_EQ(PaintToolTable[kToolPen].choice, 4);
}

TEST_F(PaintBarTest, ProfileValuesPackTheFourFields)
{
    CPrivateProfile profile;
    CWinApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    CPaintBar::SaveSettings();
    EXPECT_EQ(app.GetProfileInt("Paint Bar", "Brush", 0), 83918976);
    EXPECT_EQ(static_cast<uint32_t>(app.GetProfileInt("Paint Bar", "Pheaser", 0)), 64u | 1u << 24);
    app.WriteProfileInt("Paint Bar", "Pen", static_cast<int>(16u | 0u << 8 | 255u << 16 | 3u << 24));
    app.WriteProfileInt("Paint Bar", "Fill", -1);
    PaintToolTable[kToolFill].s1 = 77;
    CPaintBar::LoadSettings();
    EXPECT_EQ(PaintToolTable[kToolPen].s1, 16);
    EXPECT_EQ(PaintToolTable[kToolPen].s2, 0);
    EXPECT_EQ(PaintToolTable[kToolPen].s3, 255);
    EXPECT_EQ(PaintToolTable[kToolPen].choice, 3);
    EXPECT_EQ(PaintToolTable[kToolFill].s1, 77);  // -1 keeps the record
}

TEST_F(PaintBarTest, AStoredChoiceTheToolDoesNotHaveKeepsTheBuiltInChoice)
{
    CPrivateProfile profile;
    CWinApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    struct Case {
        int tool;
        uint32_t choice;
        int expected;
    };
    // The pen has 6 choices, the line 5, the selection 2, fill and picker none.
    const Case cases[] = {
        {kToolPen, 200, 0}, {kToolPen, 6, 0},    {kToolPen, 5, 5},      {kToolBrush, 255, 5},
        {kToolLine, 5, 0},  {kToolLine, 4, 4},   {kToolSelect, 2, 0},   {kToolSelect, 1, 1},
        {kToolFill, 1, 0},  {kToolPicker, 3, 0}, {kToolZoom, 3, 3},
    };
    for (const Case& c : cases) {
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        app.WriteProfileInt("Paint Bar", PaintToolTable[c.tool].key, static_cast<int>(9u | 8u << 8 | 7u << 16 | c.choice << 24));
        CPaintBar::LoadSettings();
        EXPECT_EQ(PaintToolTable[c.tool].choice, c.expected) << PaintToolTable[c.tool].key << " " << c.choice;
        // The sliders are taken as stored.
        EXPECT_EQ(PaintToolTable[c.tool].s1, 9);
        EXPECT_EQ(PaintToolTable[c.tool].s2, 8);
        EXPECT_EQ(PaintToolTable[c.tool].s3, 7);
        app.WriteProfileInt("Paint Bar", PaintToolTable[c.tool].key, -1);
    }
}

TEST_F(PaintBarTest, SettingsSurviveARestart)
{
    CPrivateProfile profile;
    {
        CWinApp app;
        app.SetRegistryKey(QStringLiteral("Morvane"));
        PaintToolTable[kToolBrush] = {PaintToolTable[kToolBrush].key, 3, PaintToolTable[kToolBrush].bitmap, 16, 16, 6, 2, 10, 20, 30};
        PaintToolTable[kToolZoom].choice = 3;
        CPaintBar::SaveSettings();
    }
    std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
    CWinApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    CPaintBar::LoadSettings();
    EXPECT_EQ(PaintToolTable[kToolBrush].choice, 2);
    EXPECT_EQ(PaintToolTable[kToolBrush].s1, 10);
    EXPECT_EQ(PaintToolTable[kToolBrush].s2, 20);
    EXPECT_EQ(PaintToolTable[kToolBrush].s3, 30);
    EXPECT_EQ(PaintToolTable[kToolZoom].choice, 3);
    EXPECT_EQ(PaintToolTable[kToolPen].choice, kDefaultPaintToolTable[kToolPen].choice);
}

} // namespace
} // namespace vireon::test
