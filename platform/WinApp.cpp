/*
 * Runs the program from start to exit and is the one place to reach its documents, recent files
 * and settings. Run puts the event loop between InitInstance and ExitInstance, and idle passes
 * send a message to the main window and its descendants. Documents go through a manager made on
 * first use, and a successful open feeds the recent list. The settings calls go through
 * WithProfile, which picks the open profile, a temporary one or none, so the registry key must be
 * set before them.
 */
#include "platform/WinApp.h"

#include "platform/CommandLineInfo.h"
#include "platform/DocManager.h"
#include "platform/Document.h"
#include "platform/RecentFileList.h"
#include "platform/IdleDriver.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// Returned by reference so that the constructor and destructor can assign the pointer through it.
CWinApp*& CurrentApp()
{
    static CWinApp* app = nullptr;
    return app;
}

} // namespace

CWinApp* AfxGetApp()
{
    return CurrentApp();
}

QWidget* AfxGetMainWnd()
{
    CWinApp* app = CurrentApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

UINT GetIdleUpdateMessage()
{
    static const UINT message = RegisterPrivateMessage("WM_IDLEUPDATECMDUI");
    return message;
}

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName.isEmpty() ? LoadString(AFX_IDS_APP_TITLE) : appName)
{
    CurrentApp() = this;
    // Both calls need Qt's application object. If it does not exist yet, Run makes them later; if
    // it does, Run repeats them, so InstallCommandDispatch must bear a second call.
    if (QCoreApplication::instance() != nullptr) {
        InstallCommandDispatch();
        GetIdleDriver();
    }
}

// The manager goes before the global pointer is cleared, so AfxGetApp still answers while frames
// and documents are torn down.
CWinApp::~CWinApp()
{
    // The templates destroy the frames they made, then their documents.
    m_pDocManager.reset();
    m_pIdleDriver.reset();
    // An object that a later one has replaced leaves the newer pointer alone.
    if (CurrentApp() == this)
        CurrentApp() = nullptr;
}

CIdleDriver& CWinApp::GetIdleDriver()
{
    if (!m_pIdleDriver)
        m_pIdleDriver = std::make_unique<CIdleDriver>(*this);
    return *m_pIdleDriver;
}

int CWinApp::Run()
{
    InstallCommandDispatch();
    if (InitInstance()) {
        GetIdleDriver().Restart();
        // Tells OnMainWindowDestroyed that there is a loop to end.
        m_bInEventLoop = TRUE;
        m_nExitCode = QCoreApplication::exec();
        m_bInEventLoop = FALSE;
    }
    // Reached after a failed InitInstance too; m_nExitCode is then still 0 unless a derived class
    // set it.
    return ExitInstance();
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        // OnFileNew returns nothing, so success is judged by whether the first template has a
        // document.
        return GetDocManager()->GetFirstTemplate() != nullptr
                       && GetDocManager()->GetFirstTemplate()->GetFirstDoc() != nullptr
                   ? TRUE
                   : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr ? TRUE : FALSE;
    }
    return FALSE;
}

CDocManager* CWinApp::GetDocManager()
{
    if (!m_pDocManager)
        m_pDocManager = std::make_unique<CDocManager>();
    return m_pDocManager.get();
}

void CWinApp::SetDocManager(std::unique_ptr<CDocManager> pDocManager)
{
    // The assignment destroys an earlier manager, so install a custom one before adding templates.
    m_pDocManager = std::move(pDocManager);
}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate)
{
    GetDocManager()->AddDocTemplate(std::move(pTemplate));
}

void CWinApp::OnFileNew()
{
    GetDocManager()->OnFileNew();
}

CDocument* CWinApp::OpenDocumentFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // A path relative to the folder the program was started in is made absolute, so that the
    // document and the recent files keep a path that stays right.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    CDocument* doc = GetDocManager()->OpenDocumentFile(fullPath);
    // The path the document reports is preferred; fullPath stands in when it has none.
    if (doc != nullptr)
        AddToRecentFileList(doc->GetPathName().isEmpty() ? fullPath : doc->GetPathName());
    return doc;
}

BOOL CWinApp::SaveAllModified()
{
    // Tests the member instead of calling GetDocManager, so asking does not create a manager.
    // Without one there is nothing to save, which counts as success.
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}

void CWinApp::CloseAllDocuments()
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments();
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // Dropped first so that a count of 0 leaves no list; the other recent-file methods take null
    // to mean that none is kept.
    m_pRecentFileList.reset();
    if (nMaxMRU == 0)
        return;
    // At most 16 entries are kept: a request for 20 gives 16.
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%1",
                                                          static_cast<int>(std::min<UINT>(nMaxMRU, 16)));
    m_pRecentFileList->ReadList(*this);
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList(*this);
}

void CWinApp::AddToRecentFileList(const QString& path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    // ID_FILE_MRU_FILE1 itself is index 0, and the id two above it is index 2.
    const int index = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_pRecentFileList->GetCount())
        return FALSE;
    // A copy, because opening may reorder the list and the removal below still needs this text.
    const QString path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path) == nullptr) {
        // The open may have moved entries (it did not succeed, so it added nothing): remove
        // the path wherever it is now.
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i)
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                break;
            }
    }
    // TRUE says the command was handled, even when the file did not open.
    return TRUE;
}

void CWinApp::OnMainWindowShown()
{
    m_nCmdShow = -1;
}

void CWinApp::OnMainWindowDestroyed()
{
    // Forgotten first, so that later idle passes and AfxGetMainWnd no longer reach the window. The
    // 0 passed to exit is what exec returns to Run.
    m_pMainWnd = nullptr;
    if (m_bInEventLoop)
        QCoreApplication::exit(0);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_nExitCode;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // One refresh per idle period is enough: count 0 does the work and returns TRUE, count 1 ends
    // it here.
    if (lCount > 0)
        return FALSE;
    if (m_pMainWnd != nullptr) {
        // A handler may close windows; keep only those that still exist.
        QList<QPointer<QWidget>> windows;
        windows << QPointer<QWidget>(m_pMainWnd);
        // The search covers all levels below the main window. The list is complete before the
        // first send, so widgets a handler creates wait for the next pass.
        for (QWidget* child : m_pMainWnd->findChildren<QWidget*>())
            windows << QPointer<QWidget>(child);
        for (const QPointer<QWidget>& window : windows)
            if (window)
                SendMessage(window, GetIdleUpdateMessage(), TRUE, 0);
    }
    return TRUE;
}

BOOL CWinApp::IsIdleMessage(QObject* receiver, QEvent* event)
{
    return GetIdleDriver().IsInputOrPostedMessage(receiver, event);
}

QStringList CWinApp::GetCommandLineArguments() const
{
    QStringList args = QCoreApplication::arguments();
    // The first argument is the program name; removeFirst must not be called on an empty list.
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    ::ParseCommandLine(info, GetCommandLineArguments(), [](const QString& path) { return QFileInfo::exists(path); });
}

void CWinApp::SetRegistryKey(const QString& key)
{
    m_strRegistryKey = key;
}

QString CWinApp::GetProfileFilePath() const
{
    // An empty path is the sign for "no profile" that OpenProfile and WithProfile test.
    if (m_strRegistryKey.isEmpty())
        return QString();
    return ::GetProfileFilePath(m_strRegistryKey, m_pszAppName);
}

void CWinApp::OpenProfile()
{
    m_pProfile.reset();
    const QString path = GetProfileFilePath();
    if (!path.isEmpty())
        m_pProfile = std::make_unique<CProfile>(path);
}

BOOL CWinApp::CloseProfile()
{
    if (!m_pProfile)
        return FALSE;
    // The result is taken before the profile is destroyed, since afterwards it could not be
    // reported.
    const BOOL written = m_pProfile->Sync();
    m_pProfile.reset();
    return written;
}

// Calls fn with the open profile, else with a temporary one, else with null when there is no path.
// The temporary one dies on return, so fn must not keep the pointer. The return type is deduced,
// so this definition must stand above its callers.
template <class Fn> auto CWinApp::WithProfile(Fn fn)
{
    if (m_pProfile)
        return fn(m_pProfile.get());
    const QString path = GetProfileFilePath();
    if (path.isEmpty())
        return fn(static_cast<CProfile*>(nullptr));
    CProfile profile(path);
    return fn(&profile);
}

int CWinApp::GetProfileInt(const char* section, const char* entry, int nDefault)
{
    return WithProfile([&](CProfile* p) { return p ? p->GetProfileInt(section, entry, nDefault) : nDefault; });
}

QString CWinApp::GetProfileString(const char* section, const char* entry, const QString& strDefault)
{
    return WithProfile([&](CProfile* p) { return p ? p->GetProfileString(section, entry, strDefault) : strDefault; });
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, QByteArray& out)
{
    return WithProfile([&](CProfile* p) {
        if (p)
            return p->GetProfileBinary(section, entry, out);
        // Emptied so that a caller who ignores the result does not take old bytes for a stored
        // value.
        out.clear();
        return FALSE;
    });
}

// As in the writers below, FALSE means either that there is no profile path or that the profile
// itself reported failure.
BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int nValue)
{
    return WithProfile([&](CProfile* p) { return p ? p->WriteProfileInt(section, entry, nValue) : FALSE; });
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    return WithProfile([&](CProfile* p) { return p ? p->WriteProfileString(section, entry, value) : FALSE; });
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const QString& value)
{
    return WithProfile([&](CProfile* p) { return p ? p->WriteProfileString(section, entry, value) : FALSE; });
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const QByteArray& value)
{
    return WithProfile([&](CProfile* p) { return p ? p->WriteProfileBinary(section, entry, value) : FALSE; });
}
