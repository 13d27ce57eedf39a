#include "trash.h"

#include "userfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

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

namespace {

// A symbolic link whose target is gone, into the home trash by hand: Qt's
// trash follows the link and finds nothing to move. The link must lie on
// the home trash's file system (a rename moves it); the info file is made
// first, with O_EXCL, so that two links of one name never share it.
bool trashDanglingLink(const QString &path, QString *trashedPath, QString *error)
{
    const QString trash = homeTrashFolder();
    const QString filesDir = trash + QStringLiteral("/files");
    const QString infoDir = trash + QStringLiteral("/info");
    if (!QDir().mkpath(filesDir) || !QDir().mkpath(infoDir)) {
        if (error)
            *error = QStringLiteral("cannot create the trash folder");
        return false;
    }
    struct stat linkStat;
    struct stat trashStat;
    if (::lstat(QFile::encodeName(path).constData(), &linkStat) != 0
        || ::stat(QFile::encodeName(filesDir).constData(), &trashStat) != 0
        || linkStat.st_dev != trashStat.st_dev) {
        if (error)
            *error = QStringLiteral("cannot move to the trash");
        return false;
    }
    const QFileInfo info(path);
    const QString baseName = info.fileName();
    const QByteArray content =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(info.absoluteFilePath(), "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() + '\n';
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? baseName : QStringLiteral("%1.%2").arg(baseName).arg(n);
        const QByteArray infoPath =
            QFile::encodeName(infoDir + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failWith(error, infoPath, errno);
        }
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        const QString target = filesDir + QLatin1Char('/') + name;
        if (!written || renameNoReplace(path, target, error) != RenameResult::Renamed) {
            ::unlink(infoPath.constData());
            if (!written && error)
                *error = QStringLiteral("cannot write the trash information");
            return false;
        }
        if (trashedPath)
            *trashedPath = target;
        return true;
    }
    if (error)
        *error = QStringLiteral("no free name in the trash");
    return false;
}

} // namespace

void setTrashFunction(TrashFunction hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_trash = std::move(hook);
}

namespace {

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
    if (!info.exists())
        return trashDanglingLink(info.absoluteFilePath(), trashedPath, error);
    // Without the folders of the home trash (a new user's home has no
    // ~/.local/share yet) Qt moves the item into folders below the current
    // directory and reports success: they are made first, private to the user.
    if (!ensureHomeTrash()) {
        if (error)
            *error = QStringLiteral("cannot create the trash folder");
        return false;
    }
    QString inTrash;
    if (!QFile::moveToTrash(info.absoluteFilePath(), &inTrash)) {
        if (error)
            *error = QStringLiteral("cannot move to the trash");
        return false;
    }
    if (trashedPath)
        *trashedPath = inTrash;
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
