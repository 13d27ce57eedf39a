#pragma once

// What the index service needs of the volumes it catalogues: the list of
// volumes, reading one into a catalogue, catching a loaded catalogue up with
// a volume's change journal, a running change monitor per journal volume, and
// a whole-tree change notification for volumes read by a folder walk.
//
// The service owns one IndexVolumes and calls it on the index thread only
// (the monitor callbacks come from the monitors' own threads). The system's
// implementation goes to the volume layer; tests give the service scripted
// volumes.
//
// Rules implementations follow:
// - indexRoot fills `catalogue` (the caller may hold catalogueMutex around
//   the call; the progress callback may release and retake it) and leaves a
//   VolumeState for the root's slot with the root's mount point;
// - applyChanges takes catalogueMutex itself; the caller holds no lock;
// - running out of memory propagates as std::bad_alloc.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace seek {

class Database;
struct VolumeState;

// One catalogued volume: its slot and where it is mounted.
struct VolumeRoot
{
    std::uint8_t letter = 0; // slot 'A'..'Z'
    std::string path;        // mount point or folder, UTF-8 ("/", "/home")
};

// What one poll of a change monitor reports.
struct MonitorPoll
{
    bool rebuildRequired = false; // the journal cannot be followed: re-read the volume
    std::uint32_t liveRecords = 0;
    bool changed = false; // the poll changed the catalogue
};

// A running change monitor of one volume. Destroying it stops it (and joins
// its thread); after stop() no further callback comes.
class VolumeMonitorHandle
{
public:
    virtual ~VolumeMonitorHandle() = default;
    virtual void setPaused(bool paused) = 0;
    virtual void stop() = 0;
};

// A change notification over a whole tree (file and folder names).
class TreeChangeNotification
{
public:
    virtual ~TreeChangeNotification() = default;
    // Whether something changed since the notification was (re)armed; never waits.
    virtual bool signalled() = 0;
    // Arms it again after it fired; false when it can no longer be used.
    virtual bool rearm() = 0;
};

class IndexVolumes
{
public:
    using Cancel = std::function<bool()>;
    using Progress = std::function<void(std::uint64_t filesIndexed, std::uint8_t letter)>;
    using PollCallback = std::function<void(const MonitorPoll &)>;

    virtual ~IndexVolumes() = default;

    // The volumes to catalogue now, in slot order. `stored` are the
    // catalogue's volume states, so that a volume keeps the slot it had.
    virtual std::vector<VolumeRoot> listRoots(const std::vector<VolumeState> &stored) = 0;

    // Reads one volume into `catalogue`; false when it could not be read or
    // the read was cancelled. `progress` may be empty.
    virtual bool indexRoot(Database &catalogue, const VolumeRoot &root, const Cancel &cancel,
                           const Progress &progress) = 0;

    // Brings the catalogue's entries of a journal volume it already holds up
    // to date with a fresh read, in place and in the background (the read's
    // own threads in the idle scheduling and I/O classes, fewer of them than
    // a build uses); `changed` tells whether any entry changed. The caller
    // holds no lock. False when this cannot be done (the caller then reads
    // the volume afresh with indexRoot).
    virtual bool refreshRoot(Database &catalogue, const VolumeRoot &root, const Cancel &cancel, bool *changed)
    {
        (void)catalogue;
        (void)root;
        (void)cancel;
        (void)changed;
        return false;
    }

    // Applies the journal from state->nextUsn to its end. *rebuildRequired
    // asks for a fresh read of the volume.
    virtual bool applyChanges(Database &catalogue, const VolumeRoot &root, VolumeState *state, bool *changed,
                              bool *rebuildRequired) = 0;

    // Starts a monitor of one journal volume (paused from the start when
    // `paused`); null when it cannot run.
    virtual std::unique_ptr<VolumeMonitorHandle> startMonitor(Database &catalogue, const VolumeRoot &root,
                                                              const QString &indexPath,
                                                              std::uint32_t pollIntervalMs,
                                                              std::uint32_t autosaveSeconds, bool paused,
                                                              PollCallback onPoll) = 0;

    // Whether the volume's changes cannot be followed because the system's
    // limit of watched folders (fs.inotify.max_user_watches) was reached.
    virtual bool watchLimitReached(const VolumeRoot &root)
    {
        (void)root;
        return false;
    }

    // A change notification over the volume's tree; null when none can be made.
    virtual std::unique_ptr<TreeChangeNotification> watchTree(const VolumeRoot &root) = 0;

    // Whether the volumes are read with rights beyond the user's own (so the
    // catalogue may list what other users cannot see).
    virtual bool readsWithExtraPrivileges() const { return false; }
};

} // namespace seek
