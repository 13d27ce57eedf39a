/*
 * Builds short Latin-1 texts that describe the machine, from what Qt reports about the system and
 * its network and from an id held in the registry layer. The description takes its version from
 * osVersionNumber and adds a cleaned product name and the word size. deviceId wraps
 * deviceIdFromRegistry with a mutex and a process-wide cache, the only changing state kept here.
 */
#include "DeviceInfo.h"
#include "core/CoreLog.h"

#include "platform/base/registry.h"

#include <QMutex>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace {

const char kMachineKey[] = "SOFTWARE\\Norvo";
const char kGuidValue[] = "GUID";

QString cleanName(const QString &text)
{
    QString out;
    for (const QChar c : text.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('.'))
            out.append(c);
    }
    return out;
}

bool is64BitArchitecture(const QString &arch)
{
    // Matches x86_64 and arm64 by their digits; sparcv9 is 64-bit without saying so in its name.
    return arch.contains(QLatin1String("64")) || arch == QLatin1String("sparcv9");
}

} // namespace

QByteArray osVersionNumber()
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = re.match(QSysInfo::kernelVersion());
    if (!m.hasMatch())
        return QByteArray();
    // Going through int drops leading zeros, so 05.04 gives 5.4. The rest of the kernel text is
    // left out: 6.1.0-13-amd64 gives 6.1.
    return QStringLiteral("%1.%2").arg(m.captured(1).toInt()).arg(m.captured(2).toInt()).toLatin1();
}

QByteArray osDescription()
{
    const QByteArray version = osVersionNumber();
    QString name = cleanName(QSysInfo::productType());
    const QString productVersion = QSysInfo::productVersion();
    // QSysInfo answers "unknown" when it has no version; skipping it keeps arch from becoming
    // archunknown.
    if (productVersion != QLatin1String("unknown"))
        name += cleanName(productVersion);
    if (name.isEmpty() || name == QLatin1String("unknown"))
        name = QStringLiteral("linux");
    const int bits = is64BitArchitecture(QSysInfo::currentCpuArchitecture()) ? 64 : 32;
    QByteArray text = version + '(' + name.toLatin1() + ")_0_" + QByteArray::number(bits);
    return text.left(63);
}

QByteArray deviceIdFromRegistry()
{
    using platform::Registry;
    using platform::RegistryHive;
    const QString key = QString::fromLatin1(kMachineKey);
    const QString valueName = QString::fromLatin1(kGuidValue);
    QString text = Registry::stringValue(RegistryHive::LocalMachine, key, valueName).trimmed();
    if (text.isEmpty()) {
        // Also when the key exists without the value (the uninstaller may
        // leave it so): an id that stays empty forever helps nobody.
        const QString fresh = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        if (!Registry::setValue(RegistryHive::LocalMachine, key, valueName, fresh)) {
            qCWarning(lcCore, "cannot store the device id");
            return QByteArray();
        }
        text = fresh;
    }
    // A braced GUID has 38 characters; without its two braces and four dashes 32 hex digits
    // remain. Stored and fresh ids both pass here, so the first call and later ones give the same
    // text.
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    return text.toLatin1();
}

QByteArray deviceId()
{
    static QMutex mutex;
    static QByteArray cache;
    // Held across the registry access too, so that two threads making the first call cannot each
    // create an id.
    QMutexLocker locker(&mutex);
    if (cache.isEmpty())
        cache = deviceIdFromRegistry();
    return cache;
}

QByteArray macAddressText()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QString hw = iface.hardwareAddress();
        // Tunnels and other virtual links have no hardware address on Linux.
        if (hw.isEmpty() || hw == QLatin1String("00:00:00:00:00:00"))
            continue;
        return QString(hw).replace(QLatin1Char(':'), QLatin1Char('-')).toLatin1();
    }
    return QByteArray();
}
