/*
 * Connects the index service to the indexer, the monitor and the platform's volume layer.
 * listRoots() pairs each place with a slot letter, and the other calls take such a root to read,
 * refresh, update or follow it. Whether m_folders is empty chooses between two modes: system
 * volumes are addressed by a drive-style root made from the slot, given folders by their path. The
 * calls that read build a fresh Indexer over the caller's catalogue, so the object itself holds no
 * state but the folder list.
 */
#include "search/engine/SystemIndexVolumes.h"

#include <QDir>
#include <QFileInfo>

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumes.h"
#include "search/engine/Database.h"
#include "search/engine/IndexMonitor.h"
#include "search/engine/Indexer.h"

namespace seek {

namespace {

// Owns the monitor and passes the interface's calls on to it, so the monitor lives as long as the
// handle.
class MonitorHandle : public VolumeMonitorHandle
{
public:
    explicit MonitorHandle(std::unique_ptr<IndexMonitor> monitor)
        : m_monitor(std::move(monitor))
    {}
    void setPaused(bool paused) override { m_monitor->setPaused(paused); }
    void stop() override { m_monitor->stop(); }

private:
    std::unique_ptr<IndexMonitor> m_monitor;
};

class EveryRefresh : public TreeChangeNotification
{
public:
    bool signalled() override { return true; }
    bool rearm() override { return true; }
};

// Walk threads of a refresh: it runs beside the user's work, in the idle
// classes, so it needs few.
constexpr int RefreshThreads = 2;

IndexOptions buildOptions(const IndexVolumes::Cancel &cancel)
{
    IndexOptions options;
    options.useMft = true;
    options.cancelRequested = cancel;
    return options;
}

IndexProgressCallback progressOf(const IndexVolumes::Progress &progress)
{
    // An empty callback must stay empty: wrapped in the lambda below, it would look set but have
    // nothing to call.
    if (!progress)
        return {};
    return [progress](const IndexProgress &p) { progress(p.filesIndexed, p.driveLetter); };
}

} // namespace

SystemIndexVolumes::SystemIndexVolumes(const QStringList &folders)
{
    // Slots run from 'A' to 'Z', so a 27th folder and those after it are left out.
    std::uint8_t letter = 'A';
    for (const QString &folder : folders) {
        if (letter > 'Z')
            break;
        // An absolute path keeps its meaning when the working directory changes, and cleaning
        // turns "/data/x/../y/" into "/data/y".
        const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        m_folders.push_back({letter++, QFile::encodeName(clean).toStdString()});
    }
}

std::vector<VolumeRoot> SystemIndexVolumes::listRoots(const std::vector<VolumeState> &stored)
{
    if (!m_folders.empty())
        return m_folders;
    // The stored letter, serial and mount point go along as hints, so that a known volume can be
    // matched with the slot its records carry.
    QList<platform::VolumeSlotHint> hints;
    for (const VolumeState &v : stored) {
        platform::VolumeSlotHint hint;
        hint.slot = char(v.letter);
        hint.serial = v.serial;
        hint.mountPoint = QString::fromStdString(v.mountPoint);
        hints << hint;
    }
    std::vector<VolumeRoot> roots;
    for (const platform::VolumeInfo &v : platform::localVolumes(hints)) {
        // Slot 0 means the volume has no letter to file records under, so it is skipped.
        if (v.slot)
            roots.push_back({std::uint8_t(v.slot), QFile::encodeName(v.mountPoint).toStdString()});
    }
    return roots;
}

std::string SystemIndexVolumes::readerRoot(const VolumeRoot &root) const
{
    if (!m_folders.empty())
        return root.path;
    // Slot 'C' gives "C:\", whatever the mount point is.
    return std::string(1, char(root.letter)) + ":\\";
}

bool SystemIndexVolumes::indexRoot(Database &catalogue, const VolumeRoot &root, const Cancel &cancel,
                                   const Progress &progress)
{
    Indexer indexer(&catalogue);
    if (m_folders.empty())
        return indexer.indexRoot(readerRoot(root), buildOptions(cancel), progressOf(progress));
    // A folder is a volume of its own: its slot is ours, not that of the
    // file system holding it.
    const std::size_t before = catalogue.records.size();
    if (indexer.indexTree(root.letter, root.path, buildOptions(cancel), progressOf(progress)))
        return true;
    // The folder scan is a second attempt only for a walk that added nothing. If the table grew
    // from 500 to 620 records before the failure, scanning again could enter the same files twice,
    // so the call fails instead. A cancel must not start another scan either.
    if ((cancel && cancel()) || catalogue.records.size() != before)
        return false;
    return indexer.scanFolders(root.path, root.letter, buildOptions(cancel), progressOf(progress));
}

bool SystemIndexVolumes::refreshRoot(Database &catalogue, const VolumeRoot &root, const Cancel &cancel,
                                     bool *changed)
{
    Indexer indexer(&catalogue);
    std::string folder = root.path;
    // For a system volume the folder to walk comes from the catalogue, looked up by slot, and not
    // from root.path. The lock covers just this lookup and is released before the walk.
    if (m_folders.empty()) {
        std::lock_guard<std::mutex> lock(catalogue.catalogueMutex);
        folder = indexer.mountPointOf(root.letter);
    }
    // Without a known mount point there is nothing to walk; *changed is left as it was.
    if (folder.empty())
        return false;
    IndexOptions options = buildOptions(cancel);
    options.threads = RefreshThreads;
    options.background = true;
    return indexer.refreshTree(root.letter, folder, options, changed);
}

bool SystemIndexVolumes::applyChanges(Database &catalogue, const VolumeRoot &root, VolumeState *state,
                                      bool *changed, bool *rebuildRequired)
{
    Indexer indexer(&catalogue);
    // Takes the same root text as startMonitor(), so both address the volume alike.
    return indexer.applyUsnChanges(readerRoot(root), state, changed, rebuildRequired, {});
}

std::unique_ptr<VolumeMonitorHandle> SystemIndexVolumes::startMonitor(Database &catalogue, const VolumeRoot &root,
                                                                      const QString &indexPath,
                                                                      std::uint32_t pollIntervalMs,
                                                                      std::uint32_t autosaveSeconds, bool paused,
                                                                      PollCallback onPoll)
{
    auto monitor = std::make_unique<IndexMonitor>(&catalogue, readerRoot(root), indexPath.toStdString(),
                                                  pollIntervalMs, autosaveSeconds, false);
    // Must come before start(), or a monitor meant to begin paused could poll first.
    if (paused)
        monitor->setPaused(true);
    // The lambda holds its own copy of onPoll, so it does not depend on this function's parameter
    // once the call has returned.
    const bool started =
        monitor->start([onPoll](const IndexMonitor::Stats &stats, std::uint32_t live, bool changed) {
            MonitorPoll poll;
            poll.rebuildRequired = stats.rebuildRequired;
            poll.liveRecords = live;
            poll.changed = changed;
            onPoll(poll);
        });
    // The monitor is destroyed on this return, and null tells the caller that nothing follows the
    // volume.
    if (!started)
        return nullptr;
    return std::make_unique<MonitorHandle>(std::move(monitor));
}

std::unique_ptr<TreeChangeNotification> SystemIndexVolumes::watchTree(const VolumeRoot &)
{
    // The volume layer follows every volume it can with its journal; one left
    // to a folder walk (no journal could be started: no fanotify and the
    // inotify watches used up) has nothing that could tell of a change, so it
    // counts as changed at every refresh and is walked again then.
    return std::make_unique<EveryRefresh>();
}

bool SystemIndexVolumes::watchLimitReached(const VolumeRoot &root)
{
    // Opened for this one question and released on return. A volume that cannot be opened gives
    // false, the same answer as one whose limit is not reached.
    const std::unique_ptr<platform::VolumeHandle> volume =
        platform::openVolume(QFile::decodeName(QByteArray::fromStdString(root.path)));
    return volume && volume->watchLimitReached();
}

bool SystemIndexVolumes::readsWithExtraPrivileges() const
{
    return platform::processHasVolumePrivileges();
}

} // namespace seek
