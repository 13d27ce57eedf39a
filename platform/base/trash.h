#pragma once

// The shell's side of moving, copying and recycling the user's files: the
// trash (items can be restored from the file manager), renames that never
// replace an existing item, the "file in use" check and the user's
// confirmation before items go to the trash.
//
// On Linux the trash is the freedesktop trash, written by GIO's local file
// system (g_file_trash): items on the home file system go to
// $XDG_DATA_HOME/Trash (files/ with an info/<name>.trashinfo beside, its
// Path= percent-encoded, so that file managers can restore them), items
// elsewhere to the trash folder of their own file system. GLib reads HOME
// and XDG_DATA_HOME once, at its first use: tests point them at a temporary
// tree before the first trash of their process, and a trash whose folders
// no longer match the variables (or a relative XDG_DATA_HOME) is refused.
//
// The confirmation, the in-use check, the rename and the trash itself can be
// replaced by hooks, so that the confirmation and the retries on a file in
// use can be driven from a test, a move across file systems can be forced on
// one disk, and a trash that reports success while the item stays (another
// program recreates it at once) can be played.
// Hooks may be installed from any thread; an empty hook restores the default.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Moves `path` (file, folder or symbolic link itself, also one whose target
// is gone) to the trash. On
// success *trashedPath (when given) is where it now lies. On failure nothing
// has changed and *error (when given) says why.
bool moveToTrash(const QString &path, QString *trashedPath = nullptr, QString *error = nullptr);
using TrashFunction = std::function<bool(const QString &path, QString *trashedPath, QString *error)>;
void setTrashFunction(TrashFunction hook);

// The home trash folder ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash).
QString homeTrashFolder();

// Asks the user whether `paths` may go to the trash; `ownerWindow` is the
// native id of the window the question belongs to, 0 for none. True to go
// on. Without a hook there is nobody to ask (no window layer here) and the
// answer is yes: the trash keeps everything restorable.
using TrashConfirmation = std::function<bool(const QStringList &paths, quintptr ownerWindow)>;
void setTrashConfirmation(TrashConfirmation hook);
bool confirmMoveToTrash(const QStringList &paths, quintptr ownerWindow);

// Whether another program holds `path` open in a way that a copy must wait
// for. The default reports a regular file on which another process or open
// file holds a write lock (fcntl); Linux has no sharing modes beyond that.
using FileInUseCheck = std::function<bool(const QString &path)>;
void setFileInUseCheck(FileInUseCheck hook);
bool isFileInUse(const QString &path);

enum class RenameResult {
    Renamed,      // done
    TargetExists, // `to` exists; nothing changed
    CrossDevice,  // `from` and `to` lie on different file systems; nothing changed
    Failed        // any other failure (missing source, permissions); nothing changed
};

// Renames `from` to `to` without ever replacing an existing `to`, atomically
// where the file system allows it. *error (when given) describes a failure.
using RenameFunction = std::function<RenameResult(const QString &from, const QString &to, QString *error)>;
void setRenameFunction(RenameFunction hook);
RenameResult renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Copies `from` to `to`, which must not exist: a file (with its permission
// bits and times), a symbolic link as a link with the same target text, a
// folder with everything below it (links inside are not followed), a FIFO
// or socket as a new node of that kind. Never replaces anything. On failure
// everything this call created is removed again and *error says why.
bool copyItem(const QString &from, const QString &to, QString *error = nullptr);

// Deletes `path` for good: a file, a link (never its target) or a folder
// with everything below it. Stops at the first entry that cannot be removed;
// what was removed before stays removed.
bool removeItem(const QString &path, QString *error = nullptr);

} // namespace platform
