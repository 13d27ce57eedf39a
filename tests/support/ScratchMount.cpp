/*
 * Mounts a tmpfs on a fresh temporary folder, or records why it could not.
 */
#include "ScratchMount.h"

#include <unistd.h>

namespace testsupport {

ScratchMount::ScratchMount(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("mounting a small file system needs root");
        return;
    }
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder");
        return;
    }
    // Rounds up to whole units of 1024 bytes: 1025 bytes give (1025 + 1023) / 1024 = 2.
    m_mount = std::make_unique<TmpfsMount>(m_dir.path(), int((bytes + 1023) / 1024));
    if (!m_mount->isMounted())
        m_skipReason = QStringLiteral("cannot mount a tmpfs: ") + m_mount->error();
}

ScratchMount::~ScratchMount() = default;

} // namespace testsupport
