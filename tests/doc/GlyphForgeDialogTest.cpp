// The Add Text dialog as the user meets it: the settings it opens with, the gallery rules, the
// checks of OK, the arrows beside the numbers, the rebuild 400 ms after the last change, the
// object it hands over, and its preview drawn by the real render plug-in, turned by dragging
// (the preview's picture is written as an artifact).
#include "doc/GlyphForgeDialog.h"

#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/TextMesh.h"
#include "platform/FontOutline.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderKitList.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/FakeObjectGallery.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/ScriptedPrompts.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vireon::test {
namespace {

// Plays the user of the Add Text dialog through its real controls and checks what it shows, what
// it hands over and how its preview thread starts and stops. The fixture selects a render kit once
// for the suite and gives each test default settings, restoring the earlier ones afterwards. Run
// opens the dialog and calls a lambda while it is modal; the lambda's return value closes it
// unless OK has already done so. Prompts have to be scripted before the click that raises them.
// Rebuilds and preview frames arrive later, so tests wait with Built or FreshFrame before looking.
QString Text(CDialog& dialog, UINT nID)
{
    QWidget* control = dialog.GetDlgItem(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    // A null control ends here too, since qobject_cast passes null through.
    return {};
}

// Replaces the whole text in one change, where typing makes one per key. The edit field still
// emits textChanged, so the dialog reacts and schedules a rebuild. setEditText has an effect only
// on an editable combo box.
void SetText(CDialog& dialog, UINT nID, const QString& text)
{
    QWidget* control = dialog.GetDlgItem(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(text);
}

bool Checked(CDialog& dialog, UINT nID)
{
    // The id must belong to a button, since the cast's result is dereferenced as it stands.
    return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(nID))->isChecked();
}

// A mouse event as the window system delivers it; buttons are those held after it.
void Mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Qt's move events name no button of their own; a drag is recognised by the held buttons
    // passed separately. So a press and its moves pass LeftButton as held, and the release passes
    // NoButton.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

bool Enabled(CDialog& dialog, UINT nID)
{
    return dialog.GetDlgItem(nID)->isEnabled();
}

// The protected base gives each test a temporary folder of its own. The scripted dialogs and
// prompts are members, so no expectation carries over from one test to the next.
class GlyphForgeDialogTest : public testing::Test, protected CTempFolder {
protected:
    // The real render plug-in of the test program's folder is the current kit.
    static void SetUpTestSuite()
    {
        CRenderKitList& kits = GetRenderKitList();
        kits.ScanRenderKits(QCoreApplication::applicationDirPath().toStdString());
        // Stops at softrast.so or, failing that, at the last kit found. With three kits and
        // softrast.so second, index 1 is selected; without it, index 2. If the scan finds none,
        // nothing is selected and the assertion in SetUp fails.
        for (int i = 0; i < kits.GetKitCount(); ++i)
            if (kits.GetKit(i)->GetFileName() == "softrast.so" || i == kits.GetKitCount() - 1) {
                kits.SelectRenderKit(i);
                break;
            }
        kits.ProbeDisplay();
    }
    static void TearDownTestSuite()
    {
        // The kit list is global and outlives the suite. Scanning an empty folder can find no
        // plug-in, so the kit chosen here is not scanned in again for whatever runs next.
        CTempFolder empty;
        GetRenderKitList().ScanRenderKits(empty.Folder().string());
    }

    void SetUp() override
    {
        ASSERT_NE(GetRenderKitList().GetCurrentKit(), nullptr);
        // Settings() returns a reference to state shared by all dialogs, so it has to be saved
        // before the next line overwrites it. Starting from defaults keeps a test independent of
        // what an earlier one accepted with OK. The font is fixed because outlines, and so face
        // counts, depend on it.
        m_saved = CGlyphForgeDialog::Settings();
        CGlyphForgeDialog::Settings() = CGlyphForgeSettings();
        CGlyphForgeDialog::Settings().font.faceName = "DejaVu Sans";
    }
    // Runs after a fatal failure in a test body too, so a broken test does not leak its settings.
    void TearDown() override { CGlyphForgeDialog::Settings() = m_saved; }

    // Runs a dialog whose opening the action sees and answers.
    int Run(CGlyphForgeDialog& dialog, std::function<int(CGlyphForgeDialog&)> action)
    {
        // Registered before DoModal, which does not return until the dialog has ended. The action
        // is copied into the script, and the downcast holds because the dialog about to open is
        // the one passed in.
        m_dialogs.Expect(IDD_GLYPH_FORGE, [action](CDialog& d) { return action(static_cast<CGlyphForgeDialog&>(d)); });
        return dialog.DoModal();
    }
    // Waits for the pending rebuild.
    static bool Built(CGlyphForgeDialog& dialog)
    {
        // True says only that no rebuild is waiting, not that a mesh exists: a text of blanks also
        // ends this way, with nothing built. False means that the wait ran out.
        return WaitFor([&] { return !dialog.IsRebuildPending(); });
    }
    // A frame the preview thread drew after everything so far.
    static QImage FreshFrame(CGlyphForgeDialog& dialog)
    {
        // A frame may be half drawn from the old state when the counter is read. Waiting for three
        // more, from 10 to 13 for example, leaves room for that one and still gives a frame begun
        // after the call.
        const int frames = dialog.GetPreviewFrameCount();
        EXPECT_TRUE(WaitFor([&] { return dialog.GetPreviewFrameCount() >= frames + 3; }));
        // One fixed format without transparency lets the helpers compare raw pixel values.
        return dialog.GetPreviewImage().convertToFormat(QImage::Format_RGB32);
    }

    CGlyphForgeSettings m_saved;
    CScriptedDialogs m_dialogs;
    CScriptedPrompts m_prompts;
};

// The pixels of the image that are not the background's colour.
int Marked(const QImage& image)
{
    // Polls can come before the preview thread has delivered a picture, and a null image has no
    // pixel to read as background.
    if (image.isNull())
        return 0;
    const QRgb background = image.pixel(0, 0);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != background;
    return count;
}

// The first and last columns holding a pixel that is not the background's.
std::pair<int, int> MarkedColumns(const QImage& image)
{
    // With nothing marked the result stays {width, -1}, so the span right - left is negative.
    // Callers have to rule out an empty picture themselves.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The pixels showing the front caps of green letters lit by the preview's light.
int FrontGreen(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Accepts green from 102 to 118 with almost no red or blue. The letters' colour is 0,
            // 128, 0, which the light dims to about 110 on faces seen head on; a side shaded to 90
            // is not counted.
            count += c.red() < 12 && c.blue() < 12 && std::abs(c.green() - 110) <= 8;
        }
    return count;
}

TEST_F(GlyphForgeDialogTest, OpensWithTheSettingsAndFallsBackToTheClipboardWithoutAGallery)
{
    CGlyphForgeDialog dialog;
    EXPECT_EQ(Run(dialog, [](CGlyphForgeDialog& d) {
                  EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Text"));
                  EXPECT_EQ(Text(d, IDC_TEXT_HEIGHT), QStringLiteral("3"));
                  EXPECT_EQ(Text(d, IDC_TEXT_DEPTH), QStringLiteral("0.5"));
                  EXPECT_EQ(Text(d, IDC_TEXT_QUALITY), QStringLiteral("Medium"));
                  EXPECT_EQ(qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_QUALITY))->count(), 4);
                  EXPECT_EQ(Text(d, IDC_TEXT_TEXT), QStringLiteral("Morvane"));
                  EXPECT_EQ(Text(d, IDC_TEXT_COLOR), QStringLiteral("Green"));
                  EXPECT_EQ(qobject_cast<QListWidget*>(d.GetDlgItem(IDC_TEXT_FONT))->currentItem()->text(),
                            QStringLiteral("DejaVu Sans"));
                  EXPECT_FALSE(qobject_cast<QListWidget*>(d.GetDlgItem(IDC_TEXT_STYLE))->currentItem() == nullptr);
                  EXPECT_FALSE(Text(d, IDC_TEXT_SCRIPT).isEmpty());
                  // No Objects gallery: a stored choice of Gallery opens as Clipboard.
                  EXPECT_FALSE(Enabled(d, IDC_TEXT_TO_GALLERY));
                  EXPECT_TRUE(Checked(d, IDC_TEXT_TO_CLIPBOARD));
                  EXPECT_FALSE(Enabled(d, IDC_TEXT_CATEGORY));
                  // A widget has keyboard focus only in the active window, so the check is waived
                  // where the window system did not activate the dialog.
                  EXPECT_TRUE(d.GetDlgItem(IDC_TEXT_TEXT)->hasFocus() || !d.isActiveWindow());
                  // The font description's height follows the quality.
                  EXPECT_EQ(d.GetFontDescription().lfHeight, -TextQualityPixelSize(2));
                  EXPECT_TRUE(d.IsPreviewThreadRunning());
                  return IDCANCEL;
              }),
              IDCANCEL);
    // The thread's life is tied to the open dialog, not to the dialog object, which still exists
    // here.
    EXPECT_FALSE(dialog.IsPreviewThreadRunning());
    // Cancel keeps the settings.
    EXPECT_EQ(CGlyphForgeDialog::Settings().insertTo, kTextToGallery);
}

TEST_F(GlyphForgeDialogTest, TheCategoryIsOfferedOnlyForTheGalleryAndACustomColourIsListed)
{
    // The dialog is not handed the gallery. Constructing the fake is enough for it to be found, so
    // it must exist before the dialog opens.
    CFakeObjectGallery gallery(QString::fromStdString(Path("objects").string()));
    gallery.m_categories = {QStringLiteral("Signs"), QStringLiteral("Letters")};
    // Matches none of the named colours, so the colour box has to fall back to Custom.
    CGlyphForgeDialog::Settings().color = 0x123456;
    CGlyphForgeDialog dialog;
    Run(dialog, [](CGlyphForgeDialog& d) {
        auto* category = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_CATEGORY));
        EXPECT_EQ(category->count(), 2);
        // The gallery was given Signs first; the box lists the categories in sorted order.
        EXPECT_EQ(category->itemText(0), QStringLiteral("Letters"));
        EXPECT_EQ(category->itemText(1), QStringLiteral("Signs"));
        // The current category is kept although it is not one of the two entries, so the text need
        // not match an existing category.
        EXPECT_EQ(Text(d, IDC_TEXT_CATEGORY), QStringLiteral("Text"));
        EXPECT_TRUE(Checked(d, IDC_TEXT_TO_GALLERY));
        EXPECT_TRUE(Enabled(d, IDC_TEXT_CATEGORY));
        ClickDlgButton(d, IDC_TEXT_TO_SCENE);
        EXPECT_FALSE(Enabled(d, IDC_TEXT_CATEGORY));
        ClickDlgButton(d, IDC_TEXT_TO_GALLERY);
        EXPECT_TRUE(Enabled(d, IDC_TEXT_CATEGORY));
        EXPECT_EQ(Text(d, IDC_TEXT_COLOR), QStringLiteral("Custom"));
        EXPECT_EQ(qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TEXT_COLOR))->count(), 17);
        return IDCANCEL;
    });
}

TEST_F(GlyphForgeDialogTest, TypingRebuildsOnceAfterTheLastKeystroke)
{
    CGlyphForgeDialog dialog;
    Run(dialog, [](CGlyphForgeDialog& d) {
        EXPECT_TRUE(Built(d));
        const int builds = d.GetBuildCount();
        // Opening causes one build by itself. It has to be finished before typing starts, or it
        // would blur the count taken for the keystrokes.
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(Text(d, IDC_TEXT_COUNTS).count(QLatin1String(" faces\n")), 1);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_TEXT_TEXT));
        // Clearing and then typing four letters makes five changes, yet only one build follows:
        // the count goes from 1 to 2.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Hall"));
        // Every keystroke restarts the wait, and the counts are cleared until the build.
        EXPECT_TRUE(d.IsRebuildPending());
        EXPECT_EQ(d.GetBuildCount(), builds);
        EXPECT_TRUE(Text(d, IDC_TEXT_COUNTS).isEmpty());
        EXPECT_TRUE(Built(d));
        EXPECT_EQ(d.GetBuildCount(), builds + 1);
        // Builds the same mesh apart from the dialog, with the default quality 2, height 3, depth
        // 0.5 and green. Comparing with it avoids fixed face counts, which would depend on the
        // installed font's outlines.
        const TextMeshCounts counts = CountTextMesh(
            *BuildTextFaceset(GetTextOutline(d.GetTextFont(), QStringLiteral("Hall"), 2), 3.0, 0.5, {0, 128, 0}));
        EXPECT_EQ(Text(d, IDC_TEXT_COUNTS), QString::fromStdString(FormatTextMeshCounts(counts)));
        // Blanks only build nothing and show no counts.
        edit->setText(QStringLiteral("   "));
        EXPECT_TRUE(Built(d));
        EXPECT_TRUE(Text(d, IDC_TEXT_COUNTS).isEmpty());
        // The mesh of the previous text must be gone as well, not only its label.
        EXPECT_TRUE(ChildrenOf(d.GetObject()).empty());
        return IDCANCEL;
    });
}

TEST_F(GlyphForgeDialogTest, NumbersOutsideTheirRangesAreRefusedAndTheDialogStays)
{
    struct Case {
        UINT nID;
        const char* text;
        const char* message;
    };
    // Covers the number below the range, above it, not a number and left empty. The last two share
    // a message without limits, because there is no value to compare.
    const Case cases[] = {
        {IDC_TEXT_HEIGHT, "0.005", "Please enter a number between 0.01 and 1000."},
        {IDC_TEXT_HEIGHT, "2000", "Please enter a number between 0.01 and 1000."},
        {IDC_TEXT_HEIGHT, "tall", "Please enter a number."},
        {IDC_TEXT_DEPTH, "0.0001", "Please enter a number between 0.001 and 100."},
        {IDC_TEXT_DEPTH, "", "Please enter a number."},
    };
    for (const Case& c : cases) {
        m_prompts.ExpectMessageBox(QString::fromLatin1(c.message), IDOK);
        // A new dialog for each case, left with Cancel, so a refused value cannot reach the next
        // one.
        CGlyphForgeDialog dialog;
        Run(dialog, [&](CGlyphForgeDialog& d) {
            d.show();
            SetText(d, c.nID, QString::fromLatin1(c.text));
            ClickDlgButton(d, IDOK);
            EXPECT_FALSE(d.IsEnded()) << c.text;
            // focusWidget() names the child that last asked for focus even when the window is not
            // active, which hasFocus() would not.
            EXPECT_EQ(d.focusWidget(), d.GetDlgItem(c.nID)) << c.text;
            return IDCANCEL;
        });
        // A script entry left over would mean that the value was refused without its message.
        EXPECT_EQ(m_prompts.Remaining(), 0u) << c.text;
    }
}

TEST_F(GlyphForgeDialogTest, TheArrowsStepByATenthWithinTheirRange)
{
    struct Case {
        const char* text;
        bool up;
        const char* expected;
    };
    // Results are held between 0.1 and 100 whatever the field itself accepts: 0.15 down would be
    // 0.05 and becomes 0.1, 99.95 up would be 100.05 and becomes 100, and 1000 drops to 100. "0"
    // and "abc" come back unchanged. 2.123456789 up is 2.223456789, shown with six significant
    // digits as 2.22346.
    const Case cases[] = {
        {"3", true, "3.1"},    {"3", false, "2.9"},   {"0.15", false, "0.1"}, {"0.1", false, "0.1"},
        {"100", true, "100"},  {"99.95", true, "100"}, {"0", true, "0"},      {"abc", true, "abc"},
        {"1000", true, "100"}, {"2.123456789", true, "2.22346"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGlyphForgeDialog::StepValue(QString::fromLatin1(c.text), c.up), QString::fromLatin1(c.expected))
            << c.text;

    CGlyphForgeDialog dialog;
    Run(dialog, [](CGlyphForgeDialog& d) {
        EXPECT_TRUE(Built(d));
        QWidget* spin = d.GetDlgItem(IDC_TEXT_HEIGHT_SPIN);
        if (spin == nullptr) {
            // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
            // recorded and the dialog closed by hand.
            ADD_FAILURE() << "no arrows";
            return IDCANCEL;
        }
        // click() runs the connected handlers before it returns, so the new number can be read at
        // once.
        spin->findChild<QToolButton*>(QStringLiteral("up"))->click();
        EXPECT_EQ(Text(d, IDC_TEXT_HEIGHT), QStringLiteral("3.1"));
        EXPECT_TRUE(d.IsRebuildPending());
        d.GetDlgItem(IDC_TEXT_DEPTH_SPIN)->findChild<QToolButton*>(QStringLiteral("down"))->click();
        EXPECT_EQ(Text(d, IDC_TEXT_DEPTH), QStringLiteral("0.4"));
        return IDCANCEL;
    });
}

TEST_F(GlyphForgeDialogTest, ObjectNamesReplaceTheForbiddenCharacters)
{
    EXPECT_EQ(CGlyphForgeDialog::MakeObjectName(QStringLiteral("A/B")), QStringLiteral("A_B"));
    // Eleven characters, the dot and the comma among them, each become one underscore, so the
    // length stays the same. The space is kept.
    EXPECT_EQ(CGlyphForgeDialog::MakeObjectName(QStringLiteral("a\\b/c:d?e*f<g>h|i.j,k\"l m")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l m"));
}

TEST_F(GlyphForgeDialogTest, OkRightAfterTypingHandsOverTheLastTextAndKeepsTheSettings)
{
    CGlyphForgeDialog dialog;
    ASSERT_EQ(Run(dialog, [](CGlyphForgeDialog& d) {
                  ClickDlgButton(d, IDC_TEXT_TO_SCENE);
                  SetText(d, IDC_TEXT_HEIGHT, QStringLiteral("2"));
                  SetText(d, IDC_TEXT_TEXT, QStringLiteral("Go/Now"));
                  // The click on OK comes while the rebuild is still waiting. The dialog must
                  // build at once instead of handing over the mesh of the earlier text.
                  EXPECT_TRUE(d.IsRebuildPending());
                  ClickDlgButton(d, IDOK);
                  // OK has already ended the dialog, so this value is ignored and DoModal still
                  // returns IDOK.
                  return IDCANCEL;
              }),
              IDOK);
    EXPECT_EQ(dialog.GetInsertTo(), kTextToScene);
    // Ownership moves to the caller and the dialog is left without an object, which is why
    // GetObject() is null afterwards.
    std::unique_ptr<CPositNode> object = dialog.TakeObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(dialog.GetObject(), nullptr);
    // Only the object's name has its slash replaced; the mesh and the stored settings keep
    // "Go/Now".
    EXPECT_EQ(*object->GetName(), "Go_Now");
    ASSERT_EQ(ChildrenOf(object.get()).size(), 1u);
    ASSERT_EQ(ChildrenOf(object.get())[0]->GetType(), kNodeFaceset);
    const auto* faceset = static_cast<const CFacesetNode*>(ChildrenOf(object.get())[0]);
    const std::unique_ptr<CFacesetNode> expected =
        BuildTextFaceset(GetTextOutline(dialog.GetTextFont(), QStringLiteral("Go/Now"), 2), 2.0, 0.5, {0, 128, 0});
    // Equal counts with a mesh built from the typed text and height 2 show that neither the
    // opening text nor the opening height was used.
    EXPECT_EQ(CountTextMesh(*faceset), CountTextMesh(*expected));
    const CGlyphForgeSettings& settings = CGlyphForgeDialog::Settings();
    EXPECT_EQ(settings.text, "Go/Now");
    EXPECT_EQ(settings.height, 2.0);
    EXPECT_EQ(settings.insertTo, kTextToScene);
    EXPECT_EQ(settings.font.faceName, "DejaVu Sans");
}

TEST_F(GlyphForgeDialogTest, OkChecksTheTextTheCategoryAndTheGalleryFile)
{
    CFakeObjectGallery gallery(QString::fromStdString(Path("objects").string()));
    // Gives the gallery an object of the same name in the category entered later, so the third and
    // fourth clicks on OK meet an existing file.
    Put("objects/Lamps/Sign.vcd", "old");
    CGlyphForgeDialog dialog;
    const QString empty = QStringLiteral("The Object name and category should not be empty");
    // Consumed in order, one for each click on OK: empty text, empty category, overwriting
    // declined, overwriting accepted.
    m_prompts.ExpectMessageBox(empty, IDOK)
        .ExpectMessageBox(empty, IDOK)
        .ExpectMessageBox(QStringLiteral("Object 'Sign' already exists. Do you want to overwrite the existing object?"),
                          IDNO)
        .ExpectMessageBox(QStringLiteral("Object 'Sign' already exists. Do you want to overwrite the existing object?"),
                          IDYES);
    ASSERT_EQ(Run(dialog, [](CGlyphForgeDialog& d) {
                  d.show();
                  SetText(d, IDC_TEXT_TEXT, QString());
                  ClickDlgButton(d, IDOK);
                  EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDC_TEXT_TEXT));
                  SetText(d, IDC_TEXT_TEXT, QStringLiteral("Sign"));
                  SetText(d, IDC_TEXT_CATEGORY, QString());
                  ClickDlgButton(d, IDOK);
                  EXPECT_FALSE(d.IsEnded());
                  EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDC_TEXT_CATEGORY));
                  SetText(d, IDC_TEXT_CATEGORY, QStringLiteral("Lamps"));
                  ClickDlgButton(d, IDOK);
                  EXPECT_FALSE(d.IsEnded());
                  // Declining returns to the text, where another name can be typed.
                  EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDC_TEXT_TEXT));
                  // Nothing has changed since the last click; only the answer differs, and this
                  // time the dialog ends.
                  ClickDlgButton(d, IDOK);
                  return IDCANCEL;
              }),
              IDOK);
    EXPECT_EQ(dialog.GetInsertTo(), kTextToGallery);
    // The path is the gallery's folder, then the category, then the object name with .vcd.
    EXPECT_EQ(dialog.GetObjectPath(), QString::fromStdString(Path("objects/Lamps/Sign.vcd").string()));
    EXPECT_EQ(dialog.GetGallery(), &gallery);
    EXPECT_EQ(CGlyphForgeDialog::Settings().category, "Lamps");
}

TEST_F(GlyphForgeDialogTest, ThePreviewShowsTheSolidLettersAndDraggingTurnsThem)
{
    CGlyphForgeDialog dialog;
    Run(dialog, [](CGlyphForgeDialog& d) {
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(Built(d));
        QWidget* preview = d.GetDlgItem(IDC_TEXT_PREVIEW);
        // The preview thread takes up the face set and turns it; holding the button still
        // shows it face on.
        EXPECT_TRUE(WaitFor([&] { return Marked(d.GetPreviewImage().convertToFormat(QImage::Format_RGB32)) > 2000; }));
        // The later positions are offsets from this point, so the turn depends only on the
        // distance dragged and not on the preview's size.
        const QPoint press(preview->width() / 2, preview->height() / 2);
        Mouse(preview, QEvent::MouseButtonPress, press, Qt::LeftButton);
        const QImage front = FreshFrame(d);
        EXPECT_FALSE(WriteTestArtifact(front, QStringLiteral("glyph-forge-preview.png")).isEmpty());
        // The background is the dialog's colour; the letters' front caps show lit green over a
        // good part of the picture, centred.
        const QRgb background = d.palette().color(QPalette::Window).rgb();
        // Setting the alpha bits on both sides leaves only the colours to compare.
        EXPECT_EQ(front.pixel(0, 0) | 0xFF000000u, background | 0xFF000000u);
        EXPECT_GT(FrontGreen(front), front.width() * front.height() / 20);
        const auto [left, right] = MarkedColumns(front);
        // Tests the centre without dividing. In a picture 200 wide, columns 20 to 179 add up to
        // 199, one less than the width. A limit of 12 on the sum allows about six pixels off
        // centre.
        EXPECT_LT(std::abs((left + right) - front.width()), 12);
        EXPECT_GT(right - left, front.width() * 2 / 3);

        // Dragging a quarter turn (157 pixels at 0.01 a pixel) shows the letters edge on.
        Mouse(preview, QEvent::MouseMove, press + QPoint(157, 0), Qt::LeftButton);
        // 157 pixels make 1.57 radians, just under a right angle, so the front caps all but vanish
        // and the letters' depth is what remains in view.
        const QImage edge = FreshFrame(d);
        EXPECT_FALSE(WriteTestArtifact(edge, QStringLiteral("glyph-forge-preview-turned.png")).isEmpty());
        const auto [edgeLeft, edgeRight] = MarkedColumns(edge);
        EXPECT_LT(Marked(edge), Marked(front) / 2);
        // Needed by the two checks after it: an empty picture 200 wide would give columns 200 and
        // -1, a span of -201 and a sum of 199, and both would pass.
        EXPECT_GT(Marked(edge), 0);
        EXPECT_LT(edgeRight - edgeLeft, 30);
        EXPECT_LT(std::abs((edgeLeft + edgeRight) - edge.width()), 12);

        // Released, it goes on turning from there.
        Mouse(preview, QEvent::MouseButtonRelease, press + QPoint(157, 0), Qt::NoButton);
        const QImage later = FreshFrame(d);
        // Each poll waits for three more frames itself, so it compares a later picture and not the
        // same one again.
        EXPECT_TRUE(WaitFor([&] { return FreshFrame(d) != later; }));
        return IDCANCEL;
    });
    EXPECT_FALSE(dialog.IsPreviewThreadRunning());
}

TEST_F(GlyphForgeDialogTest, APreviewThreadThatDoesNotStopIsLeftToEndByItself)
{
    CRenderKit* kit = GetRenderKitList().GetCurrentKit();
    // Taken before the dialog exists, so a return to this number shows that the thread has given
    // up its own references.
    const int references = kit->GetRefCount();
    int beeps = 0;
    const MessageBeepRecorder previous = SetMessageBeepRecorder([&](UINT) { ++beeps; });
    // Created unlocked and outside the dialog's scope, so that the lock taken inside the lambda is
    // still held while the dialog closes and is destroyed.
    std::unique_lock<std::recursive_mutex> renderLock(kit->GetRenderLock(), std::defer_lock);
    {
        CGlyphForgeDialog dialog;
        Run(dialog, [&](CGlyphForgeDialog& d) {
            // The letters have to be visible before the lock is taken; this shows that the thread
            // is running and drawing, and so will come to need the lock.
            EXPECT_TRUE(Built(d));
            EXPECT_TRUE(WaitFor([&] { return Marked(d.GetPreviewImage().convertToFormat(QImage::Format_RGB32)) > 2000; }));
            // Holding the kit's render lock stops the thread at its next drawing.
            renderLock.lock();
            // Closing happens with this thread holding the render lock. The preview thread cannot
            // finish its next drawing, so waiting for it cannot succeed.
            return IDCANCEL;
        });
        // Closing waited, beeped and let the thread go; the dialog and its object are gone
        // without it.
        EXPECT_EQ(beeps, 1);
        // False although the thread is still blocked on the lock: once let go, it no longer counts
        // as the dialog's.
        EXPECT_FALSE(dialog.IsPreviewThreadRunning());
    }
    // Once the lock is free the thread ends by itself and gives back what it held of the kit.
    renderLock.unlock();
    // Also keeps the thread from running on into the suite's teardown, which scans the kits again.
    EXPECT_TRUE(WaitFor([&] { return kit->GetRefCount() == references; }));
    // The recorder refers to the local beeps, so it must be taken out before this function
    // returns.
    SetMessageBeepRecorder(previous);
}

} // namespace
} // namespace vireon::test
