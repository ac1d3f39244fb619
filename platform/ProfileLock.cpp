/*
 * Wraps a QLockFile so that processes using INI files in the same folder take turns.
 */
#include "platform/ProfileLock.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>

struct CProfileLock::Impl {
    explicit Impl(const QString& path) : file(path) {}
    QLockFile file;
};

QString CProfileLock::LockFilePath(const QString& iniFilePath)
{
    return QFileInfo(iniFilePath).absolutePath() + QStringLiteral("/KVAProfileLockMutex.lock");
}

CProfileLock::CProfileLock(const QString& iniFilePath)
{
    // The folder must exist first, since QLockFile does not create it.
    QDir().mkpath(QFileInfo(iniFilePath).absolutePath());
    m_pImpl = std::make_unique<Impl>(LockFilePath(iniFilePath));
    // No age limit: only a lock whose owner process has died counts as stale.
    m_pImpl->file.setStaleLockTime(0);
    // Waits for another holder, but gives up on other errors; IsLocked tells which.
    m_pImpl->file.lock();
}

CProfileLock::~CProfileLock()
{
    m_pImpl->file.unlock();
}

bool CProfileLock::IsLocked() const
{
    return m_pImpl->file.isLocked();
}
