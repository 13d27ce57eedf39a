/*
 * Tests how the indexer brings a catalogue up to date by replaying a volume's journal, against a
 * scripted volume instead of a real one. The fixture reads a four-entry tree once; each test then
 * appends journal entries or alters the journal's state in the shared script and runs a catch-up
 * from the position stored in the catalogue's volume state. Results are judged by live paths,
 * sizes, times and the stored position, while the catalogue's epoch shows whether a run modified
 * anything. Most tables run their steps on one catalogue, so the order of their rows matters.
 */
#include "search/engine/Database.h"
#include "search/engine/Indexer.h"

#include "FakeVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace platform;
using enginetest::FakeVolumeScript;
using enginetest::livePaths;

namespace {

// The letter the tree is indexed under. Lookups by path list or folder number must pass the same
// one to find its entries.
constexpr std::uint8_t Slot = 'T';
constexpr std::uint32_t Create = JournalFileCreate;
// Only the delete reason carries the close bit; creates and renames are scripted without it, so
// the tests require them to be applied before any close entry arrives.
constexpr std::uint32_t Delete = JournalFileDelete | JournalClose;
constexpr std::uint32_t OldName = JournalRenameOldName;
constexpr std::uint32_t NewName = JournalRenameNewName;

// /v/a (10) with x.txt (11, 5 bytes), /v/b (12) with y (13).
class CatchUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script has to be filled and put in scope before indexTree runs, because the walk
        // reads its entries from there. Folder number 5 is the root: entries with that parent come
        // out directly below /v.
        script = std::make_shared<FakeVolumeScript>();
        script->items = {{10, 5, "a", true, 0, 1600000010},
                         {11, 10, "x.txt", false, 5},
                         {12, 5, "b", true, 0, 1600000020},
                         {13, 12, "y", false, 7}};
        scope = std::make_unique<enginetest::FakeVolumeScope>(script);
        seek::Indexer indexer(&db);
        ASSERT_TRUE(indexer.indexTree(Slot, "/v", {}, {}));
        ASSERT_EQ(db.volumes.size(), 1u);
    }

    // Runs one catch-up from the position in db.volumes[0], which the run itself moves forward. A
    // new indexer is made for each call, so only the catalogue carries state from one run to the
    // next. Both result pointers may be null.
    bool catchUp(bool *changed = nullptr, bool *rebuild = nullptr, std::function<bool()> cancel = {})
    {
        seek::Indexer indexer(&db);
        bool c = false, r = false;
        const bool ok = indexer.applyUsnChanges("/v", &db.volumes[0], &c, &r, cancel);
        if (changed)
            *changed = c;
        if (rebuild)
            *rebuild = r;
        return ok;
    }

    std::uint64_t sizeOf(const std::string &path)
    {
        const seek::FileRecord *r = recordOf(db, path);
        // A missing record gives all ones rather than 0, which would look like an empty file.
        return r ? r->size : ~0ull;
    }

    // Finds a live record by its full path with a linear scan. Deleted records keep their slot as
    // tombstones and are skipped. The pointer leads into the catalogue's own records, so look it
    // up again after a catch-up, which may add some.
    static const seek::FileRecord *recordOf(const seek::Database &catalogue, const std::string &path)
    {
        for (std::uint32_t id = 0; id < catalogue.records.size(); ++id)
            if (!catalogue.records[id].isTombstone() && catalogue.recordPath(id) == path)
                return &catalogue.records[id];
        return nullptr;
    }

    // The last-write time of a live record; 1 when there is none.
    std::uint32_t mtimeOf(const std::string &path, const seek::Database *catalogue = nullptr)
    {
        const seek::FileRecord *r = recordOf(catalogue ? *catalogue : db, path);
        return r ? r->mtime : 1;
    }

    seek::Database db;
    std::shared_ptr<FakeVolumeScript> script;
    // Declared last, so it is destroyed first, while the script and the catalogue still exist.
    std::unique_ptr<enginetest::FakeVolumeScope> scope;
};

} // namespace

TEST_F(CatchUp, ReadsTheTableWithRootAndPaths)
{
    EXPECT_EQ(livePaths(db, Slot), (std::vector<std::string>{"/v/a", "/v/a/x.txt", "/v/b", "/v/b/y"}));
    EXPECT_EQ(db.volumes[0].journalId, 0xABu);
    EXPECT_EQ(db.volumes[0].mountPoint, "/v");
    EXPECT_EQ(sizeOf("/v/a/x.txt"), 5u);
    // Folders keep the times the walk read, as files do.
    EXPECT_EQ(mtimeOf("/v/a"), 1600000010u);
    EXPECT_EQ(mtimeOf("/v/b"), 1600000020u);
    // The script gives x.txt no time of its own, so this is the time the fake volume supplies by
    // default.
    EXPECT_EQ(mtimeOf("/v/a/x.txt"), 1600000000u);
}

// Each step starts from the tree the previous one left, and its path list is the whole expected
// tree, not just the difference. A step inserted or moved therefore changes the expectations of
// those after it.
TEST_F(CatchUp, ReasonTable)
{
    struct Step
    {
        const char *what;
        std::function<void(FakeVolumeScript &)> entries;
        std::vector<std::string> paths;
    };
    const std::vector<Step> steps = {
        {"create file",
         [](FakeVolumeScript &s) { s.add(20, Create, 10, "new.txt", false, 3); },
         {"/v/a", "/v/a/new.txt", "/v/a/x.txt", "/v/b", "/v/b/y"}},
        {"delete by number",
         [](FakeVolumeScript &s) { s.add(20, Delete, 10, "new.txt"); },
         {"/v/a", "/v/a/x.txt", "/v/b", "/v/b/y"}},
        {"rename in folder",
         [](FakeVolumeScript &s) {
             // A rename is a pair of entries with the same file number: the old name first, then
             // the new one with its folder.
             s.add(11, OldName, 10, "x.txt");
             s.add(11, NewName, 10, "z.txt", false, 5);
         },
         {"/v/a", "/v/a/z.txt", "/v/b", "/v/b/y"}},
        {"folder move",
         [](FakeVolumeScript &s) { s.add(12, NewName, 10, "b", true); },
         {"/v/a", "/v/a/b", "/v/a/b/y", "/v/a/z.txt"}},
        {"rename over an existing name",
         [](FakeVolumeScript &s) {
             // File 13 takes a name that file 11 still holds in folder 10. The list keeps a single
             // z.txt, so the replaced file has to go.
             s.add(13, OldName, 12, "y");
             s.add(13, NewName, 10, "z.txt", false, 7);
         },
         {"/v/a", "/v/a/b", "/v/a/z.txt"}},
        {"delete by folder and name",
         [](FakeVolumeScript &s) {
             // With number 0 the entry can only be matched by folder and name. The first names
             // something folder 12 does not hold and must be passed over without stopping the run;
             // the second removes z.txt from folder 10.
             s.add(0, Delete, 12, "gone-already");
             s.add(0, Delete, 10, "z.txt");
         },
         {"/v/a", "/v/a/b"}},
        {"new folder with content",
         [](FakeVolumeScript &s) {
             // The folder comes before its content: file 31 names folder 30 as its parent, known
             // only from the entry just ahead.
             s.add(30, Create, 5, "new", true);
             s.add(31, Create, 30, "c.txt", false, 1);
         },
         {"/v/a", "/v/a/b", "/v/new", "/v/new/c.txt"}},
        {"outside the tree",
         [](FakeVolumeScript &s) { s.add(40, Create, 999, "stray"); },
         {"/v/a", "/v/a/b", "/v/new", "/v/new/c.txt"}},
        {"folder moved out of the tree",
         [](FakeVolumeScript &s) { s.add(0, Delete | OldName, 5, "new", true); },
         {"/v/a", "/v/a/b"}},
    };
    // Remembers where folder 12 is stored before it is moved below folder 10. Its file y must
    // follow to /v/a/b/y without the folder getting a new index.
    std::uint32_t folderOfB = 0;
    db.ensureFrnMaps();
    ASSERT_TRUE(db.findFolderByFrn(Slot, 12, &folderOfB));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Taken before the step adds its entries, so that setting the position back to it replays
        // exactly this step.
        const std::uint64_t before = db.volumes[0].nextUsn;
        step.entries(*script);
        bool changed = false, rebuild = false;
        ASSERT_TRUE(catchUp(&changed, &rebuild));
        EXPECT_FALSE(rebuild);
        EXPECT_EQ(livePaths(db, Slot), step.paths);
        // A completed run leaves the position at the journal's end, so the next one starts with
        // new entries only.
        EXPECT_EQ(db.volumes[0].nextUsn, script->journal.nextUsn);

        // Replaying the same entries changes nothing.
        db.volumes[0].nextUsn = before;
        const std::uint64_t epoch = db.epoch.load();
        ASSERT_TRUE(catchUp(&changed));
        EXPECT_EQ(livePaths(db, Slot), step.paths);
        // An equal epoch is stricter than equal paths: it also rules out removing an entry and
        // adding it again.
        EXPECT_EQ(db.epoch.load(), epoch);
    }
    // The moved folder kept its index.
    std::uint32_t nowB = 0;
    ASSERT_TRUE(db.findFolderByFrn(Slot, 12, &nowB));
    EXPECT_EQ(nowB, folderOfB);
}

TEST_F(CatchUp, DataChangesOfAKnownFileUpdateItsSize)
{
    script->add(11, JournalDataExtend, 10, "x.txt", false, 50);
    // Two entries for the same file in one run: the later size wins, so 5 bytes become 80 and not
    // 50.
    script->add(11, JournalDataExtend | JournalClose, 10, "x.txt", false, 80, 1700000100);
    bool changed = false;
    ASSERT_TRUE(catchUp(&changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(sizeOf("/v/a/x.txt"), 80u);

    // The size stays at 80 and only the time moves on, which must still count as a change.
    script->add(11, JournalBasicInfoChange, 10, "x.txt", false, 80, 1700000200);
    ASSERT_TRUE(catchUp(&changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(livePaths(db, Slot).size(), 4u);
}

// Steps build on each other here too: folder 30 is created by the second and moved by the fourth,
// and the last expects the time the first one set.
TEST_F(CatchUp, FolderTimesFollowTheJournal)
{
    struct Step
    {
        const char *what;
        std::function<void(FakeVolumeScript &)> entries;
        const char *path;
        std::uint32_t mtime;
    };
    const std::vector<Step> steps = {
        {"attribute change of a folder",
         [](FakeVolumeScript &s) { s.add(10, JournalBasicInfoChange, 5, "a", true, 0, 1700000300); }, "/v/a",
         1700000300},
        {"new folder", [](FakeVolumeScript &s) { s.add(30, Create, 5, "new", true, 0, 1700000400); }, "/v/new",
         1700000400},
        {"folder renamed",
         [](FakeVolumeScript &s) {
             // The old-name entry carries no time; the folder's new time comes with the new-name
             // entry.
             s.add(12, OldName, 5, "b", true);
             s.add(12, NewName, 5, "c", true, 0, 1700000500);
         },
         "/v/c", 1700000500},
        {"folder moved into another",
         [](FakeVolumeScript &s) { s.add(30, NewName, 10, "new", true, 0, 1700000600); }, "/v/a/new", 1700000600},
        {"attribute change of a file leaves its folder",
         [](FakeVolumeScript &s) { s.add(11, JournalBasicInfoChange, 10, "x.txt", false, 5, 1700000700); }, "/v/a",
         1700000300},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = db.volumes[0].nextUsn;
        step.entries(*script);
        bool changed = false;
        ASSERT_TRUE(catchUp(&changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(mtimeOf(step.path), step.mtime);
        const seek::FileRecord *r = recordOf(db, step.path);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->isDirectory());
        std::uint64_t size = 1; // records are packed: read the field by copy
        std::memcpy(&size, &r->size, sizeof size);
        // Folders are stored with size 0, whatever happened to their times.
        EXPECT_EQ(size, 0u);

        // Replaying the same entries changes nothing.
        db.volumes[0].nextUsn = before;
        const std::uint64_t epoch = db.epoch.load();
        ASSERT_TRUE(catchUp(&changed));
        EXPECT_EQ(mtimeOf(step.path), step.mtime);
        EXPECT_EQ(db.epoch.load(), epoch);
    }
    // The file y was never mentioned in the journal, yet it is found below c because its folder
    // was renamed.
    EXPECT_EQ(livePaths(db, Slot), (std::vector<std::string>{"/v/a", "/v/a/new", "/v/a/x.txt", "/v/c", "/v/c/y"}));
}

TEST_F(CatchUp, BrokenContinuityAsksForARebuildWithoutTouchingTheCatalogue)
{
    // A change may touch the volume's script, the state stored in the catalogue, or both, since
    // continuity depends on the two agreeing.
    struct Case
    {
        const char *what;
        std::function<void(FakeVolumeScript &, seek::VolumeState &)> change;
    };
    const std::vector<Case> cases = {
        {"new journal id", [](FakeVolumeScript &s, seek::VolumeState &) { s.journal.journalId = 0xCD; }},
        {"entries deleted",
         [](FakeVolumeScript &s, seek::VolumeState &v) {
             s.journal.nextUsn = 50;
             // Puts the stored position ten below the lowest one still valid, so entries between
             // them are lost.
             s.journal.lowestValidUsn = v.nextUsn + 10;
         }},
        {"position past the end", [](FakeVolumeScript &, seek::VolumeState &v) { v.nextUsn = 1000; }},
        {"other volume", [](FakeVolumeScript &s, seek::VolumeState &) { s.serial = 0x9999; }},
        {"journal not active", [](FakeVolumeScript &s, seek::VolumeState &) { s.queryError = JournalNotActive; }},
        {"read says deleted", [](FakeVolumeScript &s, seek::VolumeState &) { s.readError = JournalEntryDeleted; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are copied before the change and put back afterwards, so every case starts
        // from the same intact journal and position.
        const FakeVolumeScript saved = *script;
        const seek::VolumeState savedState = db.volumes[0];
        // Gives the run something it could apply; without a waiting entry an unchanged epoch would
        // prove nothing.
        script->add(20, Create, 10, "new.txt");
        c.change(*script, db.volumes[0]);
        const std::uint64_t epoch = db.epoch.load();
        bool rebuild = false;
        EXPECT_FALSE(catchUp(nullptr, &rebuild));
        EXPECT_TRUE(rebuild);
        EXPECT_EQ(db.epoch.load(), epoch);
        *script = saved;
        db.volumes[0] = savedState;
    }
}

// The catch-up's own check of the position, with a journal that would still
// hand out entries below its lowest valid position.
TEST_F(CatchUp, PositionBelowTheLowestValidOneAsksForARebuildAndAppliesNothing)
{
    script->servesOldPositions = true;
    const std::uint64_t position = db.volumes[0].nextUsn;
    const struct
    {
        const char *what;
        std::uint64_t firstUsn, lowestValidUsn;
        bool applies;
    } cases[] = {
        {"one below the lowest valid position", position, position + 1, false},
        {"one below the journal's first position", position + 1, position, false},
        {"at both", position, position, true},
    };
    // The accepted case has to come last: only the script is restored after each case, so its
    // new.txt stays in the catalogue and would spoil the count of 0 expected from a refused one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeVolumeScript saved = *script;
        script->add(20, Create, 10, "new.txt");
        script->journal.firstUsn = c.firstUsn;
        script->journal.lowestValidUsn = c.lowestValidUsn;
        const std::uint64_t epoch = db.epoch.load();
        bool changed = false, rebuild = true;
        // The limits are inclusive: a position equal to both is followed, while one below either
        // of them is refused.
        EXPECT_EQ(catchUp(&changed, &rebuild), c.applies);
        EXPECT_EQ(rebuild, !c.applies);
        EXPECT_EQ(changed, c.applies);
        const std::vector<std::string> paths = livePaths(db, Slot);
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/v/a/new.txt"), c.applies ? 1 : 0);
        if (!c.applies) {
            EXPECT_EQ(db.epoch.load(), epoch);
            // A refused run must leave the position alone as well as the entries.
            EXPECT_EQ(db.volumes[0].nextUsn, position);
        }
        *script = saved;
        script->servesOldPositions = true;
    }
}

TEST_F(CatchUp, CancelledInTheMiddleResumesExactlyOnce)
{
    for (int i = 0; i < 10; ++i)
        script->add(100 + i, Create, 10, "f" + std::to_string(i));
    int asked = 0;
    // The callback answers true from its seventh call on. Being cancelled is not a failure: the
    // run still returns true and keeps what it applied.
    ASSERT_TRUE(catchUp(nullptr, nullptr, [&asked] { return ++asked > 6; }));
    const std::size_t partial = livePaths(db, Slot).size();
    EXPECT_GT(partial, 4u);
    // The tree starts with 4 entries and 10 are waiting, so a count strictly between 4 and 14
    // means the run stopped partway.
    EXPECT_LT(partial, 14u);
    // The stored position must stay short of the end, or the next run would skip the entries not
    // yet applied.
    EXPECT_LT(db.volumes[0].nextUsn, script->journal.nextUsn);
    ASSERT_TRUE(catchUp());
    EXPECT_EQ(livePaths(db, Slot).size(), 14u);
    const std::vector<std::string> paths = livePaths(db, Slot);
    // Two equal neighbours would mean an entry was applied by both the cancelled and the resumed
    // run.
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
}

TEST_F(CatchUp, WithoutAJournalTheTreeIsWalkedWithoutFileNumbers)
{
    // Set before the separate catalogue is read; the fixture's own was already filled through the
    // working journal.
    script->queryError = JournalNotActive;
    seek::Database walked;
    seek::Indexer indexer(&walked);
    ASSERT_TRUE(indexer.indexRoot("/v", {}, {}));
    ASSERT_EQ(walked.volumes.size(), 1u);
    EXPECT_EQ(walked.volumes[0].journalId, 0u);
    // indexRoot is given no letter, so the one it assigned is read back for the lookup.
    const std::uint8_t letter = walked.volumes[0].letter;
    EXPECT_EQ(livePaths(walked, letter), (std::vector<std::string>{"/v/a", "/v/a/x.txt", "/v/b", "/v/b/y"}));
    for (const seek::FileRecord &r : walked.records)
        EXPECT_TRUE(r.isDirectory() ? r.frn >= 1000 : r.frn == 0);
    EXPECT_EQ(mtimeOf("/v/a", &walked), 1600000010u);
    EXPECT_EQ(mtimeOf("/v/b", &walked), 1600000020u);
    // Nothing of the failed journal read is left behind.
    EXPECT_EQ(walked.records.size(), 4u);
}
