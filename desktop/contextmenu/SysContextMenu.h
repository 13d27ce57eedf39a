#pragma once

// The host of the file and folder context menus of both programs (the
// organiser's cards and the search window). Menu objects can be slow to
// build (a handler that reads a network folder, a registered extension that
// hangs), so an item menu is built on a private apartment thread while the
// GUI thread waits for it, dispatching events:
//
// - with a waiter (the caller's quick menu) the wait is 300 ms; then the
//   waiter is called once with a status function it polls (Loading, Ready,
//   Unavailable) and answers whether the full menu is to be shown now;
// - without one the wait is the call's limit; a build that exceeds it
//   blocks every shell menu for 60 s (the back-off), and a build still
//   running refuses new ones, so hanging builds cannot pile up;
// - when the apartment cannot be used, or a build of up to 32 items failed,
//   the menu is built synchronously on the calling thread instead.
//
// The chosen command is carried out here unless it is "rename" (the caller
// renames in place) or the target vanished meanwhile; "打开路径" (command 1
// of a menu with an open path) opens the item's location.
//
// Results of every entry point: -2 nothing was shown, -1 dismissed or
// handled by the waiter, 1 "打开路径" done, otherwise the chosen command id
// (with its lower-case verb in *verbOut). Points are physical screen pixels.
//
// All entry points run on the GUI thread; the state is process-wide. The
// program stops the apartment once after its event loop, waiting a bounded
// time: a build hanging in a handler cannot keep the program from exiting.

#include "ShellMenuObject.h"
#include "ShellMenuPrimitives.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

class SysContextMenu
{
public:
    enum ItemMenuStatus { Loading = 0, Ready = 1, Unavailable = 2 };
    using StatusFunction = std::function<ItemMenuStatus()>;
    // Shown after 300 ms; returns true to have the full menu shown now.
    using Waiter = std::function<bool(const StatusFunction &status)>;
    using VerbInterceptor = ShellMenuPrimitives::VerbInterceptor;

    static constexpr int kWaiterDelayMs = 300;
    static constexpr int kBackOffMs = 60000;
    static constexpr int kSyncRetryLimit = 32;
    static constexpr int kItemMenuTimeoutMs = 60000;
    static constexpr int kSpecialMenuTimeoutMs = 15000;
    static constexpr int kStopWaitMs = 3000;

    // The item menu of `paths` (items of one folder). `flags` is ignored
    // (the item-menu flags are used); `hidden` entries are removed; a
    // non-empty `openPath` adds "打开路径".
    static int exec(const QStringList &paths, QWidget *owner, const QPoint &point, quint32 flags,
                    const QList<SysMenuExtraItem> &hidden, const QString &openPath, QString *verbOut,
                    int timeoutMs, const Waiter &waiter = Waiter());
    // The menus of the Recycle Bin and of This PC, without their
    // create-shortcut, delete and rename entries.
    static int execRecycleBinMenu(QWidget *owner, const QPoint &point);
    static int execComputerMenu(QWidget *owner, const QPoint &point);
    // The menu of `folder`'s empty space, built and shown on the calling
    // thread without a time limit: the folder's verbs, "打开路径" and the
    // entries of the registered folder-menu extensions. A verb the
    // interceptor claims is not carried out.
    static int execBackgroundMenu(QWidget *owner, const QPoint &point, const QString &folder,
                                  const VerbInterceptor &interceptor = VerbInterceptor());

    // The hidden entries of the Recycle Bin and This PC menus.
    static QList<SysMenuExtraItem> specialMenuHiddenEntries();

    // --- the apartment ---------------------------------------------------------
    // Raises the stop flag (later requests fail at once), lets the jobs
    // already queued run and waits at most `waitMs` for the thread; a thread
    // still held by a hanging job is left behind.
    static void stopApartmentThread(int waitMs = kStopWaitMs);
    static bool isStopping();
    // Runs `job` on the apartment thread (started on first use); false when
    // the host is stopping or the apartment cannot start.
    static bool postToApartment(std::function<void()> job);

    // --- seams for tests -------------------------------------------------------
    using ItemMenuBuilder = std::function<std::unique_ptr<ShellMenuObject>(const QStringList &paths)>;
    using BackgroundMenuBuilder = std::function<std::unique_ptr<ShellMenuObject>(const QString &folder)>;
    // Milliseconds of a monotonic clock; the back-off is measured with it.
    using Clock = std::function<qint64()>;
    static void setItemMenuBuilderForTests(ItemMenuBuilder builder);
    static void setBackgroundMenuBuilderForTests(BackgroundMenuBuilder builder);
    static void setClockForTests(Clock clock);
    // Makes the apartment report a failed start (as a thread that cannot
    // initialise), or a working one again.
    static void setApartmentFailureForTests(bool fail);
    // Clears the back-off and restarts a stopped apartment.
    static void resetForTests();
    static bool isBackOffActive();
    static bool isBuildRunning();

    // The default builders.
    static std::unique_ptr<ShellMenuObject> defaultItemMenu(const QStringList &paths);
    static std::unique_ptr<ShellMenuObject> defaultBackgroundMenu(const QString &folder);

private:
    friend struct SysContextMenuState;
    static bool backOffBlocks();
    static void clearBackOff();
    static int syncExec(const QStringList &paths, QWidget *owner, const QPoint &point,
                        const QList<SysMenuExtraItem> &hidden, const QString &openPath, QString *verbOut);
};
