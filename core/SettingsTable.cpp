/*
 * Keeps the list of a settings file's keys and runs the reads and writes that go over all of them.
 * Entries join the list when constructed and leave it when destroyed. write() and writeMissing()
 * both record what they stored through noteWritten(), but only write() calls the save callback;
 * after writeMissing() returns true, saving is up to the caller.
 */
#include "SettingsTable.h"
#include "core/CoreLog.h"

#include "IniSettings.h"
#include <QMutexLocker>
#include <QRecursiveMutex>

SettingBase::SettingBase(SettingsTable &table, const char *key)
    : m_table(table)
    , m_key(QString::fromLatin1(key))
{
    table.m_entries.append(this);
}

SettingBase::~SettingBase()
{
    m_table.m_entries.removeOne(this);
}

void SettingBase::write(const QVariant &stored)
{
    QMutexLocker locker(m_table.lock());
    m_table.file().setValue(m_key, stored);
    m_table.noteWritten(m_key, stored);
    // Runs with the lock still held; the mutex is recursive, so a callback may take it again on
    // this thread.
    if (m_table.m_save)
        m_table.m_save();
}

bool SettingBase::isStored() const
{
    QMutexLocker locker(m_table.lock());
    return m_table.file().contains(m_key);
}

void SettingBase::warnOutOfRange() const
{
    qCWarning(lcCore, "setting %s holds a value out of range; using the default", qPrintable(m_key));
}

SettingsTable::SettingsTable(IniSettings &file, QRecursiveMutex *lock, std::function<void()> save)
    : m_file(file)
    , m_lock(lock)
    , m_save(std::move(save))
{}

QList<QPair<QString, QVariant>> SettingsTable::writtenDefaults() const
{
    QList<QPair<QString, QVariant>> defaults;
    for (const SettingBase *entry : m_entries) {
        if (entry->writesDefault())
            defaults.append({entry->key(), entry->storedDefault()});
    }
    return defaults;
}

void SettingsTable::refresh()
{
    QMutexLocker locker(m_lock);
    m_file.refresh();
}

void SettingsTable::readAll()
{
    QMutexLocker locker(m_lock);
    for (SettingBase *entry : qAsConst(m_entries))
        entry->read();
}

bool SettingsTable::writeMissing()
{
    QMutexLocker locker(m_lock);
    bool wrote = false;
    for (const SettingBase *entry : qAsConst(m_entries)) {
        // Only an absent key is written: one whose stored value was refused on reading stays in
        // the file as it is.
        if (entry->writesDefault() && !m_file.contains(entry->key())) {
            m_file.setValue(entry->key(), entry->storedValue());
            noteWritten(entry->key(), entry->storedValue());
            wrote = true;
        }
    }
    return wrote;
}
