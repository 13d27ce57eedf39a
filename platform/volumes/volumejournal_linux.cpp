/*
 * Turns kernel change events for one folder tree into a numbered in-memory journal that readers
 * page through by position. start opens fanotify or inotify and launches one thread; run polls and
 * drains events, and addEntryFor looks each item up, numbers it through FrnTranslator and passes
 * it to append. folderOpened supplies folders found by a caller, scanNewFolder those that appear
 * later. m_mutex guards entries and positions, m_treeMutex the folder, watch and handle maps. When
 * events are lost, loseContinuity changes the journal id, so that read refuses old positions.
 */
#include "volumejournal_linux_p.h"
#include "platform/volumes/volumeslog.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace detail {

namespace {

// IN_EXCL_UNLINK stops events for files that are already unlinked but still open, and IN_ONLYDIR
// makes the watch fail if the path is not a folder.
constexpr std::uint32_t InotifyMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY
        | IN_CLOSE_WRITE | IN_ATTRIB | IN_EXCL_UNLINK | IN_ONLYDIR;

// Atomic because setJournalReadSize may change it while the notifier thread is reading;
// drainInotify picks it up once per drain.
std::atomic<std::size_t> g_inotifyReadSize{256 * 1024};

// Only entries made up entirely of these reasons may be folded together. Creates, deletes and
// renames stay separate, so their order is kept.
constexpr std::uint32_t MergeableReasons = JournalDataOverwrite | JournalDataExtend | JournalClose
        | JournalBasicInfoChange;

std::uint64_t newJournalId()
{
    static std::atomic<std::uint64_t> counter{0};
    std::random_device rd;
    std::uint64_t id = (std::uint64_t(rd()) << 32) ^ rd();
    id ^= std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull;
    // The counter separates ids made in quick succession in one process, and the line below keeps
    // 0 from ever being an id.
    id += counter.fetch_add(1) * 0x100000001b3ull;
    return id ? id : 1;
}

bool sameName(const std::string &a, const char *b, std::size_t length)
{
    return a.size() == length && std::memcmp(a.data(), b, length) == 0;
}

} // namespace

// ---- item metadata ----

ItemStat statItem(int dirFd, const char *name)
{
    // If statx fails this goes back as constructed, so callers have to test ok before using
    // another field.
    ItemStat out;
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_NLINK;
    // A symbolic link is described itself, not its target, and looking at an automount point does
    // not mount it.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        return out;
    out.ok = true;
    out.directory = S_ISDIR(sx.stx_mode);
    out.inode = sx.stx_ino;
    out.device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.links = sx.stx_nlink;
    // The attribute bit counts only if the kernel says it supports it. A bind mount of the same
    // file system has the same device number, so the device alone would not show that another
    // mount starts here.
    out.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    out.metadata.valid = true;
    if (!out.directory)
        out.metadata.size = sx.stx_size;
    out.metadata.mtime = sx.stx_mtime.tv_sec;
    // Not every file system records a birth time; 0 stands for unknown.
    out.metadata.ctime = (sx.stx_mask & STATX_BTIME) ? std::int64_t(sx.stx_btime.tv_sec) : 0;
    return out;
}

// ---- FRN numbering ----

std::uint64_t FrnTranslator::allocate()
{
    // Changes m_next without locking, so the caller must hold m_mutex.
    return m_next++;
}

// With a root inode of 256, inode 256 becomes 5 and inode 5 becomes 256, which keeps the two
// numbers distinct. Inodes from SyntheticBase up get an allocated number, kept in m_high so that
// later lookups agree.
std::uint64_t FrnTranslator::frnOfInode(std::uint64_t inode)
{
    // The root is FRN 5; the inode that is 5 (not a root on most file
    // systems) takes the root's number, so the two swap places.
    if (inode == m_rootInode)
        return RootFrn;
    if (inode == RootFrn)
        inode = m_rootInode;
    if (inode < SyntheticBase)
        return inode;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_high.find(inode);
    if (it != m_high.end())
        return it->second;
    const std::uint64_t frn = allocate();
    m_high.emplace(inode, frn);
    return frn;
}

// Gives each hard link of a file its own number: the first name seen takes the inode's number,
// later names an allocated one. With two links to inode 100, the first name gets 100 and the
// second a new number.
std::uint64_t FrnTranslator::frnOfLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn,
                                       const char *name, std::size_t length)
{
    // Has to come before the lock, because frnOfInode may take the same non-recursive mutex.
    const std::uint64_t base = frnOfInode(inode);
    if (links <= 1)
        return base;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Link> &seen = m_links[inode];
    for (const Link &l : seen) {
        if (l.parentFrn == parentFrn && sameName(l.name, name, length))
            return l.frn;
    }
    const std::uint64_t frn = seen.empty() ? base : allocate();
    seen.push_back({parentFrn, std::string(name, length), frn});
    return frn;
}

// Numbers a name that an event reported. Recorded links are searched before the link count is
// considered, so a name that once got an allocated number keeps it even when it is the last link
// left.
std::uint64_t FrnTranslator::frnOfChangedLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn,
                                              const char *name, std::size_t length, bool created)
{
    const std::uint64_t base = frnOfInode(inode);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto known = m_links.find(inode);
    if (known != m_links.end()) {
        for (const Link &l : known->second) {
            if (l.parentFrn == parentFrn && sameName(l.name, name, length))
                return l.frn;
        }
    }
    if (links <= 1)
        return base;
    std::vector<Link> &seen = m_links[inode];
    // A file with a single link has no record here. If inode 100 was known as one name and a
    // second is then created, the old name already stands for 100, so the new one gets an
    // allocated number; a name that was merely changed takes 100.
    const std::uint64_t frn = seen.empty() && !created ? base : allocate();
    seen.push_back({parentFrn, std::string(name, length), frn});
    return frn;
}

// Moves the record of a link to its new folder and name while its number stays. It must run before
// the new name is numbered, or frnOfChangedLink would take it for another link. Files without a
// record need nothing, as their number comes from the inode alone.
void FrnTranslator::renameLink(std::uint64_t oldParent, const std::string &oldName, std::uint64_t newParent,
                               const std::string &newName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &entry : m_links) {
        for (Link &l : entry.second) {
            if (l.parentFrn == oldParent && l.name == oldName) {
                l.parentFrn = newParent;
                l.name = newName;
                return;
            }
        }
    }
}

// ---- the journal ----

TreeJournal::TreeJournal(const std::string &rootPath, std::uint64_t device, std::uint64_t rootInode)
    : m_rootPath(rootPath), m_device(device), m_translator(rootInode)
{
    Folder root;
    // The root is its own parent and has no name, since folderPath stops on reaching it.
    root.parentInode = rootInode;
    m_folders.emplace(rootInode, root);
}

TreeJournal::~TreeJournal()
{
    // The flag goes up before the wake-up, because run waits in poll without a timeout and checks
    // it on waking. The thread is joined before the descriptors it uses are closed.
    m_stop = true;
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_inotifyFd, m_fanotifyFd, m_mountFd, m_wakeFd})
        if (fd >= 0)
            ::close(fd);
}

bool TreeJournal::start(JournalMode mode, int *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeated start succeeds and leaves the running notifier as it is, whatever mode is asked
    // for.
    if (m_active)
        return true;
    if (m_watchLimit) {
        *error = JournalNotActive;
        return false;
    }
    if (mode != JournalMode::Inotify) {
        // FAN_REPORT_DFID_NAME makes events carry the folder handle and item name that
        // handleFanotifyEvent works from. A failure here is final only for JournalMode::Fanotify;
        // otherwise inotify is tried next.
        m_fanotifyFd = ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                                       O_RDONLY | O_LARGEFILE);
        if (m_fanotifyFd >= 0) {
            // Without FAN_ONDIR, events about folders themselves, such as a new subfolder, would
            // not be reported.
            const std::uint64_t base = FAN_CREATE | FAN_DELETE | FAN_MODIFY | FAN_ATTRIB | FAN_CLOSE_WRITE | FAN_ONDIR;
            const QByteArray path = QByteArray::fromStdString(m_rootPath);
            // FAN_RENAME carries both names in one event; older kernels only
            // know the two halves.
            if (::fanotify_mark(m_fanotifyFd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, base | FAN_RENAME, AT_FDCWD,
                                path.constData()) != 0
                && ::fanotify_mark(m_fanotifyFd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM,
                                   base | FAN_MOVED_FROM | FAN_MOVED_TO, AT_FDCWD, path.constData()) != 0) {
                qCWarning(lcVolumes, "fanotify mark on %s failed: %s", path.constData(), std::strerror(errno));
                ::close(m_fanotifyFd);
                // Resetting to -1 is what sends the code below to inotify, and later calls choose
                // their path by the same test.
                m_fanotifyFd = -1;
            } else {
                // Not O_PATH: open_by_handle_at refuses such a descriptor.
                m_mountFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
        }
        if (m_fanotifyFd < 0 && mode == JournalMode::Fanotify) {
            *error = JournalNotActive;
            return false;
        }
    }
    if (m_fanotifyFd < 0) {
        m_inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotifyFd < 0) {
            qCWarning(lcVolumes, "inotify unavailable: %s", std::strerror(errno));
            *error = JournalNotActive;
            return false;
        }
    }
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_journalId = newJournalId();
    // The journal starts empty at the current position: first, lowest valid and next are equal
    // until something is appended.
    m_firstUsn = m_lowestValidUsn = m_nextUsn;
    // Set before the thread starts, because append discards entries while the journal is inactive.
    m_active = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

bool TreeJournal::query(JournalData *data, int *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // After a refused watch some folders go unobserved, so the journal is reported as inactive
    // rather than as complete.
    if (!m_active || m_watchLimit) {
        *error = JournalNotActive;
        return false;
    }
    data->journalId = m_journalId;
    data->firstUsn = m_firstUsn;
    data->nextUsn = m_nextUsn;
    data->lowestValidUsn = m_lowestValidUsn;
    return true;
}

// Copies up to maxEntries entries from startUsn on and returns the position to continue from. With
// entries 10, 12 and 15 and next position 16, a read from 11 for one entry yields 12 and continues
// at 15.
bool TreeJournal::read(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
                       std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error)
{
    entries->clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_active || m_watchLimit) {
        *error = JournalNotActive;
        return false;
    }
    // A start equal to m_nextUsn is valid and yields no entries. An old id or a position outside
    // the range means changes may have been missed, so the caller cannot carry on from there.
    if (journalId != m_journalId || startUsn < m_lowestValidUsn || startUsn > m_nextUsn) {
        *error = JournalEntryDeleted;
        return false;
    }
    // Positions rise but have gaps where entries were merged, so the first one at or after
    // startUsn is searched for.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), startUsn,
                               [](const JournalEntry &e, std::uint64_t usn) { return e.usn < usn; });
    for (; it != m_entries.end() && entries->size() < maxEntries; ++it)
        entries->push_back(*it);
    *nextUsn = it == m_entries.end() ? m_nextUsn : it->usn;
    return true;
}

void TreeJournal::append(JournalEntry entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_active)
        return;
    // A burst of writes to one file becomes one entry, moved to the end so
    // that a reader that already passed the earlier one still sees it.
    if (!m_entries.empty() && (entry.reasons & ~MergeableReasons) == 0) {
        JournalEntry &last = m_entries.back();
        // Only the newest entry is a candidate, so merging never reorders other entries and the
        // list stays sorted by position.
        if ((last.reasons & ~MergeableReasons) == 0 && last.frn == entry.frn && last.parentFrn == entry.parentFrn
            && last.name == entry.name) {
            last.reasons |= entry.reasons;
            if (entry.metadata.valid)
                last.metadata = entry.metadata;
            // If the last entry was 7 and the next position is 8, it becomes 8 and the next 9; a
            // reader waiting at 8 gets it again with the combined reasons.
            last.usn = m_nextUsn++;
            return;
        }
    }
    entry.usn = m_nextUsn++;
    m_entries.push_back(std::move(entry));
    if (m_entries.size() > JournalCapacity) {
        // Dropping the entry at 20 makes 21 the lowest valid position: a reader that still needs
        // 20 is refused, one already past it continues.
        m_lowestValidUsn = m_entries.front().usn + 1;
        m_entries.pop_front();
    }
}

// Starts the journal over after lost events. The new id makes read and its callers notice, while
// positions go on from m_nextUsn. It locks m_mutex, so the caller must not hold it.
void TreeJournal::loseContinuity(const char *why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_journalId = newJournalId();
    m_firstUsn = m_lowestValidUsn = m_nextUsn;
    qCWarning(lcVolumes, "journal of %s restarted: %s", m_rootPath.c_str(), why);
}

void TreeJournal::holdReader(bool hold)
{
    // While held, events stay queued in the kernel. The wake-up makes run look at the flag again,
    // both when holding and when releasing.
    m_hold = hold;
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
    }
}

// Waits until events queued before the call have been drained. It returns false if the journal was
// not started or the time runs out, which also happens while the reader is held, since no drain is
// counted then.
bool TreeJournal::settle(int timeoutMs)
{
    if (m_wakeFd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Two passes: the second one starts after this call, so it reads every
    // event queued before it.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The count is read and the thread woken under m_mutex, so a drain finishing in between
        // cannot slip by. If a drain is under way at count 4, its end at 5 may miss a fresh event;
        // the second pass waits for 6.
        const std::uint64_t before = m_drainCount;
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
        if (!m_drained.wait_until(lock, deadline, [&] { return m_drainCount > before; }))
            return false;
    }
    return true;
}

// ---- the folder tree ----

bool TreeJournal::folderPath(std::uint64_t inode, std::string *path) const
{
    // Holds pointers into m_folders, so the caller must keep m_treeMutex locked for the whole
    // call.
    std::vector<const std::string *> parts;
    const std::uint64_t root = m_translator.rootInode();
    for (int depth = 0; inode != root; ++depth) {
        auto it = m_folders.find(inode);
        // The depth limit ends the walk if parent links form a loop that never meets the root.
        if (it == m_folders.end() || depth > 4096)
            return false;
        parts.push_back(&it->second.name);
        inode = it->second.parentInode;
    }
    *path = m_rootPath;
    // Names were collected from the item upwards: b, then a, under /data gives /data/a/b. A root
    // of "/" gets no second slash.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (path->empty() || path->back() != '/')
            path->push_back('/');
        path->append(**it);
    }
    return true;
}

void TreeJournal::rememberHandle(int fd, std::uint64_t inode)
{
    struct
    {
        struct file_handle head;
        unsigned char bytes[MAX_HANDLE_SZ];
    } handle;
    // On input this is the room available; the kernel replaces it with the handle's real length,
    // which the key below uses.
    handle.head.handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(fd, "", &handle.head, &mountId, AT_EMPTY_PATH) != 0)
        return;
    // The key is the handle type followed by the handle bytes. It has to equal what
    // fanotifyHandleKey builds for the same folder, as both index m_handles.
    std::string key(reinterpret_cast<const char *>(&handle.head.handle_type), sizeof(int));
    key.append(reinterpret_cast<const char *>(handle.head.f_handle), handle.head.handle_bytes);
    std::lock_guard<std::mutex> lock(m_treeMutex);
    m_handles[key] = inode;
}

bool TreeJournal::watchFolder(int fd, std::uint64_t inode)
{
    if (m_fanotifyFd >= 0) {
        // A folder's handle may no longer open once it is deleted; its
        // number is then found from the handle seen while it lived.
        rememberHandle(fd, inode);
        return true;
    }
    // Before start there is nothing to watch with; the folder is still recorded by folderOpened.
    if (m_inotifyFd < 0)
        return true;
    char proc[64];
    // inotify accepts only paths, and this one leads to the folder already open, even if it was
    // renamed since.
    std::snprintf(proc, sizeof(proc), "/proc/self/fd/%d", fd);
    const int wd = ::inotify_add_watch(m_inotifyFd, proc, InotifyMask);
    if (wd < 0) {
        if (errno == ENOSPC) {
            bool first = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only the first refusal restarts the journal. The lock is released before that,
                // because loseContinuity takes m_mutex too.
                first = !m_watchLimit;
                m_watchLimit = true;
            }
            if (first) {
                qCWarning(lcVolumes, "inotify watch limit reached on %s; raise fs.inotify.max_user_watches "
                          "to follow changes", m_rootPath.c_str());
                loseContinuity("watch limit reached");
            }
        }
        return false;
    }
    std::lock_guard<std::mutex> lock(m_treeMutex);
    m_watches[wd] = inode;
    // Kept with the folder so that handleInotify can tell whether a removed watch is still its
    // current one.
    m_folders[inode].wd = wd;
    return true;
}

void TreeJournal::folderOpened(int fd, std::uint64_t inode, std::uint64_t parentInode, const char *name,
                               std::size_t length, bool watch)
{
    {
        // The folder is recorded before it is watched, so that its first event already finds a
        // path. The root is skipped because the constructor entered it.
        std::lock_guard<std::mutex> lock(m_treeMutex);
        if (inode != m_translator.rootInode()) {
            Folder &f = m_folders[inode];
            f.parentInode = parentInode;
            f.name.assign(name, length);
        }
    }
    if (watch)
        watchFolder(fd, inode);
}

// ---- the notifier ----

void TreeJournal::run()
{
    const int notifyFd = m_inotifyFd >= 0 ? m_inotifyFd : m_fanotifyFd;
    while (!m_stop) {
        struct pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {notifyFd, POLLIN, 0}};
        // While held, only the wake descriptor is polled; unread events would otherwise make poll
        // return at once, over and over.
        const int count = m_hold ? 1 : 2;
        if (::poll(fds, count, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            // Reading resets the eventfd counter, without which the next poll would not wait. A
            // plain wake-up still drains below, which settle depends on.
            std::uint64_t value = 0;
            (void)!::read(m_wakeFd, &value, sizeof(value));
        }
        if (m_stop)
            break;
        if (m_hold)
            continue;
        if (m_inotifyFd >= 0)
            drainInotify();
        else
            drainFanotify();
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_drainCount;
        m_drained.notify_all();
    }
}

void TreeJournal::drainInotify()
{
    // Room for one read and, in front of it, one event kept from the read before.
    constexpr std::size_t CarryRoom = sizeof(struct inotify_event) + NAME_MAX + 1;
    // New data is read in behind the carried event, so the two parse as one continuous run.
    alignas(struct inotify_event) char buffer[CarryRoom + 256 * 1024];
    const std::size_t readSize = std::min<std::size_t>(256 * 1024, g_inotifyReadSize.load());
    // A move inside the tree is a pair of events with one cookie. The kernel
    // may hand the first half out as the last event of one read and the
    // second with the next, so a first half that ends a read is kept at the
    // front of the buffer until the next read tells whether its other half
    // follows.
    std::size_t carried = 0;
    for (;;) {
        ssize_t got = ::read(m_inotifyFd, buffer + carried, readSize);
        if (got <= 0 && carried) {
            // The other half may be a moment behind the first.
            struct pollfd pending = {m_inotifyFd, POLLIN, 0};
            // Waits at most 20 ms, and only when a first half is pending.
            if (::poll(&pending, 1, 20) > 0)
                got = ::read(m_inotifyFd, buffer + carried, readSize);
        }
        if (got <= 0) {
            if (carried) {
                const auto *ev = reinterpret_cast<const struct inotify_event *>(buffer);
                // Passing an empty range to search makes handleInotify treat the move as having
                // left the tree.
                handleInotify(ev, reinterpret_cast<const struct inotify_event *>(buffer + carried), buffer + carried);
            }
            return;
        }
        const char *end = buffer + carried + got;
        carried = 0;
        for (const char *p = buffer; p + sizeof(struct inotify_event) <= end;) {
            const auto *ev = reinterpret_cast<const struct inotify_event *>(p);
            const char *nextPos = p + sizeof(struct inotify_event) + ev->len;
            if (nextPos > end)
                break;
            // A first half with events after it needs no carrying, since handleInotify can search
            // those. A last event of 16 header and 32 name bytes moves to the front, and the next
            // read starts at offset 48.
            if ((ev->mask & IN_MOVED_FROM) && nextPos == end) {
                carried = std::size_t(end - p);
                std::memmove(buffer, p, carried);
                break;
            }
            handleInotify(ev, reinterpret_cast<const struct inotify_event *>(nextPos), end);
            p = nextPos;
        }
    }
}

// Turns one inotify event into journal reasons. The range from next to bufferEnd holds the events
// after it and is searched only for the second half of a move.
void TreeJournal::handleInotify(const struct inotify_event *ev, const struct inotify_event *next,
                                const char *bufferEnd)
{
    if (ev->mask & IN_Q_OVERFLOW) {
        loseContinuity("notification queue overflow");
        return;
    }
    std::uint64_t dirInode = 0;
    std::string dirPath;
    {
        std::lock_guard<std::mutex> lock(m_treeMutex);
        auto w = m_watches.find(ev->wd);
        if (w == m_watches.end())
            return;
        dirInode = w->second;
        // The kernel has dropped this watch. The folder is forgotten only if the watch was its
        // current one, and the root's entry always stays, because paths are built from it.
        if (ev->mask & IN_IGNORED) {
            auto f = m_folders.find(dirInode);
            if (f != m_folders.end() && f->second.wd == ev->wd && dirInode != m_translator.rootInode())
                m_folders.erase(f);
            else if (f != m_folders.end() && f->second.wd == ev->wd)
                f->second.wd = -1;
            m_watches.erase(w);
            return;
        }
        // An event without a name concerns the watched folder itself, not an item in it.
        if (ev->len == 0 || !folderPath(dirInode, &dirPath))
            return;
    }
    // The kernel pads names with zero bytes, so ev->len may exceed the real length.
    const std::string name(ev->name, ::strnlen(ev->name, ev->len));
    const bool isDir = (ev->mask & IN_ISDIR) != 0;
    std::uint32_t reasons = 0;
    if (ev->mask & IN_CREATE)
        reasons |= JournalFileCreate;
    if (ev->mask & IN_DELETE)
        reasons |= JournalFileDelete | JournalClose;
    if (ev->mask & IN_MOVED_TO)
        reasons |= JournalRenameNewName;
    if (ev->mask & IN_MODIFY)
        reasons |= JournalDataExtend;
    if (ev->mask & IN_CLOSE_WRITE)
        reasons |= JournalDataOverwrite | JournalClose;
    if (ev->mask & IN_ATTRIB)
        reasons |= JournalBasicInfoChange;
    if (ev->mask & IN_MOVED_FROM) {
        // A move inside the tree comes as a pair with one cookie; a half
        // without its other half left the tree, which is a delete here.
        bool paired = false;
        for (const char *p = reinterpret_cast<const char *>(next); p + sizeof(struct inotify_event) <= bufferEnd;) {
            const auto *other = reinterpret_cast<const struct inotify_event *>(p);
            if ((other->mask & IN_MOVED_TO) && other->cookie == ev->cookie) {
                paired = true;
                std::lock_guard<std::mutex> lock(m_treeMutex);
                auto w = m_watches.find(other->wd);
                // Done now, before the second half is handled, so that the new name is numbered as
                // the same link.
                if (w != m_watches.end())
                    m_translator.renameLink(m_translator.frnOfInode(dirInode), name,
                                            m_translator.frnOfInode(w->second),
                                            std::string(other->name, ::strnlen(other->name, other->len)));
                break;
            }
            p += sizeof(struct inotify_event) + other->len;
        }
        reasons |= paired ? JournalRenameOldName : (JournalFileDelete | JournalClose | JournalRenameOldName);
    }
    if (reasons)
        addEntryFor(reasons, dirInode, -1, dirPath, name, isDir, 0);
}

// Completes and appends the entry for one event. It takes m_treeMutex and m_mutex itself, so
// neither may be held by the caller.
void TreeJournal::addEntryFor(std::uint32_t reasons, std::uint64_t parentInode, int dirFd, const std::string &dirPath,
                              const std::string &name, bool directoryHint, std::uint64_t knownFrn)
{
    JournalEntry entry;
    entry.parentFrn = m_translator.frnOfInode(parentInode);
    entry.name = name;
    entry.directory = directoryHint;
    entry.frn = knownFrn;
    entry.reasons = reasons;

    // An item that is gone cannot be looked up, so its entry keeps knownFrn; when that is 0,
    // parentFrn and name identify it. A rename with both old and new name set still counts as
    // present.
    const bool gone = (reasons & JournalFileDelete) || ((reasons & JournalRenameOldName) && !(reasons & JournalRenameNewName));
    if (!gone) {
        ItemStat st;
        if (dirFd >= 0) {
            st = statItem(dirFd, name.c_str());
        } else {
            const std::string full = dirPath + (dirPath.empty() || dirPath.back() != '/' ? "/" : "") + name;
            st = statItem(AT_FDCWD, full.c_str());
        }
        if (!st.ok)
            return; // gone again; its delete follows
        entry.directory = st.directory;
        entry.metadata = st.metadata;
        entry.frn = st.directory ? m_translator.frnOfInode(st.inode)
                                 : m_translator.frnOfChangedLink(st.inode, st.links, entry.parentFrn, name.data(),
                                                                 name.size(), (reasons & JournalFileCreate) != 0);
        // Only folders of this file system that are not mount points join the tree; others are
        // reported but not entered.
        if (st.directory && st.device == m_device && !st.mountRoot
            && (reasons & (JournalFileCreate | JournalRenameNewName))) {
            bool known = false;
            {
                std::lock_guard<std::mutex> lock(m_treeMutex);
                auto f = m_folders.find(st.inode);
                // For a known folder moved within the tree, a new parent and name suffice, as
                // folderPath derives the paths below it. An unknown one is scanned, after its own
                // entry is appended, so it precedes its contents.
                known = f != m_folders.end();
                Folder &folder = m_folders[st.inode];
                folder.parentInode = parentInode;
                folder.name = name;
            }
            entry.reasons = reasons;
            append(entry);
            if (!known)
                scanNewFolder(st.inode, dirPath + (dirPath.back() == '/' ? "" : "/") + name, JournalFileCreate);
            return;
        }
    } else if (entry.frn == 0 && directoryHint) {
        entry.directory = true;
    }
    append(std::move(entry));
}

// A folder that appeared with content (moved in, or made and filled before
// its watch was placed): watch it first, then report what it holds.
void TreeJournal::scanNewFolder(std::uint64_t inode, const std::string &path, std::uint32_t reasons)
{
    struct Pending
    {
        std::uint64_t inode;
        std::string path;
    };
    // An explicit stack, so deep trees do not use up the thread's call stack.
    std::vector<Pending> stack{{inode, path}};
    std::vector<char> buffer(32 * 1024);
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        // A folder that vanished or was replaced by a symbolic link fails to open and is skipped.
        const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // An item created during the listing shows up in the listing, as an event, or both;
        // listing first could miss it altogether.
        watchFolder(fd, folder.inode);
        const std::uint64_t parentFrn = m_translator.frnOfInode(folder.inode);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            for (long pos = 0; pos < got;) {
                struct Dirent64
                {
                    ino64_t d_ino;
                    off64_t d_off;
                    unsigned short d_reclen;
                    unsigned char d_type;
                    char d_name[1];
                };
                const auto *d = reinterpret_cast<const Dirent64 *>(buffer.data() + pos);
                // Records vary in length, so each one's d_reclen leads to the next.
                pos += d->d_reclen;
                const char *name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                const ItemStat st = statItem(fd, name);
                if (!st.ok)
                    continue;
                const std::size_t length = std::strlen(name);
                JournalEntry entry;
                entry.reasons = reasons;
                entry.parentFrn = parentFrn;
                entry.name.assign(name, length);
                entry.directory = st.directory;
                entry.metadata = st.metadata;
                // For a mount point, st describes the mounted file system, whose numbers could
                // clash with this one's; d_ino is the number of the folder underneath.
                const std::uint64_t inodeHere = st.device == m_device ? st.inode : d->d_ino;
                entry.frn = st.directory ? m_translator.frnOfInode(inodeHere)
                                         : m_translator.frnOfChangedLink(inodeHere, st.links, parentFrn, name, length,
                                                                         true);
                append(std::move(entry));
                if (st.directory && st.device == m_device && !st.mountRoot) {
                    {
                        std::lock_guard<std::mutex> lock(m_treeMutex);
                        // Recorded before it is stacked, so its path resolves once its watch is
                        // placed.
                        Folder &f = m_folders[st.inode];
                        f.parentInode = folder.inode;
                        f.name.assign(name, length);
                    }
                    stack.push_back({st.inode, folder.path + "/" + std::string(name, length)});
                }
            }
        }
        ::close(fd);
    }
}

// ---- registry ----

namespace {

std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

// Callers must hold registryMutex while they use the returned map.
std::map<std::string, std::shared_ptr<TreeJournal>> &registry()
{
    static std::map<std::string, std::shared_ptr<TreeJournal>> r;
    return r;
}

} // namespace

// Returns the shared journal for a path, creating it if needed. A replaced journal lives on until
// its last holder lets go.
std::shared_ptr<TreeJournal> treeJournal(const std::string &rootPath, std::uint64_t device, std::uint64_t rootInode)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    std::shared_ptr<TreeJournal> &slot = registry()[rootPath];
    // A different file system or folder now at the same path: a new tree.
    if (!slot || slot->device() != device || slot->translator().rootInode() != rootInode)
        slot = std::make_shared<TreeJournal>(rootPath, device, rootInode);
    return slot;
}

// Only looks up: it creates nothing and does not compare device or root inode.
std::shared_ptr<TreeJournal> existingTreeJournal(const std::string &rootPath)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(rootPath);
    return it == registry().end() ? nullptr : it->second;
}

} // namespace detail
} // namespace platform

namespace platform {

void setJournalReadSize(std::size_t bytes)
{
    // 0 restores the default of 256 KiB. Larger values are stored as given, but drainInotify caps
    // them, so 1,000,000 reads as 262,144.
    detail::g_inotifyReadSize.store(bytes == 0 ? 256 * 1024 : std::max(bytes, sizeof(struct inotify_event) + 1));
}

} // namespace platform
