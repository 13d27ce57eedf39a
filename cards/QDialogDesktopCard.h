#pragma once

// The window of one partition on the desktop: a card that shows one group of
// desktop items (its kind is the partition's CardFilterType: 1 applications,
// 2 folders, 4 files, 16 uncategorised, 32 custom, 64 documents). The card
// base (QDialogSkinBase) supplies geometry, snapping, folding, the blurred
// background and the skin; this class adds the title bar, the item view and
// its pages, the bottom bar, and the card's rows.
//
// Rows (QDialogDesktopCardItems.cpp): every built-in card takes from the
// desktop listing (QDesktopManager::sigDesktopListChanged) what belongs to
// its kind (belongsToCard). Items present at start-up always go to their
// card; a new desktop item goes to its card when Desktop/AutoCollect is on,
// otherwise the card announces it (sigNewFile) and the uncategorised card
// shows it instead. The host wires the cards: every card's sigNewFile and
// sigFilesClaimed go to the uncategorised card, whose sigCollectFile goes to
// every other card. A file renamed on the desktop keeps its row (rename
// detection by folder, size, time and kind). The applications card keeps the
// order the user arranged (the item-order file, CardItemOrder.h) with its
// three special rows (computer, recycle bin, control panel) first; the other
// cards are sorted by fileDataLessThan.
//
// The uncategorised card (QDialogDesktopCardUncollect.cpp) hides while
// empty, pops up at a free place the first time a new file arrives, with a
// one-time tip, and stays where the user moved it once.
//
// The card owns its collaborators and is their context (QCardContext.h):
// - QCardDropHandler: files dropped or pasted into the card. Files dropped
//   on a built-in card go onto the desktop and are claimed by it, onto a
//   folder row into that folder; a custom card takes them into its
//   organise folder. Items move when they lie on the target's file system
//   and are copied otherwise (Ctrl copies, Shift moves); nothing existing
//   is replaced, and items that did not arrive are reported.
// - QCardDragTracker: drags through the process's drag handler
//   (QDrapHandler.h): every card follows the pointer's reports and the card
//   under the pointer gives feedback and takes the drop.
// - QCardRowOrder: the item-order file and the applications card's re-order.
// - QCardItemActions: opening, renaming, the trash, the clipboard, messages.
// - QCardMenus: the item, background and partition menus; QCardFolderMenu:
//   the folder quick-open menu.
// - QCardCustomFolderState: a custom card's organise folder and its
//   unavailable page.
// The public methods below that belong to a collaborator hand on to it.
//
// Path keys compare exactly: on this system "A.txt" and "a.txt" are two files.
//
// Teardown is explicit and happens once (releaseResources, also from the
// destructor); every deferred step of the card checks isTornDown first.
// GUI thread only.

#include "cards/QCardContext.h"
#include "cards/QCardDragTracker.h"
#include "cards/QCardDropHandler.h"
#include "cards/QCardRowOrder.h"
#include "cards/views/QDialogSkinBase.h"
#include "core/QFileData.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>

class CardToast;
class FacileMenu;
class FacileMenuItem;
namespace platform {
struct ClipboardFiles;
struct DirectoryEntry;
} // namespace platform
class CustomRootMonitorService;
class DesktopFileRow;
class QCardCustomFolderState;
class QCardFolderMenu;
class QCardItemActions;
class QCardMenus;
class DesktopFileView;
class QCardBottomBar;
class QCardTitleBar;
class QLabel;
class QStackedWidget;

class QDialogDesktopCard : public QDialogSkinBase, private QCardContext
{
    Q_OBJECT

public:
    // Pages of the card's body.
    enum BodyPage { PageLoading = 0, PageList = 1, PageEmpty = 2, PageUnavailable = 3 };

    // `iniPath` is the partition file, `parent` the desktop host.
    QDialogDesktopCard(const QString &iniPath, QWidget *parent);
    ~QDialogDesktopCard() override;

    int cardType() const override { return deskSettings().filterType(); }
    bool isTornDown() const override { return m_tornDown; }

    // --- what the host asks of a card (QDialogSkinBase) ---------------------------
    void releaseResources() override;
    bool hasItems() const override { return !m_rows.isEmpty(); }
    void refreshLayout() override { updateExpandedLayout(); }

    // Titles and the stored state (position, size, expanded, locked, item
    // style); run by every showEvent.
    void applyStoredState();
    // The expanded or collapsed layout, at once.
    void updateExpandedLayout();
    void handleShortcutKey(int key);

    // --- rows (QDialogDesktopCardItems.cpp) --------------------------------------
    // Whether an item belongs to this card's kind.
    bool belongsToCard(const QFileData &item) const override;
    const QList<DesktopFileRow *> &rows() const override { return m_rows; }
    DesktopFileView *listView() const override { return m_listView; }
    // The name filter of the bottom bar, trimmed.
    QString filterText() const override { return m_filterText; }
    bool hasRowFor(const QFileData &item) const;
    DesktopFileRow *rowForPath(const QString &path) const override;
    // A row for the item at `index` (-1 or past the end: appended).
    DesktopFileRow *addRow(const QFileData &item, int index);
    int insertionIndex(const QFileData &item) const;
    void resortRows();
    // True when the row took the record (it differed).
    bool refreshRowFromItem(DesktopFileRow *row, const QFileData &item);
    void removeRow(DesktopFileRow *row);
    // The end of a drop or paste into a built-in card: the paths are claimed
    // and taken in when they belong here.
    void addDroppedItems(const QStringList &paths);
    // The uncategorised card hands every row to the other cards and empties.
    void collectAll();
    // Body page, then shown or hidden by kind.
    void updateVisibility();
    void updateEmptyState();
    void setEmptyText();
    void applyStatePageColors();
    QStackedWidget *body() const { return m_body; }

    // --- custom partitions (QCardCustomFolderState) -------------------------------
    // Registers the organise folder with the custom root monitor and follows
    // it; the unavailable page is page 3. Returns the monitor, or null while
    // the program shuts down.
    CustomRootMonitorService *startCustomRootMonitor();
    // Disconnects from the monitor and gives the registered folder back.
    void stopCustomRootMonitor();
    // The folder this card registered (as its rules hold it); empty for none.
    QString customRoot() const;
    bool isOrganiseDirUnavailable() const;
    void showRootInvalid();
    // Makes the rows equal to `list`, in its order: rows of the same path
    // are kept (and refreshed), new ones made, the others removed.
    void applyListing(const QList<QFileData> &list);
    QLabel *rootInvalidPathLabel() const;
    QLabel *emptyLabel() const { return m_emptyLabel; }
    const QSet<QString> &claimedPaths() const { return m_claimedPaths; }
    bool isInitialLoad() const { return m_initialLoad; }
    // A deferred relayout of the list (emitUpdateLayoutLater) is still to run.
    bool isLayoutPending() const { return m_layoutsPending > 0; }

    // The applications card's re-order (QCardRowOrder): the row index a drop
    // at a global point goes to (-1 outside the view), marking the rows
    // beside it.
    int dropIndexAt(const QPoint &globalPos, bool showMarkers);
    bool markRowPair(DesktopFileRow *first, DesktopFileRow *second);
    void clearDropMarkers();
    void moveRowByDrop(DesktopFileRow *row, const QPoint &globalPos);
    // A card drag of this card's own item: the preview's rectangle centred
    // on a global point, and the rows it overlaps with the overlap, both in
    // the view's viewport coordinates. Targets and insertion gaps of an own
    // drag follow the preview, not the pointer.
    QRect dragPreviewRect(const QPoint &globalPos) const;
    using PreviewHit = QCardRowOrder::PreviewHit;
    QList<PreviewHit> rowsUnderPreview(const QRect &preview) const;
    // The row that wholly holds the preview when it overlaps that row only;
    // null otherwise.
    DesktopFileRow *rowHoldingPreview(const QRect &preview) const;
    // The applications card marks the gap the preview points at and keeps
    // its grid cell as the insertion cell.
    void markInsertionGap(const QRect &preview);
    // Moves the dragged row before the row of the insertion cell (to the end
    // for (-1, -1)), keeping the special rows first, and saves the order.
    void moveSourceToInsertionCell();
    // The drop card's own colour for the preview's caption.
    void tintDragPreview();

    // --- item-order file (QCardRowOrder) ----------------------------------------
    void saveItemOrder();
    QMap<int, QString> loadItemOrder() const;
    // "computer", "recycle", "control" for the special rows 1, 2, 3; back
    // (ignoring case), 0 for an item path.
    static QString specialOrderKey(int specialId);
    static int specialIdForOrderKey(const QString &key);

    // --- uncategorised card (QDialogDesktopCardUncollect.cpp) ---------------------
    void updateUncategorisedTitle();
    void placeUncategorisedCard();
    void showUncategorisedTip();
    static QString uncategorisedTipText();

    // --- item actions (QCardItemActions) ------------------------------------------
    // The paths of the selected rows that actions work on, in the card's row
    // order or in the order of the view's selection.
    QStringList selectedItemPaths(bool rowOrder);
    // Whether a row of the view lies under a point in card coordinates.
    bool hasRowAt(const QPoint &cardPos) const;
    // Moves the selected items to the trash (recyclePaths).
    void recycleSelectedItems();
    // Moves `paths` to the trash on a task thread, after the user's
    // confirmation; a failure shows "部分所选项目未能删除。" on the card.
    void recyclePaths(const QStringList &paths);
    bool isRecycleBusy() const;
    static QStringList dedupeRecyclePaths(const QStringList &paths);
    // The selected items on the clipboard as files (cut: to be moved by the
    // paste).
    void putSelectionOnClipboard(bool cut);
    // Ctrl+V: the files on the clipboard go into the card, moved after a cut
    // and copied otherwise; false when there were none or the card took
    // nothing.
    bool pasteFiles();
    bool pasteClipboardFiles(const platform::ClipboardFiles &files);
    // The name filter's next slice of matching (at most FilterSliceMs, then
    // the rest 1 ms later); the view follows after the last slice.
    void runFilterPass();
    static constexpr int FilterSliceMs = 6;
    bool isFilterPassRunning() const { return !m_filterQueue.isEmpty(); }
    // A short message over the card (CardToast).
    void showCardMessage(const QString &text);
    CardToast *toast() const;

    // --- partition menu (QCardMenus) ----------------------------------------------
    // The title bar's menu button: the partition menu at the cursor.
    void showPartitionMenu();
    // The partition menu as it is now (entries by the card's kind and the
    // state of all cards); the caller shows it. Its entries do nothing once
    // the card is gone or torn down.
    FacileMenu *buildPartitionMenu();

    // --- folder quick-open menu (QCardFolderMenu) -----------------------------------
    // Fills `menu` with the entries of `path`; with no menu given a new one
    // is made and shown at the cursor when the folder has entries. False
    // when `level` is not below Desktop/FastOpenDeep or the folder has no
    // entries.
    bool fillFolderMenu(const QString &path, FacileMenu *menu, int level);
    // The right-click menu of a file entry: "打开" and "打开所在文件夹".
    void showFolderEntryMenu(FacileMenu *quickMenu, const QString &path);
    // Closes the menu chain, then opens `path` with its default program.
    void openFolderMenuEntry(FacileMenu *menu, const QString &path);
    // The entries a folder's menu lists, in order.
    static QFileInfoList folderMenuEntries(const QString &folder);
    // The size of the menu's icons in device pixels (32 x the pixel ratio).
    static int folderMenuIconSize();
    // The last top-level quick-open menu made (null once it closed).
    FacileMenu *lastFolderMenu() const;

    // --- opening and renaming (QCardItemActions) --------------------------------
    // Opens a row: the computer and recycle-bin rows their places, the
    // control-panel row the desktop's settings, any other its item.
    void openItem(DesktopFileRow *row);
    void openFileItem(QFileData item);
    // Renames the row's item in its folder without ever replacing another
    // item (a launcher that names itself in its Name key); then the row
    // follows and the card re-sorts.
    void renameItem(DesktopFileRow *row, const QString &newName);
    // The launcher part of renameItem: `newName` into the key `nameKey`.
    void renameLauncher(DesktopFileRow *row, const QString &nameKey, const QString &newName);
    static QString renamedPath(const QFileData &item, const QString &newName);
    static bool isValidItemName(const QString &name);
    static bool isTargetCertainlyMissing(const QString &path);
    static bool readRegularFileAttributes(const QString &path, platform::DirectoryEntry *out);

    // --- dropping files into the card (QCardDropHandler) -------------------------
    // Modes of a drop.
    enum DropMode {
        DropDecide = QCardDropHandler::DropDecide,
        DropMove = QCardDropHandler::DropMove,
        DropCopy = QCardDropHandler::DropCopy
    };
    // Files dropped at the cursor (from another program, or onto the host):
    // into the folder row under the cursor, else into the card.
    bool dropFilesAtCursor(const QStringList &paths) override;
    // Built-in cards (1, 2, 4, 64): into `targetFolder`, or with an empty
    // one onto the desktop, claimed by this card. `mode` is a DropMode.
    // False when nothing was started (a refusal shows its tip).
    bool dropFiles(const QStringList &paths, const QString &targetFolder, int mode);
    // Custom cards: into `targetFolder`, or with an empty one into the
    // organise folder.
    bool dropIntoCustom(const QStringList &paths, const QString &targetFolder, int mode);
    // The copy-or-move rule, true for copy.
    static bool decideCopy(const QStringList &paths, const QString &targetFolder);
    // Hints while another card's items hover this card (empty: no hint).
    QString dropHintText(const QStringList &paths) const;
    QString customDropHintText(const QStringList &paths) const;
    bool isBuiltinDropType() const;
    // The folder row under a point in content coordinates; null otherwise.
    DesktopFileRow *folderRowAt(const QPoint &contentPos) const;
    static QString dropTipText(const QString &before, const QString &name, const QString &after);
    // Result and refusal bubbles, centred on the card.
    void showDropTip(const QString &text);
    // The folder a drop onto a folder row goes to (a shortcut's target).
    static QString rowFolder(const DesktopFileRow *row);

    // --- dragging items (QCardDragTracker) ----------------------------------------
    // What a drop onto a row does, by the card's kind and the row's.
    enum DropTarget {
        DropOnNothing = QCardDragTracker::DropOnNothing,
        DropOnFolder = QCardDragTracker::DropOnFolder,
        DropOnProgram = QCardDragTracker::DropOnProgram,
        DropOnRecycleBin = QCardDragTracker::DropOnRecycleBin,
        DropOnInertItem = QCardDragTracker::DropOnInertItem
    };
    static int dropTargetKind(int cardType, int specialId, bool isShellItem, bool isDir, bool isProgram);
    int dropTargetKindOf(const DesktopFileRow *row) const;
    // Starts the drag of the selected rows (or `row` alone when it is not
    // selected) through the drag handler; nothing while another drag runs.
    void startCardDrag(DesktopFileRow *row);
    // Whether a path is among the items of the running drag.
    static bool isPathInCurrentDrag(const QString &path);
    DesktopFileRow *dragSourceRow() const;
    QPoint dropInsertionCell() const;

    QCardTitleBar *titleBar() const { return m_titleBar; }
    QCardBottomBar *bottomBar() const { return m_bottomBar; }

    // The built-in title of a kind; empty for custom and other kinds.
    static QString builtinTitle(int type);

    // --- item and background menus (QCardMenus) ----------------------------------
    // The item menu of `row` (and of the selection it belongs to) at the
    // cursor; one item menu at a time for all cards.
    void slotItemMenuContext(DesktopFileRow *row);
    static bool isItemMenuOpen();
    // A right-button release at a card-local point off the rows: the
    // background menu of the card's folder; false when none was shown.
    bool showBackgroundMenu(const QPoint &cardPoint);
    bool showOrganiseDirMenu();

    // --- renaming new items (QDialogDesktopCardNewItems.cpp) ----------------------
    // After a background menu on `folder` closed: the folder expects new
    // items for 10 s, and the entries missing from `snapshot` are scanned at
    // once, then after 200 ms and every 100 ms up to 5 s, until one got its
    // rename editor. A new-looking item that gets a row in this card within
    // 12 s gets the rename editor 220 ms after its row came.
    void watchNewItems(const QString &folder, const QSet<QString> &snapshot);
    void scanNewItems(const QString &folder, const QSet<QString> &snapshot);
    bool newItemRenameStarted(const QString &folder, const QSet<QString> &snapshot) const;
    void pollNewItems(const QString &folder, const QSet<QString> &snapshot, int elapsedMs);
    void registerNewItem(const QString &path);
    void scheduleRename(const QString &key);
    void tryStartRename(QPointer<DesktopFileRow> row, const QString &key);
    // The row was removed or renamed: its path is no longer a new item.
    void forgetNewItem(const QString &path);
    // The add-row hook: registers an item of an expecting folder.
    void noteAddedRow(const DesktopFileRow *row);
    const QHash<QString, qint64> &pendingNewItems() const { return m_pendingNewItems; }
    const QSet<QString> &renameStartedItems() const { return m_renameStarted; }

signals:
    void sigNewFile(QFileData data);
    void sigCollectFile(QFileData data);
    void sigFilesClaimed(QList<QFileData> files);
    void sigUpdateLayout();

public slots:
    void slotTitlebarOperation(int opt);
    void slotDesktopListChanged();
    void slotExpandCard(bool bExpand);
    void slotFixCard(bool bFix);
    void slotFilterTextChanged(QString sText);
    void slotShowExtChanged();
    void slotHideLinkIconChanged();
    void slotDesktopIconSizeChanged(int nValue);
    void slotDesktopClicked();
    // Fills a quick-open sub-menu that is about to open.
    void slotMenuShowPrepare(FacileMenu *parent, FacileMenuItem *item);
    // Copies the selected items to the clipboard (row order).
    void slotItemCopyFile();
    void slotNewFile(QFileData data);
    void slotCollectFile(QFileData data);
    void slotRemoveClaimedFiles(QList<QFileData> files);
    void slotAutoCollectChanged(bool bValue);
    void slotUncollectWindowPosChanged(QPoint pos);
    void slotUpdateLayout();
    void slotCustomListingChanged(QString rootNorm, QList<QFileData> list);
    void slotCustomRootInvalid(QString rootNorm);
    // The drag handler's pointer reports (QDrapHandler).
    void slotMouseGlobalPosChanged(QPoint pos);
    void slotMouseGlobalBtnReleased(QPoint pos);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void applySkinColors(int skinId, bool preview) override;
    void setExpandedContentVisible(bool visible) override;
    void expandedLayoutReady() override;

private:
    void buildView();
    void buildBody();
    // The collaborators that the body and the bars do not need.
    void buildCollaborators();
    // The card as its collaborators see it.
    QCardContext &context() { return *this; }
    void connectSignals();
    // A single shot on the card that does nothing once it is torn down.
    void later(int ms, const std::function<void()> &step);
    void emitUpdateLayoutLater();
    void reapplyFilter();
    bool isCardShortcut(const QKeyEvent *event) const;
    void stepIconSize(int delta);
    bool showExtensionsForType() const;

    // Rebuild passes of the listing (QDialogDesktopCardItems.cpp).
    void rebuildBuiltinRows(const QList<QFileData> &listing);
    void rebuildUncategorisedRows(const QList<QFileData> &listing);
    // The new item of `candidates` that `row` was renamed to; -1 for none.
    int renameCandidate(const DesktopFileRow *row, const QList<QFileData> &candidates) const;
    // The new-item rule: true when a row was added.
    bool takeNewItem(const QFileData &item);
    void addSpecialRow(int specialId);
    // The special rows' names and icons at the current icon size and style.
    void refreshSpecialRows();
    int specialRowCount() const;
    // After a change: filter, re-sort, order file, layout, page, visibility.
    void finishRowsChange(bool resort);

    bool m_tornDown = false;
    bool m_initialLoad = true;
    int m_layoutsPending = 0;
    bool m_placingWindow = false;
    bool m_specialRowsAdded = false;
    bool m_userMovedWindow = false;
    int m_pendingIconSize = -1;

    QStackedWidget *m_body = nullptr;
    DesktopFileView *m_listView = nullptr;
    QCardTitleBar *m_titleBar = nullptr;
    QCardBottomBar *m_bottomBar = nullptr;
    QLabel *m_separator = nullptr;
    QLabel *m_emptyLabel = nullptr;

    QSet<QString> m_claimedPaths;
    QList<DesktopFileRow *> m_rows;
    // New items (keys NewItemRename::pathKey): waiting for their editor
    // until the deadline, editor opened, rename attempt on a timer.
    QHash<QString, qint64> m_pendingNewItems;
    QSet<QString> m_renameStarted;
    QSet<QString> m_renameScheduled;
    QString m_filterText;
    QTimer m_filterTimer;
    QVector<QPointer<DesktopFileRow>> m_filterQueue;
    int m_filterNext = 0;

    // The collaborators, built in the constructor and living as long as the
    // card; each sees the card through QCardContext and what it is given.
    std::unique_ptr<QCardRowOrder> m_order;
    std::unique_ptr<QCardDropHandler> m_drops;
    std::unique_ptr<QCardDragTracker> m_drags;
    std::unique_ptr<QCardCustomFolderState> m_customFolder;
    std::unique_ptr<QCardItemActions> m_actions;
    std::unique_ptr<QCardFolderMenu> m_folderMenu;
    std::unique_ptr<QCardMenus> m_menus;
};
