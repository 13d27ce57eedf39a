#pragma once

// The records read from the app manifest, the tool manifest and the update
// description. Value types, copied freely; an empty record has empty strings
// and empty collections.
//
// Paths in all three files are relative to the install folder and may use
// either separator ("apps\diskclean\diskclean" or "apps/diskclean/diskclean").

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The whole main installation: the update check downloads only files on this
// list, and tool packages never touch one.
struct AppManifestData
{
    QString manifestVersion; // dotted, compared between copies
    QString platform;
    QSet<QString> files; // as written in the file
    QByteArray rawText;  // the file as read, written out unchanged
    bool hasFiles() const { return !files.isEmpty(); }
};

// One downloadable tool of the tool manifest.
struct ToolManifestEntry
{
    int toolId = 0;     // the catalogue id, 2 to 7
    QString entry;      // the tool program, relative to the install folder
    QString name;       // display name
    QStringList groups; // names of shared groups it needs
    QStringList files;  // its own files (not those of its groups)
};

// A folder of files that several tools share.
struct SharedGroup
{
    QString name;
    QString pathPrefix; // relative folder ending in a separator ("apps\shared\")
};

struct ToolManifestData
{
    QString minClientVersion; // lowest client version that may use the packages
    QList<ToolManifestEntry> tools;
    QMap<QString, SharedGroup> sharedGroups;
    bool hasTools() const { return !tools.isEmpty(); }
    // The entry of a tool, or null.
    const ToolManifestEntry *findTool(int toolId) const;
};

// One `file` element of the update description.
struct UpdateFileEntry
{
    QString name; // relative path
    QString url;
    QString md5;     // hexadecimal; empty when the description gives none
    qint64 size = 0; // bytes
};

// File entries by their exact name.
using UpdateFileMap = QMap<QString, UpdateFileEntry>;
