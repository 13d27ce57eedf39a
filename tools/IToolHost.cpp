/*
 * Holds the process-wide host pointer, null until setToolHost() sets it.
 */
#include "IToolHost.h"

namespace {

IToolHost *g_host = nullptr;

} // namespace

IToolHost::~IToolHost() = default;

IToolHost *toolHost()
{
    return g_host;
}

void setToolHost(IToolHost *host)
{
    g_host = host;
}
