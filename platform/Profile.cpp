/*
 * Keeps typed settings in an INI file, each value under a "section/entry" key. Integers go in as
 * decimal text and binary data as byte arrays, and every getter checks the stored kind before it
 * converts. A value of the wrong kind therefore counts as absent instead of being coerced. Writers
 * change the QSettings object and report whether its file is writable; Sync reports whether the
 * writing itself worked.
 */
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QVariant>

#include <charconv>
#include <climits>

namespace {

QString KeyOf(const char* section, const char* entry)
{
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(entry);
}

bool IsText(const QVariant& value)
{
    return value.isValid() && value.typeId() == QMetaType::QString;
}

} // namespace

CProfile::CProfile(const QString& filePath)
    : m_strFilePath(filePath), m_pSettings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

CProfile::~CProfile()
{
    // The outcome is dropped here, so a caller that must know whether the save worked calls Sync
    // first.
    m_pSettings->sync();
}

int CProfile::GetProfileInt(const char* section, const char* entry, int nDefault) const
{
    const QVariant value = m_pSettings->value(KeyOf(section, entry));
    if (!IsText(value))
        return nDefault;
    const QByteArray text = value.toString().toUtf8();
    int number = 0;
    const char* begin = text.constData();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, number);
    // The whole text must be used up: "12x" stops at the x and "99999999999" is out of range, so
    // both give nDefault, while "-5" reads as -5.
    if (error != std::errc() || stop != end || text.isEmpty())
        return nDefault;
    return number;
}

QString CProfile::GetProfileString(const char* section, const char* entry, const QString& strDefault) const
{
    const QVariant value = m_pSettings->value(KeyOf(section, entry));
    return IsText(value) ? value.toString() : strDefault;
}

BOOL CProfile::GetProfileBinary(const char* section, const char* entry, QByteArray& out) const
{
    const QVariant value = m_pSettings->value(KeyOf(section, entry));
    if (!value.isValid() || value.typeId() != QMetaType::QByteArray) {
        out.clear();
        return FALSE;
    }
    out = value.toByteArray();
    return TRUE;
}

BOOL CProfile::WriteProfileInt(const char* section, const char* entry, int nValue)
{
    char digits[16];
    // The longest 32-bit value, -2147483648, takes 11 characters. to_chars adds no terminating
    // null, so the length comes from stop.
    const auto [stop, error] = std::to_chars(digits, digits + sizeof digits, nValue);
    if (error != std::errc())
        return FALSE;
    // Stored as text, not as an int, because GetProfileInt accepts only strings.
    m_pSettings->setValue(KeyOf(section, entry), QString::fromLatin1(digits, static_cast<qsizetype>(stop - digits)));
    return m_pSettings->isWritable();
}

BOOL CProfile::WriteProfileString(const char* section, const char* entry, const char* value)
{
    if (entry == nullptr) {
        // Removing a group name takes every key below it along.
        m_pSettings->remove(QString::fromUtf8(section));
        return m_pSettings->isWritable();
    }
    if (value == nullptr) {
        m_pSettings->remove(KeyOf(section, entry));
        return m_pSettings->isWritable();
    }
    return WriteProfileString(section, entry, QString::fromUtf8(value));
}

BOOL CProfile::WriteProfileString(const char* section, const char* entry, const QString& value)
{
    // Passes a null entry on to the overload that deletes the section. A null QString value,
    // unlike a null char pointer, does not delete the key.
    if (entry == nullptr)
        return WriteProfileString(section, nullptr, static_cast<const char*>(nullptr));
    m_pSettings->setValue(KeyOf(section, entry), value);
    return m_pSettings->isWritable();
}

BOOL CProfile::WriteProfileBinary(const char* section, const char* entry, const QByteArray& value)
{
    m_pSettings->setValue(KeyOf(section, entry), value);
    return m_pSettings->isWritable();
}

BOOL CProfile::Sync()
{
    m_pSettings->sync();
    return m_pSettings->status() == QSettings::NoError;
}

QString GetProfileFilePath(const QString& registryKey, const QString& appName)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + registryKey + QLatin1Char('/') + appName + QStringLiteral(".ini");
}
