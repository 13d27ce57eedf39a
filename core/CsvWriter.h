#pragma once

// Writes one CSV file that spreadsheet programs open: UTF-8 with a
// byte-order mark, the separator between the fields of a row (","), every
// field enclosed in double quotes with every double quote inside doubled, and
// each row ended by a line break.
//
// The file is replaced atomically (core/AtomicFile.h): rows go to a temporary
// file that takes the target's place when the writer is closed (or destroyed
// while open), so an export that fails half-way or meets a full disk never
// leaves a cut-off file behind.
//
//     CsvWriter csv(path);
//     if (!csv.open()) ...;
//     csv.writeRow({"日期", "内容"});
//     csv.writeRow({date, content});
//     if (!csv.close()) ...;

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "core/AtomicFile.h"

class CsvWriter
{
public:
    explicit CsvWriter(const QString &path, const QString &separator = QStringLiteral(","));
    // Flushes and puts the file in place when it is still open.
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    // One double-quote character each.
    static QString quoteChar();
    static QString escapeChar();
    // The field in quotes, every quote inside preceded by the escape text:
    // a"b -> "a""b"; the empty text -> "".
    static QString quoteField(const QString &field);

    // Opens the file for writing; false when it cannot be created.
    bool open();
    bool isOpen() const;
    QString fileName() const { return m_file.fileName(); }
    QString separator() const { return m_separator; }

    // Writes one quoted field, the separator before every field but the first
    // of a row.
    void writeField(const QString &field);
    // Ends the current row.
    void endRow();
    // Writes a whole row and ends it.
    void writeRow(const QStringList &fields);

    // Flushes and puts the file in place; false when anything failed (the
    // old file then stays as it was). Closing a writer that is not open
    // returns false.
    bool close();
    // Drops what was written; the old file stays as it was.
    void cancel();

private:
    AtomicFile m_file;
    QTextStream m_stream;
    QString m_separator;
    bool m_rowStarted = false;
};
