#include "TmpfsMount.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

const char kFiller[] = "/.filler";

} // namespace

TmpfsMount::TmpfsMount(const QString &folder, int kibibytes)
    : m_folder(folder)
    , m_options(QStringLiteral("size=%1k,mode=0755").arg(kibibytes))
{
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0,
                        m_options.toLatin1().constData())
                == 0;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool TmpfsMount::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return m_mounted
           && ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags,
                      m_options.toLatin1().constData())
                  == 0;
}

bool TmpfsMount::fill()
{
    const QByteArray path = QFile::encodeName(m_folder + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    // Whole blocks first, then single bytes for what a block does not fit.
    static const char block[4096] = {};
    for (std::size_t size : {sizeof block, std::size_t(1)}) {
        while (::write(fd, block, size) > 0) {
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void TmpfsMount::freeSpace()
{
    QFile::remove(m_folder + QLatin1String(kFiller));
}

} // namespace testsupport
