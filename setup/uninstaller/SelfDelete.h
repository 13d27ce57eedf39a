#pragma once

// After the user leaves the finished page the uninstaller removes its own
// file, and its folder once nothing else is left in it, when it has ended:
// ScheduleSelfDelete starts the uninstaller's program again, detached and
// with an argument list (never through a command interpreter):
//   Uninstall --remove-after-exit <pid>
// That helper waits (at most kSelfDeleteWaitMs) for process <pid> to end,
// then deletes the program file it runs from and removes that file's
// folder when it is empty. It touches nothing else.

#include <QString>
#include <QStringList>

constexpr char kSelfDeleteOption[] = "--remove-after-exit";
constexpr int kSelfDeleteWaitMs = 60000;

// Starts the helper for the running process; true when it started.
bool ScheduleSelfDelete(const QString &uninstallerPath);
// The helper; `arguments` without the program name. Its exit code.
int RunSelfDeleteHelper(const QStringList &arguments);
