#pragma once

// The record that makes the updater's install step crash-safe. Before the
// first file of an install folder is moved, the updater writes the whole
// plan (every file it will replace or add) to the journal and flushes it to
// the disk; once every file is in place it marks the journal committed,
// deletes the backups and then the journal. A journal that is still there
// at the next start of the updater or of the main program therefore means
// that an install was cut short, and recover() puts the folder back into a
// whole state: a planned install is rolled back (every replaced file comes
// back from its ".bak", every added file goes), a committed one is finished
// (the remaining backups go). After any kill the folder is wholly old or
// wholly new.
//
// File <install>/update-journal.json (written atomically), UTF-8 JSON:
//   "format"     int     1
//   "state"      string  "planned" while files move, "committed" once all are in place
//   "moves"      array   in the order of the install, objects with
//       "name"   string  path relative to the install folder, "/"-separated,
//                        never absolute, never with a ".." part
//       "backup" bool    true: the file existed and is kept as <name>.bak
//                        while the install runs; false: the file is new
// Invariant kept by the updater: before the journal is written no
// "<name>.bak" of a planned replacement exists, so that a backup found by
// recover() always holds the file as it was before this install.
//
// While an updater moves files it holds the lock <install>/update-journal.lock
// (a QLockFile); recover() leaves the folder alone while another live
// process holds it.

#include <QList>
#include <QString>

namespace updatejournal {

struct Move
{
    QString name;        // relative to the install folder, "/"-separated
    bool backup = false; // the file existed before the install
};

QString journalPath(const QString &installFolder);
QString lockPath(const QString &installFolder);

// Writes the journal (atomically, flushed to the disk); false and *error
// when it could not be written, in which case nothing may be moved.
bool write(const QString &installFolder, const QList<Move> &moves, bool committed, QString *error = nullptr);
// Deletes the journal once the install is whole again.
bool remove(const QString &installFolder);
// The journal's moves; false when there is none or it cannot be read
// (a journal that cannot be read is reported as damaged by recover()).
bool read(const QString &installFolder, QList<Move> *moves, bool *committed);

enum class Recovery {
    Nothing,    // no journal: the folder is whole
    RolledBack, // an install cut short was undone
    Finished,   // a committed install was completed
    Busy,       // a live updater holds the folder; it was left alone
    Failed,     // the journal is damaged or a file could not be put back; it stays for the next start
};

// Finishes or rolls back an interrupted install of `installFolder`.
// `lockHeld`: the caller holds the folder's lock already (the updater).
Recovery recover(const QString &installFolder, bool lockHeld = false);

} // namespace updatejournal
