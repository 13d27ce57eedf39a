#pragma once

// Runs one parsed query against the catalogue: picks the candidates (a
// prefix range of the sorted name order, one extension bucket, the whole
// name order, or every record slot), tests them on one thread or, for large
// candidate sets, on up to eight scan threads, and returns the matching ids
// in candidate order. Only one search runs at a time (SearchRunState).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "search/engine/QueryNode.h"

namespace seek {

class Database;

struct SearchOptions
{
    int32_t limit = 0;                   // most ids returned; 0 no limit
    std::atomic<bool> *cancel = nullptr; // the search stops early once it reads true
    std::vector<std::string> roots;      // folders to search under; empty: everything
};

struct SearchResult
{
    std::vector<uint32_t> ids; // in candidate order
    uint64_t epoch = 0;        // layout generation read for planning; 0 when never read
    uint32_t matchCount = 0;   // ids.size()
    bool truncated = false;    // the limit was reached with candidates left
    bool cancelled = false;    // the cancel flag read true at the end
    uint32_t threads = 0;      // scan threads used (0 when nothing was scanned)
    uint64_t candidates = 0;   // records the plan offered for testing
};

struct QueryPlan
{
    // Two position ranges of the name order (folder part, file part).
    uint32_t lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    const std::vector<uint32_t> *bucket = nullptr; // candidates are this extension bucket
    bool linear = false;                           // candidates are record slots 0 .. slotCount-1
    uint32_t slotCount = 0;
    QueryNode residual; // what every candidate must satisfy
    bool hasContainsNeedle = false;
    std::string containsNeedle;

    size_t candidateCount() const;
};

// Thresholds of candidates from which a scan runs on several threads.
constexpr size_t kParallelCandidates = 50000;
constexpr size_t kParallelContainsCandidates = 5000;
constexpr unsigned kMaxScanThreads = 8;

// Caller holds the catalogue mutex and the name order is usable.
QueryPlan planQuery(const Database &catalogue, const QueryNode &query);

class QueryEngine
{
public:
    // Throws again the first failure of a scan thread.
    static SearchResult execute(Database &catalogue, const QueryNode &query, SearchOptions options);
    // Cancels and waits for a running search, then executes with the
    // process-wide cancel flag.
    static SearchResult runExclusive(Database &catalogue, const QueryNode &query, SearchOptions options);
};

} // namespace seek
