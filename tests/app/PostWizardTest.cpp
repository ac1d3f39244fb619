// The posting wizard on its own: Back and Next between its pages, Cancel while the upload runs
// (the dialog stays until the worker ended), and the failed file with the server's answer.
#include "app/PostWizard.h"

#include "doc/PublishDialog.h"
#include "res/resource.h"
#include "tests/support/LoopbackDavServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vireon::test {
namespace {

// Runs the posting wizard modally against a loopback server, with a script playing the user. SetUp
// lays out a small folder to upload and points the publish dialog's static address at the server.
// Each test sets the server's rule first and then calls RunWizard, whose action clicks through the
// pages. The outcome is checked both in the text of the result page and in the code the service
// returns.
class PostWizardTest : public testing::Test, protected CTempFolder {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Path("post/Barn"));
        // Each file holds the 4 bytes of "data", so the wizard's total is 3 x 4 = 12 bytes.
        for (const char* name : {"a.htm", "b.wrl", "c.png"})
            std::ofstream(Path("post/Barn") / name) << "data";
        CPublishDialog::s_strPostUrl = QString::fromStdString(m_server.Url());
        CPublishDialog::s_strPostUser.clear();
    }
    int32_t RunWizard(CScriptedDialogs::Action action)
    {
        CScriptedDialogs dialogs;
        // The action must be queued before Run, which returns only once the dialog has ended.
        dialogs.Expect(IDD_POST_WIZARD, std::move(action));
        CPostWizardService service;
        return service.Run(nullptr, {Path("post").string()});
    }

    CLoopbackDavServer m_server;
};

TEST_F(PostWizardTest, CancelWaitsForTheWorker)
{
    // The delay keeps the upload running long enough for Cancel to arrive in the middle of it; the
    // 0 does not make a request fail.
    m_server.SetRule([](const CLoopbackDavServer::Request&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return 0;
    });
    const int32_t result = RunWizard([](CDialog& dialog) {
        auto& wizard = static_cast<CPostWizard&>(dialog);
        EXPECT_EQ(GetDlgItemText(dialog, IDC_POST_URL).left(7), QStringLiteral("http://"));
        EXPECT_FALSE(IsDlgItemEnabled(dialog, IDC_POST_BACK));
        ClickDlgButton(dialog, IDC_POST_NEXT);
        EXPECT_EQ(GetDlgItemText(dialog, IDC_POST_TOTAL), QStringLiteral("3 files, 12 bytes in all"));
        ClickDlgButton(dialog, IDC_POST_BACK);
        EXPECT_EQ(wizard.GetPage(), CPostWizard::kSitePage);
        ClickDlgButton(dialog, IDC_POST_NEXT);
        // The first Next leads to the totals page again, the second starts the upload.
        ClickDlgButton(dialog, IDC_POST_NEXT);
        EXPECT_TRUE(wizard.IsPosting());
        ClickDlgButton(dialog, IDCANCEL);
        // The dialog stays while the transfer ends.
        EXPECT_FALSE(dialog.IsEnded());
        EXPECT_TRUE(WaitFor([&] { return wizard.GetPage() == CPostWizard::kResultPage; }));
        EXPECT_FALSE(wizard.IsPosting());
        EXPECT_EQ(GetDlgItemText(dialog, IDC_POST_RESULT), QStringLiteral("Posting was cancelled."));
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    // The dialog was closed with IDOK, yet the service reports the cancelled upload.
    EXPECT_EQ(result, kWpCancelled);
    EXPECT_LT(m_server.Files().size(), 3u);
}

TEST_F(PostWizardTest, TellsTheFileThatFailed)
{
    m_server.SetRule([](const CLoopbackDavServer::Request& request) {
        // Only c.png is refused, so the message has to name that file and not simply the first one
        // sent.
        return request.path.find("c.png") != std::string::npos ? 507 : 0;
    });
    const int32_t result = RunWizard([](CDialog& dialog) {
        auto& wizard = static_cast<CPostWizard&>(dialog);
        ClickDlgButton(dialog, IDC_POST_NEXT);
        ClickDlgButton(dialog, IDC_POST_NEXT);
        EXPECT_TRUE(WaitFor([&] { return wizard.GetPage() == CPostWizard::kResultPage; }));
        EXPECT_EQ(GetDlgItemText(dialog, IDC_POST_RESULT),
                  QStringLiteral("The file Barn/c.png could not be sent:\nThe server answered HTTP 507."));
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    EXPECT_EQ(result, kWpFileFailed);
}

} // namespace
} // namespace vireon::test
