/*
 * Answers through an installed check if there is one, and with "present" otherwise.
 */
#include "DotnetRuntime.h"

#include <QMutex>

namespace {

QMutex g_mutex;
DotNetRuntimeCheck g_check;

} // namespace

bool dotNetRuntimePresent(QString *version)
{
    DotNetRuntimeCheck check;
    {
        QMutexLocker lock(&g_mutex);
        // The check is copied so that it runs without the mutex held.
        check = g_check;
    }
    if (check)
        return check(version);
    if (version)
        version->clear();
    return true;
}

void setDotNetRuntimeCheck(DotNetRuntimeCheck check)
{
    QMutexLocker lock(&g_mutex);
    g_check = std::move(check);
}
