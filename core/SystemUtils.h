#pragma once

// System, shell and file helpers that the whole main program calls: starting
// programs, showing files in the file manager, the clipboard, creating
// folders, writing a file, choosing the file system for user data, power-off
// permission, the screen and work-area geometry.
//
// None of them keeps state or throws; each reports success by its result.
// Outside text (paths, parameters) is never handed to a shell: programs are
// started with an argument list through platform/base/process.h, and a path that
// begins with "-" is never taken as an option by the started program.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// Result codes of shellExecute (the numbers callers have always compared
// against; 0 is success).
enum ShellExecuteError : int {
    ShellExecuteOk = 0,
    ShellExecuteFileNotFound = 2,     // the file or program does not exist
    ShellExecuteAccessDenied = 5,     // it exists but may not be run or opened
    ShellExecuteBadArguments = 87,    // empty file, or parameters that do not parse
    ShellExecuteNoAssociation = 1155, // no program could be started to open it
    ShellExecuteCancelled = 1223,     // the user declined to start it; nothing ran
};

// Result codes of makeDirectoryTree: 0 when at least one folder was made, 1
// when every folder existed already, otherwise a negative error code of the
// form 0x8007xxxx (the low word a system error number, see
// makeDirectoryTreeError) or 0x80004005 for an unknown failure.
constexpr qint32 DirectoryTreeCreated = 0;
constexpr qint32 DirectoryTreeExisted = 1;
constexpr qint32 DirectoryTreeFailed = qint32(0x80004005u);
// The error code for a system error number (2 not found, 3 path not found,
// 5 access denied, 19 write-protected, 112 disk full, 206 name too long,
// 267 not a folder); 0 gives DirectoryTreeFailed.
constexpr qint32 makeDirectoryTreeError(quint32 win32Error)
{
    return win32Error == 0 ? DirectoryTreeFailed : qint32(0x80070000u | (win32Error & 0xFFFFu));
}

// ---- processes, shell and clipboard ---------------------------------------

// Splits a command line into program and arguments the way such lines have
// always been written: blanks separate, double quotes group (an empty pair
// is an empty argument), and inside quotes "" or \" stands for one quote.
// Nothing is expanded: "$HOME", "*" and ";" stay as they are.
QStringList splitCommandLine(const QString &commandLine);

// Opens `file` the way a double click would: an executable program (or a
// bare program name found on the search path) is run with `parameters` as
// its arguments (split by splitCommandLine, never through a shell), an
// application entry (.desktop) is launched with the parameters as its files
// through startLauncher (untrusted ones only after the user said yes),
// anything else (a document, a folder, a URL, a special item) is opened with
// its default application. Returns ShellExecuteOk or an error code.
int shellExecute(const QString &file, const QString &parameters = QString());

// Starts the application launcher (a .desktop file) `path` with `files`
// given to its Exec line's field codes (platform::shellOpenWith: %f/%u once
// per file, %F/%U all files, argument lists, never a shell). A launcher that
// is not trusted (platform::isTrustedLauncher: it may have arrived by
// download or copy) never starts silently: the launcher trust question is
// asked first, and on yes the launcher is marked trusted (the owner's execute
// bit) and starts; on no, without a question, or off the GUI thread nothing
// runs and the result is ShellExecuteCancelled. Otherwise ShellExecuteOk,
// ShellExecuteFileNotFound for a missing file, or ShellExecuteNoAssociation
// when the entry has no usable Exec line or its program could not start.
// Every caller that starts a launcher (shellExecute, drops onto a launcher)
// goes through here.
int startLauncher(const QString &path, const QStringList &files = {});

// The question asked before an untrusted launcher starts: true when the user
// trusts `launcherPath` and wants it started. The program installs a message
// box; tests install a recorder. An empty function removes the question, and
// untrusted launchers then never start.
using LauncherTrustQuestion = std::function<bool(const QString &launcherPath)>;
void setLauncherTrustQuestion(LauncherTrustQuestion question);

// Starts a whole command line detached (program and arguments split by
// splitCommandLine, no shell). A first attempt runs in the current folder;
// when it fails a second one runs in `workingFolder` (when given). False for
// an empty command line or when neither start worked.
bool startDetachedProcess(const QString &commandLine, const QString &workingFolder = QString());

// Opens a folder (or a file with its default application) in the file
// manager. Special items ("::{CLSID}" names of the trash, the computer and the
// home folder) open their own places. False when nothing could be started.
bool openInExplorer(const QString &path);

// Shows the folder that holds the file `path` with the file selected; for a
// folder, opens that folder. False for a missing path or when no file manager
// could be reached.
bool openFolderAndSelect(const QString &path);

// Puts `text` on the clipboard. False for a null text, without a GUI
// application, when called off the GUI thread, or when the clipboard did not
// take the text.
bool setClipboardText(const QString &text);

// ---- files, folders and file systems --------------------------------------

// Writes `bytes` to `path` through writeFileAtomically (core/AtomicFile.h):
// either the new content is complete on the disk or the old file stays as it
// was. True only when every byte was written and the file was put in place;
// a failure is logged with its reason.
bool writeFile(const QString &path, const QByteArray &bytes);

// Creates every missing folder of the folder path `path` (the whole path is a
// folder). Stops at the first folder it cannot create and leaves the folders
// already made. See the result codes above.
qint32 makeDirectoryTree(const QString &path);

// Creates every missing folder up to the last "/" of `path`; the text after
// it is not created, so a file path creates the file's folders. False for an
// empty path or when a folder could not be created.
bool makeDirectories(const QString &path);

// The root of the file system that holds the absolute path `path` (its mount
// point with a trailing "/", such as "/" or "/media/data/"); the empty text
// for an empty or relative path.
QString driveRoot(const QString &path);

// The root (mount point with a trailing "/") of the local, disk-backed,
// writable, non-removable file system with the most free space; ties keep
// the earlier mount, a file system without free space is never chosen. The
// empty text when there is none (callers then choose a folder of their own,
// such as the home folder).
QString largestFixedDrive();

// ---- system -----------------------------------------------------------------

// Whether this session may power the machine off (asked of the login
// manager; nothing is changed). Callers call it before a power action as a
// check; the power action itself reports its own failure.
bool enableShutdownPrivilege();

// True on the desktop systems this program runs on: the newer window and
// hot-key behaviour (no always-on-top workaround, the desktop-peek key) applies.
bool isWindows10OrLater();

// The version text of an installed .NET Framework 4 for a `Release` number
// ("4.8" for 528040 ...); the empty text below 378389.
QString dotNetVersionForRelease(qint64 release);

// Whether the .NET Framework 4 runtime is installed: the setup keys under
// HKLM "SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full" (then "...\Client")
// give the version text; the runtime itself must be present as a file. The
// version text (when `version` is not null) is set in both cases, empty when
// no setup key was found.
bool dotNetFramework4Installed(QString *version = nullptr);

// The primary screen's (else the first screen's) available geometry when
// `available` is set, its full geometry otherwise; a null QRect without any
// screen or GUI application.
QRect screenGeometry(bool available);

// The primary screen's available geometry in the screen's own coordinates
// (the screen's top-left corner is 0, 0); a null QRect when either rectangle
// is invalid.
QRect workAreaRelativeToScreen();
