#pragma once

// FanotifyNotifier: follows a tree with one fanotify mark on its whole file
// system; events name a folder by its file handle and the item by its name
// (fanotifyevents_p.h). Folders of the tree are known by their handles.

#include "changenotifier_p.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform {
namespace detail {

struct FanotifyEvent;

class FanotifyNotifier : public ChangeNotifier
{
public:
    // Null when this process cannot mark the tree's file system.
    static std::unique_ptr<FanotifyNotifier> create(NotifiedTree &tree);
    ~FanotifyNotifier() override;

    int fd() const override { return m_fd; }
    void drain() override;
    // Remembers the folder's handle: once deleted it may no longer open,
    // and its number is then found from the handle seen while it lived.
    bool watchFolder(int fd, std::uint64_t inode) override;

private:
    FanotifyNotifier(NotifiedTree &tree, int fd, int mountFd)
        : m_tree(tree)
        , m_fd(fd)
        , m_mountFd(mountFd)
    {}
    void handle(const FanotifyEvent &event);

    NotifiedTree &m_tree;
    const int m_fd;
    const int m_mountFd; // the tree's root, for open_by_handle_at
    std::mutex m_mutex;  // guards m_handles (walks add handles while events are read)
    std::unordered_map<std::string, std::uint64_t> m_handles; // handle key -> folder inode, 0 outside the tree
};

} // namespace detail
} // namespace platform
