#pragma once

// The notifiers that feed the journal of a tree: inotify, with a watch on
// every folder that a walk opens, and fanotify, with one mark on the whole
// file system. Both sit behind ChangeNotifier; the tree's journal picks one
// when it starts (fanotify where the process may use it, else inotify) and
// drains it on its reader thread. A notifier tells the tree what changed
// through NotifiedTree.

#include <cstdint>
#include <string>

namespace platform {
namespace detail {

class FrnTranslator;

// What a notifier needs of the tree it follows. Calls come from the
// journal's reader thread and, for watches, from the walks' threads.
class NotifiedTree
{
public:
    virtual ~NotifiedTree() = default;
    virtual const std::string &rootPath() const = 0;
    virtual std::uint64_t device() const = 0;
    virtual FrnTranslator &translator() = 0;
    // Whether the folder of this inode is one of the tree's.
    virtual bool knowsFolder(std::uint64_t inode) const = 0;
    // The path of a folder of the tree; false when it is not known.
    virtual bool folderPath(std::uint64_t inode, std::string *path) const = 0;
    // A folder that is gone: it is no longer one of the tree's (the root stays).
    virtual void forgetFolder(std::uint64_t inode) = 0;
    // `name` in the folder `parentInode` (at `dirPath`; `dirFd` is that
    // folder open, or -1) changed for the JournalReason bits `reasons`.
    virtual void nameChanged(std::uint32_t reasons, std::uint64_t parentInode, int dirFd,
                             const std::string &dirPath, const std::string &name, bool directoryHint) = 0;
    // Events were lost: the journal starts again under a new id.
    virtual void loseContinuity(const char *why) = 0;
    // A folder could not be watched: the journal cannot follow this tree.
    virtual void watchLimitReached() = 0;
};

class ChangeNotifier
{
public:
    virtual ~ChangeNotifier() = default;
    // Readable while events wait.
    virtual int fd() const = 0;
    // Takes in every event queued so far and tells the tree of each.
    virtual void drain() = 0;
    // A folder of the tree that a walk or a scan opened (fd open for
    // reading); false when it could not be watched.
    virtual bool watchFolder(int fd, std::uint64_t inode) = 0;
    // Removes every watch and places none from now on: a notifier that can
    // no longer follow its tree gives the watches back to the system (they
    // count against the user's limit, for every program of the user).
    virtual void dropWatches() {}
};

} // namespace detail
} // namespace platform
