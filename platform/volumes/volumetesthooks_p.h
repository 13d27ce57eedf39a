#pragma once

// Seams of the volume layer for tests and benchmarks; the program itself
// calls none of them.

#include "volumehandle.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// What JournalMode::Automatic means for journals started from now on
// (tests pick one notifier; the default is fanotify when available).
void setDefaultJournalMode(JournalMode mode);

// Replaces openVolume (an empty function restores it).
using VolumeOpener =
    std::function<std::unique_ptr<VolumeHandle>(const QString &rootPath, JournalMode mode, int *error)>;
void setVolumeOpener(VolumeOpener opener);

// The real journal of `rootPath` (no effect when it does not run): hold the
// notifier's reader so that the kernel queue fills up, and wait until the
// notifier has taken in everything queued so far.
void holdJournalReader(const QString &rootPath, bool hold);
bool settleJournal(const QString &rootPath, int timeoutMs);

// The most folders one inotify notifier watches (0 restores the system's
// limit alone): a watch past it fails as one past fs.inotify.max_user_watches
// does, so that tests reach the limit with a small tree.
void setInotifyWatchLimit(std::size_t folders);

// The most bytes the inotify notifier reads at once (0 restores the
// default), so that tests can make every read end after one event.
void setJournalReadSize(std::size_t bytes);

} // namespace platform
