#include "search/engine/FolderPathCache.h"

#include <algorithm>
#include <cstring>

#include "search/engine/Database.h"

namespace seek {

namespace {

// Folders deeper than this take Database::folderPath's own (cut) answer.
constexpr std::uint32_t MaxDepth = 512;
constexpr std::size_t HeaderBytes = 2 * sizeof(std::uint32_t);

bool isRoot(const Database &db, std::uint32_t folderIndex)
{
    const std::uint32_t parent = db.folders[folderIndex].parent;
    return parent == folderIndex || parent >= db.folders.size();
}

// Names that stand for a whole slot ("C:") are no part of the path.
bool isPathPart(std::pair<const char *, std::uint32_t> name)
{
    return name.second != 0 && !(name.second == 2 && name.first[1] == ':');
}

} // namespace

// Bump allocator of one lane: blocks never move or shrink, so views into
// them stay valid until the arena goes. Also the lane's scratch chain.
class FolderPathCache::Arena
{
public:
    char *allocate(std::size_t bytes)
    {
        if (bytes > m_left) {
            const std::size_t size = std::max<std::size_t>(bytes, BlockBytes);
            m_blocks.emplace_back(new char[size]);
            m_next = m_blocks.back().get();
            m_left = size;
        }
        char *at = m_next;
        m_next += bytes;
        m_left -= bytes;
        return at;
    }
    std::vector<std::uint32_t> chain;

private:
    static constexpr std::size_t BlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_next = nullptr;
    std::size_t m_left = 0;
};

FolderPathCache::FolderPathCache(const Database *catalogue)
    : m_catalogue(catalogue)
{
    m_arenas.emplace_back(new Arena);
}

FolderPathCache::~FolderPathCache() = default;

void FolderPathCache::reset(const Database *catalogue)
{
    m_catalogue = catalogue;
    m_slots.reset();
    m_slotCount = 0;
    m_arenas.clear();
    m_arenas.emplace_back(new Arena);
}

void FolderPathCache::ensureSlots(std::size_t count)
{
    if (count <= m_slotCount)
        return;
    const std::size_t size = std::max(count, m_slotCount + m_slotCount / 2);
    std::unique_ptr<std::atomic<const char *>[]> grown(new std::atomic<const char *>[size]);
    for (std::size_t k = 0; k < size; ++k)
        grown[k].store(k < m_slotCount ? m_slots[k].load(std::memory_order_relaxed) : nullptr,
                       std::memory_order_relaxed);
    m_slots.swap(grown);
    m_slotCount = size;
}

void FolderPathCache::reserveLanes(std::size_t lanes)
{
    while (m_arenas.size() < std::max<std::size_t>(lanes, 1))
        m_arenas.emplace_back(new Arena);
    if (m_catalogue)
        ensureSlots(m_catalogue->folders.size());
}

bool FolderPathCache::lookUp(std::uint32_t folderIndex, Entry *entry) const
{
    if (folderIndex >= m_slotCount)
        return false;
    const char *at = m_slots[folderIndex].load(std::memory_order_acquire);
    if (!at)
        return false;
    std::uint32_t header[2];
    std::memcpy(header, at, HeaderBytes);
    entry->path = std::string_view(at + HeaderBytes, header[0]);
    entry->depth = header[1];
    return true;
}

FolderPathCache::Entry FolderPathCache::publish(std::uint32_t folderIndex, std::string_view path,
                                                std::uint32_t depth, Arena &arena)
{
    char *at = arena.allocate(HeaderBytes + path.size());
    const std::uint32_t header[2] = {std::uint32_t(path.size()), depth};
    std::memcpy(at, header, HeaderBytes);
    if (!path.empty())
        std::memcpy(at + HeaderBytes, path.data(), path.size());
    Entry entry{std::string_view(at + HeaderBytes, path.size()), depth};
    if (folderIndex >= m_slotCount)
        return entry; // a folder newer than the table: answered, not kept
    const char *expected = nullptr;
    if (!m_slots[folderIndex].compare_exchange_strong(expected, at, std::memory_order_acq_rel,
                                                      std::memory_order_acquire))
        lookUp(folderIndex, &entry); // another lane was first: share its text
    return entry;
}

FolderPathCache::Entry FolderPathCache::resolveOne(std::uint32_t folderIndex, Arena &arena)
{
    const Database &db = *m_catalogue;
    const FolderEntry &folder = db.folders[folderIndex];
    std::string prefix;
    std::string_view base;
    std::uint32_t depth = 0;
    if (isRoot(db, folderIndex)) {
        // Database::folderPath's prefix: the slot's mount point, else "C:/".
        prefix = db.mountPoint(folder.letter);
        if (prefix.empty()) {
            prefix.push_back(folder.letter ? char(folder.letter) : '?');
            prefix += ":/";
        }
        base = prefix;
    } else {
        Entry parent;
        const bool known = lookUp(folder.parent, &parent);
        depth = known ? parent.depth + 1 : MaxDepth;
        if (!known || depth >= MaxDepth || db.folders[folder.parent].letter != folder.letter) {
            // The catalogue cuts such chains, or prefixes the path with this
            // folder's own slot: its answer is the only right one.
            return publish(folderIndex, db.folderPath(folderIndex), std::max(depth, MaxDepth), arena);
        }
        base = parent.path;
    }
    const auto name = db.folderName(folder);
    if (!isPathPart(name))
        return publish(folderIndex, base, depth, arena);

    const bool slash = base.empty() || base.back() != '/';
    const std::size_t length = base.size() + (slash ? 1 : 0) + name.second;
    // Composed in place: the header, the parent's bytes, "/" and the name.
    char *at = arena.allocate(HeaderBytes + length);
    const std::uint32_t header[2] = {std::uint32_t(length), depth};
    std::memcpy(at, header, HeaderBytes);
    char *text = at + HeaderBytes;
    std::memcpy(text, base.data(), base.size());
    std::size_t k = base.size();
    if (slash)
        text[k++] = '/';
    std::memcpy(text + k, name.first, name.second);
    Entry entry{std::string_view(text, length), depth};
    if (folderIndex >= m_slotCount)
        return entry;
    const char *expected = nullptr;
    if (!m_slots[folderIndex].compare_exchange_strong(expected, at, std::memory_order_acq_rel,
                                                      std::memory_order_acquire))
        lookUp(folderIndex, &entry);
    return entry;
}

std::string_view FolderPathCache::folderPath(std::uint32_t folderIndex, std::size_t lane)
{
    if (!m_catalogue || folderIndex >= m_catalogue->folders.size())
        return std::string_view();
    if (m_arenas.size() <= 1)
        ensureSlots(m_catalogue->folders.size());
    Entry entry;
    if (lookUp(folderIndex, &entry))
        return entry.path;

    // The unresolved folders from this one up to a known one or a root,
    // resolved from the top down.
    const Database &db = *m_catalogue;
    Arena &arena = *m_arenas[std::min(lane, m_arenas.size() - 1)];
    std::vector<std::uint32_t> &chain = arena.chain;
    chain.clear();
    std::uint32_t current = folderIndex;
    while (!lookUp(current, &entry)) {
        chain.push_back(current);
        if (isRoot(db, current))
            break;
        if (chain.size() > MaxDepth) {
            // A parent cycle, or a chain beyond the catalogue's own limit.
            return publish(folderIndex, db.folderPath(folderIndex), MaxDepth, arena).path;
        }
        current = db.folders[current].parent;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        entry = resolveOne(*it, arena);
    return entry.path;
}

void FolderPathCache::appendRecordPath(std::uint32_t id, std::string &out, std::size_t lane)
{
    if (!m_catalogue || id >= m_catalogue->records.size())
        return;
    const Database &db = *m_catalogue;
    const FileRecord &r = db.records[id];
    std::uint32_t folder = 0;
    if (r.isDirectory() && r.frn != 0 && db.folderMap.find(frnKey(r.letter, r.frn), &folder)) {
        const std::string_view path = folderPath(folder, lane);
        out.append(path.data(), path.size());
        return;
    }
    // As Database::recordPath: the parent's path, "/" unless it is empty or
    // ends with one, then the name.
    const std::size_t start = out.size();
    const std::string_view parent = folderPath(r.parent, lane);
    out.append(parent.data(), parent.size());
    if (out.size() > start && out.back() != '/')
        out.push_back('/');
    const auto name = db.recordName(r);
    if (name.first)
        out.append(name.first, name.second);
}

std::string FolderPathCache::recordPath(std::uint32_t id)
{
    std::string path;
    appendRecordPath(id, path);
    return path;
}

} // namespace seek
