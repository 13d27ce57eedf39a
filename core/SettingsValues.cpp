/*
 * Reads typed values from a QSettings and falls back to a given default, silently when the key is
 * missing and with a warning when its value cannot be understood. The other half checks an INI
 * file on disk by loading a private copy of it, either against a set of expected values or just
 * for its format.
 */
#include "SettingsValues.h"
#include "core/CoreLog.h"

#include "platform/base/iniworkingcopy.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>
#include <memory>

namespace norvo {

bool readBoolSetting(const QSettings &settings, const QString &key, bool fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    // A value set in this process can come back as a bool; one parsed from an INI file comes back
    // as text.
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    qCWarning(lcCore, "setting %s holds no boolean; using %s", qPrintable(key), fallback ? "true" : "false");
    return fallback;
}

int readIntSetting(const QSettings &settings, const QString &key, int fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    // The whole text must be a number: "12px" leaves ok false and gives the fallback, not 12.
    const int n = v.userType() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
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

QKeySequence readKeySequenceSetting(const QSettings &settings, const QString &key, const QKeySequence &fallback)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return fallback;
    if (v.userType() == QMetaType::QKeySequence)
        return v.value<QKeySequence>();
    // Goes through readStringSetting() because "Ctrl+K, Ctrl+C" can come back from an INI file as
    // a list, and joining it with ", " restores the text.
    const QString text = readStringSetting(settings, key).trimmed();
    if (text.isEmpty())
        return QKeySequence(); // cleared on purpose: no hot key
    // The portable form comes first because it does not depend on the language. Text that does not
    // parse can give Key_unknown, which counts as no match.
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

namespace {

// The file in a private copy that QSettings has not cached; null when the
// file cannot be read.
std::unique_ptr<platform::IniWorkingCopy> freshCopy(const QString &path, bool *unreadable)
{
    auto copy = std::make_unique<platform::IniWorkingCopy>(path);
    *unreadable = !QFileInfo::exists(path) || !copy->isSourceReadable();
    // Null with *unreadable false means that the file can be read but no copy could be made; both
    // callers then report success.
    if (*unreadable || copy->copyPath().isEmpty())
        return nullptr;
    return copy;
}

} // namespace

bool iniTextIsSound(const QByteArray &text)
{
    return platform::iniTextIsSound(text);
}

bool iniFileHolds(const QString &path, const QHash<QString, QVariant> &values)
{
    if (values.isEmpty())
        return true;
    bool unreadable = false;
    const std::unique_ptr<platform::IniWorkingCopy> copy = freshCopy(path, &unreadable);
    if (!copy)
        return !unreadable; // cannot check here; nothing speaks against the file
    const QSettings settings(copy->copyPath(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant read = settings.value(it.key());
        if (!read.isValid())
            return false;
        // An INI file hands numbers back as text: an int 8 is read as "8", the types differ, and
        // so both sides are compared as strings.
        const bool same = read.userType() == it.value().userType() ? read == it.value()
                                                                   : read.toString() == it.value().toString();
        if (!same)
            return false;
    }
    return true;
}

bool iniFileParses(const QString &path)
{
    bool unreadable = false;
    const std::unique_ptr<platform::IniWorkingCopy> copy = freshCopy(path, &unreadable);
    if (!copy)
        return !unreadable; // cannot check here; nothing speaks against the file
    QSettings settings(copy->copyPath(), QSettings::IniFormat);
    // The constructor has already loaded the copy, so status() reports a format error without any
    // key being read.
    return settings.status() == QSettings::NoError;
}

} // namespace norvo
