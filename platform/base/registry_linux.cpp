#include "registry.h"

#include "iniworkingcopy.h"
#include "platformlog.h"
#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform {

namespace {

QString hiveFile(RegistryHive hive)
{
    switch (hive) {
    case RegistryHive::CurrentUser: return Registry::rootPath() + QStringLiteral("/HKCU.ini");
    case RegistryHive::LocalMachine: return Registry::rootPath() + QStringLiteral("/HKLM.ini");
    case RegistryHive::ClassesRoot: break;
    }
    return Registry::rootPath() + QStringLiteral("/HKCR.ini");
}

// "Software\\Norvo\\" -> "Software/Norvo"; empty parts are dropped.
QString normalisedKey(const QString &key)
{
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Finds the stored spelling of a child (key or value) without regard to case.
QString storedName(const QStringList &names, const QString &wanted)
{
    for (const QString &n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

// Walks the key path through the groups of the file, resolving each part's
// stored spelling. Returns false when some part does not exist; on success
// the settings object is left inside the key's group.
bool enterKey(QSettings &s, const QString &key, bool create)
{
    const QStringList parts = normalisedKey(key).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString name = storedName(s.childGroups(), part);
        if (name.isEmpty()) {
            if (!create)
                return false;
            name = part;
        }
        s.beginGroup(name);
    }
    return true;
}

// Keys are stored as groups; an empty key needs a marker value to persist.
const QString kKeyMarker = QStringLiteral(".key");

// One hive file, read and changed through a working copy: every read parses
// the file afresh, and a change replaces the file only as a whole.
struct Hive
{
    enum Use { Reading, Changing };
    // A hive about to be changed is first checked: a damaged file (a line
    // QSettings would not write back as it reads) is kept as "<file>.broken"
    // and replaced by its sound lines, or no change could ever be stored.
    explicit Hive(RegistryHive hive, Use use = Reading)
        : repaired(use == Reading || repairHive(hiveFile(hive)))
        , copy(hiveFile(hive))
        , s(copy.copyPath(), QSettings::IniFormat)
    {}
    static bool repairHive(const QString &path)
    {
        QString error;
        if (repairDamagedIniFile(path, &error))
            return true;
        qCWarning(lcPlatform, "the registry file is damaged and cannot be repaired: %s", qPrintable(error));
        return false;
    }
    bool store()
    {
        if (!repaired)
            return false;
        while (!s.group().isEmpty())
            s.endGroup();
        QString error;
        if (copy.store(s, &error))
            return true;
        qCWarning(lcPlatform, "cannot save the registry: %s", qPrintable(error));
        return false;
    }

    bool repaired;
    IniWorkingCopy copy;
    QSettings s;
};

// Removes the empty keys below the current group; true when the group
// itself is then empty.
bool pruneGroup(QSettings &s)
{
    for (const QString &child : s.childGroups()) {
        s.beginGroup(child);
        const bool empty = pruneGroup(s);
        s.endGroup();
        if (empty)
            s.remove(child);
    }
    QStringList values = s.childKeys();
    values.removeAll(kKeyMarker);
    return values.isEmpty() && s.childGroups().isEmpty();
}

} // namespace

QString Registry::rootPath()
{
    const QString env = qEnvironmentVariable("NORVO_REGISTRY_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // The hives belong to the user, also in the one-folder layout.
    return baseFolder(BaseFolder::ConfigHome) + QStringLiteral("/norvo/registry");
}

QVariant Registry::value(RegistryHive hive, const QString &key, const QString &name)
{
    Hive file(hive);
    QSettings &s = file.s;
    if (!enterKey(s, key, false))
        return QVariant();
    const QString stored = storedName(s.childKeys(), name.isEmpty() ? QStringLiteral("@") : name);
    if (stored.isEmpty())
        return QVariant();
    return s.value(stored);
}

QString Registry::stringValue(RegistryHive hive, const QString &key, const QString &name, const QString &fallback)
{
    const QVariant v = value(hive, key, name);
    return v.isValid() ? v.toString() : fallback;
}

bool Registry::setValue(RegistryHive hive, const QString &key, const QString &name, const QVariant &data)
{
    if (!makePrivateFolders(rootPath()))
        return false;
    Hive file(hive, Hive::Changing);
    QSettings &s = file.s;
    enterKey(s, key, true);
    const QString wanted = name.isEmpty() ? QStringLiteral("@") : name;
    QString stored = storedName(s.childKeys(), wanted);
    if (stored.isEmpty())
        stored = wanted;
    s.setValue(stored, data);
    s.endGroup();
    return file.store();
}

bool Registry::removeValue(RegistryHive hive, const QString &key, const QString &name)
{
    Hive file(hive, Hive::Changing);
    QSettings &s = file.s;
    if (!enterKey(s, key, false))
        return true;
    const QString stored = storedName(s.childKeys(), name.isEmpty() ? QStringLiteral("@") : name);
    if (stored.isEmpty())
        return true;
    // Keep the key itself, as removing a value does.
    if (s.childKeys().size() == 1 && s.childGroups().isEmpty())
        s.setValue(kKeyMarker, true);
    s.remove(stored);
    return file.store();
}

bool Registry::removeKey(RegistryHive hive, const QString &key)
{
    const QString path = normalisedKey(key);
    if (path.isEmpty())
        return false; // never the whole hive
    Hive file(hive, Hive::Changing);
    QSettings &s = file.s;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size() - 1; ++i) {
        const QString name = storedName(s.childGroups(), parts.at(i));
        if (name.isEmpty())
            return true;
        s.beginGroup(name);
    }
    const QString last = storedName(s.childGroups(), parts.last());
    if (last.isEmpty())
        return true;
    s.remove(last);
    // The parent key stays, as it does when a sub-key is deleted.
    if (s.childKeys().isEmpty() && s.childGroups().isEmpty() && !s.group().isEmpty())
        s.setValue(kKeyMarker, true);
    return file.store();
}

void Registry::removeEmptyKeys()
{
    for (RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine, RegistryHive::ClassesRoot}) {
        const QString path = hiveFile(hive);
        if (!QFileInfo::exists(path))
            continue;
        bool empty = false;
        {
            Hive file(hive);
            if (!file.copy.isSourceReadable())
                continue; // what cannot be read is never taken for empty
            empty = pruneGroup(file.s);
            if (!empty)
                file.store();
        }
        if (empty && !QFile::remove(path))
            qCWarning(lcPlatform, "cannot delete the empty registry file %s", qPrintable(path));
    }
    QDir().rmdir(rootPath());
}

bool Registry::keyExists(RegistryHive hive, const QString &key)
{
    Hive file(hive);
    QSettings &s = file.s;
    return enterKey(s, key, false);
}

QStringList Registry::valueNames(RegistryHive hive, const QString &key)
{
    Hive file(hive);
    QSettings &s = file.s;
    if (!enterKey(s, key, false))
        return {};
    QStringList names = s.childKeys();
    names.removeAll(kKeyMarker);
    for (QString &n : names) {
        if (n == QLatin1String("@"))
            n.clear();
    }
    return names;
}

QStringList Registry::subKeys(RegistryHive hive, const QString &key)
{
    Hive file(hive);
    QSettings &s = file.s;
    if (!enterKey(s, key, false))
        return {};
    return s.childGroups();
}

} // namespace platform
