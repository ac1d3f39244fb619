#pragma once

#include "app/KvaCommandLineInfo.h"
#include "platform/WinApp.h"

#include <functional>
#include <vector>

// The program's application object (first part): the program folder, the command line, the
// settings with their fixed order under the profile lock, and the idle pass.
class CKvaApp : public CWinApp {
public:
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

    // The start-up steps built so far: program folder, command line, registry key, settings.
    BOOL InitInstance() override;
    // Saves the settings when the main window was shown (show command -1).
    int ExitInstance() override;

    // The framework's idle work first; then the next idle task's step.
    BOOL OnIdle(LONG lCount) override;
    // Timer ticks and private messages leave idle processing where it was.
    BOOL IsIdleMessage(QObject* receiver, QEvent* event) override;

    CKvaCommandLineInfo m_cmdInfo;

private:
    std::vector<CSettingsStep> m_settingsSteps;
};
