// The fanotify half of the notifier: one mark on the whole file system,
// events that name a folder by its file handle and the item by its name.

#include "volumejournal_linux_p.h"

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
    alignas(struct fanotify_event_metadata) char buffer[256 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fanotifyFd, buffer, sizeof(buffer));
        if (got <= 0)
            return;
        ssize_t len = got;
        for (auto *md = reinterpret_cast<struct fanotify_event_metadata *>(buffer); FAN_EVENT_OK(md, len);
             md = FAN_EVENT_NEXT(md, len)) {
            if (md->fd >= 0)
                ::close(md->fd);
            if (md->mask & FAN_Q_OVERFLOW) {
                loseContinuity("notification queue overflow");
                continue;
            }
            struct Half
            {
                bool present = false;
                std::uint64_t dirInode = 0;
                int dirFd = -1;
                std::string name;
            };
            Half plain, oldHalf, newHalf;
            const char *info = reinterpret_cast<const char *>(md) + md->metadata_len;
            const char *end = reinterpret_cast<const char *>(md) + md->event_len;
            while (info + sizeof(struct fanotify_event_info_header) <= end) {
                const auto *hdr = reinterpret_cast<const struct fanotify_event_info_header *>(info);
                if (hdr->len == 0 || info + hdr->len > end)
                    break;
                Half *half = nullptr;
                if (hdr->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME)
                    half = &plain;
                else if (hdr->info_type == FAN_EVENT_INFO_TYPE_OLD_DFID_NAME)
                    half = &oldHalf;
                else if (hdr->info_type == FAN_EVENT_INFO_TYPE_NEW_DFID_NAME)
                    half = &newHalf;
                if (half) {
                    const auto *fid = reinterpret_cast<const struct fanotify_event_info_fid *>(info);
                    auto *handle = reinterpret_cast<struct file_handle *>(const_cast<unsigned char *>(fid->handle));
                    const char *name = reinterpret_cast<const char *>(handle->f_handle) + handle->handle_bytes;
                    if (name < info + hdr->len) {
                        half->name.assign(name, ::strnlen(name, std::size_t(info + hdr->len - name)));
                        std::string key(reinterpret_cast<const char *>(&handle->handle_type), sizeof(int));
                        key.append(reinterpret_cast<const char *>(handle->f_handle), handle->handle_bytes);
                        // Folders of the tree are known by their handle; only
                        // a handle not seen yet is opened (a busy file system
                        // reports many folders outside a folder tree).
                        std::uint64_t cached = 0;
                        bool seen = false;
                        {
                            std::lock_guard<std::mutex> lock(m_treeMutex);
                            auto h = m_handles.find(key);
                            if (h != m_handles.end()) {
                                seen = true;
                                cached = h->second;
                            }
                        }
                        if (seen && cached == 0) {
                            // outside the tree
                        } else {
                            half->dirFd = ::open_by_handle_at(m_mountFd, handle, O_PATH | O_CLOEXEC);
                            struct stat st;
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
                                if (m_handles.size() > 1000000)
                                    m_handles.clear();
                                m_handles[key] = m_folders.count(half->dirInode) ? half->dirInode : 0;
                            }
                        }
                    }
                }
                info += hdr->len;
            }
            auto known = [this](const Half &h) {
                if (!h.present || h.name.empty() || h.name == ".")
                    return false;
                std::lock_guard<std::mutex> lock(m_treeMutex);
                return m_folders.count(h.dirInode) != 0;
            };
            const bool onDir = (md->mask & FAN_ONDIR) != 0;
            if (md->mask & FAN_RENAME) {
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
                if (md->mask & FAN_CREATE)
                    reasons |= JournalFileCreate;
                if (md->mask & FAN_MOVED_TO)
                    reasons |= JournalRenameNewName;
                if (md->mask & FAN_MOVED_FROM)
                    reasons |= JournalRenameOldName;
                if (md->mask & FAN_MODIFY)
                    reasons |= JournalDataExtend;
                if (md->mask & FAN_CLOSE_WRITE)
                    reasons |= JournalDataOverwrite | JournalClose;
                if (md->mask & FAN_ATTRIB)
                    reasons |= JournalBasicInfoChange;
                if (md->mask & FAN_DELETE) {
                    // Merged events of one name: what exists now decides.
                    if (statItem(plain.dirFd, plain.name.c_str()).ok)
                        reasons |= JournalFileCreate;
                    else
                        reasons = JournalFileDelete | JournalClose;
                }
                if (reasons)
                    handleFanotifyName(onDir ? FAN_ONDIR : 0, plain.dirFd, plain.dirInode, plain.name, reasons);
            }
            for (const Half *h : {&plain, &oldHalf, &newHalf})
                if (h->dirFd >= 0)
                    ::close(h->dirFd);
        }
    }
}

void TreeJournal::handleFanotifyName(std::uint64_t mask, int dirFd, std::uint64_t dirInode, const std::string &name,
                                     std::uint32_t reasons)
{
    std::string dirPath;
    {
        std::lock_guard<std::mutex> lock(m_treeMutex);
        if (!folderPath(dirInode, &dirPath))
            return;
    }
    addEntryFor(reasons, dirInode, dirFd, dirPath, name, (mask & FAN_ONDIR) != 0, 0);
}

} // namespace detail
} // namespace platform
