/*
 * Wraps the platform's atomic writer in a QIODevice, so that code writing to a device can fill a
 * file that is replaced whole. m_writer exists from a successful open() until commit(), close() or
 * cancelWriting(), and only commit() keeps the content.
 */
#include "AtomicFile.h"

#include "platform/base/atomicfile.h"

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    return platform::writeFileAtomically(path, data, error);
}

AtomicFile::AtomicFile(const QString &path, QObject *parent)
    : QIODevice(parent)
    , m_path(path)
{}

AtomicFile::~AtomicFile()
{
    // The base destructor can no longer reach this class's overrides, so unfinished writing is
    // dropped here.
    cancelWriting();
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(QStringLiteral("%1 is already open").arg(m_path));
        return false;
    }
    // Other flags are masked out: WriteOnly with Text passes, while ReadWrite and WriteOnly with
    // Append do not equal WriteOnly and are refused.
    if ((mode & (ReadOnly | WriteOnly | Append)) != WriteOnly) {
        setErrorString(QStringLiteral("%1 can only be written whole").arg(m_path));
        return false;
    }
    m_writer = std::make_unique<platform::AtomicFileWriter>(m_path);
    if (!m_writer->open()) {
        setErrorString(m_writer->errorString());
        m_writer.reset();
        return false;
    }
    return QIODevice::open(mode | Unbuffered);
}

void AtomicFile::close()
{
    cancelWriting();
}

bool AtomicFile::commit()
{
    if (!isOpen() || !m_writer) {
        setErrorString(QStringLiteral("%1 is not open for writing").arg(m_path));
        return false;
    }
    const bool ok = m_writer->commit();
    if (!ok)
        setErrorString(m_writer->errorString());
    m_writer.reset();
    // The base version is called because this class's close() means cancel.
    QIODevice::close();
    return ok;
}

void AtomicFile::cancelWriting()
{
    if (m_writer) {
        m_writer->cancel();
        m_writer.reset();
    }
    if (isOpen())
        QIODevice::close();
}

qint64 AtomicFile::readData(char *, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    // A block is accepted whole or answered with -1; no partial count is returned.
    if (!m_writer || !m_writer->write(data, size)) {
        if (m_writer)
            setErrorString(m_writer->errorString());
        return -1;
    }
    return size;
}
