#pragma once

// The keys of one settings file, each declared once. The object that owns the
// file (an IniSettings) holds a SettingsTable and, after it, one
// SettingValue member per key; each member adds itself to the table when it
// is constructed. The table then reads every key, writes the ones a file is
// missing, and lists key and default for whoever needs them (the tests).
//
// The table neither owns its entries nor outlives them: it is declared before
// them in the owner, so it is built first and destroyed last. Every use of
// the file goes through the owner's lock when one is given.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QRecursiveMutex;
class IniSettings;
class SettingsTable;

// One key of a table: its name and the stored form of its default and of the
// value held now. SettingValue<T> (SettingValue.h) is the typed side.
class SettingBase
{
public:
    // How a key takes part in the defaults a new or incomplete file gets.
    enum class DefaultPolicy {
        Written,    // written when the file lacks it
        NotWritten, // left out: its default is worked out when it is used
    };

    SettingBase(const SettingBase &) = delete;
    SettingBase &operator=(const SettingBase &) = delete;
    virtual ~SettingBase();

    const QString &key() const { return m_key; }
    bool writesDefault() const { return m_policy == DefaultPolicy::Written; }
    // What the file holds for the default and for the value held now.
    virtual QVariant storedDefault() const = 0;
    virtual QVariant storedValue() const = 0;
    // Reads the key from the file into the held value (the default when the
    // key is missing or broken).
    virtual void read() = 0;

protected:
    SettingBase(SettingsTable &table, const char *key);

    SettingsTable &table() const { return m_table; }
    void setPolicy(DefaultPolicy policy) { m_policy = policy; }
    // Writes the stored form of a value under the owner's lock.
    void write(const QVariant &stored);
    bool isStored() const;
    void warnOutOfRange() const;

private:
    SettingsTable &m_table;
    QString m_key;
    DefaultPolicy m_policy = DefaultPolicy::Written;
};

class SettingsTable
{
public:
    // file: the owner itself; lock: taken around every read and write (may be
    // null); save: called after each write of a key, to put the file on disk
    // (may be empty: the owner saves).
    explicit SettingsTable(IniSettings &file, QRecursiveMutex *lock = nullptr, std::function<void()> save = {});
    SettingsTable(const SettingsTable &) = delete;
    SettingsTable &operator=(const SettingsTable &) = delete;

    IniSettings &file() const { return m_file; }
    QRecursiveMutex *lock() const { return m_lock; }

    // Every entry, in declaration order.
    const QList<SettingBase *> &entries() const { return m_entries; }
    // Key and stored default of each entry whose default is written.
    QList<QPair<QString, QVariant>> writtenDefaults() const;

    void readAll();
    // Takes in what other writers stored in the file meanwhile.
    void refresh();
    // What was written since the last clearWritten(), key -> stored form: the
    // owner checks after a save that the file holds these keys.
    const QHash<QString, QVariant> &written() const { return m_written; }
    void noteWritten(const QString &key, const QVariant &stored) { m_written.insert(key, stored); }
    void clearWritten() { m_written.clear(); }
    // Writes the held value of each entry with a written default that the
    // file lacks; true when it wrote anything. The held value of a missing
    // key is its default unless the owner derived another one after readAll.
    bool writeMissing();

private:
    friend class SettingBase;

    IniSettings &m_file;
    QRecursiveMutex *m_lock;
    std::function<void()> m_save;
    QList<SettingBase *> m_entries;
    QHash<QString, QVariant> m_written;
};
