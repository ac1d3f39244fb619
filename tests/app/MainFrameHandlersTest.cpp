// The main frame's own handlers driven on the real frame: the owner-drawn panes and the busy
// animation, the frame timers, the bar menu, the background music with File > Attach MIDI and
// Detach MIDI, the sounds' stop on closing and the texture monitor.

#include "tests/app/MainFrameFixture.h"

#include "app/CustomToolBar.h"
#include "app/CustomizeToolbarsDialog.h"
#include "app/TextureMonitor.h"
#include "doc/BackgroundMusic.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"
#include "model/GroupNode.h"
#include "model/TextureLoader.h"
#include "platform/CmdUI.h"
#include "platform/Messages.h"
#include "platform/Sound.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/ScriptedPrompts.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace vireon::test {
namespace {

// Extends the frame fixture with sound that is logged instead of heard, access to the status bar's
// panes, and a way to measure what was drawn. The flags it sets are globals and statics that
// outlive a test, so both ends of the fixture put them into a known state.
class MainFrameHandlersTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the application and the document. The sound
        // backend is chosen next, before a frame exists that could play anything, and its log is
        // emptied so that counts start at zero.
        MainFrameTest::SetUp();
        SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
        SoundTesting::ClearLog();
        CKvaDoc::s_nPlayMidi = 1;
        CKvaDoc::s_nRepeatMidi = 1;
    }

    void TearDown() override
    {
        // The busy counters and the blink flag are global. Left set, they would start the
        // animation or the blinking in the next test's frame.
        TextureLoaderBusy.store(0);
        g_nGalleryBusy.store(0);
        CKvaDoc::s_nBlinkFlag = 0;
        // The music is stopped while the frame that takes its notifications still exists. The
        // sound system itself is shut down after the base has destroyed the frame.
        PlayBackgroundMidi(nullptr);
        MainFrameTest::TearDown();
        SoundShutdown();
        CKvaDoc::s_nPlayMidi = 1;
        CKvaDoc::s_nRepeatMidi = 1;
    }

    // Searches the whole tree of children, hidden ones included, so an empty result means that the
    // monitor was destroyed or was never made, not that it is merely closed from view.
    static std::vector<CTextureMonitor*> Monitors(QWidget& owner)
    {
        std::vector<CTextureMonitor*> found;
        for (QWidget* child : owner.findChildren<QWidget*>())
            if (auto* monitor = dynamic_cast<CTextureMonitor*>(child))
                found.push_back(monitor);
        return found;
    }

    // The status bar hands out its panes by position, so the id is turned into an index first.
    // Calling this builds the frame if there is none yet.
    QLabel* Pane(UINT nID)
    {
        return Frame().m_wndStatusBar.GetPane(Frame().m_wndStatusBar.CommandToIndex(nID));
    }

    // The shown frame with its galleries' workers stopped: they make the previews of the
    // program folder's items in the background and count themselves in g_nGalleryBusy while
    // they do, so the tests that set the busy flags by hand must be the flags' only writers.
    CTestMainFrame& QuietFrame()
    {
        CTestMainFrame& frame = ShownFrame();
        // The galleries are found by their type in the widget tree, so a newly added gallery bar
        // is stopped too without being named here.
        for (QWidget* child : frame.findChildren<QWidget*>())
            if (auto* gallery = dynamic_cast<CGalleryBar*>(child))
                gallery->StopWorker();
        EXPECT_TRUE(WaitFor([] { return g_nGalleryBusy.load() == 0; }));
        return frame;
    }

    // The panes' states as the idle update sets them.
    void IdleUpdate() { SendMessage(&Frame(), GetIdleUpdateMessage(), TRUE, 0); }

    // Counts the entries that begin with the prefix. Callers include the trailing blank, as in
    // "play ", so that a longer word with the same start is not counted. The log is held in a
    // local variable so that both iterators belong to the same container.
    int CountLog(const std::string& prefix)
    {
        const auto log = SoundTesting::Log();
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    // Pixels inside the pane's frame that differ from its background (taken at the bottom
    // right, where neither an icon nor a centred strip reaches).
    static int DrawnPixels(const QImage& picture)
    {
        // One common format makes the pixel values comparable with each other, whatever format the
        // grab delivered.
        const QImage image = picture.convertToFormat(QImage::Format_RGB32);
        // The image has to be at least 3 pixels wide and high for this sample to lie inside it.
        const QRgb background = image.pixel(image.width() - 3, image.height() - 3);
        int drawn = 0;
        // The outer two pixels on each side are skipped, so the pane's border does not count as
        // drawing and a blank pane gives 0.
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                drawn += image.pixel(x, y) != background;
        return drawn;
    }

    CTempFolder m_folder;
};

TEST_F(MainFrameHandlersTest, TheBusyPaneAnimatesWhileTexturesLoadAndGoesBlankAfter)
{
    CTestMainFrame& frame = QuietFrame();
    QLabel* busy = Pane(ID_INDICATOR_BUSY);
    IdleUpdate();
    EXPECT_FALSE(frame.HasTimer(IDT_BUSY_ANIMATION));
    // The blank pane is measured first, which also shows that the counting finds nothing where
    // nothing is drawn.
    EXPECT_EQ(DrawnPixels(busy->grab().toImage()), 0);

    TextureLoaderBusy.store(1);
    IdleUpdate();
    // Taken with the loader alone busy. The same picture is expected once the galleries are busy
    // too, which proves whose strip is chosen.
    const QImage loaderOnly = busy->grab().toImage();
    g_nGalleryBusy.store(1);  // the loader's strip wins
    IdleUpdate();
    EXPECT_TRUE(frame.HasTimer(IDT_BUSY_ANIMATION));
    EXPECT_EQ(g_bBusyTimer, 1);
    const QImage first = busy->grab().toImage();
    EXPECT_GT(DrawnPixels(first), 10);
    EXPECT_EQ(first, loaderOnly);
    // The strip holds its frames side by side, 14 pixels each, so a strip 56 pixels wide would
    // have 4. That many ticks from index 0 lead back to index 0.
    const int frames = frame.GetLoadingStrip().width() / 14;
    // The ticks are made by calling the handler, and no events are processed in between, so the
    // real timer cannot add one of its own.
    for (int i = 0; i < frames; ++i)
        frame.OnTimer(IDT_BUSY_ANIMATION);
    EXPECT_EQ(frame.GetBusyFrame(), 0) << "the index wraps after the last frame";
    frame.OnTimer(IDT_BUSY_ANIMATION);
    EXPECT_EQ(frame.GetBusyFrame(), 1);
    // A picture that differs from frame 0 shows that the tick repaints the pane and does not just
    // advance the index.
    EXPECT_NE(busy->grab().toImage(), first);

    // The loader's end of pass reaches the status bar as a posted idle update.
    TextureLoaderBusy.store(0);
    g_nGalleryBusy.store(0);
    PostMessage(&frame.m_wndStatusBar, GetIdleUpdateMessage(), TRUE, 0);
    // The message is posted, not sent, so it takes effect once the event loop runs. That is why
    // the test waits here instead of checking at once.
    ASSERT_TRUE(WaitFor([&] { return !frame.HasTimer(IDT_BUSY_ANIMATION); }));
    EXPECT_EQ(g_bBusyTimer, 0);
    EXPECT_EQ(DrawnPixels(busy->grab().toImage()), 0);
}

TEST_F(MainFrameHandlersTest, TheGalleriesAloneShowTheirOwnStrip)
{
    CTestMainFrame& frame = QuietFrame();
    // The value is a count, and 2 stands for two galleries at work. Any number above zero has to
    // start the animation, not just 1.
    g_nGalleryBusy.store(2);
    IdleUpdate();
    EXPECT_TRUE(frame.HasTimer(IDT_BUSY_ANIMATION));
    const QImage picture = Pane(ID_INDICATOR_BUSY)->grab().toImage();
    EXPECT_GT(DrawnPixels(picture), 5);
}

TEST_F(MainFrameHandlersTest, TheCoordinatePanesShowTheirIconsCombinedByAnd)
{
    CTestMainFrame& frame = ShownFrame();
    IdleUpdate();
    const QImage& icons = frame.GetPaneIcons();
    // The three icons lie side by side in one image, in the same order as the pane ids below, so
    // icon i starts at i times this width.
    const int width = icons.width() / 3;
    const UINT panes[] = {ID_INDICATOR_POSITION, ID_INDICATOR_SIZE, ID_INDICATOR_ANGLE};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(panes[i]);
        QLabel* pane = Pane(panes[i]);
        const QImage picture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inside = pane->contentsRect();
        const QRgb background = frame.m_wndStatusBar.palette().color(QPalette::Window).rgb();
        int checked = 0;
        // A pane may be lower than the icons, so the comparison ends at whichever height is
        // smaller.
        for (int y = 0; y < std::min(icons.height(), inside.height()); ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb icon = icons.pixel(i * width + x, y);
                // The AND keeps the background where the icon is white and gives black where it is
                // black: 0xFFFFFF with 0xF0F0F0 stays 0xF0F0F0, and 0x000000 gives 0. The top byte
                // is set on both sides so that alpha plays no part in the comparison.
                const QRgb expected = (icon & background) | 0xFF000000u;
                // The icon starts one pixel to the right of the pane's contents and at their top
                // edge.
                EXPECT_EQ(picture.pixel(inside.left() + 1 + x, inside.top() + y) | 0xFF000000u, expected);
                ++checked;
            }
        }
        // Without this count, an empty icon image or a pane of no height would skip the loops and
        // the test would pass with nothing compared.
        EXPECT_GT(checked, 50);
        EXPECT_GT(DrawnPixels(picture), 5);
    }
}

TEST_F(MainFrameHandlersTest, TheBlinkTimerAlternatesAndStopsAfterOneLastUpdate)
{
    CTestMainFrame& frame = Frame();
    CKvaDoc::s_nBlinkFlag = 1;
    // The timer is started so that its end can be observed. The ticks themselves are direct calls,
    // so the test does not wait for the 200 ms period.
    frame.SetTimer(IDT_BEGINNER_BLINK, 200);
    frame.OnTimer(IDT_BEGINNER_BLINK);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 2);
    frame.OnTimer(IDT_BEGINNER_BLINK);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 1);
    EXPECT_TRUE(frame.HasTimer(IDT_BEGINNER_BLINK));
    // Clearing the flag does not stop the timer by itself. The next tick finds 0, leaves it at 0
    // instead of alternating, and ends the timer.
    CKvaDoc::s_nBlinkFlag = 0;
    frame.OnTimer(IDT_BEGINNER_BLINK);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 0);
    EXPECT_FALSE(frame.HasTimer(IDT_BEGINNER_BLINK));
}

TEST_F(MainFrameHandlersTest, ARightClickOnABarOpensTheBarMenu)
{
    CTestMainFrame& frame = ShownFrame();
    CScriptedPrompts prompts;
    QStringList texts;
    std::vector<bool> enabled;
    // The script picks the scene tree's item, and the callback reads the menu's items while the
    // menu still exists. The two lists are filled in step, separators included, so an index means
    // the same item in both.
    prompts.ExpectPopupMenu(ID_BAR_FIRST + 1, [&](const CPromptRequest& request) {
        for (QAction* action : request.pMenu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            enabled.push_back(action->isEnabled());
        }
    });
    // The visibility is noted before the click, because the choice made inside the menu changes
    // it.
    const bool treeShown = frame.m_wndSceneTreeBar.IsVisible();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 5), frame.m_wndStatusBar.mapToGlobal(QPoint(20, 5)));
    // The click goes to a pane inside the status bar and not to the bar, so it has to find its way
    // from a child window to the frame's handler.
    QApplication::sendEvent(frame.m_wndStatusBar.GetPane(0), &click);
    ASSERT_EQ(prompts.Remaining(), 0u);

    // The view bars first, a separator, the other bars, a separator and the two commands.
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{QStringLiteral("Toolbars..."), QStringLiteral("Customize...")}));
    // Both open their toolbar dialogs.
    EXPECT_TRUE(enabled[enabled.size() - 1]);
    EXPECT_TRUE(enabled[enabled.size() - 2]);
    const int firstSeparator = static_cast<int>(texts.indexOf(QStringLiteral("-")));
    const int secondSeparator = static_cast<int>(texts.lastIndexOf(QStringLiteral("-")));
    ASSERT_GT(firstSeparator, 0);
    // The two commands are the last entries, at size - 2 and size - 1, so the separator before
    // them is at size - 3.
    EXPECT_EQ(secondSeparator, texts.size() - 3);
    // The expected titles are built from the current view's mask. Bits 0 to 7 are the bars 39000
    // to 39007, and the plan's 0x9FF has all eight set. The order has to match too, because the
    // lists are compared as a whole.
    QStringList viewBars;
    for (int i = 0; i < 8; ++i)
        if (frame.GetViewEntry(frame.GetCurrentView()).dwAllowedBars & (1u << i))
            viewBars << frame.GetControlBar(ID_BAR_FIRST + i)->GetWindowText();
    EXPECT_EQ(texts.mid(0, firstSeparator), viewBars);
    EXPECT_TRUE(texts.contains(frame.m_wndColorBar.GetWindowText()));
    EXPECT_FALSE(texts.contains(frame.m_wndSliderBar.GetWindowText())) << "not a bar of the plan";
    EXPECT_FALSE(texts.contains(frame.m_wndPaintBar.GetWindowText())) << "not a bar of the plan";
    // The chosen bar item toggles its bar.
    EXPECT_NE(frame.m_wndSceneTreeBar.IsVisible(), treeShown);
}

TEST_F(MainFrameHandlersTest, TheBarMenuOfThePainterListsItsBars)
{
    CTestMainFrame& frame = ShownFrame();
    ASSERT_TRUE(Run(ID_VIEW_PAINTER));
    CScriptedPrompts prompts;
    QStringList texts;
    // The choice 0 is not the id of a bar, since this test is about what the menu lists and not
    // about running an item.
    prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
        for (QAction* action : request.pMenu->actions())
            if (!action->isSeparator())
                texts << action->text();
    });
    // The handler is called directly with the bar as the clicked window, which leaves out the
    // mouse event and its routing.
    frame.OnContextMenu(&frame.m_wndPaintBar, QPoint(10, 10));
    EXPECT_TRUE(texts.contains(frame.m_wndColorBar.GetWindowText()));
    EXPECT_TRUE(texts.contains(frame.m_wndSliderBar.GetWindowText()));
    EXPECT_TRUE(texts.contains(frame.m_wndPaintBar.GetWindowText()));
    // The ruler's bar may not exist in the frame. Its absence from the menu is checked only when
    // there is a title to look for.
    if (CControlBar* ruler = frame.GetControlBar(ID_BAR_HEIGHT_RULER)) {
        EXPECT_FALSE(texts.contains(ruler->GetWindowText())) << ruler->GetWindowText().toStdString();
    }
    // A window that is not a bar gets no menu.
    frame.OnContextMenu(frame.GetFirstPane(), QPoint(10, 10));
    EXPECT_EQ(prompts.Remaining(), 0u);
}

TEST_F(MainFrameHandlersTest, AttachedMusicPlaysAndStartsAgainAtItsEnd)
{
    CTestMainFrame& frame = ShownFrame();
    // The tune is this short so that several plays fit into the waiting time.
    m_folder.Put("tune.mid", MakeMidiFile(1, 150000));  // 150 ms
    const QString path = QString::fromStdString(m_folder.Path("tune.mid").string());
    // The command's state is asked for directly, without a menu item, and the answer is read from
    // the object afterwards.
    CCmdUI detach;
    detach.m_nID = ID_FILE_DETACH_MIDI;
    detach.DoUpdate(&frame, FALSE);
    EXPECT_FALSE(detach.m_bEnabled) << "no music to detach";

    CScriptedPrompts prompts;
    prompts.ExpectFileDialog(PromptKind::FileOpen, path);
    ASSERT_TRUE(Run(ID_FILE_ATTACH_MIDI));
    // A device number other than 0 means that music is open; 0 stands for none throughout these
    // tests.
    EXPECT_NE(g_nBackgroundMidiDevice, 0u);
    // The path is kept in the scene's root as well as being played, so the music is part of the
    // document, marks it as modified and can be undone.
    EXPECT_EQ(m_doc->GetSceneRoot()->GetMidiFile(), std::optional<std::string>(path.toStdString()));
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(frame.windowTitle().endsWith(QStringLiteral(" *"))) << frame.windowTitle().toStdString();
    const CPromptRequest& dialog = prompts.Received().at(0);
    EXPECT_EQ(dialog.defaultExt, QStringLiteral("mid"));
    ASSERT_EQ(dialog.filters.size(), 1);
    EXPECT_TRUE(dialog.filters[0].startsWith(QStringLiteral("MIDI Files (*.mid)"))) << dialog.filters[0].toStdString();
    EXPECT_TRUE(dialog.flags & OFN_FILEMUSTEXIST);

    // Each successful end starts it again from the beginning.
    ASSERT_TRUE(WaitFor([&] { return CountLog("play ") >= 3; }));
    EXPECT_GE(CountLog("seek "), 2);

    // Repeat off: the next end is the last.
    CKvaDoc::s_nRepeatMidi = 0;
    // Once the ends have caught up with the plays, no play is still running that could finish
    // later and confuse the count.
    ASSERT_TRUE(WaitFor([&] { return CountLog("end ") >= CountLog("play "); }));
    const int plays = CountLog("play ");
    // These rounds give a notification still in the queue the chance to start the music again, so
    // that an unwanted replay would be seen in the count.
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(CountLog("play "), plays);

    // A notification that is not a successful end of this music replays nothing.
    CKvaDoc::s_nRepeatMidi = 1;
    // Repeat is on again, so it cannot be the reason for the silence. The first call has the right
    // device but the wrong result, the second the right result but a device that is not this
    // music's.
    frame.OnMciNotify(MCI_NOTIFY_ABORTED, g_nBackgroundMidiDevice);
    frame.OnMciNotify(MCI_NOTIFY_SUCCESSFUL, g_nBackgroundMidiDevice + 7);
    EXPECT_EQ(CountLog("play "), plays);

    // Undo restores the old music: none.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_FALSE(m_doc->GetSceneRoot()->GetMidiFile().has_value());
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    // The redo opens the music again, which also gives the detach command below something to
    // remove.
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_NE(g_nBackgroundMidiDevice, 0u);

    // A new object is used so that the disabled state from the first query cannot carry over.
    detach = CCmdUI();
    detach.m_nID = ID_FILE_DETACH_MIDI;
    detach.DoUpdate(&frame, FALSE);
    EXPECT_TRUE(detach.m_bEnabled);
    ASSERT_TRUE(Run(ID_FILE_DETACH_MIDI));
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    EXPECT_FALSE(m_doc->GetSceneRoot()->GetMidiFile().has_value());
    // After playing, undoing, redoing and detaching, no device may be left open, or the repeated
    // opening would leak.
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

TEST_F(MainFrameHandlersTest, MusicThatCannotPlayIsSilentAndPlayingOffPlaysNothing)
{
    ShownFrame();
    // The file starts like a MIDI file but has no valid content, so it exists and the failure has
    // to come from opening it as music. No prompt is scripted for it.
    m_folder.Put("bad.mid", "MThd not music");
    PlayBackgroundMidi(m_folder.Path("bad.mid").c_str());
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    m_folder.Put("tune.mid", MakeMidiFile(1));
    CKvaDoc::s_nPlayMidi = 0;
    PlayBackgroundMidi(m_folder.Path("tune.mid").c_str());
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    // The same file plays once the flag is back on, so it was the flag and not the file that kept
    // it silent above.
    CKvaDoc::s_nPlayMidi = 1;
    PlayBackgroundMidi(m_folder.Path("tune.mid").c_str());
    EXPECT_NE(g_nBackgroundMidiDevice, 0u);
    PlayBackgroundMidi("");
    EXPECT_EQ(g_nBackgroundMidiDevice, 0u);
    EXPECT_EQ(SoundTesting::OpenDeviceCount(), 0);
}

TEST_F(MainFrameHandlersTest, WhileTheCustomizeDialogIsOpenActivatingTheFrameBringsItToTheFront)
{
    CTestMainFrame& frame = ShownFrame();
    // A second top-level window takes the activation away from the frame, so that activating the
    // frame afterwards is a real change.
    QWidget other;
    other.resize(100, 100);
    other.show();
    // Activation is granted by the window system some time later, so the helper waits up to 3
    // seconds and reports whether it happened.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return WaitFor([&] { return QApplication::activeWindow() == &window; }, 3000);
    };
    // Without the dialog the frame takes its activation.
    ASSERT_TRUE(activate(other));
    ASSERT_TRUE(activate(frame));
    ASSERT_TRUE(activate(other));
    // While the Customize Toolbars dialog is open, activating the frame raises the dialog.
    auto dialog = std::make_unique<CCustomizeToolbarsDialog>();
    // The dialog registers itself in the global pointer when it is constructed and clears it when
    // it is destroyed. That pointer tells whether such a dialog is open.
    ASSERT_EQ(g_pCustomizeDialog, dialog.get());
    dialog->resize(200, 100);
    dialog->show();
    ASSERT_TRUE(activate(other));
    frame.activateWindow();
    // The helper is not used here because it would wait for the frame to become active, while this
    // time the dialog is expected to be.
    const bool dialogActive = WaitFor([&] { return QApplication::activeWindow() == dialog.get(); }, 3000);
    // The result is kept in a variable and checked after the dialog is gone, so the checks below
    // can cover the cleared pointer as well.
    dialog.reset();
    EXPECT_EQ(g_pCustomizeDialog, nullptr);
    EXPECT_TRUE(dialogActive);
}

TEST_F(MainFrameHandlersTest, TheMusicCommandsWaitOutsideObjectEditMode)
{
    CTestMainFrame& frame = Frame();
    const std::unique_ptr<CPositNode> object = MakeNamedPosit("Lamp");
    // An edited object in the document is what makes the object edit mode; no other switch is
    // needed to disable the two commands.
    m_doc->SetEditedObject(object.get());
    for (UINT id : {ID_FILE_ATTACH_MIDI, ID_FILE_DETACH_MIDI}) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(&frame, FALSE);
        EXPECT_FALSE(ui.m_bEnabled) << id;
    }
    // The command does not run there: no file dialog opens.
    EXPECT_FALSE(Run(ID_FILE_ATTACH_MIDI));
    // This leaves the mode for the last check. It also has to happen before the test ends, because
    // the document keeps a plain pointer to an object that this function owns.
    m_doc->SetEditedObject(nullptr);
    CCmdUI ui;
    ui.m_nID = ID_FILE_ATTACH_MIDI;
    ui.DoUpdate(&frame, FALSE);
    EXPECT_TRUE(ui.m_bEnabled);
}

TEST_F(MainFrameHandlersTest, AColourChangeRecoloursTheStripsAndADisplayChangeRefreshesTheGalleries)
{
    CTestMainFrame& frame = Frame();
    const QColor changed(40, 90, 160);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Button, changed);
    // Setting the palette makes Qt tell the frame of the change, and the strips have to be
    // recoloured by the time the call returns.
    frame.setPalette(palette);
    // The corner pixel belongs to the strip's background, which takes the colour of button faces.
    EXPECT_EQ(frame.GetLoadingStrip().pixelColor(0, 0), changed);
    EXPECT_EQ(frame.GetGalleryBusyStrip().pixelColor(0, 0), changed);

    // The flag is cleared first, so finding it set can only be the work of the display change.
    frame.m_wndTextureBar.m_bPurge = false;
    frame.OnDisplayChange();
    EXPECT_TRUE(frame.m_wndTextureBar.m_bPurge);
}

TEST_F(MainFrameHandlersTest, ClosingTheFrameStopsTheSounds)
{
    CTestMainFrame& frame = ShownFrame();
    m_folder.Put("ding.wav", MakeWaveFile(1, 8000, 8, 8000));
    // The asynchronous play returns at once, so the sound can still be running when the frame
    // closes.
    ASSERT_TRUE(PlaySound(m_folder.Path("ding.wav").c_str(), SND_ASYNC | SND_FILENAME | SND_NODEFAULT));
    frame.close();
    const auto log = SoundTesting::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "purge"), log.end());
}

TEST_F(MainFrameHandlersTest, TheTextureMonitorListsTheCacheOnce)
{
    CTextureLoader loader;
    // The monitor shows the installed cache, so the test's own loader is put in place before the
    // command runs, and the list then holds just the two textures acquired here.
    CScopedTextureCache installed(&loader);
    CTestMainFrame& frame = ShownFrame();
    const TextureHandle brick = loader.Acquire("brick.bmp", std::string_view("C:\\scenes\\house.wrl"));
    const TextureHandle wood = loader.Acquire("wood.bmp", std::nullopt);
    ASSERT_TRUE(Run(ID_TEXTURE_MONITOR));
    // The second run has to find the open monitor and must not create another, which the count of
    // one below confirms.
    ASSERT_TRUE(Run(ID_TEXTURE_MONITOR));
    const std::vector<CTextureMonitor*> monitors = Monitors(frame);
    ASSERT_EQ(monitors.size(), 1u);
    CTextureMonitor* monitor = monitors.front();
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Texture Manager Monitor"));
    QTreeWidget* list = monitor->GetList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("brick.bmp"));
    // The owner was given as a full path and is shown as its file name alone. The texture without
    // an owner leaves that column empty.
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("house.wrl"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("1"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("wood.bmp"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString());
    EXPECT_EQ(list->topLevelItem(1)->text(5), QStringLiteral("0"));

    // A released entry's row goes at the next refresh; the timer refreshes by itself.
    loader.Release(brick);
    // Nothing here asks for a refresh, so the row can disappear only through the monitor's own
    // timer.
    ASSERT_TRUE(WaitFor([&] { return list->topLevelItemCount() == 1; }));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("wood.bmp"));

    // Narrow: the path columns keep 10 pixels each.
    monitor->resize(60, 200);
    QApplication::processEvents();
    EXPECT_EQ(list->columnWidth(0), 10);
    EXPECT_EQ(list->columnWidth(1), 10);

    monitor->close();
    QApplication::processEvents();
    // The search finds hidden windows too, so an empty result shows that closing destroys the
    // monitor. The open flag has to fall with it, or the command could not open a new one.
    EXPECT_TRUE(Monitors(frame).empty());
    EXPECT_FALSE(g_bTextureMonitorOpen);
    // The second texture is handed back while the loader still exists.
    loader.Release(wood);
}

TEST(TextureMonitorTextsTest, StatesOwnersAndData)
{
    // Values on both sides of the known range, 4 and -1, get the fallback text, so an odd state
    // cannot read past the known names.
    const std::pair<int, const char*> states[] = {{0, "NP"}, {1, "Reqst"}, {2, "OK"}, {3, "Failed"}, {4, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [state, text] : states)
        EXPECT_EQ(CTextureMonitor::StatusText(state), QString::fromLatin1(text));
    // Both kinds of path separator are accepted, and a name without one is returned whole.
    EXPECT_EQ(CTextureMonitor::OwnerText("C:\\worlds\\house.wrl"), QStringLiteral("house.wrl"));
    EXPECT_EQ(CTextureMonitor::OwnerText("/home/ann/park.wrl"), QStringLiteral("park.wrl"));
    EXPECT_EQ(CTextureMonitor::OwnerText("plain"), QStringLiteral("plain"));
    EXPECT_EQ(CTextureMonitor::OwnerText(""), QString());
    // The value appears as lower-case hexadecimal digits without a prefix.
    EXPECT_EQ(CTextureMonitor::DataText(0xABC123), QStringLiteral("abc123"));
}

// What the user sees: the loading animation and the pane icons in the status bar, the texture
// monitor beside the frame.
TEST_F(MainFrameHandlersTest, EndToEndPicture)
{
    CTestMainFrame& frame = QuietFrame();
    TextureLoaderBusy.store(1);
    IdleUpdate();
    for (int i = 0; i < 3; ++i)
        frame.OnTimer(IDT_BUSY_ANIMATION);
    constexpr int kFrameWidth = 14;
    // The remainder keeps the check right for a strip of any length: with 2 frames three ticks end
    // at index 1, with 8 frames at index 3.
    EXPECT_EQ(frame.GetBusyFrame(), 3 % (frame.GetLoadingStrip().width() / kFrameWidth));
    // The running timer may tick once more while the events are handled; the picture is checked
    // against the frame it shows.
    QApplication::processEvents();
    const QImage picture = frame.grab().toImage();
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("main-frame-busy-panes.png")).isEmpty());

    // The busy pane's centre holds the loading strip's own pixel of the frame the timer reached
    // (frames of 14 pixels, the frame centred in the pane).
    {
        const QImage strip = frame.GetLoadingStrip().convertToFormat(QImage::Format_RGB32);
        // The index is read after the events were handled, so it includes a tick the real timer
        // may have added since the check above.
        const int index = frame.GetBusyFrame();
        QLabel* pane = Pane(ID_INDICATOR_BUSY);
        const QRect inside = pane->contentsRect();
        const int height = std::min(inside.height(), strip.height());
        // The upper left corner of the drawn frame. In a pane 20 pixels wide inside, the frame
        // starts (20 - 14) / 2 = 3 pixels from the left.
        const QPoint at(inside.left() + (inside.width() - kFrameWidth) / 2, inside.top() + (inside.height() - height) / 2);
        const QPoint centre(inside.left() + inside.width() / 2, inside.top() + inside.height() / 2);
        // Turns the pane's centre into a point of the strip. In that 20-pixel pane with its left
        // edge at 0, the centre is 10, which is 7 pixels into the frame; for index 2 that gives 2
        // * 14 + 7 = 35.
        const QPoint inStrip(index * kFrameWidth + centre.x() - at.x(), centre.y() - at.y());
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        // On a scaled display the picture has more pixels than the widget has units, so the
        // position is multiplied by the picture's ratio.
        const QPoint inFrame = pane->mapTo(&frame, centre) * picture.devicePixelRatio();
        EXPECT_EQ(rgb.pixel(inFrame) | 0xFF000000u, strip.pixel(inStrip) | 0xFF000000u);
        // And the whole frame drawn is the strip's frame, pixel for pixel.
        const QImage panePicture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The differences are counted and checked once, so a wrong frame gives one failure with
        // its size instead of one message per pixel.
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                differing += (panePicture.pixel(at.x() + x, at.y() + y) | 0xFF000000u) !=
                             (strip.pixel(index * kFrameWidth + x, y) | 0xFF000000u);
        EXPECT_EQ(differing, 0);
    }

    // The busy pane and the position pane, in the picture of the whole frame.
    for (UINT id : {ID_INDICATOR_BUSY, ID_INDICATOR_POSITION}) {
        QLabel* pane = Pane(id);
        const QRect area(pane->mapTo(&frame, QPoint(0, 0)), pane->size());
        EXPECT_GT(DrawnPixels(picture.copy(area)), 5) << id;
    }

    // The animation is over for the rest of the test, which is about the monitor's window.
    TextureLoaderBusy.store(0);
    CTextureLoader loader;
    CScopedTextureCache installed(&loader);
    const TextureHandle brick = loader.Acquire("brick.bmp", std::nullopt);
    ASSERT_TRUE(Run(ID_TEXTURE_MONITOR));
    ASSERT_EQ(Monitors(frame).size(), 1u);
    CTextureMonitor* monitor = Monitors(frame).front();
    monitor->resize(600, 160);
    QApplication::processEvents();
    const QImage list = monitor->grab().toImage();
    EXPECT_FALSE(WriteTestArtifact(list, QStringLiteral("texture-monitor.png")).isEmpty());
    EXPECT_EQ(monitor->GetList()->topLevelItem(0)->text(0), QStringLiteral("brick.bmp"));
    // The row's text is drawn: dark pixels in the first row below the header.
    const QRect row = monitor->GetList()->visualItemRect(monitor->GetList()->topLevelItem(0));
    // The item's rectangle is relative to the list's viewport, but the picture was taken of the
    // whole monitor, so the origin is mapped before pixels are read.
    const QPoint origin = monitor->GetList()->viewport()->mapTo(monitor, row.topLeft());
    // A pixel counts as dark when its grey value is below 100 of 255. The first 100 pixels of the
    // row are enough, since the texture's name stands in the first column.
    int dark = 0;
    for (int y = origin.y(); y < origin.y() + row.height(); ++y)
        for (int x = origin.x(); x < origin.x() + 100; ++x)
            dark += qGray(list.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
    monitor->close();
    QApplication::processEvents();
    // The texture is released after the monitor has closed and before the loader leaves scope.
    loader.Release(brick);
}

} // namespace
} // namespace vireon::test
