#pragma once

// The desktop host as the bare desktop, for the mouse, the wheel, the keys
// and drops: a click clears the cards' selection, a right click shows the
// desktop folder's background menu, a double click toggles clean mode,
// Ctrl or Shift with the wheel changes the icon size, Ctrl+V pastes files
// into the desktop folder and files dropped outside every card move into
// it. It also hands a drag of card items that leaves every card to a system
// drag, which other programs take as files, and finds the card under a
// point.
//
// The host owns one DesktopInputController, forwards its events to it (an
// event handler that returns false leaves the event to the host's base
// class) and tells it through DesktopInputController::Host its window, the
// wallpaper window, its cards and what a bare-desktop click does.
// GUI thread only.

#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>

class QDialogSkinBase;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWidget;

class DesktopInputController : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // The host window: the parent of the menus, the frame of the drops.
        QWidget *window = nullptr;
        // The wallpaper window that lies below the pinned host.
        const QWidget *wallpaperWindow = nullptr;
        std::function<QList<QDialogSkinBase *>()> cards;
        // A click on the bare desktop: the cards clear their selection.
        std::function<void()> desktopClicked;
        // Whether a double click on the bare desktop toggles clean mode now,
        // and the toggle.
        std::function<bool()> canUseCleanMode;
        std::function<void()> toggleCleanMode;
    };

    explicit DesktopInputController(Host host, QObject *parent = nullptr);

    // The visible card under a screen point, or null for the bare desktop and
    // for a point where another program's window lies over the desktop.
    QDialogSkinBase *cardAt(const QPoint &globalPos) const;
    // Whether a card is under the point; *notTodo is false when that card is
    // the to-do card, true otherwise (also when no card is there).
    bool isPointInCard(const QPoint &globalPos, bool *notTodo) const;

    // Moves (copy false) or copies the files into the user's desktop folder
    // on a worker thread; a taken name gets the first free "name (2).ext".
    void moveFilesIntoDesktop(bool copy, const QStringList &paths);
    // The files on the clipboard into the desktop folder: cut ones move,
    // others are copied.
    void paste();
    // The user's desktop folder, native separators.
    static QString desktopFolderPath();

    // The host's events; true when the event was handled here.
    bool mousePress(QMouseEvent *event);
    bool mouseRelease(QMouseEvent *event);
    bool mouseDoubleClick(QMouseEvent *event);
    bool wheel(QWheelEvent *event);
    bool keyPress(QKeyEvent *event);
    void dragMove(QDragMoveEvent *event);
    void drop(QDropEvent *event);

    // The pointer of a drag of card items moved: over a card the cards
    // handle it; outside every card it becomes a system drag.
    void dragPointerMoved(const QPoint &pos);

private:
    void showBackgroundMenu(const QPoint &globalPos);
    // The deferred hand-over of a card drag to the system drag.
    void beginSystemDrag();

    Host m_host;
    bool m_rightPressOnBareDesktop = false;
    int m_pendingIconSize = -1;
};
