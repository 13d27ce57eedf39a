#pragma once

// The message box that asks before a launcher of untrusted origin starts
// (startLauncher in core/SystemUtils.h): the question, the launcher's name
// and file as the detail, "信任并启动" and "取消", with "取消" as the default
// button so that Enter never starts it.

#include <QString>

// Whether the user trusts `launcherPath` and wants it started (asks now).
bool askToTrustLauncher(const QString &launcherPath);

// Makes askToTrustLauncher the program's launcher trust question.
void installLauncherTrustPrompt();
