#pragma once

#include "app/KvaCommandLineInfo.h"
#include "app/LayoutList.h"
#include "model/UndoManager.h"
#include "platform/DesktopOpen.h"
#include "platform/WinApp.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCmdUI;
class CSingleDocTemplate;

// Help commands of the old help engine, as the frame and the views ask for them.
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
inline constexpr UINT HELP_FINDER = 0x000B;

struct CHelpRequest {
    DWORD dwData = 0;
    UINT nCmd = 0;
    bool operator==(const CHelpRequest&) const = default;
};

// The context-help remap, applied before the help engine is asked:
// - a context request whose help id lacks the resource bit 0x20000 becomes a pop-up request;
// - a context request for the main frame's resource (0x20080) becomes the help finder with 0;
// - help for a control (high word 5) that is a control bar 0xE800-0xE8FF other than the status
//   bar 0xE801, or a bar 39000-39031, becomes the topic 0x18015 of the control bars.
CHelpRequest RemapHelpRequest(DWORD dwData, UINT nCmd);

// The program's application object: the start-up sequence, the program folder, the command
// line, the settings with their fixed order under the profile lock, the idle pass, the
// application's commands (New, Open, the recent files, Exit, the Help items) and exit.
class CKvaApp : public CWinApp {
    DECLARE_COMMAND_TABLE()

public:
    // The most built-in layouts the layout manager keeps.
    static constexpr size_t kMaxLayouts = CLayoutList::kMaxBuiltIn;
    // The exit code of a run whose start-up failed.
    static constexpr int kStartupFailedExitCode = 1;

    // The settings steps in their fixed order; load and save run them in this same order.
    enum SettingsStep {
        kDocumentSettings,   // section "General" with the user identity, Add Text and publish settings
        kTipSettings,
        kPlanSettings,       // section "Plan"
        kGallerySettings,    // the six gallery sections and default folders
        kWorldViewSettings,  // section "3D View"
        kRenderSettings,     // the render engine
        kTilingSettings,     // section "Texture Mapper"
        kPaintBarSettings,   // section "Paint Bar"
        kColorBarSettings,   // section "Color Bar"
        kLayoutList,         // section "Layouts"
        kStdProfileSettings, // the recent-file list of 4 entries
        kSettingsStepCount,
    };

    // One named step: its load and save halves; an empty half does nothing.
    struct CSettingsStep {
        const char* name = "";
        std::function<void()> load;
        std::function<void()> save;
    };

    CKvaApp();
    // The document and the frame go before the undo log they use.
    ~CKvaApp() override;

    // Computes the program folder from the executable. Tests override it to point the program
    // folder at a folder of their own.
    virtual void InitProgramDir();

    // Each runs every step's load (save) half in the fixed order, inside the profile lock and
    // with the profile file read at the start and written at the end.
    void LoadSettings();
    void SaveSettings();

    // Each module fills its own step.
    void SetSettingsStep(SettingsStep step, std::function<void()> load, std::function<void()> save);
    std::vector<CSettingsStep>& GetSettingsSteps() { return m_settingsSteps; }

    // The start-up sequence: program folder, render plug-ins, command line, splash flag,
    // built-in layouts, registry key, settings, texture cache, scene library, document
    // template, shell command, the shown mark and dropped files. FALSE ends the run.
    BOOL InitInstance() override;
    // Releases the painting library, shuts the scene library down and, when the main window
    // was shown (show command -1), saves the settings. Safe after a start-up that failed
    // anywhere. Returns 0 after a normal run, kStartupFailedExitCode after a failed start-up.
    int ExitInstance() override;

    // Registers a built-in layout with the layout manager; skipped when kMaxLayouts are there.
    void RegisterBuiltInLayout(UINT nID) { m_layoutList.RegisterBuiltInLayout(nID); }
    const std::vector<UINT>& GetBuiltInLayouts() const { return m_layoutList.GetBuiltInLayouts(); }
    // The layout manager of the run.
    CLayoutList& GetLayoutList() { return m_layoutList; }

    // The context-help remap, then the help engine (there is no help content yet: the request
    // is only kept).
    virtual void WinHelp(DWORD dwData, UINT nCmd);
    const CHelpRequest& GetLastHelpRequest() const { return m_lastHelpRequest; }

    // The web-class cache of the Help web items: -1 before the first answer, then 1 or 0.
    static int32_t s_nWebClassCache;
    // Whether the desktop can open web addresses. There is no query for that on Linux; it
    // answers 1.
    static int QueryDesktopOpensWebAddresses();

    // The application's undo log, handed to the scene library at start-up.
    CUndoManager& GetUndoLog() { return m_undoLog; }

    // The first that applies ends the pass: the framework's idle work; the splash's end with
    // the tip of the day; the render engine question; the drive-not-ready question; the next
    // idle task's step.
    BOOL OnIdle(LONG lCount) override;
    // Timer ticks and private messages leave idle processing where it was.
    BOOL IsIdleMessage(QObject* receiver, QEvent* event) override;

    CKvaCommandLineInfo m_cmdInfo;

protected:
    // The template 128: CKvaDoc, CMainFrame, CPlanView. Tests give their own classes.
    virtual std::unique_ptr<CSingleDocTemplate> CreateDocTemplate();
    // Releases the painting library's shared data (CPaintTool::FreeStaticData).
    virtual void ReleasePaintingLibrary();

    void OnAppFileOpen();
    // File > Print Setup: the printer, paper and orientation the print dialog starts from.
    void OnFilePrintSetup();
    void OnAppFileNew();
    void OnAppExit();
    BOOL OnRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnHelpWebPage(UINT nID);
    void OnUpdateHelpWebPage(CCmdUI* pCmdUI);
    void OnUpdateHelpContent(CCmdUI* pCmdUI);
    // The Layout menu: Layouts dialog, the export of the arrangement, the layout items.
    void OnLayoutList();
    void OnLayoutExport();
    void OnLayoutCommand(UINT nID);
    void OnUpdateLayoutCommand(CCmdUI* pCmdUI);
    void OnHelpTipOfTheDay();
    void OnAppAbout();
    // Tools > Options: the Options sheet with all its pages.
    void OnToolsOptions();

private:
    // Runs one half of every step inside the profile lock, between opening and closing the
    // profile.
    void RunSettingsSteps(std::function<void()> CSettingsStep::*half);

    std::vector<CSettingsStep> m_settingsSteps;
    CLayoutList m_layoutList;
    CUndoManager m_undoLog;
    CHelpRequest m_lastHelpRequest;
    BOOL m_bStarted = FALSE;
    BOOL m_bSceneLibrarySet = FALSE;
};
