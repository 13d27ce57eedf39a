#include "trash.h"

#include "userfolders.h"

#include <gio/gio.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

QMutex g_hookMutex;
TrashConfirmation g_confirmation;
FileInUseCheck g_inUseCheck;
RenameFunction g_rename;
TrashFunction g_trash;

template<typename Hook>
Hook currentHook(const Hook &hook)
{
    QMutexLocker lock(&g_hookMutex);
    return hook;
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool defaultFileInUse(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Would a read lock over the whole file be refused? Only a write lock
    // held by someone else refuses it; the open-file-description query also
    // sees locks held through other descriptors of this process.
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

RenameResult resultOf(int code)
{
    switch (code) {
    case EEXIST:
    case ENOTEMPTY: return RenameResult::TargetExists;
    case EXDEV: return RenameResult::CrossDevice;
    default: return RenameResult::Failed;
    }
}

RenameResult defaultRename(const QString &from, const QString &to, QString *error)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system without no-replace renames: a hard link refuses an
        // existing name atomically; folders (which cannot be linked) are
        // checked first.
        struct stat st;
        if (::lstat(dst.constData(), &st) == 0) {
            code = EEXIST;
        } else if (::lstat(src.constData(), &st) != 0) {
            code = errno;
        } else if (!S_ISDIR(st.st_mode)) {
            if (::link(src.constData(), dst.constData()) == 0) {
                if (::unlink(src.constData()) == 0)
                    return RenameResult::Renamed;
                code = errno;
                ::unlink(dst.constData());
            } else {
                code = errno;
                if (code == EPERM || code == EMLINK) // no hard links here
                    code = ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
            }
        } else {
            code = ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
        }
        if (code == 0)
            return RenameResult::Renamed;
    }
    if (error)
        *error = errnoText(code);
    return resultOf(code);
}

// Sets *error from errno (with the path) and returns false.
bool failWith(QString *error, const QByteArray &path, int code)
{
    if (error && error->isEmpty())
        *error = QFile::decodeName(path) + QStringLiteral(": ") + errnoText(code);
    return false;
}

class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool copyFileData(const QByteArray &from, const QByteArray &to, const struct stat &st, QString *error)
{
    Fd in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0)
        return failWith(error, from, errno);
    // Created without group/other bits until the data is complete.
    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0)
        return failWith(error, to, errno);
    static const size_t kChunk = 1 << 20;
    // copy_file_range lets the file system share extents; plain reads and
    // writes when it cannot be used between these two files.
    bool useRange = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (useRange) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk, 0);
            if (n < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM)) {
                useRange = false;
                continue;
            }
        } else {
            buffer.resize(kChunk);
            n = ::read(in.get(), buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out.get(), buffer.data() + done, size_t(n - done));
                if (w < 0 && errno != EINTR) {
                    const int code = errno;
                    ::unlink(to.constData());
                    return failWith(error, to, code);
                }
                done += w > 0 ? w : 0;
            }
        }
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::unlink(to.constData());
            return failWith(error, from, code);
        }
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    ::fchmod(out.get(), st.st_mode & 07777);
    if (::close(out.release()) != 0) { // a late write error (full disk, network)
        const int code = errno;
        ::unlink(to.constData());
        return failWith(error, to, code);
    }
    return true;
}

bool removeNative(const QByteArray &path, QString *error);

bool copyNative(const QByteArray &from, const QByteArray &to, QString *error)
{
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return failWith(error, from, errno);

    if (S_ISREG(st.st_mode))
        return copyFileData(from, to, st, error);

    if (S_ISLNK(st.st_mode)) {
        QByteArray target(int(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return failWith(error, from, errno);
        target.truncate(int(n));
        if (::symlink(target.constData(), to.constData()) != 0)
            return failWith(error, to, errno);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0)
            return failWith(error, to, errno);
        DIR *dir = ::opendir(from.constData());
        if (!dir) {
            const int code = errno;
            ::rmdir(to.constData());
            return failWith(error, from, code);
        }
        bool ok = true;
        errno = 0;
        while (struct dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (!copyNative(from + '/' + name, to + '/' + name, error)) {
                ok = false;
                break;
            }
            errno = 0;
        }
        if (ok && errno != 0) // readdir itself failed
            ok = failWith(error, from, errno);
        ::closedir(dir);
        if (!ok) {
            removeNative(to, nullptr);
            return false;
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::chmod(to.constData(), st.st_mode & 07777);
        ::utimensat(AT_FDCWD, to.constData(), times, 0);
        return true;
    }

    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        if (::mknod(to.constData(), (st.st_mode & S_IFMT) | (st.st_mode & 07777), 0) != 0)
            return failWith(error, to, errno);
        return true;
    }

    // Device nodes need privileges a user program does not have.
    return failWith(error, from, EPERM);
}

bool removeNative(const QByteArray &path, QString *error)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return failWith(error, path, errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(path.constData()) != 0)
            return failWith(error, path, errno);
        return true;
    }
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return failWith(error, path, errno);
    QList<QByteArray> names;
    while (struct dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    for (const QByteArray &name : qAsConst(names)) {
        if (!removeNative(path + '/' + name, error))
            return false;
    }
    if (::rmdir(path.constData()) != 0)
        return failWith(error, path, errno);
    return true;
}

} // namespace

bool copyItem(const QString &from, const QString &to, QString *error)
{
    return copyNative(QFile::encodeName(from), QFile::encodeName(to), error);
}

bool removeItem(const QString &path, QString *error)
{
    return removeNative(QFile::encodeName(path), error);
}

void setTrashFunction(TrashFunction hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_trash = std::move(hook);
}

namespace {

// The info folders of the trash folders `absolute` may go to: the home
// trash, then those of its file system's top folder ($topdir/.Trash/$uid,
// $topdir/.Trash-$uid).
QStringList trashInfoFoldersFor(const QString &absolute)
{
    QStringList folders{homeTrashFolder() + QStringLiteral("/info")};
    QString top = QFileInfo(absolute).path();
    struct stat st;
    if (::stat(QFile::encodeName(top).constData(), &st) != 0)
        return folders;
    const dev_t device = st.st_dev;
    while (top != QLatin1String("/")) {
        const QString up = QFileInfo(top).path();
        if (::stat(QFile::encodeName(up).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    const QString uid = QString::number(::geteuid());
    const QString base = top == QLatin1String("/") ? QString() : top;
    folders << base + QStringLiteral("/.Trash/") + uid + QStringLiteral("/info")
            << base + QStringLiteral("/.Trash-") + uid + QStringLiteral("/info");
    return folders;
}

QSet<QString> trashInfoNames(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
    return QSet<QString>(names.cbegin(), names.cend());
}

// The original place an info file names: Path= percent-decoded, relative to
// the trash's top folder when not absolute.
QString trashInfoOriginal(const QString &infoFile)
{
    QFile f(infoFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : f.read(64 * 1024).split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        const QString value = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5).trimmed()));
        if (QDir::isAbsolutePath(value))
            return QDir::cleanPath(value);
        // The info folder is <top>/.Trash-<uid>/info or <top>/.Trash/<uid>/info.
        QDir top(QFileInfo(infoFile).path());
        top.cdUp();
        top.cdUp();
        if (top.dirName() == QLatin1String(".Trash"))
            top.cdUp();
        return QDir::cleanPath(top.path() + QLatin1Char('/') + value);
    }
    return QString();
}

bool ensureHomeTrash()
{
    const QString trash = homeTrashFolder();
    if (QFileInfo::exists(trash + QStringLiteral("/files")) && QFileInfo::exists(trash + QStringLiteral("/info")))
        return true;
    const bool made =
        QDir().mkpath(trash + QStringLiteral("/files")) && QDir().mkpath(trash + QStringLiteral("/info"));
    if (made)
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return made;
}

} // namespace

bool moveToTrash(const QString &path, QString *trashedPath, QString *error)
{
    const TrashFunction hook = currentHook(g_trash);
    if (hook)
        return hook(path, trashedPath, error);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (error)
            *error = QStringLiteral("No such file or directory");
        return false;
    }
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // GLib fixes the home folder and the data folder at its first use: were
    // they changed since, or is the data folder's variable relative, the
    // item would go to another trash than homeTrashFolder(), or to one below
    // the working folder.
    const QString glibHome = QDir::cleanPath(QFile::decodeName(g_get_home_dir()));
    const QString glibData = QFile::decodeName(g_get_user_data_dir());
    if (glibHome != homeFolder() || !QDir::isAbsolutePath(glibData)
        || QDir::cleanPath(glibData) != baseFolder(BaseFolder::DataHome)) {
        if (error)
            *error = QStringLiteral("cannot move to the trash: the trash of %1 is not the one of %2")
                         .arg(glibData, baseFolder(BaseFolder::DataHome));
        return false;
    }
    // Without the folders of the home trash (a new user's home has no
    // ~/.local/share yet) they are made first, private to the user.
    if (!ensureHomeTrash()) {
        if (error)
            *error = QStringLiteral("cannot create the trash folder");
        return false;
    }
    const QStringList infoFolders = trashInfoFoldersFor(absolute);
    QList<QSet<QString>> before;
    for (const QString &folder : infoFolders)
        before.append(trashInfoNames(folder));
    // GIO writes the freedesktop trash whole: the item's own file system's
    // trash folder where it is not the home one, the original place
    // percent-encoded, a link trashed as itself whether its target exists
    // or not. The local file system only: no D-Bus, no virtual file systems.
    // The process holds a reference of its own on GIO's local file system:
    // where the gvfs module is installed but its daemon does not answer on
    // the session bus, GIO's failed start of that module drops a reference
    // on it that it never took, and the next trash would find it gone.
    static GVfs *const localVfs = G_VFS(g_object_ref(g_vfs_get_local()));
    GFile *file = g_vfs_get_file_for_path(localVfs, QFile::encodeName(absolute).constData());
    GError *gerror = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &gerror);
    g_object_unref(file);
    if (!trashed) {
        if (error)
            *error = QStringLiteral("cannot move to the trash: ")
                     + QString::fromUtf8(gerror ? gerror->message : "unknown error");
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    if (trashedPath) {
        trashedPath->clear();
        for (int i = 0; i < infoFolders.size() && trashedPath->isEmpty(); ++i) {
            for (const QString &name : trashInfoNames(infoFolders.at(i))) {
                if (before.at(i).contains(name)
                    || trashInfoOriginal(infoFolders.at(i) + QLatin1Char('/') + name) != absolute)
                    continue;
                *trashedPath = QFileInfo(infoFolders.at(i)).path() + QStringLiteral("/files/") + name.chopped(10);
                break;
            }
        }
    }
    return true;
}

QString homeTrashFolder()
{
    return baseFolder(BaseFolder::DataHome) + QStringLiteral("/Trash");
}

void setTrashConfirmation(TrashConfirmation hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_confirmation = std::move(hook);
}

bool confirmMoveToTrash(const QStringList &paths, quintptr ownerWindow)
{
    const TrashConfirmation hook = currentHook(g_confirmation);
    return hook ? hook(paths, ownerWindow) : true;
}

void setFileInUseCheck(FileInUseCheck hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_inUseCheck = std::move(hook);
}

bool isFileInUse(const QString &path)
{
    const FileInUseCheck hook = currentHook(g_inUseCheck);
    return hook ? hook(path) : defaultFileInUse(path);
}

void setRenameFunction(RenameFunction hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_rename = std::move(hook);
}

RenameResult renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const RenameFunction hook = currentHook(g_rename);
    return hook ? hook(from, to, error) : defaultRename(from, to, error);
}

} // namespace platform
