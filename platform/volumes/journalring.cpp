/*
 * Keeps a bounded, in-memory run of change entries numbered by increasing USNs. append() adds or
 * merges at the end and drops from the front, while read() hands out entries from a given USN on,
 * for as long as the caller's journal id and position are still valid. start() must come first,
 * since append() ignores entries until then, and one mutex guards the ring's state.
 */
#include "journalring_p.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

namespace platform {
namespace detail {

namespace {

// Data changes that one entry may carry together.
constexpr std::uint32_t MergeableReasons =
    JournalDataOverwrite | JournalDataExtend | JournalClose | JournalBasicInfoChange;

// Ids differ between processes and between the restarts of one journal.
std::uint64_t newJournalId()
{
    static std::atomic<std::uint64_t> counter{0};
    std::random_device rd;
    std::uint64_t id = (std::uint64_t(rd()) << 32) ^ rd();
    id ^= std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull;
    id += counter.fetch_add(1) * 0x100000001b3ull;
    // 0 is never handed out as an id.
    return id ? id : 1;
}

} // namespace

void JournalRing::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return;
    m_journalId = newJournalId();
    m_firstUsn = m_lowestValidUsn = m_nextUsn;
    m_started = true;
}

bool JournalRing::started() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started;
}

void JournalRing::disable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_disabled = true;
}

bool JournalRing::disabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_disabled;
}

bool JournalRing::describe(JournalData *data, int *error) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!active()) {
        *error = JournalNotActive;
        return false;
    }
    data->journalId = m_journalId;
    data->firstUsn = m_firstUsn;
    data->nextUsn = m_nextUsn;
    data->lowestValidUsn = m_lowestValidUsn;
    return true;
}

bool JournalRing::read(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
                       std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error) const
{
    entries->clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!active()) {
        *error = JournalNotActive;
        return false;
    }
    // A startUsn equal to m_nextUsn is valid: a reader that is up to date gets no entries and the
    // same position back.
    if (journalId != m_journalId || startUsn < m_lowestValidUsn || startUsn > m_nextUsn) {
        *error = JournalEntryDeleted;
        return false;
    }
    // Entries are sorted by USN but may have gaps, because a merge gives the last entry a new
    // number.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), startUsn,
                               [](const JournalEntry &e, std::uint64_t usn) { return e.usn < usn; });
    for (; it != m_entries.end() && entries->size() < maxEntries; ++it)
        entries->push_back(*it);
    *nextUsn = it == m_entries.end() ? m_nextUsn : it->usn;
    return true;
}

void JournalRing::append(JournalEntry entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started)
        return;
    // A burst of writes to one file becomes one entry, moved to the end so
    // that a reader that already passed the earlier one still sees it.
    if (!m_entries.empty() && (entry.reasons & ~MergeableReasons) == 0) {
        JournalEntry &last = m_entries.back();
        if ((last.reasons & ~MergeableReasons) == 0 && last.frn == entry.frn && last.parentFrn == entry.parentFrn
            && last.name == entry.name) {
            last.reasons |= entry.reasons;
            // A change without valid metadata leaves the earlier values in place.
            if (entry.metadata.valid)
                last.metadata = entry.metadata;
            // With the last entry at 7 and m_nextUsn at 8, a reader waiting at 8 finds the merged
            // entry there; 7 is left unused.
            last.usn = m_nextUsn++;
            return;
        }
    }
    entry.usn = m_nextUsn++;
    m_entries.push_back(std::move(entry));
    if (m_entries.size() > m_capacity) {
        // If the dropped entry was 10, positions from 11 on stay valid and a read from 10 fails
        // with JournalEntryDeleted.
        m_lowestValidUsn = m_entries.front().usn + 1;
        m_entries.pop_front();
    }
}

void JournalRing::restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_journalId = newJournalId();
    // Numbering goes on rather than starting over; readers holding the old id fail the check in
    // read().
    m_firstUsn = m_lowestValidUsn = m_nextUsn;
}

} // namespace detail
} // namespace platform
