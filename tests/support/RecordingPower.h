#pragma once

// A power backend that records every action and carries none out, with an
// idle time the test sets; installed for the lifetime of a PowerRecorder.

#include "platform/power.h"

#include <QList>
#include <QString>

namespace testsupport {

class PowerRecorder final : public platform::PowerBackend
{
public:
    struct Call
    {
        platform::PowerAction action;
        bool force;
    };

    PowerRecorder() { platform::setPowerBackend(this); }
    ~PowerRecorder() override { platform::setPowerBackend(nullptr); }

    QList<Call> calls;
    // While not empty, every action fails with this reason.
    QString failure;
    // What idleTime answers; idleKnown false makes it fail.
    qint64 idleMsec = 0;
    bool idleKnown = true;
    int idleQueries = 0;

    bool perform(platform::PowerAction action, bool force, QString *error) override
    {
        calls.append({action, force});
        if (failure.isEmpty())
            return true;
        if (error)
            *error = failure;
        return false;
    }
    bool idleTime(qint64 *msec) override
    {
        ++idleQueries;
        if (!idleKnown)
            return false;
        *msec = idleMsec;
        return true;
    }
};

} // namespace testsupport
