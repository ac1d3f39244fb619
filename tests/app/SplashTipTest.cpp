// The start of the program with its splash window and Tip of the Day, and the About box,
// through the application and the real main frame.
#include "tests/app/ShellFixture.h"

#include "app/AboutDialog.h"
#include "app/SplashWnd.h"
#include "app/TipDialog.h"
#include "platform/IdleDriver.h"
#include "platform/Profile.h"
#include "platform/ResourceImage.h"
#include "platform/SysColor.h"
#include "platform/base/TickCount.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

namespace vireon::test {
namespace {

// Four tips among comment lines and blank lines.
constexpr const char* kTipFixture =
    "; Tips of the test\n"
    "First tip: the plan shows the world from above.\n"
    "\n"
    "Second tip\n"
    " an indented line is no tip\n"
    "Third tip\n"
    ";\n"
    "Fourth tip\n";

class SplashTipTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        std::filesystem::create_directories(Path("program/data"));
        std::filesystem::create_symlink(QCoreApplication::applicationDirPath().toStdString() + "/softrast.so",
                                        Path("program/softrast.so"));
        Put("program/data/kva.tip", kTipFixture);
    }

    BOOL StartProgram(QStringList args = {})
    {
        m_app = std::make_unique<CShellApp>(std::move(args));
        m_app->m_programDir = Path("program").string() + "/";
        return m_app->InitInstance();
    }

    // Idle passes at the given time until the idle work is done.
    void IdleAt(uint64_t ticks)
    {
        SetTickCountForTesting(ticks);
        m_app->GetIdleDriver().Restart();
        m_app->GetIdleDriver().RunPasses();
    }

    static QString TipOf(CDialog& dialog)
    {
        return static_cast<CTipDialog&>(dialog).GetTipArea().GetText();
    }
    static QCheckBox* StartUpBox(CDialog& dialog)
    {
        return qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_TIP_STARTUP));
    }

    int ProfileInt(const char* key)
    {
        CProfile profile(IniPath());
        return profile.GetProfileInt("General", key, -12345);
    }

    int32_t FileStamp()
    {
        struct stat status {};
        EXPECT_EQ(::stat(Path("program/data/kva.tip").c_str(), &status), 0);
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(status.st_mtime)));
    }

    CScriptedDialogs m_dialogs;
};

TEST_F(SplashTipTest, TheSplashGoesAfterItsTimeAndEachStartShowsTheNextTip)
{
    SetTickCountForTesting(5000);
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(g_pSplashWnd, nullptr);
    CSplashWnd* splash = g_pSplashWnd;
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(414, 295));
    EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_EQ(g_dwSplashEndTick, 5000u + 1100u);

    const QImage picture = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("splash.png")).isEmpty());
    const QImage bitmap = LoadBitmapResource(IDB_SPLASH).convertToFormat(QImage::Format_RGB32);
    const QPoint centre(207, 147);
    EXPECT_EQ(picture.pixel(centre), bitmap.pixel(centre));
    EXPECT_EQ(picture.pixel(10, 280), bitmap.pixel(10, 280));

    IdleAt(5000 + 1099);
    EXPECT_EQ(g_pSplashWnd, splash);  // not yet

    m_dialogs.Expect(IDD_TIP, [this](CDialog& dialog) {
        EXPECT_EQ(g_pSplashWnd, nullptr);  // the splash went in the same pass
        EXPECT_EQ(TipOf(dialog), QStringLiteral("First tip: the plan shows the world from above."));
        ClickDlgButton(dialog, IDC_TIP_NEXT);
        EXPECT_EQ(TipOf(dialog), QStringLiteral("Second tip"));
        EXPECT_TRUE(StartUpBox(dialog)->isChecked());

        // What the user sees: the grey band with the icon and the heading, the tip on white.
        dialog.show();
        QApplication::processEvents();
        CTipStatic& area = static_cast<CTipDialog&>(dialog).GetTipArea();
        EXPECT_FALSE(WriteTestArtifact(dialog.grab().toImage(), QStringLiteral("tip-of-the-day.png")).isEmpty());
        const QImage tip = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint origin = area.contentsRect().topLeft();
        const int band = area.GetBandHeight();
        EXPECT_EQ(tip.pixel(origin + QPoint(2, band / 2)), GetSysQColor(COLOR_BTNSHADOW).rgb());
        EXPECT_EQ(tip.pixel(origin + QPoint(2, band + 4)), qRgb(255, 255, 255));
        int dark = 0;
        const QRect text = area.GetTextRect();
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                dark += qGray(tip.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(dark, 20);  // the tip's text
        dialog.hide();

        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    IdleAt(5000 + 1100);
    EXPECT_EQ(g_pSplashWnd, nullptr);
    EXPECT_EQ(m_dialogs.Remaining(), 0u);
    Finish();
    EXPECT_EQ(ProfileInt("TipIndex"), 2);
    EXPECT_EQ(ProfileInt("TipTimeStamp"), FileStamp());
    EXPECT_EQ(ProfileInt("TipOnStartUp"), 1);

    // The second start shows the third tip. Escape keeps the index and the box as they were;
    // Close stores the cleared box.
    ASSERT_TRUE(StartProgram());
    m_dialogs.Expect(IDD_TIP, [](CDialog& dialog) {
        EXPECT_EQ(TipOf(dialog), QStringLiteral("Third tip"));
        StartUpBox(dialog)->setChecked(false);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return IDOK;
    });
    IdleAt(100000);
    EXPECT_EQ(g_bTipOnStartUp, TRUE);
    EXPECT_EQ(g_nTipIndex, 2);
    m_dialogs.Expect(IDD_TIP, [](CDialog& dialog) {
        EXPECT_EQ(TipOf(dialog), QStringLiteral("Third tip"));
        StartUpBox(dialog)->setChecked(false);
        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));
    Finish();
    EXPECT_EQ(ProfileInt("TipIndex"), 3);
    EXPECT_EQ(ProfileInt("TipOnStartUp"), 0);

    // A new modification time starts the tips again at the first. With the box cleared the
    // start shows no tip.
    const time_t later = static_cast<time_t>(FileStamp()) + 100;
    const utimbuf times{later, later};
    ASSERT_EQ(::utime(Path("program/data/kva.tip").c_str(), &times), 0);
    ASSERT_TRUE(StartProgram());
    IdleAt(200000);
    EXPECT_EQ(g_pSplashWnd, nullptr);
    m_dialogs.Expect(IDD_TIP, [](CDialog& dialog) {
        EXPECT_EQ(TipOf(dialog), QStringLiteral("First tip: the plan shows the world from above."));
        return IDCANCEL;
    });
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));
    EXPECT_EQ(g_nTipTimeStamp, FileStamp());
    EXPECT_EQ(g_nTipIndex, 0);
    Finish();
}

TEST_F(SplashTipTest, WithNoLogoThereIsNeitherSplashNorTip)
{
    SetTickCountForTesting(0);
    ASSERT_TRUE(StartProgram({QStringLiteral("-nologo")}));
    EXPECT_EQ(g_pSplashWnd, nullptr);
    for (uint64_t ticks : {0u, 1100u, 60000u})
        IdleAt(ticks);  // the scripted dialogs expect nothing
    EXPECT_TRUE(m_dialogs.Received().empty());
    Finish();
}

TEST_F(SplashTipTest, TheHelpMenuOpensTheAboutBoxAndTheTips)
{
    ASSERT_TRUE(StartProgram({QStringLiteral("-nologo")}));
    m_dialogs.Expect(IDD_ABOUTBOX, [](CDialog& dialog) {
        auto* version = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_ABOUT_VERSION));
        EXPECT_NE(version, nullptr);
        if (version != nullptr) {
            EXPECT_EQ(version->text(), QStringLiteral("Vireon\nVersion " VIREON_PROJECT_VERSION));
        }
        ClickDlgButton(dialog, IDOK);
        return IDCANCEL;
    });
    EXPECT_TRUE(Run(ID_APP_ABOUT));
    m_dialogs.Expect(IDD_TIP, IDCANCEL);
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));
    Finish();
}

TEST_F(SplashTipTest, AMissingOrOversizedTipFileClosesTheDialogAtOnce)
{
    ASSERT_TRUE(StartProgram({QStringLiteral("-nologo")}));
    std::filesystem::remove(Path("program/data/kva.tip"));
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));  // no dialog, no prompt
    Put("program/data/kva.tip", "A tip\n" + std::string(1024 * 1024, ';'));
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));
    Put("program/data/kva.tip", "");
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));
    // A file without a tip line opens the dialog with no tip.
    Put("program/data/kva.tip", "; only a comment\n");
    m_dialogs.Expect(IDD_TIP, [](CDialog& dialog) {
        EXPECT_TRUE(TipOf(dialog).isEmpty());
        return IDCANCEL;
    });
    EXPECT_TRUE(Run(ID_HELP_TIP_OF_THE_DAY));
    EXPECT_TRUE(m_dialogs.Received().size() == 1u);
    Finish();
}

// Another window of the program that becomes active closes the splash; the splash itself,
// shown over the active frame, does not (the offscreen platform activates every window it
// shows, the splash too, so the frame is deactivated by the splash here).
TEST_F(SplashTipTest, TheSplashClosesWhenAnotherWindowDeactivatesTheFrame)
{
    ASSERT_TRUE(StartProgram({QStringLiteral("-nologo")}));
    CShellFrame* frame = m_app->Frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    new CSplashWnd;
    ASSERT_NE(g_pSplashWnd, nullptr);
    QTest::qWait(20);
    EXPECT_NE(g_pSplashWnd, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    EXPECT_NE(g_pSplashWnd, nullptr);

    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(g_pSplashWnd, nullptr);
    Finish();
}

// A question asked while the splash shows (here before any frame exists) is never hidden
// under it.
TEST_F(SplashTipTest, AModalWindowOpeningClosesTheSplash)
{
    new CSplashWnd;
    ASSERT_NE(g_pSplashWnd, nullptr);
    QWidget plain;
    plain.show();  // not modal: the splash stays
    QApplication::processEvents();
    EXPECT_NE(g_pSplashWnd, nullptr);

    QDialog question;
    QTimer::singleShot(0, &question, [&question] { question.reject(); });
    question.exec();
    EXPECT_EQ(g_pSplashWnd, nullptr);
}

} // namespace
} // namespace vireon::test
