#include "app/KvaApp.h"

#include "app/IdleTask.h"
#include "app/KvaDoc.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/ProfileLock.h"
#include "platform/base/ProgramDir.h"

#include <QtCore/QEvent>

#include <memory>

namespace {

std::vector<CKvaApp::CSettingsStep> DefaultSettingsSteps()
{
    return {
        {"Document", CKvaDoc::LoadSettings, CKvaDoc::SaveSettings},
        {"Tips", {}, {}},
        {"Plan", {}, {}},
        {"Galleries", {}, {}},
        {"3D View", {}, {}},
        {"Render engine", {}, {}},
        {"Texture Mapper", {}, {}},
        {"Paint Bar", {}, {}},
        {"Color Bar", {}, {}},
        {"Layouts", {}, {}},
        {"Recent files", {}, {}},
    };
}

} // namespace

CKvaApp::CKvaApp() : m_settingsSteps(DefaultSettingsSteps())
{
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

void CKvaApp::LoadSettings()
{
    const QString path = GetProfileFilePath();
    std::unique_ptr<CProfileLock> lock;
    if (!path.isEmpty())
        lock = std::make_unique<CProfileLock>(path);
    OpenProfile();
    for (const CSettingsStep& step : m_settingsSteps)
        if (step.load)
            step.load();
    CloseProfile();
}

void CKvaApp::SaveSettings()
{
    const QString path = GetProfileFilePath();
    std::unique_ptr<CProfileLock> lock;
    if (!path.isEmpty())
        lock = std::make_unique<CProfileLock>(path);
    OpenProfile();
    for (const CSettingsStep& step : m_settingsSteps)
        if (step.save)
            step.save();
    CloseProfile();
}

BOOL CKvaApp::InitInstance()
{
    InitProgramDir();
    ParseCommandLine(m_cmdInfo);
    SetRegistryKey(QStringLiteral("Morvane"));
    LoadSettings();
    return TRUE;
}

int CKvaApp::ExitInstance()
{
    if (m_nCmdShow == -1)
        SaveSettings();
    return CWinApp::ExitInstance();
}

BOOL CKvaApp::OnIdle(LONG lCount)
{
    // 1. The framework's idle work (command states of bars and panes).
    if (CWinApp::OnIdle(lCount))
        return TRUE;
    // 2. Closing the splash window and offering the tip of the day,
    // 3. the render engine question and
    // 4. the drive-not-ready question come here, in this order, with their subjects.
    // 5. One step of the next idle task.
    return RunIdleTasks();
}

BOOL CKvaApp::IsIdleMessage(QObject* receiver, QEvent* event)
{
    const int type = static_cast<int>(event->type());
    if (event->type() == QEvent::Timer || IsPrivateMessage(type))
        return FALSE;
    return CWinApp::IsIdleMessage(receiver, event);
}
