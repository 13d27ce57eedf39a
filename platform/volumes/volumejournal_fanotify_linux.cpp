// The fanotify half of the notifier: one mark on the whole file system,
// events that name a folder by its file handle and the item by its name.

#include "volumejournal_linux_p.h"

#include "fanotifyevents_p.h"

#include <QtGlobal>

#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace detail {

void TreeJournal::drainFanotify()
{
    // The kernel writes whole event records here, so the buffer needs their alignment. The
    // descriptor is non-blocking, so an empty queue ends the loop instead of stalling the notifier
    // thread.
    alignas(struct fanotify_event_metadata) char buffer[256 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fanotifyFd, buffer, sizeof(buffer));
        if (got <= 0)
            return;
        readFanotifyEvents(buffer, std::size_t(got), [this](const FanotifyEvent &event) { handleFanotifyEvent(event); });
    }
}

// Resolves the folder handle of each name to an inode, then reports the names whose folder is in
// m_folders.
void TreeJournal::handleFanotifyEvent(const FanotifyEvent &event)
{
    if (event.fd >= 0)
        ::close(event.fd);
    if (event.mask & FAN_Q_OVERFLOW) {
        loseContinuity("notification queue overflow");
        return;
    }
    struct Half
    {
        // Set once dirInode is usable; whether that folder belongs to the tree is checked later by
        // known().
        bool present = false;
        std::uint64_t dirInode = 0;
        int dirFd = -1;
        std::string name;
    };
    Half plain, oldHalf, newHalf;
    for (const FanotifyName &record : event.names) {
        Half *half = record.kind == FanotifyNameKind::Old ? &oldHalf
                : record.kind == FanotifyNameKind::New    ? &newHalf
                                                          : &plain;
        half->name = record.name;
        const std::string key = fanotifyHandleKey(record.handleType, record.handle);
        // Folders of the tree are known by their handle; only a handle not
        // seen yet is opened (a busy file system reports many folders
        // outside a folder tree).
        std::uint64_t cached = 0;
        // A stored 0 marks a folder outside the tree, so this flag is needed to tell it from a
        // handle with no record.
        bool seen = false;
        {
            std::lock_guard<std::mutex> lock(m_treeMutex);
            auto h = m_handles.find(key);
            if (h != m_handles.end()) {
                seen = true;
                cached = h->second;
            }
        }
        if (seen && cached == 0)
            continue; // outside the tree
        struct
        {
            struct file_handle head;
            unsigned char bytes[MAX_HANDLE_SZ];
        } handle;
        if (record.handle.size() > MAX_HANDLE_SZ)
            continue;
        handle.head.handle_bytes = unsigned(record.handle.size());
        handle.head.handle_type = record.handleType;
        std::memcpy(handle.head.f_handle, record.handle.data(), record.handle.size());
        half->dirFd = ::open_by_handle_at(m_mountFd, &handle.head, O_PATH | O_CLOEXEC);
        struct stat st;
        // An inode number means something only on the tree's own device, which is packed as in
        // statItem: major 8, minor 1 gives 0x800000001.
        if (half->dirFd >= 0 && ::fstat(half->dirFd, &st) == 0
            && ((std::uint64_t(major(st.st_dev)) << 32 | minor(st.st_dev)) == m_device)) {
            half->present = true;
            half->dirInode = st.st_ino;
        } else if (seen) {
            half->present = true; // deleted meanwhile; its number is known
            half->dirInode = cached;
        }
        if (!seen && half->present) {
            std::lock_guard<std::mutex> lock(m_treeMutex);
            // Emptying the map bounds its memory; folders that still exist are resolved again by
            // opening them.
            if (m_handles.size() > 1000000)
                m_handles.clear();
            m_handles[key] = m_folders.count(half->dirInode) ? half->dirInode : 0;
        }
    }
    auto known = [this](const Half &h) {
        // fanotify gives the name "." to an event on the folder itself, which is no item inside
        // that folder.
        if (!h.present || h.name.empty() || h.name == ".")
            return false;
        std::lock_guard<std::mutex> lock(m_treeMutex);
        return m_folders.count(h.dirInode) != 0;
    };
    const std::uint64_t mask = event.mask;
    const bool onDir = (mask & FAN_ONDIR) != 0;
    if (mask & FAN_RENAME) {
        // With both folders known, the link record moves first, so the entry for the new name
        // finds the number the old name had. If only the old folder is known, the item left the
        // tree and is reported as deleted; if only the new one is, it arrived.
        const bool oldKnown = known(oldHalf), newKnown = known(newHalf);
        if (oldKnown && newKnown)
            m_translator.renameLink(m_translator.frnOfInode(oldHalf.dirInode), oldHalf.name,
                                    m_translator.frnOfInode(newHalf.dirInode), newHalf.name);
        if (oldKnown)
            handleFanotifyName(onDir ? FAN_ONDIR : 0, oldHalf.dirFd, oldHalf.dirInode, oldHalf.name,
                               newKnown ? JournalRenameOldName : (JournalFileDelete | JournalClose | JournalRenameOldName));
        if (newKnown)
            handleFanotifyName(onDir ? FAN_ONDIR : 0, newHalf.dirFd, newHalf.dirInode, newHalf.name,
                               JournalRenameNewName);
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
        // Create, modify and delete merged for a name that is now missing become just delete and
        // close; for a name that exists they stay create and data extend. If the folder itself
        // could not be opened, dirFd is -1, the lookup fails and the delete is reported.
        if (mask & FAN_DELETE) {
            // Merged events of one name: what exists now decides.
            if (statItem(plain.dirFd, plain.name.c_str()).ok)
                reasons |= JournalFileCreate;
            else
                reasons = JournalFileDelete | JournalClose;
        }
        if (reasons)
            handleFanotifyName(onDir ? FAN_ONDIR : 0, plain.dirFd, plain.dirInode, plain.name, reasons);
    }
    // The descriptors stay open until here because the handlers above look items up relative to
    // them.
    for (const Half *h : {&plain, &oldHalf, &newHalf})
        if (h->dirFd >= 0)
            ::close(h->dirFd);
}

void TreeJournal::handleFanotifyName(std::uint64_t mask, int dirFd, std::uint64_t dirInode, const std::string &name,
                                     std::uint32_t reasons)
{
    std::string dirPath;
    {
        std::lock_guard<std::mutex> lock(m_treeMutex);
        // A folder whose parent chain does not reach the root has no path, and its event is
        // dropped. The lock ends before addEntryFor, which takes m_treeMutex itself.
        if (!folderPath(dirInode, &dirPath))
            return;
    }
    addEntryFor(reasons, dirInode, dirFd, dirPath, name, (mask & FAN_ONDIR) != 0, 0);
}

} // namespace detail
} // namespace platform
