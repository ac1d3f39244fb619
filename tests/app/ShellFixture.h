#pragma once

// The program shell's tests run start-up as main() does: the Qt application on the offscreen
// platform, a private config folder, the scripted prompts, and an application whose command
// line, program folder, frame class and painting-library release a test sets.

#include "app/KvaApp.h"
#include "doc/KvaDoc.h"
#include "app/MainFrame.h"
#include "doc/SceneIoLock.h"
#include "platform/DocManager.h"
#include "platform/View.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/PrivateProfile.h"
#include "tests/support/gui/ProgramFolder.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vireon::test {

// What the shell did, in order: closing steps, exit steps, scene library calls.
std::vector<std::string>& ShellLog();

// The main frame with its stand-in closing steps recorded; the painter's answer is settable.
class CShellFrame : public CMainFrame {
public:
    static inline BOOL s_painterAnswer = TRUE;
    // How many more re-applies of the gallery settings find the drive still not ready.
    static inline int s_nDriveStaysAway = 0;

    void ReapplyGallerySettings() override;

protected:
    BOOL PainterSaveModified() override;
    void StoreActiveLayout() override;
    void StopSounds() override;
};

// A view that counts the hints it receives (kept in the document's view list).
class CHintCounter : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void*) override { m_hints.push_back(static_cast<int>(lHint)); }
    int Count(int hint) const;
    std::vector<int> m_hints;
};

class CShellApp : public CKvaApp {
public:
    explicit CShellApp(QStringList args = {});

    void InitProgramDir() override;
    QStringList GetCommandLineArguments() const override { return m_args; }

    CKvaDoc* Doc() const;
    CShellFrame* Frame() const;

    QStringList m_args;
    std::string m_programDir;

protected:
    std::unique_ptr<CSingleDocTemplate> CreateDocTemplate() override;
    void ReleasePaintingLibrary() override;
};

// The scene library with every call recorded in ShellLog() and passed on to the real one.
class CRecordingSceneLibrary {
public:
    CRecordingSceneLibrary();
    ~CRecordingSceneLibrary();

private:
    const CSceneIoLibrary* m_pPrevious;
};

class ShellTest : public testing::Test, protected CTempFolder {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the application with these arguments and runs its start-up.
    BOOL Start(QStringList args = {});
    // The application's end: ExitInstance, then the application goes.
    int Finish();

    QString IniPath() const { return m_profile.Folder() + QStringLiteral("/Morvane/Vireon.ini"); }
    QString QPath(const std::string& name) const { return QString::fromStdString(Path(name).string()); }
    // A scene file written by the real library: plain, or compressed with bCompressed.
    void WriteScene(const std::string& name, bool bCompressed = false);
    // Runs a command through the frame's routing, as a menu does.
    BOOL Run(UINT nID, UINT nCount = 0);
    // Makes three edits in three named groups, each announced with hint 1.
    void MakeEdits(int nCount = 3, uint32_t nameId = 61221);

    CPrivateProgramFolder m_programFolder;
    CPrivateProfile m_profile;
    CScopedModelGlobals m_globals;
    CScriptedPrompts m_prompts;
    std::unique_ptr<CShellApp> m_app;
};

} // namespace vireon::test
