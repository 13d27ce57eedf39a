#pragma once

// Turns one top-level widget into a frameless, translucent window of the
// program's own look: window flags, the eight QShadowBorder strips in its
// 8 px margin, moving by a drag of the title zone, keeping moves inside the
// work area, debounced position and size notifications, and the standard
// title bar.
//
// Geometry: the window's rectangle includes an 8 px transparent margin on
// every side; "content" sizes are the window size minus 16 in each direction.
// Where no compositing manager blends the window (TranslucentWindow), a
// top-level is cut to its rounded content; a resizable one keeps its margin,
// painted opaque, so that its resize strips stay in reach.
//
// Ownership: the helper has no Qt parent. QDialogEx detaches and deletes its
// helper in its destructor; for any other window the helper detaches itself
// when the window is destroyed and is deleted by the event loop right after.
// Once detached (window() == nullptr) every call that needs the window does
// nothing.
//
// Title-bar buttons only report their click (sigTitlebarBtnClicked); the
// helper never minimises, maximises or closes the window itself. Esc never
// closes a window it decorates.
//
// Under the search program's options (WidgetOptions::searchFramelessWindows,
// read when the helper is built) the helper is the search window's reduced
// one: the strips keep their fixed radius and shadow, hooks, drag bounds,
// work-area clamping and the notify delay are not used (every move and
// resize is reported at once), title drags always go to the window system
// where it offers one, Esc reaches the window, Alt+Space never reaches any
// widget of the window, the window is at least 656 x 536 unless it is a
// dialog (dropSearchWindowMinimum; see also resizeWindow and
// setFixedWindowHeight), and title bars have a plain title
// and no bottom line.

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

#include "widgets/frameless/QShadowBorder.h"

class QLabel;
class QTimer;
class QMouseEvent;
class QPushButton;
class QWidget;
class QScreen;
class QRoundWidget;

class QFramelessWindowHelper : public QObject
{
    Q_OBJECT

public:
    enum SystemButton {
        CloseButton = 0x01,
        MaxButton = 0x02,
        MinButton = 0x04,
        MenuButton = 0x08,
        ChromeCloseButton = 0x10,
    };
    using SystemButtons = int;

    struct TitleBarOptions
    {
        bool boldTitle = false;
        QString title;
        int height = 40;
        SystemButtons buttons = CloseButton;
        QString iconSvgPath;
        QColor background;
    };

    using PressFilter = std::function<bool(const QPoint &)>;
    using PositionFilter = std::function<QPoint(const QPoint &)>;

    explicit QFramelessWindowHelper(QWidget *window, int cornerRadius = 8);
    ~QFramelessWindowHelper() override;

    QWidget *window() const { return m_window; }

    // Settings, written directly by the windows that use the helper.
    bool centerOnFirstShow = true; // placed by firstShowPosition at the first show (a
                                   // window without owner only when it was not moved)
    int titleHeight = 40;          // title zone: y <= titleHeight (window coordinates)
    bool titleDragEnabled = true;
    bool doubleClickMaximize = false;
    int notifyDelayMs = 0; // > 0 debounces sigPosChanged and sigResized
    // Hand a title drag to the window system where it offers one; else (and
    // always while clampToWorkArea is set, since a move the window system
    // runs cannot be kept inside the work area) the helper moves the window.
    bool useSystemMove = true;
    bool clampToWorkArea = false;  // keep the window inside the work area
    QRect dragBounds;              // bounds of a helper-run title drag; invalid = none
    PressFilter pressFilter;       // may refuse a title press (window coordinates)
    PositionFilter positionFilter; // may adjust each proposed top-left (global)

    void setResizable(bool resizable);
    void setShadowRadius(int radius);
    void setBordersVisible(bool visible);
    void setShadowEnabled(bool enabled);
    void setMinimumContentSize(int w, int h);
    // Under the search program's options: this window is a dialog, not the
    // search window, so it drops the fixed 656 x 536 minimum and takes the
    // minimum its content asks for (setMinimumContentSize works again).
    void dropSearchWindowMinimum();
    void resizeContent(int w, int h);
    QSize contentSize() const;
    void setFixedContentSize(int w, int h);
    void centerOnPrimaryScreen();
    // Where a window of `size` owned by `owner` (a widget of the owning
    // window, or null) goes at its first show: centred on the owner's window
    // while that is on screen, else centred in the available area of the
    // owner's screen (the primary screen without an owner), and kept inside
    // that screen's available area. The owner's place is asked of the window
    // system where it can answer, since a window manager that has just
    // framed the owner may not have told the toolkit yet.
    static QPoint firstShowPosition(const QWidget *owner, const QSize &size);
    // Where the window system has the top-left corner of the native window
    // of `window` now, in the toolkit's coordinates; false where it cannot
    // be asked. A window manager that has just framed a window may have told
    // the toolkit another place.
    static bool windowSystemTopLeft(const QWidget *window, QPoint *topLeft);
    // When the window hides, the other windows of the program that are on
    // screen paint themselves again (see the .cpp).
    void repaintUncoveredWindows();

    // Sizes of the search program's main window (whole window sizes).
    static constexpr int kSearchWindowWidth = 656;
    static constexpr int kSearchWindowMinimumHeight = 536;
    // Resizes the window to (w + 16, h + 16).
    void resizeWindow(int w, int h) { resizeContent(w, h); }
    // Fixes the window at 656 x (h + 16).
    void setFixedWindowHeight(int h);
    void centerOnScreen() { centerOnPrimaryScreen(); }
    void ensureNotifyTimers();
    void setTitleDragHooks(PressFilter pressFilter, PositionFilter positionFilter);
    void setResizeGeometryHook(const QShadowBorder::GeometryHook &hook);
    bool isDragging() const;
    void resetDragState();
    // The standard title bar (a child of the window, for the caller's
    // layout); the title zone becomes its height. Its buttons report through
    // sigTitlebarBtnClicked with their SystemButton value.
    QRoundWidget *createTitleBar(const TitleBarOptions &options);
    // Removes every tie to the window, flushing pending notifications first.
    void detach();

    // Left, right, top, bottom, top-left, top-right, bottom-left, bottom-right.
    QShadowBorder *strip(int index) const;
    bool isTitlePressed() const { return m_titlePressed; }
    bool isTitleDragging() const { return m_titleDragging; }

    // Where a window rectangle (the window's parent coordinates) may lie:
    // inside the parent's rectangle for a child window, else inside the
    // primary screen's work area. Returns whether `rect` was moved.
    bool clampRect(QRect &rect) const;

signals:
    void sigPosChanged(QPoint pos);
    void sigTitleDragEnded();
    void sigResizeDragEnded();
    void sigShowMaximized(bool b);
    void sigResized(QSize size);
    void sigTitlebarBtnClicked(int btn);

public slots:
    void slotResizeFromShadowBorder(QSize size);
    void slotTitlebarBtnClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachPanelShape();
    void handleTitleMouseEvent(QMouseEvent *event);
    void moveByTitleDrag(const QPoint &global);
    void endTitleDrag();
    void notifyPosChanged();
    void emitPosChanged();
    void notifyResized(const QSize &size);
    void emitPendingResize();
    void flushPendingNotifications();
    void relayout();
    void scheduleRelayout();
    void watchScreen(QScreen *screen);
    void onWindowStateChanged();
    bool isMaximized() const;
    int effectiveNotifyDelay() const { return m_search ? 0 : notifyDelayMs; }
    bool clampsToWorkArea() const { return !m_search && clampToWorkArea; }
    bool blocksSystemMenuKey(QObject *watched, QEvent *event) const;
    bool startEdgeResize(QObject *watched, QEvent *event);
    QPoint windowGlobalPos() const;
    void moveWindowTo(const QPoint &globalTopLeft);
    void clampWindowPosition();

    QPointer<QWidget> m_window;
    bool m_search = false;
    bool m_searchMinimum = false; // the search window's fixed minimum applies
    int m_cornerRadius = 8;
    bool m_resizable = false;
    QTimer *m_posTimer = nullptr;
    QTimer *m_sizeTimer = nullptr;
    QSize m_pendingSize = QSize(-1, -1);
    bool m_pendingResize = false;
    bool m_titlePressed = false;
    bool m_titleDragging = false;
    QPoint m_lastGlobalPos;
    QPoint m_dragWindowPos;
    QTimer *m_pollTimer = nullptr;
    QSize m_fixedContentSize = QSize(-1, -1);
    bool m_hasFixedContentSize = false;
    bool m_clamping = false;
    std::array<QPointer<QShadowBorder>, 8> m_strips;
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_dpiConnection;

public:
    // Filled by createTitleBar.
    QPointer<QLabel> titleLabel;
    QPointer<QPushButton> closeButton;
    QPointer<QPushButton> maximizeButton;
    QPointer<QPushButton> minimizeButton;
    QPointer<QPushButton> menuButton;
};
