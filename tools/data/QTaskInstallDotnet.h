#pragma once

// Runs the downloaded .NET Framework 4 installer (as a program, without
// arguments, through platform/base/process.h), waits until it has ended (at most
// waitLimitMs) and reports whether the runtime is present afterwards
// (dotNetRuntimePresent): sigInstallResult 0 when it is, -1 otherwise. The
// installer's own exit code is not used; an installer still running when the
// wait ends is left running.
//
// Created without parent, the path set before start(), deleted after
// finished; the signal reaches its receiver queued.

#include <QString>
#include <QThread>

class QTaskInstallDotnet : public QThread
{
    Q_OBJECT

public:
    QTaskInstallDotnet() = default;

    QString installerPath;
    int waitLimitMs = 480000;
    int pollIntervalMs = 500;

Q_SIGNALS:
    void sigInstallResult(int ret);

protected:
    void run() override;
};
