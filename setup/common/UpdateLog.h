#pragma once

// The updater's log, "updater.log" in the user's state folder
// (platform::SuiteFolder::State), new at every start; the previous run's
// log is kept as "updater.log.old". One line per event:
//   <time> [ERROR]<text>\n
// time: "%04d%02d%02d-%02d%02d%02d-%02d: " of the local year, month, day,
//       hour, minute, second and millisecond (the millisecond is not padded
//       beyond two digits: 31 ms gives "31", 250 ms "250");
// "[ERROR]": only for level 1, directly before the text;
// text: the caller's printf-style message in UTF-8, cut to 1023 bytes.
// Lines from different threads never interleave.

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

class UpdateLog
{
public:
    static UpdateLog &instance();

    // Writes one line; level 0 is information, 1 an error. Opens the log on
    // first use; a log that cannot be opened makes this a no-op.
    void write(int level, const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    void writeText(int level, const QByteArray &text);

    // Opens a new "updater.log" in `folder` (an existing one becomes
    // "updater.log.old"), creating the folder when missing. The first write
    // opens the state folder; tests open another.
    bool openIn(const QString &folder);
    void close();
    QString fileName() const;

    // The bytes of one line (the prefix, the tag, the text cut to 1023 bytes
    // without the line ends it brings, LF).
    static QByteArray formatLine(const QDateTime &time, int level, const QByteArray &text);
    static constexpr int kMaxText = 1023;

private:
    UpdateLog() = default;
    void openDefault();

    mutable QMutex m_lock;
    bool m_tried = false;
    QFile m_file;
};

// UpdateLog::instance().write(...)
#define UPDATE_LOG(level, ...) UpdateLog::instance().write((level), __VA_ARGS__)
