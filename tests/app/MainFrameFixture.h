#pragma once

// The main frame tests' fixture: a private profile, the model's globals, an application and a
// document that log the commands reaching them, and a frame built the way the document template
// builds it (create context {document, CPlanView}).

#include "doc/KvaDoc.h"
#include "app/MainFrame.h"
#include "plan/PlanView.h"
#include "platform/HandlerSlot.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/app/FakeSceneLibrary.h"
#include "tests/support/gui/PrivateProfile.h"
#include "tests/support/gui/ProgramFolder.h"
#include "tests/support/gui/RecordingHandler.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace vireon::test {

// A command no production handler takes; the test frame's own table handles it.
inline constexpr UINT kFrameOwnCommand = 33001;
// A command nobody handles.
inline constexpr UINT kNobodysCommand = 33002;

class CLoggingApp : public CWinApp {
public:
    explicit CLoggingApp(CRoutingLog& log) : m_log(log) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        CRoutingEvent& event = m_log.Add({"app", nID, nCode, pHandlerInfo != nullptr, false});
        event.answered = CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return event.answered;
    }
    CRoutingLog& m_log;
};

class CLoggingDoc : public CKvaDoc {
public:
    explicit CLoggingDoc(CRoutingLog& log) : m_log(log) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        CRoutingEvent& event = m_log.Add({"document", nID, nCode, pHandlerInfo != nullptr, false});
        event.answered = CKvaDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return event.answered;
    }
    void SetEditedObject(CPositNode* object) { m_pEditedObject = object; }
    CRoutingLog& m_log;
};

// The frame with one command of its own and a look at the state before the layout step.
class CTestMainFrame : public CMainFrame {
    DECLARE_COMMAND_TABLE()

public:
    void ApplyActiveLayout() override
    {
        m_nViewBeforeLayout = GetCurrentView();
        m_nViewCountBeforeLayout = GetViewCount();
        CMainFrame::ApplyActiveLayout();
    }
    void OnFrameOwn() { ++m_nFrameOwnRuns; }

    int m_nViewBeforeLayout = -2;
    int m_nViewCountBeforeLayout = -1;
    int m_nFrameOwnRuns = 0;
};

class MainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CLoggingApp>(m_log);
        CKvaDoc::s_strGround.clear();
        CKvaDoc::s_strGroundPath.clear();
        m_doc = std::make_unique<CLoggingDoc>(m_log);
        ASSERT_TRUE(m_doc->NewDocument());
        // The galleries show the folders of the private program folder.
        SetDefaultGallerySettings(g_GallerySettings);
    }

    void TearDown() override
    {
        SetFailingCreateId(0);
        if (m_app)
            m_app->m_pMainWnd = nullptr;
        m_frame.reset();
        m_doc.reset();
        m_app.reset();
        for (CGallerySettings& settings : g_GallerySettings) {
            settings = CGallerySettings();
            settings.Bookmark.clear();
        }
    }

    // Builds the frame; FALSE when its creation failed.
    BOOL MakeFrame()
    {
        m_frame = std::make_unique<CTestMainFrame>();
        CCreateContext context;
        context.m_pCurrentDoc = m_doc.get();
        context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
        const BOOL created = m_frame->LoadFrame(IDR_MAINFRAME, &context);
        if (created)
            m_app->m_pMainWnd = m_frame.get();
        return created;
    }

    CTestMainFrame& Frame()
    {
        if (!m_frame) {
            EXPECT_TRUE(MakeFrame());
        }
        return *m_frame;
    }

    // Shows the frame at a fixed size and makes it the active window, so that focus and keys
    // work as on a desktop.
    CTestMainFrame& ShownFrame()
    {
        CTestMainFrame& frame = Frame();
        frame.resize(1280, 800);
        frame.show();
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        frame.RecalcLayout();
        QApplication::processEvents();
        return frame;
    }

    CControlBar* Bar(UINT nID) { return Frame().GetControlBar(nID); }

    // Runs the command the way a menu (code 0) or a key (code 1) does.
    BOOL Run(UINT nID, UINT nCode = CMD_CODE_MENU) { return AfxDispatchCommand(&Frame(), nID, nCode); }

    CPrivateProgramFolder m_programFolder;
    CPrivateProfile m_profile;
    CScopedModelGlobals m_globals;
    CFakeSceneLibrary m_library;
    CRoutingLog m_log;
    std::unique_ptr<CLoggingApp> m_app;
    std::unique_ptr<CLoggingDoc> m_doc;
    std::unique_ptr<CTestMainFrame> m_frame;
};

} // namespace vireon::test
