/*
 * Builds a seek::Database by hand together with matching files on disk. Add folders and files
 * first, call finish(), then take results from idList() or range(). A folder has both an entry in
 * db.folders and a record in db.records; parents are given as folder indexes, while result lists
 * hold record ids, so the two must not be mixed up.
 */
#pragma once

// A catalogue over a temporary folder with real files, as a folder walk
// makes it (files without file numbers, folders with the walk's numbers),
// and the search results the result model takes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "search/engine/Database.h"
#include "search/engine/SearchResultData.h"
#include "tests/support/WaitFor.h"

namespace resulttest {

class ResultCatalogue
{
public:
    ResultCatalogue()
    {
        seek::VolumeState volume;
        volume.letter = 'C';
        volume.serial = 1;
        volume.mountPoint = QFile::encodeName(QDir(m_dir.path()).absolutePath()).toStdString();
        db.volumes.push_back(volume);
        seek::FolderEntry root;
        root.frn = 1;
        root.letter = 'C';
        m_root = db.addFolder(root, "", 0);
        // The root is its own parent, which can only be set once addFolder has returned its index.
        db.folders[m_root].parent = m_root;
    }

    seek::Database db;

    std::uint32_t root() const { return m_root; }
    QString base() const { return QDir(m_dir.path()).absolutePath(); }
    QString pathOf(std::uint32_t id) const { return QString::fromStdString(db.recordPath(id)); }

    // A folder on disk (unless onDisk is false), with its entry and its record.
    std::uint32_t addFolder(std::uint32_t parent, const std::string &name, bool onDisk = true,
                            std::uint32_t *record = nullptr)
    {
        seek::FolderEntry f;
        // The folder count grows with each call, so the numbers stay distinct and clear of the
        // root's 1: the first folder added gets 1001.
        f.frn = 1000 + db.folders.size();
        f.parent = parent;
        f.letter = 'C';
        const std::uint32_t index = db.addFolder(f, name.data(), name.size());
        seek::FileRecord r;
        r.frn = f.frn;
        r.parent = parent;
        r.letter = 'C';
        r.flags = seek::RecordDirectory;
        const std::uint32_t id = db.addRecord(r, name.data(), name.size());
        if (record)
            *record = id;
        // mkpath also creates missing parents, so a child on disk brings an ancestor added with
        // onDisk false into being.
        if (onDisk)
            QDir().mkpath(QString::fromStdString(db.folderPath(index)));
        return index;
    }

    std::uint32_t addFile(std::uint32_t folder, const std::string &name, std::uint64_t size = 0,
                          std::uint32_t mtime = 0, bool onDisk = true)
    {
        seek::FileRecord r;
        r.parent = folder;
        r.letter = 'C';
        r.size = size;
        r.mtime = mtime;
        const std::uint32_t id = db.addRecord(r, name.data(), name.size());
        // One byte is written whatever `size` says; size and mtime exist in the record only. The
        // parent folder must already be on disk, as QFile creates no folders.
        if (onDisk) {
            QFile file(pathOf(id));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("x"));
        }
        return id;
    }

    // Call this after the last add and before range(AllByName), which takes its length from the
    // name index.
    void finish()
    {
        db.ensureFrnMaps();
        db.tryEnsureSearchIndex(true);
    }

    SearchResultDataPtr idList(const std::vector<std::uint32_t> &ids) const
    {
        auto r = std::make_shared<SearchResultData>();
        r->mode = SearchResultData::IdList;
        r->ids = std::make_shared<FileIdList>(ids);
        r->totalCount = ids.size();
        // The generation is read at the time of the call, so take results after the last change to
        // the catalogue.
        r->catalogEpoch = db.layoutGeneration.load();
        return r;
    }

    // Covers everything from 0 up to but not including rangeEnd. AllByName counts entries of the
    // name order, any other mode counts records.
    SearchResultDataPtr range(std::int32_t mode) const
    {
        auto r = std::make_shared<SearchResultData>();
        r->mode = mode;
        r->rangeBegin = 0;
        r->rangeEnd =
            std::uint32_t(mode == SearchResultData::AllByName ? db.nameIndex.nameOrder.size() : db.records.size());
        r->totalCount = r->rangeEnd;
        r->catalogEpoch = db.layoutGeneration.load();
        return r;
    }

private:
    QTemporaryDir m_dir;
    std::uint32_t m_root = 0;
};

using ::waitFor;

} // namespace resulttest
