/*
 * Feeds readFanotifyEvents with byte buffers built by hand in the layout of the kernel's fanotify
 * structures, so no real file system watch is needed. Records are built first, an event puts its
 * metadata header in front of them, and readAt copies the result to a chosen alignment and
 * collects what the parser reports. One test checks well-formed events field by field; the other
 * damages their lengths and checks how much is still reported.
 */
#include "platform/volumes/fanotifyevents_p.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/fanotify.h>

using namespace platform::detail;

namespace {

// Overwrites bytes and never grows the string, so `out` must already hold at least at + sizeof(T)
// bytes. Copying with memcpy avoids a store through a pointer that may not be aligned for T.
template<typename T>
void put(std::string &out, std::size_t at, T value)
{
    std::memcpy(&out[at], &value, sizeof(T));
}

// The tests fill this by position, so the order of the fields matters. `handle` holds raw bytes,
// and its size becomes the record's handle_bytes.
struct NameRecord
{
    std::uint8_t infoType;
    int handleType;
    std::string handle;
    std::string name;
};

// One record as the kernel writes it: header, file system id, handle, name
// and its NUL, padded to 4 bytes.
std::string record(const NameRecord &r)
{
    const std::size_t handleAt = offsetof(struct fanotify_event_info_fid, handle);
    // sizeof(struct file_handle) covers only its two leading fields, as the handle bytes are a
    // flexible array at its end. They are therefore appended next, followed by the name. The file
    // system id stays zero.
    std::string out(handleAt + sizeof(struct file_handle), '\0');
    out += r.handle;
    out += r.name;
    out.push_back('\0');
    // Rounds up to a multiple of 4. The handle "0123456789" with the name "new folder" gives 20 +
    // 10 + 10 + 1 = 41 bytes, padded to 44.
    out.resize((out.size() + 3) & ~std::size_t(3), '\0');
    struct fanotify_event_info_header hdr = {};
    hdr.info_type = r.infoType;
    // Taken after the padding, so that the length leads exactly to the next record.
    hdr.len = std::uint16_t(out.size());
    put(out, 0, hdr);
    struct file_handle fh = {};
    fh.handle_bytes = unsigned(r.handle.size());
    fh.handle_type = r.handleType;
    put(out, handleAt, fh);
    return out;
}

std::string event(std::uint64_t mask, int fd, const std::vector<std::string> &records)
{
    std::string out(sizeof(struct fanotify_event_metadata), '\0');
    for (const std::string &r : records)
        out += r;
    struct fanotify_event_metadata md = {};
    // The length covers the header and all records, so it can be filled in only once they are
    // joined.
    md.event_len = std::uint32_t(out.size());
    md.vers = FANOTIFY_METADATA_VERSION;
    md.metadata_len = sizeof(md);
    md.mask = mask;
    md.fd = fd;
    put(out, 0, md);
    return out;
}

// Reads the bytes from a place `offset` bytes past an 8-byte boundary.
std::vector<FanotifyEvent> readAt(const std::string &bytes, std::size_t offset)
{
    // Whole 64-bit words make the start 8-byte aligned. The division drops up to 7 bytes and the
    // two extra words add 16, which leaves room for an offset of up to 9.
    std::vector<std::uint64_t> storage(bytes.size() / 8 + 2);
    char *at = reinterpret_cast<char *>(storage.data()) + offset;
    std::memcpy(at, bytes.data(), bytes.size());
    std::vector<FanotifyEvent> events;
    readFanotifyEvents(at, bytes.size(), [&](const FanotifyEvent &e) { events.push_back(e); });
    return events;
}

} // namespace

TEST(FanotifyEvents, EventsAtFourByteBoundariesAreReadWhole)
{
    // The first event is 68 bytes long: the second one starts 4 bytes past
    // an 8-byte boundary, as the kernel may place it.
    const std::string first = event(FAN_CREATE | FAN_ONDIR, FAN_NOFD,
                                    {record({FAN_EVENT_INFO_TYPE_DFID_NAME, 1, "0123456789", "new folder"})});
    // A rename carries two records in one event, and its fd of 7 shows that the field is passed on
    // rather than fixed at FAN_NOFD.
    const std::string second = event(FAN_RENAME, 7,
                                     {record({FAN_EVENT_INFO_TYPE_OLD_DFID_NAME, 2, "abcdef", "old.txt"}),
                                      record({FAN_EVENT_INFO_TYPE_NEW_DFID_NAME, 2, "ghijkl", "new.txt"})});
    // Guards the test data: 24 bytes of metadata and a 44-byte record make 68. If the sizes
    // changed, the second event might no longer be misaligned.
    ASSERT_EQ(first.size() % 8, 4u);
    // At offset 0 the second event is the misaligned one (byte 68); at offset 4 it is the first,
    // and the second starts at byte 72.
    for (std::size_t offset : {0, 4}) {
        const std::vector<FanotifyEvent> events = readAt(first + second, offset);
        ASSERT_EQ(events.size(), 2u) << offset;
        EXPECT_EQ(events[0].mask, std::uint64_t(FAN_CREATE | FAN_ONDIR));
        EXPECT_EQ(events[0].fd, FAN_NOFD);
        ASSERT_EQ(events[0].names.size(), 1u);
        EXPECT_EQ(events[0].names[0].kind, FanotifyNameKind::Plain);
        EXPECT_EQ(events[0].names[0].handleType, 1);
        EXPECT_EQ(events[0].names[0].handle, "0123456789");
        EXPECT_EQ(events[0].names[0].name, "new folder");
        EXPECT_EQ(events[1].mask, std::uint64_t(FAN_RENAME));
        EXPECT_EQ(events[1].fd, 7);
        ASSERT_EQ(events[1].names.size(), 2u);
        EXPECT_EQ(events[1].names[0].kind, FanotifyNameKind::Old);
        EXPECT_EQ(events[1].names[0].name, "old.txt");
        EXPECT_EQ(events[1].names[1].kind, FanotifyNameKind::New);
        EXPECT_EQ(events[1].names[1].handle, "ghijkl");
        EXPECT_EQ(events[1].names[1].name, "new.txt");
    }
}

TEST(FanotifyEvents, LengthsThatDoNotFitEndTheRead)
{
    const std::string good = event(FAN_MODIFY, FAN_NOFD, {record({FAN_EVENT_INFO_TYPE_DFID_NAME, 1, "h", "a"})});
    std::string overlong = good;
    // event_len is the first field of the metadata, so offset 0 replaces it alone. The good event
    // is 48 bytes long and this one claims 52.
    put(overlong, 0, std::uint32_t(good.size() + 4)); // event_len past the buffer
    std::string tiny = good;
    put(tiny, 0, std::uint32_t(8)); // event_len below the header
    std::string badHandle = event(FAN_MODIFY, FAN_NOFD, {record({FAN_EVENT_INFO_TYPE_DFID_NAME, 1, "h", "a"})});
    // handle_bytes is the first field of the handle, and 4096 reaches far past its 24-byte record.
    put(badHandle, sizeof(struct fanotify_event_metadata) + offsetof(struct fanotify_event_info_fid, handle),
        std::uint32_t(4096)); // handle_bytes past the record
    // The skipped record comes first, so the parser must step over it by its length to reach the
    // name "b".
    const std::string otherKind = event(
        FAN_ATTRIB, FAN_NOFD,
        {record({FAN_EVENT_INFO_TYPE_FID, 1, "h", ""}), record({FAN_EVENT_INFO_TYPE_DFID_NAME, 3, "hh", "b"})});
    struct Case
    {
        const char *what;
        std::string bytes;
        std::size_t events;
        // Names of the last event reported, which in the first three cases is the good one in
        // front of the damaged bytes.
        std::size_t namesOfLast;
    };
    const Case cases[] = {
        {"event past the buffer", good + overlong, 1, 1},
        {"event shorter than its header", good + tiny, 1, 1},
        {"a cut header", good + good.substr(0, 10), 1, 1},
        {"handle past its record", badHandle, 1, 0},
        {"records of other kinds are skipped", otherKind, 1, 1},
    };
    for (const Case &c : cases) {
        const std::vector<FanotifyEvent> events = readAt(c.bytes, 4);
        ASSERT_EQ(events.size(), c.events) << c.what;
        EXPECT_EQ(events.back().names.size(), c.namesOfLast) << c.what;
    }
}
