/*
 * Follows a drag over one card from the press to the drop. startDrag hands the items to the shared
 * drag handler and remembers the source row; pointerMoved shows what a release would do, and
 * buttonReleased carries it out and resets the state. A set source row marks the drag as this
 * card's own, which changes how the target row is found and whether a drop beside the rows does
 * anything. Hover and release both classify rows through dropTargetKindOf.
 */
#include "cards/QCardDragTracker.h"
#include "cards/CardsLog.h"

#include "cards/QCardContext.h"
#include "cards/QCardDropHandler.h"
#include "cards/QCardRowOrder.h"
#include "cards/views/QDialogSkinBase.h"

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
#include "platform/base/process.h"
#include "platform/fileentry.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>

namespace {

QString moveTip(const QString &name)
{
    return QCardDropHandler::dropTipText(QStringLiteral("移动到"), name, QString());
}

QString openWithTip(const QString &name)
{
    return QCardDropHandler::dropTipText(QStringLiteral("用"), name, QStringLiteral("打开"));
}

// The program a program row starts: a launcher's or link's target, else the
// item itself.
QString rowProgram(const DesktopFileRow *row)
{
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
    const QFileInfo link(path);
    return link.isSymLink() && platform::isLauncherName(link.symLinkTarget()) ? link.symLinkTarget() : QString();
}

// Shell items and folders are ruled out even if the row reports itself as a program, so a folder
// is never started with files.
bool rowIsProgram(const DesktopFileRow *row)
{
    return row->isOrdinary() && !row->fileData().isSpecial && row->isProgram() && !row->fileData().isDir;
}

bool rowIsFolder(const DesktopFileRow *row)
{
    return row->isOrdinary() && !row->fileData().isSpecial && row->fileData().isDir;
}

// An empty text hides the tip, so callers can pass on a hint without checking it. The offset keeps
// the tip clear of the pointer.
void showHoverTip(const QString &text, const QPoint &globalPos)
{
    if (text.isEmpty())
        QTooltipsEx::hideText();
    else
        QTooltipsEx::showStyledText(text, globalPos + QPoint(12, 16), QMargins(), 0, 0);
}

} // namespace

// The card, window, row order and drop handler are held by reference and must outlive the tracker.
QCardDragTracker::QCardDragTracker(QCardContext &card, QDialogSkinBase &window, QCardRowOrder &order,
                                   QCardDropHandler &drops, Callbacks callbacks)
    : m_card(card)
    , m_window(window)
    , m_order(order)
    , m_drops(drops)
    , m_callbacks(std::move(callbacks))
{}

// Decides from its arguments alone what a row does with a drop. The applications card is settled
// first, since it is the one where special rows react: the recycle bin takes items, the computer
// and control panel rows swallow them, and an ordinary row counts as a program without `isProgram`
// being asked. Elsewhere folders are tested before programs. A program row on the folders card,
// for example, gives DropOnNothing, while a folder row there gives DropOnFolder.
int QCardDragTracker::dropTargetKind(int cardType, int specialId, bool isShellItem, bool isDir, bool isProgram)
{
    if (cardType == CardFilterApps) {
        switch (specialId) {
        case DesktopFileRow::RecycleBin: return DropOnRecycleBin;
        case DesktopFileRow::Computer:
        case DesktopFileRow::ControlPanel: return DropOnInertItem;
        default: return isShellItem || isDir ? DropOnNothing : DropOnProgram;
        }
    }
    if (specialId != DesktopFileRow::Ordinary || isShellItem)
        return DropOnNothing;
    const bool folderCards = cardType == CardFilterFolders || cardType == CardFilterFiles
                             || cardType == CardFilterUncollected || cardType == CardFilterCustom
                             || cardType == CardFilterDocuments;
    if (isDir && folderCards)
        return DropOnFolder;
    const bool programCards = cardType == CardFilterFiles || cardType == CardFilterUncollected
                              || cardType == CardFilterCustom || cardType == CardFilterDocuments;
    if (isProgram && programCards)
        return DropOnProgram;
    return DropOnNothing;
}

int QCardDragTracker::dropTargetKindOf(const DesktopFileRow *row) const
{
    if (!row)
        return DropOnNothing;
    return dropTargetKind(m_card.cardType(), row->specialId(), row->fileData().isSpecial, rowIsFolder(row),
                          rowIsProgram(row));
}

DesktopFileRow *QCardDragTracker::sourceRow() const
{
    return m_sourceRow;
}

void QCardDragTracker::clearSourceRow()
{
    m_sourceRow = nullptr;
}

// Clears the source only if it is this very row, so removing another row does not end the drag's
// link to its source.
void QCardDragTracker::forgetRow(const DesktopFileRow *row)
{
    if (m_sourceRow == row)
        m_sourceRow = nullptr;
}

// The drag handler is shared by the cards, so a running drag is cancelled only when it started
// here; one from elsewhere goes on.
void QCardDragTracker::cancel()
{
    if (m_sourceRow && !QDrapHandler::instance()->isIdle())
        QDrapHandler::instance()->cancelDrag();
    m_sourceRow = nullptr;
}

void QCardDragTracker::tintPreview()
{
    if (QDragItem *preview = QDrapHandler::instance()->dragItem())
        preview->setTextColor(
            QSkinManager::cardPaletteForSkin(m_window.skinId()).color(CardPalette::TextSecondary));
}

// False without a preview or with an empty one. Both sides are brought to native separators first,
// so the same path written with different separators still matches.
bool QCardDragTracker::isPathInCurrentDrag(const QString &path)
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

// Does nothing on a torn-down card, for a missing or special row, or while another drag is
// running.
void QCardDragTracker::startDrag(DesktopFileRow *row)
{
    QDrapHandler *handler = QDrapHandler::instance();
    if (m_card.isTornDown() || !row || !row->isOrdinary() || !handler->isIdle() || handler->isOleDragging())
        return;
    // The dragged items: the selection in the view's order, with the pressed
    // row among them.
    QList<QFileData> items;
    const QModelIndexList selected = m_card.listView()->selectionModel()->selectedIndexes();
    QList<DesktopFileRow *> rows;
    // Walking the model's rows gives the items in display order, whatever order they were selected
    // in. With rows A, B, C, D and D then B selected, pressing B drags B, D.
    for (DesktopFileRow *r : m_card.listView()->fileModel()->rows()) {
        if (r->isOrdinary() && !r->fileData().isSpecial
            && selected.contains(m_card.listView()->fileModel()->indexOf(r)))
            rows.append(r);
    }
    // A pressed row outside the selection is dragged alone: with B and D selected, pressing C
    // drags just C. The same goes for a shell item, which the loop above leaves out even when it
    // is selected.
    if (!rows.contains(row))
        rows = {row};
    for (const DesktopFileRow *r : qAsConst(rows))
        items.append(r->fileData());
    QPixmap icon = row->icon();
    const int side = m_card.listView()->isListStyle() ? 24 : 36;
    m_sourceRow = row;
    // Forgets the insertion gap of an earlier drag, so a release without any move cannot use a
    // stale position.
    m_order.resetInsertionCell();
    handler->beginDrag(items, icon, side, side, row->displayText());
    handler->dragItem()->setTextColor(
        QSkinManager::cardPaletteForSkin(m_window.skinId()).color(CardPalette::TextSecondary));
    // Placed before it is shown, so the preview does not flash up at an old position.
    handler->dragItem()->centreOn(QCursor::pos());
    handler->dragItem()->show();
    qCDebug(lcCards) << "drag of" << items.size() << "items from card" << m_card.cardType();
}

// Lying inside the window's rectangle is not enough when cards share a host: the host must also
// name this card as the one at that point. Without a host the rectangle decides.
bool QCardDragTracker::isOverCard(const QPoint &globalPos) const
{
    if (m_card.isTornDown() || !m_window.isVisible()
        || !m_window.rect().contains(m_window.mapFromGlobal(globalPos)))
        return false;
    const QCardHost *host = QCardHost::parentHost(&m_window);
    return !host || host->cardAtGlobalPos(globalPos) == &m_window;
}

void QCardDragTracker::clearFeedback()
{
    for (DesktopFileRow *row : m_card.rows()) {
        row->setDropEdge(0);
        row->setDropHover(false);
    }
}

// Needs a drag preview to exist. Feedback is worked out afresh on each move, so marks from the
// previous position do not linger.
void QCardDragTracker::pointerMoved(const QPoint &pos)
{
    if (!isOverCard(pos)) {
        clearFeedback();
        return;
    }
    QDrapHandler *handler = QDrapHandler::instance();
    QDragItem *preview = handler->dragItem();
    // The preview is moved here for the program's own running drag; during an OLE drag its
    // position is left alone.
    if (!handler->isIdle() && handler->isRunning() && !handler->isOleDragging()) {
        preview->centreOn(pos);
        preview->show();
    }
    const QStringList paths = preview->itemPaths();
    const bool ownSingle = m_sourceRow && preview->items().size() == 1;
    if (ownSingle) {
        // One item of this card: what the preview lies on counts.
        QTooltipsEx::hideText();
        // Old markers go first because the branches below set at most the ones for the current
        // position.
        m_order.clearDropMarkers();
        const QRect rect = m_order.dragPreviewRect(pos);
        DesktopFileRow *holder = m_order.rowHoldingPreview(rect);
        // The dragged row is no target for itself.
        if (holder == m_sourceRow)
            holder = nullptr;
        if (m_card.cardType() == CardFilterApps) {
            // On the applications card a single own item is being rearranged, so the gap is marked
            // and no row is offered as a target.
            m_order.markInsertionGap(rect, m_sourceRow);
        } else if (holder) {
            const int kind = dropTargetKindOf(holder);
            if (kind == DropOnFolder || kind == DropOnProgram) {
                showHoverTip(kind == DropOnFolder ? moveTip(holder->displayText())
                                                  : openWithTip(holder->displayText()),
                             pos);
                return;
            }
        }
        if (m_card.cardType() != CardFilterUncollected)
            showHoverTip(m_drops.cardHintText(paths), pos);
        return;
    }
    // For several items, or a drag from elsewhere, the row under the pointer counts instead of the
    // one holding the preview.
    DesktopFileRow *hovered = m_card.listView()->isVisible() ? m_card.listView()->rowAtGlobalPos(pos) : nullptr;
    if (hovered == m_sourceRow)
        hovered = nullptr;
    const int kind = dropTargetKindOf(hovered);
    QString tip;
    if (kind == DropOnFolder || kind == DropOnRecycleBin)
        tip = moveTip(hovered->displayText());
    else if (kind == DropOnProgram)
        tip = openWithTip(hovered->displayText());
    for (DesktopFileRow *row : m_card.rows()) {
        row->setDropEdge(0);
        // Inert rows light up as well, since they take the drop, but they bring no tip of their
        // own; the card's hint is used for them.
        row->setDropHover(row == hovered && kind != DropOnNothing);
    }
    if (tip.isEmpty() && m_card.cardType() != CardFilterUncollected)
        tip = m_drops.cardHintText(paths);
    showHoverTip(tip, pos);
}

// Returns whether the row took the drop, not whether anything was started. With true,
// buttonReleased does not go on to drop the items onto the card itself, which is why inert rows
// and empty file lists also return true.
bool QCardDragTracker::dropOntoRow(DesktopFileRow *row, const QStringList &dragged)
{
    const int kind = dropTargetKindOf(row);
    switch (kind) {
    case DropOnFolder: {
        const QString folder = QCardDropHandler::rowFolder(row);
        QStringList paths;
        // The target folder may be among the dragged items and must not be moved into itself:
        // dropping /d/A and /d/x.txt onto /d/A passes on just /d/x.txt.
        for (const QString &p : dragged) {
            if (normalizeDirPath(p) != normalizeDirPath(folder))
                paths.append(p);
        }
        if (m_card.cardType() == CardFilterCustom)
            m_drops.dropIntoCustom(paths, folder, QCardDropHandler::DropDecide);
        else if (m_drops.isBuiltinDropType())
            m_drops.dropFiles(paths, folder, QCardDropHandler::DropDecide);
        else if (!paths.isEmpty())
            // The uncategorised card's items lie on the desktop: they move.
            m_drops.startMoveTask(false, paths, folder, {});
        return true;
    }
    case DropOnRecycleBin: {
        auto *task = new QTaskDeleteFilesToRecycle(dragged, RecycleSilent);
        const QPointer<QWidget> window(&m_window);
        // Connected before the task starts, so its end is not missed. The listing is refreshed
        // whether the deletion succeeded or not, as some items may be gone either way. The window
        // as context ends the connection with it; the lambda also uses this tracker, which must
        // therefore live as long as the window.
        QObject::connect(task, &QTaskDeleteFilesToRecycle::sigDeleteFinished, &m_window, [this, window](bool) {
            if (window && !m_card.isTornDown())
                m_callbacks.refreshListing();
        });
        task->start(QThread::InheritPriority);
        return true;
    }
    case DropOnProgram: {
        const QString program = rowProgram(row);
        const QString launcher = rowLauncher(row);
        QStringList files;
        // A program is not opened with itself. If the row is a link /d/ed to /usr/bin/ed, then
        // dragging /d/ed, /usr/bin/ed and /d/a.txt leaves /d/a.txt as its one file.
        for (const QString &p : dragged) {
            if (p != row->fileData().path && p != program)
                files.append(p);
        }
        // Nothing is left to open, so the program is not started without files; the drop still
        // counts as handled.
        if (files.isEmpty())
            return true;
        if (!launcher.isEmpty()) {
            // As a double click would start it, with the items as its files.
            const int result = startLauncher(launcher, files);
            // A start the user cancelled is no failure and stays out of the log.
            if (result != ShellExecuteOk && result != ShellExecuteCancelled)
                qCWarning(lcCards) << "could not start" << launcher << "with the dropped items";
            return true;
        }
        QStringList arguments;
        for (const QString &f : qAsConst(files))
            arguments.append(platform::fileArgument(f));
        // The program's own folder becomes the working folder: /opt/tool/run starts in /opt/tool.
        if (!platform::startDetached(program, arguments, QFileInfo(program).absolutePath()))
            qCWarning(lcCards) << "could not start" << program << "with the dropped items";
        return true;
    }
    case DropOnInertItem: return true;
    default: return false;
    }
}

// Ends the drag for this card, wherever the button was released. Over the card it reorders, drops
// onto a row or drops onto the card; elsewhere it just resets the state and catches up on a
// postponed refresh.
void QCardDragTracker::buttonReleased(const QPoint &pos)
{
    const bool over = isOverCard(pos);
    if (over) {
        QTooltipsEx::hideText();
        QDragItem *preview = QDrapHandler::instance()->dragItem();
        const QStringList dragged = preview->itemPaths();
        const bool ownSingle = m_sourceRow && preview->items().size() == 1;
        if (ownSingle && m_card.cardType() == CardFilterApps) {
            // The move uses the gap that pointerMoved marked last, so the cell is reset only
            // afterwards.
            m_order.moveToInsertionCell(m_sourceRow);
            m_order.resetInsertionCell();
        } else if (!dragged.isEmpty()) {
            // An own drag drops onto the row that wholly holds the preview,
            // a drag from elsewhere onto the row under the pointer.
            DesktopFileRow *target = nullptr;
            if (m_sourceRow)
                target = m_order.rowHoldingPreview(m_order.dragPreviewRect(pos));
            else if (m_card.listView()->isVisible())
                target = m_card.listView()->rowAtGlobalPos(pos);
            if (target == m_sourceRow)
                target = nullptr;
            if (target || !m_sourceRow)
                tintPreview();
            const bool done = target && dropOntoRow(target, dragged);
            // Items from elsewhere that no row took go to the card as a whole. An own drag
            // released beside a target changes nothing, as its items are already here.
            if (!done && !m_sourceRow) {
                if (m_card.cardType() == CardFilterCustom)
                    m_drops.dropIntoCustom(dragged, QString(), QCardDropHandler::DropDecide);
                else if (m_drops.isBuiltinDropType())
                    m_drops.dropFiles(dragged, QString(), QCardDropHandler::DropDecide);
            }
        }
        clearFeedback();
        // Read before the source is cleared, because it decides about the refresh. The state is
        // reset ahead of the callback, so whatever the callback asks of this tracker finds the
        // drag finished.
        const bool hadSource = !m_sourceRow.isNull();
        m_sourceRow = nullptr;
        m_listRefreshPending = false;
        if (hadSource || !dragged.isEmpty())
            m_callbacks.refreshListing();
        m_window.update();
        return;
    }
    clearFeedback();
    if (m_sourceRow) {
        m_sourceRow->deselect();
        m_sourceRow->setDropHover(false);
    }
    m_sourceRow = nullptr;
    if (m_listRefreshPending) {
        // Cleared before the callback, so a refresh postponed again during it is not lost.
        m_listRefreshPending = false;
        m_callbacks.refreshListing();
    }
}
