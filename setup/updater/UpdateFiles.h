#pragma once

// File helpers of the update engine.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// The file's MD5 as 32 upper-case hexadecimal digits; empty when the file
// is missing or cannot be read.
QByteArray FileMd5OrEmpty(const QString &path);

// Creates every missing folder of `folder` (a final "/" is optional); false
// at the first one that cannot be made.
bool CreateFolderTree(const QString &folder);

// Moves `from` to `to`, replacing a file (or link) at `to`: a rename on one
// file system; across file systems a copy beside `to` that is then renamed
// into place, after which `from` is removed. False when nothing moved; `to`
// may then already be gone when it had to be replaced.
bool MoveFileReplacing(const QString &from, const QString &to);

// The permission bits a file installed at `destination` gets: those of the
// file it replaces; for a new file those of the download, with the execute
// bits added (wherever it may be read) when `content` is an ELF executable
// or shared library or a script that starts with "#!".
QFileDevice::Permissions InstalledPermissions(const QString &content, const QString &destination);
// Gives the downloaded file `content` the bits of InstalledPermissions
// before it is moved into place, so that the file appears complete.
bool PrepareInstalledPermissions(const QString &content, const QString &destination);

// The name of a shell-extension library at the top of the install folder
// ("NorvoMenuShellExtension*.so", no folder part, letter case ignored).
bool IsTopLevelShellExtension(const QString &name);
