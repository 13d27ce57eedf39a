#pragma once

// A file that carries an exclusive, process-wide lock: the single-instance
// channel's proof that an instance runs. The lock is taken without waiting and
// disappears with the process; the file itself stays empty.
//
// Only a regular file of the current user is ever opened (platform::openOwnFile):
// a symbolic link or a file that another user placed is refused, so that
// nobody else can hold "our" lock and keep the program from starting.

#include <QFile>

class QtLockedFile : public QFile
{
    Q_OBJECT

public:
    enum LockMode { NoLock = 0, WriteLock = 2 };

    QtLockedFile();
    explicit QtLockedFile(const QString &name);
    ~QtLockedFile() override;

    // Opens (creating it when missing) for reading and writing; a mode with
    // truncation, a link and another user's file are refused, with the
    // reason in errorString().
    bool open(OpenMode mode) override;

    // Takes the exclusive lock without waiting; false when another process
    // holds it (lockedElsewhere() is then true), when the file is not open or
    // when the system cannot lock it.
    bool lock();
    bool unlock();
    bool isLocked() const { return m_lockMode != NoLock; }
    LockMode lockMode() const { return m_lockMode; }
    // The last lock() failed because another process holds the lock.
    bool lockedElsewhere() const { return m_lockedElsewhere; }
    // The path given at construction (QFile forgets it once the file is
    // opened from a checked descriptor).
    QString path() const { return m_path; }

private:
    QString m_path;
    LockMode m_lockMode = NoLock;
    bool m_lockedElsewhere = false;
};
