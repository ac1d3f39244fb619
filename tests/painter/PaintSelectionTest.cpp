// The floating selection's edge cases and the clipboard: moves and copies with their undo
// entries, a flip after a move, Delete, a cancelled move, and the pictures pasted from other
// programs, malformed or too large.

#include "tests/painter/PainterFixture.h"

#include "model/PastedImage.h"
#include "platform/ClipboardImage.h"
#include "platform/StringTable.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>

#include <cstring>

namespace vireon::test {
namespace {

const uint16_t kRed565 = Rgb565FromColor(RGB(255, 0, 0));
constexpr uint16_t kWhite565 = 0xFFFF;

// Every test starts from the same state: the red block committed, a floating selection lying on
// it, an empty history and white as the drawing colour. White matters because a vacated place is
// filled with the drawing colour, so the tests recognise an emptied place by kWhite565.
class PaintSelectionTest : public PainterTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the painting below needs its view.
        PainterTest::SetUp();
        // A red 10 x 10 block at (10, 10), then the selection of it, opaque.
        g_ActiveColor = RGB(255, 0, 0);
        // Ten strokes of ten pixels each, x 10 to 19 on rows 10 to 19.
        for (int y = 10; y < 20; ++y)
            Drag({At(10, y), At(19, y)});
        // Drops the entries of the ten strokes, so the tests can count their own entries from
        // zero.
        View().GetUndo().Clear();
        ChooseTool(kToolSelect);
        // The choice is kept in a table outside the view, and other tests change choices there, so
        // it is set here and not assumed.
        PaintToolTable[kToolSelect].choice = 0;
        // The end corner is exclusive: from 10 to 20 selects the pixels 10 to 19, a width of 10
        // that matches the block exactly.
        Drag({At(10, 10), At(20, 20)});
        // A fatal failure here makes GoogleTest skip the test body, which would be meaningless
        // without a selection.
        ASSERT_TRUE(View().HasSelection());
        // This must follow the strokes, which need red, and precede the moves, which fill with the
        // current colour.
        g_ActiveColor = RGB(255, 255, 255);
    }
    // The work image shows the floating pixels in place; the committed image receives them when
    // the selection is stamped or dropped. Comparing the two tells a floating block from a landed
    // one.
    uint16_t Work(int x, int y) { return PixelAt(View().GetWorkImage(), x, y); }
    uint16_t Committed(int x, int y) { return PixelAt(View().GetCommittedImage(), x, y); }
    // Performs a left-button drag with keyboard modifiers held, as one press, one move and one
    // release.
    void DragWith(QPoint from, QPoint to, Qt::KeyboardModifiers keys)
    {
        auto send = [&](QEvent::Type type, QPoint p) {
            // Qt reports the buttons held after the event, so a release has none left while a
            // press and a move still have the left one.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
            // A move is not caused by a button, so its own button is NoButton even though the left
            // one is held.
            QMouseEvent event(type, p, View().mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              keys);
            // sendEvent delivers before it returns, so the event may live on the stack and the
            // checks that follow see its effect.
            QApplication::sendEvent(&View(), &event);
        };
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
    }
};

TEST_F(PaintSelectionTest, TwoMovesMakeOneEntryThatUndoesToTheImageBefore)
{
    Drag({At(12, 12), At(32, 12)});
    Drag({At(32, 12), At(52, 12)});
    // Each drag moves by 20, so the left edge goes from 10 to 30 and then to 50. The second drag
    // starts at 32, inside the selection's place after the first.
    EXPECT_EQ(View().GetSelectionRect().left, 50);
    EXPECT_EQ(Work(15, 15), kWhite565);  // the first place took the drawing colour
    EXPECT_EQ(Work(55, 15), kRed565);
    Drag({At(200, 200), At(201, 201)});  // a click elsewhere drops it (and starts a new band)
    EXPECT_EQ(Committed(55, 15), kRed565);
    // Both moves belong to the same floating selection and share one entry.
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 1);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_MOVE_SELECTION));
    Run(ID_EDIT_UNDO);
    // One undo has to restore both images across both moves, back to the block at 10.
    EXPECT_EQ(Work(15, 15), kRed565);
    EXPECT_EQ(Work(55, 15), kWhite565);
    EXPECT_EQ(Committed(15, 15), kRed565);
    EXPECT_EQ(Committed(55, 15), kWhite565);
}

TEST_F(PaintSelectionTest, CtrlDragCopiesAndAFlipAfterAMoveAddsNoEntry)
{
    DragWith(At(12, 12), At(32, 12), Qt::ControlModifier);
    EXPECT_EQ(Work(15, 15), kRed565);  // the original stays
    EXPECT_EQ(Work(35, 15), kRed565);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_COPY_SELECTION));
    // The copy now floats at 30 to 39. Dragging it with Ctrl again stamps it there and carries the
    // floating pixels on to 50.
    DragWith(At(32, 12), At(52, 12), Qt::ControlModifier);
    EXPECT_EQ(Committed(35, 15), kRed565);  // stamped at the second place
    // The third place is still floating, so the committed image does not have it yet.
    EXPECT_EQ(Committed(55, 15), kWhite565);
    // The block is one plain colour, so a flip cannot be seen in its pixels; the test compares the
    // number of entries instead.
    const int entries = View().GetUndo().GetUndoCount();
    Run(ID_PAINT_FLIP_VERTICAL);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), entries);
    // Dropping the selection is what writes the floating pixels into the committed image.
    View().ClearSelection();
    EXPECT_EQ(Committed(55, 15), kRed565);
}

TEST_F(PaintSelectionTest, DeleteFillsAndACancelledMoveRestoresThePlace)
{
    // Escape during a move puts the selection and the image back.
    Mouse(QEvent::MouseButtonPress, At(12, 12));
    // A move by 28 puts the block at 38 to 47, which is why (45, 15) is checked below for
    // leftovers.
    Mouse(QEvent::MouseMove, At(40, 12));
    EXPECT_EQ(Work(15, 15), kWhite565);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&View(), &escape);
    // The release arrives after the cancel and must not complete the move.
    Mouse(QEvent::MouseButtonRelease, At(40, 12));
    EXPECT_EQ(View().GetSelectionRect().left, 10);
    EXPECT_EQ(Work(15, 15), kRed565);
    EXPECT_EQ(Committed(15, 15), kRed565);
    EXPECT_EQ(Work(45, 15), kWhite565);
    EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);
    // Delete of the selection fills its place with the drawing colour.
    Run(ID_EDIT_CLEAR);
    // Unlike a move, Delete ends the selection and changes the committed image at once.
    EXPECT_FALSE(View().HasSelection());
    EXPECT_EQ(Committed(15, 15), kWhite565);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_CLEAR_SELECTION));
    Run(ID_EDIT_UNDO);
    EXPECT_EQ(Committed(15, 15), kRed565);
}

TEST_F(PaintSelectionTest, CopyAndPasteRoundTripThePixels)
{
    Run(ID_EDIT_COPY);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/bmp")));
    EXPECT_TRUE(data->hasImage());
    // The bytes start with the bitmap file signature, so other programs get a complete BMP file.
    EXPECT_EQ(data->data(QStringLiteral("image/bmp")).left(2), QByteArray("BM"));
    // Drops the old selection, so that the one found after the paste can come from nowhere else.
    View().ClearSelection();
    Run(ID_EDIT_PASTE);
    ASSERT_TRUE(View().HasSelection());
    // The paste lands at the left edge and not at the source's 10. Pixel (5, 5) lies outside the
    // original block, so its red comes from the paste.
    EXPECT_EQ(View().GetSelectionRect().left, 0);
    EXPECT_EQ(View().GetSelectionRect().Width(), 10);
    EXPECT_EQ(Work(5, 5), kRed565);
    EXPECT_EQ(View().GetUndo().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_PASTE_IMAGE));
}

// A PNG made by another program, offered as "image/png" bytes only.
TEST_F(PaintSelectionTest, PastesPngBytesFromOtherPrograms)
{
    // Unequal sides would reveal a swapped width and height.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the QMimeData, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    Run(ID_EDIT_PASTE);
    ASSERT_TRUE(View().HasSelection());
    EXPECT_EQ(View().GetSelectionRect().Width(), 6);
    EXPECT_EQ(View().GetSelectionRect().Height(), 4);
    EXPECT_EQ(Work(2, 2), Rgb565FromColor(RGB(0, 0, 255)));
}

TEST_F(PaintSelectionTest, UnreadableOrOversizedClipboardPicturesChangeNothing)
{
    // A good BMP file to spoil.
    CDib tile;
    ASSERT_TRUE(tile.Create(24, 4, 4));
    const std::vector<uint8_t> good = MakeBmpFileBytes(tile);
    auto bytes = [](const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); };
    std::vector<uint8_t> badHeader = good;
    badHeader[0] = 'X';
    // The file header takes 14 bytes and the info header 40, so a cut at 40 bytes ends inside the
    // info header.
    std::vector<uint8_t> shortFile(good.begin(), good.begin() + 40);
    std::vector<uint8_t> rle = good;
    rle[14 + 16] = 1;  // compression: RLE8
    std::vector<uint8_t> huge = good;
    // One more than the limit of 4096 that is passed to the reader below.
    const int32_t wide = 4097;
    // The width lies 4 bytes into the info header, at file offset 18.
    std::memcpy(&huge[14 + 4], &wide, 4);
    for (const QByteArray& payload : {bytes(badHeader), bytes(shortFile), bytes(rle), bytes(huge)}) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/bmp"), payload);
        QGuiApplication::clipboard()->setMimeData(data);
        // The answer has to be registered before the command runs, because the message box opens
        // during it.
        m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_BAD_IMAGE), IDOK);
        Run(ID_EDIT_PASTE);
        // Zero left proves that the message really was shown.
        EXPECT_EQ(m_prompts.Remaining(), 0u);
        EXPECT_EQ(View().GetSelectionRect().left, 10);  // the old selection still floats
        EXPECT_EQ(View().GetUndo().GetUndoCount(), 0);
    }
    // A plain image beyond the limit.
    auto* data = new QMimeData;
    // This offers a Qt image instead of encoded bytes, so the size limit is tested without a file
    // to parse.
    data->setImageData(QImage(4097, 1, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(data);
    m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_BAD_IMAGE), IDOK);
    Run(ID_EDIT_PASTE);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 256);
    // The reader itself, for each type.
    CDib out;
    EXPECT_TRUE(ReadPastedImage("image/bmp", good, 4096, out));
    // The 24-bit source comes out in the painter's 16-bit format.
    EXPECT_EQ(out.GetBitCount(), 16);
    EXPECT_FALSE(ReadPastedImage("image/bmp", huge, 4096, out));
    // The first half of the PNG signature followed by bytes that do not continue it.
    const std::vector<uint8_t> junk{0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(ReadPastedImage("image/png", junk, 4096, out));
    EXPECT_FALSE(ReadPastedImage("image/jpeg", std::span<const uint8_t>(), 4096, out));
    // The bytes are a good bitmap, so it is the type that gets them refused.
    EXPECT_FALSE(ReadPastedImage("text/plain", good, 4096, out));
    // The limit is inclusive: sides of 4 pass at 4 and fail at 3.
    EXPECT_TRUE(ReadPastedImage("image/bmp", good, 4, out));
    EXPECT_FALSE(ReadPastedImage("image/bmp", good, 3, out));
}

TEST_F(PaintSelectionTest, APasteLargerThanTheImageEnlargesItInOneUndoableGroup)
{
    View().ClearSelection();
    View().GetUndo().Clear();
    CDib wide;
    // Wider than the 256 x 256 image but not as high, so just one side has to grow.
    ASSERT_TRUE(wide.Create(24, 300, 200));
    ASSERT_TRUE(PutClipboardImage(wide));
    m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_ENLARGE_SURFACE), IDCANCEL);
    Run(ID_EDIT_PASTE);
    EXPECT_FALSE(View().HasSelection());
    m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_ENLARGE_SURFACE), IDYES);
    Run(ID_EDIT_PASTE);
    // Each side takes the larger value: 300 over 256 for the width, 256 over 200 for the height.
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 300);
    EXPECT_EQ(View().GetWorkImage().GetHeight(), 256);
    ASSERT_EQ(View().GetUndo().GetUndoCount(), 1);
    // The single entry holds both the enlargement and the paste, so one undo takes back both and
    // leaves the red block.
    Run(ID_EDIT_UNDO);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 256);
    EXPECT_EQ(Committed(15, 15), kRed565);
    // No keeps the size; only the part over the image shows.
    m_prompts.ExpectMessageBox(LoadString(IDS_PAINT_ENLARGE_SURFACE), IDNO);
    Run(ID_EDIT_PASTE);
    EXPECT_EQ(View().GetWorkImage().GetWidth(), 256);
    EXPECT_EQ(View().GetSelectionRect().Width(), 300);
    View().ClearSelection();
    // Column 255 is the image's last, at the edge that the 300-wide selection runs past.
    EXPECT_EQ(Committed(255, 100), kWhite565);
}

} // namespace
} // namespace vireon::test
