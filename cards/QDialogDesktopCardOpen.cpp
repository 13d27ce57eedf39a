// Opening and renaming a card's items: special rows open their places,
// shortcuts whose target is certainly gone offer to go to the trash, and a
// rename changes the item's name in its folder and nothing else.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/views/DesktopFileRow.h"
#include "core/CardTypes.h"
#include "core/FileOperations.h"
#include "core/ImageHelpers.h"
#include "core/SystemUtils.h"
#include "desktop/monitor/DesktopShellItems.h"
#include "platform/base/desktopentry.h"
#include "platform/fileentry.h"
#include "platform/fileicons.h"
#include "platform/base/mounts.h"
#include "platform/shell.h"
#include "platform/base/trash.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Opens and renames the items behind a card's rows. Opening goes from openItem to openFileItem; a
// shortcut that fails to start is offered for the recycle bin only if isTargetCertainlyMissing can
// prove its target gone, and is checked again after the answer. Renaming goes through renameItem,
// which either changes the name inside a launcher or moves the file to the path built by
// renamedPath. Message boxes can outlast the card or the row, so the code works on copies of the
// item data and tests the card's state before touching it again.
constexpr int kErrorBox = 0x10;
constexpr int kQuestionBox = 0x24;
constexpr int kWarningBox = 0x30;
constexpr int kFirstButton = 6;

// Whether the file system that holds `folder` stays in place: local and not
// on a removable device (a target on an unplugged stick is not gone).
bool isOnFixedFileSystem(const QString &folder)
{
    const QString mountPoint = platform::mountPointOf(folder);
    const QList<platform::MountInfo> mounts = platform::mountedFileSystems();
    // Walked from the end, so if a mount point is listed twice the later entry decides. A mount
    // point not found counts as not fixed, which keeps the shortcut.
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it) {
        if (it->mountPoint == mountPoint)
            return it->local && !it->removable;
    }
    return false;
}

} // namespace

// Succeeds only for a readable entry that is neither Folder nor Other. On failure the output is
// left untouched.
bool QDialogDesktopCard::readRegularFileAttributes(const QString &path, platform::DirectoryEntry *out)
{
    platform::DirectoryEntry entry;
    if (!platform::readEntry(path, &entry) || entry.kind == platform::DirectoryEntry::Folder
        || entry.kind == platform::DirectoryEntry::Other)
        return false;
    if (out)
        *out = entry;
    return true;
}

// Each doubt answers false, since true leads to an offer to remove the shortcut. Relative paths
// and "/" are refused, and errors other than NotFound do not count as missing.
bool QDialogDesktopCard::isTargetCertainlyMissing(const QString &path)
{
    const QString target = QDir::cleanPath(path);
    if (target.size() < 2 || !QDir::isAbsolutePath(target))
        return false;
    if (platform::entryAttributes(target) != platform::EntryAttributes::NotFound)
        return false;
    const QString parent = QFileInfo(target).absolutePath();
    platform::DirectoryEntry folder;
    // The folder above must still be there. If "/data/old/app" is missing because "/data/old" is
    // gone too, the target is not called certainly missing.
    if (!platform::readEntry(parent, &folder) || folder.kind != platform::DirectoryEntry::Folder)
        return false;
    return isOnFixedFileSystem(parent);
}

// Returns the full new path, or an empty string when the name is not acceptable. If "report.txt"
// is shown as "report" with suffix ".txt", the new name "final" gives "final.txt" in the same
// folder.
QString QDialogDesktopCard::renamedPath(const QFileData &item, const QString &newName)
{
    if (item.path.isEmpty() || !isValidItemName(newName))
        return QString();
    const QFileInfo info(item.path);
    const QString fileName = info.fileName();
    // A real folder has no suffix to keep: "v1.2" renamed to "v2" becomes "v2", not "v2.2".
    const bool keepsWholeName = item.isDir && !item.isLink;
    // The suffix comes from the file name alone: a dot in a folder above
    // ("/home/a.b/Desktop/README") is no suffix of the item.
    const QString shown = keepsWholeName ? fileName : displayFileName(fileName);
    const QString suffix = keepsWholeName ? QString() : fileSuffix(fileName);
    // The shown part must be a true beginning of the file name, otherwise name and suffix cannot
    // be put together reliably.
    if (shown.isEmpty() || !fileName.startsWith(shown))
        return QString();
    return info.absolutePath() + QLatin1Char('/') + newName + suffix;
}

bool QDialogDesktopCard::isValidItemName(const QString &name)
{
    // A slash would move the item to another folder, "." and ".." name existing folders, and a
    // null character would end the path early in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// --- opening ---------------------------------------------------------------------------------

void QDialogDesktopCard::openItem(DesktopFileRow *row)
{
    if (!row)
        return;
    switch (row->specialId()) {
    case DesktopFileRow::Computer:
        openInExplorer(platform::specialItemParsingName(platform::SpecialItem::Computer));
        return;
    case DesktopFileRow::RecycleBin:
        openInExplorer(platform::specialItemParsingName(platform::SpecialItem::Trash));
        return;
    case DesktopFileRow::ControlPanel:
        platform::openSystemSettings();
        return;
    default:
        openFileItem(row->fileData());
    }
}

// Takes the item by value, so the data stays valid if the row disappears while a message box is
// open.
void QDialogDesktopCard::openFileItem(QFileData item)
{
    if (item.isSpecial || !item.isLink) {
        if (!openFileData(item))
            qCWarning(lcCards) << "could not open" << item.path;
        return;
    }
    const int result = shellExecute(item.path);
    // Cancelling is the user's choice, so it brings no message.
    if (result == ShellExecuteOk || result == ShellExecuteCancelled)
        return;

    platform::DirectoryEntry before;
    const QString target = item.linkTarget.isEmpty() ? platform::shortcutTarget(item.path) : item.linkTarget;
    // Records the shortcut's state before the question is asked; offerToRecycleBrokenShortcut
    // compares against it afterwards.
    if (readRegularFileAttributes(item.path, &before) && !target.isEmpty() && isTargetCertainlyMissing(target)) {
        offerToRecycleBrokenShortcut(item.path, target, before);
        return;
    }
    // A file-not-found result without proof that the target is gone ends here, with no offer and
    // no message.
    if (result == ShellExecuteFileNotFound)
        return;
    MessageDialog::showMessage(this, tr("暂时无法打开此快捷方式，请检查目标位置后重试。"), tr("快捷方式"), kWarningBox,
                               tr("确定"));
}

void QDialogDesktopCard::offerToRecycleBrokenShortcut(const QString &path, const QString &target,
                                                      const platform::DirectoryEntry &before)
{
    const QPointer<QDialogDesktopCard> card(this);
    const int answer = MessageDialog::showMessage(this, tr("此快捷方式的目标已不存在,是否将快捷方式移到回收站？"),
                                                  tr("快捷方式"), kQuestionBox, tr("移到回收站"), tr("保留快捷方式"));
    // The card may have been destroyed or torn down while the question was open, so this comes
    // before any use of it. Any answer but the first button keeps the shortcut.
    if (!card || card->m_tornDown || answer != kFirstButton)
        return;

    // The question was open for a while: delete only the very shortcut that
    // was asked about, and only while its target is still gone.
    platform::DirectoryEntry now;
    // Size and time alone could match a replacement file; inode and device also tie the path to
    // the same file on the same file system.
    const bool unchanged = readRegularFileAttributes(path, &now) && now.kind == before.kind
                           && now.modifiedMs == before.modifiedMs && now.size == before.size
                           && now.inode == before.inode && now.device == before.device;
    // Read from the shortcut again, so one that was redirected during the question is noticed.
    const QString targetNow = platform::shortcutTarget(path);
    if (!unchanged || targetNow != target || !isTargetCertainlyMissing(targetNow)) {
        MessageDialog::showMessage(this, tr("快捷方式或目标已发生变化，请重试。"), tr("快捷方式"), kWarningBox,
                                   tr("确定"));
        return;
    }
    const int result = recycleFiles({path}, RecycleSilent, quintptr(winId()));
    if (result != RecycleSucceeded && card && !card->m_tornDown)
        MessageDialog::showMessage(this, tr("无法将快捷方式移到回收站。"), tr("快捷方式"), kWarningBox, tr("确定"));
}

// --- renaming --------------------------------------------------------------------------------

void QDialogDesktopCard::renameLauncher(DesktopFileRow *row, const QString &nameKey, const QString &newName)
{
    const QFileData item = row->fileData();
    QString error;
    if (!platform::setDesktopEntryValue(item.path, nameKey, newName, &error)) {
        qCWarning(lcCards) << "rename of" << item.path << "failed:" << error;
        MessageDialog::showMessage(this, tr("重命名失败，请检查“%1”是否被占用。").arg(item.baseName), tr("重命名"),
                                   kErrorBox, tr("确定"));
        return;
    }
    // Only the pointer value is compared here; the row is used again only if the card still holds
    // it.
    if (m_tornDown || !m_rows.contains(row))
        return;
    QFileData renamed = item;
    // The file keeps its path, so only the shown name changes in the row.
    renamed.baseName = newName;
    row->setFileData(renamed);
    if (cardType() != CardFilterApps) {
        resortRows();
        emit sigUpdateLayout();
    }
}

void QDialogDesktopCard::renameItem(DesktopFileRow *row, const QString &newName)
{
    if (!row || !row->isOrdinary() || row->fileData().isSpecial)
        return;
    // A copy, because the old path and name are still needed after the row has been updated.
    const QFileData item = row->fileData();
    if (!isValidItemName(newName)) {
        MessageDialog::showMessage(this, tr("重命名失败，名称不能包含“/”，也不能是“.”或“..”。"), tr("重命名"),
                                   kErrorBox, tr("确定"));
        return;
    }
    if (item.isLink && platform::isLauncherName(QFileInfo(item.path).fileName())) {
        // A launcher that names itself is shown by that name: renaming it
        // renames it there, as the desktop does, and the file keeps its own.
        const platform::DesktopEntry entry = platform::DesktopEntry::fromFile(item.path);
        // A launcher without a name of its own falls through and is renamed as a file.
        if (!entry.name().isEmpty()) {
            renameLauncher(row, entry.localizedKey(QStringLiteral("Name")), newName);
            return;
        }
    }
    const QString newPath = renamedPath(item, newName);
    if (newPath.isEmpty())
        return;
    QString error;
    // An existing file is never overwritten; a taken name comes back as TargetExists and gets its
    // own message.
    const platform::RenameResult result = platform::renameNoReplace(item.path, newPath, &error);
    if (result == platform::RenameResult::TargetExists) {
        MessageDialog::showMessage(this, tr("重命名失败，文件名重复！"), tr("重命名"), kErrorBox, tr("确定"));
        return;
    }
    if (result != platform::RenameResult::Renamed) {
        qCWarning(lcCards) << "rename of" << item.path << "failed:" << error;
        MessageDialog::showMessage(this, tr("重命名失败，请检查“%1”是否被占用。").arg(item.baseName), tr("重命名"),
                                   kErrorBox, tr("确定"));
        return;
    }
    // The file is already renamed at this point; if the card or row has gone, only the updates to
    // the card are skipped.
    if (m_tornDown || !m_rows.contains(row))
        return;
    // Uses the old path, the one under which the new-item bookkeeping knows this file.
    forgetNewItem(item.path);
    QFileData renamed = item;
    renamed.path = newPath;
    renamed.baseName = newName;
    row->setFileData(renamed);
    // Comes after setFileData, so the row already carries its new path when the order is saved.
    saveItemOrder();
    // Apps cards keep the row where it is; other cards sort again, as the new name may belong
    // elsewhere.
    if (cardType() != CardFilterApps) {
        resortRows();
        emit sigUpdateLayout();
    }
}
