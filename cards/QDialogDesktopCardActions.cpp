// What a card does with its items on the user's request: moving selected
// items to the trash, putting them on the clipboard, and pasting files from
// the clipboard into the card.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"
#include "cards/NewItemRename.h"

#include "cards/views/CardToast.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "core/CardTypes.h"
#include "core/Tasks/QTaskDeleteFilesToRecycle.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"
#include "platform/fileclipboard.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>

QStringList QDialogDesktopCard::dedupeRecyclePaths(const QStringList &paths)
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

bool QDialogDesktopCard::isActionableRow(DesktopFileRow *row)
{
    return row && row->isOrdinary() && !row->fileData().isSpecial && !row->fileData().path.isEmpty()
           && row->matchesFilter(m_filterText);
}

QStringList QDialogDesktopCard::selectedItemPaths(bool rowOrder)
{
    QStringList paths;
    QItemSelectionModel *selection = m_listView->selectionModel();
    if (!selection)
        return paths;
    if (rowOrder) {
        for (DesktopFileRow *row : qAsConst(m_rows)) {
            if (row->isRowSelected() && isActionableRow(row))
                paths << row->fileData().path;
        }
        return paths;
    }
    const QModelIndexList indexes = selection->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        DesktopFileRow *row = index.isValid() ? m_listView->fileModel()->rowAt(index) : nullptr;
        if (isActionableRow(row))
            paths << row->fileData().path;
    }
    return paths;
}

bool QDialogDesktopCard::hasRowAt(const QPoint &cardPos) const
{
    return m_listView->rowAtGlobalPos(mapToGlobal(cardPos)) != nullptr;
}

void QDialogDesktopCard::recycleSelectedItems()
{
    recyclePaths(selectedItemPaths(false));
}

void QDialogDesktopCard::recyclePaths(const QStringList &paths)
{
    if (m_tornDown || m_recycleBusy)
        return;
    const QStringList unique = dedupeRecyclePaths(paths);
    if (unique.isEmpty())
        return;
    const bool custom = cardType() == CardFilterCustom;
    const QString organizeDir = custom ? deskSettings().customs().organizeDir : QString();
    m_recycleBusy = true;

    auto *task = new QTaskDeleteFilesToRecycle(unique);
    const QPointer<QDialogDesktopCard> card(this);
    connect(task, &QTaskDeleteFilesToRecycle::sigDeleteFinished, this, [card](bool failed) {
        if (!card)
            return;
        card->m_recycleBusy = false;
        if (failed && card->isVisible())
            card->showCardMessage(tr("部分所选项目未能删除。"));
    }, Qt::QueuedConnection);
    // The monitor's follow-up does not depend on the card: the rows go with
    // the next listing even when the card closed meanwhile.
    QDesktopManager *monitor = QDesktopManager::instance();
    connect(task, &QTaskDeleteFilesToRecycle::sigDeleteFinished, monitor, [monitor, custom, organizeDir](bool) {
        if (!custom) {
            monitor->requestRescan();
            return;
        }
        if (CustomRootMonitorService *roots = monitor->customRootMonitor())
            roots->markRootDirty(normalizeDirPath(organizeDir));
    }, Qt::QueuedConnection);
    task->start(QThread::InheritPriority);
}

void QDialogDesktopCard::putSelectionOnClipboard(bool cut)
{
    const QStringList paths = selectedItemPaths(true);
    // A plain copy writes no drop effect: readers copy by default.
    platform::setClipboardFiles(paths, cut ? platform::FileTransferMode::Move : platform::FileTransferMode::Copy,
                                cut);
}

void QDialogDesktopCard::slotItemCopyFile()
{
    putSelectionOnClipboard(false);
}

bool QDialogDesktopCard::pasteFiles()
{
    return pasteClipboardFiles(platform::clipboardFiles());
}

bool QDialogDesktopCard::pasteClipboardFiles(const platform::ClipboardFiles &files)
{
    if (m_tornDown || files.paths.isEmpty())
        return false;
    const int mode = files.mode == platform::FileTransferMode::Move ? DropMove : DropCopy;
    switch (cardType()) {
    case CardFilterApps:
    case CardFilterFolders:
    case CardFilterFiles:
    case CardFilterDocuments:
        return dropFiles(files.paths, QString(), mode);
    case CardFilterCustom:
        return dropIntoCustom(files.paths, QString(), mode);
    case CardFilterUncollected: {
        // The uncategorised card shows the desktop itself: the files go onto
        // the desktop and the next listing brings them to their cards.
        const QString desktop = desktopFolder();
        if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
            showDropTip(tr("桌面路径无效，无法放入文件"));
            return false;
        }
        startMoveTask(mode == DropCopy, files.paths, desktop, {});
        return true;
    }
    default:
        return false;
    }
}

// --- name filter ------------------------------------------------------------------------

void QDialogDesktopCard::slotFilterTextChanged(QString sText)
{
    m_filterText = sText.trimmed();
    m_filterTimer.stop();
    m_filterQueue.clear();
    m_filterNext = 0;
    if (m_tornDown)
        return;
    if (m_filterText.isEmpty()) {
        m_listView->setRows(m_rows, m_filterText);
        return;
    }
    m_filterQueue.reserve(m_rows.size());
    for (DesktopFileRow *row : qAsConst(m_rows))
        m_filterQueue.append(row);
    runFilterPass();
}

void QDialogDesktopCard::runFilterPass()
{
    if (m_tornDown)
        return;
    QElapsedTimer clock;
    clock.start();
    // Rows are matched in slices, so that typing stays responsive in a
    // card with thousands of rows; each row keeps its answer, and the view
    // changes once, after the last slice.
    while (m_filterNext < m_filterQueue.size()) {
        if (DesktopFileRow *row = m_filterQueue.at(m_filterNext++).data())
            row->matchesFilter(m_filterText);
        if (clock.elapsed() >= FilterSliceMs && m_filterNext < m_filterQueue.size()) {
            m_filterTimer.start(1);
            return;
        }
    }
    m_filterQueue.clear();
    m_filterNext = 0;
    m_listView->setRows(m_rows, m_filterText);
}

void QDialogDesktopCard::showCardMessage(const QString &text)
{
    if (m_tornDown)
        return;
    if (!m_toast)
        m_toast = new CardToast(centralContent());
    m_toast->showText(text);
}
