#pragma once

// A child process of the test, started with its arguments as a list (no
// shell), its output thrown away, and ended when the test is done with it.

#include <QProcess>
#include <QStringList>

namespace testsupport {

struct ChildProcess
{
    ChildProcess(const QString &program, const QStringList &arguments)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForStarted(5000);
    }
    ~ChildProcess()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    qint64 pid() const { return process.processId(); }

    QProcess process;
};

} // namespace testsupport
