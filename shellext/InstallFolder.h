#pragma once

// Where the suite is installed, as the extension learns it: the value
// AppPath of HKEY_CURRENT_USER "Software\Norvo", which the installer writes.
// Programs are started only by their full path in a folder that passes
// usableInstallFolder(); without one nothing is started (never a bare name
// looked up on the search path).

#include <QString>

namespace shellext {

// The program files in the install folder.
constexpr const char kMainProgramFile[] = "norvo";
constexpr const char kSearchProgramFile[] = "norvoSearch";

// AppPath as stored (a text value), or empty when it is missing.
QString ReadInstallPath();
// `appPath` as a folder to start programs from: an absolute path of a folder
// that holds the main program as an executable file, cleaned and without a
// trailing separator; empty when it is anything else.
QString usableInstallFolder(const QString &appPath);
// usableInstallFolder(ReadInstallPath()).
QString installFolder();

// The full path of `file` in the install folder; empty without one.
QString programPath(const QString &file);
// programPath(kMainProgramFile).
QString MakeProgramPath();

// [Desktop] Enable of the install folder's config/settings.ini, default
// "true": the organiser is on only when the value is "true" ignoring case.
// Without a usable install folder it counts as on, the default.
bool isOrganiserEnabled();
// The main program runs from the install folder (compared by the full path
// of its executable) as this user and, where the login sessions are known,
// in this session; false without an install folder.
bool isMainProgramRunning();

} // namespace shellext
