#pragma once

// File steps of the sync task that work on whole documents: folding one
// document into another, starting the guest document afresh, and the one-time
// migration of the legacy single document. They run on the sync task's
// thread (one task at a time) and write through writeTextFile, so every file
// is replaced atomically.

#include "todo/data/QTodoCloud.h"

#include <QStringList>

// Appends to `target`, in `source` order, every to-do of `source` whose id no
// to-do of `target` has (exact comparison), then likewise the groups. Returns
// the number of records appended; nothing else of `target` changes.
int foldTodoDocument(QTodoCloud &target, const QTodoCloud &source);

// Writes a new guest document: a fresh id, no user, no to-dos, the three
// default groups. Returns writeTextFile's result.
int resetGuestTodoFile();

// Moves the legacy "desktop_todo.json" (from the to-do folder, or else from
// <install>/config/) into the documents of this version, once:
// - empty: it is deleted; damaged: it is kept as "desktop_todo.json.broken"
//   and what could be read of it migrates (readTodoFile); unreadable, or
//   damaged and not kept aside: it stays where it is;
// - it names a user: it becomes that account's document, unless the account
//   has one already, in which case it is deleted;
// - no user: it becomes the guest document; when a guest document exists its
//   records are folded into that one, and the legacy file is deleted only
//   after the guest document was written.
// Does nothing when there is no legacy file. Returns the names of the
// ".broken" copies kept of damaged documents.
QStringList migrateLegacyTodoFile();
