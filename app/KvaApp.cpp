#include "app/KvaApp.h"

#include "platform/Print.h"
#include "platform/Sound.h"

#include "platform/IdleTask.h"
#include "app/AboutDialog.h"
#include "doc/KvaDoc.h"
#include "app/FrameSettings.h"
#include "app/KvaDocManager.h"
#include "app/MainFrame.h"
#include "app/OptionsDialog.h"
#include "doc/OptionsSheetHook.h"
#include "gallery/GalleryBar.h"
#include "app/PostWizard.h"
#include "app/SplashWnd.h"
#include "app/TipDialog.h"
#include "gallery/GallerySettings.h"
#include "libs/paint/PaintTool.h"
#include "doc/SaveShapeDialog.h"
#include "doc/SceneIoLock.h"
#include "doc/UpdateHint.h"
#include "model/ShapeRecording.h"
#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "model/TextureSearchFolders.h"
#include "plan/Plan.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/DesktopOpen.h"
#include "platform/DocManager.h"
#include "platform/FileDialog.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/ProfileLock.h"
#include "platform/Prompt.h"
#include "platform/RecentFileList.h"
#include "platform/StringTable.h"
#include "platform/base/ProgramDir.h"
#include "platform/base/TickCount.h"
#include "res/resource.h"
#include "renderhost/RenderKitList.h"

#include <QtCore/QEvent>

#include <memory>

namespace {

// The program's texture loader: made once, installed as the process-wide texture cache, and
// kept for the whole process (the registry's end of run stops its thread). It is reached
// through this pointer until the process ends.
CTextureLoader* g_pProgramTextureLoader = nullptr;

void InstallProgramTextureLoader()
{
    // Only while the do-nothing cache holds the role: a cache installed before (a test's)
    // stays.
    if (&GetTextureCache() == &CNullTextureCache::Instance()) {
        if (g_pProgramTextureLoader == nullptr)
            g_pProgramTextureLoader = new CTextureLoader;
        InstallTextureLoader(*g_pProgramTextureLoader);
    }
    if (g_pProgramTextureLoader == nullptr || &GetTextureCache() != g_pProgramTextureLoader)
        return;
    // No gallery bar exists yet: the program folder is the one folder searched.
    g_pProgramTextureLoader->GetSearchFolders().SetProgramFolder(GetProgramDir());
    CTextureLoader* loader = g_pProgramTextureLoader;
    GetRenderKitList().SetEndOfRunHook([loader] { loader->StopThread(); });
}

constexpr DWORD kHelpResourceBit = 0x20000;
constexpr DWORD kHelpMainFrame = 0x20080;
constexpr DWORD kHelpControlBase = 0x50000;
constexpr DWORD kHelpControlBarsTopic = 0x18015;
constexpr DWORD kFirstFrameBarId = 0xE800;
constexpr DWORD kLastFrameBarId = 0xE8FF;
constexpr DWORD kStatusBarId = 0xE801;
constexpr DWORD kLastBarId = ID_BAR_FIRST + 31;

std::vector<CKvaApp::CSettingsStep> DefaultSettingsSteps()
{
    return {
        {"Document", CKvaDoc::LoadSettings, CKvaDoc::SaveSettings},
        {"Tips", LoadTipSettings, SaveTipSettings},
        {"Plan", CPlan::LoadSettings, CPlan::SaveSettings},
        {"Galleries", {}, {}},
        {"3D View", {}, {}},
        {"Render engine",
         [] {
             if (CProfile* profile = AfxGetApp()->GetOpenProfile())
                 GetRenderKitList().LoadRenderSettings(*profile);
         },
         [] {
             if (CProfile* profile = AfxGetApp()->GetOpenProfile())
                 GetRenderKitList().SaveRenderSettings(*profile);
         }},
        {"Texture Mapper", {}, {}},
        {"Paint Bar", {}, {}},
        {"Color Bar", {}, {}},
        {"Layouts",
         [] {
             if (auto* app = dynamic_cast<CKvaApp*>(AfxGetApp()))
                 app->GetLayoutList().LoadLayoutList();
         },
         [] {
             if (auto* app = dynamic_cast<CKvaApp*>(AfxGetApp()))
                 app->GetLayoutList().SaveLayoutList();
         }},
        {"Recent files", [] { AfxGetApp()->LoadStdProfileSettings(4); }, [] { AfxGetApp()->SaveStdProfileSettings(); }},
    };
}

} // namespace

CHelpRequest RemapHelpRequest(DWORD dwData, UINT nCmd)
{
    CHelpRequest request{dwData, nCmd};
    if (request.nCmd == HELP_CONTEXT && (request.dwData & kHelpResourceBit) == 0)
        request.nCmd = HELP_CONTEXTPOPUP;
    if (request.nCmd == HELP_CONTEXT && request.dwData == kHelpMainFrame)
        request = {0, HELP_FINDER};
    if ((request.dwData >> 16) == (kHelpControlBase >> 16)) {
        const DWORD id = request.dwData & 0xFFFF;
        const bool frameBar = id >= kFirstFrameBarId && id <= kLastFrameBarId && id != kStatusBarId;
        const bool viewBar = id >= ID_BAR_FIRST && id <= kLastBarId;
        if (frameBar || viewBar)
            request.dwData = kHelpControlBarsTopic;
    }
    return request;
}

int32_t CKvaApp::s_nWebClassCache = -1;

void CKvaApp::OnFilePrintSetup()
{
    RunPageSetupDialog();
}

int CKvaApp::QueryDesktopOpensWebAddresses()
{
    return 1;
}

BEGIN_COMMAND_TABLE(CKvaApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnAppFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnAppFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, OnRecentFile)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, OnUpdateRecentFileMenu)
    ON_COMMAND_RANGE(ID_HELP_MAKER_PAGE, ID_HELP_PRODUCT_NEWS, OnHelpWebPage)
    ON_UPDATE_COMMAND_UI_RANGE(ID_HELP_MAKER_PAGE, ID_HELP_PRODUCT_NEWS, OnUpdateHelpWebPage)
    ON_UPDATE_COMMAND_UI(ID_HELP_FINDER, OnUpdateHelpContent)
    ON_UPDATE_COMMAND_UI(ID_HELP, OnUpdateHelpContent)
    ON_UPDATE_COMMAND_UI(ID_CONTEXT_HELP, OnUpdateHelpContent)
    ON_UPDATE_COMMAND_UI(ID_DEFAULT_HELP, OnUpdateHelpContent)
    ON_COMMAND(ID_LAYOUT_LIST, OnLayoutList)
    ON_COMMAND(ID_LAYOUT_EXPORT, OnLayoutExport)
    ON_COMMAND_RANGE(ID_LAYOUT_FIRST, ID_LAYOUT_LAST, OnLayoutCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_FIRST, ID_LAYOUT_LAST, OnUpdateLayoutCommand)
    ON_COMMAND_RANGE(ID_LAYOUT_MORE_FIRST, ID_LAYOUT_MORE_LAST, OnLayoutCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_MORE_FIRST, ID_LAYOUT_MORE_LAST, OnUpdateLayoutCommand)
    ON_COMMAND(ID_HELP_TIP_OF_THE_DAY, OnHelpTipOfTheDay)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_TOOLS_OPTIONS, OnToolsOptions)
END_COMMAND_TABLE()

CKvaApp::CKvaApp() : m_settingsSteps(DefaultSettingsSteps())
{
    // The windows' own settings take their places in the order.
    RegisterFrameSettingsSteps(*this);
    // The windows' Properties commands open the Options sheet on their own page.
    OptionsSheetOpener() = [](int nPage) { RunOptionsDialog(nPage); };
    GalleryServices().editProperties = [](int nKind) { RunOptionsDialog(COptionsDialog::kGalleries, nKind); };
    // The picture and texture galleries open their items in the painter.
    GalleryServices().openImage = [](const QString& path, BOOL bTexture, const QString& name, const QString& category) {
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (frame == nullptr)
            return FALSE;
        return frame->m_wndPaintView.OpenImageFile(path, bTexture ? kPaintTexture : kPaintPicture,
                                                   name.isEmpty() ? nullptr : &name,
                                                   category.isEmpty() ? nullptr : &category);
    };
}

CKvaApp::~CKvaApp()
{
    delete g_pSplashWnd;
    OptionsSheetOpener() = nullptr;
    GalleryServices().editProperties = nullptr;
    GalleryServices().openImage = nullptr;
    SetDocManager(nullptr);
    if (GetCurrentUndoManager() == &m_undoLog)
        SetCurrentUndoManager(nullptr);
}

std::unique_ptr<CSingleDocTemplate> CKvaApp::CreateDocTemplate()
{
    return std::make_unique<CSingleDocTemplate>(
        IDR_MAINFRAME, [] { return new CKvaDoc; }, [] { return new CMainFrame; }, RuntimeViewClass<CPlanView>());
}

void CKvaApp::InitProgramDir()
{
    ::InitProgramDir();
}

void CKvaApp::SetSettingsStep(SettingsStep step, std::function<void()> load, std::function<void()> save)
{
    if (step < 0 || static_cast<size_t>(step) >= m_settingsSteps.size())
        return;
    m_settingsSteps[step].load = std::move(load);
    m_settingsSteps[step].save = std::move(save);
}

void CKvaApp::RunSettingsSteps(std::function<void()> CSettingsStep::*half)
{
    const QString path = GetProfileFilePath();
    std::unique_ptr<CProfileLock> lock;
    if (!path.isEmpty())
        lock = std::make_unique<CProfileLock>(path);
    OpenProfile();
    for (const CSettingsStep& step : m_settingsSteps)
        if (step.*half)
            (step.*half)();
    CloseProfile();
}

void CKvaApp::LoadSettings()
{
    RunSettingsSteps(&CSettingsStep::load);
}

void CKvaApp::SaveSettings()
{
    RunSettingsSteps(&CSettingsStep::save);
}

BOOL CKvaApp::InitInstance()
{
    m_bStarted = FALSE;
    InitProgramDir();
    // The render plug-ins come from the program folder.
    if (!GetRenderKitList().ScanRenderKits()) {
        AfxMessageBox(IDS_NO_RENDER_LIBRARY, MB_OK);
        return FALSE;
    }
    ParseCommandLine(m_cmdInfo);
    if (m_cmdInfo.m_bShowSplash) {
        delete g_pSplashWnd;
        new CSplashWnd;  // becomes g_pSplashWnd
    }
    // A start-up that fails from here on takes the splash with it.
    struct CSplashOnFailure {
        const BOOL& bStarted;
        ~CSplashOnFailure()
        {
            if (!bStarted)
                delete g_pSplashWnd;
        }
    } splashOnFailure{m_bStarted};
    // The built-in layouts, for the layout manager to take over.
    RegisterBuiltInLayout(IDR_LAYOUT_FIRST);
    RegisterBuiltInLayout(IDR_LAYOUT_SECOND);
    RegisterBuiltInLayout(IDR_LAYOUT_THIRD);
    SetRegistryKey(QStringLiteral("Morvane"));
    LoadSettings();
    // The render settings choose the kit; without one the views cannot draw.
    if (GetRenderKitList().GetCurrentKit() == nullptr) {
        AfxMessageBox(IDS_NO_RENDER_LIBRARY, MB_OK);
        return FALSE;
    }
    // The texture loader becomes the process-wide texture cache for the run.
    InstallProgramTextureLoader();
    // The scene library gets the texture cache and then the application's undo log.
    if (GetCurrentUndoManager() == nullptr)
        SetCurrentUndoManager(&m_undoLog);
    GetSceneIoLibrary().SetPixbank(&GetTextureCache());
    GetSceneIoLibrary().SetLogger(GetCurrentUndoManager());
    m_bSceneLibrarySet = TRUE;
    // The web poster asks where to post through the program's wizard.
    static CPostWizardService postWizard;
    WpSetWizard(&postWizard);
    // Stopping a shape recording saves it through the New Shape dialog.
    SetShapeRecordingSaver(SaveSelectionAsShape);
    SetDocManager(std::make_unique<CKvaDocManager>());
    AddDocTemplate(CreateDocTemplate());
    // A new scene, or the file named on the command line.
    if (!ProcessShellCommand(m_cmdInfo))
        return FALSE;
    // The shown mark: the settings are saved at the end only after the main window was shown.
    if (m_nCmdShow == SW_SHOWNORMAL)
        m_nCmdShow = -1;
    // Files dropped on the main window open.
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        frame->DragAcceptFiles(TRUE);
    m_bStarted = TRUE;
    return TRUE;
}

void CKvaApp::ReleasePaintingLibrary()
{
    CPaintTool::FreeStaticData();
}

int CKvaApp::ExitInstance()
{
    delete g_pSplashWnd;
    ReleasePaintingLibrary();
    GetSceneIoLibrary().ShutDown();
    WpSetWizard(nullptr);
    CancelShapeRecording();
    SetShapeRecordingSaver(nullptr);
    if (m_nCmdShow == -1)
        SaveSettings();
    if (GetCurrentUndoManager() == &m_undoLog) {
        // The document goes before the log it records into.
        CloseAllDocuments();
        SetCurrentUndoManager(nullptr);
    }
    const int code = CWinApp::ExitInstance();
    // The main window is gone and the Qt application still exists: no sound outlives this.
    SoundShutdown();
    return m_bStarted ? code : kStartupFailedExitCode;
}

void CKvaApp::OnAppFileNew()
{
    OnFileNew();
}

void CKvaApp::OnAppFileOpen()
{
    CFileDialog dialog(TRUE, QStringLiteral("wrl"), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       LoadString(IDS_OPEN_SCENE_FILTER));
    if (dialog.DoModal() != IDOK || dialog.GetPathName().isEmpty())
        return;
    OpenDocumentFile(dialog.GetPathName());
}

void CKvaApp::OnAppExit()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->close();
}

BOOL CKvaApp::OnRecentFile(UINT nID)
{
    return OnOpenRecentFile(nID);
}

void CKvaApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    CRecentFileList* list = GetRecentFileList();
    if (list == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (pCmdUI->m_nID == ID_FILE_MRU_FILE1) {
        list->UpdateMenu(pCmdUI);
        return;
    }
    pCmdUI->Enable(static_cast<int>(pCmdUI->m_nID - ID_FILE_MRU_FILE1) < list->GetCount());
}

void CKvaApp::OnHelpWebPage(UINT nID)
{
    const QUrl address(LoadString(nID == ID_HELP_PRODUCT_NEWS ? IDS_PRODUCT_URL : IDS_MAKER_URL));
    OpenDesktopUrl(address);
}

void CKvaApp::OnUpdateHelpWebPage(CCmdUI* pCmdUI)
{
    if (pCmdUI->m_element == CCmdUI::Element::MenuItem || s_nWebClassCache == -1)
        s_nWebClassCache = QueryDesktopOpensWebAddresses() != 0 ? 1 : 0;
    pCmdUI->Enable(s_nWebClassCache == 1);
}

void CKvaApp::OnUpdateHelpContent(CCmdUI* pCmdUI)
{
    // No help content ships yet.
    pCmdUI->Enable(FALSE);
}

void CKvaApp::WinHelp(DWORD dwData, UINT nCmd)
{
    m_lastHelpRequest = RemapHelpRequest(dwData, nCmd);
}

BOOL CKvaApp::OnIdle(LONG lCount)
{
    // The framework's idle work (command states of bars and panes) goes first.
    if (CWinApp::OnIdle(lCount))
        return TRUE;
    // The splash's time is over: it goes, and the tip of the day follows.
    if (g_pSplashWnd != nullptr && GetTickCount64() >= g_dwSplashEndTick) {
        delete g_pSplashWnd;
        if (g_bTipOnStartUp) {
            CTipDialog dialog(m_pMainWnd);
            dialog.DoModal();
        }
        return TRUE;
    }
    // The display changed so that another render engine fits better: asked once per change.
    CRenderKitList& kits = GetRenderKitList();
    if (kits.GetRecommendedKit() != nullptr && kits.GetCurrentKit() != kits.GetRecommendedKit()) {
        if (AfxMessageBox(IDS_RESET_RENDER_ENGINE, MB_YESNO) == IDYES && kits.SelectRenderKit(kits.GetRecommendedKit())) {
            if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd)) {
                frame->RefreshGalleryPreviews();
                if (auto* doc = dynamic_cast<CKvaDoc*>(frame->GetActiveDocument()))
                    doc->UpdateAllViewsEx(nullptr, kHintRenderEngine, nullptr);
            }
        }
        kits.SetRecommendedKit(kits.GetCurrentKit());
        return TRUE;
    }
    // A gallery folder's drive could not be reached: the user may make it ready and retry.
    if (g_bGalleryDriveNotReady) {
        while (g_bGalleryDriveNotReady && AfxMessageBox(IDS_DEVICE_NOT_READY, MB_RETRYCANCEL) == IDRETRY) {
            g_bGalleryDriveNotReady = FALSE;
            if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
                frame->ReapplyGallerySettings();
        }
        g_bGalleryDriveNotReady = FALSE;
        return TRUE;
    }
    // One step of the next idle task.
    return RunIdleTasks();
}

void CKvaApp::OnHelpTipOfTheDay()
{
    CTipDialog dialog(m_pMainWnd);
    dialog.DoModal();
}

void CKvaApp::OnToolsOptions()
{
    RunOptionsDialog(COptionsDialog::kAllPages);
}

void CKvaApp::OnAppAbout()
{
    CAboutDialog dialog(m_pMainWnd);
    dialog.DoModal();
}

BOOL CKvaApp::IsIdleMessage(QObject* receiver, QEvent* event)
{
    const int type = static_cast<int>(event->type());
    if (event->type() == QEvent::Timer || IsPrivateMessage(type))
        return FALSE;
    return CWinApp::IsIdleMessage(receiver, event);
}
