#pragma once

// A small file system of its own for tests that need a full or a read-only
// disk: a tmpfs of a given size mounted on a new temporary folder. Mounting
// needs root; elsewhere isMounted() is false and skipReason() says why, and
// the test skips. The file system is unmounted (lazily, so that an open file
// cannot keep it) and the folder removed when the object goes away.

#include "TmpfsMount.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class ScratchMount
{
public:
    explicit ScratchMount(qint64 bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool isMounted() const { return m_mount && m_mount->isMounted(); }
    QString skipReason() const { return m_skipReason; }
    // The mount point.
    QString path() const { return m_dir.path(); }

    // Writes a filler file ("filler" in the mount point) until the file
    // system refuses more; true when it is full.
    bool fill() { return m_mount && m_mount->fill(); }
    // Makes the file system read-only; false when it cannot.
    bool remountReadOnly() { return m_mount && m_mount->setReadOnly(true); }

private:
    // Declared first so that the folder outlives the mount over it.
    QTemporaryDir m_dir;
    std::unique_ptr<TmpfsMount> m_mount;
    QString m_skipReason;
};

} // namespace testsupport
