#pragma once

// One typed key of a settings file, declared once as a member of the object
// that owns the file:
//
//   SettingValue<int> m_cardRadius{m_table, "Desktop/CardRadius", 8,
//                                  &QSettingManager::sigDesktopCardRadiusChanged};
//
// Arguments after the default, in any order:
//   - a signal of the owner, void (Owner::*)(T) or void (Owner::*)(): emitted
//     by set() after a change, with the new value when it takes one;
//   - a check, bool (*)(const T &) such as inRange<0, 9>: a stored value it
//     refuses reads as the default, and set() refuses it too;
//   - SettingBase::DefaultPolicy::NotWritten: the key is left out of the
//     defaults written into a new file.
//
// Reading follows SettingsValues.h: a missing or unreadable value is the
// default. Values are held on the owner's thread; the file is used under the
// owner's lock.

#include "IniSettings.h"
#include "SettingsTable.h"
#include "SettingsValues.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSettings>
#include <functional>

template<int Low, int High>
bool inRange(const int &value)
{
    return value >= Low && value <= High;
}

template<int Low>
bool atLeast(const int &value)
{
    return value >= Low;
}

template<typename T>
class SettingValue : public SettingBase
{
public:
    using Check = bool (*)(const T &);

    template<typename... Options>
    SettingValue(SettingsTable &table, const char *key, const T &defaultValue, Options... options)
        : SettingBase(table, key)
        , m_default(defaultValue)
        , m_value(defaultValue)
    {
        (apply(options), ...);
    }

    const T &value() const { return m_value; }
    operator const T &() const { return m_value; }
    const T &defaultValue() const { return m_default; }
    // A default that is known only at run time (before the first read).
    void setDefaultValue(const T &value) { m_default = value; }
    bool accepts(const T &value) const { return !m_check || m_check(value); }

    // When value differs from the held one and passes the check: writes it,
    // holds it, emits the signal. False when nothing changed.
    bool set(const T &value)
    {
        if (value == m_value || !accepts(value))
            return false;
        write(norvo::storedSettingForm(value));
        m_value = value;
        if (m_notify)
            m_notify(m_value);
        return true;
    }
    // Writes and holds value even when it is unchanged; no signal.
    void store(const T &value)
    {
        write(norvo::storedSettingForm(value));
        m_value = value;
    }
    // Holds a value without writing it (a value derived from other keys).
    void hold(const T &value) { m_value = value; }
    // For keys that another process or a direct write may change: reads the
    // file again and returns what it holds now.
    const T &reread()
    {
        table().refresh();
        read();
        return m_value;
    }
    bool isStored() const { return SettingBase::isStored(); }

    void read() override
    {
        QMutexLocker locker(table().lock());
        const T stored = norvo::readSetting(table().file(), key(), m_default);
        if (accepts(stored)) {
            m_value = stored;
        } else {
            warnOutOfRange();
            m_value = m_default;
        }
    }
    QVariant storedDefault() const override { return norvo::storedSettingForm(m_default); }
    QVariant storedValue() const override { return norvo::storedSettingForm(m_value); }

private:
    template<typename Owner, typename Arg>
    void apply(void (Owner::*signal)(Arg))
    {
        Owner *owner = static_cast<Owner *>(&table().file());
        m_notify = [owner, signal](const T &value) { (owner->*signal)(value); };
    }
    template<typename Owner>
    void apply(void (Owner::*signal)())
    {
        Owner *owner = static_cast<Owner *>(&table().file());
        m_notify = [owner, signal](const T &) { (owner->*signal)(); };
    }
    void apply(Check check) { m_check = check; }
    void apply(DefaultPolicy policy) { setPolicy(policy); }

    T m_default;
    T m_value;
    Check m_check = nullptr;
    std::function<void(const T &)> m_notify;
};
