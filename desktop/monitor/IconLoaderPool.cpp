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
    static IconLoaderPool loaders;
    return loaders;
}
