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
// they are empty. A file that exists but is not the suite's is never
// overwritten. Every file is written through the atomic writer; a uca.xml
// that cannot be read is left as it is.

#include <QString>

namespace shellext {

// The user's folders the file managers read: "data" ($XDG_DATA_HOME, else
// ~/.local/share) and "config" ($XDG_CONFIG_HOME, else ~/.config).
enum class UserFolder { Data, Config };
QString userFolder(UserFolder folder);

// The folder-menu command beside the library at `libraryPath`.
QString folderMenuCommandBeside(const QString &libraryPath);

// Replaces the hooks of an earlier registration with hooks that run
// `commandPath`; false when any could not be written (the others stay).
// Nothing is written when the command is not an executable file.
bool installFileManagerHooks(const QString &commandPath);
// Removes what the last installFileManagerHooks wrote; true when nothing
// of it is left or nothing was written.
bool removeFileManagerHooks();

// The record's path.
QString fileManagerHooksRecordPath();

} // namespace shellext
