/*
 * Runs one save or load of the to-do document on a worker thread. A load gathers the local and
 * server copies in localDoc and cloudDoc, and the outcome in resultDoc, which is then stored and
 * published. The order matters: the local copy is read before the fetch, the merge needs both, and
 * the new id is set before the upload so that server and file agree on it. Failures become result
 * codes, and a load that meets one still publishes the local document.
 */
#include "todo/data/QTaskSyncTodo.h"

#include "core/Account/AccountWire.h"
#include "core/Encoding.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"
#include "todo/data/TodoDocument.h"
#include "todo/data/TodoFiles.h"
#include "todo/data/TodoLogging.h"

#include <exception>

namespace {

void prepareRequest(HttpClient &client, const QString &token)
{
    client.connectTimeout = QTaskSyncTodo::kRequestSeconds;
    client.totalTimeout = QTaskSyncTodo::kRequestSeconds;
    account::addTokenHeaders(client, token);
}

// The envelope's "code" when it is an integer, else a value that is not 0.
int replyCode(const Json::Value &root)
{
    // find() takes the key as a begin and end pointer, hence the 4 for the letters of "code", and
    // returns null when the key is absent. It must not be called on an array or a string, so
    // isObject() comes first.
    const Json::Value *code = root.isObject() ? root.find("code", "code" + 4) : nullptr;
    if (!code || !code->isIntegral() || !code->isConvertibleTo(Json::intValue))
        return todoerror::kServerCode;
    return code->asInt();
}

} // namespace

QTaskSyncTodo::QTaskSyncTodo(int nCmd, const QString &token)
    : nCmd(nCmd)
    , token(token)
{
    // The signals cross threads, and a queued connection can copy only argument types that the
    // meta-type system knows.
    qRegisterMetaType<QList<QTodoData>>("QList<QTodoData>");
    qRegisterMetaType<QList<QTodoGroup>>("QList<QTodoGroup>");
    qRegisterMetaType<QTodoCloud>("QTodoCloud");
}

void QTaskSyncTodo::run()
{
    // This value is reported when an exception cuts runRequest() short. Both handlers fall through
    // to the signal, so the receiver still hears of the end; an exception leaving run() would
    // terminate the program.
    int result = todoerror::kNotJson;
    try {
        result = runRequest();
    } catch (const std::exception &e) {
        qCWarning(lcTodo, "to-do sync stopped: %s", e.what());
    } catch (...) {
        qCWarning(lcTodo, "to-do sync stopped by an unknown error");
    }
    emit sigSyncFinished(result, nCmd);
}

int QTaskSyncTodo::runRequest()
{
    // This assignment starts the list; the load paths append to it and publish() copies it into
    // the document.
    damagedFiles = migrateLegacyTodoFile();
    if (nCmd == 0) {
        if (saveText.isEmpty())
            return 0;
        const QString path = saveUser.isEmpty() ? guestTodoFilePath() : userTodoFilePath(saveUser);
        return writeTextFile(path, saveText.toStdString());
    }
    return account.isEmpty() ? loadLocal() : loadAndSync();
}

int QTaskSyncTodo::loadLocal()
{
    const QString path = guestTodoFilePath();
    const int read = readTodoFile(path, localDoc);
    damagedFiles += localDoc.damagedFiles;
    resultDoc = localDoc; // what could be read; nothing when the file is missing
    if (resultDoc.uniqueId.isEmpty())
        resultDoc.uniqueId = randomCode(16);
    resultDoc.user.clear();
    ensureDefaultGroups();
    if (todoFileMayBeReplaced(read, path))
        writeTodoFile(path, resultDoc);
    publish();
    return 0;
}

void QTaskSyncTodo::publish()
{
    resultDoc.damagedFiles = damagedFiles;
    emit sigTodoChanged(nCmd, resultDoc);
}

int QTaskSyncTodo::loadAndSync()
{
    QTodoCloud guestDoc;
    const int guestRead = readTodoFile(guestTodoFilePath(), guestDoc);
    const bool guestReplaceable = todoFileMayBeReplaced(guestRead, guestTodoFilePath());
    guestDoc.user.clear();
    damagedFiles += guestDoc.damagedFiles;

    const int accountRead = readTodoFile(userTodoFilePath(account), localDoc);
    // Kept in a member because storeAccountDocument() needs the answer later, after the network
    // requests.
    accountFileReplaceable = todoFileMayBeReplaced(accountRead, userTodoFilePath(account));
    damagedFiles += localDoc.damagedFiles;
    if (localDoc.uniqueId.isEmpty())
        localDoc.uniqueId = randomCode(16);
    localDoc.user = account;

    // The guest's records move into the account. The guest file is emptied
    // only once they are safe in the account's file; and records folded in
    // are local changes that the merge must not drop.
    if (foldTodoDocument(localDoc, guestDoc) > 0) {
        localDoc.uploaded = false;
        if (accountFileReplaceable && writeTodoFile(userTodoFilePath(account), localDoc) == 0) {
            if (guestReplaceable)
                resetGuestTodoFile();
        } else {
            qCWarning(lcTodo, "the guest's to-dos stay in the guest document until the account's can be written");
        }
    } else if (guestReplaceable) {
        resetGuestTodoFile();
    }
    resultDoc = localDoc;

    const int fetched = fetchCloud();
    // Tested before the fetch result: a failed fetch also leaves cloudDoc empty, so an account
    // with nothing stored locally gets the default groups and a result of 0 even when offline.
    if (localDoc.isEmpty() && cloudDoc.isEmpty()) {
        resultDoc.clear();
        resultDoc.uniqueId = randomCode(16);
        resultDoc.user = account;
        ensureDefaultGroups();
        storeAccountDocument(false);
        publish();
        return 0;
    }
    if (fetched != 0) {
        qCInfo(lcTodo, "the server's to-do document could not be fetched (%d); the local one is kept", fetched);
        resultDoc = localDoc;
        ensureDefaultGroups();
        // Storing false marks the local records as not yet on the server, so a later merge that
        // picks the server's copy folds them in.
        storeAccountDocument(false);
        publish();
        return fetched;
    }

    if (!mergeCloud()) {
        qCWarning(lcTodo, "the server's to-do document belongs to another account; the local one is kept "
                          "and nothing was uploaded");
        ensureDefaultGroups();
        storeAccountDocument(false);
        publish();
        return todoerror::kUserConflict;
    }
    ensureDefaultGroups();
    resultDoc.user = account;
    // The fresh id tells other devices that the document changed: theirs no longer matches, so
    // mergeCloud() takes the server's copy there. On this device the ids match at the next sync
    // and the local copy is kept.
    resultDoc.uniqueId = randomCode(16);
    const int uploaded = uploadCloud(buildTodoJson(resultDoc));
    // A failed upload is stored as not uploaded, and the merged document is still saved and
    // published.
    storeAccountDocument(uploaded == 0);
    publish();
    return uploaded;
}

void QTaskSyncTodo::storeAccountDocument(bool uploaded)
{
    // The fields are set before the early return below, so publish() sends them even when the file
    // is left alone.
    resultDoc.user = account;
    resultDoc.uploaded = uploaded;
    if (resultDoc.uniqueId.isEmpty())
        resultDoc.uniqueId = randomCode(16); // the file and the published document share the id
    if (!accountFileReplaceable) {
        qCWarning(lcTodo, "the account's to-do document is not replaced: it could not be read or kept aside");
        return;
    }
    Json::Value json = buildTodoJson(resultDoc);
    json["uploaded"] = uploaded;
    writeTextFile(userTodoFilePath(account), styledJson(json));
}

int QTaskSyncTodo::fetchCloud()
{
    // Cleared first so that each early return leaves an empty document, which loadAndSync() relies
    // on.
    cloudDoc.clear();
    if (account.isEmpty())
        return todoerror::kNoAccount;
    HttpClient client;
    prepareRequest(client, token);
    if (!client.getTls(QStaticManager::instance()->getTodoUrl()))
        return todoerror::kTransport;
    Json::Value root;
    if (!account::parseJson(client.body, &root))
        return todoerror::kNotJson;
    const Json::Value *data = root.isObject() ? root.find("data", "data" + 4) : nullptr;
    if (replyCode(root) != 0 || !data || data->isNull())
        return todoerror::kServerCode;
    const Json::Value *content = data->isObject() ? data->find("content", "content" + 7) : nullptr;
    Json::Value document;
    // The document arrives as JSON text inside a string, so it is parsed a second time after the
    // envelope.
    if (!content || !content->isString() || !parseJsonText(content->asString(), &document))
        return todoerror::kNotJson;
    parseTodoJson(cloudDoc, document);
    cloudDoc.uploaded = true;
    return 0;
}

int QTaskSyncTodo::uploadCloud(const Json::Value &document)
{
    if (account.isEmpty())
        return todoerror::kNoAccount;
    Json::Value envelope(Json::objectValue);
    envelope["content"] = document;
    const QByteArray body = account::encryptJsonBody(envelope);
    // An empty body means the encryption failed, and the task stops before any request is made.
    if (body.isEmpty())
        return todoerror::kEncryption;
    HttpClient client;
    prepareRequest(client, token);
    if (!client.postTls(QStaticManager::instance()->putTodoUrl(), body))
        return todoerror::kTransport;
    Json::Value root;
    if (!account::parseJson(client.body, &root))
        return todoerror::kNotJson;
    // A completed request is not enough; the reply's own code must be 0 as well.
    return replyCode(root) == 0 ? 0 : todoerror::kServerCode;
}

bool QTaskSyncTodo::mergeCloud()
{
    const QTodoCloud &local = localDoc;
    const QTodoCloud &cloud = cloudDoc;
    // The empty id is tested before the owner, so an account with no document on the server yet is
    // not taken for a conflict.
    if (cloud.uniqueId.isEmpty() || (cloud.uniqueId == local.uniqueId && cloud.user == local.user)) {
        resultDoc = local;
        return true;
    }
    if (!local.user.isEmpty() && local.user != cloud.user) {
        resultDoc = local;
        return false;
    }
    resultDoc = cloud;
    resultDoc.localKept = false;
    // With to-dos a and b here and b and c on the server, unsent local changes give b and c from
    // the server plus a. If the local copy had been uploaded, a is missing because it was removed
    // elsewhere, and folding would bring it back.
    if (!local.uploaded)
        foldTodoDocument(resultDoc, local);
    return true;
}

void QTaskSyncTodo::ensureDefaultGroups()
{
    // Folding adds the default groups that are missing and leaves existing ones as they are, so
    // repeated calls do no harm.
    QTodoCloud defaults;
    defaults.groups = defaultTodoGroups();
    foldTodoDocument(resultDoc, defaults);
}
