#pragma once

// A small tmpfs mounted over a folder for one test, to see how code behaves
// on a full or read-only file system. Mounting needs root (or CAP_SYS_ADMIN);
// where it is refused, isMounted() is false, error() says why and the test
// skips. The mount goes away with the object (lazily, so an open file cannot
// keep it).

#include <QString>

namespace testsupport {

class TmpfsMount
{
public:
    TmpfsMount(const QString &folder, int kibibytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why the mount was refused; empty when it is mounted.
    QString error() const { return m_error; }
    bool setReadOnly(bool readOnly);
    // Takes every free block with a file of its own ("filler" in the folder);
    // true when the file system is full. freeSpace() removes the file.
    bool fill();
    void freeSpace();

private:
    QString m_folder;
    QString m_options;
    QString m_error;
    bool m_mounted = false;
};

} // namespace testsupport
