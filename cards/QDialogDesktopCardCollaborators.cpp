// The card's collaborators: how the card builds them over itself, and the
// card's public methods that hand on to them.
#include "cards/QDialogDesktopCard.h"

#include "cards/QCardCustomFolderState.h"
#include "cards/QCardFolderMenu.h"
#include "cards/QCardItemActions.h"
#include "cards/QCardMenus.h"
#include "desktop/monitor/QDesktopManager.h"
#include "widgets/menu/FacileMenu.h"

#include <QCursor>
#include <QStackedWidget>

// Wires the card to helper objects and then forwards its public calls to them, so callers keep
// talking to the card alone. Each helper gets context() and, where needed, the settings, the row
// list or another helper, while actions only the card can perform travel back through callback
// structs. The forwarding methods add no checks of their own; they dereference the owning pointer
// directly, so the helper must exist before the call. Static methods go straight to the helper's
// class and work without any helper built. Construction order matters, because later helpers are
// handed references to earlier ones.
void QDialogDesktopCard::buildCollaborators()
{
    // The row order comes first because the drag tracker and the item actions below are both given
    // *m_order; dereferencing the pointer while it is still empty would be undefined behaviour.
    m_order = std::make_unique<QCardRowOrder>(context(), m_rows, deskSettings());

    // The callbacks capture this without a guard, so a helper must not run one once the card is
    // being destroyed. They also let the helper reach these card methods without naming them
    // itself.
    QCardDropHandler::Callbacks drops;
    drops.addDroppedItems = [this](const QStringList &paths) { addDroppedItems(paths); };
    drops.refreshListing = [this] { slotDesktopListChanged(); };
    // The handler is given m_claimedPaths, a member of the card, next to the card itself. It has
    // to exist before the drag tracker and the item actions, which both take *m_drops.
    m_drops = std::make_unique<QCardDropHandler>(context(), *this, deskSettings(), m_claimedPaths, drops);

    QCardDragTracker::Callbacks drags;
    drags.refreshListing = [this] { slotDesktopListChanged(); };
    // A drag needs both neighbours: the order for positions inside the card and the drop handler
    // for what happens on release. This line therefore has to stay below the creation of m_order
    // and m_drops.
    m_drags = std::make_unique<QCardDragTracker>(context(), *this, *m_order, *m_drops, drags);

    QCardCustomFolderState::Callbacks custom;
    // The service is looked up on each call instead of being stored here, so the state object sees
    // whatever the desktop manager returns at that moment. The lambda needs nothing from the card
    // and captures nothing.
    custom.rootMonitor = [] { return QDesktopManager::instance()->customRootMonitor(); };
    custom.applyListing = [this](const QList<QFileData> &list) { applyListing(list); };
    // The page belongs to the card's stacked body, so the switch is done here. Colours are applied
    // before the page is raised, so that it does not first appear in the colours of an earlier
    // skin.
    custom.showUnavailablePage = [this] {
        applyStatePageColors();
        m_body->setCurrentIndex(PageUnavailable);
    };
    m_customFolder = std::make_unique<QCardCustomFolderState>(context(), deskSettings(), custom);

    QCardItemActions::Callbacks actions;
    actions.forgetNewItem = [this](const QString &path) { forgetNewItem(path); };
    actions.resortRows = [this] { resortRows(); };
    actions.updateLayout = [this] { emit sigUpdateLayout(); };
    // Built last, since it takes the content widget, the drop handler and the row order together.
    // The content widget is dereferenced here, so centralContent() must already return a real
    // widget.
    m_actions = std::make_unique<QCardItemActions>(context(), *this, *centralContent(), deskSettings(), *m_drops,
                                                   *m_order, actions);
}

// --- custom partitions --------------------------------------------------------------------------

CustomRootMonitorService *QDialogDesktopCard::startCustomRootMonitor()
{
    return m_customFolder->start();
}

void QDialogDesktopCard::stopCustomRootMonitor()
{
    m_customFolder->stop();
}

QString QDialogDesktopCard::customRoot() const
{
    return m_customFolder->customRoot();
}

bool QDialogDesktopCard::isOrganiseDirUnavailable() const
{
    return m_customFolder->isUnavailable();
}

void QDialogDesktopCard::showRootInvalid()
{
    m_customFolder->showRootInvalid();
}

QLabel *QDialogDesktopCard::rootInvalidPathLabel() const
{
    return m_customFolder->pathLabel();
}

// Both monitor slots pass the root on with the event, because a signal can concern a folder other
// than this card's; the comparison needs that value and must not be lost on the way.
void QDialogDesktopCard::slotCustomListingChanged(QString rootNorm, QList<QFileData> list)
{
    m_customFolder->listingChanged(rootNorm, list);
}

void QDialogDesktopCard::slotCustomRootInvalid(QString rootNorm)
{
    m_customFolder->rootInvalid(rootNorm);
}

// --- row order ----------------------------------------------------------------------------------

int QDialogDesktopCard::dropIndexAt(const QPoint &globalPos, bool showMarkers)
{
    return m_order->dropIndexAt(globalPos, showMarkers);
}

bool QDialogDesktopCard::markRowPair(DesktopFileRow *first, DesktopFileRow *second)
{
    return m_order->markRowPair(first, second);
}

void QDialogDesktopCard::clearDropMarkers()
{
    m_order->clearDropMarkers();
}

void QDialogDesktopCard::moveRowByDrop(DesktopFileRow *row, const QPoint &globalPos)
{
    m_order->moveRowByDrop(row, globalPos);
}

QRect QDialogDesktopCard::dragPreviewRect(const QPoint &globalPos) const
{
    return m_order->dragPreviewRect(globalPos);
}

QList<QDialogDesktopCard::PreviewHit> QDialogDesktopCard::rowsUnderPreview(const QRect &preview) const
{
    return m_order->rowsUnderPreview(preview);
}

DesktopFileRow *QDialogDesktopCard::rowHoldingPreview(const QRect &preview) const
{
    return m_order->rowHoldingPreview(preview);
}

// The row order is created before the drag tracker and is not given it, so the card joins the two:
// it asks the tracker for the dragged row and passes it along. The row is read afresh at each
// call.
void QDialogDesktopCard::markInsertionGap(const QRect &preview)
{
    m_order->markInsertionGap(preview, m_drags->sourceRow());
}

// As with the gap marker, the dragged row comes from the tracker at the moment of the call, so
// this has to run while the tracker still knows its source row.
void QDialogDesktopCard::moveSourceToInsertionCell()
{
    m_order->moveToInsertionCell(m_drags->sourceRow());
}

QPoint QDialogDesktopCard::dropInsertionCell() const
{
    return m_order->insertionCell();
}

void QDialogDesktopCard::saveItemOrder()
{
    m_order->save();
}

QMap<int, QString> QDialogDesktopCard::loadItemOrder() const
{
    return m_order->load();
}

// The key conversions are static in both classes, so a stored order can be translated without a
// card or before the helpers are built.
QString QDialogDesktopCard::specialOrderKey(int specialId)
{
    return QCardRowOrder::specialOrderKey(specialId);
}

int QDialogDesktopCard::specialIdForOrderKey(const QString &key)
{
    return QCardRowOrder::specialIdForOrderKey(key);
}

int QDialogDesktopCard::specialRowCount() const
{
    return m_order->specialRowCount();
}

// --- drops --------------------------------------------------------------------------------------

bool QDialogDesktopCard::dropFilesAtCursor(const QStringList &paths)
{
    return m_drops->dropFilesAtCursor(paths);
}

bool QDialogDesktopCard::dropFiles(const QStringList &paths, const QString &targetFolder, int mode)
{
    return m_drops->dropFiles(paths, targetFolder, mode);
}

bool QDialogDesktopCard::dropIntoCustom(const QStringList &paths, const QString &targetFolder, int mode)
{
    return m_drops->dropIntoCustom(paths, targetFolder, mode);
}

// Static, so the answer comes without a card at hand: only the paths and the target folder are
// passed, and a caller that wants card settings considered must do that itself.
bool QDialogDesktopCard::decideCopy(const QStringList &paths, const QString &targetFolder)
{
    return QCardDropHandler::decideCopy(paths, targetFolder);
}

QString QDialogDesktopCard::dropHintText(const QStringList &paths) const
{
    return m_drops->dropHintText(paths);
}

QString QDialogDesktopCard::customDropHintText(const QStringList &paths) const
{
    return m_drops->customDropHintText(paths);
}

bool QDialogDesktopCard::isBuiltinDropType() const
{
    return m_drops->isBuiltinDropType();
}

// The position is handed on unconverted. It is a content position, unlike the screen position
// taken by dropIndexAt, so mixing the two would hit the wrong row.
DesktopFileRow *QDialogDesktopCard::folderRowAt(const QPoint &contentPos) const
{
    return m_drops->folderRowAt(contentPos);
}

QString QDialogDesktopCard::dropTipText(const QString &before, const QString &name, const QString &after)
{
    return QCardDropHandler::dropTipText(before, name, after);
}

void QDialogDesktopCard::showDropTip(const QString &text)
{
    m_drops->showDropTip(text);
}

QString QDialogDesktopCard::rowFolder(const DesktopFileRow *row)
{
    return QCardDropHandler::rowFolder(row);
}

// --- drags --------------------------------------------------------------------------------------

int QDialogDesktopCard::dropTargetKind(int cardType, int specialId, bool isShellItem, bool isDir, bool isProgram)
{
    return QCardDragTracker::dropTargetKind(cardType, specialId, isShellItem, isDir, isProgram);
}

int QDialogDesktopCard::dropTargetKindOf(const DesktopFileRow *row) const
{
    return m_drags->dropTargetKindOf(row);
}

void QDialogDesktopCard::startCardDrag(DesktopFileRow *row)
{
    m_drags->startDrag(row);
}

// Static because the question is about the drag itself: a card that did not start the drag can ask
// it too, without finding the card that did.
bool QDialogDesktopCard::isPathInCurrentDrag(const QString &path)
{
    return QCardDragTracker::isPathInCurrentDrag(path);
}

DesktopFileRow *QDialogDesktopCard::dragSourceRow() const
{
    return m_drags->sourceRow();
}

void QDialogDesktopCard::tintDragPreview()
{
    m_drags->tintPreview();
}

// Pointer moves and releases arrive as slots of the card and go on unfiltered, so any test for
// whether a drag is running has to be made by the tracker.
void QDialogDesktopCard::slotMouseGlobalPosChanged(QPoint pos)
{
    m_drags->pointerMoved(pos);
}

void QDialogDesktopCard::slotMouseGlobalBtnReleased(QPoint pos)
{
    m_drags->buttonReleased(pos);
}

// --- item actions -------------------------------------------------------------------------------

QStringList QDialogDesktopCard::selectedItemPaths(bool rowOrder)
{
    return m_actions->selectedItemPaths(rowOrder);
}

bool QDialogDesktopCard::hasRowAt(const QPoint &cardPos) const
{
    return m_actions->hasRowAt(cardPos);
}

void QDialogDesktopCard::recycleSelectedItems()
{
    m_actions->recycleSelectedItems();
}

void QDialogDesktopCard::recyclePaths(const QStringList &paths)
{
    m_actions->recyclePaths(paths);
}

bool QDialogDesktopCard::isRecycleBusy() const
{
    return m_actions->isRecycleBusy();
}

QStringList QDialogDesktopCard::dedupeRecyclePaths(const QStringList &paths)
{
    return QCardItemActions::dedupeRecyclePaths(paths);
}

void QDialogDesktopCard::putSelectionOnClipboard(bool cut)
{
    m_actions->putSelectionOnClipboard(cut);
}

// A slot with no argument for copying; false selects copy and true would select cut, the same flag
// that putSelectionOnClipboard takes.
void QDialogDesktopCard::slotItemCopyFile()
{
    m_actions->putSelectionOnClipboard(false);
}

bool QDialogDesktopCard::pasteFiles()
{
    return m_actions->pasteFiles();
}

bool QDialogDesktopCard::pasteClipboardFiles(const platform::ClipboardFiles &files)
{
    return m_actions->pasteClipboardFiles(files);
}

void QDialogDesktopCard::showCardMessage(const QString &text)
{
    m_actions->showCardMessage(text);
}

CardToast *QDialogDesktopCard::toast() const
{
    return m_actions->toast();
}

void QDialogDesktopCard::openItem(DesktopFileRow *row)
{
    m_actions->openItem(row);
}

void QDialogDesktopCard::openFileItem(QFileData item)
{
    m_actions->openFileItem(item);
}

void QDialogDesktopCard::renameItem(DesktopFileRow *row, const QString &newName)
{
    m_actions->renameItem(row, newName);
}

void QDialogDesktopCard::renameLauncher(DesktopFileRow *row, const QString &nameKey, const QString &newName)
{
    m_actions->renameLauncher(row, nameKey, newName);
}

// This and the three methods after it are static: they work from an item, a name or a path alone,
// so they can be used before a card has its helpers.
QString QDialogDesktopCard::renamedPath(const QFileData &item, const QString &newName)
{
    return QCardItemActions::renamedPath(item, newName);
}

bool QDialogDesktopCard::isValidItemName(const QString &name)
{
    return QCardItemActions::isValidItemName(name);
}

bool QDialogDesktopCard::isTargetCertainlyMissing(const QString &path)
{
    return QCardItemActions::isTargetCertainlyMissing(path);
}

bool QDialogDesktopCard::readRegularFileAttributes(const QString &path, platform::DirectoryEntry *out)
{
    return QCardItemActions::readRegularFileAttributes(path, out);
}

// --- menus --------------------------------------------------------------------------------------

void QDialogDesktopCard::showPartitionMenu()
{
    // Building and showing are separate steps, so buildPartitionMenu can hand out the menu without
    // opening it. The position is read after the menu is built, because the object expression is
    // evaluated first.
    buildPartitionMenu()->exec(QCursor::pos());
}

FacileMenu *QDialogDesktopCard::buildPartitionMenu()
{
    return m_menus->buildPartitionMenu();
}

void QDialogDesktopCard::slotItemMenuContext(DesktopFileRow *row)
{
    m_menus->showItemMenu(row);
}

// Static, so the answer is not tied to one card; code that holds no card can ask before it acts.
bool QDialogDesktopCard::isItemMenuOpen()
{
    return QCardMenus::isItemMenuOpen();
}

bool QDialogDesktopCard::showBackgroundMenu(const QPoint &cardPoint)
{
    return m_menus->showBackgroundMenu(cardPoint);
}

bool QDialogDesktopCard::showOrganiseDirMenu()
{
    return m_menus->showOrganiseDirMenu();
}

bool QDialogDesktopCard::fillFolderMenu(const QString &path, FacileMenu *menu, int level)
{
    return m_folderMenu->fillFolderMenu(path, menu, level);
}

void QDialogDesktopCard::slotMenuShowPrepare(FacileMenu *parent, FacileMenuItem *item)
{
    // sender() names the emitting menu only while a signal is being delivered to this slot. Called
    // directly, or from an emitter that is not a FacileMenu, the first argument is null. It must
    // be read here, since the helper is not the receiver of the signal.
    m_folderMenu->prepareSubMenu(qobject_cast<FacileMenu *>(sender()), parent, item);
}

void QDialogDesktopCard::showFolderEntryMenu(FacileMenu *quickMenu, const QString &path)
{
    m_folderMenu->showFolderEntryMenu(quickMenu, path);
}

void QDialogDesktopCard::openFolderMenuEntry(FacileMenu *menu, const QString &path)
{
    m_folderMenu->openFolderMenuEntry(menu, path);
}

QFileInfoList QDialogDesktopCard::folderMenuEntries(const QString &folder)
{
    return QCardFolderMenu::folderMenuEntries(folder);
}

int QDialogDesktopCard::folderMenuIconSize()
{
    return QCardFolderMenu::folderMenuIconSize();
}

FacileMenu *QDialogDesktopCard::lastFolderMenu() const
{
    return m_folderMenu->lastFolderMenu();
}
