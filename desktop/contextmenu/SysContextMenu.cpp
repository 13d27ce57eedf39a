/*
 * Builds item context menus on one long-lived worker thread, so that a slow build does not hold up
 * the window, and shows them on the calling thread. exec queues a shared job, waits for it while
 * dispatching events, takes over the finished menu, shows it and invokes the chosen command. If
 * the worker cannot start or the build yields no menu, a small selection may be built again
 * directly in the caller. Process-wide flags admit one exec and one background build at a time,
 * and refuse calls for a while after a timeout.
 */
#include "SysContextMenu.h"
#include "ContextMenuLog.h"
#include "ShellVerbMenu.h"

#include "platform/fileicons.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// --- the apartment thread ------------------------------------------------------------------

namespace {

// A single worker with a first-in, first-out job queue. `startMutex` guards starting and joining
// the thread, `mutex` guards the queue and `exited`, and the atomics are read without either.
struct Apartment
{
    std::atomic<int> state{0}; // 0 not started, 1 ready, -1 failed for good
    std::atomic<bool> stop{false};
    std::mutex mutex; // the job queue, `exited`
    std::condition_variable wake;
    std::condition_variable exitedChanged;
    std::deque<std::function<void()>> jobs;
    bool exited = false;
    std::thread thread;
    std::mutex startMutex;
    std::atomic<bool> failForTests{false};

    // Takes one job at a time under the lock and runs it unlocked, so callers can queue more work,
    // and a job can post another, while a long one runs.
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stop.load() || !jobs.empty(); });
                // Jobs queued before the stop still run.
                if (jobs.empty())
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // An exception leaving the thread function would end the process, so it is stopped
            // here and the loop goes on with the next job.
            try {
                job();
            } catch (...) {
                qCWarning(lcContextMenu) << "a menu job failed with an exception";
            }
        }
        // The break above has released the queue lock, so it can be taken again.
        // stopApartmentThread waits for `exited` before joining, because a wait on the condition
        // can have a time limit and a join cannot.
        std::lock_guard<std::mutex> lock(mutex);
        exited = true;
        exitedChanged.notify_all();
    }
};

// Never destroyed: a thread left behind at exit must not meet a destroyed
// queue.
Apartment &apartment()
{
    static Apartment *a = new Apartment;
    return *a;
}

// Starts the worker on first use and tells whether it can take jobs. The first look at `state`
// needs no lock; the second, under `startMutex`, keeps two early callers from both starting a
// thread. A failure is kept as -1, so later calls return false without another attempt until
// resetForTests clears it.
bool ensureApartment()
{
    Apartment &a = apartment();
    if (a.stop.load())
        return false;
    const int state = a.state.load();
    if (state != 0)
        return state == 1;
    std::lock_guard<std::mutex> lock(a.startMutex);
    if (a.state.load() != 0)
        return a.state.load() == 1;
    if (a.failForTests.load()) {
        a.state.store(-1);
        qCWarning(lcContextMenu) << "the menu apartment could not start";
        return false;
    }
    {
        // Must precede the thread start: on a restart, a leftover true would send
        // stopApartmentThread straight into a join without a time limit.
        std::lock_guard<std::mutex> queueLock(a.mutex);
        a.exited = false;
    }
    try {
        a.thread = std::thread([&a] { a.run(); });
    } catch (...) {
        a.state.store(-1);
        qCWarning(lcContextMenu) << "the menu apartment could not start";
        return false;
    }
    a.state.store(1);
    return true;
}

// --- the host's state -------------------------------------------------------------------------

std::atomic<bool> g_busy{false};
// Set when exec claims a build and cleared when that build ends on the worker. It can outlast
// exec: a build abandoned after a timeout still blocks the next one while it runs.
std::atomic<bool> g_buildRunning{false};
std::atomic<bool> g_backOff{false};
// A reading of now(), meaningful only while `g_backOff` is set.
std::atomic<qint64> g_lastTimeout{0};

// Guards the two replaceable functions below, which readers copy out before calling.
std::mutex g_seamMutex;
SysContextMenu::ItemMenuBuilder g_itemBuilder;
SysContextMenu::Clock g_clock;

// Milliseconds for the back-off. A clock set by a test is copied and called unlocked, so it may
// use the setters itself without a deadlock. Without one, the count starts at the first call, so
// only the difference of two readings has a meaning.
qint64 now()
{
    SysContextMenu::Clock clock;
    {
        std::lock_guard<std::mutex> lock(g_seamMutex);
        clock = g_clock;
    }
    if (clock)
        return clock();
    static QElapsedTimer *timer = [] {
        auto *t = new QElapsedTimer;
        t->start();
        return t;
    }();
    return timer->elapsed();
}

SysContextMenu::ItemMenuBuilder itemBuilder()
{
    std::lock_guard<std::mutex> lock(g_seamMutex);
    return g_itemBuilder ? g_itemBuilder : SysContextMenu::ItemMenuBuilder(&SysContextMenu::defaultItemMenu);
}

// The shell view of a list of paths: only items of the folder of the first
// path that can be parsed are accepted.
struct ShellSelection
{
    QString parent;
    QStringList accepted;
    // Items that parse but lie in another folder. A path that cannot be parsed is in neither list,
    // so callers compare the size of `accepted` with the number of paths given.
    QStringList rejected;
};

// Finds the folder an item belongs to, or returns false and leaves `parent` untouched. Special
// items have no folder, so they share the made-up parent "::", which keeps them apart from files
// in the same selection.
bool parsePath(const QString &path, QString *parent)
{
    if (path.startsWith(QLatin1String("::"))) {
        if (platform::specialItemOf(path) == platform::SpecialItem::None)
            return false;
        *parent = QStringLiteral("::");
        return true;
    }
    const QFileInfo fi(path);
    // exists() follows links and is false for a dangling one; the second test keeps such a link
    // selectable, so that it can still be deleted or renamed.
    if (!fi.exists() && !fi.isSymLink())
        return false;
    *parent = QDir::toNativeSeparators(fi.absolutePath());
    return true;
}

// Sorts the paths by the folder of the first one that parses. For /a/x, /b/y, /a/z, the parent is
// /a, x and z are accepted and y is rejected. A `cancel` value of 2 stops the loop early and may
// leave a partial selection that still returns true, so the caller has to look at the state again.
bool buildSelection(ShellSelection &selection, const QStringList &paths, const std::atomic<int> *cancel)
{
    bool first = true;
    for (const QString &path : paths) {
        if (cancel && cancel->load() == 2)
            break;
        QString parent;
        if (!parsePath(path, &parent)) {
            // Only a failure of the very first path is logged; later ones show up as a shortfall
            // in the accepted count.
            if (first)
                qCWarning(lcContextMenu) << "cannot parse" << path;
            first = false;
            continue;
        }
        first = false;
        if (selection.parent.isEmpty())
            selection.parent = parent;
        if (parent == selection.parent)
            selection.accepted.append(path);
        else
            selection.rejected.append(path);
    }
    return !selection.parent.isEmpty() && !selection.accepted.isEmpty();
}

// One background build, shared by the GUI thread and the apartment. Whoever
// loses the compare-and-set on `state` (0 pending, 1 finished, 2 abandoned)
// does not touch the results again.
struct ShellMenuJob
{
    QStringList paths;
    QList<SysMenuExtraItem> hidden;
    quint32 flags = ShellMenuFlags::ItemMenuFlags;
    unsigned firstId = 1;
    bool addOpenPath = false;
    SysContextMenu::ItemMenuBuilder builder;

    // Decides who owns the results, while `done` tells that they are complete. Both are needed:
    // state turns 1 slightly before done is set.
    std::atomic<int> state{0};
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;

    // Results, written before `done` is set.
    bool built = false;
    std::unique_ptr<platform::MenuModel> menu;
    std::unique_ptr<ShellMenuHandler> handler;
    QStringList accepted;
    // Verbs by command id, not by offset, collected on the worker so that exec can usually name
    // the choice without asking the handler.
    QHash<unsigned, QString> verbs;
    int dropped = 0;

    // Sets the flag under the mutex, so a waiter cannot miss it between its check and its sleep,
    // and everything written to the job before is visible to whoever sees done as true.
    void signalDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneChanged.notify_all();
    }
    // A negative `ms` waits without limit; otherwise the result is false if the time ran out
    // first.
    bool waitDone(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (ms < 0) {
            doneChanged.wait(lock, [this] { return done; });
            return true;
        }
        return doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
    bool isDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

// The worker's half of exec. It fills the job's results only when each step succeeds, so a failure
// leaves `built` false and `menu` null. The state is read again between the slow steps, so an
// abandoned build stops early instead of finishing a menu nobody will show.
void buildOnApartment(ShellMenuJob &job)
{
    ShellSelection selection;
    const bool parsed = job.state.load() != 2 && buildSelection(selection, job.paths, &job.state);
    if (parsed && job.state.load() != 2) {
        job.accepted = selection.accepted;
        job.dropped = selection.rejected.size();
        // A partial selection gets no menu at all, since its commands would act on fewer items
        // than the user selected.
        if (selection.accepted.size() < job.paths.size()) {
            qCWarning(lcContextMenu) << "incomplete selection" << selection.accepted.size() << "of"
                                     << job.paths.size() << "different parent:" << job.dropped;
        } else if (std::unique_ptr<ShellMenuObject> object = job.builder(selection.accepted)) {
            auto handler = std::make_unique<ShellMenuHandler>();
            handler->object = std::move(object);
            handler->hidden = job.hidden;
            auto menu = std::make_unique<platform::MenuModel>();
            if (handler->object->queryMenu(*menu, 0, job.firstId, ShellMenuPrimitives::kLastCommandId, job.flags)
                < 0) {
                qCWarning(lcContextMenu) << "STA QueryContextMenu failed";
            } else if (job.state.load() != 2) {
                ShellMenuPrimitives::hideListedEntries(*handler, *menu);
                if (job.addOpenPath)
                    ShellMenuPrimitives::insertOpenPathEntry(*handler, *menu);
                // The handler counts commands from 0 and the menu from firstId, hence the
                // subtraction. Ids outside the handler's range are skipped; below firstId the
                // unsigned subtraction would wrap to a huge offset.
                for (std::size_t i = 0; i < menu->count(); ++i) {
                    const platform::MenuModel::Item &item = menu->item(i);
                    if (item.kind != platform::MenuModel::Kind::Command || item.commandId < job.firstId
                        || item.commandId > ShellMenuPrimitives::kLastCommandId)
                        continue;
                    const QString verb =
                        ShellMenuPrimitives::verbForCommand(*handler, item.commandId - job.firstId);
                    if (!verb.isEmpty())
                        job.verbs.insert(item.commandId, verb);
                }
                job.menu = std::move(menu);
                job.handler = std::move(handler);
                job.built = true;
            }
        } else {
            qCWarning(lcContextMenu) << "STA GetUIObjectOf failed";
        }
    }
    // The build has ended: a new one may start as soon as the caller sees
    // this one done.
    g_buildRunning.store(false);
    // Succeeds only while exec has not given up. After it, the results belong to the GUI thread
    // and the worker must leave them alone.
    int expected = 0;
    if (job.state.compare_exchange_strong(expected, 1))
        job.signalDone();
    // Abandoned: the results go with the job when the last reference, held
    // by this build, drops here on the apartment.
}

// Hands apartment-side objects back to the apartment to be released there.
void releaseOnApartment(std::unique_ptr<ShellMenuHandler> handler)
{
    if (!handler)
        return;
    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent, so ownership moves to a shared_ptr. If the worker refuses the job, the handler is
    // released on the calling thread instead.
    auto shared = std::shared_ptr<ShellMenuHandler>(std::move(handler));
    if (!SysContextMenu::postToApartment([shared]() mutable { shared.reset(); }))
        shared.reset();
}

// What a waiter polls while it shows its progress. The results may be read here because isDone()
// takes the job's mutex after the worker has written them.
SysContextMenu::ItemMenuStatus jobState(ShellMenuJob &job, const QElapsedTimer &start, int limitMs,
                                        bool retryPossible)
{
    const bool inTime = start.elapsed() < limitMs;
    if (!job.isDone())
        return inTime ? SysContextMenu::Loading : SysContextMenu::Unavailable;
    if (job.accepted.size() < job.paths.size())
        return SysContextMenu::Unavailable;
    // A failed build also counts as Ready while time is left and the selection is small enough:
    // the waiter then ends with success and exec goes on to its synchronous retry.
    return (job.built && job.menu) || (retryPossible && inTime) ? SysContextMenu::Ready
                                                                : SysContextMenu::Unavailable;
}

// Waits up to `limitMs` since `start` for the build, dispatching events.
bool waitForBuild(ShellMenuJob &job, const QElapsedTimer &start, int limitMs)
{
    for (;;) {
        const qint64 remaining = limitMs - start.elapsed();
        if (remaining <= 0)
            return job.isDone();
        // Waits in slices of at most 10 ms, so events are handled about that often and a finished
        // build is noticed at once. With 4 ms left, the slice is 4 ms.
        if (job.waitDone(int(qMin<qint64>(remaining, 10))))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Clears the busy flag on every way out of exec, early returns included. It may be created only
// after exec has set the flag itself, or it would clear another call's.
struct BusyGuard
{
    ~BusyGuard() { g_busy.store(false); }
};

// Special items are taken as present, as they have no file to look for; a dangling link counts as
// present too.
bool targetsStillThere(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (path.startsWith(QLatin1String("::")))
            continue;
        const QFileInfo fi(path);
        if (!fi.exists() && !fi.isSymLink())
            return false;
    }
    return true;
}

} // namespace

// --- apartment interface ------------------------------------------------------------------------

void SysContextMenu::stopApartmentThread(int waitMs)
{
    Apartment &a = apartment();
    a.stop.store(true);
    {
        // Taking the mutex after setting `stop` closes a gap: the worker is then either asleep and
        // gets the wake, or will see the flag at its next check.
        std::lock_guard<std::mutex> lock(a.mutex);
        a.wake.notify_all();
    }
    // Waits for a start in progress, so that the thread handle is settled before it is examined.
    std::lock_guard<std::mutex> startLock(a.startMutex);
    if (!a.thread.joinable())
        return;
    bool exited;
    {
        // The limit covers the running job and those still queued, since the worker empties the
        // queue before it exits. A negative `waitMs` counts as 0.
        std::unique_lock<std::mutex> lock(a.mutex);
        exited =
            a.exitedChanged.wait_for(lock, std::chrono::milliseconds(qMax(0, waitMs)), [&a] { return a.exited; });
    }
    if (exited) {
        a.thread.join();
    } else {
        qCWarning(lcContextMenu) << "the menu apartment is still inside a menu handler after" << waitMs
                                 << "ms; it is left behind";
        // Destroying a joinable std::thread ends the process, so the handle must be detached. The
        // thread can go on using the queue, as the Apartment is not destroyed.
        a.thread.detach();
    }
}

bool SysContextMenu::isStopping()
{
    return apartment().stop.load();
}

// True means queued, not run. False means that the job will not run, so the caller has to clean up
// or do the work itself.
bool SysContextMenu::postToApartment(std::function<void()> job)
{
    Apartment &a = apartment();
    if (!job || !ensureApartment())
        return false;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        // Checked again under the queue lock: the worker leaves once it sees `stop` with an empty
        // queue, and a job added after that would stay there for good.
        if (a.stop.load())
            return false;
        a.jobs.push_back(std::move(job));
    }
    a.wake.notify_one();
    return true;
}

// --- seams -----------------------------------------------------------------------------------------

void SysContextMenu::setItemMenuBuilderForTests(ItemMenuBuilder builder)
{
    std::lock_guard<std::mutex> lock(g_seamMutex);
    g_itemBuilder = std::move(builder);
}

void SysContextMenu::setClockForTests(Clock clock)
{
    std::lock_guard<std::mutex> lock(g_seamMutex);
    g_clock = std::move(clock);
}

void SysContextMenu::setApartmentFailureForTests(bool fail)
{
    // Read only when the thread is about to start, so a worker already running is not affected.
    apartment().failForTests.store(fail);
}

void SysContextMenu::resetForTests()
{
    Apartment &a = apartment();
    if (a.stop.load() || a.state.load() == -1) {
        // Called before `startMutex` is taken, because it locks that mutex itself and a std::mutex
        // cannot be locked twice by one thread. The forced failure flag is left as set, so a test
        // must clear it separately.
        stopApartmentThread();
        std::lock_guard<std::mutex> lock(a.startMutex);
        a.stop.store(false);
        a.state.store(0);
    }
    clearBackOff();
}

bool SysContextMenu::isBackOffActive()
{
    return g_backOff.load();
}

bool SysContextMenu::isBuildRunning()
{
    return g_buildRunning.load();
}

// Not a plain query: once kBackOffMs has passed since the last timeout, it also ends the back-off.
bool SysContextMenu::backOffBlocks()
{
    if (!g_backOff.load())
        return false;
    if (now() - g_lastTimeout.load() < kBackOffMs)
        return true;
    g_backOff.store(false);
    return false;
}

void SysContextMenu::clearBackOff()
{
    g_backOff.store(false);
}

// --- builders ---------------------------------------------------------------------------------------

std::unique_ptr<ShellMenuObject> SysContextMenu::defaultItemMenu(const QStringList &paths)
{
    if (paths.size() == 1) {
        const platform::SpecialItem special = platform::specialItemOf(paths.first());
        if (special != platform::SpecialItem::None)
            return std::make_unique<ShellSpecialVerbs>(special);
    }
    // Special items have no menu together with other items, and an unknown "::" name has none
    // either; null makes the build count as failed.
    for (const QString &path : paths) {
        if (path.startsWith(QLatin1String("::")))
            return nullptr;
    }
    return std::make_unique<ShellItemVerbs>(paths);
}

QList<SysMenuExtraItem> SysContextMenu::specialMenuHiddenEntries()
{
    // These are ShellSpecialVerbs' offsets 16, 17 and 18 plus the first command id, which is 1
    // when no open path is given, as in both special menus below. A change to either number has to
    // be made here too.
    return {{17, QStringLiteral("创建快捷方式")}, {18, QStringLiteral("删除")}, {19, QStringLiteral("重命名")}};
}

// --- item menus ---------------------------------------------------------------------------------------

int SysContextMenu::execRecycleBinMenu(QWidget *owner, const QPoint &point)
{
    return exec({platform::specialItemParsingName(platform::SpecialItem::Trash)}, owner, point,
                ShellMenuFlags::ItemMenuFlags, specialMenuHiddenEntries(), QString(), nullptr,
                kSpecialMenuTimeoutMs);
}

int SysContextMenu::execComputerMenu(QWidget *owner, const QPoint &point)
{
    return exec({platform::specialItemParsingName(platform::SpecialItem::Computer)}, owner, point,
                ShellMenuFlags::ItemMenuFlags, specialMenuHiddenEntries(), QString(), nullptr,
                kSpecialMenuTimeoutMs);
}

// Builds and shows the menu entirely on the calling thread, with no time limit. It returns -2 when
// no menu could be built, including when even one path is missing or lies in another folder.
int SysContextMenu::syncExec(const QStringList &paths, QWidget *owner, const QPoint &point,
                             const QList<SysMenuExtraItem> &hidden, const QString &openPath, QString *verbOut)
{
    if (paths.isEmpty() || !owner)
        return -2;
    ShellSelection selection;
    buildSelection(selection, paths, nullptr);
    if (selection.accepted.size() < paths.size()) {
        qCWarning(lcContextMenu) << "incomplete sync selection" << selection.accepted.size() << "of"
                                 << paths.size();
        return -2;
    }
    ShellMenuHandler handler;
    handler.object = itemBuilder()(selection.accepted);
    if (!handler.object) {
        qCWarning(lcContextMenu) << "sync GetUIObjectOf failed";
        return -2;
    }
    handler.hidden = hidden;
    return ShellMenuPrimitives::trackMenu(handler, owner, point, ShellMenuFlags::ItemMenuFlags, QString(),
                                          openPath, verbOut, ShellMenuPrimitives::VerbInterceptor());
}

// Returns the chosen command id, or 1 for the open path entry. -2 means that no menu was shown and
// the caller may fall back to something else; -1 means that nothing was chosen, or that the waiter
// had already been shown and no menu followed.
int SysContextMenu::exec(const QStringList &paths, QWidget *owner, const QPoint &point, quint32,
                         const QList<SysMenuExtraItem> &hidden, const QString &openPath, QString *verbOut,
                         int timeoutMs, const Waiter &waiter)
{
    if (verbOut)
        verbOut->clear();
    // A stopping host (the program quits) shows nothing.
    if (paths.isEmpty() || !owner || isStopping())
        return -2;
    if (backOffBlocks())
        return -2;
    // The waits below dispatch events, so another right click can call exec again from inside this
    // one; the inner call is turned away here.
    bool expected = false;
    if (!g_busy.compare_exchange_strong(expected, true))
        return -2;
    const BusyGuard busyGuard;

    QElapsedTimer start;
    start.start();
    // Events handled during the wait, or while the menu is open, may delete the owner; the guarded
    // pointer then becomes null.
    const QPointer<QWidget> ownerGuard(owner);
    const bool retryPossible = paths.size() <= kSyncRetryLimit;
    const auto syncRetry = [&](const char *reason, bool waiterUsed) {
        const qint64 elapsed = start.elapsed();
        // The retry blocks the window, so it is refused for large selections, and also when a
        // waiter was supplied but not shown although its delay has passed.
        if (!ownerGuard || paths.size() > kSyncRetryLimit || (waiter && !waiterUsed && elapsed >= kWaiterDelayMs))
            return -2;
        qCWarning(lcContextMenu) << "sync retry after" << reason << elapsed << "ms";
        const int result = syncExec(paths, ownerGuard, point, hidden, openPath, verbOut);
        if (result == -2)
            qCWarning(lcContextMenu) << "sync retry failed";
        return result;
    };
    if (!ensureApartment())
        return syncRetry("ensureShellMenuApartment", false);

    // Shared with the queued build and the waiter's status function, so a build that exec has
    // abandoned still has a live job to work on.
    auto job = std::make_shared<ShellMenuJob>();
    for (const QString &path : paths)
        job->paths.append(path.startsWith(QLatin1String("::")) ? path : QDir::toNativeSeparators(path));
    job->hidden = hidden;
    job->firstId = openPath.isEmpty() ? 1 : ShellMenuPrimitives::kFirstIdWithOpenPath;
    job->addOpenPath = !openPath.isEmpty();
    job->builder = itemBuilder();

    // Reached while an earlier, abandoned build is still running. Queuing behind it would only run
    // into the next timeout.
    if (g_buildRunning.exchange(true))
        return -2;
    if (!postToApartment([job] { buildOnApartment(*job); })) {
        // No build will run to clear the flag, so it is cleared here; otherwise later calls would
        // be refused for good.
        g_buildRunning.store(false);
        return syncRetry("ensureShellMenuApartment", false);
    }

    // With a waiter, this first wait lasts only kWaiterDelayMs, so quick builds show no progress
    // at all; the full limit then applies through jobState, counted from the same start.
    const bool finished = waitForBuild(*job, start, waiter ? kWaiterDelayMs : timeoutMs);
    bool waiterUsed = false;
    bool ready = finished;
    if (!finished && waiter) {
        waiterUsed = true;
        const StatusFunction status = [job, start, timeoutMs, retryPossible] {
            return jobState(*job, start, timeoutMs, retryPossible);
        };
        ready = waiter(status);
    }
    if (!finished) {
        int pending = 0;
        // Claims the job as abandoned. If this fails, the worker has finished in the meantime and
        // is about to signal, so the unlimited wait below is short.
        if (job->state.compare_exchange_strong(pending, 2)) {
            if (!waiter) {
                // Stored before the flag, so that whoever sees the back-off active also finds the
                // matching time.
                g_lastTimeout.store(now());
                g_backOff.store(true);
                qCWarning(lcContextMenu) << "menu build timed out after" << timeoutMs << "ms";
            }
            return waiterUsed ? -1 : -2;
        }
        job->waitDone(-1);
    }

    // The build is finished: its results are the GUI thread's now.
    std::unique_ptr<platform::MenuModel> menu = std::move(job->menu);
    std::unique_ptr<ShellMenuHandler> handler = std::move(job->handler);
    const bool built = job->built;
    const QStringList accepted = job->accepted;
    const QHash<unsigned, QString> verbs = job->verbs;
    const unsigned firstId = job->firstId;
    if (job->dropped > 0)
        qCWarning(lcContextMenu) << "multi-parent selection, dropped" << job->dropped << "item(s)";
    const bool allAccepted = accepted.size() == paths.size();
    job.reset();

    // A build may have finished just as the waiter gave up; `ready` is then false and the menu is
    // dropped rather than popping up late.
    if (!ready || !allAccepted || !built || !menu || !handler || !ownerGuard) {
        releaseOnApartment(std::move(handler));
        if (ready && (allAccepted || paths.size() == 1))
            return syncRetry("menu build", waiterUsed);
        return waiterUsed ? -1 : -2;
    }

    int result = -1;
    QString verb;
    const unsigned id = ShellMenuPrimitives::showMenu(*menu, ownerGuard, point);
    if (id == ShellMenuPrimitives::kOpenPathId && !openPath.isEmpty()) {
        ShellMenuPrimitives::openPathLocation(openPath);
        result = 1;
    } else if (id >= firstId) {
        result = int(id);
        // With firstId 1, id 3 gives offset 2, which is Copy in ShellItemVerbs.
        const unsigned offset = id - firstId;
        verb = verbs.value(id).toLower();
        if (verb.isEmpty()) {
            verb = ShellMenuPrimitives::verbForCommand(*handler, offset).toLower();
            if (verb.isEmpty())
                qCWarning(lcContextMenu) << "verb lookup failed, cmdId=" << offset;
        }
        // Rename is not invoked: the caller learns of it through `verbOut` and does the renaming
        // itself. The targets are checked again because the menu may have stayed open for a long
        // time.
        if (verb != QLatin1String("rename")) {
            if (!targetsStillThere(accepted)) {
                qCWarning(lcContextMenu) << "target vanished before invoke, skip verb" << verb;
            } else {
                ShellInvokeInfo info;
                info.owner = ownerGuard;
                info.point = point;
                if (!handler->object->invoke(offset, info))
                    qCDebug(lcContextMenu) << "command" << id << verb << "was not carried out";
            }
        }
    }
    if (verbOut)
        *verbOut = verb;
    // Only after invoke and the verb lookup, which still use the handler. Having shown a menu also
    // ends any back-off.
    releaseOnApartment(std::move(handler));
    clearBackOff();
    return result;
}
