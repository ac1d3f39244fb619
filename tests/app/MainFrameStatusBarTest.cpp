// The status bar's panes and pictures, and the frame's neighbours' settings steps.

#include "tests/app/MainFrameFixture.h"

#include "app/FrameSettings.h"
#include "app/KvaApp.h"
#include "platform/StringTable.h"

#include <QtWidgets/QLabel>

namespace vireon::test {
namespace {

// Checks the status bar's panes and texts, the pictures the frame prepares for it, how gallery
// refreshes reach the bars, and the settings steps registered on the application. Except for the
// last test, which builds an application of its own, the tests start from the fixture's frame and
// read its members and getters directly. The picture test changes the frame's palette and runs the
// status bar setup a second time, so it compares two passes over the same pictures.
TEST_F(MainFrameTest, StatusBarPanesInOrderAndWideEnoughForTheirTexts)
{
    CStatusBar& bar = Frame().m_wndStatusBar;
    const UINT ids[] = {0, 59144, 59145, 59143, 59146, 59142};
    // Stops here on a wrong count, because the loop below asks for panes 0 to 5.
    ASSERT_EQ(bar.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(bar.GetItemID(i), ids[i]);
        // Pane 0 has the ID 0 and shows changing messages, so it has no sample string to be
        // measured against.
        if (i == 0)
            continue;
        // A pane's ID is also the ID of its sample string.
        const QString sample = LoadString(ids[i]);
        ASSERT_FALSE(sample.isEmpty());
        EXPECT_GE(bar.GetPane(i)->width(), bar.MeasurePaneText(sample));
        // Of the panes after the first, only 59142 is not owner-drawn.
        EXPECT_EQ((bar.GetPaneStyle(i) & SBPS_OWNERDRAW) != 0, ids[i] != 59142);
    }
    // Trailing blanks count: the position sample is wider than its figures alone.
    EXPECT_GT(bar.MeasurePaneText(LoadString(59144)), bar.MeasurePaneText(QStringLiteral("-1000.00, -1000.00")));
}

TEST_F(MainFrameTest, MessagePaneShowsTheIdleTextAndMessages)
{
    CMainFrame& frame = Frame();
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready"));
    frame.SetMessageText(QStringLiteral("Loading scene..."));
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), QStringLiteral("Loading scene..."));
    frame.SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready"));
}

TEST_F(MainFrameTest, SetupLoadsTheIconsOnceAndRecoloursTheStripsEachTime)
{
    CMainFrame& frame = Frame();
    EXPECT_EQ(frame.GetPaneIcons().size(), QSize(39, 13));
    EXPECT_EQ(frame.GetLoadingStrip().size(), QSize(224, 13));
    EXPECT_EQ(frame.GetGalleryBusyStrip().size(), QSize(60, 10));
    // Qt's cache key identifies a picture's contents, so the same key after the second setup shows
    // that the icons were not loaded again.
    const qint64 icons = frame.GetPaneIcons().cacheKey();
    const QColor first = frame.palette().color(QPalette::Button);
    // The strips' corners are magenta in the pictures.
    EXPECT_EQ(frame.GetLoadingStrip().pixelColor(0, 0), first);
    EXPECT_EQ(frame.GetGalleryBusyStrip().pixelColor(0, 0), first);

    const QColor changed(12, 200, 34);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Button, changed);
    frame.setPalette(palette);
    // The strips already carry the first button colour; this pass has to put the new one in its
    // place.
    frame.SetupStatusBar();
    EXPECT_EQ(frame.GetPaneIcons().cacheKey(), icons);
    EXPECT_EQ(frame.GetLoadingStrip().pixelColor(0, 0), changed);
    EXPECT_EQ(frame.GetGalleryBusyStrip().pixelColor(0, 0), changed);
    // What is not magenta keeps its colour.
    EXPECT_EQ(frame.GetGalleryBusyStrip().pixelColor(1, 8), QColor(0, 0, 0));
}

TEST_F(MainFrameTest, GalleryRefreshAndReapplyReachTheRightBars)
{
    CMainFrame& frame = Frame();
    frame.RefreshGalleryPreviews();
    // A source folder makes the Movies bar one that the drive-not-ready retry tests again.
    frame.m_wndMoviesBar.m_strSourceFolder = QStringLiteral("/media/cdrom/Movies/");
    // The counter-case: this bar gets a main folder but no source folder, so re-applying must
    // leave the folder as it is.
    frame.m_wndPictureBar.m_strMainFolder = QStringLiteral("/elsewhere/");
    frame.ReapplyGallerySettings();
    for (CGalleryBar* bar : std::initializer_list<CGalleryBar*>{&frame.m_wndScenesBar, &frame.m_wndTextureBar,
                                                                &frame.m_wndPictureBar, &frame.m_wndMoviesBar,
                                                                &frame.m_wndShapesBar, &frame.m_wndObjectsBar}) {
        SCOPED_TRACE(bar->GetKind());
        EXPECT_TRUE(bar->m_bPurge) << "refreshing asks for a purging scan";
        // A default time_point is the clock's epoch, so the last scan looks older than a real one.
        EXPECT_EQ(bar->m_timeLastScan, std::chrono::system_clock::time_point{});
    }
    EXPECT_TRUE(frame.m_wndMoviesBar.m_strSourceFolder.isEmpty());
    EXPECT_EQ(frame.m_wndMoviesBar.m_strMainFolder, QString::fromStdString(m_programFolder.ProgramDir()) + "Movies/");
    EXPECT_EQ(frame.m_wndPictureBar.m_strMainFolder, QStringLiteral("/elsewhere/")) << "no source folder: not re-applied";
}

TEST(FrameSettingsTest, NeighboursFillTheirSettingsSteps)
{
    CKvaApp app;
    RegisterFrameSettingsSteps(app);
    const std::vector<CKvaApp::CSettingsStep>& steps = app.GetSettingsSteps();
    for (int step : {CKvaApp::kPlanSettings, CKvaApp::kGallerySettings, CKvaApp::kWorldViewSettings,
                     CKvaApp::kTilingSettings, CKvaApp::kPaintBarSettings, CKvaApp::kColorBarSettings}) {
        SCOPED_TRACE(steps[step].name);
        // The steps are indexed by the constants; only the presence of both callables is tested,
        // neither is run.
        EXPECT_TRUE(steps[step].load);
        EXPECT_TRUE(steps[step].save);
    }
}

} // namespace
} // namespace vireon::test
