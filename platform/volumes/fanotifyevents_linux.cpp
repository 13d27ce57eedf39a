/*
 * Parses the raw bytes read from a fanotify descriptor into events with their names. The outer
 * loop steps through the events by event_len, the inner one through each event's info records by
 * their own length, and every event is handed to the callback before the next is parsed. Lengths
 * are checked against the bytes left before they are used.
 */
#include "fanotifyevents_p.h"

#include <cstring>

#include <fcntl.h>
#include <sys/fanotify.h>

namespace platform {
namespace detail {

namespace {

// A copy of a header out of the buffer (see the header comment).
template<typename T>
T copyAt(const char *at)
{
    // The buffer gives no promise of alignment for T, so the bytes are copied instead of casting
    // the pointer.
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

bool nameKind(std::uint8_t infoType, FanotifyNameKind *kind)
{
    switch (infoType) {
    case FAN_EVENT_INFO_TYPE_DFID_NAME: *kind = FanotifyNameKind::Plain; return true;
    case FAN_EVENT_INFO_TYPE_OLD_DFID_NAME: *kind = FanotifyNameKind::Old; return true;
    case FAN_EVENT_INFO_TYPE_NEW_DFID_NAME: *kind = FanotifyNameKind::New; return true;
    default: return false;
    }
}

// One name record: header, file system id, file handle, NUL-terminated name.
bool readName(const char *record, std::size_t length, FanotifyNameKind kind, FanotifyName *out)
{
    const std::size_t handleAt = offsetof(struct fanotify_event_info_fid, handle);
    const std::size_t nameAt = handleAt + sizeof(struct file_handle);
    // Has to come first: it keeps the unsigned subtraction in the next check from wrapping.
    if (length < nameAt)
        return false;
    const auto handle = copyAt<struct file_handle>(record + handleAt);
    if (handle.handle_bytes > length - nameAt)
        return false;
    out->kind = kind;
    out->handleType = handle.handle_type;
    out->handle.assign(record + nameAt, handle.handle_bytes);
    const char *name = record + nameAt + handle.handle_bytes;
    // The length is bounded by the record, so a name without a NUL stops at its end. With 20 bytes
    // up to nameAt, a record of 44 and a handle of 8 leave at most 16 for the name.
    out->name.assign(name, ::strnlen(name, length - nameAt - handle.handle_bytes));
    return true;
}

} // namespace

std::string fanotifyHandleKey(int handleType, const std::string &handle)
{
    // The type's raw bytes come first at a fixed width, so equal handle bytes of different types
    // give different keys.
    std::string key(reinterpret_cast<const char *>(&handleType), sizeof(int));
    key += handle;
    return key;
}

void readFanotifyEvents(const char *buffer, std::size_t length,
                        const std::function<void(const FanotifyEvent &)> &onEvent)
{
    std::size_t at = 0;
    while (length - at >= sizeof(struct fanotify_event_metadata)) {
        const auto md = copyAt<struct fanotify_event_metadata>(buffer + at);
        // The minimum size also guarantees progress, as an event_len of 0 would loop forever. A
        // bad length ends the parsing, because the next event can no longer be located.
        if (md.event_len < sizeof(struct fanotify_event_metadata) || md.event_len > length - at
            || md.metadata_len < sizeof(struct fanotify_event_metadata) || md.metadata_len > md.event_len)
            return;
        FanotifyEvent event;
        event.mask = md.mask;
        event.fd = md.fd;
        const char *info = buffer + at + md.metadata_len;
        const char *end = buffer + at + md.event_len;
        while (std::size_t(end - info) >= sizeof(struct fanotify_event_info_header)) {
            const auto hdr = copyAt<struct fanotify_event_info_header>(info);
            // A bad record ends only this event's records; the event is still delivered with the
            // names read so far.
            if (hdr.len < sizeof(struct fanotify_event_info_header) || hdr.len > std::size_t(end - info))
                break;
            FanotifyNameKind kind;
            FanotifyName name;
            if (nameKind(hdr.info_type, &kind) && readName(info, hdr.len, kind, &name))
                event.names.push_back(std::move(name));
            info += hdr.len;
        }
        onEvent(event);
        at += md.event_len;
    }
}

} // namespace detail
} // namespace platform
