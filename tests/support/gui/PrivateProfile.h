#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// A profile folder of the test's own: while it lives, XDG_CONFIG_HOME points at a new empty
// folder, so that the settings a test writes never reach the user's real profile nor the next
// test. The previous value comes back when it goes.
class CPrivateProfile {
public:
    CPrivateProfile();
    ~CPrivateProfile();
    CPrivateProfile(const CPrivateProfile&) = delete;
    CPrivateProfile& operator=(const CPrivateProfile&) = delete;

    QString Folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
};
