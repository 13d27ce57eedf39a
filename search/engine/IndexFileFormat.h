#pragma once

// The index file "<install>/data/searchIndex.db" (written by
// seek::Database::save, read by seek::Database::load).
//
// Header, 28 bytes, little-endian, at offset 0:
//   0  u32 magic        0x42445A45, the bytes "EZDB"
//   4  u32 version      IndexFileVersion, IndexFileVersionMounts, or
//                       IndexFileLegacyVersion (read only)
//   8  u32 flags        bit 0: payload transformed (PayloadTransform.h);
//                       bit 1: a checksum trailer follows the payload; other bits 0
//  12  u64 rawSize      payload length before the transform
//  20  u64 storedSize   payload bytes that follow the header
//
// Then storedSize bytes of payload and, with flag bit 1, the trailer:
//   u64 checksum        little-endian, PayloadChecksum over the stored
//                       payload bytes bound to version, flags, rawSize and
//                       storedSize (PayloadChecksum.h)
// and nothing else: the file is exactly 28 + storedSize (+ 8) bytes. Every
// file this program writes has the trailer; files written before it was
// added (flag bit 1 clear) are still read, without the check. Readers that
// predate the trailer ignore bit 1 and read the payload alone.
//
// Payload of versions 0x00020006 and 0x00020007 (big-endian, names UTF-8
// without terminator):
//   u32 folderCount     folder-table size, cleared entries included
//   u32 recordCount     live records (tombstones are not written; ids are
//                       renumbered densely, folder indices are kept)
//   26 volume slots 'A'..'Z': u8 present (1/0); when 1: u32 serial,
//                       u64 journalId, u64 nextUsn of the slot's first state
//   folderCount x       u8 letter, u64 frn, u32 parent (folder index),
//                       u32 nameLength, name               (17 bytes + name)
//   recordCount x       u32 parent, u8 letter, u64 frn, u8 isDirectory,
//                       u64 size, u64 mtime, u64 ctime (Unix seconds; values
//                       past 32 bits load as 0xFFFFFFFF), u64 reserved (0),
//                       u32 nameLength, name                (50 bytes + name)
//   version 0x00020007 only, the mount-point extension:
//     u8 count (at most 26), count x { u8 letter 'A'..'Z', u16 length
//                       (at most MaxMountPointBytes), UTF-8 mount point }
//   Version 0x00020007 is written only when some slot has a mount point, so
//   a catalogue without them still gives the plain 0x00020006 file, and a
//   reader that knows only 0x00020006 rejects the extended file as an
//   unsupported version instead of dropping the mount points.
//
// Legacy payload 0x00010000 (little-endian, read field by field): u32
// ignored, u32 folderCount, u32 recordCount; 26 slots as above; folders as
// above; records u32 parent, u8 isDirectory, u64 size, u64 mtime,
// u32 nameLength, name (no FRN, letter or creation time).
//
// Limits on reading: folderCount, recordCount and their sum at most
// MaxTableEntries, and the bytes left must hold the fixed part of every
// entry, all checked before anything is sized from the counts.
//
// What a reader checks beyond the sizes (anything else is damage, and the
// catalogue is built afresh): the payload is consumed exactly, with no byte
// left over; a present byte is 0 or 1; a folder's letter is 'A'..'Z', a
// record's 'A'..'Z' or 0 (the records of the legacy layout carry none);
// every parent is a folder index below folderCount; a name is at most
// MaxNameLength (65,535) bytes.

#include <cstdint>

namespace seek {

constexpr std::uint32_t IndexFileMagic = 0x42445A45u;
constexpr std::uint32_t IndexFileVersion = 0x00020006u;
constexpr std::uint32_t IndexFileVersionMounts = 0x00020007u;
constexpr std::uint32_t IndexFileLegacyVersion = 0x00010000u;
constexpr std::uint32_t IndexFileTransformed = 0x1u;
constexpr std::uint32_t IndexFileChecksummed = 0x2u;
constexpr std::uint32_t IndexFileHeaderBytes = 28;
constexpr std::uint32_t IndexFileTrailerBytes = 8;
constexpr std::uint64_t MaxPayloadBytes = 0x200000000ull;
constexpr std::uint32_t MaxTableEntries = 100000000u;
constexpr std::uint32_t MaxMountPointBytes = 4096;
constexpr std::uint32_t FolderFixedBytes = 17;
constexpr std::uint32_t RecordFixedBytes = 50;
constexpr std::uint32_t LegacyRecordFixedBytes = 25;

} // namespace seek
