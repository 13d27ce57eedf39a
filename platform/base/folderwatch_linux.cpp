/*
 * Runs one thread per watch that turns inotify records for a folder into callback reports. The
 * owner and the thread share a reference-counted state, so whichever lets go last frees it and
 * closes the stop event. Data flows from the kernel queue through a fixed buffer to a record walk,
 * which pairs the halves of a rename before reporting. Control flows the other way: a stop sets a
 * flag and signals an eventfd that the thread polls beside the inotify descriptor. Two mutexes
 * keep separate promises, one that no report starts after a stop, the other that the end of the
 * thread can be waited for.
 */
#include "folderwatch.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

// Everything the watcher thread touches. The thread holds a reference of its
// own, so that an abandoned thread can outlive the watcher object.
struct DirectoryWatcher::State
{
    // Runs with the last reference, so the descriptor stays open as long as the thread may poll
    // it. By then the thread must be joined or detached, since destroying a joinable std::thread
    // terminates the process.
    ~State()
    {
        if (stopFd >= 0)
            ::close(stopFd);
    }

    int stopFd = -1; // eventfd, readable once a stop was asked for
    std::thread thread;
    // Set under reportMutex, but also read without it by the watch loop, hence atomic.
    std::atomic<bool> stopRequested{false};

    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false; // under endMutex

    // A report starts only while no stop was asked for, and abandon() waits
    // for one that is running: after it, nothing reports any more.
    std::mutex reportMutex;
    std::condition_variable reportDone;
    bool reporting = false; // under reportMutex
    Callback callback = nullptr;
    void *context = nullptr;

    QString path;          // the folder text as given, prefix of every report
    QByteArray nativePath; // the same for the system calls
};

namespace {

using State = DirectoryWatcher::State;

std::mutex g_hookMutex;
DirectoryWatcher::BeforeWatchHook g_beforeWatch;

// Hands out a copy, so the hook runs without the lock held and may block while another thread
// replaces it.
DirectoryWatcher::BeforeWatchHook beforeWatchHook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_beforeWatch;
}

// Tests the stop flag and sets `reporting` in one locked step, so a stop request comes either
// before the report, which is then dropped, or after it has visibly begun. The callback itself
// runs unlocked, so requestStop() need not wait for a slow one.
void report(State &s, int action, const QString &path)
{
    {
        std::lock_guard<std::mutex> lock(s.reportMutex);
        if (!s.callback || s.stopRequested.load(std::memory_order_acquire))
            return;
        s.reporting = true;
    }
    s.callback(action, path, s.context);
    std::lock_guard<std::mutex> lock(s.reportMutex);
    s.reporting = false;
    s.reportDone.notify_all();
}

// The recycle bin of the other system and the freedesktop trash folders
// (".Trash", ".Trash-<uid>") are never reported.
bool isTrashName(const QString &name)
{
    return name.startsWith(QLatin1String("$RECYCLE.BIN"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String(".Trash"), Qt::CaseInsensitive);
}

// Tests bits, not equality, because the kernel may add flags: a new folder arrives as IN_CREATE |
// IN_ISDIR and still counts as added. IN_MOVED_FROM does not reach this point; the loop holds it
// back for pairing.
int actionOf(uint32_t mask)
{
    if (mask & (IN_CREATE | IN_MOVED_TO))
        return FolderEntryAdded;
    if (mask & IN_DELETE)
        return FolderEntryRemoved;
    return FolderEntryModified; // IN_MODIFY, IN_ATTRIB
}

class FdCloser
{
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    {}
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd;
};

// Reads and drops everything queued, a bounded number of reads, so that a
// burst that goes on cannot keep the thread here.
void drainQueue(int fd, char *buffer)
{
    // 256 reads of 16384 bytes drop at most 4 MiB. This relies on the descriptor being
    // non-blocking, as an empty queue must end the loop with an error instead of a wait.
    for (int i = 0; i < 256; ++i) {
        const ssize_t n = ::read(fd, buffer, DirectoryWatcher::BufferSize);
        if (n <= 0)
            return;
    }
}

void watchLoop(const std::shared_ptr<State> &shared)
{
    State &s = *shared;
    const QString &folder = s.path;
    if (const DirectoryWatcher::BeforeWatchHook hook = beforeWatchHook())
        hook(folder);

    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        report(s, FolderWatchFailed, folder);
        return;
    }
    const FdCloser closeFd(fd);
    // IN_ONLYDIR makes the watch fail on anything but a folder, which then comes out as
    // FolderWatchFailed.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
                          | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
    // The hook may have taken long; a stop asked for meanwhile ends the thread before it touches
    // the folder.
    if (s.stopRequested.load(std::memory_order_acquire))
        return;
    if (::inotify_add_watch(fd, s.nativePath.constData(), mask) < 0) {
        report(s, FolderWatchFailed, folder);
        return;
    }
    // Must follow the arming: a change made before the watch existed is found by the rescan, a
    // later one is queued.
    report(s, FolderRescan, folder);

    alignas(struct inotify_event) char buffer[DirectoryWatcher::BufferSize];
    // A rename arrives as a "moved from" and a "moved to" with one cookie;
    // a "moved from" without its pair moved the entry out of the folder.
    bool movePending = false;
    uint32_t moveCookie = 0;
    QString movedFrom;

    for (;;) {
        struct pollfd fds[2] = {{fd, POLLIN, 0}, {s.stopFd, POLLIN, 0}};
        // With half a rename in hand the poll does not wait: if nothing more is queued, the other
        // half is not coming.
        const int ready = ::poll(fds, 2, movePending ? 0 : -1);
        if (s.stopRequested.load(std::memory_order_acquire) || (ready > 0 && fds[1].revents))
            return;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            report(s, FolderWatchFailed, folder);
            return;
        }
        // Only the zero timeout can give 0, so a move is pending here and its entry has left the
        // folder.
        if (ready == 0) {
            movePending = false;
            report(s, FolderEntryRemoved, folder + movedFrom);
            continue;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            report(s, FolderWatchFailed, folder);
            return;
        }

        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > DirectoryWatcher::BufferSize) {
            // More changes than the buffer holds: one request to rescan.
            drainQueue(fd, buffer);
            movePending = false;
            report(s, FolderRescan, folder);
            continue;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            report(s, FolderWatchFailed, folder);
            return;
        }
        // An empty read tells nothing about what changed, so the owner is asked to look at
        // everything.
        if (n == 0) {
            report(s, FolderRescan, folder);
            continue;
        }

        const size_t total = size_t(n);
        const size_t header = sizeof(struct inotify_event);
        size_t offset = 0;
        bool lost = false;
        bool gone = false;
        // Each record is a 16-byte header plus `len` bytes of zero-padded name: "a.txt" is padded
        // to 16, so the next record starts 32 bytes on.
        while (offset + header <= total) {
            const auto *ev = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            // The loop condition guarantees that the subtraction cannot wrap below zero.
            if (ev->len > total - offset - header) {
                lost = true;
                break;
            }
            offset += header + ev->len;
            // Records after an overflow are still reported one by one; the rescan follows once the
            // buffer is done.
            if (ev->mask & IN_Q_OVERFLOW) {
                lost = true;
                continue;
            }
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                gone = true;
                break;
            }
            if (ev->len == 0)
                continue; // the folder's own attributes
            const QString name = QFile::decodeName(QByteArray(ev->name, int(::strnlen(ev->name, ev->len))));
            // Skipping leaves a pending move untouched. Renaming "a" to ".Trash-1" therefore ends
            // as "a" removed, at the next record or the next empty poll.
            if (name.isEmpty() || isTrashName(name))
                continue;
            if (movePending) {
                movePending = false;
                if ((ev->mask & IN_MOVED_TO) && ev->cookie == moveCookie) {
                    report(s, FolderEntryRenamedOld, folder + movedFrom);
                    report(s, FolderEntryRenamedNew, folder + name);
                    continue;
                }
                // The pending entry is settled first, then the current record is handled as usual,
                // which keeps the reports in order.
                report(s, FolderEntryRemoved, folder + movedFrom);
            }
            if (ev->mask & IN_MOVED_FROM) {
                movePending = true;
                moveCookie = ev->cookie;
                movedFrom = name;
                continue;
            }
            report(s, actionOf(ev->mask), folder + name);
            if (s.stopRequested.load(std::memory_order_acquire))
                return;
        }
        if (offset != total)
            lost = true;
        // Tested before `lost`, since leaving the walk early also makes the offset differ from the
        // total.
        if (gone) {
            if (movePending)
                report(s, FolderEntryRemoved, folder + movedFrom);
            report(s, FolderWatchFailed, folder);
            return;
        }
        if (lost) {
            // The rescan covers the half-finished rename too, so it needs no report of its own.
            movePending = false;
            report(s, FolderRescan, folder);
        }
    }
}

} // namespace

DirectoryWatcher::DirectoryWatcher() = default;

void DirectoryWatcher::setBeforeWatchHookForTests(BeforeWatchHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_beforeWatch = std::move(hook);
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop(WaitForever);
}

bool DirectoryWatcher::start(const QString &folder, Callback callback, void *context)
{
    if (!stop(WaitForever))
        return false;
    auto state = std::make_shared<State>();
    state->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->stopFd < 0)
        return false;
    state->callback = callback;
    state->context = context;
    state->path = folder;
    state->nativePath = QFile::encodeName(folder);
    try {
        // The lambda's own copy of the pointer keeps the state alive after abandon(). `ended` is
        // set last, so a waiter that sees it has only a brief join left.
        state->thread = std::thread([state] {
            watchLoop(state);
            std::lock_guard<std::mutex> lock(state->endMutex);
            state->ended = true;
            state->endSignal.notify_all();
        });
    } catch (const std::system_error &) {
        // The watcher stays idle: m_state was not set, and the local reference closes the eventfd.
        return false;
    }
    m_state = std::move(state);
    return true;
}

void DirectoryWatcher::requestStop()
{
    if (!m_state)
        return;
    {
        // Taking the lock orders the flag against report(): once it is released, a report is
        // either already marked as running or will see the flag.
        std::lock_guard<std::mutex> lock(m_state->reportMutex);
        m_state->stopRequested.store(true, std::memory_order_release);
    }
    // The counter is only ever raised by one, so the write cannot fail by
    // overflow; the thread wakes from its poll on it.
    const uint64_t one = 1;
    if (m_state->stopFd >= 0) {
        const ssize_t written = ::write(m_state->stopFd, &one, sizeof one);
        Q_UNUSED(written);
    }
}

bool DirectoryWatcher::stop(int waitMs)
{
    if (!m_state)
        return true;
    requestStop();
    State &s = *m_state;
    if (s.thread.joinable()) {
        std::unique_lock<std::mutex> lock(s.endMutex);
        const auto ended = [&s] { return s.ended; };
        if (waitMs < 0)
            s.endSignal.wait(lock, ended);
        else if (!s.endSignal.wait_for(lock, std::chrono::milliseconds(waitMs), ended))
            return false;
        lock.unlock();
        s.thread.join();
    }
    m_state.reset();
    return true;
}

void DirectoryWatcher::abandon()
{
    if (!m_state)
        return;
    requestStop();
    {
        std::unique_lock<std::mutex> lock(m_state->reportMutex);
        // Comes after requestStop(), or a new report could start once the wait is over. Called
        // from inside the callback, it would wait for itself forever.
        m_state->reportDone.wait(lock, [this] { return !m_state->reporting; });
    }
    if (m_state->thread.joinable())
        m_state->thread.detach();
    m_state.reset();
}

bool DirectoryWatcher::hasThread() const
{
    return m_state && m_state->thread.joinable();
}

bool DirectoryWatcher::isRunning() const
{
    if (!hasThread())
        return false;
    // A thread that ended by itself, say because its folder was deleted, gives false here while
    // hasThread() stays true until stop() joins it.
    std::lock_guard<std::mutex> lock(m_state->endMutex);
    return !m_state->ended;
}

bool DirectoryWatcher::isStopRequested() const
{
    return m_state && m_state->stopRequested.load(std::memory_order_acquire);
}

QString DirectoryWatcher::path() const
{
    return m_state ? m_state->path : QString();
}

} // namespace platform
