/*
 * Runs queries through the engine on generated catalogues and compares the ids, including their
 * order, with a test of one record after another. The catalogue sizes lie on both sides of the
 * points where the engine changes its number of threads, with and without the sorted name index.
 * Further tests fix the candidates offered by each plan, the effect of limits, the cancelling of a
 * running search, and the case rule for letters outside ASCII. Engine runs are started without the
 * catalogue lock, while the reference scan is made with it held.
 */
#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <QThread>
#include <gtest/gtest.h>

#include "SearchTestCatalogue.h"
#include "search/engine/MatchCandidate.h"
#include "search/engine/MatchContext.h"
#include "search/engine/PathResolver.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/SearchRunState.h"

using namespace seek;

namespace {

// Names drawn from fragments that exercise case folding, UTF-8 and extensions.
const char *const kFragments[] = {"a",        "b",        "c",       "A", "B", "ab",           "re",
                                  "Re",       "x",        "_",       " ", "-", "\xE6\x96\x87", "\xE4\xBB\xB6",
                                  "\xC3\x84", "\xC3\xA4", "\xC3\xA9"};
// Includes no extension, a lone dot, two dots in a row of parts, and one extension in both cases,
// so that "ext:" and "*." queries meet their edge cases.
const char *const kExtensions[] = {"", ".jpg", ".JPG", ".png", ".txt", ".tar.gz", ".", ".pdf"};

// Builds a catalogue that depends only on the arguments. The records get the ids 0 to records - 1,
// as the folders made by addDir take no record id. `removeEvery` of 0 removes nothing.
void fillCatalogue(Database &cat, uint32_t records, uint32_t seed, uint32_t removeEvery = 0)
{
    std::mt19937 rng(seed);
    const uint32_t root = querytest::addMountedRoot(cat);
    std::vector<uint32_t> dirs{root};
    const char *const dirNames[] = {"d1", "d2", "Docs", "\xE6\x96\x87\xE4\xBB\xB6"};
    // Names twelve folders from four stems and a number: d10, d20, Docs0 and so on, then d11. Each
    // goes below a folder made earlier, so the paths differ in depth.
    for (int i = 0; i < 12; ++i)
        dirs.push_back(querytest::addDir(cat, dirs[rng() % dirs.size()], dirNames[i % 4] + std::to_string(i / 4)));
    for (uint32_t i = 0; i < records; ++i) {
        std::string name;
        const int parts = 1 + int(rng() % 4);
        for (int k = 0; k < parts; ++k)
            name += kFragments[rng() % (sizeof(kFragments) / sizeof(kFragments[0]))];
        // About one record in ten is a folder. It gets no extension and size 0, and no other
        // record is placed in it.
        const bool folder = rng() % 10 == 0;
        if (!folder)
            name += kExtensions[rng() % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
        querytest::addRec(cat, dirs[rng() % dirs.size()], name, folder, folder ? 0 : rng() % 1000, rng() % 3);
    }
    if (removeEvery) {
        // With 97 this removes ids 0, 97, 194 and so on, so the very first record is among the
        // removed ones.
        for (uint32_t id = 0; id < records; id += removeEvery)
            cat.removeRecord(id);
    }
}

// Joins one to three terms with spaces. A term may be negated or have an alternative after "|",
// and the whole text so far may be put in angle brackets, as in "<a !*.jpg|b> x". The atoms
// include an expression that does not parse, "regex:(", for which the engine and the reference
// must still agree.
std::string randomQuery(std::mt19937 &rng)
{
    const char *const atoms[] = {"a",
                                 "ab",
                                 "RE",
                                 "re",
                                 "\xE6\x96\x87",
                                 "\xE6\x96\x87\xE4\xBB\xB6",
                                 "\xC3\x84",
                                 "\xC3\xA4",
                                 "*.jpg",
                                 "*.JPG",
                                 "ext:jpg",
                                 "ext:jpg;png",
                                 "ext:",
                                 "ext:gz",
                                 "a*",
                                 "ab*",
                                 "A*b*",
                                 "*ab*",
                                 "*re*",
                                 "a?c",
                                 "?",
                                 "*",
                                 "re*.pdf",
                                 "file:",
                                 "folder:",
                                 "folder:a",
                                 "file:*.txt",
                                 "regex:^a",
                                 "regex:b$",
                                 "regex:(",
                                 "regex:a.c",
                                 "regex:^re.*\\.pdf$",
                                 "/d1",
                                 "path:docs",
                                 "d2*/*a*",
                                 "\"a b\"",
                                 "b",
                                 "x",
                                 "\xE6\x96\x87*",
                                 "*\xC3\xA4*"};
    const size_t n = sizeof(atoms) / sizeof(atoms[0]);
    auto atom = [&] {
        std::string s = rng() % 6 == 0 ? "!" : "";
        return s + atoms[rng() % n];
    };
    std::string q;
    const int groups = 1 + int(rng() % 3);
    for (int g = 0; g < groups; ++g) {
        if (g)
            q += ' ';
        q += atom();
        if (rng() % 4 == 0)
            q += "|" + atom();
        if (rng() % 8 == 0)
            q = "<" + q + ">";
    }
    return q;
}

// Every live record tested on its own, ordered the way the engine offers
// candidates: name order for index plans, ascending ids for bucket and
// linear plans.
std::vector<uint32_t> bruteForce(Database &cat, const QueryNode &query, const std::vector<std::string> &roots)
{
    PathResolver resolver(&cat);
    // Built once for the query and shared by the test of every record.
    const MatchContext context(query);
    std::vector<uint32_t> order;
    bool idOrder = true;
    // The plan is consulted only to learn the order of the candidates. Which records match is
    // decided one by one below, so an error in a plan's range or bucket cannot hide here.
    if (cat.searchIndexUsable()) {
        const QueryPlan plan = planQuery(cat, query);
        if (!plan.bucket) {
            order = cat.nameIndex.nameOrder;
            idOrder = false;
        }
    }
    if (idOrder) {
        for (uint32_t id = 0; id < cat.records.size(); ++id)
            order.push_back(id);
    }
    std::vector<uint32_t> hits;
    for (uint32_t id : order) {
        const FileRecord &rec = cat.records[id];
        // In id order the removed records are still in the list, so they have to be skipped here.
        if (rec.isTombstone() || !isUnderAnyRoot(resolver, id, roots))
            continue;
        MatchCandidate candidate(rec, id, &resolver);
        if (QueryNode::matches(query, candidate, context))
            hits.push_back(id);
    }
    return hits;
}

// hardware_concurrency may return 0 when the number is not known, which counts as one thread. More
// than eight are not expected on any machine.
size_t expectedThreads()
{
    return std::min(std::max(1u, std::thread::hardware_concurrency()), 8u);
}

} // namespace

// Runs fixed and random queries just below and just at 5000 and 50000 records, where the number of
// threads changes, so that splitting the work cannot change the result or its order.
TEST(QueryEngine, AgreesWithBruteForceAtTheThreadThresholds)
{
    const struct
    {
        uint32_t records;
        bool index;
    } sizes[] = {{4999, true}, {5000, true}, {49999, true}, {50000, true}, {50000, false}, {5000, false}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << "case " << &size - sizes);
        Database cat;
        // Only the catalogues without an index have records removed.
        fillCatalogue(cat, size.records, size.records, size.index ? 0 : 97);
        if (size.index)
            ASSERT_TRUE(cat.tryEnsureSearchIndex(true));
        std::mt19937 rng(size.records * 7 + size.index);
        const char *const fixed[] = {
            "ext:jpg;png", "ext:jpg;JPG;gz", "*.jpg",   "re",       "*ab*", "ab*", "regex:^a", "\xE6\x96\x87",
            "a*c",         "re *b*",         "folder:", "ext:jpg;", "*"};
        const int fixedCount = int(sizeof(fixed) / sizeof(fixed[0]));
        // The 13 fixed queries come first and 40 random ones follow, for each catalogue.
        for (int round = 0; round < 40 + fixedCount; ++round) {
            const std::string text = round < fixedCount ? fixed[round] : randomQuery(rng);
            const QueryNode query = parseQuery(text);
            std::vector<std::string> roots;
            // Limits rounds 3, 10, 17 and so on to two folders, so that both fixed and random
            // queries are also tried with roots.
            if (round % 7 == 3)
                roots = {cat.folderPath(3), cat.folderPath(8)};
            SearchOptions options;
            options.roots = roots;
            const SearchResult result = QueryEngine::runExclusive(cat, query, options);
            {
                // Taken only after the run has returned. The reference reads the records and the
                // name order directly and needs them to stay as they are.
                std::lock_guard<std::mutex> lock(cat.catalogueMutex);
                EXPECT_EQ(result.ids, bruteForce(cat, query, roots))
                    << "query «" << text << "» over " << size.records << " records, index " << size.index;
            }
            EXPECT_FALSE(result.cancelled);
            EXPECT_FALSE(result.truncated);
            EXPECT_EQ(result.matchCount, result.ids.size());
        }
    }
}

// A substring is looked for across the name arenas rather than name by name:
// a match must lie inside one record's name, never in a folder name stored
// between two records, never across two neighbouring names, and arenas
// after the first must be read as well.
TEST(QueryEngine, SubstringScanOfTheArenasKeepsToRecordNames)
{
    // 3000 names are a small case, while 130000 are enough to fill more than one arena, which the
    // assertion on the chunks below confirms.
    for (uint32_t count : {3000u, 130000u}) {
        for (bool index : {false, true}) {
            SCOPED_TRACE(testing::Message() << index);
            Database cat;
            std::mt19937 rng(count + index);
            const uint32_t root = querytest::addMountedRoot(cat);
            std::vector<uint32_t> dirs{root};
            for (uint32_t i = 0; i < count; ++i) {
                if (i % 50 == 0) // a folder name that holds the needle
                    dirs.push_back(
                        querytest::addDir(cat, dirs[rng() % dirs.size()], "zzq-folder-" + std::to_string(i)));
                std::string name = "file-" + std::to_string(rng() % 100000);
                // Puts the needle at the start, at the end or inside, in differing case. Cases 3
                // and 4 split it over two names: "file-1zz" followed by "qfile-2" holds "zzq"
                // across the border, and neither name may be found for it.
                switch (rng() % 8) {
                case 0: name = "ZzQ" + name; break;                 // at the start, other case
                case 1: name += "zzq"; break;                       // at the end
                case 2: name.insert(name.size() / 2, "zZq"); break; // inside
                case 3: name += "zz"; break;                        // "q" starts the next name
                case 4: name = "q" + name; break;
                case 5: name = ""; break; // no name at all
                default: break;
                }
                querytest::addRec(cat, dirs[rng() % dirs.size()], name);
            }
            // The names of removed records may still lie in the arenas, so a hit there must not
            // bring the record back.
            for (uint32_t id = 7; id < count; id += 31)
                cat.removeRecord(id);
            ASSERT_GT(cat.names.chunks().size(), count > 100000 ? 1u : 0u);
            if (index)
                ASSERT_TRUE(cat.tryEnsureSearchIndex(true));
            // Substrings alone, and with other terms that are tested only
            // on the records whose names hold the text.
            for (const char *text : {"zzq", "ZZQ", "file-1", "q", "zzq file*", "*zzq* !file-1",
                                     "regex:zzq.*[0-9]$", "regex:^file-[0-9]+zzq$ file-", "zzq|file-2"}) {
                for (bool withRoots : {false, true}) {
                    std::vector<std::string> roots;
                    if (withRoots)
                        roots = {cat.folderPath(dirs[1]), cat.folderPath(dirs[dirs.size() / 2])};
                    SearchOptions options;
                    options.roots = roots;
                    const QueryNode query = parseQuery(text);
                    const SearchResult result = QueryEngine::runExclusive(cat, query, options);
                    std::lock_guard<std::mutex> lock(cat.catalogueMutex);
                    const std::vector<uint32_t> expected = bruteForce(cat, query, roots);
                    EXPECT_EQ(result.ids, expected) << "«" << text << "» over " << count << " records, index "
                                                    << index << ", roots " << withRoots;
                    // Makes sure the comparison is not one of two empty lists: more than 15 hits
                    // are needed for 3000 records and more than 650 for 130000. With roots the
                    // number depends on the folders picked, so it is not checked.
                    if (!withRoots)
                        EXPECT_GT(expected.size(), count / 200) << text;
                }
            }
        }
    }
}

// Hits far apart in the arenas (hundreds of records between two), or none
// at all, or only near the end of the name order: the record that holds a
// match is still the one found, and a limit still keeps the first hits in
// name order.
TEST(QueryEngine, SubstringScanOfTheArenasFindsHitsFarApart)
{
    const struct
    {
        // Zero means that no name holds it. At 4099 only 21 of the 90000 names do, before
        // removals.
        uint32_t every; // one name in `every` holds the needle
        uint32_t removeEvery;
    } cases[] = {{3, 0}, {47, 0}, {49, 13}, {300, 0}, {4099, 7}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "one in " << c.every << ", removed one in " << c.removeEvery);
        Database cat;
        const uint32_t root = querytest::addMountedRoot(cat);
        std::mt19937 rng(c.every);
        for (uint32_t i = 0; i < 90000; ++i) {
            std::string name = "n" + std::to_string(rng() % 1000000);
            // The needle goes into the last name of each group, so for 4099 the first hit is id
            // 4098. It is never appended at the very end of the name, and its case changes with
            // the parity of the id.
            if (c.every && i % c.every == c.every - 1)
                name.insert(rng() % name.size(), i % 2 ? "QuaR" : "quar");
            querytest::addRec(cat, root, name);
        }
        if (c.removeEvery) {
            for (uint32_t id = 5; id < 90000; id += c.removeEvery)
                cat.removeRecord(id);
        }
        ASSERT_TRUE(cat.tryEnsureSearchIndex(true));
        // Zero means no limit, 1 stops at the first hit, and 500 cuts the dense cases but not the
        // sparse ones.
        for (int limit : {0, 1, 500}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit);
            const QueryNode query = parseQuery("quar");
            SearchOptions options;
            options.limit = limit;
            const SearchResult result = QueryEngine::runExclusive(cat, query, options);
            std::lock_guard<std::mutex> lock(cat.catalogueMutex);
            std::vector<uint32_t> expected = bruteForce(cat, query, {});
            // Cuts the full reference list, so a limited run has to return the front of the name
            // order and not just any 500 hits.
            if (limit > 0 && expected.size() > size_t(limit))
                expected.resize(size_t(limit));
            EXPECT_EQ(result.ids, expected);
        }
    }
}

TEST(QueryEngine, ThreadCountFollowsCandidateThresholds)
{
    // An expression goes parallel from 50000 candidates and a single text term from 5000. Two
    // terms, "ab b", remain on one thread at 5000.
    const struct
    {
        uint32_t records;
        const char *query;
        size_t threads;
    } cases[] = {
        {49999, "regex:x", 1},           {50000, "regex:x", expectedThreads()}, {4999, "ab", 1},
        {5000, "ab", expectedThreads()}, {5000, "*ab*", expectedThreads()},     {5000, "ab b", 1},
    };
    for (const auto &c : cases) {
        Database cat;
        fillCatalogue(cat, c.records, 3);
        cat.tryEnsureSearchIndex(true);
        const SearchResult r = QueryEngine::runExclusive(cat, parseQuery(c.query), {});
        EXPECT_EQ(r.threads, c.threads) << c.query << " over " << c.records;
        // None of these queries narrows the candidates by a prefix or an extension, so every
        // record is offered.
        EXPECT_EQ(r.candidates, c.records);
    }
}

TEST(QueryEngine, PlansUsePrefixRangesAndBuckets)
{
    Database cat;
    const uint32_t root = querytest::addMountedRoot(cat);
    // Records get their ids in the order they are added: ABCdir is 0, abc1.jpg is 1, xabc.jpg is
    // 2. The literal 2 in the table below is xabc.jpg, whose id is not kept in a variable.
    const uint32_t abcDir = querytest::addRec(cat, root, "ABCdir", true);
    const uint32_t abc1 = querytest::addRec(cat, root, "abc1.jpg");
    querytest::addRec(cat, root, "xabc.jpg");
    const uint32_t abc2 = querytest::addRec(cat, root, "Abc2.png");
    querytest::addRec(cat, root, "other.txt");
    const uint32_t ac = querytest::addRec(cat, root, "aXc");
    ASSERT_TRUE(cat.tryEnsureSearchIndex(true));

    const struct
    {
        const char *query;
        std::vector<uint32_t> ids;
        // How many records the plan offered for testing, not how many matched. "a*c" is offered
        // the four names that begin with "a" in either case and finds one.
        uint64_t candidates;
    } cases[] = {
        {"abc*", {abcDir, abc1, abc2}, 3}, // directories first, then files, by name
        {"a*c", {ac}, 4},                  // prefix "a", whole query checked
        {"*.jpg", {abc1, 2}, 2},           // the jpg bucket, in id order
        {"ext:jpg", {abc1, 2}, 2},
        {"ext:jpg;png", {abc1, abc2, 2}, 6}, // an Or scans the whole name order
        {"abc* !*.png", {abcDir, abc1}, 6},  // a Not also scans everything
    };
    for (const auto &c : cases) {
        const SearchResult r = QueryEngine::runExclusive(cat, parseQuery(c.query), {});
        EXPECT_EQ(r.ids, c.ids) << c.query;
        EXPECT_EQ(r.candidates, c.candidates) << c.query;
    }
    EXPECT_TRUE(cat.nameIndex.hasExtensionBucket("jpg", 3));
    EXPECT_TRUE(cat.nameIndex.hasExtensionBucket("png", 3)); // the Or of extensions reads the buckets
}

TEST(QueryEngine, LimitsCancelAndEmptyCatalogue)
{
    Database empty;
    SearchResult r = QueryEngine::runExclusive(empty, parseQuery("a"), {});
    EXPECT_TRUE(r.ids.empty());
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.truncated);

    Database cat;
    const uint32_t root = querytest::addMountedRoot(cat);
    // The first 200000 records match and the last 100000 do not, so a limit of 200000 is met
    // exactly by the matches.
    for (int i = 0; i < 300000; ++i)
        querytest::addRec(cat, root, i < 200000 ? "match" : "zzz");
    SearchOptions options;
    options.limit = 200000;
    r = QueryEngine::runExclusive(cat, parseQuery("*"), options);
    EXPECT_EQ(r.ids.size(), 200000u);
    EXPECT_TRUE(r.truncated);
    // No further match exists, but the run stops at the limit without looking at the rest.
    // `truncated` therefore means that candidates were left, not that hits are known to be
    // missing.
    r = QueryEngine::runExclusive(cat, parseQuery("match"), options);
    EXPECT_EQ(r.ids.size(), 200000u);
    EXPECT_TRUE(r.truncated) << "the limit was reached with candidates left";

    // Here the limit is reached on the very last candidate. Nothing is left untested, so the
    // result counts as complete.
    Database exact;
    const uint32_t r2 = querytest::addMountedRoot(exact);
    for (int i = 0; i < 200000; ++i)
        querytest::addRec(exact, r2, "m");
    r = QueryEngine::runExclusive(exact, parseQuery("m"), options);
    EXPECT_EQ(r.ids.size(), 200000u);
    EXPECT_FALSE(r.truncated);

    // Set before the run begins, so execute must notice it without producing a single hit. This
    // flag belongs to the caller and is passed in the options.
    std::atomic<bool> cancel{true};
    SearchOptions cancelled;
    cancelled.cancel = &cancel;
    r = QueryEngine::execute(cat, parseQuery("match"), cancelled);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_EQ(r.epoch, 0u);
}

TEST(QueryEngine, CancelStopsAPathologicalExpressionMidScan)
{
    // Each name makes the expression backtrack for a long time; the whole
    // scan would take far longer than any test run.
    // On one thread, and on several (above the parallel-scan threshold).
    for (int count : {3000, 60000}) {
        SCOPED_TRACE(count);
        Database cat;
        const uint32_t root = querytest::addMountedRoot(cat);
        // The 28 letters can be split among the nested repeats in about 2 to the power 27 ways,
        // and the "!" at the end makes every one of them fail.
        for (int i = 0; i < count; ++i)
            querytest::addRec(cat, root, std::string(28, 'a') + "!");
        SearchResult result;
        std::thread search([&] { result = QueryEngine::runExclusive(cat, parseQuery("regex:^(a+)+$"), {}); });
        // A cancel asked for before the run has begun would not test stopping it, so the test
        // waits until the run reports itself.
        while (!SearchRunState::instance().isRunning())
            QThread::msleep(1);
        // Gives the run time to get into the matching itself, so the cancel has to act in the
        // middle of an expression.
        QThread::msleep(50);
        SearchRunState::instance().requestCancel();
        // `result` is written by the other thread and may be read only after the join.
        search.join();
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(result.ids.empty());
        // Shows that the larger count really went the parallel way and the smaller one did not.
        EXPECT_EQ(result.threads > 1, count > 50000);
        EXPECT_FALSE(SearchRunState::instance().isRunning());
    }
}

// Starts a search that would run very long and then a second one on the same catalogue. The second
// must end the first and still return its own complete result.
TEST(QueryEngine, ANewRunCancelsAndWaitsForTheRunningOne)
{
    Database cat;
    const uint32_t root = querytest::addMountedRoot(cat);
    for (int i = 0; i < 3000; ++i)
        querytest::addRec(cat, root, std::string(28, 'a') + "!");
    SearchResult first;
    std::thread search([&] { first = QueryEngine::runExclusive(cat, parseQuery("regex:^(a+)+$"), {}); });
    // Without this wait the second run might begin first, and the slow one would then be the one
    // to cancel it.
    while (!SearchRunState::instance().isRunning())
        QThread::msleep(1);
    const SearchResult second = QueryEngine::runExclusive(cat, parseQuery("aaa"), {});
    search.join();
    EXPECT_TRUE(first.cancelled);
    EXPECT_FALSE(second.cancelled);
    // Every name holds "aaa", so a cancel request left over from the first run would show up as
    // missing hits.
    EXPECT_EQ(second.ids.size(), 3000u);
}

TEST(QueryEngine, WholeOrderScansKeepTheFirstHitsInNameOrder)
{
    // Large enough for several threads and several emission blocks.
    Database cat;
    fillCatalogue(cat, 300000, 11);
    ASSERT_TRUE(cat.tryEnsureSearchIndex(true));
    for (const char *text : {"a", "b !re", "ext:jpg;png", "!x"}) {
        SCOPED_TRACE(text);
        const QueryNode query = parseQuery(text);
        std::vector<uint32_t> expected;
        {
            // The block releases the lock before the engine runs below.
            std::lock_guard<std::mutex> lock(cat.catalogueMutex);
            expected = bruteForce(cat, query, {});
        }
        // Makes sure that the limit of 70000 used below really cuts the list. With fewer hits the
        // comparison would read past the end of `expected`.
        ASSERT_GT(expected.size(), 70000u) << text;
        SearchOptions unlimited;
        const SearchResult all = QueryEngine::runExclusive(cat, query, unlimited);
        EXPECT_EQ(all.ids, expected) << text;
        EXPECT_GT(all.threads, 1u);
        SearchOptions limited;
        limited.limit = 70000;
        const SearchResult first = QueryEngine::runExclusive(cat, query, limited);
        // The threads find hits at different speeds, so the limit must be applied in name order
        // and not in order of arrival.
        EXPECT_EQ(first.ids, std::vector<uint32_t>(expected.begin(), expected.begin() + 70000)) << text;
        EXPECT_TRUE(first.truncated);
    }
}

// Names whose case partners lie outside ASCII (KELVIN SIGN ~ "k", LONG S ~
// "s") get one answer from every plan: prefix ranges, extension buckets,
// scans of the name arenas, one thread or several, and the test of each
// record on its own. The rule (TextMatch.h): an ASCII letter equals only its
// ASCII partner.
TEST(QueryEngine, CasePartnersOutsideAsciiGetOneAnswerFromEveryPlan)
{
    const std::string kelvin = "\xE2\x84\xAA", longS = "\xC5\xBF";
    // The last name is written as two literals because a hex escape takes in all hex digits that
    // follow it, and the "e" would become part of the escape.
    const std::vector<std::string> special = {"key.txt",
                                              kelvin + "ey.txt",
                                              "KEY.md",
                                              "run.sh",
                                              "run." + longS + "h",
                                              longS + "et.txt",
                                              "set.txt",
                                              "\xC3\x84pfel.txt",
                                              "\xC3\xA4pfel.doc",
                                              "\xC3\x84PFEL.sh",
                                              "stra\xC3\x9F"
                                              "e"};
    struct Query
    {
        std::string text;
        // A set, since only the choice of names matters here. Order and repeats are covered by the
        // comparison with the reference scan.
        std::set<std::string> names; // what the rule finds
    };
    // Several queries come twice, once with "!zzz" added. No name contains "zzz", so the expected
    // names stay the same, but the Not makes the engine scan everything instead of using a prefix
    // range or bucket.
    const std::vector<Query> queries = {
        {kelvin + "ey", {kelvin + "ey.txt"}},
        {kelvin + "EY !zzz", {kelvin + "ey.txt"}},
        {"key", {"key.txt", "KEY.md"}},
        {"key !zzz", {"key.txt", "KEY.md"}},
        {"key*", {"key.txt", "KEY.md"}},
        {"?ey.txt", {"key.txt", kelvin + "ey.txt"}},
        {"*ey.*", {"key.txt", kelvin + "ey.txt", "KEY.md"}},
        {"*.sh", {"run.sh", "\xC3\x84PFEL.sh"}},
        {"*.SH !zzz", {"run.sh", "\xC3\x84PFEL.sh"}},
        {"*." + longS + "h", {"run." + longS + "h"}},
        {"ext:sh", {"run.sh", "\xC3\x84PFEL.sh"}},
        {longS + "*", {longS + "et.txt"}},
        {"s*.txt", {"set.txt"}},
        {"\xC3\xA4pfel", {"\xC3\x84pfel.txt", "\xC3\xA4pfel.doc", "\xC3\x84PFEL.sh"}},
        {"*\xC3\x84PF*", {"\xC3\x84pfel.txt", "\xC3\xA4pfel.doc", "\xC3\x84PFEL.sh"}},
        {"regex:key", {"key.txt", "KEY.md"}},
        {"regex:^.ey", {"key.txt", kelvin + "ey.txt", "KEY.md"}},
        {"regex:run\\.sh$", {"run.sh"}},
        {"regex:\\.sh$", {"run.sh", "\xC3\x84PFEL.sh"}},
        {"regex:^" + longS, {longS + "et.txt"}},
        {"regex:^\xC3\xA4pfel", {"\xC3\x84pfel.txt", "\xC3\xA4pfel.doc", "\xC3\x84PFEL.sh"}},
    };
    // A few names alone (one thread), and among 60,000 others (several).
    for (uint32_t filler : {0u, 60000u}) {
        for (bool index : {true, false}) {
            SCOPED_TRACE(testing::Message() << index);
            Database cat;
            const uint32_t root = querytest::addMountedRoot(cat);
            std::mt19937 rng(filler + index);
            size_t next = 0;
            for (uint32_t i = 0; i < filler + special.size(); ++i) {
                // Among 60000 others a special name is placed with a chance of one in 3000, which
                // scatters them over the catalogue. With no others they follow one another
                // directly.
                const bool placeSpecial = next < special.size() && (filler == 0 || rng() % (filler / 20) == 0);
                querytest::addRec(cat, root, placeSpecial ? special[next++] : "f-" + std::to_string(i) + ".dat");
            }
            // Chance may leave some special names unplaced, so the rest are added at the end. The
            // expected sets need all of them.
            while (next < special.size())
                querytest::addRec(cat, root, special[next++]);
            if (index)
                ASSERT_TRUE(cat.tryEnsureSearchIndex(true));
            for (const Query &q : queries) {
                const QueryNode query = parseQuery(q.text);
                const SearchResult result = QueryEngine::runExclusive(cat, query, {});
                std::lock_guard<std::mutex> lock(cat.catalogueMutex);
                // This comparison shows that the plan agrees with the test of single records. Both
                // share the same matching code, so the fixed sets of names below are needed to
                // catch a rule that is wrong in both.
                EXPECT_EQ(result.ids, bruteForce(cat, query, {}))
                    << "«" << q.text << "» among " << filler << " others, index " << index;
                std::set<std::string> names;
                for (uint32_t id : result.ids) {
                    const auto n = cat.recordName(cat.records[id]);
                    names.insert(std::string(n.first, n.second));
                }
                EXPECT_EQ(names, q.names) << "«" << q.text << "» among " << filler << " others, index " << index;
            }
        }
    }
}
