/*
 * Works out where the suite's files live and brings files of older layouts there. Path questions
 * go from the environment through baseFolder() and suiteFolder() to suitePath(), with nothing
 * cached between calls. Both moves take the same MoveLock and share moveTree(), which copies,
 * compares and only then deletes each file. privateSuiteFolders() decides both which copies are
 * cut down to the owner's bits and which folders the tidying walks, so the two agree. The test
 * hook is the only state kept between calls. At startup the moves must run before the tidying, as
 * prepareSuiteFolders() does.
 */
#include "userfolders.h"

#include "atomicfile.h"
#include "platform/base/platformlog.h"
#include "process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char kSuiteName[] = "norvo";
// Also the stem of the lock file's name: MoveLock appends ".lock" to it, so marker and lock lie
// side by side in the Config folder.
const char kMovedMarker[] = "moved-from-install";
// Names the partition folder in both layouts and also its old place below the cache, so a change
// here alters where the moves look as well as where they write.
const char kPartitionSub[] = "desktopmgr";
constexpr qint64 kCopyBlock = 1 << 20;
// 4 MiB, the limit itself included. A larger settings file is copied byte for byte and goes on
// naming the old folders.
constexpr qint64 kRewriteLimit = 4 << 20;

// A relative path is resolved against the current working directory. Links are not resolved, so
// two names of one folder stay different texts.
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An XDG variable's value when it is an absolute path, else `fallback`
// below the home folder.
QString xdgVariable(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(homeFolder() + QLatin1Char('/') + QLatin1String(fallback));
}

// A colon-separated list of absolute folders after `first`, without duplicates.
QStringList xdgList(const QString &first, const char *name, const char *fallback)
{
    // The fallback replaces only an unset or empty variable; a variable holding nothing but
    // relative entries leaves `first` alone in the list. Entries are cleaned before they are
    // compared, so "/usr/share/:share:/usr/share" adds "/usr/share" once.
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = QLatin1String(fallback);
    QStringList folders{first};
    for (const QString &entry : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(entry))
            continue;
        const QString clean = QDir::cleanPath(entry);
        if (!folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

struct UserFolderName
{
    const char *key;      // XDG_<key>_DIR
    const char *fallback; // below HOME
};

UserFolderName userFolderName(UserFolder kind)
{
    switch (kind) {
    case UserFolder::Desktop: return {"DESKTOP", "Desktop"};
    case UserFolder::Documents: return {"DOCUMENTS", "Documents"};
    case UserFolder::Download: return {"DOWNLOAD", "Downloads"};
    case UserFolder::Music: return {"MUSIC", "Music"};
    case UserFolder::Pictures: return {"PICTURES", "Pictures"};
    case UserFolder::Videos: return {"VIDEOS", "Videos"};
    case UserFolder::Templates: return {"TEMPLATES", "Templates"};
    case UserFolder::PublicShare: return {"PUBLICSHARE", "Public"};
    }
    return {"DESKTOP", "Desktop"};
}

// The value of one line of user-dirs.dirs: a double-quoted path that is
// absolute or starts with "$HOME", backslash escapes inside the quotes.
// Empty when the value is not of that form.
QString userDirsValue(const QString &raw)
{
    QString value = raw.trimmed();
    if (value.size() < 2 || !value.startsWith(QLatin1Char('"')))
        return QString();
    QString text;
    bool closed = false;
    for (int i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // value. Whatever follows the closing quote is ignored.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            text += value.at(++i);
        } else if (c == QLatin1Char('"')) {
            closed = true;
            break;
        } else {
            text += c;
        }
    }
    if (!closed)
        return QString();
    // mid(5) cuts off the five characters of "$HOME": "$HOME/Music" with the home /home/u becomes
    // /home/u/Music. The test asks for a slash or the end of the text, so "$HOMEX/Music" is not
    // taken for the home folder and ends as an empty result.
    if (text == QLatin1String("$HOME") || text.startsWith(QLatin1String("$HOME/")))
        return QDir::cleanPath(homeFolder() + text.mid(5));
    if (QDir::isAbsolutePath(text))
        return QDir::cleanPath(text);
    return QString();
}

QString suiteSubFolder(SuiteFolder kind)
{
    switch (kind) {
    case SuiteFolder::Config: return QStringLiteral("config");
    case SuiteFolder::Cache: return QStringLiteral("cache");
    case SuiteFolder::Data: return QStringLiteral("data");
    case SuiteFolder::Apps: return QStringLiteral("apps");
    // The same folder as Cache, which is why privateSuiteFolders() has to leave State out in this
    // layout: otherwise the whole cache would count as private.
    case SuiteFolder::State: return QStringLiteral("cache");
    case SuiteFolder::Partitions: return QStringLiteral("cache/") + QLatin1String(kPartitionSub);
    }
    return QStringLiteral("cache");
}

} // namespace

bool makePrivateFolders(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    QStringList missing;
    QString at = clean;
    // Climbs to the nearest existing ancestor and prepends on the way, so that parents are made
    // before their children. With only /home/u there, /home/u/.local/share/norvo gives .local,
    // then share, then norvo. Folders that exist already keep their bits.
    while (!at.isEmpty() && at != QLatin1String("/") && !QFileInfo::exists(at)) {
        missing.prepend(at);
        at = QFileInfo(at).path();
    }
    for (const QString &folder : qAsConst(missing)) {
        // Made one by one so that each new parent gets 0700 too. EEXIST is no failure, since
        // another program may have made the folder since the check above; if a plain file took the
        // name, the isDir() test at the end gives false.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

namespace {

bool isBelow(const QString &path, const QString &folder)
{
    // The added slash keeps a sibling such as /a/norvo2 from counting as below /a/norvo. The
    // folder itself is not below itself either.
    return path.startsWith(folder + QLatin1Char('/'));
}

// The folders whose files are the user's alone: the suite folders and the
// user's "norvo" config folder, which holds the registry in either layout.
// Not the cache: what it holds can be fetched again, and the files of an
// update are unpacked there with the bits the installed programs get (the
// folder itself is closed to others); in the one-folder layout the
// partition folder below it is the user's all the same.
QStringList privateSuiteFolders()
{
    const QString cache = suiteFolder(SuiteFolder::Cache);
    QStringList folders;
    for (SuiteFolder kind : {SuiteFolder::Config, SuiteFolder::Data, SuiteFolder::Apps, SuiteFolder::State,
                             SuiteFolder::Partitions}) {
        const QString folder = suiteFolder(kind);
        // In the one-folder layout State equals the cache and is dropped, while cache/desktopmgr
        // passes through the first condition. The same test drops a folder that the XDG variables
        // place at or below the cache in the per-user layout.
        if (kind == SuiteFolder::Partitions || (folder != cache && !isBelow(folder, cache)))
            folders.append(folder);
    }
    // In the per-user layout this is the Config folder once more, and removeDuplicates() takes it
    // out again. In the one-folder layout it is an extra entry outside the install folder.
    folders.append(baseFolder(BaseFolder::ConfigHome) + QLatin1Char('/') + QLatin1String(kSuiteName));
    folders.removeDuplicates();
    return folders;
}

// Shared by the whole process and not guarded by a lock, so it has to be set before a move begins
// and not from another thread while one runs.
std::function<void(const char *)> g_moveStepHook;

void moveStep(const char *step)
{
    // Calling an empty std::function throws, and empty is the normal state outside tests.
    if (g_moveStepHook)
        g_moveStepHook(step);
}

// --- the move of an older version's files ---------------------------------------------------

bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // Comparing sizes first spares reading files that cannot match. A file that cannot be opened
    // counts as different, so moveTree() keeps the source rather than deleting it on an unproved
    // match.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray block = fa.read(kCopyBlock);
        if (block.isEmpty() || block != fb.read(kCopyBlock))
            return false;
    }
    return fb.atEnd();
}

bool sameText(const QString &file, const QByteArray &text)
{
    QFile f(file);
    return f.size() == text.size() && f.open(QIODevice::ReadOnly) && f.readAll() == text;
}

// Gives `target` the permission bits and modification time of `source`
// (downloaded tools keep their executable bit, the index its age).
void copyAttributes(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    // Below the suite's folders only the owner's bits carry over.
    const QFile::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    // A tool with 0755 becomes 0700 in the Apps folder, while an update file with 0755 keeps all
    // its bits in the cache.
    QFile::setPermissions(target, isInSuiteFolder(target) ? info.permissions() & owner : info.permissions());
    QFile f(target);
    // Setting the time needs an open file; ExistingOnly keeps this from creating an empty one when
    // the target is gone.
    if (f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        f.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
}

// Old folder prefixes ("<install>/cache/") and what they are now.
using PathMap = QList<QPair<QByteArray, QByteArray>>;

// Settings and partition files name files of the old layout by their full
// paths (the card list of settings.ini); their copies name them where they
// are now. Other files are copied as they are.
bool namesOtherFiles(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    // ".bak": the partition files kept aside by a merge or split of cards.
    return (suffix == QLatin1String("ini") || suffix == QLatin1String("json") || suffix == QLatin1String("bak"))
           && info.size() <= kRewriteLimit;
}

QByteArray withNewPaths(QByteArray text, const PathMap &paths)
{
    // Through placeholders, so that a new path never meets an old prefix.
    for (int i = 0; i < paths.size(); ++i)
        text.replace(paths.at(i).first, "\x01" + QByteArray::number(i) + "\x01");
    // The closing \x01 keeps number 1 apart from 10. Order decides where prefixes overlap: with
    // /o/cache/desktopmgr/ as entry 0 and /o/cache/ as entry 2, the text /o/cache/desktopmgr/a.ini
    // is already marked with 0 when entry 2 is looked for, so it ends in the partition folder and
    // not in the cache.
    for (int i = 0; i < paths.size(); ++i)
        text.replace("\x01" + QByteArray::number(i) + "\x01", paths.at(i).second);
    return text;
}

// The bytes the copy of `source` holds: null for a plain copy.
QByteArray movedText(const QFileInfo &source, const PathMap &paths)
{
    if (!namesOtherFiles(source))
        return QByteArray();
    QFile in(source.filePath());
    // Null here means a plain copy, not success: in moveTree() that copy then fails to open the
    // source too and records the error.
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray text = in.readAll();
    const QByteArray moved = withNewPaths(text, paths);
    // Unchanged text also gives null, which lets rewriteNamedPaths() skip the file and makes
    // repeating it harmless. Callers must test isNull(), not isEmpty().
    return moved == text ? QByteArray() : moved;
}

bool copyThroughWriter(const QString &source, const QString &target, const QByteArray &text, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    AtomicFileWriter out(target);
    // A file only its owner could read stays so from its first byte.
    out.setOwnerOnly(!(in.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    if (!text.isNull() && !out.write(text.constData(), text.size())) {
        *error = out.errorString();
        return false;
    }
    // Runs only for a plain copy; rewritten text was written in one piece above. A source of 2.5
    // MiB passes the "copying" step three times, a rewritten one once, an empty one not at all.
    while (text.isNull() && !in.atEnd()) {
        const QByteArray block = in.read(kCopyBlock);
        // An empty block before the end of the file is a read error. Without this test the loop
        // would spin, or a shortened copy could be committed and the source then deleted.
        if (block.isEmpty() || !out.write(block.constData(), block.size())) {
            *error = block.isEmpty() ? source + QStringLiteral(": ") + in.errorString() : out.errorString();
            return false;
        }
        moveStep("copying");
    }
    if (!text.isNull())
        moveStep("copying");
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// The writer's own temporary files (".<name>.<random>.tmp") are no one's data.
bool isWriterTemporary(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".tmp"));
}

// Where a file below <install>/<sub>/ goes: logs and crash dumps, which the
// old layout kept in cache/, go to the State folder, the partition folder
// cache/desktopmgr/ to the Partitions folder.
QString moveTarget(SuiteFolder kind, const QString &relative)
{
    // Examples from cache/: "DumpFile/a.dmp" goes to DumpFile/a.dmp in State, "desktopmgr/x.ini"
    // to x.ini in Partitions, and "pictures/a.png" stays under that name in Cache. The other kinds
    // keep their relative path unchanged.
    if (kind == SuiteFolder::Cache
        && (relative == QLatin1String("updater.log") || relative.startsWith(QLatin1String("DumpFile/"))))
        return suitePath(SuiteFolder::State, relative);
    const QString partitions = QLatin1String(kPartitionSub) + QLatin1Char('/');
    if (kind == SuiteFolder::Cache && relative.startsWith(partitions))
        return suitePath(SuiteFolder::Partitions, relative.mid(partitions.size()));
    return suitePath(kind, relative);
}

using TargetOf = std::function<QString(const QString &relative)>;

void moveTree(const QString &oldRoot, const TargetOf &targetOf, const PathMap &paths, OldFilesMove *result)
{
    QStringList folders;
    QDirIterator it(oldRoot, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            // The iterator reports a folder before what it holds, so prepending puts children
            // ahead of their parents for the rmdir() calls at the end. Links to folders are not
            // entered and count as kept below.
            folders.prepend(source);
            continue;
        }
        if (isWriterTemporary(info.fileName()) && removeStaleTemporary(source))
            continue;
        // Links, special files and temporaries that could not be removed as stale stay behind
        // without an error. `kept` alone therefore does not stop moveOldInstallFiles() from
        // writing its marker; only `error` does.
        if (info.isSymLink() || !info.isFile() || isWriterTemporary(info.fileName())) {
            ++result->kept;
            continue;
        }
        const QString relative = QDir(oldRoot).relativeFilePath(source);
        const QString target = targetOf(relative);
        const QByteArray text = movedText(info, paths);
        QString error;
        if (QFileInfo::exists(target)) {
            // A copy made by an interrupted earlier start, or the user's own newer file.
            if (!(text.isNull() ? sameContent(source, target) : sameText(target, text))) {
                qCWarning(lcPlatform, "kept %s: %s holds other content", qPrintable(source), qPrintable(target));
                ++result->kept;
                continue;
            }
        } else if (!makePrivateFolders(QFileInfo(target).absolutePath())
                   || !copyThroughWriter(source, target, text, &error)) {
            // makePrivateFolders() gives no reason, so an empty text here means that the folder
            // failed and not the copy.
            if (error.isEmpty())
                error = QStringLiteral("cannot create the folder of ") + target;
            if (result->error.isEmpty())
                result->error = error;
            ++result->kept;
            continue;
        }
        // Also reached when the target was already there with the right content, so a start that
        // ended between the copy and this line still gets its bits and time set by the next one.
        copyAttributes(source, target);
        moveStep("copied");
        // Deleting comes last. If the process ends before it, the next start finds source and
        // target alike, skips the copy and only deletes.
        if (!QFile::remove(source)) {
            if (result->error.isEmpty())
                result->error = QStringLiteral("cannot remove ") + source;
            ++result->kept;
            continue;
        }
        ++result->moved;
    }
    // Deepest first; a folder that still holds something stays.
    for (const QString &folder : qAsConst(folders))
        QDir().rmdir(folder);
    QDir().rmdir(oldRoot);
}

bool markerNames(const QString &install)
{
    QFile f(suitePath(SuiteFolder::Config, QLatin1String(kMovedMarker)));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Compares whole lines, so a marker for /opt/norvo2 does not count for /opt/norvo.
    return lines.contains(QFile::encodeName(install));
}

// Rewrites, through the atomic writer, each settings file below `folder`
// that names files by one of the old prefixes of `paths`.
void rewriteNamedPaths(const QString &folder, const PathMap &paths, OldFilesMove *result)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || isWriterTemporary(info.fileName()))
            continue;
        // movedText() filters by suffix and size, so other files in the folder are left untouched.
        const QByteArray text = movedText(info, paths);
        if (text.isNull())
            continue;
        QString error;
        if (!writeFileAtomically(file, text, &error) && result->error.isEmpty())
            result->error = error;
        moveStep("rewritten");
    }
}

// Serialises the moves of two programs starting at the same time: a lock
// file in the Config folder, which is made when missing.
class MoveLock
{
public:
    // False, with result->error saying why, when the lock cannot be taken.
    bool lock(OldFilesMove *result)
    {
        // The lock file lies in the Config folder, so that folder must exist first. This is why
        // both callers look for something to move before they lock: a start with nothing to do
        // creates nothing here.
        const QString config = ensureSuiteFolder(SuiteFolder::Config);
        if (config.isEmpty()) {
            result->error = QStringLiteral("cannot create ") + suiteFolder(SuiteFolder::Config);
            return false;
        }
        m_lock = std::make_unique<QLockFile>(config + QLatin1Char('/') + QLatin1String(kMovedMarker)
                                             + QStringLiteral(".lock"));
        if (!m_lock->lock()) {
            result->error = QStringLiteral("cannot lock ") + config;
            return false;
        }
        return true;
    }

private:
    // Held until the MoveLock goes out of scope, when QLockFile's destructor releases it. Callers
    // keep the object as a local for the whole move.
    std::unique_ptr<QLockFile> m_lock;
};

bool isRealFolder(const QString &path)
{
    // lstat() looks at the entry itself, so a link to a folder gives false, unlike
    // QFileInfo::isDir(), which follows it.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The suite's folders as walked by tidySuiteFolders(): none below another.
QStringList suiteRoots()
{
    const QStringList roots = privateSuiteFolders();
    QStringList outer;
    // Apps and Partitions lie below Data in the per-user layout, and walking them as roots of
    // their own would visit their files twice. With the default folders Config, Data and State
    // remain.
    for (const QString &root : qAsConst(roots)) {
        bool inside = false;
        for (const QString &other : qAsConst(roots))
            inside = inside || (other != root && root.startsWith(other + QLatin1Char('/')));
        if (!inside)
            outer.append(root);
    }
    return outer;
}

// Drops the group and other bits of one entry of this user; links stay.
bool tighten(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // The mask 07077 holds the group and other bits and also setuid, setgid and sticky, so an
    // entry with 02700 is changed as well. An entry that has none of these bits is left alone and
    // not counted, even a folder with 0500.
    if (::lstat(native.constData(), &st) != 0 || st.st_uid != ::geteuid()
        || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) || (st.st_mode & 07077) == 0)
        return false;
    // The owner keeps reading what it could only let others read.
    return ::chmod(native.constData(), (st.st_mode & 0700) | (S_ISDIR(st.st_mode) ? 0700 : 0400)) == 0;
}

} // namespace

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home);
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return QDir::cleanPath(QFile::decodeName(pw->pw_dir));
    // Last resort when neither HOME nor the password entry gives an absolute path; the defaults
    // then lie directly below the root, such as /.config.
    return QDir::rootPath();
}

QString installFolder()
{
    // Unlike the XDG variables, a relative value is accepted and resolved against the working
    // directory. Empty counts as unset, as in isSingleFolderLayout(), so the two agree on the
    // layout.
    const QString env = qEnvironmentVariable("NORVO_INSTALL_DIR");
    if (!env.isEmpty())
        return cleanAbsolute(env);
    // applicationDirPath() needs the application object. Before one exists the folder comes from
    // the executable's own path, so paths can be asked for early in main().
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QFileInfo(currentExecutablePath()).absolutePath();
}

QString installPath(const QString &relative)
{
    return QDir::cleanPath(installFolder() + QLatin1Char('/') + relative);
}

ProgramFolderAccess installFolderAccess()
{
    return programFolderAccess(installFolder());
}

bool installFolderUpdatable()
{
    return installFolderAccess() == ProgramFolderAccess::Updatable;
}

bool programFolderUpdatable(const QString &programFolder)
{
    return programFolderAccess(programFolder) == ProgramFolderAccess::Updatable;
}

ProgramFolderAccess programFolderAccess(const QString &programFolder)
{
    const QString path = cleanAbsolute(programFolder);
    // Judged by the text before the disk is looked at: /usr/lib/norvo is PackageManaged even when
    // it does not exist, while /usr/local/norvo goes on to the permission test.
    if (path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/usr/local/"))
        && path != QLatin1String("/usr/local"))
        return ProgramFolderAccess::PackageManaged;
    const QByteArray folder = QFile::encodeName(path);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ProgramFolderAccess::NotWritable;
    // As in the kernel's own check, exactly one class of bits applies: owner, else group, else
    // other. An owner facing mode 0575 gets NotWritable although the group may write. access()
    // would not do here, since it says yes to root whatever the bits are.
    bool bitsAllow = (st.st_mode & S_IWOTH) != 0;
    if (st.st_uid == ::geteuid())
        bitsAllow = (st.st_mode & S_IWUSR) != 0;
    else if (st.st_gid == ::getegid() || ::group_member(st.st_gid))
        bitsAllow = (st.st_mode & S_IWGRP) != 0;
    return bitsAllow ? ProgramFolderAccess::Updatable : ProgramFolderAccess::NotWritable;
}

bool isSingleFolderLayout()
{
    return !qEnvironmentVariableIsEmpty("NORVO_INSTALL_DIR");
}

QString baseFolder(BaseFolder kind)
{
    switch (kind) {
    case BaseFolder::ConfigHome: return xdgVariable("XDG_CONFIG_HOME", ".config");
    case BaseFolder::CacheHome: return xdgVariable("XDG_CACHE_HOME", ".cache");
    case BaseFolder::DataHome: return xdgVariable("XDG_DATA_HOME", ".local/share");
    case BaseFolder::StateHome: return xdgVariable("XDG_STATE_HOME", ".local/state");
    }
    return homeFolder();
}

QString suiteFolder(SuiteFolder kind)
{
    if (isSingleFolderLayout())
        return installFolder() + QLatin1Char('/') + suiteSubFolder(kind);
    const QString suite = QLatin1String(kSuiteName);
    switch (kind) {
    case SuiteFolder::Config: return baseFolder(BaseFolder::ConfigHome) + QLatin1Char('/') + suite;
    case SuiteFolder::Cache: return baseFolder(BaseFolder::CacheHome) + QLatin1Char('/') + suite;
    case SuiteFolder::Data: return baseFolder(BaseFolder::DataHome) + QLatin1Char('/') + suite;
    case SuiteFolder::Apps:
        return baseFolder(BaseFolder::DataHome) + QLatin1Char('/') + suite + QStringLiteral("/apps");
    case SuiteFolder::State: return baseFolder(BaseFolder::StateHome) + QLatin1Char('/') + suite;
    case SuiteFolder::Partitions:
        return baseFolder(BaseFolder::DataHome) + QLatin1Char('/') + suite + QLatin1Char('/')
               + QLatin1String(kPartitionSub);
    }
    return baseFolder(BaseFolder::CacheHome) + QLatin1Char('/') + suite;
}

QString suitePath(SuiteFolder kind, const QString &relative)
{
    if (relative.isEmpty())
        return suiteFolder(kind);
    return QDir::cleanPath(suiteFolder(kind) + QLatin1Char('/') + relative);
}

QString ensureSuiteFolder(SuiteFolder kind, const QString &relative)
{
    const QString path = suitePath(kind, relative);
    if (!makePrivateFolders(path))
        return QString();
    return path;
}

bool isInSuiteFolder(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    // Folding ".." first means that a path like config/../cache/x is judged as a cache path.
    const QString clean = QDir::cleanPath(path);
    for (const QString &folder : privateSuiteFolders()) {
        if (isBelow(clean, folder))
            return true;
    }
    return false;
}

QStringList dataFolders()
{
    return xdgList(baseFolder(BaseFolder::DataHome), "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

QStringList configFolders()
{
    return xdgList(baseFolder(BaseFolder::ConfigHome), "XDG_CONFIG_DIRS", "/etc/xdg");
}

QString userFolder(UserFolder kind)
{
    const UserFolderName name = userFolderName(kind);
    QFile dirs(baseFolder(BaseFolder::ConfigHome) + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly)) {
        // The prefix ends in "=", and the line must start with it, so commented lines do not
        // match.
        const QByteArray prefix = QByteArray("XDG_") + name.key + "_DIR=";
        QString found;
        // The last assignment wins, as when the shell reads the file.
        for (const QByteArray &raw : dirs.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith(prefix)) {
                const QString value = userDirsValue(QString::fromUtf8(line.mid(prefix.size())));
                // A later line with a malformed value does not undo an earlier good one.
                if (!value.isEmpty())
                    found = value;
            }
        }
        if (!found.isEmpty())
            return found;
    }
    return QDir::cleanPath(homeFolder() + QLatin1Char('/') + QLatin1String(name.fallback));
}

OldFilesMove moveOldInstallFiles()
{
    if (isSingleFolderLayout())
        return OldFilesMove();
    return moveOldInstallFiles(installFolder());
}

OldFilesMove moveOldInstallFiles(const QString &installFolder)
{
    OldFilesMove result;
    const QString install = cleanAbsolute(installFolder);
    const struct
    {
        const char *sub;
        SuiteFolder kind;
    } trees[] = {{"config", SuiteFolder::Config},
                 {"cache", SuiteFolder::Cache},
                 {"data", SuiteFolder::Data},
                 {"apps", SuiteFolder::Apps}};
    QStringList present;
    for (const auto &tree : trees) {
        const QFileInfo info(install + QLatin1Char('/') + QLatin1String(tree.sub));
        // An older version could write there only when the user may.
        if (info.isDir() && !info.isSymLink() && info.isWritable())
            present.append(QLatin1String(tree.sub));
    }
    if (present.isEmpty())
        return result;
    MoveLock lock;
    if (!lock.lock(&result))
        return result;
    // Asked only under the lock, so a program that waited for another one's move sees the marker
    // that one wrote and leaves `attempted` false.
    if (markerNames(install))
        return result;
    result.attempted = true;
    // The partition folder first: its prefix is the longer one.
    PathMap paths{
        {QFile::encodeName(install + QStringLiteral("/cache/") + QLatin1String(kPartitionSub) + QLatin1Char('/')),
         QFile::encodeName(suiteFolder(SuiteFolder::Partitions) + QLatin1Char('/'))}};
    // All four prefixes go in, even for trees that are not present, because a settings file may
    // still name files of a tree that is gone or already moved.
    for (const auto &tree : trees)
        paths.append({QFile::encodeName(install + QLatin1Char('/') + QLatin1String(tree.sub) + QLatin1Char('/')),
                      QFile::encodeName(suiteFolder(tree.kind) + QLatin1Char('/'))});
    for (const auto &tree : trees) {
        if (present.contains(QLatin1String(tree.sub)))
            moveTree(
                install + QLatin1Char('/') + QLatin1String(tree.sub),
                [kind = tree.kind](const QString &relative) { return moveTarget(kind, relative); }, paths,
                &result);
    }
    // Without the marker the next start runs the move again, and files already moved are simply no
    // longer in the old folders.
    if (!result.error.isEmpty()) {
        qCWarning(lcPlatform, "moving the files of %s: %s; the next start tries again", qPrintable(install),
                  qPrintable(result.error));
        return result;
    }
    const QString markerPath = suitePath(SuiteFolder::Config, QLatin1String(kMovedMarker));
    QFile old(markerPath);
    // Earlier lines are kept, so each install folder that was moved has its own line and none is
    // tried again because of another.
    QByteArray marker = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    old.close();
    marker += QFile::encodeName(install) + '\n';
    AtomicFileWriter writer(markerPath);
    if (!writer.open() || !writer.write(marker.constData(), marker.size()) || !writer.commit())
        result.error = writer.errorString();
    if (result.moved > 0)
        qCInfo(lcPlatform, "moved %d files of %s to the user's folders (%d kept)", result.moved,
               qPrintable(install), result.kept);
    return result;
}

OldFilesMove moveOldPartitionFolder()
{
    OldFilesMove result;
    if (isSingleFolderLayout())
        return result;
    const QString old = suitePath(SuiteFolder::Cache, QLatin1String(kPartitionSub));
    // No marker is needed for this move: the old folder's existence is what starts it. Files kept
    // there make later starts try again.
    if (!isRealFolder(old))
        return result;
    MoveLock lock;
    if (!lock.lock(&result))
        return result;
    if (!isRealFolder(old)) // moved by a program that started at the same time
        return result;
    const QString target = suiteFolder(SuiteFolder::Partitions);
    // Cache and data folder named alike (or one inside the other): the old
    // folder is the new one, and a move would remove what it copied.
    const QString oldReal = QFileInfo(old).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a target not yet made is
    // compared by its plain text.
    const QString targetReal = QFileInfo(target).exists() ? QFileInfo(target).canonicalFilePath() : target;
    if (oldReal == targetReal || targetReal.startsWith(oldReal + QLatin1Char('/'))
        || oldReal.startsWith(targetReal + QLatin1Char('/')))
        return result;
    result.attempted = true;
    const PathMap paths{{QFile::encodeName(old + QLatin1Char('/')), QFile::encodeName(target + QLatin1Char('/'))}};
    // Must come before the files move. Once the old folder is empty it is removed, and later
    // starts return early above, so settings not yet rewritten would name the old place for good.
    // If a rewrite fails, no file is moved.
    rewriteNamedPaths(suiteFolder(SuiteFolder::Config), paths, &result);
    if (result.error.isEmpty())
        moveTree(
            old,
            [&target](const QString &relative) { return QDir::cleanPath(target + QLatin1Char('/') + relative); },
            paths, &result);
    if (!result.error.isEmpty())
        qCWarning(lcPlatform, "moving the partition folder %s: %s; the next start tries again", qPrintable(old),
                  qPrintable(result.error));
    else if (result.moved > 0)
        qCInfo(lcPlatform, "moved %d files of %s to %s (%d kept)", result.moved, qPrintable(old),
               qPrintable(target), result.kept);
    return result;
}

SuiteFolderTidy tidySuiteFolders()
{
    SuiteFolderTidy result;
    const QString cache = suiteFolder(SuiteFolder::Cache);
    // Only the folder itself is closed. Its contents are not walked, apart from a private folder
    // below it, which suiteRoots() lists separately.
    if (isRealFolder(cache) && tighten(cache))
        ++result.tightened;
    for (const QString &root : suiteRoots()) {
        if (!isRealFolder(root))
            continue;
        if (tighten(root))
            ++result.tightened;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            qint64 size = 0;
            // A temporary file that removeStaleTemporary() does not remove falls through and is
            // tightened like any other entry.
            if (isTemporaryFileName(it.fileName()) && removeStaleTemporary(path, &size)) {
                ++result.swept;
                result.sweptBytes += size;
                continue;
            }
            if (tighten(path))
                ++result.tightened;
        }
    }
    if (result.swept > 0)
        qCInfo(lcPlatform, "removed %d temporary files (%lld bytes) of interrupted writes", result.swept,
               result.sweptBytes);
    if (result.tightened > 0)
        qCInfo(lcPlatform, "closed %d files and folders of the suite to other users", result.tightened);
    return result;
}

void prepareSuiteFolders()
{
    // The order matters: settings that arrive from the install folder are in the Config folder
    // when the partition move rewrites paths there, and the tidying comes last so that it also
    // covers what both moves brought in. The results are dropped, so a failed move does not keep
    // the program from starting.
    moveOldInstallFiles();
    moveOldPartitionFolder();
    tidySuiteFolders();
}

void setMoveStepHookForTesting(std::function<void(const char *step)> hook)
{
    g_moveStepHook = std::move(hook);
}

} // namespace platform
