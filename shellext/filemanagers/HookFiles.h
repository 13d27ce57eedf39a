#pragma once

// The files that put the folder-background menu into each file manager,
// as each reads them. Every entry calls the folder-menu command (installed
// beside the extension library) with the entry's offset and the folder the
// file manager fills in, so the command runs it through the registered
// handler exactly as the extension's menu does; the Python extensions ask
// the command for the whole menu each time it opens. Paths are quoted for
// the way each format splits its command line; the folder itself is always
// one of the file manager's own fields (never pasted into the text here).

#include "HookMenu.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace shellext {

enum class FileManager { Nautilus, Nemo, Caja, Dolphin, Thunar, PcmanfmQt, Pcmanfm };

// What the files name: the command and the menu icon (both absolute paths).
struct HookCommand
{
    QString program;
    QString icon;
};

struct HookFile
{
    QString path;
    QByteArray content;
    bool executable = false; // Dolphin runs only service menus marked executable
};

// The line every hook file of the suite holds (a key of the first group in
// the desktop-entry formats, a comment in the Python extensions): what
// tells the suite's files from others when the record of what was written
// is lost (FileManagerHooks.h).
constexpr const char kHookMarkerLine[] = "X-Norvo-Folder-Menu=true";
// Whether a file holds the marker line ("# " before it in Python).
bool isSuiteHookFile(const QByteArray &content);

// The executable that tells whether `manager` is installed.
QString fileManagerExecutable(FileManager manager);
// Every file manager the hooks know.
std::vector<FileManager> allFileManagers();

// The files of `manager` below the user's data folder (Thunar's actions live
// in one shared file, see ThunarActions.h, so it has none here).
std::vector<HookFile> hookFiles(FileManager manager, const HookCommand &command, const QString &dataHome);

// Format by format (public for the tests).
QByteArray pythonExtension(const HookCommand &command, const char *moduleName);
QByteArray nemoAction(const HookCommand &command, const HookMenuEntry &entry);
QByteArray dolphinServiceMenu(const HookCommand &command, const std::vector<HookMenuEntry> &entries,
                              const QString &submenu);
QByteArray fileManagerAction(const HookCommand &command, const HookMenuEntry &entry);
QByteArray fileManagerMenu(const HookCommand &command, const QString &text, const QStringList &items);

// The command line that runs entry `offset` (or, with `shows`, asks whether
// the menu shows it), with `folderField` for the folder, quoted for a
// desktop entry's Exec key (as a key's value, ready to write).
QString desktopEntryCommand(const QString &program, const QString &arguments, const QString &folderField);
// The same for command lines split as a POSIX shell would (single quotes).
QString shellCommand(const QString &program, const QString &arguments, const QString &folderField);

// The extension's menu icon as a PNG file (24 x 24).
QByteArray menuIconPng();

} // namespace shellext
