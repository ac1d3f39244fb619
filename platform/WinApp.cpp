#include "platform/WinApp.h"

#include "platform/CommandLineInfo.h"
#include "platform/IdleDriver.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace {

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
    if (QCoreApplication::instance() != nullptr) {
        InstallCommandDispatch();
        GetIdleDriver();
    }
}

CWinApp::~CWinApp()
{
    m_pIdleDriver.reset();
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
        m_nExitCode = QCoreApplication::exec();
    }
    return ExitInstance();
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
    if (lCount > 0)
        return FALSE;
    if (m_pMainWnd != nullptr) {
        // A handler may close windows; keep only those that still exist.
        QList<QPointer<QWidget>> windows;
        windows << QPointer<QWidget>(m_pMainWnd);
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

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    ::ParseCommandLine(info, args, [](const QString& path) { return QFileInfo::exists(path); });
}

void CWinApp::SetRegistryKey(const QString& key)
{
    m_strRegistryKey = key;
}

QString CWinApp::GetProfileFilePath() const
{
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
    const BOOL written = m_pProfile->Sync();
    m_pProfile.reset();
    return written;
}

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
        out.clear();
        return FALSE;
    });
}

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
