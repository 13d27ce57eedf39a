#pragma once

// TreeJournal: the change journal of one tree (a volume or a folder tree),
// shared by every handle opened for it and kept for the life of the process.
// It owns the tree's FRN numbering, its entry ring, the folders it knows
// (those the walks opened, and those that appeared since), and one notifier
// with the thread that reads it; it turns what the notifier reports into
// journal entries.

#include "changenotifier_p.h"
#include "frntranslator_p.h"
#include "journalring_p.h"
#include "volumehandle.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {
namespace detail {

class TreeJournal : public NotifiedTree
{
public:
    TreeJournal(const std::string &rootPath, std::uint64_t device, std::uint64_t rootInode);
    ~TreeJournal() override;

    // Picks the notifier (fanotify unless `mode` says inotify or fanotify
    // is refused, in which case Fanotify fails) and starts the journal;
    // idempotent. False with JournalNotActive when nothing can follow the tree.
    bool start(JournalMode mode, int *error);
    bool query(JournalData *data, int *error);
    bool read(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
              std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error);

    // Called by the walk for every folder it opened (fd open for reading).
    void folderOpened(int fd, std::uint64_t inode, std::uint64_t parentInode, const char *name, std::size_t length,
                      bool watch);

    // Whether a folder could not be watched, which stopped the journal.
    bool watchLimitWasReached() const { return m_watchLimit.load(); }

    // Test seams: hold the reader so that the kernel queue fills up, and wait
    // until everything queued so far was taken in.
    void holdReader(bool hold);
    bool settle(int timeoutMs);

    // Appends one entry (tests of the journal itself use it too).
    void append(JournalEntry entry);

    // NotifiedTree
    const std::string &rootPath() const override { return m_rootPath; }
    std::uint64_t device() const override { return m_device; }
    FrnTranslator &translator() override { return m_translator; }
    bool knowsFolder(std::uint64_t inode) const override;
    bool folderPath(std::uint64_t inode, std::string *path) const override;
    void forgetFolder(std::uint64_t inode) override;
    void nameChanged(std::uint32_t reasons, std::uint64_t parentInode, int dirFd, const std::string &dirPath,
                     const std::string &name, bool directoryHint) override;
    void loseContinuity(const char *why) override;
    void watchLimitReached() override;

private:
    struct Folder
    {
        std::uint64_t parentInode = 0;
        std::string name;
    };

    void run();
    void watch(int fd, std::uint64_t inode);
    bool folderPathLocked(std::uint64_t inode, std::string *path) const; // caller holds m_treeMutex
    void scanNewFolder(std::uint64_t inode, const std::string &path, std::uint32_t reasons);

    const std::string m_rootPath;
    const std::uint64_t m_device;
    FrnTranslator m_translator;
    JournalRing m_ring;
    std::atomic<bool> m_watchLimit{false};
    bool m_watchesDropped = false; // the reader's own

    // notifier and its reader thread
    std::mutex m_startMutex;
    std::unique_ptr<ChangeNotifier> m_notifier;
    std::atomic<ChangeNotifier *> m_watcher{nullptr}; // m_notifier once started, for the walks
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hold{false};
    std::mutex m_drainMutex;
    std::condition_variable m_drained;
    std::uint64_t m_drainCount = 0;

    // folders of the tree, by inode
    mutable std::mutex m_treeMutex;
    std::unordered_map<std::uint64_t, Folder> m_folders;
};

// The journal for the tree rooted at `rootPath` (device and root inode
// given), created on first use.
std::shared_ptr<TreeJournal> treeJournal(const std::string &rootPath, std::uint64_t device,
                                         std::uint64_t rootInode);
std::shared_ptr<TreeJournal> existingTreeJournal(const std::string &rootPath);

} // namespace detail
} // namespace platform
