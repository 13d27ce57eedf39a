#pragma once

// The one top-level window of the search program: a frameless, shadowed
// window with a title bar and, below it on a white panel, the quick-search
// view. It switches between a compact form (656 px wide, as high as the
// content needs) and a detail form (freely resizable), keeps its position
// and size in the settings, keeps itself on a screen when screens change,
// answers the messages of later starts ("search:<keyword>", "active"),
// hides instead of closing, owns the tray icon and its menu, and performs
// the quit of the program.
//
// Geometry: the window is 16 px wider and higher than what it shows (8 px of
// shadow on every side). Generals/SearchSize keeps the size without those
// margins, Generals/SearchPos the window's own top-left. Position changes are
// saved 300 ms after the last move, size changes (detail form only) 300 ms
// after the last resize; a quit within those 300 ms still saves them.
//
// Created by the program's start on the GUI thread; lives until the event
// loop ends. All delayed steps are single shots on the window.

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QSystemTrayIcon>

class FacileMenu;
class FacileMenuItem;
class QFramelessWindowHelper;
class QRoundWidget;
class QScreen;
class QTimer;
class QVBoxLayout;

namespace searchapp {

class QSystemTray;
class QViewQuickSearch;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Fixed numbers of the window (whole window sizes, margins included).
    static constexpr int kCompactWidth = 656;
    static constexpr int kMinimumWidth = 656;
    static constexpr int kMinimumHeight = 536;
    static constexpr int kTitleBarHeight = 36;
    static constexpr int kShadowMargin = 8;

    // Ends a hidden start (tray icon shown, the silent flag cleared), shows
    // the window normally on a screen and brings it to the front.
    void showAndActivate();
    // Keeps a reachable window inside its screen; centres an unreachable one
    // (or, with `force`, any one) on another screen.
    void ensureOnScreen(bool force);
    // Compact form: fits the window's height to the view's content.
    void applyCompactGeometry();
    // Detail form: grows a low window to 736 px once results are shown.
    void growForResults();
    // Closes menus and dialogs, hides everything, saves pending geometry and
    // ends the event loop with 0 (after the view has shut down). Runs once.
    void quitApplication();

    // The start marks a silent start: no window and no tray icon until the
    // first showAndActivate.
    void beginHiddenStart();

    bool isHiddenStart() const { return m_hiddenStart; }
    bool isCompact() const { return m_compact; }
    QFramelessWindowHelper *helper() const { return m_helper; }
    QSystemTray *trayIcon() const { return m_trayIcon; }
    QViewQuickSearch *quickSearchView() const { return m_quickSearchView; }
    QWidget *titleBar() const;
    // The tray's popup menu, opened at `pos` (tests reach its rows).
    FacileMenu *openTrayMenu(const QPoint &pos);

public Q_SLOTS:
    void slotReceiveMsgFromOtherInstance(const QString &msg);
    void slotScreenStateChanged(QScreen *screen);
    void slotAddScreenStateChanged(QScreen *screen);
    void slotRemoveScreenStateChanged(QScreen *screen);
    void slotShowMaximized(bool b);
    void slotTitlebarBtnClicked(int nBtnId);
    void slotTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void slotPosChanged(QPoint pos);
    void slotSizeChanged(QSize size);
    void slotActionTriggered(FacileMenuItem *pItem);
    void slotViewModeChanged(int nMode);
    void slotCompactGeometryNeeded();
    void slotDisplayConfigurationChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildTitleBar();
    void connectScreens();
    void watchScreen(QScreen *screen);
    void scheduleEnsureOnScreen();
    QScreen *screenOfFrame(const QRect &frame) const;
    // Where the window system has the window now (the place of pos()); false
    // where it cannot be asked.
    bool windowSystemPlace(QPoint *place) const;
    // Before the window changes its size: a size change carries the place
    // the toolkit holds, which may be a report the window manager has since
    // overtaken; the window stays where the window system has it.
    void keepPlace();
    // The place to save for the last reported position: that position when
    // this program put the window there, else where the window system has
    // the window.
    QPoint placeToSave() const;
    void finishPlacement(const QRect &area, bool screenChanged);
    QSize detailWindowSize() const;
    void applyDetailLimits();
    void flushPendingGeometry();
    // What a tray menu entry does (ShowWindow, ResetPosition, Quit).
    void runTrayOperation(int operation);

    QFramelessWindowHelper *m_helper = nullptr;
    QVBoxLayout *m_centralLayout = nullptr;
    QSystemTray *m_trayIcon = nullptr;
    QViewQuickSearch *m_quickSearchView = nullptr; // a child; forgotten at quit
    QRoundWidget *m_titleBar = nullptr;
    QRoundWidget *m_backing = nullptr; // white under the title bar and the panel
    QRoundWidget *m_panel = nullptr;
    bool m_compact = false;
    bool m_hiddenStart = false;
    bool m_firstShown = false;
    bool m_quitting = false;
    QTimer *m_posSaveTimer = nullptr;
    QTimer *m_sizeSaveTimer = nullptr;
    QPoint m_pendingPos;
    // The window's place: where this program put it (m_placeIsOwn), or
    // where the window system had it when it reported a move.
    QPoint m_place;
    bool m_placeIsOwn = false;
    QSize m_pendingSize{-1, -1};
};

// The one main window of the process, set in its constructor.
extern MainWindow *mainWindowPointer;

} // namespace searchapp
