/*
 * Turns the fanotify events of one whole file system into change reasons for the folders of one
 * NotifiedTree. create() sets up the group and its mark, drain() reads until the queue is empty,
 * and handle() resolves each record's folder handle to an inode before it reports the name through
 * the tree. Both watchFolder() and handle() fill the handle map, so it is touched only under
 * m_mutex, and calls into the tree are made outside that lock.
 */
#include "fanotifynotifier_p.h"
#include "platform/volumes/volumeslog.h"

#include "fanotifyevents_p.h"
#include "frntranslator_p.h"
#include "itemstat_p.h"
#include "volumehandle.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

#include <errno.h>
#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace detail {

namespace {

// One name of an event: the folder it lies in, when that is one of the tree's.
struct Half
{
    bool present = false;
    std::uint64_t dirInode = 0;
    int dirFd = -1;
    std::string name;
};

} // namespace

std::unique_ptr<FanotifyNotifier> FanotifyNotifier::create(NotifiedTree &tree)
{
    const int fd = ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                                   O_RDONLY | O_LARGEFILE);
    if (fd < 0)
        return nullptr;
    const std::uint64_t base = FAN_CREATE | FAN_DELETE | FAN_MODIFY | FAN_ATTRIB | FAN_CLOSE_WRITE | FAN_ONDIR;
    const QByteArray path = QByteArray::fromStdString(tree.rootPath());
    // FAN_RENAME carries both names in one event; older kernels only know
    // the two halves.
    if (::fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, base | FAN_RENAME, AT_FDCWD, path.constData()) != 0
        && ::fanotify_mark(fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, base | FAN_MOVED_FROM | FAN_MOVED_TO, AT_FDCWD,
                           path.constData())
               != 0) {
        qCWarning(lcVolumes, "fanotify mark on %s failed: %s", path.constData(), std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    // Not O_PATH: open_by_handle_at refuses such a descriptor.
    const int mountFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // mountFd may be -1 here; the destructor tests for that before closing it.
    return std::unique_ptr<FanotifyNotifier>(new FanotifyNotifier(tree, fd, mountFd));
}

FanotifyNotifier::~FanotifyNotifier()
{
    ::close(m_fd);
    if (m_mountFd >= 0)
        ::close(m_mountFd);
}

bool FanotifyNotifier::watchFolder(int fd, std::uint64_t inode)
{
    // file_handle ends in an array without a size, so the bytes behind it give the kernel room to
    // write the handle.
    struct
    {
        struct file_handle head;
        unsigned char bytes[MAX_HANDLE_SZ];
    } handle;
    // Goes in as the room available and comes back as the handle's real length, which is what the
    // key is built from.
    handle.head.handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(fd, "", &handle.head, &mountId, AT_EMPTY_PATH) != 0)
        return true; // found by opening its handle while it lives
    const std::string key = fanotifyHandleKey(
        handle.head.handle_type,
        std::string(reinterpret_cast<const char *>(handle.head.f_handle), handle.head.handle_bytes));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces a 0 that handle() may have stored for this folder before the tree knew it;
    // otherwise its events would go on being skipped.
    m_handles[key] = inode;
    return true;
}

void FanotifyNotifier::drain()
{
    alignas(struct fanotify_event_metadata) char buffer[256 * 1024];
    for (;;) {
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // a wait.
        const ssize_t got = ::read(m_fd, buffer, sizeof(buffer));
        if (got <= 0)
            return;
        readFanotifyEvents(buffer, std::size_t(got), [this](const FanotifyEvent &event) { handle(event); });
    }
}

void FanotifyNotifier::handle(const FanotifyEvent &event)
{
    // Closed first, so that no return below leaks it.
    if (event.fd >= 0)
        ::close(event.fd);
    if (event.mask & FAN_Q_OVERFLOW) {
        m_tree.loseContinuity("notification queue overflow");
        return;
    }
    Half plain, oldHalf, newHalf;
    for (const FanotifyName &record : event.names) {
        Half *half = record.kind == FanotifyNameKind::Old   ? &oldHalf
                     : record.kind == FanotifyNameKind::New ? &newHalf
                                                            : &plain;
        half->name = record.name;
        const std::string key = fanotifyHandleKey(record.handleType, record.handle);
        // Folders of the tree are known by their handle; only a handle not
        // seen yet is opened (a busy file system reports many folders
        // outside a folder tree).
        std::uint64_t cached = 0;
        // Tells a missing key from a stored 0, which marks a folder outside the tree.
        bool seen = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto h = m_handles.find(key);
            if (h != m_handles.end()) {
                seen = true;
                cached = h->second;
            }
        }
        if ((seen && cached == 0) || record.handle.size() > MAX_HANDLE_SZ)
            continue; // outside the tree
        struct
        {
            struct file_handle head;
            unsigned char bytes[MAX_HANDLE_SZ];
        } handle;
        handle.head.handle_bytes = unsigned(record.handle.size());
        handle.head.handle_type = record.handleType;
        std::memcpy(handle.head.f_handle, record.handle.data(), record.handle.size());
        half->dirFd = ::open_by_handle_at(m_mountFd, &handle.head, O_PATH | O_CLOEXEC);
        struct stat st;
        // Inode numbers are unique only within one device. Major 8, minor 1 packs to 0x800000001,
        // the same layout statItem() uses.
        if (half->dirFd >= 0 && ::fstat(half->dirFd, &st) == 0
            && ((std::uint64_t(major(st.st_dev)) << 32 | minor(st.st_dev)) == m_tree.device())) {
            half->present = true;
            half->dirInode = st.st_ino;
        } else if (seen) {
            half->present = true; // deleted meanwhile; its number is known
            half->dirInode = cached;
        }
        // A handle that could not be opened is not stored, so a later event tries it again.
        if (!seen && half->present) {
            const std::uint64_t remembered = m_tree.knowsFolder(half->dirInode) ? half->dirInode : 0;
            std::lock_guard<std::mutex> lock(m_mutex);
            // Bounds the map's memory; folders that still exist are resolved again by opening
            // their handles.
            if (m_handles.size() > 1000000)
                m_handles.clear();
            m_handles[key] = remembered;
        }
    }
    // A record with no name or with "." speaks of the folder itself, not of an item in it.
    auto known = [this](const Half &h) {
        return h.present && !h.name.empty() && h.name != "." && m_tree.knowsFolder(h.dirInode);
    };
    auto report = [this](const Half &h, std::uint32_t reasons, bool onDir) {
        std::string dirPath;
        if (m_tree.folderPath(h.dirInode, &dirPath))
            m_tree.nameChanged(reasons, h.dirInode, h.dirFd, dirPath, h.name, onDir);
    };
    const std::uint64_t mask = event.mask;
    const bool onDir = (mask & FAN_ONDIR) != 0;
    if (mask & FAN_RENAME) {
        // Both known is a move inside the tree, only the old one a departure reported as a delete,
        // only the new one an arrival with just the new-name reason.
        const bool oldKnown = known(oldHalf), newKnown = known(newHalf);
        if (oldKnown && newKnown) {
            FrnTranslator &frns = m_tree.translator();
            // Done before the reports, so that a lookup by the new name already finds the number
            // the old name had.
            frns.renameLink(frns.frnOfInode(oldHalf.dirInode), oldHalf.name, frns.frnOfInode(newHalf.dirInode),
                            newHalf.name);
        }
        if (oldKnown)
            report(oldHalf,
                   newKnown ? JournalRenameOldName : (JournalFileDelete | JournalClose | JournalRenameOldName),
                   onDir);
        if (newKnown)
            report(newHalf, JournalRenameNewName, onDir);
    } else if (known(plain)) {
        std::uint32_t reasons = 0;
        if (mask & FAN_CREATE)
            reasons |= JournalFileCreate;
        if (mask & FAN_MOVED_TO)
            reasons |= JournalRenameNewName;
        if (mask & FAN_MOVED_FROM)
            reasons |= JournalRenameOldName;
        if (mask & FAN_MODIFY)
            reasons |= JournalDataExtend;
        if (mask & FAN_CLOSE_WRITE)
            reasons |= JournalDataOverwrite | JournalClose;
        if (mask & FAN_ATTRIB)
            reasons |= JournalBasicInfoChange;
        // A merged FAN_CREATE | FAN_DELETE whose name is gone ends as delete and close alone,
        // since the assignment discards the bits gathered above. If dirFd is -1 the stat fails,
        // which also counts as deleted.
        if (mask & FAN_DELETE) {
            // Merged events of one name: what exists now decides.
            if (statItem(plain.dirFd, plain.name.c_str()).ok)
                reasons |= JournalFileCreate;
            else
                reasons = JournalFileDelete | JournalClose;
        }
        if (reasons)
            report(plain, reasons, onDir);
    }
    // Kept open until now because statItem() and nameChanged() are given these descriptors.
    for (const Half *h : {&plain, &oldHalf, &newHalf})
        if (h->dirFd >= 0)
            ::close(h->dirFd);
}

} // namespace detail
} // namespace platform
