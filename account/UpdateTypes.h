#pragma once

// The value types of the update service: one release as shown to the user
// and one progress report of a download. Both are copied freely between
// threads.

#include <QMetaType>
#include <QString>
#include <QStringList>

struct UpdateRecord
{
    QString title;            // release title
    QString subtitle;         // text after the title's "[", without "]"
    QStringList changes;      // the other release-note lines, in order
    bool highlighted = false; // the release that this update brings
    bool isCurrent = false;   // the installed release
    qint64 packageSize = 0;   // bytes the update downloads; 0 for history entries
};

struct QUpdateProgressInfo
{
    float percent = 0;     // overall progress 0..100
    qint64 totalSize = 0;  // bytes of all files to download
    QString speedText;     // average speed
    QString fileName;      // last path component of the file being downloaded
    int fileCount = 0;     // files to download
    int fileIndex = 0;     // 1-based number of the current file, 0 before the first
    float filePercent = 0; // progress of the current file 0..100
};

Q_DECLARE_METATYPE(QUpdateProgressInfo)
