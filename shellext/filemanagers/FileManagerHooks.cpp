/*
 * Gives the installed file managers menu entries that call the folder-menu command, and takes them
 * out again. installFileManagerHooks() first calls removeFileManagerHooks(), then writes the
 * Thunar actions, the icon and the hook files, and last a JSON record of paths, MD5 sums, created
 * folders and Thunar ids. Removal works from that record; when it is missing or damaged,
 * removeMarkedHooks() searches the known places instead.
 */
#include "FileManagerHooks.h"

#include "HookFiles.h"
#include "ShellExtLog.h"
#include "ThunarActions.h"

#include "platform/base/atomicfile.h"
#include "platform/base/userfolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <set>

namespace shellext {

namespace {

constexpr const char kCommandFile[] = "NorvoFolderMenu";

// Fingerprint stored when a file is written and compared at removal, to notice that somebody has
// edited it since.
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// A missing, an unreadable and an empty file all give empty bytes; `exists` tells the first apart
// from the other two.
QByteArray readAll(const QString &path, bool *exists = nullptr)
{
    QFile file(path);
    if (exists)
        *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Creates `folder` and its missing parents, appending each one made to
// `created` (parents first).
bool makeFolder(const QString &folder, QStringList *created)
{
    QStringList missing;
    // Climbs until a folder exists. With only /a present, /a/b/c collects /a/b and then /a/b/c,
    // because each parent is put in front.
    for (QString f = QDir::cleanPath(folder); !QFileInfo::exists(f); f = QFileInfo(f).path()) {
        // The root is its own parent, so the climb has to stop there.
        if (f == QFileInfo(f).path())
            break;
        missing.prepend(f);
    }
    for (const QString &f : missing) {
        if (!QDir().mkdir(f))
            return false;
        // Noted one by one, so the folders made before a failure are still in the list.
        created->append(f);
    }
    // False when something other than a folder already has that name.
    return QFileInfo(folder).isDir();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QString error;
    if (!platform::writeFileAtomically(path, content, &error)) {
        qCWarning(lcShellExt, "cannot write %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

QString thunarActionsPath()
{
    return userFolder(UserFolder::Config) + QStringLiteral("/Thunar/uca.xml");
}

QString menuIconPath()
{
    return QFileInfo(fileManagerHooksRecordPath()).path() + QStringLiteral("/folder-menu-icon.png");
}

QString uniqueIdsText(const QStringList &ids)
{
    return ids.join(QLatin1Char(','));
}

// Writes the suite's Thunar actions; the record's "thunar" object on success.
bool addThunar(const HookCommand &command, QStringList *createdFolders, QJsonObject *record)
{
    const QString path = thunarActionsPath();
    bool exists = false;
    const QByteArray existing = readAll(path, &exists);
    // A file that has a size but reads as empty could not be read. Going on would treat it as
    // blank and replace the user's own actions.
    if (exists && existing.isEmpty() && QFileInfo(path).size() > 0) {
        qCWarning(lcShellExt, "cannot read %s; Thunar's actions are left as they are", qUtf8Printable(path));
        return false;
    }
    QStringList ids;
    const QByteArray actions = thunarActions(command, &ids);
    QByteArray merged;
    QString error;
    if (!addThunarActions(existing, actions, &merged, &error)) {
        qCWarning(lcShellExt, "%s: %s; Thunar's actions are left as they are", qUtf8Printable(path),
                  qUtf8Printable(error));
        return false;
    }
    // The record is filled only once the file is written. Its "created" flag is true when the file
    // was absent or empty before, which later lets removeThunar() delete it.
    if (!makeFolder(QFileInfo(path).path(), createdFolders) || !writeFile(path, merged))
        return false;
    *record = QJsonObject{{QStringLiteral("path"), path},
                          {QStringLiteral("ids"), QJsonArray::fromStringList(ids)},
                          {QStringLiteral("created"), !exists || existing.isEmpty()}};
    qCDebug(lcShellExt, "Thunar actions %s added to %s", qUtf8Printable(uniqueIdsText(ids)), qUtf8Printable(path));
    return true;
}

bool removeThunar(const QJsonObject &thunar)
{
    const QString path = thunar.value(QStringLiteral("path")).toString();
    // No file means nothing of the suite is left in it, which counts as success.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    QStringList ids;
    for (const QJsonValue &id : thunar.value(QStringLiteral("ids")).toArray())
        ids << id.toString();
    QByteArray remaining;
    QString error;
    if (!removeThunarActions(readAll(path), ids, &remaining, &error)) {
        qCWarning(lcShellExt, "%s: %s; the suite's actions stay in it", qUtf8Printable(path),
                  qUtf8Printable(error));
        return false;
    }
    // The file is deleted only if registration created it and no other actions remain; otherwise
    // the remaining content is kept.
    if (thunar.value(QStringLiteral("created")).toBool() && remaining == emptyThunarActionsFile())
        return QFile::remove(path);
    // An unchanged file is not written again.
    return remaining == readAll(path) || writeFile(path, remaining);
}

// Python keeps the compiled form of an extension it loaded beside it
// (__pycache__/<name>.<interpreter>.pyc); it goes with the extension.
void removeCompiledPython(const QString &source)
{
    const QFileInfo info(source);
    QDir cache(info.path() + QStringLiteral("/__pycache__"));
    if (!cache.exists())
        return;
    // For menu.py the pattern is menu.*.pyc, which matches menu.cpython-312.pyc but not the
    // compiled files of other extensions.
    for (const QString &name : cache.entryList({info.completeBaseName() + QStringLiteral(".*.pyc")}, QDir::Files))
        cache.remove(name);
    QDir(info.path()).rmdir(QStringLiteral("__pycache__")); // only when empty
}

// The record, or *damaged when it exists but is no JSON object.
QJsonObject readRecord(bool *damaged)
{
    bool exists = false;
    // A missing record is not damaged. In both cases the returned object is empty, so loops over
    // its entries do nothing.
    const QByteArray bytes = readAll(fileManagerHooksRecordPath(), &exists);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    *damaged = exists && (error.error != QJsonParseError::NoError || !document.isObject());
    if (*damaged)
        qCWarning(lcShellExt, "%s cannot be read (%s); the suite's hook files are found by their marker line",
                  qUtf8Printable(fileManagerHooksRecordPath()),
                  qUtf8Printable(error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("no object")));
    return document.object();
}

// Every place a registration may have written a hook file, whichever file
// managers were installed then.
std::set<QString> hookFilePlaces()
{
    // Only the paths matter here, so an empty command will do. The set merges places that several
    // file managers share.
    std::set<QString> places;
    const QString dataHome = userFolder(UserFolder::Data);
    for (FileManager manager : allFileManagers())
        for (const HookFile &file : hookFiles(manager, HookCommand{}, dataHome))
            places.insert(file.path);
    return places;
}

// Without a record that can be read: the suite's files wherever a
// registration may have put them, known by their marker line, its icon, and
// its actions in uca.xml (a uca.xml that cannot be read holds none of them
// that could be taken out). False when one of them cannot be removed.
bool removeMarkedHooks()
{
    bool ok = true;
    for (const QString &path : hookFilePlaces()) {
        bool exists = false;
        const QByteArray content = readAll(path, &exists);
        // A file without the marker belongs to somebody else and stays, even at a path the suite
        // would use.
        if (!exists || !isSuiteHookFile(content))
            continue;
        if (!QFile::remove(path))
            ok = false;
        else if (path.endsWith(QLatin1String(".py")))
            removeCompiledPython(path);
    }
    if (QFileInfo(menuIconPath()).isFile() && !QFile::remove(menuIconPath()))
        ok = false;
    const QString uca = thunarActionsPath();
    if (QFileInfo::exists(uca)) {
        QStringList ids;
        // Called only for the ids it fills in; the actions themselves are not used.
        thunarActions(HookCommand{}, &ids);
        QByteArray remaining;
        QString error;
        const QByteArray existing = readAll(uca);
        // The write stands left of the && so that it runs even when an earlier removal has failed.
        if (removeThunarActions(existing, ids, &remaining, &error) && remaining != existing)
            ok = writeFile(uca, remaining) && ok;
    }
    return ok;
}

} // namespace

QString userFolder(UserFolder folder)
{
    return platform::baseFolder(folder == UserFolder::Data ? platform::BaseFolder::DataHome
                                                           : platform::BaseFolder::ConfigHome);
}

QString fileManagerHooksRecordPath()
{
    return userFolder(UserFolder::Data) + QStringLiteral("/norvo/folder-menu-hooks.json");
}

QString folderMenuCommandBeside(const QString &libraryPath)
{
    return QFileInfo(libraryPath).absolutePath() + QLatin1Char('/') + QLatin1String(kCommandFile);
}

HookInstall installFileManagerHooks(const QString &commandPath)
{
    // Old hooks must go first: the loop below takes any hook file that still exists for a foreign
    // one and skips it. If this removal fails, the outcome can be Partial at best.
    bool ok = removeFileManagerHooks();
    const QFileInfo command(commandPath);
    const std::vector<FileManager> managers = allFileManagers();
    const bool anyInstalled = std::any_of(managers.begin(), managers.end(), [](FileManager m) {
        return !QStandardPaths::findExecutable(fileManagerExecutable(m)).isEmpty();
    });
    // Having no file manager to serve is not a failure; the result then depends only on the
    // removal.
    if (!anyInstalled) {
        qCDebug(lcShellExt, "no known file manager is installed");
        return ok ? HookInstall::Complete : HookInstall::Partial;
    }
    // Without a runnable command the entries would have nothing to start, so none are written. The
    // old ones have already been removed by now.
    if (!command.isFile() || !command.isExecutable()) {
        qCWarning(lcShellExt, "no folder-menu command at %s; the file managers get no entries",
                  qUtf8Printable(commandPath));
        return HookInstall::Nothing;
    }
    const QString dataHome = userFolder(UserFolder::Data);
    QStringList createdFolders;
    QJsonArray files;
    QJsonObject thunar;
    std::set<QString> written;
    int hooksWanted = 0;
    int hooksWritten = 0;

    // The icon, once for all of them, in the suite's own folder.
    const QString ownFolder = QFileInfo(fileManagerHooksRecordPath()).path();
    HookCommand hook{command.absoluteFilePath(), menuIconPath()};
    std::vector<HookFile> wanted;
    for (FileManager manager : managers) {
        if (QStandardPaths::findExecutable(fileManagerExecutable(manager)).isEmpty())
            continue;
        // Thunar's actions are merged into a file the user may also have filled, so they are not
        // written and recorded like the separate hook files.
        if (manager == FileManager::Thunar) {
            ++hooksWanted;
            if (addThunar(hook, &createdFolders, &thunar))
                ++hooksWritten;
            else
                ok = false;
            continue;
        }
        for (HookFile &file : hookFiles(manager, hook, dataHome))
            wanted.push_back(std::move(file));
    }
    // This folder holds both the icon and the record.
    if (!makeFolder(ownFolder, &createdFolders))
        return HookInstall::Nothing;
    // The icon is written along with the hooks but left out of both counts, so an icon alone does
    // not pass for a working hook.
    wanted.insert(wanted.begin(), HookFile{hook.icon, menuIconPng()});

    for (const HookFile &file : wanted) {
        if (!written.insert(file.path).second)
            continue; // PCManFM and PCManFM-Qt read the same folder
        const bool isIcon = file.path == hook.icon;
        if (!isIcon)
            ++hooksWanted;
        // After the removal above, a hook file still here is foreign, edited or could not be
        // removed, so it is kept. The icon is exempt and is overwritten.
        if (QFileInfo::exists(file.path) && !isIcon) {
            qCWarning(lcShellExt, "%s exists and is not the suite's; left as it is", qUtf8Printable(file.path));
            ok = false;
            continue;
        }
        if (!makeFolder(QFileInfo(file.path).path(), &createdFolders) || !writeFile(file.path, file.content)) {
            ok = false;
            continue;
        }
        // Adds the execute bits to the permissions the file already has.
        if (file.executable)
            QFile::setPermissions(file.path, QFile::permissions(file.path) | QFileDevice::ExeOwner
                                                 | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        // Reached only after a successful write, so the record does not claim files that were
        // skipped or failed.
        files.append(QJsonObject{{QStringLiteral("path"), file.path}, {QStringLiteral("md5"), md5(file.content)}});
        if (!isIcon)
            ++hooksWritten;
    }

    QJsonObject record{{QStringLiteral("files"), files},
                       {QStringLiteral("folders"), QJsonArray::fromStringList(createdFolders)}};
    if (!thunar.isEmpty())
        record.insert(QStringLiteral("thunar"), thunar);
    if (!writeFile(fileManagerHooksRecordPath(), QJsonDocument(record).toJson()))
        return HookInstall::Nothing;
    qCDebug(lcShellExt, "folder menu written for the file managers: %d of %d hooks", hooksWritten, hooksWanted);
    // Each hook that was wanted but not written has set ok to false: 2 of 3 gives Partial, 3 of 3
    // gives Complete if the earlier removal also succeeded, and 0 of 3 gives Nothing.
    if (hooksWritten == 0)
        return HookInstall::Nothing;
    return ok ? HookInstall::Complete : HookInstall::Partial;
}

bool removeFileManagerHooks()
{
    const QString recordPath = fileManagerHooksRecordPath();
    bool damaged = false;
    const QJsonObject record = readRecord(&damaged);
    bool ok = true;
    // A record that exists and can be read makes this search unnecessary, as the entries below
    // name each file.
    if (damaged || !QFileInfo::exists(recordPath))
        ok = removeMarkedHooks();
    for (const QJsonValue &value : record.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        bool exists = false;
        const QByteArray content = readAll(path, &exists);
        if (!exists)
            continue;
        // An edited file is kept without counting as a failure, so the record can still go and the
        // file is no longer tracked.
        if (md5(content) != file.value(QStringLiteral("md5")).toString()) {
            qCInfo(lcShellExt, "%s was changed since it was written; left as it is", qUtf8Printable(path));
            continue;
        }
        if (!QFile::remove(path))
            ok = false;
        else if (path.endsWith(QLatin1String(".py")))
            removeCompiledPython(path);
    }
    // removeThunar() stands left of the && so that it runs even after a file could not be removed.
    if (record.contains(QStringLiteral("thunar")))
        ok = removeThunar(record.value(QStringLiteral("thunar")).toObject()) && ok;
    // The record stays while anything of it could not be removed, so that
    // a later unregistration tries again.
    if (!ok || (QFileInfo::exists(recordPath) && !QFile::remove(recordPath)))
        return false;
    // Folders come after the record is deleted, because the record's own folder may be among them
    // and could not be empty before. Going backwards removes children before their parents.
    const QJsonArray folders = record.value(QStringLiteral("folders")).toArray();
    for (int i = folders.size() - 1; i >= 0; --i)
        QDir().rmdir(folders.at(i).toString()); // only when empty
    return true;
}

} // namespace shellext
