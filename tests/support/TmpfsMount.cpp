/*
 * Mounts a tmpfs of a fixed size over a folder, switches it between read-only and writable, and
 * uses up its space on request. The constructor records whether the mount worked; without it,
 * setReadOnly() and fill() return false and the destructor unmounts nothing.
 */
#include "TmpfsMount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

const char kFiller[] = "/filler";
const unsigned long kFlags = MS_NOSUID | MS_NODEV;

} // namespace

TmpfsMount::TmpfsMount(const QString &folder, int kibibytes)
    : m_folder(folder)
    , m_options(QStringLiteral("size=%1k,mode=0755").arg(kibibytes))
{
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", kFlags,
                        m_options.toLatin1().constData())
                == 0;
    if (!m_mounted)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool TmpfsMount::setReadOnly(bool readOnly)
{
    // A remount sets the flags anew, so kFlags is passed again to keep it in force; leaving out
    // MS_RDONLY makes the mount writable.
    const unsigned long flags = MS_REMOUNT | kFlags | (readOnly ? MS_RDONLY : 0);
    return m_mounted
           && ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags,
                      m_options.toLatin1().constData())
                  == 0;
}

bool TmpfsMount::fill()
{
    if (!m_mounted)
        return false;
    const QByteArray path = QFile::encodeName(m_folder + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Whole blocks first, then single bytes for what a block does not fit.
    static const char block[4096] = {};
    int error = 0;
    // Each size is repeated until write() fails, and a short write counts as progress. The second
    // pass overwrites error, so the result rests on the single-byte attempt.
    for (std::size_t size : {sizeof block, std::size_t(1)}) {
        for (;;) {
            if (::write(fd, block, size) > 0)
                continue;
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error == ENOSPC;
}

void TmpfsMount::freeSpace()
{
    QFile::remove(m_folder + QLatin1String(kFiller));
}

} // namespace testsupport
