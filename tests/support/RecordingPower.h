#pragma once

// A power backend that records every action and carries none out, with an
// idle time the test sets; installed for the lifetime of a PowerRecorder.

#include "platform/power.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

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
    // While not empty, canForce refuses every action with this reason.
    QString forceRefusal;
    QList<platform::PowerAction> forceQueries;
    // The handlers watchResume took; resume() calls those whose context lives.
    QList<QPair<QPointer<QObject>, std::function<void()>>> resumeHandlers;

    bool perform(platform::PowerAction action, bool force, QString *error) override
    {
        calls.append({action, force});
        if (failure.isEmpty())
            return true;
        if (error)
            *error = failure;
        return false;
    }
    bool canForce(platform::PowerAction action, QString *reason) override
    {
        forceQueries.append(action);
        if (forceRefusal.isEmpty())
            return true;
        if (reason)
            *reason = forceRefusal;
        return false;
    }
    bool watchResume(QObject *context, std::function<void()> handler) override
    {
        resumeHandlers.append({QPointer<QObject>(context), std::move(handler)});
        return true;
    }
    // The machine woke from a suspend.
    void resume()
    {
        for (const auto &h : qAsConst(resumeHandlers))
            if (h.first)
                h.second();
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
