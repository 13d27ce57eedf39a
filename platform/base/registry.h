#pragma once

// The registry: keys and values of the current user's and the machine's hive.
//
// Callers name keys the way the programs always have ("Software\\Norvo",
// value "AppPath"); either separator is accepted and names are matched without
// regard to case. On Linux each hive is an INI file under the registry root:
// $NORVO_REGISTRY_ROOT when set (tests), else $XDG_CONFIG_HOME/norvo/registry.
// Writes are atomic and serialised between processes.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

enum class RegistryHive {
    CurrentUser,  // HKCU
    LocalMachine, // HKLM: on Linux a file the user can write, kept per user
    ClassesRoot,  // HKCR: classes and shell handlers; on Linux kept per user too
};

class Registry
{
public:
    // Folder that holds the hive files.
    static QString rootPath();

    // A value's data; an invalid QVariant when the key or value is missing.
    static QVariant value(RegistryHive hive, const QString &key, const QString &name);
    static QString stringValue(RegistryHive hive, const QString &key, const QString &name,
                               const QString &fallback = QString());

    // Writes a value, creating the key. False when the hive cannot be written.
    static bool setValue(RegistryHive hive, const QString &key, const QString &name, const QVariant &data);

    // Removes one value; true when it is gone afterwards (also when it never existed).
    static bool removeValue(RegistryHive hive, const QString &key, const QString &name);

    // Removes a key with all its values and sub-keys; true when it is gone afterwards.
    static bool removeKey(RegistryHive hive, const QString &key);

    static bool keyExists(RegistryHive hive, const QString &key);

    // Every key of the suite's hives that holds neither a value nor a
    // sub-key goes, deepest first (so a parent left empty goes too); a hive
    // left without any key is deleted, and so is the registry root folder
    // once it is empty (the uninstaller's last step).
    static void removeEmptyKeys();
    static QStringList valueNames(RegistryHive hive, const QString &key);
    static QStringList subKeys(RegistryHive hive, const QString &key);
};

} // namespace platform
