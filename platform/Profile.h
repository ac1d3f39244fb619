#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

class QSettings;

// The settings profile: one INI file read and written through QSettings. Sections and keys are
// kept exactly as given (with case and blanks); strings are UTF-8 and come back byte for byte;
// integers are stored as decimal text in the C locale; binary values are byte arrays of any
// length. The file is read when the object is made and written when Sync runs or the object
// is destroyed.
class CProfile {
public:
    explicit CProfile(const QString& filePath);
    ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // A stored text that is not a whole 32-bit number, or a value of another kind, reads as
    // nDefault.
    int GetProfileInt(const char* section, const char* entry, int nDefault) const;
    QString GetProfileString(const char* section, const char* entry, const QString& strDefault = QString()) const;
    // FALSE (and out emptied) when there is no binary value under the key.
    BOOL GetProfileBinary(const char* section, const char* entry, QByteArray& out) const;

    BOOL WriteProfileInt(const char* section, const char* entry, int nValue);
    // A null entry deletes the whole section; a null value deletes the key.
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    BOOL WriteProfileString(const char* section, const char* entry, const QString& value);
    BOOL WriteProfileBinary(const char* section, const char* entry, const QByteArray& value);

    // Writes pending changes to the file; FALSE when the file could not be written.
    BOOL Sync();
    QString GetFilePath() const { return m_strFilePath; }

private:
    QString m_strFilePath;
    std::unique_ptr<QSettings> m_pSettings;
};

// The INI file of a registry key and application title:
// $XDG_CONFIG_HOME/<key>/<title>.ini, with ~/.config when the variable is unset or empty.
QString GetProfileFilePath(const QString& registryKey, const QString& appName);
