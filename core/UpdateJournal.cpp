#include "UpdateJournal.h"

#include "core/AtomicFile.h"
#include "core/CoreLog.h"

#include "platform/base/folderpaths.h"
#include "platform/base/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>

namespace updatejournal {

namespace {

constexpr int kFormat = 1;
const char kJournalName[] = "update-journal.json";
const char kBrokenSuffix[] = ".broken";
constexpr int kUnfilledLockSeconds = 10;

QString folderPath(const QString &installFolder)
{
    return QDir::cleanPath(installFolder);
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name as the journal holds it: already plain, so that two spellings of
// one file can never be two entries.
bool plainName(const QString &name)
{
    return !name.isEmpty() && platform::plainRelativeName(name) == name;
}

// Checks the moves as a journal holds them; the reason when they are none.
QString movesFault(const QList<Move> &moves)
{
    if (moves.size() > kMaxMoves)
        return QStringLiteral("%1 moves, more than an install holds (%2)").arg(moves.size()).arg(kMaxMoves);
    QSet<QString> names;
    names.reserve(moves.size());
    for (const Move &move : moves) {
        if (!plainName(move.name))
            return QStringLiteral("not a plain name inside the install folder: ") + move.name;
        if (names.contains(move.name))
            return QStringLiteral("the file %1 is named twice").arg(move.name);
        names.insert(move.name);
    }
    return QString();
}

// The journal's leftover temporary files of a writer that was killed
// (see platform/base/atomicfile.h for their names).
QStringList leftoverTemporaries(const QString &root)
{
    return QDir(root).entryList({QLatin1Char('.') + QLatin1String(kJournalName) + QStringLiteral(".*.tmp")},
                                QDir::Files | QDir::Hidden | QDir::System);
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

// A move's name as its folder (empty for the root) and its entry there.
QString folderOf(const QString &name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash);
}

QString entryOf(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Removes the empty folders from `folder` up to the install folder `root`,
// which an install made for a new file.
void pruneEmptyParents(const QString &root, QString folder)
{
    while (!folder.isEmpty()) {
        const QString parent = folderOf(folder);
        platform::FolderInside holder(root, parent);
        if (!holder.removeEmptyFolder(entryOf(folder)))
            break;
        folder = parent;
    }
}

// Every file is worked on through its folder, held open from the root
// without following a link: a folder that became a link after the journal
// was checked is never gone through.
bool rollBack(const QString &root, const QList<Move> &moves)
{
    bool whole = true;
    for (int i = moves.size() - 1; i >= 0; --i) {
        const Move &move = moves.at(i);
        platform::FolderInside folder(root, folderOf(move.name));
        if (folder.state() == platform::FolderInside::Open::Missing)
            continue; // nothing of this move was made
        if (folder.state() != platform::FolderInside::Open::Opened) {
            qCWarning(lcCore, "[Update] the folder of %s is no folder of the install any more",
                      qUtf8Printable(move.name));
            whole = false;
            continue;
        }
        const QString entry = entryOf(move.name);
        if (move.backup) {
            // A backup exists only once the old file was set aside: it goes
            // back over whatever stands under the name now.
            const QString backup = entry + QStringLiteral(".bak");
            if (folder.exists(backup) && !folder.renameOver(backup, entry)) {
                qCWarning(lcCore, "[Update] cannot bring back %s from its backup", qUtf8Printable(move.name));
                whole = false;
                continue;
            }
            folder.removeFile(entry + QStringLiteral(".tmp"));
        } else if (!folder.removeFile(entry)) {
            qCWarning(lcCore, "[Update] cannot remove the added file %s", qUtf8Printable(move.name));
            whole = false;
            continue;
        }
        folder.removeFile(entry + QStringLiteral(".part"));
        if (!move.backup)
            pruneEmptyParents(root, folderOf(move.name));
    }
    return whole;
}

bool finish(const QString &root, const QList<Move> &moves)
{
    bool whole = true;
    for (const Move &move : moves) {
        if (!move.backup)
            continue;
        platform::FolderInside folder(root, folderOf(move.name));
        if (folder.state() == platform::FolderInside::Open::Missing)
            continue;
        if (folder.state() != platform::FolderInside::Open::Opened
            || !folder.removeFile(entryOf(move.name) + QStringLiteral(".bak"))) {
            qCWarning(lcCore, "[Update] cannot delete the backup of %s", qUtf8Printable(move.name));
            whole = false;
        }
    }
    return whole;
}

// Takes the lock of the folder unless a live process holds it. A lock file
// that names no process (its writer was killed between making and filling
// it) is stale once it is older than any writer takes to fill it.
bool takeLock(QLockFile &lock, const QString &path)
{
    if (lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    const QFileInfo info(path);
    if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &application)
        || info.lastModified().secsTo(QDateTime::currentDateTime()) < kUnfilledLockSeconds)
        return false;
    return lock.removeStaleLockFile() && lock.tryLock(0);
}

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

} // namespace

QString journalPath(const QString &installFolder)
{
    return folderPath(installFolder) + QLatin1Char('/') + QLatin1String(kJournalName);
}

QString lockPath(const QString &installFolder)
{
    return folderPath(installFolder) + QStringLiteral("/update-journal.lock");
}

bool write(const QString &installFolder, const QList<Move> &moves, bool committed, QString *error)
{
    const QString fault = movesFault(moves);
    if (!fault.isEmpty())
        return fail(error, fault);
    QJsonArray list;
    for (const Move &move : moves)
        list.append(QJsonObject{{QStringLiteral("name"), move.name}, {QStringLiteral("backup"), move.backup}});
    const QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("state"), committed ? QStringLiteral("committed") : QStringLiteral("planned")},
        {QStringLiteral("moves"), list}};
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // A journal the next start could not read back would leave the install
    // with no way back.
    if (text.size() > kMaxJournalSize)
        return fail(error, QStringLiteral("the journal of %1 moves is larger than %2 bytes")
                               .arg(moves.size())
                               .arg(kMaxJournalSize));
    return writeFileAtomically(journalPath(installFolder), text, error);
}

bool remove(const QString &installFolder)
{
    return removeIfThere(journalPath(installFolder));
}

bool read(const QString &installFolder, QList<Move> *moves, bool *committed, QString *why)
{
    QFile file(journalPath(installFolder));
    if (!file.open(QIODevice::ReadOnly))
        return fail(why, QStringLiteral("cannot be read: ") + file.errorString());
    if (file.size() > kMaxJournalSize)
        return fail(why, QStringLiteral("%1 bytes, more than an install's journal holds (%2)")
                             .arg(file.size())
                             .arg(kMaxJournalSize));
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxJournalSize), &parsed);
    if (!doc.isObject())
        return fail(why, QStringLiteral("not a JSON object: ") + parsed.errorString());
    const QJsonObject root = doc.object();
    const QString state = root.value(QStringLiteral("state")).toString();
    if (root.value(QStringLiteral("format")).toInt() != kFormat)
        return fail(why, QStringLiteral("not of format %1").arg(kFormat));
    if (state != QLatin1String("planned") && state != QLatin1String("committed"))
        return fail(why, QStringLiteral("an unknown state"));
    const QJsonValue list = root.value(QStringLiteral("moves"));
    if (!list.isArray())
        return fail(why, QStringLiteral("no list of moves"));
    const QJsonArray array = list.toArray();
    if (array.size() > kMaxMoves)
        return fail(why,
                    QStringLiteral("%1 moves, more than an install holds (%2)").arg(array.size()).arg(kMaxMoves));
    QList<Move> out;
    out.reserve(array.size());
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue backup = object.value(QStringLiteral("backup"));
        if (!name.isString() || !backup.isBool())
            return fail(why, QStringLiteral("a move without a name or a backup flag"));
        out.append({name.toString(), backup.toBool()});
    }
    const QString fault = movesFault(out);
    if (!fault.isEmpty())
        return fail(why, fault);
    *moves = out;
    *committed = state == QLatin1String("committed");
    return true;
}

Recovery recover(const QString &installFolder, bool lockHeld, QString *why)
{
    const QString root = QFileInfo(folderPath(installFolder)).canonicalFilePath();
    if (root.isEmpty())
        return Recovery::Nothing;
    const bool journal = exists(journalPath(root));
    const QStringList temporaries = leftoverTemporaries(root);
    if (!journal && temporaries.isEmpty() && (lockHeld || !exists(lockPath(root))))
        return Recovery::Nothing;
    QLockFile lock(lockPath(root));
    // Only a lock whose process is gone is stale: an install may take long.
    lock.setStaleLockTime(0);
    if (!lockHeld && !takeLock(lock, lockPath(root))) {
        if (lock.error() == QLockFile::LockFailedError)
            return Recovery::Busy;
        qCWarning(lcCore, "[Update] cannot lock %s to recover an interrupted install", qUtf8Printable(root));
        return Recovery::Failed;
    }
    // With the lock no writer is at work: temporaries are a dead one's, and
    // a lock left without a journal goes when this one is released.
    for (const QString &name : temporaries)
        QFile::remove(root + QLatin1Char('/') + name);
    if (!journal)
        return Recovery::Nothing;
    QList<Move> moves;
    bool committed = false;
    QString fault;
    if (read(root, &moves, &committed, &fault)) {
        // Each folder is checked once: its parts real folders (or missing),
        // then each name's own entry no link.
        QHash<QString, bool> folders;
        for (const Move &move : qAsConst(moves)) {
            const QString folder = folderOf(move.name);
            auto checked = folders.constFind(folder);
            if (checked == folders.constEnd()) {
                const QString probe = folder.isEmpty() ? QStringLiteral("x") : folder + QStringLiteral("/x");
                checked = folders.insert(folder, !platform::pathInside(root, probe).isEmpty());
            }
            if (!*checked || QFileInfo(root + QLatin1Char('/') + move.name).isSymLink()) {
                fault = QStringLiteral("the name %1 does not lead to a file inside the install folder (a link "
                                       "or a file on the way)")
                            .arg(move.name);
                break;
            }
        }
    }
    if (!fault.isEmpty()) {
        qCWarning(lcCore, "[Update] the install journal %s is damaged (%s); the files stay as they are",
                  qUtf8Printable(journalPath(root)), qUtf8Printable(fault));
        if (why)
            *why = fault;
        return Recovery::Damaged;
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

QString setAside(const QString &installFolder, QString *error)
{
    const QString journal = journalPath(installFolder);
    QString target = journal + QLatin1String(kBrokenSuffix);
    for (int n = 1;; ++n) {
        switch (platform::renameNoReplace(journal, target, error)) {
        case platform::RenameResult::Renamed: return target;
        case platform::RenameResult::TargetExists: break;
        default: return QString();
        }
        target = journal + QLatin1String(kBrokenSuffix) + QLatin1Char('.') + QString::number(n);
    }
}

QStringList ownFiles(const QString &installFolder)
{
    const QString root = folderPath(installFolder);
    QStringList names = leftoverTemporaries(root);
    names += QDir(root).entryList({QLatin1String(kJournalName) + QLatin1String(kBrokenSuffix) + QLatin1Char('*')},
                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &path : {journalPath(root), lockPath(root)}) {
        if (exists(path))
            names.append(QFileInfo(path).fileName());
    }
    return names;
}

} // namespace updatejournal
