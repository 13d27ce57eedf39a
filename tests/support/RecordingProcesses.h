#pragma once

// A process backend that records every start and runs nothing; installed for
// the lifetime of a ProcessRecorder.

#include "platform/base/process.h"

#include <QList>
#include <QStringList>

namespace testsupport {

class ProcessRecorder final : public platform::ProcessBackend
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };

    ProcessRecorder() { platform::setProcessBackend(this); }
    ~ProcessRecorder() override { platform::setProcessBackend(nullptr); }

    QList<Start> starts;
    // Starts that report failure before the next ones succeed.
    int failuresLeft = 0;

    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       qint64 *pid) override
    {
        starts.append({program, arguments, workingDirectory});
        if (failuresLeft > 0) {
            --failuresLeft;
            return false;
        }
        if (pid)
            *pid = 4242;
        return true;
    }
    QList<platform::ProcessInfo> runningProcesses() override { return {}; }
    bool terminate(qint64, bool) override { return false; }
};

} // namespace testsupport
