#pragma once

// Puts the folder-background menu into the file managers the user has, and
// takes it out again. Registration writes, for each installed file manager
// (its program on PATH), the files HookFiles.h and ThunarActions.h make,
// and records what it wrote in a list of its own:
//
//   <data home>/norvo/folder-menu-hooks.json
//     "files":   [{"path": absolute path, "md5": hex MD5 of the content written}]
//     "folders": [folders it created, parents first]
//     "thunar":  {"path": uca.xml, "ids": [unique ids added], "created": true
//                 when the file did not exist before}
//
// Unregistration removes what the list names and nothing else: a file only
// while it still holds what was written (a file the user changed stays),
// the suite's actions of uca.xml by their ids, uca.xml itself only when it
// was made for them and holds nothing else, and the folders it created once
// they are empty. Without a list that can be read (lost, or damaged) the
// suite's files are known by what they hold: every hook file carries
// kHookMarkerLine (HookFiles.h) and the places a registration writes to are
// known, so the files there that hold the marker go, with the menu icon and
// the suite's actions of uca.xml (the folders stay). A file that exists but
// is not the suite's is never overwritten. Every file is written through
// the atomic writer; a uca.xml that cannot be read is left as it is.

#include <QString>

namespace shellext {

// The user's folders the file managers read: "data" ($XDG_DATA_HOME, else
// ~/.local/share) and "config" ($XDG_CONFIG_HOME, else ~/.config).
enum class UserFolder { Data, Config };
QString userFolder(UserFolder folder);

// The folder-menu command beside the library at `libraryPath`.
QString folderMenuCommandBeside(const QString &libraryPath);

// How far installFileManagerHooks got: every hook written (also when no
// file manager is installed), some of them, or none of those wanted.
enum class HookInstall { Complete, Partial, Nothing };

// Replaces the hooks of an earlier registration with hooks that run
// `commandPath`; a hook that cannot be written (or whose place holds a
// file that is not the suite's) is left out and the others stay. No hook
// is written when the command is not an executable file.
HookInstall installFileManagerHooks(const QString &commandPath);
// Removes what the last installFileManagerHooks wrote; true when nothing
// of it is left (but what the user changed) or nothing was written.
bool removeFileManagerHooks();

// The record's path.
QString fileManagerHooksRecordPath();

} // namespace shellext
