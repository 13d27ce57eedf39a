#pragma once

// The one drag of desktop items for the whole process, in two phases.
//
// While the pointer stays over the cards the drag is the program's own: no
// system drag runs; the handler polls the global pointer (every 50 ms while
// a drag runs), reports each move (sigMouseGlobalPos) and the release of the
// primary button (sigMouseGlobalBtnReleased) to the cards and the desktop
// host, and owns the preview window (QDragItem) that carries the dragged
// items. When the pointer leaves every card the host hands the same items
// over to a system drag (startOleDrag: Qt's drag, offered as text/uri-list
// and the file managers' copied-files formats, so that other programs take
// them as files); coming back over a card pauses the handler, which cancels
// the system drag, and the own phase goes on.
//
// States: idle (no drag; poll stopped) -> beginDrag -> own phase (paused,
// poll running) -> host outside the cards -> system drag (not paused,
// dragging) -> release: finishDrag (idle), or back over a card: paused, own
// phase. The release signal reaches every card before the preview is
// hidden and its items are cleared (direct connections), so the cards still
// read the items while they drop.
//
// The pointer's position comes from QCursor, the primary button from
// platform/mousestate.h; tests replace the system drag (setSystemDragRunner).
// GUI thread only.

#include "core/QFileData.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QDrag;
class QDragItem;
class QDrapHandler;
class QMimeData;

// The system-drag starter: made on the first hand-over and kept.
struct IDragHelper
{
    bool dragging = false; // a system drag is inside startOleDrag
    QDrapHandler *handler = nullptr;
};

class QDrapHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 50;

    // The handler of the process, made on first use and kept until exit.
    static QDrapHandler *instance();

    // Starts a drag of `items` (the pressed item's icon and name for the
    // preview). The caller checks isIdle() and that no system drag runs.
    void beginDrag(const QList<QFileData> &items, const QPixmap &icon, int iconWidth, int iconHeight,
                   const QString &label, int intervalMs = kPollMs);
    // Ends a drag with a release at the current cursor position.
    void finishDrag();
    // Ends a drag without a release (the dragging card goes away).
    void cancelDrag();

    bool isIdle() const { return m_idle; }
    bool isPaused() const { return m_paused; }
    bool isRunning() const { return m_pollTimer.isActive(); }
    bool isOleDragging() const { return m_dragStarter && m_dragStarter->dragging; }
    QDragItem *dragItem() const { return m_dragItem; }
    // The host's decision: paused while the pointer is over a card. Pausing
    // cancels a running system drag.
    void setPaused(bool paused);

    // The system drag of `paths`: blocks in its own event loop until the
    // drop, a cancel, Escape or a return over a card; true when it ran.
    bool startOleDrag(const QStringList &paths);
    // The data other programs receive: file URLs (QUrl::fromLocalFile, so
    // "#", "%" and "?" in names survive), the plain paths and the file
    // managers' copied-files formats.
    static QMimeData *makeMimeData(const QStringList &paths);

    // Replaces the system drag (tests): the runner gets the paths and
    // returns whether a drag ran; an empty function restores Qt's drag.
    // While it runs, isOleDragging() is true and setPaused(true) asks it to
    // stop through the cancel function given to setSystemDragCanceller.
    using SystemDragRunner = std::function<bool(const QStringList &paths)>;
    void setSystemDragRunner(const SystemDragRunner &runner) { m_runner = runner; }
    void setSystemDragCanceller(const std::function<void()> &cancel) { m_canceller = cancel; }

signals:
    void sigMouseGlobalPos(QPoint pos);
    void sigMouseGlobalBtnReleased(QPoint pos);

public slots:
    void slotTimeout();

private:
    QDrapHandler();
    void endDrag();

    IDragHelper *m_dragStarter = nullptr;
    QDragItem *m_dragItem = nullptr;
    QTimer m_pollTimer;
    QPoint m_lastPos;
    bool m_paused = false;
    bool m_idle = true;
    SystemDragRunner m_runner;
    std::function<void()> m_canceller;
};
