#pragma once

// Catalogues for the query tests: one volume mounted at "/", folders and
// records added by name.

#include <string>

#include "search/engine/Database.h"

namespace querytest {

// The root folder of a volume mounted at "/".
inline uint32_t addMountedRoot(seek::Database &db, uint8_t letter = 'A')
{
    seek::VolumeState volume;
    volume.letter = letter;
    volume.mountPoint = "/";
    db.volumes.push_back(volume);
    seek::FolderEntry root;
    root.frn = 5;
    root.letter = letter;
    const uint32_t index = db.addFolder(root, nullptr, 0);
    db.folders[index].parent = index;
    return index;
}

inline uint32_t addDir(seek::Database &db, uint32_t parent, const std::string &name)
{
    seek::FolderEntry f;
    f.parent = parent;
    f.letter = db.folders[parent].letter;
    return db.addFolder(f, name.data(), name.size());
}

inline uint32_t addRec(seek::Database &db, uint32_t parent, const std::string &name, bool directory = false,
                       uint64_t size = 0, uint32_t mtime = 0, uint32_t ctime = 0)
{
    seek::FileRecord r;
    r.parent = parent;
    r.letter = db.folders[parent].letter;
    r.size = size;
    r.mtime = mtime;
    r.ctime = ctime;
    r.flags = directory ? seek::RecordDirectory : 0;
    return db.addRecord(r, name.data(), name.size());
}

} // namespace querytest
