#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>

// The user identity, application-wide: the name and company stamped into new scenes and
// saves. The Options sheet's Save page edits them.
extern QString g_strUserName;
extern QString g_strUserCompany;

// The name of the real user id's passwd entry, else string 61443 "<anonimous>".
void GetLogonUserName(QString& out);
// The full name of the passwd entry (its GECOS field up to the first comma) and an empty
// company; TRUE only when that name is not empty.
BOOL GetSetupUserInfo(QString& name, QString& company);

// Profile section "User Info", one value per logon name: the user name, "/" and the company.
// With no stored value the setup defaults are taken.
void LoadUserInfo();
void SaveUserInfo();
