/*
 * Checks the folder walk and the inotify journal on temporary trees, and feeds
 * detail::FrnTranslator and detail::TreeJournal directly with made-up inodes and entries. In the
 * walk tests openVolume gives a handle, enumerate hands batches of entries to a Collector, and the
 * Collector's maps are compared with the tree on disk. The journal tests take a journal id and
 * position from queryJournal, change the tree, and read on from that position. Changes reach the
 * journal through its own reader, so settleJournal has to come between a change and the check that
 * depends on it. The last test counts the process's inotify watches in /proc, so it sees watches
 * held by other code in the process too.
 */
#include "platform/volumes/treejournal_p.h"
#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"

#include "tests/support/VolumeTreeFixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <map>
#include <set>

#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace platform;

namespace {

// The Collector's own copy of one reported entry, with the name held in a QByteArray so that it
// outlives the batch it came in.
struct Listed
{
    std::uint64_t parent = 0;
    QByteArray name;
    bool directory = false;
    FileMetadata metadata;
};

// Entries by FRN, with the order checks the sink promises.
struct Collector
{
    std::map<std::uint64_t, Listed> byFrn;
    std::vector<std::uint64_t> files; // every entry's FRN in arrival order
    bool parentsFirst = true;

    // The returned callback captures this, so the Collector must stay in place until enumerate
    // returns. There is no lock: the sink runs on the thread that called enumerate, not on the
    // walk's threads.
    VolumeEntrySink sink()
    {
        return [this](const VolumeEntry *entries, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                const VolumeEntry &e = entries[i];
                // The parent may have come in an earlier batch or earlier in this one. The root is
                // exempt, as nothing comes before it.
                if (e.frn != RootFrn && !byFrn.count(e.parentFrn))
                    parentsFirst = false;
                EXPECT_EQ(byFrn.count(e.frn), 0u) << "FRN reported twice: " << e.frn;
                // The name is taken by pointer and length, so it need not end in a zero byte. A
                // repeated FRN overwrites the earlier entry here, which is why the check for it
                // comes first.
                byFrn[e.frn] = {e.parentFrn, QByteArray(e.name, int(e.nameLength)), e.directory, e.metadata};
                files.push_back(e.frn);
            }
        };
    }

    // Climbs from the entry to the root, putting each name in front: "b" with parent "a", itself
    // under the root, gives root/a/b. A parent that was not reported makes at() throw, and the
    // depth bound ends the loop if parents form a circle.
    QByteArray pathOf(const QByteArray &root, std::uint64_t frn) const
    {
        QByteArrayList parts;
        for (int depth = 0; frn != RootFrn && depth < 100; ++depth) {
            const Listed &l = byFrn.at(frn);
            parts.prepend(l.name);
            frn = l.parent;
        }
        return root + "/" + parts.join('/');
    }

    // Leaves the root out and sorts by bytes, because the map is in FRN order, which says nothing
    // about the names. The result can then be compared as a whole list.
    QByteArrayList paths(const QByteArray &root) const
    {
        QByteArrayList out;
        for (const auto &e : byFrn)
            if (e.first != RootFrn)
                out.append(pathOf(root, e.first));
        std::sort(out.begin(), out.end());
        return out;
    }
};

} // namespace

TEST(VolumeEnumeration, ListsWhatFindListsWithMetadata)
{
    volumetest::TreeFixture tree;
    ASSERT_TRUE(tree.isValid());
    tree.populate();
    // Mounting may be refused, for instance without the needed privileges. The test then goes on
    // without the second file system, and the checks on "mnt" still hold or find nothing.
    const bool mounted = tree.mountTmpfs("mnt");
    if (mounted)
        volumetest::writeBytes(tree.path("mnt/inside-other-fs"), "x");

    int error = 0;
    auto volume = openVolume(QFile::decodeName(tree.root()), JournalMode::Inotify, &error);
    ASSERT_TRUE(volume) << error;
    Collector c;
    EnumerateOptions options;
    options.threads = 4;
    ASSERT_TRUE(volume->enumerate(options, c.sink(), &error)) << error;

    ASSERT_TRUE(c.byFrn.count(RootFrn));
    EXPECT_TRUE(c.parentsFirst);
    // Comparing whole lists catches missing and surplus paths alike, including a walk that strays
    // into the mounted tmpfs.
    EXPECT_EQ(c.paths(tree.root()), volumetest::findPaths(tree.root()));

    // Both names of the hard-linked file, under numbers of their own.
    std::set<std::uint64_t> linkFrns;
    for (const auto &e : c.byFrn)
        if (e.second.name == "original" || e.second.name == "second name")
            linkFrns.insert(e.first);
    // byFrn has one slot per FRN, so two names sharing an inode number would leave fewer than two
    // numbers in the set.
    EXPECT_EQ(linkFrns.size(), 2u);

    for (const auto &e : c.byFrn) {
        if (e.second.name == "report 2024.txt") {
            EXPECT_TRUE(e.second.metadata.valid);
            EXPECT_EQ(e.second.metadata.size, 9u);
            EXPECT_GT(e.second.metadata.mtime, 0);
            EXPECT_FALSE(e.second.directory);
        }
        if (e.second.name == "link-to-folder")
            EXPECT_FALSE(e.second.directory); // a link is not followed
        if (e.second.name == "mnt")
            EXPECT_TRUE(e.second.directory);
        // The mount point itself is listed as a folder, but nothing below it belongs to this
        // volume.
        EXPECT_NE(e.second.name, "inside-other-fs");
    }
}

// The walk's threads ask the cancel callback before every folder: there they
// tell which classes they run in.
TEST(VolumeEnumeration, BackgroundWalkThreadsRunInTheIdleClasses)
{
    volumetest::TreeFixture tree;
    ASSERT_TRUE(tree.isValid());
    tree.populate();
    auto volume = openVolume(QFile::decodeName(tree.root()), JournalMode::Inotify);
    ASSERT_TRUE(volume);
    constexpr int ioprioWhoProcess = 1;
    constexpr int ioprioClassIdle = 3;
    const long callerIo = ::syscall(SYS_ioprio_get, ioprioWhoProcess, 0);
    // Both readings are taken before any walk, as the values the calling thread must still have
    // after each round.
    const int callerPolicy = ::sched_getscheduler(0);

    for (const bool background : {false, true}) {
        // Atomic because several walk threads may be in the callback at the same time.
        std::atomic<int> idle{0};
        std::atomic<int> normal{0};
        EnumerateOptions options;
        options.threads = 2;
        options.background = background;
        options.cancelRequested = [&] {
            // On Linux a pid of 0 means the calling thread here, and likewise for ioprio_get
            // below. The reading is therefore of the walk thread that runs the callback, not of
            // the whole process.
            const bool idleCpu = ::sched_getscheduler(0) == SCHED_IDLE;
            const long io = ::syscall(SYS_ioprio_get, ioprioWhoProcess, 0);
            // The I/O class sits above the low 13 bits: class 3 with level 0 reads as 24576, and
            // 24576 >> 13 is 3. A failed call returns -1 and counts as not idle.
            const bool idleIo = io >= 0 && (io >> 13) == ioprioClassIdle;
            ++(idleCpu && idleIo ? idle : normal);
            return false;
        };
        Collector c;
        ASSERT_TRUE(volume->enumerate(options, c.sink(), nullptr));
        if (background) {
            // The first check proves the callback ran at all; without it, a zero count of normal
            // threads would mean nothing.
            EXPECT_GT(idle.load(), 0);
            EXPECT_EQ(normal.load(), 0);
        } else {
            EXPECT_EQ(idle.load(), 0);
            EXPECT_GT(normal.load(), 0);
        }
        // The caller, which runs the sink, keeps its classes.
        EXPECT_EQ(::sched_getscheduler(0), callerPolicy);
        EXPECT_EQ(::syscall(SYS_ioprio_get, ioprioWhoProcess, 0), callerIo);
    }
}

// A callback that asks to cancel at once makes enumerate return false, and a null error pointer is
// accepted there. Opening a folder that does not exist gives no handle and sets VolumeNotFound.
TEST(VolumeEnumeration, CancelAndMissingRoot)
{
    volumetest::TreeFixture tree;
    tree.populate();
    auto volume = openVolume(QFile::decodeName(tree.root()), JournalMode::Inotify);
    ASSERT_TRUE(volume);
    Collector c;
    EnumerateOptions options;
    options.cancelRequested = [] { return true; };
    EXPECT_FALSE(volume->enumerate(options, c.sink(), nullptr));

    int error = 0;
    EXPECT_FALSE(openVolume(QFile::decodeName(tree.path("no such folder")), JournalMode::Inotify, &error));
    EXPECT_EQ(error, VolumeNotFound);
}

TEST(VolumeEnumeration, FrnNumberingIsLosslessBeyond48Bits)
{
    // The translator is told that the root's inode is 2. Root and inode 5 then swap numbers, which
    // keeps the mapping one to one while RootFrn stays fixed.
    detail::FrnTranslator t(2);
    EXPECT_EQ(t.frnOfInode(2), RootFrn); // the root is 5
    EXPECT_EQ(t.frnOfInode(5), 2u);      // and inode 5 takes the root's number
    EXPECT_EQ(t.frnOfInode(12345), 12345u);

    // Cutting these to 48 bits would turn both into 7, so they need numbers from the synthetic
    // range instead.
    const std::uint64_t highA = (1ull << 50) + 7, highB = (2ull << 50) + 7; // equal low 48 bits
    // This inode fits in 48 bits but lies in the synthetic range itself. It has to be translated
    // as well, or it could collide with a number handed out for a large inode.
    const std::uint64_t inRange = detail::FrnTranslator::SyntheticBase + 3;
    const std::uint64_t a = t.frnOfInode(highA), b = t.frnOfInode(highB), c = t.frnOfInode(inRange);
    for (std::uint64_t frn : {a, b, c}) {
        EXPECT_LT(frn, 1ull << 48);
        EXPECT_GE(frn, detail::FrnTranslator::SyntheticBase);
    }
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(t.frnOfInode(highA), a); // stable

    // Hard links: one number per (folder, name), the first keeps the inode's.
    const std::uint64_t first = t.frnOfLink(777, 2, 100, "a", 1);
    const std::uint64_t second = t.frnOfLink(777, 2, 100, "b", 1);
    EXPECT_EQ(first, 777u);
    EXPECT_NE(second, first);
    EXPECT_EQ(t.frnOfLink(777, 2, 100, "b", 1), second);
    // After the rename, folder 200 and name "c" must find the number that folder 100 and name "b"
    // had, so a moved link keeps its identity.
    t.renameLink(100, "b", 200, "c");
    EXPECT_EQ(t.frnOfLink(777, 2, 200, "c", 1), second);
}

namespace {

// Reads in batches of up to 100 until a batch is empty or a read fails, moving *position past what
// was taken. A failure is not reported: the caller just gets the entries read so far.
std::vector<JournalEntry> readAll(VolumeHandle &volume, std::uint64_t *position, std::uint64_t id)
{
    std::vector<JournalEntry> all, part;
    std::uint64_t next = *position;
    int error = 0;
    while (volume.readJournal(*position, id, 100, &part, &next, &error) && !part.empty()) {
        all.insert(all.end(), part.begin(), part.end());
        *position = next;
    }
    *position = next;
    return all;
}

} // namespace

TEST(VolumeJournal, InotifyRecordsChangesAndRestartsAfterOverflow)
{
    volumetest::TreeFixture tree;
    volumetest::makeDir(tree.path("sub"));
    const QString root = QFile::decodeName(tree.root());
    auto volume = openVolume(root, JournalMode::Inotify);
    ASSERT_TRUE(volume);
    JournalData data;
    int error = 0;
    // Asked before any change is made, so data.nextUsn marks the point from which the later read
    // must see the whole sequence.
    ASSERT_TRUE(volume->queryJournal(&data, &error)) << error;
    EXPECT_NE(data.journalId, 0u);
    Collector c;
    ASSERT_TRUE(volume->enumerate({}, c.sink(), &error));
    // Taken from the listing and compared below with the journal's parentFrn: both must number
    // folders the same way, or changes could not be matched to listed entries.
    std::uint64_t subFrn = 0;
    for (const auto &e : c.byFrn)
        if (e.second.name == "sub")
            subFrn = e.first;

    // Each step is taken in before the next: the notifier reads an item's
    // metadata when it takes the change in, and a gone item is not created.
    ASSERT_TRUE(volumetest::writeBytes(tree.path("sub/new.txt"), "hello"));
    ASSERT_TRUE(settleJournal(root, 10000));
    ASSERT_EQ(::rename(tree.path("sub/new.txt").constData(), tree.path("renamed.txt").constData()), 0);
    ASSERT_TRUE(settleJournal(root, 10000));
    ASSERT_EQ(::unlink(tree.path("renamed.txt").constData()), 0);
    ASSERT_TRUE(settleJournal(root, 10000));

    std::uint64_t position = data.nextUsn;
    const std::vector<JournalEntry> entries = readAll(*volume, &position, data.journalId);
    bool created = false, renamedOld = false, renamedNew = false, deleted = false;
    for (const JournalEntry &e : entries) {
        if (e.name == "new.txt" && (e.reasons & JournalFileCreate)) {
            created = true;
            EXPECT_EQ(e.parentFrn, subFrn);
        }
        if (e.name == "new.txt" && (e.reasons & JournalRenameOldName))
            renamedOld = true;
        if (e.name == "renamed.txt" && (e.reasons & JournalRenameNewName)) {
            renamedNew = true;
            EXPECT_EQ(e.parentFrn, RootFrn);
        }
        if (e.name == "renamed.txt" && (e.reasons & JournalFileDelete))
            deleted = true;
    }
    EXPECT_TRUE(created);
    EXPECT_TRUE(renamedOld);
    EXPECT_TRUE(renamedNew);
    EXPECT_TRUE(deleted);

    // The reader stops while the kernel queue overflows: continuity is lost,
    // and a reader of the old journal id is told so.
    holdJournalReader(root, true);
    for (int i = 0; i < 20000; ++i)
        ::close(
            ::open(tree.path("sub/f" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    holdJournalReader(root, false);
    // Settling only makes sense once the reader has been released, since it is the reader that
    // notices the overflow and starts the new journal id.
    ASSERT_TRUE(settleJournal(root, 20000));
    JournalData after;
    ASSERT_TRUE(volume->queryJournal(&after, &error));
    EXPECT_NE(after.journalId, data.journalId);
    std::vector<JournalEntry> none;
    std::uint64_t next = 0;
    EXPECT_FALSE(volume->readJournal(position, data.journalId, 10, &none, &next, &error));
    EXPECT_EQ(error, JournalEntryDeleted);
}

TEST(VolumeJournal, KeepsItsNewestEntriesAndSaysWhenOlderOnesAreGone)
{
    volumetest::TreeFixture tree;
    struct stat st;
    ASSERT_EQ(::stat(tree.root().constData(), &st), 0);
    // Built without a volume handle, so that append can fill the journal with known entries and no
    // files need to be created.
    detail::TreeJournal journal(tree.root().toStdString(), st.st_dev, st.st_ino);
    int error = 0;
    ASSERT_TRUE(journal.start(JournalMode::Inotify, &error)) << error;
    JournalData data;
    ASSERT_TRUE(journal.query(&data, &error));

    const std::size_t extra = 10;
    // Ten entries more than fit: f0 to f9 drop out and f10 becomes the oldest. Each entry takes
    // one USN, so the lowest valid one moves up by exactly ten.
    for (std::size_t i = 0; i < JournalCapacity + extra; ++i) {
        JournalEntry e;
        e.frn = 100 + i;
        e.parentFrn = RootFrn;
        e.reasons = JournalFileCreate;
        e.name = "f" + std::to_string(i);
        journal.append(std::move(e));
    }
    JournalData full;
    ASSERT_TRUE(journal.query(&full, &error));
    EXPECT_EQ(full.journalId, data.journalId) << "trimming keeps continuity for readers that kept up";
    EXPECT_EQ(full.lowestValidUsn, data.nextUsn + extra);
    EXPECT_EQ(full.nextUsn, data.nextUsn + JournalCapacity + extra);

    std::vector<JournalEntry> entries;
    std::uint64_t next = 0;
    EXPECT_FALSE(journal.read(data.nextUsn, data.journalId, 10, &entries, &next, &error));
    EXPECT_EQ(error, JournalEntryDeleted) << "a reader that fell behind reads afresh";
    // The lowest valid USN is itself still readable. Ten entries from there leave next ten higher,
    // at the first entry not yet read.
    ASSERT_TRUE(journal.read(full.lowestValidUsn, data.journalId, 10, &entries, &next, &error));
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front().name, "f" + std::to_string(extra));
    EXPECT_EQ(next, full.lowestValidUsn + 10);
}

namespace {

// Inotify watches this process holds: one "inotify wd:" line per watch in
// the fdinfo of every inotify descriptor.
int inotifyWatches()
{
    int watches = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is needed because many descriptor links point to sockets, pipes or anonymous inodes,
    // which QDir otherwise leaves out.
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof(target) - 1);
        // readlink adds no zero byte, so the length comes from n. A descriptor closed since the
        // listing gives -1 and is skipped.
        if (n <= 0 || QByteArray(target, int(n)) != "anon_inode:inotify")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (info.open(QIODevice::ReadOnly))
            watches += info.readAll().count("inotify wd:");
    }
    return watches;
}

} // namespace

// A journal stopped at the watch limit gives back the watches it placed:
// they count against the user's limit for every program of the user.
TEST(VolumeJournal, AtTheWatchLimitTheWatchesAreGivenBack)
{
    volumetest::TreeFixture tree;
    volumetest::makeDir(tree.path("a"));
    volumetest::makeDir(tree.path("b"));
    volumetest::makeDir(tree.path("c"));
    const QString root = QFile::decodeName(tree.root());
    auto volume = openVolume(root, JournalMode::Inotify);
    ASSERT_TRUE(volume);
    JournalData data;
    int error = 0;
    ASSERT_TRUE(volume->queryJournal(&data, &error)) << error;
    // The baseline is taken with the journal already running, so watches held before the walk are
    // not mistaken for leftovers.
    const int before = inotifyWatches();
    // The root and its three subfolders need four watches, so a limit of two is hit during the
    // walk.
    setInotifyWatchLimit(2);
    Collector c;
    EnumerateOptions options;
    options.threads = 1;
    // Running out of watches does not fail the listing. Only the journal goes down, as the checks
    // after it show.
    ASSERT_TRUE(volume->enumerate(options, c.sink(), &error));
    setInotifyWatchLimit(0);
    EXPECT_TRUE(volume->watchLimitReached());
    EXPECT_FALSE(volume->queryJournal(&data, &error));
    EXPECT_EQ(error, JournalNotActive);
    // The reader gives them back when it wakes, before it reads events.
    ASSERT_TRUE(settleJournal(root, 10000));
    EXPECT_EQ(inotifyWatches(), before);
}
