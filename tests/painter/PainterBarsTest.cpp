// The painter bar's Name and Category fields and their width, and the attributes bar's sliders.

#include "tests/painter/PainterFixture.h"

#include "painter/SliderBar.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/TempFolder.h"

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace vireon::test {
namespace {

// Puts the painter's name and category bar and its attributes bar in a real frame, works their
// widgets as a user would, and checks what they store. The name tests type into a field and commit
// it with a focus-out event, then compare the bar's stored string with the field's text. The
// slider tests share the global PaintToolTable: choosing a tool changes nothing on the bar until
// OnUpdateCmdUI runs, while moving a slider writes the current tool's entry at once. The width and
// layout tests call plain functions and need no window.
class PainterBarTest : public PainterTest, protected CTempFolder {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it makes the frame that becomes the bar's parent and
        // the view that Bar() reads the bar from.
        PainterTest::SetUp();
        ASSERT_TRUE(Bar().Create(m_frame.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_BAR_PAINTER));
        // The two null pointers mean no category and no gallery, so tests start with the category
        // field disabled and Picture1 as the name to fall back to.
        Bar().SetImageInfo(QStringLiteral("Picture1"), nullptr, nullptr);
        QApplication::processEvents();
    }
    CPainterBar& Bar() { return View().m_wndPainterBar; }
    // Ends an edit the way Tab does. sendEvent delivers the event before it returns, so callers
    // can check the result on the next line, and the field need not really hold the focus.
    void Commit(QWidget* field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
};

TEST_F(PainterBarTest, CleanItemNameRefusesWhatAGalleryCannotFile)
{
    const QString refused = QStringLiteral("\t\\/.,{}[]+'\"#:?*<>|");
    // Tab, backslash and the double quote are escaped in the literal but count as one character
    // each. The size check catches a slip in the escaping before the loop runs on a wrong set.
    ASSERT_EQ(refused.size(), 19);
    for (QChar c : refused) {
        SCOPED_TRACE(QString(c).toStdString());
        // One bad character refuses the whole text: "Sky:dusk" is not shortened to "Skydusk", both
        // the stored name and the field go back to Picture1.
        Bar().GetNameField()->setText(QStringLiteral("Sky") + c + QStringLiteral("dusk"));
        Commit(Bar().GetNameField());
        EXPECT_EQ(Bar().m_strName, QStringLiteral("Picture1"));
        EXPECT_EQ(Bar().GetNameField()->text(), QStringLiteral("Picture1"));
    }
    // The cases depend on their order. The first one commits "Sky at dusk", and the empty and
    // refused texts after it must fall back to that name, no longer to Picture1.
    struct Case {
        QString text;
        QString committed;
    } const cases[] = {
        {QStringLiteral("Sky at dusk"), QStringLiteral("Sky at dusk")},  // a blank is kept
        {QString(), QStringLiteral("Sky at dusk")},                      // empty: the last good one
        {QStringLiteral("Sky: dusk"), QStringLiteral("Sky at dusk")},
    };
    for (const Case& c : cases) {
        Bar().GetNameField()->setText(c.text);
        Commit(Bar().GetNameField());
        EXPECT_EQ(Bar().m_strName, c.committed);
    }
    EXPECT_EQ(Bar().GetNameField()->maxLength(), 64);
    EXPECT_EQ(Bar().GetCategoryField()->lineEdit()->maxLength(), 40);
}

TEST_F(PainterBarTest, EscapeDiscardsTypingAndTheCategoryFollowsTheImage)
{
    Bar().GetNameField()->setFocus();
    Bar().GetNameField()->setText(QStringLiteral("Typed"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Bar().GetNameField(), &escape);
    EXPECT_EQ(Bar().m_strName, QStringLiteral("Picture1"));
    EXPECT_EQ(Bar().GetNameField()->text(), QStringLiteral("Picture1"));
    // No category: the field and its label are disabled; with one they are enabled.
    EXPECT_FALSE(Bar().GetCategoryField()->isEnabled());
    EXPECT_FALSE(Bar().GetCategoryLabel()->isEnabled());
    CFakeObjectGallery textures(QString::fromStdString(Folder().string()), kPaintTexture);
    textures.m_categories = {QStringLiteral("Brick"), QStringLiteral("User")};
    const QString user = QStringLiteral("User");
    Bar().SetImageInfo(QStringLiteral("Texture2"), &user, &textures);
    EXPECT_TRUE(Bar().GetCategoryField()->isEnabled());
    EXPECT_EQ(Bar().GetCategoryField()->currentText(), user);
    // Opening the list fills it from the gallery's tabs and keeps the committed text.
    Bar().FillCategoryList();
    ASSERT_EQ(Bar().GetCategoryField()->count(), 2);
    EXPECT_EQ(Bar().GetCategoryField()->itemText(0), QStringLiteral("Brick"));
    EXPECT_EQ(Bar().GetCategoryField()->currentText(), user);
    // Stone is not among the gallery's categories, yet it is accepted: the list offers names but
    // does not limit them. The commit goes to the combo box's inner line edit, which is the widget
    // that takes the typing.
    Bar().GetCategoryField()->setEditText(QStringLiteral("Stone"));
    Commit(Bar().GetCategoryField()->lineEdit());
    EXPECT_EQ(Bar().m_strCategory, QStringLiteral("Stone"));
}

TEST(PainterBarWidths, TheFieldsShareTheFreeWidthAndKeepFortyPixels)
{
    // The extra width is split in half and an odd pixel goes to the category: 101 gives 50 and 51.
    // Each field stops at 40, so −150 would leave 100 − 75 = 25 and yields 40.
    struct Case {
        int name, category, extra;
        PainterBarWidths expected;
    } const cases[] = {
        {100, 100, 0, {100, 100}},
        {100, 100, 100, {150, 150}},
        {100, 100, 101, {150, 151}},
        {100, 100, -100, {50, 50}},
        {100, 100, -150, {40, 40}},
        {100, 100, -1000, {40, 40}},
        {40, 40, 21, {50, 51}},
    };
    for (const Case& c : cases) {
        const PainterBarWidths w = SharePainterBarWidth(c.name, c.category, c.extra);
        EXPECT_EQ(w.nName, c.expected.nName) << c.extra;
        EXPECT_EQ(w.nCategory, c.expected.nCategory) << c.extra;
    }
}

// ---- The attributes bar -------------------------------------------------------------------------

class SliderBarTest : public PainterTest {
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        m_bar = new CSliderBar;
        // The frame becomes the Qt parent and so deletes the bar when the base class resets it;
        // m_bar is a plain pointer that must not be deleted here.
        m_bar->setParent(m_frame.get());
        ASSERT_TRUE(m_bar->Create(m_frame.get(), WS_CHILD | WS_VISIBLE | CBRS_RIGHT, ID_BAR_SLIDERS));
        m_bar->show();
        QApplication::processEvents();
    }
    CSliderBar* m_bar = nullptr;
};

TEST_F(SliderBarTest, SlidersFollowTheCurrentToolAndWriteItsValues)
{
    ChooseTool(kToolFill);
    m_bar->OnUpdateCmdUI(m_frame.get(), TRUE);
    EXPECT_TRUE(m_bar->GetSlider(0)->isEnabled());
    EXPECT_FALSE(m_bar->GetSlider(1)->isEnabled());
    EXPECT_TRUE(m_bar->GetSlider(2)->isEnabled());
    EXPECT_EQ(m_bar->GetSlider(1)->GetValue(), 0);
    // The widget runs upside down against the stored value: stored 0 sits at widget position 255,
    // and position 0 stores 255. GetValue gives the stored side, value the widget's.
    EXPECT_EQ(m_bar->GetSlider(1)->value(), 255);  // at the bottom
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_bar->GetSlider(i)->focusPolicy(), Qt::NoFocus);
    // The user drags the transparency slider to the top: s1 255, reading 100.
    m_bar->GetSlider(0)->setValue(0);
    EXPECT_EQ(PaintToolTable[kToolFill].s1, 255);
    EXPECT_EQ(CValueSlider::Percent(255), 100);
    // 128 × 100 / 255 is 50.2, shown as 50.
    EXPECT_EQ(CValueSlider::Percent(128), 50);
    EXPECT_EQ(CValueSlider::Percent(0), 0);
    // Another tool shows its own values at the next idle update.
    ChooseTool(kToolZoom);
    m_bar->OnUpdateCmdUI(m_frame.get(), TRUE);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_bar->GetSlider(i)->isEnabled());
    // The zoom tool disables the sliders, and the update for it must not write their state back
    // into the fill tool's entry.
    EXPECT_EQ(PaintToolTable[kToolFill].s1, 255);
    ChooseTool(kToolBrush);
    m_bar->OnUpdateCmdUI(m_frame.get(), TRUE);
    EXPECT_EQ(m_bar->GetSlider(0)->GetValue(), PaintToolTable[kToolBrush].s1);
}

TEST_F(SliderBarTest, AMoveWhileASelectionFloatsRemixesIt)
{
    // A red block, selected and moved onto white.
    g_ActiveColor = RGB(255, 0, 0);
    for (int y = 10; y < 20; ++y)
        Drag({At(10, y), At(19, y)});
    ChooseTool(kToolSelect);
    PaintToolTable[kToolSelect].choice = 0;
    Drag({At(10, 10), At(20, 20)});
    ASSERT_TRUE(View().HasSelection());
    g_ActiveColor = RGB(255, 255, 255);
    // The press at (12, 12) falls inside the selection, so the drag moves it instead of starting a
    // new one. It goes 40 pixels right, taking the left edge from 10 to 50, so pixel (55, 15) lies
    // in the moved block.
    Drag({At(12, 12), At(52, 12)});
    ASSERT_EQ(View().GetSelectionRect().left, 50);
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 55, 15), Rgb565FromColor(RGB(255, 0, 0)));
    // The transparency slider at the top: the selection shows nothing over the white.
    m_bar->OnUpdateCmdUI(m_frame.get(), TRUE);
    m_bar->GetSlider(0)->setValue(0);
    EXPECT_EQ(PaintToolTable[kToolSelect].s1, 255);
    EXPECT_EQ(PixelAt(View().GetWorkImage(), 55, 15), 0xFFFF);
    // The picture changed but the selection still floats, so the slider can be moved again and the
    // mix redone.
    EXPECT_TRUE(View().HasSelection());
}

TEST(SliderBarLayout, HeightsAndSliderPlaces)
{
    EXPECT_EQ(SliderBarLayout::InsideHeight(true, 400), 86);
    // With false as the first argument the height is kept between 86 and 600: 10 rises to 86, 300
    // stays, 900 drops to 600. With true, 400 gives 86.
    EXPECT_EQ(SliderBarLayout::InsideHeight(false, 10), 86);
    EXPECT_EQ(SliderBarLayout::InsideHeight(false, 300), 300);
    EXPECT_EQ(SliderBarLayout::InsideHeight(false, 900), 600);
    const auto rects = SliderBarLayout::Place(CRect(3, 3, 73, 89), 6);
    // Columns of 23; sliders 9 x 6 / 4 + 1 = 14 wide, centred: (23 - 14) / 2 = 4.
    EXPECT_EQ(rects[0], CRect(7, 16, 21, 89));
    // Each slider starts one column further: 3 + 23 + 4 = 30, then 3 + 46 + 4 = 53. All reach down
    // to the rectangle's bottom at 89.
    EXPECT_EQ(rects[1], CRect(30, 16, 44, 89));
    EXPECT_EQ(rects[2], CRect(53, 16, 67, 89));
}

} // namespace
} // namespace vireon::test
