// Renaming new items: an item created through the card's background menu
// gets its rename editor in whichever card shows it, as on the desktop.
#include "cards/CardsLog.h"
#include "cards/NewItemRename.h"
#include "cards/QDialogDesktopCard.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"

#include <QDir>
#include <QFileInfo>

using namespace NewItemRename;

namespace {

// Whether `key` still waits for its editor; an entry whose deadline passed
// or whose editor was opened already is dropped.
bool stillPending(QHash<QString, qint64> &pending, const QSet<QString> &started, const QString &key)
{
    const auto it = pending.constFind(key);
    if (it == pending.constEnd())
        return false;
    // The deadline itself still counts as pending: with a deadline of 5000, a clock of 5000 keeps
    // the entry and 5001 drops it.
    if (newItemClock() > it.value() || started.contains(key)) {
        pending.remove(key);
        return false;
    }
    return true;
}

} // namespace

// Marking the folder lets noteAddedRow register rows that arrive later. One scan runs at once, and
// timed scans follow unless an editor has already opened.
void QDialogDesktopCard::watchNewItems(const QString &folder, const QSet<QString> &snapshot)
{
    expectNewItemsIn(pathKey(folder));
    scanNewItems(folder, snapshot);
    if (newItemRenameStarted(folder, snapshot))
        return;
    later(kFirstScanMs, [this, folder, snapshot] { pollNewItems(folder, snapshot, kFirstScanMs); });
}

// The limit is tested after the scan, so one scan can run past it. With a first delay of 100, an
// interval of 200 and a limit of 500, scans run at 100, 300, 500 and 700.
void QDialogDesktopCard::pollNewItems(const QString &folder, const QSet<QString> &snapshot, int elapsedMs)
{
    scanNewItems(folder, snapshot);
    if (newItemRenameStarted(folder, snapshot) || elapsedMs > kLastScanMs)
        return;
    later(kScanIntervalMs,
          [this, folder, snapshot, elapsedMs] { pollNewItems(folder, snapshot, elapsedMs + kScanIntervalMs); });
}

void QDialogDesktopCard::scanNewItems(const QString &folder, const QSet<QString> &snapshot)
{
    for (const QString &key : folderEntrySnapshot(folder)) {
        if (snapshot.contains(key))
            continue;
        // Repeated scans are harmless: registering a pending key again keeps its first deadline,
        // and scheduleRename ignores keys that were not registered or already have a timer.
        registerNewItem(key);
        scheduleRename(key);
    }
}

bool QDialogDesktopCard::newItemRenameStarted(const QString &folder, const QSet<QString> &snapshot) const
{
    for (const QString &key : folderEntrySnapshot(folder)) {
        if (!snapshot.contains(key) && looksNewlyCreated(QFileInfo(key).fileName())
            && m_renameStarted.contains(key))
            return true;
    }
    return false;
}

void QDialogDesktopCard::registerNewItem(const QString &path)
{
    const QString key = pathKey(path);
    if (key.isEmpty() || m_renameStarted.contains(key) || !looksNewlyCreated(QFileInfo(key).fileName())
        || m_pendingNewItems.contains(key))
        return;
    const qint64 deadline = newItemClock() + kNewItemDeadlineMs;
    m_pendingNewItems.insert(key, deadline);
    later(int(kNewItemDeadlineMs), [this, key] {
        const auto it = m_pendingNewItems.constFind(key);
        // Compares the stored deadline because the key may have been dropped and registered again
        // meanwhile; an old timer must not remove the newer entry.
        if (it != m_pendingNewItems.constEnd() && it.value() < newItemClock())
            m_pendingNewItems.remove(key);
    });
}

void QDialogDesktopCard::scheduleRename(const QString &key)
{
    if (!stillPending(m_pendingNewItems, m_renameStarted, key))
        return;
    DesktopFileRow *row = rowForPath(key);
    // With no row yet nothing is scheduled; a later scan or noteAddedRow tries again.
    if (!row || m_renameScheduled.contains(key))
        return;
    m_renameScheduled.insert(key);
    const QPointer<DesktopFileRow> weak(row);
    later(kRenameDelayMs, [this, weak, key] { tryStartRename(weak, key); });
}

void QDialogDesktopCard::tryStartRename(QPointer<DesktopFileRow> row, const QString &key)
{
    // Unmarked first, or the retry at the end would be refused as already scheduled.
    m_renameScheduled.remove(key);
    if (!stillPending(m_pendingNewItems, m_renameStarted, key))
        return;
    // During the delay the row may have been deleted, left the card or taken another path; then
    // the key is looked up afresh.
    DesktopFileRow *target =
        row && m_rows.contains(row) && pathKey(row->fileData().path) == key ? row.data() : rowForPath(key);
    if (!target)
        return;
    activateWindow();
    raise();
    m_listView->clearSelection();
    m_listView->setRows(m_rows, m_filterText);
    if (m_listView->startRename(target)) {
        qCDebug(lcCards) << "rename editor for the new item" << key;
        m_pendingNewItems.remove(key);
        m_renameStarted.insert(key);
        stopExpectingNewItems(pathKey(QFileInfo(key).absolutePath()));
        return;
    }
    // Retries after each delay until the editor opens, the row disappears or the deadline drops
    // the entry.
    scheduleRename(key);
}

void QDialogDesktopCard::forgetNewItem(const QString &path)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    const auto it = m_pendingNewItems.constFind(key);
    if (it != m_pendingNewItems.constEnd() && it.value() < newItemClock())
        m_pendingNewItems.remove(key);
    // Lets the name count as new again: once "New Folder" has been renamed, the next "New Folder"
    // can get an editor too.
    m_renameStarted.remove(key);
}

void QDialogDesktopCard::noteAddedRow(const DesktopFileRow *row)
{
    if (!row || !row->isOrdinary())
        return;
    const QString key = pathKey(row->fileData().path);
    if (isExpectingNewItems(pathKey(QFileInfo(key).absolutePath())))
        registerNewItem(key);
    // Runs even when the folder is not expecting items, because a scan may have registered the key
    // before its row arrived.
    scheduleRename(key);
}
