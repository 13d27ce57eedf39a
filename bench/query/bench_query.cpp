// Query speed of the search engine over the synthetic catalogues of
// bench_catalog with 1,000,000 and 10,000,000 entries: in-process, warm,
// p95 over repeated runs, with a plain parallel memmem over the same packed
// names and one plain read of them as the yardsticks of substrings, and
// PCRE2 itself (JIT, over every name as stored) as that of regular
// expressions with many hits.
//
//   bench_query [--entries N] [--runs R] [--class substring|prefix|ext|and|regex]
//
// Output ends with "figure <name> <value> <unit>" lines.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QtGlobal>

#include <emmintrin.h>

// Must stand before the PCRE2 header, which reads it to map the unsuffixed names to the 8-bit
// library; subject lengths below are therefore counts of bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "bench/common/SyntheticEntries.h"
#include "search/engine/Database.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/ScanPool.h"

namespace {

using Clock = std::chrono::steady_clock;

// Set by main for --verbose and read by the Qt message handler.
bool g_verbose = false;

// Drops debug and info messages unless g_verbose is set; warnings and worse still get through.
// What passes goes to stderr, so stdout holds only the report and the figures.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_verbose || (type != QtDebugMsg && type != QtInfoMsg))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the upper
// of the two middle values: 40 samples give index 20, the 21st smallest. The vector must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nearest-rank percentile without interpolation; the vector must not be empty.
double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The small subtraction keeps an exact product from landing one rank too high: 40 samples give
    // 38 - 1e-9, cut to index 37, the 38th smallest, which leaves two slower runs above it. One
    // sample gives index 0.
    const size_t k = size_t(std::max(0.0, double(v.size()) * 0.95 - 1e-9));
    return v[std::min(k, v.size() - 1)];
}

// The name serves both as the value --class is compared with and as the start of the figure's
// name, so renaming one changes both.
struct QueryClass
{
    const char *name;
    std::vector<std::string> queries;
};

// Parsing the text and freeing the result happen inside this call, so callers that time it measure
// them too. Callers pass a limit of 0 for an unlimited search.
size_t runQuery(seek::Database &db, const std::string &text, int limit)
{
    seek::SearchOptions options;
    options.limit = limit;
    const seek::SearchResult r = seek::QueryEngine::runExclusive(db, seek::parseQuery(text), options);
    return r.ids.size();
}

// Every name tested with `test(thread, bytes, length)`, in record order, on
// the same number of threads as the engine's scans, collecting hit ids per
// thread; the number of hits.
template<typename Test>
size_t scanNames(const seek::Database &db, unsigned threads, const Test &test)
{
    const size_t n = db.records.size();
    // Rounded up so the ranges cover every record: 10 records on 4 threads give chunks of 3 and
    // ranges 0-3, 3-6, 6-9 and 9-10. With 5 records the last thread would start at 6 and end at 5,
    // so its loop does not run.
    const size_t chunk = (n + threads - 1) / threads;
    // One vector per thread, so no lock is needed. Only the sizes are used afterwards, but storing
    // the ids is part of the measured cost.
    std::vector<std::vector<uint32_t>> hits(threads);
    // On the engine's scan threads, so that both pay the same to start.
    seek::ScanPool::instance().run(threads, [&](size_t t) {
        {
            const auto &chunks = db.names.chunks();
            // The name chunk used last, as a pointer and the range of pool offsets it covers. Null
            // forces a lookup for the thread's first name.
            const char *base = nullptr;
            uint32_t lo = 0, hi = 0;
            const size_t b = t * chunk, e = std::min(n, (t + 1) * chunk);
            for (size_t id = b; id < e; ++id) {
                const seek::FileRecord &r = db.records[id];
                // An empty name is never passed to the test, so it can't count as a hit, even for
                // a pattern that matches nothing.
                if (r.nameLength == 0)
                    continue;
                // The search for a chunk is repeated only when the name is not wholly inside the
                // cached one, so neighbouring records that share a chunk skip it.
                if (!base || r.nameOffset < lo || r.nameOffset + r.nameLength > hi) {
                    // Finds the first chunk that starts after the name; the one before it holds
                    // the name. With bases 0, 1000 and 2000, offset 1500 finds 2000 and steps back
                    // to 1000. This relies on chunks sorted by base, the first starting no later
                    // than any name.
                    auto it =
                        std::upper_bound(chunks.begin(), chunks.end(), r.nameOffset,
                                         [](uint32_t o, const seek::NamePool::Chunk &c) { return o < c.base; });
                    --it;
                    base = reinterpret_cast<const char *>(it->data.get());
                    lo = it->base;
                    hi = it->base + it->used;
                }
                // Offsets count across the whole pool, so the chunk's base is taken off to get a
                // position within its data.
                if (test(t, base + (r.nameOffset - lo), r.nameLength))
                    hits[t].push_back(uint32_t(id));
            }
        }
    });
    // Read without a lock, which relies on run returning only once every thread has finished.
    size_t total = 0;
    for (unsigned t = 0; t < threads; ++t)
        total += hits[t].size();
    return total;
}

// Every name tested with memmem (case-sensitive).
size_t plainMemmem(const seek::Database &db, const char *needle, unsigned threads)
{
    const size_t needleLength = std::strlen(needle);
    return scanNames(db, threads, [&](size_t, const char *name, size_t length) {
        // Stops at the first occurrence, so this counts names, where arenaMemmem counts
        // occurrences.
        return memmem(name, length, needle, needleLength) != nullptr;
    });
}

// Every name matched by PCRE2 itself, caseless, UTF-8, JIT-compiled, one
// match block a thread: the limit of a regular-expression scan over the
// names as they are stored. -1 when the pattern does not compile.
long pcre2Scan(const seek::Database &db, const char *pattern, unsigned threads)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The no-check flag covers the pattern only. The matches below pass no options, so PCRE2 still
    // checks each name as UTF-8 within the measured time.
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_CASELESS | PCRE2_NO_UTF_CHECK, &error, &offset, nullptr);
    if (!code)
        return -1;
    // The result is not needed: if JIT is unavailable, pcre2_match falls back to the interpreter
    // with the same hits, only slower.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // A match writes into its block, so threads can't share one; the compiled code is only read
    // and is shared.
    std::vector<pcre2_match_data *> blocks(threads);
    for (pcre2_match_data *&block : blocks)
        block = pcre2_match_data_create_from_pattern(code, nullptr);
    const size_t hits = scanNames(db, threads, [&](size_t t, const char *name, size_t length) {
        // Negative results cover both no match and errors, so a name that is not valid UTF-8
        // counts as a miss.
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(name), length, 0, 0, blocks[t], nullptr) >= 0;
    });
    for (pcre2_match_data *block : blocks)
        pcre2_match_data_free(block);
    pcre2_code_free(code);
    return long(hits);
}

// The floor: memmem over the raw name arenas, front to back, split over the
// threads, counting occurrences (no record is read, no name boundary known).
size_t arenaMemmem(const seek::Database &db, const char *needle, unsigned threads)
{
    struct Span
    {
        const char *data;
        size_t length;
    };
    std::vector<Span> spans;
    for (const seek::NamePool::Chunk &c : db.names.chunks()) {
        const char *base = reinterpret_cast<const char *>(c.data.get());
        // Rounded up, so a chunk gives at most one piece per thread: 1000 bytes on 3 threads give
        // 334, 334 and 332. An empty chunk gives a piece of 0, but the loop below is then never
        // entered.
        const size_t piece = (c.used + threads - 1) / threads;
        for (size_t off = 0; off < c.used; off += piece)
            spans.push_back({base + off, std::min<size_t>(piece, c.used - off)});
    }
    const size_t needleLength = std::strlen(needle);
    std::vector<size_t> counts(threads, 0);
    seek::ScanPool::instance().run(threads, [&](size_t t) {
        // Spans are dealt out in turn: with 4 threads, thread 1 takes spans 1, 5, 9 and so on,
        // without any shared counter.
        for (size_t k = t; k < spans.size(); k += threads) {
            const char *p = spans[k].data, *end = spans[k].data + spans[k].length;
            while (const void *hit = memmem(p, size_t(end - p), needle, needleLength)) {
                ++counts[t];
                // Moves on one byte rather than the needle's length, so overlapping occurrences
                // count: "aa" in "aaaa" is found three times.
                p = static_cast<const char *>(hit) + 1;
            }
        }
    });
    size_t total = 0;
    for (unsigned t = 0; t < threads; ++t)
        total += counts[t];
    return total;
}

// The floor of any scan of the names: every byte of the name arenas read
// once, sixteen at a time, split over the threads as in arenaMemmem.
unsigned arenaRead(const seek::Database &db, unsigned threads)
{
    std::vector<std::pair<const unsigned char *, size_t>> spans;
    for (const seek::NamePool::Chunk &c : db.names.chunks()) {
        // The piece is rounded up again to a multiple of 16, so only the last span of a chunk can
        // have a length that is not: 1000 bytes on 3 threads give 336, 336 and 328.
        const size_t piece = ((c.used + threads - 1) / threads + 15) & ~size_t(15);
        for (size_t off = 0; off < c.used; off += piece)
            spans.push_back({c.data.get() + off, std::min<size_t>(piece, c.used - off)});
    }
    std::vector<unsigned> folds(threads, 0);
    seek::ScanPool::instance().run(threads, [&](size_t t) {
        __m128i acc = _mm_setzero_si128();
        for (size_t k = t; k < spans.size(); k += threads) {
            const unsigned char *p = spans[k].first;
            // Cut down to whole blocks so that no 16-byte load runs past the end of the span; 328
            // becomes 320.
            const size_t whole = spans[k].second & ~size_t(15);
            for (size_t i = 0; i < whole; i += 16)
                acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        }
        // Bit i is set if a byte at position i of some 16-byte block had its top bit set, so the
        // value depends on every block loaded.
        folds[t] = unsigned(_mm_movemask_epi8(acc));
    });
    unsigned all = 0;
    for (unsigned f : folds)
        all |= f;
    return all;
}

// The regex yardstick: a pattern with many hits, the engine without a limit
// beside PCRE2 over every name, in turns.
void regexYardstick(seek::Database &db, int runs, const char *suffix, std::vector<std::string> &figures)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    const unsigned threads = std::min(std::max(1u, std::thread::hardware_concurrency()), seek::kMaxScanThreads);
    char line[128];
    const char *const pattern = "[0-9]{4}";
    const std::string query = std::string("regex:") + pattern;
    std::vector<double> regexEngine, regexLimit;
    size_t regexHits = 0;
    long limitHits = 0;
    // One untimed run of each side, so that first-use costs stay out of the samples.
    runQuery(db, query, 0);
    pcre2Scan(db, pattern, threads);
    // Both sides take turns within each round, so a change in the machine's speed during the run
    // touches both alike.
    for (int r = 0; r < runs; ++r) {
        auto s = Clock::now();
        regexHits = runQuery(db, query, 0);
        regexEngine.push_back(msSince(s));
        s = Clock::now();
        limitHits = pcre2Scan(db, pattern, threads);
        regexLimit.push_back(msSince(s));
    }
    std::printf("  unlimited \"%s\": engine p95 %.2f ms (%zu hits), PCRE2-JIT per name p95 %.2f ms (%ld hits)\n",
                query.c_str(), p95(regexEngine), regexHits, p95(regexLimit), limitHits);
    std::snprintf(line, sizeof line, "figure regex_many_p95_ms_%s %.2f ms", suffix, p95(regexEngine));
    figures.push_back(line);
    std::snprintf(line, sizeof line, "figure pcre2_scan_p95_ms_%s %.2f ms", suffix, p95(regexLimit));
    figures.push_back(line);
    // Above 1 the engine is the slower side: 30 ms against 20 ms prints 1.50. The goal is only
    // printed, not checked.
    std::snprintf(line, sizeof line, "figure regex_pcre2_ratio_%s %.2f x (goal 2)", suffix,
                  p95(regexEngine) / p95(regexLimit));
    figures.push_back(line);
}

// Builds one catalogue and its index, times each class of queries, then the yardsticks on the same
// data. Figure lines are appended for main to print; the readable report is printed at once. The
// database is local, so it is gone before the next size is built.
void benchSize(uint32_t entries, int runs, const char *suffix, const std::string &only,
               std::vector<std::string> &figures)
{
    seek::Database db;
    auto t0 = Clock::now();
    benchdata::fillSyntheticCatalogue(db, entries);
    std::printf("catalogue of %u entries built in %.0f ms\n", entries, msSince(t0));
    t0 = Clock::now();
    // Done before any query, so that building the index is reported on its own and not charged to
    // the first search.
    db.tryEnsureSearchIndex(true);
    std::printf("name index built in %.0f ms\n", msSince(t0));

    const std::vector<QueryClass> classes = {
        {"substring", {"re", "quixotic", "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x80\xBB\xE7\xBB\x93"}}, // 年度总结
        {"prefix", {"report*", "IMG_202301*"}},
        {"ext", {"*.pdf", "ext:jpg;png"}},
        {"and", {"re *20*", "notes *.md"}},
        {"regex", {"regex:^report.*\\.pdf$", "regex:_v\\d+\\.txt$"}},
    };
    const int limit = 200000; // what the quick-search view asks for
    for (const QueryClass &c : classes) {
        // A name that matches no class is not an error: the catalogue is still built, but no
        // figure comes out.
        if (!only.empty() && only != c.name)
            continue;
        std::vector<double> times;
        for (const std::string &q : c.queries) {
            const size_t hits = runQuery(db, q, limit); // warm-up (also builds buckets)
            std::vector<double> own;
            for (int r = 0; r < runs; ++r) {
                const auto s = Clock::now();
                runQuery(db, q, limit);
                own.push_back(msSince(s));
            }
            std::printf("  %-10s %-28s hits=%-8zu median %6.2f ms  p95 %6.2f ms\n", c.name, q.c_str(), hits,
                        median(own), p95(own));
            // The class figure pools the samples of all its queries. Three queries of 40 runs make
            // 120 samples and p95 picks index 113, so a clearly slower query decides the figure by
            // itself.
            times.insert(times.end(), own.begin(), own.end());
        }
        char line[128];
        std::snprintf(line, sizeof line, "figure %s_p95_ms_%s %.2f ms", c.name, suffix, p95(times));
        figures.push_back(line);
    }

    if (only.empty() || only == "regex")
        regexYardstick(db, runs, suffix, figures);
    // The substring yardsticks below belong to a full run only; choosing any single class, even
    // substring, ends here.
    if (!only.empty())
        return;
    // The yardstick: full scans without a limit on both sides.
    const unsigned threads = std::min(std::max(1u, std::thread::hardware_concurrency()), seek::kMaxScanThreads);
    std::vector<double> engine, plain, arena, limited, read;
    size_t engineHits = 0, plainHits = 0, arenaHits = 0;
    // Untimed warm-up of all four measured operations.
    runQuery(db, "re", 0);
    plainMemmem(db, "re", threads);
    arenaMemmem(db, "re", threads);
    arenaRead(db, threads);
    for (int r = 0; r < runs; ++r) {
        // The substring class's query with its limit, beside one read of
        // every name byte, in turns.
        auto s = Clock::now();
        runQuery(db, "re", limit);
        limited.push_back(msSince(s));
        s = Clock::now();
        arenaRead(db, threads);
        read.push_back(msSince(s));
    }
    // Kept apart from the loop above, so that limited searches are compared with the plain read
    // and unlimited ones with the two memmem scans.
    for (int r = 0; r < runs; ++r) {
        auto s = Clock::now();
        engineHits = runQuery(db, "re", 0);
        engine.push_back(msSince(s));
        s = Clock::now();
        plainHits = plainMemmem(db, "re", threads);
        plain.push_back(msSince(s));
        s = Clock::now();
        arenaHits = arenaMemmem(db, "re", threads);
        arena.push_back(msSince(s));
    }
    std::printf("  \"re\" with the limit: engine p95 %.2f ms, one read of the name arenas p95 %.2f ms\n",
                p95(limited), p95(read));
    std::printf(
        "  unlimited \"re\": engine p95 %.2f ms (%zu hits, any case), memmem per name p95 %.2f ms (%zu hits),"
        " memmem over the arenas p95 %.2f ms (%zu occurrences)\n",
        p95(engine), engineHits, p95(plain), plainHits, p95(arena), arenaHits);
    char line[128];
    std::snprintf(line, sizeof line, "figure memmem_p95_ms_%s %.2f ms", suffix, p95(plain));
    figures.push_back(line);
    // For the 1m size this figure carries no size suffix, unlike the others.
    std::snprintf(line, sizeof line, "figure memmem_ratio%s %.2f x", std::strcmp(suffix, "1m") ? "_10m" : "",
                  p95(engine) / p95(plain));
    figures.push_back(line);
    std::snprintf(line, sizeof line, "figure arena_memmem_p95_ms_%s %.2f ms", suffix, p95(arena));
    figures.push_back(line);
    std::snprintf(line, sizeof line, "figure arena_memmem_ratio_%s %.2f x", suffix, p95(engine) / p95(arena));
    figures.push_back(line);
    std::snprintf(line, sizeof line, "figure arena_read_p95_ms_%s %.2f ms", suffix, p95(read));
    figures.push_back(line);
    // Compares the search with its limit, not the unlimited one used for the memmem ratios.
    std::snprintf(line, sizeof line, "figure substring_re_arena_read_ratio_%s %.2f x", suffix,
                  p95(limited) / p95(read));
    figures.push_back(line);
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before any database exists, so messages from building the catalogue are filtered
    // too.
    qInstallMessageHandler(quietMessages);
    std::vector<uint32_t> sizes = {1000000, 10000000};
    int runs = 40;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value is recognised only if another argument follows; a trailing
        // --entries or --runs falls through to the usage message and exit code 2.
        if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) {
            // Text that is not a number gives 0 and is refused below. The upper bound also keeps
            // the value within the uint32_t it is cast to.
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (v <= 0 || v > 100000000) {
                std::fprintf(stderr, "bench_query: --entries wants a count from 1 to 100000000\n");
                return 2;
            }
            sizes = {uint32_t(v)};
        } else if (!std::strcmp(argv[i], "--verbose")) {
            g_verbose = true;
        } else if (!std::strcmp(argv[i], "--class") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            // Text that is not a number gives 0, raised to 1, so median and p95 always get at
            // least one sample.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_query [--entries N] [--runs R] [--class NAME]\n");
            return 2;
        }
    }
    std::printf("threads: %u hardware, scans use up to %u\n", std::thread::hardware_concurrency(),
                seek::kMaxScanThreads);
    std::vector<std::string> figures;
    for (uint32_t n : sizes) {
        // Depends on the count alone, so --entries 1000000 yields the same figure names as the
        // default run.
        const char *suffix = n == 1000000 ? "1m" : n == 10000000 ? "10m" : "n";
        benchSize(n, runs, suffix, only, figures);
    }
    // Held back until all sizes are done, so the figures form one block at the end of the output.
    for (const std::string &f : figures)
        std::printf("%s\n", f.c_str());
    return 0;
}
