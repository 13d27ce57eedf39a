/*
 * Lets engine code run against a volume whose file table, journal and failures are plain data in a
 * FakeVolumeScript. FakeVolumeScope swaps the platform's opener, and the FakeVolume it hands out
 * shares the script by pointer. A test can therefore edit the script between calls and handles
 * already open see the change, while the read count adds up over all of them. Once the engine has
 * filled a Database, livePaths gives a sorted list to compare.
 */
#pragma once

// A scripted volume for the engine tests: a file table and a journal that the
// test writes, served through the platform's volume opener seam.

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"
#include "search/engine/Database.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace enginetest {

struct FakeVolumeScript
{
    struct Item
    {
        std::uint64_t frn, parentFrn;
        std::string name;
        bool directory;
        std::uint64_t size;
        std::int64_t mtime = 1600000000; // last-write time the walk reads
    };
    std::uint32_t serial = 0x1234;
    platform::JournalData journal{0xAB, 1, 1, 1};
    int queryError = 0;              // answered by queryJournal when not 0
    int readError = 0;               // answered by readJournal when not 0
    bool servesOldPositions = false; // readJournal hands out entries below lowestValidUsn too
    std::vector<Item> items;         // the file table, root excluded
    std::vector<platform::JournalEntry> entries;
    int reads = 0;

    // Journals one change without touching items, so a later enumerate shows it only if the test
    // edits the table too. The default time differs from Item's, which tells journal metadata from
    // the walk's.
    void add(std::uint64_t frn, std::uint32_t reasons, std::uint64_t parentFrn, const std::string &name,
             bool directory = false, std::uint64_t size = 0, std::int64_t mtime = 1700000000)
    {
        platform::JournalEntry e;
        // The entry takes the promised position and moves the promise on: at nextUsn 5 it gets 5
        // and leaves 6. Entries thus stay in ascending order, which the search in readJournal
        // needs.
        e.usn = journal.nextUsn++;
        e.frn = frn;
        e.parentFrn = parentFrn;
        e.reasons = reasons;
        e.name = name;
        e.directory = directory;
        const bool gone = (reasons & platform::JournalFileDelete) != 0 || frn == 0;
        e.metadata.valid = !gone;
        e.metadata.size = size;
        e.metadata.mtime = mtime;
        entries.push_back(e);
    }
};

class FakeVolume : public platform::VolumeHandle
{
public:
    FakeVolume(QString root, std::shared_ptr<FakeVolumeScript> script)
        : m_root(std::move(root))
        , m_s(std::move(script))
    {}
    QString rootPath() const override { return m_root; }
    std::uint32_t serial() const override { return m_s->serial; }
    bool queryJournal(platform::JournalData *data, int *error) override
    {
        if (m_s->queryError) {
            *error = m_s->queryError;
            return false;
        }
        *data = m_s->journal;
        return true;
    }
    bool readJournal(std::uint64_t start, std::uint64_t id, std::size_t max,
                     std::vector<platform::JournalEntry> *out, std::uint64_t *next, int *error) override
    {
        ++m_s->reads;
        out->clear();
        if (m_s->readError) {
            *error = m_s->readError;
            return false;
        }
        // A foreign journal id is refused in either mode; servesOldPositions lifts only the
        // position check. With lowestValidUsn 10, a start of 7 fails unless that flag is set.
        if (id != m_s->journal.journalId || (start < m_s->journal.lowestValidUsn && !m_s->servesOldPositions)) {
            *error = platform::JournalEntryDeleted;
            return false;
        }
        auto it = std::find_if(m_s->entries.begin(), m_s->entries.end(),
                               [start](const platform::JournalEntry &e) { return e.usn >= start; });
        // A full batch stops on the first entry not handed out, and its position becomes next.
        // With entries 1, 2, 3 and max 2, a start of 1 returns 1 and 2 with next 3.
        for (; it != m_s->entries.end() && out->size() < max; ++it)
            out->push_back(*it);
        *next = it == m_s->entries.end() ? m_s->journal.nextUsn : it->usn;
        return true;
    }
    bool enumerate(const platform::EnumerateOptions &options, const platform::VolumeEntrySink &sink,
                   int *error) override
    {
        platform::VolumeEntry root;
        root.frn = root.parentFrn = platform::RootFrn;
        root.name = "";
        root.directory = true;
        sink(&root, 1);
        for (const auto &item : m_s->items) {
            platform::VolumeEntry e;
            e.frn = item.frn;
            e.parentFrn = item.parentFrn;
            // Points into the script's own string, so the pointer is good only while that item
            // stays unchanged.
            e.name = item.name.data();
            e.nameLength = std::uint32_t(item.name.size());
            e.directory = item.directory;
            e.metadata.valid = true;
            e.metadata.size = item.size;
            e.metadata.mtime = item.mtime;
            sink(&e, 1);
        }
        return !(options.cancelRequested && options.cancelRequested());
    }
    bool readMetadata(const std::string &, std::uint64_t, platform::FileMetadata *) override { return false; }

private:
    QString m_root;
    std::shared_ptr<FakeVolumeScript> m_s;
};

// Installs the scripted volume for every openVolume call while it lives.
class FakeVolumeScope
{
public:
    explicit FakeVolumeScope(std::shared_ptr<FakeVolumeScript> script)
    {
        platform::setVolumeOpener([script](const QString &root, platform::JournalMode, int *) {
            return std::unique_ptr<platform::VolumeHandle>(new FakeVolume(root, script));
        });
    }
    // Scopes do not nest: this installs an empty opener, not the one that was set before.
    ~FakeVolumeScope() { platform::setVolumeOpener({}); }
};

// The live paths of a slot, sorted; duplicates kept so a ghost shows.
inline std::vector<std::string> livePaths(const seek::Database &db, std::uint8_t letter)
{
    std::vector<std::string> out;
    for (std::uint32_t id = 0; id < db.records.size(); ++id)
        if (!db.records[id].isTombstone() && db.records[id].letter == letter)
            out.push_back(db.recordPath(id));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace enginetest
