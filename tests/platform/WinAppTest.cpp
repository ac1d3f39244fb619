/*
 * Checks the order in which CWinApp::Run calls its overridable steps, and what an application
 * without a registry key answers for its profile. CRunApp logs the steps as Run reaches them.
 */
#include "platform/WinApp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CRunApp : public CWinApp {
public:
    explicit CRunApp(BOOL initResult) : m_initResult(initResult) {}

    BOOL InitInstance() override
    {
        m_log.push_back("init");
        // The timer fires only inside the event loop, so exit code 3 proves that the loop ran and
        // that its result came back from Run.
        if (m_initResult)
            QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
        return m_initResult;
    }
    BOOL OnIdle(LONG lCount) override
    {
        // Repeated idle calls become one entry. Reading back() relies on "init" having been logged
        // first.
        if (m_log.back() != "idle")
            m_log.push_back("idle");
        return CWinApp::OnIdle(lCount);
    }
    int ExitInstance() override
    {
        m_log.push_back("exit");
        return CWinApp::ExitInstance();
    }

    BOOL m_initResult;
    std::vector<std::string> m_log;
};

TEST(WinAppTest, RunIsInitInstanceThenTheEventLoopThenExitInstance)
{
    CRunApp app(TRUE);
    EXPECT_EQ(app.Run(), 3);
    ASSERT_GE(app.m_log.size(), 2u);
    EXPECT_EQ(app.m_log.front(), "init");
    EXPECT_EQ(app.m_log.back(), "exit");
    EXPECT_EQ(AfxGetApp(), &app);
}

TEST(WinAppTest, FailedInitInstanceSkipsTheEventLoop)
{
    CRunApp app(FALSE);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_log, (std::vector<std::string>{"init", "exit"}));
}

TEST(WinAppTest, TitleComesFromTheStringTableAndProfileNeedsARegistryKey)
{
    CWinApp app;
    EXPECT_EQ(app.m_pszAppName, QStringLiteral("Vireon"));
    EXPECT_TRUE(app.GetProfileFilePath().isEmpty());
    // With no profile to read, the default passed in comes back, and the write below reports
    // failure.
    EXPECT_EQ(app.GetProfileInt("General", "UndoSize", 25), 25);
    EXPECT_FALSE(app.WriteProfileInt("General", "UndoSize", 30));
}

} // namespace
