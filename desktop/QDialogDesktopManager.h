#pragma once

// The desktop host: the one window of the desktop organiser that lives in
// the desktop layer. It covers the primary screen exactly, is the Qt parent
// of every card (so card positions are host coordinates: screen coordinates
// minus the primary screen's origin) and stands in for the bare desktop: a
// click clears the selection, a right click shows the desktop folder's
// background menu, Ctrl or Shift with the wheel changes the icon size,
// Ctrl+V pastes files into the desktop folder and files dropped outside
// every card move into it.
//
// Where the host sits comes from the desktop layer (desktopHostPlacement of
// core/DesktopWindowHelpers.h): a child of the desktop's view where the view
// can take one, else a desktop-layer window of its own (below the other
// windows, on every workspace, out of the task bar). On X11 it is always
// the latter: the desktop window draws icons and wallpaper together, so
// while the icons are hidden the host paints the wallpaper itself, and no
// card ever becomes a child of the hidden window. Under a bare X server the
// host is the desktop.
//
// The host is a thin face over its collaborators, each with its own header:
// DesktopPictureCapture takes the desktop picture (desktopPixmap) and
// follows wallpaper changes; WallpaperSkinScheduler runs the automatic skin
// over it; PartitionCardSet holds the cards, builds the partition set and
// finds places for cards; CustomPartitionEditor makes, edits and deletes
// custom partitions; DocumentsCardSplit splits and merges the documents
// card; DesktopInputController takes the mouse, the wheel, the keys, drops
// and the drag of card items out of the cards. The host keeps the window:
// where it sits in the desktop layer, pinning, the screens, painting.
//
// Pinned on top (setPinnedTop, also the desktop-peek hot key) the host is an
// ordinary window above the others, shaped to its visible cards, so the rest
// of the screen stays usable; meanwhile a QDesktopWallpaperWindow keeps the
// wallpaper at the bottom of the desktop layer.
//
// The cards (QDialogSkinBase: the partition cards QDialogDesktopCard and the
// to-do card QDialogDesktopTodo) are the host's child widgets; the host is
// their QCardHost: it snaps them to each other (one CardSnapper), parks them
// in clean mode on a double click on the bare desktop (one CardCleanMode),
// and finds free places for them. On the first attach the host writes the
// built-in partition files that are missing, with their default geometry in
// the work area, and makes one card per partition of the CardList array;
// it wires the uncategorised card to the others. Custom partitions (a folder
// of the user's) are made through the new-partition dialog QDialogNewCard,
// edited and deleted there; the documents card is split into a folders and a
// files card and merged back.
//
// One instance for the program (instance(), never destroyed before exit);
// tests make their own. GUI thread only.

#include "cards/skins/SkinPreset.h"
#include "cards/views/QCardHost.h"
#include "core/CardTypes.h"
#include "core/DesktopWindowHelpers.h"
#include "desktop/CardSnapper.h"
#include "desktop/CustomPartitionEditor.h"
#include "desktop/DesktopInputController.h"
#include "desktop/DesktopPictureCapture.h"
#include "desktop/DocumentsCardSplit.h"
#include "desktop/PartitionCardSet.h"
#include "desktop/WallpaperSkinScheduler.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <memory>

class CardCleanMode;
class QDesktopWallpaperWindow;
class QDialogDesktopCard;
class QDialogSkinBase;
class QScreen;
class QTaskWallpaperSkin;
class QWallpaperMonitorThread;

class QDialogDesktopManager : public QDialog, public QCardHost
{
    Q_OBJECT

public:
    static QDialogDesktopManager *instance();

    explicit QDialogDesktopManager(QWidget *parent = nullptr);
    ~QDialogDesktopManager() override;

    // Joins the desktop layer, captures the desktop picture and shows the
    // host with its cards. Nothing when attached already or while the
    // organiser (Desktop/Enable) is off; retried every 1000 ms while the
    // desktop layer refuses the host.
    void attachToDesktop();
    // On: attaches (unless attached). Off: leaves the desktop layer, shows
    // the desktop's icons again and hides the host and every card; the cards
    // are kept for the next attach.
    void setManagerEnabled(bool on);
    // Pins the host above the other windows or puts it back into the desktop
    // layer; true when it is in the asked state afterwards. Pinning is
    // refused while a capture runs, while the host is hidden or not attached,
    // while the organiser is off, and where the host lives inside the
    // desktop's own window.
    bool setPinnedTop(bool on);
    bool isPinnedTop() const override { return m_pinnedTop; }
    bool isAttached() const { return m_attached; }
    // The quit: leaves the desktop layer, shows the icons again, stops the
    // wallpaper monitor, closes and deletes every card and closes the host.
    void closeManager();
    // Waits for the wallpaper monitor threads that are still ending.
    void waitWorkerThreads();
    // Fits the host to the primary screen again (debounced by 300 ms),
    // recaptures the picture and keeps every card inside the work area.
    void relayoutForScreens();

    // --- cards ----------------------------------------------------------------
    // Makes `card` a child of the host (the host keeps it in creation order
    // and watches its geometry while pinned). Nothing for null or a card
    // already added.
    void addCard(QDialogSkinBase *card) { m_cardSet->add(card); }
    void removeCard(QDialogSkinBase *card) { m_cardSet->remove(card); }
    QList<QDialogSkinBase *> cards() const override { return m_cardSet->cards(); }
    // The visible card under a screen point, or null for the bare desktop and
    // for a point where another program's window lies over the desktop.
    QDialogSkinBase *cardAtGlobalPos(const QPoint &globalPos) const override { return m_input->cardAt(globalPos); }
    // Whether a card is under the point; *notTodo is false when that card is
    // the to-do card, true otherwise (also when no card is there).
    bool isPointInCard(const QPoint &globalPos, bool *notTodo) const
    {
        return m_input->isPointInCard(globalPos, notTodo);
    }
    // Moves (copy false) or copies the files into the user's desktop folder
    // on a worker thread; a taken name gets the first free "name (2).ext".
    void startMoveFilesTask(bool copy, const QStringList &paths) { m_input->moveFilesIntoDesktop(copy, paths); }
    // The user's desktop folder, native separators.
    static QString desktopFolderPath() { return DesktopInputController::desktopFolderPath(); }
    // A short message at the bottom of the work area, for 2600 ms.
    static void showBottomToast(const QString &text);

    // --- the partition set ------------------------------------------------------
    // Writes the built-in partition files that are missing (in the work area
    // R: applications at (R.left + 1, R.top + 1), 256 wide and half R's height
    // less 11.5; documents below it with a 6 px gap down to R.bottom - 16;
    // uncategorised 256 x 300 at the bottom right; to-do 600 x 560 at the
    // top right), then makes one card per listed partition file. Called by
    // the attach when the host has no cards yet.
    void loadPartitions() { m_cardSet->load(); }
    // Creates, connects, registers and shows the card of a partition file.
    QDialogDesktopCard *addCardWindow(const QString &iniPath) { return m_cardSet->addCardWindow(iniPath); }
    // Takes a card out of the host and out of CardList and deletes it later;
    // its files stay.
    void removeCardWindow(QDialogSkinBase *card) { m_cardSet->removeCardWindow(card); }
    // Connects the uncategorised card with every other partition card (each
    // connection once).
    void wireUncategorisedCard() { m_cardSet->wireUncategorised(); }
    // The first partition card of a kind, or null.
    QDialogDesktopCard *cardByType(int type) const { return m_cardSet->cardByType(type); }
    // The counts of the cards for their partition menu are QCardHost's,
    // over cards().
    // The documents card and the folders and files cards replace each other;
    // each side's files are kept as backups (".split.bak", ".merged.bak")
    // beside the originals, so that switching back restores its geometry.
    // Nothing when the cards needed are missing or the result exists already.
    void mergeFolderFileCards() override { m_split->merge(); }
    void splitDocsCard() override { m_split->split(); }

    // --- custom partitions -------------------------------------------------------
    // Runs the new-partition dialog (or brings the open one forward) and, on
    // confirmation, writes desktop_custom_<ms>.ini and names its
    // desktop_custom_<ms>.json, lists it and shows its card: beside `anchor`
    // with its size, or 256 x 300 at a free place without one. `folder`
    // (may be empty) fills the dialog in. Returns when the dialog is closed.
    void createCustomCard(QDialogSkinBase *anchor, const QString &folder) override
    {
        m_customs->create(anchor, folder);
    }
    // Runs the dialog on a custom card's partition and applies the result.
    void editCustomCard(QDialogSkinBase *card) override { m_customs->edit(card); }
    // After asking: the card goes and its two files in the partition folder
    // are deleted; nothing else is touched (the organise folder, or a file
    // elsewhere that the partition file names).
    void deleteCustomCard(QDialogSkinBase *card) override { m_customs->remove(card); }
    // Writes the partition file of a new custom partition and shows its card.
    QDialogDesktopCard *createCustomCardFiles(const QCustomsData &rules, const QString &title, const QSize &size,
                                              const QPoint &pos)
    {
        return m_customs->createFiles(rules, title, size, pos);
    }
    // Writes new rules and title into the partition at `iniPath` and makes
    // its card follow them; false when no custom card has that file.
    bool applyCustomCardEdit(const QString &iniPath, const QCustomsData &rules, const QString &title)
    {
        return m_customs->applyEdit(iniPath, rules, title);
    }
    // Whether a custom card other than `ignore` shows the (normalised) folder.
    bool hasOtherCustomCardForDir(const QString &normalizedDir, QDialogSkinBase *ignore) const
    {
        return m_customs->hasOtherCardForDir(normalizedDir, ignore);
    }
    // A card position moved so that the card window lies inside the work area
    // (inset by 20 px, or 1 px where it does not fit so).
    QPoint clampCardPosToWorkArea(const QPoint &pos, const QSize &size) const
    {
        return PartitionCardSet::clampCardPosToWorkArea(pos, size);
    }
    // `pos` for a card of content `size` when its window overlaps no other
    // visible card's panel there, else the nearest place in the work area
    // where it overlaps none; `pos` again when there is no such place.
    QPoint nearestFreeCardPos(const QPoint &pos, const QSize &size)
    {
        return m_cardSet->nearestFreeCardPos(pos, size);
    }

    CardCleanMode *cleanMode() const { return m_cleanMode; }
    const CardSnapper &snapper() const { return m_snapper; }

    // --- QCardHost ---------------------------------------------------------------
    QPoint snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges) override;
    void hideSnapGuides(QDialogSkinBase *card) override;
    bool isCleanMode() const override;
    QPixmap desktopPicture() override { return m_capture->picture(); }
    // The first place of the work area (inset by 20 px) where a card window
    // of that size covers no other visible card: beside or below the files
    // card when there is one, at two thirds and half of the height on the
    // left, at the bottom right, then on a 24 px grid; where none is free,
    // where it covers least.
    QRect findFreeCardRect(const QSize &size, QDialogSkinBase *card) override
    {
        return m_cardSet->findFreeCardRect(size, card);
    }

    // --- the desktop picture ---------------------------------------------------
    // Takes the desktop picture anew (see the header comment); emits
    // sigWallapperChanged when a new picture is in place. While pinned, or
    // while a capture runs, it only notes that one is wanted.
    void captureDesktopBackground() { m_capture->capture(); }
    const QPixmap &desktopPixmap() const { return m_capture->picture(); }
    bool captureOk() const { return m_capture->isOk(); }
    quint64 captureGeneration() const { return m_capture->generation(); }
    bool isCapturing() const { return m_capture->isRunning(); }
    // The delay of the armed capture retry in ms; -1 when none is armed.
    int captureRetryDelay() const { return m_capture->retryDelay(); }
    QDesktopWallpaperWindow *wallpaperWindow() const { return m_wallpaperWindow; }
    QWallpaperMonitorThread *wallpaperMonitor() const { return m_capture->monitor(); }

    // --- the automatic skin ------------------------------------------------------
    // With Desktop/AutoWallpaperSkin and the organiser on, a run of
    // QTaskWallpaperSkin follows every new desktop picture and stores the
    // preset that suits it best in Desktop/CardSkinId. A run's result is
    // void when a newer picture came, the skin was changed meanwhile or the
    // skin dialog is open. Asks for a run (after every successful capture).
    void requestWallpaperSkin() { m_skin->request(); }
    // After the skin dialog has closed: whether the automatic skin was on
    // before it and whether the stored skin id changed in it. Switching the
    // automatic skin on announces the result of the run it starts.
    void updateWallpaperSkin(bool wasAuto, bool skinChanged) { m_skin->update(wasAuto, skinChanged); }
    // Starts a run when one is wanted and all conditions hold.
    void startWallpaperSkin() { m_skin->start(); }
    // Set by the opener of the skin dialog before it runs: no run starts and
    // no result is applied until updateWallpaperSkin. Raises the capture
    // generation of a running task so that its result is dropped and wanted
    // again.
    void suppressWallpaperSkin() { m_skin->suppress(); }
    QTaskWallpaperSkin *wallpaperSkinTask() const { return m_skin->task(); }
    bool isWallpaperSkinWanted() const { return m_skin->isWanted(); }
    // The areas behind the visible cards as fractions of the host's size.
    QList<QRectF> wallpaperSkinRegions() const { return m_skin->regions(); }
    // The presets a run may choose in `month` (1..12).
    static QList<SkinPreset> wallpaperSkinCandidates(int month)
    {
        return WallpaperSkinScheduler::candidates(month);
    }

    // The primary screen's full size in device pixels; (-1, -1) without one.
    static QSize physicalScreenSize() { return DesktopPictureCapture::physicalScreenSize(); }
    // The part of a capture of the whole virtual screen (`virtualScreen`, in
    // device pixels) that `monitor` covers; the capture as it is when it
    // already has the monitor's size (within max(4, size / 40) pixels) or
    // is neither of the virtual screen's size nor more than 1.08 times the
    // monitor's.
    static QPixmap cropToMonitor(const QPixmap &pixmap, const QRect &virtualScreen, const QRect &monitor)
    {
        return DesktopPictureCapture::cropToMonitor(pixmap, virtualScreen, monitor);
    }

signals:
    void sigExpandAllCards(bool expand);
    void sigFixAllCards(bool fix);
    // The desktop picture changed: the wallpaper window and every card repaint.
    void sigWallapperChanged();
    // A click on the bare desktop: cards clear their selection.
    void sigDesktopClicked();
    // The to-do card opens its dialog on `page` (DesktopHost::showTodoDialog).
    void sigShowTodoDialog(int page);

public slots:
    void slotCloseDeskManager();
    // Captures again and repaints.
    void slotWallpaperChanged();
    // Shows or hides the to-do card.
    void slotDesktopTodoEnabled(bool on) { m_cardSet->setTodoVisible(on); }
    // The drag of card items: over a card the cards handle it; outside every
    // card it becomes a system drag.
    void slotMouseGlobalPosChanged(QPoint pos) { m_input->dragPointerMoved(pos); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void fitHostToScreen();
    // Puts the host where the desktop layer says it may sit.
    bool embedInDesktopView();
    // Makes the host's window the desktop layer (or, raised, an ordinary
    // window above the others); a shown host is hidden around the change.
    bool makeHostLayer(bool raised);
    void watchPrimaryScreen();
    void relayoutBody();
    // Follows the desktop layer after a window of it came, went or moved:
    // hides a desktop program's icons anew and keeps the host (pinned: the
    // wallpaper window) directly above the desktop windows.
    void followDesktop();
    // Hides the desktop icons now when the host has a frame on the screen,
    // else right after its first one: hiding them first would leave the
    // screen black in between.
    void hideIconsOnceShown();
    // Tells Qt that the window is (or is no longer) left alone by the window
    // manager, as the desktop layer makes it; Qt then gives it the focus itself.
    static void setBypassesWindowManager(QWidget *window, bool on);
    // Disarms the retries, makes pending results stale, stops the monitor.
    void stopCapturing();
    void refreshCardLayouts() { m_cardSet->refreshLayouts(); }
    // While pinned: the window's shape follows the visible cards.
    void updatePinnedShape();
    void showWallpaperWindowAtBottom();
    void makeCollaborators();
    // Connects a new card with the host's fan-out signals.
    void connectCard(QDialogSkinBase *card);

    // Desktop/Enable.
    static bool organiserOn();
    bool canUseCleanMode() const;

    std::unique_ptr<DesktopPictureCapture> m_capture;
    std::unique_ptr<WallpaperSkinScheduler> m_skin;
    std::unique_ptr<PartitionCardSet> m_cardSet;
    std::unique_ptr<CustomPartitionEditor> m_customs;
    std::unique_ptr<DocumentsCardSplit> m_split;
    std::unique_ptr<DesktopInputController> m_input;
    QDesktopWallpaperWindow *m_wallpaperWindow = nullptr;
    bool m_pinnedTop = false;
    CardSnapper m_snapper;
    CardCleanMode *m_cleanMode = nullptr;
    QPointer<QScreen> m_watchedScreen;
    QTimer *m_relayoutTimer = nullptr;
    QTimer m_attachRetryTimer;
    std::unique_ptr<platform::DesktopLayerWatch> m_layerWatch;
    QTimer m_followTimer;
    // A frame of the host has been painted since it was last shown.
    bool m_framePainted = false;
    bool m_hideIconsAfterFrame = false;
    bool m_attached = false;
    DesktopHostPlacement m_placement;
    // The host's window is a desktop-layer window of ours right now.
    bool m_layerMade = false;
};
