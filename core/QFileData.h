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

#include <functional>

class QFileInfo;

struct QFileData
{
    bool isDir = false;      // a folder; for a shortcut, whether its target is one
    bool isLink = false;     // a shortcut (.lnk, a .desktop link or a symbolic link)
    bool isSpecial = false;  // a special item, `path` is its parsing name
    bool isProgram = false;  // an application (isApplicationEntry): the applications card takes it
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

// The item order of every sorted listing and of the cards, first difference
// wins: special items first, then folders, then by file-type class
// (FileTypes.h), by suffix key (case-insensitive), and by baseName under the
// Chinese (China) collation, case-insensitive and numeric ("x2" before
// "x10"). Items equal in all of these are not less either way. Each thread
// keeps one collator of its own.
bool fileDataLessThan(const QFileData &a, const QFileData &b);

// Sorts a listing by fileDataLessThan, working out each item's keys once
// (type class, suffix key, collation key of its name) instead of at every
// comparison: the same order, several times faster on large folders.
void sortFileDataList(QList<QFileData> &items);

// The key form of a folder path: absolute (relative paths against the
// current folder), native separators, no trailing separator except for the
// root "/". Empty for an empty text. Case is kept: "A" and "a" are two folders.
QString normalizeDirPath(const QString &path);

// Whether a directory entry is an application: a file with an execute
// permission bit whose suffix is of no document, picture, media or archive
// type (such files often carry the bits after a copy from a FAT volume); a
// launcher whose program (its target) is such a file; a symbolic link to
// such a file. Folders never are.
bool isApplicationEntry(const QFileInfo &entry, bool isLink, const QString &linkTarget);

// The item for one directory entry, as a listing makes it: false (and *out
// untouched) for an entry that is neither a shortcut, a folder nor a file
// (a socket, a device). A symbolic link or a launcher is a shortcut; a
// shortcut's isDir follows its target when the target is known.
bool fileDataForEntry(const QFileInfo &entry, QFileData *out);

// Appends the direct entries of the folder `root` (already normalised) as
// items, unsorted: files, folders and shortcuts, broken ones too; hidden
// entries are not listed. Stops early once `stopRequested` (when given)
// returns true; it is asked before every entry.
void appendFolderItems(const QString &root, QList<QFileData> &out,
                       const std::function<bool()> &stopRequested = {});

// The direct entries of a folder as items, sorted by fileDataLessThan;
// empty when the folder is missing.
QList<QFileData> listFolderItems(const QString &folder);

// Repairs a fresh listing of `folder` against the previous one (items are
// matched by exact path):
// - a shortcut whose target is momentarily unreachable (same size and time
//   as before, target empty or unchanged and not existing) keeps its last
//   known target and folder flag;
// - an item known before and missing now is carried over when it may still
//   be there: its attributes cannot be read, or it exists and is not hidden,
//   or it is not found but the folder itself has gone.
// Returns true when nothing was carried over; otherwise `fresh` is sorted
// again and the listing counts as incomplete.
bool mergePreviousListing(const QString &folder, QList<QFileData> &fresh, const QList<QFileData> &previous);
