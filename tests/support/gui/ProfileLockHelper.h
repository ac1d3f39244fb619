#pragma once

#include <QtCore/QString>

#include <memory>

class QProcess;

// A second process that holds the profile lock: the GUI test program started again in helper
// mode. "hold" takes the lock, writes <ini>.held, waits for the test to write <ini>.go, waits
// holdMs more, writes <ini>.releasing and lets go; "die" takes the lock, writes <ini>.held and
// ends without letting go.
std::unique_ptr<QProcess> StartProfileLockHelper(const QString& iniPath, const char* mode, int holdMs = 0);

// Waits until the helper wrote <ini>.held; false after timeoutMs.
bool WaitForHelperLock(const QString& iniPath, int timeoutMs = 10000);

// Run by the GUI test main when the program was started in helper mode: returns the exit code,
// or -1 when the program is not in helper mode.
int RunProfileLockHelperIfAsked();
