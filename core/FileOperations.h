#pragma once

// Moving and copying items into a folder, and sending items to the trash:
// what the desktop organiser does with files dropped on a card or deleted
// from it. Each call blocks; the cards run them on a task thread
// (QTaskMoveFiles, QTaskDeleteFilesToRecycle).
//
// What callers may rely on:
// - Nothing existing is ever replaced. An item whose name is taken in the
//   target folder gets the first free name "name (2).ext", "name (3).ext"...
// - Each item is handled on its own: a missing or unmovable item is reported
//   (tagged diagnostics on the error stream) and the others still go.
// - A move renames within a file system; across file systems it copies and
//   removes the original only once the copy is complete, so a failure leaves
//   the original in place (a failed copy is removed again).
// - A move of an item into the folder it already lies in leaves it there.
// - A folder is never moved or copied into itself or below itself.
// - Recycled items go to the trash (platform/base/trash.h) and can be restored.

#include <QString>
#include <QStringList>

// True when every item now lies in `targetFolder` (moved, or already there).
// False when the target is not an existing folder, or when any item failed.
// `placed` (when given) receives the new path of each item that arrived.
bool moveItemsToFolder(const QStringList &sources, const QString &targetFolder, QStringList *placed = nullptr);

// True when every item was copied into `targetFolder`. A regular file that
// another program holds locked (platform::isFileInUse) is waited for: after
// the first attempt up to three retries, 500 ms apart, each announced with
// "文件被占用，正在重试 (n/3)..." on the error stream.
bool copyItemsToFolder(const QStringList &sources, const QString &targetFolder, QStringList *placed = nullptr);

enum RecycleMode {
    RecycleConfirm = 0, // ask first (platform::confirmMoveToTrash), go on past bad paths
    RecycleSilent = 1   // no question; all paths must exist or nothing is touched
};

enum RecycleResult {
    RecycleSucceeded = 0,
    RecycleCancelled = 1, // the user declined; nothing was touched
    RecycleFailed = 2     // some or all items are still where they were
};

// Sends `paths` to the trash; returns a RecycleResult. A path inside another
// listed folder goes with that folder. `ownerWindow` is the native id of the
// window that asks (0 for none), passed to the confirmation.
int recycleFiles(const QStringList &paths, int mode, quintptr ownerWindow = 0);

// The pause between retries of a copy on a file in use, in ms (500).
constexpr int kInUseRetryPauseMs = 500;
constexpr int kInUseRetries = 3;
