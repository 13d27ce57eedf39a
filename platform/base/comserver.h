#pragma once

// In-process servers (the shell extension): a shared library with the
// exports "DllRegisterServer" and "DllUnregisterServer" (no arguments, an
// HRESULT as a signed 32-bit integer), loaded and asked to register or
// unregister itself. On Linux the library is loaded with dlopen; the
// registration it writes goes through the registry layer (registry.h).

#include <QList>
#include <QString>

namespace platform {

constexpr qint32 kHResultOk = 0;
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND): the library cannot be loaded.
constexpr qint32 kHResultModuleNotFound = qint32(0x8007007Eu);
// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND): it lacks the export.
constexpr qint32 kHResultProcNotFound = qint32(0x8007007Fu);

// Loads `modulePath` (it stays loaded) and calls its registration export; the export's
// result, or one of the two codes above. *detail (when given) says what
// went wrong.
qint32 callServerRegistration(const QString &modulePath, bool unregister, QString *detail = nullptr);

// Whether the shell extension is registered: the folder-background handler
// key of the classes hive, "Directory\Background\shellex\ContextMenuHandlers\NorvoMenu",
// holds its class id as a plain string, compared without regard to case.
// The one answer for the settings switch and the updater alike.
bool IsShellExtensionRegistered();

// The values of the runs of ASCII digits in `name`, left to right
// ("NorvoMenuShellExtension_1.10.2.so" gives 1, 10, 2). A run too large for
// 64 bits counts as the largest value.
QList<qint64> ParseDigitGroups(const QString &name);
// Negative, 0 or positive: the first differing position decides, then the
// longer list is the greater.
int CompareDigitGroups(const QList<qint64> &a, const QList<qint64> &b);
// The shell extension's file names: "NorvoMenuShellExtension[...].so".
QString ShellExtensionStem();
QString ShellExtensionSuffix();
// The file name (without folder) of the newest shell-extension library in
// `folder`: names that begin with ShellExtensionStem() and end with
// ShellExtensionSuffix() (both ignoring case), compared by their digit
// groups; of equal ones the first by name. Empty when none qualifies or the
// folder cannot be listed. Folders never qualify. The one answer for the
// settings switch, the updater and the uninstaller alike.
QString FindNewestShellExtensionDll(const QString &folder);

} // namespace platform
