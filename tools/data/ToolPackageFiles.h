#pragma once

// Which files make up a tool's package, whether they are in place, and
// whether a tool program may be started.

#include "tools/data/ManifestRecords.h"

#include <QString>
#include <QStringList>

// The relative paths of a tool's package, sorted ignoring case, without
// duplicates: every description entry below one of the tool's group prefixes
// (ignoring case; also the prefix's folder itself), and the tool's own files.
// Left out are the main installation's files (the embedded app manifest's,
// by name and by canonical path below `installDir`) and every name that
// packageTargetPath refuses (with a warning).
QStringList collectToolFiles(const ToolManifestEntry &tool, const QMap<QString, SharedGroup> &groups,
                             const UpdateFileMap &entries, const QString &installDir);

// True when every file of the package is at its place below `installDir`
// with the MD5 of its description entry; false when a file has no entry.
// An empty package counts as installed.
bool toolFilesInstalled(const ToolManifestEntry &tool, const QMap<QString, SharedGroup> &groups,
                        const UpdateFileMap &entries, const QString &installDir);

// The absolute path of the tool program `program` (relative to
// `installDir`) when it may be started: its name is accepted by
// packageTargetPath, the description has an entry for it with a non-empty
// MD5, and the file has that MD5. The empty text otherwise, with the reason
// in `why` when given.
QString verifiedProgramPath(const QString &installDir, const QString &program, const UpdateFileMap &entries,
                            QString *why = nullptr);
