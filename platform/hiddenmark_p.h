#pragma once

// The mark that a process of this program leaves on a desktop window it
// hides (the X property _NORVO_HIDDEN_BY): which process hid it, so that a
// later start can tell a window hidden by a process that still runs (leave
// it) from one left hidden by a process that ended without showing it again
// (killed, or its session lost: show it).
//
// The text is "<pid>:<start time>@<host>": the process id, its start time in
// clock ticks after boot (field 22 of /proc/<pid>/stat, which tells a reused
// process id from the original), and the host name, since processes of other
// machines on the same X server cannot be looked up.

#include <QByteArray>

namespace platform {

struct HiddenMark
{
    qint64 pid = 0;
    quint64 startTime = 0;
    QByteArray host;

    bool isValid() const { return pid > 0 && !host.isEmpty(); }
    bool operator==(const HiddenMark &o) const
    {
        return pid == o.pid && startTime == o.startTime && host == o.host;
    }
};

QByteArray formatHiddenMark(const HiddenMark &mark);
// An invalid mark for text that is not one.
HiddenMark parseHiddenMark(const QByteArray &text);

// This process's mark.
HiddenMark currentHiddenMark();

enum class MarkOwner {
    Running, // the process that set it still runs (this one included)
    Ended,   // it ended: the window is ours to show again
    Unknown, // another machine's process, or not a mark of ours
};
// `procRoot` is where the process table lives ("/proc"; tests use a folder
// of their own).
MarkOwner markOwner(const HiddenMark &mark, const QByteArray &localHost, const QByteArray &procRoot = "/proc");

// The start time of a running process (field 22 of <procRoot>/<pid>/stat);
// false when there is no such process or it has ended (a zombie).
bool processStartTime(qint64 pid, quint64 *startTime, const QByteArray &procRoot = "/proc");

} // namespace platform
