#pragma once

// The one way the suite writes a file: settings, partition files, markers,
// downloads, exports, autostart entries. Never write a file that must
// survive with QFile or QSaveFile: Qt 5.15's QSaveFile::commit() reports
// success on a full disk for small files and leaves an empty file in place
// of the good one.
//
// Contract (both forms; platform/base/atomicfile.h holds the details):
// - The new content goes to a hidden temporary file beside the target; it
//   replaces the target by a rename only after every byte was written,
//   flushed to the disk (fsync) and the file's size checked against the
//   bytes written. So the target is either the complete new content or
//   exactly what it was before; a failure never leaves a partial or empty
//   file under the target's name, nor a temporary file beside it.
// - False means nothing changed. The error text names the file and the
//   system's reason ("No space left on device", "Permission denied"); the
//   caller decides how to tell the user, the helper logs nothing.
// - Missing folders are not created. An existing target keeps its
//   permission bits; a link to an existing file is written through.
// - Blocking; callable from any thread. Writers of the same target must not
//   run at the same time (the last rename wins).
//
//     QString error;
//     if (!writeFileAtomically(path, bytes, &error))
//         qWarning("[Tag] cannot save %s", qUtf8Printable(error));
//
// The streaming form, for content made piece by piece (a download, a text
// stream):
//
//     AtomicFile file(path);
//     if (!file.open(QIODevice::WriteOnly)) ...;   // file.errorString()
//     file.write(block); ...                       // -1 once anything failed
//     if (!file.commit()) ...;                     // only now is the target replaced
//
// An AtomicFile destroyed, closed or cancelWriting()-ed before commit()
// drops what was written.

#include <QIODevice>
#include <QString>

#include <memory>

namespace platform {
class AtomicFileWriter;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

class AtomicFile : public QIODevice
{
    Q_OBJECT

public:
    explicit AtomicFile(const QString &path, QObject *parent = nullptr);
    ~AtomicFile() override;

    QString fileName() const { return m_path; }

    // Write-only (QIODevice::Text is accepted and changes nothing); any mode
    // that reads or appends is refused.
    bool open(OpenMode mode) override;
    // Same as cancelWriting(): only commit() puts the content in place.
    void close() override;
    bool isSequential() const override { return true; }

    // Puts the content in place; false (with errorString()) when anything
    // failed, the target then as it was. The device is closed afterwards.
    bool commit();
    // Drops what was written and closes; the target stays as it was.
    void cancelWriting();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString m_path;
    std::unique_ptr<platform::AtomicFileWriter> m_writer;
};
