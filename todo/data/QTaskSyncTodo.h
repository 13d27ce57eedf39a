#pragma once

// The background job behind QTodoManager::startSyncTask: one task, one
// request.
// - Mode 0 saves: the manager hands over the finished JSON text (saveText)
//   and the owner of the document (saveUser); the task writes it to that
//   owner's file, or the guest file for an empty owner.
// - Any other mode loads: the guest document while nobody is logged in;
//   for a logged-in account the account's document, into which the guest's
//   to-dos are folded first, then synchronised with the server: the server's
//   copy is fetched (GET /user/getTodo), merged with the local one, uploaded
//   under a new document id (POST /user/putTodo, the body RSA-encrypted with
//   the server key) and stored in the account's file.
// Before either, the legacy single document is migrated (migrateLegacyTodoFile).
//
// The merge (mergeCloud), with L the local and C the server copy:
//   C has no id, or the same id and user as L   -> L, uploaded again
//   C names another account than L (or none)    -> L kept, nothing uploaded,
//                                                  result kUserConflict
//   otherwise (another device of the account)   -> C, plus L's to-dos and groups
//                                                  that C lacks when L has local
//                                                  changes (not uploaded)
// A record present in both copies is taken from the chosen one unchanged.
//
// Created without a parent on the GUI thread, started with the inherited
// priority, deleted by deleteLater after finished. run() touches nothing but
// its own members and the document files; results travel by the two queued
// signals, sigTodoChanged (at most once, never in mode 0) before
// sigSyncFinished (exactly once). Result codes: TodoErrors.h.

#include "todo/data/QTodoCloud.h"

#include <QByteArray>
#include <QString>
#include <QThread>

namespace Json {
class Value;
}

class QTaskSyncTodo : public QThread
{
    Q_OBJECT

public:
    QTaskSyncTodo(int nCmd, const QString &token);

    // Connect and total time of each request, in seconds.
    static constexpr long kRequestSeconds = 30;

    const int nCmd;
    const QString token;
    QByteArray saveText; // mode 0: the styled JSON to save; empty: nothing to save
    QString saveUser;    // mode 0: owner of the document being saved, empty for the guest
    QString account;     // the logged-in account, empty when nobody is logged in

signals:
    void sigTodoChanged(int nCmd, QTodoCloud todoCloud);
    void sigSyncFinished(int ret, int nCmd);

protected:
    void run() override;

private:
    int runRequest();
    int loadLocal();
    int loadAndSync();
    int fetchCloud();
    int uploadCloud(const Json::Value &document);
    // Chooses resultDoc from localDoc and cloudDoc; false on a user conflict
    // (resultDoc is then localDoc).
    bool mergeCloud();
    void ensureDefaultGroups();
    // Writes resultDoc (user = account) to the account's file; "uploaded"
    // as given.
    void storeAccountDocument(bool uploaded);
    // Emits sigTodoChanged with resultDoc, naming the damaged files found.
    void publish();

    QTodoCloud cloudDoc;
    QTodoCloud localDoc;
    QTodoCloud resultDoc;
    QStringList damagedFiles;           // ".broken" copies kept during this task
    bool accountFileReplaceable = true; // the account's file read, or may be made anew
};
