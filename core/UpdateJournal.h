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
//                        plain (no "." or ".." part, never absolute), each
//                        file named once
//       "backup" bool    true: the file existed and is kept as <name>.bak
//                        while the install runs; false: the file is new
// At most kMaxMoves moves and kMaxJournalSize bytes: what one install can
// hold. A journal past either bound, or one that does not read as above, is
// damaged; so is one whose names do not resolve inside the install folder
// through real folders only (platform/base/folderpaths.h).
// Invariant kept by the updater: before the journal is written no
// "<name>.bak" of a planned replacement exists, so that a backup found by
// recover() always holds the file as it was before this install.
//
// While an updater moves files it holds the lock <install>/update-journal.lock
// (a QLockFile); recover() leaves the folder alone while another live
// process holds it. A damaged journal is never acted on: recover() reports
// it, and the updater keeps it aside (setAside) before it installs anew.

#include <QList>
#include <QString>
#include <QStringList>

namespace updatejournal {

constexpr int kMaxMoves = 65536;
constexpr qint64 kMaxJournalSize = 16 * 1024 * 1024;

struct Move
{
    QString name;        // relative to the install folder, "/"-separated
    bool backup = false; // the file existed before the install
};

QString journalPath(const QString &installFolder);
QString lockPath(const QString &installFolder);

// Writes the journal (atomically, flushed to the disk); false and *error
// when it could not be written or the moves are no journal (a name that is
// not plain, one named twice, more than the bounds), in which case nothing
// may be moved.
bool write(const QString &installFolder, const QList<Move> &moves, bool committed, QString *error = nullptr);
// Deletes the journal once the install is whole again.
bool remove(const QString &installFolder);
// The journal's moves; false when there is none or it is damaged, *why
// (when given) then says what is wrong with it.
bool read(const QString &installFolder, QList<Move> *moves, bool *committed, QString *why = nullptr);

enum class Recovery {
    Nothing,    // no journal: the folder is whole
    RolledBack, // an install cut short was undone
    Finished,   // a committed install was completed
    Busy,       // a live updater holds the folder; it was left alone
    Damaged,    // the journal is damaged; nothing it names was touched, it stays
    Failed,     // a file could not be put back; the journal stays for the next start
};

// Finishes or rolls back an interrupted install of `installFolder`. With the
// folder's lock (taken here unless `lockHeld`: the caller holds it already,
// as the updater does) it also removes what a killed updater left of its own
// beside the journal: the lock and the journal's temporary files. *why (when
// given) says what is wrong with a damaged journal.
Recovery recover(const QString &installFolder, bool lockHeld = false, QString *why = nullptr);

// Renames a damaged journal to "update-journal.json.broken" (".broken.1",
// ".broken.2", … when earlier ones are there), so that the next install can
// run; the caller holds the folder's lock. The new path, or empty (with
// *error) when it could not be renamed.
QString setAside(const QString &installFolder, QString *error = nullptr);

// The names of what the suite itself makes in the install folder for its
// installs (journal, lock, temporary and kept-aside journals) that are there
// now, for the uninstaller.
QStringList ownFiles(const QString &installFolder);

} // namespace updatejournal
