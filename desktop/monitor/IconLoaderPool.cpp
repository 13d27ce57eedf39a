#include "desktop/monitor/IconLoaderPool.h"

IconLoaderPool::IconLoaderPool()
{
    pool.setMaxThreadCount(MaxLoads);
}

void IconLoaderPool::stop()
{
    stopping.store(true, std::memory_order_release);
    pool.waitForDone(-1);
}

IconLoaderPool &iconLoaderPool()
{
    // Never destroyed: the monitor's owner, a static object too, stops it in
    // its own destructor, which may run after this one's.
    static IconLoaderPool *loaders = new IconLoaderPool;
    return *loaders;
}
