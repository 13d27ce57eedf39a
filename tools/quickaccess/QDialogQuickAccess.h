#pragma once

// The quick-access panel: a small always-on-top window of the user's
// frequently used programs and folders, called up with the hot key
// Shortcut/FrequentPanel (Alt+X) or from the workbench. Its tiles
// (quickaccess::QQuickItem) stand in two sections, "应用" and "文件夹"; the
// user opens, adds (drops from a file manager, file dialogs, the add menu),
// renames, removes, selects (click, Ctrl+click, rubber band) and reorders
// them (drag within a section). Every change goes to the frequent-items
// store (QFrequentManager) at once; the panel holds no list of its own
// beside its tiles.
//
// Window: content 524 x 400 at least (window 540 x 416 with the shadow),
// resizable by its shadow strips; the first show places it at the stored
// rectangle (Generals/FrequentGeometry) or bottom-centre of the primary
// screen's work area; afterwards its height follows the tiles unless the
// user sized it by hand (Generals/FrequentManualSize). It hides on Escape,
// its close button, after opening an item and when it loses activation;
// pinned, only losing activation no longer hides it (so that files can be
// dragged in from another program). Geometry is saved on hide, after moves
// and resizes (debounced by 120 ms) and once after the first layout.
//
// One instance per process (instance()), without parent, alive until the
// process ends. The main window calls showPanel() from its hot-key slot and
// hidePanel() when the program quits (which writes the tile order).
//
// The parts of the class live in three files: this window
// (QDialogQuickAccess.cpp), the items and their actions
// (QDialogQuickAccessItems.cpp), selection and reordering
// (QDialogQuickAccessInput.cpp).

#include "tools/quickaccess/QQuickItem.h"
#include "tools/quickaccess/store/QFrequentData.h"

#include "widgets/frameless/QDialogEx.h"
#include "widgets/menu/FacileMenu.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

class FacileMenuItem;
class QDragItem;
class QFlowLayout;
class QLabel;
class QMouseEvent;
class QPushButtonKx;
class QRotateCtrlLw;
class QRubberBand;
class QScrollAreaEx;
class QStackedLayout;
class QStackedWidget;

class QDialogQuickAccess : public QDialogEx
{
    Q_OBJECT

public:
    using Tile = quickaccess::QQuickItem;

    // Menu actions (sigMenuActionClicked): 0-2 act on a tile, 3-5 add the
    // special items.
    enum MenuAction {
        ActionOpen = 0,
        ActionRename = 1,
        ActionRemove = 2,
        ActionAddComputer = 3,
        ActionAddControlPanel = 4,
        ActionAddStickyNotes = 5,
    };
    // The pages of the page stack.
    enum Page { PageLoading = 0, PageEmpty = 1, PageContent = 2 };

    static QDialogQuickAccess *instance();
    // The panel when it has been made, else null (the quit path uses it, so
    // that a panel never shown is not built just to be hidden).
    static QDialogQuickAccess *existingInstance();
    // Tests only: deletes the panel, so that the next instance() builds a
    // new one from the store.
    static void resetInstanceForTests();

    // Shows the panel (restoring the stored geometry on its first show),
    // raises and activates it.
    void showPanel();
    // The hot key's action: hides the panel when it is shown and active,
    // else showPanel().
    void togglePanel();
    // At quit: writes the tile order, ends a drag, hides and closes (result 7).
    void hidePanel();
    void restorePanelGeometry();
    void savePanelGeometry();

    // Items and actions.
    void reloadItems();
    void addItemTile(const QFrequentData &data);
    void removeItemTile(Tile *tile);
    void removeItemTiles(const QList<Tile *> &tiles);
    void openItem(Tile *tile);

    // Selection and reordering.
    Tile *itemAt(const QPoint &panelPos) const;
    void clearSelection();
    // Section -1: every tile; else the tiles of the other section.
    void setItemsEnabled(bool enabled, int section);
    void markDropSides(Tile *a, Tile *b);
    void endItemDrag();
    // Writes the tiles' order (applications, then folders) to the store;
    // entries that have no tile stay in the list, after the tiles.
    void commitOrder();

    bool isPinned() const { return m_pinned; }
    bool isManualSize() const { return m_manualSize; }
    QList<Tile *> tiles() const { return m_tiles; }
    QList<Tile *> sectionTiles(int section) const;
    QFlowLayout *applicationLayout() const { return m_appFlow; }
    QFlowLayout *folderLayout() const { return m_dirFlow; }
    // The frame that shows while files from another program hover over the panel.
    QWidget *dropFrame() const { return m_dropFrame; }
    QLabel *applicationCountLabel() const { return m_appCount; }
    QLabel *folderCountLabel() const { return m_dirCount; }
    QStackedLayout *applicationStack() const { return m_appStack; }
    QStackedLayout *folderStack() const { return m_dirStack; }
    QLabel *headerHotkeyLabel() const { return m_headerHotkey; }
    QLabel *emptyHotkeyLabel() const { return m_emptyHotkey; }
    QLabel *footerLabel() const { return m_footer; }
    QStackedWidget *pageStack() const { return m_pages; }
    QPushButtonKx *pinButton() const { return m_pinButton; }
    QPushButtonKx *closeButton() const { return m_closeButton; }
    QWidget *scrollViewport() const;
    QWidget *scrollContent() const { return m_content; }
    QRubberBand *rubberBand() const { return m_band; }
    bool isRubberBandActive() const { return m_bandActive; }
    QDragItem *dragPreview() const { return m_preview; }
    QPoint dropTarget() const { return m_dropTarget; }
    // The last menu the panel opened (null once it closed).
    FacileMenu *lastMenu() const { return m_lastMenu; }

signals:
    void sigDropFiles(QStringList lsFiles);
    void sigMenuContext(quickaccess::QQuickItem *pItem);
    void sigUpdateLayout();
    void sigMenuActionClicked(int nAction, QPointer<quickaccess::QQuickItem> item);
    void sigMenuRemoveItems(QList<QPointer<quickaccess::QQuickItem>> items);

public slots:
    void slotDropFiles(QStringList lsFiles);
    void slotBtnFixClicked();
    void slotBtnAddAppClicked();
    void slotBtnAddDirClicked();
    void slotMenuContext(quickaccess::QQuickItem *pItem);
    void slotItemClicked();
    void slotItemRenameFile(QString sNewName);
    void slotAddCustomClicked();
    void slotActionAddAdvance(FacileMenuItem *pItem);
    void slotUpdateLayout();
    void slotMenuActionClicked(int nAction, QPointer<quickaccess::QQuickItem> item);
    void slotFrequentNewData(int nIndex);
    void slotHotkeyChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QDialogQuickAccess();
    ~QDialogQuickAccess() override;

    // Building (QDialogQuickAccess.cpp).
    QWidget *buildHeader();
    QWidget *buildFooter();
    QWidget *buildLoadingPage();
    QWidget *buildEmptyPage();
    QWidget *buildContentPage();
    QWidget *buildSection(int section, QLabel **countLabel, QStackedLayout **stack, QFlowLayout **flow);
    void applyPinLook();
    void showDropFrame(bool shown);
    void slotManualResize();
    bool ownsWindow(const QWidget *window) const;

    // Items (QDialogQuickAccessItems.cpp).
    QFlowLayout *flowFor(int section) const;
    void wireTile(Tile *tile);
    FacileMenu *newMenu();
    void removeQueuedTiles(const QList<QPointer<Tile>> &items);
    void openFileItem(Tile *tile, const QFrequentData &item);
    // A message box of the panel (flags as MessageDialog's), then the panel
    // takes the activation back.
    void tell(const QString &text, const QString &detail, const QString &title, int flags);
    void regainActivation();

    // Selection and reordering (QDialogQuickAccessInput.cpp).
    bool rubberBandEvent(QMouseEvent *event);
    void updateRubberBand(const QPoint &global);
    void endRubberBand();
    bool filterTileEvent(Tile *tile, QEvent *event);
    bool filterPanelEvent(QEvent *event);
    void moveTileTo(Tile *tile, const QPoint &target);
    void resetDragState();
    QRect rectInPanel(const QWidget *widget) const;

    // Window state.
    bool m_manualSize = false;
    bool m_pinned = false;
    bool m_savingSuppressed = true;
    bool m_restoredOnce = false;
    bool m_firstLayoutPending = false;

    // Widgets.
    QLabel *m_headerHotkey = nullptr;
    QLabel *m_emptyHotkey = nullptr;
    QLabel *m_footer = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButtonKx *m_pinButton = nullptr;
    QPushButtonKx *m_closeButton = nullptr;
    QRotateCtrlLw *m_loadingRing = nullptr;
    QFlowLayout *m_appFlow = nullptr;
    QFlowLayout *m_dirFlow = nullptr;
    QLabel *m_appCount = nullptr;
    QLabel *m_dirCount = nullptr;
    QStackedLayout *m_appStack = nullptr;
    QStackedLayout *m_dirStack = nullptr;
    QScrollAreaEx *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QRubberBand *m_band = nullptr;
    QWidget *m_dropFrame = nullptr;
    QPointer<FacileMenu> m_lastMenu;
    // Runs once the activation has settled after the panel lost it.
    QTimer m_deactivationCheck;

    // Tiles in creation order.
    QList<Tile *> m_tiles;

    // Rubber band.
    bool m_bandActive = false;
    QPoint m_bandOrigin;
    QSet<Tile *> m_bandStartSelection;
    // Ctrl+click.
    QPointer<Tile> m_ctrlTile;
    // Drag: (0, 0) = no press recorded; drop target (-2, -2) = none computed,
    // (-1, -1) = after the last tile of the section.
    QPoint m_pressPoint;
    Tile *m_pressedTile = nullptr;
    QDragItem *m_preview = nullptr;
    QPoint m_dropTarget = QPoint(-2, -2);
};
