#pragma once

// Single directory entries as the desktop lists them: shortcuts and their
// targets, and an entry's attributes.
//
// A shortcut here is a symbolic link or a launcher, a freedesktop desktop
// entry file ("*.desktop"): an application launcher (Type=Application)
// points at the program its Exec line starts, a link (Type=Link) at its URL.
// An entry is hidden when its name begins with ".".
//
// Everything here keeps no state and may be called from any thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// True for a launcher file name ("*.desktop", any case).
bool isLauncherName(const QString &fileName);

// The target of a shortcut: the absolute target of a symbolic link (also
// when it does not exist); for a launcher the program of its Exec line (an
// absolute path, or the program found on the search path) or the local path
// of its URL (other URLs as they stand). Empty when `path` is no shortcut or
// its target cannot be made out (a launcher without Exec, a program that is
// not installed).
QString shortcutTarget(const QString &path);

// Whether a launcher may start without asking first, the way freedesktop
// file managers tell a trusted launcher: one of the applications menu (below
// a folder of QStandardPaths::ApplicationsLocation, where packages and the
// user's own programs install them), or a file that belongs to the user and
// carries the owner's execute bit. A launcher that arrived by download or
// copy has neither. Symbolic links are followed; false for anything that is
// not a regular file.
bool isTrustedLauncher(const QString &path);

// Marks a launcher as trusted: gives the file's owner the execute bit (the
// other permission bits stay). False when the bit could not be set.
bool markLauncherTrusted(const QString &path);

// The value of `key` in the [Desktop Entry] group of a desktop entry file,
// as DesktopEntry::value reads it (trimmed, string escapes undone); empty
// when the file, the group or the key is missing. Localised keys
// ("Name[de]") are other keys. Files above 1 MiB are not read.
QString desktopEntryValue(const QString &file, const QString &key);
// The same for several keys in one reading of the file; a missing key has
// no entry, a key written twice keeps its first value.
QHash<QString, QString> desktopEntryValues(const QString &file, const QStringList &keys);

enum class EntryAttributes {
    NotFound,   // neither the entry nor, possibly, its folder exists
    Unreadable, // the attributes could not be read for another reason
    Visible,
    Hidden,
};

// The attributes of the entry itself (a symbolic link is not followed).
EntryAttributes entryAttributes(const QString &path);

// One entry of a folder listing, as the folder holds it (a symbolic link is
// not followed: its target is for the caller to look at).
struct DirectoryEntry
{
    enum Kind { File, Folder, SymLink, Other };
    QString name; // file name, no folder
    Kind kind = Other;
    qint64 size = 0;         // bytes (a link's own size for a symbolic link)
    qint64 modifiedMs = 0;   // last modification, milliseconds since the epoch
    bool executable = false; // an execute bit for the owner, group or others
    quint64 inode = 0;       // the entry's inode number
    quint64 device = 0;      // the file system that holds it (st_dev)
};

// The entry at `path` itself (a symbolic link is not followed); false when
// its attributes cannot be read (*out untouched).
bool readEntry(const QString &path, DirectoryEntry *out);

// Calls `visit` for every entry of `folder` but "." and "..", hidden ones
// too, in the folder's own order, reading each entry's attributes relative to
// the open folder (one system call per entry, no walk of the whole path).
// Stops when `visit` returns false. False when the folder cannot be opened;
// an entry whose attributes cannot be read is passed as Other.
bool listDirectory(const QString &folder, const std::function<bool(const DirectoryEntry &)> &visit);

} // namespace platform
