/*
 * Checks what one call of UpdateAllViewsEx sets off, and how the document keeps its modified
 * state. Views made by the fixture write the hints they receive into m_hints, with sender, record
 * and the cursor of that moment, so a test clears the list, broadcasts, and reads the list back.
 * The second half drives the same call for its side effect: a hint makes the document compare
 * itself with the undo log, which sets or clears the modified flag, the title and the editing
 * start time. Tests that look at titles or timers need Frame() called first.
 */
#include "tests/doc/KvaDocFixture.h"

#include "tests/support/SceneBuilders.h"

namespace vireon::test {
namespace {

// ---- broadcasting -----------------------------------------------------------------------

TEST_F(KvaDocTest, EveryViewButTheSenderGetsEachHintOnceInViewOrderWithTheRecordAsGiven)
{
    // Three views with the middle one as sender show both that the sender is skipped and that the
    // order around it holds: views 0 and 2 receive, in that order.
    CTestDoc& doc = NewDoc(3);
    CLogView* sender = m_views[1].get();
    FaceRef face{doc.GetSceneRoot(), 3};
    char path[] = "/tmp/house.wrl";
    struct Case {
        LPARAM hint;
        void* record;
    } cases[] = {
        {kHintNewRoot, HintNumber(kNewRootEnterObject)},
        {kHintNewRoot, HintNumber(kNewRootLeaveObject)},
        {kHintSaving, path},
        {kHintFaceAppearance, &face},
        {kHintGoToObject, doc.GetSceneRoot()},
    };
    // Emptying the list for each case makes the size of 2 count one broadcast. Records are
    // compared as pointers, so the views must get the caller's own record and not a copy of it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        m_hints.clear();
        doc.UpdateAllViewsEx(sender, c.hint, c.record);
        ASSERT_EQ(m_hints.size(), 2u);
        EXPECT_EQ(m_hints[0].receiver, m_views[0].get());
        EXPECT_EQ(m_hints[1].receiver, m_views[2].get());
        for (const CHintEntry& entry : m_hints) {
            EXPECT_EQ(entry.sender, sender);
            EXPECT_EQ(entry.hint, c.hint);
            EXPECT_EQ(entry.record, c.record);
        }
    }
}

// Hint 1 must not reach the views while the document has no camera or current node, so the
// document fills both gaps first and announces them with hints of their own.
TEST_F(KvaDocTest, HintOneFirstMakesTheFreeCameraActiveAndTheRootCurrentForEveryView)
{
    CTestDoc& doc = NewDoc(2);
    CLogView* sender = m_views[0].get();
    // Both are taken away so that the broadcast has two gaps to fill.
    doc.SetActiveCamera(nullptr);
    doc.SetCurrentNode(nullptr);
    doc.UpdateAllViewsEx(sender, kHintStructure, nullptr);

    EXPECT_EQ(doc.GetActiveCamera(), FindFreeCamera(doc.GetSceneRoot(), nullptr));
    EXPECT_EQ(doc.GetCurrentNode(), doc.GetSceneRoot());
    // Two camera hints, two current-node hints and one structure hint make 5. The structure hint
    // goes to one view because view 0 sent it; the other four have no sender and so reach both
    // views.
    ASSERT_EQ(m_hints.size(), 5u);
    // Hint 10 {3} and hint 6 to both views, the sender included, without a sender.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_hints[i].hint, kHintCamera);
        EXPECT_EQ(m_hints[i].cameraCode, kCameraActivated);
        EXPECT_EQ(m_hints[i].sender, nullptr);
        EXPECT_EQ(m_hints[i].receiver, m_views[i].get());
        EXPECT_EQ(m_hints[2 + i].hint, kHintCurrentNode);
        EXPECT_EQ(m_hints[2 + i].record, nullptr);
        EXPECT_EQ(m_hints[2 + i].receiver, m_views[i].get());
    }
    EXPECT_EQ(m_hints[4].hint, kHintStructure);
    EXPECT_EQ(m_hints[4].receiver, m_views[1].get());

    // With both set, hint 1 goes out alone.
    m_hints.clear();
    doc.UpdateAllViewsEx(sender, kHintStructure, nullptr);
    ASSERT_EQ(m_hints.size(), 1u);
}

// The marks have to outlive the broadcast, since views read them to find what changed. A document
// that cleared them before calling the views would leave seenChanged false.
TEST_F(KvaDocTest, ChangedMarksAreClearedAfterHintOneOnceTheViewsSawThem)
{
    CTestDoc& doc = NewDoc(1);
    CPositNode* room = AddChild(doc.GetSceneRoot(), MakePosit());
    MarkChanged(room);
    bool seenChanged = false;
    // The callback samples the mark while hint 1 is being delivered. After UpdateAllViewsEx
    // returns it would be too late, as the mark is gone by then.
    m_views[0]->m_onUpdate = [&](LPARAM hint, void*) {
        if (hint == kHintStructure)
            seenChanged = room->IsChanged();
    };
    // A placement hint leaves the mark standing; it takes hint 1 to clear it.
    doc.UpdateAllViewsEx(nullptr, kHintPlacement, room);
    EXPECT_TRUE(room->IsChanged());
    doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_TRUE(seenChanged);
    EXPECT_FALSE(room->IsChanged());
    EXPECT_FALSE(doc.GetSceneRoot()->IsChanged());
}

TEST_F(KvaDocTest, TheWaitCursorShowsOnlyDuringHintsZeroAndOne)
{
    CTestDoc& doc = NewDoc(1);
    // The loop counts through the hint values, so it relies on them being consecutive from
    // kHintNewRoot to kHintGoToObject. A new hint after the last one needs the upper bound moved.
    for (LPARAM hint = kHintNewRoot; hint <= kHintGoToObject; ++hint) {
        m_hints.clear();
        CameraHintRecord camera{kCameraActivated, nullptr, kIdentityFrame};
        ShapeToolHintRecord tool{kShapeToolMoved, nullptr};
        // Camera and shape tool hints come with a record struct of their own type; the others are
        // sent with null here.
        void* record = hint == kHintCamera ? static_cast<void*>(&camera)
                       : hint == kHintShapeTool ? static_cast<void*>(&tool)
                                                : nullptr;
        doc.UpdateAllViewsEx(nullptr, hint, record);
        ASSERT_EQ(m_hints.size(), 1u) << hint;
        EXPECT_EQ(m_hints[0].waitCursor, hint == kHintNewRoot || hint == kHintStructure) << hint;
    }
    // Qt keeps override cursors on a stack, and null means the stack is empty. A wait cursor set
    // without its matching restore would show up here.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(KvaDocTest, HintFourForTheEditedObjectRefreshesTheFrameTitle)
{
    CTestDoc& doc = NewDoc(1);
    CFakeFrame& frame = Frame();
    CPositNode* object = AddChild(doc.GetSceneRoot(), MakePosit());
    CPositNode* other = AddChild(doc.GetSceneRoot(), MakePosit());
    // Modified already, so the modified-state update leaves the title alone.
    RecordedEdit();
    doc.SetEditedObject(object);
    // Zeroed after the edited object is set, so that just the two broadcasts below are counted.
    frame.m_nTitleUpdates = 0;
    doc.UpdateAllViewsEx(nullptr, kHintRename, other);
    EXPECT_EQ(frame.m_nTitleUpdates, 0);
    doc.UpdateAllViewsEx(nullptr, kHintRename, object);
    EXPECT_EQ(frame.m_nTitleUpdates, 1);
    // The edited object was set directly, without entering the edit mode, and is taken back the
    // same way.
    doc.SetEditedObject(nullptr);
}

TEST_F(KvaDocTest, BeginnerModeBlinkStartsOneTimerAndCodeThreeStopsIt)
{
    CTestDoc& doc = NewDoc(1);
    CFakeFrame& frame = Frame();
    ShapeToolHintRecord created{kShapeToolCreated, nullptr};
    ShapeToolHintRecord removed{kShapeToolRemoved, nullptr};
    doc.UpdateAllViewsEx(nullptr, kHintShapeTool, &created);
    // The second creation finds the blink running and must not start another timer.
    doc.UpdateAllViewsEx(nullptr, kHintShapeTool, &created);
    ASSERT_EQ(frame.m_timers.size(), 1u);
    EXPECT_EQ(frame.m_timers[0], std::make_pair(10561u, 200u));
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 1);
    doc.UpdateAllViewsEx(nullptr, kHintShapeTool, &removed);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 0);

    CKvaDoc::s_nNoviceUser = 0;
    doc.UpdateAllViewsEx(nullptr, kHintShapeTool, &created);
    // The first timer's entry is still in the list, so a size of 1 means that none was added once
    // s_nNoviceUser is 0.
    EXPECT_EQ(frame.m_timers.size(), 1u);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 0);
}

TEST_F(KvaDocTest, WithoutAMainWindowNoBlinkStarts)
{
    // Frame() is not called here, so there is no window to carry the timer and the flag has to
    // stay 0.
    CTestDoc& doc = NewDoc(1);
    ShapeToolHintRecord created{kShapeToolCreated, nullptr};
    doc.UpdateAllViewsEx(nullptr, kHintShapeTool, &created);
    EXPECT_EQ(CKvaDoc::s_nBlinkFlag, 0);
}

// ---- the modified state -----------------------------------------------------------------

TEST_F(KvaDocTest, TheModifiedFlagFollowsTheUndoLogBackToTheSavedPoint)
{
    CTestDoc& doc = NewDoc(1);
    CFakeFrame& frame = Frame();
    RecordedEdit();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(frame.m_title, QStringLiteral("Untitled *"));
    m_globals.Undo().Undo();
    // Undo is called on the log itself, so hint 1 is sent by hand to make the document compare its
    // state with the saved point. The same goes for the redo below.
    doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(frame.m_title, QStringLiteral("Untitled"));
    EXPECT_EQ(doc.GetEditingStartTime(), 0);
    m_globals.Undo().Redo();
    doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(KvaDocTest, CameraChangesOutsideTheUndoLogModifyTheDocumentUntilTheNextSave)
{
    // The scripted library builds this scene when the path is opened: a single camera, Camera1,
    // linked under the node it is given. The free camera the test finds later does not come from
    // the script.
    m_library.Script(PathOf("scene.wrl"), CFakeSceneLibrary::Builds([](CSceneNode* node) {
                         Link(static_cast<CGroupNode*>(node), MakeCamera("Camera1"));
                     }));
    CTestDoc& doc = NewDoc(1);
    ASSERT_TRUE(doc.OpenDocument(QPathOf("scene.wrl")));
    CCameraNode* freeCamera = FindFreeCamera(doc.GetSceneRoot(), nullptr);
    CCameraNode* sceneCamera = FindCameraByName(doc.GetSceneRoot(), nullptr, "Camera1");
    ASSERT_EQ(doc.GetActiveCamera(), freeCamera);
    // Whether a move counts depends on which camera it concerns: the named one, or the active one
    // if none is named. Moving the free camera is mere looking around; adding, removing or
    // renaming a camera counts in any case.
    struct Case {
        int32_t code;
        CCameraNode* named;
        bool modifies;
        const char* why;
    } cases[] = {
        {kCameraAdded, sceneCamera, true, "added"},
        {kCameraRemoved, sceneCamera, true, "removed"},
        {kCameraRenamed, sceneCamera, true, "renamed"},
        {kCameraAdded, nullptr, true, "added, none named"},
        {kCameraActivated, sceneCamera, false, "another camera made active"},
        {kCameraMovedByNavigation, nullptr, false, "the active free camera navigated"},
        {kCameraMovedByCommand, nullptr, false, "the active free camera moved"},
        {kCameraMovedByCommand, freeCamera, false, "the free camera named"},
        {kCameraMovedByCommand, sceneCamera, true, "a scene camera moved while the free one is active"},
        {kCameraMovedByNavigation, sceneCamera, true, "a scene camera navigated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Holds at the top of each round because cases that modify end with a save and the others
        // leave the flag alone.
        ASSERT_FALSE(doc.IsModified());
        CameraHintRecord record{c.code, c.named, kIdentityFrame};
        doc.UpdateAllViewsEx(nullptr, kHintCamera, &record);
        EXPECT_EQ(doc.IsModified(), c.modifies ? TRUE : FALSE);
        // Still modified at the saved undo marker, until the next save.
        doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        EXPECT_EQ(doc.IsModified(), c.modifies ? TRUE : FALSE);
        if (c.modifies) {
            ASSERT_TRUE(doc.DoFileSave());
        }
    }
    // Without a named camera the active one decides: a scene camera modifies.
    doc.SetActiveCamera(sceneCamera);
    CameraHintRecord moved{kCameraMovedByNavigation, nullptr, kIdentityFrame};
    doc.UpdateAllViewsEx(nullptr, kHintCamera, &moved);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(KvaDocTest, SettingTheModifiedFlagTwiceKeepsTheFirstStartTime)
{
    CTestDoc& doc = NewDoc(0);
    // m_now is the test document's clock. The second call at 5100 must not replace 5000, since the
    // start time marks the first unsaved change; clearing the flag sets it to 0.
    doc.m_now = 5000;
    doc.SetModifiedFlag(TRUE);
    doc.m_now = 5100;
    doc.SetModifiedFlag(TRUE);
    EXPECT_EQ(doc.GetEditingStartTime(), 5000);
    doc.SetModifiedFlag(FALSE);
    EXPECT_EQ(doc.GetEditingStartTime(), 0);
}

TEST_F(KvaDocTest, TheTitleDropsTheExtensionOfAFileName)
{
    CTestDoc& doc = Doc();
    // Just the last dot and what follows are cut, so "my.house.wrl" keeps its first dot, and a
    // name without a dot passes unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"house.wrl", "house"},
        {"my.house.wrl", "my.house"},
        {"house", "house"},
    };
    for (const auto& [title, shown] : cases) {
        doc.SetTitle(QString::fromUtf8(title));
        EXPECT_EQ(doc.GetTitle(), QString::fromUtf8(shown)) << title;
    }
}

} // namespace
} // namespace vireon::test
