#pragma once

// The events of one fanotify read on a group made with FAN_REPORT_DFID_NAME
// (or FAN_REPORT_DFID_NAME with FAN_RENAME): each names a folder by its file
// handle and the item by its name in that folder.
//
// The kernel aligns records to 4 bytes only (a handle's length need not be a
// multiple of 8), while the event header holds 64-bit fields: every header is
// copied out of the buffer before it is read, never read in place.
//
// Pure code over a byte buffer, thread-safe.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace detail {

// Which of an event's names a record gives.
enum class FanotifyNameKind { Plain, Old, New };

struct FanotifyName
{
    FanotifyNameKind kind = FanotifyNameKind::Plain;
    int handleType = 0;
    std::string handle; // the bytes of the folder's file handle
    std::string name;   // the item's name in that folder
};

struct FanotifyEvent
{
    std::uint64_t mask = 0; // FAN_* bits
    int fd = -1;            // an open descriptor the reader must close, or FAN_NOFD
    std::vector<FanotifyName> names;
};

// The key under which a folder's handle is remembered: the handle type's
// bytes followed by the handle's.
std::string fanotifyHandleKey(int handleType, const std::string &handle);

// Calls onEvent for each whole event of the buffer, in order; stops at the
// first event whose lengths do not fit. Records of other kinds are skipped.
void readFanotifyEvents(const char *buffer, std::size_t length,
                        const std::function<void(const FanotifyEvent &)> &onEvent);

} // namespace detail
} // namespace platform
