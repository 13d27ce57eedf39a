#include "search/engine/QueryEngine.h"
#include "search/engine/ScanPool.h"
#include "search/engine/SearchLog.h"

#include <algorithm>
#include <exception>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QElapsedTimer>

#include "search/engine/Database.h"
#include "search/engine/LoggedDbLock.h"
#include "search/engine/MatchCandidate.h"
#include "search/engine/MatchContext.h"
#include "search/engine/PathResolver.h"
#include "search/engine/PreparedQuery.h"
#include "search/engine/SearchRunState.h"
#include "search/engine/TextMatch.h"

namespace seek {

namespace {

constexpr size_t kPollInterval = 4096;

bool containsOrOrNot(const QueryNode &node)
{
    if (node.kind == Or || node.kind == Not)
        return true;
    for (const QueryNode &child : node.children) {
        if (containsOrOrNot(child))
            return true;
    }
    return false;
}

bool isStarWrapped(const std::string &p)
{
    return p.size() >= 3 && p.front() == '*' && p.back() == '*' && p.find_first_of("*?", 1) == p.size() - 1;
}

// The needle of a query that is one substring test, or null.
const std::string *simpleSubstring(const QueryNode &root, std::string &storage)
{
    if (root.kind != Term)
        return nullptr;
    if (root.termType == NameContains)
        return &root.text;
    if (root.termType == NameWildcard && isStarWrapped(root.text)) {
        storage = root.text.substr(1, root.text.size() - 2);
        return &storage;
    }
    return nullptr;
}

// A text that the name of every record the query matches holds, compared
// with A-Z folded ("" when none is known): that of a name substring term
// ("abc", "*abc*") whose test is exactly that comparison, a literal that
// every match of a name expression holds, or the longest of those of the
// children of an And. Alternatives and negations give none.
std::string requiredNameLiteral(const QueryNode &node, const MatchContext &context)
{
    auto folded = [](std::string text) {
        for (char &c : text)
            c = char(kAsciiFold[(unsigned char)c]);
        return text;
    };
    if (node.kind == And) {
        std::string best;
        for (const QueryNode &child : node.children) {
            std::string literal = requiredNameLiteral(child, context);
            if (literal.size() > best.size())
                best = std::move(literal);
        }
        return best;
    }
    if (node.kind != Term)
        return std::string();
    switch (node.termType) {
    case NameContains:
        if (!node.text.empty() && (isAscii(node.text) || node.caseless))
            return folded(node.text);
        break;
    case NameWildcard:
        if (isStarWrapped(node.text)) {
            const std::string inner = node.text.substr(1, node.text.size() - 2);
            if (isAscii(inner) || node.caseless)
                return folded(inner);
        }
        break;
    case RegexName:
        if (const MatchContext::CompiledRegex *regex = context.regex(node.text)) {
            if (regex->valid) {
                std::string best;
                for (const std::string &literal : regex->literals)
                    if (literal.size() > best.size())
                        best = literal;
                return best;
            }
        }
        break;
    default: break;
    }
    return std::string();
}

// First NameWildcard or ExtensionEquals term: the root itself, or depth
// first through the children of And nodes.
QueryNode *findAnchor(QueryNode &node)
{
    if (node.kind == Term)
        return (node.termType == NameWildcard || node.termType == ExtensionEquals) ? &node : nullptr;
    if (node.kind != And)
        return nullptr;
    for (QueryNode &child : node.children) {
        if (QueryNode *found = findAnchor(child))
            return found;
    }
    return nullptr;
}

const QueryNode *findAnchor(const QueryNode &node)
{
    return findAnchor(const_cast<QueryNode &>(node));
}

// An Or whose items are all non-empty ExtensionEquals terms.
bool isExtensionUnion(const QueryNode &root)
{
    if (root.kind != Or || root.children.empty())
        return false;
    for (const QueryNode &item : root.children) {
        if (item.kind != Term || item.termType != ExtensionEquals || item.text.empty())
            return false;
    }
    return true;
}

// EXT of a "*.EXT" pattern (ASCII, without ".", "*", "?"), else empty.
std::string starDotExtension(const std::string &p)
{
    if (p.size() < 3 || p[0] != '*' || p[1] != '.')
        return std::string();
    const std::string ext = p.substr(2);
    if (ext.find_first_of(".*?") != std::string::npos || !isAscii(ext))
        return std::string();
    return ext;
}

std::string anchorExtension(const QueryNode &anchor)
{
    if (anchor.termType == ExtensionEquals)
        return anchor.text;
    return starDotExtension(anchor.text);
}

void replaceAnchorWithAll(QueryNode &query)
{
    if (QueryNode *anchor = findAnchor(query))
        *anchor = QueryNode::makeTerm(MatchAll);
}

// The name test of contains-fast mode, for one needle prepared once.
class ContainsNameTest
{
public:
    explicit ContainsNameTest(const std::string &needle)
        : m_needle(needle)
        , m_ascii(isAscii(needle))
        , m_folded(needle)
        , m_unicode(m_ascii ? std::string_view() : std::string_view(needle))
        , m_hasCase(!m_ascii && !hasNoCaseDistinction(needle))
    {}

    // `name` lies in the catalogue's name pool, which may be read past a
    // name's end.
    bool operator()(std::string_view name) const
    {
        if (m_ascii)
            return m_folded.foundInPadded(name.data(), name.size());
        if (name.find(m_needle) != std::string_view::npos)
            return true;
        // A needle with a character outside ASCII matches such a character
        // only (TextMatch.h): an ASCII name cannot hold it.
        if (!m_hasCase || isAscii(name))
            return false;
        return m_unicode.foundIn(name);
    }

    // The needle to look for with A-Z folded, when that alone decides a
    // match (an ASCII needle, or one without cased letters); null otherwise.
    const std::string *foldedNeedle() const { return m_ascii || !m_hasCase ? &m_folded.folded() : nullptr; }

private:
    std::string m_needle;
    bool m_ascii;
    AsciiNeedle m_folded;
    FoldedNeedle m_unicode;
    bool m_hasCase = false;
};

struct ScanShared
{
    const Database *catalogue = nullptr;
    const QueryPlan *plan = nullptr;
    const uint32_t *order = nullptr; // the name order for index plans
    const MatchContext *context = nullptr;
    const ContainsNameTest *containsTest = nullptr;
    const std::string *requiredLiteral = nullptr; // folded text every match's name holds, or null
    const std::vector<std::string> *roots = nullptr;
    std::atomic<bool> *cancel = nullptr;
    int32_t limit = 0;
    bool singleThread = true;
    // Written while the others read the fields above: each on a cache line
    // of its own, so that a hit does not slow down every other thread.
    alignas(64) std::atomic<bool> stop{false};
    alignas(64) std::atomic<uint32_t> hits{0};
    char pad[64 - sizeof(std::atomic<uint32_t>)];
};

// Hits are counted against the limit in batches; a thread may collect up to
// a batch more than the limit, and the merge keeps only `limit` ids.
constexpr uint32_t kHitBatch = 64;

inline uint32_t idAt(const ScanShared &s, size_t i)
{
    const QueryPlan &p = *s.plan;
    if (p.linear)
        return uint32_t(i);
    if (p.bucket)
        return (*p.bucket)[i];
    const size_t first = p.hi1 - p.lo1;
    return i < first ? s.order[p.lo1 + i] : s.order[p.lo2 + (i - first)];
}

// Reads names out of the pool for one scan thread. Candidates mostly lie
// in the arena of the previous one, so the arena is remembered instead of
// searched for every record.
class NameCursor
{
public:
    explicit NameCursor(const NamePool &pool)
        : m_pool(pool)
        , m_chunks(pool.chunks())
    {}

    std::string_view operator()(uint32_t offset, uint32_t length)
    {
        if (length == 0)
            return std::string_view();
        if (m_chunk && offset >= m_base && uint64_t(offset) + length <= m_end)
            return std::string_view(m_chunk + (offset - m_base), length);
        const auto v = m_pool.view(offset, length);
        if (!v.first)
            return std::string_view();
        // Remember the arena that holds this name.
        auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), offset,
                                   [](uint32_t o, const NamePool::Chunk &c) { return o < c.base; });
        if (it != m_chunks.begin()) {
            --it;
            m_chunk = reinterpret_cast<const char *>(it->data.get());
            m_base = it->base;
            m_end = uint64_t(it->base) + it->used;
        }
        return std::string_view(v.first, v.second);
    }

private:
    const NamePool &m_pool;
    const std::vector<NamePool::Chunk> &m_chunks;
    const char *m_chunk = nullptr;
    uint32_t m_base = 0;
    uint64_t m_end = 0;
};

// Finds the records among [begin, end) whose name holds `folded` (A-Z
// folded), in id order, by scanning the name arenas sixteen places at a time
// rather than name by name. Record names lie in the pool in id order: each is
// appended when its record is added, and loading, compaction and a volume
// swap keep that order. So a place in an arena belongs to the last record
// whose name starts at or before it, and bytes between two record names
// (folder names) belong to none. onHit(id) is called once per record found
// and returns false to stop; `stop()` is polled every 64 KiB.
template<typename Stop, typename OnHit>
void scanArenas(const Database &db, size_t begin, size_t end, const std::string &folded, Stop stop, OnHit onHit)
{
    const FileRecord *records = db.records.data();
    const size_t m = folded.size();
    size_t lo = begin;
    while (lo < end && records[lo].nameLength == 0)
        ++lo;
    size_t hi = end;
    while (hi > lo && records[hi - 1].nameLength == 0)
        --hi;
    if (lo >= hi || m == 0)
        return;
    const uint64_t from = records[lo].nameOffset;
    const uint64_t to = uint64_t(records[hi - 1].nameOffset) + records[hi - 1].nameLength;

    auto named = [&](size_t k) {
        while (k < hi && records[k].nameLength == 0)
            ++k;
        return k;
    };
    // The last record of [cursor, hi) whose name starts at or before `at`;
    // `at` only grows from call to call. The records up to the owner are
    // first stepped through one by one: their addresses do not depend on
    // what the previous step read, so the processor loads many at once,
    // where a search waits for each probe in turn. Past a few cache lines of
    // records the search gallops forward instead.
    size_t cursor = lo;
    constexpr size_t kStepped = 48;
    auto owner = [&](uint64_t at) {
        size_t good = cursor;
        const size_t stepEnd = std::min(hi, good + kStepped);
        __builtin_prefetch(records + std::min(hi - 1, good + kStepped));
        for (size_t k = good + 1; k < stepEnd; ++k) {
            if (records[k].nameLength == 0)
                continue;
            if (records[k].nameOffset > at) {
                cursor = good;
                return good;
            }
            good = k;
        }
        if (stepEnd >= hi) {
            cursor = good;
            return good;
        }
        size_t bound = hi;
        for (size_t step = 1;; step *= 2) {
            const size_t probe = good + step < hi ? named(good + step) : hi;
            if (probe >= hi)
                break;
            if (records[probe].nameOffset > at) {
                bound = probe;
                break;
            }
            good = probe;
        }
        size_t a = good + 1, b = bound;
        while (a < b) {
            const size_t mid = a + (b - a) / 2;
            const size_t k = named(mid);
            if (k >= b) {
                b = mid;
            } else if (records[k].nameOffset <= at) {
                good = k;
                a = k + 1;
            } else {
                b = mid;
            }
        }
        cursor = good;
        return good;
    };

    const unsigned char *needle = reinterpret_cast<const unsigned char *>(folded.data());
    // The places are filtered on two bytes of the needle: its first and its
    // last, or, when it starts with a multi-byte character (whose lead byte
    // most characters of a script share), its second and its last.
    const size_t filterAt = m > 2 && needle[0] >= 0x80 ? 1 : 0;
#if defined(__SSE2__)
    auto caseBitOf = [](unsigned char c) { return _mm_set1_epi8(c >= 'a' && c <= 'z' ? 0x20 : 0); };
    const __m128i first = _mm_set1_epi8(char(needle[filterAt]));
    const __m128i lastByte = _mm_set1_epi8(char(needle[m - 1]));
    const __m128i firstCase = caseBitOf(needle[filterAt]);
    const __m128i lastCase = caseBitOf(needle[m - 1]);
#endif
    const std::vector<NamePool::Chunk> &chunks = db.names.chunks();
    auto it = std::upper_bound(chunks.begin(), chunks.end(), from,
                               [](uint64_t o, const NamePool::Chunk &c) { return o < c.base; });
    if (it == chunks.begin())
        return;
    --it;
    uint64_t skipUntil = 0; // places inside the name of the record found last
#if defined(__SSE2__)
    // The filter's masks of one 64 KiB block, 16 places a mask.
    uint16_t groupMasks[65536 / 16];
    uint16_t busyGroups[65536 / 16];
#endif
    for (; it != chunks.end() && it->base < to; ++it) {
        const uint64_t chunkFrom = std::max<uint64_t>(from, it->base);
        const uint64_t chunkTo = std::min<uint64_t>(to, uint64_t(it->base) + it->used);
        if (chunkTo < chunkFrom + m)
            continue;
        const unsigned char *h = it->data.get();
        const size_t startLocal = size_t(chunkFrom - it->base);
        const size_t lastLocal = size_t(chunkTo - it->base) - m; // the last place a match can start
        // Tests the place `local` of this chunk: the whole needle, then its owner.
        auto tryPlace = [&](size_t local) {
            const uint64_t at = uint64_t(it->base) + local;
            if (at < skipUntil)
                return true;
            for (size_t k = 0; k < m; ++k) {
                if (kAsciiFold[h[local + k]] != needle[k])
                    return true;
            }
            const size_t id = owner(at);
            const FileRecord &r = records[id];
            const uint64_t nameEnd = uint64_t(r.nameOffset) + r.nameLength;
            if (r.nameOffset > at || at + m > nameEnd)
                return true; // a folder name, or across two names
            skipUntil = nameEnd;
            return onHit(uint32_t(id));
        };
        for (size_t block = startLocal; block <= lastLocal; block += 65536) {
            if (stop())
                return;
            const size_t blockLast = std::min(lastLocal, block + 65535);
#if defined(__SSE2__)
            // First, in a loop without branches or calls, the places whose
            // two filter bytes agree: one 16-bit mask per 16 places, and the
            // list of the groups whose mask is not empty. Then only the
            // places of those groups are tested. Loads reach at most 15 bytes
            // past the arena's used part, which the pool keeps readable.
            const size_t groups = (blockLast - block) / 16 + 1;
            size_t listed = 0;
            for (size_t g = 0; g < groups; ++g) {
                const unsigned char *p = h + block + g * 16;
                const __m128i a =
                    _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + filterAt)), firstCase);
                const __m128i b =
                    _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m - 1)), lastCase);
                const unsigned mask = unsigned(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte))));
                groupMasks[g] = uint16_t(mask);
                busyGroups[listed] = uint16_t(g);
                listed += mask != 0;
            }
            // The last group may reach past the block's last place.
            const size_t tail = blockLast - (block + (groups - 1) * 16) + 1;
            if (tail < 16)
                groupMasks[groups - 1] &= uint16_t((1u << tail) - 1);
            for (size_t k = 0; k < listed; ++k) {
                const size_t g = busyGroups[k];
                for (unsigned mask = groupMasks[g]; mask; mask &= mask - 1) {
                    if (!tryPlace(block + g * 16 + size_t(__builtin_ctz(mask))))
                        return;
                }
            }
#else
            for (size_t i = block; i <= blockLast; ++i) {
                if (kAsciiFold[h[i + filterAt]] == needle[filterAt] && !tryPlace(i))
                    return;
            }
#endif
        }
    }
}

// Tests the candidates at positions [begin, end). Hits go to `out` (with
// the shared limit) or, for the whole-order scan in id order, to `bits`
// (one bit per record id; the chunk covers whole 64-bit words).
template<bool ToBitmap>
void scanChunk(ScanShared &s, size_t begin, size_t end, std::vector<uint32_t> &out, uint64_t *bits)
{
    const Database &db = *s.catalogue;
    // QRegularExpression serialises matching on an internal lock, so with an
    // expression that needs it every thread matches with its own compiled copy.
    std::unique_ptr<MatchContext> ownContext;
    const MatchContext *context = s.context;
    if (!s.containsTest && context->hasRegex() && !context->regexesShareable()) {
        ownContext.reset(new MatchContext(s.plan->residual));
        context = ownContext.get();
    }
    const PreparedQuery prepared(s.plan->residual, *context);
    const bool eagerName = (s.plan->linear || s.plan->bucket) && prepared.needsName();
    // Index and bucket plans visit records out of order; asking for the
    // record a few candidates ahead hides most of the memory latency.
    const bool prefetch = !s.plan->linear;
    constexpr size_t kAhead = 16;
    // A residual that holds for every record, over a catalogue without
    // removed records and without folder roots: each candidate is a hit and
    // no record needs to be read (prefix and bucket plans of "abc*", "*.pdf").
    const QueryNode &residual = s.plan->residual;
    const bool everyCandidate = !s.containsTest && residual.kind == Term && residual.termType == MatchAll
                                && db.tombstones == 0 && s.roots->empty();
    bool stopNow = false;
    uint32_t pendingHits = 0;
    auto appendHit = [&](uint32_t id) {
        if (ToBitmap) {
            bits[id >> 6] |= uint64_t(1) << (id & 63);
            return;
        }
        if (s.limit <= 0) {
            out.push_back(id);
            return;
        }
        if (s.singleThread) {
            out.push_back(id);
            if (out.size() >= size_t(s.limit))
                stopNow = true;
            return;
        }
        out.push_back(id);
        if (++pendingHits < kHitBatch)
            return;
        const uint32_t n = s.hits.fetch_add(pendingHits, std::memory_order_relaxed) + pendingHits;
        pendingHits = 0;
        if (n >= uint32_t(s.limit)) {
            s.stop.store(true, std::memory_order_relaxed);
            stopNow = true;
        }
    };
    PathResolver resolver(&db);
    NameCursor names(db.names);
    const FileRecord *records = db.records.data();
    const uint32_t recordCount = uint32_t(db.records.size());
    const bool hasRoots = !s.roots->empty();
    // A regular expression can take long on one name (the expression
    // engine's match limit bounds it), so a regex query polls the flags at
    // every record instead of every 4096: a cancel then stops it after at
    // most one more name.
    const size_t pollMask = context->hasRegex() && !s.containsTest ? 0 : kPollInterval - 1;
    auto stopRequested = [&s] {
        if (s.stop.load(std::memory_order_relaxed))
            return true;
        if (s.cancel && s.cancel->load(std::memory_order_relaxed)) {
            s.stop.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    };

    // In id order over every record, a text that every match holds is
    // looked for in the name arenas, and only the records found are tested.
    if (s.plan->linear) {
        const std::string *needle = s.containsTest ? s.containsTest->foldedNeedle() : s.requiredLiteral;
        if (needle && !needle->empty()) {
            // An expression may take long on one name: the flags are then
            // polled before every test, as in the record-by-record scan.
            const bool pollEach = !s.containsTest && context->hasRegex();
            scanArenas(db, begin, std::min<size_t>(end, recordCount), *needle, stopRequested, [&](uint32_t id) {
                const FileRecord &rec = records[id];
                if (rec.isTombstone() || (hasRoots && !isUnderAnyRoot(resolver, id, *s.roots)))
                    return true;
                if (!s.containsTest) {
                    if (pollEach && stopRequested())
                        return false;
                    MatchCandidate candidate(rec, id, &resolver);
                    candidate.setCatalogueName(names(rec.nameOffset, rec.nameLength));
                    if (!prepared.matches(candidate))
                        return true;
                }
                appendHit(id);
                return !stopNow;
            });
            return;
        }
    }

    for (size_t i = begin; i < end; ++i) {
        if (((i - begin) & pollMask) == 0) {
            if (s.stop.load(std::memory_order_relaxed))
                return;
            if (s.cancel && s.cancel->load(std::memory_order_relaxed)) {
                s.stop.store(true, std::memory_order_relaxed);
                return;
            }
        }
        if (prefetch && i + kAhead < end) {
            const uint32_t ahead = idAt(s, i + kAhead);
            if (ahead < recordCount)
                __builtin_prefetch(records + ahead);
            // Half as far ahead the record is in the cache by now: ask for
            // its name as well.
            if (eagerName || s.containsTest) {
                const uint32_t near = idAt(s, i + kAhead / 2);
                if (near < recordCount) {
                    const std::string_view name = names(records[near].nameOffset, records[near].nameLength);
                    if (!name.empty())
                        __builtin_prefetch(name.data());
                }
            }
        }
        const uint32_t id = idAt(s, i);
        if (id >= recordCount)
            continue;
        if (everyCandidate) {
            appendHit(id);
            if (stopNow)
                return;
            continue;
        }
        const FileRecord &rec = records[id];
        if (rec.isTombstone())
            continue;
        if (hasRoots && !isUnderAnyRoot(resolver, id, *s.roots))
            continue;
        bool hit;
        if (s.containsTest) {
            hit = (*s.containsTest)(names(rec.nameOffset, rec.nameLength));
        } else {
            MatchCandidate candidate(rec, id, &resolver);
            // In id order the names lie front to back in the arenas, so the
            // cursor finds them cheaply; other orders look names up on use.
            if (eagerName)
                candidate.setCatalogueName(names(rec.nameOffset, rec.nameLength));
            hit = prepared.matches(candidate);
        }
        if (!hit)
            continue;
        appendHit(id);
        if (stopNow)
            return;
    }
}

// Runs body(t, begin, end) for consecutive chunks of [0, count), one task of
// the scan pool each, and waits for them; the first failure, in chunk order,
// is thrown again after every chunk ended. Returns the number of chunks run.
template<typename Body>
size_t runChunks(size_t threads, size_t count, size_t chunk, std::atomic<bool> &stop, Body body)
{
    size_t chunks = 0;
    while (chunk != 0 && chunks < threads && chunks * chunk < count)
        ++chunks;
    std::vector<std::exception_ptr> failures(chunks);
    ScanPool::instance().run(chunks, [&](size_t t) {
        const size_t b = t * chunk;
        const size_t e = std::min(count, (t + 1) * chunk);
        try {
            body(t, b, e);
        } catch (...) {
            failures[t] = std::current_exception();
            stop.store(true);
        }
    });
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return chunks;
}

unsigned hardwareThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

size_t QueryPlan::candidateCount() const
{
    if (linear)
        return slotCount;
    if (bucket)
        return bucket->size();
    return size_t(hi1 - lo1) + size_t(hi2 - lo2);
}

QueryPlan planQuery(const Database &catalogue, const QueryNode &query)
{
    QueryPlan plan;
    const NameIndex &index = catalogue.nameIndex;
    const uint32_t count = uint32_t(index.nameOrder.size());
    const uint32_t folderPart = std::min(index.nameDirCount, count);
    plan.lo1 = 0;
    plan.hi1 = folderPart;
    plan.lo2 = folderPart;
    plan.hi2 = count;
    plan.residual = query;

    if (containsOrOrNot(query))
        return plan;
    const QueryNode *anchor = findAnchor(query);
    if (!anchor)
        return plan;

    auto useBucket = [&](const std::string &ext) {
        const std::vector<uint32_t> *bucket = index.extensionBucket(ext.data(), uint32_t(ext.size()));
        if (!bucket)
            return;
        plan.bucket = bucket;
        replaceAnchorWithAll(plan.residual);
    };

    if (anchor->termType == ExtensionEquals) {
        if (!anchor->text.empty())
            useBucket(anchor->text);
        return plan;
    }

    const std::string &p = anchor->text;
    const std::string ext = starDotExtension(p);
    if (!ext.empty()) {
        useBucket(ext);
        return plan;
    }
    const size_t f = p.find_first_of("*?");
    if (f != std::string::npos && f > 0 && isAscii(std::string_view(p).substr(0, f))) {
        const PrefixRanges r = catalogue.nameIndex.prefixRanges(catalogue, p.data(), std::uint32_t(f));
        plan.lo1 = r.dirLo;
        plan.hi1 = r.dirHi;
        plan.lo2 = r.fileLo;
        plan.hi2 = r.fileHi;
        if (f + 1 == p.size() && p[f] == '*')
            replaceAnchorWithAll(plan.residual);
        return plan;
    }
    if (isStarWrapped(p)) {
        plan.hasContainsNeedle = true;
        plan.containsNeedle = p.substr(1, p.size() - 2);
    }
    return plan;
}

SearchResult QueryEngine::execute(Database &catalogue, const QueryNode &query, SearchOptions options)
{
    QElapsedTimer total;
    total.start();
    SearchResult result;

    {
        LoggedDbLock lock(catalogue.catalogueMutex, "precheck");
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        if (catalogue.records.empty())
            return result;
    }

    std::string wrappedNeedle;
    const std::string *simpleNeedle = simpleSubstring(query, wrappedNeedle);

    QElapsedTimer phase;
    phase.start();
    const bool indexReady = catalogue.tryEnsureSearchIndex(false);
    qCDebug(lcSearch, "phase TryEnsureSearchIndex %lld ms ready=%d simple_contains=%d", phase.elapsed(),
            int(indexReady), int(simpleNeedle != nullptr));

    if (indexReady && !containsOrOrNot(query)) {
        if (const QueryNode *anchor = findAnchor(query)) {
            const std::string ext = anchorExtension(*anchor);
            if (!ext.empty()) {
                phase.restart();
                catalogue.ensureExtensionBucket(ext.data(), uint32_t(ext.size()));
                qCDebug(lcSearch, "phase EnsureExtensionBucket .%s %lld ms", ext.c_str(), phase.elapsed());
            }
        }
    }

    // "ext:a;b;c": an Or of extensions, which scans the whole name order.
    // With every extension's bucket at hand the hits are known without
    // testing a single name; they are still emitted in name order.
    const bool extensionUnion = indexReady && options.roots.empty() && isExtensionUnion(query);
    if (extensionUnion) {
        phase.restart();
        for (const QueryNode &item : query.children)
            catalogue.ensureExtensionBucket(item.text.data(), uint32_t(item.text.size()));
        qCDebug(lcSearch, "phase EnsureExtensionBucket x%zu %lld ms", query.children.size(), phase.elapsed());
    }

    LoggedDbLock lock(catalogue.catalogueMutex, "plan and scan");
    result.epoch = catalogue.layoutGeneration.load();
    phase.restart();
    const uint32_t recordCount = uint32_t(catalogue.records.size());
    if (recordCount == 0)
        return result;

    QueryPlan plan;
    const bool indexPlan = indexReady && catalogue.searchIndexUsable();
    if (indexPlan) {
        plan = planQuery(catalogue, query);
    } else {
        plan.linear = true;
        plan.slotCount = recordCount;
        plan.residual = query;
        if (simpleNeedle) {
            plan.hasContainsNeedle = true;
            plan.containsNeedle = *simpleNeedle;
        }
    }

    for (std::string &root : options.roots)
        root = normalizeRootPath(std::move(root));
    const MatchContext context(plan.residual);
    const size_t candidates = plan.candidateCount();
    qCDebug(lcSearch, "phase plan %lld ms candidates=%zu linear=%d", phase.elapsed(), candidates,
            int(plan.linear));

    phase.restart();
    const bool containsFast =
        simpleNeedle && !(plan.hasContainsNeedle ? plan.containsNeedle : *simpleNeedle).empty();
    size_t threadsUsed = 0;
    if (candidates > 0) {
        std::unique_ptr<ContainsNameTest> containsTest;
        if (containsFast)
            containsTest.reset(new ContainsNameTest(plan.hasContainsNeedle ? plan.containsNeedle : *simpleNeedle));

        ScanShared shared;
        shared.catalogue = &catalogue;
        shared.plan = &plan;
        shared.order = indexPlan ? catalogue.nameIndex.nameOrder.data() : nullptr;
        shared.context = &context;
        shared.containsTest = containsTest.get();
        const std::string requiredLiteral =
            containsFast ? std::string() : requiredNameLiteral(plan.residual, context);
        shared.requiredLiteral = requiredLiteral.empty() ? nullptr : &requiredLiteral;
        shared.roots = &options.roots;
        shared.cancel = options.cancel;
        shared.limit = options.limit;

        const size_t threshold = containsFast ? kParallelContainsCandidates : kParallelCandidates;
        const size_t threads = candidates >= threshold ? std::min(hardwareThreads(), kMaxScanThreads) : 1;
        const size_t chunk = (candidates + threads - 1) / threads;
        shared.singleThread = threads == 1;
        if (options.limit > 0)
            result.ids.reserve(std::min(candidates, size_t(options.limit)));

        const bool wholeOrder = indexPlan && !plan.bucket && plan.lo1 == 0 && plan.hi1 == plan.lo2
                                && plan.hi2 == catalogue.nameIndex.nameOrder.size() && candidates == recordCount;
        std::vector<const std::vector<uint32_t> *> unionBuckets;
        if (wholeOrder && extensionUnion) {
            for (const QueryNode &item : query.children) {
                const auto *bucket =
                    catalogue.nameIndex.extensionBucket(item.text.data(), uint32_t(item.text.size()));
                if (!bucket) {
                    unionBuckets.clear();
                    break;
                }
                unionBuckets.push_back(bucket);
            }
        }
        if (threads == 1) {
            threadsUsed = 1;
            scanChunk<false>(shared, 0, candidates, result.ids, nullptr);
        } else if (wholeOrder) {
            // Every record is a candidate: test them in id order, which reads
            // the record table and the name arenas front to back, and only
            // then walk the name order to emit the hits in candidate order.
            // The result equals a scan in name order.
            QueryPlan byId = plan;
            byId.linear = true;
            byId.slotCount = recordCount;
            shared.plan = &byId;
            std::vector<uint64_t> bits((size_t(recordCount) + 63) / 64, 0);
            if (!unionBuckets.empty()) {
                const FileRecord *records = catalogue.records.data();
                // Without removed records no record needs to be read at all.
                const bool checkRemoved = catalogue.tombstones != 0;
                // Each thread takes one range of ids (whole bitmap words) from
                // every bucket; buckets are ascending, so a range is one run.
                const size_t idChunk = ((candidates + threads - 1) / threads + 63) & ~size_t(63);
                threadsUsed =
                    runChunks(threads, candidates, idChunk, shared.stop, [&](size_t, size_t b, size_t e) {
                        for (const std::vector<uint32_t> *bucket : unionBuckets) {
                            auto it = std::lower_bound(bucket->begin(), bucket->end(), uint32_t(b));
                            for (; it != bucket->end() && *it < e; ++it) {
                                const uint32_t id = *it;
                                if (!(checkRemoved && records[id].isTombstone()))
                                    bits[id >> 6] |= uint64_t(1) << (id & 63);
                            }
                        }
                    });
            } else {
                // Four ranges of ids a thread, taken in turn by the threads as
                // they get free: a thread that the system holds back (or a
                // range denser in hits) then delays the scan by a quarter of
                // its share, not by all of it.
                const size_t ranges = threads * 4;
                const size_t idChunk = ((candidates + ranges - 1) / ranges + 63) & ~size_t(63);
                const size_t rangesRun =
                    runChunks(ranges, candidates, idChunk, shared.stop, [&](size_t, size_t b, size_t e) {
                        std::vector<uint32_t> none;
                        scanChunk<true>(shared, b, e, none, bits.data());
                    });
                threadsUsed = std::min(rangesRun, threads);
            }
            // Emit in name order. The threads take blocks of positions in
            // ascending order; once the blocks taken hold `limit` hits, or
            // every hit there is, no further block is needed, since the blocks
            // before them all finish.
            size_t hitCount = 0;
            for (const uint64_t word : bits)
                hitCount += size_t(__builtin_popcountll(word));
            const uint32_t *order = catalogue.nameIndex.nameOrder.data();
            constexpr size_t kBlock = 65536;
            const size_t blockCount = (candidates + kBlock - 1) / kBlock;
            std::vector<std::vector<uint32_t>> blocks(blockCount);
            std::atomic<size_t> nextBlock{0};
            std::atomic<size_t> found{0};
            std::atomic<bool> noStop{false};
            const size_t wanted = options.limit > 0 ? std::min(size_t(options.limit), hitCount) : hitCount;
            runChunks(threads, threads, 1, noStop, [&](size_t, size_t, size_t) {
                while (found.load(std::memory_order_relaxed) < wanted) {
                    const size_t k = nextBlock.fetch_add(1, std::memory_order_relaxed);
                    if (k >= blockCount)
                        return;
                    std::vector<uint32_t> &out = blocks[k];
                    const size_t e = std::min(candidates, (k + 1) * kBlock);
                    for (size_t i = k * kBlock; i < e; ++i) {
                        const uint32_t id = order[i];
                        if (id < recordCount && (bits[id >> 6] >> (id & 63) & 1))
                            out.push_back(id);
                    }
                    found.fetch_add(out.size(), std::memory_order_relaxed);
                }
            });
            for (const std::vector<uint32_t> &part : blocks) {
                size_t take = part.size();
                if (options.limit > 0)
                    take = std::min(take, size_t(options.limit) - result.ids.size());
                result.ids.insert(result.ids.end(), part.begin(), part.begin() + take);
                if (options.limit > 0 && result.ids.size() >= size_t(options.limit))
                    break;
            }
        } else {
            std::vector<std::vector<uint32_t>> outputs(threads);
            threadsUsed = runChunks(threads, candidates, chunk, shared.stop, [&](size_t t, size_t b, size_t e) {
                scanChunk<false>(shared, b, e, outputs[t], nullptr);
            });
            for (const std::vector<uint32_t> &part : outputs) {
                for (uint32_t id : part) {
                    if (options.limit > 0 && result.ids.size() >= size_t(options.limit))
                        break;
                    result.ids.push_back(id);
                }
            }
        }
    }
    qCDebug(lcSearch, "phase scan %lld ms threads=%zu hits=%zu contains_fast=%d", phase.elapsed(), threadsUsed,
            result.ids.size(), int(containsFast));

    lock.unlock();
    qCDebug(lcSearch, "Execute total %lld ms", total.elapsed());

    result.threads = uint32_t(threadsUsed);
    result.candidates = candidates;
    result.matchCount = uint32_t(result.ids.size());
    result.cancelled = options.cancel && options.cancel->load(std::memory_order_relaxed);
    result.truncated =
        options.limit > 0 && result.matchCount >= uint32_t(options.limit) && result.matchCount < candidates;
    return result;
}

SearchResult QueryEngine::runExclusive(Database &catalogue, const QueryNode &query, SearchOptions options)
{
    SearchRunState &state = SearchRunState::instance();
    state.cancelRunningSearchAndWait();
    state.beginRun();
    options.cancel = state.cancelFlag();
    try {
        SearchResult result = execute(catalogue, query, std::move(options));
        state.endRun();
        return result;
    } catch (...) {
        state.endRun();
        throw;
    }
}

} // namespace seek
