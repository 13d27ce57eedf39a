#pragma once

// One desktop or folder item as the monitors, scans and cards pass it
// around: a plain value type, copied by value (the Qt members share their
// data implicitly), registered as the meta-types "QFileData" and
// "QList<QFileData>" so that lists of items cross threads in queued signals.
//
// `path` is absolute; for a special item (the trash, the computer, the home
// folder) it is the item's parsing name "::{...}" (platform/fileicons.h).

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QString>

struct QFileData
{
    bool isDir = false;      // a folder; for a shortcut, whether its target is one
    bool isLink = false;     // a shortcut (.lnk, a .desktop link or a symbolic link)
    bool isSpecial = false;  // a special item, `path` is its parsing name
    QString path;            // absolute path
    QString linkTarget;      // resolved target of a shortcut; empty when unknown
    QPixmap icon;            // an icon supplied with the item (GUI thread only); usually null
    QImage image;            // an image supplied with the item; usually null
    double ratio = 1.0;      // device pixel ratio the item was made for
    QString baseName;        // display name: without suffix for files and shortcuts
    QString suffix;          // extension of the file name, dot included, case kept
    qint64 size = 0;         // bytes; 0 for folders and special items
    qint64 lastModified = 0; // milliseconds since the Unix epoch

    // Registers both meta-types; safe to call any number of times and from
    // any thread.
    static void registerMetaTypes();
};

Q_DECLARE_METATYPE(QFileData)

// The lower-case suffix, dot included, of the item's file name, or of the
// link target's file name for a shortcut that has a target; the empty text
// when the name has no dot. The item order sorts by it.
QString fileDataSuffixKey(const QFileData &item);
