#pragma once

// The index service's volumes on this system: the local volumes that the
// platform volume layer lists (each in its slot), read by seek::Indexer and
// followed by one seek::IndexMonitor per journal volume. Given a list of
// folders instead, each folder is catalogued as a volume of its own, in the
// slots 'A', 'B', ... in the order given (the benchmark driver and tests).

#include "search/engine/IndexVolumes.h"

#include <QStringList>

namespace seek {

class SystemIndexVolumes : public IndexVolumes
{
public:
    // Empty `folders`: the system's volumes. Otherwise at most 26 folders.
    explicit SystemIndexVolumes(const QStringList &folders = {});

    std::vector<VolumeRoot> listRoots(const std::vector<VolumeState> &stored) override;
    bool indexRoot(Database &catalogue, const VolumeRoot &root, const Cancel &cancel,
                   const Progress &progress) override;
    bool refreshRoot(Database &catalogue, const VolumeRoot &root, const Cancel &cancel, bool *changed) override;
    bool applyChanges(Database &catalogue, const VolumeRoot &root, VolumeState *state, bool *changed,
                      bool *rebuildRequired) override;
    std::unique_ptr<VolumeMonitorHandle> startMonitor(Database &catalogue, const VolumeRoot &root,
                                                      const QString &indexPath, std::uint32_t pollIntervalMs,
                                                      std::uint32_t autosaveSeconds, bool paused,
                                                      PollCallback onPoll) override;
    std::unique_ptr<TreeChangeNotification> watchTree(const VolumeRoot &root) override;
    bool watchLimitReached(const VolumeRoot &root) override;
    bool readsWithExtraPrivileges() const override;

private:
    // The root text the indexer and the monitor take for a volume: the
    // slot's drive root for a system volume, the folder itself otherwise.
    std::string readerRoot(const VolumeRoot &root) const;

    std::vector<VolumeRoot> m_folders;
};

} // namespace seek
