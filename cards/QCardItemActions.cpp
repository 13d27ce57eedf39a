/*
 * Carries out the user's requests on a card's rows and updates the card once the outcome is known.
 * Selection requests first reduce the selected rows to file paths, which go to the clipboard or to
 * a recycle task whose end signal comes back queued and clears m_recycleBusy. Pastes are routed by
 * card type to the drop handler. Opening and renaming work on a copy of the row's QFileData, and
 * the code that goes on after a question or a change on disk first checks that the card or the row
 * is still there. A file rename changes the disk first, then the row, then the saved order and the
 * sorting.
 */
#include "cards/QCardItemActions.h"
#include "cards/CardsLog.h"

#include "cards/NewItemRename.h"
#include "cards/QCardContext.h"
#include "cards/QCardDropHandler.h"
#include "cards/QCardRowOrder.h"
#include "cards/views/CardToast.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "core/CardTypes.h"
#include "core/FileOperations.h"
#include "core/ImageHelpers.h"
#include "core/QDeskSettingManger.h"
#include "core/SystemUtils.h"
#include "core/Tasks/QTaskDeleteFilesToRecycle.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/DesktopShellItems.h"
#include "desktop/monitor/QDesktopManager.h"
#include "platform/base/desktopentry.h"
#include "platform/base/mounts.h"
#include "platform/base/trash.h"
#include "platform/fileclipboard.h"
#include "platform/fileentry.h"
#include "platform/fileicons.h"
#include "platform/shell.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {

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
    // Searched from the end, so when a mount point is listed twice the later entry decides: a file
    // system mounted over another one hides it.
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it) {
        if (it->mountPoint == mountPoint)
            return it->local && !it->removable;
    }
    // A mount point that is not in the list counts as not fixed, which keeps
    // isTargetCertainlyMissing from calling a target gone.
    return false;
}

} // namespace

QCardItemActions::QCardItemActions(QCardContext &card, QWidget &window, QWidget &content,
                                   const QDeskSettingManger &settings, QCardDropHandler &drops,
                                   QCardRowOrder &order, Callbacks callbacks)
    : m_card(card)
    , m_window(window)
    , m_content(content)
    , m_settings(settings)
    , m_drops(drops)
    , m_order(order)
    , m_callbacks(std::move(callbacks))
{}

// Keeps the first spelling of each path and the order of the input; the key serves the comparison
// alone. For example "/d/a.txt", "/d//a.txt", "/d/A.txt" gives "/d/a.txt" and "/d/A.txt".
QStringList QCardItemActions::dedupeRecyclePaths(const QStringList &paths)
{
    // Paths compare cleaned, with native separators; case is kept: "A.txt"
    // and "a.txt" are two files here, and both must go.
    QStringList result;
    QSet<QString> seen;
    for (const QString &path : paths) {
        const QString key = NewItemRename::pathKey(path);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        result << key;
    }
    return result;
}

// Accepts null, so callers can pass the result of a row lookup unchecked. The filter test matters
// because a row can stay selected after the filter has hidden it, and an action must not touch
// what the user cannot see.
bool QCardItemActions::isActionableRow(DesktopFileRow *row) const
{
    return row && row->isOrdinary() && !row->fileData().isSpecial && !row->fileData().path.isEmpty()
           && row->matchesFilter(m_card.filterText());
}

QStringList QCardItemActions::selectedItemPaths(bool rowOrder) const
{
    QStringList paths;
    QItemSelectionModel *selection = m_card.listView()->selectionModel();
    if (!selection)
        return paths;
    // Row order comes from walking all rows of the card and asking each for its own flag; the
    // other branch maps the view's selected indexes back to rows and keeps their order.
    if (rowOrder) {
        for (DesktopFileRow *row : m_card.rows()) {
            if (row->isRowSelected() && isActionableRow(row))
                paths << row->fileData().path;
        }
        return paths;
    }
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // An invalid index becomes a null row, which isActionableRow refuses.
        DesktopFileRow *row = index.isValid() ? m_card.listView()->fileModel()->rowAt(index) : nullptr;
        if (isActionableRow(row))
            paths << row->fileData().path;
    }
    return paths;
}

bool QCardItemActions::hasRowAt(const QPoint &cardPos) const
{
    return m_card.listView()->rowAtGlobalPos(m_window.mapToGlobal(cardPos)) != nullptr;
}

void QCardItemActions::recycleSelectedItems()
{
    recyclePaths(selectedItemPaths(false));
}

void QCardItemActions::recyclePaths(const QStringList &paths)
{
    // One request at a time: the flag is set below before the task is made and cleared when its
    // end signal arrives, so a second request in between is dropped, not queued.
    if (m_card.isTornDown() || m_recycleBusy)
        return;
    const QStringList unique = dedupeRecyclePaths(paths);
    if (unique.isEmpty())
        return;
    // Card type and folder are read now and captured by value, because the monitor's handler may
    // run after the card has gone and must not read from it.
    const bool custom = m_card.cardType() == CardFilterCustom;
    const QString organizeDir = custom ? m_settings.customs().organizeDir : QString();
    m_recycleBusy = true;

    auto *task = new QTaskDeleteFilesToRecycle(unique);
    const QPointer<QWidget> window(&m_window);
    // The window is the receiver, so the handler runs in its thread and is disconnected when it is
    // destroyed. The QPointer is tested before the first use of this.
    QObject::connect(
        task, &QTaskDeleteFilesToRecycle::sigDeleteFinished, &m_window,
        [this, window](bool failed) {
            if (!window)
                return;
            m_recycleBusy = false;
            // The busy flag is cleared in any case, but a failure is told only on a card that is
            // visible.
            if (failed && window->isVisible())
                showCardMessage(tr("部分所选项目未能删除。"));
        },
        Qt::QueuedConnection);
    // The monitor's follow-up does not depend on the card: the rows go with
    // the next listing even when the card closed meanwhile.
    QDesktopManager *monitor = QDesktopManager::instance();
    // The receiver here is the monitor, and nothing of this object is captured, so the lambda does
    // not depend on the card's lifetime.
    QObject::connect(
        task, &QTaskDeleteFilesToRecycle::sigDeleteFinished, monitor,
        [monitor, custom, organizeDir](bool) {
            if (!custom) {
                monitor->requestRescan();
                return;
            }
            if (CustomRootMonitorService *roots = monitor->customRootMonitor())
                roots->markRootDirty(normalizeDirPath(organizeDir));
        },
        Qt::QueuedConnection);
    // Started after both connections are made; a task that ended at once could otherwise finish
    // before anyone listened.
    task->start(QThread::InheritPriority);
}

void QCardItemActions::putSelectionOnClipboard(bool cut)
{
    // Row order, so the clipboard lists the files as the card shows them and not in the order they
    // were clicked.
    const QStringList paths = selectedItemPaths(true);
    // A plain copy writes no drop effect: readers copy by default.
    platform::setClipboardFiles(paths, cut ? platform::FileTransferMode::Move : platform::FileTransferMode::Copy,
                                cut);
}

bool QCardItemActions::pasteFiles()
{
    return pasteClipboardFiles(platform::clipboardFiles());
}

bool QCardItemActions::pasteClipboardFiles(const platform::ClipboardFiles &files)
{
    if (m_card.isTornDown() || files.paths.isEmpty())
        return false;
    // Anything but an explicit Move is treated as a copy, so an unclear mode leaves the source
    // files in place.
    const int mode =
        files.mode == platform::FileTransferMode::Move ? QCardDropHandler::DropMove : QCardDropHandler::DropCopy;
    // Built-in cards share dropFiles, a custom card has its own drop function, and a card type not
    // listed here takes nothing and returns false.
    switch (m_card.cardType()) {
    case CardFilterApps:
    case CardFilterFolders:
    case CardFilterFiles:
    case CardFilterDocuments: return m_drops.dropFiles(files.paths, QString(), mode);
    case CardFilterCustom: return m_drops.dropIntoCustom(files.paths, QString(), mode);
    case CardFilterUncollected: {
        // The uncategorised card shows the desktop itself: the files go onto
        // the desktop and the next listing brings them to their cards.
        const QString desktop = QCardDropHandler::desktopFolder();
        // The folder is tested before the task starts, so a bad desktop path gives a tip and
        // false, and no file is touched.
        if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
            m_drops.showDropTip(tr("桌面路径无效，无法放入文件"));
            return false;
        }
        // The first argument is true for a copy and false for a move. The true returned below
        // means that the task was handed over, not that the files have arrived.
        m_drops.startMoveTask(mode == QCardDropHandler::DropCopy, files.paths, desktop, {});
        return true;
    }
    default: return false;
    }
}

void QCardItemActions::showCardMessage(const QString &text)
{
    if (m_card.isTornDown())
        return;
    // The toast is created with the first message and reused for later ones, so toast() returns
    // null until then.
    if (!m_toast)
        m_toast = new CardToast(&m_content);
    m_toast->showText(text);
}

bool QCardItemActions::readRegularFileAttributes(const QString &path, platform::DirectoryEntry *out)
{
    platform::DirectoryEntry entry;
    // A path that cannot be read, a folder and an entry of kind Other are all refused; `out` is
    // left untouched in those cases.
    if (!platform::readEntry(path, &entry) || entry.kind == platform::DirectoryEntry::Folder
        || entry.kind == platform::DirectoryEntry::Other)
        return false;
    if (out)
        *out = entry;
    return true;
}

// Each check that leaves doubt returns false, since a true answer leads to the offer to recycle
// the shortcut. The tests go from the path's form to the target, its parent and at last the file
// system.
bool QCardItemActions::isTargetCertainlyMissing(const QString &path)
{
    const QString target = QDir::cleanPath(path);
    // The size test drops an empty path and the root "/", neither of which has a parent folder to
    // judge by.
    if (target.size() < 2 || !QDir::isAbsolutePath(target))
        return false;
    // Any result other than NotFound counts as doubt, so a target that exists or could not be
    // examined is not taken for missing.
    if (platform::entryAttributes(target) != platform::EntryAttributes::NotFound)
        return false;
    // The parent must be there as a real folder. If a whole branch has vanished, for instance with
    // its mount folder, the target's absence proves nothing about the file itself.
    const QString parent = QFileInfo(target).absolutePath();
    platform::DirectoryEntry folder;
    if (!platform::readEntry(parent, &folder) || folder.kind != platform::DirectoryEntry::Folder)
        return false;
    return isOnFixedFileSystem(parent);
}

// Builds the new path from the item's folder, the new name and the kept suffix, and touches
// nothing on disk. A file shown as "report" with suffix ".pdf" and renamed to "summary" becomes
// "summary.pdf"; a folder "v1.2" renamed to "v2" becomes "v2", as its dot is no suffix.
QString QCardItemActions::renamedPath(const QFileData &item, const QString &newName)
{
    if (item.path.isEmpty() || !isValidItemName(newName))
        return QString();
    const QFileInfo info(item.path);
    const QString fileName = info.fileName();
    // A link is treated like a file even when it leads to a folder, so its suffix is kept.
    const bool keepsWholeName = item.isDir && !item.isLink;
    // The suffix comes from the file name alone: a dot in a folder above
    // ("/home/a.b/Desktop/README") is no suffix of the item.
    const QString shown = keepsWholeName ? fileName : displayFileName(fileName);
    const QString suffix = keepsWholeName ? QString() : fileSuffix(fileName);
    // The shown name has to be the beginning of the file name; otherwise name and suffix do not
    // fit together and no path is given.
    if (shown.isEmpty() || !fileName.startsWith(shown))
        return QString();
    return info.absolutePath() + QLatin1Char('/') + newName + suffix;
}

// The two dot names are refused as whole names only: "..a" and ".hidden" pass, while "a/b" would
// lead into another folder and fails.
bool QCardItemActions::isValidItemName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// --- opening ---------------------------------------------------------------------------------

void QCardItemActions::openItem(DesktopFileRow *row)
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
    case DesktopFileRow::ControlPanel: platform::openSystemSettings(); return;
    // Takes ordinary rows and any other id without a case of its own; openFileItem then sorts out
    // links and special items.
    default: openFileItem(row->fileData());
    }
}

// Takes the item by value: the message boxes below run an event loop in which the row may change
// or go, and the path must stay valid through it.
void QCardItemActions::openFileItem(QFileData item)
{
    if (item.isSpecial || !item.isLink) {
        // A failure of something that is no shortcut is only logged; the dialogs below are for
        // shortcuts.
        if (!openFileData(item))
            qCWarning(lcCards) << "could not open" << item.path;
        return;
    }
    const int result = shellExecute(item.path);
    // A cancelled start was the user's own choice, so it ends here like a success.
    if (result == ShellExecuteOk || result == ShellExecuteCancelled)
        return;

    platform::DirectoryEntry before;
    // The target recorded in the item is preferred; the shortcut is read only when there is none.
    const QString target = item.linkTarget.isEmpty() ? platform::shortcutTarget(item.path) : item.linkTarget;
    if (readRegularFileAttributes(item.path, &before) && !target.isEmpty() && isTargetCertainlyMissing(target)) {
        offerToRecycleBrokenShortcut(item.path, target, before);
        return;
    }
    // A "not found" result whose target is not certainly gone ends without a message from here;
    // other failures get the dialog below.
    if (result == ShellExecuteFileNotFound)
        return;
    MessageDialog::showMessage(&m_window, tr("暂时无法打开此快捷方式，请检查目标位置后重试。"), tr("快捷方式"),
                               kWarningBox, tr("确定"));
}

void QCardItemActions::offerToRecycleBrokenShortcut(const QString &path, const QString &target,
                                                    const platform::DirectoryEntry &before)
{
    // The question runs its own event loop: the card may go meanwhile.
    const QPointer<QWidget> window(&m_window);
    const int answer =
        MessageDialog::showMessage(&m_window, tr("此快捷方式的目标已不存在,是否将快捷方式移到回收站？"),
                                   tr("快捷方式"), kQuestionBox, tr("移到回收站"), tr("保留快捷方式"));
    // The window is tested first: once it is null the members of this object must not be read. Any
    // answer but the first button, closing the box included, keeps the shortcut.
    if (!window || m_card.isTornDown() || answer != kFirstButton)
        return;

    // The question was open for a while: delete only the very shortcut that
    // was asked about, and only while its target is still gone.
    platform::DirectoryEntry now;
    // Inode and device tell a different file put under the same name, size and time tell one
    // edited in place. If any of the five values differs from the state read before the question,
    // the shortcut stays.
    const bool unchanged = readRegularFileAttributes(path, &now) && now.kind == before.kind
                           && now.modifiedMs == before.modifiedMs && now.size == before.size
                           && now.inode == before.inode && now.device == before.device;
    const QString targetNow = platform::shortcutTarget(path);
    // The target is read again from the file, so a shortcut redirected or a target restored while
    // the box was open also stops the deletion.
    if (!unchanged || targetNow != target || !isTargetCertainlyMissing(targetNow)) {
        MessageDialog::showMessage(&m_window, tr("快捷方式或目标已发生变化，请重试。"), tr("快捷方式"),
                                   kWarningBox, tr("确定"));
        return;
    }
    const int result = recycleFiles({path}, RecycleSilent, quintptr(m_window.winId()));
    if (result != RecycleSucceeded && window && !m_card.isTornDown())
        MessageDialog::showMessage(&m_window, tr("无法将快捷方式移到回收站。"), tr("快捷方式"), kWarningBox,
                                   tr("确定"));
}

// --- renaming --------------------------------------------------------------------------------

void QCardItemActions::showRenameError(const QString &text)
{
    MessageDialog::showMessage(&m_window, text, tr("重命名"), kErrorBox, tr("确定"));
}

void QCardItemActions::renameFailed(const QFileData &item, const QString &error)
{
    // The system's error text goes to the log, while the dialog shows a plain message with the
    // item's name.
    qCWarning(lcCards) << "rename of" << item.path << "failed:" << error;
    showRenameError(tr("重命名失败，请检查“%1”是否被占用。").arg(item.baseName));
}

void QCardItemActions::followRename()
{
    // The applications card keeps the order the user arranged.
    if (m_card.cardType() != CardFilterApps) {
        // Sorting comes before the layout, so that the layout places the rows in their new order.
        m_callbacks.resortRows();
        m_callbacks.updateLayout();
    }
}

void QCardItemActions::renameLauncher(DesktopFileRow *row, const QString &nameKey, const QString &newName)
{
    const QFileData item = row->fileData();
    QString error;
    // The file is written first; the row takes the new name only after that has succeeded, so a
    // failure leaves the old name showing.
    if (!platform::setDesktopEntryValue(item.path, nameKey, newName, &error)) {
        renameFailed(item, error);
        return;
    }
    // Membership is tested by pointer value, so the row is not dereferenced unless the card still
    // lists it.
    if (m_card.isTornDown() || !m_card.rows().contains(row))
        return;
    // The path stays as it was, so unlike a file rename this needs neither forgetNewItem nor a
    // save of the row order.
    QFileData renamed = item;
    renamed.baseName = newName;
    row->setFileData(renamed);
    followRename();
}

void QCardItemActions::renameItem(DesktopFileRow *row, const QString &newName)
{
    if (!row || !row->isOrdinary() || row->fileData().isSpecial)
        return;
    const QFileData item = row->fileData();
    // Checked before the launcher branch, so a launcher's displayed name obeys the same rule as a
    // file name.
    if (!isValidItemName(newName)) {
        showRenameError(tr("重命名失败，名称不能包含“/”，也不能是“.”或“..”。"));
        return;
    }
    if (item.isLink && platform::isLauncherName(QFileInfo(item.path).fileName())) {
        // A launcher that names itself is shown by that name: renaming it
        // renames it there, as the desktop does, and the file keeps its own.
        const platform::DesktopEntry entry = platform::DesktopEntry::fromFile(item.path);
        // A launcher without a Name falls through and has its file renamed like any other.
        if (!entry.name().isEmpty()) {
            renameLauncher(row, entry.localizedKey(QStringLiteral("Name")), newName);
            return;
        }
    }
    const QString newPath = renamedPath(item, newName);
    if (newPath.isEmpty())
        return;
    QString error;
    const platform::RenameResult result = platform::renameNoReplace(item.path, newPath, &error);
    // The rename itself reports an existing target. A separate check beforehand would leave a gap
    // in which another item could appear under the name.
    if (result == platform::RenameResult::TargetExists) {
        showRenameError(tr("重命名失败，文件名重复！"));
        return;
    }
    if (result != platform::RenameResult::Renamed) {
        renameFailed(item, error);
        return;
    }
    if (m_card.isTornDown() || !m_card.rows().contains(row))
        return;
    // Uses the old path, the one under which a new item was known; the row is given its new path
    // after this.
    m_callbacks.forgetNewItem(item.path);
    QFileData renamed = item;
    renamed.path = newPath;
    renamed.baseName = newName;
    row->setFileData(renamed);
    // Saved after the row has its new path and before followRename sorts, so the saved order does
    // not go on naming the old file.
    m_order.save();
    followRename();
}
