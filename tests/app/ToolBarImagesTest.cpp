// The toolbar image records and the embedded-control registry.
#include "app/ToolBarImages.h"

#include "platform/SysColor.h"
#include "res/FrameConstants.h"

#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace {

// Puts the program's resource list in place for a test and leaves the records unloaded.
class ToolBarImagesTest : public testing::Test {
protected:
    // The resource list, the records and the palette are globals of the process. What the tests
    // replace is saved here and put back in TearDown.
    void SetUp() override
    {
        m_savedIds = g_ToolBarResourceIds;
        g_ToolBarResourceIds = kToolBarResourceIds;
        m_savedPalette = QApplication::palette();
    }
    void TearDown() override
    {
        // Loads are counted, so a test that loaded twice or stopped halfway may need more than one
        // call.
        while (g_ToolBarImages != nullptr)
            FreeToolBarImages();
        // The replacement resources are local vectors of the tests, so the pointer to them must
        // not outlive the test.
        SetToolBarResourcesForTest(nullptr);
        g_ToolBarResourceIds = m_savedIds;
        QApplication::setPalette(m_savedPalette);
    }

    // Changes the button role alone, the one COLOR_BTNFACE is read from.
    static void SetFace(const QColor& face)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, face);
        QApplication::setPalette(palette);
    }

    const UINT* m_savedIds = nullptr;
    QPalette m_savedPalette;
};

// At 16 pixels an image, record 0 with a width of 112 holds 7 images for its 9 IDs. The ID count
// is the higher one because separators are kept in the list but have no image.
TEST_F(ToolBarImagesTest, EachRecordIsOneImageWidePerCommand)
{
    LoadToolBarImages();
    ASSERT_NE(g_ToolBarImages, nullptr);
    ASSERT_EQ(g_ToolBarImages->size(), 7u);
    struct Case {
        int index;
        int width;
        size_t ids;
    };
    const Case cases[] = {{0, 112, 9}, {1, 256, 20}, {2, 176, 12}, {3, 336, 27}, {4, 112, 8}, {5, 176, 14}, {6, 64, 5}};
    for (const Case& c : cases) {
        const ToolBarImageRecord& record = (*g_ToolBarImages)[c.index];
        EXPECT_EQ(record.m_bitmap.width(), c.width) << c.index;
        EXPECT_EQ(record.m_bitmap.height(), 15) << c.index;
        EXPECT_EQ(record.m_arrCommands.size(), c.ids) << c.index;
    }
    EXPECT_EQ(g_sizeToolBarImage, QSize(16, 15));
    EXPECT_EQ(g_sizeToolBarButton, QSize(23, 22));
    // Light grey became the button face: the New image's corner.
    QImage image;
    ASSERT_TRUE(FindToolBarImage(57600, &image));
    EXPECT_EQ(image.pixel(0, 0), GetSysQColor(COLOR_BTNFACE).rgb());
}

TEST_F(ToolBarImagesTest, ACommandInTwoRecordsTakesTheFirstsImageAndAMissingRecordIsEmpty)
{
    // A strip of count images in one colour, so a single pixel tells which record an image came
    // from.
    auto solid = [](int count, QRgb colour) {
        QImage image(16 * count, 15, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    std::vector<ToolBarResource> resources(2);
    // The 0 is a separator and uses no image, so command 8 owns the second image of the strip, not
    // the third.
    resources[0] = {501, 16, 15, {7, 0, 8}, solid(2, qRgb(255, 0, 0))};
    // Command 8 is here as well, but the lookup goes by record order and must return the red image
    // of 501.
    resources[1] = {502, 16, 15, {9, 8}, solid(2, qRgb(0, 0, 255))};
    // 503 has no resource; 504 has a bitmap one image short.
    resources.push_back({504, 16, 15, {10, 11}, solid(1, qRgb(0, 255, 0))});
    SetToolBarResourcesForTest(&resources);
    // The 0 ends the list. ID 503 still gets a record, an empty one at index 2, so records and IDs
    // stay in step.
    const UINT ids[] = {501, 502, 503, 504, 0};
    g_ToolBarResourceIds = ids;

    LoadToolBarImages();
    ASSERT_EQ(g_ToolBarImages->size(), 4u);
    QImage image;
    ASSERT_TRUE(FindToolBarImage(8, &image));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
    ASSERT_TRUE(FindToolBarImage(9, &image));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_TRUE((*g_ToolBarImages)[2].m_arrCommands.empty());
    EXPECT_TRUE((*g_ToolBarImages)[2].m_bitmap.isNull());
    // The short bitmap's missing image is white, in the highlight colour.
    ASSERT_TRUE(FindToolBarImage(11, &image));
    EXPECT_EQ(image.pixel(3, 3), GetSysQColor(COLOR_BTNHIGHLIGHT).rgb());
    EXPECT_FALSE(FindToolBarImage(12, &image));
}

// A zero width empties the record, commands included. A null image with a valid size does not: 602
// keeps its command, and its 20 by 20 leaves the sizes set earlier untouched.
TEST_F(ToolBarImagesTest, SizesStayAsFirstSetAndAZeroSizeGivesAnEmptyRecord)
{
    // The program's resources set the sizes first (the sizes are the process's from then on).
    LoadToolBarImages();
    // Drops the records completely, so the next load builds them from the replacement list.
    FreeToolBarImages();
    ASSERT_EQ(g_sizeToolBarImage, QSize(16, 15));
    std::vector<ToolBarResource> resources = {{601, 0, 15, {1}, QImage()}, {602, 20, 20, {2}, QImage()}};
    SetToolBarResourcesForTest(&resources);
    const UINT ids[] = {601, 602, 0};
    g_ToolBarResourceIds = ids;
    LoadToolBarImages();
    EXPECT_TRUE((*g_ToolBarImages)[0].m_arrCommands.empty());
    EXPECT_TRUE((*g_ToolBarImages)[0].m_bitmap.isNull());
    EXPECT_EQ((*g_ToolBarImages)[1].m_arrCommands, (std::vector<UINT>{2}));
    EXPECT_EQ(g_sizeToolBarImage, QSize(16, 15));
    EXPECT_EQ(g_sizeToolBarButton, QSize(23, 22));
}

// The count goes 1, 2, 1, 0. The second load finds the records there and redraws them in the new
// face colour at the same addresses, so pointers held by others stay valid.
TEST_F(ToolBarImagesTest, LoadingIsCountedAndAPaletteChangeRebuildsInPlace)
{
    // A known face to start from, so the next colour is certain to be a change.
    SetFace(QColor(192, 192, 192));
    LoadToolBarImages();
    std::vector<ToolBarImageRecord>* records = g_ToolBarImages;
    const ToolBarImageRecord* first = &(*records)[0];
    SetFace(QColor(20, 120, 40));
    LoadToolBarImages();
    EXPECT_EQ(g_ToolBarImages, records);
    EXPECT_EQ(&(*g_ToolBarImages)[0], first);
    EXPECT_EQ(first->m_bitmap.pixel(0, 0), qRgb(20, 120, 40));
    // One load is still open, so the records and their bitmaps must survive this call.
    FreeToolBarImages();
    ASSERT_EQ(g_ToolBarImages, records);
    EXPECT_EQ((*g_ToolBarImages)[1].m_bitmap.width(), 256);
    FreeToolBarImages();
    EXPECT_EQ(g_ToolBarImages, nullptr);
    // A call with nothing loaded must do nothing and not take the count below zero.
    FreeToolBarImages();
    EXPECT_EQ(g_ToolBarImages, nullptr);
}

// The registry has room for three entries. A refused one leaves no trace, so looking up 4 finds
// nothing.
TEST(ToolBarControlsTest, AFourthRegistrationIsRefusedAndCreationGivesAHiddenControlWithItsId)
{
    // The registry is shared by the process, so it is emptied before the test and again at its
    // end.
    ClearToolBarControls();
    auto label = [](QWidget* parent, UINT) -> QWidget* { return new QLabel(parent); };
    EXPECT_TRUE(RegisterToolBarControl(label, 1));
    // This creator yields no widget. It still takes up an entry, and creating control 2 later
    // returns null.
    EXPECT_TRUE(RegisterToolBarControl([](QWidget*, UINT) -> QWidget* { return nullptr; }, 2));
    EXPECT_TRUE(RegisterToolBarControl(label, 3));
    EXPECT_FALSE(RegisterToolBarControl(label, 4));
    EXPECT_EQ(FindToolBarControl(4), nullptr);
    EXPECT_NE(FindToolBarControl(1), nullptr);

    QWidget parent;
    // The registry, not the creator, hides the control and stores its ID as a property, since the
    // label function does neither. The parent on the stack deletes the control.
    QWidget* control = CreateToolBarControl(3, &parent);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), &parent);
    EXPECT_TRUE(control->isHidden());
    EXPECT_EQ(control->property("kvaCtrlId").toUInt(), 3u);
    EXPECT_EQ(CreateToolBarControl(2, &parent), nullptr);
    // ID 5 was not registered at all, which gives null just like a creator that fails.
    EXPECT_EQ(CreateToolBarControl(5, &parent), nullptr);
    ClearToolBarControls();
}

} // namespace
