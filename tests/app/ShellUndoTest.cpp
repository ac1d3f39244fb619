// Edit > Undo and Redo through the frame: counts, hints, the modified state and the list slot.
#include "tests/app/ShellFixture.h"

#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/Messages.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>

#include <thread>

namespace vireon::test {
namespace {

// Starts the application for every test and puts a counting view in its document, so the tests can
// tell how many updates a command sent as well as what it did.
class ShellUndoTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fatal failure here skips the test body but TearDown still runs, which is why TearDown
        // checks the application and the document before using them.
        ASSERT_TRUE(Start());
        m_app->Doc()->AddView(&m_counter);
    }
    void TearDown() override
    {
        // The counter is a member of the fixture, not owned by the document, so it is taken out of
        // the view list before the base class destroys the application.
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_counter);
        ShellTest::TearDown();
    }

    CUndoManager& Log() { return *GetCurrentUndoManager(); }
    // The Edit menu's item for nID, after the menu's update.
    QAction* EditMenuItem(UINT nID)
    {
        // The menu is found by its label, ampersand included. Its items are read after the update,
        // so the one returned has its current state; null means that the menu or the command was
        // not found.
        for (QAction* top : m_app->Frame()->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu != nullptr && top->text() == QStringLiteral("&Edit")) {
                UpdateMenuItems(menu, m_app->Frame());
                for (QAction* item : menu->actions())
                    if (GetCommandId(item) == nID)
                        return item;
            }
        return nullptr;
    }

    CHintCounter m_counter;
};

TEST_F(ShellUndoTest, CtrlZUndoesOneStepWithOneHint)
{
    MakeEdits(3);
    // MakeEdits has sent one hint per edit, so these are dropped to leave only what the undo
    // sends.
    m_counter.m_hints.clear();
    CShellFrame* frame = m_app->Frame();
    frame->activateWindow();
    // Shortcuts work only in an active window, and activation may take some time to arrive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Log().GetUndoCount(), 2);
    EXPECT_EQ(Log().GetRedoCount(), 1);
    EXPECT_EQ(m_counter.Count(kHintStructure), 1);
}

TEST_F(ShellUndoTest, APostedCountUndoesThatManyStepsAndIsClampedToTheList)
{
    struct Case {
        UINT nID;
        UINT nCount;
        int undoAfter;
        int redoAfter;
    };
    // From 4 undo steps and no redo step.
    const Case cases[] = {
        {ID_EDIT_UNDO, 3, 1, 3},
        {ID_EDIT_UNDO, 0, 3, 1},   // below 2 means 1
        {ID_EDIT_UNDO, 9, 0, 4},   // clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCount);
        // Empties the undo log between cases, so that each one starts from exactly the four steps
        // made next.
        m_app->Doc()->OnNewDocument();
        MakeEdits(4);
        m_counter.m_hints.clear();
        // The command is only queued here; the line after delivers it, and nothing has changed in
        // between.
        PostCommand(m_app->Frame(), c.nID, c.nCount);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(Log().GetUndoCount(), c.undoAfter);
        EXPECT_EQ(Log().GetRedoCount(), c.redoAfter);
        // One hint is expected however many steps were undone, so views refresh once for three
        // steps just as for one.
        EXPECT_EQ(m_counter.Count(kHintStructure), 1);
    }
    // Redo the same way: 4 redo steps now, 3 of them come back, then the rest clamped.
    m_counter.m_hints.clear();
    // Starts from what the last case in the table left, no undo steps and four redo steps, so that
    // case has to stay last. The 50 below is cut to the single step remaining.
    PostCommand(m_app->Frame(), ID_EDIT_REDO, 3);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Log().GetUndoCount(), 3);
    EXPECT_EQ(Log().GetRedoCount(), 1);
    PostCommand(m_app->Frame(), ID_EDIT_REDO, 50);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Log().GetUndoCount(), 4);
    EXPECT_EQ(Log().GetRedoCount(), 0);
    EXPECT_EQ(m_counter.Count(kHintStructure), 2);
}

// An undo step that notes whether the root's lock is held (by the undoing thread) when it runs.
class CLockProbe : public CUndoAction {
public:
    CLockProbe(CSceneNode* root, std::vector<bool>& seen) : m_root(root), m_seen(seen) {}
    // The lock is tried from another thread, because the undoing thread may own it: a recursive
    // lock would let its owner in again, and a plain mutex does not allow the attempt. A
    // successful try is undone at once by the thread that made it.
    void Exchange(bool) override
    {
        bool free = false;
        std::thread([&] {
            free = m_root->GetLock().try_lock();
            if (free)
                m_root->GetLock().unlock();
        }).join();
        // The join has finished by now, so free can be read without a race. True is stored when
        // the lock was held.
        m_seen.push_back(!free);
    }

private:
    CSceneNode* m_root;
    std::vector<bool>& m_seen;
};

TEST_F(ShellUndoTest, AllStepsOfOneUndoRunUnderTheRootsLock)
{
    std::vector<bool> seen;
    // Three groups make three separate undo steps, so the test covers a lock held across steps and
    // not only inside one.
    for (int i = 0; i < 3; ++i) {
        Log().BeginGroup(IDS_UNDO_CUT_OBJECT);
        Log().AddAction(std::make_unique<CLockProbe>(m_app->Doc()->GetSceneRoot(), seen), true);
        Log().EndGroup();
    }
    // Drops anything noted while the actions were added, leaving one entry for each step of the
    // undo.
    seen.clear();
    ASSERT_TRUE(Run(ID_EDIT_UNDO, 3));
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
    seen.clear();
    ASSERT_TRUE(Run(ID_EDIT_REDO, 3));
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
}

TEST_F(ShellUndoTest, TheModifiedMarkFollowsTheSavedPoint)
{
    MakeEdits(2);
    EXPECT_EQ(m_app->Frame()->windowTitle(), QStringLiteral("Morvane Vireon - Untitled *"));
    // Undoing both edits returns to the point where the scene was unmodified, so the star goes
    // although the redo list is not empty.
    ASSERT_TRUE(Run(ID_EDIT_UNDO, 2));
    EXPECT_EQ(m_app->Frame()->windowTitle(), QStringLiteral("Morvane Vireon - Untitled"));
    // Run passes a count of 0 by default, which redoes one step; that is enough to leave the saved
    // point.
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(m_app->Frame()->windowTitle(), QStringLiteral("Morvane Vireon - Untitled *"));
}

TEST_F(ShellUndoTest, EmptyListsDisableTheItemAndTheButtonAndTheKeyDoesNothing)
{
    QAction* undo = EditMenuItem(ID_EDIT_UNDO);
    QAction* redo = EditMenuItem(ID_EDIT_REDO);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    // A plain action with the command id plays the part of a toolbar button, so the update is
    // tested without a toolbar.
    QAction button;
    SetCommandId(&button, ID_EDIT_UNDO);
    UpdateControlActions({&button}, m_app->Frame(), TRUE);
    EXPECT_FALSE(button.isEnabled());

    CShellFrame* frame = m_app->Frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    // An update of any kind would have left a hint, so an empty list shows that the key press
    // changed nothing in the document.
    EXPECT_TRUE(m_counter.m_hints.empty());

    MakeEdits(1);
    // The item is fetched again because EditMenuItem also runs the menu's update, which is what
    // enables it.
    EXPECT_TRUE(EditMenuItem(ID_EDIT_UNDO)->isEnabled());
    UpdateControlActions({&button}, m_app->Frame(), TRUE);
    EXPECT_TRUE(button.isEnabled());
}

TEST_F(ShellUndoTest, AControlKeepsItsStateWhenItIsAlreadyRight)
{
    // A new QAction is enabled, and one edit makes that the right state, so neither update has
    // anything to change.
    MakeEdits(1);
    QAction button;
    SetCommandId(&button, ID_EDIT_UNDO);
    int changes = 0;
    // Connected after the command id is set, so that setting it cannot be counted as a change.
    QObject::connect(&button, &QAction::changed, [&] { ++changes; });
    UpdateControlActions({&button}, m_app->Frame(), TRUE);
    UpdateControlActions({&button}, m_app->Frame(), TRUE);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(button.isEnabled());
}

TEST_F(ShellUndoTest, TheListSlotReceivesTheNamesNewestFirst)
{
    // Group 200 has a name longer than a list line holds; 0 has none.
    MakeEdits(1, IDS_UNDO_CUT_OBJECT);
    MakeEdits(1, 0);
    MakeEdits(1, 200);
    QListWidget list;
    QAction button;
    CCmdUI ui = CCmdUI::ForControl(&button, ID_EDIT_UNDO);
    // With a list attached to the update, the handler fills in the step names as well as setting
    // the button's state.
    ui.m_pSubMenu = &list;
    ui.DoUpdate(m_app->Frame(), TRUE);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), LoadString(200).left(78));
    // Makes sure that the text really reaches the limit. With a shorter string left(78) would
    // return all of it, and the comparison above would say nothing about the cut.
    EXPECT_EQ(list.item(0)->text().size(), 78);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("Unknown command"));
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("Cutting the Object"));
}

} // namespace
} // namespace vireon::test
