#pragma once

// The name-order file "<index file>.order" (for "searchIndex.db":
// "searchIndex.db.order"): the catalogue's name order as it stood when the
// index file beside it was written, so that a start from that index takes
// the order instead of sorting every name again. The index file and its
// format are untouched by it; a program that does not know this file reads
// and writes the index as before and leaves a stale order file behind, which
// the next reader recognises by the index file's size and checksum.
//
// Layout, little-endian, 48 bytes of header:
//   0  u32 magic         NameOrderFileMagic, the bytes "EZNO"
//   4  u32 version       NameOrderFileVersion
//   8  u64 indexSize     size in bytes of the index file it belongs to
//  16  u64 indexChecksum the checksum trailer of that index file
//  24  u32 recordCount   records of that index file
//  28  u32 dirCount      directories at the front of the order
//  32  u32 flags         NameOrderNamesChecked: the writer found the names
//                        ascending in this order over the content of that
//                        index file before it wrote the file
//  36  u32 reserved      0
//  40  u64 checksum      PayloadChecksum of header bytes 0-39 followed by
//                        the id bytes, bound to NameOrderFileVersion, the
//                        flags and the summed length as both sizes
// then recordCount x u32 record ids (the ids as the index file numbers its
// records: dense, in the order they are stored), and nothing else.
//
// Files of the first version (NameOrderFileVersion1) are read too: their
// 40-byte header ends with the checksum at 32, which covers the id bytes
// only, and they carry no flags.
//
// readNameOrderFile checks the layout and the tie to the index file; what
// the ids say (each id once, directories first, names in order) is checked
// by the catalogue that takes them (Database::adoptNameOrder), which leaves
// out the comparison of the names when the checksum proves the file is one
// written with NameOrderNamesChecked: the index file's checksum stands for
// its names, this file's checksum for the order and the flag together.

#include <QString>

#include <cstdint>
#include <vector>

namespace seek {

constexpr std::uint32_t NameOrderFileMagic = 0x4F4E5A45u;
constexpr std::uint32_t NameOrderFileVersion = 2;
constexpr std::uint32_t NameOrderFileHeaderBytes = 48;
constexpr std::uint32_t NameOrderFileVersion1 = 1;
constexpr std::uint32_t NameOrderFileVersion1HeaderBytes = 40;
constexpr std::uint32_t NameOrderNamesChecked = 1u << 0;

// Identifies one written index file.
struct IndexFileStamp
{
    std::uint64_t size = 0;     // bytes of the whole file
    std::uint64_t checksum = 0; // its checksum trailer
};

QString nameOrderFilePath(const QString &indexPath);

// Writes the file atomically, readable by its owner only; false (with the
// writer's error text) when the new file is not in place. `flags` holds
// NameOrderNamesChecked only when the caller has compared the names in
// this order over the content of the index file `index`.
bool writeNameOrderFile(const QString &path, const IndexFileStamp &index, const std::vector<std::uint32_t> &order,
                        std::uint32_t dirCount, std::uint32_t flags = 0, QString *error = nullptr);

// The order stored for the index file `index` of `recordCount` records, and
// the file's flags (0 for the first version); false when the file is
// missing, damaged or belongs to another index file. Never allocates more
// than the file holds.
bool readNameOrderFile(const QString &path, const IndexFileStamp &index, std::uint32_t recordCount,
                       std::vector<std::uint32_t> *order, std::uint32_t *dirCount, std::uint32_t *flags = nullptr);

} // namespace seek
