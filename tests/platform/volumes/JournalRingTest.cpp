/*
 * Appends entries to a JournalRing and reads them back by position (usn). The ring must be started
 * before it takes entries; it then numbers them upwards from 1 and holds only the newest up to its
 * capacity. A reader first asks describe for the journal id and the valid range, then passes both
 * an id and a start position to read. The tests cover the error for each kind of refusal, the
 * merging of data changes, and what a restart keeps.
 */
#include "platform/volumes/journalring_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using platform::detail::JournalRing;

namespace {

// The usn is left alone because the ring gives the position on append. The parent is the same for
// all entries, so only the frn and the name tell files apart. `size` counts only when `metadata`
// is true.
JournalEntry entry(std::uint64_t frn, std::uint32_t reasons, const std::string &name = "f", bool metadata = false,
                   std::uint64_t size = 0)
{
    JournalEntry e;
    e.frn = frn;
    e.parentFrn = RootFrn;
    e.reasons = reasons;
    e.name = name;
    e.metadata.valid = metadata;
    e.metadata.size = size;
    return e;
}

// Reduces entries to their positions, so that one comparison checks their number, order and
// numbering.
std::vector<std::uint64_t> usns(const std::vector<JournalEntry> &entries)
{
    std::vector<std::uint64_t> out;
    for (const JournalEntry &e : entries)
        out.push_back(e.usn);
    return out;
}

} // namespace

TEST(JournalRing, NothingBeforeItStartsAndNothingOnceDisabled)
{
    JournalRing ring;
    JournalData data;
    int error = 0;
    EXPECT_FALSE(ring.describe(&data, &error));
    EXPECT_EQ(error, JournalNotActive);
    ring.append(entry(10, JournalFileCreate)); // dropped
    ring.start();
    ASSERT_TRUE(ring.describe(&data, &error));
    EXPECT_NE(data.journalId, 0u);
    EXPECT_EQ(data.firstUsn, 1u);
    // Still 1, so the entry appended before the start did not use up a position.
    EXPECT_EQ(data.nextUsn, 1u);
    EXPECT_EQ(data.lowestValidUsn, 1u);

    ring.disable();
    std::vector<JournalEntry> entries;
    std::uint64_t next = 0;
    error = 0;
    EXPECT_FALSE(ring.describe(&data, &error));
    EXPECT_EQ(error, JournalNotActive);
    // Cleared before the call, so that the value left by the one before cannot satisfy the check.
    error = 0;
    EXPECT_FALSE(ring.read(1, data.journalId, 10, &entries, &next, &error));
    EXPECT_EQ(error, JournalNotActive);
}

TEST(JournalRing, ReadsFromPositionsItStillHolds)
{
    // Capacity 3 after 5 entries: positions 3, 4 and 5 are held, 6 comes next.
    JournalRing ring(3);
    ring.start();
    // Five different files, so nothing is merged: frn 10 to 14 take positions 1 to 5.
    for (std::uint64_t frn = 10; frn < 15; ++frn)
        ring.append(entry(frn, JournalFileCreate));
    JournalData data;
    int error = 0;
    ASSERT_TRUE(ring.describe(&data, &error));
    // firstUsn stays at 1 although that entry has been pushed out; lowestValidUsn is the one that
    // moves up, to 3.
    EXPECT_EQ(data.firstUsn, 1u);
    EXPECT_EQ(data.lowestValidUsn, 3u);
    EXPECT_EQ(data.nextUsn, 6u);

    const struct
    {
        const char *what;
        std::uint64_t start;
        bool oldId;
        std::size_t max;
        bool ok;
        std::vector<std::uint64_t> usns;
        // Where the following read should start. Reading two from 3 gives 3 and 4 and then 5;
        // starting at 5 gives the last entry and then 6; starting at 6 succeeds with nothing, as
        // for a reader that has caught up.
        std::uint64_t next;
    } cases[] = {
        {"one below the lowest valid position", 2, false, 10, false, {}, 0},
        {"at the lowest valid position", 3, false, 10, true, {3, 4, 5}, 6},
        {"two at a time", 3, false, 2, true, {3, 4}, 5},
        {"in the middle", 5, false, 10, true, {5}, 6},
        {"at the next position", 6, false, 10, true, {}, 6},
        {"past the next position", 7, false, 10, false, {}, 0},
        {"another journal id", 3, true, 10, false, {}, 0},
    };
    for (const auto &c : cases) {
        std::vector<JournalEntry> entries;
        std::uint64_t next = 0;
        error = 0;
        const bool ok =
            ring.read(c.start, c.oldId ? data.journalId + 1 : data.journalId, c.max, &entries, &next, &error);
        EXPECT_EQ(ok, c.ok) << c.what;
        // Checked for refused reads too: they must leave the list empty.
        EXPECT_EQ(usns(entries), c.usns) << c.what;
        if (ok)
            EXPECT_EQ(next, c.next) << c.what;
        else
            EXPECT_EQ(error, JournalEntryDeleted) << c.what;
    }
}

TEST(JournalRing, BurstsOfDataChangesToOneNameBecomeOneEntryAtTheEnd)
{
    const struct
    {
        const char *what;
        JournalEntry second;
        // Merging takes the same file, the same name and a reason such as a data change or a
        // close. A delete stays separate even when it carries the close flag.
        bool merged;
    } cases[] = {
        {"a second write", entry(10, JournalDataExtend, "f", true, 99), true},
        {"a close after writes", entry(10, JournalClose), true},
        {"another name", entry(10, JournalDataExtend, "g"), false},
        {"another file", entry(11, JournalDataExtend), false},
        {"a delete", entry(10, JournalFileDelete | JournalClose), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // A new ring for each case, so the two appends always take positions 1 and 2.
        JournalRing ring;
        ring.start();
        ring.append(entry(10, JournalDataOverwrite, "f", true, 5));
        ring.append(c.second);
        JournalData data;
        int error = 0;
        ASSERT_TRUE(ring.describe(&data, &error));
        std::vector<JournalEntry> entries;
        std::uint64_t next = 0;
        ASSERT_TRUE(ring.read(1, data.journalId, 10, &entries, &next, &error));
        // A merge leaves a gap: position 1 is used up but no longer has an entry. The read from 1
        // above must succeed all the same.
        EXPECT_EQ(data.nextUsn, 3u) << c.what << ": every append takes a position";
        if (c.merged) {
            ASSERT_EQ(entries.size(), 1u) << c.what;
            EXPECT_EQ(entries[0].usn, 2u) << c.what << ": moved to the end";
            // The merged entry keeps the reasons of both appends.
            EXPECT_EQ(entries[0].reasons, JournalDataOverwrite | c.second.reasons) << c.what;
            // The newer metadata replaces the older only if it is valid: the second write brings
            // 99, while the close brings none and leaves 5.
            EXPECT_EQ(entries[0].metadata.size, c.second.metadata.valid ? 99u : 5u) << c.what;
        } else {
            EXPECT_EQ(usns(entries), (std::vector<std::uint64_t>{1, 2})) << c.what;
        }
    }
}

TEST(JournalRing, ARestartDropsTheEntriesUnderANewId)
{
    JournalRing ring;
    ring.start();
    ring.append(entry(10, JournalFileCreate));
    ring.append(entry(11, JournalFileCreate));
    JournalData before, after;
    int error = 0;
    ASSERT_TRUE(ring.describe(&before, &error));
    ring.restart();
    ASSERT_TRUE(ring.describe(&after, &error));
    EXPECT_NE(after.journalId, before.journalId);
    // Positions go on after the two dropped entries instead of beginning again at 1, so a position
    // is not used twice across the restart.
    EXPECT_EQ(after.firstUsn, 3u);
    EXPECT_EQ(after.lowestValidUsn, 3u);
    EXPECT_EQ(after.nextUsn, 3u);
    std::vector<JournalEntry> entries;
    std::uint64_t next = 0;
    // Position 3 is valid now, so only the old id can be the reason for the refusal. The same read
    // under the new id succeeds and is empty.
    EXPECT_FALSE(ring.read(3, before.journalId, 10, &entries, &next, &error));
    EXPECT_EQ(error, JournalEntryDeleted);
    EXPECT_TRUE(ring.read(3, after.journalId, 10, &entries, &next, &error));
    EXPECT_TRUE(entries.empty());
}
