#include "atomicfile.h"

#include "userfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> g_fault{int(WriteFault::None)};
std::atomic<qint64> g_faultAfter{0};

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Longest file name most Linux file systems take.
constexpr int kNameMax = 255;

// The random part of a temporary name: up to 8 hexadecimal digits.
constexpr int kRandomDigits = 8;
// ".<name>.<8 digits>.tmp": the longest suffix, so the name part of every
// temporary file of one target is cut to the same length.
constexpr int kSuffixMax = 1 + kRandomDigits + 4;

QByteArray temporaryPrefixFor(const QByteArray &finalPath)
{
    const int slash = finalPath.lastIndexOf('/');
    QByteArray name = slash < 0 ? finalPath : finalPath.mid(slash + 1);
    name.truncate(kNameMax - 1 - kSuffixMax);
    return '.' + name + '.';
}

QByteArray temporaryPathFor(const QByteArray &finalPath)
{
    const int slash = finalPath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : finalPath.left(slash + 1);
    return folder + temporaryPrefixFor(finalPath) + QByteArray::number(QRandomGenerator::global()->generate(), 16)
           + ".tmp";
}

// A temporary file younger than this may belong to a writer that has just
// created it and not yet taken its lock.
constexpr int kStaleAfterSeconds = 10;

bool hasTemporaryForm(const QByteArray &name, int prefixSize)
{
    if (!name.startsWith('.') || !name.endsWith(".tmp") || name.size() < prefixSize + 5)
        return false;
    const QByteArray digits = name.mid(prefixSize, name.size() - prefixSize - 4);
    bool hex = !digits.isEmpty() && digits.size() <= kRandomDigits;
    for (const char c : digits)
        hex = hex && std::isxdigit(uchar(c));
    return hex;
}

// Removes `path` when its writer is gone (see removeStaleTemporary()).
bool removeWhenStale(const QByteArray &path, qint64 *size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                       && QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtim.tv_sec) >= kStaleAfterSeconds
                       && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = stale && ::unlink(path.constData()) == 0;
    ::close(fd);
    if (removed && size)
        *size = qint64(st.st_size);
    return removed;
}

// Removes the temporary files of earlier writes of this target that ended
// without removing them (a crash, kill -9): files of exactly our naming
// whose writer is gone. A live writer holds an exclusive lock on its
// temporary file for as long as it writes; the lock dies with its process.
void removeStaleTemporaries(const QByteArray &finalPath)
{
    const int slash = finalPath.lastIndexOf('/');
    const QString folder = QFile::decodeName(slash < 0 ? QByteArray(".") : finalPath.left(slash + 1));
    const QByteArray prefix = temporaryPrefixFor(finalPath);
    const QStringList names = QDir(folder).entryList({QFile::decodeName(prefix) + QStringLiteral("*.tmp")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        if (!hasTemporaryForm(encoded, prefix.size()))
            continue;
        removeWhenStale(QFile::encodeName(folder) + (folder.endsWith(QLatin1Char('/')) ? "" : "/") + encoded,
                        nullptr);
    }
}

// The folder's entry for the renamed file reaches the disk too; file systems
// that cannot sync a folder are no reason to fail a write that is complete.
void syncFolderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool isTemporaryFileName(const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.contains('/'))
        return false;
    // The random part follows the last dot before ".tmp".
    const int dot = encoded.lastIndexOf('.', encoded.size() - 5);
    return dot > 1 && hasTemporaryForm(encoded, dot + 1);
}

bool removeStaleTemporary(const QString &path, qint64 *size)
{
    if (!isTemporaryFileName(QFileInfo(path).fileName()))
        return false;
    return removeWhenStale(QFile::encodeName(path), size);
}

void setWriteFaultForTesting(WriteFault fault, qint64 afterBytes)
{
    g_faultAfter = afterBytes;
    g_fault = int(fault);
}

AtomicFileWriter::AtomicFileWriter(const QString &targetPath)
    : m_target(targetPath)
{}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::open()
{
    cancel();
    m_failed = false;
    m_written = 0;
    m_error.clear();
    if (m_target.isEmpty()) {
        m_error = QStringLiteral("no file name");
        m_failed = true;
        return false;
    }
    const QFileInfo info(m_target);
    if (info.isDir()) {
        m_error = QStringLiteral("%1 is a folder").arg(m_target);
        m_failed = true;
        return false;
    }
    // A link to an existing file is written through, so that the link stays.
    const QString canonical = info.isSymLink() && info.exists() ? info.canonicalFilePath() : QString();
    m_final = QFile::encodeName(canonical.isEmpty() ? m_target : canonical);
    removeStaleTemporaries(m_final);

    // The suite's own files are its user's alone, whatever the umask.
    const bool ownersOnly = m_ownerOnly || isInSuiteFolder(cleanAbsolute(m_target))
                            || isInSuiteFolder(cleanAbsolute(QFile::decodeName(m_final)));
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temp = temporaryPathFor(m_final);
        // Mode 0666 lets the umask decide, as for any new file.
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      ownersOnly ? 0600 : 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int error = errno;
        m_temp.clear();
        return fail(QStringLiteral("cannot create a file beside %1").arg(m_target), error);
    }
    // Held until the file is renamed or removed: the mark of a live writer.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    struct stat old;
    if (m_ownerOnly)
        ::fchmod(m_fd, 0600);
    else if (::stat(m_final.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, ownersOnly ? (old.st_mode & 0700) | 0400 : old.st_mode & 07777);
    else if (ownersOnly)
        ::fchmod(m_fd, 0600);
    return true;
}

bool AtomicFileWriter::write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (m_fd < 0) {
        m_error = QStringLiteral("%1 is not open for writing").arg(m_target);
        return false;
    }
    if (size <= 0)
        return size == 0;
    const auto fault = WriteFault(g_fault.load());
    qint64 done = 0;
    while (done < size) {
        qint64 chunk = size - done;
        if (fault != WriteFault::None) {
            // Bytes that really reach the file: the fault's budget less what
            // this writer has put there already.
            const qint64 budget = qMax<qint64>(0, g_faultAfter.load() - m_written);
            if (budget == 0) {
                if (fault == WriteFault::DiskFull)
                    return fail(QStringLiteral("cannot write %1").arg(m_target), ENOSPC);
                m_written += chunk; // reported as written, never stored
                done += chunk;
                continue;
            }
            chunk = qMin(chunk, budget);
        }
        const ssize_t n = ::write(m_fd, data + done, size_t(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("cannot write %1").arg(m_target), n < 0 ? errno : ENOSPC);
        done += n;
        m_written += n;
    }
    return true;
}

bool AtomicFileWriter::rewrite(qint64 offset, const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (m_fd < 0) {
        m_error = QStringLiteral("%1 is not open for writing").arg(m_target);
        return false;
    }
    if (offset < 0 || size < 0 || offset + size > m_written) {
        m_error =
            QStringLiteral("%1: bytes %2 to %3 were never written").arg(m_target).arg(offset).arg(offset + size);
        m_failed = true;
        return false;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("cannot write %1").arg(m_target), n < 0 ? errno : ENOSPC);
        done += n;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_failed) {
        cancel();
        return false;
    }
    if (m_fd < 0) {
        m_error = QStringLiteral("%1 is not open for writing").arg(m_target);
        return false;
    }
    // A full disk often shows only here: file systems that allocate late
    // accept every write and refuse the flush.
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("cannot flush %1").arg(m_target), errno);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return fail(QStringLiteral("cannot check %1").arg(m_target), errno);
    if (qint64(st.st_size) != m_written) {
        m_error = QStringLiteral("%1: only %2 of %3 bytes reached the disk")
                      .arg(m_target)
                      .arg(qint64(st.st_size))
                      .arg(m_written);
        m_failed = true;
        cancel();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(m_temp.constData());
        m_temp.clear();
        return fail(QStringLiteral("cannot close %1").arg(m_target), error);
    }
    if (::rename(m_temp.constData(), m_final.constData()) != 0) {
        const int error = errno;
        ::unlink(m_temp.constData());
        m_temp.clear();
        return fail(QStringLiteral("cannot replace %1").arg(m_target), error);
    }
    m_temp.clear();
    syncFolderOf(m_final);
    return true;
}

void AtomicFileWriter::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

bool AtomicFileWriter::fail(const QString &what, int error)
{
    m_error = what + QStringLiteral(": ") + qt_error_string(error);
    m_failed = true;
    // The partial file goes at once: on a full disk its space is needed.
    cancel();
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    AtomicFileWriter writer(path);
    const bool ok = writer.open() && writer.write(data.constData(), data.size()) && writer.commit();
    if (!ok && error)
        *error = writer.errorString();
    return ok;
}

} // namespace platform

namespace platform {

bool syncFileSystemOf(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("cannot flush the file system of %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace platform
