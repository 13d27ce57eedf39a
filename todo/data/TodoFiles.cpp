#include "todo/data/TodoFiles.h"

#include "core/Encoding.h"
#include "todo/data/TodoDocument.h"
#include "todo/data/TodoLogging.h"

#include <QFile>
#include <QSet>

namespace {

// Moves a file; a rename that fails (another file system) falls back to a
// copy, after which the source is removed.
bool moveFile(const QString &from, const QString &to)
{
    if (QFile::rename(from, to))
        return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    source.close();
    if (writeTextFile(to, bytes.toStdString()) != 0)
        return false;
    QFile::remove(from);
    return true;
}

void removeLegacy(const QString &path)
{
    if (!QFile::remove(path))
        qCWarning(lcTodo, "cannot remove the legacy to-do document %s", qUtf8Printable(todoFileLabel(path)));
}

// Appends the records of `source` whose ids `target` lacks (exact
// comparison), in order; returns how many.
template<typename Record>
int appendMissing(QList<Record> &target, const QList<Record> &source)
{
    QSet<QString> ids;
    for (const Record &record : qAsConst(target))
        ids.insert(record.id);
    int added = 0;
    for (const Record &record : source) {
        if (ids.contains(record.id))
            continue;
        ids.insert(record.id);
        target.append(record);
        ++added;
    }
    return added;
}

} // namespace

int foldTodoDocument(QTodoCloud &target, const QTodoCloud &source)
{
    return appendMissing(target.todos, source.todos) + appendMissing(target.groups, source.groups);
}

int resetGuestTodoFile()
{
    QTodoCloud guest;
    guest.uniqueId = randomCode(16);
    guest.groups = defaultTodoGroups();
    return writeTodoFile(guestTodoFilePath(), guest);
}

QStringList migrateLegacyTodoFile()
{
    const QString legacy = legacyTodoFilePath();
    if (!QFile::exists(legacy)) {
        const QString older = legacyConfigTodoFilePath(); // creates config/ when missing
        if (!QFile::exists(older) || !moveFile(older, legacy))
            return {};
    }

    QTodoCloud doc;
    const int read = readTodoFile(legacy, doc);
    if (read == todoerror::kDamaged) {
        // The damaged text is kept beside; what could be read migrates as a
        // sound document.
        if (writeTodoFile(legacy, doc) != 0)
            return doc.damagedFiles;
    } else if (read == todoerror::kEmptyFile) {
        qCInfo(lcTodo, "the legacy to-do document is empty; removed");
        removeLegacy(legacy);
        return {};
    } else if (read != 0) {
        qCWarning(lcTodo, "the legacy to-do document cannot be read (%d); it stays where it is", read);
        return {};
    }
    if (!doc.user.isEmpty()) {
        const QString target = userTodoFilePath(doc.user);
        if (QFile::exists(target))
            removeLegacy(legacy);
        else if (!QFile::rename(legacy, target))
            qCWarning(lcTodo, "cannot move the legacy to-do document to %s",
                      qUtf8Printable(todoFileLabel(target)));
        return doc.damagedFiles;
    }

    const QString guestPath = guestTodoFilePath();
    if (!QFile::exists(guestPath)) {
        if (!QFile::rename(legacy, guestPath))
            qCWarning(lcTodo, "cannot move the legacy to-do document to %s",
                      qUtf8Printable(todoFileLabel(guestPath)));
        return doc.damagedFiles;
    }
    QTodoCloud guest;
    const int guestRead = readTodoFile(guestPath, guest); // what can be read of it
    if (!todoFileMayBeReplaced(guestRead, guestPath))
        return doc.damagedFiles;
    foldTodoDocument(guest, doc);
    guest.user.clear();
    if (guest.uniqueId.isEmpty())
        guest.uniqueId = randomCode(16);
    // The legacy records live on only in the guest document: keep the legacy
    // file until that is written.
    if (writeTodoFile(guestPath, guest) == 0)
        removeLegacy(legacy);
    return doc.damagedFiles + guest.damagedFiles;
}
