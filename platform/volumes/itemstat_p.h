#pragma once

// The metadata and identity of one item of a tree, read without following a
// final symbolic link or triggering an automount.

#include "volumehandle.h"

#include <cstdint>

namespace platform {
namespace detail {

struct ItemStat
{
    bool ok = false;
    bool directory = false;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::uint32_t links = 1;
    bool mountRoot = false;
    FileMetadata metadata;
};

// `name` relative to the folder `dirFd` (AT_FDCWD: a path).
ItemStat statItem(int dirFd, const char *name);

} // namespace detail
} // namespace platform
