#pragma once

#include <QtCore/QString>

#include <memory>

// Holds the cross-process profile lock ("KVAProfileLockMutex.lock" beside the INI file) for
// the object's lifetime; the folder is created when missing. The wait has no time limit. A
// lock left by a process that no longer runs is taken over at once; there is no age limit, so
// a slow save is never broken into.
class CProfileLock {
public:
    explicit CProfileLock(const QString& iniFilePath);
    ~CProfileLock();
    CProfileLock(const CProfileLock&) = delete;
    CProfileLock& operator=(const CProfileLock&) = delete;

    bool IsLocked() const;
    static QString LockFilePath(const QString& iniFilePath);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
