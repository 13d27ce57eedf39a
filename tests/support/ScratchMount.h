#pragma once

// A small file system of its own for tests that need a full or a read-only
// disk: a tmpfs of a given size mounted on a new temporary folder. Mounting
// needs root; elsewhere isMounted() is false and skipReason() says why, and
// the test skips. The file system is unmounted (lazily, so that an open file
// cannot keep it) and the folder removed when the object goes away.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class ScratchMount
{
public:
    explicit ScratchMount(qint64 bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    // The mount point.
    QString path() const { return m_dir.path(); }

    // Writes a filler file ("filler" in the mount point) until the file
    // system refuses more; true when it is full.
    bool fill();
    // Makes the file system read-only; false when it cannot.
    bool remountReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace testsupport
