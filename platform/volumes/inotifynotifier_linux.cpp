#include "inotifynotifier_p.h"
#include "platform/volumes/volumeslog.h"

#include "frntranslator_p.h"
#include "volumehandle.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {
namespace detail {

namespace {

constexpr std::uint32_t InotifyMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY
                                      | IN_CLOSE_WRITE | IN_ATTRIB | IN_EXCL_UNLINK | IN_ONLYDIR;

constexpr std::size_t DefaultReadSize = 256 * 1024;
std::atomic<std::size_t> g_readSize{DefaultReadSize};
std::atomic<std::size_t> g_watchLimit{0};

} // namespace

std::unique_ptr<InotifyNotifier> InotifyNotifier::create(NotifiedTree &tree)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcVolumes, "inotify unavailable: %s", std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<InotifyNotifier>(new InotifyNotifier(tree, fd));
}

InotifyNotifier::~InotifyNotifier()
{
    ::close(m_fd);
}

void InotifyNotifier::setReadSize(std::size_t bytes)
{
    g_readSize.store(bytes == 0 ? DefaultReadSize : std::max(bytes, sizeof(struct inotify_event) + 1));
}

void InotifyNotifier::setWatchLimit(std::size_t folders)
{
    g_watchLimit.store(folders);
}

bool InotifyNotifier::watchFolder(int fd, std::uint64_t inode)
{
    char proc[64];
    std::snprintf(proc, sizeof(proc), "/proc/self/fd/%d", fd);
    bool limitReached = false;
    {
        // Placed under the lock, so that none is placed after dropWatches.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dropped)
            return false;
        const std::size_t limit = g_watchLimit.load();
        int wd = -1;
        if (limit != 0 && m_watchOfFolder.size() >= limit && !m_watchOfFolder.count(inode)) {
            limitReached = true;
        } else {
            wd = ::inotify_add_watch(m_fd, proc, InotifyMask);
            limitReached = wd < 0 && errno == ENOSPC;
        }
        if (wd >= 0) {
            m_folderOfWatch[wd] = inode;
            m_watchOfFolder[inode] = wd;
            return true;
        }
    }
    if (limitReached)
        m_tree.watchLimitReached();
    return false;
}

void InotifyNotifier::dropWatches()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped = true;
    for (const auto &watch : m_folderOfWatch)
        ::inotify_rm_watch(m_fd, watch.first);
    m_folderOfWatch.clear();
    m_watchOfFolder.clear();
}

bool InotifyNotifier::watchedFolder(int wd, std::uint64_t *inode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto w = m_folderOfWatch.find(wd);
    if (w == m_folderOfWatch.end())
        return false;
    *inode = w->second;
    return true;
}

void InotifyNotifier::drain()
{
    // Room for one read and, in front of it, one event kept from the read before.
    constexpr std::size_t CarryRoom = sizeof(struct inotify_event) + NAME_MAX + 1;
    alignas(struct inotify_event) char buffer[CarryRoom + DefaultReadSize];
    const std::size_t readSize = std::min<std::size_t>(DefaultReadSize, g_readSize.load());
    // A move inside the tree is a pair of events with one cookie. The kernel
    // may hand the first half out as the last event of one read and the
    // second with the next, so a first half that ends a read is kept at the
    // front of the buffer until the next read tells whether its other half
    // follows.
    std::size_t carried = 0;
    for (;;) {
        ssize_t got = ::read(m_fd, buffer + carried, readSize);
        if (got <= 0 && carried) {
            // The other half may be a moment behind the first.
            struct pollfd pending = {m_fd, POLLIN, 0};
            if (::poll(&pending, 1, 20) > 0)
                got = ::read(m_fd, buffer + carried, readSize);
        }
        if (got <= 0) {
            if (carried) {
                const auto *ev = reinterpret_cast<const struct inotify_event *>(buffer);
                handle(ev, reinterpret_cast<const struct inotify_event *>(buffer + carried), buffer + carried);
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
            if ((ev->mask & IN_MOVED_FROM) && nextPos == end) {
                carried = std::size_t(end - p);
                std::memmove(buffer, p, carried);
                break;
            }
            handle(ev, reinterpret_cast<const struct inotify_event *>(nextPos), end);
            p = nextPos;
        }
    }
}

void InotifyNotifier::handle(const struct inotify_event *ev, const struct inotify_event *next,
                             const char *bufferEnd)
{
    if (ev->mask & IN_Q_OVERFLOW) {
        m_tree.loseContinuity("notification queue overflow");
        return;
    }
    std::uint64_t dirInode = 0;
    if (ev->mask & IN_IGNORED) {
        // The watch ended: its folder is gone, unless the folder has a newer watch.
        bool current = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto w = m_folderOfWatch.find(ev->wd);
            if (w == m_folderOfWatch.end())
                return;
            dirInode = w->second;
            auto f = m_watchOfFolder.find(dirInode);
            current = f != m_watchOfFolder.end() && f->second == ev->wd;
            if (current)
                m_watchOfFolder.erase(f);
            m_folderOfWatch.erase(w);
        }
        if (current)
            m_tree.forgetFolder(dirInode);
        return;
    }
    std::string dirPath;
    if (!watchedFolder(ev->wd, &dirInode) || ev->len == 0 || !m_tree.folderPath(dirInode, &dirPath))
        return;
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
        for (const char *p = reinterpret_cast<const char *>(next);
             p + sizeof(struct inotify_event) <= bufferEnd;) {
            const auto *other = reinterpret_cast<const struct inotify_event *>(p);
            if ((other->mask & IN_MOVED_TO) && other->cookie == ev->cookie) {
                paired = true;
                std::uint64_t toInode = 0;
                if (watchedFolder(other->wd, &toInode)) {
                    FrnTranslator &frns = m_tree.translator();
                    frns.renameLink(frns.frnOfInode(dirInode), name, frns.frnOfInode(toInode),
                                    std::string(other->name, ::strnlen(other->name, other->len)));
                }
                break;
            }
            p += sizeof(struct inotify_event) + other->len;
        }
        reasons |= paired ? JournalRenameOldName : (JournalFileDelete | JournalClose | JournalRenameOldName);
    }
    if (reasons)
        m_tree.nameChanged(reasons, dirInode, -1, dirPath, name, isDir);
}

} // namespace detail
} // namespace platform
