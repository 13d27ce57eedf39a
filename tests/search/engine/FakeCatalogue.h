/*
 * Records go into a vector and their names into one shared string, and adding a record makes the
 * search index stale. tryEnsureSearchIndex then sorts the record ids and drops the extension
 * buckets, so call it after adding records and before asking for an order, a prefix range or a
 * bucket. The adders and readers take no lock, while the two ensure methods that build data lock
 * the catalogue's own mutex.
 */
#pragma once

// A small in-memory catalogue for the engine tests: folders and records with
// packed names, a name order sorted folders first by caseless name, prefix
// ranges and extension buckets built the way the real catalogue builds them.

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "search/engine/SearchCatalogue.h"

class FakeCatalogue : public seek::SearchCatalogue
{
public:
    struct Rec
    {
        uint64_t size;
        uint32_t parent, mtime, ctime;
        // 1 marks a folder, 2 a removed record.
        uint8_t flags;
        uint32_t nameOffset, nameLength;
    };
    struct Dir
    {
        uint32_t parent;
        uint32_t nameOffset, nameLength;
    };

    // A root folder (its own parent) named "" gives the path "/".
    uint32_t addFolder(const std::string &name, uint32_t parent)
    {
        // Read before the push, so that kSelf can become the folder's own index, the mark by which
        // folderPath knows the top.
        const uint32_t index = uint32_t(m_dirs.size());
        m_dirs.push_back({parent == kSelf ? index : parent, store(name), uint32_t(name.size())});
        return index;
    }
    // A record with folder set is not entered in m_dirs, so a folder that must also appear in
    // paths needs addFolder as well.
    uint32_t addRecord(const std::string &name, uint32_t parent, bool folder = false, uint64_t size = 0,
                       uint32_t mtime = 0)
    {
        m_recs.push_back({size, parent, mtime, mtime, uint8_t(folder ? 1 : 0), store(name), uint32_t(name.size())});
        m_indexUsable = false;
        return uint32_t(m_recs.size() - 1);
    }
    // The record keeps its id and its place in the name order and buckets. Testing the flag first
    // keeps a second removal from being counted.
    void remove(uint32_t id)
    {
        if (!(m_recs[id].flags & 2)) {
            m_recs[id].flags |= 2;
            ++m_removed;
        }
    }
    void setIndexAvailable(bool on) { m_indexAllowed = on; if (!on) m_indexUsable = false; }
    void bumpLayout() { ++m_layout; }
    int bucketBuilds() const { return m_bucketBuilds; }

    static constexpr uint32_t kSelf = 0xFFFFFFFFu;

    std::mutex &mutex() override { return m_mutex; }
    uint32_t recordCount() const override { return uint32_t(m_recs.size()); }
    uint32_t folderCount() const override { return uint32_t(m_dirs.size()); }
    bool record(uint32_t id, seek::RecordView &out) const override
    {
        if (id >= m_recs.size())
            return false;
        const Rec &r = m_recs[id];
        out.size = r.size;
        out.parent = r.parent;
        out.mtime = r.mtime;
        out.ctime = r.ctime;
        out.flags = r.flags;
        out.letter = 0;
        // Points into the shared string with no terminator after the name, so readers need
        // nameLength. A later add can move the string and leave this pointer dangling.
        out.name = m_pool.data() + r.nameOffset;
        out.nameLength = r.nameLength;
        return true;
    }
    bool folder(uint32_t index, seek::FolderView &out) const override
    {
        if (index >= m_dirs.size())
            return false;
        out.parent = m_dirs[index].parent;
        out.letter = 0;
        out.name = m_pool.data() + m_dirs[index].nameOffset;
        out.nameLength = m_dirs[index].nameLength;
        return true;
    }
    // Collects the chain from the folder up to the top, then joins it backwards. For "old" in
    // "docs" in the root "", the chain is old, docs, "" and the result "/docs/old". An unknown
    // index gives an empty string.
    std::string folderPath(uint32_t index) const override
    {
        if (index >= m_dirs.size())
            return std::string();
        std::vector<uint32_t> chain;
        uint32_t f = index;
        // The cap ends the walk if the parents form a loop.
        for (int guard = 0; guard < 512; ++guard) {
            chain.push_back(f);
            if (m_dirs[f].parent == f || m_dirs[f].parent >= m_dirs.size())
                break;
            f = m_dirs[f].parent;
        }
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Dir &d = m_dirs[*it];
            if (d.nameLength == 0)
                continue;
            path += '/';
            path.append(m_pool, d.nameOffset, d.nameLength);
        }
        return path.empty() ? "/" : path;
    }
    uint32_t removedCount() const override { return m_removed; }
    uint64_t layoutGeneration() const override { return m_layout; }

    // The argument is ignored and the lock is waited for, so a caller already holding mutex() must
    // not call this.
    bool tryEnsureSearchIndex(bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_indexAllowed)
            return false;
        if (!m_indexUsable)
            rebuild();
        return true;
    }
    bool searchIndexUsable() const override { return m_indexUsable; }
    const uint32_t *nameOrder(size_t &count, size_t &folderPart) const override
    {
        count = m_order.size();
        folderPart = m_folderPart;
        return m_order.data();
    }
    // The results are positions in m_order, not ids: out[0] to out[1] for folders, out[2] to
    // out[3] for the rest, each end exclusive. All four are zero without a usable index, a prefix
    // or records.
    void prefixRanges(std::string_view prefix, uint32_t out[4]) const override
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        if (!m_indexUsable || prefix.empty() || m_order.empty())
            return;
        auto range = [&](size_t lo, size_t hi, uint32_t &a, uint32_t &b) {
            auto starts = [&](uint32_t id) {
                const std::string_view n = name(id);
                return n.size() >= prefix.size() && compareFolded(n.substr(0, prefix.size()), prefix) == 0;
            };
            // Binary search for the first name not below the prefix. Cutting names to the prefix
            // length preserves their order, so matches sit side by side. With "a", "Abc", "abd",
            // "b" and prefix "ab" it probes positions 2, 1 and 0 and ends with first at 1; the
            // scan below then moves last to 3.
            size_t first = lo, count = hi - lo;
            while (count > 0) {
                const size_t step = count / 2;
                const std::string_view n = name(m_order[first + step]);
                if (compareFolded(n.substr(0, std::min(n.size(), prefix.size())), prefix) < 0) {
                    first += step + 1;
                    count -= step + 1;
                } else {
                    count = step;
                }
            }
            size_t last = first;
            while (last < hi && starts(m_order[last]))
                ++last;
            a = uint32_t(first);
            b = uint32_t(last);
        };
        range(0, m_folderPart, out[0], out[1]);
        range(m_folderPart, m_order.size(), out[2], out[3]);
    }
    void ensureExtensionBucket(std::string_view extension) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (extension.empty())
            return;
        std::string ext(extension);
        for (char &c : ext)
            c = char(tolower((unsigned char)c));
        if (m_buckets.count(ext))
            return;
        ++m_bucketBuilds;
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < m_recs.size(); ++id) {
            const std::string_view n = name(id);
            const size_t dot = n.rfind('.');
            // The text after the last dot counts, so "a.tar.gz" falls under "gz" and "a." under
            // nothing. Equal lengths keep the loop below inside the name.
            if (dot == std::string_view::npos || dot + 1 == n.size() || n.size() - dot - 1 != ext.size())
                continue;
            bool same = true;
            for (size_t k = 0; k < ext.size() && same; ++k)
                same = tolower((unsigned char)n[dot + 1 + k]) == (unsigned char)ext[k];
            if (same)
                ids.push_back(id);
        }
        m_buckets.emplace(ext, std::move(ids));
    }
    // Keys are stored in lower case, so the argument must be too. Null means the bucket was not
    // built, an empty bucket that nothing matched. The pointer lasts until the next rebuild.
    const std::vector<uint32_t> *extensionBucket(std::string_view lowerExtension) const override
    {
        const auto it = m_buckets.find(std::string(lowerExtension));
        return it == m_buckets.end() ? nullptr : &it->second;
    }
    void ensurePresortedOrder(int sortKey) override { m_presortRequests.push_back(sortKey); }
    std::vector<int> m_presortRequests;

    std::string_view name(uint32_t id) const
    {
        return std::string_view(m_pool).substr(m_recs[id].nameOffset, m_recs[id].nameLength);
    }

    // Compares signed bytes, so those from 0x80 up sort before ASCII: 0xC3 is -61, below 'a' at
    // 97. If one string begins the other, the shorter comes first.
    static int compareFolded(std::string_view a, std::string_view b)
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t k = 0; k < n; ++k) {
            auto fold = [](char c) { return static_cast<signed char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); };
            const signed char x = fold(a[k]), y = fold(b[k]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }

private:
    uint32_t store(const std::string &name)
    {
        const uint32_t offset = uint32_t(m_pool.size());
        m_pool += name;
        return offset;
    }
    void rebuild()
    {
        m_order.resize(m_recs.size());
        for (uint32_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
            const bool da = m_recs[a].flags & 1, db = m_recs[b].flags & 1;
            if (da != db)
                return da;
            // The id breaks ties, giving equal names a fixed order that std::sort alone does not
            // promise.
            const int c = compareFolded(name(a), name(b));
            return c != 0 ? c < 0 : a < b;
        });
        m_folderPart = size_t(std::count_if(m_recs.begin(), m_recs.end(), [](const Rec &r) { return r.flags & 1; }));
        // Buckets built before the latest adds lack the new ids, so they are dropped and built
        // again on request.
        m_buckets.clear();
        m_indexUsable = true;
    }

    std::mutex m_mutex;
    std::string m_pool;
    std::vector<Dir> m_dirs;
    std::vector<Rec> m_recs;
    std::vector<uint32_t> m_order;
    size_t m_folderPart = 0;
    std::map<std::string, std::vector<uint32_t>> m_buckets;
    uint32_t m_removed = 0;
    uint64_t m_layout = 1;
    bool m_indexAllowed = true;
    bool m_indexUsable = false;
    int m_bucketBuilds = 0;
};
