#pragma once

// The partition list: which partition files exist, kept as the array CardList
// (key "path", entries from 1) of settings.ini in card order, and the
// partition files themselves in the partition folder
// (QSettingManager::desktopCacheDir, platform::SuiteFolder::Partitions).
//
// Partition files are named "desktop_*.ini"; the built-in ones are listed by
// builtinCardFileNames(), custom partitions are "desktop_custom_<msecs>.ini".
// Each may name its item-order file in Generals/JsonPath, else it is the same
// path with ".json" for ".ini". Older versions kept them in <install>/config/;
// migratePartitionFiles() moves them once per start. The marker file
// ".migrated" (content "1") in the partition folder records the first
// completed migration; nothing reads its content.
//
// All of this runs on the GUI thread. Files are deleted only inside the
// partition folder: no path in a list or a partition file can make the
// program remove a file anywhere else.

#include <QString>
#include <QStringList>

// Trimmed, native separators; a "desktop_*.ini" name (any case) that exists in
// the partition folder is answered with that file's path.
QString normalizeCardPath(const QString &path);

// Each path once whatever its case, and each "desktop_*.ini" file name once
// whatever its folder; the first occurrence wins, entries come back trimmed.
QStringList dedupeCardPaths(const QStringList &paths);

// For a ".ini" file whose Generals/JsonPath names a "desktop_*" file inside
// oldFolder: points it at the same name in newFolder. Nothing else is touched.
void repointJsonPath(const QString &iniPath, const QString &oldFolder, const QString &newFolder);

// Moves every "desktop_*" file of <install>/config/ into the partition folder
// and re-points CardList and the item-order paths. Where the partition folder
// already holds a file of the name, no file that holds data is deleted: the
// old one replaces an empty or unreadable new one, and when both hold data
// both are kept. Run once by the program's
// start-up, after the settings are read and before the cards are built.
void migratePartitionFiles();

// The item-order file of a partition file that may be deleted with it: the
// path in jsonPath (else the ".ini" path with ".json"), but only when it is a
// file of the partition folder named like the partition file itself. Empty
// when there is none that may be deleted.
QString deletableCompanionPath(const QString &iniPath, const QString &jsonPath);

// True when path is a file directly inside the partition folder.
bool isInPartitionFolder(const QString &path);
