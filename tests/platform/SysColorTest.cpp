/*
 * Checks that MapSysColors turns a picture's fixed colours into the current system colours, read
 * from the application palette or from a palette passed in. The tests give the palette known
 * colours, paint single pixels, map the picture and read the pixels back. The application palette
 * is global state, so a PaletteGuard has to exist before SetButtonColours changes it.
 */
#include "platform/SysColor.h"

#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// Sets the button colours of the application palette for one test and puts the old ones back.
class PaletteGuard {
public:
    // The copy is taken at construction, so a guard made after a palette change would put the
    // changed palette back.
    PaletteGuard() : m_saved(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

void SetButtonColours(const QColor& face, const QColor& shadow, const QColor& light, const QColor& text)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Dark, shadow);
    palette.setColor(QPalette::Light, light);
    palette.setColor(QPalette::ButtonText, text);
    QApplication::setPalette(palette);
}

TEST(MapSysColorsTest, TheFourButtonColoursTakeTheSystemColours)
{
    PaletteGuard guard;
    SetButtonColours(QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90), QColor(100, 110, 120));

    QImage image(6, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(128, 128, 128));
    image.setPixel(2, 0, qRgb(192, 192, 192));
    image.setPixel(3, 0, qRgb(255, 255, 255));
    image.setPixel(4, 0, qRgb(255, 0, 0));
    // One step of red away from the face grey 192, 192, 192, which is enough to stay unmapped.
    image.setPixel(5, 0, qRgb(191, 192, 192));
    MapSysColors(image);

    EXPECT_EQ(image.pixel(0, 0), qRgb(100, 110, 120));
    EXPECT_EQ(image.pixel(1, 0), qRgb(40, 50, 60));
    EXPECT_EQ(image.pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(3, 0), qRgb(70, 80, 90));
    // Only exact matches change.
    EXPECT_EQ(image.pixel(4, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 0), qRgb(191, 192, 192));
}

TEST(MapSysColorsTest, AnOwnMapChangesOnlyItsColoursAndKeepsAlpha)
{
    PaletteGuard guard;
    SetButtonColours(QColor(1, 2, 3), QColor(40, 50, 60), QColor(70, 80, 90), QColor(100, 110, 120));

    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 255, 255));
    image.setPixel(1, 0, qRgba(255, 0, 255, 0));
    // The built-in map changes this grey, so finding it intact below proves that a map passed in
    // replaces the built-in one and does not add to it.
    image.setPixel(2, 0, qRgb(192, 192, 192));
    const SysColorMapEntry map[] = {{RGB(255, 0, 255), COLOR_BTNFACE}};
    MapSysColors(image, map, 1);

    EXPECT_EQ(image.pixel(0, 0), qRgba(1, 2, 3, 255));
    // For a fully transparent pixel only the alpha is checked; its colour is left open.
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
    EXPECT_EQ(image.pixel(2, 0), qRgb(192, 192, 192));
}

TEST(MapSysColorsTest, IndexedAndNullPicturesAreSafe)
{
    QImage null;
    MapSysColors(null);
    EXPECT_TRUE(null.isNull());

    PaletteGuard guard;
    SetButtonColours(QColor(10, 20, 30), QColor(40, 50, 60), QColor(70, 80, 90), QColor(100, 110, 120));
    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(192, 192, 192), qRgb(0, 0, 0)});
    // Every pixel holds index 0, so the face colour expected below must come through the colour
    // table entry.
    indexed.fill(0);
    MapSysColors(indexed);
    EXPECT_EQ(indexed.pixel(1, 1), qRgb(10, 20, 30));
}

TEST(MapSysColorsTest, AWindowsOwnPaletteGivesItsColours)
{
    QPalette own = QApplication::palette();
    // Only this copy changes and it is not set on the application, so 5, 6, 7 can come only from
    // the palette argument.
    own.setColor(QPalette::Button, QColor(5, 6, 7));
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 255));
    const SysColorMapEntry map[] = {{RGB(255, 0, 255), COLOR_BTNFACE}};
    MapSysColors(image, map, 1, own);
    EXPECT_EQ(image.pixel(0, 0), qRgb(5, 6, 7));
    EXPECT_EQ(GetSysQColor(COLOR_BTNFACE, own), QColor(5, 6, 7));
}

} // namespace
