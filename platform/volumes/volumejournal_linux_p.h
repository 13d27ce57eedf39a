#pragma once

// Private parts of the Linux volume layer: the FRN numbering of one tree and
// its in-process change journal with the notifier that feeds it.

#include "volumehandle.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct inotify_event;

namespace platform {
namespace detail {

struct FanotifyEvent;

// Inode numbers -> FRNs for one tree; see volumehandle.h. Thread-safe.
class FrnTranslator
{
public:
    static constexpr std::uint64_t SyntheticBase = (1ull << 48) - (1ull << 32);

    explicit FrnTranslator(std::uint64_t rootInode) : m_rootInode(rootInode) {}

    std::uint64_t frnOfInode(std::uint64_t inode);
    // A file's FRN for one of its names; `links` is its link count.
    std::uint64_t frnOfLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn, const char *name,
                            std::size_t length);
    // The FRN of a name that a change reported. A name given a number of its
    // own keeps it, also once its file has a single name left; a name just
    // made (`created`) for a file that had a name already (a new hard link)
    // gets a number of its own, as the older name keeps the inode's.
    std::uint64_t frnOfChangedLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn,
                                   const char *name, std::size_t length, bool created);
    // A name of a multi-link file moved: keep its FRN under the new name.
    void renameLink(std::uint64_t oldParent, const std::string &oldName, std::uint64_t newParent,
                    const std::string &newName);
    std::uint64_t rootInode() const { return m_rootInode; }

private:
    std::uint64_t allocate(); // caller holds m_mutex
    struct Link
    {
        std::uint64_t parentFrn;
        std::string name;
        std::uint64_t frn;
    };
    const std::uint64_t m_rootInode;
    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::uint64_t> m_high; // inode -> FRN
    std::unordered_map<std::uint64_t, std::vector<Link>> m_links; // inode -> names seen
    std::uint64_t m_next = SyntheticBase;
};

// The journal and notifier of one tree (a volume or a folder tree), shared by
// every handle opened for it and kept for the life of the process.
class TreeJournal
{
public:
    TreeJournal(const std::string &rootPath, std::uint64_t device, std::uint64_t rootInode);
    ~TreeJournal();

    FrnTranslator &translator() { return m_translator; }
    const std::string &rootPath() const { return m_rootPath; }
    std::uint64_t device() const { return m_device; }

    bool start(JournalMode mode, int *error); // idempotent
    bool query(JournalData *data, int *error);
    bool read(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
              std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error);

    // Called by the walk for every folder it opened (fd open for reading).
    void folderOpened(int fd, std::uint64_t inode, std::uint64_t parentInode, const char *name, std::size_t length,
                      bool watch);
    bool usesInotify() const { return m_inotifyFd >= 0; }

    void holdReader(bool hold);
    bool settle(int timeoutMs);

    // Appends one entry (tests of the journal itself use it too).
    void append(JournalEntry entry);
    void loseContinuity(const char *why);

private:
    struct Folder
    {
        std::uint64_t parentInode = 0;
        std::string name;
        int wd = -1;
    };

    void run();
    void drainInotify();
    void drainFanotify();
    void handleFanotifyEvent(const FanotifyEvent &event);
    void handleInotify(const ::inotify_event *ev, const ::inotify_event *next,
                       const char *bufferEnd);
    void handleFanotifyName(std::uint64_t mask, int dirFd, std::uint64_t dirInode, const std::string &name,
                            std::uint32_t extraReasons);
    bool folderPath(std::uint64_t inode, std::string *path) const; // caller holds m_treeMutex
    void addEntryFor(std::uint32_t reasons, std::uint64_t parentInode, int dirFd, const std::string &dirPath,
                     const std::string &name, bool directoryHint, std::uint64_t knownFrn);
    void scanNewFolder(std::uint64_t inode, const std::string &path, std::uint32_t reasons);
    bool watchFolder(int fd, std::uint64_t inode);
    void rememberHandle(int fd, std::uint64_t inode);

    const std::string m_rootPath;
    const std::uint64_t m_device;
    FrnTranslator m_translator;

    // journal
    mutable std::mutex m_mutex;
    std::condition_variable m_drained;
    std::deque<JournalEntry> m_entries;
    std::uint64_t m_journalId = 0;
    std::uint64_t m_firstUsn = 1;
    std::uint64_t m_nextUsn = 1;
    std::uint64_t m_lowestValidUsn = 1;
    bool m_active = false;
    bool m_watchLimit = false; // a watch could not be placed: inotify cannot follow this tree
    std::uint64_t m_drainCount = 0;

    // notifier
    int m_inotifyFd = -1;
    int m_fanotifyFd = -1;
    int m_mountFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_pokeRequested{false};

    // folders of the tree, by inode
    mutable std::mutex m_treeMutex;
    std::unordered_map<std::uint64_t, Folder> m_folders;
    std::unordered_map<int, std::uint64_t> m_watches; // wd -> inode
    std::unordered_map<std::string, std::uint64_t> m_handles; // folder handle (fanotify) -> inode
};

// The journal for the tree rooted at `rootPath` (device and root inode
// given), created on first use.
std::shared_ptr<TreeJournal> treeJournal(const std::string &rootPath, std::uint64_t device,
                                         std::uint64_t rootInode);
std::shared_ptr<TreeJournal> existingTreeJournal(const std::string &rootPath);

// Metadata and identity of one item, without following a final symlink.
struct ItemStat
{
    bool ok = false;
    bool directory = false;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::uint32_t links = 1;
    bool mountRoot = false;
    FileMetadata metadata;
};
ItemStat statItem(int dirFd, const char *name);

} // namespace detail
} // namespace platform
