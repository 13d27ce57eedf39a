/*
 * Fills an ItemStat from one statx call; on failure the result keeps its defaults, with ok false.
 */
#include "itemstat_p.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace detail {

ItemStat statItem(int dirFd, const char *name)
{
    ItemStat out;
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_NLINK;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
        return out;
    out.ok = true;
    out.directory = S_ISDIR(sx.stx_mode);
    out.inode = sx.stx_ino;
    out.device = (std::uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.links = sx.stx_nlink;
    // Counts only when the kernel says it can report this attribute; otherwise the bit means
    // nothing.
    out.mountRoot =
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    out.metadata.valid = true;
    if (!out.directory)
        out.metadata.size = sx.stx_size;
    out.metadata.mtime = sx.stx_mtime.tv_sec;
    // Not every file system records a birth time; 0 stands for none.
    out.metadata.ctime = (sx.stx_mask & STATX_BTIME) ? std::int64_t(sx.stx_btime.tv_sec) : 0;
    return out;
}

} // namespace detail
} // namespace platform
