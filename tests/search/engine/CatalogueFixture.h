/*
 * Builds catalogues from the top down: a root first, then folders, then records, because a child
 * copies its letter from the folder it is put under. The add functions return the new index, which
 * serves as the parent of later calls. A parent index is used unchecked, so it must already exist.
 */
#pragma once

// Small helpers that build catalogues for the engine tests.

#include "search/engine/Database.h"

#include <string>

namespace enginetest {

inline std::uint32_t addRoot(seek::Database &db, std::uint8_t letter, std::uint64_t frn = 5)
{
    seek::FolderEntry f;
    f.frn = frn;
    f.letter = letter;
    const std::uint32_t index = db.addFolder(f, nullptr, 0);
    // A root is its own parent, and its index is known only once it has been added.
    db.folders[index].parent = index;
    return index;
}

inline std::uint32_t addFolder(seek::Database &db, std::uint32_t parent, const std::string &name,
                               std::uint64_t frn = 0)
{
    seek::FolderEntry f;
    f.frn = frn;
    f.parent = parent;
    f.letter = db.folders[parent].letter;
    return db.addFolder(f, name.data(), name.size());
}

inline std::uint32_t addFile(seek::Database &db, std::uint32_t parent, const std::string &name,
                             std::uint64_t frn = 0, std::uint64_t size = 0, std::uint32_t mtime = 0,
                             bool directory = false)
{
    seek::FileRecord r;
    r.frn = frn;
    r.parent = parent;
    r.letter = db.folders[parent].letter;
    r.size = size;
    r.mtime = mtime;
    r.flags = directory ? seek::RecordDirectory : 0;
    return db.addRecord(r, name.data(), name.size());
}

inline std::string nameOf(const seek::Database &db, std::uint32_t id)
{
    // A name that cannot be read gives an empty string.
    const auto n = db.recordName(db.records[id]);
    return n.first ? std::string(n.first, n.second) : std::string();
}

} // namespace enginetest
