/*
 * Blocks in the constructor until the mutex is owned, with a debug message on either side.
 */
#include "search/engine/LoggedDbLock.h"
#include "search/engine/SearchLog.h"

#include <QElapsedTimer>

namespace seek {

LoggedDbLock::LoggedDbLock(std::mutex &mutex, const char *label)
    : m_lock(mutex, std::defer_lock)
{
    qCDebug(lcSearch, "waiting DB lock (%s)", label);
    QElapsedTimer timer;
    timer.start();
    m_lock.lock();
    qCDebug(lcSearch, "acquired DB lock (%s), waited %lld ms", label, timer.elapsed());
}

LoggedDbLock::~LoggedDbLock() = default;

void LoggedDbLock::unlock()
{
    // Makes a repeated call harmless: std::unique_lock throws when told to unlock a mutex it does
    // not own.
    if (m_lock.owns_lock())
        m_lock.unlock();
}

} // namespace seek
