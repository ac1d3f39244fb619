// The colour bar: the palette and the active colour, the hit test and the cells, clicks and
// double clicks, the colour drag, and the profile values.

#include "tests/painter/PainterFixture.h"

#include "platform/WinApp.h"
#include "tests/support/gui/RecordingHandler.h"
#include "tests/support/gui/PrivateProfile.h"

namespace vireon::test {
namespace {

// Drives the bar through its grid window. The grid has 28 slots: the first four together show the
// active colour, the other 24 are palette cells. HitTest gives 0 for the active colour, 1 to 24
// for the cells and -1 elsewhere, so slot s from 4 on is hit s - 3 and palette index s - 4.
class ColorBarTest : public PainterTest {
protected:
    QWidget& Grid() { return *m_colorBar->GetGridWindow(); }
    // The centre of slot s (0 the first of the active colour's four) of the grid.
    QPoint Slot(int s) const
    {
        const int columns = m_colorBar->GetColumns();
        // Slots are 16 pixels square inside the border and a 2-pixel frame, and 8 more reaches the
        // centre. With 4 columns, slot 9 is column 1 of row 2.
        return {CColorBar::kBorderX + 2 + (s % columns) * 16 + 8, CColorBar::kBorderY + 2 + (s / columns) * 16 + 8};
    }
    void GridMouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        // Follows Qt's convention: a release no longer counts its button as held, and a move names
        // no button but still reports the held one. Without the held button a move would not look
        // like a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, p, Grid().mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the bar has handled the event when this returns and the
        // tests can check the result on the next line.
        QApplication::sendEvent(&Grid(), &event);
    }
};

TEST_F(ColorBarTest, HitTestFindsTheActiveSlotTheCellsAndTheEmptyEnd)
{
    // With 4 columns the active colour fills the first row. With 5, the first palette cell shares
    // that row, so a hit test that went by rows would fail.
    for (int columns : {4, 5}) {
        m_colorBar->SetColumns(columns);
        Grid().resize(CColorBar::SizeForColumns(columns));
        m_colorBar->SetColumns(columns);
        EXPECT_EQ(m_colorBar->HitTest(Slot(0)), 0);
        EXPECT_EQ(m_colorBar->HitTest(Slot(3)), 0);
        EXPECT_EQ(m_colorBar->HitTest(Slot(4)), 1);
        EXPECT_EQ(m_colorBar->HitTest(Slot(27)), 24);
        // This point lies in the border, before the first slot.
        EXPECT_EQ(m_colorBar->HitTest(QPoint(1, 1)), -1);
        // GetCellRect takes the number that HitTest returns, so a point in cell 24 must lead back
        // to 24.
        const CRect cell = m_colorBar->GetCellRect(24);
        EXPECT_EQ(m_colorBar->HitTest(QPoint(cell.left + 3, cell.top + 3)), 24);
    }
    // With 5 columns the last row has two empty slots: outside the grid for the bar.
    EXPECT_EQ(m_colorBar->HitTest(Slot(28)), -1);
    // 28 slots in 4 columns make 7 rows. To the 16-pixel slots come 4 pixels of frame and a border
    // of 10 across and 8 down.
    EXPECT_EQ(CColorBar::SizeForColumns(4), QSize(4 * 16 + 4 + 10, 7 * 16 + 4 + 8));
    EXPECT_EQ(CColorBar::SizeForColumns(28), QSize(28 * 16 + 4 + 10, 16 + 4 + 8));
    // The column count is held between 4 and 28: 1000 pixels would have room for more than 28, and
    // 10 pixels for none.
    EXPECT_EQ(CColorBar::ColumnsForWidth(1000), 28);
    EXPECT_EQ(CColorBar::ColumnsForWidth(10), 4);
}

TEST_F(ColorBarTest, ClickMakesACellActiveAndDoubleClickEditsOnlyThatCell)
{
    m_colorBar->SetColumns(4);
    Grid().resize(CColorBar::SizeForColumns(4));
    // Slot 9 is hit 6 and palette entry 5, the entry checked after the double click.
    GridMouse(QEvent::MouseButtonPress, Slot(4 + 5));
    GridMouse(QEvent::MouseButtonRelease, Slot(4 + 5));
    EXPECT_EQ(g_ActiveColor, RGB(128, 128, 0));
    // The double click's dialog starts at the cell's colour; the cell alone changes.
    m_prompts.ExpectColorDialog(RGB(1, 2, 3));
    GridMouse(QEvent::MouseButtonDblClick, Slot(4 + 5));
    ASSERT_EQ(m_prompts.Received().size(), 1u);
    // The received request shows what the dialog was opened with; the colour queued above is what
    // it answered.
    EXPECT_EQ(m_prompts.Received()[0].crColor, RGB(128, 128, 0));
    EXPECT_EQ(m_prompts.Received()[0].flags & CC_FULLOPEN, CC_FULLOPEN);
    EXPECT_EQ(g_ColorBarPalette[5], RGB(1, 2, 3));
    EXPECT_EQ(g_ActiveColor, RGB(128, 128, 0));
    // A cancelled dialog changes nothing; a click on the active slot changes no colour.
    m_prompts.ExpectColorDialog(0, true);
    GridMouse(QEvent::MouseButtonDblClick, Slot(1));
    EXPECT_EQ(g_ActiveColor, RGB(128, 128, 0));
    GridMouse(QEvent::MouseButtonPress, Slot(2));
    GridMouse(QEvent::MouseButtonRelease, Slot(2));
    EXPECT_EQ(g_ActiveColor, RGB(128, 128, 0));
}

TEST_F(ColorBarTest, SettingTheActiveColourTellsThePainterAndAdjustColorUsesTheDialog)
{
    CRoutingLog log;
    CRecordingHandler painter("painter", log, {ID_PAINT_COLOR_CHANGED});
    View().InstallHandler(&painter);
    // The second argument is a hit number: 3 is palette entry 2, and 0 is the active colour.
    m_colorBar->SetActiveColor(RGB(10, 20, 30), 3);
    EXPECT_TRUE(log.Asked(ID_PAINT_COLOR_CHANGED).empty());  // a palette cell: no notification
    EXPECT_EQ(g_ColorBarPalette[2], RGB(10, 20, 30));
    m_colorBar->SetActiveColor(RGB(10, 20, 30), 0);
    EXPECT_EQ(log.Answered(ID_PAINT_COLOR_CHANGED), std::vector<std::string>{"painter"});
    // The handler is a local object and the view outlives it, so it has to be taken out before the
    // test ends.
    View().InstallHandler(nullptr);

    // Adjust Color opens the dialog fully, at the drawing colour, and sets the active colour.
    m_prompts.ExpectColorDialog(RGB(200, 100, 50));
    ASSERT_TRUE(Run(ID_PAINT_ADJUST_COLOR));
    ASSERT_EQ(m_prompts.Received().size(), 1u);
    EXPECT_EQ(m_prompts.Received()[0].crColor, RGB(10, 20, 30));
    EXPECT_EQ(m_prompts.Received()[0].flags & CC_FULLOPEN, CC_FULLOPEN);
    EXPECT_EQ(g_ActiveColor, RGB(200, 100, 50));
}

TEST_F(ColorBarTest, ADragCarriesTheActiveColourAndItsOwnBarAcceptsItAsAMove)
{
    m_colorBar->SetColumns(4);
    Grid().resize(CColorBar::SizeForColumns(4));
    // Slot 6 is palette entry 2, red in the default palette. The press makes it the active colour,
    // which the drag then carries.
    GridMouse(QEvent::MouseButtonPress, Slot(4 + 2));
    GridMouse(QEvent::MouseMove, Slot(4 + 2) + QPoint(2, 2));
    EXPECT_EQ(m_colorBar->GetDrag(), nullptr);  // less than 4 pixels: no drag yet
    // The distance counts from the press, not from the last move: 5 pixels to the right passes the
    // limit of 4.
    GridMouse(QEvent::MouseMove, Slot(4 + 2) + QPoint(5, 0));
    ASSERT_NE(m_colorBar->GetDrag(), nullptr);
    EXPECT_EQ(m_colorBar->GetDrag()->GetKind(), kDropColor);
    EXPECT_EQ(m_colorBar->GetDrag()->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(m_colorBar->OnQueryDrop(QPoint(), m_colorBar->GetDrag()), DROP_MOVE);
    GridMouse(QEvent::MouseButtonRelease, Slot(4 + 2) + QPoint(5, 0));
    EXPECT_EQ(m_colorBar->GetDrag(), nullptr);
    // Same kind of drag, but started by the view. The bar refuses it, so acceptance depends on
    // whose drag it is and not on the kind alone.
    CDragImage other(&View(), kDropColor, QString(), QString(), QPoint(), QImage(), {}, FALSE);
    EXPECT_EQ(m_colorBar->OnQueryDrop(QPoint(), &other), DROP_REFUSED);
}

TEST_F(ColorBarTest, ProfileKeepsThePaletteOnlyAtExactlyNinetySixBytes)
{
    CPrivateProfile profile;
    CWinApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    g_ColorBarPalette[0] = RGB(9, 8, 7);
    g_ActiveColor = RGB(1, 1, 1);
    CColorBar::SaveSettings();
    // Both globals are overwritten first, so that the values checked below can only come from the
    // profile.
    g_ColorBarPalette = CColorBar::kDefaultPalette;
    g_ActiveColor = 0;
    CColorBar::LoadSettings();
    EXPECT_EQ(g_ColorBarPalette[0], RGB(9, 8, 7));
    EXPECT_EQ(g_ActiveColor, RGB(1, 1, 1));
    // The palette is 24 colours of 4 bytes, 96 in all. One byte less or more rejects the block as
    // a whole; had it been taken, the entries would read 0x00111111.
    for (int size : {95, 97}) {
        app.WriteProfileBinary("Color Bar", "Colors", QByteArray(size, '\x11'));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        CColorBar::LoadSettings();
        EXPECT_EQ(g_ColorBarPalette, CColorBar::kDefaultPalette) << size;
    }
}

TEST_F(ColorBarTest, OneRowOfTwentyEightSlotsAtTheTopOrBottom)
{
    m_colorBar->SetColumns(28);
    Grid().resize(CColorBar::SizeForColumns(28));
    m_colorBar->SetColumns(28);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(m_colorBar->HitTest(Slot(s)), 0) << s;
    // Slot 4 is cell 1 and slot 27 is cell 24, all in the one row.
    for (int s = 4; s < 28; ++s)
        EXPECT_EQ(m_colorBar->HitTest(Slot(s)), s - 3) << s;
    // Below the one row there is nothing.
    EXPECT_EQ(m_colorBar->HitTest(Slot(4) + QPoint(0, 16)), -1);
}

TEST_F(ColorBarTest, StoredColoursLoseTheirHighByteAndTheActiveColourSurvivesARestart)
{
    CPrivateProfile profile;
    {
        // The inner scope ends this application before the next one is made, which stands for the
        // restart. The profile lives outside it and keeps the values.
        CWinApp app;
        app.SetRegistryKey(QStringLiteral("Morvane"));
        QByteArray colours(96, '\x11');
        // Colours are stored low byte first, so byte 3 is the top of the first one: 0x7F111111 is
        // read as 0x00111111.
        colours[3] = '\x7f';  // the high byte of the first colour
        app.WriteProfileBinary("Color Bar", "Colors", colours);
        // The same masking applies to the active colour: 0xAB123456 loses 0xAB and becomes
        // 0x00123456.
        app.WriteProfileInt("Color Bar", "Active Color", static_cast<int>(0xAB123456u));
        CColorBar::LoadSettings();
        EXPECT_EQ(g_ColorBarPalette[0], 0x00111111u);
        EXPECT_EQ(g_ColorBarPalette[23], 0x00111111u);
        EXPECT_EQ(g_ActiveColor, 0x00123456u);
        g_ActiveColor = RGB(10, 20, 30);
        CColorBar::SaveSettings();
    }
    // Set back to the defaults, so that the second load has something to change.
    g_ActiveColor = CColorBar::kDefaultActive;
    g_ColorBarPalette = CColorBar::kDefaultPalette;
    CWinApp app;
    app.SetRegistryKey(QStringLiteral("Morvane"));
    CColorBar::LoadSettings();
    EXPECT_EQ(g_ActiveColor, RGB(10, 20, 30));
    EXPECT_EQ(g_ColorBarPalette[5], 0x00111111u);
}

} // namespace
} // namespace vireon::test
