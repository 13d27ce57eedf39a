/*
 * Calls the registration exports of a shared library, checks the registry for the shell extension
 * and picks the newest extension library in a folder. The three tasks share no state. The choice
 * of the newest library runs each matching file name through ParseDigitGroups() and ranks the
 * lists with CompareDigitGroups(), so versions compare as numbers and not as text.
 */
#include "comserver.h"

#include "platform/base/registry.h"
#include "platform/com/module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace platform {

qint32 callServerRegistration(const QString &modulePath, bool unregister, QString *detail)
{
    LoadedModule module(QFile::encodeName(modulePath).toStdString());
    if (!module.isLoaded()) {
        if (detail)
            *detail = QString::fromStdString(module.errorString());
        return kHResultModuleNotFound;
    }
    using Export = qint32 (*)();
    const char *name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // Must be looked up before release(). The null check comes after it, so a library without the
    // export stays loaded too.
    auto fn = reinterpret_cast<Export>(module.symbol(name));
    // The library stays mapped once loaded: texts it handed to Qt (a
    // setting's key, say) may live on in Qt's caches and point into it.
    module.release();
    if (!fn) {
        if (detail)
            *detail = QStringLiteral("%1 has no %2").arg(modulePath, QString::fromLatin1(name));
        return kHResultProcNotFound;
    }
    return fn();
}

QList<qint64> ParseDigitGroups(const QString &name)
{
    QList<qint64> groups;
    const qint64 max = std::numeric_limits<qint64>::max();
    int i = 0;
    while (i < name.size()) {
        const ushort c = name.at(i).unicode();
        if (c < '0' || c > '9') {
            ++i;
            continue;
        }
        qint64 value = 0;
        while (i < name.size() && name.at(i).unicode() >= '0' && name.at(i).unicode() <= '9') {
            const int digit = name.at(i).unicode() - '0';
            // Tests before multiplying, because signed overflow is undefined. With
            // 922337203685477580 read so far, a digit 7 still fits and gives exactly the maximum,
            // while 8 saturates. Once at the maximum, the value stays there for the rest of the
            // run.
            value = value > (max - digit) / 10 ? max : value * 10 + digit;
            ++i;
        }
        groups.append(value);
    }
    return groups;
}

int CompareDigitGroups(const QList<qint64> &a, const QList<qint64> &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (a.at(i) != b.at(i))
            return a.at(i) < b.at(i) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsShellExtensionRegistered()
{
    const QVariant value = Registry::value(
        RegistryHive::ClassesRoot,
        QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu"), QString());
    // Only a plain string counts: a list or a number is another value type.
    return value.userType() == QMetaType::QString
           && value.toString().compare(QLatin1String("{97D8132B-D360-47C9-94D3-FB1FF1E67856}"),
                                       Qt::CaseInsensitive)
                  == 0;
}

QString ShellExtensionStem()
{
    return QStringLiteral("NorvoMenuShellExtension");
}

QString ShellExtensionSuffix()
{
    return QStringLiteral(".so");
}

QString FindNewestShellExtensionDll(const QString &folder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return QString();
    QString chosen;
    QList<qint64> chosenGroups;
    // By name, so that of equal versions the same one is chosen every time.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            continue;
        const QString name = entry.fileName();
        if (!name.startsWith(ShellExtensionStem(), Qt::CaseInsensitive)
            || !name.endsWith(ShellExtensionSuffix(), Qt::CaseInsensitive))
            continue;
        const QList<qint64> groups = ParseDigitGroups(name);
        // The first match is taken even without digits in its name. After that only a strictly
        // greater version replaces it, which keeps the first by name among equals.
        if (chosen.isEmpty() || CompareDigitGroups(groups, chosenGroups) > 0) {
            chosen = name;
            chosenGroups = groups;
        }
    }
    return chosen;
}

} // namespace platform
