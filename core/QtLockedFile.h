#pragma once

// A file that carries an exclusive, process-wide lock: the single-instance
// channel's proof that an instance runs. The lock is taken without waiting and
// disappears with the process; the file itself stays empty.

#include <QFile>

class QtLockedFile : public QFile
{
    Q_OBJECT

public:
    enum LockMode { NoLock = 0, WriteLock = 2 };

    QtLockedFile();
    explicit QtLockedFile(const QString &name);
    ~QtLockedFile() override;

    // Opens as a plain file; a mode with truncation is refused.
    bool open(OpenMode mode) override;

    // Takes the exclusive lock without waiting; false when another process
    // holds it or the file is not open.
    bool lock();
    bool unlock();
    bool isLocked() const { return m_lockMode != NoLock; }
    LockMode lockMode() const { return m_lockMode; }

private:
    LockMode m_lockMode = NoLock;
};
