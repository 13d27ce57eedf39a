#include "UpdateJournal.h"

#include "core/AtomicFile.h"
#include "core/CoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cstdio>

namespace updatejournal {

namespace {

constexpr int kFormat = 1;
constexpr qint64 kMaxJournalSize = 64 * 1024 * 1024;

QString folderPath(const QString &installFolder)
{
    return QDir::cleanPath(installFolder);
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QString())
           && !parts.contains(QStringLiteral("."));
}

// A rename that replaces `to` in one step (both lie in one folder).
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removeIfThere(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

// Removes the empty folders between `path` and the install folder, which
// an install made for a new file.
void pruneEmptyParents(const QString &root, const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (folder.size() > root.size() && folder.startsWith(root + QLatin1Char('/'))) {
        if (!QDir().rmdir(folder))
            break;
        folder = QFileInfo(folder).absolutePath();
    }
}

bool rollBack(const QString &root, const QList<Move> &moves)
{
    bool whole = true;
    for (int i = moves.size() - 1; i >= 0; --i) {
        const Move &move = moves.at(i);
        const QString path = root + QLatin1Char('/') + move.name;
        if (move.backup) {
            // A backup exists only once the old file was set aside: it goes
            // back over whatever stands under the name now.
            const QString backup = path + QStringLiteral(".bak");
            if (exists(backup) && !renameOver(backup, path)) {
                qCWarning(lcCore, "[Update] cannot bring back %s from its backup", qUtf8Printable(path));
                whole = false;
                continue;
            }
            removeIfThere(path + QStringLiteral(".tmp"));
        } else if (!removeIfThere(path)) {
            qCWarning(lcCore, "[Update] cannot remove the added file %s", qUtf8Printable(path));
            whole = false;
            continue;
        }
        removeIfThere(path + QStringLiteral(".part"));
        if (!move.backup)
            pruneEmptyParents(root, path);
    }
    return whole;
}

bool finish(const QString &root, const QList<Move> &moves)
{
    bool whole = true;
    for (const Move &move : moves) {
        if (!move.backup)
            continue;
        if (!removeIfThere(root + QLatin1Char('/') + move.name + QStringLiteral(".bak"))) {
            qCWarning(lcCore, "[Update] cannot delete the backup of %s", qUtf8Printable(move.name));
            whole = false;
        }
    }
    return whole;
}

} // namespace

QString journalPath(const QString &installFolder)
{
    return folderPath(installFolder) + QStringLiteral("/update-journal.json");
}

QString lockPath(const QString &installFolder)
{
    return folderPath(installFolder) + QStringLiteral("/update-journal.lock");
}

bool write(const QString &installFolder, const QList<Move> &moves, bool committed, QString *error)
{
    QJsonArray list;
    for (const Move &move : moves) {
        if (!safeName(move.name)) {
            if (error)
                *error = QStringLiteral("not a name inside the install folder: ") + move.name;
            return false;
        }
        list.append(QJsonObject{{QStringLiteral("name"), move.name}, {QStringLiteral("backup"), move.backup}});
    }
    const QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("state"), committed ? QStringLiteral("committed") : QStringLiteral("planned")},
        {QStringLiteral("moves"), list}};
    return writeFileAtomically(journalPath(installFolder), QJsonDocument(root).toJson(QJsonDocument::Compact),
                               error);
}

bool remove(const QString &installFolder)
{
    return removeIfThere(journalPath(installFolder));
}

bool read(const QString &installFolder, QList<Move> *moves, bool *committed)
{
    QFile file(journalPath(installFolder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalSize)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = doc.object();
    const QString state = root.value(QStringLiteral("state")).toString();
    if (!doc.isObject() || root.value(QStringLiteral("format")).toInt() != kFormat
        || (state != QLatin1String("planned") && state != QLatin1String("committed")))
        return false;
    QList<Move> out;
    for (const QJsonValue &value : root.value(QStringLiteral("moves")).toArray()) {
        Move move;
        move.name = value.toObject().value(QStringLiteral("name")).toString();
        move.backup = value.toObject().value(QStringLiteral("backup")).toBool();
        if (!safeName(move.name))
            return false;
        out.append(move);
    }
    *moves = out;
    *committed = state == QLatin1String("committed");
    return true;
}

Recovery recover(const QString &installFolder, bool lockHeld)
{
    const QString root = folderPath(installFolder);
    if (!exists(journalPath(root)))
        return Recovery::Nothing;
    QLockFile lock(lockPath(root));
    // Only a lock whose process is gone is stale: an install may take long.
    lock.setStaleLockTime(0);
    if (!lockHeld && !lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            return Recovery::Busy;
        qCWarning(lcCore, "[Update] cannot lock %s to recover an interrupted install", qUtf8Printable(root));
        return Recovery::Failed;
    }
    QList<Move> moves;
    bool committed = false;
    if (!read(root, &moves, &committed)) {
        qCWarning(lcCore, "[Update] the install journal %s is damaged; the files stay as they are",
                  qUtf8Printable(journalPath(root)));
        return Recovery::Failed;
    }
    const bool whole = committed ? finish(root, moves) : rollBack(root, moves);
    if (!whole)
        return Recovery::Failed;
    if (!remove(root))
        return Recovery::Failed;
    qCInfo(lcCore, "[Update] %s an interrupted install of %d files in %s", committed ? "finished" : "rolled back",
           int(moves.size()), qUtf8Printable(root));
    return committed ? Recovery::Finished : Recovery::RolledBack;
}

} // namespace updatejournal
