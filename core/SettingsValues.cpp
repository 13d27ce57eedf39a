#include "SettingsValues.h"
#include "core/CoreLog.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QStringList>
#include <QVariant>

namespace norvo {

bool readBoolSetting(const QSettings &settings, const QString &key, bool fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    qCWarning(lcCore, "setting %s holds no boolean; using %s", qPrintable(key),
              fallback ? "true" : "false");
    return fallback;
}

int readIntSetting(const QSettings &settings, const QString &key, int fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const int n = v.userType() == QMetaType::QString ? v.toString().trimmed().toInt(&ok)
                                                      : v.toInt(&ok);
    if (ok)
        return n;
    qCWarning(lcCore, "setting %s holds no number; using %d", qPrintable(key), fallback);
    return fallback;
}

QString readStringSetting(const QSettings &settings, const QString &key, const QString &fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    // An unquoted "a, b" comes back from the INI reader as a list.
    if (v.userType() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

QKeySequence readKeySequenceSetting(const QSettings &settings, const QString &key,
                                    const QKeySequence &fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    if (v.userType() == QMetaType::QKeySequence)
        return v.value<QKeySequence>();
    const QString text = readStringSetting(settings, key).trimmed();
    if (text.isEmpty())
        return QKeySequence(); // cleared on purpose: no hot key
    for (const auto format : {QKeySequence::PortableText, QKeySequence::NativeText}) {
        const QKeySequence seq = QKeySequence::fromString(text, format);
        if (!seq.isEmpty() && seq[0] != Qt::Key_unknown)
            return seq;
    }
    qCWarning(lcCore, "setting %s holds no key sequence; using the default", qPrintable(key));
    return fallback;
}

void warnWrongType(const QString &key)
{
    qCWarning(lcCore, "setting %s holds a value of another kind; using the default", qPrintable(key));
}

bool iniFileParses(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/norvo-ini-XXXXXX.ini"));
    if (!copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        return true; // cannot check here; nothing speaks against the file
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    return settings.status() == QSettings::NoError;
}

} // namespace norvo
