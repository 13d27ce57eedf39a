// Dragging items out of a card and between cards. The card that starts a
// drag hands its selected items to the process's drag handler (QDrapHandler),
// which polls the pointer; every card follows the handler's reports and acts
// only while the pointer is over itself (the topmost card there): feedback
// while the pointer moves (insertion lines, hover, tips), the drop at the
// release. What a drop onto a row does depends on the row and the card
// (dropTargetKind); the transfer itself is the drop core
// (QDialogDesktopCardDrop.cpp).
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/skins/QSkinManager.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardHost.h"
#include "cards/views/QCardItem.h"
#include "core/CardTypes.h"
#include "core/FileOperations.h"
#include "core/SystemUtils.h"
#include "core/Tasks/QTaskDeleteFilesToRecycle.h"
#include "core/Tasks/QTaskMoveFiles.h"
#include "platform/fileentry.h"
#include "platform/base/process.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>

namespace {

// Shared by folder and recycle bin rows, since a drop on either moves the items; the empty last
// argument leaves nothing after the name.
QString moveTip(const QString &name)
{
    return QDialogDesktopCard::dropTipText(QStringLiteral("移动到"), name, QString());
}

QString openWithTip(const QString &name)
{
    return QDialogDesktopCard::dropTipText(QStringLiteral("用"), name, QStringLiteral("打开"));
}

// The program a program row starts: a launcher's or link's target, else the
// item itself.
QString rowProgram(const DesktopFileRow *row)
{
    // A link counts as its target only when that target is known. With an empty linkTarget the
    // row's own path is used, so the result is the item's path at worst.
    const QFileData &item = row->fileData();
    return item.isLink && !item.linkTarget.isEmpty() ? item.linkTarget : item.path;
}

// The launcher a program row stands for: the row's own .desktop file, or
// the one a symbolic link row points at; empty for other programs.
QString rowLauncher(const DesktopFileRow *row)
{
    const QString path = row->fileData().path;
    if (platform::isLauncherName(path))
        return path;
    // A symbolic link such as "tool" pointing at "/apps/x.desktop" yields the pointed-at path.
    // dropOntoRow can then start it as a launcher instead of running the .desktop file as a
    // program.
    const QFileInfo link(path);
    return link.isSymLink() && platform::isLauncherName(link.symLinkTarget()) ? link.symLinkTarget() : QString();
}

bool rowIsProgram(const DesktopFileRow *row)
{
    // Folders are excluded here and taken by rowIsFolder, so a row that carries both flags counts
    // as a folder.
    return row->isOrdinary() && !row->fileData().isSpecial && row->isProgram() && !row->fileData().isDir;
}

bool rowIsFolder(const DesktopFileRow *row)
{
    // The isOrdinary test matters: specialRowItem sets isDir on the special rows, and without the
    // test they would pass for real folders.
    return row->isOrdinary() && !row->fileData().isSpecial && row->fileData().isDir;
}

} // namespace

// Decides from plain values alone, with no row or widget, what a drop on a row means. The
// applications card is settled first by the row's special id; on the other cards special and shell
// items refuse the drop, and the card type decides whether folders and programs accept it.
// Example: on the folders card a folder gives DropOnFolder, while a program there gives
// DropOnNothing because that card is missing from programCards.
int QDialogDesktopCard::dropTargetKind(int cardType, int specialId, bool isShellItem, bool isDir, bool isProgram)
{
    if (cardType == CardFilterApps) {
        switch (specialId) {
        case DesktopFileRow::RecycleBin:
            return DropOnRecycleBin;
        case DesktopFileRow::Computer:
        case DesktopFileRow::ControlPanel:
            return DropOnInertItem;
        default:
            // isProgram is not consulted on this card: whatever is neither a shell item nor a
            // folder is treated as a program to open the dragged items with.
            return isShellItem || isDir ? DropOnNothing : DropOnProgram;
        }
    }
    if (specialId != DesktopFileRow::Ordinary || isShellItem)
        return DropOnNothing;
    const bool folderCards = cardType == CardFilterFolders || cardType == CardFilterFiles
                             || cardType == CardFilterUncollected || cardType == CardFilterCustom
                             || cardType == CardFilterDocuments;
    // Tested before the program case, so an item flagged as both receives the files and is not
    // started with them.
    if (isDir && folderCards)
        return DropOnFolder;
    const bool programCards = cardType == CardFilterFiles || cardType == CardFilterUncollected
                              || cardType == CardFilterCustom || cardType == CardFilterDocuments;
    if (isProgram && programCards)
        return DropOnProgram;
    return DropOnNothing;
}

int QDialogDesktopCard::dropTargetKindOf(const DesktopFileRow *row) const
{
    // Accepting null lets callers pass on the result of a row lookup unchecked, for instance when
    // the pointer is over empty space.
    if (!row)
        return DropOnNothing;
    return dropTargetKind(cardType(), row->specialId(), row->fileData().isSpecial, rowIsFolder(row),
                          rowIsProgram(row));
}

DesktopFileRow *QDialogDesktopCard::dragSourceRow() const
{
    // Null unless the running drag began in this card; the mouse slots tell an own drag from a
    // foreign one by the same field.
    return m_dragSourceRow;
}

// Looks the path up among the items held by the drag preview. Separators are made native on both
// sides and case is ignored, which is looser than the exact comparison rowForPath makes.
bool QDialogDesktopCard::isPathInCurrentDrag(const QString &path)
{
    const QDragItem *preview = QDrapHandler::instance()->dragItem();
    if (!preview || preview->items().isEmpty())
        return false;
    const QString native = QDir::toNativeSeparators(path);
    for (const QFileData &item : preview->items()) {
        if (QDir::toNativeSeparators(item.path).compare(native, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Starts a drag only from an ordinary row and only while the handler is idle with no OLE drag
// running, so two drags can't overlap. It collects the items, records the source row, hands both
// items and icon to the handler and then shows the preview at the pointer.
void QDialogDesktopCard::startCardDrag(DesktopFileRow *row)
{
    QDrapHandler *handler = QDrapHandler::instance();
    if (m_tornDown || !row || !row->isOrdinary() || !handler->isIdle() || handler->isOleDragging())
        return;
    // The dragged items: the selection in the view's order, with the pressed
    // row among them.
    QList<QFileData> items;
    const QModelIndexList selected = m_listView->selectionModel()->selectedIndexes();
    QList<DesktopFileRow *> rows;
    // Walking the model's rows instead of the selected indexes gives the items in display order,
    // whatever order they were selected in. Selected special items are left out, as they are not
    // files to move.
    for (DesktopFileRow *r : m_listView->fileModel()->rows()) {
        if (r->isOrdinary() && !r->fileData().isSpecial && selected.contains(m_listView->fileModel()->indexOf(r)))
            rows.append(r);
    }
    // If the pressed row is not in the collected selection, the selection is ignored: with A and C
    // selected and B pressed, only B is dragged.
    if (!rows.contains(row))
        rows = {row};
    for (const DesktopFileRow *r : qAsConst(rows))
        items.append(r->fileData());
    QPixmap icon = row->icon();
    const int side = m_listView->isListStyle() ? 24 : 36;
    // Recorded before beginDrag, so that the handler's reports from then on already find this card
    // to be the source.
    m_dragSourceRow = row;
    // The same out-of-grid value is put back after a drop; resetting it here keeps a cell marked
    // in an earlier drag from carrying over.
    m_dropInsertionCell = QPoint(-2, -2);
    handler->beginDrag(items, icon, side, side, row->displayText());
    handler->dragItem()->setTextColor(
        QSkinManager::cardPaletteForSkin(skinId()).color(CardPalette::TextSecondary));
    // Positioned before it is shown, so the preview doesn't flash up at its previous place.
    handler->dragItem()->centreOn(QCursor::pos());
    handler->dragItem()->show();
    qCDebug(lcCards) << "drag of" << items.size() << "items from card" << cardType();
}

// Being inside the rectangle is not enough when cards overlap, so the host is asked which card is
// on top there. A card without a host relies on the rectangle alone. Hidden and torn-down cards
// are ruled out first.
bool QDialogDesktopCard::isOverThisCard(const QPoint &globalPos) const
{
    if (m_tornDown || !isVisible() || !rect().contains(mapFromGlobal(globalPos)))
        return false;
    const QCardHost *host = QCardHost::parentHost(this);
    return !host || host->cardAtGlobalPos(globalPos) == this;
}

// Resets the edge line and hover of every row, not just the last marked one, so no record of what
// was marked is needed. The tip is left to the caller.
void QDialogDesktopCard::clearDropFeedback()
{
    for (DesktopFileRow *row : qAsConst(m_rows)) {
        row->setDropEdge(0);
        row->setDropHover(false);
    }
}

void QDialogDesktopCard::showHoverTip(const QString &text, const QPoint &globalPos)
{
    // Empty text hides the tip, so callers can pass their result straight on, and a tip left from
    // the previous row disappears when the new position has none.
    if (text.isEmpty())
        QTooltipsEx::hideText();
    else
        QTooltipsEx::showStyledText(text, globalPos + QPoint(12, 16), QMargins(), 0, 0);
}

QString QDialogDesktopCard::cardHintText(const QStringList &paths) const
{
    if (cardType() == CardFilterCustom)
        return customDropHintText(paths);
    return dropHintText(paths);
}

// Runs for each pointer report. Away from the card it only clears the marks. Over it, a single
// item of this card is judged by the row that holds its preview, while other drags are judged by
// the row under the pointer. The tip names what a drop would do, and falls back to the card's own
// hint.
void QDialogDesktopCard::slotMouseGlobalPosChanged(QPoint pos)
{
    if (!isOverThisCard(pos)) {
        clearDropFeedback();
        return;
    }
    QDrapHandler *handler = QDrapHandler::instance();
    QDragItem *preview = handler->dragItem();
    // The preview is moved here only during the handler's own running drag, not during an OLE
    // drag.
    if (!handler->isIdle() && handler->isRunning() && !handler->isOleDragging()) {
        preview->centreOn(pos);
        preview->show();
    }
    const QStringList paths = preview->itemPaths();
    const bool ownSingle = m_dragSourceRow && preview->items().size() == 1;
    if (ownSingle) {
        // One item of this card: what the preview lies on counts.
        QTooltipsEx::hideText();
        clearDropMarkers();
        const QRect rect = dragPreviewRect(pos);
        DesktopFileRow *holder = rowHoldingPreview(rect);
        // The preview starts out on its own row; counting that as a target would offer to drop the
        // item onto itself.
        if (holder == m_dragSourceRow)
            holder = nullptr;
        // In the applications card a single own item is being reordered, so the gap between rows
        // is marked and rows are not offered as targets.
        if (cardType() == CardFilterApps) {
            markInsertionGap(rect);
        } else if (holder) {
            const int kind = dropTargetKindOf(holder);
            if (kind == DropOnFolder || kind == DropOnProgram) {
                showHoverTip(kind == DropOnFolder ? moveTip(holder->displayText())
                                                  : openWithTip(holder->displayText()),
                             pos);
                // Returning here keeps the row's tip; otherwise the card's hint below would
                // replace it at once.
                return;
            }
        }
        if (cardType() != CardFilterUncollected)
            showHoverTip(cardHintText(paths), pos);
        return;
    }
    // The list is not visible while another page of the card is showing, so no row can be hit
    // then.
    DesktopFileRow *hovered = m_listView->isVisible() ? m_listView->rowAtGlobalPos(pos) : nullptr;
    if (hovered == m_dragSourceRow)
        hovered = nullptr;
    const int kind = dropTargetKindOf(hovered);
    QString tip;
    if (kind == DropOnFolder || kind == DropOnRecycleBin)
        tip = moveTip(hovered->displayText());
    else if (kind == DropOnProgram)
        tip = openWithTip(hovered->displayText());
    for (DesktopFileRow *row : qAsConst(m_rows)) {
        row->setDropEdge(0);
        // An inert row such as the computer is highlighted as well, since it takes the drop, but
        // it sets no tip and so the card's hint is shown for it.
        row->setDropHover(row == hovered && kind != DropOnNothing);
    }
    if (tip.isEmpty() && cardType() != CardFilterUncollected)
        tip = cardHintText(paths);
    showHoverTip(tip, pos);
}

// Returns true when the row has used up the drop, even if nothing was started, and false when the
// card itself may take the items. Callers must keep to this: passing on a consumed drop would
// handle the same items twice.
bool QDialogDesktopCard::dropOntoRow(DesktopFileRow *row, const QStringList &dragged)
{
    const int kind = dropTargetKindOf(row);
    switch (kind) {
    case DropOnFolder: {
        const QString folder = rowFolder(row);
        QStringList paths;
        for (const QString &p : dragged) {
            // A folder can't be moved into itself. If A and B are dragged onto A, only B goes on;
            // normalising both sides makes differently spelled paths compare equal.
            if (normalizeDirPath(p) != normalizeDirPath(folder))
                paths.append(p);
        }
        if (cardType() == CardFilterCustom)
            dropIntoCustom(paths, folder, DropDecide);
        else if (isBuiltinDropType())
            dropFiles(paths, folder, DropDecide);
        else if (!paths.isEmpty())
            // The uncategorised card's items lie on the desktop: they move.
            startMoveTask(false, paths, folder, {});
        return true;
    }
    case DropOnRecycleBin: {
        auto *task = new QTaskDeleteFilesToRecycle(dragged, RecycleSilent);
        const QPointer<QDialogDesktopCard> self(this);
        // The listing is refreshed whether or not the deletion succeeded, because some items may
        // be gone either way. The guarded pointer and the isTornDown test cover a card that is
        // closed while the task runs.
        connect(task, &QTaskDeleteFilesToRecycle::sigDeleteFinished, this, [self](bool) {
            if (self && !self->isTornDown())
                self->slotDesktopListChanged();
        });
        task->start(QThread::InheritPriority);
        return true;
    }
    case DropOnProgram: {
        const QString program = rowProgram(row);
        const QString launcher = rowLauncher(row);
        QStringList files;
        for (const QString &p : dragged) {
            // Both the row's own path and its resolved target are dropped, so a program is not
            // started with itself as its file.
            if (p != row->fileData().path && p != program)
                files.append(p);
        }
        // Only the program itself was dropped. The drop still counts as consumed, so nothing
        // starts and the card doesn't take the item.
        if (files.isEmpty())
            return true;
        if (!launcher.isEmpty()) {
            // As a double click would start it, with the items as its files.
            const int result = startLauncher(launcher, files);
            // A start cancelled by the user is a normal outcome and is not logged as a failure.
            if (result != ShellExecuteOk && result != ShellExecuteCancelled)
                qCWarning(lcCards) << "could not start" << launcher << "with the dropped items";
            return true;
        }
        QStringList arguments;
        for (const QString &f : qAsConst(files))
            arguments.append(platform::fileArgument(f));
        // The program's own folder becomes its working directory.
        if (!platform::startDetached(program, arguments, QFileInfo(program).absolutePath()))
            qCWarning(lcCards) << "could not start" << program << "with the dropped items";
        return true;
    }
    case DropOnInertItem:
        // Reporting the drop as handled keeps items released on these rows from falling through to
        // the card.
        return true;
    default:
        return false;
    }
}

// Ends the drag for this card. Over the card, a single own item in the applications card is
// reordered; anything else goes to the target row first and, for foreign drags, to the card if no
// row took it. Released elsewhere, the card just undoes its marks and catches up on a postponed
// refresh.
void QDialogDesktopCard::slotMouseGlobalBtnReleased(QPoint pos)
{
    const bool over = isOverThisCard(pos);
    if (over) {
        QTooltipsEx::hideText();
        QDragItem *preview = QDrapHandler::instance()->dragItem();
        const QStringList dragged = preview->itemPaths();
        const bool ownSingle = m_dragSourceRow && preview->items().size() == 1;
        if (ownSingle && cardType() == CardFilterApps) {
            moveSourceToInsertionCell();
            m_dropInsertionCell = QPoint(-2, -2);
        } else if (!dragged.isEmpty()) {
            // An own drag drops onto the row that wholly holds the preview,
            // a drag from elsewhere onto the row under the pointer.
            DesktopFileRow *target = nullptr;
            if (m_dragSourceRow)
                target = rowHoldingPreview(dragPreviewRect(pos));
            else if (m_listView->isVisible())
                target = m_listView->rowAtGlobalPos(pos);
            // Letting go on the source row is no drop: the item stays where it was.
            if (target == m_dragSourceRow)
                target = nullptr;
            // An own drag that ends on no row changes nothing, so its preview is not tinted.
            if (target || !m_dragSourceRow)
                tintDragPreview();
            const bool done = target && dropOntoRow(target, dragged);
            // Only foreign items fall back to the card. Own items are in it already, so an own
            // drag that misses every row has no further effect.
            if (!done && !m_dragSourceRow) {
                if (cardType() == CardFilterCustom)
                    dropIntoCustom(dragged, QString(), DropDecide);
                else if (isBuiltinDropType())
                    dropFiles(dragged, QString(), DropDecide);
            }
        }
        clearDropFeedback();
        // Read before the pointer is cleared, since the refresh below depends on whether this card
        // was the source.
        const bool hadSource = !m_dragSourceRow.isNull();
        m_dragSourceRow = nullptr;
        // The source and the pending flag are reset before slotDesktopListChanged, so the rebuild
        // doesn't run with this drag still recorded.
        m_listRefreshPending = false;
        if (hadSource || !dragged.isEmpty())
            slotDesktopListChanged();
        update();
        return;
    }
    clearDropFeedback();
    if (m_dragSourceRow) {
        m_dragSourceRow->deselect();
        m_dragSourceRow->setDropHover(false);
    }
    m_dragSourceRow = nullptr;
    // Unlike a release over the card, this one rebuilds only if a refresh was held back during the
    // drag.
    if (m_listRefreshPending) {
        m_listRefreshPending = false;
        slotDesktopListChanged();
    }
}
