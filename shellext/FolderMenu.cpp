/*
 * Builds the folder-background menu and carries out the chosen entry. One table, indexed by
 * command offset, supplies both sides: insertFolderMenu adds the offset to the first command id,
 * and invokeFolderMenuCommand later gets the bare offset back and turns it into a message and a
 * start command. SendOrLaunch then tries the running program first and starts a new process only
 * when the message was not delivered.
 */
#include "FolderMenu.h"

#include "InstallFolder.h"
#include "MenuIcon.h"
#include "ShellExtLog.h"
#include "SingleAppPipe.h"

#include "platform/base/process.h"

using namespace platform;

namespace shellext {

namespace {

// Rows are looked up by index, so each row's position must equal its offset; the offsets are also
// written as plain numbers in the functions below.
const FolderMenuEntry kEntries[kCommandCount] = {
    {0, "启用诺沃桌面", "NorvoClient", "DesktopManager=Enable", kMainProgramFile},
    {1, "退出诺沃桌面", "NorvoClient", "DesktopManager=Disable", kMainProgramFile},
    {2, "打开诺沃搜索", "NorvoSearch", "active", kSearchProgramFile},
    {3, "从此目录新建分区", "NorvoClient", "NewCustomCard=", kMainProgramFile},
};

// Inserts a command and gives it the menu bitmap (when there is one).
void insertEntry(MenuModel *menu, unsigned position, unsigned firstCommand, unsigned offset,
                 const MenuBitmap *bitmap)
{
    if (!menu->insertCommand(position, firstCommand + offset, kEntries[offset].text))
        return;
    if (bitmap)
        menu->setItemBitmaps(position, *bitmap, *bitmap);
}

} // namespace

const FolderMenuEntry *folderMenuEntry(unsigned offset)
{
    return offset < kCommandCount ? &kEntries[offset] : nullptr;
}

FolderMenuState currentFolderMenuState()
{
    FolderMenuState state;
    state.organiserEnabled = isOrganiserEnabled();
    // The running processes are searched only when the organiser is on, as the menu ignores the
    // answer otherwise.
    state.mainProgramRunning = state.organiserEnabled && isMainProgramRunning();
    return state;
}

HRESULT insertFolderMenu(MenuModel *menu, unsigned index, unsigned firstCommand, std::uint32_t flags,
                         const FolderMenuState &state)
{
    // Comes before the null check, so a call with one of these flags gives S_OK even without a
    // menu.
    if (flags & (CMF_DEFAULTONLY | CMF_EXTENDEDVERBS))
        return S_OK;
    if (!menu)
        return E_INVALIDARG;
    const MenuBitmap *bitmap = menuBitmap();
    unsigned position = index;
    // With index 5 the separator goes to 5, the popup to 6, entry 2 to 7 and the last separator to
    // 8. If the popup cannot be made or inserted, position stays at 6 and entry 2 takes its place,
    // leaving no gap.
    if (state.organiserEnabled && state.mainProgramRunning) {
        menu->insertSeparator(position++);
        if (std::unique_ptr<MenuModel> popup = menu->createPopupMenu()) {
            insertEntry(popup.get(), 0, firstCommand, 3, bitmap);
            insertEntry(popup.get(), 1, firstCommand, 1, bitmap);
            if (menu->insertPopup(position, std::move(popup), kOrganiserPopupText)) {
                if (bitmap)
                    menu->setItemBitmaps(position, *bitmap, *bitmap);
                ++position;
            }
        }
        insertEntry(menu, position++, firstCommand, 2, bitmap);
        menu->insertSeparator(position);
    } else {
        menu->insertSeparator(position);
        insertEntry(menu, position + 1, firstCommand, 0, bitmap);
        insertEntry(menu, position + 2, firstCommand, 2, bitmap);
        menu->insertSeparator(position + 3);
    }
    // Four ids are reported although a menu shows two or three entries: the offsets are fixed, and
    // the file manager takes from this number which ids are in use.
    return MakeSuccessResult(kCommandCount);
}

QString NewCustomCardArgument(const QString &folderPath)
{
    return QLatin1String(kEntries[3].message) + folderPath;
}

bool folderMenuAction(unsigned offset, const QString &folderPath, FolderMenuAction *action)
{
    const FolderMenuEntry *entry = folderMenuEntry(offset);
    if (!entry || (offset == 3 && folderPath.isEmpty()))
        return false;
    action->appId = QLatin1String(entry->appId);
    action->message = QLatin1String(entry->message);
    action->programFile = QLatin1String(entry->programFile);
    action->arguments.clear();
    // For "/home/a" both the message and the single start argument are "NewCustomCard=/home/a".
    // Offset 2 gets no argument: its "active" is meant for a program that already runs.
    if (offset == 3) {
        action->message += folderPath;
        action->arguments << NewCustomCardArgument(folderPath);
    } else if (offset != 2) {
        action->arguments << action->message;
    }
    return true;
}

HRESULT invokeFolderMenuCommand(unsigned offset, const QString &folderPath)
{
    if (!folderMenuEntry(offset))
        return E_INVALIDARG;
    FolderMenuAction action;
    // The offset was checked above, so a false here can only mean entry 3 without a folder.
    if (!folderMenuAction(offset, folderPath, &action))
        return E_FAIL;
    // An empty program path does not stop the message, which may still reach a running program.
    SendOrLaunch(programPath(action.programFile), action.arguments, action.appId, action.message);
    return S_OK;
}

void SendOrLaunch(const QString &programPath, const QStringList &arguments, const QString &appId,
                  const QString &message)
{
    if (!appId.isEmpty() && SendSingleAppMessage(appId, message))
        return;
    if (programPath.isEmpty()) {
        qCWarning(lcShellExt, "no install folder (AppPath) to start a program from; %s was not delivered",
                  qUtf8Printable(appId));
        return;
    }
    if (!platform::startDetached(programPath, arguments))
        qCWarning(lcShellExt, "could not start %s", qUtf8Printable(programPath));
}

} // namespace shellext
