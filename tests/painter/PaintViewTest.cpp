// The painter view in a small frame with its paint and colour bars: the start image, the
// coordinates, strokes and their undo groups, lines and rectangles, fills, the colour picker,
// the magnifier, frame resizing, the save question and the drop target.

#include "tests/painter/PainterFixture.h"

#include "platform/CmdUI.h"
#include "platform/StatusBar.h"
#include "platform/StringTable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/FakeObjectGallery.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>

#include <fstream>

namespace vireon::test {
namespace {

constexpr uint16_t kWhite565 = 0xFFFF;

// Adds checks on the whole picture and on command states to the painter fixture. The work image
// holds what is being drawn and the committed image what is finished, so many tests end by asking
// that the two agree.
class PaintViewTest : public PainterTest {
protected:
    // Asks for a command's state by sending an update request through the frame, and reads the
    // answer from the request object itself.
    BOOL Enabled(UINT nID)
    {
        CCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(m_frame.get(), TRUE);
        return ui.m_bEnabled;
    }
    // Scans the whole work image, so a count also catches stray pixels that checks at single
    // points would miss. A blank picture gives 256 * 256 = 65536 for white.
    int Count(uint16_t value)
    {
        const CDib& dib = View().GetWorkImage();
        int n = 0;
        for (int y = 0; y < dib.GetHeight(); ++y)
            for (int x = 0; x < dib.GetWidth(); ++x)
                n += PixelAt(dib, x, y) == value;
        return n;
    }
    bool ImagesAgree()
    {
        const CDib& a = View().GetWorkImage();
        const CDib& b = View().GetCommittedImage();
        // The sizes are compared first because std::equal reads as many bytes from the second
        // image as the first one holds; with a smaller second image it would run past its end.
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight()
               && std::equal(a.GetBits(), a.GetBits() + a.GetImageSize(), b.GetBits());
    }
};

TEST_F(PaintViewTest, StartsWithAWhitePictureNamedPicture1AndNamesNewImagesInTurn)
{
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture1"));
    EXPECT_EQ(View().GetKind(), kPaintPicture);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 256);
    EXPECT_EQ(View().GetWorkImage().GetHeight(), 256);
    EXPECT_EQ(Count(kWhite565), 256 * 256);
    EXPECT_EQ(View().GetPaintTool().GetPaintMode(), CPaintTool::kPicture);
    EXPECT_FALSE(View().IsModified());
    EXPECT_FALSE(Enabled(ID_PAINT_SAVE));

    // Nothing has been painted, so no save question is expected here or at the next two commands.
    Run(ID_PAINT_NEW_PICTURE);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture2"));
    Run(ID_PAINT_NEW_TEXTURE);
    // One counter serves both kinds: Texture3 follows Picture2, and the next picture is Picture4.
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Texture3"));
    EXPECT_EQ(View().GetPaintTool().GetPaintMode(), CPaintTool::kTexture);
    Run(ID_PAINT_NEW_PICTURE);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture4"));
}

TEST_F(PaintViewTest, TextureStrokesWrapAroundTheEdgesAndPictureStrokesStopThere)
{
    // Ten pixels, of which 250 to 255 lie in the image and 256 to 259 beyond its right edge.
    Drag({At(250, 100), At(259, 100)});
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 255, 100), Rgb565FromColor(CColorBar::kDefaultActive));
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 2, 100), kWhite565);
    // The first stroke modified the picture, so replacing it asks first; No lets the new texture
    // come.
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the picture 'Picture1'?"), IDNO);
    Run(ID_PAINT_NEW_TEXTURE);
    Drag({At(250, 100), At(259, 100)});
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 255, 100), Rgb565FromColor(CColorBar::kDefaultActive));
    // On a texture x 256 to 259 wrap to 0 to 3, so column 2 is painted and column 4 is the first
    // one left white.
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 2, 100), Rgb565FromColor(CColorBar::kDefaultActive));
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 4, 100), kWhite565);
    EXPECT_TRUE(ImagesAgree());
}

TEST_F(PaintViewTest, ClientPointsMapThroughTheMarginZoomAndScroll)
{
    for (int zoom : {1, 2, 6, 8}) {
        View().SetZoom(zoom);
        View().ScrollToPosition({0, 0});
        EXPECT_EQ(View().ClientToImage({6, 6}), (POINT{0, 0})) << zoom;
        // A margin of 6 on each side adds 12 to the zoomed size: at zoom 2 that is 512 + 12 = 524.
        EXPECT_EQ(View().GetTotalSize(), (CSize{256 * zoom + 12, 256 * zoom + 12}));
    }
    View().SetZoom(6);
    // At zoom 6, pixel 0 covers client columns 6 to 11 and pixel 1 begins at 12.
    EXPECT_EQ(View().ClientToImage({11, 6}).x, 0);
    EXPECT_EQ(View().ClientToImage({12, 6}).x, 1);
    // Quarter points: pixel centres at zoom 1, quarter-pixel steps when zoomed.
    View().SetZoom(1);
    // Quarter units count four to a pixel: image point (10, 3) becomes (40, 12).
    EXPECT_EQ(View().ClientToQuarter({6 + 10, 6 + 3}), (POINT{40, 12}));
    View().SetZoom(8);
    // When zoomed, half a pixel (2 quarters) is taken off, so that multiples of 4 are pixel
    // centres. The middle of pixel 10 is 10.5 pixels, 42 quarters, giving 40; the top edge of row
    // 0 gives 0 - 2 = -2.
    EXPECT_EQ(View().ClientToQuarter({6 + 8 * 10 + 4, 6}), (POINT{40 + 0, -2 + 0}));
    // A rectangle covering part of a pixel includes it; image to client multiplies back.
    View().SetZoom(6);
    const CDibRect r = View().ClientToImageRect(CRect(7, 7, 19, 13));
    // Less the margin the rectangle runs from 1 to 13 across and 1 to 7 down. Divided by 6, the
    // near edges round down to 0 and the far ones up: 13 / 6 to 3 and 7 / 6 to 2.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 2);
    // Pixel 1 starts at 6 + 1 * 6 = 12 and ends at 6 + 2 * 6 = 18.
    EXPECT_EQ(View().ImageToClientRect({1, 1, 2, 2}), CRect(12, 12, 18, 18));
    View().ScrollToPosition({60, 30});
    EXPECT_EQ(View().GetScrollPosition(), (POINT{60, 30}));
    // The scroll offset is added before dividing: (6 + 60 - 6) / 6 = 10 across and (6 + 30 - 6) /
    // 6 = 5 down.
    EXPECT_EQ(View().ClientToImage({6, 6}), (POINT{10, 5}));
}

TEST_F(PaintViewTest, APenStrokeIsOneUndoGroupAndUndoLeavesTheImageUnmodified)
{
    g_ActiveColor = RGB(255, 0, 0);
    // Two segments in one press: 11 pixels across and 20 more down, since the corner is shared,
    // make the 31 counted below.
    Drag({At(10, 10), At(20, 10), At(20, 30)});
    const uint16_t red = Rgb565FromColor(RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 15, 10), red);
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 20, 25), red);
    EXPECT_EQ(Count(red), 31);
    // The whole press-to-release drag is one step, however many moves it had.
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_PAINT_PEN));
    EXPECT_TRUE(ImagesAgree());
    EXPECT_TRUE(View().IsModified());
    EXPECT_TRUE(Enabled(ID_PAINT_SAVE));
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_REDO));

    Run(ID_EDIT_UNDO);
    EXPECT_EQ(Count(kWhite565), 256 * 256);
    EXPECT_TRUE(ImagesAgree());
    // The modified state follows the position in the history, so undoing back to the start clears
    // it and Save is disabled again.
    EXPECT_FALSE(View().IsModified());
    EXPECT_FALSE(Enabled(ID_PAINT_SAVE));
    Run(ID_EDIT_REDO);
    EXPECT_EQ(Count(red), 31);
    EXPECT_TRUE(ImagesAgree());
}

TEST_F(PaintViewTest, UndoRunsTheCountOfStepsAndAStrokeOutsideTheImageRecordsNothing)
{
    for (int i = 0; i < 3; ++i)
        Drag({At(10 + 10 * i, 50), At(10 + 10 * i, 60)});
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 3);
    // The second argument is the number of steps, as when an entry further down the undo list is
    // picked.
    Run(ID_EDIT_UNDO, 2);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    Run(ID_EDIT_UNDO, 9);  // beyond the list: the rest
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);
    // Two steps from the first command and the one that was left from the second make three to
    // redo.
    EXPECT_EQ(View().GetUndo().GetRedoCount(), 3);

    // A press in the margin does nothing.
    Drag({QPoint(2, 2), QPoint(3, 3)});
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);
}

TEST_F(PaintViewTest, LosingTheViewEndsAStrokeAndKeepsItUndoable)
{
    Mouse(QEvent::MouseButtonPress, At(40, 40));
    Mouse(QEvent::MouseMove, At(50, 40));
    ASSERT_TRUE(View().IsStroking());
    // The view is hidden with the button still down, so no release ever reaches the stroke.
    View().hide();
    EXPECT_FALSE(View().IsStroking());
    // The part painted so far is kept as a normal entry and is committed, not thrown away.
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_TRUE(ImagesAgree());
}

TEST_F(PaintViewTest, ALostGrabOrAnUndoDuringAStrokeEndsAndRecordsIt)
{
    Mouse(QEvent::MouseButtonPress, At(40, 40));
    Mouse(QEvent::MouseMove, At(50, 40));
    // Sent by hand to stand for the window system taking the mouse away in mid-stroke.
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(&View(), &ungrab);
    EXPECT_FALSE(View().IsStroking());
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    Mouse(QEvent::MouseMove, At(60, 40));  // the button is still down: nothing more is painted
    Mouse(QEvent::MouseButtonRelease, At(60, 40));
    // The stroke ended at 50, so 55 would be painted only if the later move had still drawn.
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 55, 40), kWhite565);

    // Undo in the middle of a second stroke keeps that stroke as its own step first.
    Mouse(QEvent::MouseButtonPress, At(40, 80));
    Mouse(QEvent::MouseMove, At(50, 80));
    // The running stroke is recorded first, making two entries, and the undo then takes back that
    // newest one. The first stroke on row 40 has to survive.
    Run(ID_EDIT_UNDO);
    EXPECT_FALSE(View().IsStroking());
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 45, 80), kWhite565);
    EXPECT_NE(PixelAt(View().GetWorkImage(), 45, 40), kWhite565);
    EXPECT_TRUE(ImagesAgree());
    Mouse(QEvent::MouseButtonRelease, At(50, 80));
}

TEST_F(PaintViewTest, RectangleGoesThroughTheFourCornersAndEscapeCancelsAShape)
{
    ChooseTool(kToolRectangle);
    g_ActiveColor = RGB(0, 0, 0);
    // The last point lies to the left of the start, so the corners have to be put in order: the
    // result spans x 4 to 10 and y 10 to 20. The point (30, 40) is there to draw a larger
    // rectangle that must vanish.
    Drag({At(10, 10), At(30, 40), At(4, 20)});
    const CDib& dib = View().GetWorkImage();
    for (POINT p : {POINT{4, 10}, POINT{4, 20}, POINT{10, 20}, POINT{10, 10}, POINT{7, 10}, POINT{4, 15}})
        EXPECT_EQ(PixelAt(dib, p.x, p.y), 0) << p.x << "," << p.y;
    // The first rubber rectangle was erased.
    EXPECT_EQ(PixelAt(dib, 30, 25), kWhite565);
    // Two sides of 7 pixels (4 to 10) and two of 9 (11 rows less the shared corners) make 32.
    EXPECT_EQ(Count(0), 2 * 7 + 2 * 9);
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_PAINT_RECTANGLE));

    ChooseTool(kToolLine);
    Mouse(QEvent::MouseButtonPress, At(100, 100));
    Mouse(QEvent::MouseMove, At(150, 120));
    ASSERT_TRUE(View().IsTrackingShape());
    // The rubber line is drawn straight into the work image, which is why a cancel has to restore
    // pixels.
    EXPECT_EQ(PixelAt(dib, 150, 120), 0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&View(), &escape);
    EXPECT_FALSE(View().IsTrackingShape());
    EXPECT_EQ(PixelAt(dib, 150, 120), kWhite565);
    // A release after the cancel must not commit the line; the one entry left is the rectangle's.
    Mouse(QEvent::MouseButtonRelease, At(150, 120));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_TRUE(ImagesAgree());

    // The right button cancels too.
    Mouse(QEvent::MouseButtonPress, At(100, 100));
    Mouse(QEvent::MouseMove, At(120, 100));
    // The left button has not been released when the right one goes down.
    Mouse(QEvent::MouseButtonPress, At(120, 100), Qt::RightButton);
    EXPECT_FALSE(View().IsTrackingShape());
    EXPECT_EQ(PixelAt(dib, 110, 100), kWhite565);
}

TEST_F(PaintViewTest, FillRecordsAGroupAndTheDrawnAreaIsWidenedToFourPixels)
{
    ChooseTool(kToolFill);
    g_ActiveColor = RGB(0, 255, 0);
    Mouse(QEvent::MouseButtonPress, At(3, 3));
    Mouse(QEvent::MouseButtonRelease, At(3, 3));
    // The picture is blank, so the fill reaches every pixel from the clicked one.
    EXPECT_EQ(Count(Rgb565FromColor(RGB(0, 255, 0))), 256 * 256);
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_FILL_COLOR));
    // Filling again with the same colour changes nothing and records nothing.
    Mouse(QEvent::MouseButtonPress, At(3, 3));
    Mouse(QEvent::MouseButtonRelease, At(3, 3));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);

    const struct {
        // In turn: a one-pixel rectangle grows to the right, 10..11 to 10..14; one at the right
        // edge grows to the left, 254..256 to 252..256; and one that starts outside is cut to 0..2
        // before it grows to 0..4.
        CDibRect in, out;
    } cases[] = {{{10, 5, 11, 6}, {10, 5, 14, 6}}, {{254, 0, 256, 3}, {252, 0, 256, 3}}, {{-5, 0, 2, 1}, {0, 0, 4, 1}}};
    for (const auto& c : cases) {
        const CDibRect r = View().WidenDrawRect(c.in);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.top, c.out.top);
    }
}

TEST_F(PaintViewTest, ColourPickerTakesTheColourAndHandsTheBarBack)
{
    Drag({At(10, 10), At(12, 10)});  // in the start colour, blue
    // The brush is chosen first so that there is a tool other than the default for the picker to
    // hand back to.
    ChooseTool(kToolBrush);
    ChooseTool(kToolPicker);
    // A colour that is not in the picture, so that the pick is sure to change it.
    g_ActiveColor = RGB(1, 2, 3);
    Mouse(QEvent::MouseButtonPress, At(11, 10));
    Mouse(QEvent::MouseButtonRelease, At(11, 10));
    // Five bits of blue hold 255 as 31, and 31 * 8 gives 248, so the picked colour is not quite
    // the painted one.
    EXPECT_EQ(g_ActiveColor, RGB(0, 0, 248));
    EXPECT_EQ(m_paintBar->GetCurrentTool(), kToolBrush);
    // The picked colour paints back the same value.
    EXPECT_EQ(Rgb565FromColor(g_ActiveColor), Rgb565FromColor(RGB(0, 0, 255)));
}

TEST_F(PaintViewTest, MagnifierTogglesBetweenOneAndTheLastZoomAndChoicesZoom)
{
    ChooseTool(kToolPen);
    ChooseTool(kToolZoom);
    Mouse(QEvent::MouseButtonPress, At(100, 80));
    // From 1 the magnifier goes to the last zoom used, which is 6 at the start.
    EXPECT_EQ(View().GetZoom(), 6);
    // The picker's choices 0, 1 and 2 stand for the zooms 1, 2 and 6.
    EXPECT_EQ(PaintToolTable[kToolZoom].choice, 2);
    // One click is all the magnifier does before the previous tool returns, so it has to be chosen
    // again below.
    EXPECT_EQ(m_paintBar->GetCurrentTool(), kToolPen);
    // The clicked pixel is in the middle of the view.
    const CRect client = View().GetClientRect();
    EXPECT_EQ(View().ClientToImage({client.Width() / 2, client.Height() / 2}), (POINT{100, 80}));

    ChooseTool(kToolZoom);
    Mouse(QEvent::MouseButtonPress, At(100, 80));
    EXPECT_EQ(View().GetZoom(), 1);
    EXPECT_EQ(PaintToolTable[kToolZoom].choice, 0);

    // A click on the picker's second choice while the magnifier is current zooms to 2.
    ChooseTool(kToolZoom);
    m_paintBar->UpdatePicker();
    PaintToolTable[kToolZoom].choice = 1;
    // The command reads the choice from the table, so the value must be stored before it runs.
    Run(ID_PAINT_CHOICE_CLICKED);
    EXPECT_EQ(View().GetZoom(), 2);
    // A zoom picked this way also becomes the one that the next toggle returns to.
    EXPECT_EQ(View().GetLastZoom(), 2);
    EXPECT_EQ(m_paintBar->GetCurrentTool(), kToolPen);

    // A zoom the picker does not offer leaves its choice.
    View().SetZoom(3);
    EXPECT_EQ(PaintToolTable[kToolZoom].choice, 1);
}

TEST_F(PaintViewTest, FrameHandlesResizeTheImageAndUndoGivesItBack)
{
    // Column 200 lies beyond the new width of 100, so its return after the undo proves that the
    // cut pixels were kept.
    Drag({At(200, 10), At(200, 250)});  // a column that the resize cuts off
    const CRect frame = View().GetFrameRect();
    // The image covers client 6 to 261, and the frame lies one pixel outside it, with 263 as the
    // exclusive end.
    EXPECT_EQ(frame, CRect(5, 5, 263, 263));
    // Drag the bottom-right handle: 256 x 256 becomes 100 x 300.
    Drag({QPoint(frame.right + 2, frame.bottom + 2), QPoint(frame.right - 156 + 2, frame.bottom + 44 + 2)});
    // The handle moves by -156 and +44: 256 - 156 = 100 and 256 + 44 = 300. Start and end share
    // the offset of 2, so it cancels out.
    ASSERT_EQ(View().GetWorkImage().GetWidth(), 100);
    ASSERT_EQ(View().GetWorkImage().GetHeight(), 300);
    // Row 280 did not exist before; added rows come up white.
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 50, 280), kWhite565);
    EXPECT_TRUE(ImagesAgree());
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 2);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_RESIZE_IMAGE));
    EXPECT_EQ(View().GetTotalSize(), (CSize{112, 312}));

    Run(ID_EDIT_UNDO);
    ASSERT_EQ(View().GetWorkImage().GetWidth(), 256);
    ASSERT_EQ(View().GetWorkImage().GetHeight(), 256);
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 200, 100), Rgb565FromColor(CColorBar::kDefaultActive));
    EXPECT_TRUE(ImagesAgree());
    Run(ID_EDIT_REDO);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 100);
}

// Adds a temporary folder and a gallery that saves into it. The folder is a base class, so it
// exists before m_pictures, whose initializer asks for its path.
class PaintViewFileTest : public PaintViewTest, protected CTempFolder {
protected:
    // The Pictures gallery on the test folder (no categories).
    CFakeObjectGallery m_pictures{QString::fromStdString(Folder().string()), kPaintPicture};
    void SetUp() override
    {
        // The gallery is put in its final state before the view is set up.
        m_pictures.m_categories.clear();
        PaintViewTest::SetUp();
    }
};

TEST_F(PaintViewFileTest, SaveQuestionAsksBeforeDiscardingPaintedWork)
{
    Drag({At(10, 10), At(20, 20)});
    const QString question = QStringLiteral("Save changes in the picture 'Picture1'?");
    // Cancel keeps everything.
    m_prompts.ExpectMessageBox(question, IDCANCEL);
    // The cancelled command must leave both the name and the history as they were.
    Run(ID_PAINT_NEW_TEXTURE);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Picture1"));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    // Yes with a name the gallery refuses says so and keeps the image.
    View().m_wndPainterBar.m_strName = QStringLiteral("brick.v2");
    // Two boxes in a row: the save question, then the refusal of the name. The refusal counts as
    // not saved, so the new texture is not made.
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the picture 'brick.v2'?"), IDYES)
        .ExpectMessageBox(LoadString(IDS_PAINT_BAD_NAME).replace(QStringLiteral("%1"), QStringLiteral("brick.v2")), IDOK);
    Run(ID_PAINT_NEW_TEXTURE);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("brick.v2"));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 1);
    View().m_wndPainterBar.m_strName = QStringLiteral("Picture1");
    // No discards the history; the new image replaces the picture.
    m_prompts.ExpectMessageBox(question, IDNO);
    Run(ID_PAINT_NEW_TEXTURE);
    // The number is 2 because the cancelled and refused attempts used none up.
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Texture2"));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);
    EXPECT_FALSE(View().IsModified());
    // An unmodified image asks nothing.
    EXPECT_TRUE(View().SaveModified());
    // Every box that was expected has appeared, and the call on the unmodified image asked for
    // none.
    EXPECT_EQ(m_prompts.Remaining(), 0u);
}

TEST_F(PaintViewFileTest, SaveAsAndYesWriteBitmapsAndADropLoadsAFile)
{
    g_ActiveColor = RGB(255, 0, 0);
    // Four red pixels at the start of the top row mark the picture, so that it can be recognised
    // when the file is loaded again.
    Drag({At(0, 0), At(3, 0)});
    const QString copy = QString::fromStdString(Path("copy.bmp").string());
    m_prompts.ExpectFileDialog(PromptKind::FileSave, copy);
    Run(ID_PAINT_SAVE_AS);
    ASSERT_EQ(m_prompts.Received().size(), 1u);
    // The dialog proposes the image's name, and the answer given above decides the path.
    EXPECT_EQ(m_prompts.Received()[0].fileName, QStringLiteral("Picture1"));
    EXPECT_EQ(m_prompts.Received()[0].defaultExt, QStringLiteral("bmp"));
    EXPECT_TRUE(View().IsModified());  // Save As keeps the saved marker
    CDib written;
    // Reading the file back shows that a complete bitmap was written, not just that a file exists.
    ASSERT_TRUE(written.Load(copy.toStdString()));
    EXPECT_EQ(written.GetWidth(), 256);

    // Yes on the question files the image into its gallery and lets the drop go on.
    View().m_wndPainterBar.m_strName = QStringLiteral("kept");
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes in the picture 'kept'?"), IDYES);
    CDragImage texture(&View(), kDropTexture, QStringLiteral("copy"), copy, View().mapToGlobal(QPoint(50, 50)), QImage(),
                       {}, FALSE);
    // The query only says whether the drop would be taken; the save question comes with the drop
    // itself.
    EXPECT_EQ(View().OnQueryDrop(QPoint(50, 50), &texture), DROP_COPY);
    View().OnDoDrop(QPoint(50, 50), &texture);
    // Yes saved the old picture under its current name in the gallery's folder before the new one
    // was loaded.
    EXPECT_TRUE(std::ifstream(Path("kept.bmp")).good());
    EXPECT_EQ(View().GetImageName(), QStringLiteral("copy"));
    EXPECT_EQ(View().GetKind(), kPaintTexture);
    // The red pixel comes from copy.bmp, which Save As wrote earlier in the test.
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 2, 0), Rgb565FromColor(RGB(255, 0, 0)));

    // A picture without a path is refused; a texture whose file cannot be read keeps the image.
    CDragImage picture(&View(), kDropPicture, QStringLiteral("p"), QString(), QPoint(), QImage(), {}, FALSE);
    EXPECT_EQ(View().OnQueryDrop(QPoint(50, 50), &picture), DROP_REFUSED);
    CDragImage colour(&View(), kDropColor, QString(), QString(), QPoint(), QImage(), {}, FALSE);
    EXPECT_EQ(View().OnQueryDrop(QPoint(50, 50), &colour), DROP_REFUSED);
    CDragImage broken(&View(), kDropTexture, QStringLiteral("b"), QStringLiteral("/no/such.bmp"), QPoint(), QImage(), {},
                      FALSE);
    // The loaded texture is unmodified, so no question comes, and the failed read leaves it in
    // place.
    View().OnDoDrop(QPoint(50, 50), &broken);
    EXPECT_EQ(View().GetImageName(), QStringLiteral("copy"));
}

TEST_F(PaintViewTest, StatusPanesShowThePointAndTheSize)
{
    View().SetZoom(2);
    // At zoom 2 an image pixel is two client pixels wide, so one client pixel further still counts
    // as (7, 9).
    Mouse(QEvent::MouseMove, At(7, 9) + QPoint(1, 1));
    QWidget positionPane, sizePane;
    CCmdUI position = CCmdUI::ForStatusPane(&positionPane, ID_INDICATOR_POSITION);
    CCmdUI size = CCmdUI::ForStatusPane(&sizePane, ID_INDICATOR_SIZE);
    // The test runs the update by hand on bare widgets, so no status bar is needed.
    position.DoUpdate(&View(), FALSE);
    size.DoUpdate(&View(), FALSE);
    EXPECT_TRUE(position.m_bEnabled);
    EXPECT_EQ(GetStatusPaneText(&positionPane), QStringLiteral("7, 9"));
    EXPECT_EQ(GetStatusPaneText(&sizePane), QStringLiteral("256 x 256"));
    // Outside the image the position pane is disabled.
    Mouse(QEvent::MouseMove, QPoint(2, 2));
    // A fresh request, so the enabled state of the first one cannot carry over.
    CCmdUI outside = CCmdUI::ForStatusPane(&positionPane, ID_INDICATOR_POSITION);
    outside.DoUpdate(&View(), FALSE);
    EXPECT_FALSE(outside.m_bEnabled);
}

TEST_F(PaintViewTest, ContextMenuOffersTheImageCommandsAndRunsTheChoice)
{
    // The function inspects the menu while it is open; the command given beside it is then
    // returned as the user's choice.
    m_prompts.ExpectPopupMenu(ID_PAINT_NEW_TEXTURE, [](const CPromptRequest& request) {
        ASSERT_NE(request.pMenu, nullptr);
        const QList<QAction*> items = request.pMenu->actions();
        // Stops before the entries are indexed if the menu is too short. It leaves just the
        // lambda, not the test.
        ASSERT_GE(items.size(), 4);
        EXPECT_EQ(items[0]->text(), QStringLiteral("&New"));
        EXPECT_EQ(items[1]->text(), QStringLiteral("&Save"));
        EXPECT_FALSE(items[1]->isEnabled());  // nothing painted yet
        EXPECT_EQ(items[2]->text(), QStringLiteral("Save &As..."));
    });
    // A menu opened from the keyboard carries no mouse position, here (-1, -1), so the view has to
    // supply one: its own point (2, 2), checked below.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
    QApplication::sendEvent(&View(), &event);
    ASSERT_EQ(m_prompts.Received().size(), 1u);
    EXPECT_EQ(m_prompts.Received()[0].ptScreen, View().mapToGlobal(QPoint(2, 2)));
    // The new name shows that the chosen command was carried out, not merely returned.
    EXPECT_EQ(View().GetImageName(), QStringLiteral("Texture2"));
}

TEST_F(PaintViewTest, UndoListNamesTheEntriesNewestFirst)
{
    Drag({At(10, 10), At(12, 10)});
    ChooseTool(kToolFill);
    Mouse(QEvent::MouseButtonPress, At(100, 100));
    Mouse(QEvent::MouseButtonRelease, At(100, 100));
    QListWidget list;
    CCmdUI ui;
    ui.m_nID = ID_EDIT_UNDO;
    // With a list attached, the update also fills it with the names of the entries.
    ui.m_pSubMenu = &list;
    ui.DoUpdate(&View(), FALSE);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Fill with Color"));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("Paint by Pen"));
}

TEST_F(PaintViewTest, EachToolRecordsItsNamedGroupOrNone)
{
    // One tool, the colour to use and the name expected. The white rows paint on a white picture,
    // so they change no pixel.
    struct Case {
        int tool;
        COLORREF color;
        uint32_t name;  // 0: nothing recorded
    } const cases[] = {
        {kToolPen, RGB(255, 0, 0), IDS_UNDO_PAINT_PEN},
        {kToolStylus, RGB(255, 0, 0), IDS_UNDO_PAINT_STYLUS},
        {kToolBrush, RGB(255, 0, 0), IDS_UNDO_PAINT_BRUSH},
        {kToolFill, RGB(255, 0, 0), IDS_UNDO_FILL_COLOR},
        {kToolLine, RGB(255, 0, 0), IDS_UNDO_PAINT_LINE},
        {kToolRectangle, RGB(255, 0, 0), IDS_UNDO_PAINT_RECTANGLE},
        {kToolPicker, RGB(255, 0, 0), 0},
        {kToolSelect, RGB(255, 0, 0), 0},
        {kToolZoom, RGB(255, 0, 0), 0},
        // Strokes, shapes and fills that change nothing record nothing.
        {kToolPen, RGB(255, 255, 255), 0},
        {kToolBrush, RGB(255, 255, 255), 0},
        {kToolFill, RGB(255, 255, 255), 0},
        {kToolRectangle, RGB(255, 255, 255), 0},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty history and a blank picture, so that the count belongs to
        // its tool alone.
        View().GetUndo().Clear();
        View().NewBlankImage(kPaintPicture);
        // The magnifier's case leaves the view zoomed, which would carry into the next one.
        View().SetZoom(1);
        ChooseTool(c.tool);
        // Set in each round because the picker's case replaces the global colour.
        g_ActiveColor = c.color;
        // These three act on a single click; the others need a drag to have any effect.
        if (c.tool == kToolFill || c.tool == kToolPicker || c.tool == kToolZoom) {
            Mouse(QEvent::MouseButtonPress, At(40, 40));
            Mouse(QEvent::MouseButtonRelease, At(40, 40));
        } else {
            Drag({At(20, 20), At(60, 30), At(80, 50)});
        }
        if (c.name == 0) {
            EXPECT_EQ(View().GetUndo().GetUndoCount(), 0) << "tool " << c.tool;
        } else {
            ASSERT_EQ(View().GetUndo().GetUndoCount(), 1) << "tool " << c.tool;
            EXPECT_EQ(View().GetUndo().GetUndoNameId(0), c.name) << "tool " << c.tool;
            EXPECT_TRUE(ImagesAgree());
        }
    }
}

TEST_F(PaintViewTest, ALostGrabCancelsALineAndRestoresTheCommittedPixels)
{
    ChooseTool(kToolLine);
    g_ActiveColor = RGB(0, 0, 0);
    Mouse(QEvent::MouseButtonPress, At(30, 30));
    Mouse(QEvent::MouseMove, At(90, 60));
    ASSERT_TRUE(View().IsTrackingShape());
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 90, 60), 0);
    QEvent ungrab(QEvent::UngrabMouse);
    // A pen stroke is kept when the grab is lost, but an unfinished line is dropped, as with
    // Escape.
    QApplication::sendEvent(&View(), &ungrab);
    EXPECT_FALSE(View().IsTrackingShape());
    EXPECT_EQ(Count(kWhite565), 256 * 256);
    EXPECT_TRUE(ImagesAgree());
    // The late release finds no shape to finish and must not add an entry.
    Mouse(QEvent::MouseButtonRelease, At(90, 60));
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);
}

TEST_F(PaintViewTest, FrameDragsKeepOnePixelAndStopAtTheLargestSide)
{
    const CRect frame = View().GetFrameRect();
    // The handle is grabbed at 263 + 2 = 265, just outside the frame.
    const QPoint handle(frame.right + 2, frame.bottom + 2);
    // Onto the frame's own corner, and past it (inverted): one pixel each way.
    for (QPoint target : {QPoint(frame.left, frame.top), QPoint(frame.left - 40, frame.top - 30)}) {
        View().GetUndo().Clear();
        View().NewBlankImage(kPaintPicture);
        Drag({handle, target});
        // The first target moves the handle from 265 to 5, so 256 - 260 = -4; the second gives 256
        // - 300 = -44. Both are held at 1.
        EXPECT_EQ(View().GetWorkImage().GetWidth(), 1);
        EXPECT_EQ(View().GetWorkImage().GetHeight(), 1);
    }
    // Far to the right: the width stops at the largest side.
    View().GetUndo().Clear();
    View().NewBlankImage(kPaintPicture);
    const CRect start = View().GetFrameRect();
    // The width would be 256 + 8998 = 9254 and is cut to the limit. The height shrinks by 220 in
    // the same drag, so the limit on one side must not disturb the other.
    Drag({QPoint(start.right + 2, start.bottom + 2), QPoint(start.right + 9000, start.top + 40)});
    EXPECT_EQ(View().GetWorkImage().GetWidth(), CPaintView::kMaxImageSide);
    EXPECT_GE(View().GetWorkImage().GetHeight(), 1);
    EXPECT_LT(View().GetWorkImage().GetHeight(), 256);
    // ResizeImage holds the same limit.
    View().ResizeImage(100000, 5);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), CPaintView::kMaxImageSide);
    // A side within the limit is taken as it is while the other one is cut.
    EXPECT_EQ(View().GetWorkImage().GetHeight(), 5);
}

TEST_F(PaintViewTest, TheStatusPanesFollowAStrokeAtOnce)
{
    auto* status = new CStatusBar;
    // As a child of the frame the status bar is deleted by Qt, so the test does not delete it.
    status->setParent(m_frame.get());
    ASSERT_TRUE(status->Create(m_frame.get(), WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
    const UINT indicators[] = {0, ID_INDICATOR_POSITION, ID_INDICATOR_SIZE};
    status->SetIndicators(indicators, 3);
    // The pane's index is looked up by its command, so the checks do not depend on the order of
    // the indicators.
    const int pane = status->CommandToIndex(ID_INDICATOR_POSITION);
    // Each move of the stroke updates the panes before any idle time comes.
    Mouse(QEvent::MouseButtonPress, At(10, 10));
    Mouse(QEvent::MouseMove, At(30, 12));
    // No event loop runs between the move and this check, so the text can be current only if the
    // stroke's own handling refreshed the pane.
    EXPECT_EQ(status->GetPaneText(pane), QStringLiteral("30, 12"));
    Mouse(QEvent::MouseMove, At(44, 20));
    EXPECT_EQ(status->GetPaneText(pane), QStringLiteral("44, 20"));
    EXPECT_EQ(status->GetPaneText(status->CommandToIndex(ID_INDICATOR_SIZE)), QStringLiteral("256 x 256"));
    Mouse(QEvent::MouseButtonRelease, At(44, 20));
}

} // namespace
} // namespace vireon::test
