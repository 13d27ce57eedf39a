#pragma once

// The to-do document: its JSON form, its files and the functions that turn
// one into the other. The same JSON is what the sync task stores on the
// server for an account (inside the "content" member of its requests).
//
// The document is one JSON object, written as UTF-8 in the JSON library's
// styled (indented) form; readers do not depend on layout or member order:
//   "data"       array of to-do objects in list order, or null when there are none
//     "id", "content", "date", "groupid", "createtime", "modifytime"
//                strings (QTodoData: date "yyyy/MM/dd ddd", times "yyyy/MM/dd hh:mm:ss")
//     "priority" integer, 0 high, 1 middle, 2 low
//     "done", "deleted" booleans
//   "group"      array of {"id", "name"} strings in list order, or null when there are none
//   "uniqueid"   string, the id of this version of the document
//   "user"       string, the account; absent (not empty) in the guest document
//   "uploaded"   boolean, the last upload of this document succeeded
// The derived overdue flag is never stored.
//
// Reading a parsed value (parseTodoJson, as for the server's copy) is
// lenient: a member that is missing, null or of another type reads as the
// empty text, 0 or false (a file of another shape is damaged, see
// readTodoFile); a to-do without id, content, date or group
// id is dropped; groups are all kept. Groups come back ordered by number,
// to-dos by due day (latest first) and, within a day, by creation time.
//
// Files (all in the partition folder, QSettingManager::desktopCacheDir):
//   desktop_todo_guest.json   the guest's document (nobody logged in)
//   desktop_todo_<account>.json  one per account, see userTodoFilePath
//   desktop_todo.json         the legacy single document, migrated once by
//                             migrateLegacyTodoFile (an older copy may lie in
//                             <install>/config/)
// Every write replaces the whole file atomically (core/AtomicFile.h): a
// failed write leaves the previous document in place.
//
// Free functions without state; safe from any thread.

#include "core/JsonRead.h"
#include "todo/data/QTodoCloud.h"
#include "todo/data/TodoErrors.h"

#include <QList>
#include <QString>

#include <string>

#include <json/json.h>

// The largest document file: what readTodoFile reads back whole, and so
// the most writeTextFile writes.
constexpr qint64 kTodoDocumentMaxBytes = kJsonMaxBytes;
// How many copies of damaged versions of one document file are kept.
constexpr int kTodoBrokenCopiesMax = 100;

QString guestTodoFilePath();
// "desktop_todo_<account>.json" with every \ / : * ? " < > | of the account
// replaced by "_"; "unknown" in place of an empty account.
QString userTodoFilePath(const QString &account);
// The name a diagnostic gives a document file: its file name, with an
// account's number left out ("desktop_todo_<account>.json").
QString todoFileLabel(const QString &path);
// The legacy document in the to-do folder, and its older place in config/.
QString legacyTodoFilePath();
QString legacyConfigTodoFilePath();

// The JSON document of the parts, "uploaded" false. An empty uniqueId is
// replaced by a fresh randomCode(16) in the JSON only; an empty user writes
// no "user" member.
Json::Value buildTodoJson(const QString &uniqueId, const QList<QTodoData *> &todos,
                          const QList<QTodoGroup *> &groups, const QString &user);
Json::Value buildTodoJson(const QString &uniqueId, const QList<QTodoData> &todos, const QList<QTodoGroup> &groups,
                          const QString &user);
// The same for a whole document (its uploaded flag is not written either).
Json::Value buildTodoJson(const QTodoCloud &doc);

// The styled UTF-8 text of a JSON value.
std::string styledJson(const Json::Value &value);
// Parses JSON text in the reader's default mode; false when it is no JSON.
bool parseJsonText(const std::string &text, Json::Value *root);

// Fills the (cleared) document from a parsed value, computes the overdue
// flags and sorts the to-dos (lessTodo); the groups keep the document's
// order. Always true.
bool parseTodoJson(QTodoCloud &doc, const Json::Value &root);

// 0, or kFileAccess when the file cannot be read, kEmptyFile when it holds no
// text. UTF-16 text (with or without a byte-order mark) is read as well.
// A file that is no JSON object (cut off, a brace missing, a changed comma,
// binary, larger than kTodoDocumentMaxBytes) or an object of another shape
// (a member of another type than the list above gives: "data" an object, a
// number for a text) is damaged: the document gets what can still be read
// (every to-do and group object that parses on its own, the id and user
// where found), the file is copied to "<path>.broken" and its name added to
// doc.damagedFiles; the result is kDamaged, or kNotJson when no copy could
// be made (the file must then not be replaced). Earlier copies stay: when
// "<path>.broken" holds other bytes, the copy is "<path>.2.broken", then
// ".3.broken" and so on (kTodoBrokenCopiesMax in all); a copy that already
// holds the same bytes is named again. The document is cleared first in
// every case.
int readTodoFile(const QString &path, QTodoCloud &doc);
// Whether a file that readTodoFile answered readResult for may be written
// over: not when it exists but could not be read, nor when it is damaged
// and could not be kept aside.
bool todoFileMayBeReplaced(int readResult, const QString &path);
// Replaces the file with the bytes: 0, kTooLarge when they are more than
// kTodoDocumentMaxBytes (nothing is written), or kFileAccess when the file
// cannot be written.
int writeTextFile(const QString &path, const std::string &text);
// writeTextFile of the styled text of a document's JSON.
int writeTodoFile(const QString &path, const QTodoCloud &doc);

// Groups by the number n of their id "ID_GROUP_<n>_..." (an id without that
// pattern counts as 0; the whole id is read as the number when it is one).
bool lessTodoGroup(const QTodoGroup &a, const QTodoGroup &b);
// Later due days first (by the "yyyy/MM/dd" prefix); on one day, the smaller
// creation time text first.
bool lessTodo(const QTodoData &a, const QTodoData &b);

// The three default groups in the order they are added: "默认"
// (ID_GROUP_0_DEFAULT), "工作" (ID_GROUP_2_WORK), "生活" (ID_GROUP_1_LIFE).
QList<QTodoGroup> defaultTodoGroups();
