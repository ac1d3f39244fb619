/*
 * Checks when the idle driver makes a pass, which count the pass receives and which events set the
 * count back to zero. A logging application overrides OnIdle to record the counts and to say
 * whether it wants another pass. The tests run passes by hand, except for one that leaves them to
 * a real event loop. Events go to plain widgets and objects that know nothing of the driver, so it
 * has to notice them application-wide.
 */
#include "platform/IdleDriver.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/WinApp.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Logs every idle pass; asks for more while the count is below m_nLastBusyCount.
class CLoggingApp : public CWinApp {
public:
    BOOL OnIdle(LONG lCount) override
    {
        // The count is logged before the hook runs, so a pass that opens a prompt is already on
        // record while the prompt is up.
        m_counts.push_back(lCount);
        if (m_onPass)
            m_onPass(lCount);
        // With the default limit of 3, counts 0, 1 and 2 ask for more and 3 does not, which makes
        // four passes.
        return lCount < m_nLastBusyCount;
    }

    std::vector<LONG> m_counts;
    LONG m_nLastBusyCount = 3;
    std::function<void(LONG)> m_onPass;
};

void SendKeyPress(QObject* receiver)
{
    // sendEvent delivers before it returns, so the driver's reaction can be checked right after
    // the call.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
}

TEST(IdleDriverTest, CountsGrowWhileOnIdleAsksForMoreAndStopAtFalse)
{
    CLoggingApp app;
    CIdleDriver& driver = app.GetIdleDriver();
    driver.Restart();
    EXPECT_EQ(driver.RunPasses(), 4);
    EXPECT_EQ(app.m_counts, (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_FALSE(driver.IsIdle());
    // Once OnIdle has returned false, a further RunPass does nothing until something restarts the
    // driver: the log stays at four entries.
    EXPECT_FALSE(driver.RunPass());
    EXPECT_EQ(app.m_counts.size(), 4u);
}

TEST(IdleDriverTest, KeyPressRestartsTheCountAtZero)
{
    CLoggingApp app;
    CIdleDriver& driver = app.GetIdleDriver();
    driver.Restart();
    driver.RunPasses();
    QWidget widget;
    SendKeyPress(&widget);
    EXPECT_TRUE(driver.IsIdle());
    EXPECT_EQ(driver.GetIdleCount(), 0);
    driver.RunPass();
    EXPECT_EQ(app.m_counts.back(), 0);
}

TEST(IdleDriverTest, TimerTicksAndPrivatePostsLeaveTheCountButOtherPostsRestart)
{
    CLoggingApp app;
    // The high limit keeps the driver wanting passes, so a count that stays at 2 is not just the
    // result of finished idle work.
    app.m_nLastBusyCount = 100;
    CIdleDriver& driver = app.GetIdleDriver();
    driver.Restart();
    driver.RunPass();
    driver.RunPass();
    ASSERT_EQ(driver.GetIdleCount(), 2);

    QObject receiver;
    QTimerEvent tick(1);
    QCoreApplication::sendEvent(&receiver, &tick);
    // How the message was registered decides: a private one leaves the count alone, while a posted
    // one from RegisterWindowMessage restarts it.
    PostMessage(&receiver, RegisterPrivateMessage("KVA_TestPrivateIdle"), 0, 0);
    QCoreApplication::sendPostedEvents(&receiver);
    // A message sent (not posted) does not restart either.
    SendMessage(&receiver, RegisterWindowMessage("KVA_TestSentIdle"), 0, 0);
    EXPECT_EQ(driver.GetIdleCount(), 2);

    PostMessage(&receiver, RegisterWindowMessage("KVA_TestPublicIdle"), 0, 0);
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(driver.GetIdleCount(), 0);
}

TEST(IdleDriverTest, MouseMoveRestartsOnlyAtANewPosition)
{
    CLoggingApp app;
    CIdleDriver& driver = app.GetIdleDriver();
    QWidget widget;
    auto move = [&](QPointF position) {
        QMouseEvent event(QEvent::MouseMove, position, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    };
    // Sets the position that later moves are compared with. It comes before Restart and RunPasses,
    // so the driver is at rest when the same position arrives again.
    move(QPointF(5, 5));
    driver.Restart();
    driver.RunPasses();
    move(QPointF(5, 5));
    EXPECT_FALSE(driver.IsIdle());
    move(QPointF(6, 5));
    EXPECT_TRUE(driver.IsIdle());
}

TEST(IdleDriverTest, PromptOpenedInsideAPassDoesNotLeadToANestedPass)
{
    CLoggingApp app;
    CIdleDriver& driver = app.GetIdleDriver();
    // Starts as TRUE so that the check below also fails if the prompt's callback never runs.
    BOOL nested = TRUE;
    QWidget widget;
    CScriptedPrompts prompts;
    prompts.ExpectMessageBox(QStringLiteral("Asked from a pass"), IDOK, [&](const CPromptRequest&) {
        EXPECT_TRUE(driver.IsBlocked());
        nested = driver.RunPass();
        // Turning the event loop gives the driver a chance to start a pass of its own inside the
        // prompt. The log of just 0 and 1 shows that it did not.
        QCoreApplication::processEvents();
        SendKeyPress(&widget);  // the user answers the box with a key
    });
    app.m_onPass = [](LONG lCount) {
        // The prompt opens in the second pass, count 1, so a count of 0 afterwards can only come
        // from a restart.
        if (lCount == 1)
            AfxMessageBox(QStringLiteral("Asked from a pass"));
    };
    driver.Restart();
    driver.RunPass();
    driver.RunPass();
    EXPECT_FALSE(nested);
    EXPECT_EQ(app.m_counts, (std::vector<LONG>{0, 1}));
    // The key press inside the pass restarts idle processing once the pass is over.
    EXPECT_EQ(driver.GetIdleCount(), 0);
}

TEST(IdleDriverTest, RealEventLoopRunsPassesWhenTheQueueIsEmpty)
{
    CLoggingApp app;
    QEventLoop loop;
    app.m_onPass = [&](LONG lCount) {
        if (lCount == 3)
            loop.quit();
    };
    // Ends the loop after ten seconds if the passes never reach 3; the comparison of the counts
    // then fails instead of the test hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    app.GetIdleDriver().Restart();
    loop.exec();
    EXPECT_EQ(app.m_counts, (std::vector<LONG>{0, 1, 2, 3}));
}

TEST(IdleDriverTest, BaseOnIdleRefreshesCommandStatesThenHasNoMoreWork)
{
    // The main window and its descendants receive the idle-update message for count <= 0.
    class CCountingWidget : public QWidget {
    public:
        using QWidget::QWidget;
        bool event(QEvent* event) override
        {
            if (static_cast<UINT>(event->type()) == GetIdleUpdateMessage()) {
                ++m_updates;
                return true;
            }
            return QWidget::event(event);
        }
        int m_updates = 0;
    };
    CWinApp app;
    CCountingWidget frame;
    // The frame owns the bar as its Qt parent and deletes it. The bar stands for the descendants
    // that the update must reach.
    auto* bar = new CCountingWidget(&frame);
    app.m_pMainWnd = &frame;
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_TRUE(app.OnIdle(-1));
    // Count 1 sends no update and reports no more work, so both widgets stay at the two updates
    // from counts 0 and -1.
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_EQ(frame.m_updates, 2);
    EXPECT_EQ(bar->m_updates, 2);
    EXPECT_EQ(AfxGetMainWnd(), &frame);
}

} // namespace
