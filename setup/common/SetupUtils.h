#pragma once

// Free helpers of the setup programs: system facts, text conversion,
// finding and stopping processes (always by the full path of their
// executable), asking the main program to quit, folders, the newest
// shell-extension library, the desktop icons, files and folders, MD5.
// None of them keeps state, shows a message or writes a log; failures show
// only in the results.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/base/comserver.h"

// ---- system ------------------------------------------------------------------

// "major.minor" of the running system's version (the kernel here); empty
// when it cannot be read. *server is set to false (no server editions here)
// when the version was read.
QString GetWindowsVersion(bool *server);
// True on a 64-bit system.
bool IsOs64Bit();

QByteArray WideToUtf8(const QString &text);
QString Utf8ToWide(const QByteArray &bytes);

// ---- processes -------------------------------------------------------------------

// The first running process (the caller excluded) whose executable is
// `executablePath`; false when none runs.
bool FindProcessIdByPath(const QString &executablePath, qint64 *pid);
// Ends the process that runs `folder`/`exeName` (never the caller and never
// a program of the same name elsewhere) and waits up to 4000 ms for it to
// be gone.
void KillProcessByPath(const QString &exeName, const QString &folder);
// Whether process `pid` runs (one that ended and waits to be reaped does not).
bool IsProcessRunning(qint64 pid);
// True once process `pid` has ended; checks every 50 ms for at most
// `timeoutMs` (0: checks once).
bool WaitForProcessEnd(qint64 pid, int timeoutMs);
// Sends the quit request (WM_COPYDATA, dwData 0x11223344, no data) to every
// published top-level window of process `pid`; each send waits for the
// window's answer, at most kQuitRequestTimeoutMs. Always true.
bool RequestMainProgramQuit(qint64 pid);
constexpr quint32 kQuitRequestId = 0x11223344u;
constexpr int kQuitRequestTimeoutMs = 10000;
// Posts WM_QUIT to every window of class `className` titled `title`; true
// when at least one post was delivered.
bool PostQuitToWindow(const QString &className, const QString &title);

// ---- folders and names ---------------------------------------------------------------

// The temporary folder with a trailing "/"; empty when it does not exist.
QString GetTempFolder();
// The running program's folder, without a trailing "/".
QString GetExeFolder();
// folder + "/" (unless present) + "norvo"; empty for an empty folder.
QString MakeMainProgramPath(const QString &folder);

// The extension's file names and the newest of them (platform/base/comserver.h).
using platform::CompareDigitGroups;
using platform::FindNewestShellExtensionDll;
using platform::ParseDigitGroups;
using platform::ShellExtensionStem;
using platform::ShellExtensionSuffix;

// Shows the desktop's icon view again where the desktop has one.
void ShowDesktopIcons();

// ---- files ---------------------------------------------------------------------------

// Creates every folder before each "/" of `path` from the left; the text
// after the last "/" is not created (a folder path ends with "/"). The
// root of an absolute path always exists. False at the first failure.
bool CreateDirectoryTree(const QString &path);
// The parts after and before the last "/"; both empty without one.
QString FileNameOfPath(const QString &path);
QString FolderOfPath(const QString &path);
// The file's bytes; empty when it cannot be read or is larger than
// kMaxReadSize.
QByteArray ReadFileToString(const QString &path);
constexpr qint64 kMaxReadSize = qint64(1) << 32;
// Replaces the file atomically with `bytes` (a temporary file beside it,
// then a rename); true when every byte was written and the file is in place.
bool WriteStringToFile(const QString &path, const QByteArray &bytes);
// Empties and removes `folder`: sub-folders are emptied and removed, files
// are deleted unless hidden (a name that begins with "."). Symbolic links
// are removed as links and never followed, so nothing outside `folder` is
// touched; a `folder` that is itself a link is left alone. A folder path
// of fewer than 4 characters is not emptied (only removed when empty).
// Failures are ignored; what cannot be removed stays.
void DeleteFolderRecursive(const QString &folder);
// The updater's 600 x 400 window rectangle centred on a screen of `screen`
// pixels (left and top not below 0); the no-argument form uses the primary
// screen.
QRect CenteredWindowRect(const QSize &screen);
QRect CenteredWindowRect();
// 32 upper-case hexadecimal digits of the file's MD5; empty when it cannot
// be read.
QByteArray FileMd5Hex(const QString &path);
