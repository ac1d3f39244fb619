// The frame base: control bars shown at once with the layout batched, the default command
// route, timers, and the message pane.

#include "platform/ControlBar.h"
#include "platform/FrameWnd.h"
#include "platform/StatusBar.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/RecordingHandler.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// Stores the id of each tick and does not call the base, so a test can count the ticks.
class CTimerFrame : public CFrameWnd {
public:
    void OnTimer(UINT nIDEvent) override { m_ticks.push_back(nIDEvent); }
    std::vector<UINT> m_ticks;
};

// Hands every command to a recorder that logs the question and accepts only command 7. The base
// routing is not called, so the log shows just the order in which the frame asks.
class CLoggingView : public CView {
public:
    explicit CLoggingView(CRoutingLog& log) : m_handler("view", log, {7}) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        return m_handler.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    CRecordingHandler m_handler;
};

// The application's counterpart, at the end of the route, accepts only command 8.
class CLoggingApp : public CWinApp {
public:
    explicit CLoggingApp(CRoutingLog& log) : m_handler("app", log, {8}) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        return m_handler.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    CRecordingHandler m_handler;
};

TEST(FrameWnd, ShowControlBarShowsAtOnceAndBatchesTheLayoutOnDelay)
{
    CFrameWnd frame;
    CDockControlBar bar;
    // Created without WS_VISIBLE, the bar is hidden but already in the frame's list and can be
    // found by its id.
    ASSERT_TRUE(bar.Create(&frame, WS_CHILD | CBRS_RIGHT, 39008));
    EXPECT_EQ(frame.GetControlBars().size(), 1u);
    EXPECT_EQ(frame.GetControlBar(39008), &bar);
    EXPECT_FALSE(bar.IsVisible());
    // The last argument delays the layout: the bar shows at once while the layout stays pending.
    // The later call without delay also settles the pending one.
    frame.ShowControlBar(&bar, TRUE, TRUE);
    EXPECT_TRUE(bar.IsVisible());
    EXPECT_TRUE(frame.IsLayoutPending());
    frame.ShowControlBar(&bar, FALSE, FALSE);
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(frame.IsLayoutPending());
}

TEST(FrameWnd, ABarLeavesTheListWhenItGoes)
{
    CFrameWnd frame;
    {
        // The inner scope destroys the bar before the frame. Its destruction has to take it off
        // the list, or the frame would keep a dangling pointer.
        CToolBar bar;
        ASSERT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 39020));
        EXPECT_TRUE(bar.IsVisible());
        EXPECT_EQ(frame.GetControlBars().size(), 1u);
    }
    EXPECT_TRUE(frame.GetControlBars().empty());
}

TEST(FrameWnd, DefaultRouteIsTheActiveViewTheFrameAndTheApplication)
{
    CRoutingLog log;
    CLoggingApp app(log);
    CFrameWnd frame;
    CLoggingView view(log);
    // The view is declared after the frame and so is destroyed first, which detaches it from its
    // Qt parent. In the other order the frame would try to delete an object on the stack.
    view.setParent(&frame);
    frame.SetActiveView(&view, FALSE);
    EXPECT_TRUE(AfxDispatchCommand(&frame, 7));
    EXPECT_TRUE(AfxDispatchCommand(&frame, 8));
    EXPECT_FALSE(AfxDispatchCommand(&frame, 9));
    // Command 8 is refused by the view and passed on to the application; 9 is refused by both. The
    // frame is asked without leaving an entry, as it has no recorder.
    EXPECT_EQ(log.Asked(8), std::vector<std::string>({"view", "app"}));
    EXPECT_EQ(log.Asked(9), std::vector<std::string>({"view", "app"}));
    EXPECT_EQ(frame.GetActiveView(), &view);
}

TEST(FrameWnd, TimersTickUntilKilled)
{
    CTimerFrame frame;
    frame.SetTimer(5158, 1);
    EXPECT_TRUE(frame.HasTimer(5158));
    QElapsedTimer clock;
    clock.start();
    // Waits for two ticks, but for five seconds at most, so a slow machine passes and a dead timer
    // cannot hang the test.
    while (frame.m_ticks.size() < 2 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GE(frame.m_ticks.size(), 2u);
    EXPECT_EQ(frame.m_ticks.front(), 5158u);
    frame.KillTimer(5158);
    EXPECT_FALSE(frame.HasTimer(5158));
    const size_t ticks = frame.m_ticks.size();
    // Gives a timer that is still running time to tick; with a 1 ms interval the count would grow.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(frame.m_ticks.size(), ticks);
}

TEST(FrameWnd, MessageTextGoesToTheStatusBarsFirstPane)
{
    CFrameWnd frame;
    frame.SetMessageText(QStringLiteral("nowhere"));  // no status bar yet: nothing happens
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR));
    // The first pane has id 0 and takes the messages; the second is found by its command id at
    // index 1. An unknown id gives -1.
    const UINT ids[] = {0, ID_INDICATOR_LAYOUT};
    bar.SetIndicators(ids, 2);
    frame.SetMessageText(AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(bar.GetPaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_LAYOUT), 1);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
}

} // namespace
