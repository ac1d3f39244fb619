/*
 * Checks a button that draws itself from bitmaps found by name and recoloured to the system
 * colours. A test sets up a parent with a control whose text names the bitmaps, calls AutoLoad
 * with that control's id, and reads pixels from the grabbed widget. Colours come from the
 * application's palette, which all tests share, so tests that change it hold a guard that restores
 * it. Focus checks need the parent window to be active first.
 */
#include "platform/SysColor.h"
#include "platform/SysColorBitmapButton.h"
#include "platform/WndId.h"

#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr UINT kButtonId = 1201;

// The test bitmaps (tests/platform/bitmaps) are 8 x 6: row 0 white, rows 1-4 light grey on the
// left half and dark grey on the right, row 5 black; D, F and X mark pixel (0, 1) red, green
// and blue.
const QPoint kFacePixel(2, 2);
// On the right half in rows 1-4, where the bitmap is dark grey and so takes the shadow colour.
const QPoint kShadowPixel(6, 2);
const QPoint kMarkPixel(0, 1);

// Restores the palette in its destructor, so that it also comes back when an ASSERT leaves the
// test early. It must be created before the palette is changed.
class PaletteGuard {
public:
    PaletteGuard() : m_saved(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// Sets the two palette roles that the button's face and shadow colours follow, and leaves the
// others as they are.
void SetFaceAndShadow(const QColor& face, const QColor& shadow)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Dark, shadow);
    QApplication::setPalette(palette);
}

// The fixed format gives every pixel a full alpha byte, so pixels can be compared with qRgb values
// and whole images with each other.
QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A dialog-like parent with a plain button whose text names the bitmaps, in a layout.
struct Host {
    QWidget parent;
    QPushButton* placeholder = nullptr;

    explicit Host(const QString& name)
    {
        auto* layout = new QVBoxLayout(&parent);
        placeholder = new QPushButton(name, &parent);
        // AutoLoad looks for the control by this id and takes the bitmap names from its text.
        SetDlgCtrlID(placeholder, kButtonId);
        layout->addWidget(placeholder);
    }
};

TEST(SysColorBitmapButtonTest, OnlyAnUpBitmapLoadsSizesItselfAndDrawsUpInEveryState)
{
    PaletteGuard guard;
    SetFaceAndShadow(QColor(192, 192, 192), QColor(128, 128, 128));
    Host host(QStringLiteral("TESTONLY"));
    // Made without a parent; a successful AutoLoad puts it under the host's window, which then
    // owns and deletes it.
    auto* button = new CSysColorBitmapButton;
    ASSERT_TRUE(button->AutoLoad(kButtonId, &host.parent));

    EXPECT_EQ(button->parentWidget(), &host.parent);
    EXPECT_EQ(GetDlgItem(&host.parent, kButtonId), button);
    EXPECT_EQ(button->size(), QSize(8, 6));
    // The missing bitmaps stay null, so drawing has to fall back to the up bitmap, as the grabs
    // below confirm.
    EXPECT_TRUE(button->GetBitmapSel().isNull());
    EXPECT_TRUE(button->GetBitmapFocus().isNull());
    EXPECT_TRUE(button->GetBitmapDisabled().isNull());
    EXPECT_GE(host.parent.layout()->indexOf(button), 0);
    // indexOf gives -1 for a widget that is not in the layout, so the new button has taken the
    // placeholder's place.
    EXPECT_LT(host.parent.layout()->indexOf(host.placeholder), 0);

    host.parent.show();
    host.parent.activateWindow();
    // A widget has the keyboard focus only in an active window, so the focus check below depends
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.parent));
    const QImage up = Grab(*button);
    button->setDown(true);
    EXPECT_EQ(Grab(*button), up);
    button->setDown(false);
    button->setFocus();
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(Grab(*button), up);
    button->setEnabled(false);
    EXPECT_EQ(Grab(*button), up);
    EXPECT_EQ(up.pixel(kFacePixel), qRgb(192, 192, 192));
}

TEST(SysColorBitmapButtonTest, EachStateDrawsItsOwnBitmap)
{
    // The button made by the dialog itself, named by its own text.
    QWidget parent;
    // Declared after its parent and so destroyed before it; the other way round, the parent would
    // try to delete an object on the stack.
    CSysColorBitmapButton button(&parent);
    button.setText(QStringLiteral("TESTBTN"));
    SetDlgCtrlID(&button, kButtonId);
    ASSERT_TRUE(button.AutoLoad(kButtonId, &parent));
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));

    // Activating the window may have given the button the focus, which would draw the focus bitmap
    // instead of the up one.
    button.clearFocus();
    // The up bitmap has no coloured mark, so this pixel is light grey in the file and shows the
    // button face colour.
    EXPECT_EQ(Grab(button).pixel(kMarkPixel), GetSysQColor(COLOR_BTNFACE).rgb()) << "up";
    button.setDown(true);
    EXPECT_EQ(Grab(button).pixel(kMarkPixel), qRgb(255, 0, 0)) << "down";
    button.setDown(false);
    button.setFocus();
    EXPECT_EQ(Grab(button).pixel(kMarkPixel), qRgb(0, 255, 0)) << "focus";
    button.clearFocus();
    button.setEnabled(false);
    EXPECT_EQ(Grab(button).pixel(kMarkPixel), qRgb(0, 0, 255)) << "disabled";
}

// Covers two ways for AutoLoad to fail: the control's text names no up bitmap, or the parent has
// no control with the id. Loading by name is tried separately.
TEST(SysColorBitmapButtonTest, WithoutAnUpBitmapOrAControlItFails)
{
    Host host(QStringLiteral("TESTNOUP"));
    auto* button = new CSysColorBitmapButton(&host.parent);
    EXPECT_FALSE(button->AutoLoad(kButtonId, &host.parent));
    EXPECT_TRUE(button->GetBitmap().isNull());
    EXPECT_TRUE(button->GetBitmapSel().isNull());

    CSysColorBitmapButton other;
    QWidget empty;
    EXPECT_FALSE(other.AutoLoad(kButtonId, &empty));

    // Names are looked up as they are; a name with a path in it has no picture.
    CSysColorBitmapButton strange;
    EXPECT_FALSE(strange.LoadBitmaps(QStringLiteral("../TESTBTNU")));
    // One missing bitmap makes the whole call return false, yet the up bitmap found before it
    // stays loaded, as the next check shows.
    EXPECT_FALSE(strange.LoadBitmaps(QStringLiteral("TESTBTNU"), QStringLiteral("MISSING")));
    EXPECT_FALSE(strange.GetBitmap().isNull());
}

// The bitmaps follow the palette after loading, without another AutoLoad.
TEST(SysColorBitmapButtonTest, APaletteChangeRecoloursFaceAndShadow)
{
    PaletteGuard guard;
    SetFaceAndShadow(QColor(192, 192, 192), QColor(128, 128, 128));
    Host host(QStringLiteral("TESTBTN"));
    auto* button = new CSysColorBitmapButton;
    ASSERT_TRUE(button->AutoLoad(kButtonId, &host.parent));
    host.parent.show();
    EXPECT_EQ(Grab(*button).pixel(kFacePixel), qRgb(192, 192, 192));
    EXPECT_EQ(Grab(*button).pixel(kShadowPixel), qRgb(128, 128, 128));

    SetFaceAndShadow(QColor(30, 140, 60), QColor(90, 20, 110));
    // Lets pending palette change events reach the button before it is grabbed.
    QApplication::processEvents();
    const QImage after = Grab(*button);
    EXPECT_EQ(after.pixel(kFacePixel), qRgb(30, 140, 60));
    EXPECT_EQ(after.pixel(kShadowPixel), qRgb(90, 20, 110));
    // The bitmaps not on show are recoloured as well, so a later change of state does not bring
    // back the old colours.
    EXPECT_EQ(button->GetBitmapSel().pixel(kFacePixel), qRgb(30, 140, 60));
    EXPECT_EQ(button->GetBitmapDisabled().pixel(kShadowPixel), qRgb(90, 20, 110));
}

} // namespace
