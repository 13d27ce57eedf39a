#pragma once

// Hands a download's progress report to the signal of the task that owns the
// transfer (called on the task's thread).

#include <QString>

class IDownloadBridge
{
public:
    virtual ~IDownloadBridge() = default;
    virtual void reportProgress(int percent, const QString &speed, const QString &step,
                                const QString &fileName) = 0;
};
