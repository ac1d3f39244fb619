/*
 * Lets a test compete for the profile lock with a real second process. The test starts its own
 * executable with three environment variables set, and the child's main sees them and plays the
 * helper. From then on the two meet only through marker files beside the ini file, whose existence
 * is the signal.
 */
#include "tests/support/gui/ProfileLockHelper.h"

#include "platform/Profile.h"
#include "platform/ProfileLock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <unistd.h>

namespace {

constexpr const char* kIniVariable = "VIREON_PROFILE_LOCK_HELPER_INI";
constexpr const char* kModeVariable = "VIREON_PROFILE_LOCK_HELPER_MODE";
constexpr const char* kHoldVariable = "VIREON_PROFILE_LOCK_HELPER_HOLD_MS";

void Touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

std::unique_ptr<QProcess> StartProfileLockHelper(const QString& iniPath, const char* mode, int holdMs)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kIniVariable, iniPath);
    environment.insert(kModeVariable, QString::fromLatin1(mode));
    environment.insert(kHoldVariable, QString::number(holdMs));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The filter excludes every test, so the child could run none even if it went past the helper
    // check.
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=-*")});
    return process;
}

bool WaitForHelperLock(const QString& iniPath, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(iniPath + QStringLiteral(".held"))) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

int RunProfileLockHelperIfAsked()
{
    const QString ini = qEnvironmentVariable(kIniVariable);
    if (ini.isEmpty())
        return -1;
    const QString mode = qEnvironmentVariable(kModeVariable);
    auto* lock = new CProfileLock(ini);
    Touch(ini + QStringLiteral(".held"));
    // _exit runs no destructors, so the lock is never released by this process.
    if (mode == QLatin1String("die"))
        _exit(0);  // the lock file stays behind, as after a crash
    // Hold on until the test says go (it has checked that the lock is held), then a little more.
    QElapsedTimer timer;
    timer.start();
    // The 10 s limit lets the child go on and end even if the test never writes its marker.
    while (!QFileInfo::exists(ini + QStringLiteral(".go")) && timer.elapsed() < 10000)
        QThread::msleep(5);
    QThread::msleep(static_cast<unsigned long>(qEnvironmentVariableIntValue(kHoldVariable)));
    // Written before the lock is released, so whoever obtains the lock afterwards can already find
    // the marker.
    Touch(ini + QStringLiteral(".releasing"));
    delete lock;
    return 0;
}
