/*
 * Turns rows of text into a quoted CSV file through a text stream laid over an AtomicFile. Call
 * open first: fields and row ends sent to a writer that is not open are silently dropped.
 * m_rowStarted remembers between calls whether the next field needs a separator. Both close and
 * cancel detach the stream before the file is committed or discarded.
 */
#include "core/CsvWriter.h"
#include "core/CoreLog.h"

CsvWriter::CsvWriter(const QString &path, const QString &separator)
    : m_file(path)
    , m_separator(separator)
{}

CsvWriter::~CsvWriter()
{
    if (isOpen())
        close();
}

QString CsvWriter::quoteChar()
{
    return QStringLiteral("\"");
}

QString CsvWriter::escapeChar()
{
    return QStringLiteral("\"");
}

QString CsvWriter::quoteField(const QString &field)
{
    QString escaped = field;
    // Doubling comes before the enclosing quotes are added, or those would be doubled too; a field
    // of one quote becomes four quotes.
    escaped.replace(quoteChar(), escapeChar() + quoteChar());
    return quoteChar() + escaped + quoteChar();
}

bool CsvWriter::open()
{
    if (m_file.isOpen())
        return true;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcCore, "cannot create %s: %s", qUtf8Printable(m_file.fileName()),
                  qUtf8Printable(m_file.errorString()));
        return false;
    }
    // setDevice resets the stream, its codec included, so the codec and the byte-order mark must
    // be set after it.
    m_stream.setDevice(&m_file);
    m_stream.setCodec("UTF-8");
    m_stream.setGenerateByteOrderMark(true);
    m_rowStarted = false;
    return true;
}

bool CsvWriter::isOpen() const
{
    return m_file.isOpen();
}

void CsvWriter::writeField(const QString &field)
{
    if (!isOpen())
        return;
    if (m_rowStarted)
        m_stream << m_separator;
    m_stream << quoteField(field);
    m_rowStarted = true;
}

void CsvWriter::endRow()
{
    if (!isOpen())
        return;
    m_stream << '\n';
    m_rowStarted = false;
}

void CsvWriter::writeRow(const QStringList &fields)
{
    for (const QString &field : fields)
        writeField(field);
    endRow();
}

bool CsvWriter::close()
{
    if (!isOpen())
        return false;
    m_stream.flush();
    // Read before detaching, because setDevice clears the status and a failed write would then be
    // committed.
    const bool streamOk = m_stream.status() == QTextStream::Ok;
    m_stream.setDevice(nullptr);
    if (!streamOk) {
        qCWarning(lcCore, "cannot save %s: %s", qUtf8Printable(m_file.fileName()),
                  qUtf8Printable(m_file.errorString()));
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit()) {
        qCWarning(lcCore, "cannot save %s: %s", qUtf8Printable(m_file.fileName()),
                  qUtf8Printable(m_file.errorString()));
        return false;
    }
    return true;
}

void CsvWriter::cancel()
{
    if (!isOpen())
        return;
    m_stream.setDevice(nullptr);
    m_file.cancelWriting();
}
