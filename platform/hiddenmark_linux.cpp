/*
 * Turns the identity of a process into a text mark and back, and decides from a mark whether that
 * process still runs. Making a mark and judging one both take the start time from
 * processStartTime, so the two numbers can be compared directly.
 */
#include "hiddenmark_p.h"

#include <QFile>

#include <unistd.h>

namespace platform {

QByteArray formatHiddenMark(const HiddenMark &mark)
{
    return QByteArray::number(mark.pid) + ':' + QByteArray::number(mark.startTime) + '@' + mark.host;
}

HiddenMark parseHiddenMark(const QByteArray &text)
{
    HiddenMark mark;
    const int colon = text.indexOf(':');
    const int at = text.indexOf('@', colon + 1);
    // No part may be empty: "12:345@pc" has colon 2 and at 6 and passes, while "12:@pc" has at 3
    // and fails. A missing separator gives -1 and fails too.
    if (colon <= 0 || at <= colon + 1 || at + 1 >= text.size())
        return mark;
    bool pidOk = false, timeOk = false;
    const qint64 pid = text.left(colon).toLongLong(&pidOk);
    const quint64 start = text.mid(colon + 1, at - colon - 1).toULongLong(&timeOk);
    if (!pidOk || !timeOk || pid <= 0)
        return mark;
    mark.pid = pid;
    mark.startTime = start;
    mark.host = text.mid(at + 1);
    return mark;
}

bool processStartTime(qint64 pid, quint64 *startTime, const QByteArray &procRoot)
{
    QFile stat(QString::fromLocal8Bit(procRoot + '/' + QByteArray::number(pid) + "/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    // The command name in parentheses may itself hold blanks and ')':
    // the fields are counted after the last ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 (the state) is the first after the name; field 22 is the start time.
    constexpr int kStartTimeIndex = 22 - 3;
    if (fields.size() <= kStartTimeIndex)
        return false;
    // A process that ended but was not yet reaped runs no more.
    if (fields.at(0) == "Z" || fields.at(0) == "X" || fields.at(0) == "x")
        return false;
    bool ok = false;
    const quint64 value = fields.at(kStartTimeIndex).toULongLong(&ok);
    if (!ok)
        return false;
    // Written only on success, so currentHiddenMark keeps start time 0 if the lookup fails.
    if (startTime)
        *startTime = value;
    return true;
}

HiddenMark currentHiddenMark()
{
    HiddenMark mark;
    mark.pid = ::getpid();
    processStartTime(mark.pid, &mark.startTime);
    char host[256] = {};
    // The byte held back stays zero, so a name cut to fit is still terminated.
    if (::gethostname(host, sizeof host - 1) == 0)
        mark.host = QByteArray(host);
    // A mark without a host is not valid, so a name is filled in.
    if (mark.host.isEmpty())
        mark.host = "localhost";
    return mark;
}

MarkOwner markOwner(const HiddenMark &mark, const QByteArray &localHost, const QByteArray &procRoot)
{
    if (!mark.isValid() || mark.host != localHost)
        return MarkOwner::Unknown;
    quint64 start = 0;
    if (!processStartTime(mark.pid, &start, procRoot))
        return MarkOwner::Ended;
    // An equal id with another start time is a later process: for a mark 12:345, a process 12
    // started at 900 means Ended.
    return start == mark.startTime ? MarkOwner::Running : MarkOwner::Ended;
}

} // namespace platform
