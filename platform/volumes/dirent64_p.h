#pragma once

// One record of a getdents64 listing, as the kernel lays it out; the name
// runs to its NUL, up to d_reclen bytes from the record's start.

#include <sys/types.h>

namespace platform {
namespace detail {

struct Dirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

} // namespace detail
} // namespace platform
