#pragma once

// Typed reads of INI values that a person may have edited by hand. A value
// that is missing or cannot be understood yields the caller's default (with a
// warning for a value that is present but broken), never a guess: QVariant
// would read "yes please" as true and "abc" as 0.

#include <QHash>
#include <QKeySequence>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace norvo {

bool readBoolSetting(const QSettings &settings, const QString &key, bool fallback);
int readIntSetting(const QSettings &settings, const QString &key, int fallback);
// A text value; a value that QSettings split at commas is joined again.
QString readStringSetting(const QSettings &settings, const QString &key, const QString &fallback = QString());
// A key sequence kept as text (portable form, the native form also read);
// an empty text is a hot key cleared on purpose and reads as no sequence.
QKeySequence readKeySequenceSetting(const QSettings &settings, const QString &key, const QKeySequence &fallback);

// The reads above chosen by the type of the default, and for every other type
// a value that QSettings stores with its type (@Rect, @Size, @Point).
inline bool readSetting(const QSettings &s, const QString &key, bool fallback)
{
    return readBoolSetting(s, key, fallback);
}
inline int readSetting(const QSettings &s, const QString &key, int fallback)
{
    return readIntSetting(s, key, fallback);
}
inline QString readSetting(const QSettings &s, const QString &key, const QString &fallback)
{
    return readStringSetting(s, key, fallback);
}
inline QKeySequence readSetting(const QSettings &s, const QString &key, const QKeySequence &fallback)
{
    return readKeySequenceSetting(s, key, fallback);
}
void warnWrongType(const QString &key);
template<typename T>
T readSetting(const QSettings &s, const QString &key, const T &fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    if (v.userType() == qMetaTypeId<T>())
        return v.value<T>();
    warnWrongType(key);
    return fallback;
}

// What a value is written as: key sequences as portable text, the rest as
// QSettings writes the type.
inline QVariant storedSettingForm(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::PortableText);
}
template<typename T>
QVariant storedSettingForm(const T &value)
{
    return QVariant::fromValue(value);
}

// Whether the INI file at path reads without a parse error. QSettings keeps
// parsed files in a process-wide cache and reports a parse error only the
// first time it reads a file, so its status() misses the error for a file
// that was opened before; this reads a private copy afresh. False for a file
// that cannot be read.
bool iniFileParses(const QString &path);

// Whether an INI text reads back as the text it is: valid UTF-8 (a UTF-8
// byte-order mark allowed) without NUL or other control bytes, every line a
// [section], a key=value or a comment (";" or "#"), no quote left open and no
// line continued by a trailing backslash. QSettings reads many damaged files
// without an error (an open quote swallows the rest of the file, a UTF-16
// file gives keys of garbage); such a file must not be rewritten without a
// copy. An empty text is sound.
bool iniTextIsSound(const QByteArray &text);

// Whether the INI file at path holds each of values (key -> what was
// written) as it is read afresh; for checking that a save reached the disk.
// A value matches when it equals the one read, or reads as the same text.
bool iniFileHolds(const QString &path, const QHash<QString, QVariant> &values);

} // namespace norvo
