#pragma once

// InotifyNotifier: follows a tree with one inotify watch per folder (placed
// as the walks open them), pairing the two halves of a move inside the tree.

#include "changenotifier_p.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

struct inotify_event;

namespace platform {
namespace detail {

class InotifyNotifier : public ChangeNotifier
{
public:
    // Null when inotify is not available.
    static std::unique_ptr<InotifyNotifier> create(NotifiedTree &tree);
    ~InotifyNotifier() override;

    int fd() const override { return m_fd; }
    void drain() override;
    bool watchFolder(int fd, std::uint64_t inode) override;
    void dropWatches() override;

    // The most bytes one read takes (tests make reads end after one event).
    static void setReadSize(std::size_t bytes);
    // The most folders a notifier watches; 0: only the system's limit.
    static void setWatchLimit(std::size_t folders);

private:
    InotifyNotifier(NotifiedTree &tree, int fd)
        : m_tree(tree)
        , m_fd(fd)
    {}
    void handle(const ::inotify_event *ev, const ::inotify_event *next, const char *bufferEnd);
    bool watchedFolder(int wd, std::uint64_t *inode);

    NotifiedTree &m_tree;
    const int m_fd;
    std::mutex m_mutex; // guards the two maps and m_dropped (walks add watches while events are read)
    bool m_dropped = false;
    std::unordered_map<int, std::uint64_t> m_folderOfWatch; // wd -> folder inode
    std::unordered_map<std::uint64_t, int> m_watchOfFolder; // folder inode -> its current wd
};

} // namespace detail
} // namespace platform
