#pragma once

// The setup programs' user-visible texts, looked up by id in the string
// bundle compiled into the program.
//
// Bundle format (UTF-8 XML, a byte-order mark allowed):
//   <StringBundle>
//     <String id="ok">确定</String>   id: the key (missing: the empty key);
//     ...                             content: the text, white space kept
//   </StringBundle>                   (it is trimmed on lookup)
// A later String with the same id replaces an earlier one.
//
// The table is made on first use, loads the current program's bundle once
// and is read-only afterwards, so lookups may come from any thread.

#include <QHash>
#include <QMutex>
#include <QString>

class StringTable
{
public:
    static StringTable &instance();

    // Reads the bundle resource `resource` (a Qt resource or file path) into
    // the map; true when it was found and read, even when it held no
    // String. A parse error leaves the map empty (and still gives true).
    bool Load(const QString &resource);
    // The text of `id` trimmed of white space at both ends; empty when the
    // id is not in the bundle or the bundle cannot be read.
    QString Get(const QString &id);
    // Forgets the loaded bundle so that the next lookup loads it again (tests).
    void Reset();

    // The map of a bundle's bytes (empty on a parse error).
    static QHash<QString, QString> Parse(const QByteArray &bytes);
    // Removes space, tab, line feed, carriage return, form feed and vertical
    // tab at both ends.
    static QString Trim(const QString &text);

private:
    StringTable() = default;

    QMutex m_lock;
    bool m_loaded = false;
    QHash<QString, QString> m_strings;
};

// Loads the current program's bundle (SetupProgram); true when found and read.
bool LoadLangBundle();
QString GetLangString(const QString &id);
