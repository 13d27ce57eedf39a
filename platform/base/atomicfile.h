#pragma once

// The file-system primitive behind every file the suite writes: new content
// goes to a temporary file beside the target, is flushed to the disk and
// checked, and only then takes the target's place by a rename. Code above
// platform/ calls it through core/AtomicFile.h; platform code calls it here.
//
// What callers may rely on:
// - On success the target holds exactly the bytes written, on the disk
//   (fsync of the file, then of its folder after the rename).
// - On any failure (cannot create the temporary file, a short or failed
//   write, a full disk found by the write, the flush or the size check, a
//   failed rename) the target is exactly as it was before, or still absent,
//   and the temporary file is removed. errorString() then says what failed,
//   with the system's reason ("No space left on device").
// - A write that the system reports as complete but that did not reach the
//   file is caught: commit() compares the file's size with the bytes handed
//   over and refuses a mismatch.
// - An existing target keeps its permission bits; a new one gets the
//   process's default mode (0666 less the umask). A target below one of the
//   suite's private folders (userfolders.h isInSuiteFolder: settings,
//   partition files, to-dos, registry files, the index, their ".broken"
//   copies; not the cache) is its user's alone: a new one is 0600 from its first byte, an existing one keeps only
//   its owner's bits. A target that is a symbolic link to an existing file is
//   written through the link: the link stays.
// - The temporary file is ".<target name>.<random>.tmp" in the target's
//   folder (hidden, so folder scans by name pattern do not see it), locked
//   (flock) by its writer. Temporary files of the same target that a writer
//   left behind when its process ended mid-write (a crash, kill -9) are
//   removed by the next open() of that target: unlocked, ours, and older
//   than a few seconds. Nothing creates missing folders.
// - One writer is used by one thread at a time; different writers are
//   independent.

#include <QByteArray>
#include <QString>

namespace platform {

class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &targetPath);
    // Drops an uncommitted write; the target stays as it was.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // Before open(): the new content is readable and writable by the owner
    // only (mode 0600 from the moment the temporary file exists), whatever
    // the umask or the target's earlier bits; for keys and other secrets.
    void setOwnerOnly(bool on) { m_ownerOnly = on; }

    // Creates the temporary file; false (with errorString()) when it cannot.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    // Appends `size` bytes; false on the first failure, after which every
    // later write fails too and commit() refuses.
    bool write(const char *data, qint64 size);
    // Replaces `size` bytes already written, from `offset` on (a header
    // completed once the rest is known); the content's length stays. False
    // when the range lies past what was written or the write fails, after
    // which commit() refuses.
    bool rewrite(qint64 offset, const char *data, qint64 size);
    // Flushes, checks and renames over the target; false on any failure (the
    // target untouched). The writer is closed afterwards either way.
    bool commit();
    // Drops what was written and closes; the target stays as it was.
    void cancel();

    QString targetPath() const { return m_target; }
    // Bytes handed to write() since open().
    qint64 bytesWritten() const { return m_written; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &what, int error);

    QString m_target;   // as given
    QByteArray m_final; // the path renamed over (a link resolved)
    QByteArray m_temp;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_ownerOnly = false;
    QString m_error;
};

// True when `name` (a file name, no folder) has the form of a writer's
// temporary file: ".<target name>.<1 to 8 hexadecimal digits>.tmp".
bool isTemporaryFileName(const QString &name);
// Removes `path` when it is a temporary file that its writer left behind:
// of that form, a regular file (not a link) of this user, not locked by a
// live writer and older than a few seconds. True when it was removed;
// *size (when given) is then its size.
bool removeStaleTemporary(const QString &path, qint64 *size = nullptr);

// Writes `data` to `path` with one AtomicFileWriter; on failure *error (when
// given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Flushes everything written to the file system that holds `path` (a file
// or folder) to the disk in one call: for many small files written plainly
// that must be on the disk together, where a flush per file would cost a
// disk round trip each. False (with *error) when it fails.
bool syncFileSystemOf(const QString &path, QString *error = nullptr);

// Test seam: makes every writer's writes fail as a full disk would. With
// DiskFull, bytes past `afterBytes` (counted per writer) are refused with
// ENOSPC after a short write; with LostWrite they are reported as written
// but never reach the file, as a layer that dropped them would. None (the
// default) turns the fault off. Process-wide; for tests only.
enum class WriteFault { None, DiskFull, LostWrite };
void setWriteFaultForTesting(WriteFault fault, qint64 afterBytes = 0);

} // namespace platform
