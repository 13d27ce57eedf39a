#pragma once

// The fixed-size values of the search catalogue: one state per indexed
// volume, one entry per folder, one record per file or folder.
//
// Records and folder entries live in contiguous vectors of seek::Database and
// name themselves by (offset, length) into its NamePool. They are packed to
// 4-byte alignment so that a million records cost 36 MB, not 40 MB; take no
// reference to their 64-bit fields, copy them.
//
// Conventions callers may rely on:
// - names are UTF-8 bytes without terminator, at most 65,535 bytes;
// - times are Unix seconds in 32 bits: 0 unknown, 0xFFFFFFFF out of range;
// - a volume is keyed by its slot byte `letter` ('A'..'Z'); records read from
//   the legacy file layout carry 0. On this system a slot is one mounted file
//   system, and VolumeState::mountPoint says where it is mounted.

#include <cstdint>
#include <string>

namespace seek {

// Bits of FileRecord::flags.
enum RecordFlag : std::uint8_t {
    RecordDirectory = 0x01,
    RecordTombstone = 0x02,
};

// Value of a time that does not fit in 32 bits unsigned.
constexpr std::uint32_t TimeOutOfRange = 0xFFFFFFFFu;

// Longest stored name; longer names are cut.
constexpr std::uint32_t MaxNameLength = 65535;

struct VolumeState
{
    std::uint8_t letter = 0;     // slot 'A'..'Z'
    std::uint32_t serial = 0;    // volume serial number; 0 when unreadable
    std::uint64_t journalId = 0; // change-journal id; 0: indexed by folder walk, no journal watch
    std::uint64_t nextUsn = 0;   // first journal position not yet applied
    std::uint8_t present = 1;    // 1 on every stored state
    // Where the file system of this slot is mounted ("/", "/home"), UTF-8,
    // without a trailing '/' except for "/" itself. Empty when unknown; paths
    // then start with the slot name ("C:/...").
    std::string mountPoint;
};

#pragma pack(push, 4)

struct FolderEntry
{
    std::uint64_t frn = 0;        // file reference number; 0 marks a cleared entry
    std::uint32_t nameOffset = 0; // position of the name in the name pool
    std::uint32_t parent = 0;     // folder index of the parent; a volume root is its own parent
    std::uint16_t nameLength = 0; // bytes
    std::uint8_t letter = 0;      // volume slot
};

struct FileRecord
{
    std::uint64_t frn = 0;        // file reference number; 0 for tombstones and walked files
    std::uint64_t size = 0;       // bytes; 0 for directories
    std::uint32_t nameOffset = 0; // position of the name in the name pool
    std::uint32_t parent = 0;     // folder index of the containing folder
    std::uint32_t mtime = 0;      // last-write time, Unix seconds; 0 unknown
    std::uint32_t ctime = 0;      // creation time, Unix seconds; 0 unknown
    std::uint16_t nameLength = 0; // bytes
    std::uint8_t letter = 0;      // volume slot
    std::uint8_t flags = 0;       // RecordFlag bits

    bool isDirectory() const { return (flags & RecordDirectory) != 0; }
    bool isTombstone() const { return (flags & RecordTombstone) != 0; }
};

#pragma pack(pop)

static_assert(sizeof(FolderEntry) == 20, "folder entries stay packed");
static_assert(sizeof(FileRecord) == 36, "records stay packed");

// The key of a (slot, FRN) pair in the FRN maps: low word = bits 0..31 of
// the FRN, high word = letter << 16 | bits 32..47. The sequence number (bits
// 48..63) is not part of the key. Key 0 is never stored.
inline std::uint64_t frnKey(std::uint8_t letter, std::uint64_t frn)
{
    const std::uint64_t high = (std::uint64_t(letter) << 16) | ((frn >> 32) & 0xFFFFu);
    return (high << 32) | (frn & 0xFFFFFFFFu);
}

// Unix seconds from a 100 ns FILETIME count: 0 stays 0, anything outside
// 1970..2106 becomes TimeOutOfRange.
std::uint32_t unixTimeFromFileTime(std::uint64_t fileTime);

// Unix seconds from a signed 64-bit count, saturated the same way (0 stays 0).
std::uint32_t saturatedUnixTime(std::int64_t seconds);

} // namespace seek
