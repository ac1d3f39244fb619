// The Options sheet end to end through the real main window: Tools > Options and the windows'
// Properties commands open the sheet, the test works its pages by control id as the user
// would, answers its messages and dialogs through the scripted prompts, and checks that OK
// hands the values to their owners while Cancel keeps everything as it was. The General
// page's preview is written as a picture and checked pixel by pixel.
#include "tests/app/ShellFixture.h"

#include "app/OptionsDialog.h"
#include "doc/DocumentHooks.h"
#include "doc/UserInfo.h"
#include "doc/UpdateHint.h"
#include "gallery/GalleryBar.h"
#include "model/GroupNode.h"
#include "model/UndoManager.h"
#include "plan/PlanSettings.h"
#include "platform/Profile.h"
#include "platform/SpinButton.h"
#include "renderhost/RenderKitList.h"
#include "res/resource.h"
#include "texmap/TilingSettings.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QTextCursor>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>

#include <filesystem>
#include <fstream>
#include <map>

namespace vireon::test {
namespace {

// A ground of one pure green square facing a camera 5 m in front of it.
constexpr const char* kLawn = R"(#VRML V2.0 utf8
Viewpoint { position 0 0 5 orientation 0 1 0 0 fieldOfView 0.75 description "Look" }
Shape {
  geometry IndexedFaceSet {
    coord Coordinate { point [ -20 -20 0, 20 -20 0, 20 20 0, -20 20 0 ] }
    coordIndex [ 0 1 2 3 -1 ]
    color Color { color [ 0 1 0 ] }
    colorPerVertex FALSE
    solid TRUE
  }
}
)";

// The shade our rasteriser gives a face turned straight at the camera: ambient 0.3, the rest
// by the angle to the light (0.2, 0.8, 0.6).
int ShadedGreen()
{
    // The face's normal points along z, so its dot product with the light is just the light's z
    // part, 0.6. Divided by the light's length, the root of 1.04 or about 1.0198, that gives a
    // cosine of about 0.588.
    const double cosine = 0.6 / std::sqrt(0.2 * 0.2 + 0.8 * 0.8 + 0.6 * 0.6);
    // The cosine's range of -1 to 1 is moved to 0 to 1 before it is weighted: (1 + 0.588) / 2 is
    // about 0.794, times 0.7 plus 0.3 about 0.856, and times 255 about 218.3, cut to 218.
    return static_cast<int>(255 * (0.3 + 0.7 * (1.0 + cosine) * 0.5));
}

// The refused values in the tests are chosen against the bounds in these texts: 0.05 is below the
// spacing's 0.1, 0 below the thickness's 0.01, 17 above the granularity's 16 and 0.005 below the
// tiling's 0.01.
const QString kSpacingRange = QStringLiteral("Please enter a number between 0.1 and 100.");
const QString kThicknessRange = QStringLiteral("Please enter a number between 0.01 and 100.");
const QString kGranularityRange = QStringLiteral("Please enter an integer between 1 and 16.");
const QString kTilingRange = QStringLiteral("Please enter a number between 0.01 and 100.");
const QString kNoHardware = QStringLiteral("Hardware required for operation of this rendering engine was not found.");

// A missing control and one of another class both come out of the cast as null and are reported as
// the same failure. EXPECT does not end the test, so the null still goes back to the caller.
template <class T>
T* Control(CDialog& page, UINT nID)
{
    auto* control = dynamic_cast<T*>(page.GetDlgItem(nID));
    EXPECT_NE(control, nullptr) << "no control " << nID;
    return control;
}

// The widget is shown and its waiting events are run before the grab, so that layout and changes
// made just before are in the picture. The fixed format drops the alpha channel.
QImage Grab(QWidget& widget)
{
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The point is given in the widget's own coordinates, and top must be the widget the picture was
// grabbed from. After mapping, the point is scaled to device pixels: with a ratio of 2, (10, 20)
// in top reads the pixel (20, 40).
QColor PixelOf(const QImage& image, const QWidget* widget, const QWidget* top, QPoint at)
{
    const qreal scale = image.devicePixelRatio();
    const QPoint p = (widget->mapTo(top, at)) * scale;
    return image.pixelColor(p);
}

// The options live in globals and static members, so the fixture copies the plan, tiling and
// gallery settings and puts them back, or one test's OK would leak into the next. The hooks it
// installs turn the sheet's effects on the galleries and the plan into counts.
class OptionsDialogTest : public ShellTest {
protected:
    // The order matters: the globals are copied before the application can load a profile over
    // them, the ground files and the profile exist before Start reads them, and the hint counter
    // and the hooks come last because the counter needs the running application's document.
    void SetUp() override
    {
        ShellTest::SetUp();
        m_savedPlan = g_PlanSettings;
        m_savedTiling = g_TilingSettings;
        for (int k = 0; k < kGalleryKindCount; ++k)
            m_savedGalleries[k] = g_GallerySettings[k];
        // The ground folder: two grounds, a hidden one and a folder with a ground's name.
        std::filesystem::create_directories(Path("ground/x.wgr"));
        std::ofstream(Path("ground/Lawn.wgr")) << kLawn;
        // The upper-case extension must be accepted, for Sand is expected in the page's list; the
        // hidden file, the text file and the folder x.wgr are not.
        std::ofstream(Path("ground/Sand.WGR")) << "#VRML V2.0 utf8\n";
        std::ofstream(Path("ground/.hidden.wgr")) << kLawn;
        std::ofstream(Path("ground/notes.txt")) << "x";
        {
            QDir().mkpath(m_profile.Folder() + QStringLiteral("/Morvane"));
            // The profile is written and synced in a block of its own, so this object is gone
            // before the application opens the same file.
            CProfile profile(IniPath());
            profile.WriteProfileString("General", "GroundPath", QPath("ground"));
            profile.WriteProfileString("General", "Ground", QStringLiteral("lawn"));
            profile.Sync();
        }
        ASSERT_TRUE(Start({QStringLiteral("-nologo")}));
        // Registered as a view so that it receives the document's update hints; TearDown has to
        // take it off again before the application ends.
        m_app->Doc()->AddView(&m_hints);
        // The apply hook counts and then really applies the settings. The refresh and repaint
        // hooks only count, so the tests see the request without its work.
        m_previousHooks = SetOptionsHooks({[this](CGalleryBar& bar) { ++m_applied[bar.GetKind()]; bar.ApplySettings(); },
                                           [this](CGalleryBar& bar) { ++m_refreshed[bar.GetKind()]; },
                                           [this] { ++m_planRepaints; }});
    }
    // The hooks go first because they refer to this object, then the hint counter leaves the
    // document. The globals are put back only after Finish, so the application ends with the
    // values the test gave it. TearDown also runs when an ASSERT in SetUp failed, hence the checks
    // on the application and its document.
    void TearDown() override
    {
        SetOptionsHooks(m_previousHooks);
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_hints);
        if (m_app)
            Finish();
        g_PlanSettings = m_savedPlan;
        g_TilingSettings = m_savedTiling;
        for (int k = 0; k < kGalleryKindCount; ++k)
            g_GallerySettings[k] = m_savedGalleries[k];
        ShellTest::TearDown();
    }

    int AppliedTotal() const
    {
        int total = 0;
        // Reading a kind with m_applied[kind] in a test adds an entry of 0, which does not change
        // this sum.
        for (const auto& [kind, count] : m_applied)
            total += count;
        return total;
    }

    // Runs the command with the sheet worked by the action (which presses OK or Cancel).
    void WithSheet(const std::function<void()>& command, std::function<void(COptionsDialog&)> action)
    {
        CScriptedDialogs dialogs;
        // Without this flag a command that opened no sheet would pass unnoticed, because the
        // checks inside the action would simply not run.
        bool shown = false;
        dialogs.ExpectDialog<COptionsDialog>(IDD_OPTIONS_SHEET, [&](COptionsDialog& sheet) {
            shown = true;
            action(sheet);
            return static_cast<int>(IDCANCEL);
        });
        command();
        EXPECT_TRUE(shown);
    }
    void Options(std::function<void(COptionsDialog&)> action)
    {
        WithSheet([this] { Run(ID_TOOLS_OPTIONS); }, std::move(action));
    }
    static void Tab(COptionsDialog& sheet, int index) { sheet.GetTabControl()->setCurrentIndex(index); }
    static QStringList Tabs(COptionsDialog& sheet)
    {
        QStringList tabs;
        for (int i = 0; i < sheet.GetTabControl()->count(); ++i)
            tabs << sheet.GetTabControl()->tabText(i);
        return tabs;
    }
    static QStringList Items(QListWidget* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    // Gives up after three seconds without reporting it, so a caller that needs the preview must
    // test IsReady itself. The wait runs in steps of 10 ms that process events, which lets the
    // preview go on meanwhile.
    static void WaitReady(CGroundPreview* preview)
    {
        QElapsedTimer timer;
        timer.start();
        while (!preview->IsReady() && timer.elapsed() < 3000)
            QTest::qWait(10);
    }

    CHintCounter m_hints;
    // The three saved settings hold what the globals were before the application started.
    PlanSettings m_savedPlan;
    TilingSettings m_savedTiling;
    CGallerySettings m_savedGalleries[kGalleryKindCount];
    COptionsHooks m_previousHooks;
    // Calls of the hooks, counted by gallery kind.
    std::map<int, int> m_applied;
    std::map<int, int> m_refreshed;
    int m_planRepaints = 0;
};

TEST_F(OptionsDialogTest, ToolsOptionsShowsSixTabsAndOkAtOnceAppliesOnlyGeneral)
{
    CRenderKit* kit = GetRenderKitList().GetCurrentKit();
    const double grid = g_PlanSettings.dGridSize;
    Options([](COptionsDialog& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(Tabs(sheet), (QStringList{"General", "Save", "Plan", "Camera", "Galleries", "Texture Mapper"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_TRUE(sheet.m_generalPage.IsCreated());
        // A page is created when it is first shown. OK on the untouched sheet therefore meets five
        // pages without controls and must leave their settings alone.
        EXPECT_FALSE(sheet.m_planPage.IsCreated());
        ClickDlgButton(sheet, IDOK);
        EXPECT_TRUE(sheet.IsEnded());
    });
    EXPECT_EQ(AppliedTotal(), 0);
    EXPECT_EQ(GetRenderKitList().GetCurrentKit(), kit);
    EXPECT_EQ(g_PlanSettings.dGridSize, grid);
    // OK with an unchanged rendering engine must not make the views rebuild anything.
    EXPECT_EQ(m_hints.Count(kHintRenderEngine), 0);
}

TEST_F(OptionsDialogTest, TheRealModalSheetTakesOkAndEscapeFromTheUser)
{
    // With no responder installed the command runs the sheet's real modal loop and returns only
    // when the sheet has closed.
    IDialogResponder* previous = SetDialogResponder(nullptr);
    CUndoManager& log = *GetCurrentUndoManager();
    struct Step {
        const char* size;
        bool bOk;
        int expected;
    };
    // The second round builds on the first: OK stores 30, then 31 is typed and left with Escape,
    // so the limit must still be 30.
    for (const Step& step : {Step{"30", true, 30}, Step{"31", false, 30}}) {
        bool found = false;
        // Queued before the command, because Run blocks; the timer fires once the sheet's own
        // event loop is running. The references it captures stay valid, as Run returns within the
        // same round.
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<COptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            // A failed ASSERT leaves only this lambda, so the flag tells the test outside that the
            // sheet was really reached.
            found = true;
            EXPECT_EQ(Tabs(*sheet).size(), 6);
            SetDlgItemText(sheet->m_generalPage, 1062, QString::fromLatin1(step.size));
            if (step.bOk)
                ClickDlgButton(*sheet, IDOK);
            else
                QTest::keyClick(sheet->GetDlgItem(1062), Qt::Key_Escape);
        });
        Run(ID_TOOLS_OPTIONS);
        EXPECT_TRUE(found);
        EXPECT_EQ(log.GetLimit(), step.expected) << step.size;
    }
    SetDialogResponder(previous);
}

TEST_F(OptionsDialogTest, GeneralListsTheGroundsShowsThePreviewAndOkMakesItTheGround)
{
    CGroupNode* oldGround = m_app->Doc()->GetGroundScene();
    ASSERT_NE(oldGround, nullptr);  // "lawn" names Lawn.wgr whatever the case
    Options([&](COptionsDialog& sheet) {
        CGeneralPage& page = sheet.m_generalPage;
        auto* list = Control<QListWidget>(page, 1061);
        EXPECT_EQ(Items(list), (QStringList{"None", "Lawn", "Sand"}));
        // Row 0 is "None", so the profile's "lawn" selects row 1, again whatever its case.
        EXPECT_EQ(list->currentRow(), 1);
        CGroundPreview* preview = page.GetPreview();
        WaitReady(preview);
        ASSERT_TRUE(preview->IsReady());
        const QImage picture = Grab(sheet);
        WriteTestArtifact(picture, QStringLiteral("options-general-lawn.png"));
        // The ground reaches 20 m to each side of the middle and the camera looks straight at it,
        // so the preview's centre is sure to show the lawn.
        const QPoint centre(preview->width() / 2, preview->height() / 2);
        const QColor lawn = PixelOf(picture, preview, &sheet, centre);
        // The computed shade is 218; the margin of 3 leaves room for rounding in the rasteriser.
        EXPECT_NEAR(lawn.green(), ShadedGreen(), 3) << lawn.name().toStdString();
        EXPECT_LE(lawn.red(), 3);
        EXPECT_LE(lawn.blue(), 3);

        list->setCurrentRow(0);
        WaitReady(preview);
        const QImage none = Grab(sheet);
        WriteTestArtifact(none, QStringLiteral("options-general-none.png"));
        // With no ground the preview shows its plain background colour.
        EXPECT_EQ(PixelOf(none, preview, &sheet, centre), QColor(128, 255, 255));

        // The lawn is chosen again before OK, so that the ground read for the preview becomes the
        // document's.
        list->setCurrentRow(1);
        ClickDlgButton(sheet, IDOK);
    });
    // The stored name now has the spelling of the file, no longer the "lawn" of the profile.
    EXPECT_EQ(CKvaDoc::s_strGround, QStringLiteral("Lawn"));
    CGroupNode* ground = m_app->Doc()->GetGroundScene();
    ASSERT_NE(ground, nullptr);
    const size_t count = ChildrenOf(ground).size();
    // At least the camera and the shape of the lawn file.
    EXPECT_GE(count, 2u);
    ASSERT_TRUE(Run(ID_FILE_NEW));
    // The new scene: the free camera, then the ground's camera and shape.
    EXPECT_EQ(ChildrenOf(m_app->Doc()->GetSceneRoot()).size(), count + 1);
}

TEST_F(OptionsDialogTest, NoneAndCancelKeepTheGroundAndFreeThePreviewScene)
{
    CGroupNode* ground = m_app->Doc()->GetGroundScene();
    Options([](COptionsDialog& sheet) {
        auto* list = Control<QListWidget>(sheet.m_generalPage, 1061);
        list->setCurrentRow(2);  // Sand: read for the preview, freed by the page
        EXPECT_NE(sheet.m_generalPage.GetPreviewScene(), nullptr);
        ClickDlgButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(m_app->Doc()->GetGroundScene(), ground);
    // Still the profile's spelling: Cancel did not even rewrite the name.
    EXPECT_EQ(CKvaDoc::s_strGround, QStringLiteral("lawn"));
    Options([](COptionsDialog& sheet) {
        Control<QListWidget>(sheet.m_generalPage, 1061)->setCurrentRow(0);
        ClickDlgButton(sheet, IDOK);
    });
    // "None" is stored as an empty name and leaves the document without a ground scene.
    EXPECT_EQ(m_app->Doc()->GetGroundScene(), nullptr);
    EXPECT_EQ(CKvaDoc::s_strGround, QString());
}

TEST_F(OptionsDialogTest, UndoSizeBelowTheHistoryDeletesTheOldestActionsRaisingKeepsThem)
{
    MakeEdits(5);
    CUndoManager& log = *GetCurrentUndoManager();
    ASSERT_EQ(log.GetUndoCount(), 5);
    // Index 0 is the newest step, which has to survive when the history is shortened.
    const uint32_t newest = log.GetUndoNameId(0);
    Options([](COptionsDialog& sheet) {
        SetDlgItemText(sheet.m_generalPage, 1062, QStringLiteral("3"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(log.GetLimit(), 3);
    // With five steps and a limit of 3 the two oldest go.
    EXPECT_EQ(log.GetUndoCount(), 3);
    EXPECT_EQ(log.GetUndoNameId(0), newest);
    Options([](COptionsDialog& sheet) {
        SetDlgItemText(sheet.m_generalPage, 1062, QStringLiteral("500"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(log.GetLimit(), 500);
    // A higher limit only makes room; the two deleted steps do not come back.
    EXPECT_EQ(log.GetUndoCount(), 3);
}

TEST_F(OptionsDialogTest, UndoSizeArrowsStayWithin200AndTypedValuesAreChecked)
{
    Options([this](COptionsDialog& sheet) {
        CGeneralPage& page = sheet.m_generalPage;
        auto* spin = Control<CSpinButtonCtrl>(page, 1064);
        SetDlgItemText(page, 1062, QStringLiteral("700"));
        // The field takes a typed 700, but one step up ends at the arrows' own limit: 200, not
        // 701.
        spin->Step(1);
        EXPECT_EQ(GetDlgItemText(page, 1062), QStringLiteral("200"));
        // One above the largest size that may be typed. The arrows' 200 is not the limit for
        // typing, so 700 would pass this check.
        SetDlgItemText(page, 1062, QStringLiteral("1001"));
        m_prompts.ExpectMessageBox(QStringLiteral("Please enter an integer between 0 and 1000."), IDOK);
        ClickDlgButton(sheet, IDOK);
        EXPECT_FALSE(sheet.IsEnded());
        SetDlgItemText(page, 1062, QStringLiteral("12x"));
        m_prompts.ExpectMessageBox(QStringLiteral("Please enter an integer."), IDOK);
        // Changing the tab runs the same check as OK, so the refused text holds the sheet on page
        // 0.
        Tab(sheet, 1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        ClickDlgButton(sheet, IDCANCEL);
    });
}

TEST_F(OptionsDialogTest, PlayMidiOffAndOnPlaysTheScenesMusic)
{
    std::vector<std::string> played;
    CDocumentHookRecorders recorders;
    // A null path means that the music is to stop; it is recorded as a word so that both kinds of
    // call fit in one list.
    recorders.playBackgroundMidi = [&](const char* path) { played.push_back(path != nullptr ? path : "(stop)"); };
    const CDocumentHookRecorders previous = SetDocumentHookRecorders(recorders);
    m_app->Doc()->GetSceneRoot()->SetMidi(std::string_view("tune.mid"));
    // Setting the scene's music may already reach the recorder; from here on only the sheet's
    // calls count.
    played.clear();
    CKvaDoc::s_nPlayMidi = 1;
    Options([](COptionsDialog& sheet) {
        auto* play = Control<QCheckBox>(sheet.m_generalPage, 1066);
        // The control 1067 is usable only while the box for playing music is ticked.
        EXPECT_TRUE(IsDlgItemEnabled(sheet.m_generalPage, 1067));
        play->click();
        EXPECT_FALSE(IsDlgItemEnabled(sheet.m_generalPage, 1067));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(CKvaDoc::s_nPlayMidi, 0);
    Options([](COptionsDialog& sheet) {
        Control<QCheckBox>(sheet.m_generalPage, 1066)->click();
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(CKvaDoc::s_nPlayMidi, 1);
    // The recorder refers to the local list, so the former hooks return before that list goes out
    // of scope.
    SetDocumentHookRecorders(previous);
    // Guards the two reads from the end of the list. Only the last two calls are compared, so
    // earlier ones do no harm.
    ASSERT_GE(played.size(), 2u);
    // Off stops the music, on plays the scene's.
    EXPECT_EQ(played[played.size() - 2], "(stop)");
    EXPECT_EQ(played.back(), "tune.mid");
}

TEST_F(OptionsDialogTest, SavePageInsertsTagsAtTheCaretAndResetThenCancelKeepsTheTemplate)
{
    CKvaDoc::s_strHtmlTemplate = QStringLiteral("Hello world");
    Options([this](COptionsDialog& sheet) {
        Tab(sheet, 1);
        CSavePage& page = sheet.m_savePage;
        auto* edit = Control<QPlainTextEdit>(page, 1136);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello world"));
        // "world" selected, then Bold.
        QTextCursor cursor = edit->textCursor();
        // "Hello " takes positions 0 to 5, so 6 to 11 spans the five letters of "world".
        cursor.setPosition(6);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        m_prompts.ExpectPopupMenu(ID_HTML_BOLD);
        ClickDlgButton(page, 1137);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello <B></B>"));
        // The selected word is replaced by the tag pair, not wrapped in it. The caret lands
        // between the tags: 6 characters of "Hello " and 3 of "<B>" make 9.
        EXPECT_EQ(edit->textCursor().position(), 9);
        // The P tag: the caret after it.
        m_prompts.ExpectPopupMenu(ID_HTML_PARAGRAPH);
        ClickDlgButton(page, 1137);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello <B><P></B>"));
        // Position 9 plus the three characters of "<P>".
        EXPECT_EQ(edit->textCursor().position(), 12);
        // Color...: cancelled nothing, red "ff0000".
        m_prompts.ExpectPopupMenu(ID_HTML_COLOR).ExpectColorDialog(0, true);
        ClickDlgButton(page, 1137);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello <B><P></B>"));
        m_prompts.ExpectPopupMenu(ID_HTML_COLOR).ExpectColorDialog(RGB(255, 0, 0));
        ClickDlgButton(page, 1137);
        // A COLORREF keeps red in its lowest byte, so RGB(255, 0, 0) is the number 0x0000ff. The
        // page has to turn the bytes round to write the HTML order "ff0000".
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("Hello <B><P>COLOR=\"#ff0000\"</B>"));
        // Return in the template makes a new line and leaves the sheet open.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(sheet.IsEnded());
        EXPECT_TRUE(edit->toPlainText().contains(QLatin1Char('\n')));
        WriteTestArtifact(Grab(sheet), QStringLiteral("options-save.png"));
        // Reset puts the default template into the editor only; the stored one changes with OK, so
        // the Cancel below must leave "Hello world" in place.
        ClickDlgButton(page, 1138);
        EXPECT_TRUE(edit->toPlainText().startsWith(QStringLiteral("<HTML>")));
        ClickDlgButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(CKvaDoc::s_strHtmlTemplate, QStringLiteral("Hello world"));
}

TEST_F(OptionsDialogTest, SavePageOkWritesCompressionAndTheUserIdentity)
{
    // Starts from a known 0, so that the single click below turns compression on.
    CKvaDoc::s_nZipObjects = 0;
    Options([](COptionsDialog& sheet) {
        Tab(sheet, 1);
        Control<QCheckBox>(sheet.m_savePage, 1134)->click();
        SetDlgItemText(sheet.m_savePage, 1139, QStringLiteral("Ann Lee"));
        SetDlgItemText(sheet.m_savePage, 1140, QStringLiteral("Garden Works"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(CKvaDoc::s_nZipObjects, 1);
    EXPECT_EQ(g_strUserName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(g_strUserCompany, QStringLiteral("Garden Works"));
}

TEST_F(OptionsDialogTest, PlanPropertiesShowsThePlanPageAloneAndRefusesValuesOutOfRange)
{
    const PlanSettings before = g_PlanSettings;
    struct Case {
        UINT nID;
        const char* text;
        QString message;
    };
    // Each case breaks one field: too small a spacing, a thickness of zero, a granularity one
    // above the limit, and no number at all.
    const Case cases[] = {
        {1051, "0.05", kSpacingRange},
        {1025, "0", kThicknessRange},
        {1122, "17", kGranularityRange},
        {1051, "", QStringLiteral("Please enter a number.")},
    };
    // The command goes to the plan's own window, which opens the sheet with the Plan page as its
    // only tab.
    WithSheet([this] { AfxDispatchCommand(&m_app->Frame()->m_wndPlan, ID_PLAN_PROPERTIES, CMD_CODE_MENU, 0); },
              [&](COptionsDialog& sheet) {
                  EXPECT_EQ(Tabs(sheet), QStringList{"Plan"});
                  CPlanOptionsPage& page = sheet.m_planPage;
                  for (const Case& c : cases) {
                      // The valid text is kept and put back after each case, so that the next
                      // refusal comes from the next field and not from this one.
                      const QString good = GetDlgItemText(page, c.nID);
                      // Typing shows no message: it comes when the page is left.
                      const size_t seen = m_prompts.Received().size();
                      SetDlgItemText(page, c.nID, QString::fromLatin1(c.text));
                      EXPECT_EQ(m_prompts.Received().size(), seen);
                      m_prompts.ExpectMessageBox(c.message, IDOK);
                      ClickDlgButton(sheet, IDOK);
                      // A refused OK leaves the sheet open, which lets all the cases run in one
                      // sheet.
                      EXPECT_FALSE(sheet.IsEnded()) << c.text;
                      EXPECT_EQ(m_prompts.Remaining(), 0u);
                      SetDlgItemText(page, c.nID, good);
                  }
                  ClickDlgButton(sheet, IDCANCEL);
              });
    EXPECT_EQ(g_PlanSettings.dGridSize, before.dGridSize);
    EXPECT_EQ(g_PlanSettings.dWallThickness, before.dWallThickness);
}

TEST_F(OptionsDialogTest, PlanPageRefusedValueKeepsThePageOnATabChange)
{
    Options([this](COptionsDialog& sheet) {
        Tab(sheet, 2);
        ASSERT_TRUE(sheet.m_planPage.IsCreated());
        SetDlgItemText(sheet.m_planPage, 1051, QStringLiteral("0.05"));
        m_prompts.ExpectMessageBox(kSpacingRange, IDOK);
        Tab(sheet, 3);
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        // The refusal comes before the switch: the page that was asked for has not even been
        // created.
        EXPECT_FALSE(sheet.m_cameraPage.IsCreated());
        // Qt reports no focus widget when no window is active, as can happen in a test run. If
        // there is one, it must be the refused field.
        EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == sheet.GetDlgItem(1051), true);
        ClickDlgButton(sheet, IDCANCEL);
    });
}

TEST_F(OptionsDialogTest, PlanPageScaleButtonsFollowTheActiveGridAndOnlySpacingOrVisibilityRepaint)
{
    g_PlanSettings.bGridActive = TRUE;
    // The scale buttons show this value: 10 corresponds to the button 142 and 3 to the button 139.
    g_PlanSettings.nGridSnap = 10;
    const double grid = g_PlanSettings.dGridSize;
    auto plan = [this] { AfxDispatchCommand(&m_app->Frame()->m_wndPlan, ID_PLAN_PROPERTIES, CMD_CODE_MENU, 0); };
    WithSheet(plan, [](COptionsDialog& sheet) {
        CPlanOptionsPage& page = sheet.m_planPage;
        EXPECT_TRUE(Control<QAbstractButton>(page, 142)->isChecked());
        Control<QAbstractButton>(page, 139)->click();  // 1:3
        // Switching the grid off disables all six buttons 137 to 142, yet the scale chosen just
        // before is kept and stored by OK.
        Control<QCheckBox>(page, 134)->click();
        for (UINT nID = 137; nID <= 142; ++nID)
            EXPECT_FALSE(IsDlgItemEnabled(page, nID)) << nID;
        EXPECT_TRUE(page.IsModified());
        WriteTestArtifact(Grab(sheet), QStringLiteral("options-plan.png"));
        SetDlgItemText(page, 1025, QStringLiteral("0.25"));
        SetDlgItemText(page, 1026, QStringLiteral("0.5"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(g_PlanSettings.bGridActive, FALSE);
    EXPECT_EQ(g_PlanSettings.nGridSnap, 3);
    EXPECT_EQ(g_PlanSettings.dWallThickness, 0.25);
    EXPECT_EQ(g_PlanSettings.dFloorThickness, 0.5);
    // The grid's activity, its scale and both thicknesses changed, but none of them asks for a
    // repaint of the plan.
    EXPECT_EQ(m_planRepaints, 0);
    WithSheet(plan, [](COptionsDialog& sheet) {
        // A new spacing changes how the plan is drawn, so this OK brings the first repaint.
        SetDlgItemText(sheet.m_planPage, 1051, QStringLiteral("2.5"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(g_PlanSettings.dGridSize, 2.5);
    EXPECT_EQ(m_planRepaints, 1);
    WithSheet(plan, [](COptionsDialog& sheet) {
        // The box 133 is the grid's visibility, the other setting that calls for a repaint; the
        // count goes from 1 to 2.
        Control<QCheckBox>(sheet.m_planPage, 133)->click();
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(m_planRepaints, 2);
    (void)grid;
}

TEST_F(OptionsDialogTest, CameraPageListsOurRasteriserAndOkWithTheSameKitSendsNothing)
{
    // The fixture does not save this static member, so the test puts it back itself at the end.
    const double x = CWorldView::s_dPictureXppm;
    Options([](COptionsDialog& sheet) {
        Tab(sheet, 3);
        auto* engines = Control<QListWidget>(sheet.m_cameraPage, 1028);
        ASSERT_GE(engines->count(), 1);
        ASSERT_NE(engines->currentItem(), nullptr);
        char name[101] = {};
        // The kit fills in its name as plain bytes, which are decoded with the local 8-bit
        // encoding before they are compared with the list's text.
        GetRenderKitList().GetCurrentKit()->GetInfo(2, name, sizeof name);
        EXPECT_EQ(engines->currentItem()->text(), QString::fromLocal8Bit(name));
        SetDlgItemText(sheet.m_cameraPage, 1049, QStringLiteral("250"));
        WriteTestArtifact(Grab(sheet), QStringLiteral("options-camera.png"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(CWorldView::s_dPictureXppm, 250.0);
    // The other value of the page was stored, but the engine stayed the same, so neither the views
    // nor the galleries hear of it.
    EXPECT_EQ(m_hints.Count(kHintRenderEngine), 0);
    EXPECT_TRUE(m_refreshed.empty());
    CWorldView::s_dPictureXppm = x;
}

TEST_F(OptionsDialogTest, CameraBackgroundColorChangesTheViewAtOnceAndCancelKeepsIt)
{
    CWorldView* view = m_app->Frame()->m_wndWorldViewBar.GetWorldView();
    ASSERT_NE(view, nullptr);
    // Kept because the sheet's Cancel does not bring the old colour back; the last line of the
    // test does.
    const COLORREF before = view->GetBackgroundColor();
    Options([this](COptionsDialog& sheet) {
        Tab(sheet, 3);
        // The callback looks at the request itself: the colour dialog must be asked for in its
        // fully opened form.
        m_prompts.ExpectColorDialog(RGB(10, 20, 30), false, [](const CPromptRequest& request) {
            EXPECT_NE(request.flags & CC_FULLOPEN, 0u);
        });
        ClickDlgButton(sheet.m_cameraPage, 1032);
        // The view has the colour while the sheet is still open, before OK or Cancel is pressed.
        EXPECT_EQ(m_app->Frame()->m_wndWorldViewBar.GetWorldView()->GetBackgroundColor(), RGB(10, 20, 30));
        ClickDlgButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(view->GetBackgroundColor(), RGB(10, 20, 30));
    view->SetBackgroundColor(before);
}

// Replaces the list of rendering kits by one scanned from a folder of the test. The list is shared
// by the whole test program, so TearDown must bring the usual one back.
class OptionsKitsTest : public OptionsDialogTest {
protected:
    void TearDown() override
    {
        // The application is ended first, so the list is replaced only after the frame has
        // finished with the kits.
        OptionsDialogTest::TearDown();
        // The program folder's own kit again, for the tests that follow.
        GetRenderKitList().ScanRenderKits();
        GetRenderKitList().SelectRenderKit(0);
        GetRenderKitList().SetRecommendedKit(GetRenderKitList().GetCurrentKit());
    }
    // The real plug-in twice (a.so current, b.so) and, when asked, a kit that cannot work here.
    void Kits(bool withUnworkable)
    {
        const std::string bin = QCoreApplication::applicationDirPath().toStdString();
        std::filesystem::create_directories(Path("kits"));
        std::filesystem::copy_file(bin + "/softrast.so", Path("kits/a.so"));
        std::filesystem::copy_file(bin + "/softrast.so", Path("kits/b.so"));
        if (withUnworkable)
            std::filesystem::copy_file(VIREON_TEST_KITS "/unworkable.so", Path("kits/c.so"));
        CRenderKitList& kits = GetRenderKitList();
        ASSERT_TRUE(kits.ScanRenderKits(Path("kits").string()));
        ASSERT_TRUE(kits.SelectRenderKit(0));
        // The recommended kit starts as kit 0 too, so that a later change to kit 1 can be seen in
        // both.
        kits.SetRecommendedKit(kits.GetKit(0));
    }
    // The rows need not follow the order of the kits, so the row is found by the kit's index,
    // which each item carries as its user data. The result is -1 if no item has that index.
    static int RowOfKit(QListWidget* list, int index)
    {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->data(Qt::UserRole).toInt() == index)
                return row;
        return -1;
    }
};

TEST_F(OptionsKitsTest, AnUnworkableKitIsRefusedAndTheSheetStaysOnCamera)
{
    Kits(true);
    Options([this](COptionsDialog& sheet) {
        Tab(sheet, 3);
        auto* engines = Control<QListWidget>(sheet.m_cameraPage, 1028);
        EXPECT_EQ(engines->count(), 3);
        // Kit 2 is c.so, the one that cannot work here.
        engines->setCurrentRow(RowOfKit(engines, 2));
        m_prompts.ExpectMessageBox(kNoHardware, IDOK);
        ClickDlgButton(sheet, IDOK);
        EXPECT_FALSE(sheet.IsEnded());
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        // Leaving the page by a tab meets the same refusal as OK, so the message is expected a
        // second time.
        m_prompts.ExpectMessageBox(kNoHardware, IDOK);
        Tab(sheet, 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        ClickDlgButton(sheet, IDCANCEL);
    });
    // The refused kit never became current, not even for a while after the two attempts.
    EXPECT_EQ(GetRenderKitList().GetCurrentKit(), GetRenderKitList().GetKit(0));
}

TEST_F(OptionsKitsTest, AChangedKitTellsTheViewsOnceAndRefreshesEveryGallery)
{
    Kits(false);
    Options([](COptionsDialog& sheet) {
        Tab(sheet, 3);
        auto* engines = Control<QListWidget>(sheet.m_cameraPage, 1028);
        engines->setCurrentRow(RowOfKit(engines, 1));
        ClickDlgButton(sheet, IDOK);
    });
    CRenderKitList& kits = GetRenderKitList();
    EXPECT_EQ(kits.GetCurrentKit(), kits.GetKit(1));
    EXPECT_EQ(kits.GetRecommendedKit(), kits.GetKit(1));
    // One change of the kit makes one hint, however many pages the sheet has.
    EXPECT_EQ(m_hints.Count(kHintRenderEngine), 1);
    // Only the refresh hook adds entries here, so the size is the number of kinds refreshed: all
    // six, each of them once.
    EXPECT_EQ(m_refreshed.size(), 6u);
    for (const auto& [kind, count] : m_refreshed)
        EXPECT_EQ(count, 1) << kind;
}

TEST_F(OptionsDialogTest, GalleryPropertiesOnTexturesShowsThatKindFixed)
{
    WithSheet([this] { AfxDispatchCommand(&m_app->Frame()->m_wndTextureBar, ID_GALLERY_PROPERTIES, CMD_CODE_MENU, 0); },
              [](COptionsDialog& sheet) {
                  EXPECT_EQ(Tabs(sheet), QStringList{"Galleries"});
                  auto* kind = Control<QComboBox>(sheet.m_galleriesPage, 1000);
                  EXPECT_EQ(kind->currentText(), QStringLiteral("Textures"));
                  // Opened from a bar, the page is tied to that bar's kind, so the box shows it
                  // but cannot be changed.
                  EXPECT_FALSE(kind->isEnabled());
                  EXPECT_EQ(GetDlgItemText(sheet.m_galleriesPage, 1004), g_GallerySettings[kGalleryTextures].Path);
                  WriteTestArtifact(Grab(sheet), QStringLiteral("options-galleries.png"));
                  ClickDlgButton(sheet, IDOK);
              });
    EXPECT_EQ(AppliedTotal(), 0);  // nothing changed: nothing reapplied
}

TEST_F(OptionsDialogTest, GalleriesKeepEditsAcrossKindsMirrorTheWidthAndApplyWhatChanged)
{
    Options([this](COptionsDialog& sheet) {
        Tab(sheet, 4);
        CGalleriesPage& page = sheet.m_galleriesPage;
        auto* kind = Control<QComboBox>(page, 1000);
        EXPECT_EQ(kind->currentIndex(), 0);
        // The width goes into the untouched height.
        SetDlgItemText(page, 1006, QStringLiteral("64"));
        EXPECT_EQ(GetDlgItemText(page, 1007), QStringLiteral("64"));
        kind->setCurrentIndex(1);
        SetDlgItemText(page, 1006, QStringLiteral("40"));
        // Real key strokes count as an edit by the user, after which the height no longer follows
        // the width.
        QTest::keyClick(Control<QLineEdit>(page, 1007), Qt::Key_Backspace);
        QTest::keyClicks(Control<QLineEdit>(page, 1007), QStringLiteral("2"));
        // What the keys left depends on the caret and on the former text, so the result is read
        // here instead of being assumed.
        const QString height = GetDlgItemText(page, 1007);
        SetDlgItemText(page, 1006, QStringLiteral("48"));
        // The width went from 40 to 48, but the height edited by hand stays.
        EXPECT_EQ(GetDlgItemText(page, 1007), height);
        // Back to the first kind: the page keeps a copy per kind, so the 64 typed earlier is still
        // there although OK has not been pressed.
        kind->setCurrentIndex(0);
        EXPECT_EQ(GetDlgItemText(page, 1006), QStringLiteral("64"));
        EXPECT_EQ(GetDlgItemText(page, 1007), QStringLiteral("64"));
        // Browse starts from the stored Path, not from typed text.
        const QString stored = page.GetCopy(0).Path;
        SetDlgItemText(page, 1004, QStringLiteral("/typed"));
        // The folder a browse starts from arrives in the request's fileName.
        m_prompts.ExpectFolderDialog(QPath("chosen"), [stored](const CPromptRequest& request) {
            EXPECT_EQ(request.fileName, stored);
        });
        ClickDlgButton(page, 1001);
        EXPECT_EQ(GetDlgItemText(page, 1004), QPath("chosen"));
        ClickDlgButton(sheet, IDOK);
    });
    EXPECT_EQ(g_GallerySettings[kGalleryScenes].PreviewWidth, 64);
    EXPECT_EQ(g_GallerySettings[kGalleryScenes].PreviewHeight, 64);
    EXPECT_EQ(g_GallerySettings[kGalleryScenes].Path, QPath("chosen"));
    EXPECT_EQ(g_GallerySettings[kGalleryTextures].PreviewWidth, 48);
    // Only the two kinds that were edited are applied, each of them once although several of their
    // fields changed.
    EXPECT_EQ(m_applied[kGalleryScenes], 1);
    EXPECT_EQ(m_applied[kGalleryTextures], 1);
    EXPECT_EQ(AppliedTotal(), 2);
}

TEST_F(OptionsDialogTest, GalleriesResetGivesTheDefaultsAndReappliesOnlyWhatChanged)
{
    CGallerySettings defaults[kGalleryKindCount];
    // The copies start from the current settings, so a field that SetDefaultGallerySettings leaves
    // alone cannot show up as a difference.
    for (int k = 0; k < kGalleryKindCount; ++k)
        defaults[k] = g_GallerySettings[k];
    SetDefaultGallerySettings(defaults);
    // Picks a width that differs from the default whatever that is: 90 if the default is 100,
    // otherwise 100.
    g_GallerySettings[kGalleryMovies].PreviewWidth = defaults[kGalleryMovies].PreviewWidth == 100 ? 90 : 100;
    g_GallerySettings[kGalleryShapes].ShowTitles = !defaults[kGalleryShapes].ShowTitles;
    // Counted instead of taken as two, because other kinds may already differ from the defaults
    // before the test changes anything.
    int differing = 0;
    for (int k = 0; k < kGalleryKindCount; ++k)
        differing += g_GallerySettings[k] == defaults[k] ? 0 : 1;
    Options([](COptionsDialog& sheet) {
        Tab(sheet, 4);
        ClickDlgButton(sheet.m_galleriesPage, 1009);
        ClickDlgButton(sheet, IDOK);
    });
    for (int k = 0; k < kGalleryKindCount; ++k)
        EXPECT_TRUE(g_GallerySettings[k] == defaults[k]) << k;
    EXPECT_EQ(AppliedTotal(), differing);
    EXPECT_EQ(m_applied[kGalleryMovies], 1);
    EXPECT_EQ(m_applied[kGalleryShapes], 1);
}

TEST_F(OptionsDialogTest, TextureMapperPageShowsTheTilingRefusesTooSmallAndOkWritesIt)
{
    // A first start: the profile holds no tiling, so the texture mapper loaded its defaults.
    auto txm = [this] { AfxDispatchCommand(&m_app->Frame()->m_wndTxmView, ID_TXM_PROPERTIES, CMD_CODE_MENU, 0); };
    WithSheet(txm, [this](COptionsDialog& sheet) {
        EXPECT_EQ(Tabs(sheet), QStringList{"Texture Mapper"});
        for (UINT nID : {1052u, 1053u, 122u, 123u})
            EXPECT_EQ(GetDlgItemText(sheet.m_txmPage, nID), QStringLiteral("5")) << nID;
        WriteTestArtifact(Grab(sheet), QStringLiteral("options-texture-mapper.png"));
        SetDlgItemText(sheet.m_txmPage, 1053, QStringLiteral("0.005"));
        m_prompts.ExpectMessageBox(kTilingRange, IDOK);
        ClickDlgButton(sheet, IDOK);
        EXPECT_FALSE(sheet.IsEnded());
        SetDlgItemText(sheet.m_txmPage, 1053, QStringLiteral("2.5"));
        // Exactly the lower bound, which is accepted, while the 0.005 above was not.
        SetDlgItemText(sheet.m_txmPage, 122, QStringLiteral("0.01"));
        ClickDlgButton(sheet, IDOK);
    });
    // The field 1052 was not touched and keeps its 5; the fields 1053 and 122 reach dTileTmpt and
    // dToolTileSmpt.
    EXPECT_EQ(g_TilingSettings.dTileSmpt, 5.0);
    EXPECT_EQ(g_TilingSettings.dTileTmpt, 2.5);
    EXPECT_EQ(g_TilingSettings.dToolTileSmpt, 0.01);
}

TEST_F(OptionsDialogTest, CancelAfterChangesOnSeveralPagesKeepsEverySetting)
{
    const PlanSettings plan = g_PlanSettings;
    const TilingSettings tiling = g_TilingSettings;
    const QString tmpl = CKvaDoc::s_strHtmlTemplate;
    CGroupNode* ground = m_app->Doc()->GetGroundScene();
    const int limit = GetCurrentUndoManager()->GetLimit();
    CGallerySettings galleries[kGalleryKindCount];
    for (int k = 0; k < kGalleryKindCount; ++k)
        galleries[k] = g_GallerySettings[k];
    Options([](COptionsDialog& sheet) {
        // Changes five of the six pages. The values must be valid ones, since every change of tab
        // checks the page being left and would otherwise hold the sheet there.
        Control<QListWidget>(sheet.m_generalPage, 1061)->setCurrentRow(2);
        SetDlgItemText(sheet.m_generalPage, 1062, QStringLiteral("7"));
        Tab(sheet, 1);
        ClickDlgButton(sheet.m_savePage, 1138);
        Tab(sheet, 2);
        SetDlgItemText(sheet.m_planPage, 1051, QStringLiteral("3"));
        Tab(sheet, 4);
        ClickDlgButton(sheet.m_galleriesPage, 1009);
        Tab(sheet, 5);
        SetDlgItemText(sheet.m_txmPage, 1052, QStringLiteral("9"));
        ClickDlgButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(g_PlanSettings.dGridSize, plan.dGridSize);
    EXPECT_EQ(g_TilingSettings.dTileSmpt, tiling.dTileSmpt);
    EXPECT_EQ(CKvaDoc::s_strHtmlTemplate, tmpl);
    EXPECT_EQ(m_app->Doc()->GetGroundScene(), ground);
    EXPECT_EQ(GetCurrentUndoManager()->GetLimit(), limit);
    // Reset on the Galleries page changed only the page's copies, so no bar was asked to apply
    // anything.
    EXPECT_EQ(AppliedTotal(), 0);
    for (int k = 0; k < kGalleryKindCount; ++k)
        EXPECT_TRUE(g_GallerySettings[k] == galleries[k]) << k;
}

TEST_F(OptionsDialogTest, AfterOkAndExitTheProfileHoldsTheNewValues)
{
    Options([](COptionsDialog& sheet) {
        Control<QListWidget>(sheet.m_generalPage, 1061)->setCurrentRow(2);
        SetDlgItemText(sheet.m_generalPage, 1062, QStringLiteral("42"));
        Tab(sheet, 2);
        SetDlgItemText(sheet.m_planPage, 1051, QStringLiteral("0.5"));
        ClickDlgButton(sheet, IDOK);
    });
    // The test ends the application itself, so it also has to take the hint counter off the
    // document first, as TearDown does otherwise.
    m_app->Doc()->RemoveView(&m_hints);
    Finish();
    // Opened only after the exit, so the values come from the file and not from the running
    // application.
    CProfile profile(IniPath());
    EXPECT_EQ(profile.GetProfileString("General", "Ground"), QStringLiteral("Sand"));
    EXPECT_EQ(profile.GetProfileInt("General", "UndoSize", 0), 42);
    // The spacing is stored as text; 0.5 has an exact binary form, so it can be compared without a
    // margin.
    EXPECT_EQ(profile.GetProfileString("Plan", "Grid Size").toDouble(), 0.5);
}

TEST_F(OptionsDialogTest, APreviewThatNeverFinishesIsReadyAfterTheBoundedTriesAndTheSheetAnswers)
{
    int calls = 0;
    // The replacement reports every attempt as unfinished and counts it, which drives the preview
    // into its limit.
    const CGroundPreview::RenderCall previous =
        CGroundPreview::SetRenderCall([&](CRenderContext&, QPainter&, CGroupNode&, const CFrame&) {
            ++calls;
            return false;
        });
    QElapsedTimer timer;
    timer.start();
    Options([&](COptionsDialog& sheet) {
        CGroundPreview* preview = sheet.m_generalPage.GetPreview();
        EXPECT_FALSE(preview->IsReady());
        WaitReady(preview);
        EXPECT_TRUE(preview->IsReady());
        // The first attempt and then the allowed retries; after that the preview counts as ready
        // although nothing was drawn.
        EXPECT_EQ(calls, 1 + CGroundPreview::kMaxRetries);
        ClickDlgButton(sheet, IDOK);
        EXPECT_TRUE(sheet.IsEnded());
    });
    // WaitReady alone would take three seconds to give up, so a shorter total shows that the limit
    // on the tries ended the wait.
    EXPECT_LT(timer.elapsed(), 3000);
    // The replacement refers to the local counter and must not outlive this test.
    CGroundPreview::SetRenderCall(previous);
}

} // namespace
} // namespace vireon::test
