/*
 * Keeps the user's name and company in two globals, loaded from and saved to the profile under the
 * logon name. Where nothing is stored, the system's passwd entry supplies the name.
 */
#include "doc/UserInfo.h"

#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString g_strUserName;
QString g_strUserCompany;

namespace {

constexpr const char* kSection = "User Info";

// The passwd entry of the real user id; false when there is none.
bool ReadPasswdEntry(QString& name, QString& gecos)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit; 16384 bytes are tried then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // ERANGE means the buffer is too small. It doubles until the entry fits or it reaches 1 MiB:
    // from 16384, at most six times.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (result == nullptr)
        return false;
    name = QString::fromLocal8Bit(entry.pw_name ? entry.pw_name : "");
    gecos = QString::fromLocal8Bit(entry.pw_gecos ? entry.pw_gecos : "");
    return true;
}

} // namespace

void GetLogonUserName(QString& out)
{
    QString name;
    QString gecos;
    if (ReadPasswdEntry(name, gecos) && !name.isEmpty()) {
        out = name;
        return;
    }
    out = LoadString(IDS_ANONYMOUS_LOGON);
}

BOOL GetSetupUserInfo(QString& name, QString& company)
{
    QString logon;
    QString gecos;
    if (!ReadPasswdEntry(logon, gecos))
        return FALSE;
    // "Full Name,Room 12" gives "Full Name".
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    if (fullName.isEmpty())
        return FALSE;
    name = fullName;
    company.clear();
    return TRUE;
}

void LoadUserInfo()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    QString logon;
    GetLogonUserName(logon);
    const QString value = app->GetProfileString(kSection, logon.toUtf8().constData());
    if (value.isEmpty()) {
        // When this finds no name either, both globals keep their values.
        GetSetupUserInfo(g_strUserName, g_strUserCompany);
        return;
    }
    // The last slash separates, so the name may contain some: "A/B/Firm" gives "A/B" and "Firm".
    // Without a slash only the name is replaced.
    const qsizetype slash = value.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        g_strUserName = value;
        return;
    }
    g_strUserName = value.left(slash);
    g_strUserCompany = value.mid(slash + 1);
}

void SaveUserInfo()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    QString logon;
    GetLogonUserName(logon);
    app->WriteProfileString(kSection, logon.toUtf8().constData(), g_strUserName + QLatin1Char('/') + g_strUserCompany);
}
