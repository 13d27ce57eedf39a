#include "ShellExtensionRegistration.h"

#include "core/InstallDir.h"
#include "platform/comserver.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QVector>

namespace {

const QString kHandlerKey = QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu");
const QString kClassId = QStringLiteral("{97D8132B-D360-47C9-94D3-FB1FF1E67856}");
const QString kNamePrefix = QStringLiteral("NorvoMenuShellExtension");
const QString kNameSuffix = QStringLiteral(".so");

// The numbers of the runs of decimal digits in the name, in order. A run too
// long for 64 bits counts as the largest value.
QVector<quint64> nameVersion(const QString &name)
{
    QVector<quint64> version;
    int i = 0;
    while (i < name.size()) {
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9')) {
            ++i;
            continue;
        }
        quint64 value = 0;
        bool overflow = false;
        for (; i < name.size() && name.at(i) >= QLatin1Char('0') && name.at(i) <= QLatin1Char('9'); ++i) {
            const quint64 digit = quint64(name.at(i).unicode() - '0');
            if (value > (~quint64(0) - digit) / 10)
                overflow = true;
            else
                value = value * 10 + digit;
        }
        version.append(overflow ? ~quint64(0) : value);
    }
    return version;
}

bool isNewer(const QVector<quint64> &candidate, const QVector<quint64> &best)
{
    const int common = qMin(candidate.size(), best.size());
    for (int i = 0; i < common; ++i) {
        if (candidate.at(i) != best.at(i))
            return candidate.at(i) > best.at(i);
    }
    return candidate.size() > best.size();
}

} // namespace

bool isShellExtensionRegistered()
{
    const QVariant value = platform::Registry::value(platform::RegistryHive::ClassesRoot, kHandlerKey, QString());
    // Only a plain string counts: a list or a number is another value type.
    if (value.userType() != QMetaType::QString)
        return false;
    return value.toString().compare(kClassId, Qt::CaseInsensitive) == 0;
}

QString FindNewestShellExtensionDll(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return QString();
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QString best;
    QVector<quint64> bestVersion;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(kNamePrefix, Qt::CaseInsensitive) || !name.endsWith(kNameSuffix, Qt::CaseInsensitive))
            continue;
        const QVector<quint64> version = nameVersion(name);
        if (best.isEmpty() || isNewer(version, bestVersion)) {
            best = name;
            bestVersion = version;
        }
    }
    return best;
}

void setShellExtensionRegistered(bool on)
{
    const QString folder = norvo::installDir();
    const QString name = FindNewestShellExtensionDll(folder);
    if (name.isEmpty())
        return;
    platform::callServerRegistration(QDir(folder).absoluteFilePath(name), !on);
}
