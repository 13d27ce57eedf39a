/*
 * Keeps one atomic counter for the library, which lockModule() and unlockModule() must change in
 * pairs.
 */
#include "ModuleLock.h"

#include <atomic>

namespace shellext {

namespace {
std::atomic<long> g_lockCount{0};
}

void lockModule()
{
    g_lockCount.fetch_add(1);
}

void unlockModule()
{
    g_lockCount.fetch_sub(1);
}

long moduleLockCount()
{
    return g_lockCount.load();
}

} // namespace shellext
