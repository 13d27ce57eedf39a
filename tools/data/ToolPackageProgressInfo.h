#pragma once

// Progress of one tool-package download, sent by value from the package
// task's thread to the package manager (registered as the meta type
// "ToolPackageProgressInfo").

#include <QMetaType>
#include <QString>

struct ToolPackageProgressInfo
{
    enum Stage { FetchingDescription = 0, Downloading = 1, Deploying = 2 };

    int stage = 0;
    float percent = 0;     // 0 to 100
    QString speed;         // formatted, empty while unknown and outside stage 1
    QString fileName;      // last path component of the file handled; empty in stage 0
    int fileIndex = 0;     // 1-based
    int fileCount = 0;     // files in the package plan
    qint64 totalBytes = 0; // bytes to download, at least 1 once a plan exists
};

Q_DECLARE_METATYPE(ToolPackageProgressInfo)
