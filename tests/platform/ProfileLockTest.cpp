/*
 * Checks that a profile lock is held for the lifetime of its CProfileLock, using a second
 * QLockFile on the same path as the rival, and that a lock file left by an ended process does not
 * block the next one.
 */
#include "platform/ProfileLock.h"
#include "tests/support/gui/ProfileLockHelper.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProfileLockTest, CreatesTheFolderAndHoldsTheLockFile)
{
    QTemporaryDir dir;
    // The subfolder does not exist yet, so taking the lock has to create it.
    const QString ini = dir.path() + QStringLiteral("/Morvane/Vireon.ini");
    {
        CProfileLock lock(ini);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Morvane/KVAProfileLockMutex.lock")));
        QLockFile other(CProfileLock::LockFilePath(ini));
        EXPECT_FALSE(other.tryLock(0));
    }
    QLockFile other(CProfileLock::LockFilePath(ini));
    EXPECT_TRUE(other.tryLock(0));
}

TEST(ProfileLockTest, LockOfADeadProcessIsTakenOverAtOnce)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/Morvane/Vireon.ini");
    auto helper = StartProfileLockHelper(ini, "die");
    // Seeing the lock held before the helper ends proves that the file found afterwards is a
    // leftover.
    ASSERT_TRUE(WaitForHelperLock(ini));
    ASSERT_TRUE(helper->waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(CProfileLock::LockFilePath(ini)));

    QElapsedTimer timer;
    timer.start();
    CProfileLock lock(ini);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_LT(timer.elapsed(), 2000);
}

} // namespace
