/*
 * Runs the real application inside a test process: Start builds it from the given arguments and
 * calls InitInstance, Run and MakeEdits drive it, and Finish calls ExitInstance and destroys it.
 * The frame and application overrides append entries to one process-wide log, and so does the
 * recording scene library while a test has it installed, so a test can compare the order of steps
 * taken by different objects. The log and the static switches outlive a test, which is why SetUp
 * resets them before each one. TearDown also handles a test that ended without calling Finish.
 */
#include "tests/app/ShellFixture.h"

#include "doc/WriteSceneFile.h"
#include "libs/sceneio/SceneIo.h"
#include "gallery/GallerySettings.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "plan/PlanView.h"
#include "platform/CmdTarget.h"
#include "platform/base/ProgramDir.h"
#include "platform/base/TickCount.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace vireon::test {

std::vector<std::string>& ShellLog()
{
    static std::vector<std::string> log;
    return log;
}

BOOL CShellFrame::PainterSaveModified()
{
    ShellLog().push_back("painter");
    // The base class is not called: the answer comes from the static alone, so a test can make the
    // painter refuse.
    return s_painterAnswer;
}

void CShellFrame::ReapplyGallerySettings()
{
    // The base runs first so that the flag forced below has the last word. With s_nDriveStaysAway
    // at 2, two calls leave the flag TRUE and the third leaves what the base found.
    CMainFrame::ReapplyGallerySettings();
    if (s_nDriveStaysAway > 0) {
        --s_nDriveStaysAway;
        g_bGalleryDriveNotReady = TRUE;
    }
}

void CShellFrame::StoreActiveLayout()
{
    ShellLog().push_back("layout");
    CMainFrame::StoreActiveLayout();
}

void CShellFrame::StopSounds()
{
    ShellLog().push_back("sounds");
    CMainFrame::StopSounds();
}

int CHintCounter::Count(int hint) const
{
    return static_cast<int>(std::count(m_hints.begin(), m_hints.end(), hint));
}

CShellApp::CShellApp(QStringList args)
    : m_args(std::move(args)), m_programDir(QCoreApplication::applicationDirPath().toStdString() + "/")
{
}

void CShellApp::InitProgramDir()
{
    SetProgramDir(m_programDir);
}

CKvaDoc* CShellApp::Doc() const
{
    // Null is a normal answer here: there may be no document manager, no template or, after a
    // failed start, no document.
    CSingleDocTemplate* pTemplate = m_pDocManager ? m_pDocManager->GetFirstTemplate() : nullptr;
    return pTemplate != nullptr ? dynamic_cast<CKvaDoc*>(pTemplate->GetFirstDoc()) : nullptr;
}

CShellFrame* CShellApp::Frame() const
{
    return dynamic_cast<CShellFrame*>(m_pMainWnd);
}

std::unique_ptr<CSingleDocTemplate> CShellApp::CreateDocTemplate()
{
    return std::make_unique<CSingleDocTemplate>(
        IDR_MAINFRAME, [] { return new CKvaDoc; }, [] { return new CShellFrame; }, RuntimeViewClass<CPlanView>());
}

void CShellApp::ReleasePaintingLibrary()
{
    ShellLog().push_back("painting library");
}

namespace {

// The table's lambdas capture nothing, so the library they forward to is kept here. It must be set
// before the table is installed.
const CSceneIoLibrary* g_pPassedOn = nullptr;

const CSceneIoLibrary kRecordingLibrary = {
    [](CSceneNode* node, const char* path, SceneParseCallback callback) {
        ShellLog().push_back(std::string("read ") + path);
        return g_pPassedOn->ReadScene(node, path, callback);
    },
    [](const CSceneNode* node, const char* path, uint32_t flags) {
        ShellLog().push_back(std::string("write ") + path);
        return g_pPassedOn->WriteScene(node, path, flags);
    },
    [](CTextureCache* cache) {
        ShellLog().push_back(cache == &GetTextureCache() ? "pixbank: the process cache" : "pixbank: another");
        g_pPassedOn->SetPixbank(cache);
    },
    [](CUndoManager* undo) {
        // The null test comes first so that a null argument is not logged as the undo log when
        // there is no current manager either.
        ShellLog().push_back(undo != nullptr && undo == GetCurrentUndoManager() ? "logger: the undo log" : "logger: other");
        g_pPassedOn->SetLogger(undo);
    },
    [] {
        ShellLog().push_back("shut down");
        g_pPassedOn->ShutDown();
    },
};

} // namespace

CRecordingSceneLibrary::CRecordingSceneLibrary() : m_pPrevious(SetSceneIoLibrary(nullptr))
{
    // Copied once, after the initialiser has taken out any installed library, so the copy is of
    // what is used when none is installed. It is static because g_pPassedOn may point to it.
    static const CSceneIoLibrary real = GetSceneIoLibrary();
    g_pPassedOn = m_pPrevious != nullptr ? m_pPrevious : &real;
    SetSceneIoLibrary(&kRecordingLibrary);
}

CRecordingSceneLibrary::~CRecordingSceneLibrary()
{
    SetSceneIoLibrary(m_pPrevious);
}

void ShellTest::SetUp()
{
    // The clock stands still unless a test moves it, so the splash stays until a test asks.
    SetTickCountForTesting(0);
    ShellLog().clear();
    CShellFrame::s_painterAnswer = TRUE;
    CShellFrame::s_nDriveStaysAway = 0;
    CKvaDoc::s_strGround.clear();
    CKvaDoc::s_strGroundPath.clear();
    CKvaApp::s_nWebClassCache = -1;
}

void ShellTest::TearDown()
{
    m_app.reset();
    // A test that ends without ExitInstance leaves its texture cache, which goes with the test,
    // installed as the scene library's: later tests of the same process read with the process
    // cache again.
    SIOSetPixbank(nullptr);
    // No event loop runs between tests, so widgets handed to deleteLater are destroyed here by
    // delivering their events directly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetTickCountForTesting(std::nullopt);
}

BOOL ShellTest::Start(QStringList args)
{
    m_app = std::make_unique<CShellApp>(std::move(args));
    // Has to come between construction and InitInstance, which needs the private folder in place
    // of the constructor's default.
    m_app->m_programDir = m_programFolder.ProgramDir();
    return m_app->InitInstance();
}

int ShellTest::Finish()
{
    const int code = m_app->ExitInstance();
    m_app.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

void ShellTest::WriteScene(const std::string& name, bool bCompressed)
{
    CGroupNode scene;
    Link(&scene, MakeNamedPosit("Tower"));
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(WriteSceneFile(&scene, Path(name).c_str(), bCompressed ? 4u : 0u), 0);
}

BOOL ShellTest::Run(UINT nID, UINT nCount)
{
    return AfxDispatchCommand(m_app->Frame(), nID, CMD_CODE_MENU, nCount);
}

void ShellTest::MakeEdits(int nCount, uint32_t nameId)
{
    CKvaDoc* doc = m_app->Doc();
    // Each edit has a group of its own, so the count equals the undo steps added: MakeEdits(3)
    // adds Edit0, Edit1 and Edit2 as three steps and sends three hints.
    for (int i = 0; i < nCount; ++i) {
        GetCurrentUndoManager()->BeginGroup(nameId);
        AddChild(doc->GetSceneRoot(), MakeNamedPosit(("Edit" + std::to_string(i)).c_str()));
        GetCurrentUndoManager()->EndGroup();
        doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    }
}

} // namespace vireon::test
