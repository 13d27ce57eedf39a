/*
 * Opens handles on folder trees and lists everything below their root. openVolume resolves the
 * path, takes the tree's shared journal and wraps both in a handle, whose journal calls go
 * straight to that journal. enumerate builds a Walk: worker threads take folders from a shared
 * stack, register them with the journal, list them and queue the results as batches, while the
 * calling thread alone passes batches to the sink. One mutex guards the stack and the busy count,
 * another the batches and the count of finished workers. For an inotify journal to watch the
 * folders walked, queryJournal has to come before enumerate. The remaining functions probe
 * privileges or serve the test hooks.
 */
#include "platform/volumes/volumeslog.h"
#include "volumehandle.h"

#include "dirent64_p.h"
#include "inotifynotifier_p.h"
#include "itemstat_p.h"
#include "treejournal_p.h"
#include "volumes.h"
#include "volumetesthooks_p.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// While set, it replaces all of openVolume, path checks included.
VolumeOpener g_opener;
std::atomic<int> g_defaultMode{int(JournalMode::Automatic)};

// The I/O priority classes and the layout of a priority value (the kernel's
// ioprio interface; glibc has no wrapper).
constexpr int IoprioWhoProcess = 1;
constexpr int IoprioClassIdle = 3;
constexpr int IoprioClassShift = 13;

// Puts the calling thread in the idle scheduling class and the idle I/O
// class. A thread cannot leave the idle class again without privileges, so
// only threads that end with their work call it. Failures leave the thread
// as it was.
void enterBackgroundPriority()
{
    sched_param param{};
    param.sched_priority = 0;
    if (::sched_setscheduler(0, SCHED_IDLE, &param) != 0)
        qCDebug(lcVolumes, "idle scheduling class refused: %s", std::strerror(errno));
    // The 0 after the kind means the calling thread. The class sits above bit 13, so idle is 3 <<
    // 13 = 24576 with a level of 0 in the low bits.
    if (::syscall(SYS_ioprio_set, IoprioWhoProcess, 0, IoprioClassIdle << IoprioClassShift) != 0)
        qCDebug(lcVolumes, "idle I/O class refused: %s", std::strerror(errno));
}

// An open folder shared by the queued folders below it; closed with its last user.
struct FolderFd
{
    explicit FolderFd(int f)
        : fd(f)
    {}
    ~FolderFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice, so sharing goes through shared_ptr.
    FolderFd(const FolderFd &) = delete;
    FolderFd &operator=(const FolderFd &) = delete;
    int fd;
};

struct WalkItem
{
    // Keeps the parent's descriptor open until this folder has been opened relative to it.
    std::shared_ptr<FolderFd> parent; // null for the root
    std::string name;
    std::uint64_t inode = 0;
    std::uint64_t parentInode = 0;
};

// The parallel walk: a shared stack of folders, one worker per thread; each
// worker lists a folder, stats every entry, hands the folder's entries to the
// sink and only then queues the sub-folders, so a folder is always reported
// before what it holds.
class Walk
{
    static constexpr std::size_t WakeBatches = 32;

public:
    Walk(detail::TreeJournal &journal, const std::string &rootPath, const EnumerateOptions &options,
         const VolumeEntrySink &sink)
        : m_journal(journal)
        , m_rootPath(rootPath)
        , m_options(options)
        , m_sink(sink)
    {}

    // Reports the root, starts the workers and then feeds the sink until they have all ended and
    // the queue is empty. Meant for one call per object, since the counters and flags are not
    // reset.
    bool run(int *error)
    {
        WalkItem root;
        root.inode = root.parentInode = m_journal.translator().rootInode();
        // Only a test that the root can be opened, made before the sink has seen anything; the
        // worker that takes the root opens it again.
        const int rootFd = ::open(m_rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0) {
            *error = errno == EACCES ? VolumeAccessDenied : VolumeNotFound;
            return false;
        }
        ::close(rootFd);
        VolumeEntry rootEntry;
        rootEntry.frn = rootEntry.parentFrn = RootFrn;
        rootEntry.name = "";
        rootEntry.directory = true;
        const detail::ItemStat st = detail::statItem(AT_FDCWD, m_rootPath.c_str());
        rootEntry.metadata = st.metadata;
        rootEntry.metadata.size = 0;
        m_sink(&rootEntry, 1);
        m_stack.push_back(std::move(root));

        int threads = m_options.threads > 0 ? m_options.threads : int(std::thread::hardware_concurrency());
        // hardware_concurrency may return 0 when the number is unknown, which becomes 1 thread; a
        // request for 200 becomes 64.
        threads = std::max(1, std::min(threads, 64));
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([this] {
                work();
                // By now the worker has queued its last batch, so a full count together with an
                // empty queue means that nothing more will come.
                std::lock_guard<std::mutex> lock(m_batchMutex);
                ++m_workersDone;
                m_batchReady.notify_all();
            });
        // The sink runs here, on the caller's thread, in the order the
        // folders were listed.
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(m_batchMutex);
                m_batchReady.wait(lock, [&] { return !m_batches.empty() || m_workersDone == threads; });
                // The wait also ends when the workers are done, but batches still queued are
                // delivered first; only an empty queue ends the loop.
                if (m_batches.empty())
                    break;
                batch = std::move(m_batches.front());
                m_batches.pop_front();
            }
            // Names are addressed only now, when the string has stopped growing and moving. They
            // point into this batch, so the sink must copy whatever it wants to keep beyond the
            // call.
            for (std::size_t i = 0; i < batch.entries.size(); ++i) {
                batch.entries[i].name = batch.names.data() + batch.spans[i].first;
                batch.entries[i].nameLength = batch.spans[i].second;
            }
            m_sink(batch.entries.data(), batch.entries.size());
        }
        // The threads have left work() or are about to, but a joinable std::thread must be joined
        // before it is destroyed, or the program terminates.
        for (std::thread &t : pool)
            t.join();
        if (m_rootFailed) {
            *error = VolumeAccessDenied;
            return false;
        }
        // Cancelling sets no error code: the caller gets false with *error unchanged.
        if (m_cancelled)
            return false;
        return true;
    }

private:
    // Takes one folder, or waits while another worker may still queue some. An empty stack alone
    // is not the end: if A is listing the root (m_busy 1), B waits. If A queues three folders B
    // takes one; if A queues none, m_busy falls to 0 and both get false. Each true must be
    // followed by exactly one done().
    bool next(WalkItem *item)
    {
        std::unique_lock<std::mutex> lock(m_stackMutex);
        for (;;) {
            // Dropping the queued folders lets the walk end as soon as the busy workers have
            // called done().
            if (m_cancelled) {
                m_stack.clear();
            } else if (!m_stack.empty()) {
                *item = std::move(m_stack.back());
                m_stack.pop_back();
                ++m_busy;
                return true;
            }
            if (m_busy == 0) {
                m_wake.notify_all();
                return false;
            }
            // About to wait: what this worker queued reaches the sink now.
            m_batchReady.notify_one();
            m_wake.wait(lock);
        }
    }

    void done(std::vector<WalkItem> &subfolders)
    {
        // The count falls and the sub-folders appear under one lock. Otherwise another worker
        // could see an empty stack with nobody busy and end too early.
        std::lock_guard<std::mutex> lock(m_stackMutex);
        --m_busy;
        for (WalkItem &w : subfolders)
            m_stack.push_back(std::move(w));
        m_wake.notify_all();
    }

    void work()
    {
        if (m_options.background)
            enterBackgroundPriority();
        // The buffers are declared outside the loop so that the listing buffer is reused for every
        // folder this worker takes.
        std::vector<char> buffer(64 * 1024);
        std::vector<VolumeEntry> entries;
        std::string names;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        std::vector<WalkItem> subfolders;
        WalkItem item;
        while (next(&item)) {
            subfolders.clear();
            if (m_options.cancelRequested && m_options.cancelRequested()) {
                // Still calls done(), with an empty list, because next() counted this worker as
                // busy; the following next() then clears the stack.
                m_cancelled = true;
                done(subfolders);
                continue;
            }
            const bool isRoot = !item.parent;
            // Opening relative to the parent's descriptor keeps working when a folder further up
            // is renamed meanwhile. O_NOFOLLOW refuses a name that has turned into a symbolic link
            // since it was listed.
            const int fd = isRoot ? ::open(m_rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : ::openat(item.parent->fd, item.name.c_str(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Gives up this item's share of the parent at once; the last sub-folder to be opened
            // closes it.
            item.parent.reset();
            if (fd < 0) {
                // An unreadable folder stays listed (its parent reported it)
                // but is not entered.
                if (isRoot)
                    m_rootFailed = true;
                done(subfolders);
                continue;
            }
            auto folder = std::make_shared<FolderFd>(fd);
            // Watch before listing: whatever changes after the listing read
            // a name is then in the journal.
            m_journal.folderOpened(fd, item.inode, item.parentInode, item.name.data(), item.name.size(),
                                   m_options.watch);
            const std::uint64_t folderFrn = m_journal.translator().frnOfInode(item.inode);
            entries.clear();
            names.clear();
            spans.clear();
            for (;;) {
                const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
                // Zero is the end of the listing and a negative value an error; either way the
                // entries read so far are still reported.
                if (got <= 0)
                    break;
                for (long pos = 0; pos < got;) {
                    const auto *d = reinterpret_cast<const detail::Dirent64 *>(buffer.data() + pos);
                    // Records vary in length, so the position moves on before anything can skip
                    // the entry.
                    pos += d->d_reclen;
                    const char *name = d->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                        continue;
                    const std::size_t length = std::strlen(name);
                    const detail::ItemStat st = detail::statItem(fd, name);
                    VolumeEntry e;
                    e.parentFrn = folderFrn;
                    bool descend = false;
                    std::uint64_t inode = d->d_ino;
                    if (st.ok) {
                        e.directory = st.directory;
                        e.metadata = st.metadata;
                        // A mount point shows the mounted root; its number on
                        // this file system is the one the listing gives.
                        const bool foreign = st.device != m_journal.device() || st.mountRoot;
                        if (!foreign)
                            inode = st.inode;
                        // Keeps the walk on its own file system: a mount point is reported but not
                        // entered.
                        descend = st.directory && !foreign;
                        // Folders have no extra hard links, so the inode is enough. A file with
                        // several links needs its folder and name as well, to get one number per
                        // link.
                        e.frn = st.directory
                                    ? m_journal.translator().frnOfInode(inode)
                                    : m_journal.translator().frnOfLink(inode, st.links, folderFrn, name, length);
                    } else {
                        // Listed but not readable (a folder without search
                        // permission): kept with what the listing says.
                        e.directory = d->d_type == DT_DIR;
                        e.frn = m_journal.translator().frnOfInode(inode);
                    }
                    // The offset is taken before the name is appended: "ab" and then "cde" give
                    // the spans (0, 2) and (2, 3) in "abcde".
                    spans.emplace_back(std::uint32_t(names.size()), std::uint32_t(length));
                    names.append(name, length);
                    entries.push_back(e);
                    if (descend) {
                        WalkItem sub;
                        sub.parent = folder;
                        sub.name.assign(name, length);
                        sub.inode = inode;
                        sub.parentInode = item.inode;
                        subfolders.push_back(std::move(sub));
                    }
                }
            }
            if (!entries.empty()) {
                // Queued before the sub-folders are: a folder's entry always
                // reaches the sink before what it holds.
                Batch batch;
                // Swapping hands the data over without copying and leaves the worker's own
                // containers empty.
                batch.entries.swap(entries);
                batch.names.swap(names);
                batch.spans.swap(spans);
                std::lock_guard<std::mutex> lock(m_batchMutex);
                m_batches.push_back(std::move(batch));
                // The sink is woken for several listings at once (a folder
                // holds a dozen entries on average), not for each one; a
                // worker that runs out of folders or ends wakes it too.
                if (m_batches.size() >= WakeBatches)
                    m_batchReady.notify_one();
            }
            // From here only the sub-folders keep the descriptor open; without any, it is closed
            // now.
            folder.reset();
            done(subfolders);
        }
    }

    detail::TreeJournal &m_journal;
    const std::string m_rootPath;
    // Held by reference, as is the sink, so both must outlive run().
    const EnumerateOptions &m_options;
    const VolumeEntrySink &m_sink;
    std::mutex m_stackMutex;
    std::condition_variable m_wake;
    std::vector<WalkItem> m_stack;
    // Folders taken by next() and not yet finished by done(); guarded by m_stackMutex.
    int m_busy = 0;
    struct Batch
    {
        std::vector<VolumeEntry> entries;
        std::string names;
        // Offset and length of each entry's name in names, at the same index as entries.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    };
    std::mutex m_batchMutex;
    std::condition_variable m_batchReady;
    std::deque<Batch> m_batches;
    int m_workersDone = 0;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_rootFailed{false};
};

class LinuxVolumeHandle : public VolumeHandle
{
public:
    LinuxVolumeHandle(const QString &root, std::shared_ptr<detail::TreeJournal> journal, JournalMode mode,
                      std::uint32_t serial)
        : m_root(root)
        , m_journal(std::move(journal))
        , m_mode(mode)
        , m_serial(serial)
    {}

    QString rootPath() const override { return m_root; }
    std::uint32_t serial() const override { return m_serial; }

    bool queryJournal(JournalData *data, int *error) override
    {
        int dummy = 0;
        int *err = error ? error : &dummy;
        *err = VolumeOk;
        // Starting an already running journal changes nothing, so each query may call this.
        if (!m_journal->start(m_mode, err))
            return false;
        return m_journal->query(data, err);
    }

    bool readJournal(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
                     std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error) override
    {
        int dummy = 0;
        int *err = error ? error : &dummy;
        *err = VolumeOk;
        // Does not start the journal; that is left to queryJournal.
        return m_journal->read(startUsn, journalId, maxEntries, entries, nextUsn, err);
    }

    bool watchLimitReached() const override { return m_journal->watchLimitWasReached(); }

    bool enumerate(const EnumerateOptions &options, const VolumeEntrySink &sink, int *error) override
    {
        int dummy = 0;
        int *err = error ? error : &dummy;
        *err = VolumeOk;
        Walk walk(*m_journal, m_journal->rootPath(), options, sink);
        return walk.run(err);
    }

    bool readMetadata(const std::string &path, std::uint64_t frn, FileMetadata *metadata) override
    {
        const detail::ItemStat st = detail::statItem(AT_FDCWD, path.c_str());
        if (!st.ok)
            return false;
        // Skipped for items with several links, since a further link may carry a number that does
        // not derive from its inode.
        if (frn != 0 && st.links <= 1 && m_journal->translator().frnOfInode(st.inode) != frn)
            return false;
        *metadata = st.metadata;
        return true;
    }

private:
    QString m_root;
    std::shared_ptr<detail::TreeJournal> m_journal;
    JournalMode m_mode;
    std::uint32_t m_serial;
};

// Resolves links and relative parts, so different spellings of one folder reach the same journal
// in the registry. Empty when the path does not exist.
std::string cleanRoot(const QString &rootPath)
{
    QString canonical = QFileInfo(rootPath).canonicalFilePath();
    if (canonical.isEmpty())
        return std::string();
    return QFile::encodeName(canonical).toStdString();
}

} // namespace

std::unique_ptr<VolumeHandle> openVolume(const QString &rootPath, JournalMode mode, int *error)
{
    int dummy = 0;
    int *err = error ? error : &dummy;
    *err = VolumeOk;
    if (g_opener)
        return g_opener(rootPath, mode, err);
    const std::string root = cleanRoot(rootPath);
    struct stat st;
    if (root.empty() || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *err = VolumeNotFound;
        return nullptr;
    }
    // Major number in the upper half, minor in the lower: 8:1 becomes (8 << 32) | 1 = 34359738369.
    // The volume list and the walk compare devices in this form.
    const std::uint64_t device = (std::uint64_t(major(st.st_dev)) << 32) | minor(st.st_dev);
    // The process default replaces Automatic only; an explicit mode stands.
    if (mode == JournalMode::Automatic)
        mode = JournalMode(g_defaultMode.load());
    auto journal = detail::treeJournal(root, device, st.st_ino);
    // Stays 0 when no listed volume has this device. A folder inside a volume gets the serial of
    // that volume.
    std::uint32_t serial = 0;
    for (const VolumeInfo &v : localVolumes()) {
        if (v.deviceId == device)
            serial = v.serial;
    }
    return std::make_unique<LinuxVolumeHandle>(QFile::decodeName(QByteArray::fromStdString(root)), journal, mode,
                                               serial);
}

bool fanotifyAvailable()
{
    // Tries the real call with the flags for folder handle and name and closes the group again, so
    // the answer reflects the present rights and kernel.
    const int fd = ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_REPORT_DFID_NAME, O_RDONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

unsigned effectiveUserId()
{
    return unsigned(::geteuid());
}

bool processHasVolumePrivileges()
{
    // True for root, for an effective user that differs from the real one, and for an ordinary
    // user whose process may still use fanotify.
    return ::geteuid() == 0 || ::geteuid() != ::getuid() || fanotifyAvailable();
}

void setDefaultJournalMode(JournalMode mode)
{
    // Affects later openVolume calls; handles already open keep the mode they were given.
    g_defaultMode = int(mode);
}

void setVolumeOpener(VolumeOpener opener)
{
    g_opener = std::move(opener);
}

void holdJournalReader(const QString &rootPath, bool hold)
{
    // Does nothing when no journal exists for the path, and does not create one.
    if (auto journal = detail::existingTreeJournal(cleanRoot(rootPath)))
        journal->holdReader(hold);
}

bool settleJournal(const QString &rootPath, int timeoutMs)
{
    auto journal = detail::existingTreeJournal(cleanRoot(rootPath));
    // False both when the path has no journal and when the wait times out.
    return journal && journal->settle(timeoutMs);
}

void setJournalReadSize(std::size_t bytes)
{
    detail::InotifyNotifier::setReadSize(bytes);
}

void setInotifyWatchLimit(std::size_t folders)
{
    detail::InotifyNotifier::setWatchLimit(folders);
}

} // namespace platform
