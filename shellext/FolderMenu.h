#pragma once

// What the folder-background menu shows and does. Four entries, each known
// by its command offset (added to the first command id the file manager
// passes):
//
//   0 "启用诺沃桌面"       top level        "DesktopManager=Enable" to NorvoClient
//   1 "退出诺沃桌面"       popup "诺沃桌面"   "DesktopManager=Disable" to NorvoClient
//   2 "打开诺沃搜索"       top level        "active" to NorvoSearch
//   3 "从此目录新建分区"   popup "诺沃桌面"   "NewCustomCard=<folder>" to NorvoClient
//
// With the organiser on and the main program running the menu is:
// separator, popup "诺沃桌面" (3, 1), 2, separator. Otherwise: separator, 0,
// 2, separator. A chosen entry goes to the running program over its
// single-instance channel; when that fails the program is started from the
// install folder with the entry's arguments.

#include "platform/com/contextmenu.h"

#include <QString>
#include <QStringList>

namespace shellext {

// Returned by QueryContextMenu whatever was inserted: one more than the
// highest command offset.
constexpr unsigned kCommandCount = 4;

struct FolderMenuEntry
{
    unsigned offset;
    const char *text;        // UTF-8
    const char *appId;       // the receiver's single-instance id
    const char *message;     // the message (offset 3: followed by the folder)
    const char *programFile; // started from the install folder when the send fails
};

// The entry for `offset`; null above the last one.
const FolderMenuEntry *folderMenuEntry(unsigned offset);
// Text of the popup that holds entries 3 and 1.
constexpr const char kOrganiserPopupText[] = "诺沃桌面";

struct FolderMenuState
{
    bool organiserEnabled = true;
    bool mainProgramRunning = false;
};
// Read afresh for every menu: the settings file and the running processes.
FolderMenuState currentFolderMenuState();

// Inserts the entries for `state` into `menu` from `index` on. Nothing is
// inserted for CMF_DEFAULTONLY or CMF_EXTENDEDVERBS (S_OK then); otherwise
// the result is the success code kCommandCount.
platform::HRESULT insertFolderMenu(platform::MenuModel *menu, unsigned index, unsigned firstCommand,
                                   std::uint32_t flags, const FolderMenuState &state);

// Runs entry `offset` for the folder `folderPath`: E_INVALIDARG above the
// last entry, E_FAIL for a new partition without a folder, otherwise S_OK
// whatever became of the send or the start.
platform::HRESULT invokeFolderMenuCommand(unsigned offset, const QString &folderPath);

// What entry `offset` sends and starts for `folderPath`.
struct FolderMenuAction
{
    QString appId;
    QString message;
    QString programFile;
    QStringList arguments;
};
bool folderMenuAction(unsigned offset, const QString &folderPath, FolderMenuAction *action);

// The start argument of a new partition: "NewCustomCard=" and the folder, one
// argument as it is (arguments are passed as a list, so no quoting).
QString NewCustomCardArgument(const QString &folderPath);

// Sends `message` to the program of `appId`; when that fails starts
// `programPath` with `arguments` (nothing when the path is empty).
void SendOrLaunch(const QString &programPath, const QStringList &arguments, const QString &appId,
                  const QString &message);

} // namespace shellext
