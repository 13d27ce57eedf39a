#pragma once

// The bookkeeping that finds an item the user just created through a
// card's background menu (its New entries, a pasted shortcut) and lets the
// card that shows it open its rename editor: new-looking names, folder
// snapshots, path keys, and the process-wide table of folders that expect a
// new item (guarded by its mutex; kept for the life of the process).
//
// Deadlines are milliseconds since the epoch from newItemClock(), which
// tests replace.

#include <QSet>
#include <QString>

#include <functional>

namespace NewItemRename {

constexpr qint64 kFolderExpectationMs = 10000;
constexpr qint64 kNewItemDeadlineMs = 12000;
constexpr int kRenameDelayMs = 220;
constexpr int kFirstScanMs = 200;
constexpr int kScanIntervalMs = 100;
constexpr int kLastScanMs = 4999;

// Names the file manager gives new items: "新建…", "New …" (any case),
// "…快捷方式…", and "….lnk" holding "Shortcut" (any case).
bool looksNewlyCreated(const QString &fileName);
// The key of a path in the tables: the cleaned native path. Paths compare
// exactly here ("A.txt" and "a.txt" are two files).
QString pathKey(const QString &path);
// The keys of `folder`'s entries (files and folders, no hidden ones).
QSet<QString> folderEntrySnapshot(const QString &folder);

qint64 newItemClock();
// An empty function restores the system clock.
void setNewItemClockForTests(std::function<qint64()> clock);

// The process-wide table of folders that expect new items.
void expectNewItemsIn(const QString &folderKey);
bool isExpectingNewItems(const QString &folderKey);
void stopExpectingNewItems(const QString &folderKey);
void clearExpectedFoldersForTests();

} // namespace NewItemRename
