// The volume reader and the catch-up over a real folder tree and the real
// notifiers: after every change the catalogue lists what find lists.

#include "search/engine/Database.h"
#include "search/engine/Indexer.h"

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"
#include "tests/support/VolumeTreeFixture.h"

#include "FakeVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

using namespace platform;

namespace {

// The letter under which the tree is indexed; livePaths and replaceVolume must be given the same
// one.
constexpr std::uint8_t Slot = 'R';

// The reference list. It is compared with livePaths element by element and handed to
// set_difference, so both must be sorted in the same way.
std::vector<std::string> findList(const QByteArray &root)
{
    std::vector<std::string> out;
    for (const QByteArray &p : volumetest::findPaths(root))
        out.push_back(p.toStdString());
    return out;
}

// Runs each test once per notifier. SetUp brings tree and catalogue into agreement; a test then
// changes the tree, calls follow() and compares again. Both members carry on through the whole
// test, so each follow() builds on the state the previous one left in db.
class VolumeFollow : public ::testing::TestWithParam<JournalMode>
{
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, while TearDown still runs; it does not touch
        // tree, which is still null at this point.
        if (GetParam() == JournalMode::Fanotify && !fanotifyAvailable())
            GTEST_SKIP() << "fanotify needs privileges this process does not have";
        tree = std::make_unique<volumetest::TreeFixture>(GetParam() == JournalMode::Fanotify);
        ASSERT_TRUE(tree->isValid());
        tree->populate();
        // The mode must be set before indexing, because indexTree stores the journal id that
        // following later depends on.
        setDefaultJournalMode(GetParam());
        seek::Indexer indexer(&db);
        seek::IndexOptions options;
        options.threads = 4;
        ASSERT_TRUE(indexer.indexTree(Slot, tree->root().toStdString(), options, {}));
        // follow() addresses the volume as volumes[0], so there must be exactly one.
        ASSERT_EQ(db.volumes.size(), 1u);
        ASSERT_NE(db.volumes[0].journalId, 0u);
        // Starting from equal lists means that a later difference comes from the step just taken.
        ASSERT_EQ(enginetest::livePaths(db, Slot), findList(tree->root()));
    }
    // The mode is a global default and would otherwise carry over into tests that run after this
    // one.
    void TearDown() override { setDefaultJournalMode(JournalMode::Automatic); }

    // Takes in what the notifier saw and applies it.
    bool follow(bool *rebuild = nullptr)
    {
        // Settling comes first, since changes still on their way would be missing from what is
        // applied next. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(settleJournal(QFile::decodeName(tree->root()), 20000));
        seek::Indexer indexer(&db);
        bool changed = false, r = false;
        const bool ok = indexer.applyUsnChanges(tree->root().toStdString(), &db.volumes[0], &changed, &r, {});
        if (rebuild)
            *rebuild = r;
        return ok;
    }

    // Scans all records for the path. Tombstones are skipped, as a deleted record may still carry
    // the same path as a live one. A path that is not found gives the largest value, which fails
    // the size checks.
    std::uint64_t sizeOf(const QByteArray &relative)
    {
        const std::string path = tree->path(relative).toStdString();
        for (std::uint32_t id = 0; id < db.records.size(); ++id)
            if (!db.records[id].isTombstone() && db.recordPath(id) == path)
                return db.records[id].size;
        return ~0ull;
    }

    seek::Database db;
    std::unique_ptr<volumetest::TreeFixture> tree;
};

// What the catalogue has that find does not ("+") and the other way ("-").
std::string difference(const std::vector<std::string> &catalogue, const std::vector<std::string> &reference)
{
    std::string out;
    std::vector<std::string> extra, missing;
    // Both lists must be sorted. An empty result means that they agree.
    std::set_difference(catalogue.begin(), catalogue.end(), reference.begin(), reference.end(),
                        std::back_inserter(extra));
    std::set_difference(reference.begin(), reference.end(), catalogue.begin(), catalogue.end(),
                        std::back_inserter(missing));
    for (const std::string &p : extra)
        out += "+ " + p + "\n";
    for (const std::string &p : missing)
        out += "- " + p + "\n";
    // In a sorted list equal paths are neighbours. A path listed twice in the catalogue and once
    // on disk already shows up as "+"; this line says why.
    if (std::adjacent_find(catalogue.begin(), catalogue.end()) != catalogue.end())
        out += "duplicate paths\n";
    return out;
}

// rename replaces an existing target file in one step and works only within one file system, so
// the outside folder must be on the same one as the tree.
bool moveItem(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

TEST_P(VolumeFollow, CatalogueFollowsTheTree)
{
    using volumetest::writeBytes;
    const QByteArray outside = tree->outside();
    struct Step
    {
        const char *what;
        std::function<void()> act;
    };
    // The steps run in this order on one tree, and many need what an earlier one left: the rename
    // needs the created file, the links need doc.txt, and the move out needs the folder moved in.
    const std::vector<Step> steps = {
        {"create", [&] { writeBytes(tree->path("docs/new file.txt"), "new"); }},
        {"delete", [&] { ::unlink(tree->path("docs/report 2024.txt").constData()); }},
        {"rename", [&] { moveItem(tree->path("docs/new file.txt"), tree->path("docs/renamed.txt")); }},
        {"two files",
         [&] {
             // The different sizes, 4 bytes and 1, show after the rename whether b.txt has taken
             // over the record of a.txt.
             writeBytes(tree->path("a.txt"), "aaaa");
             writeBytes(tree->path("b.txt"), "b");
         }},
        {"rename over an existing file", [&] { moveItem(tree->path("a.txt"), tree->path("b.txt")); }},
        {"document", [&] { writeBytes(tree->path("doc.txt"), "first"); }},
        {"save through a temporary file",
         [&] {
             // Many programs save this way: the new content arrives under another name and then
             // replaces the old file.
             writeBytes(tree->path("doc.txt.tmp"), "second version");
             moveItem(tree->path("doc.txt.tmp"), tree->path("doc.txt"));
         }},
        {"append", [&] { volumetest::appendBytes(tree->path("doc.txt"), " and more"); }},
        {"hard link to a known file",
         [&] {
             // A failed ASSERT leaves only this lambda; the loop still goes on to follow().
             ASSERT_EQ(::link(tree->path("doc.txt").constData(), tree->path("docs/doc link.txt").constData()), 0);
         }},
        {"append to the first name of a linked file",
         [&] { volumetest::appendBytes(tree->path("doc.txt"), "?"); }},
        {"first name of a linked file removed", [&] { ::unlink(tree->path("doc.txt").constData()); }},
        {"append to the name left", [&] { volumetest::appendBytes(tree->path("docs/doc link.txt"), "!"); }},
        {"new folder filled at once",
         [&] {
             // An inotify watch covers a single folder, so the inner folder and its file can exist
             // before a watch is in place. Their events may never come, and the content must still
             // be found.
             volumetest::makeDir(tree->path("fresh"));
             volumetest::makeDir(tree->path("fresh/inner"));
             writeBytes(tree->path("fresh/inner/deep.txt"), "d");
         }},
        {"folder moved in",
         [&] {
             // The folder is filled outside and arrives in a single rename. Its files cause no
             // events of their own inside the tree, so they have to be read from the folder.
             volumetest::makeDir(outside + "/moved");
             volumetest::makeDir(outside + "/moved/sub");
             writeBytes(outside + "/moved/m1.txt", "1");
             writeBytes(outside + "/moved/sub/m2.txt", "2");
             moveItem(outside + "/moved", tree->path("moved"));
         }},
        {"folder renamed", [&] { moveItem(tree->path("deep"), tree->path("deeper")); }},
        {"folder moved out", [&] { moveItem(tree->path("moved"), outside + "/moved-away"); }},
        {"folder deleted",
         [&] {
             ::unlink(tree->path("fresh/inner/deep.txt").constData());
             ::rmdir(tree->path("fresh/inner").constData());
             ::rmdir(tree->path("fresh").constData());
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        bool rebuild = false;
        // Stops at the first failure, since later steps would start from a wrong catalogue.
        ASSERT_TRUE(follow(&rebuild));
        // Changes this small must be applied one by one; asking for a rebuild would hide a case
        // that is not handled.
        EXPECT_FALSE(rebuild);
        EXPECT_EQ(difference(enginetest::livePaths(db, Slot), findList(tree->root())), "");
        // The size checks are chosen by the step's text, so rewording a step above silently drops
        // its check. "second version" has 14 bytes, and " and more" adds 9 to make 23.
        if (std::string(step.what) == "save through a temporary file")
            EXPECT_EQ(sizeOf("doc.txt"), 14u);
        if (std::string(step.what) == "append")
            EXPECT_EQ(sizeOf("doc.txt"), 23u);
        // The file has two names by now; the change is checked under the name it was written
        // through, 23 + 1.
        if (std::string(step.what) == "append to the first name of a linked file")
            EXPECT_EQ(sizeOf("doc.txt"), 24u);
        // doc.txt is gone, but its content lives on under the second name: 24 + 1.
        if (std::string(step.what) == "append to the name left")
            EXPECT_EQ(sizeOf("docs/doc link.txt"), 25u);
        if (std::string(step.what) == "rename over an existing file")
            EXPECT_EQ(sizeOf("b.txt"), 4u);
    }
}

// The notifier reads one event at a time here, so the two halves of every
// move come with two reads.
TEST_P(VolumeFollow, MovesSplitOverTwoReadsKeepTheirContent)
{
    if (GetParam() != JournalMode::Inotify)
        GTEST_SKIP() << "fanotify reports a move as one event";
    using volumetest::makeDir;
    using volumetest::writeBytes;
    makeDir(tree->path("mv1"));
    makeDir(tree->path("mv1/sub"));
    writeBytes(tree->path("mv1/sub/x.txt"), "x");
    writeBytes(tree->path("f1.txt"), "f");
    // Takes in the preparations first, so that the moves are the only changes left for the small
    // reads.
    ASSERT_TRUE(follow());

    // An inotify event has a 16-byte header and a padded name. With the short names used here it
    // takes 32 bytes, so a second one does not fit into 48.
    setJournalReadSize(48); // one event with a name of up to 16 bytes
    ASSERT_TRUE(moveItem(tree->path("mv1"), tree->path("mv2")));
    // The target lies in the folder that was just renamed, so this move can be placed only once
    // mv2 is known.
    ASSERT_TRUE(moveItem(tree->path("f1.txt"), tree->path("mv2/f2.txt")));
    bool rebuild = false;
    const bool followed = follow(&rebuild);
    // Reset before the assertions, so that a failure does not leave the small size behind for
    // other tests.
    setJournalReadSize(0);
    ASSERT_TRUE(followed);
    EXPECT_FALSE(rebuild);
    EXPECT_EQ(difference(enginetest::livePaths(db, Slot), findList(tree->root())), "");
}

TEST_P(VolumeFollow, QueueOverflowAsksForARebuild)
{
    const QString root = QFile::decodeName(tree->root());
    // With the reader held, events pile up in the kernel. The 20000 new files exceed the usual
    // limit of 16384 queued events, so some are lost.
    holdJournalReader(root, true);
    for (int i = 0; i < 20000; ++i)
        ::close(::open(tree->path("docs/f" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC,
                       0644));
    holdJournalReader(root, false);
    bool rebuild = false;
    // Lost events cannot be made up for by applying the rest, so following must fail and ask for a
    // rebuild.
    EXPECT_FALSE(follow(&rebuild));
    EXPECT_TRUE(rebuild);

    // The fresh read that follows is complete and followed again.
    seek::Database scratch;
    // The new read goes into a separate database, and the old catalogue stays complete until the
    // swap.
    seek::Indexer indexer(&scratch);
    ASSERT_TRUE(indexer.indexTree(Slot, tree->root().toStdString(), {}, {}));
    {
        // The swap is made under the catalogue mutex; the block releases it before the catalogue
        // is read again.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        ASSERT_TRUE(db.replaceVolume(Slot, scratch));
    }
    EXPECT_EQ(enginetest::livePaths(db, Slot).size(), findList(tree->root()).size());
    volumetest::writeBytes(tree->path("after.txt"), "x");
    // Shows that the swap also brought over the new journal state, so following resumes from the
    // fresh read.
    ASSERT_TRUE(follow(&rebuild));
    EXPECT_EQ(difference(enginetest::livePaths(db, Slot), findList(tree->root())), "");
}

// The returned names become part of the test names, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Notifiers, VolumeFollow, ::testing::Values(JournalMode::Inotify, JournalMode::Fanotify),
                         [](const ::testing::TestParamInfo<JournalMode> &info) {
                             return info.param == JournalMode::Inotify ? "Inotify" : "Fanotify";
                         });
