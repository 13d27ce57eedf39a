#pragma once

// The tool manifest: for each downloadable tool its program, its own files
// and the shared folder groups it needs, and the lowest client version that
// may use the packages.
//
// File format (UTF-8 JSON, one object; only the keys marked "read" matter):
//   "schemaVersion"     int     1
//   "platform"          string  read; kManifestPlatform (any case) or empty
//   "appId"             string  "norvo"
//   "minClientVersion"  string  read; when empty or missing,
//                               "manifestVersion" is read in its place
//   "generatedAt", "generatedFrom", "note"  as in the app manifest
//   "sharedGroups"      object  read; member name = group name, value
//                               {"pathPrefix": relative folder ending in a
//                               separator, "usedByTools": [ids] (not read)}
//   "tools"             array   read; each {"toolId": catalogue id (int),
//                               "clientId" (not read), "name", "entry" (the
//                               program, relative to the install folder),
//                               "groups": [group names], "files": [its own
//                               files, relative], "fileCount" (not read)}
//
// The compiled-in copy is ":/Files/res/Files/tool_manifest_x86.json"; a
// newer one may be fetched into <install>/config/tool_manifest_x86.json by
// way of the update description entry "config\tool_manifest_x86.json".

#include "tools/data/ManifestRecords.h"

#include <QByteArray>
#include <QString>

class ToolManifest
{
public:
    static constexpr const char *embeddedPath = ":/Files/res/Files/tool_manifest_x86.json";
    static constexpr const char *descriptionName = "config\\tool_manifest_x86.json";

    // Fills `out` (cleared first); true when at least one tool was read.
    // Tools with a toolId of 0 or less are dropped.
    static bool parse(const QByteArray &bytes, ToolManifestData &out);
    static ToolManifestData loadEmbedded();
    // Empty when the config copy is missing or unreadable.
    static ToolManifestData loadConfig();
    // <install>/config/tool_manifest_x86.json
    static QString configPath();

    // The manifest to use with these description entries: the config copy
    // when the description names none or the config copy has its MD5; with
    // `allowDownload`, a fresh copy fetched into the config copy's place and
    // checked against the entry's MD5; the embedded manifest whenever those
    // fail or have no tools. Downloads block: only the package task's
    // thread passes true.
    static ToolManifestData resolve(const UpdateFileMap &entries, bool allowDownload);
};
