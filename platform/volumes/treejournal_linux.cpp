/*
 * Follows one tree: a reader thread waits on the notifier's descriptor, and what the notifier
 * finds comes back through the NotifiedTree calls and ends as entries in the ring, which query and
 * read serve. The folder map, fed by the walks and by folders that appear later, turns inode
 * numbers into paths. An eventfd wakes the reader for stopping, holding, settling and dropping
 * watches. Starting, draining and the folder map each have their own mutex, and the folder mutex
 * is released before entries are appended or watches placed. A registry hands out one journal per
 * root path.
 */
#include "platform/volumes/volumeslog.h"
#include "treejournal_p.h"

#include "dirent64_p.h"
#include "fanotifynotifier_p.h"
#include "inotifynotifier_p.h"
#include "itemstat_p.h"

#include <QtGlobal>

#include <chrono>
#include <cstring>
#include <map>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace detail {

TreeJournal::TreeJournal(const std::string &rootPath, std::uint64_t device, std::uint64_t rootInode)
    : m_rootPath(rootPath)
    , m_device(device)
    , m_translator(rootInode)
{
    // The root is its own parent and has no name here; folderPathLocked stops at it and uses
    // m_rootPath instead.
    Folder root;
    root.parentInode = rootInode;
    m_folders.emplace(rootInode, root);
}

TreeJournal::~TreeJournal()
{
    // The reader sleeps in poll without a timeout, so the flag alone would not end it. The
    // descriptor is closed after the join because the reader polls it until then.
    m_stop = true;
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool TreeJournal::start(JournalMode mode, int *error)
{
    // Several handles of one tree may call this at once; the lock lets one of them create the
    // notifier and the thread, and the others then find the ring started.
    std::lock_guard<std::mutex> lock(m_startMutex);
    if (m_ring.started())
        return true;
    if (m_ring.disabled()) {
        *error = JournalNotActive;
        return false;
    }
    std::unique_ptr<ChangeNotifier> notifier;
    if (mode != JournalMode::Inotify) {
        notifier = FanotifyNotifier::create(*this);
        if (!notifier && mode == JournalMode::Fanotify) {
            *error = JournalNotActive;
            return false;
        }
    }
    if (!notifier)
        notifier = InotifyNotifier::create(*this);
    if (!notifier) {
        *error = JournalNotActive;
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_notifier = std::move(notifier);
    m_watcher = m_notifier.get();
    // The ring starts before the reader does, as append keeps nothing while the journal has not
    // started.
    m_ring.start();
    m_thread = std::thread([this] { run(); });
    return true;
}

bool TreeJournal::query(JournalData *data, int *error)
{
    return m_ring.describe(data, error);
}

bool TreeJournal::read(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
                       std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error)
{
    return m_ring.read(startUsn, journalId, maxEntries, entries, nextUsn, error);
}

void TreeJournal::append(JournalEntry entry)
{
    m_ring.append(std::move(entry));
}

void TreeJournal::loseContinuity(const char *why)
{
    m_ring.restart();
    qCWarning(lcVolumes, "journal of %s restarted: %s", m_rootPath.c_str(), why);
}

void TreeJournal::watchLimitReached()
{
    // Only the first report passes the exchange; later ones return without touching the ring.
    if (m_watchLimit.exchange(true))
        return;
    m_ring.disable();
    qCWarning(lcVolumes,
              "inotify watch limit reached on %s; raise fs.inotify.max_user_watches "
              "to follow changes",
              m_rootPath.c_str());
    loseContinuity("watch limit reached");
    // The reader gives the watches placed so far back to the system.
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
    }
}

void TreeJournal::holdReader(bool hold)
{
    m_hold = hold;
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
    }
}

bool TreeJournal::settle(int timeoutMs)
{
    // Before start has made the wake descriptor there is no reader to wait for.
    if (m_wakeFd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Two passes: the second one starts after this call, so it reads every
    // event queued before it.
    for (int pass = 0; pass < 2; ++pass) {
        // Example: the reader is in the middle of a drain and the count is 7. The first pass may
        // end at 8 with that older drain, which could have missed recent events; the second waits
        // for 9, whose drain began after this call. The deadline is shared by both passes. While
        // the reader is held it skips the count, so the wait can time out.
        std::unique_lock<std::mutex> lock(m_drainMutex);
        const std::uint64_t before = m_drainCount;
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof(one));
        if (!m_drained.wait_until(lock, deadline, [&] { return m_drainCount > before; }))
            return false;
    }
    return true;
}

// ---- the folder tree ----

bool TreeJournal::knowsFolder(std::uint64_t inode) const
{
    std::lock_guard<std::mutex> lock(m_treeMutex);
    return m_folders.count(inode) != 0;
}

bool TreeJournal::folderPath(std::uint64_t inode, std::string *path) const
{
    std::lock_guard<std::mutex> lock(m_treeMutex);
    return folderPathLocked(inode, path);
}

// Climbs from the folder to the root by parent inode, collecting names, then joins them in
// reverse. With the root at "/mnt", b below a gives the parts b, a and the path "/mnt/a/b". The
// parts point into m_folders, so the lock must be held until the path is built.
bool TreeJournal::folderPathLocked(std::uint64_t inode, std::string *path) const
{
    std::vector<const std::string *> parts;
    const std::uint64_t root = m_translator.rootInode();
    for (int depth = 0; inode != root; ++depth) {
        auto it = m_folders.find(inode);
        // One unknown ancestor makes the path unknown. The depth bound ends the climb if the
        // parent links ever form a loop.
        if (it == m_folders.end() || depth > 4096)
            return false;
        parts.push_back(&it->second.name);
        inode = it->second.parentInode;
    }
    *path = m_rootPath;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        // A root of "/" already ends in a slash, so this yields "/a" and not "//a".
        if (path->empty() || path->back() != '/')
            path->push_back('/');
        path->append(**it);
    }
    return true;
}

void TreeJournal::forgetFolder(std::uint64_t inode)
{
    // The root must stay, as every climb ends there. Only the one folder is erased: folders below
    // it keep their records, but folderPath fails for them because their chain is broken.
    if (inode == m_translator.rootInode())
        return;
    std::lock_guard<std::mutex> lock(m_treeMutex);
    m_folders.erase(inode);
}

void TreeJournal::watch(int fd, std::uint64_t inode)
{
    // Null until start has chosen a notifier, so a walk made before that records its folders
    // without watching them.
    if (ChangeNotifier *notifier = m_watcher.load())
        notifier->watchFolder(fd, inode);
}

void TreeJournal::folderOpened(int fd, std::uint64_t inode, std::uint64_t parentInode, const char *name,
                               std::size_t length, bool watchIt)
{
    {
        std::lock_guard<std::mutex> lock(m_treeMutex);
        // The root's record was made by the constructor and is left alone. The inner block frees
        // m_treeMutex before the notifier is called, since callbacks such as folderPath take the
        // same mutex.
        if (inode != m_translator.rootInode()) {
            Folder &f = m_folders[inode];
            f.parentInode = parentInode;
            f.name.assign(name, length);
        }
    }
    if (watchIt)
        watch(fd, inode);
}

// ---- the reader ----

void TreeJournal::run()
{
    const int notifyFd = m_notifier->fd();
    while (!m_stop) {
        struct pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {notifyFd, POLLIN, 0}};
        // While held, only the wake descriptor is polled, so events pile up in the kernel queue.
        const int count = m_hold ? 1 : 2;
        if (::poll(fds, count, -1) < 0 && errno != EINTR)
            break;
        // Reading sets the eventfd back to zero; otherwise the next poll would return at once.
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            (void)!::read(m_wakeFd, &value, sizeof(value));
        }
        if (m_stop)
            break;
        if (m_watchLimit && !m_watchesDropped) {
            m_watchesDropped = true;
            m_notifier->dropWatches();
        }
        if (m_hold)
            continue;
        // Runs after a bare wake-up too, even with no event pending: settle relies on each wake-up
        // leading to a counted drain.
        m_notifier->drain();
        std::lock_guard<std::mutex> lock(m_drainMutex);
        ++m_drainCount;
        m_drained.notify_all();
    }
}

// ---- changes to entries ----

void TreeJournal::nameChanged(std::uint32_t reasons, std::uint64_t parentInode, int dirFd,
                              const std::string &dirPath, const std::string &name, bool directoryHint)
{
    // The FRN stays 0 for an item that is gone, as there is nothing left to stat; such an entry
    // names it by parent and name only.
    JournalEntry entry;
    entry.parentFrn = m_translator.frnOfInode(parentInode);
    entry.name = name;
    entry.directory = directoryHint;
    entry.reasons = reasons;

    // An old name alone (0x1000) means the item left this name. Old and new together (0x3000) mean
    // that something lives under the name again, so it is looked up.
    const bool gone =
        (reasons & JournalFileDelete) || ((reasons & JournalRenameOldName) && !(reasons & JournalRenameNewName));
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
        if (st.directory && st.device == m_device && !st.mountRoot
            && (reasons & (JournalFileCreate | JournalRenameNewName))) {
            bool known = false;
            {
                std::lock_guard<std::mutex> lock(m_treeMutex);
                auto f = m_folders.find(st.inode);
                // Read before operator[] below inserts the folder. A known folder was only renamed
                // or moved: updating its own record is enough, because the paths of its
                // descendants are built through it.
                known = f != m_folders.end();
                Folder &folder = m_folders[st.inode];
                folder.parentInode = parentInode;
                folder.name = name;
            }
            // The folder's own entry goes in before those of its content, so a reader meets the
            // parent first.
            append(entry);
            if (!known)
                scanNewFolder(st.inode, dirPath + (dirPath.back() == '/' ? "" : "/") + name, JournalFileCreate);
            return;
        }
    } else if (directoryHint) {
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
    // An explicit stack instead of recursion, so deep trees do not use up the thread's stack; only
    // one folder is open at a time.
    std::vector<Pending> stack{{inode, path}};
    std::vector<char> buffer(32 * 1024);
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Watching before listing leaves no gap: an item created in between may be reported twice
        // but is not missed.
        watch(fd, folder.inode);
        const std::uint64_t parentFrn = m_translator.frnOfInode(folder.inode);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            for (long pos = 0; pos < got;) {
                const auto *d = reinterpret_cast<const Dirent64 *>(buffer.data() + pos);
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
                // For an item on another device, such as a mount point, the stat number belongs to
                // that other file system; the listing gives the number on this one.
                const std::uint64_t inodeHere = st.device == m_device ? st.inode : d->d_ino;
                entry.frn = st.directory ? m_translator.frnOfInode(inodeHere)
                                         : m_translator.frnOfChangedLink(inodeHere, st.links, parentFrn, name,
                                                                         length, true);
                append(std::move(entry));
                if (st.directory && st.device == m_device && !st.mountRoot) {
                    {
                        std::lock_guard<std::mutex> lock(m_treeMutex);
                        Folder &f = m_folders[st.inode];
                        f.parentInode = folder.inode;
                        f.name.assign(name, length);
                    }
                    // Only folders on this file system are entered, and each is recorded in
                    // m_folders first so that its path can be built when its own events arrive.
                    stack.push_back({st.inode, folder.path + "/" + std::string(name, length)});
                }
            }
        }
        ::close(fd);
    }
}

// ---- one journal per tree ----

namespace {

std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, std::shared_ptr<TreeJournal>> &registry()
{
    static std::map<std::string, std::shared_ptr<TreeJournal>> r;
    return r;
}

} // namespace

std::shared_ptr<TreeJournal> treeJournal(const std::string &rootPath, std::uint64_t device,
                                         std::uint64_t rootInode)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    // A reference into the map: a missing path gets an empty slot that is filled below. When a
    // slot is replaced, handles that share the old journal keep it alive until they let go.
    std::shared_ptr<TreeJournal> &slot = registry()[rootPath];
    // A different file system or folder now at the same path: a new tree.
    if (!slot || slot->device() != device || slot->translator().rootInode() != rootInode)
        slot = std::make_shared<TreeJournal>(rootPath, device, rootInode);
    return slot;
}

// Looks up only; unlike treeJournal it creates nothing and returns null for an unknown path.
std::shared_ptr<TreeJournal> existingTreeJournal(const std::string &rootPath)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(rootPath);
    return it == registry().end() ? nullptr : it->second;
}

} // namespace detail
} // namespace platform
