// The "&Gallery" commands on a live bar: the context menu shows the items as the bar updates
// them and runs the chosen one on the bar; Delete asks first and takes a movie's every frame;
// Open, Explore and Properties reach the desktop and the frame's services; tool tips are cut to
// one line; the 200 ms check gives the message line back when the mouse left unseen.

#include "tests/gallery/GalleryFixture.h"

#include "gallery/PictureBar.h"
#include "platform/CmdUI.h"
#include "platform/DesktopOpen.h"
#include "platform/Prompt.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QUrl>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtWidgets/QMenu>

#include <filesystem>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

const QString kDeleteQuestion = QStringLiteral("Do you wish to delete the selected item?");

// Looks through the menu's own actions only, not those of submenus, and gives null when none has
// the command. Callers assert the result before they use it.
QAction* ActionOf(QMenu* menu, UINT nID)
{
    for (QAction* action : menu->actions())
        if (GetCommandId(action) == nID)
            return action;
    return nullptr;
}

// A kind whose information text is far longer than a tip line.
class CLongInfoBar : public CTestBar {
public:
    CLongInfoBar() : CTestBar(kGalleryPictures) {}
    // Ignores the item's data, so the length of the tip depends on nothing but this text.
    QString GetItemInfo(void*) override { return QString(200, QLatin1Char('x')); }
};

class GalleryCommandsTest : public GalleryTest {
protected:
    // Sends the event a right click on the entry's centre would cause. sendEvent delivers it
    // before returning, so the scripted menu and the chosen command have run by the time the
    // caller checks, and the prompts must be queued beforehand.
    void OpenContextMenu(CGalleryBox& list, int nIndex)
    {
        const QPoint at = list.GetItemRect(nIndex).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.mapToGlobal(at));
        QApplication::sendEvent(&list, &event);
    }

    CScriptedPrompts m_prompts;
};

TEST_F(GalleryCommandsTest, ContextMenuShowsTheBarsStateAndRunsTheChosenCommandOnIt)
{
    m_temp.Put("Pics/a.bmp", "BM");
    auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("Pics")));
    ASSERT_NE(bar->m_pList, nullptr);
    bar->m_pList->SetCurSel(0);
    // The command toggles, so the checks for "off" below mean something only if tool tips start
    // on.
    ASSERT_TRUE(bar->m_bToolTips);
    bool seen = false;
    m_prompts.ExpectPopupMenu(ID_GALLERY_TOOLTIPS, [&seen](const CPromptRequest& request) {
        // A failed ASSERT leaves just this lambda, not the test. The flag then stays false, and
        // the check after the menu reports it.
        ASSERT_NE(request.pMenu, nullptr);
        QAction* tips = ActionOf(request.pMenu, ID_GALLERY_TOOLTIPS);
        QAction* animation = ActionOf(request.pMenu, ID_GALLERY_ANIMATION);
        QAction* remove = ActionOf(request.pMenu, ID_GALLERY_DELETE);
        ASSERT_NE(tips, nullptr);
        ASSERT_NE(animation, nullptr);
        ASSERT_NE(remove, nullptr);
        EXPECT_TRUE(tips->isChecked());
        EXPECT_FALSE(animation->isEnabled()) << "pictures do not animate";
        EXPECT_TRUE(remove->isEnabled()) << "an entry is selected";
        seen = true;
    });
    OpenContextMenu(*bar->m_pList, 0);
    EXPECT_TRUE(seen);
    // The command changes the stored setting of the kind as well as the bar itself.
    EXPECT_FALSE(g_GallerySettings[kGalleryPictures].EnableTooltips);
    EXPECT_FALSE(bar->m_bToolTips);

    // Titles, through the menu again.
    const BOOL titles = bar->m_bTitles;
    m_prompts.ExpectPopupMenu(ID_GALLERY_TITLES);
    OpenContextMenu(*bar->m_pList, 0);
    EXPECT_NE(bar->m_bTitles, titles);
    // Closing the menu without a choice runs nothing.
    m_prompts.ExpectPopupMenu(0);
    OpenContextMenu(*bar->m_pList, 0);
    EXPECT_EQ(bar->m_bTitles, g_GallerySettings[kGalleryPictures].ShowTitles);
}

TEST_F(GalleryCommandsTest, DeleteRemovesTheFileOnlyWhenTheAnswerIsYes)
{
    struct Case {
        int answer;
        bool removed;
    };
    for (const Case& c : {Case{IDNO, false}, Case{IDYES, true}}) {
        // Written anew for each case, with a new bar, so that neither answer depends on what the
        // other left behind.
        m_temp.Put("Pics/a.bmp", "BM");
        auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("Pics")));
        ASSERT_NE(bar->m_pList, nullptr);
        bar->m_pList->SetCurSel(0);
        // Drawing gives the entry its item, and repaint draws at once instead of waiting for the
        // event loop.
        bar->m_pList->repaint();
        m_prompts.ExpectPopupMenu(ID_GALLERY_DELETE);
        // Queued after the menu, because the question comes up only once Delete has been chosen
        // there.
        m_prompts.ExpectMessageBox(kDeleteQuestion, c.answer);
        OpenContextMenu(*bar->m_pList, 0);
        EXPECT_EQ(fs::exists(m_temp.Path("Pics/a.bmp")), !c.removed) << c.answer;
    }
}

TEST_F(GalleryCommandsTest, DeletingAMovieRemovesEveryFrameAfterOneQuestion)
{
    for (const char* name : {"Walk01.bmp", "Walk02.bmp", "Walk03.bmp", "Other01.bmp"})
        m_temp.Put(std::string("Movies/") + name, "BM");
    // The folder is set before the bar is created and shown, so it is the one the bar lists. The
    // bar is built by hand because the grouping of frames belongs to CMoviesBar.
    g_GallerySettings[kGalleryMovies].Path = Q(m_temp.Path("Movies"));
    auto bar = std::make_unique<CMoviesBar>();
    ASSERT_TRUE(bar->Create(nullptr, WS_CHILD | WS_VISIBLE, 39005));
    bar->resize(400, 300);
    bar->show();
    QApplication::processEvents();
    ASSERT_NE(bar->m_pList, nullptr);
    // Four files make two entries: the three Walk frames appear as one, under the name of the
    // first frame, and Other01.bmp is the second.
    ASSERT_EQ(bar->m_pList->GetCount(), 2);
    const int walk = bar->m_pList->FindStringExact(QStringLiteral("Walk01.bmp"));
    ASSERT_GE(walk, 0);
    bar->m_pList->SetCurSel(walk);
    bar->m_pList->repaint();
    // One answer is queued for three files, so a question per frame would find no answer waiting.
    m_prompts.ExpectMessageBox(kDeleteQuestion, IDYES);
    AfxDispatchCommand(bar.get(), ID_GALLERY_DELETE);
    for (const char* name : {"Walk01.bmp", "Walk02.bmp", "Walk03.bmp"})
        EXPECT_FALSE(fs::exists(m_temp.Path(std::string("Movies/") + name))) << name;
    EXPECT_TRUE(fs::exists(m_temp.Path("Movies/Other01.bmp")));
}

TEST_F(GalleryCommandsTest, OpenExploreAndPropertiesReachTheDesktopAndTheFrame)
{
    m_temp.Put("Pics/a.bmp", "BM");
    auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("Pics")));
    ASSERT_NE(bar->m_pList, nullptr);
    std::vector<QUrl> opened;
    // Records the addresses instead of opening anything on the desktop, and returns true as if
    // each had opened.
    const WebAddressOpener previous = SetWebAddressOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // Without a selection Explore opens the list's folder and Open does nothing.
    bar->m_pList->SetCurSel(-1);
    ASSERT_EQ(bar->m_pList->GetCurSel(), -1);
    AfxDispatchCommand(bar.get(), ID_GALLERY_OPEN);
    AfxDispatchCommand(bar.get(), ID_GALLERY_EXPLORE);
    bar->m_pList->SetCurSel(0);
    bar->m_pList->repaint();
    AfxDispatchCommand(bar.get(), ID_GALLERY_OPEN);
    AfxDispatchCommand(bar.get(), ID_GALLERY_EXPLORE);
    // The recorder refers to the local vector, so it must not stay installed once this test has
    // returned.
    SetWebAddressOpener(previous);
    const QString folder = Q(m_temp.Path("Pics"));
    ASSERT_EQ(opened.size(), 3u) << opened.front().toString().toStdString();
    // Four commands give three addresses, since Open without a selection adds none. Explore gives
    // the list's folder with its closing slash when nothing is selected, and the folder of the
    // selected file, without a slash, otherwise.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder + "/"));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(folder + "/a.bmp"));
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(folder));

    // Properties opens the frame's sheet on the bar's kind.
    std::vector<int> kinds;
    GalleryServices().editProperties = [&kinds](int nKind) { kinds.push_back(nKind); };
    AfxDispatchCommand(bar.get(), ID_GALLERY_PROPERTIES);
    // The services outlast this test, while the callback refers to a local vector, so it is
    // removed right after use.
    GalleryServices().editProperties = nullptr;
    // Comparing the whole vector also checks that the sheet was asked for exactly once.
    EXPECT_EQ(kinds, std::vector<int>{kGalleryPictures});
}

TEST_F(GalleryCommandsTest, ToolTipsAreOneLineOf79Characters)
{
    m_temp.Put("Pics/a.bmp", "BM");
    g_GallerySettings[kGalleryPictures].Path = Q(m_temp.Path("Pics"));
    CLongInfoBar bar;
    ASSERT_TRUE(bar.Create(nullptr, WS_CHILD | WS_VISIBLE, 39004));
    bar.resize(400, 300);
    bar.show();
    QApplication::processEvents();
    ASSERT_NE(bar.m_pList, nullptr);
    // The entry must be drawn to have an item, which the test then fills in by hand.
    bar.m_pList->repaint();
    ASSERT_EQ(bar.m_items.size(), 1u);
    // The item gets a plain pointer to this local, so the pointer has to be cleared before the
    // test ends, as the second locked block does.
    PictureItemData data{320, 200, 8};
    {
        // Items are changed under the bar's lock. The scope ends before the tip is asked for, so
        // the lock is not held during that call.
        std::lock_guard lock(bar.m_lock);
        bar.m_items.front()->hPreview = QImage(8, 8, QImage::Format_RGB32);
        bar.m_items.front()->pData = &data;
    }
    // The 200 characters of the information text are cut to 79, with no dots added.
    EXPECT_EQ(bar.ToolTipText(0), QString(79, QLatin1Char('x')));
    // The list has one entry, so index 5 lies past its end and gives a null string, which means no
    // tip at all.
    EXPECT_TRUE(bar.ToolTipText(5).isNull()) << "no entry";
    // An entry whose preview failed: unreadable while the file exists, unavailable once gone.
    {
        std::lock_guard lock(bar.m_lock);
        // Missing data alone marks the preview as failed, even though the image set above is still
        // there.
        bar.m_items.front()->pData = nullptr;
    }
    EXPECT_EQ(bar.ToolTipText(0), QStringLiteral("Corrupted or unknown format"));
    // Only the file changes between the two tips, so the bar looks at the disk each time to choose
    // the wording.
    fs::remove(m_temp.Path("Pics/a.bmp"));
    EXPECT_EQ(bar.ToolTipText(0), QStringLiteral("Unavailable file"));
}

TEST_F(GalleryCommandsTest, StatusCheckGivesTheMessageLineBackWhenTheMouseLeftUnseen)
{
    m_temp.Put("Pics/a.bmp", "BM");
    auto bar = LiveBar(kGalleryPictures, Q(m_temp.Path("Pics")));
    ASSERT_NE(bar->m_pList, nullptr);
    bar->m_pList->repaint();
    const QPoint inside = bar->m_pList->mapToGlobal(bar->m_pList->GetItemRect(0).center());
    // The pointer must really be over the list, because CheckStatus goes by the cursor's position.
    QCursor::setPos(inside);
    // The return value tells whether the message line changed: true for a new entry, false when
    // the same entry is reported again.
    EXPECT_TRUE(bar->SetStatusText(0));
    EXPECT_FALSE(bar->SetStatusText(0)) << "the same entry again changes nothing";
    // Called directly, so the test does not have to wait for the timer.
    bar->CheckStatus();
    EXPECT_TRUE(bar->m_bStatusShown) << "the mouse is still over the list";
    QCursor::setPos(QPoint(5000, 5000));
    bar->CheckStatus();
    EXPECT_FALSE(bar->m_bStatusShown);
    // In both fields -1 stands for no entry. Clearing them lets the same entry count as new when
    // the mouse comes back, and leaves no preview asked for.
    EXPECT_EQ(bar->m_nLastStatusHit, -1);
    EXPECT_EQ(bar->m_nWantedPreview.load(), -1);
}

} // namespace
} // namespace vireon::test
