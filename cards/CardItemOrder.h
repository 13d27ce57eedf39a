#pragma once

// The item-order file of a built-in partition: the order of its card's rows
// in a small JSON file beside the partition file (its Generals/JsonPath,
// normally "<name>.json" in the partition folder). The applications card
// reads it to show its programs and its three special items in the order the
// user arranged; every built-in card rewrites it whenever its rows change.
//
// Format: UTF-8 JSON in jsoncpp's styled layout (indented, one member per
// line, members in ascending key order, a line break at the end; readers
// ignore whitespace and accept comments). The root is an array with one
// object per row, in row order:
//   "index"  integer  the row's position, from 0
//   "path"   string   "computer", "recycle" or "control" for the special rows
//                     1, 2 and 3; otherwise the item's path as the row holds it
//                     (native separators; a special item of the desktop keeps
//                     its "::{...}" form)
// A card without rows writes the JSON value null ("null" and a line break).
//
// The file is replaced atomically (core/AtomicFile.h): a crash while saving
// leaves the previous order in place, never a cut-off file. Both functions
// run on the GUI thread of the card that owns the file.

#include <QMap>
#include <QString>
#include <QStringList>

// The keys of the special rows 1, 2 and 3.
extern const char *const kItemOrderComputer;
extern const char *const kItemOrderRecycle;
extern const char *const kItemOrderControl;

// index -> path, walked in increasing index. Empty when the file is
// missing, empty, unreadable or not JSON (core/JsonRead.h), or when its root
// is no array; such a damaged file is first copied to "<path>.broken" and
// named in the log, since the card's next save replaces it. Elements that
// are no objects are skipped; a later element with the same index replaces
// the earlier one. A missing "path" reads as "", a missing "index" as 0; a
// member of another type counts as missing.
QMap<int, QString> readItemOrderFile(const QString &path);

// The styled JSON text for rows with these paths (special rows as their keys).
QByteArray itemOrderText(const QStringList &paths);

// Replaces the whole file; false (and the file as it was) when it cannot be
// written. A file that holds this text already is left as it is.
bool writeItemOrderFile(const QString &path, const QStringList &paths, QString *error = nullptr);
